// The TDC Determination dialog on the display over a live set-up whose ring holds motored
// cycles: the entries it opens with, a measurement that ends with the TDC error shown to three
// decimals, Stop, Start refused while an analysis is off, the loss angle wrapped at Start, OK
// storing the entries (a typed error applied with its message), and the refresh clock.
#include "dialogs/tdc_determination_dlg.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <clocale>
#include <cmath>
#include <string>
#include <vector>

#include "analysis/analysis_type_ids.h"
#include "daq/daq_structure.h"
#include "plot/plot_window.h"
#include "tests/dialogs/gui/modal_helpers.h"
#include "tests/dialogs/gui/modal_run.h"
#include "tests/support/live_structures.h"
#include "tests/support/log_capture.h"
#include "util/gui/enum_choice.h"

namespace {

using dialogs_test::Press;
using dialogs_test::RunLoopFor;
using dialogs_test::RunModal;
using namespace kordal::dialogs;

class TDCDeterminationDialog : public ::testing::Test {
 protected:
  static void Adjust(DAQStructure& daq) {
    daq.cycles = 160;
    daq.buffer_cycles = 10;
    kordal::testing::RequestLiveAnalyses(daq, kTDCResultTypes);
  }
  void SetUp() override {
    ASSERT_TRUE(live_.Build());
    daq_ = live_.daq.get();
    ASSERT_TRUE(kordal::daq::CreateRunWaitObjects(daq_, live_.source.file->number_of_channels));
    const std::vector<TDCChannelEntry> entries = PressureChannelEntries(*daq_);
    ASSERT_FALSE(entries.empty());
    channel_ = entries[0].liveIndex;
    FillMotoredRing(0.7f);
    daq_->trigger_tdc_offset = 10.0f;
    daq_->tdc_loss_angle = 0.7f;
    daq_->daq_status.store(DAQ_RUNNING);
    parent_ = new wxFrame(nullptr, wxID_ANY, "KordalRT", wxDefaultPosition, wxSize(800, 600));
    parent_->Show();
  }
  void TearDown() override {
    daq_->daq_status.store(DAQ_OFFLINE);
    parent_->Destroy();
    RunLoopFor(20);
  }
  // Every ring cycle a symmetric pressure bump about 0 degrees from 1 to 21 bar with loss angle
  // `tla`, all of them analysed; with `firing`, the combustion's 30 bar after TDC on top of it.
  void FillMotoredRing(float tla, bool firing = false) {
    AnalysisConfig& config = live_.source.analysis->configs[channel_];
    const ChannelData& channel = live_.source.file->channels[channel_];
    const uint32_t ring = daq_->cycles + daq_->buffer_cycles, n = channel.samples_per_cycle;
    for (uint32_t l = 0; l < ring; ++l) {
      config.results[AnalysisType::MAX_PRESSURE].data[l] = 21.0f;
      config.results[AnalysisType::MIN_PRESSURE].data[l] = 1.0f;
      config.results[AnalysisType::MAX_PRESSURE_CA].data[l] = 0.0f;
      config.results[AnalysisType::TLA].data[l] = tla;
      float* trace = config.results[AnalysisType::MOVING_PRESSURE_AVERAGE].data + static_cast<size_t>(l) * n;
      for (uint32_t k = 0; k < n; ++k) {
        const double a = channel.abscissa.sample_theta[k];
        const double burn = firing && a > 0.0 ? 30.0 * (a / 15.0) * std::exp(1.0 - a / 15.0) : 0.0;
        trace[k] = static_cast<float>(1.0 + 20.0 * std::exp(-a * a / 3200.0) + burn);
      }
    }
    daq_->analysed_counts[channel_].store(ring);
  }
  static std::string Text(wxTextCtrl* entry) { return entry->GetValue().utf8_string(); }
  static std::string Status(TDCDeterminationDlg& dialog) { return dialog.StatusText()->GetLabel().utf8_string(); }
  std::unique_ptr<TDCDeterminationDlg> Open() {
    auto dialog = std::make_unique<TDCDeterminationDlg>(parent_, daq_);
    dialog->SetMessageBox([this](const wxString& text, int) {
      messages_.push_back(text.utf8_string());
      return wxOK;
    });
    return dialog;
  }

  LogCapture log_{LOG_SILENT};
  kordal::testing::LiveStructures live_{2, Adjust};
  DAQStructure* daq_ = nullptr;
  uint32_t channel_ = 0;
  wxFrame* parent_ = nullptr;
  std::vector<std::string> messages_;
};

TEST_F(TDCDeterminationDialog, OpensOnThePressureChannelWithTheSetUpsValues) {
  daq_->tdc_loss_angle = 0.12345f;
  live_.source.file->channels[channel_].tdc_offset = 180.25f;
  auto dialog = Open();
  EXPECT_EQ(dialog->GetTitle(), "TDC Determination");
  EXPECT_GE(dialog->GetSize().GetWidth(), 600);
  EXPECT_GE(dialog->GetSize().GetHeight(), 420);
  EXPECT_EQ(dialog->Channel(), channel_);
  EXPECT_EQ(dialog->ChannelChoice()->GetSelectedValue(), static_cast<int>(channel_));
  EXPECT_EQ(dialog->ChannelChoice()->GetStringSelection().utf8_string(),
            std::string(live_.source.file->channels[channel_].name));
  EXPECT_EQ(Text(dialog->ChannelOffsetEntry()), "180.25");
  EXPECT_EQ(Text(dialog->TriggerOffsetEntry()), "10.0");
  EXPECT_EQ(Text(dialog->LossAngleEntry()), "0.123");
  EXPECT_EQ(Text(dialog->ErrorEntry()), "0.0");
  EXPECT_TRUE(dialog->StartButton()->IsEnabled());
  EXPECT_FALSE(dialog->StopButton()->IsEnabled());
  ASSERT_NE(dialog->Plot(), nullptr);
  EXPECT_FALSE(dialog->Plot()->MouseEnabled());
  EXPECT_NE(dialog->Plot()->State().GetPlotList(), nullptr);
  // OK at once stores the loss angle as shown, three decimals; the error "0.0" changes nothing.
  EXPECT_EQ(RunModal(dialog.get(), [&] { Press(*dialog, wxID_OK); }), wxID_OK);
  EXPECT_FLOAT_EQ(daq_->tdc_loss_angle, 0.123f);
  EXPECT_FLOAT_EQ(daq_->trigger_tdc_offset, 10.0f);
  EXPECT_TRUE(messages_.empty());
}

TEST_F(TDCDeterminationDialog, AMeasurementEndsWithTheErrorToThreeDecimals) {
  auto dialog = Open();
  dialog->RefreshPlot();
  EXPECT_EQ(Status(*dialog), "") << "idle: no pass";
  Press(*dialog, kTDCStartId);
  ASSERT_TRUE(dialog->Measuring());
  EXPECT_FALSE(dialog->StartButton()->IsEnabled());
  EXPECT_FALSE(dialog->LossAngleEntry()->IsEnabled());
  EXPECT_FALSE(dialog->ChannelChoice()->IsEnabled());
  EXPECT_EQ(Text(dialog->ErrorEntry()), "");
  dialog->RefreshPlot();
  // 150 cycles of loss angle 0.7 and T = 0.7: E = 1.4, shown unshortened.
  EXPECT_FALSE(dialog->Measuring());
  EXPECT_EQ(Text(dialog->ErrorEntry()), "1.400");
  EXPECT_EQ(Status(*dialog), "Cycles: 150/20\nStd Dev: 0.00/0.30");
  EXPECT_TRUE(dialog->StartButton()->IsEnabled());
  EXPECT_FALSE(dialog->StopButton()->IsEnabled());
  dialog->RefreshPlot();
  EXPECT_EQ(Status(*dialog), "") << "idle again";
  EXPECT_EQ(RunModal(dialog.get(), [&] { Press(*dialog, wxID_OK); }), wxID_OK);
  EXPECT_FLOAT_EQ(daq_->trigger_tdc_offset, 8.6f);
  EXPECT_EQ(messages_, std::vector<std::string>{kTDCOffsetAppliedMessage});
}

// A firing engine gives no motored cycle: the dialog says so under the trigger's entries,
// wrapped within the dialog, with the count of cycles it refused, while the error stays empty;
// a motored ring's measurement refuses none, and Stop takes the reason away.
TEST_F(TDCDeterminationDialog, CyclesOfAFiringEngineAreRefusedNamingWhy) {
  FillMotoredRing(0.7f, true);
  auto dialog = Open();
  dialog->Show();
  Press(*dialog, kTDCStartId);
  dialog->RefreshPlot();
  EXPECT_TRUE(dialog->Measuring());
  EXPECT_EQ(Text(dialog->ErrorEntry()), "");
  EXPECT_EQ(Status(*dialog).substr(0, 13), "Cycles: 0/20\n");
  wxString shown = dialog->RefusalText()->GetLabel();
  shown.Replace("\n", " ");
  EXPECT_EQ(shown.utf8_string(),
            "Refused 150 of the last 150 cycles: 150 not symmetric about their peak within the TDC Max Symmetry of "
            "2.0 deg, as a firing cycle is not. The TDC error is measured from motored cycles: motor the engine "
            "without combustion.");
  // Once the window manager has shown the dialog at its size.
  EXPECT_TRUE(dialogs_test::RunLoopUntil(
      [&] { return dialog->RefusalText()->IsShownOnScreen() && dialog->RefusalText()->GetSize().GetHeight() > 0; }));
  const wxRect reason = dialog->RefusalText()->GetRect();
  EXPECT_TRUE(wxRect(dialog->GetClientSize()).Contains(reason))
      << "the whole reason shows: " << reason.x << "," << reason.y << " " << reason.width << "x" << reason.height;
  EXPECT_GE(reason.height, dialog->RefusalText()->GetBestSize().GetHeight());
  Press(*dialog, kTDCStopId);
  EXPECT_EQ(dialog->RefusalText()->GetLabel(), "");

  FillMotoredRing(0.7f);
  Press(*dialog, kTDCStartId);
  dialog->RefreshPlot();
  EXPECT_EQ(Text(dialog->ErrorEntry()), "1.400");
  EXPECT_EQ(dialog->RefusalText()->GetLabel(), "") << "a motored ring refuses no cycle";
}

TEST_F(TDCDeterminationDialog, StopEmptiesTheStatusAtOnce) {
  FillMotoredRing(0.7f);
  // Too few rising cycles to end: the pass keeps measuring.
  AnalysisConfig& config = live_.source.analysis->configs[channel_];
  for (uint32_t l = 0; l < 160; ++l) config.results[AnalysisType::MAX_PRESSURE].data[l] = 1.5f;
  auto dialog = Open();
  Press(*dialog, kTDCStartId);
  dialog->RefreshPlot();
  EXPECT_TRUE(dialog->Measuring());
  EXPECT_EQ(Status(*dialog).substr(0, 14), "Cycles: 10/20\n");
  Press(*dialog, kTDCStopId);
  EXPECT_FALSE(dialog->Measuring());
  EXPECT_EQ(Status(*dialog), "");
  EXPECT_TRUE(dialog->LossAngleEntry()->IsEnabled());
}

TEST_F(TDCDeterminationDialog, StartWithAnAnalysisOffIsRefusedAndALossAngleInTheTurnStarts) {
  AnalysisConfig& config = live_.source.analysis->configs[channel_];
  config.requested[AnalysisType::MOVING_PRESSURE_AVERAGE] = 0;
  auto dialog = Open();
  Press(*dialog, kTDCStartId);
  EXPECT_FALSE(dialog->Measuring());
  EXPECT_EQ(messages_, std::vector<std::string>{kTDCAnalysesOffMessage});
  EXPECT_TRUE(dialog->StartButton()->IsEnabled());
  config.requested[AnalysisType::MOVING_PRESSURE_AVERAGE] = 3;
  dialog->LossAngleEntry()->ChangeValue("360");
  Press(*dialog, kTDCStartId);
  EXPECT_TRUE(dialog->Measuring());
  EXPECT_EQ(Text(dialog->LossAngleEntry()), "360.0");
}

TEST_F(TDCDeterminationDialog, ATypedErrorAppliesWithItsMessageAndCancelChangesNothing) {
  {
    auto dialog = Open();
    dialog->ErrorEntry()->ChangeValue("2.5");
    dialog->LossAngleEntry()->ChangeValue("350");
    EXPECT_EQ(RunModal(dialog.get(), [&] { Press(*dialog, wxID_OK); }), wxID_OK);
    EXPECT_FLOAT_EQ(daq_->trigger_tdc_offset, 7.5f);
    EXPECT_FLOAT_EQ(daq_->tdc_loss_angle, 350.0f);
    EXPECT_EQ(messages_, std::vector<std::string>{kTDCOffsetAppliedMessage});
  }
  auto dialog = Open();
  dialog->ErrorEntry()->ChangeValue("30");
  dialog->LossAngleEntry()->ChangeValue("abc");
  EXPECT_EQ(RunModal(dialog.get(), [&] { Press(*dialog, wxID_CANCEL); }), wxID_CANCEL);
  EXPECT_FLOAT_EQ(daq_->trigger_tdc_offset, 7.5f);
  EXPECT_EQ(RunModal(dialog.get(), [&] { dialog->Close(); }), 0);
  EXPECT_FLOAT_EQ(daq_->tdc_loss_angle, 350.0f);
}

// OK and Start read the typed entries in the user's locale: what does not read is refused with
// a box naming the entry and the text, the dialog stays open and nothing is stored; the texts
// the dialog shows itself read back in either locale.
TEST_F(TDCDeterminationDialog, TypedEntriesThatDoNotReadAreRefusedNamingThem) {
  struct Case {
    const char* locale;
    const char* loss_angle;  // null: as the dialog shows it
    const char* error;
    const char* refusal;  // empty: taken
    double loss_angle_taken;
  };
  const Case cases[] = {
      {"C", "abc", "30", "TLA: \"abc\" is not a number.", 0},
      {"C", "1,5", "30", "TLA: \"1,5\" is not a number here: write it as 1.5.", 0},
      {"C", "0.5", "x", "TDC Error: \"x\" is not a number.", 0},
      {"de_DE.UTF-8", "1.5", "2", "TLA: \"1.5\" is not a number here: write it as 1,5.", 0},
      {"de_DE.UTF-8", "0,5", "2.5", "TDC Error: \"2.5\" is not a number here: write it as 2,5.", 0},
      // Outside the turn: once wrapped into it without a word.
      {"C", "725", "", "TLA: \"725\" is not between 0 and 360.", 0},
      {"C", "-10", "", "TLA: \"-10\" is not between 0 and 360.", 0},
      {"C", "1e308", "", "TLA: \"1e308\" is not between 0 and 360.", 0},
      {"C", "0.5", "99999999999", "TDC Error: \"99999999999\" is not between -360 and 360.", 0},
      {"de_DE.UTF-8", nullptr, nullptr, "", 0.7},
      {"de_DE.UTF-8", "1,5", "2,5", "", 1.5},
      {"C", "1.5", "", "", 1.5},
  };
  const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.loss_angle ? c.loss_angle : "-") + " / " + (c.error ? c.error : "-") + " in " +
                 c.locale);
    ASSERT_NE(std::setlocale(LC_NUMERIC, c.locale), nullptr) << "no " << c.locale << ": scripts/setup builds it";
    daq_->trigger_tdc_offset = 10.0f;
    daq_->tdc_loss_angle = 0.7f;
    messages_.clear();
    auto dialog = Open();
    if (c.loss_angle) dialog->LossAngleEntry()->ChangeValue(wxString::FromUTF8(c.loss_angle));
    if (c.error) dialog->ErrorEntry()->ChangeValue(wxString::FromUTF8(c.error));
    dialogs_test::MessageBoxAnswerer answers;
    bool stayed_open = false;
    const int result = RunModal(dialog.get(), [&] {
      Press(*dialog, wxID_OK);
      if (!dialog->IsModal()) return;
      stayed_open = true;
      dialog->EndModal(wxID_CANCEL);
    });
    std::setlocale(LC_NUMERIC, saved.c_str());
    if (*c.refusal == '\0') {
      EXPECT_EQ(result, wxID_OK);
      EXPECT_TRUE(answers.texts().empty());
      EXPECT_NEAR(daq_->tdc_loss_angle, c.loss_angle_taken, 1e-6);
      const float error = c.error && *c.error ? 2.5f : 0.0f;
      EXPECT_FLOAT_EQ(daq_->trigger_tdc_offset, 10.0f - error);
    } else {
      EXPECT_TRUE(stayed_open);
      EXPECT_EQ(answers.texts(), std::vector<std::string>{c.refusal});
      EXPECT_FLOAT_EQ(daq_->tdc_loss_angle, 0.7f);
      EXPECT_FLOAT_EQ(daq_->trigger_tdc_offset, 10.0f);
      EXPECT_TRUE(messages_.empty());
    }
  }
  // Start refuses a loss angle that does not read and does not start.
  auto dialog = Open();
  dialog->LossAngleEntry()->ChangeValue("abc");
  dialogs_test::MessageBoxAnswerer answers;
  RunModal(dialog.get(), [&] {
    Press(*dialog, kTDCStartId);
    dialog->EndModal(wxID_CANCEL);
  });
  EXPECT_EQ(answers.texts(), std::vector<std::string>{"TLA: \"abc\" is not a number."});
  EXPECT_TRUE(dialog->LossAngleEntry()->IsEnabled());
  EXPECT_EQ(Text(dialog->LossAngleEntry()), "abc");
}

// The diagram plots the channel's raw data over its crank angle, its axes fitted to it.
TEST_F(TDCDeterminationDialog, TheDiagramFitsTheChannelsTrace) {
  ChannelData& c = live_.source.file->channels[channel_];
  const uint32_t ring = daq_->cycles + daq_->buffer_cycles, n = c.samples_per_cycle;
  for (uint32_t l = 0; l < ring; ++l)
    for (uint32_t k = 0; k < n; ++k) {
      const double a = c.abscissa.sample_theta[k];
      c.data[static_cast<size_t>(l) * n + k] = static_cast<float>(1.0 + 20.0 * std::exp(-a * a / 3200.0));
    }
  daq_->display_cycle.store(5);  // the run has shown cycles: a live diagram draws the newest
  auto dialog = Open();
  const PlotData* plot = dialog->Plot()->State().GetPlotList();
  ASSERT_TRUE(plot && plot->x_axis && plot->y_axis);
  EXPECT_LE(plot->x_axis->min, c.abscissa.sample_theta[0]);
  EXPECT_GE(plot->x_axis->max, c.abscissa.sample_theta[n - 1]);
  EXPECT_LE(plot->y_axis->min, 1.0f);
  EXPECT_GE(plot->y_axis->max, 21.0f);
}

TEST_F(TDCDeterminationDialog, TheRefreshClockCountsFromTheLastRefresh) {
  auto dialog = Open();
  int64_t now = 5000000;
  dialog->SetClock([&now] { return now; });
  now += 40000;
  EXPECT_DOUBLE_EQ(dialog->GetMsSinceRefresh(), 40.0);
  dialog->RefreshPlot();
  EXPECT_DOUBLE_EQ(dialog->GetMsSinceRefresh(), 0.0);
  now += 250;
  EXPECT_DOUBLE_EQ(dialog->GetMsSinceRefresh(), 0.25);
}

}  // namespace
