#pragma once
// A device monitor for tests whose subscriptions read real kernel notification records: each
// subscription is the platform layer's own reader (SubscribeToSocket) on one end of a datagram
// socket pair, and Send writes a record into the other end, as the kernel's broadcast would.
// Install with kordal::device::SetDeviceMonitor. GUI thread (or one test thread).
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/devices/device_events.h"

namespace kordal::testing {

class SocketDeviceMonitor : public kordal::device::DeviceMonitor {
 public:
  ~SocketDeviceMonitor() override {
    for (int fd : senders_) close(fd);
  }

  kordal::device::Subscription* Subscribe(void*) override {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds) != 0) return nullptr;
    senders_.push_back(fds[1]);
    return kordal::device::SubscribeToSocket(fds[0]);
  }

  // A kernel record: "action@devpath", then the NUL-terminated fields ("ACTION=add", ...).
  static std::string Record(const std::string& action, const std::string& subsystem, const std::string& product) {
    const std::string path = "/devices/pci0000:00/0000:00:14.0/usb1/1-2";
    std::vector<std::string> fields = {action + "@" + path, "ACTION=" + action, "DEVPATH=" + path,
                                       "SUBSYSTEM=" + subsystem};
    if (!product.empty()) fields.push_back("PRODUCT=" + product);
    fields.push_back("SEQNUM=4711");
    std::string record;
    for (const std::string& field : fields) record += field + '\0';
    return record;
  }

  // Sends the record to every subscription made so far; false when one refused it.
  bool Send(const std::string& record) {
    bool sent = true;
    for (int fd : senders_) sent = send(fd, record.data(), record.size(), 0) == static_cast<ssize_t>(record.size()) && sent;
    return sent;
  }

 private:
  std::vector<int> senders_;
};

}  // namespace kordal::testing
