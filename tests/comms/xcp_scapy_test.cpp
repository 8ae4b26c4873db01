// The XCP slave on loopback UDP against a master made of scapy's XCP layer
// (tests/support/xcp_scapy_master.py): a whole session (CONNECT, GET_STATUS,
// GET_DAQ_PROCESSOR_INFO, a DAQ list of one value started with START_STOP_SYNCH, its DAQ
// packets, the A2L identification by GET_ID and UPLOAD, DISCONNECT); a master outside the
// allow list, which hears nothing; a master that falls silent and loses its session on the
// slave's idle time-out (on an injected clock); a master that only listens to its running list
// past the idle time-out and keeps it; a second master told that the slot is taken; and a
// master that asks for more than the work budget. Skipped only when the Debian interpreter has
// no scapy module.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "comms/xcp_daq_budget.h"
#include "comms/xcp_slave.h"
#include "tests/comms/xcp_fixture.h"
#include "tests/support/scapy_master.h"

namespace {

using kordal::test::ScapyMaster;

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%x", value);
  return text;
}

class XCPScapyMaster : public XCPSlaveTest {
 protected:
  void SetUp() override {
    XCPSlaveTest::SetUp();
    ASSERT_TRUE(kordal::test::ScapyInstalled())
        << "python3-scapy is not installed for /usr/bin/python3: scripts/setup installs it";
    UseLoopbackUdpSlave(daq_);
  }
  void TearDown() override {
    StopPasses();
    kordal::comms::SetXCPNetworkSettings({});
    XCPSlaveTest::TearDown();
  }
  // A running slave whose passes run beside the master, as on the XCP thread (offline: the
  // 10 ms event sends the single values).
  void StartSlave(kordal::comms::XCPSlaveSeams seams = LoopbackSlaveSeams()) {
    slave_ = std::make_unique<kordal::comms::XCPSlave>(&daq_, std::move(seams));
    slave_->Start();
    slave_->Pass(false);
    ASSERT_EQ(daq_.xcp_state.load(), uint32_t(kordal::comms::kXCPStateRunning));
    passes_ = std::thread([this] {
      while (!stop_.load()) slave_->Pass(false);
    });
  }
  void StopPasses() {
    stop_ = true;
    if (passes_.joinable()) passes_.join();
  }
  std::vector<std::string> Arguments(const char* scenario) {
    return {scenario, std::to_string(slave_->Port()), Hex(SpeedAddress())};
  }

  std::unique_ptr<kordal::comms::XCPSlave> slave_;
  std::thread passes_;
  std::atomic<bool> stop_{false};
};

TEST_F(XCPScapyMaster, ConnectsReadsTheSlaveRunsADaqListAndDisconnects) {
  StartSlave();
  int status = -1;
  const std::string output = ScapyMaster(Arguments("run")).Finish(&status);
  StopPasses();
  EXPECT_EQ(status, 0) << output;
  EXPECT_EQ(output,
            "connect max_cto=32 max_dto=1468 byte_order=0\n"
            "status session=0\n"
            "processor max_event_channel=" + std::to_string(kCylinders + 5) + "\n"
            "daq list started\n"
            "daq packets pid=[0] length=[9]\n"  // PID, the 4-byte time stamp, the value
            "identification reply=8 text=ASAP2_VERSION  1 41\n"
            "disconnected\n");
  EXPECT_EQ(daq_.xcp.connected.load(), 0u);
}

// With an allow list that leaves loopback out, the master on loopback is not heard at all.
TEST_F(XCPScapyMaster, AMasterTheAllowListLeavesOutHearsNothing) {
  kordal::comms::SetXCPNetworkSettings({"127.0.0.1", "192.0.2.7", kordal::comms::kXCPIdleTimeoutMs});
  StartSlave();
  int status = -1;
  const std::string output = ScapyMaster(Arguments("refused")).Finish(&status);
  StopPasses();
  EXPECT_EQ(status, 0) << output;
  EXPECT_EQ(output, "connect not answered\n");
  EXPECT_EQ(daq_.xcp.connected.load(), 0u);
}

// The master falls silent after CONNECT; once the injected clock has passed the idle time-out
// the slave ends its session and tells it so, and only a new CONNECT is answered. The clock
// moves in steps until the session has ended: the slave may note the CONNECT's answer after
// the master has printed it, and a single jump could then fall before the idle time starts.
TEST_F(XCPScapyMaster, ASilentMasterLosesItsSlotAfterTheIdleTimeOut) {
  kordal::comms::SetXCPNetworkSettings({"127.0.0.1", "", 3000});
  std::atomic<uint32_t> now{1000000};
  kordal::comms::XCPSlaveSeams seams;
  seams.clock = [&] { return now.load(); };
  seams.sleep = [](uint32_t) {};
  StartSlave(std::move(seams));
  ScapyMaster master(Arguments("idle"));
  ASSERT_EQ(master.Line(), "connected");
  EXPECT_EQ(daq_.xcp.connected.load(), 1u);
  for (int step = 0; step < 1000 && daq_.xcp.connected.load(); ++step) {  // up to 10 s in 10 ms steps
    now += 10000;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(daq_.xcp.connected.load(), 0u);
  int status = -1;
  const std::string output = master.Finish(&status);
  StopPasses();
  EXPECT_EQ(status, 0) << output;
  EXPECT_EQ(output,
            "connected\n"
            "event 0x07\n"  // EV_SESSION_TERMINATED
            "status not answered\n"
            "connected again\n");
}

// The master starts a list and then only listens to it; while it does, the injected clock
// passes a minute and more, twelve times the idle time-out: its session and list stay, with no
// EV_SESSION_TERMINATED, and its next command is answered in the session.
TEST_F(XCPScapyMaster, AListeningMasterKeepsItsRunningListForAMinute) {
  std::atomic<uint32_t> now{1000000};
  kordal::comms::XCPSlaveSeams seams;
  seams.clock = [&] { return now.load(); };
  seams.sleep = [](uint32_t) {};
  StartSlave(std::move(seams));
  ScapyMaster master(Arguments("listen"));
  ASSERT_EQ(master.Line(), "listening");
  for (int step = 0; step < 1300; ++step) {  // 65 s in steps of 50 ms, within the master's 5 s
    now += 50000;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  int status = -1;
  const std::string output = master.Finish(&status);
  StopPasses();
  EXPECT_EQ(status, 0) << output;
  EXPECT_EQ(output,
            "listening\n"
            "daq packets came\n"
            "events []\n"
            "status daq_running=1\n");
}

// A second master, scapy's, asks for the slot that one of the test's holds: its CONNECT is
// answered at once with an error packet that scapy's XCP layer reads as ERR_CMD_BUSY, and the
// holder's session goes on.
TEST_F(XCPScapyMaster, ASecondMasterIsToldAtOnceThatTheSlotIsTaken) {
  StartSlave();
  std::string error;
  auto holder = kordal::comms::UdpSocket::Bind("127.0.0.1", 0, &error);
  ASSERT_TRUE(holder) << error;
  const xcp_bytes::Bytes connect{0x02, 0x00, 0x00, 0x00, XCP_CONNECT, 0x00};
  uint8_t reply[64];
  holder->SendTo(0x7F000001u, slave_->Port(), connect.data(), connect.size());
  ASSERT_GT(holder->ReceiveFrom(reply, sizeof reply, 2000, nullptr, nullptr), 4) << "the holder connects";
  int status = -1;
  const std::string output = ScapyMaster(Arguments("busy")).Finish(&status);
  EXPECT_EQ(status, 0) << output;
  EXPECT_EQ(output, "answer length=2 ERR ERR_CMD_BUSY\n");
  EXPECT_EQ(daq_.xcp.connected.load(), 1u);
  const xcp_bytes::Bytes get_status{0x01, 0x00, 0x01, 0x00, XCP_GET_STATUS};
  holder->SendTo(0x7F000001u, slave_->Port(), get_status.data(), get_status.size());
  EXPECT_EQ(holder->ReceiveFrom(reply, sizeof reply, 2000, nullptr, nullptr), 4 + 6) << "the holder is served on";
  StopPasses();
}

// On the crank-angle event (every 100 us) the slave takes no more than its work budget: 251
// ODTs and an ODT of 255 entries are refused with ERR_MEMORY_OVERFLOW; a smaller ODT is taken.
TEST_F(XCPScapyMaster, AMasterCannotPushTheSlaveBeyondItsWorkBudget) {
  StartSlave();
  int status = -1;
  const std::string output = ScapyMaster(Arguments("budget")).Finish(&status);
  StopPasses();
  EXPECT_EQ(status, 0) << output;
  // One ODT at 10100 DTOs a second leaves room for entries sampled 10000 times a second.
  const double firings = 10000 + 10100 + 100 + 20 + 10 + 5 + kCylinders * (20000.0 / 60 + 100);
  const double left = kXCPWorkShare * 1e9 - 10100 * kXCPDtoCostNs - firings * kXCPListCostNs;
  const uint32_t entries = uint32_t(left / (10000 * (kXCPIndexCostNs + kXCPValueCostNs) + 100 * kXCPValueCostNs));
  EXPECT_EQ(output, "alloc 251 odts: fe30\n"
                    "alloc 255 entries: fe30\n"
                    "entries taken: " + std::to_string(entries) + "\n");
  std::lock_guard<std::mutex> lock(daq_.xcp.mutex);
  EXPECT_TRUE(xcp_daq_within_budget(daq_.xcp));
}

}  // namespace
