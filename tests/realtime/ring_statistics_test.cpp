// Statistics over windows of the live cycle ring, against closed forms and double-precision
// reference sums.
#include "realtime/ring_statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

#include "analysis/analysis_collection.h"
#include "analysis/analysis_type_ids.h"
#include "tests/support/live_structures.h"
#include "tests/support/log_capture.h"
#include "tests/support/simulated_daq_config.h"

namespace {

using kordal::realtime::CalculateBinnedStatistics;
using kordal::realtime::CalculateChannelStatistics;
using kordal::realtime::CalculateCrankAngleStatistics;
using kordal::realtime::CalculateValueStatistics;
using kordal::realtime::StatisticsWindow;
using kordal::realtime::WindowStart;

// Builds a structure whose ring has no buffer cycles, so that the slots 0 to cycles - 1 can all
// belong to a window. Settings beyond these two keep what DAQStructure gives them, and a test that
// needs more of them sets them itself.
std::unique_ptr<DAQStructure> Ring(uint32_t cycles) {
  auto daq = std::make_unique<DAQStructure>();
  daq->cycles = cycles;
  daq->buffer_cycles = 0;
  return daq;
}

// Five arrays of n floats.
struct Arrays {
  // The fill of -1 marks elements that no calculation has touched. An empty bin is written as 0,
  // so the tests can tell "written as empty" from "left alone".
  explicit Arrays(uint32_t n) : sum(n, -1.0f), mean(n, -1.0f), low(n, -1.0f), high(n, -1.0f), dev(n, -1.0f) {
    // The record holds raw pointers into the five vectors, in the field order of StatisticsArray.
    // They stay good while the vectors keep their size and the object is not copied; a copy's
    // record would still point at the vectors of the source.
    record = {sum.data(), mean.data(), low.data(), high.data(), dev.data()};
  }
  std::vector<float> sum, mean, low, high, dev;
  StatisticsArray record;
};

// Statistics of a plain list, in double precision.
struct Reference {
  // Needs at least two values that are not all equal: with one value n - 1 is 0, and with no
  // spread the shape figures divide by an sd of 0. For 2, 4, 6 it gives mean 4, sd sqrt(8 / 2) =
  // 2, skew 0 and kurt 32 / 2 / 16 - 3 = -2.
  explicit Reference(const std::vector<double>& v) {
    n = v.size();
    mean = std::accumulate(v.begin(), v.end(), 0.0) / n;
    double s2 = 0, s3 = 0, s4 = 0;
    for (double x : v) {
      s2 += (x - mean) * (x - mean);
      s3 += std::pow(x - mean, 3);
      s4 += std::pow(x - mean, 4);
    }
    sd = std::sqrt(s2 / (n - 1));
    // The third and fourth moments divide by n - 1 as well, not by n. The calculations under test
    // use the same convention, and with another divisor the comparisons would fail for small
    // windows.
    skew = s3 / (n - 1) / std::pow(sd, 3);
    kurt = s4 / (n - 1) / std::pow(sd, 4) - 3.0;
  }
  size_t n;
  double mean, sd, skew, kurt;
};

TEST(WindowStartTest, ClipsAtSlotZeroUntilTheRingHasWrapped) {
  // After a wrap the start is slot + 1 - window, plus the ring length if that is negative: slot 3
  // with window 10 in a ring of 100 gives -6, hence 94. Before the wrap the slots above the
  // current one hold no cycles yet, so the start is held at 0. A window of 0 counts as one cycle
  // and starts at the slot itself; one of 50 in a ring of 10 shrinks to 10 and starts at 3 + 1 =
  // 4, the oldest slot.
  struct Case {
    uint32_t slot, window, ring;
    bool wrapped;
    uint32_t start;
  } cases[] = {
      {4, 10, 100, false, 0}, {3, 10, 100, true, 94}, {2, 5, 10, false, 0}, {2, 5, 10, true, 8}, {9, 5, 10, false, 5},
      {7, 1, 10, true, 7},    {3, 0, 10, true, 3},    {3, 50, 10, true, 4},  // longer than the ring
  };
  for (const Case& c : cases)
    EXPECT_EQ(WindowStart(c.slot, c.window, c.ring, c.wrapped), c.start) << c.slot << " " << c.window;
}

// The buffer cycles of the ring stay out of every window: the producers write there while a
// window's last cycle is being read.
TEST(WindowStartTest, TheWindowLeavesOutTheBufferCycles) {
  // The setting is held between 1 and the number of cycles: 25 and 100 both become 20 although 5
  // buffer cycles exist on top, and 0 becomes 1. With no ordinary cycles the buffer count takes
  // over as the limit, so a setting of 9 gives 4.
  struct Case {
    uint32_t cycles, buffer, setting, window;
  } cases[] = {
      {20, 5, 10, 10}, {20, 5, 20, 20}, {20, 5, 25, 20}, {20, 5, 100, 20},
      {20, 5, 0, 1},   {20, 0, 30, 20}, {0, 4, 9, 4},    // a ring of buffer cycles only
  };
  for (const Case& c : cases) {
    DAQStructure daq;
    daq.cycles = c.cycles;
    daq.buffer_cycles = c.buffer;
    daq.stats_cycles = c.setting;
    EXPECT_EQ(StatisticsWindow(daq), c.window) << c.cycles << " + " << c.buffer << ", " << c.setting;
  }
}

TEST(ValueStatisticsTest, TwoFourSixInFractionUnits) {
  auto daq = Ring(10);
  // Slots 3 to 9 are zero. A window that ran past its end slot 2 would pull the minimum down to 0
  // and change the mean.
  const float values[10] = {2, 4, 6};
  CycleStatistics s{};
  CalculateValueStatistics(*daq, &s, values, 0, 2, STATS_RATIO);
  EXPECT_FLOAT_EQ(s.sum, 12.0f);
  EXPECT_FLOAT_EQ(s.mean, 4.0f);
  EXPECT_FLOAT_EQ(s.minimum, 2.0f);
  EXPECT_FLOAT_EQ(s.maximum, 6.0f);
  EXPECT_FLOAT_EQ(s.std_dev, 2.0f);
  EXPECT_FLOAT_EQ(s.range, 4.0f);
  // The lowest value over the mean, 2 / 4. The cov below is std_dev over mean, also 2 / 4; both
  // are plain fractions under STATS_RATIO.
  EXPECT_FLOAT_EQ(s.lnv, 0.5f);
  EXPECT_FLOAT_EQ(s.cov, 0.5f);
  EXPECT_FLOAT_EQ(s.skewness, 0.0f);
  // The fourth powers of the deviations -2, 0, 2 add up to 32; 32 / 2 / 2^4 is 1, less 3 gives -2.
  // Three evenly spaced values give this figure whatever their spacing.
  EXPECT_FLOAT_EQ(s.kurtosis, -2.0f);
}

// Windows in which a divisor vanishes, be it the mean, the spread or n - 1. The results must be
// fixed numbers rather than NaN: lnv becomes a full 1 or 100 depending on the units, and cov
// becomes 0.
TEST(ValueStatisticsTest, DegenerateWindows) {
  auto daq = Ring(10);
  struct Case {
    std::vector<float> values;
    uint32_t end;
    int32_t units;
    float mean, lnv;
  } cases[] = {
      {{7.5f}, 0, STATS_RATIO, 7.5f, 1.0f},         // one cycle
      {{7.5f}, 0, STATS_PERCENT, 7.5f, 100.0f},     // one cycle, percent
      {{3, 3, 3, 3}, 3, STATS_RATIO, 3.0f, 1.0f},   // all equal
      {{0, 0, 0}, 2, STATS_PERCENT, 0.0f, 100.0f},  // all zero
      {{-2, 0, 2}, 2, STATS_RATIO, 0.0f, 1.0f},     // mean 0 with spread: no division
  };
  for (const Case& c : cases) {
    // The 99 in the slots behind the window would show up in the mean if the calculation read past
    // the end slot.
    std::vector<float> ring(10, 99.0f);
    std::copy(c.values.begin(), c.values.end(), ring.begin());
    CycleStatistics s{};
    CalculateValueStatistics(*daq, &s, ring.data(), 0, c.end, c.units);
    EXPECT_FLOAT_EQ(s.mean, c.mean);
    EXPECT_FLOAT_EQ(s.lnv, c.lnv);
    EXPECT_FLOAT_EQ(s.cov, 0.0f);
    // Leaves out the case -2, 0, 2, which has a real spread although its mean is 0. The size is
    // tested first because a one-value list has no values[1].
    if (c.values.size() == 1 || c.values[0] == c.values[1]) {
      EXPECT_FLOAT_EQ(s.std_dev, 0.0f);
      EXPECT_FLOAT_EQ(s.skewness, 0.0f);
      EXPECT_FLOAT_EQ(s.kurtosis, 0.0f);
      EXPECT_FLOAT_EQ(s.range, 0.0f);
    }
  }
}

TEST(ValueStatisticsTest, WrappedWindowReadsTheRingEndThenItsStart) {
  auto daq = Ring(100);
  std::vector<float> ring(100);
  // The sine plus a sawtooth of period 7 makes the window uneven, with skewness and kurtosis that
  // depend on which slots are read. A window shifted by one slot would therefore miss the
  // reference.
  for (uint32_t i = 0; i < 100; ++i) ring[i] = static_cast<float>(std::sin(i * 0.7) * 10.0 + 50.0 + (i % 7));
  const uint32_t start = WindowStart(3, 10, 100, true);
  ASSERT_EQ(start, 94u);
  // The same ten cycles in time order, collected without the code under test: six from slots 94 to
  // 99, then four from slots 0 to 3.
  std::vector<double> window;
  for (uint32_t i = 94; i < 100; ++i) window.push_back(ring[i]);
  for (uint32_t i = 0; i <= 3; ++i) window.push_back(ring[i]);
  const Reference r(window);
  CycleStatistics s{};
  CalculateValueStatistics(*daq, &s, ring.data(), start, 3, STATS_PERCENT);
  EXPECT_NEAR(s.mean, r.mean, 1e-4);
  EXPECT_NEAR(s.std_dev, r.sd, 1e-4);
  EXPECT_NEAR(s.skewness, r.skew, 1e-4);
  EXPECT_NEAR(s.kurtosis, r.kurt, 1e-4);
  // In percent the value is a hundred times the fraction, so its rounding error grows too and the
  // tolerance is wider than for the figures above.
  EXPECT_NEAR(s.cov, r.sd / r.mean * 100.0, 1e-3);
  EXPECT_FLOAT_EQ(s.minimum, *std::min_element(window.begin(), window.end()));

  // The statistics thread names a window from its running cycle number: cycle 150 of the
  // run lies in slot 50, and its window starts at 141, that is slot 41.
  CycleStatistics t{}, u{};
  // The start may exceed the ring length and the end slot; it is taken modulo the ring, here 141 -
  // 100 = 41. Slots 41 to 50 are ten cycles, the same window as in the next call.
  CalculateValueStatistics(*daq, &t, ring.data(), 141, 50, STATS_PERCENT);
  CalculateValueStatistics(*daq, &u, ring.data(), 41, 50, STATS_PERCENT);
  EXPECT_FLOAT_EQ(t.mean, u.mean);
  EXPECT_FLOAT_EQ(t.std_dev, u.std_dev);
  // Two results left at zero would also agree with each other. A spread other than 0 shows that
  // the window was really read.
  EXPECT_NE(t.std_dev, 0.0f);
}

TEST(CrankAngleStatisticsTest, PerPointOverTheWindow) {
  auto daq = Ring(6);
  const uint32_t points = 3;
  // Traces lie cycle after cycle, so point i of slot c is at c * points + i. The squares of the
  // slot number make each slot's contribution distinct, and the term 10 * i does the same for the
  // points.
  std::vector<float> traces(6 * points);
  for (uint32_t c = 0; c < 6; ++c)
    for (uint32_t i = 0; i < points; ++i) traces[c * points + i] = static_cast<float>(c * c + 10 * i);
  Arrays out(points);
  // Window of slot 1 after a wrap with L = 3: slots 5, 0, 1.
  CalculateCrankAngleStatistics(*daq, &out.record, traces.data(), points, 5, 1);
  for (uint32_t i = 0; i < points; ++i) {
    // Slots 5, 0 and 1 contribute 25, 0 and 1 plus the point's offset. The lowest value thus comes
    // from the middle cycle of the window and the highest from its first, the one before the
    // ring's end.
    const Reference r({25.0 + 10 * i, 0.0 + 10 * i, 1.0 + 10 * i});
    EXPECT_NEAR(out.mean[i], r.mean, 1e-5);
    EXPECT_NEAR(out.dev[i], r.sd, 1e-5);
    EXPECT_FLOAT_EQ(out.low[i], 10.0f * i);
    EXPECT_FLOAT_EQ(out.high[i], 25.0f + 10.0f * i);
    EXPECT_FLOAT_EQ(out.sum[i], -1.0f);  // not written
  }
  // One cycle: no spread.
  CalculateCrankAngleStatistics(*daq, &out.record, traces.data(), points, 4, 4);
  // Slot 4, point 2: 4 * 4 + 10 * 2 = 36.
  EXPECT_FLOAT_EQ(out.mean[2], 36.0f);
  EXPECT_FLOAT_EQ(out.dev[2], 0.0f);
}

// A spectrum whose x rises 0, 1, ... 10 and whose y is 2x + 1 (+ the slot number).
struct Spectrum {
  // Each slot carries its own copy of the x values beside its y values. Because y is linear in x,
  // interpolation between two points gives exactly 2x + 1 + slot, and the expected bins need no
  // tolerance beyond float rounding. The step scales x, so the last point lies at 10 * step.
  explicit Spectrum(uint32_t slots, float step = 1.0f) {
    for (uint32_t s = 0; s < slots; ++s) {
      for (uint32_t i = 0; i < kPoints; ++i) {
        x.push_back(i * step);
        y.push_back(2.0f * i * step + 1.0f + s);
      }
    }
  }
  static constexpr uint32_t kPoints = 11;
  std::vector<float> x, y;
};

TEST(BinnedStatisticsTest, SixBinsFromZeroToFive) {
  auto daq = Ring(4);
  // A resolution of 1 up to a maximum of 5 gives the bins 0, 1, ... 5, six in all. The output
  // arrays have eight elements, which leaves two to show that nothing is written behind the grid.
  daq->analysis_config.fft_stats_resolution = 1.0f;
  daq->analysis_config.fft_stats_maximum = 5.0f;
  const Spectrum s(4, 0.5f);  // x 0, 0.5, ... 5: grid frequencies fall on points and between
  Arrays out(8);
  // The window covers slots 0 to 2 of four. Slot 3 is filled as well, and would raise the highest
  // values by 1 if it were read.
  CalculateBinnedStatistics(*daq, &out.record, 8, s.y.data(), s.x.data(), kordal::realtime::kUnitsFrequency,
                            Spectrum::kPoints, 0, 2);
  for (uint32_t b = 0; b < 5; ++b) {
    // y = 2b + 1 + slot over slots 0, 1, 2.
    EXPECT_FLOAT_EQ(out.mean[b], 2.0f * b + 2.0f) << b;
    EXPECT_FLOAT_EQ(out.low[b], 2.0f * b + 1.0f) << b;
    EXPECT_FLOAT_EQ(out.high[b], 2.0f * b + 3.0f) << b;
    // The three slots differ by 1 in each bin, for example 1, 2, 3 in bin 0, so the sample
    // deviation is 1.
    EXPECT_FLOAT_EQ(out.dev[b], 1.0f) << b;
  }
  // 5 Hz is the last point's x: it starts no segment, so the bin stays empty.
  EXPECT_FLOAT_EQ(out.mean[5], 0.0f);
  EXPECT_FLOAT_EQ(out.dev[5], 0.0f);
  EXPECT_FLOAT_EQ(out.mean[6], -1.0f);  // beyond the grid: untouched
}

TEST(BinnedStatisticsTest, InterpolatesBetweenPointsAndEmptiesBinsPastTheSpectrum) {
  auto daq = Ring(2);
  daq->analysis_config.fft_stats_resolution = 1.0f;
  daq->analysis_config.fft_stats_maximum = 20.0f;
  const Spectrum s(2, 1.5f);  // x 0 .. 15 in steps of 1.5
  Arrays out(21);
  CalculateBinnedStatistics(*daq, &out.record, 21, s.y.data(), s.x.data(), kordal::realtime::kUnitsFrequency,
                            Spectrum::kPoints, 0, 0);
  // Most grid frequencies lie between points. Bin 1 falls between x = 0 with y = 1 and x = 1.5
  // with y = 4, which gives 1 + 3 * 1 / 1.5 = 3.
  for (uint32_t b = 0; b < 15; ++b) EXPECT_FLOAT_EQ(out.mean[b], 2.0f * b + 1.0f) << b;
  // Bin 15 sits on the last point, which starts no segment, and bins 16 to 20 lie behind it. They
  // are set to 0 rather than left at -1, so no figures from an earlier spectrum can remain in
  // them.
  for (uint32_t b = 15; b <= 20; ++b) {
    EXPECT_FLOAT_EQ(out.mean[b], 0.0f) << b;
    EXPECT_FLOAT_EQ(out.low[b], 0.0f) << b;
    EXPECT_FLOAT_EQ(out.high[b], 0.0f) << b;
  }
}

TEST(BinnedStatisticsTest, HertzSpectraUseAFiftyTimesWiderGridAndTheArrayBoundsTheBins) {
  auto daq = Ring(1);
  daq->analysis_config.fft_stats_resolution = 1.0f;
  daq->analysis_config.fft_stats_maximum = 5.0f;
  const Spectrum s(1, 50.0f);  // x 0, 50, ... 500
  Arrays out(6);
  CalculateBinnedStatistics(*daq, &out.record, 6, s.y.data(), s.x.data(), kordal::realtime::kUnitsHertz,
                            Spectrum::kPoints, 0, 0);
  // The same settings as for a grid of 0 to 5 now mean 0, 50, ... 250, so bin b reads y at x =
  // 50b, which is 2 * 50b + 1.
  for (uint32_t b = 0; b < 5; ++b) EXPECT_FLOAT_EQ(out.mean[b], 100.0f * b + 1.0f) << b;
  // Holds one element more than the length of 2 passed below. That element must keep its -1,
  // although the grid itself would go on to further bins.
  Arrays small(3);
  CalculateBinnedStatistics(*daq, &small.record, 2, s.y.data(), s.x.data(), kordal::realtime::kUnitsHertz,
                            Spectrum::kPoints, 0, 0);
  EXPECT_FLOAT_EQ(small.mean[1], 101.0f);
  EXPECT_FLOAT_EQ(small.mean[2], -1.0f);
}

// A statistics group of `members` channels over one cycle-value result (type 0) in a ring.
class GroupFixture {
 public:
  // Wires up raw pointers between the members of this object. The vectors get their final size
  // before their addresses are taken, and must not be resized later; the object itself has to stay
  // where it is, since group_ and collection_ point into it.
  GroupFixture(uint32_t members, uint32_t ring) : daq_(Ring(ring)), ring_(ring) {
    configs_.resize(members);
    results_.resize(members);
    data_.assign(members, std::vector<float>(ring, 0.0f));
    // State 4 makes each member store its result, so all of them contribute until a test lowers a
    // state.
    states_.assign(members, 4);
    type_statistics_.resize(members);
    for (uint32_t m = 0; m < members; ++m) {
      results_[m].abscissa.type = ABSCISSA_CYCLE;
      results_[m].data = data_[m].data();
      AnalysisConfig& c = configs_[m];
      c.channel = m;
      // A config reads its states, results and statistics as arrays indexed by type. With a single
      // type, the address of one element serves as the whole array.
      c.requested = &states_[m];
      c.results = &results_[m];
      c.cycle_statistics = &type_statistics_[m];
      c.number_of_types = 1;
      member_index_.push_back(m);
    }
    series_ = std::make_unique<Arrays>(ring);
    group_.number_of_members = members;
    group_.members = member_index_.data();
    group_.number_of_types = 1;
    group_.member_statistics = &cycle_;
    group_.mean_statistics = &cycle_sum_;
    group_.within_statistics = &cylinder_means_;
    group_.pooled_statistics = &engine_mean_;
    group_.cycle_series = &series_->record;
    group_.series_length = ring;
    collection_.configs = configs_.data();
    collection_.number_of_configs = members;
    collection_.groups = &group_;
    collection_.number_of_groups = 1;
    file_.number_of_channels = members;
  }
  // Without a state nothing is carried from one call to the next. The members' own window
  // statistics in type_statistics_ are not computed here: a test that asks for engine statistics
  // has to fill them first.
  void Calculate(uint32_t flags, uint32_t start, uint32_t end, int32_t units = STATS_RATIO,
                 kordal::realtime::GroupStatisticsState* state = nullptr) {
    daq_->realtime_stats = flags;
    CalculateChannelStatistics(*daq_, &file_, &collection_, start, end, units, state);
  }

  std::unique_ptr<DAQStructure> daq_;
  uint32_t ring_;
  std::vector<AnalysisConfig> configs_;
  std::vector<ChannelData> results_;
  std::vector<std::vector<float>> data_;
  std::vector<uint8_t> states_;
  std::vector<CycleStatistics> type_statistics_;
  std::vector<uint32_t> member_index_;
  std::unique_ptr<Arrays> series_;
  // Zeroed, so that a record the flags did not ask for, or a field that is not written, reads as
  // 0.
  CycleStatistics cycle_{}, cycle_sum_{}, cylinder_means_{}, engine_mean_{};
  StatisticsGroup group_{};
  AnalysisCollection collection_{};
  FileData file_{};
};

TEST(ChannelStatisticsTest, CycleAndCycleSumStatisticsAcrossThreeMembers) {
  GroupFixture g(3, 10);
  for (uint32_t c = 0; c < 10; ++c)
    for (uint32_t m = 0; m < 3; ++m) g.data_[m][c] = static_cast<float>(1 + m * 2 + c);  // 1+c, 3+c, 5+c
  // Runs cycle by cycle as the live system does, so by cycle 4 the group sums of all five cycles
  // in the window have been calculated.
  for (uint32_t c = 0; c <= 4; ++c) g.Calculate(STATS_CYCLE, 0, c);
  // Cycle 4: members 5, 7, 9.
  EXPECT_FLOAT_EQ(g.cycle_.sum, 21.0f);
  EXPECT_FLOAT_EQ(g.cycle_.mean, 7.0f);
  EXPECT_FLOAT_EQ(g.cycle_.std_dev, 2.0f);
  EXPECT_FLOAT_EQ(g.cycle_.kurtosis, -2.0f);
  EXPECT_FLOAT_EQ(g.cycle_.lnv, 5.0f / 7.0f);
  // The sums 9, 12, 15, 18, 21 of cycles 0 to 4.
  const Reference sums({9, 12, 15, 18, 21});
  // The series keeps one entry per slot. Its sum is that of the members in this cycle, while mean,
  // low and high describe the sums over the window: 75 / 5 = 15 between 9 and 21, not the members'
  // mean of 7.
  EXPECT_FLOAT_EQ(g.series_->sum[4], 21.0f);
  EXPECT_FLOAT_EQ(g.cycle_sum_.mean, sums.mean);
  EXPECT_NEAR(g.cycle_sum_.std_dev, sums.sd, 1e-5);
  EXPECT_FLOAT_EQ(g.series_->mean[4], 15.0f);
  EXPECT_FLOAT_EQ(g.series_->low[4], 9.0f);
  EXPECT_FLOAT_EQ(g.series_->high[4], 21.0f);
  EXPECT_FLOAT_EQ(g.cylinder_means_.mean, 0.0f);  // not asked for
}

TEST(ChannelStatisticsTest, MeansDivideByTheContributingMembersAndUndefinedShapesAreZero) {
  GroupFixture g(3, 10);
  g.data_[0][2] = 4.0f;
  g.data_[1][2] = 8.0f;
  // Large enough to show in the sum, the mean and the maximum if this member were counted. With it
  // left out the mean is 12 / 2 = 6; dividing by the group size would give 4.
  g.data_[2][2] = 1000.0f;
  g.states_[2] = 1;  // computed, not stored: no value of its own
  g.Calculate(STATS_CYCLE, 0, 2);
  EXPECT_FLOAT_EQ(g.cycle_.sum, 12.0f);
  EXPECT_FLOAT_EQ(g.cycle_.mean, 6.0f);
  EXPECT_FLOAT_EQ(g.cycle_.maximum, 8.0f);

  // Member 0 alone: no spread, and no left-over sums in the shape fields.
  g.states_[1] = 2;
  g.data_[0][3] = 4.0f;
  g.Calculate(STATS_CYCLE, 0, 3);
  EXPECT_FLOAT_EQ(g.cycle_.mean, 4.0f);
  EXPECT_FLOAT_EQ(g.cycle_.std_dev, 0.0f);
  EXPECT_FLOAT_EQ(g.cycle_.skewness, 0.0f);
  EXPECT_FLOAT_EQ(g.cycle_.kurtosis, 0.0f);

  // A first member that does not store the result: the group has none.
  g.states_[0] = 3;
  // Clears the mean of 4 left by the call before, which would otherwise hide whether this call
  // produced a figure.
  g.cycle_ = {};
  g.states_[0] = 2;
  g.Calculate(STATS_CYCLE, 0, 3);
  EXPECT_FLOAT_EQ(g.cycle_.mean, 0.0f);
}

TEST(ChannelStatisticsTest, EngineStatisticsAboutTheCylinderMeansAndAboutTheEngineMean) {
  GroupFixture g(2, 4);
  // The means are 16 / 4 = 4 and 56 / 4 = 14. They lie far apart, so the spread about each
  // member's own mean differs clearly from the spread about the common mean.
  const float a[4] = {1, 3, 5, 7}, b[4] = {10, 12, 14, 20};
  std::copy(a, a + 4, g.data_[0].begin());
  std::copy(b, b + 4, g.data_[1].begin());
  // The members' own window statistics, as their analysis threads leave them.
  for (uint32_t m = 0; m < 2; ++m)
    CalculateValueStatistics(*g.daq_, &g.type_statistics_[m], g.data_[m].data(), 0, 3, 1);
  // Has to follow the loop above, because the cylinder means are taken from the members'
  // statistics records.
  g.Calculate(STATS_ENGINE_CYLINDER_MEANS | STATS_ENGINE_MEAN, 0, 3);

  // About each cylinder's own mean (4 and 14): deviations -3 -1 1 3 and -4 -2 0 6, over 8 - 1.
  const double within = std::sqrt((9 + 1 + 1 + 9 + 16 + 4 + 0 + 36) / 7.0);
  // The mean of the two cylinder means, (4 + 14) / 2. The squared deviations within the cylinders
  // add up to 76, so the std_dev is sqrt(76 / 7), about 3.30.
  EXPECT_FLOAT_EQ(g.cylinder_means_.mean, 9.0f);
  EXPECT_NEAR(g.cylinder_means_.std_dev, within, 1e-5);
  EXPECT_NEAR(g.cylinder_means_.cov, within / 9.0, 1e-6);
  EXPECT_FLOAT_EQ(g.cylinder_means_.minimum, 0.0f);  // not written

  // About the engine mean 9: every value of both members.
  std::vector<double> all(a, a + 4);
  all.insert(all.end(), b, b + 4);
  // About 9 the squares add up to 120 for the first member and 156 for the second. sqrt(276 / 7)
  // is about 6.28, larger than the figure within the cylinders because the distance between the
  // two means now counts.
  double s2 = 0, s3 = 0;
  for (double v : all) {
    s2 += (v - 9) * (v - 9);
    s3 += std::pow(v - 9, 3);
  }
  const double sd = std::sqrt(s2 / 7.0);
  EXPECT_FLOAT_EQ(g.engine_mean_.mean, 9.0f);
  EXPECT_NEAR(g.engine_mean_.std_dev, sd, 1e-5);
  EXPECT_NEAR(g.engine_mean_.skewness, s3 / 7.0 / (sd * sd * sd), 1e-5);
  EXPECT_FLOAT_EQ(g.engine_mean_.minimum, 1.0f);
  EXPECT_FLOAT_EQ(g.engine_mean_.maximum, 20.0f);
  EXPECT_FLOAT_EQ(g.engine_mean_.lnv, 1.0f / 9.0f);
}

TEST(ChannelStatisticsTest, OneMemberGroupHasNoSpread) {
  GroupFixture g(1, 5);
  for (uint32_t c = 0; c < 5; ++c) g.data_[0][c] = 2.0f + c;
  // The window 2, 3, 4, 5, 6 has mean 4, while the current cycle holds 6. The two numbers tell
  // below which figures come from the cycle and which from the window.
  CalculateValueStatistics(*g.daq_, &g.type_statistics_[0], g.data_[0].data(), 0, 4, STATS_PERCENT);
  g.Calculate(STATS_CYCLE | STATS_ENGINE_CYLINDER_MEANS | STATS_ENGINE_MEAN, 0, 4, STATS_PERCENT);
  // With one member both records describe the current cycle alone, so even the cycle sum has mean
  // 6 and no spread over the window.
  for (const CycleStatistics* s : {&g.cycle_, &g.cycle_sum_}) {
    EXPECT_FLOAT_EQ(s->mean, 6.0f);
    EXPECT_FLOAT_EQ(s->std_dev, 0.0f);
    EXPECT_FLOAT_EQ(s->lnv, 100.0f);
  }
  EXPECT_FLOAT_EQ(g.series_->mean[4], 6.0f);
  EXPECT_FLOAT_EQ(g.series_->dev[4], 0.0f);
  EXPECT_FLOAT_EQ(g.engine_mean_.mean, 4.0f);  // the mean of the member's window statistics
  // The member's mean enters as a single value: the minimum is 4, not the 2 found in the window,
  // and the std_dev is 0.
  EXPECT_FLOAT_EQ(g.engine_mean_.minimum, 4.0f);
  EXPECT_FLOAT_EQ(g.engine_mean_.std_dev, 0.0f);
  EXPECT_FLOAT_EQ(g.cylinder_means_.mean, 4.0f);
  EXPECT_FLOAT_EQ(g.cylinder_means_.lnv, 100.0f);
}

// The statistics thread carries its windows from cycle to cycle: over two laps of the ring,
// cycle by cycle, the carried figures are those computed afresh for every window.
TEST(ChannelStatisticsTest, CarriedWindowsGiveTheFiguresOfWindowsComputedAfresh) {
  // The window is shorter than the ring, so once it is full each new cycle pushes an old one out.
  // In the second lap it also runs across the ring's end: cycle 12 lies in slot 0 and its window
  // starts at 0 + 1 - 7 + 12 = 6.
  constexpr uint32_t kRing = 12, kWindow = 7;
  GroupFixture carried(3, kRing), afresh(3, kRing);
  std::mt19937 random(2);
  std::normal_distribution<float> value(50.0f, 4.0f);
  // Must outlive the loop, as it holds what one call hands to the next. It belongs to the carried
  // fixture alone; the other passes none.
  kordal::realtime::GroupStatisticsState state;
  const uint32_t flags = STATS_CYCLE | STATS_ENGINE_CYLINDER_MEANS | STATS_ENGINE_MEAN;
  for (uint32_t j = 0; j < 2 * kRing; ++j) {
    const uint32_t c = j % kRing;
    // Both fixtures get the same random value, so any difference in the figures comes from the way
    // the windows are computed.
    for (uint32_t m = 0; m < 3; ++m) carried.data_[m][c] = afresh.data_[m][c] = value(random);
    const uint32_t start = WindowStart(c, kWindow, kRing, j >= kRing);
    for (GroupFixture* g : {&carried, &afresh})
      for (uint32_t m = 0; m < 3; ++m)
        CalculateValueStatistics(*g->daq_, &g->type_statistics_[m], g->data_[m].data(), start, c, STATS_RATIO);
    carried.Calculate(flags, start, c, STATS_RATIO, &state);
    afresh.Calculate(flags, start, c);
    SCOPED_TRACE(j);
    // Goes through the fields by pointer to member, which checks the three records alike. The
    // tolerance leaves room for rounding, as a carried window and a fresh one need not add up in
    // the same order.
    for (auto field : {&CycleStatistics::sum, &CycleStatistics::mean, &CycleStatistics::minimum,
                       &CycleStatistics::maximum, &CycleStatistics::std_dev, &CycleStatistics::skewness,
                       &CycleStatistics::kurtosis, &CycleStatistics::cov, &CycleStatistics::lnv}) {
      EXPECT_NEAR(carried.cycle_sum_.*field, afresh.cycle_sum_.*field, 1e-3);
      EXPECT_NEAR(carried.engine_mean_.*field, afresh.engine_mean_.*field, 1e-3);
      EXPECT_NEAR(carried.cylinder_means_.*field, afresh.cylinder_means_.*field, 1e-3);
    }
  }
}

// A group trace is the mean of its members' per-point statistics, which the analysis threads
// keep only for results at state 4 with cylinder statistics on. The carried state computes
// the trace of a result at state 3 once and keeps it; at state 4 the trace follows the
// members' statistics every cycle.
TEST(ChannelStatisticsTest, GroupTracesFollowOnlyTheStatisticsTheAnalysisKeeps) {
  LogCapture log(LOG_SILENT);
  // The changes are made in a callback, so the small ring is in place before Build sets up the
  // structures from it.
  kordal::testing::LiveStructures live(0, [](DAQStructure& d) {
    kordal::testing::BuildSimulatedSixteenCylinders(d);
    d.cycles = 10;
    d.buffer_cycles = 2;
  });
  ASSERT_TRUE(live.Build());
  DAQStructure* daq = live.daq.get();
  DataSource& source = live.source;
  AnalysisCollection& analysis = *source.analysis;
  ASSERT_GT(analysis.number_of_groups, 0u);
  const StatisticsGroup& group = analysis.groups[0];
  const uint32_t t = AnalysisType::NET_HEAT_RELEASE_RATE;
  // Stands in for the analysis threads: it sets the state and fills each member's mean trace with
  // one value, so the group mean equals that value at every point. An ASSERT in here leaves the
  // lambda, not the test.
  auto set_member_means = [&](float mean, uint8_t state) {
    for (uint32_t i = 0; i < group.number_of_members; ++i) {
      AnalysisConfig* config = Find_AnalysisConfig(&analysis, group.members[i]);
      ASSERT_NE(config, nullptr);
      ASSERT_GE(config->requested[t], ANALYSIS_REQUESTED);
      config->requested[t] = state;
      const StatisticsArray& a = config->statistics_arrays[t];
      ASSERT_NE(a.mean, nullptr);
      std::fill_n(a.mean, config->statistics_lengths[t], mean);
    }
  };
  // Taken once and read after each calculation, which works because the results are written into
  // the same array.
  const float* trace_mean = group.trace_statistics[t].mean;
  ASSERT_NE(trace_mean, nullptr);
  kordal::realtime::GroupStatisticsState state;
  auto calculate = [&](uint32_t flags, kordal::realtime::GroupStatisticsState* carried) {
    daq->realtime_stats = flags;
    CalculateChannelStatistics(*daq, source.file, &analysis, 0, 3, STATS_RATIO, carried);
  };

  set_member_means(1.0f, ANALYSIS_REQUESTED);
  calculate(STATS_CYCLE | STATS_CYLINDER, &state);
  EXPECT_FLOAT_EQ(trace_mean[100], 1.0f);
  set_member_means(2.0f, ANALYSIS_REQUESTED);  // no analysis thread writes these
  calculate(STATS_CYCLE | STATS_CYLINDER, &state);
  EXPECT_FLOAT_EQ(trace_mean[100], 1.0f);
  // Writes into the same trace as the carried calls, so 2 replaces the kept 1.
  calculate(STATS_CYCLE | STATS_CYLINDER, nullptr);  // afresh: from what the members hold
  EXPECT_FLOAT_EQ(trace_mean[100], 2.0f);

  set_member_means(3.0f, 4);  // shown: kept by the analysis threads
  calculate(STATS_CYCLE | STATS_CYLINDER, &state);
  EXPECT_FLOAT_EQ(trace_mean[100], 3.0f);
  // A second change at an unchanged state shows that the trace is renewed each cycle, not just
  // when the state moves to 4.
  set_member_means(4.0f, 4);
  calculate(STATS_CYCLE | STATS_CYLINDER, &state);
  EXPECT_FLOAT_EQ(trace_mean[100], 4.0f);
  set_member_means(5.0f, 4);
  // Turning cylinder statistics off makes the trace be computed once more, which brings in the 5.
  // From then on it is kept, so the 6 set next does not reach it.
  calculate(STATS_CYCLE, &state);  // cylinder statistics off: no longer kept
  EXPECT_FLOAT_EQ(trace_mean[100], 5.0f);
  set_member_means(6.0f, 4);
  calculate(STATS_CYCLE, &state);
  EXPECT_FLOAT_EQ(trace_mean[100], 5.0f);

}

}  // namespace
