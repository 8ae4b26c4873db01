/*
 * Checks filter design, filter application and the channel filtering built on them, largely
 * against a table of reference values. Design_Filter prepares a FilterState with coefficients and
 * a work buffer for a given number of samples, Apply_Filter then filters a block of that length in
 * place, and Filter_Block stands for the two in one call. Filter_Crank_Angle_Cycles goes through
 * the blocks of each cycle at a rate that follows the engine speed, and Filter_Channel takes its
 * settings from a file record and marks the channel once it has been filtered. The channel tests
 * work out their expected samples with the lower-level calls and compare them exactly.
 */
#include "analysis/filters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "analysis/filedata.h"
#include "data/reference_table.h"
#include "tests/support/test_support.h"
#include "util/log.h"

namespace {

const std::map<std::string, std::vector<double>>& Reference() {
  // Loaded on the first call and shared by the tests after that. Lookups use at(), so a missing
  // name throws and fails the test.
  static const auto table = LoadReferenceTable("filter_reference.txt");
  return table;
}

// A FilterState that frees itself.
struct Filter {
  Filter() { Initialise_Filter(&state); }
  // Also runs after a test has called Free_Filter itself, so freeing an already emptied state must
  // do no harm.
  ~Filter() { Free_Filter(&state); }
  FilterState state;
};

std::vector<float> Noise(size_t n, unsigned seed) {
  // A fixed seed repeats the same noise on each run, which lets a test build its input twice and
  // compare results exactly.
  std::mt19937 random(seed);
  std::normal_distribution<float> value(0, 1);
  std::vector<float> v(n);
  for (float& x : v) x = value(random);
  return v;
}

// Amplitude of the component at a frequency over samples [first, last), by least squares
// on sine and cosine.
double Amplitude(const std::vector<float>& v, double frequency, double rate, size_t first, size_t last) {
  // Sums for the normal equations of v = a * sin + b * cos. A range that leaves out both ends
  // keeps edge effects out of the fit.
  double ss = 0, cc = 0, sc = 0, sv = 0, cv = 0;
  for (size_t i = first; i < last; ++i) {
    const double s = std::sin(2 * std::numbers::pi * frequency * i / rate);
    const double c = std::cos(2 * std::numbers::pi * frequency * i / rate);
    ss += s * s, cc += c * c, sc += s * c, sv += s * v[i], cv += c * v[i];
  }
  // The determinant of the 2 by 2 system. It is zero at frequency 0, where all the sines vanish,
  // so that frequency cannot be measured this way.
  const double d = ss * cc - sc * sc;
  const double a = (sv * cc - cv * sc) / d, b = (cv * ss - sv * sc) / d;
  // Combining both parts gives the amplitude whatever the phase, so a delay alone does not change
  // the result.
  return std::hypot(a, b);
}

std::vector<float> Sine(size_t n, double frequency, double rate) {
  std::vector<float> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<float>(std::sin(2 * std::numbers::pi * frequency * i / rate));
  return v;
}

// A reference case and the window kind or filter type it is for.
struct Named {
  const char* name;
  uint32_t code;
};

// The reference designs of the windowed-sinc types: "fir_<name>" and "response_<name>".
constexpr Named kFirDesigns[] = {{"highpass", FILTER_FIR_HIGH_PASS},
                                 {"bandpass", FILTER_FIR_BAND_PASS},
                                 {"bandstop", FILTER_FIR_BAND_BARRIER},
                                 {"lowpass", FILTER_FIR_LOW_PASS}};

}  // namespace

TEST(MakeFilterWindow, HannAndHammingEqualNumpy) {
  const Named cases[] = {{"hanning_7", kWindowHann},
                         {"hanning_64", kWindowHann},
                         {"hamming_8", kWindowHamming},
                         {"hamming_101", kWindowHamming}};
  for (auto c : cases) {
    const auto& want = Reference().at(c.name);
    // The reference vector sets the window length; both ends are part of it.
    std::vector<float> got(want.size());
    ASSERT_TRUE(Make_Filter_Window(got.data(), got.size(), c.code));
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-7) << c.name << " " << i;
  }
}

TEST(MakeFilterWindow, UnsupportedAndRectangularKinds) {
  LogCapture log;
  std::vector<float> v(5, 9.0f);
  // An unknown kind reports failure and logs it, yet still fills the buffer with ones, so the
  // caller has a rectangular window to go on with.
  EXPECT_FALSE(Make_Filter_Window(v.data(), 5, 3));
  EXPECT_EQ(v, std::vector<float>(5, 1.0f));
  ASSERT_EQ(log.Entries().size(), 1u);
  EXPECT_EQ(log.Entries()[0], "Filter window type not supported\n");
  // Kinds 0 and 20 ask for the rectangular window: the same ones, but with success and no further
  // log entry.
  for (uint32_t kind : {0u, 20u}) {
    v.assign(5, 9.0f);
    EXPECT_TRUE(Make_Filter_Window(v.data(), 5, kind));
    EXPECT_EQ(v, std::vector<float>(5, 1.0f));
  }
  EXPECT_EQ(log.Entries().size(), 1u);
  v.assign(5, 9.0f);
  EXPECT_FALSE(Make_Filter_Window(v.data(), 1, kWindowHann));
  EXPECT_FALSE(Make_Filter_Window(nullptr, 5, kWindowHann));
  // Unlike an unknown kind, a length of 1 leaves the buffer untouched.
  EXPECT_EQ(v[0], 9.0f);
}

TEST(DesignFilter, LowPassTapsEqualScipyFirwinWithHann) {
  for (const char* name : {"lowpass_r50", "lowpass_r10", "lowpass_r2000", "lowpass_r333"}) {
    const auto& ref = Reference().at(name);  // fs, corner, taps from the centre outwards
    // The entry holds the rate, the corner and taps 0 to m, so its size is m + 4 - 1 and m is the
    // size less 3.
    const uint32_t m = ref.size() - 3;
    Filter f;
    // The upper corner of 5000 has no part in a low-pass; the reference taps depend on the rate
    // and the lower corner alone.
    ASSERT_TRUE(Design_Filter(1000, FILTER_FIR_LOW_PASS, ref[0], kWindowHann, ref[1], 5000, &f.state));
    ASSERT_EQ(f.state.half_length, m) << name;
    // The taps are symmetric, so only the centre and one side are stored, while length_factor
    // gives the full length.
    EXPECT_EQ(f.state.length_factor, 2 * m + 1);
    EXPECT_EQ(f.state.count, 1000u);
    EXPECT_EQ(f.state.type, FILTER_FIR_LOW_PASS);
    for (uint32_t j = 0; j <= m; ++j) EXPECT_NEAR(f.state.taps[j], ref[2 + j], 1e-6) << name << " tap " << j;
  }
}

TEST(DesignFilter, HalfLengthFollowsRateOverCorner) {
  // The expected values fit half the ratio of rate to corner, held between 10 and 500. For example
  // 100000 / 400 = 250 gives 125, a ratio of 10 would give 5 and is raised to 10, and 2000 would
  // give 1000 and is cut to 500.
  struct Case {
    uint32_t type;
    float rate, lower, upper;
    uint32_t m;
  } cases[] = {
      {FILTER_FIR_LOW_PASS, 1000, 100, 1, 10},         // ratio 10
      {FILTER_FIR_LOW_PASS, 100000, 1000, 1, 50},      // ratio 100
      {FILTER_FIR_LOW_PASS, 1e6, 500, 1, 500},         // ratio 2000
      {FILTER_FIR_HIGH_PASS, 100000, 1, 1000, 50},     // high-pass uses the upper corner
      {FILTER_FIR_BAND_PASS, 100000, 500, 2000, 100},  // band types use the lower of the two
      {FILTER_FIR_BAND_BARRIER, 100000, 4000, 400, 125},
      {FILTER_FIR_LOW_PASS, 1000, 2000, 1, 10},  // corner above half the rate is clamped
  };
  for (auto c : cases) {
    Filter f;
    ASSERT_TRUE(Design_Filter(64, c.type, c.rate, kWindowHann, c.lower, c.upper, &f.state));
    EXPECT_EQ(f.state.half_length, c.m) << c.type << " " << c.rate;
  }
}

TEST(DesignFilter, CornerAboveNyquistEqualsNyquist) {
  Filter above, at;
  ASSERT_TRUE(Design_Filter(64, FILTER_FIR_LOW_PASS, 1000, kWindowHann, 2000, 0, &above.state));
  ASSERT_TRUE(Design_Filter(64, FILTER_FIR_LOW_PASS, 1000, kWindowHann, 500, 0, &at.state));
  // Half the rate of 1000 is 500, so both designs have the half length 10, and taps 0 to 10 must
  // agree to the last bit.
  for (uint32_t j = 0; j <= 10; ++j) EXPECT_EQ(above.state.taps[j], at.state.taps[j]);
}

TEST(DesignFilter, ButterworthEqualsScipyButter) {
  for (const char* name : {"butter_10000_1000", "butter_120000_500"}) {
    const auto& ref = Reference().at(name);  // fs, fc, f, b0 b1 b2, a1 a2, power gain at f
    Filter f;
    ASSERT_TRUE(Design_Filter(100, FILTER_BUTTERWORTH_LOW_PASS, ref[0], kWindowHann, ref[1], 0, &f.state));
    EXPECT_EQ(f.state.half_length, 2u);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(f.state.coefficients[k], ref[3 + k], 1e-6) << name;
    // For this type the window array holds the feedback coefficients a1 and a2 at indices 1 and 2;
    // index 0 is set to zero and the forward coefficients are in their own array.
    EXPECT_EQ(f.state.window[0], 0.0f);
    EXPECT_NEAR(f.state.window[1], ref[6], 1e-6) << name;
    EXPECT_NEAR(f.state.window[2], ref[7], 1e-6) << name;
  }
}

TEST(DesignFilter, BadArgumentsFailWithoutDesigning) {
  Filter f;
  EXPECT_FALSE(Design_Filter(10, FILTER_FIR_LOW_PASS, 0.0f, kWindowHann, 100, 100, &f.state));
  // NaN fails every ordered comparison, so a test such as rate <= 0 alone would let it through.
  EXPECT_FALSE(Design_Filter(10, FILTER_FIR_LOW_PASS, NAN, kWindowHann, 100, 100, &f.state));
  EXPECT_FALSE(Design_Filter(10, FILTER_FIR_LOW_PASS, 1000, kWindowHann, 0, 100, &f.state));  // corner 0: no gain
  // The high-pass takes the upper corner, so that is the one made invalid here.
  EXPECT_FALSE(Design_Filter(10, FILTER_FIR_HIGH_PASS, 1000, kWindowHann, 100, -5, &f.state));
  EXPECT_FALSE(Design_Filter(10, FILTER_BUTTERWORTH_LOW_PASS, 1000, kWindowHann, 0, 100, &f.state));
  EXPECT_FALSE(Design_Filter(10, FILTER_FIR_LOW_PASS, 1000, kWindowHann, 100, 100, nullptr));
  // A count of zero is how a state shows that it holds no design, and Apply_Filter refuses it.
  EXPECT_EQ(f.state.count, 0u);
  EXPECT_EQ(f.state.work, nullptr);
  float data[10] = {};
  EXPECT_FALSE(Apply_Filter(data, &f.state));  // undesigned
  EXPECT_FALSE(Apply_Filter(nullptr, &f.state));
  EXPECT_FALSE(Initialise_Filter(nullptr));
  EXPECT_FALSE(Free_Filter(nullptr));
}

TEST(DesignFilter, BufferThatCannotBeAllocatedFailsTheDesign) {
  Filter f;
  float data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_TRUE(Design_Filter(8, FILTER_FIR_LOW_PASS, 1000, kWindowHann, 100, 0, &f.state));
  // count + 2M floats exceed any buffer: the design fails and leaves nothing to apply.
  EXPECT_FALSE(Design_Filter(UINT32_MAX - 4, FILTER_FIR_LOW_PASS, 1000, kWindowHann, 100, 0, &f.state));
  // The half length is 10, so the buffer needs 4294967291 + 20 floats. In 32 bits that sum would
  // wrap to 15 and look like a small request. The failed design also gives up the buffer of the
  // earlier one, which is why work is null.
  EXPECT_EQ(f.state.count, 0u);
  EXPECT_EQ(f.state.work, nullptr);
  EXPECT_EQ(f.state.work_capacity, 0u);
  EXPECT_FALSE(Apply_Filter(data, &f.state));
  // The refused call must not have touched the data, although an earlier design on this state had
  // succeeded.
  EXPECT_EQ(data[0], 1.0f);
  EXPECT_FALSE(Design_Filter(UINT32_MAX - 10, FILTER_MOVING_AVERAGE_FIRST, 1000, kWindowHann, 100, 0, &f.state));
  EXPECT_FALSE(Apply_Filter(data, &f.state));
  // The state recovers with the next design.
  ASSERT_TRUE(Design_Filter(8, FILTER_FIR_LOW_PASS, 1000, kWindowHann, 100, 0, &f.state));
  EXPECT_TRUE(Apply_Filter(data, &f.state));
}

TEST(DesignFilter, BuffersGrowOnlyAndAreReused) {
  Filter f;
  ASSERT_TRUE(Design_Filter(1000, FILTER_FIR_LOW_PASS, 100000, kWindowHann, 1000, 0, &f.state));
  const float* work = f.state.work;
  const float* taps = f.state.taps;
  // The ratio 100 gives a half length of 50. The work buffer holds the block and 50 extra samples
  // at each end, 1000 + 2 * 50, and the taps are the centre and one side, 51.
  EXPECT_EQ(f.state.work_capacity, 1100u);
  EXPECT_EQ(f.state.taps_capacity, 51u);
  ASSERT_TRUE(Design_Filter(500, FILTER_FIR_HIGH_PASS, 90000, kWindowHamming, 1, 1000, &f.state));
  // This design needs less, 500 + 2 * 45 floats and 46 taps, so the buffers stay where they are
  // and the capacities do not shrink.
  EXPECT_EQ(f.state.work, work);
  EXPECT_EQ(f.state.taps, taps);
  EXPECT_EQ(f.state.work_capacity, 1100u);
  ASSERT_TRUE(Design_Filter(2000, FILTER_MEDIAN, 1000, kWindowHann, 1, 1, &f.state));
  // The median needs no samples beyond the block, so the capacity is exactly its length. It uses
  // no taps either, and leaves that buffer alone.
  EXPECT_EQ(f.state.work_capacity, 2000u);
  EXPECT_EQ(f.state.taps, taps);
  Free_Filter(&f.state);
  EXPECT_EQ(f.state.work, nullptr);
  EXPECT_EQ(f.state.taps, nullptr);
  EXPECT_EQ(f.state.coefficients_capacity, 0u);
  EXPECT_EQ(f.state.count, 0u);
}

TEST(ApplyFilter, LowPassEqualsConvolutionOfTheEdgeReplicatedInput) {
  auto data = AsFloats(Reference().at("apply_input"));
  const auto& want = Reference().at("apply_lowpass_r50");
  Filter f;
  // 100000 / 2000 is the ratio 50 in the name of the reference entry.
  ASSERT_TRUE(Design_Filter(data.size(), FILTER_FIR_LOW_PASS, 100000, kWindowHann, 2000, 0, &f.state));
  ASSERT_TRUE(Apply_Filter(data.data(), &f.state));
  for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(data[i], want[i], 2e-6) << i;
}

// The vector loop reads and writes eight floats at a time wherever the data start: a
// channel's blocks begin at any float, so no start may fault or change the values.
TEST(ApplyFilter, AnyStartingFloatGivesTheSameValues) {
  const std::vector<float> input = Noise(300, 7);
  std::vector<float> first;
  for (size_t start = 0; start < 8; ++start) {
    // The block begins 0 to 7 floats into a larger buffer, which shifts its address through the
    // positions that an eight-float vector can have.
    std::vector<float> buffer(start + input.size());
    std::copy(input.begin(), input.end(), buffer.begin() + static_cast<std::ptrdiff_t>(start));
    Filter f;
    ASSERT_TRUE(Design_Filter(input.size(), FILTER_FIR_LOW_PASS, 36000, kWindowHann, 500, 500, &f.state));
    ASSERT_TRUE(Apply_Filter(buffer.data() + start, &f.state));
    const std::vector<float> out(buffer.begin() + static_cast<std::ptrdiff_t>(start), buffer.end());
    if (start == 0)
      first = out;
    else
      EXPECT_EQ(out, first) << "start " << start;
  }
}

TEST(ApplyFilter, ConstantInputPerType) {
  // Unit gain at zero frequency for the low-passes, zero for the high-pass and the band-pass.
  struct Case {
    uint32_t type;
    float rate, lower, upper, want, tolerance;
  } cases[] = {
      {FILTER_FIR_LOW_PASS, 100000, 2000, 0, 7.5f, 2e-5f},
      {FILTER_FIR_LOW_PASS, 1e6, 300, 0, 7.5f, 2e-5f},
      {FILTER_FIR_HIGH_PASS, 100000, 0, 2000, 0, 2e-5f},
      {FILTER_MOVING_AVERAGE_FIRST, 1000, 0, 0, 7.5f, 2e-5f},
      {3, 1000, 0, 0, 7.5f, 2e-5f},
      {FILTER_MEDIAN, 1000, 0, 0, 7.5f, 0},
      {FILTER_BUTTERWORTH_LOW_PASS, 10000, 1000, 0, 7.5f, 1e-4f},
      {FILTER_BUTTERWORTH_LOW_PASS, 120000, 500, 0, 7.5f, 2e-3f},
  };
  for (auto c : cases) {
    // Three samples are the fewest that the median and the Butterworth accept, and far fewer than
    // the windowed filters span. With 3 samples and a half length of 25 the window reaches past
    // both ends at once, so the result rests on the repeated edge values.
    for (uint32_t n : {3u, 700u}) {
      std::vector<float> data(n, 7.5f);
      Filter f;
      ASSERT_TRUE(Filter_Block(data.data(), n, c.type, c.rate, c.lower, c.upper, &f.state));
      for (uint32_t i = 0; i < n; ++i) EXPECT_NEAR(data[i], c.want, c.tolerance) << c.type << " n " << n << " i " << i;
    }
  }
  std::vector<float> data(500, 7.5f);
  Filter f;
  ASSERT_TRUE(Filter_Block(data.data(), 500, FILTER_FIR_BAND_PASS, 100000, 500, 5000, &f.state));
  for (float v : data) EXPECT_NEAR(v, 0, 2e-5);
}

TEST(DesignFilter, WindowedSincTypesEqualScipyFirwin) {
  // High-pass: scipy's unscaled taps with the centre moved for zero gain at zero
  // frequency; band types: scipy's unscaled taps; low-pass: scaled to unit gain.
  for (auto c : kFirDesigns) {
    const auto& ref = Reference().at(std::string("fir_") + c.name);  // fs, lower, upper, taps
    Filter f;
    ASSERT_TRUE(Design_Filter(100, c.code, ref[0], kWindowHann, ref[1], ref[2], &f.state));
    // Rate, lower and upper corner come first, then taps 0 to m, which makes m + 4 entries.
    ASSERT_EQ(f.state.half_length + 4, ref.size()) << c.name;
    for (uint32_t j = 0; j <= f.state.half_length; ++j)
      EXPECT_NEAR(f.state.taps[j], ref[3 + j], 1e-6) << c.name << " " << j;
  }
}

TEST(ApplyFilter, SinesComeOutWithTheReferenceResponse) {
  constexpr uint32_t kN = 4000;
  for (auto c : kFirDesigns) {
    const auto& design = Reference().at(std::string("fir_") + c.name);
    const auto& response = Reference().at(std::string("response_") + c.name);  // frequency, gain pairs
    for (size_t k = 0; k < response.size(); k += 2) {
      // The sine has amplitude 1, so the amplitude measured after filtering is the gain itself.
      auto data = Sine(kN, response[k], design[0]);
      Filter f;
      ASSERT_TRUE(Design_Filter(kN, c.code, design[0], kWindowHann, design[1], design[2], &f.state));
      ASSERT_TRUE(Apply_Filter(data.data(), &f.state));
      // The first and last 500 samples are left out, because near the ends the filter works on
      // repeated edge values and not on a sine.
      EXPECT_NEAR(Amplitude(data, response[k], design[0], 500, kN - 500), response[k + 1], 1e-4)
          << c.name << " at " << response[k];
    }
  }
}

TEST(ApplyFilter, MovingAverageOverNineteenSamplesWithReplicatedEdges) {
  std::vector<float> data(30);
  for (int i = 0; i < 30; ++i) data[i] = static_cast<float>(i);
  Filter f;
  ASSERT_TRUE(Design_Filter(30, 2, 1000, kWindowHann, 0, 0, &f.state));
  // Nine samples on each side and the centre make up the window of 19.
  EXPECT_EQ(f.state.half_length, 9u);
  EXPECT_EQ(f.state.length_factor, 19.0f);
  ASSERT_TRUE(Apply_Filter(data.data(), &f.state));
  EXPECT_FLOAT_EQ(data[0], 45.0f / 19);  // nine copies of 0, then 0..9
  // Here the window from i - 9 to i + 9 stays within 0 to 29, and the mean of a ramp over a
  // symmetric window is its middle value.
  for (int i = 9; i <= 20; ++i) EXPECT_FLOAT_EQ(data[i], i);
  // Samples 20 to 28 once each, then sample 29 itself and nine copies of it beyond the end.
  EXPECT_FLOAT_EQ(data[29], (20 + 21 + 22 + 23 + 24 + 25 + 26 + 27 + 28 + 29 * 10) / 19.0f);
}

TEST(ApplyFilter, ThreePointMedian) {
  std::vector<float> data{1, 5, 2, 8, 3};
  Filter f;
  ASSERT_TRUE(Design_Filter(5, FILTER_MEDIAN, 1000, kWindowHann, 0, 0, &f.state));
  ASSERT_TRUE(Apply_Filter(data.data(), &f.state));
  // The inner medians are of (1, 5, 2), (5, 2, 8) and (2, 8, 3), giving 2, 5 and 3; each end takes
  // the value of its neighbour. The medians use the original samples: with the filtered 2 at index
  // 1, index 2 would come out as 2 and not 5.
  EXPECT_EQ(data, (std::vector<float>{2, 2, 5, 3, 3}));

  std::vector<float> two{1, 5};
  // The design accepts any length here; it is Apply_Filter that needs three samples, and it leaves
  // a shorter block as it was.
  ASSERT_TRUE(Design_Filter(2, FILTER_MEDIAN, 1000, kWindowHann, 0, 0, &f.state));
  EXPECT_FALSE(Apply_Filter(two.data(), &f.state));
  EXPECT_EQ(two, (std::vector<float>{1, 5}));
}

TEST(ApplyFilter, ButterworthRunsBothWaysWithTheSquaredResponse) {
  const auto& ref = Reference().at("butter_10000_1000");  // fs, fc, f, b, a1 a2, power gain at f
  constexpr uint32_t kN = 6000;
  auto data = Sine(kN, ref[2], ref[0]);
  // A sine starts at 0. The offset gives the first sample a value of its own, so that the check
  // that it is kept means something.
  for (float& v : data) v += 0.25f;
  const float first = data[0];
  Filter f;
  ASSERT_TRUE(Design_Filter(kN, FILTER_BUTTERWORTH_LOW_PASS, ref[0], kWindowHann, ref[1], 0, &f.state));
  ASSERT_TRUE(Apply_Filter(data.data(), &f.state));
  EXPECT_EQ(data[0], first);
  // A forward and a backward pass multiply the gain by itself, so the expected amplitude is the
  // power gain in the reference and not the gain of one pass.
  EXPECT_NEAR(Amplitude(data, ref[2], ref[0], 1000, kN - 1000), ref[8], 1e-4);

  std::vector<float> two{1, 2};
  ASSERT_TRUE(Design_Filter(2, FILTER_BUTTERWORTH_LOW_PASS, 1000, kWindowHann, 100, 0, &f.state));
  EXPECT_FALSE(Apply_Filter(two.data(), &f.state));
  EXPECT_EQ(two, (std::vector<float>{1, 2}));
}

TEST(ApplyFilter, TypesWithoutADesignLeaveTheData) {
  // For these codes both calls succeed and do nothing, so a caller cannot tell from the return
  // value that no filtering took place.
  for (uint32_t type : {0u, 9u, 10u, 13u, 99u}) {
    auto data = Noise(50, type);
    const auto before = data;
    Filter f;
    ASSERT_TRUE(Design_Filter(50, type, 1000, kWindowHann, 100, 100, &f.state));
    EXPECT_EQ(f.state.half_length, 0u);
    EXPECT_TRUE(Apply_Filter(data.data(), &f.state));
    EXPECT_EQ(data, before) << type;
  }
}

TEST(CycleEngineSpeed, DurationsPreviousAndDefault) {
  // Durations are in milliseconds per cycle. The speed is 30000 * strokes / duration: 30000 * 4 /
  // 30 = 4000 rpm, and 30000 * 2 / 20 = 3000 rpm for two strokes.
  const float durations[] = {30, 0, -1, 20};
  EXPECT_FLOAT_EQ(Cycle_Engine_Speed(durations, 0, 4, 0, 1500), 4000);
  // A duration of zero or less is no measurement. The previous speed then holds, and if that is 0
  // as well, the default of 1500.
  EXPECT_FLOAT_EQ(Cycle_Engine_Speed(durations, 1, 4, 4000, 1500), 4000);
  EXPECT_FLOAT_EQ(Cycle_Engine_Speed(durations, 2, 4, 0, 1500), 1500);
  EXPECT_FLOAT_EQ(Cycle_Engine_Speed(durations, 3, 2, 4000, 1500), 3000);
  // With no durations at all the default is used, even though a previous speed is given.
  EXPECT_FLOAT_EQ(Cycle_Engine_Speed(nullptr, 3, 4, 4000, 1500), 1500);
}

namespace {
// Two cycles of a channel with a fine block of 40 samples and a coarse one of 20.
struct TwoBlockChannel : ::testing::Test {
  static constexpr uint32_t kSamplesPerCycle = 60;
  std::vector<float> data = Noise(2 * kSamplesPerCycle, 11);
  uint32_t samples[2] = {40, 20};
  uint32_t resolution[2] = {1, 2};
  float durations[2] = {60, 0};  // 2000 rpm on four strokes; the second cycle keeps it
  // Keeps pointers to the members above, so it has to be declared after them, and a test that
  // changes samples or resolution changes what the filter sees.
  CrankAngleCycles channel{data.data(), 2, kSamplesPerCycle, 2, samples, resolution, 3600, durations, 4};
  Filter f;

  // Each block filtered on its own at 3600 / resolution samples per revolution.
  std::vector<float> Expected(uint32_t type, float lower, float upper) {
    // Works on a copy, so data is still the unfiltered input when the call under test runs.
    std::vector<float> want = data;
    Filter g;
    for (uint32_t c = 0; c < 2; ++c) {
      float* block = want.data() + c * kSamplesPerCycle;
      // 3600 samples per revolution at 2000 rpm are 120000 per second; the coarse block, with
      // every second position, has 60000.
      EXPECT_TRUE(Filter_Block(block, 40, type, 3600 * 2000 / 60.0f, lower, upper, &g.state));
      EXPECT_TRUE(Filter_Block(block + 40, 20, type, 1800 * 2000 / 60.0f, lower, upper, &g.state));
    }
    return want;
  }
};
}  // namespace

TEST_F(TwoBlockChannel, EachBlockIsFilteredAtItsOwnRate) {
  const auto want = Expected(FILTER_FIR_LOW_PASS, 5000, 0);
  // The default speed of 1000 should not be used. If the second cycle fell back to it, its rate
  // would be halved and its samples would differ from the expected ones.
  ASSERT_TRUE(Filter_Crank_Angle_Cycles(channel, FILTER_FIR_LOW_PASS, 5000, 0, 1000, &f.state));
  EXPECT_EQ(data, want);
}

TEST_F(TwoBlockChannel, BandPassRunsAsLowPassThenHighPass) {
  std::vector<float> want = data;
  Filter g;
  for (uint32_t c = 0; c < 2; ++c)
    for (auto [offset, count, rate] : {std::tuple{0u, 40u, 120000.0f}, std::tuple{40u, 20u, 60000.0f}}) {
      // The blocks follow each other within a cycle of 60 samples, the fine one at 0 and the
      // coarse one at 40.
      float* block = want.data() + c * kSamplesPerCycle + offset;
      // The low-pass takes the upper corner of the band and the high-pass the lower one. The order
      // matters for an exact match, as each pass rounds and treats the edges of what it is given.
      ASSERT_TRUE(Design_Filter(count, FILTER_FIR_LOW_PASS, rate, kWindowHann, 9000, 9000, &g.state));
      ASSERT_TRUE(Apply_Filter(block, &g.state));
      ASSERT_TRUE(Design_Filter(count, FILTER_FIR_HIGH_PASS, rate, kWindowHann, 700, 700, &g.state));
      ASSERT_TRUE(Apply_Filter(block, &g.state));
    }
  ASSERT_TRUE(Filter_Crank_Angle_Cycles(channel, FILTER_FIR_BAND_PASS, 700, 9000, 1000, &f.state));
  EXPECT_EQ(data, want);
}

TEST_F(TwoBlockChannel, AFailedBlockFailsTheChannelButOthersAreFiltered) {
  samples[1] = 2;  // too short for the median
  const auto before = data;
  EXPECT_FALSE(Filter_Crank_Angle_Cycles(channel, FILTER_MEDIAN, 0, 0, 1000, &f.state));
  // A false result does not mean that the data are unchanged: the fine block has been filtered by
  // then.
  EXPECT_NE(std::vector<float>(data.begin(), data.begin() + 40),
            std::vector<float>(before.begin(), before.begin() + 40));
  EXPECT_EQ(data[40], before[40]);
  EXPECT_EQ(data[41], before[41]);
}

TEST_F(TwoBlockChannel, BlocksThatDoNotFitACycleAreRefused) {
  const auto before = data;
  // 40 + 21 samples exceed the 60 of a cycle, so filtering would run into the next cycle, or past
  // the buffer after the last one.
  samples[1] = 21;
  EXPECT_FALSE(Filter_Crank_Angle_Cycles(channel, FILTER_FIR_LOW_PASS, 5000, 0, 1000, &f.state));
  // Restored so that the resolution is the only thing wrong in the second call. The rate is
  // divided by it, so it cannot be 0.
  samples[1] = 20;
  resolution[1] = 0;
  EXPECT_FALSE(Filter_Crank_Angle_Cycles(channel, FILTER_FIR_LOW_PASS, 5000, 0, 1000, &f.state));
  // Both refusals come before any sample is changed.
  EXPECT_EQ(data, before);
}

namespace {
template <class T>
T* Allocated(std::initializer_list<T> values) {
  // Uses malloc because the channel record takes ownership of the array. The element types used
  // are plain numbers, so copying into raw memory is enough.
  T* p = static_cast<T*>(std::malloc(values.size() * sizeof(T)));
  std::copy(values.begin(), values.end(), p);
  return p;
}

// A file with loaded channels: two cycles of 60 crank-angle samples in a fine block of 40
// and a coarse one of 20, at 3600 samples per revolution; the second cycle has no
// duration and keeps the first one's 2000 rpm.
struct FilterChannel : ::testing::Test {
  FilePtr file{Create_FileData()};
  ChannelData* channel = nullptr;  // the last one added
  std::vector<float> input = Noise(120, 5);

  void SetUp() override {
    file->number_of_cycles = 2;
    file->crank_resolution = 3600;
    file->engine.number_of_strokes = 4;
    AddChannel("P1");
  }
  void AddChannel(const std::string& name) {
    ASSERT_TRUE(Add_Channel(file.get(), nullptr, name.c_str(), false));
    // Taken from the file again after each add, because adding can move the array and leave an
    // older pointer behind.
    channel = &file->channels[file->number_of_channels - 1];
    channel->abscissa.type = ABSCISSA_CRANKANGLE;
    channel->abscissa.number_of_blocks = 2;
    channel->abscissa.samples = Allocated<uint32_t>({40, 20});
    channel->abscissa.start = Allocated<uint32_t>({0, 40});
    channel->abscissa.resolution = Allocated<uint32_t>({1, 2});
    channel->samples_per_cycle = 60;
    channel->data = static_cast<float*>(std::malloc(input.size() * sizeof(float)));
    // The channel gets its own copy, so input remains as the unfiltered reference for Data().
    std::copy(input.begin(), input.end(), channel->data);
    channel->cycle_duration = Allocated<float>({60, 0});
    channel->loaded = 1;
    channel->filter = {FILTER_FIR_LOW_PASS, 5000, 9000, 0};
  }
  std::vector<float> Data() const { return std::vector<float>(channel->data, channel->data + input.size()); }
};
}  // namespace

TEST_F(FilterChannel, CrankAngleChannelIsFilteredPerBlockAndMarked) {
  std::vector<float> want = input;
  uint32_t samples[] = {40, 20}, resolution[] = {1, 2};
  float durations[] = {60, 0};
  Filter f;
  // The same numbers as in the record, passed directly, so any difference must come from how
  // Filter_Channel reads the record.
  ASSERT_TRUE(Filter_Crank_Angle_Cycles({want.data(), 2, 60, 2, samples, resolution, 3600, durations, 4},
                                        FILTER_FIR_LOW_PASS, 5000, 9000, 1000, &f.state));
  EXPECT_TRUE(Filter_Channel(file.get(), 0, 1000));
  EXPECT_EQ(Data(), want);
  EXPECT_EQ(channel->filter.filtered, 1);
}

TEST_F(FilterChannel, WithoutDurationsTheDefaultSpeedIsUsed) {
  // Free_Buffer also sets the pointer to null, which stands for a channel without measured
  // durations.
  Free_Buffer(&channel->cycle_duration);
  std::vector<float> want = input;
  Filter f;
  for (uint32_t c = 0; c < 2; ++c) {  // 3000 rpm: 180 kHz and 90 kHz
    ASSERT_TRUE(Filter_Block(want.data() + 60 * c, 40, FILTER_MEDIAN, 180000, 0, 0, &f.state));
    ASSERT_TRUE(Filter_Block(want.data() + 60 * c + 40, 20, FILTER_MEDIAN, 90000, 0, 0, &f.state));
  }
  channel->filter.type = FILTER_MEDIAN;
  EXPECT_TRUE(Filter_Channel(file.get(), 0, 3000));
  EXPECT_EQ(Data(), want);
}

TEST_F(FilterChannel, TimeChannelIsFilteredInOneRunAtTheTimeBaseRate) {
  channel->abscissa.type = ABSCISSA_TIME;
  channel->abscissa.number_of_blocks = 1;
  channel->abscissa.samples[0] = 120;
  channel->abscissa.resolution[0] = 2;
  // The run covers all 120 floats. The file still says two cycles, but a time channel must not
  // multiply by that, or it would read beyond its buffer.
  channel->samples_per_cycle = 120;
  file->time_resolution = 0.01;  // ms per step: 50 kHz at two steps per sample
  std::vector<float> want = input;
  Filter f;
  // One design for the whole run, without a split at sample 60, where the crank-angle cycles would
  // have met.
  ASSERT_TRUE(Design_Filter(120, FILTER_FIR_LOW_PASS, 50000, kWindowHann, 5000, 9000, &f.state));
  ASSERT_TRUE(Apply_Filter(want.data(), &f.state));
  EXPECT_TRUE(Filter_Channel(file.get(), 0, 1000));
  EXPECT_EQ(Data(), want);
  EXPECT_EQ(channel->filter.filtered, 1);
}

TEST_F(FilterChannel, ChannelsThatCannotBeFilteredAreLeftUnmarked) {
  struct Case {
    const char* what;
    std::function<void(FileData*, ChannelData*)> change;
  } cases[] = {
      {"type NONE", [](FileData*, ChannelData* c) { c->filter.type = FILTER_NONE; }},
      {"not loaded", [](FileData*, ChannelData* c) { c->loaded = 0; }},
      {"frequency abscissa", [](FileData*, ChannelData* c) { c->abscissa.type = ABSCISSA_FREQUENCY; }},
      {"no blocks", [](FileData*, ChannelData* c) { c->abscissa.number_of_blocks = 0; }},
      {"blocks beyond a cycle", [](FileData*, ChannelData* c) { c->abscissa.samples[1] = 21; }},
      {"zero time step", [](FileData* f, ChannelData* c) { c->abscissa.type = ABSCISSA_TIME, f->time_resolution = 0; }},
      // A design that fails (no usable corner) fails the channel instead of marking it.
      {"corner 0 Hz", [](FileData*, ChannelData* c) { c->filter.lower_frequency = 0; }},
  };
  // Each case starts from a channel that could be filtered and spoils one thing in it. The zero
  // time step stays set on the shared file, but the crank-angle case after it does not use that
  // value.
  for (const auto& c : cases) {
    AddChannel(c.what);
    c.change(file.get(), channel);
    EXPECT_FALSE(Filter_Channel(file.get(), file->number_of_channels - 1, 1000)) << c.what;
    EXPECT_EQ(channel->filter.filtered, 0) << c.what;
    EXPECT_EQ(Data(), input) << c.what;
  }
  EXPECT_FALSE(Filter_Channel(nullptr, 0, 1000));
  // The channel count is the first index past the end.
  EXPECT_FALSE(Filter_Channel(file.get(), file->number_of_channels, 1000));
}

TEST_F(FilterChannel, APartlyFailedChannelStaysUnmarked) {
  channel->abscissa.samples[1] = 2;  // too short for the median: the fine block is filtered, the coarse not
  channel->filter.type = FILTER_MEDIAN;
  EXPECT_FALSE(Filter_Channel(file.get(), 0, 1000));
  // The mark stands for a channel that was filtered completely, so one failed block withholds it
  // even though other samples have changed.
  EXPECT_EQ(channel->filter.filtered, 0);
}

TEST(SavitzkyGolayWeights, KnownWindows) {
  struct Case {
    uint32_t count;
    std::vector<double> want;
  } cases[] = {
      {5, {-3 / 35.0, 12 / 35.0, 17 / 35.0, 12 / 35.0, -3 / 35.0}},
      {3, {0, 1, 0}},
      {7, {-2 / 21.0, 3 / 21.0, 6 / 21.0, 7 / 21.0, 6 / 21.0, 3 / 21.0, -2 / 21.0}},
      {1, {1}},
  };
  for (const auto& c : cases) {
    std::vector<float> got(c.count, 99.0f);
    // The weights give the centre value of a parabola fitted to the window. Three points fix a
    // parabola exactly, so count 3 returns the centre sample unchanged, and count 1 does so
    // trivially.
    Savitzky_Golay_Weights(c.count, got.data());
    for (uint32_t i = 0; i < c.count; ++i) EXPECT_NEAR(got[i], c.want[i], 1e-7) << c.count << " " << i;
  }
  std::vector<float> even(6, 99.0f);  // an even count writes only the first count - 1
  Savitzky_Golay_Weights(6, even.data());
  // A count of 6 gives the five-point window, so the centre is at index 2 and the last element
  // keeps its marker.
  EXPECT_NEAR(even[2], 17 / 35.0, 1e-7);
  EXPECT_EQ(even[5], 99.0f);
  std::vector<float> wide(41);
  Savitzky_Golay_Weights(41, wide.data());
  double sum = 0;
  for (float w : wide) sum += w;
  // Weights that add up to 1 leave a constant signal as it is.
  EXPECT_NEAR(sum, 1.0, 1e-6);
}
