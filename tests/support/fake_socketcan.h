#pragma once
// The kernel side of platform/can's SocketCAN transport, played by the test through the
// layers' seam (Control::open_socket, interface_index and link_exchange), so that the transport runs
// without a CAN socket. Every raw CAN socket a layer opens is one end of a datagram socket
// pair; the test holds the other end as the bus and reads and writes the kernel's frame
// records (struct can_frame, struct canfd_frame) on it. The probe for CAN sockets, the opens
// and the rtnetlink requests fail as the test says. Installed in the given controls while the
// object lives; one at a time.
#include <gtest/gtest.h>
#include <linux/can.h>
#include <linux/can/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/can/sim/cansim_control.h"

class FakeSocketCAN {
 public:
  explicit FakeSocketCAN(std::vector<kordal::cansim::Control*> controls) : controls_(std::move(controls)) {
    EXPECT_EQ(current_, nullptr) << "one FakeSocketCAN at a time";
    current_ = this;
    for (kordal::cansim::Control* control : controls_) {
      std::lock_guard lock(control->mutex);
      control->open_socket = Open;
      control->link_exchange = Exchange;
      control->interface_index = Index;
    }
  }
  ~FakeSocketCAN() {
    for (kordal::cansim::Control* control : controls_) {
      std::lock_guard lock(control->mutex);
      control->open_socket = nullptr;
      control->link_exchange = nullptr;
      control->interface_index = nullptr;
    }
    current_ = nullptr;
    for (auto& [name, end] : buses_)
      if (end >= 0) ::close(end);
  }
  FakeSocketCAN(const FakeSocketCAN&) = delete;
  FakeSocketCAN& operator=(const FakeSocketCAN&) = delete;

  // What the kernel answers; change them only while no layer call runs.
  int probe_error = 0;                          // errno of the probe (EAFNOSUPPORT: no SocketCAN)
  std::map<std::string, int> open_errors;       // errno of opening an interface
  uint32_t bitrate = 0;                         // the interfaces' bit rate (0: none, as vcan)
  int set_error = 0;                            // errno of a request that changes a link (EPERM)

  // The test's end of the socket last opened on `interface`; -1 when none was.
  int Bus(const std::string& interface) {
    std::lock_guard lock(mutex_);
    const auto bus = buses_.find(interface);
    return bus != buses_.end() ? bus->second : -1;
  }
  // Ends the bus as a removed interface does: the layer's socket hangs up.
  void Remove(const std::string& interface) {
    std::lock_guard lock(mutex_);
    const auto bus = buses_.find(interface);
    if (bus == buses_.end() || bus->second < 0) return;
    ::close(bus->second);
    bus->second = -1;
  }
  // The rtnetlink message types asked for, in order.
  std::vector<uint16_t> Requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  static int Open(const char* interface, bool) {
    FakeSocketCAN* self = current_;
    if (self == nullptr) return errno = ENODEV, -1;
    if (interface == nullptr && self->probe_error != 0) return errno = self->probe_error, -1;
    if (interface != nullptr) {
      const auto failure = self->open_errors.find(interface);
      if (failure != self->open_errors.end()) return errno = failure->second, -1;
    }
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return -1;
    if (interface == nullptr) {
      ::close(ends[1]);
      return ends[0];
    }
    std::lock_guard lock(self->mutex_);
    int& bus = self->buses_[interface];
    if (bus >= 0) ::close(bus);
    bus = ends[1];
    return ends[0];
  }

  // Every interface the test names exists, as number 7.
  static unsigned Index(const char*) { return 7; }

  static int Exchange(const void* request, size_t, void* answer, size_t size) {
    FakeSocketCAN* self = current_;
    if (self == nullptr) return ENODEV;
    const auto* header = static_cast<const nlmsghdr*>(request);
    {
      std::lock_guard lock(self->mutex_);
      self->requests_.push_back(header->nlmsg_type);
    }
    if (header->nlmsg_type != RTM_GETLINK) {
      // A change (up, down, bit timing): acknowledged unless the kernel refuses it.
      if (size < NLMSG_LENGTH(sizeof(nlmsgerr))) return EINVAL;
      auto* reply = static_cast<nlmsghdr*>(answer);
      reply->nlmsg_len = NLMSG_LENGTH(sizeof(nlmsgerr));
      reply->nlmsg_type = NLMSG_ERROR;
      static_cast<nlmsgerr*>(NLMSG_DATA(reply))->error = -self->set_error;
      return self->set_error;
    }
    // RTM_NEWLINK with IFLA_LINKINFO / IFLA_INFO_DATA / IFLA_CAN_BITTIMING when there is a rate.
    std::memset(answer, 0, size);
    auto* reply = static_cast<nlmsghdr*>(answer);
    reply->nlmsg_type = RTM_NEWLINK;
    reply->nlmsg_len = NLMSG_LENGTH(sizeof(ifinfomsg));
    if (self->bitrate == 0) return 0;
    auto append = [&](uint16_t type, const void* data, size_t length) {
      auto* attribute = reinterpret_cast<rtattr*>(static_cast<char*>(answer) + NLMSG_ALIGN(reply->nlmsg_len));
      attribute->rta_type = type;
      attribute->rta_len = static_cast<uint16_t>(RTA_LENGTH(length));
      if (length > 0) std::memcpy(RTA_DATA(attribute), data, length);
      reply->nlmsg_len = NLMSG_ALIGN(reply->nlmsg_len) + RTA_ALIGN(attribute->rta_len);
      return attribute;
    };
    // The nests are closed once their last attribute is in.
    rtattr* info = append(IFLA_LINKINFO, nullptr, 0);
    rtattr* data = append(IFLA_INFO_DATA, nullptr, 0);
    can_bittiming timing{};
    timing.bitrate = self->bitrate;
    append(IFLA_CAN_BITTIMING, &timing, sizeof timing);
    const auto end = static_cast<char*>(answer) + reply->nlmsg_len;
    data->rta_len = static_cast<uint16_t>(end - reinterpret_cast<char*>(data));
    info->rta_len = static_cast<uint16_t>(end - reinterpret_cast<char*>(info));
    return 0;
  }

  static inline FakeSocketCAN* current_ = nullptr;
  std::vector<kordal::cansim::Control*> controls_;
  std::mutex mutex_;
  std::map<std::string, int> buses_;
  std::vector<uint16_t> requests_;
};
