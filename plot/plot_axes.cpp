#include "plot/plot_axes.h"

#include <cmath>
#include <cstdio>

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

int Trunc(double v) { return static_cast<int>(v); }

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
  return Format(axis.format, value * axis.multiplier);
}

void DrawAxes(const PlotState& state, PlotLayout& layout, PlotCanvas& canvas) {
  const PlotData* list = state.GetPlotList();
  if (!list || layout.x_axis.empty() || layout.y_axis.size() < 2 || layout.z_axis.empty()) return;
  const PlotColourScheme& scheme = state.colour_scheme;
  const double dpi = canvas.DpiScale() > 0 ? canvas.DpiScale() : 1.0;
  const int x0 = layout.x0, y0 = layout.y0, x1 = layout.x1, y1 = layout.y1;
  const int wx = layout.waterfall_x_offset, wy = layout.waterfall_y_offset;
  const bool waterfall = layout.plot_type == kPlotWaterfallFilled || layout.plot_type == kPlotWaterfallWireframe;
  const bool matlab = layout.matlab_style != 0;

  // 1. Fresh drawing objects.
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

  // 2. Title, then the diagram font.
  const FontDescription font = DiagramFont(state, layout);
  if (layout.show_title) {
    FontDescription title_font = font;
    if (layout.title_font_size > 0) title_font.point_size = layout.title_font_size;
    canvas.SetFont(title_font);
    canvas.Text(layout.title, layout.title_x, layout.title_y);
  }
  canvas.SetFont(font);
  auto extent = [&](const std::string& text) {
    const TextSize size = canvas.TextExtent(text);
    return TextSize{Trunc(size.width / dpi), Trunc(size.height / dpi)};
  };

  // 3. Plot area.
  canvas.SetPen(layout.drawing_pen);
  const AxisLayout& xl = layout.x_axis[0];
  const int side = state.plot_left_y_axis ? 0 : 1;
  const AxisLayout& grid_y = layout.y_axis[side];
  if (waterfall) {
    const wxPoint left[] = {{x0, y0}, {x0 + wx, y0 - wy}, {x0 + wx, y1 - wy}, {x0, y1}};
    const wxPoint floor[] = {{x0, y1}, {x0 + wx, y1 - wy}, {x1 + wx, y1 - wy}, {x1, y1}};
    const wxPoint back[] = {{x0 + wx, y1 - wy}, {x0 + wx, y0 - wy}, {x1 + wx, y0 - wy}, {x1 + wx, y1 - wy}};
    canvas.Polygon(left, 4);
    canvas.Polygon(floor, 4);
    canvas.Polygon(back, 4);
  } else {
    canvas.SetPen(CanvasPen{scheme.plot_background, 1, kPenStyleTransparent, true});
    canvas.Rectangle(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
    canvas.SetPen(layout.grid_pen);
    for (int i = 0; i <= xl.number_of_sub_lines; ++i) {
      const int x = Trunc(x0 + xl.tick_offset + i * xl.tick_spacing);
      canvas.Line(x, y0, x, y1);
    }
    if (layout.x_log) {
      for (int i = 0; i <= xl.number_of_sub_lines + 1; ++i)
        for (int j = 2; j <= 9; ++j) {
          const int x = Trunc(x0 - xl.tick_spacing + xl.tick_offset + i * xl.tick_spacing +
                              xl.tick_spacing * std::log10(static_cast<double>(j)));
          if (x > x0 && x < x1) canvas.Line(x, y0, x, y1);
        }
    }
    for (int i = 0; i <= grid_y.number_of_sub_lines; ++i) {
      const int y = Trunc(y0 + grid_y.tick_offset + i * grid_y.tick_spacing);
      canvas.Line(x0, y, x1, y);
    }
    if (layout.y_log[side]) {
      for (int i = 0; i <= grid_y.number_of_sub_lines + 1; ++i)
        for (int j = 2; j <= 9; ++j) {
          const int y = Trunc(y0 + grid_y.tick_offset + i * grid_y.tick_spacing -
                              grid_y.tick_spacing * std::log10(static_cast<double>(j)));
          if (y > y0 && y < y1) canvas.Line(x0, y, x1, y);
        }
    }
    canvas.SetPen(layout.drawing_pen);
    canvas.Line(x0, y0, x1, y0);
    canvas.Line(x1, y0, x1, y1);
  }
  canvas.Line(x1, y1, x0, y1);
  canvas.Line(x0, y1, x0, y0);

  // 4. X axis.
  {
    const int base = y1 + xl.offset;
    canvas.Line(x0, base, x1, base);
    for (int l = 0; l < xl.number_of_ticks; ++l) {
      const int x = Trunc(x0 + xl.tick_offset + l * xl.tick_spacing);
      canvas.Line(x, base, x, base + xl.tick_height);
      if (matlab && !waterfall) canvas.Line(x, y0 + xl.offset, x, y0 + xl.offset - xl.tick_height);
      const std::string text = TickLabel(xl, layout.x_log, true, l);
      canvas.Text(text, x - extent(text).width / 2 + 1, xl.text_start);
    }
    const TextSize title = extent(xl.label);
    canvas.Text(xl.label, (x0 + x1 - title.width) / 2, xl.text_start + title.height);
  }

  // 5. Left y axis.
  if (state.plot_left_y_axis) {
    const AxisLayout& yl = layout.y_axis[0];
    const int x = x0 - yl.offset;
    canvas.Line(x, y0, x, y1);
    for (int l = 0; l < yl.number_of_ticks; ++l) {
      const int y = Trunc(y0 + yl.tick_offset + l * yl.tick_spacing);
      canvas.Line(x, y, x - yl.tick_height, y);
      if (matlab && !state.plot_right_y_axis && !waterfall) canvas.Line(x1 - yl.offset, y, x1 + yl.tick_height, y);
      const std::string text = TickLabel(yl, layout.y_log[0], false, l);
      const TextSize size = extent(text);
      canvas.Text(text, yl.text_start - size.width, y - size.height / 2);
    }
    const TextSize title = extent(yl.label);
    canvas.RotatedText(yl.label, layout.y_axis_x[0] - yl.tick_font_clearance - title.height,
                       (y0 + y1 + title.width) / 2, 90.0);
  }

  // 6. Right y axis, at the back of a waterfall.
  if (state.plot_right_y_axis) {
    const AxisLayout& yl = layout.y_axis[1];
    const int x = x1 + yl.offset + wx;
    canvas.Line(x, y0 - wy, x, y1 - wy);
    for (int l = 0; l < yl.number_of_ticks; ++l) {
      const int y = Trunc(y0 + yl.tick_offset + l * yl.tick_spacing - wy);
      canvas.Line(x, y, x + yl.tick_height, y);
      const std::string text = TickLabel(yl, layout.y_log[1], false, l);
      canvas.Text(text, yl.text_start + wx, y - extent(text).height / 2);
    }
    const TextSize title = extent(yl.label);
    canvas.RotatedText(yl.label, layout.y_axis_x[1] + wx + yl.tick_font_clearance, (y0 + y1 + title.width) / 2 - wy,
                       90.0);
  }

  // 7. Colour key.
  const PlotData* key_plot = KeyPlot(list);
  if (state.plot_z_axis && key_plot) {
    const AxisLayout& zl = layout.z_axis[0];
    const int x2 = layout.x2, kw = layout.key_width;
    canvas.SetPen(layout.drawing_pen);
    canvas.SetBrush(layout.background_brush);
    canvas.Rectangle(x2, y0 - wy, kw + 1, y1 + wy - y0 + 1);
    canvas.Line(x2 + kw + zl.offset, y0 - wy, x2 + kw + zl.offset, y1);
    std::vector<int> tick_rows;
    for (int l = 0; l < zl.number_of_ticks; ++l) {
      const int y = Trunc(y0 + zl.tick_offset + l * zl.tick_spacing - wy);
      tick_rows.push_back(y);
      if (!matlab) canvas.Line(x2 + kw + zl.offset, y, x2 + kw + zl.offset + zl.tick_height, y);
      const std::string text = TickLabel(zl, layout.z_log, false, l);
      canvas.Text(text, zl.text_start, y - extent(text).height / 2);
    }
    const TextSize title = extent(zl.label);
    canvas.RotatedText(zl.label, layout.z_axis_x + zl.tick_font_clearance, (y0 + y1 + title.width - wy) / 2, 90.0);
    // A key one row high has no room for a gradient (and would divide by zero).
    const int rows = y1 + wy - y0 - 1;
    if (rows > 0) {
      for (int k = y0 - wy + 1; k < y1; ++k) {
        const double t = std::clamp(1.0 - static_cast<double>(k + wy - y0 - 1) / rows, 0.0, 1.0);
        unsigned char r, g, b;
        kordal::gui::LookUpColour(key_plot->colour_map, t, r, g, b);
        canvas.SetPen(CanvasPen{Colour{r, g, b}, 1, kPenStyleSolid, true});
        canvas.Line(x2 + 1, k, x2 + kw, k);
      }
    }
    if (matlab) {
      canvas.SetPen(layout.drawing_pen);
      for (int y : tick_rows) canvas.Line(x2 + kw, y, x2 + kw + zl.tick_height / 2, y);
    }
  }

  // 8. Release the tools.
  canvas.DeselectTools();
}

}  // namespace kordal::plot
