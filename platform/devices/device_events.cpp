#include "platform/devices/device_events.h"

#include <linux/netlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace kordal::device {
namespace {

constexpr std::size_t kMaxProductDigits = 4;
// The kernel's notifications fit in 8 KiB (its environment buffer is 2 KiB).
constexpr std::size_t kMessageBufferSize = 8192;

std::optional<uint16_t> ParseHexField(std::string_view text) {
  if (text.empty() || text.size() > kMaxProductDigits) return std::nullopt;
  uint16_t value = 0;
  for (const char c : text) {
    int digit = 0;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return std::nullopt;
    value = static_cast<uint16_t>(value * 16 + digit);
  }
  return value;
}

DeviceChange ChangeOf(std::string_view action) {
  if (action == "add") return DeviceChange::kArrival;
  if (action == "remove") return DeviceChange::kRemoval;
  return DeviceChange::kOther;
}

class KernelEventSubscription : public Subscription {
 public:
  explicit KernelEventSubscription(int fd) : fd_(fd) {}
  ~KernelEventSubscription() override { close(fd_); }
  int notification_fd() const override { return fd_; }

  bool NextEvent(DeviceEvent* event) override {
    char buffer[kMessageBufferSize];
    for (;;) {
      sockaddr_nl sender{};
      iovec part{buffer, sizeof buffer};
      msghdr message{};
      message.msg_name = &sender;
      message.msg_namelen = sizeof sender;
      message.msg_iov = &part;
      message.msg_iovlen = 1;
      const ssize_t size = recvmsg(fd_, &message, MSG_DONTWAIT);
      if (size < 0) {
        if (errno == EINTR) continue;
        return false;  // nothing pending (EAGAIN), or the socket failed
      }
      // Only the kernel (port 0) speaks for the devices; a truncated block is not whole.
      if (sender.nl_pid != 0 || (message.msg_flags & MSG_TRUNC) != 0) continue;
      if (ParseUevent(buffer, static_cast<std::size_t>(size), event)) return true;
    }
  }

 private:
  int fd_;
};

class KernelEventMonitor : public DeviceMonitor {
 public:
  Subscription* Subscribe(void*) override {
    const int fd = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_KOBJECT_UEVENT);
    if (fd < 0) return nullptr;
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = 1;  // the kernel's event group
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      close(fd);
      return nullptr;
    }
    return SubscribeToSocket(fd);
  }
};

KernelEventMonitor system_monitor;
DeviceMonitor* current_monitor = &system_monitor;

}  // namespace

std::optional<UsbProduct> ParseUsbProduct(std::string_view value) {
  const std::size_t first = value.find('/');
  if (first == std::string_view::npos) return std::nullopt;
  const std::size_t second = value.find('/', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  const auto vendor = ParseHexField(value.substr(0, first));
  const auto product = ParseHexField(value.substr(first + 1, second - first - 1));
  const auto release = ParseHexField(value.substr(second + 1));
  if (!vendor || !product || !release) return std::nullopt;
  return UsbProduct{*vendor, *product, *release};
}

bool ParseUevent(const char* data, std::size_t size, DeviceEvent* event) {
  if (data == nullptr || event == nullptr) return false;
  const std::string_view block(data, size);
  std::size_t end = block.find('\0');
  const std::string_view header = block.substr(0, end);
  if (header.find('@') == std::string_view::npos) return false;

  DeviceEvent parsed;
  bool has_action = false;
  while (end != std::string_view::npos && end + 1 < block.size()) {
    const std::size_t start = end + 1;
    end = block.find('\0', start);
    const std::string_view field = block.substr(start, end == std::string_view::npos ? end : end - start);
    const std::size_t equals = field.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view key = field.substr(0, equals);
    const std::string_view value = field.substr(equals + 1);
    if (key == "ACTION") {
      parsed.change = ChangeOf(value);
      has_action = true;
    } else if (key == "DEVPATH") {
      parsed.device_path = value;
    } else if (key == "SUBSYSTEM") {
      parsed.subsystem = value;
    } else if (key == "PRODUCT") {
      parsed.product = ParseUsbProduct(value);
    }
  }
  if (!has_action) return false;
  *event = std::move(parsed);
  return true;
}

Subscription* SubscribeToSocket(int fd) { return fd < 0 ? nullptr : new KernelEventSubscription(fd); }

void SetDeviceMonitor(DeviceMonitor* monitor) { current_monitor = monitor ? monitor : &system_monitor; }

DeviceMonitor* CurrentDeviceMonitor() { return current_monitor; }

}  // namespace kordal::device
