#include "dialogs/format/format_channel_page.h"

#include "analysis/abscissa.h"
#include "diagram/plot_list.h"
#include "dialogs/format/format_cell_page.h"
#include "dialogs/format/format_debug_page.h"

namespace kordal::dialogs {

namespace {

bool BothAxes(const PlotData& plot) { return plot.x_axis && plot.y_axis; }

bool IsCalculated(const PlotAxis& axis) { return axis.data_source_type == PLOT_ABSCISSA; }

// A pressure-volume plot: the x axis is the calculated cylinder volume over crank angle.
bool IsPressureVolume(const PlotData& plot) {
  if (!BothAxes(plot)) return false;
  const PlotAxis& x = *plot.x_axis;
  return IsCalculated(x) && x.abscissa_kind == ABSCISSA_CRANKANGLE && x.analysis_type == CALC_VOLUME;
}

void AddLineRows(FormatPage& page, const TraceStyle& style) {
  page.AddSpin("Line Width", "Line Width", style.line_width, kSpinMinimum, kSpinMaximum);
  page.AddChoice("Line Style", "Line Style", style.line_style, LineStyles());
  page.AddBool("Stepped", "Stepped", style.stepped != 0);
  page.AddColour("Line Colour", "Line Colour", style.line_colour);
}

void AddMarkerRows(FormatPage& page, const PlotData& plot) {
  const TraceStyle& style = plot.trace_style;
  page.AddChoice("Marker Type", "Marker Type", style.marker_type, MarkerStyles());
  page.AddChoice("Marker Style", "Marker Style", style.marker_style, MarkerTypes());
  page.AddColour("Marker Colour", "Marker Colour", style.marker_colour);
  page.AddSpin("Marker Size", "Marker Size", style.marker_size, kSpinMinimum, kSpinMaximum);
  if (OffersMarkerEvery(plot))
    page.AddSpin("Marker Every", "Marker Every", style.marker_rate, kSpinMinimum, kSpinMaximum);
}

void AddPolytropicRows(FormatPage& page, const PlotData& plot) {
  const TraceStyle& style = plot.polytropic_style;
  page.AddBool("Plot Compression Line", "Plot Compression Line", plot.compression_line != 0);
  page.AddBool("Plot Expansion Line", "Plot Expansion Line", plot.expansion_line != 0);
  page.AddColour("Polytropic Line Colour", "Polytropic Line Colour", style.line_colour);
  page.AddSpin("Polytropic Line Width", "Polytropic Line Width", style.line_width, kSpinMinimum, kSpinMaximum);
  page.AddChoice("Polytropic Line Style", "Polytropic Line Style", style.line_style, LineStyles());
}

// Colour, width and pen style of one derived line, named with its prefix ("Mean Line", ...).
void AddDerivedLineRows(FormatPage& page, const std::string& prefix, const TraceStyle& style) {
  page.AddColour(prefix + " Colour", (prefix + " Colour").c_str(), style.line_colour);
  page.AddSpin(prefix + " Width", (prefix + " Width").c_str(), style.line_width, kSpinMinimum, kSpinMaximum);
  page.AddChoice(prefix + " Style", (prefix + " Style").c_str(), style.line_style, LineStyles());
}

constexpr ClassificationRow kClassificationRows[] = {
    {"Plot Knock", "Warn Knock", kClassKnock, KnockFilters},
    {"Plot Mega Knock", "Warn Mega Knock", kClassMegaKnock, MegaKnockFilters},
    {"Plot Misfire", "Warn Misfire", kClassMisfire, MisfireFilters},
    {"Plot Slow Burn", "Warn Slow Burn", kClassSlowBurn, SlowBurnFilters},
    {"Plot Deactivated", "Warn Deactivated", kClassDeactivated, DeactivatedFilters},
};

constexpr int32_t kOnlyClass = 0;
constexpr int32_t kExcludeClass = 1;
constexpr int32_t kEveryClass = 2;

}  // namespace

std::span<const ClassificationRow> ClassificationRows() { return kClassificationRows; }

bool OffersClassification(const PlotData& plot, const ChannelPageContext& context) {
  return context.diagram_mode && plot.y_axis;
}

bool OffersClassFilters(const PlotData& plot) {
  return plot.y_axis && (plot.y_axis->abscissa_kind == ABSCISSA_CYCLE || plot.y_axis->abscissa_kind == ABSCISSA_EVENT);
}

int32_t ClassFilterValue(uint8_t only_classes, uint8_t exclude_classes, uint8_t bit) {
  if (only_classes & bit) return kOnlyClass;
  if (exclude_classes & bit) return kExcludeClass;
  return kEveryClass;
}

bool MixedAxes(const PlotData& plot) {
  return BothAxes(plot) && plot.x_axis->abscissa_kind != plot.y_axis->abscissa_kind;
}

bool ValueAgainstValue(const PlotData& plot) {
  if (!BothAxes(plot) || MixedAxes(plot)) return false;
  const uint32_t kind = plot.x_axis->abscissa_kind;
  return (kind == ABSCISSA_CYCLE || kind == ABSCISSA_EVENT) && !IsCalculated(*plot.x_axis) &&
         !IsCalculated(*plot.y_axis);
}

bool OffersLineRows(const PlotData& plot) { return !MixedAxes(plot) && !ValueAgainstValue(plot); }

bool OffersMarkerEvery(const PlotData& plot) { return !ValueAgainstValue(plot); }

bool OffersSortValues(const PlotData& plot) {
  if (!BothAxes(plot) || MixedAxes(plot)) return false;
  return IsCalculated(*plot.x_axis) && plot.x_axis->abscissa_kind == ABSCISSA_CYCLE;
}

bool OffersAllCycles(const PlotData& plot, int display_mode) {
  if (!BothAxes(plot) || display_mode != 0 || plot.statistic >= 0 || plot.y_axis->calculation) return false;
  const uint32_t kind = plot.x_axis->abscissa_kind;
  return kind == ABSCISSA_CRANKANGLE || kind == ABSCISSA_FREQUENCY;
}

bool OffersPolytropicLines(const PlotData& plot) { return IsPressureVolume(plot); }

bool OffersMathematics(const PlotData& plot, const ChannelPageContext& context) {
  if (!context.diagram_mode || !BothAxes(plot) || context.display_mode == 2) return false;
  if (plot.statistic >= 0 || plot.y_axis->calculation || MixedAxes(plot)) return false;
  const PlotAxis& x = *plot.x_axis;
  const uint32_t kind = x.abscissa_kind;
  if (IsCalculated(x)) return kind == ABSCISSA_CRANKANGLE || kind == ABSCISSA_CYCLE || kind == ABSCISSA_FREQUENCY;
  return x.data_source_type == PLOT_ANALYSIS && kind == ABSCISSA_FREQUENCY;
}

bool OffersSumLine(const PlotData& plot) { return plot.x_axis && plot.x_axis->abscissa_kind == ABSCISSA_CRANKANGLE; }

void AddChannelRows(FormatPage& page, const PlotData& plot) {
  page.AddCategory("Channel");
  page.Add("Label", "Label", FormatKind::kString, 0).text = plot.label;
  page.AddBool("Hidden", "Hidden", plot.hidden != 0);
}

void AddStyleRows(FormatPage& page, const PlotData& plot, const ChannelPageContext& context) {
  page.AddCategory("Style");
  if (OffersLineRows(plot)) AddLineRows(page, plot.trace_style);
  AddMarkerRows(page, plot);
  if (const PlotAxis* y = plot.y_axis)
    page.AddChoice("Y_Axis", "Y-Axis", y->axis_index, AxisSides()).hidden = MixedAxes(plot);
  if (OffersSortValues(plot)) page.AddChoice("Y_Sorted", "Sort Values", plot.y_axis->sort_order, SortOrders());
  if (OffersAllCycles(plot, context.display_mode))
    page.AddChoice("Plot All Cycles", "Plot All Cycles", plot.all_cycles, ColourModes());
  if (OffersPolytropicLines(plot)) AddPolytropicRows(page, plot);
}

void AddMathematicsRows(FormatPage& page, const PlotData& plot, const ChannelPageContext& context) {
  if (!OffersMathematics(plot, context)) return;
  const PlotAxis& y = *plot.y_axis;
  page.AddCategory("Mathematics");
  page.AddBool("Plot Envelope", "Plot Min/Max Envelope", plot.envelope != 0);
  page.AddColour("Envelope Colour", "Envelope Colour", plot.envelope_colour);
  page.AddChoice("Plot Mean", "Plot Mean", y.mean_mode, MeanLineModes());
  AddDerivedLineRows(page, "Mean Line", plot.mean_style);
  page.AddChoice("Plot Std Dev", "Plot Std Dev", static_cast<int32_t>(y.std_dev_mode), SigmaBands());
  AddDerivedLineRows(page, "Std Dev Line", plot.std_dev_style);
  if (!OffersSumLine(plot)) return;
  page.AddBool("Plot Sum", "Plot Sum", y.plot_sum != 0);
  AddDerivedLineRows(page, "Sum Line", plot.sum_style);
}

void AddClassificationRows(FormatPage& page, const PlotData& plot, const ChannelPageContext& context) {
  if (!OffersClassification(plot, context)) return;
  page.AddCategory("Classification");
  page.properties.back().translated_label = false;
  if (OffersClassFilters(plot))
    for (const ClassificationRow& row : kClassificationRows)
      page.AddChoice(row.filter, row.filter, ClassFilterValue(plot.only_classes, plot.exclude_classes, row.bit),
                     row.choices());
  for (const ClassificationRow& row : kClassificationRows)
    page.AddBool(row.warning, row.warning, (plot.warn_classes & row.bit) != 0);
}

void BuildChannelPage(FormatPage* page, const PlotData* plot, const ChannelPageContext& context) {
  if (!page || !plot) return;
  StartChannelPage(page, plot);
  if (context.diagram_mode) {
    AddChannelRows(*page, *plot);
    AddCustomFunctionProperties(page, plot);
    AddStyleRows(*page, *plot, context);
    AddMathematicsRows(*page, *plot, context);
    AddClassificationRows(*page, *plot, context);
  } else {
    AddCustomFunctionProperties(page, plot);
    AddCellFormatRows(*page, *plot);
  }
  AddPlotDebugRows(*page, *plot, context.diagram_mode ? context.state : nullptr);
  AddDataSourceDebugRows(*page, *plot);
}

}  // namespace kordal::dialogs
