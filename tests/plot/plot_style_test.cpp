#include "plot/plot_style.h"

#include <gtest/gtest.h>

#include "plot/plot_host.h"
#include "plot/recording_canvas.h"
#include "tests/plot/layout_fixtures.h"

namespace kordal::plot {
namespace {

using testing::Diagram;

// A plot of per-cycle values with filled markers of `shape`.
PlotData* MarkedPlot(Diagram& d, int shape, int marker_type = kMarkerFilled) {
  PlotData* p = d.Add(Diagram::Axis(ABSCISSA_CYCLE, 0, 10, 5, 1), Diagram::Axis(ABSCISSA_CYCLE, 0, 100, 5, 1));
  p->trace_style.marker_style = shape;
  p->trace_style.marker_type = marker_type;
  p->trace_style.marker_colour = Colour{10, 20, 30};
  p->cycle_count = 101;
  return p;
}

struct Marked {
  explicit Marked(Diagram& d) : state(nullptr, nullptr, d.head) {}
  void Draw(uint32_t cycle, bool legend = false, int half = 5) {
    DrawMarker(canvas, state, layout, state.GetPlotList(), 100, 50, cycle, half, legend);
  }
  size_t Shapes() const {
    size_t n = 0;
    for (const CanvasOp& op : canvas.Ops())
      n += op.kind == CanvasOpKind::kLine || op.kind == CanvasOpKind::kPolygon || op.kind == CanvasOpKind::kCircle ||
           op.kind == CanvasOpKind::kRectangle;
    return n;
  }
  PlotState state;
  PlotLayout layout;
  RecordingCanvas canvas;
};

TEST(PlotStyleTest, PointWithinDrawingLimits) {
  struct Case {
    int x, y;
    bool inside;
  } cases[] = {{0, 0, true},           {-1073741760, 1073741951, true}, {-1073741761, 0, false},
               {0, 1073741952, false}, {1073741951, -1073741760, true}, {INT_MAX, 0, false}};
  for (const Case& c : cases) EXPECT_EQ(PointWithinDrawingLimits(wxPoint(c.x, c.y)), c.inside) << c.x << " " << c.y;
}

TEST(PlotStyleTest, NoMarkerWithoutStyleShapeOrAxis) {
  for (int shape : {0, 10, 3}) {
    Diagram d;
    MarkedPlot(d, shape, shape == 3 ? kMarkerNone : kMarkerFilled);
    Marked m(d);
    m.Draw(4);
    EXPECT_EQ(m.Shapes(), 0u) << shape;
  }
  Diagram d;
  MarkedPlot(d, 3)->hidden = 1;
  Marked hidden(d);
  hidden.Draw(4);
  EXPECT_EQ(hidden.Shapes(), 0u);

  Diagram no_y;
  PlotData* p = MarkedPlot(no_y, 3);
  FreePlotAxis(p->y_axis);
  p->y_axis = nullptr;
  Marked m(no_y);
  m.Draw(4);
  EXPECT_EQ(m.Shapes(), 0u);
}

TEST(PlotStyleTest, ShapesOfHalfSizeFive) {
  struct Case {
    int shape;
    CanvasOpKind kind;
    std::vector<wxPoint> points;
  } cases[] = {
      {1, CanvasOpKind::kRectangle, {{95, 45}}},
      {2, CanvasOpKind::kPolygon, {{95, 55}, {105, 55}, {100, 45}}},
      {5, CanvasOpKind::kPolygon, {{95, 50}, {100, 45}, {105, 50}, {100, 55}}},
      {7, CanvasOpKind::kPolygon, {{95, 45}, {105, 45}, {100, 55}}},
      {8, CanvasOpKind::kPolygon, {{95, 50}, {98, 45}, {102, 45}, {105, 50}, {102, 55}, {98, 55}}},
      {3, CanvasOpKind::kCircle, {{100, 50}}},
      {6, CanvasOpKind::kCircle, {{100, 50}}},
  };
  for (const Case& c : cases) {
    Diagram d;
    MarkedPlot(d, c.shape);
    Marked m(d);
    m.Draw(4);
    const auto ops = m.canvas.OpsOf(c.kind);
    ASSERT_EQ(ops.size(), 1u) << c.shape;
    EXPECT_EQ(ops[0].points, c.points) << c.shape;
    if (c.kind == CanvasOpKind::kRectangle) {
      EXPECT_EQ(ops[0].width, 11);
    }
    if (c.kind == CanvasOpKind::kCircle) {
      EXPECT_EQ(ops[0].radius, 6);
    }
  }
  Diagram d;
  MarkedPlot(d, 4);
  Marked cross(d);
  cross.Draw(4);
  const auto lines = cross.canvas.OpsOf(CanvasOpKind::kLine);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].points, (std::vector<wxPoint>{{96, 46}, {105, 55}}));
  EXPECT_EQ(lines[1].points, (std::vector<wxPoint>{{96, 54}, {105, 45}}));
}

TEST(PlotStyleTest, MulticolouredCycles) {
  struct Case {
    uint32_t cycle, count;
    Colour colour;
  } cases[] = {{50, 101, {0, 0, 128}}, {1, 101, {92, 143, 2}}, {0, 101, {0, 0, 0}},
               {100, 101, {0, 0, 0}},  {0, 1, {0, 0, 0}},      {3, 0, {0, 0, 0}}};
  for (const Case& c : cases) EXPECT_EQ(MulticolourOfCycle(c.cycle, c.count), c.colour) << c.cycle << "/" << c.count;

  Diagram d;
  MarkedPlot(d, 1)->all_cycles = 2;
  Marked m(d);
  m.Draw(50);
  const auto rect = m.canvas.OpsOf(CanvasOpKind::kRectangle);
  ASSERT_EQ(rect.size(), 1u);
  EXPECT_EQ(rect[0].pen.colour, (Colour{0, 0, 128}));
  EXPECT_EQ(rect[0].brush.colour, (Colour{0, 0, 128}));
  EXPECT_EQ(rect[0].brush.style, kMarkerFilled);
  EXPECT_EQ(rect[0].pen.width, 1);
}

class ColourMappedMarkerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kordal::gui::SetColourMapLookup(
        [](int, double v, double, double, unsigned char& r, unsigned char& g, unsigned char& b) {
          r = static_cast<unsigned char>(v * 200.0);
          g = 7;
          b = 9;
        });
  }
  void TearDown() override { kordal::gui::SetColourMapLookup(nullptr); }
};

TEST_F(ColourMappedMarkerTest, DensityIsATranslucentCircle) {
  Diagram d;
  PlotData* p = MarkedPlot(d, 6);
  p->colour_map = 2;
  p->colour_map_min = 0;
  p->colour_map_range = 10;
  d.Hold(p->y_axis, {0, 1, 2, 3, 4, 5});
  Marked m(d);
  m.Draw(5);
  const auto circles = m.canvas.OpsOf(CanvasOpKind::kCircle);
  ASSERT_EQ(circles.size(), 1u);
  EXPECT_EQ(circles[0].radius, 6);
  EXPECT_EQ(circles[0].brush.colour, (Colour{100, 7, 9, 25}));
  EXPECT_EQ(circles[0].pen.style, kPenStyleTransparent);

  // In legend mode the caller's pen and brush draw it.
  Marked legend(d);
  legend.canvas.SetBrush(CanvasBrush{Colour{1, 1, 1}, kBrushStyleSolid});
  legend.Draw(5, true);
  const auto plain = legend.canvas.OpsOf(CanvasOpKind::kCircle);
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_EQ(plain[0].brush.colour, (Colour{1, 1, 1}));
}

TEST_F(ColourMappedMarkerTest, CycleBeyondTheHeldValuesStaysUncoloured) {
  Diagram d;
  PlotData* p = MarkedPlot(d, 1);
  p->colour_map = 2;
  d.Hold(p->y_axis, {0, 1});
  Marked m(d);
  m.canvas.SetPen(CanvasPen{Colour{4, 4, 4}});
  m.Draw(50);
  const auto rect = m.canvas.OpsOf(CanvasOpKind::kRectangle);
  ASSERT_EQ(rect.size(), 1u);
  EXPECT_EQ(rect[0].pen.colour, (Colour{4, 4, 4}));
}

class FixedCycleHost : public PlotHost {
 public:
  uint32_t GetCurrentCycle() const override { return 7; }
  void SetCurrentCycle(uint32_t) override {}
  bool SetModified() override { return false; }
  bool IsZoomLocked() const override { return false; }
  bool IsMarqueeZoomTool() const override { return false; }
  void SyncDiagramAxes(const PlotState*, bool, bool, bool) override {}
  const DiagramStyle& GetDefaultDiagramStyle() const override { return style; }
  DiagramStyle style;
};

TEST(PlotStyleTest, CurrentCycleMarkerIsHighlightedOnlyWithBitOne) {
  FixedCycleHost host;
  Diagram d;
  MarkedPlot(d, 1);
  PlotState state(&host, nullptr, d.head);
  EXPECT_EQ(state.colour_scheme.highlight_flags, 1);  // the loader's default: no cycle highlight
  state.colour_scheme.highlighter = Colour{0, 0, 255};
  state.colour_scheme.highlighter_style = 5;
  state.colour_scheme.highlighter_width = 3;
  PlotLayout layout;
  RecordingCanvas canvas;
  canvas.SetBrush(CanvasBrush{Colour{1, 1, 1}});
  DrawMarker(canvas, state, layout, state.GetPlotList(), 100, 50, 7, 5, false);
  ASSERT_EQ(canvas.OpsOf(CanvasOpKind::kRectangle).size(), 1u);

  state.colour_scheme.highlight_flags = 3;
  canvas.Reset();
  DrawMarker(canvas, state, layout, state.GetPlotList(), 100, 50, 7, 5, false);
  const auto diamonds = canvas.OpsOf(CanvasOpKind::kPolygon);
  ASSERT_EQ(diamonds.size(), 1u);
  EXPECT_EQ(diamonds[0].pen.colour, (Colour{0, 0, 255}));
  EXPECT_EQ(diamonds[0].pen.width, 3);
  EXPECT_EQ(diamonds[0].brush.colour, (Colour{10, 20, 30}));  // the marker colour
  // Afterwards the pen is the marker colour again.
  EXPECT_EQ(canvas.Pen().colour, (Colour{10, 20, 30}));
  EXPECT_EQ(canvas.Pen().width, 1);

  canvas.Reset();
  DrawMarker(canvas, state, layout, state.GetPlotList(), 100, 50, 6, 5, false);
  EXPECT_EQ(canvas.OpsOf(CanvasOpKind::kRectangle).size(), 1u);
}

TEST(PlotStyleTest, LineStyleAccessorsCountPlotsFromZero) {
  Diagram d;
  for (int i = 0; i < 3; ++i) MarkedPlot(d, i + 1)->trace_style.line_width = i + 1;
  PlotState state(nullptr, nullptr, d.head);
  TraceStyle style;
  style.line_width = 42;
  EXPECT_FALSE(GetPlotLineStyle(state, 5, &style));
  EXPECT_EQ(style.line_width, 42);
  EXPECT_FALSE(GetPlotLineStyle(state, -1, &style));
  ASSERT_TRUE(GetPlotLineStyle(state, 2, &style));
  EXPECT_EQ(style.line_width, 3);

  style.line_width = 9;
  SetPlotLineStyle(state, 1, style);
  SetPlotLineStyle(state, 7, style);
  SetPlotPolytropicLineStyle(state, 0, style);
  SetPlotPolytropicLines(state, 2, true, false);
  const PlotData* p = state.GetPlotList();
  EXPECT_EQ(p->polytropic_style.line_width, 9);
  EXPECT_EQ(p->next->trace_style.line_width, 9);
  EXPECT_EQ(p->next->next->compression_line, 1);
  EXPECT_EQ(p->next->next->expansion_line, 0);
}

TEST(PlotStyleTest, ApplyDiagramStyleCopiesTheStyleAndRecoloursThePlots) {
  Diagram d;
  MarkedPlot(d, 1)->trace_style.line_colour = Colour{1, 2, 3};
  PlotState state(nullptr, nullptr, d.head);
  state.colour_scheme.highlight_flags = 3;
  state.geometry_calculated = true;
  PlotLayout layout;
  DiagramStyle style;
  ApplyDiagramStyle(state, layout, style);
  EXPECT_EQ(layout.border_size, style.GetBorderSize());
  EXPECT_EQ(layout.legend_label, style.GetLegendLabel());
  EXPECT_EQ(layout.legend_style, style.GetLegendFlags());
  EXPECT_EQ(state.colour_scheme.axis, style.GetAxisColour());
  EXPECT_EQ(state.colour_scheme.font_face, style.GetFont().face);
  EXPECT_EQ(state.colour_scheme.highlight_flags, 3);
  TraceStyle expected;
  style.GetTraceLineStyle(&expected, 0, kNoCylinder, 0);
  EXPECT_EQ(state.GetPlotList()->trace_style.line_colour, expected.line_colour);
  EXPECT_FALSE(state.geometry_calculated);
}

}  // namespace
}  // namespace kordal::plot
