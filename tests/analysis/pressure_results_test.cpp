/*
 * Checks the results computed from a cylinder-pressure trace against values worked out
 * independently. The fixture makes a synthetic file and its volume arrays, a test fills channel 0
 * with a pressure whose answer is known in closed form, and the calculation under test reads it
 * back from there or from a copy passed as the smoothed trace. Theta indices count steps of 0.05
 * deg, and many expectations rest on converting a reach in degrees to such steps. Other tests pin
 * down the edges: windows that leave the data, ties, absent output arrays and refused arguments.
 */
#include "analysis/pressure_results.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "analysis/calc_context.h"
#include "analysis/engine_geometry.h"
#include "analysis/lookups.h"
#include "tests/support/synthetic_traces.h"

namespace {

using synthetic::Fill_Cycle;

// A pressure channel of one four-stroke cycle at 20 samples per degree, with its
// per-sample volume and ln-volume arrays.
class PressureResults : public ::testing::Test {
 protected:
  void SetUp() override { Build({}); }

  // Replaces the file, n and both volume arrays, so a test that needs another layout calls it
  // before filling any pressure. Pointers from an earlier Raw are invalid afterwards.
  void Build(const synthetic::Engine& layout) {
    file = synthetic::Make_File(layout);
    n = file->channels[0].samples_per_cycle;
    volume.assign(n, 0.0f);
    log_volume.assign(n, 0.0f);
    Calculate_Volume_Arrays(file.get(), 0, nullptr, volume.data(), nullptr, nullptr, log_volume.data(), nullptr);
  }
  // Replaces channel 0's blocks and data buffer.
  void SetBlocks(std::vector<uint32_t> start, std::vector<uint32_t> spacing, std::vector<uint32_t> samples) {
    // Starts and spacings are in theta index steps. With {7200, 14400}, {10, 1}, {720, 7200} the
    // first block covers 7200 + 720 x 10 = 14400, just where the second begins.
    Set_Channel_Measurement_Tables(file.get(), 0, static_cast<uint32_t>(start.size()), start.data(), spacing.data(),
                                   samples.data());
    ASSERT_TRUE(Calculate_Abscissa_Lookups(file.get(), 0));
    ChannelData& c = file->channels[0];
    // The sample count can change with the blocks, so n is read again before it sizes the new
    // buffer. The volume arrays stay as the last Build left them.
    n = c.samples_per_cycle;
    free(c.data);
    // The old buffer was released with free, so its successor comes from calloc. It holds zeros
    // for each cycle until Fill is called.
    c.data = static_cast<float*>(calloc(size_t{file->number_of_cycles} * n, sizeof(float)));
  }
  template <typename Pressure>
  void Fill(Pressure p, uint32_t cycle = 0) {
    Fill_Cycle(file.get(), 0, cycle, p);
  }
  // Cycles lie one after another in the buffer, n samples each.
  const float* Raw(uint32_t cycle = 0) const { return file->channels[0].data + size_t{cycle} * n; }
  // Sample and Angle convert in opposite directions. Expectations often go through both, so that a
  // formula is evaluated at the angle the sample really has.
  uint32_t Sample(float angle) const { return Theta_To_Channel_Sample(file.get(), angle, 0); }
  float Angle(uint32_t sample) const { return Get_Channel_Theta(file.get(), sample, 0); }

  FilePtr file;
  uint32_t n = 0;
  std::vector<float> volume, log_volume;
};

// A smoothing kernel built from the settings, released with the holder.
struct Kernel {
  // The default member values are set before this body runs, so the call overwrites zeros and a
  // null pointer.
  Kernel(const FileData* file, int32_t method, float range, float resolution) {
    Initialise_Pressure_Smoothing(file, method, range, resolution, &half_width, &step, &divisor, &weights);
  }
  // The holder owns the weights, so it must not be copied: both copies would release the same
  // array.
  ~Kernel() { Free_Array(&weights); }
  uint32_t half_width = 0, step = 0;
  float divisor = 0.0f;
  float* weights = nullptr;
};

}  // namespace

// --- Smoothed pressure ------------------------------------------------------------------------

TEST_F(PressureResults, SmoothingOffCopiesTheCycle) {
  Fill([](double a, double) { return 3.0 + std::sin(a); });
  Kernel off(file.get(), SMOOTH_MOVING_AVERAGE, 0.0f, 0.1f);
  // The -1 fill makes a sample that the call skipped show up in the comparison, which is exact
  // here because a range of 0 must copy and not compute.
  std::vector<float> trace(n, -1.0f);
  Calculate_Moving_Pressure_Average(file.get(), 0, 0, off.half_width, off.step, off.divisor, off.weights, trace.data());
  EXPECT_EQ(trace, std::vector<float>(Raw(), Raw() + n));
}

TEST_F(PressureResults, MovingAverageOfAQuadratic) {
  // 21 points 0.1 deg apart: the mean of a + b x + c x^2 adds c times the mean squared
  // offset, 2 x 0.01 x (1 + 4 + ... + 100) / 21 deg^2.
  const double c = 1e-3;
  const auto p = [c](double a, double) { return 10.0 + 0.01 * a + c * a * a; };
  Fill(p);
  Kernel kernel(file.get(), SMOOTH_MOVING_AVERAGE, 1.0f, 0.1f);
  std::vector<float> trace(n);
  Calculate_Moving_Pressure_Average(file.get(), 0, 0, kernel.half_width, kernel.step, kernel.divisor, kernel.weights,
                                    trace.data());
  // The shift this adds is 0.001 x 0.367 = 3.7e-4 bar, more than the tolerance of 2e-4, so a trace
  // that was merely copied would fail.
  const double spread = 2.0 * 0.01 * 385.0 / 21.0;
  // The first and last angles are the outermost ones whose window still fits: -359 - 1 is the
  // first sample at -360, and 358.95 + 1 is the last one at 359.95.
  for (float angle : {-359.0f, -200.0f, -0.05f, 0.0f, 123.45f, 358.95f}) {
    const uint32_t i = Sample(angle);
    EXPECT_NEAR(trace[i], p(Angle(i), 0) + c * spread, 2e-4) << angle;
  }
  // At the ends the points beyond the channel take its first and last samples.
  double first = 11.0 * Raw()[0], last = 11.0 * Raw()[n - 1];
  // For the first sample the centre and the ten points before it all read sample 0, hence the
  // factor 11. The ten points after it are 0.1 deg apart, which is every second sample.
  for (uint32_t k = 1; k <= 10; ++k) {
    first += Raw()[2 * k];
    last += Raw()[n - 1 - 2 * k];
  }
  EXPECT_NEAR(trace[0], first / 21.0, 1e-4);
  EXPECT_NEAR(trace[n - 1], last / 21.0, 1e-4);
}

TEST_F(PressureResults, SavitzkyGolayKeepsAQuadratic) {
  const auto p = [](double a, double) { return 20.0 - 0.02 * a + 2e-4 * a * a; };
  Fill(p);
  Kernel kernel(file.get(), SMOOTH_SAVITZKY_GOLAY, 1.0f, 0.1f);
  // The weights already carry their scale, so the weighted sum is divided by 1.
  ASSERT_EQ(kernel.divisor, 1.0f);
  std::vector<float> trace(n);
  Calculate_Moving_Pressure_Average(file.get(), 0, 0, kernel.half_width, kernel.step, kernel.divisor, kernel.weights,
                                    trace.data());
  // The first and last 20 samples, 1 deg, are left out because their windows run past the channel
  // and repeat an end sample, which no longer follows the quadratic.
  for (uint32_t i = 20; i + 20 < n; i += 97) EXPECT_NEAR(trace[i], Raw()[i], 2e-4) << Angle(i);
}

TEST_F(PressureResults, SmoothingBetweenSamplesInterpolates) {
  // A coarse block (0.5 deg) that the 0.1 deg kernel steps through between samples, then a
  // fine one: a straight line stays a straight line either way.
  SetBlocks({7200, 14400}, {10, 1}, {720, 7200});
  const auto p = [](double a, double) { return 50.0 + 0.05 * a; };
  Fill(p);
  Kernel kernel(file.get(), SMOOTH_MOVING_AVERAGE, 1.0f, 0.1f);
  std::vector<float> trace(n);
  Calculate_Moving_Pressure_Average(file.get(), 0, 0, kernel.half_width, kernel.step, kernel.divisor, kernel.weights,
                                    trace.data());
  // The margins differ because the spacing does: 1 deg is 2 samples in the coarse block at the
  // start and 20 in the fine block at the end.
  for (uint32_t i = 2; i + 20 < n; i += 37) EXPECT_NEAR(trace[i], p(Angle(i), 0), 1e-4) << Angle(i);
}

TEST_F(PressureResults, MovingAverageIsTheExactMeanRoundedOnce) {
  // A pressure with noise in its last bits: a float sum of the window would round at every
  // point; the moving average is the exact mean of the window, rounded once (to the
  // nearest float or the one beside it). Points 1 to 9 samples apart: runs of four
  // neighbouring windows and single ones, and a window whose points stop short of +h.
  std::mt19937 random(3);
  // The generator has a fixed seed, so each run sees the same noise.
  std::normal_distribution<double> noise(0.0, 0.05);
  Fill([&](double a, double) { return 20.0 + 15.0 * std::exp(-a * a / 900.0) + noise(random); });
  const uint32_t first = Get_Channel_First_Index(file.get(), 0);
  const uint32_t end = Get_Channel_Theta_End(file.get(), 0);
  const uint32_t* theta = file->channels[0].abscissa.sample_theta_index;
  // These are 1, 2, 3, 4, 6 and 9 index steps. A reach of 2 deg on both sides spans 80 steps,
  // which 1, 2 and 4 divide evenly and 3, 6 and 9 do not.
  for (float resolution : {0.05f, 0.1f, 0.15f, 0.2f, 0.3f, 0.45f}) {
    SCOPED_TRACE(resolution);
    Kernel kernel(file.get(), SMOOTH_MOVING_AVERAGE, 2.0f, resolution);
    const uint32_t count = Pressure_Smoothing_Count(kernel.half_width, kernel.step);
    std::vector<float> trace(n);
    Calculate_Moving_Pressure_Average(file.get(), 0, 0, kernel.half_width, kernel.step, kernel.divisor, kernel.weights,
                                      trace.data());
    uint32_t checked = 0;
    for (uint32_t i = 0; i < n; ++i) {
      const int64_t g = theta[i];
      // Windows that cross an end of the channel are skipped, since the reference sum below reads
      // without clamping. The end index is one past the last valid one.
      if (g < first + kernel.half_width || g + kernel.half_width >= end) continue;
      long double sum = 0.0L;
      for (uint32_t j = 0; j < count; ++j)
        sum += Get_Channel_Value(file.get(), 0, g - kernel.half_width + j * kernel.step, 0);
      // The sum is kept in long double, so the conversion to float is the one rounding that
      // matters.
      const float nearest = static_cast<float>(sum / count);
      // The allowance is the gap to the next float above, about 1.9e-6 at 20 bar.
      ASSERT_LE(std::fabs(trace[i] - nearest), std::nextafter(nearest, 1e9f) - nearest) << i;
      ++checked;
    }
    // Guards against a loop that skips everything. A reach of 40 samples at both ends leaves out
    // 80, so more than n - 100 must have been compared.
    EXPECT_GT(checked, n - 100);
  }
}

// --- Exhaust, minimum, maximum, mean ----------------------------------------------------------

TEST_F(PressureResults, AverageExhaustPressureInKilopascals) {
  Fill([](double, double) { return 1.0; });
  float result = 0.0f;
  calculate_average_exhaust_pressure(file.get(), 0, 0, kExhaustPressureStart, kExhaustPressureFinish, &result);
  EXPECT_FLOAT_EQ(result, 100.0f);
  Fill([](double a, double) { return a / 100.0; });  // mean over 240 to 300 deg: 2.7 bar
  // The tolerance is tight enough to show that the sample at 300 deg counts: without it the mean
  // would lie half a sample lower, at 269.975 kPa.
  calculate_average_exhaust_pressure(file.get(), 0, 0, 240.0f, 300.0f, &result);
  EXPECT_NEAR(result, 270.0f, 1e-3f);
  // A reversed window is still answered, with 0, unlike a bad cycle number, which leaves the
  // output alone.
  calculate_average_exhaust_pressure(file.get(), 0, 0, 300.0f, 240.0f, &result);
  EXPECT_EQ(result, 0.0f);
}

TEST_F(PressureResults, ExtremesTakeTheFirstSampleReachingThem) {
  Fill([](double, double) { return 5.0; });
  float* x = file->channels[0].data;
  x[100] = x[200] = 50.0f;
  x[300] = x[400] = -2.0f;
  float minimum, maximum, mean;
  Calculate_Min_Max_Mean(file.get(), 0, 0, &minimum, &maximum, &mean);
  EXPECT_EQ(minimum, -2.0f);
  EXPECT_EQ(maximum, 50.0f);
  // Two samples are raised by 45 and two lowered by 7, so the mean moves by 76 / n.
  EXPECT_NEAR(mean, 5.0f + (2 * 45.0f - 2 * 7.0f) / n, 1e-5f);

  float min_p, min_ca, max_p, max_ca, rise, rise_ca;
  // The window of -90 to 90 deg limits the rise rate only. Samples 100 and 300 lie at -355 and
  // -345 deg, outside it, and must still be found as the extremes.
  Calculate_Min_Max_Pressure(file.get(), 0, 0, -90.0f, 90.0f, 2.0f, &min_p, &min_ca, &max_p, &max_ca, &rise, &rise_ca,
                             nullptr);
  EXPECT_EQ(max_p, 50.0f);
  EXPECT_FLOAT_EQ(max_ca, Angle(100));
  EXPECT_EQ(min_p, -2.0f);
  EXPECT_FLOAT_EQ(min_ca, Angle(300));
}

// --- Rise rate and second derivative ----------------------------------------------------------

TEST_F(PressureResults, RiseRateOfARampIsItsSlope) {
  Fill([](double a, double) { return 40.0 + 0.25 * a; });
  std::vector<float> rate(n, -1.0f);
  float rise = 0.0f, rise_ca = 0.0f;
  Calculate_Min_Max_Pressure(file.get(), 0, 0, -90.0f, 90.0f, 2.0f, nullptr, nullptr, nullptr, nullptr, &rise, &rise_ca,
                             rate.data());
  EXPECT_NEAR(rise, 0.25f, 1e-4f);
  // The window is half open: its start may be reported as the angle of the largest rise, its
  // finish may not.
  EXPECT_GE(rise_ca, -90.0f);
  EXPECT_LT(rise_ca, 90.0f);
  for (uint32_t i = 0; i < n; i += 11) EXPECT_NEAR(rate[i], 0.25f, 1e-4f) << Angle(i);  // held outside the window
}

TEST_F(PressureResults, RiseRateWindowOutsideTheThetaRangeGivesZero) {
  Fill([](double a, double) { return 40.0 + 0.25 * a; });
  // The starting values of -1 differ from the expected 0, so the checks prove that the refused
  // window was written and not just skipped.
  std::vector<float> rate(n, -1.0f);
  float rise = -1.0f, rise_ca = 0.0f;
  // The end sample plus 2 deg reaches the lookup end at +360 deg.
  Calculate_Min_Max_Pressure(file.get(), 0, 0, -90.0f, 359.0f, 2.0f, nullptr, nullptr, nullptr, nullptr, &rise,
                             &rise_ca, rate.data());
  // One point out of reach refuses the whole window, not just the samples near its end. The result
  // is 0, the angle is the window's start and the trace is cleared.
  EXPECT_EQ(rise, 0.0f);
  EXPECT_FLOAT_EQ(rise_ca, -90.0f);
  EXPECT_EQ(rate, std::vector<float>(n, 0.0f));

  // A channel from theta index 0: a start 1 deg into the table is closer than 2 deg.
  SetBlocks({0}, {1}, {14400});
  // Index 0 is -720 deg, so at -719 the point 2 deg earlier would be -721. The channel again has
  // 14400 samples, so rate still fits.
  Fill([](double a, double) { return 40.0 + 0.25 * a; });
  Calculate_Min_Max_Pressure(file.get(), 0, 0, -719.0f, -600.0f, 2.0f, nullptr, nullptr, nullptr, nullptr, &rise,
                             &rise_ca, rate.data());
  EXPECT_EQ(rise, 0.0f);
  EXPECT_FLOAT_EQ(rise_ca, -719.0f);
  // A reversed window computes nothing.
  Calculate_Min_Max_Pressure(file.get(), 0, 0, -600.0f, -650.0f, 2.0f, nullptr, nullptr, nullptr, nullptr, &rise,
                             &rise_ca, rate.data());
  // With no sample to search the result is -10000, which tells this case from the 0 of a window
  // out of reach. The trace is cleared in both.
  EXPECT_EQ(rise, -10000.0f);
  EXPECT_EQ(rate, std::vector<float>(n, 0.0f));
}

TEST_F(PressureResults, SecondDerivativeOfAParabola) {
  // The exact answer is 2 everywhere: (a - 1)^2 + (a + 1)^2 - 2a^2 = 2.
  Fill([](double a, double) { return a * a; });
  std::vector<float> d2p(n, -1.0f);
  float maximum = 0.0f, maximum_ca = 0.0f;
  Calculate_Max_D2P(file.get(), 0, 0, 1.0f, &maximum, &maximum_ca, d2p.data());
  // Within 1 deg of the channel's ends there is no second point.
  for (uint32_t i = 0; i < 20; ++i) EXPECT_EQ(d2p[i], 0.0f);
  for (uint32_t i = n - 20; i < n; ++i) EXPECT_EQ(d2p[i], 0.0f);
  // Within the rounding of p (up to 1.3e5 bar in floats, 0.008 apart) over 1 deg^2.
  for (uint32_t i = 20; i < n - 20; ++i) {
    // Up to 100 deg the pressure stays below 10000 bar, where floats are at most 0.001 apart, so
    // the bound can be tighter there.
    ASSERT_NEAR(d2p[i], 2.0f, std::fabs(Angle(i)) < 100.0f ? 0.005f : 0.04f) << Angle(i);
  }
  EXPECT_NEAR(maximum, 2.0f, 0.04f);
  // A reach of 0 would divide by zero, so it yields 0 at the channel's first angle.
  Calculate_Max_D2P(file.get(), 0, 0, 0.0f, &maximum, &maximum_ca, d2p.data());
  EXPECT_EQ(maximum, 0.0f);
  EXPECT_FLOAT_EQ(maximum_ca, -360.0f);
}

// --- Valve overlap ----------------------------------------------------------------------------

TEST_F(PressureResults, MaxPressureNearIVOContinuesIntoThePreviousCycle) {
  synthetic::Engine layout;
  layout.cycles = 2;
  Build(layout);
  Fill([](double, double) { return 1.0; }, 0);
  Fill([](double, double) { return 1.0; }, 1);
  const auto set = [&](uint32_t cycle, float angle, float value) {
    Set_Channel_Sample(file.get(), cycle, Sample(angle), 0, value);
  };
  set(0, 270.0f, 9.0f);   // before the window 275 .. 360 of the previous cycle
  set(1, -350.0f, 9.0f);  // after its part -360 .. -355 in the current cycle
  set(1, -356.0f, 5.0f);
  set(0, 300.0f, 4.0f);
  float value = 0.0f, angle = 0.0f;
  // The window is centred on 320 deg and reaches 45 deg to both sides, from 275 to 365, and 365
  // deg is -355 in the following cycle.
  const float reference = Max_Pressure_IVO_Reference(4);
  // Cycle 1 is evaluated, with its predecessor cycle 0. Both values of 9 lie just outside the
  // window, so the 5 at -356 deg beats the 4 at 300 deg.
  Calculate_Max_Pressure_IVO(file.get(), 1, 0, 0, reference, &value, &angle);
  EXPECT_EQ(value, 5.0f);
  EXPECT_FLOAT_EQ(angle, -356.0f);
  set(0, 300.0f, 6.0f);
  // Raising the earlier cycle's sample above 5 moves the result there, and the angle is given in
  // that cycle's own terms, 300 and not -420.
  Calculate_Max_Pressure_IVO(file.get(), 1, 0, 0, reference, &value, &angle);
  EXPECT_EQ(value, 6.0f);
  EXPECT_FLOAT_EQ(angle, 300.0f);
  // Equal values: the first in the window (the previous cycle's 275 deg) stays.
  Fill([](double, double) { return 1.0; }, 0);
  Fill([](double, double) { return 1.0; }, 1);
  Calculate_Max_Pressure_IVO(file.get(), 1, 0, 0, reference, &value, &angle);
  EXPECT_FLOAT_EQ(angle, 275.0f);

  // EVC reference -320: the window 355 .. 360 of the previous cycle and -360 .. -275.
  set(1, -300.0f, 0.5f);
  set(0, 356.0f, 0.7f);
  // Both changed samples are in the window, one in each cycle, and the lower one wins.
  Calculate_Min_Pressure_EVC(file.get(), 1, 0, 0, Min_Pressure_EVC_Reference(4), &value, &angle);
  EXPECT_EQ(value, 0.5f);
  EXPECT_FLOAT_EQ(angle, -300.0f);
}

TEST_F(PressureResults, TwoStrokeMinPressureNearEVCComesFromThePreviousCycle) {
  synthetic::Engine layout;
  layout.strokes = 2;
  layout.cycles = 2;
  Build(layout);
  // A two-stroke cycle is 360 deg long, at 20 samples per degree.
  ASSERT_EQ(n, 7200u);
  Fill([](double, double) { return 1.0; }, 0);
  Fill([](double, double) { return 1.0; }, 1);
  Set_Channel_Sample(file.get(), 0, Sample(-100.0f), 0, 0.2f);
  Set_Channel_Sample(file.get(), 1, Sample(-110.0f), 0, 0.1f);   // the current cycle is not searched
  Set_Channel_Sample(file.get(), 0, Sample(-170.0f), 0, 0.05f);  // before -165
  float value = 0.0f, angle = 0.0f;
  // The result is the third lowest value on purpose: 0.1 is in the wrong cycle and 0.05 is outside
  // the window.
  Calculate_Min_Pressure_EVC(file.get(), 1, 0, 0, Min_Pressure_EVC_Reference(2), &value, &angle);
  EXPECT_EQ(value, 0.2f);
  EXPECT_FLOAT_EQ(angle, -100.0f);
}

// --- Polytropic coefficients and indices ------------------------------------------------------

TEST_F(PressureResults, PolytropeGivesItsExponent) {
  Fill(synthetic::Polytrope{1.0, synthetic::Volume(file.get(), 0, 0) * 0.5, 1.32});
  std::vector<float> pressure(Raw(), Raw() + n);  // smoothing off
  // One window lies in the compression and one in the expansion. ln p falls by 1.32 per unit of ln
  // V in both, so the sign of the volume change must not matter.
  for (auto [start, finish] : {std::pair{-70.0f, -30.0f}, std::pair{60.0f, 100.0f}}) {
    uint32_t count = 0, first = 0;
    float* scratch = nullptr;
    // This call supplies the count, the first sample and the scratch array that the fit needs, so
    // it has to come first; the scratch is released at the end of each pass.
    ASSERT_TRUE(Allocate_Polytropic_Window(file.get(), 0, start, finish, &count, &first, &scratch));
    float result = 0.0f;
    Calculate_Polytropic_Coefficient(file.get(), 0, 0, first, count, log_volume.data(), scratch, pressure.data(),
                                     &result, nullptr);
    EXPECT_NEAR(result, 1.32f, 1e-4f) << start;
    Calculate_Polytropic_Coefficient(file.get(), 0, 0, first, 0, log_volume.data(), scratch, pressure.data(), &result,
                                     nullptr);
    EXPECT_EQ(result, 0.0f);  // a refused window
    Free_Array(&scratch);
  }

  std::vector<float> indices(n, -1.0f);
  // A zero pressure has no logarithm. The samples four before and four after this one, at -45 deg
  // and 8 samples later, must both return 500 instead of an index.
  pressure[Sample(-45.0f) + 4] = 0.0f;
  Calculate_Polytropic_Indices(file.get(), 0, volume.data(), pressure.data(), indices.data());
  for (float angle : {-150.0f, -90.0f, -30.0f, 30.0f, 90.0f, 150.0f}) {
    EXPECT_NEAR(indices[Sample(angle)], 1.32f, 1e-3f) << angle;
  }
  EXPECT_EQ(indices[Sample(-45.0f)], 500.0f);
  EXPECT_EQ(indices[Sample(-45.0f) + 8], 500.0f);
  // Indices exist only between -180 and 180 deg; just beyond either limit the trace holds 0.
  EXPECT_EQ(indices[Sample(-180.0f) - 1], 0.0f);
  EXPECT_EQ(indices[Sample(180.0f) + 1], 0.0f);
  EXPECT_EQ(indices[0], 0.0f);
}

// --- Motored pressure -------------------------------------------------------------------------

TEST_F(PressureResults, MotoredPressureFollowsThePolytropeFromTheReference) {
  synthetic::OttoCycle otto(file->engine);
  Fill(otto);
  const std::vector<float> p(Raw(), Raw() + n);
  const EngineData& e = file->engine;
  struct Case {
    uint32_t method;
    float reference;
    float exponent;
    float from;  // first modelled angle
  };
  // The call below gets the same -30 deg and 1.25 each time, so the method flags alone decide what
  // is used. Without flags the reference is ivc_ca and the exponent 1.3; MOTORED_POLY_COMP takes
  // the 1.25, MOTORED_POLY_FINISH the -30 deg, and MOTORED_BDC starts the modelled part at -180
  // deg while the reference stays where it was.
  const Case cases[] = {
      {0, e.ivc_ca, 1.3f, e.ivc_ca},
      {MOTORED_POLY_COMP, e.ivc_ca, 1.25f, e.ivc_ca},
      {MOTORED_POLY_FINISH, -30.0f, 1.3f, -30.0f},
      {MOTORED_POLY_COMP | MOTORED_POLY_FINISH | MOTORED_BDC, -30.0f, 1.25f, -180.0f},
  };
  std::vector<float> motored(n);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    Calculate_Motored_Pressure(file.get(), 0, c.method, -30.0f, 1.25f, p.data(), volume.data(), motored.data());
    const uint32_t b = Sample(c.reference), e_sample = Sample(e.evo_ca), first = Sample(c.from);
    const double p_ref = p[b], v_ref = synthetic::Volume(file.get(), 0, b);
    for (uint32_t j = 0; j < n; j += 7) {
      double expected = p[j];
      // Three stretches are expected: the measured pressure before the first modelled angle, the
      // polytrope up to evo_ca, and after that the lower of the polytrope's value at evo_ca and
      // the measured pressure.
      if (j >= first && j <= e_sample) {
        expected = p_ref * std::pow(v_ref / synthetic::Volume(file.get(), 0, j), c.exponent);
      } else if (j > e_sample) {
        const double at_evo = p_ref * std::pow(v_ref / synthetic::Volume(file.get(), 0, e_sample), c.exponent);
        expected = std::min<double>(at_evo, p[j]);
      }
      ASSERT_NEAR(motored[j], expected, 2e-5 * expected) << Angle(j);
    }
  }
  Calculate_Motored_Pressure(file.get(), 0, 0, -30.0f, 1.3f, p.data(), volume.data(), nullptr);  // nothing
}

// --- Pressure ratio ---------------------------------------------------------------------------

TEST_F(PressureResults, PressureRatioAgainstMotoredPressure) {
  std::vector<float> motored(n, 10.0f), pressure(n, 20.0f), difference(n), ratio(n), fraction(n);
  float integral, dp10, ndp50, mgmt10, mgmt25 = 0.0f, dilpar;
  // The struct is filled by position: six scalar results, then three traces.
  const PressureRatioResults out{&integral,         &dp10,        &ndp50,         &mgmt10, &mgmt25, &dilpar,
                                 difference.data(), ratio.data(), fraction.data()};
  calculate_pressure_ratio(file.get(), 0, 0, motored.data(), pressure.data(), out);
  // Both ends of the window count: 450 deg x 20 + 1 = 9001 samples, so the integral is 10 x 9001 x
  // 0.05 = 4500.5.
  const uint32_t b = Sample(-180.0f), end = Sample(270.0f);
  // bar deg: 10 bar over the window's samples, each 0.05 deg wide.
  EXPECT_NEAR(integral, 10.0f * (end - b + 1) * 0.05f, 1e-2f);
  EXPECT_FLOAT_EQ(dp10, -360.0f);  // never above 10 bar: the first sample's angle
  EXPECT_FLOAT_EQ(ndp50, -180.0f);
  EXPECT_FLOAT_EQ(mgmt10, 1.0f);
  EXPECT_FLOAT_EQ(mgmt25, mgmt10);
  // Half of mgmt10 plus the normaliser less 1.275: 0.5 + 2 - 1.275 = 1.225.
  EXPECT_FLOAT_EQ(dilpar, 0.5f + 2.0f - 1.275f);
  // Before the window the traces hold neutral values, no difference and a ratio of 1.
  EXPECT_EQ(difference[b - 1], 0.0f);
  EXPECT_EQ(ratio[b - 1], 1.0f);
  EXPECT_EQ(fraction[b - 1], 0.5f);  // 1 / the normaliser 2
  EXPECT_EQ(ratio[b], 2.0f);
  EXPECT_EQ(fraction[end + 1], 1.0f);

  // Ratios 1.5 at 10 deg and 3 at 55 deg; a difference above 10 bar from 20 deg on.
  for (uint32_t k = 0; k < n; ++k) {
    const float a = Angle(k);
    pressure[k] = a < 10.0f ? 10.0f : a < 20.0f ? 15.0f : 30.0f;
  }
  calculate_pressure_ratio(file.get(), 0, 0, motored.data(), pressure.data(), out);
  // The rise of the ratio at 10 deg over that of the normaliser: (1.5 - 1) / (3 - 1) = 0.25.
  EXPECT_FLOAT_EQ(mgmt10, 0.25f);
  EXPECT_FLOAT_EQ(mgmt25, 0.25f);
  EXPECT_FLOAT_EQ(dilpar, 0.125f + 3.0f - 1.275f);
  // Both thresholds must be exceeded, not just met. The fraction is exactly 0.5 from 10 deg on,
  // yet the 50 % angle is 20 deg, where it becomes 1.
  EXPECT_FLOAT_EQ(dp10, 20.0f);
  EXPECT_FLOAT_EQ(ndp50, 20.0f);        // normaliser 3: fractions 1/3, then exactly 0.5, then 1
  EXPECT_EQ(difference[n - 1], 20.0f);  // the value at 270 deg repeated

  // No motored pressure at 90 deg: normaliser 1, ratio 1.
  std::fill(motored.begin(), motored.end(), 0.0f);
  calculate_pressure_ratio(file.get(), 0, 0, motored.data(), pressure.data(), out);
  EXPECT_EQ(fraction[Sample(90.0f)], 1.0f);
  // A normaliser of 1 leaves 0 / 0 in the formula for mgmt10, and 1 is the value set for that
  // case.
  EXPECT_FLOAT_EQ(mgmt10, 1.0f);
  EXPECT_FLOAT_EQ(dilpar, 0.5f + 1.0f - 1.275f);
}

TEST_F(PressureResults, ResultsWithoutTheirTracesAreTheSame) {
  // Two bumps, the second a copy of the first sample for sample: every search meets its
  // largest value twice and keeps the first.
  const auto bump = [](double a, double centre) { return 30.0 * std::exp(-(a - centre) * (a - centre) / 50.0); };
  Fill([&](double a, double) { return 5.0 + bump(a, -60.0) + bump(a, 60.0); });
  const uint32_t left = Sample(-60.0f), right = Sample(60.0f);
  // Copies 30 deg on both sides of the left peak over the right one. The two ranges do not
  // overlap, and the copy makes the maxima equal bit for bit, which the formula alone need not do.
  for (uint32_t k = 0; k <= 1200; ++k) Set_Channel_Sample(file.get(), 0, right - 600 + k, 0, Raw()[left - 600 + k]);

  std::vector<float> rate(n), d2p(n);
  float with[2], without[2];
  Calculate_Min_Max_Pressure(file.get(), 0, 0, -90.0f, 90.0f, 2.0f, nullptr, nullptr, nullptr, nullptr, &with[0],
                             &with[1], rate.data());
  Calculate_Min_Max_Pressure(file.get(), 0, 0, -90.0f, 90.0f, 2.0f, nullptr, nullptr, nullptr, nullptr, &without[0],
                             &without[1], nullptr);
  EXPECT_EQ(with[0], without[0]);
  EXPECT_EQ(with[1], without[1]);
  // The range stops before the sample at 90 deg, as the search does. Beyond the window the trace
  // only repeats held values.
  EXPECT_EQ(with[0], *std::max_element(rate.begin() + Sample(-90.0f), rate.begin() + Sample(90.0f)));
  Calculate_Max_D2P(file.get(), 0, 0, 1.0f, &with[0], &with[1], d2p.data());
  Calculate_Max_D2P(file.get(), 0, 0, 1.0f, &without[0], &without[1], nullptr);
  EXPECT_EQ(with[0], without[0]);
  EXPECT_EQ(with[1], without[1]);
  const auto peak = std::max_element(d2p.begin(), d2p.end());  // the first of equal maxima
  EXPECT_EQ(with[0], *peak);
  EXPECT_EQ(with[1], Angle(static_cast<uint32_t>(peak - d2p.begin())));
  EXPECT_LT(with[1], 0.0f) << "the earlier of the two bumps";

  std::vector<float> motored(n), pressure(Raw(), Raw() + n), difference(n), ratio(n), fraction(n);
  Calculate_Motored_Pressure(file.get(), 0, MOTORED_POLY_COMP, -30.0f, 1.3f, pressure.data(), volume.data(),
                             motored.data());
  float full[6], bare[6];
  calculate_pressure_ratio(
      file.get(), 0, 0, motored.data(), pressure.data(),
      {&full[0], &full[1], &full[2], &full[3], &full[4], &full[5], difference.data(), ratio.data(), fraction.data()});
  // Null trace pointers must change nothing in the scalars, so the comparison is exact.
  calculate_pressure_ratio(file.get(), 0, 0, motored.data(), pressure.data(),
                           {&bare[0], &bare[1], &bare[2], &bare[3], &bare[4], &bare[5], nullptr, nullptr, nullptr});
  for (int k = 0; k < 6; ++k) EXPECT_EQ(full[k], bare[k]) << k;
  // The integral against its definition, summed in order.
  const Abscissa& a = file->channels[0].abscissa;
  double integral = 0.0;
  for (uint32_t k = Sample(-180.0f); k <= Sample(270.0f); ++k) {
    // A sample's width is the distance to the next sample's angle. Reading k + 1 is in range
    // because the window ends at 270 deg, well before the last sample.
    integral += static_cast<double>(pressure[k] - motored[k]) * (a.sample_theta[k + 1] - a.sample_theta[k]);
  }
  EXPECT_NEAR(full[0], integral, 1e-6 * std::fabs(integral));
}

// --- Air charge -------------------------------------------------------------------------------

TEST_F(PressureResults, AirChargeOfAPolytrope) {
  Fill(synthetic::Polytrope{0.9, synthetic::Volume(file.get(), 0, Sample(-140.0f)), 1.32});
  const float* p = Raw();
  const float R = 287.0f, t_ivc = 340.0f;
  float delta_p = 0.0f, mass = 0.0f, load = 0.0f;
  calculate_air_charge(file.get(), 0, -70.0f, -30.0f, t_ivc, 1.32f, R, volume.data(), p, &delta_p, &mass, &load);
  const uint32_t f = Sample(-70.0f), t = Sample(-30.0f);
  EXPECT_FLOAT_EQ(delta_p, p[t] - p[f]);
  // The ideal-gas mass at the window start: p V / (R T) in mg.
  const double expected = p[f] * 1e5 * synthetic::Volume(file.get(), 0, f) * 1e-9 / (R * (t_ivc + 100.0)) * 1e6;
  EXPECT_NEAR(mass, expected, 1e-4 * expected);
  const EngineData& e = file->engine;
  // The load is the mass relative to that of the full cylinder volume, swept plus clearance, at
  // 1.2754 kg/m3.
  EXPECT_NEAR(load, expected / ((e.swept_volume + e.clearance_volume) * 1e-9 * 1.2754 * 1e6), 1e-4 * load);

  // A falling pressure or no exponent: no charge.
  calculate_air_charge(file.get(), 0, -30.0f, -70.0f, t_ivc, 1.32f, R, volume.data(), p, &delta_p, &mass, &load);
  // The pressure difference is still reported when no charge can be derived from it; only the mass
  // and the load become 0.
  EXPECT_LT(delta_p, 0.0f);
  EXPECT_EQ(mass, 0.0f);
  EXPECT_EQ(load, 0.0f);
  calculate_air_charge(file.get(), 0, -70.0f, -30.0f, t_ivc, 0.0f, R, volume.data(), p, &delta_p, &mass, &load);
  EXPECT_GT(delta_p, 0.0f);
  EXPECT_EQ(mass, 0.0f);
}

TEST_F(PressureResults, BadArgumentsWriteNothing) {
  // The 7s stand for whatever a caller had in its outputs, and each refused call must leave them
  // as they are.
  float value = 7.0f;
  std::vector<float> trace(n, 7.0f);
  calculate_average_exhaust_pressure(file.get(), 1, 0, 240.0f, 300.0f, &value);  // no cycle 1
  Calculate_Min_Max_Mean(nullptr, 0, 0, &value, &value, &value);
  Calculate_Max_D2P(file.get(), 0, 5, 1.0f, &value, &value, trace.data());
  Calculate_Max_Pressure_IVO(file.get(), 0, 3, 0, 320.0f, &value, &value);
  Calculate_Moving_Pressure_Average(file.get(), 2, 0, 0, 0, 0.0f, nullptr, trace.data());
  EXPECT_EQ(value, 7.0f);
  EXPECT_EQ(trace, std::vector<float>(n, 7.0f));
}

TEST_F(PressureResults, SampleReadsEqualTheInterpolatedReads) {
  // Where the reach is a whole number of samples the calculations read the samples instead
  // of interpolating: the results must be those of the interpolated reads, bit for bit.
  Fill([](double a, double) { return 20.0 + 30.0 * std::exp(-a * a / 800.0) + 0.3 * std::sin(a * 1.7); });
  const uint32_t first = Get_Channel_First_Index(file.get(), 0);
  const uint32_t end = Get_Channel_Theta_End(file.get(), 0);
  // Clamps to the channel's ends, so points beyond them repeat the first or last sample. The index
  // is signed and 64 bits wide because a reach subtracted near index 0 must not wrap around.
  const auto P = [&](int64_t g) {
    return Get_Channel_Value(file.get(), 0, static_cast<uint32_t>(std::clamp<int64_t>(g, first, end - 1)), 0);
  };
  const uint32_t* theta = file->channels[0].abscissa.sample_theta_index;

  std::vector<float> d2p(n), rate(n), smooth(n);
  float value, angle;
  Calculate_Max_D2P(file.get(), 0, 0, 1.0f, &value, &angle, d2p.data());
  Calculate_Min_Max_Pressure(file.get(), 0, 0, -90.0f, 90.0f, 2.0f, nullptr, nullptr, nullptr, nullptr, &value, &angle,
                             rate.data());
  Kernel kernel(file.get(), SMOOTH_SAVITZKY_GOLAY, 2.0f, 0.2f);
  Calculate_Moving_Pressure_Average(file.get(), 0, 0, kernel.half_width, kernel.step, kernel.divisor, kernel.weights,
                                    smooth.data());
  const uint32_t count = Pressure_Smoothing_Count(kernel.half_width, kernel.step);
  for (uint32_t i = 0; i < n; ++i) {
    const int64_t g = theta[i];
    if (g >= first + 20 && g + 20 < end) {
      // Kept in float and in this order of operations: a sum in double or in another order could
      // differ in the last bit. 20 steps are the reach of 1 deg, and the divisor is its square.
      ASSERT_EQ(d2p[i], (P(g - 20) + P(g + 20) - 2.0f * Raw()[i]) / 1.0f) << i;
    }
    if (i >= Sample(-90.0f) && i < Sample(90.0f)) {
      // 40 steps are 2 deg, so the two points lie 4 deg apart.
      ASSERT_EQ(rate[i], (P(g + 40) - P(g - 40)) / 4.0f) << i;
    }
    float sum = 0.0f;
    // Unlike the moving average, this kernel is summed in float, point by point from the low end,
    // and the equality holds only for that order.
    for (uint32_t j = 0; j < count; ++j) sum += kernel.weights[j] * P(g - kernel.half_width + j * kernel.step);
    ASSERT_EQ(smooth[i], sum / kernel.divisor) << i;
  }
}
