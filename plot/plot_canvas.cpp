/*
 * Turns the plot's plain colours, pens, brushes, fonts and UTF-8 strings into toolkit objects and
 * passes each call on to the one device context the canvas refers to. The context keeps the
 * selected tools, so pen, brush and font must be set before the shapes and texts that use them,
 * and text is measured in the font set last. Antialiasing and pictures also look for a graphics
 * context behind the device context. The page font factor is computed on the bare context and is
 * meant for the canvas constructor.
 */
#include "plot/plot_canvas.h"

#include <wx/dc.h>
#include <wx/font.h>
#include <wx/pen.h>
#include <wx/brush.h>
#include <wx/dcgraph.h>
#include <wx/dcscreen.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/bitmap.h>

#include <algorithm>

namespace kordal::plot {
namespace {

wxColour ToWx(Colour c) { return wxColour(c.red, c.green, c.blue, c.alpha); }

// Codes other than 93 and 94 give upright text, so an unknown style still draws.
wxFontStyle FontStyleOf(int style) {
  switch (style) {
    case 93: return wxFONTSTYLE_ITALIC;
    case 94: return wxFONTSTYLE_SLANT;
    default: return wxFONTSTYLE_NORMAL;
  }
}

}  // namespace

void DcCanvas::Polyline(const wxPoint* points, int count) {
  if (points && count > 1) dc_.DrawLines(count, points);
}

void DcCanvas::Line(int x1, int y1, int x2, int y2) { dc_.DrawLine(x1, y1, x2, y2); }

// A negative width becomes 0. The pen is created solid because line-style codes such as 120 are
// not toolkit pen styles; SetPenStyleFromCode applies them afterwards.
void DcCanvas::SetPen(const CanvasPen& pen) {
  wxPen p(ToWx(pen.colour), std::max(pen.width, 0), wxPENSTYLE_SOLID);
  SetPenStyleFromCode(&p, pen.style);
  if (pen.bevel) p.SetJoin(wxJOIN_BEVEL);
  dc_.SetPen(p);
}

void DcCanvas::SetBrush(const CanvasBrush& brush) {
  // Just these values may be cast to the toolkit's enum; another style code paints solid.
  const bool toolkit_style = brush.style == wxBRUSHSTYLE_SOLID || brush.style == wxBRUSHSTYLE_TRANSPARENT ||
                             (brush.style >= wxBRUSHSTYLE_FIRST_HATCH && brush.style <= wxBRUSHSTYLE_LAST_HATCH);
  dc_.SetBrush(
      wxBrush(ToWx(brush.colour), toolkit_style ? static_cast<wxBrushStyle>(brush.style) : wxBRUSHSTYLE_SOLID));
}

void DcCanvas::SetFont(const FontDescription& font) {
  // The size is raised to 1 before scaling, so size 0 at a font scale of 2.5 gives 2.5 points.
  wxFontInfo info(std::max(font.point_size, 1) * font_scale_);
  info.FaceName(wxString::FromUTF8(font.face)).Style(FontStyleOf(font.style));
  wxFont f(info);
  // The toolkit accepts numeric weights from 1 to 1000; a weight of 0 becomes 1.
  f.SetNumericWeight(std::clamp(font.weight, 1, 1000));
  dc_.SetFont(f);
}

void DcCanvas::SetTextForeground(Colour colour) { dc_.SetTextForeground(ToWx(colour)); }

void DcCanvas::SetTextBackground(Colour colour) { dc_.SetTextBackground(ToWx(colour)); }

void DcCanvas::SetBackground(Colour colour) { dc_.SetBackground(wxBrush(ToWx(colour), wxBRUSHSTYLE_SOLID)); }

void DcCanvas::SetTransparentText(bool transparent) {
  dc_.SetBackgroundMode(transparent ? wxBRUSHSTYLE_TRANSPARENT : wxBRUSHSTYLE_SOLID);
}

void DcCanvas::SetClippingRegion(int x, int y, int width, int height) { dc_.SetClippingRegion(x, y, width, height); }

void DcCanvas::DestroyClippingRegion() { dc_.DestroyClippingRegion(); }

void DcCanvas::Clear() { dc_.Clear(); }

void DcCanvas::DeselectTools() {
  dc_.SetPen(wxNullPen);
  dc_.SetBrush(wxNullBrush);
  dc_.SetFont(wxNullFont);
}

void DcCanvas::Rectangle(int x, int y, int width, int height) { dc_.DrawRectangle(x, y, width, height); }

void DcCanvas::Polygon(const wxPoint* points, int count) {
  if (points && count > 0) dc_.DrawPolygon(count, points, 0, 0, wxODDEVEN_RULE);
}

void DcCanvas::Circle(int x, int y, int radius) { dc_.DrawCircle(x, y, radius); }

void DcCanvas::Text(const std::string& text, int x, int y) { dc_.DrawText(wxString::FromUTF8(text), x, y); }

void DcCanvas::RotatedText(const std::string& text, int x, int y, double degrees) {
  dc_.DrawRotatedText(wxString::FromUTF8(text), x, y, degrees);
}

TextSize DcCanvas::TextExtent(const std::string& text) {
  if (!dc_.IsOk()) return {};
  const wxSize size = dc_.GetTextExtent(wxString::FromUTF8(text));
  return {size.x, size.y};
}

bool DcCanvas::IsOk() const { return dc_.IsOk(); }

TextSize DcCanvas::Size() const {
  if (!dc_.IsOk()) return {};
  const wxSize size = dc_.GetSize();
  return {size.x, size.y};
}

void DcCanvas::SetAntialiasing(bool on) {
  auto* gcdc = dynamic_cast<wxGCDC*>(&dc_);
  if (!gcdc || !gcdc->GetGraphicsContext()) return;
  gcdc->GetGraphicsContext()->SetAntialiasMode(on ? wxANTIALIAS_DEFAULT : wxANTIALIAS_NONE);
}

// `rgb` must hold width * height * 3 bytes without row padding (24 bytes for 4 x 2) and stay valid
// until the call returns.
void DcCanvas::DrawRgbImage(const uint8_t* rgb, int width, int height, int x, int y) {
  if (!rgb || width < 1 || height < 1 || !dc_.IsOk()) return;
  // The image borrows the caller's bytes; nothing is copied until the surface takes it.
  wxImage image(width, height, const_cast<unsigned char*>(rgb), true);
  auto* gcdc = dynamic_cast<wxGCDC*>(&dc_);
  if (gcdc && gcdc->GetGraphicsContext()) {
    // Through the graphics context the renderer thread never makes a toolkit bitmap.
    wxGraphicsContext* gc = gcdc->GetGraphicsContext();
    gc->DrawBitmap(gc->CreateBitmapFromImage(image), x, y, width, height);
    return;
  }
  dc_.DrawBitmap(wxBitmap(image), x, y, false);
}

// The large probe size keeps the rounding of whole-unit text heights small. With a screen height
// of 192 pixels at 96 per inch the text is 2 inches tall, which is 508 units at 254 per inch; if
// the page measures 127 units, the factor is 4.
double PageFontScale(wxDC& dc, double units_per_inch) {
  const wxFont probe(wxFontInfo(100));
  dc.SetFont(probe);
  const int on_page = dc.GetCharHeight();
  wxScreenDC screen;
  screen.SetFont(probe);
  const int ppi = screen.GetPPI().y;
  if (on_page < 1 || ppi < 1 || screen.GetCharHeight() < 1) return 1.0;
  return screen.GetCharHeight() * units_per_inch / ppi / on_page;
}

}  // namespace kordal::plot
