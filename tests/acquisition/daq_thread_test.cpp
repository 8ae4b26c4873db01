// The acquisition thread's entry, its checks and the ways a crank-angle run ends, on the
// simulated back-end under the virtual clock.
#include "acquisition/daq_thread.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "acquisition/hand_over.h"
#include "tests/acquisition/acquisition_fixture.h"

namespace {

using acquisition_test::AcquisitionTest;
using acquisition_test::VirtualClock;
using kordal::acquisition::DAQThread;
using kordal::acquisition::RunEvent;

TEST(DAQThreadEntry, MissingRecordsEndTheThreadWithoutAnEvent) {
  LogCapture log(LOG_SILENT);
  acquisition_test::RecordingSink sink;
  {
    DAQThread thread(&sink, nullptr);
    EXPECT_EQ(thread.Entry(), 0);
    thread.OnExit();
  }
  EXPECT_TRUE(log.Contains("wxDAQThread: daq is NULL"));

  auto daq = std::make_unique<DAQStructure>();
  {
    DAQThread thread(&sink, daq.get());
    ASSERT_TRUE(thread.Run(50));
    EXPECT_EQ(thread.Wait(), 0);
    EXPECT_EQ(thread.priority(), 50u);
  }
  EXPECT_TRUE(log.Contains("wxDAQThread: data_source is NULL"));
  EXPECT_EQ(daq->daq_status.load(), DAQ_ENDED);

  DataSource source;  // without a data file
  daq->daq_source = &source;
  daq->daq_status = DAQ_STARTING;
  {
    DAQThread thread(&sink, daq.get());
    ASSERT_TRUE(thread.Run(50));
    thread.Wait();
  }
  EXPECT_TRUE(log.Contains("wxDAQThread: file is NULL"));
  EXPECT_EQ(daq->daq_status.load(), DAQ_ENDED);
  EXPECT_TRUE(sink.events().empty());
  EXPECT_TRUE(sink.boxes().empty());
}

// The consumers' wait time-out of a run, as its mode's set-up sets it: never zero, so that no
// consumer polls, whatever the driver time-out reads.
TEST(ConsumerWaitTimeout, IsTheReadTimeOutAndASecondNeverLessThanAMillisecond) {
  using kordal::acquisition::ConsumerWaitTimeout;
  EXPECT_EQ(ConsumerWaitTimeout(3.0f), 4000u);
  EXPECT_EQ(ConsumerWaitTimeout(0.0f), 1000u);
  EXPECT_EQ(ConsumerWaitTimeout(0.0015f), 1001u);  // truncated
  EXPECT_EQ(ConsumerWaitTimeout(-0.5f), 500u);
  for (float none : {-1.0f, -10.0f, std::nanf("")}) EXPECT_EQ(ConsumerWaitTimeout(none), kDefaultWaitTimeoutMs) << none;
  EXPECT_EQ(ConsumerWaitTimeout(1e30f), UINT32_MAX);
}

TEST(ConsumerWaitTimeout, FollowsTheModeTheRunWillTake) {
  using kordal::acquisition::AcquisitionMode;
  using kordal::acquisition::RunMode;
  using kordal::acquisition::RunWaitTimeout;
  auto daq = std::make_unique<DAQStructure>();
  EXPECT_EQ(daq->wait_timeout.load(), kDefaultWaitTimeoutMs) << "a new record has its waits' time-out";
  daq->timeout = 2.0f;
  daq->time_buffer_size = 10;
  struct Case {
    uint32_t clock_type, interpolate, vendor;
    uint8_t nidaqmx_loaded;
    AcquisitionMode mode;
    uint32_t wait_ms;
  } cases[] = {
      {CLOCK_CRANK_ANGLE, 0, VENDOR_NIDAQMX, 1, AcquisitionMode::kCrankAngle, 3000},
      {CLOCK_CRANK_ANGLE, 1, VENDOR_NIDAQMX, 1, AcquisitionMode::kTimeToCrankAngle, 11000},
      {CLOCK_CRANK_ANGLE, 1, VENDOR_NIDAQMX, 0, AcquisitionMode::kCrankAngle, 3000},  // runs simulated
      {CLOCK_CRANK_ANGLE, 1, VENDOR_SIMULATED, 0, AcquisitionMode::kCrankAngle, 3000},
      {CLOCK_TIME, 0, VENDOR_NIDAQMX, 1, AcquisitionMode::kTime, 1234},  // the record's own
      {7, 0, VENDOR_NIDAQMX, 1, AcquisitionMode::kUnknown, 1234},
  };
  for (const Case& c : cases) {
    daq->clock_type = c.clock_type;
    daq->clock_interpolate = c.interpolate;
    daq->vendor = c.vendor;
    daq->nidaqmx_loaded = c.nidaqmx_loaded;
    daq->wait_timeout = 1234;
    EXPECT_EQ(RunMode(*daq), c.mode) << c.clock_type << " " << c.interpolate << " " << c.vendor;
    EXPECT_EQ(RunWaitTimeout(*daq), c.wait_ms) << c.clock_type << " " << c.interpolate << " " << c.vendor;
  }
  daq->wait_timeout = 0;
  EXPECT_EQ(RunWaitTimeout(*daq), kDefaultWaitTimeoutMs);
  daq->time_buffer_size = 1;  // the read time-out is the larger
  daq->clock_type = CLOCK_CRANK_ANGLE;
  daq->clock_interpolate = 1;
  daq->nidaqmx_loaded = 1;
  EXPECT_EQ(RunWaitTimeout(*daq), 3000u);
}

class DAQThreadTest : public AcquisitionTest {
 protected:
  // Runs the thread until `until` holds, then goes offline; answers the events posted.
  template <class Until>
  std::vector<RunEvent> RunUntil(Until until) {
    DAQThread thread(&sink_, &daq());
    EXPECT_TRUE(thread.Run(daq().priority_daq));
    EXPECT_TRUE(WaitFor(until));
    daq().daq_status.exchange(DAQ_FINISHING);
    thread.Wait();
    return sink_.events();
  }
  std::vector<RunEvent> RunCycles(uint32_t cycles) {
    return RunUntil([&] { return daq().run_cycle_count.load() >= cycles; });
  }
  VirtualClock clock_;
};

TEST_F(DAQThreadTest, UnknownClockTypeEndsAtOnce) {
  AddFourCylinders();
  ASSERT_TRUE(Build());
  daq().clock_type = 2;
  DAQThread thread(&sink_, &daq());
  ASSERT_TRUE(thread.Run(0));
  thread.Wait();
  EXPECT_TRUE(log_.Contains("wxDAQThread: Unknown DAQ clock type"));
  EXPECT_TRUE(sink_.events().empty());
  EXPECT_EQ(daq().daq_status.load(), DAQ_ENDED);
}

// Configuration errors end the run before any cycle, with the NI-DAQmx back-end's message.
TEST_F(DAQThreadTest, FileResolutionThatIsNoMultipleOfTheEncoderEndsTheRun) {
  daq().minimum_resolution = 7000;
  AddFourCylinders();
  ASSERT_TRUE(Build());
  daq().vendor = VENDOR_NIDAQMX;
  daq().nidaqmx_loaded = 1;
  DAQThread thread(&sink_, &daq());
  ASSERT_TRUE(thread.Run(0));
  thread.Wait();
  const std::vector<std::string> boxes = sink_.BoxTexts();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].rfind("Error in DAQ reference template generation (0x", 0), 0u) << boxes[0];
  EXPECT_NE(std::stoul(boxes[0].substr(boxes[0].find("0x")), nullptr, 16) & 2u, 0u);
  EXPECT_EQ(boxes[1], "Encoder resolution and abscissa resolution are incompatible.  Check clock configuration.");
  EXPECT_EQ(sink_.boxes()[1].second, kordal::acquisition::kIconError);
  EXPECT_EQ(sink_.events(), std::vector<RunEvent>{RunEvent::kFinished});
  EXPECT_EQ(daq().daq_sub_state.load(), ERROR_DURING_DAQ);
  EXPECT_EQ(daq().daq_status.load(), DAQ_ENDED);
  EXPECT_EQ(daq().run_cycle_count.load(), 0u);
}

TEST_F(DAQThreadTest, ConfigurationChecks) {
  struct Case {
    const char* text;
    void (*change)(DAQStructure&);
  };
  const Case cases[] = {
      {"Invalid DAQ configuration: resolution, segments, strokes, and cycle count must be non-zero",
       [](DAQStructure& d) { d.segments_per_cycle = 0; }},
      {"Invalid DAQ configuration: segments per cycle exceeds the cycle size",
       [](DAQStructure& d) { d.segments_per_cycle = 2000; }},
      {"Invalid DAQ configuration: segments per cycle must divide the cycle size",
       [](DAQStructure& d) { d.segments_per_cycle = 7; }},
  };
  AddFourCylinders();
  ASSERT_TRUE(Build());
  for (const Case& c : cases) {
    daq().segments_per_cycle = 4;
    c.change(daq());
    daq().daq_status = DAQ_STARTING;
    log_.Clear();
    DAQThread thread(&sink_, &daq());
    ASSERT_TRUE(thread.Run(0));
    thread.Wait();
    EXPECT_TRUE(log_.Contains(c.text)) << c.text;
    EXPECT_EQ(daq().run_cycle_count.load(), 0u) << c.text;
  }
  // The simulated back-end tells the user nothing; each run ends with the error event.
  EXPECT_TRUE(sink_.boxes().empty());
  EXPECT_EQ(sink_.events().size(), 3u);
  for (RunEvent event : sink_.events()) EXPECT_EQ(event, RunEvent::kFinished);
}

TEST_F(DAQThreadTest, UnsupportedVendorsRunSimulated) {
  AddFourCylinders();
  ASSERT_TRUE(Build());
  daq().vendor = VENDOR_MEASUREMENT_COMPUTING;
  EXPECT_EQ(RunCycles(3), std::vector<RunEvent>{RunEvent::kFinishedThenClose});
  EXPECT_TRUE(log_.Contains("Measurement Computing DLL is not loaded, changing to simulated"));
  EXPECT_EQ(daq().vendor, VENDOR_SIMULATED);
  EXPECT_EQ(daq().daq_sub_state.load(), FINISHING_DAQ);
  EXPECT_TRUE(log_.Contains("Finishing DAQ"));
  EXPECT_TRUE(log_.Contains("wxDAQThread: Finishing normally"));
}

TEST_F(DAQThreadTest, TwoStrokeEngineSkipsThe720DegreeSync) {
  daq().engine.number_of_strokes = 2;
  for (auto [name, offset] : {std::pair{"CYLPR1", 0.0f}, std::pair{"CYLPR2", 180.0f}}) {
    DAQChannel* channel = AddPressure(name, 1, offset);
    kordal::testing::SetChannelBlocks(daq(), *channel, {{-180.0f, 180.0f, 1.0f}});
  }
  ASSERT_TRUE(Build());
  RunCycles(10);
  EXPECT_TRUE(log_.Contains("Skipping 720 degree sync"));
  EXPECT_FALSE(log_.Contains("Checking for 720 degree sync"));
  EXPECT_GE(kordal::acquisition::PublishedCycles(daq(), 1), 9u);
  // 3000 rpm on two strokes: 20 ms a cycle.
  EXPECT_NEAR(file()->channels[daq().standard_channel_index[3]].data[5], 20.0f, 0.01f);
  EXPECT_TRUE(sink_.boxes().empty());
}

TEST_F(DAQThreadTest, NoPressureChannelGivesThePopUpAndNoSync) {
  DAQChannel* spark = kordal::testing::AddDAQChannel(daq(), "SPARK1", CHANNEL_SPKPRICURR, 1);
  kordal::testing::SetChannelBlocks(daq(), *spark, {{-60, 60, 1.0f}});
  ASSERT_TRUE(Build());
  RunCycles(3);
  ASSERT_EQ(sink_.popups().size(), 1u);
  EXPECT_EQ(sink_.popups()[0].first, "Could not find any cylinder pressure channels to determine 720 degree sync");
  EXPECT_EQ(sink_.popups()[0].second, kordal::acquisition::kIconWarning);
  EXPECT_TRUE(log_.Contains("Skipping 720 degree sync"));
}

// A re-sync on request: the counts start again and the next cycle carries the loss of sync.
TEST_F(DAQThreadTest, ResyncRequest) {
  AddFourCylinders();
  ASSERT_TRUE(Build());
  // Asked for and stopped from the acquisition thread's own sleeps, so the ring (25 cycles)
  // still holds every cycle of the run at the end.
  bool requested = false;
  VirtualClock::step() = [&](uint64_t) {
    const uint32_t cycles = daq().run_cycle_count.load();
    if (!requested && cycles >= 5) {
      daq().daq_errors = 3;
      daq().resync_request = 1;
      requested = true;
    }
    if (cycles >= 12) daq().daq_status.exchange(DAQ_FINISHING);
  };
  DAQThread thread(&sink_, &daq());
  ASSERT_TRUE(thread.Run(0));
  thread.Wait();
  VirtualClock::step() = nullptr;
  ASSERT_LT(daq().run_cycle_count.load(), 25u);
  EXPECT_TRUE(log_.Contains("Received resync request (2)"));
  EXPECT_EQ(daq().resync_count.load(), 0u);
  EXPECT_EQ(daq().daq_errors.load(), 0u);
  EXPECT_EQ(daq().resync_request.load(), 0u);
  const ChannelData& errors = file()->channels[daq().standard_channel_index[4]];
  uint32_t flagged = 0;
  for (uint32_t cycle = 0; cycle < daq().run_cycle_count.load(); ++cycle)
    if (static_cast<uint32_t>(errors.data[cycle]) & 0x10000u) ++flagged;
  EXPECT_EQ(flagged, 1u);
  // Every channel carried on in step with the standard channels.
  EXPECT_EQ(kordal::acquisition::PublishedCycles(daq(), SpeedSlot()), daq().run_cycle_count.load());
  EXPECT_GE(kordal::acquisition::PublishedCycles(daq(), 0) + 1, daq().run_cycle_count.load());
}

TEST_F(DAQThreadTest, StopRequestAndDeleteEndNormally) {
  AddFourCylinders();
  ASSERT_TRUE(Build());
  {
    DAQThread thread(&sink_, &daq());
    ASSERT_TRUE(thread.Run(0));
    ASSERT_TRUE(WaitFor([&] { return daq().run_cycle_count.load() >= 3; }));
    daq().stop_request = 1;
    thread.Wait();
  }
  EXPECT_TRUE(log_.Contains("Aborting DAQ"));
  daq().stop_request = 0;
  daq().daq_status = DAQ_STARTING;
  daq().run_cycle_count = 0;
  {
    DAQThread thread(&sink_, &daq());
    ASSERT_TRUE(thread.Run(0));
    ASSERT_TRUE(WaitFor([&] { return daq().run_cycle_count.load() >= 3; }));
    thread.Delete();
    thread.Wait();
  }
  EXPECT_TRUE(log_.Contains("TestDestroy() true"));
  EXPECT_EQ(sink_.events(), (std::vector<RunEvent>{RunEvent::kFinishedThenClose, RunEvent::kFinishedThenClose}));
}

// A stop asked for while the simulated engine waits out a 200 ms segment is seen after that
// segment: the stop comes during the first 100 ms step of a segment's wait.
std::atomic<DAQStructure*> stopping{nullptr};
std::atomic<uint32_t> segments_at_stop{0};
std::atomic<int> steps_after_stop{0};
void StopDuringLongWait(uint64_t microseconds) {
  VirtualClock::Sleep(microseconds);
  DAQStructure* daq = stopping.load();
  if (daq == nullptr) return;
  if (daq->run_cycle_count.load() > 50) daq->daq_status.exchange(DAQ_FINISHING);  // never for ever
  if (microseconds != 100000) return;
  if (steps_after_stop > 0) {
    ++steps_after_stop;
  } else if (daq->run_cycle_count.load() >= 2 && daq->segment.load() == 1) {
    segments_at_stop = daq->segment_count.load();
    daq->daq_status.exchange(DAQ_FINISHING);
    steps_after_stop = 1;
  }
}

TEST_F(DAQThreadTest, StopDuringASlowSegmentIsSeenAfterIt) {
  AddFourCylinders();
  ASSERT_TRUE(Build());
  daq().sim_fixed_speed = 150;  // 200 ms a segment at 4 segments a cycle
  steps_after_stop = 0;
  segments_at_stop = 0;
  stopping = &daq();
  kordal::acquisition::SetSleepHook(&StopDuringLongWait);
  DAQThread thread(&sink_, &daq());
  ASSERT_TRUE(thread.Run(0));
  thread.Wait();
  kordal::acquisition::SetSleepHook(&VirtualClock::Sleep);
  stopping = nullptr;
  // Both steps of each segment's wait were made, and that segment was read and counted; the
  // run went on, within a cycle, until every channel had handed over the same cycles.
  const uint32_t after_stop = daq().segment_count.load() - segments_at_stop.load();
  EXPECT_GE(after_stop, 1u);
  EXPECT_LE(after_stop, 1u + 4u);
  EXPECT_EQ(steps_after_stop.load(), static_cast<int>(2 * after_stop));
  for (uint32_t slot = 1; slot < daq().slot_count; ++slot)
    EXPECT_EQ(daq().acquired_counts[slot].load(), daq().acquired_counts[0].load()) << "slot " << slot;
  EXPECT_EQ(sink_.events(), std::vector<RunEvent>{RunEvent::kFinishedThenClose});
}

// Run buffers that cannot be allocated end the run with -383, and the process goes on: the
// run is made in a child process whose address space leaves room for everything but the
// run's sample rings (two cycles of 240000 pulses for each channel, 7.7 MB).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KORDAL_ADDRESS_SPACE_LIMITS_WORK 0
#else
#define KORDAL_ADDRESS_SPACE_LIMITS_WORK 1
#endif

uint64_t AddressSpaceBytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmSize:", 0) == 0) return std::strtoull(line.c_str() + 7, nullptr, 10) * 1024;
  return 0;
}

class AllocationFailureTest : public DAQThreadTest {
 protected:
  // Runs the thread's body in a child's bounded address space and exits with 0 when the run
  // ended as it must.
  [[noreturn]] void RunWithoutRoomForTheRings() {
    const rlim_t limit = AddressSpaceBytes() + (4u << 20);
    const rlimit bound{limit, limit};
    if (setrlimit(RLIMIT_AS, &bound) != 0) std::exit(3);
    debug_level = LOG_WARNING;
    // Should the rings fit after all, the run ends after its first cycle instead of never.
    VirtualClock::step() = [this](uint64_t) {
      if (daq().run_cycle_count.load() >= 1) daq().daq_status.exchange(DAQ_FINISHING);
    };
    DAQThread thread(&sink_, &daq());
    thread.Entry();
    thread.OnExit();
    bool ok = true;
    auto check = [&ok](bool holds, const char* what) {
      if (!holds) std::fprintf(stderr, "not so: %s\n", what);
      ok = ok && holds;
    };
    check(sink_.BoxTexts() == std::vector<std::string>{"Memory could not be allocated"}, "the box");
    check(sink_.events() == std::vector<RunEvent>{RunEvent::kFinished}, "the error end's event");
    check(log_.Has(LOG_WARNING, "Memory could not be allocated\n"), "the allocation report");
    check(daq().daq_sub_state.load() == ERROR_DURING_DAQ, "the sub-state");
    check(daq().daq_status.load() == DAQ_ENDED, "the status");
    check(daq().run_cycle_count.load() == 0, "no cycles");
    std::exit(ok ? 0 : 1);
  }
};

TEST_F(AllocationFailureTest, RunBuffersThatCannotBeAllocatedEndTheRunNotTheProcess) {
  if (!KORDAL_ADDRESS_SPACE_LIMITS_WORK) GTEST_SKIP() << "the sanitizers reserve address space of their own";
  daq().encoder_resolution = 120000;
  daq().minimum_resolution = 120000;
  AddFourCylinders();
  ASSERT_TRUE(Build());
  // A fresh process, so that no memory freed by earlier tests lies within the bound.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RunWithoutRoomForTheRings(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
