#pragma once
// The XCP slave's work apart from its thread (comms/xcp_thread.h runs it): the state machine
// that opens the transport the set-up chooses (a TCP server, a UDP socket or a CAN channel of
// its own), receives one command per pass and sends its reply, fires the event channels
// (comms/xcp_events.h), and pauses, refreshes and restarts when the main window asks.
//
// States (the DAQStructure's `xcp_state`): 1 starting, 2 running, 3 paused, 4 refreshing,
// 5 exiting, 6 restarting, 7 done. The main window raises the four request bytes; the slave
// clears them. The events follow a run's analysis while it acquires and while it stops; a pause
// asked for then (the stop's, once the analysis has ended and before the rings become the data
// file) first sends what was analysed since the last pass, so the run's last cycles reach the
// master before the offline passes. TCP and UDP bind the address of the network settings (every address by
// default); a port that cannot be bound (another program holds it, or the address is not the
// machine's) is logged once, shown through the record's `unboundPort`, and tried again every
// kXCPBindRetryMs, the passes in between sleeping kXCPUnboundPassMs each.
//
// Masters are admitted by their allow list (loopback only while it is empty, comms/peers.h): a
// TCP client from elsewhere is closed at once, a datagram from elsewhere is dropped before a
// byte of it is read, each refusal logged at most once a second per address. In a session and
// between sessions alike the UDP socket leaves the senders the list does not admit to the kernel
// (the loopback network while the list is empty), which drops their datagrams before the thread
// wakes (and so without a log line); a list longer than the kernel's filter takes is checked by
// the slave alone. On UDP the CONNECT that opens a session fixes the master: until the session
// ends, another sender's CONNECT is answered (below) and its other datagrams are dropped; a pass
// reads at most kXCPDatagramsPerPass datagrams. UDP does not prove a sender's address, so a
// forged source address of a listed master passes both checks; TCP is the transport for a
// network that is not trusted. A forged session sends what its lists send, within the work
// budget, for as long as it lasts: a master whose datagrams come back refused (ICMP port or
// host unreachable, as a host without a socket on the port answers) over kXCPUnreachableMs
// loses its session, whatever commands come from its address meanwhile.
//
// Reads and commands are paced to the share of a core the DAQ lists leave them
// (comms/xcp_daq_budget.h): a pass with nothing left of it reads nothing and waits instead.
// A TCP master that leaves kXCPRepliesWaiting replies unread gets no further command read
// until they have gone, and one whose replies have waited kXCPReplyWaitMs is dropped. XCP
// serves one master, and a second one learns at once that the slot is taken: while a TCP master
// holds it, every further connection is accepted and closed at once instead of waiting in the
// listen backlog; on UDP another admitted master's CONNECT is answered ERR_CMD_BUSY, a packet no
// larger than the CONNECT, charged as a command and sent without waiting for room. Either
// refusal is logged at most once a second per address.
//
// No peer holds the thread: a TCP command is put together across passes, each of which waits
// at most its receive wait, and a command not whole within kXCPCommandDeadlineMs of its first
// byte drops the client; what the master's stream does not take waits in the record's outbox
// (comms/xcp_transport.h), and a stream that takes nothing for kXCPWriteStallMs drops the
// client. A TCP master's session ends with its connection.
//
// A master that sends no command for the idle time-out loses its slot while none of its DAQ
// lists runs: its session ends as DISCONNECT ends it (every list freed), EV_SESSION_TERMINATED
// tells it so, and a TCP client is closed. A master whose lists run may only listen, for as long
// as it likes: on TCP its session lasts as long as its connection works; on UDP, where nothing
// tells the slave that the master is still there, another admitted master may take the slot
// with its CONNECT once the listening one has sent no command for the UDP DAQ idle time-out;
// until then that CONNECT is answered ERR_CMD_BUSY. Each rule that ends a session logs
// its own line. When the XCP CAN channel is the CAN input channel the slave opens no channel:
// the CAN input thread serves the commands and publishes its handle for the DAQ packets; the
// record's `canOpen` says whether a channel carries XCP on CAN, and a channel of the slave's
// own that does not open is logged with the reason.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "can/can_handle.h"
#include "comms/peers.h"
#include "comms/socket.h"
#include "comms/xcp_commands.h"
#include "comms/xcp_daq_budget.h"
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

// The master's own time-out of a command (T1 of the A2L file).
inline constexpr uint32_t kXCPCommandTimeoutT1Ms = 1000;
// A TCP command, from its first byte, within a few times T1.
inline constexpr uint32_t kXCPCommandDeadlineMs = 3 * kXCPCommandTimeoutT1Ms;
// T1 and a few seconds beside it.
inline constexpr uint32_t kXCPIdleTimeoutMs = 5000;
// A UDP master that only listens to its running lists: the slave cannot tell that it left, so
// after this long without a command from it another admitted master may take its slot.
inline constexpr uint32_t kXCPUDPDaqIdleTimeoutMs = 300000;
inline constexpr uint32_t kXCPWriteStallMs = 5000;
inline constexpr uint32_t kXCPBindRetryMs = 2000;
inline constexpr uint32_t kXCPUnboundPassMs = 250;
inline constexpr uint32_t kXCPDatagramsPerPass = 64;
// A master waits for each reply (the slave offers no interleaved mode): more waiting than this
// is a master that does not read them.
inline constexpr std::size_t kXCPRepliesWaiting = 4;
inline constexpr uint32_t kXCPReplyWaitMs = kXCPWriteStallMs;
// Refusals of what the slave sent a UDP master, for this long, mean the master has gone.
inline constexpr uint32_t kXCPUnreachableMs = 1000;
// Refusals this far apart belong to two runs: hosts and routers rate-limit their ICMP errors,
// often to one a second, and a route that came back leaves a lone one.
inline constexpr uint32_t kXCPRefusalGapMs = 3 * kXCPUnreachableMs;
// Connections accepted and closed in one pass while the slot is held (the listen backlog).
inline constexpr uint32_t kXCPRefusedConnectionsPerPass = 4;

// What TCP and UDP take from the registry.
struct XCPNetworkSettings {
  std::string bind_address;  // numeric IPv4; "" every local address
  std::string allow_list;    // masters admitted (comms/peers.h); "" loopback only
  uint32_t idle_timeout_ms = kXCPIdleTimeoutMs;
  uint32_t udp_daq_idle_timeout_ms = kXCPUDPDaqIdleTimeoutMs;  // a UDP master whose lists run
};

inline constexpr const char* kXCPBindAddressSetting = "Network/XCPBindAddress";
inline constexpr const char* kXCPAllowListSetting = "Network/XCPAllowList";
inline constexpr const char* kXCPIdleTimeoutSetting = "Network/XCPIdleTimeout";              // seconds
inline constexpr const char* kXCPUDPDaqIdleTimeoutSetting = "Network/XCPUDPDaqIdleTimeout";  // seconds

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

// The rules that end a session on the slave's side, each logged with its own line.
enum class XCPSessionRule {
  kIdle,             // no command for the idle time-out, no list running
  kSlotTaken,        // UDP: another master's CONNECT after the listening one's long silence
  kUnreachable,      // UDP: what the slave sends comes back refused
  kCommandDeadline,  // TCP: a command not whole in time
  kRepliesUnread,    // TCP: replies left waiting
  kStreamStalled,    // TCP: the stream takes nothing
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
  void StartCan();
  void BindSocket(bool first);
  bool Unbound() const;
  void RetryBind();
  void CloseServer();
  uint32_t Kind() const;
  XCPPacket ReceivePacket(uint32_t wait_ms);
  void Answer(const XCPPacket& command);
  bool MayRead(uint32_t wait_ms);
  std::size_t RepliesWaiting();
  void CheckRepliesWaiting();
  void TakeRefusals();
  void NoteRefusal(uint32_t now);
  bool AdmitAllowList();
  void NoteSlotHeld(uint32_t address, uint16_t port);
  std::string MasterText() const;
  void EndSession(XCPSessionEnd by);
  void EndSessionBy(XCPSessionRule rule);
  std::string RuleText(XCPSessionRule rule) const;
  XCPPacket ReceiveTcp(uint32_t wait_ms);
  void AcceptMaster(uint32_t wait_ms);
  void RefuseWaitingConnections();
  bool ReadCommandBytes(uint32_t wait_ms);
  bool CommandComplete() const;
  void ClientGone();
  void DropClient();
  XCPPacket ReceiveUdp();
  bool Heard(uint32_t address, uint16_t port);
  bool FromMaster(uint32_t address, uint16_t port) const;
  void HearFrom(uint32_t address, uint16_t port);
  void TellSlotHeld(uint32_t address, uint16_t port);
  bool SlotOffered() const;
  XCPPacket ReceiveCan(uint32_t wait_ms);
  uint32_t ReadStatus();
  static bool RunHoldsCycles(uint32_t status);
  void SendBeforePause();
  void FireEvents(uint32_t status);
  uint32_t Now() const;
  bool Admitted(uint32_t address, uint16_t port);
  void CheckIdle();
  void CheckStalledStream();
  void NoteDroppedDtos(uint32_t dropped);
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
  IPv4AllowList allowed_;          // settings_.allow_list, parsed
  RefusalLog refusals_;
  bool bind_failing_ = false;      // the transport's port could not be bound; logged once
  uint32_t bind_tried_us_ = 0;     // the last try
  std::vector<uint8_t> command_;   // the TCP command being put together, header first
  uint32_t command_since_us_ = 0;  // the arrival of its first byte
  uint32_t session_address_ = 0;   // the UDP sender that the last admitted datagram came from
  uint16_t session_port_ = 0;
  uint64_t flushed_seen_ = 0;      // the record's bytes flushed at the last look
  uint32_t stalled_since_us_ = 0;  // since when the TCP stream has taken nothing of what waits
  uint32_t dropped_seen_ = 0;      // the record's dropped DAQ packets last logged
  uint32_t dropped_logged_us_ = 0;
  uint32_t commands_seen_ = 0;  // the record's command count at the last look
  uint32_t slot_since_us_ = 0;  // the last command of the slot's master, or its arrival
  uint32_t heard_us_ = 0;       // the last command of the session's master, or the slot's arrival
  XCPCommandPacer pacer_;
  std::deque<uint64_t> reply_ends_;  // TCP: where each reply not yet taken ends in the stream
  uint32_t replies_since_us_ = 0;    // since when replies have been waiting
  bool refused_ = false;             // UDP: the master's datagrams are coming back refused
  uint32_t refused_since_us_ = 0;    // the first refusal of the run
  uint32_t last_refusal_us_ = 0;
  uint32_t asking_address_ = 0;  // UDP: the master that takes the slot of a silent one
  uint16_t asking_port_ = 0;
};

}  // namespace kordal::comms
