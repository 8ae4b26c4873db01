#include "app/mdi/caption_model.h"

#include <algorithm>

#include "app/mdi/frame_metrics.h"

namespace kordal::app {

namespace {

int StepToward(int level, int target, int step) {
  return level < target ? std::min(target, level + step) : std::max(target, level - step);
}

bool Contains(const std::optional<LayoutRect>& r, int x, int y) {
  return r && x >= r->x && x < r->x + r->width && y >= r->y && y < r->y + r->height;
}

// The smaller of two limits where "0 or less" means none.
int SmallerLimit(int a, int b) {
  if (a <= 0) return b;
  if (b <= 0) return a;
  return std::min(a, b);
}

}  // namespace

bool CaptionButtonAnimation::AtTargets() const {
  return hover_level_ == (hovered_ ? 255 : 0) && press_level_ == (pressed_ ? 255 : 0);
}

void CaptionButtonAnimation::Tick() {
  hover_level_ = StepToward(hover_level_, hovered_ ? 255 : 0, kHoverStep);
  press_level_ = StepToward(press_level_, pressed_ ? 255 : 0, kPressStep);
}

CaptionButtonColours CaptionButtonColoursFor(int kind, Rgb base, bool dark, std::optional<Rgb> caption_text,
                                             int hover_level, int press_level, bool enabled) {
  Rgb hover = dark ? Rgb{78, 78, 82} : Rgb{228, 228, 228};
  Rgb press = dark ? Rgb{96, 96, 102} : Rgb{208, 208, 208};
  if (kind == kCloseButton) {
    hover = {196, 43, 28};
    press = {172, 37, 25};
  }
  const Rgb fallback_text = dark ? Rgb{238, 238, 238} : Rgb{24, 24, 24};
  CaptionButtonColours colours;
  colours.glyph = caption_text.value_or(fallback_text);
  colours.fill = BlendRgb(BlendRgb(base, hover, hover_level), press, press_level);
  if (!enabled) {
    colours.glyph = dark ? Rgb{118, 118, 118} : Rgb{148, 148, 148};
    colours.fill = BlendRgb(base, colours.fill, 96);
  } else if (kind == kCloseButton) {
    colours.glyph = BlendRgb(colours.glyph, {255, 255, 255}, std::max(hover_level, press_level));
  }
  return colours;
}

CaptionLook CaptionLookFor(bool custom_caption, bool collapsed, bool iconized, bool maximized) {
  CaptionLook look;
  look.minimized_look = collapsed || iconized;
  look.maximized_look = !collapsed && maximized;
  look.iconic = iconized && !collapsed;
  look.minimize_glyph = look.minimized_look ? kRestoreGlyph : kMinimizeGlyph;
  look.maximize_shown = !look.iconic;
  look.maximize_glyph = look.maximized_look ? kRestoreGlyph : kMaximizeGlyph;
  look.title_shown = !look.iconic;
  look.bar_shown = custom_caption;
  return look;
}

CaptionLayout CaptionLayoutFor(int width, int height, int caption_height, bool custom_caption, bool maximized_look,
                               bool bar_shown) {
  CaptionLayout layout;
  const int b = custom_caption && !maximized_look ? 1 : 0;
  layout.border = b;
  layout.top = custom_caption && bar_shown ? caption_height : 0;
  layout.bar = {b, b, std::max(0, width - 2 * b), caption_height};
  layout.content = {b, layout.top + b, std::max(0, width - 2 * b), std::max(0, height - layout.top - 2 * b)};
  return layout;
}

LayoutRect PaintedContentRect(int width, int height, int caption_height, bool bar_shown, int border) {
  const int top = bar_shown ? caption_height + border : border;
  return {border, top, std::max(0, width - 2 * border), std::max(0, height - top - border)};
}

bool IsOverCaptionButtons(const CaptionButtonRects& buttons, int x, int y) {
  return Contains(buttons.minimize, x, y) || Contains(buttons.maximize, x, y) || Contains(buttons.close, x, y);
}

int FrameHitTest(const FrameHitInput& in, int x, int y) {
  if (in.free) {
    const int edge = HitTestResize(in.width, in.height, x, y, in.grip);
    if (edge != HTCLIENT) return edge;
  }
  if (in.bar_shown && Contains(in.buttons.maximize, x, y)) return HTMAXBUTTON;
  if (in.bar_shown && y >= 0 && y < in.caption_height && !IsOverCaptionButtons(in.buttons, x, y)) return HTCAPTION;
  return HTCLIENT;
}

SizingCursor SizingCursorFor(int hit_test) {
  switch (hit_test) {
    case HTLEFT:
    case HTRIGHT: return SizingCursor::kWestEast;
    case HTTOP:
    case HTBOTTOM: return SizingCursor::kNorthSouth;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT: return SizingCursor::kNorthWestSouthEast;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT: return SizingCursor::kNorthEastSouthWest;
    default: return SizingCursor::kNone;
  }
}

TrackLimits FrameTrackLimits(bool collapsed, int caption_height, int strip, int min_width, int min_content_height,
                             int border, LayoutSize owner_min, LayoutSize owner_max, LayoutSize area) {
  TrackLimits limits;
  if (collapsed) {
    limits.min = {1, CollapsedHeight(caption_height, strip)};
  } else {
    limits.min = {std::max(owner_min.width, min_width + 2 * border),
                  std::max(owner_min.height, min_content_height + caption_height + 2 * border)};
  }
  limits.max = {SmallerLimit(area.width, owner_max.width), SmallerLimit(area.height, owner_max.height)};
  return limits;
}

}  // namespace kordal::app
