// Runs of the time-based mode on the simulated back-end and on the simulated NI-DAQmx driver.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "acquisition/daq_thread.h"
#include "daq/nidaqmx/ni_discovery.h"
#include "tests/acquisition/acquisition_fixture.h"
#include "tests/daq/ni_fixture.h"

namespace {

using acquisition_test::AcquisitionTest;
using kordal::acquisition::DAQThread;
using kordal::acquisition::RunEvent;

// The simulated back-end sleeps once per block: the hook counts the blocks and goes offline,
// as the main window does, while the block it was asked for is being filled.
std::atomic<DAQStructure*> g_daq{nullptr};
std::atomic<uint32_t> g_blocks{0};
std::atomic<uint32_t> g_stop_after{0};
void CountBlock(uint64_t) {
  // fetch_add returns the count before the increment, hence the + 1: the first block counts as 1.
  // Testing for equality makes the request to finish once per run.
  if (g_blocks.fetch_add(1) + 1 == g_stop_after.load()) g_daq.load()->daq_status.exchange(DAQ_FINISHING);
}

class TimeBasedTest : public AcquisitionTest {
 protected:
  void SetUp() override {
    AcquisitionTest::SetUp();
    daq().clock_type = CLOCK_TIME;
    // A block is a tenth of a second, here 1000 samples, and ten seconds take 100000 samples per
    // channel, so the hundredth block fills the buffer.
    daq().time_sample_rate = 10000;
    daq().cold_start_time_buffer = 10;
  }
  // Channels take the file's slots in the order they are added, and the tests pass that order to
  // Data().
  DAQChannel* AddChannel(const char* name, int32_t input_type = INPUT_ANALOGUE) {
    DAQChannel* channel = kordal::testing::AddDAQChannel(daq(), name, CHANNEL_CYLPR, 1);
    channel->input_type = input_type;
    kordal::testing::SetChannelBlocks(daq(), *channel, {{-360.0f, 360.0f, 1.0f}});
    (input_type == INPUT_ANALOGUE ? daq().analogue_count : daq().digital_count)++;
    return channel;
  }
  // Runs until `blocks` blocks were stored (the simulated back-end), then waits for the end.
  void RunBlocks(uint32_t blocks, kordal::acquisition::EventSink* sink = nullptr) {
    // The target, the count and the limit are set before the hook, because CountBlock reads all
    // three from the first block on. Zeroing the count lets one test run twice.
    g_daq = &daq();
    g_blocks = 0;
    g_stop_after = blocks;
    kordal::acquisition::SetSleepHook(&CountBlock);
    DAQThread thread(sink != nullptr ? sink : &sink_, &daq());
    ASSERT_TRUE(thread.Run(0));
    thread.Wait();
    // The hook comes off only after the thread has ended: it is what asks the run to finish, so
    // without it Wait() could block for good.
    kordal::acquisition::SetSleepHook(nullptr);
  }
  // The simulated wave: sample j of every block in column i.
  static double Wave(uint32_t rate, uint32_t j, uint32_t i) {
    // The wave's position moves 1.5 steps per sample and is cut to a whole step: j = 1 gives 1, j
    // = 2 gives 3. A period is `rate` steps, so at 10000 Hz a block of 1000 samples covers about
    // 0.15 of one.
    const double t = static_cast<uint32_t>(1.5 * j) % rate;
    return 10.0 * std::sin(2.0 * M_PI / rate * t + M_PI / 2.0 * i);
  }
  const float* Data(uint32_t channel) { return file()->channels[channel].data; }
};

TEST_F(TimeBasedTest, TenKilohertzForTenSecondsWrapsAfterTheHundredthBlock) {
  AddChannel("A");
  AddChannel("B");
  ASSERT_TRUE(Build());
  ASSERT_EQ(file()->channels[0].samples_per_cycle, 100000u);

  // The first run reports to a sink of its own, so the events checked below come from the second
  // run alone.
  acquisition_test::RecordingSink first;
  RunBlocks(99, &first);
  EXPECT_EQ(daq().time_data_position.load(), 99000u);
  EXPECT_EQ(daq().time_data_wrapped.load(), 0u);

  // The first run left the status at its end value; it is put back before the thread is started
  // again.
  daq().daq_status = DAQ_STARTING;
  RunBlocks(100);
  // Zero also shows that the second run began at the start of the buffer: going on from 99000, a
  // hundred blocks would have come back to 99000.
  EXPECT_EQ(daq().time_data_position.load(), 0u);
  EXPECT_EQ(daq().time_data_wrapped.load(), 1u);
  EXPECT_EQ(daq().daq_status.load(), DAQ_ENDED);
  EXPECT_EQ(sink_.events(), std::vector<RunEvent>{RunEvent::kFinishedThenClose});
  EXPECT_TRUE(sink_.boxes().empty());

  // Every block holds the same wave; the second column is a quarter period later.
  for (uint32_t k : {0u, 1u, 333u, 999u, 1000u, 54321u, 99999u}) {
    // The wave restarts with each block, so sample 54321 is compared with j = 321. Samples 999 and
    // 1000 lie on either side of a block boundary.
    EXPECT_NEAR(Data(0)[k], Wave(10000, k % 1000, 0), 1e-4) << k;
    EXPECT_NEAR(Data(1)[k], Wave(10000, k % 1000, 1), 1e-4) << k;
  }
  EXPECT_NEAR(Data(0)[0], 0.0, 1e-6);
  EXPECT_NEAR(Data(1)[0], 10.0, 1e-5);
}

TEST_F(TimeBasedTest, ARateThatIsNoMultipleOfTenClipsTheLastBlock) {
  // A tenth of 10005 is 1000.5 and a block holds 1000 samples, so ten blocks leave five places
  // free in the one-second buffer.
  daq().time_sample_rate = 10005;
  daq().cold_start_time_buffer = 1;
  AddChannel("A");
  ASSERT_TRUE(Build());
  ASSERT_EQ(file()->channels[0].samples_per_cycle, 10005u);

  RunBlocks(11);
  // The 995 samples that do not fit are dropped, not carried over to the start; otherwise the
  // position would be 995.
  EXPECT_EQ(daq().time_data_position.load(), 0u);
  EXPECT_EQ(daq().time_data_wrapped.load(), 1u);
  // The eleventh block starts at 10000 and keeps only its first five samples.
  for (uint32_t k = 10000; k < 10005; ++k) EXPECT_NEAR(Data(0)[k], Wave(10005, k - 10000, 0), 1e-4) << k;
}

TEST_F(TimeBasedTest, DigitalChannelsHaveNoColumnAndAreSkipped) {
  AddChannel("A");
  // The digital channel sits between the two analogue ones, so that slot and column differ: B is
  // slot 2 but column 1, and a mix-up would show in its phase.
  AddChannel("D", INPUT_DIGITAL);
  AddChannel("B");
  ASSERT_TRUE(Build());

  RunBlocks(3);
  EXPECT_EQ(daq().time_data_position.load(), 3000u);
  for (uint32_t k : {0u, 10u, 2999u}) {
    EXPECT_NEAR(Data(0)[k], Wave(10000, k % 1000, 0), 1e-4) << k;
    EXPECT_EQ(Data(1)[k], 0.0f) << k;
    EXPECT_NEAR(Data(2)[k], Wave(10000, k % 1000, 1), 1e-4) << k;
  }
}

// ---- NI-DAQmx ----

class NiTimeBasedTest : public TimeBasedTest {
 protected:
  void SetUp() override {
    TimeBasedTest::SetUp();
    ASSERT_TRUE(daq_test::BindSimulatedDriver());
    sim = daq_test::SimulatorControl();
    ASSERT_NE(sim, nullptr);
    sim->Reset();
    // The serial number given here is the one AddNiChannel puts in each channel. The device is
    // added before NIDAQmx_GetInfo asks the driver for its devices.
    ASSERT_EQ(sim->AddDevice(kordal::nisim::PresetPcie6351("Dev1", 0xD1)), 0);
    daq().nidaqmx_loaded = 1;
    daq().vendor = VENDOR_NIDAQMX;
    daq().timeout = 1.0f;
    // These replace the base fixture's values: 1000 Hz for 2 s is 2000 samples per channel, in
    // blocks of 100.
    daq().time_sample_rate = 1000;
    daq().cold_start_time_buffer = 2;
    NIDAQmx_GetInfo(&daq(), &daq().devices, true);
  }
  void TearDown() override {
    // TearDown also runs when an assertion ended SetUp early, so the pointer may still be null.
    if (sim != nullptr) sim->Reset();
    TimeBasedTest::TearDown();
  }
  DAQChannel* AddNiChannel(const char* name, const char* physical, double volts) {
    DAQChannel* channel = AddChannel(name);
    std::snprintf(channel->physical_channel, sizeof channel->physical_channel, "%s", physical);
    channel->device_serial = 0xD1;
    channel->range = 1;
    channel->terminal_config = TERMINAL_DIFFERENTIAL;
    kordal::nisim::AnalogSignalSpec signal;
    signal.kind = kordal::nisim::AnalogKind::kConstant;
    signal.value = volts;
    EXPECT_EQ(sim->WireAnalog(physical, signal), 0);
    return channel;
  }
  // Runs until the time buffer position has passed `samples`, then goes offline.
  void RunUntil(uint32_t samples) {
    DAQThread thread(&sink_, &daq());
    ASSERT_TRUE(thread.Run(0));
    // The position falls back to 0 at a wrap, so a slow test thread could miss the moment it is
    // past `samples`; the wrap flag stays set and ends the wait too.
    EXPECT_TRUE(
        WaitFor([&] { return daq().time_data_wrapped.load() == 1 || daq().time_data_position.load() >= samples; }));
    daq().daq_status.exchange(DAQ_FINISHING);
    thread.Wait();
  }

  kordal::nisim::Control* sim = nullptr;
};

TEST_F(NiTimeBasedTest, ReadsEachChannelOnTheDeviceClockIntoItsTimeBuffer) {
  AddNiChannel("A", "/Dev1/ai0", 2.5);
  AddNiChannel("B", "/Dev1/ai1", -1.25);
  ASSERT_TRUE(Build());

  RunUntil(300);
  EXPECT_EQ(sink_.events(), std::vector<RunEvent>{RunEvent::kFinishedThenClose});
  EXPECT_TRUE(sink_.boxes().empty());
  EXPECT_TRUE(log_.Contains("Configuring task 0: KordalRT_daq_0"));
  EXPECT_TRUE(log_.Contains("Configuring analogue sample clock rate to 1000 Hz"));
  const uint32_t position = daq().time_data_position.load();
  EXPECT_EQ(position % 100, 0u);
  // After a wrap the whole buffer holds data, wherever the position stands; before it, only the
  // samples below the position do.
  const uint32_t filled = daq().time_data_wrapped.load() == 1 ? 2000u : position;
  EXPECT_GE(filled, 300u);
  for (uint32_t k = 0; k < filled; ++k) {
    ASSERT_NEAR(Data(0)[k], 2.5f, 1e-6) << k;
    ASSERT_NEAR(Data(1)[k], -1.25f, 1e-6) << k;
  }

  // The device's own clock at the time rate, buffering the time buffer of both channels.
  std::vector<std::string> clocks;
  for (const kordal::nisim::CallRecord& call : sim->CallLog())
    if (call.function == "DAQmxCfgSampClkTiming") clocks.push_back(call.args);
  ASSERT_FALSE(clocks.empty());
  // The final argument is 1000 Hz x 2 s x 2 channels = 4000 samples.
  EXPECT_EQ(clocks.back(), "\"\", 1000, 10171, 10123, 4000");
  for (const kordal::nisim::TaskInfo& task : sim->Tasks()) EXPECT_FALSE(task.running) << task.name;
}

TEST_F(NiTimeBasedTest, AReadTimeOutEndsTheRunWithTheErrorBox) {
  AddNiChannel("A", "/Dev1/ai0", 1.0);
  ASSERT_TRUE(Build());
  kordal::nisim::FaultSpec fault;
  fault.function = "DAQmxReadAnalogF64";
  // Two reads of 100 samples succeed and the third fails, which is why the position ends at 200.
  fault.nth = 3;
  fault.status = -200284;
  sim->AddFault(fault);

  DAQThread thread(&sink_, &daq());
  ASSERT_TRUE(thread.Run(0));
  thread.Wait();
  EXPECT_EQ(sink_.events(), std::vector<RunEvent>{RunEvent::kFinished});
  ASSERT_EQ(sink_.boxes().size(), 1u);
  // rfind with position 0 can match only at the start, so this checks the prefix and leaves the
  // message text open.
  EXPECT_EQ(sink_.boxes()[0].first.rfind("-200284: ", 0), 0u) << sink_.boxes()[0].first;
  EXPECT_EQ(sink_.boxes()[0].second, kordal::acquisition::kIconError);
  EXPECT_TRUE(log_.Contains("Error from wxTimeDAQThread: "));
  // The two blocks read before the time-out stay.
  EXPECT_EQ(daq().time_data_position.load(), 200u);
  // Index 199 is the last sample of the second block, the newest one stored before the failure.
  EXPECT_EQ(Data(0)[199], 1.0f);
  for (const kordal::nisim::TaskInfo& task : sim->Tasks()) EXPECT_FALSE(task.running) << task.name;
}

}  // namespace
