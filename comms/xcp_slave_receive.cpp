// The XCP slave's reception and the rules that keep a master from holding it: TCP commands put
// together across passes, UDP datagrams checked before they are read, the allow list, the idle
// time-outs and the stalled stream (see comms/xcp_slave.h).
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>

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
constexpr uint32_t kLoopbackNetwork = 0x7F000000u;  // 127.0.0.0/8, what an empty allow list admits
constexpr uint32_t kLoopbackMask = 0xFF000000u;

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
  if (client_ && !client_->IsConnected()) ClientGone();
  if (!client_) {
    AcceptMaster(wait_ms);
    return {};
  }
  RefuseWaitingConnections();
  if (RepliesWaiting() >= kXCPRepliesWaiting) {
    Sleep(wait_ms);  // the master reads its replies first
    return {};
  }
  if (!MayRead(wait_ms)) return {};
  if (!ReadCommandBytes(wait_ms)) {
    ClientGone();
    return {};
  }
  if (!CommandComplete()) {
    if (!command_.empty() && Elapsed(Now(), command_since_us_, kXCPCommandDeadlineMs))
      EndSessionBy(XCPSessionRule::kCommandDeadline);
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

// XCP serves one master: a connection that comes while the slot is held is closed at once (a
// refused address as any refused one), so that its master hears that the slot is taken rather
// than waiting in the listen backlog for an answer that does not come. Each is charged as a
// read, and the budget may leave the rest waiting for a later pass.
void XCPSlave::RefuseWaitingConnections() {
  for (uint32_t taken = 0; taken < kXCPRefusedConnectionsPerPass && pacer_.MayRead(Now()); ++taken) {
    const std::unique_ptr<TcpSocket> arrived = listener_->AcceptWaiting();
    if (!arrived) return;
    pacer_.Charge(kXCPReadCostNs);
    uint32_t address = 0;
    const uint16_t port = arrived->PeerPort();
    if (ParseIPv4(arrived->PeerAddress(), &address) && Admitted(address, port)) NoteSlotHeld(address, port);
  }
}

// A second master is told at once that the slot is taken (on TCP by its connection's close,
// on UDP by ERR_CMD_BUSY) and the refusal is logged at most once a second per address.
void XCPSlave::NoteSlotHeld(uint32_t address, uint16_t port) {
  if (refusals_.ShouldLog(address, Now())) {
    LogEntry("XCP: master at %s:%u refused: the slot is held by the master at %s", IPv4Text(address).c_str(),
             unsigned(port), MasterText().c_str());
  }
}

// The slot's master: the TCP client, or the UDP session's sender.
std::string XCPSlave::MasterText() const {
  if (client_) return client_->PeerAddress() + ":" + std::to_string(client_->PeerPort());
  return IPv4Text(session_address_) + ":" + std::to_string(session_port_);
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

// The TCP master's stream has ended under the slave: the master closed it (an orderly close,
// or a reset, as a master that closes with the slave's packets unread sends), or it failed.
void XCPSlave::ClientGone() {
  const int error = client_ ? client_->Error() : 0;
  if (daq_->xcp.connected.load()) {
    if (error == 0 || error == ECONNRESET || error == EPIPE) {
      xcp_end_session(daq_, XCPSessionEnd::kMaster);
    } else {
      xcp_end_session(daq_, XCPSessionEnd::kLost, std::strerror(error));
    }
  }
  DropClient();
}

// The connection goes, and the session with it: a TCP master's lists run only while it can
// hear them.
void XCPSlave::DropClient() {
  XCPConnection& xcp = daq_->xcp;
  if (xcp.connected.load()) xcp_end_session(daq_, XCPSessionEnd::kSlave);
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
    EndSessionBy(XCPSessionRule::kRepliesUnread);
  }
}

// One datagram of exactly LEN + 4 bytes. While a session is open only its master is heard; of
// another admitted sender only a CONNECT is, which takes the slot once the master has listened
// silently for the UDP DAQ idle time-out and is answered ERR_CMD_BUSY before. Between sessions
// any admitted sender may connect, and replies go to the sender. Datagrams of other senders are
// dropped on their address alone, up to kXCPDatagramsPerPass a pass.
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
    if (!FromMaster(address, port)) {
      if (datagram[kHeaderSize] != XCP_CONNECT) continue;
      if (!SlotOffered()) {
        TellSlotHeld(address, port);
        continue;
      }
      asking_address_ = address;
      asking_port_ = port;
      EndSessionBy(XCPSessionRule::kSlotTaken);
      HearFrom(address, port);
    }
    return XCPPacket(datagram.begin() + kHeaderSize, datagram.begin() + kHeaderSize + length);
  }
  return {};
}

// The sender check before a byte of the datagram is looked at: the session's master or another
// admitted sender, and between sessions an admitted sender, who becomes the peer replies go to.
bool XCPSlave::Heard(uint32_t address, uint16_t port) {
  if (daq_->xcp.connected.load()) return FromMaster(address, port) || Admitted(address, port);
  if (!Admitted(address, port)) return false;
  HearFrom(address, port);
  return true;
}

bool XCPSlave::FromMaster(uint32_t address, uint16_t port) const {
  return !daq_->xcp.connected.load() || (address == session_address_ && port == session_port_);
}

// ERR_CMD_BUSY (its header's length 2, counter 0), no larger than the CONNECT it answers and
// charged as a command, so that a flood of them gets as many answers as the budget pays for.
// It goes without waiting for room: where the DAQ packets fill the send buffer it is left
// unsaid, and the master's next CONNECT asks again. The session's master is not touched.
void XCPSlave::TellSlotHeld(uint32_t address, uint16_t port) {
  static constexpr uint8_t kBusy[] = {2, 0, 0, 0, kXCPError, XCP_ERR_CMD_BUSY};
  pacer_.Charge(kXCPCommandCostNs);
  udp_->SendTo(address, port, kBusy, sizeof kBusy, 0);
  NoteSlotHeld(address, port);
}

void XCPSlave::HearFrom(uint32_t address, uint16_t port) {
  session_address_ = address;
  session_port_ = port;
  std::lock_guard<std::mutex> lock(daq_->xcp.mutex);
  daq_->xcp.peerAddress = address;
  daq_->xcp.peerPort = port;
}

// A UDP master that only listens keeps its slot until it has been silent this long and another
// master asks for it.
bool XCPSlave::SlotOffered() const {
  return Kind() == XCP_TRANSPORT_UDP && daq_->xcp.connected.load() && daq_->xcp.daqRunning.load() &&
         Elapsed(Now(), heard_us_, settings_.udp_daq_idle_timeout_ms);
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

// Refusals over kXCPUnreachableMs, none of them kXCPRefusalGapMs after the one before: the
// master has gone. A lone one (a route that came back) is not. Commands from the master's
// address do not break the run: a sender forging that address would keep the session going
// to a host that refuses it.
void XCPSlave::NoteRefusal(uint32_t now) {
  if (!refused_ || Elapsed(now, last_refusal_us_, kXCPRefusalGapMs)) {
    refused_ = true;
    refused_since_us_ = now;
  }
  last_refusal_us_ = now;
  if (Elapsed(now, refused_since_us_, kXCPUnreachableMs)) EndSessionBy(XCPSessionRule::kUnreachable);
}

// The allow list's senders, the loopback network where the list is empty, or every sender
// where the kernel does not take the filter (the slave then drops refused senders itself). It
// holds through sessions, whose master the list admits, so that another listed master's
// CONNECT reaches the slave and is answered. False when the filter did not take.
bool XCPSlave::AdmitAllowList() {
  const bool taken =
      allowed_.empty ? udp_->AdmitNetworkOnly(kLoopbackNetwork, kLoopbackMask) : udp_->AdmitOnly(allowed_.addresses);
  if (!taken) udp_->AdmitAll();
  return taken;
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
// processor answered keeps it, and so do running lists. A TCP master whose replies wait is not
// silent: the slave reads none of its commands meanwhile, and the replies' own rule applies.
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
    heard_us_ = now;
    return;
  }
  // The lists' idle time starts when they stop.
  if (daq_->xcp.daqRunning.load() != 0 || (client_ && RepliesWaiting() >= kXCPRepliesWaiting)) {
    slot_since_us_ = now;
    return;
  }
  if (!Elapsed(now, slot_since_us_, settings_.idle_timeout_ms)) return;
  EndSessionBy(XCPSessionRule::kIdle);
  slot_since_us_ = now;
}

std::string XCPSlave::RuleText(XCPSessionRule rule) const {
  const std::string master = MasterText();
  switch (rule) {
    case XCPSessionRule::kIdle:
      return "no command from the master for " + std::to_string(settings_.idle_timeout_ms) + " ms: its session ends";
    case XCPSessionRule::kSlotTaken:
      return "the UDP master at " + master + " has sent no command for " +
             std::to_string(settings_.udp_daq_idle_timeout_ms) + " ms and the master at " + IPv4Text(asking_address_) +
             ":" + std::to_string(asking_port_) + " asks for the slot: its session ends";
    case XCPSessionRule::kUnreachable: return "the UDP master at " + master + " cannot be reached: its session ends";
    case XCPSessionRule::kCommandDeadline:
      return "command from the TCP master not complete within " + std::to_string(kXCPCommandDeadlineMs) +
             " ms, connection dropped";
    case XCPSessionRule::kRepliesUnread:
      return "the TCP master has left its replies unread for " + std::to_string(kXCPReplyWaitMs) +
             " ms, connection dropped";
    case XCPSessionRule::kStreamStalled:
      return "the TCP master has taken nothing for " + std::to_string(kXCPWriteStallMs) + " ms, connection dropped";
  }
  return {};
}

namespace {

// Whether a rule finds the connection itself gone: a UDP master whose datagrams come back
// refused, or a TCP stream that takes none of the slave's bytes (its DAQ packets or its
// replies), as a pulled cable leaves it. The others are the slave's: a silent master, a command
// not whole in time, another master asking for a listener's slot.
bool ConnectionLost(XCPSessionRule rule) {
  return rule == XCPSessionRule::kUnreachable || rule == XCPSessionRule::kStreamStalled ||
         rule == XCPSessionRule::kRepliesUnread;
}

}  // namespace

// Every rule ends the session through here, its line naming it: the session ends as
// DISCONNECT ends it, the master told so, and the slot is free.
void XCPSlave::EndSessionBy(XCPSessionRule rule) {
  LogEntry("XCP: %s", RuleText(rule).c_str());
  EndSession(ConnectionLost(rule) ? XCPSessionEnd::kLost : XCPSessionEnd::kSlave);
}

void XCPSlave::EndSession(XCPSessionEnd by) {
  XCPConnection& xcp = daq_->xcp;
  refused_ = false;
  if (xcp.connected.load()) {
    xcp_end_session(daq_, by);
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
    ClientGone();
  } else if (flushed.left == 0 || xcp.bytesFlushed != flushed_seen_) {
    flushed_seen_ = xcp.bytesFlushed;
    stalled_since_us_ = now;
  } else if (Elapsed(now, stalled_since_us_, kXCPWriteStallMs)) {
    EndSessionBy(XCPSessionRule::kStreamStalled);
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
