// The in-process hub of a simulated CAN library: frames between the open handles of one bus.
#include <unistd.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>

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

}  // namespace

void RecordCall(const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  Control& control = TheControl();
  std::lock_guard lock(control.mutex);
  control.calls.emplace_back(line);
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

bool HubClose(int64_t handle) {
  Control& control = TheControl();
  std::lock_guard lock(control.mutex);
  const bool open = control.endpoints.erase(handle) == 1;
  control.frame_arrived.notify_all();
  return open;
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

int HubReceive(int64_t handle, uint32_t timeout_ms, HubFrame* frame, uint32_t* remaining) {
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
  Control& control = TheControl();
  std::lock_guard lock(control.mutex);
  const auto endpoint = control.endpoints.find(handle);
  if (endpoint == control.endpoints.end() || !endpoint->second.listens) return false;
  endpoint->second.notify_fd = fd;
  if (fd >= 0 && !endpoint->second.queue.empty()) Signal(fd);
  return true;
}

}  // namespace kordal::cansim
