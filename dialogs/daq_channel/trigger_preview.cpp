#include "dialogs/daq_channel/trigger_preview.h"

#include <wx/dcbuffer.h>
#include <wx/graphics.h>
#include <wx/intl.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "dialogs/daq_channel/trigger_page_model.h"
#include "plot/graphics_canvas.h"
#include "util/gui/drawing.h"

namespace kordal::dialogs {
namespace {

using kordal::plot::CanvasBrush;
using kordal::plot::CanvasPen;
using kordal::plot::PlotCanvas;

// Pen styles: the toolkit's dotted and long-dashed lines.
constexpr int kDottedPen = 101;
constexpr int kLongDashPen = 102;
constexpr double kDegreesPerArcPoint = 2.0;

bool SingleToothCode(unsigned kind) { return kind == 2 || kind == 7 || kind == 9 || kind == 11 || kind == 12; }

void UsePen(PlotCanvas& canvas, Colour colour, int style) { canvas.SetPen(CanvasPen{colour, 1, style, true}); }

void ToothPen(PlotCanvas& canvas) { UsePen(canvas, kToothPenColour, kordal::plot::kPenStyleSolid); }

std::string TDCLabel() { return wxGetTranslation("TDC").utf8_string(); }

void SetLabelFont(PlotCanvas& canvas) {
  FontDescription font;
  font.point_size = 9;
  canvas.SetFont(font);
  canvas.SetTransparentText(true);
  canvas.SetTextForeground(kToothPenColour);
}

// ---- Pattern ----------------------------------------------------------------------------------

struct PatternFrame {
  int width, height, low, high;
  int X(double degrees) const { return static_cast<int>(width / 2 - degrees * width / 360.0); }
};

double IntoHalfTurns(double degrees) {
  while (degrees < -180.0) degrees += 360.0;
  while (degrees > 180.0) degrees -= 360.0;
  return degrees;
}

// One piece of the signal from a0 to a1, low or high; a piece across 180 degrees is drawn in
// two parts at the pattern's edges.
void Piece(PlotCanvas& canvas, const PatternFrame& f, double a0, double a1, bool high) {
  a0 = IntoHalfTurns(a0);
  a1 = IntoHalfTurns(a1);
  const int x0 = f.X(a0), x1 = f.X(a1);
  if (a0 <= a1) {
    if (!high) return canvas.Line(x0, f.low, x1, f.low);
    canvas.Line(x0, f.low, x0, f.high);
    canvas.Line(x1, f.low, x1, f.high);
    return canvas.Line(x0, f.high, x1, f.high);
  }
  const int xl = f.X(180.0), xr = f.X(-180.0);
  if (!high) {
    canvas.Line(x0, f.low, xl, f.low);
    return canvas.Line(xr, f.low, x1, f.low);
  }
  canvas.Line(x0, f.low, x0, f.high);
  canvas.Line(x0, f.high, xl, f.high);
  canvas.Line(x1, f.high, x1, f.low);
  canvas.Line(xr, f.high, x1, f.high);
}

void PatternSlots(PlotCanvas& canvas, const PatternFrame& f, const SlotLayout& layout, double s) {
  ToothPen(canvas);
  for (int i = 0; i < layout.slots - layout.missing; ++i) {
    if (layout.IsGap(i)) {
      Piece(canvas, f, s, s + layout.half, false);
      if (layout.outlined) {
        UsePen(canvas, kFaintPenColour, kDottedPen);
        Piece(canvas, f, s, s + layout.half, true);
        ToothPen(canvas);
      }
    } else {
      Piece(canvas, f, s, s + layout.half, true);
    }
    s += layout.half;
    Piece(canvas, f, s, s + layout.half, false);
    s += layout.half;
  }
  for (int i = 0; i < layout.missing; ++i) {
    Piece(canvas, f, s, s + layout.step, false);
    if (layout.outlined) {
      UsePen(canvas, kFaintPenColour, kDottedPen);
      Piece(canvas, f, s, s + layout.half, true);
      ToothPen(canvas);
    }
    s += layout.step;
  }
}

// ---- Wheel ------------------------------------------------------------------------------------

struct WheelFrame {
  int cx, cy;
};

// An arc of radius rho from a0 to a1 degrees (counter-clockwise from 3 o'clock) in `pen`, its
// sector from the centre filled with `brush` (none when transparent).
void Arc(PlotCanvas& canvas, const WheelFrame& f, int rho, double a0, double a1, const CanvasPen& pen,
         const CanvasBrush& brush) {
  const int steps = std::max(1, static_cast<int>(std::ceil(std::abs(a1 - a0) / kDegreesPerArcPoint)));
  std::vector<wxPoint> arc;
  for (int k = 0; k <= steps; ++k) {
    const double radians = (a0 + (a1 - a0) * k / steps) * std::numbers::pi / 180.0;
    arc.emplace_back(static_cast<int>(std::lround(f.cx + rho * std::cos(radians))),
                     static_cast<int>(std::lround(f.cy - rho * std::sin(radians))));
  }
  if (brush.style != kordal::plot::kBrushStyleTransparent) {
    std::vector<wxPoint> sector = {{f.cx, f.cy}};
    sector.insert(sector.end(), arc.begin(), arc.end());
    // Edged in the fill's colour, so that neighbouring sectors leave no seam between them.
    canvas.SetPen(CanvasPen{brush.colour, 1, kordal::plot::kPenStyleSolid, true});
    canvas.SetBrush(brush);
    canvas.Polygon(sector.data(), static_cast<int>(sector.size()));
  }
  canvas.SetPen(pen);
  canvas.Polyline(arc.data(), static_cast<int>(arc.size()));
}

struct WheelPens {
  PlotCanvas& canvas;
  const WheelFrame& frame;
  void Tooth(int rho, double a0, double a1) const {
    Arc(canvas, frame, rho, a0, a1, CanvasPen{kToothPenColour, 1, kordal::plot::kPenStyleSolid, true},
        CanvasBrush{{255, 255, 255}, kordal::plot::kBrushStyleSolid});
  }
  void Outline(int rho, double a0, double a1) const {
    Arc(canvas, frame, rho, a0, a1, CanvasPen{kFaintPenColour, 1, kLongDashPen, true},
        CanvasBrush{{255, 255, 255}, kordal::plot::kBrushStyleTransparent});
  }
};

void WheelSlots(const WheelPens& pens, const SlotLayout& layout, double s, int root, int tip) {
  for (int i = 0; i < layout.slots - layout.missing; ++i) {
    pens.Tooth(root, s, s + layout.half);
    s += layout.half;
    if (layout.IsGap(i)) {
      pens.Tooth(root, s, s + layout.half);
      if (layout.outlined) pens.Outline(tip, s, s + layout.half);
    } else {
      pens.Tooth(tip, s, s + layout.half);
    }
    s += layout.half;
  }
  for (int i = 0; i < layout.missing; ++i) {
    pens.Tooth(root, s, s + layout.step);
    s += layout.half;
    if (layout.outlined) pens.Outline(tip, s, s + layout.half);
    s += layout.half;
  }
  ToothPen(pens.canvas);
}

// The turning direction, on the side away from the mark.
void DirectionArrow(const WheelPens& pens, double angle, int r) {
  const int rho = static_cast<int>(0.5 * r);
  const bool right = angle < 180.0;
  const double at = right ? -45.0 : 135.0;
  pens.Tooth(rho, right ? -45.0 : 135.0, right ? 45.0 : 225.0);
  const double radians = at * std::numbers::pi / 180.0;
  const int px = static_cast<int>(pens.frame.cx + rho * std::cos(radians));
  const int py = static_cast<int>(pens.frame.cy - std::round(rho * std::sin(radians)));
  const double tip = 0.1 * r;
  const int across = static_cast<int>(right ? px + tip : px - tip);
  const int along = static_cast<int>(right ? py - tip : py + tip);
  pens.canvas.Line(px, py, across, py);
  pens.canvas.Line(px, py, px, along);
}

void RadialLine(PlotCanvas& canvas, const WheelFrame& f, int length, double degrees) {
  const wxPoint end = kordal::gui::RadialLineEnd(f.cx, f.cy, length, degrees);
  canvas.Line(f.cx, f.cy, end.x, end.y);
}

}  // namespace

bool SlotLayout::IsGap(int slot) const { return std::find(gaps.begin(), gaps.end(), slot) != gaps.end(); }

SlotLayout LayoutSlots(int teeth, unsigned word, int limit) {
  SlotLayout layout;
  const unsigned kind = word & 0xFFFFu;
  layout.slots = teeth;
  switch (kind) {
    case 3: layout.missing = 1; break;
    case 4: layout.missing = 2; break;
    case 10: layout.missing = 3; break;
    case 5:
      layout.slots = 4;
      layout.gaps[0] = 0;
      break;
    case 6:
      layout.slots = 8;
      layout.gaps[0] = 5;
      layout.gaps[1] = 7;
      break;
    case 8: layout.slots = 2; break;
    default:
      if (SingleToothCode(kind)) {
        layout.slots = 36;
        layout.missing = 35;
        layout.outlined = false;
      }
      break;
  }
  layout.slots = std::max(std::max(std::min(layout.slots, limit), 1), layout.missing);
  const int middle = layout.slots / 2;
  if ((word & kExtraSingleGapBit) != 0) {
    layout.gaps[0] = middle - 1;
  } else if ((word & kExtraDoubleGapBit) != 0) {
    layout.gaps = {middle - 2, middle - 1, middle + 1, middle + 2};
  }
  layout.step = 360.0 / layout.slots;
  layout.half = layout.step / 2.0;
  return layout;
}

double WrapToRevolution(double degrees) {
  while (degrees < 0.0) degrees += 360.0;
  while (degrees > 360.0) degrees -= 360.0;
  return degrees;
}

double PatternStartAngle(const SlotLayout& layout, double wrapped_angle, bool falling) {
  double start = layout.outlined ? wrapped_angle + (layout.missing + 2) * layout.step : wrapped_angle;
  if (!falling) start -= layout.half;
  return start;
}

double WheelStartAngle(const SlotLayout& layout, double angle, bool falling, unsigned word) {
  double start = 90.0 + angle - 2.0 * layout.step;
  if (!falling) start += layout.half;
  if (SingleToothCode(word & 0xFFFFu)) start += layout.step;
  return start;
}

bool DrawsMark(unsigned word) { return word != 1; }

void DrawTriggerPattern(PlotCanvas& canvas, const TriggerPreview& preview, int width, int height) {
  if (width <= 0 || height <= 0) return;
  const double angle = WrapToRevolution(preview.angle);
  const SlotLayout layout = LayoutSlots(preview.teeth, preview.word, width);
  SetLabelFont(canvas);
  const std::string label = TDCLabel();
  const kordal::plot::TextSize text = canvas.TextExtent(label);
  const double level = static_cast<double>(height - text.height) / height;
  const PatternFrame frame{width, height, static_cast<int>(height * level), static_cast<int>(height * (1.0 - level))};
  PatternSlots(canvas, frame, layout, PatternStartAngle(layout, angle, preview.falling));
  UsePen(canvas, kFaintPenColour, kLongDashPen);
  canvas.Line(width / 2, 0, width / 2, height);
  if (DrawsMark(preview.word)) {
    UsePen(canvas, kMarkPenColour, kLongDashPen);
    double mark = angle;
    if (mark < -180.0) mark += 360.0;
    if (mark > 180.0) mark -= 360.0;
    canvas.Line(frame.X(mark), 0, frame.X(mark), height);
  }
  canvas.Text(label, width / 2 - text.width / 2, height - text.height);
}

void DrawTriggerWheel(PlotCanvas& canvas, const TriggerPreview& preview, int width, int height) {
  if (width <= 0 || height <= 0) return;
  const int r = width > height ? height / 2 : width / 2;
  const WheelFrame frame{width / 2, height / 2};
  const SlotLayout layout = LayoutSlots(preview.teeth, preview.word, static_cast<int>(2.0 * std::numbers::pi * r));
  const int root = static_cast<int>(0.8 * r), tip = static_cast<int>(0.9 * r);
  const WheelPens pens{canvas, frame};
  WheelSlots(pens, layout, WheelStartAngle(layout, preview.angle, preview.falling, preview.word), root, tip);
  DirectionArrow(pens, preview.angle, r);
  UsePen(canvas, kFaintPenColour, kLongDashPen);
  RadialLine(canvas, frame, tip, 90.0);
  if (DrawsMark(preview.word)) {
    UsePen(canvas, kMarkPenColour, kLongDashPen);
    RadialLine(canvas, frame, tip, 90.0 + preview.angle);
  }
  SetLabelFont(canvas);
  const std::string label = TDCLabel();
  const kordal::plot::TextSize text = canvas.TextExtent(label);
  canvas.Text(label, frame.cx - text.width / 2, static_cast<int>(frame.cy - 0.7 * r - text.height / 2));
}

}  // namespace kordal::dialogs

wxTriggerPreviewBase::wxTriggerPreviewBase(wxWindow* parent, wxWindowID id, int teeth, int word, double angle,
                                           const wxSize& minimum)
    : wxControl(parent, id, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE) {
  preview_ = {teeth, static_cast<unsigned>(word), angle, true};
  SetMinSize(minimum);
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &wxTriggerPreviewBase::OnPaint, this);
  Bind(wxEVT_SIZE, &wxTriggerPreviewBase::OnSize, this);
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

void wxTriggerPreviewBase::OnSize(wxSizeEvent& event) {
  Refresh();
  event.Skip();
}

void wxTriggerPreviewBase::OnPaint(wxPaintEvent&) {
  wxAutoBufferedPaintDC dc(this);
  Render(dc);
}

void wxTriggerPreviewBase::Render(wxDC& dc) const {
  const wxSize size = GetClientSize();
  dc.SetBackground(wxBrush(GetParent()->GetBackgroundColour()));
  dc.Clear();
  if (!IsEnabled()) {
    dc.SetPen(*wxLIGHT_GREY_PEN);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(0, 0, size.x, size.y);
    return;
  }
  std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::CreateFromUnknownDC(dc));
  kordal::plot::GraphicsCanvas canvas(gc.get(), size.x, size.y, GetDPIScaleFactor());
  canvas.SetAntialiasing(false);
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
