#pragma once
// The XCP slave's work apart from its thread (comms/xcp_thread.h runs it): the state machine of
// Part of the XCP thread that opens the transport the set-up chooses (a TCP server, a UDP
// socket or a CAN channel of its own), receives one command per pass and sends its reply, fires the event channels (comms/xcp_events.h), and pauses,
// refreshes and restarts when the main window asks.
//
// States (the DAQStructure's `xcp_state`): 1 starting, 2 running, 3 paused, 4 refreshing,
// 5 exiting, 6 restarting, 7 done. The main window raises the four request bytes; the slave
// clears them. TCP and UDP bind the address that SetXCPBindAddress gave (every address by
// default). On UDP the CONNECT that opens a session fixes the master: datagrams of other
// senders are dropped until the session ends. A TCP command not complete within 1 s drops the
// client. When the XCP CAN channel is the CAN input channel the slave opens no channel: the
// CAN input thread serves the commands and publishes its handle for the DAQ packets.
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

// The address TCP and UDP bind ("" every address); the program sets it from the registry
// setting "Network/XCPBindAddress" at start-up. Any thread.
void SetXCPBindAddress(const std::string& address);
std::string XCPBindAddress();

// Sends `reply` as one packet: no command's reply is longer than MAX_CTO (GET_ID leaves a long
// identification for UPLOAD), so a master never reads a piece as a packet of its own.
void xcp_send_reply(XCPConnection* connection, const XCPPacket& reply);

struct XCPSlaveSeams {
  std::function<uint32_t()> clock;         // test seam: the events' microsecond clock
  std::function<void(uint32_t ms)> sleep;  // test seam: the pauses of a paused slave or one without transport
  std::function<uint32_t()> shown_cycle;   // test seam: the main window's current cycle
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
};

}  // namespace kordal::comms
