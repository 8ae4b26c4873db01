// Solid and wireframe waterfalls painted for real: a nearer cycle's fill hides the part of a
// farther cycle that lies below its curve, and only in the solid type.
#include <gtest/gtest.h>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include <memory>
#include <vector>

#include "analysis/abscissa.h"
#include "analysis/filedata.h"
#include "plot/plot_canvas.h"
#include "plot/plot_state.h"
#include "plot/waterfall.h"
#include "tests/plot/crank_plot_fixture.h"

namespace kordal::plot {
namespace {

constexpr uint32_t kSamples = 50;

class WaterfallPaintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Cycle 0 lies at 30 and cycle 1 at 80; x runs 0 .. 49.
    y_values_.assign(2 * kSamples, 30.0f);
    for (uint32_t i = 0; i < kSamples; ++i) y_values_[kSamples + i] = 80.0f;
    x_values_.resize(kSamples);
    for (uint32_t i = 0; i < kSamples; ++i) x_values_[i] = static_cast<float>(i);
    y_data_ = {};
    y_data_.data = y_values_.data();
    y_data_.samples_per_cycle = kSamples;
    x_data_ = {};
    x_data_.data = x_values_.data();
    x_data_.samples_per_cycle = kSamples;

    PlotData* head = nullptr;
    PlotData* p = testing::AddCrankPlot(&head, &source_);
    p->cycle_count = 2;
    p->point_count = kSamples;
    p->trace_style.line_colour = Colour{255, 0, 0};
    p->trace_style.line_width = 3;
    state_ = std::make_unique<PlotState>(nullptr, nullptr, head);
    FreePlotList(&head);
    PlotData* plot = state_->GetPlotList();
    plot->x_axis->channel_data = &x_data_;
    plot->y_axis->channel_data = &y_data_;
    plot->points.resize(kSamples + 4);
    plot->first_visible = 0;
    plot->last_visible = kSamples - 1;
    plot->visible_count = kSamples;
    state_->colour_scheme.plot_background = Colour{255, 255, 255};

    layout_.x0 = 50;
    layout_.y0 = 20;
    layout_.x1 = 250;
    layout_.y1 = 180;
    layout_.x_axis.resize(1);
    layout_.y_axis.resize(2);
    layout_.x_axis[0].scaler = 1.0f;
    layout_.y_axis[0].scaler = 1.0f;
    layout_.waterfall_step = 20;
    layout_.waterfall_cycles = 2;
    layout_.waterfall_x_offset = layout_.waterfall_y_offset = 20;
  }

  // Paints cycle 0 at depth 20 and cycle 1 at the front, as the diagram drawing does.
  wxImage Paint(int plot_type) {
    layout_.plot_type = plot_type;
    wxBitmap bitmap(300, 200, 24);
    {
      wxMemoryDC dc(bitmap);
      dc.SetBackground(*wxWHITE_BRUSH);
      dc.Clear();
      DcCanvas canvas(dc);
      DiagramDraw draw{canvas, *state_, layout_, FontDescription{"Sans", 400, 90, 10}, {}};
      PlotWaterfall(draw, state_->GetPlotList(), 0, 20, 20, ResultRing{}, 3);
      PlotWaterfall(draw, state_->GetPlotList(), 1, 0, 0, ResultRing{}, 3);
    }
    return bitmap.ConvertToImage();
  }

  static bool Red(const wxImage& image, int x, int y) {
    return image.GetRed(x, y) > 200 && image.GetGreen(x, y) < 60 && image.GetBlue(x, y) < 60;
  }

  std::vector<float> x_values_, y_values_;
  ChannelData x_data_, y_data_;
  DataSource source_;
  std::unique_ptr<PlotState> state_;
  PlotLayout layout_;
};

TEST_F(WaterfallPaintTest, SolidHidesTheFartherCycleBelowTheNearerCurve) {
  // The farther cycle's line lies at y = 180 - 30 - 20 = 130, x 70 .. 119; the nearer
  // cycle's curve at y = 100, x 50 .. 99.
  const wxImage solid = Paint(kPlotWaterfallFilled);
  EXPECT_FALSE(Red(solid, 85, 130));  // under the nearer curve: hidden
  EXPECT_TRUE(Red(solid, 110, 130));  // past the nearer cycle's end: still seen
  EXPECT_TRUE(Red(solid, 75, 100));   // the nearer curve itself

  const wxImage wireframe = Paint(kPlotWaterfallWireframe);
  EXPECT_TRUE(Red(wireframe, 85, 130));
  EXPECT_TRUE(Red(wireframe, 110, 130));
  EXPECT_TRUE(Red(wireframe, 75, 100));
}

}  // namespace
}  // namespace kordal::plot
