// The Configure Analysis, Configure Analysis Channels and Configure Real-Time Analysis dialogs
// on a real display. Configure Analysis: its size and grid, the limits the grid carries for two-
// and four-stroke engines, typed values outside them refused, the motored-pressure word and the
// custom volume's "User" entry, OK without an edit and with edits, choices stored as codes, a
// code the lists lack, the whole grid expanded, "Reset Settings" with its choice, and what
// Cancel and a close request leave in the two records. The other two: the tree as the control shows it, clicks on check
// boxes with their propagation and memory column, the spin controls, and what OK, Cancel and a close request leave in
// the DAQStructure.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/choicdlg.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/propgrid/advprops.h>
#include <wx/propgrid/propgrid.h>
#include <wx/propgrid/props.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "analysis/analysis_settings.h"
#include "analysis/analysis_types.h"
#include "analysis/filedata.h"
#include "daq/daq_structure.h"
#include "diagram/data_source.h"
#include "dialogs/analysis_settings_table.h"
#include "dialogs/configure_analysis_channels_dlg.h"
#include "dialogs/configure_analysis_dlg.h"
#include "dialogs/configure_realtime_analysis_dlg.h"
#include "tests/daq/daq_fixture.h"
#include "tests/dialogs/gui/modal_run.h"
#include "tests/dialogs/gui/typed_rows.h"
#include "util/gui/window_helpers.h"

namespace {

using kordal::dialogs::AnalysisSettingRows;
using kordal::dialogs::CheckState;
using kordal::dialogs::kAnalysisGridId;
using kordal::dialogs::kResetSettingsId;
using kordal::dialogs::RowLimits;
using kordal::dialogs::SettingLimits;
using kordal::dialogs::SettingRange;
using kordal::dialogs::SettingRow;

constexpr uint32_t kMfb = 187;
constexpr uint32_t kGrossImep = 56;

using dialogs_test::Press;
using dialogs_test::RunLoopFor;
using dialogs_test::RunModal;

enum Ending { kOk, kCancel, kClose };

// Runs `dialog` modally and ends it with its OK or Cancel button or a close request.
int EndModalBy(wxDialog* dialog, Ending ending) {
  return RunModal(dialog, [&] {
    if (ending == kClose) {
      dialog->Close();
      return;
    }
    Press(*dialog, ending == kOk ? wxID_OK : wxID_CANCEL);
  });
}

class AnalysisConfigurationDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    Initialise_Analysis_Types();
    const uint32_t count = Number_Of_Analysis_Types();
    daq_.analysis_selection = static_cast<uint8_t*>(std::calloc(count, 1));
    daq_.analysis_selection_count = count;
    daq_.standard_channels = static_cast<uint8_t*>(std::calloc(kStandardChannelCount, 1));
    daq_test::Append(&daq_.daq_channels)->type = 2;  // one cylinder-pressure channel
    channel_.samples_per_cycle = 7200;
    std::memset(&file_, 0, sizeof file_);
    file_.channels = &channel_;
    file_.number_of_channels = 1;
    collection_.configs = &config_;
    source_.file = &file_;
    source_.analysis = &collection_;
    daq_.daq_source = &source_;
    daq_.cycles = 1000;
    daq_.buffer_cycles = 10;
    daq_.stats_cycles = 1000;
    daq_.realtime_stats = 15;
    parent_ = new wxFrame(nullptr, wxID_ANY, "KordalRT", wxDefaultPosition, wxSize(800, 600));
    parent_->Show();
  }
  void TearDown() override {
    parent_->Destroy();
    RunLoopFor(20);
    daq_.daq_source = nullptr;
    FreeDAQConfig(&daq_);
  }

  // A click on the check box of `row`: the control toggles, then the dialog hears of it.
  template <class Dialog>
  void Click(Dialog& dialog, const wxTreeListItem& row) {
    const bool checked = dialog.Tree()->GetCheckedState(row) == wxCHK_CHECKED;
    dialog.Tree()->CheckItem(row, checked ? wxCHK_UNCHECKED : wxCHK_CHECKED);
    dialog.ItemChecked(row);
  }

  DAQStructure daq_;
  ChannelData channel_{};
  FileData file_;
  AnalysisConfig config_{};
  AnalysisCollection collection_{};
  DataSource source_;
  wxFrame* parent_ = nullptr;
};

TEST_F(AnalysisConfigurationDialogs, ChannelsTreeShowsTheStoredStatesAndTheirMemory) {
  daq_.analysis_selection[kMfb] = 3;
  daq_.analysis_selection[kGrossImep] = 7;
  daq_.standard_channels[0] = 1;
  ConfigureAnalysisChannels dialog(parent_, &daq_);
  EXPECT_EQ(dialog.GetTitle(), "Configure Analysis Channels");
  EXPECT_EQ(dialog.Tree()->GetId(), 1000);
  const auto& model = dialog.Model();
  const wxTreeListItem mfb = dialog.Row(model.Find(2, kMfb));
  EXPECT_EQ(dialog.Tree()->GetCheckedState(mfb), wxCHK_CHECKED);
  EXPECT_EQ(dialog.Tree()->GetItemText(mfb, 2), "27.7 MB");
  EXPECT_EQ(dialog.Tree()->GetCheckedState(dialog.Row(model.Find(2, kGrossImep))), wxCHK_UNDETERMINED);
  EXPECT_EQ(dialog.Tree()->GetItemText(dialog.Row(model.Find(2, kGrossImep)), 2), "4 Bytes");
  EXPECT_EQ(dialog.Tree()->GetCheckedState(dialog.Row(model.StandardItem(0))), wxCHK_UNDETERMINED);
  EXPECT_EQ(dialog.Tree()->GetCheckedState(dialog.Row(model.Root())), wxCHK_UNDETERMINED);
  EXPECT_EQ(dialog.Tree()->GetItemText(dialog.Row(model.Root()), 2), "27.7 MB");
  EXPECT_EQ(dialog.Tree()->GetItemText(dialog.Row(model.Root()), 0), "Analysis");
}

TEST_F(AnalysisConfigurationDialogs, AClickPropagatesAndTheMemoryColumnFollows) {
  ConfigureAnalysisChannels dialog(parent_, &daq_);
  const auto& model = dialog.Model();
  const int mfb = model.Find(2, kMfb);
  const int burn_rates = model.Checks().Parent(mfb);
  Click(dialog, dialog.Row(burn_rates));
  for (int child : model.Checks().Children(burn_rates))
    EXPECT_EQ(dialog.Tree()->GetCheckedState(dialog.Row(child)), wxCHK_CHECKED);
  EXPECT_EQ(dialog.Tree()->GetCheckedState(dialog.Row(model.Root())), wxCHK_UNDETERMINED);
  // The column is rewritten by a call queued after the click. A late loop can meet its
  // timer before the idle pass that runs the call, so the queue is emptied here.
  wxTheApp->ProcessPendingEvents();
  EXPECT_EQ(dialog.Tree()->GetItemText(dialog.Row(mfb), 2), "27.7 MB");
  EndModalBy(&dialog, kOk);
  EXPECT_EQ(daq_.analysis_selection[kMfb], 3);
  EXPECT_EQ(daq_.analysis_selection[7], 3);  // BURN_ANGLE_50, beneath "Burn Rates"
}

TEST_F(AnalysisConfigurationDialogs, CancelAndCloseLeaveTheRequestBytes) {
  daq_.analysis_selection[kGrossImep] = 4;
  daq_.analysis_selection[32] = 3;  // a type without an item
  daq_.standard_channels[2] = 2;
  const std::vector<uint8_t> before(daq_.analysis_selection, daq_.analysis_selection + daq_.analysis_selection_count);
  for (bool close : {false, true}) {
    ConfigureAnalysisChannels dialog(parent_, &daq_);
    Click(dialog, dialog.Row(dialog.Model().Root()));
    const int result = EndModalBy(&dialog, close ? kClose : kCancel);
    EXPECT_EQ(result, close ? 0 : wxID_CANCEL);
    EXPECT_EQ(std::vector<uint8_t>(daq_.analysis_selection, daq_.analysis_selection + daq_.analysis_selection_count),
              before);
    EXPECT_EQ(daq_.standard_channels[2], 2);
  }
}

TEST_F(AnalysisConfigurationDialogs, RealtimeTreeAndSpinsShowTheConfiguration) {
  daq_.stats_cycles = 2000;
  ConfigureRealtimeAnalysis dialog(parent_, &daq_, 50000);
  EXPECT_EQ(dialog.GetTitle(), "Configure Real-Time Analysis");
  const auto& model = dialog.Model();
  for (uint32_t kind = 0; kind < 4; ++kind)
    EXPECT_EQ(dialog.Tree()->GetCheckedState(dialog.Row(model.Item(kind))), wxCHK_CHECKED);
  EXPECT_EQ(dialog.Tree()->GetCheckedState(dialog.Row(model.Item(4))), wxCHK_UNCHECKED);
  EXPECT_EQ(dialog.Tree()->GetCheckedState(dialog.Row(model.Root())), wxCHK_UNDETERMINED);
  EXPECT_EQ(dialog.Tree()->GetItemText(dialog.Row(model.Item(2)), 1),
            "Mean, Min, Max, Range, Std Dev, CoV, LNV, Kurtosis, Skewness (Engine Mean)");
  // Every row has a name of its own.
  EXPECT_EQ(dialog.Tree()->GetItemText(dialog.Row(model.Item(2)), 0), "Engine Stats (Engine Mean)");
  EXPECT_EQ(dialog.Tree()->GetItemText(dialog.Row(model.Item(3)), 0), "Engine Stats (Cylinder Mean)");
  EXPECT_EQ(dialog.CycleBuffer()->GetValue(), 1000);
  EXPECT_EQ(dialog.StatisticCycles()->GetValue(), 1000);
  EXPECT_EQ(dialog.StatisticCycles()->GetMin(), 10);
  EXPECT_EQ(dialog.StatisticCycles()->GetMax(), 1000);
}

TEST_F(AnalysisConfigurationDialogs, LoweringTheBufferNarrowsTheStatisticCycles) {
  daq_.stats_cycles = 800;
  ConfigureRealtimeAnalysis dialog(parent_, &daq_, 50000);
  dialog.CycleBuffer()->SetValue(500);
  dialog.CycleBufferChanged();
  EXPECT_EQ(dialog.StatisticCycles()->GetValue(), 500);
  EXPECT_EQ(dialog.StatisticCycles()->GetMax(), 500);
  EXPECT_EQ(dialog.StatisticCycles()->GetMin(), 10);
}

TEST_F(AnalysisConfigurationDialogs, RealtimeOKStoresTheLimitedChoice) {
  ConfigureRealtimeAnalysis dialog(parent_, &daq_, 50000);
  Click(dialog, dialog.Row(dialog.Model().Root()));
  EXPECT_EQ(dialog.Tree()->GetCheckedState(dialog.Row(dialog.Model().Item(4))), wxCHK_CHECKED);
  dialog.CycleBuffer()->SetValue(100000);
  dialog.CycleBufferChanged();
  EXPECT_EQ(dialog.StatisticCycles()->GetMax(), 1000) << "a buffer above the limit leaves the range";
  const int result = EndModalBy(&dialog, kOk);
  EXPECT_EQ(result, wxID_OK);
  EXPECT_EQ(daq_.cycles, 50000u);
  EXPECT_EQ(daq_.stats_cycles, 1000u);
  EXPECT_EQ(daq_.realtime_stats, 31u);
}

TEST_F(AnalysisConfigurationDialogs, RealtimeCancelAndCloseChangeNothing) {
  for (bool close : {false, true}) {
    ConfigureRealtimeAnalysis dialog(parent_, &daq_, 50000);
    Click(dialog, dialog.Row(dialog.Model().Item(0)));
    dialog.CycleBuffer()->SetValue(500);
    dialog.CycleBufferChanged();
    const int result = EndModalBy(&dialog, close ? kClose : kCancel);
    EXPECT_EQ(result, close ? 0 : wxID_CANCEL);
    EXPECT_EQ(daq_.cycles, 1000u);
    EXPECT_EQ(daq_.stats_cycles, 1000u);
    EXPECT_EQ(daq_.realtime_stats, 15u);
  }
}

// Picks the entry of that label in a choice property, as the user does.
void Pick(wxPropertyGrid* grid, const char* name, const char* label) {
  wxPGProperty* property = grid->GetPropertyByName(name);
  ASSERT_NE(property, nullptr) << name;
  const int index = property->GetChoices().Index(label);
  ASSERT_NE(index, wxNOT_FOUND) << label;
  property->SetChoiceSelection(index);
}

class ConfigureAnalysisDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    kordal::gui::SetDisplaySizeSource([] { return wxSize(1600, 1200); });
    std::memset(&settings_, 0, sizeof settings_);
    Initialise_AnalysisConfig(&settings_);
    std::memset(&file_, 0, sizeof file_);
    file_.engine.number_of_strokes = 4;
    file_.engine.volume_calculation = VOLUME_KORDAL;
    parent_ = new wxFrame(nullptr, wxID_ANY, "KordalRT", wxDefaultPosition, wxSize(800, 600));
    parent_->Show();
  }
  void TearDown() override {
    kordal::gui::SetDisplaySizeSource(nullptr);
    parent_->Destroy();
    RunLoopFor(20);
  }

  AnalysisSettings settings_;
  FileData file_;
  wxFrame* parent_ = nullptr;
};

TEST_F(ConfigureAnalysisDialog, HalfTheDisplayWideAndThreeQuartersHighWithItsGrid) {
  wxConfigureAnalysisDlg dialog(parent_, &settings_, &file_);
  EXPECT_EQ(dialog.GetTitle(), "Configure Analysis");
  EXPECT_EQ(dialog.GetSize(), wxSize(800, 900));
  EXPECT_FALSE(dialog.HasFlag(wxCLOSE_BOX));
  wxPropertyGrid* grid = dialog.Grid();
  EXPECT_EQ(grid->GetId(), kAnalysisGridId);
  EXPECT_EQ(grid->GetColumnCount(), 3);
  EXPECT_NE(dialog.FindWindow(kResetSettingsId), nullptr);
  EXPECT_EQ(grid->GetPropertyValueAsString("Heat Transfer Model"), "Woschni");
  EXPECT_EQ(grid->GetPropertyValueAsString("Gamma Calculation"), "Brunt et al (SAE 1999-01-0187)");
  EXPECT_EQ(grid->GetPropertyValueAsString("Smoothed Pressure Method"), "Moving Average");
  EXPECT_EQ(grid->GetPropertyByName("Knock Boss Start Angle")->GetLabel(), "Start Angle");
  EXPECT_EQ(grid->GetPropertyByName("KH Time Span")->GetAttribute(wxPG_ATTR_UNITS).GetString(), "sec");
  wxPGProperty* last = grid->GetPropertyByName("Norvik Extras");
  ASSERT_NE(last, nullptr);
  EXPECT_TRUE(last->IsCategory());
  EXPECT_EQ(last->GetChildCount(), 0u);

  kordal::gui::SetDisplaySizeSource([] { return wxSize(800, 480); });
  wxConfigureAnalysisDlg small(parent_, &settings_, &file_);
  EXPECT_EQ(small.GetSize(), wxSize(560, 430)) << "never below its minimum";
}

TEST_F(ConfigureAnalysisDialog, CrankAnglePropertiesTakeTheEnginesStrokes) {
  for (const uint32_t strokes : {2u, 4u}) {
    file_.engine.number_of_strokes = strokes;
    wxConfigureAnalysisDlg dialog(parent_, &settings_, &file_);
    for (const SettingRow& row : AnalysisSettingRows()) {
      if (row.limits == SettingLimits::kNone) continue;
      wxPGProperty* property = dialog.Grid()->GetPropertyByName(row.name);
      ASSERT_NE(property, nullptr) << row.name;
      const SettingRange range = RowLimits(row, strokes);
      EXPECT_EQ(property->GetAttribute(wxPG_ATTR_MIN).GetDouble(), range.minimum) << row.name;
      EXPECT_EQ(property->GetAttribute(wxPG_ATTR_MAX).GetDouble(), range.maximum) << row.name;
    }
    EXPECT_EQ(dialog.Grid()->GetPropertyByName("PKP Start Angle")->GetAttribute(wxPG_ATTR_MIN).GetDouble(),
              -90.0 * strokes);
    EXPECT_EQ(dialog.Grid()->GetPropertyByName("EEOC Default")->GetAttribute(wxPG_ATTR_MAX).GetDouble(), 180.0);
  }
}

TEST_F(ConfigureAnalysisDialog, OKWithoutAnEditKeepsEveryFieldBitForBit) {
  settings_.fft_stats_resolution = 0.25f;
  settings_.motored_pressure_method = 3;
  settings_.misfire_cycles_m = 777;
  settings_.interpolate_mfb = 1;
  settings_.eeoc_index = 1.15f;
  settings_.eeoc_start_window = 1000.0f;  // outside the grid's limits: shown and kept
  settings_.knock_hist_time_cycle = 1.5f;
  settings_.knock_hist_min_cycles = 0;
  settings_.gamma_method = GAMMA_INDOLENE;
  settings_.heat_transfer_model = HT_ASSANIS;  // set by a script, not offered here
  file_.engine.volume_calculation = VOLUME_VOBIX2;
  const AnalysisSettings before = settings_;
  wxConfigureAnalysisDlg dialog(parent_, &settings_, &file_);
  EXPECT_EQ(dialog.Grid()->GetPropertyValueAsString("Heat Transfer Model"), "") << "no entry for Assanis";
  EXPECT_EQ(dialog.Grid()->GetPropertyValue("FFT Stats Res").GetDouble(), 250.0);
  EXPECT_EQ(EndModalBy(&dialog, kOk), wxID_OK);
  EXPECT_EQ(std::memcmp(&before, &settings_, sizeof settings_), 0);
  EXPECT_EQ(file_.engine.volume_calculation, static_cast<uint32_t>(VOLUME_VOBIX2));
}

TEST_F(ConfigureAnalysisDialog, OKStoresTheCodesOfTheChosenEntries) {
  settings_.heat_transfer_model = HT_ASSANIS;
  wxConfigureAnalysisDlg dialog(parent_, &settings_, &file_);
  wxPropertyGrid* grid = dialog.Grid();
  Pick(grid, "Heat Transfer Model", "Woschni GT");
  Pick(grid, "Gamma Calculation", "MFB Polytropic Index");
  Pick(grid, "Heat Release Window", "IVC to EVO");
  Pick(grid, "Knock Integral Type", "Squared");
  Pick(grid, "Smoothed Pressure Method", "Savitzky-Golay 2nd Order");
  grid->SetPropertyValue("EEOC Index", 2.5);
  grid->SetPropertyValue("KH Minimum Cycles", 45L);
  EXPECT_EQ(EndModalBy(&dialog, kOk), wxID_OK);
  EXPECT_EQ(settings_.heat_transfer_model, 7);
  EXPECT_EQ(settings_.gamma_method, 6);
  EXPECT_EQ(settings_.heat_release_window, 1);
  EXPECT_EQ(settings_.knock_integral_type, 1);
  EXPECT_EQ(settings_.smoothed_pressure_method, 2);
  EXPECT_EQ(settings_.eeoc_index, 2.5f);
  EXPECT_EQ(settings_.knock_hist_min_cycles, 45u);
}

TEST_F(ConfigureAnalysisDialog, CancelAndACloseRequestStoreNoEdit) {
  const AnalysisSettings before = settings_;
  for (const bool close : {false, true}) {
    wxConfigureAnalysisDlg dialog(parent_, &settings_, &file_);
    Pick(dialog.Grid(), "Heat Transfer Model", "Annand");
    const int result = EndModalBy(&dialog, close ? kClose : kCancel);
    EXPECT_EQ(result, close ? 0 : wxID_CANCEL);
    EXPECT_EQ(std::memcmp(&before, &settings_, sizeof settings_), 0);
  }
}

// Whether the grid takes `text` typed into the property: the property's own reading of the
// text, then the range check the grid runs before it keeps a value.
bool Takes(wxPropertyGrid* grid, const char* name, const char* text) {
  wxPGProperty* property = grid->GetPropertyByName(name);
  if (!property) {
    ADD_FAILURE() << name;
    return false;
  }
  wxVariant value;
  property->StringToValue(value, text, 0);
  if (value.IsNull()) return false;
  wxPGValidationInfo info;
  return property->ValidateValue(value, info);
}

TEST_F(ConfigureAnalysisDialog, TypedValuesOutsideAPropertysLimitsAreRefused) {
  struct Case {
    const char* name;
    const char* text;
    bool taken;
  };
  const Case cases[] = {
      {"FFT Stats Res", "5", false},
      {"FFT Stats Res", "10", true},
      {"FFT Stats Max", "0.5", false},
      {"FFT Stats Max", "1", true},
      {"Maximum Number of Injections", "0", true},
      {"Maximum Number of Injections", "10", true},
      {"Maximum Number of Injections", "11", false},
      {"Misfire Cycles Fast", "0", false},
      {"Misfire Cycles Medium", "1", true},
      {"Misfire Cycles Slow", "1000000", true},
      {"Misfire Cycles Slow", "1000001", false},
      {"Pressure Rise Threshold", "-10", true},
      {"Pressure Rise Threshold", "10", true},
      {"Pressure Rise Threshold", "-10.5", false},
      {"Pressure Rise Threshold", "10.5", false},
      {"D2P Window", "0", false},
      {"D2P Window", "0.001", true},
      {"Default Engine Speed", "499", false},
      {"Default Engine Speed", "500", true},
      {"Default Engine Speed", "30000", true},
      {"Default Engine Speed", "30001", false},
      {"a Step Size", "0", false},
      {"m Step Size", "0", false},
      {"m Step Size", "0.001", true},
      {"Injector Start Angle", "-360", true},
      {"Pressure Rise Finish Angle", "361", false},
  };
  wxConfigureAnalysisDlg dialog(parent_, &settings_, &file_);
  for (const Case& c : cases) EXPECT_EQ(Takes(dialog.Grid(), c.name, c.text), c.taken) << c.name << " " << c.text;
  wxPGProperty* injections = dialog.Grid()->GetPropertyByName("Maximum Number of Injections");
  EXPECT_EQ(injections->GetEditorClass(), wxPGEditor_SpinCtrl);
  EXPECT_EQ(injections->GetAttributeAsLong(wxPG_ATTR_SPINCTRL_STEP, 0), 1);
  EXPECT_NE(dynamic_cast<wxIntProperty*>(injections), nullptr);
  EXPECT_NE(dynamic_cast<wxUIntProperty*>(dialog.Grid()->GetPropertyByName("KH Minimum Cycles")), nullptr);
  EXPECT_EQ(dialog.Grid()->GetPropertyByName("Knock KBF")->GetAttribute(wxPG_ATTR_UNITS).IsNull(), true);
  EXPECT_EQ(dialog.Grid()->GetPropertyByName("Knock KNKBINT")->GetAttribute(wxPG_ATTR_UNITS).GetString(), "g.deg");
}

TEST_F(ConfigureAnalysisDialog, TheMotoredPressureWordShowsAsThreeProperties) {
  struct Case {
    uint32_t word;
    const char* index;
    const char* start;
    bool extrapolate;
  };
  const Case cases[] = {{3, "Calculated", "End of Poly Comp Window", false},
                        {4, "Fixed, 1.3", "IVC", true},
                        {7, "Calculated", "End of Poly Comp Window", true}};
  for (const Case& c : cases) {
    settings_.motored_pressure_method = c.word;
    wxConfigureAnalysisDlg dialog(parent_, &settings_, &file_);
    wxPropertyGrid* grid = dialog.Grid();
    EXPECT_EQ(grid->GetPropertyValueAsString("Motored Polytropic Index"), c.index) << c.word;
    EXPECT_EQ(grid->GetPropertyValueAsString("Motored Start Angle"), c.start) << c.word;
    EXPECT_EQ(grid->GetPropertyValue("Extrapolate To BDC").GetBool(), c.extrapolate) << c.word;
  }
}

// The labels a choice property lists, in order.
std::vector<std::string> Listed(wxPropertyGrid* grid, const char* name) {
  std::vector<std::string> labels;
  const wxPGChoices& choices = grid->GetPropertyByName(name)->GetChoices();
  for (unsigned i = 0; i < choices.GetCount(); ++i) labels.push_back(choices.GetLabel(i).utf8_string());
  return labels;
}

TEST_F(ConfigureAnalysisDialog, UserVolumeIsListedForAnEngineWithACustomTable) {
  using Labels = std::vector<std::string>;
  {
    // A method of 4 from a file whose engine has no table: shown without a label, kept by OK.
    file_.engine.volume_calculation = VOLUME_USER_DEFINED;
    wxConfigureAnalysisDlg dialog(parent_, &settings_, &file_);
    EXPECT_EQ(Listed(dialog.Grid(), "Volume Calculation Type"),
              (Labels{"Kordal", "Orvane", "zmPeak", "Tamsen Vobix1", "Tamsen Vobix2"}));
    EXPECT_EQ(dialog.Grid()->GetPropertyValueAsString("Volume Calculation Type"), "");
    EXPECT_EQ(EndModalBy(&dialog, kOk), wxID_OK);
    EXPECT_EQ(file_.engine.volume_calculation, static_cast<uint32_t>(VOLUME_USER_DEFINED));
  }
  float angles[3] = {-360, 0, 360};
  float volumes[3] = {500, 50, 500};
  file_.engine.custom_volume = {3, angles, volumes};
  file_.engine.volume_calculation = VOLUME_USER_DEFINED;
  wxConfigureAnalysisDlg dialog(parent_, &settings_, &file_);
  EXPECT_EQ(Listed(dialog.Grid(), "Volume Calculation Type"),
            (Labels{"Kordal", "User", "Orvane", "zmPeak", "Tamsen Vobix1", "Tamsen Vobix2"}));
  EXPECT_EQ(dialog.Grid()->GetPropertyValueAsString("Volume Calculation Type"), "User");
  file_.engine.custom_volume = {};
}

TEST_F(ConfigureAnalysisDialog, OKStoresTheLaterCategoriesEditsEachInItsOwnField) {
  settings_.motored_pressure_method = 0xfffffff7u;
  settings_.soc_default = -4.5f;
  settings_.engine_speed_channel = 3;
  settings_.engine_speed_type = 1;
  settings_.pressure_rise_method = 2;
  AnalysisSettings expected = settings_;
  wxConfigureAnalysisDlg dialog(parent_, &settings_, &file_);
  wxPropertyGrid* grid = dialog.Grid();
  Pick(grid, "Motored Polytropic Index", "Fixed, 1.3");
  Pick(grid, "Motored Start Angle", "IVC");
  grid->SetPropertyValue("Extrapolate To BDC", false);
  Pick(grid, "MFB Model", "Tamsen Hohenberg");
  Pick(grid, "Gas Temperature Model", "AVL Thermodynamics1");
  Pick(grid, "Stats Units", "Percent");
  Pick(grid, "Volume Calculation Type", "Tamsen Vobix2");
  grid->SetPropertyValue("Misfire Cycles Medium", 250L);
  grid->SetPropertyValue("Maximum Number of Injections", 7L);
  grid->SetPropertyValue("Analyse Restrike", true);
  grid->SetPropertyValue("D2P Window", 0.5);
  // Typed as the user types, into the value cell's editor, and left open when OK is pressed.
  const int result = RunModal(&dialog, [&] {
    grid->SelectProperty("FFT Stats Res", true);
    auto* editor = wxDynamicCast(grid->GetEditorControl(), wxTextCtrl);
    if (editor) editor->SetValue("10");
    Press(dialog, wxID_OK);
    if (dialog.IsModal()) dialog.EndModal(wxID_CANCEL);
  });
  EXPECT_EQ(result, wxID_OK);

  expected.fft_stats_resolution = 0.01f;
  expected.motored_pressure_method = 0;
  expected.mfb_model = MFB_TAMSEN_HOHENBERG;
  expected.gas_temp_model = GAS_TEMP_AVL_THERMO1;
  expected.stats_type = STATS_PERCENT;
  expected.misfire_cycles_m = 250;
  expected.max_number_of_injections = 7;
  expected.restrike_analysis = 1;
  expected.d2p_window = 0.5f;
  EXPECT_EQ(settings_.fft_stats_resolution, 0.01f);
  EXPECT_EQ(settings_.motored_pressure_method, 0u) << "the bits above the three are cleared";
  EXPECT_EQ(std::memcmp(&expected, &settings_, sizeof settings_), 0) << "every other field as it was";
  EXPECT_EQ(file_.engine.volume_calculation, static_cast<uint32_t>(VOLUME_VOBIX2));
}

TEST_F(ConfigureAnalysisDialog, TheWholeGridExpanded) {
  // On a display tall enough for every row (run with KORDAL_SCREENSHOT_HOLD_MS to look at it).
  kordal::gui::SetDisplaySizeSource([] { return wxSize(1200, 5600); });
  wxConfigureAnalysisDlg dialog(parent_, &settings_, &file_);
  wxPropertyGrid* grid = dialog.Grid();
  grid->ExpandAll();
  size_t properties = 0;
  for (wxPropertyGridIterator it = grid->GetIterator(wxPG_ITERATE_ALL); !it.AtEnd(); ++it)
    if (!(*it)->IsCategory()) {
      ++properties;
      EXPECT_TRUE((*it)->IsVisible()) << (*it)->GetName();
    }
  EXPECT_EQ(properties, 86u);
  dialog.Show();
  RunLoopFor(100);
  if (const char* hold = std::getenv("KORDAL_SCREENSHOT_HOLD_MS")) RunLoopFor(std::atoi(hold));
}

// "Reset Settings" answered by `answer`, which sees the choice as it opens.
void Reset(wxConfigureAnalysisDlg& dialog, const std::function<int(wxSingleChoiceDialog&)>& answer) {
  dialog.SetChoiceRunner(answer);
  Press(dialog, kResetSettingsId);
}

TEST_F(ConfigureAnalysisDialog, ResetLoadsTheChosenSetAtOnceAndDropsTheGridsEdits) {
  settings_.soc_default = -7.0f;
  settings_.engine_speed_type = 1;
  wxConfigureAnalysisDlg dialog(parent_, &settings_, &file_);
  wxPropertyGrid* grid = dialog.Grid();
  Pick(grid, "Heat Transfer Model", "Nusselt");
  grid->SetPropertyValue("EEOC Index", 3.0);

  Reset(dialog, [](wxSingleChoiceDialog& choice) {
    EXPECT_EQ(choice.GetTitle(), "Reset Settings");
    wxListBox* list = nullptr;
    for (wxWindow* child : choice.GetChildren())
      if (auto* box = dynamic_cast<wxListBox*>(child)) list = box;
    EXPECT_EQ(choice.GetSelection(), 0);
    EXPECT_EQ(list ? list->GetStringSelection().utf8_string() : "", "Kordal");
    EXPECT_EQ(list ? list->GetCount() : 0, 4u);
    EXPECT_EQ(choice.GetSize(), wxSize(600, 300));
    return wxID_CANCEL;
  });
  EXPECT_EQ(grid->GetPropertyValueAsString("Heat Transfer Model").utf8_string(), "Nusselt")
      << "a cancelled choice changes nothing";
  EXPECT_EQ(settings_.engine_speed_type, 1);

  Reset(dialog, [](wxSingleChoiceDialog& choice) {
    choice.SetSelection(1);  // "AVL"
    return wxID_OK;
  });
  EXPECT_EQ(settings_.heat_release_model, HR_AVL_THERMO1);
  EXPECT_EQ(settings_.imep_method, IMEP_MEAN_PRESSURE_1DEG);
  EXPECT_EQ(settings_.gas_temp_model, GAS_TEMP_AVL_THERMO1);
  EXPECT_EQ(settings_.engine_speed_type, 3);
  EXPECT_EQ(settings_.soc_default, -7.0f);
  EXPECT_EQ(file_.engine.volume_calculation, static_cast<uint32_t>(VOLUME_KORDAL));
  EXPECT_EQ(grid->GetPropertyValueAsString("Heat Release Model"), "AVL Thermodynamics1/1A");
  EXPECT_EQ(grid->GetPropertyValueAsString("Heat Transfer Model"), "Woschni") << "edits before the reset are lost";
  EXPECT_EQ(grid->GetPropertyValue("EEOC Index").GetDouble(), static_cast<double>(1.15f));

  Reset(dialog, [](wxSingleChoiceDialog& choice) {
    choice.SetSelection(3);  // "Tamsen Vobix2"
    return wxID_OK;
  });
  EXPECT_EQ(settings_.heat_release_model, HR_FIRST_LAW) << "each reset starts from the defaults";
  EXPECT_EQ(settings_.mfb_model, static_cast<uint32_t>(MFB_TAMSEN_RASSWEILER));
  EXPECT_EQ(settings_.stats_type, STATS_PERCENT);
  EXPECT_EQ(file_.engine.volume_calculation, static_cast<uint32_t>(VOLUME_VOBIX2));

  const AnalysisSettings reset = settings_;
  EXPECT_EQ(EndModalBy(&dialog, kCancel), wxID_CANCEL);
  EXPECT_EQ(std::memcmp(&reset, &settings_, sizeof settings_), 0) << "Cancel undoes no reset";
  EXPECT_EQ(file_.engine.volume_calculation, static_cast<uint32_t>(VOLUME_VOBIX2));
}

// An angle window whose start is typed above its finish is refused at OK naming both rows, by
// their window and label, and their values (the analysis would refuse the window on every
// cycle); the dialog stays open on the start and stores nothing.
TEST_F(ConfigureAnalysisDialog, AWindowWithItsStartAboveItsFinishIsRefusedNamingBothRows) {
  const struct {
    const char* start;
    const char* finish;
    double finish_value;
    const char* box;
  } cases[] = {
      {"Pressure Rise Start Angle", "Pressure Rise Finish Angle", -10.5,
       "Pressure Rise Rate Start Angle: \"20\" is above Pressure Rise Rate Finish Angle: \"-10.5\"."},
      {"Knock Boss Start Angle", "Knock Boss Finish Angle", -10.5,
       "Knock Boss Start Angle: \"20\" is above Knock Boss Finish Angle: \"-10.5\"."},
      {"EEOC Start Window", "EEOC Finish Window", -10.5,
       "Estimated End Of Combustion Start Window: \"20\" is above Estimated End Of Combustion Finish Window: "
       "\"-10.5\"."},
      {"a Start", "a Finish", 10.5, "Wiebe a Start: \"20\" is above Wiebe a Finish: \"10.5\"."},
      {"m Start", "m Finish", 10.5, "Wiebe m Start: \"20\" is above Wiebe m Finish: \"10.5\"."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start);
    const AnalysisSettings before = settings_;
    wxConfigureAnalysisDlg dialog(parent_, &settings_, &file_);
    wxPropertyGrid* grid = dialog.Grid();
    grid->SetPropertyValue(c.finish, c.finish_value);
    dialogs_test::MessageBoxAnswerer boxes;
    wxString selected;
    // Typed as the user types, into the value cell's editor, and left open when OK is pressed.
    const int result = RunModal(&dialog, [&] {
      grid->SelectProperty(c.start, true);
      auto* editor = wxDynamicCast(grid->GetEditorControl(), wxTextCtrl);
      if (editor) editor->SetValue("20");
      Press(dialog, wxID_OK);
      dialogs_test::RunLoopFor(60);
      if (grid->GetSelection()) selected = grid->GetSelection()->GetName();
      if (dialog.IsModal()) dialog.EndModal(wxID_CANCEL);
    });
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{c.box});
    EXPECT_EQ(result, wxID_CANCEL) << "it stayed open until cancelled";
    EXPECT_EQ(selected, c.start);
    EXPECT_EQ(std::memcmp(&before, &settings_, sizeof settings_), 0) << "nothing stored";
  }
}

// No number typed into a row can close the dialog or crash it: each refused, naming the row.
TEST_F(ConfigureAnalysisDialog, EveryNumberRowRefusesAValueOutsideItsLimitsNamingItAndStaysOpen) {
  dialogs_test::ExpectEveryRowRefused(dialogs_test::TypeOutOfRangeIntoEveryNumberRow(
      [&] { return std::make_unique<wxConfigureAnalysisDlg>(parent_, &settings_, &file_); }));
}

// After a refusal the grid follows the selection to another row, which takes the next number.
TEST_F(ConfigureAnalysisDialog, AfterARefusalTheGridFollowsTheSelectionToAnotherRow) {
  dialogs_test::ExpectTheGridToFollowAfterARefusal(
      [&] { return std::make_unique<wxConfigureAnalysisDlg>(parent_, &settings_, &file_); });
}

}  // namespace
