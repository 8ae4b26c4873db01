// The remote unit's binary blocks (see comms/remote_blocks.h).
#include "comms/remote_blocks.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <utility>

#include "comms/remote_config.h"
#include "comms/socket.h"
#include "daq/can_records.h"
#include "daq/daq_file.h"
#include "daq/daq_file_io.h"
#include "daq/daq_structure.h"
#include "daq/device_info.h"
#include "daq/records.h"
#include "util/little_endian.h"
#include "util/log.h"

namespace kordal::comms {

namespace {

// Offsets of the CAN hardware image; 8 to 55 is the name area, 1081 on filler and the link.
constexpr std::size_t kVendorAt = 0, kChannelAt = 4, kNameAt = 8, kLocationAt = 56, kFdAt = 1080;
// The device image's five channel-list counts, each at least a word.
constexpr std::size_t kDeviceListCount = 5;
constexpr std::size_t kReadChunk = std::size_t{64} << 10;

void AppendU32(std::vector<uint8_t>* out, uint32_t value) {
  uint8_t word[4];
  PutU32LE(word, value);
  out->insert(out->end(), std::begin(word), std::end(word));
}

// Copies a text into a zero-filled area, cut so that its terminator fits.
void PutText(uint8_t* area, std::size_t area_size, const char* text, std::size_t length) {
  std::memcpy(area, text, std::min(length, area_size - 1));
}
std::string GetText(const uint8_t* area, std::size_t area_size) {
  const auto* text = reinterpret_cast<const char*>(area);
  return std::string(text, strnlen(text, area_size));
}

// Reads `size` more bytes onto `out`, growing it only as bytes arrive; false when fewer came.
bool ReadAppending(StreamSocket* socket, std::size_t size, std::vector<uint8_t>* out) {
  while (size > 0) {
    const std::size_t chunk = std::min(size, kReadChunk);
    const std::size_t at = out->size();
    out->resize(at + chunk);
    const std::size_t got = socket->ReadFully(out->data() + at, chunk);
    out->resize(at + got);
    if (got < chunk) return false;
    size -= chunk;
  }
  return true;
}

bool ReadU32(StreamSocket* socket, uint32_t* value) {
  uint8_t word[4];
  if (socket->ReadFully(word, sizeof word) != sizeof word) return false;
  *value = GetU32LE(word);
  return true;
}

// Reads a count of records of `record_size` and the records onto `out`, within `budget` bytes
// (reduced by what was read); the count, or -1 when the block broke a bound or ended early.
int64_t ReadCountedRecords(StreamSocket* socket, std::size_t record_size, std::size_t* budget,
                           std::vector<uint8_t>* out) {
  uint32_t count = 0;
  if (*budget < 4 || !ReadU32(socket, &count)) return -1;
  *budget -= 4;
  AppendU32(out, count);
  if (count > *budget / record_size) {
    logmessage(LOG_NOTICE, "Remote hardware block refused: %u records of %zu bytes exceed the block", count,
               record_size);
    return -1;
  }
  *budget -= std::size_t(count) * record_size;
  return ReadAppending(socket, std::size_t(count) * record_size, out) ? count : -1;
}

// Reads one device with its five lists onto `out`.
bool ReadDeviceBytes(StreamSocket* socket, std::size_t* budget, std::vector<uint8_t>* out) {
  if (*budget < daq::kDeviceInfoImageSize) return false;
  *budget -= daq::kDeviceInfoImageSize;
  if (!ReadAppending(socket, daq::kDeviceInfoImageSize, out)) return false;
  for (std::size_t list = 0; list < kDeviceListCount; ++list) {
    if (ReadCountedRecords(socket, daq::kChannelInfoImageSize, budget, out) < 0) return false;
  }
  return true;
}

CANHardwareChannel* ParseCANRecords(const std::vector<uint8_t>& bytes) {
  CANHardwareChannel* head = nullptr;
  CANHardwareChannel** tail = &head;
  for (std::size_t at = 4; at + kCANHardwareImageSize <= bytes.size(); at += kCANHardwareImageSize) {
    auto* channel = daq::NewRecord<CANHardwareChannel>();
    if (channel == nullptr) break;
    ReadCANHardwareImage(*reinterpret_cast<const uint8_t(*)[kCANHardwareImageSize]>(bytes.data() + at), channel);
    *tail = channel;
    tail = &channel->next;
  }
  return head;
}

// The devices of checked bytes (their extents were read by ReadDeviceBytes).
DAQDeviceInfo* ParseDevices(const std::vector<uint8_t>& bytes, uint32_t count) {
  DAQDeviceInfo* head = nullptr;
  DAQDeviceInfo** tail = &head;
  std::size_t at = 0;
  for (uint32_t i = 0; i < count; ++i) {
    std::size_t used = 0;
    DAQDeviceInfo* device = daq::ReadDeviceImages(bytes.data() + at, bytes.size() - at, &used);
    if (device == nullptr) break;
    at += used;
    *tail = device;
    tail = &device->next;
  }
  return head;
}

// The unit keeps what ties it to its own test bed and its own hardware.
void KeepUnitSettings(DAQStructure* loaded, DAQStructure* live) {
  loaded->ak_protocol = live->ak_protocol;
  loaded->ak_port = live->ak_port;
  loaded->ak_can_id = live->ak_can_id;
  loaded->vendor = live->vendor;
  // The live list goes into the loaded half, which the swap then hands back to the live record.
  std::swap(loaded->remote_channels, live->remote_channels);
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) {
    logmessage(LOG_NOTICE, "Could not open config file");
    return false;
  }
  const std::streamoff length = in.tellg();
  if (length <= 0 || uint64_t(length) > kMaxRemoteConfigBytes) {
    logmessage(LOG_NOTICE, "Config file zero size or missing (%d)", int(length));
    return false;
  }
  bytes->resize(std::size_t(length));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(bytes->data()), length)) {
    logmessage(LOG_NOTICE, "Could not read config file from disk");
    return false;
  }
  logmessage(LOG_NOTICE, "Config file read OK, size %d", int(length));
  return true;
}

}  // namespace

void WriteCANHardwareImage(const CANHardwareChannel& channel, uint8_t (&image)[kCANHardwareImageSize]) {
  std::memset(image, 0, sizeof image);
  PutU32LE(image + kVendorAt, channel.vendor);
  PutU32LE(image + kChannelAt, channel.channel);
  PutText(image + kNameAt, kCANNameAreaSize, channel.name.c_str(), strnlen(channel.name.c_str(), kCANNameAreaSize));
  PutText(image + kLocationAt, kCANLocationSize, channel.location, strnlen(channel.location, kCANLocationSize));
  image[kFdAt] = channel.fdCapable ? 1 : 0;
}

void ReadCANHardwareImage(const uint8_t (&image)[kCANHardwareImageSize], CANHardwareChannel* channel) {
  if (channel == nullptr) return;
  *channel = CANHardwareChannel{};
  channel->vendor = GetU32LE(image + kVendorAt);
  channel->channel = GetU32LE(image + kChannelAt);
  channel->name = GetText(image + kNameAt, kCANNameAreaSize - 1);
  const std::string location = GetText(image + kLocationAt, kCANLocationSize - 1);
  std::memcpy(channel->location, location.data(), location.size());
  channel->fdCapable = image[kFdAt] != 0;
}

std::vector<uint8_t> BuildHardwareBlock(DAQStructure* daq) {
  std::vector<uint8_t> block;
  if (daq == nullptr) return block;
  const std::lock_guard lock(daq->device_mutex);
  AppendU32(&block, kBlockMarker);
  uint32_t count = 0;
  for (const CANHardwareChannel* channel = daq->can_hardware; channel != nullptr; channel = channel->next) ++count;
  AppendU32(&block, count);
  uint8_t image[kCANHardwareImageSize];
  for (const CANHardwareChannel* channel = daq->can_hardware; channel != nullptr; channel = channel->next) {
    WriteCANHardwareImage(*channel, image);
    block.insert(block.end(), std::begin(image), std::end(image));
  }
  count = 0;
  for (const DAQDeviceInfo* device = daq->devices; device != nullptr; device = device->next) {
    count += device->vendor == DEVICE_NIDAQMX;
  }
  AppendU32(&block, count);
  for (const DAQDeviceInfo* device = daq->devices; device != nullptr; device = device->next) {
    if (device->vendor == DEVICE_NIDAQMX) daq::AppendDeviceImages(*device, &block);
  }
  return block;
}

void FreeRemoteHardware(RemoteHardware* hardware) {
  if (hardware == nullptr) return;
  daq::FreeCANHardwareList(&hardware->can);
  FreeDeviceList(&hardware->devices);
}

bool ReadHardwareBlock(StreamSocket* socket, RemoteHardware* out) {
  if (socket == nullptr || out == nullptr) return false;
  uint32_t marker = 0;
  if (!ReadU32(socket, &marker) || marker != kBlockMarker) {
    logmessage(LOG_NOTICE, "Remote hardware block refused: no block marker");
    return false;
  }
  std::size_t budget = kMaxHardwareBlockBytes - 4;
  std::vector<uint8_t> can_bytes, device_bytes;
  uint32_t device_count = 0;
  bool complete = ReadCountedRecords(socket, kCANHardwareImageSize, &budget, &can_bytes) >= 0 && budget >= 4 &&
                  ReadU32(socket, &device_count);
  for (uint32_t i = 0; complete && i < device_count; ++i) complete = ReadDeviceBytes(socket, &budget, &device_bytes);
  if (!complete) {
    logmessage(LOG_NOTICE, "Remote hardware block refused: it ends early or exceeds %zu bytes", kMaxHardwareBlockBytes);
    return false;
  }
  RemoteHardware read{ParseCANRecords(can_bytes), ParseDevices(device_bytes, device_count)};
  FreeRemoteHardware(out);
  *out = read;
  return true;
}

ConfigBlockRead ReadConfigBlock(StreamSocket* socket, uint32_t marker, std::vector<uint8_t>* bytes,
                                uint32_t* declared_size) {
  bytes->clear();
  uint32_t word = 0;
  if (!ReadU32(socket, &word)) return ConfigBlockRead::kShort;
  if (word != marker) return ConfigBlockRead::kWrongMarker;
  if (!ReadU32(socket, &word)) return ConfigBlockRead::kShort;
  if (declared_size != nullptr) *declared_size = word;
  if (word == 0) return ConfigBlockRead::kEmpty;
  if (word > kMaxRemoteConfigBytes) return ConfigBlockRead::kTooLarge;
  return ReadAppending(socket, word, bytes) ? ConfigBlockRead::kRead : ConfigBlockRead::kShort;
}

ConfigBlockWrite WriteConfigBlock(StreamSocket* socket, uint32_t marker, const std::vector<uint8_t>& bytes) {
  ConfigBlockWrite wrote;
  uint8_t word[4];
  PutU32LE(word, marker);
  wrote.marker = socket->WriteFully(word, sizeof word) == sizeof word;
  PutU32LE(word, uint32_t(bytes.size()));
  wrote.size = wrote.marker && socket->WriteFully(word, sizeof word) == sizeof word;
  if (wrote.size && !bytes.empty()) wrote.bytes = socket->WriteFully(bytes.data(), bytes.size());
  return wrote;
}

void ak_hardware_response(StreamSocket* socket, DAQStructure* daq) {
  if (socket == nullptr || daq == nullptr || !socket->IsValid()) return;
  const std::vector<uint8_t> block = BuildHardwareBlock(daq);
  const std::size_t written = socket->WriteFully(block.data(), block.size());
  if (written < block.size()) {
    logmessage(LOG_NOTICE, "ak_hardware_response: only %zu of %zu bytes sent", written, block.size());
  }
}

int ak_config_response(StreamSocket* socket, DAQStructure* daq, const std::string& config_path) {
  constexpr int kRefused = 2;
  if (socket == nullptr || daq == nullptr || !socket->IsValid()) return kRefused;
  std::vector<uint8_t> bytes;
  uint32_t size = 0;
  const ConfigBlockRead read = ReadConfigBlock(socket, kBlockMarker, &bytes, &size);
  if (read == ConfigBlockRead::kWrongMarker) logmessage(LOG_NOTICE, "Configuration block refused: wrong marker");
  if (read == ConfigBlockRead::kEmpty) logmessage(LOG_NOTICE, "Configuration block is empty");
  if (read == ConfigBlockRead::kTooLarge) logmessage(LOG_NOTICE, "Configuration block of %u bytes refused", size);
  if (read == ConfigBlockRead::kShort && size > 0) {
    logmessage(LOG_NOTICE, "Read %zu bytes, expecting %u", bytes.size(), size);
  }
  if (read != ConfigBlockRead::kRead) return kRefused;
  logmessage(LOG_NOTICE, "Size OK (%u bytes)", size);
  logmessage(LOG_NOTICE, "Read %zu bytes, saving to config file", bytes.size());
  return AcceptConfigBytes(daq, bytes.data(), bytes.size(), config_path, KeepUnitSettings) ? 0 : kRefused;
}

void ak_get_config_response(StreamSocket* socket, DAQStructure* daq, const std::string& remote_path) {
  if (socket == nullptr || daq == nullptr || !socket->IsValid()) return;
  bool saved = false;
  WithConfigLocked(daq, [&] { saved = SaveDAQConfig(daq, remote_path, daq::kDAQFileVersion); });
  std::vector<uint8_t> bytes;
  if (!saved || !ReadWholeFile(remote_path, &bytes)) {
    WriteConfigBlock(socket, kDownloadMarker, {});
    return;
  }
  const ConfigBlockWrite wrote = WriteConfigBlock(socket, kDownloadMarker, bytes);
  if (!wrote.marker) logmessage(LOG_NOTICE, "Did not send four bytes for magic number");
  if (!wrote.size) logmessage(LOG_NOTICE, "Did not send four bytes for config file size");
  if (wrote.bytes < bytes.size()) {
    logmessage(LOG_NOTICE, "Config file only sent %zu of %zu bytes", wrote.bytes, bytes.size());
  } else {
    logmessage(LOG_NOTICE, "Config file successfully sent %zu bytes", bytes.size());
  }
}

}  // namespace kordal::comms
