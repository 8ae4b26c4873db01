#pragma once
// The binary blocks that pass between a remote acquisition unit and the program instance that
// controls it, each right after the AK reply to its command, outside the frame layer:
// - the hardware block (XHDW, unit to controller): block marker; the count and 1096-byte images
//   of the unit's CAN hardware list; the count of its NI devices (vendor 7), each a 640-byte
//   device image followed by its five channel lists (daq/device_info.h);
// - the configuration block: marker, 32-bit size, that many bytes of a .daq file. Sent to the
//   unit after XCFG with the block marker, fetched from it after XGET with the download marker;
//   size 0 is an empty block, what a sender writes when it has nothing to give.
// Words are little-endian. A CAN hardware image carries the channel's display name,
// zero-terminated, in its 48-byte name area (at most 47 characters); links and fillers go out
// as zeros, so no memory of the sender travels.
//
// The unit's side (`ak_hardware_response`, `ak_config_response`, `ak_get_config_response`) runs
// on the AK server thread; the readers on the controller's remote-unit thread. No network
// transfer runs under the DAQStructure's mutexes: what goes out is built under them first, what
// comes in is read whole and then applied under them. Every count and size received is
// bounded by what the block may hold, and memory grows only as bytes arrive; a block that ends
// early or breaks a bound is refused and changes nothing. Messages are logged at LOG_NOTICE.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct CANHardwareChannel;
struct DAQDeviceInfo;
struct DAQStructure;

namespace kordal::comms {

class StreamSocket;

inline constexpr uint32_t kBlockMarker = 0x314B4458;     // "XDK1" on the wire
inline constexpr uint32_t kDownloadMarker = 0x324B4458;  // "XDK2" on the wire
inline constexpr std::size_t kCANHardwareImageSize = 1096;
inline constexpr std::size_t kCANNameAreaSize = 48;
// A hardware block beyond this is not one (a unit has a few dozen records of a few hundred bytes).
inline constexpr std::size_t kMaxHardwareBlockBytes = std::size_t{16} << 20;

// The image of one CAN hardware record: vendor, channel, name area, location (cut to 1023
// characters), FD flag; the rest zero.
void WriteCANHardwareImage(const CANHardwareChannel& channel, uint8_t (&image)[kCANHardwareImageSize]);
// The record of an image, its link empty; the name and location end at their first zero or
// at the end of their areas.
void ReadCANHardwareImage(const uint8_t (&image)[kCANHardwareImageSize], CANHardwareChannel* channel);

// The whole hardware block of the record's CAN hardware and NI devices, in list order (read
// under `device_mutex`). Empty for a null record.
std::vector<uint8_t> BuildHardwareBlock(DAQStructure* daq);

// What a hardware block holds: lists that the caller owns (FreeRemoteHardware).
struct RemoteHardware {
  CANHardwareChannel* can = nullptr;
  DAQDeviceInfo* devices = nullptr;
};
void FreeRemoteHardware(RemoteHardware* hardware);

// Reads a whole hardware block (marker first). True with `out`'s lists replaced (the former
// ones freed); false, logged, with `out` untouched, for a wrong marker, a count beyond
// kMaxHardwareBlockBytes, or a block that ends early.
bool ReadHardwareBlock(StreamSocket* socket, RemoteHardware* out);

enum class ConfigBlockRead {
  kRead,         // `bytes` holds the configuration
  kEmpty,        // size 0: nothing was sent
  kWrongMarker,  // only the marker was read
  kTooLarge,     // marker and size were read; the size exceeds kMaxRemoteConfigBytes
  kShort,        // the stream ended, failed or fell silent inside the block
};
// Reads a configuration block that should open with `marker`; `bytes` holds what arrived of
// the configuration (complete only for kRead), `declared_size` (may be null) the size word
// once it was read.
ConfigBlockRead ReadConfigBlock(StreamSocket* socket, uint32_t marker, std::vector<uint8_t>* bytes,
                                uint32_t* declared_size = nullptr);
// Writes marker, size and bytes; the result says how far it got (the three stay true only
// while every earlier part went out whole).
struct ConfigBlockWrite {
  bool marker = false, size = false;
  std::size_t bytes = 0;
};
ConfigBlockWrite WriteConfigBlock(StreamSocket* socket, uint32_t marker, const std::vector<uint8_t>& bytes);

// The unit's answer to XHDW: the hardware block. Nothing without a socket or record, or with
// a socket that is not valid; a short write is logged.
void ak_hardware_response(StreamSocket* socket, DAQStructure* daq);

// The unit's side of XCFG: reads a configuration block with the block marker and stores and
// loads it as comms/remote_config.h does (temporary file beside `config_path`, scratch record,
// rename, then the swap), keeping the unit's AK protocol, AK port, AK CAN identifier, vendor
// and remote logging channels. 0 when the configuration was loaded; 2, with the record and
// `config_path` unchanged, for a wrong marker (only it was read), size 0, a size above the
// limit, a short block, or a configuration the .daq reader refuses.
int ak_config_response(StreamSocket* socket, DAQStructure* daq, const std::string& config_path);

// The unit's answer to XGET: saves the configuration to `remote_path` (under the record's
// mutexes) and sends that file as a block with the download marker; an empty block when the
// save, or reading the file back, fails. Nothing without a socket or record, or with a socket
// that is not valid.
void ak_get_config_response(StreamSocket* socket, DAQStructure* daq, const std::string& remote_path);

}  // namespace kordal::comms
