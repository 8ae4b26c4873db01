#include "acquisition/crank_angle_rules.h"

#include <gtest/gtest.h>

#include <vector>

#include "daq/channel_records.h"

namespace {

using namespace kordal::acquisition;

TEST(CrankAngleRules, SimulatedResolutionDivisor) {
  struct Case {
    uint32_t file_resolution, divisor, pulses;
  };
  for (const Case& c : {Case{3000, 2, 1500}, Case{3500, 2, 1750}, Case{7200, 2, 3600}, Case{3645, 3, 1215},
                        Case{4001, 100, 40}, Case{3509, 11, 319}}) {
    EXPECT_EQ(SimulatedResolutionDivisor(c.file_resolution), c.divisor) << c.file_resolution;
    EXPECT_EQ(c.file_resolution / SimulatedResolutionDivisor(c.file_resolution), c.pulses) << c.file_resolution;
  }
}

TEST(CrankAngleRules, SimulatedMissingTeeth) {
  EXPECT_EQ(SimulatedMissingTeeth(TRIGGER_3_MISSING_TEETH), 3u);
  EXPECT_EQ(SimulatedMissingTeeth(TRIGGER_2_MISSING_TEETH), 2u);
  EXPECT_EQ(SimulatedMissingTeeth(TRIGGER_BOSCH_QUICK_START), 2u);
  EXPECT_EQ(SimulatedMissingTeeth(TRIGGER_1_MISSING_TOOTH), 1u);
  EXPECT_EQ(SimulatedMissingTeeth(TRIGGER_DIGITAL), 0u);
}

TEST(CrankAngleRules, TdcAnglesOfTheSyncCheck) {
  struct Case {
    float tdc_offset, compression, exhaust;
  };
  for (const Case& c : {Case{0, 0, -360}, Case{540, -180, 180}, Case{180, 180, -180}, Case{360, 360 - 720, 0},
                        Case{-90, -90, 270}, Case{720, 0, -360}}) {
    EXPECT_FLOAT_EQ(CompressionAngle(c.tdc_offset), c.compression) << c.tdc_offset;
    EXPECT_FLOAT_EQ(ExhaustAngle(c.tdc_offset), c.exhaust) << c.tdc_offset;
  }
}

// Out of sync only when more than half of the cylinders that tell (pressures further apart
// than the threshold) show the higher pressure at the exhaust TDC.
TEST(CrankAngleRules, SyncMajority) {
  const TdcPressures in{40, 1}, out{1, 40}, flat{5, 4};
  struct Case {
    std::vector<TdcPressures> cylinders;
    uint32_t valid, out;
    bool in_sync;
  };
  const std::vector<Case> cases = {
      {{in, in, out, out}, 4, 2, true},    // 2 is not above 2
      {{in, out, out, out}, 4, 3, false},  // 3 > 2
      {{in, out, out}, 3, 2, false},       // 2 > 1
      {{in, in, out}, 3, 1, true},         // 1 is not above 1
      {{flat, flat, flat, flat}, 0, 0, true},
      {{out, flat, flat}, 1, 1, false},
      {{}, 0, 0, true},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const SyncVerdict verdict = DecideSync(cases[i].cylinders, 2.0f);
    EXPECT_EQ(verdict.valid, cases[i].valid) << i;
    EXPECT_EQ(verdict.out, cases[i].out) << i;
    EXPECT_EQ(verdict.in_sync, cases[i].in_sync) << i;
  }
}

TEST(CrankAngleRules, EffectiveTriggerOffset) {
  EXPECT_FLOAT_EQ(EffectiveTriggerOffset(90.0f, 720, 4, false, TRIGGER_DIGITAL), 90.0f);
  // Snapped down onto the half-degree grid of 720 pulses.
  EXPECT_FLOAT_EQ(EffectiveTriggerOffset(90.3f, 720, 4, false, TRIGGER_DIGITAL), 90.0f);
  // The grid rounds towards zero: -90 becomes -89.5.
  EXPECT_FLOAT_EQ(EffectiveTriggerOffset(-90.0f, 720, 4, false, TRIGGER_DIGITAL), 270.5f);
  EXPECT_FLOAT_EQ(EffectiveTriggerOffset(270.0f, 720, 2, false, TRIGGER_DIGITAL), 90.0f);
  EXPECT_FLOAT_EQ(EffectiveTriggerOffset(360.0f, 720, 4, false, TRIGGER_DIGITAL), 0.0f);
  // The second-revolution camshaft trigger with the CDM check lies a revolution on.
  const float cam = EffectiveTriggerOffset(100.0f, 720, 4, true, TRIGGER_1_PULSE_CAM_SECOND_REV);
  EXPECT_GE(cam, 360.0f);
  EXPECT_LT(cam, 720.0f);
  EXPECT_FLOAT_EQ(EffectiveTriggerOffset(100.0f, 720, 4, false, TRIGGER_1_PULSE_CAM_SECOND_REV), 100.0f);
}

TEST(CrankAngleRules, CDMWindow) {
  const CDMWindow digital = MakeCDMWindow(TRIGGER_DIGITAL, 720, 0.1f);
  EXPECT_TRUE(digital.on);
  EXPECT_EQ(digital.expected, 720u);
  EXPECT_EQ(digital.minimum, 720u);
  EXPECT_EQ(digital.maximum, 720u);
  const CDMWindow cam = MakeCDMWindow(TRIGGER_1_PULSE_CAM_FIRST_REV, 720, 0.25f);
  EXPECT_TRUE(cam.on);
  EXPECT_EQ(cam.expected, 1440u);
  EXPECT_EQ(cam.minimum, 1260u);
  EXPECT_EQ(cam.maximum, 1620u);
  EXPECT_FALSE(MakeCDMWindow(TRIGGER_1_MISSING_TOOTH, 720, 0.1f).on);
}

TEST(CrankAngleRules, SegmentTicks) {
  EXPECT_EQ(SegmentTicks(1000, 1359, 0xFFFFFF), 360u);
  // A 24-bit counter that wrapped once within the segment.
  EXPECT_EQ(SegmentTicks(0xFFFF00, 0x000067, 0xFFFFFF), 0x67u + 0xFFFFFFu - 0xFFFF00u);
}

// Against the closed forms: at 3000 rpm on four strokes a cycle lasts 40 ms; 1440 pulses with
// a window of 4 segments of 359 pulse periods each.
TEST(CrankAngleRules, SpeedConstants) {
  const double f = 20e6;
  const SpeedConstants c = MakeSpeedConstants(f, 1440, 4, 4, 1000.0f);
  const double period_ticks = f * 0.040 / 1440;  // one pulse period
  const double window_ticks = 4 * 359 * period_ticks;
  EXPECT_NEAR(c.k / window_ticks, 3000.0, 1e-6);
  EXPECT_NEAR(window_ticks * c.cycle_factor, 40.0, 1e-9);
  EXPECT_NEAR(c.k_segment / (359 * period_ticks), 3000.0, 1e-6);
  EXPECT_NEAR(c.pulse_constant / period_ticks, 3000.0, 1e-6);
  EXPECT_NEAR(period_ticks * c.tooth_factor, 40000.0 / 1440, 1e-9);
  EXPECT_EQ(c.fixed_ticks, static_cast<uint32_t>(c.k / 1000.0));
}

}  // namespace
