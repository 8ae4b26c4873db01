// The channel editor's device-dependent choices through its real pages: the clock's counters
// and filter, the terminals with the channels that use them, a device change in the clock and
// trigger modes, and the analogue page's inputs, configurations and ranges of a device.
#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/frame.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/filedata.h"
#include "dialogs/daq_channel/edit_daq_channel_dlg.h"
#include "tests/daq/daq_fixture.h"
#include "tests/dialogs/gui/editor_window.h"
#include "tests/dialogs/gui/modal_helpers.h"
#include "tests/support/fake_device_monitor.h"

namespace {

using dialogs_test::RunLoopUntil;

class DeviceDependentPages : public daq_test::DaqTest {
 protected:
  void SetUp() override {
    DaqTest::SetUp();
    AddNIDevice("Dev1", 0x11, 2);
    AddNIDevice("Dev2", 0x22, 1);
    daq().clock_type = 1;
    daq().clock_interpolate = 0;
    daq().encoder_resolution = 720;
    daq().clock_device_serial = 0x11;
    daq().clock_edge = EDGE_RISING;
    std::strcpy(daq().clock_channel, "/Dev1/PFI1");
    daq().trigger_type = 2;
    daq().trigger_device_serial = 0x11;
    daq().trigger_edge = EDGE_RISING;
    std::strcpy(daq().trigger_channel, "/Dev1/PFI1");
    window_.Open();
    parent_ = window_.parent();
  }
  void TearDown() override {
    window_.Close();
    DaqTest::TearDown();
  }

  // An M Series device with `counters` counters, PFI0-PFI2 and two digital lines, the
  // second reserved.
  DAQDeviceInfo* AddNIDevice(const char* name, uint32_t serial, int counters) {
    DAQDeviceInfo* device = daq_test::AddDevice(&daq().devices, name, serial);
    std::snprintf(device->product_type, sizeof device->product_type, "%s", "PCIe-6251");
    device->product_category = 14643;
    const std::string prefix = std::string("/") + name;
    kordal::daq::FreeChannelInfoList(&device->pfi_lines);
    kordal::daq::FreeChannelInfoList(&device->counters);
    kordal::daq::FreeChannelInfoList(&device->trigger_sources);
    for (const char* pfi : {"/PFI0", "/PFI1", "/PFI2"})
      kordal::daq::AppendChannelInfo(&device->pfi_lines, (prefix + pfi).c_str(), 0);
    for (int i = 0; i < counters; ++i)
      kordal::daq::AppendChannelInfo(&device->counters, (prefix + "/ctr" + std::to_string(i)).c_str(), 0);
    kordal::daq::AppendChannelInfo(&device->trigger_sources, (prefix + "/port0/line0").c_str(), 0);
    kordal::daq::AppendChannelInfo(&device->trigger_sources, (prefix + "/port0/line1").c_str(), 1);
    device->counter_count = static_cast<uint32_t>(counters);
    device->pfi_count = 3;
    device->trigger_source_count = 2;
    device->max_ai_rate = 250000;
    return device;
  }
  void AddChannel(const char* name, const char* terminal, uint32_t type) {
    DAQChannel* channel = daq_test::Append(&daq().daq_channels);
    std::snprintf(channel->name, sizeof channel->name, "%s", name);
    std::snprintf(channel->physical_channel, sizeof channel->physical_channel, "%s", terminal);
    channel->type = type;
  }

  static wxChoice* Choice(wxEditDAQChannel& dialog, int id) {
    auto* choice = dynamic_cast<wxChoice*>(dialog.FindWindow(id));
    EXPECT_NE(choice, nullptr) << id;
    return choice;
  }
  static std::vector<std::string> Items(wxEditDAQChannel& dialog, int id) {
    std::vector<std::string> items;
    wxChoice* choice = Choice(dialog, id);
    for (unsigned i = 0; choice != nullptr && i < choice->GetCount(); ++i)
      items.push_back(choice->GetString(i).utf8_string());
    return items;
  }
  static std::string Shown(wxEditDAQChannel& dialog, int id) {
    return Choice(dialog, id)->GetStringSelection().utf8_string();
  }
  static void Choose(wxEditDAQChannel& dialog, int id, const std::string& item) {
    ASSERT_TRUE(dialogs_test::ChooseAndNotify(dialog, id, item)) << item;
  }

  dialogs_test::EditorWindow window_;
  wxFrame* parent_ = nullptr;
};

constexpr int kChannel = wxEditDAQChannel::ID_CHOICE_1037;
constexpr int kType = wxEditDAQChannel::ID_CHOICE_1040;
constexpr int kRPM = wxEditDAQChannel::ID_CHOICE_1035;
constexpr int kCDM = wxEditDAQChannel::ID_CHOICE_1034;
constexpr int kFilter = wxEditDAQChannel::ID_CHOICE_1033;

TEST_F(DeviceDependentPages, TheClockLoadsItsCountersByNameAndADeviceChangeTakesTheFirstTwo) {
  daq().speed_calculation = 1;
  std::strcpy(daq().rpm_counter, "/Dev1/ctr1");
  daq().cdm_counter_enabled = 1;
  std::strcpy(daq().cdm_counter, "/Dev1/ctr0");
  std::strcpy(daq().clock_filter, "/Dev1/ctr1");
  wxEditDAQChannel dialog(parent_, &daq(), 5, nullptr);
  EXPECT_EQ(Items(dialog, kRPM), (std::vector<std::string>{"Disabled", "/Dev1/ctr0", "/Dev1/ctr1"}));
  EXPECT_EQ(Shown(dialog, kRPM), "/Dev1/ctr1");
  EXPECT_EQ(Shown(dialog, kCDM), "/Dev1/ctr0");
  EXPECT_EQ(Items(dialog, kFilter), (std::vector<std::string>{"Disabled", "/Dev1/ctr0", "/Dev1/ctr1"}))
      << "an M Series encoder filters through a counter";
  EXPECT_EQ(Shown(dialog, kFilter), "/Dev1/ctr1");
  EXPECT_EQ(Shown(dialog, kChannel), "/Dev1/PFI1");

  Choose(dialog, wxEditDAQChannel::ID_DEVICE, "PCIe-6251: \"Dev2\"");
  EXPECT_EQ(Shown(dialog, kRPM), "/Dev2/ctr0") << "one counter: RPM takes it";
  EXPECT_EQ(Shown(dialog, kCDM), "Disabled");
  EXPECT_EQ(Items(dialog, kChannel), (std::vector<std::string>{"/Dev2/PFI0", "/Dev2/PFI1", "/Dev2/PFI2"}));
  EXPECT_EQ(Shown(dialog, kChannel), "") << "the kept terminal is Dev1's";
  Choose(dialog, wxEditDAQChannel::ID_DEVICE, "PCIe-6251: \"Dev1\"");
  EXPECT_EQ(Shown(dialog, kRPM), "/Dev1/ctr0") << "two counters: RPM the first";
  EXPECT_EQ(Shown(dialog, kCDM), "/Dev1/ctr1") << "and CDM the second";

  // Without a speed calculation and CDM the stored names select nothing.
  daq().speed_calculation = 0;
  daq().cdm_counter_enabled = 0;
  wxEditDAQChannel plain(parent_, &daq(), 5, nullptr);
  EXPECT_EQ(Shown(plain, kRPM), "Disabled");
  EXPECT_EQ(Shown(plain, kCDM), "Disabled");
}

TEST_F(DeviceDependentPages, TheClockFilterFollowsTheCategoryAndTheClockType) {
  daq().clock_filter_enabled = 1;
  {
    wxEditDAQChannel dialog(parent_, &daq(), 5, nullptr);
    Choose(dialog, kType, "Trigger Wheel (Interpolate External Clock)");
    EXPECT_EQ(Items(dialog, kFilter), (std::vector<std::string>{"Disabled", "Enabled"}));
    EXPECT_EQ(Shown(dialog, kFilter), "Enabled");
    Choose(dialog, kType, "Internal Clock");
    EXPECT_EQ(Items(dialog, kFilter), (std::vector<std::string>{"Disabled"})) << "the time base";
    EXPECT_FALSE(Choice(dialog, kFilter)->IsEnabled());
  }
  daq().devices->product_category = 15858;  // X Series
  wxEditDAQChannel dialog(parent_, &daq(), 5, nullptr);
  EXPECT_EQ(Items(dialog, kFilter), (std::vector<std::string>{"Disabled", "Enabled"}));
  EXPECT_EQ(Shown(dialog, kFilter), "Enabled") << "the stored flag";
}

TEST_F(DeviceDependentPages, OnlyTheClockNamesTheCPSThatUsesATerminal) {
  AddChannel("CPS", "/Dev1/PFI1", CHANNEL_CPS);
  daq().speed_calculation = 1;
  std::strcpy(daq().rpm_counter, "/Dev1/ctr0");
  wxEditDAQChannel clock(parent_, &daq(), 5, nullptr);
  EXPECT_EQ(Items(clock, kChannel), (std::vector<std::string>{"/Dev1/PFI0", "/Dev1/PFI1 (CPS)", "/Dev1/PFI2"}));
  EXPECT_EQ(Shown(clock, kChannel), "/Dev1/PFI1 (CPS)");
  EXPECT_TRUE(dialogs_test::Screenshot(clock, "clock_page_cps_terminal"));
  Choose(clock, kType, "Encoder (External Clock)");
  EXPECT_EQ(Shown(clock, kChannel), "/Dev1/PFI1 (CPS)") << "the kept terminal is the entry up to its blank";
  int result = 0;
  const std::vector<std::string> boxes = dialogs_test::PressInModalRun(clock, wxEditDAQChannel::ID_OK, &result);
  for (const std::string& box : boxes) ADD_FAILURE() << box;
  EXPECT_EQ(result, wxID_OK);
  EXPECT_STREQ(daq().clock_channel, "/Dev1/PFI1") << "the terminal without its user";

  wxEditDAQChannel trigger(parent_, &daq(), 6, nullptr);
  EXPECT_EQ(Items(trigger, kChannel), (std::vector<std::string>{"/Dev1/PFI0", "/Dev1/PFI1", "/Dev1/PFI2"}));
}

TEST_F(DeviceDependentPages, AReservedLineIsOfferedToATriggerWheelOnlyWhileACPSUsesIt) {
  daq().clock_interpolate = 1;
  std::strcpy(daq().clock_channel, "/Dev1/port0/line1");
  {
    wxEditDAQChannel dialog(parent_, &daq(), 5, nullptr);
    EXPECT_EQ(Items(dialog, kChannel), (std::vector<std::string>{"/Dev1/port0/line0"}));
    EXPECT_EQ(Shown(dialog, kChannel), "");
  }
  AddChannel("CPS", "/Dev1/port0/line1", CHANNEL_CPS);
  wxEditDAQChannel dialog(parent_, &daq(), 5, nullptr);
  EXPECT_EQ(Items(dialog, kChannel), (std::vector<std::string>{"/Dev1/port0/line0", "/Dev1/port0/line1 (CPS)"}));
  EXPECT_EQ(Shown(dialog, kChannel), "/Dev1/port0/line1 (CPS)");
  Choose(dialog, kType, "Encoder (External Clock)");
  EXPECT_EQ(Items(dialog, kChannel), (std::vector<std::string>{"/Dev1/PFI0", "/Dev1/PFI1", "/Dev1/PFI2"}))
      << "an encoder takes a PFI terminal";
}

TEST_F(DeviceDependentPages, ATriggerDeviceChangeRefillsTheListLoadingUses) {
  daq().clock_interpolate = 1;
  daq().trigger_type = 5;  // a signal of its own on a digital line of an interpolated clock
  std::strcpy(daq().trigger_channel, "/Dev1/port0/line0");
  wxEditDAQChannel dialog(parent_, &daq(), 6, nullptr);
  EXPECT_EQ(Items(dialog, kChannel), (std::vector<std::string>{"/Dev1/port0/line0"}));
  EXPECT_EQ(Shown(dialog, kChannel), "/Dev1/port0/line0");
  Choose(dialog, wxEditDAQChannel::ID_DEVICE, "PCIe-6251: \"Dev2\"");
  EXPECT_EQ(Items(dialog, kChannel), (std::vector<std::string>{"/Dev2/port0/line0"})) << "digital lines, not PFI";
  ASSERT_NE(dialog.current_device(), nullptr);
  EXPECT_EQ(dialog.current_device()->serial_number, 0x22u);
}

TEST_F(DeviceDependentPages, ADeviceLabelThatNamesNoDeviceKeepsTheOtherChoices) {
  for (int mode : {5, 6}) {
    wxEditDAQChannel dialog(parent_, &daq(), mode, nullptr);
    const std::vector<std::string> channels = Items(dialog, kChannel);
    ASSERT_FALSE(channels.empty()) << mode;
    // The list changed under the shown label (a device renamed by a refresh not yet shown).
    std::strcpy(daq().devices->product_type, "PCIe-6363");
    Choose(dialog, wxEditDAQChannel::ID_DEVICE, "PCIe-6251: \"Dev1\"");
    EXPECT_EQ(dialog.current_device(), nullptr) << mode;
    EXPECT_EQ(Items(dialog, kChannel), channels) << mode;
    EXPECT_EQ(Shown(dialog, kChannel), "/Dev1/PFI1") << mode;
    if (mode == 5) {
      EXPECT_EQ(Items(dialog, kRPM), (std::vector<std::string>{"Disabled", "/Dev1/ctr0", "/Dev1/ctr1"}));
    }
    std::strcpy(daq().devices->product_type, "PCIe-6251");
  }
}

TEST_F(DeviceDependentPages, TheAnalogueChannelListFollowsTheWiringOfTheInputs) {
  DAQDeviceInfo* device = daq().devices;
  kordal::daq::FreeChannelInfoList(&device->ai_channels);
  for (int i = 0; i < 16; ++i)
    kordal::daq::AppendChannelInfo(&device->ai_channels, ("Dev1/ai" + std::to_string(i)).c_str(),
                                   TERMINAL_DIFFERENTIAL | TERMINAL_RSE);
  device->ai_channel_count = 16;
  device->ai_range_mask = (1u << 1) | (1u << 22);
  DAQChannel record{};
  std::strcpy(record.name, "CYLPR1");
  record.input_type = INPUT_ANALOGUE;
  record.device_serial = 0x11;
  record.channel_number = 12;
  record.terminal_config = TERMINAL_DIFFERENTIAL;
  record.range = 22;
  record.type = CHANNEL_CYLPR;
  record.gain_type = GAIN_SLOPE_OFFSET;
  record.cylinder = 1;
  daq().engine.number_of_cylinders = 4;
  {
    wxEditDAQChannel dialog(parent_, &daq(), 2, &record);
    EXPECT_EQ(Items(dialog, wxEditDAQChannel::ID_CHOICE_1040).size(), 8u) << "Differential pairs: channels 0-7";
    EXPECT_EQ(Shown(dialog, wxEditDAQChannel::ID_CHOICE_1040), "/Dev1/ai7") << "stored 12 shows 7";
    EXPECT_EQ(Shown(dialog, kChannel), "Differential");
    EXPECT_EQ(Shown(dialog, wxEditDAQChannel::ID_CHOICE_1035), "±1.25V") << "range code 22";
    EXPECT_TRUE(dialogs_test::Screenshot(dialog, "channel_page_differential_inputs"));
  }
  record.terminal_config = TERMINAL_RSE;
  {
    wxEditDAQChannel dialog(parent_, &daq(), 2, &record);
    EXPECT_EQ(Items(dialog, wxEditDAQChannel::ID_CHOICE_1040).size(), 16u) << "RSE: every input";
    EXPECT_EQ(Shown(dialog, wxEditDAQChannel::ID_CHOICE_1040), "/Dev1/ai12");
  }
  // Inputs that support no configuration show "Default", stored as Differential with the log.
  for (DAQChannelInfo* input = device->ai_channels; input != nullptr; input = input->next) input->attribute = 0;
  wxEditDAQChannel dialog(parent_, &daq(), 2, &record);
  EXPECT_EQ(Items(dialog, kChannel), (std::vector<std::string>{"Default"}));
  int result = 0;
  const std::vector<std::string> boxes = dialogs_test::PressInModalRun(dialog, wxEditDAQChannel::ID_OK, &result);
  for (const std::string& box : boxes) ADD_FAILURE() << box;
  EXPECT_EQ(result, wxID_OK);
  EXPECT_EQ(record.terminal_config, TERMINAL_DIFFERENTIAL);
  EXPECT_TRUE(capture_.Contains("Terminal configuration invalid: Default"));
}

}  // namespace
