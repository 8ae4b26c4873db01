// Kvaser CANlib, simulated.
#include <cstdio>
#include <cstring>

#include "platform/can/sim/sim_export.h"

using namespace kordal::cansim;

CANSIM_EXPORT canStatus canBusOff(const CanHandle) { return canOK; }
CANSIM_EXPORT canStatus canBusOn(const CanHandle) { return canOK; }
CANSIM_EXPORT canStatus canClose(const CanHandle) { return canOK; }
CANSIM_EXPORT canStatus canGetChannelData(int, int, void* buffer, size_t bufsize) {
  if (buffer != nullptr && bufsize > 0) std::snprintf(static_cast<char*>(buffer), bufsize, "Kvaser Virtual CAN");
  return canOK;
}
CANSIM_EXPORT canStatus canGetErrorText(canStatus err, char* buf, unsigned int bufsiz) {
  // A driver may fill the whole buffer and leave it unterminated.
  if (err == kUnterminatedTextStatus && buf != nullptr) {
    std::memset(buf, 'K', bufsiz);
    return canOK;
  }
  if (buf != nullptr && bufsiz > 0) std::snprintf(buf, bufsiz, "Simulated status %d", err);
  return canOK;
}
CANSIM_EXPORT canStatus canGetNumberOfChannels(int* channelCount) {
  if (channelCount != nullptr) *channelCount = kSimulatedChannels;
  return canOK;
}
CANSIM_EXPORT void canInitializeLibrary(void) {}
CANSIM_EXPORT CanHandle canOpenChannel(int channel, int) { return channel; }
CANSIM_EXPORT canStatus canSetBusParams(const CanHandle, long, unsigned int, unsigned int, unsigned int, unsigned int,
                                        unsigned int) {
  return canOK;
}
CANSIM_EXPORT canStatus canWrite(const CanHandle, long, void*, unsigned int, unsigned int) { return canOK; }
CANSIM_EXPORT canStatus canRead(const CanHandle, long*, void*, unsigned int*, unsigned int*, unsigned long*) {
  return canOK;
}
CANSIM_EXPORT canStatus canReadWait(const CanHandle, long*, void*, unsigned int*, unsigned int*, unsigned long*,
                                    unsigned long) {
  return canOK;
}
CANSIM_EXPORT unsigned int canGetVersionEx(unsigned int itemCode) {
  switch (itemCode) {
    case canVERSION_CANLIB32_VERSION: return kKvaserMajor << 8 | kKvaserMinor;
    case canVERSION_CANLIB32_PRODVER: return kKvaserMajor << 8 | kKvaserMinor;
    case canVERSION_CANLIB32_PRODVER32: return kKvaserMajor << 16 | kKvaserMinor << 8;
    default: return 0;
  }
}
CANSIM_EXPORT canStatus canSetBusParamsFd(const CanHandle, long, unsigned int, unsigned int, unsigned int) {
  return canOK;
}
CANSIM_EXPORT canStatus canEnumHardwareEx(int* channelCount) {
  if (channelCount != nullptr) *channelCount = kSimulatedChannels;
  return canOK;
}
