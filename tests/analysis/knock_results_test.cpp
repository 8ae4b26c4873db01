/*
 * Runs the knock evaluation functions on synthetic pressure curves whose results can be worked out
 * by hand. A test builds a file through Channel, fills cycle 0 of channel 0 with a function of the
 * crank angle, and passes that file with per-sample buffers to the function under test. Outputs
 * come back through pointers, and many of them are preset to -1 so that a result of 0 or more
 * proves a write. The histogram tests take a list of peaks per cycle instead of a trace.
 */
#include "analysis/knock_results.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "analysis/analysis_settings.h"
#include "analysis/calc_context.h"
#include "analysis/engine_geometry.h"
#include "analysis/lookups.h"
#include "tests/support/synthetic_traces.h"

namespace {

// The constructor body depends on its order: n is read from the new file, then angle_step is sized
// to it, and only then can the volume calculation fill angle_step. The outputs not needed here are
// passed as null.
struct Channel {
  explicit Channel(uint32_t spacing = 1) {
    synthetic::Engine layout;
    layout.sample_spacing = spacing;
    file = synthetic::Make_File(layout);
    n = file->channels[0].samples_per_cycle;
    angle_step.resize(n);
    Calculate_Volume_Arrays(file.get(), 0, angle_step.data(), nullptr, nullptr, nullptr, nullptr, nullptr);
  }
  template <typename F>
  void Fill(F value) {
    synthetic::Fill_Cycle(file.get(), 0, 0, [&](double angle, double) { return value(angle); });
  }
  // A trace of `value(angle)` per sample.
  template <typename F>
  std::vector<float> Trace(F value) const {
    std::vector<float> t(n);
    for (uint32_t i = 0; i < n; ++i) t[i] = static_cast<float>(value(synthetic::Angle(file.get(), 0, i)));
    return t;
  }
  float Theta(float angle) const {
    return Get_Channel_Theta(file.get(), Theta_To_Channel_Sample(file.get(), angle, 0), 0);
  }
  FilePtr file;
  uint32_t n = 0;
  std::vector<float> angle_step;
};

TEST(Knock, KnockingPressureAroundTheSmoothedTrace) {
  Channel c;
  // The sine takes radians and starts from 0 at 10 deg, so the curve has no jump at the start of
  // the oscillation.
  const auto oscillation = [](double a) { return a >= 10 && a < 20 ? 2.0 * std::sin((a - 10) * 0.9) : 0.0; };
  c.Fill([&](double a) { return 30.0 + oscillation(a); });
  const std::vector<float> smooth(c.n, 30.0f);
  float peak, peak_ca, integral, onset;
  // The preset of -1 exposes samples that are left unwritten, including those outside the 0 to 60
  // deg window, where 0 is expected.
  std::vector<float> trace(c.n, -1.0f);
  Calculate_Knock(c.file.get(), 0, 0, c.angle_step.data(), smooth.data(), 0.0f, 60.0f, KNOCK_SQUARED_INTEGRAL, 1.0f,
                  &peak, &peak_ca, &integral, &onset, trace.data());
  EXPECT_NEAR(peak, 2.0f, 1e-3);
  // Several extremes of either sign share the magnitude 2, so the test accepts whichever was
  // picked: the sine must be 1 or -1 there.
  EXPECT_NEAR(std::fabs(std::sin((peak_ca - 10.0) * 0.9)), 1.0, 1e-4);
  EXPECT_NEAR(integral, 20.0 - std::sin(18.0) / 0.9, 0.05);  // integral of 4 sin^2(0.9 u), u 0..10
  // The threshold of 1 is half the amplitude: asin(0.5) / 0.9 = 0.58, so the onset is near 10.58
  // deg. The tolerance is just over one 0.05 deg sample.
  EXPECT_NEAR(onset, 10.0 + std::asin(0.5) / 0.9, 0.06);
  for (uint32_t i = 0; i < c.n; ++i) {
    const double a = synthetic::Angle(c.file.get(), 0, i);
    ASSERT_NEAR(trace[i], a <= 60 ? oscillation(a) : 0.0, 1e-5) << a;
  }
  // The outputs still hold nonzero results of the first call, so the zeros expected below must be
  // written by this one. No trace is requested.
  Calculate_Knock(c.file.get(), 0, 0, c.angle_step.data(), smooth.data(), 0.0f, 60.0f, 7, 5.0f, &peak, &peak_ca,
                  &integral, &onset, nullptr);
  EXPECT_EQ(integral, 0.0f);
  EXPECT_EQ(onset, 0.0f);  // nothing above the threshold
}

TEST(KnockFactor, FloorOverFloorAndSpeedShift) {
  Channel c;
  const KnockFactorSettings settings;
  float factor = -1.0f;
  const std::vector<float> zero(c.n, 0.0f);
  Calculate_Knock_Factor(c.file.get(), 0, 2000.0f, 15.0f, zero.data(), settings, &factor);
  // With no knock both windows consist of the floor alone, and the ratio is 1.
  EXPECT_FLOAT_EQ(factor, 1.0f);
  // Knocking pressure 1 bar exactly where the windows lie at 3500 rpm (5 deg earlier):
  // 600 samples of 1 against 600 of the floor.
  const std::vector<float> knock = c.Trace([](double a) { return a >= 10 && a < 40 ? 1.0 : -3.0; });
  Calculate_Knock_Factor(c.file.get(), 0, 3500.0f, 15.0f, knock.data(), settings, &factor);
  EXPECT_NEAR(factor, 10.0f, 1e-3);
  // The windows now lie 5 deg, or 100 samples, later than at 3500 rpm. The knock window loses 100
  // samples of 1 and the reference window gains them: 510 / 150 = 3.4. The -3 samples count as the
  // floor of 0.1.
  Calculate_Knock_Factor(c.file.get(), 0, 500.0f, 15.0f, knock.data(), settings, &factor);
  EXPECT_NEAR(factor, (500 * 1.0 + 100 * 0.1) / (100 * 1.0 + 500 * 0.1), 1e-3);
}

TEST(KnockSignalEnergy, SevenDegreesFromTheOnset) {
  Channel c;
  const std::vector<float> q = c.Trace([](double a) { return a >= 12 && a < 19 ? 2.0 : 0.5; });
  float energy = -1.0f;
  Calculate_Knock_Signal_Energy(c.file.get(), 0, c.angle_step.data(), 3000.0f, 12.0f, q.data(), &energy);
  // The value 2 enters squared, over 7 deg. Losing a single 0.05 deg sample would shift the result
  // by about 1.6e-6, far beyond the tolerance.
  EXPECT_NEAR(energy, 4.0 * 7.0 / 42.0 / 3000.0, 1e-7);
  // Speed is a divisor, so a speed of zero has to give 0 rather than infinity.
  Calculate_Knock_Signal_Energy(c.file.get(), 0, c.angle_step.data(), 0.0f, 12.0f, q.data(), &energy);
  EXPECT_EQ(energy, 0.0f);
}

// Work buffers owned by the caller, with one element per sample of a cycle; successive runs reuse
// them without clearing.
struct CDBuffers {
  explicit CDBuffers(uint32_t n) : d1(n), d2(n), sm(n) {}
  std::vector<float> d1, d2, sm;
};

TEST(KnockCAndD, ThirdDerivativeOfPressure) {
  Channel c(20);  // one sample per degree
  CDBuffers b(c.n);
  float cd = -1.0f, ca = 0.0f;
  const auto run = [&](float start, float finish) {
    Calculate_Knock_C_And_D(c.file.get(), 0, 0, c.angle_step.data(), start, finish, b.d1.data(), b.d2.data(),
                            b.sm.data(), &cd, &ca);
  };
  // A cubic: the third derivative 6e-3 bar/deg3 everywhere.
  c.Fill([](double a) { return 1e-3 * std::pow(a - 10.0, 3); });
  run(0.0f, 20.0f);
  EXPECT_NEAR(cd, 6e-3f, 1e-5f);
  // The third derivative is the same at every angle, so rounding decides which one is reported;
  // only the window bounds can be checked.
  EXPECT_GE(ca, 0.0f);
  EXPECT_LE(ca, 20.0f);
  // A ramp has no third derivative: nothing above the initial 0.
  c.Fill([](double a) { return 0.5 * a; });
  run(-30.0f, 30.0f);
  EXPECT_NEAR(cd, 0.0f, 1e-4f);
  // 100 k^3 - k^4 at sample k: third derivative 600 - 24 k, falling, so the largest lies
  // at the first usable sample, 16, however early the window starts.
  c.Fill([](double a) {
    // Turns the angle into the sample number, which works because samples are 1 deg apart and
    // start at -360 deg.
    const double k = a + 360.0;
    return 100.0 * k * k * k - k * k * k * k;
  });
  run(-360.0f, -330.0f);
  EXPECT_EQ(ca, Get_Channel_Theta(c.file.get(), 16, 0));
  // Neighbouring samples differ by 24, so a tolerance of 0.5 still tells sample 16 (216) from
  // sample 17 (192).
  EXPECT_NEAR(cd, 600.0f - 24.0f * 16.0f, 0.5f);
}

TEST(KnockCAndD, ShortChannelGivesZero) {
  synthetic::Engine layout;
  layout.sample_spacing = 450;  // 16 samples a cycle
  FilePtr file = synthetic::Make_File(layout);
  std::vector<float> step(16, 22.5f), d1(16), d2(16), sm(16);
  float cd = -1.0f, ca = -1.0f;
  Calculate_Knock_C_And_D(file.get(), 0, 0, step.data(), -360.0f, 360.0f, d1.data(), d2.data(), sm.data(), &cd, &ca);
  EXPECT_EQ(cd, 0.0f);
  // With no result to report, the angle equals the start of the window passed in.
  EXPECT_EQ(ca, -360.0f);
}

TEST(KnockBoss, FactorAgainstTheReferenceWindow) {
  Channel c;
  c.Fill([](double a) { return a >= 0 && a < 20 ? -2.0 : 1.0; });
  float integral = -1.0f, factor = -1.0f;
  Calculate_Knock_Boss_Factor(c.file.get(), 0, 0, c.angle_step.data(), -60.0f, -30.0f, 0.0f, 20.0f, &integral, &factor);
  // Magnitudes are integrated: |-2| over 20 deg gives 40.
  EXPECT_NEAR(integral, 40.0f, 1e-3);
  // The factor compares means, not integrals: 40 / 20 against 30 / 30 gives 2, although the
  // windows differ in length.
  EXPECT_NEAR(factor, 2.0f, 1e-4);
  // The reference window is empty here, so there is no mean to divide by and the factor falls back
  // to 1.
  Calculate_Knock_Boss_Factor(c.file.get(), 0, 0, c.angle_step.data(), -30.0f, -30.0f, 0.0f, 20.0f, &integral, &factor);
  EXPECT_EQ(factor, 1.0f);
}

// The limit curves are copied from bins, so bins must stay declared first.
struct Histogram {
  std::vector<float> bins = std::vector<float>(kKnockHistogramBins), warning = bins, alarm = bins, shutdown = bins;
  float index = -1.0f;
};

constexpr KnockHistogramSettings kHistogram{1.5f, 2.0f, 2.0f, 3.0f, 10.0f, 1.0f, 20};

TEST(KnockHistogram, WindowWeightsAndLimitsAt2000Rpm) {
  Channel c;
  std::vector<float> peaks(100, 0.0f);
  for (uint32_t k = 0; k < 100; ++k) peaks[k] = k == 50 ? 45.0f : 1.0f;  // one beyond the last bin
  Histogram h;
  calculate_knock_histogram(c.file.get(), 0, 0, 60, 100, 2000.0f, kHistogram, peaks.data(), &h.index, h.bins.data(),
                            h.warning.data(), h.alarm.data(), h.shutdown.data());
  // h = 20 cycles back: 21 cycles of 100/21 % each; 1 bar reaches bins 0 to 20.
  const float w = 100.0f / 21.0f;
  EXPECT_NEAR(h.bins[0], 100.0f, 1e-3);
  EXPECT_NEAR(h.bins[20], 100.0f, 1e-3);
  // Bins are cumulative, each holding the share of cycles whose peak reaches it. Above 1 bar only
  // cycle 50 is left, 1 of 21.
  EXPECT_NEAR(h.bins[21], w, 1e-4);
  EXPECT_NEAR(h.bins[799], w, 1e-4);
  for (uint32_t k = 0; k < kKnockHistogramBins; ++k) {
    // A bin is 0.05 bar wide, so the warning limit drops at 3 bar (bin 60) and at 9 bar (bin 180).
    ASSERT_EQ(h.warning[k], k < 60 ? 100.0f : k < 180 ? 10.0f : 0.0f) << k;
    ASSERT_EQ(h.alarm[k], k < 90 ? 100.0f : k < 270 ? 20.0f : 0.0f) << k;
  }
  EXPECT_EQ(h.index, 3.0f);  // 4.8 % beyond every limit's last bin
  // A peak of 10 bar: above the warning's band (9 bar) but within the alarm's.
  peaks[50] = 10.0f;
  calculate_knock_histogram(c.file.get(), 0, 0, 60, 100, 2000.0f, kHistogram, peaks.data(), &h.index, h.bins.data(),
                            h.warning.data(), h.alarm.data(), h.shutdown.data());
  // 10 bar is bin 200. The 4.8 % there exceeds the warning limit of 0 but stays under the alarm
  // limit of 20, which lasts to bin 269.
  EXPECT_EQ(h.index, 1.0f);
  // Cycle 50 out of the window: nothing exceeds.
  calculate_knock_histogram(c.file.get(), 0, 0, 80, 100, 2000.0f, kHistogram, peaks.data(), &h.index, h.bins.data(),
                            h.warning.data(), h.alarm.data(), h.shutdown.data());
  // The window now covers cycles 60 to 80, all with peaks of 1 bar.
  EXPECT_EQ(h.index, 0.0f);
  EXPECT_NEAR(h.bins[21], 0.0f, 1e-4);
}

TEST(KnockHistogram, WrappedRingAndShutdown) {
  Channel c;
  std::vector<float> peaks(30, 30.0f);  // every cycle far above every limit
  Histogram h;
  // Ring of 30: the newest cycle 5 follows 29; the window reaches back over the wrap.
  calculate_knock_histogram(c.file.get(), 0, 10, 5, 30, 2000.0f, kHistogram, peaks.data(), &h.index, h.bins.data(),
                            h.warning.data(), h.alarm.data(), h.shutdown.data());
  // Twenty cycles back from 5 means 15 to 29 and 0 to 5, again 21 cycles. Their peaks are equal,
  // so 100 % needs the count across the wrap to match the divisor.
  EXPECT_NEAR(h.bins[599], 100.0f, 1e-3);
  EXPECT_EQ(h.index, 3.0f);
}

}  // namespace
