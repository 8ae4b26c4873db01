#include "analysis/statistics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numeric>
#include <random>
#include <vector>

#include "data/reference_table.h"

namespace {

constexpr float kSentinel = -12345.0f;

CycleStatistics Sentinels() {
  CycleStatistics s;
  std::fill_n(&s.sum, 10, kSentinel);
  return s;
}

struct OwnedStatisticsArray {
  explicit OwnedStatisticsArray(size_t n) : storage(5, std::vector<float>(n, kSentinel)) {
    array = {storage[0].data(), storage[1].data(), storage[2].data(), storage[3].data(), storage[4].data()};
  }
  std::vector<std::vector<float>> storage;
  StatisticsArray array;
};

const std::map<std::string, std::vector<double>>& Reference() {
  static const auto table = LoadReferenceTable("statistics_reference.txt");
  return table;
}

// All ten values, each to a few units in the last place.
void ExpectStatistics(const CycleStatistics& got, const CycleStatistics& want) {
  static const char* const names[] = {"sum", "mean", "minimum",  "maximum",  "std_dev",
                                      "lnv", "cov",  "skewness", "kurtosis", "range"};
  const float* g = &got.sum;
  const float* w = &want.sum;
  for (int i = 0; i < 10; ++i) EXPECT_NEAR(g[i], w[i], 1e-6f * std::max(1.0f, std::fabs(w[i]))) << names[i];
}

}  // namespace

TEST(CalculateStatistics, TwoFourSixInRatioAndPercent) {
  const float v[] = {2, 4, 6};
  for (auto [type, scale] : {std::pair{STATS_RATIO, 1.0f}, std::pair{STATS_PERCENT, 100.0f}}) {
    CycleStatistics s = Sentinels();
    Calculate_Statistics(&s, v, 3, type);
    ExpectStatistics(s, {12, 4, 2, 6, 2, 0.5f * scale, 0.5f * scale, 0, -2, 4});
  }
}

TEST(CalculateStatistics, OneValueAndZeroMean) {
  const float three = 3;
  CycleStatistics s = Sentinels();
  Calculate_Statistics(&s, &three, 1, STATS_RATIO);
  ExpectStatistics(s, {3, 3, 3, 3, 0, 1, 0, 0, 0, 0});

  const float symmetric[] = {-1, 1};
  for (auto [type, scale] : {std::pair{STATS_RATIO, 1.0f}, std::pair{STATS_PERCENT, 100.0f}}) {
    Calculate_Statistics(&s, symmetric, 2, type);
    EXPECT_EQ(s.mean, 0);
    EXPECT_EQ(s.lnv, scale);
    EXPECT_EQ(s.cov, 0);
    EXPECT_FLOAT_EQ(s.std_dev, std::sqrt(2.0f));
  }
}

TEST(CalculateStatistics, BadArgumentsWriteNothing) {
  const float v[] = {1, 2};
  CycleStatistics s = Sentinels();
  Calculate_Statistics(&s, v, 0, STATS_RATIO);
  Calculate_Statistics(&s, nullptr, 2, STATS_RATIO);
  Calculate_Statistics(nullptr, v, 2, STATS_RATIO);
  Calculate_Simple_Statistics(&s, v, 0, STATS_RATIO);
  EXPECT_EQ(s.sum, kSentinel);
  EXPECT_EQ(s.range, kSentinel);
}

TEST(CalculateStatistics, MatchesNumpyOnPressureLikeValues) {
  const auto v = AsFloats(Reference().at("values"));
  const auto& want = Reference().at("values_statistics");  // sum mean min max sd skew kurt median
  CycleStatistics s;
  Calculate_Statistics(&s, v.data(), v.size(), STATS_PERCENT);
  EXPECT_NEAR(s.sum, want[0], 1e-6 * want[0]);
  EXPECT_NEAR(s.mean, want[1], 1e-6 * want[1]);
  EXPECT_EQ(s.minimum, float(want[2]));
  EXPECT_EQ(s.maximum, float(want[3]));
  EXPECT_NEAR(s.std_dev, want[4], 1e-6 * want[4]);
  EXPECT_NEAR(s.skewness, want[5], 1e-5);
  EXPECT_NEAR(s.kurtosis, want[6], 1e-5);
  EXPECT_NEAR(s.cov, 100 * want[4] / want[1], 1e-5);
  EXPECT_NEAR(s.lnv, 100 * want[2] / want[1], 1e-4);
  EXPECT_FLOAT_EQ(s.range, float(want[3] - want[2]));
}

TEST(CalculateSimpleStatistics, KeepsOnlyTheSimpleValues) {
  const float v[] = {2, 4, 6};
  CycleStatistics s = Sentinels();
  Calculate_Simple_Statistics(&s, v, 3, STATS_PERCENT);
  ExpectStatistics(s, {12, 4, 2, 6, 2, 100, 0, 0, 0, 4});
  Calculate_Simple_Statistics(&s, v, 1, STATS_RATIO);
  EXPECT_EQ(s.std_dev, 0);
  EXPECT_EQ(s.lnv, 1);
}

TEST(RunningStatistics, OneCycleGivesTheDataAndNoSpread) {
  const float data[] = {3, -1, 7};
  OwnedStatisticsArray a(3);
  Calculate_Running_Statistics(&a.array, data, 3, 1);
  for (int j = 0; j < 3; ++j) {
    EXPECT_EQ(a.array.mean[j], data[j]);
    EXPECT_EQ(a.array.values[j], data[j]);
    EXPECT_EQ(a.array.minimum[j], data[j]);
    EXPECT_EQ(a.array.maximum[j], data[j]);
    EXPECT_EQ(a.array.std_dev[j], 0);
  }
}

TEST(RunningStatistics, MatchesNumpyPerSample) {
  const auto data = AsFloats(Reference().at("cycles_30x17"));
  const auto& mean = Reference().at("cycles_mean");
  const auto& sd = Reference().at("cycles_std");
  constexpr uint32_t kCycles = 30, kSamples = 17;
  OwnedStatisticsArray a(kSamples);
  Calculate_Running_Statistics(&a.array, data.data(), kSamples, kCycles);
  for (uint32_t j = 0; j < kSamples; ++j) {
    float low = data[j], high = data[j];
    for (uint32_t c = 0; c < kCycles; ++c) {
      low = std::min(low, data[c * kSamples + j]);
      high = std::max(high, data[c * kSamples + j]);
    }
    EXPECT_NEAR(a.array.mean[j], mean[j], 1e-5) << j;
    EXPECT_NEAR(a.array.values[j], mean[j] * kCycles, 1e-3) << j;
    EXPECT_NEAR(a.array.std_dev[j], sd[j], 1e-5) << j;
    EXPECT_EQ(a.array.minimum[j], low);
    EXPECT_EQ(a.array.maximum[j], high);
  }
}

TEST(RunningStatistics, SmallSpreadOfLargeValuesSurvives) {
  // 1000 cycles alternating 10000 and 10000.5: a single-precision sum of squares
  // cancels to noise here.
  constexpr uint32_t kCycles = 1000, kSamples = 70;  // more than one block of samples
  std::vector<float> data(kCycles * kSamples);
  for (uint32_t c = 0; c < kCycles; ++c)
    std::fill_n(data.begin() + c * kSamples, kSamples, c % 2 ? 10000.5f : 10000.0f);
  OwnedStatisticsArray a(kSamples);
  Calculate_Running_Statistics(&a.array, data.data(), kSamples, kCycles);
  const double want = 0.25 * std::sqrt(kCycles / (kCycles - 1.0));
  for (uint32_t j = 0; j < kSamples; ++j) {
    EXPECT_NEAR(a.array.std_dev[j], want, 1e-6) << j;
    EXPECT_FLOAT_EQ(a.array.mean[j], 10000.25f);
  }
}

// Cycles wider than the tiles of columns the statistics are summed in (and every narrower
// width down to one column): each column against its two-pass definition.
TEST(RunningStatistics, WideCyclesMatchTheDefinitionInEveryColumn) {
  constexpr uint32_t kCycles = 7, kSamples = 4096 + 2048 + 512 + 128 + 64 + 16 + 3;
  std::mt19937 random(11);
  std::uniform_real_distribution<float> value(-50.0f, 150.0f);
  std::vector<float> data(kCycles * kSamples);
  for (float& v : data) v = value(random);
  OwnedStatisticsArray a(kSamples);
  Calculate_Running_Statistics(&a.array, data.data(), kSamples, kCycles);
  for (uint32_t j = 0; j < kSamples; ++j) {
    double sum = 0;
    float low = data[j], high = data[j];
    for (uint32_t c = 0; c < kCycles; ++c) {
      const float v = data[c * kSamples + j];
      sum += v;
      low = std::min(low, v);
      high = std::max(high, v);
    }
    const double mean = sum / kCycles;
    double squares = 0;
    for (uint32_t c = 0; c < kCycles; ++c) squares += (data[c * kSamples + j] - mean) * (data[c * kSamples + j] - mean);
    ASSERT_FLOAT_EQ(a.array.values[j], static_cast<float>(sum)) << j;
    ASSERT_FLOAT_EQ(a.array.mean[j], static_cast<float>(mean)) << j;
    ASSERT_NEAR(a.array.std_dev[j], std::sqrt(squares / (kCycles - 1)), 1e-4) << j;
    ASSERT_EQ(a.array.minimum[j], low) << j;
    ASSERT_EQ(a.array.maximum[j], high) << j;
  }
}

TEST(BinnedStatistics, BinCountFollowsMaximumAndResolution) {
  EXPECT_EQ(Binned_Statistics_Bins(0, 100.0f, 0.25f), 401u);
  EXPECT_EQ(Binned_Statistics_Bins(19, 100.0f, 0.25f), 401u);
  EXPECT_EQ(Binned_Statistics_Bins(0, 100.0f, 0.0f), 0u);
  EXPECT_EQ(Binned_Statistics_Bins(0, 0.0f, 1.0f), 0u);
}

TEST(BinnedStatistics, TracesAreSampledOnTheGridAcrossTraces) {
  // Two traces on x = 0, 1, 2; grid 0, 0.5, ... 2. The point at x = 1 sits on a bin
  // boundary and counts once; the last point starts no segment.
  const float x[] = {0, 1, 2, 0, 1, 2};
  const float y[] = {0, 10, 20, 0, 20, 40};
  OwnedStatisticsArray a(5);
  Calculate_Binned_Statistics(&a.array, y, x, 0, 3, 2, 2.0f, 0.5f);
  const float mean[] = {0, 7.5f, 15, 22.5f, 0};
  const float low[] = {0, 5, 10, 15, 0};
  const float high[] = {0, 10, 20, 30, 0};
  const float sd[] = {0, std::sqrt(12.5f), std::sqrt(50.0f), std::sqrt(112.5f), 0};
  for (int b = 0; b < 5; ++b) {
    EXPECT_FLOAT_EQ(a.array.mean[b], mean[b]) << b;
    EXPECT_FLOAT_EQ(a.array.minimum[b], low[b]) << b;
    EXPECT_FLOAT_EQ(a.array.maximum[b], high[b]) << b;
    EXPECT_FLOAT_EQ(a.array.std_dev[b], sd[b]) << b;
    EXPECT_EQ(a.array.values[b], kSentinel);
  }
}

TEST(BinnedStatistics, NegativeAbscissaAndSinglePointsAreHandled) {
  const float x[] = {-1, 0.5f, 0.5f};  // a negative point adds nothing; a repeated x is an empty segment
  const float y[] = {100, 4, 6};
  OwnedStatisticsArray a(3);
  Calculate_Binned_Statistics(&a.array, y, x, 0, 3, 1, 1.0f, 0.5f);
  EXPECT_EQ(a.array.mean[0], 0);
  EXPECT_EQ(a.array.mean[1], 0);
  EXPECT_EQ(a.array.std_dev[1], 0);
}

TEST(GroupStatistics, SamplesPerCycle) {
  EXPECT_EQ(Group_Samples_Per_Cycle(7200, 4), 14400u);
  EXPECT_EQ(Group_Samples_Per_Cycle(7200, 2), 7200u);
  EXPECT_EQ(Group_Samples_Per_Cycle(3600, 4), 7200u);
}

namespace {
struct TwoCylinders : ::testing::Test {
  // Results of three cycles; windows of three cycles give minima 1 and 0, maxima 5 and 9.
  std::vector<float> a{1, 3, 5}, b{0, 9, 6};
  CycleStatistics stats_a{}, stats_b{};
  GroupMember members[2];
  CycleStatistics member = Sentinels(), mean = Sentinels(), within = Sentinels(), pooled = Sentinels();
  OwnedStatisticsArray series{3};
  RunningMoments moments{};
  GroupTypeStatistics group{&member, &mean, &within, &pooled, &series.array, &moments};

  void SetUp() override {
    Calculate_Statistics(&stats_a, a.data(), 3, STATS_RATIO);
    Calculate_Statistics(&stats_b, b.data(), 3, STATS_RATIO);
    members[0] = {a.data(), &stats_a};
    members[1] = {b.data(), &stats_b};
  }
};
}  // namespace

TEST_F(TwoCylinders, PooledStatisticsSpanEveryMember) {
  Calculate_Group_Cycle_Statistics(group, members, 2, 2, 3, kGroupPooledStatistics, STATS_RATIO);
  EXPECT_EQ(pooled.minimum, 0);
  EXPECT_EQ(pooled.maximum, 9);
  EXPECT_EQ(pooled.range, 9);
  EXPECT_FLOAT_EQ(pooled.mean, 4);
  // Equal windows: the pooled spread is that of all six values about their common mean.
  const double sd = std::sqrt(56.0 / 5);
  EXPECT_FLOAT_EQ(pooled.std_dev, sd);
  EXPECT_FLOAT_EQ(pooled.skewness, 42.0 / 5 / (sd * sd * sd));
  EXPECT_FLOAT_EQ(pooled.kurtosis, 980.0 / 5 / (sd * sd * sd * sd) - 3);
  EXPECT_FLOAT_EQ(pooled.lnv, 0);
  EXPECT_FLOAT_EQ(pooled.cov, sd / 4);
  EXPECT_EQ(pooled.sum, kSentinel);
  EXPECT_EQ(member.sum, kSentinel);  // other parts untouched
  EXPECT_EQ(within.mean, kSentinel);
}

TEST_F(TwoCylinders, WithinStatisticsMeasureEachMemberAboutItsOwnMean) {
  Calculate_Group_Cycle_Statistics(group, members, 2, 2, 3, kGroupWithinStatistics, STATS_PERCENT);
  EXPECT_FLOAT_EQ(within.mean, 4);
  EXPECT_FLOAT_EQ(within.std_dev, std::sqrt(10.0));
  EXPECT_FLOAT_EQ(within.cov, 100 * std::sqrt(10.0) / 4);
  for (float untouched : {within.sum, within.minimum, within.maximum, within.lnv, within.range})
    EXPECT_EQ(untouched, kSentinel);
  EXPECT_EQ(pooled.mean, kSentinel);
}

TEST_F(TwoCylinders, CycleSeriesAccumulatesTheSumAcrossMembers) {
  for (uint32_t c = 0; c < 3; ++c)
    Calculate_Group_Cycle_Statistics(group, members, 2, c, 3, kGroupMemberStatistics, STATS_RATIO);
  // At cycle 2 the members read 5 and 6; the series of sums is 1, 12, 11.
  EXPECT_FLOAT_EQ(member.sum, 11);
  EXPECT_FLOAT_EQ(member.mean, 5.5f);
  EXPECT_EQ(member.minimum, 5);
  EXPECT_EQ(member.maximum, 6);
  const float sums[] = {1, 12, 11};
  CycleStatistics want;
  Calculate_Statistics(&want, sums, 3, STATS_RATIO);  // the moments give what the direct sums give
  EXPECT_EQ(moments.count, 3u);
  ExpectStatistics(mean, want);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(series.array.values[c], sums[c]);
  EXPECT_FLOAT_EQ(series.array.mean[2], 8);
  EXPECT_EQ(series.array.minimum[2], 1);
  EXPECT_EQ(series.array.maximum[2], 12);
  EXPECT_FLOAT_EQ(series.array.std_dev[2], want.std_dev);
  EXPECT_EQ(series.array.mean[0], 1);
  EXPECT_EQ(series.array.std_dev[0], 0);
}

TEST_F(TwoCylinders, StaleMomentsAreRebuiltFromTheSeries) {
  Calculate_Group_Cycle_Statistics(group, members, 2, 0, 3, kGroupMemberStatistics, STATS_RATIO);
  Calculate_Group_Cycle_Statistics(group, members, 2, 1, 3, kGroupMemberStatistics, STATS_RATIO);
  const RunningMoments in_order = moments;
  moments = RunningMoments{7, 1e9, 1e9, 1e9, 1e9, -5, 50};  // out of step with the series
  Calculate_Group_Cycle_Statistics(group, members, 2, 1, 3, kGroupMemberStatistics, STATS_RATIO);
  EXPECT_EQ(moments.count, in_order.count);
  EXPECT_EQ(moments.sum, in_order.sum);
  EXPECT_EQ(moments.sum_fourth, in_order.sum_fourth);
  EXPECT_EQ(moments.minimum, 1);
  EXPECT_EQ(moments.maximum, 12);
}

TEST(GroupTraceStatistics, MembersAreReadAtTheirOwnTdcAndWrappedIntoOneCycle) {
  // 8 samples per revolution, four strokes: 16 per cycle, theta indices 8 to 23 hold the
  // cycle. Both members sample every theta index of the cycle.
  constexpr uint32_t kSamples = 16;
  std::vector<uint32_t> sample_theta(kSamples), theta_sample(32);
  for (uint32_t i = 0; i < kSamples; ++i) sample_theta[i] = 8 + i;
  for (uint32_t t = 0; t < 32; ++t) theta_sample[t] = std::clamp<int>(t - 8, 0, kSamples - 1);
  OwnedStatisticsArray first(kSamples), second(kSamples), trace(kSamples);
  for (uint32_t i = 0; i < kSamples; ++i) {
    first.array.mean[i] = float(i);
    first.array.minimum[i] = float(i) - 1;
    first.array.maximum[i] = float(i) + 1;
    second.array.mean[i] = 100.0f + i;
    second.array.minimum[i] = -50.0f;
    second.array.maximum[i] = 200.0f + i;
  }
  // The second member fires 180 degrees later: it is read 4 theta indices earlier.
  const GroupTraceMember members[] = {{&first.array, theta_sample.data(), 32, 10.0f},
                                      {&second.array, theta_sample.data(), 32, 190.0f},
                                      {nullptr, theta_sample.data(), 32, 0.0f}};  // no statistics: no say
  Calculate_Group_Trace_Statistics(&trace.array, sample_theta.data(), kSamples, members, 3, 8, 4);
  for (uint32_t i = 0; i < kSamples; ++i) {
    const uint32_t other = (i + kSamples - 4) % kSamples;
    EXPECT_FLOAT_EQ(trace.array.values[i], i + 100.0f + other) << i;
    EXPECT_FLOAT_EQ(trace.array.mean[i], (i + 100.0f + other) / 2) << i;
    EXPECT_EQ(trace.array.minimum[i], -50.0f);
    EXPECT_EQ(trace.array.maximum[i], 200.0f + other);
    EXPECT_EQ(trace.array.std_dev[i], 0);
  }
}

TEST(LinearFit, ExactLineAndDegenerateAbscissa) {
  const float x[] = {0, 1, 2}, y[] = {1, 3, 5};
  float intercept = kSentinel, slope = kSentinel;
  EXPECT_EQ(Linear_Fit(3, x, y, &intercept, &slope), 1);
  EXPECT_FLOAT_EQ(intercept, 1);
  EXPECT_FLOAT_EQ(slope, 2);

  const float same[] = {2, 2, 2};
  EXPECT_EQ(Linear_Fit(3, same, y, &intercept, &slope), 0);
  EXPECT_EQ(intercept, 0);
  EXPECT_EQ(slope, 0);

  intercept = slope = kSentinel;
  EXPECT_EQ(Linear_Fit(0, x, y, &intercept, &slope), 0);
  EXPECT_EQ(Linear_Fit(3, nullptr, y, &intercept, &slope), 0);
  EXPECT_EQ(intercept, kSentinel);
}

TEST(Fits, MatchNumpyPolyfit) {
  const auto x = AsFloats(Reference().at("fit_x"));
  const auto y = AsFloats(Reference().at("fit_y"));
  const auto& line = Reference().at("linear_fit");
  const auto& parabola = Reference().at("quadratic_fit");
  float a0, a1, a2;
  ASSERT_EQ(Linear_Fit(x.size(), x.data(), y.data(), &a0, &a1), 1);
  EXPECT_NEAR(a0, line[0], 1e-5);
  EXPECT_NEAR(a1, line[1], 1e-5);
  ASSERT_EQ(Quadratic_Fit(x.size(), x.data(), y.data(), &a0, &a1, &a2), 1);
  EXPECT_NEAR(a0, parabola[0], 1e-5);
  EXPECT_NEAR(a1, parabola[1], 1e-5);
  EXPECT_NEAR(a2, parabola[2], 1e-6);
}

TEST(QuadraticFit, ExactParabolaAndDegenerateAbscissa) {
  const float x[] = {-1, 0, 1, 2}, y[] = {6, 3, 2, 3};  // 3 - 2x + x^2
  float a0, a1, a2;
  EXPECT_EQ(Quadratic_Fit(4, x, y, &a0, &a1, &a2), 1);
  EXPECT_NEAR(a0, 3, 1e-6);
  EXPECT_NEAR(a1, -2, 1e-6);
  EXPECT_NEAR(a2, 1, 1e-6);
  const float two_x[] = {1, 1, 2, 2};  // two distinct abscissae cannot fix a parabola
  EXPECT_EQ(Quadratic_Fit(4, two_x, y, &a0, &a1, &a2), 0);
  EXPECT_EQ(a0, 0);
  EXPECT_EQ(a1, 0);
  EXPECT_EQ(a2, 0);
}

TEST(InterpolateTable, InterpolatesAndClamps) {
  const float x[] = {0, 10, 20}, y[] = {0, 100, 50};
  struct Case {
    float at, want;
  } cases[] = {{2.5f, 25}, {-5, 0}, {50, 50}, {10, 100}, {15, 75}, {0, 0}, {20, 50}};
  for (auto c : cases) EXPECT_FLOAT_EQ(Interpolate_Table(x, y, 3, c.at), c.want) << c.at;
  EXPECT_EQ(Interpolate_Table(x, y, 1, 7), 0);
  EXPECT_EQ(Interpolate_Table(nullptr, y, 3, 7), 0);
}

TEST(Scans, AgreeWithASequentialScanForEveryLength) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> value(-100, 100);
  for (uint32_t n = 1; n <= 9; ++n) {
    std::vector<float> v(n);
    for (float& x : v) x = value(random);
    const auto [low, high] = std::minmax_element(v.begin(), v.end());
    float got_low = kSentinel, got_high = kSentinel;
    EXPECT_EQ(Min_Max(v.data(), n, &got_low, &got_high), n);
    EXPECT_EQ(got_low, *low);
    EXPECT_EQ(got_high, *high);
    EXPECT_EQ(Min_Value(v.data(), n), *low);
    EXPECT_EQ(Max_Value(v.data(), n), *high);
    EXPECT_EQ(Sum_Values(v.data(), n), std::accumulate(v.begin(), v.end(), 0.0f));
  }
  float low = kSentinel;
  EXPECT_EQ(Min_Max(nullptr, 3, &low, nullptr), 3u);
  EXPECT_EQ(low, 0);
  EXPECT_EQ(Max_Value(nullptr, 3), 0);
  EXPECT_EQ(Min_Value(nullptr, 0), 0);
  EXPECT_EQ(Sum_Values(nullptr, 4), 0);
}

TEST(Scans, StridedDoubles) {
  const double v[] = {9, 5, -1, 5, 7, 5, -3, 5, 2};
  double low = 1, high = 1;
  Min_Max_Strided(v, 4, &low, &high, 0, 2);  // 9, -1, 7, -3
  EXPECT_EQ(low, -3);
  EXPECT_EQ(high, 9);
  Min_Max_Strided(v, 4, &low, &high, 1, 2);  // the fives
  EXPECT_EQ(low, 5);
  EXPECT_EQ(high, 5);
  Min_Max_Strided(v, 0, &low, &high, 0, 1);
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 0);
}

TEST(Median, EvenOddAndSingle) {
  float v[] = {3, 1, 2, 4};
  EXPECT_FLOAT_EQ(Median(v, 4), 2.5f);
  EXPECT_TRUE(std::is_sorted(std::begin(v), std::end(v)));
  float odd[] = {5, -2, 9, 0, 1};
  EXPECT_EQ(Median(odd, 5), 1);
  float one = 7;
  EXPECT_EQ(Median(&one, 1), 7);
  EXPECT_NEAR(Median(AsFloats(Reference().at("values")).data(), 200), Reference().at("values_statistics")[7], 1e-5);
}

TEST(SortFloats, AscendingWithSignedZerosInOrder) {
  std::vector<float> v{3.5f, -0.0f, -7, 0.0f, 1e-30f, -1e-30f, 2, -7, FLT_MAX, -FLT_MAX, 0.0f, -0.0f};
  Sort_Floats(v.data(), v.size());
  EXPECT_TRUE(std::is_sorted(v.begin(), v.end()));
  const auto zero = std::find(v.begin(), v.end(), 0.0f);
  ASSERT_EQ(std::count(v.begin(), v.end(), 0.0f), 4);
  EXPECT_TRUE(std::signbit(zero[0]) && std::signbit(zero[1]));
  EXPECT_FALSE(std::signbit(zero[2]) || std::signbit(zero[3]));

  std::mt19937 random(3);
  std::normal_distribution<float> value(0, 1000);
  std::vector<float> many(5000);
  for (float& x : many) x = value(random);
  std::vector<float> want = many;
  std::sort(want.begin(), want.end());
  Sort_Floats(many.data(), many.size());
  EXPECT_EQ(many, want);
}

TEST(SortIndex, AscendingStableAndDescending) {
  const float v[] = {2.0f, -1.0f, 2.0f, -3.0f};
  uint32_t index[4];
  Sort_Index(v, index, 4, 1);
  EXPECT_EQ(std::vector<uint32_t>(index, index + 4), (std::vector<uint32_t>{3, 1, 0, 2}));
  Sort_Index(v, index, 4, kSortDescending);
  EXPECT_EQ(std::vector<uint32_t>(index, index + 4), (std::vector<uint32_t>{2, 0, 1, 3}));

  const auto values = AsFloats(Reference().at("sort_values"));
  const auto& want = Reference().at("sort_index");
  std::vector<uint32_t> got(values.size());
  Sort_Index(values.data(), got.data(), values.size(), 1);
  EXPECT_EQ(got, std::vector<uint32_t>(want.begin(), want.end()));
}

TEST(SortRingWindowIndex, StartsWithTheOldestRingEntries) {
  const float zeros[10] = {};
  uint32_t index[4];
  Sort_Ring_Window_Index(zeros, index, 10, 2, 4, 1);
  EXPECT_EQ(std::vector<uint32_t>(index, index + 4), (std::vector<uint32_t>{8, 9, 0, 1}));

  const float v[10] = {5, 1, 0, 0, 0, 0, 0, 0, 4, 2};  // window 8, 9, 0, 1 holds 4, 2, 5, 1
  Sort_Ring_Window_Index(v, index, 10, 12, 4, 1);
  EXPECT_EQ(std::vector<uint32_t>(index, index + 4), (std::vector<uint32_t>{1, 9, 8, 0}));
  Sort_Ring_Window_Index(v, index, 10, 2, 4, kSortDescending);
  EXPECT_EQ(std::vector<uint32_t>(index, index + 4), (std::vector<uint32_t>{0, 8, 9, 1}));

  uint32_t untouched[4] = {7, 7, 7, 7};
  Sort_Ring_Window_Index(v, untouched, 3, 2, 4, 1);  // window larger than the ring
  Sort_Ring_Window_Index(v, untouched, 0, 2, 0, 1);
  EXPECT_EQ(untouched[0], 7u);
}

TEST(SortValues, SortsTheCyclesBeforeTheDisplayCount) {
  const float v[10] = {5, 1, 0, 0, 0, 0, 0, 0, 4, 2};  // display count 2: cycles 8, 9, 0, 1
  uint32_t index[4];
  Sort_Values(v, index, 10, 2, 4, kSortDescending);
  EXPECT_EQ(std::vector<uint32_t>(index, index + 4), (std::vector<uint32_t>{0, 8, 9, 1}));
  // A ring smaller than the window, an empty ring or no cycles leave the permutation alone.
  uint32_t untouched[4] = {7, 7, 7, 7};
  Sort_Values(v, untouched, 3, 2, 4, 1);
  Sort_Values(v, untouched, 0, 2, 4, 1);
  Sort_Values(v, untouched, 10, 2, 0, 1);
  EXPECT_EQ(std::vector<uint32_t>(untouched, untouched + 4), (std::vector<uint32_t>{7, 7, 7, 7}));
}
