#include "plot/plot_axes.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "plot/layout_pass.h"
#include "plot/recording_canvas.h"
#include "tests/plot/layout_fixtures.h"

namespace kordal::plot {
namespace {

using testing::Diagram;

struct Drawn {
  explicit Drawn(Diagram& diagram) : state(nullptr, nullptr, diagram.head) { state.UpdateAxisUsage(); }
  void Run(int width = 800, int height = 600) {
    ASSERT_TRUE(Calculate(state, layout, canvas, width, height));
    canvas.Reset();
    DrawAxes(state, layout, canvas);
  }
  // Lines drawn with the grid pen.
  size_t GridLines() const {
    size_t n = 0;
    for (const CanvasOp& op : canvas.OpsOf(CanvasOpKind::kLine)) n += op.pen == layout.grid_pen;
    return n;
  }
  bool HasLine(wxPoint a, wxPoint b) const {
    for (const CanvasOp& op : canvas.OpsOf(CanvasOpKind::kLine))
      if (op.points[0] == a && op.points[1] == b) return true;
    return false;
  }
  PlotState state;
  PlotLayout layout;
  RecordingCanvas canvas{6, 14};
};

std::vector<std::string> Ticks(const AxisLayout& l, bool log, bool up) {
  std::vector<std::string> texts;
  for (int i = 0; i < l.number_of_ticks; ++i) texts.push_back(TickLabel(l, log, up, i));
  return texts;
}

TEST(PlotAxesTest, LogDecadesReadAsPowersOfTen) {
  Diagram d;
  PlotAxis* x = Diagram::Axis(ABSCISSA_FREQUENCY, -3, 4, 7, 1);
  x->logarithmic = 1;
  d.Add(Diagram::Axis(ABSCISSA_FREQUENCY, 0, 10, 5, 1), x);
  Drawn a(d);
  a.Run();
  const std::vector<std::string> expected{"1E-3", "0.01", "0.1", "1", "10", "100", "1000", "1E4"};
  EXPECT_EQ(Ticks(a.layout.x_axis[0], true, true), expected);
  for (const std::string& text : expected)
    EXPECT_NE(std::find(a.canvas.Texts().begin(), a.canvas.Texts().end(), text), a.canvas.Texts().end()) << text;
  // Minor lines of decades 2..9 lie between the decade lines.
  EXPECT_GT(a.GridLines(), 7u + 5u);
}

TEST(PlotAxesTest, LinearLabelsCountDownFromTheTop) {
  Diagram d;
  d.Add(Diagram::Axis(ABSCISSA_CRANKANGLE, 0, 0.5f, 10, -2), Diagram::Axis(ABSCISSA_CRANKANGLE, 0, 10, 5, 1));
  Drawn a(d);
  a.Run();
  const std::vector<std::string> expected{"0.50", "0.45", "0.40", "0.35", "0.30", "0.25",
                                          "0.20", "0.15", "0.10", "0.05", "0.00"};
  EXPECT_EQ(Ticks(a.layout.y_axis[0], false, false), expected);
}

TEST(PlotAxesTest, QuarterStepsAreLabelledExactlyInTheUsersSeparator) {
  struct Case {
    float y_min, y_max;
    uint32_t y_steps;
    int y_magnitude;
    std::vector<std::string> y_labels;  // top down
    std::string separator;
  } cases[] = {
      {25, 35, 4, 1, {"35.0", "32.5", "30.0", "27.5", "25.0"}, "."},
      {25, 35, 4, 1, {"35,0", "32,5", "30,0", "27,5", "25,0"}, ","},
      {0.5f, 1.5f, 4, -1, {"1.50", "1.25", "1.00", "0.75", "0.50"}, "."},
      {-0.4f, 0, 4, -1, {"0.0", "-0.1", "-0.2", "-0.3", "-0.4"}, "."},
      {-40, -10, 6, 1, {"-10", "-15", "-20", "-25", "-30", "-35", "-40"}, ","},
      {0, 4, 4, 0, {"4", "3", "2", "1", "0"}, ","},
  };
  for (const Case& c : cases) {
    Diagram d;
    d.Add(Diagram::Axis(ABSCISSA_CRANKANGLE, c.y_min, c.y_max, c.y_steps, c.y_magnitude),
          Diagram::Axis(ABSCISSA_CRANKANGLE, -10, 10, 8, 1));
    Drawn a(d);
    a.state.decimal_separator = c.separator;
    a.Run();
    EXPECT_EQ(Ticks(a.layout.y_axis[0], false, false), c.y_labels) << c.y_min << " " << c.separator;
    const std::vector<std::string> x = Ticks(a.layout.x_axis[0], false, true);
    const std::string p = c.separator;
    EXPECT_EQ(x,
              (std::vector<std::string>{"-10" + p + "0", "-7" + p + "5", "-5" + p + "0", "-2" + p + "5", "0" + p + "0",
                                        "2" + p + "5", "5" + p + "0", "7" + p + "5", "10" + p + "0"}));
    for (const std::string& text : c.y_labels)
      EXPECT_NE(std::find(a.canvas.Texts().begin(), a.canvas.Texts().end(), text), a.canvas.Texts().end()) << text;
  }
}

TEST(PlotAxesTest, ScaledAxisPrintsTheMantissa) {
  Diagram d;
  PlotAxis* y = Diagram::Axis(ABSCISSA_CRANKANGLE, 0, 500000, 5, 5);
  y->name = "Work";
  d.Add(y, Diagram::Axis(ABSCISSA_CRANKANGLE, 0, 10, 5, 1));
  Drawn a(d);
  a.Run();
  EXPECT_EQ(Ticks(a.layout.y_axis[0], false, false),
            (std::vector<std::string>{"5.0", "4.0", "3.0", "2.0", "1.0", "0.0"}));
  const auto rotated = a.canvas.OpsOf(CanvasOpKind::kRotatedText);
  ASSERT_FALSE(rotated.empty());
  EXPECT_EQ(rotated[0].text, "Work x10^5");
  EXPECT_EQ(rotated[0].degrees, 90.0);
}

TEST(PlotAxesTest, WaterfallHasThreeWallsAndNoGrid) {
  Diagram d;
  d.Add(Diagram::Axis(ABSCISSA_CRANKANGLE, 0, 10, 5, 1), Diagram::Axis(ABSCISSA_CRANKANGLE, 0, 10, 5, 1));
  Drawn a(d);
  a.layout.plot_type = kPlotWaterfallFilled;
  a.Run();
  const auto walls = a.canvas.OpsOf(CanvasOpKind::kPolygon);
  ASSERT_EQ(walls.size(), 3u);
  const int x0 = a.layout.x0, y0 = a.layout.y0, y1 = a.layout.y1, w = a.layout.waterfall_x_offset;
  EXPECT_EQ(walls[0].points, (std::vector<wxPoint>{{x0, y0}, {x0 + w, y0 - w}, {x0 + w, y1 - w}, {x0, y1}}));
  EXPECT_EQ(walls[0].brush, a.layout.background_brush);
  EXPECT_EQ(a.GridLines(), 0u);

  Drawn plain(d);
  plain.Run();
  EXPECT_TRUE(plain.canvas.OpsOf(CanvasOpKind::kPolygon).empty());
  EXPECT_EQ(plain.GridLines(), 5u + 5u);  // lines 0 .. steps - 1 on each axis
}

TEST(PlotAxesTest, MatlabTicksAreMirroredOnlyWithoutARightAxis) {
  for (bool right : {false, true}) {
    Diagram d;
    d.Add(Diagram::Axis(ABSCISSA_CRANKANGLE, 0, 10, 5, 1), Diagram::Axis(ABSCISSA_CRANKANGLE, 0, 10, 5, 1));
    if (right) {
      // Four steps on the right: its own ticks lie elsewhere than the left axis' second.
      PlotAxis* y = Diagram::Axis(ABSCISSA_CRANKANGLE, 0, 10, 4, 1);
      y->axis_index = 1;
      d.Add(y, Diagram::Axis(ABSCISSA_CRANKANGLE, 0, 10, 5, 1));
    }
    Drawn a(d);
    a.layout.matlab_style = 1;
    a.Run();
    const AxisLayout& l = a.layout.y_axis[0];
    const int y = static_cast<int>(a.layout.y0 + l.tick_offset + 1 * l.tick_spacing);
    // Left ticks point into the plot area.
    EXPECT_TRUE(a.HasLine({a.layout.x0, y}, {a.layout.x0 + 7, y}));
    EXPECT_EQ(a.HasLine({a.layout.x1, y}, {a.layout.x1 - 7, y}), !right) << right;
    // The x axis is mirrored at the top.
    const int x = static_cast<int>(a.layout.x0 + a.layout.x_axis[0].tick_offset + a.layout.x_axis[0].tick_spacing);
    EXPECT_TRUE(a.HasLine({x, a.layout.y0}, {x, a.layout.y0 + 7}));
  }
}

TEST(PlotAxesTest, EmptyListLeavesTheCanvasUntouched) {
  Diagram d;
  d.Add(Diagram::Axis(ABSCISSA_CRANKANGLE, 0, 10, 5, 1), Diagram::Axis(ABSCISSA_CRANKANGLE, 0, 10, 5, 1));
  Drawn a(d);
  a.Run();
  Diagram empty;
  PlotState none(nullptr, nullptr, empty.head);
  RecordingCanvas canvas;
  DrawAxes(none, a.layout, canvas);
  EXPECT_TRUE(canvas.Ops().empty());
}

class ColourKeyTest : public ::testing::Test {
 protected:
  // Red carries the value: the top row of the key must be the colour of 1.
  void SetUp() override {
    kordal::gui::SetColourMapLookup(
        [](int, double value, double, double, unsigned char& r, unsigned char& g, unsigned char& b) {
          r = static_cast<unsigned char>(value * 255.0 + 0.5);
          g = b = 0;
        });
  }
  void TearDown() override { kordal::gui::SetColourMapLookup(nullptr); }

  std::vector<CanvasOp> KeyRows(const Drawn& a) const {
    std::vector<CanvasOp> rows;
    for (const CanvasOp& op : a.canvas.OpsOf(CanvasOpKind::kLine))
      if (op.points[0].x == a.layout.x2 + 1 && op.points[1].x == a.layout.x2 + a.layout.key_width) rows.push_back(op);
    return rows;
  }
};

TEST_F(ColourKeyTest, TopRowHasTheColourOfOne) {
  Diagram d;
  d.Add(Diagram::Axis(ABSCISSA_CRANKANGLE, 0, 10, 5, 1), Diagram::Axis(ABSCISSA_CRANKANGLE, 0, 10, 5, 1));
  d.head->show_colour_key = 1;
  d.head->colour_map = 2;
  d.head->colour_map_range = 50;
  Drawn a(d);
  a.Run();
  const std::vector<CanvasOp> rows = KeyRows(a);
  ASSERT_EQ(rows.size(), static_cast<size_t>(a.layout.y1 - a.layout.y0 - 1));
  EXPECT_EQ(rows.front().points[0].y, a.layout.y0 + 1);
  EXPECT_EQ(rows.front().pen.colour.red, 255);
  EXPECT_LE(rows.back().pen.colour.red, 1);
  EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(),
                             [](const CanvasOp& p, const CanvasOp& q) { return p.pen.colour.red > q.pen.colour.red; }));
  const std::vector<std::string> expected{"50", "40", "30", "20", "10", "0"};
  EXPECT_EQ(Ticks(a.layout.z_axis[0], false, false), expected);
}

TEST_F(ColourKeyTest, KeyOneRowHighHasNoGradient) {
  Diagram d;
  d.Add(Diagram::Axis(ABSCISSA_CRANKANGLE, 0, 10, 5, 1), Diagram::Axis(ABSCISSA_CRANKANGLE, 0, 10, 5, 1));
  d.head->show_colour_key = 1;
  d.head->colour_map = 2;
  Drawn a(d);
  a.Run();
  a.layout.y1 = a.layout.y0 + 1;
  a.canvas.Reset();
  DrawAxes(a.state, a.layout, a.canvas);
  EXPECT_TRUE(KeyRows(a).empty());
}

}  // namespace
}  // namespace kordal::plot
