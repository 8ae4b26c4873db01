#include "comms/crash_dumps.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(CrashDumpNames, PrefixesAndCompressedForm) {
  const struct {
    const char* name;
    bool report;
    bool compressed;
  } cases[] = {
      {"KordalRT64_MiniDump_20261218_023000_26-9-0-133.dmp.gz", true, true},
      {"KordalRT32_FullDump_x.dmp.gz", true, true},
      {"KordalRT64.exe.1234.dmp.gz", true, true},
      {"KordalRT32.exe.dmp.z", true, true},
      {"KordalRT64_MiniDump_x.dmp", true, false},
      {"KordalRT64_MiniDump_x.dmp.gz.part", true, false},
      {"KordalRT64_MiniDump_x.dmpgz", true, false},
      {"kordalrt64_MiniDump_x.dmp.gz", false, true},  // case counts
      {"KordalRT64_Mini.dmp.gz", false, true},
      {"other.dmp.gz", false, true},
      {"", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kordal::comms::IsCrashDumpName(c.name), c.report) << c.name;
    EXPECT_EQ(kordal::comms::IsCompressedDumpName(c.name), c.compressed) << c.name;
  }
}

class CrashDumpCount : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::path(::testing::TempDir()) / ("crash_dumps_" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  void Write(const std::string& name, uintmax_t size = 4) {
    { std::ofstream(folder_ / name) << "dump"; }
    fs::resize_file(folder_ / name, size);  // sparse: no real gigabytes are written
  }

  fs::path folder_;
};

TEST_F(CrashDumpCount, CountsCompressedReportsBelowTheSizeLimit) {
  EXPECT_EQ(CountCrashDumps(folder_.string()), 0);
  Write("KordalRT64_MiniDump_a.dmp.gz");
  Write("KordalRT32.exe.17.dmp.gz");
  Write("KordalRT64_MiniDump_b.dmp");  // raw: compressed before it waits
  Write("notes.dmp.gz");
  Write("KordalRT64_FullDump_big.dmp.gz", kCrashDumpSizeLimit);  // exactly 1 GiB: too large
  Write("KordalRT64_FullDump_under.dmp.gz", kCrashDumpSizeLimit - 1);
  fs::create_directory(folder_ / "KordalRT64_MiniDump_folder.dmp.gz");
  EXPECT_EQ(CountCrashDumps(folder_.string()), 3);
}

TEST_F(CrashDumpCount, AFolderThatCannotBeListedGivesMinusOne) {
  EXPECT_EQ(CountCrashDumps((folder_ / "missing").string()), -1);
  Write("KordalRT64_MiniDump_a.dmp.gz");
  EXPECT_EQ(CountCrashDumps((folder_ / "KordalRT64_MiniDump_a.dmp.gz").string()), -1) << "a file, not a folder";
}

}  // namespace
