// The watchdog thread with short time-outs: when it asks for a headless start, the jitters
// it measures during a run, and how fast it lets go of them and of its loop.
#include "app/run/watchdog_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

#include "tests/support/log_capture.h"

namespace {

using kordal::app::WatchdogThread;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class WatchdogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    daq_.wait_timeout = 50;
    daq_.startup_complete = 1;
    daq_.daq_status = DAQ_OFFLINE;
    watchdog_.SetRequests([this] { return headless_.load(); }, [this] { requests_.fetch_add(1); }, &pending_);
  }
  void TearDown() override {
    watchdog_.Delete();
    EXPECT_TRUE(watchdog_.WaitForEnd(2s));
    FreeDAQConfig(&daq_);
  }
  void Run() {
    ASSERT_TRUE(watchdog_.Create());
    ASSERT_TRUE(watchdog_.Run());
  }
  // Passes on this thread, as the loop would run them.
  void Passes(int n) {
    for (int i = 0; i < n; ++i) watchdog_.Pass();
  }
  template <class Done>
  bool Within(std::chrono::milliseconds limit, Done done) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
      if (done()) return true;
      std::this_thread::sleep_for(1ms);
    }
    return done();
  }

  LogCapture log_{LOG_SILENT};
  DAQStructure daq_;
  std::mutex mutex_;
  std::condition_variable condition_;
  WatchdogThread watchdog_{&daq_, &condition_, &mutex_};
  std::atomic<bool> headless_{true};
  std::atomic<bool> pending_{false};
  std::atomic<int> requests_{0};
};

TEST_F(WatchdogTest, AsksForAStartOnlyWhenHeadlessOfflineStartedUpAndNotRemote) {
  struct Case {
    const char* name;
    bool headless;
    uint32_t status;
    uint8_t startup_complete;
    uint32_t ak_remote_mode;
    int requests;
  } cases[] = {
      {"headless and ready", true, DAQ_OFFLINE, 1, 0, 1}, {"not headless", false, DAQ_OFFLINE, 1, 0, 0},
      {"AK remote control", true, DAQ_OFFLINE, 1, 1, 0},  {"still starting up", true, DAQ_OFFLINE, 0, 0, 0},
      {"run finishing", true, DAQ_FINISHING, 1, 0, 0},    {"run starting", true, DAQ_STARTING, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    headless_ = c.headless;
    daq_.daq_status = c.status;
    daq_.startup_complete = c.startup_complete;
    daq_.ak_remote_mode = c.ak_remote_mode;
    requests_ = 0;
    pending_ = false;
    Passes(1);
    EXPECT_EQ(requests_.load(), c.requests);
  }
}

TEST_F(WatchdogTest, KeepsAtMostOneRequestOutstanding) {
  Passes(5);
  EXPECT_EQ(requests_.load(), 1) << "the go-online handler has not taken the first yet";
  pending_ = false;  // what the handler does
  Passes(1);
  EXPECT_EQ(requests_.load(), 2);
}

TEST_F(WatchdogTest, MeasuresTheLargestLagBehindTheAnalysedMark) {
  ASSERT_TRUE(kordal::daq::CreateRunWaitObjects(&daq_, 3));
  daq_.daq_status = DAQ_RUNNING;
  daq_.display_cycle = 10;
  const uint32_t acquired[] = {10, 12, 10}, analysed[] = {10, 10, 9};
  for (uint32_t s = 0; s < 3; ++s) {
    daq_.acquired_counts[s] = acquired[s];
    daq_.analysed_counts[s] = analysed[s];
  }
  daq_.wait_timeout = 5;
  Passes(1);
  EXPECT_EQ(daq_.daq_jitter.load(), 2u);
  EXPECT_EQ(daq_.analysis_jitter.load(), 1u) << "a slot behind the mark counts by its distance";
  EXPECT_EQ(requests_.load(), 0);
}

// On a clock of the test's own: each wait takes its whole time unless the acquisition's
// last broadcast ends it, and the jitters must read zero within 100 ms of that stop.
TEST_F(WatchdogTest, AfterAStopBothJittersReadZeroWithinAHundredMilliseconds) {
  ASSERT_TRUE(kordal::daq::CreateRunWaitObjects(&daq_, 1));
  headless_ = false;
  daq_.daq_status = DAQ_RUNNING;
  daq_.acquired_counts[0] = 7;
  daq_.display_cycle = 2;
  std::chrono::milliseconds now{0}, stopped{0};
  bool stop_in_this_wait = false;
  watchdog_.SetWait([&](std::condition_variable&, std::unique_lock<std::mutex>&, std::chrono::milliseconds limit,
                        const std::function<bool()>&) {
    if (!stop_in_this_wait) {
      now += limit;
      return;
    }
    stop_in_this_wait = false;  // the run ends 10 ms into the wait, whose broadcast ends it
    now += 10ms;
    stopped = now;
    daq_.daq_status = DAQ_ENDED;
  });
  Passes(1);
  EXPECT_EQ(daq_.daq_jitter.load(), 5u);
  EXPECT_EQ(now, 50ms) << "a running pass waits for the broadcast up to the wait time-out";
  stop_in_this_wait = true;
  for (int pass = 0; pass < 10 && (daq_.daq_jitter.load() != 0 || daq_.analysis_jitter.load() != 0); ++pass) Passes(1);
  EXPECT_EQ(daq_.daq_jitter.load(), 0u);
  EXPECT_EQ(daq_.analysis_jitter.load(), 0u);
  EXPECT_LE(now - stopped, 100ms);
}

// A stop request wakes the thread wherever it waits: here no wait ever times out, so the loop
// ends only because the request woke it.
TEST_F(WatchdogTest, AStopRequestWhileWaitingEndsTheLoopWithinTheWaitTimeOut) {
  ASSERT_TRUE(kordal::daq::CreateRunWaitObjects(&daq_, 1));
  daq_.daq_status = DAQ_RUNNING;
  daq_.wait_timeout = 1000;
  std::atomic<int> waiting{0};
  std::atomic<long> limit{0};
  watchdog_.SetWait([&](std::condition_variable& condition, std::unique_lock<std::mutex>& lock,
                        std::chrono::milliseconds time, const std::function<bool()>& wake) {
    limit = static_cast<long>(time.count());
    waiting.fetch_add(1);
    if (wake)
      condition.wait(lock, wake);
    else
      condition.wait(lock);
  });
  Run();
  ASSERT_TRUE(Within(10s, [&] { return waiting.load() > 0; }));
  EXPECT_EQ(daq_.state_watchdog.load(), uint32_t{THREAD_RUNNING});
  EXPECT_EQ(limit.load(), 1000);
  watchdog_.Delete();
  EXPECT_TRUE(watchdog_.WaitForEnd(10s));
  EXPECT_EQ(daq_.state_watchdog.load(), uint32_t{THREAD_DONE});
  EXPECT_EQ(daq_.thread_ids[11].load() != 0, true);
}

}  // namespace
