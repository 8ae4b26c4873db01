// The Vector XL half of the CAN channel handle.
#include <cstdint>
#include <cstring>

#include "can/can_drivers.h"
#include "can/can_vendor_channels.h"
#include "daq/log_entry.h"
#include "platform/can/can_frame_length.h"

using kordal::daq::LogEntry;

namespace kordal::can {

namespace {

char kApplicationName[] = "KordalRT";

bool VectorText(int32_t status, char* buffer, uint32_t size) {
  return can_vector_error_text(static_cast<uint16_t>(status), buffer, size) == 0;
}

// The 16-bit Vector status as the status outputs carry it.
int32_t Widened(XLstatus status) { return static_cast<int32_t>(status); }

XLstatus SetBitRate(XLportHandle port, XLaccess mask, uint32_t code, bool fd) {
  uint32_t arbitration = 0, data = 0;
  can_fd_bit_rates(code, &arbitration, &data);
  if (!fd) return xlCanSetChannelBitrate(port, mask, arbitration);
  XLcanFdConf configuration{};
  configuration.arbitrationBitRate = arbitration;
  configuration.sjwAbr = 2;
  configuration.tseg1Abr = 6;
  configuration.tseg2Abr = 3;
  configuration.dataBitRate = data;
  configuration.sjwDbr = 2;
  configuration.tseg1Dbr = 6;
  configuration.tseg2Dbr = 3;
  return xlCanFdSetConfiguration(port, mask, &configuration);
}

// The port's bit rate (with init access) and activation; the first failure (logged) ends it.
XLstatus ConfigurePort(XLportHandle port, XLaccess mask, XLaccess permission, uint32_t code, bool fd) {
  XLstatus status = XL_SUCCESS;
  if (permission == mask) {
    status = SetBitRate(port, mask, code, fd);
    if (status != XL_SUCCESS) return LogStatus("Vector: xlCanSetChannelBitrate", status, VectorText), status;
  } else {
    LogEntry("Vector: xlOpenPort opening without init access (Channel mask and permission mask differ: %02llX %02llX)",
             static_cast<unsigned long long>(mask), static_cast<unsigned long long>(permission));
  }
  status = xlActivateChannel(port, mask, XL_BUS_TYPE_CAN, 0);
  if (status != XL_SUCCESS) LogStatus("Vector: xlActivateChannel", status, VectorText);
  return status;
}

// Opens a port on `mask`; XL_SUCCESS with the port and permission mask, or the failure (logged).
XLstatus OpenPort(XLaccess mask, bool fd, XLportHandle* port, XLaccess* permission) {
  *permission = mask;
  const XLstatus status = xlOpenPort(port, kApplicationName, mask, permission, fd ? 16384 : 4096,
                                     fd ? XL_INTERFACE_VERSION_V4 : XL_INTERFACE_VERSION, XL_BUS_TYPE_CAN);
  if (status != XL_SUCCESS) {
    LogStatus("Vector: xlOpenPort", status, VectorText);
    *port = XL_INVALID_PORTHANDLE;
    return status;
  }
  if (*port == XL_INVALID_PORTHANDLE) {
    LogEntry("Vector: xlOpenPort (Port Handle Invalid %02lX)", static_cast<unsigned long>(*port));
    return XL_ERR_INVALID_HANDLE;
  }
  return XL_SUCCESS;
}

}  // namespace

int32_t OpenVector(const CANHardwareChannel& hardware, CANHandle* handle, uint32_t code, bool fd) {
  XLstatus status = xlOpenDriver();
  if (status != XL_SUCCESS) {
    if (can_vector_error_text(static_cast<uint16_t>(status), nullptr, 0) == 0) {
      LogStatus("Vector: xlOpenDriver", status, VectorText);
    } else {
      LogEntry("Vector: xlOpenDriver(%d)", status);
    }
    return Widened(status);
  }
  const XLaccess mask = hardware.channel;
  XLportHandle port = XL_INVALID_PORTHANDLE;
  XLaccess permission = mask;
  status = OpenPort(mask, fd, &port, &permission);
  if (status == XL_SUCCESS) status = ConfigurePort(port, mask, permission, code, fd);
  if (status != XL_SUCCESS) {
    // What the attempt obtained goes back: the port, then the driver it opened.
    if (port != XL_INVALID_PORTHANDLE) xlClosePort(port);
    xlCloseDriver();
    return Widened(status);
  }
  handle->vectorPort = static_cast<int32_t>(port);
  handle->channelMask = static_cast<uint16_t>(mask & 0xFFFF);
  LogEntry("Vector: Initialised OK");
  handle->isOpen = 1;
  handle->vendor = CAN_VENDOR_VECTOR;
  return XL_SUCCESS;
}

bool NotifyVector(CANHandle* handle) {
  XLhandle notification = nullptr;
  const XLstatus status = xlSetNotification(handle->vectorPort, &notification, 1);
  if (status != XL_SUCCESS) {
    LogStatus("Vector CAN Error: xlSetNotification", status, VectorText);
    return false;
  }
  if (notification == nullptr) {
    LogEntry("xlSetNotification returned NULL handle");
    return true;
  }
  handle->rxEvent = static_cast<int>(reinterpret_cast<intptr_t>(notification));
  return true;
}

bool ReceiveVector(CANHandle* handle, uint32_t timeout_ms, bool fd, const IncomingFrame& frame, bool* pending,
                   int32_t* status) {
  if (handle->vectorPort == -1) {
    *status = XL_ERR_INVALID_PORT;
    *pending = false;
    SleepFor(timeout_ms);
    return false;
  }
  if (timeout_ms != 0 && !*pending) WaitForFrames(handle->rxEvent, timeout_ms, false);
  XLevent event{};
  unsigned int count = 1;
  const XLstatus result = xlReceive(handle->vectorPort, &count, &event);
  *status = Widened(result);
  if (result == XL_ERR_QUEUE_IS_EMPTY) {
    *pending = false;
    *status = 0;
    return false;
  }
  *pending = true;
  if (result != XL_SUCCESS || event.tag != XL_RECEIVE_MSG) return false;
  const uint32_t limit = fd ? kCANFrameBufferSize : 8;
  const uint32_t length = event.tagData.msg.dlc > limit ? limit : event.tagData.msg.dlc;
  *frame.id = static_cast<int32_t>(event.tagData.msg.id);
  *frame.length = length;
  std::memcpy(frame.data, event.tagData.msg.data, length);
  return true;
}

int32_t SendVector(const CANHandle& handle, uint16_t channel_mask, const OutgoingFrame& frame, bool* sent) {
  *sent = false;
  if (handle.vectorPort == -1) return XL_ERR_INVALID_PORT;
  const XLaccess mask = channel_mask;
  if (!frame.fd) {
    XLevent event{};
    event.tag = XL_TRANSMIT_MSG;
    event.tagData.msg.id = static_cast<uint32_t>(frame.id);
    event.tagData.msg.dlc = static_cast<unsigned short>(frame.length);
    std::memcpy(event.tagData.msg.data, frame.data, frame.length);
    unsigned int count = 1;
    const XLstatus status = xlCanTransmit(handle.vectorPort, mask, &count, &event);
    *sent = status == XL_SUCCESS && count == 1;
    return Widened(status);
  }
  XLcanTxEvent event{};
  event.tag = XL_CAN_EV_TAG_TX_MSG;
  event.tagData.canMsg.canId = static_cast<uint32_t>(frame.id);
  event.tagData.canMsg.msgFlags = XL_CAN_TXMSG_FLAG_EDL | XL_CAN_TXMSG_FLAG_BRS;
  event.tagData.canMsg.dlc = static_cast<unsigned char>(kordal::canframe::DataLengthCodeOf(frame.length));
  std::memcpy(event.tagData.canMsg.data, frame.data, frame.length);
  unsigned int count = 0;
  const XLstatus status = xlCanTransmitEx(handle.vectorPort, mask, 1, &count, &event);
  *sent = status == XL_SUCCESS && count == 1;
  return Widened(status);
}

void CloseVector(CANHandle* handle) {
  const XLaccess mask = handle->channelMask;
  XLstatus status = xlDeactivateChannel(handle->vectorPort, mask);
  if (status != XL_SUCCESS) LogStatus("Vector CAN Error: xlDeactivateChannel", status, VectorText);
  status = xlClosePort(handle->vectorPort);
  if (status != XL_SUCCESS) LogStatus("Vector CAN Error: xlClosePort", status, VectorText);
  status = xlCloseDriver();
  if (status != XL_SUCCESS) LogStatus("Vector CAN Error: xlCloseDriver", status, VectorText);
  handle->vectorPort = -1;
  // The notification belongs to the port the driver closed.
  handle->rxEvent = -1;
}

}  // namespace kordal::can
