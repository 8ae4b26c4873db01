// Crank-angle runs on the NI-DAQmx back-end against the simulated driver: an engine on the
// driver's virtual clock drives the encoder, the trigger and four cylinder pressures; the
// acquisition thread configures real tasks, drops the trigger's offset, finds the 720-degree
// phase and reads segments until the test goes offline or unplugs the device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "acquisition/daq_thread.h"
#include "acquisition/hand_over.h"
#include "daq/nidaqmx/ni_discovery.h"
#include "daq/nidaqmx/ni_tasks.h"
#include "tests/acquisition/acquisition_fixture.h"
#include "tests/daq/ni_fixture.h"

namespace {

using acquisition_test::AcquisitionTest;
using acquisition_test::VirtualClock;
using kordal::acquisition::DAQThread;
using kordal::acquisition::RunEvent;
using namespace kordal::nisim;

constexpr double kVoltsPerBar = 0.1;  // the pressures stay inside the +/- 10 V range
constexpr double kRpm = 3000.0;

class NIDAQmxRunTest : public AcquisitionTest {
 protected:
  void SetUp() override {
    AcquisitionTest::SetUp();
    ASSERT_TRUE(daq_test::BindSimulatedDriver());
    sim_ = daq_test::SimulatorControl();
    ASSERT_NE(sim_, nullptr);
    sim_->Reset();
    daq_rebuild_needed = 0;
  }
  void TearDown() override {
    if (HasFailure())
      for (const std::string& line : log_.Entries()) std::printf("  log: %s\n", line.c_str());
    if (sim_ != nullptr) sim_->Reset();
    daq_rebuild_needed = 0;
    AcquisitionTest::TearDown();
  }

  // One X Series device: encoder on PFI0 (720 pulses), a once-a-revolution trigger on PFI1
  // that falls 90 degrees before each TDC, the engine-speed counter on ctr0 and the four
  // cylinders of a 1-3-4-2 engine on ai0 to ai3, the engine starting at `start_angle`; the
  // cylinders are recorded every `resolution` degrees. The trigger falls on an encoder edge,
  // which counts as before it: the first sample is the next edge's, a pulse after the trigger,
  // unless `trigger_lead` moves the trigger ahead of the edge it belongs to.
  void WireEngine(double start_angle, float resolution = 1.0f, double trigger_lead = 0.0) {
    ASSERT_EQ(sim_->AddDevice(PresetPcie6351("Dev1", 0xD1)), 0);
    DigitalSignalSpec encoder;
    encoder.kind = DigitalKind::kEncoder;
    encoder.pulses = 720;
    ASSERT_EQ(sim_->WireDigital("/Dev1/PFI0", encoder), 0);
    DigitalSignalSpec trigger;
    trigger.kind = DigitalKind::kTrigger;
    trigger.angle = 90.0 + trigger_lead;
    trigger.mode = 1;
    ASSERT_EQ(sim_->WireDigital("/Dev1/PFI1", trigger), 0);
    const double tdcs[4] = {0.0, 540.0, 180.0, 360.0};  // cylinders 1 to 4
    for (uint32_t n = 0; n < 4; ++n) {
      AnalogSignalSpec pressure;
      pressure.kind = AnalogKind::kPressure;
      pressure.pressure.tdc = tdcs[n];
      pressure.slope = 1.0 / kVoltsPerBar;
      ASSERT_EQ(sim_->WireAnalog("Dev1/ai" + std::to_string(n), pressure), 0);
    }
    sim_->SetEngineAngle(start_angle);
    sim_->SetEngineSpeed(kRpm);

    daq().vendor = VENDOR_NIDAQMX;
    daq().nidaqmx_loaded = 1;
    NIDAQmx_GetInfo(&daq(), &daq().devices, true);
    std::snprintf(daq().clock_channel, sizeof daq().clock_channel, "/Dev1/PFI0");
    std::snprintf(daq().trigger_channel, sizeof daq().trigger_channel, "/Dev1/PFI1");
    std::snprintf(daq().rpm_counter, sizeof daq().rpm_counter, "Dev1/ctr0");
    std::snprintf(daq().sample_clock_pattern, sizeof daq().sample_clock_pattern, "/Dev1/%%s/SampleClock");
    daq().clock_device_serial = 0xD1;
    daq().trigger_device_serial = 0xD1;
    daq().clock_edge = EDGE_FALLING;
    daq().trigger_edge = EDGE_FALLING;
    daq().max_sample_rate = 1000000;
    daq().trigger_type = TRIGGER_DIGITAL;
    daq().trigger_tdc_offset = 90.0f;
    daq().speed_calculation = 1;
    AddFourCylinders(resolution);
    uint32_t n = 0;
    for (DAQChannel* c = daq().daq_channels; c != nullptr; c = c->next, ++n) {
      std::snprintf(c->physical_channel, sizeof c->physical_channel, "Dev1/ai%u", n);
      c->device_serial = 0xD1;
      c->range = 1;
      c->terminal_config = TERMINAL_DIFFERENTIAL;
      c->slope = static_cast<float>(1.0 / kVoltsPerBar);
    }
  }

  // The crank angle (-360 .. 360, 0.5 degree steps) at which the driver's model of cylinder
  // `n` peaks: the yardstick for where each channel's cycle must put it.
  double ModelPeakAngle(uint32_t n) {
    const double tdcs[4] = {0.0, 540.0, 180.0, 360.0};
    double best = -1e30, at = 0.0;
    for (double a = -360.0; a < 360.0; a += 0.5) {
      double value = 0.0;
      EXPECT_TRUE(sim_->SignalValue("Dev1/ai" + std::to_string(n), a + tdcs[n], 0.0, &value));
      if (value > best) best = value, at = a;
    }
    return at;
  }

  float PeakAngle(uint32_t n, uint32_t cycle) {
    const ChannelData& c = file()->channels[n];
    const float* values = c.data + std::size_t{cycle} * c.samples_per_cycle;
    const auto peak = static_cast<uint32_t>(std::max_element(values, values + c.samples_per_cycle) - values);
    return c.abscissa.sample_theta[peak];
  }

  // The driver's model of cylinder `n` at crank angle `angle` of the cylinder's cycle, bar.
  double ModelPressure(uint32_t n, double angle) {
    const double tdcs[4] = {0.0, 540.0, 180.0, 360.0};
    double value = 0.0;
    EXPECT_TRUE(sim_->SignalValue("Dev1/ai" + std::to_string(n), angle + tdcs[n], 0.0, &value));
    return value;
  }

  std::optional<TaskInfo> Task(const std::string& name) {
    for (const TaskInfo& t : sim_->Tasks())
      if (t.name == name) return t;
    return std::nullopt;
  }

  Control* sim_ = nullptr;
  VirtualClock clock_;
};

// Wherever the engine stands when the tasks start, each cylinder's cycle begins at its own
// firing TDC, and the speed is the engine's.
TEST_F(NIDAQmxRunTest, FourCylindersAtRandomPhase) {
  std::mt19937 random(std::random_device{}());
  const double start_angle = std::uniform_real_distribution<double>(0.0, 720.0)(random);
  SCOPED_TRACE("engine starting at " + std::to_string(start_angle) + " degrees");
  WireEngine(start_angle);
  ASSERT_TRUE(Build());
  const uint32_t ring = daq().cycles + daq().buffer_cycles;

  DAQThread thread(&sink_, &daq());
  ASSERT_TRUE(thread.Run(0));
  ASSERT_TRUE(WaitFor([&] { return daq().run_cycle_count.load() >= 100; }));
  // The tasks as the run made them, while they run.
  const std::optional<TaskInfo> analogue = Task("KordalRT_daq_0");
  const std::optional<TaskInfo> speed = Task("KordalRT_N");
  daq().daq_status.exchange(DAQ_FINISHING);
  thread.Wait();

  ASSERT_TRUE(analogue.has_value());
  EXPECT_EQ(analogue->clock_source, "/Dev1/PFI0");
  EXPECT_EQ(analogue->trigger_source, "/Dev1/PFI1");
  ASSERT_TRUE(speed.has_value());
  EXPECT_EQ(speed->channels.at(0).physical, "Dev1/ctr0");
  EXPECT_TRUE(sim_->Tasks().empty()) << "the run clears its tasks";

  EXPECT_EQ(sink_.events(), std::vector<RunEvent>{RunEvent::kFinishedThenClose});
  EXPECT_TRUE(sink_.boxes().empty());
  EXPECT_EQ(daq().resync_count.load(), 0u);
  EXPECT_TRUE(log_.Contains("Acquired 180 analogue samples for TDC offset"));
  // The tasks start at the first trigger (270 degrees, mod 360) after the start angle, and
  // the cycle 90 degrees on, at a TDC. A cycle runs from -360 to 360 degrees of cylinder 1,
  // so it must start at the TDC of the gas exchange (360, mod 720), and a trigger at 630
  // starts it a revolution out.
  const bool starts_a_revolution_out = start_angle >= 270.0 && start_angle < 630.0;
  EXPECT_EQ(log_.Contains("Acquisition is 360 degrees out-of-sync"), starts_a_revolution_out);
  EXPECT_EQ(log_.Contains("Acquisition is in 720 degree sync"), !starts_a_revolution_out);
  ASSERT_GE(daq().run_cycle_count.load(), 100u);

  for (uint32_t n = 0; n < 4; ++n) {
    const double expected = ModelPeakAngle(n);
    EXPECT_LT(std::fabs(expected), 30.0) << "the model fires after its TDC";
    for (uint32_t cycle = 0; cycle < ring; ++cycle)
      EXPECT_NEAR(PeakAngle(n, cycle), expected, 1.0) << file()->channels[n].name << " cycle " << cycle;
  }
  const ChannelData& rpm = file()->channels[SpeedSlot()];
  const ChannelData& duration = file()->channels[daq().standard_channel_index[3]];
  const ChannelData& teeth = file()->channels[daq().standard_channel_index[5]];
  for (uint32_t cycle = 0; cycle < ring; ++cycle) {
    EXPECT_NEAR(rpm.data[cycle], kRpm, kRpm * 0.005) << cycle;
    // 40 ms a cycle, a 1440th of it from pulse to pulse, from the counter's 100 MHz ticks.
    EXPECT_NEAR(duration.data[cycle], 40.0f, 0.01f) << cycle;
    EXPECT_NEAR(teeth.data[std::size_t{cycle} * teeth.samples_per_cycle + 100], 40000.0f / 1440.0f, 0.05f) << cycle;
  }
  EXPECT_NEAR(daq().tooth_speed.load(), kRpm, kRpm * 0.005);
  EXPECT_NEAR(daq().segment_speed.load(), kRpm, kRpm * 0.005);
}

// Recorded every 0.1 degree on the 720-pulse encoder, a cylinder's samples on a pulse are the
// model's value there, and the four between two pulses lie on the straight line between them
// (the model's values a pulse apart), so within h^2 / 8 max|p''| of the model at their angles.
// The trigger falls a quarter pulse before the edge 90 degrees before TDC, so that edge takes
// the first sample.
TEST_F(NIDAQmxRunTest, SamplesBetweenPulsesLieBetweenThePulses) {
  WireEngine(100.0, 0.1f, 0.125);
  ASSERT_TRUE(Build());
  ASSERT_EQ(file()->channels[0].samples_per_cycle, 7200u);
  const uint32_t ring = daq().cycles + daq().buffer_cycles;

  DAQThread thread(&sink_, &daq());
  ASSERT_TRUE(thread.Run(0));
  ASSERT_TRUE(WaitFor([&] { return daq().run_cycle_count.load() >= ring + 5; }));
  daq().daq_status.exchange(DAQ_FINISHING);
  thread.Wait();
  EXPECT_TRUE(sink_.boxes().empty());
  EXPECT_EQ(daq().resync_count.load(), 0u);

  for (uint32_t n = 0; n < 4; ++n) {
    SCOPED_TRACE(file()->channels[n].name);
    const ChannelData& channel = file()->channels[n];
    std::vector<double> pulses(1441);  // the model at every pulse of the cycle and the next
    for (uint32_t k = 0; k <= 1440; ++k) pulses[k] = ModelPressure(n, -360.0 + 0.5 * k);
    double curvature = 0.0;
    for (uint32_t k = 1; k < 1440; ++k)
      curvature = std::max(curvature, std::fabs(pulses[k + 1] - 2.0 * pulses[k] + pulses[k - 1]) / 0.25);
    std::vector<double> model(7196);  // at every sample's angle but the last four, past the last pulse
    for (uint32_t j = 0; j < 7196; ++j) {
      ASSERT_NEAR(channel.abscissa.sample_theta[j], -360.0 + 0.1 * j, 1e-3) << j;
      model[j] = ModelPressure(n, channel.abscissa.sample_theta[j]);
    }
    double off_line = 0.0, off_model = 0.0;
    for (uint32_t cycle = 0; cycle < ring; ++cycle) {
      const float* values = channel.data + std::size_t{cycle} * channel.samples_per_cycle;
      for (uint32_t j = 0; j < 7196; ++j) {
        const uint32_t k = j / 5;
        const double line = pulses[k] + (pulses[k + 1] - pulses[k]) * (j % 5) / 5.0;
        off_line = std::max(off_line, std::fabs(values[j] - line));
        off_model = std::max(off_model, std::fabs(values[j] - model[j]));
      }
    }
    EXPECT_LT(off_line, 1e-3);
    EXPECT_LT(off_model, 0.25 / 8.0 * curvature + 1e-3);
  }
}

// A device pulled out while acquiring: the read answers -88709, the user is told why the run
// ended, the next start enumerates the devices again, and the main window hears of the end.
TEST_F(NIDAQmxRunTest, UnpluggedDeviceEndsTheRunWithTheDisconnectMessage) {
  WireEngine(0.0);
  ASSERT_TRUE(Build());
  DAQThread thread(&sink_, &daq());
  ASSERT_TRUE(thread.Run(0));
  ASSERT_TRUE(WaitFor([&] { return daq().run_cycle_count.load() >= 3; }));
  ASSERT_EQ(sim_->Unplug("Dev1", true), 0);
  thread.Wait();

  EXPECT_EQ(
      sink_.BoxTexts(),
      std::vector<std::string>{"The acquisition finished because one or more of the DAQ devices were disconnected."});
  EXPECT_EQ(sink_.boxes().at(0).second, kordal::acquisition::kIconError);
  EXPECT_EQ(sink_.events(), std::vector<RunEvent>{RunEvent::kFinished});
  EXPECT_EQ(daq_rebuild_needed.load(), 1);
  EXPECT_EQ(daq().daq_sub_state.load(), ERROR_DURING_DAQ);
  EXPECT_EQ(daq().daq_status.load(), DAQ_ENDED);
}

// DAQmxStopTask and DAQmxClearTask failing at a run's end: the user is told, the driver
// keeps the tasks it would not clear, and the next run clears them before it makes its own
// tasks of the same names, and acquires.
TEST_F(NIDAQmxRunTest, TasksThatWouldNotClearAreReportedAndClearedBeforeTheNextRun) {
  WireEngine(0.0);
  ASSERT_TRUE(Build());
  for (const char* function : {"DAQmxStopTask", "DAQmxClearTask"}) {
    FaultSpec fault;
    fault.function = function;
    fault.status = -200088;
    fault.count = 0;  // every call
    sim_->AddFault(fault);
  }
  {
    DAQThread thread(&sink_, &daq());
    ASSERT_TRUE(thread.Run(0));
    ASSERT_TRUE(WaitFor([&] { return daq().run_cycle_count.load() >= 10; }));
    daq().daq_status.exchange(DAQ_FINISHING);
    thread.Wait();
  }
  EXPECT_FALSE(sim_->Tasks().empty()) << "the driver kept them";
  ASSERT_EQ(sink_.BoxTexts().size(), 1u);
  EXPECT_NE(sink_.BoxTexts()[0].find("could not clear every task of the run (DAQmx Error Code -200088)"),
            std::string::npos)
      << sink_.BoxTexts()[0];
  EXPECT_TRUE(log_.Contains("DAQmxClearTask failed with -200088"));

  sim_->ClearFaults();
  ASSERT_TRUE(Build());
  {
    DAQThread thread(&sink_, &daq());
    ASSERT_TRUE(thread.Run(0));
    ASSERT_TRUE(WaitFor([&] { return daq().run_cycle_count.load() >= 30; }));
    daq().daq_status.exchange(DAQ_FINISHING);
    thread.Wait();
  }
  EXPECT_GE(daq().run_cycle_count.load(), 30u);
  EXPECT_EQ(sink_.BoxTexts().size(), 1u) << "nothing more to say";
  EXPECT_TRUE(sim_->Tasks().empty());
  EXPECT_EQ(ClearLeftoverTasks(), 0u);
}

// Configuration errors are found before the driver is asked for anything.
TEST_F(NIDAQmxRunTest, MoreSegmentsThanSamplesEndTheRunBeforeAnyTask) {
  WireEngine(0.0);
  ASSERT_TRUE(Build());
  daq().segments_per_cycle = 1441;
  sim_->ClearCallLog();
  DAQThread thread(&sink_, &daq());
  ASSERT_TRUE(thread.Run(0));
  thread.Wait();
  EXPECT_TRUE(log_.Contains("Invalid DAQ configuration: segments per cycle exceeds the cycle size"));
  for (const CallRecord& call : sim_->CallLog()) EXPECT_NE(call.function, "DAQmxCreateTask");
  EXPECT_TRUE(sim_->Tasks().empty());
  EXPECT_EQ(sink_.BoxTexts(),
            std::vector<std::string>{"Encoder resolution and abscissa resolution are incompatible.  Check clock "
                                     "configuration."});
  EXPECT_EQ(sink_.events(), std::vector<RunEvent>{RunEvent::kFinished});
}

}  // namespace
