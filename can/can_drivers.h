#pragma once
// The CAN hardware list built from the bound vendor drivers (daq/can_binding.h binds them),
// and the vendors' status texts that the status bar shows for a CAN channel.
//
// Until the CAN layer enumerates the vendors' channels the list holds the simulated channel
// alone; it is rebuilt on the GUI thread, during start-up or while acquisition is offline.
// The status texts may be read from any thread.
#include <cstddef>
#include <cstdint>
#include <string>

#include "daq/can_binding.h"
#include "daq/can_records.h"

struct DAQStructure;

// The simulated channel's name in the hardware list.
inline constexpr const char* kSimulatedCANChannel = "Simulated CAN";

// Rebuilds `can_hardware` under `device_mutex`: the channels of the bound vendors, then the
// simulated channel. Nothing for a null record.
void BuildCANHardware(DAQStructure* daq);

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
