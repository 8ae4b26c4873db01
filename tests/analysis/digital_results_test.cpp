/*
 * Checks how a raw signal becomes an on/off trace and what is then measured from such traces: cam
 * edges, missing teeth, dwell and injection timing, with tooth speed taken from the raw periods.
 * Signal owns a one-channel file. Fill writes raw samples that Digitise converts, while Trace
 * builds an ideal on/off trace directly, so the edge calculations are tested apart from the
 * digitiser. Results come back through caller-owned pointers, and several tests reuse the same
 * outputs to show that a later call overwrites them.
 */
#include "analysis/digital_results.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "analysis/analysis_settings.h"
#include "analysis/lookups.h"
#include "tests/support/synthetic_traces.h"

namespace {

// One four-stroke channel at 20 samples per degree.
struct Signal {
  Signal() : file(synthetic::Make_File({})) { n = file->channels[0].samples_per_cycle; }
  void Fill(const std::function<double(double)>& value) {
    synthetic::Fill_Cycle(file.get(), 0, 0, [&](double angle, double) { return value(angle); });
  }
  std::vector<float> Digitise(int32_t type, float set_high = 0.0f, float clear_low = 0.0f, float span = 0.0f) {
    // Prefilled with -1, which is neither level, so a sample the digitiser leaves unwritten fails
    // the comparison.
    std::vector<float> trace(n, -1.0f);
    Digitise_Channel(file.get(), 0, 0, type, set_high, clear_low, span, trace.data());
    return trace;
  }
  // A digital trace high where `on` holds.
  std::vector<float> Trace(const std::function<bool(double)>& on) const {
    std::vector<float> d(n);
    for (uint32_t i = 0; i < n; ++i) d[i] = on(synthetic::Angle(file.get(), 0, i)) ? 1.0f : 0.0f;
    return d;
  }
  // Takes the angle to its sample and back through the lookups, so an expected edge has the same
  // rounding as a calculated one and can be compared exactly.
  float Theta(float angle) const {
    return Get_Channel_Theta(file.get(), Theta_To_Channel_Sample(file.get(), angle, 0), 0);
  }
  FilePtr file;
  uint32_t n = 0;
};

TEST(Digitise, ThresholdHoldsItsLevelBetweenTheTwoLevels) {
  Signal s;
  // 0 up to -100 deg, 5 (between the levels) to 0 deg, 9 to 100 deg, 5 again, then 0.
  s.Fill([](double a) { return a < -100 ? 0.0 : a < 0 ? 5.0 : a < 100 ? 9.0 : a < 200 ? 5.0 : 0.0; });
  // The trace sets at 8 and clears at 2. The value 5 therefore stays low before 0 deg, where the
  // trace was low, and stays high from 100 to 200 deg, after the 9.
  const std::vector<float> d = s.Digitise(DIGITAL_THRESHOLD, 8.0f, 2.0f);
  for (uint32_t i = 0; i < s.n; ++i) {
    const double a = synthetic::Angle(s.file.get(), 0, i);
    ASSERT_EQ(d[i], a >= 0 && a < 200 ? 1.0f : 0.0f) << a;
  }
  EXPECT_EQ(s.Digitise(DIGITAL_NONE), std::vector<float>(s.n, 0.0f));
}

TEST(Digitise, AutoFlatSignalIsOneLevel) {
  Signal s;
  // With no second level to find, the mean decides for the whole cycle: 5.0 gives all ones and 0.5
  // all zeros.
  for (double mean : {5.0, 0.5}) {
    s.Fill([&](double a) { return mean + 0.1 * std::sin(a / 10.0); });  // range 0.2
    EXPECT_EQ(s.Digitise(DIGITAL_AUTO), std::vector<float>(s.n, mean >= 1.0 ? 1.0f : 0.0f)) << mean;
  }
}

TEST(Digitise, AutoTwoLevelsWithNoise) {
  Signal s;
  // 60 % near 0, 40 % near 10: two dominant bins.
  s.Fill([](double a) { return (a < 72.0 ? 0.0 : 10.0) + 0.2 * std::sin(a * 7.0); });
  const std::vector<float> d = s.Digitise(DIGITAL_AUTO);
  for (uint32_t i = 0; i < s.n; ++i) ASSERT_EQ(d[i], synthetic::Angle(s.file.get(), 0, i) < 72.0 ? 0.0f : 1.0f);
}

TEST(Digitise, AutoSkipsSamplesThatAreNotNumbers) {
  Signal s;
  s.Fill([](double a) { return (a < 72.0 ? 0.0 : 10.0) + 0.2 * std::sin(a * 7.0); });
  ChannelData& c = s.file->channels[0];
  // Every seventh sample lost: the levels come from the others and the trace holds its
  // level across the gaps.
  for (uint32_t i = 3; i < s.n; i += 7) c.data[i] = i % 2 ? NAN : INFINITY;
  std::vector<float> d = s.Digitise(DIGITAL_AUTO);
  for (uint32_t i = 0; i < s.n; ++i) {
    const float expected =
        std::isfinite(c.data[i]) ? (synthetic::Angle(s.file.get(), 0, i) < 72.0 ? 0.0f : 1.0f) : d[i - 1];
    ASSERT_EQ(d[i], expected) << i;
  }
  std::fill_n(c.data, s.n, NAN);  // a NaN offset: no level at all
  EXPECT_EQ(s.Digitise(DIGITAL_AUTO), std::vector<float>(s.n, 0.0f));
}

TEST(Digitise, AutoFilterRemovesAShortSpike) {
  Signal s;
  // Low except a 180 deg pulse and a 1 deg spike.
  const auto level = [](double a) { return (a >= 0 && a < 180) || (a >= -100 && a < -99) ? 10.0 : 0.0; };
  s.Fill(level);
  // A span of 0.5 is shorter than the 1 deg spike and keeps it. A span of 2.0 removes it but must
  // leave both edges of the 180 deg pulse where they were.
  const std::vector<float> kept = s.Digitise(DIGITAL_AUTO, 0, 0, 0.5f);
  EXPECT_EQ(kept[Theta_To_Channel_Sample(s.file.get(), -99.5f, 0)], 1.0f);
  const std::vector<float> d = s.Digitise(DIGITAL_AUTO, 0, 0, 2.0f);
  for (uint32_t i = 0; i < s.n; ++i) {
    const double a = synthetic::Angle(s.file.get(), 0, i);
    ASSERT_EQ(d[i], a >= 0 && a < 180 ? 1.0f : 0.0f) << a;
  }
}

TEST(CamEdges, EdgesAndTheEdgeNearestTheReference) {
  Signal s;
  const std::vector<float> d =
      s.Trace([](double a) { return (a >= -100 && a < -50) || (a >= 20 && a < 40) || a >= 260; });
  float edges[8];
  // The first four outputs are rising edges and the last four falling ones.
  float* const out[8] = {&edges[0], &edges[1], &edges[2], &edges[3], &edges[4], &edges[5], &edges[6], &edges[7]};
  Calculate_Cam_Edges(s.file.get(), 0, d.data(), out);
  const float last = Get_Channel_Theta(s.file.get(), s.n - 1, 0);
  // Slots without an edge get the angle of the last sample. The third pulse is still high at the
  // end of the cycle, so it has a rising edge but no falling one.
  const float expected[8] = {s.Theta(-100), s.Theta(20), s.Theta(260), last, s.Theta(-50), s.Theta(40), last, last};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(edges[k], expected[k]) << k;
  float angle = -1, advance = -1;
  // The edge at 20 deg is 10 deg from the reference, against 130 and 230 for the others. The
  // advance is reference minus edge plus offset: 30 - 20 + 1.5 = 11.5.
  Calculate_Cam_Angle(s.file.get(), 0, CAM_EDGE_RISING, 30.0f, 1.5f, edges, &angle, &advance);
  EXPECT_EQ(angle, 20.0f);
  EXPECT_EQ(advance, 11.5f);
  Calculate_Cam_Angle(s.file.get(), 0, CAM_EDGE_BOTH, 30.0f, 0.0f, edges, &angle, &advance);
  EXPECT_EQ(angle, 20.0f);  // the falling edge at 40 deg is no nearer: the earlier candidate stays
  Calculate_Cam_Angle(s.file.get(), 0, CAM_EDGE_FALLING, 30.0f, 0.0f, edges, &angle, &advance);
  EXPECT_EQ(angle, 40.0f);
  EXPECT_EQ(advance, -10.0f);
  // With no edge type selected both outputs are set to zero, offset included.
  Calculate_Cam_Angle(s.file.get(), 0, 0, 30.0f, 1.5f, edges, &angle, &advance);
  EXPECT_EQ(angle, 0.0f);
  EXPECT_EQ(advance, 0.0f);
}

TEST(MissingTooth, SixtyMinusTwoWheel) {
  Signal s;
  // Falling edges at -257 + 6 j deg; teeth 58 and 59 of each turn missing: gaps before
  // -257 and 103 deg.
  const auto present = [](long j) { return ((j % 60) + 60) % 60 < 58; };
  const std::vector<float> d = s.Trace([&](double a) {
    // The small subtraction keeps an angle that lies on an edge from being rounded up to the next
    // one.
    const long j = std::lround(std::ceil((a + 257.0) / 6.0 - 1e-9));  // next falling edge at or after a
    const double edge = -257.0 + 6.0 * j;
    // The trace is high for the 3 deg before each present edge and low from the edge itself, which
    // makes that sample the falling edge.
    return present(j) && edge - a > 0.0 && edge - a <= 3.0 + 1e-9;
  });
  float t1, t2, mmin, mmax, gmin, gmax;
  Calculate_Missing_Tooth(s.file.get(), 0, d.data(), {&t1, &t2, &mmin, &mmax, &gmin, &gmax});
  // The edge that ends the first normal period after each gap.
  EXPECT_EQ(t1, -251.0f);
  EXPECT_EQ(t2, 109.0f);
  // The gap of 18 deg is three normal periods of 6 deg.
  EXPECT_FLOAT_EQ(mmin, 3.0f);
  EXPECT_FLOAT_EQ(mmax, 3.0f);
  EXPECT_FLOAT_EQ(gmin, 1.0f);
  EXPECT_FLOAT_EQ(gmax, 1.0f);
  // No edges at all.
  const std::vector<float> none(s.n, 0.0f);
  Calculate_Missing_Tooth(s.file.get(), 0, none.data(), {&t1, &t2, &mmin, &mmax, &gmin, &gmax});
  // Without edges the angles fall back to the start of the cycle and the ratios to zero.
  EXPECT_EQ(t1, -360.0f);
  EXPECT_EQ(t2, -360.0f);
  EXPECT_EQ(mmin + mmax + gmin + gmax, 0.0f);
}

TEST(DwellTime, FromRisingToFallingEdge) {
  Signal s;
  s.Fill([](double a) { return a >= -30 && a < -10 ? 8.0 : 1.0; });
  const std::vector<float> d = s.Trace([](double a) { return a >= -30 && a < -10; });
  float dwell = -1, current = -1;
  Calculate_Dwell_Time(s.file.get(), 0, 0, true, d.data(), 1000.0f, &dwell, &current);
  // At 1000 rpm the crank turns 6000 deg a second, so 20 deg take 3.33 ms.
  EXPECT_NEAR(dwell, 20.0 / 1000.0 / 6.0 * 1000.0, 1e-4);
  // The current is the rise of the raw signal during the dwell, 8 - 1, not its peak.
  EXPECT_FLOAT_EQ(current, 7.0f);
  Calculate_Dwell_Time(s.file.get(), 0, 0, false, d.data(), 0.0f, &dwell, &current);
  EXPECT_EQ(dwell, 0.0f);
  EXPECT_EQ(current, 0.0f);
  // A trace that starts high: the rising edge comes after the falling one.
  const std::vector<float> late = s.Trace([](double a) { return a < -100 || a >= 50; });
  Calculate_Dwell_Time(s.file.get(), 0, 0, true, late.data(), 1000.0f, &dwell, &current);
  // No falling edge follows the rise at 50 deg, so there is no dwell to measure.
  EXPECT_EQ(dwell, 0.0f);
}

// Storage for one set of injection results. Pointers returns addresses inside this object, so it
// must outlive the call that writes through them. There is one separation fewer than there are
// injections, since each lies between two.
struct Injections {
  float start[kMaxInjections], end[kMaxInjections], duration[kMaxInjections], separation[kMaxInjections - 1];
  float number;
  InjectionResults Pointers() {
    InjectionResults r{};
    for (uint32_t k = 0; k < kMaxInjections; ++k) {
      r.start[k] = &start[k];
      r.end[k] = &end[k];
      r.duration[k] = &duration[k];
      if (k + 1 < kMaxInjections) r.separation[k] = &separation[k];
    }
    r.number = &number;
    return r;
  }
};

TEST(InjectionTiming, TwoInjectionsAt1500Rpm) {
  Signal s;
  const std::vector<float> d = s.Trace([](double a) { return (a >= -20 && a < -15) || (a >= 5 && a < 20); });
  Injections out;
  Calculate_Injection_Timing(s.file.get(), 0, 1500.0f, d.data(), -90.0f, 90.0f, false, 10, out.Pointers());
  EXPECT_EQ(out.number, 2.0f);
  EXPECT_EQ(out.start[0], -20.0f);
  EXPECT_EQ(out.end[0], -15.0f);
  EXPECT_EQ(out.start[1], 5.0f);
  EXPECT_EQ(out.end[1], 20.0f);
  // At 1500 rpm 1 ms is 9 deg: 5 deg last 0.556 ms, 15 deg 1.667 ms, and the 20 deg from -15 to 5
  // give the separation of 2.222 ms.
  EXPECT_NEAR(out.duration[0], 0.556, 5e-4);
  EXPECT_NEAR(out.duration[1], 1.667, 5e-4);
  EXPECT_NEAR(out.separation[0], 2.222, 5e-4);
  EXPECT_EQ(out.separation[1], 0.0f);
  EXPECT_EQ(out.start[2], 0.0f);
  // Only the first injection allowed.
  Calculate_Injection_Timing(s.file.get(), 0, 1500.0f, d.data(), -90.0f, 90.0f, false, 1, out.Pointers());
  EXPECT_EQ(out.number, 1.0f);
  // The call before left 5 deg here, so unused slots must be cleared and not merely skipped.
  EXPECT_EQ(out.start[1], 0.0f);
  EXPECT_EQ(out.separation[0], 0.0f);
}

TEST(InjectionTiming, AnInjectionOpenAtTheEndOfTheWindowIsNotCounted) {
  Signal s;
  const std::vector<float> d = s.Trace([](double a) { return (a >= -20 && a < -15) || a >= 40; });
  Injections out;
  Calculate_Injection_Timing(s.file.get(), 0, 1500.0f, d.data(), -90.0f, 90.0f, false, 10, out.Pointers());
  // The second pulse is still high at 90 deg, where the window closes. Its start is dropped as
  // well, so no half-filled injection remains.
  EXPECT_EQ(out.number, 1.0f);
  EXPECT_EQ(out.start[1], 0.0f);
  EXPECT_EQ(out.end[1], 0.0f);
  EXPECT_EQ(out.duration[1], 0.0f);
  EXPECT_EQ(out.separation[0], 0.0f);
}

TEST(InjectionTiming, AlignedToTdcAndTooManyInjections) {
  Signal s;
  s.file->channels[0].tdc_offset = 300.0f;
  const std::vector<float> d = s.Trace([](double a) { return a >= 50 && a < 70; });
  Injections out;
  Calculate_Injection_Timing(s.file.get(), 0, 1500.0f, d.data(), -90.0f, 90.0f, true, 10, out.Pointers());
  EXPECT_EQ(out.start[0], 350.0f);
  EXPECT_EQ(out.end[0], -350.0f);  // 370 wrapped into the cycle
  // The duration stays that of 20 deg. The difference of the wrapped angles would be -700 deg.
  EXPECT_NEAR(out.duration[0], 20.0 / 1500.0 / 6.0 * 1000.0, 1e-4);
  // A marker value: a limit of 11 is refused, and the count must stay untouched.
  out.number = -7.0f;
  Calculate_Injection_Timing(s.file.get(), 0, 1500.0f, d.data(), -90.0f, 90.0f, false, 11, out.Pointers());
  EXPECT_EQ(out.number, -7.0f);
}

TEST(ToothSpeed, GapsDividedBackToOneTooth) {
  Signal s;
  // Periods 1.0 with a doubled and a tripled one, and a slow second half (1.2).
  s.Fill([](double a) { return a == -300.0 ? 2.0 : a == 100.0 ? 3.6 : a < 0 ? 1.0 : 1.2; });
  std::vector<float> t(s.n);
  calculate_tooth_speed(s.file.get(), 0, 0, t.data());
  // The halves average to (1.0 + 1.2) / 2, and the result is the deviation from that: -0.1 and
  // then +0.1.
  const float mean = 1.1f;
  for (uint32_t i = 0; i < s.n; ++i) {
    const double a = synthetic::Angle(s.file.get(), 0, i);
    ASSERT_NEAR(t[i], (a < 0 ? 1.0 : 1.2) - mean, 1e-4) << a;
  }
}

}  // namespace
