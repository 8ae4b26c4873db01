// A channel recorded finer than the encoder: a known pressure curve played by the simulated
// back-end on a 720-pulse encoder (a pulse every half degree) and recorded every 0.1 degree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "acquisition/daq_thread.h"
#include "acquisition/hand_over.h"
#include "tests/acquisition/acquisition_fixture.h"
#include "tests/support/virtual_engine_recordings.h"

namespace {

using acquisition_test::AcquisitionTest;
using acquisition_test::VirtualClock;

// A motored cylinder: p = (V1 / V)^1.3 bar over a slider crank (stroke 83.1 mm, conrod
// 146.25 mm, compression ratio 10.8), volumes in strokes; smooth over the whole cycle.
double MotoredPressure(double degrees) {
  constexpr double kStroke = 83.1, kConrod = 146.25, kRatio = 10.8, kIndex = 1.3;
  const double t = degrees * std::numbers::pi / 180.0;
  const double r = kStroke / 2.0;
  const double clearance = 1.0 / (kRatio - 1.0);
  const double s = r * std::sin(t);
  const double volume = clearance + (r + kConrod - r * std::cos(t) - std::sqrt(kConrod * kConrod - s * s)) / kStroke;
  return std::pow((1.0 + clearance) / volume, kIndex);
}

// The largest |p''| over the cycle, per square degree, by central differences.
double LargestCurvature() {
  constexpr double h = 0.01;
  double largest = 0.0;
  for (double a = -360.0; a < 360.0; a += h) {
    const double d2 = (MotoredPressure(a + h) - 2.0 * MotoredPressure(a) + MotoredPressure(a - h)) / (h * h);
    largest = std::max(largest, std::fabs(d2));
  }
  return largest;
}

class SubPulseSamplesTest : public AcquisitionTest {
 protected:
  // Plays the curve from a recording as every cylinder's pressure.
  bool LoadCurve() {
    return PlayRecording(ifile_test::PlayableRecording(
        4, {20000, 20000, 20000}, [](uint32_t, uint32_t, uint32_t j) { return MotoredPressure(-360.0 + 0.1 * j); }));
  }
  void RunCycles(uint32_t cycles) {
    VirtualClock clock;
    kordal::acquisition::DAQThread thread(&sink_, &daq());
    ASSERT_TRUE(thread.Run(daq().priority_daq));
    EXPECT_TRUE(WaitFor([&] { return daq().run_cycle_count.load() >= cycles; }));
    daq().daq_status.exchange(DAQ_FINISHING);
    thread.Wait();
  }
};

// Every sample equals the curve at its angle within the error of a straight line between the
// pulses around it, h^2 / 8 max|p''| with h half a degree (under 0.002 bar here); the four
// after the cycle's last pulse, extended from the last two pulses up to 0.8 h on, within
// 0.8 x 1.8 / 2 h^2 max|p''|. Taking each pulse's value for the four samples after it instead
// misses the curve by up to 0.2 bar.
TEST_F(SubPulseSamplesTest, SamplesBetweenPulsesFollowTheCurveAtTheirAngles) {
  AddFourCylinders(0.1f);
  ASSERT_TRUE(Build());
  ASSERT_EQ(file()->channels[0].samples_per_cycle, 7200u);
  ASSERT_TRUE(LoadCurve());
  const uint32_t ring = daq().cycles + daq().buffer_cycles;

  RunCycles(ring + 5);
  EXPECT_TRUE(sink_.boxes().empty());
  EXPECT_EQ(daq().resync_count.load(), 0u);

  constexpr double kPulse = 0.5;
  const double curvature = LargestCurvature();
  const double between = kPulse * kPulse / 8.0 * curvature;
  const double beyond = 0.8 * 1.8 / 2.0 * kPulse * kPulse * curvature;
  const double rounding = 22.1 * 2.0 * std::numeric_limits<float>::epsilon();  // the curve peaks at 22 bar
  ASSERT_LT(between, 0.002);
  for (uint32_t n = 0; n < 4; ++n) {
    SCOPED_TRACE(file()->channels[n].name);
    ASSERT_GE(kordal::acquisition::PublishedCycles(daq(), n), ring);
    const ChannelData& channel = file()->channels[n];
    double worst[3] = {};  // on pulses, between pulses, past the last pulse
    for (uint32_t cycle = 0; cycle < ring; ++cycle) {
      const float* values = channel.data + std::size_t{cycle} * channel.samples_per_cycle;
      for (uint32_t j = 0; j < channel.samples_per_cycle; ++j) {
        const double error = std::fabs(values[j] - MotoredPressure(channel.abscissa.sample_theta[j]));
        const int kind = j % 5 == 0 ? 0 : j > 7195 ? 2 : 1;
        worst[kind] = std::max(worst[kind], error);
      }
    }
    EXPECT_LE(worst[0], rounding);
    EXPECT_LE(worst[1], between + rounding);
    EXPECT_LE(worst[2], beyond + rounding);
    EXPECT_GT(worst[2], between);  // the cycle ends at the curve's peak
  }
}

}  // namespace
