#include "platform/devices/device_events.h"

#include <linux/netlink.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kordal::device {
namespace {

class KernelEventSubscription : public Subscription {
 public:
  explicit KernelEventSubscription(int fd) : fd_(fd) {}
  ~KernelEventSubscription() override { close(fd_); }
  int notification_fd() const override { return fd_; }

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
    return new KernelEventSubscription(fd);
  }
};

KernelEventMonitor system_monitor;
DeviceMonitor* current_monitor = &system_monitor;

}  // namespace

void SetDeviceMonitor(DeviceMonitor* monitor) { current_monitor = monitor ? monitor : &system_monitor; }

DeviceMonitor* CurrentDeviceMonitor() { return current_monitor; }

}  // namespace kordal::device
