#include "analysis/engine_speed.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "analysis/ifile_reader.h"
#include "ifile_generator.h"
#include "test_support.h"

namespace {

// A file of `cycles` cycles whose channel 0 is a crank-angle channel "PCYL1".
FilePtr make_file(uint32_t cycles, uint32_t strokes = 4) {
  FilePtr file(Create_FileData());
  file->engine.number_of_strokes = strokes;
  file->number_of_cycles = cycles;
  EXPECT_TRUE(Add_Channel(file.get(), nullptr, "PCYL1", false));
  return file;
}

// Adds a loaded channel of one value a cycle (or of `kind`) holding `values`.
void add_values(FileData* file, const char* name, std::initializer_list<float> values,
                uint32_t kind = ABSCISSA_CYCLE, bool loaded = true) {
  ASSERT_TRUE(Add_Channel(file, nullptr, name, false));
  ChannelData& c = file->channels[file->number_of_channels - 1];
  c.abscissa.type = kind;
  c.samples_per_cycle = static_cast<uint32_t>(values.size());
  c.data = static_cast<float*>(std::malloc(values.size() * sizeof(float)));
  std::copy(values.begin(), values.end(), c.data);
  c.loaded = loaded;
}

std::vector<float> durations(const FileData* file, uint32_t channel = 0) {
  const ChannelData& c = file->channels[channel];
  return std::vector<float>(c.cycle_duration, c.cycle_duration + file->number_of_cycles);
}

using Floats = std::vector<float>;

}  // namespace

TEST(EngineSpeed, DefaultSpeedGivesTheCycleDuration) {
  FilePtr file = make_file(3);
  EXPECT_TRUE(Find_Speed_Channel(file.get(), 0, ENGINE_SPEED_SPECIFY, nullptr, 3000.0f));
  EXPECT_EQ(durations(file.get()), (Floats{40, 40, 40}));
  EXPECT_TRUE(Find_Speed_Channel(file.get(), 0, ENGINE_SPEED_NONE, nullptr, 5.0f));  // raised to 10 rpm
  EXPECT_EQ(durations(file.get()), (Floats{12000, 12000, 12000}));
  FilePtr two = make_file(2, 2);
  EXPECT_TRUE(Find_Speed_Channel(two.get(), 0, 99, nullptr, 1000.0f));
  EXPECT_EQ(durations(two.get()), (Floats{60, 60}));
}

TEST(EngineSpeed, SpeedChannelsAndTheirOrder) {
  LogCapture log;
  {
    FilePtr file = make_file(3);
    add_values(file.get(), "SPEED", {2000, 2000, 2000});
    EXPECT_TRUE(Find_Speed_Channel(file.get(), 0, ENGINE_SPEED_AVL_RZT, nullptr, 3000.0f));
    EXPECT_EQ(durations(file.get()), (Floats{60, 60, 60}));
    // Specified speed never consults a channel.
    EXPECT_TRUE(Find_Speed_Channel(file.get(), 0, ENGINE_SPEED_SPECIFY, nullptr, 3000.0f));
    EXPECT_EQ(durations(file.get()), (Floats{40, 40, 40}));
  }
  {
    FilePtr file = make_file(2, 2);
    add_values(file.get(), "rpm", {1000, 1000});
    EXPECT_TRUE(Find_Speed_Channel(file.get(), 0, ENGINE_SPEED_AVL_RZT, nullptr, 3000.0f));
    EXPECT_EQ(durations(file.get()), (Floats{60, 60}));
  }
  {
    // A crank-angle SPEED channel is passed over for DREZAHL; CYCDUR not loaded is noted.
    FilePtr file = make_file(2);
    add_values(file.get(), "CYCDUR", {10, 10}, ABSCISSA_CYCLE, false);
    add_values(file.get(), "SPEED", {2000, 2000}, ABSCISSA_CRANKANGLE);
    add_values(file.get(), "DREZAHL", {4000, 3000});
    EXPECT_TRUE(Find_Speed_Channel(file.get(), 0, ENGINE_SPEED_AVL_RZT, nullptr, 1000.0f));
    EXPECT_EQ(durations(file.get()), (Floats{30, 40}));
    EXPECT_TRUE(log.Contains("Found CYCDUR channel but it was not loaded so cannot use as a speed channel"));
  }
  {
    // A named channel comes before the standard names.
    FilePtr file = make_file(2);
    add_values(file.get(), "SPEED", {2000, 2000});
    add_values(file.get(), "N_ENG", {3000, 3000});
    EXPECT_TRUE(Find_Speed_Channel(file.get(), 0, ENGINE_SPEED_AVL_RZT, "N_ENG", 1000.0f));
    EXPECT_EQ(durations(file.get()), (Floats{40, 40}));
  }
}

TEST(EngineSpeed, MissingValuesRepeatThePreviousCycleButAMissingFirstFails) {
  LogCapture log;
  FilePtr file = make_file(3);
  add_values(file.get(), "SPEED", {2000, 0, 3000});
  ASSERT_TRUE(Find_Speed_Channel(file.get(), 0, ENGINE_SPEED_AVL_RZT, nullptr, 1000.0f));
  EXPECT_EQ(durations(file.get()), (Floats{60, 60, 40}));

  FilePtr first_zero = make_file(3);
  add_values(first_zero.get(), "SPEED", {0, 2000, 2000});
  ASSERT_TRUE(Find_Speed_Channel(first_zero.get(), 0, ENGINE_SPEED_AVL_RZT, nullptr, 1500.0f));
  EXPECT_EQ(durations(first_zero.get()), (Floats{80, 80, 80}));  // the default
  EXPECT_TRUE(log.Contains("Could not find speed data for all cycles in channel PCYL1"));
}

TEST(EngineSpeed, CumulativeCycleTimesGiveTheTimeToTheNextCycle) {
  FilePtr file = make_file(4);
  add_values(file.get(), "CYCTIME", {0, 60, 100, 150});
  ASSERT_TRUE(Find_Speed_Channel(file.get(), 0, ENGINE_SPEED_AVL_RZT, nullptr, 1000.0f));
  EXPECT_EQ(durations(file.get()), (Floats{60, 40, 50, 50}));
}

TEST(EngineSpeed, ChannelAverage) {
  FilePtr file = make_file(2);
  file->channels[0].loaded = 1;  // averages are taken against a loaded channel
  add_values(file.get(), "N", {2000, 4000});
  ASSERT_TRUE(Find_Speed_Channel(file.get(), 0, ENGINE_SPEED_CHANNEL_AVERAGE, "N", 1000.0f));
  EXPECT_EQ(durations(file.get()), (Floats{60, 30}));
  ASSERT_TRUE(Find_Speed_Channel(file.get(), 0, ENGINE_SPEED_CHANNEL_AVERAGE, "NONE", 1000.0f));
  EXPECT_EQ(durations(file.get()), (Floats{120, 120}));
}

TEST(EngineSpeed, ResultsAndBadArguments) {
  FilePtr file = make_file(3);
  add_values(file.get(), "IMEP", {1, 2, 3});
  EXPECT_FALSE(Find_Speed_Channel(file.get(), 1, ENGINE_SPEED_SPECIFY, nullptr, 3000.0f));  // not crank-angle
  EXPECT_FALSE(Find_Speed_Channel(file.get(), 2, ENGINE_SPEED_SPECIFY, nullptr, 3000.0f));
  EXPECT_FALSE(Find_Speed_Channel(nullptr, 0, ENGINE_SPEED_SPECIFY, nullptr, 3000.0f));
  ASSERT_TRUE(Find_Speed_Channel(file.get(), 0, ENGINE_SPEED_SPECIFY, nullptr, 3000.0f));
  file->channels[0].cycle_duration[1] = 0;
  float speeds[3] = {-1, -1, -1};
  Fill_Engine_Speed_Results(file.get(), speeds, 0);
  EXPECT_FLOAT_EQ(speeds[0], 3000.0f);
  EXPECT_EQ(speeds[1], 0.0f);
  Fill_Engine_Speed_Results(file.get(), speeds, 1);  // not crank-angle: untouched
  EXPECT_FLOAT_EQ(speeds[2], 3000.0f);
}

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
    path_ = (std::filesystem::temp_directory_path() / ("engine_speed_" + std::to_string(reinterpret_cast<uintptr_t>(this)))).string();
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
