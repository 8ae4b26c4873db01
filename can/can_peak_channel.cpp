// The PEAK PCAN-Basic half of the CAN channel handle.
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstring>

#include "can/can_drivers.h"
#include "can/can_vendor_channels.h"
#include "daq/log_entry.h"
#include "platform/can/can_frame_length.h"

using kordal::daq::LogEntry;

namespace kordal::can {

namespace {

constexpr uint32_t kExtendedBit = 0x80000000u;
// The 29 bits of an extended identifier; masking with it removes the mark in bit 31.
constexpr uint32_t kIdentifierBits = 0x1FFFFFFFu;

bool PeakText(int32_t status, char* buffer, uint32_t) {
  // PCAN-Basic writes up to 256 characters; the caller's buffer holds them.
  return CAN_GetErrorText(static_cast<TPCANStatus>(status), 0, buffer) == PCAN_ERROR_OK;
}

// The identifier and message type of an outgoing frame.
void Address(int32_t id, uint32_t* address, TPCANMessageType* type) {
  const bool extended = (static_cast<uint32_t>(id) & kExtendedBit) != 0;
  *address = extended ? static_cast<uint32_t>(id) & kIdentifierBits : static_cast<uint32_t>(id);
  *type = extended ? PCAN_MESSAGE_EXTENDED : PCAN_MESSAGE_STANDARD;
}

// The reverse of Address: an extended 0x18FF0001 is reported as 0x98FF0001, a standard identifier
// unchanged.
int32_t Received(uint32_t address, TPCANMessageType type) {
  return static_cast<int32_t>(address | ((type & PCAN_MESSAGE_EXTENDED) ? kExtendedBit : 0u));
}

}  // namespace

int32_t OpenPeak(const CANHardwareChannel& hardware, CANHandle* handle, uint32_t code, bool fd) {
  const auto channel = static_cast<TPCANHandle>(hardware.channel);
  // Frees the channel if this process still has it initialised, as a second initialisation would
  // be refused. The result is ignored because normally there is nothing to free.
  CAN_Uninitialize(channel);
  uint16_t btr0btr1 = 0;
  char bit_rate[kPeakBitRateStringSize] = {};
  can_peak_bit_rate(code, &btr0btr1, bit_rate);
  // Only a classic channel needs the register value; an FD channel is set up from the bit rate
  // string.
  if (!fd && btr0btr1 == 0) {
    LogEntry("PEAK: no bit rate setting for %u bit/s", code);
    return static_cast<int32_t>(PCAN_ERROR_ILLPARAMVAL);
  }
  handle->channelMask = channel;
  const TPCANStatus status = fd ? CAN_InitializeFD(channel, bit_rate) : CAN_Initialize(channel, btr0btr1, 0, 0, 0);
  if (status != PCAN_ERROR_OK) {
    LogStatus("PEAK: CAN_Initialize(FD)", static_cast<int32_t>(status), PeakText);
    // Back to the value ClosePeak also leaves, so a failed opening does not keep naming a channel.
    handle->channelMask = 0xFFFF;
    return static_cast<int32_t>(status);
  }
  LogEntry("PEAK: Initialised OK");
  handle->isOpen = 1;
  handle->vendor = CAN_VENDOR_PEAK;
  return 0;
}

// Each handle gets an event of its own, so that a frame for one channel wakes only its reader.
bool NotifyPeak(CANHandle* handle) {
  // EFD_NONBLOCK makes reading an unsignalled event return at once, and EFD_CLOEXEC keeps programs
  // started by this process from inheriting it.
  const int event = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (event < 0) {
    LogEntry("PEAK CAN Error: CAN_SetValue (no receive event)");
    return false;
  }
  int value = event;
  const TPCANStatus status = CAN_SetValue(handle->channelMask, PCAN_RECEIVE_EVENT, &value, sizeof value);
  if (status != PCAN_ERROR_OK) {
    LogStatus("PEAK CAN Error: CAN_SetValue", static_cast<int32_t>(status), PeakText);
    ::close(event);
    return false;
  }
  // From here the handle owns the descriptor and ClosePeak closes it; on the failure paths above
  // the handle is not touched.
  handle->rxEvent = event;
  return true;
}

bool ReceivePeak(CANHandle* handle, uint32_t timeout_ms, bool fd, const IncomingFrame& frame, bool* pending,
                 int32_t* status) {
  // Waits only when the queue was last found empty. One signal of the event may stand for several
  // frames, so after a successful read the next call reads straight away until the queue is
  // drained.
  if (timeout_ms != 0 && !*pending) WaitForFrames(handle->rxEvent, timeout_ms, true);
  TPCANStatus result = PCAN_ERROR_OK;
  if (fd) {
    TPCANMsgFD message{};
    result = CAN_ReadFD(handle->channelMask, &message, nullptr);
    if (result == PCAN_ERROR_OK) {
      *frame.id = Received(message.ID, message.MSGTYPE);
      *frame.length = kordal::canframe::LengthOfDataLengthCode(message.DLC);
      // The length comes from the FD length code, which is not a byte count above 8: code 13 means
      // 32 bytes.
      std::memcpy(frame.data, message.DATA, *frame.length);
    }
  } else {
    TPCANMsg message{};
    result = CAN_Read(handle->channelMask, &message, nullptr);
    if (result == PCAN_ERROR_OK) {
      *frame.id = Received(message.ID, message.MSGTYPE);
      *frame.length = message.LEN > 8 ? 8 : message.LEN;
      // The length was cut to 8 because a classic message holds no more data than that.
      std::memcpy(frame.data, message.DATA, *frame.length);
    }
  }
  *status = static_cast<int32_t>(result);
  if (result == PCAN_ERROR_OK) return *pending = true, true;
  // An empty queue is not an error, so it gives status 0 and lets the next call wait. Other
  // results keep their code and leave `*pending` unchanged.
  if (result == PCAN_ERROR_QRCVEMPTY) *pending = false, *status = 0;
  return false;
}

int32_t SendPeak(uint16_t channel_mask, const OutgoingFrame& frame) {
  uint32_t address = 0;
  TPCANMessageType type = 0;
  Address(frame.id, &address, &type);
  if (!frame.fd) {
    TPCANMsg message{};
    message.ID = address;
    message.MSGTYPE = type;
    message.LEN = static_cast<uint8_t>(frame.length);
    std::memcpy(message.DATA, frame.data, frame.length);
    return static_cast<int32_t>(CAN_Write(channel_mask, &message));
  }
  TPCANMsgFD message{};
  message.ID = address;
  // The FD and bit rate switch flags are added to the type, so an extended identifier stays marked
  // as such.
  message.MSGTYPE = static_cast<TPCANMessageType>(type | PCAN_MESSAGE_FD | PCAN_MESSAGE_BRS);
  message.DLC = static_cast<uint8_t>(kordal::canframe::DataLengthCodeOf(frame.length));
  std::memcpy(message.DATA, frame.data, frame.length);
  return static_cast<int32_t>(CAN_WriteFD(channel_mask, &message));
}

void ClosePeak(CANHandle* handle) {
  // Uninitialised before the event is closed, so the driver no longer holds a descriptor whose
  // number the system may give to another file.
  const TPCANStatus status = CAN_Uninitialize(handle->channelMask);
  if (status != PCAN_ERROR_OK) {
    char text[kCANStatusTextSize + 1] = {};
    if (PeakText(static_cast<int32_t>(status), text, kCANStatusTextSize)) {
      text[kCANStatusTextSize - 1] = '\0';
      LogEntry("PEAK CAN Error: %s", text);
    } else {
      LogEntry("PEAK CAN Error: %u", status);
    }
  }
  // Descriptor 0 is valid, so -1 stands for no event; resetting it keeps a second close from
  // hitting an unrelated file.
  if (handle->rxEvent >= 0) ::close(handle->rxEvent);
  handle->rxEvent = -1;
  handle->channelMask = 0xFFFF;
}

}  // namespace kordal::can
