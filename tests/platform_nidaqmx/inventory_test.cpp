// The drivers' exports and the inventory as device discovery reads it.
#include <cstring>

#include "sim_fixture.h"
#include "tests/support/build_paths.h"

namespace nisim_test {
namespace {

using namespace kordal::nisim;

// Checks which entry points the simulated driver libraries export, then what device discovery
// reads from a known inventory. The export tests bind a library by path and compare the names
// reported as missing. The Inventory fixture adds a PCIe card, a CompactDAQ chassis and two
// modules through ctl, and its tests query them through dx. Several outputs are preset to values
// the driver should not return, so that a call that writes nothing, or writes after a failure,
// shows up.
TEST(Exports, EveryEntryPointInResolveOrder) {
  Daqmx d;
  std::vector<std::string> missing;
  ASSERT_NE(BindDaqmx(NISIM_DAQMX_PATH, &d, &missing), nullptr);
  EXPECT_TRUE(missing.empty());
  SysCfg s;
  ASSERT_NE(BindSysCfg(NISIM_SYSCFG_PATH, &s, &missing), nullptr);
  EXPECT_TRUE(missing.empty());
  int required = 0, optional = 0;
// The entry point list expands this macro once per function, so a function added to or dropped
// from the list changes the totals below.
#define NISIM_TEST_COUNT(req, name, params, args) (req ? required : optional)++;
  NIDAQMX_ENTRY_POINTS(NISIM_TEST_COUNT)
#undef NISIM_TEST_COUNT
  EXPECT_EQ(required, 88);
  EXPECT_EQ(optional, 1);
}

TEST(Exports, VariantsLackTheirNamedEntryPoints) {
  Daqmx d;
  std::vector<std::string> missing;
  // Binding still returns a handle when names are missing; the gap is reported only through the
  // list.
  ASSERT_NE(BindDaqmx(NISIM_DAQMX_NOSELFTEST_PATH, &d, &missing), nullptr);
  EXPECT_EQ(missing, std::vector<std::string>{"DAQmxSelfTestDevice"});
  // Emptied between binds, so that each comparison sees the names of one library only.
  missing.clear();
  ASSERT_NE(BindDaqmx(NISIM_DAQMX_PARTIAL_PATH, &d, &missing), nullptr);
  // The comparison depends on order as well as content. The extra parentheses keep the
  // preprocessor from splitting the macro argument at the comma between the names.
  EXPECT_EQ(missing, (std::vector<std::string>{"DAQmxGetCalDevTemp", "DAQmxSetSyncPulseSrc"}));
  SysCfg s;
  missing.clear();
  ASSERT_NE(BindSysCfg(NISIM_SYSCFG_PARTIAL_PATH, &s, &missing), nullptr);
  EXPECT_EQ(missing, std::vector<std::string>{"NISysCfgSaveResourceChanges"});
}

class Inventory : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    // The expected device list has the same order as these calls. The modules name cDAQ1 as their
    // chassis, which the chassis query later returns.
    ASSERT_EQ(ctl->AddDevice(PresetPcie6351("Dev1", 0x01A2B3C4)), 0);
    ASSERT_EQ(ctl->AddDevice(PresetCdaq9178("cDAQ1", 0x00C0FFEE)), 0);
    ASSERT_EQ(ctl->AddDevice(PresetNi9215("cDAQ1Mod1", "cDAQ1", 0x00001215)), 0);
    ASSERT_EQ(ctl->AddDevice(PresetNi9401("cDAQ1Mod2", "cDAQ1", 0x00009401)), 0);
  }
};

TEST_F(Inventory, DeviceNamesAndVersionThroughTheDriver) {
  char names[4098] = {};
  ASSERT_EQ(dx.DAQmxGetSysDevNames(names, sizeof names), 0);
  EXPECT_STREQ(names, "Dev1, cDAQ1, cDAQ1Mod1, cDAQ1Mod2");
  ctl->SetDriverVersion(23, 8, 1);
  uInt32 major = 0, minor = 0, update = 0;
  EXPECT_EQ(dx.DAQmxGetSysNIDAQMajorVersion(&major), 0);
  EXPECT_EQ(dx.DAQmxGetSysNIDAQMinorVersion(&minor), 0);
  EXPECT_EQ(dx.DAQmxGetSysNIDAQUpdateVersion(&update), 0);
  // Packs the three parts into one number: 23 * 10000 + 8 * 100 + 1 = 230801.
  EXPECT_EQ(major * 10000 + minor * 100 + update, 230801u);
}

TEST_F(Inventory, IdentityAndCapabilities) {
  char text[256] = {};
  ASSERT_EQ(dx.DAQmxGetDevProductType("Dev1", text, sizeof text), 0);
  EXPECT_STREQ(text, "PCIe-6351");
  int32 category = 0, bus = 0;
  uInt32 number = 0, serial = 0, size = 0;
  // Preset to 7, so the zeros expected below must have been written by the queries.
  bool32 simulated = 7, simultaneous = 7;
  float64 rate = 0, timebase = 0;
  EXPECT_EQ(dx.DAQmxGetDevProductCategory("Dev1", &category), 0);
  EXPECT_EQ(category, 15858);
  EXPECT_EQ(dx.DAQmxGetDevProductNum("Dev1", &number), 0);
  EXPECT_EQ(number, 29073u);
  EXPECT_EQ(dx.DAQmxGetDevSerialNum("dev1", &serial), 0);  // names are not case sensitive
  EXPECT_EQ(serial, 0x01A2B3C4u);
  EXPECT_EQ(dx.DAQmxGetDevIsSimulated("Dev1", &simulated), 0);
  EXPECT_EQ(simulated, 0u);
  EXPECT_EQ(dx.DAQmxGetDevAISimultaneousSamplingSupported("Dev1", &simultaneous), 0);
  EXPECT_EQ(simultaneous, 0u);
  EXPECT_EQ(dx.DAQmxGetDevAIMaxMultiChanRate("Dev1", &rate), 0);
  EXPECT_EQ(rate, 1e6);
  EXPECT_EQ(dx.DAQmxGetDevCIMaxSize("Dev1", &size), 0);
  EXPECT_EQ(size, 32u);
  EXPECT_EQ(dx.DAQmxGetDevCIMaxTimebase("Dev1", &timebase), 0);
  EXPECT_EQ(timebase, 100e6);
  EXPECT_EQ(dx.DAQmxGetDevBusType("Dev1", &bus), 0);
  EXPECT_EQ(bus, DAQmx_Val_PCIe);

  // Discovery's range buffer: 256 pairs, zero-filled; the pairs after the last range stay 0.
  float64 ranges[512] = {};
  // The size counts values, not bytes. Four ranges fill indexes 0 to 7 as low and high limits, so
  // index 7 is the last upper limit and index 8 the first value left untouched.
  ASSERT_EQ(dx.DAQmxGetDevAIVoltageRngs("Dev1", ranges, 512), 0);
  EXPECT_EQ(ranges[0], -10);
  EXPECT_EQ(ranges[1], 10);
  EXPECT_EQ(ranges[7], 0.2);
  EXPECT_EQ(ranges[8], 0);
}

TEST_F(Inventory, ChannelListsAreCommaBlankSeparated) {
  char text[4098] = {};
  ASSERT_EQ(dx.DAQmxGetDevAIPhysicalChans("cDAQ1Mod1", text, sizeof text), 0);
  EXPECT_STREQ(text, "cDAQ1Mod1/ai0, cDAQ1Mod1/ai1, cDAQ1Mod1/ai2, cDAQ1Mod1/ai3");
  ASSERT_EQ(dx.DAQmxGetDevCIPhysicalChans("Dev1", text, sizeof text), 0);
  EXPECT_STREQ(text, "Dev1/ctr0, Dev1/ctr1, Dev1/ctr2, Dev1/ctr3");
  // The buffer still holds Dev1's counters from the call before, so an empty result proves that
  // the driver wrote the terminator.
  ASSERT_EQ(dx.DAQmxGetDevCIPhysicalChans("cDAQ1", text, sizeof text), 0);  // a chassis lists none
  EXPECT_STREQ(text, "");
  ASSERT_EQ(dx.DAQmxGetDevDILines("cDAQ1Mod2", text, sizeof text), 0);
  // Only the first 35 characters are compared: 21 for the first line, 2 for the separator and 12
  // of the second line.
  EXPECT_EQ(std::string(text).substr(0, 35), "cDAQ1Mod2/port0/line0, cDAQ1Mod2/po");
  ASSERT_EQ(dx.DAQmxGetDevCompactDAQChassisDevName("cDAQ1Mod1", text, 256), 0);
  EXPECT_STREQ(text, "cDAQ1");
}

TEST_F(Inventory, CapabilitiesADeviceLacksAreNotApplicable) {
  float64 rate = -1;
  char text[256] = {};
  EXPECT_EQ(dx.DAQmxGetDevAIMaxMultiChanRate("cDAQ1", &rate), DAQmxErrorAttrNotSupported);
  EXPECT_EQ(dx.DAQmxGetDevDIMaxRate("cDAQ1", &rate), DAQmxErrorAttrNotSupported);
  EXPECT_EQ(rate, -1);  // a failed query leaves its output alone
  EXPECT_EQ(dx.DAQmxGetDevCompactDAQChassisDevName("Dev1", text, 256), DAQmxErrorAttrNotSupported);
  uInt32 size = 0;
  EXPECT_EQ(dx.DAQmxGetDevCIMaxSize("cDAQ1Mod1", &size), DAQmxErrorAttrNotSupported);
  // Succeeds although the same chassis lists no counter channels, so an empty channel list does
  // not mean that the size query fails.
  EXPECT_EQ(dx.DAQmxGetDevCIMaxSize("cDAQ1", &size), 0);  // the chassis' own counters
}

TEST_F(Inventory, PhysicalChannelProperties) {
  int32 cfg = 0;
  EXPECT_EQ(dx.DAQmxGetPhysicalChanAITermCfgs("Dev1/ai3", &cfg), 0);
  EXPECT_EQ(cfg, DAQmx_Val_Bit_TermCfg_RSE | DAQmx_Val_Bit_TermCfg_NRSE | DAQmx_Val_Bit_TermCfg_Diff);
  EXPECT_EQ(dx.DAQmxGetPhysicalChanAITermCfgs("cDAQ1Mod1/ai0", &cfg), 0);
  EXPECT_EQ(cfg, DAQmx_Val_Bit_TermCfg_Diff);
  // The channel exists but is not an analogue input, which gives a different error from a channel
  // number the device does not have.
  EXPECT_EQ(dx.DAQmxGetPhysicalChanAITermCfgs("Dev1/port0/line0", &cfg), DAQmxErrorAttrNotSupported);
  EXPECT_EQ(dx.DAQmxGetPhysicalChanAITermCfgs("Dev1/ai99", &cfg), DAQmxErrorPhysicalChanDoesNotExist);
  bool32 clock = 9, change = 9;
  // On this card port 0 supports a sample clock and port 1 does not, yet port 1 does support
  // change detection, so the two properties must be asked separately.
  EXPECT_EQ(dx.DAQmxGetPhysicalChanDISampClkSupported("Dev1/port0/line4", &clock), 0);
  EXPECT_EQ(clock, 1u);
  EXPECT_EQ(dx.DAQmxGetPhysicalChanDISampClkSupported("Dev1/port1/line4", &clock), 0);
  EXPECT_EQ(clock, 0u);
  EXPECT_EQ(dx.DAQmxGetPhysicalChanDIChangeDetectSupported("Dev1/port1/line4", &change), 0);
  EXPECT_EQ(change, 1u);
}

TEST_F(Inventory, TextBuffersFollowTheDriverConventions) {
  // A null buffer of size 0 asks for the space needed: 9 characters and the terminator make 10.
  EXPECT_EQ(dx.DAQmxGetDevProductType("Dev1", nullptr, 0), 10);  // "PCIe-6351" and its terminator
  char small[5];
  // Filled with a non-zero character, so the string can only end where the driver put a
  // terminator. Five bytes hold 4 characters and that terminator, even though the call reports an
  // error.
  std::memset(small, 'x', sizeof small);
  EXPECT_EQ(dx.DAQmxGetDevProductType("Dev1", small, sizeof small), DAQmxErrorBufferTooSmallForString);
  EXPECT_STREQ(small, "PCIe");
  // The size query for an array returns the number of values, 8 for four ranges, and not the
  // number of pairs or bytes.
  EXPECT_EQ(dx.DAQmxGetDevAIVoltageRngs("Dev1", nullptr, 0), 8);
}

TEST_F(Inventory, UnknownDeviceAndNullOutput) {
  int32 category = 0;
  EXPECT_EQ(dx.DAQmxGetDevProductCategory("Dev9", &category), DAQmxErrorInvalidDeviceID);
  EXPECT_EQ(dx.DAQmxGetDevProductCategory("Dev1", nullptr), DAQmxErrorNullPtr);
  float64 temperature = 0;
  EXPECT_EQ(dx.DAQmxGetCalDevTemp("Dev1", &temperature), 0);
  EXPECT_EQ(temperature, 25.0);
}

TEST_F(Inventory, SelfTestAndReset) {
  EXPECT_EQ(dx.DAQmxSelfTestDevice("Dev1"), 0);
  DeviceSpec failing = PresetUsb6356("Dev7", 7);
  // Set before AddDevice, which is given the finished spec; the self-test then returns this status
  // for Dev7, while Dev1 passes.
  failing.self_test_status = -200019;
  ASSERT_EQ(ctl->AddDevice(failing), 0);
  EXPECT_EQ(dx.DAQmxSelfTestDevice("Dev7"), -200019);
  EXPECT_EQ(dx.DAQmxResetDevice("Dev1"), 0);
  EXPECT_EQ(dx.DAQmxResetDevice("Nope"), DAQmxErrorInvalidDeviceID);
}

TEST_F(Inventory, ADuplicateDeviceNameIsRefused) {
  // Differs from the fixture's Dev1 only in case, so it counts as a duplicate. The second name
  // fails for its slash, the character that separates device and channel in names such as
  // Dev1/ai0.
  EXPECT_NE(ctl->AddDevice(PresetPcie6351("DEV1", 1)), 0);
  EXPECT_NE(ctl->AddDevice(PresetPcie6351("a/b", 1)), 0);
}

}  // namespace
}  // namespace nisim_test
