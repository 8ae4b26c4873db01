// ETAS BOA, simulated: the OCI entry points ("dll-ocdProxy.dll") and the CSI ones
// ("dll-csiBind.dll"), built into two libraries.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/can/sim/sim_export.h"

using namespace kordal::cansim;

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
CANSIM_EXPORT OCI_ErrorCode OCI_DestroyCANController(OCI_ControllerHandle controller) {
  int32_t status = OCI_SUCCESS;
  if (Failing("OCI_DestroyCANController", controller, kAnyArgument, &status)) return static_cast<OCI_ErrorCode>(status);
  return OCI_SUCCESS;
}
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

namespace {

// The URIs of the controllers created so far; a handle is its URI's position plus one.
std::vector<std::string>& Controllers() {
  static std::vector<std::string> uris;
  return uris;
}

}  // namespace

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
  Control& control = TheControl();
  std::lock_guard lock(control.mutex);
  Controllers().push_back(uriLocation);
  *controller = static_cast<OCI_ControllerHandle>(Controllers().size());
  return OCI_SUCCESS;
}
CANSIM_EXPORT OCI_ErrorCode OCI_WriteCANDataEx(OCI_QueueHandle, OCI_Time, OCI_CANMessageEx**, uint32_t,
                                               uint32_t* remaining) {
  if (remaining != nullptr) *remaining = 0;
  return OCI_SUCCESS;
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
    top = control.etas_tree;
  }
  const std::vector<SocketCANInterface> interfaces = HostInterfaces(kVendorEtas);
  if (!interfaces.empty()) top.push_back(SocketCANBranch(interfaces));
  *tree = BuildLevel(top);
  return OCI_SUCCESS;
}
CANSIM_EXPORT OCI_ErrorCode CSI_DestroyProtocolTree(CSI_Tree* tree) {
  FreeLevel(tree);
  int32_t status = OCI_SUCCESS;
  return Failing("CSI_DestroyProtocolTree", &status) ? static_cast<OCI_ErrorCode>(status) : OCI_SUCCESS;
}
#endif
