// Faults by function, device and n-th call; unplugging and replugging a device.
#include <chrono>
#include <thread>

#include "sim_fixture.h"

namespace nisim_test {
namespace {

using namespace kordal::nisim;

// Drives injected call faults and device removal against a simulated rig with Dev1 and Dev2. The
// fixture leaves one analogue task configured on Dev1 but not started; tests add a FaultSpec or
// unplug a device through ctl, then call the driver through dx and compare status codes. The
// fields set in a FaultSpec narrow which calls it matches, and nth and count pick the matching
// calls that fail. Tests select on the task's name and device, so both must stay as set up.
class Faults : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    // Must come before the channel is created: the rig supplies Dev1 and Dev2, which the base
    // SetUp does not.
    EngineRig(3000);
    task = Task("KordalRT_daq_0");
    ASSERT_EQ(dx.DAQmxCreateAIVoltageChan(task, "Dev1/ai0", "", DAQmx_Val_RSE, -10, 10, DAQmx_Val_Volts, nullptr), 0);
    ASSERT_EQ(dx.DAQmxCfgSampClkTiming(task, "/Dev1/PFI0", 1e6, DAQmx_Val_Rising, DAQmx_Val_ContSamps, 1440), 0);
  }
  // Returns the status alone and drops the samples. The array holds 720 values for one channel, so
  // n may be at most 720. The read starts a task that is not yet running.
  int32 Read(int32 n) {
    double v[720];
    int32 read = 0;
    return dx.DAQmxReadAnalogF64(task, n, 1.0, DAQmx_Val_GroupByScanNumber, v, 720, &read, nullptr);
  }
  TaskHandle task = nullptr;
};

TEST_F(Faults, NthCallOfAFunction) {
  FaultSpec f;
  f.function = "DAQmxReadAnalogF64";
  // Reads 1 and 2 pass, read 3 fails and read 4 passes again, because count 1 ends the fault after
  // one hit.
  f.nth = 3;
  f.count = 1;
  f.status = DAQmxErrorSamplesNoLongerAvailable;
  ctl->AddFault(f);
  ASSERT_EQ(dx.DAQmxStartTask(task), 0);
  EXPECT_EQ(Read(180), 0);
  EXPECT_EQ(Read(180), 0);
  double before = ctl->Now();
  EXPECT_EQ(Read(180), DAQmxErrorSamplesNoLongerAvailable);
  EXPECT_EQ(ctl->Now(), before);  // the faulted call did nothing
  // Taken before the next read, so that back() is the faulted call and not the good one after it.
  std::vector<CallRecord> log = ctl->CallLog();
  EXPECT_EQ(Read(180), 0);
  EXPECT_EQ(log.back().status, DAQmxErrorSamplesNoLongerAvailable);
  std::string text = LastError();  // the calling thread's last error, even after a good call
  EXPECT_NE(text.find("-200279"), std::string::npos) << text;
}

TEST_F(Faults, RepeatingFaultsAndWarnings) {
  FaultSpec overflow;
  overflow.function = "DAQmxReadAnalogF64";
  overflow.nth = 2;
  overflow.count = 0;  // for ever from the second call
  overflow.status = DAQmxErrorInputFIFOOverflow;
  int id = ctl->AddFault(overflow);
  EXPECT_EQ(Read(10), 0);
  EXPECT_EQ(Read(10), DAQmxErrorInputFIFOOverflow);
  EXPECT_EQ(Read(10), DAQmxErrorInputFIFOOverflow);
  ctl->RemoveFault(id);
  EXPECT_EQ(Read(10), 0);
  FaultSpec warning;
  warning.function = "DAQmxCfgInputBuffer";
  // A positive status is a warning in DAQmx: the call still does its work, so the new buffer size
  // must show up in the task.
  warning.status = 200013;
  ctl->AddFault(warning);
  EXPECT_EQ(dx.DAQmxCfgInputBuffer(task, 5000), 200013);  // done, with a warning
  EXPECT_EQ(ctl->Tasks()[0].input_buffer, 5000u);
}

TEST_F(Faults, ByDeviceOnDeviceCallsAndOnTasksOfTheDevice) {
  FaultSpec f;
  // With function left unset the fault covers different calls that involve Dev2: a property query,
  // and a channel creation that names Dev2 only in its channel string.
  f.device = "Dev2";
  f.count = 0;
  f.status = DAQmxErrorDevAbsentOrUnavailable;
  ctl->AddFault(f);
  int32 category = 0;
  EXPECT_EQ(dx.DAQmxGetDevProductCategory("Dev1", &category), 0);
  EXPECT_EQ(dx.DAQmxGetDevProductCategory("Dev2", &category), DAQmxErrorDevAbsentOrUnavailable);
  EXPECT_EQ(Read(10), 0);  // the task lives on Dev1
  TaskHandle t2 = Task("t2");
  EXPECT_EQ(dx.DAQmxCreateAIVoltageChan(t2, "Dev2/ai0", "", DAQmx_Val_RSE, -10, 10, DAQmx_Val_Volts, nullptr),
            DAQmxErrorDevAbsentOrUnavailable);
}

TEST_F(Faults, ByTaskName) {
  FaultSpec f;
  f.task = "KordalRT_daq_0";
  f.function = "DAQmxStartTask";
  f.status = DAQmxErrorDeviceCannotBeAccessed;
  ctl->AddFault(f);
  TaskHandle other = Task("other");
  ASSERT_EQ(dx.DAQmxCreateAIVoltageChan(other, "Dev2/ai0", "", DAQmx_Val_RSE, -10, 10, DAQmx_Val_Volts, nullptr), 0);
  // This start matches the function but not the task name, so it neither fails nor uses up the
  // fault.
  EXPECT_EQ(dx.DAQmxStartTask(other), 0);
  EXPECT_EQ(dx.DAQmxStartTask(task), DAQmxErrorDeviceCannotBeAccessed);
  EXPECT_EQ(dx.DAQmxStartTask(task), 0);
}

TEST_F(Faults, UnplugDuringAcquisitionAndReplug) {
  ASSERT_EQ(dx.DAQmxStartTask(task), 0);
  EXPECT_EQ(Read(100), 0);
  ASSERT_EQ(ctl->Unplug("Dev1", true), 0);
  EXPECT_EQ(Read(100), DAQmxErrorDeviceRemoved);
  int32 category = 0;
  EXPECT_EQ(dx.DAQmxGetDevProductCategory("Dev1", &category), DAQmxErrorDevAbsentOrUnavailable);
  char names[256] = {};
  ASSERT_EQ(dx.DAQmxGetSysDevNames(names, sizeof names), 0);
  EXPECT_STREQ(names, "Dev1, Dev2");  // still listed, not present
  TaskHandle fresh = Task("fresh");
  // The failed creation leaves the handle usable: the same task takes this channel after the
  // replug.
  EXPECT_EQ(dx.DAQmxCreateAIVoltageChan(fresh, "Dev1/ai0", "", DAQmx_Val_RSE, -10, 10, DAQmx_Val_Volts, nullptr),
            DAQmxErrorDevAbsentOrUnavailable);

  ASSERT_EQ(ctl->Replug("Dev1"), 0);
  EXPECT_EQ(Read(100), DAQmxErrorDeviceRemovedOrReset);  // the old task must be cleared
  EXPECT_EQ(dx.DAQmxStopTask(task), DAQmxErrorDeviceRemovedOrReset);
  EXPECT_EQ(dx.DAQmxClearTask(task), 0);
  EXPECT_EQ(dx.DAQmxGetDevProductCategory("Dev1", &category), 0);
  ASSERT_EQ(dx.DAQmxCreateAIVoltageChan(fresh, "Dev1/ai0", "", DAQmx_Val_RSE, -10, 10, DAQmx_Val_Volts, nullptr), 0);
  double v[10];
  int32 read = 0;
  EXPECT_EQ(dx.DAQmxReadAnalogF64(fresh, 10, 1.0, 0, v, 10, &read, nullptr), 0);
}

TEST_F(Faults, UnpluggedAndUnlistedDisappearsFromTheDeviceList) {
  ASSERT_EQ(ctl->Unplug("Dev2", false), 0);
  char names[256] = {};
  ASSERT_EQ(dx.DAQmxGetSysDevNames(names, sizeof names), 0);
  EXPECT_STREQ(names, "Dev1");
  ASSERT_EQ(ctl->Replug("Dev2"), 0);
  ASSERT_EQ(dx.DAQmxGetSysDevNames(names, sizeof names), 0);
  EXPECT_STREQ(names, "Dev1, Dev2");
}

TEST_F(Faults, AReaderBlockedInRealTimeSeesTheUnplug) {
  ctl->SetTimeMode(TimeMode::kReal, 1.0);
  ctl->SetEngineSpeed(0);  // no samples will come
  ASSERT_EQ(dx.DAQmxStartTask(task), 0);
  int32 status = 0;
  // The read may wait 1 s, so an unplug after about 50 ms must end it with the removal status and
  // not a time-out. The status is compared only after join, which keeps the two threads from using
  // it at once.
  std::thread reader([&] { status = Read(100); });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ctl->Unplug("Dev1", true);
  reader.join();
  EXPECT_EQ(status, DAQmxErrorDeviceRemoved);
}

}  // namespace
}  // namespace nisim_test
