// A configuration received from the remote unit: only what the configuration file's own
// reader accepts reaches the record, and only then does the remote file change.
#include "comms/remote_config.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "daq/daq_file.h"
#include "daq/daq_file_io.h"
#include "daq/daq_structure.h"
#include "support/log_capture.h"
#include "tests/support/build_paths.h"

namespace {

namespace fs = std::filesystem;

std::vector<char> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

class RemoteConfig : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kordal_remote_XXXXXX").string();
    folder_ = mkdtemp(pattern.data());
    remote_ = (fs::path(folder_) / "remote.daq").string();
    // The unit's configuration: its own NI hardware and a recognisable cycle count.
    DAQStructure unit;
    unit.vendor = VENDOR_NIDAQMX;
    unit.cycles = 321;
    const std::string sent = (fs::path(folder_) / "sent.daq").string();
    EXPECT_TRUE(SaveDAQConfig(&unit, sent, kordal::daq::kDAQFileVersion));
    FreeDAQConfig(&unit);
    bytes_ = ReadAll(sent);
    ASSERT_FALSE(bytes_.empty());
    daq_.vendor = VENDOR_REMOTE;
    daq_.cycles = 50;
  }
  void TearDown() override {
    FreeDAQConfig(&daq_);
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  std::string folder_, remote_;
  std::vector<char> bytes_;
  DAQStructure daq_;
};

TEST_F(RemoteConfig, AcceptedConfigurationIsLoadedAndStoredAndStaysRemote) {
  LogCapture log;
  ASSERT_TRUE(kordal::comms::AcceptRemoteConfig(&daq_, bytes_.data(), bytes_.size(), remote_));
  EXPECT_EQ(daq_.cycles, 321u);
  EXPECT_EQ(daq_.vendor, static_cast<uint32_t>(VENDOR_REMOTE));
  EXPECT_EQ(ReadAll(remote_), bytes_);
}

TEST_F(RemoteConfig, MalformedBlocksChangeNeitherRecordNorFile) {
  std::ofstream(remote_, std::ios::binary) << "previous";
  std::vector<char> flipped = bytes_;
  flipped[flipped.size() / 2] ^= 0x5A;  // the trailer no longer matches
  const std::vector<std::vector<char>> blocks = {
      std::vector<char>(bytes_.begin(), bytes_.begin() + bytes_.size() / 3),  // truncated
      flipped, std::vector<char>(16, '\xFF'),                                 // counts far beyond what is there
  };
  for (const auto& block : blocks) {
    LogCapture log;
    EXPECT_FALSE(kordal::comms::AcceptRemoteConfig(&daq_, block.data(), block.size(), remote_));
    EXPECT_EQ(daq_.cycles, 50u);
    EXPECT_EQ(daq_.vendor, static_cast<uint32_t>(VENDOR_REMOTE));
    const std::vector<char> kept = ReadAll(remote_);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "previous");
  }
}

// What the configuration file's reader refuses, the remote unit cannot hand over either.
TEST_F(RemoteConfig, FilesTheReaderRefusesAreRefusedFromTheUnit) {
  std::ofstream(remote_, std::ios::binary) << "previous";
  for (const char* name : {"daq-v31-cycles-3e9.daq", "daq-v295-cycles-2000000-trailer-after-counts.daq",
                           "daq-v32-abscissa-blocks-1001.daq", "daq-version-0.daq"}) {
    SCOPED_TRACE(name);
    const std::vector<char> block = ReadAll((fs::path(KORDAL_SOURCE_DIR) / "tests/daq/data" / name).string());
    ASSERT_FALSE(block.empty());
    LogCapture log;
    EXPECT_FALSE(kordal::comms::AcceptRemoteConfig(&daq_, block.data(), block.size(), remote_));
    EXPECT_EQ(daq_.cycles, 50u);
    const std::vector<char> kept = ReadAll(remote_);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "previous");
  }
}

// A remote path that cannot take the file (here a folder) fails the hand-over: the record
// stays as it was, though the file itself was good.
TEST_F(RemoteConfig, APathThatCannotTakeTheFileLeavesTheRecord) {
  fs::create_directory(remote_);
  LogCapture log;
  EXPECT_FALSE(kordal::comms::AcceptRemoteConfig(&daq_, bytes_.data(), bytes_.size(), remote_));
  EXPECT_EQ(daq_.cycles, 50u);
  EXPECT_TRUE(fs::is_directory(remote_));
  EXPECT_TRUE(fs::is_empty(remote_));
}

TEST_F(RemoteConfig, EmptyAndOversizedBlocksAreRefused) {
  LogCapture log;
  EXPECT_FALSE(kordal::comms::AcceptRemoteConfig(&daq_, bytes_.data(), 0, remote_));
  EXPECT_FALSE(
      kordal::comms::AcceptRemoteConfig(&daq_, bytes_.data(), kordal::comms::kMaxRemoteConfigBytes + 1, remote_));
  EXPECT_EQ(log.LevelOf("Remote configuration of 0 bytes refused"), LOG_WARNING);
  EXPECT_FALSE(kordal::comms::AcceptRemoteConfig(nullptr, bytes_.data(), bytes_.size(), remote_));
  EXPECT_FALSE(kordal::comms::AcceptRemoteConfig(&daq_, nullptr, bytes_.size(), remote_));
  EXPECT_FALSE(fs::exists(remote_));
  EXPECT_EQ(daq_.cycles, 50u);
}

}  // namespace
