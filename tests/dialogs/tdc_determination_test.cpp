// The TDC determination's measurement: the symmetry of a pressure trace about its peak
// against the closed form of a polytropic compression and expansion (crossing angles found
// with scipy's brentq) and of triangles whose walks wrap past the cycle's ends; the pass over
// a ring of synthetic motored cycles with a known TDC offset (means and deviations from numpy);
// the median band, the correction's wrapping and the view over a live set-up.
#include "dialogs/tdc_determination.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "acquisition/hand_over.h"
#include "analysis/analysis_type_ids.h"
#include "analysis/statistics.h"
#include "daq/daq_structure.h"
#include "tests/support/live_structures.h"
#include "tests/support/log_capture.h"

namespace {

using namespace kordal::dialogs;

// ---- Synthetic motored cycles --------------------------------------------------------------
// A four-stroke cycle of 1440 samples at 0.5 degrees from -360: outside the closed part of the
// cycle the pressure is 1 bar; from BDC to TDC a polytropic compression p = (Vmax / V)^nc, from
// TDC on an expansion p = pmax (Vmin / V)^ne, with TDC moved by the trigger's error `delta`.
constexpr uint32_t kSamples = 1440;
constexpr double kStep = 0.5;
constexpr double kBore = 0.082, kCrank = 0.045, kRod = 0.145, kCompression = 10.0;

double Volume(double theta) {
  const double area = M_PI * kBore * kBore / 4.0;
  const double clearance = area * 2.0 * kCrank / (kCompression - 1.0);
  const double t = theta * M_PI / 180.0;
  const double s = kCrank * std::sin(t);
  return clearance + area * (kCrank + kRod - kCrank * std::cos(t) - std::sqrt(kRod * kRod - s * s));
}

std::vector<float> Angles() {
  std::vector<float> a(kSamples);
  for (uint32_t i = 0; i < kSamples; ++i) a[i] = static_cast<float>(-360.0 + kStep * i);
  return a;
}

std::vector<float> MotoredTrace(double delta, double nc, double ne) {
  std::vector<float> x(kSamples);
  const double peak = std::pow(Volume(180.0) / Volume(0.0), nc);
  for (uint32_t i = 0; i < kSamples; ++i) {
    const double theta = -360.0 + kStep * i - delta;
    double p = 1.0;
    if (theta >= -180.0 && theta <= 0.0) p = std::pow(Volume(180.0) / Volume(theta), nc);
    if (theta > 0.0 && theta <= 180.0) p = peak * std::pow(Volume(0.0) / Volume(theta), ne);
    x[i] = static_cast<float>(p);
  }
  return x;
}

// A firing cycle: the motored trace with the combustion's rise after TDC, a bump of 40 bar
// peaking 15 degrees after it and falling off over some 60 degrees, as a burn function gives it.
std::vector<float> FiringTrace(double delta) {
  std::vector<float> x = MotoredTrace(delta, 1.32, 1.32);
  for (uint32_t i = 0; i < kSamples; ++i) {
    const double theta = -360.0 + kStep * i - delta;
    if (theta > 0.0) x[i] += static_cast<float>(40.0 * (theta / 15.0) * std::exp(1.0 - theta / 15.0));
  }
  return x;
}

// A triangle of height 100 at sample `peak` of a 720-sample cycle at 1 degree, rising by
// `rise` per sample before it and falling by `fall` after it, on the cycle's circle.
std::vector<float> Triangle(uint32_t peak, float rise, float fall) {
  constexpr uint32_t n = 720;
  std::vector<float> x(n);
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t before = (peak + n - i) % n, after = (i + n - peak) % n;
    const float up = 100.0f - rise * static_cast<float>(before), down = 100.0f - fall * static_cast<float>(after);
    x[i] = std::max(0.0f, std::max(up, down));
  }
  return x;
}

TEST(TDCSymmetry, AgreesWithTheClosedFormsAndWalksRoundTheCycle) {
  const std::vector<float> angles = Angles();
  std::vector<float> degree(720);
  for (uint32_t i = 0; i < 720; ++i) degree[i] = -360.0f + static_cast<float>(i);
  const std::vector<float> constant(kSamples, 3.0f);
  struct Case {
    const char* name;
    std::vector<float> trace;
    const std::vector<float>* angles;
    uint32_t strokes;
    float expected;
    float tolerance;
  };
  const Case cases[] = {
      // The same index on both flanks: symmetric to the last sample, wherever TDC lies.
      {"motored at its TDC", MotoredTrace(0.0, 1.32, 1.32), &angles, 4, 0.0f, 1e-4f},
      {"motored with TDC 1.5 late", MotoredTrace(1.5, 1.32, 1.32), &angles, 4, 0.0f, 1e-4f},
      // brentq: the flanks cross 0.25 x (1 + pmax) 45.468 before and 47.642 after TDC; each
      // walk stops on the first sample past its crossing, half a degree at most.
      {"expansion index below compression", MotoredTrace(1.5, 1.35, 1.28), &angles, 4, 2.1739449f, 0.5f},
      // Peak at sample 2: the backward walk passes sample 0 (widths 50 before, 25 after).
      {"backward walk wraps", Triangle(2, 1.5f, 3.0f), &degree, 4, 25.0f, 1e-4f},
      // Peak at sample 717: the forward walk passes the cycle's end.
      {"forward walk wraps", Triangle(717, 1.5f, 3.0f), &degree, 4, 25.0f, 1e-4f},
      {"constant trace", constant, &angles, 4, kTDCNotMeasurable, 0.0f},
      {"three strokes", MotoredTrace(0.0, 1.32, 1.32), &angles, 3, kTDCNotMeasurable, 0.0f},
  };
  for (const Case& c : cases) {
    const float q = CalculateCycleSymmetry(c.trace.data(), c.angles->data(), static_cast<uint32_t>(c.trace.size()),
                                           c.strokes);
    EXPECT_NEAR(q, c.expected, c.tolerance) << c.name;
  }
  EXPECT_EQ(CalculateCycleSymmetry(nullptr, angles.data(), kSamples, 4), kTDCNotMeasurable);
  EXPECT_EQ(CalculateCycleSymmetry(constant.data(), nullptr, kSamples, 4), kTDCNotMeasurable);
}

// A ring of synthetic cycles and its view.
enum class Kind { Taken, LowRise, Asymmetric, Firing };

class Ring {
 public:
  explicit Ring(uint32_t cycles) : cycles_(cycles), angles_(Angles()) {
    symmetric_ = MotoredTrace(kDelta, 1.32, 1.32);
    lossy_ = MotoredTrace(kDelta, 1.35, 1.20);
    firing_ = FiringTrace(kDelta);
    pmax_.assign(cycles, 0.0f);
    pmin_.assign(cycles, 1.0f);
    apmax_.assign(cycles, static_cast<float>(kDelta));
    tla_.assign(cycles, 0.0f);
    trace_.assign(static_cast<size_t>(cycles) * kSamples, 0.0f);
    for (uint32_t l = 0; l < cycles; ++l) Set(l, Kind::LowRise, 0.0f);
  }
  // Cycle l as a symmetric motored cycle that rises (taken) or not, or a lossy one.
  void Set(uint32_t l, Kind kind, float tla) {
    const std::vector<float>& source = kind == Kind::Asymmetric ? lossy_ : kind == Kind::Firing ? firing_ : symmetric_;
    std::copy(source.begin(), source.end(), trace_.begin() + static_cast<long>(l) * kSamples);
    pmax_[l] = kind == Kind::LowRise ? 1.5f : *std::max_element(source.begin(), source.end());
    tla_[l] = tla;
  }
  void SetPeakAngle(uint32_t l, float apmax) { apmax_[l] = apmax; }
  TDCResultsView View(DAQStructure* claims = nullptr) const {
    TDCResultsView v;
    v.pmax = pmax_.data();
    v.pmin = pmin_.data();
    v.apmax = apmax_.data();
    v.tla = tla_.data();
    v.trace = trace_.data();
    v.angles = angles_.data();
    v.samples = kSamples;
    v.ring = cycles_;
    v.strokes = 4;
    v.claims = claims;
    return v;
  }
  static constexpr double kDelta = 1.5;  // the trigger's TDC error in the traces

 private:
  uint32_t cycles_;
  std::vector<float> angles_, symmetric_, lossy_, firing_, pmax_, pmin_, apmax_, tla_, trace_;
};

// The loss angles 0.50, 0.51, ... 0.54 over and over.
float PatternValue(uint32_t i) { return 0.5f + 0.01f * static_cast<float>(i % 5); }

TDCPassSettings Settings(float max_std_dev = 0.3f) {
  TDCPassSettings s;
  s.maxSymmetry = 2.0f;
  s.maxStdDev = max_std_dev;
  s.triggerOffset = 10.0f;
  s.expectedTLA = 0.7f;
  return s;
}

struct PassCase {
  const char* name;
  uint32_t ring;
  uint32_t analysed;
  // Cycle kinds in window order (oldest first), as runs of (count, kind).
  std::vector<std::pair<uint32_t, Kind>> runs;
  uint32_t collected;
  uint32_t accepted;
  bool done;
  double mean;     // numpy: np.mean of the accepted values
  double stdDev;   // numpy: np.std(ddof=1)
};

// The per-cycle lines of a pass stay out of the test's output.
class TDCPass : public ::testing::Test {
 protected:
  LogCapture log_{LOG_SILENT};
};

TEST_F(TDCPass, WindowsOfMotoredCycles) {
  const PassCase cases[] = {
      {"150 taken: done with the newest added", 200, 200, {{150, Kind::Taken}}, 150, 150, true, 0.52,
       0.014189513095212077},
      {"60 taken, then 10 asymmetric drop 10", 200, 200,
       {{80, Kind::LowRise}, {60, Kind::Taken}, {10, Kind::Asymmetric}}, 50, 50, true, 0.52, 0.0142857142857143},
      {"19 accepted never end", 200, 200, {{131, Kind::LowRise}, {19, Kind::Taken}}, 19, 19, false, 0.5189473684210526,
       0.014100723717480798},
      // The window wraps past the ring's end: cycles 90 .. 199 and 0 .. 39.
      {"window across the ring's end", 200, 40, {{150, Kind::Taken}}, 150, 150, true, 0.52, 0.014189513095212077},
      // A ring of 150 is read within itself: its 149 newest cycles, all taken, fill the window.
      {"ring of 150", 150, 150, {{149, Kind::Taken}}, 149, 149, true, 0.5198657718120806, 0.0141414943006631},
  };
  for (const PassCase& c : cases) {
    Ring ring(c.ring);
    const uint32_t window = std::min(150u, c.ring - 1);
    uint32_t start = (c.analysed + c.ring - window) % c.ring;
    uint32_t taken = 0, position = 0;
    for (const auto& [count, kind] : c.runs)
      for (uint32_t i = 0; i < count; ++i, ++position)
        ring.Set((start + position) % c.ring, kind, kind == Kind::Taken ? PatternValue(taken++) : 9.0f);
    TDCMeasurement measurement;
    const TDCPassResult r = measurement.Pass(ring.View(), c.analysed, Settings());
    ASSERT_TRUE(r.ran) << c.name;
    EXPECT_EQ(r.collected, c.collected) << c.name;
    EXPECT_EQ(r.accepted, c.accepted) << c.name;
    EXPECT_EQ(r.done, c.done) << c.name;
    EXPECT_NEAR(r.mean, c.mean, 1e-5) << c.name;
    EXPECT_NEAR(r.stdDev, c.stdDev, 1e-5) << c.name;
    EXPECT_NEAR(r.error, c.done ? c.mean + 0.7 : 0.0, 1e-5) << c.name;
    const std::string counts = "Cycles: " + std::to_string(c.accepted) + "/20\n";
    EXPECT_EQ(std::string(r.status.data()).substr(0, counts.size()), counts) << c.name;
  }
}

// What a pass took none of is named with its reason: a firing engine's cycles are not
// symmetric about their peak (and each drops the motored cycle taken before it, so the count
// of a window that begins with a few motored cycles falls back to 0); a symmetric cycle that
// hardly rises, and a loss angle far from the median, are named too. A window it took whole
// refuses nothing.
TEST_F(TDCPass, TheCyclesAPassRefusesAreCountedWithTheirReason) {
  {
    const std::vector<float> angles = Angles(), firing = FiringTrace(Ring::kDelta);
    EXPECT_GT(CalculateCycleSymmetry(firing.data(), angles.data(), kSamples, 4), 2.0f)
        << "a firing trace is asymmetric";
  }
  struct Case {
    const char* name;
    std::vector<std::pair<uint32_t, Kind>> runs;  // oldest first, over the window of 150
    bool far_value;                               // the 21st taken cycle's loss angle lies 2.5 from the rest
    uint32_t asymmetric, dropped, flat, accepted;
    const char* text;
  };
  const Case cases[] = {
      {"firing after 3 motored",
       {{3, Kind::Taken}, {147, Kind::Firing}},
       false,
       147,
       3,
       0,
       0,
       "Refused 150 of the last 150 cycles: 147 not symmetric about their peak within the TDC Max Symmetry of 2.0 deg, "
       "as a firing cycle is not, 3 taken before them and dropped with them. The TDC error is measured from motored "
       "cycles: motor the engine without combustion."},
      {"motored, mostly without a rise, one far loss angle",
       {{129, Kind::LowRise}, {21, Kind::Taken}},
       true,
       0,
       0,
       129,
       20,
       "Refused 130 of the last 150 cycles: 129 rising by 1.0 bar or less, 1 with a loss angle 1.0 deg or more from "
       "the median."},
      {"motored, all taken", {{150, Kind::Taken}}, false, 0, 0, 0, 150, ""},
  };
  for (const Case& c : cases) {
    Ring ring(200);
    uint32_t position = 50, taken = 0;
    for (const auto& [count, kind] : c.runs)
      for (uint32_t i = 0; i < count; ++i, ++position) {
        float tla = 9.0f;
        if (kind == Kind::Taken) tla = c.far_value && taken == 20 ? 3.0f : PatternValue(taken);
        if (kind == Kind::Taken) ++taken;
        ring.Set(position, kind, tla);
      }
    TDCMeasurement measurement;
    const TDCPassResult r = measurement.Pass(ring.View(), 200, Settings());
    EXPECT_EQ(r.examined, 150u) << c.name;
    EXPECT_EQ(r.asymmetric, c.asymmetric) << c.name;
    EXPECT_EQ(r.dropped, c.dropped) << c.name;
    EXPECT_EQ(r.flat, c.flat) << c.name;
    EXPECT_EQ(r.accepted, c.accepted) << c.name;
    EXPECT_EQ(TDCRefusalText(r, 2.0f), c.text) << c.name;
  }
  EXPECT_EQ(TDCRefusalText(TDCPassResult{}, 2.0f), "") << "no pass, no refusal";
}

TEST_F(TDCPass, NothingBeforeTheFirstAnalysedCycleAndAnEmptyWindowOfATinyRing) {
  Ring ring(200);
  TDCMeasurement measurement;
  EXPECT_FALSE(measurement.Pass(ring.View(), 0, Settings()).ran);
  Ring one(1);
  const TDCPassResult r = measurement.Pass(one.View(), 1, Settings());
  EXPECT_TRUE(r.ran);
  EXPECT_EQ(r.collected, 0u);
  EXPECT_FALSE(r.done);
  EXPECT_STREQ(r.status.data(), "Cycles: 0/20\nStd Dev: 0.00/0.30");
}

TEST_F(TDCPass, ADeviationEqualToTheLimitDoesNotEnd) {
  Ring ring(200);
  for (uint32_t l = 50; l < 200; ++l) ring.Set(l, Kind::Taken, PatternValue(l));
  TDCMeasurement measurement;
  const float deviation = measurement.Pass(ring.View(), 200, Settings(10.0f)).stdDev;
  EXPECT_NEAR(deviation, 0.014189513095212077, 1e-5);
  EXPECT_FALSE(measurement.Pass(ring.View(), 200, Settings(deviation)).done);
  EXPECT_TRUE(measurement.Pass(ring.View(), 200, Settings(std::nextafter(deviation, 1.0f))).done);
}

TEST_F(TDCPass, ACycleBeingWrittenIsLeftForTheNextPass) {
  auto daq = std::make_unique<DAQStructure>();
  daq->cycles = 200;
  ASSERT_TRUE(kordal::daq::CreateRunWaitObjects(daq.get(), 1));
  Ring ring(200);
  for (uint32_t l = 50; l < 200; ++l) ring.Set(l, Kind::Taken, 0.5f);
  TDCMeasurement measurement;
  kordal::acquisition::ClaimWrite(*daq, 0, 120);
  TDCPassResult r = measurement.Pass(ring.View(daq.get()), 200, Settings());
  EXPECT_EQ(r.collected, 149u);
  kordal::acquisition::EndWrite(*daq, 0, 120);
  r = measurement.Pass(ring.View(daq.get()), 200, Settings());
  EXPECT_EQ(r.collected, 150u);
  EXPECT_EQ(daq->ring_claims[0][120].load(), 0u) << "every read claim given back";
  FreeDAQConfig(daq.get());
}

TEST_F(TDCPass, APeakWithinADegreeOfTheCyclesEndGivesMinusItsAngle) {
  struct Case {
    float apmax;
    float expected;
  };
  for (const Case& c : {Case{359.5f, -359.5f}, Case{-359.5f, 359.5f}, Case{358.9f, 0.6f}, Case{-358.9f, 0.6f}}) {
    Ring ring(3);  // a window of the two newest cycles
    for (uint32_t l = 0; l < 3; ++l) {
      ring.Set(l, Kind::Taken, 0.6f);
      ring.SetPeakAngle(l, c.apmax);
    }
    TDCMeasurement measurement;
    EXPECT_EQ(measurement.Pass(ring.View(), 3, Settings()).collected, 2u);
    EXPECT_FLOAT_EQ(measurement.Values()[0], c.expected) << c.apmax;
  }
}

TEST(TDCBand, TheMedianBandIsTwoSided) {
  struct Case {
    std::vector<float> values;
    float median;      // numpy: np.median
    uint32_t accepted;
    float mean;        // numpy: np.mean of |v - median| < 1
  };
  const Case cases[] = {
      {{0.5f, 0.6f, 0.7f, 3.0f}, 0.65f, 3, 0.6f},
      {{-5.0f, 0.5f, 0.6f, 0.7f, 3.0f}, 0.6f, 3, 0.6f},
      {{0.5f, NAN, 0.6f}, 0.6f, 2, 0.55f},
  };
  for (const Case& c : cases) {
    std::vector<float> values = c.values, scratch(values.size());
    const float median = Median(values.data(), static_cast<uint32_t>(values.size()), scratch.data());
    if (c.values.size() != 3) {
      EXPECT_FLOAT_EQ(median, c.median);
    }
    const TDCBandStatistics s = BandStatistics(values.data(), static_cast<uint32_t>(values.size()), c.median);
    EXPECT_EQ(s.accepted, c.accepted);
    EXPECT_NEAR(s.mean, c.mean, 1e-6);
  }
}

TEST(TDCCorrection, ErrorsAndAnglesWrapIntoOneTurn) {
  // Offset 359 and mean + T = 2: shown as -358, applied 359 + 358 = 717, one turn down: 357.
  const float error = TDCErrorFromMean(1.3f, 0.7f, 359.0f);
  EXPECT_FLOAT_EQ(error, -358.0f);
  EXPECT_FLOAT_EQ(CorrectedTriggerOffset(359.0f, error), 357.0f);
  EXPECT_FLOAT_EQ(CorrectedTriggerOffset(359.0f, 2.0f), 357.0f);
  EXPECT_FLOAT_EQ(TDCErrorFromMean(-11.0f, 0.7f, 5.0f), -10.3f + 360.0f);
  EXPECT_FLOAT_EQ(CorrectedTriggerOffset(12.5f, 0.0f), 12.5f);
  struct Case {
    double in;
    float out;
  };
  for (const Case& c : {Case{-10, 350}, Case{725, 5}, Case{360, 360}, Case{720, 360}, Case{-360, 0}, Case{0, 0},
                        Case{36000005.0, 5}})
    EXPECT_FLOAT_EQ(WrapDegrees(c.in), c.out) << c.in;
}

// The view over a live set-up: a simulated one-cylinder engine with the three analyses on.
class LiveTDC : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(live_.Build());
    ASSERT_TRUE(kordal::daq::CreateRunWaitObjects(live_.daq.get(), live_.source.file->number_of_channels));
  }
  static void Adjust(DAQStructure& daq) {
    daq.cycles = 160;
    daq.buffer_cycles = 10;
    kordal::testing::RequestLiveAnalyses(daq, kTDCResultTypes);
  }
  LogCapture log_{LOG_SILENT};
  kordal::testing::LiveStructures live_{2, Adjust};
};

TEST_F(LiveTDC, AViewOnlyWhileRunningWithTheAnalysesOn) {
  DAQStructure* daq = live_.daq.get();
  const std::vector<TDCChannelEntry> entries = PressureChannelEntries(*daq);
  ASSERT_FALSE(entries.empty());
  const uint32_t c = entries[0].liveIndex;
  EXPECT_STREQ(live_.source.file->channels[c].name, entries[0].name.c_str());
  TDCResultsView view;
  EXPECT_FALSE(LiveTDCResults(daq, c, &view)) << "not running";
  daq->daq_status.store(DAQ_RUNNING);
  ASSERT_TRUE(TDCAnalysesOn(daq, c));
  ASSERT_TRUE(LiveTDCResults(daq, c, &view));
  EXPECT_EQ(view.ring, 170u);
  EXPECT_EQ(view.samples, live_.source.file->channels[c].samples_per_cycle);
  EXPECT_EQ(view.strokes, 4u);
  EXPECT_FALSE(LiveTDCResults(daq, live_.source.analysis->number_of_configs, &view));
  EXPECT_FALSE(TDCAnalysesOn(daq, live_.source.analysis->number_of_configs));
  live_.source.analysis->configs[c].requested[AnalysisType::TLA] = 0;
  EXPECT_FALSE(TDCAnalysesOn(daq, c));
  EXPECT_FALSE(LiveTDCResults(daq, c, &view));
  daq->daq_status.store(DAQ_OFFLINE);
}

}  // namespace
