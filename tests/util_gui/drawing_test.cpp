// Trace reduction, dash masks and drawing arithmetic, through a recording canvas.
#include <gtest/gtest.h>
#include <wx/dc.h>
#include <wx/pen.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <vector>

#include "util/gui/drawing.h"

namespace {

using kordal::gui::DashMask;
using kordal::gui::PlotArea;

// Stands in for the screen: it keeps a copy of each polyline and stroke that DrawTrace asks for,
// in order, so tests can compare coordinates.
struct Recorder : kordal::gui::TraceCanvas {
  std::vector<std::vector<wxPoint>> polylines;
  struct Segment {
    int x, y1, y2;
  };
  std::vector<Segment> lines;
  void Polyline(const wxPoint* points, int count) override { polylines.emplace_back(points, points + count); }
  void Line(int x1, int y1, int x2, int y2) override {
    // A failed ASSERT returns from the method, so a slanted stroke is reported and not recorded.
    ASSERT_EQ(x1, x2) << "the envelope is drawn in vertical strokes";
    lines.push_back({x1, y1, y2});
  }
};

// Far larger than the coordinates the tests use, so nothing is cut off unless a test passes its
// own area.
constexpr PlotArea kWide{-1000000, 1000000, -1000000, 1000000};

Recorder Draw(const std::vector<wxPoint>& points, bool stepped = false, PlotArea area = kWide,
              const DashMask& mask = {}) {
  Recorder recorder;
  kordal::gui::DrawTrace(recorder, points.data(), static_cast<int>(points.size()), stepped, area, mask);
  return recorder;
}

// n points spread evenly over `columns` pixel columns starting at x = 10.
std::vector<wxPoint> Spread(int n, int columns, int (*y)(int)) {
  std::vector<wxPoint> points(n);
  // The product is formed in long long so that it cannot overflow an int. 100000 points over 500
  // columns put 200 in each column; 100 points over 1000 columns lie 10 pixels apart.
  for (int i = 0; i < n; ++i) points[i] = {10 + static_cast<int>(static_cast<long long>(i) * columns / n), y(i)};
  return points;
}

// The third case has three points but a single x, so it too draws nothing.
TEST(DrawTrace, NothingForOnePointOrOneColumn) {
  for (const auto& points :
       {std::vector<wxPoint>{}, std::vector<wxPoint>{{5, 5}}, std::vector<wxPoint>{{7, 1}, {7, 50}, {7, 9}}}) {
    const auto r = Draw(points);
    EXPECT_TRUE(r.polylines.empty());
    EXPECT_TRUE(r.lines.empty());
  }
}

TEST(DrawTrace, SparseTraceIsOnePolylineThroughItsPoints) {
  const auto points = Spread(100, 1000, [](int i) { return i * i % 37; });
  const auto r = Draw(points);
  ASSERT_EQ(r.polylines.size(), 1u);
  EXPECT_EQ(r.polylines[0], points);
  EXPECT_TRUE(r.lines.empty());
}

TEST(DrawTrace, SteppedSparseTraceGoesAcrossThenDown) {
  const auto points = Spread(100, 1000, [](int i) { return i * i % 37; });
  const auto r = Draw(points, true);
  ASSERT_EQ(r.polylines.size(), 1u);
  const auto& steps = r.polylines[0];
  // 100 points and the 99 corners between them. Even places hold the points, odd ones the corners,
  // each at the new x and the old y.
  ASSERT_EQ(steps.size(), 199u);
  for (int k = 0; k < 100; ++k) EXPECT_EQ(steps[2 * k], points[k]);
  for (int k = 1; k < 100; ++k) EXPECT_EQ(steps[2 * k - 1], wxPoint(points[k].x, points[k - 1].y));
}

// Independent per-column minimum and maximum.
std::map<int, std::pair<int, int>> ColumnSpans(const std::vector<wxPoint>& points) {
  std::map<int, std::pair<int, int>> spans;
  for (const auto& p : points) {
    // Adds the column with this point as its whole span, or finds the span already there; the next
    // two lines then widen it.
    auto [it, fresh] = spans.try_emplace(p.x, p.y, p.y);
    it->second.first = std::min(it->second.first, p.y);
    it->second.second = std::max(it->second.second, p.y);
  }
  return spans;
}

TEST(DrawTrace, DenseTraceDrawsEachColumnsMinToMaxSpan) {
  // Noisy enough that neighbouring columns overlap, so no span needs joining.
  const auto points = Spread(100000, 500, [](int i) { return 100 + (i * 7919) % 50; });
  const auto spans = ColumnSpans(points);
  const auto r = Draw(points);
  ASSERT_EQ(r.lines.size(), 500u);
  for (const auto& line : r.lines) {
    const auto [lo, hi] = spans.at(line.x);
    EXPECT_EQ(line.y1, lo);
    // The stroke ends one past the lowest pixel. 7919 and 50 share no factor, so the 200 points of
    // a column take all 50 values: the span 100 to 149 is stroked from 100 to 150.
    EXPECT_EQ(line.y2, hi + 1);
  }
  ASSERT_EQ(r.polylines.size(), 1u);
  EXPECT_EQ(r.polylines[0].size(), 1000u) << "outline: low and high of every column";
  EXPECT_LE(r.polylines[0].size(), 2 * 500u + 2);
}

TEST(DrawTrace, DenseSpansAreJoinedToTheirNeighbours) {
  // A steep ramp: every column's own span lies wholly below the previous one.
  const auto points = Spread(100000, 500, [](int i) { return i / 20; });
  const auto spans = ColumnSpans(points);
  const auto r = Draw(points);
  ASSERT_EQ(r.lines.size(), 500u);
  for (std::size_t c = 0; c < r.lines.size(); ++c) {
    const auto& line = r.lines[c];
    const auto [lo, hi] = spans.at(line.x);
    EXPECT_LE(line.y1, lo);
    EXPECT_GE(line.y2, hi + 1) << "covers its own span";
    if (c > 0) {
      // Column 0 holds 0 to 9 and column 1 holds 10 to 19, which share no row. A stroke must be
      // lengthened until it has a row in common with the one before; y2 is less 1 because it is
      // one past the end.
      const auto& prev = r.lines[c - 1];
      EXPECT_TRUE(line.y1 <= prev.y2 - 1 && line.y2 - 1 >= prev.y1) << "touches column " << c - 1;
    }
  }
}

TEST(DrawTrace, LongDashPenKeepsItsRhythmAlongX) {
  wxPen pen(*wxBLACK, 1, wxPENSTYLE_LONG_DASH);
  const auto mask = kordal::gui::DashMaskOfPen(pen);
  // One period of the pen is 28 columns, 19 drawn and 9 skipped.
  ASSERT_EQ(mask.size(), 28u);
  const auto points = Spread(100000, 500, [](int i) { return 100 + (i * 7919) % 50; });
  const auto r = Draw(points, false, kWide, mask);
  std::vector<int> drawn;
  // Spread starts at x = 10, so taking 10 off gives the column number, counted from the start of
  // the mask.
  for (const auto& line : r.lines) drawn.push_back(line.x - 10);
  std::vector<int> expected;
  for (int c = 0; c < 500; ++c)
    if (c % 28 < 19) expected.push_back(c);
  EXPECT_EQ(drawn, expected);
}

// A mask has one flag for each column of a period, shown here as # for drawn and a dot for
// skipped. An empty mask means no dashing, and styles without dashes, an empty user list and a
// width of 0 all give one.
TEST(DashMask, FollowsThePenStyle) {
  auto pattern = [](const DashMask& m) {
    std::string s;
    for (char f : m) s += f ? '#' : '.';
    return s;
  };
  EXPECT_TRUE(kordal::gui::MakeDashMask(wxPENSTYLE_SOLID, 1, {}).empty());
  EXPECT_TRUE(kordal::gui::MakeDashMask(wxPENSTYLE_TRANSPARENT, 1, {}).empty());
  EXPECT_EQ(pattern(kordal::gui::MakeDashMask(wxPENSTYLE_DOT, 3, {})), "###...");
  EXPECT_EQ(pattern(kordal::gui::MakeDashMask(wxPENSTYLE_SHORT_DASH, 1, {})), "#########......");
  EXPECT_EQ(pattern(kordal::gui::MakeDashMask(wxPENSTYLE_DOT_DASH, 1, {})), "#########......###...");
  // The user's list alternates drawn and skipped lengths: two on, one off, one on, three off,
  // seven columns in all.
  EXPECT_EQ(pattern(kordal::gui::MakeDashMask(wxPENSTYLE_USER_DASH, 1, {2, 1, 1, 3})), "##.#...");
  EXPECT_TRUE(kordal::gui::MakeDashMask(wxPENSTYLE_USER_DASH, 1, {}).empty());
  EXPECT_TRUE(kordal::gui::MakeDashMask(wxPENSTYLE_DOT, 0, {}).empty());
}

TEST(DrawTrace, OnlyTheNeighboursOfTheVisibleRangeAreKept) {
  std::vector<wxPoint> points;
  for (int i = 0; i < 1000; ++i) points.push_back({i, i % 13});
  const auto r = Draw(points, false, {100, 199, 0, 100});
  ASSERT_EQ(r.polylines.size(), 1u);
  // The 100 visible points and one more on each side, 99 and 200, so that the line runs on to both
  // edges of the plot.
  ASSERT_EQ(r.polylines[0].size(), 102u);
  EXPECT_EQ(r.polylines[0].front().x, 99);
  EXPECT_EQ(r.polylines[0].back().x, 200);
}

TEST(DrawTrace, SpansOutsideThePlotHeightAreNotFilled) {
  // Each column gets 100 points. The first 50 columns lie at 10 to 14, inside the height of 0 to
  // 100, and the last 50 at 500 to 504, outside it. About 50 strokes are therefore expected, with
  // some room for the join at the jump.
  const auto points = Spread(10000, 100, [](int i) { return i < 5000 ? 10 + i % 5 : 500 + i % 5; });
  const auto r = Draw(points, false, {-1000, 1000, 0, 100});
  for (const auto& line : r.lines) EXPECT_LT(line.y1, 100);
  EXPECT_GT(r.lines.size(), 40u);
  EXPECT_LT(r.lines.size(), 60u);
}

TEST(DrawTrace, OnlyTheFirst64000ColumnsAreDrawn) {
  std::vector<wxPoint> points(200000);
  // Two points share each x, so the last column drawn, counted from 0, is 63999.
  for (int i = 0; i < 200000; ++i) points[i] = {i / 2, i % 7};  // 100000 columns
  const auto r = Draw(points);
  ASSERT_EQ(r.lines.size(), 64000u);
  EXPECT_EQ(r.lines.back().x, 63999);
}

TEST(DrawTrace, GapsTakeTheSpanOfTheColumnBefore) {
  std::vector<wxPoint> points;
  for (int i = 0; i < 40; ++i) points.push_back({0, 10 + i % 4});  // column 0: 10..13
  for (int i = 0; i < 40; ++i) points.push_back({3, 10 + i % 2});  // columns 1, 2 empty
  const auto r = Draw(points);
  // Columns 0 to 3 each get a stroke, though only 0 and 3 have points. The empty ones repeat the
  // span 10 to 13 of column 0, stroked from 10 to 14.
  ASSERT_EQ(r.lines.size(), 4u);
  for (int c : {1, 2}) {
    EXPECT_EQ(r.lines[c].y1, 10);
    EXPECT_EQ(r.lines[c].y2, 14);
  }
}

TEST(LineStyle, ProgramDashCodes) {
  EXPECT_EQ(kordal::gui::LineStyleDashes(125), (std::vector<int>{16, 3, 8, 3}));
  EXPECT_EQ(kordal::gui::LineStyleDashes(120), (std::vector<int>{2, 2}));
  EXPECT_EQ(kordal::gui::LineStyleDashes(134), (std::vector<int>{8, 3, 8, 3, 8, 3, 2, 2, 2, 3}));
  // The lists alternate dash and gap, so their length must be even; this one ends in a gap of 0 to
  // keep it so.
  EXPECT_EQ(kordal::gui::LineStyleDashes(129), (std::vector<int>{16, 3, 3, 2, 3, 0}));
  for (int code = 120; code <= 134; ++code) {
    const auto dashes = kordal::gui::LineStyleDashes(code);
    EXPECT_EQ(dashes.size() % 2, 0u) << code;
    EXPECT_GE(dashes.size(), 2u) << code;
  }
  // The codes run from 120 to 134, and the numbers just outside give an empty list.
  EXPECT_TRUE(kordal::gui::LineStyleDashes(119).empty());
  EXPECT_TRUE(kordal::gui::LineStyleDashes(135).empty());
}

TEST(RadialLine, AnglesCountCounterClockwiseWithYDown) {
  // 90 degrees points up on the screen, where y grows downwards, so the end is at 100 - 10 = 90.
  EXPECT_EQ(kordal::gui::RadialLineEnd(100, 100, 10, 90), wxPoint(100, 90));
  EXPECT_EQ(kordal::gui::RadialLineEnd(100, 100, 10, 0), wxPoint(110, 100));
  EXPECT_EQ(kordal::gui::RadialLineEnd(100, 100, 10, 180), wxPoint(90, 100));
  EXPECT_EQ(kordal::gui::RadialLineEnd(100, 100, 10, 270), wxPoint(100, 110));
  // x truncates towards zero (-7.07 -> -7), y rounds to nearest (-9.66 -> -10)
  EXPECT_EQ(kordal::gui::RadialLineEnd(0, 0, 10, 45), wxPoint(7, -7));
  EXPECT_EQ(kordal::gui::RadialLineEnd(0, 0, 10, 135), wxPoint(-7, -7));
  EXPECT_EQ(kordal::gui::RadialLineEnd(0, 0, 10, -75), wxPoint(2, 10));
}

TEST(PixelsToLogical, ByMappingMode) {
  // 96 pixels at 96 to the inch are one inch: 1440 twips, 72 points, 254 tenths of a millimetre,
  // or 25.4 millimetres cut to 25.
  EXPECT_EQ(kordal::gui::PixelsToLogical(96, wxMM_TWIPS, 96, 96), 1440);
  EXPECT_EQ(kordal::gui::PixelsToLogical(96, wxMM_METRIC, 96, 96), 25);
  EXPECT_EQ(kordal::gui::PixelsToLogical(96, wxMM_LOMETRIC, 96, 96), 254);
  EXPECT_EQ(kordal::gui::PixelsToLogical(96, wxMM_POINTS, 96, 96), 72);
  // Text mode scales by the ratio of the last two arguments: 96 * 192 / 96 = 192.
  EXPECT_EQ(kordal::gui::PixelsToLogical(96, wxMM_TEXT, 192, 96), 192);
  EXPECT_EQ(kordal::gui::PixelsToLogical(-10, wxMM_TWIPS, 96, 96), -150);
  // A last argument of 0 cannot divide, and 42 is no known mode; both give the pixel count back
  // unchanged.
  EXPECT_EQ(kordal::gui::PixelsToLogical(96, wxMM_TWIPS, 96, 0), 96);
  EXPECT_EQ(kordal::gui::PixelsToLogical(96, 42, 96, 96), 96);
}

// The middle of the sweep is pure green, so it passes through green on its way from blue to red.
TEST(HueSweep, RunsFromBlueToRed) {
  unsigned char r, g, b;
  kordal::gui::HueSweep(0.0, 1, 1, r, g, b);
  EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{0, 0, 255}));
  kordal::gui::HueSweep(0.5, 1, 1, r, g, b);
  EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{0, 255, 0}));
  kordal::gui::HueSweep(1.0, 1, 1, r, g, b);
  EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{255, 0, 0}));
  // A position past the end counts as 1.0, which is full red.
  kordal::gui::HueSweep(7.0, 1, 1, r, g, b);
  EXPECT_EQ(r, 255) << "clamped";
}

}  // namespace
