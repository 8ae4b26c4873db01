#include "plot/plot_axes.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>
#include <vector>

#include "plot/layout_pass.h"

namespace kordal::plot {
namespace {

// The power of ten of a decade tick: truncation a little away from zero, so that decade
// exponents stored as 2.9999998 still count as 3.
int DecadeOf(float v) { return static_cast<int>(v > 0.0f ? v + 0.01f : v - 0.01f); }

// A printed value that rounds to zero shows no sign.
std::string WithoutNegativeZero(std::string text) {
  if (text.size() > 1 && text[0] == '-' && text.find_first_not_of("0.", 1) == std::string::npos) text.erase(0, 1);
  return text;
}

std::string Format(const std::string& format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format.c_str(), value);
  return WithoutNegativeZero(text);
}

// A linear tick label: fixed decimals whatever the thread's C locale, then the separator the
// user's locale writes.
std::string FixedLabel(double value, int decimals, const std::string& separator) {
  char text[64];
  const std::to_chars_result written =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  if (written.ec != std::errc()) return "-";
  std::string label = WithoutNegativeZero(std::string(text, written.ptr));
  if (const size_t point = label.find('.'); point != std::string::npos) label.replace(point, 1, separator);
  return label;
}

int Trunc(double v) { return static_cast<int>(v); }

// One drawing pass: the canvas, the layout it draws from and the plot area's corners.
struct AxesPass {
  AxesPass(const PlotState& s, PlotLayout& l, PlotCanvas& c)
      : state(s),
        layout(l),
        canvas(c),
        dpi(c.DpiScale() > 0 ? c.DpiScale() : 1.0),
        x0(l.x0),
        y0(l.y0),
        x1(l.x1),
        y1(l.y1),
        wx(l.waterfall_x_offset),
        wy(l.waterfall_y_offset),
        waterfall(l.plot_type == kPlotWaterfallFilled || l.plot_type == kPlotWaterfallWireframe),
        matlab(l.matlab_style != 0) {}

  // Text extent in layout pixels, in the font selected last.
  TextSize Extent(const std::string& text) const {
    const TextSize size = canvas.TextExtent(text);
    return TextSize{Trunc(size.width / dpi), Trunc(size.height / dpi)};
  }

  const PlotState& state;
  PlotLayout& layout;
  PlotCanvas& canvas;
  const double dpi;
  const int x0, y0, x1, y1;
  const int wx, wy;
  const bool waterfall;
  const bool matlab;
};

void MakeDrawingObjects(const PlotColourScheme& scheme, PlotLayout& layout, PlotCanvas& canvas) {
  layout.background_brush = CanvasBrush{scheme.plot_background, kBrushStyleSolid};
  layout.grid_pen = CanvasPen{scheme.grid, 1, scheme.grid_style, true};
  layout.drawing_pen = CanvasPen{scheme.axis, 1, kPenStyleSolid, true};
  canvas.SetBrush(layout.background_brush);
  canvas.SetTextForeground(scheme.font_colour);
  canvas.SetTextBackground(scheme.window_background);
  canvas.SetBackground(scheme.window_background);
  canvas.DestroyClippingRegion();
  canvas.Clear();
  canvas.SetTransparentText(true);
}

// The title in its own size; everything after it is in the diagram font.
void DrawTitleThenSelectFont(const PlotState& state, const PlotLayout& layout, PlotCanvas& canvas) {
  const FontDescription font = DiagramFont(state, layout);
  if (layout.show_title) {
    FontDescription title_font = font;
    if (layout.title_font_size > 0) title_font.point_size = layout.title_font_size;
    canvas.SetFont(title_font);
    canvas.Text(layout.title, layout.title_x, layout.title_y);
  }
  canvas.SetFont(font);
}

void DrawWaterfallWalls(const AxesPass& a) {
  const int x0 = a.x0, y0 = a.y0, x1 = a.x1, y1 = a.y1, wx = a.wx, wy = a.wy;
  const wxPoint left[] = {{x0, y0}, {x0 + wx, y0 - wy}, {x0 + wx, y1 - wy}, {x0, y1}};
  const wxPoint floor[] = {{x0, y1}, {x0 + wx, y1 - wy}, {x1 + wx, y1 - wy}, {x1, y1}};
  const wxPoint back[] = {{x0 + wx, y1 - wy}, {x0 + wx, y0 - wy}, {x1 + wx, y0 - wy}, {x1 + wx, y1 - wy}};
  a.canvas.Polygon(left, 4);
  a.canvas.Polygon(floor, 4);
  a.canvas.Polygon(back, 4);
}

// Vertical grid lines at the x ticks, and on a logarithmic axis at 2..9 of each decade.
void DrawXGrid(const AxesPass& a, const AxisLayout& xl) {
  for (int i = 0; i <= xl.number_of_sub_lines; ++i) {
    const int x = Trunc(a.x0 + xl.tick_offset + i * xl.tick_spacing);
    a.canvas.Line(x, a.y0, x, a.y1);
  }
  if (!a.layout.x_log) return;
  for (int i = 0; i <= xl.number_of_sub_lines + 1; ++i)
    for (int j = 2; j <= 9; ++j) {
      const int x = Trunc(a.x0 - xl.tick_spacing + xl.tick_offset + i * xl.tick_spacing +
                          xl.tick_spacing * std::log10(static_cast<double>(j)));
      if (x > a.x0 && x < a.x1) a.canvas.Line(x, a.y0, x, a.y1);
    }
}

// Horizontal grid lines at the ticks of the y axis of `side`, likewise.
void DrawYGrid(const AxesPass& a, int side) {
  const AxisLayout& grid_y = a.layout.y_axis[side];
  for (int i = 0; i <= grid_y.number_of_sub_lines; ++i) {
    const int y = Trunc(a.y0 + grid_y.tick_offset + i * grid_y.tick_spacing);
    a.canvas.Line(a.x0, y, a.x1, y);
  }
  if (!a.layout.y_log[side]) return;
  for (int i = 0; i <= grid_y.number_of_sub_lines + 1; ++i)
    for (int j = 2; j <= 9; ++j) {
      const int y = Trunc(a.y0 + grid_y.tick_offset + i * grid_y.tick_spacing -
                          grid_y.tick_spacing * std::log10(static_cast<double>(j)));
      if (y > a.y0 && y < a.y1) a.canvas.Line(a.x0, y, a.x1, y);
    }
}

// The plot area's background and grid with its top and right edges.
void DrawGriddedArea(const AxesPass& a) {
  const PlotColourScheme& scheme = a.state.colour_scheme;
  a.canvas.SetPen(CanvasPen{scheme.plot_background, 1, kPenStyleTransparent, true});
  a.canvas.Rectangle(a.x0, a.y0, a.x1 - a.x0 + 1, a.y1 - a.y0 + 1);
  a.canvas.SetPen(a.layout.grid_pen);
  DrawXGrid(a, a.layout.x_axis[0]);
  DrawYGrid(a, a.state.plot_left_y_axis ? 0 : 1);
  a.canvas.SetPen(a.layout.drawing_pen);
  a.canvas.Line(a.x0, a.y0, a.x1, a.y0);
  a.canvas.Line(a.x1, a.y0, a.x1, a.y1);
}

void DrawPlotArea(const AxesPass& a) {
  a.canvas.SetPen(a.layout.drawing_pen);
  if (a.waterfall)
    DrawWaterfallWalls(a);
  else
    DrawGriddedArea(a);
  a.canvas.Line(a.x1, a.y1, a.x0, a.y1);
  a.canvas.Line(a.x0, a.y1, a.x0, a.y0);
}

void DrawXAxis(const AxesPass& a) {
  const AxisLayout& xl = a.layout.x_axis[0];
  const int base = a.y1 + xl.offset;
  a.canvas.Line(a.x0, base, a.x1, base);
  for (int l = 0; l < xl.number_of_ticks; ++l) {
    const int x = Trunc(a.x0 + xl.tick_offset + l * xl.tick_spacing);
    a.canvas.Line(x, base, x, base + xl.tick_height);
    if (a.matlab && !a.waterfall) a.canvas.Line(x, a.y0 + xl.offset, x, a.y0 + xl.offset - xl.tick_height);
    const std::string text = TickLabel(xl, a.layout.x_log, true, l);
    a.canvas.Text(text, x - a.Extent(text).width / 2 + 1, xl.text_start);
  }
  const TextSize title = a.Extent(xl.label);
  a.canvas.Text(xl.label, (a.x0 + a.x1 - title.width) / 2, xl.text_start + title.height);
}

void DrawLeftYAxis(const AxesPass& a) {
  const AxisLayout& yl = a.layout.y_axis[0];
  const int x = a.x0 - yl.offset;
  a.canvas.Line(x, a.y0, x, a.y1);
  for (int l = 0; l < yl.number_of_ticks; ++l) {
    const int y = Trunc(a.y0 + yl.tick_offset + l * yl.tick_spacing);
    a.canvas.Line(x, y, x - yl.tick_height, y);
    if (a.matlab && !a.state.plot_right_y_axis && !a.waterfall)
      a.canvas.Line(a.x1 - yl.offset, y, a.x1 + yl.tick_height, y);
    const std::string text = TickLabel(yl, a.layout.y_log[0], false, l);
    const TextSize size = a.Extent(text);
    a.canvas.Text(text, yl.text_start - size.width, y - size.height / 2);
  }
  const TextSize title = a.Extent(yl.label);
  a.canvas.RotatedText(yl.label, a.layout.y_axis_x[0] - yl.tick_font_clearance - title.height,
                       (a.y0 + a.y1 + title.width) / 2, 90.0);
}

// The right y axis stands at the back of a waterfall.
void DrawRightYAxis(const AxesPass& a) {
  const AxisLayout& yl = a.layout.y_axis[1];
  const int x = a.x1 + yl.offset + a.wx;
  a.canvas.Line(x, a.y0 - a.wy, x, a.y1 - a.wy);
  for (int l = 0; l < yl.number_of_ticks; ++l) {
    const int y = Trunc(a.y0 + yl.tick_offset + l * yl.tick_spacing - a.wy);
    a.canvas.Line(x, y, x + yl.tick_height, y);
    const std::string text = TickLabel(yl, a.layout.y_log[1], false, l);
    a.canvas.Text(text, yl.text_start + a.wx, y - a.Extent(text).height / 2);
  }
  const TextSize title = a.Extent(yl.label);
  a.canvas.RotatedText(yl.label, a.layout.y_axis_x[1] + a.wx + yl.tick_font_clearance,
                       (a.y0 + a.y1 + title.width) / 2 - a.wy, 90.0);
}

// The key's frame, its axis line, ticks, labels and title; answers the tick rows.
std::vector<int> DrawKeyScale(const AxesPass& a) {
  const AxisLayout& zl = a.layout.z_axis[0];
  const int x2 = a.layout.x2, kw = a.layout.key_width;
  a.canvas.SetPen(a.layout.drawing_pen);
  a.canvas.SetBrush(a.layout.background_brush);
  a.canvas.Rectangle(x2, a.y0 - a.wy, kw + 1, a.y1 + a.wy - a.y0 + 1);
  a.canvas.Line(x2 + kw + zl.offset, a.y0 - a.wy, x2 + kw + zl.offset, a.y1);
  std::vector<int> tick_rows;
  for (int l = 0; l < zl.number_of_ticks; ++l) {
    const int y = Trunc(a.y0 + zl.tick_offset + l * zl.tick_spacing - a.wy);
    tick_rows.push_back(y);
    if (!a.matlab) a.canvas.Line(x2 + kw + zl.offset, y, x2 + kw + zl.offset + zl.tick_height, y);
    const std::string text = TickLabel(zl, a.layout.z_log, false, l);
    a.canvas.Text(text, zl.text_start, y - a.Extent(text).height / 2);
  }
  const TextSize title = a.Extent(zl.label);
  a.canvas.RotatedText(zl.label, a.layout.z_axis_x + zl.tick_font_clearance, (a.y0 + a.y1 + title.width - a.wy) / 2,
                       90.0);
  return tick_rows;
}

void DrawKeyGradient(const AxesPass& a, const PlotData& key_plot) {
  // A key one row high has no room for a gradient (and would divide by zero).
  const int rows = a.y1 + a.wy - a.y0 - 1;
  if (rows <= 0) return;
  const int x2 = a.layout.x2, kw = a.layout.key_width;
  for (int k = a.y0 - a.wy + 1; k < a.y1; ++k) {
    const double t = std::clamp(1.0 - static_cast<double>(k + a.wy - a.y0 - 1) / rows, 0.0, 1.0);
    unsigned char r, g, b;
    kordal::gui::LookUpColour(key_plot.colour_map, t, r, g, b);
    a.canvas.SetPen(CanvasPen{Colour{r, g, b}, 1, kPenStyleSolid, true});
    a.canvas.Line(x2 + 1, k, x2 + kw, k);
  }
}

void DrawColourKey(const AxesPass& a, const PlotData& key_plot) {
  const std::vector<int> tick_rows = DrawKeyScale(a);
  DrawKeyGradient(a, key_plot);
  if (!a.matlab) return;
  // Inward ticks go over the gradient.
  const AxisLayout& zl = a.layout.z_axis[0];
  const int right = a.layout.x2 + a.layout.key_width;
  a.canvas.SetPen(a.layout.drawing_pen);
  for (int y : tick_rows) a.canvas.Line(right, y, right + zl.tick_height / 2, y);
}

}  // namespace

const PlotData* KeyPlot(const PlotData* list) {
  for (const PlotData* p = list; p; p = p->next)
    if (p->show_colour_key) return p;
  return nullptr;
}

std::string TickLabel(const AxisLayout& axis, bool logarithmic, bool count_up, int l) {
  if (logarithmic) {
    const int p = count_up ? DecadeOf(axis.min) + l : DecadeOf(axis.max) - l;
    char text[32];
    if (p < -2 || p > 3) {
      std::snprintf(text, sizeof text, "1E%d", p);
      return text;
    }
    if (p < 0) return Format("%0." + std::to_string(-p) + "f", std::pow(10.0, p));
    return Format("%0.0f", std::pow(10.0, p));
  }
  const double value = count_up ? static_cast<double>(axis.min) + l * static_cast<double>(axis.step)
                                : static_cast<double>(axis.max) - l * static_cast<double>(axis.step);
  return FixedLabel(value * axis.multiplier, axis.tick_decimals, axis.decimal_separator);
}

void DrawAxes(const PlotState& state, PlotLayout& layout, PlotCanvas& canvas) {
  const PlotData* list = state.GetPlotList();
  if (!list || layout.x_axis.empty() || layout.y_axis.size() < 2 || layout.z_axis.empty()) return;
  const AxesPass pass(state, layout, canvas);
  MakeDrawingObjects(state.colour_scheme, layout, canvas);
  DrawTitleThenSelectFont(state, layout, canvas);
  DrawPlotArea(pass);
  DrawXAxis(pass);
  if (state.plot_left_y_axis) DrawLeftYAxis(pass);
  if (state.plot_right_y_axis) DrawRightYAxis(pass);
  const PlotData* key_plot = KeyPlot(list);
  if (state.plot_z_axis && key_plot) DrawColourKey(pass, *key_plot);
  canvas.DeselectTools();
}

}  // namespace kordal::plot
