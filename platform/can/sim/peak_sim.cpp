// PEAK PCAN-Basic, simulated.
#include <cstdio>
#include <cstring>

#include "platform/can/sim/sim_export.h"

using namespace kordal::cansim;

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
CANSIM_EXPORT TPCANStatus CAN_Initialize(TPCANHandle, TPCANBaudrate, TPCANType, uint32_t, uint16_t) {
  return PCAN_ERROR_OK;
}
CANSIM_EXPORT TPCANStatus CAN_InitializeFD(TPCANHandle, TPCANBitrateFD) { return PCAN_ERROR_OK; }
CANSIM_EXPORT TPCANStatus CAN_Uninitialize(TPCANHandle) { return PCAN_ERROR_OK; }
CANSIM_EXPORT TPCANStatus CAN_Write(TPCANHandle, TPCANMsg*) { return PCAN_ERROR_OK; }
CANSIM_EXPORT TPCANStatus CAN_Read(TPCANHandle, TPCANMsg*, TPCANTimestamp*) { return PCAN_ERROR_OK; }
CANSIM_EXPORT TPCANStatus CAN_SetValue(TPCANHandle, TPCANParameter, void*, uint32_t) { return PCAN_ERROR_OK; }
CANSIM_EXPORT TPCANStatus CAN_WriteFD(TPCANHandle, TPCANMsgFD*) { return PCAN_ERROR_OK; }
CANSIM_EXPORT TPCANStatus CAN_ReadFD(TPCANHandle, TPCANMsgFD*, TPCANTimestampFD*) { return PCAN_ERROR_OK; }
