#include "analysis/heat_release.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "analysis/analysis_settings.h"
#include "analysis/lookups.h"
#include "tests/support/synthetic_traces.h"

namespace {

constexpr float kIVC = -150.0f;
constexpr float kEVO = 150.0f;
constexpr float kTIVC = 330.0f;

// One four-stroke spark-ignition cycle at 20 samples per degree, IVC and EVO 150 deg either
// side of the firing TDC, with its geometry arrays.
class HeatRelease : public ::testing::Test {
 protected:
  HeatRelease() : file(Make()), n(file->channels[0].samples_per_cycle), geometry(file.get(), 0) {}
  static FilePtr Make() {
    FilePtr f = synthetic::Make_File({});
    f->engine.ivc_ca = kIVC;
    f->engine.evo_ca = kEVO;
    f->engine.type = ENGINE_SPARK_IGNITION;
    return f;
  }
  template <typename Pressure>
  void Fill(Pressure p) {
    synthetic::Fill_Cycle(file.get(), 0, 0, p);
    pressure.assign(file->channels[0].data, file->channels[0].data + n);
  }
  uint32_t Sample(float angle) const { return Theta_To_Channel_Sample(file.get(), angle, 0); }
  float Angle(uint32_t i) const { return Get_Channel_Theta(file.get(), i, 0); }
  const std::vector<float>& Volume() const { return geometry.volume; }

  std::vector<float> Temperature(int32_t model = GAS_TEMP_IVC) {
    std::vector<float> t(n, -1.0f);
    Calculate_Gas_Temperature(file.get(), 0, 0, Volume().data(), -90.0f, kTIVC, 0.0f, model, pressure.data(), nullptr,
                              nullptr, t.data());
    return t;
  }
  std::vector<float> Gamma(int32_t method, const std::vector<float>& temperature, float specified = 1.3f) {
    std::vector<float> g(n, -1.0f);
    Calculate_Gamma(file.get(), 0, method, 1.31f, 1.27f, specified, 287.0f, nullptr, temperature.data(), g.data());
    return g;
  }

  // Net, gross and h traces with the maximum and total of one run.
  struct Run {
    std::vector<float> net, gross, h;
    float max_rate = -1.0f, max_rate_ca = -1.0f, total = -1.0f;
  };
  HeatReleaseSettings Settings(int32_t model = HR_FIRST_LAW, int32_t transfer = HT_NONE,
                               int32_t window = HR_WINDOW_IVC_EVO) const {
    return {kTIVC, 450.0f, 287.0f, -10.0f, 10.0f, 2000.0f, 1.3f, 1.3f, model, transfer, window, 0.49f};
  }
  Run Release(const HeatReleaseSettings& s, const std::vector<float>& temperature, const std::vector<float>& gamma) {
    Run r;
    for (auto* t : {&r.net, &r.gross, &r.h}) t->assign(n, -1.0f);
    const HeatReleaseInputs in{geometry.angle_step.data(),
                               geometry.volume.data(),
                               geometry.volume_step.data(),
                               geometry.area.data(),
                               temperature.data(),
                               gamma.data(),
                               pressure.data()};
    Calculate_Heat_Release(file.get(), 0, 0, in, s,
                           {&r.max_rate, &r.max_rate_ca, &r.total, r.net.data(), r.gross.data(), r.h.data()});
    return r;
  }

  FilePtr file;
  uint32_t n;
  synthetic::SampleGeometry geometry;
  std::vector<float> pressure;
};

}  // namespace

// --- Gas temperature -------------------------------------------------------------------------

TEST_F(HeatRelease, GasTemperatureFollowsTheIdealGasLaw) {
  const double v_ivc = Volume()[Sample(kIVC)];
  // p V = const stays at the IVC temperature.
  Fill([](double, double v) { return 1e6 / v; });
  for (float t : Temperature()) ASSERT_NEAR(t, kTIVC, 1e-3f * kTIVC);

  // A polytrope: T_ivc (V_ivc / V)^(n - 1) between IVC and EVO, the end values outside.
  // The reference-angle model with its spark-ignition exponent 1.32 agrees.
  const synthetic::Polytrope polytrope{1.0, v_ivc, 1.32};
  Fill(polytrope);
  for (int32_t model : {GAS_TEMP_IVC, GAS_TEMP_REF_CA}) {
    const std::vector<float> t = Temperature(model);
    for (float a : {-300.0f, -150.0f, -60.0f, 0.0f, 45.0f, 150.0f, 300.0f}) {
      const double v = Volume()[Sample(std::clamp(a, kIVC, kEVO))];
      EXPECT_NEAR(t[Sample(a)], kTIVC * std::pow(v_ivc / v, 0.32), 2e-3 * t[Sample(a)]) << model << " " << a;
    }
  }
  float maximum = 0.0f, maximum_ca = 1.0f;
  std::vector<float> t(n);
  Calculate_Gas_Temperature(file.get(), 0, 0, Volume().data(), -90.0f, kTIVC, 0.0f, GAS_TEMP_IVC, pressure.data(),
                            &maximum, &maximum_ca, t.data());
  EXPECT_NEAR(maximum, kTIVC * std::pow(v_ivc / file->engine.clearance_volume, 0.32), 2e-3 * maximum);
  EXPECT_FLOAT_EQ(maximum_ca, 0.0f);
}

TEST_F(HeatRelease, GasTemperatureFromTheChargeNearBDC) {
  // 293.15 K at 0.9 of the swept volume and the mean pressure of -180 ... -178 deg.
  Fill([](double, double v) { return 2e6 / v; });
  const double p_bdc = (pressure[Sample(-180.0f)] + pressure[Sample(-179.0f)] + pressure[Sample(-178.0f)]) / 3.0;
  const std::vector<float> t = Temperature(GAS_TEMP_AVL_THERMO1);
  const uint32_t i = Sample(0.0f);
  EXPECT_NEAR(t[i], 293.15 * 2e6 / (0.9 * file->engine.swept_volume * p_bdc), 1e-2);
}

TEST_F(HeatRelease, GasTemperatureWithoutAReferencePressureIsZero) {
  Fill([](double a, double) { return a < -89.0 && a > -91.0 ? 0.0 : 5.0; });
  for (int32_t model : {int32_t{GAS_TEMP_REF_CA}, 0, 4}) {
    float maximum = -1.0f, maximum_ca = -1.0f;
    std::vector<float> t(n, -1.0f);
    Calculate_Gas_Temperature(file.get(), 0, 0, Volume().data(), -90.0f, kTIVC, 0.0f, model, pressure.data(), &maximum,
                              &maximum_ca, t.data());
    EXPECT_EQ(t, std::vector<float>(n, 0.0f)) << model;
    EXPECT_EQ(maximum, 0.0f);
    EXPECT_EQ(maximum_ca, Angle(0));
  }
}

// --- Gamma -----------------------------------------------------------------------------------

TEST_F(HeatRelease, GammaModelsAtAFixedTemperature) {
  struct Case {
    int32_t method;
    uint32_t engine_type;
    float temperature;
    float expected;
  };
  const Case cases[] = {
      {GAMMA_BRUNT, ENGINE_SPARK_IGNITION, 300.0f, 1.3209f},
      {0, ENGINE_SPARK_IGNITION, 300.0f, 1.3209f},
      {14, ENGINE_SPARK_IGNITION, 300.0f, 1.3209f},
      {GAMMA_BRUNT, ENGINE_DIRECT_INJECTION_DIESEL, 300.0f, 1.3329f},
      {GAMMA_KULZER, ENGINE_SPARK_IGNITION, 1000.0f, 1.0f + 287.0f / 881.45f},
      {GAMMA_AIR, ENGINE_SPARK_IGNITION, 500.0f, 1.36f},
      {GAMMA_SPECIFIED, ENGINE_SPARK_IGNITION, 500.0f, 1.3f},
      {GAMMA_INDOLENE, ENGINE_SPARK_IGNITION, 1000.0f, 1.3107f},
      {GAMMA_PROPANE, ENGINE_SPARK_IGNITION, 1000.0f, 1.3051f},
      {GAMMA_HAYES, ENGINE_SPARK_IGNITION, 999.0f, 1.3382490f},   // low-temperature polynomial
      {GAMMA_HAYES, ENGINE_SPARK_IGNITION, 1000.0f, 1.3362056f},  // high-temperature polynomial
      {GAMMA_CHANG, ENGINE_SPARK_IGNITION, 1000.0f, 1.304503f},
      {GAMMA_AVL_THERM1_FIXED, ENGINE_SPARK_IGNITION, 0.0f, 1.32f},
      {GAMMA_AVL_THERM1_FIXED, ENGINE_DIRECT_INJECTION_SPARK_IGNITION, 0.0f, 1.35f},
      {GAMMA_AVL_THERM1_FIXED, ENGINE_INDIRECT_INJECTION_DIESEL, 0.0f, 1.37f},
  };
  for (const Case& c : cases) {
    file->engine.type = c.engine_type;
    const std::vector<float> g = Gamma(c.method, std::vector<float>(n, c.temperature));
    for (uint32_t i = 0; i < n; ++i) {
      const bool inside = i >= Sample(kIVC) && i <= Sample(kEVO);
      ASSERT_NEAR(g[i], inside ? c.expected : 0.0f, 1e-5f) << c.method << " at " << Angle(i);
    }
  }
}

TEST_F(HeatRelease, GammaModelsThatChangeAtTDC) {
  struct Case {
    int32_t method;
    uint32_t engine_type;
    float before, after;
  };
  const Case cases[] = {
      {GAMMA_MEASURED_MEAN, ENGINE_SPARK_IGNITION, 1.31f, 1.27f},
      {GAMMA_AVL_THERM1_CALC, ENGINE_SPARK_IGNITION, 1.31f, 1.27f},
      {GAMMA_AVL_THERM1_A, ENGINE_SPARK_IGNITION, 1.32f, 1.27f},
      {GAMMA_AVL_THERM1_A, ENGINE_DIRECT_INJECTION_SPARK_IGNITION, 1.35f, 1.30f},
      {GAMMA_AVL_THERM1_A, ENGINE_DIRECT_INJECTION_DIESEL, 1.37f, 1.30f},
  };
  for (const Case& c : cases) {
    file->engine.type = c.engine_type;
    const std::vector<float> g = Gamma(c.method, std::vector<float>(n, 0.0f));
    EXPECT_FLOAT_EQ(g[Sample(-0.05f)], c.before) << c.method;
    EXPECT_FLOAT_EQ(g[Sample(0.0f)], c.after) << c.method;
    EXPECT_EQ(g[Sample(kEVO) + 1], 0.0f);
  }
  // MEASURED copies the polytropic indices.
  std::vector<float> indices(n, 1.25f), g(n);
  Calculate_Gamma(file.get(), 0, GAMMA_MEASURED, 0, 0, 0, 287.0f, indices.data(), nullptr, g.data());
  EXPECT_EQ(g[Sample(0.0f)], 1.25f);
}

// --- Heat release ----------------------------------------------------------------------------

TEST_F(HeatRelease, OttoCycleReleasesTheHeatOfItsPressureJump) {
  // Vc dp_TDC / (gamma - 1) with dp = (rp - 1) p1 rc^n: 1182.52 J for this engine.
  const synthetic::OttoCycle otto(file->engine);
  Fill(otto);
  const double dp = (otto.rp - 1.0) * otto.p1 * std::pow(otto.v1 / file->engine.clearance_volume, otto.n) * 1e5;
  const double expected = file->engine.clearance_volume * 1e-9 * dp / (1.3 - 1.0);
  ASSERT_NEAR(expected, 1182.52, 0.01);

  const std::vector<float> t = Temperature();
  const std::vector<float> g = Gamma(GAMMA_SPECIFIED, t);
  // The forward differences of the first law leave a first-order error on the polytropic
  // strokes: 0.55 % over the whole of IVC to EVO at 20 samples per degree.
  struct Case {
    int32_t window;
    double tolerance;
  };
  for (const Case& c : {Case{HR_WINDOW_SOC_EEOC, 0.005}, Case{0, 0.005}, Case{HR_WINDOW_IVC_EVO, 0.01}}) {
    const Run r = Release(Settings(HR_FIRST_LAW, HT_NONE, c.window), t, g);
    EXPECT_NEAR(r.total, expected, c.tolerance * expected) << c.window;
    EXPECT_NEAR(r.max_rate_ca, -0.05f, 1e-4f);
    EXPECT_NEAR(r.max_rate, expected / 0.05, 0.005 * expected / 0.05);
    // No wall heat transfer: gross = net and no coefficient; zero outside IVC to EVO.
    EXPECT_EQ(r.gross, r.net);
    EXPECT_EQ(r.h, std::vector<float>(n, 0.0f));
    EXPECT_EQ(r.net[Sample(kIVC) - 1], 0.0f);
    EXPECT_EQ(r.net[Sample(kEVO)], 0.0f);
  }
  // A window that leaves out the jump releases (almost) nothing.
  HeatReleaseSettings late = Settings(HR_FIRST_LAW, HT_NONE, HR_WINDOW_SOC_EEOC);
  late.start_of_combustion = 10.0f;
  late.eeoc = 100.0f;
  EXPECT_NEAR(Release(late, t, g).total, 0.0f, 0.005 * expected);
  // A start of combustion at sample 0 starts the window at sample 1, which sums as from IVC.
  late.start_of_combustion = -400.0f;
  late.eeoc = 100.0f;
  HeatReleaseSettings from_ivc = late;
  from_ivc.start_of_combustion = kIVC;
  EXPECT_FLOAT_EQ(Release(late, t, g).total, Release(from_ivc, t, g).total);
}

TEST_F(HeatRelease, ThermodynamicModelPerUnitSweptVolume) {
  // The same jump per unit swept volume in kJ/m3, spread over +/- 1 deg.
  const synthetic::OttoCycle otto(file->engine);
  Fill(otto);
  const std::vector<float> t = Temperature();
  const std::vector<float> g = Gamma(GAMMA_SPECIFIED, t);
  const Run r = Release(Settings(HR_AVL_THERMO1), t, g);
  const double vs = file->engine.swept_volume;
  const double dp = (otto.rp - 1.0) * std::pow(otto.v1 / file->engine.clearance_volume, otto.n) * 1e5;
  const double expected = file->engine.clearance_volume / vs * dp * 1e-3 / 0.3;
  EXPECT_NEAR(r.total, expected, 0.01 * expected);
  const uint32_t i = Sample(0.5f);
  EXPECT_NEAR(r.gross[i], r.net[i] * vs * 1e-9 / 1e-3, 1e-3 * std::fabs(r.gross[i]));
  EXPECT_EQ(r.h, std::vector<float>(n, 0.0f));
}

TEST_F(HeatRelease, PolytropicModelUsesTheMeasuredExponentsForGross) {
  // On a polytrope of n = 1.3 with POLY_COMP = POLY_EXP = 1.3 the gross rate vanishes away
  // from the jump; the net rate with Brunt's gamma does not.
  const synthetic::OttoCycle otto(file->engine);
  Fill(otto);
  const std::vector<float> t = Temperature();
  const Run r = Release(Settings(HR_POLY_FIRST), t, Gamma(GAMMA_BRUNT, t));
  for (float a : {-100.0f, -20.0f, 20.0f, 100.0f}) {
    EXPECT_NEAR(r.gross[Sample(a)], 0.0f, 1e-3f) << a;
    EXPECT_GT(std::fabs(r.net[Sample(a)]), 0.01f) << a;
  }
  EXPECT_GT(r.gross[Sample(0.0f)], 1000.0f);
  EXPECT_EQ(r.h, std::vector<float>(n, 0.0f));
}

TEST_F(HeatRelease, WallHeatIsTheTransferRateOverTheTimeOfADegree) {
  // Eichelberg: h = 2.43 Sp^(1/3) (p T)^(1/2); the gross rate adds h A (T - Tw) over the
  // 1 / (6 N) seconds of a degree.
  const synthetic::OttoCycle otto(file->engine);
  Fill(otto);
  const std::vector<float> t = Temperature();
  const std::vector<float> g = Gamma(GAMMA_SPECIFIED, t);
  const HeatReleaseSettings s = Settings(HR_FIRST_LAW, HT_EICHELBERG);
  const Run r = Release(s, t, g);
  const double sp = 2.0 * 0.1 * s.engine_speed / 60.0;
  for (float a : {-100.0f, 10.0f, 100.0f}) {
    const uint32_t i = Sample(a);
    const double h = 2.43 * std::cbrt(sp) * std::sqrt(static_cast<double>(pressure[i]) * t[i]);
    EXPECT_NEAR(r.h[i], h, 1e-4 * h) << a;
    const double wall = h * geometry.area[i] * 1e-6 * (t[i] - s.t_wall) / (6.0 * s.engine_speed);
    EXPECT_NEAR(r.gross[i] - r.net[i], wall, 1e-3 * std::fabs(wall) + 1e-5) << a;
  }
  // The totals are of the net rate.
  EXPECT_FLOAT_EQ(Release(Settings(), t, g).total, r.total);
}

TEST(HeatTransfer, WoschniCombustionTermInOnePressureUnit) {
  // Woschni with every pressure in kPa: w = 2.28 Sp + C2 Vd Tr / (pr Vr) (p - pm).
  // Bore 100 mm, piston speed 10 m/s, 1 bar and 330 K in 800 cm3 at IVC.
  HeatTransferState s{
      HT_WOSCHNI, ENGINE_SPARK_IGNITION, 100.0f, 785398.2f, 10.0f, 0.0f, 0.0f, 0.0f, 1.0f, 800000.0f, 330.0f, false};
  const float volume = 100000.0f, temperature = 2000.0f, pressure = 60.0f;  // bar
  const double pm_kpa = std::pow(800000.0 / volume, 1.3) * 100.0;
  const double p_kpa = pressure * 100.0;
  const double w = 2.28 * 10.0 + 0.00324 * (785398.2e-9 * 330.0) / (100.0 * 800000.0e-9) * (p_kpa - pm_kpa);
  const double h = 3.26 * std::pow(0.1, -0.2) * std::pow(p_kpa, 0.8) * std::pow(2000.0, -0.55) * std::pow(w, 0.8);
  EXPECT_NEAR(Heat_Transfer_Coefficient(s, temperature, pressure, volume, 1.3f), h, 1e-4 * h);
  // The combustion term matters: without it h is clearly lower.
  const double motoring =
      3.26 * std::pow(0.1, -0.2) * std::pow(p_kpa, 0.8) * std::pow(2000.0, -0.55) * std::pow(2.28 * 10.0, 0.8);
  EXPECT_GT(h, 1.2 * motoring);
  // WOSCHNI_GT has no combustion term before the start of combustion.
  s.model = HT_WOSCHNI_GT;
  EXPECT_NEAR(Heat_Transfer_Coefficient(s, temperature, pressure, volume, 1.3f), motoring, 1e-4 * motoring);
  s.combustion = true;
  EXPECT_NEAR(Heat_Transfer_Coefficient(s, temperature, pressure, volume, 1.3f), h, 1e-4 * h);
}

TEST(HeatTransfer, ModelsWithoutFormulaOrStateGiveZero) {
  HeatTransferState s{};
  s.piston_speed = 10.0f;
  s.R = 287.0f;
  s.t_wall = 450.0f;
  s.bore = 100.0f;
  for (int32_t model : {int32_t{HT_NONE}, int32_t{HT_ASSANIS}, 9}) {
    s.model = model;
    EXPECT_EQ(Heat_Transfer_Coefficient(s, 1500.0f, 40.0f, 1e5f, 1.3f), 0.0f) << model;
  }
  for (int32_t model : {HT_ANNAND, HT_WOSCHNI, HT_HOHENBERG, HT_EICHELBERG, HT_NUSSELT, HT_BRILING}) {
    s.model = model;
    EXPECT_EQ(Heat_Transfer_Coefficient(s, 0.0f, 40.0f, 1e5f, 1.3f), 0.0f) << model;
  }
  // Annand at the wall temperature stays finite.
  s.model = HT_ANNAND;
  s.annand_a = 0.49f;
  EXPECT_TRUE(std::isfinite(Heat_Transfer_Coefficient(s, 450.0f, 40.0f, 1e5f, 1.3f)));
  EXPECT_EQ(Heat_Transfer_Coefficient(s, 1500.0f, 40.0f, 1e5f, 0.0f), 0.0f);
}
