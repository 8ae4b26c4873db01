// Vector XL Driver Library, simulated.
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
  if (pDriverConfig == nullptr) return XL_ERROR;
  std::memset(pDriverConfig, 0, sizeof *pDriverConfig);
  pDriverConfig->dllVersion = kVectorVersion;
  return XL_SUCCESS;
}
CANSIM_EXPORT XLstatus xlOpenDriver(void) { return XL_SUCCESS; }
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
