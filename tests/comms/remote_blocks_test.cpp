// The remote unit's binary blocks: the hardware block read field by field by the Python peer,
// the configuration sent to the unit (refused blocks change nothing, a taken one keeps the
// unit's own AK settings, vendor and remote logging channels) and the one fetched from it;
// cut blocks are refused on a stream of their own.
#include "comms/remote_blocks.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "comms/remote_config.h"
#include "daq/daq_file.h"
#include "daq/daq_file_io.h"
#include "daq/daq_structure.h"
#include "daq/records.h"
#include "support/log_capture.h"
#include "tests/support/ak_peer.h"
#include "tests/support/memory_stream.h"
#include "util/little_endian.h"

namespace {

namespace fs = std::filesystem;
using namespace kordal::comms;

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}
std::string Hex(uint32_t marker) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", marker);
  return text;
}

void AddCAN(DAQStructure* daq, uint32_t vendor, uint32_t channel, const std::string& name, const char* location,
            bool fd) {
  auto* entry = kordal::daq::NewRecord<CANHardwareChannel>();
  entry->vendor = vendor;
  entry->channel = channel;
  entry->name = name;
  std::snprintf(entry->location, sizeof entry->location, "%s", location);
  entry->fdCapable = fd;
  kordal::daq::AppendRecord(&daq->can_hardware, entry);
}

DAQDeviceInfo* AddDevice(DAQStructure* daq, uint32_t vendor, const char* name, const char* product) {
  auto* device = kordal::daq::NewRecord<DAQDeviceInfo>();
  device->vendor = vendor;
  std::snprintf(device->name, sizeof device->name, "%s", name);
  std::snprintf(device->product_type, sizeof device->product_type, "%s", product);
  kordal::daq::AppendRecord(&daq->devices, device);
  return device;
}

// Three CAN channels (one name longer than its area) and, between two NI devices, a simulated one.
void FillUnitHardware(DAQStructure* daq) {
  AddCAN(daq, 2, 0, "Kvaser Leaf Light v2 (12345) Channel 1", "", false);
  AddCAN(daq, 6, 1, std::string(47, 'N') + "CUT", "ETAS://ES581.4/1234/CAN1", true);
  AddCAN(daq, 1, 0, "Simulated CAN Bus", "", false);
  DAQDeviceInfo* first = AddDevice(daq, DEVICE_NIDAQMX, "Dev1", "PCIe-6351");
  first->serial_number = 27440068;
  first->product_number = 31427;
  first->product_category = 14647;
  first->simultaneous_sampling = 1;
  first->max_ai_rate = 1250000.0;
  first->max_counter_timebase = 100000000.0;
  first->counter_size = 32;
  first->ai_channel_count = 16;
  first->counter_count = 4;
  first->pfi_count = 24;
  first->timebase_count = 3;
  first->trigger_source_count = 1;
  first->ai_range_mask = 0x1FFFE;
  kordal::daq::AppendChannelInfo(&first->ai_channels, "Dev1/ai0", 5);
  kordal::daq::AppendChannelInfo(&first->ai_channels, "Dev1/ai1", 7);
  kordal::daq::AppendChannelInfo(&first->counters, "Dev1/ctr0", 0);
  kordal::daq::AppendChannelInfo(&first->pfi_lines, "/Dev1/PFI0", 0);
  kordal::daq::AppendChannelInfo(&first->timebases, "/Dev1/100MHzTimebase", 100000);
  AddDevice(daq, DEVICE_SIMULATED, "SimDev", "Virtual Engine");
  DAQDeviceInfo* second = AddDevice(daq, DEVICE_NIDAQMX, "Dev2", "USB-6356");
  second->simulated = 1;
  second->from_backup = 1;
  second->max_ai_rate = 0.5;
}

// What the peer reads from the tables: every field of the block above.
const char kUnitHardware[] =
    "marker 0x314b4458\n"
    "can_count 3\n"
    "can vendor=2 channel=0 name=Kvaser Leaf Light v2 (12345) Channel 1 location= fd=0 zeros=ok\n"
    "can vendor=6 channel=1 name=NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN "
    "location=ETAS://ES581.4/1234/CAN1 fd=1 zeros=ok\n"
    "can vendor=1 channel=0 name=Simulated CAN Bus location= fd=0 zeros=ok\n"
    "device_count 2\n"
    "device vendor=7 name=Dev1 product=PCIe-6351 serial=27440068 number=31427 category=14647 simulated=0 "
    "simultaneous=1 max_rate=1250000.0 max_timebase=100000000.0 counter_size=32 ai=16 counters=4 digital=24 "
    "timebases=3 interpolation=1 ranges=0x1fffe backup=0 remote=0 zeros=ok\n"
    "list ai 2\n"
    "entry name=Dev1/ai0 value=5 zeros=ok\n"
    "entry name=Dev1/ai1 value=7 zeros=ok\n"
    "list counters 1\n"
    "entry name=Dev1/ctr0 value=0 zeros=ok\n"
    "list digital 1\n"
    "entry name=/Dev1/PFI0 value=0 zeros=ok\n"
    "list interpolation 0\n"
    "list timebases 1\n"
    "entry name=/Dev1/100MHzTimebase value=100000 zeros=ok\n"
    "device vendor=7 name=Dev2 product=USB-6356 serial=0 number=0 category=0 simulated=1 simultaneous=0 "
    "max_rate=0.5 max_timebase=0.0 counter_size=0 ai=0 counters=0 digital=0 timebases=0 interpolation=0 "
    "ranges=0x0 backup=1 remote=0 zeros=ok\n"
    "list ai 0\nlist counters 0\nlist digital 0\nlist interpolation 0\nlist timebases 0\n";

class RemoteBlocks : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kordal_blocks_XXXXXX").string();
    folder_ = mkdtemp(pattern.data());
    config_ = Path("config.daq");
    // The file a controller sends: settings of its own that the unit must not take.
    DAQStructure sent;
    sent.vendor = VENDOR_SIMULATED;
    sent.cycles = 321;
    sent.ak_protocol = 2;
    sent.ak_port = 22221;
    sent.ak_can_id = 0x7F0;
    AddRemoteChannel(&sent, "FROM_FILE");
    sent_ = Path("sent.daq");
    EXPECT_TRUE(SaveDAQConfig(&sent, sent_, kordal::daq::kDAQFileVersion));
    FreeDAQConfig(&sent);
    // The unit: AVL d2t on port 2001, NI hardware, its own remote logging channel.
    unit_.vendor = VENDOR_NIDAQMX;
    unit_.cycles = 50;
    unit_.ak_protocol = 3;
    unit_.ak_port = 2001;
    unit_.ak_can_id = 0x123;
    AddRemoteChannel(&unit_, "UNIT_OWN");
    std::ofstream(config_, std::ios::binary) << "previous";
  }
  void TearDown() override {
    FreeDAQConfig(&unit_);
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  static void AddRemoteChannel(DAQStructure* daq, const char* name) {
    auto* channel = kordal::daq::NewRecord<LSLogChannel>();
    channel->name = name;
    kordal::daq::AppendRecord(&daq->remote_channels, channel);
  }
  std::string Path(const char* name) const { return (fs::path(folder_) / name).string(); }
  std::vector<uint8_t> ConfigBlock(uint32_t marker) const {
    const std::vector<uint8_t> bytes = ReadAll(sent_);
    std::vector<uint8_t> block(8 + bytes.size());
    kordal::PutU32LE(block.data(), marker);
    kordal::PutU32LE(block.data() + 4, uint32_t(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), block.begin() + 8);
    return block;
  }
  // The unit as it was before any block arrived.
  void ExpectUnitUnchanged() {
    EXPECT_EQ(unit_.cycles, 50u);
    EXPECT_EQ(unit_.ak_protocol, 3);
    EXPECT_EQ(unit_.vendor, uint32_t(VENDOR_NIDAQMX));
    const std::vector<uint8_t> kept = ReadAll(config_);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "previous");
  }

  std::string folder_, config_, sent_;
  DAQStructure unit_;
};

TEST_F(RemoteBlocks, AUnitWithoutNIDevicesSendsItsCANRecordsAndNoDevice) {
  AddCAN(&unit_, 1, 0, "Simulated CAN Bus", "", false);
  AddDevice(&unit_, DEVICE_SIMULATED, "SimDev", "Virtual Engine");
  AkPeer peer;
  ASSERT_TRUE(peer.Start({"hardware", "drain"}));
  ak_hardware_response(peer.socket(), &unit_);
  int status = -1;
  EXPECT_EQ(peer.Finish(&status),
            "marker 0x314b4458\ncan_count 1\n"
            "can vendor=1 channel=0 name=Simulated CAN Bus location= fd=0 zeros=ok\ndevice_count 0\ndrained 0\n");
  EXPECT_EQ(status, 0);
}

TEST_F(RemoteBlocks, ThePeerReadsEveryFieldOfTheHardwareInListOrder) {
  FillUnitHardware(&unit_);
  AkPeer peer;
  ASSERT_TRUE(peer.Start({"hardware", "drain"}));
  ak_hardware_response(peer.socket(), &unit_);
  int status = -1;
  EXPECT_EQ(peer.Finish(&status), std::string(kUnitHardware) + "drained 0\n");
  EXPECT_EQ(status, 0);
}

TEST_F(RemoteBlocks, TheControllerReadsTheHardwareBackAndRefusesEveryCutBlock) {
  FillUnitHardware(&unit_);
  const std::vector<uint8_t> block = BuildHardwareBlock(&unit_);
  MemoryStream whole(block);
  RemoteHardware read;
  ASSERT_TRUE(ReadHardwareBlock(&whole, &read));
  EXPECT_EQ(whole.Unread(), 0u);
  ASSERT_NE(read.can, nullptr);
  EXPECT_EQ(read.can->next->name, std::string(47, 'N'));
  EXPECT_STREQ(read.can->next->location, "ETAS://ES581.4/1234/CAN1");
  EXPECT_TRUE(read.can->next->fdCapable);
  ASSERT_NE(read.devices, nullptr);
  EXPECT_STREQ(read.devices->name, "Dev1");
  EXPECT_STREQ(read.devices->ai_channels->next->name, "Dev1/ai1");
  ASSERT_NE(read.devices->next, nullptr);
  EXPECT_STREQ(read.devices->next->name, "Dev2");
  EXPECT_EQ(read.devices->next->next, nullptr);

  LogCapture log;
  for (std::size_t cut = 0; cut < block.size(); ++cut) {
    MemoryStream stream(std::vector<uint8_t>(block.begin(), block.begin() + cut));
    ASSERT_FALSE(ReadHardwareBlock(&stream, &read)) << cut;
    ASSERT_STREQ(read.devices->name, "Dev1") << cut;
  }
  std::vector<uint8_t> lying = block;
  kordal::PutU32LE(lying.data() + 4, 0xFFFFFFFF);  // a CAN count no block can hold
  MemoryStream stream(lying);
  EXPECT_FALSE(ReadHardwareBlock(&stream, &read));
  EXPECT_TRUE(log.Contains("exceed the block"));
  FreeRemoteHardware(&read);
}

TEST_F(RemoteBlocks, AConfigurationTakenByTheUnitKeepsItsOwnLinkSettings) {
  AkPeer peer;
  ASSERT_TRUE(peer.Start({"cfg:" + Hex(kBlockMarker) + ":" + sent_}));
  LogCapture log;
  EXPECT_EQ(ak_config_response(peer.socket(), &unit_, config_), 0);
  int status = -1;
  peer.Finish(&status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(unit_.cycles, 321u);  // taken from the file
  EXPECT_EQ(unit_.ak_protocol, 3);
  EXPECT_EQ(unit_.ak_port, 2001u);
  EXPECT_EQ(unit_.ak_can_id, 0x123u);
  EXPECT_EQ(unit_.vendor, uint32_t(VENDOR_NIDAQMX));
  ASSERT_NE(unit_.remote_channels, nullptr);
  EXPECT_EQ(unit_.remote_channels->name, "UNIT_OWN");
  EXPECT_EQ(unit_.remote_channels->next, nullptr);
  EXPECT_EQ(ReadAll(config_), ReadAll(sent_));
}

TEST_F(RemoteBlocks, RefusedConfigurationBlocksChangeNothing) {
  struct Case {
    const char* what;
    std::vector<std::string> steps;
  };
  const std::vector<Case> cases = {
      {"download marker", {"cfg:" + Hex(kDownloadMarker) + ":" + sent_}},
      {"size 0", {"cfgsize:" + Hex(kBlockMarker) + ":0"}},
      {"size beyond the limit", {"cfgsize:" + Hex(kBlockMarker) + ":" + std::to_string(kMaxRemoteConfigBytes + 1)}},
      {"size without its bytes", {"cfgsize:" + Hex(kBlockMarker) + ":5000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LogCapture log;
    AkPeer peer;
    ASSERT_TRUE(peer.Start(c.steps));
    EXPECT_EQ(ak_config_response(peer.socket(), &unit_, config_), 2);
    int status = -1;
    peer.Finish(&status);
    EXPECT_EQ(status, 0);
    ExpectUnitUnchanged();
  }
}

TEST_F(RemoteBlocks, AWrongMarkerIsRefusedAfterFourBytesAndEveryCutBlockChangesNothing) {
  LogCapture log;
  const std::vector<uint8_t> wrong = ConfigBlock(kDownloadMarker);
  MemoryStream stream(wrong);
  EXPECT_EQ(ak_config_response(&stream, &unit_, config_), 2);
  EXPECT_EQ(stream.Unread(), wrong.size() - 4);

  const std::vector<uint8_t> block = ConfigBlock(kBlockMarker);
  for (std::size_t cut = 0; cut < block.size(); ++cut) {
    MemoryStream cut_stream(std::vector<uint8_t>(block.begin(), block.begin() + cut));
    ASSERT_EQ(ak_config_response(&cut_stream, &unit_, config_), 2) << cut;
    ASSERT_EQ(unit_.cycles, 50u) << cut;
  }
  ExpectUnitUnchanged();
  EXPECT_TRUE(log.Contains("Read 1000 bytes, expecting"));
  // A whole block whose file the .daq reader refuses changes nothing either.
  std::vector<uint8_t> corrupt = block;
  corrupt[block.size() / 2] ^= 0x5A;
  MemoryStream corrupt_stream(corrupt);
  EXPECT_EQ(ak_config_response(&corrupt_stream, &unit_, config_), 2);
  ExpectUnitUnchanged();
}

TEST_F(RemoteBlocks, TheFetchedConfigurationLoadsIntoAnotherRecord) {
  const std::string fetched = Path("fetched.daq");
  AkPeer peer;
  ASSERT_TRUE(peer.Start({"getcfg:" + fetched}));
  LogCapture log;
  ak_get_config_response(peer.socket(), &unit_, Path("remote.daq"));
  int status = -1;
  const std::string output = peer.Finish(&status);
  EXPECT_EQ(status, 0);
  const std::vector<uint8_t> bytes = ReadAll(fetched);
  EXPECT_EQ(output, "marker 0x" + Hex(kDownloadMarker) + " size " + std::to_string(bytes.size()) + "\n");
  EXPECT_EQ(bytes, ReadAll(Path("remote.daq")));
  DAQStructure controller;
  EXPECT_TRUE(LoadDAQConfig(&controller, fetched, kordal::daq::kDAQFileVersion));
  EXPECT_EQ(controller.cycles, 50u);
  EXPECT_EQ(controller.ak_port, 2001u);
  FreeDAQConfig(&controller);
  EXPECT_TRUE(log.Contains("Config file successfully sent"));
}

TEST_F(RemoteBlocks, AConfigurationThatCannotBeSavedIsSentAsAnEmptyBlock) {
  fs::create_directory(Path("remote.daq"));  // a folder where the file should go
  AkPeer peer;
  ASSERT_TRUE(peer.Start({"getcfg:" + Path("fetched.daq")}));
  LogCapture log;
  ak_get_config_response(peer.socket(), &unit_, Path("remote.daq"));
  int status = -1;
  EXPECT_EQ(peer.Finish(&status), "marker 0x" + Hex(kDownloadMarker) + " size 0\n");
  EXPECT_EQ(status, 0);
}

}  // namespace
