// The Correct TDC dialog on the display: the controls it opens with, the preview that follows
// the typed correction, the two diagrams' line styles, the refresh clock, Cancel and close,
// and what a resize grows; a typed correction read at OK in either locale, refused naming the
// field when it does not read.
#include "dialogs/correct_tdc_dlg.h"

#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <string>
#include <vector>

#include "analysis/filedata.h"
#include "diagram/data_source.h"
#include "diagram/plot_list.h"
#include "plot/plot_window.h"
#include "tests/dialogs/gui/modal_helpers.h"
#include "tests/dialogs/gui/modal_run.h"
#include "tests/support/channel_fixtures.h"
#include "util/gui/enum_choice.h"

namespace {

using dialogs_test::Press;
using dialogs_test::RunLoopFor;
using dialogs_test::RunModal;
using kordal::plot::wxCAPlot;

class CorrectTDCDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = CrankFile(10, 3);
    for (uint32_t i = 0; i < 3; ++i) {
      ChannelData& c = file_->channels[i];
      c.type = i == 0 ? CHANNEL_NEEDLELIFT : CHANNEL_CYLPR;
      c.offset_config.type = 0;
      c.cylinder = 1;
      // A compression and expansion around TDC over the ramp, so that both diagrams have a shape.
      for (uint32_t cycle = 0; cycle < 10; ++cycle)
        for (uint32_t j = 0; j < 720; ++j) {
          const double theta = static_cast<double>(j) - 360.0;
          c.data[cycle * 720 + j] = static_cast<float>(1.0 + 40.0 / (1.0 + theta * theta / 900.0));
        }
    }
    file_->channels[1].tdc_offset = 1.25f;
    source_.file = file_.get();
    source_.display_name = "Run 1";
    source_.saved = 1;
    empty_.display_name = "Closed";
    source_.next = &empty_;
    parent_ = new wxFrame(nullptr, wxID_ANY, "KordalRT", wxDefaultPosition, wxSize(800, 600));
    parent_->Show();
  }
  void TearDown() override {
    parent_->Destroy();
    RunLoopFor(20);
  }
  std::vector<float> Samples() const {
    std::vector<float> all;
    for (uint32_t i = 0; i < 3; ++i) {
      const ChannelData& c = file_->channels[i];
      all.insert(all.end(), c.data, c.data + 720 * 10);
    }
    return all;
  }
  static void Type(CorrectTDC& dialog, const char* text) {
    dialog.CorrectionEntry()->SetValue(text);  // sends the text event as typing does
  }
  static std::string ModifiedLabel(wxCAPlot* plot) {
    const PlotData* plots = plot->State().GetPlotList();
    return plots && plots->next ? plots->next->label : std::string("<none>");
  }

  FilePtr file_;
  DataSource source_, empty_;
  wxFrame* parent_ = nullptr;
};

TEST_F(CorrectTDCDialog, OpensOnTheFirstPressureChannelAndFollowsTheCorrection) {
  CorrectTDC dialog(parent_, &source_, nullptr);
  EXPECT_EQ(dialog.GetTitle(), "Correct TDC");
  EXPECT_EQ(dialog.SourceChoice()->GetCount(), 2u);
  EXPECT_EQ(dialog.SourceChoice()->GetSelection(), 0);
  EXPECT_EQ(dialog.ChannelChoice()->GetCount(), 2u);
  EXPECT_EQ(dialog.ChannelChoice()->GetSelectedValue(), 1) << "the value of P2, the first pressure channel";
  EXPECT_EQ(dialog.OffsetReadout()->GetValue(), "1.25");
  EXPECT_FALSE(dialog.OffsetReadout()->IsEnabled());
  EXPECT_EQ(dialog.CorrectionEntry()->GetValue(), "0.0");
  EXPECT_EQ(ModifiedLabel(dialog.CrankAnglePlot()), "P2 Modified");

  Type(dialog, "1.5");
  EXPECT_FLOAT_EQ(dialog.Model().Correction(), 1.5f);
  const ChannelData& copy = dialog.Model().PreviewSource()->file->channels[0];
  const float* p2 = file_->channels[1].data + 720;
  EXPECT_NEAR(copy.data[720 + 361], 0.5f * (p2[359] + p2[360]), 1e-4) << "a sample and a half later";
  // Texts on their way to a number keep the last preview.
  for (const char* partial : {"-", ""}) {
    Type(dialog, partial);
    EXPECT_FLOAT_EQ(dialog.Model().Correction(), 1.5f) << partial;
  }
  for (wxCAPlot* plot : {dialog.CrankAnglePlot(), dialog.VolumePlot()}) {
    const PlotData* stored = plot->State().GetPlotList();
    ASSERT_TRUE(stored && stored->next);
    EXPECT_EQ(stored->polytropic_style.line_style, 123);
    EXPECT_EQ(stored->next->trace_style.line_style, 120);
    EXPECT_EQ(stored->next->polytropic_style.line_style, 121);
    EXPECT_TRUE(plot->IsEmbedded());
  }
  EXPECT_TRUE(dialog.VolumePlot()->State().GetPlotList()->x_axis->logarithmic);

  // The closed source offers nothing: the diagrams are emptied, the read-out stays.
  dialog.SourceChoice()->SetSelection(1);
  wxCommandEvent choice(wxEVT_CHOICE, kordal::dialogs::kTDCSourceChoiceId);
  dialog.OnDataSourceChoice(choice);
  EXPECT_EQ(dialog.ChannelChoice()->GetCount(), 0u);
  EXPECT_EQ(dialog.CrankAnglePlot()->State().GetPlotList(), nullptr);
  EXPECT_EQ(dialog.OffsetReadout()->GetValue(), "1.25");
}

TEST_F(CorrectTDCDialog, OkShiftsCancelAndCloseLeaveTheSource) {
  const std::vector<float> stored = Samples();
  struct Case {
    int button;  // 0: a close request
    int result;
  };
  for (const Case& c : {Case{wxID_CANCEL, wxID_CANCEL}, Case{0, 0}}) {
    CorrectTDC dialog(parent_, &source_, nullptr);
    EXPECT_EQ(RunModal(&dialog,
                       [&] {
                         Type(dialog, "3");
                         if (c.button)
                           Press(dialog, c.button);
                         else
                           dialog.Close();
                       }),
              c.result);
    EXPECT_EQ(Samples(), stored);
    EXPECT_EQ(source_.saved, 1);
  }
  CorrectTDC dialog(parent_, &source_, nullptr);
  EXPECT_EQ(RunModal(&dialog,
                     [&] {
                       Type(dialog, "2");
                       Press(dialog, wxID_OK);
                     }),
            wxID_OK);
  EXPECT_EQ(source_.saved, 0);
  EXPECT_FLOAT_EQ(file_->channels[0].data[720 + 300], stored[720 + 298]) << "the needle lift moved as well";
}

// The correction opens as the offset beside it shows angles, in the user's locale, and OK on it
// untouched moves nothing.
TEST_F(CorrectTDCDialog, TheCorrectionOpensInTheUsersLocaleAndOkUntouchedKeepsTheData) {
  const std::vector<float> stored = Samples();
  const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  for (const char* locale : {"C", "de_DE.UTF-8"}) {
    SCOPED_TRACE(locale);
    ASSERT_NE(std::setlocale(LC_NUMERIC, locale), nullptr) << "no " << locale << ": scripts/setup builds it";
    CorrectTDC dialog(parent_, &source_, nullptr);
    const wxString offset = dialog.OffsetReadout()->GetValue();
    const wxString correction = dialog.CorrectionEntry()->GetValue();
    dialogs_test::MessageBoxAnswerer answers;
    const int result = RunModal(&dialog, [&] {
      Press(dialog, wxID_OK);
      if (dialog.IsModal()) dialog.EndModal(wxID_CANCEL);
    });
    std::setlocale(LC_NUMERIC, saved.c_str());
    const bool comma = std::string(locale) != "C";
    EXPECT_EQ(offset, comma ? "1,25" : "1.25");
    EXPECT_EQ(correction, comma ? "0,0" : "0.0");
    EXPECT_EQ(result, wxID_OK);
    EXPECT_TRUE(answers.texts().empty()) << answers.texts().front();
    EXPECT_EQ(Samples(), stored);
    EXPECT_EQ(source_.saved, 1);
  }
}

// Typed with real keys over the shown "0.0", OK: a correction the locale reads shifts the data;
// any other text (every key kept), and an angle beyond a cycle, is refused naming the field and
// the text, the dialog open on it and the data untouched.
TEST_F(CorrectTDCDialog, OkReadsTheTypedCorrectionInTheUsersLocaleOrRefusesIt) {
  struct Case {
    const char* locale;
    const char* typed;
    const char* refusal;  // empty: taken
  };
  const Case cases[] = {
      {"C", "abc", "Correction: \"abc\" is not a number."},
      {"C", "1,5", "Correction: \"1,5\" is not a number here: write it as 1.5."},
      {"C", "1e", "Correction: \"1e\" is not a number."},
      {"C", "1e308", "Correction: \"1e308\" is not between -720 and 720."},
      {"C", "99999999999", "Correction: \"99999999999\" is not between -720 and 720."},
      {"de_DE.UTF-8", "1.5", "Correction: \"1.5\" is not a number here: write it as 1,5."},
      {"de_DE.UTF-8", "-1e308", "Correction: \"-1e308\" is not between -720 and 720."},
      {"de_DE.UTF-8", "1,5", ""},
  };
  const std::vector<float> stored = Samples();
  const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " in " + c.locale);
    ASSERT_NE(std::setlocale(LC_NUMERIC, c.locale), nullptr) << "no " << c.locale << ": scripts/setup builds it";
    CorrectTDC dialog(parent_, &source_, nullptr);
    dialogs_test::MessageBoxAnswerer answers;
    wxString text_after;
    bool stayed_open = false;
    const int result = RunModal(&dialog, [&] {
      wxTextCtrl* entry = dialog.CorrectionEntry();
      entry->SetFocus();
      dialogs_test::RunLoopUntil([&] { return wxWindow::FindFocus() == entry; }, 2000);
      entry->SelectAll();
      wxUIActionSimulator keys;
      keys.Text(c.typed);
      dialogs_test::RunLoopUntil([&] { return entry->GetValue() == c.typed; }, 2000);
      Press(dialog, wxID_OK);
      if (!dialog.IsModal()) return;
      stayed_open = true;
      text_after = entry->GetValue();
      dialog.EndModal(wxID_CANCEL);
    });
    std::setlocale(LC_NUMERIC, saved.c_str());
    if (*c.refusal == '\0') {
      EXPECT_EQ(result, wxID_OK);
      EXPECT_TRUE(answers.texts().empty());
      EXPECT_EQ(source_.saved, 0);
      // A sample and a half later: each sample the mean of the two it lies between.
      const float* before = stored.data() + 720 * 10 + 720;
      EXPECT_NEAR(file_->channels[1].data[720 + 361], 0.5f * (before[359] + before[360]), 1e-4);
      continue;
    }
    EXPECT_EQ(answers.texts(), std::vector<std::string>{c.refusal});
    EXPECT_TRUE(stayed_open);
    EXPECT_EQ(text_after.utf8_string(), c.typed) << "every key reached the field";
    EXPECT_EQ(Samples(), stored);
    EXPECT_EQ(source_.saved, 1);
  }
}

TEST_F(CorrectTDCDialog, TheRefreshClockCountsFromTheLastRefresh) {
  CorrectTDC dialog(parent_, &source_, nullptr);
  auto now = std::chrono::steady_clock::time_point{};
  dialog.SetClock([&now] { return now; });
  EXPECT_DOUBLE_EQ(dialog.GetMsSinceRefresh(), 0.0);
  // The main window's tick refreshes once more than its period has passed: 100 ms without a
  // DAQStructure.
  struct Step {
    int advance_ms;
    double since;
    bool refreshed;
  };
  for (const Step& step : {Step{60, 60, false}, Step{40, 100, false}, Step{1, 101, true}, Step{30, 30, false}}) {
    now += std::chrono::milliseconds(step.advance_ms);
    EXPECT_DOUBLE_EQ(dialog.GetMsSinceRefresh(), step.since);
    const bool refresh = dialog.GetMsSinceRefresh() > 100.0;
    EXPECT_EQ(refresh, step.refreshed) << step.since;
    if (refresh) {
      dialog.RefreshPlots();
      EXPECT_DOUBLE_EQ(dialog.GetMsSinceRefresh(), 0.0);
    }
  }
}

// With KORDAL_TDC_SCREENSHOT set to a file name, the dialog is saved there as a picture.
TEST_F(CorrectTDCDialog, ResizingGrowsTheDiagramsAndTheChannelColumn) {
  CorrectTDC dialog(parent_, &source_, nullptr);
  dialog.SetSize(900, 600);
  dialog.Show();
  Type(dialog, "12");
  RunLoopFor(300);
  const wxSize plot = dialog.CrankAnglePlot()->GetSize(), volume = dialog.VolumePlot()->GetSize();
  const int channel = dialog.ChannelChoice()->GetSize().x, readout = dialog.OffsetReadout()->GetSize().x;
  const int entry = dialog.CorrectionEntry()->GetSize().x;
  if (const char* out = std::getenv("KORDAL_TDC_SCREENSHOT")) {
    const std::string command = std::string("import -silent -window root png:") + out;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
  }
  dialog.SetSize(1300, 800);
  RunLoopFor(300);
  EXPECT_GT(dialog.CrankAnglePlot()->GetSize().x, plot.x + 150);
  EXPECT_GT(dialog.CrankAnglePlot()->GetSize().y, plot.y + 150);
  EXPECT_GT(dialog.VolumePlot()->GetSize().x, volume.x + 150);
  EXPECT_GT(dialog.ChannelChoice()->GetSize().x, channel + 300);
  EXPECT_EQ(dialog.OffsetReadout()->GetSize().x, readout);
  EXPECT_EQ(dialog.CorrectionEntry()->GetSize().x, entry);
  dialog.Hide();
}

}  // namespace
