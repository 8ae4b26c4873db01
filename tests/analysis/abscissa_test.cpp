/*
 * Checks how measurement tables become blocks of start, step and sample count, and how those
 * blocks feed lookups, copies and editing ranges. On the file these tests create, an angle turns
 * into a theta index as (angle + 720) x 20, so -360 degrees is 7200 and 0 degrees is 14400. Blocks
 * have to be in place before lookups are calculated from them, and the lookups map a theta index
 * back to a sample with interpolation weights. The last tests go from blocks to ranges and back,
 * where a fine range cuts a window out of a coarser one.
 */
#include "analysis/abscissa.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <cstring>
#include <vector>

#include "analysis/filedata.h"
#include "tests/support/abscissa_fixtures.h"
#include "tests/support/test_support.h"

namespace {

// Each row is start, finish and resolution in degrees. The row count isn't compared with the size
// of the table's arrays; the tests pass at most five rows this way.
MeasurementTable Table(std::vector<std::array<float, 3>> rows) {
  MeasurementTable t{};
  t.count = static_cast<uint32_t>(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    t.start_angle[i] = rows[i][0];
    t.finish_angle[i] = rows[i][1];
    t.resolution_angle[i] = rows[i][2];
  }
  return t;
}

// A file with one crank-angle channel whose abscissa comes from the table.
FilePtr FileWithTable(const MeasurementTable& table) {
  // The blocks are written straight into the channel's own abscissa, so they belong to the
  // returned file. The checks are EXPECT because ASSERT can't be used in a function that returns a
  // value.
  FilePtr file(Create_FileData());
  EXPECT_TRUE(Add_Channel(file.get(), nullptr, "P1", false));
  EXPECT_TRUE(Abscissa_From_Measurement_Table(file.get(), &table, &file->channels[0].abscissa));
  return file;
}

}  // namespace

TEST(MeasurementTable, HalfDegreeOverTwoRevolutions) {
  FilePtr file(Create_FileData());
  OwnedAbscissa x;
  // The start is (-360 + 720) x 20 = 7200, the step 0.5 x 20 = 10 and the count 720 / 0.5 = 1440.
  // The finish angle itself gets no sample.
  const MeasurementTable t = Table({{-360.0f, 360.0f, 0.5f}});
  ASSERT_TRUE(Abscissa_From_Measurement_Table(file.get(), &t, &x.a));
  EXPECT_EQ(x.a.type, ABSCISSA_CRANKANGLE);
  EXPECT_EQ(Blocks(x.a), (std::vector<uint32_t>{7200, 10, 1440}));
  EXPECT_EQ(Get_Abscissa_Sample_Count(&x.a), 1440u);
}

TEST(MeasurementTable, RejectsEmptyTablesAndBlocksWithoutSamples) {
  LogCapture log;
  FilePtr file(Create_FileData());
  OwnedAbscissa x;
  MeasurementTable none = Table({});
  EXPECT_FALSE(Abscissa_From_Measurement_Table(file.get(), &none, &x.a));
  MeasurementTable six{};
  // Six rows are one more than a table may have, and the call has to refuse the count whatever the
  // rows contain.
  six.count = 6;
  EXPECT_FALSE(Abscissa_From_Measurement_Table(file.get(), &six, &x.a));
  // A resolution below half a theta index would divide by zero; a reversed range would
  // wrap around to billions of samples.
  for (const auto& t : {Table({{-10.0f, 10.0f, 0.01f}}), Table({{10.0f, -10.0f, 1.0f}})}) {
    // 0.01 degrees is 0.2 of a theta index, which rounds to a step of 0.
    EXPECT_FALSE(Abscissa_From_Measurement_Table(file.get(), &t, &x.a));
  }
  // None of the four refused calls has left a block behind in the abscissa they shared.
  EXPECT_EQ(x.a.number_of_blocks, 0u);
  EXPECT_TRUE(log.Contains("holds no sample"));
}

TEST(MeasurementTable, SegmentAndChannelTables) {
  FilePtr file = FileWithTable(Table({{-360.0f, 0.0f, 1.0f}, {0.0f, 360.0f, 0.5f}}));
  Abscissa* a = &file->channels[0].abscissa;
  // The block is counted in the 3600 samples per revolution passed here, not in the file's 7200:
  // the start is (0 + 720) x 10 = 7200, the step 0.1 x 10 = 1 and the count 90 / 0.1 = 900. Block
  // 0 keeps its values.
  Set_Abscissa_Segment(a, 4, 3600, 1, 0.0f, 90.0f, 0.1f);  // 10 samples per degree
  EXPECT_EQ(Blocks(*a), (std::vector<uint32_t>{7200, 20, 360, 7200, 1, 900}));
  Set_Abscissa_Segment(a, 3, 3600, 1, 0.0f, 90.0f, 0.1f);  // bad strokes: nothing
  Set_Abscissa_Segment(a, 4, 3600, 2, 0.0f, 90.0f, 0.1f);  // no block 2: nothing
  EXPECT_EQ(a->samples[1], 900u);

  // These values are theta indices, not degrees, and they replace the whole block list. The
  // channel's samples_per_cycle follows as the sum over the blocks, 20 + 50 = 70.
  const uint32_t start[2] = {0, 100}, resolution[2] = {5, 1}, samples[2] = {20, 50};
  Set_Channel_Measurement_Tables(file.get(), 0, 2, start, resolution, samples);
  EXPECT_EQ(Blocks(*a), (std::vector<uint32_t>{0, 5, 20, 100, 1, 50}));
  EXPECT_EQ(file->channels[0].samples_per_cycle, 70u);
  // The arrays have two entries, so a count of 6 must be refused before they are read; the two
  // blocks set above stay.
  Set_Channel_Measurement_Tables(file.get(), 0, 6, start, resolution, samples);
  EXPECT_EQ(a->number_of_blocks, 2u);
}

TEST(MeasurementTable, FromAnglesFindsTheBlocks) {
  FilePtr file(Create_FileData());
  OwnedAbscissa x;
  std::vector<float> angles;
  // 41 angles from -10 to 10 degrees, both ends included.
  for (int i = 0; i <= 40; ++i) angles.push_back(-10.0f + 0.5f * i);
  ASSERT_TRUE(abscissa_from_angles(file.get(), &x.a, static_cast<uint32_t>(angles.size()), angles.data()));
  // One block; its finish is one step past the last angle, so every angle is a sample.
  EXPECT_EQ(Blocks(x.a), (std::vector<uint32_t>{14200, 10, 41}));

  // A block begins at the angle from which a new step applies: -20 is alone with its step of 10
  // degrees, -10 and -9 share 1 degree, and -8, -7.5 and -7 share half a degree. The last angle
  // has no step after it and joins the block before.
  angles = {-20.0f, -10.0f, -9.0f, -8.0f, -7.5f, -7.0f};
  ASSERT_TRUE(abscissa_from_angles(file.get(), &x.a, static_cast<uint32_t>(angles.size()), angles.data()));
  EXPECT_EQ(Blocks(x.a), (std::vector<uint32_t>{14000, 200, 1, 14200, 20, 2, 14240, 10, 3}));

  // Six step sizes need six blocks.
  angles = {0.0f, 1.0f, 3.0f, 6.0f, 10.0f, 15.0f, 21.0f};
  // The steps are 1, 2, 3, 4, 5 and 6 degrees.
  EXPECT_FALSE(abscissa_from_angles(file.get(), &x.a, static_cast<uint32_t>(angles.size()), angles.data()));
  angles = {0.0f, 1.0f, 1.0f};
  // A repeated angle would give a step of zero, and a single angle gives no step at all.
  EXPECT_FALSE(abscissa_from_angles(file.get(), &x.a, 3, angles.data()));
  EXPECT_FALSE(abscissa_from_angles(file.get(), &x.a, 1, angles.data()));
}

TEST(Lookups, WeightsInterpolateBetweenSamples) {
  // 40 samples half a degree apart, then 10 samples one degree apart: sample 40 lies at 10 degrees
  // and sample 49 is the last.
  FilePtr file = FileWithTable(Table({{-10.0f, 10.0f, 0.5f}, {10.0f, 20.0f, 1.0f}}));
  ASSERT_TRUE(Calculate_Abscissa_Lookups(file.get(), 0));
  const Abscissa& a = file->channels[0].abscissa;
  const uint32_t first = 14200;
  EXPECT_EQ(a.sample_theta_index[0], first);
  EXPECT_EQ(a.sample_theta_index[40], first + 400);
  // Sample 40 is the first of the coarse block, so sample 41 follows 20 indices later and not 10.
  EXPECT_EQ(a.sample_theta_index[41], first + 420);
  EXPECT_FLOAT_EQ(a.sample_theta[0], -10.0f);
  EXPECT_FLOAT_EQ(a.sample_theta[41], 11.0f);
  // Before the first sample: sample 0 with equal weights.
  EXPECT_EQ(a.theta_sample[0], 0u);
  EXPECT_EQ(a.weight_this[first - 1], 0.5f);
  EXPECT_EQ(a.weight_next[first - 1], 0.5f);
  // On a sample: all its own weight; between samples: linear.
  EXPECT_EQ(a.theta_sample[first], 0u);
  EXPECT_EQ(a.weight_this[first], 1.0f);
  // Index 13 lies between sample 1 at 10 and sample 2 at 20. It is 3/10 of the way along, which
  // leaves 0.7 for sample 1 and 0.3 for sample 2.
  EXPECT_EQ(a.theta_sample[first + 13], 1u);
  EXPECT_FLOAT_EQ(a.weight_this[first + 13], 0.7f);
  EXPECT_FLOAT_EQ(a.weight_next[first + 13], 0.3f);
  EXPECT_EQ(a.theta_sample[first + 410], 40u);  // the coarse step after the block change
  EXPECT_FLOAT_EQ(a.weight_this[first + 410], 0.5f);
  // The last sample holds every index to the end of the table.
  EXPECT_EQ(a.theta_sample[2 * 14400 - 1], 49u);
}

TEST(Lookups, BlocksMustStayInsideTheTableAndApart) {
  LogCapture log;
  FilePtr file = FileWithTable(Table({{0.0f, 720.0f, 1.0f}}));
  Abscissa* a = &file->channels[0].abscissa;
  // The block starts at 14400 with a step of 20, so sample 721 lies at 14400 + 720 x 20 = 28800,
  // one past the last valid index 28799.
  a->samples[0] = 721;  // the last sample lands on index 2 x samples_per_cycle
  EXPECT_FALSE(Calculate_Abscissa_Lookups(file.get(), 0));
  EXPECT_TRUE(log.Contains(
      "P1: Error in measurement table 0 of 1: Final sample (28800) greater or equal to maximum theta (28800)\n"));

  // The first block's last sample is at 0 + 10 x 10 = 100, exactly where the second one starts.
  // Sharing a single index already counts as an overlap.
  const uint32_t start[2] = {0, 100}, resolution[2] = {10, 1}, samples[2] = {11, 50};
  Set_Channel_Measurement_Tables(file.get(), 0, 2, start, resolution, samples);
  EXPECT_FALSE(Calculate_Abscissa_Lookups(file.get(), 0));
  EXPECT_TRUE(log.Contains("P1: Error in measurement table 0 of 2: Tables overlap\n"));

  // A start this close to the 32-bit limit is refused with a message of its own.
  const uint32_t huge_start = 4000000000u, one = 1;
  Set_Channel_Measurement_Tables(file.get(), 0, 1, &huge_start, &one, &one);
  EXPECT_FALSE(Calculate_Abscissa_Lookups(file.get(), 0));
  EXPECT_TRUE(log.Contains("P1 has excessive theta index"));

  // Lookups exist only for crank-angle abscissas. The file has a single channel, so channel 1 is
  // refused, and the direct call below still gets the abscissa marked as time.
  a->type = ABSCISSA_TIME;
  EXPECT_FALSE(Calculate_Abscissa_Lookups(file.get(), 0));
  EXPECT_FALSE(Calculate_Abscissa_Lookups(file.get(), 1));
  EXPECT_FALSE(Calculate_Theta_Lookups(a, 14400, 3, 20.0f));
}

TEST(AbscissaCopy, BlocksAndAxisDataButNotLookups) {
  FilePtr file = FileWithTable(Table({{-360.0f, 360.0f, 1.0f}}));
  Abscissa* source = &file->channels[0].abscissa;
  ASSERT_TRUE(Calculate_Abscissa_Lookups(file.get(), 0));
  strcpy(source->units, "deg");
  source->axis_data_type = VALUE_DOUBLE;
  source->axis_scale = 2.0;
  // The axis has one value for each of the 720 samples of the block. The buffer belongs to the
  // abscissa once assigned, and the test doesn't free it.
  auto* axis = static_cast<double*>(malloc(sizeof(double) * 720));
  for (int i = 0; i < 720; ++i) axis[i] = i * 0.5;
  source->axis_data = axis;
  OwnedAbscissa copy;
  EXPECT_EQ(Copy_Abscissa(source, &copy.a), 720u);
  EXPECT_TRUE(abscissa_equal(source, &copy.a));
  // The copy has block arrays of its own, which is why changing its sample count further down
  // leaves the source alone.
  EXPECT_NE(copy.a.start, source->start);
  EXPECT_STREQ(copy.a.units, "deg");
  EXPECT_EQ(copy.a.axis_scale, 2.0);
  EXPECT_EQ(static_cast<double*>(copy.a.axis_data)[719], 359.5);
  // Lookups aren't copied. A copy needs them calculated before any theta index can be looked up
  // through it.
  EXPECT_EQ(copy.a.theta_sample, nullptr);
  EXPECT_EQ(copy.a.sample_theta, nullptr);
  copy.a.samples[0] = 5;
  EXPECT_FALSE(abscissa_equal(source, &copy.a));
  // Copying from null empties the destination instead of leaving the earlier blocks and axis in
  // it.
  EXPECT_EQ(Copy_Abscissa(nullptr, &copy.a), 0u);
  EXPECT_EQ(copy.a.start, nullptr);
  EXPECT_EQ(copy.a.axis_data_type, VALUE_NONE);
}

TEST(AbscissaCopy, AxisDataConversions) {
  OwnedAbscissa x;
  x.a.number_of_blocks = 1;
  x.a.samples = static_cast<uint32_t*>(malloc(4));
  x.a.samples[0] = 3;
  x.a.axis_data_type = VALUE_INT64;
  auto* values = static_cast<int64_t*>(malloc(sizeof(int64_t) * 3));
  // Integers are narrowed by keeping the low 32 bits, so 2^32 + 5 becomes 5. Floating-point values
  // further down are held at the limit instead.
  values[0] = (int64_t{1} << 32) + 5;
  values[1] = -7;
  values[2] = 1'000'000'000'000;
  x.a.axis_data = values;
  int32_t low[3];
  Copy_Abscissa_Data(&x.a, VALUE_INT32, low, 3);
  EXPECT_EQ(low[0], 5);
  EXPECT_EQ(low[1], -7);
  double wide[3];
  Copy_Abscissa_Data(&x.a, VALUE_DOUBLE, wide, 3);
  EXPECT_EQ(wide[2], 1e12);

  x.a.axis_data_type = VALUE_FLOAT;
  auto* floats = static_cast<float*>(malloc(sizeof(float) * 3));
  // Fractions are cut off towards zero: -2.7 becomes -2 and 7.9 becomes 7.
  floats[0] = -2.7f;
  floats[1] = 3e10f;  // beyond int32: held at its limit instead of undefined
  floats[2] = 7.9f;
  free(x.a.axis_data);
  x.a.axis_data = floats;
  Copy_Abscissa_Data(&x.a, VALUE_INT32, low, 3);
  EXPECT_EQ(low[0], -2);
  EXPECT_EQ(low[1], INT32_MAX);
  EXPECT_EQ(low[2], 7);
  // The request is for four values but the abscissa has three, so the 99 must survive. 3e10 isn't
  // exact as a float: floats of that size are 2048 apart, and the nearest one chosen is
  // 30000001024.
  int64_t big[4] = {0, 0, 0, 99};
  Copy_Abscissa_Data(&x.a, VALUE_INT64, big, 4);  // at most the samples it holds
  EXPECT_EQ(big[1], 30000001024);
  EXPECT_EQ(big[3], 99);
  // A 16-bit target isn't converted to, and the output stays as it was.
  int16_t untouched = 42;
  Copy_Abscissa_Data(&x.a, VALUE_INT16, &untouched, 1);
  EXPECT_EQ(untouched, 42);
}

TEST(AbscissaNames, KnownCodesAndUnknown) {
  EXPECT_STREQ(Get_Abscissa_Type_Name(1), "CRANKANGLE");
  EXPECT_STREQ(Get_Abscissa_Type_Name(9), "HISTOGRAM");
  // An unlisted code yields a printable string, not null.
  EXPECT_STREQ(Get_Abscissa_Type_Name(12), "UNKNOWN");
}

TEST(EditingBlocks, AbscissaToBlocksRespectsTheCallersCapacity) {
  LogCapture log;
  FilePtr file(Create_FileData());
  const uint32_t spc = file->samples_per_cycle;
  FilePtr one = FileWithTable(Table({{-720, 0, 0.5f}}));
  const Abscissa& whole = one->channels[0].abscissa;
  ASSERT_EQ(Blocks(whole), (std::vector<uint32_t>{0, 10, spc / 10}));
  uint32_t first[3], finish[3], res[3];
  // With 7200 as the cycle length the table ends at 2 x 7200 = 14400. The last sample, at 14390,
  // is one step short of that, so the finish comes out as 14400.
  ASSERT_EQ(convert_abscissa_to_blocks(spc / 2, &whole, 3, first, finish, res), 1u);
  EXPECT_EQ(first[0], 0u);
  EXPECT_EQ(finish[0], spc);
  EXPECT_EQ(res[0], 10u);

  // Five blocks of five resolutions need five editing blocks; room for three is not enough.
  FilePtr five = FileWithTable(Table({{-90, -60, 2}, {-60, -30, 1}, {-30, 0, 0.5f}, {0, 30, 0.25f}, {30, 60, 0.1f}}));
  const Abscissa* a = &five->channels[0].abscissa;
  uint32_t guarded[3][5];
  // Entries 3 and 4 of each row lie beyond the capacity of 3 passed below, and the marker shows
  // whether they were written.
  for (auto& row : guarded) std::fill(std::begin(row), std::end(row), 0xDEADu);
  // Too little room yields 0, not the first three blocks. Entries 0 to 2 aren't checked and
  // shouldn't be relied on after such a return.
  EXPECT_EQ(convert_abscissa_to_blocks(spc, a, 3, guarded[0], guarded[1], guarded[2]), 0u);
  for (auto& row : guarded) {
    EXPECT_EQ(row[3], 0xDEADu);
    EXPECT_EQ(row[4], 0xDEADu);
  }
  EXPECT_TRUE(log.Contains("more than 3 editing blocks"));
  EXPECT_EQ(convert_abscissa_to_blocks(spc, a, 5, guarded[0], guarded[1], guarded[2]), 5u);
}

TEST(EditingBlocks, CoarseBlockEnclosingAFineOneRoundTrips) {
  FilePtr file(Create_FileData());
  const uint32_t span = 3 * file->samples_per_cycle / 2;  // theta index of +360 degrees
  // Theta indices: a step of 20 over the whole span and a step of 2 from 13600 to 16000. The third
  // range is switched off below.
  const uint32_t first[3] = {0, 13600, 0}, finish[3] = {span, 16000, 0}, res[3] = {20, 2, 1};
  const uint8_t enabled[3] = {1, 1, 0};
  OwnedAbscissa x;
  x.a.type = ABSCISSA_CRANKANGLE;
  const uint32_t total = round_abscissa_blocks(span, &x.a, 1, first, finish, res, enabled);
  // Coarse up to the fine block, fine through it, coarse again up to one step before the
  // end of the cycle.
  EXPECT_EQ(Blocks(x.a), (std::vector<uint32_t>{0, 20, 680, 13600, 2, 1200, 16000, 20, 280}));
  EXPECT_EQ(total, 680u + 1200u + 280u);
  EXPECT_EQ(16000u + 279u * 20u, span - 20u);
  EXPECT_EQ(x.a.type, ABSCISSA_CRANKANGLE);

  uint32_t f[5], e[5], r[5];
  // The two coarse blocks come back as one range, with the fine window as a second range over it.
  // The coarse finish isn't compared: the last sample is at 21580, more than one step from the
  // table end at 28800.
  const uint32_t found = convert_abscissa_to_blocks(file->samples_per_cycle, &x.a, 5, f, e, r);
  ASSERT_EQ(found, 2u);
  EXPECT_EQ(r[0], 20u);
  EXPECT_EQ(f[0], 0u);
  EXPECT_EQ(r[1], 2u);
  EXPECT_EQ(f[1], 13600u);
  EXPECT_EQ(e[1], 16000u);
}

namespace {

struct Range {
  uint32_t start, finish, resolution;
  bool operator==(const Range&) const = default;
};

// Only the first count entries are copied, since the rest of the three arrays is uninitialised.
std::vector<Range> RangesOf(uint32_t n, const Abscissa& a) {
  uint32_t s[kMaxMeasurementRanges], f[kMaxMeasurementRanges], r[kMaxMeasurementRanges];
  const uint32_t count = build_measurement_table(n, &a, s, f, r);
  std::vector<Range> ranges;
  for (uint32_t i = 0; i < count; ++i) ranges.push_back({s[i], f[i], r[i]});
  return ranges;
}

}  // namespace

// The ranges of an abscissa on a four-stroke file of 7200 samples per revolution (n = 14400,
// the table ends at 2n = 28800).
TEST(MeasurementRanges, BlocksBecomeLayeredRanges) {
  struct Case {
    const char* what;
    std::vector<std::array<uint32_t, 3>> blocks;
    std::vector<Range> ranges;
  };
  // A block's last sample is start + (samples - 1) x step. In the first case that is 990, and one
  // more step reaches 1000, the next start; in the second 990 + 10 falls short of 1020. In the
  // last case the three blocks of step 20 join into one range up to 12000 + 199 x 20 = 15980.
  const Case cases[] = {
      {"a block ending within one step of the next one's start reaches it",
       {{0, 10, 100}, {1000, 2, 50}},
       {{0, 1000, 10}, {1000, 1098, 2}}},
      {"a wider gap leaves the first block at its last sample",
       {{0, 10, 100}, {1020, 2, 50}},
       {{0, 990, 10}, {1020, 1118, 2}}},
      {"the last block reaches 2n from within one step of it", {{0, 10, 2880}}, {{0, 28800, 10}}},
      {"a last block further from the end stops at its last sample", {{0, 10, 2878}}, {{0, 28770, 10}}},
      {"two finer windows inside a coarser run: the run and each window",
       {{0, 20, 250}, {5000, 2, 500}, {6000, 20, 250}, {11000, 4, 250}, {12000, 20, 200}},
       {{0, 15980, 20}, {5000, 6000, 2}, {11000, 12000, 4}}},
  };
  for (const Case& c : cases) {
    OwnedAbscissa x;
    SetBlocks(&x.a, c.blocks);
    EXPECT_EQ(RangesOf(14400, x.a), c.ranges) << c.what;
  }
  OwnedAbscissa empty;
  EXPECT_TRUE(RangesOf(14400, empty.a).empty());
  // One entry each is enough, because a null abscissa yields no range.
  uint32_t s[1], f[1], r[1];
  EXPECT_EQ(build_measurement_table(14400, nullptr, s, f, r), 0u);
}

// Ranges into blocks on the cycle ending at theta index 21600 (+360 degrees) with a minimum
// step of 2.
TEST(MeasurementRanges, RangesAreNormalisedAndBecomeBlocks) {
  struct Case {
    const char* what;
    std::array<uint32_t, 3> first, finish, resolution;
    std::array<uint8_t, 3> enabled;
    std::vector<uint32_t> blocks;  // start, resolution, samples
  };
  // A finish on the grid is itself a sample: 4 to 1000 in steps of 2 gives 499. A finish at the
  // cycle end isn't, so 0 to 21600 in steps of 20 stops at 21580 after 1080. In the case off the
  // grid the fine range starts at 1000 and runs on to 2018, until the coarse one resumes at 2020:
  // (2020 - 1000) / 2 = 510 samples.
  const Case cases[] = {
      {"start and finish swapped", {21600, 0, 0}, {0, 0, 0}, {20, 0, 0}, {1, 0, 0}, {0, 20, 1080}},
      {"a start within the minimum step becomes 0", {2, 0, 0}, {21580, 0, 0}, {20, 0, 0}, {1, 0, 0}, {0, 20, 1080}},
      {"a start beyond it stays", {4, 0, 0}, {1000, 0, 0}, {2, 0, 0}, {1, 0, 0}, {4, 2, 499}},
      {"a finish within the minimum step of the end reaches it", {0, 0, 0}, {21596, 0, 0}, {2, 0, 0}, {1, 0, 0},
       {0, 2, 10800}},
      {"starts down and finishes up to the grid", {1010, 0, 0}, {1990, 0, 0}, {20, 0, 0}, {1, 0, 0}, {1000, 20, 51}},
      {"a finer range off the coarse grid: the coarse one waits for its next multiple",
       {0, 1001, 0}, {21580, 2001, 0}, {20, 2, 0}, {1, 1, 0}, {0, 20, 50, 1000, 2, 510, 2020, 20, 979}},
      {"a disabled range counts for nothing", {0, 1000, 0}, {21580, 2000, 0}, {20, 2, 0}, {1, 0, 0}, {0, 20, 1080}},
  };
  for (const Case& c : cases) {
    OwnedAbscissa x;
    x.a.type = ABSCISSA_CRANKANGLE;
    const uint32_t total = round_abscissa_blocks(21600, &x.a, 2, c.first.data(), c.finish.data(),
                                                 c.resolution.data(), c.enabled.data());
    EXPECT_EQ(Blocks(x.a), c.blocks) << c.what;
    uint32_t sum = 0;
    // The sample count is the third value of each block's triple.
    for (size_t i = 2; i < c.blocks.size(); i += 3) sum += c.blocks[i];
    EXPECT_EQ(total, sum) << c.what;
    EXPECT_EQ(x.a.type, ABSCISSA_CRANKANGLE);
  }
  // A null array: 0 and the abscissa as it was.
  OwnedAbscissa kept;
  SetBlocks(&kept.a, {{0, 20, 1080}});
  const uint32_t first[3] = {0, 0, 0}, res[3] = {20, 0, 0};
  const uint8_t on[3] = {1, 0, 0};
  // The missing finish array must be noticed before the abscissa is touched, as its old block is
  // still expected afterwards.
  EXPECT_EQ(round_abscissa_blocks(21600, &kept.a, 2, first, nullptr, res, on), 0u);
  EXPECT_EQ(round_abscissa_blocks(21600, nullptr, 2, first, first, res, on), 0u);
  EXPECT_EQ(Blocks(kept.a), (std::vector<uint32_t>{0, 20, 1080}));
}
