// Vector XL Driver Library, simulated.
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "platform/can/can_frame_length.h"
#include "platform/can/sim/sim_export.h"

using namespace kordal::cansim;
using kordal::canframe::DataLengthCodeOf;
using kordal::canframe::LengthOfDataLengthCode;

namespace {

constexpr XLstatus kInvalidChannelMask = 204;
constexpr XLstatus kInitAccessMissing = 158;
constexpr XLstatus kHardwareNotPresent = 129;

// The described channels, then the host's SocketCAN interfaces that the setting gives to
// Vector (Vector has no SocketCAN driver of its own), each on the next bit of the masks.
std::vector<VectorChannel> Channels() {
  std::vector<VectorChannel> channels;
  {
    Control& control = TheControl();
    std::lock_guard lock(control.mutex);
    channels = control.vector;
  }
  for (const SocketCANInterface& interface : HostInterfaces(kVendorVector))
    channels.push_back(VectorChannel{interface.name, XLaccess{1} << (channels.size() % 64), XL_BUS_COMPATIBLE_CAN});
  return channels;
}

// The ports open with init access, by port, with their access masks; and the notification
// descriptor of each port that asked for one. Guarded by the Control's mutex.
std::map<int64_t, XLaccess>& InitAccess() {
  static std::map<int64_t, XLaccess> ports;
  return ports;
}
std::map<int64_t, int>& Notifications() {
  static std::map<int64_t, int> descriptors;
  return descriptors;
}

// Whether a port other than a closed one holds init access to `mask`.
bool InitAccessTaken(XLaccess mask) {
  for (auto port = InitAccess().begin(); port != InitAccess().end();) {
    if (!HubIsOpen(port->first)) {
      port = InitAccess().erase(port);
      continue;
    }
    if (port->second == mask) return true;
    ++port;
  }
  return false;
}

// The status of a call on `port`: the injected failure, or a port that is not open.
bool PortFails(const char* function, XLportHandle port, XLstatus* status) {
  int32_t failure = XL_SUCCESS;
  if (Failing(function, port, kAnyArgument, &failure)) return *status = static_cast<XLstatus>(failure), true;
  if (!HubIsOpen(port)) return *status = XL_ERR_INVALID_PORT, true;
  return false;
}

void TakeNotification(XLportHandle port) {
  int fd = -1;
  {
    Control& control = TheControl();
    std::lock_guard lock(control.mutex);
    const auto notification = Notifications().find(port);
    if (notification != Notifications().end()) fd = notification->second;
  }
  if (fd < 0) return;
  uint64_t count = 0;
  [[maybe_unused]] const ssize_t taken = ::read(fd, &count, sizeof count);
}

bool HoldsInitAccess(XLportHandle port) {
  Control& control = TheControl();
  std::lock_guard lock(control.mutex);
  return InitAccess().count(port) == 1;
}

XLstatus Send(XLportHandle port, unsigned int id, bool fd, uint32_t length, const unsigned char* data) {
  HubFrame frame;
  frame.id = id & ~XL_CAN_EXT_MSG_ID;
  frame.extended = (id & XL_CAN_EXT_MSG_ID) != 0;
  frame.fd = fd;
  if (length > (fd ? 64u : 8u)) return 513;  // XL_ERR_INVALID_DLC
  frame.length = length;
  std::memcpy(frame.data, data, length);
  return HubSend(port, frame) ? XL_SUCCESS : XL_ERR_INVALID_PORT;
}

}  // namespace

CANSIM_EXPORT XLstatus xlActivateChannel(XLportHandle portHandle, XLaccess, unsigned int, unsigned int) {
  XLstatus status = XL_SUCCESS;
  if (PortFails("xlActivateChannel", portHandle, &status)) return status;
  RecordCall("xlActivateChannel %ld", portHandle);
  return XL_SUCCESS;
}
CANSIM_EXPORT XLstatus xlCanFdSetConfiguration(XLportHandle portHandle, XLaccess, XLcanFdConf* pCanFdConf) {
  XLstatus status = XL_SUCCESS;
  if (PortFails("xlCanFdSetConfiguration", portHandle, &status)) return status;
  if (!HoldsInitAccess(portHandle)) return kInitAccessMissing;
  if (pCanFdConf == nullptr) return XL_ERROR;
  RecordCall("xlCanFdSetConfiguration %u %u", pCanFdConf->arbitrationBitRate, pCanFdConf->dataBitRate);
  HubSetBitRate(portHandle, pCanFdConf->arbitrationBitRate, pCanFdConf->dataBitRate);
  return XL_SUCCESS;
}
CANSIM_EXPORT XLstatus xlCanSetChannelBitrate(XLportHandle portHandle, XLaccess, unsigned long bitrate) {
  XLstatus status = XL_SUCCESS;
  if (PortFails("xlCanSetChannelBitrate", portHandle, &status)) return status;
  if (!HoldsInitAccess(portHandle)) return kInitAccessMissing;
  RecordCall("xlCanSetChannelBitrate %lu", bitrate);
  HubSetBitRate(portHandle, static_cast<uint32_t>(bitrate), 0);
  return XL_SUCCESS;
}
CANSIM_EXPORT XLstatus xlCanTransmit(XLportHandle portHandle, XLaccess, unsigned int* messageCount, void* pMessages) {
  XLstatus status = XL_SUCCESS;
  if (PortFails("xlCanTransmit", portHandle, &status)) return status;
  if (messageCount == nullptr || pMessages == nullptr) return XL_ERROR;
  const auto* events = static_cast<const XLevent*>(pMessages);
  unsigned int sent = 0;
  for (; sent < *messageCount; ++sent) {
    const s_xl_can_msg& msg = events[sent].tagData.msg;
    if (events[sent].tag != XL_TRANSMIT_MSG) return 132;  // XL_ERR_INVALID_TAG
    status = Send(portHandle, msg.id, false, msg.dlc, msg.data);
    if (status != XL_SUCCESS) break;
  }
  *messageCount = sent;
  return status;
}
CANSIM_EXPORT XLstatus xlCloseDriver(void) {
  int32_t status = XL_SUCCESS;
  if (Failing("xlCloseDriver", &status)) return static_cast<XLstatus>(status);
  RecordCall("xlCloseDriver");
  return XL_SUCCESS;
}
CANSIM_EXPORT XLstatus xlClosePort(XLportHandle portHandle) {
  XLstatus status = XL_SUCCESS;
  if (PortFails("xlClosePort", portHandle, &status)) return status;
  HubClose(portHandle);
  Control& control = TheControl();
  std::lock_guard lock(control.mutex);
  InitAccess().erase(portHandle);
  const auto notification = Notifications().find(portHandle);
  if (notification != Notifications().end()) {
    ::close(notification->second);
    Notifications().erase(notification);
  }
  RecordCall("xlClosePort %ld", portHandle);
  return XL_SUCCESS;
}
CANSIM_EXPORT XLstatus xlDeactivateChannel(XLportHandle portHandle, XLaccess) {
  XLstatus status = XL_SUCCESS;
  if (PortFails("xlDeactivateChannel", portHandle, &status)) return status;
  RecordCall("xlDeactivateChannel %ld", portHandle);
  return XL_SUCCESS;
}
CANSIM_EXPORT XLaccess xlGetChannelMask(int, int, int) { return 0; }
CANSIM_EXPORT XLstatus xlGetDriverConfig(XLdriverConfig* pDriverConfig) {
  int32_t status = XL_SUCCESS;
  if (Failing("xlGetDriverConfig", &status)) return static_cast<XLstatus>(status);
  if (pDriverConfig == nullptr) return XL_ERROR;
  std::memset(pDriverConfig, 0, sizeof *pDriverConfig);
  pDriverConfig->dllVersion = kVectorVersion;
  for (const VectorChannel& c : Channels()) {
    if (pDriverConfig->channelCount == XL_CONFIG_MAX_CHANNELS) break;
    XLchannelConfig& record = pDriverConfig->channel[pDriverConfig->channelCount];
    std::snprintf(record.name, sizeof record.name, "%s", c.name.c_str());
    record.channelIndex = static_cast<uint8_t>(pDriverConfig->channelCount);
    record.channelMask = c.mask;
    record.channelBusCapabilities = c.bus_capabilities;
    ++pDriverConfig->channelCount;
  }
  return XL_SUCCESS;
}
CANSIM_EXPORT XLstatus xlOpenDriver(void) {
  int32_t status = XL_SUCCESS;
  if (Failing("xlOpenDriver", &status)) return static_cast<XLstatus>(status);
  RecordCall("xlOpenDriver");
  return XL_SUCCESS;
}
// The first port of a channel gets init access (its permission mask is the access mask), a
// later one none (0).
CANSIM_EXPORT XLstatus xlOpenPort(XLportHandle* pPortHandle, char*, XLaccess accessMask, XLaccess* pPermissionMask,
                                  unsigned int rxQueueSize, unsigned int xlInterfaceVersion, unsigned int) {
  int32_t failure = XL_SUCCESS;
  if (Failing("xlOpenPort", static_cast<int64_t>(accessMask), kAnyArgument, &failure))
    return static_cast<XLstatus>(failure);
  if (pPortHandle == nullptr) return XL_ERROR;
  Control& control = TheControl();
  std::lock_guard lock(control.mutex);
  // The channels past the described ones are the host's SocketCAN interfaces.
  const std::vector<VectorChannel> channels = Channels();
  size_t index = 0;
  while (index < channels.size() && channels[index].mask != accessMask) ++index;
  if (index == channels.size()) return kInvalidChannelMask;
  const bool fd = xlInterfaceVersion == XL_INTERFACE_VERSION_V4;
  const int64_t port = index < control.vector.size() ? HubOpen(std::to_string(accessMask), "")
                                                     : HubOpenSocket(channels[index].name, fd, "");
  if (port == 0) return kHardwareNotPresent;
  *pPortHandle = static_cast<XLportHandle>(port);
  InitAccess().erase(*pPortHandle);  // a port number the Control's Clear gave out again
  const bool init_access = !InitAccessTaken(accessMask);
  if (init_access) InitAccess()[*pPortHandle] = accessMask;
  if (pPermissionMask != nullptr) *pPermissionMask = init_access ? accessMask : 0;
  RecordCall("xlOpenPort 0x%llX %u %u", static_cast<unsigned long long>(accessMask), rxQueueSize, xlInterfaceVersion);
  return XL_SUCCESS;
}
CANSIM_EXPORT XLstatus xlReceive(XLportHandle portHandle, unsigned int* pEventCount, XLevent* pEventList) {
  XLstatus status = XL_SUCCESS;
  if (PortFails("xlReceive", portHandle, &status)) return status;
  if (pEventCount == nullptr || pEventList == nullptr || *pEventCount == 0) return XL_ERROR;
  HubFrame frame;
  int got = HubReceive(portHandle, 0, &frame, nullptr);
  if (got == 0) {
    // The notification stays readable exactly while frames wait: taken back once the queue is
    // empty, then the queue looked at again for a frame that came meanwhile.
    TakeNotification(portHandle);
    got = HubReceive(portHandle, 0, &frame, nullptr);
  }
  if (got == -2) return XL_ERR_INVALID_HANDLE;  // the SocketCAN interface is gone
  if (got != 1) {
    *pEventCount = 0;
    return XL_ERR_QUEUE_IS_EMPTY;
  }
  *pEventCount = 1;
  XLevent& event = pEventList[0];
  std::memset(&event, 0, sizeof event);
  event.tag = XL_RECEIVE_MSG;
  event.tagData.msg.id = frame.id | (frame.extended ? XL_CAN_EXT_MSG_ID : 0u);
  event.tagData.msg.dlc = static_cast<unsigned short>(frame.length);
  std::memcpy(event.tagData.msg.data, frame.data, frame.length);
  return XL_SUCCESS;
}
CANSIM_EXPORT XLstatus xlSetNotification(XLportHandle portHandle, XLhandle* pHandle, int) {
  XLstatus status = XL_SUCCESS;
  if (PortFails("xlSetNotification", portHandle, &status)) return status;
  if (pHandle == nullptr) return XL_ERROR;
  // A SocketCAN port's socket is readable exactly while frames wait.
  const int socket = HubSocket(portHandle);
  if (socket >= 0) {
    *pHandle = reinterpret_cast<XLhandle>(static_cast<intptr_t>(socket));
    return XL_SUCCESS;
  }
  Control& control = TheControl();
  std::lock_guard lock(control.mutex);
  auto notification = Notifications().find(portHandle);
  if (notification == Notifications().end()) {
    const int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd < 0) return 138;  // XL_ERR_NO_SYSTEM_RESOURCES
    notification = Notifications().emplace(portHandle, fd).first;
  }
  HubNotify(portHandle, notification->second);
  *pHandle = reinterpret_cast<XLhandle>(static_cast<intptr_t>(notification->second));
  return XL_SUCCESS;
}
CANSIM_EXPORT XLstatus xlCanTransmitEx(XLportHandle portHandle, XLaccess, unsigned int msgCnt, unsigned int* pMsgCntSent,
                                       XLcanTxEvent* pXlCanTxEvt) {
  XLstatus status = XL_SUCCESS;
  if (PortFails("xlCanTransmitEx", portHandle, &status)) return status;
  if (pXlCanTxEvt == nullptr && msgCnt > 0) return XL_ERROR;
  unsigned int sent = 0;
  for (; sent < msgCnt; ++sent) {
    const XL_CAN_TX_MSG& msg = pXlCanTxEvt[sent].tagData.canMsg;
    if (pXlCanTxEvt[sent].tag != XL_CAN_EV_TAG_TX_MSG) return 132;  // XL_ERR_INVALID_TAG
    const bool fd = (msg.msgFlags & XL_CAN_TXMSG_FLAG_EDL) != 0;
    status = Send(portHandle, msg.canId, fd, LengthOfDataLengthCode(msg.dlc), msg.data);
    if (status != XL_SUCCESS) break;
  }
  if (pMsgCntSent != nullptr) *pMsgCntSent = sent;
  return status;
}
