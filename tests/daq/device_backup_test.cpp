#include "daq/device_backup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "daq/batch_templates.h"
#include "diagram/plot_list.h"
#include "tests/daq/device_lists.h"
#include "tests/daq/daq_fixture.h"

namespace {

using daq_test::AddDevice;
using daq_test::Append;
using daq_test::DaqTest;
using daq_test::FakeSource;
using daq_test::Names;

class DeviceBackup : public DaqTest {
 protected:
  DAQChannel* Channel(const char* physical, uint32_t serial = 0) {
    DAQChannel* channel = Append(&daq().daq_channels);
    std::snprintf(channel->physical_channel, sizeof channel->physical_channel, "%s", physical);
    channel->device_serial = serial;
    return channel;
  }
  int Count(const std::string& text) const {
    int n = 0;
    for (const auto& report : entries_) n += report.second == text;
    return n;
  }
};

TEST_F(DeviceBackup, ADeviceSharedByTwoChannelsIsBackedUpOnce) {
  AddDevice(&daq().devices, "Dev1", 11);
  AddDevice(&daq().devices, "Dev2", 12);
  AddDevice(&daq().devices, "Dev3", 13);  // not named by the configuration
  AddDevice(&daq().backup_devices, "Old", 99);
  Channel("/Dev1/ai0");
  Channel("/Dev1/ai1");
  Channel("Dev3/ai0");  // no leading slash: no device part
  std::strcpy(daq().clock_channel, "/Dev2/PFI0");
  std::strcpy(daq().trigger_channel, "/Dev1/PFI1");
  RebuildDeviceBackup(&daq());
  EXPECT_EQ(Names(daq().backup_devices), (std::vector<std::string>{"Dev1", "Dev2"}));
  EXPECT_EQ(Count("Added device 'Dev1' to backup device list"), 1);
  EXPECT_EQ(Count("Added device 'Dev2' to backup device list"), 1);
  // A deep copy: the backup's lists are its own.
  const DAQDeviceInfo* backup = daq().backup_devices;
  EXPECT_NE(backup->ai_channels, daq().devices->ai_channels);
  EXPECT_EQ(Names(backup->ai_channels), Names(daq().devices->ai_channels));
  EXPECT_EQ(backup->serial_number, 11u);
}

TEST_F(DeviceBackup, RebuildingKeepsConfiguredDevicesThatAreAbsentNow) {
  AddDevice(&daq().devices, "Dev1", 11);
  AddDevice(&daq().backup_devices, "Dev2", 12);  // configured, unplugged now
  AddDevice(&daq().backup_devices, "Dev9", 19);  // no longer configured
  Channel("/Dev2/ai0");
  Channel("/Dev1/ai0");
  RebuildDeviceBackup(&daq());
  EXPECT_EQ(Names(daq().backup_devices), (std::vector<std::string>{"Dev1", "Dev2"}));
  const DAQDeviceInfo* kept = daq().backup_devices->next;
  EXPECT_EQ(kept->serial_number, 12u);
  EXPECT_EQ(Names(kept->ai_channels), (std::vector<std::string>{"Dev1/ai0", "Dev1/ai1"}));
}

TEST_F(DeviceBackup, RebuildingUnderAnOuterHoldOfTheDeviceMutex) {
  AddDevice(&daq().devices, "Dev1", 11);
  Channel("/Dev1/ai0");
  std::lock_guard outer(daq().device_mutex);
  RebuildDeviceBackup(&daq());
  EXPECT_EQ(Names(daq().backup_devices), std::vector<std::string>{"Dev1"});
  EXPECT_FALSE(daq_test::OtherThreadGets(daq().device_mutex));  // the outer hold goes on
}

TEST_F(DeviceBackup, BackupDevicesStandInOnlyWhenNoneIsPresent) {
  DAQDeviceInfo* a = AddDevice(&daq().backup_devices, "DevA", 1);
  DAQDeviceInfo* b = AddDevice(&daq().backup_devices, "DevB", 2);
  a->product_category = b->product_category = 15858;
  a->product_number = b->product_number = 29073;

  // DevA present, under another name: the list stays as discovered.
  DAQDeviceInfo* present = AddDevice(&daq().devices, "Dev7", 1);
  present->product_category = 15858;
  present->product_number = 29073;
  EnsureDAQDevices(&daq());
  EXPECT_EQ(Names(daq().devices), std::vector<std::string>{"Dev7"});
  EXPECT_EQ(Count("Found device 'Dev7' from backup list in current device list"), 1);

  // Same serial but another product: not the configured device.
  present->product_number = 30049;
  EnsureDAQDevices(&daq());
  EXPECT_EQ(Names(daq().devices), (std::vector<std::string>{"Dev7", "DevA", "DevB"}));
  for (const DAQDeviceInfo* d = daq().devices->next; d != nullptr; d = d->next) {
    EXPECT_EQ(d->from_backup, 1);
    EXPECT_EQ(Names(d->trigger_sources), (std::vector<std::string>{"/Dev1/port0/line0", "/Dev1/ai0"}));
  }
  EXPECT_EQ(Count("Added device 'DevA' from backup device list"), 1);
  EXPECT_EQ(a->from_backup, 0);  // the backup list itself is unchanged
}

TEST_F(DeviceBackup, SerialLookupKeepsAPresentSerialAndFollowsNames) {
  AddDevice(&daq().devices, "D1", 0x10);
  AddDevice(&daq().devices, "D2", 0x20);
  uint32_t serial = 0x10;
  // Serial 0x10 is still listed (as D1): kept, whatever device the path names.
  EXPECT_TRUE(LookupDeviceSerial(&daq(), "/D2/ai0", &serial));
  EXPECT_EQ(serial, 0x10u);
  serial = 0x99;
  EXPECT_TRUE(LookupDeviceSerial(&daq(), "/D2/ai0", &serial));
  EXPECT_EQ(serial, 0x20u);
  serial = 0x99;
  EXPECT_FALSE(LookupDeviceSerial(&daq(), "/D3/ai0", &serial));
  EXPECT_FALSE(LookupDeviceSerial(&daq(), "D2/ai0", &serial));
  EXPECT_EQ(serial, 0x99u);
  EXPECT_FALSE(LookupDeviceSerial(&daq(), nullptr, &serial));
  EXPECT_FALSE(LookupDeviceSerial(&daq(), "/D2/ai0", nullptr));

  DAQChannel* moved = Channel("/D2/ai0", 0x77);
  DAQChannel* lost = Channel("/D5/ai0", 0x55);
  LSChannel* slow = Append(&daq().ls_input_channels);
  std::strcpy(slow->physical_channel, "/D1/ai7");
  std::strcpy(daq().clock_channel, "/D2/PFI0");
  std::strcpy(daq().trigger_channel, "/D1/PFI1");
  daq().clock_device_serial = 0x10;  // present: kept
  daq().trigger_device_serial = 0x66;
  UpdateDeviceSerials(&daq());
  EXPECT_EQ(moved->device_serial, 0x20u);
  EXPECT_EQ(lost->device_serial, 0x55u);
  EXPECT_EQ(slow->device_serial, 0x10u);
  EXPECT_EQ(daq().clock_device_serial, 0x10u);
  EXPECT_EQ(daq().trigger_device_serial, 0x10u);
}

TEST_F(DeviceBackup, RemovingAVendorsDevices) {
  AddDevice(&daq().devices, "N1", 1);
  AddDevice(&daq().devices, "S1", 2)->vendor = DEVICE_SIMULATED;
  AddDevice(&daq().devices, "N2", 3);
  AddDevice(&daq().devices, "S2", 4)->vendor = DEVICE_SIMULATED;
  RemoveVendorDevices(&daq().devices, DEVICE_NIDAQMX);
  EXPECT_EQ(Names(daq().devices), (std::vector<std::string>{"S1", "S2"}));
  RemoveVendorDevices(&daq().devices, DEVICE_SIMULATED);
  EXPECT_EQ(daq().devices, nullptr);
  RemoveVendorDevices(nullptr, DEVICE_SIMULATED);
}

TEST_F(DeviceBackup, CopiesAreDeepAndKeepTheirLink) {
  DAQDeviceInfo* from = AddDevice(&daq().devices, "Dev1", 0xABCD);
  from->max_ai_rate = 1.25e6;
  from->ai_range_mask = 0x1F;
  from->from_backup = 1;
  DAQDeviceInfo* to = Append(&daq().backup_devices);
  DAQDeviceInfo* after = AddDevice(&daq().backup_devices, "Dev2", 2);
  CopyDeviceInfo(from, to);
  EXPECT_EQ(to->next, after);
  EXPECT_STREQ(to->name, "Dev1");
  EXPECT_EQ(to->serial_number, 0xABCDu);
  EXPECT_EQ(to->max_ai_rate, 1.25e6);
  EXPECT_EQ(to->ai_range_mask, 0x1Fu);
  EXPECT_EQ(to->from_backup, 1);
  EXPECT_EQ(Names(to->timebases), std::vector<std::string>{"/Dev1/80MHzTimebase"});
  EXPECT_EQ(to->timebases->attribute, 80000u);
  EXPECT_NE(to->timebases, from->timebases);
  FreeDeviceList(&daq().devices);  // the copy survives its original
  EXPECT_EQ(Names(to->pfi_lines), std::vector<std::string>{"/Dev1/PFI0"});

  DAQChannelInfo* empty = reinterpret_cast<DAQChannelInfo*>(0x1);
  CopyChannelInfoList(nullptr, &empty);
  EXPECT_EQ(empty, nullptr);
}

// Resolvers as the realtime layer installs them: the file knows "CYLPR1" as channel 3.
bool FileChannel(CANSignal* signal) {
  if (std::strcmp(signal->source_channel_name, "CYLPR1") != 0) return false;
  signal->source_channel_index = 3;
  return true;
}
bool AnalysisType(CANSignal* signal) {
  signal->type_index = 42;
  std::strcpy(signal->type_name, "MAX_PRESSURE");
  return true;
}

TEST_F(DeviceBackup, CANSignalsFindTheirSourcesAgain) {
  CANOutputMessage* message = Append(&daq().can_output_messages);
  auto signal = [&](const char* name, uint32_t kind, const char* channel) {
    CANSignal* s = Append(&message->signals);
    std::strcpy(s->name, name);
    s->source_kind = kind;
    std::strcpy(s->source_channel_name, channel);
    s->source_channel_index = 9;
    s->type_index = 9;
    s->source_file = reinterpret_cast<FileData*>(&daq());  // only compared with null here
    return s;
  };
  CANSignal* kept = signal("P1", CAN_SOURCE_RAW_CHANNEL, "CYLPR1");
  CANSignal* gone = signal("P2", CAN_SOURCE_RAW_CHANNEL, "CYLPR2");
  CANSignal* result = signal("PMAX", CAN_SOURCE_ANALYSIS_RESULT, "CYLPR1");
  CANSignal* parameter = signal("N", CAN_SOURCE_PARAMETER, "");

  VerifyCANChannels(&daq());  // no live data source: nothing
  EXPECT_TRUE(entries_.empty());

  daq().daq_source = FakeSource();
  kordal::daq::CANSourceResolver resolver;
  resolver.file_channel = FileChannel;
  resolver.analysis_type = AnalysisType;
  kordal::daq::SetCANSourceResolver(resolver);
  VerifyCANChannels(&daq());
  kordal::daq::SetCANSourceResolver({});
  EXPECT_EQ(kept->source_channel_index, 3u);
  EXPECT_EQ(gone->source_channel_index, 0u);
  EXPECT_EQ(result->type_index, 42u);
  EXPECT_STREQ(result->type_name, "MAX_PRESSURE");
  EXPECT_EQ(parameter->type_index, 9u);
  EXPECT_EQ(Count("Verifying CAN signals..."), 1);
  EXPECT_EQ(Count("Checking CAN signal P2"), 1);
  EXPECT_EQ(Count("Signal P2 channel not found.  Seting to zero"), 1);
  EXPECT_EQ(Count("Data source type not supported!"), 1);

  // Without the realtime layer's resolver nothing is found.
  kept->source_channel_index = 3;
  VerifyCANChannels(&daq());
  EXPECT_EQ(kept->source_channel_index, 0u);

  // A signal just read from a file has no source file: it is looked up in the live file,
  // and keeps its channel when that file has it.
  FileData live{};
  daq().daq_source->file = &live;
  kept->source_file = nullptr;
  kept->source_channel_index = 9;
  kordal::daq::SetCANSourceResolver(resolver);
  VerifyCANChannels(&daq());
  kordal::daq::SetCANSourceResolver({});
  EXPECT_EQ(kept->source_file, &live);
  EXPECT_EQ(kept->source_channel_index, 3u);
  daq().daq_source->file = nullptr;
  daq().daq_source = nullptr;
}

TEST_F(DeviceBackup, RenamingAChannelFollowsItsReferences) {
  DAQChannel* a = Channel("/Dev1/ai0");
  DAQChannel* b = Channel("/Dev1/ai1");
  std::strcpy(a->offset_config.channel, "CYLPR1");
  std::strcpy(a->soc_config.channel, "CYLPR2");
  std::strcpy(b->soc_config.channel, "CYLPR1");
  std::strcpy(b->offset_config.channel, "CYLPR10");
  RenameChannelReferences(daq().daq_channels, "CYLPR1", "P1");
  EXPECT_STREQ(a->offset_config.channel, "P1");
  EXPECT_STREQ(a->soc_config.channel, "CYLPR2");
  EXPECT_STREQ(b->soc_config.channel, "P1");
  EXPECT_STREQ(b->offset_config.channel, "CYLPR10");
  const std::string longer(80, 'x');
  RenameChannelReferences(daq().daq_channels, "P1", longer.c_str());
  EXPECT_EQ(std::string(a->offset_config.channel), longer.substr(0, 63));
}

TEST(BatchTemplates, FreeingTheSetFreesEveryPlotList) {
  BatchTemplateSet set;
  for (const char* name : {"first template with a name longer than a short string", "second"}) {
    BatchTemplate* node = new BatchTemplate;
    node->name = name;
    ASSERT_NE(AppendPlot(&node->plots), nullptr);
    ASSERT_NE(AppendPlot(&node->plots), nullptr);
    kordal::daq::AppendRecord(&set.templates, node);
  }
  FreePlotListSet(&set);
  EXPECT_EQ(set.templates, nullptr);
  FreePlotListSet(&set);
  FreePlotListSet(nullptr);
}

}  // namespace
