// The Edit Abscissa dialog on a real display: the resolution choices of a 3600-pulse clock,
// the read-only form, OK without a usable range staying open, an edit confirmed, its size (a
// screenshot), and the Configure DAQ dialog's "Abscissa..." opening it on the selected channel.
#include "dialogs/configure_daq/abscissa_dlg.h"

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <cstdlib>
#include <clocale>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "analysis/analysis_collection.h"
#include "diagram/data_source.h"
#include "dialogs/configure_daq/channel_add.h"
#include "dialogs/configure_daq/configure_daq_dlg.h"
#include "dialogs/configure_daq/configure_daq_model.h"
#include "tests/daq/template_fixture.h"
#include "tests/dialogs/gui/modal_helpers.h"
#include "tests/dialogs/gui/modal_run.h"
#include "tests/dialogs/live_source_fixture.h"
#include "tests/support/abscissa_fixtures.h"
#include "tests/support/test_support.h"

namespace {

using dialogs_test::RunLoopUntil;
using dialogs_test::WhenShown;

constexpr int kRowControls[] = {1006, 1007, 1008, 1009, 1010, 1011, 1012, 1013, 1014};

class AbscissaDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    file_.reset(Create_FileData());  // four strokes, 7200 samples per revolution
    Initialise_Abscissa(&abscissa_);
    parent_ = new wxFrame(nullptr, wxID_ANY, "KordalRT", wxDefaultPosition, wxSize(800, 600));
    parent_->Show();
  }
  void TearDown() override {
    Free_Abscissa(&abscissa_);
    parent_->Destroy();
    RunLoopUntil([] { return false; }, 40);
  }
  std::unique_ptr<AbscissaDlg> Dialog(bool editable) {
    return std::make_unique<AbscissaDlg>(parent_, &abscissa_, 3600, "Edit Abscissa (CYLPR1)", file_.get(), editable);
  }
  void OneRange() {
    abscissa_.type = ABSCISSA_CRANKANGLE;
    Set_Single_Abscissa_Block(&abscissa_, 7200, 20, 720, "deg");
  }

  FilePtr file_;
  Abscissa abscissa_{};
  wxFrame* parent_ = nullptr;
};

TEST_F(AbscissaDialog, EachChoiceOffersTheClocksResolutions) {
  OneRange();
  auto dialog = Dialog(true);
  EXPECT_EQ(dialog->minimum_step(), 2u);
  for (const int id : {1006, 1007, 1008}) {
    auto* choice = dynamic_cast<wxChoice*>(dialog->FindWindow(id));
    ASSERT_NE(choice, nullptr);
    ASSERT_EQ(choice->GetCount(), 46u) << id;
    EXPECT_EQ(choice->GetString(0), "");
    EXPECT_EQ(choice->GetString(1), "0.1 deg (3600 PPR)");
    EXPECT_EQ(choice->GetString(45), "360.0 deg (1 PPR)");
  }
  EXPECT_EQ(dynamic_cast<wxTextCtrl*>(dialog->FindWindow(1014))->GetValue(), "-360.0");
  EXPECT_EQ(dynamic_cast<wxTextCtrl*>(dialog->FindWindow(1013))->GetValue(), "359.0");
  EXPECT_EQ(dynamic_cast<wxChoice*>(dialog->FindWindow(1008))->GetStringSelection(), "1.0 deg (360 PPR)");
  EXPECT_EQ(dialog->GetTitle(), "Edit Abscissa (CYLPR1)");
  EXPECT_GE(dialog->GetSize().x, 500);
  EXPECT_GE(dialog->GetSize().y, 350);
  if (const char* folder = std::getenv("KORDAL_SCREENSHOT_DIR"); folder && std::filesystem::is_directory(folder)) {
    dialog->Show();
    RunLoopUntil([] { return false; }, 300);
    wxWindowDC dc(dialog.get());
    const wxSize size = dialog->GetClientSize();
    wxBitmap bitmap(size);
    wxMemoryDC memory(bitmap);
    memory.Blit(0, 0, size.x, size.y, &dc, 0, 0);
    memory.SelectObject(wxNullBitmap);
    bitmap.SaveFile((std::filesystem::path(folder) / "edit-abscissa.png").string(), wxBITMAP_TYPE_PNG);
    dialog->Hide();
  }
}

TEST_F(AbscissaDialog, ReadOnlyHasNoCancelDisablesTheRowsAndOKChangesNothing) {
  OneRange();
  auto dialog = Dialog(false);
  EXPECT_EQ(dialog->FindWindow(wxID_CANCEL), nullptr);
  for (const int id : kRowControls) EXPECT_FALSE(dialog->FindWindow(id)->IsEnabled()) << id;
  int result = 0;
  EXPECT_TRUE(dialogs_test::PressInModalRun(*dialog, wxID_OK, &result).empty());
  EXPECT_EQ(result, wxID_OK);
  ASSERT_EQ(abscissa_.number_of_blocks, 1u);
  EXPECT_EQ(abscissa_.start[0], 7200u);
  EXPECT_EQ(abscissa_.samples[0], 720u);
}

TEST_F(AbscissaDialog, NoUsableRangeSaysSoAndStaysOpenAndAnEditIsConverted) {
  auto dialog = Dialog(true);  // no blocks: three empty rows
  for (const int id : {1014, 1013, 1012, 1011, 1010, 1009})
    EXPECT_EQ(dynamic_cast<wxTextCtrl*>(dialog->FindWindow(id))->GetValue(), "") << id;
  for (const int id : {1006, 1007, 1008}) EXPECT_EQ(dynamic_cast<wxChoice*>(dialog->FindWindow(id))->GetSelection(), 0);
  int result = 0;
  EXPECT_EQ(dialogs_test::PressInModalRun(*dialog, wxID_OK, &result),
            std::vector<std::string>{"There must be at least one measurement range specified"});
  EXPECT_EQ(result, wxID_CANCEL) << "it stayed open until cancelled";
  EXPECT_EQ(abscissa_.number_of_blocks, 0u);

  dynamic_cast<wxTextCtrl*>(dialog->FindWindow(1014))->SetValue("100");
  dynamic_cast<wxTextCtrl*>(dialog->FindWindow(1013))->SetValue("-100");
  dynamic_cast<wxChoice*>(dialog->FindWindow(1008))->SetStringSelection("1.0 deg (360 PPR)");
  EXPECT_EQ(dialogs_test::PressInModalRun(*dialog, wxID_OK, &result),
            std::vector<std::string>{"From: \"100\" is above To: \"-100\"."});
  EXPECT_EQ(abscissa_.number_of_blocks, 0u) << "the range was once taken swapped";
  dynamic_cast<wxTextCtrl*>(dialog->FindWindow(1014))->SetValue("-100");
  dynamic_cast<wxTextCtrl*>(dialog->FindWindow(1013))->SetValue("100");
  EXPECT_TRUE(dialogs_test::PressInModalRun(*dialog, wxID_OK, &result).empty());
  EXPECT_EQ(result, wxID_OK);
  ASSERT_EQ(abscissa_.number_of_blocks, 1u);
  EXPECT_EQ(abscissa_.start[0], 12400u);
  EXPECT_EQ(abscissa_.resolution[0], 20u);
  EXPECT_EQ(abscissa_.samples[0], 201u);
}

// A From or To the user's locale cannot read is refused, naming the field and the text; the
// dialog stays open on the field and the abscissa keeps its range. Where the locale's own
// separator is typed, the angle is taken.
TEST_F(AbscissaDialog, AnAngleThatDoesNotReadIsRefusedNamingTheFieldAndTheAbscissaIsKept) {
  struct Case {
    const char* locale;
    int field;  // 1014: the first From, 1011: the second To
    const char* typed;
    const char* refusal;  // empty: taken
  };
  const Case cases[] = {
      {"C", 1014, "abc", "From: \"abc\" is not a number."},
      {"C", 1014, "-100,5", "From: \"-100,5\" is not a number here: write it as -100.5."},
      {"C", 1011, "1O0", "To: \"1O0\" is not a number."},
      {"de_DE.UTF-8", 1014, "-100.5", "From: \"-100.5\" is not a number here: write it as -100,5."},
      {"de_DE.UTF-8", 1014, "-100,0", ""},
  };
  const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " in " + c.locale);
    Free_Abscissa(&abscissa_);
    Initialise_Abscissa(&abscissa_);
    OneRange();
    ASSERT_NE(std::setlocale(LC_NUMERIC, c.locale), nullptr) << "no " << c.locale << ": scripts/setup builds it";
    auto dialog = Dialog(true);
    auto* field = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(c.field));
    field->SetValue(c.typed);
    if (c.field == 1011) dynamic_cast<wxTextCtrl*>(dialog->FindWindow(1012))->SetValue("0");
    int result = 0;
    const std::vector<std::string> boxes = dialogs_test::PressInModalRun(*dialog, wxID_OK, &result);
    std::setlocale(LC_NUMERIC, saved.c_str());
    if (*c.refusal == '\0') {
      EXPECT_TRUE(boxes.empty());
      EXPECT_EQ(result, wxID_OK);
      ASSERT_EQ(abscissa_.number_of_blocks, 1u);
      // 20 samples a degree, -360 degrees at sample 7200: -100 degrees at 12400.
      EXPECT_EQ(abscissa_.start[0], 12400u) << "From -100 degrees";
      continue;
    }
    EXPECT_EQ(boxes, std::vector<std::string>{c.refusal});
    EXPECT_EQ(result, wxID_CANCEL) << "it stayed open until cancelled";
    EXPECT_EQ(field->GetValue().utf8_string(), c.typed);
    ASSERT_EQ(abscissa_.number_of_blocks, 1u);
    EXPECT_EQ(abscissa_.start[0], 7200u);
    EXPECT_EQ(abscissa_.samples[0], 720u);
  }
}

// Typed with real keys over the first range's To of two ranges, OK: every key stays in the
// field; a text that does not read, an angle off the cycle or between two of the range's steps,
// or a To below the From, is refused naming the field and the text, the dialog open on it and
// both ranges kept.
TEST_F(AbscissaDialog, EveryTypedKeyStaysAndATextOKCannotTakeKeepsBothRanges) {
  const struct {
    const char* locale;
    const char* typed;
    const char* refusal;
  } cases[] = {
      {"C", "abc", "To: \"abc\" is not a number."},
      {"C", "720", "To: \"720\" is not between -720 and 359."},
      {"C", "99999999999", "To: \"99999999999\" is not between -720 and 359."},
      {"C", "1e308", "To: \"1e308\" is not between -720 and 359."},
      {"de_DE.UTF-8", "1.5", "To: \"1.5\" is not a number here: write it as 1,5."},
      // Between two steps of the range's 1 degree, where the blocks would move it onto one.
      {"C", "358.5", "To: \"358.5\" lies between the steps 358 and 359."},
      {"de_DE.UTF-8", "358,5", "To: \"358,5\" lies between the steps 358 and 359."},
      {"C", "-400", "From: \"-360.0\" is above To: \"-400\"."},
  };
  const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " in " + c.locale);
    Free_Abscissa(&abscissa_);
    Initialise_Abscissa(&abscissa_);
    abscissa_.type = ABSCISSA_CRANKANGLE;
    SetBlocks(&abscissa_, {{7200, 20, 101}, {12400, 4, 500}});
    const std::vector<uint32_t> blocks = Blocks(abscissa_);
    ASSERT_NE(std::setlocale(LC_NUMERIC, c.locale), nullptr) << "no " << c.locale << ": scripts/setup builds it";
    auto dialog = Dialog(true);
    auto* to = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(AbscissaDlg::ID_ROW1_TO));
    ASSERT_FALSE(dynamic_cast<wxTextCtrl*>(dialog->FindWindow(AbscissaDlg::ID_ROW2_TO))->IsEmpty());
    dialogs_test::MessageBoxAnswerer answers;
    wxString text_after;
    bool focused = false;
    const int result = dialogs_test::RunModal(dialog.get(), [&] {
      to->SetFocus();
      RunLoopUntil([&] { return wxWindow::FindFocus() == to; }, 2000);
      to->SelectAll();
      wxUIActionSimulator keys;
      keys.Text(c.typed);
      RunLoopUntil([&] { return to->GetValue() == c.typed; }, 2000);
      dialogs_test::Press(*dialog, wxID_OK);
      if (!dialog->IsModal()) return;
      RunLoopUntil([&] { return wxWindow::FindFocus() == to; }, 2000);
      focused = wxWindow::FindFocus() == to;
      text_after = to->GetValue();
      dialog->EndModal(wxID_CANCEL);
    });
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(answers.texts(), std::vector<std::string>{c.refusal});
    EXPECT_EQ(result, wxID_CANCEL) << "it stayed open until cancelled";
    EXPECT_EQ(text_after.utf8_string(), c.typed) << "every key reached the field";
    EXPECT_TRUE(focused) << "back on the refused field";
    EXPECT_EQ(Blocks(abscissa_), blocks) << "both ranges kept";
  }
}

class AbscissaButton : public dialogs_test::LiveSourceTest {
 protected:
  void SetUp() override {
    LiveSourceTest::SetUp();
    ResetDAQConfig(&daq(), 0, "");
    daq().encoder_resolution = 3600;
    ASSERT_NO_FATAL_FAILURE(AddDAQChannels({"CYLPR1", "CYLPR2"}));
    kordal::dialogs::RebuildConfiguration(&daq());
    parent_ = new wxFrame(nullptr, wxID_ANY, "KordalRT", wxDefaultPosition, wxSize(800, 600));
    parent_->Show();
  }
  void TearDown() override {
    parent_->Destroy();
    RunLoopUntil([] { return false; }, 40);
    LiveSourceTest::TearDown();
  }
  wxFrame* parent_ = nullptr;
};

TEST_F(AbscissaButton, OpensOnTheSelectedChannelAndGivesItTheEditedAbscissa) {
  wxConfigureDAQDlg dialog(parent_, &daq(), &source_, {});
  wxListCtrl* list = dialog.ChannelList();
  list->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  RunLoopUntil([] { return false; }, 20);
  std::string title;
  WhenShown<AbscissaDlg>([&](AbscissaDlg* editor) {
    title = editor->GetTitle().utf8_string();
    dynamic_cast<wxChoice*>(editor->FindWindow(1008))->SetStringSelection("2.0 deg (180 PPR)");
    // The cycle's last sample at 2 degrees: 359, the last at 1 degree, would be refused.
    dynamic_cast<wxTextCtrl*>(editor->FindWindow(1013))->SetValue("358");
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    editor->ProcessWindowEvent(ok);
    if (editor->IsModal()) editor->EndModal(wxID_CANCEL);
  });
  wxCommandEvent abscissa(wxEVT_BUTTON, wxConfigureDAQDlg::ID_ABSCISSA);
  dialog.ProcessWindowEvent(abscissa);
  EXPECT_EQ(title, "Edit Abscissa (CYLPR2)");
  const DAQChannel* second = daq().daq_channels->next;
  ASSERT_EQ(second->abscissa.number_of_blocks, 1u);
  EXPECT_EQ(second->abscissa.resolution[0], 40u);
  EXPECT_EQ(second->samples_per_cycle, 360u);
  EXPECT_EQ(daq().daq_channels->samples_per_cycle, 720u) << "the other channel keeps its abscissa";
  EXPECT_EQ(source_.file->channels[1].abscissa.resolution[0], 40u) << "the live data rebuilt";
}

}  // namespace
