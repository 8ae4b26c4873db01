// PEAK PCAN-Basic, simulated.
#include <cstdio>
#include <cstring>

#include "platform/can/sim/sim_export.h"

using namespace kordal::cansim;

CANSIM_EXPORT TPCANStatus CAN_GetErrorText(TPCANStatus Error, uint16_t, char* Buffer) {
  // The vendor's buffer is 256 characters; a driver may fill it and leave it unterminated.
  if (Error == static_cast<TPCANStatus>(kUnterminatedTextStatus) && Buffer != nullptr) {
    std::memset(Buffer, 'P', 256);
    return PCAN_ERROR_OK;
  }
  if (Buffer != nullptr) std::snprintf(Buffer, 256, "Simulated status 0x%05X", Error);
  return PCAN_ERROR_OK;
}
CANSIM_EXPORT TPCANStatus CAN_GetValue(TPCANHandle Channel, TPCANParameter Parameter, void* Buffer,
                                       uint32_t BufferLength) {
  if (Channel == PCAN_NONEBUS && Parameter == PCAN_API_VERSION && Buffer != nullptr && BufferLength > 0) {
    std::snprintf(static_cast<char*>(Buffer), BufferLength, "%s", kPeakApiVersion);
    return PCAN_ERROR_OK;
  }
  return PCAN_ERROR_OK;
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
