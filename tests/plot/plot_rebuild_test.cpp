#include "plot/plot_rebuild.h"

#include <gtest/gtest.h>

#include <vector>

#include "analysis/abscissa.h"
#include "analysis/analysis_types.h"
#include "plot/plot_state.h"
#include "tests/support/channel_fixtures.h"
#include "tests/support/log_capture.h"

namespace {

// A crank-angle file of four cycles and two channels, and a list of plots of channel 0.
class RebuildTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Initialise_Analysis_Types();
    file_ = CrankFile(4, 2);
    source_.file = file_.get();
    source_.unique_id = 21;
  }
  void TearDown() override { FreePlotList(&head_); }

  PlotData* Add(int32_t status, DataSource* source) {
    PlotData* plot = AppendPlot(&head_);
    plot->status = status;
    plot->data_source = source;
    plot->y_axis = NewPlotAxis();
    plot->y_axis->data_source_type = PLOT_DATA;
    plot->y_axis->channel = 1;
    plot->y_axis->abscissa_kind = ABSCISSA_CRANKANGLE;
    return plot;
  }

  FilePtr file_;
  DataSource source_;
  PlotData* head_ = nullptr;
};

TEST_F(RebuildTest, ResetsBuildsAndDrops) {
  Add(kPlotStatusNone, &source_)->label = "failed before";
  Add(kPlotStatusDelete, &source_)->label = "to delete";
  Add(STATUS_OK, nullptr)->label = "no source";
  LogCapture capture;
  RebuildPlotData(&head_);
  std::vector<PlotData*> plots;
  for (PlotData* plot = head_; plot; plot = plot->next) plots.push_back(plot);
  ASSERT_EQ(plots.size(), 2u);
  EXPECT_EQ(plots[0]->label, "failed before");
  EXPECT_EQ(plots[0]->status, STATUS_OK);
  EXPECT_EQ(plots[0]->y_axis->channel_data, &file_->channels[1]);
  EXPECT_EQ(plots[0]->cycle_count, 4u);
  EXPECT_EQ(plots[0]->point_count, file_->channels[1].samples_per_cycle);
  EXPECT_EQ(capture.LevelOf("+++ Resetting status to STATUS_OK"), LOG_DEBUG);
  EXPECT_EQ(plots[1]->label, "no source");
  EXPECT_EQ(plots[1]->status, kPlotStatusNone);
  EXPECT_EQ(plots[1]->y_axis->channel_data, nullptr);
}

TEST_F(RebuildTest, NullAndEmptyListsAreLeftAlone) {
  RebuildPlotData(nullptr);
  RebuildPlotData(&head_);
  EXPECT_EQ(head_, nullptr);
}

TEST_F(RebuildTest, DiagramRebuildKeepsReadyAndMarksDirty) {
  Add(STATUS_OK, &source_)->y_axis->autoscale = 2;
  kordal::plot::PlotState state(nullptr, nullptr, head_);
  state.geometry_calculated = true;
  state.RebuildAndRefresh();
  EXPECT_TRUE(state.ready);
  EXPECT_FALSE(state.geometry_calculated);
  EXPECT_EQ(state.pending_rescale[0], 2);
  EXPECT_EQ(state.GetPlotList()->y_axis->channel_data, &file_->channels[1]);
}

// A diagram is made from a copy of its owner's list (new, pasted, restored): the copy keeps
// what points into the source's records but not what an axis computed for itself, the
// calculated crank angle. The diagram builds it again as it is made, so its first paint has
// x values: sample j of the file's -360..359 degree table lies at -360 + j degrees.
TEST_F(RebuildTest, ADiagramBuildsItsCopiedCalculatedAbscissaAsItIsMade) {
  PlotData* plot = Add(STATUS_OK, &source_);
  plot->x_axis = NewPlotAxis();
  plot->x_axis->data_source_type = PLOT_ABSCISSA;
  plot->x_axis->analysis_type = CALC_CRANKANGLE;
  plot->x_axis->abscissa_kind = ABSCISSA_CRANKANGLE;
  plot->x_axis->channel = 1;
  RebuildPlotData(&head_);
  ASSERT_NE(head_->x_axis->channel_data, nullptr) << "the owner's list is built";
  Add(STATUS_OK, nullptr)->label = "no source";

  kordal::plot::PlotState state(nullptr, nullptr, head_);
  const PlotData* copy = state.GetPlotList();
  ASSERT_NE(copy, nullptr);
  const PlotAxis* x = copy->x_axis;
  ASSERT_NE(x->channel_data, nullptr);
  ASSERT_NE(x->channel_data, head_->x_axis->channel_data) << "the diagram's own values";
  ASSERT_NE(x->channel_data->data, nullptr);
  const uint32_t points = file_->channels[1].samples_per_cycle;
  ASSERT_EQ(points, 720u);
  EXPECT_EQ(copy->point_count, points);
  for (uint32_t j : {0u, 1u, 360u, 719u}) EXPECT_FLOAT_EQ(x->channel_data->data[j], -360.0f + j) << j;
  EXPECT_EQ(copy->y_axis->channel_data, &file_->channels[1]);
  EXPECT_TRUE(state.plot_left_y_axis);
  // A plot the diagram cannot build is left as its owner made it.
  ASSERT_NE(copy->next, nullptr);
  EXPECT_EQ(copy->next->label, "no source");
  EXPECT_EQ(copy->next->status, STATUS_OK);
}

}  // namespace
