// The wheel arithmetic and the tooth tracker of the time-to-crank-angle acquisition.
#include <gtest/gtest.h>

#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "acquisition/time_crank_rules.h"
#include "acquisition/tooth_tracker.h"
#include "daq/channel_records.h"
#include "tests/support/log_capture.h"

namespace {

using namespace kordal::acquisition;

TEST(ToothTable, ThirtySixTeethShareThirtySixHundredSamplesEvenly) {
  const ToothTable t = MakeToothTable(36, 3600);
  // 3600 / 36 is a whole number, so each tooth begins exactly on a sample: no adjustment and no
  // start offset.
  EXPECT_FALSE(t.adjusted);
  EXPECT_EQ(t.sum, 3600u);
  for (uint32_t k = 0; k < 36; ++k) {
    EXPECT_EQ(t.size[k], 100u) << k;
    EXPECT_EQ(t.start[k], 0.0f) << k;
  }
}

TEST(ToothTable, SixtyPositionsShareAThousandSamplesInSixteensAndSeventeens) {
  const ToothTable t = MakeToothTable(60, 1000);
  EXPECT_TRUE(t.adjusted);
  EXPECT_EQ(t.sum, 1000u);
  EXPECT_EQ(std::accumulate(t.size.begin(), t.size.end(), 0u), 1000u);
  for (uint32_t k = 0; k < 60; ++k) EXPECT_TRUE(t.size[k] == 16 || t.size[k] == 17) << k;
  // A start is the distance from the tooth to its first sample, as a fraction of a tooth. A tooth
  // is 1000 / 60 = 16.67 samples, so tooth 1 begins at 16.67 and its first sample is 17: 0.33 /
  // 16.67 = 0.02. Tooth 2 begins at 33.33, its first sample is 34, giving 0.04.
  EXPECT_NEAR(t.start[0], 0.0f, 1e-6);
  EXPECT_NEAR(t.start[1], 0.02f, 1e-5);
  EXPECT_NEAR(t.start[2], 0.04f, 1e-5);
}

TEST(WheelGeometry, NinetyDegreesOnSixtyTeeth) {
  // A tooth is 6 degrees, so the reference tooth is 60 - 90 / 6 = 45 and 15 teeth remain to TDC.
  // The gap's period ends three positions earlier, at 42, because 43 and 44 are the missing teeth.
  const WheelGeometry g = MakeWheelGeometry(60, 90.0f, 2, 3600, 4);
  EXPECT_EQ(g.reference_tooth, 45u);
  EXPECT_EQ(g.teeth_to_tdc, 15u);
  EXPECT_EQ(g.gap_end_tooth, 42u);
  EXPECT_EQ(g.tdc_sample_offset, 0u);
}

TEST(WheelGeometry, AFractionalToothAndTwoStrokes) {
  // x = 60 - 93 / 6 = 44.5: tooth 45 lies half a tooth (30 samples) after the gap's place.
  const WheelGeometry g = MakeWheelGeometry(60, 93.0f, 2, 3600, 2);
  EXPECT_EQ(g.reference_tooth, 45u);
  // The 1800 is half of the 3600 samples of a revolution; it is added for two strokes and absent
  // for four.
  EXPECT_EQ(g.tdc_sample_offset, 30u + 1800u);
  // The gap ending at tooth 0: its missing teeth lie before TDC's tooth.
  const WheelGeometry h = MakeWheelGeometry(60, 354.0f, 2, 3600, 4);
  EXPECT_EQ(h.reference_tooth, 1u);
  // Counting back three positions from tooth 1 passes zero and wraps round the wheel: 1 - 3 + 60 =
  // 58.
  EXPECT_EQ(h.gap_end_tooth, 58u);
}

TEST(GapWindow, ByTriggerType) {
  struct Case {
    uint32_t type, missing;
    float low, high;
  };
  // With n teeth missing the gap lasts n + 1 tooth periods, and the window is a quarter either
  // side: for two missing, 3 x 0.75 = 2.25 to 3 x 1.25 = 3.75. These bounds are exact in binary,
  // so they can be compared for equality.
  for (const Case& c : {Case{TRIGGER_1_MISSING_TOOTH, 1, 1.5f, 2.5f}, Case{TRIGGER_2_MISSING_TEETH, 2, 2.25f, 3.75f},
                        Case{TRIGGER_BOSCH_QUICK_START, 2, 2.25f, 3.75f}, Case{TRIGGER_3_MISSING_TEETH, 3, 3.0f, 5.0f},
                        Case{TRIGGER_4_PLUS_2_CAM, 0, 1.0f, 1.0f}}) {
    const GapWindow w = MakeGapWindow(c.type);
    EXPECT_EQ(w.missing_teeth, c.missing) << c.type;
    EXPECT_EQ(w.gap_low, c.low) << c.type;
    EXPECT_EQ(w.gap_high, c.high) << c.type;
  }
}

TEST(CamPattern, FourPlusTwoWithSixThreeThreeThreeLeavesThreeTeeth) {
  const uint32_t counts[4] = {6, 3, 3, 3};
  uint32_t discard = 0;
  EXPECT_TRUE(MatchCamPattern(TRIGGER_4_PLUS_2_CAM, counts, 4, 15, 60, &discard));
  EXPECT_EQ(discard, 3u);
  // The same counts are refused when only three of them are in; the pattern needs all four.
  EXPECT_FALSE(MatchCamPattern(TRIGGER_4_PLUS_2_CAM, counts, 3, 15, 60, &discard));
  const uint32_t wrong[4] = {6, 6, 6, 3};
  EXPECT_FALSE(MatchCamPattern(TRIGGER_4_PLUS_2_CAM, wrong, 4, 15, 60, &discard));
  EXPECT_TRUE(MatchCamPattern(TRIGGER_1_PULSE_CAM_FIRST_REV, counts, 2, 15, 60, &discard));
  // 75 is 15 + 60, a full revolution more than the 15 teeth passed in.
  EXPECT_EQ(discard, 75u);
}

TEST(NextRead, OneSegmentAtTheEngineSpeedPlusTheBacklogWithinItsBounds) {
  // 4 strokes, 4 segments at 50 kHz: 1.5e6 samples per segment at 1 rpm; 500 at 3000 rpm.
  EXPECT_EQ(NextReadSamples(3000.0f, 1.5e6f, 20, 10, 500, 10000), 510u);
  // 1.5e6 / 20000 is 75 samples, raised to the lower bound of 500.
  EXPECT_EQ(NextReadSamples(20000.0f, 1.5e6f, 0, 0, 500, 10000), 500u);
  EXPECT_EQ(NextReadSamples(10.0f, 1.5e6f, 0, 0, 500, 10000), 3000u);  // counts as 500 rpm
  // Even at the 500 rpm floor this is 1.5e7 / 500 = 30000 samples, cut to the upper bound.
  EXPECT_EQ(NextReadSamples(100.0f, 1.5e7f, 0, 0, 500, 10000), 10000u);
}

TEST(SummaryLine, ThirtyThreeFieldsInTheCForm) {
  RunSummary s;
  s.version_major = 26;
  s.version_minor = 9;
  s.version_build = 133;
  s.resolution = 60;
  s.missing_teeth = 2;
  s.gaps.Add(3.0f, 3.0f, 2.75f, 3.25f);
  s.result = -200284;
  s.total_cycles = 42;
  const std::string line = SummaryLine(s);
  ASSERT_EQ(line.back(), '\n');
  std::vector<std::string> fields;
  std::stringstream in(line.substr(0, line.size() - 1));
  // The newline was cut off above, so the last field holds its number alone.
  for (std::string field; std::getline(in, field, ',');) fields.push_back(field);
  ASSERT_EQ(fields.size(), 33u) << line;
  EXPECT_EQ(fields[0], "26");
  EXPECT_EQ(fields[2], "133");
  EXPECT_EQ(fields[4], "60");
  // This is the largest float written out in full, as %f prints it.
  EXPECT_EQ(fields[9], "340282346638528859811704183484516925440.000000");
  EXPECT_EQ(fields[12], "3.000000");
  EXPECT_EQ(fields[24], "1");
  EXPECT_EQ(fields[29], "42");
  EXPECT_EQ(fields[30], "-200284");
  // Digits, signs and points only: an exponent, inf or nan in a field would fail here.
  for (const std::string& f : fields) EXPECT_EQ(f.find_first_not_of("-0123456789."), std::string::npos) << f;
}

// ---- Tooth tracking on a 60-2 wheel ----

class SixtyMinusTwo : public ::testing::Test {
 protected:
  SixtyMinusTwo() : tracker_(WheelSetup()) {}
  static TrackerSetup WheelSetup() {
    TrackerSetup s;
    s.resolution = 60;
    s.trigger_type = TRIGGER_2_MISSING_TEETH;
    s.gap = MakeGapWindow(s.trigger_type);
    s.wheel = MakeWheelGeometry(60, 90.0f, 2, 3600, 4);
    return s;
  }
  // Feeds one revolution starting after the gap: 57 normal teeth then the gap period of
  // `gap` tooth periods, and returns the events.
  std::vector<ToothEvent> Revolution(double gap = 3.0) {
    std::vector<ToothEvent> events;
    // A 60-2 wheel has 58 real teeth, so a revolution is 58 periods: 57 of one tooth and one of
    // three, 60 positions in all.
    for (int k = 0; k < 57; ++k) events.push_back(tracker_.Tooth(1.0));
    events.push_back(tracker_.Tooth(gap));
    return events;
  }
  ToothTracker tracker_;
  LogCapture log_{LOG_SILENT};
};

TEST_F(SixtyMinusTwo, AGapRatioOfThreeIsFoundAndTheWheelFollowedToTdc) {
  std::vector<ToothEvent> events = Revolution();
  ToothEvent found = tracker_.Tooth(1.0);  // the tooth after the gap
  EXPECT_EQ(found.outcome, ToothOutcome::kGapFound);
  EXPECT_EQ(tracker_.tooth_index(), 45u);
  EXPECT_EQ(tracker_.teeth_to_discard(), 15u);
  for (int k = 0; k < 15; ++k) EXPECT_EQ(tracker_.Tooth(1.0).outcome, ToothOutcome::kDiscarding) << k;
  EXPECT_TRUE(tracker_.in_sync());
  // From TDC on every period names its positions; the gap's period, which ends at the tooth
  // the tracker still calls 42 before it jumps over the missing teeth, carries three.
  uint32_t covered = 0, carried = 0;
  for (int k = 0; k < 58 * 3; ++k) {
    // The index is read before the call, so 41 means that the tooth about to be fed is 42, the one
    // that ends the gap.
    const ToothEvent e = tracker_.Tooth(tracker_.tooth_index() == 41 ? 3.0 : 1.0);
    ASSERT_EQ(e.outcome, ToothOutcome::kInSync) << k;
    covered += e.advance;
    carried += e.positions;
    if (e.positions != 1) {
      EXPECT_EQ(e.positions, 3u);
      EXPECT_EQ(e.index, 42u);
    }
    if (e.gap) {
      EXPECT_EQ(e.index, 45u);
    }
  }
  // Three turns of 58 periods are only 174 events; the two extra positions of each gap bring the
  // sum to 180.
  EXPECT_EQ(carried, 180u);
  EXPECT_EQ(tracker_.measured_teeth_per_rev(), 60u);
  EXPECT_EQ(tracker_.measured_gap_teeth(), 2u);
  EXPECT_EQ(covered, 180u);
}

TEST_F(SixtyMinusTwo, ARatioOfTwoIsNoGapAndTheSearchGivesUpAfter116Teeth) {
  uint32_t teeth = 0;
  ToothEvent e;
  tracker_.Tooth(1.0);  // the first tooth
  do {
    // Every 58th period is the long one, but 2.0 lies below the window's lower bound of 2.25.
    e = tracker_.Tooth(teeth % 58 == 57 ? 2.0 : 1.0);
    ++teeth;
  } while (e.outcome == ToothOutcome::kSearching && teeth < 1000);
  EXPECT_EQ(e.outcome, ToothOutcome::kResync);
  EXPECT_EQ(e.reason, kReasonNoGapWhileSearching);
  // Two revolutions are 2 x 58 = 116 teeth; the search gives up on the one after. The first tooth,
  // fed before the loop, is not in this count.
  EXPECT_EQ(teeth, 117u);
  EXPECT_FALSE(tracker_.tracking());
}

TEST_F(SixtyMinusTwo, AGapThatDisappearsInSyncIsAResync) {
  // Gap, confirming tooth and 15 discarded teeth bring the tracker into sync, as in the first
  // test.
  Revolution();
  tracker_.Tooth(1.0);
  for (int k = 0; k < 15; ++k) tracker_.Tooth(1.0);
  ToothEvent e;
  int teeth = 0;
  do {
    e = tracker_.Tooth(1.0);
    ++teeth;
  } while (e.outcome == ToothOutcome::kInSync && teeth < 1000);
  EXPECT_EQ(e.outcome, ToothOutcome::kResync);
  EXPECT_EQ(e.reason, kReasonGapMissingAtReference);
  // With equal periods only, the loss shows at the reference tooth, where the gap was due.
  EXPECT_EQ(tracker_.tooth_index(), 45u);
  // The next reset searches again.
  tracker_.Reset();
  EXPECT_TRUE(tracker_.tracking());
  EXPECT_FALSE(tracker_.in_sync());
}

}  // namespace
