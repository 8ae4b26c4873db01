#pragma once
// The surface a diagram draws on. Every drawing routine of the plot widget (axes, markers,
// traces, cursors, the read-out box) draws through this interface, so the same code paints
// on the window through a device context, on the printer or an image, and into a recorder
// that tests read back. It extends the trace canvas of util/gui/drawing.h, so DrawTrace
// runs on it unchanged.
//
// Pens, brushes and fonts are plain values in the program's own colours and style codes:
// the pen style is a line-style code (100 solid, 106 none, 101..105 and 120..134 dashes,
// applied through SetPenStyleFromCode), the brush style a toolkit brush style (100 solid,
// 106 transparent, the hatch styles). Text is UTF-8.
//
// Threads: a canvas is used by one thread at a time, the one that holds the diagram's
// plot mutex. Failures: none of the calls fails; a canvas without a valid surface draws
// nothing and measures text as 0 x 0.
#include <cstdint>
#include <string>

#include "diagram/diagram_style.h"
#include "util/gui/drawing.h"
#include "util/trace_style.h"

class wxDC;

namespace kordal::plot {

inline constexpr int kPenStyleSolid = 100;
inline constexpr int kPenStyleTransparent = 106;
inline constexpr int kBrushStyleSolid = 100;
inline constexpr int kBrushStyleTransparent = 106;

struct CanvasPen {
  Colour colour{0, 0, 0};
  int width = 1;
  int style = kPenStyleSolid;  // line-style code
  bool bevel = true;           // bevel joins
  friend bool operator==(const CanvasPen&, const CanvasPen&) = default;
};

struct CanvasBrush {
  Colour colour{0, 0, 0};
  int style = kBrushStyleSolid;
  friend bool operator==(const CanvasBrush&, const CanvasBrush&) = default;
};

struct TextSize {
  int width = 0;
  int height = 0;
};

class PlotCanvas : public kordal::gui::TraceCanvas {
 public:
  // Drawing tools; each stays selected until replaced.
  virtual void SetPen(const CanvasPen& pen) = 0;
  virtual void SetBrush(const CanvasBrush& brush) = 0;
  // A point size below 1 is taken as 1.
  virtual void SetFont(const FontDescription& font) = 0;
  virtual void SetTextForeground(Colour colour) = 0;
  virtual void SetTextBackground(Colour colour) = 0;
  // The colour Clear fills with.
  virtual void SetBackground(Colour colour) = 0;
  // True: text is drawn without filling its box.
  virtual void SetTransparentText(bool transparent) = 0;
  virtual void SetClippingRegion(int x, int y, int width, int height) = 0;
  virtual void DestroyClippingRegion() = 0;
  // Fills the whole surface with the background colour.
  virtual void Clear() = 0;
  // Selects the toolkit's null pen, brush and font, releasing the diagram's own.
  virtual void DeselectTools() = 0;

  // Shapes in the current pen, filled with the current brush.
  virtual void Rectangle(int x, int y, int width, int height) = 0;
  // Filled with the odd-even rule.
  virtual void Polygon(const wxPoint* points, int count) = 0;
  virtual void Circle(int x, int y, int radius) = 0;
  // Text in the current font with its top-left corner at (x, y).
  virtual void Text(const std::string& text, int x, int y) = 0;
  // Text turned counter-clockwise by `degrees` about (x, y).
  virtual void RotatedText(const std::string& text, int x, int y, double degrees) = 0;
  // The extent of `text` in the current font, in device pixels.
  virtual TextSize TextExtent(const std::string& text) = 0;
  // Device pixels per device-independent pixel of the window drawn for (1 at 96 dpi).
  virtual double DpiScale() const = 0;

  // False when the surface cannot be drawn on (printing then does nothing).
  virtual bool IsOk() const { return true; }
  // The whole surface in device pixels.
  virtual TextSize Size() const { return {}; }
  // Anti-aliased drawing on or off where the surface draws through a graphics context;
  // plain device contexts ignore it.
  virtual void SetAntialiasing(bool /*on*/) {}
  // A 24-bit picture (rows top-down, bytes red, green, blue) with its top-left at (x, y),
  // unscaled and without a mask. Nothing for a null picture or an empty size.
  virtual void DrawRgbImage(const uint8_t* /*rgb*/, int /*width*/, int /*height*/, int /*x*/, int /*y*/) {}
};

// Draws on a device context of the widget library: a window, memory, printer or
// metafile context, or a graphics-context wrapper (wxGCDC) for anti-aliased drawing. The
// context must outlive the canvas. `dpi_scale` is the window's GetDPIScaleFactor;
// `font_scale` multiplies every font's point size (a printer's page, whose context sizes
// fonts apart from its mapping: PageFontScale).
class DcCanvas : public PlotCanvas {
 public:
  explicit DcCanvas(wxDC& dc, double dpi_scale = 1.0, double font_scale = 1.0)
      : dc_(dc), dpi_scale_(dpi_scale), font_scale_(font_scale) {}

  void Polyline(const wxPoint* points, int count) override;
  void Line(int x1, int y1, int x2, int y2) override;
  void SetPen(const CanvasPen& pen) override;
  void SetBrush(const CanvasBrush& brush) override;
  void SetFont(const FontDescription& font) override;
  void SetTextForeground(Colour colour) override;
  void SetTextBackground(Colour colour) override;
  void SetBackground(Colour colour) override;
  void SetTransparentText(bool transparent) override;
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
  bool IsOk() const override;
  TextSize Size() const override;
  void SetAntialiasing(bool on) override;
  void DrawRgbImage(const uint8_t* rgb, int width, int height, int x, int y) override;

  wxDC& Dc() { return dc_; }

 private:
  wxDC& dc_;
  double dpi_scale_;
  double font_scale_;
};

// The factor by which fonts on a device context whose logical unit is 1/`units_per_inch` inch
// (a page mapped in tenths of a millimetre: 254) must be asked for larger than their point
// size, so that a text comes out as tall there as a point size means (the screen's text of
// that size, measured in inches). 1 where either context cannot measure text. The context's
// mapping and user scale must be set first; its font is left changed.
double PageFontScale(wxDC& dc, double units_per_inch);

}  // namespace kordal::plot
