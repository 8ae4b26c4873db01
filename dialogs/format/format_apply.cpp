#include "dialogs/format/format_apply.h"

#include <algorithm>
#include <string>

#include "analysis/abscissa.h"
#include "diagram/diagram_style.h"
#include "diagram/plot_list.h"
#include "dialogs/format/format_diagram_page.h"
#include "dialogs/format/format_setup.h"
#include "plot/cursor_keys.h"
#include "plot/plot_layout.h"
#include "realtime/custom_function.h"
#include "util/shown_text.h"

namespace kordal::dialogs {

namespace {

constexpr uint32_t kDiagramPage = 0;
constexpr int32_t kFirstColumnWidth = 150;
constexpr int32_t kColumnWidth = 75;
constexpr int32_t kHighlightPointer = 1;
constexpr int32_t kHighlightPointerAndCycle = 3;

// One page's rows by internal name; a row the page lacks leaves its field untouched.
class PageReader {
 public:
  PageReader(const FormatPages& pages, uint32_t page) : pages_(pages), page_(page) {}
  bool Has(const char* name) const { return pages_.Has(page_, name); }
  template <typename Field>
  void Int(const char* name, Field& field) const {
    if (Has(name)) field = static_cast<Field>(static_cast<int32_t>(pages_.Number(page_, name, 0)));
  }
  void Flag(const char* name, uint8_t& field) const {
    if (Has(name)) field = pages_.Number(page_, name, 0) != 0 ? 1 : 0;
  }
  void Flag(const char* name, bool& field) const {
    if (Has(name)) field = pages_.Number(page_, name, 0) != 0;
  }
  void Real(const char* name, float& field) const {
    if (Has(name)) field = static_cast<float>(pages_.Number(page_, name, 0));
  }
  void Text(const char* name, std::string& field) const {
    if (Has(name)) field = pages_.Text(page_, name);
  }
  std::string TextOf(const char* name) const { return pages_.Text(page_, name); }
  void Paint(const char* name, Colour& field) const {
    if (std::optional<Colour> colour = pages_.ColourValue(page_, name)) field = *colour;
  }
  std::optional<FontDescription> Font(const char* name) const { return pages_.FontValue(page_, name); }
  double Number(const char* name, double fallback) const { return pages_.Number(page_, name, fallback); }

 private:
  const FormatPages& pages_;
  uint32_t page_;
};

// The diagram page's conditional rows follow the first plot's two axes; a first plot without
// either takes none of them.
bool FirstHasBothAxes(const PlotData* first) { return first && first->x_axis && first->y_axis; }

void ApplySchemeRows(const PageReader& page, PlotColourScheme& scheme, const PlotData* first) {
  page.Paint("Plot Background Colour", scheme.plot_background);
  page.Paint("Window Background Colour", scheme.window_background);
  page.Paint("Axis Colour", scheme.axis);
  page.Paint("Grid Colour", scheme.grid);
  page.Int("Grid Style", scheme.grid_style);
  if (std::optional<FontDescription> font = page.Font("Font")) {
    scheme.font_face = font->face;
    scheme.font_weight = font->weight;
    scheme.font_style = font->style;
    scheme.font_size = font->point_size;
  }
  page.Paint("Font Colour", scheme.font_colour);
  if (OffersHighlighter(first)) {
    page.Paint("Colour", scheme.highlighter);
    page.Int("Size", scheme.highlighter_size);
    page.Int("Line Width", scheme.highlighter_width);
    page.Int("Style", scheme.highlighter_style);
    if (page.Has("Highlight Current Cycle"))
      scheme.highlight_flags =
          page.Number("Highlight Current Cycle", 0) != 0 ? kHighlightPointerAndCycle : kHighlightPointer;
  }
  page.Paint("Legend Colour", scheme.legend);
  page.Paint("Legend Background Colour", scheme.legend_background);
  page.Paint("Cursor Colour", scheme.cursor);
}

void ApplySettingsRows(const PageReader& page, const DiagramTargets& targets) {
  kordal::plot::PlotLayout& layout = *targets.layout;
  page.Flag("MATLAB Style", layout.matlab_style);
  page.Flag("Show Title", layout.show_title);
  page.Int("Legend Label", layout.legend_label);
  page.Int("Title Font Size", layout.title_font_size);
  page.Int("Border Size", layout.border_size);
  if (page.Has("Show Legend"))
    layout.legend_style = (page.Number("Show Legend", 0) != 0 ? 1u : 0u) |
                          (page.Number("Show Legend Lines", 0) != 0 ? 2u : 0u) |
                          (page.Number("Show Legend Deltas", 0) != 0 ? 4u : 0u);
  if (targets.cursor_keys && FirstHasBothAxes(targets.plots) && OffersCursorControlsCycle(targets.plots))
    page.Int("Cursor Controls Cycle", targets.cursor_keys->cursor_controls_cycle);
  if (OffersWaterfall(targets.plots)) {
    page.Int("Waterfall Type", layout.plot_type);
    page.Int("Waterfall Cycles", layout.waterfall_cycles);
    page.Int("Waterfall Spacing", layout.waterfall_step);
  }
}

// The same colour map for every plot (OK refuses its limits out of order before this) and the
// key only with a map.
void ApplyColourMap(const PageReader& page, PlotData* plots) {
  if (!plots || !page.Has("Colour Map Type")) return;
  for (PlotData* plot = plots; plot; plot = plot->next) {
    page.Int("Colour Map Type", plot->colour_map);
    float minimum = plot->colour_map_min;
    float maximum = plot->colour_map_min + plot->colour_map_range;
    page.Real("Colour Map Min", minimum);
    page.Real("Colour Map Max", maximum);
    plot->colour_map_min = minimum;
    plot->colour_map_range = maximum - minimum;
    if (plot->colour_map != 0)
      page.Flag("Show Colour Map Key", plot->show_colour_key);
    else
      plot->show_colour_key = 0;
  }
}

// The grid's long strings hold a line break as a backslash and an n.
std::string WithLineBreaks(std::string text) {
  for (size_t at = text.find("\\n"); at != std::string::npos; at = text.find("\\n", at + 1)) text.replace(at, 2, "\n");
  return text;
}

void ApplyFormulaRows(const PageReader& page, PlotData& plot) {
  CustomFunction* formula = UserFormula(&plot);
  if (!formula || !formula->settings || !page.Has("Custom Channel Name")) return;
  CustomFunctionSettings& settings = formula->Settings();
  PlotAxis& y = *plot.y_axis;
  std::string name = settings.name, description = settings.description, units = settings.units;
  page.Text("Custom Channel Name", name);
  page.Text("Custom Description", description);
  page.Text("Custom Units", units);
  bool relabel = false;
  if (name != settings.name) {
    settings.name = y.name = name;
    relabel = true;
  }
  if (description != settings.description) settings.description = y.description = description;
  if (units != settings.units) {
    settings.units = units;
    relabel = true;
  }
  if (page.Has("Custom Formula")) {
    const std::string typed = WithLineBreaks(page.TextOf("Custom Formula"));
    // A formula that does not compile is kept all the same; the channel shows it invalid.
    if (typed != settings.formula) formula->SetFormula(typed);
  }
  if (relabel) y.title = units.empty() ? name : name + " [" + units + "]";
}

void ApplyTraceRows(const PageReader& page, PlotData& plot) {
  TraceStyle& style = plot.trace_style;
  page.Text("Label", plot.label);
  page.Flag("Hidden", plot.hidden);
  if (OffersLineRows(plot)) {
    page.Int("Line Width", style.line_width);
    page.Int("Line Style", style.line_style);
    page.Flag("Stepped", style.stepped);
    page.Paint("Line Colour", style.line_colour);
  }
  page.Int("Marker Type", style.marker_type);
  page.Int("Marker Style", style.marker_style);
  page.Paint("Marker Colour", style.marker_colour);
  page.Int("Marker Size", style.marker_size);
  if (OffersMarkerEvery(plot)) page.Int("Marker Every", style.marker_rate);
}

void ApplyLineStyle(const PageReader& page, const std::string& prefix, TraceStyle& style) {
  page.Int((prefix + " Width").c_str(), style.line_width);
  page.Int((prefix + " Style").c_str(), style.line_style);
  page.Paint((prefix + " Colour").c_str(), style.line_colour);
}

void ApplySideRows(const PageReader& page, PlotData& plot, const ChannelPageContext& context) {
  if (!plot.y_axis) return;
  page.Int("Y_Axis", plot.y_axis->axis_index);
  if (OffersSortValues(plot)) page.Int("Y_Sorted", plot.y_axis->sort_order);
  if (OffersAllCycles(plot, context.display_mode)) page.Int("Plot All Cycles", plot.all_cycles);
  if (!OffersPolytropicLines(plot)) return;
  page.Flag("Plot Compression Line", plot.compression_line);
  page.Flag("Plot Expansion Line", plot.expansion_line);
  ApplyLineStyle(page, "Polytropic Line", plot.polytropic_style);
}

void ApplyMathematicsRows(const PageReader& page, PlotData& plot, const ChannelPageContext& context) {
  if (!OffersMathematics(plot, context)) return;
  PlotAxis& y = *plot.y_axis;
  page.Int("Plot Mean", y.mean_mode);
  ApplyLineStyle(page, "Mean Line", plot.mean_style);
  page.Int("Plot Std Dev", y.std_dev_mode);
  ApplyLineStyle(page, "Std Dev Line", plot.std_dev_style);
  page.Flag("Plot Envelope", plot.envelope);
  page.Paint("Envelope Colour", plot.envelope_colour);
  if (!OffersSumLine(plot)) return;
  page.Flag("Plot Sum", y.plot_sum);
  ApplyLineStyle(page, "Sum Line", plot.sum_style);
}

void ApplyClassificationRows(const PageReader& page, PlotData& plot, const ChannelPageContext& context) {
  if (!OffersClassification(plot, context)) return;
  if (OffersClassFilters(plot)) {
    plot.only_classes = 0;
    plot.exclude_classes = 0;
    for (const ClassificationRow& row : ClassificationRows()) {
      const double value = page.Number(row.filter, 2);
      if (value == 0) plot.only_classes |= row.bit;
      if (value == 1) plot.exclude_classes |= row.bit;
    }
  }
  plot.warn_classes = 0;
  for (const ClassificationRow& row : ClassificationRows())
    if (page.Number(row.warning, 0) != 0) plot.warn_classes |= row.bit;
}

// A look's face, style and weight from its font row (the size is the normal font's alone).
void ApplyLookFont(const std::optional<FontDescription>& font, ReadoutLook& look) {
  if (!font) return;
  look.face = font->face;
  look.font_style = font->style;
  look.font_weight = font->weight;
}

void ApplyWarningRows(const PageReader& page, const std::string& prefix, ReadoutWarning& warning, const char* set_name,
                      const char* clear_name) {
  page.Flag((prefix + "Enabled").c_str(), warning.enabled);
  ApplyLookFont(page.Font((prefix + "Font").c_str()), warning.look);
  page.Paint((prefix + "Fg Colour").c_str(), warning.look.text);
  page.Paint((prefix + "Bg Colour").c_str(), warning.look.background);
  page.Real(set_name, warning.set_level);
  page.Real(clear_name, warning.clear_level);
}

void ApplyCellFormatRows(const PageReader& page, PlotData& plot) {
  if (PlotAxis* y = plot.y_axis) {
    page.Int("Decimal Places", y->magnitude);
    if (y->data_source_type == PLOT_ANALYSIS) page.Flag("Show Channel Name", y->show_channel_name);
  }
  ReadoutStyle& readout = plot.readout;
  const std::optional<FontDescription> font = page.Font("Font");
  if (font) readout.point_size = font->point_size;
  ApplyLookFont(font, readout.normal);
  page.Paint("Fg Colour", readout.normal.text);
  page.Paint("Bg Colour", readout.normal.background);
  ApplyWarningRows(page, "High ", readout.high, "Set High", "Clear Low");
  ApplyWarningRows(page, "Low ", readout.low, "Set Low", "Clear High");
}

bool IsCalculatedCrankAngle(const PlotAxis* axis) { return axis && OffersAlignTDC(*axis); }

// One axis from its axis page; the logarithmic flag only when it changes.
void ApplyAxis(const PageReader& page, const std::string& letter, PlotAxis& axis, bool& log_changed,
               bool& align_tdc_read) {
  const auto name = [&](const char* field) { return letter + field; };
  page.Real(name("_Minimum").c_str(), axis.min);
  page.Real(name("_Maximum").c_str(), axis.max);
  page.Int(name("_Magnitude").c_str(), axis.magnitude);
  page.Int(name("_Steps").c_str(), axis.steps);
  uint8_t logarithmic = axis.logarithmic;
  page.Flag(name("_Logarithmic").c_str(), logarithmic);
  if (logarithmic != axis.logarithmic) {
    axis.logarithmic = logarithmic;
    log_changed = true;
  }
  page.Text(name("_Label").c_str(), axis.title);
  if (letter == "X" && IsCalculatedCrankAngle(&axis) && page.Has("X_AlignTDC")) {
    page.Flag("X_AlignTDC", axis.align_tdc);
    align_tdc_read = true;
  }
  if (letter == "Y") page.Int("Y_Autoscale", axis.autoscale);
}

}  // namespace

void ApplyDiagramPage(const FormatPages& pages, const DiagramTargets& targets) {
  const PageReader page(pages, kDiagramPage);
  if (targets.scheme) ApplySchemeRows(page, *targets.scheme, targets.plots);
  if (targets.layout) ApplySettingsRows(page, targets);
  ApplyColourMap(page, targets.plots);
}

void ApplyColumns(const std::vector<uint8_t>& ticked_codes, PlotData* plots) {
  std::vector<std::pair<uint8_t, int32_t>> columns;
  for (uint8_t code : ticked_codes) columns.emplace_back(code, columns.empty() ? kFirstColumnWidth : kColumnWidth);
  for (PlotData* plot = plots; plot; plot = plot->next) kordal::diagram::SetDataListColumns(plot, columns);
}

void ApplyChannelPage(const FormatPages& pages, uint32_t page_index, PlotData& plot,
                      const ChannelPageContext& context) {
  if (page_index >= pages.PageCount()) return;
  const PageReader page(pages, page_index);
  ApplyFormulaRows(page, plot);
  if (context.diagram_mode) {
    ApplyTraceRows(page, plot);
    ApplySideRows(page, plot, context);
    ApplyMathematicsRows(page, plot, context);
    ApplyClassificationRows(page, plot, context);
  } else {
    ApplyCellFormatRows(page, plot);
  }
}

AxisApplyResult ApplyAxisPages(const FormatPages& pages, PlotData* plots) {
  AxisApplyResult result;
  for (PlotData* plot = plots; plot; plot = plot->next) {
    const struct {
      const char* letter;
      PlotAxis* axis;
      bool* changed;
    } axes[] = {{"X", plot->x_axis, &result.x_log_changed},
                {"Y", plot->y_axis, &result.y_log_changed},
                {"Z", plot->z_axis, &result.z_log_changed}};
    for (const auto& [letter, axis, changed] : axes) {
      // Axis numbers above 1 name no page.
      if (!axis || axis->axis_index < 0 || axis->axis_index > 1) continue;
      const uint32_t page = static_cast<uint32_t>(axis->axis_index) + 1;
      if (page >= pages.PageCount()) continue;
      ApplyAxis(PageReader(pages, page), letter, *axis, *changed, result.align_tdc_read);
    }
  }
  return result;
}

namespace {

// Channel pages 3 + k for the k-th plot; the context carries the display mode the diagram
// had before this run wrote its diagram page.
void ApplyChannelPages(const FormatRun& run, FormatRunHost& host, int previous_display_mode) {
  ChannelPageContext context;
  context.diagram_mode = run.diagram_mode;
  context.display_mode = previous_display_mode;
  uint32_t page = kFirstChannelPage;
  for (PlotData* plot = run.plots; plot && page < run.pages->PageCount(); plot = plot->next, ++page) {
    host.CommitEditor(page);
    ApplyChannelPage(*run.pages, page, *plot, context);
  }
}

// Every calculated crank-angle x axis built again, so its values follow the alignment read.
void RebuildCrankAngleAxes(PlotData* plots, FormatRunHost& host) {
  for (PlotData* plot = plots; plot; plot = plot->next)
    if (IsCalculatedCrankAngle(plot->x_axis)) host.BuildChannel(*plot->x_axis, *plot);
}

void MergeFlags(const AxisApplyResult& run, AxisApplyResult& flags) {
  flags.x_log_changed = flags.x_log_changed || run.x_log_changed;
  flags.y_log_changed = flags.y_log_changed || run.y_log_changed;
  flags.z_log_changed = flags.z_log_changed || run.z_log_changed;
  flags.align_tdc_read = run.align_tdc_read;
}

// The closing steps: labels, the diagram's derived state or the data list's formulas.
void FinishRun(const FormatRun& run, FormatRunHost& host) {
  host.SetHostLabel(run.diagram_name);
  host.SetTitle(run.diagram_mode, run.diagram_name);
  if (!run.diagram_mode) {
    host.UpdateDataListFunctions();
    return;
  }
  host.ResetViewState();
  host.UpdateDataLengths();
  host.SuspendUpdates(true);
}

}  // namespace

void RunFormatApply(const FormatRun& run, FormatRunHost& host, AxisApplyResult& flags) {
  std::unique_lock<std::recursive_mutex> lock;
  if (run.diagram_mode && run.mutex) lock = std::unique_lock(*run.mutex);
  if (!run.pages) return;
  int previous_display_mode = kordal::plot::kPlotNormal;
  if (run.diagram_mode) {
    host.SuspendUpdates(false);
    host.CommitEditor(kDiagramPage);
    if (run.diagram.layout) previous_display_mode = run.diagram.layout->plot_type;
    ApplyDiagramPage(*run.pages, run.diagram);
  } else {
    ApplyColumns(run.ticked_columns, run.plots);
  }
  ApplyChannelPages(run, host, previous_display_mode);
  AxisApplyResult axes;
  if (run.diagram_mode) axes = ApplyAxisPages(*run.pages, run.plots);
  MergeFlags(axes, flags);
  FinishRun(run, host);
  if (axes.align_tdc_read) RebuildCrankAngleAxes(run.plots, host);
  if (run.diagram_mode) host.SetProjectModified();
}

namespace {

// The pair's refusal when both rows are on the page, the user edited either, and the minimum
// lies above the maximum. A pair neither of whose rows was edited is kept as it was given (a
// project may hold it so), as a settings grid keeps such a range.
std::optional<InvertedRange> InvertedPair(const FormatPages& pages, uint32_t page, const std::string& minimum_row,
                                          const std::string& maximum_row, const std::string& minimum_label,
                                          const std::string& maximum_label,
                                          const kordal::util::TranslateText& translate) {
  if (!pages.Has(page, minimum_row) || !pages.Has(page, maximum_row)) return std::nullopt;
  if (!pages.Edited(page, minimum_row) && !pages.Edited(page, maximum_row)) return std::nullopt;
  const double minimum = pages.Number(page, minimum_row, 0);
  const double maximum = pages.Number(page, maximum_row, 0);
  const std::optional<std::string> refusal = kordal::util::InvertedRangeRefusal(
      minimum_label, kordal::util::NumberFieldText(minimum, kordal::util::NumberForm::kDecimal), minimum, maximum_label,
      kordal::util::NumberFieldText(maximum, kordal::util::NumberForm::kDecimal), maximum, translate);
  if (!refusal) return std::nullopt;
  return InvertedRange{page, minimum_row, *refusal};
}

}  // namespace

std::optional<InvertedRange> FindInvertedRange(const FormatPages& pages, const kordal::util::TranslateText& translate) {
  if (auto colour_map = InvertedPair(pages, kDiagramPage, "Colour Map Min", "Colour Map Max",
                                     kordal::util::Translated(translate, "Minimum Value"),
                                     kordal::util::Translated(translate, "Maximum Value"), translate))
    return colour_map;
  for (uint32_t page = 1; page <= 2 && page < pages.PageCount(); ++page) {
    for (const char* letter : {"X", "Y", "Z"}) {
      const std::string axis = kordal::util::Translated(translate, (std::string(letter) + " Axis").c_str()) + " ";
      if (auto range = InvertedPair(pages, page, std::string(letter) + "_Minimum", std::string(letter) + "_Maximum",
                                    axis + kordal::util::Translated(translate, "Minimum"),
                                    axis + kordal::util::Translated(translate, "Maximum"), translate))
        return range;
    }
  }
  return std::nullopt;
}

std::optional<uint32_t> PageWithEmptyName(const FormatPages& pages) {
  for (uint32_t page = kFirstChannelPage; page < pages.PageCount(); ++page) {
    if (!pages.Has(page, "Custom Channel Name")) continue;
    if (kordal::util::IsEmptyName(pages.Text(page, "Custom Channel Name"))) return page;
  }
  return std::nullopt;
}

}  // namespace kordal::dialogs
