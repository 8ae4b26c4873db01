/*
 * Exercises copying, shifting, extracting, resampling and converting channels, and evaluating a
 * polynomial. Most tests build a small file whose samples encode their own position, 1000 times
 * the cycle plus the sample index for one sample a degree, run one operation and compare with
 * values worked out by hand. Captured log text shows which path an operation took where the data
 * alone could not. The last shift test instead compares with a slow model that reads each shifted
 * position from an untouched twin of the file.
 */
#include "analysis/channel_copy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "analysis/lookups.h"
#include "tests/support/channel_fixtures.h"
#include "tests/support/test_support.h"

namespace {

// Takes a snapshot that outlives the channel's buffer, which several operations replace. Cycles
// lie one after another, so count is samples per cycle times cycles and must not exceed the
// buffer.
std::vector<float> Values(const ChannelData& c, size_t count) { return {c.data, c.data + count}; }

}  // namespace

TEST(ChannelCopy, OntoItselfKeepsDataInNewBuffers) {
  FilePtr file = CrankFile(3);
  // Gives the self-copy a parameter list of one entry. It has to come through neither lost nor
  // doubled, which the check of next further down proves.
  Add_Channel_Parameter(&file->channels[0], "Gain", "", "", VALUE_FLOAT, &file->channels[0].data[5]);
  const std::vector<float> before = Values(file->channels[0], 720 * 3);
  // After the copy this pointer is only compared and never read through, because the buffer behind
  // it may be gone.
  const float* old_data = file->channels[0].data;
  LogCapture log;
  ASSERT_TRUE(Copy_Channel(file.get(), 0, 0));
  const ChannelData& c = file->channels[0];
  EXPECT_NE(c.data, old_data);
  EXPECT_EQ(Values(c, 720 * 3), before);
  EXPECT_STREQ(c.name, "P1");
  EXPECT_EQ(c.samples_per_cycle, 720u);
  // Durations in this fixture are 60 plus the cycle index, so cycle 2 has 62.
  EXPECT_FLOAT_EQ(c.cycle_duration[2], 62.0f);
  ASSERT_NE(c.parameters, nullptr);
  EXPECT_EQ(c.parameters->next, nullptr);
  EXPECT_TRUE(log.Contains("Channel abscissas are identical"));
  EXPECT_TRUE(log.Contains("Fast copying data"));
}

TEST(ChannelCopy, ReplacesTheDestinationAndSharesNoBuffer) {
  FilePtr source = CrankFile(50);
  Add_Channel_Parameter(&source->channels[0], "Gain", "", "", VALUE_FLOAT, &source->channels[0].data[1]);
  // The source has 50 cycles. A destination of 100 is longer and has cycles left to zero; one of
  // 20 is shorter and takes only the first 20.
  for (uint32_t cycles : {100u, 20u}) {
    FilePtr destination = CrankFile(cycles, 2);
    // The destination's own parameters are released, not kept beside the copied ones.
    Add_Channel_Parameter(&destination->channels[1], "Old", "", "", VALUE_FLOAT, &destination->channels[1].data[0]);
    ASSERT_TRUE(Copy_Channel_Between(source.get(), destination.get(), 0, 1));
    const ChannelData& c = destination->channels[1];
    EXPECT_STREQ(c.name, "P1");
    EXPECT_NE(c.data, source->channels[0].data);
    // The abscissa tables need their own memory just like the data, since source and destination
    // are owned and released separately.
    EXPECT_NE(c.abscissa.samples, source->channels[0].abscissa.samples);
    ASSERT_NE(c.parameters, nullptr);
    EXPECT_STREQ(c.parameters->name, "Gain");
    EXPECT_EQ(c.parameters->next, nullptr);
    const uint32_t kept = std::min(cycles, 50u);
    for (uint32_t cycle = 0; cycle < cycles; ++cycle) {
      // With 100 cycles, cycle 49 expects 49007 and cycle 50 expects 0. The durations follow the
      // same split, 109 and then 0.
      const float expected = cycle < kept ? 1000.0f * cycle + 7 : 0.0f;
      EXPECT_EQ(Get_Channel_Sample(destination.get(), cycle, 7, 1), expected) << cycle;
      EXPECT_EQ(c.cycle_duration[cycle], cycle < kept ? 60.0f + cycle : 0.0f);
    }
  }
}

TEST(ChannelCopy, RefusalsLeaveTheDestinationAlone) {
  FilePtr source = CrankFile(2);
  FilePtr destination = CrankFile(2, 2);
  const float* data = destination->channels[1].data;
  source->channels[0].loaded = 0;
  EXPECT_FALSE(Copy_Channel_Between(source.get(), destination.get(), 0, 1));
  EXPECT_FALSE(Copy_Channel_Between(source.get(), destination.get(), 1, 1));
  EXPECT_FALSE(Copy_Channel_Between(source.get(), destination.get(), 0, 2));
  EXPECT_FALSE(Copy_Channel_Between(nullptr, destination.get(), 0, 1));
  // Comparing the pointer as well as the name shows that a refusal comes before the old buffer is
  // given up; otherwise a failed copy would cost the caller its data.
  EXPECT_EQ(destination->channels[1].data, data);
  EXPECT_STREQ(destination->channels[1].name, "P2");
}

TEST(ChannelCopy, DataBetweenDifferentAbscissasIsInterpolated) {
  FilePtr source = CrankFile(2);             // every degree
  FilePtr destination = CrankFile(3, 1, 2);  // every second degree
  LogCapture log;
  // Only the data moves here and the destination keeps its own abscissa. Its sample j lies 2j
  // degrees into the cycle, so sample 10 of cycle 1 reads 1020. The source has no third cycle,
  // which leaves zeros in cycle 2.
  ASSERT_TRUE(Copy_Channel_Data(source.get(), destination.get(), 0, 0));
  EXPECT_TRUE(log.Contains("Slow copying crank angle/frequency data"));
  for (uint32_t j = 0; j < 360; ++j) {
    EXPECT_FLOAT_EQ(Get_Channel_Sample(destination.get(), 1, j, 0), 1000.0f + 2 * j);
    EXPECT_EQ(Get_Channel_Sample(destination.get(), 2, j, 0), 0.0f);
  }
  FilePtr time = TimeFile(10, 1);
  EXPECT_FALSE(Copy_Channel_Data(time.get(), destination.get(), 0, 0));  // kinds differ
}

TEST(ChannelCopy, OffsetByOneStepAndBackRestoresTheInterior) {
  FilePtr file = CrankFile(3);
  const std::vector<float> before = Values(file->channels[0], 720 * 3);
  Offset_ChannelData(file.get(), 0, 1.0f, nullptr);
  EXPECT_EQ(Get_Channel_Sample(file.get(), 1, 10, 0), 1009.0f);  // moved to a later angle
  EXPECT_EQ(Get_Channel_Sample(file.get(), 1, 0, 0), 719.0f);    // from the end of the cycle before
  EXPECT_EQ(Get_Channel_Sample(file.get(), 0, 0, 0), 0.0f);      // before the first cycle: its first value
  Offset_ChannelData(file.get(), 0, -1.0f, nullptr);
  const std::vector<float> after = Values(file->channels[0], 720 * 3);
  // Both ends are left out because a move fills the vacated end by repeating a value. The first
  // move pushes the last value, 2719, out of the data, and the move back can only repeat 2718
  // there.
  for (size_t i = 1; i + 1 < after.size(); ++i) EXPECT_EQ(after[i], before[i]) << i;
}

TEST(ChannelCopy, OffsetAcrossCyclesKeepsTheLevelWithCycleOffsets) {
  FilePtr file = CrankFile(2);
  const float offsets[] = {0.0f, 5.0f};
  // A move of -2 makes sample k read old sample k + 2. Sample 719 of cycle 0 therefore reads
  // sample 1 of cycle 1, 1001, and gains offsets[0] - offsets[1] = -5, which gives 996.
  Offset_ChannelData(file.get(), 0, -2.0f, offsets);
  EXPECT_EQ(Get_Channel_Sample(file.get(), 0, 0, 0), 2.0f);
  EXPECT_EQ(Get_Channel_Sample(file.get(), 0, 719, 0), 1001.0f - 5.0f);  // from cycle 1, levelled
  EXPECT_EQ(Get_Channel_Sample(file.get(), 1, 719, 0), 1719.0f);         // past the last cycle: its last value
  FilePtr time = TimeFile(4, 1);
  LogCapture log;
  Offset_ChannelData(time.get(), 0, 1.0f, nullptr);
  EXPECT_TRUE(log.Contains("Offset_ChannelData() is for crank angle data only"));
}

TEST(ChannelCopy, ExtractNamesTheOriginalAndBringsTheReference) {
  FilePtr file = CrankFile(4, 2);
  strcpy(file->comment, "run 7");
  file->channels[0].offset_config.type = OFFSET_WINDOW;
  // Naming P2 as the reference of the window offset is what makes the extract carry it as a third
  // channel.
  strcpy(file->channels[0].offset_config.channel, "P2");
  FileData* extract = Extract_Channel(file.get(), 0, 3, 1);
  ASSERT_NE(extract, nullptr);
  // The extract belongs to the caller. Wrapping it at once releases it even when a later assertion
  // ends the test early.
  FilePtr owned(extract);
  ASSERT_EQ(extract->number_of_channels, 3u);
  EXPECT_STREQ(extract->channels[0].name, "P1");
  EXPECT_STREQ(extract->channels[1].name, "P1 Original");
  EXPECT_STREQ(extract->channels[2].name, "P2");
  EXPECT_STREQ(extract->comment, "run 7");
  EXPECT_EQ(extract->number_of_cycles, 4u);
  EXPECT_EQ(Get_Channel_Sample(extract, 3, 9, 1), 3009.0f);
  // The file has four cycles, so index 3 was the last one accepted and 4 is refused.
  EXPECT_EQ(Extract_Channel(file.get(), 0, 4, 1), nullptr);
  EXPECT_EQ(Extract_Channel(file.get(), 2, 0, 0), nullptr);
  FilePtr single(Extract_Channel(file.get(), 1, 0, 0));
  ASSERT_NE(single, nullptr);
  EXPECT_EQ(single->number_of_channels, 1u);
}

TEST(ChannelCopy, ResampleTimeChannelKeepsEverySecondSample) {
  FilePtr file = TimeFile(11, 1);
  Abscissa target;
  Initialise_Abscissa(&target);
  target.type = ABSCISSA_TIME;
  // The target only points at these locals, so they must outlive the resampling calls and must not
  // be handed to anything that frees an abscissa's tables.
  uint32_t start = 0, resolution = 2, samples = 0;
  target.start = &start;
  target.resolution = &resolution;
  target.samples = &samples;
  target.number_of_blocks = 1;
  ASSERT_TRUE(Resample_Channel(file.get(), 0, &target, 0));
  const ChannelData& c = file->channels[0];
  // The target's sample count of 0 is not taken over: the count follows from the channel's own
  // length. Eleven samples one step apart become five at a step of two, and old sample 10 is
  // dropped.
  EXPECT_EQ(c.samples_per_cycle, 5u);
  EXPECT_EQ(c.abscissa.resolution[0], 2u);
  EXPECT_EQ(Values(c, 5), (std::vector<float>{0, 2, 4, 6, 8}));
  target.type = ABSCISSA_CRANKANGLE;
  EXPECT_FALSE(Resample_Channel(file.get(), 0, &target, 0));
}

TEST(ChannelCopy, ResampleCrankAngleChannel) {
  FilePtr file = CrankFile(2);
  FilePtr coarse = CrankFile(1, 1, 2);
  // The target comes from a file of one cycle, yet both cycles of the channel are resampled, as
  // only the abscissa is taken from it. New sample 100 lies 200 degrees into the cycle, hence 1200
  // in cycle 1.
  ASSERT_TRUE(Resample_Channel(file.get(), 0, &coarse->channels[0].abscissa, 1));
  const ChannelData& c = file->channels[0];
  EXPECT_EQ(c.samples_per_cycle, 360u);
  EXPECT_EQ(c.abscissa.resolution[0], 40u);
  EXPECT_NE(c.abscissa.theta_sample, nullptr);
  EXPECT_FLOAT_EQ(Get_Channel_Sample(file.get(), 1, 100, 0), 1200.0f);
}

TEST(ChannelCopy, ResampleChannelsRefinesTheTimeBase) {
  FilePtr file = TimeFile(10, 5);  // 5e-5 ms between samples
  ASSERT_TRUE(resample_channels(file.get(), 2.5e-5));
  EXPECT_DOUBLE_EQ(file->time_resolution, 1e-6);
  EXPECT_EQ(file->channels[0].abscissa.resolution[0], 25u);
  // Ten samples of 5e-5 ms cover 5e-4 ms, which holds twenty steps of 2.5e-5 ms.
  EXPECT_EQ(file->channels[0].samples_per_cycle, 20u);
  // The position is 1.5 old steps along, so 1.0 rather than 1.5 shows that the earlier sample is
  // taken without interpolation.
  EXPECT_EQ(file->channels[0].data[3], 1.0f);  // 3 x 25 steps lies at old sample 1

  FilePtr other = TimeFile(10, 1);
  std::vector<std::string> shown;
  // Returning false asks for a stop, which the caller sees as a failed call. With a single channel
  // the first report already stands at 100 percent.
  auto stop = [&](int percent, const std::string& message) {
    shown.push_back(std::to_string(percent) + " " + message);
    return false;
  };
  EXPECT_FALSE(resample_channels(other.get(), 2e-5, stop));
  EXPECT_EQ(shown, (std::vector<std::string>{"100 Resampling channel T1"}));
}

TEST(ChannelCopy, ConvertCycleChannelToTime) {
  FilePtr file(Create_FileData());
  file->number_of_cycles = 2;
  ASSERT_TRUE(Add_Channel(file.get(), nullptr, "IMEP", false));
  ChannelData& c = file->channels[0];
  c.abscissa.type = ABSCISSA_CYCLE;
  c.samples_per_cycle = 2;
  c.data = static_cast<float*>(malloc(sizeof(float) * 2));
  c.cycle_duration = static_cast<float*>(malloc(sizeof(float) * 2));
  c.data[0] = 7, c.data[1] = 9;
  c.cycle_duration[0] = c.cycle_duration[1] = 1e-4f;  // ten steps of 1e-5 ms each
  ASSERT_TRUE(Convert_Channel_To_Time(file.get(), 0, 1e-5));
  EXPECT_EQ(c.abscissa.type, static_cast<uint32_t>(ABSCISSA_TIME));
  // Two cycles of ten steps make about twenty samples. The bound leaves room for 1e-4f not being
  // exactly ten times 1e-5. Sample 15 falls in the second cycle and so holds 9.
  ASSERT_GE(c.samples_per_cycle, 19u);
  EXPECT_EQ(c.abscissa.resolution[0], 1u);  // one step of 1e-5 ms, not two
  EXPECT_EQ(c.data[0], 7.0f);
  EXPECT_EQ(c.data[15], 9.0f);
  EXPECT_FALSE(Convert_Channel_To_Time(file.get(), 0, 1e-5));  // no longer a crank-angle or cycle channel
}

TEST(ChannelCopy, EvaluatePolynomial) {
  const PolynomialCoefficients three{3, {1, 2, 3}};
  // Coefficients are in ascending powers: 1 + 2 * 2 + 3 * 4 = 17.
  EXPECT_FLOAT_EQ(Evaluate_Polynomial(2.0f, &three), 17.0f);
  // The count claims more terms than the array holds, so evaluation has to stop at the array's
  // end: 1 + 2 + 4 up to 512 is 1023.
  PolynomialCoefficients many{15, {}};
  for (float& c : many.coefficient) c = 1;
  EXPECT_FLOAT_EQ(Evaluate_Polynomial(2.0f, &many), 1023.0f);  // ten coefficients
  EXPECT_EQ(Evaluate_Polynomial(2.0f, nullptr), 0.0f);
  const PolynomialCoefficients none{0, {5}};
  EXPECT_EQ(Evaluate_Polynomial(2.0f, &none), 0.0f);
}

namespace {

// A channel of two measurement blocks (2 degrees, then 0.5 degrees apart) over `cycles` cycles
// of a smooth trace that differs from cycle to cycle.
FilePtr TwoBlockFile(uint32_t cycles) {
  FilePtr file(Create_FileData());
  file->number_of_cycles = cycles;
  EXPECT_TRUE(Add_Channel(file.get(), nullptr, "P1", false));
  // The blocks must join without a gap: 7200 + 120 * 40 = 12000, and 960 * 10 more reach 21600.
  // Together they span 14400 steps, one whole cycle. The uneven spacing means a shift cannot be
  // done by moving sample indices.
  const uint32_t starts[] = {7200, 12000}, resolutions[] = {40, 10}, samples[] = {120, 960};
  Set_Channel_Measurement_Tables(file.get(), 0, 2, starts, resolutions, samples);
  ChannelData& c = file->channels[0];
  c.abscissa.type = ABSCISSA_CRANKANGLE;
  // The lookups are derived from the tables and the type, so both have to be set first.
  EXPECT_TRUE(Calculate_Abscissa_Lookups(file.get(), 0));
  c.loaded = 1;
  c.data = static_cast<float*>(malloc(sizeof(float) * c.samples_per_cycle * cycles));
  // Phase and level both change with the cycle, so a value read from the wrong cycle shows up as a
  // difference.
  for (uint32_t cycle = 0; cycle < cycles; ++cycle)
    for (uint32_t s = 0; s < c.samples_per_cycle; ++s)
      c.data[cycle * c.samples_per_cycle + s] = static_cast<float>(std::sin(0.01 * s + cycle) * 30 + 3 * cycle);
  return file;
}

// The shift as a position read from the data as they were: the sample's theta index less
// the move, wrapped into the cycle before or after, the values past either end of the data
// the end values, interpolated with the abscissa's weights.
std::vector<float> ShiftedByReading(const FileData* original, float degrees, const float* offsets) {
  const ChannelData& c = original->channels[0];
  const int64_t length = original->samples_per_cycle, cycles = original->number_of_cycles;
  const int64_t first = c.abscissa.sample_theta_index[0], end = Abscissa_Theta_End(&c.abscissa);
  // The remainder keeps the sign of the move and is smaller than a cycle, so one wrap below is
  // enough. A move of 720 degrees becomes 0 and leaves the data alone.
  const int64_t a = Round_Degrees_To_Samples(original, degrees) % length;
  std::vector<float> out;
  for (int64_t cycle = 0; cycle < cycles; ++cycle)
    for (uint32_t s = 0; s < c.samples_per_cycle; ++s) {
      int64_t from = cycle, theta = c.abscissa.sample_theta_index[s] - a;
      if (a == 0) {
        out.push_back(Get_Channel_Sample(original, static_cast<uint32_t>(cycle), s, 0));
        continue;
      }
      // For -3.3 degrees, a is -66. The last sample lies 10 steps before the end, so it lands 56
      // past it and reads the next cycle 56 steps in, between the samples at 40 and 80.
      if (theta >= end) {
        ++from;
        theta -= length;
      } else if (theta < first) {
        --from;
        theta += length;
      }
      // Beyond the first or last cycle the end value is used as it stands, without any cycle
      // offset.
      if (from >= cycles) {
        out.push_back(Get_Channel_Value(original, static_cast<uint32_t>(cycles - 1), end - 1, 0));
      } else if (from < 0) {
        out.push_back(Get_Channel_Value(original, 0, static_cast<uint32_t>(first), 0));
      } else {
        // With a whole cycle covered the wrap already lands in range. The clamp matters for a
        // channel covering less, where the wrapped position can fall in the uncovered part.
        const auto t = static_cast<uint32_t>(std::clamp<int64_t>(theta, first, end - 1));
        float value = Get_Channel_Value(original, static_cast<uint32_t>(from), t, 0);
        // A value crossing cycles swaps its old cycle's offset for the new one's: from cycle 1
        // into cycle 0 it changes by 0 - 2.5 = -2.5.
        if (offsets && from != cycle) value += offsets[cycle] - offsets[from];
        out.push_back(value);
      }
    }
  return out;
}

}  // namespace

TEST(ChannelCopy, OffsetEqualsReadingTheShiftedPositionsOfTheOldData) {
  const float offsets[] = {0.0f, 2.5f, -1.0f, 4.0f};
  // The moves range from less than one sample to several, many blocks of samples, just short of a
  // cycle and exactly one cycle, in both directions for most.
  for (const float degrees : {0.37f, -0.37f, 3.3f, -3.3f, 250.2f, -250.2f, 719.9f, 720.0f}) {
    for (const float* cycle_offsets : {static_cast<const float*>(nullptr), offsets}) {
      FilePtr file = TwoBlockFile(4);
      FilePtr original = TwoBlockFile(4);
      Offset_ChannelData(file.get(), 0, degrees, cycle_offsets);
      const ChannelData& c = file->channels[0];
      // The floats are compared exactly, so even a reordering of the interpolation or offset
      // arithmetic can fail this test.
      EXPECT_EQ(Values(c, size_t{c.samples_per_cycle} * 4), ShiftedByReading(original.get(), degrees, cycle_offsets))
          << degrees << (cycle_offsets ? " with offsets" : "");
      // The same move written elsewhere leaves the channel as it was.
      const size_t count = size_t{c.samples_per_cycle} * 4;
      const std::vector<float> before = Values(original->channels[0], count);
      std::vector<float> moved(count);
      ASSERT_TRUE(Shift_ChannelData_Into(original.get(), 0, degrees, cycle_offsets, moved.data()));
      EXPECT_EQ(moved, Values(c, count)) << degrees;
      EXPECT_EQ(Values(original->channels[0], count), before);
    }
  }
}
