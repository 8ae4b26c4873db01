#include "daq/device_backup.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "daq/log_entry.h"
#include "daq/nidaqmx/ni_naming.h"
#include "daq/records.h"
#include "diagram/data_source.h"

using kordal::daq::LogEntry;

namespace {

bool SameName(const char* a, const char* b) { return std::strncmp(a, b, kDeviceNameSize) == 0; }

DAQDeviceInfo* FindByName(DAQDeviceInfo* list, const char* name) {
  for (DAQDeviceInfo* device = list; device != nullptr; device = device->next)
    if (SameName(device->name, name)) return device;
  return nullptr;
}

// Appends a deep copy of `device` to `list`; null when memory ran out.
DAQDeviceInfo* AppendCopy(DAQDeviceInfo** list, const DAQDeviceInfo* device) {
  DAQDeviceInfo* copy = kordal::daq::NewRecord<DAQDeviceInfo>();
  if (copy == nullptr) return nullptr;
  CopyDeviceInfo(device, copy);
  copy->next = nullptr;
  kordal::daq::AppendRecord(list, copy);
  return copy;
}

// The terminals the configuration names besides its channels, in the backup's order.
const char* const* TerminalsOf(const DAQStructure& daq, const char* (&terminals)[5]) {
  terminals[0] = daq.clock_filter;
  terminals[1] = daq.cdm_counter;
  terminals[2] = daq.clock_channel;
  terminals[3] = daq.rpm_counter;
  terminals[4] = daq.trigger_channel;
  return terminals;
}

kordal::daq::CANSourceResolver& Resolver() {
  static kordal::daq::CANSourceResolver resolver;
  return resolver;
}

std::mutex& ResolverMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

void CheckDevice(DAQStructure* daq, const char* physical_channel) {
  if (daq == nullptr || physical_channel == nullptr) return;
  char name[kDeviceNameSize];
  if (!ni_device_from_channel(physical_channel, name)) return;
  for (const DAQDeviceInfo* device = daq->devices; device != nullptr; device = device->next) {
    if (!SameName(device->name, name) || FindByName(daq->backup_devices, device->name) != nullptr) continue;
    if (AppendCopy(&daq->backup_devices, device) != nullptr)
      LogEntry("Added device '%s' to backup device list", device->name);
  }
}

void RebuildDeviceBackup(DAQStructure* daq) {
  if (daq == nullptr) return;
  std::lock_guard lock(daq->device_mutex);
  DAQDeviceInfo* previous = daq->backup_devices;
  daq->backup_devices = nullptr;

  const char* terminals[5];
  TerminalsOf(*daq, terminals);
  for (const DAQChannel* channel = daq->daq_channels; channel != nullptr; channel = channel->next)
    CheckDevice(daq, channel->physical_channel);
  for (const char* terminal : terminals) CheckDevice(daq, terminal);

  // The configuration still names devices that are absent now (a test cell set up with its
  // hardware unplugged): their old backup entries are kept rather than lost, after the
  // present devices.
  auto keep = [&](const char* path) {
    char name[kDeviceNameSize];
    if (!ni_device_from_channel(path, name) || FindByName(daq->backup_devices, name) != nullptr) return;
    if (FindByName(daq->devices, name) != nullptr) return;
    const DAQDeviceInfo* old = FindByName(previous, name);
    if (old != nullptr && AppendCopy(&daq->backup_devices, old) != nullptr)
      LogEntry("Kept absent device '%s' in backup device list", old->name);
  };
  for (const DAQChannel* channel = daq->daq_channels; channel != nullptr; channel = channel->next)
    keep(channel->physical_channel);
  for (const char* terminal : terminals) keep(terminal);
  FreeDeviceList(&previous);
}

void EnsureDAQDevices(DAQStructure* daq) {
  if (daq == nullptr) return;
  bool matched = false;
  for (const DAQDeviceInfo* backup = daq->backup_devices; backup != nullptr; backup = backup->next) {
    for (const DAQDeviceInfo* device = daq->devices; device != nullptr; device = device->next) {
      const bool same_device = device->serial_number == backup->serial_number || SameName(device->name, backup->name);
      if (!same_device || device->product_category != backup->product_category ||
          device->product_number != backup->product_number)
        continue;
      matched = true;
      LogEntry("Found device '%s' from backup list in current device list", device->name);
    }
  }
  if (matched) return;
  for (const DAQDeviceInfo* backup = daq->backup_devices; backup != nullptr; backup = backup->next) {
    DAQDeviceInfo* added = AppendCopy(&daq->devices, backup);
    if (added == nullptr) return;
    added->from_backup = 1;
    LogEntry("Added device '%s' from backup device list", added->name);
  }
}

bool LookupDeviceSerial(DAQStructure* daq, const char* physical_channel, uint32_t* serial) {
  if (daq == nullptr || physical_channel == nullptr || serial == nullptr) return false;
  for (const DAQDeviceInfo* device = daq->devices; device != nullptr; device = device->next)
    if (device->serial_number == *serial) return true;
  char name[kDeviceNameSize];
  if (!ni_device_from_channel(physical_channel, name)) return false;
  const DAQDeviceInfo* device = FindByName(daq->devices, name);
  if (device == nullptr) return false;
  *serial = device->serial_number;
  return true;
}

void UpdateDeviceSerials(DAQStructure* daq) {
  if (daq == nullptr) return;
  for (DAQChannel* channel = daq->daq_channels; channel != nullptr; channel = channel->next)
    LookupDeviceSerial(daq, channel->physical_channel, &channel->device_serial);
  LookupDeviceSerial(daq, daq->trigger_channel, &daq->trigger_device_serial);
  LookupDeviceSerial(daq, daq->clock_channel, &daq->clock_device_serial);
  for (LSChannel* channel = daq->ls_input_channels; channel != nullptr; channel = channel->next)
    LookupDeviceSerial(daq, channel->physical_channel, &channel->device_serial);
}

void RemoveVendorDevices(DAQDeviceInfo** list, uint32_t vendor) {
  if (list == nullptr) return;
  DAQDeviceInfo** link = list;
  while (*link != nullptr) {
    DAQDeviceInfo* device = *link;
    if (device->vendor != vendor) {
      link = &device->next;
      continue;
    }
    *link = device->next;
    device->next = nullptr;
    FreeDeviceList(&device);
  }
}

void CopyChannelInfoList(const DAQChannelInfo* from, DAQChannelInfo** to) {
  if (to == nullptr) return;
  *to = nullptr;
  DAQChannelInfo** tail = to;
  for (const DAQChannelInfo* entry = from; entry != nullptr; entry = entry->next) {
    DAQChannelInfo* copy = kordal::daq::NewRecord<DAQChannelInfo>();
    if (copy == nullptr) return;
    std::memcpy(copy->name, entry->name, sizeof copy->name);
    copy->name[sizeof copy->name - 1] = '\0';
    copy->attribute = entry->attribute;
    *tail = copy;
    tail = &copy->next;
  }
}

void CopyDeviceInfo(const DAQDeviceInfo* from, DAQDeviceInfo* to) {
  if (from == nullptr || to == nullptr || from == to) return;
  DAQDeviceInfo* const next = to->next;
  *to = *from;  // the plain members; the lists are copied below
  to->next = next;
  CopyChannelInfoList(from->ai_channels, &to->ai_channels);
  CopyChannelInfoList(from->counters, &to->counters);
  CopyChannelInfoList(from->pfi_lines, &to->pfi_lines);
  CopyChannelInfoList(from->timebases, &to->timebases);
  CopyChannelInfoList(from->trigger_sources, &to->trigger_sources);
}

void VerifyCANChannels(DAQStructure* daq) {
  if (daq == nullptr || daq->daq_source == nullptr) return;
  kordal::daq::CANSourceResolver resolver;
  {
    std::lock_guard lock(ResolverMutex());
    resolver = Resolver();
  }
  LogEntry("Verifying CAN signals...");
  for (CANOutputMessage* message = daq->can_output_messages; message != nullptr; message = message->next) {
    for (CANSignal* signal = message->signals; signal != nullptr; signal = signal->next) {
      LogEntry("Checking CAN signal %s", signal->name);
      // A signal read from a configuration file has no source file yet; the only file a CAN
      // output can send from is the live acquisition's, so it is looked up there rather
      // than losing its stored channel.
      if (signal->source_file == nullptr) signal->source_file = daq->daq_source->file;
      bool found = false;
      if (signal->source_file != nullptr && resolver.file_channel != nullptr) found = resolver.file_channel(signal);
      switch (signal->source_kind) {
        case CAN_SOURCE_RAW_CHANNEL:
          if (!found) {
            LogEntry("Signal %s channel not found.  Seting to zero", signal->name);
            signal->source_channel_index = 0;
          }
          break;
        case CAN_SOURCE_ANALYSIS_RESULT:
          if (resolver.analysis_type != nullptr) resolver.analysis_type(signal);
          break;
        case CAN_SOURCE_ENGINE_PARAMETER:
          if (resolver.parameter_type != nullptr) resolver.parameter_type(signal);
          break;
        default: LogEntry("Data source type not supported!"); break;
      }
    }
  }
}

void RenameChannelReferences(DAQChannel* list, const char* old_name, const char* new_name) {
  if (old_name == nullptr || new_name == nullptr) return;
  auto rename = [&](auto& reference) {
    if (std::strncmp(reference, old_name, sizeof reference) != 0) return;
    std::snprintf(reference, sizeof reference, "%s", new_name);
  };
  for (DAQChannel* channel = list; channel != nullptr; channel = channel->next) {
    rename(channel->offset_config.channel);
    rename(channel->soc_config.channel);
  }
}

namespace kordal::daq {

void SetCANSourceResolver(const CANSourceResolver& resolver) {
  std::lock_guard lock(ResolverMutex());
  Resolver() = resolver;
}

}  // namespace kordal::daq
