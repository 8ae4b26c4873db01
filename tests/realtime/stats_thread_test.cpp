// The statistics thread's progress over the analysed positions of the slots.
#include "realtime/stats_thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "analysis/analysis_type_ids.h"
#include "diagram/data_source.h"
#include "tests/support/live_structures.h"
#include "tests/support/simulated_daq_config.h"
#include "tests/support/log_capture.h"

namespace {

using kordal::realtime::StatsThread;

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
  // The two DAQ slots' analysed totals in the run.
  void Totals(uint64_t a, uint64_t b) {
    daq_->analysed_cycles[0] = a;
    daq_->analysed_cycles[1] = b;
  }
  std::unique_ptr<DAQStructure> daq_ = std::make_unique<DAQStructure>();
  LogCapture log_{LOG_SILENT};
};

TEST_F(StatsThreadTest, FollowsTheSlowestChannelAndCountsTheWindow) {
  StatsThread thread(nullptr, daq_.get(), daq_->stats_condition);
  ASSERT_TRUE(thread.Setup());
  daq_->analysed_cycles[2] = 0;  // a slot that is no DAQ channel does not hold the statistics back
  Totals(0, 0);
  EXPECT_EQ(thread.RunPass(), 0u);
  Totals(5, 7);
  EXPECT_EQ(thread.RunPass(), 5u);
  EXPECT_EQ(daq_->stats_done_cycles.load(), 5u);
  EXPECT_EQ(daq_->statistics_cycles.load(), 5u);
  Totals(12, 12);
  EXPECT_EQ(thread.RunPass(), 7u);
  EXPECT_EQ(daq_->statistics_cycles.load(), 10u);
  // Across the end of the ring of 100: the position starts again, the window goes on.
  Totals(102, 103);
  EXPECT_EQ(thread.RunPass(), 90u);
  EXPECT_EQ(daq_->stats_done_cycles.load(), 2u);
  EXPECT_EQ(daq_->statistics_cycles.load(), 10u);
  Totals(200, 200);
  EXPECT_EQ(thread.RunPass(), 98u);
  EXPECT_EQ(daq_->stats_done_cycles.load(), 100u);
  // More than a ring on: the statistics go on from the oldest cycle the rings hold.
  Totals(450, 451);
  EXPECT_EQ(thread.RunPass(), 250u);
  EXPECT_EQ(daq_->stats_done_cycles.load(), 50u);
}

// A group over a ring of three cycles, its members' results written as their analysis
// leaves them: each ring index holds the latest cycle a member has analysed there, member m's
// result of cycle k being 100 m + k. A group result is the sum of one cycle of every member,
// or missing (NaN) where a member has already written a later cycle over the window.
TEST(StatsThreadGroupTest, AGroupResultCoversOnlyCyclesEveryMemberStillHolds) {
  LogCapture log(LOG_SILENT);
  constexpr uint32_t kType = AnalysisType::MAX_PRESSURE;
  kordal::testing::LiveStructures live(0, [](DAQStructure& d) {
    kordal::testing::BuildSimulatedSixteenCylinders(d);
    d.cycles = 2;
    d.buffer_cycles = 1;
    d.stats_cycles = 2;
    d.realtime_stats = STATS_CYCLE;
    kordal::testing::RequestLiveAnalyses(d, std::array<uint32_t, 1>{kType});
  });
  ASSERT_TRUE(live.Build());
  DAQStructure& daq = *live.daq;
  AnalysisCollection& analysis = *live.source.analysis;
  ASSERT_TRUE(kordal::daq::CreateRunWaitObjects(&daq, live.source.file->number_of_channels));
  const int32_t g = Get_Channel_Group(&analysis, 0);
  ASSERT_GE(g, 0);
  const StatisticsGroup& group = analysis.groups[g];
  ASSERT_GE(group.number_of_members, 2u);
  const uint32_t ring = 3, slots = std::min(daq.slot_count, daq.analogue_count + daq.digital_count);
  const float* series = group.cycle_series[kType].values;
  ASSERT_NE(series, nullptr);
  // Every DAQ slot analysed `total` cycles, member 0 `first_total`.
  const auto analysed = [&](uint64_t first_total, uint64_t total) {
    for (uint32_t slot = 0; slot < slots; ++slot) daq.analysed_cycles[slot] = total;
    daq.analysed_cycles[group.members[0]] = first_total;
    for (uint32_t i = 0; i < group.number_of_members; ++i) {
      const uint64_t held = i == 0 ? first_total : total;
      float* results = Find_AnalysisConfig(&analysis, group.members[i])->results[kType].data;
      for (uint64_t k = held > ring ? held - ring : 0; k < held; ++k) results[k % ring] = 100.0f * i + k;
    }
  };
  const auto sum_of_cycle = [&](uint64_t k) {
    float sum = 0;
    for (uint32_t i = 0; i < group.number_of_members; ++i) sum += 100.0f * i + k;
    return sum;
  };
  kordal::realtime::StatsThread thread(nullptr, &daq, daq.stats_condition);
  ASSERT_TRUE(thread.Setup());
  // Member 0 is a ring ahead: its index 0 holds cycle 3, the others' cycle 0.
  analysed(4, 1);
  EXPECT_EQ(thread.RunPass(), 1u);
  EXPECT_TRUE(std::isnan(series[0]));
  // The others catch up: cycle 1's window begins with cycle 0, gone from member 0; cycles 2
  // and 3 are every member's.
  analysed(4, 4);
  EXPECT_EQ(thread.RunPass(), 3u);
  EXPECT_TRUE(std::isnan(series[1]));
  EXPECT_FLOAT_EQ(series[2], sum_of_cycle(2));
  EXPECT_FLOAT_EQ(series[0], sum_of_cycle(3));
  EXPECT_FLOAT_EQ(group.member_statistics[kType].sum, sum_of_cycle(3));
  // Side by side again: each cycle in turn.
  analysed(6, 6);
  EXPECT_EQ(thread.RunPass(), 2u);
  EXPECT_FLOAT_EQ(series[1], sum_of_cycle(4));
  EXPECT_FLOAT_EQ(series[2], sum_of_cycle(5));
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
