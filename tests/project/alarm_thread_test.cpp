// The alarm thread's passes and its life: the resolution at each run's first running pass and
// on a new configuration, the reset request, the monitoring word while stopped, and the
// thread itself woken by the condition as the acquisition thread wakes it.
#include "project/alarm_thread.h"

#include <gtest/gtest.h>
#include <wx/defs.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "tests/project/alarm_fixture.h"
#include "tests/support/log_capture.h"

namespace {

using namespace kordal::project;
using alarm_test::LiveRing;
using alarm_test::RecordedMessages;

class AlarmThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    alarm_ = ring_.Alarm(1, ALARM_SHOW_MESSAGE | ALARM_REMOVE_MESSAGE, 1, 1, "IMEP high");
    alarm_->armed = 0;
    ring_.Trigger(1, ALARM_TEST_GREATER, 10.0f);
    ring_.Imep()[2] = 20.0f;
  }
  DAQStructure& daq() { return ring_.daq; }

  LogCapture log_{LOG_SILENT};
  LiveRing ring_;
  RecordedMessages messages_;
  std::mutex mutex_;
  std::condition_variable condition_;
  AlarmDefinition* alarm_ = nullptr;
};

const std::vector<std::string> kFailedAndCleared = {"show " + std::to_string(wxICON_ERROR) + " IMEP high",
                                                    "remove -1 IMEP high"};

TEST_F(AlarmThreadTest, EachRunAndEachNewConfigurationResolveAndStartAgainAtSlotZero) {
  AlarmThread thread(&daq(), &condition_, &mutex_, &messages_);
  daq().display_cycle = 5;
  thread.Pass();
  EXPECT_EQ(alarm_->armed, 0) << "offline: nothing resolved";
  EXPECT_TRUE(messages_.Said().empty());

  daq().daq_status = DAQ_RUNNING;
  thread.Pass();
  EXPECT_EQ(alarm_->armed, 1);
  EXPECT_EQ(messages_.Said(), kFailedAndCleared) << "slots 0 to 4";
  thread.Pass();
  EXPECT_EQ(messages_.Said().size(), 2u) << "nothing new";

  // A new configuration: the ring is evaluated again from slot 0.
  daq().alarm_refresh_request = 1;
  thread.Pass();
  EXPECT_EQ(daq().alarm_refresh_request.load(), 0);
  EXPECT_EQ(messages_.Said().size(), 4u);

  // The next run starts at slot 0 as well.
  daq().daq_status = DAQ_OFFLINE;
  thread.Pass();
  daq().daq_status = DAQ_RUNNING;
  thread.Pass();
  EXPECT_EQ(messages_.Said().size(), 6u);
}

TEST_F(AlarmThreadTest, TheResetIsServedAlsoWhileStoppedAndTheMonitoringWordIsZeroThen) {
  AlarmThread thread(&daq(), &condition_, &mutex_, &messages_);
  alarm_->state = ALARM_FAILED;
  daq().monitor_flags = MONITOR_POLYTROPIC_ERROR;
  daq().alarm_reset_request = 1;
  thread.Pass();
  EXPECT_EQ(alarm_->state, uint32_t{ALARM_OK});
  EXPECT_EQ(daq().alarm_reset_request.load(), 0);
  EXPECT_EQ(messages_.Said(), (std::vector<std::string>{"remove -1 IMEP high"}));

  daq().monitor_flags = MONITOR_ANALYSIS_SLOW;
  thread.Pass();
  EXPECT_EQ(daq().monitor_flags.load(), 0u);

  // Running with the monitoring switched on: one slot that keeps up.
  daq().daq_monitoring = 1;
  daq().slot_count = 1;
  daq().daq_status = DAQ_RUNNING;
  thread.Pass();
  EXPECT_EQ(daq().monitor_flags.load() & (MONITOR_KEEPING_UP | MONITOR_NO_CHANNELS), uint32_t{MONITOR_KEEPING_UP});
  daq().slot_count = 3;
}

// The thread as it runs: woken by a broadcast after each cycle that the display cycle takes
// in, then reset by the request, and ended by its owner.
TEST_F(AlarmThreadTest, TheThreadFollowsTheDisplayCycleAndEnds) {
  AlarmThread thread(&daq(), &condition_, &mutex_, &messages_);
  ASSERT_TRUE(thread.Create());
  ASSERT_TRUE(thread.Run());
  daq().daq_status = DAQ_RUNNING;
  const auto step = [&](uint32_t cycle) {
    daq().display_cycle = cycle;
    condition_.notify_all();  // as the acquisition thread does, without the mutex
  };
  for (uint32_t cycle = 1; cycle <= 3; ++cycle) step(cycle);
  ASSERT_TRUE(messages_.WaitFor(1));
  EXPECT_EQ(messages_.Said().front(), kFailedAndCleared.front());
  step(4);
  ASSERT_TRUE(messages_.WaitFor(2));
  EXPECT_EQ(messages_.Said(), kFailedAndCleared);

  {
    std::lock_guard<std::recursive_mutex> lock(daq().config_mutex);
    alarm_->state = ALARM_FAILED;
  }
  daq().alarm_reset_request = 1;
  condition_.notify_all();
  ASSERT_TRUE(messages_.WaitFor(3));
  EXPECT_EQ(messages_.Said().back(), "remove -1 IMEP high");

  thread.Delete();
  ASSERT_TRUE(thread.WaitForEnd(std::chrono::seconds(30)));
  EXPECT_EQ(daq().state_alarm.load(), uint32_t{THREAD_DONE});
  EXPECT_NE(daq().thread_ids[2].load(), 0u);
  std::lock_guard<std::recursive_mutex> lock(daq().config_mutex);
  EXPECT_EQ(alarm_->state, uint32_t{ALARM_OK});
}

}  // namespace
