// The Configure Simulation dialog on a real display: its size, the grid's rows from the
// DAQStructure, a crank pattern's fill-ins, the device's headings, the grid's refusals, OK's
// read-back of every output and of the wrapped trigger offset, Cancel after a pattern, and a
// dialog without a DAQStructure.
#include "dialogs/simulator_config_dlg.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/propgrid/propgrid.h>

#include <memory>
#include <string>
#include <vector>

#include "daq/configuration_defaults.h"
#include "tests/daq/daq_fixture.h"
#include "tests/dialogs/gui/modal_helpers.h"
#include "tests/dialogs/gui/typed_rows.h"
#include "util/gui/window_helpers.h"

namespace {

using dialogs_test::PressInModalRun;
using dialogs_test::RunLoopUntil;

// Fixture giving each test a DAQStructure with acquisition defaults and a shown frame as the
// dialogs' parent. The tests hold their dialogs in unique_ptr locals, so a dialog is gone before
// TearDown destroys its parent.
class SimulatorDialog : public daq_test::DaqTest {
 protected:
  void SetUp() override {
    DaqTest::SetUp();
    SetAcquisitionDefaults(&daq());
    parent_ = new wxFrame(nullptr, wxID_ANY, "KordalRT");
    parent_->Show();
  }
  void TearDown() override {
    // The size source is set through a free function, outside the fixture, so it is cleared here
    // lest one test's display size reach the next.
    kordal::gui::SetDisplaySizeSource(nullptr);
    parent_->Destroy();
    // Destroy only queues a frame for deletion at idle time. The predicate never holds, so the
    // event loop runs to its time limit and the deletion happens within this test.
    RunLoopUntil([] { return false; }, 40);
    DaqTest::TearDown();
  }
  std::unique_ptr<SimulatorConfig> Dialog(DAQStructure* daq) { return std::make_unique<SimulatorConfig>(parent_, daq); }
  // `name` must be a row of the grid: GetPropertyByName gives null for an unknown name and the
  // result is used at once. A row expected to be absent is looked up on the grid directly.
  static wxVariant Value(SimulatorConfig& dialog, const char* name) {
    return dialog.Grid()->GetPropertyByName(name)->GetValue();
  }
  static std::vector<std::string> Headings(SimulatorConfig& dialog) {
    std::vector<std::string> headings;
    // Visits categories only, in grid order, so index 0 is the simulator's own heading and index n
    // is output n's.
    for (wxPropertyGridIterator it = dialog.Grid()->GetIterator(wxPG_ITERATE_CATEGORIES); !it.AtEnd(); ++it)
      headings.push_back((*it)->GetLabel().utf8_string());
    return headings;
  }

  wxFrame* parent_ = nullptr;
};

TEST_F(SimulatorDialog, HalfTheDisplayAtLeast560By430WithItsRowsAndHeadings) {
  struct Case {
    wxSize display, size;
  };
  // Half of 1920x1080 is 960x540, above the minimum in both directions. Half of 1024x700 is
  // 512x350, below it in both, so the dialog opens at 560x430.
  for (const Case& c : {Case{{1920, 1080}, {960, 540}}, Case{{1024, 700}, {560, 430}}}) {
    // Captures the case by copy, because the source stays installed after the loop and its list of
    // cases have ended.
    kordal::gui::SetDisplaySizeSource([c] { return c.display; });
    auto dialog = Dialog(&daq());
    EXPECT_EQ(dialog->GetSize(), c.size) << c.display.x;
  }
  kordal::gui::SetDisplaySizeSource(nullptr);
  auto dialog = Dialog(&daq());
  EXPECT_EQ(dialog->GetTitle(), "Configure Simulation");
  EXPECT_EQ(dialog->GetWindowStyleFlag() & (wxCLOSE_BOX | wxSYSTEM_MENU), 0);
  EXPECT_NE(dialog->FindWindow(wxID_OK), nullptr);
  EXPECT_NE(dialog->FindWindow(wxID_CANCEL), nullptr);
  const std::vector<std::string> headings = Headings(*dialog);
  ASSERT_EQ(headings.size(), 13u);
  EXPECT_EQ(headings[0], "Engine Simulator");
  EXPECT_EQ(headings[1], "Analogue: /Dev1/ao0");
  EXPECT_EQ(headings[12], "Digital: /Dev1/port0/line7");
  EXPECT_EQ(Value(*dialog, "Simulator Device").GetString(), "Dev1");
  EXPECT_EQ(Value(*dialog, "Simulator Speed").GetDouble(), 1000.0);
  EXPECT_EQ(Value(*dialog, "Channel 2 TDC Offset").GetDouble(), 540.0);
  EXPECT_EQ(Value(*dialog, "Channel 12 Channel Type").GetLong(), 1002);
  EXPECT_EQ(dialog->Grid()->GetPropertyByName("Channel 5 Gain"), nullptr) << "digital lines have none";
  EXPECT_EQ(dialog->Grid()->GetPropertyByName("Simulator Speed")->GetAttribute(wxPG_ATTR_UNITS).GetString(), "RPM");
  EXPECT_EQ(dialog->Grid()->GetPropertyByName("Simulator Tooth Noise")->GetAttribute(wxPG_ATTR_UNITS).GetString(),
            wxString::FromUTF8("\xC2\xB5s"));
  // This dialog is sized without the test's display size, so only the minimum can be expected of
  // it.
  EXPECT_GE(dialog->GetSize().x, 560);
  EXPECT_GE(dialog->GetSize().y, 430);
  EXPECT_TRUE(dialogs_test::Screenshot(*dialog, "configure-simulation"));
}

TEST_F(SimulatorDialog, APatternFillsItsRowsAndCancelLeavesTheSetUp) {
  // An offset that no pattern below fills in (they give 20 or 345), so a write despite Cancel
  // would show.
  daq().sim_trigger_offset = 90.0f;
  const DAQStructure& d = daq();
  const float resolution_before = static_cast<float>(d.sim_encoder_resolution);
  auto dialog = Dialog(&daq());
  struct Case {
    long pattern, resolution, missing;
    double offset;
  };
  // One dialog takes all the cases in turn, so an offset equal to the one before may simply have
  // been left standing. Reordering the cases can change the offsets to expect.
  for (const Case& c : {Case{5, 36, 2, 20}, Case{1, 1800, 0, 20}, Case{24, 24, 2, 345}, Case{14, 36, 0, 345},
                        Case{22, 1800, 0, 345}, Case{23, 1800, 0, 345}}) {
    // ChangePropertyValue acts as a user's edit: it validates and sends the change event.
    // SetPropertyValue would send none, and the fill-ins checked below depend on the dialog
    // hearing of the change.
    ASSERT_TRUE(dialog->Grid()->ChangePropertyValue("Simulator Encoder Type", c.pattern)) << c.pattern;
    EXPECT_EQ(Value(*dialog, "Encoder Resolution").GetLong(), c.resolution) << c.pattern;
    EXPECT_EQ(Value(*dialog, "Missing Teeth").GetLong(), c.missing) << c.pattern;
    EXPECT_EQ(Value(*dialog, "Trigger Offset").GetDouble(), c.offset) << c.pattern << " keeps or sets the offset";
  }
  int result = 0;
  PressInModalRun(*dialog, wxID_CANCEL, &result);
  EXPECT_EQ(result, wxID_CANCEL);
  // The last pattern chosen was 23, so a type still at 1 shows that the choices stayed in the
  // grid.
  EXPECT_EQ(d.sim_encoder_type, 1);
  EXPECT_EQ(static_cast<float>(d.sim_encoder_resolution), resolution_before);
  EXPECT_EQ(d.sim_trigger_offset, 90.0f);
}

TEST_F(SimulatorDialog, TheGridRefusesValuesOutsideTheLimits) {
  auto dialog = Dialog(&daq());
  struct Case {
    const char* row;
    wxVariant value;
    bool taken;
  };
  // The cases sit close to both sides of a limit where they can: a resolution of 36000 is taken
  // and 36001 refused, 3 missing teeth are taken and 4 refused.
  for (const Case& c :
       {Case{"Simulator Speed", wxVariant(0.0), false}, Case{"Simulator Speed", wxVariant(100001.0), false},
        Case{"Simulator Speed", wxVariant(0.1), true}, Case{"Encoder Resolution", wxVariant(0L), false},
        Case{"Encoder Resolution", wxVariant(36001L), false}, Case{"Encoder Resolution", wxVariant(36000L), true},
        Case{"Missing Teeth", wxVariant(4L), false}, Case{"Missing Teeth", wxVariant(3L), true},
        Case{"Simulator Tooth Noise", wxVariant(101L), false}, Case{"Simulator Tooth Noise", wxVariant(100L), true},
        Case{"Simulator Tooth Ratio", wxVariant(1.1), false}, Case{"Simulator Tooth Ratio", wxVariant(-0.1), false},
        Case{"Simulator Tooth Ratio", wxVariant(1.0), true}}) {
    // ValidateValue takes a non-const reference, hence the copy. It judges the value without
    // setting it, so one dialog serves every case.
    wxVariant value = c.value;
    wxPGValidationInfo info;
    EXPECT_EQ(dialog->Grid()->GetPropertyByName(c.row)->ValidateValue(value, info), c.taken)
        << c.row << " " << value.MakeString();
  }
  // 19 characters and the terminating null fill the structure's device name exactly, as the
  // read-back in the next test shows.
  EXPECT_EQ(dialog->Grid()->GetPropertyByName("Simulator Device")->GetMaxLength(), 19);
}

TEST_F(SimulatorDialog, OKStoresEveryOutputAndTheWrappedTriggerOffset) {
  struct Output {
    long type;
    double tdc, gain, offset;
  };
  // The TDC offsets, and the gains and offsets of the first four outputs, all differ, so a value
  // stored under the wrong output or field is caught. The zeros from the fifth output on are never
  // read, and 20.5 would expose a TDC offset cut to a whole number.
  const Output outputs[12] = {{14, 1, 2, 3},  {1001, 4, 5, 6},  {0, 7, 8, 9},     {5, 10, 11, 12},
                              {10, 13, 0, 0}, {1006, 14, 0, 0}, {1005, 15, 0, 0}, {1002, 16, 0, 0},
                              {15, 17, 0, 0}, {1008, 18, 0, 0}, {0, 19, 0, 0},    {16, 20.5, 0, 0}};
  struct OffsetCase {
    double entered;
    float stored;
  };
  // The stored offset is the entered one moved by whole turns into 0 to 360, both ends included:
  // 370 - 360 = 10, -10 + 360 = 350, 720 - 360 = 360 and -360 + 360 = 0, while 360 stays.
  for (const OffsetCase& c :
       {OffsetCase{370, 10}, OffsetCase{-10, 350}, OffsetCase{360, 360}, OffsetCase{720, 360}, OffsetCase{-360, 0}}) {
    auto dialog = Dialog(&daq());
    wxPropertyGrid* grid = dialog->Grid();
    // SetPropertyValue skips the grid's validation, which is how 370 or -10 gets as far as OK.
    // Typed into the row, 370 is refused, as the next test shows.
    grid->SetPropertyValue("Trigger Offset", c.entered);
    grid->SetPropertyValue("Simulator Device", "ABCDEFGHIJKLMNOPQRS");
    grid->SetPropertyValue("Force TDC Out-of-sync", true);
    for (int n = 1; n <= 12; ++n) {
      const Output& o = outputs[n - 1];
      const wxString channel = wxString::Format("Channel %d", n);
      grid->SetPropertyValue(channel + " Channel Type", o.type);
      grid->SetPropertyValue(channel + " TDC Offset", o.tdc);
      // Only the four analogue outputs have Gain and Offset rows.
      if (n > 4) continue;
      grid->SetPropertyValue(channel + " Gain", o.gain);
      grid->SetPropertyValue(channel + " Offset", o.offset);
    }
    int result = 0;
    PressInModalRun(*dialog, wxID_OK, &result);
    EXPECT_EQ(result, wxID_OK);
    EXPECT_EQ(daq().sim_trigger_offset, c.stored) << c.entered;
  }
  // Each pass stored the same outputs, so checking once after the loop covers them, with the
  // values the last OK left.
  const DAQStructure& d = daq();
  for (int n = 1; n <= 12; ++n) {
    const Output& o = outputs[n - 1];
    EXPECT_EQ(d.sim_channel_type[n - 1], static_cast<uint32_t>(o.type)) << n;
    // TDC offsets are compared as floats. The gains and offsets below are small whole numbers,
    // which a float holds exactly, so they need no cast.
    EXPECT_EQ(d.sim_channel_tdc_offset[n - 1], static_cast<float>(o.tdc)) << n;
    if (n > 4) continue;
    EXPECT_EQ(d.sim_channel_gain[n - 1], o.gain) << n;
    EXPECT_EQ(d.sim_channel_offset[n - 1], o.offset) << n;
  }
  // Builds the string from the whole array rather than up to the first null, so the terminator
  // after the 19 characters is checked as well.
  EXPECT_EQ(std::string(d.sim_device, sizeof d.sim_device), std::string("ABCDEFGHIJKLMNOPQRS") + '\0');
  EXPECT_EQ(d.force_tdc_out_of_sync.load(), 1);
}

// A trigger offset beyond the turn was once wrapped into it without a word (1e308 kept OK
// turning for good); an output's TDC offset of 1e308 was stored as infinity.
TEST_F(SimulatorDialog, ATypedOffsetOutsideItsAngleIsRefusedNamingTheRowAndNothingIsStored) {
  struct Case {
    const char* row;
    const char* typed;
    const char* refusal;
  };
  // The row is found by its full name but the box shows its label, so "Channel 1 TDC Offset" is
  // refused as "TDC Offset".
  for (const Case& c : {Case{"Trigger Offset", "370", "Trigger Offset: \"370\" is not between 0 and 360."},
                        Case{"Trigger Offset", "1e308", "Trigger Offset: \"1e308\" is not between 0 and 360."},
                        Case{"Channel 1 TDC Offset", "1e308", "TDC Offset: \"1e308\" is not between 0 and 720."}}) {
    auto dialog = Dialog(&daq());
    const std::optional<dialogs_test::TypedRow> row =
        dialogs_test::TypeIntoRow(*dialog, {0, c.row}, [&](const kordal::util::NumberField&) { return std::string(c.typed); });
    ASSERT_TRUE(row) << c.row;
    // Stops the test here if no box came up, since front() on an empty vector is undefined.
    ASSERT_FALSE(row->boxes.empty()) << c.row << " " << c.typed;
    EXPECT_EQ(row->boxes.front(), c.refusal);
    EXPECT_TRUE(row->dialog_open) << c.row << " " << c.typed;
  }
  // The values the structure held before the first dialog: all three share it, so a store by any
  // of them would show here.
  EXPECT_EQ(daq().sim_trigger_offset, 90.0f);
  EXPECT_EQ(daq().sim_channel_tdc_offset[0], 0.0f);
}

TEST_F(SimulatorDialog, ANewDeviceRelabelsTheOutputHeadings) {
  auto dialog = Dialog(&daq());
  // Set as a user's edit, with its change event. The headings are read straight afterwards, so
  // they must follow the edit itself and not wait for OK.
  ASSERT_TRUE(dialog->Grid()->ChangePropertyValue("Simulator Device", "Dev2"));
  const std::vector<std::string> headings = Headings(*dialog);
  ASSERT_EQ(headings.size(), 13u);
  // Outputs count from 1 but device lines from 0, and the digital lines start again: output 4 is
  // ao3, output 5 is line0 and output 12 is line7.
  for (int n = 1; n <= 4; ++n) EXPECT_EQ(headings[n], "Analogue: /Dev2/ao" + std::to_string(n - 1));
  for (int n = 5; n <= 12; ++n) EXPECT_EQ(headings[n], "Digital: /Dev2/port0/line" + std::to_string(n - 5));
  EXPECT_NE(dialog->Grid()->GetPropertyByName("Channel 12 Channel Type"), nullptr) << "the rows keep their names";
}

TEST_F(SimulatorDialog, WithoutADAQStructureTheGridIsEmptyAndOKEndsAsCancel) {
  auto dialog = Dialog(nullptr);
  EXPECT_EQ(dialog->Grid()->GetRoot()->GetChildCount(), 0u);
  int result = 0;
  // With no structure there is nothing to store, so even OK reports wxID_CANCEL and the caller
  // sees no accepted change.
  PressInModalRun(*dialog, wxID_OK, &result);
  EXPECT_EQ(result, wxID_CANCEL);
}

// No number typed into a row can close the dialog or crash it: each refused, naming the row.
TEST_F(SimulatorDialog, EveryNumberRowRefusesAValueOutsideItsLimitsNamingItAndStaysOpen) {
  // Passes a way to build the dialog rather than a dialog, so the helper can open a fresh one
  // whenever it needs to.
  dialogs_test::ExpectEveryRowRefused(dialogs_test::TypeOutOfRangeIntoEveryNumberRow([&] { return Dialog(&daq()); }));
}

// After a refusal the grid follows the selection to another row, which takes the next number.
TEST_F(SimulatorDialog, AfterARefusalTheGridFollowsTheSelectionToAnotherRow) {
  dialogs_test::ExpectTheGridToFollowAfterARefusal(
      [&] { return Dialog(&daq()); });
}

}  // namespace
