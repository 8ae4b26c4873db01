// The crank wheel and signal previews: the slot layout of every code, the start angles, and
// the drawings on a recording canvas (teeth, outlined gaps, the TDC line and the red mark),
// checked against the angles and pixel positions worked out by hand.
#include "dialogs/daq_channel/trigger_preview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "plot/recording_canvas.h"

namespace {

using namespace kordal::dialogs;
using kordal::plot::CanvasOp;
using kordal::plot::CanvasOpKind;
using kordal::plot::RecordingCanvas;

constexpr int kToothStyle = 100, kLongDash = 102, kDotted = 101;

TEST(TriggerPreviewLayout, SlotsMissingTeethOutlinesAndGapsOfEveryCode) {
  struct Case {
    int teeth;
    unsigned word;
    int limit;
    int slots, missing;
    bool outlined;
    std::array<int, 4> gaps;
  };
  const std::array<int, 4> none = {-1, -1, -1, -1};
  for (const Case& c : {
           Case{60, 1, 1000, 60, 0, true, none},
           Case{60, 3, 1000, 60, 1, true, none},
           Case{60, 4, 1000, 60, 2, true, none},
           Case{60, 10, 1000, 60, 3, true, none},
           Case{60, 5, 1000, 4, 0, true, {0, -1, -1, -1}},
           Case{60, 6, 1000, 8, 0, true, {5, 7, -1, -1}},
           Case{60, 8, 1000, 2, 0, true, none},
           Case{60, 2, 1000, 36, 35, false, none},
           Case{60, 7, 1000, 36, 35, false, none},
           Case{60, 9, 1000, 36, 35, false, none},
           Case{60, 11, 1000, 36, 35, false, none},
           Case{60, 12, 1000, 36, 35, false, none},
           Case{60, 13, 1000, 60, 0, true, none},
           Case{24, 4 | 0x10000, 1000, 24, 2, true, {11, -1, -1, -1}},
           Case{36, 4 | 0x20000, 1000, 36, 2, true, {16, 17, 19, 20}},
           Case{60, 6 | 0x10000, 1000, 8, 0, true, {3, 7, -1, -1}},  // the table's second gap stays
           Case{60, 4, 30, 30, 2, true, none},                        // one slot per pixel
           Case{0, 1, 1000, 1, 0, true, none},                        // at least one slot
           Case{60, 10, 2, 3, 3, true, none},                         // never fewer than missing
       }) {
    const SlotLayout layout = LayoutSlots(c.teeth, c.word, c.limit);
    EXPECT_EQ(layout.slots, c.slots) << c.teeth << " " << c.word;
    EXPECT_EQ(layout.missing, c.missing) << c.word;
    EXPECT_EQ(layout.outlined, c.outlined) << c.word;
    EXPECT_EQ(layout.gaps, c.gaps) << c.teeth << " " << c.word;
    EXPECT_DOUBLE_EQ(layout.step, 360.0 / c.slots);
    EXPECT_DOUBLE_EQ(layout.half, 180.0 / c.slots);
  }
}

TEST(TriggerPreviewLayout, StartAnglesOfThePatternAndTheWheel) {
  const SlotLayout wheel60 = LayoutSlots(60, 4, 1000);  // step 6
  const SlotLayout single = LayoutSlots(60, 2, 1000);   // step 10
  EXPECT_DOUBLE_EQ(PatternStartAngle(wheel60, 10.0, true), 10.0 + 4 * 6.0);
  EXPECT_DOUBLE_EQ(PatternStartAngle(wheel60, 10.0, false), 10.0 + 4 * 6.0 - 3.0);
  EXPECT_DOUBLE_EQ(PatternStartAngle(single, 10.0, true), 10.0);
  EXPECT_DOUBLE_EQ(PatternStartAngle(single, 10.0, false), 5.0);
  EXPECT_DOUBLE_EQ(WheelStartAngle(wheel60, 30.0, true, 4), 90.0 + 30.0 - 12.0);
  EXPECT_DOUBLE_EQ(WheelStartAngle(wheel60, 30.0, false, 4), 90.0 + 30.0 - 12.0 + 3.0);
  EXPECT_DOUBLE_EQ(WheelStartAngle(single, 30.0, true, 2), 90.0 + 30.0 - 10.0);
  EXPECT_DOUBLE_EQ(WheelStartAngle(single, 370.0, true, 12 | 0x10000), 90.0 + 370.0 - 10.0) << "not wrapped";
  for (const auto& [angle, wrapped] : std::vector<std::pair<double, double>>{
           {370.0, 10.0}, {720.0, 360.0}, {360.0, 360.0}, {-90.0, 270.0}, {10.0, 10.0}, {-720.0, 0.0}})
    EXPECT_DOUBLE_EQ(WrapToRevolution(angle), wrapped) << angle;
  EXPECT_FALSE(DrawsMark(1));
  EXPECT_TRUE(DrawsMark(1 | 0x10000));
  EXPECT_TRUE(DrawsMark(4));
}

// ---- Reading the drawings back ----------------------------------------------------------------

double Degrees(const wxPoint& p, int cx, int cy) {
  return std::atan2(static_cast<double>(cy - p.y), static_cast<double>(p.x - cx)) * 180.0 / std::numbers::pi;
}

double Radius(const wxPoint& p, int cx, int cy) { return std::hypot(p.x - cx, p.y - cy); }

// An arc of the wheel: its radius and end angles (counter-clockwise from 3 o'clock).
struct DrawnArc {
  double radius, from, to;
  kordal::plot::CanvasPen pen;
};

std::vector<DrawnArc> Arcs(const RecordingCanvas& canvas, int cx, int cy, Colour colour, int style) {
  std::vector<DrawnArc> arcs;
  for (const CanvasOp& op : canvas.Ops()) {
    if (op.kind != CanvasOpKind::kPolyline || !(op.pen.colour == colour) || op.pen.style != style) continue;
    arcs.push_back({Radius(op.points.front(), cx, cy), Degrees(op.points.front(), cx, cy),
                    Degrees(op.points.back(), cx, cy), op.pen});
  }
  return arcs;
}

int ArcsAt(const std::vector<DrawnArc>& arcs, double radius) {
  return static_cast<int>(
      std::count_if(arcs.begin(), arcs.end(), [radius](const DrawnArc& arc) { return std::abs(arc.radius - radius) < 1.0; }));
}

std::vector<CanvasOp> Lines(const RecordingCanvas& canvas, Colour colour) {
  std::vector<CanvasOp> lines;
  for (const CanvasOp& op : canvas.Ops())
    if (op.kind == CanvasOpKind::kLine && op.pen.colour == colour) lines.push_back(op);
  return lines;
}

// The same direction, whatever the number of turns.
void ExpectSameDirection(double a, double b, const char* what) {
  const double difference = std::remainder(a - b, 360.0);
  EXPECT_LT(std::abs(difference), 1.0) << what << ": " << a << " vs " << b;
}

// A 300 x 300 wheel: radius 150, roots at 120, tips at 135, centre (150, 150).
constexpr int kSide = 300, kCentre = 150, kRoot = 120, kTip = 135;

TEST(TriggerPreviewWheel, TeethGapsTheTDCLineAndTheMarkByCode) {
  struct Case {
    const char* what;
    TriggerPreview preview;
    int teeth, outlines;
    bool mark;
  };
  for (const Case& c : {
           Case{"60-2", {60, 4, 30.0, true}, 58, 2, true},
           Case{"60-1", {60, 3, 30.0, true}, 59, 1, true},
           Case{"None", {60, 1, 30.0, true}, 60, 0, false},
           Case{"None with an extra gap", {60, 1 | 0x10000, 30.0, true}, 59, 1, true},
           Case{"Subaru", {36, 4 | 0x20000, 30.0, false}, 30, 6, true},
           Case{"no teeth", {0, 1, 30.0, true}, 1, 0, false},
       }) {
    RecordingCanvas canvas(8, 10);
    DrawTriggerWheel(canvas, c.preview, kSide, kSide);
    const std::vector<DrawnArc> teeth = Arcs(canvas, kCentre, kCentre, kToothPenColour, kToothStyle);
    const std::vector<DrawnArc> outlines = Arcs(canvas, kCentre, kCentre, kFaintPenColour, kLongDash);
    EXPECT_EQ(ArcsAt(teeth, kTip), c.teeth) << c.what;
    EXPECT_EQ(ArcsAt(outlines, kTip), c.outlines) << c.what;
    EXPECT_EQ(outlines.size(), static_cast<std::size_t>(c.outlines)) << c.what << ": outlines only at the tips";
    const std::vector<CanvasOp> faint = Lines(canvas, kFaintPenColour);
    ASSERT_EQ(faint.size(), 1u) << c.what;
    EXPECT_EQ(faint[0].points[0], wxPoint(kCentre, kCentre));
    EXPECT_EQ(faint[0].points[1], wxPoint(kCentre, kCentre - kTip)) << "the TDC line straight up";
    const std::vector<CanvasOp> marks = Lines(canvas, kMarkPenColour);
    ASSERT_EQ(marks.size(), c.mark ? 1u : 0u) << c.what;
    if (c.mark) {
      EXPECT_EQ(marks[0].pen.style, kLongDash);
      ExpectSameDirection(Degrees(marks[0].points[1], kCentre, kCentre), 90.0 + c.preview.angle, c.what);
      EXPECT_NEAR(Radius(marks[0].points[1], kCentre, kCentre), kTip, 1.0) << c.what;
    }
  }
}

TEST(TriggerPreviewWheel, ASingleFiveDegreeToothEndsAtTheMarkOnAFallingEdge) {
  for (unsigned code : {2u, 7u, 9u, 11u, 12u}) {
    for (bool falling : {true, false}) {
      RecordingCanvas canvas(8, 10);
      DrawTriggerWheel(canvas, {60, code, 40.0, falling}, kSide, kSide);
      const std::vector<DrawnArc> teeth = Arcs(canvas, kCentre, kCentre, kToothPenColour, kToothStyle);
      ASSERT_EQ(ArcsAt(teeth, kTip), 1) << code;
      const DrawnArc tooth = *std::find_if(teeth.begin(), teeth.end(),
                                           [](const DrawnArc& arc) { return std::abs(arc.radius - kTip) < 1.0; });
      const double from = falling ? 90.0 + 40.0 - 5.0 : 90.0 + 40.0;
      ExpectSameDirection(tooth.from, from, "tooth start");
      ExpectSameDirection(tooth.to, from + 5.0, "tooth end");
      EXPECT_EQ(ArcsAt(Arcs(canvas, kCentre, kCentre, kFaintPenColour, kLongDash), kTip), 0) << "no outlines";
    }
  }
}

TEST(TriggerPreviewWheel, TheArrowTurnsAwayFromTheMarkAndAnAngleBeyond360IsNotWrapped) {
  struct Case {
    double angle;
    double arrow_from, arrow_to;
  };
  for (const Case& c : {Case{10.0, -45.0, 45.0}, Case{179.0, -45.0, 45.0}, Case{180.0, 135.0, 225.0},
                        Case{370.0, 135.0, 225.0}}) {
    RecordingCanvas canvas(8, 10);
    DrawTriggerWheel(canvas, {60, 4, c.angle, true}, kSide, kSide);
    const std::vector<DrawnArc> arcs = Arcs(canvas, kCentre, kCentre, kToothPenColour, kToothStyle);
    ASSERT_EQ(ArcsAt(arcs, 75.0), 1) << c.angle;
    const DrawnArc arrow = *std::find_if(arcs.begin(), arcs.end(),
                                         [](const DrawnArc& arc) { return std::abs(arc.radius - 75.0) < 1.0; });
    ExpectSameDirection(arrow.from, c.arrow_from, "arrow start");
    ExpectSameDirection(arrow.to, c.arrow_to, "arrow end");
  }
}

// ---- Pattern ----------------------------------------------------------------------------------

// A 360 x 50 pattern: x(a) = 180 - a.
constexpr int kWidth = 360, kHeight = 50;
int X(double degrees) { return static_cast<int>(180 - degrees); }

// The tooth pen's horizontal lines at the upper level: the spans of the teeth.
std::vector<std::pair<int, int>> HighSpans(const RecordingCanvas& canvas, Colour colour, int style) {
  int high = kHeight;  // the upper level: the highest tooth line
  for (const CanvasOp& op : canvas.Ops())
    if (op.kind == CanvasOpKind::kLine && op.pen.colour == kToothPenColour)
      high = std::min({high, op.points[0].y, op.points[1].y});
  std::vector<std::pair<int, int>> spans;
  for (const CanvasOp& op : canvas.Ops()) {
    if (op.kind != CanvasOpKind::kLine || !(op.pen.colour == colour) || op.pen.style != style) continue;
    if (op.points[0].y == high && op.points[1].y == high && op.points[0].x != op.points[1].x)
      spans.emplace_back(std::min(op.points[0].x, op.points[1].x), std::max(op.points[0].x, op.points[1].x));
  }
  return spans;
}

TEST(TriggerPreviewPattern, PulsesOutlinedGapsAndTheMark) {
  struct Case {
    const char* what;
    TriggerPreview preview;
    std::size_t pulses, outlines;
    int mark_x;  // -1: no mark
  };
  for (const Case& c : {
           Case{"60-2", {60, 4, 90.0, true}, 58, 2, X(90.0)},
           Case{"None", {60, 1, 90.0, true}, 60, 0, -1},
           Case{"an angle of 370 is drawn at 10", {60, 4, 370.0, true}, 58, 2, X(10.0)},
           Case{"an angle of -90 is drawn at 270, left of 180", {60, 4, -90.0, true}, 58, 2, X(-90.0)},
       }) {
    RecordingCanvas canvas(8, 10);
    DrawTriggerPattern(canvas, c.preview, kWidth, kHeight);
    // A pulse crossing the edge at 180 degrees is drawn in two parts.
    const std::size_t tooth_spans = HighSpans(canvas, kToothPenColour, kToothStyle).size();
    EXPECT_GE(tooth_spans, c.pulses) << c.what;
    EXPECT_LE(tooth_spans, c.pulses + 1) << c.what;
    EXPECT_EQ(HighSpans(canvas, kFaintPenColour, kDotted).size(), c.outlines) << c.what;
    const std::vector<CanvasOp> marks = Lines(canvas, kMarkPenColour);
    ASSERT_EQ(marks.size(), c.mark_x < 0 ? 0u : 1u) << c.what;
    if (c.mark_x >= 0) {
      EXPECT_EQ(marks[0].points[0], wxPoint(c.mark_x, 0)) << c.what;
      EXPECT_EQ(marks[0].points[1], wxPoint(c.mark_x, kHeight)) << c.what;
    }
    const std::vector<CanvasOp> centre = Lines(canvas, kFaintPenColour);
    EXPECT_TRUE(std::any_of(centre.begin(), centre.end(), [](const CanvasOp& op) {
      return op.points[0] == wxPoint(180, 0) && op.points[1] == wxPoint(180, kHeight) && op.pen.style == kLongDash;
    })) << c.what;
  }
}

TEST(TriggerPreviewPattern, ASingleFiveDegreeToothSpansTheAngleOnAFallingEdge) {
  for (unsigned code : {2u, 7u, 9u, 11u, 12u}) {
    for (bool falling : {true, false}) {
      RecordingCanvas canvas(8, 10);
      DrawTriggerPattern(canvas, {60, code, 30.0, falling}, kWidth, kHeight);
      const auto spans = HighSpans(canvas, kToothPenColour, kToothStyle);
      ASSERT_EQ(spans.size(), 1u) << code;
      // Angles grow to the left: a to a + 5 falling, a - 5 to a rising.
      const std::pair<int, int> want = falling ? std::pair{X(35.0), X(30.0)} : std::pair{X(30.0), X(25.0)};
      EXPECT_EQ(spans[0], want) << code << (falling ? " falling" : " rising");
    }
  }
}

TEST(TriggerPreviewPattern, ANarrowPatternDrawsOneSlotPerPixel) {
  RecordingCanvas canvas(8, 10);
  DrawTriggerPattern(canvas, {360, 1, 0.0, true}, 40, kHeight);
  const std::size_t spans = HighSpans(canvas, kToothPenColour, kToothStyle).size();
  EXPECT_GE(spans, 40u / 2);  // pieces of half a pixel may collapse, never more than 40 slots
  EXPECT_LE(spans, 41u);
}

}  // namespace
