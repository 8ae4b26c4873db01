// The statistics thread's progress over the analysed positions of the slots.
#include "realtime/stats_thread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "diagram/data_source.h"
#include "tests/support/log_capture.h"

namespace {

using kordal::realtime::StatisticsTarget;
using kordal::realtime::StatsThread;

TEST(StatisticsTargetTest, SmallestCountFromDoneOrPastTheRingEnd) {
  struct Case {
    uint32_t done;
    std::vector<uint32_t> counts;
    uint32_t ring, target;
  } cases[] = {
      {0, {5, 7}, 100, 5},   {98, {2, 3}, 100, 2},    {98, {100, 100}, 100, 100},
      {100, {1, 1}, 100, 1}, {98, {99, 2}, 100, 99},  // one slot has wrapped, the other not yet
      {0, {0, 7}, 100, 0},   {40, {40, 40}, 100, 40},
  };
  for (const Case& c : cases) EXPECT_EQ(StatisticsTarget(c.done, c.counts, c.ring), c.target) << c.done;
}

class StatsThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    daq_->cycles = 100;
    daq_->stats_cycles = 10;
    daq_->analogue_count = 2;
    ASSERT_TRUE(kordal::daq::CreateRunWaitObjects(daq_.get(), 3));
    daq_->daq_status = DAQ_RUNNING;
  }
  void TearDown() override { FreeDAQConfig(daq_.get()); }
  void Counts(uint32_t a, uint32_t b) {
    daq_->analysed_counts[0] = a;
    daq_->analysed_counts[1] = b;
  }
  std::unique_ptr<DAQStructure> daq_ = std::make_unique<DAQStructure>();
  LogCapture log_{LOG_SILENT};
};

TEST_F(StatsThreadTest, FollowsTheSlowestChannelAndCountsTheWindow) {
  StatsThread thread(nullptr, daq_.get(), daq_->stats_condition);
  ASSERT_TRUE(thread.Setup());
  daq_->analysed_counts[2] = 0;  // a slot that is no DAQ channel does not hold the statistics back
  Counts(0, 0);
  EXPECT_EQ(thread.RunPass(), 0u);
  Counts(5, 7);
  EXPECT_EQ(thread.RunPass(), 5u);
  EXPECT_EQ(daq_->stats_done_cycles.load(), 5u);
  EXPECT_EQ(daq_->statistics_cycles.load(), 5u);
  Counts(12, 12);
  EXPECT_EQ(thread.RunPass(), 7u);
  EXPECT_EQ(daq_->statistics_cycles.load(), 10u);

  daq_->stats_done_cycles = 98;
  Counts(2, 3);
  EXPECT_EQ(thread.RunPass(), 4u);  // slots 98, 99, 0 and 1
  EXPECT_EQ(daq_->stats_done_cycles.load(), 2u);

  daq_->stats_done_cycles = 98;
  Counts(100, 100);
  EXPECT_EQ(thread.RunPass(), 2u);
  EXPECT_EQ(daq_->stats_done_cycles.load(), 100u);
  Counts(1, 1);
  EXPECT_EQ(thread.RunPass(), 1u);  // slot 0
  EXPECT_EQ(daq_->stats_done_cycles.load(), 1u);
}

TEST_F(StatsThreadTest, KeepsWaitingWhileStartingAndEndsWhenOffline) {
  daq_->daq_status = DAQ_STARTING;
  daq_->wait_timeout = 10;
  StatsThread thread(nullptr, daq_.get(), daq_->stats_condition);
  ASSERT_TRUE(thread.Run(daq_->priority_stats));
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_EQ(daq_->state_stats.load(), static_cast<uint32_t>(THREAD_RUNNING));
  daq_->daq_status = DAQ_OFFLINE;
  daq_->stats_condition->notify_all();
  EXPECT_EQ(thread.Wait(), 0);
  EXPECT_EQ(daq_->state_stats.load(), static_cast<uint32_t>(THREAD_DONE));
}

TEST(StatsThreadSetupTest, NothingWithoutItsWaitObjects) {
  auto daq = std::make_unique<DAQStructure>();
  StatsThread thread(nullptr, daq.get(), nullptr);
  EXPECT_EQ(thread.Entry(), 0);
  EXPECT_EQ(daq->state_stats.load(), 0u);
}

}  // namespace
