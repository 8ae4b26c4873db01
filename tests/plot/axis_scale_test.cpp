#include "plot/axis_scale.h"

#include <gtest/gtest.h>

#include "support/log_capture.h"

namespace {

struct ScaleCase {
  float minimum, maximum;
  uint32_t steps;
  bool log, snap;
  bool result;
  float out_minimum, out_maximum;
  uint32_t out_steps;
  int32_t out_magnitude;
};

class CalculateAxisTest : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(CalculateAxisTest, GivesTheNiceScale) {
  const ScaleCase& c = GetParam();
  LogCapture capture;
  float minimum = 0, maximum = 0;
  uint32_t steps = 0;
  int32_t magnitude = 0;
  EXPECT_EQ(calculate_axis(c.minimum, c.maximum, c.steps, c.log, &minimum, &maximum, &steps, &magnitude, c.snap),
            c.result);
  EXPECT_NEAR(minimum, c.out_minimum, 1e-6);
  EXPECT_NEAR(maximum, c.out_maximum, 1e-6);
  EXPECT_EQ(steps, c.out_steps);
  EXPECT_EQ(magnitude, c.out_magnitude);
}

INSTANTIATE_TEST_SUITE_P(Ranges, CalculateAxisTest,
                         ::testing::Values(ScaleCase{3.2f, 97.6f, 10, false, true, true, 0, 100, 10, 1},
                                           ScaleCase{3.2f, 97.6f, 10, false, false, true, 0, 100, 10, 1},
                                           // Far from zero (ratio 10.4): stays in place although snapping is asked.
                                           ScaleCase{52, 57, 10, false, true, true, 52, 57, 10, -1},
                                           // Step 2 beats 1 and 5.
                                           ScaleCase{-3.7f, 12.2f, 8, false, true, true, -4, 14, 9, 1},
                                           ScaleCase{-12, -0.5f, 5, false, true, true, -12, 0, 6, 1},
                                           ScaleCase{0.0123f, 0.0456f, 4, false, true, true, 0, 0.05f, 5, -2},
                                           // More than 100 steps count as 10.
                                           ScaleCase{0, 360, 200, false, true, true, 0, 400, 8, 2},
                                           ScaleCase{0, 0, 10, false, true, false, -1, 1, 4, -1},
                                           ScaleCase{-5, -5, 10, false, true, false, -6, -4, 4, -1},
                                           ScaleCase{5, 5, 10, false, true, true, 4.5f, 5.5f, 10, -1},
                                           ScaleCase{0.5f, 800, 7, true, true, true, -1, 3, 4, 1},
                                           ScaleCase{0, 800, 7, true, true, true, -2, 3, 5, 1},
                                           // No step count is read as one step, never as a division by zero.
                                           ScaleCase{0, 100, 0, false, true, true, 0, 100, 1, 2}));

TEST(CalculateAxis, LogScaleIsLoggedOnce) {
  LogCapture capture;
  float minimum, maximum;
  uint32_t steps;
  int32_t magnitude;
  calculate_axis(0.5f, 800, 10, true, &minimum, &maximum, &steps, &magnitude, true);
  ASSERT_EQ(capture.reports.size(), 1u);
  EXPECT_EQ(capture.reports[0].first, LOG_NOTICE);
  EXPECT_NE(capture.reports[0].second.find("Log Min: 0.500000 Max: 800.000000 | Calc Min: -1.000000 Calc Max: 3.000000 "
                                           "Calc Steps: 4 Calc Magnitude: 1"),
            std::string::npos)
      << capture.reports[0].second;
}

TEST(ZoomAxis, HoldsTheRangeOutToWholeSteps) {
  struct Case {
    float minimum, maximum;
    int32_t steps;
    float out_minimum, out_maximum;
    uint32_t out_steps;
    int32_t out_magnitude;
  };
  const Case cases[] = {
      {25, 35, 4, 25, 35, 4, 1},            // a box on grid lines 10 apart, at a step of 2.5
      {-180, 180, 7, -200, 200, 8, 2},      // step 50: out to the next multiples
      {10, 40, 4, 10, 40, 3, 1},            // step 10, the ends already on it
      {0.5f, 1.5f, 4, 0.5f, 1.5f, 4, -1},   // step 0.25
      {0.3f, 0.7f, 4, 0.3f, 0.7f, 4, -1},   // step 0.1: 0.3 / 0.1 a hair below 3 is on it
      {-3.4f, 2.2f, 5, -4, 3, 7, 0},        // step 1
      {12.5f, 47.3f, 7, 10, 50, 8, 1},      // step 5
      {-37.5f, -12.5f, 5, -40, -10, 6, 1},  // negative: -37.5 goes down, -12.5 up
      {-10.2f, 9.7f, 8, -12, 10, 11, 1},    // step 2 across zero
      {0, 97, 10, 0, 100, 10, 1},           // nine tens fit: out to 100
      {0, 97, 0, 0, 100, 2, 2},             // no steps asked for counts as one
  };
  for (const Case& c : cases) {
    float minimum, maximum;
    uint32_t steps;
    int32_t magnitude;
    zoom_axis(c.minimum, c.maximum, c.steps, false, &minimum, &maximum, &steps, &magnitude);
    EXPECT_NEAR(minimum, c.out_minimum, 1e-5) << c.minimum << " " << c.maximum;
    EXPECT_NEAR(maximum, c.out_maximum, 1e-5) << c.minimum << " " << c.maximum;
    EXPECT_EQ(steps, c.out_steps) << c.minimum << " " << c.maximum;
    EXPECT_EQ(magnitude, c.out_magnitude) << c.minimum << " " << c.maximum;
    // Never inward beyond float noise.
    EXPECT_LE(minimum, c.minimum + 1e-5f) << c.minimum;
    EXPECT_GE(maximum, c.maximum - 1e-5f) << c.maximum;
  }
}

TEST(ZoomAxis, AnEmptyRangeStaysInOneStep) {
  float minimum, maximum;
  uint32_t steps;
  int32_t magnitude;
  zoom_axis(5, 5, 4, false, &minimum, &maximum, &steps, &magnitude);
  EXPECT_EQ(minimum, 5);
  EXPECT_EQ(maximum, 5);
  EXPECT_EQ(steps, 1u);
  EXPECT_EQ(magnitude, 0);  // no step: no decade to take from it
}

TEST(ZoomAxis, LogKeepsTheDecadesWithoutReporting) {
  LogCapture capture;
  float minimum, maximum;
  uint32_t steps;
  int32_t magnitude;
  zoom_axis(0, 800, 10, true, &minimum, &maximum, &steps, &magnitude);
  EXPECT_EQ(minimum, -2);
  EXPECT_EQ(maximum, 3);
  EXPECT_EQ(steps, 5u);
  EXPECT_EQ(magnitude, 1);
  EXPECT_TRUE(capture.reports.empty());
}

TEST(ChooseAxisStep, TruncatesAndKnowsQuarterSteps) {
  double step = 0;
  // 2.5 fits ten times into 25; the nice-number scale has no such step.
  EXPECT_EQ(choose_axis_step(10, 0, 25, &step), 10);
  EXPECT_DOUBLE_EQ(step, 2.5);
  EXPECT_EQ(choose_axis_step(10, 0, 97, nullptr), 9);
}

TEST(AxisNumbers, RoundingLogAndMagnitude) {
  EXPECT_EQ(round_half_up(2.5f), 3);
  EXPECT_EQ(round_half_up(-2.5f), -2);
  EXPECT_EQ(round_half_up(2.49f), 2);
  EXPECT_EQ(round_half_up_float(-2.5f), -2.0f);
  EXPECT_EQ(safe_log10(0), 0.0f);
  EXPECT_EQ(safe_log10(-3), 0.0f);
  EXPECT_FLOAT_EQ(safe_log10(1000), 3.0f);
  EXPECT_EQ(axis_magnitude(0, 5, 10), -1);     // step 0.5
  EXPECT_EQ(axis_magnitude(0, 0.5f, 10), -2);  // step 0.05
  EXPECT_EQ(axis_magnitude(0, 10, 10), 0);
  EXPECT_EQ(axis_magnitude(0, 500, 10), 2);
  EXPECT_EQ(axis_magnitude(0, 10, 0), 1);  // no steps counts as one
}

}  // namespace
