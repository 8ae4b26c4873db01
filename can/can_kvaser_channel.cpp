// The Kvaser CANlib half of the CAN channel handle.
#include <cstring>

#include "can/can_drivers.h"
#include "can/can_vendor_channels.h"
#include "daq/log_entry.h"

using kordal::daq::LogEntry;

namespace kordal::can {

namespace {

// Passed to LogStatus as the source of the wording for a status; true only when CANlib supplied a
// text.
bool KvaserText(int32_t status, char* buffer, uint32_t size) { return canGetErrorText(status, buffer, size) == canOK; }

// Bit 31 of a frame id marks an extended identifier. CANlib carries that mark in the message flags
// instead, so receiving and sending convert between the two.
constexpr uint32_t kExtendedBit = 0x80000000u;

// The bus parameters and bus-on of an open CANlib handle; the first failure (logged) ends it.
canStatus GoOnBus(CanHandle channel, long arbitration, long data, bool fd) {
  // The bit rates are set while the channel is still off the bus, because from canBusOn on it
  // takes part in the traffic at whatever rate it has.
  canStatus status = canSetBusParams(channel, arbitration, 0, 0, 0, 0, 0);
  if (status != canOK) return LogStatus("Kvaser: canSetBusParams", status, KvaserText), status;
  if (fd) {
    status = canSetBusParamsFd(channel, data, 0, 0, 0);
    if (status != canOK) return LogStatus("Kvaser: canSetBusParamsFd", status, KvaserText), status;
  }
  status = canBusOn(channel);
  if (status != canOK) LogStatus("Kvaser: canBusOn", status, KvaserText);
  return status;
}

}  // namespace

int32_t OpenKvaser(const CANHardwareChannel& hardware, CANHandle* handle, uint32_t code, bool fd) {
  canInitializeLibrary();
  long arbitration = 0, data = 0;
  // Looked up before the channel is opened, so that an unsupported code returns with nothing to
  // close.
  if (!KvaserBitRates(code, &arbitration, &data)) {
    LogEntry("Kvaser: no bit rate setting for %u bit/s", code);
    return canERR_PARAM;
  }
  const CanHandle channel = canOpenChannel(static_cast<int>(hardware.channel),
                                           fd ? canOPEN_CAN_FD | canOPEN_ACCEPT_VIRTUAL : canOPEN_ACCEPT_VIRTUAL);
  // canOpenChannel returns either a handle from 0 up or a negative status, so the same number
  // serves as the error result.
  if (channel < 0) {
    LogEntry("Kvaser: canOpenChannel (%d)", channel);
    return channel;
  }
  const canStatus status = GoOnBus(channel, arbitration, data, fd);
  if (status != canOK) {
    // The handle CANlib gave would otherwise stay open until the process ends.
    canClose(channel);
    return status;
  }
  // The handle is filled in only once the channel is on the bus; every failure above leaves it as
  // the caller passed it.
  handle->kvaserHandle = channel;
  LogEntry("Kvaser: Initialised OK");
  handle->isOpen = 1;
  handle->vendor = CAN_VENDOR_KVASER;
  return canOK;
}

// Returns true only with a frame stored. `*pending` becomes false on an empty queue or a hardware
// error, and keeps its value on other errors.
bool ReceiveKvaser(CANHandle* handle, uint32_t timeout_ms, const IncomingFrame& frame, bool* pending, int32_t* status) {
  long id = 0;
  unsigned int length = 0, flags = 0;
  unsigned long time = 0;
  const canStatus result = timeout_ms != 0
                               ? canReadWait(handle->kvaserHandle, &id, frame.data, &length, &flags, &time, timeout_ms)
                               : canRead(handle->kvaserHandle, &id, frame.data, &length, &flags, &time);
  *status = result;
  if (result == canOK) {
    *frame.id = static_cast<int32_t>(static_cast<uint32_t>(id) | ((flags & canMSG_EXT) ? kExtendedBit : 0u));
    *frame.length = length > kCANFrameBufferSize ? kCANFrameBufferSize : length;
    *pending = true;
    return true;
  }
  // An empty queue is a normal outcome, so it is reported as status 0.
  if (result == canERR_NOMSG) {
    *pending = false;
    *status = 0;
  } else if (result == canERR_HARDWARE) {
    // Spends the timeout here, so that a caller reading in a loop does not spin on a failing
    // device.
    SleepFor(timeout_ms);
    *pending = false;
  }
  return false;
}

int32_t SendKvaser(const CANHandle& handle, const OutgoingFrame& frame) {
  const bool extended = (static_cast<uint32_t>(frame.id) & kExtendedBit) != 0;
  unsigned int flags = extended ? canMSG_EXT : canMSG_STD;
  if (frame.fd) flags |= canFDMSG_FDF | canFDMSG_BRS;
  // The mark is stripped because CANlib wants the bare identifier: 0x98FF0001 goes out as
  // 0x18FF0001 with canMSG_EXT. canWrite only queues the frame, so canOK does not mean it reached
  // the bus.
  return canWrite(handle.kvaserHandle, static_cast<long>(static_cast<uint32_t>(frame.id) & ~kExtendedBit),
                  const_cast<uint8_t*>(frame.data), frame.length, flags);
}

void CloseKvaser(CANHandle* handle) {
  const canStatus off = canBusOff(handle->kvaserHandle);
  if (off != canOK) LogStatus("Kvaser CAN Error: canBusOff", off, KvaserText);
  // Closed after a failed bus-off too: the handle would otherwise stay taken until the process ends.
  const canStatus closed = canClose(handle->kvaserHandle);
  if (closed != canOK) LogStatus("Kvaser CAN Error: canClose", closed, KvaserText);
  handle->kvaserHandle = -1;
}

}  // namespace kordal::can
