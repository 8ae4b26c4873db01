// The XCP slave's passes without its thread: a master on loopback UDP or TCP, the state
// machine's requests, the DAQ lists refreshed at the start of a run, and the reply pieces.
#include "comms/xcp_slave.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "comms/socket.h"
#include "comms/xcp_daq_budget.h"
#include "tests/comms/xcp_fixture.h"
#include "tests/support/host_addresses.h"
#include "util/program_log.h"

namespace {

using namespace xcp_bytes;
using kordal::comms::TcpSocket;
using kordal::comms::UdpSocket;
using kordal::comms::XCPSlave;

constexpr uint32_t kLoopback = 0x7F000001u;
const Bytes kConnected{0xFF, 0x04, 0x80, 0x20, 0xBC, 0x05, 0x01, 0x01};
const Bytes kBusy{0xFE, 0x10};  // ERR_CMD_BUSY

uint32_t g_now = 0;

// A loopback port held by a socket of `type` without the reuse option, as another program
// holds it; -1 on failure. The socket is closed by the caller.
int TakeLoopbackPort(int type, uint16_t* port) {
  const int taken = socket(AF_INET, type, 0);
  sockaddr_in where{};
  where.sin_family = AF_INET;
  where.sin_addr.s_addr = htonl(kLoopback);
  socklen_t length = sizeof where;
  if (taken < 0 || bind(taken, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 ||
      (type == SOCK_STREAM && listen(taken, 1) != 0) ||
      getsockname(taken, reinterpret_cast<sockaddr*>(&where), &length) != 0) {
    if (taken >= 0) close(taken);
    return -1;
  }
  *port = ntohs(where.sin_port);
  return taken;
}

// A TCP stream to loopback `port` from the local address `from`; null on failure.
std::unique_ptr<TcpSocket> ConnectFrom(const char* from, uint16_t port) {
  const int descriptor = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  inet_pton(AF_INET, from, &local.sin_addr);
  sockaddr_in where{};
  where.sin_family = AF_INET;
  where.sin_port = htons(port);
  where.sin_addr.s_addr = htonl(kLoopback);
  if (bind(descriptor, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
      connect(descriptor, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0) {
    close(descriptor);
    return nullptr;
  }
  return std::make_unique<TcpSocket>(descriptor);
}

// The XCP-on-Ethernet packets that have come on `stream`, without their headers.
std::vector<Bytes> StreamPackets(TcpSocket& stream) {
  std::vector<Bytes> packets;
  uint8_t header[4];
  while (stream.ReadSome(header, 1, 1) == 1) {
    if (stream.ReadFully(header + 1, 3) != 3) break;
    Bytes packet(header[0] | (header[1] << 8));
    if (stream.ReadFully(packet.data(), packet.size()) != packet.size()) break;
    packets.push_back(std::move(packet));
  }
  return packets;
}

size_t CountEntries(const LogCapture& log, const std::string& part) {
  const std::vector<std::string> entries = log.Entries();
  return size_t(std::count_if(entries.begin(), entries.end(),
                              [&](const std::string& entry) { return entry.find(part) != std::string::npos; }));
}

Bytes Framed(const Bytes& command, uint16_t counter = 0) {
  Bytes datagram{uint8_t(command.size()), uint8_t(command.size() >> 8), uint8_t(counter), uint8_t(counter >> 8)};
  datagram.insert(datagram.end(), command.begin(), command.end());
  return datagram;
}

// Every datagram waiting at `socket`, without its header.
std::vector<Bytes> Received(UdpSocket& socket) {
  std::vector<Bytes> packets;
  uint8_t buffer[2048];
  long got;
  while ((got = socket.ReceiveFrom(buffer, sizeof buffer, 1, nullptr, nullptr)) >= 4) {
    packets.emplace_back(buffer + 4, buffer + got);
  }
  return packets;
}

class XCPSlavePassTest : public XCPSlaveTest {
 protected:
  void SetUp() override {
    XCPSlaveTest::SetUp();
    UseLoopbackUdpSlave(daq_);
    std::string error;
    master_ = UdpSocket::Bind("127.0.0.1", 0, &error);
    other_ = UdpSocket::Bind("127.0.0.1", 0, &error);
    ASSERT_TRUE(master_ && other_) << error;
    kordal::comms::XCPSlaveSeams seams;
    seams.clock = [] { return g_now; };
    seams.sleep = [this](uint32_t ms) { slept_ += ms; };
    slave_ = std::make_unique<XCPSlave>(&daq_, seams);
    g_now = 5000000;
    slave_->Start();
    slave_->Pass(false);
    ASSERT_EQ(daq_.xcp_state.load(), uint32_t(kordal::comms::kXCPStateRunning));
    ASSERT_NE(slave_->Port(), 0u);
  }
  void TearDown() override {
    slave_.reset();
    kordal::comms::SetXCPNetworkSettings({});
    XCPSlaveTest::TearDown();
  }
  // `command` from `from` (the master by default), one pass, and the replies that came back.
  std::vector<Bytes> Command(const Bytes& command, UdpSocket* from = nullptr) {
    UdpSocket& socket = from ? *from : *master_;
    const Bytes datagram = Framed(command);
    socket.SendTo(kLoopback, slave_->Port(), datagram.data(), datagram.size());
    slave_->Pass(false);
    return Received(socket);
  }
  Bytes Ask(const Bytes& command) {
    const std::vector<Bytes> replies = Command(command);
    return replies.size() == 1 ? replies[0] : Bytes{};
  }
  // A running list on the 10 ms event with one SPEED entry (its first packet may come with
  // the reply that starts it, where the event is behind the clock).
  void RunOneList() {
    ASSERT_EQ(Ask(Connect()), kConnected);
    for (const Bytes& command : {AllocDaq(1), AllocOdt(0, 1), AllocEntries(0, 0, 1), SetPtr(0, 0, 0),
                                 Write(4, SpeedAddress()), ListMode(0x10, 0, 0)}) {
      ASSERT_EQ(Ask(command), kOk);
    }
    ASSERT_EQ(WithPid(Command(StartStop(1, 0)), kXCPResponse), std::vector<Bytes>{(Bytes{0xFF, 0x00})});
  }
  uint32_t State() const { return daq_.xcp_state.load(); }
  // The transport opened again with `settings`, as a restart from the configuration dialogs does.
  void Reopen(const kordal::comms::XCPNetworkSettings& settings, uint32_t transport = XCP_TRANSPORT_UDP) {
    kordal::comms::SetXCPNetworkSettings(settings);
    daq_.xcp_transport = transport;
    daq_.xcp_pause_request = 1;
    slave_->Pass(false);
    daq_.xcp_restart_request = 1;
    for (int i = 0; i < 4; ++i) slave_->Pass(false);
    ASSERT_EQ(State(), uint32_t(kordal::comms::kXCPStateRunning));
  }
  // Thirty passes 0.1 s apart while the slave cannot bind: each sleeps, and the failure that
  // the log has since its last clearing is said once however often the bind is tried.
  void ExpectUnboundPassesSleep() {
    slept_ = 0;
    for (int i = 0; i < 30; ++i) {
      g_now += 100000;
      slave_->Pass(false);
    }
    EXPECT_EQ(slept_, 30u * kordal::comms::kXCPUnboundPassMs) << "every pass sleeps";
    EXPECT_EQ(CountEntries(log_, "XCP server not created: "), 1u) << "said once";
  }
  // A TCP master the slave has accepted.
  std::unique_ptr<TcpSocket> AcceptedTcpMaster() {
    std::string error;
    auto master = TcpSocket::Connect("127.0.0.1", slave_->Port(), 5000, &error);
    EXPECT_TRUE(master) << error;
    for (int i = 0; i < 100 && daq_.xcp.tcpClient == nullptr; ++i) slave_->Pass(false);
    return master;
  }
  // The packets among `packets` whose PID is `pid` (the DAQ packets of running lists left out).
  static std::vector<Bytes> WithPid(const std::vector<Bytes>& packets, uint8_t pid) {
    std::vector<Bytes> kept;
    for (const Bytes& packet : packets)
      if (!packet.empty() && packet[0] == pid) kept.push_back(packet);
    return kept;
  }
  static std::vector<Bytes> Events(const std::vector<Bytes>& packets) { return WithPid(packets, kXCPEvent); }
  // A TCP master the slave has accepted on a transport opened again, connected and with a
  // running list of one SPEED entry on the 10 ms event, each command's one reply read; null
  // when it could not connect.
  std::unique_ptr<TcpSocket> TcpMasterWithOneList() {
    Reopen({"127.0.0.1", "", kordal::comms::kXCPIdleTimeoutMs}, XCP_TRANSPORT_TCP);
    auto master = AcceptedTcpMaster();
    if (!master || !daq_.xcp.tcpClient) return nullptr;
    for (const Bytes& command : {Connect(), AllocDaq(1), AllocOdt(0, 1), AllocEntries(0, 0, 1), SetPtr(0, 0, 0),
                                 Write(4, SpeedAddress()), ListMode(0x10, 0, 0), StartStop(1, 0)}) {
      const Bytes framed = Framed(command);
      EXPECT_EQ(master->WriteFully(framed.data(), framed.size()), framed.size());
      slave_->Pass(false);
      EXPECT_EQ(WithPid(StreamPackets(*master), kXCPResponse).size(), 1u) << int(command[0]);
    }
    return master;
  }
  // A TCP master accepted with a receive window as small as it gets, its list of 251 ODTs of
  // 255 values on the 100 ms event running; null on a failure.
  std::unique_ptr<TcpSocket> NarrowMasterWithALargeList(uint32_t idle_timeout_ms = kordal::comms::kXCPIdleTimeoutMs) {
    Reopen({"127.0.0.1", "", idle_timeout_ms}, XCP_TRANSPORT_TCP);
    auto master = NarrowMaster(slave_->Port());
    for (int i = 0; master && i < 100 && daq_.xcp.tcpClient == nullptr; ++i) slave_->Pass(false);
    if (!master || daq_.xcp.tcpClient == nullptr) return nullptr;
    StartLargeList(kCylinders + 3, 255);
    return daq_.xcp.daqRunning.load() ? std::move(master) : nullptr;
  }

  std::unique_ptr<UdpSocket> master_, other_;
  std::unique_ptr<XCPSlave> slave_;
  uint32_t slept_ = 0;
};

// A UDP session serves its master alone: another sender's CONNECT is told at once that it must
// wait (ERR_CMD_BUSY, said in the log once a second), its other commands go unanswered, and
// the session's master is served on; after DISCONNECT the other sender may connect.
TEST_F(XCPSlavePassTest, ASessionOnUDPServesOnlyItsMasterUntilItDisconnects) {
  EXPECT_EQ(Ask(Connect()), kConnected);
  EXPECT_EQ(Ask({XCP_GET_STATUS}), (Bytes{0xFF, 0x00, 0x00, 0x00, 0x00, 0x00}));
  log_.Clear();
  const std::string refusal =
      "XCP: master at 127.0.0.1:" + std::to_string(other_->Port()) +
      " refused: the slot is held by the master at 127.0.0.1:" + std::to_string(master_->Port());
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Command(Connect(), other_.get()), std::vector<Bytes>{kBusy}) << "another sender's CONNECT " << i;
    EXPECT_TRUE(Command({XCP_GET_STATUS}, other_.get()).empty()) << "another sender's other command";
  }
  EXPECT_EQ(CountEntries(log_, refusal), 1u) << "said once within the second";
  g_now += 1000000;
  EXPECT_EQ(Command(Connect(), other_.get()), std::vector<Bytes>{kBusy});
  EXPECT_EQ(CountEntries(log_, refusal), 2u) << "and again a second later";
  EXPECT_EQ(daq_.xcp.peerPort, master_->Port());
  EXPECT_EQ(Ask({XCP_GET_STATUS}), (Bytes{0xFF, 0x00, 0x00, 0x00, 0x00, 0x00})) << "the master is served on";
  EXPECT_EQ(Ask({XCP_DISCONNECT}), kOk);
  EXPECT_EQ(Command(Connect(), other_.get()), std::vector<Bytes>{kConnected});
  EXPECT_TRUE(Command({XCP_GET_STATUS}).empty()) << "the first master, now another sender";
}

// A reply is one packet: a long identification leaves no pieces for the master to take for
// the replies of its next commands.
TEST_F(XCPSlavePassTest, EveryReplyIsOnePacketSoTheNextReplyIsTheNextCommands) {
  ASSERT_EQ(Ask(Connect()), kConnected);
  const std::vector<Bytes> id = Command({XCP_GET_ID, 4});
  ASSERT_EQ(id.size(), 1u);
  EXPECT_EQ(id[0].size(), 8u);
  EXPECT_EQ(Command({XCP_GET_STATUS}), (std::vector<Bytes>{{0xFF, 0x00, 0x00, 0x00, 0x00, 0x00}}));
  EXPECT_EQ(Command({XCP_UPLOAD, 31}).at(0).size(), 32u);
}

TEST_F(XCPSlavePassTest, ADatagramWhoseLengthDisagreesWithItsHeaderIsDropped) {
  Bytes datagram = Framed(Connect());
  datagram.push_back(0);
  master_->SendTo(kLoopback, slave_->Port(), datagram.data(), datagram.size());
  slave_->Pass(false);
  EXPECT_TRUE(Received(*master_).empty());
  EXPECT_EQ(daq_.xcp.connected.load(), 0u);
}

TEST_F(XCPSlavePassTest, TheFirstPassOfARunRefreshesTheListsAndTheSecondFiresTheEvents) {
  RunOneList();
  Received(*master_);  // the offline 10 ms event's packets
  daq_.daq_status = DAQ_RUNNING;
  g_now += 10000;
  slave_->Pass(false);
  EXPECT_EQ(State(), uint32_t(kordal::comms::kXCPStateRefreshing));
  EXPECT_TRUE(Received(*master_).empty()) << "no event fires in the pass that sees the run start";
  slave_->Pass(false);
  EXPECT_EQ(State(), uint32_t(kordal::comms::kXCPStateRunning));
  slave_->Pass(false);
  const std::vector<Bytes> packets = Received(*master_);
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(packets[0][0], 0x00) << "the list's PID";
  EXPECT_EQ(packets[0].size(), 9u);
}

// Online for a minute with no master, its passes a second apart (a loaded machine), then a
// master's list on "10ms", on UDP and on TCP: in the list's first second 100 packets, 10 ms
// apart by their time stamps, on passes 2 ms apart. The periods the idle passes missed are
// skipped, not sent as the list starts.
TEST_F(XCPSlavePassTest, ATenMillisecondListStartedAfterAnIdleMinuteGetsAHundredPacketsInItsFirstSecond) {
  for (const uint32_t transport : {XCP_TRANSPORT_UDP, XCP_TRANSPORT_TCP}) {
    SCOPED_TRACE(transport == XCP_TRANSPORT_TCP ? "TCP" : "UDP");
    Reopen({"127.0.0.1", "", kordal::comms::kXCPIdleTimeoutMs}, transport);
    daq_.daq_status = DAQ_RUNNING;
    for (int second = 0; second < 60; ++second, g_now += 1000000) slave_->Pass(false);
    std::unique_ptr<TcpSocket> stream = transport == XCP_TRANSPORT_TCP ? AcceptedTcpMaster() : nullptr;
    const auto exchange = [&](const Bytes& command) {
      if (!stream) return Command(command);
      const Bytes framed = Framed(command);
      EXPECT_EQ(stream->WriteFully(framed.data(), framed.size()), framed.size());
      slave_->Pass(false);
      return StreamPackets(*stream);
    };
    for (const Bytes& command : {Connect(), AllocDaq(1), AllocOdt(0, 1), AllocEntries(0, 0, 1), SetPtr(0, 0, 0),
                                 Write(4, SpeedAddress()), ListMode(0x10, 0, 0)})
      ASSERT_EQ(WithPid(exchange(command), kXCPResponse).size(), 1u) << int(command[0]);
    const uint32_t start = g_now;
    std::vector<Bytes> packets = exchange(StartStop(1, 0));
    for (g_now += 2000; g_now - start < 1000000; g_now += 2000) slave_->Pass(false);
    for (const Bytes& packet : stream ? StreamPackets(*stream) : Received(*master_)) packets.push_back(packet);
    std::vector<uint32_t> stamps;
    for (const Bytes& packet : WithPid(packets, 0x00)) {
      uint32_t stamp = 0;
      std::memcpy(&stamp, &packet[1], 4);
      stamps.push_back(stamp);
    }
    ASSERT_EQ(stamps.size(), 100u);
    for (size_t i = 0; i < stamps.size(); ++i) EXPECT_EQ(stamps[i] - start, i * 10000u) << i;
    daq_.daq_status = DAQ_OFFLINE;
  }
}

// A run's stop: while it finishes and after its acquisition has ended, a cylinder event goes on
// sending the cycles its channels analyse, and the pause that the stop asks for once the
// analysis has ended (before the rings become the data file) first sends the cycles analysed
// since the last pass; each cycle named by its CYCTIME (60 + its slot of the ring of four).
TEST_F(XCPSlavePassTest, TheCyclesAnalysedAsTheRunStopsLeaveBeforeTheStopsPause) {
  ASSERT_TRUE(AddRunChannels(daq_));
  Reopen({"127.0.0.1", "", kordal::comms::kXCPIdleTimeoutMs});
  ASSERT_EQ(Ask(Connect()), kConnected);
  for (const Bytes& command : {AllocDaq(1), AllocOdt(0, 1), AllocEntries(0, 0, 1), SetPtr(0, 0, 0),
                               Write(4, CycleTimeAddress()), ListMode(0x10, 0, 1), StartStop(1, 0)})
    ASSERT_EQ(WithPid(Command(command), kXCPResponse).size(), 1u) << int(command[0]);
  auto analysed = [&](uint64_t cycles) {
    for (uint32_t slot = 0; slot < daq_.slot_count; ++slot) daq_.analysed_cycles[slot].store(cycles);
  };
  auto cycles_sent = [&] {
    std::vector<float> cycles;
    for (const Bytes& packet : WithPid(Received(*master_), 0x00)) {
      float value = 0;
      if (packet.size() >= 9) std::memcpy(&value, &packet[5], 4);
      cycles.push_back(value);
    }
    return cycles;
  };
  daq_.daq_status = DAQ_RUNNING;
  daq_.daq_sub_state = ACQUIRING;
  slave_->Pass(false);  // the run's start refreshes the lists
  slave_->Pass(false);
  const struct {
    uint32_t status, sub_state;
    uint64_t analysed;
    std::vector<float> sent;
  } steps[] = {
      {DAQ_RUNNING, ACQUIRING, 2, {60, 61}},
      {DAQ_FINISHING, FINISHING_DAQ, 3, {62}},
      {DAQ_ENDED, FINISHING_DAQ, 4, {63}},
  };
  for (const auto& step : steps) {
    daq_.daq_status = step.status;
    daq_.daq_sub_state = step.sub_state;
    analysed(step.analysed);
    slave_->Pass(false);
    EXPECT_EQ(cycles_sent(), step.sent) << "status " << step.status;
  }
  analysed(6);
  daq_.xcp_pause_request = 1;
  slave_->Pass(false);
  EXPECT_EQ(State(), uint32_t(kordal::comms::kXCPStatePaused));
  EXPECT_EQ(cycles_sent(), (std::vector<float>{60, 61})) << "the run's last cycles, before the pause";
  ReleaseRunChannels(daq_);
}

// The pass ending leaves the event counters, their sum and the pass's time on the injected
// clock for the status bar; a pause clears the counters and the end takes them away.
TEST_F(XCPSlavePassTest, EachPassLeavesTheEventCountersTheirSumAndItsLoopTime) {
  RunOneList();
  g_now += 10000;  // the 10 ms event is due: one entry for the list's SPEED
  slave_->Pass(false);
  ASSERT_EQ(daq_.xcp_event_count.load(), kCylinders + 5);
  EXPECT_EQ(daq_.xcp_event_counters[0].load(), 1u);
  for (uint32_t e = 1; e < kCylinders + 5; ++e) EXPECT_EQ(daq_.xcp_event_counters[e].load(), 0u) << e;
  EXPECT_EQ(daq_.xcp_event_counter_sum.load(), 1u);
  for (const uint32_t step : {2500u, 40u, 0u, 123456u}) {
    g_now += step;
    slave_->Pass(false);
    EXPECT_FLOAT_EQ(daq_.xcp_loop_time.load(), float(step) / 1000.0f) << step;
  }
  g_now = 0xFFFFFF00u;
  slave_->Pass(false);
  g_now = 0x100u;  // the clock wrapped: 512 us later
  slave_->Pass(false);
  EXPECT_FLOAT_EQ(daq_.xcp_loop_time.load(), 0.512f);
  daq_.xcp_pause_request = 1;
  slave_->Pass(false);
  slave_->Pass(false);
  EXPECT_EQ(State(), uint32_t(kordal::comms::kXCPStatePaused));
  EXPECT_EQ(daq_.xcp_event_counters[0].load(), 0u);
  EXPECT_EQ(daq_.xcp_event_counter_sum.load(), 0u);
  slave_->Pass(true);
  while (!slave_->Done()) slave_->Pass(true);
  EXPECT_EQ(daq_.xcp_event_count.load(), 0u);
}

TEST_F(XCPSlavePassTest, PauseAndResumeKeepTheSessionPauseAndRestartEndIt) {
  RunOneList();
  daq_.xcp_pause_request = 1;
  slave_->Pass(false);
  EXPECT_EQ(State(), uint32_t(kordal::comms::kXCPStatePaused));
  slave_->Pass(false);
  EXPECT_EQ(daq_.xcp_pause_request.load(), 0u);
  slave_->Pass(false);
  EXPECT_EQ(slept_, 250u) << "a paused slave waits 250 ms a pass";
  daq_.xcp_resume_request = 1;
  slave_->Pass(false);
  EXPECT_EQ(State(), uint32_t(kordal::comms::kXCPStateRunning));
  EXPECT_EQ(daq_.xcp.connected.load(), 1u);
  EXPECT_EQ(daq_.xcp.daqListCount(), 1u);
  daq_.xcp_pause_request = 1;
  slave_->Pass(false);
  daq_.xcp_restart_request = 1;
  slave_->Pass(false);
  slave_->Pass(false);
  EXPECT_EQ(State(), uint32_t(kordal::comms::kXCPStateRestarting));
  slave_->Pass(false);
  EXPECT_EQ(State(), uint32_t(kordal::comms::kXCPStateStarting));
  EXPECT_EQ(daq_.xcp.daqListCount(), 0u);
  EXPECT_EQ(daq_.xcp.udpSocket.load(), nullptr) << "the transport is closed";
  slave_->Pass(false);
  EXPECT_EQ(State(), uint32_t(kordal::comms::kXCPStateRunning));
  EXPECT_NE(daq_.xcp.udpSocket.load(), nullptr) << "and opened again";
  EXPECT_EQ(daq_.xcp.connected.load(), 0u) << "the master connects again";
}

TEST_F(XCPSlavePassTest, ARestartAskedForDuringARefreshIsDropped) {
  RunOneList();
  daq_.xcp_refresh_request = 1;
  slave_->Pass(false);
  EXPECT_EQ(State(), uint32_t(kordal::comms::kXCPStateRefreshing));
  daq_.xcp_restart_request = 1;
  slave_->Pass(false);
  EXPECT_EQ(State(), uint32_t(kordal::comms::kXCPStateRunning));
  EXPECT_EQ(daq_.xcp_restart_request.load(), 0u);
  EXPECT_EQ(daq_.xcp.daqListCount(), 1u);
}

TEST_F(XCPSlavePassTest, TheEndTellsTheMasterTheSessionIsOver) {
  RunOneList();
  Received(*master_);
  slave_->Pass(true);
  EXPECT_EQ(State(), uint32_t(kordal::comms::kXCPStateExiting));
  slave_->Pass(false);
  EXPECT_EQ(State(), uint32_t(kordal::comms::kXCPStateDone));
  EXPECT_EQ(Received(*master_), std::vector<Bytes>{(Bytes{0xFD, 0x07})});
  EXPECT_EQ(daq_.xcp.daqListCount(), 0u);
  slave_->Pass(false);
  EXPECT_TRUE(slave_->Done());
}

// A TCP command is put together across passes, each waiting no longer than its receive wait;
// one not whole within its deadline from its first byte drops the client, however its master
// trickles it, and one whole in time is answered.
TEST_F(XCPSlavePassTest, OnTCPACommandNotWholeWithinItsDeadlineDropsTheClient) {
  struct Case {
    const char* what;
    Bytes bytes;       // sent one at a time, all before the deadline
    uint32_t step_us;  // injected time between two bytes
    bool answered;     // whole before the deadline
  };
  const uint32_t deadline_us = kordal::comms::kXCPCommandDeadlineMs * 1000u;
  const Case cases[] = {
      {"a header cut short", {0x01, 0x00}, 1000000, false},
      {"2 bytes announced, 1 sent", {0x02, 0x00, 0x01, 0x00, 0xFD}, 700000, false},
      {"65535 bytes announced, a byte each 0.8 s", {0xFF, 0xFF, 0x00, 0x00}, 800000, false},
      {"GET_STATUS trickled within the deadline", Framed({XCP_GET_STATUS}), deadline_us / 5 - 1, true},
  };
  Reopen({"127.0.0.1", "", kordal::comms::kXCPIdleTimeoutMs}, XCP_TRANSPORT_TCP);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto master = AcceptedTcpMaster();
    ASSERT_TRUE(master && daq_.xcp.tcpClient);
    const Bytes command = Framed(Connect());
    ASSERT_EQ(master->WriteFully(command.data(), command.size()), command.size());
    slave_->Pass(false);
    Bytes reply(12);
    ASSERT_EQ(master->ReadFully(reply.data(), reply.size()), reply.size());
    const uint32_t first_byte_us = g_now;
    for (uint8_t byte : c.bytes) {
      ASSERT_EQ(master->WriteFully(&byte, 1), 1u);
      for (int i = 0; i < 3; ++i) slave_->Pass(false);  // the byte taken, and no more waited for
      ASSERT_NE(daq_.xcp.tcpClient, nullptr) << "dropped after " << (g_now - first_byte_us) << " us";
      g_now += c.step_us;
    }
    if (c.answered) {
      slave_->Pass(false);
      Bytes status(10);
      ASSERT_EQ(master->ReadFully(status.data(), status.size()), status.size());
      EXPECT_EQ(status[4], 0xFF);
      continue;
    }
    g_now = first_byte_us + deadline_us - 1;
    slave_->Pass(false);
    EXPECT_NE(daq_.xcp.tcpClient, nullptr) << "within the deadline";
    g_now += 1;
    slave_->Pass(false);
    EXPECT_EQ(daq_.xcp.tcpClient, nullptr) << "at the deadline";
    EXPECT_EQ(daq_.xcp.connected.load(), 0u) << "the session goes with the connection";
    EXPECT_EQ(StreamPackets(*master), std::vector<Bytes>{(Bytes{0xFD, 0x07})}) << "EV_SESSION_TERMINATED";
    uint8_t byte = 0;
    EXPECT_EQ(master->ReadByte(&byte, 5000), kordal::comms::ByteWait::kClosed);
  }
  EXPECT_TRUE(log_.Contains("XCP: command from the TCP master not complete within 3000 ms, connection dropped"));
}

// A stop request is taken at the end of the pass whatever a master leaves half sent.
TEST_F(XCPSlavePassTest, AStopEndsTheSlaveWhileAMasterTricklesACommand) {
  Reopen({"127.0.0.1", "", kordal::comms::kXCPIdleTimeoutMs}, XCP_TRANSPORT_TCP);
  auto master = AcceptedTcpMaster();
  ASSERT_TRUE(master && daq_.xcp.tcpClient);
  const Bytes started{0xFF, 0xFF, 0x00, 0x00, 0xFD};
  ASSERT_EQ(master->WriteFully(started.data(), started.size()), started.size());
  slave_->Pass(false);
  slave_->Pass(true);
  EXPECT_EQ(State(), uint32_t(kordal::comms::kXCPStateExiting));
  slave_->Pass(false);
  slave_->Pass(false);
  EXPECT_TRUE(slave_->Done());
}

// Only the masters the allow list names are heard, on UDP and on TCP; with loopback listed a
// master on loopback connects.
TEST_F(XCPSlavePassTest, AMasterOutsideTheAllowListIsNotHeard) {
  Reopen({"127.0.0.1", "192.0.2.7", kordal::comms::kXCPIdleTimeoutMs});
  EXPECT_TRUE(Command(Connect()).empty());
  EXPECT_TRUE(Command(Connect()).empty());
  EXPECT_EQ(daq_.xcp.connected.load(), 0u);

  Reopen({"127.0.0.1", "192.0.2.7", kordal::comms::kXCPIdleTimeoutMs}, XCP_TRANSPORT_TCP);
  auto master = AcceptedTcpMaster();
  ASSERT_TRUE(master);
  EXPECT_EQ(daq_.xcp.tcpClient, nullptr);
  uint8_t byte = 0;
  EXPECT_EQ(master->ReadByte(&byte, 5000), kordal::comms::ByteWait::kClosed) << "the slave closed the client";
  EXPECT_EQ(CountEntries(log_, " refused: the address is not in Network/XCPAllowList"), 1u);

  Reopen({"127.0.0.1", "192.0.2.7, 127.0.0.1", kordal::comms::kXCPIdleTimeoutMs});
  EXPECT_EQ(Ask(Connect()), kConnected);
}

// A master that falls silent (or vanishes without DISCONNECT) with nothing running loses its
// session after the idle time-out: it is told so, and another master may connect. Each
// command it answers keeps the slot.
TEST_F(XCPSlavePassTest, AMasterSilentForTheIdleTimeOutLosesItsSlot) {
  ASSERT_EQ(Ask(Connect()), kConnected);
  ASSERT_EQ(Ask(AllocDaq(1)), kOk);
  for (int i = 0; i < 3; ++i) {
    g_now += 4000000;  // 4 s on the injected clock
    const std::vector<Bytes> replies = WithPid(Command({XCP_GET_STATUS}), kXCPResponse);
    ASSERT_EQ(replies.size(), 1u);
  }
  g_now += 4999999;
  slave_->Pass(false);
  EXPECT_EQ(daq_.xcp.connected.load(), 1u);
  EXPECT_TRUE(Events(Received(*master_)).empty());
  g_now += 1;
  slave_->Pass(false);
  EXPECT_EQ(daq_.xcp.connected.load(), 0u);
  EXPECT_EQ(daq_.xcp.daqListCount(), 0u);
  EXPECT_EQ(Events(Received(*master_)), std::vector<Bytes>{(Bytes{0xFD, 0x07})}) << "EV_SESSION_TERMINATED";
  EXPECT_TRUE(log_.Contains("XCP: no command from the master for 5000 ms: its session ends"));
  EXPECT_TRUE(Command({XCP_GET_STATUS}).empty()) << "the master must connect again";
  EXPECT_EQ(Command(Connect(), other_.get()), std::vector<Bytes>{kConnected}) << "the slot is free";
}

// A UDP master that starts the largest list the work budget admits on the 10 ms event (123 ODTs
// of 255 values) and then only listens measures for an hour of the slave's clock: past the UDP
// DAQ idle time-out, and hundreds of megabytes after its last command, every firing reaches it.
// Ten seconds run at the list's own rate, the rest of the hour in passes ten seconds apart (a
// firing each). At the list's rate what leaves the slave, counted as IPv4 packets (a DTO with
// its 4-byte XCP, 8-byte UDP and 20-byte IPv4 headers), is 100 firings a second of 123 DTOs of
// 1 + 1020 bytes and the first ODT's 4-byte time stamp, within the 15.2 MB a second that the
// budget lets any list send.
TEST_F(XCPSlavePassTest, AListeningUDPMasterMeasuresForAnHourWithoutACommand) {
  ASSERT_EQ(Ask(Connect()), kConnected);
  constexpr uint8_t kOdts = 123;
  StartLargeList(0, 255, kOdts);
  ASSERT_EQ(daq_.xcp.daqRunning.load(), 1u);
  EXPECT_GT(xcp_daq_work(daq_.xcp) + 100 * (kXCPDtoCostNs + 255 * kXCPValueCostNs), kXCPWorkShare * 1e9)
      << "one ODT more and the budget refuses it";
  const uint32_t start_us = g_now;
  uint64_t bytes = 0, ip_bytes = 0;
  const auto listen = [&](uint32_t step_us, uint64_t until_us) {
    while (uint64_t(g_now - start_us) + step_us <= until_us) {
      g_now += step_us;
      slave_->Pass(false);
      size_t dtos = 0;
      for (const Bytes& packet : Received(*master_)) {
        dtos += packet[0] < kOdts ? 1 : 0;
        bytes += packet.size() + 4;
        ip_bytes += packet.size() + 4 + 8 + 20;
      }
      ASSERT_EQ(dtos, kOdts) << "a firing " << (g_now - start_us) / 1000 << " ms after the last command";
      ASSERT_EQ(daq_.xcp.connected.load(), 1u) << (g_now - start_us) / 1000 << " ms";
    }
  };
  listen(10000, 10000000);
  EXPECT_EQ(ip_bytes, 1000u * (kOdts * (1 + 1020 + 4 + 8 + 20) + 4)) << "ten seconds";
  EXPECT_LE(double(ip_bytes) / 10, 15.2e6);
  listen(10000000, 3600000000u);
  EXPECT_EQ(g_now - start_us, 3600000000u);
  EXPECT_EQ(daq_.xcp.daqRunning.load(), 1u);
  EXPECT_GT(bytes, uint64_t{150} << 20);
  EXPECT_EQ(CountEntries(log_, "its session ends"), 0u);
}

// The slot of a master that listens to its running lists is not another master's while that
// one sends commands, nor while it has been silent for less than the UDP DAQ idle time-out:
// until then a CONNECT of another admitted master (at another address, or at the listener's
// from another port) is answered ERR_CMD_BUSY at once, and the listener's DAQ packets go on
// undisturbed, its silence still counted. From then on the first CONNECT of another admitted
// master (loopback ones where the list is empty) takes the slot: the listener is told, the line
// names the rule, and the newcomer's session starts afresh.
TEST_F(XCPSlavePassTest, AnotherMasterTakesTheSlotOfAListenerSilentForTheUDPDaqIdleTimeOut) {
  std::string error;
  auto second = UdpSocket::Bind("127.0.0.2", 0, &error);
  ASSERT_TRUE(second) << error;
  for (const char* allow_list : {"", "127.0.0.1, 127.0.0.2"}) {
    SCOPED_TRACE(std::string("allow list \"") + allow_list + "\"");
    kordal::comms::XCPNetworkSettings settings{"127.0.0.1", allow_list, kordal::comms::kXCPIdleTimeoutMs};
    settings.udp_daq_idle_timeout_ms = 90000;
    Reopen(settings);
    log_.Clear();
    RunOneList();
    // Another master's CONNECT, a pass that fires the list once: ERR_CMD_BUSY to the one, the
    // DAQ packet and nothing else to the other.
    const auto told_to_wait = [&](UdpSocket* asking, const char* what) {
      Received(*master_);
      EXPECT_EQ(Command(Connect(), asking), std::vector<Bytes>{kBusy}) << what;
      const std::vector<Bytes> listened = Received(*master_);
      EXPECT_EQ(WithPid(listened, 0x00).size(), 1u) << what << ": the listener's DAQ packets go on";
      EXPECT_EQ(WithPid(listened, 0x00).size(), listened.size()) << what << ": and nothing else";
      EXPECT_EQ(daq_.xcp.connected.load(), 1u) << what;
      EXPECT_EQ(daq_.xcp.peerPort, master_->Port()) << what;
    };
    uint32_t last_command_us = g_now;
    for (int i = 0; i < 3; ++i) {
      g_now = last_command_us + 60000000;
      told_to_wait(second.get(), "another master while the listener is heard");
      g_now += 10000;
      told_to_wait(other_.get(), "another master on the listener's address");
      EXPECT_EQ(WithPid(Command({XCP_GET_STATUS}), kXCPResponse).size(), 1u);
      last_command_us = g_now;
    }
    for (uint32_t before_us : {30000000u, 1u}) {
      g_now = last_command_us + 90000000 - before_us;
      told_to_wait(second.get(), "before the time-out");
    }
    ASSERT_EQ(daq_.xcp.daqRunning.load(), 1u);
    Received(*master_);
    g_now += 1;
    slave_->Pass(false);
    EXPECT_EQ(daq_.xcp.connected.load(), 1u) << "the listener keeps its slot while no one asks for it";
    EXPECT_EQ(Command(Connect(), second.get()), std::vector<Bytes>{kConnected});
    EXPECT_EQ(Events(Received(*master_)), std::vector<Bytes>{(Bytes{0xFD, 0x07})}) << "EV_SESSION_TERMINATED";
    EXPECT_EQ(daq_.xcp.daqListCount(), 0u);
    EXPECT_TRUE(log_.Contains("XCP: the UDP master at 127.0.0.1:" + std::to_string(master_->Port()) +
                              " has sent no command for 90000 ms and the master at 127.0.0.2:" +
                              std::to_string(second->Port()) + " asks for the slot: its session ends"));
    EXPECT_TRUE(Command({XCP_GET_STATUS}).empty()) << "the listener is another sender now";
    EXPECT_EQ(Command({XCP_DISCONNECT}, second.get()), std::vector<Bytes>{kOk});
  }
}

TEST_F(XCPSlavePassTest, ASilentTCPClientIsClosedAfterTheIdleTimeOut) {
  Reopen({"127.0.0.1", "", 2000}, XCP_TRANSPORT_TCP);
  auto master = AcceptedTcpMaster();
  ASSERT_TRUE(master);
  ASSERT_NE(daq_.xcp.tcpClient, nullptr);
  g_now += 1999999;
  slave_->Pass(false);
  EXPECT_NE(daq_.xcp.tcpClient, nullptr);
  g_now += 1;
  slave_->Pass(false);
  EXPECT_EQ(daq_.xcp.tcpClient, nullptr) << "a client that never connected holds the slot no longer";
  uint8_t byte = 0;
  EXPECT_EQ(master->ReadByte(&byte, 5000), kordal::comms::ByteWait::kClosed);
  auto next = AcceptedTcpMaster();
  EXPECT_NE(daq_.xcp.tcpClient, nullptr) << "the next master is accepted";
}

// A port another program holds is said once and shown; the passes sleep rather than spin,
// the bind is tried again only every two seconds, and the port is taken once it is free.
TEST_F(XCPSlavePassTest, APortInUseIsSaidOnceTriedSlowlyAndTakenOnceFree) {
  for (const int type : {SOCK_STREAM, SOCK_DGRAM}) {
    const bool tcp = type == SOCK_STREAM;
    SCOPED_TRACE(tcp ? "TCP" : "UDP");
    uint16_t port = 0;
    int taken = TakeLoopbackPort(type, &port);
    ASSERT_GE(taken, 0);
    daq_.xcp_port = port;
    log_.Clear();
    Reopen({"127.0.0.1", "", kordal::comms::kXCPIdleTimeoutMs}, tcp ? XCP_TRANSPORT_TCP : XCP_TRANSPORT_UDP);
    EXPECT_EQ(daq_.xcp.unboundPort.load(), int32_t(port));
    EXPECT_EQ(slave_->Port(), 0u);
    const uint32_t tried_us = g_now;
    ExpectUnboundPassesSleep();
    close(taken);
    g_now = tried_us + 3999999;  // tried again at 2 s, next at 4 s
    slave_->Pass(false);
    EXPECT_EQ(slave_->Port(), 0u) << "not tried before its time";
    g_now += 1;
    slave_->Pass(false);
    EXPECT_EQ(slave_->Port(), port);
    EXPECT_EQ(daq_.xcp.unboundPort.load(), -1);
    EXPECT_TRUE(log_.Contains(std::string("XCP ") + (tcp ? "TCP" : "UDP") +
                              " server created at 127.0.0.1:" + std::to_string(port)));
  }
  daq_.xcp_port = 0;
  Reopen({"127.0.0.1", "", kordal::comms::kXCPIdleTimeoutMs});
  EXPECT_EQ(Ask(Connect()), kConnected) << "and serves";
}

// Whether a socket of another program, asking to reuse addresses, binds `address` and `port`
// for datagrams.
bool IntruderBinds(const char* address, uint16_t port) {
  const int intruder = socket(AF_INET, SOCK_DGRAM, 0);
  const int on = 1;
  setsockopt(intruder, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in where{};
  where.sin_family = AF_INET;
  where.sin_port = htons(port);
  inet_pton(AF_INET, address, &where.sin_addr);
  const bool bound = bind(intruder, reinterpret_cast<sockaddr*>(&where), sizeof where) == 0;
  close(intruder);
  return bound;
}

// The port the slave bound for UDP stays its own: no other socket takes it, on any address,
// however it asks, so no one else hears the masters' datagrams.
TEST_F(XCPSlavePassTest, NoOtherSocketBindsTheSlavesUDPPort) {
  for (const char* bound : {"127.0.0.1", ""}) {
    SCOPED_TRACE(*bound ? bound : "every address");
    Reopen({bound, "", kordal::comms::kXCPIdleTimeoutMs});
    ASSERT_NE(slave_->Port(), 0u);
    for (const char* address : {"0.0.0.0", "127.0.0.1"})
      EXPECT_FALSE(IntruderBinds(address, slave_->Port())) << address;
  }
  Reopen({"127.0.0.1", "", kordal::comms::kXCPIdleTimeoutMs});
  EXPECT_EQ(Ask(Connect()), kConnected);
}

// A bind address this machine does not have (192.0.2.1 is set aside for documentation) is said
// once and shown, and the passes sleep between the slow tries, on TCP and UDP alike.
TEST_F(XCPSlavePassTest, ABindAddressThisMachineDoesNotHaveIsSaidOnceAndTriedSlowly) {
  for (const uint32_t transport : {XCP_TRANSPORT_TCP, XCP_TRANSPORT_UDP}) {
    SCOPED_TRACE(transport);
    daq_.xcp_port = 5555;
    log_.Clear();
    Reopen({"192.0.2.1", "", kordal::comms::kXCPIdleTimeoutMs}, transport);
    EXPECT_EQ(daq_.xcp.unboundPort.load(), 5555);
    ExpectUnboundPassesSleep();
    EXPECT_EQ(slave_->Port(), 0u);
  }
  daq_.xcp_port = 0;
}

// Datagrams of a sender the allow list leaves out never reach the slave: the kernel drops
// them, so a flood of them neither takes a pass (nor the budget's reads) nor a line of the
// log, and the listed master behind it is answered at the first pass. So it is with an empty
// list, which admits loopback only, for a sender at one of the machine's other addresses. A TCP
// client from there is refused, said at most once a second.
TEST_F(XCPSlavePassTest, RefusedSendersAreDroppedBeforeTheSlaveAndSaidOnceASecondOnTCP) {
  struct Case {
    const char* allow_list;
    std::string stranger;
  };
  std::vector<Case> cases{{"127.0.0.1", "127.0.0.2"}};
  // A machine with loopback alone has no sender an empty list refuses.
  if (const std::string elsewhere = NonLoopbackAddress(); !elsewhere.empty()) cases.push_back({"", elsewhere});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("allow list \"") + c.allow_list + "\", sender " + c.stranger);
    std::string error;
    auto stranger = UdpSocket::Bind(c.stranger, 0, &error);
    ASSERT_TRUE(stranger) << error;
    Reopen({"127.0.0.1", c.allow_list, kordal::comms::kXCPIdleTimeoutMs});
    log_.Clear();
    const Bytes connect = Framed(Connect());
    const uint32_t flood = 3 * kordal::comms::kXCPDatagramsPerPass;
    for (uint32_t i = 0; i < flood; ++i) stranger->SendTo(kLoopback, slave_->Port(), connect.data(), connect.size());
    master_->SendTo(kLoopback, slave_->Port(), connect.data(), connect.size());
    slave_->Pass(false);
    EXPECT_EQ(Received(*master_), std::vector<Bytes>{kConnected}) << "the first pass reads the master";
    EXPECT_TRUE(Received(*stranger).empty());
    EXPECT_EQ(CountEntries(log_, "refused"), 0u);
    EXPECT_EQ(Command({XCP_DISCONNECT}), std::vector<Bytes>{kOk});
  }

  Reopen({"127.0.0.1", "127.0.0.1", kordal::comms::kXCPIdleTimeoutMs}, XCP_TRANSPORT_TCP);
  log_.Clear();
  const auto refused_client = [&] {
    auto client = ConnectFrom("127.0.0.2", slave_->Port());
    EXPECT_TRUE(client);
    uint8_t byte = 0;
    for (int i = 0; i < 100 && client && client->ReadByte(&byte, 1) != kordal::comms::ByteWait::kClosed; ++i)
      slave_->Pass(false);
    return CountEntries(log_, "XCP: master at 127.0.0.2:");
  };
  EXPECT_EQ(refused_client(), 1u);
  EXPECT_EQ(refused_client(), 1u) << "not again within the second";
  g_now += 1000000;
  EXPECT_EQ(refused_client(), 2u) << "said again a second later";
}

// The kernel's filter is the allow list's through a UDP session as between sessions, so that a
// second admitted address's CONNECT reaches the slave and is answered ERR_CMD_BUSY, and after
// the session it connects. A sender the list leaves out stays dropped in the kernel meanwhile:
// a flood of it costs no pass and no line, and the master's command behind it is answered at
// the first pass. A list longer than a filter may be is the slave's to check throughout: it
// drops the refused sender itself and says so, and still answers the master in that pass.
TEST_F(XCPSlavePassTest, TheKernelsFilterAdmitsTheAllowListThroughAUDPSession) {
  std::string error;
  auto second = UdpSocket::Bind("127.0.0.2", 0, &error);
  ASSERT_TRUE(second) << error;
  std::string long_list = "127.0.0.1, 127.0.0.2";
  for (std::size_t i = 0; i < UdpSocket::kMaxFilteredSenders; ++i)
    long_list += ", 10.0." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1);
  struct Case {
    std::string allow_list;
    std::string stranger;  // a sender the list leaves out
    bool kernel_filters;
  };
  std::vector<Case> cases{{"127.0.0.1, 127.0.0.2", "127.0.0.3", true}, {long_list, "127.0.0.3", false}};
  // A machine with loopback alone has no sender an empty list refuses.
  const std::string elsewhere = NonLoopbackAddress();
  cases.push_back({"", elsewhere, true});
  for (const Case& c : cases) {
    SCOPED_TRACE("allow list \"" + c.allow_list.substr(0, 40) + "\", sender " + c.stranger);
    Reopen({"127.0.0.1", c.allow_list, kordal::comms::kXCPIdleTimeoutMs});
    ASSERT_EQ(Ask(Connect()), kConnected);
    EXPECT_EQ(Command(Connect(), second.get()), std::vector<Bytes>{kBusy}) << "another address during the session";
    if (!c.stranger.empty()) {
      auto stranger = UdpSocket::Bind(c.stranger, 0, &error);
      ASSERT_TRUE(stranger) << error;
      log_.Clear();
      const Bytes connect = Framed(Connect()), status = Framed({XCP_GET_STATUS});
      const uint32_t flood = c.kernel_filters ? 3 * kordal::comms::kXCPDatagramsPerPass : 1;
      for (uint32_t i = 0; i < flood; ++i) stranger->SendTo(kLoopback, slave_->Port(), connect.data(), connect.size());
      master_->SendTo(kLoopback, slave_->Port(), status.data(), status.size());
      slave_->Pass(false);
      EXPECT_EQ(Received(*master_).size(), 1u) << "the master's command is answered at the first pass";
      EXPECT_TRUE(Received(*stranger).empty());
      EXPECT_EQ(CountEntries(log_, " refused: the address is not in Network/XCPAllowList"), c.kernel_filters ? 0u : 1u);
    }
    ASSERT_EQ(Ask({XCP_DISCONNECT}), kOk);
    EXPECT_EQ(Command(Connect(), second.get()), std::vector<Bytes>{kConnected}) << "after it";
    EXPECT_EQ(Command({XCP_DISCONNECT}, second.get()), std::vector<Bytes>{kOk});
  }
}

// A TCP master that only listens to its running lists keeps them as long as it reads them: a
// minute and more without a command.
TEST_F(XCPSlavePassTest, AListeningTCPMasterKeepsItsRunningListsWhileItsStreamWorks) {
  auto master = TcpMasterWithOneList();
  ASSERT_TRUE(master);
  size_t packets = 0;
  for (int i = 0; i < 140; ++i) {  // 70 s, a firing of the 10 ms event a pass
    g_now += 500000;
    slave_->Pass(false);
    packets += WithPid(StreamPackets(*master), 0x00).size();
  }
  EXPECT_EQ(daq_.xcp.connected.load(), 1u);
  EXPECT_EQ(daq_.xcp.daqRunning.load(), 1u);
  EXPECT_NE(daq_.xcp.tcpClient, nullptr);
  EXPECT_GE(packets, 139u);
}

// A TCP master that starts a large list and stops reading fills its stream and the outbox:
// its DAQ packets are dropped, said once, and when its stream has taken nothing for the stall
// time its connection and session go. No pass waits on it meanwhile.
TEST_F(XCPSlavePassTest, ATCPMasterThatStopsReadingLosesItsPacketsThenItsConnection) {
  auto master = NarrowMasterWithALargeList();
  ASSERT_TRUE(master) << "no master, or its list did not start";
  // The passes go on as the stream fills; the time of the last byte it took is noted.
  uint64_t flushed = 0;
  uint32_t last_taken_us = g_now;
  while (daq_.xcp.tcpClient != nullptr && g_now < 60000000u) {
    g_now += 100000;
    slave_->Pass(false);
    if (daq_.xcp.tcpClient && daq_.xcp.bytesFlushed != flushed) {
      flushed = daq_.xcp.bytesFlushed;
      last_taken_us = g_now;
    }
    EXPECT_LE(daq_.xcp.outbox.size(), kXCPOutboxBytes);
  }
  EXPECT_GT(daq_.xcp.droppedDtos, 0u);
  EXPECT_EQ(CountEntries(log_, "DAQ packets dropped: the master does not take them in time"), 1u);
  EXPECT_EQ(daq_.xcp.tcpClient, nullptr);
  EXPECT_EQ(g_now - last_taken_us, kordal::comms::kXCPWriteStallMs * 1000u) << "dropped at the stall time";
  EXPECT_EQ(daq_.xcp.connected.load(), 0u);
  EXPECT_EQ(daq_.xcp.daqListCount(), 0u);
  EXPECT_TRUE(log_.Contains("XCP: the TCP master has taken nothing for 5000 ms, connection dropped"));
}

// A UDP master that starts a list and closes its socket: what the slave sends it comes back
// refused, and within a second and a bit its session ends and the slot is free, long before
// the listening master's own time-out. Commands from the refusing address do not keep the
// session: a sender that forges it, with a GET_STATUS every half second (the test binds the
// closed port for the moment of each), gets no longer.
TEST_F(XCPSlavePassTest, AUDPMasterThatCannotBeReachedLosesItsSession) {
  for (const bool forged_commands : {false, true}) {
    SCOPED_TRACE(forged_commands ? "commands forged from its address" : "nothing from it");
    std::string error;
    master_ = UdpSocket::Bind("127.0.0.1", 0, &error);
    ASSERT_TRUE(master_) << error;
    log_.Clear();
    RunOneList();
    const uint16_t port = master_->Port();
    master_.reset();
    const uint32_t closed_us = g_now;
    while (daq_.xcp.connected.load() && g_now - closed_us < 10000000u) {
      g_now += 100000;
      std::unique_ptr<UdpSocket> forger;
      if (forged_commands && (g_now - closed_us) % 500000 == 0) {
        forger = UdpSocket::Bind("127.0.0.1", port, &error);
        ASSERT_TRUE(forger) << error;
        const Bytes status = Framed({XCP_GET_STATUS});
        forger->SendTo(kLoopback, slave_->Port(), status.data(), status.size());
      }
      slave_->Pass(false);
    }
    EXPECT_EQ(daq_.xcp.connected.load(), 0u);
    EXPECT_LE(g_now - closed_us, 1000000u + 2 * 100000u) << "ended within kXCPUnreachableMs and a pass";
    EXPECT_EQ(daq_.xcp.daqListCount(), 0u);
    EXPECT_TRUE(log_.Contains("XCP: the UDP master at 127.0.0.1:" + std::to_string(port) +
                              " cannot be reached: its session ends"));
    EXPECT_EQ(Command(Connect(), other_.get()), std::vector<Bytes>{kConnected}) << "the slot is free";
    EXPECT_EQ(Command({XCP_DISCONNECT}, other_.get()), std::vector<Bytes>{kOk});
  }
}

// Each end of a session without DISCONNECT says who ended it. A TCP master that closes its
// connection ends it itself, whether it closes with nothing unread or with the slave's packets
// unread (its end then resets the stream); a silent master's idle time-out and a restart are the
// slave's ends; a UDP master whose datagrams come back refused has lost its connection, and so
// has a TCP master whose stream takes nothing more, as when its cable is pulled: the stall's
// line and then the loss, not an end by the slave.
TEST_F(XCPSlavePassTest, EachEndOfASessionSaysWhoEndedIt) {
  const std::string by_master = "XCP: session ended by the master: it closed its connection";
  const std::string by_slave = "XCP: session ended by the slave";
  const std::string lost = "XCP: session ended: the connection to the master was lost";
  const auto expect_only = [&](const std::string& said, const char* what) {
    for (const std::string* line : {&by_master, &by_slave, &lost})
      EXPECT_EQ(CountEntries(log_, *line), line == &said ? 1u : 0u) << what << ": " << *line;
    log_.Clear();
  };
  for (const bool unread : {false, true}) {
    auto master = TcpMasterWithOneList();
    ASSERT_TRUE(master);
    for (int pass = 0; unread && pass < 20; ++pass, g_now += 10000) slave_->Pass(false);
    log_.Clear();
    master->Close();
    for (int pass = 0; pass < 100 && daq_.xcp.tcpClient; ++pass, g_now += 10000) slave_->Pass(false);
    EXPECT_EQ(daq_.xcp.connected.load(), 0u);
    expect_only(by_master, unread ? "TCP master closed with packets unread" : "TCP master closed");
  }
  auto master = AcceptedTcpMaster();
  const Bytes connect = Framed(Connect());
  ASSERT_EQ(master->WriteFully(connect.data(), connect.size()), connect.size());
  slave_->Pass(false);
  ASSERT_EQ(daq_.xcp.connected.load(), 1u);
  log_.Clear();
  g_now += kordal::comms::kXCPIdleTimeoutMs * 1000u;
  slave_->Pass(false);
  EXPECT_EQ(daq_.xcp.connected.load(), 0u);
  expect_only(by_slave, "a silent TCP master");
  Reopen({"127.0.0.1", "", kordal::comms::kXCPIdleTimeoutMs});
  ASSERT_EQ(Ask(Connect()), kConnected);
  log_.Clear();
  Reopen({"127.0.0.1", "", kordal::comms::kXCPIdleTimeoutMs});
  EXPECT_TRUE(log_.Contains(by_slave + " (its transport restarts)"));
  expect_only(by_slave, "a restart");
  RunOneList();
  master_.reset();  // what the slave sends it comes back refused
  log_.Clear();
  for (int pass = 0; pass < 30 && daq_.xcp.connected.load(); ++pass, g_now += 100000) slave_->Pass(false);
  EXPECT_EQ(daq_.xcp.connected.load(), 0u);
  expect_only(lost, "a UDP master that cannot be reached");
  auto unplugged = NarrowMasterWithALargeList();
  ASSERT_TRUE(unplugged) << "no master, or its list did not start";
  log_.Clear();
  for (int pass = 0; pass < 600 && daq_.xcp.tcpClient; ++pass, g_now += 100000) slave_->Pass(false);
  EXPECT_EQ(daq_.xcp.connected.load(), 0u);
  EXPECT_TRUE(log_.Contains("XCP: the TCP master has taken nothing for 5000 ms, connection dropped"));
  expect_only(lost, "a TCP master whose stream takes nothing");
}

// Reads and commands are paced to the budget's share of the slave's clock: a flood of commands
// at a standing clock gets the burst the pacer holds and no more, and as many again once the
// clock has moved on; the passes wait meanwhile instead of spinning. On TCP a command costs
// two reads (header and body), on UDP one. A second UDP master's CONNECTs during a session are
// paced as commands: one ERR_CMD_BUSY for each that the budget pays for, and nothing to the
// session's master.
TEST_F(XCPSlavePassTest, AFloodOfCommandsIsAnsweredAtTheBudgetsPace) {
  struct Case {
    uint32_t transport;
    bool second_master;
    const char* what;
  };
  for (const Case& c : {Case{XCP_TRANSPORT_UDP, false, "UDP"}, Case{XCP_TRANSPORT_TCP, false, "TCP"},
                        Case{XCP_TRANSPORT_UDP, true, "UDP, a second master's CONNECT during a session"}}) {
    const bool udp = c.transport == XCP_TRANSPORT_UDP;
    SCOPED_TRACE(c.what);
    Reopen({"127.0.0.1", "", kordal::comms::kXCPIdleTimeoutMs}, c.transport);
    std::unique_ptr<TcpSocket> stream = udp ? nullptr : AcceptedTcpMaster();
    const double cost = kXCPCommandCostNs + (udp ? 1 : 2) * kXCPReadCostNs;
    const uint32_t burst = uint32_t(std::ceil(kXCPCommandBurstNs / cost));
    const uint32_t burst_time_us = uint32_t(kXCPCommandBurstNs / 1000 / kXCPWorkShare);
    size_t answered = 0;
    const auto send = [&](UdpSocket& from, const Bytes& command, uint32_t times, uint32_t passes) -> size_t {
      const Bytes framed = Framed(command);
      for (uint32_t i = 0; i < times; ++i) {
        if (udp) {
          from.SendTo(kLoopback, slave_->Port(), framed.data(), framed.size());
        } else {
          EXPECT_EQ(stream->WriteFully(framed.data(), framed.size()), framed.size());
        }
      }
      slept_ = 0;
      for (uint32_t i = 0; i < passes; ++i) slave_->Pass(false);
      if (!udp) return StreamPackets(*stream).size();
      const std::vector<Bytes> replies = Received(from);
      if (c.second_master && &from == other_.get()) {
        EXPECT_EQ(WithPid(replies, kXCPError).size(), replies.size()) << "ERR_CMD_BUSY alone";
        EXPECT_TRUE(std::all_of(replies.begin(), replies.end(), [](const Bytes& r) { return r == kBusy; }));
        EXPECT_TRUE(Received(*master_).empty()) << "nothing to the session's master";
      }
      return replies.size();
    };
    ASSERT_EQ(send(*master_, Connect(), 1, 4), 1u);
    UdpSocket& flooder = c.second_master ? *other_ : *master_;
    const Bytes flood = c.second_master ? Connect() : Bytes{XCP_GET_STATUS};
    g_now += burst_time_us;  // the pacer full again
    answered = send(flooder, flood, 2 * burst, 4 * burst);
    EXPECT_EQ(answered, burst) << "the burst";
    EXPECT_GE(slept_, 2 * burst) << "the passes after it waited";
    g_now += burst_time_us;  // the share's time for a burst
    answered += send(flooder, flood, 2 * burst, 4 * burst);
    EXPECT_EQ(answered, 2 * burst) << "as many again";
    EXPECT_EQ(daq_.xcp.connected.load(), 1u);
    g_now += 10000000;
  }
}

// A TCP master that sends commands as fast as the slave takes them and reads slowly (its
// stream moves, so the stall check never fires), behind a stream its list has filled: the
// slave reads no command while kXCPRepliesWaiting replies wait, so the outbox holds the DAQ
// packets' bound and a few replies, and once a reply has waited kXCPReplyWaitMs the master
// is dropped, the line naming that rule. A master whose first command stops its list is no
// idle master meanwhile, even with an idle time-out shorter than the replies' wait: it is the
// slave that reads none of its commands.
TEST_F(XCPSlavePassTest, ATCPMasterThatLeavesItsRepliesUnreadIsHeldThenDropped) {
  for (const bool stops_its_list : {false, true}) {
    SCOPED_TRACE(stops_its_list ? "its list stopped" : "its list running");
    log_.Clear();
    auto master = NarrowMasterWithALargeList(2000);
    ASSERT_TRUE(master) << "no master, or its list did not start";
    for (int i = 0; i < 100 && daq_.xcp.outbox.empty(); ++i) {
      g_now += 100000;
      slave_->Pass(false);
    }
    ASSERT_FALSE(daq_.xcp.outbox.empty()) << "the stream is full";
    const Bytes status = Framed({XCP_GET_STATUS});
    Bytes commands = stops_its_list ? Framed(StartStop(0, 0)) : Bytes{};
    for (int i = 0; i < 20000; ++i) commands.insert(commands.end(), status.begin(), status.end());
    size_t written = 0;
    uint32_t held_since_us = 0;
    const uint32_t answered_before = daq_.xcp.commandCount;
    uint32_t answered = 0;
    uint64_t read = 0;
    std::vector<uint8_t> buffer(4096);
    bool running = false;  // the list, at the last pass before the drop
    while (daq_.xcp.tcpClient != nullptr && g_now < 90000000u) {
      running = daq_.xcp.daqRunning.load() != 0;
      if (written < commands.size()) {
        const long taken = master->WriteSome(commands.data() + written, commands.size() - written);
        written += size_t(std::max(taken, 0L));
      }
      read += uint64_t(std::max(master->ReadSome(buffer.data(), buffer.size(), 1), 0L));
      g_now += 100000;
      const uint32_t before = daq_.xcp.commandCount;
      slave_->Pass(false);
      if (daq_.xcp.commandCount != before) held_since_us = g_now;
      answered = daq_.xcp.commandCount - answered_before;
      ASSERT_LE(daq_.xcp.outbox.size(), kXCPOutboxBytes + kordal::comms::kXCPRepliesWaiting * status.size())
          << answered << " commands answered";
    }
    EXPECT_EQ(answered, kordal::comms::kXCPRepliesWaiting) << "none read while their replies waited";
    EXPECT_EQ(running, !stops_its_list);
    EXPECT_GT(read, 10000u) << "the master read on";
    EXPECT_EQ(daq_.xcp.tcpClient, nullptr);
    EXPECT_LE(g_now - held_since_us, kordal::comms::kXCPReplyWaitMs * 1000u);
    EXPECT_EQ(daq_.xcp.connected.load(), 0u);
    EXPECT_TRUE(log_.Contains("XCP: the TCP master has left its replies unread for 5000 ms, connection dropped"));
    EXPECT_EQ(CountEntries(log_, "XCP: session ended: the connection to the master was lost"), 1u);
    EXPECT_EQ(CountEntries(log_, "XCP: session ended by the slave"), 0u);
    EXPECT_FALSE(log_.Contains("has taken nothing"));
    EXPECT_FALSE(log_.Contains("no command from the master"));
    g_now += 10000000;
  }
}

// XCP serves one master: while a TCP master holds the slot, every further connection, more
// than the listen backlog holds, is accepted and closed at the next pass, whether it is
// another master's or the holder's own, so that no master's connect or CONNECT waits for an
// answer; the refusal is said once a second, and the holder is served on.
TEST_F(XCPSlavePassTest, FurtherTCPMastersAreClosedAtOnceWhileTheSlotIsHeld) {
  Reopen({"127.0.0.1", "", kordal::comms::kXCPIdleTimeoutMs}, XCP_TRANSPORT_TCP);
  auto holder = AcceptedTcpMaster();
  ASSERT_TRUE(holder && daq_.xcp.tcpClient);
  const Bytes connect = Framed(Connect()), status = Framed({XCP_GET_STATUS});
  ASSERT_EQ(holder->WriteFully(connect.data(), connect.size()), connect.size());
  slave_->Pass(false);
  ASSERT_EQ(WithPid(StreamPackets(*holder), kXCPResponse).size(), 1u);
  log_.Clear();
  for (int i = 0; i < 12; ++i) {
    std::string error;
    auto second = TcpSocket::Connect("127.0.0.1", slave_->Port(), 2000, &error);
    ASSERT_TRUE(second) << "connection " << i << ": " << error;
    ASSERT_EQ(second->WriteFully(connect.data(), connect.size()), connect.size());
    slave_->Pass(false);
    uint8_t byte = 0;
    ASSERT_EQ(second->ReadByte(&byte, 5000), kordal::comms::ByteWait::kClosed) << "connection " << i;
  }
  EXPECT_EQ(CountEntries(log_, "XCP: master at 127.0.0.1:"), 1u);
  EXPECT_EQ(CountEntries(log_, " refused: the slot is held by the master at 127.0.0.1"), 1u);
  ASSERT_EQ(holder->WriteFully(status.data(), status.size()), status.size());
  slave_->Pass(false);
  EXPECT_EQ(WithPid(StreamPackets(*holder), kXCPResponse).size(), 1u) << "the holder is served on";
  EXPECT_EQ(daq_.xcp.connected.load(), 1u);
}

// A master that floods commands of every unknown code whose hexadecimal digits are letters
// (their log lines one kind, however the codes differ) hides no other kind of line in the
// program's log: for six seconds another master asks for the slot once a second, and each
// refusal is written. On UDP and TCP, a command a pass, as fast as the slave answers them.
TEST_F(XCPSlavePassTest, ASecondMastersRefusalIsLoggedWhileAMasterFloodsUnknownCommands) {
  std::vector<uint8_t> unknown;
  for (uint8_t high : {0xA0, 0xB0, 0xC0, 0xE0})
    for (uint8_t low = 0x0A; low <= 0x0F; ++low)
      if (high + low != XCP_GET_SECTOR_INFO) unknown.push_back(uint8_t(high + low));
  std::mutex mutex;
  std::vector<std::string> lines;
  kordal::log::ProgramLog log(
      [&](const std::string& line) {
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(line);
      },
      [] { return kordal::log::EntryLimiter::Time{} + std::chrono::microseconds(g_now); });
  kordal::log::SetEntryHook([&log](int, const std::string& text) { log.Add(text); });
  const std::string refusal = " refused: the slot is held by the master at 127.0.0.1:";
  for (const uint32_t transport : {XCP_TRANSPORT_UDP, XCP_TRANSPORT_TCP}) {
    SCOPED_TRACE(transport == XCP_TRANSPORT_TCP ? "TCP" : "UDP");
    Reopen({"127.0.0.1", "", kordal::comms::kXCPIdleTimeoutMs}, transport);
    std::unique_ptr<TcpSocket> holder = transport == XCP_TRANSPORT_TCP ? AcceptedTcpMaster() : nullptr;
    const auto send = [&](const Bytes& command) {
      const Bytes framed = Framed(command);
      if (holder) {
        holder->WriteFully(framed.data(), framed.size());
      } else {
        master_->SendTo(kLoopback, slave_->Port(), framed.data(), framed.size());
      }
    };
    send(Connect());
    slave_->Pass(false);
    size_t flooded = 0;
    for (int second = 0; second < 6; ++second) {
      std::string error;
      std::unique_ptr<TcpSocket> second_master;
      if (holder) {
        second_master = TcpSocket::Connect("127.0.0.1", slave_->Port(), 2000, &error);
      } else {
        const Bytes connect = Framed(Connect());
        other_->SendTo(kLoopback, slave_->Port(), connect.data(), connect.size());
      }
      for (int pass = 0; pass < 100; ++pass, g_now += 10000) {
        send({unknown[flooded++ % unknown.size()], 0x00});
        slave_->Pass(false);
        holder ? StreamPackets(*holder) : Received(*master_);
      }
    }
    log.Flush();
    std::lock_guard<std::mutex> lock(mutex);
    const size_t refusals = size_t(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
      return line.find(refusal) != std::string::npos;
    }));
    EXPECT_EQ(refusals, 6u);
    const size_t unknown_lines = size_t(std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
      return line.find("Unknown XCP command: 0x") != std::string::npos;
    }));
    EXPECT_LE(unknown_lines, 20u + 6u) << "the flood, one kind: its burst and then one a second";
    lines.clear();
  }
  kordal::log::SetEntryHook(nullptr);
}

// XCP on a CAN channel of its own that cannot be had runs no transport: the log says why, the
// record tells the status bar that no channel carries it, and the passes sleep their wait.
TEST_F(XCPSlavePassTest, XCPOnACANChannelThatCannotBeOpenedSaysWhy) {
  struct Case {
    uint8_t kvaser_loaded;
    const char* reason;
  } cases[] = {{0, "XCP on CAN not running: the driver of the XCP CAN channel Kvaser Leaf (0) is not loaded"},
               {1,
                "XCP on CAN not running: the XCP CAN channel Kvaser Leaf (0) is not among this machine's CAN "
                "channels"}};
  daq_.xcp_can.vendor = 2;
  daq_.xcp_can.name = "Kvaser Leaf (0)";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    daq_.kvaser_loaded = c.kvaser_loaded;
    log_.Clear();
    Reopen({"127.0.0.1", "", kordal::comms::kXCPIdleTimeoutMs}, XCP_TRANSPORT_CAN);
    EXPECT_TRUE(log_.Contains(c.reason));
    EXPECT_EQ(daq_.xcp.canOpen.load(), 0u);
    slept_ = 0;
    slave_->Pass(false);
    EXPECT_EQ(slept_, 10u) << "the pass waits instead of receiving";
  }
  daq_.kvaser_loaded = 0;
}

}  // namespace
