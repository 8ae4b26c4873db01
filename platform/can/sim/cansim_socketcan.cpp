// The SocketCAN transport of the simulated CAN libraries: a raw CAN socket per open handle of
// a host interface, and the interface's bit rate read and set through rtnetlink.
#include <linux/can.h>
#include <linux/can/netlink.h>
#include <linux/can/raw.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/can/sim/sim_export.h"

namespace kordal::cansim {

namespace {

constexpr uint32_t kNetlinkBufferSize = 8192;

// A netlink request: the header, the link record and room for nested attributes.
struct LinkRequest {
  nlmsghdr header;
  ifinfomsg link;
  char attributes[512];
};

rtattr* AddAttribute(LinkRequest* request, uint16_t type, const void* data, size_t length) {
  auto* attribute = reinterpret_cast<rtattr*>(reinterpret_cast<char*>(request) + NLMSG_ALIGN(request->header.nlmsg_len));
  attribute->rta_type = type;
  attribute->rta_len = static_cast<uint16_t>(RTA_LENGTH(length));
  if (length > 0) std::memcpy(RTA_DATA(attribute), data, length);
  request->header.nlmsg_len = NLMSG_ALIGN(request->header.nlmsg_len) + RTA_ALIGN(attribute->rta_len);
  return attribute;
}

void EndNest(LinkRequest* request, rtattr* nest) {
  nest->rta_len = static_cast<uint16_t>(reinterpret_cast<char*>(request) + request->header.nlmsg_len -
                                        reinterpret_cast<char*>(nest));
}

LinkRequest NewLinkRequest(uint16_t type, uint16_t flags, int index) {
  LinkRequest request{};
  request.header.nlmsg_len = NLMSG_LENGTH(sizeof(ifinfomsg));
  request.header.nlmsg_type = type;
  request.header.nlmsg_flags = static_cast<uint16_t>(NLM_F_REQUEST | flags);
  request.link.ifi_family = AF_UNSPEC;
  request.link.ifi_index = index;
  return request;
}

// Sends `request` and reads the answer into `answer`; 0, or the errno of the failure.
int KernelExchange(const void* data, size_t, void* reply, size_t size) {
  const auto& request = *static_cast<const LinkRequest*>(data);
  char* answer = static_cast<char*>(reply);
  const int link = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
  if (link < 0) return errno;
  int error = 0;
  if (::send(link, &request, request.header.nlmsg_len, 0) < 0) {
    error = errno;
  } else {
    const ssize_t got = ::recv(link, answer, size, 0);
    error = got < 0 ? errno : 0;
    const auto* header = reinterpret_cast<const nlmsghdr*>(answer);
    if (got >= static_cast<ssize_t>(NLMSG_LENGTH(sizeof(nlmsgerr))) && header->nlmsg_type == NLMSG_ERROR)
      error = -reinterpret_cast<const nlmsgerr*>(NLMSG_DATA(header))->error;
  }
  ::close(link);
  return error;
}

int Exchange(const LinkRequest& request, char* answer, size_t size) {
  int (*exchange)(const void*, size_t, void*, size_t) = nullptr;
  {
    Control& control = TheControl();
    std::lock_guard lock(control.mutex);
    exchange = control.link_exchange;
  }
  return (exchange != nullptr ? exchange : KernelExchange)(&request, request.header.nlmsg_len, answer, size);
}

unsigned IndexOf(const std::string& interface) {
  unsigned (*index)(const char*) = nullptr;
  {
    Control& control = TheControl();
    std::lock_guard lock(control.mutex);
    index = control.interface_index;
  }
  return (index != nullptr ? index : ::if_nametoindex)(interface.c_str());
}

int KernelOpen(const char* interface, bool fd) {
  unsigned index = 0;
  if (interface != nullptr && (index = ::if_nametoindex(interface)) == 0) return -1;
  const int socket = ::socket(PF_CAN, SOCK_RAW | SOCK_CLOEXEC, CAN_RAW);
  if (socket < 0 || interface == nullptr) return socket;
  const int enable = 1;
  sockaddr_can address{};
  address.can_family = AF_CAN;
  address.can_ifindex = static_cast<int>(index);
  if ((fd && ::setsockopt(socket, SOL_CAN_RAW, CAN_RAW_FD_FRAMES, &enable, sizeof enable) != 0) ||
      ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    const int error = errno;
    ::close(socket);
    errno = error;
    return -1;
  }
  return socket;
}

int OpenThroughSeam(const char* interface, bool fd) {
  int (*open)(const char*, bool) = nullptr;
  {
    Control& control = TheControl();
    std::lock_guard lock(control.mutex);
    open = control.open_socket;
  }
  return (open != nullptr ? open : KernelOpen)(interface, fd);
}

// The nested attribute `type` inside `parent`, or null.
const rtattr* Nested(const rtattr* parent, uint16_t type) {
  int length = static_cast<int>(RTA_PAYLOAD(parent));
  for (auto* a = static_cast<const rtattr*>(RTA_DATA(parent)); RTA_OK(a, length); a = RTA_NEXT(a, length))
    if (a->rta_type == type) return a;
  return nullptr;
}

// The bit rate in the link answer's IFLA_LINKINFO / IFLA_INFO_DATA / IFLA_CAN_BITTIMING; 0 when absent.
uint32_t BitRateOfAnswer(const char* answer) {
  const auto* header = reinterpret_cast<const nlmsghdr*>(answer);
  if (header->nlmsg_type != RTM_NEWLINK) return 0;
  const auto* link = static_cast<const ifinfomsg*>(NLMSG_DATA(header));
  int length = static_cast<int>(IFLA_PAYLOAD(header));
  for (const rtattr* a = IFLA_RTA(link); RTA_OK(a, length); a = RTA_NEXT(a, length)) {
    if (a->rta_type != IFLA_LINKINFO) continue;
    const rtattr* data = Nested(a, IFLA_INFO_DATA);
    const rtattr* timing = data != nullptr ? Nested(data, IFLA_CAN_BITTIMING) : nullptr;
    if (timing == nullptr || RTA_PAYLOAD(timing) < sizeof(can_bittiming)) return 0;
    return static_cast<const can_bittiming*>(RTA_DATA(timing))->bitrate;
  }
  return 0;
}

// Takes the interface down or up; 0 or the errno.
int SetUp(int index, bool up) {
  LinkRequest request = NewLinkRequest(RTM_NEWLINK, NLM_F_ACK, index);
  request.link.ifi_change = IFF_UP;
  request.link.ifi_flags = up ? IFF_UP : 0;
  char answer[kNetlinkBufferSize];
  return Exchange(request, answer, sizeof answer);
}

int SetTimings(int index, uint32_t bitrate, uint32_t data_bitrate) {
  LinkRequest request = NewLinkRequest(RTM_NEWLINK, NLM_F_ACK, index);
  rtattr* info = AddAttribute(&request, IFLA_LINKINFO, nullptr, 0);
  AddAttribute(&request, IFLA_INFO_KIND, "can", 3);
  rtattr* data = AddAttribute(&request, IFLA_INFO_DATA, nullptr, 0);
  can_bittiming timing{};
  timing.bitrate = bitrate;
  AddAttribute(&request, IFLA_CAN_BITTIMING, &timing, sizeof timing);
  if (data_bitrate != 0) {
    can_bittiming data_timing{};
    data_timing.bitrate = data_bitrate;
    AddAttribute(&request, IFLA_CAN_DATA_BITTIMING, &data_timing, sizeof data_timing);
    can_ctrlmode mode{CAN_CTRLMODE_FD, CAN_CTRLMODE_FD};
    AddAttribute(&request, IFLA_CAN_CTRLMODE, &mode, sizeof mode);
  }
  EndNest(&request, data);
  EndNest(&request, info);
  char answer[kNetlinkBufferSize];
  return Exchange(request, answer, sizeof answer);
}

}  // namespace

int OpenCANSocket(const std::string& interface, bool fd) {
  const int socket = OpenThroughSeam(interface.c_str(), fd);
  if (socket < 0) Report("SocketCAN: %s cannot be opened (%s)", interface.c_str(), std::strerror(errno));
  return socket;
}

int SocketCANError() {
  const int probe = OpenThroughSeam(nullptr, false);
  if (probe < 0) return errno != 0 ? errno : EAFNOSUPPORT;
  ::close(probe);
  return 0;
}

void Report(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string line = FormatLine(format, args);
  va_end(args);
  void (*log)(const char*) = nullptr;
  {
    Control& control = TheControl();
    std::lock_guard lock(control.mutex);
    log = control.log;
  }
  if (log != nullptr)
    log(line.c_str());
  else
    std::fprintf(stderr, "%s\n", line.c_str());
}

bool SendCANSocket(int socket, const HubFrame& frame) {
  canfd_frame out{};
  out.can_id = frame.extended ? (frame.id & CAN_EFF_MASK) | CAN_EFF_FLAG : frame.id & CAN_SFF_MASK;
  out.len = static_cast<uint8_t>(frame.length);
  out.flags = frame.fd ? CANFD_BRS : 0;
  std::memcpy(out.data, frame.data, frame.length);
  const size_t size = frame.fd ? CANFD_MTU : CAN_MTU;
  return ::write(socket, &out, size) == static_cast<ssize_t>(size);
}

int ReceiveCANSocket(int socket, uint32_t timeout_ms, HubFrame* frame) {
  pollfd wait{socket, POLLIN, 0};
  const int ready = ::poll(&wait, 1, static_cast<int>(timeout_ms));
  if (ready < 0) return -1;
  if (ready == 0) return 0;
  if (wait.revents & (POLLERR | POLLHUP | POLLNVAL)) return -1;
  canfd_frame in{};
  const ssize_t got = ::recv(socket, &in, sizeof in, MSG_DONTWAIT);
  if (got < 0) return errno == EAGAIN ? 0 : -1;
  if (got != CAN_MTU && got != CANFD_MTU) return 0;
  if (in.can_id & (CAN_RTR_FLAG | CAN_ERR_FLAG)) return 0;
  frame->extended = (in.can_id & CAN_EFF_FLAG) != 0;
  frame->id = in.can_id & (frame->extended ? CAN_EFF_MASK : CAN_SFF_MASK);
  frame->fd = got == CANFD_MTU;
  frame->length = in.len > 64 ? 64 : in.len;
  std::memcpy(frame->data, in.data, frame->length);
  return 1;
}

uint32_t InterfaceBitRate(const std::string& interface) {
  const unsigned index = IndexOf(interface);
  if (index == 0) return 0;
  const LinkRequest request = NewLinkRequest(RTM_GETLINK, 0, static_cast<int>(index));
  char answer[kNetlinkBufferSize] = {};
  return Exchange(request, answer, sizeof answer) == 0 ? BitRateOfAnswer(answer) : 0;
}

void SetInterfaceBitRate(const std::string& interface, uint32_t bitrate, uint32_t data_bitrate) {
  const uint32_t current = InterfaceBitRate(interface);
  if (bitrate == 0 || current == bitrate) return;
  // An interface without a bit timing (vcan) has no rate to set; taking it down would only fail
  // the sockets already bound to it.
  const int index = static_cast<int>(IndexOf(interface));
  int error = index == 0 ? ENODEV : current == 0 ? EOPNOTSUPP : SetUp(index, false);
  if (error == 0) {
    error = SetTimings(index, bitrate, data_bitrate);
    const int up = SetUp(index, true);
    if (error == 0) error = up;
  }
  if (error == 0) {
    RecordCall("SocketCAN %s bit rate %u", interface.c_str(), bitrate);
    return;
  }
  // Without the right to change it (or on a virtual interface) the interface keeps its own rate.
  Report("SocketCAN: %s keeps its bit rate of %u bit/s instead of %u bit/s (%s)", interface.c_str(), current, bitrate,
         std::strerror(error));
  RecordCall("SocketCAN %s keeps %u bit/s, asked %u bit/s", interface.c_str(), current, bitrate);
}

}  // namespace kordal::cansim
