// The AK client of a remote unit against units on loopback: a scripted one that refuses,
// garbles, cuts or withholds its answers, and the program's own AK server over a second
// DAQStructure. Nothing the unit sends may crash the client or change the record by halves.
#include "comms/remote_client.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "comms/remote_blocks.h"
#include "comms/socket.h"
#include "daq/can_records.h"
#include "daq/daq_file.h"
#include "daq/daq_structure.h"
#include "daq/device_info.h"
#include "daq/records.h"
#include "support/log_capture.h"
#include "tests/support/ak_peer.h"
#include "tests/support/memory_stream.h"
#include "tests/support/remote_unit.h"
#include "util/version.h"

namespace {

namespace fs = std::filesystem;
using namespace kordal::comms;
using kordal::test::FrameBytes;
using kordal::test::Joined;
using kordal::test::ScriptedUnit;
using kordal::test::ServedUnit;
using kordal::test::U32Bytes;
using kordal::test::WriteAKReply;
using kordal::test::WriteBytes;

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

DAQDeviceInfo* AddDevice(DAQStructure* daq, uint32_t vendor, const char* name) {
  auto* device = kordal::daq::NewRecord<DAQDeviceInfo>();
  device->vendor = vendor;
  std::snprintf(device->name, sizeof device->name, "%s", name);
  kordal::daq::AppendRecord(&daq->devices, device);
  return device;
}

void AddCAN(DAQStructure* daq, const std::string& name) {
  auto* entry = kordal::daq::NewRecord<CANHardwareChannel>();
  entry->vendor = 1;
  entry->name = name;
  kordal::daq::AppendRecord(&daq->can_hardware, entry);
}

std::vector<std::string> DeviceNames(const DAQStructure& daq) {
  std::vector<std::string> names;
  for (const DAQDeviceInfo* d = daq.devices; d != nullptr; d = d->next)
    names.push_back(std::string(d->name) + (d->remote ? "[R]" : ""));
  return names;
}

std::vector<std::string> CANNames(const DAQStructure& daq) {
  std::vector<std::string> names;
  for (const CANHardwareChannel* c = daq.can_hardware; c != nullptr; c = c->next) names.push_back(c->name);
  return names;
}

class RemoteClient : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kordal_remote_client_XXXXXX").string();
    folder_ = mkdtemp(pattern.data());
    controller_.vendor = VENDOR_REMOTE;
    controller_.cycles = 77;
    link_.remote_path = Path("remote.daq");
    link_.reply_timeout_ms = 2000;
    link_.block_timeout_ms = 2000;
  }
  void TearDown() override {
    FreeDAQConfig(&controller_);
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  std::string Path(const char* name) const { return (fs::path(folder_) / name).string(); }
  void PointAt(uint16_t port) {
    link_.endpoint = [port] { return RemoteEndpoint{"127.0.0.1", port}; };
  }
  // The controller's own configuration file, and a block of it with `marker`.
  std::vector<uint8_t> ConfigBlock(uint32_t marker, uint32_t declared_extra = 0, std::size_t cut = 0) {
    DAQStructure unit;
    unit.vendor = VENDOR_SIMULATED;
    unit.cycles = 444;
    const std::string file = Path("unit.daq");
    EXPECT_TRUE(SaveDAQConfig(&unit, file, kordal::daq::kDAQFileVersion));
    FreeDAQConfig(&unit);
    std::vector<uint8_t> bytes = ReadAll(file);
    std::vector<uint8_t> block = U32Bytes({marker, uint32_t(bytes.size()) + declared_extra});
    block.insert(block.end(), bytes.begin(), bytes.end() - long(cut));
    return block;
  }

  std::string folder_;
  DAQStructure controller_;
  RemoteLink link_;
};

TEST(RemoteVersion, TheUnitsReleaseChoosesTheConfigurationVersion) {
  const std::string own = std::to_string(GetVersionMajor()) + "." + std::to_string(GetVersionMinor()) + ".0.1";
  const struct {
    std::string aver;
    uint32_t version;
  } cases[] = {
      {"19.12.0.4711", 216}, {"18.6.2.0", 179}, {"12.3.0.0", 29}, {own, kordal::daq::kDAQFileVersion},
      {"99.3.0.0", kordal::daq::kDAQFileVersion},  // a later release than this one
      {"19.11.0.0", kordal::daq::kDAQFileVersion},  // no quarterly release
      {"19.12.0", kordal::daq::kDAQFileVersion},    // unreadable: this release
      {"19.12.x.1", kordal::daq::kDAQFileVersion}, {"", kordal::daq::kDAQFileVersion},
      {"19.12.0.1.2", kordal::daq::kDAQFileVersion},
  };
  for (const auto& c : cases) EXPECT_EQ(ConfigVersionForUnit(c.aver), c.version) << c.aver;
}

TEST(RemoteStatus, TheExtendedStatusStoresEveryFieldThatReads) {
  DAQStructure daq;
  ApplyExtendedStatus(&daq, "0 7 2 3 4 5 1234.5 60 2 1 99 98 6 3");
  EXPECT_EQ(daq.daq_sub_state.load(), 7u);
  EXPECT_EQ(daq.resync_count.load(), 2u);
  EXPECT_EQ(daq.stop_count.load(), 3u);
  EXPECT_EQ(daq.activity_count.load(), 4u);
  EXPECT_EQ(daq.recorded_cycles.load(), 5u);
  EXPECT_FLOAT_EQ(daq.engine_speed.load(), 1234.5f);
  EXPECT_EQ(daq.search_teeth.load(), 60u);
  EXPECT_EQ(daq.search_gaps.load(), 2u);
  EXPECT_EQ(daq.double_gap_seen.load(), 1);
  EXPECT_EQ(daq.display_cycle.load(), 99u);
  EXPECT_EQ(daq.run_cycle_count.load(), 98u);
  EXPECT_EQ(daq.daq_errors.load(), 6u);
  EXPECT_EQ(daq.remote_state.load(), 3u);
}

TEST(RemoteStatus, UnreadableFieldsSetTheCommsErrorAndKeepTheirValues) {
  const struct {
    const char* reply;
    uint32_t sub_state, remote_state, errors;
    float speed;
  } cases[] = {
      {"1 7 2 3 4 5 1234.5 60 2 1 99 98 6 3", 21, 9, 8, 50.f},    // status 1: nothing read
      {"x 7 2 3 4 5 1234.5 60 2 1 99 98 6 3", 21, 9, 8, 50.f},    // status not a number
      {"0 7 2 3 4 5 fast 60 2 1 99 98 6 3", 21, 3, 6, 50.f},      // speed kept, 8 to 14 stored
      {"0 7 2 3 4 5 1234.5 60 2 1 99 98 6", 21, 9, 6, 1234.5f},   // state missing
      {"0 7 2 3 4 5 1234.5 60 2 1 99 98 -6 3", 21, 3, 8, 1234.5f},  // a negative count
      {"", 21, 9, 8, 50.f},
  };
  for (const auto& c : cases) {
    DAQStructure daq;
    daq.remote_state = 9;
    daq.daq_errors = 8;
    daq.engine_speed = 50.f;
    ApplyExtendedStatus(&daq, c.reply);
    EXPECT_EQ(daq.daq_sub_state.load(), c.sub_state) << c.reply;
    EXPECT_EQ(daq.remote_state.load(), c.remote_state) << c.reply;
    EXPECT_EQ(daq.daq_errors.load(), c.errors) << c.reply;
    EXPECT_FLOAT_EQ(daq.engine_speed.load(), c.speed) << c.reply;
  }
}

// A unit that refuses SREM and XCFG still gets the block, in the version of its release.
TEST_F(RemoteClient, ARefusingUnitStillGetsTheConfigurationBlock) {
  std::vector<uint8_t> received;
  ScriptedUnit unit;
  unit.SetAnswer("AVER", [](TcpSocket* c) { WriteAKReply(c, "AVER", 0, "19.12.0.4711"); });
  unit.SetAnswer("SREM", [](TcpSocket* c) { kordal::comms::ak_write(c, "SREM", 2, 1, ""); });
  unit.SetAnswer("XCFG", [&](TcpSocket* c) {
    kordal::comms::ak_write(c, "XCFG", 2, 2, "");
    std::vector<uint8_t> head = unit.ReadBlock(c, 8);
    if (head.size() < 8) return;
    std::vector<uint8_t> body = unit.ReadBlock(c, kordal::GetU32LE(head.data() + 4));
    head.insert(head.end(), body.begin(), body.end());
    received = head;
  });
  PointAt(unit.port());
  Remote_UploadConfig(&controller_, nullptr, link_);
  ASSERT_TRUE(unit.WaitAnswered(3));
  EXPECT_EQ(unit.TakeCommands(), (std::vector<std::string>{"AVER", "SREM", "XCFG"}));
  const std::vector<uint8_t> file = ReadAll(link_.remote_path);
  ASSERT_EQ(received.size(), file.size() + 8);
  EXPECT_EQ(kordal::GetU32LE(received.data()), kBlockMarker);
  EXPECT_TRUE(std::equal(file.begin(), file.end(), received.begin() + 8));
  EXPECT_EQ(kordal::GetU32LE(file.data()), 216u);  // the version word of a 19.12 file
}

// What a unit answers to XHDW: the NI devices go first, whatever follows.
TEST_F(RemoteClient, TheHardwareOfTheUnitReplacesTheNIDevicesOnlyWhenItArrivesWhole) {
  const struct {
    const char* name;
    std::function<void(TcpSocket*)> answer;
    std::vector<std::string> can;
  } cases[] = {
      {"unknown command", [](TcpSocket* c) { WriteAKReply(c, "????", 0); WriteBytes(c, U32Bytes({0x41424344})); },
       {"old CAN"}},
      {"no CAN channels, no devices", [](TcpSocket* c) { WriteAKReply(c, "XHDW", 0); WriteBytes(c, U32Bytes({kBlockMarker, 0, 0})); },
       {"old CAN"}},
      {"cut inside the CAN records", [](TcpSocket* c) {
         WriteAKReply(c, "XHDW", 0);
         WriteBytes(c, U32Bytes({kBlockMarker, 2}));
         WriteBytes(c, std::vector<uint8_t>(100, 0x55));
         c->Close();
       }, {"old CAN"}},
      {"a count beyond any block", [](TcpSocket* c) { WriteAKReply(c, "XHDW", 0); WriteBytes(c, U32Bytes({kBlockMarker, 0xFFFFFFFF})); },
       {"old CAN"}},
      {"a malformed reply frame", [](TcpSocket* c) { WriteBytes(c, {'\x02', '_', 'X', '\x02', 'Z'}); c->Close(); },
       {"old CAN"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FreeDAQConfig(&controller_);
    controller_.vendor = VENDOR_REMOTE;
    AddDevice(&controller_, DEVICE_NIDAQMX, "OldDev");
    AddDevice(&controller_, DEVICE_SIMULATED, "Sim1");
    AddCAN(&controller_, "old CAN");
    ScriptedUnit unit;
    unit.SetAnswer("XHDW", c.answer);
    PointAt(unit.port());
    Remote_GetInfo(&controller_, nullptr, link_);
    EXPECT_EQ(DeviceNames(controller_), std::vector<std::string>{"Sim1"});
    EXPECT_EQ(CANNames(controller_), c.can);
  }
}

// A configuration block that is empty, wrongly marked, cut or unloadable changes neither the
// record nor the remote file; a whole one loads and stays on the remote unit's vendor.
TEST_F(RemoteClient, OnlyAWholeConfigurationFromTheUnitIsTaken) {
  const struct {
    const char* name;
    std::vector<uint8_t> block;
    bool close;
    uint32_t cycles;
  } cases[] = {
      {"empty", U32Bytes({kDownloadMarker, 0}), false, 77},
      {"block marker", ConfigBlock(kBlockMarker), false, 77},
      {"cut", ConfigBlock(kDownloadMarker, 0, 100), true, 77},
      {"longer than sent", ConfigBlock(kDownloadMarker, 50), true, 77},
      {"not a configuration", [] {
         std::vector<uint8_t> b = U32Bytes({kDownloadMarker, 16});
         b.resize(b.size() + 16, 0x7E);
         return b;
       }(), false, 77},
      {"whole", ConfigBlock(kDownloadMarker), false, 444},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(link_.remote_path, std::ios::binary) << "previous";
    ScriptedUnit unit;
    unit.SetAnswer("XGET", [&](TcpSocket* s) {
      WriteAKReply(s, "XGET", 0);
      WriteBytes(s, c.block);
      if (c.close) s->Close();
    });
    PointAt(unit.port());
    Remote_GetDAQConfig(&controller_, nullptr, link_);
    EXPECT_EQ(controller_.cycles, c.cycles);
    EXPECT_EQ(controller_.vendor, uint32_t(VENDOR_REMOTE));
    const std::vector<uint8_t> kept = ReadAll(link_.remote_path);
    if (c.cycles == 77) {
      EXPECT_EQ(std::string(kept.begin(), kept.end()), "previous");
    } else {
      EXPECT_EQ(kept.size() + 8, c.block.size());
    }
  }
}

// A unit that stalls or sends rubbish in place of a reply: the command fails, the status stays.
TEST_F(RemoteClient, AStalledOrGarbledReplyFailsTheCommandAndChangesNothing) {
  const struct {
    const char* name;
    std::function<void(TcpSocket*)> answer;
  } cases[] = {
      {"silent", [](TcpSocket*) {}},
      {"no frame", [](TcpSocket* c) { WriteBytes(c, std::vector<uint8_t>(150, 'A')); }},
      {"no end", [](TcpSocket* c) { WriteBytes(c, {'\x02', '_', 'A', 'X', 'S', 'T', ' ', '0'}); }},
      {"cut and closed", [](TcpSocket* c) { WriteBytes(c, {'\x02', '_', 'A', 'X'}); c->Close(); }},
      {"a three-letter code", [](TcpSocket* c) { WriteBytes(c, {'\x02', '_', 'A', 'X', 'S', '\x03'}); }},
  };
  link_.reply_timeout_ms = 300;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedUnit unit;
    unit.SetAnswer("AXST", c.answer);
    PointAt(unit.port());
    controller_.remote_state = 3;
    controller_.daq_sub_state = 5;
    EXPECT_FALSE(Remote_GetExtendedStatus(&controller_, nullptr, link_));
    EXPECT_EQ(controller_.remote_state.load(), 3u);
    EXPECT_EQ(controller_.daq_sub_state.load(), 5u);
  }
}

// No unit: the connection is tried for 10 s of the injected clock, then the state is 0.
TEST_F(RemoteClient, WithoutAUnitTheRemoteStateIsZeroAfterTenSeconds) {
  uint64_t now = 1000;
  int sleeps = 0;
  link_.clock = [&] { return now; };
  link_.sleep = [&](uint32_t ms) {
    now += ms;
    ++sleeps;
  };
  PointAt(FreeLoopbackPort());
  controller_.remote_state = 3;
  EXPECT_FALSE(Remote_GetExtendedStatus(&controller_, nullptr, link_));
  EXPECT_EQ(controller_.remote_state.load(), 0u);
  EXPECT_EQ(now, 1000u + kRemoteTimeoutMs);
  EXPECT_EQ(sleeps, int(kRemoteTimeoutMs / kRemoteConnectRetryMs));
}

// A delete request ends the connection wait at once.
TEST_F(RemoteClient, ACancelledConnectionWaitEndsAtOnce) {
  uint64_t now = 0;
  link_.clock = [&] { return now; };
  link_.sleep = [&](uint32_t ms) { now += ms; };
  link_.cancelled = [&] { return now >= 500; };
  PointAt(FreeLoopbackPort());
  EXPECT_EQ(Remote_AK_Connect(link_), nullptr);
  EXPECT_EQ(now, 500u);
}

// A unit that holds an operation: what it sends at once, then what it trickles a byte every
// `gap_ms`, and how much of the controller's writing it reads; the operation, and when its
// bound gives it up on the stream's clock.
struct HoldingUnit {
  const char* what;
  std::vector<uint8_t> at_once, trickled;
  uint64_t gap_ms;
  std::size_t reads;
  std::function<void(DAQStructure*, StreamSocket*, const RemoteLink&)> operation;
  uint64_t bound_ms;
};

const std::size_t kCommandFrameBytes = FrameBytes("AVER").size();
constexpr std::size_t kReadsAll = std::numeric_limits<std::size_t>::max();

std::vector<HoldingUnit> HoldingUnits() {
  const auto aver = [](DAQStructure*, StreamSocket* stream, const RemoteLink& link) {
    std::string command = "AVER", reply;
    EXPECT_FALSE(Remote_AK_SendCommand(stream, &command, &reply, link));
  };
  const std::vector<uint8_t> replies_before_block = Joined({FrameBytes("AVER 0 26.9.0.133"), FrameBytes("SREM 0")});
  return {
      {"a reply a byte every 9 s",
       {},
       FrameBytes("AVER 0 26.9.0.133"),
       9000,
       kReadsAll,
       aver,
       9000 + kAKFrameDeadlineMs},
      {"a unit that reads no command", {}, {}, 0, 0, aver, kAKFrameDeadlineMs},
      {"the hardware block trickled", Joined({FrameBytes("AVER 0"), FrameBytes("XHDW 0"), U32Bytes({kBlockMarker, 1})}),
       std::vector<uint8_t>(kCANHardwareImageSize, 0), 900, kReadsAll,
       [](DAQStructure* daq, StreamSocket* stream, const RemoteLink& link) { Remote_GetInfo(daq, stream, link); },
       kAKBlockGraceMs},
      {"the configuration block trickled",
       Joined({FrameBytes("AVER 0"), FrameBytes("XGET 0"), U32Bytes({kDownloadMarker, 65536})}),
       std::vector<uint8_t>(65536, 0), 900, kReadsAll,
       [](DAQStructure* daq, StreamSocket* stream, const RemoteLink& link) { Remote_GetDAQConfig(daq, stream, link); },
       kAKBlockGraceMs},
      {"the uploaded configuration not read",
       Joined({replies_before_block, FrameBytes("XCFG 0")}),
       {},
       0,
       3 * kCommandFrameBytes,
       [](DAQStructure* daq, StreamSocket* stream, const RemoteLink& link) { Remote_UploadConfig(daq, stream, link); },
       kAKBlockGraceMs},
  };
}

class RemoteClientHeld : public RemoteClient {
 protected:
  // Runs the unit's case on a stream of its own; the milliseconds it took on the stream's clock.
  uint64_t Run(const HoldingUnit& unit, MemoryStream* stream, std::function<bool()> cancelled = {}) {
    stream->Add(unit.at_once);
    stream->Add(unit.trickled, unit.gap_ms);
    stream->silent_at_end = true;
    stream->write_limit = unit.reads;
    RemoteLink link = link_;
    link.reply_timeout_ms = kRemoteTimeoutMs;
    link.block_timeout_ms = kRemoteTimeoutMs;
    link.clock = stream->Clock();
    link.cancelled = std::move(cancelled);
    const uint64_t start = stream->Clock()();
    unit.operation(&controller_, stream, link);
    return stream->Clock()() - start;
  }
};

// A unit that trickles a reply or a block under the silence time-out, or reads nothing, holds
// the operation only until its bound (the frame's deadline from its first byte, the block's
// floor rate after its grace): then the connection is closed and nothing of it is applied.
TEST_F(RemoteClientHeld, ATricklingUnitIsGivenUpAtTheBoundOfTheFrameOrBlock) {
  for (const HoldingUnit& unit : HoldingUnits()) {
    SCOPED_TRACE(unit.what);
    MemoryStream stream;
    LogCapture log;
    const uint64_t took = Run(unit, &stream);
    EXPECT_TRUE(stream.closed) << "what the unit sends next cannot be told from the rest";
    EXPECT_GE(took, unit.bound_ms);
    EXPECT_LE(took, unit.bound_ms + 2 * kAKStopCheckMs);
    EXPECT_EQ(controller_.cycles, 77u);
    EXPECT_EQ(DeviceNames(controller_), std::vector<std::string>{}) << "the unit's devices never came";
  }
}

// Whatever the unit does, a cancellation ends the operation within a step of its waits.
TEST_F(RemoteClientHeld, ACancellationEndsEveryWaitOnTheUnitWithinAStep) {
  for (const HoldingUnit& unit : HoldingUnits()) {
    SCOPED_TRACE(unit.what);
    MemoryStream stream;
    const uint64_t start = stream.Clock()();
    LogCapture log;
    const uint64_t took = Run(unit, &stream, [&] { return stream.Clock()() - start >= 1000; });
    EXPECT_GE(took, 1000u);
    EXPECT_LE(took, 1000u + kAKStopCheckMs);
    EXPECT_FALSE(log.Contains("too slow")) << "a cancellation is no fault of the unit";
    EXPECT_FALSE(log.Contains("Could not read response"));
  }
}

// The program's own AK server as the unit: what the controller uploads is the unit's
// config.daq byte for byte; the unit's hardware and configuration come back.
class RemoteClientServed : public RemoteClient {
 protected:
  void SetUp() override {
    RemoteClient::SetUp();
    unit_.vendor = VENDOR_SIMULATED;
    unit_.cycles = 555;
    unit_.ak_protocol = 2;
    AddDevice(&unit_, DEVICE_NIDAQMX, "UnitDev1");
    AddCAN(&unit_, "Unit CAN 1");
    context_.settings.config_path = Path("unit_config.daq");
    context_.settings.remote_path = Path("unit_remote.daq");
  }
  void TearDown() override {
    FreeDAQConfig(&unit_);
    RemoteClient::TearDown();
  }
  DAQStructure unit_;
  AKServerContext context_;
};

TEST_F(RemoteClientServed, TheUnitStoresTheUploadedConfigurationByteForByte) {
  ServedUnit unit(&unit_, context_);
  PointAt(unit.port());
  auto connection = Remote_AK_Connect(link_);
  ASSERT_NE(connection, nullptr);
  Remote_UploadConfig(&controller_, connection.get(), link_);
  // The next exchange on the same connection follows the block.
  EXPECT_TRUE(Remote_GetExtendedStatus(&controller_, connection.get(), link_));
  const std::vector<uint8_t> sent = ReadAll(link_.remote_path);
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(ReadAll(context_.settings.config_path), sent);
  EXPECT_EQ(unit_.cycles, 77u);
  EXPECT_EQ(unit_.vendor, uint32_t(VENDOR_SIMULATED));
}

TEST_F(RemoteClientServed, TheUnitsHardwareAndConfigurationComeBack) {
  ServedUnit unit(&unit_, context_);
  PointAt(unit.port());
  AddDevice(&controller_, DEVICE_NIDAQMX, "OldDev");
  auto connection = Remote_AK_Connect(link_);
  ASSERT_NE(connection, nullptr);
  Remote_GetInfo(&controller_, connection.get(), link_);
  EXPECT_EQ(DeviceNames(controller_), std::vector<std::string>{"UnitDev1[R]"});
  EXPECT_EQ(CANNames(controller_), std::vector<std::string>{"Unit CAN 1"});
  Remote_GetDAQConfig(&controller_, connection.get(), link_);
  EXPECT_EQ(controller_.cycles, 555u);
  EXPECT_EQ(controller_.vendor, uint32_t(VENDOR_REMOTE));
  EXPECT_EQ(ReadAll(link_.remote_path), ReadAll(context_.settings.remote_path));
  EXPECT_TRUE(Remote_StartDAQ(connection.get(), link_));
  EXPECT_EQ(unit_.ak_control.load(), 1u);
}

}  // namespace
