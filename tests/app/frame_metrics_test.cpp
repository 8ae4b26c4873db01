// Hit tests, window commands, caption metrics and glyph shapes, without a display.
#include <gtest/gtest.h>

#include "app/mdi/frame_metrics.h"

namespace kordal::app {
namespace {

struct HitCase {
  int width, height, x, y, band, expected;
};

TEST(HitTestResize, Table) {
  const HitCase cases[] = {
      {6, 6, 3, 3, 5, HTTOPLEFT},  // in all four bands: the corner test order decides
      {10, 10, 0, 5, 0, HTLEFT},   // bands 0 and 1 are one pixel wide
      {10, 10, 1, 5, 0, HTCLIENT},   {10, 10, 1, 5, 1, HTCLIENT},     {10, 10, 9, 5, 1, HTRIGHT},
      {10, 10, 10, 5, 1, HTRIGHT},  // one past the last column still counts
      {10, 10, 11, 5, 1, HTCLIENT},  {10, 10, 5, 0, 1, HTTOP},        {10, 10, 5, 10, 1, HTBOTTOM},
      {10, 10, 9, 0, 1, HTTOPRIGHT}, {10, 10, 0, 9, 1, HTBOTTOMLEFT}, {10, 10, 10, 10, 1, HTBOTTOMRIGHT},
      {10, 10, -1, 5, 1, HTCLIENT},  {100, 50, 4, 25, 5, HTLEFT},     {100, 50, 5, 25, 5, HTCLIENT},
      {100, 50, 95, 25, 5, HTRIGHT}, {0, 10, 0, 0, 5, HTCLIENT},  // an empty client area never sizes
      {10, 0, 0, 0, 5, HTCLIENT},    {-3, -3, 0, 0, 5, HTCLIENT},
  };
  for (const HitCase& c : cases) {
    EXPECT_EQ(HitTestResize(c.width, c.height, c.x, c.y, c.band), c.expected)
        << c.width << "x" << c.height << " at (" << c.x << ", " << c.y << ") band " << c.band;
  }
}

TEST(SizeCommand, Table) {
  const std::pair<int, int> cases[] = {
      {HTLEFT, 0xF001},
      {HTRIGHT, 0xF002},
      {HTTOP, 0xF003},
      {HTTOPLEFT, 0xF004},
      {HTTOPRIGHT, 0xF005},
      {HTBOTTOM, 0xF006},
      {HTBOTTOMLEFT, 0xF007},
      {HTBOTTOMRIGHT, 0xF008},
      {HTCLIENT, 0},
      {HTCAPTION, 0},
      {HTMAXBUTTON, 0},
      {0, 0},
      {18, 0},
      {-1, 0},
  };
  for (const auto& [hit, command] : cases) {
    EXPECT_EQ(SizeCommandForHitTest(hit), command) << hit;
    if (command) {
      EXPECT_EQ(HitTestForSizeEdge(command & 0xF), hit);
    }
  }
  EXPECT_EQ(HitTestForSizeEdge(0), HTNOWHERE);
  EXPECT_EQ(HitTestForSizeEdge(9), HTNOWHERE);
}

TEST(CaptionMetrics, ScaleWithDpi) {
  struct Case {
    int dpi, button_width, button_height, glyph_height, thin_border, resize_border;
  };
  const Case cases[] = {
      {96, 36, 24, 9, 2, 5}, {144, 54, 36, 14, 3, 8}, {48, 18, 12, 6, 2, 5},  // the lower bounds hold at low DPI
  };
  for (const Case& c : cases) {
    const CaptionMetrics m = CaptionMetricsAt(c.dpi);
    EXPECT_EQ(std::vector<int>({m.button_width, m.button_height, m.glyph_height, m.thin_border, m.resize_border}),
              std::vector<int>({c.button_width, c.button_height, c.glyph_height, c.thin_border, c.resize_border}))
        << c.dpi << " dpi";
  }
}

TEST(WindowMenu, ItemsFollowTheFrameState) {
  auto items = [](WindowMenuItems m) {
    return std::string(m.restore ? "R" : "-") + (m.move ? "M" : "-") + (m.size ? "S" : "-") + (m.minimize ? "N" : "-") +
           (m.maximize ? "X" : "-");
  };
  EXPECT_EQ(items(WindowMenuItemsFor(false, false, false)), "-MSNX");
  EXPECT_EQ(items(WindowMenuItemsFor(true, false, false)), "RM---");  // collapsed: restore and move only
  EXPECT_EQ(items(WindowMenuItemsFor(false, false, true)), "R--N-");
  EXPECT_EQ(items(WindowMenuItemsFor(false, true, false)), "RMSNX");
}

// Every point a shape draws, for bounds checks.
std::vector<std::pair<int, int>> Ends(const GlyphShape& s) {
  std::vector<std::pair<int, int>> points;
  for (const auto& l : s.lines) points.insert(points.end(), {{l.x1, l.y1}, {l.x2, l.y2}});
  for (const auto& b : s.boxes) points.insert(points.end(), {{b.x, b.y}, {b.x + b.width - 1, b.y + b.height - 1}});
  return points;
}

TEST(CaptionGlyphs, ShapesFillTheirBox) {
  for (int size : {6, 9, 14, 20}) {
    const int last = size - 1;
    const GlyphShape minimize = CaptionGlyphShape(kMinimizeGlyph, size);
    ASSERT_EQ(minimize.lines.size(), 1u);
    EXPECT_EQ(minimize.lines[0], (GlyphLine{0, size / 2, last, size / 2}));
    const GlyphShape maximize = CaptionGlyphShape(kMaximizeGlyph, size);
    ASSERT_EQ(maximize.boxes.size(), 1u);
    EXPECT_EQ(maximize.boxes[0], (GlyphBox{0, 0, size, size}));
    const GlyphShape close = CaptionGlyphShape(kCloseGlyph, size);
    ASSERT_EQ(close.lines.size(), 2u);
    EXPECT_EQ(close.lines[0], (GlyphLine{0, 0, last, last}));
    EXPECT_EQ(close.lines[1], (GlyphLine{0, last, last, 0}));
    const GlyphShape restore = CaptionGlyphShape(kRestoreGlyph, size);
    ASSERT_EQ(restore.boxes.size(), 1u);
    // The front window touches the left and bottom edges; the one behind shows at the top right.
    EXPECT_EQ(restore.boxes[0].x, 0);
    EXPECT_EQ(restore.boxes[0].y + restore.boxes[0].height, size);
    EXPECT_GT(restore.boxes[0].y, 0);
    EXPECT_LT(restore.boxes[0].width, size);
    bool top = false, right = false;
    for (const auto& l : restore.lines) {
      top |= l.y1 == 0 && l.y2 == 0 && l.x2 == last;
      right |= l.x1 == last && l.x2 == last;
    }
    EXPECT_TRUE(top && right) << size;
    for (const GlyphShape* s : {&minimize, &maximize, &close, &restore})
      for (auto [x, y] : Ends(*s)) {
        EXPECT_TRUE(x >= 0 && x <= last && y >= 0 && y <= last) << size << ": (" << x << ", " << y << ")";
      }
  }
  EXPECT_TRUE(CaptionGlyphShape(0x41, 9).lines.empty());
  EXPECT_TRUE(CaptionGlyphShape(kMaximizeGlyph, 0).boxes.empty());
}

}  // namespace
}  // namespace kordal::app
