// The Edit DAQ Channel dialog's analogue and digital channel page on a real display: loading a
// record, the rows of each channel type, the hidden controls of a digital line, the units text
// over the hidden units choice, OK's checks and write-back, and Properties.
#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/gbsizer.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "analysis/filedata.h"
#include "daq/setup_rules.h"
#include "dialogs/daq_channel/daq_channel_page.h"
#include "dialogs/daq_channel/edit_daq_channel_dlg.h"
#include "tests/daq/daq_fixture.h"
#include "tests/dialogs/gui/modal_helpers.h"
#include "tests/support/fake_device_monitor.h"
#include "util/gui/window_helpers.h"

namespace {

using dialogs_test::RunLoopUntil;
using dialogs_test::WhenShown;
using kordal::testing::FakeDeviceMonitor;

class DAQChannelPageTest : public daq_test::DaqTest {
 protected:
  void SetUp() override {
    DaqTest::SetUp();
    kordal::device::SetDeviceMonitor(&monitor_);
    daq().engine.number_of_cylinders = 4;
    daq().engine.number_of_strokes = 4;
    daq().engine.firing_order = static_cast<uint32_t>(-1);
    daq().minimum_resolution = 3600;
    DAQDeviceInfo* device = daq_test::AddDevice(&daq().devices, "Dev1", 0x11);
    std::snprintf(device->product_type, sizeof device->product_type, "%s", "PCIe-6376");
    device->ai_channel_count = 2;
    device->pfi_count = 1;
    device->trigger_source_count = 2;
    device->ai_range_mask = (1u << 1) | (1u << 2) | (1u << 6) | (1u << 22);
    std::snprintf(record_.name, sizeof record_.name, "%s", "CYLPR1");
    std::snprintf(record_.description, sizeof record_.description, "%s", "Cylinder Pressure for Cylinder 1");
    record_.input_type = INPUT_ANALOGUE;
    record_.device_serial = 0x11;
    record_.channel_number = 1;
    record_.terminal_config = TERMINAL_RSE;
    record_.range = 22;
    record_.type = CHANNEL_CYLPR;
    record_.gain_type = GAIN_CHARGE_AMP;
    record_.charge_amp_gain = 10.0f;
    record_.transducer_gain = 20.0f;
    record_.slope = 0.5f;
    record_.cylinder = 1;
    record_.tdc_offset = 12.5f;
    parent_ = new wxFrame(nullptr, wxID_ANY, "KordalRT", wxDefaultPosition, wxSize(800, 600));
    parent_->Show();
  }
  void TearDown() override {
    kordal::dialogs::SetChannelPropertiesDialog(nullptr);
    parent_->Destroy();
    RunLoopUntil([] { return false; }, 40);
    kordal::device::SetDeviceMonitor(nullptr);
    DaqTest::TearDown();
  }

  std::unique_ptr<wxEditDAQChannel> Dialog(int mode = 2) {
    return std::make_unique<wxEditDAQChannel>(parent_, &daq(), mode, &record_);
  }
  template <class Control>
  static Control* Find(wxEditDAQChannel& dialog, int id) {
    return dynamic_cast<Control*>(dialog.FindWindow(id));
  }
  static std::vector<std::string> Items(wxChoice* choice) {
    std::vector<std::string> items;
    for (unsigned i = 0; i < choice->GetCount(); ++i) items.push_back(choice->GetString(i).utf8_string());
    return items;
  }
  static std::string Label(wxEditDAQChannel& dialog, int id) {
    return Find<wxStaticText>(dialog, id)->GetLabel().utf8_string();
  }
  static bool Shown(wxEditDAQChannel& dialog, int id) { return dialog.FindWindow(id)->IsShown(); }
  static void Choose(wxEditDAQChannel& dialog, int id, const std::string& item) {
    ASSERT_TRUE(dialogs_test::ChooseAndNotify(dialog, id, item)) << item;
  }
  static void Type(wxEditDAQChannel& dialog, int id, const char* text) {
    wxTextCtrl* control = Find<wxTextCtrl>(dialog, id);
    control->SetValue(text);  // as typed: marks the text edited
    control->MarkDirty();
  }
  // Presses OK inside the modal run; the texts of the boxes it shows, each answered with OK. A
  // dialog that OK left open is then cancelled.
  static std::vector<std::string> PressOK(wxEditDAQChannel& dialog, int* result) {
    return dialogs_test::PressInModalRun(dialog, wxEditDAQChannel::ID_OK, result);
  }

  FakeDeviceMonitor monitor_;
  wxFrame* parent_ = nullptr;
  DAQChannel record_{};
};

TEST_F(DAQChannelPageTest, TheRecordLoadsIntoTheControls) {
  auto dialog = Dialog();
  EXPECT_EQ(dialog->GetTitle(), "Edit Channel: \"CYLPR1\"");
  EXPECT_EQ(dialog->device_choice()->GetStringSelection(), "PCIe-6376: \"Dev1\"");
  EXPECT_EQ(Items(Find<wxChoice>(*dialog, 1040)), (std::vector<std::string>{"/Dev1/ai0", "/Dev1/ai1"}));
  EXPECT_EQ(Find<wxChoice>(*dialog, 1040)->GetSelection(), 1);
  EXPECT_EQ(Items(Find<wxChoice>(*dialog, 1037)), (std::vector<std::string>{"Differential", "RSE"}));
  EXPECT_EQ(Find<wxChoice>(*dialog, 1037)->GetStringSelection(), "RSE");
  EXPECT_EQ(Items(Find<wxChoice>(*dialog, 1035)), (std::vector<std::string>{"±10V", "±5V", "±1.25V", "0-5V"}));
  EXPECT_EQ(Find<wxChoice>(*dialog, 1035)->GetStringSelection().utf8_string(), "±1.25V");
  EXPECT_EQ(Find<wxChoice>(*dialog, 1039)->GetStringSelection(), "Cylinder Pressure - Charge Amplifier");
  EXPECT_EQ(Find<wxTextCtrl>(*dialog, 1005)->GetValue(), "Cylinder Pressure for Cylinder 1");
  EXPECT_EQ(Find<wxTextCtrl>(*dialog, 1007)->GetValue(), "12.5");
  EXPECT_TRUE(Find<wxTextCtrl>(*dialog, 1007)->IsEnabled());
  EXPECT_EQ(Items(Find<wxChoice>(*dialog, 1036)), (std::vector<std::string>{"1", "2", "3", "4"}));
  EXPECT_EQ(Find<wxChoice>(*dialog, 1036)->GetSelection(), 0);
  // The text limits.
  for (const auto& [id, limit] : {std::pair{1004, 9}, std::pair{1009, 20}, std::pair{1008, 20}, std::pair{1005, 255}}) {
    wxTextCtrl* text = Find<wxTextCtrl>(*dialog, id);
    text->ChangeValue(wxString(static_cast<std::size_t>(limit), '1'));
    text->AppendText("2");  // typing stops at the limit
    EXPECT_EQ(static_cast<int>(text->GetValue().length()), limit) << id;
  }
}

TEST_F(DAQChannelPageTest, SortedChannelTypesKeepTheirPairs) {
  for (bool digital : {false, true}) {
    record_.input_type = digital ? INPUT_DIGITAL : INPUT_ANALOGUE;
    auto dialog = Dialog();
    wxChoice* types = Find<wxChoice>(*dialog, 1039);
    const std::vector<std::string> items = Items(types);
    EXPECT_EQ(items.size(), digital ? 7u : 22u);
    EXPECT_TRUE(std::is_sorted(items.begin(), items.end())) << "the choice shows its items sorted";
    int pressure_items = 0;
    const std::vector<kordal::dialogs::ChannelTypeItem> table = kordal::dialogs::ChannelTypeItems(digital, nullptr);
    for (unsigned i = 0; i < types->GetCount(); ++i) {
      types->SetSelection(static_cast<int>(i));
      const int32_t index = GetSelectedClientData(types);
      ASSERT_GE(index, 0);
      EXPECT_EQ(table[static_cast<std::size_t>(index)].label, items[i]) << "the item's pair is its own";
      if (table[static_cast<std::size_t>(index)].type == CHANNEL_CYLPR) ++pressure_items;
    }
    EXPECT_EQ(pressure_items, digital ? 0 : 3);
  }
}

TEST_F(DAQChannelPageTest, ADigitalLineHidesConfigurationAndRangeAndTheirCellsKeepTheirSpace) {
  daq().devices->trigger_sources->next->attribute = TERMINAL_RSE | TERMINAL_DIFFERENTIAL;  // an analogue input
  record_.input_type = INPUT_DIGITAL;
  record_.type = CHANNEL_NEEDLELIFT;
  record_.gain_type = GAIN_SLOPE_OFFSET;
  std::snprintf(record_.physical_channel, sizeof record_.physical_channel, "%s", "/Dev1/port0/line0");
  auto digital = Dialog();
  auto* grid = dynamic_cast<wxGridBagSizer*>(digital->GetSizer()->GetItem(std::size_t{0})->GetSizer());
  ASSERT_NE(grid, nullptr);
  for (int id : {1013, 1037, 1015, 1035}) {
    EXPECT_FALSE(Shown(*digital, id)) << id;
    wxSizerItem* cell = grid->FindItem(digital->FindWindow(id));
    ASSERT_NE(cell, nullptr) << id;
    EXPECT_TRUE(cell->IsShown()) << "the cell of " << id << " is kept";
    EXPECT_GT(cell->GetRect().width, 0) << id;
  }
  EXPECT_EQ(Items(Find<wxChoice>(*digital, 1040)), (std::vector<std::string>{"/Dev1/port0/line0"}));
  EXPECT_EQ(Find<wxChoice>(*digital, 1040)->GetSelection(), 0);
  EXPECT_EQ(Label(*digital, 1020), "/bit");
}

TEST_F(DAQChannelPageTest, AChannelOnAnUnlistedDeviceOpensWithoutDeviceChannelOrConfiguration) {
  record_.device_serial = 0x99;
  auto dialog = Dialog();
  EXPECT_EQ(dialog->device_choice()->GetSelection(), wxNOT_FOUND);
  for (int id : {1040, 1037}) {
    EXPECT_EQ(Find<wxChoice>(*dialog, id)->GetCount(), 0u) << id;
    EXPECT_FALSE(Find<wxChoice>(*dialog, id)->IsEnabled()) << id;
  }
  int result = 0;
  EXPECT_EQ(PressOK(*dialog, &result), (std::vector<std::string>{"You must select a valid device"}));
  EXPECT_EQ(result, wxID_CANCEL) << "OK kept the dialog open";
  EXPECT_EQ(record_.device_serial, 0x99u);

  // Choosing the device fills its lists.
  Choose(*dialog, wxEditDAQChannel::ID_DEVICE, "PCIe-6376: \"Dev1\"");
  EXPECT_EQ(Find<wxChoice>(*dialog, 1040)->GetCount(), 2u);
  EXPECT_TRUE(Find<wxChoice>(*dialog, 1037)->IsEnabled());
  EXPECT_TRUE(capture_.Contains("Updating info with PCIe-6376 device"));
}

TEST_F(DAQChannelPageTest, AFiringOrderDisablesTheTDCOffsetAndACylinderOf0SelectsTheFirst) {
  daq().engine.firing_order = 4;
  record_.cylinder = 0;
  auto dialog = Dialog();
  EXPECT_FALSE(Find<wxTextCtrl>(*dialog, 1007)->IsEnabled());
  EXPECT_EQ(Find<wxChoice>(*dialog, 1036)->GetStringSelection(), "1");
  Choose(*dialog, 1036, "3");
  wxString expected = wxString::Format("%f", firing_order_offset(4, 3, 4));
  FormatNumberString(expected);
  EXPECT_EQ(Find<wxTextCtrl>(*dialog, 1007)->GetValue(), expected);
}

TEST_F(DAQChannelPageTest, AddAndEditDifferOnlyInTheTitle) {
  auto add = Dialog(1);
  auto edit = Dialog(2);
  EXPECT_EQ(add->GetTitle(), "Add Channel: \"CYLPR1\"");
  for (int id = 1004; id <= 1041; ++id) {
    wxWindow* a = add->FindWindow(id);
    wxWindow* e = edit->FindWindow(id);
    ASSERT_EQ(a != nullptr, e != nullptr) << id;
    if (a == nullptr) continue;
    EXPECT_EQ(a->IsShown(), e->IsShown()) << id;
    EXPECT_EQ(a->GetLabel(), e->GetLabel()) << id;
    if (auto* choice = dynamic_cast<wxChoice*>(a)) {
      EXPECT_EQ(Items(choice), Items(dynamic_cast<wxChoice*>(e))) << id;
      EXPECT_EQ(choice->GetSelection(), dynamic_cast<wxChoice*>(e)->GetSelection()) << id;
    }
  }
}

// A new channel type writes its analysis settings into the edited record at once and proposes
// its description; the record's own description waits for OK.
TEST_F(DAQChannelPageTest, AChangedTypeBringsItsSettingsAndDescriptionAtOnce) {
  record_.filter.type = FILTER_FIR_LOW_PASS;
  record_.offset_config.type = OFFSET_POLYTROPIC_2PT;
  record_.soc_config.type = SOC_FIXED;
  auto dialog = Dialog();
  Choose(*dialog, 1036, "2");
  Choose(*dialog, 1039, "Engine Block Acceleration");
  EXPECT_EQ(record_.filter.type, FILTER_FIR_BAND_PASS);
  EXPECT_EQ(record_.filter.lower_frequency, 5000.0f);
  EXPECT_EQ(record_.filter.upper_frequency, 25000.0f);
  EXPECT_EQ(record_.offset_config.type, static_cast<uint32_t>(OFFSET_NONE));
  EXPECT_EQ(record_.soc_config.type, static_cast<uint32_t>(SOC_INVALID));
  EXPECT_EQ(Find<wxTextCtrl>(*dialog, 1005)->GetValue(), "Engine Block Acceleration for Cylinder 2");
  EXPECT_STREQ(record_.description, "Cylinder Pressure for Cylinder 1");
  // Equal latch levels become 2 and 1, and the rows show them.
  record_.digital.set_high = record_.digital.clear_low = 0.0f;
  Choose(*dialog, 1039, "Crank Position Sensor");
  EXPECT_EQ(record_.digital.type, DIGITAL_THRESHOLD);
  EXPECT_EQ(Find<wxTextCtrl>(*dialog, 1009)->GetValue(), "2.000000");
  EXPECT_EQ(Find<wxTextCtrl>(*dialog, 1008)->GetValue(), "1.000000");
  EXPECT_EQ(Find<wxTextCtrl>(*dialog, 1005)->GetValue(), "Crank Position Sensor");
}

TEST_F(DAQChannelPageTest, UnderAFiringOrderACylinderBringsItsOffsetAndDescription) {
  daq().engine.firing_order = 4;
  auto dialog = Dialog();
  Choose(*dialog, 1036, "3");
  EXPECT_EQ(Find<wxTextCtrl>(*dialog, 1007)->GetValue().utf8_string(),
            kordal::dialogs::TDCOffsetText(firing_order_offset(4, 3, 4)));
  EXPECT_EQ(Find<wxTextCtrl>(*dialog, 1005)->GetValue(), "Cylinder Pressure for Cylinder 3");
}

TEST_F(DAQChannelPageTest, RowsFollowTheChannelTypeAndSensorKind) {
  struct Case {
    const char* item;
    bool digital;
    bool units_choice, scaling, position;
    const char *slope, *slope_units, *offset, *offset_units;
  };
  for (const Case& c : {
           Case{"Cylinder Pressure - Charge Amplifier", false, true, true, true, "Charge Amp Gain", "pC/V",
                "Transducer Gain", "pC/bar"},
           Case{"Cylinder Pressure - Optrand", false, true, true, true, "Transducer Gain", "mV/psi", "Minimum Voltage",
                "V"},
           Case{"Cylinder Pressure - Other", false, true, true, true, "Slope", "bar/V", "Offset", "bar"},
           Case{"Crank Position Sensor", false, false, true, false, "Latch High", "V", "Latch Low", "V"},
           Case{"Camshaft Position Sensor", true, false, false, false, nullptr, nullptr, nullptr, nullptr},
           Case{"Generic Channel", true, false, true, true, "Slope", "/bit", "Offset", ""},
       }) {
    record_.input_type = c.digital ? INPUT_DIGITAL : INPUT_ANALOGUE;
    auto dialog = Dialog();
    Choose(*dialog, 1039, c.item);
    EXPECT_EQ(Shown(*dialog, 1038), c.units_choice) << c.item;
    EXPECT_EQ(Shown(*dialog, 1004), !c.units_choice) << c.item;
    for (int id : {1023, 1009, 1020, 1022, 1008, 1019}) EXPECT_EQ(Shown(*dialog, id), c.scaling) << c.item << id;
    for (int id : {1016, 1036, 1018, 1007, 1014}) EXPECT_EQ(Shown(*dialog, id), c.position) << c.item << id;
    if (c.units_choice) {
      EXPECT_EQ(Items(Find<wxChoice>(*dialog, 1038)), (std::vector<std::string>{"bar", "kPa", "psi"}));
    }
    if (c.slope == nullptr) continue;
    EXPECT_EQ(Label(*dialog, 1023), c.slope) << c.item;
    EXPECT_EQ(Label(*dialog, 1020), c.slope_units) << c.item;
    EXPECT_EQ(Label(*dialog, 1022), c.offset) << c.item;
    EXPECT_EQ(Label(*dialog, 1019), c.offset_units) << c.item;
    EXPECT_EQ(Find<wxStaticText>(*dialog, 1020)->GetToolTipText().utf8_string(), c.slope_units) << c.item;
  }
  // The crank sensor's units are a fixed "V"; typed units relabel a free text's rows.
  record_.input_type = INPUT_ANALOGUE;
  auto dialog = Dialog();
  Choose(*dialog, 1039, "Crank Position Sensor");
  EXPECT_EQ(Find<wxTextCtrl>(*dialog, 1004)->GetValue(), "V");
  EXPECT_FALSE(Find<wxTextCtrl>(*dialog, 1004)->IsEnabled());
  Choose(*dialog, 1039, "Needle Lift");
  Find<wxTextCtrl>(*dialog, 1004)->SetValue("mm");  // raises the text event
  EXPECT_EQ(Label(*dialog, 1020), "mm/V");
  EXPECT_EQ(Label(*dialog, 1019), "mm");
  Choose(*dialog, 1039, "Cylinder Pressure - Other");
  Choose(*dialog, 1038, "kPa");
  EXPECT_EQ(Label(*dialog, 1020), "kPa/V");
}

TEST_F(DAQChannelPageTest, OKShowsTheFirstFailureAndStaysOpen) {
  record_.cylinder = 9;  // beyond the engine: no cylinder selected
  record_.range = 5;     // a range the device lacks
  auto dialog = Dialog();
  int result = 0;
  EXPECT_EQ(PressOK(*dialog, &result), (std::vector<std::string>{"You must select a valid input voltage range"}));
  EXPECT_EQ(result, wxID_CANCEL);
  Choose(*dialog, 1035, "0-5V");
  const std::vector<std::string> before = dialogs_test::ControlStates(*dialog);
  ASSERT_GT(before.size(), 10u);
  EXPECT_EQ(PressOK(*dialog, &result), (std::vector<std::string>{"You must select a valid cylinder number"}));
  EXPECT_EQ(record_.cylinder, 9u) << "a refused OK writes nothing";
  EXPECT_EQ(dialogs_test::ControlStates(*dialog), before) << "and leaves every control as it was";
}

TEST_F(DAQChannelPageTest, AValidPageIsWrittenWithItsNotices) {
  auto dialog = Dialog();
  Choose(*dialog, 1040, "/Dev1/ai0");
  Choose(*dialog, 1037, "Differential");
  Choose(*dialog, 1036, "2");
  Type(*dialog, 1009, "2000");  // 2000 pC/V over 10 pC/bar: 200 bar/V
  Type(*dialog, 1008, "10");
  // An offset beyond the cycle was once wrapped into it behind a notice naming nothing.
  int result = 0;
  Type(*dialog, 1007, "725");
  EXPECT_EQ(PressOK(*dialog, &result), std::vector<std::string>{"TDC Offset: \"725\" is not between 0 and 720."});
  EXPECT_EQ(record_.cylinder, 1u) << "a refused OK writes nothing";
  // An offset between two of the acquisition's samples was once moved onto the one below.
  Type(*dialog, 1007, "5.05");
  EXPECT_EQ(PressOK(*dialog, &result),
            std::vector<std::string>{"TDC Offset: \"5.05\" lies between the steps 5 and 5.1."});
  EXPECT_EQ(record_.cylinder, 1u) << "a refused OK writes nothing";
  Type(*dialog, 1007, "5");
  const std::vector<std::string> boxes = PressOK(*dialog, &result);
  EXPECT_EQ(result, wxID_OK);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].rfind("The configured pressure measurement sensitivity exceeds 100 bar/volt.", 0), 0u);
  EXPECT_EQ(record_.channel_number, 0u);
  EXPECT_STREQ(record_.physical_channel, "/Dev1/ai0");
  EXPECT_EQ(record_.terminal_config, TERMINAL_DIFFERENTIAL);
  EXPECT_EQ(record_.range, 22);
  EXPECT_EQ(record_.cylinder, 2u);
  EXPECT_FLOAT_EQ(record_.tdc_offset, 5.0f);
  EXPECT_FLOAT_EQ(record_.slope, 200.0f);
  EXPECT_STREQ(record_.units, "bar");

  // Opened again and confirmed untouched, nothing moves (the sensitivity is pointed out again).
  const DAQChannel before = record_;
  auto again = Dialog();
  EXPECT_EQ(PressOK(*again, &result).size(), 1u);
  EXPECT_EQ(result, wxID_OK);
  EXPECT_EQ(std::memcmp(&before, &record_, sizeof before), 0);
}

TEST_F(DAQChannelPageTest, TheUnitsTextLiesOverTheHiddenUnitsChoiceAfterAResize) {
  record_.type = CHANNEL_NEEDLELIFT;
  record_.gain_type = GAIN_SLOPE_OFFSET;
  auto dialog = Dialog();
  dialog->Show();
  for (const wxSize& size : {wxSize(520, 600), wxSize(900, 700), wxSize(640, 560)}) {
    dialog->SetSize(size);
    RunLoopUntil([] { return false; }, 100);
    wxWindow* choice = dialog->FindWindow(1038);
    wxWindow* text = dialog->FindWindow(1004);
    EXPECT_FALSE(choice->IsShown());
    ASSERT_TRUE(text->IsShown());
    wxGridBagSizer* grid = dynamic_cast<wxGridBagSizer*>(dialog->GetSizer()->GetItem(std::size_t{0})->GetSizer());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(text->GetRect(), grid->FindItem(choice)->GetRect()) << size.x;
    EXPECT_EQ(choice->GetRect(), grid->FindItem(choice)->GetRect()) << size.x;
  }
  dialog->Hide();
}

TEST_F(DAQChannelPageTest, PropertiesEditsTheAnalysisSettingsOfATemporaryChannel) {
  record_.input_type = INPUT_DIGITAL;
  record_.type = CHANNEL_NEEDLELIFT;
  record_.gain_type = GAIN_SLOPE_OFFSET;
  record_.offset_config.type = 0;
  daq().engine.firing_order = 4;
  kordal::dialogs::ChannelPropertiesRequest seen;
  ChannelData shown{};
  bool file_holds_channel = false;
  int answer = wxID_OK;
  kordal::dialogs::SetChannelPropertiesDialog([&](const kordal::dialogs::ChannelPropertiesRequest& request) {
    seen = request;
    shown = *request.channel;
    file_holds_channel = request.file != nullptr && request.file->channels == request.channel;
    request.channel->offset_config.type = 2;
    request.channel->filter.type = 5;
    return answer;
  });
  auto dialog = Dialog();
  Choose(*dialog, 1036, "3");
  Find<wxTextCtrl>(*dialog, 1007)->ChangeValue("99");  // the firing order counts, not the text
  wxCommandEvent properties(wxEVT_BUTTON, wxEditDAQChannel::ID_PROPERTIES);
  dialog->ProcessWindowEvent(properties);
  EXPECT_EQ(seen.parent, dialog.get());
  EXPECT_TRUE(seen.lock_position && seen.hide_identity);
  EXPECT_TRUE(seen.hide_signal_pages) << "a digital channel";
  EXPECT_TRUE(file_holds_channel) << "no acquisition file is live: the temporary file stands in";
  EXPECT_STREQ(shown.name, "CYLPR1");
  EXPECT_EQ(shown.type, static_cast<uint32_t>(CHANNEL_NEEDLELIFT));
  EXPECT_EQ(shown.cylinder, 3u);
  EXPECT_EQ(shown.tdc_offset, firing_order_offset(4, 3, 4));
  EXPECT_EQ(record_.offset_config.type, 2);
  EXPECT_EQ(record_.filter.type, 5);

  answer = wxID_CANCEL;
  record_.offset_config.type = 0;
  dialog->ProcessWindowEvent(properties);
  EXPECT_EQ(record_.offset_config.type, 0) << "a cancelled Edit Channel dialog changes nothing";

  // No cylinder selected and no firing order: cylinder 0 and TDC offset 0.
  {
    daq().engine.firing_order = static_cast<uint32_t>(-1);
    record_.cylinder = 9;  // beyond the engine's four: loads unselected
    record_.tdc_offset = 45.0f;
    auto unselected = Dialog();
    ASSERT_EQ(Find<wxChoice>(*unselected, 1036)->GetSelection(), wxNOT_FOUND);
    unselected->ProcessWindowEvent(properties);
    EXPECT_EQ(shown.cylinder, 0u);
    EXPECT_EQ(shown.tdc_offset, 0.0f);
  }

  // Without an installed dialog the stand-in answers Cancel.
  kordal::dialogs::SetChannelPropertiesDialog(nullptr);
  dialog->ProcessWindowEvent(properties);
  EXPECT_TRUE(capture_.Contains("The Edit Channel dialog is not part of this build"));
  EXPECT_EQ(record_.offset_config.type, 0);
}

}  // namespace

namespace {

TEST_F(DAQChannelPageTest, AChargeAmplifierPressureChannelInTheEditMode) {
  auto dialog = Dialog(2);
  dialog->Show();
  dialog->Raise();
  RunLoopUntil([] { return false; }, 300);
  EXPECT_EQ(dialog->GetTitle(), "Edit Channel: \"CYLPR1\"");
  EXPECT_TRUE(Shown(*dialog, 1038));
  EXPECT_FALSE(Shown(*dialog, 1004));
  EXPECT_EQ(Find<wxTextCtrl>(*dialog, 1009)->GetValue(), "10.000000");
  EXPECT_EQ(Find<wxTextCtrl>(*dialog, 1008)->GetValue(), "20.000000");
  // Set KORDAL_EDITOR_SCREENSHOT to a file name to look at the page.
  if (const char* out = std::getenv("KORDAL_EDITOR_SCREENSHOT")) {
    const std::string command = std::string("import -silent -window root png:") + out;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
  }
  dialog->Hide();
}

}  // namespace
