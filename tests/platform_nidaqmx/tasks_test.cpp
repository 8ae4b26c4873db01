// Tasks: names, channels, properties as stored and read back, the call log.
#include "sim_fixture.h"

namespace nisim_test {
namespace {

using namespace kordal::nisim;

// Creates tasks on an X Series card and on a CompactDAQ chassis with two modules, then checks what
// the driver accepts, stores and reports. Calls go in through the driver's entry points; results
// are read back there or through the control's property, task and log queries. A refused call must
// leave the task as it was, so several tests provoke errors first and then check the remaining
// state. Channel names may be passed with a leading slash and in other letter case, but the task
// reports them in one form.
class Tasks : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    ASSERT_EQ(ctl->AddDevice(PresetPcie6351("Dev1", 1)), 0);
    ASSERT_EQ(ctl->AddDevice(PresetCdaq9178("cDAQ1", 2)), 0);
    ASSERT_EQ(ctl->AddDevice(PresetNi9215("cDAQ1Mod1", "cDAQ1", 3)), 0);
    ASSERT_EQ(ctl->AddDevice(PresetNi9215("cDAQ1Mod2", "cDAQ1", 4)), 0);
  }
};

TEST_F(Tasks, NamesAreUniqueAndHandlesDieWithTheirTask) {
  TaskHandle a = Task("KordalRT_daq_0");
  TaskHandle b = nullptr;
  EXPECT_EQ(dx.DAQmxCreateTask("KordalRT_daq_0", &b), DAQmxErrorDuplicateTask);
  EXPECT_EQ(dx.DAQmxClearTask(a), 0);
  EXPECT_EQ(dx.DAQmxStartTask(a), DAQmxErrorInvalidTask);
  EXPECT_EQ(dx.DAQmxClearTask(a), DAQmxErrorInvalidTask);
  EXPECT_EQ(dx.DAQmxCreateTask("KordalRT_daq_0", &b), 0);  // the name is free again
  // A new task under the old name gets a different handle, so a stale copy of the first cannot
  // reach it.
  EXPECT_NE(a, b);
}

TEST_F(Tasks, ChannelsAreCheckedAgainstTheDevice) {
  TaskHandle t = Task("ai");
  // The card's sixteen inputs are ai0 to ai15, so this is the first number past the end.
  EXPECT_EQ(dx.DAQmxCreateAIVoltageChan(t, "Dev1/ai16", "", DAQmx_Val_RSE, -10, 10, DAQmx_Val_Volts, nullptr),
            DAQmxErrorPhysicalChanDoesNotExist);
  EXPECT_EQ(dx.DAQmxCreateAIVoltageChan(t, "Dev9/ai0", "", DAQmx_Val_RSE, -10, 10, DAQmx_Val_Volts, nullptr),
            DAQmxErrorInvalidDeviceID);
  EXPECT_EQ(dx.DAQmxCreateAIVoltageChan(t, "Dev1/ai0", "", DAQmx_Val_RSE, -20, 20, DAQmx_Val_Volts, nullptr),
            DAQmxErrorInvalidAttributeValue);  // no range that wide
  EXPECT_EQ(dx.DAQmxCreateAIVoltageChan(t, "cDAQ1Mod1/ai0", "", DAQmx_Val_RSE, -10, 10, DAQmx_Val_Volts, nullptr),
            DAQmxErrorInvalidAttributeValue);  // the module is differential only
  // The range expands to three channels, ai0, ai1 and ai2, in one call.
  EXPECT_EQ(dx.DAQmxCreateAIVoltageChan(t, "/Dev1/ai0:2", "", DAQmx_Val_Cfg_Default, -5, 5, DAQmx_Val_Volts, nullptr),
            0);
  // A task holds one type of channel, and this one already has analog inputs.
  EXPECT_EQ(dx.DAQmxCreateDIChan(t, "Dev1/port0/line0", "", DAQmx_Val_ChanPerLine), DAQmxErrorChanTypeMismatch);
  uInt32 count = 0;
  EXPECT_EQ(dx.DAQmxGetTaskNumChans(t, &count), 0);
  // Only the range call counts; the refused calls before and after it added nothing.
  EXPECT_EQ(count, 3u);
  char name[256] = {};
  // Positions count from 1, so the third channel is ai2, reported without the leading slash, and 4
  // is past the end.
  EXPECT_EQ(dx.DAQmxGetNthTaskChannel(t, 3, name, sizeof name), 0);
  EXPECT_STREQ(name, "Dev1/ai2");
  EXPECT_EQ(dx.DAQmxGetNthTaskChannel(t, 4, name, sizeof name), DAQmxErrorInvalidAttributeValue);
}

TEST_F(Tasks, CompactDaqTasksListTheChassisAmongTheirDevices) {
  TaskHandle t = Task("cdaq");
  ASSERT_EQ(dx.DAQmxCreateAIVoltageChan(t, "cDAQ1Mod1/ai0, cDAQ1Mod2/ai1", "", DAQmx_Val_Diff, -10, 10, DAQmx_Val_Volts,
                                        nullptr),
            0);
  uInt32 devices = 0;
  ASSERT_EQ(dx.DAQmxGetTaskNumDevices(t, &devices), 0);
  // The two modules named by the channels come first, and the chassis that holds them follows as
  // the third.
  ASSERT_EQ(devices, 3u);
  char name[256] = {};
  EXPECT_EQ(dx.DAQmxGetNthTaskDevice(t, 1, name, sizeof name), 0);
  EXPECT_STREQ(name, "cDAQ1Mod1");
  EXPECT_EQ(dx.DAQmxGetNthTaskDevice(t, 3, name, sizeof name), 0);
  EXPECT_STREQ(name, "cDAQ1");
}

TEST_F(Tasks, TimingEnginesNumberCompactDaqTasksOnly) {
  TaskHandle x = Task("x");
  ASSERT_EQ(dx.DAQmxCreateAIVoltageChan(x, "Dev1/ai0", "", DAQmx_Val_RSE, -10, 10, DAQmx_Val_Volts, nullptr), 0);
  // Starts at a value no test expects, so a 0 read later must have come from the driver.
  uInt32 engine = 99;
  EXPECT_EQ(dx.DAQmxGetSampTimingEngine(x, &engine), DAQmxErrorAttributeNotSupportedInTaskContext);
  TaskHandle a = Task("a"), b = Task("b");
  ASSERT_EQ(dx.DAQmxCreateAIVoltageChan(a, "cDAQ1Mod1/ai0", "", DAQmx_Val_Diff, -10, 10, DAQmx_Val_Volts, nullptr), 0);
  ASSERT_EQ(dx.DAQmxCreateAIVoltageChan(b, "cDAQ1Mod2/ai0", "", DAQmx_Val_Diff, -10, 10, DAQmx_Val_Volts, nullptr), 0);
  EXPECT_EQ(dx.DAQmxGetSampTimingEngine(a, &engine), 0);
  EXPECT_EQ(engine, 0u);
  EXPECT_EQ(dx.DAQmxGetSampTimingEngine(b, &engine), 0);
  // Each chassis task has its own engine, numbered from 0. The card's task x was created first but
  // took no number.
  EXPECT_EQ(engine, 1u);
}

TEST_F(Tasks, EveryPropertySetIsStoredAndReadable) {
  TaskHandle t = Task("KordalRT_N");
  ASSERT_EQ(dx.DAQmxCreateCICountEdgesChan(t, "/Dev1/Ctr0", "", DAQmx_Val_Rising, 0, DAQmx_Val_CountUp), 0);
  // Defaults before anything is set.
  int32 mode = 0;
  float64 sleep = 0, max = 0;
  EXPECT_EQ(dx.DAQmxGetReadWaitMode(t, &mode), 0);
  EXPECT_EQ(mode, DAQmx_Val_Yield);
  EXPECT_EQ(dx.DAQmxGetCIMax(t, "Dev1/ctr0", &max), 0);
  // The default maximum is the full range of a 32-bit counter, 2^32 - 1.
  EXPECT_EQ(max, 4294967295.0);
  // Set, then read back through the driver and through the control.
  EXPECT_EQ(dx.DAQmxSetReadWaitMode(t, DAQmx_Val_Sleep), 0);
  EXPECT_EQ(dx.DAQmxSetReadSleepTime(t, 0.005), 0);
  EXPECT_EQ(dx.DAQmxSetCICountEdgesTerm(t, "/Dev1/Ctr0", "/Dev1/80MHzTimebase"), 0);
  EXPECT_EQ(dx.DAQmxSetCICountEdgesDigFltrMinPulseWidth(t, "/Dev1/Ctr0", 5.12e-6), 0);
  EXPECT_EQ(dx.DAQmxSetCIDataXferMech(t, "/Dev1/Ctr0", DAQmx_Val_Interrupts), 0);
  EXPECT_EQ(dx.DAQmxGetReadWaitMode(t, &mode), 0);
  EXPECT_EQ(mode, DAQmx_Val_Sleep);
  EXPECT_EQ(dx.DAQmxGetReadSleepTime(t, &sleep), 0);
  EXPECT_EQ(sleep, 0.005);
  std::string value;
  // The channel was created as /Dev1/Ctr0, but the control is asked for it as Dev1/ctr0, so both
  // spellings must lead to the same entry.
  EXPECT_TRUE(ctl->TaskProperty("KordalRT_N", "Dev1/ctr0", "CI.CountEdges.Term", &value));
  EXPECT_EQ(value, "/Dev1/80MHzTimebase");
  EXPECT_TRUE(ctl->TaskProperty("KordalRT_N", "Dev1/ctr0", "CI.CountEdges.DigFltr.MinPulseWidth", &value));
  // The control returns values as text, so the comparison depends on the number format.
  EXPECT_EQ(value, "5.12e-06");
  // An empty channel name selects a property of the task itself. The enumerated value comes back
  // as its number, 12547 for DAQmx_Val_Sleep.
  EXPECT_TRUE(ctl->TaskProperty("KordalRT_N", "", "Read.WaitMode", &value));
  EXPECT_EQ(value, "12547");
  // The control reports only what was set, whereas the driver's getter answers with a default, as
  // it did for the wait mode above.
  EXPECT_FALSE(ctl->TaskProperty("KordalRT_N", "", "Read.OverWrite", &value));  // never set
  // Values the property does not take, and properties of another channel type.
  EXPECT_EQ(dx.DAQmxSetReadWaitMode(t, 42), DAQmxErrorInvalidAttributeValue);
  // The channel counts edges, so a frequency property does not apply to it, even with the channel
  // list left empty.
  EXPECT_EQ(dx.DAQmxSetCIFreqTerm(t, "", "/Dev1/PFI0"), DAQmxErrorAttributeNotSupportedInTaskContext);
  // The counter is on the card, but this task did not create a channel on it.
  EXPECT_EQ(dx.DAQmxSetCICountEdgesTerm(t, "Dev1/ctr3", "/Dev1/PFI0"), DAQmxErrorChanNotInTask);
}

TEST_F(Tasks, TimebaseAndReferenceClockDefaultsFollowTheDevice) {
  TaskHandle t = Task("cdaq");
  ASSERT_EQ(dx.DAQmxCreateAIVoltageChan(t, "cDAQ1Mod1/ai0", "", DAQmx_Val_Diff, -10, 10, DAQmx_Val_Volts, nullptr), 0);
  char src[256] = {};
  float64 rate = 0;
  EXPECT_EQ(dx.DAQmxGetMasterTimebaseSrc(t, src, sizeof src), 0);
  // The terminal belongs to the chassis, although the channel names only the module.
  EXPECT_STREQ(src, "/cDAQ1/80MHzTimebase");
  EXPECT_EQ(dx.DAQmxGetMasterTimebaseRate(t, &rate), 0);
  EXPECT_EQ(rate, 80e6);
  EXPECT_EQ(dx.DAQmxSetRefClkSrc(t, "PXI_Clk10"), 0);
  EXPECT_EQ(dx.DAQmxSetRefClkRate(t, 10e6), 0);
  EXPECT_EQ(dx.DAQmxGetRefClkSrc(t, src, sizeof src), 0);
  EXPECT_STREQ(src, "PXI_Clk10");
  int32 mech = 0;
  EXPECT_EQ(dx.DAQmxGetAIDataXferMech(t, "cDAQ1Mod1/ai0", &mech), 0);
  // The transfer mechanism also follows the chassis, which is attached by USB.
  EXPECT_EQ(mech, DAQmx_Val_USBbulk);
}

TEST_F(Tasks, TaskControlStatesAndTheTaskList) {
  TaskHandle t = Task("KordalRT_DO");
  // A task without channels has nothing to reserve, so the action fails until one is added.
  EXPECT_EQ(dx.DAQmxTaskControl(t, DAQmx_Val_Task_Reserve), DAQmxErrorTaskHasNoChannels);
  // Grouping both lines makes one channel, which is why the task list shows a single entry for
  // line0:1.
  ASSERT_EQ(dx.DAQmxCreateDOChan(t, "/Dev1/port0/line0:1", "", DAQmx_Val_ChanForAllLines), 0);
  EXPECT_EQ(dx.DAQmxTaskControl(t, DAQmx_Val_Task_Reserve), 0);
  EXPECT_EQ(dx.DAQmxTaskControl(t, 99), DAQmxErrorInvalidActionInControlTask);
  std::vector<TaskInfo> tasks = ctl->Tasks();
  ASSERT_EQ(tasks.size(), 1u);
  // The unknown action 99 has not disturbed the state set by the reserve before it.
  EXPECT_EQ(tasks[0].state, DAQmx_Val_Task_Reserve);
  ASSERT_EQ(tasks[0].channels.size(), 1u);
  EXPECT_EQ(tasks[0].channels[0].name, "Dev1/port0/line0:1");
  EXPECT_EQ(tasks[0].channels[0].kind, "DO");
  EXPECT_EQ(dx.DAQmxStartTask(t), 0);
  EXPECT_TRUE(ctl->Tasks()[0].running);
  EXPECT_EQ(dx.DAQmxStopTask(t), 0);
  EXPECT_FALSE(ctl->Tasks()[0].running);
}

TEST_F(Tasks, CallLogRecordsArgumentsTaskAndStatus) {
  ctl->ClearCallLog();
  TaskHandle t = Task("KordalRT_daq_0");
  // The statuses of these calls are not checked here, since the log is expected to hold them,
  // including the failure of the last one.
  dx.DAQmxCreateAIVoltageChan(t, "/Dev1/ai0", "", DAQmx_Val_Diff, -10, 10, DAQmx_Val_Volts, nullptr);
  dx.DAQmxCfgSampClkTiming(t, "/Dev1/PFI0", 1e6, DAQmx_Val_Rising, DAQmx_Val_ContSamps, 14400);
  dx.DAQmxCfgInputBuffer(t, 1000000);
  dx.DAQmxCreateAIVoltageChan(t, "/Dev1/ai99", "", DAQmx_Val_Diff, -10, 10, DAQmx_Val_Volts, nullptr);
  std::vector<CallRecord> log = ctl->CallLog();
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log[0].function, "DAQmxCreateTask");
  EXPECT_EQ(log[0].args, "\"KordalRT_daq_0\"");
  EXPECT_EQ(log[1].function, "DAQmxCreateAIVoltageChan");
  EXPECT_EQ(log[1].task, "KordalRT_daq_0");
  // The log keeps the device text as the caller wrote it, leading slash included.
  EXPECT_EQ(log[1].device, "/Dev1/ai0");
  // The task handle is left out, because the record has the task's name in its own field.
  // Enumerated values appear as numbers: 10106 is DAQmx_Val_Diff and 10348 is DAQmx_Val_Volts.
  EXPECT_EQ(log[1].args, "\"/Dev1/ai0\", \"\", 10106, -10, 10, 10348, null");
  // The rate passed as 1e6 is written out in full, not in exponent form.
  EXPECT_EQ(log[2].args, "\"/Dev1/PFI0\", 1000000, 10280, 10123, 14400");
  EXPECT_EQ(log[3].args, "1000000");
  EXPECT_EQ(log[4].status, DAQmxErrorPhysicalChanDoesNotExist);
  EXPECT_LT(log[0].sequence, log[4].sequence);
  EXPECT_EQ(log[0].thread, log[4].thread);
  // The failed call's text names the call, the task and the code.
  std::string text = LastError();
  EXPECT_NE(text.find("DAQmxCreateAIVoltageChan"), std::string::npos) << text;
  EXPECT_NE(text.find("KordalRT_daq_0"), std::string::npos);
  // This is the number behind DAQmxErrorPhysicalChanDoesNotExist, caused by ai99.
  EXPECT_NE(text.find("-200170"), std::string::npos);
}

TEST_F(Tasks, CallLogKeepsTheNewestEntries) {
  ctl->SetCallLogCapacity(3);
  uInt32 v;
  for (int i = 0; i < 5; ++i) dx.DAQmxGetSysNIDAQMajorVersion(&v);
  std::vector<CallRecord> log = ctl->CallLog();
  ASSERT_EQ(log.size(), 3u);
  // Five calls into three places leave the third, fourth and fifth, so the outer sequence numbers
  // differ by 2. Numbering goes on when old entries drop out.
  EXPECT_EQ(log[2].sequence - log[0].sequence, 2u);
  // Sets room for 262144 entries, so the limit of three is not left behind on the control.
  ctl->SetCallLogCapacity(1u << 18);
}

}  // namespace
}  // namespace nisim_test
