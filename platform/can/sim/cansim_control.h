#pragma once
// Control of the CAN driver libraries of this folder, for tests and for the program's start-up.
//
// The libraries are the program's own CAN layer where no vendor library is installed: each
// lists the host's SocketCAN interfaces of its vendor and carries their frames through raw CAN
// sockets (daq/can_binding.h binds them then). Tests describe simulated hardware on top.
//
// Each simulated library (one per vendor file) holds one Control of its own, exported as
// CansimControl; LoadControl reaches it by the library's absolute path, so a test sets up the
// very instance that the driver binding loaded. A test describes what the driver offers
// (channel lists, item values, channel conditions, the ETAS protocol tree) and makes any call
// fail with a chosen status. Every library also lists the host's SocketCAN interfaces of its
// vendor, by the kernel driver behind each interface; an interface of another driver (vcan,
// gs_usb, slcan, ...) is listed by the library whose vendor `socketcan_vendor` names, which
// the program sets through the plain entry point CansimSetSocketCANVendor(uint32_t).
//
// Frames travel through the library's in-process hub: every open handle (a Kvaser handle, a
// Vector port, a PEAK channel, an ETAS receive queue) listens on one hub bus, by default the
// channel it opened (its number in decimal, an ETAS URI), and hears every frame that another
// handle sends on that bus (self reception is off). `hub_buses` joins channels into one bus,
// as two adapters on one cable. The open, read and write calls record what they set up in
// `calls` (for example "canSetBusParams -8") and fail as `failures` says.
//
// The members are read by the driver calls under `mutex`: a test that changes them while a
// driver call may run takes the mutex itself.
#include <dlfcn.h>
#include <linux/can.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/can/can_vendor_api.h"

namespace kordal::cansim {

// The vendor codes of the program's CAN channel selections.
inline constexpr uint32_t kVendorKvaser = 2, kVendorVector = 3, kVendorPeak = 5, kVendorEtas = 6;

// The answers of canGetChannelData for one channel.
struct KvaserChannel {
  std::string description;      // item 26; empty: the program names the channel from item 13
  std::string name;             // item 13
  uint32_t card = 0;            // item 5
  uint32_t number_on_card = 0;  // item 6
  uint32_t capabilities = 0;    // item 1
};

// One channel record of xlGetDriverConfig.
struct VectorChannel {
  std::string name;
  XLaccess mask = 0;
  uint32_t bus_capabilities = XL_BUS_COMPATIBLE_CAN;
};

// The answers of CAN_GetValue for one channel handle; a handle not listed is unavailable.
struct PeakChannel {
  TPCANHandle handle = 0;
  uint32_t condition = PCAN_CHANNEL_AVAILABLE;
  std::string hardware_name;
  uint32_t features = 0;
};

// One node of the ETAS protocol tree.
struct EtasNode {
  std::string uri_name;
  std::vector<EtasNode> children;
};

inline constexpr int64_t kAnyArgument = -1;

// A call of `function` answers `status` instead of doing its work, for every call or only
// when its first argument (channel index or handle), its second (item or parameter) or its
// text argument (an ETAS URI) match.
struct CallFailure {
  CallFailure(std::string function_name, int32_t answer, int64_t channel_argument = kAnyArgument,
              int64_t item_argument = kAnyArgument, std::string text_argument = "")
      : function(std::move(function_name)),
        status(answer),
        channel(channel_argument),
        item(item_argument),
        text(std::move(text_argument)) {}
  std::string function;
  int32_t status;
  int64_t channel;
  int64_t item;
  std::string text;  // empty: any
};

// One frame on the hub.
struct HubFrame {
  uint32_t id = 0;  // without the extended-identifier mark
  bool extended = false;
  bool fd = false;
  uint32_t length = 0;  // bytes
  uint8_t data[64] = {};
};

// An open handle listening on the hub: its bus, the frames that reached it, and the descriptor
// the library signals (writes 1 to) for each frame, -1 for none. Frames a handle sends skip
// every handle of the same `origin` (an ETAS controller's two sides share its URI). A handle
// of a host SocketCAN interface sends and receives on its raw CAN `socket` instead.
struct HubEndpoint {
  std::string bus;
  std::string origin;
  bool listens = true;  // false: it only sends (an ETAS transmit queue)
  std::deque<HubFrame> queue;
  int notify_fd = -1;
  std::string interface;  // the SocketCAN interface, empty on the hub
  int socket = -1;
  uint64_t reads = 0;  // receive calls so far, for the watcher that signals `notify_fd`
};

struct Control {
  std::recursive_mutex mutex;
  std::vector<KvaserChannel> kvaser;
  std::vector<VectorChannel> vector;
  std::vector<PeakChannel> peak;
  std::vector<EtasNode> etas_tree;               // the top level of CSI's protocol tree
  bool etas_tree_missing = false;                // CSI answers success without a tree, as a broken installation may
  std::vector<std::string> etas_fd_controllers;  // URIs whose OCI controller is CAN FD capable
  std::vector<CallFailure> failures;
  std::map<std::string, std::string> hub_buses;  // channel -> bus shared with other channels
  std::vector<std::string> calls;                // what the open, read and write calls set up
  // The hub's open handles by handle number, and the wake-up of readers that wait.
  std::map<int64_t, HubEndpoint> endpoints;
  int64_t next_endpoint = 1;
  std::condition_variable_any frame_arrived;
  // The host's SocketCAN interfaces: the folder of the network interfaces and the vendor that
  // lists an interface of a driver no vendor owns.
  std::string net_class_folder = "/sys/class/net";
  uint32_t socketcan_vendor = kVendorKvaser;
  // The kernel side of the SocketCAN transport, replaceable so that tests reach the transport
  // without a CAN socket; null: the kernel's own calls. `open_socket` gives a raw CAN socket
  // bound to `interface` (CAN FD frames when `fd`), or, for a null interface, one bound to
  // none (the probe for CAN sockets); -1 with errno set on failure. `link_exchange` sends one
  // rtnetlink request and reads its answer; 0 or the errno; `interface_index` gives the
  // kernel's number of an interface (0: none of that name).
  int (*open_socket)(const char* interface, bool fd) = nullptr;
  unsigned (*interface_index)(const char* interface) = nullptr;
  int (*link_exchange)(const void* request, size_t length, void* answer, size_t size) = nullptr;
  // Where the library's reports go, one line each (the program hands its log over through the
  // entry point CansimSetLog); null: the standard error.
  void (*log)(const char* line) = nullptr;

  // Back to a driver with no hardware and no failures (the SocketCAN settings and the log stay).
  void Clear() {
    std::lock_guard lock(mutex);
    kvaser.clear();
    vector.clear();
    peak.clear();
    etas_tree.clear();
    etas_tree_missing = false;
    etas_fd_controllers.clear();
    failures.clear();
    hub_buses.clear();
    calls.clear();
    endpoints.clear();
    next_endpoint = 1;
  }
};

// The Control of the library at `path`, loading it when it is not loaded yet; null when the
// library or its control cannot be found.
inline Control* LoadControl(const char* path) {
  void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return nullptr;
  auto get = reinterpret_cast<Control* (*)()>(dlsym(library, "CansimControl"));
  return get != nullptr ? get() : nullptr;
}

// Whether this kernel has SocketCAN (socket(AF_CAN) works), for tests that need a real socket.
inline bool SocketCANAvailable() {
  const int probe = ::socket(PF_CAN, SOCK_RAW, CAN_RAW);
  if (probe < 0) return false;
  ::close(probe);
  return true;
}

// One SocketCAN interface of the host.
struct SocketCANInterface {
  std::string name;    // "can0", "vcan1"
  std::string driver;  // the kernel driver behind it; empty for a virtual interface
};

}  // namespace kordal::cansim
