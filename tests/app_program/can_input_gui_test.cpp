// The running program's CAN input thread on a simulated Kvaser channel: with AK over CAN and
// XCP on the CAN input channel set up (and the thread told to reopen its channel), a test node
// on the library's hub gets the AK status reply on 0x7F8 and the XCP CONNECT reply on 0x300,
// the latter through the XCP handler the program installs.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "app/main_frame.h"
#include "can/can_drivers.h"
#include "can/can_handle.h"
#include "daq/can_binding.h"
#include "platform/can/sim/cansim_control.h"
#include "tests/app/gui/gui_support.h"
#include "tests/app_program/program_fixture.h"
#include "tests/support/driver_bindings.h"
#include "tests/support/kvaser_hub.h"

namespace {

using namespace kordal::test;
using Bytes = std::vector<uint8_t>;

class CANInputProgramTest : public SimulatedProgramTest {
 protected:
  void SetUp() override {
    StartupGuiTest::SetUp();
    kvaser_ = hub_.control();
    ASSERT_NE(kvaser_, nullptr);
    std::filesystem::create_directories(home_ / "net");
    kvaser_->net_class_folder = (home_ / "net").string();  // the host's own interfaces stay out
    ASSERT_NO_FATAL_FAILURE(StartSimulatedRun());
  }
  void TearDown() override {
    FinishProgram();
    if (kvaser_) kvaser_->net_class_folder = "/sys/class/net";
    SimulatedProgramTest::TearDown();
  }
  // AK over CAN and XCP on the Kvaser channel the CAN input thread opens, as the CAN set-up
  // leaves them, and the reset request that makes the thread reopen with them.
  void ConfigureCAN() {
    {
      std::lock_guard lock(daq_->config_mutex);
      daq_->can_input = {2, 0, ""};
      daq_->can_input_bit_rate = 500000;
      daq_->xcp_can = daq_->can_input;
      daq_->ak_protocol = 5;
      daq_->ak_can_id = 0x7F0;
    }
    {
      std::lock_guard lock(daq_->xcp.mutex);
      daq_->xcp.masterCanId = 0x200;
      daq_->xcp.slaveCanId = 0x300;
      daq_->xcp.broadcastCanId = 0x100;
      daq_->xcp.maxCto = 8;
      daq_->xcp.maxDto = 8;
    }
    daq_->xcp.transport = XCP_TRANSPORT_CAN;
    daq_->can_reinitialise_request = 1;
    ASSERT_TRUE(hub_.OpenNode());
  }
  // Sends `command` on `id` until a reply comes (the thread reopens its channel first), the
  // event loop running between the attempts.
  bool Ask(int32_t id, const Bytes& command, int32_t* reply_id, Bytes* reply) {
    bool answered = false;
    RunEventLoopUntil([&] { return answered = hub_.Ask(id, command, reply_id, reply, 1); }, 20000);
    return answered;
  }

  DriverBindingScope bindings_;  // each start binds again, from no library setting of the test
  KvaserHub hub_;
  kordal::cansim::Control* kvaser_ = nullptr;
};

TEST_F(CANInputProgramTest, AKAndXCPCommandsOnTheCANInputChannelAreAnswered) {
  ConfigureCAN();
  int32_t id = 0;
  Bytes reply;
  ASSERT_TRUE(Ask(0x7F0, {2}, &id, &reply));
  EXPECT_EQ(id, 0x7F8);
  EXPECT_EQ(reply, (Bytes{2, 0, 0, 1}));
  ASSERT_TRUE(Ask(0x200, {0xFF, 0x00}, &id, &reply));
  EXPECT_EQ(id, 0x300);
  EXPECT_EQ(reply, (Bytes{0xFF, 0x04, 0x80, 0x08, 0x08, 0x00, 0x01, 0x01}));
  EXPECT_GE(daq_->can_frames_received.load(), 2u);
}

}  // namespace
