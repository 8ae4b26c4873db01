// Signal levels and the crank edge filter of the time-to-crank-angle acquisition.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "acquisition/time_crank_signals.h"
#include "acquisition/tooth_tracker.h"
#include "daq/channel_records.h"
#include "tests/support/log_capture.h"

namespace {

using namespace kordal::acquisition;

TEST(SchmittTrigger, FixedThresholdsKeepTheLevelBetweenThem) {
  SchmittTrigger s;
  s.SetDefaults(1.0, -1.0);
  const double in[] = {0.0, 1.5, 0.5, -0.5, -1.5, 0.9, 1.1};
  const uint8_t out[] = {0, 5, 5, 5, 0, 0, 5};
  for (std::size_t i = 0; i < std::size(in); ++i) EXPECT_EQ(s.Feed(in[i]), out[i]) << i;
}

TEST(SchmittTrigger, AdaptiveThresholdsFollowTheSwingAndAFlatBlockRestoresTheDefaults) {
  SchmittTrigger s;
  s.SetDefaults(0.1, -0.1);
  s.adaptive = true;
  s.BeginBlock();
  // Low down to -2, then a rising edge: the lower threshold moves to 60 % min + 40 % max.
  for (double v : {-1.0, -2.0, -0.5}) s.Feed(v);
  EXPECT_EQ(s.Feed(0.5), kLevelHigh);
  EXPECT_DOUBLE_EQ(s.lower, 0.6 * -2.0 + 0.4 * 0.1);
  // High up to 3, then a falling edge: the upper threshold moves to 40 % min + 60 % max.
  for (double v : {1.0, 3.0}) s.Feed(v);
  EXPECT_EQ(s.Feed(-1.5), kLevelLow);
  EXPECT_DOUBLE_EQ(s.upper, 0.4 * -2.0 + 0.6 * 3.0);
  EXPECT_TRUE(s.Recentre(-4.0, 6.0));
  EXPECT_DOUBLE_EQ(s.upper, 2.0);
  EXPECT_DOUBLE_EQ(s.lower, 0.0);
  EXPECT_FALSE(s.Recentre(1.0, 1.05));
  EXPECT_DOUBLE_EQ(s.upper, 0.1);
  EXPECT_DOUBLE_EQ(s.lower, -0.1);
}

// A square wave of 20-sample halves with one spurious pulse: the pulse's edges are refused
// (and counted), the teeth keep their spacing; without the filter every edge counts.
TEST(CrankEdgeFilter, ASpuriousPulseInsideThePlausibilityWindowIsRefused) {
  auto levels = [] {
    std::vector<uint8_t> v;
    for (int period = 0; period < 10; ++period)
      for (int i = 0; i < 40; ++i) v.push_back(i < 20 ? kLevelHigh : kLevelLow);
    v[6 * 40 + 25] = kLevelHigh;  // a glitch 5 samples into a low half
    return v;
  }();
  for (bool enabled : {true, false}) {
    CrankEdgeFilter f;
    f.Configure(enabled, 2, 0.5f);
    f.Reset(true);
    f.BeginBlock();
    std::vector<uint64_t> falling;
    uint32_t refused = 0;
    for (uint64_t at = 0; at < levels.size(); ++at) {
      const EdgeResult r = f.Feed(levels[at], at);
      if (r == EdgeResult::kFalling) falling.push_back(at);
      if (r == EdgeResult::kRejectedRising || r == EdgeResult::kRejectedFalling) ++refused;
    }
    if (enabled) {
      EXPECT_EQ(refused, 1u);  // the glitch's rising edge; its falling edge then is no edge
      EXPECT_EQ(f.rejected_rising(), 1u);
      ASSERT_EQ(falling.size(), 10u);
      for (std::size_t k = 1; k < falling.size(); ++k) EXPECT_EQ(falling[k] - falling[k - 1], 40u);
    } else {
      EXPECT_EQ(refused, 0u);
      EXPECT_EQ(falling.size(), 11u);
    }
  }
}

// A 60-2 wheel whose tracker is in sync gives up at the reference tooth one revolution after
// the gap went missing (reason 12), long before two revolutions have passed (reason 18): the
// index comes round to the reference tooth first.
TEST(ToothTracker, ALostGapIsNoticedAtTheReferenceToothBeforeTwoRevolutions) {
  LogCapture log{LOG_SILENT};
  TrackerSetup s;
  s.resolution = 60;
  s.trigger_type = TRIGGER_2_MISSING_TEETH;
  s.gap = MakeGapWindow(s.trigger_type);
  s.wheel = MakeWheelGeometry(60, 90.0f, 2, 3600, 4);
  ToothTracker t(s);
  for (int k = 0; k < 57; ++k) t.Tooth(1.0);
  t.Tooth(3.0);
  ASSERT_EQ(t.Tooth(1.0).outcome, ToothOutcome::kGapFound);
  for (int k = 0; k < 15; ++k) t.Tooth(1.0);
  ASSERT_TRUE(t.in_sync());
  ToothEvent e;
  do e = t.Tooth(1.0);
  while (e.outcome == ToothOutcome::kInSync);
  EXPECT_EQ(e.reason, kReasonGapMissingAtReference);
  EXPECT_EQ(t.teeth_since_gap(), 60u);
}

// A 60-2 wheel with one extra one-tooth gap: the extra gap is learnt the first time, found at
// the same place every revolution, and its period carries two positions.
TEST(ToothTracker, AnExtraOneToothGapIsLearntAndFollowed) {
  LogCapture log{LOG_SILENT};
  TrackerSetup s;
  s.resolution = 60;
  s.trigger_type = TRIGGER_2_MISSING_TEETH;
  s.extra_single_gap = true;
  s.gap = MakeGapWindow(s.trigger_type);
  s.wheel = MakeWheelGeometry(60, 90.0f, 2, 3600, 4);
  ToothTracker t(s);
  // Teeth from the one that recognises the gap (45): positions 42 and 43 are the gap, and the
  // extra gap removes position 10.
  auto period_before = [](uint32_t position) {
    if (position == 44) return 3.0;
    if (position == 11) return 2.0;
    return 1.0;
  };
  std::vector<uint32_t> positions;
  for (uint32_t p = 45; p < 45 + 60; ++p) {
    const uint32_t q = p % 60;
    if (q == 42 || q == 43 || q == 10) continue;
    positions.push_back(q);
  }
  uint32_t learnt = 0, found = 0, resyncs = 0, carried = 0;
  for (int rev = 0; rev < 4; ++rev)
    for (uint32_t q : positions) {
      const ToothEvent e = t.Tooth(period_before(q));
      if (e.marker == kMarkExtraGapLearnt) ++learnt;
      if (e.marker == kMarkExtraGap) ++found;
      if (e.outcome == ToothOutcome::kResync) ++resyncs;
      if (rev >= 2 && e.outcome == ToothOutcome::kInSync) carried += e.advance;
    }
  EXPECT_EQ(resyncs, 0u);
  EXPECT_EQ(learnt, 1u);
  EXPECT_GE(found, 2u);
  EXPECT_TRUE(t.single_extra_gap_found());
  EXPECT_EQ(carried, 120u);
}

TEST(WheelProfile, ReadsTeethAndGapFromTheFourthGapOn) {
  WheelProfile w;
  for (int rev = 0; rev < 5; ++rev) {
    for (int k = 0; k < 57; ++k) w.Tooth(1.0);
    w.Tooth(3.0);
  }
  w.Tooth(1.0);
  EXPECT_EQ(w.teeth(), 60u);
  EXPECT_EQ(w.gap(), 2u);
  EXPECT_NEAR(w.speed(), 1000.0f, 0.01f);  // 1 ms a tooth position, 60 positions
}

}  // namespace
