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

std::mutex g_settings_mutex;
XCPNetworkSettings g_settings;

const char* AddressText(const std::string& address) { return address.empty() ? "0.0.0.0" : address.c_str(); }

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
    xcp.canOpen = 0;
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
  const uint32_t kind = Kind();
  settings_ = CurrentXCPNetworkSettings();
  allowed_ = ParseIPv4AllowList(settings_.allow_list);
  bind_failing_ = false;
  pacer_.Reset(Now());
  reply_ends_.clear();
  refused_ = false;
  if (kind == XCP_TRANSPORT_UDP || kind == XCP_TRANSPORT_TCP) {
    BindSocket(true);
  } else if (kind == XCP_TRANSPORT_CAN) {
    StartCan();
  } else {
    LogEntry("Not creating any XCP server or handle");
  }
}

// The bind of the TCP server or UDP socket; a failure is logged only at the first of a row,
// and the port is shown until a later try succeeds.
void XCPSlave::BindSocket(bool first) {
  const bool udp = Kind() == XCP_TRANSPORT_UDP;
  const std::string& address = settings_.bind_address;
  const uint16_t port = uint16_t(daq_->xcp_port & 0xFFFF);
  if (first) LogEntry("Creating XCP %s server at %s:%u", udp ? "UDP" : "TCP", AddressText(address), unsigned(port));
  std::string error;
  if (udp) {
    udp_ = UdpSocket::Bind(address, port, &error);
  } else {
    listener_ = TcpListener::Bind(address, port, &error);
  }
  bind_tried_us_ = Now();
  XCPConnection& xcp = daq_->xcp;
  if (Unbound()) {
    if (!bind_failing_)
      LogEntry("XCP server not created: %s; trying again every %u s", error.c_str(), unsigned(kXCPBindRetryMs / 1000));
    bind_failing_ = true;
    xcp.unboundPort = port;
    return;
  }
  if (bind_failing_)
    LogEntry("XCP %s server created at %s:%u", udp ? "UDP" : "TCP", AddressText(address), unsigned(port));
  bind_failing_ = false;
  xcp.unboundPort = -1;
  if (udp_ && !AdmitAllowList())
    LogEntry("XCP: the kernel does not take the filter of %s: the slave drops refused datagrams itself",
             kXCPAllowListSetting);
  std::lock_guard<std::mutex> lock(xcp.mutex);
  xcp.udp = udp_.get();
  xcp.peerAddress = 0;
  xcp.peerPort = 0;
  xcp.udpSocket = udp_.get();
  xcp.tcpServer = listener_.get();
}

bool XCPSlave::Unbound() const {
  const uint32_t kind = Kind();
  return (kind == XCP_TRANSPORT_TCP && !listener_) || (kind == XCP_TRANSPORT_UDP && !udp_);
}

// Unsigned differences span the clock's wrap.
void XCPSlave::RetryBind() {
  if (uint64_t(uint32_t(Now() - bind_tried_us_)) >= uint64_t(kXCPBindRetryMs) * 1000u) BindSocket(false);
}

// XCP on CAN runs on a channel of the slave's own or on the CAN input thread's; one of its own
// that does not open is said with the reason, and the record tells the status bar either way.
void XCPSlave::StartCan() {
  XCPConnection& xcp = daq_->xcp;
  LogEntry("Creating XCP CAN handle");
  own_can_ = daq_->xcp_can.name != daq_->can_input.name;
  if (!own_can_) {
    LogEntry("XCP on CAN shares the CAN input channel %s", daq_->can_input.name.c_str());
    return;
  }
  CANHardwareChannel hardware;
  bool fd = false;
  if (!can_driver_loaded(daq_, &daq_->xcp_can)) {
    LogEntry("XCP on CAN not running: the driver of the XCP CAN channel %s is not loaded", daq_->xcp_can.name.c_str());
  } else if (!kordal::can::CopyCANHardware(daq_, daq_->xcp_can, &hardware)) {
    LogEntry("XCP on CAN not running: the XCP CAN channel %s is not among this machine's CAN channels",
             daq_->xcp_can.name.c_str());
  } else {
    int32_t status = 0;
    can_initialise(&hardware, &can_, daq_->xcp_can_bit_rate, true, &fd, &status);
    daq_->xcp_can_status.store(status);
    if (can_.isOpen) {
      can_configure_events(&can_);
    } else {
      LogEntry("XCP on CAN not running: the XCP CAN channel %s could not be opened", daq_->xcp_can.name.c_str());
    }
  }
  std::lock_guard<std::mutex> lock(xcp.mutex);
  own_fd_ = fd;
  xcp.canHandle = can_.isOpen ? &can_ : nullptr;
  xcp.canFd = fd ? 1 : 0;
  xcp.canOpen = can_.isOpen ? 1 : 0;
}

void XCPSlave::CloseServer() {
  XCPConnection& xcp = daq_->xcp;
  {
    std::lock_guard<std::mutex> lock(xcp.mutex);
    xcp.tcpClient = nullptr;
    xcp.udp = nullptr;
    if (own_can_ && xcp.canHandle == &can_) {
      xcp.canHandle = nullptr;
      xcp.canOpen = 0;
    }
  }
  xcp.tcpServer = nullptr;
  xcp.udpSocket = nullptr;
  xcp.unboundPort = -1;
  xcp_clear_outbox(&xcp);
  client_.reset();
  command_.clear();
  listener_.reset();
  udp_.reset();
  can_close(&can_);
  own_can_ = false;
  bind_failing_ = false;
}

void XCPSlave::Running() {
  XCPConnection& xcp = daq_->xcp;
  if (daq_->xcp_pause_request.load()) {
    SendBeforePause();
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
  if (Unbound()) {
    // Nothing to serve until the port is free: the pass sleeps instead of spinning.
    RetryBind();
    if (Unbound()) {
      Sleep(kXCPUnboundPassMs);
      return;
    }
  }
  // While a list runs, offline too (the timed events send the shown cycle), a pass waits no
  // more than a small part of the 10 ms event's period, which would otherwise come late.
  const uint32_t wait_ms = xcp.daqRunning.load() ? 1 : 10;
  const XCPPacket command = ReceivePacket(wait_ms);
  if (!command.empty()) Answer(command);
  CheckIdle();
  // The status the events act on is read with the sub-state, after the command's wait.
  const uint32_t status = ReadStatus();
  if (previous_status_ == DAQ_OFFLINE && status != DAQ_OFFLINE) {
    SetState(kXCPStateRefreshing);
    LogEntry("XCP: Refreshing XCP memory locations due to start of DAQ");
  } else {
    FireEvents(status);
  }
  previous_status_ = status;
  CheckStalledStream();
}

// The reply goes out and the command is charged to the budget, whose share the command may
// have changed; on TCP what the reply left waiting is noted.
void XCPSlave::Answer(const XCPPacket& command) {
  XCPConnection& xcp = daq_->xcp;
  xcp_send_reply(&xcp, xcp_process(daq_, uint16_t(command.size()), command.data()));
  pacer_.Charge(kXCPCommandCostNs);
  std::size_t queued = 0;
  {
    std::lock_guard<std::mutex> lock(xcp.mutex);
    pacer_.SetShare(xcp_command_share(xcp));
    queued = xcp.outbox.size();
  }
  if (client_) {
    reply_ends_.push_back(xcp.bytesFlushed + queued + (xcp.sending.size() - xcp.sendingAt));
  }
}

uint32_t XCPSlave::ReadStatus() { return daq_->daq_status.load(); }

// The run's rings hold its cycles while it acquires and while it stops, until the stop's end
// turns them into the data file with the slave paused.
bool XCPSlave::RunHoldsCycles(uint32_t status) {
  return status == DAQ_RUNNING || status == DAQ_FINISHING || status == DAQ_ENDED;
}

// The stop pauses the slave once the run's analysis has ended and before the rings become the
// data file: the cycles analysed since the last pass leave first, before the offline passes.
void XCPSlave::SendBeforePause() {
  if (Kind() == 0 || Unbound()) return;
  const uint32_t status = ReadStatus();
  if (RunHoldsCycles(status) && previous_status_ != DAQ_OFFLINE) events_.AcquisitionPass(*daq_);
}

void XCPSlave::FireEvents(uint32_t status) {
  if (RunHoldsCycles(status)) {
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
  if (daq_->xcp.connected.load())
    xcp_end_session(daq_, XCPSessionEnd::kSlave, exiting ? "the XCP slave stops" : "its transport restarts");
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

uint32_t XCPSlave::Now() const { return seams_.clock ? seams_.clock() : get_microseconds(); }

}  // namespace kordal::comms
