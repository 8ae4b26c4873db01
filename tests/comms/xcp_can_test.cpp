// XCP on the CAN input channel: the CAN input thread hands the master's frames to the XCP
// processor through the handler the program installs, and the reply goes out on the slave
// identifier through the input channel's handle (simulated Kvaser channel, a hub node as master).
#include "comms/xcp_can.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include "can/can_drivers.h"
#include "can/can_input_routing.h"
#include "can/can_input_thread.h"
#include "comms/xcp_slave.h"
#include "tests/comms/xcp_fixture.h"
#include "daq/can_binding.h"
#include "tests/support/driver_bindings.h"
#include "tests/support/kvaser_hub.h"
#include "tests/support/log_capture.h"

namespace {

using Bytes = std::vector<uint8_t>;

class XCPOnCANInputTest : public LogCaptureTest {
 protected:
  void SetUp() override {
    source_.Attach(daq_);
    kordal::daq::BindCANDrivers(&daq_);
    ASSERT_TRUE(daq_.kvaser_loaded);
    BuildCANHardware(&daq_);
    daq_.can_input = {2, 0, ""};
    daq_.can_input_bit_rate = 500000;
    daq_.xcp_can = daq_.can_input;
    XCPConnection& xcp = daq_.xcp;
    xcp.transport = XCP_TRANSPORT_CAN;
    xcp.masterCanId = 0x200;
    xcp.slaveCanId = 0x300;
    xcp.broadcastCanId = 0x100;
    xcp.maxCto = 8;
    xcp.maxDto = 8;
    kordal::can::SetXCPFrameHandler(xcp_process_can_frame);
    ASSERT_TRUE(hub_.OpenNode());
    thread_ = std::make_unique<kordal::can::CANInputThread>(&daq_);
    ASSERT_TRUE(thread_->Create());
    ASSERT_TRUE(thread_->Run());
  }
  void TearDown() override {
    thread_->Delete();
    EXPECT_TRUE(thread_->WaitForEnd(std::chrono::seconds(30)));
    kordal::can::SetXCPFrameHandler({});
    daq_.daq_source = nullptr;
    FreeDAQConfig(&daq_);
  }
  DriverBindingScope bindings_;
  KvaserHub hub_;
  XCPLiveSource source_;
  DAQStructure daq_;
  std::unique_ptr<kordal::can::CANInputThread> thread_;
};

TEST_F(XCPOnCANInputTest, ConnectOnTheMasterIdentifierIsAnsweredOnTheSlaveIdentifier) {
  int32_t id = 0;
  Bytes reply;
  ASSERT_TRUE(hub_.Ask(0x200, {0xFF, 0x00}, &id, &reply));
  EXPECT_EQ(id, 0x300);
  EXPECT_EQ(reply, (Bytes{0xFF, 0x04, 0x80, 0x08, 0x08, 0x00, 0x01, 0x01}));
  ASSERT_TRUE(hub_.Ask(0x100, {0xFD}, &id, &reply));  // GET_STATUS on the broadcast identifier
  EXPECT_EQ(reply, (Bytes{0xFF, 0x00, 0x00, 0x00, 0x00, 0x00}));
  EXPECT_EQ(daq_.xcp.connected.load(), 1u);
}

// The slave's own passes on an injected clock, XCP on the CAN input channel.
class XCPSlaveOnCANInputTest : public XCPOnCANInputTest {
 protected:
  void SetUp() override {
    XCPOnCANInputTest::SetUp();
    daq_.xcp_transport = XCP_TRANSPORT_CAN;
    daq_.xcp_can_master_id = 0x200;
    daq_.xcp_can_slave_id = 0x300;
    daq_.xcp_can_broadcast_id = 0x100;
    daq_.xcp_version = kXCPVersion14;
    kordal::comms::XCPSlaveSeams seams;
    seams.clock = [this] { return now_; };
    seams.sleep = [this](uint32_t ms) {
      if (waits_take_time_) now_ += ms * 1000u;
    };
    slave_ = std::make_unique<kordal::comms::XCPSlave>(&daq_, seams);
    slave_->Start();
    slave_->Pass(false);  // starting: no channel of its own
  }
  void TearDown() override {
    slave_.reset();
    XCPOnCANInputTest::TearDown();
  }
  // Connected, with a running list of one 2-byte SPEED entry on the 10 ms event.
  void StartTenMillisecondList() {
    int32_t id = 0;
    Bytes reply;
    ASSERT_TRUE(hub_.Ask(0x200, {0xFF, 0x00}, &id, &reply));
    for (const Bytes& command :
         {Bytes{0xD5, 0, 1, 0}, Bytes{0xD4, 0, 0, 0, 1}, Bytes{0xD3, 0, 0, 0, 0, 1}, Bytes{0xE2, 0, 0, 0, 0, 0},
          xcp_bytes::Write(2, SpeedAddress()), Bytes{0xE0, 0x10, 0, 0, 0, 0, 1, 0}, Bytes{0xDE, 1, 0, 0}}) {
      ASSERT_TRUE(hub_.Ask(0x200, command, &id, &reply));
      EXPECT_EQ(reply[0], 0xFF) << std::hex << int(command[0]) << " answered " << int(reply.size() > 1 ? reply[1] : 0);
    }
    EXPECT_EQ(daq_.xcp.daqRunning.load(), 1u);
  }
  // The time stamps of the 10 ms event's frames the master has heard.
  std::vector<uint32_t> TenMillisecondStamps() {
    std::vector<uint32_t> stamps;
    int32_t id = 0;
    Bytes frame;
    while (hub_.Hear(&id, &frame)) {
      if (id != 0x300 || frame.size() != 7 || frame[0] != 0x00) continue;
      stamps.push_back(uint32_t(frame[1] | frame[2] << 8 | frame[3] << 16 | uint32_t(frame[4]) << 24));
    }
    return stamps;
  }
  uint32_t now_ = 7000000;
  bool waits_take_time_ = false;  // a pass's wait for a command moves the clock on
  std::unique_ptr<kordal::comms::XCPSlave> slave_;
};

TEST_F(XCPSlaveOnCANInputTest, TheSlaveSendsItsDAQPacketsThroughTheInputChannelsHandle) {
  EXPECT_FALSE(daq_.xcp_can.name != daq_.can_input.name);
  StartTenMillisecondList();
  int32_t id = 0;
  Bytes reply;
  now_ += 10000;
  slave_->Pass(false);  // offline: the 10 ms event sends the list
  ASSERT_TRUE(hub_.Hear(&id, &reply, 1000));
  EXPECT_EQ(id, 0x300);
  ASSERT_EQ(reply.size(), 7u) << "PID, time stamp and a 2-byte entry";
  EXPECT_EQ(reply[0], 0x00);
  EXPECT_EQ(Bytes(reply.begin() + 1, reply.begin() + 5), (Bytes{0xD0, 0xF6, 0x6A, 0x00}));  // 7010000
}

// Online for a minute with no master, the passes a second apart (a loaded machine), then a list
// on "10ms": in its first second 100 frames, 10 ms apart by their time stamps, on passes 2 ms
// apart.
TEST_F(XCPSlaveOnCANInputTest, ATenMillisecondListStartedAfterAnIdleMinuteGetsAHundredFramesInItsFirstSecond) {
  daq_.daq_status = DAQ_RUNNING;
  for (int second = 0; second < 60; ++second, now_ += 1000000) slave_->Pass(false);
  StartTenMillisecondList();
  const uint32_t start = now_;
  for (; now_ - start < 1000000; now_ += 2000) slave_->Pass(false);
  const std::vector<uint32_t> stamps = TenMillisecondStamps();
  ASSERT_EQ(stamps.size(), 100u);
  for (size_t i = 0; i < stamps.size(); ++i) EXPECT_EQ(stamps[i] - start, i * 10000u) << i;
  daq_.daq_status = DAQ_OFFLINE;
}

// The passes' own clock: each waits for a command as long as it asks, and its work takes
// 0.1 ms. While a list runs, offline as online, a pass waits no longer than the 10 ms event's
// period allows: in the list's first second 100 frames, each at most a pass after its period.
TEST_F(XCPSlaveOnCANInputTest, WhileAListRunsThePassesWaitShortEnoughForTheTenMillisecondEvent) {
  waits_take_time_ = true;
  for (const uint32_t status : {DAQ_OFFLINE, DAQ_RUNNING}) {
    SCOPED_TRACE(status == DAQ_OFFLINE ? "offline" : "online");
    daq_.daq_status = status;
    for (int pass = 0; pass < 100; ++pass, now_ += 100) slave_->Pass(false);
    StartTenMillisecondList();
    const uint32_t start = now_;
    for (; now_ - start < 1000000; now_ += 100) slave_->Pass(false);
    const std::vector<uint32_t> stamps = TenMillisecondStamps();
    ASSERT_EQ(stamps.size(), 100u);
    for (size_t i = 0; i < stamps.size(); ++i) {
      EXPECT_GE(stamps[i] - stamps[0], i * 10000u) << i;
      EXPECT_LE(stamps[i] - stamps[0], i * 10000u + 1100u) << i;
    }
    int32_t id = 0;
    Bytes reply;
    ASSERT_TRUE(hub_.Ask(0x200, {0xFE}, &id, &reply));  // DISCONNECT, which frees the list
  }
  daq_.daq_status = DAQ_OFFLINE;
}

}  // namespace
