#pragma once
// A canvas that draws nothing and records every call, for tests: what was drawn, where,
// and with which pen, brush, font and text colour. Text is measured with a fixed-pitch
// model: every character is `char_width` pixels wide and every line `char_height` high
// (6 x 14 by default), scaled by nothing else, so layouts can be checked by hand.
//
// Threads: one thread at a time. Failures: none.
#include <string>
#include <vector>

#include "plot/plot_canvas.h"

namespace kordal::plot {

enum class CanvasOpKind {
  kPen,
  kBrush,
  kFont,
  kTextForeground,
  kTextBackground,
  kBackground,
  kTransparentText,
  kClip,
  kDestroyClip,
  kClear,
  kDeselect,
  kLine,
  kPolyline,
  kRectangle,
  kPolygon,
  kCircle,
  kText,
  kRotatedText,
  kAntialias,
  kImage,
};

// One recorded call. `points` holds the points of lines, polylines and polygons and the
// corner (or centre) of rectangles, circles and texts; `width`/`height` the size of a
// rectangle or clip, `radius` a circle's; the tools are those in force at the call.
struct CanvasOp {
  CanvasOpKind kind;
  std::vector<wxPoint> points;
  int width = 0;
  int height = 0;
  int radius = 0;
  double degrees = 0.0;
  std::string text;
  bool flag = false;
  CanvasPen pen;
  CanvasBrush brush;
  FontDescription font;
  Colour text_foreground;
  Colour colour;                // of a colour-setting call
  std::vector<uint8_t> pixels;  // an image's bytes, red, green, blue
};

class RecordingCanvas : public PlotCanvas {
 public:
  RecordingCanvas() = default;
  RecordingCanvas(int char_width, int char_height, double dpi_scale = 1.0)
      : char_width_(char_width), char_height_(char_height), dpi_scale_(dpi_scale) {}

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
  TextSize Size() const override { return size_; }
  void SetAntialiasing(bool on) override;
  void DrawRgbImage(const uint8_t* rgb, int width, int height, int x, int y) override;
  // The surface size that Size reports (0 x 0 until set).
  void SetSize(int width, int height) { size_ = {width, height}; }

  const std::vector<CanvasOp>& Ops() const { return ops_; }
  void Reset() { ops_.clear(); }
  // The recorded calls of one kind, in order.
  std::vector<CanvasOp> OpsOf(CanvasOpKind kind) const;
  // The texts drawn (plain and rotated), in order.
  std::vector<std::string> Texts() const;
  // The current tools.
  const CanvasPen& Pen() const { return pen_; }
  const CanvasBrush& Brush() const { return brush_; }

 private:
  CanvasOp& Record(CanvasOpKind kind);

  int char_width_ = 6;
  int char_height_ = 14;
  double dpi_scale_ = 1.0;
  TextSize size_;
  CanvasPen pen_;
  CanvasBrush brush_;
  FontDescription font_;
  Colour text_foreground_{0, 0, 0};
  std::vector<CanvasOp> ops_;
};

}  // namespace kordal::plot
