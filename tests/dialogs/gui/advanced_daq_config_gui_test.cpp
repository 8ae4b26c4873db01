// The Advanced Config dialog on a real display: its size, the grid read back as a table from a
// fixture DAQStructure (categories, names, labels, units, limits, the boolean texts, the rate
// and engine-speed entries), a change of rate rebuilding the speeds, and what OK, Cancel, a
// close request and an OK without a DAQStructure leave in the record.
#include <gtest/gtest.h>
#include <wx/display.h>
#include <wx/propgrid/propgrid.h>
#include <wx/propgrid/props.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "daq/daq_structure.h"
#include "dialogs/advanced_daq_config_dlg.h"
#include "tests/dialogs/gui/modal_helpers.h"
#include "tests/dialogs/gui/modal_run.h"
#include "tests/dialogs/gui/typed_rows.h"

namespace {

using dialogs_test::Press;
using dialogs_test::RunModal;

class AdvancedConfigDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    daq_.engine.number_of_strokes = 4;
    daq_.engine.number_of_cylinders = 6;
    daq_.encoder_resolution = 3600;
    daq_.segments_per_cycle = 72;  // not a listed rate
    daq_.cdm_tolerance = 0.05f;
    daq_.timeout = 2.7f;
    daq_.sim_fixed_speed = 1000;
    daq_.ai_sample_clock_timing = 1;
    daq_.xcp_version = 0x0100;
    daq_.ak_protocol = 1;
    daq_.interpolation_type = 1;
    daq_.reset_devices_before_daq = 1;
  }
  wxString Shown(AdvancedDAQConfigDlg& dialog, const char* name) {
    return dialog.Grid()->GetPropertyByName(name)->GetValueAsString();
  }

  DAQStructure daq_;
};

TEST_F(AdvancedConfigDialog, TheGridShowsTheTable) {
  AdvancedDAQConfigDlg dialog(nullptr, &daq_);
  const wxRect display = wxDisplay(0u).GetClientArea();
  EXPECT_EQ(dialog.GetSize().GetWidth(), std::max(560, display.width / 2));
  EXPECT_EQ(dialog.GetSize().GetHeight(), std::max(430, display.height * 3 / 4));
  wxPropertyGrid* grid = dialog.Grid();
  int categories = 0, properties = 0;
  for (wxPropertyGridIterator it = grid->GetIterator(wxPG_ITERATE_ALL); !it.AtEnd(); ++it)
    ++((*it)->IsCategory() ? categories : properties);
  EXPECT_EQ(categories, 9);
  EXPECT_EQ(properties, 45);
  EXPECT_EQ(grid->GetPropertyByName("Enable Cold Start Recording")->GetLabel(), "Enable");
  EXPECT_EQ(Shown(dialog, "Reset Devices Before DAQ"), "True");
  EXPECT_EQ(Shown(dialog, "Create DAQ Logging File"), "False");
  EXPECT_EQ(Shown(dialog, "AI Sample Clock Timing"), "DAQmx_Val_HWTimedSinglePoint ");
  EXPECT_EQ(Shown(dialog, "CDM Tolerance"), "5");
  EXPECT_EQ(grid->GetPropertyByName("CDM Tolerance")->GetAttribute(wxPG_ATTR_MAX).GetDouble(), 100.0);
  wxPGValidationInfo refusal;
  wxVariant typed(150.0);
  EXPECT_FALSE(grid->GetPropertyByName("CDM Tolerance")->ValidateValue(typed, refusal));
  EXPECT_EQ(Shown(dialog, "Timeout"), "2");
  EXPECT_EQ(grid->GetPropertyByName("XCP Correction")->GetAttribute(wxPG_ATTR_UNITS).GetString(),
            wxString::FromUTF8("\xC2\xB5s"));
  // Rates of 7200 samples up to 12; 72 segments is none of them.
  const wxPGChoices& rates = grid->GetPropertyByName("Acquisition Rate")->GetChoices();
  ASSERT_EQ(rates.GetCount(), 10u);
  EXPECT_EQ(rates.GetLabel(0), "1 time per cycle (720 deg)");
  EXPECT_EQ(rates.GetLabel(9), "12 times per cycle (60 deg)");
  EXPECT_TRUE(grid->GetPropertyByName("Acquisition Rate")->IsValueUnspecified());
  // Speeds of 72 segments: 1000 rpm is nearest to the 833 rpm entry.
  EXPECT_EQ(Shown(dialog, "Engine Speed"), "833 RPM (2 ms)");
}

TEST_F(AdvancedConfigDialog, ChangingTheRateWithSpeedZeroSelectsTheSlowestEntry) {
  daq_.sim_fixed_speed = 0;
  AdvancedDAQConfigDlg dialog(nullptr, &daq_);
  EXPECT_EQ(Shown(dialog, "Engine Speed"), "Max RPM (0 ms)");
  dialog.Grid()->ChangePropertyValue("Acquisition Rate", 3L);  // 4 per cycle
  EXPECT_EQ(dialog.Speeds().speeds.size(), 51u);
  EXPECT_EQ(Shown(dialog, "Engine Speed"), "588 RPM (51 ms)");
}

TEST_F(AdvancedConfigDialog, OkStoresTheGrid) {
  AdvancedDAQConfigDlg dialog(nullptr, &daq_);
  wxPropertyGrid* grid = dialog.Grid();
  grid->SetPropertyValue("CDM Tolerance", 2.5);
  grid->SetPropertyValue("XCP Version", 0x0104L);
  grid->SetPropertyValue("AK Protocol", 3L);
  grid->SetPropertyValue("AI Sleep Time", -1L);
  grid->SetPropertyValue("Acquisition Rate", 5L);
  EXPECT_EQ(RunModal(&dialog, [&] { Press(dialog, wxID_OK); }), wxID_OK);
  EXPECT_FLOAT_EQ(daq_.cdm_tolerance, 0.025f);
  EXPECT_EQ(daq_.xcp_version, 260);
  EXPECT_EQ(daq_.ak_protocol, 3);
  EXPECT_FLOAT_EQ(daq_.timeout, 2.7f);  // shown as 2, not changed
  EXPECT_EQ(daq_.ai_sleep_time, 0u);
  EXPECT_EQ(daq_.segments_per_cycle, 6u);
  EXPECT_EQ(daq_.sim_fixed_speed, 833u);
}

// A Minimum Segment Time typed above the Maximum is refused at OK naming both rows and their
// values, the grid on the minimum and nothing stored; in order it is stored.
TEST_F(AdvancedConfigDialog, ASegmentTimeRangeTypedUpsideDownIsRefusedNamingBothRows) {
  daq_.min_segment_time = 1.0f;
  daq_.max_segment_time = 100.0f;
  AdvancedDAQConfigDlg dialog(nullptr, &daq_);
  wxPropertyGrid* grid = dialog.Grid();
  const auto type_minimum = [&](const char* text) {
    grid->SelectProperty("Minimum Segment Time", true);
    if (auto* editor = wxDynamicCast(grid->GetEditorControl(), wxTextCtrl)) editor->SetValue(text);
  };
  dialogs_test::MessageBoxAnswerer boxes;
  wxString selected;
  const int refused = RunModal(&dialog, [&] {
    type_minimum("200");
    Press(dialog, wxID_OK);
    dialogs_test::RunLoopFor(60);
    if (grid->GetSelection()) selected = grid->GetSelection()->GetName();
    if (dialog.IsModal()) dialog.EndModal(wxID_CANCEL);
  });
  EXPECT_EQ(boxes.texts(),
            std::vector<std::string>{"Minimum Segment Time: \"200\" is above Maximum Segment Time: \"100\"."});
  EXPECT_EQ(refused, wxID_CANCEL) << "it stayed open until cancelled";
  EXPECT_EQ(selected, "Minimum Segment Time");
  EXPECT_FLOAT_EQ(daq_.min_segment_time, 1.0f) << "nothing stored";
  AdvancedDAQConfigDlg again(nullptr, &daq_);
  grid = again.Grid();
  EXPECT_EQ(RunModal(&again, [&] {
              type_minimum("50");
              Press(again, wxID_OK);
            }),
            wxID_OK);
  EXPECT_FLOAT_EQ(daq_.min_segment_time, 50.0f);
}

TEST_F(AdvancedConfigDialog, CancelCloseAndNoRecordWriteNothing) {
  for (int ending = 0; ending < 2; ++ending) {
    AdvancedDAQConfigDlg dialog(nullptr, &daq_);
    dialog.Grid()->SetPropertyValue("CDM Tolerance", 2.5);
    const int result = RunModal(&dialog, [&] {
      if (ending == 0)
        Press(dialog, wxID_CANCEL);
      else
        dialog.Close();
    });
    EXPECT_EQ(result, wxID_CANCEL);
    EXPECT_FLOAT_EQ(daq_.cdm_tolerance, 0.05f);
  }
  AdvancedDAQConfigDlg empty(nullptr, nullptr);
  EXPECT_EQ(RunModal(&empty, [&] { Press(empty, wxID_OK); }), wxID_CANCEL);
}

// Held on the display for KORDAL_ADVANCED_SHOW_MS ms, for a screenshot.
// A tool, not part of the suite: shows the dialog for KORDAL_ADVANCED_SHOW_MS milliseconds (3000
// by default) to look at or photograph; run it with --gtest_also_run_disabled_tests.
TEST_F(AdvancedConfigDialog, DISABLED_ShowsTheDialogForAScreenshot) {
  const char* hold = std::getenv("KORDAL_ADVANCED_SHOW_MS");
  if (!hold) hold = "3000";
  AdvancedDAQConfigDlg dialog(nullptr, &daq_);
  dialog.Show();
  dialogs_test::RunLoopFor(std::atoi(hold));
  dialog.Hide();
}

// No number typed into a row can close the dialog or crash it: each refused, naming the row.
TEST_F(AdvancedConfigDialog, EveryNumberRowRefusesAValueOutsideItsLimitsNamingItAndStaysOpen) {
  dialogs_test::ExpectEveryRowRefused(dialogs_test::TypeOutOfRangeIntoEveryNumberRow(
      [&] { return std::make_unique<AdvancedDAQConfigDlg>(nullptr, &daq_); }));
}

// After a refusal the grid follows the selection to another row, which takes the next number.
TEST_F(AdvancedConfigDialog, AfterARefusalTheGridFollowsTheSelectionToAnotherRow) {
  dialogs_test::ExpectTheGridToFollowAfterARefusal(
      [&] { return std::make_unique<AdvancedDAQConfigDlg>(nullptr, &daq_); });
}

}  // namespace
