#pragma once
// A canvas straight on a graphics context of the widget library's default renderer (cairo
// on GTK), without a device context. The diagram's renderer thread draws through it: a
// device context, even a wxGCDC, copies the toolkit's shared stock pens, brushes, fonts and
// colours when it is made, and their reference counts are not atomic, so a device context
// made off the GUI thread corrupts them while the GUI thread paints. A graphics context on
// an image touches nothing shared; Pango gives each thread its own font map.
//
// Threads: one thread at a time, the one that holds the diagram's plot mutex. Failures:
// none; a null context draws nothing and measures text as 0 x 0.
#include <wx/font.h>
#include <wx/graphics.h>

#include <vector>

#include "plot/plot_canvas.h"

namespace kordal::plot {

class GraphicsCanvas : public PlotCanvas {
 public:
  // `gc` (not owned, may be null) covers width x height device pixels.
  GraphicsCanvas(wxGraphicsContext* gc, int width, int height, double dpi_scale);

  void Polyline(const wxPoint* points, int count) override;
  void Line(int x1, int y1, int x2, int y2) override;
  void SetPen(const CanvasPen& pen) override;
  void SetBrush(const CanvasBrush& brush) override;
  void SetFont(const FontDescription& font) override;
  void SetTextForeground(Colour colour) override;
  void SetTextBackground(Colour colour) override { text_background_ = colour; }
  void SetBackground(Colour colour) override { background_ = colour; }
  void SetTransparentText(bool transparent) override { transparent_text_ = transparent; }
  void SetClippingRegion(int x, int y, int width, int height) override;
  void DestroyClippingRegion() override;
  void Clear() override;
  void DeselectTools() override;
  void Rectangle(int x, int y, int width, int height) override;
  void Polygon(const wxPoint* points, int count) override;
  void Circle(int x, int y, int radius) override;
  void Text(const std::string& text, int x, int y) override;
  void RotatedText(const std::string& text, int x, int y, double degrees) override;
  TextSize TextExtent(const std::string& text) override;
  double DpiScale() const override { return dpi_scale_; }
  bool IsOk() const override { return gc_ != nullptr; }
  TextSize Size() const override { return {width_, height_}; }
  void SetAntialiasing(bool on) override;
  void DrawRgbImage(const uint8_t* rgb, int width, int height, int x, int y) override;

 private:
  // The points as the context takes them, kept between calls so that drawing allocates
  // nothing once the array has grown.
  const wxPoint2DDouble* Points(const wxPoint* points, int count);
  void ApplyFont();

  wxGraphicsContext* gc_;
  int width_;
  int height_;
  double dpi_scale_;
  bool stroking_ = true;  // the pen draws (not transparent)
  wxGraphicsBrush brush_;  // the selected brush, which a clear keeps
  Colour text_foreground_{0, 0, 0};
  Colour text_background_{255, 255, 255};
  Colour background_{255, 255, 255};
  bool transparent_text_ = true;
  wxFont font_;
  std::vector<wxPoint2DDouble> path_;
};

}  // namespace kordal::plot
