// The child frame's caption rules without a display: button fades and colours, caption
// look per state, layout, hit test, cursors and drag limits.
#include <gtest/gtest.h>

#include <vector>

#include "app/mdi/caption_model.h"
#include "app/mdi/frame_metrics.h"

namespace kordal::app {
namespace {

std::vector<int> HoverLevels(CaptionButtonAnimation& a) {
  std::vector<int> levels{a.HoverLevel()};
  while (!a.AtTargets()) {
    a.Tick();
    levels.push_back(a.HoverLevel());
  }
  return levels;
}

TEST(CaptionButtonAnimation, HoverFadesInEightTicksAndBackInEight) {
  CaptionButtonAnimation a;
  EXPECT_TRUE(a.AtTargets());
  a.SetHovered(true);
  EXPECT_FALSE(a.AtTargets());
  EXPECT_EQ(HoverLevels(a), (std::vector<int>{0, 36, 72, 108, 144, 180, 216, 252, 255}));
  a.SetHovered(false);
  EXPECT_EQ(HoverLevels(a), (std::vector<int>{255, 219, 183, 147, 111, 75, 39, 3, 0}));
}

TEST(CaptionButtonAnimation, PressFadesInFiveTicks) {
  CaptionButtonAnimation a;
  a.SetPressed(true);
  std::vector<int> levels{a.PressLevel()};
  while (!a.AtTargets()) {
    a.Tick();
    levels.push_back(a.PressLevel());
  }
  EXPECT_EQ(levels, (std::vector<int>{0, 56, 112, 168, 224, 255}));
  a.Tick();  // at the targets a tick changes nothing
  EXPECT_EQ(a.PressLevel(), 255);
}

// (from x (255 - a) + to x a) / 255, written out here rather than through BlendRgb.
int Mix(int from, int to, int a) { return (from * (255 - a) + to * a) / 255; }

TEST(CaptionButtonColours, DarkCaption) {
  const Rgb caption{32, 32, 32};
  const Rgb white{255, 255, 255};
  struct Case {
    int kind, hover, press;
    bool enabled;
    Rgb fill, glyph;
  };
  const Case cases[] = {
      {kMinimizeButton, 0, 0, true, caption, white},
      {kMinimizeButton, 36, 0, true, {38, 38, 39}, white},  // one tick into the hover fade
      {kMinimizeButton, 255, 0, true, {78, 78, 82}, white},
      {kMaximizeButton, 255, 255, true, {96, 96, 102}, white},
      {kCloseButton, 255, 0, true, {196, 43, 28}, white},
      {kCloseButton, 255, 255, true, {172, 37, 25}, white},
      {kMinimizeButton, 0, 0, false, caption, {118, 118, 118}},
      {kMinimizeButton,
       255,
       0,
       false,
       {static_cast<uint8_t>(Mix(32, 78, 96)), static_cast<uint8_t>(Mix(32, 78, 96)),
        static_cast<uint8_t>(Mix(32, 82, 96))},
       {118, 118, 118}},
  };
  for (const Case& c : cases) {
    const CaptionButtonColours got = CaptionButtonColoursFor(c.kind, caption, true, white, c.hover, c.press, c.enabled);
    EXPECT_EQ(got.fill, c.fill) << c.kind << " " << c.hover << " " << c.press << " " << c.enabled;
    EXPECT_EQ(got.glyph, c.glyph) << c.kind << " " << c.hover << " " << c.press << " " << c.enabled;
  }
}

TEST(CaptionButtonColours, LightCaptionAndTheCloseGlyphTurningWhite) {
  const Rgb caption{240, 240, 240};
  const Rgb black{0, 0, 0};
  auto light = [&](int kind, int hover, int press, std::optional<Rgb> text = Rgb{0, 0, 0}) {
    return CaptionButtonColoursFor(kind, caption, false, text, hover, press, true);
  };
  EXPECT_EQ(light(kMinimizeButton, 255, 0).fill, (Rgb{228, 228, 228}));
  EXPECT_EQ(light(kMinimizeButton, 0, 255).fill, (Rgb{208, 208, 208}));
  EXPECT_EQ(light(kMinimizeButton, 255, 0).glyph, black);
  EXPECT_EQ(light(kMinimizeButton, 0, 0, std::nullopt).glyph, (Rgb{24, 24, 24})) << "without a caption text colour";
  // The close glyph goes toward white by the larger level.
  const uint8_t half = static_cast<uint8_t>(Mix(0, 255, 144));
  EXPECT_EQ(light(kCloseButton, 144, 56).glyph, (Rgb{half, half, half}));
  EXPECT_EQ(CaptionButtonColoursFor(kCloseButton, caption, false, black, 0, 0, false).glyph, (Rgb{148, 148, 148}));
}

TEST(CaptionLook, PerState) {
  // custom, collapsed, iconized, maximized
  const CaptionLook normal = CaptionLookFor(true, false, false, false);
  EXPECT_FALSE(normal.minimized_look);
  EXPECT_FALSE(normal.maximized_look);
  EXPECT_EQ(normal.minimize_glyph, kMinimizeGlyph);
  EXPECT_EQ(normal.maximize_glyph, kMaximizeGlyph);
  EXPECT_TRUE(normal.maximize_shown && normal.title_shown && normal.bar_shown);

  const CaptionLook collapsed = CaptionLookFor(true, true, false, true);
  EXPECT_TRUE(collapsed.minimized_look);
  EXPECT_FALSE(collapsed.maximized_look) << "never both";
  EXPECT_EQ(collapsed.minimize_glyph, kRestoreGlyph);
  EXPECT_EQ(collapsed.maximize_glyph, kMaximizeGlyph);
  EXPECT_TRUE(collapsed.title_shown && collapsed.bar_shown);

  const CaptionLook maximised = CaptionLookFor(true, false, false, true);
  EXPECT_TRUE(maximised.maximized_look);
  EXPECT_EQ(maximised.maximize_glyph, kRestoreGlyph);
  EXPECT_TRUE(maximised.bar_shown && maximised.title_shown) << "the caption stays on a maximised frame";

  const CaptionLook iconic = CaptionLookFor(true, false, true, false);
  EXPECT_TRUE(iconic.iconic);
  EXPECT_EQ(iconic.minimize_glyph, kRestoreGlyph);
  EXPECT_FALSE(iconic.maximize_shown);
  EXPECT_FALSE(iconic.title_shown);

  EXPECT_FALSE(CaptionLookFor(false, false, false, false).bar_shown);
}

TEST(CaptionLayout, BarAndContentInsideTheBorder) {
  const CaptionLayout normal = CaptionLayoutFor(200, 150, 24, true, false, true);
  EXPECT_EQ(normal.border, 1);
  EXPECT_EQ(normal.bar, (LayoutRect{1, 1, 198, 24}));
  EXPECT_EQ(normal.content, (LayoutRect{1, 25, 198, 124}));
  const CaptionLayout maximised = CaptionLayoutFor(200, 150, 24, true, true, true);
  EXPECT_EQ(maximised.bar, (LayoutRect{0, 0, 200, 24}));
  EXPECT_EQ(maximised.content, (LayoutRect{0, 24, 200, 126}));
  const CaptionLayout plain = CaptionLayoutFor(200, 150, 24, false, false, false);
  EXPECT_EQ(plain.content, (LayoutRect{0, 0, 200, 150}));
  EXPECT_EQ(CaptionLayoutFor(1, 10, 24, true, false, true).content, (LayoutRect{1, 25, 0, 0})) << "never negative";
  // The frame's own fill: the strip under a collapsed frame's bar, inside the outline.
  EXPECT_EQ(PaintedContentRect(160, 28, 24, true, 1), (LayoutRect{1, 25, 158, 2}));
  EXPECT_EQ(PaintedContentRect(200, 150, 24, false, 1), (LayoutRect{1, 1, 198, 148}));
}

// A 300 x 200 frame with the caption bar at (1, 1), 24 high, and 36 x 24 buttons at its right.
FrameHitInput NormalFrame() {
  FrameHitInput in;
  in.width = 300;
  in.height = 200;
  in.grip = 5;
  in.bar_shown = true;
  in.caption_height = 24;
  in.buttons.minimize = LayoutRect{191, 1, 36, 24};
  in.buttons.maximize = LayoutRect{227, 1, 36, 24};
  in.buttons.close = LayoutRect{263, 1, 36, 24};
  return in;
}

TEST(FrameHitTest, EdgesFirstThenMaximiseThenCaption) {
  const FrameHitInput in = NormalFrame();
  struct Case {
    int x, y, expected;
  };
  const Case cases[] = {
      {100, 0, HTTOP},      {100, 4, HTTOP},  // the top band wins over the caption
      {2, 2, HTTOPLEFT},    {298, 2, HTTOPRIGHT},   {100, 5, HTCAPTION},  {100, 23, HTCAPTION},
      {100, 24, HTCLIENT},  {240, 12, HTMAXBUTTON}, {200, 12, HTCLIENT},  // minimise
      {280, 12, HTCLIENT},                                                // close
      {0, 100, HTLEFT},     {300, 100, HTRIGHT},    {150, 199, HTBOTTOM}, {299, 199, HTBOTTOMRIGHT},
      {150, 100, HTCLIENT},
  };
  for (const Case& c : cases) EXPECT_EQ(FrameHitTest(in, c.x, c.y), c.expected) << c.x << "," << c.y;
}

TEST(FrameHitTest, NoEdgesUnlessFree) {
  FrameHitInput in = NormalFrame();
  in.free = false;  // maximised, iconic or collapsed
  EXPECT_EQ(FrameHitTest(in, 100, 0), HTCAPTION);
  EXPECT_EQ(FrameHitTest(in, 2, 2), HTCAPTION);
  EXPECT_EQ(FrameHitTest(in, 0, 100), HTCLIENT);
  EXPECT_EQ(FrameHitTest(in, 299, 199), HTCLIENT);
  EXPECT_EQ(FrameHitTest(in, 240, 12), HTMAXBUTTON);
  in.bar_shown = false;
  EXPECT_EQ(FrameHitTest(in, 100, 10), HTCLIENT);
  EXPECT_EQ(FrameHitTest(in, 240, 12), HTCLIENT);
}

TEST(SizingCursor, Table) {
  EXPECT_EQ(SizingCursorFor(HTLEFT), SizingCursor::kWestEast);
  EXPECT_EQ(SizingCursorFor(HTRIGHT), SizingCursor::kWestEast);
  EXPECT_EQ(SizingCursorFor(HTTOP), SizingCursor::kNorthSouth);
  EXPECT_EQ(SizingCursorFor(HTBOTTOM), SizingCursor::kNorthSouth);
  EXPECT_EQ(SizingCursorFor(HTTOPLEFT), SizingCursor::kNorthWestSouthEast);
  EXPECT_EQ(SizingCursorFor(HTBOTTOMRIGHT), SizingCursor::kNorthWestSouthEast);
  EXPECT_EQ(SizingCursorFor(HTTOPRIGHT), SizingCursor::kNorthEastSouthWest);
  EXPECT_EQ(SizingCursorFor(HTBOTTOMLEFT), SizingCursor::kNorthEastSouthWest);
  EXPECT_EQ(SizingCursorFor(HTCLIENT), SizingCursor::kNone);
  EXPECT_EQ(SizingCursorFor(HTCAPTION), SizingCursor::kNone);
}

TEST(TrackLimits, CollapsedAndFree) {
  const LayoutSize none{-1, -1};
  const LayoutSize area{800, 600};
  const TrackLimits collapsed = FrameTrackLimits(true, 24, 4, 120, 40, 1, {1, 1}, none, area);
  EXPECT_EQ(collapsed.min.width, 1);
  EXPECT_EQ(collapsed.min.height, 28);
  EXPECT_EQ(collapsed.max.width, 800);
  EXPECT_EQ(collapsed.max.height, 600);
  const TrackLimits free = FrameTrackLimits(false, 24, 4, 120, 40, 1, none, none, area);
  EXPECT_EQ(free.min.width, 122);
  EXPECT_EQ(free.min.height, 66);
  // The owner's minimum counts where it is larger, its maximum where it is smaller.
  const TrackLimits owner = FrameTrackLimits(false, 24, 4, 120, 40, 1, {300, 50}, {500, 900}, area);
  EXPECT_EQ(owner.min.width, 300);
  EXPECT_EQ(owner.min.height, 66);
  EXPECT_EQ(owner.max.width, 500);
  EXPECT_EQ(owner.max.height, 600);
  const TrackLimits no_area = FrameTrackLimits(false, 24, 4, 120, 40, 1, none, none, {0, 0});
  EXPECT_LE(no_area.max.width, 0);
  EXPECT_LE(no_area.max.height, 0);
}

}  // namespace
}  // namespace kordal::app
