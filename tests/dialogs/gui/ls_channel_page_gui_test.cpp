// The Edit DAQ Channel dialog's low-speed page on a real display: a new channel as the add path
// makes it, each kind's controls and lists, the unit labels, OK's checks (the first failure
// only) and write-back, the free units text over the hidden unit choice after a resize, and
// the thermocouple and frequency pages as screenshots.
#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/gbsizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/configure_daq/channel_add.h"
#include "dialogs/daq_channel/edit_daq_channel_dlg.h"
#include "dialogs/daq_channel/ls_channel_page.h"
#include "tests/daq/daq_fixture.h"
#include "tests/dialogs/gui/modal_helpers.h"
#include "tests/dialogs/gui/typed_keys.h"
#include "tests/support/fake_device_monitor.h"
#include "util/gui/window_helpers.h"

namespace {

using dialogs_test::RunLoopUntil;
using kordal::testing::FakeDeviceMonitor;

class LSChannelPageTest : public daq_test::DaqTest {
 protected:
  void SetUp() override {
    DaqTest::SetUp();
    kordal::device::SetDeviceMonitor(&monitor_);
    daq().engine.number_of_strokes = 4;
    daq().segments_per_cycle = 4;
    device_ = daq_test::AddDevice(&daq().devices, "Dev1", 0x11);
    std::snprintf(device_->product_type, sizeof device_->product_type, "%s", "USB-6343");
    device_->ai_channel_count = 2;
    device_->pfi_count = 1;
    device_->ai_range_mask = (1u << 1) | (1u << 18) | (1u << 22) | (1u << 5);
    device_->product_category = 15858;
    kordal::dialogs::SetNewLSChannel("OILT", &record_);  // as "Add" makes it
    record_.device_serial = 0x11;
    parent_ = new wxFrame(nullptr, wxID_ANY, "KordalRT", wxDefaultPosition, wxSize(800, 600));
    parent_->Show();
  }
  void TearDown() override {
    parent_->Destroy();
    RunLoopUntil([] { return false; }, 40);
    kordal::device::SetDeviceMonitor(nullptr);
    DaqTest::TearDown();
  }

  std::unique_ptr<wxEditDAQChannel> Dialog(int mode = kordal::dialogs::kAddLSChannelMode) {
    return std::make_unique<wxEditDAQChannel>(parent_, &daq(), mode, &record_);
  }
  template <class Control>
  static Control* Find(wxEditDAQChannel& dialog, int id) {
    return dynamic_cast<Control*>(dialog.FindWindow(id));
  }
  static std::vector<std::string> Items(wxEditDAQChannel& dialog, int id) {
    std::vector<std::string> items;
    wxChoice* choice = Find<wxChoice>(dialog, id);
    for (unsigned i = 0; i < choice->GetCount(); ++i) items.push_back(choice->GetString(i).utf8_string());
    return items;
  }
  static std::string Chosen(wxEditDAQChannel& dialog, int id) {
    return Find<wxChoice>(dialog, id)->GetStringSelection().utf8_string();
  }
  static std::string Text(wxEditDAQChannel& dialog, int id) {
    return dialog.FindWindow(id)->GetLabel().utf8_string();
  }
  static std::string Value(wxEditDAQChannel& dialog, int id) {
    return Find<wxTextCtrl>(dialog, id)->GetValue().utf8_string();
  }
  static bool Shown(wxEditDAQChannel& dialog, int id) { return dialog.FindWindow(id)->IsShown(); }
  static void Choose(wxEditDAQChannel& dialog, int id, const std::string& item) {
    ASSERT_TRUE(dialogs_test::ChooseAndNotify(dialog, id, item)) << item;
  }
  static void Type(wxEditDAQChannel& dialog, int id, const char* text) {
    wxTextCtrl* control = Find<wxTextCtrl>(dialog, id);
    control->SetValue(text);  // as typed: raises the text event and marks the text edited
    control->MarkDirty();
  }
  static std::vector<std::string> PressOK(wxEditDAQChannel& dialog, int* result) {
    return dialogs_test::PressInModalRun(dialog, wxEditDAQChannel::ID_OK, result);
  }
  // Saves the dialog as the user sees it into KORDAL_SCREENSHOT_DIR, when that folder exists.
  static void Screenshot(wxEditDAQChannel& dialog, const char* name) {
    const char* folder = std::getenv("KORDAL_SCREENSHOT_DIR");
    if (folder == nullptr || !std::filesystem::is_directory(folder)) return;
    dialog.Show();
    dialog.Raise();
    RunLoopUntil([] { return false; }, 300);
    wxWindowDC dc(&dialog);
    const wxSize size = dialog.GetClientSize();
    wxBitmap bitmap(size);
    wxMemoryDC memory(bitmap);
    memory.Blit(0, 0, size.x, size.y, &dc, 0, 0);
    memory.SelectObject(wxNullBitmap);
    bitmap.SaveFile((std::filesystem::path(folder) / name).string(), wxBITMAP_TYPE_PNG);
  }

  FakeDeviceMonitor monitor_;
  wxFrame* parent_ = nullptr;
  DAQDeviceInfo* device_ = nullptr;
  LSChannel record_{};
};

TEST_F(LSChannelPageTest, ANewChannelOpensAsVoltageOnTenVoltsWithSlope1AndOffset0) {
  auto dialog = Dialog();
  EXPECT_EQ(dialog->GetTitle(), "Add Channel: \"OILT\"");
  EXPECT_EQ(Items(*dialog, 1039), (std::vector<std::string>{"Voltage", "Digital", "Thermocouple", "Frequency"}));
  EXPECT_EQ(Chosen(*dialog, 1039), "Voltage");
  EXPECT_EQ(Items(*dialog, 1035), (std::vector<std::string>{"±10V", "±2.5V", "±1.25V", "0-10V"}));
  wxChoice* range = Find<wxChoice>(*dialog, 1035);
  for (unsigned i = 0; i < range->GetCount(); ++i) {
    range->SetSelection(static_cast<int>(i));
    EXPECT_EQ(GetSelectedClientData(range), (std::vector<int32_t>{1, 18, 22, 5})[i]);
  }
  range->SetSelection(0);
  EXPECT_EQ(Chosen(*dialog, 1035), "±10V");
  EXPECT_EQ(Value(*dialog, 1009), "1.0");
  EXPECT_EQ(Value(*dialog, 1008), "0.0");
  // Differential: the two inputs are one pair.
  EXPECT_EQ(Items(*dialog, 1040), (std::vector<std::string>{"/Dev1/ai0"}));
  EXPECT_EQ(Items(*dialog, 1036), (std::vector<std::string>{"0 (0 deg)", "1 (180 deg)", "2 (360 deg)", "3 (540 deg)"}));
  EXPECT_FALSE(dialog->FindWindow(wxEditDAQChannel::ID_PROPERTIES)->IsEnabled());
  EXPECT_FALSE(Shown(*dialog, 1038)) << "the temperature-unit choice";
  EXPECT_TRUE(Shown(*dialog, 1004)) << "the free units text";

  for (const auto& [label, code] : {std::pair{"±2.5V", 18u}, std::pair{"±1.25V", 22u}}) {
    auto edit = Dialog(kordal::dialogs::kEditLSChannelMode);
    EXPECT_EQ(edit->GetTitle(), "Edit Channel: \"OILT\"");
    Choose(*edit, 1035, label);
    int result = 0;
    EXPECT_TRUE(PressOK(*edit, &result).empty()) << label;
    EXPECT_EQ(result, wxID_OK);
    EXPECT_EQ(record_.range, code);
    EXPECT_EQ(record_.input_kind, 1u);
    EXPECT_EQ(record_.coefficients[1], 1.0f);
    EXPECT_EQ(record_.coefficients[0], 0.0f);
  }
}

TEST_F(LSChannelPageTest, AThermocoupleShowsTheUnitChoiceAndStoresAStraightLine) {
  record_.terminal_config = 4;  // no thermocouple type: "K Type"
  auto dialog = Dialog();
  Choose(*dialog, 1039, "Thermocouple");
  EXPECT_TRUE(Shown(*dialog, 1038));
  for (const int id : {1004, 1009, 1008, 1023, 1022, 1020, 1019}) EXPECT_FALSE(Shown(*dialog, id)) << id;
  EXPECT_FALSE(Shown(*dialog, 1035));
  EXPECT_FALSE(Shown(*dialog, 1015));
  EXPECT_EQ(Text(*dialog, 1013), "Thermocouple Type");
  EXPECT_EQ(Chosen(*dialog, 1037), "K Type");
  EXPECT_EQ(Items(*dialog, 1038), (std::vector<std::string>{"deg C", "deg F", "K", "deg R"}));
  Choose(*dialog, 1038, "deg F");
  Screenshot(*dialog, "ls-thermocouple.png");
  int result = 0;
  EXPECT_TRUE(PressOK(*dialog, &result).empty());
  EXPECT_EQ(result, wxID_OK);
  EXPECT_EQ(record_.type, 26u);
  EXPECT_STREQ(record_.units, "deg F");
  EXPECT_EQ(record_.range, 10144u);
  EXPECT_EQ(record_.terminal_config, 10073u);
  EXPECT_EQ(record_.coefficient_count, 2u);
  EXPECT_EQ(record_.coefficients[0], 0.0f);
  EXPECT_EQ(record_.coefficients[1], 1.0f);
  EXPECT_EQ(record_.input_kind, 3u);
}

TEST_F(LSChannelPageTest, FrequencyOffersTheCategorysFiltersAndStoresTheCounter) {
  struct Case {
    uint32_t category;
    std::vector<std::string> filters;
    const char* chosen;
    bool screenshot;
  };
  for (const Case& c : {Case{15858, {"None", "90 ns", "5.12 µs", "2.56 ms"}, "5.12 µs", true},
                        Case{14643, {"None", "125 ns", "6.425 µs", "2.56 ms"}, "6.425 µs", false}}) {
    device_->product_category = c.category;
    record_.input_kind = LS_FREQUENCY;
    record_.terminal_config = 4;  // beyond the filters: "None"
    auto dialog = Dialog(kordal::dialogs::kEditLSChannelMode);
    EXPECT_EQ(Items(*dialog, 1035), c.filters);
    EXPECT_EQ(Chosen(*dialog, 1035), "None");
    EXPECT_EQ(Text(*dialog, 1015), "Filter");
    EXPECT_EQ(Text(*dialog, 1013), "Clock");
    EXPECT_EQ(Items(*dialog, 1037), std::vector<std::string>{"Dev1/ctr0"});
    EXPECT_EQ(Items(*dialog, 1040), std::vector<std::string>{"/Dev1/PFI0"});
    // A device chosen anew selects its first terminal and counter and keeps the filters.
    Choose(*dialog, wxEditDAQChannel::ID_DEVICE,
           Find<wxChoice>(*dialog, wxEditDAQChannel::ID_DEVICE)->GetString(0).utf8_string());
    EXPECT_EQ(Chosen(*dialog, 1040), "/Dev1/PFI0");
    EXPECT_EQ(Chosen(*dialog, 1037), "Dev1/ctr0");
    EXPECT_EQ(Items(*dialog, 1035), c.filters) << c.category;
    Choose(*dialog, 1035, c.chosen);
    if (c.screenshot) Screenshot(*dialog, "ls-frequency.png");
    int result = 0;
    EXPECT_TRUE(PressOK(*dialog, &result).empty());
    EXPECT_EQ(result, wxID_OK);
    EXPECT_EQ(record_.terminal_config, 2u) << c.category;
    EXPECT_STREQ(record_.physical_channel2, "Dev1/ctr0");
    EXPECT_STREQ(record_.physical_channel, "/Dev1/PFI0");
  }
}

TEST_F(LSChannelPageTest, TheUnitLabelsFollowTheUnitsAndTheKind) {
  auto dialog = Dialog();
  struct Case {
    const char* kind;
    const char* slope;
  };
  for (const Case& c : {Case{"Voltage", "bar/V"}, Case{"Frequency", "bar/Hz"}, Case{"Digital", "bar/bit"}}) {
    Choose(*dialog, 1039, c.kind);
    Type(*dialog, 1004, "bar");
    EXPECT_EQ(Text(*dialog, 1020), c.slope) << c.kind;
    EXPECT_EQ(Text(*dialog, 1019), "bar") << c.kind;
    EXPECT_EQ(Find<wxStaticText>(*dialog, 1020)->GetToolTipText(), c.slope);
    EXPECT_EQ(Find<wxStaticText>(*dialog, 1019)->GetToolTipText(), "bar");
  }
  EXPECT_FALSE(Shown(*dialog, 1035)) << "Digital hides Range";
  EXPECT_FALSE(Shown(*dialog, 1037)) << "and Input Configuration";
}

TEST_F(LSChannelPageTest, OKShowsOnlyTheFirstFailure) {
  {  // A serial no device has: no device selected.
    record_.device_serial = 0x99;
    auto dialog = Dialog();
    EXPECT_EQ(Find<wxChoice>(*dialog, wxEditDAQChannel::ID_DEVICE)->GetSelection(), wxNOT_FOUND);
    int result = 0;
    EXPECT_EQ(PressOK(*dialog, &result), std::vector<std::string>{"You must select a valid device"});
    EXPECT_EQ(result, wxID_CANCEL);
  }
  {  // No channel and a segment beyond the cycle: the channel is named, nothing more.
    record_.device_serial = 0x11;
    record_.segment = 9;
    auto dialog = Dialog();
    Find<wxChoice>(*dialog, 1040)->SetSelection(wxNOT_FOUND);
    int result = 0;
    EXPECT_EQ(PressOK(*dialog, &result), std::vector<std::string>{"You must select a valid channel"});
    EXPECT_EQ(record_.segment, 9u) << "a refused OK writes nothing";
  }
}

// Slope and Offset typed into from the keyboard, in the C and the German locale, then OK without
// Return: a text that does not read as a number a float holds is refused with one box naming the
// field and the text, the dialog staying open on the field and the record untouched; a number
// read is stored exactly.
TEST_F(LSChannelPageTest, TypedSlopeAndOffsetAreStoredExactlyOrRefusedNamingTheFieldAndTheText) {
  using dialogs_test::kFloatRange;
  const char kGerman[] = "de_DE.UTF-8";
  const struct {
    const char* locale;
    int field;
    const char* typed;
    std::string refusal;  // empty: stored as `stored`
    float stored;
  } cases[] = {
      {"C", 1009, "abc", "Slope: \"abc\" is not a number.", 0},
      {"C", 1009, "1,5", "Slope: \"1,5\" is not a number here: write it as 1.5.", 0},
      {"C", 1009, "2,5", "Slope: \"2,5\" is not a number here: write it as 2.5.", 0},
      {"C", 1009, "1e308", "Slope: \"1e308\"" + kFloatRange, 0},
      {"C", 1008, "-1e308", "Offset: \"-1e308\"" + kFloatRange, 0},
      {"C", 1009, "0.02", "", 0.02f},
      {"C", 1009, "99999999999", "", 99999999999.0f},
      {kGerman, 1009, "1.5", "Slope: \"1.5\" is not a number here: write it as 1,5.", 0},
      {kGerman, 1009, "2,5", "", 2.5f},
  };
  const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " into " + std::to_string(c.field) + " in " + c.locale);
    kordal::dialogs::SetNewLSChannel("OILT", &record_);
    record_.device_serial = 0x11;
    record_.coefficients[1] = 3.0f;
    ASSERT_NE(std::setlocale(LC_NUMERIC, c.locale), nullptr) << "no " << c.locale << ": scripts/setup builds it";
    auto dialog = Dialog(kordal::dialogs::kEditLSChannelMode);
    const dialogs_test::KeyedOutcome outcome = dialogs_test::TypeKeysAndPressOK(
        *dialog, Find<wxTextCtrl>(*dialog, c.field), c.typed, wxEditDAQChannel::ID_OK);
    std::setlocale(LC_NUMERIC, saved.c_str());
    ASSERT_TRUE(outcome.typed) << "the field did not show the keys as typed";
    if (!c.refusal.empty()) {
      dialogs_test::ExpectRefused(outcome, c.refusal, c.typed);
      EXPECT_EQ(record_.coefficients[1], 3.0f);
      EXPECT_EQ(record_.coefficients[0], 0.0f);
    } else {
      EXPECT_TRUE(outcome.boxes.empty()) << outcome.boxes.front();
      EXPECT_FALSE(outcome.stayed_open);
      EXPECT_EQ(record_.coefficients[1], c.stored);
    }
  }
}

TEST_F(LSChannelPageTest, DefaultConfigurationAndTheSlopeAndOffsetRules) {
  // Inputs that report no terminal configuration.
  for (DAQChannelInfo* input = device_->ai_channels; input != nullptr; input = input->next) input->attribute = 0;
  {
    auto dialog = Dialog();
    EXPECT_EQ(Items(*dialog, 1037), std::vector<std::string>{"Default"});
    Type(*dialog, 1008, "abc");
    Type(*dialog, 1009, "2");
    int result = 0;
    EXPECT_EQ(PressOK(*dialog, &result), std::vector<std::string>{"Offset: \"abc\" is not a number."})
        << "an offset that does not read is refused, not taken as 0";
    EXPECT_EQ(result, wxID_CANCEL);
    Type(*dialog, 1008, "0");
    EXPECT_TRUE(PressOK(*dialog, &result).empty());
    EXPECT_TRUE(capture_.Contains("Terminal configuration invalid: Default"));
    EXPECT_EQ(record_.terminal_config, 4u);
    EXPECT_EQ(record_.coefficients[1], 2.0f);
    EXPECT_EQ(record_.coefficients[0], 0.0f);
  }
  record_.coefficient_count = 3;
  record_.coefficients[0] = 0.5f;
  record_.coefficients[2] = 0.25f;
  {  // An edited slope on a polynomial: the notice, every coefficient kept, the dialog closed.
    auto dialog = Dialog(kordal::dialogs::kEditLSChannelMode);
    Type(*dialog, 1009, "7");
    int result = 0;
    EXPECT_EQ(PressOK(*dialog, &result),
              std::vector<std::string>{"This channel is preconfigured with a polynomial calibration.  The slope and "
                                       "offset will therefore not be updated"});
    EXPECT_EQ(result, wxID_OK);
    EXPECT_EQ(record_.coefficient_count, 3u);
    EXPECT_EQ(record_.coefficients[1], 2.0f);
    EXPECT_EQ(record_.coefficients[2], 0.25f);
  }
  {  // Untouched: nothing shown.
    auto dialog = Dialog(kordal::dialogs::kEditLSChannelMode);
    int result = 0;
    EXPECT_TRUE(PressOK(*dialog, &result).empty());
    EXPECT_EQ(result, wxID_OK);
  }
}

TEST_F(LSChannelPageTest, TheFreeUnitsTextLiesOverTheHiddenUnitChoiceAfterAResize) {
  auto dialog = Dialog();
  dialog->Show();
  for (const wxSize& size : {wxSize(520, 600), wxSize(900, 700), wxSize(640, 560)}) {
    dialog->SetSize(size);
    RunLoopUntil([] { return false; }, 100);
    wxWindow* choice = dialog->FindWindow(1038);
    wxWindow* text = dialog->FindWindow(1004);
    EXPECT_FALSE(choice->IsShown());
    ASSERT_TRUE(text->IsShown());
    auto* grid = dynamic_cast<wxGridBagSizer*>(dialog->GetSizer()->GetItem(std::size_t{0})->GetSizer());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(text->GetRect(), grid->FindItem(choice)->GetRect()) << size.x;
  }
  dialog->Hide();
}

}  // namespace
