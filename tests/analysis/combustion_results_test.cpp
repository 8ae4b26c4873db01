/*
 * Tests the results derived from a pressure trace: mass fraction burned, burn angles, centre of
 * gravity, the Wiebe fit, and the estimated end and start of combustion. Synthetic traces are
 * built from known burns or formulas, so the expected angles come from closed formulas rather than
 * stored output. The combustion tests run in a chain: volumes first, then the pressure, then the
 * burned fraction, from which the burn angles are read and passed on to the fit. Other tests
 * supply a hand-made burned fraction or reference trace to reach the edge cases.
 */
#include "analysis/combustion_results.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "analysis/analysis_settings.h"
#include "analysis/calc_context.h"
#include "analysis/engine_geometry.h"
#include "analysis/lookups.h"
#include "tests/support/synthetic_traces.h"

namespace {

// 50 % of the Wiebe burn a = 6.908, m = 2 from -10 deg over 60 deg, scaled to its value at
// 50 deg: -10 + 60 (-ln(1 - (1 - e^-a)/2) / a)^(1/3) (numpy).
constexpr double kAnalyticBurn50 = 17.867635049086704;
// The window matches the synthetic burn, 60 degrees from -10. The analytic 50 % angle above holds
// only for this window.
constexpr float kSoc = -10.0f;
constexpr float kEoc = 50.0f;

// A one-channel file with the arrays the burn calculation needs. The constructor already computes
// the volumes, because Burn needs them to build the pressure and Mfb to evaluate it. Burn must run
// before Mfb, which reads the pressure from the channel.
struct Cylinder {
  explicit Cylinder(const synthetic::Engine& layout = {}) : file(synthetic::Make_File(layout)) {
    n = file->channels[0].samples_per_cycle;
    angle_step.resize(n);
    volume.resize(n);
    volume_step.resize(n);
    // A burned fraction is not negative, so a sample left unwritten stands out as -1.
    mfb.assign(n, -1.0f);
    Calculate_Volume_Arrays(file.get(), 0, angle_step.data(), volume.data(), volume_step.data(), nullptr, nullptr,
                            nullptr);
  }
  void Burn(const synthetic::WiebeBurn& burn = {}) {
    // The exponent 1.3 is the one Mfb passes on. If they differed, compression alone would look
    // like burning.
    synthetic::Fill_Burn_Cycle(file.get(), 0, 0, volume.data(), burn, 1.3, std::pow(11.0, 1.3), 40.0);
  }
  void Mfb(uint32_t model, float soc = kSoc, float eoc = kEoc) {
    Calculate_Mass_Fraction_Burned(file.get(), 0, 0, volume.data(), volume_step.data(), angle_step.data(), 1.3f, model,
                                   soc, eoc, file->channels[0].data, &max_rate, &max_rate_ca, mfb.data());
  }
  uint32_t Sample(float angle) const { return Theta_To_Channel_Sample(file.get(), angle, 0); }
  float Theta(uint32_t i) const { return Get_Channel_Theta(file.get(), i, 0); }

  FilePtr file;
  uint32_t n = 0;
  std::vector<float> angle_step, volume, volume_step, mfb;
  float max_rate = 0.0f, max_rate_ca = 0.0f;
};

// Every burn angle output.
struct Angles {
  float a[13] = {};
  float d[7] = {};
  float umfb = 0.0f;
  // The results point into this object, so it has to stay alive and in place until the calculation
  // has written them.
  BurnAngleResults Pointers() {
    return {&a[0],  &a[1],  &a[2], &a[3], &a[4], &a[5], &a[6], &a[7], &a[8], &a[9], &a[10],
            &a[11], &a[12], &d[0], &d[1], &d[2], &d[3], &d[4], &d[5], &d[6], &umfb};
  }
  // Index of BURN_ANGLE_level in a[].
  float& At(int level) {
    // The order must match the order of a[] as laid out in Pointers. A level missing from this
    // list falls through to umfb, so ask only for listed ones.
    static constexpr int kLevels[] = {1, 2, 5, 10, 20, 25, 50, 75, 80, 90, 95, 98, 99};
    for (int k = 0; k < 13; ++k)
      if (kLevels[k] == level) return a[k];
    return umfb;
  }
};

Angles Burn_Angles(const Cylinder& c, const float* mfb, float soc, float eoc, bool interpolate, float onset = 0.0f) {
  Angles out;
  Calculate_Burn_Angles(c.file.get(), 0, mfb, soc, eoc, onset, interpolate, out.Pointers());
  return out;
}

TEST(MassFractionBurned, PressureRiseModelRecoversTheWiebeBurn) {
  Cylinder c;
  c.Burn();
  c.Mfb(1);
  const synthetic::WiebeBurn burn;
  // The model scales its result to 100 at the end of combustion, where the analytic burn has
  // reached only 1 - e^-6.908, about 0.999. Dividing by that value makes the two comparable.
  const double at_end = burn(kEoc);
  const uint32_t i0 = c.Sample(kSoc), j = c.Sample(kEoc);
  for (uint32_t k = 0; k < c.n; ++k) {
    const double expected = k < i0 ? 0.0 : k > j ? 100.0 : 100.0 * burn(synthetic::Angle(c.file.get(), 0, k)) / at_end;
    ASSERT_NEAR(c.mfb[k], expected, 1e-3) << "sample " << k;
  }
  EXPECT_FLOAT_EQ(c.mfb[j], 100.0f);
  EXPECT_GT(c.max_rate, 0.0f);
  EXPECT_GT(c.max_rate_ca, kSoc);
  EXPECT_LT(c.max_rate_ca, kEoc);

  const Angles angles = Burn_Angles(c, c.mfb.data(), kSoc, kEoc, true);
  // At hands out a reference that can be written through and so cannot be called on a const
  // object.
  Angles copy = angles;
  EXPECT_NEAR(copy.At(50), kAnalyticBurn50, 0.05);
  for (int level : {1, 2, 5, 10, 20, 25, 75, 80, 90, 95, 98, 99}) {
    // The Wiebe function solved for the angle, with the level first scaled back by at_end. The
    // cube root belongs to m = 2, as the exponent is m + 1.
    const double x = std::cbrt(-std::log(1.0 - level / 100.0 * at_end) / burn.a);
    EXPECT_NEAR(copy.At(level), kSoc + 60.0 * x, 0.05) << level;
  }
  EXPECT_FLOAT_EQ(copy.d[0], copy.At(2) - kSoc);
  EXPECT_FLOAT_EQ(copy.d[6], copy.At(90) - copy.At(10));
}

TEST(MassFractionBurned, HeatReleaseModelsFollowTheBurn) {
  // Both heat-release forms see the same burn; the first-law one, with both terms on one
  // step, puts 50 % where the burn does.
  Cylinder c;
  c.Burn();
  for (uint32_t model : {2u, 3u}) {
    c.Mfb(model);
    Angles angles = Burn_Angles(c, c.mfb.data(), kSoc, kEoc, true);
    EXPECT_NEAR(angles.At(50), kAnalyticBurn50, 0.3) << model;
    EXPECT_FLOAT_EQ(c.mfb[c.Sample(kEoc)], 100.0f);
  }
}

TEST(MassFractionBurned, NoBurnIsNotRescaled) {
  Cylinder c;
  // With a = 0 the burn is 1 - e^0 = 0 throughout. Scaling such a trace to 100 would divide by
  // almost nothing and blow rounding noise up into a burn, so it has to stay near 0 up to the end
  // of combustion. The samples after that are still set to 100.
  c.Burn({.a = 0.0});  // a pure polytrope: no pressure rise above it
  c.Mfb(1);
  const uint32_t j = c.Sample(kEoc);
  for (uint32_t k = 0; k <= j; ++k) ASSERT_NEAR(c.mfb[k], 0.0f, 1e-3);
  EXPECT_EQ(c.mfb[j + 1], 100.0f);
}

TEST(BurnAngles, EdgeCases) {
  Cylinder c;
  const uint32_t at5 = c.Sample(5.0f);
  std::vector<float> mfb(c.n, 0.0f);
  // 48 % at 4.95 deg, 52 % at 5.0 deg... uses 0.05 deg samples: interpolation between them.
  for (uint32_t k = 0; k < c.n; ++k) mfb[k] = k < at5 ? 48.0f : 52.0f;
  Angles on = Burn_Angles(c, mfb.data(), -10.0f, 40.0f, true);
  // 50 lies halfway between 48 and 52, so interpolation gives the mean of the two sample angles;
  // without it, the first sample at or above the level counts.
  EXPECT_NEAR(on.At(50), 0.5f * (c.Theta(at5 - 1) + c.Theta(at5)), 1e-5);
  Angles off = Burn_Angles(c, mfb.data(), -10.0f, 40.0f, false);
  EXPECT_FLOAT_EQ(off.At(50), c.Theta(at5));
  // Never reaching 50 %: midpoint of SOC and EOC; the levels above keep EOC.
  EXPECT_FLOAT_EQ(off.At(25), -10.0f);  // 25 is already passed before SOC: default SOC
  std::vector<float> low(c.n, 30.0f);
  Angles mid = Burn_Angles(c, low.data(), -10.0f, 40.0f, false);
  // The trace stays at 30, so the 50 % angle falls back to (-10 + 40) / 2 = 15.
  EXPECT_FLOAT_EQ(mid.At(50), 15.0f);
  EXPECT_FLOAT_EQ(mid.At(90), 40.0f);
  // One step from 97 % to 99.5 %: only the 99 % angle moves.
  std::vector<float> jump(c.n);
  for (uint32_t k = 0; k < c.n; ++k) jump[k] = k < at5 ? 97.0f : 99.5f;
  Angles top = Burn_Angles(c, jump.data(), -10.0f, 40.0f, false);
  EXPECT_FLOAT_EQ(top.At(99), c.Theta(at5));
  EXPECT_FLOAT_EQ(top.At(98), 40.0f);
  // Unburned fraction at the knock onset.
  Angles knock = Burn_Angles(c, jump.data(), -10.0f, 40.0f, false, 10.0f);
  // The knock onset at 10 degrees lies after the jump at 5, where 99.5 % is burned and 0.5 % is
  // left.
  EXPECT_FLOAT_EQ(knock.umfb, 0.5f);
}

TEST(CentreOfGravity, MeanAngleOfTheBurnBetweenTenAndNinetyPercent) {
  // m = 100 (theta / 40)^2 from 0 to 40 deg: the mean angle between a and b weighted by dm
  // is 2/3 (b^3 - a^3) / (b^2 - a^2).
  Cylinder c;
  std::vector<float> mfb(c.n);
  for (uint32_t k = 0; k < c.n; ++k) {
    // Clamping holds the trace at 0 before 0 degrees and at 100 after 40, so the burn lies wholly
    // in between.
    const double t = std::clamp(synthetic::Angle(c.file.get(), 0, k), 0.0, 40.0);
    mfb[k] = static_cast<float>(100.0 * t * t / 1600.0);
  }
  // These are the angles where the parabola reaches 10 and 90 %, about 12.6 and 37.9 degrees. The
  // expected mean is about 27.4.
  const double a = 40.0 * std::sqrt(0.1), b = 40.0 * std::sqrt(0.9);
  const double expected = 2.0 / 3.0 * (b * b * b - a * a * a) / (b * b - a * a);
  float cog = -1.0f;
  Calculate_Centre_Of_Gravity(c.file.get(), 0, static_cast<float>(a), static_cast<float>(b), mfb.data(), &cog);
  EXPECT_NEAR(cog, expected, 0.02);
  // No rise between the two angles: 0.
  std::vector<float> flat(c.n, 50.0f);
  // cog still holds the previous result, so reading 0 afterwards proves that the flat trace is
  // answered by a write and not by an early return.
  Calculate_Centre_Of_Gravity(c.file.get(), 0, 5.0f, 20.0f, flat.data(), &cog);
  EXPECT_EQ(cog, 0.0f);
}

// The grid tries a from 5 to 9 and m from 1 to 3 in steps of 0.05. The burn's 6.908 and 2 lie well
// inside, and the fit's tolerance of 0.1 is two steps.
constexpr WiebeGrid kGrid{5.0f, 9.0f, 0.05f, 1.0f, 3.0f, 0.05f};

TEST(Wiebe, FitRecoversTheBurn) {
  Cylinder c;
  c.Burn();
  c.Mfb(1);
  Angles angles = Burn_Angles(c, c.mfb.data(), kSoc, kEoc, true);
  // The fit works from these five burn angles, so the whole chain from pressure to fit is covered.
  const BurnAngles fit_angles{angles.At(5), angles.At(10), angles.At(50), angles.At(90), angles.At(95)};
  float a = 0.0f, m = 0.0f;
  std::vector<float> trace(c.n, -1.0f);
  Calculate_Wiebe(c.file.get(), 0, kSoc, kEoc, fit_angles, kGrid, &a, &m, trace.data());
  EXPECT_NEAR(a, 6.9f, 0.1f);
  EXPECT_NEAR(m, 2.0f, 0.1f);
  const synthetic::WiebeBurn burn;
  for (uint32_t k = 0; k < c.n; ++k) {
    const double angle = synthetic::Angle(c.file.get(), 0, k);
    const double expected = k < c.Sample(kSoc) ? 0.0 : k > c.Sample(kEoc) ? 100.0 : 100.0 * burn(angle);
    ASSERT_NEAR(trace[k], expected, 1.0) << angle;
  }
}

// A grid step of zero or below never reaches the end of its range, so a search has to refuse it
// before looping. NaN needs care of its own: it fails every comparison, and a check for step <= 0
// lets it through.
TEST(Wiebe, UnusableSettingsAreNotFitted) {
  Cylinder c;
  const BurnAngles angles{0.0f, 2.0f, 15.0f, 30.0f, 35.0f};
  struct Case {
    const char* name;
    float soc, eoc;
    WiebeGrid grid;
  };
  const Case cases[] = {
      {"a start above finish", kSoc, kEoc, {9.0f, 5.0f, 0.1f, 1.0f, 3.0f, 0.1f}},
      {"zero duration", 10.0f, 10.0f, kGrid},
      {"negative duration", 20.0f, 10.0f, kGrid},
      {"zero a step", kSoc, kEoc, {5.0f, 9.0f, 0.0f, 1.0f, 3.0f, 0.1f}},
      {"negative m step", kSoc, kEoc, {5.0f, 9.0f, 0.1f, 1.0f, 3.0f, -0.1f}},
      {"NaN step", kSoc, kEoc, {5.0f, 9.0f, NAN, 1.0f, 3.0f, 0.1f}},
  };
  for (const Case& k : cases) {
    // Starting at -1 tells a zero that was written from a value that was never touched.
    float a = -1.0f, m = -1.0f;
    std::vector<float> trace(c.n, -1.0f);
    Calculate_Wiebe(c.file.get(), 0, k.soc, k.eoc, angles, k.grid, &a, &m, trace.data());
    EXPECT_EQ(a, 0.0f) << k.name;
    EXPECT_EQ(m, 0.0f) << k.name;
    for (uint32_t i = 0; i < c.n; ++i) {
      ASSERT_FALSE(std::isnan(trace[i])) << k.name;
      // Even without a fit the trace is usable: 0 up to and including the end of combustion, 100
      // after it.
      ASSERT_EQ(trace[i], i > c.Sample(k.eoc) ? 100.0f : 0.0f) << k.name << " sample " << i;
    }
  }
}

TEST(EEOC, TenDegreesAfterTheCentreOfTheLargestWork) {
  for (double centre : {30.0, 23.3, 12.0}) {
    Cylinder c;
    // p V^1.15 = 1e6 (1 + 4 e^(-((theta - centre)/6)^2)): symmetric about the centre.
    synthetic::Fill_Cycle(c.file.get(), 0, 0, [&](double angle, double v) {
      const double u = (angle - centre) / 6.0;
      // The exponent equals the 1.15 given to Initialise_EEOC_Config, so p V^1.15 peaks exactly at
      // the centre. For 23.3 the result should be about 33.3.
      return 1e6 * (1.0 + 4.0 * std::exp(-u * u)) / std::pow(v, 1.15);
    });
    EEOCConfig state{};
    Initialise_EEOC_Config(c.file.get(), 0, 0.0f, 60.0f, 1.15f, 77.0f, EEOC_BRUNT, &state);
    float eeoc = 0.0f;
    Calculate_EEOC(c.file.get(), 0, 0, &state, &eeoc);
    EXPECT_NEAR(eeoc, centre + 10.0, 0.2) << centre;
    // The method can be switched on a prepared state. The fixed method ignores the pressure and
    // returns the 77 passed at initialisation.
    state.method = EEOC_FIXED;
    Calculate_EEOC(c.file.get(), 0, 0, &state, &eeoc);
    EXPECT_EQ(eeoc, 77.0f);
    Free_EEOC_Config(&state);
  }
}

TEST(EEOC, WindowPastTheChannelGivesTheDefault) {
  Cylinder c;
  EEOCConfig state{};
  Initialise_EEOC_Config(c.file.get(), 0, 300.0f, 358.0f, 1.15f, 42.5f, EEOC_BRUNT, &state);
  float eeoc = 0.0f;
  Calculate_EEOC(c.file.get(), 0, 0, &state, &eeoc);
  EXPECT_EQ(eeoc, 42.5f);
  Free_EEOC_Config(&state);
}

// --- Start of combustion ------------------------------------------------------------------

struct TwoChannels {
  // Channel 0 is the cylinder and channel 1 the reference whose trace the tests fill. The TDC
  // offsets are equal, so an angle means the same in both.
  TwoChannels(uint32_t strokes = 4) {
    synthetic::Engine layout;
    layout.strokes = strokes;
    layout.tdc_offsets = {0.0f, 0.0f};
    file = synthetic::Make_File(layout);
  }
  float Soc(uint32_t type, float start, float finish, float fixed = 0.0f, bool invert = false,
            const float* digital = nullptr, const AnalysisCollection* collection = nullptr) {
    // The start value lies outside any cycle, so a result of 0 must have been written by the
    // calculation.
    float soc = -999.0f;
    Calculate_Start_Of_Combustion(file.get(), collection, 0, 0, digital, 1, type, start, finish, fixed,
                                  AnalysisType::START_OF_COMBUSTION, false, invert, 1, nullptr, &soc);
    return soc;
  }
  float Theta(float angle) const {
    // Rounds the angle to a sample and back, which gives the very float the calculation reports
    // and allows exact comparison.
    return Get_Channel_Theta(file.get(), Theta_To_Channel_Sample(file.get(), angle, 0), 0);
  }
  FilePtr file;
};

TEST(StartOfCombustion, FixedInvertedAndClampedToTheCycle) {
  for (uint32_t strokes : {4u, 2u}) {
    TwoChannels t(strokes);
    // Half a cycle is 360 degrees for four strokes and 180 for two. Both limits are still
    // accepted, while anything beyond them gives 0 and is not pulled back to the limit.
    const float half = 90.0f * strokes;
    EXPECT_EQ(t.Soc(SOC_FIXED, 0, 0, -10.0f, true), 10.0f);
    EXPECT_EQ(t.Soc(SOC_FIXED, 0, 0, half), half);
    EXPECT_EQ(t.Soc(SOC_FIXED, 0, 0, -half), -half);
    EXPECT_EQ(t.Soc(SOC_FIXED, 0, 0, half + 0.5f), 0.0f);
    EXPECT_EQ(t.Soc(SOC_FIXED, 0, 0, 400.0f), 0.0f);
    // Types 0 and 6 give 0 even though a fixed angle of 5 is supplied.
    EXPECT_EQ(t.Soc(0, 0, 0, 5.0f), 0.0f);
    EXPECT_EQ(t.Soc(6, 0, 0, 5.0f), 0.0f);
  }
}

TEST(StartOfCombustion, ReferenceChannelRiseFallAndMean) {
  TwoChannels t;
  synthetic::Fill_Cycle(t.file.get(), 1, 0, [](double angle, double) { return angle < 5.0 ? 0.0 : 10.0; });
  EXPECT_EQ(t.Soc(SOC_CA_CHANNEL_RISE, -20.0f, 20.0f), t.Theta(5.0f));
  synthetic::Fill_Cycle(t.file.get(), 1, 0, [](double angle, double) { return angle < 7.0 ? 10.0 : 0.0; });
  EXPECT_EQ(t.Soc(SOC_CA_CHANNEL_FALL, -20.0f, 20.0f), t.Theta(7.0f));
  // A window of fewer than three samples: the sample after its start.
  const uint32_t s = Theta_To_Channel_Sample(t.file.get(), -20.0f, 1);
  EXPECT_EQ(t.Soc(SOC_CA_CHANNEL_RISE, -20.0f, -20.0f), Get_Channel_Theta(t.file.get(), s + 1, 1));
  synthetic::Fill_Cycle(t.file.get(), 1, 0, [](double angle, double) { return angle < 0.0 ? 2.0 : 4.0; });
  // At 0.05 degrees a sample, the window holds 200 samples of 2 and 200 of 4, which average 3.
  // Ending it at 10 would add one more 4 and upset the balance.
  EXPECT_FLOAT_EQ(t.Soc(SOC_CA_CHANNEL_AVG, -10.0f, 9.95f), 3.0f);
}

TEST(StartOfCombustion, CycleChannelWithItsResultSwitchedOffGivesZero) {
  TwoChannels t;
  std::vector<uint8_t> requested(AnalysisType::NUMBER_OF_BUILTIN_TYPES, ANALYSIS_OFF);
  std::vector<ChannelData> results(AnalysisType::NUMBER_OF_BUILTIN_TYPES);
  float stored_soc = 12.5f;
  results[AnalysisType::START_OF_COMBUSTION].data = &stored_soc;
  AnalysisConfig config{};
  // The results must belong to channel 1, the reference, as that is the channel the start of
  // combustion is read from.
  config.channel = 1;
  config.cycles = 1;
  config.requested = requested.data();
  config.results = results.data();
  config.number_of_types = AnalysisType::NUMBER_OF_BUILTIN_TYPES;
  AnalysisCollection collection{};
  collection.configs = &config;
  collection.number_of_configs = 1;
  // The value 12.5 is already in place, yet the switched-off type gives 0: the request flag
  // decides, not whether data exist.
  EXPECT_EQ(t.Soc(SOC_CYC_CHANNEL, 0, 0, 0, false, nullptr, &collection), 0.0f);
  requested[AnalysisType::START_OF_COMBUSTION] = ANALYSIS_REQUESTED;
  EXPECT_EQ(t.Soc(SOC_CYC_CHANNEL, 0, 0, 0, false, nullptr, &collection), 12.5f);
  // stored_soc is declared after the results and so goes out of scope first. Clearing the pointer
  // keeps the results from holding its address.
  results[AnalysisType::START_OF_COMBUSTION].data = nullptr;
}

TEST(StartOfCombustion, DigitalEdges) {
  TwoChannels t;
  const uint32_t n = t.file->channels[0].samples_per_cycle;
  std::vector<float> digital(n, 0.0f);
  const uint32_t up = Theta_To_Channel_Sample(t.file.get(), 8.0f, 0);
  const uint32_t down = Theta_To_Channel_Sample(t.file.get(), 12.0f, 0);
  // The trace is high from up to just before down, so the falling edge is the first low sample, at
  // 12 degrees. A window ending at 10 contains no fall and gives 0.
  for (uint32_t i = up; i < down; ++i) digital[i] = 1.0f;
  EXPECT_EQ(t.Soc(SOC_DIGITAL_RISING_EDGE, -20.0f, 20.0f, 0, false, digital.data()), t.Theta(8.0f));
  EXPECT_EQ(t.Soc(SOC_DIGITAL_FALLING_EDGE, -20.0f, 20.0f, 0, false, digital.data()), t.Theta(12.0f));
  EXPECT_EQ(t.Soc(SOC_DIGITAL_FALLING_EDGE, -20.0f, 10.0f, 0, false, digital.data()), 0.0f);
  EXPECT_EQ(t.Soc(SOC_DIGITAL_RISING_EDGE, -20.0f, 20.0f), 0.0f);  // no trace
}

TEST(StartOfCombustion, EstimatedFromThePressureTrace) {
  // A polytrope up to 2 deg, then a rise: walking back from the maximum stops at 2 deg.
  Cylinder c;
  synthetic::Fill_Cycle(c.file.get(), 0, 0, [](double angle, double v) {
    const double p = 1e5 / std::pow(v, 1.3);
    // The added pressure grows from zero at 2 degrees, so the trace leaves the polytrope without a
    // jump. It drops away at 30, which is why the peak angle passed below is 29.
    return angle > 2.0 && angle < 30.0 ? p + (angle - 2.0) : p;
  });
  float soc = 0.0f;
  Estimate_Start_Of_Combustion(c.file.get(), 0, -140.0f, 1.3f, 1.3f, 29.0f, c.volume.data(), c.file->channels[0].data,
                               0.01f, &soc);
  EXPECT_NEAR(soc, 2.0f, 0.06f);
}

}  // namespace
