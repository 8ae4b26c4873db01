// The device and channel choice lists without a window: device labels with their markers,
// which devices a capability filter lists and which one it selects, the device a label
// stands for, and the entries of a device's channel list that a choice offers.
#include "dialogs/shared/device_choices.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/daq/daq_fixture.h"

namespace {

using daq_test::Append;
using daq_test::Entries;
using kordal::dialogs::DeviceCapabilities;
using kordal::dialogs::ListDevices;

class DeviceChoices : public ::testing::Test {
 protected:
  void TearDown() override { FreeDeviceList(&devices_); }

  // A device with `ai` analogue inputs, `pfi` PFI terminals and `lines` digital lines.
  DAQDeviceInfo* Add(const char* product, const char* name, uint32_t serial, uint32_t ai, uint32_t pfi,
                     uint32_t lines) {
    DAQDeviceInfo* device = Append(&devices_);
    std::snprintf(device->product_type, sizeof device->product_type, "%s", product);
    std::snprintf(device->name, sizeof device->name, "%s", name);
    device->serial_number = serial;
    device->ai_channel_count = ai;
    device->pfi_count = pfi;
    device->trigger_source_count = lines;
    return device;
  }

  DAQDeviceInfo* devices_ = nullptr;
};

TEST_F(DeviceChoices, LabelsCarryProductTypeNameAndTheMarkersOfRemoteAndBackupDevices) {
  struct Case {
    uint8_t remote, backup;
    const char* label;
  };
  DAQDeviceInfo* device = Add("USB-6356", "Dev3", 7, 8, 16, 0);
  for (const Case& c : {Case{1, 1, "USB-6356: \"Dev3\" [RD]"}, Case{1, 0, "USB-6356: \"Dev3\" [R]"},
                        Case{0, 1, "USB-6356: \"Dev3\" [D]"}, Case{0, 0, "USB-6356: \"Dev3\""}}) {
    device->remote = c.remote;
    device->from_backup = c.backup;
    EXPECT_EQ(kordal::dialogs::DeviceChoiceLabel(*device), c.label);
  }
}

TEST_F(DeviceChoices, TheFilterListsDevicesWithAnyWantedCapabilityAndSelectsTheSerial) {
  Add("PCIe-6376", "Dev1", 0x11, 8, 0, 0);   // analogue only
  Add("PCIe-6612", "Dev2", 0x22, 0, 40, 0);  // PFI only
  Add("NI 9401", "Mod1", 0x33, 0, 0, 8);     // digital lines only
  struct Case {
    DeviceCapabilities wanted;
    uint32_t serial;
    std::vector<std::string> labels;
    int selection;
    uint32_t selected_serial;  // 0: none
  };
  const std::string ai = "PCIe-6376: \"Dev1\"", pfi = "PCIe-6612: \"Dev2\"", lines = "NI 9401: \"Mod1\"";
  for (const Case& c : {
           Case{{false, true, false}, 0x11, {ai}, 0, 0x11},
           Case{{true, false, false}, 0x22, {pfi}, 0, 0x22},
           Case{{false, false, true}, 0x33, {lines}, 0, 0x33},
           Case{{true, false, true}, 0x33, {pfi, lines}, 1, 0x33},
           Case{{true, true, true}, 0x22, {ai, pfi, lines}, 1, 0x22},
           // The serial exists, but its device lacks the wanted capability: listed, unselected.
           Case{{true, false, false}, 0x11, {pfi}, -1, 0},
           Case{{false, true, false}, 0x99, {ai}, -1, 0},
       }) {
    const auto list = ListDevices(devices_, c.wanted, c.serial);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->labels, c.labels);
    EXPECT_EQ(list->selection, c.selection);
    EXPECT_EQ(list->device ? list->device->serial_number : 0u, c.selected_serial);
  }
}

TEST_F(DeviceChoices, AnEmptyListGivesNoItemsAndNoDeviceAndNoCapabilityGivesNothingToFill) {
  const auto empty = ListDevices(nullptr, {true, true, true}, 0);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->labels.empty());
  EXPECT_EQ(empty->selection, -1);
  EXPECT_EQ(empty->device, nullptr);
  Add("PCIe-6376", "Dev1", 0x11, 8, 8, 8);
  EXPECT_FALSE(ListDevices(devices_, {false, false, false}, 0x11)) << "three false flags: the choice stays";
}

TEST_F(DeviceChoices, TheLaterOfTwoDevicesWithTheSerialIsSelected) {
  Add("PCIe-6376", "Dev1", 0x11, 8, 0, 0);
  Add("PCIe-6376", "Dev9", 0x44, 8, 0, 0);
  DAQDeviceInfo* later = Add("USB-6356", "Dev2", 0x11, 8, 0, 0);
  const auto list = ListDevices(devices_, {false, true, false}, 0x11);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->selection, 2);
  EXPECT_EQ(list->device, later);
}

TEST_F(DeviceChoices, ALabelFindsTheLastDeviceThatCarriesItAndAnEmptyLabelNone) {
  Add("PCIe-6376", "Dev1", 0x11, 8, 0, 0);
  DAQDeviceInfo* remote = Add("PCIe-6376", "Dev1", 0x12, 8, 0, 0);
  remote->remote = 1;
  DAQDeviceInfo* twin = Add("PCIe-6376", "Dev1", 0x13, 8, 0, 0);
  struct Case {
    const char* label;
    DAQDeviceInfo* found;
  };
  for (const Case& c : {Case{"PCIe-6376: \"Dev1\"", twin}, Case{"PCIe-6376: \"Dev1\" [R]", remote},
                        Case{"pcie-6376: \"Dev1\"", nullptr}, Case{"", nullptr}, Case{"PCIe-6376", nullptr}})
    EXPECT_EQ(kordal::dialogs::FindDeviceByLabel(devices_, c.label), c.found) << c.label;
}

TEST_F(DeviceChoices, AChannelListOffersOnlyPlainEntriesAndSelectsTheStoredName) {
  DAQChannelInfo* list = Entries({"/Dev1/PFI0", "/Dev1/PFI1", "/Dev1/PFI2", "/Dev1/PFI3"});
  list->next->attribute = 20000;  // reserved: never offered
  struct Case {
    const char* stored;
    int selection;
  };
  for (const Case& c : {Case{"/Dev1/PFI2", 1}, Case{"/Dev1/PFI0", 0}, Case{"/Dev1/PFI1", -1}, Case{"/Dev1/PFI7", -1},
                        Case{"", -1}, Case{nullptr, -1}}) {
    const kordal::dialogs::ChannelChoiceList choice = kordal::dialogs::ListDeviceChannels(list, c.stored);
    EXPECT_EQ(choice.names, (std::vector<std::string>{"/Dev1/PFI0", "/Dev1/PFI2", "/Dev1/PFI3"}));
    EXPECT_EQ(choice.selection, c.selection) << (c.stored ? c.stored : "null");
  }
  EXPECT_TRUE(kordal::dialogs::ListDeviceChannels(nullptr, "/Dev1/PFI0").names.empty());
  kordal::daq::FreeChannelInfoList(&list);
}

}  // namespace
