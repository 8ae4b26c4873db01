#pragma once
// What the Configure CANbus dialog reads from and writes back to the DAQStructure, without its
// window: the values of its "Configuration" page apart from the channel choices
// (dialogs/can_channel_choices.h) and the OK that writes everything in one go.
//
// The dialog edits a deep copy of the CAN output messages; nothing reaches the DAQStructure
// before OK. GUI thread, while acquisition is offline (the caller checks).
#include <cstdint>
#include <string>

#include "daq/can_records.h"
#include "dialogs/can_channel_choices.h"

struct DAQStructure;

namespace kordal::dialogs {

inline constexpr int32_t kAKOverCAN = 5;
inline constexpr int32_t kAKOff = 1;

// The "Configuration" page's values other than the channels and their bus speeds.
struct CANDialogValues {
  uint32_t ak_can_id = 0;
  bool ak_enabled = false;  // AK mode 5
  uint32_t xcp_broadcast_id = 0;
  uint32_t xcp_master_id = 0;
  uint32_t xcp_slave_id = 0;
  bool xcp_enabled = false;  // XCP transport 3 (CANbus)
  bool signed_format = false;  // "Signed" (default data type 4), otherwise "Float" (2)
};

CANDialogValues CANDialogValuesOf(const DAQStructure& daq);

// The identifiers the page edits are standard ones: 0 to 0x7FF.
bool IsStandardCANIdentifier(uint64_t value);

// The text of the one box OK shows when a bus-speed code written is a CAN FD pair (1 to 8).
extern const char* const kCANFDWarning;

// OK: the working list becomes the DAQStructure's (the old list freed, `*working` emptied),
// then the AK identifier, the three selections and bus speeds, the XCP identifiers, the XCP
// transport ("XCP Enabled" ticked: 3; unticked: 3 becomes 0, 1 and 2 stay), the AK mode
// (ticked: 5; unticked: 5 becomes 1, 2 to 4 stay) and the default data type. True when a
// written bus-speed code is a CAN FD pair, so the caller shows kCANFDWarning once.
bool ApplyCANDialog(DAQStructure* daq, CANOutputMessage** working, const CANChannelChoices& choices,
                    const CANDialogValues& values);

}  // namespace kordal::dialogs
