#include "plot/default_plot.h"

#include <gtest/gtest.h>

#include "analysis/abscissa.h"
#include "analysis/analysis_types.h"
#include "tests/support/channel_fixtures.h"
#include "tests/support/log_capture.h"

namespace {

class DefaultPlotTest : public ::testing::Test {
 protected:
  void SetUp() override { Initialise_Analysis_Types(); }
  void TearDown() override { FreePlotList(&plot_); }

  void Use(FilePtr file) {
    file_ = std::move(file);
    source_.file = file_.get();
  }

  FilePtr file_;
  DataSource source_;
  PlotData* plot_ = nullptr;
};

TEST_F(DefaultPlotTest, ValueOnlyItemForADataList) {
  Use(CrankFile(3, 2));
  plot_ = CreateDefaultPlot(&source_, 1, false, true);
  ASSERT_NE(plot_, nullptr);
  EXPECT_EQ(plot_->next, nullptr);
  EXPECT_EQ(plot_->x_axis, nullptr);
  ASSERT_NE(plot_->y_axis, nullptr);
  EXPECT_EQ(plot_->y_axis->data_source_type, PLOT_DATA);
  EXPECT_EQ(plot_->y_axis->channel, 1u);
  EXPECT_STREQ(plot_->y_axis->channel_name, "P2");
  EXPECT_EQ(plot_->y_axis->name, "P2");
  EXPECT_EQ(plot_->y_axis->min, 0.0f);
  EXPECT_EQ(plot_->y_axis->max, 100.0f);
  EXPECT_EQ(plot_->y_axis->steps, 5u);
  EXPECT_EQ(plot_->y_axis->magnitude, 1);
  EXPECT_EQ(plot_->statistic, -1);
  EXPECT_EQ(plot_->data_source, &source_);
  // Channel 150, Value 75, Units 75.
  const DataListColumn* column = plot_->columns;
  const std::pair<uint8_t, int32_t> expected[] = {{kColumnChannel, 150}, {kColumnValue, 75}, {kColumnUnits, 75}};
  for (const auto& [code, width] : expected) {
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(column->code, code);
    EXPECT_EQ(column->width, width);
    column = column->next;
  }
  EXPECT_EQ(column, nullptr);
}

TEST_F(DefaultPlotTest, CrankAngleChannelOverCrankAngleInBlue) {
  Use(CrankFile(3, 1));
  plot_ = CreateDefaultPlot(&source_, 0, false, false);
  ASSERT_NE(plot_, nullptr);
  ASSERT_NE(plot_->x_axis, nullptr);
  EXPECT_EQ(plot_->x_axis->data_source_type, PLOT_ABSCISSA);
  EXPECT_EQ(plot_->x_axis->analysis_type, CALC_CRANKANGLE);
  EXPECT_EQ(plot_->x_axis->min, -60.0f);
  EXPECT_EQ(plot_->x_axis->max, 60.0f);
  EXPECT_EQ(plot_->x_axis->steps, 6u);
  EXPECT_FALSE(plot_->x_axis->logarithmic);
  EXPECT_FALSE(plot_->y_axis->logarithmic);
  EXPECT_EQ(plot_->y_axis->channel_data, &file_->channels[0]);
  EXPECT_EQ(plot_->trace_style.line_colour, (Colour{0, 0, 255}));
  EXPECT_EQ(plot_->status, STATUS_OK);
  EXPECT_EQ(plot_->label, plot_->y_axis->title);
}

TEST_F(DefaultPlotTest, VolumeMakesBothAxesLogarithmic) {
  Use(CrankFile(2, 1));
  plot_ = CreateDefaultPlot(&source_, 0, true, false);
  ASSERT_NE(plot_, nullptr);
  EXPECT_EQ(plot_->x_axis->analysis_type, CALC_VOLUME);
  EXPECT_EQ(plot_->x_axis->name, "Volume");
  EXPECT_TRUE(plot_->x_axis->logarithmic);
  EXPECT_TRUE(plot_->y_axis->logarithmic);
}

TEST_F(DefaultPlotTest, TimeChannelOverTime) {
  Use(TimeFile(50, 10));
  plot_ = CreateDefaultPlot(&source_, 0, true, false);
  ASSERT_NE(plot_, nullptr);
  EXPECT_EQ(plot_->x_axis->abscissa_kind, ABSCISSA_TIME);
  EXPECT_EQ(plot_->x_axis->analysis_type, CALC_NONE);
  EXPECT_EQ(plot_->x_axis->name, "Time");
  EXPECT_TRUE(plot_->x_axis->logarithmic);
  EXPECT_TRUE(plot_->y_axis->logarithmic);
}

TEST_F(DefaultPlotTest, MissingSourceOrChannelGivesNull) {
  Use(CrankFile(1, 2));
  LogCapture capture;
  EXPECT_EQ(CreateDefaultPlot(&source_, 2, false, false), nullptr);
  EXPECT_EQ(CreateDefaultPlot(nullptr, 0, false, true), nullptr);
  DataSource empty;
  EXPECT_EQ(CreateDefaultPlot(&empty, 0, false, true), nullptr);
}

}  // namespace
