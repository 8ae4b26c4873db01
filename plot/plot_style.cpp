/*
 * Copies a diagram style into a diagram, reads and sets the styles of single plots, and draws one
 * data-point marker. ApplyDiagramStyle fills the scheme and the layout, clears the trace colours
 * and leaves it to PlotState::AssignDefaultTraceStyles to choose them again. DrawMarker settles
 * the colour first, then the highlight of the current cycle, and hands the shape to DrawShape. The
 * drawing pen in the layout is shared with the caller, so what one marker leaves in it carries
 * over to the next drawing.
 */
#include "plot/plot_style.h"

#include <algorithm>
#include <cmath>

#include "analysis/abscissa.h"
#include "analysis/filedata.h"

namespace kordal::plot {
namespace {

// With three plots, index 2 gives the last one and index 3 gives null. The callers hold the plot
// mutex while they use the result, because the list can be exchanged under it.
PlotData* PlotAt(const PlotState& state, int index) {
  if (index < 0) return nullptr;
  PlotData* p = state.GetPlotList();
  for (int i = 0; p && i < index; ++i) p = p->next;
  return p;
}

// The value of cycle `cycle` on a per-cycle axis, bounded by the values the axis holds.
bool CycleValue(const PlotAxis* axis, uint32_t cycle, float* value) {
  if (!axis || axis->abscissa_kind != ABSCISSA_CYCLE || !axis->channel_data || !axis->channel_data->data) return false;
  // The channel of such an axis holds one value per cycle, so samples_per_cycle is the bound for
  // the cycle number. `*value` is written only on success.
  if (cycle >= axis->channel_data->samples_per_cycle) return false;
  *value = axis->channel_data->data[cycle];
  return true;
}

// (x, y) is the centre and h the half size; y grows downwards, so y - h is the top edge. A number
// without a case draws nothing.
void DrawShape(PlotCanvas& canvas, int k, int x, int y, int h) {
  switch (k) {
    // The extra pixel is the centre one: a half size of 3 gives a square of 7 pixels.
    case 1: canvas.Rectangle(x - h, y - h, 2 * h + 1, 2 * h + 1); break;
    case 2: {
      const wxPoint points[] = {{x - h, y + h}, {x + h, y + h}, {x, y - h}};
      canvas.Polygon(points, 3);
      break;
    }
    case 3:
    // Both numbers give the same circle here. Number 6 differs in DrawMarker, which draws it
    // translucent when a colour map applies.
    case 6: canvas.Circle(x, y, h + 1); break;
    case 4:
      canvas.Line(x - h + 1, y - h + 1, x + h, y + h);
      canvas.Line(x - h + 1, y + h - 1, x + h, y - h);
      break;
    case 5: {
      const wxPoint points[] = {{x - h, y}, {x, y - h}, {x + h, y}, {x, y + h}};
      canvas.Polygon(points, 4);
      break;
    }
    case 7: {
      const wxPoint points[] = {{x - h, y - h}, {x + h, y - h}, {x, y + h}};
      canvas.Polygon(points, 3);
      break;
    }
    case 8: {
      // Whole-number division: a half size of 5 gives 2, and a half size of 1 gives 0, which makes
      // the hexagon collapse into a diamond.
      const int g = h / 2;
      const wxPoint points[] = {{x - h, y}, {x - g, y - h}, {x + g, y - h}, {x + h, y}, {x + g, y + h}, {x - g, y + h}};
      canvas.Polygon(points, 6);
      break;
    }
    case 9:
      canvas.Line(x - h + 1, y, x + h, y);
      canvas.Line(x, y + h - 1, x, y - h);
      break;
    default: break;
  }
}

}  // namespace

bool PointWithinDrawingLimits(const wxPoint& point) {
  constexpr int kLow = -1073741760;
  constexpr int kHigh = 1073741951;
  // Both bounds are inclusive. They lie near half the range of a 32-bit int, which leaves room for
  // the half size that the shapes add to and subtract from the point.
  return point.x >= kLow && point.x <= kHigh && point.y >= kLow && point.y <= kHigh;
}

void ApplyDiagramStyle(PlotState& state, PlotLayout& layout, const DiagramStyle& style) {
  // Held for the whole copy, so the renderer does not draw with a scheme that is half old and half
  // new.
  std::lock_guard lock(state.Mutex());
  PlotColourScheme& scheme = state.colour_scheme;
  scheme.plot_background = style.GetPlotBackgroundColour();
  scheme.window_background = style.GetWindowBackgroundColour();
  scheme.axis = style.GetAxisColour();
  scheme.grid = style.GetGridColour();
  layout.matlab_style = style.GetMatlabStyle();
  scheme.grid_style = style.GetGridStyle();
  const FontDescription font = style.GetFont();
  scheme.font_face = font.face;
  scheme.font_weight = font.weight;
  scheme.font_style = font.style;
  scheme.font_size = font.point_size;
  scheme.font_colour = style.GetFontColour();
  layout.show_title = style.GetShowTitle() != 0;
  layout.title_font_size = style.GetTitleFontSize();
  layout.border_size = style.GetBorderSize();
  layout.legend_style = style.GetLegendFlags();
  layout.legend_label = style.GetLegendLabel();
  scheme.cursor = style.GetCursorColour();
  scheme.legend = style.GetLegendColour();
  scheme.legend_background = style.GetLegendBackgroundColour();
  scheme.highlighter = style.GetHighlighterColour();
  scheme.highlighter_size = style.GetHighlighterSize();
  scheme.highlighter_width = style.GetHighlighterLineWidth();
  scheme.highlighter_style = style.GetHighlighterStyle();
  for (PlotData* p = state.GetPlotList(); p; p = p->next) {
    // AssignDefaultTraceStyles skips a plot that has both colours, so without this clearing the
    // new style would not reach it. Colours chosen earlier are lost here, which is why
    // wxCAPlot::DoInit saves them and puts them back.
    p->trace_style.line_colour = kNullColour;
    p->trace_style.marker_colour = kNullColour;
  }
  state.AssignDefaultTraceStyles();
  state.MarkDirty();
}

bool GetPlotLineStyle(const PlotState& state, int plot_index, TraceStyle* style) {
  std::lock_guard lock(state.Mutex());
  const PlotData* p = PlotAt(state, plot_index);
  // On false `*style` keeps what the caller had in it.
  if (!p || !style) return false;
  *style = p->trace_style;
  return true;
}

void SetPlotLineStyle(PlotState& state, int plot_index, TraceStyle style) {
  std::lock_guard lock(state.Mutex());
  if (PlotData* p = PlotAt(state, plot_index)) p->trace_style = style;
}

void SetPlotPolytropicLineStyle(PlotState& state, int plot_index, TraceStyle style) {
  std::lock_guard lock(state.Mutex());
  if (PlotData* p = PlotAt(state, plot_index)) p->polytropic_style = style;
}

void SetPlotPolytropicLines(PlotState& state, int plot_index, bool compression, bool expansion) {
  std::lock_guard lock(state.Mutex());
  if (PlotData* p = PlotAt(state, plot_index)) {
    p->compression_line = compression ? 1 : 0;
    p->expansion_line = expansion ? 1 : 0;
  }
}

Colour MulticolourOfCycle(uint32_t cycle, uint32_t cycle_count) {
  // One cycle has no colour step (it would divide by zero): it is drawn black, as the
  // first cycle of several is.
  if (cycle_count < 2) return Colour{0, 0, 0};
  // With 5 cycles the step is 16777216 / 4 = 4194304, or 0x400000, so cycle 1 has red 0, green 0
  // and blue 64, and cycle 2 has blue 128.
  const float share = 16777216.0f / static_cast<float>(cycle_count - 1);
  const float v = static_cast<float>(cycle) * share;
  const uint64_t bits = static_cast<uint64_t>(v);
  return Colour{static_cast<uint8_t>(bits & 0xFF), static_cast<uint8_t>((bits >> 8) & 0xFF),
                static_cast<uint8_t>((bits >> 16) & 0xFF)};
}

void DrawMarker(PlotCanvas& canvas, const PlotState& state, PlotLayout& layout, const PlotData* plot, int x, int y,
                uint32_t cycle, int half, bool legend_mode) {
  if (!plot || plot->hidden || !plot->y_axis) return;
  const TraceStyle& style = plot->trace_style;
  if (style.marker_type == kMarkerNone || !PointWithinDrawingLimits(wxPoint(x, y))) return;
  int k = style.marker_style;
  const CanvasPen outline{Colour{0, 0, 0}, 1, kPenStyleTransparent, true};
  CanvasBrush brush;
  brush.colour = style.marker_colour;
  bool coloured = false;

  // Colouring by cycle goes before the colour map. It needs no axis value, so it works in the
  // legend as well.
  if (plot->all_cycles == 2) {
    const Colour c = MulticolourOfCycle(cycle, plot->cycle_count);
    layout.drawing_pen.colour = c;
    brush.colour = c;
    coloured = true;
  } else if (plot->colour_map != 0 && !legend_mode) {
    float value = 0.0f;
    // Only a per-cycle axis has one value for this marker's cycle. The z axis is preferred, then
    // the y axis; with neither, CycleValue gets null and the marker keeps the caller's colours.
    const PlotAxis* source = plot->z_axis && plot->z_axis->abscissa_kind == ABSCISSA_CYCLE ? plot->z_axis
                             : plot->y_axis->abscissa_kind == ABSCISSA_CYCLE               ? plot->y_axis
                                                                                           : nullptr;
    if (CycleValue(source, cycle, &value)) {
      // With a minimum of 2 and a range of 8, a value of 4 gives 0.25 and a value of 12 gives
      // 1.25, which is clamped to 1. NaN is tested first because its comparisons are false and
      // clamp would let it through.
      double t = plot->colour_map_range != 0.0f ? (value - plot->colour_map_min) / plot->colour_map_range : 0.0;
      t = std::isnan(t) ? 0.0 : std::clamp(t, 0.0, 1.0);
      unsigned char r, g, b;
      kordal::gui::LookUpColour(plot->colour_map, t, r, g, b);
      // Circles with alpha 25 and no outline grow denser where they overlap. The early return
      // skips the highlight and leaves the layout's pen alone, while the canvas keeps the pen and
      // brush set here.
      if (k == 6) {
        canvas.SetPen(outline);
        canvas.SetBrush(CanvasBrush{Colour{r, g, b, 25}, kBrushStyleSolid});
        canvas.Circle(x, y, half + 1);
        return;
      }
      layout.drawing_pen.colour = Colour{r, g, b};
      brush.colour = Colour{r, g, b};
      coloured = true;
    }
  }

  const bool highlighted = (state.colour_scheme.highlight_flags & 2) != 0 && cycle == state.GetCurrentCycle();
  bool restore = false;
  // An uncoloured marker uses the caller's pen, so the highlight has to set one and take it back
  // afterwards. Markers coloured by cycle or map set the pen for themselves each time and need no
  // restore.
  if (highlighted && !coloured) {
    coloured = true;
    restore = true;
  }
  if (coloured) {
    layout.drawing_pen.style = kPenStyleSolid;
    brush.style = style.marker_type;
    // The highlight replaces the shape, the pen's width and its colour. The fill keeps the
    // marker's own or mapped colour.
    if (highlighted) {
      k = state.colour_scheme.highlighter_style;
      layout.drawing_pen.width = state.colour_scheme.highlighter_width;
      layout.drawing_pen.colour = state.colour_scheme.highlighter;
    } else {
      layout.drawing_pen.width = 1;
    }
    canvas.SetPen(layout.drawing_pen);
    canvas.SetBrush(brush);
  }

  DrawShape(canvas, k, x, y, half);

  // Without this the following uncoloured markers of the trace would be outlined in the
  // highlighter's colour and width.
  if (restore) {
    layout.drawing_pen.colour = style.marker_colour;
    layout.drawing_pen.width = 1;
    layout.drawing_pen.style = kPenStyleSolid;
    canvas.SetPen(layout.drawing_pen);
  }
}

}  // namespace kordal::plot
