#include "dialogs/format/format_debug_page.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <limits>

#include "analysis/abscissa.h"
#include "analysis/analysis_types.h"
#include "analysis/filedata.h"
#include "diagram/calculation.h"
#include "diagram/plot_list.h"
#include "plot/axis_ranges.h"
#include "plot/plot_layout.h"
#include "plot/plot_state.h"
#include "realtime/engine_parameters.h"

namespace kordal::dialogs {

namespace {

constexpr const char* kDebugInfo = "Debug Info";
constexpr const char* kDataSource = "Data Source";
constexpr uint32_t kAcquisitionId = 0x94665393u;

// Rows of one debug group: each named as labelled (unless given a name), untranslated, and
// appended into `parent`.
class DebugRows {
 public:
  DebugRows(FormatPage& page, std::string parent) : page_(page), parent_(std::move(parent)) {}
  FormatProperty& Int(const char* label, int64_t value) {
    return Place(page_.Add(label, label, FormatKind::kInt, static_cast<int32_t>(value)));
  }
  FormatProperty& Float(const char* label, double value) {
    return Place(page_.Add(label, label, FormatKind::kFloat, value));
  }
  FormatProperty& Bool(const char* label, bool value) { return Place(page_.AddBool(label, label, value)); }
  FormatProperty& Text(const char* label, std::string value) {
    return Place(page_.AddText(label, label, std::move(value)));
  }
  FormatProperty& Choice(const char* label, int64_t value, const FormatChoices& choices) {
    return Place(page_.AddChoice(label, label, static_cast<int32_t>(value), choices));
  }

 private:
  FormatProperty& Place(FormatProperty& property) {
    property.parent = parent_;
    property.translated_label = false;
    return property;
  }
  FormatPage& page_;
  std::string parent_;
};

std::string Narrow(const char (&text)[64]) { return std::string(text, strnlen(text, sizeof text)); }

struct Range {
  float minimum = 0.0f;
  float maximum = 0.0f;
};

Range ActualRange(const kordal::plot::PlotState* diagram, const PlotAxis& axis, const PlotData& plot) {
  Range range;
  if (!diagram || !kordal::plot::GetAxisDataRange(*diagram, &axis, &plot, &range.minimum, &range.maximum))
    return Range{};
  return range;
}

void AddAnalysisType(DebugRows& rows, const PlotAxis& axis) {
  if (axis.data_source_type == PLOT_ABSCISSA && axis.abscissa_kind == ABSCISSA_CRANKANGLE)
    rows.Choice("Analysis Type", axis.analysis_type, CalculationKinds());
  else
    rows.Text("Analysis Type", AnalysisTypeText(axis));
}

// The rows every group has from "Axis Number" to "Log".
void AddScaleAndSource(DebugRows& rows, const std::string& letter, const PlotAxis& axis, const Range& range) {
  FormatProperty& number = rows.Int("Axis Number", axis.axis_index);
  number.name = letter + "_Axis_Number";
  rows.Float("Minimum", axis.min);
  rows.Float("Maximum", axis.max);
  rows.Float("Actual Minimum", range.minimum);
  rows.Float("Actual Maximum", range.maximum);
  rows.Choice("Abscissa Type", axis.abscissa_kind, AbscissaKinds());
  AddAnalysisType(rows, axis);
  rows.Text("Data Location", axis.channel_data ? AddressText(axis.channel_data->data) : "NULL");
  rows.Int("Channel", axis.channel);
  rows.Choice("Data Source Type", axis.data_source_type, DataSourceKinds());
  rows.Bool("Delete Data", axis.owns_data != 0);
  rows.Bool("Delete ChannelData", axis.owns_channel_data != 0);
  rows.Choice("Icon", axis.icon, Icons());
  rows.Int("Steps", axis.steps);
  rows.Int("Magnitude", axis.magnitude);
  rows.Bool("Log", axis.logarithmic != 0);
}

// The mathematics rows of a group in its own order; the standard deviation's label is
// translated in the x and y groups only.
void AddMathematics(DebugRows& rows, char letter, const PlotAxis& axis) {
  const auto std_dev = [&] {
    rows.Choice("Plot Std Dev", axis.std_dev_mode, SigmaBands()).translated_label = letter != 'Z';
  };
  const auto mean = [&] { rows.Choice("Plot Mean", axis.mean_mode, MeanLineModes()); };
  const auto sum = [&] { rows.Bool("Plot Sum", axis.plot_sum != 0); };
  if (letter == 'X') {
    std_dev();
    mean();
    sum();
  } else if (letter == 'Y') {
    rows.Choice("Sorted", axis.sort_order, SortStates());
    mean();
    std_dev();
    sum();
  } else {
    mean();
    sum();
    std_dev();
  }
}

void AddAxisGroup(FormatPage& page, char letter, const PlotAxis& axis, const Range& range) {
  const std::string group = std::string(1, letter) + " Axis";
  DebugRows top(page, kDebugInfo);
  top.Text(group.c_str(), axis.title).collapsed = true;
  DebugRows rows(page, group);
  AddScaleAndSource(rows, std::string(1, letter), axis, range);
  AddMathematics(rows, letter, axis);
  rows.Text("Name", axis.name);
  rows.Text("Channel Name", Narrow(axis.channel_name));
  rows.Text("Analysis Name", Narrow(axis.analysis_name));
  rows.Text("Description", axis.description);
  rows.Text("Units", axis.units);
  rows.Choice("Autoscale", axis.autoscale, AutoscaleModes());
  if (letter == 'X') rows.Bool("Align TDC", axis.align_tdc != 0);
  if (letter == 'Y') rows.Text("Custom Function", CustomFunctionText(axis));
}

void AddLayoutRows(DebugRows& rows, const kordal::plot::PlotLayout& l, const kordal::plot::PlotState* state,
                   bool mouse_enabled) {
  rows.Int("font_reference_width", l.font_reference_width);
  rows.Int("font_reference_height", l.font_reference_height);
  rows.Int("cursorbox_width", l.cursorbox_width);
  rows.Int("cursorbox_height", l.cursorbox_height);
  rows.Int("legend_label", l.legend_label);
  rows.Int("legend_style", l.legend_style);
  rows.Int("cursor_mode", l.cursor_mode);
  rows.Int("cursorbox_x_offset", l.cursorbox_x_offset);
  rows.Int("cursorbox_y_offset", l.cursorbox_y_offset);
  rows.Int("cursor_1_x", l.cursor_1_x);
  rows.Float("cursor_1_value", l.cursor_1_value);
  rows.Int("cursor_2_x", l.cursor_2_x);
  rows.Float("cursor_2_value", l.cursor_2_value);
  rows.Int("font_size", l.font_size);
  rows.Int("plot_type", l.plot_type);
  rows.Bool("mixed_abscissa", state && state->mixed_abscissa);
  rows.Bool("ready", !state || state->ready.load());
  rows.Bool("mouse_enabled", mouse_enabled);
  rows.Int("x0", l.x0);
  rows.Int("y0", l.y0);
  rows.Int("x1", l.x1);
  rows.Int("y1", l.y1);
  rows.Int("x2", l.x2);
  rows.Int("x_axis_y", l.x_axis_y);
  rows.Int("y_axis_x[0]", l.y_axis_x[0]);
  rows.Int("y_axis_x[1]", l.y_axis_x[1]);
  rows.Int("z_axis_x", l.z_axis_x);
  rows.Bool("plot_left_y_axis", state && state->plot_left_y_axis);
  rows.Bool("plot_right_y_axis", state && state->plot_right_y_axis);
  rows.Bool("plot_z_axis", state && state->plot_z_axis);
  rows.Bool("show_title", l.show_title);
  rows.Text("title", l.title);
  rows.Int("title_font_size", l.title_font_size);
  rows.Int("border_size", l.border_size);
  rows.Float("marker_scaling", l.marker_scaling);
  rows.Float("waterfall_x_offset", l.waterfall_x_offset);
  rows.Float("waterfall_y_offset", l.waterfall_y_offset);
  rows.Int("waterfall_step", l.waterfall_step);
  rows.Int("waterfall_cycles", l.waterfall_cycles);
}

// One geometry record's fourteen rows, labelled "x_axis[0].scaler" and so on; the third is the
// end the ticks count from ("max" for the y axes).
void AddGeometryBlock(DebugRows& rows, const char* axis, uint32_t index, const kordal::plot::AxisLayout& a) {
  const bool y = axis[0] == 'y';
  const auto label = [&](const char* field) {
    char text[64];
    std::snprintf(text, sizeof text, "%s[%u].%s", axis, index, field);
    return std::string(text);
  };
  const auto row = [&](FormatProperty& property, const char* field) {
    property.name = property.label = label(field);
    return &property;
  };
  row(rows.Float("", a.scaler), "scaler");
  row(rows.Float("", a.step), "step");
  row(rows.Float("", y ? a.max : a.min), y ? "max" : "min");
  row(rows.Int("", a.number_of_sub_lines), "number_of_sub_lines");
  row(rows.Int("", a.offset), "offset");
  row(rows.Int("", a.text_start), "text_start");
  row(rows.Int("", a.number_of_ticks), "number_of_ticks");
  row(rows.Float("", a.tick_spacing), "tick_spacing");
  row(rows.Int("", a.tick_height), "tick_height");
  row(rows.Int("", a.tick_font_clearance), "tick_font_clearance");
  row(rows.Int("", a.tick_offset), "tick_offset");
  row(rows.Text("", a.format), "format");
  row(rows.Text("", a.label), "label");
  row(rows.Int("", MultiplierCell(a.multiplier)), "multiplier");
}

// A group of geometry blocks: without records (no layout yet) the category stays empty.
void AddGeometryGroup(FormatPage& page, const char* group, const char* axis,
                      const std::vector<kordal::plot::AxisLayout>& records) {
  FormatProperty& category = page.Add(group, group, FormatKind::kCategory, 0);
  category.parent = kDebugInfo;
  category.translated_label = false;
  category.collapsed = true;
  DebugRows rows(page, group);
  for (uint32_t index = 0; index < records.size(); ++index) AddGeometryBlock(rows, axis, index, records[index]);
}

}  // namespace

std::string AddressText(const void* address) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%016" PRIXPTR, reinterpret_cast<uintptr_t>(address));
  return text;
}

std::string UniqueIdText(uint32_t id) {
  char text[24];
  std::snprintf(text, sizeof text, id == kAcquisitionId ? "0x%08X (DAQ)" : "0x%08X", id);
  return text;
}

std::string AnalysisTypeText(const PlotAxis& axis) {
  const char* name = nullptr;
  if (axis.data_source_type == PLOT_ANALYSIS) {
    if (axis.analysis_type >= Number_Of_Analysis_Types()) return "Unknown";
    name = Get_Analysis_Type_Short_Name(axis.analysis_type);
  } else if (axis.data_source_type == PLOT_PARAMETER) {
    const EngineParameterDefinition* parameter = Get_Engine_Parameter(axis.analysis_type);
    if (!parameter) return "Unknown";
    name = parameter->name;
  } else {
    return "None";
  }
  char text[96];
  std::snprintf(text, sizeof text, "%s (%u)", name ? name : "", axis.analysis_type);
  return text;
}

std::string CustomFunctionText(const PlotAxis& axis) {
  if (!axis.calculation) return "None";
  return axis.calculation->GetTypeName() + (axis.calculation->IsValid() ? " (OK)" : " (NOT OK)");
}

int32_t MultiplierCell(float multiplier) {
  // A magnitude far outside -6..4 gives a multiplier no 32-bit cell can hold (or infinity).
  constexpr float kLimit = 2147483520.0f;  // the largest float below 2^31
  if (!(multiplier < kLimit)) return multiplier > 0 ? std::numeric_limits<int32_t>::max() : 0;
  if (!(multiplier > -kLimit)) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(multiplier);
}

void AddPlotDebugRows(FormatPage& page, const PlotData& plot, const kordal::plot::PlotState* diagram) {
  page.AddCategory(kDebugInfo);
  page.properties.back().translated_label = false;
  page.properties.back().collapsed = true;
  DebugRows rows(page, kDebugInfo);
  rows.Text("&classification", AddressText(plot.cycle_classification));
  const struct {
    char letter;
    const PlotAxis* axis;
  } axes[] = {{'X', plot.x_axis}, {'Y', plot.y_axis}, {'Z', plot.z_axis}};
  for (const auto& [letter, axis] : axes)
    if (axis) AddAxisGroup(page, letter, *axis, ActualRange(diagram, *axis, plot));
  rows.Int("Cylinder", plot.cylinder);
  rows.Int("Number Of Cycles", plot.cycle_count);
  rows.Int("Samples Per Cycle", plot.point_count);
  rows.Int("Statistic", plot.statistic);
  rows.Choice("Status", plot.status, PlotStatuses());
  rows.Bool("Hidden", plot.hidden != 0).name = "Debug Hidden";
}

void AddDataSourceDebugRows(FormatPage& page, const PlotData& plot) {
  const DataSource* source = plot.data_source;
  DebugRows top(page, kDebugInfo);
  top.Text(kDataSource, source ? source->display_name : "NULL").collapsed = true;
  if (!source) return;
  DebugRows rows(page, kDataSource);
  rows.Text("Data Location", AddressText(source));
  rows.Text("File Data Location", source->file ? AddressText(source->file) : "NULL");
  rows.Text("Analysis Data Location", source->analysis ? AddressText(source->analysis) : "NULL");
  rows.Text("Filename", source->file_name);
  rows.Text("Unique ID", UniqueIdText(source->unique_id));
  rows.Int("Number", source->index);
  rows.Bool("Is DAQ", source->acquisition != 0);
  rows.Bool("Is Loaded", source->analysis_state == 1);
  rows.Bool("Is Saved", source->saved != 0);
  rows.Int("Output", source->output_mask);
  rows.Int("Type", source->format);
}

}  // namespace kordal::dialogs

namespace kordal::dialogs {

void AddDiagramDebugRows(FormatPage& page, const DiagramDebugSource& source) {
  const kordal::plot::PlotLayout defaults;
  const kordal::plot::PlotLayout& layout = source.layout ? *source.layout : defaults;
  page.AddCategory(kDebugInfo);
  page.properties.back().translated_label = false;
  page.properties.back().collapsed = true;
  DebugRows rows(page, kDebugInfo);
  AddLayoutRows(rows, layout, source.state, source.mouse_enabled);
  AddGeometryGroup(page, "X Axis", "x_axis", layout.x_axis);
  AddGeometryGroup(page, "Y Axis", "y_axis", layout.y_axis);
  AddGeometryGroup(page, "Z Axis", "z_axis", layout.z_axis);
}

}  // namespace kordal::dialogs
