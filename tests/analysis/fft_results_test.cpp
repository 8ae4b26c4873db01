#include "analysis/fft_results.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "analysis/abscissa.h"
#include "analysis/analysis_settings.h"
#include "analysis/filedata.h"
#include "tests/support/test_support.h"
#include "util/log.h"

namespace {

constexpr double kPi = std::numbers::pi;

// GoogleTest builds a new fixture for each test, so every test starts with a freshly initialised
// state_. Tests may configure it repeatedly or free it themselves, since TearDown can free it once
// more.
class SpectraTest : public ::testing::Test {
 protected:
  void SetUp() override { Initialise_FFT_Config(&state_); }
  void TearDown() override { Free_FFT_Config(&state_); }

  // Spectrum of `data` through state_: the lines written, and the two outputs.
  struct Spectrum {
    uint32_t lines;
    std::vector<float> frequency, magnitude;
  };
  // Calculate_FFT gets a pointer without a length, so data must reach to the end of the configured
  // window, first_sample included.
  Spectrum Calculate(const std::vector<float>& data, float speed = 1000.0f, bool speed_free = false) {
    // The -1 fill marks entries that were not written, as no magnitude or frequency is negative.
    // The extra element makes a write just past the data length visible.
    Spectrum s{0, std::vector<float>(data.size() + 1, -1.0f), std::vector<float>(data.size() + 1, -1.0f)};
    s.lines = Calculate_FFT(&state_, data.data(), speed, speed_free, s.frequency.data(), s.magnitude.data());
    return s;
  }

  FFTConfig state_;
  LogCapture capture_;
  // Has to stay below capture_: members are initialised in the order of their declaration, and
  // this one refers into it.
  std::vector<std::pair<int, std::string>>& reports_ = capture_.reports;
};

// A whole number for cycles_in_window puts the tone into one line without leakage. The phase gives
// the transform both a real and an imaginary part, and the magnitude must not depend on it.
std::vector<float> Tone(uint32_t n, double amplitude, double cycles_in_window, double phase = 0.3) {
  std::vector<float> x(n);
  for (uint32_t i = 0; i < n; ++i)
    x[i] = static_cast<float>(amplitude * std::cos(2 * kPi * cycles_in_window * i / n + phase));
  return x;
}

}  // namespace

TEST_F(SpectraTest, LineCountsFollowTheWindowLength) {
  struct Case {
    uint32_t samples, line_count, lines;
  };
  // Odd and even lengths share a count: 5 and 6 both give L = 2 and one line, 100 gives 99 / 2 =
  // 49 and 48 lines. Lengths 0 to 2 must end at 0 lines instead of wrapping below zero.
  for (const Case c : {Case{0, 0, 0}, Case{1, 0, 0}, Case{2, 0, 0}, Case{3, 1, 0}, Case{4, 1, 0}, Case{5, 2, 1},
                       Case{6, 2, 1}, Case{100, 49, 48}, Case{101, 50, 49}, Case{401, 200, 199}}) {
    EXPECT_EQ(FFT_Line_Count(c.samples), c.line_count) << c.samples;
    EXPECT_EQ(FFT_Spectrum_Lines(c.samples), c.lines) << c.samples;
  }
}

// Short windows have no lines: nothing is written, not even past the end of the outputs.
TEST_F(SpectraTest, WindowsTooShortForALineWriteNothing) {
  // L is 0 for one and two samples and 1 for three and four; both must give no lines although the
  // set-up succeeds.
  for (uint32_t n : {1u, 2u, 3u, 4u}) {
    ASSERT_TRUE(Configure_FFT_Samples(&state_, 0, n, 60.0, kFrequencyUnitKHz, kWindowHamming)) << n;
    const auto s = Calculate(std::vector<float>(n, 1.0f));
    EXPECT_EQ(s.lines, 0u) << n;
    for (float v : s.magnitude) EXPECT_EQ(v, -1.0f);
    for (float v : s.frequency) EXPECT_EQ(v, -1.0f);
  }
  // The loop ended with L = 1, so the state is set up again for one sample. There the divisor N -
  // 1 of the window formula is zero, and the set-up still has to succeed.
  ASSERT_TRUE(Configure_FFT_Samples(&state_, 0, 1, 60.0, kFrequencyUnitKHz, kWindowHamming));
  EXPECT_EQ(state_.line_count, 0u);
}

TEST_F(SpectraTest, WindowOf101SamplesHas50AsLineCountAnd49Lines) {
  ASSERT_TRUE(Configure_FFT_Samples(&state_, 0, 101, 60.0, kFrequencyUnitKHz, kWindowHamming));
  EXPECT_EQ(state_.line_count, 50u);
  EXPECT_EQ(state_.number_of_samples, 101u);
  const auto s = Calculate(Tone(101, 1.0, 7));
  EXPECT_EQ(s.lines, 49u);
  EXPECT_NE(s.magnitude[48], -1.0f);
  EXPECT_EQ(s.magnitude[49], -1.0f);
}

// A tone of amplitude A with exactly k periods in the window puts A N / 2 into line k of
// the transform; the spectrum divides by L.
TEST_F(SpectraTest, RectangularToneAtLineKHasMagnitudeANOver2L) {
  const double amplitude = 2.5;
  // An odd length, an even one and a power of two. With A = 2.5, N = 101 gives L = 50 and 2.5 x
  // 101 / 100 = 2.525, and N = 100 gives L = 49 and about 2.551.
  for (uint32_t n : {101u, 100u, 4096u}) {
    ASSERT_TRUE(Configure_FFT_Samples(&state_, 0, n, 60.0, kFrequencyUnitKHz, 0));
    const uint32_t L = FFT_Line_Count(n);
    // The first line, one in between and the last, so that an index shifted by one shows at either
    // edge.
    for (uint32_t k : {1u, 7u, L - 1}) {
      const auto s = Calculate(Tone(n, amplitude, k));
      ASSERT_EQ(s.lines, L - 1);
      const double expected = amplitude * n / (2.0 * L);
      // Each other line has to be near zero, measured against the tone's magnitude because a
      // relative error of zero means nothing.
      for (uint32_t line = 1; line < L; ++line) {
        if (line == k)
          EXPECT_NEAR(s.magnitude[line - 1], expected, 1e-5 * expected) << "N " << n << " k " << k;
        else
          EXPECT_NEAR(s.magnitude[line - 1], 0.0, 1e-5 * expected) << "N " << n << " k " << k << " line " << line;
      }
    }
  }
}

// Windowing, the window's start within the data and the scaling against a direct DFT in
// double precision.
TEST_F(SpectraTest, HammingSpectrumOfAWindowInsideTheDataMatchesADirectTransform) {
  // 257 is prime, so the transform length has no smaller factors to rest on. The 37 samples before
  // the window and the 50 after it carry signal as well, so a wrong start changes the result.
  const uint32_t first = 37, n = 257;
  std::vector<float> data(first + n + 50);
  // The constant 3.0 reaches the low lines through the window, and the two waves do not fit a
  // whole number of periods, so energy is spread over many lines.
  for (size_t i = 0; i < data.size(); ++i)
    data[i] = static_cast<float>(3.0 + std::sin(0.31 * i) + 0.5 * std::cos(1.7 * i + 0.2) + 0.01 * (i % 13));
  ASSERT_TRUE(Configure_FFT_Samples(&state_, first, n, 60.0, kFrequencyUnitKHz, kWindowHamming));
  const auto s = Calculate(data);
  const uint32_t L = FFT_Line_Count(n);
  ASSERT_EQ(s.lines, L - 1);
  double peak = 0;
  std::vector<double> expected(L - 1);
  for (uint32_t k = 1; k < L; ++k) {
    std::complex<double> sum = 0;
    for (uint32_t i = 0; i < n; ++i) {
      // The window divides by n - 1 and so is symmetric: 0.54 - 0.46 = 0.08 at both ends and 1 at
      // i = 128. The transform below divides by n; the two divisors must not be swapped.
      const double w = 0.54 - 0.46 * std::cos(2 * kPi * i / (n - 1));
      // Data is indexed from first but the phase from 0. A different phase origin would not alter
      // the magnitude, a different data start would.
      sum += data[first + i] * w * std::polar(1.0, -2 * kPi * k * i / n);
    }
    expected[k - 1] = std::abs(sum) / L;
    peak = std::max(peak, expected[k - 1]);
  }
  // The tolerance follows the highest line: single-precision rounding scales with the largest
  // values, so weak lines cannot keep the same relative accuracy.
  for (uint32_t k = 1; k < L; ++k) EXPECT_NEAR(s.magnitude[k - 1], expected[k - 1], 1e-5 * peak) << k;
}

TEST_F(SpectraTest, WindowKindsGiveHannHammingOrOnes) {
  const uint32_t n = 9;
  // Kinds 0 and 20 both mean a window of ones and are accepted without a report.
  for (uint32_t kind : {0u, 1u, 2u, 20u}) {
    ASSERT_TRUE(Configure_FFT_Samples(&state_, 0, n, 60.0, kFrequencyUnitKHz, kind));
    // One formula covers all kinds: a0 = 1 cancels the cosine and leaves ones, 0.5 gives ends of 0
    // and 0.54 ends of 0.08.
    const double a0 = kind == 1 ? 0.5 : kind == 2 ? 0.54 : 1.0;
    for (uint32_t i = 0; i < n; ++i)
      EXPECT_NEAR(state_.window[i], a0 - (1 - a0) * std::cos(2 * kPi * i / (n - 1)), 1e-7) << kind << " " << i;
  }
  // Must come before kind 3, which adds the one report expected below.
  EXPECT_TRUE(reports_.empty());
  ASSERT_TRUE(Configure_FFT_Samples(&state_, 0, n, 60.0, kFrequencyUnitKHz, 3));
  // An unsupported kind does not fail the set-up: it warns and falls back to ones.
  for (uint32_t i = 0; i < n; ++i) EXPECT_EQ(state_.window[i], 1.0f);
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_EQ(reports_[0], std::make_pair(int{LOG_WARNING}, std::string("Filter window type not supported\n")));
}

// Line k lies at k times sample rate / N: a tone of f Hz shows at the line whose
// frequency reads f, in Hz or kHz, at the cycle's engine speed.
TEST_F(SpectraTest, ToneShowsAtItsOwnFrequency) {
  const uint32_t n = 401;
  const double sample_rate_per_rpm = 6.0 * 10;  // 10 samples per degree, 6 degrees per second at 1 rpm
  const float speed = 2400.0f;
  const double sample_rate = sample_rate_per_rpm * speed;
  const uint32_t k = 23;
  const double tone_hz = k * sample_rate / n;
  for (uint32_t unit : {kFrequencyUnitHz, kFrequencyUnitKHz}) {
    const double per_unit = unit == kFrequencyUnitKHz ? 1000.0 : 1.0;
    ASSERT_TRUE(Configure_FFT_Samples(&state_, 0, n, sample_rate_per_rpm, unit, 0));
    std::vector<float> x(n);
    for (uint32_t i = 0; i < n; ++i) x[i] = static_cast<float>(std::sin(2 * kPi * tone_hz * i / sample_rate));
    const auto s = Calculate(x, speed);
    uint32_t loudest = 0;
    for (uint32_t line = 0; line < s.lines; ++line)
      if (s.magnitude[line] > s.magnitude[loudest]) loudest = line;
    EXPECT_EQ(loudest, k - 1);
    EXPECT_NEAR(s.frequency[loudest], tone_hz / per_unit, 1e-5 * tone_hz / per_unit);
    for (uint32_t line = 0; line < s.lines; ++line)
      EXPECT_NEAR(s.frequency[line], (line + 1) * sample_rate / n / per_unit, 1e-5 * sample_rate / per_unit);

    // With speed_free set the speed passed in is ignored and the axis is per rpm: the first line
    // reads 60 / 401, about 0.15 Hz, or a thousandth of that in kHz.
    const auto per_rpm = Calculate(x, speed, true);
    EXPECT_NEAR(per_rpm.frequency[0], sample_rate_per_rpm / n / per_unit, 1e-6 * sample_rate_per_rpm / per_unit);
  }
}

// Engine orders are cycles per revolution: the same at any speed, with or without it.
TEST_F(SpectraTest, EngineOrderAxisIgnoresSpeed) {
  const uint32_t n = 720;  // one revolution at 2 samples per degree
  ASSERT_TRUE(Configure_FFT_Samples(&state_, 0, n, 6.0 * 2, kFrequencyUnitEngineOrder, kWindowHamming));
  std::vector<float> x(n);
  for (uint32_t i = 0; i < n; ++i) x[i] = static_cast<float>(std::cos(2 * kPi * 3 * i / n));  // order 3
  const auto at_speed = Calculate(x, 3000.0f, false);
  const auto free = Calculate(x, 3000.0f, true);
  for (uint32_t line = 0; line < at_speed.lines; ++line) {
    EXPECT_NEAR(at_speed.frequency[line], line + 1.0, 1e-4 * (line + 1)) << line;
    // Exact equality: the order axis must not pass through the speed at all, as even rounding
    // would show.
    EXPECT_EQ(free.frequency[line], at_speed.frequency[line]);
  }
  uint32_t loudest = 0;
  for (uint32_t line = 0; line < at_speed.lines; ++line)
    if (at_speed.magnitude[line] > at_speed.magnitude[loudest]) loudest = line;
  EXPECT_NEAR(at_speed.frequency[loudest], 3.0, 1e-5);
}

TEST_F(SpectraTest, FailedOrMissingSetUpGivesNoLines) {
  EXPECT_FALSE(Configure_FFT_Samples(nullptr, 0, 16, 60.0, kFrequencyUnitKHz, kWindowHamming));
  EXPECT_EQ(Calculate_FFT(nullptr, nullptr, 0, false, nullptr, nullptr), 0u);
  Free_FFT_Config(nullptr);
  Initialise_FFT_Config(nullptr);

  // After initialising, L is 1 and not 0; as L - 1 lines are written, that already means an empty
  // spectrum.
  EXPECT_EQ(state_.line_count, 1u);
  EXPECT_EQ(state_.frequency_step, 1.0f);
  EXPECT_EQ(state_.first_sample, 0u);
  EXPECT_EQ(Calculate(std::vector<float>(16, 1.0f)).lines, 0u);  // initialised, never configured

  ASSERT_TRUE(Configure_FFT_Samples(&state_, 0, 16, 60.0, kFrequencyUnitKHz, kWindowHamming));
  // Missing data is refused even though the state is fully configured.
  EXPECT_EQ(Calculate_FFT(&state_, nullptr, 1000.0f, false, nullptr, nullptr), 0u);
  // Zero samples fail, and the failure also drops the arrays of the 16-sample set-up before it;
  // the null checks below depend on that earlier success.
  EXPECT_FALSE(Configure_FFT_Samples(&state_, 0, 0, 60.0, kFrequencyUnitKHz, kWindowHamming));
  EXPECT_EQ(state_.plan, nullptr);
  EXPECT_EQ(state_.input, nullptr);
  EXPECT_EQ(state_.window, nullptr);
  EXPECT_EQ(Calculate(std::vector<float>(16, 1.0f)).lines, 0u);
  // Freeing twice in a row must be harmless, and TearDown adds a third time.
  Free_FFT_Config(&state_);
  Free_FFT_Config(&state_);
}

TEST_F(SpectraTest, ReconfiguringReplacesTheArrays) {
  ASSERT_TRUE(Configure_FFT_Samples(&state_, 0, 64, 60.0, kFrequencyUnitKHz, kWindowHamming));
  // Every setting differs from the first call, so a value left over from it would show: L becomes
  // (33 - 1) / 2 = 16 and the step 60 / 33 Hz at 1 rpm.
  ASSERT_TRUE(Configure_FFT_Samples(&state_, 5, 33, 60.0, kFrequencyUnitHz, 0));
  EXPECT_EQ(state_.number_of_samples, 33u);
  EXPECT_EQ(state_.first_sample, 5u);
  EXPECT_EQ(state_.line_count, 16u);
  EXPECT_FLOAT_EQ(state_.frequency_step, 60.0f / 33);
  // 38 = 5 + 33, just enough for the window. The tone starts at sample 5, so reading from 0 would
  // cut off its end.
  std::vector<float> data(38, 0.0f);
  for (uint32_t i = 0; i < 33; ++i) data[5 + i] = static_cast<float>(std::cos(2 * kPi * 4 * i / 33));
  const auto s = Calculate(data);
  ASSERT_EQ(s.lines, 15u);
  EXPECT_NEAR(s.magnitude[3], 33.0 / 32, 1e-5);
}

// Only the calculation's outputs that are asked for are written.
TEST_F(SpectraTest, EitherOutputMayBeLeftOut) {
  ASSERT_TRUE(Configure_FFT_Samples(&state_, 0, 64, 60.0, kFrequencyUnitKHz, kWindowHamming));
  const auto x = Tone(64, 1.0, 5);
  // 31 is L for 64 samples; 30 lines are written, so the last element stays free.
  std::vector<float> magnitude(31), frequency(31);
  EXPECT_EQ(Calculate_FFT(&state_, x.data(), 1000.0f, false, nullptr, magnitude.data()), 30u);
  EXPECT_EQ(Calculate_FFT(&state_, x.data(), 1000.0f, false, frequency.data(), nullptr), 30u);
  EXPECT_GT(magnitude[4], 0.1f);
  // 1000 rpm x 60 / 64 samples is 937.5 Hz, or 0.9375 on the kHz axis.
  EXPECT_NEAR(frequency[0], 1000.0 * 60.0 / 64 / 1000, 1e-6);

  std::vector<float> axis(31, -1.0f);
  EXPECT_EQ(FFT_Frequency_Axis(&state_, 1000.0f, false, axis.data()), 30u);
  // FFT_Frequency_Axis has to agree bit for bit with the axis of Calculate_FFT, so either can
  // label the same magnitudes.
  EXPECT_EQ(std::vector<float>(axis.begin(), axis.begin() + 30),
            std::vector<float>(frequency.begin(), frequency.begin() + 30));
  EXPECT_EQ(axis[30], -1.0f);
  EXPECT_EQ(FFT_Frequency_Axis(&state_, 1000.0f, false, nullptr), 0u);
  Free_FFT_Config(&state_);
  // A freed state has no axis either: 0 lines, not the old ones.
  EXPECT_EQ(FFT_Frequency_Axis(&state_, 1000.0f, false, axis.data()), 0u);
}

// ---- Set-ups from a data file ----------------------------------------------------------------

namespace {

// A file with one crank-angle channel sampled every `step` degrees over a whole cycle.
FilePtr Crank_File(uint32_t strokes, uint32_t crank_resolution, float step, uint32_t cycles = 3) {
  FilePtr file(Create_FileData());
  file->engine.number_of_strokes = strokes;
  // The step passed by callers is a whole multiple of 360 / crank_resolution: 0.1 for 3600, 12 for
  // 30, and 1.0 is twice 360 / 720.
  Set_Crank_Resolution(file.get(), crank_resolution);
  EXPECT_TRUE(Add_Channel(file.get(), nullptr, "P1", false));
  MeasurementTable table{};
  table.count = 1;
  // The cycle is centred on 0 degrees and spans 180 x strokes: -360 to 360 for four strokes, -180
  // to 180 for two.
  table.start_angle[0] = -90.0f * strokes;
  table.finish_angle[0] = 90.0f * strokes;
  table.resolution_angle[0] = step;
  ChannelData& channel = file->channels[0];
  EXPECT_TRUE(Abscissa_From_Measurement_Table(file.get(), &table, &channel.abscissa));
  // The order matters: the count is read from the abscissa just built. Crank_Signal later relies
  // on both samples_per_cycle and sample_theta.
  channel.samples_per_cycle = Get_Abscissa_Sample_Count(&channel.abscissa);
  EXPECT_TRUE(Calculate_Abscissa_Lookups(file.get(), 0));
  file->number_of_cycles = cycles;
  return file;
}

// One cycle of the channel: a sine of `per_revolution` periods per revolution.
std::vector<float> Crank_Signal(const FileData& file, double per_revolution) {
  const ChannelData& channel = file.channels[0];
  std::vector<float> x(channel.samples_per_cycle);
  // The angle comes from sample_theta and not from the index, so the sine passes zero at 0 degrees
  // whatever angle the cycle starts at.
  for (uint32_t i = 0; i < x.size(); ++i)
    x[i] = static_cast<float>(std::sin(2 * kPi * per_revolution * channel.abscissa.sample_theta[i] / 360.0));
  return x;
}

// Returns an index, which is the line number less one. Equal values keep the first, and 0 lines
// also return 0, so callers check the line count separately.
uint32_t Loudest(const std::vector<float>& magnitude, uint32_t lines) {
  uint32_t loudest = 0;
  for (uint32_t line = 0; line < lines; ++line)
    if (magnitude[line] > magnitude[loudest]) loudest = line;
  return loudest;
}

// Configure_Spectrum takes its windows from these settings, so the sample ranges expected below
// hold for the default values.
AnalysisSettings Default_Settings() {
  AnalysisSettings settings{};
  Initialise_AnalysisConfig(&settings);
  return settings;
}

}  // namespace

// 0 to 40 degrees at 0.1 degree: 401 samples from the one at 0 degrees; lines lie at
// multiples of the sample rate / 401 (not / 400 as an axis from the angle span would put them).
TEST_F(SpectraTest, CrankWindowTakesItsSamplesAndLineSpacingFromTheChannel) {
  auto file = Crank_File(4, 3600, 0.1f);
  const auto settings = Default_Settings();
  ASSERT_TRUE(Configure_Spectrum(file.get(), 0, &settings, static_cast<uint32_t>(SpectrumResult::FFT), &state_));
  // The cycle starts at -360 degrees, so 0 degrees is 360 / 0.1 = 3600 samples in. Both ends of 0
  // to 40 count, hence 401 and not 400.
  EXPECT_EQ(state_.first_sample, 3600u);
  EXPECT_EQ(state_.number_of_samples, 401u);
  EXPECT_EQ(state_.line_count, 200u);
  const double sample_rate_per_rpm = 6.0 * 10;
  EXPECT_NEAR(state_.frequency_step, sample_rate_per_rpm / 401 / 1000, 1e-6 * sample_rate_per_rpm / 401 / 1000);

  // 45 periods per revolution fill 40 degrees with 5 periods: line 5 at 45 x rpm / 60 Hz.
  const float speed = 3000.0f;
  const auto cycle = Crank_Signal(*file, 45.0);
  const auto s = Calculate(cycle, speed);
  ASSERT_EQ(s.lines, 199u);
  EXPECT_EQ(Loudest(s.magnitude, s.lines), 4u);
  EXPECT_NEAR(s.frequency[4], 45.0 * speed / 60 / 1000 * 400 / 401, 1e-5);

  ASSERT_TRUE(
      Configure_Spectrum(file.get(), 0, &settings, static_cast<uint32_t>(SpectrumResult::FFT_REFERENCE), &state_));
  EXPECT_EQ(state_.first_sample, 3200u);  // -40 degrees
  EXPECT_EQ(state_.number_of_samples, 401u);
  ASSERT_TRUE(
      Configure_Spectrum(file.get(), 0, &settings, static_cast<uint32_t>(SpectrumResult::FFT_KNOCK_PRESSURE), &state_));
  EXPECT_EQ(state_.first_sample, 3600u);
  EXPECT_EQ(state_.number_of_samples, 401u);
}

// The torque-sum spectrum covers the whole cycle (180 S degrees): line k is engine order 2k/S
// at any speed.
TEST_F(SpectraTest, TorqueSumAxisIsInEngineOrders) {
  const auto settings = Default_Settings();
  for (uint32_t strokes : {4u, 2u}) {
    auto file = Crank_File(strokes, 720, 1.0f);
    ASSERT_TRUE(
        Configure_Spectrum(file.get(), 0, &settings, static_cast<uint32_t>(SpectrumResult::FFT_TORQUE_SUM), &state_));
    EXPECT_EQ(state_.first_sample, 0u);
    EXPECT_EQ(state_.number_of_samples, file->channels[0].samples_per_cycle);
    const auto cycle = Crank_Signal(*file, 3.0);  // the third order
    for (float speed : {0.0f, 1500.0f}) {
      // Speed 0 goes with the speed-free axis, 1500 with the normal one; both have to give the
      // same orders.
      const auto s = Calculate(cycle, speed, speed == 0.0f);
      ASSERT_EQ(s.lines, FFT_Spectrum_Lines(state_.number_of_samples));
      // Checks every 37th line, enough to catch a wrong spacing at both the low and the high end.
      for (uint32_t k = 1; k <= s.lines; k += 37) EXPECT_NEAR(s.frequency[k - 1], 2.0 * k / strokes, 1e-4 * k);
      EXPECT_NEAR(s.frequency[Loudest(s.magnitude, s.lines)], 3.0, 1e-5) << strokes;
    }
  }
}

// Ten whole cycles from the data start; fewer when the file holds fewer, with the spacing
// of the cycles actually taken.
TEST_F(SpectraTest, ToothPeriodSpectrumSpansTenCycles) {
  const auto settings = Default_Settings();
  const auto tooth = static_cast<uint32_t>(SpectrumResult::FFT_TOOTH_PERIOD);
  for (uint32_t cycles : {25u, 6u}) {
    auto file = Crank_File(4, 30, 12.0f, cycles);  // 60 teeth a cycle
    ASSERT_TRUE(Configure_Spectrum(file.get(), 0, &settings, tooth, &state_));
    // 25 cycles are cut to 10, giving 600 samples and a step of 1 / 1200; 6 cycles are all taken,
    // giving 360 samples and 1 / 720.
    const uint32_t taken = std::min(cycles, 10u);
    EXPECT_EQ(state_.first_sample, 0u);
    EXPECT_EQ(state_.number_of_samples, 60u * taken);
    // Lines at multiples of 1 / (duration of the cycles taken); a cycle lasts 120 s at 1 rpm.
    EXPECT_NEAR(state_.frequency_step, 1.0 / (120.0 * taken), 1e-9);
  }
  auto file = Crank_File(4, 30, 12.0f, 0);
  // Without cycles there is nothing to transform, so the set-up fails instead of giving an empty
  // spectrum.
  EXPECT_FALSE(Configure_Spectrum(file.get(), 0, &settings, tooth, &state_));
}

TEST_F(SpectraTest, FileSetUpRefusesBadArgumentsAndLeavesNoArrays) {
  auto file = Crank_File(4, 3600, 0.1f);
  const auto settings = Default_Settings();
  const auto fft = static_cast<uint32_t>(SpectrumResult::FFT);
  // Makes a valid set-up first, then runs the one under test. A null plan after a failure
  // therefore proves that the failing call cleared the state, not that it was empty all along.
  auto configured_then = [&](auto&& set_up) {
    EXPECT_TRUE(Configure_FFT(file.get(), 0, kFrequencyUnitKHz, 0.0f, 40.0f, kWindowHamming, 1, &state_));
    const bool result = set_up();
    if (!result) {
      EXPECT_EQ(state_.plan, nullptr);
    }
    return result;
  };
  EXPECT_FALSE(Configure_FFT(nullptr, 0, kFrequencyUnitKHz, 0.0f, 40.0f, kWindowHamming, 1, &state_));
  EXPECT_FALSE(Configure_FFT(file.get(), 0, kFrequencyUnitKHz, 0.0f, 40.0f, kWindowHamming, 1, nullptr));
  // Channel 1 does not exist yet; the same call is repeated further down once it does.
  EXPECT_FALSE(configured_then([&] { return Configure_FFT(file.get(), 1, kFrequencyUnitKHz, 0, 40, 2, 1, &state_); }));
  // A window that finishes before it starts is refused, whereas equal angles are accepted.
  EXPECT_FALSE(configured_then([&] { return Configure_FFT(file.get(), 0, kFrequencyUnitKHz, 40, 0, 2, 1, &state_); }));
  EXPECT_FALSE(configured_then([&] { return Configure_Spectrum(file.get(), 0, &settings, 165, &state_); }));
  EXPECT_FALSE(configured_then([&] { return Configure_Spectrum(file.get(), 0, nullptr, fft, &state_); }));
  EXPECT_FALSE(configured_then([&] { return Configure_Spectrum(nullptr, 0, &settings, fft, &state_); }));

  // A channel whose crank-angle lookups were never built.
  ASSERT_TRUE(Add_Channel(file.get(), nullptr, "P2", false));
  // The index is valid now, so this time the refusal has to come from the channel's missing
  // lookups.
  EXPECT_FALSE(configured_then([&] { return Configure_FFT(file.get(), 1, kFrequencyUnitKHz, 0, 40, 2, 1, &state_); }));

  FilePtr empty(Create_FileData());
  EXPECT_FALSE(Configure_FFT(empty.get(), 0, kFrequencyUnitKHz, 0.0f, 40.0f, kWindowHamming, 1, &state_));
}

// Finish equal to start is one sample: a valid set-up without lines.
TEST_F(SpectraTest, WindowOfOneAngleHasNoLines) {
  auto file = Crank_File(4, 3600, 0.1f);
  // Start and finish are both included, so equal angles still select one sample.
  ASSERT_TRUE(Configure_FFT(file.get(), 0, kFrequencyUnitHz, 10.0f, 10.0f, kWindowHamming, 1, &state_));
  EXPECT_EQ(state_.number_of_samples, 1u);
  EXPECT_EQ(state_.line_count, 0u);
  EXPECT_EQ(Calculate(Crank_Signal(*file, 3.0)).lines, 0u);
}

// Channels set up and calculate their spectra on parallel threads, each with its own states.
TEST_F(SpectraTest, ParallelChannelsGetTheSpectraOfASerialRun) {
  auto file = Crank_File(4, 3600, 0.1f);
  const auto settings = Default_Settings();
  const auto cycle = Crank_Signal(*file, 45.0);
  const uint32_t types[] = {164, 166, 168, 170};
  // Each pass has its own FFTConfig, initialised and freed inside the loop; file, settings and
  // cycle are shared by all threads.
  auto spectra_of = [&](std::vector<std::vector<float>>& out) {
    for (uint32_t type : types) {
      FFTConfig state;
      Initialise_FFT_Config(&state);
      // Sized for a whole cycle, more than any window within it can give, then cut to the lines
      // written so that spectra compare by length too.
      std::vector<float> magnitude(cycle.size());
      const bool configured = Configure_Spectrum(file.get(), 0, &settings, type, &state);
      // A refused set-up leaves an empty spectrum, which the size check on the serial run turns
      // into a failure.
      const uint32_t lines =
          configured ? Calculate_FFT(&state, cycle.data(), 2000.0f, false, nullptr, magnitude.data()) : 0;
      magnitude.resize(lines);
      out.push_back(magnitude);
      Free_FFT_Config(&state);
    }
  };
  std::vector<std::vector<float>> serial;
  spectra_of(serial);
  ASSERT_EQ(serial.size(), 4u);
  // Without this, runs that all failed would compare equal and the test would pass on nothing.
  for (const auto& s : serial) EXPECT_GT(s.size(), 100u);

  // All eight slots exist before the first thread starts. Each thread appends only to its own
  // slot, so no lock is needed and no slot moves.
  std::vector<std::vector<std::vector<float>>> parallel(8);
  std::vector<std::thread> threads;
  for (auto& out : parallel) threads.emplace_back([&] { spectra_of(out); });
  // Joining comes before the comparison, which reads what the threads wrote.
  for (auto& thread : threads) thread.join();
  // Exact equality: the same inputs must give the same bits, so any state shared between set-ups
  // would show.
  for (const auto& out : parallel) EXPECT_EQ(out, serial);
}
