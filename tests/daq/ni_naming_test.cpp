#include "daq/nidaqmx/ni_naming.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/daq/ni_fixture.h"

namespace {

using daq_test::AddDevice;
using daq_test::Append;
using daq_test::NiTest;
using namespace kordal::nisim;

struct PathCase {
  const char* path;
  const char* device;  // null: none
};

class DeviceFromChannel : public ::testing::TestWithParam<PathCase> {};

TEST_P(DeviceFromChannel, TakesTheTextBetweenTheFirstTwoSlashes) {
  char device[kNIDeviceNameSize];
  std::strcpy(device, "unchanged");
  const PathCase& c = GetParam();
  EXPECT_EQ(ni_device_from_channel(c.path, device), c.device != nullptr);
  EXPECT_STREQ(device, c.device != nullptr ? c.device : "unchanged");
}

INSTANTIATE_TEST_SUITE_P(Paths, DeviceFromChannel,
                         ::testing::Values(PathCase{"/Dev1/ai0", "Dev1"}, PathCase{"/cDAQ1Mod2/ai3", "cDAQ1Mod2"},
                                           PathCase{"/Dev1/port0/line1", "Dev1"}, PathCase{"Dev1/ai0", nullptr},
                                           PathCase{"/Dev1", nullptr}, PathCase{"/", nullptr},
                                           PathCase{"//ai0", nullptr}, PathCase{"", nullptr}));

TEST(DeviceFromChannelLimits, ANameOf255FitsAndLongerIsNotFound) {
  char device[kNIDeviceNameSize];
  const std::string longest(255, 'D');
  EXPECT_TRUE(ni_device_from_channel(("/" + longest + "/ai0").c_str(), device));
  EXPECT_EQ(std::string(device), longest);
  EXPECT_FALSE(ni_device_from_channel(("/" + longest + "D/ai0").c_str(), device));
  EXPECT_FALSE(ni_device_from_channel(nullptr, device));
  EXPECT_FALSE(ni_device_from_channel("/Dev1/ai0", nullptr));
}

TEST_F(NiTest, ProductTypesGetTheMakersPrefixOnce) {
  Add(PresetUsb6356("Dev1", 1));
  Add(PresetCdaq9178("cDAQ1", 2));
  Add(PresetNi9215("cDAQ1Mod1", "cDAQ1", 3));
  char type[kNIDeviceNameSize];
  EXPECT_EQ(ni_product_type_name("Dev1", type, sizeof type), 0);
  EXPECT_STREQ(type, "NI USB-6356");
  EXPECT_EQ(ni_product_type_name("cDAQ1Mod1", type, sizeof type), 0);
  EXPECT_STREQ(type, "NI 9215");
  // Cut to the capacity with the terminator.
  EXPECT_EQ(ni_product_type_name("Dev1", type, 6), 0);
  EXPECT_STREQ(type, "NI US");
  // A failed query leaves the empty text and answers the driver's status.
  EXPECT_LT(ni_product_type_name("Dev9", type, sizeof type), 0);
  EXPECT_STREQ(type, "");
  EXPECT_EQ(ni_product_type_name(nullptr, type, sizeof type), -1);
  EXPECT_EQ(ni_product_type_name("Dev1", type, 0), -1);

  EXPECT_TRUE(ni_channel_product_type("/cDAQ1Mod1/ai0", type, sizeof type));
  EXPECT_STREQ(type, "NI 9215");
  EXPECT_FALSE(ni_channel_product_type("cDAQ1Mod1/ai0", type, sizeof type));
  EXPECT_FALSE(ni_channel_product_type("/Dev9/ai0", type, sizeof type));
}

TEST_F(NiTest, ASimulatedDeviceHasTheDigestOfItsIdentity) {
  // Dev1, an NI PCIe-6351 (product number 29073, category 15858) that NI-DAQmx simulates:
  // MD5("00007191_NI PCIe-6351_00003DF2_Dev1") begins d0 34 c6 39 ec 22 cc 8e.
  DeviceSpec dev1 = PresetPcie6351("Dev1", 0x55555555);
  dev1.simulated = true;
  Add(dev1);
  EXPECT_EQ(ni_simulated_serial_number("Dev1"), 0xCCECC6D0u);
  EXPECT_EQ(ni_channel_serial_number("/Dev1/ai0"), 0xCCECC6D0u);
  EXPECT_EQ(ni_simulated_serial_number(nullptr), 0u);
  // Unknown to the driver: the text "00000000__00000000_Dev9".
  EXPECT_EQ(ni_simulated_serial_number("Dev9"), 0xC6775F5Au);
}

TEST_F(NiTest, ChannelSerialsComeFromTheDeviceOrItsChassis) {
  Add(PresetPcie6351("Dev1", 0x01A2B3C4));
  Add(PresetCdaq9178("cDAQ1", 0x00C0FFEE));
  Add(PresetNi9215("cDAQ1Mod1", "cDAQ1", 0x11111111));
  Add(PresetNi9201("cDAQ1Mod2", "cDAQ1", 0x22222222));
  EXPECT_EQ(ni_channel_serial_number("/Dev1/ai3"), 0x01A2B3C4u);
  EXPECT_EQ(ni_channel_serial_number("/cDAQ1Mod1/ai0"), 0x00C0FFEEu);
  EXPECT_EQ(ni_channel_serial_number("/cDAQ1Mod2/ai7"), 0x00C0FFEEu);
  EXPECT_EQ(ni_channel_serial_number("/Dev9/ai0"), 0u);
  EXPECT_EQ(ni_channel_serial_number("Dev1/ai0"), 0u);
  sim->Unplug("Dev1", true);
  EXPECT_EQ(ni_channel_serial_number("/Dev1/ai0"), 0u);
}

TEST_F(NiTest, AModuleNamesItsChassisAndAnyOtherDeviceItself) {
  Add(PresetCdaq9178("cDAQ1", 0x00C0FFEE));
  Add(PresetNi9215("cDAQ1Mod1", "cDAQ1", 0x11111111));
  Add(PresetPcie6351("Dev1", 0x0101));
  struct Case {
    const char* device;
    const char* chassis;
  };
  for (const Case& c : {Case{"cDAQ1Mod1", "cDAQ1"}, Case{"Dev1", "Dev1"}, Case{"NoSuchDevice", "NoSuchDevice"}}) {
    char chassis[kNIDeviceNameSize] = "left over";
    EXPECT_TRUE(ni_chassis_name(c.device, chassis)) << c.device;
    EXPECT_STREQ(chassis, c.chassis) << c.device;
  }
  char chassis[kNIDeviceNameSize] = "left over";
  EXPECT_FALSE(ni_chassis_name("", chassis));
  EXPECT_STREQ(chassis, "");
  EXPECT_FALSE(ni_chassis_name(nullptr, chassis));
  EXPECT_FALSE(ni_chassis_name("Dev1", nullptr));
}

TEST_F(NiTest, SerialNumbersNameTheirDevicesAndMoveTerminals) {
  AddDevice(&daq().devices, "Dev2", 0x22);
  AddDevice(&daq().devices, "Dev3", 0x33);
  AddDevice(&daq().devices, "Dev3b", 0x33);
  char name[kNIDeviceNameSize] = {};
  EXPECT_TRUE(ni_device_name_from_serial(&daq(), name, 0x33));
  EXPECT_STREQ(name, "Dev3");  // the first device with the serial
  EXPECT_FALSE(ni_device_name_from_serial(&daq(), name, 0x44));
  EXPECT_FALSE(ni_device_name_from_serial(nullptr, name, 0x33));

  struct Rename {
    const char* path;
    uint32_t capacity;
    uint32_t serial;
    bool renamed;
    const char* result;
  };
  const Rename cases[] = {
      {"/Dev1/PFI0", 256, 0x33, true, "/Dev3/PFI0"},
      {"/Dev1/ai/StartTrigger", 256, 0x22, true, "/Dev2/ai/StartTrigger"},
      {"/Dev1/PFI0", 256, 0x44, false, "/Dev1/PFI0"},  // no device has the serial
      {"/Dev1", 256, 0x33, false, "/Dev1"},            // no second slash
      {"/Dev1/PFI0", 10, 0x33, false, ""},             // "/Dev3/PFI0" needs 11 bytes
      {"/Dev1/PFI0", 11, 0x33, true, "/Dev3/PFI0"},
  };
  for (const Rename& c : cases) {
    char path[256];
    std::strcpy(path, c.path);
    EXPECT_EQ(ni_rename_terminal_device(&daq(), path, c.capacity, c.serial), c.renamed) << c.path;
    EXPECT_STREQ(path, c.result) << c.path;
  }
}

TEST_F(NiTest, TimingEngineAndStartTriggerDevice) {
  Add(PresetCdaq9178("cDAQ1", 1));
  Add(PresetNi9215("cDAQ1Mod1", "cDAQ1", 2));
  Add(PresetPcie6351("Dev1", 3));
  TaskHandle cdaq = nullptr, card = nullptr;
  ASSERT_EQ(DAQmxCreateTask("cdaq", &cdaq), 0);
  ASSERT_EQ(DAQmxCreateAIVoltageChan(cdaq, "cDAQ1Mod1/ai0", "", DAQmx_Val_Diff, -10, 10, DAQmx_Val_Volts, nullptr), 0);
  ASSERT_EQ(DAQmxCreateTask("card", &card), 0);
  ASSERT_EQ(DAQmxCreateAIVoltageChan(card, "Dev1/ai0", "", DAQmx_Val_RSE, -10, 10, DAQmx_Val_Volts, nullptr), 0);

  char prefix[4] = {};
  EXPECT_EQ(ni_get_timing_engine(cdaq, prefix), 0);
  EXPECT_STREQ(prefix, "te0");
  // A task that has no numbered timing engine: the query fails and the prefix is "ai".
  EXPECT_EQ(ni_get_timing_engine(card, prefix), DAQmxErrorAttributeNotSupportedInTaskContext);
  EXPECT_STREQ(prefix, "ai");
  EXPECT_EQ(ni_get_timing_engine(nullptr, prefix), -1);

  char terminal[64] = "untouched";
  EXPECT_EQ(ni_find_device_in_task(cdaq, "ai/StartTrigger", terminal, sizeof terminal), 0);
  EXPECT_STREQ(terminal, "/cDAQ1/ai/StartTrigger");
  EXPECT_EQ(ni_find_device_in_task(card, "ai/StartTrigger", terminal, sizeof terminal), 0);
  EXPECT_STREQ(terminal, "/Dev1/ai/StartTrigger");
  EXPECT_EQ(ni_find_device_in_task(card, "ai/StartTrigger", terminal, 10), -1);
  EXPECT_STREQ(terminal, "");
  EXPECT_EQ(ni_find_device_in_task(nullptr, "ai/StartTrigger", terminal, sizeof terminal), -1);
  EXPECT_EQ(ni_find_device_in_task(card, "ai/StartTrigger", terminal, 0), -1);
  DAQmxClearTask(cdaq);
  DAQmxClearTask(card);
}

TEST_F(NiTest, ADriverFailureEndsTheTaskDeviceWalk) {
  Add(PresetPcie6351("Dev1", 3));
  TaskHandle card = nullptr;
  ASSERT_EQ(DAQmxCreateTask("card", &card), 0);
  ASSERT_EQ(DAQmxCreateAIVoltageChan(card, "Dev1/ai0", "", DAQmx_Val_RSE, -10, 10, DAQmx_Val_Volts, nullptr), 0);
  FaultSpec fault;
  fault.function = "DAQmxGetNthTaskDevice";
  fault.status = DAQmxErrorInvalidTask;
  sim->AddFault(fault);
  char terminal[64] = "untouched";
  EXPECT_EQ(ni_find_device_in_task(card, "ai/StartTrigger", terminal, sizeof terminal), DAQmxErrorInvalidTask);
  EXPECT_STREQ(terminal, "untouched");
  DAQmxClearTask(card);
}

TEST_F(NiTest, ChannelsOnOneInputShareItsPositionInTheirTask) {
  auto add = [this](const char* physical, uint32_t task, uint32_t position) {
    DAQChannel* channel = Append(&daq().daq_channels);
    std::snprintf(channel->physical_channel, sizeof channel->physical_channel, "%s", physical);
    channel->task_index = task;
    channel->daq_position = position;
    return channel;
  };
  DAQChannel* first = add("/Dev1/ai0", 0, 4);
  DAQChannel* other = add("/Dev1/ai1", 0, 9);
  DAQChannel* again = add("/Dev1/ai0", 0, 9);
  DAQChannel* elsewhere = add("/Dev1/ai0", 1, 9);
  EXPECT_TRUE(ni_first_channel_of_name(daq().daq_channels, first));
  EXPECT_TRUE(ni_first_channel_of_name(daq().daq_channels, other));
  EXPECT_FALSE(ni_first_channel_of_name(daq().daq_channels, again));
  EXPECT_FALSE(ni_first_channel_of_name(daq().daq_channels, elsewhere));
  EXPECT_FALSE(ni_first_channel_of_name(nullptr, first));
  DAQChannel stranger{};
  std::strcpy(stranger.physical_channel, "/Dev7/ai0");
  EXPECT_TRUE(ni_first_channel_of_name(daq().daq_channels, &stranger));

  ni_share_task_channel_index(daq().daq_channels, first);
  EXPECT_EQ(again->daq_position, 4u);
  EXPECT_EQ(other->daq_position, 9u);      // another input
  EXPECT_EQ(elsewhere->daq_position, 9u);  // another task
}

}  // namespace
