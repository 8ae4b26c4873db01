#include "dialogs/select_channels/available_channels.h"

#include <wx/intl.h>

#include <algorithm>
#include <memory>
#include <new>

#include "analysis/abscissa.h"
#include "analysis/analysis_types.h"
#include "analysis/filedata.h"
#include "realtime/custom_function.h"
#include "realtime/engine_parameters.h"
#include "realtime/plot_data.h"
#include "realtime/source_records.h"
#include "util/log.h"

namespace kordal::dialogs {

namespace {

constexpr int32_t kParameterGroupKind = 4;
constexpr int32_t kVisionScalarKind = -2;
constexpr int32_t kVisionStateKind = -3;
constexpr int32_t kVisionVirtualKind = -4;
constexpr int32_t kCrankAngleDegrees = 1;  // unit class of values in crank-angle degrees
// Parameters 27 to 30, the polytropic windows, live in a channel's analysis settings.
constexpr uint32_t kFirstPolytropicWindow = 27;
constexpr uint32_t kLastPolytropicWindow = 30;

constexpr uint32_t kIconTime = 0;
constexpr uint32_t kIconCrankAngle = 2;
constexpr uint32_t kIconCycle = 3;
constexpr uint32_t kIconFile = 5;
constexpr uint32_t kIconDaqChannel = 11;
constexpr uint32_t kIconVisionScalar = 13;
constexpr uint32_t kIconVisionState = 14;
constexpr uint32_t kIconVisionVirtual = 15;
constexpr uint32_t kIconHistogram = 19;

// Units are shown and stored with at most ten characters.
wxString Units(const char* units) { return wxString::FromUTF8(units).Left(10); }
wxString Text(const char* text) { return wxString::FromUTF8(text ? text : ""); }

void Log(const char* text) { kordal::log::Entry(text); }

// The frequency scales of the spectra (hertz, kilohertz, engine orders) serve as X axes,
// never as traces.
bool IsFrequencyScale(uint32_t type) {
  const int32_t unit_class = Get_Analysis_Type_Unit_Class(type);
  return unit_class == 19 || unit_class == 20 || unit_class == 27;
}

uint32_t IconForAbscissa(uint32_t abscissa, uint32_t crank_angle_icon) {
  switch (abscissa) {
    case ABSCISSA_CRANKANGLE: return crank_angle_icon;
    case ABSCISSA_CYCLE: return kIconCycle;
    case ABSCISSA_FREQUENCY: return kIconDaqChannel;
    case ABSCISSA_HISTOGRAM: return kIconHistogram;
    default: return kIconTime;
  }
}

uint32_t ChannelIcon(int32_t kind, uint32_t x_abscissa) {
  switch (kind) {
    case kVisionScalarKind: return kIconVisionScalar;
    case kVisionStateKind: return kIconVisionState;
    case kVisionVirtualKind: return kIconVisionVirtual;
    default: return IconForAbscissa(x_abscissa, kIconFile);
  }
}

AvailableChannel Entry(DataSource* source, uint32_t channel, uint32_t type, uint32_t abscissa, uint32_t index,
                       uint32_t icon) {
  AvailableChannel entry;
  entry.channel = channel;
  entry.data_source = source;
  entry.data_source_type = type;
  entry.abscissa = abscissa;
  entry.index = index;
  entry.icon = icon;
  return entry;
}

void AddEngineParameters(std::vector<AvailableChannel>& entries, DataSource* source, uint32_t x_abscissa) {
  if (x_abscissa != ABSCISSA_CYCLE && x_abscissa != ABSCISSA_CRANKANGLE) return;
  const bool acquisition = source && source->acquisition != 0;
  const bool analysed = source && source->analysis;
  for (uint32_t n = 0; n < kEngineParameterCount; ++n) {
    const EngineParameterDefinition& parameter = *Get_Engine_Parameter(n);
    if (x_abscissa == ABSCISSA_CRANKANGLE) {
      if (parameter.unit_class != kCrankAngleDegrees) continue;
    } else {
      if (parameter.acquisition_only && !acquisition) continue;
      if (n >= kFirstPolytropicWindow && n <= kLastPolytropicWindow && !analysed) continue;
    }
    AvailableChannel entry = Entry(source, 0, PLOT_PARAMETER, ABSCISSA_CYCLE, n, kIconCycle);
    entry.name = Text(parameter.name);
    entry.description = Text(parameter.description);
    entry.units = Units(parameter.units);
    entries.push_back(entry);
  }
}

// The channel's analysis configuration when it can offer results; logs why not otherwise.
const AnalysisConfig* ResultsConfig(const DataSource& source, uint32_t channel, const ChannelData& data) {
  const AnalysisConfig* config = realtime::SourceConfig(&source, channel);
  if (config && config->results && config->requested && data.type < kNumberOfChannelTypes) return config;
  Log("Analysis channels not available");
  if (!source.analysis) Log("data_source->analysis is NULL");
  return nullptr;
}

bool IsStored(const AnalysisConfig& config, uint32_t type, uint32_t channel_type) {
  return realtime::HasResults(&config, type) && config.requested[type] >= ANALYSIS_REQUESTED &&
         Get_Analysis_Type_Requirement(type, channel_type) == 1;
}

void AddResults(std::vector<AvailableChannel>& entries, DataSource* source, uint32_t channel, const ChannelData& data,
                const AnalysisConfig& config, uint32_t x_abscissa) {
  for (uint32_t type = 0; type < Number_Of_Analysis_Types(); ++type) {
    if (!IsStored(config, type, data.type)) continue;
    if (static_cast<uint32_t>(Get_Analysis_Type_Kind(type)) != data.abscissa.type) continue;
    if (static_cast<uint32_t>(Get_Analysis_Type_Data_Type(type)) != x_abscissa) continue;
    if (x_abscissa == ABSCISSA_FREQUENCY && IsFrequencyScale(type)) continue;
    AvailableChannel entry =
        Entry(source, channel, PLOT_ANALYSIS, x_abscissa, type, IconForAbscissa(x_abscissa, kIconCrankAngle));
    const ChannelData& result = config.results[type];
    entry.name = Text(result.name);
    entry.description = Text(result.description);
    entry.units = Units(result.units);
    entries.push_back(entry);
  }
}

void AddEngineGeometry(std::vector<AvailableChannel>& entries, DataSource* source, uint32_t channel,
                       const ChannelData& data) {
  const uint32_t cylinder = data.cylinder;
  AvailableChannel volume = Entry(source, channel, PLOT_ABSCISSA, ABSCISSA_CRANKANGLE, CALC_VOLUME, kIconCrankAngle);
  volume.name = wxString::Format("VOL%u", cylinder);
  volume.description = wxString::Format(_("Cylinder Volume for Cylinder %u"), cylinder);
  volume.units = "cc";
  entries.push_back(volume);
  AvailableChannel displacement =
      Entry(source, channel, PLOT_ABSCISSA, ABSCISSA_CRANKANGLE, CALC_DISPLACEMENT, kIconCrankAngle);
  displacement.name = wxString::Format("DISP%u", cylinder);
  displacement.description = wxString::Format(_("Piston Displacement for Cylinder %u"), cylinder);
  displacement.units = "mm";
  entries.push_back(displacement);
}

// Per-cycle results in crank-angle degrees, which a crank-angle diagram marks on the trace.
void AddMarkers(std::vector<AvailableChannel>& entries, DataSource* source, uint32_t channel, const ChannelData& data,
                const AnalysisConfig& config) {
  for (uint32_t type = 0; type < Number_Of_Analysis_Types(); ++type) {
    if (!IsStored(config, type, data.type)) continue;
    if (Get_Analysis_Type_Data_Type(type) != ABSCISSA_CYCLE) continue;
    if (Get_Analysis_Type_Unit_Class(type) != kCrankAngleDegrees) continue;
    AvailableChannel entry = Entry(source, channel, PLOT_ANALYSIS, ABSCISSA_CYCLE, type, kIconCycle);
    entry.name = wxString::Format("%s%u", Text(Get_Analysis_Type_Short_Name(type)), data.cylinder);
    entry.description =
        wxString::Format(_("%s for Cylinder %u"), Text(Get_Analysis_Type_Description(type)), data.cylinder);
    entry.units = Text(Get_Analysis_Type_Units(type));
    entries.push_back(entry);
  }
}

// The axis's calculated channel over its own source, named with the axis's texts; null when
// memory runs out (reported).
std::unique_ptr<KordalRTCalculation> NewCalculation(PlotData* plot, PlotAxis* axis, const std::string& formula) {
  auto* calculation =
      new (std::nothrow) CustomFunction(plot, axis, formula, axis->name, axis->units, axis->description);
  if (!calculation) kordal::log::ReportAllocationFailure(LOG_ERROR);
  return std::unique_ptr<KordalRTCalculation>(calculation);
}

void AddChannelEntries(std::vector<AvailableChannel>& entries, const TreeItemValues& item, uint32_t x_abscissa) {
  DataSource* source = item.data_source;
  const auto channel = static_cast<uint32_t>(item.channel);
  const ChannelData* data = item.channel < 0 ? nullptr : realtime::SourceChannel(source, channel);
  if (!data) return;
  if (data->abscissa.type == x_abscissa && data->loaded == 1) {
    AvailableChannel entry =
        Entry(source, channel, PLOT_DATA, x_abscissa, data->type, ChannelIcon(item.kind, x_abscissa));
    entry.name = Text(data->name);
    entry.description = Text(data->description);
    entry.units = Units(data->units);
    entries.push_back(entry);
  }
  const AnalysisConfig* config = ResultsConfig(*source, channel, *data);
  if (config) AddResults(entries, source, channel, *data, *config, x_abscissa);
  if (x_abscissa != ABSCISSA_CRANKANGLE) return;
  if (data->abscissa.type == ABSCISSA_CRANKANGLE && data->cylinder != 0 && !IsVisionType(data->type))
    AddEngineGeometry(entries, source, channel, *data);
  if (config) AddMarkers(entries, source, channel, *data, *config);
}

}  // namespace

std::vector<AvailableChannel> AvailableChannelsFor(const TreeItemValues& item, uint32_t x_abscissa) {
  std::vector<AvailableChannel> entries;
  if (item.kind == kParameterGroupKind)
    AddEngineParameters(entries, item.data_source, x_abscissa);
  else if (item.kind < 0 && item.data_source)
    AddChannelEntries(entries, item, x_abscissa);
  std::stable_sort(entries.begin(), entries.end(), [](const AvailableChannel& a, const AvailableChannel& b) {
    return CompareAvailableItems(&a, &b) < 0;
  });
  return entries;
}

wxString AvailableListHint(const TreeItemValues& item, uint32_t x_abscissa) {
  if (!AvailableChannelsFor(item, x_abscissa).empty()) return wxString();
  static constexpr uint32_t kAbscissas[] = {ABSCISSA_CRANKANGLE, ABSCISSA_CYCLE,     ABSCISSA_EVENT,
                                            ABSCISSA_FREQUENCY,  ABSCISSA_TIME,      ABSCISSA_HISTOGRAM};
  const int shown = XAxisPositionShowing(x_abscissa);
  for (uint32_t abscissa : kAbscissas) {
    if (abscissa == x_abscissa || AvailableChannelsFor(item, abscissa).empty()) continue;
    const wxString current = shown >= 0 ? wxGetTranslation(XAxisEntryLabel(shown)) : _("this X-Axis");
    return wxString::Format(_("No channels here can be plotted over %s. Set the X-Axis to %s to see them."), current,
                            wxGetTranslation(XAxisEntryLabel(XAxisPositionShowing(abscissa))));
  }
  return wxString();
}

int CompareAvailableItems(const AvailableChannel* first, const AvailableChannel* second) {
  if (first == second) return 0;
  if (!first) return 1;
  if (!second) return -1;
  if (first->data_source_type != second->data_source_type) {
    if (first->data_source_type == PLOT_DATA) return -1;
    if (second->data_source_type == PLOT_DATA) return 1;
    return first->data_source_type < second->data_source_type ? -1 : 1;
  }
  if (first->abscissa != second->abscissa) {
    if (first->abscissa == ABSCISSA_CRANKANGLE) return -1;
    if (second->abscissa == ABSCISSA_CRANKANGLE) return 1;
    return first->abscissa < second->abscissa ? -1 : 1;
  }
  return first->name.CmpNoCase(second->name);
}

PlotData* AppendPlotWithYAxis(PlotData** head) {
  // The axis comes first, so that running out of memory leaves no plot without one.
  PlotAxis* y = NewPlotAxis();
  if (!y) return nullptr;
  PlotData* plot = AppendPlot(head);
  if (!plot) {
    FreePlotAxis(y);
    return nullptr;
  }
  plot->y_axis = y;
  return plot;
}

PlotData* AppendPlotFor(PlotData** head, const AvailableChannel& entry, const PlotRequest& request) {
  PlotData* plot = AppendPlotWithYAxis(head);
  if (!plot) return nullptr;
  plot->data_source = entry.data_source;
  // The code is in place before the plot is sized: a statistic is sized as the statistic.
  plot->statistic = request.statistic;
  InitialisePlotData(plot, entry.data_source_type, entry.channel, entry.index, 1);
  PlotAxis* y = plot->y_axis;
  y->data_source_type = entry.data_source_type;
  y->channel = entry.channel;
  y->abscissa_kind = entry.abscissa;
  y->analysis_type = entry.index;
  y->name = entry.name.utf8_string();
  y->description = entry.description.utf8_string();
  y->units = entry.units.utf8_string();
  y->icon = entry.icon;
  plot->status = STATUS_OK;
  if (request.formula) y->calculation = NewCalculation(plot, y, request.formula->utf8_string());
  BuildChannel(y, plot);
  UpdateCycleClassification(plot);
  plot->label = y->name;
  return plot;
}

std::optional<size_t> LastSelectedRow(const std::vector<bool>& selected) {
  for (size_t row = selected.size(); row-- > 0;)
    if (selected[row]) return row;
  return std::nullopt;
}

wxString SourceColumnFor(uint32_t icon, const DataSource* source) {
  if (icon == kIconVisionScalar || icon == kIconVisionState || icon == kIconVisionVirtual) return "ATI VISION";
  return source ? wxString::FromUTF8(source->display_name) : wxString("Unknown");
}

std::vector<size_t> RowsToAdd(const std::vector<bool>& selected, int mode, size_t selected_rows) {
  std::vector<size_t> rows;
  const bool single = (mode & kModeSingleChannel) != 0;
  for (size_t row = 0; row < selected.size(); ++row) {
    if (single && selected_rows + rows.size() > 0) break;
    if (selected[row]) rows.push_back(row);
  }
  return rows;
}

}  // namespace kordal::dialogs
