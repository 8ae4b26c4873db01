// ETAS BOA, simulated: the OCI entry points ("dll-ocdProxy.dll") and the CSI ones
// ("dll-csiBind.dll"), built into two libraries.
#include <cstdio>

#include "platform/can/sim/sim_export.h"

#ifdef CANSIM_ETAS_OCI
CANSIM_EXPORT OCI_ErrorCode OCI_CreateCANControllerVersion(const char*, OCI_ControllerHandle* controller, uint32_t) {
  if (controller != nullptr) *controller = 1;
  return OCI_SUCCESS;
}
CANSIM_EXPORT OCI_ErrorCode OCI_OpenCANController(OCI_ControllerHandle, OCI_CANConfiguration*,
                                                  OCI_CANControllerProperties*) {
  return OCI_SUCCESS;
}
CANSIM_EXPORT OCI_ErrorCode OCI_CreateCANTxQueue(OCI_ControllerHandle, OCI_CANTxQueueConfiguration*,
                                                 OCI_QueueHandle* queue) {
  if (queue != nullptr) *queue = 2;
  return OCI_SUCCESS;
}
CANSIM_EXPORT OCI_ErrorCode OCI_CreateCANRxQueue(OCI_ControllerHandle, OCI_CANRxQueueConfiguration*,
                                                 OCI_QueueHandle* queue) {
  if (queue != nullptr) *queue = 3;
  return OCI_SUCCESS;
}
CANSIM_EXPORT OCI_ErrorCode OCI_AddCANFrameFilter(OCI_QueueHandle, OCI_CANRxFilter*, uint32_t) { return OCI_SUCCESS; }
CANSIM_EXPORT OCI_ErrorCode OCI_DestroyCANTxQueue(OCI_QueueHandle) { return OCI_SUCCESS; }
CANSIM_EXPORT OCI_ErrorCode OCI_CloseCANController(OCI_ControllerHandle) { return OCI_SUCCESS; }
CANSIM_EXPORT OCI_ErrorCode OCI_DestroyCANController(OCI_ControllerHandle) { return OCI_SUCCESS; }
CANSIM_EXPORT OCI_ErrorCode OCI_DestroyCANRxQueue(OCI_QueueHandle) { return OCI_SUCCESS; }
CANSIM_EXPORT OCI_ErrorCode OCI_WriteCANData(OCI_QueueHandle, OCI_Time, OCI_CANMessage*, uint32_t,
                                             uint32_t* remaining) {
  if (remaining != nullptr) *remaining = 0;
  return OCI_SUCCESS;
}
CANSIM_EXPORT OCI_ErrorCode OCI_ReadCANDataEx(OCI_QueueHandle, OCI_Time, OCI_CANMessageEx**, uint32_t, uint32_t* count,
                                              uint32_t* remaining) {
  if (count != nullptr) *count = 0;
  if (remaining != nullptr) *remaining = 0;
  return OCI_SUCCESS;
}
CANSIM_EXPORT OCI_ErrorCode OCI_GetError(OCI_Handle, OCI_ErrorCode errorCode, char* errorBuffer, uint32_t size) {
  if (errorBuffer != nullptr && size > 0) std::snprintf(errorBuffer, size, "Simulated error 0x%08X", errorCode);
  return OCI_SUCCESS;
}
CANSIM_EXPORT OCI_ErrorCode OCI_GetCANControllerCapabilities(OCI_ControllerHandle, OCI_CANControllerCapabilities*) {
  return OCI_SUCCESS;
}
CANSIM_EXPORT OCI_ErrorCode OCI_CreateCANControllerNoSearch(const char*, const BOA_Version*, const CSI_Tree*,
                                                            OCI_ControllerHandle* controller) {
  if (controller != nullptr) *controller = 1;
  return OCI_SUCCESS;
}
CANSIM_EXPORT OCI_ErrorCode OCI_WriteCANDataEx(OCI_QueueHandle, OCI_Time, OCI_CANMessageEx**, uint32_t,
                                               uint32_t* remaining) {
  if (remaining != nullptr) *remaining = 0;
  return OCI_SUCCESS;
}
#endif

#ifdef CANSIM_ETAS_CSI
CANSIM_EXPORT OCI_ErrorCode CSI_CreateProtocolTree(const char*, CSI_NodeRange, CSI_Tree** tree) {
  if (tree != nullptr) *tree = nullptr;
  return OCI_SUCCESS;
}
CANSIM_EXPORT OCI_ErrorCode CSI_DestroyProtocolTree(CSI_Tree*) { return OCI_SUCCESS; }
#endif
