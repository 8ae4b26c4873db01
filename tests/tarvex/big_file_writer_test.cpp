// The big-file benchmark's writer (bench/tarvex/mdf4_big_writer.py) writes files that Tarvex
// reads value for value: a small file of each block layout it uses (DT blocks alone, several
// DT blocks under a DL, DZ blocks under HL and DL), checked against the writer's FILE.sums as
// the benchmark checks its large ones before it times them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/tarvex/writer_check.h"
#include "tests/support/build_paths.h"

namespace {

namespace fs = std::filesystem;

class BigFileWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("tarvex_big_writer_" + std::to_string(::getpid()));
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // The writer's file of that shape; empty when the writer failed.
  std::string Write(const std::string& name, const std::string& options) {
    const std::string file = (folder_ / name).string();
    const std::string command = std::string("'") + KORDAL_PYTHON + "' '" + TARVEX_BIG_FILE_WRITER + "' '" + file +
                                "' " + options + " > /dev/null";
    return std::system(command.c_str()) == 0 ? file : std::string();
  }

  fs::path folder_;
};

TEST_F(BigFileWriter, TarvexReadsEveryValueTheWriterSums) {
  const struct {
    const char* name;
    const char* options;
    int groups;
  } shapes[] = {
      {"one_block.mf4", "--seed 5 --groups 6 --channels 90 --data-mb 0.5", 6},
      {"listed_blocks.mf4", "--seed 11 --groups 12 --channels 300 --data-mb 2 --block-kib 16", 12},
  };
  for (const auto& shape : shapes) {
    SCOPED_TRACE(shape.name);
    const std::string file = Write(shape.name, shape.options);
    ASSERT_FALSE(file.empty()) << "the writer failed";
    tarvex_big_file::Reader reader;
    ASSERT_TRUE(reader.Open(file));
    EXPECT_EQ(TvxGetNGroups(reader.get()), shape.groups);
    std::ifstream dz(file + ".dz");
    int first_dz = -1;
    EXPECT_TRUE(dz >> first_dz) << "the writer put no group in DZ blocks";
    EXPECT_EQ(tarvex_big_file::CheckValues(file), "");
  }
}

}  // namespace
