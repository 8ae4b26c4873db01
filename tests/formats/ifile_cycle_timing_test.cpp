#include "analysis/engine_speed.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "formats/ifile_reader.h"
#include "tests/support/ifile_generator.h"
#include "tests/support/test_support.h"
#include "tests/support/temp_path.h"

namespace {

using Floats = std::vector<float>;

std::vector<float> durations(const FileData* file, uint32_t channel = 0) {
  const ChannelData& c = file->channels[channel];
  return std::vector<float>(c.cycle_duration, c.cycle_duration + file->number_of_cycles);
}

}  // namespace

// ---- The I-File's own cycle timing ----

namespace {

class TimingTables : public ::testing::Test {
 protected:
  void TearDown() override { std::filesystem::remove(path_); }

  // A crank-angle group of `cycles` cycles at 0.001 ms a time step.
  FilePtr load(const std::vector<int16_t>& rzt, const std::vector<int32_t>& azt, int16_t azt_type, uint32_t cycles) {
    ifile_test::File f;
    ifile_test::Group g;
    g.dltphi = 1;
    g.dltzei = 0.001;
    g.cycles = cycles;
    g.rzt = rzt;
    g.azt = azt;
    g.azt_type = azt_type;
    ifile_test::Channel c;
    c.name = "PCYL1";
    c.tables = {{-360, 720, 1, 1}};
    c.values.assign(720 * cycles, 1.0);
    g.channels = {c};
    f.groups = {g};
    path_ = kordal::test::UniqueTempPath("engine_speed").string();
    const std::string bytes = ifile_test::Build(f);
    std::ofstream(path_, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    FilePtr file(Create_FileData());
    file->file_type = FILE_TYPE_IFILE;
    EXPECT_TRUE(kordal::ifile::Load_IFile_Header(file.get(), path_.c_str(), kordal::ifile::kInputAll));
    return file;
  }
  std::string path_;
};

}  // namespace

TEST_F(TimingTables, RZTCountsInTimeSteps) {
  FilePtr file = load({20000, 30000, 25000}, {}, 1, 3);
  ASSERT_TRUE(Find_Speed_Channel(file.get(), 0, ENGINE_SPEED_AVL_RZT, nullptr, 1000.0f));
  EXPECT_EQ(durations(file.get()), (Floats{20, 30, 25}));
}

TEST_F(TimingTables, AZTOfSixteenCyclesAStampIsDividedBySixteen) {
  // Cumulative stamps before cycles 0, 16 and 32: 20 ms cycles, then 25 ms cycles.
  FilePtr file = load({}, {0, 16 * 20000, 16 * 20000 + 16 * 25000}, 1, 40);
  ASSERT_TRUE(Find_Speed_Channel(file.get(), 0, ENGINE_SPEED_AVL_RZT, nullptr, 1000.0f));
  const Floats d = durations(file.get());
  EXPECT_FLOAT_EQ(d[0], 20.0f);
  EXPECT_FLOAT_EQ(d[15], 20.0f);
  EXPECT_FLOAT_EQ(d[16], 25.0f);
  EXPECT_FLOAT_EQ(d[39], 25.0f);  // past the last stamp: repeated
}

TEST_F(TimingTables, AZTOfOneStampACycle) {
  FilePtr file = load({}, {0, 20000, 50000, 60000}, 0, 4);
  ASSERT_TRUE(Find_Speed_Channel(file.get(), 0, ENGINE_SPEED_AVL_RZT, nullptr, 1000.0f));
  EXPECT_EQ(durations(file.get()), (Floats{20, 30, 10, 10}));
}

TEST_F(TimingTables, AnUnknownAZTTypeEndsInTheDefault) {
  LogCapture log;
  FilePtr file = load({}, {0, 20000, 40000}, 7, 3);
  ASSERT_TRUE(Find_Speed_Channel(file.get(), 0, ENGINE_SPEED_AVL_RZT, nullptr, 1000.0f));
  EXPECT_EQ(durations(file.get()), (Floats{120, 120, 120}));
  EXPECT_TRUE(log.Contains("Found AZT but did not understand the azttyp 7"));
}
