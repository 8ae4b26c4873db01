// End-to-end checks that the offline loops reach every calculation family: synthetic traces
// with closed-form results go through Analyse_Cycles or Analyse_Signal_Cycles with the
// requested types completed by their prerequisites, as an analysis run does.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <vector>

#include "analysis/cycle_loops.h"
#include "analysis/fft_results.h"
#include "analysis/lookups.h"
#include "analysis/prerequisites.h"
#include "analysis/work_results.h"
#include "tests/support/offline_fixture.h"

namespace AT = AnalysisType;

namespace {

struct Expected {
  uint32_t type;
  double value;
  double tolerance;
};

// Wiebe burn a 6.908, m 2 from -10 deg over 60 deg with the MFB scaled to 100 % at 50 deg
// (scipy): the 50 % angle and the mean angle of the burn between 10 and 90 %.
constexpr double kBurn50 = 17.867635049086704;
constexpr double kCentreOfGravity = 17.948949380946416;
// First-law heat released from -10 to 50 deg at gamma 1.3: 40 bar x Vc / 0.3 x the burned
// fraction, J (scipy).
constexpr double kTotalHeatRelease = 1046.1506098852967;

// The knock oscillation's period: the 81 points of the +/- 2 deg moving average at 0.05 deg
// span eight whole periods, so the smoothed pressure holds none of it.
constexpr double kKnockPeriod = 81 * 0.05 / 8;

class LoopResults : public OfflineTest {
 protected:
  // One cylinder at 20 samples per degree; every cycle the Wiebe burn on the polytrope n 1.3
  // between the two dead centres (1 bar outside), with a knock oscillation of amplitude[c]
  // bar from 10 to 30 deg.
  void MakeBurnEngine(const std::vector<double>& amplitude) {
    const auto cycles = static_cast<uint32_t>(amplitude.size());
    MakeEngine(1, cycles, 7200);
    file_->engine.type = ENGINE_SPARK_IGNITION;
    file_->engine.ivc_ca = -150.0f;
    file_->engine.evo_ca = 150.0f;
    const synthetic::SampleGeometry geometry(file_.get(), 0);
    for (uint32_t c = 0; c < cycles; ++c) {
      synthetic::Fill_Burn_Cycle(file_.get(), 0, c, geometry.volume.data(), synthetic::WiebeBurn{}, 1.3,
                                 std::pow(11.0, 1.3), 40.0);
      for (uint32_t i = 0; i < file_->channels[0].samples_per_cycle; ++i) {
        const double angle = synthetic::Angle(file_.get(), 0, i);
        if (std::fabs(angle) > 180.0) Set_Channel_Sample(file_.get(), c, i, 0, 1.0f);
        if (angle < 10.0 || angle >= 30.0) continue;
        const float knock =
            static_cast<float>(amplitude[c] * std::sin(2.0 * std::numbers::pi * (angle - 10.0) / kKnockPeriod));
        Set_Channel_Sample(file_.get(), c, i, 0, Get_Channel_Sample(file_.get(), c, i, 0) + knock);
      }
    }
    SetSpeed(0, 2000.0f);
  }

  // Combustion fixed from -10 to 50 deg, MFB by pressure rise at n 1.3, no smoothing.
  static void Burn_Settings(AnalysisConfig& config, FileData* file) {
    AnalysisSettings& s = config.settings;
    SOCConfig& soc = file->channels[config.channel].soc_config;
    soc.type = SOC_FIXED;
    soc.fixed_value = -10.0f;
    s.eeoc_method = EEOC_FIXED;
    s.eeoc_default = 50.0f;
    s.mfb_model = MFB_KORDAL;
    s.mfb_n = 1.3f;
    s.interpolate_mfb = 1;
    s.pkp_smoothing_range = 0.0f;
    s.gamma_method = GAMMA_SPECIFIED;
    s.heat_release_model = HR_FIRST_LAW;
    s.heat_release_window = HR_WINDOW_SOC_EEOC;
    s.heat_transfer_model = HT_NONE;
  }

  // Completes the requested types with their prerequisites (state 1) and rebuilds the buffers.
  void Complete(AnalysisConfig& config) {
    const ChannelData& c = file_->channels[config.channel];
    ASSERT_TRUE(Complete_Analysis_Prerequisites(config.requested, c.abscissa.type, c.type, c.cylinder, 1,
                                                config.settings.restrike_analysis));
    ASSERT_EQ(Configure_Analysis_Channels(file_.get(), &config), 1);
  }

  void Check(const AnalysisConfig& config, uint32_t cycle, const std::vector<Expected>& expected) {
    for (const Expected& e : expected)
      EXPECT_NEAR(Result(config, e.type, cycle), e.value, e.tolerance)
          << Get_Analysis_Type_Short_Name(e.type) << " cycle " << cycle;
  }
};

TEST_F(LoopResults, WiebeBurnGivesTheClosedFormCombustionAndHeatRelease) {
  MakeBurnEngine({0.0, 0.0});
  AnalysisConfig& config = AddConfig(
      0, {AT::BURN_ANGLE_50, AT::CENTRE_OF_GRAVITY, AT::WIEBE_A, AT::MAX_HEAT_RELEASE_RATE, AT::ENGINE_SPEED});
  Burn_Settings(config, file_.get());
  Complete(config);
  ASSERT_LT(config.requested[AT::MFB], ANALYSIS_REQUESTED) << "the burn angles read a private MFB trace";
  ASSERT_LT(config.requested[AT::GAMMA], ANALYSIS_REQUESTED);
  Analyse_Cycles(file_.get(), &config, &collection_, nullptr);
  const std::vector<Expected> expected = {
      {AT::START_OF_COMBUSTION, -10.0, 1e-4},
      {AT::EEOC, 50.0, 1e-4},
      {AT::BURN_ANGLE_50, kBurn50, 0.05},
      {AT::BURN_DURATION_10_90, 31.547169195064225 - 4.874432405983615, 0.1},
      {AT::CENTRE_OF_GRAVITY, kCentreOfGravity, 0.05},
      {AT::WIEBE_A, 6.908, 0.1},
      {AT::WIEBE_M, 2.0, 0.1},
      {AT::TOTAL_HEAT_RELEASE, kTotalHeatRelease, 0.005 * kTotalHeatRelease},
  };
  for (uint32_t c = 0; c < 2; ++c) Check(config, c, expected);
  // The peak rate lies inside the burn and the gas is hottest after it started.
  EXPECT_GT(Result(config, AT::MAX_HEAT_RELEASE_RATE_CA, 0), -10.0f);
  EXPECT_LT(Result(config, AT::MAX_HEAT_RELEASE_RATE_CA, 0), 50.0f);
  EXPECT_GT(Result(config, AT::MAX_MEAN_GAS_TEMP_CA, 0), -10.0f);
}

TEST_F(LoopResults, StartOfCombustionIsEstimatedWhereTheBurnLeavesThePolytrope) {
  // Walking back from the pressure peak, the estimate stops at the first sample whose rise
  // over the polytrope from its neighbour, dxb x 40 bar x Vc / V, is no more than the
  // threshold (0.02 bar, below the largest rise), and gives the angle of that neighbour.
  MakeBurnEngine({0.0});
  AnalysisConfig& config = AddConfig(0, {AT::START_OF_COMBUSTION, AT::MAX_PRESSURE, AT::POLY_COMP, AT::POLY_EXP});
  Burn_Settings(config, file_.get());
  file_->channels[0].soc_config.type = 6;  // positive heat release
  config.settings.soc_threshold = 0.02f;
  Complete(config);
  Analyse_Cycles(file_.get(), &config, &collection_, nullptr);

  const synthetic::SampleGeometry geometry(file_.get(), 0);
  const synthetic::WiebeBurn burn;
  const double vc = file_->engine.clearance_volume;
  uint32_t k = Theta_To_Channel_Sample(file_.get(), -10.0f, 0);
  while (k < geometry.volume.size()) {
    const double rise = (burn(synthetic::Angle(file_.get(), 0, k)) - burn(synthetic::Angle(file_.get(), 0, k - 1))) *
                        40.0 * vc / geometry.volume[k - 1];
    if (rise > 0.02) break;
    ++k;
  }
  EXPECT_NEAR(Result(config, AT::POLY_COMP, 0), 1.3, 1e-3);
  EXPECT_NEAR(Result(config, AT::START_OF_COMBUSTION, 0), synthetic::Angle(file_.get(), 0, k - 2), 1e-3);
}

TEST_F(LoopResults, KnockOscillationIsMeasuredAndClassified) {
  // A knock-free cycle, then oscillations of 3 and 12 bar.
  struct Case {
    double amplitude;
    uint8_t flags;
  };
  const Case cases[] = {{0.0, 0}, {3.0, kCycleKnock}, {12.0, kCycleMegaKnock}};
  std::vector<double> amplitudes;
  for (const Case& k : cases) amplitudes.push_back(k.amplitude);
  MakeBurnEngine(amplitudes);
  AnalysisConfig& config = AddConfig(
      0, {AT::PEAK_KNOCKING_PRESSURE, AT::KNOCK_FACTOR, AT::KNOCK_SIGNAL_ENERGY, AT::KNOCK_C_AND_D, AT::ENGINE_SPEED});
  AnalysisSettings& s = config.settings;
  s.smoothed_pressure_method = SMOOTH_MOVING_AVERAGE;
  s.pkp_smoothing_range = 2.0f;        // +/- 2 deg ...
  s.pkp_smoothing_resolution = 0.05f;  // ... of every sample
  s.pkp_start_angle = 0.0f;
  s.pkp_finish_angle = 40.0f;
  s.knock_onset_threshold = 1.0f;
  s.knock_pkp = 2.0f;
  s.mega_knock_pkp = 10.0f;
  Complete(config);
  ASSERT_LT(config.requested[AT::KNOCKING_PRESSURE], ANALYSIS_REQUESTED);
  Analyse_Cycles(file_.get(), &config, &collection_, nullptr);

  for (uint32_t c = 0; c < 3; ++c) {
    SCOPED_TRACE(c);
    const double a = cases[c].amplitude;
    EXPECT_EQ(config.cycle_classification[c], cases[c].flags);
    EXPECT_NEAR(Result(config, AT::PEAK_KNOCKING_PRESSURE, c), a, 0.1 * a + 0.2);
    // The oscillation squared over the 7 deg after its onset, over 42 n (A^2 / 2 x 7 / 84000).
    EXPECT_NEAR(Result(config, AT::KNOCK_SIGNAL_ENERGY, c), a * a / 2.0 * 7.0 / (42.0 * 2000.0),
                0.05 * a * a / 2.0 * 7.0 / (42.0 * 2000.0) + 1e-6);
    if (a == 0.0) {
      // Every floored sample counts 0.1 bar in both windows of equal width.
      EXPECT_NEAR(Result(config, AT::KNOCK_FACTOR, c), 1.0, 0.01);
      EXPECT_EQ(Result(config, AT::KNOCK_ONSET_CA, c), 0.0f);
    } else {
      // The oscillation straddles the pressure peak, so it counts on both sides.
      EXPECT_GT(Result(config, AT::KNOCK_FACTOR, c), 1.2f);
      EXPECT_NEAR(Result(config, AT::KNOCK_ONSET_CA, c), 10.0, 0.1);
      EXPECT_GT(Result(config, AT::KNOCK_C_AND_D, c), Result(config, AT::KNOCK_C_AND_D, 0));
    }
  }
}

// --- Signal channels --------------------------------------------------------------------------

// A 60-2 crank wheel: falling edges at -257 + 6 j deg, teeth 58 and 59 of each turn missing.
double crank_wheel(double angle) {
  const long j = std::lround(std::ceil((angle + 257.0) / 6.0 - 1e-9));
  const double edge = -257.0 + 6.0 * j;
  const bool present = ((j % 60) + 60) % 60 < 58;
  return present && edge - angle > 0.0 && edge - angle <= 3.0 + 1e-9 ? 5.0 : 0.0;
}

// Lift L sin^2 over D deg from `open`: L at the middle, velocity pi L / D a quarter in and
// acceleration 2 pi^2 L / D^2 at the ends.
constexpr double kLift = 10.0, kLiftOpen = -100.0, kLiftDuration = 240.0;
double valve_lift(double angle) {
  const double x = (angle - kLiftOpen) / kLiftDuration;
  return x < 0.0 || x > 1.0 ? 0.0 : kLift * std::pow(std::sin(std::numbers::pi * x), 2);
}

struct SignalCase {
  const char* name;
  uint32_t channel_type;
  std::function<double(double angle, double volume)> signal;
  std::function<void(ChannelData&)> setup;
  std::vector<uint32_t> requested;
  std::vector<Expected> expected;
};

void threshold_digitising(ChannelData& c) {
  c.digital.type = DIGITAL_THRESHOLD;
  c.digital.set_high = 2.5f;
  c.digital.clear_low = 1.5f;
  c.digital.filter = 0.0f;
}

TEST_F(LoopResults, SignalChannelsReachEveryFamily) {
  const double pi = std::numbers::pi;
  const double ms_per_degree = 1000.0 / (6.0 * 2000.0);
  const std::vector<SignalCase> cases = {
      {"injector pulses from -20 to -10 and 5 to 8 deg",
       CHANNEL_INJECTOR,
       [](double a, double) { return (a >= -20.0 && a < -10.0) || (a >= 5.0 && a < 8.0) ? 5.0 : 0.0; },
       [](ChannelData& c) {
         threshold_digitising(c);
         c.camshaft.edge = CAM_EDGE_RISING;
         c.camshaft.reference_angle = -18.0f;
         c.camshaft.offset = 0.0f;
         c.soc_config.type = SOC_DIGITAL_RISING_EDGE;
         c.soc_config.start_window = 0.0f;
         c.soc_config.finish_window = 20.0f;
       },
       {AT::START_OF_INJECTION_1, AT::CAM_ADVANCE, AT::DWELL_TIME, AT::START_OF_COMBUSTION, AT::DIGITAL_SIGNAL},
       {{AT::NUMBER_OF_INJECTIONS, 2.0, 0.0},
        {AT::START_OF_INJECTION_1, -20.0, 1e-4},
        {AT::END_OF_INJECTION_1, -10.0, 1e-4},
        {AT::START_OF_INJECTION_2, 5.0, 1e-4},
        {AT::END_OF_INJECTION_2, 8.0, 1e-4},
        {AT::INJECTOR_DURATION_1, 10.0 * ms_per_degree, 1e-4},
        {AT::INJECTOR_SEPARATION_1, 15.0 * ms_per_degree, 1e-4},
        {AT::CAM_EDGE_1, -20.0, 1e-4},
        {AT::CAM_EDGE_2, 5.0, 1e-4},
        {AT::CAM_EDGE_5, -10.0, 1e-4},
        {AT::CAM_ANGLE, -20.0, 1e-4},
        {AT::CAM_ADVANCE, 2.0, 1e-4},
        {AT::DWELL_TIME, 10.0 * ms_per_degree, 1e-4},
        {AT::START_OF_COMBUSTION, 5.0, 1e-4}}},
      {"60-2 crank wheel",
       CHANNEL_CPS,
       [](double a, double) { return crank_wheel(a); },
       threshold_digitising,
       {AT::MISSING_TOOTH_1},
       {{AT::MISSING_TOOTH_1, -251.0, 1e-4},
        {AT::MISSING_TOOTH_2, 109.0, 1e-4},
        {AT::MISSING_TOOTH_RATIO_MIN, 3.0, 1e-5},
        {AT::MISSING_TOOTH_RATIO_MAX, 3.0, 1e-5},
        {AT::TOOTH_GAP_RATIO_MIN, 1.0, 1e-5}}},
      {"valve lift",
       CHANNEL_VALVELIFT,
       [](double a, double) { return valve_lift(a); },
       nullptr,
       {AT::MAX_VALVE_ACCEL},
       {{AT::MAX_VALVE_LIFT, kLift, 1e-4},
        {AT::MAX_VALVE_LIFT_CA, kLiftOpen + kLiftDuration / 2.0, 0.06},
        {AT::MAX_VALVE_VELOCITY, pi * kLift / kLiftDuration, 0.002 * pi * kLift / kLiftDuration},
        {AT::MAX_VALVE_VELOCITY_CA, kLiftOpen + kLiftDuration / 4.0, 0.5},
        {AT::MAX_VALVE_ACCEL, 2.0 * pi * pi * kLift / (kLiftDuration * kLiftDuration),
         0.02 * 2.0 * pi * pi * kLift / (kLiftDuration * kLiftDuration)}}},
      {"crank-angle pressure, not a cylinder",
       CHANNEL_PRESSURE,
       [](double a, double) { return a < -180.0 ? 1.0 : 2.0; },
       nullptr,
       {AT::MAX_PRESSURE, AT::MINIMUM_VALUE},
       {{AT::MAX_PRESSURE, 2.0, 0.0},
        {AT::MAX_PRESSURE_CA, -180.0, 1e-4},
        {AT::MIN_PRESSURE, 1.0, 0.0},
        {AT::MIN_PRESSURE_CA, -360.0, 1e-4},
        {AT::MEAN_VALUE, 1.75, 1e-3}}},
  };
  for (const SignalCase& k : cases) {
    SCOPED_TRACE(k.name);
    Release_AnalysisCollection(&collection_);
    MakeEngine(1, 2, 7200);
    ChannelData& channel = file_->channels[0];
    channel.type = k.channel_type;
    for (uint32_t c = 0; c < 2; ++c) synthetic::Fill_Cycle(file_.get(), 0, c, k.signal);
    if (k.setup) k.setup(channel);
    SetSpeed(0, 2000.0f);
    std::vector<uint32_t> requested = k.requested;
    requested.push_back(AT::ENGINE_SPEED);
    AnalysisConfig& config = AddConfig(0, requested);
    Complete(config);
    Analyse_Signal_Cycles(file_.get(), &config, &collection_, 0, nullptr);
    for (uint32_t c = 0; c < 2; ++c) Check(config, c, k.expected);
  }
}

TEST_F(LoopResults, StoredDigitalSignalIsTheThresholdedTrace) {
  MakeEngine(1, 1, 720);  // 0.5 deg per sample
  ChannelData& channel = file_->channels[0];
  channel.type = CHANNEL_INJECTOR;
  threshold_digitising(channel);
  // 0, then 2 (between the levels: stays low), 3 (high), 2 (stays high), 1 (low).
  synthetic::Fill_Cycle(file_.get(), 0, 0, [](double a, double) {
    return a < -100.0 ? 0.0 : a < -50.0 ? 2.0 : a < 0.0 ? 3.0 : a < 50.0 ? 2.0 : 1.0;
  });
  for (const uint8_t invert : {0, 1}) {
    SCOPED_TRACE(invert != 0 ? "inverted" : "as measured");
    channel.digital.invert = invert;
    AnalysisConfig& config = AddConfig(0, {AT::DIGITAL_SIGNAL});
    Analyse_Signal_Cycles(file_.get(), &config, &collection_, 0, nullptr);
    const float* trace = config.results[AT::DIGITAL_SIGNAL].data;
    for (uint32_t i = 0; i < channel.samples_per_cycle; ++i) {
      const double a = synthetic::Angle(file_.get(), 0, i);
      const bool high = a >= -50.0 && a < 50.0;
      ASSERT_EQ(trace[i], high != (invert != 0) ? 1.0f : 0.0f) << a;
    }
  }
}

TEST_F(LoopResults, StartOfCombustionFromAnotherChannel) {
  // CYL2 carries an injector pulse from 5 to 8 deg; its signal loop finds the rising edge.
  // CYL1 takes its start of combustion from CYL2: the steepest rise of its samples, or the
  // value its own analysis found for the cycle, or its mean over the window (3 of 20 deg at 5).
  struct Case {
    uint32_t soc_type;
    float expected;
  };
  for (const Case& k :
       {Case{SOC_CA_CHANNEL_RISE, 5.0f}, Case{SOC_CYC_CHANNEL, 5.0f}, Case{SOC_CA_CHANNEL_AVG, 0.75f}}) {
    SCOPED_TRACE(k.soc_type);
    Release_AnalysisCollection(&collection_);
    MakeEngine(2, 2, 7200, [](uint32_t, uint32_t) { return 3.0; });
    ChannelData& injector = file_->channels[1];
    injector.type = CHANNEL_INJECTOR;
    injector.tdc_offset = 0.0f;
    for (uint32_t c = 0; c < 2; ++c)
      synthetic::Fill_Cycle(file_.get(), 1, c, [](double a, double) { return a >= 5.0 && a < 8.0 ? 5.0 : 0.0; });
    threshold_digitising(injector);
    injector.soc_config.type = SOC_DIGITAL_RISING_EDGE;
    injector.soc_config.start_window = 0.0f;
    injector.soc_config.finish_window = 20.0f;
    SOCConfig& soc = file_->channels[0].soc_config;
    soc.type = k.soc_type;
    std::snprintf(soc.channel, sizeof soc.channel, "CYL2");
    soc.start_window = 0.0f;
    soc.finish_window = 20.0f;
    soc.aligned = 0;
    AddConfig(1, {AT::START_OF_COMBUSTION, AT::DIGITAL_SIGNAL});
    AddConfig(0, {AT::START_OF_COMBUSTION});
    AnalysisConfig& signal = collection_.configs[0];
    AnalysisConfig& pressure = collection_.configs[1];
    Analyse_Signal_Cycles(file_.get(), &signal, &collection_, 1, nullptr);
    ASSERT_NEAR(Result(signal, AT::START_OF_COMBUSTION, 1), 5.0f, 1e-4);
    Analyse_Cycles(file_.get(), &pressure, &collection_, nullptr);
    EXPECT_EQ(soc.type, k.soc_type) << "the loaded reference is used";
    for (uint32_t c = 0; c < 2; ++c) EXPECT_NEAR(Result(pressure, AT::START_OF_COMBUSTION, c), k.expected, 0.01) << c;
  }
}

TEST_F(LoopResults, ToothSpeedSpectraSpanTenComputedCycles) {
  // Tooth periods of 0.1 (1 + c / 10) ms with a 3rd-order ripple of 5 % and a missing tooth
  // (a doubled period) every 360 deg; each cycle differs, so a spectrum over cycles not yet
  // computed would differ from one over the finished traces.
  constexpr uint32_t kCycles = 25;
  MakeEngine(1, kCycles, 720);
  ChannelData& channel = file_->channels[0];
  channel.type = CHANNEL_TOOTH_PERIODS;
  const uint32_t n = channel.samples_per_cycle;
  std::vector<double> expected(size_t{kCycles} * n);
  for (uint32_t c = 0; c < kCycles; ++c) {
    double sum = 0.0;
    for (uint32_t i = 0; i < n; ++i) {
      const double period =
          0.1 * (1.0 + c / 10.0) * (1.0 + 0.05 * std::sin(2.0 * std::numbers::pi * 3.0 * i / n + 0.3 * c));
      const bool gap = i % (n / 2) == 17;
      Set_Channel_Sample(file_.get(), c, i, 0, static_cast<float>(gap ? 2.0 * period : period));
      expected[size_t{c} * n + i] = period;
      sum += period;
    }
    for (uint32_t i = 0; i < n; ++i) expected[size_t{c} * n + i] -= sum / n;
  }
  AnalysisConfig& config = AddConfig(0, {AT::TOOTH_SPEED, AT::FFT_TOOTH_PERIOD, AT::FFT_TOOTH_PERIOD_FREQUENCY});
  Analyse_Signal_Cycles(file_.get(), &config, &collection_, 0, nullptr);

  const float* speed = config.results[AT::TOOTH_SPEED].data;
  for (size_t i = 0; i < expected.size(); ++i) ASSERT_NEAR(speed[i], expected[i], 1e-5) << i;

  // The spectrum of each cycle is that of the ten finished traces from it on.
  FFTConfig fft{};
  Initialise_FFT_Config(&fft);
  ASSERT_TRUE(Configure_FFT(file_.get(), 0, kFrequencyUnitHz, -360.0f, 360.0f, 2, 10, &fft));
  const ChannelData& spectrum = config.results[AT::FFT_TOOTH_PERIOD];
  std::vector<float> magnitude(spectrum.samples_per_cycle);
  for (uint32_t c = 0; c < kCycles; ++c) {
    const float* s = spectrum.data + size_t{c} * spectrum.samples_per_cycle;
    if (c + 10 >= kCycles) {
      for (uint32_t j = 0; j < spectrum.samples_per_cycle; ++j) ASSERT_EQ(s[j], 0.0f) << c;
      continue;
    }
    std::fill(magnitude.begin(), magnitude.end(), 0.0f);
    Calculate_FFT(&fft, speed + size_t{c} * n, 0.0f, true, nullptr, magnitude.data());
    for (uint32_t j = 0; j < spectrum.samples_per_cycle; ++j)
      ASSERT_NEAR(s[j], magnitude[j], 1e-6f + 1e-4f * magnitude[j]) << "cycle " << c << " line " << j;
  }
  Free_FFT_Config(&fft);
}

TEST_F(LoopResults, DeactivatedCylinderIsNeitherMisfireNorSlowBurn) {
  // The second cycle's intake pressure falls 1 bar towards BDC: more than deactivation_delta_p.
  MakeEngine(1, 2, 720);
  for (uint32_t c = 0; c < 2; ++c) {
    synthetic::OttoCycle otto(file_->engine);
    otto.rp = 1.0;  // no combustion: a misfire by its gross IMEP
    synthetic::Fill_Cycle(file_.get(), 0, c, [&](double a, double v) {
      return c == 1 && a < -180.0 ? 1.0 + (-180.0 - a) / 180.0 : otto(a, v);
    });
  }
  AnalysisConfig& config = AddConfig(0, {AT::GROSS_IMEP});
  config.settings.deactivation_delta_p = 0.5f;
  Analyse_Cycles(file_.get(), &config, &collection_, nullptr);
  EXPECT_EQ(config.cycle_classification[0], kCycleMisfire);
  EXPECT_EQ(config.cycle_classification[1], kCycleDeactivated);
  EXPECT_FLOAT_EQ(Result(config, AT::GROSS_IMEP, 1), 0.0f);
}

}  // namespace
