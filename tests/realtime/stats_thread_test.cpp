// The statistics thread's progress over the analysed positions of the slots.
#include "realtime/stats_thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <future>
#include <mutex>
#include <memory>
#include <thread>
#include <vector>

#include "acquisition/hand_over.h"
#include "analysis/analysis_type_ids.h"
#include "diagram/data_source.h"
#include "realtime/analysis_thread.h"
#include "tests/acquisition/acquisition_fixture.h"
#include "tests/support/live_structures.h"
#include "tests/support/log_capture.h"
#include "tests/support/simulated_daq_config.h"

namespace {

using kordal::realtime::AnalysisThread;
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
  // Every DAQ slot analysed (and wrote) `total` cycles, member 0 `first_total`.
  const auto analysed = [&](uint64_t first_total, uint64_t total) {
    for (uint32_t slot = 0; slot < slots; ++slot) daq.analysed_cycles[slot] = daq.written_cycles[slot] = total;
    daq.analysed_cycles[group.members[0]] = daq.written_cycles[group.members[0]] = first_total;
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

// Four cylinders in one statistics group on a ring of three cycles, each analysed by its own
// analysis thread's batches, the statistics window one cycle long. The test acquires the
// cycles: cylinder k (from 0) plays recorded cycle n + k in the run's cycle n, a pressure
// trace whose peak is 20 + n + k bar at firing TDC, so that every group result tells which
// cycle each member's value came from.
class GroupCyclesTest : public acquisition_test::AcquisitionTest {
 protected:
  static constexpr uint32_t kCylinders = 4;
  static constexpr uint32_t kType = AnalysisType::MAX_PRESSURE;

  void SetUp() override {
    AcquisitionTest::SetUp();
    AddFourCylinders();
    daq().cycles = 2;
    daq().buffer_cycles = 1;
    daq().stats_cycles = 1;
    daq().realtime_stats = STATS_CYCLE;
    for (uint32_t k = 0; k < kStandardChannelCount; ++k) daq().standard_channels[k] = 0;
    std::fill(daq().analysis_selection, daq().analysis_selection + daq().analysis_selection_count, ANALYSIS_OFF);
    kordal::testing::RequestLiveAnalyses(daq(), std::array<uint32_t, 1>{kType});
    ASSERT_TRUE(Build());
    ASSERT_EQ(daq().ring_length, 3u);
    for (uint32_t k = 0; k < kCylinders; ++k) file()->channels[k].offset_config.type = OFFSET_NONE;
    const int32_t g = Get_Channel_Group(source_.analysis, 0);
    ASSERT_GE(g, 0);
    group_ = &source_.analysis->groups[g];
    ASSERT_EQ(group_->number_of_members, kCylinders);
    for (uint32_t k = 0; k < kCylinders; ++k) ASSERT_EQ(group_->members[k], k) << "cylinder k + 1 is member k";
    daq().daq_status = DAQ_RUNNING;
    for (uint32_t k = 0; k < kCylinders; ++k) {
      analysis_.push_back(std::make_unique<AnalysisThread>(nullptr, &daq(), k, daq().slot_conditions[k]));
      ASSERT_TRUE(analysis_.back()->Setup());
    }
    stats_ = std::make_unique<StatsThread>(nullptr, &daq(), daq().stats_condition);
    ASSERT_TRUE(stats_->Setup());
  }
  void TearDown() override {
    daq().daq_status = DAQ_OFFLINE;
    analysis_.clear();
    stats_.reset();
    AcquisitionTest::TearDown();
  }

  static float Peak(uint64_t recorded) { return 20.0f + static_cast<float>(recorded); }
  // Cycle n of every cylinder into its ring index, published as the acquisition does.
  void Acquire(uint64_t n) {
    const uint32_t index = static_cast<uint32_t>(n % daq().ring_length);
    for (uint32_t k = 0; k < kCylinders; ++k) {
      const ChannelData& c = file()->channels[k];
      const float peak = Peak(n + k);
      {
        kordal::acquisition::ProducerWriteClaim claim(daq(), k, index);
        ASSERT_TRUE(claim.held());
        float* trace = c.data + std::size_t{index} * c.samples_per_cycle;
        const float middle = static_cast<float>(c.samples_per_cycle / 2);
        for (uint32_t j = 0; j < c.samples_per_cycle; ++j)
          trace[j] = 1.0f + (peak - 1.0f) * std::max(0.0f, 1.0f - std::fabs(static_cast<float>(j) - middle) / 90.0f);
      }
      kordal::acquisition::SetChannelSegment(&daq(), k, index + 1, true);
    }
  }
  void Analyse(uint32_t k) { EXPECT_EQ(analysis_[k]->RunBatch().cycles, 1u) << k; }
  void AnalyseAll() {
    for (uint32_t k = 0; k < kCylinders; ++k) Analyse(k);
  }
  // The peaks of run cycle n, one of every cylinder.
  static std::array<float, kCylinders> PeaksOfCycle(uint64_t n) {
    std::array<float, kCylinders> peaks{};
    for (uint32_t k = 0; k < kCylinders; ++k) peaks[k] = Peak(n + k);
    return peaks;
  }
  static float Sum(const std::array<float, kCylinders>& peaks) {
    float sum = 0.0f;
    for (float p : peaks) sum += p;
    return sum;
  }
  // Whether no writer holds ring index `index` of cylinder `k`.
  bool IndexFree(uint32_t k, uint32_t index) {
    if (!kordal::acquisition::TryClaimRead(daq(), k, index)) return false;
    kordal::acquisition::EndRead(daq(), k, index);
    return true;
  }
  uint64_t FallTwoCyclesBehind();
  void ExpectNoCycleMixed();
  float Series(uint32_t index) const { return group_->cycle_series[kType].values[index]; }
  const CycleStatistics& CycleResult() const { return group_->member_statistics[kType]; }

  StatisticsGroup* group_ = nullptr;
  std::vector<std::unique_ptr<AnalysisThread>> analysis_;
  std::unique_ptr<StatsThread> stats_;
};

// The statistics thread keeps up for two cycles and then falls two cycles behind: every
// cylinder has analysed cycles 0 to 4, the statistics thread has read that and is about to take
// cycles 2 to 4 (answered). Cylinder 1 (member 0) then runs a cycle ahead: cycle 5 is acquired
// into ring index 2, cycle 2's, and only cylinder 1 analyses it.
uint64_t GroupCyclesTest::FallTwoCyclesBehind() {
  for (uint64_t n = 0; n < 5; ++n) {
    Acquire(n);
    AnalyseAll();
    if (n < 2) {
      EXPECT_EQ(stats_->RunPass(), 1u);
    }
  }
  for (uint32_t k = 0; k < kCylinders; ++k)
    EXPECT_EQ(Find_AnalysisConfig(source_.analysis, k)->results[kType].data[1], Peak(4 + k)) << k;
  const uint64_t target = stats_->AnalysedByEverySlot();
  EXPECT_EQ(target, 5u);
  Acquire(5);
  return target;
}

// Cycle 2's group result would mix cylinder 1's cycle 5 with the others' cycle 2: it is
// missing; cycles 3 and 4, which every member still holds, are each one cycle's. Once the
// others have analysed cycle 5 too, it is every member's.
void GroupCyclesTest::ExpectNoCycleMixed() {
  EXPECT_TRUE(std::isnan(Series(2))) << "cycle 2 was summed as " << Series(2) << ", its own sum is "
                                     << Sum(PeaksOfCycle(2)) << ", with cylinder 1's cycle 5 "
                                     << Sum(PeaksOfCycle(2)) - Peak(2) + Peak(5);
  EXPECT_EQ(Series(0), Sum(PeaksOfCycle(3)));
  EXPECT_EQ(Series(1), Sum(PeaksOfCycle(4)));
  for (uint32_t k = 1; k < kCylinders; ++k) Analyse(k);
  EXPECT_EQ(stats_->RunPass(), 1u);
  const std::array<float, kCylinders> peaks = PeaksOfCycle(5);
  EXPECT_EQ(Series(2), Sum(peaks));
  EXPECT_EQ(CycleResult().sum, Sum(peaks));
  EXPECT_EQ(CycleResult().mean, Sum(peaks) / kCylinders);
  EXPECT_EQ(CycleResult().minimum, *std::min_element(peaks.begin(), peaks.end()));
  EXPECT_EQ(CycleResult().maximum, *std::max_element(peaks.begin(), peaks.end()));
}

// Cylinder 1's whole batch of cycle 5, published, comes between the statistics thread's look
// at the slots and its statistics of cycle 2.
TEST_F(GroupCyclesTest, AMemberACycleAheadIsNeverMixedIntoAnOlderCycle) {
  const uint64_t target = FallTwoCyclesBehind();
  Analyse(0);
  EXPECT_EQ(stats_->RunCycles(target), 3u);
  ExpectNoCycleMixed();
}

// Cylinder 1's batch is caught between writing cycle 5's results and publishing its analysed
// total: it waits for its statistics mutex, which the statistics thread holds while it takes
// cycle 2 (held up first by cylinder 2's, which the test holds).
TEST_F(GroupCyclesTest, AMemberWritingACycleAheadIsNeverMixedIntoAnOlderCycle) {
  const uint64_t target = FallTwoCyclesBehind();
  std::mutex& first = daq().statistics_mutexes[0];
  std::unique_lock<std::mutex> second(daq().statistics_mutexes[1]);
  uint32_t processed = 0;
  std::thread statistics([&] { processed = stats_->RunCycles(target); });
  // Looked at from a thread that holds no other mutex.
  const bool first_taken = std::async(std::launch::async, [&] {
                             return WaitFor([&] {
                               if (!first.try_lock()) return true;
                               first.unlock();
                               return false;
                             });
                           }).get();
  EXPECT_TRUE(first_taken) << "the statistics thread never took cylinder 1's statistics mutex";
  std::thread ahead([&] { Analyse(0); });
  const bool written = WaitFor([&] { return daq().written_cycles[0].load() == 6 && IndexFree(0, 2); });
  EXPECT_TRUE(written) << "cylinder 1 did not write cycle 5";
  EXPECT_EQ(daq().analysed_cycles[0].load(), 5u) << "cylinder 1 published cycle 5 before the statistics";
  second.unlock();
  statistics.join();
  ahead.join();
  EXPECT_EQ(processed, 3u);
  EXPECT_EQ(daq().analysed_cycles[0].load(), 6u);
  ExpectNoCycleMixed();
}

// A window an analysis is writing into (its write claim held here) could hold a cycle of
// each lap: its group result is missing, not left as the lap before gave it.
TEST_F(GroupCyclesTest, AWindowBeingWrittenIsMissing) {
  for (uint64_t n = 0; n < 3; ++n) {
    Acquire(n);
    AnalyseAll();
  }
  EXPECT_EQ(stats_->RunCycles(2), 2u);
  kordal::acquisition::ClaimWrite(daq(), 3, 2);
  EXPECT_EQ(stats_->RunPass(), 1u);
  kordal::acquisition::EndWrite(daq(), 3, 2);
  EXPECT_TRUE(std::isnan(Series(2))) << Series(2);
  EXPECT_EQ(Series(1), Sum(PeaksOfCycle(1)));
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

// The cycles the analysis threads analyse once the run is stopping get their statistics too:
// the thread's last pass waits for the slots' threads to end.
TEST_F(StatsThreadTest, TheLastPassFollowsTheSlotsToTheirEnd) {
  daq_->wait_timeout = 1000;
  for (uint32_t slot = 0; slot < 2; ++slot) daq_->slot_states[slot] = THREAD_RUNNING;
  StatsThread thread(nullptr, daq_.get(), daq_->stats_condition);
  ASSERT_TRUE(thread.Run(daq_->priority_stats));
  Totals(5, 5);
  daq_->stats_condition->notify_all();
  for (int i = 0; i < 5000 && daq_->stats_done_cycles.load() != 5; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(daq_->stats_done_cycles.load(), 5u);
  daq_->daq_status = DAQ_FINISHING;
  Totals(7, 6);  // the slots' last batches
  daq_->stats_condition->notify_all();
  for (uint32_t slot = 0; slot < 2; ++slot) daq_->slot_states[slot] = THREAD_DONE;
  EXPECT_EQ(thread.Wait(), 0);
  EXPECT_EQ(daq_->stats_done_cycles.load(), 6u);
}

TEST(StatsThreadSetupTest, NothingWithoutItsWaitObjects) {
  auto daq = std::make_unique<DAQStructure>();
  StatsThread thread(nullptr, daq.get(), nullptr);
  EXPECT_EQ(thread.Entry(), 0);
  EXPECT_EQ(daq->state_stats.load(), 0u);
}

}  // namespace
