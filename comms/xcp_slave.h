#pragma once
// The XCP slave's work apart from its thread (comms/xcp_thread.h runs it): the state machine of
// Part of the XCP thread that opens the transport the set-up chooses (a TCP server, a UDP
// socket or a CAN channel of its own), receives one command per pass and sends its reply, fires the event channels (comms/xcp_events.h), and pauses,
// refreshes and restarts when the main window asks.
//
// States (the DAQStructure's `xcp_state`): 1 starting, 2 running, 3 paused, 4 refreshing,
// 5 exiting, 6 restarting, 7 done. The main window raises the four request bytes; the slave
// clears them. TCP and UDP bind the address of the network settings (every address by
// default) and admit only the masters their allow list names (loopback only while it is
// empty, comms/peers.h): a TCP client from elsewhere is closed at once, a datagram from
// elsewhere is dropped, each logged with the setting's name. On UDP the CONNECT that opens a
// session fixes the master: datagrams of other senders are dropped until the session ends.
// A TCP command not complete within 1 s drops the client. A master that sends no command for
// the idle time-out loses its slot: its session ends as DISCONNECT ends it (every list freed),
// EV_SESSION_TERMINATED tells it so, and a TCP client is closed, so a vanished UDP master or a
// silent TCP client does not lock the slave. When the XCP CAN channel is the CAN input channel
// the slave opens no channel: the CAN input thread serves the commands and publishes its
// handle for the DAQ packets.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "can/can_handle.h"
#include "comms/socket.h"
#include "comms/xcp_events.h"
#include "comms/xcp_transport.h"
#include "daq/daq_structure.h"

namespace kordal::comms {

enum XCPState : uint32_t {
  kXCPStateNotRunning = 0,
  kXCPStateStarting = 1,
  kXCPStateRunning = 2,
  kXCPStatePaused = 3,
  kXCPStateRefreshing = 4,
  kXCPStateExiting = 5,
  kXCPStateRestarting = 6,
  kXCPStateDone = 7,
};

inline constexpr uint32_t kXCPTcpCommandTimeoutMs = 1000;
// The master's own time-out of a command (T1 of the A2L file, 1 s) and a few seconds beside it.
inline constexpr uint32_t kXCPIdleTimeoutMs = 5000;

// What TCP and UDP take from the registry.
struct XCPNetworkSettings {
  std::string bind_address;  // numeric IPv4; "" every local address
  std::string allow_list;    // masters admitted (comms/peers.h); "" loopback only
  uint32_t idle_timeout_ms = kXCPIdleTimeoutMs;
};

inline constexpr const char* kXCPBindAddressSetting = "Network/XCPBindAddress";
inline constexpr const char* kXCPAllowListSetting = "Network/XCPAllowList";
inline constexpr const char* kXCPIdleTimeoutSetting = "Network/XCPIdleTimeout";  // seconds

// The settings the slave takes at each start of its transport; the program sets them from the
// registry at start-up. Any thread.
void SetXCPNetworkSettings(const XCPNetworkSettings& settings);
XCPNetworkSettings CurrentXCPNetworkSettings();

// Sends `reply` as one packet: no command's reply is longer than MAX_CTO (GET_ID leaves a long
// identification for UPLOAD), so a master never reads a piece as a packet of its own.
void xcp_send_reply(XCPConnection* connection, const XCPPacket& reply);

struct XCPSlaveSeams {
  std::function<uint32_t()> clock;         // test seam: the events' and the idle time-out's microsecond clock
  std::function<void(uint32_t ms)> sleep;  // test seam: the pauses of a paused slave or one without transport
};

class XCPSlave {
 public:
  explicit XCPSlave(DAQStructure* daq, XCPSlaveSeams seams = {});
  ~XCPSlave();
  XCPSlave(const XCPSlave&) = delete;
  XCPSlave& operator=(const XCPSlave&) = delete;

  // The thread's start: the record prepared, the state starting, the timed events' clock set.
  void Start();
  // One pass of the current state and the pass ending; `stop` asks the slave to exit.
  void Pass(bool stop);
  bool Done() const { return done_; }
  // The port the TCP server or UDP socket bound (0 without one).
  uint16_t Port() const;
  const XCPEvents& events() const { return events_; }

 private:
  void SetState(uint32_t state) { daq_->xcp_state.store(state); }
  void Starting();
  void Running();
  void Paused();
  void Refreshing();
  void Closing(bool exiting);
  void StartServer();
  void CloseServer();
  uint32_t Kind() const;
  XCPPacket ReceivePacket(uint32_t wait_ms);
  XCPPacket ReceiveTcp(uint32_t wait_ms);
  XCPPacket ReceiveUdp();
  XCPPacket ReceiveCan(uint32_t wait_ms);
  void FireEvents(uint32_t status);
  uint32_t Now() const;
  bool Admitted(const std::string& peer, uint16_t port);
  void CheckIdle();
  void EndIdleSession();
  void EndPass();
  void Sleep(uint32_t ms);

  DAQStructure* daq_;
  XCPSlaveSeams seams_;
  XCPEvents events_;
  uint32_t previous_status_ = DAQ_OFFLINE;
  bool done_ = false;
  uint32_t previous_pass_us_ = 0;  // the microsecond clock at the last pass ending
  bool pass_timed_ = false;
  bool own_can_ = false;  // the XCP CAN channel is not the CAN input channel: the slave opens it
  bool own_fd_ = false;
  bool can_pending_ = true;
  std::unique_ptr<TcpListener> listener_;
  std::unique_ptr<TcpSocket> client_;
  std::unique_ptr<UdpSocket> udp_;
  CANHandle can_;
  std::vector<uint8_t> datagram_;  // one received UDP datagram
  XCPNetworkSettings settings_;    // taken at each start of the transport
  std::string last_refused_;       // the peer last refused, logged once until another comes
  uint32_t commands_seen_ = 0;     // the record's command count at the last look
  uint32_t slot_since_us_ = 0;     // the last command of the slot's master, or its arrival
};

}  // namespace kordal::comms
