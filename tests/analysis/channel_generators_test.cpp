/*
 * Tests cycle selection and the generation of artificial channels: parsing lists such as "1-5,7"
 * into flags, dropping the unflagged cycles, and filling channels from another channel, a sine,
 * tooth pulses or a block. Files have one sample a degree, so a sample index converts directly to
 * an angle: a four-stroke cycle starts at -360 degrees and sample 360 is 0. The flag arrays that
 * the parser fills have the same form as those that Keep_Selected_Cycles takes.
 */
#include "analysis/channel_generators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/lookups.h"
#include "tests/support/synthetic_traces.h"

namespace {

// One channel of one sample a degree over a whole cycle.
FilePtr Make(uint32_t strokes, uint32_t cycles, std::vector<float> tdc_offsets = {0.0f}) {
  synthetic::Engine layout;
  layout.strokes = strokes;
  layout.samples_per_revolution = 360;
  layout.cycles = cycles;
  // The file gets one channel for each offset in this list, so two offsets make two channels.
  layout.tdc_offsets = tdc_offsets;
  return synthetic::Make_File(layout);
}

std::vector<uint32_t> Flags(const char* text, uint32_t cycles = 10) {
  // Starting from 7 proves that the parser writes the flags of unselected cycles too, instead of
  // relying on a cleared array.
  std::vector<uint32_t> flags(cycles, 7);
  EXPECT_TRUE(Parse_Range_List(text, strlen(text), flags.data(), cycles));
  return flags;
}

std::vector<uint32_t> Cycles(std::initializer_list<uint32_t> chosen, uint32_t cycles = 10) {
  std::vector<uint32_t> flags(cycles, 0);
  // Lists count cycles from 1 while flags are indexed from 0.
  for (uint32_t c : chosen) flags[c - 1] = 1;
  return flags;
}

TEST(ParseRangeList, Lists) {
  // Reversed ranges are swapped, a missing start means 1 and an end past the last cycle is cut to
  // it. A range starting at 0 or lacking its end selects nothing, and neither does a number above
  // the cycle count. Stray letters are skipped.
  const struct {
    const char* text;
    std::vector<uint32_t> expected;
  } cases[] = {
      {"1-5,7", Cycles({1, 2, 3, 4, 5, 7})},
      {"7-3", Cycles({3, 4, 5, 6, 7})},
      {"-3", Cycles({1, 2, 3})},
      {"8-20", Cycles({8, 9, 10})},
      {"10", Cycles({10})},
      {"0", Cycles({})},
      {"0-4", Cycles({})},
      {"1 - 3", Cycles({1, 2, 3})},
      {"5-", Cycles({})},
      {"11,x2y,,3", Cycles({2, 3})},
  };
  for (const auto& c : cases) EXPECT_EQ(Flags(c.text), c.expected) << c.text;
  uint32_t flag = 0;
  EXPECT_FALSE(Parse_Range_List("1", 1, &flag, 0));
  EXPECT_FALSE(Parse_Range_List(nullptr, 1, &flag, 1));
}

TEST(KeepSelectedCycles, KeepsFlaggedCyclesWithTheirDurations) {
  FilePtr file = Make(4, 5);
  ChannelData& ch = file->channels[0];
  ch.selected = 1;
  ch.cycle_duration = static_cast<float*>(calloc(5, sizeof(float)));
  for (uint32_t c = 0; c < 5; ++c) {
    ch.cycle_duration[c] = 10.0f + static_cast<float>(c);
    for (uint32_t s = 0; s < ch.samples_per_cycle; ++s) Set_Channel_Sample(file.get(), c, s, 0, c * 100.0f + s);
  }
  const std::vector<uint32_t> none(5, 0);
  // A selection without any cycle leaves the file as it was instead of emptying it.
  Keep_Selected_Cycles(file.get(), nullptr, none.data());
  EXPECT_EQ(file->number_of_cycles, 5u);

  const std::vector<uint32_t> flags = {0, 1, 0, 1, 0};
  Keep_Selected_Cycles(file.get(), nullptr, flags.data());
  ASSERT_EQ(file->number_of_cycles, 2u);
  // Old cycles 1 and 3 close up to 0 and 1, so sample 5 reads 1 * 100 + 5 and 3 * 100 + 5.
  EXPECT_EQ(Get_Channel_Sample(file.get(), 0, 5, 0), 105.0f);
  EXPECT_EQ(Get_Channel_Sample(file.get(), 1, 5, 0), 305.0f);
  EXPECT_EQ(ch.cycle_duration[0], 11.0f);
  EXPECT_EQ(ch.cycle_duration[1], 13.0f);
}

TEST(KeepSelectedCycles, CompactsTheChannelsKeptResults) {
  FilePtr file = Make(4, 5);
  file->channels[0].selected = 1;
  ChannelData result{};
  result.abscissa.type = ABSCISSA_CYCLE;
  result.samples_per_cycle = 5;
  // The results live on the stack and are read again after the call, so they have to be compacted
  // in place, never freed or reallocated.
  float values[5] = {10, 11, 12, 13, 14};
  result.data = values;
  AnalysisConfig config{};
  config.channel = 0;
  config.cycles = 5;
  config.number_of_types = 1;
  config.results = &result;
  AnalysisCollection collection{};
  collection.configs = &config;
  collection.number_of_configs = 1;
  const std::vector<uint32_t> flags = {0, 1, 0, 1, 0};
  Keep_Selected_Cycles(file.get(), &collection, flags.data());
  EXPECT_EQ(config.cycles, 2u);
  EXPECT_EQ(values[0], 11.0f);
  EXPECT_EQ(values[1], 13.0f);
}

TEST(SampleChannel, ReadsTheSourceAtTheShiftedAngleAndWrapsIntoTheNextCycle) {
  FilePtr file = Make(4, 2, {2.0f, 0.0f});
  // The source holds its own angle plus 1000 a cycle.
  for (uint32_t c = 0; c < 2; ++c)
    for (uint32_t s = 0; s < file->channels[1].samples_per_cycle; ++s)
      Set_Channel_Sample(file.get(), c, s, 1, static_cast<float>(synthetic::Angle(file.get(), 1, s) + 1000.0 * c));
  ASSERT_TRUE(Sample_Channel(file.get(), nullptr, 0, 1, false));
  const uint32_t at_zero = 360;
  // Channel 0 has a TDC offset 2 degrees above the source's, so its sample at 0 degrees reads the
  // source at 2.
  EXPECT_FLOAT_EQ(Get_Channel_Sample(file.get(), 0, at_zero, 0), 2.0f);
  EXPECT_FLOAT_EQ(Get_Channel_Sample(file.get(), 1, at_zero, 0), 1002.0f);
  // 359 degrees read 1 degree of the next cycle; after the last cycle there is nothing.
  EXPECT_FLOAT_EQ(Get_Channel_Sample(file.get(), 0, 719, 0), -359.0f + 1000.0f);
  EXPECT_FLOAT_EQ(Get_Channel_Sample(file.get(), 1, 719, 0), 0.0f);
  EXPECT_TRUE(file->channels[0].loaded);

  // With the last argument true the offsets are ignored and the same sample reads the source at 0
  // degrees.
  ASSERT_TRUE(Sample_Channel(file.get(), nullptr, 0, 1, true));
  EXPECT_FLOAT_EQ(Get_Channel_Sample(file.get(), 0, at_zero, 0), 0.0f);
  file->channels[1].abscissa.type = ABSCISSA_TIME;
  EXPECT_FALSE(Sample_Channel(file.get(), nullptr, 0, 1, true));
}

TEST(GenerateSin, TwoStrokeCycleOfTwentyMillisecondsAtFiftyHertzIsOnePeriod) {
  FilePtr file = Make(2, 2);
  ChannelData& ch = file->channels[0];
  EXPECT_FALSE(Generate_Sin_Channel(file.get(), 0, 50.0f));  // no durations
  ch.cycle_duration = static_cast<float*>(calloc(2, sizeof(float)));
  // At 50 Hz a period lasts 20 ms. The first cycle holds one period over its 360 degrees; the
  // second, at 10 ms, holds half of one, hence angle / 2 below.
  ch.cycle_duration[0] = 20.0f;
  ch.cycle_duration[1] = 10.0f;
  ASSERT_TRUE(Generate_Sin_Channel(file.get(), 0, 50.0f));
  for (uint32_t s = 0; s < ch.samples_per_cycle; s += 7) {
    const double angle = synthetic::Angle(file.get(), 0, s) * M_PI / 180.0;
    EXPECT_NEAR(Get_Channel_Sample(file.get(), 0, s, 0), 10.0 * std::sin(angle), 1e-3) << s;
    EXPECT_NEAR(Get_Channel_Sample(file.get(), 1, s, 0), 10.0 * std::sin(angle / 2.0), 1e-3) << s;
  }
}

TEST(GenerateCps, SixtyPulsesGiveOneHundredAndTwentyTeethOfSixDegrees) {
  FilePtr file = Make(4, 1);
  ChannelData& ch = file->channels[0];
  // The low level is the offset, 1, and the high level is offset plus slope, 5.
  ch.offset = 1.0;
  ch.slope = 4.0;
  ASSERT_TRUE(Generate_CPS_Channel(file.get(), 0, 60, 0.5f));
  int rising = 0;
  for (uint32_t s = 0; s < ch.samples_per_cycle; ++s) {
    // Sixty pulses a revolution are 6 degrees each, and a share of 0.5 gives three low samples,
    // then three high. Over 720 degrees that makes 120 rises.
    const float expected = (s % 6) < 3 ? 1.0f : 5.0f;
    ASSERT_EQ(Get_Channel_Sample(file.get(), 0, s, 0), expected) << s;
    if (s > 0 && ch.data[s] > ch.data[s - 1]) ++rising;
  }
  EXPECT_EQ(rising, 120);
}

TEST(GenerateBlock, AddsBetweenTheAnglesOrRefusesAnglesOutsideTheAbscissa) {
  FilePtr file = Make(4, 2);
  ChannelData& ch = file->channels[0];
  ch.offset = 0.5;
  ch.slope = 1.5;
  // The cycle starts at -360, so -400 is refused, and the loop below checks that nothing was
  // written before the refusal.
  EXPECT_FALSE(Generate_Block_Channel(file.get(), 0, -400.0f, 10.0f));
  for (uint32_t s = 0; s < ch.samples_per_cycle; ++s) EXPECT_EQ(ch.data[s], 0.0f);
  ASSERT_TRUE(Generate_Block_Channel(file.get(), 0, -10.0f, 10.0f));
  // A block adds offset plus slope, 2, to what is there. The two blocks overlap from 0 to 10
  // degrees and give 4 there; both end angles count, so sample 380 is still 2.
  ASSERT_TRUE(Generate_Block_Channel(file.get(), 0, 0.0f, 20.0f));
  EXPECT_EQ(Get_Channel_Sample(file.get(), 1, 349, 0), 0.0f);
  EXPECT_EQ(Get_Channel_Sample(file.get(), 1, 350, 0), 2.0f);
  EXPECT_EQ(Get_Channel_Sample(file.get(), 1, 360, 0), 4.0f);
  EXPECT_EQ(Get_Channel_Sample(file.get(), 1, 380, 0), 2.0f);
  EXPECT_EQ(Get_Channel_Sample(file.get(), 1, 381, 0), 0.0f);
}

}  // namespace
