#include "util/gui/drawing.h"

#include <wx/dc.h>
#include <wx/gdicmn.h>
#include <wx/pen.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>

namespace kordal::gui {
namespace {

constexpr int kFirstDashCode = 120;
constexpr int kLastDashCode = 134;

// Segment count, then up to ten lengths. Static storage: the toolkit's pen keeps a pointer
// to the dashes it is given rather than a copy.
constexpr wxDash kLineStyleDashes[15][11] = {
    {2, 2, 2},
    {2, 8, 3},
    {4, 8, 3, 2, 3},
    {2, 16, 3},
    {4, 16, 3, 2, 3},
    {4, 16, 3, 8, 3},
    {6, 8, 3, 2, 2, 2, 3},
    {6, 16, 3, 2, 2, 2, 3},
    {8, 16, 3, 16, 3, 2, 2, 2, 3},
    {6, 16, 3, 3, 2, 3, 0},
    {8, 8, 3, 2, 2, 2, 2, 2, 3},
    {8, 16, 3, 2, 2, 2, 2, 2, 3},
    {6, 8, 3, 8, 3, 2, 3},
    {8, 8, 3, 8, 3, 2, 2, 2, 3},
    {10, 8, 3, 8, 3, 8, 3, 2, 2, 2, 3},
};

bool IsDashCode(int code) { return code >= kFirstDashCode && code <= kLastDashCode; }

void DrawSparse(TraceCanvas& canvas, const wxPoint* points, int m, bool stepped, TraceScratch& scratch) {
  if (!stepped) {
    canvas.Polyline(points, m);
    return;
  }
  std::vector<wxPoint>& steps = scratch.steps;
  steps.clear();
  steps.reserve(2 * static_cast<std::size_t>(m) - 1);
  steps.push_back(points[0]);
  for (int k = 1; k < m; ++k) {
    steps.emplace_back(points[k].x, points[k - 1].y);
    steps.push_back(points[k]);
  }
  canvas.Polyline(steps.data(), static_cast<int>(steps.size()));
}

// One min-max span per pixel column; columns without a point take the span before them.
void DrawDense(TraceCanvas& canvas, const wxPoint* points, int m, int w, const PlotArea& area, const DashMask& mask,
               TraceScratch& scratch) {
  const int f = points[0].x;
  std::vector<int>& low = scratch.low;
  std::vector<int>& high = scratch.high;
  low.assign(w, 0x7F7F7F7F);
  high.assign(w, 0);
  int last = 0;
  for (int k = 0; k < m; ++k) {
    const long long c = static_cast<long long>(points[k].x) - f;
    if (c > last + 1) {
      const int gap_end = static_cast<int>(std::min<long long>(c, w));
      for (int g = last + 1; g < gap_end; ++g) {
        low[g] = low[last];
        high[g] = high[last];
      }
      last = std::max(last, gap_end - 1);
    }
    if (c >= w) continue;
    const int column = static_cast<int>(std::max<long long>(c, 0));
    low[column] = std::min(low[column], points[k].y);
    high[column] = std::max(high[column], points[k].y);
    last = std::max(last, column);
  }

  std::vector<wxPoint>& outline = scratch.outline;
  outline.clear();
  outline.reserve(2 * static_cast<std::size_t>(w));
  for (int c = 0; c < w; ++c) {
    if (low[c] <= high[c]) outline.emplace_back(f + c, low[c]);
    if (high[c] > low[c]) outline.emplace_back(f + c, high[c]);
  }
  if (!outline.empty()) canvas.Polyline(outline.data(), static_cast<int>(outline.size()));

  for (int c = 0; c < w; ++c) {
    if (c > 0) {  // join to the previous column so the envelope has no holes
      if (high[c] < low[c - 1])
        high[c] = low[c - 1];
      else if (low[c] > high[c - 1])
        low[c] = high[c - 1];
    }
    const bool dash_on = mask.empty() || mask[c % mask.size()];
    if (dash_on && high[c] >= area.y_min && low[c] <= area.y_max)
      canvas.Line(f + c, low[c], f + c, std::max(low[c], high[c]) + 1);
  }
}

std::mutex colour_map_mutex;
ColourMapLookup colour_map_lookup;

}  // namespace

void LookUpColour(int kind, double value, unsigned char& r, unsigned char& g, unsigned char& b) {
  ColourMapLookup lookup;
  {
    std::lock_guard lock(colour_map_mutex);
    lookup = colour_map_lookup;
  }
  value = std::clamp(value, 0.0, 1.0);
  if (lookup)
    lookup(kind, value, 1.0, 1.0, r, g, b);
  else
    HueSweep(value, 1.0, 1.0, r, g, b);
}

DashMask MakeDashMask(int pen_style, int pen_width, const std::vector<int>& user_dashes) {
  std::vector<int> lengths;
  switch (pen_style) {
    case wxPENSTYLE_DOT: lengths = {pen_width, pen_width}; break;
    case wxPENSTYLE_LONG_DASH: lengths = {19, 9}; break;
    case wxPENSTYLE_SHORT_DASH: lengths = {9, 6}; break;
    case wxPENSTYLE_DOT_DASH: lengths = {9, 6, 3, 3}; break;
    case wxPENSTYLE_USER_DASH: lengths = user_dashes; break;
    default: return {};
  }
  DashMask mask;
  for (std::size_t i = 0; i < lengths.size(); ++i) mask.insert(mask.end(), std::max(lengths[i], 0), i % 2 == 0);
  return mask;
}

DashMask DashMaskOfPen(const wxPen& pen) {
  if (!pen.IsOk()) return {};
  std::vector<int> dashes;
  if (pen.GetStyle() == wxPENSTYLE_USER_DASH) {
    wxDash* pen_dashes = nullptr;
    const int n = pen.GetDashes(&pen_dashes);
    if (pen_dashes) dashes.assign(pen_dashes, pen_dashes + n);
  }
  return MakeDashMask(pen.GetStyle(), pen.GetWidth(), dashes);
}

void DrawTrace(TraceCanvas& canvas, const wxPoint* points, int count, bool stepped, const PlotArea& area,
               const DashMask& mask) {
  TraceScratch scratch;
  DrawTrace(canvas, points, count, stepped, area, mask, scratch);
}

void DrawTrace(TraceCanvas& canvas, const wxPoint* points, int count, bool stepped, const PlotArea& area,
               const DashMask& mask, TraceScratch& scratch) {
  if (!points || count < 1) return;
  int i = 0;
  while (i < count && points[i].x < area.x_min) ++i;
  if (i == count) i = count - 1;
  int j = count - 1;
  while (j > 0 && points[j].x > area.x_max) --j;
  const int start = i > 0 ? i - 1 : i;
  const int end = j < count - 1 ? j + 1 : j;
  if (end <= start) return;

  const long long width = static_cast<long long>(points[end].x) - points[start].x + 1;
  if (width < 2) return;
  const int w = static_cast<int>(std::min<long long>(width, kMaxTraceColumns));
  const int m = end - start + 1;
  if (m < 2 * w)
    DrawSparse(canvas, points + start, m, stepped, scratch);
  else
    DrawDense(canvas, points + start, m, w, area, mask, scratch);
}

wxPoint RadialLineEnd(int x, int y, int length, double degrees) {
  const double a = degrees / 360.0 * 2.0 * std::numbers::pi;
  return {x + static_cast<int>(length * std::cos(a)), y - static_cast<int>(std::lround(length * std::sin(a)))};
}

int PixelsToLogical(int pixels, int map_mode, int dc_ppi_x, int screen_ppi_y) {
  if (screen_ppi_y == 0) return pixels;
  const long long p = pixels;
  switch (map_mode) {
    case wxMM_TEXT: return static_cast<int>(p * dc_ppi_x / screen_ppi_y);
    case wxMM_METRIC: return static_cast<int>(pixels * 25.4 / screen_ppi_y);
    case wxMM_LOMETRIC: return static_cast<int>(p * 254 / screen_ppi_y);
    case wxMM_TWIPS: return static_cast<int>(p * 1440 / screen_ppi_y);
    case wxMM_POINTS: return static_cast<int>(p * 72 / screen_ppi_y);
    default: return pixels;
  }
}

std::vector<int> LineStyleDashes(int code) {
  if (!IsDashCode(code)) return {};
  const wxDash* row = kLineStyleDashes[code - kFirstDashCode];
  return std::vector<int>(row + 1, row + 1 + row[0]);
}

void SetColourMapLookup(ColourMapLookup lookup) {
  std::lock_guard lock(colour_map_mutex);
  colour_map_lookup = std::move(lookup);
}

void HueSweep(double value, double saturation, double brightness, unsigned char& red, unsigned char& green,
              unsigned char& blue) {
  const double hue = (1.0 - std::clamp(value, 0.0, 1.0)) * 240.0;  // blue (0) to red (1)
  const double s = std::clamp(saturation, 0.0, 1.0);
  const double v = std::clamp(brightness, 0.0, 1.0);
  const double chroma = v * s;
  const double h = hue / 60.0;
  const double x = chroma * (1.0 - std::fabs(std::fmod(h, 2.0) - 1.0));
  double r = 0, g = 0, b = 0;
  if (h < 1)
    r = chroma, g = x;
  else if (h < 2)
    r = x, g = chroma;
  else if (h < 3)
    g = chroma, b = x;
  else if (h < 4)
    g = x, b = chroma;
  else if (h < 5)
    r = x, b = chroma;
  else
    r = chroma, b = x;
  const double offset = v - chroma;
  auto byte = [offset](double c) { return static_cast<unsigned char>(std::lround((c + offset) * 255)); };
  red = byte(r);
  green = byte(g);
  blue = byte(b);
}

}  // namespace kordal::gui

namespace {

class DcCanvas : public kordal::gui::TraceCanvas {
 public:
  explicit DcCanvas(wxDC& dc) : dc_(dc) {}
  void Polyline(const wxPoint* points, int count) override { dc_.DrawLines(count, points); }
  void Line(int x1, int y1, int x2, int y2) override { dc_.DrawLine(x1, y1, x2, y2); }

 private:
  wxDC& dc_;
};

}  // namespace

void DrawTrace(wxDC& dc, const wxPoint* points, int count, bool stepped, int x_min, int x_max, int y_min, int y_max) {
  DcCanvas canvas(dc);
  kordal::gui::DrawTrace(canvas, points, count, stepped, {x_min, x_max, y_min, y_max},
                         kordal::gui::DashMaskOfPen(dc.GetPen()));
}

void DrawColourMappedTrace(wxDC& dc, const wxPoint* points, int count, const float* values, int colour_map,
                           int pen_width, bool stepped) {
  if (!points || !values || count < 2) return;
  for (int k = 0; k + 1 < count; ++k) {
    unsigned char r, g, b;
    kordal::gui::LookUpColour(colour_map, values[k], r, g, b);
    dc.SetPen(wxPen(wxColour(r, g, b, wxALPHA_OPAQUE), pen_width, wxPENSTYLE_SOLID));
    const wxPoint& p = points[k];
    const wxPoint& q = points[k + 1];
    if (stepped) {
      dc.DrawLine(p.x, p.y, q.x, p.y);
      dc.DrawLine(q.x, p.y, q.x, q.y);
    } else {
      dc.DrawLine(p, q);
    }
  }
}

void SetPenStyleFromCode(wxPen* pen, int code) {
  if (!pen) return;
  if (kordal::gui::IsDashCode(code)) {
    const wxDash* row = kordal::gui::kLineStyleDashes[code - kordal::gui::kFirstDashCode];
    pen->SetStyle(wxPENSTYLE_USER_DASH);
    pen->SetDashes(row[0], row + 1);
    return;
  }
  const bool toolkit_style =
      (code >= wxPENSTYLE_SOLID && code <= wxPENSTYLE_TRANSPARENT && code != wxPENSTYLE_SHORT_DASH) ||
      (code >= wxPENSTYLE_FIRST_HATCH && code <= wxPENSTYLE_LAST_HATCH);
  pen->SetStyle(toolkit_style ? static_cast<wxPenStyle>(code) : wxPENSTYLE_SOLID);
}

void DrawRadialLine(wxDC& dc, int x, int y, int length, double degrees) {
  dc.DrawLine(wxPoint(x, y), kordal::gui::RadialLineEnd(x, y, length, degrees));
}

int ConvertPixelsToLogical(int pixels, wxDC& dc) {
  return kordal::gui::PixelsToLogical(pixels, dc.GetMapMode(), dc.GetPPI().x, wxGetDisplayPPI().y);
}

void SetColourAlpha(wxColour& colour, unsigned char alpha) {
  colour.Set(colour.Red(), colour.Green(), colour.Blue(), alpha);
}
