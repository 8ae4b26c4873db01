#pragma once
// Acquisition devices: the DAQDeviceInfo records of the configuration's current and
// backup device lists, each with five DAQChannelInfo lists, and the fixed little-endian
// images in which a device travels between a controlling unit and a remote unit.
//
// Lists are singly linked; nodes come from NewRecord (daq/records.h). A device owns its
// five lists. Names are NUL-terminated within their 256 bytes.
//
// Images: a device is a 640-byte image followed by its lists in the order ai_channels,
// counters, pfi_lines, trigger_sources, timebases, each a u32 entry count and that many
// 272-byte entry images. A sender's link fields and filler bytes go out as zeros and its
// names cut to 255 bytes and terminated, so no memory of the sender travels; a receiver
// ignores whatever links and fillers arrive and builds the lists from the counted
// entries only, never reading more than the bytes it was given.
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

inline constexpr std::size_t kDeviceNameSize = 256;

enum DeviceVendor : uint32_t {
  DEVICE_NIDAQMX = 7,    // also the devices of a remote unit
  DEVICE_SIMULATED = 8,  // the virtual engine's device
};

struct DAQChannelInfo {
  char name[kDeviceNameSize];  // physical channel or terminal
  uint32_t attribute;          // terminal-configuration bits; a timebase's rate in kHz; else 0
  DAQChannelInfo* next;
};
static_assert(std::is_trivially_copyable_v<DAQChannelInfo>);

struct DAQDeviceInfo {
  uint32_t vendor;  // DeviceVendor
  char name[kDeviceNameSize];
  char product_type[kDeviceNameSize];
  uint32_t serial_number;
  uint32_t product_number;
  uint32_t product_category;
  uint8_t simulated;
  uint8_t simultaneous_sampling;
  double max_ai_rate;           // samples/s
  double max_counter_timebase;  // Hz
  uint32_t counter_size;        // bits
  uint32_t ai_channel_count;
  uint32_t counter_count;
  uint32_t pfi_count;
  uint32_t timebase_count;
  uint32_t trigger_source_count;  // a CompactDAQ chassis: one more than its list holds
  uint32_t ai_range_mask;         // bit n: input-range code n offered; bit 0: read from the device
  DAQChannelInfo* ai_channels;
  DAQChannelInfo* counters;
  DAQChannelInfo* pfi_lines;
  DAQChannelInfo* timebases;
  DAQChannelInfo* trigger_sources;
  uint8_t from_backup;  // stands in for an absent device ("[D]")
  uint8_t remote;       // a device of a remote unit ("[R]")
  DAQDeviceInfo* next;
};
static_assert(std::is_trivially_copyable_v<DAQDeviceInfo>);

// Frees every device of a list with its five lists and empties the head; nothing for a
// null head pointer.
void FreeDeviceList(DAQDeviceInfo** head);

namespace kordal::daq {

inline constexpr std::size_t kDeviceInfoImageSize = 640;
inline constexpr std::size_t kChannelInfoImageSize = 272;

// Frees an entry list and empties the head.
void FreeChannelInfoList(DAQChannelInfo** head);
// Appends an entry with the name (cut to 255 characters) and attribute; the new entry, or null
// when memory ran out.
DAQChannelInfo* AppendChannelInfo(DAQChannelInfo** list, const char* name, uint32_t attribute);

// The fixed images of one record, links and fillers zero.
void WriteDeviceInfoImage(const DAQDeviceInfo& device, uint8_t (&image)[kDeviceInfoImageSize]);
void WriteChannelInfoImage(const DAQChannelInfo& entry, uint8_t (&image)[kChannelInfoImageSize]);
// The record of an image, its links empty (the device's lists too).
void ReadDeviceInfoImage(const uint8_t (&image)[kDeviceInfoImageSize], DAQDeviceInfo* device);
void ReadChannelInfoImage(const uint8_t (&image)[kChannelInfoImageSize], DAQChannelInfo* entry);

// Appends a device with its five lists as it is sent.
void AppendDeviceImages(const DAQDeviceInfo& device, std::vector<uint8_t>* out);
// Reads one device with its lists from the `size` bytes at `data`. Returns a new record
// (owning its lists, `next` empty) and sets *consumed to the bytes read; returns null and
// allocates nothing when the bytes end inside the device or its lists.
DAQDeviceInfo* ReadDeviceImages(const uint8_t* data, std::size_t size, std::size_t* consumed);

}  // namespace kordal::daq
