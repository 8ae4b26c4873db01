#pragma once
// What the device and channel choices of the set-up dialogs list, without their windows: the
// label that shows an acquisition device, the devices of a configuration that offer a wanted
// capability with the one to select, the device a shown label stands for, and the entries of
// one of a device's channel or terminal lists. dialogs/shared/device_choice_controls.h puts them
// into choices.
//
// A choice item is tied to its device only by its label: product type and name, with
// " [RD]", " [R]" or " [D]" for a remote unit's device and for one taken from the backup
// list. Texts are the records' 8-bit texts as they stand.
//
// None of these keeps state or reports anything. The caller keeps the device list from
// changing while they walk it (the channel editor holds `device_mutex` or stays disabled
// while the list is rebuilt). Any thread.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "daq/device_info.h"

namespace kordal::dialogs {

// The marker of a remote unit's device and of a backup stand-in: " [RD]" for both, " [R]",
// " [D]", or empty for a present local device.
std::string DeviceMarkers(const DAQDeviceInfo& device);

// "%s: \"%s\"" with the product type and the name, then the markers.
std::string DeviceChoiceLabel(const DAQDeviceInfo& device);

// Which devices a device choice lists: those with any of the wanted kinds.
struct DeviceCapabilities {
  bool pfi_terminals = false;
  bool analogue_inputs = false;
  bool digital_lines = false;
};
bool Offers(const DAQDeviceInfo& device, const DeviceCapabilities& wanted);

// The labels of the listed devices in list order, the position of the device with the
// asked serial number (-1 for none) and that device (null for none); when several listed
// devices have that serial the last one counts.
struct DeviceChoiceList {
  std::vector<std::string> labels;
  int selection = -1;
  DAQDeviceInfo* device = nullptr;
};
// Nothing when no capability is wanted (the choice is then left as it was).
std::optional<DeviceChoiceList> ListDevices(DAQDeviceInfo* devices, const DeviceCapabilities& wanted, uint32_t serial);

// The last device whose label is `label` (compared exactly); null for an empty label or when
// none has it.
DAQDeviceInfo* FindDeviceByLabel(DAQDeviceInfo* devices, const std::string& label);

// The names of a channel or terminal list, leaving out entries whose attribute is not 0, and
// the position of the entry named `stored` (-1 when none is, or when `stored` is empty or
// null).
struct ChannelChoiceList {
  std::vector<std::string> names;
  int selection = -1;
};
ChannelChoiceList ListDeviceChannels(const DAQChannelInfo* head, const char* stored);

}  // namespace kordal::dialogs
