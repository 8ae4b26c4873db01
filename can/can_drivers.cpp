#include "can/can_drivers.h"

#include <algorithm>
#include <cstring>

#include "daq/daq_structure.h"

bool can_driver_loaded(const DAQStructure* daq, const CANChannelSelection* selection) {
  if (!daq || !selection) return false;
  switch (selection->vendor) {
    case kordal::can::CAN_VENDOR_KVASER: return daq->kvaser_loaded != 0;
    case kordal::can::CAN_VENDOR_VECTOR: return daq->vector_loaded != 0;
    case kordal::can::CAN_VENDOR_PEAK: return daq->peak_loaded != 0;
    case kordal::can::CAN_VENDOR_ETAS: return daq->etas_loaded != 0;
    case kordal::can::CAN_VENDOR_SIMULATED:
    case 8: return true;  // the simulated bus under the acquisition's simulated vendor code
    default: return false;
  }
}

namespace {

struct VectorStatusText {
  uint16_t code;
  const char* text;
};

// The descriptions follow the driver library's documentation of each status.
constexpr VectorStatusText kVectorStatusTexts[] = {
    {0, "XL_SUCCESS: The function call was successful."},
    {1, "XL_PENDING: The function call is pending and will complete later."},
    {10, "XL_ERR_QUEUE_IS_EMPTY: The receive queue of the port is empty. The user can proceed normally."},
    {11, "XL_ERR_QUEUE_IS_FULL: The transmit queue is full. The event could not be sent."},
    {12, "XL_ERR_TX_NOT_POSSIBLE: The hardware cannot transmit at the moment."},
    {14, "XL_ERR_NO_LICENSE: The application has no licence for the requested feature."},
    {101, "XL_ERR_WRONG_PARAMETER: A parameter of the function call is wrong."},
    {110, "The user attempted to register something that is already registered or otherwise in use."},
    {111, "XL_ERR_INVALID_CHAN_INDEX: The channel index is out of range."},
    {112, "XL_ERR_INVALID_ACCESS: The user has no access to the channel."},
    {113, "XL_ERR_PORT_IS_OFFLINE: The port is offline."},
    {116, "XL_ERR_CHAN_IS_ONLINE: The channel is on the bus; the call needs it off the bus."},
    {117, "XL_ERR_NOT_IMPLEMENTED: The user called a feature which is not implemented."},
    {118, "XL_ERR_INVALID_PORT: The port handle is not valid."},
    {120, "XL_ERR_HW_NOT_READY: The hardware is not ready."},
    {121, "XL_ERR_CMD_TIMEOUT: The hardware did not answer the command in time."},
    {122, "XL_ERR_CMD_HANDLING: The hardware could not handle the command."},
    {129, "XL_ERR_HW_NOT_PRESENT: The hardware is not present."},
    {131, "XL_ERR_NOTIFY_ALREADY_ACTIVE: A notification is already active for the port."},
    {132, "XL_ERR_INVALID_TAG: The event tag is not valid."},
    {133, "XL_ERR_INVALID_RESERVED_FLD: A reserved field is not zero."},
    {134, "XL_ERR_INVALID_SIZE: The size given is not valid."},
    {135, "XL_ERR_INSUFFICIENT_BUFFER: The buffer is too small."},
    {136, "XL_ERR_ERROR_CRC: A checksum error was found."},
    {137, "XL_ERR_BAD_EXE_FORMAT: The file has a bad format."},
    {138, "XL_ERR_NO_SYSTEM_RESOURCES: The system has no resources left for the call."},
    {139, "XL_ERR_NOT_FOUND: The requested item was not found."},
    {140, "XL_ERR_INVALID_ADDRESS: The address is not valid."},
    {141, "XL_ERR_REQ_NOT_ACCEP: The request was not accepted."},
    {142, "XL_ERR_INVALID_LEVEL: The level is not valid."},
    {143, "XL_ERR_NO_DATA_DETECTED: No data was detected."},
    {144, "XL_ERR_INTERNAL_ERROR: An internal error occurred in the driver."},
    {145, "XL_ERR_UNEXP_NET_ERR: An unexpected network error occurred."},
    {146, "XL_ERR_INVALID_USER_BUFFER: The user buffer is not valid."},
    {147, "XL_ERR_INVALID_PORT_ACCESS_TYPE: The port's access type is not valid for the call."},
    {152, "XL_ERR_NO_RESOURCES: The driver has no resources left."},
    {153, "XL_ERR_WRONG_CHIP_TYPE: The channel's chip type does not support the call."},
    {154, "XL_ERR_WRONG_COMMAND: The command is not valid."},
    {155, "XL_ERR_INVALID_HANDLE: The user passed an invalid handle."},
    {157, "XL_ERR_RESERVED_NOT_ZERO: A reserved parameter is not zero."},
    {158, "XL_ERR_INIT_ACCESS_MISSING: Function call requires init access."},
    {160, "XL_ERR_WRONG_VERSION: The driver or firmware version does not match."},
    {201, "XL_ERR_CANNOT_OPEN_DRIVER: The driver cannot be opened."},
    {202, "XL_ERR_WRONG_BUS_TYPE: The bus type is wrong for the channel."},
    {203, "XL_ERR_DLL_NOT_FOUND: A library the driver needs was not found."},
    {204, "XL_ERR_INVALID_CHANNEL_MASK: The channel mask is not valid."},
    {205, "XL_ERR_NOT_SUPPORTED: The call is not supported."},
    {210, "XL_ERR_CONNECTION_BROKEN: The connection was broken."},
    {211, "XL_ERR_CONNECTION_CLOSED: The connection was closed."},
    {212, "XL_ERR_INVALID_STREAM_NAME: The stream name is not valid."},
    {213, "XL_ERR_CONNECTION_FAILED: The connection could not be made."},
    {214, "XL_ERR_STREAM_NOT_FOUND: The stream was not found."},
    {215, "XL_ERR_STREAM_NOT_CONNECTED: The stream is not connected."},
    {216, "XL_ERR_QUEUE_OVERRUN: The queue overran and events were lost."},
    {255, "XL_ERROR: An unspecified error occurred."},
    {513, "XL_ERR_INVALID_DLC: DLC with invalid value."},
    {514, "XL_ERR_INVALID_CANID: The CAN identifier is not valid."},
    {515, "XL_ERR_INVALID_FDFLAG_MODE20: A CAN FD flag was used on a channel not in CAN FD mode."},
    {516, "XL_ERR_EDL_RTR: A CAN FD frame cannot be a remote frame."},
    {517, "XL_ERR_EDL_NOT_SET: The frame needs the CAN FD flag."},
    {518, "XL_ERR_UNKNOWN_FLAG: A message flag is not known."},
};

void CopyText(const char* text, char* buffer, size_t size) {
  if (!buffer || size == 0) return;
  const size_t length = std::min(std::strlen(text), size - 1);
  std::memcpy(buffer, text, length);
  buffer[length] = '\0';
}

}  // namespace

uint16_t can_vector_error_text(uint16_t status, char* buffer, size_t size) {
  for (const VectorStatusText& row : kVectorStatusTexts)
    if (row.code == status) {
      CopyText(row.text, buffer, size);
      return 0;
    }
  CopyText("Unknown Vector error message", buffer, size);
  return 255;
}

namespace kordal::can {

bool ReadCANStatusText(uint32_t vendor, int32_t code, std::string* text) {
  if (!text) return false;
  // Twice the size the drivers are told, zeroed: a driver that writes its whole buffer and
  // then a terminator stays inside ours, and the text is cut at the size they were given.
  char buffer[2 * kCANStatusTextSize] = {};
  bool read = false;
  switch (vendor) {
    case CAN_VENDOR_SIMULATED: *text = "OK"; return true;
    case CAN_VENDOR_KVASER: read = canGetErrorText(code, buffer, kCANStatusTextSize) == canOK; break;
    case CAN_VENDOR_VECTOR:
      read = can_vector_error_text(static_cast<uint16_t>(code), buffer, kCANStatusTextSize) == 0;
      break;
    case CAN_VENDOR_PEAK: read = CAN_GetErrorText(static_cast<TPCANStatus>(code), 0, buffer) == PCAN_ERROR_OK; break;
    case CAN_VENDOR_ETAS:
      read = static_cast<int32_t>(OCI_GetError(static_cast<OCI_Handle>(-1), static_cast<OCI_ErrorCode>(code), buffer,
                                               kCANStatusTextSize)) >= 0;
      break;
    default: return false;
  }
  if (!read) return false;
  buffer[kCANStatusTextSize - 1] = '\0';
  *text = buffer;
  return true;
}

}  // namespace kordal::can
