#include "plot/graphics_canvas.h"

#include <wx/brush.h>
#include <wx/image.h>
#include <wx/pen.h>

#include <algorithm>
#include <cmath>

#include "util/gui/drawing.h"

namespace kordal::plot {
namespace {

wxColour ToWx(Colour c) { return wxColour(c.red, c.green, c.blue, c.alpha); }

wxFontStyle FontStyleOf(int style) {
  switch (style) {
    case 93: return wxFONTSTYLE_ITALIC;
    case 94: return wxFONTSTYLE_SLANT;
    default: return wxFONTSTYLE_NORMAL;
  }
}

}  // namespace

GraphicsCanvas::GraphicsCanvas(wxGraphicsContext* gc, int width, int height, double dpi_scale)
    : gc_(gc), width_(width), height_(height), dpi_scale_(dpi_scale) {
  // Lines of odd width on whole pixels, as the device contexts draw them.
  if (gc_) gc_->EnableOffset(true);
}

const wxPoint2DDouble* GraphicsCanvas::Points(const wxPoint* points, int count) {
  if (path_.size() < static_cast<std::size_t>(count)) path_.resize(count);
  for (int i = 0; i < count; ++i) path_[i] = wxPoint2DDouble(points[i].x, points[i].y);
  return path_.data();
}

void GraphicsCanvas::Polyline(const wxPoint* points, int count) {
  if (!gc_ || !points || count < 2 || !stroking_) return;
  gc_->StrokeLines(count, Points(points, count));
}

void GraphicsCanvas::Line(int x1, int y1, int x2, int y2) {
  if (gc_ && stroking_) gc_->StrokeLine(x1, y1, x2, y2);
}

void GraphicsCanvas::SetPen(const CanvasPen& pen) {
  if (!gc_) return;
  wxPen p(ToWx(pen.colour), std::max(pen.width, 0), wxPENSTYLE_SOLID);
  SetPenStyleFromCode(&p, pen.style);
  if (pen.bevel) p.SetJoin(wxJOIN_BEVEL);
  stroking_ = p.GetStyle() != wxPENSTYLE_TRANSPARENT;
  gc_->SetPen(p);
}

void GraphicsCanvas::SetBrush(const CanvasBrush& brush) {
  if (!gc_) return;
  const bool toolkit_style = brush.style == wxBRUSHSTYLE_SOLID || brush.style == wxBRUSHSTYLE_TRANSPARENT ||
                             (brush.style >= wxBRUSHSTYLE_FIRST_HATCH && brush.style <= wxBRUSHSTYLE_LAST_HATCH);
  brush_ = gc_->CreateBrush(
      wxBrush(ToWx(brush.colour), toolkit_style ? static_cast<wxBrushStyle>(brush.style) : wxBRUSHSTYLE_SOLID));
  gc_->SetBrush(brush_);
}

void GraphicsCanvas::SetFont(const FontDescription& font) {
  wxFontInfo info(std::max(font.point_size, 1));
  info.FaceName(wxString::FromUTF8(font.face)).Style(FontStyleOf(font.style));
  font_ = wxFont(info);
  font_.SetNumericWeight(std::clamp(font.weight, 1, 1000));
  ApplyFont();
}

void GraphicsCanvas::SetTextForeground(Colour colour) {
  text_foreground_ = colour;
  ApplyFont();
}

void GraphicsCanvas::ApplyFont() {
  if (gc_ && font_.IsOk()) gc_->SetFont(font_, ToWx(text_foreground_));
}

void GraphicsCanvas::SetClippingRegion(int x, int y, int width, int height) {
  if (!gc_) return;
  gc_->ResetClip();
  gc_->Clip(x, y, width, height);
}

void GraphicsCanvas::DestroyClippingRegion() {
  if (gc_) gc_->ResetClip();
}

void GraphicsCanvas::Clear() {
  if (!gc_) return;
  const wxCompositionMode mode = gc_->GetCompositionMode();
  gc_->SetCompositionMode(wxCOMPOSITION_SOURCE);
  gc_->SetBrush(wxBrush(ToWx(background_), wxBRUSHSTYLE_SOLID));
  gc_->SetPen(wxNullGraphicsPen);
  gc_->DrawRectangle(0, 0, width_, height_);
  gc_->SetCompositionMode(mode);
  // As on a device context, clearing leaves the selected brush (the plot area's fill is
  // selected before the clear); the pen is the caller's to select again.
  gc_->SetBrush(brush_);
  stroking_ = false;
}

void GraphicsCanvas::DeselectTools() {
  if (!gc_) return;
  gc_->SetPen(wxNullGraphicsPen);
  brush_ = wxNullGraphicsBrush;
  gc_->SetBrush(brush_);
  gc_->SetFont(wxNullGraphicsFont);
  stroking_ = false;
  font_ = wxFont();
}

void GraphicsCanvas::Rectangle(int x, int y, int width, int height) {
  if (!gc_ || width == 0 || height == 0) return;
  // As on a device context, the outline lies inside the width x height box.
  if (stroking_)
    gc_->DrawRectangle(x, y, width - 1, height - 1);
  else
    gc_->DrawRectangle(x, y, width, height);
}

void GraphicsCanvas::Polygon(const wxPoint* points, int count) {
  if (!gc_ || !points || count < 1) return;
  wxGraphicsPath path = gc_->CreatePath();
  path.MoveToPoint(points[0].x, points[0].y);
  for (int i = 1; i < count; ++i) path.AddLineToPoint(points[i].x, points[i].y);
  path.CloseSubpath();
  gc_->DrawPath(path, wxODDEVEN_RULE);
}

void GraphicsCanvas::Circle(int x, int y, int radius) {
  if (gc_) gc_->DrawEllipse(x - radius, y - radius, 2.0 * radius, 2.0 * radius);
}

void GraphicsCanvas::Text(const std::string& text, int x, int y) {
  if (!gc_ || !font_.IsOk()) return;
  const wxString s = wxString::FromUTF8(text);
  if (transparent_text_)
    gc_->DrawText(s, x, y);
  else
    gc_->DrawText(s, x, y, gc_->CreateBrush(wxBrush(ToWx(text_background_))));
}

void GraphicsCanvas::RotatedText(const std::string& text, int x, int y, double degrees) {
  if (!gc_ || !font_.IsOk()) return;
  gc_->DrawText(wxString::FromUTF8(text), x, y, degrees * M_PI / 180.0);
}

TextSize GraphicsCanvas::TextExtent(const std::string& text) {
  if (!gc_ || !font_.IsOk()) return {};
  double w = 0, h = 0;
  gc_->GetTextExtent(wxString::FromUTF8(text), &w, &h);
  return {static_cast<int>(std::lround(w)), static_cast<int>(std::lround(h))};
}

void GraphicsCanvas::SetAntialiasing(bool on) {
  if (gc_) gc_->SetAntialiasMode(on ? wxANTIALIAS_DEFAULT : wxANTIALIAS_NONE);
}

void GraphicsCanvas::DrawRgbImage(const uint8_t* rgb, int width, int height, int x, int y) {
  if (!gc_ || !rgb || width < 1 || height < 1) return;
  // The image borrows the caller's bytes; the surface copies them.
  wxImage image(width, height, const_cast<unsigned char*>(rgb), true);
  gc_->DrawBitmap(gc_->CreateBitmapFromImage(image), x, y, width, height);
}

}  // namespace kordal::plot
