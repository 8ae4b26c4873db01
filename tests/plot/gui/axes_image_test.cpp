// The axes, colour key and legend box of a diagram drawn through a real device context.
// The picture is checked at points whose colours follow from the layout, and against a
// stored image of the same drawing (KORDAL_WRITE_GOLDEN=1 writes it anew after a change
// that is meant to alter the picture).
#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>

#include <cstdlib>
#include <memory>

#include "plot/cursor_readout.h"
#include "plot/layout_pass.h"
#include "plot/plot_axes.h"
#include "plot/recording_canvas.h"
#include "tests/plot/layout_fixtures.h"
#include "tests/support/build_paths.h"

namespace kordal::plot {
namespace {

using testing::Diagram;

constexpr int kWidth = 560;
constexpr int kHeight = 360;
const Colour kPlotBackground{235, 240, 255};
const Colour kLegendBackground{255, 250, 200};

struct Picture {
  PlotLayout layout;
  wxImage image;
};

void Expect(const wxImage& image, int x, int y, Colour c, int tolerance, const char* what) {
  EXPECT_NEAR(image.GetRed(x, y), c.red, tolerance) << what << " at " << x << "," << y;
  EXPECT_NEAR(image.GetGreen(x, y), c.green, tolerance) << what << " at " << x << "," << y;
  EXPECT_NEAR(image.GetBlue(x, y), c.blue, tolerance) << what << " at " << x << "," << y;
}

// Two y axes, a colour key and the legend box.
Picture Draw(double dpi_scale) {
  Diagram d;
  PlotAxis* left = Diagram::Axis(ABSCISSA_CRANKANGLE, 0, 100, 5, 1);
  left->name = "Pressure";
  PlotAxis* right = Diagram::Axis(ABSCISSA_CRANKANGLE, 0, 1, 5, -1);
  right->name = "Lift";
  right->axis_index = 1;
  PlotAxis* x = Diagram::Axis(ABSCISSA_CRANKANGLE, -180, 180, 8, 2);
  x->name = "Crank Angle";
  PlotData* first = d.Add(left, x);
  first->show_colour_key = 1;
  first->colour_map = 2;
  first->colour_map_range = 50;
  d.Add(right, Diagram::Axis(ABSCISSA_CRANKANGLE, -180, 180, 8, 2));
  PlotState state(nullptr, nullptr, d.head);
  state.UpdateAxisUsage();
  state.colour_scheme.font_face = "DejaVu Sans";
  state.colour_scheme.font_size = 9;
  state.colour_scheme.plot_background = kPlotBackground;
  state.colour_scheme.legend_background = kLegendBackground;
  state.AssignDefaultTraceStyles();

  Picture picture;
  picture.layout.legend_style = 0x1;
  wxBitmap bitmap(kWidth, kHeight, 24);
  {
    wxMemoryDC dc(bitmap);
    DcCanvas canvas(dc, dpi_scale);
    EXPECT_TRUE(Calculate(state, picture.layout, canvas, kWidth, kHeight));
    DrawAxes(state, picture.layout, canvas);
    DiagramDraw draw{canvas, state, picture.layout, DiagramFont(state, picture.layout), {}};
    DrawCursorsAndReadouts(draw, ReadoutRing{});
    dc.SelectObject(wxNullBitmap);
  }
  picture.image = bitmap.ConvertToImage();
  return picture;
}

TEST(AxesImageTest, DpiScaleIsOneUnderXvfbAt96Dpi) {
  std::unique_ptr<wxFrame, void (*)(wxFrame*)> frame(new wxFrame(nullptr, wxID_ANY, "diagram"),
                                                     [](wxFrame* f) { f->Destroy(); });
  EXPECT_DOUBLE_EQ(frame->GetDPIScaleFactor(), 1.0);
}

TEST(AxesImageTest, TwoYAxesColourKeyAndLegendBox) {
  const Picture p = Draw(1.0);
  const PlotLayout& l = p.layout;
  const wxImage& image = p.image;
  ASSERT_TRUE(image.IsOk());
  ASSERT_EQ(l.y_axis.size(), 2u);

  // Inside the plot area, between grid lines, the plot background; the frame in the axis
  // colour; outside, the window background.
  const int mid_y = static_cast<int>(l.y0 + l.y_axis[0].tick_spacing / 2);
  const int mid_x = static_cast<int>(l.x0 + l.x_axis[0].tick_spacing * 6.5);
  Expect(image, mid_x, mid_y, kPlotBackground, 0, "plot background");
  Expect(image, l.x0, mid_y, Colour{0, 0, 0}, 0, "left frame");
  Expect(image, l.x1, mid_y, Colour{0, 0, 0}, 0, "right frame");
  Expect(image, 2, 2, Colour{255, 255, 255}, 0, "window background");
  // A right-axis tick (pointing outward) at its second tick.
  const int right_tick_y = static_cast<int>(l.y0 + l.y_axis[1].tick_offset + l.y_axis[1].tick_spacing);
  Expect(image, l.x1 + l.y_axis[1].offset + 3, right_tick_y, Colour{0, 0, 0}, 0, "right tick");

  // The key: the colour of 1 at the top, of nearly 0 at the bottom.
  unsigned char r, g, b;
  kordal::gui::LookUpColour(2, 1.0, r, g, b);
  Expect(image, l.x2 + l.key_width / 2, l.y0 + 1, Colour{r, g, b}, 2, "key top");
  kordal::gui::LookUpColour(2, 0.0, r, g, b);
  Expect(image, l.x2 + l.key_width / 2, l.y1 - 1, Colour{r, g, b}, 12, "key bottom");

  // The legend box: two rows, inside the plot area at its offset.
  EXPECT_EQ(l.cursorbox_height, 2 * (l.font_reference_height + l.cursorbox_line_gap) + l.cursorbox_line_gap);
  Expect(image, l.x0 + l.cursorbox_x_offset + 1, l.y0 + l.cursorbox_y_offset + 1, kLegendBackground, 0, "legend box");

  // The same drawing as stored.
  const std::string golden = std::string(KORDAL_TEST_DATA) + "/axes_two_y_key_legend.png";
  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  if (std::getenv("KORDAL_WRITE_GOLDEN")) {
    ASSERT_TRUE(image.SaveFile(golden, wxBITMAP_TYPE_PNG));
  }
  wxImage stored;
  ASSERT_TRUE(stored.LoadFile(golden, wxBITMAP_TYPE_PNG)) << golden;
  ASSERT_EQ(stored.GetSize(), image.GetSize());
  // Text may be rendered a shade apart by another font build: count only clear differences.
  int different = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      different += std::abs(stored.GetRed(x, y) - image.GetRed(x, y)) > 64 ||
                   std::abs(stored.GetGreen(x, y) - image.GetGreen(x, y)) > 64 ||
                   std::abs(stored.GetBlue(x, y) - image.GetBlue(x, y)) > 64;
  EXPECT_LT(different, kWidth * kHeight / 200) << "pixels differing from " << golden;
}

TEST(AxesImageTest, LayoutMeasuresInDeviceIndependentPixels) {
  const Picture one = Draw(1.0);
  const Picture two = Draw(2.0);
  EXPECT_EQ(two.layout.font_reference_width, one.layout.font_reference_width / 2);
}

}  // namespace
}  // namespace kordal::plot
