#include "comms/crash_dumps.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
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

TEST_F(CrashDumpCount, RawAndCompressedCountByKind) {
  using kordal::comms::CrashDumpCounts;
  CrashDumpCounts counts{9, 9, 9, 9};
  EXPECT_FALSE(kordal::comms::CountCrashDumpsByKind((folder_ / "missing").string(), &counts));
  EXPECT_EQ(counts.mini32, 9u);
  for (const char* name : {"KordalRT32_MiniDump_a.dmp", "KordalRT32_MiniDump_a.dmp.gz", "KordalRT32_FullDump_b.dmp",
                           "KordalRT32.exe.5.dmp.gz", "KordalRT64_MiniDump_c.dmp.gz", "KordalRT64.exe.1234.dmp",
                           "KordalRT64_FullDump_d.dmp.gz", "other.dmp", "KordalRT64_MiniDump_e.txt"})
    Write(name);
  ASSERT_TRUE(kordal::comms::CountCrashDumpsByKind(folder_.string(), &counts));
  EXPECT_EQ(counts.mini32, 2u);
  EXPECT_EQ(counts.full32, 2u);
  EXPECT_EQ(counts.mini64, 1u);
  EXPECT_EQ(counts.full64, 2u);
  EXPECT_TRUE(fs::exists(folder_ / "other.dmp"));
}

TEST_F(CrashDumpCount, PruneRemovesOneGroupOnly) {
  const std::set<std::string> bit32 = {"KordalRT32_MiniDump_a.dmp", "KordalRT32_FullDump_b.dmp.gz",
                                       "KordalRT32.exe.3.dmp"};
  const std::set<std::string> bit64 = {"KordalRT64_MiniDump_a.dmp.gz", "KordalRT64_FullDump_b.dmp",
                                       "KordalRT64.exe.1234.dmp.gz"};
  for (const auto& group : {bit32, bit64})
    for (const std::string& name : group) Write(name);
  Write("other.dmp");
  kordal::comms::PruneCrashDumps(folder_.string(), true, false);
  for (const std::string& name : bit64) EXPECT_FALSE(fs::exists(folder_ / name)) << name;
  for (const std::string& name : bit32) EXPECT_TRUE(fs::exists(folder_ / name)) << name;
  EXPECT_TRUE(fs::exists(folder_ / "other.dmp"));
}

TEST_F(CrashDumpCount, CompressionDeletesEmptyDumpsAndWalksPastForeignAndFailedOnes) {
  Write("AAA_other.dmp");                      // foreign: left alone, never blocks the rest
  Write("KordalRT64_MiniDump_a.dmp", 0);       // empty: deleted, never compressed
  Write("KordalRT64_MiniDump_b.dmp", 50000);
  std::ofstream(folder_ / "KordalRT64_MiniDump_b.dmp", std::ios::binary) << std::string(50000, 'k') << "end";
  ::chmod((folder_ / "KordalRT64_MiniDump_b.dmp").c_str(), 0600);
  std::set<std::string> failed;
  EXPECT_TRUE(kordal::comms::CompressCrashDumps(folder_.string(), &failed));
  EXPECT_FALSE(fs::exists(folder_ / "KordalRT64_MiniDump_a.dmp"));
  EXPECT_FALSE(fs::exists(folder_ / "KordalRT64_MiniDump_a.dmp.gz"));
  EXPECT_FALSE(kordal::comms::CompressCrashDumps(folder_.string(), &failed));
  EXPECT_FALSE(fs::exists(folder_ / "KordalRT64_MiniDump_b.dmp"));
  const fs::path gz = folder_ / "KordalRT64_MiniDump_b.dmp.gz";
  ASSERT_TRUE(fs::exists(gz));
  EXPECT_EQ(fs::status(gz).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  const std::string check = "python3 -c \"import gzip,sys; sys.exit(gzip.open(sys.argv[1]).read() != b'k'*50000+b'end')\" " +
                            gz.string();
  EXPECT_EQ(std::system(check.c_str()), 0) << "Python's gzip reads the raw bytes back";
  EXPECT_TRUE(fs::exists(folder_ / "AAA_other.dmp"));
  // A dump that cannot be compressed (a folder holds its compressed name) stays and is passed
  // over for the rest of the run.
  Write("KordalRT32_MiniDump_c.dmp", 10);
  Write("KordalRT32_MiniDump_d.dmp", 10);
  fs::create_directory(folder_ / "KordalRT32_MiniDump_c.dmp.gz");
  EXPECT_TRUE(kordal::comms::CompressCrashDumps(folder_.string(), &failed));
  EXPECT_EQ(failed.count("KordalRT32_MiniDump_c.dmp"), 1u);
  EXPECT_TRUE(fs::exists(folder_ / "KordalRT32_MiniDump_c.dmp"));
  EXPECT_FALSE(kordal::comms::CompressCrashDumps(folder_.string(), &failed));
  EXPECT_TRUE(fs::exists(folder_ / "KordalRT32_MiniDump_d.dmp.gz"));
  EXPECT_FALSE(kordal::comms::CompressCrashDumps(folder_.string(), &failed));
}

}  // namespace
