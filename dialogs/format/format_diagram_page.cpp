#include "dialogs/format/format_diagram_page.h"

#include "analysis/abscissa.h"
#include "diagram/diagram_style.h"
#include "diagram/plot_list.h"
#include "dialogs/format/format_channel_page.h"
#include "dialogs/format/format_debug_page.h"
#include "plot/plot_layout.h"

namespace kordal::dialogs {

namespace {

constexpr long kSizeMinimum = 0;

bool BothAxesOfKind(const PlotData* first, uint32_t kind) {
  return first && first->x_axis && first->y_axis && first->x_axis->abscissa_kind == kind &&
         first->y_axis->abscissa_kind == kind;
}

void AddDiagramStyleRows(FormatPage& page, const PlotColourScheme& scheme, const kordal::plot::PlotLayout& layout) {
  page.AddCategory("Diagram Style");
  page.AddColour("Plot Background Colour", "Background", scheme.plot_background);
  page.AddColour("Window Background Colour", "Window Background", scheme.window_background);
  page.AddColour("Axis Colour", "Axis", scheme.axis);
  page.AddColour("Grid Colour", "Grid", scheme.grid);
  page.AddBool("MATLAB Style", "MATLAB Style", layout.matlab_style != 0);
  page.AddBool("Show Title", "Show Title", layout.show_title);
  page.AddSpin("Title Font Size", "Title Font Size", layout.title_font_size, kSizeMinimum, kSpinMaximum);
  page.AddSpin("Border Size", "Border Size", layout.border_size, kSizeMinimum, kSpinMaximum);
  page.AddChoice("Grid Style", "Grid Style", scheme.grid_style, LineStyles());
  FormatProperty& font = page.Add("Font", "Font", FormatKind::kFont, scheme.font_size);
  font.text = scheme.font_face;
  font.font_family = kFontFamilyModern;
  font.font_style = scheme.font_style;
  font.font_weight = scheme.font_weight;
  page.AddColour("Font Colour", "Font Colour", scheme.font_colour);
}

void AddLegendRows(FormatPage& page, const DiagramPageSource& source, const PlotColourScheme& scheme,
                   const kordal::plot::PlotLayout& layout) {
  page.AddCategory("Legend");
  page.AddChoice("Legend Label", "Label", static_cast<int32_t>(layout.legend_label), LegendLabels());
  page.AddColour("Legend Colour", "Legend Outline", scheme.legend);
  page.AddColour("Legend Background Colour", "Legend Background", scheme.legend_background);
  page.AddColour("Cursor Colour", "Cursor Colour", scheme.cursor);
  page.AddBool("Show Legend", "Show Legend", (layout.legend_style & 1u) != 0);
  page.AddBool("Show Legend Lines", "Show Lines", (layout.legend_style & 2u) != 0);
  page.AddBool("Show Legend Deltas", "Show Deltas", (layout.legend_style & 4u) != 0);
  if (OffersCursorControlsCycle(source.first))
    page.AddChoice("Cursor Controls Cycle", "Cursor Controls Cycle", source.cursor_controls_cycle, CursorCycleModes());
}

void AddHighlighterRows(FormatPage& page, const PlotColourScheme& scheme) {
  page.AddCategory("Highlighter");
  page.AddColour("Colour", "Colour", scheme.highlighter);
  page.AddSpin("Size", "Size", scheme.highlighter_size, kSpinMinimum, kSpinMaximum);
  page.AddSpin("Line Width", "Line Width", scheme.highlighter_width, kSpinMinimum, kSpinMaximum);
  page.AddChoice("Style", "Style", scheme.highlighter_style, MarkerTypes());
  page.AddBool("Highlight Current Cycle", "Highlight Current Cycle", (scheme.highlight_flags & 2) != 0);
}

void AddColourMapRows(FormatPage& page, const PlotData& first) {
  page.AddCategory("Colour Map");
  page.AddChoice("Colour Map Type", "Type", first.colour_map, ColourMaps());
  page.AddFloat("Colour Map Min", "Minimum Value", first.colour_map_min, kLargestScaleEnd);
  // The maximum is the sum in single precision, as the plot keeps it.
  const float maximum = first.colour_map_min + first.colour_map_range;
  page.AddFloat("Colour Map Max", "Maximum Value", maximum, kLargestScaleEnd);
  page.AddBool("Show Colour Map Key", "Show Key", first.show_colour_key != 0);
}

void AddWaterfallRows(FormatPage& page, const kordal::plot::PlotLayout& layout) {
  page.AddCategory("Waterfall");
  page.AddChoice("Waterfall Type", "Type", layout.plot_type, WaterfallTypes());
  page.AddSpin("Waterfall Cycles", "Cycles", layout.waterfall_cycles, kSpinMinimum, kSpinMaximum);
  page.AddSpin("Waterfall Spacing", "Spacing", layout.waterfall_step, kSpinMinimum, kSpinMaximum);
}

}  // namespace

bool OffersCursorControlsCycle(const PlotData* first) {
  return first && first->x_axis && first->x_axis->data_source_type == PLOT_ABSCISSA &&
         first->x_axis->abscissa_kind == ABSCISSA_CYCLE;
}

bool OffersHighlighter(const PlotData* first) {
  return BothAxesOfKind(first, ABSCISSA_CYCLE) || BothAxesOfKind(first, ABSCISSA_EVENT);
}

bool OffersWaterfall(const PlotData* first) { return BothAxesOfKind(first, ABSCISSA_CRANKANGLE); }

void BuildDiagramPage(FormatPage* page, const DiagramPageSource& source) {
  StartDiagramPage(page);
  if (!page || !source.scheme) return;
  const kordal::plot::PlotLayout defaults;
  const kordal::plot::PlotLayout& layout = source.layout ? *source.layout : defaults;
  const PlotColourScheme& scheme = *source.scheme;
  AddDiagramStyleRows(*page, scheme, layout);
  AddLegendRows(*page, source, scheme, layout);
  if (OffersHighlighter(source.first)) AddHighlighterRows(*page, scheme);
  if (source.first) AddColourMapRows(*page, *source.first);
  if (OffersWaterfall(source.first)) AddWaterfallRows(*page, layout);
  AddDiagramDebugRows(*page, DiagramDebugSource{source.state, source.layout, source.mouse_enabled});
}

}  // namespace kordal::dialogs
