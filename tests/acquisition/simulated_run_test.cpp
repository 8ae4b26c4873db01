// Whole runs of the acquisition thread on the simulated back-end, paced by a virtual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>
#include <vector>

#include "acquisition/daq_thread.h"
#include "acquisition/hand_over.h"
#include "tests/acquisition/acquisition_fixture.h"

namespace {

using acquisition_test::AcquisitionTest;
using acquisition_test::PhaseChoice;
using acquisition_test::VirtualClock;
using kordal::acquisition::DAQThread;
using kordal::acquisition::RunEvent;

class SimulatedRunTest : public AcquisitionTest, public ::testing::WithParamInterface<uint32_t> {
 protected:
  // Runs until `cycles` cycles were acquired, then goes offline as the main window does.
  void RunCycles(uint32_t cycles) {
    VirtualClock clock;
    DAQThread thread(&sink_, &daq());
    ASSERT_TRUE(thread.Run(daq().priority_daq));
    EXPECT_TRUE(WaitFor([&] { return daq().run_cycle_count.load() >= cycles; }));
    daq().daq_status.exchange(DAQ_FINISHING);
    thread.Wait();
  }

  // Angle of the largest sample of ring cycle `cycle` of channel `n`.
  float PeakAngle(uint32_t n, uint32_t cycle) {
    const ChannelData& c = file()->channels[n];
    const float* values = c.data + std::size_t{cycle} * c.samples_per_cycle;
    const auto peak = static_cast<uint32_t>(std::max_element(values, values + c.samples_per_cycle) - values);
    return c.abscissa.sample_theta[peak];
  }
};

// The built-in waveform peaks 13 degrees after each cylinder's firing TDC.
TEST_P(SimulatedRunTest, FourCylindersPeakAtTheirOwnTdcAtTheSimulatedSpeed) {
  PhaseChoice() = GetParam();
  AddFourCylinders();
  ASSERT_TRUE(Build());
  const uint32_t ring = daq().cycles + daq().buffer_cycles;

  RunCycles(100);

  EXPECT_EQ(daq().daq_status.load(), DAQ_ENDED);
  EXPECT_EQ(sink_.events(), std::vector<RunEvent>{RunEvent::kFinishedThenClose});
  EXPECT_TRUE(sink_.boxes().empty());
  EXPECT_EQ(daq().resync_count.load(), 0u);
  EXPECT_EQ(log_.Contains("Forcing daq to be out of sync"), GetParam() % 2 == 0);
  EXPECT_EQ(log_.Contains("Acquisition is 360 degrees out-of-sync"), GetParam() % 2 == 0);
  const uint64_t acquired = daq().run_cycle_count.load();
  ASSERT_GE(acquired, 100u);

  // Every ring cycle holds a whole engine cycle by now.
  for (uint32_t n = 0; n < 4; ++n) {
    ASSERT_GE(kordal::acquisition::PublishedCycles(daq(), n), ring) << n;
    for (uint32_t cycle = 0; cycle < ring; ++cycle) {
      const float angle = PeakAngle(n, cycle);
      EXPECT_NEAR(angle, 13.0f, 2.0f) << file()->channels[n].name << " cycle " << cycle;
    }
  }
  const ChannelData& speed = file()->channels[SpeedSlot()];
  ASSERT_STREQ(speed.name, "SPEED");
  for (uint32_t cycle = 0; cycle < ring; ++cycle) EXPECT_NEAR(speed.data[cycle], 3000.0f, 15.0f) << cycle;
  EXPECT_NEAR(daq().engine_speed.load(), 3000.0f, 15.0f);

  // A cycle at 3000 rpm lasts 40 ms: its duration counts every pulse period of the cycle, and
  // each of the 1440 tooth periods is a 1440th of it.
  const ChannelData& duration = file()->channels[daq().standard_channel_index[3]];
  const ChannelData& cycle_time = file()->channels[daq().standard_channel_index[2]];
  const ChannelData& errors = file()->channels[daq().standard_channel_index[4]];
  const ChannelData& teeth = file()->channels[daq().standard_channel_index[5]];
  ASSERT_STREQ(duration.name, "CYCDUR");
  ASSERT_EQ(teeth.samples_per_cycle, 1440u);
  for (uint32_t cycle = 0; cycle < ring; ++cycle) {
    EXPECT_NEAR(duration.data[cycle], 40.0f, 0.01f) << cycle;
    EXPECT_EQ(errors.data[cycle], 0.0f) << cycle;
    EXPECT_NEAR(teeth.data[std::size_t{cycle} * 1440 + 700], 40000.0f / 1440.0f, 0.01f) << cycle;
    const uint32_t next = (cycle + 1) % ring;
    if (next != daq().current_ring_cycle.load()) {
      EXPECT_NEAR(cycle_time.data[next] - cycle_time.data[cycle], 40.0f, 0.05f) << cycle;
    }
  }
  // The cycle's pressures are the waveform's, peak and trough.
  const float* first = file()->channels[0].data;
  EXPECT_NEAR(*std::max_element(first, first + 720), 41.3f, 0.1f);
  EXPECT_LT(*std::min_element(first, first + 720), 1.0f);
}

// A read that comes back late (the machine busy elsewhere) is followed by reads that catch
// up: the engine keeps its speed in cycles per second of the clock, and the speed it
// reports is the set one.
TEST_P(SimulatedRunTest, LateReadsCatchUpSoTheEngineKeepsItsSpeed) {
  PhaseChoice() = GetParam();
  AddFourCylinders();
  ASSERT_TRUE(Build());
  std::atomic<uint32_t> sleeps{0};
  VirtualClock::step() = [&sleeps](uint64_t) {
    if (++sleeps % 5 == 0) VirtualClock::Pass(35'000);  // most of a 40 ms cycle lost now and then
  };
  VirtualClock clock;
  DAQThread thread(&sink_, &daq());
  ASSERT_TRUE(thread.Run(daq().priority_daq));
  EXPECT_TRUE(WaitFor([&] { return daq().run_cycle_count.load() >= 5; }));
  const uint64_t start_us = VirtualClock::Now();
  const uint64_t start_cycles = daq().run_cycle_count.load();
  EXPECT_TRUE(WaitFor([&] { return daq().run_cycle_count.load() >= start_cycles + 100; }));
  const uint64_t cycles = daq().run_cycle_count.load() - start_cycles;
  const double engine_cycles = static_cast<double>(VirtualClock::Now() - start_us) / 40'000.0;
  daq().daq_status.exchange(DAQ_FINISHING);
  thread.Wait();

  EXPECT_NEAR(static_cast<double>(cycles), engine_cycles, 2.0);
  EXPECT_NEAR(daq().engine_speed.load(), 3000.0f, 15.0f);
  const ChannelData& speed = file()->channels[SpeedSlot()];
  const uint32_t ring = daq().cycles + daq().buffer_cycles;
  for (uint32_t cycle = 0; cycle < ring; ++cycle) EXPECT_NEAR(speed.data[cycle], 3000.0f, 15.0f) << cycle;
}

INSTANTIATE_TEST_SUITE_P(BothPhases, SimulatedRunTest, ::testing::Values(0u, 1u));

}  // namespace
