/*
 * Checks Calculate_Group_Statistics on one group made of two cylinder channels. The fixture builds
 * the file, the per-channel configurations and then the group. The tests write member results
 * straight into the configurations, run the calculation and read the group's arrays back. One test
 * follows per-cycle values, one follows per-sample traces, and the last one covers inputs that
 * must leave the group untouched.
 */
#include "analysis/group_statistics.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "analysis/analysis_collection.h"
#include "analysis/analysis_type_ids.h"
#include "analysis/analysis_types.h"
#include "analysis/statistics.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_support.h"

namespace {

constexpr uint32_t kCycles = 4;
constexpr uint32_t kBurnAngle50 = AnalysisType::BURN_ANGLE_50;
constexpr uint32_t kMFB = AnalysisType::MFB;

// Two cylinders of a four-stroke file at 7200 samples per revolution, each analysed with
// BURN_ANGLE_50 and the MFB trace requested.
class GroupStatisticsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The type table is shared by the whole process, so it is rebuilt for each test. It has to
    // exist before Number_Of_Analysis_Types sizes the request arrays below.
    Free_Analysis_Types();
    Initialise_Analysis_Types();
    file_.reset(Create_FileData());
    file_->number_of_cycles = kCycles;
    for (uint32_t n = 0; n < 2; ++n) {
      const char* name = n == 0 ? "Cyl1" : "Cyl2";
      ASSERT_TRUE(Add_Channel(file_.get(), nullptr, name, true));
      ChannelData& c = file_->channels[n];
      c.type = CHANNEL_CYLPR;
      c.cylinder = n + 1;
      c.loaded = 1;
      c.abscissa.type = ABSCISSA_CRANKANGLE;
      const uint32_t start = 7200, resolution = 2, samples = 7200;
      // 7200 samples at a resolution of 2 span 14400 steps, which is the two revolutions of a
      // four-stroke cycle at 7200 steps each.
      Set_Channel_Measurement_Tables(file_.get(), n, 1, &start, &resolution, &samples);
      ASSERT_TRUE(Calculate_Abscissa_Lookups(file_.get(), n));
    }
    collection_.configs = static_cast<AnalysisConfig*>(calloc(2, sizeof(AnalysisConfig)));
    collection_.number_of_configs = 2;
    for (uint32_t n = 0; n < 2; ++n) {
      AnalysisConfig& config = collection_.configs[n];
      config.channel = n;
      config.cycles = kCycles;
      Initialise_AnalysisConfig(&config.settings);
      config.number_of_types = Number_Of_Analysis_Types();
      // Zeroed memory leaves every type unrequested until the two under test are marked, which
      // must happen before the channels are configured.
      config.requested = static_cast<uint8_t*>(calloc(config.number_of_types, 1));
      config.requested[kBurnAngle50] = ANALYSIS_REQUESTED;
      config.requested[kMFB] = ANALYSIS_REQUESTED;
      ASSERT_EQ(Configure_Analysis_Channels(file_.get(), &config), 1);
    }
    Build_Channel_Groups(file_.get(), &collection_);
    // group() reads groups[0] without a check, so both cylinders have to land in one group. A
    // failure here makes the framework skip the test body.
    ASSERT_EQ(collection_.number_of_groups, 1u);
  }
  // Runs even when an ASSERT ends SetUp early.
  void TearDown() override {
    Release_AnalysisCollection(&collection_);
    file_.reset();
    Free_Analysis_Types();
  }

  AnalysisConfig& config(uint32_t n) { return collection_.configs[n]; }
  StatisticsGroup& group() { return collection_.groups[0]; }

  FilePtr file_;
  // Value-initialised, so a SetUp that stops before the allocation leaves TearDown a null configs
  // pointer and zero counts.
  AnalysisCollection collection_{};
  LogCapture log_;
};

}  // namespace

TEST_F(GroupStatisticsTest, CycleValuesCombineTheCylinders) {
  // The cylinder means are 13 and 23, so the common mean is 18.
  const float cyl1[kCycles] = {10, 12, 14, 16};
  const float cyl2[kCycles] = {20, 22, 24, 26};
  for (uint32_t c = 0; c < kCycles; ++c) {
    config(0).results[kBurnAngle50].data[c] = cyl1[c];
    config(1).results[kBurnAngle50].data[c] = cyl2[c];
  }
  for (uint32_t n = 0; n < 2; ++n)
    Calculate_Statistics(&config(n).cycle_statistics[kBurnAngle50], config(n).results[kBurnAngle50].data, kCycles, 0);

  for (uint32_t c = 0; c < kCycles; ++c)
    EXPECT_EQ(Calculate_Group_Statistics(&collection_, c, kCycles, 15, ANALYSIS_REQUESTED, 7200, 4, 0), 14400u);

  // Across the cylinders at the last cycle: 16 and 26.
  const CycleStatistics& across = group().member_statistics[kBurnAngle50];
  EXPECT_FLOAT_EQ(across.sum, 42.0f);
  EXPECT_FLOAT_EQ(across.mean, 21.0f);
  EXPECT_FLOAT_EQ(across.minimum, 16.0f);
  EXPECT_FLOAT_EQ(across.maximum, 26.0f);
  // The series of sums 30, 34, 38, 42.
  const StatisticsArray& series = group().cycle_series[kBurnAngle50];
  // Each cycle's call fills its own slot of the series, here 10 + 20, whereas member_statistics
  // ends up holding the last cycle only.
  EXPECT_FLOAT_EQ(series.values[0], 30.0f);
  EXPECT_FLOAT_EQ(series.values[3], 42.0f);
  // (30 + 34 + 38 + 42) / 4 = 36: this is the mean of the sums, not of the per-cycle means, which
  // would give 18.
  EXPECT_FLOAT_EQ(group().mean_statistics[kBurnAngle50].mean, 36.0f);
  // Pooled about the common mean 18; within about each cylinder's own mean.
  EXPECT_FLOAT_EQ(group().pooled_statistics[kBurnAngle50].minimum, 10.0f);
  EXPECT_FLOAT_EQ(group().pooled_statistics[kBurnAngle50].maximum, 26.0f);
  EXPECT_FLOAT_EQ(group().pooled_statistics[kBurnAngle50].mean, 18.0f);
  EXPECT_FLOAT_EQ(group().within_statistics[kBurnAngle50].mean, 18.0f);
}

TEST_F(GroupStatisticsTest, CrankAngleTracesAverageTheMembersPerSampleMeans) {
  for (uint32_t n = 0; n < 2; ++n) {
    StatisticsArray& stats = config(n).statistics_arrays[kMFB];
    for (uint32_t s = 0; s < config(n).statistics_lengths[kMFB]; ++s) {
      // Flat traces make every sample equivalent, so checking index 100 is enough: 1 + 3 = 4, with
      // a mean of 2.
      stats.mean[s] = n == 0 ? 1.0f : 3.0f;
      stats.minimum[s] = stats.mean[s];
      stats.maximum[s] = stats.mean[s];
    }
  }
  Calculate_Group_Statistics(&collection_, 0, kCycles, 2, ANALYSIS_REQUESTED, 7200, 4, 0);
  const StatisticsArray& trace = group().trace_statistics[kMFB];
  EXPECT_FLOAT_EQ(trace.values[100], 4.0f);
  EXPECT_FLOAT_EQ(trace.mean[100], 2.0f);
  EXPECT_FLOAT_EQ(trace.minimum[100], 1.0f);
  EXPECT_FLOAT_EQ(trace.maximum[100], 3.0f);
}

TEST_F(GroupStatisticsTest, NothingHappensBelowTheMinimumStateOrForOddStrokes) {
  // Non-zero inputs, so a calculation that wrongly ran would leave a sum other than 0.
  config(0).results[kBurnAngle50].data[0] = 5.0f;
  config(1).results[kBurnAngle50].data[0] = 7.0f;
  // A first member below the minimum state leaves the type alone.
  config(0).requested[kBurnAngle50] = ANALYSIS_PREREQUISITE;
  Calculate_Group_Statistics(&collection_, 0, 1, 15, ANALYSIS_REQUESTED, 7200, 4, 0);
  EXPECT_FLOAT_EQ(group().member_statistics[kBurnAngle50].sum, 0.0f);

  // Restored so that the zeros below can only come from the stroke count, the cycle count or the
  // cycle index.
  config(0).requested[kBurnAngle50] = ANALYSIS_REQUESTED;
  Calculate_Group_Statistics(&collection_, 0, 1, 15, ANALYSIS_REQUESTED, 7200, 3, 0);
  EXPECT_FLOAT_EQ(group().member_statistics[kBurnAngle50].sum, 0.0f);
  Calculate_Group_Statistics(&collection_, 0, 0, 15, ANALYSIS_REQUESTED, 7200, 4, 0);
  EXPECT_FLOAT_EQ(group().member_statistics[kBurnAngle50].sum, 0.0f);
  // The samples per cycle are returned even without a collection: 7200 * 2 / 2 = 7200.
  EXPECT_EQ(Calculate_Group_Statistics(nullptr, 0, 1, 15, ANALYSIS_REQUESTED, 7200, 2, 0), 7200u);

  // A cycle beyond the members' buffers is not read.
  Calculate_Group_Statistics(&collection_, kCycles, 1, 15, ANALYSIS_REQUESTED, 7200, 4, 0);
  EXPECT_FLOAT_EQ(group().member_statistics[kBurnAngle50].sum, 0.0f);
  // The same data with valid arguments gives 5 + 7 = 12, which shows that the zeros above were not
  // caused by the setup. It must come last, because it leaves a non-zero sum behind.
  Calculate_Group_Statistics(&collection_, 0, 1, 15, ANALYSIS_REQUESTED, 7200, 4, 0);
  EXPECT_FLOAT_EQ(group().member_statistics[kBurnAngle50].sum, 12.0f);
}
