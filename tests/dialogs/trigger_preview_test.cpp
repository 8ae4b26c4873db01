// The crank wheel and signal previews drawn on a recording canvas: teeth, gaps, active edges
// and the TDC mark.
#include "dialogs/trigger_preview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "plot/recording_canvas.h"

namespace {

using namespace kordal::dialogs;
using kordal::plot::CanvasOpKind;
using kordal::plot::RecordingCanvas;

int Count(const RecordingCanvas& canvas, CanvasOpKind kind) {
  return static_cast<int>(std::count_if(canvas.Ops().begin(), canvas.Ops().end(),
                                        [kind](const kordal::plot::CanvasOp& op) { return op.kind == kind; }));
}

TEST(TriggerPreview, TeethByKindAndGap) {
  struct Case {
    int teeth;
    unsigned word;
    int present;
    std::vector<int> missing;
  };
  for (const Case& c : std::vector<Case>{{60, 1, 60, {}},
                                         {60, 3, 59, {59}},
                                         {60, 4, 58, {58, 59}},
                                         {60, 10, 57, {57, 58, 59}},
                                         {60, 11, 1, {1, 59}},
                                         {36, 4 | 0x20000, 32, {16, 17, 34, 35}},
                                         {24, 4 | 0x10000, 21, {11, 22, 23}}}) {
    const std::vector<bool> teeth = TeethPresent(c.teeth, c.word);
    EXPECT_EQ(std::count(teeth.begin(), teeth.end(), true), c.present) << c.word;
    for (int i : c.missing) EXPECT_FALSE(teeth[i]) << c.word << " " << i;
  }
}

TEST(TriggerPreview, AWheelDrawsOneToothPerPresentPositionAndTheTDCMark) {
  RecordingCanvas canvas;
  DrawTriggerWheel(canvas, {60, 4, 90.0, true}, 300, 300);
  EXPECT_EQ(Count(canvas, CanvasOpKind::kPolygon), 58);
  EXPECT_EQ(Count(canvas, CanvasOpKind::kCircle), 1);
  const auto text = std::find_if(canvas.Ops().begin(), canvas.Ops().end(),
                                 [](const kordal::plot::CanvasOp& op) { return op.kind == CanvasOpKind::kText; });
  ASSERT_NE(text, canvas.Ops().end());
  EXPECT_EQ(text->text, "TDC");
  EXPECT_GT(text->points[0].x, 150);  // 90 degrees: right of the centre
}

TEST(TriggerPreview, FallingFlipsTheSignalAndTheEdgeLines) {
  RecordingCanvas rising, falling;
  DrawTriggerPattern(rising, {60, 4, 10.0, false}, 361, 50);
  DrawTriggerPattern(falling, {60, 4, 10.0, true}, 361, 50);
  const auto polyline = [](const RecordingCanvas& canvas) {
    return *std::find_if(canvas.Ops().begin(), canvas.Ops().end(),
                         [](const kordal::plot::CanvasOp& op) { return op.kind == CanvasOpKind::kPolyline; });
  };
  const auto up = polyline(rising), down = polyline(falling);
  ASSERT_EQ(up.points.size(), down.points.size());
  EXPECT_EQ(up.points.size(), 2u + 4u * 58u);
  EXPECT_EQ(up.points[0].y, 45);  // the gap low, teeth high
  EXPECT_EQ(down.points[0].y, 4);
  // The TDC mark at 10 degrees of 360 pixels.
  const auto mark = std::find_if(rising.Ops().begin(), rising.Ops().end(),
                                 [](const kordal::plot::CanvasOp& op) { return op.kind == CanvasOpKind::kLine; });
  ASSERT_NE(mark, rising.Ops().end());
  EXPECT_EQ(mark->points[0].x, 10);
}

}  // namespace
