// POSIX TCP streams of the test-bed links (see comms/socket.h).
#include "comms/socket.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/errqueue.h>
#include <linux/filter.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace kordal::comms {

namespace {

// poll takes a signed int and waits for ever on a negative one, so larger unsigned waits are held
// to this value.
constexpr int kMaxPollWaitMs = 0x7FFFFFFF;
constexpr int kUdpSocketBuffer = 1 << 20;

// What a refused datagram leaves on a socket that hears of refusals.
bool IsRefusal(int error) { return error == ECONNREFUSED || error == EHOSTUNREACH || error == ENETUNREACH; }

// A wait of 0 becomes 1 ms and 0xFFFFFFFF becomes 0x7FFFFFFF, so a caller can ask neither for a
// pure check nor for an endless wait.
int PollWait(uint32_t wait_ms) { return int(std::min<uint32_t>(std::max<uint32_t>(wait_ms, 1), kMaxPollWaitMs)); }

bool MakeNonBlocking(int descriptor) {
  // The flags are read first so that setting O_NONBLOCK keeps the others.
  const int flags = fcntl(descriptor, F_GETFL, 0);
  return flags >= 0 && fcntl(descriptor, F_SETFL, flags | O_NONBLOCK) == 0;
}

// Waits for a non-blocking connect to finish; the descriptor's pending error, 0 on success.
int FinishConnect(int descriptor, uint32_t timeout_ms) {
  pollfd entry{descriptor, POLLOUT, 0};
  int ready;
  do {
    ready = poll(&entry, 1, PollWait(timeout_ms));
  } while (ready < 0 && errno == EINTR);
  if (ready == 0) return ETIMEDOUT;
  if (ready < 0) return errno;
  // poll reports a failed connect as ready too; only SO_ERROR tells success (0) from a refusal or
  // an unreachable host.
  int pending = 0;
  socklen_t length = sizeof pending;
  if (getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &pending, &length) != 0) return errno;
  return pending;
}

// Tries one resolved address. Returns a connected, non-blocking descriptor that the caller owns,
// or -1 with the reason in `failure`, which is left alone on success.
int ConnectOne(const addrinfo& address, uint32_t timeout_ms, int* failure) {
  const int descriptor = socket(address.ai_family, address.ai_socktype | SOCK_CLOEXEC, address.ai_protocol);
  if (descriptor < 0) {
    *failure = errno;
    return -1;
  }
  int result = 0;
  if (!MakeNonBlocking(descriptor)) {
    result = errno;
  } else if (connect(descriptor, address.ai_addr, address.ai_addrlen) != 0) {
    // EINPROGRESS is the normal answer of a non-blocking connect and starts the bounded wait; any
    // other error is final for this address.
    result = errno == EINPROGRESS ? FinishConnect(descriptor, timeout_ms) : errno;
  }
  if (result != 0) {
    *failure = result;
    close(descriptor);
    return -1;
  }
  return descriptor;
}

}  // namespace

// Takes over the descriptor, which Close gives back. A negative one makes a socket without a
// connection, and no option is set on it.
TcpSocket::TcpSocket(int descriptor) : descriptor_(descriptor) {
  if (descriptor_ < 0) return;
  if (!MakeNonBlocking(descriptor_)) error_ = errno;
  // The AK frames are small and answered one by one: send each at once.
  const int on = 1;
  setsockopt(descriptor_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

TcpSocket::~TcpSocket() { Close(); }

std::unique_ptr<TcpSocket> TcpSocket::Connect(const std::string& host, uint16_t port, uint32_t timeout_ms,
                                              std::string* error) {
  addrinfo hints{};
  // Both IPv4 and IPv6 addresses are accepted and tried in the resolver's order.
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  const int lookup = getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
  if (lookup != 0) {
    if (error) *error = gai_strerror(lookup);
    return nullptr;
  }
  int failure = EHOSTUNREACH;
  int descriptor = -1;
  // Stops at the first address that connects. Each address gets the whole `timeout_ms`, so a host
  // with two silent addresses can take twice that. When all fail, `failure` holds the last one's
  // reason.
  for (const addrinfo* address = found; address != nullptr && descriptor < 0; address = address->ai_next) {
    descriptor = ConnectOne(*address, timeout_ms, &failure);
  }
  freeaddrinfo(found);
  if (descriptor < 0) {
    if (error) *error = std::strerror(failure);
    return nullptr;
  }
  return std::make_unique<TcpSocket>(descriptor);
}

bool TcpSocket::WaitFor(short events, uint32_t wait_ms) {
  pollfd entry{descriptor_, events, 0};
  int ready;
  do {
    ready = poll(&entry, 1, PollWait(wait_ms));
  } while (ready < 0 && errno == EINTR);
  if (ready < 0) {
    error_ = errno;
    // A failing poll leaves the descriptor unusable for this class, so it counts as closed. A
    // time-out below sets only the error, and the connection stays open for another try.
    closed_ = true;
    return false;
  }
  if (ready == 0) {
    error_ = ETIMEDOUT;
    return false;
  }
  return true;  // readable, writable, or hung up: the next call tells which
}

ByteWait TcpSocket::ReadByte(uint8_t* byte, uint32_t wait_ms) {
  // The pushed-back byte comes before the connection test, so it can still be read after the peer
  // has closed.
  if (pushed_back_ >= 0) {
    *byte = uint8_t(pushed_back_);
    pushed_back_ = -1;
    return ByteWait::kByte;
  }
  if (!IsConnected()) return ByteWait::kClosed;
  if (!WaitFor(POLLIN, wait_ms)) return closed_ ? ByteWait::kClosed : ByteWait::kNothing;
  const ssize_t got = recv(descriptor_, byte, 1, 0);
  if (got == 1) return ByteWait::kByte;
  // Readiness can prove empty by the time of the read; that counts as nothing yet, not as a closed
  // connection.
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return ByteWait::kNothing;
  // recv returning 0 is the peer's orderly close and leaves error 0; any other failure keeps its
  // errno.
  error_ = got == 0 ? 0 : errno;
  closed_ = true;
  return ByteWait::kClosed;
}

// There is room for one byte, with -1 meaning none, so a second call before a read replaces the
// first byte.
void TcpSocket::PushBack(uint8_t byte) { pushed_back_ = byte; }

// Returns the bytes actually read: fewer than `size` means the connection closed, a wait ran out
// or the guard gave up. Callers must compare the two, since the buffer then holds only the
// beginning.
std::size_t TcpSocket::ReadFully(void* data, std::size_t size) {
  auto* at = static_cast<uint8_t*>(data);
  std::size_t done = 0;
  if (size > 0 && pushed_back_ >= 0) {
    at[done++] = uint8_t(pushed_back_);
    pushed_back_ = -1;
  }
  while (done < size && IsConnected()) {
    const ssize_t got = recv(descriptor_, at + done, size - done, 0);
    if (got > 0) {
      done += std::size_t(got);
      CountGuarded(std::size_t(got));
    } else if (got == 0) {
      closed_ = true;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
      // The time-out starts afresh whenever data stops, so by itself it bounds a silence, not the
      // whole transfer. A slow but steady peer is bounded only by the guard.
      if (!WaitGuarded(POLLIN, timeout_ms_)) break;
    } else {
      error_ = errno;
      closed_ = true;
    }
  }
  return done;
}

std::size_t TcpSocket::WriteFully(const void* data, std::size_t size) {
  const auto* at = static_cast<const uint8_t*>(data);
  std::size_t done = 0;
  while (done < size && IsConnected()) {
    // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error here; without it SIGPIPE
    // would by default end the process. send may take only part of the data, so the loop goes on
    // from `done`.
    const ssize_t sent = send(descriptor_, at + done, size - done, MSG_NOSIGNAL);
    if (sent >= 0) {
      done += std::size_t(sent);
      CountGuarded(std::size_t(sent));
    } else if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
      if (!WaitGuarded(POLLOUT, timeout_ms_)) break;
    } else {
      error_ = errno;
      closed_ = true;
    }
  }
  return done;
}

// Waits like WaitFor, but under a guard it cuts the wait into slices and asks the guard before
// each, so a long time-out cannot delay its verdict by more than about one slice. Without a guard
// it is one plain wait.
bool TcpSocket::WaitGuarded(short events, uint32_t wait_ms) {
  if (!Guarded()) return WaitFor(events, wait_ms);
  for (uint32_t left = std::max<uint32_t>(wait_ms, 1);;) {
    if (GuardGivesUp()) {
      error_ = ETIMEDOUT;
      return false;
    }
    const uint32_t slice = std::min(left, kGuardSliceMs);
    if (WaitFor(events, slice)) return true;
    // `slice` is never more than `left`, so the subtraction cannot wrap. A wait of two and a half
    // slices runs as two full ones and a half.
    left -= slice;
    if (closed_ || left == 0) return false;
  }
}

// Returns the number of bytes read, 0 when nothing came within `wait_ms`, and -1 once the
// connection is closed. A request for no bytes returns 0 at once.
long TcpSocket::ReadSome(void* data, std::size_t size, uint32_t wait_ms) {
  auto* at = static_cast<uint8_t*>(data);
  if (size == 0) return 0;
  long done = 0;
  if (pushed_back_ >= 0) {
    at[done++] = uint8_t(pushed_back_);
    pushed_back_ = -1;
    // Must return here: a recv for the 0 bytes left would return 0, which the code below takes for
    // the peer's close.
    if (size == 1) return done;
  }
  if (!IsConnected()) return done > 0 ? done : -1;
  // A pushed-back byte is already something to return: the rest is taken only if it is there.
  if (done == 0 && !WaitFor(POLLIN, wait_ms)) return closed_ ? -1 : 0;
  const ssize_t got = recv(descriptor_, at + done, size - std::size_t(done), 0);
  if (got > 0) return done + long(got);
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return done;
  error_ = got == 0 ? 0 : errno;
  closed_ = true;
  // A byte already in hand is delivered first; the close is reported as -1 by the next call.
  return done > 0 ? done : -1;
}

// Makes one attempt and never waits. 0 means no room at present, so the caller keeps the data and
// tries again; a smaller count than `size` means the rest is still to send.
long TcpSocket::WriteSome(const void* data, std::size_t size) {
  if (!IsConnected()) return -1;
  if (size == 0) return 0;
  const ssize_t sent = send(descriptor_, data, size, MSG_NOSIGNAL);
  if (sent >= 0) return long(sent);
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return 0;
  error_ = errno;
  closed_ = true;
  return -1;
}

void TcpSocket::SetTimeout(uint32_t timeout_ms) { timeout_ms_ = std::max<uint32_t>(timeout_ms, 1); }

std::string TcpSocket::PeerAddress() const {
  sockaddr_storage peer{};
  socklen_t length = sizeof peer;
  char text[INET6_ADDRSTRLEN] = {};
  if (!IsValid() || getpeername(descriptor_, reinterpret_cast<sockaddr*>(&peer), &length) != 0) return "";
  // NI_NUMERICHOST gives the address as digits without a name lookup, which could block.
  if (getnameinfo(reinterpret_cast<sockaddr*>(&peer), length, text, sizeof text, nullptr, 0, NI_NUMERICHOST) != 0) {
    return "";
  }
  return text;
}

uint16_t TcpSocket::PeerPort() const {
  sockaddr_storage peer{};
  socklen_t length = sizeof peer;
  if (!IsValid() || getpeername(descriptor_, reinterpret_cast<sockaddr*>(&peer), &length) != 0) return 0;
  // The port lies in a different structure for each address family, and arrives in network byte
  // order. A family other than these two gives 0.
  if (peer.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&peer)->sin_port);
  if (peer.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&peer)->sin6_port);
  return 0;
}

void TcpSocket::Close() {
  // The descriptor is reset after closing, so the destructor or a second Close cannot close a
  // number the system has since given to something else.
  if (descriptor_ >= 0) close(descriptor_);
  descriptor_ = -1;
  closed_ = true;
  pushed_back_ = -1;
}

namespace {

// A non-blocking IPv4 socket of `type` bound to `address` and `port`; -1 with `error` set.
int BindIpv4(int type, const std::string& address, uint16_t port, std::string* error) {
  sockaddr_in where{};
  where.sin_family = AF_INET;
  where.sin_port = htons(port);
  // An empty address binds to every local IPv4 interface. Host names are not resolved and fail
  // just below.
  const std::string numeric = address.empty() ? "0.0.0.0" : address;
  if (inet_pton(AF_INET, numeric.c_str(), &where.sin_addr) != 1) {
    if (error) *error = "not a numeric IPv4 address: " + address;
    return -1;
  }
  const int descriptor = socket(AF_INET, type | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (descriptor < 0) {
    if (error) *error = std::strerror(errno);
    return -1;
  }
  // A restarted server takes its port back at once instead of waiting out TIME_WAIT. A
  // datagram socket has no TIME_WAIT, and the option there would let another socket with it
  // bind the same port and take the masters' datagrams in the slave's place.
  if (type == SOCK_STREAM) {
    const int on = 1;
    setsockopt(descriptor, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  }
  // Only a stream socket listens, with a backlog of 4 connections; a datagram socket is ready once
  // bound.
  if (bind(descriptor, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 ||
      (type == SOCK_STREAM && listen(descriptor, 4) != 0)) {
    // The error text is taken before close, which may change errno.
    if (error) *error = std::strerror(errno);
    close(descriptor);
    return -1;
  }
  return descriptor;
}

// Asks the system for the port, so a socket bound with port 0 reports the one it was actually
// given; 0 when the query fails.
uint16_t BoundPort(int descriptor) {
  sockaddr_in bound{};
  socklen_t length = sizeof bound;
  if (getsockname(descriptor, reinterpret_cast<sockaddr*>(&bound), &length) != 0) return 0;
  return ntohs(bound.sin_port);
}

}  // namespace

std::unique_ptr<TcpListener> TcpListener::Bind(const std::string& address, uint16_t port, std::string* error) {
  const int descriptor = BindIpv4(SOCK_STREAM, address, port, error);
  if (descriptor < 0) return nullptr;
  return std::unique_ptr<TcpListener>(new TcpListener(descriptor));
}

TcpListener::~TcpListener() { close(descriptor_); }

uint16_t TcpListener::Port() const { return BoundPort(descriptor_); }

std::unique_ptr<TcpSocket> TcpListener::Accept(uint32_t wait_ms) {
  pollfd entry{descriptor_, POLLIN, 0};
  // A time-out and a failed poll both give null, so the caller simply calls again.
  if (poll(&entry, 1, PollWait(wait_ms)) <= 0) return nullptr;
  return AcceptWaiting();
}

std::unique_ptr<TcpSocket> TcpListener::AcceptWaiting() {
  // The listening descriptor is non-blocking: with nothing waiting this returns at once.
  const int connection = accept4(descriptor_, nullptr, nullptr, SOCK_CLOEXEC);
  if (connection < 0) return nullptr;
  // On Linux an accepted socket does not inherit the listener's non-blocking mode; the TcpSocket
  // constructor sets it.
  return std::make_unique<TcpSocket>(connection);
}

std::unique_ptr<UdpSocket> UdpSocket::Bind(const std::string& address, uint16_t port, std::string* error) {
  const int descriptor = BindIpv4(SOCK_DGRAM, address, port, error);
  if (descriptor < 0) return nullptr;
  // Bursts of DAQ packets (an event's lists back to back) must not overflow either side.
  const int buffer = kUdpSocketBuffer;
  setsockopt(descriptor, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
  setsockopt(descriptor, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
  // Refusals of the datagrams sent are queued for the reader, so that a peer that has gone is
  // noticed; without the option an unconnected socket never hears of them.
  const int on = 1;
  setsockopt(descriptor, IPPROTO_IP, IP_RECVERR, &on, sizeof on);
  return std::unique_ptr<UdpSocket>(new UdpSocket(descriptor));
}

UdpSocket::~UdpSocket() { close(descriptor_); }

uint16_t UdpSocket::Port() const { return BoundPort(descriptor_); }

long UdpSocket::ReceiveFrom(void* data, std::size_t capacity, uint32_t wait_ms, uint32_t* address, uint16_t* port) {
  pollfd entry{descriptor_, POLLIN, 0};
  // A queued refusal also wakes poll, so -1 can come before `wait_ms` has passed; it means only
  // that there is no datagram now.
  if (poll(&entry, 1, PollWait(wait_ms)) <= 0) return -1;
  return ReceiveWaiting(data, capacity, address, port);
}

long UdpSocket::ReceiveWaiting(void* data, std::size_t capacity, uint32_t* address, uint16_t* port) {
  sockaddr_in sender{};
  socklen_t length = sizeof sender;
  ssize_t got = recvfrom(descriptor_, data, capacity, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&sender), &length);
  // A refusal of an earlier datagram is reported once in place of the next datagram (its
  // details wait for TakeRefusal): the datagrams behind it are still there.
  if (got < 0 && IsRefusal(errno))
    got = recvfrom(descriptor_, data, capacity, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&sender), &length);
  // An empty datagram returns 0 and is distinct from -1. One longer than `capacity` is cut to it,
  // and the rest is lost.
  if (got < 0) return -1;
  if (address) *address = ntohl(sender.sin_addr.s_addr);
  if (port) *port = ntohs(sender.sin_port);
  return long(got);
}

namespace {

// A classic socket filter that keeps a datagram whose IPv4 source is one of `senders` and drops
// any other: the source loaded once, then one comparison and one accept per sender.
std::vector<sock_filter> SenderFilter(const std::vector<uint32_t>& senders) {
  // The source address is at byte 12 of the IPv4 header. SKF_NET_OFF makes the offset count from
  // that header, because the filter of a UDP socket otherwise starts at the UDP header.
  constexpr uint32_t kSourceOffset = uint32_t(SKF_NET_OFF) + 12;
  std::vector<sock_filter> program;
  program.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kSourceOffset));
  for (const uint32_t sender : senders) {
    // On a match the jump skips 0 instructions and reaches the accept; otherwise it skips 1 and
    // reaches the next comparison. Two senders give 6 instructions: one load, two pairs and the
    // final drop. The load yields host byte order, as `senders` holds it.
    program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, sender, 0, 1));
    // The returned value is the number of bytes to keep: the maximum keeps the whole datagram, 0
    // drops it.
    program.push_back(BPF_STMT(BPF_RET | BPF_K, 0xFFFFFFFFu));
  }
  program.push_back(BPF_STMT(BPF_RET | BPF_K, 0));
  return program;
}

// Keeps a datagram whose IPv4 source, masked, is `network`.
std::vector<sock_filter> NetworkFilter(uint32_t network, uint32_t mask) {
  constexpr uint32_t kSourceOffset = uint32_t(SKF_NET_OFF) + 12;
  // The network is masked as well, so a host address serves as the network: 0x7F000005 with mask
  // 0xFFFFFF00 compares against 0x7F000000. Unmasked, it could never equal the masked source.
  return {BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kSourceOffset), BPF_STMT(BPF_ALU | BPF_AND | BPF_K, mask),
          BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, network & mask, 0, 1), BPF_STMT(BPF_RET | BPF_K, 0xFFFFFFFFu),
          BPF_STMT(BPF_RET | BPF_K, 0)};
}

bool Attach(int descriptor, std::vector<sock_filter> program) {
  // The structure only points into `program`, which lives until the call returns; the kernel takes
  // its own copy. A new filter replaces the one attached before.
  sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
  return setsockopt(descriptor, SOL_SOCKET, SO_ATTACH_FILTER, &filter, sizeof filter) == 0;
}

}  // namespace

bool UdpSocket::AdmitOnly(const std::vector<uint32_t>& senders) {
  // A list that is too long leaves the present filter in place. An empty list is accepted and
  // admits nobody, since only the final drop remains.
  if (senders.size() > kMaxFilteredSenders) return false;
  return Attach(descriptor_, SenderFilter(senders));
}

bool UdpSocket::AdmitNetworkOnly(uint32_t network, uint32_t mask) {
  return Attach(descriptor_, NetworkFilter(network, mask));
}

void UdpSocket::AdmitAll() {
  const int none = 0;
  // The option's value is ignored. With no filter attached the call fails, which changes nothing,
  // so the result is not looked at.
  setsockopt(descriptor_, SOL_SOCKET, SO_DETACH_FILTER, &none, sizeof none);
}

bool UdpSocket::TakeRefusal(uint32_t* address, uint16_t* port) {
  // Goes through the error queue until an entry is a refusal, discarding the others, and returns
  // false once the queue is empty. One call reports one refusal, so a caller that wants them all
  // repeats it.
  for (;;) {
    // Set up anew for each entry because recvmsg overwrites the name and control lengths.
    sockaddr_in destination{};
    char control[512];
    msghdr message{};
    // For the error queue this receives the destination of the datagram that was refused, which
    // tells the caller which peer has gone.
    message.msg_name = &destination;
    message.msg_namelen = sizeof destination;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    if (recvmsg(descriptor_, &message, MSG_ERRQUEUE | MSG_DONTWAIT) < 0) return false;
    for (cmsghdr* item = CMSG_FIRSTHDR(&message); item; item = CMSG_NXTHDR(&message, item)) {
      if (item->cmsg_level != IPPROTO_IP || item->cmsg_type != IP_RECVERR) continue;
      sock_extended_err error{};
      // Copied out because the control data need not be aligned for the structure.
      std::memcpy(&error, CMSG_DATA(item), sizeof error);
      // Only errors reported by ICMP count; those raised on this machine say nothing about the
      // peer.
      if (error.ee_origin != SO_EE_ORIGIN_ICMP || !IsRefusal(int(error.ee_errno))) continue;
      if (address) *address = ntohl(destination.sin_addr.s_addr);
      if (port) *port = ntohs(destination.sin_port);
      return true;
    }
  }
}

std::size_t UdpSocket::SendTo(uint32_t address, uint16_t port, const void* data, std::size_t size,
                              uint32_t room_wait_ms) {
  sockaddr_in where{};
  where.sin_family = AF_INET;
  where.sin_port = htons(port);
  where.sin_addr.s_addr = htonl(address);
  // Three attempts share refusals and waits for room: a refusal on the first and a full buffer on
  // the second still leave the third to send. After that the datagram is given up and 0 returned.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const ssize_t sent = sendto(descriptor_, data, size, 0, reinterpret_cast<sockaddr*>(&where), sizeof where);
    if (sent >= 0) return std::size_t(sent);
    if (IsRefusal(errno)) continue;  // an earlier datagram's refusal, said once: this one is still to go
    if (errno != EAGAIN && errno != EWOULDBLOCK) return 0;
    // A full send buffer drains within moments: wait for room once rather than drop the datagram.
    pollfd entry{descriptor_, POLLOUT, 0};
    // A `room_wait_ms` of 0 never waits, so a full buffer then drops the datagram at once.
    if (room_wait_ms == 0 || poll(&entry, 1, int(room_wait_ms)) <= 0) return 0;
  }
  return 0;
}

}  // namespace kordal::comms
