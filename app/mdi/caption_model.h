#pragma once
// The rules of a child frame that draws its own caption, without the widget library: how
// its caption buttons fade and what colours they take, where a point of the frame lies
// (resize edge, caption, maximise button), which sizes a mouse drag keeps to, what the
// caption shows in each frame state, and where the caption bar and the content go.
//
// The window classes (modern_mdi_child_frame.h, caption_button.h) feed these functions the
// sizes and states they read from their windows and apply the answers. Sizes are in pixels;
// the callers convert dip with the window's scaling. Everything here is arithmetic on plain
// values and cannot fail.
#include <cstdint>
#include <optional>

#include "app/mdi/frame_theme.h"
#include "app/mdi/mdi_layout.h"

namespace kordal::app {

// ---------------------------------------------------------------------------------------
// Caption buttons

enum CaptionButtonKind : int { kMinimizeButton = 0, kMaximizeButton = 1, kCloseButton = 2 };

// The two levels (0..255) by which a caption button's fill has moved toward its hover and
// its press colour. Each timer tick moves the hover level 36 and the press level 56 toward
// their targets (255 while hovered or pressed, else 0) without passing them, so a full
// hover fade takes 8 ticks and a full press fade 5.
class CaptionButtonAnimation {
 public:
  static constexpr int kHoverStep = 36;
  static constexpr int kPressStep = 56;
  static constexpr int kTickMs = 16;

  void SetHovered(bool hovered) { hovered_ = hovered; }
  void SetPressed(bool pressed) { pressed_ = pressed; }
  bool IsHovered() const { return hovered_; }
  bool IsPressed() const { return pressed_; }
  int HoverLevel() const { return hover_level_; }
  int PressLevel() const { return press_level_; }
  // Whether both levels have reached their targets: the timer is not needed.
  bool AtTargets() const;
  void Tick();

 private:
  bool hovered_ = false;
  bool pressed_ = false;
  int hover_level_ = 0;
  int press_level_ = 0;
};

struct CaptionButtonColours {
  Rgb fill;
  Rgb glyph;
};

// What a caption button paints. `base` is the caption bar's colour and `dark` the variant
// (its luminance below 0.5); `caption_text` the caption's title colour for the frame's
// activation state (none when the system has none). Minimise and maximise share their
// hover and press greys, the close button fades to red with its glyph going white. A
// disabled button shows a grey glyph on a fill 96/255 of the way from the caption colour
// toward the fill its levels give.
CaptionButtonColours CaptionButtonColoursFor(int kind, Rgb base, bool dark, std::optional<Rgb> caption_text,
                                             int hover_level, int press_level, bool enabled);

// ---------------------------------------------------------------------------------------
// Frame states and caption look

// What the caption shows for a frame state. The caption bar stays up on a maximised frame:
// nothing else offers its buttons there (no menu bar takes them over), so the maximise
// button shows the restore glyph and the frame keeps its title, collapse and close.
struct CaptionLook {
  bool minimized_look = false;  // collapsed or iconic
  bool maximized_look = false;  // maximised and not collapsed
  bool iconic = false;          // iconic and not collapsed (only in passing)
  std::uint16_t minimize_glyph = 0;
  std::uint16_t maximize_glyph = 0;
  bool maximize_shown = false;
  bool title_shown = false;
  bool bar_shown = false;
};
CaptionLook CaptionLookFor(bool custom_caption, bool collapsed, bool iconized, bool maximized);

// Where the caption bar and the content children go in a client area of width x height:
// inside a 1-pixel border (none while maximised or without the own caption), the bar on
// top when shown, the content below it.
struct CaptionLayout {
  int border = 0;
  int top = 0;  // the caption height when the bar is shown, else 0
  LayoutRect bar;
  LayoutRect content;
};
CaptionLayout CaptionLayoutFor(int width, int height, int caption_height, bool custom_caption, bool maximized_look,
                               bool bar_shown);

// The rectangle the frame's own painting fills below the caption: the content area, or
// the strip under the bar of a collapsed frame.
LayoutRect PaintedContentRect(int width, int height, int caption_height, bool bar_shown, int border);

// ---------------------------------------------------------------------------------------
// Hit test and the mouse

// The shown caption buttons in frame client coordinates.
struct CaptionButtonRects {
  std::optional<LayoutRect> minimize, maximize, close;
};
bool IsOverCaptionButtons(const CaptionButtonRects& buttons, int x, int y);

struct FrameHitInput {
  int width = 0, height = 0;  // the frame's client size
  bool free = true;           // neither maximised nor iconic nor collapsed
  int grip = 5;               // the band that sizes, in pixels
  bool bar_shown = false;
  int caption_height = 0;
  CaptionButtonRects buttons;  // empty unless the bar is shown
};
// Where a point of the frame (client coordinates) lies: a resize edge or corner of a free
// frame first, then the maximise button, then the caption strip (0 <= y < caption height)
// away from the other buttons; HTCLIENT everywhere else.
int FrameHitTest(const FrameHitInput& in, int x, int y);

// The sizing cursor shown over a hit-test code.
enum class SizingCursor { kNone, kWestEast, kNorthSouth, kNorthWestSouthEast, kNorthEastSouthWest };
SizingCursor SizingCursorFor(int hit_test);

// ---------------------------------------------------------------------------------------
// Sizes

// The height a collapsed frame keeps: the caption and a 4 dip strip below it.
inline int CollapsedHeight(int caption_height, int strip) { return caption_height + strip; }

struct TrackLimits {
  LayoutSize min, max;  // 0 or less: no limit
};
// The sizes a mouse drag keeps to. Collapsed: at least 1 wide and exactly the collapsed
// height at the least. Otherwise at least `min_width` plus the border on both sides wide
// and `min_content_height` plus caption and borders high, and never below the owner's
// minimum. At most the client area, and the owner's maximum where that is smaller.
TrackLimits FrameTrackLimits(bool collapsed, int caption_height, int strip, int min_width, int min_content_height,
                             int border, LayoutSize owner_min, LayoutSize owner_max, LayoutSize area);

}  // namespace kordal::app
