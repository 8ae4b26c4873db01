#pragma once
// The TCP stream sockets of the test-bed links (the AK server and client, the XCP slave): a
// small POSIX layer with what the frame and block layers need and nothing more.
//
// - `StreamSocket` is what the AK frame and block functions work on: a wait for one byte, one
//   pushed-back byte that the next read returns first, and complete reads and writes that
//   give up after the socket's time-out of silence. There are no modes to switch and restore:
//   each call says how long it may wait.
// - `TcpSocket` is a connected stream (accepted by a `TcpListener` or made by `Connect`); its
//   descriptor is non-blocking and every wait is a poll, so no call blocks longer than its
//   wait or time-out, and a peer that has gone away ends a write with an error, never with a
//   signal. Besides the complete transfers it offers one read or one write of what the stream
//   takes at once (`ReadSome`, `WriteSome`), for a caller that assembles its packets across
//   passes and so never waits on a peer longer than its own pass.
// - A transfer guard bounds the complete reads and writes that follow it as a whole: it is
//   asked between their waits, which then last at most kGuardSliceMs each, with the bytes moved
//   since it was set, and a true answer ends the transfer at once (a deadline, a rate floor, a
//   stop request). Without one only the time-out of silence ends them.
// - `TcpListener` binds an address ("" or "0.0.0.0" for every address, "127.0.0.1" loopback)
//   and a port (0: one the system chooses) and accepts connections within a wait.
//
// - `UdpSocket` is a bound datagram socket (the XCP slave's): datagrams received within a wait
//   with their sender, and datagrams sent to an IPv4 address and port. Its port is its own (no
//   address reuse). It can leave the senders outside a list to the kernel, which drops their
//   datagrams before a reader is woken, and it hears of datagrams of its own that a destination
//   refused (ICMP errors): the reader takes them as it takes datagrams.
//
// A socket is used by one thread at a time; nothing here locks. Failures are returned (the
// errno of the failed call in `Error()` or the error text), never reported: the callers know
// what the failure means.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kordal::comms {

enum class ByteWait {
  kByte,     // a byte arrived
  kNothing,  // the wait passed without one
  kClosed,   // the peer closed the stream, or it failed (Error() says how)
};

// Asked between the waits of a guarded transfer with the bytes moved since the guard was set;
// true gives the transfer up.
using TransferGuard = std::function<bool(uint64_t moved)>;
// The longest wait of a guarded transfer between two questions to its guard.
inline constexpr uint32_t kGuardSliceMs = 50;

// The stream the AK frame and block functions read and write.
class StreamSocket {
 public:
  virtual ~StreamSocket() = default;
  // Guards the ReadFully and WriteFully calls that follow (an empty guard removes it); a
  // transfer it gives up returns the bytes moved so far with Error() ETIMEDOUT.
  void SetTransferGuard(TransferGuard guard) {
    guard_ = std::move(guard);
    guarded_bytes_ = 0;
    gave_up_ = false;
  }
  // Whether the guard gave a transfer up since it was set.
  bool GaveUp() const { return gave_up_; }

  // An open stream (a closed or never opened one is not valid).
  virtual bool IsValid() const = 0;
  // Valid, and neither end has closed it nor has it failed.
  virtual bool IsConnected() const = 0;
  // The errno of the last failed call (ETIMEDOUT for a time-out), 0 when none failed.
  virtual int Error() const = 0;
  // Waits at most `wait_ms` for one byte; a pushed-back byte comes first, without waiting.
  virtual ByteWait ReadByte(uint8_t* byte, uint32_t wait_ms) = 0;
  // The next read starts with this byte (one byte at most is held).
  virtual void PushBack(uint8_t byte) = 0;
  // Reads until `size` bytes arrived, the stream closed or failed, or the time-out of silence
  // passed; returns the bytes read.
  virtual std::size_t ReadFully(void* data, std::size_t size) = 0;
  // Writes until all `size` bytes went out, the stream failed or the time-out of silence
  // passed; returns the bytes written.
  virtual std::size_t WriteFully(const void* data, std::size_t size) = 0;
  // Closes the stream (the peer sees it end); the socket is no longer valid.
  virtual void Close() = 0;

 protected:
  bool Guarded() const { return static_cast<bool>(guard_); }
  // Whether the guard gives the transfer up now (never without a guard).
  bool GuardGivesUp() {
    if (guard_ && guard_(guarded_bytes_)) gave_up_ = true;
    return gave_up_;
  }
  void CountGuarded(std::size_t bytes) { guarded_bytes_ += bytes; }

 private:
  TransferGuard guard_;
  uint64_t guarded_bytes_ = 0;
  bool gave_up_ = false;
};

// The time-out of silence of a new socket's complete reads and writes.
inline constexpr uint32_t kDefaultSocketTimeoutMs = 10000;

class TcpSocket final : public StreamSocket {
 public:
  // Takes over a connected descriptor (made non-blocking here); -1 gives a socket that is not valid.
  explicit TcpSocket(int descriptor);
  ~TcpSocket() override;
  TcpSocket(const TcpSocket&) = delete;
  TcpSocket& operator=(const TcpSocket&) = delete;

  // Connects to a numeric or named host within `timeout_ms`; null with `error` set otherwise.
  static std::unique_ptr<TcpSocket> Connect(const std::string& host, uint16_t port, uint32_t timeout_ms,
                                            std::string* error);

  bool IsValid() const override { return descriptor_ >= 0; }
  bool IsConnected() const override { return IsValid() && !closed_; }
  int Error() const override { return error_; }
  ByteWait ReadByte(uint8_t* byte, uint32_t wait_ms) override;
  void PushBack(uint8_t byte) override;
  std::size_t ReadFully(void* data, std::size_t size) override;
  std::size_t WriteFully(const void* data, std::size_t size) override;

  // Waits at most `wait_ms` for bytes and reads what has come, up to `size` (a pushed-back
  // byte first); the bytes read, 0 when none came, -1 when the stream closed or failed.
  long ReadSome(void* data, std::size_t size, uint32_t wait_ms);
  // Writes what the stream takes now, without waiting; the bytes written (0 while its buffer
  // is full), -1 when the stream failed or the peer has gone.
  long WriteSome(const void* data, std::size_t size);

  // The time-out of silence of ReadFully and WriteFully (at least 1 ms).
  void SetTimeout(uint32_t timeout_ms);
  // The peer's numeric address and port; "" and 0 when unknown.
  std::string PeerAddress() const;
  uint16_t PeerPort() const;
  void Close() override;

 private:
  // Waits for `events` on the descriptor; false (error_ set) on a time-out or failure.
  bool WaitFor(short events, uint32_t wait_ms);
  // WaitFor in slices of a guarded transfer: false too when the guard gives the transfer up.
  bool WaitGuarded(short events, uint32_t wait_ms);

  int descriptor_;
  int error_ = 0;
  bool closed_ = false;
  int pushed_back_ = -1;  // the held byte, -1 for none
  uint32_t timeout_ms_ = kDefaultSocketTimeoutMs;
};

class TcpListener {
 public:
  // Binds and listens; null with `error` set when the address is not numeric or the bind or
  // listen fails (a port in use, say).
  static std::unique_ptr<TcpListener> Bind(const std::string& address, uint16_t port, std::string* error);
  ~TcpListener();
  TcpListener(const TcpListener&) = delete;
  TcpListener& operator=(const TcpListener&) = delete;

  // The port bound (the system's choice for port 0).
  uint16_t Port() const;
  // A connection that arrived within `wait_ms`, or null.
  std::unique_ptr<TcpSocket> Accept(uint32_t wait_ms);
  // A connection already waiting in the backlog, without waiting for one; null when none is.
  std::unique_ptr<TcpSocket> AcceptWaiting();

 private:
  explicit TcpListener(int descriptor) : descriptor_(descriptor) {}
  int descriptor_;
};

class UdpSocket {
 public:
  // Binds a numeric IPv4 address ("" every address) and a port (0: one the system chooses);
  // null with `error` set otherwise.
  static std::unique_ptr<UdpSocket> Bind(const std::string& address, uint16_t port, std::string* error);
  ~UdpSocket();
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;

  uint16_t Port() const;
  // One datagram that arrived within `wait_ms` (at least 1 ms), cut to `capacity` bytes, with
  // its sender (IPv4 address in host order and port); its size, or -1 when none came.
  long ReceiveFrom(void* data, std::size_t capacity, uint32_t wait_ms, uint32_t* address, uint16_t* port);
  // The next datagram already waiting, as ReceiveFrom gives it, without waiting for one: for a
  // reader that drains what a wait announced.
  long ReceiveWaiting(void* data, std::size_t capacity, uint32_t* address, uint16_t* port);
  // Sends one datagram to `address` (host order) and `port`, waiting up to `room_wait_ms` for
  // room in a full send buffer (0: not at all); the bytes sent, 0 on failure.
  static constexpr uint32_t kSendRoomWaitMs = 10;
  std::size_t SendTo(uint32_t address, uint16_t port, const void* data, std::size_t size,
                     uint32_t room_wait_ms = kSendRoomWaitMs);

  // From now on only datagrams whose IPv4 sender is one of `senders` (host order) reach the
  // socket; the kernel drops the others (all of them for an empty list). False, with the
  // socket left as it was, when the kernel refuses the filter or the list is longer than
  // kMaxFilteredSenders.
  bool AdmitOnly(const std::vector<uint32_t>& senders);
  // From now on only datagrams whose IPv4 sender lies in the network `network` / `mask` (host
  // order) reach the socket. False, the socket left as it was, when the kernel refuses it.
  bool AdmitNetworkOnly(uint32_t network, uint32_t mask);
  // Every sender reaches the socket again.
  void AdmitAll();
  static constexpr std::size_t kMaxFilteredSenders = 2000;
  // The destination (address in host order, port) of the next datagram of this socket's that a
  // host or router refused (port or host unreachable), without waiting; false when none is
  // waiting. Each error is given once; a wait for datagrams also ends when one has come.
  bool TakeRefusal(uint32_t* address, uint16_t* port);

 private:
  explicit UdpSocket(int descriptor) : descriptor_(descriptor) {}
  int descriptor_;
};

}  // namespace kordal::comms
