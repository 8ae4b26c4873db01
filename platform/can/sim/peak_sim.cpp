// PEAK PCAN-Basic, simulated.
#include <cstdio>
#include <cstring>

#include <string>

#include "platform/can/can_frame_length.h"
#include "platform/can/sim/sim_export.h"

using namespace kordal::cansim;
using kordal::canframe::DataLengthCodeOf;
using kordal::canframe::LengthOfDataLengthCode;

namespace {

// The handles the host's SocketCAN interfaces of PEAK take, PCI cards and USB adapters
// apart, in the order of the driver's own numbering.
constexpr TPCANHandle kPciHandles[] = {0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48};
constexpr TPCANHandle kUsbHandles[] = {0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58};

std::vector<PeakChannel> Channels() {
  std::vector<PeakChannel> channels;
  {
    Control& control = TheControl();
    std::lock_guard lock(control.mutex);
    channels = control.peak;
  }
  size_t pci = 0, usb = 0;
  for (const SocketCANInterface& interface : HostInterfaces(kVendorPeak)) {
    const bool on_pci = interface.driver == "peak_pci" || interface.driver == "peak_pciefd";
    size_t& next = on_pci ? pci : usb;
    if (next == 8) continue;
    channels.push_back(
        PeakChannel{(on_pci ? kPciHandles : kUsbHandles)[next++], PCAN_CHANNEL_AVAILABLE, interface.name, 0});
  }
  return channels;
}

TPCANStatus CopyNumber(uint32_t value, void* buffer, uint32_t length) {
  if (buffer == nullptr || length < sizeof value) return PCAN_ERROR_ILLPARAMVAL;
  std::memcpy(buffer, &value, sizeof value);
  return PCAN_ERROR_OK;
}

}  // namespace

CANSIM_EXPORT TPCANStatus CAN_GetErrorText(TPCANStatus Error, uint16_t, char* Buffer) {
  // The vendor's buffer is 256 characters; a driver may fill it and leave it unterminated.
  if (Error == static_cast<TPCANStatus>(kUnterminatedTextStatus) && Buffer != nullptr) {
    std::memset(Buffer, 'P', 256);
    return PCAN_ERROR_OK;
  }
  int32_t status = PCAN_ERROR_OK;
  if (Failing("CAN_GetErrorText", Error, kAnyArgument, &status)) return static_cast<TPCANStatus>(status);
  if (Buffer != nullptr) std::snprintf(Buffer, 256, "Simulated status 0x%05X", Error);
  return PCAN_ERROR_OK;
}
CANSIM_EXPORT TPCANStatus CAN_GetValue(TPCANHandle Channel, TPCANParameter Parameter, void* Buffer,
                                       uint32_t BufferLength) {
  int32_t status = PCAN_ERROR_OK;
  if (Failing("CAN_GetValue", Channel, Parameter, &status)) return static_cast<TPCANStatus>(status);
  if (Channel == PCAN_NONEBUS && Parameter == PCAN_API_VERSION && Buffer != nullptr && BufferLength > 0) {
    std::snprintf(static_cast<char*>(Buffer), BufferLength, "%s", kPeakApiVersion);
    return PCAN_ERROR_OK;
  }
  const std::vector<PeakChannel> channels = Channels();
  const PeakChannel* channel = nullptr;
  for (const PeakChannel& c : channels)
    if (c.handle == Channel) channel = &c;
  switch (Parameter) {
    case PCAN_CHANNEL_CONDITION:
      return CopyNumber(channel != nullptr ? channel->condition : PCAN_CHANNEL_UNAVAILABLE, Buffer, BufferLength);
    case PCAN_HARDWARE_NAME:
      if (channel == nullptr) return PCAN_ERROR_ILLHW;
      if (Buffer == nullptr || BufferLength == 0) return PCAN_ERROR_ILLPARAMVAL;
      std::snprintf(static_cast<char*>(Buffer), BufferLength, "%s", channel->hardware_name.c_str());
      return PCAN_ERROR_OK;
    case PCAN_CHANNEL_FEATURES:
      if (channel == nullptr) return PCAN_ERROR_ILLHW;
      return CopyNumber(channel->features, Buffer, BufferLength);
    default: return PCAN_ERROR_OK;
  }
}
namespace {

// The status of a call on `channel`: the injected failure, or a channel not initialised.
bool ChannelFails(const char* function, TPCANHandle channel, TPCANStatus* status) {
  int32_t failure = PCAN_ERROR_OK;
  if (Failing(function, channel, kAnyArgument, &failure)) return *status = static_cast<TPCANStatus>(failure), true;
  if (!HubIsOpen(channel)) return *status = PCAN_ERROR_INITIALIZE, true;
  return false;
}

// Puts `channel` on the hub, or a host SocketCAN interface's channel on its socket, unless it
// fails, is not listed (or unavailable) or is initialised.
TPCANStatus Initialise(const char* function, TPCANHandle channel, bool fd) {
  int32_t failure = PCAN_ERROR_OK;
  if (Failing(function, channel, kAnyArgument, &failure)) return static_cast<TPCANStatus>(failure);
  const PeakChannel* listed = nullptr;
  const std::vector<PeakChannel> channels = Channels();
  for (const PeakChannel& c : channels)
    if (c.handle == channel && c.condition != PCAN_CHANNEL_UNAVAILABLE) listed = &c;
  if (listed == nullptr) return PCAN_ERROR_ILLHW;
  if (HubIsOpen(channel)) return PCAN_ERROR_INITIALIZE;
  bool described = false;
  {
    Control& control = TheControl();
    std::lock_guard lock(control.mutex);
    for (const PeakChannel& c : control.peak) described = described || c.handle == channel;
  }
  if (described) {
    HubOpen(std::to_string(channel), "", channel);
  } else if (HubOpenSocket(listed->hardware_name, fd, "", channel) == 0) {
    return PCAN_ERROR_ILLHW;
  }
  return PCAN_ERROR_OK;
}

// The bit rate of a BTR0BTR1 value; 0 for another value.
uint32_t RateOf(TPCANBaudrate btr0btr1) {
  constexpr struct {
    TPCANBaudrate btr;
    uint32_t rate;
  } kRates[] = {{0x0014, 1000000}, {0x0016, 800000}, {0x001C, 500000}, {0x011C, 250000}, {0x031C, 125000},
                {0x432F, 100000},  {0xC34E, 95000},  {0x852B, 83333},  {0x472F, 50000},  {0x1414, 47000},
                {0x8B2F, 33000},   {0x532F, 20000},  {0x672F, 10000},  {0x7F7F, 5000}};
  for (const auto& row : kRates)
    if (row.btr == btr0btr1) return row.rate;
  return 0;
}

// The nominal and data bit rates of a CAN FD bit-rate string (clock / (brp x (1 + tseg1 + tseg2))).
void RatesOf(const char* text, uint32_t* nominal, uint32_t* data) {
  unsigned clock = 0, brp = 0, tseg1 = 0, tseg2 = 0, sjw = 0, dbrp = 0, dtseg1 = 0, dtseg2 = 0;
  *nominal = *data = 0;
  if (std::sscanf(text, "f_clock_mhz=%u,nom_brp=%u,nom_tseg1=%u,nom_tseg2=%u,nom_sjw=%u,data_brp=%u,data_tseg1=%u,"
                        "data_tseg2=%u", &clock, &brp, &tseg1, &tseg2, &sjw, &dbrp, &dtseg1, &dtseg2) != 8 ||
      brp == 0 || dbrp == 0)
    return;
  *nominal = clock * 1000000u / (brp * (1 + tseg1 + tseg2));
  *data = clock * 1000000u / (dbrp * (1 + dtseg1 + dtseg2));
}

TPCANStatus Send(TPCANHandle channel, uint32_t id, TPCANMessageType type, uint32_t length, const uint8_t* data) {
  HubFrame frame;
  frame.id = id;
  frame.extended = (type & PCAN_MESSAGE_EXTENDED) != 0;
  frame.fd = (type & PCAN_MESSAGE_FD) != 0;
  if (length > (frame.fd ? 64u : 8u)) return PCAN_ERROR_ILLPARAMVAL;
  frame.length = length;
  std::memcpy(frame.data, data, length);
  return HubSend(channel, frame) ? PCAN_ERROR_OK : PCAN_ERROR_INITIALIZE;
}

// The next frame for `channel`: 1 one, 0 none (the status says why).
int Receive(const char* function, TPCANHandle channel, HubFrame* frame, TPCANStatus* status) {
  if (ChannelFails(function, channel, status)) return 0;
  const int got = HubReceive(channel, 0, frame, nullptr);
  *status = got > 0 ? PCAN_ERROR_OK : got == 0 ? PCAN_ERROR_QRCVEMPTY : got == -2 ? PCAN_ERROR_ILLHW : PCAN_ERROR_INITIALIZE;
  return got > 0 ? 1 : 0;
}

TPCANMessageType TypeOf(const HubFrame& frame) {
  return static_cast<TPCANMessageType>((frame.extended ? PCAN_MESSAGE_EXTENDED : PCAN_MESSAGE_STANDARD) |
                                       (frame.fd ? PCAN_MESSAGE_FD | PCAN_MESSAGE_BRS : 0u));
}

}  // namespace

CANSIM_EXPORT TPCANStatus CAN_Initialize(TPCANHandle Channel, TPCANBaudrate Btr0Btr1, TPCANType, uint32_t, uint16_t) {
  const TPCANStatus status = Initialise("CAN_Initialize", Channel, false);
  if (status != PCAN_ERROR_OK) return status;
  RecordCall("CAN_Initialize 0x%X 0x%04X", Channel, Btr0Btr1);
  HubSetBitRate(Channel, RateOf(Btr0Btr1), 0);
  return status;
}
CANSIM_EXPORT TPCANStatus CAN_InitializeFD(TPCANHandle Channel, TPCANBitrateFD BitrateFD) {
  const TPCANStatus status = Initialise("CAN_InitializeFD", Channel, true);
  if (status != PCAN_ERROR_OK) return status;
  const char* text = BitrateFD != nullptr ? BitrateFD : "";
  RecordCall("CAN_InitializeFD 0x%X %s", Channel, text);
  uint32_t nominal = 0, data = 0;
  RatesOf(text, &nominal, &data);
  HubSetBitRate(Channel, nominal, data);
  return status;
}
CANSIM_EXPORT TPCANStatus CAN_Uninitialize(TPCANHandle Channel) {
  TPCANStatus status = PCAN_ERROR_OK;
  if (ChannelFails("CAN_Uninitialize", Channel, &status)) return status;
  HubClose(Channel);
  RecordCall("CAN_Uninitialize 0x%X", Channel);
  return PCAN_ERROR_OK;
}
CANSIM_EXPORT TPCANStatus CAN_Write(TPCANHandle Channel, TPCANMsg* MessageBuffer) {
  TPCANStatus status = PCAN_ERROR_OK;
  if (ChannelFails("CAN_Write", Channel, &status)) return status;
  if (MessageBuffer == nullptr) return PCAN_ERROR_ILLPARAMVAL;
  return Send(Channel, MessageBuffer->ID, MessageBuffer->MSGTYPE & ~PCAN_MESSAGE_FD, MessageBuffer->LEN,
              MessageBuffer->DATA);
}
CANSIM_EXPORT TPCANStatus CAN_Read(TPCANHandle Channel, TPCANMsg* MessageBuffer, TPCANTimestamp*) {
  HubFrame frame;
  TPCANStatus status = PCAN_ERROR_OK;
  if (Receive("CAN_Read", Channel, &frame, &status) == 1 && MessageBuffer != nullptr) {
    MessageBuffer->ID = frame.id;
    MessageBuffer->MSGTYPE = TypeOf(frame);
    MessageBuffer->LEN = static_cast<uint8_t>(frame.length > 8 ? 8 : frame.length);
    std::memcpy(MessageBuffer->DATA, frame.data, MessageBuffer->LEN);
  }
  return status;
}
CANSIM_EXPORT TPCANStatus CAN_SetValue(TPCANHandle Channel, TPCANParameter Parameter, void* Buffer,
                                       uint32_t BufferLength) {
  int32_t failure = PCAN_ERROR_OK;
  if (Failing("CAN_SetValue", Channel, Parameter, &failure)) return static_cast<TPCANStatus>(failure);
  if (Parameter != PCAN_RECEIVE_EVENT) return PCAN_ERROR_OK;
  if (Buffer == nullptr || BufferLength != sizeof(int)) return PCAN_ERROR_ILLPARAMVAL;
  int fd = -1;
  std::memcpy(&fd, Buffer, sizeof fd);
  return HubNotify(Channel, fd) ? PCAN_ERROR_OK : PCAN_ERROR_INITIALIZE;
}
CANSIM_EXPORT TPCANStatus CAN_WriteFD(TPCANHandle Channel, TPCANMsgFD* MessageBuffer) {
  TPCANStatus status = PCAN_ERROR_OK;
  if (ChannelFails("CAN_WriteFD", Channel, &status)) return status;
  if (MessageBuffer == nullptr) return PCAN_ERROR_ILLPARAMVAL;
  return Send(Channel, MessageBuffer->ID, MessageBuffer->MSGTYPE, LengthOfDataLengthCode(MessageBuffer->DLC),
              MessageBuffer->DATA);
}
CANSIM_EXPORT TPCANStatus CAN_ReadFD(TPCANHandle Channel, TPCANMsgFD* MessageBuffer, TPCANTimestampFD*) {
  HubFrame frame;
  TPCANStatus status = PCAN_ERROR_OK;
  if (Receive("CAN_ReadFD", Channel, &frame, &status) == 1 && MessageBuffer != nullptr) {
    MessageBuffer->ID = frame.id;
    MessageBuffer->MSGTYPE = TypeOf(frame);
    MessageBuffer->DLC = static_cast<uint8_t>(DataLengthCodeOf(frame.length));
    std::memcpy(MessageBuffer->DATA, frame.data, frame.length);
  }
  return status;
}
