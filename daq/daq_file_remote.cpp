// The last three sections of the .daq file: the remote logging channels that the AK server
// offers (11), the backup of the device list (12) and, in files up to version 207, the
// application's batch templates (13).
#include <mutex>

#include "daq/batch_templates.h"
#include "daq/daq_file_sections.h"
#include "daq/daq_structure.h"
#include "daq/records.h"

namespace kordal::daq {

namespace {

constexpr const char* kLoad = "LoadDAQConfig";
constexpr const char* kSave = "SaveDAQConfig";

constexpr uint32_t kFirstRemoteVersion = 164;
constexpr uint32_t kLastRemoteProtocolVersion = 188;
constexpr uint32_t kFirstBackupVersion = 186;
constexpr uint32_t kFirstRemoteFlagVersion = 209;
constexpr uint32_t kFirstRangeMaskVersion = 213;
constexpr uint32_t kLastBatchVersion = 207;

constexpr int32_t kAKProtocolOff = 1;
constexpr int32_t kAKProtocolCAN = 5;
constexpr uint32_t kMaximumBackupDevices = 100;
constexpr uint32_t kDefaultRangeMask = 131070;  // bits 1 to 16: every range of the first devices

constexpr DAQCountRule kRemoteChannelCount{"Number of AK channels inconsistent", nullptr, 0, 0};

// What a record takes at the least, so that a count the file cannot hold is found before
// anything is allocated for it.
constexpr std::size_t kLogChannelBytes = 44;
constexpr std::size_t kEntryBytes = 8;
constexpr std::size_t kDeviceBytes = 90;

bool ReadDevice(DAQFileReader& in, DAQDeviceInfo& d) {
  const uint32_t v = in.version();
  in.CountedText(d.product_type, sizeof d.product_type);
  in.U32(&d.counter_size);
  in.CountedText(d.name, sizeof d.name);
  in.F64(&d.max_counter_timebase);
  in.F64(&d.max_ai_rate);
  in.U32(&d.ai_channel_count);
  in.U32(&d.counter_count);
  in.U32(&d.pfi_count);
  in.U32(&d.trigger_source_count);
  in.U32(&d.timebase_count);
  in.U32(&d.product_category);
  in.U32(&d.product_number);
  in.U32(&d.serial_number);
  in.Byte(&d.simulated);
  in.Byte(&d.simultaneous_sampling);
  in.U32(&d.vendor);
  d.remote = 0;
  if (v >= kFirstRemoteFlagVersion) in.Byte(&d.remote);
  d.ai_range_mask = kDefaultRangeMask;
  if (v >= kFirstRangeMaskVersion) in.U32(&d.ai_range_mask);
  d.from_backup = 1;
  for (DAQChannelInfo** list : {&d.ai_channels, &d.counters, &d.pfi_lines, &d.trigger_sources, &d.timebases}) {
    ReadDeviceInfoList(list, in);
    if (in.failed()) return false;
  }
  return true;
}

void WriteDevice(DAQFileWriter& out, const DAQDeviceInfo& d) {
  const uint32_t v = out.version();
  out.CountedText(d.product_type, sizeof d.product_type);
  out.U32(d.counter_size);
  out.CountedText(d.name, sizeof d.name);
  out.F64(d.max_counter_timebase);
  out.F64(d.max_ai_rate);
  out.U32(d.ai_channel_count);
  out.U32(d.counter_count);
  out.U32(d.pfi_count);
  out.U32(d.trigger_source_count);
  out.U32(d.timebase_count);
  out.U32(d.product_category);
  out.U32(d.product_number);
  out.U32(d.serial_number);
  out.Byte(d.simulated);
  out.Byte(d.simultaneous_sampling);
  out.U32(d.vendor);
  if (v >= kFirstRemoteFlagVersion) out.Byte(d.remote);
  if (v >= kFirstRangeMaskVersion) out.U32(d.ai_range_mask);
  for (const DAQChannelInfo* list : {d.ai_channels, d.counters, d.pfi_lines, d.trigger_sources, d.timebases})
    WriteDeviceInfoList(list, out);
}

}  // namespace

uint32_t ReadDeviceInfoList(DAQChannelInfo** head, DAQFileReader& in) {
  if (head == nullptr) return 0;
  FreeChannelInfoList(head);
  uint32_t count = 0;
  if (!in.U32(&count) || !in.Expect(count, kEntryBytes)) return 0;
  uint32_t read = 0;
  for (uint32_t i = 0; i < count; ++i) {
    DAQChannelInfo* entry = NewRecord<DAQChannelInfo>();
    if (entry == nullptr) break;
    AppendRecord(head, entry);
    in.CountedText(entry->name, sizeof entry->name);
    in.U32(&entry->attribute);
    if (in.failed()) break;
    ++read;
  }
  return read;
}

uint32_t WriteDeviceInfoList(const DAQChannelInfo* head, DAQFileWriter& out) {
  uint32_t count = 0;
  for (const DAQChannelInfo* e = head; e != nullptr; e = e->next) ++count;
  out.U32(count);
  for (const DAQChannelInfo* e = head; e != nullptr; e = e->next) {
    out.CountedText(e->name, sizeof e->name);
    out.U32(e->attribute);
  }
  return count;
}

bool ReadBackupDevices(DAQStructure& d, DAQFileReader& in) {
  if (in.version() < kFirstBackupVersion) return true;
  FreeDeviceList(&d.backup_devices);
  uint32_t count = 0;
  if (!in.U32(&count)) return false;
  if (count > kMaximumBackupDevices) return in.Refuse(kLoad, "Number of backup devices excessive");
  if (!in.Expect(count, kDeviceBytes)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    DAQDeviceInfo* device = NewRecord<DAQDeviceInfo>();
    if (device == nullptr) return false;
    AppendRecord(&d.backup_devices, device);
    if (!ReadDevice(in, *device)) return false;
  }
  return true;
}

bool WriteBackupDevices(DAQStructure& d, DAQFileWriter& out) {
  if (out.version() < kFirstBackupVersion) return true;
  uint32_t count = 0;
  for (const DAQDeviceInfo* device = d.backup_devices; device != nullptr; device = device->next) ++count;
  out.U32(count);
  for (const DAQDeviceInfo* device = d.backup_devices; device != nullptr; device = device->next)
    WriteDevice(out, *device);
  return true;
}

bool ReadRemoteSection(DAQFileReader& in, DAQStructure& d) {
  const uint32_t v = in.version();
  FreeLSLogChannelList(&d.remote_channels);
  if (v < kFirstRemoteVersion) {
    if (d.ak_protocol != kAKProtocolCAN) d.ak_protocol = kAKProtocolOff;
    return true;
  }
  if (v <= kLastRemoteProtocolVersion) in.I32(&d.ak_protocol);
  return ReadLogChannels(in, &d.remote_channels, kRemoteChannelCount, kLogChannelBytes);
}

void WriteRemoteSection(DAQFileWriter& out, DAQStructure& d) {
  const uint32_t v = out.version();
  if (v < kFirstRemoteVersion) return;
  if (v <= kLastRemoteProtocolVersion) out.I32(d.ak_protocol);
  WriteLogChannels(out, d.remote_channels, kRemoteChannelCount);
}

bool ReadBackupSection(DAQFileReader& in, DAQStructure& d) { return ReadBackupDevices(d, in) && !in.failed(); }

void WriteBackupSection(DAQFileWriter& out, DAQStructure& d) {
  std::lock_guard lock(d.device_mutex);
  if (!WriteBackupDevices(d, out)) LogDAQFile(kSave, "Failed to save DAQ device database");
}

bool ReadBatchSection(DAQFileReader& in, DAQStructure&, DAQFileContext& context) {
  if (in.version() > kLastBatchVersion) return true;
  return ReadBatchTemplates(&context.batch_templates, in) && !in.failed();
}

void WriteBatchSection(DAQFileWriter& out, DAQStructure&, const DAQFileContext& context) {
  if (out.version() > kLastBatchVersion) return;
  const BatchTemplateSet empty;
  if (!WriteBatchTemplates(context.saved_batch_templates != nullptr ? context.saved_batch_templates : &empty, out))
    LogDAQFile(kSave, "Failed to save batch process");
}

}  // namespace kordal::daq
