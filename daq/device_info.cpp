#include "daq/device_info.h"

#include <cstdio>
#include <cstring>

#include "daq/records.h"
#include "util/little_endian.h"

void FreeDeviceList(DAQDeviceInfo** head) {
  kordal::daq::DeleteList(head, [](DAQDeviceInfo* device) {
    kordal::daq::FreeChannelInfoList(&device->ai_channels);
    kordal::daq::FreeChannelInfoList(&device->counters);
    kordal::daq::FreeChannelInfoList(&device->pfi_lines);
    kordal::daq::FreeChannelInfoList(&device->timebases);
    kordal::daq::FreeChannelInfoList(&device->trigger_sources);
  });
}

namespace kordal::daq {

namespace {

// Offsets of the device image; the gaps are fillers (and, at 584 to 623 and 632, the
// sender's links, which never go out).
constexpr std::size_t kVendorAt = 0, kNameAt = 4, kProductTypeAt = 260, kSerialAt = 516, kProductNumberAt = 520,
                      kCategoryAt = 524, kSimulatedAt = 528, kSimultaneousAt = 529, kMaxAiRateAt = 536,
                      kMaxTimebaseAt = 544, kCounterSizeAt = 552, kAiCountAt = 556, kCounterCountAt = 560,
                      kPfiCountAt = 564, kTimebaseCountAt = 568, kTriggerCountAt = 572, kRangeMaskAt = 576,
                      kFromBackupAt = 624, kRemoteAt = 625;
// Entry image: name at 0, attribute at 256, link at 264.
constexpr std::size_t kAttributeAt = 256;

// Copies a name field of either side into a zero-filled field, terminated within it.
void CopyName(char* to, const char* from) {
  std::memset(to, 0, kDeviceNameSize);
  std::memcpy(to, from, strnlen(from, kDeviceNameSize - 1));
}

// The wire order of the five lists differs from their order in the record.
constexpr DAQChannelInfo* DAQDeviceInfo::*kWireLists[] = {&DAQDeviceInfo::ai_channels, &DAQDeviceInfo::counters,
                                                          &DAQDeviceInfo::pfi_lines, &DAQDeviceInfo::trigger_sources,
                                                          &DAQDeviceInfo::timebases};

}  // namespace

void FreeChannelInfoList(DAQChannelInfo** head) { DeleteList(head); }

DAQChannelInfo* AppendChannelInfo(DAQChannelInfo** list, const char* name, uint32_t attribute) {
  DAQChannelInfo* entry = NewRecord<DAQChannelInfo>();
  if (entry == nullptr) return nullptr;
  std::snprintf(entry->name, sizeof entry->name, "%s", name != nullptr ? name : "");
  entry->attribute = attribute;
  AppendRecord(list, entry);
  return entry;
}

void WriteDeviceInfoImage(const DAQDeviceInfo& device, uint8_t (&image)[kDeviceInfoImageSize]) {
  std::memset(image, 0, sizeof image);
  PutU32LE(image + kVendorAt, device.vendor);
  CopyName(reinterpret_cast<char*>(image + kNameAt), device.name);
  CopyName(reinterpret_cast<char*>(image + kProductTypeAt), device.product_type);
  PutU32LE(image + kSerialAt, device.serial_number);
  PutU32LE(image + kProductNumberAt, device.product_number);
  PutU32LE(image + kCategoryAt, device.product_category);
  image[kSimulatedAt] = device.simulated;
  image[kSimultaneousAt] = device.simultaneous_sampling;
  PutF64LE(image + kMaxAiRateAt, device.max_ai_rate);
  PutF64LE(image + kMaxTimebaseAt, device.max_counter_timebase);
  PutU32LE(image + kCounterSizeAt, device.counter_size);
  PutU32LE(image + kAiCountAt, device.ai_channel_count);
  PutU32LE(image + kCounterCountAt, device.counter_count);
  PutU32LE(image + kPfiCountAt, device.pfi_count);
  PutU32LE(image + kTimebaseCountAt, device.timebase_count);
  PutU32LE(image + kTriggerCountAt, device.trigger_source_count);
  PutU32LE(image + kRangeMaskAt, device.ai_range_mask);
  image[kFromBackupAt] = device.from_backup;
  image[kRemoteAt] = device.remote;
}

void WriteChannelInfoImage(const DAQChannelInfo& entry, uint8_t (&image)[kChannelInfoImageSize]) {
  std::memset(image, 0, sizeof image);
  CopyName(reinterpret_cast<char*>(image), entry.name);
  PutU32LE(image + kAttributeAt, entry.attribute);
}

void ReadDeviceInfoImage(const uint8_t (&image)[kDeviceInfoImageSize], DAQDeviceInfo* device) {
  if (device == nullptr) return;
  std::memset(static_cast<void*>(device), 0, sizeof *device);
  device->vendor = GetU32LE(image + kVendorAt);
  CopyName(device->name, reinterpret_cast<const char*>(image + kNameAt));
  CopyName(device->product_type, reinterpret_cast<const char*>(image + kProductTypeAt));
  device->serial_number = GetU32LE(image + kSerialAt);
  device->product_number = GetU32LE(image + kProductNumberAt);
  device->product_category = GetU32LE(image + kCategoryAt);
  device->simulated = image[kSimulatedAt];
  device->simultaneous_sampling = image[kSimultaneousAt];
  device->max_ai_rate = GetF64LE(image + kMaxAiRateAt);
  device->max_counter_timebase = GetF64LE(image + kMaxTimebaseAt);
  device->counter_size = GetU32LE(image + kCounterSizeAt);
  device->ai_channel_count = GetU32LE(image + kAiCountAt);
  device->counter_count = GetU32LE(image + kCounterCountAt);
  device->pfi_count = GetU32LE(image + kPfiCountAt);
  device->timebase_count = GetU32LE(image + kTimebaseCountAt);
  device->trigger_source_count = GetU32LE(image + kTriggerCountAt);
  device->ai_range_mask = GetU32LE(image + kRangeMaskAt);
  device->from_backup = image[kFromBackupAt];
  device->remote = image[kRemoteAt];
}

void ReadChannelInfoImage(const uint8_t (&image)[kChannelInfoImageSize], DAQChannelInfo* entry) {
  if (entry == nullptr) return;
  std::memset(static_cast<void*>(entry), 0, sizeof *entry);
  CopyName(entry->name, reinterpret_cast<const char*>(image));
  entry->attribute = GetU32LE(image + kAttributeAt);
}

void AppendDeviceImages(const DAQDeviceInfo& device, std::vector<uint8_t>* out) {
  if (out == nullptr) return;
  uint8_t image[kDeviceInfoImageSize];
  WriteDeviceInfoImage(device, image);
  out->insert(out->end(), std::begin(image), std::end(image));
  for (DAQChannelInfo* DAQDeviceInfo::*list : kWireLists) {
    uint32_t count = 0;
    for (const DAQChannelInfo* entry = device.*list; entry != nullptr; entry = entry->next) ++count;
    uint8_t word[4];
    PutU32LE(word, count);
    out->insert(out->end(), std::begin(word), std::end(word));
    uint8_t entry_image[kChannelInfoImageSize];
    for (const DAQChannelInfo* entry = device.*list; entry != nullptr; entry = entry->next) {
      WriteChannelInfoImage(*entry, entry_image);
      out->insert(out->end(), std::begin(entry_image), std::end(entry_image));
    }
  }
}

DAQDeviceInfo* ReadDeviceImages(const uint8_t* data, std::size_t size, std::size_t* consumed) {
  if (data == nullptr || size < kDeviceInfoImageSize) return nullptr;
  // Check the whole extent first, so that a short or corrupt record allocates nothing.
  std::size_t at = kDeviceInfoImageSize;
  for (std::size_t list = 0; list < std::size(kWireLists); ++list) {
    if (size - at < 4) return nullptr;
    const uint32_t count = GetU32LE(data + at);
    at += 4;
    if (count > (size - at) / kChannelInfoImageSize) return nullptr;
    at += std::size_t(count) * kChannelInfoImageSize;
  }

  DAQDeviceInfo* device = NewRecord<DAQDeviceInfo>();
  if (device == nullptr) return nullptr;
  ReadDeviceInfoImage(*reinterpret_cast<const uint8_t(*)[kDeviceInfoImageSize]>(data), device);
  at = kDeviceInfoImageSize;
  for (DAQChannelInfo* DAQDeviceInfo::*list : kWireLists) {
    const uint32_t count = GetU32LE(data + at);
    at += 4;
    DAQChannelInfo** tail = &(device->*list);
    for (uint32_t i = 0; i < count; ++i, at += kChannelInfoImageSize) {
      DAQChannelInfo* entry = NewRecord<DAQChannelInfo>();
      if (entry == nullptr) {
        FreeDeviceList(&device);
        return nullptr;
      }
      ReadChannelInfoImage(*reinterpret_cast<const uint8_t(*)[kChannelInfoImageSize]>(data + at), entry);
      *tail = entry;
      tail = &entry->next;
    }
  }
  if (consumed != nullptr) *consumed = at;
  return device;
}

}  // namespace kordal::daq
