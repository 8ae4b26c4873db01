// A reader thread and a control thread at once, in virtual and in real time.
#include <atomic>
#include <chrono>
#include <thread>

#include "sim_fixture.h"

namespace nisim_test {
namespace {

using namespace kordal::nisim;

// Lets one thread read while another changes the simulation, and checks that reads neither fail,
// hang nor return early. Set-up builds an engine rig with a pressure input clocked by the encoder
// and a counter clocked by the input's sample clock. The tests then choose how time passes: by
// itself in virtual time, with the system clock, or only when the control advances it. Results
// written by a reader thread are compared after it has been joined.
class Threads : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    EngineRig(3000);
    AnalogSignalSpec p;
    p.kind = AnalogKind::kPressure;
    p.slope = 20;
    ASSERT_EQ(ctl->WireAnalog("Dev1/ai0", p), 0);
    ai = Task("KordalRT_daq_0");
    ASSERT_EQ(dx.DAQmxCreateAIVoltageChan(ai, "Dev1/ai0", "", DAQmx_Val_RSE, -10, 10, DAQmx_Val_Volts, nullptr), 0);
    // 720 pulses per revolution give 1440 samples in a cycle of two revolutions.
    ASSERT_EQ(dx.DAQmxCfgSampClkTiming(ai, "/Dev1/PFI0", 1e6, DAQmx_Val_Falling, DAQmx_Val_ContSamps, 1440), 0);
    // Room for about 694 cycles, so the control thread can push time ahead of the reader without
    // overrunning the buffer.
    ASSERT_EQ(dx.DAQmxCfgInputBuffer(ai, 1000000), 0);
    counter = Task("KordalRT_N");
    ASSERT_EQ(dx.DAQmxCreateCICountEdgesChan(counter, "Dev1/ctr0", "", DAQmx_Val_Rising, 0, DAQmx_Val_CountUp), 0);
    ASSERT_EQ(
        dx.DAQmxCfgSampClkTiming(counter, "/Dev1/ai/SampleClock", 1e6, DAQmx_Val_Rising, DAQmx_Val_ContSamps, 1440), 0);
    ASSERT_EQ(dx.DAQmxSetCICountEdgesTerm(counter, "Dev1/ctr0", "/Dev1/100MHzTimebase"), 0);
    ASSERT_EQ(dx.DAQmxCfgInputBuffer(counter, 1000000), 0);
  }
  TaskHandle ai = nullptr, counter = nullptr;
};

TEST_F(Threads, ReaderAndControlAtOnce) {
  // The counter takes its clock from the analog task, so it must be armed first or it would miss
  // the first samples.
  ASSERT_EQ(dx.DAQmxStartTask(counter), 0);
  ASSERT_EQ(dx.DAQmxStartTask(ai), 0);
  std::atomic<bool> done{false};
  std::atomic<int> failures{0};
  std::thread reader([&] {
    std::vector<double> v(360);
    std::vector<uInt32> ticks(360);
    uInt32 last = 0;
    for (int i = 0; i < 300; ++i) {
      int32 read = 0;
      if (dx.DAQmxReadAnalogF64(ai, 360, 10.0, DAQmx_Val_GroupByScanNumber, v.data(), 360, &read, nullptr) != 0 ||
          read != 360)
        ++failures;
      if (dx.DAQmxReadCounterU32(counter, 360, 10.0, ticks.data(), 360, &read, nullptr) != 0 || read != 360) ++failures;
      for (uInt32 t : ticks) {
        // The 108000 samples span 75 cycles, at most 4.5 s at 2000 rpm. At 100 MHz that is 450
        // million ticks, far from the 32-bit wrap that would break this comparison.
        if (t < last) ++failures;  // time stamps only grow
        last = t;
      }
    }
    // Ends the control thread's loop. The reader counts failures instead of leaving early, so this
    // line is reached even when reads fail.
    done = true;
  });
  std::thread control([&] {
    DigitalSignalSpec wheel;
    wheel.kind = DigitalKind::kWheel;
    wheel.pulses = 60;
    wheel.missing = 2;
    int round = 0;
    while (!done) {
      // Even rounds head for 4000 rpm and odd ones for 2000, so the speed keeps changing under the
      // reader.
      ctl->RampEngineSpeed(round % 2 ? 2000 : 4000, 0.01);
      ctl->WireDigital("Dev1/port0/line1", wheel);
      ctl->Unwire("Dev1/port0/line1");
      ctl->AdvanceTime(0.0005);
      (void)ctl->CallLog().size();
      (void)ctl->Tasks();
      std::string value;
      ctl->TaskProperty("KordalRT_N", "Dev1/ctr0", "CI.CountEdges.Term", &value);
      ++round;
    }
  });
  reader.join();
  control.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_GT(ctl->Now(), 0.0);
}

// In real time a read returns only once the engine has turned through its samples, and well
// within its time-out: after three reads of a 40 ms cycle the simulation's clock, which runs
// with the system's, stands at three cycles or more, and no read timed out.
TEST_F(Threads, RealTimeReadsTakeTheEnginesTime) {
  ctl->SetTimeMode(TimeMode::kReal, 1.0);
  const double begin = ctl->Now();
  ASSERT_EQ(dx.DAQmxStartTask(ai), 0);
  std::vector<double> v(1440);
  for (int cycle = 0; cycle < 3; ++cycle) {
    int32 read = 0;
    ASSERT_EQ(dx.DAQmxReadAnalogF64(ai, 1440, 2.0, DAQmx_Val_GroupByScanNumber, v.data(), 1440, &read, nullptr), 0);
    ASSERT_EQ(read, 1440);
  }
  // The bound lies 5 ms below the nominal 120 ms.
  EXPECT_GE(ctl->Now() - begin, 0.115);  // three 40 ms cycles
}

TEST_F(Threads, RealTimeReaderWakesWhenTheEngineStarts) {
  ctl->SetTimeMode(TimeMode::kReal, 1.0);
  // A standing engine gives no encoder edges, so the read has nothing to return and must block.
  ctl->SetEngineSpeed(0);
  ASSERT_EQ(dx.DAQmxStartTask(ai), 0);
  int32 status = -1, read = 0;
  std::thread reader([&] {
    std::vector<double> v(100);
    status = dx.DAQmxReadAnalogF64(ai, 100, DAQmx_Val_WaitInfinitely, 0, v.data(), 100, &read, nullptr);
  });
  // Gives the reader time to enter its wait, so that the speed change has to wake it.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ctl->SetEngineSpeed(3000);
  reader.join();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(read, 100);
}

TEST_F(Threads, VirtualTimeWithoutAutoAdvanceWaitsForTheControl) {
  ctl->SetAutoAdvance(false);
  ASSERT_EQ(dx.DAQmxStartTask(ai), 0);
  std::atomic<bool> finished{false};
  int32 status = -1, read = 0;
  std::thread reader([&] {
    std::vector<double> v(720);
    // At 3000 rpm the encoder gives 36000 samples a second, so 720 samples need 20 ms of simulated
    // time.
    status = dx.DAQmxReadAnalogF64(ai, 720, 1.0, 0, v.data(), 720, &read, nullptr);
    finished = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_FALSE(finished);
  ctl->AdvanceTime(0.01);  // half of the samples
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_FALSE(finished);
  // Brings the total to 30 ms, past the 20 ms the read needs, so the join can finish.
  ctl->AdvanceTime(0.02);
  reader.join();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(read, 720);
}

}  // namespace
}  // namespace nisim_test
