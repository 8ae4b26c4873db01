#include "plot/recording_canvas.h"

#include <gtest/gtest.h>

namespace kordal::plot {
namespace {

TEST(RecordingCanvasTest, RecordsShapesWithTheToolsInForce) {
  RecordingCanvas canvas;
  canvas.SetPen({Colour{1, 2, 3}, 2, kPenStyleSolid, true});
  canvas.SetBrush({Colour{4, 5, 6}, kBrushStyleTransparent});
  canvas.Line(1, 2, 3, 4);
  const wxPoint triangle[] = {{0, 0}, {4, 0}, {2, 3}};
  canvas.Polygon(triangle, 3);
  canvas.Text("Zyl", 7, 8);

  const auto lines = canvas.OpsOf(CanvasOpKind::kLine);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].points[1], wxPoint(3, 4));
  EXPECT_EQ(lines[0].pen.colour, (Colour{1, 2, 3}));
  EXPECT_EQ(lines[0].pen.width, 2);
  const auto polygons = canvas.OpsOf(CanvasOpKind::kPolygon);
  ASSERT_EQ(polygons.size(), 1u);
  EXPECT_EQ(polygons[0].points.size(), 3u);
  EXPECT_EQ(polygons[0].brush.style, kBrushStyleTransparent);
  EXPECT_EQ(canvas.Texts(), std::vector<std::string>{"Zyl"});
}

TEST(RecordingCanvasTest, MeasuresCharactersNotBytes) {
  RecordingCanvas canvas(6, 14);
  EXPECT_EQ(canvas.TextExtent("0").width, 6);
  EXPECT_EQ(canvas
                .TextExtent("\xC2\xB0"
                            "CA")
                .width,
            18);  // "°CA"
  EXPECT_EQ(canvas.TextExtent("").height, 14);
}

}  // namespace
}  // namespace kordal::plot
