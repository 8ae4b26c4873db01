// Kvaser CANlib, simulated.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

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

#define canERR_INVHANDLE (-10)

namespace {

// The status of a call on handle `hnd`: the injected failure, or an unknown handle.
bool HandleFails(const char* function, CanHandle hnd, canStatus* status) {
  int32_t failure = canOK;
  if (Failing(function, hnd, kAnyArgument, &failure)) return *status = failure, true;
  if (!HubIsOpen(hnd)) return *status = canERR_INVHANDLE, true;
  return false;
}

canStatus Read(const char* function, CanHandle hnd, long* id, void* msg, unsigned int* dlc, unsigned int* flag,
               unsigned long* time, unsigned long timeout) {
  canStatus status = canOK;
  if (HandleFails(function, hnd, &status)) return status;
  HubFrame frame;
  const int got = HubReceive(hnd, static_cast<uint32_t>(timeout), &frame, nullptr);
  if (got == -2) return canERR_HARDWARE;  // the SocketCAN interface is gone
  if (got < 0) return canERR_INVHANDLE;
  if (got == 0) return canERR_NOMSG;
  if (id != nullptr) *id = static_cast<long>(frame.id);
  if (msg != nullptr) std::memcpy(msg, frame.data, frame.length);
  if (dlc != nullptr) *dlc = frame.length;
  if (flag != nullptr) *flag = (frame.extended ? canMSG_EXT : canMSG_STD) | (frame.fd ? canFDMSG_FDF | canFDMSG_BRS : 0u);
  if (time != nullptr) *time = 0;
  return canOK;
}

// The bit rate of a predefined constant; 0 for another value.
uint32_t RateOf(long constant) {
  switch (constant) {
    case canBITRATE_1M: return 1000000;
    case canBITRATE_500K: return 500000;
    case canBITRATE_250K: return 250000;
    case canBITRATE_125K: return 125000;
    case canBITRATE_100K: return 100000;
    case canBITRATE_62K: return 62500;
    case canBITRATE_50K: return 50000;
    case canBITRATE_83K: return 83333;
    case canBITRATE_10K: return 10000;
    case canFD_BITRATE_500K_80P: return 500000;
    case canFD_BITRATE_1M_80P: return 1000000;
    case canFD_BITRATE_2M_80P: return 2000000;
    case canFD_BITRATE_4M_80P: return 4000000;
    case canFD_BITRATE_8M_60P: return 8000000;
    default: return 0;
  }
}

// The arbitration rate each handle was given, for its CAN FD data rate. Under the Control's mutex.
std::map<int64_t, uint32_t>& ArbitrationRates() {
  static std::map<int64_t, uint32_t> rates;
  return rates;
}

}  // namespace

CANSIM_EXPORT canStatus canBusOff(const CanHandle hnd) {
  canStatus status = canOK;
  if (HandleFails("canBusOff", hnd, &status)) return status;
  RecordCall("canBusOff %d", hnd);
  return canOK;
}
CANSIM_EXPORT canStatus canBusOn(const CanHandle hnd) {
  canStatus status = canOK;
  if (HandleFails("canBusOn", hnd, &status)) return status;
  RecordCall("canBusOn %d", hnd);
  return canOK;
}
CANSIM_EXPORT canStatus canClose(const CanHandle hnd) {
  canStatus status = canOK;
  if (HandleFails("canClose", hnd, &status)) return status;
  HubClose(hnd);
  RecordCall("canClose %d", hnd);
  return canOK;
}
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
CANSIM_EXPORT CanHandle canOpenChannel(int channel, int flags) {
  int32_t status = canOK;
  if (Failing("canOpenChannel", channel, kAnyArgument, &status)) return status;
  const std::vector<KvaserChannel> channels = Channels();
  if (channel < 0 || static_cast<size_t>(channel) >= channels.size()) return canERR_NOTFOUND;
  size_t described = 0;
  {
    Control& control = TheControl();
    std::lock_guard lock(control.mutex);
    described = control.kvaser.size();
  }
  // The channels past the described ones are the host's SocketCAN interfaces.
  const auto index = static_cast<size_t>(channel);
  const bool fd = (flags & canOPEN_CAN_FD) != 0;
  const int64_t opened = index < described ? HubOpen(std::to_string(channel), "")
                                           : HubOpenSocket(channels[index].name, fd, "");
  if (opened == 0) return canERR_NOTFOUND;
  const auto hnd = static_cast<CanHandle>(opened);
  RecordCall("canOpenChannel %d 0x%X", channel, static_cast<unsigned>(flags));
  return hnd;
}
CANSIM_EXPORT canStatus canSetBusParams(const CanHandle hnd, long freq, unsigned int, unsigned int, unsigned int,
                                        unsigned int, unsigned int) {
  canStatus status = canOK;
  if (HandleFails("canSetBusParams", hnd, &status)) return status;
  RecordCall("canSetBusParams %ld", freq);
  {
    Control& control = TheControl();
    std::lock_guard lock(control.mutex);
    ArbitrationRates()[hnd] = RateOf(freq);
  }
  HubSetBitRate(hnd, RateOf(freq), 0);
  return canOK;
}
CANSIM_EXPORT canStatus canWrite(const CanHandle hnd, long id, void* msg, unsigned int dlc, unsigned int flag) {
  canStatus status = canOK;
  if (HandleFails("canWrite", hnd, &status)) return status;
  HubFrame frame;
  frame.id = static_cast<uint32_t>(id);
  frame.extended = (flag & canMSG_EXT) != 0;
  frame.fd = (flag & canFDMSG_FDF) != 0;
  if (dlc > (frame.fd ? 64u : 8u) || (msg == nullptr && dlc > 0)) return canERR_PARAM;
  frame.length = dlc;
  if (dlc > 0) std::memcpy(frame.data, msg, dlc);
  return HubSend(hnd, frame) ? canOK : canERR_INVHANDLE;
}
CANSIM_EXPORT canStatus canRead(const CanHandle hnd, long* id, void* msg, unsigned int* dlc, unsigned int* flag,
                                unsigned long* time) {
  return Read("canRead", hnd, id, msg, dlc, flag, time, 0);
}
CANSIM_EXPORT canStatus canReadWait(const CanHandle hnd, long* id, void* msg, unsigned int* dlc, unsigned int* flag,
                                    unsigned long* time, unsigned long timeout) {
  return Read("canReadWait", hnd, id, msg, dlc, flag, time, timeout);
}
CANSIM_EXPORT unsigned int canGetVersionEx(unsigned int itemCode) {
  switch (itemCode) {
    case canVERSION_CANLIB32_VERSION: return kKvaserMajor << 8 | kKvaserMinor;
    case canVERSION_CANLIB32_PRODVER: return kKvaserMajor << 8 | kKvaserMinor;
    case canVERSION_CANLIB32_PRODVER32: return kKvaserMajor << 16 | kKvaserMinor << 8;
    default: return 0;
  }
}
CANSIM_EXPORT canStatus canSetBusParamsFd(const CanHandle hnd, long freq_brs, unsigned int, unsigned int,
                                          unsigned int) {
  canStatus status = canOK;
  if (HandleFails("canSetBusParamsFd", hnd, &status)) return status;
  RecordCall("canSetBusParamsFd %ld", freq_brs);
  uint32_t arbitration = 0;
  {
    Control& control = TheControl();
    std::lock_guard lock(control.mutex);
    arbitration = ArbitrationRates()[hnd];
  }
  HubSetBitRate(hnd, arbitration, RateOf(freq_brs));
  return canOK;
}
CANSIM_EXPORT canStatus canEnumHardwareEx(int* channelCount) { return ChannelCount("canEnumHardwareEx", channelCount); }
