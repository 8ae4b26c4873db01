// Faults of the NI-DAQmx driver met by a crank-angle run with its analysis and statistics
// threads, against the simulated driver: a read that fails (not one that only lost samples,
// which resynchronises), the device vanishing, a counter
// read failing, DAQmxStartTask failing, and DAQmxStopTask / DAQmxClearTask failing at the
// run's end. Each run ends by itself with a message, its threads finish, the driver keeps no
// task, and a run on the same configuration afterwards acquires without a message.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <cstddef>
#include <string>
#include <vector>

#include "acquisition/daq_thread.h"
#include "acquisition/hand_over.h"
#include "daq/nidaqmx/ni_discovery.h"
#include "realtime/analysis_thread.h"
#include "realtime/stats_thread.h"
#include "tests/acquisition/acquisition_fixture.h"
#include "tests/daq/ni_fixture.h"

namespace {

using acquisition_test::AcquisitionTest;
using kordal::acquisition::DAQThread;
using namespace kordal::nisim;

constexpr double kVoltsPerBar = 0.1;

class NIRunFaultsTest : public AcquisitionTest {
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
    if (sim_ != nullptr) sim_->Reset();
    daq_rebuild_needed = 0;
    AcquisitionTest::TearDown();
  }

  void WireEngine() {
    ASSERT_EQ(sim_->AddDevice(PresetPcie6351("Dev1", 0xD1)), 0);
    DigitalSignalSpec encoder;
    encoder.kind = DigitalKind::kEncoder;
    encoder.pulses = 720;
    ASSERT_EQ(sim_->WireDigital("/Dev1/PFI0", encoder), 0);
    DigitalSignalSpec trigger;
    trigger.kind = DigitalKind::kTrigger;
    trigger.angle = 90.0;
    trigger.mode = 1;
    ASSERT_EQ(sim_->WireDigital("/Dev1/PFI1", trigger), 0);
    const double tdcs[4] = {0.0, 540.0, 180.0, 360.0};
    for (uint32_t n = 0; n < 4; ++n) {
      AnalogSignalSpec pressure;
      pressure.kind = AnalogKind::kPressure;
      pressure.pressure.tdc = tdcs[n];
      pressure.slope = 1.0 / kVoltsPerBar;
      ASSERT_EQ(sim_->WireAnalog("Dev1/ai" + std::to_string(n), pressure), 0);
    }
    sim_->SetEngineAngle(0.0);
    sim_->SetEngineSpeed(3000.0);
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
    daq().stats_cycles = 10;
    daq().realtime_stats = STATS_CYLINDER | STATS_CYCLE | STATS_ENGINE_MEAN;
    AddFourCylinders(1.0f);
    uint32_t n = 0;
    for (DAQChannel* c = daq().daq_channels; c != nullptr; c = c->next, ++n) {
      std::snprintf(c->physical_channel, sizeof c->physical_channel, "Dev1/ai%u", n);
      c->device_serial = 0xD1;
      c->range = 1;
      c->terminal_config = TERMINAL_DIFFERENTIAL;
      c->slope = static_cast<float>(1.0 / kVoltsPerBar);
    }
  }

  struct RunResult {
    bool ended = false;  // the acquisition thread ended by itself (before we asked)
    uint64_t cycles = 0;
    std::vector<std::string> boxes;
    size_t tasks_left = 0;
    bool all_done = true;
  };

  // One run with an analysis thread per slot and the statistics thread. `inject` is called
  // once `at_cycles` cycles were acquired (nullptr: none); the run is then to end by itself
  // (up to 20 s), else it goes offline at `stop_at` cycles as the window does.
  RunResult Run(uint64_t at_cycles, const std::function<void()>& inject, uint64_t stop_at = 30) {
    RunResult r;
    const size_t earlier_boxes = sink_.boxes().size();
    EXPECT_TRUE(Build());
    std::vector<std::unique_ptr<kordal::realtime::AnalysisThread>> analysis;
    for (uint32_t slot = 0; slot < daq().slot_count; ++slot) {
      analysis.push_back(
          std::make_unique<kordal::realtime::AnalysisThread>(&sink_, &daq(), slot, daq().slot_conditions[slot]));
      EXPECT_TRUE(analysis.back()->Run(0));
    }
    kordal::realtime::StatsThread stats(&sink_, &daq(), daq().stats_condition);
    EXPECT_TRUE(stats.Run(0));
    DAQThread thread(&sink_, &daq());
    EXPECT_TRUE(thread.Run(0));
    if (inject) {
      WaitFor([&] { return daq().run_cycle_count.load() >= at_cycles; }, 20);
      inject();
      r.ended = WaitFor([&] { return daq().daq_status.load() == DAQ_ENDED; }, 20);
    } else {
      WaitFor([&] { return daq().run_cycle_count.load() >= stop_at; }, 20);
    }
    r.cycles = daq().run_cycle_count.load();
    if (daq().daq_status.load() != DAQ_ENDED) daq().daq_status.exchange(DAQ_FINISHING);
    thread.Wait();
    kordal::acquisition::WakeAllConsumers(&daq());
    for (auto& t : analysis) t->Wait();
    stats.Wait();
    for (uint32_t s = 0; s < daq().slot_count; ++s)
      if (daq().slot_states[s].load() != THREAD_DONE) r.all_done = false;
    if (daq().state_stats.load() != THREAD_DONE) r.all_done = false;
    const std::vector<std::string> boxes = sink_.BoxTexts();
    r.boxes.assign(boxes.begin() + static_cast<std::ptrdiff_t>(earlier_boxes), boxes.end());
    r.tasks_left = sim_->Tasks().size();
    return r;
  }

  // A fault, the run that meets it, then a run on the same configuration.
  void FaultThenCleanRun(const char* what, const std::function<void()>& inject, const std::function<void()>& repair) {
    SCOPED_TRACE(what);
    WireEngine();
    const RunResult faulted = Run(10, inject);
    EXPECT_TRUE(faulted.ended) << "the run did not end by itself";
    EXPECT_FALSE(faulted.boxes.empty()) << "no message";
    EXPECT_EQ(faulted.tasks_left, 0u) << "driver tasks left behind";
    EXPECT_TRUE(faulted.all_done);
    if (repair) repair();
    sim_->ClearFaults();
    daq_rebuild_needed = 0;
    NIDAQmx_GetInfo(&daq(), &daq().devices, true);
    const RunResult clean = Run(0, nullptr, 30);
    EXPECT_GE(clean.cycles, 30u) << "the next run did not acquire";
    EXPECT_TRUE(clean.boxes.empty()) << clean.boxes.front();
    EXPECT_EQ(clean.tasks_left, 0u);
    EXPECT_TRUE(clean.all_done);
  }

  FaultSpec Fault(const char* function, int32_t status, uint32_t count = 1) {
    FaultSpec f;
    f.function = function;
    f.status = status;
    f.count = count;
    return f;
  }

  Control* sim_ = nullptr;
};

TEST_F(NIRunFaultsTest, AReadThatFailsMidRun) {
  FaultThenCleanRun("DAQmxReadAnalogF64 -200088", [&] { sim_->AddFault(Fault("DAQmxReadAnalogF64", -200088)); }, {});
}

TEST_F(NIRunFaultsTest, TheDeviceVanishesMidRun) {
  FaultThenCleanRun(
      "unplug Dev1", [&] { sim_->Unplug("Dev1", false); }, [&] { sim_->Replug("Dev1"); });
}

TEST_F(NIRunFaultsTest, ACounterReadThatFailsMidRun) {
  FaultThenCleanRun("DAQmxReadCounterU32 -200279", [&] { sim_->AddFault(Fault("DAQmxReadCounterU32", -200279)); }, {});
}

TEST_F(NIRunFaultsTest, TasksThatWillNotStopOrClearAreReportedAndTheNextRunStarts) {
  WireEngine();
  sim_->AddFault(Fault("DAQmxStopTask", -200088, 0));
  sim_->AddFault(Fault("DAQmxClearTask", -200088, 0));
  const RunResult faulted = Run(0, nullptr, 30);
  EXPECT_TRUE(faulted.all_done);
  ASSERT_EQ(faulted.boxes.size(), 1u);
  EXPECT_NE(faulted.boxes[0].find("could not clear every task"), std::string::npos) << faulted.boxes[0];
  EXPECT_GT(faulted.tasks_left, 0u) << "the driver kept them";
  sim_->ClearFaults();
  const RunResult clean = Run(0, nullptr, 30);
  EXPECT_GE(clean.cycles, 30u);
  EXPECT_TRUE(clean.boxes.empty()) << clean.boxes.front();
  EXPECT_EQ(clean.tasks_left, 0u);
}

TEST_F(NIRunFaultsTest, AStartThatFailsClearsItsTasks) {
  WireEngine();
  sim_->AddFault(Fault("DAQmxStartTask", -50103));
  const RunResult faulted = Run(0, nullptr, 30);
  EXPECT_FALSE(faulted.boxes.empty());
  EXPECT_EQ(faulted.tasks_left, 0u);
  sim_->ClearFaults();
  const RunResult clean = Run(0, nullptr, 30);
  EXPECT_GE(clean.cycles, 30u);
}

}  // namespace
