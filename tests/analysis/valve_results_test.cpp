#include "analysis/valve_results.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "analysis/analysis_settings.h"
#include "analysis/calc_context.h"
#include "analysis/engine_geometry.h"
#include "analysis/lookups.h"
#include "tests/support/synthetic_traces.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// One four-stroke cycle at 20 samples per degree with its per-sample volumes.
class ValveResults : public ::testing::Test {
 protected:
  ValveResults()
      : file(synthetic::Make_File({})),
        n(file->channels[0].samples_per_cycle),
        volume(synthetic::SampleGeometry(file.get(), 0).volume) {}
  template <typename Pressure>
  void Fill(Pressure p, uint32_t cycle = 0) {
    synthetic::Fill_Cycle(file.get(), 0, cycle, p);
  }
  std::vector<float> Raw(uint32_t cycle = 0) const {
    const float* x = file->channels[0].data + size_t{cycle} * n;
    return {x, x + n};
  }
  uint32_t Sample(float angle) const { return Theta_To_Channel_Sample(file.get(), angle, 0); }
  float Angle(uint32_t sample) const { return Get_Channel_Theta(file.get(), sample, 0); }

  FilePtr file;
  uint32_t n;
  std::vector<float> volume;
};

// Compression polytrope through 1 bar at BDC, expansion polytrope three times higher.
struct MotoredPolytropes {
  double v1, n = 1.3;
  double operator()(double angle, double v) const {
    const double p = std::pow(v1 / v, n);
    return angle < 0.0 ? p : 3.0 * p;
  }
};

}  // namespace

// --- Valve events --------------------------------------------------------------------------

TEST_F(ValveResults, PolytropesThatMatchEverywhereGiveTheWindowLimits) {
  const MotoredPolytropes curve{file->engine.swept_volume + file->engine.clearance_volume};
  Fill(curve);
  const std::vector<float> p = Raw();
  float eivc = 0.0f, eevo = 0.0f;
  std::vector<float> trace(n, -1.0f);
  estimate_valve_events(file.get(), 0, volume.data(), -60.0f, 60.0f, 1.3f, 1.3f, p.data(), &eivc, &eevo, trace.data());
  EXPECT_FLOAT_EQ(eivc, Angle(Sample(-180.0f)));
  EXPECT_FLOAT_EQ(eevo, 180.0f);
  for (uint32_t i = 0; i < n; ++i) ASSERT_NEAR(trace[i], p[i], 1e-3f * p[i]) << Angle(i);
}

TEST_F(ValveResults, DeparturesFromThePolytropesMarkClosingAndOpening) {
  // The measured pressure sits 0.1 bar above the compression polytrope before -130 deg
  // and 0.5 bar below the expansion polytrope from 140 deg on.
  const MotoredPolytropes polytropes{file->engine.swept_volume + file->engine.clearance_volume};
  Fill([&](double a, double v) {
    if (a < -130.0) return polytropes(a, v) + 0.1;
    if (a >= 140.0) return polytropes(a, v) - 0.5;
    return polytropes(a, v);
  });
  const std::vector<float> p = Raw();
  float eivc = 0.0f, eevo = 0.0f;
  std::vector<float> trace(n, -1.0f);
  estimate_valve_events(file.get(), 0, volume.data(), -60.0f, 60.0f, 1.3f, 1.3f, p.data(), &eivc, &eevo, trace.data());
  EXPECT_NEAR(eivc, -130.05f, 1e-3f);
  EXPECT_NEAR(eevo, 140.0f, 1e-3f);

  // The trace holds the polytropes from -180 deg to the compression window and from the
  // expansion window to 180 deg, the measurement elsewhere.
  for (float angle : {-179.0f, -150.0f, -100.0f, 100.0f, 150.0f, 179.0f}) {
    const uint32_t i = Sample(angle);
    EXPECT_NEAR(trace[i], polytropes(angle, volume[i]), 2e-3 * trace[i]) << angle;
  }
  for (float angle : {-300.0f, -30.0f, 30.0f, 300.0f}) EXPECT_EQ(trace[Sample(angle)], p[Sample(angle)]) << angle;
}

TEST_F(ValveResults, WindowsOutsideTheLimitsTakeTheLimits) {
  Fill([](double, double) { return 1.0; });
  const std::vector<float> p = Raw();
  float eivc = 0.0f, eevo = 0.0f;
  estimate_valve_events(file.get(), 0, volume.data(), -200.0f, 200.0f, 1.3f, 1.3f, p.data(), &eivc, &eevo, nullptr);
  EXPECT_FLOAT_EQ(eivc, Angle(Sample(-180.0f)));
  EXPECT_FLOAT_EQ(eevo, 180.0f);
}

// --- Valve lift ----------------------------------------------------------------------------

TEST_F(ValveResults, CosineCamVelocityAndAccelerationMatchTheDerivatives) {
  // Lift h/2 (1 - cos k (a - a0)) over one period from a0, closed elsewhere.
  const double h = 10.0, a0 = 100.0, period = 240.0, k = 2.0 * kPi / period;
  Fill([&](double a, double) { return a < a0 || a > a0 + period ? 0.0 : h / 2.0 * (1.0 - std::cos(k * (a - a0))); });
  float max_lift = 0, max_lift_ca = 0, max_velocity = 0, max_velocity_ca = 0, max_accel = 0, max_accel_ca = 0;
  std::vector<float> velocity(n), acceleration(n);
  calculate_valve_lift_maxima(file.get(), 0, 0, 0,
                              {&max_lift, &max_lift_ca, &max_velocity, &max_velocity_ca, &max_accel, &max_accel_ca,
                               velocity.data(), acceleration.data()});

  const double peak_velocity = h / 2.0 * k;  // mm/deg
  const double peak_accel = h / 2.0 * k * k;
  for (uint32_t i = 0; i < n; ++i) {
    const double a = synthetic::Angle(file.get(), 0, i);
    if (a < a0 + 4.5 || a > a0 + period - 4.5) continue;  // differences span the cam's edges
    ASSERT_NEAR(velocity[i], peak_velocity * std::sin(k * (a - a0)), 0.01 * peak_velocity) << a;
    ASSERT_NEAR(acceleration[i], peak_accel * std::cos(k * (a - a0)), 0.01 * peak_accel) << a;
  }
  EXPECT_FLOAT_EQ(max_lift, 10.0f);
  EXPECT_FLOAT_EQ(max_lift_ca, 220.0f);
  EXPECT_NEAR(max_velocity, peak_velocity, 0.01 * peak_velocity);
  EXPECT_NEAR(max_velocity_ca, a0 + period / 4.0, 1.0);
  EXPECT_NEAR(max_accel, peak_accel, 0.01 * peak_accel);
  EXPECT_NEAR(max_accel_ca, a0, 6.0);
  // Closed valve: no motion.
  EXPECT_EQ(velocity[Sample(0.0f)], 0.0f);
  EXPECT_EQ(acceleration[Sample(0.0f)], 0.0f);
}

TEST_F(ValveResults, WithoutAVelocityTraceOnlyTheLiftMaximumIsWritten) {
  Fill([](double a, double) { return 5.0 - std::fabs(a - 90.0) / 100.0; });
  float max_lift = 0, max_lift_ca = 0, max_velocity = -7.0f;
  calculate_valve_lift_maxima(file.get(), 0, 0, 0,
                              {&max_lift, &max_lift_ca, &max_velocity, nullptr, nullptr, nullptr, nullptr, nullptr});
  EXPECT_FLOAT_EQ(max_lift, 5.0f);
  EXPECT_FLOAT_EQ(max_lift_ca, 90.0f);
  EXPECT_EQ(max_velocity, -7.0f);
}

// --- Loss angle ----------------------------------------------------------------------------

TEST_F(ValveResults, PolynomialFitFindsTheVertexOfAParabola) {
  struct Case {
    uint32_t method;
    float peak_ca;  // MAX_PRESSURE_CA passed in
    double vertex;  // true vertex of the pressure
    float expected;
  };
  const Case cases[] = {
      {TLA_POLYNOMIAL, 1.0f, 1.3, -1.3f},
      {TLA_SMOOTHED_POLYNOMIAL, 1.0f, 1.3, -1.3f},
      {TLA_POLYNOMIAL, -0.5f, -0.8, 0.8f},
      {TLA_POLYNOMIAL, 355.0f, 349.5, -349.5f},  // centre held 11 deg inside the cycle end
  };
  const float range = 10.0f;
  ASSERT_EQ(TLA_Buffer_Length(file.get(), range), 101u);
  for (const Case& c : cases) {
    Fill([&](double a, double) { return 40.0 - 0.05 * (a - c.vertex) * (a - c.vertex); });
    const std::vector<float> p = Raw();
    float* angles = nullptr;
    float* pressures = nullptr;
    Allocate_TLA_Buffers(file.get(), range, c.method, &angles, &pressures);
    float tla = 0.0f;
    std::vector<float> polyfit(n, -1.0f);
    Calculate_TLA(file.get(), 0, 0, c.method, range, angles, pressures, c.peak_ca, p.data(), &tla, polyfit.data());
    Free_TLA_Buffers(&angles, &pressures);
    EXPECT_NEAR(tla, c.expected, 2e-3f) << c.method << " " << c.peak_ca;
    for (float a : {-300.0f, -20.0f, 0.0f, 5.0f, 20.0f}) {
      const float value = std::max(0.0f, p[Sample(a)]);
      EXPECT_NEAR(polyfit[Sample(a)], value, 0.02f) << a;
    }
  }
}

TEST_F(ValveResults, SliceMethodOnSymmetricAndAdvancedCurves) {
  // Symmetric about TDC: each crossing is the last theta index before +k, giving half a
  // theta step. A peak 0.5 deg before TDC adds 0.5 deg.
  struct Case {
    double peak;
    float expected;
  };
  for (const Case& c : {Case{0.0, 0.025f}, Case{-0.5, 0.525f}}) {
    Fill([&](double a, double) { return 40.0 - 0.01 * (a - c.peak) * (a - c.peak); });
    const std::vector<float> p = Raw();
    float tla = 0.0f;
    std::vector<float> polyfit(n, -1.0f);
    Calculate_TLA(file.get(), 0, 0, TLA_SLICE, 10.0f, nullptr, nullptr, 99.0f, p.data(), &tla, polyfit.data());
    EXPECT_NEAR(tla, c.expected, 1e-4f) << c.peak;
    EXPECT_EQ(polyfit, std::vector<float>(n, 0.0f));
  }
}

TEST_F(ValveResults, LossAngleWithoutBuffersOrMethod) {
  Fill([](double a, double) { return 40.0 - 0.05 * (a - 2.0) * (a - 2.0); });
  const std::vector<float> p = Raw();
  float tla = 7.0f;
  // No fit buffers: a failed fit, the vertex at the centre.
  Calculate_TLA(file.get(), 0, 0, TLA_POLYNOMIAL, 10.0f, nullptr, nullptr, 1.5f, p.data(), &tla, nullptr);
  EXPECT_FLOAT_EQ(tla, -1.5f);
  tla = 7.0f;
  Calculate_TLA(file.get(), 0, 0, 4, 10.0f, nullptr, nullptr, 1.5f, p.data(), &tla, nullptr);
  EXPECT_EQ(tla, 7.0f);
}

// --- Channel difference ----------------------------------------------------------------------

TEST(ChannelDelta, DifferenceFromAReferenceAtTheSameAngle) {
  // The reference is sampled every 2 theta indices and holds one cycle.
  synthetic::Engine layout;
  layout.cycles = 2;
  FilePtr file = synthetic::Make_File(layout);
  synthetic::Engine reference_spec;
  reference_spec.sample_spacing = 2;
  reference_spec.tdc_offsets = {0.0f, 0.0f};
  FilePtr reference = synthetic::Make_File(reference_spec);
  auto bump = [](double a, double) { return a > 10.0 && a < 30.0 ? 3.0 : 0.0; };
  auto slope = [](double a, double) { return a / 100.0; };
  synthetic::Fill_Cycle(file.get(), 0, 0, [&](double a, double v) { return slope(a, v) + bump(a, v); });
  synthetic::Fill_Cycle(file.get(), 0, 1, slope);
  synthetic::Fill_Cycle(reference.get(), 1, 0, slope);

  const uint32_t n = file->channels[0].samples_per_cycle;
  std::vector<float> trace(n, -1.0f);
  float maximum = -1.0f, angle = -1.0f;
  calculate_channel_delta(file.get(), 0, 0, reference.get(), 1, &maximum, &angle, trace.data());
  for (uint32_t i = 0; i + 1 < n; ++i) {  // the last sample lies past the reference's last
    const double a = synthetic::Angle(file.get(), 0, i);
    ASSERT_NEAR(trace[i], bump(a, 0.0), 1e-5) << a;
  }
  EXPECT_FLOAT_EQ(maximum, 3.0f);
  EXPECT_NEAR(angle, 10.05f, 1e-4f);

  // The second cycle is not in the reference; nor is a channel it does not have.
  for (uint32_t reference_channel : {1u, 2u}) {
    const uint32_t cycle = reference_channel == 1 ? 1 : 0;
    std::fill(trace.begin(), trace.end(), -1.0f);
    maximum = angle = -1.0f;
    calculate_channel_delta(file.get(), cycle, 0, reference.get(), reference_channel, &maximum, &angle, trace.data());
    EXPECT_EQ(trace, std::vector<float>(n, 0.0f));
    EXPECT_EQ(maximum, 0.0f);
    EXPECT_EQ(angle, Get_Channel_Theta(file.get(), 0, 0));
  }
}
