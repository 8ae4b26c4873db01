// Scenario files: a rig described in text, and the messages of bad lines.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "sim_fixture.h"
#include "tests/support/build_paths.h"

namespace nisim_test {
namespace {

using namespace kordal::nisim;

// Turns scenario text into a simulated rig and checks the result through the driver's entry points
// and the simulator's control. The fixture resets the control before a test body runs, so the rigs
// do not mix. A good rig must come back as devices, signals, engine speed and faults, while a bad
// line must stop the load with its number and reason. The environment test stands outside the
// fixture, because it needs a process in which the simulator has not started.
constexpr const char* kRig = R"(# a 4-cylinder test cell
time virtual
driver version=22.5.1
device name=Dev1 preset="PCIe-6351" serial=0x01A2B3C4
device name=cDAQ1 preset="cDAQ-9178" serial=77
device name=cDAQ1Mod1 preset="NI 9215" chassis=cDAQ1 serial=78
device name=Odd type="Custom 1" category=14643 number=29295 ai=2 ai_rate=250e3 ranges=-5:5 ports=4 port_clock=0 ci_size=24
engine angle=0 rpm=3000
wire /Dev1/PFI0 encoder pulses=720
wire /Dev1/PFI1 trigger angle=0 mode=1
wire Dev1/port0/line0 wheel teeth=60 missing=2 angle=90 edge=falling
wire Dev1/ai0 pressure tdc=0 firing=0 slope=20
wire Dev1/ai1 digital encoder pulses=36 low=0 high=5
wire Dev1/ai2 table values=0,1,2,3 shift=0
fault function=DAQmxStartTask nth=2 status=-88705
)";

class Scenario : public SimTest {};

TEST_F(Scenario, ARigFromText) {
  std::string error;
  ASSERT_EQ(ctl->LoadScenarioText(kRig, &error), 0) << error;
  char names[256] = {};
  ASSERT_EQ(dx.DAQmxGetSysDevNames(names, sizeof names), 0);
  EXPECT_STREQ(names, "Dev1, cDAQ1, cDAQ1Mod1, Odd");
  uInt32 serial = 0, version = 0, size = 0;
  EXPECT_EQ(dx.DAQmxGetDevSerialNum("Dev1", &serial), 0);
  EXPECT_EQ(serial, 0x01A2B3C4u);
  EXPECT_EQ(dx.DAQmxGetSysNIDAQUpdateVersion(&version), 0);
  EXPECT_EQ(version, 1u);
  // The scenario gives Odd a ci_size but no counters, so the query is refused instead of returning
  // 24.
  EXPECT_EQ(dx.DAQmxGetDevCIMaxSize("Odd", &size), DAQmxErrorAttrNotSupported);  // no counters
  char type[64] = {};
  EXPECT_EQ(dx.DAQmxGetDevProductType("Odd", type, sizeof type), 0);
  EXPECT_STREQ(type, "Custom 1");
  // Starts at 1 so that an output left untouched cannot pass for the 0 that port_clock=0 asks for.
  bool32 clock = 1;
  EXPECT_EQ(dx.DAQmxGetPhysicalChanDISampClkSupported("Odd/port0/line3", &clock), 0);
  EXPECT_EQ(clock, 0u);
  EXPECT_EQ(ctl->EngineSpeedAt(1.0), 3000.0);
  double bar = 0;
  ASSERT_TRUE(ctl->SignalValue("Dev1/ai0", 720.0, 0.0, &bar));
  // 720 degrees is one four-stroke cycle after the TDC at 0, so it is again a firing TDC. The
  // expected value is about 20.89, and slope=20 does not scale it.
  EXPECT_NEAR(bar, std::pow(10.0, 1.32), 1e-12);

  // The crank-angle signals reach a task: the digital encoder on ai1 reads 5 V when high.
  TaskHandle t = Task("t");
  ASSERT_EQ(dx.DAQmxCreateAIVoltageChan(t, "Dev1/ai1:2", "", DAQmx_Val_RSE, -10, 10, DAQmx_Val_Volts, nullptr), 0);
  // The 720 pulse encoder clocks the task, one sample per half degree. Sample k lies at (k + 1) /
  // 2 degrees, so index 8 is 4.5 degrees and index 19 is 10.
  ASSERT_EQ(dx.DAQmxCfgSampClkTiming(t, "/Dev1/PFI0", 1e6, DAQmx_Val_Falling, DAQmx_Val_ContSamps, 1000), 0);
  EXPECT_EQ(dx.DAQmxStartTask(t), 0);
  // 20 scans of two channels. Grouping by scan puts ai1 at v[2 * k] and ai2 at v[2 * k + 1].
  double v[40] = {};
  int32 read = 0;
  ASSERT_EQ(dx.DAQmxReadAnalogF64(t, 20, 1.0, DAQmx_Val_GroupByScanNumber, v, 40, &read, nullptr), 0);
  EXPECT_EQ(v[2 * 8], 0.0);                               // 4.5 degrees: first half of a 10 degree period, low
  EXPECT_EQ(v[2 * 9], 5.0);                               // 5 degrees: the rising edge, high
  // Four values over 720 degrees stand 180 apart and begin 360 before TDC, so angle 0 falls on the
  // third value, 2. Ten degrees later the line towards 3 has risen by 10 / 180.
  EXPECT_NEAR(v[2 * 19 + 1], 2.0 + 10.0 / 180.0, 1e-12);  // table at 10 degrees
  EXPECT_EQ(dx.DAQmxStopTask(t), 0);
  // nth=2 lets the first start through and fails this one, so the stop in between must not use up
  // the fault.
  EXPECT_EQ(dx.DAQmxStartTask(t), DAQmxErrorDevAbsentOrUnavailable);  // the scenario's fault
}

TEST_F(Scenario, FromAFileWithAWaveformLoader) {
  ctl->SetWaveformLoader([](const std::string& path, int32_t channel, AnalogSignalSpec* setup, std::string* error) {
    if (path != "engine.dat") {
      *error = "no such file";
      return false;
    }
    setup->kind = AnalogKind::kCallback;
    // Packs source, cycle and angle into one number, so a single comparison shows that the three
    // arguments arrived correctly.
    setup->callback = [](void*, int32_t source, uint32_t cycle, double angle) {
      return source * 1000.0 + cycle + angle;
    };
    setup->source = channel;
    return true;
  });
  std::string path = ::testing::TempDir() + "nisim_scenario.txt";
  {
    // The inner block closes the stream, which writes the text to disk before the load reads it.
    std::ofstream out(path);
    out << "device name=Dev1 preset=\"PCIe-6351\"\nwire Dev1/ai3 ifile path=engine.dat channel=2 slope=1000\n";
  }
  std::string error;
  ASSERT_EQ(ctl->LoadScenario(path, &error), 0) << error;
  double value = 0;
  ASSERT_TRUE(ctl->SignalValue("Dev1/ai3", 1440 + 15, 0, &value));
  // The angle 1455 lies in the cycle whose TDC is at 1440, and channel=2 arrives as source 2,
  // giving 2000 + 2 + 15 = 2017.
  EXPECT_DOUBLE_EQ(value, 2000.0 + 2 + 15);  // cycle 2 (from 1080 to 1800), 15 degrees after its TDC
  {
    std::ofstream out(path);
    out << "wire Dev1/ai3 ifile path=missing.dat\n";
  }
  EXPECT_EQ(ctl->LoadScenario(path, &error), -1);
  // The loader's own text comes last, after the line number, the signal kind and the path.
  EXPECT_NE(error.find("line 1: ifile missing.dat: no such file"), std::string::npos) << error;
  std::remove(path.c_str());
  EXPECT_EQ(ctl->LoadScenario(path, &error), -1);
  EXPECT_NE(error.find("cannot open"), std::string::npos);
}

TEST_F(Scenario, ReadyMadeRigsLoad) {
  for (const char* name : {"four_cylinder_encoder.nisim", "usb6356_cell.nisim", "cdaq_dyno_cell.nisim"}) {
    // Device names must be unique, so the rig of the previous pass has to go before the next one
    // loads.
    ctl->Reset();
    std::string error;
    EXPECT_EQ(ctl->LoadScenario(std::string(NISIM_SCENARIO_DIR) + "/" + name, &error), 0) << error;
  }
}

TEST_F(Scenario, TheUsb6356CellTurnsItsWheel) {
  std::string error;
  ASSERT_EQ(ctl->LoadScenario(std::string(NISIM_SCENARIO_DIR) + "/usb6356_cell.nisim", &error), 0) << error;
  // The crank wheel line sampled in time, as the time-to-crank-angle mode reads it: one
  // cycle at 2000 rpm lasts 60 ms.
  TaskHandle t = Task("KordalRT_digital");
  ASSERT_EQ(dx.DAQmxCreateDIChan(t, "/Dev1/port0/line0", "", DAQmx_Val_ChanPerLine), 0);
  ASSERT_EQ(dx.DAQmxCfgSampClkTiming(t, "", 100000, DAQmx_Val_Rising, DAQmx_Val_ContSamps, 100000), 0);
  // 60 ms at 100 kHz is 6000 samples. The read also starts the task, since no start call comes
  // before it.
  std::vector<uInt32> bits(6000);
  int32 read = 0;
  ASSERT_EQ(dx.DAQmxReadDigitalU32(t, 6000, 1.0, DAQmx_Val_GroupByScanNumber, bits.data(), 6000, &read, nullptr), 0);
  int falling = 0;
  // Counts high-to-low steps between neighbouring samples, hence the start at 1.
  for (int k = 1; k < read; ++k) falling += bits[k - 1] && !bits[k];
  // One cycle is two revolutions, so this is 58 falling edges in each, as a wheel of 60 teeth with
  // 2 missing gives.
  EXPECT_EQ(falling, 116);
}

TEST(Environment, AScenarioNamedByTheEnvironmentLoadsAtFirstUse) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process whose simulator starts now
  // Must come before the death test, because the child process takes its scenario from the
  // environment.
  setenv("KORDAL_NISIM_SCENARIO", (std::string(NISIM_SCENARIO_DIR) + "/four_cylinder_encoder.nisim").c_str(), 1);
  // The child exits with 0 only if the control loads, Dev1 is refused as a duplicate and the
  // engine turns at 3000 rpm.
  EXPECT_EXIT(
      {
        std::string error;
        Control* c = LoadControl(NISIM_CORE_PATH, &error);
        // Dev1 exists already, so adding it again is refused.
        std::exit(c && c->AddDevice(PresetPcie6351("Dev1", 1)) != 0 && c->EngineSpeedAt(1.0) == 3000 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  // Keeps the scenario from reaching processes started by later tests.
  unsetenv("KORDAL_NISIM_SCENARIO");
}

// One faulty scenario line and the exact message expected after the line number.
struct BadLine {
  const char* text;
  const char* message;
};

class BadScenario : public SimTest, public ::testing::WithParamInterface<BadLine> {};

TEST_P(BadScenario, NamesTheLineAndTheProblem) {
  std::string error;
  std::string text = std::string("device name=Dev1 preset=\"PCIe-6351\"\n") + GetParam().text;
  EXPECT_EQ(ctl->LoadScenarioText(text, &error), -1);
  EXPECT_EQ(error, std::string("line 2: ") + GetParam().message);
  char names[64] = {};
  ASSERT_EQ(dx.DAQmxGetSysDevNames(names, sizeof names), 0);
  EXPECT_STREQ(names, "Dev1");  // the lines before stay applied
}

// The cases cover syntax, names, values and a wheel that parses but cannot exist. Test names use
// the index from 0, so Line5 is that wheel; the texts themselves hold characters that test names
// do not allow.
INSTANTIATE_TEST_SUITE_P(
    Lines, BadScenario,
    ::testing::Values(BadLine{"frobnicate", "unknown command frobnicate"},
                      BadLine{"device name=Dev1", "device Dev1 exists already or has a bad name"},
                      BadLine{"device name=Dev2 ai=lots", "bad integer for ai"},
                      BadLine{"device name=Dev2 colour=red", "unknown key colour"},
                      BadLine{"device name=Dev2 preset=\"PCIe-9999\"", "unknown preset PCIe-9999"},
                      BadLine{"wire /Dev1/PFI0 wheel teeth=3 missing=2", "impossible digital signal"},
                      BadLine{"wire /Dev1/PFI0 spiral", "unknown signal spiral"},
                      BadLine{"wire /Dev1/PFI0 wheel edge=sideways", "edge is rising or falling"},
                      BadLine{"fault function=DAQmxStartTask", "a fault needs status="},
                      BadLine{"unplug Dev9", "unknown device Dev9"},
                      BadLine{"time sideways", "time virtual or time real"},
                      BadLine{"device name=\"Dev2", "unterminated quote"}),
    [](const ::testing::TestParamInfo<BadLine>& info) { return "Line" + std::to_string(info.index); });

}  // namespace
}  // namespace nisim_test
