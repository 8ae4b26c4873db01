// Reads on the virtual clock: crank-angle sampling on the encoder, the start trigger, slave
// clocks, counters, time-outs and buffer overruns, and output writes.
#include <cmath>

#include "sim_fixture.h"

namespace nisim_test {
namespace {

using namespace kordal::nisim;

constexpr double kPi = 3.14159265358979323846;

class Reads : public SimTest {
 protected:
  // The master analogue task of the crank-angle mode: Dev1/ai0 on the encoder's falling
  // edges, started by the falling edge of the TDC pulse.
  TaskHandle CrankAngleTask(const char* name = "KordalRT_daq_0") {
    TaskHandle t = Task(name);
    EXPECT_EQ(dx.DAQmxCreateAIVoltageChan(t, "/Dev1/ai0", "", DAQmx_Val_RSE, -10, 10, DAQmx_Val_Volts, nullptr), 0);
    EXPECT_EQ(dx.DAQmxCfgSampClkTiming(t, "/Dev1/PFI0", 1e6, DAQmx_Val_Falling, DAQmx_Val_ContSamps, 14400), 0);
    EXPECT_EQ(dx.DAQmxCfgDigEdgeStartTrig(t, "/Dev1/PFI1", DAQmx_Val_Falling), 0);
    EXPECT_EQ(dx.DAQmxCfgInputBuffer(t, 100000), 0);
    return t;
  }

  void WirePressure(const char* channel, double tdc, double slope) {
    AnalogSignalSpec s;
    s.kind = AnalogKind::kPressure;
    s.pressure.tdc = tdc;
    s.pressure.firing = false;
    s.slope = slope;
    ASSERT_EQ(ctl->WireAnalog(channel, s), 0);
  }

  int32 ReadF64(TaskHandle t, int32 n, double timeout, std::vector<double>* out) {
    out->assign(n > 0 ? n : 100000, 0.0);
    int32 read = -1;
    int32 s = dx.DAQmxReadAnalogF64(t, n, timeout, DAQmx_Val_GroupByScanNumber, out->data(),
                                    static_cast<uInt32>(out->size()), &read, nullptr);
    out->resize(read > 0 ? read : 0);
    return s;
  }
};

TEST_F(Reads, OneCycleAt3000RpmOnA720PulseEncoder) {
  EngineRig(3000);
  WirePressure("Dev1/ai0", 0.0, 20.0);  // 20 bar per volt
  TaskHandle t = CrankAngleTask();
  ASSERT_EQ(dx.DAQmxStartTask(t), 0);
  // The TDC pulse falls at 0 and 360 degrees; the start at angle 0 waits for the one at 360,
  // and the samples are taken on the encoder's falling edges after it: 360.5, 361, ... 1080.
  std::vector<double> v;
  ASSERT_EQ(ReadF64(t, 1440, 10.0, &v), 0);
  ASSERT_EQ(v.size(), 1440u);
  EXPECT_NEAR(ctl->Now(), 1080.0 / 18000.0, 1e-12);        // a 4-stroke cycle takes 40 ms at 3000 rpm
  EXPECT_NEAR(v[719] * 20.0, std::pow(10.0, 1.32), 1e-9);  // 720 degrees: firing TDC
  EXPECT_NEAR(v[1439] * 20.0, 1.0, 1e-12);                 // 1080 degrees: exhaust TDC
  EXPECT_NEAR(v[359] * 20.0, 1.0, 1e-12);                  // 540 degrees: bottom centre
  EXPECT_GT(v[719], v[699]);
  EXPECT_NEAR(v[699], v[739], 1e-12);  // motored pressure is symmetric about TDC
  // The next read continues where this one ended.
  ASSERT_EQ(ReadF64(t, 2, 1.0, &v), 0);
  EXPECT_NEAR(ctl->Now(), 1081.0 / 18000.0, 1e-12);
}

TEST_F(Reads, TimeStampsTdcLineAndWheelEdgesOnTheMasterClock) {
  EngineRig(3000);
  DigitalSignalSpec tdc;
  tdc.kind = DigitalKind::kTrigger;
  ASSERT_EQ(ctl->WireDigital("Dev1/port0/line0", tdc), 0);
  DigitalSignalSpec wheel;
  wheel.kind = DigitalKind::kWheel;
  wheel.pulses = 60;
  wheel.missing = 2;
  ASSERT_EQ(ctl->WireDigital("Dev1/port0/line1", wheel), 0);

  // Slaves first, as the acquisition starts them: the engine-speed counter counting the
  // 80 MHz timebase, and the digital lines, both on the analogue task's sample clock.
  TaskHandle n = Task("KordalRT_N");
  ASSERT_EQ(dx.DAQmxCreateCICountEdgesChan(n, "/Dev1/Ctr0", "", DAQmx_Val_Rising, 0, DAQmx_Val_CountUp), 0);
  ASSERT_EQ(dx.DAQmxCfgSampClkTiming(n, "/Dev1/ai/SampleClock", 1e6, DAQmx_Val_Rising, DAQmx_Val_ContSamps, 1440), 0);
  ASSERT_EQ(dx.DAQmxSetCICountEdgesTerm(n, "/Dev1/Ctr0", "/Dev1/80MHzTimebase"), 0);
  TaskHandle d = Task("KordalRT_digital");
  ASSERT_EQ(dx.DAQmxCreateDIChan(d, "Dev1/port0/line0:1", "", DAQmx_Val_ChanPerLine), 0);
  ASSERT_EQ(dx.DAQmxCfgSampClkTiming(d, "/Dev1/ai/SampleClock", 1e6, DAQmx_Val_Rising, DAQmx_Val_ContSamps, 1440), 0);
  TaskHandle a = CrankAngleTask();
  ASSERT_EQ(dx.DAQmxStartTask(n), 0);
  ASSERT_EQ(dx.DAQmxStartTask(d), 0);
  ASSERT_EQ(dx.DAQmxStartTask(a), 0);

  std::vector<double> v;
  ASSERT_EQ(ReadF64(a, 1440, 10.0, &v), 0);
  std::vector<uInt32> ticks(1440), lines(2 * 1440);
  int32 read = 0;
  ASSERT_EQ(dx.DAQmxReadCounterU32(n, 1440, 1.0, ticks.data(), 1440, &read, nullptr), 0);
  ASSERT_EQ(read, 1440);
  // Sample k lies at (360.5 + 0.5 k) / 18000 s; the counter started at time 0.
  EXPECT_EQ(ticks[0], static_cast<uInt32>(std::floor(360.5 / 18000.0 * 80e6)));
  EXPECT_EQ(ticks[1439], 4800000u);
  for (int k = 1; k < 1440; ++k) EXPECT_NEAR(ticks[k] - ticks[k - 1], 80e6 * 0.5 / 18000.0, 1.0);

  ASSERT_EQ(dx.DAQmxReadDigitalU32(d, 1440, 1.0, DAQmx_Val_GroupByScanNumber, lines.data(), 2880, &read, nullptr), 0);
  ASSERT_EQ(read, 1440);
  int tdc_high = 0, first_high = -1, wheel_edges = 0;
  for (int k = 0; k < 1440; ++k) {
    if (lines[2 * k]) {
      ++tdc_high;
      if (first_high < 0) first_high = k;
    }
    EXPECT_EQ(lines[2 * k + 1] & ~2u, 0u);  // line 1 reads as bit 1 of its port
    if (k > 0 && lines[2 * (k - 1) + 1] && !lines[2 * k + 1]) ++wheel_edges;
  }
  EXPECT_EQ(tdc_high, 8);       // 2 degrees high per revolution, 4 samples at 0.5 degrees, twice
  EXPECT_EQ(first_high, 715);   // 718 degrees
  EXPECT_EQ(wheel_edges, 116);  // a 60-2 wheel has 2 x 58 falling edges per cycle
}

TEST_F(Reads, SlaveTaskOnAnotherDeviceFollowsTheMasterClockAndTrigger) {
  EngineRig(6000);
  AnalogSignalSpec sine;
  sine.kind = AnalogKind::kSineAngle;
  sine.order = 1.0;
  ASSERT_EQ(ctl->WireAnalog("Dev1/ai0", sine), 0);
  ASSERT_EQ(ctl->WireAnalog("Dev2/ai0", sine), 0);
  TaskHandle slave = Task("KordalRT_daq_1");
  ASSERT_EQ(dx.DAQmxCreateAIVoltageChan(slave, "Dev2/ai0", "", DAQmx_Val_RSE, -10, 10, DAQmx_Val_Volts, nullptr), 0);
  ASSERT_EQ(dx.DAQmxCfgSampClkTiming(slave, "/Dev1/ai/SampleClock", 1e6, DAQmx_Val_Falling, DAQmx_Val_ContSamps, 1440),
            0);
  ASSERT_EQ(dx.DAQmxCfgDigEdgeStartTrig(slave, "/Dev1/ai/StartTrigger", DAQmx_Val_Rising), 0);
  TaskHandle master = CrankAngleTask();
  ASSERT_EQ(dx.DAQmxStartTask(slave), 0);
  ctl->AdvanceTime(0.001);  // the master starts later; the slave waits for its start trigger
  ASSERT_EQ(dx.DAQmxStartTask(master), 0);
  std::vector<double> m, s;
  ASSERT_EQ(ReadF64(master, 720, 5.0, &m), 0);
  double after_master = ctl->Now();
  ASSERT_EQ(ReadF64(slave, 720, 5.0, &s), 0);
  EXPECT_EQ(ctl->Now(), after_master);  // the slave's samples were all there
  ASSERT_EQ(m.size(), s.size());
  for (size_t k = 0; k < m.size(); ++k) EXPECT_EQ(m[k], s[k]) << k;
  // Samples on the encoder after the trigger at 360 degrees: sin(360.5 + 0.5 k degrees)
  EXPECT_NEAR(m[179], std::sin(450.0 * kPi / 180.0), 1e-12);
}

TEST_F(Reads, TimeOutWhenTheEngineStops) {
  EngineRig(600);                                // 3600 degrees per second
  ctl->SetSpeedProfile({{1.0, 600}, {1.0, 0}});  // stops at 3600 degrees
  TaskHandle t = Task("t");
  ASSERT_EQ(dx.DAQmxCreateAIVoltageChan(t, "Dev1/ai0", "", DAQmx_Val_RSE, -10, 10, DAQmx_Val_Volts, nullptr), 0);
  ASSERT_EQ(dx.DAQmxCfgSampClkTiming(t, "/Dev1/PFI0", 1e6, DAQmx_Val_Falling, DAQmx_Val_ContSamps, 10000), 0);
  std::vector<double> v;
  EXPECT_EQ(ReadF64(t, 8000, 5.0, &v), DAQmxErrorSamplesNotYetAvailable);  // the read starts the task
  EXPECT_EQ(v.size(), 7200u);  // the samples that came are returned with the time-out
  EXPECT_DOUBLE_EQ(ctl->Now(), 5.0);
  EXPECT_EQ(ReadF64(t, 10, 0.5, &v), DAQmxErrorSamplesNotYetAvailable);
  EXPECT_EQ(v.size(), 0u);
  EXPECT_DOUBLE_EQ(ctl->Now(), 5.5);
  // Waiting for ever on a stopped engine would never return: the virtual clock answers at once.
  EXPECT_EQ(ReadF64(t, 10, DAQmx_Val_WaitInfinitely, &v), DAQmxErrorSamplesNotYetAvailable);
  EXPECT_DOUBLE_EQ(ctl->Now(), 5.5);
  // The engine starts again; the same read completes.
  ctl->SetEngineSpeed(60);
  EXPECT_EQ(ReadF64(t, 10, DAQmx_Val_WaitInfinitely, &v), 0);
  EXPECT_NEAR(ctl->Now(), 5.5 + 5.0 / 360.0, 1e-12);
}

class OnboardClock : public Reads {
 protected:
  void SetUp() override {
    Reads::SetUp();
    ASSERT_EQ(ctl->AddDevice(PresetPcie6351("Dev1", 1)), 0);
    AnalogSignalSpec sine;
    sine.kind = AnalogKind::kSineTime;
    sine.frequency = 1.0;
    ASSERT_EQ(ctl->WireAnalog("Dev1/ai0", sine), 0);
    task = Task("KordalRT_ls_analogue");
    ASSERT_EQ(dx.DAQmxCreateAIVoltageChan(task, "Dev1/ai0", "", DAQmx_Val_RSE, -10, 10, DAQmx_Val_Volts, nullptr), 0);
    ASSERT_EQ(dx.DAQmxCfgSampClkTiming(task, "", 1000.0, DAQmx_Val_Rising, DAQmx_Val_ContSamps, 1000), 0);
    ASSERT_EQ(dx.DAQmxCfgInputBuffer(task, 1000), 0);
  }
  // Sample k of a task started at time 0 is taken at (k + 1) / 1000 s.
  static double At(uint64_t k) { return std::sin(2 * kPi * (k + 1) / 1000.0); }
  TaskHandle task = nullptr;
};

TEST_F(OnboardClock, SamplesAtTheRateFromTheStart) {
  ASSERT_EQ(dx.DAQmxStartTask(task), 0);
  std::vector<double> v;
  ASSERT_EQ(ReadF64(task, 100, 1.0, &v), 0);
  EXPECT_DOUBLE_EQ(ctl->Now(), 0.1);
  for (int k = 0; k < 100; ++k) EXPECT_NEAR(v[k], At(k), 1e-12);
  uInt32 avail = 99;
  EXPECT_EQ(dx.DAQmxGetReadAvailSampPerChan(task, &avail), 0);
  EXPECT_EQ(avail, 0u);
  ctl->AdvanceTime(0.25);
  EXPECT_EQ(dx.DAQmxGetReadAvailSampPerChan(task, &avail), 0);
  EXPECT_EQ(avail, 250u);
  // All available: exactly what has been acquired, without waiting.
  ASSERT_EQ(ReadF64(task, DAQmx_Val_Auto, 1.0, &v), 0);
  EXPECT_EQ(v.size(), 250u);
  EXPECT_NEAR(v[0], At(100), 1e-12);
  EXPECT_DOUBLE_EQ(ctl->Now(), 0.35);
}

TEST_F(OnboardClock, AReaderThatFallsBehindLosesTheOverwrittenSamples) {
  ASSERT_EQ(dx.DAQmxStartTask(task), 0);
  std::vector<double> v;
  ASSERT_EQ(ReadF64(task, 100, 1.0, &v), 0);
  ctl->AdvanceTime(2.0);  // 2000 unread samples in a buffer of 1000
  EXPECT_EQ(ReadF64(task, 100, 1.0, &v), DAQmxErrorSamplesNoLongerAvailable);
  EXPECT_EQ(ReadF64(task, 100, 1.0, &v), DAQmxErrorSamplesNoLongerAvailable);  // until restarted
  ASSERT_EQ(dx.DAQmxStopTask(task), 0);
  ASSERT_EQ(dx.DAQmxStartTask(task), 0);
  EXPECT_EQ(ReadF64(task, 100, 1.0, &v), 0);
}

TEST_F(OnboardClock, OverwritingReadsTakeTheOldestSamplesStillThere) {
  ASSERT_EQ(dx.DAQmxSetReadOverWrite(task, DAQmx_Val_OverwriteUnreadSamps), 0);
  ASSERT_EQ(dx.DAQmxStartTask(task), 0);
  ctl->AdvanceTime(2.5);  // samples 0 .. 2499 acquired, the buffer keeps the last 1000
  std::vector<double> v;
  ASSERT_EQ(ReadF64(task, 10, 1.0, &v), 0);
  for (int k = 0; k < 10; ++k) EXPECT_NEAR(v[k], At(1500 + k), 1e-12);
}

TEST_F(OnboardClock, ReadArrayTooSmall) {
  ASSERT_EQ(dx.DAQmxStartTask(task), 0);
  double small[10];
  int32 read = -1;
  EXPECT_EQ(dx.DAQmxReadAnalogF64(task, 20, 1.0, 0, small, 10, &read, nullptr), DAQmxErrorReadBufferTooSmall);
  EXPECT_EQ(read, 0);
  ctl->AdvanceTime(0.5);
  EXPECT_EQ(dx.DAQmxReadAnalogF64(task, DAQmx_Val_Auto, 1.0, 0, small, 10, &read, nullptr),
            DAQmxErrorReadBufferTooSmall);
}

TEST_F(OnboardClock, FiniteAcquisitionEnds) {
  ASSERT_EQ(dx.DAQmxCfgSampClkTiming(task, "OnboardClock", 1000.0, DAQmx_Val_Rising, DAQmx_Val_FiniteSamps, 50), 0);
  std::vector<double> v;
  ASSERT_EQ(ReadF64(task, DAQmx_Val_Auto, 1.0, &v), 0);
  EXPECT_EQ(v.size(), 50u);
  EXPECT_DOUBLE_EQ(ctl->Now(), 0.05);
  EXPECT_EQ(ReadF64(task, 1, 1.0, &v), DAQmxErrorReadBeyondFinalSample);
}

TEST_F(OnboardClock, GroupByChannelLayout) {
  AnalogSignalSpec level;
  level.value = 3.0;
  ASSERT_EQ(ctl->WireAnalog("Dev1/ai1", level), 0);
  ASSERT_EQ(dx.DAQmxCreateAIVoltageChan(task, "Dev1/ai1", "", DAQmx_Val_RSE, -10, 10, DAQmx_Val_Volts, nullptr), 0);
  double values[8] = {};
  int32 read = 0;
  ASSERT_EQ(dx.DAQmxReadAnalogF64(task, 4, 1.0, DAQmx_Val_GroupByChannel, values, 8, &read, nullptr), 0);
  ASSERT_EQ(read, 4);
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(values[k], At(k), 1e-12);
    EXPECT_EQ(values[4 + k], 3.0);
  }
}

TEST_F(Reads, ThermocoupleUnitsAndRangeClipping) {
  ASSERT_EQ(ctl->AddDevice(PresetNi9213("Mod3", "", 9)), 0);
  AnalogSignalSpec hot;
  hot.value = 100.0;  // degrees Celsius
  ASSERT_EQ(ctl->WireAnalog("Mod3/ai0", hot), 0);
  TaskHandle t = Task("KordalRT_ls_thermocouple");
  ASSERT_EQ(dx.DAQmxCreateAIThrmcplChan(t, "Mod3/ai0:1", "", -40, 1200, DAQmx_Val_DegF, DAQmx_Val_K_Type_TC,
                                        DAQmx_Val_BuiltIn, 25.0, ""),
            0);
  double values[2] = {};
  int32 read = 0;
  ASSERT_EQ(dx.DAQmxReadAnalogF64(t, 1, 1.0, DAQmx_Val_GroupByScanNumber, values, 2, &read, nullptr), 0);
  EXPECT_NEAR(values[0], 212.0, 1e-12);
  EXPECT_NEAR(values[1], 77.0, 1e-12);  // nothing wired: ambient 25 degrees C
  // A voltage outside the channel's limits reads as the limit.
  ASSERT_EQ(ctl->AddDevice(PresetPcie6351("Dev1", 1)), 0);
  AnalogSignalSpec big;
  big.value = 7.5;
  ASSERT_EQ(ctl->WireAnalog("Dev1/ai0", big), 0);
  TaskHandle v = Task("v");
  ASSERT_EQ(dx.DAQmxCreateAIVoltageChan(v, "Dev1/ai0", "", DAQmx_Val_RSE, -5, 5, DAQmx_Val_Volts, nullptr), 0);
  ASSERT_EQ(dx.DAQmxReadAnalogF64(v, 1, 1.0, 0, values, 2, &read, nullptr), 0);
  EXPECT_EQ(values[0], 5.0);
}

TEST_F(Reads, FrequencyCounterMeasuresOnePeriod) {
  ASSERT_EQ(ctl->AddDevice(PresetPcie6351("Dev1", 1)), 0);
  DigitalSignalSpec flow;
  flow.kind = DigitalKind::kSquare;
  flow.frequency = 50.0;
  ASSERT_EQ(ctl->WireDigital("/Dev1/PFI3", flow), 0);
  TaskHandle t = Task("KordalRT_ls_freq_0");
  ASSERT_EQ(dx.DAQmxCreateCIFreqChan(t, "Dev1/ctr1", "", 10.0, 10000.0, DAQmx_Val_Hz, DAQmx_Val_Rising,
                                     DAQmx_Val_LowFreq1Ctr, 0.001, 4, ""),
            0);
  ASSERT_EQ(dx.DAQmxSetCIFreqTerm(t, "Dev1/ctr1", "/Dev1/PFI3"), 0);
  ASSERT_EQ(dx.DAQmxTaskControl(t, DAQmx_Val_Task_Reserve), 0);
  ASSERT_EQ(dx.DAQmxStartTask(t), 0);
  double f = 0;
  ASSERT_EQ(dx.DAQmxReadCounterScalarF64(t, 0.2, &f, nullptr), 0);
  EXPECT_NEAR(f, 50.0, 1e-9);
  EXPECT_NEAR(ctl->Now(), 0.04, 1e-12);  // from the edge after the call to the next one
  // Without a signal no period completes within the time-out.
  ASSERT_EQ(dx.DAQmxStopTask(t), 0);
  ASSERT_EQ(dx.DAQmxSetCIFreqTerm(t, "Dev1/ctr1", "/Dev1/PFI4"), 0);
  ASSERT_EQ(dx.DAQmxStartTask(t), 0);
  EXPECT_EQ(dx.DAQmxReadCounterScalarF64(t, 0.2, &f, nullptr), DAQmxErrorTimeoutExceeded);
  EXPECT_NEAR(ctl->Now(), 0.24, 1e-12);
}

TEST_F(Reads, CdmCounterCountsEncoderPulsesBetweenTriggers) {
  EngineRig(3000);
  TaskHandle t = Task("KordalRT_CDM_Check");
  ASSERT_EQ(dx.DAQmxCreateCICountEdgesChan(t, "Dev1/ctr2", "", DAQmx_Val_Falling, 0, DAQmx_Val_CountUp), 0);
  ASSERT_EQ(dx.DAQmxCfgSampClkTiming(t, "/Dev1/PFI1", 1e6, DAQmx_Val_Falling, DAQmx_Val_ContSamps, 1440), 0);
  ASSERT_EQ(dx.DAQmxSetCICountEdgesTerm(t, "Dev1/ctr2", "/Dev1/PFI0"), 0);
  ASSERT_EQ(dx.DAQmxStartTask(t), 0);
  ctl->AdvanceTime(0.1);  // 5 revolutions
  uInt32 counts[16] = {};
  int32 read = 0;
  ASSERT_EQ(dx.DAQmxReadCounterU32(t, DAQmx_Val_Auto, 0.0, counts, 16, &read, nullptr), 0);
  ASSERT_EQ(read, 5);
  EXPECT_EQ(counts[0], 720u);  // the encoder edges after the start up to the trigger at 360
  for (int k = 1; k < read; ++k) EXPECT_EQ(counts[k] - counts[k - 1], 720u);
}

TEST_F(Reads, DigitalAndAnalogueOutputsKeepTheirHistory) {
  ASSERT_EQ(ctl->AddDevice(PresetPcie6351("Dev1", 1)), 0);
  TaskHandle d = Task("KordalRT_DO");
  ASSERT_EQ(dx.DAQmxCreateDOChan(d, "/Dev1/port0/line0", "", DAQmx_Val_ChanForAllLines), 0);
  ASSERT_EQ(dx.DAQmxCreateDOChan(d, "/Dev1/port0/line3", "", DAQmx_Val_ChanForAllLines), 0);
  uInt8 lines[2] = {1, 0};
  int32 written = 0;
  ASSERT_EQ(dx.DAQmxWriteDigitalLines(d, 1, 1, 1.0, DAQmx_Val_GroupByChannel, lines, &written, nullptr), 0);
  EXPECT_EQ(written, 1);
  ctl->AdvanceTime(0.5);
  uInt32 words[2] = {0, 8};  // line3 is bit 3 of its port
  ASSERT_EQ(dx.DAQmxWriteDigitalU32(d, 1, 1, 1.0, DAQmx_Val_GroupByChannel, words, &written, nullptr), 0);
  std::vector<TimedValue> h0 = ctl->OutputHistory("/Dev1/port0/line0");
  ASSERT_EQ(h0.size(), 2u);
  EXPECT_EQ(h0[0].time, 0.0);
  EXPECT_EQ(h0[0].value, 1.0);
  EXPECT_EQ(h0[1].time, 0.5);
  EXPECT_EQ(h0[1].value, 0.0);
  double state = -1;
  ASSERT_TRUE(ctl->OutputValue("Dev1/port0/line3", &state));
  EXPECT_EQ(state, 1.0);

  TaskHandle a = Task("KordalRT_AO");
  ASSERT_EQ(dx.DAQmxCreateAOVoltageChan(a, "Dev1/ao0", "", -10, 10, DAQmx_Val_Volts, ""), 0);
  double out = 12.5;
  ASSERT_EQ(dx.DAQmxWriteAnalogF64(a, 1, 1, 1.0, DAQmx_Val_GroupByChannel, &out, &written, nullptr), 0);
  ASSERT_TRUE(ctl->OutputValue("Dev1/ao0", &state));
  EXPECT_EQ(state, 10.0);
  // Reading a DO task, or writing an AI task, does not fit the task.
  EXPECT_EQ(dx.DAQmxWriteAnalogF64(d, 1, 1, 1.0, 0, &out, &written, nullptr), DAQmxErrorChanTypeMismatch);
}

}  // namespace
}  // namespace nisim_test
