/*
 * Checks how FindChannels sorts channels into tasks by their hardware and repairs stale serial
 * numbers, and how CalculateMaxSampleRate finds the rate that the slowest task allows. The
 * simulator supplies the devices, discovery lists them in the configuration, and channels are
 * appended with a stored serial that may be right, stale or zero. Results are read back from the
 * configuration itself and from the captured warnings. The rate tests build on the grouping
 * fixture and need no FindChannels call beforehand.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "daq/nidaqmx/ni_discovery.h"
#include "daq/nidaqmx/ni_tasks.h"
#include "tests/daq/ni_fixture.h"

namespace {

using daq_test::AddDevice;
using daq_test::Append;
using daq_test::NiTest;
using namespace kordal::nisim;

class Grouping : public NiTest {
 protected:
  // The serial is stored as given and not looked up, so a test can plant a stale one. The path
  // needs its leading slash, because the name starts at the second character: /Dev1/ai1 becomes
  // Dev1/ai1.
  DAQChannel* Channel(const char* physical, uint32_t serial = 0, int32_t input_type = INPUT_ANALOGUE) {
    DAQChannel* channel = Append(&daq().daq_channels);
    std::snprintf(channel->physical_channel, sizeof channel->physical_channel, "%s", physical);
    std::snprintf(channel->name, sizeof channel->name, "%s", physical + 1);
    channel->device_serial = serial;
    channel->input_type = input_type;
    return channel;
  }
  // The numbers are in list order, so {0, 1, 0} means that the first and third channels share a
  // task.
  std::vector<uint32_t> Tasks() const {
    std::vector<uint32_t> tasks;
    for (const DAQChannel* c = daq_->daq_channels; c != nullptr; c = c->next) tasks.push_back(c->task_index);
    return tasks;
  }
  void Discover() { NIDAQmx_GetInfo(&daq(), &daq().devices, true); }
  bool Logged(const std::string& text) const { return capture_.Has(LOG_WARNING, text); }
};

TEST_F(Grouping, NoChannelsNoTasks) {
  // Nonzero counts show that they are reset even when there is no channel to count.
  daq().analogue_count = daq().digital_count = 5;
  EXPECT_EQ(FindChannels(daq()), 0u);
  EXPECT_EQ(daq().analogue_count, 0u);
  EXPECT_EQ(daq().digital_count, 0u);
  EXPECT_TRUE(entries_.empty());
}

// The stored serials are 0 here, so the device in the path has to tell the hardware apart. Both
// modules lead to the chassis cDAQ1 and share a task, while Dev1 and Dev2 get one each.
TEST_F(Grouping, ModulesOfOneChassisShareATaskAndSeparateDevicesDoNot) {
  Add(PresetCdaq9178("cDAQ1", 0xC0));
  Add(PresetNi9215("cDAQ1Mod1", "cDAQ1", 0xA1));
  Add(PresetNi9201("cDAQ1Mod2", "cDAQ1", 0xA2));
  Add(PresetUsb6356("Dev1", 0xD1));
  Add(PresetUsb6356("Dev2", 0xD2));
  Discover();
  Channel("/cDAQ1Mod1/ai0");
  Channel("/cDAQ1Mod2/ai3");
  EXPECT_EQ(FindChannels(daq()), 1u);
  EXPECT_EQ(Tasks(), (std::vector<uint32_t>{0, 0}));
  EXPECT_TRUE(Logged("/cDAQ1Mod2/ai3: Task 0"));
  EXPECT_TRUE(Logged("Found 1 unique devices"));
  EXPECT_FALSE(Logged("Some hardware has not been found!"));

  // This empties the configuration but not the simulator, so the devices have to be discovered
  // again.
  FreeDAQConfig(&daq());
  Discover();
  Channel("/Dev2/ai0");
  Channel("/Dev1/ai0");
  Channel("/Dev2/port0/line0", 0, INPUT_DIGITAL);  // digital channels are grouped as well
  // The frequency input counts as digital, which makes two analogue and two digital channels.
  Channel("/Dev1/ctr0", 0, INPUT_FREQUENCY);
  EXPECT_EQ(FindChannels(daq()), 2u);
  EXPECT_EQ(Tasks(), (std::vector<uint32_t>{0, 1, 0, 1}));  // in order of first appearance
  EXPECT_EQ(daq().analogue_count, 2u);
  EXPECT_EQ(daq().digital_count, 2u);
}

// Without NI-DAQmx the paths do not decide the grouping: the channels go to one simulated device
// with a fixed serial. That serial is not in the discovered list, hence the warnings.
TEST_F(Grouping, WithoutNIDAQmxEveryChannelIsOnTheSimulatedDevice) {
  Add(PresetUsb6356("Dev1", 0xD1));
  Discover();
  daq().vendor = VENDOR_SIMULATED;
  DAQChannel* p1 = Channel("/Dev1/ai0", 0x55);
  DAQChannel* p2 = Channel("/Dev1/ai1", 0x55);
  EXPECT_EQ(FindChannels(daq()), 1u);
  EXPECT_EQ(Tasks(), (std::vector<uint32_t>{0, 0}));
  EXPECT_TRUE(Logged("Task 0: Could not find hardware serial 1A2B3C4D"));
  EXPECT_TRUE(Logged("Some hardware has not been found!"));
  // One task in all: each channel takes the serial of the device that lists its input.
  EXPECT_EQ(p1->device_serial, 0xD1u);
  EXPECT_EQ(p2->device_serial, 0xD1u);
  EXPECT_TRUE(Logged("Modified channel Dev1/ai1 serial number from 00000055 to 000000D1 (Dev1)"));

  // The simulated device listed: nothing is missing.
  capture_.Clear();
  // Now the vendor is right but the driver is not loaded, which must lead to the same simulated
  // device.
  daq().nidaqmx_loaded = 0;
  daq().vendor = VENDOR_NIDAQMX;
  AddDevice(&daq().devices, "Simulated", kSimulatedSerialNumber);
  EXPECT_EQ(FindChannels(daq()), 1u);
  EXPECT_FALSE(Logged("Some hardware has not been found!"));
}

// A missing device does not stop the grouping: Dev7 gets a task number with serial 0, and
// /Dev1/ai1 still joins task 0 after it.
TEST_F(Grouping, AChannelWhoseDeviceDoesNotAnswerIsATaskOfItsOwn) {
  Add(PresetUsb6356("Dev1", 0xD1));
  Discover();
  Channel("/Dev1/ai0");
  Channel("/Dev7/ai0");
  Channel("/Dev1/ai1");
  EXPECT_EQ(FindChannels(daq()), 2u);
  EXPECT_EQ(Tasks(), (std::vector<uint32_t>{0, 1, 0}));
  EXPECT_TRUE(Logged("Task 1: Could not find hardware serial 00000000"));
  EXPECT_TRUE(Logged("Some hardware has not been found!"));
  EXPECT_FALSE(capture_.Contains("Modified channel"));  // two tasks: no re-match
}

// The clock and the trigger are looked up by stored serial first and by terminal path second, and
// the key that matches corrects the other. With no match the serial stays as it was. The rounds
// reuse one configuration, so the log is cleared between them.
TEST_F(Grouping, ClockAndTriggerFollowTheirDevices) {
  Add(PresetUsb6356("Dev3", 0xD3));
  Add(PresetUsb6356("Dev4", 0xD4));
  Discover();
  Channel("/Dev3/ai0");
  // The clock's device was renamed Dev1 -> Dev3: found by serial, its path rewritten.
  std::strcpy(daq().clock_channel, "/Dev1/PFI0");
  daq().clock_device_serial = 0xD3;
  // The trigger's unit was replaced by Dev4, which lists the same terminal path.
  std::strcpy(daq().trigger_channel, "/Dev4/PFI1");
  daq().trigger_device_serial = 0x99;
  daq().trigger_type = TRIGGER_DIGITAL;
  FindChannels(daq());
  EXPECT_STREQ(daq().clock_channel, "/Dev3/PFI0");
  EXPECT_EQ(daq().trigger_device_serial, 0xD4u);
  EXPECT_STREQ(daq().trigger_channel, "/Dev4/PFI1");
  EXPECT_TRUE(Logged("Could not find trigger hardware"));
  EXPECT_TRUE(Logged("Modified trigger serial number from 00000099 to 000000D4 (Dev4)"));
  EXPECT_FALSE(capture_.Contains("clock hardware"));

  // A replaced clock unit: the path stays, the serial is taken over.
  capture_.Clear();
  std::strcpy(daq().clock_channel, "/Dev4/PFI0");
  daq().clock_device_serial = 0x77;
  FindChannels(daq());
  EXPECT_EQ(daq().clock_device_serial, 0xD4u);
  EXPECT_STREQ(daq().clock_channel, "/Dev4/PFI0");
  EXPECT_TRUE(Logged("Could not find clock hardware"));
  EXPECT_TRUE(Logged("Modified clock serial number from 00000077 to 000000D4 (Dev4)"));

  // Nobody lists the clock terminal.
  capture_.Clear();
  std::strcpy(daq().clock_channel, "/Dev9/PFI0");
  daq().clock_device_serial = 0x77;
  FindChannels(daq());
  EXPECT_TRUE(Logged("After searching it was still not possible to find the clock hardware"));
  EXPECT_EQ(daq().clock_device_serial, 0x77u);
}

// Serial 0x42 is stale while /Dev1/PFI1 is a terminal of Dev1, so a trigger in use would be
// corrected to 0xD1. Type 0 has to count as no trigger just as TRIGGER_NONE does.
TEST_F(Grouping, WithoutATriggerItsFieldsAreNeverTouched) {
  for (uint32_t type : {0u, uint32_t(TRIGGER_NONE)}) {
    FreeDAQConfig(&daq());
    capture_.Clear();
    Add(PresetUsb6356("Dev1", 0xD1));
    Discover();
    Channel("/Dev1/ai0");
    daq().trigger_type = type;
    std::strcpy(daq().trigger_channel, "/Dev1/PFI1");
    daq().trigger_device_serial = 0x42;
    std::strcpy(daq().clock_channel, "/Dev1/PFI0");
    daq().clock_device_serial = 0xD1;
    FindChannels(daq());
    EXPECT_EQ(daq().trigger_device_serial, 0x42u);
    EXPECT_FALSE(capture_.Contains("trigger"));
    // The next round adds Dev1 again and needs an empty simulator for it.
    sim->Reset();
  }
}

TEST_F(Grouping, AnInputListedByTwoDevicesTakesTheLaterOnesSerial) {
  daq().vendor = VENDOR_SIMULATED;  // one task
  AddDevice(&daq().devices, "First", 0x1);
  AddDevice(&daq().devices, "Second", 0x2);  // both list Dev1/ai0 (the fixture's lists)
  DAQChannel* channel = Channel("/Dev1/ai0", 0x9);
  // The fixture's lists have no leading slash, so the path is replaced after Channel() has used
  // the slashed form for the name.
  std::strcpy(channel->physical_channel, "Dev1/ai0");
  FindChannels(daq());
  EXPECT_EQ(channel->device_serial, 0x2u);
}

// ---- Maximum sample rate ----------------------------------------------------------------

class SampleRate : public Grouping {
 protected:
  void Card(const char* name, uint32_t serial, double rate, bool simultaneous) {
    DeviceSpec card = PresetPcie6351(name, serial);
    card.ai_max_rate = rate;
    card.simultaneous = simultaneous;
    Add(card);
  }
  // The serial has to be that of a listed device, or the channels do not count towards its rate.
  void Inputs(const char* device, uint32_t serial, int count) {
    for (int i = 0; i < count; ++i) {
      const std::string path = std::string("/") + device + "/ai" + std::to_string(i);
      Channel(path.c_str(), serial);
    }
  }
};

// Either condition alone, another vendor or a driver that is not loaded, returns the configured
// maximum untouched. Reading the card would have given 10000 / 2 = 5000.
TEST_F(SampleRate, WithoutNIDAQmxTheConfiguredMaximum) {
  Card("Dev1", 1, 10000, false);
  Discover();
  Inputs("Dev1", 1, 2);
  capture_.Clear();
  daq().max_sample_rate = 123456;
  daq().vendor = VENDOR_SIMULATED;
  EXPECT_EQ(CalculateMaxSampleRate(daq()), 123456u);
  daq().vendor = VENDOR_NIDAQMX;
  daq().nidaqmx_loaded = 0;
  EXPECT_EQ(CalculateMaxSampleRate(daq()), 123456u);
  EXPECT_TRUE(entries_.empty());
}

// Here rate is what the device can do, and maximum is the configured cap.
struct RateCase {
  double rate;
  bool simultaneous;
  int channels;
  uint32_t convert_rate;
  uint32_t maximum;
  uint32_t expected;
};

class SampleRates : public SampleRate, public ::testing::WithParamInterface<RateCase> {};

// Without simultaneous sampling the channels divide the device rate, 250000 / 4 = 62500, and a
// fraction is cut off, as in 1000000 / 3 = 333333. Simultaneous inputs keep the full 250000, which
// the cap then lowers to 200000.
TEST_P(SampleRates, ShareTheDeviceRateAmongItsChannels) {
  const RateCase& c = GetParam();
  Card("Dev1", 0xD1, c.rate, c.simultaneous);
  Discover();
  Inputs("Dev1", 0xD1, c.channels);
  daq().ai_convert_rate = c.convert_rate;
  daq().max_sample_rate = c.maximum;
  EXPECT_EQ(CalculateMaxSampleRate(daq()), c.expected);
}

// At convert rate 2 the two inputs of the 1e6 card are held to 50000, but a device rate of 40000
// is lower and stands. A device rate of 0 sets no limit, so the configured maximum is returned and
// not 0.
INSTANTIATE_TEST_SUITE_P(
    Devices, SampleRates,
    ::testing::Values(RateCase{250000, false, 4, 0, 200000, 62500}, RateCase{250000, true, 4, 0, 200000, 200000},
                      RateCase{1e6, false, 3, 0, 1000000, 333333}, RateCase{1e6, true, 2, 2, 1000000, 50000},
                      RateCase{40000, true, 2, 2, 1000000, 40000}, RateCase{1e6, true, 2, 1, 1000000, 1000000},
                      RateCase{0, false, 2, 0, 1000000, 1000000}));

// The lower of 200000 / 2 = 100000 and 40000.5 wins. The log keeps the fraction, while the
// returned integer is cut to 40000 and so stays within what Dev2 can do.
TEST_F(SampleRate, TheSlowestTaskDecides) {
  Card("Dev1", 0xD1, 200000, false);
  Card("Dev2", 0xD2, 40000.5, true);
  Discover();
  Inputs("Dev1", 0xD1, 2);
  Inputs("Dev2", 0xD2, 3);
  daq().max_sample_rate = 200000;
  EXPECT_EQ(CalculateMaxSampleRate(daq()), 40000u);
  EXPECT_TRUE(Logged("Task 0 (Dev1) max sample rate 100000.000000"));
  EXPECT_TRUE(Logged("Task 1 (Dev2) max sample rate 40000.500000"));
  EXPECT_TRUE(Logged("Maximum sample rate: 40000.500000 Hz"));
}

// Serial 0x99 is not in the device list, so no channel yields a rate and the result is 0. Once an
// entry of standard_channels is set, the clock's device supplies the rate. It is found by its
// path, since 0x77 is unknown too, and its 2000000 is cut to the configured 1500000.
TEST_F(SampleRate, WithoutListedChannelsTheClockDeviceMayStandIn) {
  Card("Dev1", 0xD1, 2e6, false);
  Discover();
  Inputs("Dev1", 0x99, 2);  // stored serial of a device that is gone
  std::strcpy(daq().clock_channel, "/Dev1/PFI0");
  daq().clock_device_serial = 0x77;
  daq().max_sample_rate = 1500000;
  daq().standard_channels = static_cast<uint8_t*>(std::calloc(kStandardChannelCount, 1));
  EXPECT_EQ(CalculateMaxSampleRate(daq()), 0u);
  EXPECT_TRUE(Logged("Maximum sample rate: 0.000000 Hz"));
  daq().standard_channels[5] = 2;
  EXPECT_EQ(CalculateMaxSampleRate(daq()), 1500000u);
  EXPECT_EQ(daq().clock_device_serial, 0xD1u);
  EXPECT_TRUE(Logged("Found clock (/Dev1/PFI0) serial number (000000D1) max sample rate 2000000.000000 Hz"));
}

// A take inside CalculateMaxSampleRate has to nest in the one held here, which needs a recursive
// mutex. The check after the block shows that takes and releases balance, as a leftover take would
// keep other threads out.
TEST_F(SampleRate, ANestedTakeOfTheDeviceMutexDoesNotBlock) {
  Card("Dev1", 0xD1, 250000, false);
  Discover();
  Inputs("Dev1", 0xD1, 4);
  daq().max_sample_rate = 200000;
  {
    std::lock_guard outer(daq().device_mutex);
    EXPECT_EQ(CalculateMaxSampleRate(daq()), 62500u);
    EXPECT_FALSE(daq_test::OtherThreadGets(daq().device_mutex));  // still held by the outer take
  }
  EXPECT_TRUE(daq_test::OtherThreadGets(daq().device_mutex));
}

}  // namespace
