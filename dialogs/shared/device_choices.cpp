#include "dialogs/shared/device_choices.h"

#include <cstring>

namespace kordal::dialogs {

namespace {

std::string BoundedText(const char* text, std::size_t size) { return std::string(text, strnlen(text, size)); }

}  // namespace

std::string DeviceMarkers(const DAQDeviceInfo& device) {
  if (device.remote != 0 && device.from_backup != 0) return " [RD]";
  if (device.remote != 0) return " [R]";
  if (device.from_backup != 0) return " [D]";
  return {};
}

std::string DeviceChoiceLabel(const DAQDeviceInfo& device) {
  return BoundedText(device.product_type, kDeviceNameSize) + ": \"" + BoundedText(device.name, kDeviceNameSize) + "\"" +
         DeviceMarkers(device);
}

bool Offers(const DAQDeviceInfo& device, const DeviceCapabilities& wanted) {
  // The digital input lines are the trigger-source list (its lines, then the analogue inputs).
  return (wanted.analogue_inputs && device.ai_channel_count != 0) || (wanted.pfi_terminals && device.pfi_count != 0) ||
         (wanted.digital_lines && device.trigger_source_count != 0);
}

std::optional<DeviceChoiceList> ListDevices(DAQDeviceInfo* devices, const DeviceCapabilities& wanted, uint32_t serial) {
  if (!wanted.pfi_terminals && !wanted.analogue_inputs && !wanted.digital_lines) return std::nullopt;
  DeviceChoiceList list;
  for (DAQDeviceInfo* device = devices; device != nullptr; device = device->next) {
    if (!Offers(*device, wanted)) continue;
    if (device->serial_number == serial) {
      list.selection = static_cast<int>(list.labels.size());
      list.device = device;
    }
    list.labels.push_back(DeviceChoiceLabel(*device));
  }
  return list;
}

DAQDeviceInfo* FindDeviceByLabel(DAQDeviceInfo* devices, const std::string& label) {
  if (label.empty()) return nullptr;
  DAQDeviceInfo* found = nullptr;
  for (DAQDeviceInfo* device = devices; device != nullptr; device = device->next)
    if (DeviceChoiceLabel(*device) == label) found = device;
  return found;
}

ChannelChoiceList ListDeviceChannels(const DAQChannelInfo* head, const char* stored) {
  ChannelChoiceList list;
  const std::string wanted = stored != nullptr ? BoundedText(stored, kDeviceNameSize) : std::string();
  for (const DAQChannelInfo* entry = head; entry != nullptr; entry = entry->next) {
    if (entry->attribute != 0) continue;
    std::string name = BoundedText(entry->name, kDeviceNameSize);
    if (!wanted.empty() && name == wanted) list.selection = static_cast<int>(list.names.size());
    list.names.push_back(std::move(name));
  }
  return list;
}

}  // namespace kordal::dialogs
