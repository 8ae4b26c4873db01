// The low-speed input thread: the store and fill rules of one slot, calibration and CAN
// values, a whole run beside the acquisition thread on the simulated back-end, and a run on
// the simulated NI-DAQmx driver whose segments the test plays.
#include <gtest/gtest.h>

#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "acquisition/counter_thread.h"
#include "acquisition/daq_thread.h"
#include "acquisition/hand_over.h"
#include "acquisition/ls_input_thread.h"
#include "daq/records.h"
#include "tests/acquisition/acquisition_fixture.h"
#include "tests/daq/ni_fixture.h"

namespace {

using acquisition_test::AcquisitionTest;
using acquisition_test::VirtualClock;
using kordal::acquisition::CalibratedValue;
using kordal::acquisition::CANSlotValue;
using kordal::acquisition::CounterFilterWidth;
using kordal::acquisition::DAQThread;
using kordal::acquisition::LSInputThread;
using kordal::acquisition::StoreCycleValue;

// ---- The store of one slot ------------------------------------------------------------

struct StoreCase {
  const char* what;
  uint32_t acquired, reference;
  bool zero_fill;
  std::vector<float> expected;  // ring of 6 cycles, 9 where nothing was written
  uint32_t count;
};

class StoreTest : public ::testing::TestWithParam<StoreCase> {};

TEST_P(StoreTest, FillsAndStores) {
  const StoreCase& c = GetParam();
  std::vector<float> ring(6, 9.0f);
  if (c.acquired > 0) ring[c.acquired - 1] = 4.0f;  // the slot's last value
  EXPECT_EQ(StoreCycleValue(ring.data(), 6, c.acquired, c.reference, 7.0f, c.zero_fill), c.count) << c.what;
  EXPECT_EQ(ring, c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Rules, StoreTest,
    ::testing::Values(StoreCase{"first value fills the earlier cycles with itself", 0, 3, false, {7, 7, 7, 7, 9, 9}, 4},
                      StoreCase{"first value at the reference's first count", 0, 0, false, {7, 9, 9, 9, 9, 9}, 1},
                      StoreCase{"missed cycles get the last value", 2, 4, false, {9, 4, 4, 4, 7, 9}, 5},
                      StoreCase{"missed cycles get zero when asked", 2, 4, true, {9, 4, 0, 0, 7, 9}, 5},
                      StoreCase{"no cycle missed", 3, 3, false, {9, 9, 4, 7, 9, 9}, 4},
                      StoreCase{"fill wraps at the ring's end", 5, 1, false, {4, 7, 9, 9, 4, 4}, 2},
                      StoreCase{"a whole ring goes to ring cycle 0 with count 1", 5, 6, false, {7, 9, 9, 9, 4, 4}, 1},
                      StoreCase{"the first value at a whole ring fills the ring", 0, 6, false, {7, 7, 7, 7, 7, 7}, 1}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(StoreRules, NothingWithoutARing) {
  float value = 1.0f;
  EXPECT_EQ(StoreCycleValue(nullptr, 6, 2, 3, 5.0f, false), 2u);
  EXPECT_EQ(StoreCycleValue(&value, 0, 2, 3, 5.0f, false), 2u);
  EXPECT_EQ(value, 1.0f);
}

TEST(Calibration, PolynomialOfUpToTenCoefficients) {
  LSChannel c{};
  c.coefficient_count = 0;
  EXPECT_EQ(CalibratedValue(c, 3.5f), 3.5f);  // no coefficients: no calibration
  c.coefficient_count = 3;
  c.coefficients[0] = 1.0f;
  c.coefficients[1] = 2.0f;
  c.coefficients[2] = 0.5f;
  EXPECT_FLOAT_EQ(CalibratedValue(c, 2.0f), 1.0f + 4.0f + 2.0f);
  c.coefficient_count = 14;  // only ten are stored and used
  for (uint32_t k = 0; k < kLSCoefficients; ++k) c.coefficients[k] = 1.0f;
  EXPECT_FLOAT_EQ(CalibratedValue(c, 2.0f), 1023.0f);
}

TEST(CANValues, AgeAndRange) {
  const int64_t now = 10'000'000;
  EXPECT_EQ(CANSlotValue(12.5, now - 1'499'000, now), 12.5f);
  EXPECT_EQ(CANSlotValue(12.5, now - 1'500'000, now), 0.0f);  // 1500 ms old
  EXPECT_EQ(CANSlotValue(12.5, 0, now), 0.0f);                // never received
  EXPECT_EQ(CANSlotValue(1e300, now, now), FLT_MAX);
  EXPECT_EQ(CANSlotValue(-1e300, now, now), -FLT_MAX);
}

TEST(CounterFilter, WidthsByProductCategory) {
  EXPECT_EQ(CounterFilterWidth(14637, 1), 1.125e-7);
  EXPECT_EQ(CounterFilterWidth(14658, 2), 6.4e-6);
  EXPECT_EQ(CounterFilterWidth(14659, 3), 0.00256);
  EXPECT_EQ(CounterFilterWidth(14643, 1), 1.25e-7);
  EXPECT_EQ(CounterFilterWidth(14643, 7), 6.425e-6);  // any other setting is the second width
  EXPECT_EQ(CounterFilterWidth(15858, 1), 9e-8);
  EXPECT_EQ(CounterFilterWidth(15858, 2), 5.12e-6);
  EXPECT_EQ(CounterFilterWidth(14643, 0), 0.0);
  EXPECT_EQ(CounterFilterWidth(12345, 1), 0.0);  // no filter on other categories
}

// ---- Runs -----------------------------------------------------------------------------

class LowSpeedRunTest : public AcquisitionTest {
 protected:
  void TearDown() override {
    if (HasFailure()) {
      for (const std::string& line : log_.Entries()) std::printf("  log: %s\n", line.c_str());
      for (const std::string& box : sink_.BoxTexts()) std::printf("  box: %s\n", box.c_str());
    }
    AcquisitionTest::TearDown();
  }
  LSChannel* AddInput(const char* name, uint32_t kind, std::vector<float> coefficients, const char* physical = "",
                      const char* counter = "", uint32_t segment = 0) {
    LSChannel* c = kordal::daq::NewRecord<LSChannel>();
    if (c == nullptr) std::abort();
    std::snprintf(c->name, sizeof c->name, "%s", name);
    c->input_kind = kind;
    c->type = CHANNEL_LS_DAQ;
    c->coefficient_count = static_cast<uint32_t>(coefficients.size());
    for (size_t k = 0; k < coefficients.size() && k < kLSCoefficients; ++k) c->coefficients[k] = coefficients[k];
    std::snprintf(c->physical_channel, sizeof c->physical_channel, "%s", physical);
    std::snprintf(c->physical_channel2, sizeof c->physical_channel2, "%s", counter);
    c->segment = segment;
    c->range = 1;
    c->terminal_config = TERMINAL_RSE;
    kordal::daq::AppendRecord(&daq().ls_input_channels, c);
    return c;
  }
  CANInputChannel* AddCAN(const char* name) {
    CANInputChannel* c = kordal::daq::NewRecord<CANInputChannel>();
    if (c == nullptr) std::abort();
    std::snprintf(c->name, sizeof c->name, "%s", name);
    kordal::daq::AppendRecord(&daq().can_input_channels, c);
    return c;
  }
  uint32_t FirstLowSpeedSlot() { return daq().analogue_count + daq().digital_count + daq().vision_count; }
  const float* SlotData(uint32_t slot) { return file()->channels[slot].data; }
};

// The low-speed thread beside a whole acquisition on the simulated back-end: every slot
// gets its simulated value for every ring cycle, and the thread ends with the run.
TEST_F(LowSpeedRunTest, SimulatedValuesEveryCycleBesideTheAcquisition) {
  AddPressure("CYLPR1", 1, 0.0f);
  AddInput("LSAI", LS_ANALOGUE, {1.0f, 2.0f});
  AddInput("LSDI", LS_DIGITAL, {});                            // no coefficients: the value stands
  AddInput("LSTC", LS_THERMOCOUPLE, {0.0f, 1.0f}, "", "", 7);  // segment beyond the cycle's four
  AddInput("FREQ", LS_FREQUENCY, {0.0f, 1.0f});
  CANInputChannel* can = AddCAN("CANV");
  can->signal.last_value = 42.0;
  ASSERT_TRUE(Build());
  daq().ls_tasks_configured = 0;
  daq().state_ls_input = THREAD_INITIALISING;
  const uint32_t ring = daq().cycles + daq().buffer_cycles;
  const uint32_t first = FirstLowSpeedSlot();

  {
    VirtualClock clock;
    // The CAN input thread's latest value stays fresh: restamp it at every sleep.
    VirtualClock::step() = [can](uint64_t) {
      std::atomic_ref<uint64_t>(can->message.last_receive).store(static_cast<uint64_t>(get_microseconds64()));
    };
    LSInputThread ls(&sink_, &daq(), daq().ls_condition);
    ASSERT_TRUE(ls.Run(daq().priority_ls_input));
    DAQThread acquisition(&sink_, &daq());
    ASSERT_TRUE(acquisition.Run(daq().priority_daq));
    EXPECT_TRUE(WaitFor([&] { return kordal::acquisition::PublishedCycles(daq(), first + 4) >= 2u * ring; }));
    daq().daq_status.exchange(DAQ_FINISHING);
    acquisition.Wait();
    kordal::acquisition::WakeAllConsumers(&daq());
    ls.Wait();
  }

  EXPECT_EQ(daq().state_ls_input.load(), static_cast<uint32_t>(THREAD_DONE));
  EXPECT_EQ(daq().stop_request.load(), 0u);
  EXPECT_TRUE(sink_.boxes().empty());
  EXPECT_TRUE(log_.Contains("wxLSInputThread: Found zero reference channel as 0"));
  EXPECT_TRUE(
      log_.Contains("wxLSInputThread: LS DAQ Channel LSTC modified segment to zero as only 4 segments per cycle"));
  EXPECT_TRUE(log_.Contains("Finishing wxLSInputThread thread"));
  for (uint32_t cycle = 0; cycle < ring; ++cycle) {
    EXPECT_EQ(SlotData(first)[cycle], 11.0f) << cycle;     // 1 + 2 x 5.0
    EXPECT_EQ(SlotData(first + 1)[cycle], 1.0f) << cycle;  // digital 1 stays 1
    EXPECT_EQ(SlotData(first + 2)[cycle], 25.0f) << cycle;
    // The simulated count runs 1, 2, ... from the counter's first reading (0 before it).
    EXPECT_EQ(SlotData(first + 3)[cycle], std::floor(SlotData(first + 3)[cycle])) << cycle;
    EXPECT_LE(SlotData(first + 3)[cycle], 1000.0f) << cycle;
    EXPECT_EQ(SlotData(first + 4)[cycle], 42.0f) << cycle;
  }
}

// Ends the run when a test leaves early, so that the thread it started can be joined.
struct EndRunOnExit {
  explicit EndRunOnExit(DAQStructure& daq) : daq_(daq) {}
  ~EndRunOnExit() {
    if (daq_.daq_status.load() == DAQ_RUNNING || daq_.daq_status.load() == DAQ_STARTING) {
      daq_.daq_tasks_configured = 1;
      daq_.daq_status = DAQ_FINISHING;
    }
    if (daq_.ls_condition != nullptr) daq_.ls_condition->notify_all();
  }
  DAQStructure& daq_;
};

class LowSpeedNITest : public LowSpeedRunTest {
 protected:
  void SetUp() override {
    LowSpeedRunTest::SetUp();
    ASSERT_TRUE(daq_test::BindSimulatedDriver());
    sim_ = daq_test::SimulatorControl();
    ASSERT_NE(sim_, nullptr);
    sim_->Reset();
    ASSERT_EQ(sim_->AddDevice(kordal::nisim::PresetPcie6351("Dev1", 0xD1)), 0);
  }
  void TearDown() override {
    if (sim_ != nullptr) sim_->Reset();
    LowSpeedRunTest::TearDown();
  }

  // Plays the acquisition thread: publishes the zero-reference slot's newest cycle and wakes
  // the low-speed thread, then waits until slot `watch` holds the cycle being acquired (the
  // one after the published one).
  bool PlayCycle(uint32_t count, uint32_t watch) {
    sim_->AdvanceTime(0.05);
    daq().segment = 0;
    kordal::acquisition::SetChannelSegment(&daq(), 0, count, true);
    for (int i = 0; i < 20000; ++i) {
      daq().ls_condition->notify_all();
      if (daq().acquired_counts[watch].load() == count + 1) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  kordal::nisim::Control* sim_ = nullptr;
};

TEST_F(LowSpeedNITest, TasksCountersAndValuesOnTheDriver) {
  using namespace kordal::nisim;
  AnalogSignalSpec volts;
  volts.kind = AnalogKind::kConstant;
  volts.value = 2.5;
  ASSERT_EQ(sim_->WireAnalog("Dev1/ai4", volts), 0);
  DigitalSignalSpec high;
  high.kind = DigitalKind::kConstant;
  high.level = true;
  ASSERT_EQ(sim_->WireDigital("Dev1/port0/line3", high), 0);
  DigitalSignalSpec square;
  square.kind = DigitalKind::kSquare;
  square.frequency = 250.0;
  ASSERT_EQ(sim_->WireDigital("/Dev1/PFI3", square), 0);

  AddPressure("CYLPR1", 1, 0.0f);
  AddInput("LSAI", LS_ANALOGUE, {1.0f, 2.0f}, "Dev1/ai4");
  AddInput("LSDI", LS_DIGITAL, {}, "Dev1/port0/line3");
  AddInput("FREQ", LS_FREQUENCY, {0.0f, 0.5f}, "/Dev1/PFI3", "Dev1/ctr1");
  ASSERT_TRUE(Build());
  daq().vendor = VENDOR_NIDAQMX;
  daq().nidaqmx_loaded = 1;
  daq().ls_tasks_configured = 0;
  daq().daq_tasks_configured = 0;
  daq().state_ls_input = THREAD_INITIALISING;
  daq().wait_timeout = 2000;
  const uint32_t first = FirstLowSpeedSlot();

  LSInputThread ls(&sink_, &daq(), daq().ls_condition);
  EndRunOnExit end_run(daq());
  ASSERT_TRUE(ls.Run(0));
  ASSERT_TRUE(WaitFor([&] { return daq().ls_tasks_configured.load() == 1; }));
  // The tasks are committed, not started, until the acquisition's tasks are configured.
  std::vector<TaskInfo> tasks = sim_->Tasks();
  auto find = [&](const std::string& name) -> const TaskInfo* {
    for (const TaskInfo& t : tasks)
      if (t.name == name) return &t;
    return nullptr;
  };
  const TaskInfo* analogue = find("KordalRT_ls_analogue");
  ASSERT_NE(analogue, nullptr);
  EXPECT_FALSE(analogue->running);
  EXPECT_EQ(analogue->rate, 1000.0);
  EXPECT_EQ(analogue->input_buffer, 1000u);
  ASSERT_EQ(analogue->channels.size(), 1u);
  EXPECT_EQ(analogue->channels[0].minimum, -10.0);
  std::string overwrite;
  EXPECT_TRUE(sim_->TaskProperty("KordalRT_ls_analogue", "", "Read.OverWrite", &overwrite));
  ASSERT_NE(find("KordalRT_ls_digital"), nullptr);
  ASSERT_NE(find("KordalRT_ls_freq_0"), nullptr);
  EXPECT_EQ(find("KordalRT_ls_thermocouple"), nullptr);

  daq().daq_tasks_configured = 1;
  ASSERT_TRUE(WaitFor([&] { return daq().state_ls_input.load() == THREAD_RUNNING; }));
  // Samples are there before the first pass, which already stores at ring cycle 0.
  sim_->AdvanceTime(0.05);
  daq().daq_status = DAQ_RUNNING;
  for (uint32_t count = 1; count <= 8; ++count) ASSERT_TRUE(PlayCycle(count, first + 2)) << count;
  daq().daq_status = DAQ_FINISHING;
  daq().ls_condition->notify_all();
  ls.Wait();

  EXPECT_TRUE(sink_.boxes().empty());
  EXPECT_EQ(daq().stop_request.load(), 0u);
  EXPECT_EQ(daq().state_ls_input.load(), static_cast<uint32_t>(THREAD_DONE));
  EXPECT_TRUE(sim_->Tasks().empty());  // every task cleared, the counter's included
  // The counter reads 250 Hz once a period has passed within its read time-out, else 0 Hz
  // (how the driver's virtual time meets the reads is not fixed here); its channel halves it.
  for (uint32_t cycle = 0; cycle <= 8; ++cycle) {
    const float f = SlotData(first + 2)[cycle];
    EXPECT_TRUE(f == 0.0f || std::fabs(f - 125.0f) < 0.01f) << cycle << ": " << f;
  }
  bool counter_read = false;
  for (const kordal::nisim::CallRecord& call : sim_->CallLog())
    counter_read = counter_read || (call.function == "DAQmxReadCounterScalarF64" && call.task == "KordalRT_ls_freq_0");
  EXPECT_TRUE(counter_read);
  for (uint32_t cycle = 0; cycle < 8; ++cycle) {
    EXPECT_FLOAT_EQ(SlotData(first)[cycle], 6.0f) << cycle;  // 1 + 2 x 2.5 V
    EXPECT_EQ(SlotData(first + 1)[cycle], 1.0f) << cycle;
  }
}

TEST_F(LowSpeedNITest, AFailingCounterStopsTheAcquisitionWithItsMessage) {
  using namespace kordal::nisim;
  AddPressure("CYLPR1", 1, 0.0f);
  AddInput("FREQ", LS_FREQUENCY, {0.0f, 1.0f}, "/Dev1/PFI3", "Dev1/ctr1");
  ASSERT_TRUE(Build());
  daq().vendor = VENDOR_NIDAQMX;
  daq().nidaqmx_loaded = 1;
  daq().ls_tasks_configured = 0;
  daq().daq_tasks_configured = 1;
  daq().state_ls_input = THREAD_INITIALISING;
  daq().wait_timeout = 2000;
  FaultSpec fault;
  fault.function = "DAQmxCreateCIFreqChan";
  fault.status = -200220;
  sim_->AddFault(fault);

  LSInputThread ls(&sink_, &daq(), daq().ls_condition);
  EndRunOnExit end_run(daq());
  ASSERT_TRUE(ls.Run(0));
  // The counter's commit flag is set by its failure: no 10 s wait.
  ASSERT_TRUE(WaitFor([&] { return daq().ls_tasks_configured.load() == 1; }, 5));
  EXPECT_TRUE(WaitFor([&] { return daq().stop_request.load() == 1; }, 5));
  daq().daq_status = DAQ_RUNNING;
  daq().ls_condition->notify_all();
  ls.Wait();
  const std::vector<std::string> boxes = sink_.BoxTexts();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("\nCounter Task: KordalRT_ls_freq_0"), std::string::npos) << boxes[0];
  EXPECT_FALSE(log_.Contains("timed out waiting for counter threads to commit"));
  EXPECT_EQ(daq().state_ls_input.load(), static_cast<uint32_t>(THREAD_DONE));
}

}  // namespace
