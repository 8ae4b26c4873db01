#include "analysis/work_results.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "analysis/analysis_collection.h"
#include "analysis/calc_context.h"
#include "analysis/engine_geometry.h"
#include "analysis/lookups.h"
#include "tests/support/synthetic_traces.h"

namespace {

constexpr float kUnwritten = -12345.0f;

// Every output of Calculate_IMEP, preset to a value no calculation gives.
struct IMEPOutputs {
  explicit IMEPOutputs(uint32_t n) : angular_torque(n, kUnwritten), crank_angle_imep(n, kUnwritten) {}
  IMEPResults Pointers() {
    return {&gross,      &net,
            &upper,      &lower,
            &pumping,    &torque_net,
            &torque,     angular_torque.data(),
            &torque_sum, crank_angle_imep.data(),
            &deactivated};
  }
  float gross = kUnwritten, net = kUnwritten, upper = kUnwritten, lower = kUnwritten, pumping = kUnwritten;
  float torque_net = kUnwritten, torque = kUnwritten, torque_sum = kUnwritten;
  std::vector<float> angular_torque, crank_angle_imep;
  bool deactivated = true;
};

// One channel of the synthetic engine with its per-sample geometry arrays.
struct Cylinder {
  explicit Cylinder(const synthetic::Engine& layout = {}) : file(synthetic::Make_File(layout)) {
    n = file->channels[0].samples_per_cycle;
    volume.resize(n);
    volume_step.resize(n);
    lever.resize(n);
    Calculate_Volume_Arrays(file.get(), 0, nullptr, volume.data(), volume_step.data(), nullptr, nullptr, lever.data());
  }
  IMEPOutputs Run(int32_t method, float deactivation_delta_p = 5.0f, float crankcase = 1.0f) {
    IMEPOutputs out(n);
    Calculate_IMEP(file.get(), 0, 0, volume.data(), volume_step.data(), lever.data(), crankcase, method,
                   deactivation_delta_p, out.Pointers());
    return out;
  }
  uint32_t Sample(float angle) const { return Theta_To_Channel_Sample(file.get(), angle, 0); }

  FilePtr file;
  uint32_t n = 0;
  std::vector<float> volume, volume_step, lever;
};

synthetic::Engine At(uint32_t samples_per_revolution, uint32_t strokes = 4) {
  synthetic::Engine layout;
  layout.samples_per_revolution = samples_per_revolution;
  layout.strokes = strokes;
  return layout;
}

double Relative(double value, double expected) { return std::fabs(value / expected - 1.0); }

}  // namespace

// --- Indicated work -----------------------------------------------------------------------------

TEST(WorkResults, OttoCycleGrossIMEPMatchesTheClosedForm) {
  struct Case {
    uint32_t samples_per_revolution;
    int32_t method;
    double tolerance;  // relative
  };
  // The rectangular sum is first order: 0.14 % high at 0.05 deg.
  const Case cases[] = {
      {7200, IMEP_MEAN_PRESSURE, 1e-4},      {360, IMEP_MEAN_PRESSURE, 5e-4},      {7200, IMEP_ACTUAL_PRESSURE, 2e-3},
      {7200, IMEP_MEAN_PRESSURE_1DEG, 5e-4}, {360, IMEP_MEAN_PRESSURE_1DEG, 5e-4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.samples_per_revolution << " method " << c.method);
    Cylinder cylinder(At(c.samples_per_revolution));
    const synthetic::OttoCycle otto(cylinder.file->engine);
    synthetic::Fill_Cycle(cylinder.file.get(), 0, 0, otto);
    const double expected = otto.Gross_IMEP(cylinder.file->engine);
    ASSERT_NEAR(expected, 7.72300, 5e-6);
    const IMEPOutputs out = cylinder.Run(c.method);
    EXPECT_LT(Relative(out.gross, expected), c.tolerance) << out.gross;
    EXPECT_NEAR(out.pumping, 0.0f, 1e-4f);
    EXPECT_NEAR(out.net, out.gross + out.pumping, 1e-5f);
    EXPECT_FALSE(out.deactivated);
    // The crank-angle IMEP ends at the net IMEP and holds the gross work from BDC to BDC.
    EXPECT_FLOAT_EQ(out.crank_angle_imep[cylinder.n - 1], out.net);
    const float before = out.crank_angle_imep[cylinder.Sample(-181.0f)];
    const float after = out.crank_angle_imep[cylinder.Sample(181.0f)];
    EXPECT_NEAR(after - before, expected, 2e-3 * expected);
    // Four strokes: torque = IMEP x Vs x 1e-4 / (4 pi), Vs in mm3.
    const double per_bar = cylinder.file->engine.swept_volume * 1e-4 / (4.0 * std::numbers::pi);
    EXPECT_NEAR(out.torque, out.gross * per_bar, 1e-5 * out.torque);
    EXPECT_NEAR(out.torque_net, out.net * per_bar, 1e-5 * std::fabs(out.torque_net));
  }
}

TEST(WorkResults, ConstantPressureDoesNoWork) {
  for (int32_t method : {IMEP_ACTUAL_PRESSURE, IMEP_MEAN_PRESSURE, IMEP_MEAN_PRESSURE_1DEG}) {
    SCOPED_TRACE(method);
    Cylinder cylinder;
    synthetic::Fill_Cycle(cylinder.file.get(), 0, 0, [](double, double) { return 3.0; });
    const IMEPOutputs out = cylinder.Run(method);
    for (float imep : {out.gross, out.net, out.upper, out.lower, out.pumping, out.torque, out.torque_net}) {
      EXPECT_NEAR(imep, 0.0f, 1e-5f);
    }
  }
}

TEST(WorkResults, PumpingWorkOfTheGasExchangeStrokes) {
  Cylinder cylinder;
  synthetic::OttoCycle otto(cylinder.file->engine);
  otto.intake = 0.5;
  otto.exhaust = 2.0;
  synthetic::Fill_Cycle(cylinder.file.get(), 0, 0, otto);
  IMEPOutputs out = cylinder.Run(IMEP_MEAN_PRESSURE);
  EXPECT_NEAR(out.pumping, -1.5f, 1e-4f);
  EXPECT_NEAR(out.upper, -2.0f, 1e-4f);  // exhaust stroke above 1 bar
  EXPECT_NEAR(out.lower, 0.5f, 1e-4f);
  EXPECT_NEAR(out.net, out.gross - 1.5f, 1e-4f);

  // A gas-exchange element starting at exactly 1 bar is lower pumping work.
  otto.intake = 1.0;
  otto.exhaust = 0.8;
  synthetic::Fill_Cycle(cylinder.file.get(), 0, 0, otto);
  out = cylinder.Run(IMEP_MEAN_PRESSURE);
  EXPECT_NEAR(out.upper, 0.0f, 1e-5f);
  EXPECT_NEAR(out.lower, 0.2f, 1e-4f);
}

TEST(WorkResults, DeactivatedCylinderHasNoGrossWork) {
  Cylinder cylinder;
  const synthetic::OttoCycle otto(cylinder.file->engine);
  // 12 bar at the gas-exchange TDC falling to 1 bar at BDC: more than 5 bar.
  synthetic::Fill_Cycle(cylinder.file.get(), 0, 0, [&otto](double a, double v) {
    return a < -180.0 ? 1.0 + 11.0 * (-180.0 - a) / 180.0 : otto(a, v);
  });
  IMEPOutputs out = cylinder.Run(IMEP_MEAN_PRESSURE);
  EXPECT_TRUE(out.deactivated);
  EXPECT_EQ(out.gross, 0.0f);
  EXPECT_EQ(out.torque, 0.0f);
  EXPECT_FLOAT_EQ(out.net, out.pumping);
  EXPECT_GT(out.pumping, 0.0f);  // the high pressure expanding on the intake stroke
  const uint32_t h = cylinder.Sample(-180.0f), j = cylinder.Sample(180.0f);
  for (uint32_t k = h; k < j; k += 100) ASSERT_EQ(out.crank_angle_imep[k], out.crank_angle_imep[h - 1]);

  // With a larger threshold it works again.
  out = cylinder.Run(IMEP_MEAN_PRESSURE, 12.0f);
  EXPECT_FALSE(out.deactivated);
  EXPECT_GT(out.gross, 7.0f);

  // The exhaust side: the last sample 5.5 bar above the one at 180 deg.
  synthetic::Fill_Cycle(cylinder.file.get(), 0, 0, otto);
  Set_Channel_Sample(cylinder.file.get(), 0, cylinder.n - 1, 0, 9.0f);
  EXPECT_TRUE(cylinder.Run(IMEP_ACTUAL_PRESSURE).deactivated);
  EXPECT_TRUE(cylinder.Run(IMEP_MEAN_PRESSURE_1DEG).deactivated);
}

TEST(WorkResults, AngularTorqueIsPressureAboveTheCrankcaseTimesTheLever) {
  Cylinder cylinder;
  const synthetic::OttoCycle otto(cylinder.file->engine);
  synthetic::Fill_Cycle(cylinder.file.get(), 0, 0, otto);
  const IMEPOutputs out = cylinder.Run(IMEP_MEAN_PRESSURE, 5.0f, 0.8f);
  const float* p = cylinder.file->channels[0].data;
  double sum = 0.0;
  for (uint32_t k = 0; k < cylinder.n; ++k) {
    const float expected = (p[k] - 0.8f) * cylinder.lever[k];
    ASSERT_EQ(out.angular_torque[k], expected);
    sum += expected;
  }
  EXPECT_NEAR(out.torque_sum, sum, 1e-3 * std::fabs(sum));
}

TEST(WorkResults, CrankAngleIMEPIsTheRunningSumOfTheWork) {
  // A noisy Otto cycle with pumping losses: the trace after every element against the
  // sums taken element by element in order (long double), and the sums the same without
  // the traces.
  std::mt19937 random(5);
  std::normal_distribution<double> noise(0.0, 0.05);
  for (int32_t method : {IMEP_ACTUAL_PRESSURE, IMEP_MEAN_PRESSURE}) {
    for (uint32_t strokes : {4u, 2u}) {
      SCOPED_TRACE(testing::Message() << "method " << method << " strokes " << strokes);
      Cylinder cylinder(At(7200, strokes));
      synthetic::OttoCycle otto(cylinder.file->engine);
      otto.intake = 0.8;
      otto.exhaust = 1.3;
      synthetic::Fill_Cycle(cylinder.file.get(), 0, 0, [&](double a, double v) { return otto(a, v) + noise(random); });
      const IMEPOutputs out = cylinder.Run(method, 50.0f);
      const float* p = cylinder.file->channels[0].data;
      const bool mean = method == IMEP_MEAN_PRESSURE;
      const long double scale = 1.0L / ((mean ? 2.0L : 1.0L) * cylinder.file->engine.swept_volume);
      const uint32_t elements = mean ? cylinder.n - 1 : (strokes == 4 ? cylinder.n - 1 : cylinder.n);
      long double sum = 0.0L;
      for (uint32_t k = 0; k < elements; ++k) {
        sum += (mean ? static_cast<long double>(p[k]) + p[k + 1] : static_cast<long double>(p[k])) *
               cylinder.volume_step[k];
        const double expected = static_cast<double>(sum * scale);
        ASSERT_NEAR(out.crank_angle_imep[k], expected, 1e-6 * (1.0 + std::fabs(expected))) << k;
      }
      EXPECT_NEAR(out.crank_angle_imep[cylinder.n - 1], static_cast<double>(sum * scale), 1e-6);
      EXPECT_NEAR(out.net, static_cast<double>(sum * scale), 1e-6);

      IMEPOutputs bare(cylinder.n);
      IMEPResults pointers = bare.Pointers();
      pointers.angular_torque = nullptr;
      pointers.crank_angle_imep = nullptr;
      Calculate_IMEP(cylinder.file.get(), 0, 0, cylinder.volume.data(), cylinder.volume_step.data(),
                     cylinder.lever.data(), 1.0f, method, 50.0f, pointers);
      EXPECT_EQ(bare.gross, out.gross);
      EXPECT_EQ(bare.net, out.net);
      EXPECT_EQ(bare.upper, out.upper);
      EXPECT_EQ(bare.lower, out.lower);
      EXPECT_EQ(bare.torque_sum, out.torque_sum);
    }
  }
}

TEST(WorkResults, TwoStrokeCycleIsAllHighPressureWork) {
  for (int32_t method : {IMEP_ACTUAL_PRESSURE, IMEP_MEAN_PRESSURE, IMEP_MEAN_PRESSURE_1DEG}) {
    SCOPED_TRACE(method);
    Cylinder cylinder(At(7200, 2));
    ASSERT_EQ(cylinder.n, 7200u);
    const synthetic::OttoCycle otto(cylinder.file->engine);
    synthetic::Fill_Cycle(cylinder.file.get(), 0, 0, otto);
    const IMEPOutputs out = cylinder.Run(method);
    EXPECT_LT(Relative(out.gross, otto.Gross_IMEP(cylinder.file->engine)), 2e-3) << out.gross;
    EXPECT_EQ(out.net, out.gross);
    EXPECT_EQ(out.pumping, 0.0f);
    EXPECT_EQ(out.upper, 0.0f);
    EXPECT_FALSE(out.deactivated);
    EXPECT_EQ(out.angular_torque[100], kUnwritten);  // not computed for two strokes
    EXPECT_EQ(out.torque_sum, kUnwritten);
    const double per_bar = cylinder.file->engine.swept_volume * 1e-4 / (2.0 * std::numbers::pi);
    EXPECT_NEAR(out.torque, out.gross * per_bar, 1e-5 * out.torque);
    EXPECT_NEAR(out.crank_angle_imep[cylinder.n - 1], out.gross, 1e-5);
  }
}

TEST(WorkResults, NoSweptVolumeWritesNothing) {
  Cylinder cylinder;
  synthetic::Fill_Cycle(cylinder.file.get(), 0, 0, [](double, double) { return 3.0; });
  cylinder.file->engine.swept_volume = 0.0f;
  const IMEPOutputs out = cylinder.Run(IMEP_MEAN_PRESSURE);
  EXPECT_EQ(out.gross, kUnwritten);
  EXPECT_EQ(out.crank_angle_imep[0], kUnwritten);
  EXPECT_TRUE(out.deactivated);  // untouched
}

// --- Power, classification, misfire ---------------------------------------------------------------

TEST(WorkResults, IndicatedPowerFromTorqueAndSpeed) {
  float kw = 0.0f, hp = 0.0f, lbft = 0.0f;
  Calculate_Indicated_Power(nullptr, 100.0f, 3000.0f, &kw, &hp, &lbft);
  EXPECT_NEAR(kw, 31.42f, 0.005f);
  EXPECT_NEAR(hp, 42.13f, 0.005f);
  EXPECT_NEAR(lbft, 73.756f, 0.001f);
  Calculate_Indicated_Power(nullptr, 100.0f, 3000.0f, nullptr, nullptr, nullptr);
}

TEST(WorkResults, CycleClassification) {
  struct Case {
    uint8_t before;
    float gross;
    bool deactivated;
    uint8_t after;
  };
  const Case cases[] = {
      {0x00, 0.1f, false, kCycleMisfire}, {0x00, 3.0f, false, kCycleSlowBurn},
      {0x00, 8.0f, false, 0x00},          {0x00, 0.0f, true, kCycleDeactivated},
      {0x0D, 8.0f, false, 0x0C},          {0x13, 3.0f, false, kCycleSlowBurn},  // knock bits stay
  };
  for (const Case& c : cases) {
    uint8_t byte = c.before;
    Classify_Cycle(&byte, c.gross, c.deactivated, 0.2f, 5.0f);
    EXPECT_EQ(byte, c.after) << c.gross;
  }
  Classify_Cycle(nullptr, 0.0f, false, 0.2f, 5.0f);
}

TEST(WorkResults, MisfirePercentagesOverNestedWindows) {
  // Misfires in cycles 2, 5 and 9; cycle 7 misfired while deactivated, which never counts.
  std::vector<uint8_t> bytes(10, 0);
  bytes[2] = bytes[5] = bytes[9] = kCycleMisfire;
  bytes[7] = kCycleMisfire | kCycleDeactivated;
  bytes[4] = kCycleSlowBurn;
  struct Case {
    uint32_t first, current, slots, f, m, s;
    float expected_f, expected_m, expected_s;
  };
  const Case cases[] = {
      {0, 9, 9, 2, 5, 100, 50.0f, 40.0f, 30.0f},  // offline: the current cycle is its own slot
      {0, 9, 9, 1, 5, 100, 100.0f, 40.0f, 30.0f},
      {0, 9, 9, 8, 5, 100, 40.0f, 40.0f, 30.0f},  // F wider than M: over M
      {0, 4, 4, 2, 2, 4, 0.0f, 0.0f, 25.0f},      // S: cycles 1 .. 4
      {0, 0, 0, 25, 100, 1000, 0.0f, 0.0f, 0.0f},
      {6, 3, 10, 3, 5, 100, 100.0f / 3.0f, 40.0f, 25.0f},  // a wrapped ring: 6 .. 9, 0 .. 3
      {5, 3, 0, 3, 5, 100, 0.0f, 0.0f, 0.0f},              // nothing stored
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << " " << c.current << " " << c.slots << " " << c.f);
    float f = -1.0f, m = -1.0f, s = -1.0f;
    Calculate_Misfire(nullptr, c.first, c.current, c.slots, c.f, c.m, c.s, bytes.data(), &f, &m, &s);
    EXPECT_NEAR(f, c.expected_f, 1e-4f);
    EXPECT_NEAR(m, c.expected_m, 1e-4f);
    EXPECT_NEAR(s, c.expected_s, 1e-4f);
  }
}

// --- Angular torque sum -------------------------------------------------------------------------

namespace {

// Cylinder k's pressure at its own crank angle a in cycle c: distinct in cylinder, angle and
// cycle, so that a member read at the wrong position or cycle shows.
double MemberPressure(uint32_t k, double a, int64_t c) { return 2.0 + 3.0 * k + a / 100.0 + 10.0 * c; }

// Two cylinders firing 180 deg apart on a four-stroke: an uneven pair, where reading a
// member at the channel's angle minus instead of plus the TDC difference goes wrong.
// With `split`, the second cylinder's samples lie at the same angles in two blocks, which
// the sum reads through the interpolating lookups instead of sample by sample.
struct TwinEngine {
  explicit TwinEngine(bool split = false) {
    layout.samples_per_revolution = 720;
    layout.cycles = 3;
    layout.tdc_offsets = {0.0f, 180.0f};
    file = synthetic::Make_File(layout);
    n = file->channels[0].samples_per_cycle;
    if (split) {
      const uint32_t start[] = {720, 1080}, spacing[] = {1, 1}, samples[] = {360, 1080};
      Set_Channel_Measurement_Tables(file.get(), 1, 2, start, spacing, samples);
      Calculate_Abscissa_Lookups(file.get(), 1);
    }
    lever.resize(n);
    Calculate_Volume_Arrays(file.get(), 0, nullptr, nullptr, nullptr, nullptr, nullptr, lever.data());
    for (uint32_t k = 0; k < 2; ++k) {
      for (uint32_t c = 0; c < layout.cycles; ++c) {
        synthetic::Fill_Cycle(file.get(), k, c, [k, c](double a, double) { return MemberPressure(k, a, c); });
      }
    }
  }
  // The engine's torque at the channel's sample i of cycle c, from the crank position of
  // every cylinder: a cylinder whose TDC is at t sits at crank angle phi - t.
  double Expected(uint32_t channel, uint32_t c, uint32_t i, float crankcase) const {
    const double a = synthetic::Angle(file.get(), channel, i);
    const double phi = a + layout.tdc_offsets[channel];
    double sum = 0.0;
    for (uint32_t k = 0; k < 2; ++k) {
      double own = phi - layout.tdc_offsets[k];
      int64_t cycle = c;
      while (own < -360.0) own += 720.0, --cycle;
      while (own >= 360.0) own -= 720.0, ++cycle;
      cycle = (cycle + layout.cycles) % layout.cycles;
      const uint32_t sample = static_cast<uint32_t>(std::lround((own + 360.0) * 2.0));
      sum += (MemberPressure(k, own, cycle) - crankcase) * lever[sample];
    }
    return sum;
  }

  synthetic::Engine layout;
  FilePtr file;
  uint32_t n = 0;
  std::vector<float> lever;
};

}  // namespace

TEST(WorkResults, AngularTorqueSumAddsEveryCylinderAtTheSameCrankPosition) {
  for (bool split : {false, true}) {
    TwinEngine engine(split);
    const uint32_t members[] = {0, 1};
    std::vector<float> trace(engine.n);
    for (uint32_t channel : {0u, 1u}) {
      for (uint32_t cycle : {0u, 1u, 2u}) {  // the previous and next cycles wrap around the ring
        SCOPED_TRACE(testing::Message() << "split " << split << " channel " << channel << " cycle " << cycle);
        Calculate_Angular_Torque_Sum(engine.file.get(), cycle, channel, members, 2, engine.layout.cycles, 0.9f,
                                     engine.lever.data(), trace.data());
        for (uint32_t i = 0; i < engine.n; i += 7) {
          const double expected = engine.Expected(channel, cycle, i, 0.9f);
          ASSERT_NEAR(trace[i], expected, 1e-4 * std::fabs(expected) + 1e-3) << "sample " << i;
        }
      }
    }
  }
}

TEST(WorkResults, AngularTorqueSumOverAStatisticsGroup) {
  TwinEngine engine;
  uint32_t members[] = {0, 1};
  StatisticsGroup group{};
  group.members = members;
  group.number_of_members = 2;
  AnalysisCollection collection{};
  collection.groups = &group;
  collection.number_of_groups = 1;
  std::vector<float> by_group(engine.n), by_list(engine.n);
  Calculate_Angular_Torque_Sum(engine.file.get(), &collection, 1, 1, 0, 3, 1.0f, engine.lever.data(), by_group.data());
  Calculate_Angular_Torque_Sum(engine.file.get(), 1, 1, members, 2, 3, 1.0f, engine.lever.data(), by_list.data());
  EXPECT_EQ(by_group, by_list);

  // No group: the channel's own torque.
  Calculate_Angular_Torque_Sum(engine.file.get(), &collection, 1, 1, -1, 3, 1.0f, engine.lever.data(), by_group.data());
  const float* p = engine.file->channels[1].data + engine.n;
  for (uint32_t i = 0; i < engine.n; i += 13) EXPECT_EQ(by_group[i], (p[i] - 1.0f) * engine.lever[i]);
}
