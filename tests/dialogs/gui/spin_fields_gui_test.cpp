// The spin fields of the set-up dialogs on a real display, typed into with real keys in the C
// and the German locale: every key stays as typed, OK stores a number the field takes and
// refuses any other text with a box naming the field and the text, the dialog staying open on
// the field and the configuration untouched.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/spinctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <unistd.h>

#include <clocale>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "daq/daq_structure.h"
#include "dialogs/configure_files_dlg.h"
#include "dialogs/configure_realtime_analysis_dlg.h"
#include "tests/daq/daq_fixture.h"
#include "tests/dialogs/gui/modal_helpers.h"

namespace {

using dialogs_test::MessageBoxAnswerer;
using dialogs_test::RunLoopUntil;

enum class Field { kCyclesToRecord, kCycleBuffer, kStatisticCycles };

struct Case {
  Field field;
  const char* locale;
  const char* typed;
  const char* refusal;  // empty: OK stores `stored`
  uint32_t stored;
};

const char kGerman[] = "de_DE.UTF-8";

// Stored before each case: 500 cycles to record, a buffer of 1000 with statistics over 1000.
const Case kCases[] = {
    {Field::kCycleBuffer, "C", "abc", "Cycle Buffer: \"abc\" is not a number.", 0},
    {Field::kCycleBuffer, "C", "1,5", "Cycle Buffer: \"1,5\" is not a whole number.", 0},
    {Field::kCycleBuffer, "C", "1.5", "Cycle Buffer: \"1.5\" is not a whole number.", 0},
    {Field::kCycleBuffer, "C", "5", "Cycle Buffer: \"5\" is not between 10 and 100000.", 0},
    {Field::kCycleBuffer, "C", "2000", "", 2000},
    {Field::kCycleBuffer, kGerman, "abc", "Cycle Buffer: \"abc\" is not a number.", 0},
    {Field::kCycleBuffer, kGerman, "1.5", "Cycle Buffer: \"1.5\" is not a whole number.", 0},
    {Field::kCycleBuffer, kGerman, "1,5", "Cycle Buffer: \"1,5\" is not a whole number.", 0},
    {Field::kCycleBuffer, kGerman, "15", "", 15},
    {Field::kStatisticCycles, "C", "abc", "Statistic Cycles: \"abc\" is not a number.", 0},
    {Field::kStatisticCycles, kGerman, "2,5", "Statistic Cycles: \"2,5\" is not a whole number.", 0},
    {Field::kStatisticCycles, "C", "1500", "Statistic Cycles: \"1500\" is not between 10 and 1000.", 0},
    {Field::kStatisticCycles, kGerman, "200", "", 200},
    {Field::kCyclesToRecord, "C", "abc", "Cycles To Record: \"abc\" is not a number.", 0},
    {Field::kCyclesToRecord, "C", "1,5", "Cycles To Record: \"1,5\" is not a whole number.", 0},
    {Field::kCyclesToRecord, kGerman, "1.5", "Cycles To Record: \"1.5\" is not a whole number.", 0},
    {Field::kCyclesToRecord, kGerman, "250", "", 250},
    // Below the fewest cycles a recording is set to: once shown as taken and stored as 10.
    {Field::kCyclesToRecord, "C", "5", "Cycles To Record: \"5\" is not between 10 and 100000.", 0},
    {Field::kCyclesToRecord, "C", "0", "Cycles To Record: \"0\" is not between 10 and 100000.", 0},
    {Field::kCyclesToRecord, "C", "99999999999", "Cycles To Record: \"99999999999\" is not between 10 and 100000.", 0},
    {Field::kCyclesToRecord, "C", "10", "", 10},
};

class SpinFields : public daq_test::DaqTest {
 protected:
  void SetUp() override {
    DaqTest::SetUp();
    saved_locale_ = std::setlocale(LC_NUMERIC, nullptr);
    daq().cycles = 1000;
    daq().stats_cycles = 1000;
    daq().recording_cycles = 500;
    folder_ = std::filesystem::temp_directory_path() / ("spin_fields_" + std::to_string(::getpid()));
    daq().recording_file = (folder_ / "run.001").string();
    parent_ = new wxFrame(nullptr, wxID_ANY, "KordalRT", wxDefaultPosition, wxSize(800, 600));
    parent_->Show();
  }
  void TearDown() override {
    std::setlocale(LC_NUMERIC, saved_locale_.c_str());
    parent_->Destroy();
    RunLoopUntil([] { return false; }, 40);
    std::filesystem::remove_all(folder_);
    DaqTest::TearDown();
  }
  uint32_t Stored(Field field) {
    if (field == Field::kCyclesToRecord) return daq().recording_cycles;
    if (field == Field::kCycleBuffer) return daq().cycles;
    return daq().stats_cycles;
  }

  std::string saved_locale_;
  std::filesystem::path folder_;
  wxFrame* parent_ = nullptr;
};

// What a user's typing over the field's whole text and then OK leave behind.
struct Outcome {
  int result = 0;
  std::vector<std::string> boxes;
  wxString text_after;   // the field's text as the refusal left it
  bool focused = false;  // the field holds the focus after the refusal
  bool stayed_open = false;
};

// Inside the modal run of `dialog`: `spin` focused, its text selected and replaced by `typed`
// as keys, the focus moved to OK (as a click on it moves it), then OK pressed.
Outcome TypeAndPressOK(wxDialog& dialog, wxSpinCtrl* spin, const std::string& typed) {
  Outcome outcome;
  MessageBoxAnswerer answers;
  dialogs_test::WhenShown<wxDialog>([&](wxDialog* shown) {
    spin->SetFocus();
    RunLoopUntil([&] { return wxWindow::FindFocus() == spin; }, 2000);
    spin->SetSelection(-1, -1);
    wxUIActionSimulator keys;
    keys.Text(typed.c_str());
    RunLoopUntil([&] { return spin->GetTextValue().utf8_string() == typed; }, 2000);
    wxWindow* ok = shown->FindWindow(wxID_OK);
    ok->SetFocus();
    RunLoopUntil([&] { return wxWindow::FindFocus() == ok; }, 2000);
    wxCommandEvent press(wxEVT_BUTTON, wxID_OK);
    press.SetEventObject(ok);
    shown->ProcessWindowEvent(press);
    if (!shown->IsModal()) return;
    outcome.stayed_open = true;
    RunLoopUntil([&] { return wxWindow::FindFocus() == spin; }, 2000);
    outcome.focused = wxWindow::FindFocus() == spin;
    outcome.text_after = spin->GetTextValue();
    shown->EndModal(wxID_CANCEL);
  });
  outcome.result = dialog.ShowModal();
  outcome.boxes = answers.texts();
  return outcome;
}

TEST_F(SpinFields, TypedTextIsStoredOrRefusedNamingTheFieldAndTheDialogStaysOpenOnIt) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.typed) + " in " + c.locale);
    daq().cycles = 1000;
    daq().stats_cycles = 1000;
    daq().recording_cycles = 500;
    ASSERT_NE(std::setlocale(LC_NUMERIC, c.locale), nullptr) << "no " << c.locale << ": scripts/setup builds it";
    Outcome outcome;
    if (c.field == Field::kCyclesToRecord) {
      wxConfigureFilesDlg dialog(parent_, &daq(), 0, nullptr);
      outcome = TypeAndPressOK(dialog, dialog.cycles_spin, c.typed);
    } else {
      ConfigureRealtimeAnalysis dialog(parent_, &daq(), 50000);
      outcome = TypeAndPressOK(dialog, c.field == Field::kCycleBuffer ? dialog.CycleBuffer() : dialog.StatisticCycles(),
                               c.typed);
    }
    std::setlocale(LC_NUMERIC, "C");
    if (*c.refusal == '\0') {
      EXPECT_EQ(outcome.result, wxID_OK);
      EXPECT_TRUE(outcome.boxes.empty()) << outcome.boxes.front();
      EXPECT_EQ(Stored(c.field), c.stored);
      continue;
    }
    EXPECT_EQ(outcome.boxes, std::vector<std::string>{c.refusal});
    EXPECT_TRUE(outcome.stayed_open);
    EXPECT_TRUE(outcome.focused);
    EXPECT_EQ(outcome.text_after.utf8_string(), c.typed) << "the typed text stays as typed";
    EXPECT_EQ(outcome.result, wxID_CANCEL);
    EXPECT_EQ(daq().cycles, 1000u);
    EXPECT_EQ(daq().stats_cycles, 1000u);
    EXPECT_EQ(daq().recording_cycles, 500u);
  }
}

}  // namespace
