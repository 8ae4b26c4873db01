// The XCP slave's reception and the rules that keep a master from holding it: TCP commands put
// together across passes, UDP datagrams checked before they are read, the allow list, the idle
// time-outs and the stalled stream (see comms/xcp_slave.h).
#include <mutex>

#include "can/can_drivers.h"
#include "comms/peers.h"
#include "comms/xcp_commands.h"
#include "comms/xcp_slave.h"
#include "daq/log_entry.h"

using kordal::daq::LogEntry;

namespace kordal::comms {

namespace {

constexpr uint32_t kEventSessionTerminated = 0x07;
constexpr size_t kHeaderSize = 4;
constexpr size_t kDatagramCapacity = 65535 + kHeaderSize;
constexpr uint32_t kDroppedLogPeriodUs = 10000000;

uint16_t HeaderLength(const uint8_t* header) { return uint16_t(header[0] | (header[1] << 8)); }

// Unsigned differences span the clock's wrap.
bool Elapsed(uint32_t now_us, uint32_t since_us, uint32_t limit_ms) {
  return uint64_t(uint32_t(now_us - since_us)) >= uint64_t(limit_ms) * 1000u;
}

}  // namespace

XCPPacket XCPSlave::ReceivePacket(uint32_t wait_ms) {
  switch (Kind()) {
    case XCP_TRANSPORT_TCP: return ReceiveTcp(wait_ms);
    case XCP_TRANSPORT_UDP: return ReceiveUdp();
    case XCP_TRANSPORT_CAN:
      // A channel of its own that did not open has nothing to wait on: the pass sleeps.
      if (own_can_ && can_.isOpen) return ReceiveCan(wait_ms);
      break;
    default: break;
  }
  Sleep(wait_ms);
  return {};
}

// At most one command a pass, of the bytes that came within the pass's wait: a command is put
// together over as many passes as its master takes, within kXCPCommandDeadlineMs of its first
// byte, so that neither a slow master nor a stop request waits on the others.
XCPPacket XCPSlave::ReceiveTcp(uint32_t wait_ms) {
  if (client_ && !client_->IsConnected()) DropClient();
  if (!client_) {
    AcceptMaster(wait_ms);
    return {};
  }
  if (RepliesWaiting() >= kXCPRepliesWaiting) {
    Sleep(wait_ms);  // the master reads its replies first
    return {};
  }
  if (!MayRead(wait_ms)) return {};
  if (!ReadCommandBytes(wait_ms)) {
    DropClient();
    return {};
  }
  if (!CommandComplete()) {
    if (!command_.empty() && Elapsed(Now(), command_since_us_, kXCPCommandDeadlineMs)) {
      LogEntry("XCP: command from the TCP master not complete within %u ms, connection dropped",
               unsigned(kXCPCommandDeadlineMs));
      DropClient();
    }
    return {};
  }
  XCPPacket packet(command_.begin() + kHeaderSize, command_.end());
  command_.clear();
  return packet;
}

void XCPSlave::AcceptMaster(uint32_t wait_ms) {
  if (!listener_) return;
  std::unique_ptr<TcpSocket> arrived = listener_->Accept(wait_ms);
  uint32_t address = 0;
  if (!arrived) return;
  if (!ParseIPv4(arrived->PeerAddress(), &address) || !Admitted(address, arrived->PeerPort())) return;
  xcp_clear_outbox(&daq_->xcp);
  client_ = std::move(arrived);
  command_.clear();
  reply_ends_.clear();
  slot_since_us_ = Now();
  stalled_since_us_ = slot_since_us_;
  std::lock_guard<std::mutex> lock(daq_->xcp.mutex);
  daq_->xcp.tcpClient = client_.get();
}

// The header first, then exactly the bytes it announces (what follows is the next command's);
// false when the stream closed.
bool XCPSlave::ReadCommandBytes(uint32_t wait_ms) {
  for (int part = 0; part < 2 && !CommandComplete(); ++part) {
    const size_t have = command_.size();
    const size_t want = have < kHeaderSize ? kHeaderSize : kHeaderSize + HeaderLength(command_.data());
    command_.resize(want);
    const long got = client_->ReadSome(command_.data() + have, want - have, wait_ms);
    command_.resize(have + size_t(got > 0 ? got : 0));
    if (got < 0) return false;
    if (got == 0) break;
    pacer_.Charge(kXCPReadCostNs);
    if (have == 0) command_since_us_ = Now();
  }
  return true;
}

bool XCPSlave::CommandComplete() const {
  return command_.size() >= kHeaderSize && command_.size() == kHeaderSize + HeaderLength(command_.data());
}

// The connection goes, and the session with it: a TCP master's lists run only while it can
// hear them.
void XCPSlave::DropClient() {
  XCPConnection& xcp = daq_->xcp;
  if (xcp.connected.load()) xcp_end_session(daq_);
  {
    std::lock_guard<std::mutex> lock(xcp.mutex);
    xcp.tcpClient = nullptr;
  }
  xcp_clear_outbox(&xcp);
  client_.reset();
  command_.clear();
  reply_ends_.clear();
}

// Whether the budget has paid for the work charged so far; if not, the pass waits instead.
bool XCPSlave::MayRead(uint32_t wait_ms) {
  if (pacer_.MayRead(Now())) return true;
  Sleep(wait_ms);
  return false;
}

// The replies whose end the stream has not taken yet.
std::size_t XCPSlave::RepliesWaiting() {
  const uint64_t flushed = daq_->xcp.bytesFlushed;
  while (!reply_ends_.empty() && reply_ends_.front() <= flushed) reply_ends_.pop_front();
  return reply_ends_.size();
}

// A master that has left its replies unread for kXCPReplyWaitMs is not waiting for them.
void XCPSlave::CheckRepliesWaiting() {
  const uint32_t now = Now();
  if (RepliesWaiting() == 0) {
    replies_since_us_ = now;
  } else if (Elapsed(now, replies_since_us_, kXCPReplyWaitMs)) {
    LogEntry("XCP: the TCP master has left its replies unread for %u ms, connection dropped",
             unsigned(kXCPReplyWaitMs));
    DropClient();
  }
}

// One datagram of exactly LEN + 4 bytes. While a session is open only its master is heard;
// between sessions any admitted sender may connect, and replies go to the sender. Datagrams of
// other senders are dropped on their address alone, up to kXCPDatagramsPerPass a pass.
XCPPacket XCPSlave::ReceiveUdp() {
  if (!udp_) return {};
  TakeRefusals();
  std::vector<uint8_t>& datagram = datagram_;
  if (datagram.size() != kDatagramCapacity) datagram.resize(kDatagramCapacity);
  for (uint32_t read = 0; read < kXCPDatagramsPerPass; ++read) {
    uint32_t address = 0;
    uint16_t port = 0;
    if (read == 0 ? !MayRead(1) : !pacer_.MayRead(Now())) return {};
    const long got = read == 0 ? udp_->ReceiveFrom(datagram.data(), datagram.size(), 1, &address, &port)
                               : udp_->ReceiveWaiting(datagram.data(), datagram.size(), &address, &port);
    if (got < 0) return {};
    pacer_.Charge(kXCPReadCostNs);
    if (!Heard(address, port) || got < long(kHeaderSize)) continue;
    const uint16_t length = HeaderLength(datagram.data());
    if (length == 0 || size_t(got) != size_t(length) + kHeaderSize) continue;
    return XCPPacket(datagram.begin() + kHeaderSize, datagram.begin() + kHeaderSize + length);
  }
  return {};
}

// The sender check before a byte of the datagram is looked at: the session's master, or
// between sessions an admitted sender, who becomes the peer replies go to.
bool XCPSlave::Heard(uint32_t address, uint16_t port) {
  XCPConnection& xcp = daq_->xcp;
  if (xcp.connected.load()) return address == session_address_ && port == session_port_;
  if (!Admitted(address, port)) return false;
  session_address_ = address;
  session_port_ = port;
  std::lock_guard<std::mutex> lock(xcp.mutex);
  xcp.peerAddress = address;
  xcp.peerPort = port;
  return true;
}

// The refusals of what the slave sent, each charged as a read; those of the session's master
// count towards its end.
void XCPSlave::TakeRefusals() {
  uint32_t address = 0;
  uint16_t port = 0;
  for (uint32_t taken = 0; taken < kXCPDatagramsPerPass && udp_->TakeRefusal(&address, &port); ++taken) {
    pacer_.Charge(kXCPReadCostNs);
    if (daq_->xcp.connected.load() && address == session_address_ && port == session_port_) NoteRefusal(Now());
  }
}

// Refusals kXCPUnreachableMs apart or more without a command of the master between: the
// master has gone. A lone one (a route that came back) is not. Hosts and routers rate-limit
// their ICMP errors, often to one a second, so a run is not broken by a gap between two.
void XCPSlave::NoteRefusal(uint32_t now) {
  if (!refused_) {
    refused_ = true;
    refused_since_us_ = now;
  }
  if (!Elapsed(now, refused_since_us_, kXCPUnreachableMs)) return;
  LogEntry("XCP: the UDP master at %s:%u cannot be reached: its session ends", IPv4Text(session_address_).c_str(),
           unsigned(session_port_));
  EndSession();
}

// A UDP session sends its master at most kXCPUDPUnansweredBytes between two of its commands:
// a sender that forges a master's address gets no more for each datagram it sends.
void XCPSlave::CheckUnanswered() {
  XCPConnection& xcp = daq_->xcp;
  if (Kind() != XCP_TRANSPORT_UDP || !xcp.connected.load()) return;
  if (xcp.bytesFlushed - answered_at_ <= kXCPUDPUnansweredBytes) return;
  LogEntry("XCP: %u bytes went to the UDP master without a command from it: its session ends",
           unsigned(kXCPUDPUnansweredBytes));
  EndSession();
}

// The kernel's filter follows the session: its master's address alone while it lasts, the
// allow list's addresses (every sender while the list is empty) between sessions.
void XCPSlave::FilterSenders() {
  if (!udp_) return;
  const bool session = daq_->xcp.connected.load() != 0;
  if (session == filtered_session_) return;
  filtered_session_ = session;
  if (session) {
    udp_->AdmitOnly({session_address_});
  } else {
    AdmitBetweenSessions();
  }
}

// The allow list's senders, or every sender where the list is empty or the kernel does not
// take its filter (the slave then drops refused senders itself): a session's one-address
// filter never outlasts it. False when the list's filter did not take.
bool XCPSlave::AdmitBetweenSessions() {
  if (!allowed_.empty && udp_->AdmitOnly(allowed_.addresses)) return true;
  udp_->AdmitAll();
  return allowed_.empty;
}

XCPPacket XCPSlave::ReceiveCan(uint32_t wait_ms) {
  uint8_t data[kCANFrameBufferSize] = {};
  int32_t id = 0, status = 0;
  uint32_t length = 0;
  const bool received = can_receive(&can_, wait_ms, own_fd_, &id, data, &length, &can_pending_, &status);
  daq_->xcp_can_status.store(status);
  if (!received) return {};
  std::lock_guard<std::mutex> lock(daq_->xcp.mutex);
  if (uint32_t(id) != daq_->xcp.broadcastCanId && uint32_t(id) != daq_->xcp.masterCanId) return {};
  return XCPPacket(data, data + length);
}

// A refused peer is logged when it first comes, and again at most once a second.
bool XCPSlave::Admitted(uint32_t address, uint16_t port) {
  if (PeerAllowed(address, allowed_)) return true;
  if (refusals_.ShouldLog(address, Now())) {
    LogEntry("XCP: master at %s:%u refused: the address is not in %s", IPv4Text(address).c_str(), unsigned(port),
             kXCPAllowListSetting);
  }
  return false;
}

// The slot is held by a connected session, or on TCP by an accepted client; a command the
// processor answered keeps it, and so do running lists as long as their limit allows.
void XCPSlave::CheckIdle() {
  const uint32_t now = Now();
  uint32_t commands = 0, dropped = 0;
  bool connected = false;
  {
    std::lock_guard<std::mutex> lock(daq_->xcp.mutex);
    commands = daq_->xcp.commandCount;
    dropped = daq_->xcp.droppedDtos;
    connected = daq_->xcp.connected.load() != 0;
  }
  NoteDroppedDtos(dropped);
  if ((!connected && !client_) || commands != commands_seen_) {
    commands_seen_ = commands;
    slot_since_us_ = now;
    return;
  }
  const uint32_t limit_ms = IdleLimitMs(daq_->xcp.daqRunning.load() != 0);
  if (limit_ms == 0) {
    // The lists' idle time starts when they stop.
    slot_since_us_ = now;
    return;
  }
  if (!Elapsed(now, slot_since_us_, limit_ms)) return;
  EndIdleSession();
  slot_since_us_ = now;
}

// 0 for no limit: a TCP master whose lists run is heard from through its stream.
uint32_t XCPSlave::IdleLimitMs(bool lists_running) const {
  if (!lists_running) return settings_.idle_timeout_ms;
  return Kind() == XCP_TRANSPORT_UDP ? settings_.udp_daq_idle_timeout_ms : 0;
}

void XCPSlave::EndIdleSession() {
  LogEntry("XCP: no command from the master for %u ms: its session ends",
           unsigned(IdleLimitMs(daq_->xcp.daqRunning.load() != 0)));
  EndSession();
}

// The session ends as DISCONNECT ends it, the master told so, and the slot is free.
void XCPSlave::EndSession() {
  XCPConnection& xcp = daq_->xcp;
  refused_ = false;
  if (xcp.connected.load()) {
    xcp_end_session(daq_);
    xcp_send_event(&xcp, kEventSessionTerminated);
  }
  DropClient();
  std::lock_guard<std::mutex> lock(xcp.mutex);
  xcp.peerAddress = 0;
  xcp.peerPort = 0;
}

// What the events left waiting goes on as the stream makes room; a stream that takes nothing
// for kXCPWriteStallMs belongs to a master that has stopped reading.
void XCPSlave::CheckStalledStream() {
  XCPConnection& xcp = daq_->xcp;
  if (!client_) return;
  const XCPFlushed flushed = xcp_flush(&xcp);
  const uint32_t now = Now();
  CheckRepliesWaiting();
  if (!client_) return;
  if (flushed.failed) {
    DropClient();
  } else if (flushed.left == 0 || xcp.bytesFlushed != flushed_seen_) {
    flushed_seen_ = xcp.bytesFlushed;
    stalled_since_us_ = now;
  } else if (Elapsed(now, stalled_since_us_, kXCPWriteStallMs)) {
    LogEntry("XCP: the TCP master has taken nothing for %u ms, connection dropped", unsigned(kXCPWriteStallMs));
    DropClient();
  }
}

// Said when packets are first dropped, and then at most every ten seconds.
void XCPSlave::NoteDroppedDtos(uint32_t dropped) {
  if (dropped == dropped_seen_) return;
  const uint32_t now = Now();
  if (dropped_seen_ != 0 && uint32_t(now - dropped_logged_us_) < kDroppedLogPeriodUs) return;
  LogEntry("XCP: %u DAQ packets dropped: the master does not take them in time", unsigned(dropped - dropped_seen_));
  dropped_seen_ = dropped;
  dropped_logged_us_ = now;
}

}  // namespace kordal::comms
