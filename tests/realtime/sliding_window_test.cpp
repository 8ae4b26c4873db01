// Sums over a window of the cycle ring carried from one window to the next.
#include "realtime/sliding_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

using kordal::realtime::SlidingWindow;

struct Direct {
  uint32_t count = 0;
  double sum = 0, s2 = 0, s3 = 0, s4 = 0;
  float minimum = 0, maximum = 0;
};

// The window's figures straight from its values, about `centre`.
Direct Compute(const std::vector<float>& values, uint32_t first, uint32_t last, double centre) {
  Direct d;
  const auto ring = static_cast<uint32_t>(values.size());
  d.minimum = d.maximum = values[first % ring];
  for (uint32_t p = first; p <= last; ++p) {
    const float v = values[p % ring];
    const double x = v - centre;
    ++d.count;
    d.sum += v;
    d.s2 += x * x;
    d.s3 += x * x * x;
    d.s4 += x * x * x * x;
    d.minimum = std::min(d.minimum, v);
    d.maximum = std::max(d.maximum, v);
  }
  return d;
}

void ExpectAgrees(const SlidingWindow& w, const Direct& d, double centre, double tolerance) {
  double s2 = 0, s3 = 0, s4 = 0;
  w.CentralSums(centre, &s2, &s3, &s4);
  EXPECT_EQ(w.count(), d.count);
  EXPECT_NEAR(w.Sum(), d.sum, tolerance * (1 + std::fabs(d.sum)));
  EXPECT_FLOAT_EQ(w.Minimum(), d.minimum);
  EXPECT_FLOAT_EQ(w.Maximum(), d.maximum);
  EXPECT_NEAR(s2, d.s2, tolerance * (1 + d.s2));
  EXPECT_NEAR(s3, d.s3, tolerance * (1 + std::fabs(d.s3) + d.s2));
  EXPECT_NEAR(s4, d.s4, tolerance * (1 + d.s4));
}

// Growing from one cycle, sliding across the ring's end, a jump, a shorter window and the
// whole ring: each agrees with the window's figures computed straight from its values.
TEST(SlidingWindowTest, EveryMoveAgreesWithTheWindowComputedAfresh) {
  std::vector<float> values(8);
  std::mt19937 random(5);
  std::uniform_real_distribution<float> value(-3.0f, 9.0f);
  for (float& v : values) v = value(random);
  const struct {
    uint32_t first, last;
  } moves[] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 5}, {2, 6}, {3, 7}, {4, 8},
               {5, 9}, {6, 10}, {7, 11}, {8, 12}, {11, 15}, {12, 14}, {13, 15}, {0, 7}, {1, 8}};
  SlidingWindow w;
  for (const auto& m : moves) {
    SCOPED_TRACE(testing::Message() << m.first << ".." << m.last);
    ASSERT_TRUE(w.Update(values.data(), m.first, m.last, 8));
    for (double centre : {0.0, 2.5}) ExpectAgrees(w, Compute(values, m.first, m.last, centre), centre, 1e-9);
  }
}

// A slot rewritten after it entered (an analysis thread a lap on) leaves with the value it
// entered with, and the extremes are searched again when the extreme leaves.
TEST(SlidingWindowTest, ASlotLeavesWithTheValueItEnteredWith) {
  std::vector<float> values = {9, 1, 2, 3, 4, 5};
  SlidingWindow w;
  ASSERT_TRUE(w.Update(values.data(), 0, 3, 6));
  EXPECT_FLOAT_EQ(w.Maximum(), 9.0f);
  values[0] = -100.0f;
  ASSERT_TRUE(w.Update(values.data(), 1, 4, 6));
  ExpectAgrees(w, Compute(values, 1, 4, 0.0), 0.0, 1e-12);
  EXPECT_FLOAT_EQ(w.Maximum(), 4.0f);
  EXPECT_FLOAT_EQ(w.Minimum(), 1.0f);
}

// Values far from 0 with a small spread keep their spread over many laps of moves.
TEST(SlidingWindowTest, ASmallSpreadFarFromZeroSurvivesManyLaps) {
  const uint32_t ring = 50, length = 40;
  std::vector<float> values(ring);
  std::mt19937 random(11);
  std::normal_distribution<float> noise(0.0f, 0.01f);
  SlidingWindow w;
  for (uint32_t end = 0; end < 20 * ring; ++end) {
    values[end % ring] = 20000.0f + noise(random);
    const uint32_t first = end + 1 >= length ? end + 1 - length : 0;
    const uint32_t shift = first / ring * ring;
    ASSERT_TRUE(w.Update(values.data(), first - shift, end - shift, ring));
  }
  const uint32_t end = 20 * ring - 1, first = end + 1 - length, shift = first / ring * ring;
  const double mean = w.Sum() / length;
  double s2 = 0, s3 = 0, s4 = 0;
  w.CentralSums(mean, &s2, &s3, &s4);
  const Direct about_mean = Compute(values, first - shift, end - shift, mean);
  EXPECT_NEAR(std::sqrt(s2 / (length - 1)), std::sqrt(about_mean.s2 / (length - 1)), 1e-5);
}

TEST(SlidingWindowTest, WindowsTheRingCannotHoldChangeNothing) {
  const float values[4] = {1, 2, 3, 4};
  SlidingWindow w;
  ASSERT_TRUE(w.Update(values, 0, 1, 4));
  EXPECT_FALSE(w.Update(nullptr, 0, 1, 4));
  EXPECT_FALSE(w.Update(values, 0, 1, 0));
  EXPECT_FALSE(w.Update(values, 0, 4, 4));  // five cycles in a ring of four
  EXPECT_FALSE(w.Update(values, 3, 2, 4));
  EXPECT_EQ(w.count(), 2u);
  EXPECT_DOUBLE_EQ(w.Sum(), 3.0);
}

}  // namespace
