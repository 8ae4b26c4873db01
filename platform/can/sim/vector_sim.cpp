// Vector XL Driver Library, simulated.
#include <cstdio>
#include <cstring>

#include "platform/can/sim/sim_export.h"

using namespace kordal::cansim;

CANSIM_EXPORT XLstatus xlActivateChannel(XLportHandle, XLaccess, unsigned int, unsigned int) { return XL_SUCCESS; }
CANSIM_EXPORT XLstatus xlCanFdSetConfiguration(XLportHandle, XLaccess, XLcanFdConf*) { return XL_SUCCESS; }
CANSIM_EXPORT XLstatus xlCanSetChannelBitrate(XLportHandle, XLaccess, unsigned long) { return XL_SUCCESS; }
CANSIM_EXPORT XLstatus xlCanTransmit(XLportHandle, XLaccess, unsigned int*, void*) { return XL_SUCCESS; }
CANSIM_EXPORT XLstatus xlCloseDriver(void) { return XL_SUCCESS; }
CANSIM_EXPORT XLstatus xlClosePort(XLportHandle) { return XL_SUCCESS; }
CANSIM_EXPORT XLstatus xlDeactivateChannel(XLportHandle, XLaccess) { return XL_SUCCESS; }
CANSIM_EXPORT XLaccess xlGetChannelMask(int, int, int) { return 0; }
CANSIM_EXPORT XLstatus xlGetDriverConfig(XLdriverConfig* pDriverConfig) {
  int32_t status = XL_SUCCESS;
  if (Failing("xlGetDriverConfig", &status)) return static_cast<XLstatus>(status);
  if (pDriverConfig == nullptr) return XL_ERROR;
  std::memset(pDriverConfig, 0, sizeof *pDriverConfig);
  pDriverConfig->dllVersion = kVectorVersion;
  std::vector<VectorChannel> channels;
  {
    Control& control = TheControl();
    std::lock_guard lock(control.mutex);
    channels = control.vector;
  }
  // Vector has no SocketCAN driver: it lists only the interfaces of drivers no vendor owns,
  // when the setting gives them to Vector.
  for (const SocketCANInterface& interface : HostInterfaces(kVendorVector))
    channels.push_back(VectorChannel{interface.name, XLaccess{1} << (channels.size() % 64), XL_BUS_COMPATIBLE_CAN});
  for (const VectorChannel& c : channels) {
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
  return Failing("xlOpenDriver", &status) ? static_cast<XLstatus>(status) : XL_SUCCESS;
}
CANSIM_EXPORT XLstatus xlOpenPort(XLportHandle* pPortHandle, char*, XLaccess, XLaccess*, unsigned int, unsigned int,
                                  unsigned int) {
  if (pPortHandle != nullptr) *pPortHandle = 1;
  return XL_SUCCESS;
}
CANSIM_EXPORT XLstatus xlReceive(XLportHandle, unsigned int* pEventCount, XLevent*) {
  if (pEventCount != nullptr) *pEventCount = 0;
  return XL_SUCCESS;
}
CANSIM_EXPORT XLstatus xlSetNotification(XLportHandle, XLhandle*, int) { return XL_SUCCESS; }
CANSIM_EXPORT XLstatus xlCanTransmitEx(XLportHandle, XLaccess, unsigned int msgCnt, unsigned int* pMsgCntSent,
                                       XLcanTxEvent*) {
  if (pMsgCntSent != nullptr) *pMsgCntSent = msgCnt;
  return XL_SUCCESS;
}
