// The Configure Real-Time Analysis choice without a window: the statistics mask as check
// states, the Statistic Cycles control's limits and what OK stores.
#include "dialogs/realtime_analysis_model.h"

#include <gtest/gtest.h>

#include "daq/daq_structure.h"

namespace {

using kordal::dialogs::CheckState;
using kordal::dialogs::InitialStatisticSpin;
using kordal::dialogs::RealtimeStatisticsModel;
using kordal::dialogs::StatisticSpin;
using kordal::dialogs::StatisticSpinAfterBuffer;
using kordal::dialogs::StoreRealtimeChoice;

TEST(RealtimeStatisticsModel, TheResetMaskChecksTheFirstFourKinds) {
  RealtimeStatisticsModel model;
  model.ReadMask(15);
  for (uint32_t kind = 0; kind < 4; ++kind) EXPECT_EQ(model.Checks().State(model.Item(kind)), CheckState::kChecked);
  EXPECT_EQ(model.Checks().State(model.Item(4)), CheckState::kUnchecked);
  EXPECT_EQ(model.Checks().State(model.Root()), CheckState::kUndetermined);
  EXPECT_EQ(model.Mask(), 15u);
}

TEST(RealtimeStatisticsModel, EachKindOwnsItsBitAndOtherBitsAreDropped) {
  const uint32_t bits[] = {1, 2, 8, 4, 16};  // tree order: "(Engine Mean)" before "(Cylinder Mean)"
  for (uint32_t kind = 0; kind < 5; ++kind) {
    RealtimeStatisticsModel model;
    model.ReadMask(bits[kind] | 0x100);
    EXPECT_EQ(model.Checks().State(model.Item(kind)), CheckState::kChecked) << kind;
    EXPECT_EQ(model.Mask(), bits[kind]);
  }
}

TEST(RealtimeStatisticsModel, CheckingTheRootChecksAllFive) {
  RealtimeStatisticsModel model;
  model.ReadMask(0);
  EXPECT_EQ(model.Checks().State(model.Root()), CheckState::kUnchecked);
  model.Toggle(model.Root(), CheckState::kChecked);
  EXPECT_EQ(model.Mask(), 31u);
  model.Toggle(model.Item(2), CheckState::kUnchecked);
  EXPECT_EQ(model.Mask(), 23u);
  EXPECT_EQ(model.Checks().State(model.Root()), CheckState::kUndetermined);
}

TEST(StatisticSpin, ShowsAtMostTheCycleBuffer) {
  DAQStructure daq;
  daq.cycles = 1000;
  daq.stats_cycles = 800;
  StatisticSpin spin = InitialStatisticSpin(daq);
  EXPECT_EQ(spin.minimum, 10);
  EXPECT_EQ(spin.maximum, 1000);
  EXPECT_EQ(spin.value, 800);
  daq.stats_cycles = 2000;
  EXPECT_EQ(InitialStatisticSpin(daq).value, 1000);
}

TEST(StatisticSpin, FollowsTheCycleBufferWithinItsLimit) {
  const StatisticSpin before{10, 1000, 800};
  const StatisticSpin lowered = StatisticSpinAfterBuffer(before, 500, 50000);
  EXPECT_EQ(lowered.maximum, 500);
  EXPECT_EQ(lowered.value, 500);
  const StatisticSpin raised = StatisticSpinAfterBuffer(before, 2000, 50000);
  EXPECT_EQ(raised.maximum, 2000);
  EXPECT_EQ(raised.value, 800);
  for (int ignored : {0, -5, 100000}) {
    const StatisticSpin same = StatisticSpinAfterBuffer(before, ignored, 50000);
    EXPECT_EQ(same.maximum, 1000) << ignored;
    EXPECT_EQ(same.value, 800) << ignored;
  }
}

TEST(StoreRealtimeChoice, LimitsTheBufferAndTheStatisticCycles) {
  struct Case {
    int buffer, statistics;
    uint32_t cycles, stats_cycles;
  };
  const Case cases[] = {
      {100000, 800, 50000, 800},                           // buffer above the limit
      {100000, 60000, 50000, 50000},                       // statistics above the new buffer
      {500, 800, 500, 500},          {0, 300, 1000, 300},  // no buffer keeps the stored one
      {-3, 0, 1000, 1000},                                 // statistics below 1 take the buffer
      {2000, 2000, 2000, 2000},
  };
  for (const Case& c : cases) {
    DAQStructure daq;
    daq.cycles = 1000;
    daq.stats_cycles = 1000;
    daq.realtime_stats = 15;
    StoreRealtimeChoice(&daq, c.buffer, c.statistics, 31, 50000);
    EXPECT_EQ(daq.cycles, c.cycles) << c.buffer << " " << c.statistics;
    EXPECT_EQ(daq.stats_cycles, c.stats_cycles) << c.buffer << " " << c.statistics;
    EXPECT_EQ(daq.realtime_stats, 31u);
  }
}

}  // namespace
