// Kvaser CANlib, simulated.
#include <cstdio>
#include <cstring>

#include "platform/can/sim/sim_export.h"

using namespace kordal::cansim;

namespace {

// The described channels, then the host's SocketCAN interfaces of Kvaser, each named after
// its interface so that it keeps its name when the kernel numbers it anew.
std::vector<KvaserChannel> Channels() {
  std::vector<KvaserChannel> channels;
  {
    Control& control = TheControl();
    std::lock_guard lock(control.mutex);
    channels = control.kvaser;
  }
  for (const SocketCANInterface& interface : HostInterfaces(kVendorKvaser))
    channels.push_back(KvaserChannel{"", interface.name, 0, 0, 0});
  return channels;
}

canStatus CopyNumber(uint32_t value, void* buffer, size_t bufsize) {
  if (buffer == nullptr || bufsize < sizeof value) return canERR_PARAM;
  std::memcpy(buffer, &value, sizeof value);
  return canOK;
}

canStatus CopyText(const std::string& text, void* buffer, size_t bufsize) {
  if (buffer == nullptr || bufsize == 0) return canERR_PARAM;
  std::snprintf(static_cast<char*>(buffer), bufsize, "%s", text.c_str());
  return canOK;
}

int ChannelCount(const char* function, int* channelCount) {
  int32_t status = canOK;
  if (Failing(function, &status)) return status;
  if (channelCount == nullptr) return canERR_PARAM;
  *channelCount = static_cast<int>(Channels().size());
  return canOK;
}

}  // namespace

CANSIM_EXPORT canStatus canBusOff(const CanHandle) { return canOK; }
CANSIM_EXPORT canStatus canBusOn(const CanHandle) { return canOK; }
CANSIM_EXPORT canStatus canClose(const CanHandle) { return canOK; }
CANSIM_EXPORT canStatus canGetChannelData(int channel, int item, void* buffer, size_t bufsize) {
  int32_t status = canOK;
  if (Failing("canGetChannelData", channel, item, &status)) return status;
  const std::vector<KvaserChannel> channels = Channels();
  if (channel < 0 || static_cast<size_t>(channel) >= channels.size()) return canERR_NOTFOUND;
  const KvaserChannel& c = channels[static_cast<size_t>(channel)];
  switch (item) {
    case canCHANNELDATA_CHANNEL_CAP: return CopyNumber(c.capabilities, buffer, bufsize);
    case canCHANNELDATA_CARD_NUMBER: return CopyNumber(c.card, buffer, bufsize);
    case canCHANNELDATA_CHAN_NO_ON_CARD: return CopyNumber(c.number_on_card, buffer, bufsize);
    case canCHANNELDATA_CHANNEL_NAME: return CopyText(c.name, buffer, bufsize);
    case canCHANNELDATA_DEVDESCR_ASCII: return CopyText(c.description, buffer, bufsize);
    default: return canERR_PARAM;
  }
}
CANSIM_EXPORT canStatus canGetErrorText(canStatus err, char* buf, unsigned int bufsiz) {
  // A driver may fill the whole buffer and leave it unterminated.
  if (err == kUnterminatedTextStatus && buf != nullptr) {
    std::memset(buf, 'K', bufsiz);
    return canOK;
  }
  int32_t status = canOK;
  if (Failing("canGetErrorText", err, kAnyArgument, &status)) return status;
  if (buf != nullptr && bufsiz > 0) std::snprintf(buf, bufsiz, "Simulated status %d", err);
  return canOK;
}
CANSIM_EXPORT canStatus canGetNumberOfChannels(int* channelCount) {
  return ChannelCount("canGetNumberOfChannels", channelCount);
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
CANSIM_EXPORT canStatus canEnumHardwareEx(int* channelCount) { return ChannelCount("canEnumHardwareEx", channelCount); }
