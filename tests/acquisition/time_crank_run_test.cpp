// Time-to-crank-angle runs against the simulated NI-DAQmx driver: a 60-2 crank wheel on a
// digital line and a pressure that is a known function of crank angle on an analogue input,
// both sampled in time on the analogue sample clock; the acquisition finds the gap, counts down
// to TDC and interpolates each tooth period into crank-angle cycles.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "acquisition/daq_thread.h"
#include "acquisition/hand_over.h"
#include "acquisition/time_crank_run.h"
#include "daq/nidaqmx/ni_discovery.h"
#include "tests/acquisition/acquisition_fixture.h"
#include "tests/daq/ni_fixture.h"

namespace {

using acquisition_test::AcquisitionTest;
using acquisition_test::VirtualClock;
using kordal::acquisition::DAQThread;
using kordal::acquisition::PublishedCycles;
using kordal::acquisition::RunEvent;
using namespace kordal::nisim;

constexpr double kRpm = 3000.0;
constexpr double kAmplitude = 5.0;  // volts
constexpr uint32_t kRate = 100000;  // samples per second

std::string& LogPath() {
  static std::string path;
  return path;
}
std::string TestLogPath() { return LogPath(); }

// The pressure as the driver plays it: one period per engine cycle, highest at cylinder 1's
// firing TDC (engine angle 0).
double Pressure(double degrees) { return kAmplitude * std::cos(0.5 * degrees * M_PI / 180.0); }

class TimeCrankRunTest : public AcquisitionTest {
 protected:
  void SetUp() override {
    AcquisitionTest::SetUp();
    ASSERT_TRUE(daq_test::BindSimulatedDriver());
    sim_ = daq_test::SimulatorControl();
    ASSERT_NE(sim_, nullptr);
    sim_->Reset();
    daq_rebuild_needed = 0;
    LogPath() = ::testing::TempDir() + "time_daq_log_" + std::to_string(::getpid()) + ".txt";
    std::remove(LogPath().c_str());
    kordal::acquisition::SetDAQLogPathSource(&TestLogPath);
  }
  void TearDown() override {
    kordal::acquisition::SetDAQLogPathSource(nullptr);
    std::remove(LogPath().c_str());
    if (HasFailure())
      for (const std::string& line : log_.Entries()) std::printf("  log: %s\n", line.c_str());
    if (sim_ != nullptr) sim_->Reset();
    daq_rebuild_needed = 0;
    AcquisitionTest::TearDown();
  }

  // The wheel's gap 90 degrees before TDC on port0/line0 (`missing` teeth wide), the pressure on
  // ai0, the engine at `start_angle` turning at 3000 rpm.
  void WireEngine(double start_angle, uint32_t missing = 2) {
    ASSERT_EQ(sim_->AddDevice(PresetPcie6351("Dev1", 0xD1)), 0);
    DigitalSignalSpec wheel;
    wheel.kind = DigitalKind::kWheel;
    wheel.pulses = 60;
    wheel.missing = missing;
    wheel.angle = 90.0;
    wheel.active_edge = DAQmx_Val_Falling;
    ASSERT_EQ(sim_->WireDigital("Dev1/port0/line0", wheel), 0);
    AnalogSignalSpec pressure;
    pressure.kind = AnalogKind::kSineAngle;
    pressure.amplitude = kAmplitude;
    pressure.order = 0.5;
    pressure.phase = M_PI / 2.0;
    ASSERT_EQ(sim_->WireAnalog("Dev1/ai0", pressure), 0);
    sim_->SetEngineAngle(start_angle);
    sim_->SetEngineSpeed(kRpm);

    daq().vendor = VENDOR_NIDAQMX;
    daq().nidaqmx_loaded = 1;
    NIDAQmx_GetInfo(&daq(), &daq().devices, true);
    daq().clock_type = CLOCK_CRANK_ANGLE;
    daq().clock_interpolate = 1;
    std::snprintf(daq().clock_channel, sizeof daq().clock_channel, "/Dev1/port0/line0");
    std::snprintf(daq().sample_clock_pattern, sizeof daq().sample_clock_pattern, "/Dev1/%%s/SampleClock");
    daq().clock_device_serial = 0xD1;
    daq().clock_edge = EDGE_FALLING;
    daq().trigger_edge = EDGE_FALLING;
    daq().trigger_type = TRIGGER_2_MISSING_TEETH;
    daq().trigger_tdc_offset = 90.0f;
    daq().encoder_resolution = 60;
    daq().minimum_resolution = 720;
    daq().interpolated_resolution = 720;
    daq().interpolation_type = 2;
    daq().max_sample_rate = kRate;
    daq().time_buffer_size = 2;
    daq().create_daq_log_file = 1;
    DAQChannel* channel = AddPressure("CYLPR1", 1, 0.0f);
    std::snprintf(channel->physical_channel, sizeof channel->physical_channel, "Dev1/ai0");
    channel->device_serial = 0xD1;
    channel->range = 1;
    channel->terminal_config = TERMINAL_DIFFERENTIAL;
  }

  Control* sim_ = nullptr;
  VirtualClock clock_;
};

// At a constant speed each cycle holds the pressure at its crank angles, within what placing
// a tooth on the nearest time sample (a hundredth of a tooth) allows; the speed is the
// engine's, and the end writes the debug log's summary line.
// The gap is found a revolution before or after the firing one depending on where the engine
// stands; the phase decision moves the rings by a revolution in one of the two cases.
class TimeCrankPhaseTest : public TimeCrankRunTest, public ::testing::WithParamInterface<double> {};

TEST_P(TimeCrankPhaseTest, ConstantSpeedResamplesAKnownFunctionOfAngle) {
  WireEngine(GetParam());
  ASSERT_TRUE(Build());
  DAQThread thread(&sink_, &daq());
  ASSERT_TRUE(thread.Run(0));
  // The published count, not the ring position: a slow test thread may see the ring wrap.
  ASSERT_TRUE(WaitFor([&] { return daq().run_cycle_count.load() >= 12 && PublishedCycles(daq(), 0) >= 10; }));
  daq().daq_status.exchange(DAQ_FINISHING);
  thread.Wait();

  EXPECT_EQ(sink_.events(), std::vector<RunEvent>{RunEvent::kFinishedThenClose});
  EXPECT_TRUE(sink_.BoxTexts().empty());
  EXPECT_EQ(daq().resync_count.load(), 0u);
  EXPECT_TRUE(sim_->Tasks().empty()) << "the run clears its tasks";
  EXPECT_TRUE(log_.Contains("Found missing tooth after"));
  // Started in the second revolution of its cycle, the engine shows its gap a revolution
  // early: the rings move back by one revolution.
  EXPECT_EQ(log_.Contains("Acquisition is out-of-sync."), GetParam() >= 360.0);
  EXPECT_EQ(log_.Contains("NO RESYNC"), GetParam() < 360.0);
  EXPECT_EQ(daq().sync_teeth.load(), 60u);
  EXPECT_EQ(daq().sync_gaps.load(), 2u);
  EXPECT_NEAR(daq().engine_speed.load(), kRpm, kRpm * 0.002);

  // A tooth lies up to one time sample from its true place: 18 degrees per ms at 100 kHz.
  const double degrees_per_sample = kRpm * 6.0 / kRate;
  const double tolerance = kAmplitude * 0.5 * degrees_per_sample * M_PI / 180.0 + 1e-3;
  const ChannelData& c = file()->channels[0];
  const auto cycles = static_cast<uint32_t>(std::min<uint64_t>(PublishedCycles(daq(), 0), daq().cycles));
  ASSERT_GE(cycles, 10u);
  double worst = 0.0;
  for (uint32_t cycle = 1; cycle < cycles; ++cycle)
    for (uint32_t k = 0; k < c.samples_per_cycle; ++k) {
      const double expected = Pressure(c.abscissa.sample_theta[k]);
      const double got = c.data[std::size_t{cycle} * c.samples_per_cycle + k];
      worst = std::max(worst, std::fabs(got - expected));
      ASSERT_NEAR(got, expected, tolerance) << "cycle " << cycle << " at " << c.abscissa.sample_theta[k] << " degrees";
    }
  std::printf("  worst deviation %.5f V (bound %.5f V)\n", worst, tolerance);

  std::ifstream in(LogPath());
  std::string line, last;
  while (std::getline(in, line)) last = line;
  std::vector<std::string> fields;
  std::stringstream split(last);
  for (std::string f; std::getline(split, f, ',');) fields.push_back(f);
  ASSERT_EQ(fields.size(), 33u) << last;
  EXPECT_EQ(fields[4], "60");
  EXPECT_EQ(fields[5], "2");
  EXPECT_EQ(fields[31], "1") << "stopped on request";
}

INSTANTIATE_TEST_SUITE_P(StartAngles, TimeCrankPhaseTest, ::testing::Values(100.0, 460.0));

// Only NI-DAQmx hardware can interpolate the clock: another back-end is refused with the message.
TEST_F(TimeCrankRunTest, HardwareOtherThanNIDAQmxIsRefused) {
  WireEngine(0.0);
  ASSERT_TRUE(Build());
  daq().nidaqmx_loaded = 1;
  daq().vendor = VENDOR_REMOTE;
  DAQThread thread(&sink_, &daq());
  ASSERT_TRUE(thread.Run(0));
  thread.Wait();
  ASSERT_EQ(sink_.BoxTexts().size(), 1u);
  EXPECT_EQ(sink_.BoxTexts()[0].rfind("Clock interpolation cannot be performed with simulated hardware.", 0), 0u);
  EXPECT_EQ(sink_.events(), std::vector<RunEvent>{RunEvent::kFinished});
  EXPECT_EQ(daq().interpolated_resolution, 720u);
}

// An interpolation resolution of 0 runs with 3600 samples per revolution and keeps them.
TEST_F(TimeCrankRunTest, ZeroInterpolationResolutionBecomes3600) {
  WireEngine(0.0);
  daq().interpolated_resolution = 0;
  daq().vendor = VENDOR_REMOTE;
  ASSERT_TRUE(Build());
  daq().nidaqmx_loaded = 1;
  DAQThread thread(&sink_, &daq());
  ASSERT_TRUE(thread.Run(0));
  thread.Wait();
  EXPECT_EQ(daq().interpolated_resolution, 3600u);
}

// A wheel that has lost its gap never synchronises: each search gives up after two
// revolutions, and the reason stays published for the status bar while nothing is in sync.
TEST_F(TimeCrankRunTest, AWheelWithoutItsGapPublishesTheResyncReason) {
  WireEngine(100.0, 0);
  ASSERT_TRUE(Build());
  DAQThread thread(&sink_, &daq());
  ASSERT_TRUE(thread.Run(0));
  EXPECT_TRUE(WaitFor([&] { return daq().resync_count.load() >= 2; }));
  const uint32_t reason = daq().sync_error.load();
  daq().daq_status.exchange(DAQ_FINISHING);
  thread.Wait();
  EXPECT_EQ(reason, 7u) << "too many teeth without a missing tooth";
  EXPECT_NE(daq().daq_sub_state.load(), static_cast<uint32_t>(ACQUIRING));
}

}  // namespace
