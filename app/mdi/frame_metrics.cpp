#include "app/mdi/frame_metrics.h"

#include <algorithm>
#include <cmath>

namespace kordal::app {

int HitTestResize(int width, int height, int x, int y, int band) {
  if (width <= 0 || height <= 0) return HTCLIENT;
  const int b = band < 2 ? 1 : band;
  const bool left = x >= 0 && x < b;
  const bool right = x >= width - b && x <= width;
  const bool top = y >= 0 && y < b;
  const bool bottom = y >= height - b && y <= height;
  if (top && left) return HTTOPLEFT;
  if (top && right) return HTTOPRIGHT;
  if (bottom && left) return HTBOTTOMLEFT;
  if (bottom && right) return HTBOTTOMRIGHT;
  if (top) return HTTOP;
  if (left) return HTLEFT;
  if (right) return HTRIGHT;
  if (bottom) return HTBOTTOM;
  return HTCLIENT;
}

int SizeCommandForHitTest(int hit_test) {
  switch (hit_test) {
    case HTLEFT: return SC_SIZE + WMSZ_LEFT;
    case HTRIGHT: return SC_SIZE + WMSZ_RIGHT;
    case HTTOP: return SC_SIZE + WMSZ_TOP;
    case HTTOPLEFT: return SC_SIZE + WMSZ_TOPLEFT;
    case HTTOPRIGHT: return SC_SIZE + WMSZ_TOPRIGHT;
    case HTBOTTOM: return SC_SIZE + WMSZ_BOTTOM;
    case HTBOTTOMLEFT: return SC_SIZE + WMSZ_BOTTOMLEFT;
    case HTBOTTOMRIGHT: return SC_SIZE + WMSZ_BOTTOMRIGHT;
    default: return 0;
  }
}

int HitTestForSizeEdge(int wmsz_edge) {
  switch (wmsz_edge) {
    case WMSZ_LEFT: return HTLEFT;
    case WMSZ_RIGHT: return HTRIGHT;
    case WMSZ_TOP: return HTTOP;
    case WMSZ_TOPLEFT: return HTTOPLEFT;
    case WMSZ_TOPRIGHT: return HTTOPRIGHT;
    case WMSZ_BOTTOM: return HTBOTTOM;
    case WMSZ_BOTTOMLEFT: return HTBOTTOMLEFT;
    case WMSZ_BOTTOMRIGHT: return HTBOTTOMRIGHT;
    default: return HTNOWHERE;
  }
}

int DipToPixels(int dip, int dpi) { return static_cast<int>(std::lround(static_cast<double>(dip) * dpi / 96.0)); }

int CaptionGlyphHeight(int button_height) { return std::max(6, button_height * 8 / 20); }

CaptionMetrics CaptionMetricsAt(int dpi) {
  const int height = DipToPixels(kCaptionButtonHeightDip, dpi);
  return {CaptionButtonWidth(height), height, CaptionGlyphHeight(height), std::max(2, DipToPixels(kThinBorderDip, dpi)),
          std::max(5, DipToPixels(kResizeBorderDip, dpi))};
}

WindowMenuItems WindowMenuItemsFor(bool collapsed, bool iconized, bool maximized) {
  return {collapsed || iconized || maximized, !maximized, !collapsed && !maximized, !collapsed,
          !collapsed && !maximized};
}

GlyphShape CaptionGlyphShape(std::uint16_t glyph, int size) {
  GlyphShape shape;
  if (size < 1) return shape;
  const int last = size - 1;
  switch (glyph) {
    case kMinimizeGlyph: shape.lines.push_back({0, size / 2, last, size / 2}); break;
    case kMaximizeGlyph: shape.boxes.push_back({0, 0, size, size}); break;
    case kRestoreGlyph: {
      // The window in front sits low and left; of the one behind only the top and right
      // edges and the two stubs that meet the front window show.
      const int d = std::max(2, size / 4);
      const int front = std::max(1, size - d);
      shape.boxes.push_back({0, d, front, front});
      shape.lines.push_back({d, 0, last, 0});
      shape.lines.push_back({last, 0, last, last - d});
      shape.lines.push_back({d, 0, d, d});
      shape.lines.push_back({front - 1, last - d, last, last - d});
      break;
    }
    case kCloseGlyph:
      shape.lines.push_back({0, 0, last, last});
      shape.lines.push_back({0, last, last, 0});
      break;
    default: break;
  }
  return shape;
}

}  // namespace kordal::app
