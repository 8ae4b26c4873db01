/*
 * Checks how the duration of each engine cycle, in milliseconds, is found from a default speed or
 * from a channel of the file. Each test builds a small file with make_file and add_values, calls
 * Find_Speed_Channel on channel 0 and reads that channel's cycle_duration back through durations.
 * The last test turns the durations into speeds again with Fill_Engine_Speed_Results. Speeds are
 * chosen so that 30000 x strokes / rpm is a whole number, which lets the durations be compared
 * exactly.
 */
#include "analysis/engine_speed.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

// A file of `cycles` cycles whose channel 0 is a crank-angle channel "PCYL1".
FilePtr make_file(uint32_t cycles, uint32_t strokes = 4) {
  FilePtr file(Create_FileData());
  file->engine.number_of_strokes = strokes;
  file->number_of_cycles = cycles;
  // EXPECT, not ASSERT: a failing ASSERT returns without a value, which does not compile in a
  // function that returns one.
  EXPECT_TRUE(Add_Channel(file.get(), nullptr, "PCYL1", false));
  return file;
}

// Adds a loaded channel of one value a cycle (or of `kind`) holding `values`.
void add_values(FileData* file, const char* name, std::initializer_list<float> values, uint32_t kind = ABSCISSA_CYCLE,
                bool loaded = true) {
  // A failure here ends only this helper; the calling test carries on without the channel.
  ASSERT_TRUE(Add_Channel(file, nullptr, name, false));
  ChannelData& c = file->channels[file->number_of_channels - 1];
  c.abscissa.type = kind;
  // Callers pass one value for each cycle of the file, so this equals number_of_cycles in these
  // tests.
  c.samples_per_cycle = static_cast<uint32_t>(values.size());
  c.data = static_cast<float*>(std::malloc(values.size() * sizeof(float)));
  std::copy(values.begin(), values.end(), c.data);
  c.loaded = loaded;
}

std::vector<float> durations(const FileData* file, uint32_t channel = 0) {
  // Reads number_of_cycles floats, so Find_Speed_Channel must have filled the durations of this
  // channel first.
  const ChannelData& c = file->channels[channel];
  return std::vector<float>(c.cycle_duration, c.cycle_duration + file->number_of_cycles);
}

using Floats = std::vector<float>;

}  // namespace

TEST(EngineSpeed, DefaultSpeedGivesTheCycleDuration) {
  FilePtr file = make_file(3);
  EXPECT_TRUE(Find_Speed_Channel(file.get(), 0, ENGINE_SPEED_SPECIFY, nullptr, 3000.0f));
  // Four strokes are two revolutions: 2 x 60000 / 3000 = 40 ms. The outer parentheses keep the
  // macro from splitting the braced list at its commas.
  EXPECT_EQ(durations(file.get()), (Floats{40, 40, 40}));
  EXPECT_TRUE(Find_Speed_Channel(file.get(), 0, ENGINE_SPEED_NONE, nullptr, 5.0f));  // raised to 10 rpm
  EXPECT_EQ(durations(file.get()), (Floats{12000, 12000, 12000}));
  FilePtr two = make_file(2, 2);
  // Source 99 ends at the default speed too. Two strokes are one revolution, so 60000 / 1000 = 60
  // ms.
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
    // 120000 / 4000 = 30 and 120000 / 3000 = 40. SPEED would have given 60 and the default 120, so
    // only DREZAHL explains the result.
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
  // The zero in cycle 1 counts as missing and takes the 60 ms of cycle 0; cycle 2 has its own
  // 120000 / 3000 = 40.
  add_values(file.get(), "SPEED", {2000, 0, 3000});
  ASSERT_TRUE(Find_Speed_Channel(file.get(), 0, ENGINE_SPEED_AVL_RZT, nullptr, 1000.0f));
  EXPECT_EQ(durations(file.get()), (Floats{60, 60, 40}));

  FilePtr first_zero = make_file(3);
  add_values(first_zero.get(), "SPEED", {0, 2000, 2000});
  // With no earlier cycle to repeat, the whole channel is given up, valid later values included:
  // all cycles get 120000 / 1500 = 80. The call still returns true.
  ASSERT_TRUE(Find_Speed_Channel(first_zero.get(), 0, ENGINE_SPEED_AVL_RZT, nullptr, 1500.0f));
  EXPECT_EQ(durations(first_zero.get()), (Floats{80, 80, 80}));  // the default
  EXPECT_TRUE(log.Contains("Could not find speed data for all cycles in channel PCYL1"));
}

TEST(EngineSpeed, CumulativeCycleTimesGiveTheTimeToTheNextCycle) {
  FilePtr file = make_file(4);
  add_values(file.get(), "CYCTIME", {0, 60, 100, 150});
  // Durations are differences of neighbours: 60 - 0, 100 - 60, 150 - 100. The last cycle has no
  // successor and repeats the 50 before it.
  ASSERT_TRUE(Find_Speed_Channel(file.get(), 0, ENGINE_SPEED_AVL_RZT, nullptr, 1000.0f));
  EXPECT_EQ(durations(file.get()), (Floats{60, 40, 50, 50}));
}

TEST(EngineSpeed, ChannelAverage) {
  FilePtr file = make_file(2);
  file->channels[0].loaded = 1;  // averages are taken against a loaded channel
  add_values(file.get(), "N", {2000, 4000});
  // The average is taken cycle by cycle: a mean over both cycles, 3000 rpm, would give 40 twice.
  ASSERT_TRUE(Find_Speed_Channel(file.get(), 0, ENGINE_SPEED_CHANNEL_AVERAGE, "N", 1000.0f));
  EXPECT_EQ(durations(file.get()), (Floats{60, 30}));
  // The file has no channel called NONE; the default of 1000 rpm is used and the call succeeds.
  ASSERT_TRUE(Find_Speed_Channel(file.get(), 0, ENGINE_SPEED_CHANNEL_AVERAGE, "NONE", 1000.0f));
  EXPECT_EQ(durations(file.get()), (Floats{120, 120}));
}

TEST(EngineSpeed, ResultsAndBadArguments) {
  FilePtr file = make_file(3);
  add_values(file.get(), "IMEP", {1, 2, 3});
  EXPECT_FALSE(Find_Speed_Channel(file.get(), 1, ENGINE_SPEED_SPECIFY, nullptr, 3000.0f));  // not crank-angle
  // Channels 0 and 1 exist, so 2 is the first index out of range.
  EXPECT_FALSE(Find_Speed_Channel(file.get(), 2, ENGINE_SPEED_SPECIFY, nullptr, 3000.0f));
  EXPECT_FALSE(Find_Speed_Channel(nullptr, 0, ENGINE_SPEED_SPECIFY, nullptr, 3000.0f));
  ASSERT_TRUE(Find_Speed_Channel(file.get(), 0, ENGINE_SPEED_SPECIFY, nullptr, 3000.0f));
  // A cycle without a duration must come out as speed 0, not as a division by zero. The -1 below
  // shows that the 0 was really written.
  file->channels[0].cycle_duration[1] = 0;
  float speeds[3] = {-1, -1, -1};
  Fill_Engine_Speed_Results(file.get(), speeds, 0);
  EXPECT_FLOAT_EQ(speeds[0], 3000.0f);
  EXPECT_EQ(speeds[1], 0.0f);
  Fill_Engine_Speed_Results(file.get(), speeds, 1);  // not crank-angle: untouched
  EXPECT_FLOAT_EQ(speeds[2], 3000.0f);
}
