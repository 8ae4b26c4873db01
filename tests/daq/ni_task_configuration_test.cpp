/*
 * Checks how ConfigureTasks turns a DAQ configuration into NI-DAQmx tasks, run against a simulated
 * driver. A typical test adds preset devices, discovers them into the configuration, appends
 * channels and then configures into an NITaskSet. Results are read from the task set, from the
 * simulator's record of a task and from its log of driver calls. Discovery has to come before the
 * channels, because their serial numbers are looked up in the discovered list. The last test binds
 * another driver library and so runs in a child process.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "daq/nidaqmx/ni_discovery.h"
#include "daq/nidaqmx/ni_naming.h"
#include "daq/nidaqmx/ni_tasks.h"
#include "tests/daq/ni_fixture.h"
#include "tests/support/build_paths.h"

namespace {

using daq_test::Append;
using daq_test::NiTest;
using namespace kordal::nisim;

// Keeps call order and puts the task name first, as in "KordalRT_daq_0: 12547", so comparing whole
// vectors also checks the order of the tasks.
std::vector<std::string> Calls(Control* sim, const std::string& function) {
  std::vector<std::string> calls;
  for (const CallRecord& call : sim->CallLog())
    if (call.function == function) calls.push_back(call.task + ": " + call.args);
  return calls;
}

class TaskSetUp : public NiTest {
 protected:
  // The expected counts further down rest on these values: a scan covers 10 + 2 = 12 cycles of 720
  // samples, and the sample rate is capped at 200000.
  void SetUp() override {
    NiTest::SetUp();
    daq().cycles = 10;
    daq().buffer_cycles = 2;
    daq().samples_per_cycle = 720;
    daq().clock_type = CLOCK_CRANK_ANGLE;
    daq().clock_edge = EDGE_RISING;
    daq().max_sample_rate = 200000;
  }
  // gtest runs this even after an ASSERT has left the test body, so the tasks of a half-finished
  // configuration are released too.
  void TearDown() override {
    ReleaseTasks(&set_);
    NiTest::TearDown();
  }

  // The defaults give a differential analogue input at range code 1, which is -10 to 10 V. Call
  // Discover first: with an empty device list the loop below finds no module, and the serial stays
  // what ni_channel_serial_number gave.
  DAQChannel* Channel(const char* physical, int32_t range = 1, int32_t terminal = TERMINAL_DIFFERENTIAL,
                      int32_t input_type = INPUT_ANALOGUE) {
    DAQChannel* channel = Append(&daq().daq_channels);
    std::snprintf(channel->physical_channel, sizeof channel->physical_channel, "%s", physical);
    channel->range = range;
    channel->terminal_config = terminal;
    channel->input_type = input_type;
    channel->device_serial = ni_channel_serial_number(physical);
    // Modules carry their own serial numbers; the channel remembers its module's.
    char device[256];
    if (ni_device_from_channel(physical, device)) {
      for (const DAQDeviceInfo* d = daq().devices; d != nullptr; d = d->next)
        if (std::strcmp(d->name, device) == 0) channel->device_serial = d->serial_number;
    }
    return channel;
  }
  void Discover() { NIDAQmx_GetInfo(&daq(), &daq().devices, true); }
  // The clock terminal is on Dev1, so a task on Dev2 has to follow Dev1. The %s in the pattern
  // takes the name of the timing engine, as in /Dev1/ai/SampleClock.
  void TwoUsbDevices() {
    Add(PresetUsb6356("Dev1", 0xD1));
    Add(PresetUsb6356("Dev2", 0xD2));
    Discover();
    std::strcpy(daq().clock_channel, "/Dev1/PFI0");
    daq().clock_device_serial = 0xD1;
    std::strcpy(daq().sample_clock_pattern, "/Dev1/%s/SampleClock");
  }
  // Clearing the log first keeps calls made earlier, such as during discovery, out of what Calls()
  // returns.
  int32_t Configure() {
    sim->ClearCallLog();
    return ConfigureTasks(daq(), &set_);
  }
  // The simulator's record of a task, as it stands now; empty when there is none.
  std::optional<TaskInfo> Task(const std::string& name) {
    for (const TaskInfo& t : sim->Tasks())
      if (t.name == name) return t;
    return std::nullopt;
  }

  NITaskSet set_;
};

// An empty channel list ends the configuration early and with success. The rate is then 1e6,
// although the configured maximum is 200000, and total_channels keeps the value it had.
TEST_F(TaskSetUp, NoChannelsMakeNoTask) {
  set_.total_channels = 77;
  EXPECT_EQ(Configure(), 0);
  EXPECT_EQ(set_.sample_rate, 1e6f);
  EXPECT_EQ(set_.task_count, 0u);
  EXPECT_EQ(set_.tasks, nullptr);
  EXPECT_EQ(set_.total_channels, 77u);
  EXPECT_TRUE(sim->Tasks().empty());
  EXPECT_TRUE(Calls(sim, "DAQmxCreateTask").empty());
}

// Both modules sit in one chassis, so their three channels share a single task, clocked from a
// terminal of the chassis itself.
TEST_F(TaskSetUp, OneChassisIsOneTaskOnTheClockTerminal) {
  Add(PresetCdaq9178("cDAQ1", 0xC0));
  Add(PresetNi9215("cDAQ1Mod1", "cDAQ1", 0xA1));
  Add(PresetNi9201("cDAQ1Mod2", "cDAQ1", 0xA2));
  Discover();
  std::strcpy(daq().clock_channel, "/cDAQ1/PFI0");
  daq().clock_device_serial = 0xC0;
  Channel("/cDAQ1Mod1/ai0");
  Channel("/cDAQ1Mod1/ai1");
  Channel("/cDAQ1Mod2/ai0", 1, TERMINAL_RSE);
  ASSERT_EQ(Configure(), 0);
  ASSERT_EQ(set_.task_count, 1u);
  const std::optional<TaskInfo> task = Task("KordalRT_daq_0");
  ASSERT_TRUE(task.has_value());
  ASSERT_EQ(task->channels.size(), 3u);
  EXPECT_EQ(task->channels[2].physical, "cDAQ1Mod2/ai0");
  EXPECT_EQ(task->channels[2].terminal_config, DAQmx_Val_RSE);
  EXPECT_TRUE(task->sample_clock);
  EXPECT_EQ(task->clock_source, "/cDAQ1/PFI0");
  EXPECT_EQ(task->clock_edge, DAQmx_Val_Rising);
  EXPECT_EQ(task->sample_mode, DAQmx_Val_ContSamps);
  // The NI 9215 samples simultaneously at 100 kS/s; the NI 9201 shares 500 kS/s among three.
  EXPECT_EQ(set_.sample_rate, 100000.0f);
  EXPECT_EQ(task->rate, 100000.0);
  // (10 + 2) cycles x 720 samples x 3 channels = 25920.
  EXPECT_EQ(task->samples_per_channel, 12u * 720u * 3u);
  // The buffer does not follow the sample count above: it is 100000 for each of the three
  // channels.
  EXPECT_EQ(task->input_buffer, 300000u);
  EXPECT_EQ(set_.buffer_sizes[0], 300000);
  EXPECT_EQ(set_.channels_per_task[0], 3u);
  EXPECT_EQ(set_.total_channels, 3u);
  EXPECT_STREQ(set_.first_device, "cDAQ1");
  EXPECT_FALSE(task->running);
  // Every device of the group is self-tested, none reset.
  EXPECT_EQ(Calls(sim, "DAQmxSelfTestDevice").size(), 3u);
  EXPECT_TRUE(Calls(sim, "DAQmxResetDevice").empty());
  EXPECT_EQ(set_.available_samples[0], 0u);
}

// The channel list alternates between the devices, so list order and position differ: b is second
// in the list but ends up at position 2, behind both inputs of Dev1. The second task has no clock
// terminal of its own and takes the pattern with "ai" filled in, which keeps both devices on one
// clock.
TEST_F(TaskSetUp, ASecondDeviceIsClockedFromTheFirstTasksSampleClock) {
  TwoUsbDevices();
  DAQChannel* a = Channel("/Dev1/ai0");
  DAQChannel* b = Channel("/Dev2/ai0");
  DAQChannel* c = Channel("/Dev1/ai1");
  DAQChannel* d = Channel("/Dev2/ai5");
  ASSERT_EQ(Configure(), 0);
  ASSERT_EQ(set_.task_count, 2u);
  // Positions run on from task 0 into task 1.
  EXPECT_EQ(a->daq_position, 0u);
  EXPECT_EQ(c->daq_position, 1u);
  EXPECT_EQ(b->daq_position, 2u);
  EXPECT_EQ(d->daq_position, 3u);
  EXPECT_EQ(set_.total_channels, 4u);
  const std::optional<TaskInfo> first = Task("KordalRT_daq_0");
  const std::optional<TaskInfo> second = Task("KordalRT_daq_1");
  ASSERT_TRUE(first.has_value() && second.has_value());
  EXPECT_EQ(first->clock_source, "/Dev1/PFI0");
  // A device without numbered timing engines: the "ai" engine.
  EXPECT_EQ(second->clock_source, "/Dev1/ai/SampleClock");
  EXPECT_TRUE(capture_.Has(LOG_WARNING, "Timing engine: ai"));
  EXPECT_EQ(set_.sample_rate, 200000.0f);  // the simultaneous 1.25 MS/s, capped
  EXPECT_NE(set_.read_buffers[0], nullptr);
  EXPECT_NE(set_.read_buffers[1], nullptr);
}

// The second /Dev1/ai0 takes over position 0, so /Dev1/ai2 gets 2 and not 3. Five channels are
// listed but three count, as the repeat and the digital line add nothing to the scan.
TEST_F(TaskSetUp, ADuplicateInputIsCreatedOnceAndSharesItsPosition) {
  TwoUsbDevices();
  DAQChannel* first = Channel("/Dev1/ai0");
  Channel("/Dev1/ai1");
  DAQChannel* again = Channel("/Dev1/ai0");
  DAQChannel* later = Channel("/Dev1/ai2");
  Channel("/Dev1/port0/line0", 0, 0, INPUT_DIGITAL);  // not an analogue input of the task
  ASSERT_EQ(Configure(), 0);
  EXPECT_EQ(Task("KordalRT_daq_0")->channels.size(), 3u);
  EXPECT_EQ(again->daq_position, first->daq_position);
  EXPECT_EQ(later->daq_position, 2u);
  // The task's scan holds the three inputs it reads; its buffers and sample count follow.
  EXPECT_EQ(set_.channels_per_task[0], 3u);
  EXPECT_EQ(set_.total_channels, 3u);
  // Counting the repeat would give 400000 here and 12 x 720 x 4 = 34560 samples below.
  EXPECT_EQ(set_.buffer_sizes[0], 300000);
  EXPECT_EQ(Task("KordalRT_daq_0")->samples_per_channel, 12u * 720u * 3u);
  EXPECT_TRUE(capture_.Has(LOG_WARNING, "Channel '/Dev1/ai0' is already in position 0"));
}

// Codes outside the tables do not fail the configuration. Ranges 0 and 23 fall back to -10 to 10
// V, and terminal value 3, which is RSE and NRSE together, becomes the driver's default.
TEST_F(TaskSetUp, RangesAndTerminalConfigurationsOfTheChannels) {
  Add(PresetPcie6351("Dev1", 0xD1));
  Discover();
  std::strcpy(daq().clock_channel, "/Dev1/PFI0");
  Channel("/Dev1/ai0", 0, 3);  // unknown range, combined bits
  Channel("/Dev1/ai1", 23, TERMINAL_RSE);
  Channel("/Dev1/ai2", 14, TERMINAL_NRSE);  // 0 to 500 mV
  Channel("/Dev1/ai3", 4, TERMINAL_DIFFERENTIAL);
  ASSERT_EQ(Configure(), 0);
  const std::optional<TaskInfo> task = Task("KordalRT_daq_0");
  ASSERT_EQ(task->channels.size(), 4u);
  const struct {
    double minimum, maximum;
    int32_t terminal;
  } expected[] = {
      {-10, 10, DAQmx_Val_Cfg_Default}, {-10, 10, DAQmx_Val_RSE}, {0, 0.5, DAQmx_Val_NRSE}, {-1, 1, DAQmx_Val_Diff}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(task->channels[i].minimum, expected[i].minimum) << i;
    EXPECT_EQ(task->channels[i].maximum, expected[i].maximum) << i;
    EXPECT_EQ(task->channels[i].terminal_config, expected[i].terminal) << i;
  }
}

TEST(RangeAndTerminalCodes, FollowTheTables) {
  // Row 0 is a filler, so that the code itself can be the index.
  const double limits[23][2] = {{0, 0},      {-10, 10},   {-5, 5},       {-2, 2},   {-1, 1},      {0, 10},
                                {0, 5},      {0, 2},      {0, 1},        {-60, 60}, {0, 60},      {-0.5, 0.5},
                                {-0.2, 0.2}, {-0.1, 0.1}, {0, 0.5},      {0, 0.2},  {0, 0.1},     {0, 2.5},
                                {-2.5, 2.5}, {0, 0.25},   {-0.25, 0.25}, {0, 1.25}, {-1.25, 1.25}};
  for (uint32_t code = 1; code <= 22; ++code) {
    double minimum = 99, maximum = 99;
    EXPECT_TRUE(ni_range_limits(code, &minimum, &maximum));
    EXPECT_EQ(minimum, limits[code][0]) << code;
    EXPECT_EQ(maximum, limits[code][1]) << code;
  }
  double minimum = 99, maximum = 99;
  // These are the neighbours of the valid span and the largest value, which would be -1 if taken
  // as signed. The 99 must survive, so a caller can preset its own fallback before the call.
  for (uint32_t code : {0u, 23u, 0xFFFFFFFFu}) {
    EXPECT_FALSE(ni_range_limits(code, &minimum, &maximum));
    EXPECT_EQ(minimum, 99);
  }
  EXPECT_FALSE(ni_range_limits(1, nullptr, &maximum));
  EXPECT_EQ(ni_terminal_config(1), DAQmx_Val_RSE);
  EXPECT_EQ(ni_terminal_config(2), DAQmx_Val_NRSE);
  EXPECT_EQ(ni_terminal_config(4), DAQmx_Val_Diff);
  EXPECT_EQ(ni_terminal_config(8), DAQmx_Val_PseudoDiff);
  // A configuration needs exactly one known bit: 3 and 5 combine two, 16 is beyond the table, and
  // -1 has all bits set.
  for (int32_t bits : {0, 3, 5, 16, -1}) EXPECT_EQ(ni_terminal_config(bits), DAQmx_Val_Cfg_Default) << bits;
}

// A zero leaves the driver's own setting alone, so the optional setters are not called. The sample
// clock is still configured once per task, which makes two calls.
TEST_F(TaskSetUp, SettingsOfZeroMakeNoDriverCall) {
  TwoUsbDevices();
  Channel("/Dev1/ai0");
  Channel("/Dev2/ai0");
  ASSERT_EQ(Configure(), 0);
  for (const char* function :
       {"DAQmxSetAIDataXferMech", "DAQmxSetSampTimingType", "DAQmxSetReadWaitMode", "DAQmxSetReadSleepTime"})
    EXPECT_TRUE(Calls(sim, function).empty()) << function;
  EXPECT_EQ(Calls(sim, "DAQmxCfgSampClkTiming").size(), 2u);
}

// The settings arrive translated and once for each of the two tasks: mechanism 4 becomes 12590,
// and wait mode 4 becomes 12547.
TEST_F(TaskSetUp, AdvancedSettingsReachTheDriver) {
  TwoUsbDevices();
  Channel("/Dev1/ai0");
  Channel("/Dev2/ai0");
  daq().ai_data_transfer_mechanism = 4;
  daq().ai_sample_timing = 1;
  daq().ai_wait_mode = 4;
  daq().ai_sleep_time = 5;
  daq().ai_sample_clock_timing = 1;
  daq().reset_devices_before_daq = 1;
  daq().clock_interpolate = 1;
  ASSERT_EQ(Configure(), 0);
  EXPECT_EQ(Calls(sim, "DAQmxSetAIDataXferMech"),
            (std::vector<std::string>{"KordalRT_daq_0: \"/Dev1/ai0\", 12590", "KordalRT_daq_1: \"/Dev2/ai0\", 12590"}));
  EXPECT_EQ(Calls(sim, "DAQmxSetSampTimingType").size(), 2u);
  EXPECT_EQ(Calls(sim, "DAQmxSetReadWaitMode"),
            (std::vector<std::string>{"KordalRT_daq_0: 12547", "KordalRT_daq_1: 12547"}));
  // The sleep time is entered in milliseconds and handed over in seconds. 5 / 1000 in single
  // precision prints as 0.00499999989, so computing it in double would change this text.
  EXPECT_EQ(Calls(sim, "DAQmxSetReadSleepTime"),
            (std::vector<std::string>{"KordalRT_daq_0: 0.00499999989", "KordalRT_daq_1: 0.00499999989"}));
  EXPECT_EQ(Calls(sim, "DAQmxResetDevice").size(), 2u);
  EXPECT_EQ(Task("KordalRT_daq_0")->sample_mode, DAQmx_Val_HWTimedSinglePoint);
  // Without interpolation one channel gets 100000.
  EXPECT_EQ(set_.buffer_sizes[0], 1000000);  // interpolated crank-angle acquisition
  EXPECT_TRUE(capture_.Has(LOG_WARNING, "DAQmxSetReadSleepTime: 5 ms"));
  EXPECT_TRUE(capture_.Has(LOG_WARNING, "Clock: /Dev1/PFI0 (DAQmx_Val_HWTimedSinglePoint)"));
}

// The channels of both tasks are created before a clock or buffer is set up, so a refused channel
// leaves no task partly timed. The tasks stay in the set, and the caller has to release them.
TEST_F(TaskSetUp, ARefusedChannelStopsBeforeAnyTiming) {
  TwoUsbDevices();
  Channel("/Dev1/ai0");
  Channel("/Dev1/ai1");
  Channel("/Dev2/ai0");
  Channel("/Dev2/ai1");
  FaultSpec refuse;
  refuse.function = "DAQmxCreateAIVoltageChan";
  // The third creation is /Dev2/ai0. Both inputs of Dev1 succeed before it, which is why
  // total_channels ends at 2.
  refuse.nth = 3;
  refuse.status = DAQmxErrorPhysicalChanDoesNotExist;
  sim->AddFault(refuse);
  EXPECT_EQ(Configure(), DAQmxErrorPhysicalChanDoesNotExist);
  ASSERT_EQ(set_.task_count, 2u);
  EXPECT_NE(set_.tasks[0], nullptr);
  EXPECT_NE(set_.tasks[1], nullptr);
  EXPECT_EQ(set_.total_channels, 2u);
  EXPECT_TRUE(Calls(sim, "DAQmxCfgSampClkTiming").empty());
  EXPECT_TRUE(Calls(sim, "DAQmxCfgInputBuffer").empty());
  EXPECT_TRUE(capture_.Has(LOG_WARNING, "ConfigureTasks(): Error -200170"));
  // TearDown releases the same set once more, so ReleaseTasks has to accept a set it has already
  // released.
  ReleaseTasks(&set_);
  EXPECT_TRUE(sim->Tasks().empty());
}

// NI-DAQmx reports errors as negative and warnings as positive numbers. The warning is logged but
// returned unchanged, so a caller that tests for nonzero instead of negative would take this
// configured task for a failure.
TEST_F(TaskSetUp, AWarningOfTheLastCallIsReturnedAsSuccess) {
  TwoUsbDevices();
  Channel("/Dev1/ai0");
  FaultSpec warn;
  warn.function = "DAQmxCfgInputBuffer";
  warn.status = 200011;
  sim->AddFault(warn);
  EXPECT_EQ(Configure(), 200011);
  EXPECT_TRUE(capture_.Has(LOG_WARNING, "ConfigureTasks(): Error 200011"));
  EXPECT_EQ(Task("KordalRT_daq_0")->input_buffer, 100000u);
}

// The factors fit in 32 bits but their product does not, so the multiplication itself has to be
// done in 64 bits; widening the finished product would be too late.
TEST_F(TaskSetUp, SampleCountsBeyondThirtyTwoBits) {
  TwoUsbDevices();
  for (const char* path : {"/Dev1/ai0", "/Dev1/ai1", "/Dev1/ai2", "/Dev1/ai3"}) Channel(path);
  daq().cycles = 250000;
  daq().buffer_cycles = 1000;
  daq().samples_per_cycle = 7200;
  ASSERT_EQ(Configure(), 0);
  // 251000 x 7200 x 4 = 7228800000, which 32 bits would wrap to 2933832704.
  EXPECT_EQ(Task("KordalRT_daq_0")->samples_per_channel, 7228800000u);
}

// This thread already owns the mutex, so a take inside ConfigureTasks has to nest instead of
// deadlocking. The check from another thread shows that the outer hold is still in place
// afterwards.
TEST_F(TaskSetUp, ConfiguringUnderAnOuterHoldOfTheDeviceMutex) {
  TwoUsbDevices();
  Channel("/Dev1/ai0");
  std::lock_guard outer(daq().device_mutex);
  EXPECT_EQ(Configure(), 0);
  EXPECT_FALSE(daq_test::OtherThreadGets(daq().device_mutex));
}

// The range line0:2 makes three channels, so line2 is at index 2. A line that is not in the task
// is no error: the status is 0 and the index -1. A driver error gives a negative status instead
// and leaves the index as it was, so the status has to be read first.
TEST_F(TaskSetUp, FindingAChannelInATask) {
  Add(PresetPcie6351("Dev1", 0xD1));
  TaskHandle task = nullptr;
  ASSERT_EQ(DAQmxCreateTask("lines", &task), 0);
  ASSERT_EQ(DAQmxCreateDOChan(task, "Dev1/port0/line0:2", "", DAQmx_Val_ChanPerLine), 0);
  int32_t index = 99;
  EXPECT_EQ(ni_find_task_channel(task, "/Dev1/port0/line2", &index), 0);
  EXPECT_EQ(index, 2);
  EXPECT_EQ(ni_find_task_channel(task, "/Dev1/port0/line7", &index), 0);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(ni_find_task_channel(task, "/Dev1/port0/line0", nullptr), 0);
  DAQmxClearTask(task);
  index = 99;
  EXPECT_LT(ni_find_task_channel(task, "/Dev1/port0/line0", &index), 0);  // a cleared task
  EXPECT_EQ(index, 99);
}

// A driver without DAQmxSelfTestDevice: the process-wide binding binds once, so in a process
// of its own.
TEST(TaskSetUpWithoutSelfTest, EveryDeviceIsReportedAndTheConfigurationGoesOn) {
  // The threadsafe style starts the test program afresh for the child. A plain fork would inherit
  // a driver binding made by earlier tests, and the library chosen below would not be used.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Exit code 10 means that the simulator or the driver could not be loaded, 1 that a check
  // failed. Both devices must be reported and both tasks made for 0, so a missing self-test
  // function does not stop the configuration.
  EXPECT_EXIT(
      {
        LogCapture log;
        kordal::daq::SetNIDAQmxLibrary(NISIM_DAQMX_NOSELFTEST_PATH);
        std::string error;
        Control* control = LoadControl(NISIM_CORE_PATH, &error);
        if (control == nullptr || !initialise_NIDAQmx_DLL()) std::_Exit(10);
        control->Reset();
        control->AddDevice(PresetUsb6356("Dev1", 0xD1));
        control->AddDevice(PresetUsb6356("Dev2", 0xD2));
        DAQStructure daq;
        daq.nidaqmx_loaded = 1;
        daq.vendor = VENDOR_NIDAQMX;
        daq.samples_per_cycle = 720;
        daq.cycles = 10;
        daq.max_sample_rate = 100000;
        daq.clock_edge = EDGE_RISING;
        std::strcpy(daq.clock_channel, "/Dev1/PFI0");
        NIDAQmx_GetInfo(&daq, &daq.devices, true);
        for (const char* path : {"/Dev1/ai0", "/Dev2/ai0"}) {
          // This test has no fixture, so the fields that Channel() would set are filled in by
          // hand.
          DAQChannel* channel = Append(&daq.daq_channels);
          std::strcpy(channel->physical_channel, path);
          channel->input_type = INPUT_ANALOGUE;
          channel->terminal_config = TERMINAL_DIFFERENTIAL;
          channel->device_serial = ni_channel_serial_number(path);
        }
        NITaskSet set;
        const int32_t status = ConfigureTasks(daq, &set);
        int reported = 0;
        for (const auto& report : log.reports)
          reported += report.second == "This version of NI-DAQmx does not support DAQmxSelfTestDevice";
        const bool ok = status == 0 && reported == 2 && set.task_count == 2;
        if (!ok) std::fprintf(stderr, "status %d, %d reports, %u tasks\n", status, reported, set.task_count);
        ReleaseTasks(&set);
        FreeDAQConfig(&daq);
        std::_Exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
