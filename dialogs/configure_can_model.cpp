#include "dialogs/configure_can_model.h"

#include "daq/daq_structure.h"
#include "dialogs/shared/can_output_editor.h"

namespace kordal::dialogs {

namespace {

constexpr uint32_t kSignedDataType = CAN_DATA_INT32;
constexpr uint32_t kFloatDataType = CAN_DATA_FLOAT;
constexpr uint32_t kXCPOverCAN = 3;
constexpr uint32_t kLargestCANFDCode = 8;

// Codes 1 to 8 name the CAN FD pairs; 0 is no bus speed at all.
bool IsCANFDCode(uint32_t code) { return code >= 1 && code <= kLargestCANFDCode; }

// Steps 3 to 5 for one group: the selection stays as it was while the group shows none.
void WriteGroup(const CANChannelChoices& choices, CANGroup group, CANChannelSelection* selection, uint32_t* code) {
  choices.ReadSelection(group, selection);
  *code = choices.BusSpeed(group, *code);
}

}  // namespace

const char* const kCANFDWarning =
    "CAN FD support is experimental and data corruption may occur.  Please report any problems to Meridel "
    "support through Help, Upload to Support.";

CANDialogValues CANDialogValuesOf(const DAQStructure& daq) {
  CANDialogValues values;
  values.ak_can_id = daq.ak_can_id;
  values.ak_enabled = daq.ak_protocol == kAKOverCAN;
  values.xcp_broadcast_id = daq.xcp_can_broadcast_id;
  values.xcp_master_id = daq.xcp_can_master_id;
  values.xcp_slave_id = daq.xcp_can_slave_id;
  values.xcp_enabled = daq.xcp_transport == kXCPOverCAN;
  values.signed_format = daq.can_default_data_type == kSignedDataType;
  return values;
}

bool IsStandardCANIdentifier(uint64_t value) { return value <= kLargestStandardIdentifier; }

bool ApplyCANDialog(DAQStructure* daq, CANOutputMessage** working, const CANChannelChoices& choices,
                    const CANDialogValues& values) {
  if (daq == nullptr || working == nullptr) return false;
  CANOutputMessage* old = daq->can_output_messages;
  daq->can_output_messages = *working;
  *working = nullptr;
  can_free_message_list(&old);
  daq->ak_can_id = values.ak_can_id;
  WriteGroup(choices, kCANInputGroup, &daq->can_input, &daq->can_input_bit_rate);
  WriteGroup(choices, kCANOutputGroup, &daq->can_output, &daq->can_output_bit_rate);
  WriteGroup(choices, kXCPGroup, &daq->xcp_can, &daq->xcp_can_bit_rate);
  daq->xcp_can_broadcast_id = values.xcp_broadcast_id;
  daq->xcp_can_master_id = values.xcp_master_id;
  daq->xcp_can_slave_id = values.xcp_slave_id;
  if (values.xcp_enabled)
    daq->xcp_transport = kXCPOverCAN;
  else if (daq->xcp_transport == kXCPOverCAN)
    daq->xcp_transport = 0;
  if (values.ak_enabled)
    daq->ak_protocol = kAKOverCAN;
  else if (daq->ak_protocol == kAKOverCAN)
    daq->ak_protocol = kAKOff;
  daq->can_default_data_type = values.signed_format ? kSignedDataType : kFloatDataType;
  return IsCANFDCode(daq->can_output_bit_rate) || IsCANFDCode(daq->can_input_bit_rate) ||
         IsCANFDCode(daq->xcp_can_bit_rate);
}

}  // namespace kordal::dialogs
