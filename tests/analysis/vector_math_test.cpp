#include "analysis/vector_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

using kordal::analysis::LogInPlace;
using kordal::analysis::PowInPlace;
using kordal::analysis::SumInDouble;
using kordal::analysis::VectorLevel;

constexpr VectorLevel kLevels[] = {VectorLevel::kBaseline, VectorLevel::kAvx2};

// Distance of a float result from the exact value in units of the last place of the
// float nearest to it.
double Ulps(float result, double exact) {
  const float nearest = static_cast<float>(exact);
  const float ulp = std::nextafter(std::fabs(nearest), std::numeric_limits<float>::infinity()) - std::fabs(nearest);
  return std::fabs(static_cast<double>(result) - exact) / ulp;
}

// Positive floats from 1e-30 to 1e30, evenly in the logarithm, and a cluster around 1
// where the logarithm is smallest; an odd count leaves a tail shorter than a vector.
std::vector<float> Arguments() {
  std::vector<float> x;
  for (int k = 0; k <= 6000; ++k) x.push_back(static_cast<float>(std::pow(10.0, -30.0 + 0.01 * k)));
  float near_one = 1.0f;
  for (int k = 0; k < 50; ++k) {
    near_one = std::nextafter(near_one, 2.0f);
    x.push_back(near_one);
    x.push_back(2.0f - near_one);
  }
  std::mt19937 random(7);
  std::uniform_real_distribution<float> pressure(0.05f, 250.0f);
  for (int k = 0; k < 4001; ++k) x.push_back(pressure(random));
  return x;
}

TEST(VectorMath, LogarithmsWithinOneUlpAtEveryLevel) {
  const std::vector<float> x = Arguments();
  for (VectorLevel level : kLevels) {
    SCOPED_TRACE(static_cast<int>(level));
    std::vector<float> y = x;
    LogInPlace(y.data(), y.size(), level);
    double worst = 0.0;
    for (size_t i = 0; i < x.size(); ++i) {
      const double ulps = Ulps(y[i], std::log(static_cast<double>(x[i])));
      ASSERT_LE(ulps, 1.0) << x[i] << " gives " << y[i];
      worst = std::max(worst, ulps);
    }
    EXPECT_GT(worst, 0.0) << "some results are inexact, so the check has teeth";
  }
}

TEST(VectorMath, LogarithmsOfSpecialValues) {
  const float inf = std::numeric_limits<float>::infinity();
  for (VectorLevel level : kLevels) {
    SCOPED_TRACE(static_cast<int>(level));
    // Every length up to two vectors: the tails go through a padded vector.
    for (size_t n = 1; n <= 17; ++n) {
      std::vector<float> y(n, 1.0f);
      y[n - 1] = inf;
      LogInPlace(y.data(), n, level);
      for (size_t i = 0; i + 1 < n; ++i) ASSERT_EQ(y[i], 0.0f) << n;  // ln 1 is exactly 0
      ASSERT_EQ(y[n - 1], inf) << n;
    }
    std::vector<float> y = {0.0f, -0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::exp(1.0f)};
    LogInPlace(y.data(), y.size(), level);
    EXPECT_EQ(y[0], -inf);
    EXPECT_EQ(y[1], -inf);
    EXPECT_TRUE(std::isnan(y[2]));
    EXPECT_TRUE(std::isnan(y[3]));
    EXPECT_NEAR(y[4], 1.0f, 1.2e-7f);
    LogInPlace(nullptr, 3, level);  // nothing to do
  }
}

TEST(VectorMath, PowersWithinOneUlpAtEveryLevel) {
  std::vector<float> base;
  for (int k = 0; k <= 3001; ++k) base.push_back(0.1f + 0.01f * static_cast<float>(k));  // volume ratios and more
  for (float exponent : {1.3f, 1.25f, 1.37f, 0.5f, 2.0f, -1.3f, 0.0f}) {
    for (VectorLevel level : kLevels) {
      SCOPED_TRACE(testing::Message() << exponent << " level " << static_cast<int>(level));
      std::vector<float> y = base;
      PowInPlace(y.data(), y.size(), exponent, level);
      for (size_t i = 0; i < base.size(); ++i) {
        ASSERT_LE(Ulps(y[i], std::pow(static_cast<double>(base[i]), static_cast<double>(exponent))), 1.0)
            << base[i] << " gives " << y[i];
      }
    }
  }
  for (VectorLevel level : kLevels) {
    std::vector<float> y = {1.0f, 0.0f, 4.0f};
    PowInPlace(y.data(), y.size(), 1.3f, level);
    EXPECT_EQ(y[0], 1.0f);
    EXPECT_EQ(y[1], 0.0f);
    EXPECT_NEAR(y[2], std::pow(4.0, 1.3), 1e-6 * y[2]);
  }
}

TEST(VectorMath, TheDefaultLevelIsTheProcessors) {
  std::vector<float> x = Arguments(), chosen = x, explicit_level = x;
  LogInPlace(chosen.data(), chosen.size());
  LogInPlace(explicit_level.data(), explicit_level.size(), kordal::analysis::ProcessorVectorLevel());
  EXPECT_EQ(chosen, explicit_level);
  // From 1e-10 to 1e20: the powers stay normal finite floats.
  std::vector<float> powers(x.begin() + 2000, x.begin() + 5000);
  PowInPlace(powers.data(), powers.size(), 1.3f);
  for (size_t i = 0; i < powers.size(); ++i) {
    ASSERT_LE(Ulps(powers[i], std::pow(double{x[2000 + i]}, double{1.3f})), 1.0) << x[2000 + i];
  }
}

TEST(VectorMath, SumsInDoubleAreExactForFloatsOfAModestRange) {
  // Floats between 1/1024 and 1024 with their 24 bits: any sum of a few thousand of them
  // needs fewer than 53 bits, so a double sum in any order is exact; the reference adds
  // them in order in long double.
  std::mt19937 random(11);
  std::uniform_real_distribution<float> value(-1024.0f, 1024.0f);
  for (size_t n : {0, 1, 7, 8, 9, 31, 14400}) {
    std::vector<float> x(n);
    long double exact = 0.0L;
    for (float& v : x) {
      v = value(random);
      if (std::fabs(v) < 1.0f / 1024.0f) v = 1.0f;
      exact += v;
    }
    EXPECT_EQ(SumInDouble(x.data(), n), static_cast<double>(exact)) << n;
  }
}

}  // namespace
