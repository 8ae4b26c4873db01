// Whole diagrams drawn through a real device context: a pressure trace over crank angle, log
// p over log V with a compression line, a cycle scatter, a spectrum and a Jet spectrogram.
// Each picture is checked at points that follow from the layout and the data, and against
// a stored image of the same drawing (KORDAL_WRITE_GOLDEN=1 writes them anew after a change
// that is meant to alter the pictures).
#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include <cmath>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/abscissa.h"
#include "analysis/filedata.h"
#include "daq/daq_structure.h"
#include "plot/diagram_draw.h"
#include "plot/layout_pass.h"
#include "plot/plot_state.h"
#include "tests/plot/plot_fixtures.h"
#include "tests/support/channel_fixtures.h"
#include "tests/support/build_paths.h"

namespace kordal::plot {
namespace {

constexpr int kWidth = 480;
constexpr int kHeight = 320;
const Colour kRed{255, 0, 0};

class DiagramImageTest : public ::testing::Test, protected kordal::test::PlotListFixture {
 protected:
  void TearDown() override { FreePlotList(&head_); }

  PlotAxis* Axis(uint32_t abscissa, uint32_t source, float min, float max, uint32_t steps, int magnitude) {
    PlotAxis* a = NewPlotAxis();
    a->abscissa_kind = abscissa;
    a->data_source_type = source;
    a->min = min;
    a->max = max;
    a->steps = steps;
    a->magnitude = magnitude;
    return a;
  }
  PlotData* Add(PlotAxis* x, PlotAxis* y, uint32_t cycles, uint32_t points) {
    PlotData* p = PlotListFixture::Add(x, y, cycles, points);
    p->trace_style.line_width = 1;
    return p;
  }

  // Lays the diagram out and draws it as a bitmap.
  void Draw(DAQStructure* daq = nullptr, int plot_type = kPlotNormal) {
    state_ = MakeState(daq);
    state_->UpdateAxisUsage();
    state_->SetFollowHostCycle(false);
    state_->colour_scheme.font_face = "DejaVu Sans";
    state_->colour_scheme.font_size = 9;
    state_->colour_scheme.grid = Colour{235, 235, 235};
    layout_.plot_type = plot_type;
    wxBitmap bitmap(kWidth, kHeight, 24);
    {
      wxMemoryDC dc(bitmap);
      DcCanvas canvas(dc, 1.0);
      ASSERT_TRUE(Calculate(*state_, layout_, canvas, kWidth, kHeight));
      DiagramPainter painter(*state_, layout_);
      painter.DrawDiagram(canvas, kDrawBitmap);
      dc.SelectObject(wxNullBitmap);
    }
    image_ = bitmap.ConvertToImage();
    ASSERT_TRUE(image_.IsOk());
  }

  // True when a pixel of about the colour lies within `r` pixels of (x, y).
  bool Near(int x, int y, Colour c, int r = 1, int tolerance = 40) const {
    for (int dy = -r; dy <= r; ++dy)
      for (int dx = -r; dx <= r; ++dx) {
        const int px = x + dx, py = y + dy;
        if (px < 0 || py < 0 || px >= kWidth || py >= kHeight) continue;
        if (std::abs(image_.GetRed(px, py) - c.red) <= tolerance &&
            std::abs(image_.GetGreen(px, py) - c.green) <= tolerance &&
            std::abs(image_.GetBlue(px, py) - c.blue) <= tolerance)
          return true;
      }
    return false;
  }

  void ExpectGolden(const std::string& name) const {
    const std::string golden = std::string(KORDAL_TEST_DATA) + "/" + name;
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    if (std::getenv("KORDAL_WRITE_GOLDEN")) {
      ASSERT_TRUE(image_.SaveFile(golden, wxBITMAP_TYPE_PNG));
    }
    wxImage stored;
    ASSERT_TRUE(stored.LoadFile(golden, wxBITMAP_TYPE_PNG)) << golden;
    ASSERT_EQ(stored.GetSize(), image_.GetSize());
    // Text may be rendered a shade apart by another font build: count only clear differences.
    int different = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        different += std::abs(stored.GetRed(x, y) - image_.GetRed(x, y)) > 64 ||
                     std::abs(stored.GetGreen(x, y) - image_.GetGreen(x, y)) > 64 ||
                     std::abs(stored.GetBlue(x, y) - image_.GetBlue(x, y)) > 64;
    EXPECT_LT(different, kWidth * kHeight / 200) << "pixels differing from " << golden;
  }

  std::unique_ptr<PlotState> state_;
  PlotLayout layout_;
  wxImage image_;
};

// A motored pressure: p = 40 / (1 + (theta / 60)^2) + 1 bar over -360..360 degrees.
float Pressure(float theta) { return 40.0f / (1.0f + (theta / 60.0f) * (theta / 60.0f)) + 1.0f; }

TEST_F(DiagramImageTest, PressureOverCrankAngle) {
  std::vector<float> angles(720), p(720);
  for (int i = 0; i < 720; ++i) {
    angles[i] = -360.0f + i;
    p[i] = Pressure(angles[i]);
  }
  PlotAxis* x = Axis(ABSCISSA_CRANKANGLE, PLOT_ABSCISSA, -360, 360, 8, 2);
  x->analysis_type = CALC_CRANKANGLE;
  x->channel_data = Hold(angles, 720);
  PlotAxis* y = Axis(ABSCISSA_CRANKANGLE, PLOT_DATA, 0, 50, 5, 1);
  y->channel_data = Hold(p, 720);
  Add(x, y, 1, 720);
  Draw();
  const PlotAxis& lx = *state_->GetPlotList()->x_axis;
  const PlotAxis& ly = *state_->GetPlotList()->y_axis;
  for (float theta : {-180.0f, -30.0f, 0.0f, 45.0f, 200.0f})
    EXPECT_TRUE(Near(MapX(layout_, lx, theta), MapY(layout_, ly, Pressure(theta)), kRed)) << theta;
  ExpectGolden("diagram_p_theta.png");
}

TEST_F(DiagramImageTest, LogPressureOverLogVolumeWithCompressionLine) {
  FilePtr file = CrankFile(1);
  source_.file = file.get();
  // Polytropic compression p V^1.3 = const from V = 500 down to 50.
  std::vector<float> v(720), p(720);
  for (int i = 0; i < 720; ++i) {
    const double theta = -360.0 + i;
    v[i] = static_cast<float>(50.0 + 225.0 * (1.0 - std::cos(theta * M_PI / 180.0)));
    p[i] = static_cast<float>(1.0 * std::pow(500.0 / v[i], 1.3));
  }
  PlotAxis* x = Axis(ABSCISSA_CRANKANGLE, PLOT_ABSCISSA, 1, 3, 2, 1);
  x->analysis_type = CALC_VOLUME;
  x->logarithmic = 1;
  x->channel_data = Hold(v, 720);
  PlotAxis* y = Axis(ABSCISSA_CRANKANGLE, PLOT_DATA, -1, 2, 3, 1);
  y->logarithmic = 1;
  y->channel_data = Hold(p, 720);
  PlotData* plot = Add(x, y, 1, 720);
  plot->compression_line = 1;
  plot->polytropic_style.line_colour = Colour{0, 160, 0};
  plot->polytropic_style.line_width = 1;
  plot->polytropic_style.line_style = 100;
  DAQStructure daq;
  daq.analysis_config.poly_comp_start_angle = -120.0f;
  daq.analysis_config.poly_comp_finish_angle = -60.0f;
  Draw(&daq);
  const PlotAxis& lx = *state_->GetPlotList()->x_axis;
  const PlotAxis& ly = *state_->GetPlotList()->y_axis;
  // The trace is itself a straight polytropic line in log-log: the compression line lies on
  // it, through V = 100 (p = 5^1.3) and V = 400.
  for (float vol : {100.0f, 400.0f}) {
    const float pr = static_cast<float>(std::pow(500.0 / vol, 1.3));
    // The toolkit's memory context smooths lines: a shade of the line's green is enough.
    EXPECT_TRUE(Near(MapX(layout_, lx, vol), MapY(layout_, ly, pr), Colour{0, 160, 0}, 2, 60)) << vol;
  }
  ExpectGolden("diagram_logp_logv.png");
}

TEST_F(DiagramImageTest, CycleScatter) {
  std::vector<float> imep(50), peak(50);
  for (int c = 0; c < 50; ++c) {
    imep[c] = 8.0f + 0.04f * c;
    peak[c] = 40.0f + 0.3f * c;
  }
  PlotAxis* x = Axis(ABSCISSA_CYCLE, PLOT_ANALYSIS, 8, 10, 4, 0);
  x->channel_data = Hold(imep, 1);
  PlotAxis* y = Axis(ABSCISSA_CYCLE, PLOT_ANALYSIS, 40, 60, 4, 1);
  y->channel_data = Hold(peak, 1);
  PlotData* p = Add(x, y, 50, 1);
  p->trace_style.marker_type = 100;
  p->trace_style.marker_style = 1;
  p->trace_style.marker_size = 3;
  Draw();
  const PlotAxis& lx = *state_->GetPlotList()->x_axis;
  const PlotAxis& ly = *state_->GetPlotList()->y_axis;
  for (int c : {5, 25, 45}) {
    const int px = MapX(layout_, lx, imep[c]), py = MapY(layout_, ly, peak[c]);
    EXPECT_TRUE(Near(px, py, Colour{0, 0, 255}, 0))
        << c << " " << px << "," << py << " " << int(image_.GetRed(px, py)) << " " << int(image_.GetGreen(px, py))
        << " " << int(image_.GetBlue(px, py));
  }
  ExpectGolden("diagram_cycle_scatter.png");
}

TEST_F(DiagramImageTest, Spectrum) {
  std::vector<float> f(256), a(256);
  for (int i = 0; i < 256; ++i) {
    f[i] = 50.0f * i;
    a[i] = 1.0f + 8.0f * std::exp(-std::pow((f[i] - 6000.0f) / 400.0f, 2.0f));
  }
  PlotAxis* x = Axis(ABSCISSA_FREQUENCY, PLOT_DATA, 0, 12800, 4, 3);
  x->channel_data = Hold(f, 256);
  PlotAxis* y = Axis(ABSCISSA_FREQUENCY, PLOT_DATA, 0, 10, 5, 0);
  y->channel_data = Hold(a, 256);
  Add(x, y, 1, 256);
  Draw();
  const PlotAxis& lx = *state_->GetPlotList()->x_axis;
  const PlotAxis& ly = *state_->GetPlotList()->y_axis;
  EXPECT_TRUE(Near(MapX(layout_, lx, 6000.0f), MapY(layout_, ly, 9.0f), kRed));
  EXPECT_TRUE(Near(MapX(layout_, lx, 2000.0f), MapY(layout_, ly, 1.0f), kRed));
  ExpectGolden("diagram_frequency_lines.png");
}

TEST_F(DiagramImageTest, JetSpectrogram) {
  // 40 cycles of 64 bins 0..3150 Hz; bin b of cycle c holds (b + c) / 104.
  constexpr int kBins = 64, kCycles = 40;
  std::vector<float> f(kBins * kCycles), a(kBins * kCycles);
  for (int c = 0; c < kCycles; ++c)
    for (int b = 0; b < kBins; ++b) {
      f[c * kBins + b] = 50.0f * b;
      a[c * kBins + b] = static_cast<float>(b + c) / 104.0f;
    }
  PlotAxis* x = Axis(ABSCISSA_FREQUENCY, PLOT_DATA, 0, 3200, 4, 3);
  x->channel_data = Hold(f, kBins);
  PlotAxis* y = Axis(ABSCISSA_FREQUENCY, PLOT_DATA, 0, 40, 4, 1);
  y->channel_data = Hold(a, kBins);
  PlotData* p = Add(x, y, kCycles, kBins);
  p->colour_map = 2;
  p->colour_map_range = 1.0f;
  Draw(nullptr, kPlotSpectrogram);
  const PlotAxis& lx = *state_->GetPlotList()->x_axis;
  const PlotAxis& ly = *state_->GetPlotList()->y_axis;
  // The middle of cell (bin 20, cycle 10) in the colour of its value. Rows count cycles up
  // from the bottom; a cell's bin is its frequency / (3150 / 64).
  const int px = MapX(layout_, lx, 20.5f * 3150.0f / 64.0f);
  const int py = MapY(layout_, ly, 10.5f);
  unsigned char r, g, b;
  kordal::gui::LookUpColour(2, 30.0 / 104.0, r, g, b);
  EXPECT_TRUE(Near(px, py, Colour{r, g, b}, 0, 12));
  ExpectGolden("diagram_jet_frequency_map.png");
}

}  // namespace
}  // namespace kordal::plot
