#include "plot/recording_canvas.h"

namespace kordal::plot {

CanvasOp& RecordingCanvas::Record(CanvasOpKind kind) {
  CanvasOp& op = ops_.emplace_back();
  op.kind = kind;
  op.pen = pen_;
  op.brush = brush_;
  op.font = font_;
  op.text_foreground = text_foreground_;
  return op;
}

void RecordingCanvas::Polyline(const wxPoint* points, int count) {
  if (!points || count < 1) return;
  Record(CanvasOpKind::kPolyline).points.assign(points, points + count);
}

void RecordingCanvas::Line(int x1, int y1, int x2, int y2) {
  Record(CanvasOpKind::kLine).points = {wxPoint(x1, y1), wxPoint(x2, y2)};
}

void RecordingCanvas::SetPen(const CanvasPen& pen) {
  pen_ = pen;
  Record(CanvasOpKind::kPen);
}

void RecordingCanvas::SetBrush(const CanvasBrush& brush) {
  brush_ = brush;
  Record(CanvasOpKind::kBrush);
}

void RecordingCanvas::SetFont(const FontDescription& font) {
  font_ = font;
  Record(CanvasOpKind::kFont);
}

void RecordingCanvas::SetTextForeground(Colour colour) {
  text_foreground_ = colour;
  Record(CanvasOpKind::kTextForeground).colour = colour;
}

void RecordingCanvas::SetTextBackground(Colour colour) { Record(CanvasOpKind::kTextBackground).colour = colour; }

void RecordingCanvas::SetBackground(Colour colour) { Record(CanvasOpKind::kBackground).colour = colour; }

void RecordingCanvas::SetTransparentText(bool transparent) {
  Record(CanvasOpKind::kTransparentText).flag = transparent;
}

void RecordingCanvas::SetClippingRegion(int x, int y, int width, int height) {
  CanvasOp& op = Record(CanvasOpKind::kClip);
  op.points = {wxPoint(x, y)};
  op.width = width;
  op.height = height;
}

void RecordingCanvas::DestroyClippingRegion() { Record(CanvasOpKind::kDestroyClip); }

void RecordingCanvas::Clear() { Record(CanvasOpKind::kClear); }

void RecordingCanvas::DeselectTools() {
  pen_ = CanvasPen{};
  brush_ = CanvasBrush{};
  Record(CanvasOpKind::kDeselect);
}

void RecordingCanvas::Rectangle(int x, int y, int width, int height) {
  CanvasOp& op = Record(CanvasOpKind::kRectangle);
  op.points = {wxPoint(x, y)};
  op.width = width;
  op.height = height;
}

void RecordingCanvas::Polygon(const wxPoint* points, int count) {
  if (!points || count < 1) return;
  Record(CanvasOpKind::kPolygon).points.assign(points, points + count);
}

void RecordingCanvas::Circle(int x, int y, int radius) {
  CanvasOp& op = Record(CanvasOpKind::kCircle);
  op.points = {wxPoint(x, y)};
  op.radius = radius;
}

void RecordingCanvas::Text(const std::string& text, int x, int y) {
  CanvasOp& op = Record(CanvasOpKind::kText);
  op.points = {wxPoint(x, y)};
  op.text = text;
}

void RecordingCanvas::RotatedText(const std::string& text, int x, int y, double degrees) {
  CanvasOp& op = Record(CanvasOpKind::kRotatedText);
  op.points = {wxPoint(x, y)};
  op.text = text;
  op.degrees = degrees;
}

TextSize RecordingCanvas::TextExtent(const std::string& text) {
  // Counts code points, so that a UTF-8 label measures as many characters as it shows.
  int characters = 0;
  for (unsigned char c : text) characters += (c & 0xC0) != 0x80;
  return {characters * char_width_, char_height_};
}

std::vector<CanvasOp> RecordingCanvas::OpsOf(CanvasOpKind kind) const {
  std::vector<CanvasOp> result;
  for (const CanvasOp& op : ops_)
    if (op.kind == kind) result.push_back(op);
  return result;
}

std::vector<std::string> RecordingCanvas::Texts() const {
  std::vector<std::string> result;
  for (const CanvasOp& op : ops_)
    if (op.kind == CanvasOpKind::kText || op.kind == CanvasOpKind::kRotatedText) result.push_back(op.text);
  return result;
}

void RecordingCanvas::SetAntialiasing(bool on) { Record(CanvasOpKind::kAntialias).flag = on; }

void RecordingCanvas::DrawRgbImage(const uint8_t* rgb, int width, int height, int x, int y) {
  if (!rgb || width < 1 || height < 1) return;
  CanvasOp& op = Record(CanvasOpKind::kImage);
  op.points = {wxPoint(x, y)};
  op.width = width;
  op.height = height;
  op.pixels.assign(rgb, rgb + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
}

}  // namespace kordal::plot
