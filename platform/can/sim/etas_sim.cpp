// ETAS BOA, simulated: the OCI entry points ("dll-ocdProxy.dll") and the CSI ones
// ("dll-csiBind.dll"), built into two libraries.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/can/can_frame_length.h"
#include "platform/can/sim/sim_export.h"

using namespace kordal::cansim;
using kordal::canframe::DataLengthCodeOf;
using kordal::canframe::LengthOfDataLengthCode;

#ifdef CANSIM_ETAS_OCI
namespace {

// What the library answers for a handle it does not know.
constexpr OCI_ErrorCode kInvalidHandle = 0x80004001u;

// The URIs of the controllers created so far; a handle is its URI's position plus one.
std::vector<std::string>& Controllers() {
  static std::vector<std::string> uris;
  return uris;
}
// The controllers that are open; the queues with their controller's URI.
std::map<OCI_ControllerHandle, bool>& OpenControllers() {
  static std::map<OCI_ControllerHandle, bool> open;
  return open;
}

// The URI of `controller`, empty when there is none.
std::string UriOf(OCI_ControllerHandle controller) {
  Control& control = TheControl();
  std::lock_guard lock(control.mutex);
  return controller == 0 || controller > Controllers().size() ? std::string() : Controllers()[controller - 1];
}

OCI_ControllerHandle NewController(const char* uri) {
  Control& control = TheControl();
  std::lock_guard lock(control.mutex);
  Controllers().push_back(uri);
  return static_cast<OCI_ControllerHandle>(Controllers().size());
}

bool IsOpen(OCI_ControllerHandle controller) {
  Control& control = TheControl();
  std::lock_guard lock(control.mutex);
  return OpenControllers()[controller];
}

// The status of a call on `handle`: the injected failure; then whether the handle is known.
bool Fails(const char* function, uint32_t handle, bool known, OCI_ErrorCode* status) {
  int32_t failure = OCI_SUCCESS;
  if (Failing(function, handle, kAnyArgument, &failure)) return *status = static_cast<OCI_ErrorCode>(failure), true;
  if (!known) return *status = kInvalidHandle, true;
  return false;
}

// The host SocketCAN interface of a URI of the protocol tree's SocketCAN branch
// (".../SocketCAN/ES-<interface>:0/CAN:1"), empty for any other URI.
std::string InterfaceOf(const std::string& uri) {
  constexpr const char* kBranch = "/SocketCAN/ES-";
  const size_t branch = uri.find(kBranch);
  if (branch == std::string::npos) return "";
  const size_t start = branch + std::strlen(kBranch);
  const std::string device = uri.substr(start, uri.find('/', start) - start);
  return device.substr(0, device.rfind(':'));
}

// The CAN FD setting each controller was opened with. Under the Control's mutex.
std::map<OCI_ControllerHandle, bool>& FDControllers() {
  static std::map<OCI_ControllerHandle, bool> fd;
  return fd;
}

// A queue on `controller`'s URI; its two sides share the URI so that it never hears itself. On
// a SocketCAN interface the receive queue holds the socket, through which the transmit queue
// sends (a socket does not hear its own frames).
OCI_ErrorCode CreateQueue(const char* function, OCI_ControllerHandle controller, bool listens, OCI_QueueHandle* queue) {
  OCI_ErrorCode status = OCI_SUCCESS;
  const std::string uri = UriOf(controller);
  if (Fails(function, controller, !uri.empty() && IsOpen(controller), &status)) return status;
  if (queue == nullptr) return kInvalidHandle;
  const std::string interface = InterfaceOf(uri);
  bool fd = false;
  {
    Control& control = TheControl();
    std::lock_guard lock(control.mutex);
    fd = FDControllers()[controller];
  }
  int64_t opened = 0;
  if (interface.empty()) {
    opened = HubOpen(uri, uri, 0, listens);
  } else if (listens) {
    opened = HubOpenSocket(interface, fd, uri, 0, true);
  } else {
    opened = HubOpen("socketcan:" + interface, uri, 0, false);
    Control& control = TheControl();
    std::lock_guard lock(control.mutex);
    control.endpoints[opened].interface = interface;
  }
  if (opened == 0) return OCI_CAN_ERR_HARDWARE_GONE;
  *queue = static_cast<OCI_QueueHandle>(opened);
  RecordCall("%s %s", function, uri.c_str());
  return OCI_SUCCESS;
}

OCI_ErrorCode DestroyQueue(const char* function, OCI_QueueHandle queue) {
  OCI_ErrorCode status = OCI_SUCCESS;
  if (Fails(function, queue, HubIsOpen(queue), &status)) return status;
  HubClose(queue);
  RecordCall("%s", function);
  return OCI_SUCCESS;
}

OCI_ErrorCode Send(OCI_QueueHandle queue, uint32_t id, uint16_t flags, bool fd, uint32_t dlc, const uint8_t* data) {
  HubFrame frame;
  frame.id = id;
  frame.extended = (flags & OCI_CAN_MSG_FLAG_EXTENDED) != 0;
  frame.fd = fd;
  frame.length = LengthOfDataLengthCode(dlc);
  if (frame.length > (fd ? 64u : 8u)) return kInvalidHandle;
  std::memcpy(frame.data, data, frame.length);
  return HubSend(queue, frame) ? OCI_SUCCESS : kInvalidHandle;
}

OCI_ErrorCode SendOne(OCI_QueueHandle queue, const OCI_CANMessageEx& message) {
  if (message.type == OCI_CANFDTX_MESSAGE) {
    const OCI_CANFDTxMessage& m = message.data.canFDTxMessage;
    return Send(queue, m.frameID, m.flags, (m.flags & OCI_CAN_MSG_FLAG_FD_DATA) != 0, m.dlc, m.data);
  }
  if (message.type != OCI_CAN_TX_MESSAGE) return kInvalidHandle;
  const OCI_CANTxMessage& m = message.data.txMessage;
  return Send(queue, m.frameID, m.flags, false, m.dlc, m.data);
}

}  // namespace

CANSIM_EXPORT OCI_ErrorCode OCI_CreateCANControllerVersion(const char* uriLocation, OCI_ControllerHandle* controller,
                                                           uint32_t) {
  int32_t failure = OCI_SUCCESS;
  if (Failing("OCI_CreateCANControllerVersion", kAnyArgument, kAnyArgument, uriLocation, &failure))
    return static_cast<OCI_ErrorCode>(failure);
  if (uriLocation == nullptr || controller == nullptr) return kInvalidHandle;
  *controller = NewController(uriLocation);
  RecordCall("OCI_CreateCANControllerVersion %s", uriLocation);
  return OCI_SUCCESS;
}
CANSIM_EXPORT OCI_ErrorCode OCI_OpenCANController(OCI_ControllerHandle controller, OCI_CANConfiguration* configuration,
                                                  OCI_CANControllerProperties*) {
  OCI_ErrorCode status = OCI_SUCCESS;
  if (Fails("OCI_OpenCANController", controller, !UriOf(controller).empty(), &status)) return status;
  if (configuration == nullptr) return kInvalidHandle;
  Control& control = TheControl();
  std::lock_guard lock(control.mutex);
  OpenControllers()[controller] = true;
  FDControllers()[controller] = configuration->canFDEnabled != 0;
  const std::string interface = InterfaceOf(UriOf(controller));
  if (!interface.empty())
    SetInterfaceBitRate(interface, configuration->baudrate,
                        configuration->canFDEnabled ? configuration->canFDConfig.dataBitRate : 0);
  RecordCall("OCI_OpenCANController %u %u %u", configuration->baudrate, configuration->canFDEnabled,
             configuration->canFDConfig.dataBitRate);
  return OCI_SUCCESS;
}
CANSIM_EXPORT OCI_ErrorCode OCI_CreateCANTxQueue(OCI_ControllerHandle controller, OCI_CANTxQueueConfiguration*,
                                                 OCI_QueueHandle* queue) {
  return CreateQueue("OCI_CreateCANTxQueue", controller, false, queue);
}
CANSIM_EXPORT OCI_ErrorCode OCI_CreateCANRxQueue(OCI_ControllerHandle controller, OCI_CANRxQueueConfiguration*,
                                                 OCI_QueueHandle* queue) {
  return CreateQueue("OCI_CreateCANRxQueue", controller, true, queue);
}
CANSIM_EXPORT OCI_ErrorCode OCI_AddCANFrameFilter(OCI_QueueHandle queue, OCI_CANRxFilter* filter, uint32_t count) {
  OCI_ErrorCode status = OCI_SUCCESS;
  if (Fails("OCI_AddCANFrameFilter", queue, HubIsOpen(queue), &status)) return status;
  if (filter == nullptr || count == 0) return kInvalidHandle;
  RecordCall("OCI_AddCANFrameFilter %u %u", filter->frameIDValue, filter->frameIDMask);
  return OCI_SUCCESS;
}
CANSIM_EXPORT OCI_ErrorCode OCI_DestroyCANTxQueue(OCI_QueueHandle queue) {
  return DestroyQueue("OCI_DestroyCANTxQueue", queue);
}
CANSIM_EXPORT OCI_ErrorCode OCI_CloseCANController(OCI_ControllerHandle controller) {
  OCI_ErrorCode status = OCI_SUCCESS;
  if (Fails("OCI_CloseCANController", controller, IsOpen(controller), &status)) return status;
  Control& control = TheControl();
  std::lock_guard lock(control.mutex);
  OpenControllers()[controller] = false;
  RecordCall("OCI_CloseCANController");
  return OCI_SUCCESS;
}
CANSIM_EXPORT OCI_ErrorCode OCI_DestroyCANController(OCI_ControllerHandle controller) {
  OCI_ErrorCode status = OCI_SUCCESS;
  if (Fails("OCI_DestroyCANController", controller, true, &status)) return status;
  RecordCall("OCI_DestroyCANController");
  return OCI_SUCCESS;
}
CANSIM_EXPORT OCI_ErrorCode OCI_DestroyCANRxQueue(OCI_QueueHandle queue) {
  return DestroyQueue("OCI_DestroyCANRxQueue", queue);
}
CANSIM_EXPORT OCI_ErrorCode OCI_WriteCANData(OCI_QueueHandle queue, OCI_Time, OCI_CANMessage* messages, uint32_t size,
                                             uint32_t* remaining) {
  OCI_ErrorCode status = OCI_SUCCESS;
  if (Fails("OCI_WriteCANData", queue, HubIsOpen(queue), &status)) return status;
  if (messages == nullptr && size > 0) return kInvalidHandle;
  for (uint32_t i = 0; i < size && status == OCI_SUCCESS; ++i) {
    OCI_CANMessageEx message{};
    message.type = messages[i].type;
    message.data.txMessage = messages[i].data.txMessage;
    status = SendOne(queue, message);
  }
  if (remaining != nullptr) *remaining = 0;
  return status;
}
CANSIM_EXPORT OCI_ErrorCode OCI_ReadCANDataEx(OCI_QueueHandle queue, OCI_Time timeout, OCI_CANMessageEx** messages,
                                              uint32_t size, uint32_t* count, uint32_t* remaining) {
  if (count != nullptr) *count = 0;
  if (remaining != nullptr) *remaining = 0;
  OCI_ErrorCode status = OCI_SUCCESS;
  if (Fails("OCI_ReadCANDataEx", queue, HubIsOpen(queue), &status)) return status;
  if (messages == nullptr || messages[0] == nullptr || size == 0) return kInvalidHandle;
  const uint32_t timeout_ms = timeout <= 0 ? 0 : static_cast<uint32_t>(timeout / 1000000);
  HubFrame frame;
  const int got = HubReceive(queue, timeout_ms, &frame, remaining);
  if (got == -2) return OCI_CAN_ERR_HARDWARE_GONE;
  if (got < 0) return kInvalidHandle;
  if (got == 0) return OCI_SUCCESS;
  OCI_CANMessageEx& message = *messages[0];
  message = OCI_CANMessageEx{};
  message.type = frame.fd ? OCI_CANFDRX_MESSAGE : OCI_CAN_RX_MESSAGE;
  OCI_CANFDRxMessage& m = message.data.canFDRxMessage;  // a classic frame's record is its prefix
  m.frameID = frame.id;
  m.flags = static_cast<uint16_t>((frame.extended ? OCI_CAN_MSG_FLAG_EXTENDED : 0u) |
                                  (frame.fd ? OCI_CAN_MSG_FLAG_FD_DATA : 0u));
  m.dlc = static_cast<uint8_t>(DataLengthCodeOf(frame.length));
  std::memcpy(m.data, frame.data, frame.length);
  if (count != nullptr) *count = 1;
  return OCI_SUCCESS;
}
CANSIM_EXPORT OCI_ErrorCode OCI_GetError(OCI_Handle, OCI_ErrorCode errorCode, char* errorBuffer, uint32_t size) {
  if (errorBuffer != nullptr && size > 0) std::snprintf(errorBuffer, size, "Simulated error 0x%08X", errorCode);
  return OCI_SUCCESS;
}

CANSIM_EXPORT OCI_ErrorCode OCI_GetCANControllerCapabilities(OCI_ControllerHandle controller,
                                                             OCI_CANControllerCapabilities* capabilities) {
  int32_t status = OCI_SUCCESS;
  if (Failing("OCI_GetCANControllerCapabilities", controller, kAnyArgument, &status))
    return static_cast<OCI_ErrorCode>(status);
  if (capabilities == nullptr) return OCI_NOT_BOUND;
  *capabilities = OCI_CANControllerCapabilities{};
  Control& control = TheControl();
  std::lock_guard lock(control.mutex);
  if (controller == 0 || controller > Controllers().size()) return OCI_NOT_BOUND;
  const std::string& uri = Controllers()[controller - 1];
  const auto& fd = control.etas_fd_controllers;
  if (std::find(fd.begin(), fd.end(), uri) != fd.end()) capabilities->canFDSupport = OCI_CANFDSUPPORT;
  return OCI_SUCCESS;
}
CANSIM_EXPORT OCI_ErrorCode OCI_CreateCANControllerNoSearch(const char* uriLocation, const BOA_Version*,
                                                            const CSI_Tree*, OCI_ControllerHandle* controller) {
  int32_t status = OCI_SUCCESS;
  if (Failing("OCI_CreateCANControllerNoSearch", kAnyArgument, kAnyArgument, uriLocation, &status))
    return static_cast<OCI_ErrorCode>(status);
  if (uriLocation == nullptr || controller == nullptr) return OCI_NOT_BOUND;
  *controller = NewController(uriLocation);
  return OCI_SUCCESS;
}
CANSIM_EXPORT OCI_ErrorCode OCI_WriteCANDataEx(OCI_QueueHandle queue, OCI_Time, OCI_CANMessageEx** messages,
                                               uint32_t size, uint32_t* remaining) {
  if (remaining != nullptr) *remaining = 0;
  OCI_ErrorCode status = OCI_SUCCESS;
  if (Fails("OCI_WriteCANDataEx", queue, HubIsOpen(queue), &status)) return status;
  if (messages == nullptr && size > 0) return kInvalidHandle;
  for (uint32_t i = 0; i < size && status == OCI_SUCCESS; ++i)
    status = messages[i] != nullptr ? SendOne(queue, *messages[i]) : kInvalidHandle;
  return status;
}
#endif

#ifdef CANSIM_ETAS_CSI
namespace {

// The nodes of one level, linked as siblings, each with its own children.
CSI_Tree* BuildLevel(const std::vector<EtasNode>& nodes) {
  CSI_Tree* first = nullptr;
  CSI_Tree** tail = &first;
  for (const EtasNode& node : nodes) {
    auto* made = new CSI_Tree{};
    std::snprintf(made->uriName, sizeof made->uriName, "%s", node.uri_name.c_str());
    made->child = BuildLevel(node.children);
    *tail = made;
    tail = &made->sibling;
  }
  return first;
}

void FreeLevel(CSI_Tree* node) {
  while (node != nullptr) {
    CSI_Tree* sibling = node->sibling;
    FreeLevel(node->child);
    delete node;
    node = sibling;
  }
}

// The host's SocketCAN interfaces of ETAS, one device with one controller each, named after
// the interface so that they keep their names when the kernel numbers them anew.
EtasNode SocketCANBranch(const std::vector<SocketCANInterface>& interfaces) {
  EtasNode branch{"SocketCAN", {}};
  for (const SocketCANInterface& interface : interfaces)
    branch.children.push_back(EtasNode{"ES-" + interface.name + ":0", {EtasNode{"CAN:1", {}}}});
  return branch;
}

}  // namespace

CANSIM_EXPORT OCI_ErrorCode CSI_CreateProtocolTree(const char*, CSI_NodeRange, CSI_Tree** tree) {
  int32_t status = OCI_SUCCESS;
  if (Failing("CSI_CreateProtocolTree", &status)) return static_cast<OCI_ErrorCode>(status);
  if (tree == nullptr) return OCI_NOT_BOUND;
  std::vector<EtasNode> top;
  {
    Control& control = TheControl();
    std::lock_guard lock(control.mutex);
    if (control.etas_tree_missing) {
      *tree = nullptr;
      return OCI_SUCCESS;
    }
    top = control.etas_tree;
  }
  // The SocketCAN branch is there without interfaces too: a host without ETAS hardware (or
  // without CAN sockets) gives a tree with no controller, which the search reads as none found.
  top.push_back(SocketCANBranch(HostInterfaces(kVendorEtas)));
  *tree = BuildLevel(top);
  return OCI_SUCCESS;
}
CANSIM_EXPORT OCI_ErrorCode CSI_DestroyProtocolTree(CSI_Tree* tree) {
  FreeLevel(tree);
  int32_t status = OCI_SUCCESS;
  return Failing("CSI_DestroyProtocolTree", &status) ? static_cast<OCI_ErrorCode>(status) : OCI_SUCCESS;
}
#endif
