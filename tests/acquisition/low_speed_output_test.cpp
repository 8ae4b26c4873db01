// The low-speed output thread on the simulated NI-DAQmx driver: alarm lines with their hold
// time and a shared line, an analogue output scaled from a per-cycle source, the outputs'
// rest at a run's end, a refused zero divisor, and the chassis LEDs.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "acquisition/ls_output_thread.h"
#include "daq/alarm_records.h"
#include "daq/records.h"
#include "tests/acquisition/acquisition_fixture.h"
#include "tests/daq/ni_fixture.h"

namespace {

using acquisition_test::AcquisitionTest;
using kordal::acquisition::LSOutputThread;
using kordal::acquisition::OutputVolts;

TEST(OutputScaling, LimitedToTenVolts) {
  EXPECT_EQ(OutputVolts(12.0f, 2.0f, 0.5f), 10.0);  // 20 V limited
  EXPECT_EQ(OutputVolts(0.0f, 2.0f, 0.5f), -4.0);
  EXPECT_EQ(OutputVolts(-30.0f, 0.0f, 1.0f), -10.0);
}

class FakeLeds : public kordal::acquisition::ChassisLeds {
 public:
  uint32_t LedCount() const override { return 2; }
  bool SetLed(uint32_t index, int32_t state) override {
    std::lock_guard lock(mutex_);
    calls_.emplace_back(index, state);
    return true;
  }
  std::vector<std::pair<uint32_t, int32_t>> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<uint32_t, int32_t>> calls_;
};

class LowSpeedOutputTest : public AcquisitionTest {
 protected:
  void SetUp() override {
    AcquisitionTest::SetUp();
    ASSERT_TRUE(daq_test::BindSimulatedDriver());
    sim_ = daq_test::SimulatorControl();
    ASSERT_NE(sim_, nullptr);
    sim_->Reset();
    ASSERT_EQ(sim_->AddDevice(kordal::nisim::PresetPcie6351("Dev1", 0xD1)), 0);
  }
  void TearDown() override {
    if (HasFailure())
      for (const std::string& line : log_.Entries()) std::printf("  log: %s\n", line.c_str());
    if (sim_ != nullptr) sim_->Reset();
    AcquisitionTest::TearDown();
  }
  AlarmDefinition* AddLineAlarm(int32_t number, const char* line) {
    AlarmDefinition* alarm = AddAlarm(&daq(), number, ALARM_DIGITAL_OUTPUT);
    if (alarm == nullptr) std::abort();
    std::snprintf(alarm->digital_output.physical_channel, sizeof alarm->digital_output.physical_channel, "%s", line);
    alarm->digital_alarm_value = 1.0f;
    alarm->digital_normal_value = 0.0f;
    alarm->digital_hold_time = 100.0f;
    alarm->state = ALARM_OK;
    alarm->digital_state = 1;
    return alarm;
  }
  LSChannel* AddOutput(const char* name, const char* physical, const char* source, std::vector<float> c) {
    LSChannel* o = kordal::daq::NewRecord<LSChannel>();
    if (o == nullptr) std::abort();
    std::snprintf(o->name, sizeof o->name, "%s", name);
    std::snprintf(o->physical_channel, sizeof o->physical_channel, "%s", physical);
    std::snprintf(o->source_channel_name, sizeof o->source_channel_name, "%s", source);
    o->type = CHANNEL_LS_DAQ;
    o->input_kind = 1;
    o->range = 1;
    o->source_kind = CAN_SOURCE_RAW_CHANNEL;
    o->coefficient_count = static_cast<uint32_t>(c.size());
    for (size_t k = 0; k < c.size(); ++k) o->coefficients[k] = c[k];
    kordal::daq::AppendRecord(&daq().ls_output_channels, o);
    return o;
  }
  double Output(const std::string& channel) {
    double value = -99.0;
    sim_->OutputValue(channel, &value);
    return value;
  }
  // Waits (real time) for the thread's next passes.
  template <class Done>
  bool Until(Done done) {
    for (int i = 0; i < 20000; ++i) {
      if (done()) return true;
      ls_output_.notify_all();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }

  kordal::nisim::Control* sim_ = nullptr;
  std::mutex ls_output_mutex_;
};

TEST_F(LowSpeedOutputTest, AlarmLinesAnalogueOutputsAndLeds) {
  AddPressure("CYLPR1", 1, 0.0f);
  LSChannel* ls = kordal::daq::NewRecord<LSChannel>();  // a per-cycle source
  std::snprintf(ls->name, sizeof ls->name, "OILT");
  ls->input_kind = LS_ANALOGUE;
  kordal::daq::AppendRecord(&daq().ls_input_channels, ls);
  AddOutput("AO0", "/Dev1/ao0", "OILT", {2.0f, 0.5f});
  AddOutput("AO1", "/Dev1/ao1", "OILT", {2.0f, 0.0f});  // a zero divisor is refused
  AlarmDefinition* first = AddLineAlarm(1, "/Dev1/port1/line0");
  AlarmDefinition* second = AddLineAlarm(2, "/Dev1/port1/line0");  // the same line
  ASSERT_TRUE(Build());
  daq().vendor = VENDOR_NIDAQMX;
  daq().nidaqmx_loaded = 1;
  daq().wait_timeout = 2000;
  daq().chassis_led_state[0] = 1;
  const uint32_t oilt = daq().analogue_count;
  file()->channels[oilt].data[2] = 12.0f;

  acquisition_test::VirtualClock clock;  // moved by the test alone: the thread does not sleep
  FakeLeds leds;
  {
    LSOutputThread thread(&daq(), &ls_output_, &ls_output_mutex_, &sink_, &leds);
    ASSERT_TRUE(thread.Create());
    ASSERT_TRUE(thread.Run());
    ASSERT_TRUE(Until([&] { return daq().alarm_outputs_ready.load() == 1; }));
    ASSERT_TRUE(Until([&] { return sim_->Tasks().size() == 2u; }));
    std::vector<kordal::nisim::TaskInfo> tasks = sim_->Tasks();
    ASSERT_EQ(tasks.size(), 2u);
    for (const auto& t : tasks) {
      if (t.name == "KordalRT_DO") {
        EXPECT_EQ(t.channels.size(), 1u);  // one channel for the shared line
      }
    }
    EXPECT_TRUE(Until([&] { return log_.Contains("LS Channel AO1: Scaling divisor c1 is zero"); }));

    // A run with the source's third cycle analysed.
    daq().analysed_counts[oilt] = 3;
    daq().daq_status = DAQ_RUNNING;
    ASSERT_TRUE(Until([&] { return Output("Dev1/ao0") == 10.0; }));  // (12 - 2) / 0.5 limited
    EXPECT_EQ(Output("Dev1/ao1"), 0.0);
    file()->channels[oilt].data[3] = 0.0f;
    daq().analysed_counts[oilt] = 4;
    ASSERT_TRUE(Until([&] { return Output("Dev1/ao0") == -4.0; }));

    // The second alarm fires for one pass: the shared line shows the alarm value and keeps it
    // for the hold time after the alarm has cleared. The thread's clock moves only when the
    // test moves it; a new analogue value shows that a pass ran.
    {
      std::lock_guard lock(daq().config_mutex);
      second->state = ALARM_FAILED;
    }
    ASSERT_TRUE(Until([&] { return Output("/Dev1/port1/line0") == 1.0; }));
    {
      std::lock_guard lock(daq().config_mutex);
      second->state = ALARM_OK;
    }
    acquisition_test::VirtualClock::Sleep(99'999);
    file()->channels[oilt].data[4] = 4.0f;
    daq().analysed_counts[oilt] = 5;
    ASSERT_TRUE(Until([&] { return Output("Dev1/ao0") == 4.0; }));
    EXPECT_EQ(Output("/Dev1/port1/line0"), 1.0) << "held until 100 ms after the alarm";
    acquisition_test::VirtualClock::Sleep(1);
    ASSERT_TRUE(Until([&] { return Output("/Dev1/port1/line0") == 0.0; }));
    EXPECT_EQ(first->digital_state, 1u);

    // The LED word the display thread sets reaches the chassis.
    daq().chassis_led_state[1] = 8;
    ASSERT_TRUE(Until([&] {
      for (const auto& call : leds.calls())
        if (call == std::pair<uint32_t, int32_t>{1, 8}) return true;
      return false;
    }));

    // The run ends: the analogue outputs rest at 0 V at once.
    daq().daq_status = DAQ_OFFLINE;
    ASSERT_TRUE(Until([&] { return Output("Dev1/ao0") == 0.0; }));
    thread.Delete();
    ASSERT_TRUE(thread.WaitForEnd(std::chrono::seconds(20)));
  }
  EXPECT_EQ(daq().state_ls_output.load(), static_cast<uint32_t>(THREAD_DONE));
  EXPECT_TRUE(sim_->Tasks().empty());
  const auto calls = leds.calls();
  ASSERT_GE(calls.size(), 4u);
  EXPECT_EQ(calls.front(), (std::pair<uint32_t, int32_t>{0, 1}));
  EXPECT_EQ(calls[calls.size() - 2], (std::pair<uint32_t, int32_t>{0, 0}));  // both off at the end
  EXPECT_EQ(calls.back(), (std::pair<uint32_t, int32_t>{1, 0}));
  EXPECT_TRUE(sink_.boxes().empty());
}

TEST_F(LowSpeedOutputTest, WithoutTheDriverOnlyTheLedsAreServed) {
  AddPressure("CYLPR1", 1, 0.0f);
  AddLineAlarm(1, "/Dev1/port1/line0");
  ASSERT_TRUE(Build());
  daq().nidaqmx_loaded = 0;
  FakeLeds leds;
  {
    LSOutputThread thread(&daq(), &ls_output_, &ls_output_mutex_, &sink_, &leds);
    ASSERT_TRUE(thread.Create());
    ASSERT_TRUE(thread.Run());
    ASSERT_TRUE(Until([&] { return daq().alarm_outputs_ready.load() == 1; }));
    daq().ls_output_reconfigure = 1;
    ASSERT_TRUE(Until([&] { return daq().ls_output_reconfigure.load() == 0; }));
    thread.Delete();
    ASSERT_TRUE(thread.WaitForEnd(std::chrono::seconds(20)));
  }
  EXPECT_TRUE(sim_->Tasks().empty());
  EXPECT_TRUE(sim_->CallLog().empty());
}

}  // namespace
