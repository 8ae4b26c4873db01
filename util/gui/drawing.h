#pragma once
// Drawing primitives for diagram traces. DrawTrace stays fast when a trace has far more
// points than the diagram has pixel columns: it then draws the per-column envelope.
#include <wx/colour.h>
#include <wx/gdicmn.h>

#include <functional>
#include <vector>

class wxDC;
class wxPen;

namespace kordal::gui {

inline constexpr int kMaxTraceColumns = 64000;

// What DrawTrace draws: the widget library's device context in the program, a recorder in
// tests, a counter in the benchmark.
class TraceCanvas {
 public:
  virtual ~TraceCanvas() = default;
  virtual void Polyline(const wxPoint* points, int count) = 0;
  virtual void Line(int x1, int y1, int x2, int y2) = 0;
};

// Which pixel columns a dashed pen draws when a dense trace is filled column by column:
// flag c % size(); empty means every column.
using DashMask = std::vector<char>;
DashMask MakeDashMask(int pen_style, int pen_width, const std::vector<int>& user_dashes);
DashMask DashMaskOfPen(const wxPen& pen);

struct PlotArea {
  int x_min, x_max, y_min, y_max;
};

void DrawTrace(TraceCanvas& canvas, const wxPoint* points, int count, bool stepped, const PlotArea& area,
               const DashMask& mask);
// The work arrays of DrawTrace. A caller that draws every frame keeps one, so that once the
// arrays have grown no frame allocates.
struct TraceScratch {
  std::vector<int> low;
  std::vector<int> high;
  std::vector<wxPoint> outline;
  std::vector<wxPoint> steps;
};
void DrawTrace(TraceCanvas& canvas, const wxPoint* points, int count, bool stepped, const PlotArea& area,
               const DashMask& mask, TraceScratch& scratch);

// The end of a line of `length` pixels at `degrees` counter-clockwise from +x (y down).
wxPoint RadialLineEnd(int x, int y, int length, double degrees);

// `pixels` in the logical units of a mapping mode (wxMM_TEXT .. wxMM_POINTS).
int PixelsToLogical(int pixels, int map_mode, int dc_ppi_x, int screen_ppi_y);

// The dashes of a program line-style code 120..134 (drawn, gap, drawn, ...); empty otherwise.
std::vector<int> LineStyleDashes(int code);

// Colour of `value` (0..1) in a colour map; the application shell installs the program's
// maps; until then every kind is a sweep of hue from blue (0) to red (1).
using ColourMapLookup = std::function<void(int kind, double value, double saturation, double brightness,
                                           unsigned char& red, unsigned char& green, unsigned char& blue)>;
void SetColourMapLookup(ColourMapLookup lookup);
// The colour of `value` (clamped to 0..1) in colour map `kind` at full saturation and
// brightness, through the installed lookup.
void LookUpColour(int kind, double value, unsigned char& r, unsigned char& g, unsigned char& b);
void HueSweep(double value, double saturation, double brightness, unsigned char& red, unsigned char& green,
              unsigned char& blue);

}  // namespace kordal::gui

// Draws with the context's current pen; x_min..y_max is the visible plot area in pixels.
void DrawTrace(wxDC& dc, const wxPoint* points, int count, bool stepped, int x_min, int x_max, int y_min, int y_max);
// Each segment in the colour of its first point's value (0..1); leaves the last pen set.
void DrawColourMappedTrace(wxDC& dc, const wxPoint* points, int count, const float* values, int colour_map,
                           int pen_width, bool stepped);
void SetPenStyleFromCode(wxPen* pen, int code);
void DrawRadialLine(wxDC& dc, int x, int y, int length, double degrees);
int ConvertPixelsToLogical(int pixels, wxDC& dc);
void SetColourAlpha(wxColour& colour, unsigned char alpha);
