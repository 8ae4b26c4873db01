#include "analysis/lookups.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <numeric>
#include <vector>

#include "tests/support/test_support.h"

namespace {

constexpr uint32_t kCycles = 3;

// Four-stroke file at 7200 samples per revolution (20 per degree) with one crank-angle
// channel from -360 to 360 degrees at 1 degree: theta index 7200 + 20 j is sample j. Sample
// j of cycle c holds 1000 c + j, so values read back name their cycle and position.
FilePtr OneDegreeFile(uint32_t channels = 1) {
  FilePtr file(Create_FileData());
  file->number_of_cycles = kCycles;
  for (uint32_t i = 0; i < channels; ++i) {
    const char name[] = {'P', static_cast<char>('1' + i), '\0'};
    EXPECT_TRUE(Add_Channel(file.get(), nullptr, name, false));
    const uint32_t start = 7200, resolution = 20, samples = 720;
    Set_Channel_Measurement_Tables(file.get(), i, 1, &start, &resolution, &samples);
    EXPECT_TRUE(Calculate_Abscissa_Lookups(file.get(), i));
    ChannelData& c = file->channels[i];
    c.loaded = 1;
    c.data = static_cast<float*>(malloc(sizeof(float) * samples * kCycles));
    for (uint32_t cycle = 0; cycle < kCycles; ++cycle) {
      for (uint32_t j = 0; j < samples; ++j) c.data[cycle * samples + j] = 1000.0f * cycle + j;
    }
  }
  return file;
}

}  // namespace

TEST(AngleLookups, FileConversions) {
  FilePtr file(Create_FileData());
  EXPECT_EQ(Theta_To_Sample(file.get(), -800.0f), 0);
  EXPECT_EQ(Theta_To_Sample(file.get(), -720.0f), 0);
  EXPECT_EQ(Theta_To_Sample(file.get(), 0.0f), 14400);
  EXPECT_EQ(Theta_To_Sample(file.get(), 720.0f), 28800);
  EXPECT_EQ(Theta_To_Sample(file.get(), 1000.0f), 34400);  // no upper limit
  EXPECT_EQ(Theta_To_Sample(file.get(), 0.024f), 14400);
  EXPECT_EQ(Theta_To_Sample(file.get(), 0.026f), 14401);
  EXPECT_EQ(Degrees_To_Samples(file.get(), -5.0f), 0u);
  EXPECT_EQ(Degrees_To_Samples(file.get(), 1.5f), 30u);
  EXPECT_EQ(Round_Degrees_To_Samples(file.get(), -0.025f), -1);
  EXPECT_EQ(Round_Degrees_To_Samples(file.get(), 0.025f), 1);
  EXPECT_EQ(Round_Degrees_To_Samples(file.get(), -0.074f), -1);
  EXPECT_EQ(Round_Degrees_To_Samples(file.get(), -10.0f), -200);
  EXPECT_FLOAT_EQ(Samples_To_Degrees(file.get(), 30), 1.5f);
  EXPECT_EQ(Get_Theta_Table_Span(file.get()), 28800u);
  EXPECT_EQ(Get_Samples_Per_Cycle(file.get()), 14400u);
  EXPECT_FLOAT_EQ(Get_Samples_Per_Degree(file.get()), 20.0f);
  EXPECT_EQ(Get_Crank_Resolution(file.get()), 7200u);
  EXPECT_FLOAT_EQ(Get_Theta_Value(file.get(), 14420), 1.0f);
}

// Angles from corrupt settings (NaN, infinities, 1e30) saturate: no conversion of them is
// undefined, and each lands where its caller's range check refuses or clamps it.
TEST(AngleLookups, ConversionsOfCorruptAnglesSaturate) {
  FilePtr file(Create_FileData());
  const float huge = 1e30f;
  struct Case {
    float angle;
    int64_t theta;
    uint32_t samples;
    int32_t rounded;
  };
  const Case cases[] = {
      {NAN, 0, 0u, 0},
      {INFINITY, 4294967295, 4294967295u, INT32_MAX},
      {-INFINITY, 0, 0u, INT32_MIN},
      {huge, 4294967295, 4294967295u, INT32_MAX},
      {-huge, 0, 0u, INT32_MIN},
      {2e8f, 4000014400, 4000000000u, INT32_MAX},  // 4e9 steps: past 32 signed bits only
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Theta_To_Sample(file.get(), c.angle), c.theta) << c.angle;
    EXPECT_EQ(Degrees_To_Samples(file.get(), c.angle), c.samples) << c.angle;
    EXPECT_EQ(Round_Degrees_To_Samples(file.get(), c.angle), c.rounded) << c.angle;
  }
}

TEST(AngleLookups, WrappedPositionOfAFarOrCorruptTdcOffset) {
  FilePtr file = OneDegreeFile(2);
  const ChannelData& c = file->channels[0];
  ChannelData& reference = file->channels[1];
  // Sample 100 lies at -260 deg, theta index 9200; one cycle is 14400 theta indices.
  struct Case {
    float offset;
    int64_t cycle;
    uint32_t theta_index;
  };
  const int64_t most = int64_t{1} << 40;  // cycles a position can move
  const Case cases[] = {
      {720.0f, 2, 9200},         // one cycle on: stepped
      {7200.0f, 11, 9200},       // ten cycles on: reduced by division
      {7560.0f, 11, 16400},      // and half a cycle more
      {-7200.0f, -9, 9200},      // ten cycles back
      {NAN, 1, 7200},            // no shift to take: the cycle's start
      {1e30f, 1 + most, 21599},  // as far as the arithmetic carries, at the cycle's end
      {-1e30f, 1 - most, 7200},  // ... and back, at its start
  };
  for (const Case& k : cases) {
    reference.tdc_offset = k.offset;
    const WrappedPosition p = Wrapped_Position(file.get(), 1, 100, c, reference);
    EXPECT_EQ(p.cycle, k.cycle) << k.offset;
    EXPECT_EQ(p.theta_index, k.theta_index) << k.offset;
  }
  reference.tdc_offset = 7200.0f;
  EXPECT_FLOAT_EQ(Get_Channel_Value_Wrapped(file.get(), 1, 100, 0, 1, kCycles, 1), 2100.0f);  // cycle 11 of 3
  reference.tdc_offset = 1e30f;
  EXPECT_FLOAT_EQ(Get_Channel_Value_Wrapped(file.get(), 1, 100, 0, 1, kCycles, 0), 2719.0f);  // past the end
}

TEST(AngleLookups, ChannelGeometry) {
  FilePtr file = OneDegreeFile();
  EXPECT_EQ(Get_Channel_First_Index(file.get(), 0), 7200u);
  EXPECT_EQ(Get_Channel_Theta_End(file.get(), 0), 7200u + 720 * 20);
  EXPECT_FLOAT_EQ(Get_Channel_Theta(file.get(), 360, 0), 0.0f);
  EXPECT_EQ(Get_Channel_Sample_Theta_Index(file.get(), 360, 0), 14400u);
  EXPECT_EQ(Get_Channel_Theta_Sample(file.get(), 14419, 0), 360u);
  EXPECT_EQ(Theta_To_Channel_Sample(file.get(), 10.5f, 0), 370u);
  EXPECT_EQ(Theta_To_Channel_Sample(file.get(), 700.0f, 0), 719u);  // past the lookup end
  for (const auto& [in, out] :
       std::vector<std::pair<uint32_t, uint32_t>>{{0, 0}, {719, 719}, {720, 719}, {5000, 719}}) {
    uint32_t sample = in;
    Clamp_Sample_Index(file.get(), &sample, 0);
    EXPECT_EQ(sample, out) << in;
  }
}

TEST(AngleLookups, InterpolatedValues) {
  FilePtr file = OneDegreeFile();
  const float* cycle1 = file->channels[0].data + 720;
  // Before the first sample: the mean of the first two samples.
  EXPECT_FLOAT_EQ(Get_Channel_Value(file.get(), 1, 100, 0), 1000.5f);
  EXPECT_FLOAT_EQ(Interpolate_Channel_Values(file.get(), 100, 0, cycle1), 1000.5f);
  // Samples themselves, and linear in the angle between them.
  for (uint32_t t : {7200u, 7205u, 14400u, 14417u, 21559u}) {
    const float expected = 1000.0f + static_cast<float>(t - 7200) / 20.0f;
    EXPECT_FLOAT_EQ(Get_Channel_Value(file.get(), 1, t, 0), expected) << t;
    EXPECT_FLOAT_EQ(Interpolate_Channel_Values(file.get(), t, 0, cycle1), expected) << t;
  }
  // The last sample and everything after it: that sample, not interpolated.
  for (uint32_t t : {21580u, 21590u, 28799u}) EXPECT_FLOAT_EQ(Get_Channel_Value(file.get(), 1, t, 0), 1719.0f) << t;
  EXPECT_FLOAT_EQ(Get_Channel_Sample(file.get(), 2, 5, 0), 2005.0f);
  Set_Channel_Sample(file.get(), 2, 5, 0, -1.0f);
  EXPECT_FLOAT_EQ(Get_Channel_Raw_Value(file.get(), 2 * 720 + 5, 0), -1.0f);
}

TEST(AngleLookups, WrappedValuesContinueIntoNeighbouringCycles) {
  FilePtr file = OneDegreeFile(3);
  file->channels[1].tdc_offset = 720.0f;   // one full cycle later than channel 0
  file->channels[2].tdc_offset = -720.0f;  // one full cycle earlier
  struct Case {
    int64_t cycle;
    uint32_t reference;
    int wrap;
    float expected;
  };
  const uint32_t s = 100;
  const Case cases[] = {
      {1, 0, 0, 1100.0f},  // same TDC: its own cycle
      {1, 1, 0, 2100.0f},  // the next cycle
      {1, 2, 0, 100.0f},   // the previous cycle
      {2, 1, 0, 2719.0f},  // past the last cycle without wrapping: the last element
      {2, 1, 1, 100.0f},   // ... with wrapping: the first cycle
      {0, 2, 0, 0.0f},     // before the first cycle without wrapping: the first element
      {0, 2, 1, 2100.0f},  // ... with wrapping: the last cycle
      {-1, 0, 1, 2100.0f},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(Get_Channel_Value_Wrapped(file.get(), c.cycle, s, 0, c.reference, kCycles, c.wrap), c.expected)
        << "cycle " << c.cycle << " reference " << c.reference << " wrap " << c.wrap;
  }
  // Half a cycle away: sample 100 (-260 deg) seen 360 degrees later is sample 460 of the same cycle.
  file->channels[1].tdc_offset = 360.0f;
  EXPECT_FLOAT_EQ(Get_Channel_Value_Wrapped(file.get(), 1, s, 0, 1, kCycles, 0), 1460.0f);
  // Sample 500 (140 deg) seen 360 degrees later lies in the next cycle at sample 140.
  EXPECT_FLOAT_EQ(Get_Channel_Value_Wrapped(file.get(), 1, 500, 0, 1, kCycles, 0), 2140.0f);
}

TEST(AngleLookups, AverageOverAbscissa) {
  FilePtr file = OneDegreeFile(2);
  // Every sample: the mean of 0..719; decimated: samples 0, 72, ..., 648.
  EXPECT_FLOAT_EQ(Average_Channel_Over_Abscissa(file.get(), 0, 1, 0, 0), 1359.5f);
  EXPECT_FLOAT_EQ(Average_Channel_Over_Abscissa(file.get(), 0, 1, 0, 1), 1324.0f);
  // Seen from a reference one cycle later, the last cycle reads the last element throughout.
  file->channels[1].tdc_offset = 720.0f;
  EXPECT_FLOAT_EQ(Average_Channel_Over_Abscissa(file.get(), 0, 2, 1, 1), 2719.0f);

  // A cycle channel gives its value of the cycle.
  ASSERT_TRUE(Add_Channel(file.get(), nullptr, "IMEP", false));
  ChannelData& cycle_channel = file->channels[2];
  cycle_channel.abscissa.type = ABSCISSA_CYCLE;
  cycle_channel.samples_per_cycle = kCycles;
  cycle_channel.data = static_cast<float*>(calloc(kCycles, sizeof(float)));
  cycle_channel.data[1] = 7.5f;
  cycle_channel.loaded = 1;
  EXPECT_FLOAT_EQ(Average_Channel_Over_Abscissa(file.get(), 2, 1, 0, 0), 7.5f);
  EXPECT_FLOAT_EQ(Average_Channel_Over_Abscissa(file.get(), 2, kCycles, 0, 0), 0.0f);
  // Any loaded channel can be the reference: only its TDC offset counts.
  cycle_channel.tdc_offset = 720.0f;
  EXPECT_FLOAT_EQ(Average_Channel_Over_Abscissa(file.get(), 0, 2, 2, 1), 2719.0f);

  // Bad arguments give 0.
  EXPECT_FLOAT_EQ(Average_Channel_Over_Abscissa(nullptr, 0, 0, 0, 0), 0.0f);
  EXPECT_FLOAT_EQ(Average_Channel_Over_Abscissa(file.get(), 3, 0, 0, 0), 0.0f);
  EXPECT_FLOAT_EQ(Average_Channel_Over_Abscissa(file.get(), 0, 0, 3, 0), 0.0f);
  file->channels[1].loaded = 0;
  EXPECT_FLOAT_EQ(Average_Channel_Over_Abscissa(file.get(), 0, 0, 1, 0), 0.0f);
}

TEST(AngleLookups, DecimatedAverageOfAShortChannelTakesEverySample) {
  FilePtr file = OneDegreeFile();
  const uint32_t start = 14400, resolution = 20, samples = 4;
  Set_Channel_Measurement_Tables(file.get(), 0, 1, &start, &resolution, &samples);
  ASSERT_TRUE(Calculate_Abscissa_Lookups(file.get(), 0));
  EXPECT_FLOAT_EQ(Average_Channel_Over_Abscissa(file.get(), 0, 0, 0, 1), 1.5f);
}

TEST(AngleLookups, ThetaInAbscissaIncludesBlockEdges) {
  FilePtr file = OneDegreeFile();
  // Two blocks: -360..-1 deg at 1 deg and 0..359.5 deg at 0.5 deg, with a gap at -1..0.
  const uint32_t start[] = {7200, 14400}, resolution[] = {20, 10}, samples[] = {360, 720};
  Set_Channel_Measurement_Tables(file.get(), 0, 2, start, resolution, samples);
  struct Case {
    float angle;
    bool inside;
  };
  const Case cases[] = {{-360.0f, true}, {-1.0f, true},    {-0.5f, false},    {0.0f, true},
                        {359.5f, true},  {359.75f, false}, {-360.01f, false}, {400.0f, false}};
  for (const Case& c : cases) EXPECT_EQ(Is_Theta_In_Abscissa(file.get(), 0, c.angle), c.inside) << c.angle;
  EXPECT_FALSE(Is_Theta_In_Abscissa(nullptr, 0, 0.0f));
  EXPECT_FALSE(Is_Theta_In_Abscissa(file.get(), 1, 0.0f));
  file->engine.number_of_strokes = 3;
  EXPECT_FALSE(Is_Theta_In_Abscissa(file.get(), 0, 0.0f));
}

TEST(AngleLookups, VolumeAndSampleTime) {
  FilePtr file = OneDegreeFile();
  Abscissa& a = file->channels[0].abscissa;
  const uint32_t end = Get_Channel_Theta_End(file.get(), 0);
  ASSERT_NE(a.volume, nullptr);
  std::iota(a.volume, a.volume + end, 0.0f);
  EXPECT_FLOAT_EQ(Get_Channel_Volume(file.get(), 0, 7200), 7200.0f);
  EXPECT_FLOAT_EQ(Get_Channel_Volume(file.get(), 0, end - 1), static_cast<float>(end - 1));
  EXPECT_FLOAT_EQ(Get_Channel_Volume(file.get(), 0, 7200 + 14400), 0.0f);  // the next cycle
  // A channel from 0 to 250 deg: one cycle from its first sample reaches past its volume
  // table, which ends at 250 deg.
  const uint32_t start = 14400, resolution = 20, samples = 250;
  Set_Channel_Measurement_Tables(file.get(), 0, 1, &start, &resolution, &samples);
  ASSERT_TRUE(Calculate_Abscissa_Lookups(file.get(), 0));
  const uint32_t short_end = Get_Channel_Theta_End(file.get(), 0);
  ASSERT_EQ(short_end, 19400u);
  std::iota(a.volume, a.volume + short_end, 0.0f);
  EXPECT_FLOAT_EQ(Get_Channel_Volume(file.get(), 0, short_end - 1), static_cast<float>(short_end - 1));
  EXPECT_FLOAT_EQ(Get_Channel_Volume(file.get(), 0, short_end), 0.0f);
  EXPECT_FLOAT_EQ(Get_Channel_Volume(file.get(), 0, 28000), 0.0f);

  ChannelData& t = file->channels[0];
  const uint32_t time_start = 50, time_resolution = 4, time_samples = 10;
  Set_Channel_Measurement_Tables(file.get(), 0, 1, &time_start, &time_resolution, &time_samples);
  t.abscissa.type = ABSCISSA_TIME;
  file->time_resolution = 0.5;
  EXPECT_FLOAT_EQ(Get_Sample_Time(file.get(), 3, 0), 3 * 4 * 0.5f + 50.0f);
}
