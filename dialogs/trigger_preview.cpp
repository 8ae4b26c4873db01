#include "dialogs/trigger_preview.h"

#include <wx/dcbuffer.h>
#include <wx/graphics.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "plot/graphics_canvas.h"

namespace kordal::dialogs {
namespace {

using kordal::plot::PlotCanvas;

constexpr Colour kToothColour{90, 90, 90};
constexpr Colour kEdgeColour{200, 0, 0};
constexpr Colour kMarkColour{0, 0, 200};

int MissingBeforeFirst(unsigned kind) {
  switch (kind) {
    case 3: return 1;
    case 4: return 2;
    case 10: return 3;
    default: return 0;
  }
}

// A point `radius` out from the centre at `degrees` clockwise from the top.
wxPoint Polar(int cx, int cy, double radius, double degrees) {
  const double rad = degrees * std::numbers::pi / 180.0;
  return {cx + static_cast<int>(std::lround(radius * std::sin(rad))),
          cy - static_cast<int>(std::lround(radius * std::cos(rad)))};
}

void SetPen(PlotCanvas& canvas, Colour colour, int width) {
  kordal::plot::CanvasPen pen;
  pen.colour = colour;
  pen.width = width;
  canvas.SetPen(pen);
}

void DrawTDCMark(PlotCanvas& canvas, wxPoint from, wxPoint to, wxPoint label) {
  SetPen(canvas, kMarkColour, 2);
  canvas.Line(from.x, from.y, to.x, to.y);
  FontDescription font;
  font.point_size = 9;
  canvas.SetFont(font);
  canvas.SetTransparentText(true);
  canvas.SetTextForeground(kMarkColour);
  canvas.Text("TDC", label.x, label.y);
}

}  // namespace

std::vector<bool> TeethPresent(int teeth, unsigned word) {
  std::vector<bool> present(std::max(teeth, 1), true);
  const int count = static_cast<int>(present.size());
  const unsigned kind = word & 0xFFFFu;
  if (kind == 11) std::fill(present.begin() + 1, present.end(), false);
  for (int i = 0; i < MissingBeforeFirst(kind) && i < count; ++i) present[count - 1 - i] = false;
  const int half = count / 2;
  if ((word & 0x10000u) != 0 && half > 0) present[half - 1] = false;
  if ((word & 0x20000u) != 0 && half > 1) present[half - 1] = present[half - 2] = false;
  return present;
}

void DrawTriggerWheel(PlotCanvas& canvas, const TriggerPreview& preview, int width, int height) {
  const int cx = width / 2, cy = height / 2;
  const double outer = std::max(std::min(width, height) / 2.0 - 18.0, 4.0), inner = outer * 0.85;
  const std::vector<bool> present = TeethPresent(preview.teeth, preview.word);
  const double pitch = 360.0 / static_cast<double>(present.size());
  SetPen(canvas, kToothColour, 1);
  canvas.SetBrush({kToothColour});
  canvas.Circle(cx, cy, static_cast<int>(inner));
  for (std::size_t i = 0; i < present.size(); ++i) {
    if (!present[i]) continue;
    const double start = static_cast<double>(i) * pitch, end = start + pitch / 2.0;
    const wxPoint tooth[4] = {Polar(cx, cy, inner, start), Polar(cx, cy, outer, start), Polar(cx, cy, outer, end),
                              Polar(cx, cy, inner, end)};
    SetPen(canvas, kToothColour, 1);
    canvas.Polygon(tooth, 4);
    const double edge = preview.falling ? end : start;
    const wxPoint a = Polar(cx, cy, inner, edge), b = Polar(cx, cy, outer, edge);
    SetPen(canvas, kEdgeColour, 1);
    canvas.Line(a.x, a.y, b.x, b.y);
  }
  const wxPoint label = Polar(cx, cy, outer + 12.0, preview.angle);
  DrawTDCMark(canvas, {cx, cy}, Polar(cx, cy, outer + 4.0, preview.angle), {label.x - 10, label.y - 7});
  // The gap's end, where the trigger falls.
  const wxPoint trigger = Polar(cx, cy, outer + 6.0, 0.0);
  SetPen(canvas, kEdgeColour, 2);
  canvas.Line(cx, cy - static_cast<int>(inner), trigger.x, trigger.y);
}

void DrawTriggerPattern(PlotCanvas& canvas, const TriggerPreview& preview, int width, int height) {
  const std::vector<bool> present = TeethPresent(preview.teeth, preview.word);
  const double pitch = static_cast<double>(std::max(width - 1, 1)) / static_cast<double>(present.size());
  const int high = 4, low = std::max(height - 5, high + 1);
  // A falling active edge draws the signal inverted, the tooth's edge then falling.
  const int tooth_level = preview.falling ? low : high, gap_level = preview.falling ? high : low;
  std::vector<wxPoint> points = {{0, gap_level}};
  for (std::size_t i = 0; i < present.size(); ++i) {
    if (!present[i]) continue;
    const int start = static_cast<int>(std::lround(static_cast<double>(i) * pitch));
    const int end = static_cast<int>(std::lround((static_cast<double>(i) + 0.5) * pitch));
    points.insert(points.end(), {{start, gap_level}, {start, tooth_level}, {end, tooth_level}, {end, gap_level}});
  }
  points.push_back({width - 1, gap_level});
  SetPen(canvas, kToothColour, 1);
  canvas.Polyline(points.data(), static_cast<int>(points.size()));
  const int x = static_cast<int>(std::lround(preview.angle / 360.0 * (width - 1)));
  DrawTDCMark(canvas, {x, 0}, {x, height}, {x + 3, 0});
}

}  // namespace kordal::dialogs

wxTriggerPreviewBase::wxTriggerPreviewBase(wxWindow* parent, wxWindowID id, int teeth, int word, double angle,
                                           const wxSize& minimum)
    : wxControl(parent, id, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE) {
  preview_ = {teeth, static_cast<unsigned>(word), angle, true};
  SetMinSize(minimum);
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &wxTriggerPreviewBase::OnPaint, this);
}

void wxTriggerPreviewBase::SetTeeth(int teeth) {
  preview_.teeth = teeth;
  Refresh();
}

void wxTriggerPreviewBase::SetWheelType(int word) {
  preview_.word = static_cast<unsigned>(word);
  Refresh();
}

void wxTriggerPreviewBase::SetAngle(double angle) {
  preview_.angle = angle;
  Refresh();
}

void wxTriggerPreviewBase::SetEdge(bool falling) {
  preview_.falling = falling;
  Refresh();
}

void wxTriggerPreviewBase::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  const wxSize size = GetClientSize();
  dc.SetBackground(wxBrush(GetParent()->GetBackgroundColour()));
  dc.Clear();
  if (!IsEnabled()) {
    dc.SetPen(*wxGREY_PEN);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(0, 0, size.x, size.y);
    return;
  }
  std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
  kordal::plot::GraphicsCanvas canvas(gc.get(), size.x, size.y, GetDPIScaleFactor());
  Draw(canvas, size.x, size.y);
}

wxTriggerWheel::wxTriggerWheel(wxWindow* parent, wxWindowID id, int teeth, int word, double angle)
    : wxTriggerPreviewBase(parent, id, teeth, word, angle, wxSize(100, 100)) {}

void wxTriggerWheel::Draw(kordal::plot::PlotCanvas& canvas, int width, int height) const {
  kordal::dialogs::DrawTriggerWheel(canvas, preview(), width, height);
}

wxTriggerPattern::wxTriggerPattern(wxWindow* parent, wxWindowID id, int teeth, int word, double angle)
    : wxTriggerPreviewBase(parent, id, teeth, word, angle, wxSize(100, 50)) {}

void wxTriggerPattern::Draw(kordal::plot::PlotCanvas& canvas, int width, int height) const {
  kordal::dialogs::DrawTriggerPattern(canvas, preview(), width, height);
}
