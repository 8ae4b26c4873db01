// The in-process hub of a simulated CAN library: frames between the open handles of one bus.
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <memory>
#include <thread>

#include "platform/can/sim/sim_export.h"

namespace kordal::cansim {

namespace {

// Frames a handle holds at most; later ones are lost, as a full receive queue loses them.
constexpr size_t kQueueLimit = 16384;

void Signal(int fd) {
  if (fd < 0) return;
  const uint64_t one = 1;
  // A full counter already wakes the reader: a failed write loses nothing.
  [[maybe_unused]] const ssize_t written = ::write(fd, &one, sizeof one);
}

// Signals a SocketCAN handle's notification while frames wait on its socket: once for the
// frames waiting, then again only after the handle was read, so that it never spins.
class Watcher {
 public:
  Watcher(int64_t handle, int socket, int notify) : stop_(::eventfd(0, EFD_CLOEXEC)) {
    thread_ = std::thread([this, handle, socket, notify] { Run(handle, socket, notify); });
  }
  ~Watcher() {
    Signal(stop_);
    TheControl().frame_arrived.notify_all();
    thread_.join();
    ::close(stop_);
  }
  Watcher(const Watcher&) = delete;
  Watcher& operator=(const Watcher&) = delete;

 private:
  void Run(int64_t handle, int socket, int notify) {
    Control& control = TheControl();
    for (;;) {
      pollfd waits[2] = {{socket, POLLIN, 0}, {stop_, POLLIN, 0}};
      if (::poll(waits, 2, -1) < 0 || (waits[1].revents & POLLIN) || (waits[0].revents & (POLLERR | POLLHUP))) {
        Signal(notify);  // the reader finds the failure
        return;
      }
      std::unique_lock lock(control.mutex);
      const auto endpoint = control.endpoints.find(handle);
      if (endpoint == control.endpoints.end()) return;
      const uint64_t reads = endpoint->second.reads;
      Signal(notify);
      control.frame_arrived.wait(lock, [&] {
        pollfd stop{stop_, POLLIN, 0};
        const auto now = control.endpoints.find(handle);
        return ::poll(&stop, 1, 0) > 0 || now == control.endpoints.end() || now->second.reads != reads;
      });
    }
  }

  int stop_;
  std::thread thread_;
};

std::map<int64_t, std::unique_ptr<Watcher>>& Watchers() {
  static std::map<int64_t, std::unique_ptr<Watcher>> watchers;
  return watchers;
}

std::mutex g_watchers_mutex;

void StopWatcher(int64_t handle) {
  std::unique_ptr<Watcher> stopped;
  {
    std::lock_guard lock(g_watchers_mutex);
    const auto watcher = Watchers().find(handle);
    if (watcher == Watchers().end()) return;
    stopped = std::move(watcher->second);
    Watchers().erase(watcher);
  }
}

}  // namespace

std::string FormatLine(const char* format, va_list args) {
  char line[512];
  std::vsnprintf(line, sizeof line, format, args);
  return line;
}

void RecordCall(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string line = FormatLine(format, args);
  va_end(args);
  Control& control = TheControl();
  std::lock_guard lock(control.mutex);
  control.calls.push_back(std::move(line));
}

std::string HubBus(const std::string& channel) {
  Control& control = TheControl();
  std::lock_guard lock(control.mutex);
  const auto joined = control.hub_buses.find(channel);
  return joined != control.hub_buses.end() ? joined->second : channel;
}

int64_t HubOpen(const std::string& channel, const std::string& origin, int64_t handle, bool listens) {
  const std::string bus = HubBus(channel);
  Control& control = TheControl();
  std::lock_guard lock(control.mutex);
  if (handle == 0) handle = control.next_endpoint++;
  HubEndpoint& endpoint = control.endpoints[handle];
  endpoint = HubEndpoint{};
  endpoint.bus = bus;
  endpoint.origin = origin.empty() ? "#" + std::to_string(handle) : origin;
  endpoint.listens = listens;
  return handle;
}

int64_t HubOpenSocket(const std::string& interface, bool fd, const std::string& origin, int64_t handle,
                      bool listens) {
  const int socket = OpenCANSocket(interface, fd);
  if (socket < 0) return 0;
  handle = HubOpen("socketcan:" + interface, origin, handle, listens);
  Control& control = TheControl();
  std::lock_guard lock(control.mutex);
  control.endpoints[handle].interface = interface;
  control.endpoints[handle].socket = socket;
  return handle;
}

std::string HubInterface(int64_t handle) {
  Control& control = TheControl();
  std::lock_guard lock(control.mutex);
  const auto endpoint = control.endpoints.find(handle);
  return endpoint != control.endpoints.end() ? endpoint->second.interface : std::string();
}

int HubSocket(int64_t handle) {
  Control& control = TheControl();
  std::lock_guard lock(control.mutex);
  const auto endpoint = control.endpoints.find(handle);
  return endpoint != control.endpoints.end() ? endpoint->second.socket : -1;
}

void HubSetBitRate(int64_t handle, uint32_t bitrate, uint32_t data_bitrate) {
  const std::string interface = HubInterface(handle);
  if (!interface.empty()) SetInterfaceBitRate(interface, bitrate, data_bitrate);
}

bool HubClose(int64_t handle) {
  StopWatcher(handle);
  Control& control = TheControl();
  std::lock_guard lock(control.mutex);
  const auto endpoint = control.endpoints.find(handle);
  if (endpoint == control.endpoints.end()) return false;
  if (endpoint->second.socket >= 0) ::close(endpoint->second.socket);
  control.endpoints.erase(endpoint);
  control.frame_arrived.notify_all();
  return true;
}

bool HubIsOpen(int64_t handle) {
  Control& control = TheControl();
  std::lock_guard lock(control.mutex);
  return control.endpoints.count(handle) == 1;
}

bool HubSend(int64_t from, const HubFrame& frame) {
  Control& control = TheControl();
  std::lock_guard lock(control.mutex);
  const auto sender = control.endpoints.find(from);
  if (sender == control.endpoints.end()) return false;
  if (sender->second.socket >= 0) return SendCANSocket(sender->second.socket, frame);
  if (!sender->second.interface.empty()) {
    // A handle of an interface without a socket of its own sends through its origin's socket.
    for (const auto& [handle, endpoint] : control.endpoints)
      if (endpoint.origin == sender->second.origin && endpoint.socket >= 0) return SendCANSocket(endpoint.socket, frame);
    return false;
  }
  for (auto& [handle, endpoint] : control.endpoints) {
    if (!endpoint.listens || endpoint.bus != sender->second.bus) continue;
    if (endpoint.origin == sender->second.origin) continue;
    if (endpoint.queue.size() == kQueueLimit) continue;
    endpoint.queue.push_back(frame);
    Signal(endpoint.notify_fd);
  }
  control.frame_arrived.notify_all();
  return true;
}

namespace {

// A SocketCAN handle's receive: from its socket, outside the Control's lock.
int ReceiveFromSocket(int64_t handle, int socket, uint32_t timeout_ms, HubFrame* frame, uint32_t* remaining) {
  HubFrame received;
  const int got = ReceiveCANSocket(socket, timeout_ms, &received);
  if (remaining != nullptr) *remaining = 0;
  Control& control = TheControl();
  {
    std::lock_guard lock(control.mutex);
    const auto endpoint = control.endpoints.find(handle);
    if (endpoint != control.endpoints.end()) ++endpoint->second.reads;
  }
  control.frame_arrived.notify_all();
  if (got < 0) return -2;
  if (got > 0 && frame != nullptr) *frame = received;
  return got;
}

}  // namespace

int HubReceive(int64_t handle, uint32_t timeout_ms, HubFrame* frame, uint32_t* remaining) {
  const int socket = HubSocket(handle);
  if (socket >= 0) return ReceiveFromSocket(handle, socket, timeout_ms, frame, remaining);
  Control& control = TheControl();
  std::unique_lock lock(control.mutex);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    const auto endpoint = control.endpoints.find(handle);
    if (endpoint == control.endpoints.end()) return -1;
    std::deque<HubFrame>& queue = endpoint->second.queue;
    if (!queue.empty()) {
      if (frame != nullptr) *frame = queue.front();
      queue.pop_front();
      if (remaining != nullptr) *remaining = static_cast<uint32_t>(queue.size());
      return 1;
    }
    if (remaining != nullptr) *remaining = 0;
    if (timeout_ms == 0 || control.frame_arrived.wait_until(lock, deadline) == std::cv_status::timeout) {
      const auto again = control.endpoints.find(handle);
      if (again == control.endpoints.end()) return -1;
      if (again->second.queue.empty()) return 0;
    }
  }
}

bool HubNotify(int64_t handle, int fd) {
  StopWatcher(handle);
  Control& control = TheControl();
  std::lock_guard lock(control.mutex);
  const auto endpoint = control.endpoints.find(handle);
  if (endpoint == control.endpoints.end() || !endpoint->second.listens) return false;
  endpoint->second.notify_fd = fd;
  if (fd >= 0 && endpoint->second.socket >= 0) {
    std::lock_guard watchers(g_watchers_mutex);
    Watchers()[handle] = std::make_unique<Watcher>(handle, endpoint->second.socket, fd);
  } else if (fd >= 0 && !endpoint->second.queue.empty()) {
    Signal(fd);
  }
  return true;
}

}  // namespace kordal::cansim
