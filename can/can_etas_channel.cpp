// The ETAS BOA (OCI) half of the CAN channel handle: a transmit and a receive controller on
// the channel's URI, each with its queue.
#include <cstring>

#include "can/can_drivers.h"
#include "can/can_vendor_channels.h"
#include "daq/log_entry.h"
#include "platform/can/can_frame_length.h"

using kordal::daq::LogEntry;

namespace kordal::can {

namespace {

constexpr uint32_t kInterfaceVersion = 0x01030000u;  // 1.3.0.0
constexpr uint32_t kExtendedBit = 0x80000000u;
constexpr uint32_t kIdentifierBits = 0x1FFFFFFFu;

bool Failed(OCI_ErrorCode status) { return static_cast<int32_t>(status) < 0; }

OCI_CANConfiguration Configuration(uint32_t code, bool fd) {
  uint32_t arbitration = 0, data = 0;
  can_fd_bit_rates(code, &arbitration, &data);
  OCI_CANConfiguration configuration{};
  configuration.baudrate = arbitration;
  configuration.samplePoint = 80;
  configuration.samplesPerBit = 2;
  configuration.BTL_Cycles = 10;
  configuration.SJW = 1;
  configuration.syncEdge = 1;
  configuration.physicalMedia = 1;
  configuration.selfReceptionMode = 0;
  if (fd) {
    configuration.busParticipationMode = 2;
    configuration.canFDEnabled = 1;
    configuration.canFDConfig.dataBitRate = data;
    configuration.canFDConfig.dataSamplePoint = 80;
    configuration.canFDConfig.dataBTL_Cycles = 10;
    configuration.canFDConfig.dataSJW = 1;
    configuration.canFDConfig.canRxMode = 1;
    configuration.canFDConfig.canFdRxMode = 4;
    configuration.canFDConfig.canFdTxConfig = 2;
  }
  return configuration;
}

// A controller of `uri`, opened; its handle or -1 with `*status` the failure (logged as
// "Error: <call> <side> failed, ..."); `*created` says whether the controller was made. A
// controller that does not open is destroyed again.
int32_t OpenController(const char* uri, OCI_CANConfiguration* configuration, const char* side,
                       OCI_ErrorCode* status, bool* created) {
  OCI_ControllerHandle controller = 0;
  *status = OCI_CreateCANControllerVersion(uri, &controller, kInterfaceVersion);
  *created = !Failed(*status);
  if (!*created) {
    LogEntry("Error: OCI_CreateCANControllerVersion %s failed, Error Code: 0x%X", side, *status);
    return -1;
  }
  OCI_CANControllerProperties properties{0};
  *status = OCI_OpenCANController(controller, configuration, &properties);
  if (Failed(*status)) {
    LogEntry("Error: OCI_OpenCANController %s failed, Error Code: 0x%X", side, *status);
    OCI_DestroyCANController(controller);
    return -1;
  }
  return static_cast<int32_t>(controller);
}

// Closes and destroys `*controller` when it is there, logging each failure.
void ReleaseController(int32_t* controller, const char* side) {
  if (*controller == -1) return;
  const auto handle = static_cast<OCI_ControllerHandle>(*controller);
  OCI_ErrorCode status = OCI_CloseCANController(handle);
  if (Failed(status)) LogEntry("Error: OCI_CloseCANController %s failed, Error Code: 0x%X", side, status);
  status = OCI_DestroyCANController(handle);
  if (Failed(status)) LogEntry("Error: OCI_DestroyCANController %s failed, Error Code: 0x%X", side, status);
  *controller = -1;
}

void ReleaseQueue(int32_t* queue, OCI_ErrorCode (*destroy)(OCI_QueueHandle), const char* text) {
  if (*queue == -1) return;
  const OCI_ErrorCode status = destroy(static_cast<OCI_QueueHandle>(*queue));
  if (Failed(status)) LogEntry(text, status);
  *queue = -1;
}

void ReleaseAll(CANHandle* handle) {
  ReleaseQueue(&handle->etasTxQueue, OCI_DestroyCANTxQueue, "Error: OCI_DestroyCANTxQueue TX failed, Error Code: 0x%X");
  ReleaseController(&handle->etasTxController, "TX");
  ReleaseQueue(&handle->etasRxQueue, OCI_DestroyCANRxQueue, "Error: OCI_DestroyCANRxQueue RX failed, Error Code: 0x%X");
  ReleaseController(&handle->etasRxController, "RX");
}

OCI_ErrorCode OpenTransmitSide(const char* uri, OCI_CANConfiguration* configuration, CANHandle* handle,
                               bool* created) {
  OCI_ErrorCode status = OCI_SUCCESS;
  handle->etasTxController = OpenController(uri, configuration, "TX", &status, created);
  if (handle->etasTxController == -1) return status;
  OCI_CANTxQueueConfiguration queue_configuration{0};
  OCI_QueueHandle queue = 0;
  status = OCI_CreateCANTxQueue(static_cast<OCI_ControllerHandle>(handle->etasTxController), &queue_configuration,
                                &queue);
  if (Failed(status)) {
    LogEntry("Error: OCI_CreateCANTxQueue TX failed, Error Code: 0x%X", status);
    ReleaseController(&handle->etasTxController, "TX");
    return status;
  }
  handle->etasTxQueue = static_cast<int32_t>(queue);
  LogEntry("ETAS TX: Initialised OK");
  return status;
}

OCI_ErrorCode OpenReceiveSide(const char* uri, OCI_CANConfiguration* configuration, CANHandle* handle) {
  OCI_ErrorCode status = OCI_SUCCESS;
  bool created = false;
  handle->etasRxController = OpenController(uri, configuration, "RX", &status, &created);
  if (handle->etasRxController == -1) return status;
  OCI_CANRxQueueConfiguration queue_configuration{};
  OCI_QueueHandle queue = 0;
  status = OCI_CreateCANRxQueue(static_cast<OCI_ControllerHandle>(handle->etasRxController), &queue_configuration,
                                &queue);
  if (Failed(status)) {
    LogEntry("Error: OCI_CreateCANRxQueue RX failed, Error Code: 0x%X", status);
    ReleaseController(&handle->etasRxController, "RX");
    return status;
  }
  handle->etasRxQueue = static_cast<int32_t>(queue);
  OCI_CANRxFilter accept_all{0, 0, 0};
  status = OCI_AddCANFrameFilter(queue, &accept_all, 1);
  if (Failed(status)) {
    LogEntry("Error: OCI_AddCANFrameFilter RX failed, Error Code: 0x%X", status);
    return status;
  }
  LogEntry("ETAS RX: Initialised OK");
  return status;
}

}  // namespace

int32_t OpenEtas(const CANHardwareChannel& hardware, CANHandle* handle, uint32_t code, bool fd) {
  OCI_CANConfiguration configuration = Configuration(code, fd);
  bool created = false;
  const OCI_ErrorCode transmit = OpenTransmitSide(hardware.location, &configuration, handle, &created);
  // The receive side is tried after a transmit side that was made but failed to open.
  if (!created) return static_cast<int32_t>(transmit);
  const OCI_ErrorCode receive = OpenReceiveSide(hardware.location, &configuration, handle);
  if (Failed(transmit) || Failed(receive)) {
    // A channel that cannot both send and receive stays closed and keeps nothing.
    ReleaseAll(handle);
    return static_cast<int32_t>(receive != OCI_SUCCESS ? receive : transmit);
  }
  handle->isOpen = 1;
  handle->vendor = CAN_VENDOR_ETAS;
  return static_cast<int32_t>(receive);
}

bool ReceiveEtas(CANHandle* handle, uint32_t timeout_ms, const IncomingFrame& frame, bool* pending, int32_t* status) {
  OCI_CANMessageEx message{};
  OCI_CANMessageEx* messages[1] = {&message};
  uint32_t read = 0, remaining = 0;
  const OCI_ErrorCode result = OCI_ReadCANDataEx(static_cast<OCI_QueueHandle>(handle->etasRxQueue),
                                                 static_cast<OCI_Time>(timeout_ms) * 1000000, messages, 1, &read,
                                                 &remaining);
  *status = static_cast<int32_t>(result);
  if (Failed(result)) {
    SleepFor(timeout_ms);
    return false;
  }
  *pending = remaining > 0;
  if (read != 1) return false;
  // A classic frame's record is the first part of a CAN FD frame's.
  const OCI_CANFDRxMessage& received = message.data.canFDRxMessage;
  const bool fd = message.type == OCI_CANFDRX_MESSAGE;
  const uint32_t length = kordal::canframe::LengthOfDataLengthCode(received.dlc);
  *frame.id = static_cast<int32_t>(received.frameID | ((received.flags & OCI_CAN_MSG_FLAG_EXTENDED) ? kExtendedBit : 0u));
  *frame.length = length > (fd ? kCANFrameBufferSize : 8u) ? (fd ? kCANFrameBufferSize : 8u) : length;
  std::memcpy(frame.data, received.data, *frame.length);
  return true;
}

int32_t SendEtas(const CANHandle& handle, const OutgoingFrame& frame) {
  const bool extended = (static_cast<uint32_t>(frame.id) & kExtendedBit) != 0;
  const uint32_t address = extended ? static_cast<uint32_t>(frame.id) & kIdentifierBits : static_cast<uint32_t>(frame.id);
  const uint16_t extended_flag = extended ? OCI_CAN_MSG_FLAG_EXTENDED : 0;
  const auto queue = static_cast<OCI_QueueHandle>(handle.etasTxQueue);
  const auto dlc = static_cast<uint8_t>(kordal::canframe::DataLengthCodeOf(frame.length));
  if (!frame.fd) {
    OCI_CANMessage message{};
    message.type = OCI_CAN_TX_MESSAGE;
    message.data.txMessage.frameID = address;
    message.data.txMessage.flags = extended_flag;
    message.data.txMessage.dlc = dlc;
    std::memcpy(message.data.txMessage.data, frame.data, frame.length);
    return static_cast<int32_t>(OCI_WriteCANData(queue, OCI_NO_TIME, &message, 1, nullptr));
  }
  OCI_CANMessageEx message{};
  message.type = OCI_CANFDTX_MESSAGE;
  message.data.canFDTxMessage.frameID = address;
  message.data.canFDTxMessage.flags =
      static_cast<uint16_t>(OCI_CAN_MSG_FLAG_FD_DATA | OCI_CAN_MSG_FLAG_FD_DATA_BIT_RATE | extended_flag);
  message.data.canFDTxMessage.dlc = dlc;
  std::memcpy(message.data.canFDTxMessage.data, frame.data, frame.length);
  OCI_CANMessageEx* messages[1] = {&message};
  return static_cast<int32_t>(OCI_WriteCANDataEx(queue, OCI_NO_TIME, messages, 1, nullptr));
}

void CloseEtas(CANHandle* handle) { ReleaseAll(handle); }

}  // namespace kordal::can
