// The engine model against closed forms: crank angle of a speed profile and its inverse,
// edge counts and gap geometry of the drawn signals, the built-in pressure.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/nidaqmx/engine_model.h"
#include "platform/nidaqmx/names.h"

namespace kordal::nisim {
namespace {

TEST(SpeedProfile, ConstantSpeedAngleAndInverse) {
  SpeedProfile p;
  p.StepAt(0.0, 3000);  // 18000 degrees per second
  EXPECT_DOUBLE_EQ(p.AngleAt(0.04), 720.0);
  EXPECT_DOUBLE_EQ(p.TimeAtAngle(720.0), 0.04);
  EXPECT_NEAR(p.TimeAtAngle(0.5), 0.5 / 18000.0, 1e-15);
}

TEST(SpeedProfile, RampIsTheIntegralOfALinearSpeed) {
  SpeedProfile p;
  p.StepAt(0.0, 1000);
  p.RampAt(1.0, 3000, 2.0);  // 1000 + 1000 (t - 1) rpm for t in [1, 3]
  // angle(t) = 6000 + 6 (1000 tau + 500 tau^2), tau = t - 1
  EXPECT_DOUBLE_EQ(p.AngleAt(2.0), 6000 + 6 * (1000 + 500));
  EXPECT_DOUBLE_EQ(p.AngleAt(3.0), 30000.0);
  EXPECT_DOUBLE_EQ(p.AngleAt(4.0), 30000.0 + 18000.0);
  EXPECT_NEAR(p.TimeAtAngle(6000 + 6 * (1000 * 0.5 + 500 * 0.25)), 1.5, 1e-12);
  EXPECT_NEAR(p.TimeAtAngle(30000.0), 3.0, 1e-12);
  EXPECT_DOUBLE_EQ(p.RpmAt(2.5), 2500.0);
}

TEST(SpeedProfile, StoppedEngineNeverReachesLaterAngles) {
  SpeedProfile p;
  p.StepAt(0.0, 600);  // 3600 degrees per second
  p.StepAt(1.0, 0);
  EXPECT_DOUBLE_EQ(p.AngleAt(5.0), 3600.0);
  EXPECT_DOUBLE_EQ(p.TimeAtAngle(3600.0), 1.0);
  EXPECT_EQ(p.TimeAtAngle(3600.5), kNever);
}

TEST(SpeedProfile, InitialAngleIsReducedIntoTheCycle) {
  SpeedProfile p;
  p.Reset(-100.0);
  EXPECT_DOUBLE_EQ(p.AngleAt(0), 620.0);
  EXPECT_DOUBLE_EQ(p.TimeAtAngle(10.0), 0.0);
}

DigitalPattern Build(const DigitalSignalSpec& setup) {
  DigitalPattern p;
  bool time_based = false;
  std::string error;
  EXPECT_TRUE(BuildPattern(setup, &p, &time_based, &error)) << error;
  return p;
}

TEST(Patterns, EncoderStartsEachPeriodLow) {
  DigitalSignalSpec s;
  s.kind = DigitalKind::kEncoder;
  s.pulses = 720;
  DigitalPattern p = Build(s);
  EXPECT_EQ(p.Count(false, 719.99), 1440u);  // falling edges at k * 0.5 in [0, 720)
  EXPECT_DOUBLE_EQ(p.EdgePosition(false, 3), 1.5);
  EXPECT_DOUBLE_EQ(p.EdgePosition(true, 0), 0.25);
  EXPECT_FALSE(p.LevelAt(0.1));
  EXPECT_TRUE(p.LevelAt(0.3));
  EXPECT_FALSE(p.LevelAt(0.5));  // at a falling edge the new level holds
  // The edge after an edge position: Count includes the edge itself.
  EXPECT_DOUBLE_EQ(p.EdgePosition(false, p.Count(false, 100.0)), 100.5);
  // Far out the edges are still found exactly.
  EXPECT_DOUBLE_EQ(p.EdgePosition(false, p.Count(false, 7.2e8 + 0.5)), 7.2e8 + 1.0);
}

TEST(Patterns, EncoderDutyIsClamped) {
  DigitalSignalSpec s;
  s.kind = DigitalKind::kEncoder;
  s.pulses = 360;
  s.duty = 0.95;  // behaves as 0.9
  DigitalPattern p = Build(s);
  EXPECT_DOUBLE_EQ(p.EdgePosition(true, 0), 0.1);
}

TEST(Patterns, TriggerEndsAtTheAngleBeforeTdc) {
  DigitalSignalSpec s;
  s.kind = DigitalKind::kTrigger;
  s.angle = 0;
  s.mode = 1;
  DigitalPattern p = Build(s);
  EXPECT_EQ(p.Count(false, 719.99), 2u);  // falling at 0 and 360
  EXPECT_TRUE(p.LevelAt(359.0));
  EXPECT_FALSE(p.LevelAt(357.9));
  EXPECT_FALSE(p.LevelAt(360.0));
  s.mode = 2;  // second revolution only: its pulse ends with the cycle
  p = Build(s);
  EXPECT_EQ(p.Count(false, 719.99), 1u);
  EXPECT_DOUBLE_EQ(p.EdgePosition(false, 0), 0.0);
  EXPECT_DOUBLE_EQ(p.EdgePosition(true, 0), 718.0);
  s.mode = 3;  // first revolution only
  p = Build(s);
  EXPECT_DOUBLE_EQ(p.EdgePosition(false, 0), 360.0);
  s.mode = 3;
  s.angle = 90;
  p = Build(s);
  EXPECT_DOUBLE_EQ(p.EdgePosition(false, 0), 270.0);
  EXPECT_DOUBLE_EQ(p.EdgePosition(true, 0), 268.0);
}

// Active edges of a wheel in one 720 degree cycle and the position of the edge that ends
// the long (gap) period.
struct WheelCase {
  uint32_t teeth, missing;
  double angle;
  int32_t edge;
  uint64_t edges_per_cycle;
};

class WheelTest : public ::testing::TestWithParam<WheelCase> {};

TEST_P(WheelTest, EdgeCountAndGap) {
  const WheelCase& c = GetParam();
  DigitalSignalSpec s;
  s.kind = DigitalKind::kWheel;
  s.pulses = c.teeth;
  s.missing = c.missing;
  s.angle = c.angle;
  s.active_edge = c.edge;
  DigitalPattern p = Build(s);
  bool rising = c.edge == DAQmx_Val_Rising;
  EXPECT_EQ(p.Count(rising, 720 - 1e-3), c.edges_per_cycle);
  if (c.missing == 0) return;
  const double t = 360.0 / c.teeth;
  int long_periods = 0;
  double after_gap = -1;
  // The edges of the second revolution, each with the period before it.
  for (uint64_t i = p.Count(rising, 360 - 1e-3); i < p.Count(rising, 720 - 1e-3); ++i) {
    double gap = p.EdgePosition(rising, i) - p.EdgePosition(rising, i - 1);
    if (std::fabs(gap - (c.missing + 1) * t) < 1e-9) {
      ++long_periods;
      after_gap = std::fmod(p.EdgePosition(rising, i), 360.0);
    } else {
      EXPECT_NEAR(gap, t, 1e-9) << "edge " << i;
    }
  }
  EXPECT_EQ(long_periods, 1);
  // Falling: the gap ends one period before E = 360 - angle; rising: two periods before.
  double expected = std::fmod(720.0 - c.angle - (rising ? 2 : 1) * t, 360.0);
  EXPECT_NEAR(after_gap, expected, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Wheels, WheelTest,
    ::testing::Values(WheelCase{60, 2, 0, DAQmx_Val_Falling, 116}, WheelCase{60, 2, 0, DAQmx_Val_Rising, 116},
                      WheelCase{60, 2, 350, DAQmx_Val_Falling, 116}, WheelCase{60, 0, 0, DAQmx_Val_Falling, 120},
                      WheelCase{36, 1, 90, DAQmx_Val_Falling, 70}, WheelCase{36, 1, 66.725, DAQmx_Val_Rising, 70}),
    [](const ::testing::TestParamInfo<WheelCase>& info) {
      const WheelCase& c = info.param;
      return std::to_string(c.teeth) + "_" + std::to_string(c.missing) + "_at" +
             std::to_string(static_cast<int>(c.angle)) + (c.edge == DAQmx_Val_Rising ? "_rising" : "_falling");
    });

TEST(Patterns, ImpossibleWheelIsRefused) {
  DigitalSignalSpec s;
  s.kind = DigitalKind::kWheel;
  s.pulses = 4;
  s.missing = 2;
  DigitalPattern p;
  bool time_based;
  std::string error;
  EXPECT_FALSE(BuildPattern(s, &p, &time_based, &error));
  EXPECT_FALSE(error.empty());
}

TEST(Patterns, WindowsJoinAcrossTheWrap) {
  DigitalPattern p = DigitalPattern::Windows(360.0, {{350, 20}});
  EXPECT_EQ(p.Count(true, 359.99), 1u);
  EXPECT_DOUBLE_EQ(p.EdgePosition(true, 0), 350.0);
  EXPECT_DOUBLE_EQ(p.EdgePosition(false, 0), 10.0);
  EXPECT_TRUE(p.LevelAt(5.0));
  EXPECT_TRUE(p.LevelAt(355.0));
  EXPECT_FALSE(p.LevelAt(180.0));
  // Touching windows merge into one pulse.
  DigitalPattern q = DigitalPattern::Windows(720.0, {{10, 5}, {15, 5}});
  EXPECT_EQ(q.Count(true, 719.0), 1u);
  EXPECT_DOUBLE_EQ(q.EdgePosition(false, 0), 20.0);
  EXPECT_TRUE(DigitalPattern::Windows(360.0, {{0, 360}}).LevelAt(17.0));
}

TEST(Patterns, CamshaftHasFourWindowsPerCycle) {
  DigitalSignalSpec s;
  s.kind = DigitalKind::kCamshaft;
  DigitalPattern p = Build(s);
  EXPECT_EQ(p.Count(true, 719.99), 4u);
}

TEST(Patterns, SquareWaveIsTimeBased) {
  DigitalSignalSpec s;
  s.kind = DigitalKind::kSquare;
  s.frequency = 50;
  DigitalPattern p;
  bool time_based = false;
  std::string error;
  ASSERT_TRUE(BuildPattern(s, &p, &time_based, &error));
  EXPECT_TRUE(time_based);
  EXPECT_DOUBLE_EQ(p.EdgePosition(true, 3), 0.06);
  EXPECT_TRUE(p.LevelAt(0.005));
  EXPECT_FALSE(p.LevelAt(0.015));
}

TEST(Pressure, MotoredTdcAndGasExchange) {
  PressureParams p;
  p.firing = false;
  p.tdc = 180;
  EXPECT_NEAR(PressureAt(p, 180), p.intake * std::pow(10.0, 1.32), 1e-12);
  EXPECT_DOUBLE_EQ(PressureAt(p, 0), p.intake);     // bottom dead centre
  EXPECT_DOUBLE_EQ(PressureAt(p, 540), p.exhaust);  // exhaust TDC
  EXPECT_DOUBLE_EQ(PressureAt(p, 700), p.intake);   // intake stroke (-200 before firing TDC)
  // 90 degrees before TDC: V / Vc = 1 + (cr - 1) / 2 (1 + R - sqrt(R^2 - 1))
  const double r = p.rod_ratio;
  double volume = 1.0 + 4.5 * (1.0 + r - std::sqrt(r * r - 1.0));
  EXPECT_NEAR(PressureAt(p, 90), std::pow(10.0 / volume, 1.32), 1e-12);
  EXPECT_NEAR(PressureAt(p, 90), PressureAt(p, 270), 1e-12);  // motored is symmetric
}

TEST(Pressure, FiringRaisesExpansionAndBlowsDownByBottomCentre) {
  PressureParams fired, motored;
  motored.firing = false;
  EXPECT_DOUBLE_EQ(PressureAt(fired, -20), PressureAt(motored, -20));  // before combustion
  EXPECT_GT(PressureAt(fired, 20), 1.5 * PressureAt(motored, 20));
  // Burnt fraction of 1 - exp(-5) at the end of the burn.
  double burnt = 1.0 - std::exp(-5.0);
  EXPECT_NEAR(PressureAt(fired, 40), PressureAt(motored, 40) * (1.0 + 1.5 * burnt), 1e-9);
  EXPECT_NEAR(PressureAt(fired, 179.999), PressureAt(motored, 179.999), 1e-6);
}

TEST(Analogue, TableAndCycles) {
  std::vector<double> table = {0, 10, 20, 30};  // at -360, -180, 0, 180
  EXPECT_DOUBLE_EQ(TableAt(table, -360), 0);
  EXPECT_DOUBLE_EQ(TableAt(table, -90), 15);
  EXPECT_DOUBLE_EQ(TableAt(table, 270), 15);  // between 30 and the wrap to 0
  uint32_t cycle = 0;
  double local = 0;
  CycleAngle(1500.0, 0.0, &cycle, &local);  // cycles start at -360, 360, 1080
  EXPECT_EQ(cycle, 2u);
  EXPECT_DOUBLE_EQ(local, 60.0);
}

TEST(Analogue, VrWheelIsZeroInTheGap) {
  WheelVrParams w;  // 60-2, angle 0: the gap covers 360 - 6 * 3.5 .. + 12
  EXPECT_DOUBLE_EQ(WheelVrAt(w, 360 - 21 + 1), w.level);
  EXPECT_NEAR(WheelVrAt(w, 1.5), -w.amplitude + w.level, 1e-12);  // a quarter into a tooth
}

TEST(Names, KeysListsAndRanges) {
  EXPECT_EQ(NameKey(" /Dev1/PFI0 "), "dev1/pfi0");
  std::vector<std::string> items;
  ASSERT_TRUE(ExpandList("Dev1/ai0:3", &items));
  EXPECT_EQ(items, (std::vector<std::string>{"Dev1/ai0", "Dev1/ai1", "Dev1/ai2", "Dev1/ai3"}));
  ASSERT_TRUE(ExpandList("Dev1/port0/line2:0, Dev2/ctr1", &items));
  EXPECT_EQ(items, (std::vector<std::string>{"Dev1/port0/line2", "Dev1/port0/line1", "Dev1/port0/line0", "Dev2/ctr1"}));
  EXPECT_FALSE(ExpandList("Dev1/ai0:x", &items));
  EXPECT_EQ(JoinList({"a", "b"}), "a, b");
  std::string device, rest;
  EXPECT_TRUE(SplitDevice("/cDAQ1Mod1/port0/line3", &device, &rest));
  EXPECT_EQ(device, "cDAQ1Mod1");
  EXPECT_EQ(rest, "port0/line3");
  EXPECT_FALSE(SplitDevice("/Dev1", &device, &rest));
}

}  // namespace
}  // namespace kordal::nisim
