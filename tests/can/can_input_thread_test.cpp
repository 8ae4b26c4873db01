// The CAN input thread on a simulated Kvaser channel: a test node on the library's hub sends
// the frames and reads the replies.
#include "can/can_input_thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "can/can_drivers.h"
#include "daq/can_binding.h"
#include "platform/can/sim/cansim_control.h"
#include "tests/can/can_input_fixture.h"
#include "tests/support/driver_bindings.h"
#include "tests/support/kvaser_hub.h"
#include "tests/support/log_capture.h"

namespace {

using Bytes = std::vector<uint8_t>;
using kordal::can::CANInputThread;

constexpr int32_t kAKId = 0x7F0;

// Waits (polling the test's own view, not the thread) until `done` or ten seconds passed.
bool Eventually(const std::function<bool()>& done) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

class CANInputThreadTest : public LogCaptureTest {
 protected:
  void SetUp() override {
    kvaser_ = hub_.control();
    ASSERT_NE(kvaser_, nullptr);
    daq_.can_input = {2, 0, ""};
    daq_.can_input_bit_rate = 500000;
    daq_.ak_can_id = kAKId;
    daq_.ak_protocol = 1;
  }
  void TearDown() override {
    if (thread_) {
      thread_->Delete();
      EXPECT_TRUE(thread_->WaitForEnd(std::chrono::seconds(30)));
    }
    FreeDAQConfig(&daq_);
  }
  void BindAndOpenNode() {
    kordal::daq::BindCANDrivers(&daq_);
    ASSERT_TRUE(daq_.kvaser_loaded);
    BuildCANHardware(&daq_);
    ASSERT_TRUE(hub_.OpenNode());
  }
  void Start() {
    thread_ = std::make_unique<CANInputThread>(&daq_);
    ASSERT_TRUE(thread_->Create());
    ASSERT_TRUE(thread_->Run());
  }
  size_t Calls(const std::string& prefix) {
    std::lock_guard lock(kvaser_->mutex);
    return size_t(std::count_if(kvaser_->calls.begin(), kvaser_->calls.end(),
                                [&](const std::string& call) { return call.rfind(prefix, 0) == 0; }));
  }
  void Send(int32_t id, const Bytes& bytes) { ASSERT_TRUE(hub_.Send(id, bytes)); }
  // The next frame the node hears, within ten seconds.
  bool Hear(int32_t* id, Bytes* bytes) { return hub_.Hear(id, bytes, 10000); }

  DriverBindingScope bindings_;
  KvaserHub hub_;
  DAQStructure daq_;
  kordal::cansim::Control* kvaser_ = nullptr;
  std::unique_ptr<CANInputThread> thread_;
};

TEST_F(CANInputThreadTest, AKCommandsOverCANAreAnsweredOnTheIdentifierPlusEight) {
  daq_.ak_protocol = 5;
  daq_.ak_control = 1;
  BindAndOpenNode();
  Start();
  ASSERT_TRUE(Eventually([&] { return Calls("canBusOn") == 2; }));
  EXPECT_EQ(daq_.ak_control.load(), 0u) << "the thread starts with the test bed in manual mode";
  EXPECT_EQ(daq_.state_can_input.load(), uint32_t(THREAD_RUNNING));
  Send(kAKId, {2});
  int32_t id = 0;
  Bytes reply;
  ASSERT_TRUE(Hear(&id, &reply));
  EXPECT_EQ(id, kAKId + 8);
  EXPECT_EQ(reply, (Bytes{2, 0, 0, 1}));
  Send(kAKId, {3});
  ASSERT_TRUE(Hear(&id, &reply));
  EXPECT_EQ(reply, (Bytes{3, 0, 26, 9, 0, 0, 133, 0}));
}

TEST_F(CANInputThreadTest, InputChannelsTakeTheirFramesWhileOnline) {
  CANInputChannel* ak_id = AddCANInput(daq_, kAKId, 0, 8);  // AK protocol 1: an ordinary identifier
  CANInputChannel* data = AddCANInput(daq_, 0x123, 0, 16);
  daq_.daq_status = DAQ_RUNNING;
  BindAndOpenNode();
  Start();
  ASSERT_TRUE(Eventually([&] { return Calls("canBusOn") == 2; }));
  Send(kAKId, {2});
  Send(0x123, {0x34, 0x12});
  ASSERT_TRUE(Eventually([&] { return daq_.can_frames_decoded.load() == 2; }));
  EXPECT_EQ(std::atomic_ref<double>(ak_id->signal.last_value).load(), 2.0);
  EXPECT_EQ(std::atomic_ref<double>(data->signal.last_value).load(), double(0x1234));
  EXPECT_EQ(daq_.can_frames_received.load(), 2u);
}

TEST_F(CANInputThreadTest, WithoutItsDriverTheThreadWaitsASecondPerPassAndOpensNothing) {
  std::atomic<int> waits{0};
  std::atomic<bool> other_limit{false};
  thread_ = std::make_unique<CANInputThread>(&daq_);  // nothing bound: no vendor library is loaded
  thread_->SetTimedWait([&](std::condition_variable& condition, std::unique_lock<std::mutex>& lock,
                            std::chrono::milliseconds limit, const std::function<bool()>& wake) {
    if (limit != std::chrono::milliseconds(1000)) other_limit = true;
    if (++waits >= 3) condition.wait(lock, wake);  // the third pass waits until the end
  });
  ASSERT_TRUE(thread_->Create());
  ASSERT_TRUE(thread_->Run());
  ASSERT_TRUE(Eventually([&] { return waits.load() >= 3; }));
  EXPECT_FALSE(other_limit.load());
  EXPECT_EQ(Calls("canOpenChannel"), 0u);
  thread_->Delete();
  ASSERT_TRUE(thread_->WaitForEnd(std::chrono::seconds(30)));
  EXPECT_EQ(waits.load(), 3);
  EXPECT_EQ(daq_.state_can_input.load(), uint32_t(THREAD_DONE));
}

TEST_F(CANInputThreadTest, ALostChannelAndAResetRequestReopenTheChannel) {
  BindAndOpenNode();
  Start();
  ASSERT_TRUE(Eventually([&] { return Calls("canBusOn") == 2; }));
  {
    std::lock_guard lock(kvaser_->mutex);
    kvaser_->failures = {{"canReadWait", -15}, {"canRead", -15}};
  }
  ASSERT_TRUE(Eventually([&] { return Calls("canClose") == 1; }));
  {
    std::lock_guard lock(kvaser_->mutex);
    kvaser_->failures.clear();
  }
  ASSERT_TRUE(Eventually([&] { return Calls("canBusOn") == 3; })) << "reopened on the next pass";
  daq_.can_input_bit_rate = 250000;
  daq_.can_reinitialise_request = 1;
  ASSERT_TRUE(Eventually([&] { return Calls("canBusOn") == 4; }));
  EXPECT_EQ(daq_.can_reinitialise_request.load(), 0u);
  EXPECT_EQ(Calls("canClose"), 2u);
  std::lock_guard lock(kvaser_->mutex);
  std::vector<std::string> rates;
  for (const std::string& call : kvaser_->calls) {
    if (call.rfind("canSetBusParams ", 0) == 0) rates.push_back(call);
  }
  ASSERT_GE(rates.size(), 3u);
  EXPECT_NE(rates.back(), rates[rates.size() - 2]) << "the reset reopens with the new bit rate";
}

// With XCP on the CAN input channel the slave sends through the thread's handle under the XCP
// record's mutex (as comms/xcp_transport.cpp does) while the thread loses the channel and is
// told to reopen it: a send never meets a closed or closing handle. ThreadSanitizer (the
// "thread" sanitizer build) reports any send that is not ordered against the close.
TEST_F(CANInputThreadTest, XCPSendsOnTheSharedHandleNeverMeetItsClose) {
  daq_.xcp_can = daq_.can_input;
  daq_.xcp.transport = XCP_TRANSPORT_CAN;
  daq_.xcp.slaveCanId = 0x300;
  BindAndOpenNode();
  Start();
  XCPConnection& xcp = daq_.xcp;
  auto published = [&] {
    std::lock_guard lock(xcp.mutex);
    return xcp.canHandle != nullptr;
  };
  ASSERT_TRUE(Eventually(published));
  EXPECT_EQ(xcp.canOpen.load(), 1u) << "the status bar sees XCP on CAN running";
  std::atomic<bool> stop{false};
  std::atomic<int> sends{0}, closed_while_published{0};
  std::thread slave([&] {
    const uint8_t packet[] = {0xFE, 0x00};
    while (!stop.load()) {
      {
        std::lock_guard lock(xcp.mutex);
        if (xcp.canHandle != nullptr) {
          if (!xcp.canHandle->isOpen) ++closed_while_published;
          if (can_transmit(xcp.canHandle, int32_t(xcp.slaveCanId), xcp.canFd != 0, sizeof packet, packet, nullptr))
            ++sends;
        }
      }
      std::this_thread::yield();
    }
  });
  for (int round = 0; round < 3; ++round) {
    const size_t closes = Calls("canClose");
    {
      std::lock_guard lock(kvaser_->mutex);
      kvaser_->failures = {{"canReadWait", -15}, {"canRead", -15}};  // the channel is lost
    }
    ASSERT_TRUE(Eventually([&] { return Calls("canClose") > closes; }));
    {
      std::lock_guard lock(kvaser_->mutex);
      kvaser_->failures.clear();
    }
    ASSERT_TRUE(Eventually(published)) << "reopened and published again";
    const size_t reset_closes = Calls("canClose");
    daq_.can_reinitialise_request = 1;
    ASSERT_TRUE(Eventually([&] { return Calls("canClose") > reset_closes; }));
    ASSERT_TRUE(Eventually(published));
  }
  const int before = sends.load();
  ASSERT_TRUE(Eventually([&] { return sends.load() > before; })) << "the slave sends on the reopened handle";
  stop = true;
  slave.join();
  EXPECT_EQ(closed_while_published.load(), 0);
  thread_->Delete();
  ASSERT_TRUE(thread_->WaitForEnd(std::chrono::seconds(30)));
  EXPECT_EQ(xcp.canOpen.load(), 0u) << "nor after the channel closed";
}

}  // namespace
