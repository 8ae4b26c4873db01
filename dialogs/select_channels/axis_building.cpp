#include "dialogs/select_channels/axis_building.h"

#include <wx/intl.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "analysis/abscissa.h"
#include "analysis/analysis_type_ids.h"
#include "analysis/analysis_types.h"
#include "analysis/filedata.h"
#include "analysis/statistics.h"
#include "plot/axis_scale.h"
#include "realtime/plot_data.h"
#include "util/log.h"

namespace kordal::dialogs {

namespace {

// A plot that had no Z axis shows its values in colour map 2 once it gets one.
constexpr int32_t kValueColourMap = 2;
constexpr uint32_t kFrequencyIcon = 11;
// The Z range of a choice that names no range of its own.
constexpr float kDefaultZMinimum = 0.0f;
constexpr float kDefaultZMaximum = 5.0f;

wxString Text(const char* text) { return text ? wxString::FromUTF8(text) : wxString(); }

void Log(const std::string& text) { kordal::log::Entry(text); }

void NoSameCylinderChannel(uint32_t analysis_type, const std::string& y_name) {
  char text[kLogMessageBuffer];
  std::snprintf(text, sizeof text, "Failed to find a valid analysis channel (type %u) with the same cylinder for %s",
                analysis_type, y_name.c_str());
  Log(text);
}

// The name of a calculated abscissa taken as the X axis; "bar" units for the knock-peak
// histogram. Null after logging an abscissa that has no such axis.
const char* CalculatedAxisName(const AvailableChannel& row, wxString& units) {
  switch (row.abscissa) {
    case ABSCISSA_CRANKANGLE:
      switch (row.index) {
        case CALC_CRANKANGLE: return "Crank Angle";
        case CALC_VOLUME: return "Volume";
        case CALC_DISPLACEMENT: return "Displacement";
        default: return "";
      }
    case ABSCISSA_CYCLE: return "Cycle";
    case ABSCISSA_EVENT: return "Event";
    case ABSCISSA_HISTOGRAM: units = _("bar"); return "Knock Peak";
    default: Log("SelectChannelsDlg::AddCustomXAxis: Unsupported calculated abscissa"); return nullptr;
  }
}

const ChannelData* SourceChannels(const PlotData* plot, uint32_t* count) {
  *count = 0;
  if (!plot->data_source || !plot->data_source->file || !plot->data_source->file->channels) return nullptr;
  *count = plot->data_source->file->number_of_channels;
  return plot->data_source->file->channels;
}

// The channel an axis of a choice reads in the plot's source: the chosen one; for a per-cycle
// result chosen by analysis type the first channel on the Y channel's cylinder that the result
// applies to, else the Y axis's channel (logged); in any other case the Y axis's channel.
uint32_t AxisChannel(const PlotData* plot, int32_t chosen, uint32_t source_type, uint32_t abscissa,
                     uint32_t analysis_type) {
  const PlotAxis* y = plot->y_axis;
  if (chosen >= 0) return static_cast<uint32_t>(chosen);
  if (source_type != PLOT_ANALYSIS || abscissa != ABSCISSA_CYCLE) return y->channel;
  uint32_t count = 0;
  const ChannelData* channels = SourceChannels(plot, &count);
  for (uint32_t j = 0; j < count; ++j) {
    if (channels[j].cylinder == y->channel_data->cylinder &&
        Get_Analysis_Type_Requirement(analysis_type, channels[j].type) == 1)
      return j;
  }
  NoSameCylinderChannel(analysis_type, y->name);
  return y->channel;
}

// The same-cylinder search reads the Y axis and its channel record: a plot that lacks what
// its axis needs is left alone.
bool CanTakeAxis(const PlotData* plot, int32_t chosen, uint32_t source_type, uint32_t abscissa, const char* caller) {
  if (!plot->y_axis) {
    Log(std::string(caller) + ": skipping a plot without a Y axis");
    return false;
  }
  const bool searches = chosen < 0 && source_type == PLOT_ANALYSIS && abscissa == ABSCISSA_CYCLE;
  if (searches && !plot->y_axis->channel_data) {
    Log(std::string(caller) + ": skipping a plot whose Y axis has no channel data");
    return false;
  }
  return true;
}

// The X analysis type of a frequency choice for the plot; the X source type becomes a
// calculated abscissa for a raw channel.
uint32_t FrequencyAnalysisType(const PlotData* plot, const AxisSelection& x, PlotAxis* axis) {
  switch (plot->y_axis->data_source_type) {
    case PLOT_DATA: axis->data_source_type = PLOT_ABSCISSA; return CALC_NONE;
    case PLOT_ANALYSIS:
      if (const uint32_t scale = FrequencyScaleOf(plot->y_axis->analysis_type)) return scale;
      Log("Unknown frequency analysis type!");
      return x.analysis_type;
    default: Log("Unknown frequency data source type!"); return x.analysis_type;
  }
}

bool ChoiceChanged(const AxisSelection& x, const AxisSelection* opening) {
  return opening && (opening->abscissa != x.abscissa || opening->analysis_type != x.analysis_type ||
                     opening->data_source_type != x.data_source_type || opening->channel != x.channel);
}

void BuildXAxis(PlotData* plot, const AxisSelection& x, const std::string& title) {
  if (!CanTakeAxis(plot, x.channel, x.data_source_type, x.abscissa, "BuildXAxes")) return;
  if (!plot->x_axis) plot->x_axis = NewPlotAxis();
  PlotAxis* axis = plot->x_axis;
  if (!axis) return;
  axis->title = title;
  axis->data_source_type = x.data_source_type;
  axis->abscissa_kind = x.abscissa;
  axis->analysis_type = x.abscissa == ABSCISSA_FREQUENCY ? FrequencyAnalysisType(plot, x, axis) : x.analysis_type;
  axis->channel = AxisChannel(plot, x.channel, axis->data_source_type, axis->abscissa_kind, axis->analysis_type);
  axis->icon = x.icon;
  axis->logarithmic = x.logarithmic;
  axis->align_tdc = x.align_tdc;
  CheckMixedAbscissas(plot);
  BuildChannel(axis, plot);
  if (!axis->channel_data) {
    Log("BuildXAxes: BuildChannel() failed to build X-Axis channel data");
    return;
  }
  if (x.channel < 0 && axis->data_source_type == PLOT_ANALYSIS && axis->abscissa_kind != ABSCISSA_FREQUENCY) {
    const std::string units(axis->channel_data->units, strnlen(axis->channel_data->units, 10));
    const std::string name = x.name.utf8_string();
    axis->title = units.empty() ? name : name + " [" + units + "]";
  }
}

// The value range a Z axis is scaled from.
void ZRange(const PlotData* plot, const PlotAxis* axis, float* minimum, float* maximum) {
  *minimum = kDefaultZMinimum;
  *maximum = kDefaultZMaximum;
  uint32_t count = 0;
  const ChannelData* channels = SourceChannels(plot, &count);
  const ChannelData* source = axis->channel < count ? &channels[axis->channel] : nullptr;
  switch (axis->data_source_type) {
    case PLOT_DATA:
      if (const ChannelTypeDefinition* definition = source ? Get_Channel_Type_Definition(source->type) : nullptr) {
        *minimum = definition->min;
        *maximum = definition->max;
      }
      break;
    case PLOT_ANALYSIS:
      *minimum = Get_Analysis_Type_Plot_Min(axis->analysis_type);
      *maximum = Get_Analysis_Type_Plot_Max(axis->analysis_type);
      break;
    case PLOT_ABSCISSA:
      if (axis->abscissa_kind == ABSCISSA_CYCLE) {
        *minimum = 1.0f;
        *maximum = static_cast<float>(plot->cycle_count);
      } else if (axis->abscissa_kind == ABSCISSA_CRANKANGLE && axis->channel_data && source) {
        Min_Max(axis->channel_data->data, source->samples_per_cycle, minimum, maximum);
      }
      break;
    default: break;
  }
}

void BuildZAxis(PlotData* plot, const AxisSelection& z) {
  if (!CanTakeAxis(plot, z.channel, z.data_source_type, z.abscissa, "BuildZAxes")) return;
  PlotAxis* axis = NewPlotAxis();
  if (!axis) return;
  plot->z_axis = axis;
  axis->data_source_type = z.data_source_type;
  axis->abscissa_kind = z.abscissa;
  axis->analysis_type = z.analysis_type;
  axis->icon = z.icon;
  axis->channel = AxisChannel(plot, z.channel, z.data_source_type, z.abscissa, z.analysis_type);
  plot->status = STATUS_OK;
  BuildChannel(axis, plot);
  float minimum = 0.0f, maximum = 0.0f;
  ZRange(plot, axis, &minimum, &maximum);
  calculate_axis(minimum, maximum, plot->y_axis->steps, plot->y_axis->logarithmic != 0, &axis->min, &axis->max,
                 &axis->steps, &axis->magnitude, false);
  plot->colour_map_min = axis->min;
  plot->colour_map_range = axis->max - axis->min;
}

}  // namespace

uint32_t FrequencyScaleOf(uint32_t spectrum_type) {
  switch (spectrum_type) {
    case AnalysisType::FFT: return AnalysisType::FFT_FREQUENCY;
    case AnalysisType::FFT_REFERENCE: return AnalysisType::FFT_REFERENCE_FREQUENCY;
    case AnalysisType::FFT_TORQUE_SUM: return AnalysisType::FFT_TORQUE_SUM_FREQUENCY;
    case AnalysisType::FFT_KNOCK_PRESSURE: return AnalysisType::FFT_KNOCK_PRESSURE_FREQUENCY;
    case AnalysisType::FFT_TOOTH_PERIOD: return AnalysisType::FFT_TOOTH_PERIOD_FREQUENCY;
    default: return 0;
  }
}

void SetFrequencyAxis(AxisSelection& x, DataSource* source) {
  x.data_source = source;
  x.data_source_type = PLOT_ANALYSIS;
  x.analysis_type = AnalysisType::FFT_FREQUENCY;
  x.icon = kFrequencyIcon;
  x.abscissa = ABSCISSA_FREQUENCY;
  x.channel = -1;
  SetAnalysisTypeTexts(x, x.analysis_type);
}

void CopyToCustomXAxis(AxisSelection& custom, const AxisSelection& x, bool with_logarithmic) {
  custom.data_source = x.data_source;
  custom.data_source_type = x.data_source_type;
  custom.analysis_type = x.analysis_type;
  custom.icon = x.icon;
  custom.abscissa = x.abscissa;
  custom.channel = x.channel;
  custom.name = x.name;
  custom.description = x.description;
  custom.units = x.units;
  if (with_logarithmic) custom.logarithmic = x.logarithmic;
}

int32_t SetXAxisFromRow(AxisSelection& x, const AvailableChannel& row, int variant) {
  x.data_source = row.data_source;
  x.analysis_type = row.index;
  x.data_source_type = row.data_source_type;
  x.icon = row.icon;
  x.abscissa = row.abscissa;
  x.units = row.units;
  x.description = row.description;
  switch (row.data_source_type) {
    case PLOT_DATA:
      x.name = row.name;
      x.channel = static_cast<int32_t>(row.channel);
      break;
    case PLOT_ANALYSIS:
      if (variant == kByChannel) {
        x.name = row.name;
        x.channel = static_cast<int32_t>(row.channel);
      } else {
        x.name = Text(Get_Analysis_Type_Short_Name(row.index));
        x.channel = -1;
      }
      break;
    case PLOT_ABSCISSA: {
      x.channel = -1;
      const char* name = CalculatedAxisName(row, x.units);
      // "-" and "Unknown" are stored as they are, untranslated.
      x.name = !name ? wxString("Unknown") : *name ? wxGetTranslation(name) : wxString("-");
      break;
    }
    default:
      Log("Don't know what to do with this data source type!");
      x.name = row.name;
      x.channel = -1;
      break;
  }
  return row.data_source_type == PLOT_DATA ? 3 : variant;
}

bool SetZAxisFromRow(AxisSelection& z, const AvailableChannel& row, int variant) {
  if (row.data_source_type != PLOT_DATA && row.data_source_type != PLOT_ANALYSIS &&
      row.data_source_type != PLOT_ABSCISSA)
    return false;
  z.data_source = row.data_source;
  z.analysis_type = row.index;
  z.data_source_type = row.data_source_type;
  z.channel = static_cast<int32_t>(row.channel);
  z.abscissa = row.abscissa;
  z.icon = row.icon;
  z.name = variant == kByAnalysisType && row.data_source_type == PLOT_ANALYSIS
               ? Text(Get_Analysis_Type_Short_Name(row.index))
               : row.name;
  z.units = row.units;
  z.description = row.description;
  z.logarithmic = false;
  return true;
}

void BuildXAxes(PlotData* head, const AxisSelection& x, const AxisSelection* opening) {
  const bool changed = ChoiceChanged(x, opening);
  for (PlotData* plot = head; plot; plot = plot->next) {
    // The first plot's title as it stands when the plot is reached: the first plot itself
    // keeps its own.
    const std::string title = changed || !head->x_axis ? std::string() : head->x_axis->title;
    BuildXAxis(plot, x, title);
  }
}

void BuildZAxes(PlotData* head, const AxisSelection* z) {
  for (PlotData* plot = head; plot; plot = plot->next) {
    if (plot->z_axis) {
      FreePlotAxis(plot->z_axis);
      plot->z_axis = nullptr;
    } else if (plot->colour_map == 0) {
      plot->colour_map = kValueColourMap;
      plot->show_colour_key = 1;
    }
  }
  if (!z || z->abscissa == ABSCISSA_UNKNOWN) return;
  for (PlotData* plot = head; plot; plot = plot->next) BuildZAxis(plot, *z);
}

}  // namespace kordal::dialogs
