// Building plot axes: records shown in place, statistics traces, calculated axes and texts.
#include "realtime/plot_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "analysis/analysis_collection.h"
#include "analysis/analysis_type_ids.h"
#include "analysis/analysis_types.h"
#include "tests/support/channel_fixtures.h"
#include "tests/support/log_capture.h"

namespace {

// A crank-angle file of two channels (720 samples, one per degree from -360) and a
// cycle-based channel, with channel 0 analysed: results records for every type and a
// per-sample statistics trace of the raw channel.
class PlotDataTest : public ::testing::Test {
 protected:
  // The order matters: the analysis types are set up before they are counted, and that count sizes
  // the four vectors. Channel 2 exists only once Add_Channel has succeeded, so a failure there
  // ends the set-up before the index is used.
  void SetUp() override {
    Initialise_Analysis_Types();
    file_ = CrankFile(4, 2);
    ASSERT_TRUE(Add_Channel(file_.get(), nullptr, "SPEED", false));
    ChannelData& speed = file_->channels[2];
    speed.abscissa.type = ABSCISSA_CYCLE;
    speed.samples_per_cycle = 1;
    types_ = Number_Of_Analysis_Types();
    results_.assign(types_, ChannelData{});
    requested_.assign(types_, 3);
    arrays_.assign(types_, StatisticsArray{});
    statistics_.assign(types_, CycleStatistics{});
    // All five traces hold the same ramp from 0 to 719, so a test tells them apart by address, not
    // by value.
    for (float* trace : {&sample_sum_[0], &sample_mean_[0], &sample_min_[0], &sample_max_[0], &sample_sd_[0]}) {
      for (int i = 0; i < 720; ++i) trace[i] = static_cast<float>(i);
    }
    config_.channel = 0;
    config_.cycles = 4;
    // The configuration borrows the vectors' storage. They are sized above and must not grow
    // afterwards, or these pointers would dangle.
    config_.results = results_.data();
    config_.requested = requested_.data();
    config_.statistics_arrays = arrays_.data();
    config_.cycle_statistics = statistics_.data();
    config_.number_of_types = types_;
    config_.channel_sample_statistics = {sample_sum_, sample_mean_, sample_min_, sample_max_, sample_sd_};
    analysis_.configs = &config_;
    analysis_.number_of_configs = 1;
    // BuildChannel reaches everything through the plot: plot_ points to source_, which points to
    // the file and to the analysis collection with its single configuration.
    source_.file = file_.get();
    source_.analysis = &analysis_;
    plot_.data_source = &source_;
    plot_.status = STATUS_OK;
  }
  // Runs before the fixture's members are destroyed, so the axes go while the file and the arrays
  // they may point into still exist. A test that frees an axis itself has to null the plot's
  // pointer first.
  void TearDown() override {
    for (PlotAxis* axis : {plot_.x_axis, plot_.y_axis}) FreePlotAxis(axis);
  }

  // The caller stores the result in plot_.x_axis or plot_.y_axis, which is how TearDown finds it.
  // The last argument depends on the kind: an analysis type, a CALC_ code for a calculated axis,
  // or the row of a parameter.
  PlotAxis* Axis(uint32_t kind, uint32_t channel, uint32_t abscissa, uint32_t type = 0) {
    PlotAxis* axis = NewPlotAxis();
    axis->data_source_type = kind;
    axis->channel = channel;
    axis->abscissa_kind = abscissa;
    axis->analysis_type = type;
    return axis;
  }

  FilePtr file_;
  uint32_t types_ = 0;
  std::vector<ChannelData> results_;
  std::vector<uint8_t> requested_;
  std::vector<StatisticsArray> arrays_;
  std::vector<CycleStatistics> statistics_;
  float sample_sum_[720], sample_mean_[720], sample_min_[720], sample_max_[720], sample_sd_[720];
  AnalysisConfig config_{};
  AnalysisCollection analysis_{};
  DataSource source_;
  PlotData plot_;
};

TEST_F(PlotDataTest, PlotOfStatusZeroLeavesTheAxisReleasedAndLogsNothing) {
  // The first build fills the axis, so the null pointers checked after the second one show a
  // release and not an axis that was empty all along.
  plot_.y_axis = Axis(PLOT_DATA, 0, ABSCISSA_CRANKANGLE);
  BuildChannel(plot_.y_axis, &plot_);
  ASSERT_EQ(plot_.y_axis->channel_data, &file_->channels[0]);
  plot_.status = 0;
  LogCapture log;
  BuildChannel(plot_.y_axis, &plot_);
  EXPECT_EQ(plot_.y_axis->channel_data, nullptr);
  EXPECT_EQ(plot_.y_axis->stat_mean, nullptr);
  EXPECT_TRUE(log.reports.empty());
}

TEST_F(PlotDataTest, RawAxisBuiltAfterACalculatedAxisOwnsNothing) {
  plot_.y_axis = Axis(PLOT_ABSCISSA, 0, ABSCISSA_CRANKANGLE, CALC_CRANKANGLE);
  BuildChannel(plot_.y_axis, &plot_);
  EXPECT_EQ(plot_.y_axis->owns_data, 1);
  EXPECT_EQ(plot_.y_axis->owns_channel_data, 1);
  // The same axis changes from a calculated record, which it owns, to the file's own record. Both
  // flags have to drop to 0, because a flag left at 1 would claim the file's data as the axis's to
  // free.
  plot_.y_axis->data_source_type = PLOT_DATA;
  BuildChannel(plot_.y_axis, &plot_);
  EXPECT_EQ(plot_.y_axis->channel_data, &file_->channels[0]);
  EXPECT_EQ(plot_.y_axis->owns_data, 0);
  EXPECT_EQ(plot_.y_axis->owns_channel_data, 0);
  EXPECT_STREQ(plot_.y_axis->channel_name, "P1");
  EXPECT_EQ(plot_.y_axis->title, "Crank Angle [deg]");  // a title once set stays
}

TEST_F(PlotDataTest, RawStatisticsTraceOnCrankAngleAxis) {
  plot_.y_axis = Axis(PLOT_DATA, 0, ABSCISSA_CRANKANGLE);
  plot_.statistic = 84;
  BuildChannel(plot_.y_axis, &plot_);
  ASSERT_NE(plot_.y_axis->channel_data, nullptr);
  // Statistic 84 selects the minimum trace, and it is shown in place, not copied.
  EXPECT_EQ(plot_.y_axis->channel_data->data, sample_min_);
  EXPECT_EQ(plot_.y_axis->channel_data->samples_per_cycle, 720u);
  // Ownership is split here: the axis owns the new record that describes the trace, while the
  // samples still belong to the fixture's array. Freeing both together would free memory that was
  // not allocated for the axis.
  EXPECT_EQ(plot_.y_axis->owns_channel_data, 1);
  EXPECT_EQ(plot_.y_axis->owns_data, 0);
  EXPECT_EQ(plot_.y_axis->stat_max, sample_max_);

  LogCapture log;
  plot_.statistic = 86;
  BuildChannel(plot_.y_axis, &plot_);
  ASSERT_NE(plot_.y_axis->channel_data, nullptr);
  // A statistic without a trace still yields a record, but one with null data, so code that reads
  // an axis has to test data as well as channel_data.
  EXPECT_EQ(plot_.y_axis->channel_data->data, nullptr);
  EXPECT_TRUE(log.Contains("PLOT_DATA axis->channel_data->data is null"));

  plot_.statistic = 84;
  // Per-sample traces apply to the crank-angle axis. With the same statistic on a cycle axis, the
  // build falls back to the channel's own record, and the stat pointers lead to the single values
  // in channel_statistics.
  plot_.y_axis->abscissa_kind = ABSCISSA_CYCLE;
  BuildChannel(plot_.y_axis, &plot_);
  EXPECT_EQ(plot_.y_axis->channel_data, &file_->channels[0]);
  EXPECT_EQ(plot_.y_axis->stat_mean, &config_.channel_statistics.mean);
}

TEST_F(PlotDataTest, ChannelIndexOutOfRangeGivesNoRecord) {
  LogCapture log;
  for (uint32_t kind : {PLOT_DATA, PLOT_ANALYSIS, PLOT_ABSCISSA}) {
    // The file holds channels 0 to 2, so 3 is the first index past the end and catches a bound
    // that is off by one.
    plot_.y_axis = Axis(kind, 3, ABSCISSA_TIME);
    BuildChannel(plot_.y_axis, &plot_);
    EXPECT_EQ(plot_.y_axis->channel_data, nullptr) << kind;
    FreePlotAxis(plot_.y_axis);
    // Without this, the next pass would lose track of the pointer and TearDown would free the last
    // axis a second time.
    plot_.y_axis = nullptr;
  }
  EXPECT_TRUE(log.Contains("PLOT_DATA data source not valid"));
  EXPECT_TRUE(log.Contains("PLOT_ANALYSIS data source not valid"));
  EXPECT_TRUE(log.Contains("PLOT_ABSCISSA data source not valid"));
}

TEST_F(PlotDataTest, SpectrumAxisTitlesAndAUserTitleStays) {
  plot_.x_axis = Axis(PLOT_ANALYSIS, 0, ABSCISSA_FREQUENCY, AnalysisType::FFT_TORQUE_SUM_FREQUENCY);
  BuildChannel(plot_.x_axis, &plot_);
  EXPECT_EQ(plot_.x_axis->name, "Engine Order");
  EXPECT_EQ(plot_.x_axis->title, "Engine Order");
  EXPECT_EQ(plot_.x_axis->channel_data, &results_[AnalysisType::FFT_TORQUE_SUM_FREQUENCY]);
  EXPECT_STREQ(plot_.x_axis->analysis_name, Get_Analysis_Type_Name(AnalysisType::FFT_TORQUE_SUM_FREQUENCY));

  // The name follows the analysis type on each build, while a title that is already set is kept.
  // Changing both the type and the title shows the two rules apart.
  plot_.x_axis->title = "Orders";
  plot_.x_axis->analysis_type = AnalysisType::FFT_TOOTH_PERIOD_FREQUENCY;
  BuildChannel(plot_.x_axis, &plot_);
  EXPECT_EQ(plot_.x_axis->name, "Frequency");
  EXPECT_EQ(plot_.x_axis->title, "Orders");
}

TEST_F(PlotDataTest, CalculatedCrankAngleLengthCheck) {
  plot_.x_axis = Axis(PLOT_ABSCISSA, 0, ABSCISSA_CRANKANGLE, CALC_CRANKANGLE);
  // A point count of 1 is accepted although the channel has 720 samples per cycle.
  plot_.point_count = 1;
  BuildChannel(plot_.x_axis, &plot_);
  EXPECT_NE(plot_.x_axis->channel_data, nullptr);
  EXPECT_EQ(plot_.status, STATUS_OK);

  LogCapture log;
  // 360 is neither 1 nor the channel's 720, so the build gives up the record from the first pass
  // and sets the plot's status to 0. Later builds on this plot would then release their axis
  // without filling it, until the status is set again.
  plot_.point_count = 360;
  BuildChannel(plot_.x_axis, &plot_);
  EXPECT_EQ(plot_.x_axis->channel_data, nullptr);
  EXPECT_EQ(plot_.x_axis->owns_data, 0);
  EXPECT_EQ(plot_.status, 0);
  EXPECT_TRUE(log.Contains("Calculated crankangle axis samples_per_cycle are mismatched"));
}

TEST_F(PlotDataTest, CalculatedCrankAngleFollowsTheTdcAlignment) {
  file_->channels[0].tdc_offset = 240.0f;
  plot_.point_count = 720;
  plot_.y_axis = Axis(PLOT_DATA, 0, ABSCISSA_CRANKANGLE);
  plot_.x_axis = Axis(PLOT_ABSCISSA, 0, ABSCISSA_CRANKANGLE, CALC_CRANKANGLE);
  for (uint8_t align : {0, 1}) {
    plot_.x_axis->align_tdc = align;
    BuildChannel(plot_.x_axis, &plot_);
    ASSERT_NE(plot_.x_axis->channel_data, nullptr);
    const float* x = plot_.x_axis->channel_data->data;
    // Unaligned, the axis is shifted by the channel's TDC offset and not wrapped: it runs from
    // -360 + 240 = -120 to 359 + 240 = 599. Aligned, it runs from -360 to 359.
    const float offset = align ? 0.0f : 240.0f;
    for (uint32_t j : {0u, 1u, 360u, 719u}) EXPECT_FLOAT_EQ(x[j], -360.0f + j + offset) << j;
    // The layout reads no more of a calculated axis than its record says it holds.
    EXPECT_EQ(plot_.x_axis->channel_data->samples_per_cycle, 720u);
  }
  EXPECT_EQ(plot_.x_axis->units, "deg");
  EXPECT_EQ(plot_.x_axis->description, "Crank Angle for Cylinder " + std::to_string(file_->channels[0].cylinder));
}

TEST_F(PlotDataTest, DisplacementIsZeroAtTdcAndTheStrokeAtBdc) {
  plot_.point_count = 720;
  plot_.x_axis = Axis(PLOT_ABSCISSA, 0, ABSCISSA_CRANKANGLE, CALC_DISPLACEMENT);
  BuildChannel(plot_.x_axis, &plot_);
  ASSERT_NE(plot_.x_axis->channel_data, nullptr);
  const float* x = plot_.x_axis->channel_data->data;
  // With one point per degree from -360, angle a sits at index a + 360. At 90 degrees (index 450)
  // the expected value is about 49.59 mm, more than half the 86 mm stroke, so a formula that
  // ignores the rod length would give 43 and fail.
  EXPECT_NEAR(x[360], 0.0f, 1e-3);   // 0 degrees
  EXPECT_NEAR(x[540], 86.0f, 1e-3);  // 180 degrees
  // Slider crank at 90 degrees: r + l - sqrt(l^2 - r^2) with r = 43, l = 143.5.
  EXPECT_NEAR(x[450], 43.0 + 143.5 - std::sqrt(143.5 * 143.5 - 43.0 * 43.0), 1e-3);
  EXPECT_EQ(plot_.x_axis->title, "Displacement [mm]");
  EXPECT_STREQ(plot_.x_axis->analysis_name, "DISP");
}

TEST_F(PlotDataTest, HistogramEventAndCycleAxes) {
  plot_.point_count = 800;
  plot_.cycle_count = 4;
  plot_.x_axis = Axis(PLOT_ABSCISSA, 0, ABSCISSA_HISTOGRAM);
  BuildChannel(plot_.x_axis, &plot_);
  const float* x = plot_.x_axis->channel_data->data;
  EXPECT_FLOAT_EQ(x[0], 0.0f);
  EXPECT_FLOAT_EQ(x[1], 0.05f);
  // The points are 0.05 apart, so the last is 799 * 0.05 = 39.95. The 800 points exceed the
  // channel's 720 samples, so the length comes from the plot's point count.
  EXPECT_FLOAT_EQ(x[799], 39.95f);
  EXPECT_EQ(plot_.x_axis->channel_data->samples_per_cycle, 800u);
  EXPECT_EQ(plot_.x_axis->title, "Knock Peak [bar]");

  plot_.x_axis->abscissa_kind = ABSCISSA_EVENT;
  // The histogram title would otherwise survive the rebuild and hide that an event axis sets no
  // texts.
  plot_.x_axis->title.clear();
  BuildChannel(plot_.x_axis, &plot_);
  // The rebuild may replace the buffer, so the pointer is fetched again. Events count from one:
  // x[j] = j + 1.
  x = plot_.x_axis->channel_data->data;
  EXPECT_FLOAT_EQ(x[0], 1.0f);
  EXPECT_FLOAT_EQ(x[2], 3.0f);
  EXPECT_TRUE(plot_.x_axis->title.empty() && plot_.x_axis->name.empty() && plot_.x_axis->units.empty());

  // A cycle channel whose first block starts at 250 counts from there.
  const uint32_t start = 250, resolution = 1, samples = 4;
  // One block of four samples, starting at 250 with step 1, gives the cycle numbers 250, 251, 252
  // and 253.
  Set_Channel_Measurement_Tables(file_.get(), 2, 1, &start, &resolution, &samples);
  file_->channels[2].abscissa.type = ABSCISSA_CYCLE;
  plot_.y_axis = Axis(PLOT_DATA, 2, ABSCISSA_CYCLE);
  plot_.x_axis->channel = 2;
  plot_.x_axis->abscissa_kind = ABSCISSA_CYCLE;
  BuildChannel(plot_.x_axis, &plot_);
  x = plot_.x_axis->channel_data->data;
  EXPECT_FLOAT_EQ(x[0], 250.0f);
  EXPECT_FLOAT_EQ(x[3], 253.0f);
  // The plot's point count is still 800 here, so the length of 4 cannot have come from it.
  EXPECT_EQ(plot_.x_axis->channel_data->samples_per_cycle, 4u);  // one value per cycle
  EXPECT_EQ(plot_.x_axis->name, "Cycle");
}

TEST_F(PlotDataTest, ParameterAxisTakesTheRowTexts) {
  // Channel 99 does not exist, yet the build succeeds: a parameter axis is described by its row,
  // here 4, and not by a channel.
  plot_.y_axis = Axis(PLOT_PARAMETER, 99, ABSCISSA_CYCLE, 4);
  plot_.y_axis->name = "before";
  BuildChannel(plot_.y_axis, &plot_);
  EXPECT_EQ(plot_.y_axis->name, "EPSILON");
  EXPECT_EQ(plot_.y_axis->description, "Compression Ratio");
  EXPECT_EQ(plot_.y_axis->units, "-");
  EXPECT_STREQ(plot_.y_axis->channel_name, "PAR");
  // The empty title is filled from the name the axis had before the build, and only then does the
  // row's text replace that name. Swapping these steps would give the title "EPSILON".
  EXPECT_EQ(plot_.y_axis->title, "before");
}

TEST_F(PlotDataTest, InitialisePlotDataByKind) {
  LogCapture log;
  // An unknown kind is logged and leaves a plot of one cycle and one point with no cylinder, not a
  // count of zero.
  InitialisePlotData(&plot_, 7, 0, 0, 1);
  EXPECT_EQ(plot_.cycle_count, 1u);
  EXPECT_EQ(plot_.point_count, 1u);
  EXPECT_EQ(plot_.cylinder, kNoCylinder);
  EXPECT_TRUE(log.Contains("Don't know what to do with this data_source_type"));

  InitialisePlotData(&plot_, PLOT_DATA, 0, 0, 0);
  EXPECT_EQ(plot_.cycle_count, 4u);
  EXPECT_EQ(plot_.point_count, 720u);
  // A selected statistic reduces the four cycles to a single curve.
  plot_.statistic = 2;
  InitialisePlotData(&plot_, PLOT_DATA, 0, 0, 0);
  EXPECT_EQ(plot_.cycle_count, 1u);
  InitialisePlotData(&plot_, PLOT_PARAMETER, 0, 4, 0);
  EXPECT_EQ(plot_.point_count, 720u);
  EXPECT_EQ(plot_.cylinder, kNoCylinder);

  // The plot is reused throughout, so the statistic set above is cleared before the per-cycle
  // count of 4 is expected again.
  plot_.statistic = -1;
  const uint32_t type = AnalysisType::GROSS_IMEP;
  results_[type].samples_per_cycle = 1;
  // The result records start out zeroed, so the 3 expected below has to come from this record.
  results_[type].cylinder = 3;
  InitialisePlotData(&plot_, PLOT_ANALYSIS, 0, type, 1);
  EXPECT_EQ(plot_.cycle_count, 4u);
  EXPECT_EQ(plot_.cylinder, 3u);
  EXPECT_FLOAT_EQ(plot_.y_min, Get_Analysis_Type_Plot_Min(type));
  // y_range is the span from minimum to maximum, not the upper limit.
  EXPECT_FLOAT_EQ(plot_.y_range, Get_Analysis_Type_Plot_Max(type) - Get_Analysis_Type_Plot_Min(type));
}

}  // namespace
