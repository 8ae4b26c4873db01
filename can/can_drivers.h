#pragma once
// The CAN hardware list built from the bound vendor drivers (daq/can_binding.h binds them),
// its lookup, and the vendors' status texts that the status bar shows for a CAN channel.
//
// The list is rebuilt on the GUI thread only (start-up, "Scan for Hardware", the hardware
// report, the CAN dialog) under the DAQStructure's `device_mutex`; a rebuild frees every
// entry of the one before. A worker thread therefore never keeps a pointer into the list: it
// takes a copy of its entry with CopyCANHardware, under the same mutex. The status texts may
// be read from any thread.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "daq/can_binding.h"
#include "daq/can_records.h"
#include "platform/devices/device_events.h"

struct DAQStructure;

// The simulated channel's name in the hardware list.
inline constexpr const char* kSimulatedCANChannel = "Simulated CAN";

// 1 = CAN hardware may have been plugged in or removed since the list was last built (the main
// window's device notices set it); BuildCANHardware clears it as it starts, so a notice that
// arrives while it runs stays set. Atomic, any thread.
extern std::atomic<uint8_t> CANDeviceRescanNeeded;

// The USB vendor ids of the CAN adapters' makers (Kvaser 0x0BFD, Vector 0x1248, PEAK 0x0C72,
// ETAS 0x108C and 0x1A07, 0x19E2, 0x001C).
bool IsCANHardwareVendor(uint16_t vendor);

// The vendor id of an arrival or removal of a USB device of a CAN adapter maker, logged as
// "CAN hardware detected (Vendor ID 0x%04X)"; nothing (and no log) for other vendors, devices
// without a USB identity and other changes.
std::optional<uint16_t> CANHardwareChange(const kordal::device::DeviceEvent& event);

// A notice after which the CAN hardware list may differ: CANHardwareChange's (logged as it
// logs), or a network interface added or removed (a SocketCAN interface among them).
bool IsCANHardwareNotice(const kordal::device::DeviceEvent& event);

// Rebuilds `can_hardware` under `device_mutex` (recursive: under the caller's own hold it
// runs on without blocking): the channels of every vendor whose library is bound, Kvaser,
// Vector, PEAK, ETAS in this order, then "Simulated CAN" (vendor 1, channel 0). Every step
// and every entry's name is logged (the CAN section of the hardware report); a vendor's
// failure is logged and skips that vendor or channel. No entry keeps `fdCapable`. Clears
// CANDeviceRescanNeeded. Where the program's own CAN layers are bound and the kernel gives no
// raw CAN sockets, one line says so before the vendors' entries. Nothing for a null record.
void BuildCANHardware(DAQStructure* daq);

// The hardware entry a selection means: with an empty name the first entry of its vendor and
// channel number, otherwise the first of its vendor and name (so an adapter the driver
// numbers anew is still found). Null when none matches or for a null argument. Takes no
// lock: the pointer is valid until the next rebuild.
const CANHardwareChannel* can_find_hardware(const DAQStructure* daq, const CANChannelSelection* selection);

// The ETAS controller search: room for this many URIs of this size.
namespace kordal::can {
inline constexpr uint32_t kEtasSearchCapacity = 64;
inline constexpr size_t kEtasUriSize = 256;
using EtasUri = char[kEtasUriSize];
}  // namespace kordal::can

// Fills `uris` and `fd` with every CAN controller ("CAN:..." node) of ETAS's protocol tree,
// depth first, at most `capacity` (each further one logs "ERROR: Not enough space to list all
// connected devices.\n"); `*count` says how many. A negative status on failure (logged),
// then no URI counts.
int32_t OCI_FindCANController(kordal::can::EtasUri* uris, bool* fd, uint32_t capacity, uint32_t* count);
// The walk of OCI_FindCANController from `node` and its following siblings.
void findCanNodes(const CSI_Tree* tree, const CSI_Tree* node, const char* prefix, kordal::can::EtasUri* uris, bool* fd,
                  uint32_t capacity, uint32_t* count);

// Whether the channel `selection` names can be opened as far as its driver library goes: the
// bound flag of Kvaser (2), Vector (3), PEAK (5) or ETAS (6), always for the simulated bus (1
// and 8), never for any other vendor or a null argument.
bool can_driver_loaded(const DAQStructure* daq, const CANChannelSelection* selection);

// The description of a Vector XL status ("XL_ERR_INVALID_HANDLE: ..."), copied into `buffer`
// (at most `size` characters, NUL-terminated when `size` is not 0); 0 for a known status, 255
// with "Unknown Vector error message" for any other. Reads no driver.
uint16_t can_vector_error_text(uint16_t status, char* buffer, size_t size);

namespace kordal::can {

// The vendor codes of a CAN channel selection.
enum CANVendor : uint32_t {
  CAN_VENDOR_SIMULATED = 1,
  CAN_VENDOR_KVASER = 2,
  CAN_VENDOR_VECTOR = 3,
  CAN_VENDOR_PEAK = 5,
  CAN_VENDOR_ETAS = 6,
};

// Copies the hardware entry `selection` means (can_find_hardware) into `copy`, its `next`
// null, under `device_mutex`, so that a rebuild on the GUI thread never frees an entry still
// in use. False, `copy` untouched, when no entry matches or for a null argument.
bool CopyCANHardware(DAQStructure* daq, const CANChannelSelection& selection, CANHardwareChannel* copy);

// The characters a vendor's text function may write.
inline constexpr size_t kCANStatusTextSize = 256;

// The text the vendor's driver gives for status `code`: Kvaser's canGetErrorText, Vector's
// can_vector_error_text of the low 16 bits, PEAK's CAN_GetErrorText (language 0) or ETAS's
// OCI_GetError; "OK" for the simulated bus. The caller checks first that the vendor's library
// is bound. False, with `text` untouched, when the driver answers a failure (Vector 255, a
// negative ETAS result) or for an unknown vendor. A text the driver leaves unterminated is cut
// at 255 characters.
bool ReadCANStatusText(uint32_t vendor, int32_t code, std::string* text);

}  // namespace kordal::can
