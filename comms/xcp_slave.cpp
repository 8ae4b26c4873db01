// The XCP slave's state machine and transport (see comms/xcp_slave.h).
#include "comms/xcp_slave.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "can/can_drivers.h"
#include "comms/peers.h"
#include "comms/xcp_commands.h"
#include "comms/xcp_daq_lists.h"
#include "daq/log_entry.h"
#include "util/utilities.h"

using kordal::daq::LogEntry;

namespace kordal::comms {

namespace {

constexpr uint32_t kEventSessionTerminated = 0x07;
constexpr uint32_t kVendorRemote = 9;
constexpr size_t kDatagramCapacity = 65535 + 4;

std::mutex g_settings_mutex;
XCPNetworkSettings g_settings;

uint16_t HeaderLength(const uint8_t* header) { return uint16_t(header[0] | (header[1] << 8)); }

}  // namespace

void SetXCPNetworkSettings(const XCPNetworkSettings& settings) {
  std::lock_guard<std::mutex> lock(g_settings_mutex);
  g_settings = settings;
}

XCPNetworkSettings CurrentXCPNetworkSettings() {
  std::lock_guard<std::mutex> lock(g_settings_mutex);
  return g_settings;
}

void xcp_send_reply(XCPConnection* connection, const XCPPacket& reply) {
  if (!reply.empty()) xcp_transmit(connection, reply.data(), uint16_t(reply.size()));
}

XCPSlave::XCPSlave(DAQStructure* daq, XCPSlaveSeams seams)
    : daq_(daq), seams_(std::move(seams)), events_(seams_.clock) {}

XCPSlave::~XCPSlave() { CloseServer(); }

void XCPSlave::Sleep(uint32_t ms) {
  if (seams_.sleep) {
    seams_.sleep(ms);
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
}

uint32_t XCPSlave::Kind() const { return daq_->vendor == kVendorRemote ? 0 : daq_->xcp.transport.load(); }

uint16_t XCPSlave::Port() const {
  if (listener_) return listener_->Port();
  return udp_ ? udp_->Port() : 0;
}

void XCPSlave::Start() {
  XCPConnection& xcp = daq_->xcp;
  {
    std::lock_guard<std::mutex> lock(xcp.mutex);
    xcp_free_session(&xcp);
    xcp.tcpClient = nullptr;
    xcp.udp = nullptr;
    xcp.canHandle = nullptr;
    xcp.canFd = 0;
    xcp.configurationId = 0;
    xcp.packetCounter = 0;
  }
  xcp.tcpServer = nullptr;
  xcp.udpSocket = nullptr;
  xcp.transport = uint8_t(daq_->xcp_transport);
  SetState(kXCPStateStarting);
  daq_->xcp_can_status.store(0);
  events_.StartClock();
  previous_status_ = DAQ_OFFLINE;
}

void XCPSlave::Pass(bool stop) {
  switch (daq_->xcp_state.load()) {
    case kXCPStateStarting: Starting(); break;
    case kXCPStateRunning: Running(); break;
    case kXCPStatePaused: Paused(); break;
    case kXCPStateRefreshing: Refreshing(); break;
    case kXCPStateExiting: Closing(true); break;
    case kXCPStateRestarting: Closing(false); break;
    case kXCPStateDone:
      done_ = true;
      daq_->xcp_event_count.store(0);  // the counters end with the slave
      return;
    default: break;
  }
  EndPass();
  if (stop && daq_->xcp_state.load() != kXCPStateDone) SetState(kXCPStateExiting);
}

// The pass ending: the event counters and their sum for the status bar, and the pass's time.
void XCPSlave::EndPass() {
  const std::vector<uint16_t>& counters = events_.counters();
  const uint32_t shown = uint32_t(std::min<std::size_t>(counters.size(), DAQStructure::kMaxXCPEvents));
  for (uint32_t i = 0; i < shown; ++i) daq_->xcp_event_counters[i].store(counters[i]);
  daq_->xcp_event_count.store(shown);
  daq_->xcp_event_counter_sum.store(events_.CounterSum());
  const uint32_t now = seams_.clock ? seams_.clock() : get_microseconds();
  // Unsigned differences span the clock's wrap.
  if (pass_timed_) daq_->xcp_loop_time.store(float(uint32_t(now - previous_pass_us_)) / 1000.0f);
  previous_pass_us_ = now;
  pass_timed_ = true;
}

// Steps 1 to 12 of a (re)start: the record set from the set-up, the event tables, the server.
void XCPSlave::Starting() {
  daq_->xcp_refresh_request = 0;
  daq_->xcp_restart_request = 0;
  daq_->xcp_pause_request = 0;
  daq_->xcp_delay_mean.store(0.0);
  daq_->xcp_delay_max.store(0.0);
  XCPConnection& xcp = daq_->xcp;
  xcp.transport = uint8_t(daq_->xcp_transport);
  const uint32_t cylinders = daq_->engine.number_of_cylinders;
  {
    std::lock_guard<std::mutex> lock(xcp.mutex);
    xcp_free_daq(&xcp);
    xcp.daqPointerList = xcp.daqPointerOdt = xcp.daqPointerEntry = xcp.daqPointerSet = 0;
    const bool can = xcp.transport.load() == XCP_TRANSPORT_CAN;
    xcp.maxCto = can ? 8 : 32;
    xcp.maxDto = can ? 8 : 1468;
    xcp.txBuffer.assign(xcp.maxDto + 4u, 0);
    xcp.maxDaq = 0;
    xcp.maxEventChannel = uint16_t(cylinders + 5);
    xcp.crankAngleEvent = uint16_t(cylinders + 1);
    xcp.crankAnglePeriod = daq_->xcp_crank_angle_rate;
    xcp.broadcastCanId = daq_->xcp_can_broadcast_id;
    xcp.masterCanId = daq_->xcp_can_master_id;
    xcp.slaveCanId = daq_->xcp_can_slave_id;
    xcp.protocolVersion = daq_->xcp_version;
  }
  xcp.connected = 0;
  xcp.daqRunning = 0;
  events_.SetUp(*daq_);
  StartServer();
  SetState(kXCPStateRunning);
}

void XCPSlave::StartServer() {
  XCPConnection& xcp = daq_->xcp;
  const uint32_t kind = Kind();
  settings_ = CurrentXCPNetworkSettings();
  last_refused_.clear();
  const std::string& address = settings_.bind_address;
  const uint16_t port = uint16_t(daq_->xcp_port & 0xFFFF);
  std::string error;
  if (kind == XCP_TRANSPORT_UDP) {
    LogEntry("Creating XCP UDP server at %s:%u", address.empty() ? "0.0.0.0" : address.c_str(), unsigned(port));
    udp_ = UdpSocket::Bind(address, port, &error);
  } else if (kind == XCP_TRANSPORT_TCP) {
    LogEntry("Creating XCP TCP server at %s:%u", address.empty() ? "0.0.0.0" : address.c_str(), unsigned(port));
    listener_ = TcpListener::Bind(address, port, &error);
  } else if (kind == XCP_TRANSPORT_CAN) {
    LogEntry("Creating XCP CAN handle");
    own_can_ = daq_->xcp_can.name != daq_->can_input.name;
    CANHardwareChannel hardware;
    bool fd = false;
    if (own_can_ && can_driver_loaded(daq_, &daq_->xcp_can) &&
        kordal::can::CopyCANHardware(daq_, daq_->xcp_can, &hardware)) {
      int32_t status = 0;
      can_initialise(&hardware, &can_, daq_->xcp_can_bit_rate, true, &fd, &status);
      daq_->xcp_can_status.store(status);
      if (can_.isOpen) can_configure_events(&can_);
    }
    std::lock_guard<std::mutex> lock(xcp.mutex);
    own_fd_ = fd;
    if (own_can_) {
      xcp.canHandle = can_.isOpen ? &can_ : nullptr;
      xcp.canFd = fd ? 1 : 0;
    }
  } else {
    LogEntry("Not creating any XCP server or handle");
  }
  if (!error.empty()) LogEntry("XCP server not created: %s", error.c_str());
  std::lock_guard<std::mutex> lock(xcp.mutex);
  xcp.udp = udp_.get();
  xcp.peerAddress = 0;
  xcp.peerPort = 0;
  xcp.udpSocket = udp_.get();
  xcp.tcpServer = listener_.get();
}

void XCPSlave::CloseServer() {
  XCPConnection& xcp = daq_->xcp;
  {
    std::lock_guard<std::mutex> lock(xcp.mutex);
    xcp.tcpClient = nullptr;
    xcp.udp = nullptr;
    if (own_can_ && xcp.canHandle == &can_) xcp.canHandle = nullptr;
  }
  xcp.tcpServer = nullptr;
  xcp.udpSocket = nullptr;
  client_.reset();
  listener_.reset();
  udp_.reset();
  can_close(&can_);
  own_can_ = false;
}

void XCPSlave::Running() {
  XCPConnection& xcp = daq_->xcp;
  if (daq_->xcp_pause_request.load()) {
    SetState(kXCPStatePaused);
    return;
  }
  if (daq_->xcp_refresh_request.exchange(0)) {
    SetState(kXCPStateRefreshing);
    return;
  }
  if (Kind() == 0) {
    Sleep(daq_->vendor == kVendorRemote ? 1000 : 250);
    return;
  }
  const uint32_t wait_ms = daq_->daq_status.load() != DAQ_OFFLINE && xcp.daqRunning.load() ? 1 : 10;
  const XCPPacket command = ReceivePacket(wait_ms);
  if (!command.empty()) xcp_send_reply(&xcp, xcp_process(daq_, uint16_t(command.size()), command.data()));
  CheckIdle();
  // The status the events act on is read with the sub-state, after the command's wait.
  const uint32_t status = daq_->daq_status.load();
  {
    std::lock_guard<std::mutex> lock(xcp.mutex);
    xcp.acquisitionSubState = daq_->daq_sub_state.load();
  }
  if (previous_status_ == DAQ_OFFLINE && status != DAQ_OFFLINE) {
    SetState(kXCPStateRefreshing);
    LogEntry("XCP: Refreshing XCP memory locations due to start of DAQ");
  } else {
    FireEvents(status);
  }
  previous_status_ = status;
}

void XCPSlave::FireEvents(uint32_t status) {
  if (status == DAQ_RUNNING) {
    events_.AcquisitionPass(*daq_);
  } else if (status == DAQ_OFFLINE || status == DAQ_STARTING) {
    events_.OfflinePass(*daq_);
  }
}

void XCPSlave::Paused() {
  if (daq_->xcp_pause_request.exchange(0)) {
    events_.ClearCounters();
    LogEntry("XCP_STATE_PAUSED: paused");
  } else if (daq_->xcp_restart_request.exchange(0)) {
    SetState(kXCPStateRestarting);
    LogEntry("XCP_STATE_PAUSED: restarting");
  } else if (daq_->xcp_refresh_request.exchange(0)) {
    SetState(kXCPStateRefreshing);
    LogEntry("XCP_STATE_PAUSED: refreshing");
  } else if (daq_->xcp_resume_request.exchange(0)) {
    SetState(kXCPStateRunning);
    LogEntry("XCP_STATE_PAUSED: resuming");
  } else {
    Sleep(250);
  }
}

// Every running list is resolved again against the rebuilt live data; lists are walked with a
// 16-bit index, as they are counted.
void XCPSlave::Refreshing() {
  daq_->xcp_refresh_request = 0;
  daq_->xcp_restart_request = 0;  // a restart asked for during a refresh is dropped
  {
    std::lock_guard<std::mutex> lock(daq_->xcp.mutex);
    for (uint16_t list = 0; list < daq_->xcp.daqListCount(); ++list) {
      if (daq_->xcp.daqLists[list].running) xcp_prepare_daq_list(daq_, list);
    }
  }
  LogEntry("XCP: Memory addresses refreshed, resuming DAQ");
  SetState(kXCPStateRunning);
}

void XCPSlave::Closing(bool exiting) {
  {
    std::lock_guard<std::mutex> lock(daq_->xcp.mutex);
    xcp_free_daq(&daq_->xcp);
  }
  daq_->xcp.daqRunning = 0;
  if (exiting) {
    xcp_send_event(&daq_->xcp, kEventSessionTerminated);
    SetState(kXCPStateDone);
  } else {
    SetState(kXCPStateStarting);
  }
  CloseServer();
}

XCPPacket XCPSlave::ReceivePacket(uint32_t wait_ms) {
  switch (Kind()) {
    case XCP_TRANSPORT_TCP: return ReceiveTcp(wait_ms);
    case XCP_TRANSPORT_UDP: return ReceiveUdp();
    case XCP_TRANSPORT_CAN:
      if (own_can_) return ReceiveCan(wait_ms);
      break;
    default: break;
  }
  Sleep(wait_ms);
  return {};
}

// One command within the wait; once its first byte came, the rest must follow within 1 s or
// the client is dropped (a stalled master must not stall the events).
XCPPacket XCPSlave::ReceiveTcp(uint32_t wait_ms) {
  if (client_ && !client_->IsConnected()) {
    std::lock_guard<std::mutex> lock(daq_->xcp.mutex);
    daq_->xcp.tcpClient = nullptr;
    client_.reset();
  }
  if (!client_ && listener_) {
    std::unique_ptr<TcpSocket> arrived = listener_->Accept(wait_ms);
    if (!arrived || !Admitted(arrived->PeerAddress(), arrived->PeerPort())) return {};
    client_ = std::move(arrived);
    client_->SetTimeout(kXCPTcpCommandTimeoutMs);
    slot_since_us_ = Now();
    std::lock_guard<std::mutex> lock(daq_->xcp.mutex);
    daq_->xcp.tcpClient = client_.get();
    return {};
  }
  if (!client_) return {};
  uint8_t header[4];
  const ByteWait first = client_->ReadByte(&header[0], wait_ms);
  if (first != ByteWait::kByte) return {};
  XCPPacket packet;
  bool complete = client_->ReadFully(header + 1, 3) == 3;
  if (complete) {
    packet.resize(HeaderLength(header));
    complete = packet.empty() || client_->ReadFully(packet.data(), packet.size()) == packet.size();
  }
  if (complete) return packet;
  LogEntry("XCP: incomplete command from the TCP master, connection dropped");
  std::lock_guard<std::mutex> lock(daq_->xcp.mutex);
  daq_->xcp.tcpClient = nullptr;
  client_.reset();
  return {};
}

// One datagram of exactly LEN + 4 bytes. While a session is open only its master is heard;
// between sessions any admitted sender may connect, and replies go to the sender.
XCPPacket XCPSlave::ReceiveUdp() {
  if (!udp_) return {};
  std::vector<uint8_t>& datagram = datagram_;
  if (datagram.size() != kDatagramCapacity) datagram.resize(kDatagramCapacity);
  uint32_t address = 0;
  uint16_t port = 0;
  const long got = udp_->ReceiveFrom(datagram.data(), datagram.size(), 1, &address, &port);
  if (got < 4) return {};
  XCPConnection& xcp = daq_->xcp;
  {
    std::lock_guard<std::mutex> lock(xcp.mutex);
    if (xcp.connected.load()) {
      if (address != xcp.peerAddress || port != xcp.peerPort) return {};
    } else {
      if (!Admitted(IPv4Text(address), port)) return {};
      xcp.peerAddress = address;
      xcp.peerPort = port;
    }
  }
  const uint16_t length = HeaderLength(datagram.data());
  if (length == 0 || size_t(got) != size_t(length) + 4) return {};
  return XCPPacket(datagram.begin() + 4, datagram.begin() + 4 + length);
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

uint32_t XCPSlave::Now() const { return seams_.clock ? seams_.clock() : get_microseconds(); }

// A refused peer is logged when it first comes, not for each of its datagrams.
bool XCPSlave::Admitted(const std::string& peer, uint16_t port) {
  if (PeerAllowed(peer, settings_.allow_list)) return true;
  if (peer != last_refused_) {
    LogEntry("XCP: master at %s:%u refused: the address is not in %s", peer.c_str(), unsigned(port),
             kXCPAllowListSetting);
    last_refused_ = peer;
  }
  return false;
}

// The slot is held by a connected session, or on TCP by an accepted client; a command the
// processor answered keeps it. Unsigned differences span the clock's wrap.
void XCPSlave::CheckIdle() {
  const uint32_t now = Now();
  uint32_t commands = 0;
  bool connected = false;
  {
    std::lock_guard<std::mutex> lock(daq_->xcp.mutex);
    commands = daq_->xcp.commandCount;
    connected = daq_->xcp.connected.load() != 0;
  }
  if ((!connected && !client_) || commands != commands_seen_) {
    commands_seen_ = commands;
    slot_since_us_ = now;
    return;
  }
  if (uint64_t(uint32_t(now - slot_since_us_)) < uint64_t(settings_.idle_timeout_ms) * 1000u) return;
  EndIdleSession();
  slot_since_us_ = now;
}

void XCPSlave::EndIdleSession() {
  XCPConnection& xcp = daq_->xcp;
  LogEntry("XCP: no command from the master for %u ms: its session ends", unsigned(settings_.idle_timeout_ms));
  if (xcp.connected.load()) {
    xcp_end_session(daq_);
    xcp_send_event(&xcp, kEventSessionTerminated);
  }
  std::lock_guard<std::mutex> lock(xcp.mutex);
  xcp.tcpClient = nullptr;
  client_.reset();
  xcp.peerAddress = 0;
  xcp.peerPort = 0;
}

}  // namespace kordal::comms
