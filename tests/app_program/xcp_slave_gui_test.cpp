// The running program's XCP slave: paused, set to UDP on a free port and restarted as the
// configuration commands do, it answers a master on loopback.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/main_frame.h"
#include "comms/socket.h"
#include "comms/xcp_slave.h"
#include "tests/app/gui/gui_support.h"
#include "tests/app_program/program_fixture.h"

namespace {

using namespace kordal::test;
using Bytes = std::vector<uint8_t>;
using kordal::comms::UdpSocket;

class XCPSlaveProgramTest : public SimulatedProgramTest {
 protected:
  void SetUp() override {
    StartupGuiTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(StartSimulatedRun());
  }
  bool WaitForState(uint32_t state) {
    return RunEventLoopUntil([&] { return daq_->xcp_state.load() == state; }, 20000);
  }

};

TEST_F(XCPSlaveProgramTest, AMasterOnUDPConnectsAfterTheTransportWasChanged) {
  std::string error;
  uint16_t port = 0;
  {
    auto probe = UdpSocket::Bind("127.0.0.1", 0, &error);
    ASSERT_TRUE(probe) << error;
    port = probe->Port();
  }
  ASSERT_TRUE(WaitForState(kordal::comms::kXCPStateRunning));
  daq_->xcp_pause_request = 1;
  ASSERT_TRUE(WaitForState(kordal::comms::kXCPStatePaused));
  daq_->xcp_transport = XCP_TRANSPORT_UDP;
  daq_->xcp_port = port;
  daq_->xcp_restart_request = 1;
  ASSERT_TRUE(RunEventLoopUntil([&] { return daq_->xcp.udpSocket.load() != nullptr; }, 20000));
  auto master = UdpSocket::Bind("127.0.0.1", 0, &error);
  ASSERT_TRUE(master) << error;
  const Bytes connect{0x02, 0x00, 0x00, 0x00, 0xFF, 0x00};
  Bytes reply;
  ASSERT_TRUE(RunEventLoopUntil(
      [&] {
        master->SendTo(0x7F000001u, port, connect.data(), connect.size());
        uint8_t buffer[64];
        const long got = master->ReceiveFrom(buffer, sizeof buffer, 50, nullptr, nullptr);
        if (got > 4) reply.assign(buffer + 4, buffer + got);
        return got > 4;
      },
      20000));
  EXPECT_EQ(reply, (Bytes{0xFF, 0x04, 0x80, 0x20, 0xBC, 0x05, 0x01, 0x01}));
  EXPECT_EQ(daq_->xcp.connected.load(), 1u);
}

}  // namespace
