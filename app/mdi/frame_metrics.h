#pragma once
// Sizes, hit tests, commands and caption glyphs of the frames that draw their own captions,
// without the widget library.
//
// The hit-test codes and window commands keep the numbers of the system the frames were
// first written for, so that the frame code and its window menu speak one vocabulary: a
// child frame answers "where is this point" with a hit-test code and carries out a window
// command (move, size from an edge, minimise, maximise, restore, close) given by its code.
// Sizes are in pixels unless a name says dip (device-independent pixels, 96 per inch).
// Everything here is arithmetic and cannot fail.
#include <cstdint>
#include <vector>

namespace kordal::app {

// Hit-test codes.
inline constexpr int HTNOWHERE = 0;
inline constexpr int HTCLIENT = 1;
inline constexpr int HTCAPTION = 2;
inline constexpr int HTSYSMENU = 3;
inline constexpr int HTMINBUTTON = 8;
inline constexpr int HTMAXBUTTON = 9;
inline constexpr int HTLEFT = 10;
inline constexpr int HTRIGHT = 11;
inline constexpr int HTTOP = 12;
inline constexpr int HTTOPLEFT = 13;
inline constexpr int HTTOPRIGHT = 14;
inline constexpr int HTBOTTOM = 15;
inline constexpr int HTBOTTOMLEFT = 16;
inline constexpr int HTBOTTOMRIGHT = 17;
inline constexpr int HTCLOSE = 20;

// Window commands; the low four bits of SC_SIZE carry the edge (WMSZ_*), those of SC_MOVE
// may carry HTCAPTION. Compare (command & 0xFFF0) with the codes.
inline constexpr int SC_SIZE = 0xF000;
inline constexpr int SC_MOVE = 0xF010;
inline constexpr int SC_MINIMIZE = 0xF020;
inline constexpr int SC_MAXIMIZE = 0xF030;
inline constexpr int SC_CLOSE = 0xF060;
inline constexpr int SC_RESTORE = 0xF120;

inline constexpr int WMSZ_LEFT = 1;
inline constexpr int WMSZ_RIGHT = 2;
inline constexpr int WMSZ_TOP = 3;
inline constexpr int WMSZ_TOPLEFT = 4;
inline constexpr int WMSZ_TOPRIGHT = 5;
inline constexpr int WMSZ_BOTTOM = 6;
inline constexpr int WMSZ_BOTTOMLEFT = 7;
inline constexpr int WMSZ_BOTTOMRIGHT = 8;

// Which resize edge of a client area of width x height the point (x, y) lies on, for bands
// `band` pixels wide (below 2 counts as 1). The right and bottom bands include the
// coordinate equal to the width or height. Corners win over edges; an empty area (width or
// height 0 or less) and any point off the bands give HTCLIENT.
int HitTestResize(int width, int height, int x, int y, int band);

// SC_SIZE plus the WMSZ edge of an edge or corner hit-test code; 0 for any other code.
int SizeCommandForHitTest(int hit_test);

// The edge hit-test code of a WMSZ edge (HTLEFT for WMSZ_LEFT ...), HTNOWHERE for others.
int HitTestForSizeEdge(int wmsz_edge);

// dip converted to pixels at `dpi` (96 is one to one), rounded to the nearest pixel.
int DipToPixels(int dip, int dpi);

// Caption metrics from the caption-button height in pixels (24 dip at the window's DPI).
inline constexpr int kCaptionButtonHeightDip = 24;
inline constexpr int kThinBorderDip = 2;
inline constexpr int kResizeBorderDip = 5;
inline int CaptionButtonWidth(int button_height) { return button_height * 3 / 2; }
// The glyph's pixel height: 8/20 of the button height, at least 6.
int CaptionGlyphHeight(int button_height);

struct CaptionMetrics {
  int button_width, button_height, glyph_height, thin_border, resize_border;
};
CaptionMetrics CaptionMetricsAt(int dpi);

// Which of the five window-menu items a child frame's menu enables in its state.
struct WindowMenuItems {
  bool restore, move, size, minimize, maximize;
};
WindowMenuItems WindowMenuItemsFor(bool collapsed, bool iconized, bool maximized);

// Caption glyphs (code points of the caption icon font, which this platform does not have;
// the glyphs are drawn as shapes instead).
inline constexpr std::uint16_t kMinimizeGlyph = 0xE921;
inline constexpr std::uint16_t kMaximizeGlyph = 0xE922;
inline constexpr std::uint16_t kRestoreGlyph = 0xE923;
inline constexpr std::uint16_t kCloseGlyph = 0xE8BB;

// A glyph drawn as shapes in a size x size box with its top-left corner at (0, 0): lines
// with both end points drawn, and outlined boxes covering x .. x + width - 1.
struct GlyphLine {
  int x1, y1, x2, y2;
  bool operator==(const GlyphLine&) const = default;
};
struct GlyphBox {
  int x, y, width, height;
  bool operator==(const GlyphBox&) const = default;
};
struct GlyphShape {
  std::vector<GlyphLine> lines;
  std::vector<GlyphBox> boxes;
};
// Minimise: a line across the middle; maximise: a square; restore: a square with a second
// one behind it, up and to the right; close: a cross. Unknown code points and sizes below 1
// give an empty shape.
GlyphShape CaptionGlyphShape(std::uint16_t glyph, int size);

}  // namespace kordal::app
