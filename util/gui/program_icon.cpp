/*
 * Draws a square chart icon in code: DrawIcon paints a tile, a plot area and a curve sampled from
 * Pressure, and the public functions wrap its images as an icon bundle or a single bitmap.
 * Coordinates scale with the pixel size.
 */
#include "util/gui/program_icon.h"

#include <wx/brush.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/pen.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

namespace kordal::gui {

namespace {

// A pressure trace over a cycle: compression, a steep rise past top dead centre, expansion.
double Pressure(double x) {
  const double angle = (x - 0.5) * 2.0 * std::numbers::pi;  // -pi .. pi
  // Falls from 10 at both ends (1 + 4.5 * 2) to 1 in the middle, so motored climbs from 1 to
  // 10^1.3, about 20.
  const double volume = 1.0 + 4.5 * (1.0 - std::cos(angle));
  const double motored = std::pow(10.0 / volume, 1.3);
  const double burn = 1.0 / (1.0 + std::exp(-(angle - 0.05) * 14.0));
  // The divisor is the product of both factors' upper bounds, which keeps the result below 1:
  // about 0.03 at x = 0 and 0.68 at x = 0.5.
  return motored * (1.0 + 0.9 * burn) / (std::pow(10.0, 1.3) * 1.9);
}

wxImage DrawIcon(int pixels) {
  wxImage image(pixels, pixels);
  image.InitAlpha();
  // Transparent at first, so the corners outside the rounded tile stay clear.
  std::fill_n(image.GetAlpha(), pixels * pixels, 0);
  {
    // The context copies its drawing back into the image when destroyed, so this block must close
    // before the image is returned.
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(image));
    if (!gc) return image;
    gc->SetAntialiasMode(wxANTIALIAS_DEFAULT);
    const double s = pixels;
    const double inset = pixels <= 16 ? 0.5 : s / 32.0;
    // Background tile.
    gc->SetPen(wxPen(wxColour(20, 60, 120), std::max(1, pixels / 32)));
    gc->SetBrush(wxBrush(wxColour(32, 96, 176)));
    gc->DrawRoundedRectangle(inset, inset, s - 2 * inset, s - 2 * inset, s / 6.0);
    // Plot area.
    const double left = s * 0.16, top = s * 0.14, right = s * 0.86, bottom = s * 0.84;
    gc->SetPen(*wxTRANSPARENT_PEN);
    gc->SetBrush(wxBrush(wxColour(250, 250, 250)));
    gc->DrawRectangle(left, top, right - left, bottom - top);
    // Grid, only where there is room for it.
    if (pixels >= 48) {
      gc->SetPen(wxPen(wxColour(200, 208, 220), std::max(1, pixels / 96)));
      for (int i = 1; i < 4; ++i) {
        const double gx = left + (right - left) * i / 4.0;
        const double gy = top + (bottom - top) * i / 4.0;
        gc->StrokeLine(gx, top, gx, bottom);
        gc->StrokeLine(left, gy, right, gy);
      }
    }
    // The trace.
    const double width = std::max(1.0, s / 20.0);
    gc->SetPen(wxPen(wxColour(210, 40, 30), static_cast<int>(std::lround(width))));
    wxGraphicsPath path = gc->CreatePath();
    const int points = std::max(16, pixels);
    for (int i = 0; i <= points; ++i) {
      const double x = static_cast<double>(i) / points;
      const double px = left + (right - left) * x;
      // As Pressure stays between 0 and 1, the curve keeps within 6 to 94 percent of the plot's
      // height.
      const double py = bottom - (bottom - top) * (0.06 + 0.88 * Pressure(x));
      if (i == 0)
        path.MoveToPoint(px, py);
      else
        path.AddLineToPoint(px, py);
    }
    gc->StrokePath(path);
  }
  return image;
}

}  // namespace

wxIconBundle ProgramIcons() {
  wxIconBundle icons;
  for (int pixels : kProgramIconSizes) {
    wxIcon icon;
    icon.CopyFromBitmap(wxBitmap(DrawIcon(pixels)));
    icons.AddIcon(icon);
  }
  return icons;
}

// A smaller request, zero or negative included, gives a 16-pixel bitmap.
wxBitmap ProgramIconBitmap(int pixels) { return wxBitmap(DrawIcon(std::max(pixels, kProgramIconSizes[0]))); }

}  // namespace kordal::gui
