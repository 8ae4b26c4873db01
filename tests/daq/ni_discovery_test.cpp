#include "daq/nidaqmx/ni_discovery.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "daq/device_backup.h"
#include "daq/nidaqmx/ni_naming.h"
#include "tests/daq/device_lists.h"
#include "tests/daq/ni_fixture.h"

namespace {

using daq_test::AddDevice;
using daq_test::Append;
using daq_test::Names;
using daq_test::NiTest;
using kordal::daq::VoltageRangeMask;
using namespace kordal::nisim;

const DAQDeviceInfo* Find(const DAQStructure& daq, const char* name) {
  for (const DAQDeviceInfo* d = daq.devices; d != nullptr; d = d->next)
    if (std::strcmp(d->name, name) == 0) return d;
  return nullptr;
}

// ---- Voltage ranges --------------------------------------------------------------------------

struct RangeCase {
  std::vector<double> pairs;  // minimum, maximum, ...
  uint32_t mask;
};

class RangeMask : public ::testing::TestWithParam<RangeCase> {};

TEST_P(RangeMask, MarksTheCodesOfRecognisedRanges) {
  std::vector<double> pairs = GetParam().pairs;
  pairs.resize(512, 0.0);  // the zero pairs after the last range end the walk
  EXPECT_EQ(VoltageRangeMask(pairs.data(), 256), GetParam().mask);
}

constexpr uint32_t Bits(std::initializer_list<int> codes) {
  uint32_t mask = 1;
  for (int code : codes) mask |= 1u << code;
  return mask;
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, RangeMask,
    ::testing::Values(RangeCase{{-10, 10, -5, 5}, 7},                                    // +/- 10 V and +/- 5 V
                      RangeCase{{-10, 10, -5, 5, -2, 2, -1, 1}, Bits({1, 2, 3, 4})},     // a USB-6356
                      RangeCase{{0, 10, 0, 5, 0, 2, 0, 1}, Bits({5, 6, 7, 8})},          // unipolar
                      RangeCase{{-60, 60, 0, 60}, Bits({9, 10})},                        // high voltage
                      RangeCase{{-0.5, 0.5, -0.2, 0.2, -0.1, 0.1}, Bits({11, 12, 13})},  // millivolt ranges
                      RangeCase{{0, 0.5, 0, 0.2, 0, 0.1}, Bits({14, 15, 16})},
                      RangeCase{{0, 2.5, -2.5, 2.5, 0, 0.25, -0.25, 0.25}, Bits({17, 18, 19, 20})},
                      RangeCase{{0, 1.25, -1.25, 1.25}, Bits({21, 22})},
                      RangeCase{{-10.005, 9.995}, Bits({1})},        // within the windows
                      RangeCase{{-10, 0}, 0x1FFFFE},                 // a negative minimum with maximum 0 sets nothing
                      RangeCase{{-10, 10, 0, 0, -5, 5}, Bits({1})},  // the walk ends at the first zero pair
                      RangeCase{{-3, 3, -7, 7}, 0x1FFFFE},           // nothing recognised: codes 1 to 20
                      RangeCase{{-0.05, 0.05}, 0x1FFFFE},            // maximum 0.05 is no known range
                      RangeCase{{-0.078125, 0.078125, -10, 10}, Bits({1})},  // an unknown range is skipped
                      RangeCase{{-3, 10, -5, 5}, Bits({2})}));

TEST(RangeMaskLimits, AMissingArrayIsAFailedQuery) { EXPECT_EQ(VoltageRangeMask(nullptr, 4), 0x1FFFEu); }

// ---- Discovery against the simulated driver -------------------------------------------------

class Discovery : public NiTest {
 protected:
  void Discover(bool force = true) { NIDAQmx_GetInfo(&daq(), &daq().devices, force); }
  bool Logged(const std::string& text) const { return capture_.Has(LOG_WARNING, text); }
};

TEST_F(Discovery, EveryListedDeviceGetsARecord) {
  Add(PresetPcie6351("Dev1", 0x01000001));
  Add(PresetUsb6356("Dev2", 0x01000002));
  sim->SetDriverVersion(21, 3, 1);
  Discover();
  EXPECT_EQ(Names(daq().devices), (std::vector<std::string>{"Dev1", "Dev2"}));
  EXPECT_STREQ(daq().device_names, "Dev1, Dev2");
  EXPECT_TRUE(Logged("NI-DAQmx version 21.3.1"));
  EXPECT_TRUE(Logged("DAQmxGetSysDevNames: Dev1, Dev2"));
  EXPECT_TRUE(Logged("Device: Dev2 (NI USB-6356)"));

  const DAQDeviceInfo& usb = *Find(daq(), "Dev2");
  EXPECT_EQ(usb.vendor, DEVICE_NIDAQMX);
  EXPECT_STREQ(usb.product_type, "NI USB-6356");
  EXPECT_EQ(usb.product_category, 15858u);
  EXPECT_EQ(usb.product_number, 30049u);
  EXPECT_EQ(usb.serial_number, 0x01000002u);
  EXPECT_EQ(usb.simulated, 0);
  EXPECT_EQ(usb.simultaneous_sampling, 1);
  EXPECT_EQ(usb.max_ai_rate, 1.25e6);
  EXPECT_EQ(usb.counter_size, 32u);
  EXPECT_EQ(usb.ai_range_mask, 0x1Fu);
  EXPECT_EQ(usb.ai_channel_count, 8u);
  EXPECT_EQ(Names(usb.ai_channels).front(), "Dev2/ai0");
  EXPECT_EQ(usb.ai_channels->attribute, uint32_t(DAQmx_Val_Bit_TermCfg_Diff));
  EXPECT_EQ(Names(usb.counters), (std::vector<std::string>{"Dev2/ctr0", "Dev2/ctr1", "Dev2/ctr2", "Dev2/ctr3"}));
  EXPECT_EQ(usb.counter_count, 4u);
  EXPECT_EQ(usb.pfi_count, 16u);  // X Series
  EXPECT_EQ(Names(usb.pfi_lines).back(), "/Dev2/PFI15");
  EXPECT_EQ(Names(usb.timebases),
            (std::vector<std::string>{"/Dev2/20MHzTimebase", "/Dev2/80MHzTimebase", "/Dev2/100MHzTimebase"}));
  EXPECT_EQ(usb.timebase_count, 3u);
  // X Series lines count as clock sources without asking; then every analogue input.
  EXPECT_EQ(usb.trigger_source_count, 24u + 8u);
  EXPECT_EQ(Names(usb.trigger_sources).front(), "/Dev2/port0/line0");
  EXPECT_EQ(Names(usb.trigger_sources).back(), "/Dev2/ai7");
  EXPECT_EQ(NIDeviceRescanNeeded.load(), 0);
}

TEST_F(Discovery, LinesThatCannotClockAreLeftOut) {
  Add(PresetPci6251("Dev1", 7));  // M Series: only port 0 has a sample clock
  Discover();
  const DAQDeviceInfo& card = *Find(daq(), "Dev1");
  EXPECT_EQ(card.trigger_source_count, 8u + 16u);
  EXPECT_EQ(Names(card.trigger_sources)[7], "/Dev1/port0/line7");
  EXPECT_EQ(Names(card.trigger_sources)[8], "/Dev1/ai0");
  const DAQChannelInfo* first_input = card.trigger_sources;
  for (int i = 0; i < 8; ++i) first_input = first_input->next;
  EXPECT_EQ(first_input->attribute, 7u);  // its terminal configurations
  EXPECT_EQ(card.pfi_count, 16u);
  EXPECT_EQ(Names(card.timebases), (std::vector<std::string>{"/Dev1/20MHzTimebase", "/Dev1/80MHzTimebase"}));
}

TEST_F(Discovery, AChassisWithoutCounterChannelsGetsItsInternalCounters) {
  Add(PresetCdaq9178("cDAQ1", 0x00C0FFEE));
  DeviceSpec anonymous = PresetCdaq9178("cDAQ2", 0x00C0FFEF);
  anonymous.product_number = 0;
  Add(anonymous);
  Add(PresetNi9401("cDAQ1Mod1", "cDAQ1", 0x1111));
  Add(PresetNi9215("cDAQ1Mod2", "cDAQ1", 0x2222));
  Discover();

  const DAQDeviceInfo& chassis = *Find(daq(), "cDAQ1");
  EXPECT_EQ(Names(chassis.counters),
            (std::vector<std::string>{"cDAQ1/_Ctr0", "cDAQ1/_Ctr1", "cDAQ1/_Ctr2", "cDAQ1/_Ctr3"}));
  EXPECT_EQ(chassis.counter_count, 4u);
  EXPECT_EQ(chassis.counter_size, 32u);
  EXPECT_EQ(chassis.max_counter_timebase, 80e6);
  EXPECT_EQ(Names(chassis.timebases), (std::vector<std::string>{"/cDAQ1/20MHzTimebase", "/cDAQ1/80MHzTimebase"}));
  EXPECT_EQ(chassis.pfi_count, 2u);
  EXPECT_EQ(chassis.trigger_source_count, 1u);  // one above its (empty) list
  EXPECT_EQ(chassis.trigger_sources, nullptr);

  const DAQDeviceInfo& unknown = *Find(daq(), "cDAQ2");
  EXPECT_EQ(Names(unknown.counters), (std::vector<std::string>{"cDAQ2/_Ctr0", "cDAQ2/_Ctr1"}));
  EXPECT_EQ(unknown.pfi_count, 0u);
  EXPECT_TRUE(Logged("Unknown cDAQ Chassis"));

  // A digital module's timebases are the chassis' terminals; its rate is its digital rate.
  const DAQDeviceInfo& digital = *Find(daq(), "cDAQ1Mod1");
  EXPECT_EQ(Names(digital.timebases), (std::vector<std::string>{"/cDAQ1/20MHzTimebase", "/cDAQ1/80MHzTimebase"}));
  EXPECT_EQ(digital.pfi_count, 8u);
  EXPECT_EQ(digital.max_ai_rate, 10e6);
  // An analogue module without PFI lines has no usable timebase.
  const DAQDeviceInfo& analogue = *Find(daq(), "cDAQ1Mod2");
  EXPECT_EQ(analogue.pfi_count, 0u);
  EXPECT_EQ(analogue.max_counter_timebase, 0.0);
  EXPECT_EQ(analogue.timebases, nullptr);
  EXPECT_EQ(analogue.ai_range_mask, 3u);
}

TEST_F(Discovery, TimebasesOutsideTheUsableSpanAreDropped) {
  DeviceSpec fast = PresetPcie6351("Dev1", 1);
  fast.ci_max_timebase = 250e6;
  Add(fast);
  Discover();
  EXPECT_EQ(Find(daq(), "Dev1")->max_counter_timebase, 0.0);
  EXPECT_EQ(Find(daq(), "Dev1")->timebases, nullptr);
}

struct PfiCase {
  int32_t category;
  uint32_t number;
  int32_t bus;
  uint32_t lines;
};

class PfiLines : public NiTest, public ::testing::WithParamInterface<PfiCase> {};

TEST_P(PfiLines, FollowTheProduct) {
  DeviceSpec device = PresetPci6251("Dev1", 1);
  device.category = GetParam().category;
  device.product_number = GetParam().number;
  device.bus_type = GetParam().bus;
  Add(device);
  NIDAQmx_GetInfo(&daq(), &daq().devices, true);
  ASSERT_NE(daq().devices, nullptr);
  EXPECT_EQ(daq().devices->pfi_count, GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(Products, PfiLines,
                         ::testing::Values(PfiCase{DAQmx_Val_ESeriesDAQ, 1, DAQmx_Val_PCI, 10},
                                           PfiCase{DAQmx_Val_ESeriesDAQ, 29073, DAQmx_Val_PCI, 6},
                                           PfiCase{DAQmx_Val_ESeriesDAQ, 29073, DAQmx_Val_USB, 10},
                                           PfiCase{DAQmx_Val_MSeriesDAQ, 29295, DAQmx_Val_PCI, 4},
                                           PfiCase{DAQmx_Val_MSeriesDAQ, 28856, DAQmx_Val_PCI, 16},
                                           PfiCase{DAQmx_Val_DynamicSignalAcquisition, 1, DAQmx_Val_PCI, 8},
                                           PfiCase{DAQmx_Val_XSeriesDAQ, 29073, DAQmx_Val_PCIe, 16},
                                           PfiCase{DAQmx_Val_XSeriesDAQ, 5264, DAQmx_Val_PCIe, 8}));

TEST_F(Discovery, ASimulatedDeviceCarriesItsPseudoSerial) {
  DeviceSpec dev1 = PresetPcie6351("Dev1", 0x12345678);
  dev1.simulated = true;
  Add(dev1);
  Discover();
  EXPECT_EQ(daq().devices->simulated, 1);
  EXPECT_EQ(daq().devices->serial_number, 0xCCECC6D0u);
}

TEST_F(Discovery, FailedQueriesAreLoggedWithTheirCode) {
  Add(PresetPcie6351("Dev1", 5));
  FaultSpec serial;
  serial.function = "DAQmxGetDevSerialNum";
  serial.status = DAQmxErrorInvalidDeviceID;
  sim->AddFault(serial);
  FaultSpec ranges;
  ranges.function = "DAQmxGetDevAIVoltageRngs";
  ranges.status = DAQmxErrorAttrNotSupported;  // silent
  sim->AddFault(ranges);
  Discover();
  EXPECT_EQ(daq().devices->serial_number, 0u);
  EXPECT_TRUE(Logged("Unable to retrieve serial number (-200220)"));
  EXPECT_EQ(daq().devices->ai_range_mask, 0x1FFFEu);
  EXPECT_FALSE(capture_.Contains("Unable to retrieve voltage ranges"));
  EXPECT_EQ(daq().devices->product_number, 29073u);  // the other queries went on
}

TEST_F(Discovery, ADeviceNotPresentRaisesTheBoxAndTheRescan) {
  Add(PresetPcie6351("Dev1", 1));
  Add(PresetPcie6351("Dev2", 2));
  sim->Unplug("Dev2", true);  // still listed, but every query answers -88705
  Discover();
  EXPECT_EQ(NIDeviceRescanNeeded.load(), 1);
  ASSERT_EQ(capture_.Boxes().size(), 1u);
  EXPECT_EQ(capture_.Boxes()[0].rfind("It was not possible to properly determine the connected National Instruments "
                                      "hardware.",
                                      0),
            0u);
  EXPECT_EQ(Find(daq(), "Dev2")->serial_number, 0u);
  EXPECT_FALSE(capture_.Contains("(-88705)"));  // not present is never logged as a failure

  // The same list without force changes nothing, the rescan request included.
  capture_.Clear();
  Discover(false);
  EXPECT_TRUE(Logged("DAQmx system devices have not changed - skipping DAQ update"));
  EXPECT_EQ(NIDeviceRescanNeeded.load(), 1);
  EXPECT_TRUE(capture_.Boxes().empty());

  sim->Replug("Dev2");
  Discover();
  EXPECT_EQ(NIDeviceRescanNeeded.load(), 0);
  EXPECT_EQ(Find(daq(), "Dev2")->serial_number, 2u);
}

TEST_F(Discovery, AChangedListFoundCleanClearsTheRunStartsMark) {
  Add(PresetPcie6351("Dev1", 1));
  Discover();
  Add(PresetUsb6356("Dev2", 2));  // plugged in: the notice marked the list out of date
  daq_rebuild_needed = 1;
  Discover(false);
  EXPECT_EQ(Names(daq().devices), (std::vector<std::string>{"Dev1", "Dev2"}));
  EXPECT_EQ(daq_rebuild_needed.load(), 0);
}

TEST_F(Discovery, AnUnchangedListIsKeptWithoutForce) {
  Add(PresetPcie6351("Dev1", 1));
  Discover();
  const DAQDeviceInfo* before = daq().devices;
  NIDeviceRescanNeeded = 1;
  Discover(false);
  EXPECT_EQ(daq().devices, before);
  EXPECT_EQ(NIDeviceRescanNeeded.load(), 1);
  Discover(true);
  EXPECT_NE(daq().devices, nullptr);
  EXPECT_EQ(NIDeviceRescanNeeded.load(), 0);
}

TEST_F(Discovery, DevicesComingBackAfterAllWereGoneAreFoundWithoutForce) {
  Add(PresetPcie6351("Dev1", 1));
  Discover(false);
  ASSERT_EQ(Names(daq().devices), std::vector<std::string>{"Dev1"});
  sim->Unplug("Dev1", false);
  Discover(false);
  EXPECT_EQ(daq().devices, nullptr);
  EXPECT_TRUE(Logged("No NI-DAQmx devices available"));
  EXPECT_STREQ(daq().device_names, "");
  sim->Replug("Dev1");
  Discover(false);
  EXPECT_EQ(Names(daq().devices), std::vector<std::string>{"Dev1"});
}

TEST_F(Discovery, OtherVendorsStayAndBackupsStandInForAbsentDevices) {
  AddDevice(&daq().devices, "Simulated", kSimulatedSerialNumber)->vendor = DEVICE_SIMULATED;
  AddDevice(&daq().devices, "Stale", 3);  // an NI record of an earlier discovery
  AddDevice(&daq().backup_devices, "Dev9", 9);
  Add(PresetPcie6351("Dev1", 1));
  Discover();
  EXPECT_EQ(Names(daq().devices), (std::vector<std::string>{"Simulated", "Dev1", "Dev9"}));
  EXPECT_EQ(Find(daq(), "Dev9")->from_backup, 1);
  // The stand-in is rebuilt away by the next discovery, and added again.
  Discover();
  EXPECT_EQ(Names(daq().devices), (std::vector<std::string>{"Simulated", "Dev1", "Dev9"}));
}

TEST_F(Discovery, NothingWithoutTheDriver) {
  Add(PresetPcie6351("Dev1", 1));
  daq().nidaqmx_loaded = 0;
  AddDevice(&daq().devices, "Old", 3);
  Discover();
  EXPECT_EQ(Names(daq().devices), std::vector<std::string>{"Old"});
  EXPECT_TRUE(Logged("NIDAQmx DLL not loaded, so not retrieving channel information"));
  NIDAQmx_GetInfo(nullptr, &daq().devices, true);
  NIDAQmx_GetInfo(&daq(), nullptr, true);
}

TEST_F(Discovery, ANestedTakeOfTheDeviceMutexDoesNotBlock) {
  Add(PresetPcie6351("Dev1", 1));
  std::lock_guard outer(daq().device_mutex);
  Discover();
  EXPECT_EQ(Names(daq().devices), std::vector<std::string>{"Dev1"});
  EXPECT_FALSE(daq_test::OtherThreadGets(daq().device_mutex));  // the outer hold goes on
}

TEST_F(Discovery, ARemoteUnitBringsItsOwnDevices) {
  Add(PresetPcie6351("Dev1", 1));
  daq().vendor = VENDOR_REMOTE;
  std::thread link([this] {
    while (daq().remote_config_request.load() != 1) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    daq().remote_config_request = 0;  // the remote thread has downloaded the configuration
  });
  Discover();
  link.join();
  EXPECT_EQ(daq().devices, nullptr);  // NI-DAQmx was not asked
  EXPECT_FALSE(capture_.Contains("Timed out"));
  EXPECT_TRUE(sim->CallLog().empty());
}

}  // namespace
