/*
 * Points an axis at the record it draws, fills its texts and statistics pointers, and derives a
 * plot's dimensions from its data source. BuildChannel releases the axis, then dispatches by
 * source kind to a builder, which hands a title back through a string that is used when the axis
 * has none. Channel and results records are borrowed; owns_channel_data and owns_data mark what
 * belongs to the axis. Apart from crank angle, calculated axes are sized from the plot's point and
 * cycle counts, so these must be set first, by InitialisePlotData or by a formula axis, whose
 * reset replaces them.
 */
#include "realtime/plot_data.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "analysis/abscissa.h"
#include "analysis/analysis_collection.h"
#include "analysis/analysis_type_ids.h"
#include "analysis/analysis_types.h"
#include "analysis/engine_geometry.h"
#include "analysis/filedata.h"
#include "realtime/engine_parameters.h"
#include "realtime/source_records.h"
#include "util/log.h"

using kordal::realtime::ChannelGroup;
using kordal::realtime::HasResults;
using kordal::realtime::SourceChannel;
using kordal::realtime::SourceConfig;

namespace {

// Shared by all axes and kept between builds. While it is null, ResetCalculation returns no
// record.
kordal::realtime::CalculationReset g_calculation_reset = nullptr;

// The fixed-size text fields may be filled to the last byte without a terminator, so the length is
// bounded by the field size instead of relying on a null.
std::string Cut(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

// The diagram labels an axis "name [units]", or the bare name when it has no units.
std::string TitleOf(const std::string& name, const std::string& units) {
  return units.empty() ? name : name + " [" + units + "]";
}

// A record that the axis owns but whose data belongs to the analysis (a statistics trace).
ChannelData* NewTraceRecord(uint32_t samples_per_cycle, const char* name, float* data) {
  // calloc leaves the fields that are not set below at zero, so the record has no abscissa blocks
  // or offsets of its own.
  auto* record = static_cast<ChannelData*>(std::calloc(1, sizeof(ChannelData)));
  if (!record) {
    kordal::log::ReportAllocationFailure(LOG_ERROR);
    return nullptr;
  }
  record->samples_per_cycle = samples_per_cycle;
  if (name) Copy_Bounded_Text(record->name, sizeof record->name, name);
  // The data pointer is stored as given and may be null, when the analysis keeps no such trace.
  // Callers set owns_channel_data but not owns_data, because the floats stay with the analysis.
  record->data = data;
  return record;
}

// The crank-angle statistics traces are picked by the plot's statistic: 81 sum, 82 mean,
// 83 maximum, 84 minimum, 85 standard deviation.
float* TraceOf(const StatisticsArray* trace, int32_t statistic) {
  // A null trace and an unlisted statistic both end as null data, which the caller still wraps in
  // a record, so the axis can exist without anything to draw.
  if (!trace) return nullptr;
  switch (statistic) {
    case 81: return trace->values;
    case 82: return trace->mean;
    case 83: return trace->maximum;
    case 84: return trace->minimum;
    case 85: return trace->std_dev;
    default: return nullptr;
  }
}

// A count of the source's cycle records, or none while the source holds no cycle, whatever
// the records' buffers could keep: a statistic too needs a cycle to be taken from.
uint32_t WhileHeld(const DataSource* source, uint32_t count) { return SourceCycles(source) == 0 ? 0 : count; }

// The type name decides here, so a calculation of another type gets no record from
// ResetCalculation.
bool IsCustomFunction(const PlotAxis* axis) {
  return axis->calculation && axis->calculation->GetTypeName() == "CustomFunction";
}

// Binds a formula channel; its reset makes the axis's record.
ChannelData* ResetCalculation(PlotAxis* axis, PlotData* plot) {
  if (!IsCustomFunction(axis) || !g_calculation_reset) return nullptr;
  // The reset works on the calculation alone and is expected to leave length, cycles and the
  // axis's record up to date, so the reads below must come after it.
  g_calculation_reset(axis->calculation.get());
  // The formula's result sets the plot's dimensions, replacing those taken from the source. An
  // abscissa built afterwards is sized or checked against these values.
  plot->point_count = axis->calculation->length;
  plot->cycle_count = axis->calculation->cycles;
  // A record that came out of the reset belongs to the axis together with its data, unlike a
  // statistics trace, where the data is borrowed.
  if (axis->channel_data) axis->owns_data = axis->owns_channel_data = 1;
  return axis->channel_data;
}

// Chooses between three records: the formula's own, a new one around a statistics trace, or the
// channel itself. The choice depends on the calculation first, so a formula axis ignores the
// plot's statistic here.
void BuildData(PlotAxis* axis, PlotData* plot, std::string* title) {
  DataSource* source = plot->data_source;
  ChannelData* channel = SourceChannel(source, axis->channel);
  if (!channel) {
    logmessage(LOG_NOTICE, "PLOT_DATA data source not valid");
    return;
  }
  // The config may be null for a channel without analysis. The channel can still be drawn, but a
  // statistics trace then has no data and the statistics pointers are not set.
  AnalysisConfig* config = SourceConfig(source, axis->channel);
  ChannelData* record = nullptr;
  if (axis->calculation) {
    record = ResetCalculation(axis, plot);
  } else if (plot->statistic >= 0 && axis->abscissa_kind == ABSCISSA_CRANKANGLE) {
    record = NewTraceRecord(channel->samples_per_cycle, channel->name,
                            config ? TraceOf(&config->channel_sample_statistics, plot->statistic) : nullptr);
    // Only the record is owned: its data points into the config's statistics arrays and must not
    // be freed with the axis.
    if (record) axis->owns_channel_data = 1;
  } else {
    // A statistic on any other axis is read through the source resolution from the channel.
    record = channel;
  }
  axis->channel_data = record;
  if (!record) {
    logmessage(LOG_NOTICE, "PLOT_DATA axis->channel_data is null");
  } else {
    if (!record->data) logmessage(LOG_NOTICE, "PLOT_DATA axis->channel_data->data is null");
    Copy_Bounded_Text(axis->channel_name, sizeof axis->channel_name, record->name);
  }
  axis->analysis_name[0] = '\0';

  // Texts come from the channel only for plain data. With a statistic (0 or above) or a formula,
  // the name and units already on the axis are kept and the title is made from them.
  if (plot->statistic < 0 && !axis->calculation) {
    axis->name = Cut(channel->name, sizeof channel->name);
    axis->description = Cut(channel->description, sizeof channel->description);
    axis->units = Cut(channel->units, 10);
    *title = TitleOf(axis->name, axis->units);
  } else {
    *title = TitleOf(axis->name, axis->units);
  }

  if (!config) return;
  if (axis->abscissa_kind == ABSCISSA_CRANKANGLE || axis->abscissa_kind == ABSCISSA_FREQUENCY) {
    // On these axes each pointer leads to an array held by the analysis, so the axis sees new
    // values without a rebuild but must not outlive the config.
    const StatisticsArray& traces = config->channel_sample_statistics;
    axis->stat_max = traces.maximum;
    axis->stat_min = traces.minimum;
    axis->stat_mean = traces.mean;
    axis->stat_sum = traces.values;
    axis->stat_std_dev = traces.std_dev;
  } else {
    const CycleStatistics& statistics = config->channel_statistics;
    // On other axes each pointer is the address of one value, not of an array. Whoever reads them
    // has to choose by abscissa_kind, since indexing past the first element would run into
    // neighbouring fields.
    axis->stat_max = &statistics.maximum;
    axis->stat_min = &statistics.minimum;
    axis->stat_mean = &statistics.mean;
    axis->stat_sum = &statistics.sum;
    axis->stat_std_dev = &statistics.std_dev;
  }
}

// Follows the same choice of record as BuildData, but takes the data from the results of one
// analysis type and the channel name from the source channel.
void BuildAnalysis(PlotAxis* axis, PlotData* plot, std::string* title) {
  DataSource* source = plot->data_source;
  const uint32_t type = axis->analysis_type;
  AnalysisConfig* config = SourceConfig(source, axis->channel);
  ChannelData* channel = SourceChannel(source, axis->channel);
  // This check must pass before results is indexed by type below.
  if (!channel || !HasResults(config, type)) {
    logmessage(LOG_NOTICE, "PLOT_ANALYSIS data source not valid");
    return;
  }
  ChannelData* results = &config->results[type];
  ChannelData* record = nullptr;
  if (axis->calculation) {
    record = ResetCalculation(axis, plot);
  } else if (plot->statistic >= 0 && axis->abscissa_kind == ABSCISSA_CRANKANGLE) {
    // The statistics arrays are optional. Without them TraceOf gets null and the axis receives a
    // record without data.
    const StatisticsArray* traces = config->statistics_arrays ? &config->statistics_arrays[type] : nullptr;
    // No name is passed, so the record's name stays empty; the axis takes its channel name from
    // the source channel further down.
    record = NewTraceRecord(results->samples_per_cycle, nullptr, TraceOf(traces, plot->statistic));
    if (record) axis->owns_channel_data = 1;
  } else {
    record = results;
  }
  axis->channel_data = record;
  const char* type_name = Get_Analysis_Type_Name(type);
  // The name goes to a %s format and to a text copy, so an unknown type is turned into an empty
  // string first.
  if (!type_name) type_name = "";
  if (!record) {
    logmessage(LOG_NOTICE, "PLOT_ANALYSIS axis->channel_data is null");
  } else if (!record->data) {
    logmessage(LOG_NOTICE,
               "PLOT_ANALYSIS axis->channel_data->data is null: axis->channel: %u axis->analysis_type: %u (%s)",
               axis->channel, type, type_name);
  }
  Copy_Bounded_Text(axis->channel_name, sizeof axis->channel_name, channel->name);
  Copy_Bounded_Text(axis->analysis_name, sizeof axis->analysis_name, type_name);

  if (plot->statistic < 0 && !axis->calculation) {
    axis->name = Cut(results->name, sizeof results->name);
    axis->description = Cut(results->description, sizeof results->description);
    axis->units = Cut(results->units, 10);
  }
  *title = TitleOf(axis->name, axis->units);
  // Runs after the general title is set, because the frequency types replace both that title and
  // the name. The units copied from the results are left as they are.
  if (axis->abscissa_kind == ABSCISSA_FREQUENCY) {
    switch (type) {
      case AnalysisType::FFT_FREQUENCY:
      case AnalysisType::FFT_REFERENCE_FREQUENCY:
      case AnalysisType::FFT_KNOCK_PRESSURE_FREQUENCY:
        *title = "Frequency [kHz]";
        axis->name = "Frequency";
        break;
      case AnalysisType::FFT_TORQUE_SUM_FREQUENCY:
        *title = "Engine Order";
        axis->name = "Engine Order";
        break;
      case AnalysisType::FFT_TOOTH_PERIOD_FREQUENCY:
        *title = "Frequency [Hz]";
        axis->name = "Frequency";
        break;
      default: break;
    }
  }

  if (axis->abscissa_kind == ABSCISSA_CRANKANGLE || axis->abscissa_kind == ABSCISSA_FREQUENCY) {
    if (config->statistics_arrays) {
      const StatisticsArray& traces = config->statistics_arrays[type];
      axis->stat_max = traces.maximum;
      axis->stat_min = traces.minimum;
      axis->stat_mean = traces.mean;
      axis->stat_std_dev = traces.std_dev;
    }
    // The sum is not taken from the config's arrays but from the channel group's trace statistics,
    // and only for crank angle. The bound on type keeps the index inside the group's array.
    if (axis->abscissa_kind == ABSCISSA_CRANKANGLE) {
      const StatisticsGroup* group = ChannelGroup(source->analysis, axis->channel);
      if (group && group->trace_statistics && type < group->number_of_types) {
        axis->stat_sum = group->trace_statistics[type].values;
      }
    }
  } else if (config->cycle_statistics) {
    const CycleStatistics& statistics = config->cycle_statistics[type];
    axis->stat_max = &statistics.maximum;
    axis->stat_min = &statistics.minimum;
    axis->stat_mean = &statistics.mean;
    axis->stat_std_dev = &statistics.std_dev;
  }
}

// A calculated axis owns its record and data.
// `per_cycle` is what the record holds for one cycle: readers bound their reads by it.
float* NewAxisRecord(PlotAxis* axis, uint64_t count, uint32_t per_cycle) {
  auto* record = static_cast<ChannelData*>(std::calloc(1, sizeof(ChannelData)));
  // calloc may return null for a zero count, which would look like a failed allocation, so at
  // least one float is requested. The zeroed buffer also gives defined values where a calculation
  // below cannot run.
  auto* data = static_cast<float*>(std::calloc(count ? count : 1, sizeof(float)));
  if (!record || !data) {
    // Either allocation may have succeeded alone. free accepts null, so both are released without
    // testing which one failed.
    std::free(record);
    std::free(data);
    kordal::log::ReportAllocationFailure(LOG_ERROR);
    return nullptr;
  }
  record->data = data;
  // The buffer may hold more than one cycle. A frequency axis with 512 points and 100 cycles has
  // 51200 floats, yet samples_per_cycle is 512.
  record->samples_per_cycle = per_cycle;
  axis->channel_data = record;
  axis->owns_channel_data = 1;
  axis->owns_data = 1;
  return data;
}

// Type 1 counts as having no typed data, even when axis_data is set; the callers then compute the
// values themselves.
bool HasTypedData(const Abscissa& abscissa) { return abscissa.axis_data && abscissa.axis_data_type != 1; }

// Writes the title straight to the axis, so BuildChannel's later fallback does not replace it.
// Builders must therefore call this before they copy axis->title into their title.
void SetTexts(PlotAxis* axis, const char* title, const char* name, const char* analysis_name, std::string description,
              const char* units) {
  axis->title = title;
  axis->name = name;
  Copy_Bounded_Text(axis->analysis_name, sizeof axis->analysis_name, analysis_name);
  axis->description = std::move(description);
  axis->units = units;
}

// The format must hold exactly one unsigned conversion. snprintf cuts longer text to 127
// characters and still terminates it.
std::string WithCylinder(const char* format, uint32_t cylinder) {
  char text[128];
  std::snprintf(text, sizeof text, format, cylinder);
  return text;
}

// The first cycle a cycle axis counts from: the block start of the data the y axis draws.
uint32_t FirstCycle(const PlotAxis* axis, const PlotData* plot, const ChannelData* channel) {
  // Counting from 1 is the fallback throughout: for an axis that is not the plot's x axis, without
  // a y axis, for other y sources, and for data without blocks.
  if (axis != plot->x_axis || !plot->y_axis) return 1;
  const Abscissa* abscissa = nullptr;
  if (plot->y_axis->data_source_type == PLOT_DATA) {
    abscissa = &channel->abscissa;
  } else if (plot->y_axis->data_source_type == PLOT_ANALYSIS) {
    // Only the source type is read from the y axis. The results are found by this axis's own
    // channel and analysis type, so these have to name the data that the y axis draws.
    const AnalysisConfig* config = SourceConfig(plot->data_source, axis->channel);
    if (HasResults(config, axis->analysis_type)) abscissa = &config->results[axis->analysis_type].abscissa;
  } else {
    return 1;
  }
  if (!abscissa || abscissa->number_of_blocks == 0 || !abscissa->start) return 1;
  return abscissa->start[0];
}

void BuildCrankAngleValues(PlotAxis* axis, const PlotData* plot, FileData* file, const ChannelData* channel,
                           float* data, uint32_t n) {
  // The abscissa must be of crank-angle type for its theta tables to be used; otherwise the
  // samples are numbered from 0.
  const Abscissa& abscissa = channel->abscissa;
  if (abscissa.type != ABSCISSA_CRANKANGLE) {
    logmessage(LOG_NOTICE, "BuildChannel: Error with CALC_CRANKANGLE input data");
    for (uint32_t j = 0; j < n; ++j) data[j] = static_cast<float>(j);
    return;
  }
  // Typed axis data is copied as it stands, without the offsets added below.
  if (HasTypedData(abscissa)) {
    Copy_Abscissa_Data(&abscissa, 2, data, n);
    return;
  }
  float offset = 0.0f;
  // With align_tdc set the offset stays 0. Otherwise the channel's offset applies, unless this is
  // the x axis under an analysis, whose results carry their own.
  if (!axis->align_tdc) {
    offset = channel->tdc_offset;
    const PlotAxis* y = plot->y_axis;
    if (axis == plot->x_axis && y && y->data_source_type == PLOT_ANALYSIS) {
      const AnalysisConfig* config = SourceConfig(plot->data_source, axis->channel);
      if (HasResults(config, y->analysis_type)) offset = config->results[y->analysis_type].tdc_offset;
    }
  }
  // The engine's TDC error is the crank offset of the whole engine.
  const float crank_offset = file->engine.tdc_error;
  for (uint32_t j = 0; j < n; ++j) {
    float angle = static_cast<float>(j);
    // Explicit angles come first, then the index into the file's theta table, and the bare sample
    // number last.
    if (abscissa.sample_theta) {
      angle = abscissa.sample_theta[j];
    } else if (abscissa.sample_theta_index && file->theta) {
      angle = file->theta[abscissa.sample_theta_index[j]];
    }
    // For example, a table angle of 10.5 with a tdc_offset of 0.5 and a tdc_error of -0.25 gives
    // 10.75; with align_tdc set it gives 10.25.
    data[j] = angle + offset + crank_offset;
  }
}

// False when the plot's length does not fit: BuildChannel then stops at once.
bool BuildCrankAngleAxis(PlotAxis* axis, PlotData* plot, std::string* title) {
  DataSource* source = plot->data_source;
  ChannelData* channel = SourceChannel(source, axis->channel);
  if (!channel) {
    logmessage(LOG_NOTICE, "PLOT_ABSCISSA data source not valid");
    axis->owns_data = axis->owns_channel_data = 1;
    return true;
  }
  const uint32_t n = channel->samples_per_cycle;
  // A point count of 0 or 1 sets no length to match. Above that, the angles must pair one to one
  // with the points already sized, so a mismatch stops the build before anything is allocated.
  if (plot->point_count > 1) {
    if (plot->point_count != n) {
      logmessage(LOG_NOTICE, "Calculated crankangle axis samples_per_cycle are mismatched");
      plot->status = kPlotStatusNone;
      return false;
    }
    if (channel->abscissa.type != ABSCISSA_CRANKANGLE) {
      logmessage(LOG_NOTICE, "Calculated crankangle axis abscissa is incorrect");
      plot->status = kPlotStatusNone;
      return false;
    }
  }
  float* data = NewAxisRecord(axis, n, n);
  if (!data) return true;
  Copy_Bounded_Text(axis->channel_name, sizeof axis->channel_name, channel->name);
  const uint32_t c = channel->cylinder;
  FileData* file = source->file;
  switch (axis->analysis_type) {
    case CALC_VOLUME: {
      float* volume = nullptr;
      const Abscissa& abscissa = channel->abscissa;
      // The volume table is indexed by theta index, not by sample number, so it can be used only
      // when the channel has such indices. Otherwise the values stay at zero.
      if (abscissa.type == ABSCISSA_CRANKANGLE && Calculate_Cylinder_Volume(file, axis->channel, &volume) && volume &&
          abscissa.sample_theta_index) {
        // The factor scales to the cc shown in the texts: a table value of 500000 becomes 500.
        for (uint32_t j = 0; j < n; ++j) data[j] = volume[abscissa.sample_theta_index[j]] * 0.001f;
      }
      // The volume buffer belongs to this function after the call. It starts as null, so freeing
      // it is valid when the calculation gave nothing.
      std::free(volume);
      SetTexts(axis, "Volume [cc]", "Volume", "VOL", WithCylinder("Cylinder Volume for Cylinder %u", c), "cc");
      break;
    }
    case CALC_DISPLACEMENT:
      if (channel->abscissa.type == ABSCISSA_CRANKANGLE) Calculate_Piston_Position(file, axis->channel, data);
      SetTexts(axis, "Displacement [mm]", "Displacement", "DISP",
               WithCylinder("Piston Displacement for Cylinder %u", c), "mm");
      break;
    case CALC_CRANKANGLE:
      BuildCrankAngleValues(axis, plot, file, channel, data, n);
      SetTexts(axis, "Crank Angle [deg]", "Crank Angle", "CA", WithCylinder("Crank Angle for Cylinder %u", c), "deg");
      break;
    default:
      for (uint32_t j = 0; j < n; ++j) data[j] = static_cast<float>(j);
      SetTexts(axis, "Unknown", "Unknown", "UNK", "Unknown Analysis Type", "");
      break;
  }
  *title = axis->title;
  return true;
}

// Passes on false from the crank-angle builder alone. A missing channel or a failed allocation
// returns true, and the axis is left without a record.
bool BuildAbscissa(PlotAxis* axis, PlotData* plot, std::string* title) {
  if (axis->abscissa_kind == ABSCISSA_CRANKANGLE) return BuildCrankAngleAxis(axis, plot, title);
  DataSource* source = plot->data_source;
  ChannelData* channel = SourceChannel(source, axis->channel);
  if (!channel) {
    logmessage(LOG_NOTICE, "PLOT_ABSCISSA data source not valid");
    return true;
  }
  const uint32_t n = plot->point_count;
  const uint32_t m = plot->cycle_count;
  const Abscissa& abscissa = channel->abscissa;
  const bool typed = HasTypedData(abscissa);
  // A cycle axis has one value per cycle, a frequency axis a full set of points for each cycle,
  // the rest one set. The product is formed in 64 bits because 70000 points by 70000 cycles would
  // wrap in 32.
  const uint64_t count = axis->abscissa_kind == ABSCISSA_CYCLE       ? m
                         : axis->abscissa_kind == ABSCISSA_FREQUENCY ? uint64_t{n} * m
                                                                     : n;
  float* data = NewAxisRecord(axis, count, axis->abscissa_kind == ABSCISSA_CYCLE ? m : n);
  if (!data) return true;
  Copy_Bounded_Text(axis->channel_name, sizeof axis->channel_name, channel->name);
  // Writes n values, so it may be used only for kinds whose buffer holds n floats, which excludes
  // the cycle axis.
  auto fill = [&](auto value) {
    if (typed) {
      Copy_Abscissa_Data(&abscissa, 2, data, n);
    } else {
      for (uint32_t i = 0; i < n; ++i) data[i] = value(i);
    }
  };
  switch (axis->abscissa_kind) {
    case ABSCISSA_CYCLE: {
      const uint32_t first = FirstCycle(axis, plot, channel);
      // With a first cycle of 101 and three cycles the axis reads 101, 102, 103.
      for (uint32_t i = 0; i < m; ++i) data[i] = static_cast<float>(first + i);
      SetTexts(axis, "Cycle", "Cycle", "CYC", "Cycles", "");
      break;
    }
    case ABSCISSA_TIME: {
      // The first block's resolution is applied to the whole axis, with 1 when there is none. A
      // resolution of 2 and a file time resolution of 0.01 give a step of 0.02, so sample 50 lies
      // at 1 ms.
      const double resolution = abscissa.number_of_blocks && abscissa.resolution ? abscissa.resolution[0] : 1.0;
      const auto step = static_cast<float>(resolution * source->file->time_resolution);
      fill([&](uint32_t i) { return static_cast<float>(i) * step; });
      SetTexts(axis, "Time [ms]", "Time", "TM", "Time", "ms");
      break;
    }
    case ABSCISSA_FREQUENCY:
      // With no cycles the buffer holds a single float, so copying n values has to be ruled out
      // here.
      if (typed && m) {
        Copy_Abscissa_Data(&abscissa, 2, data, n);
      } else {
        // The point number restarts in each cycle: 4 points and 2 cycles give 0, 1, 2, 3, 0, 1, 2,
        // 3. With n at zero count is zero too, so the modulo is never evaluated.
        for (uint64_t i = 0; i < count; ++i) data[i] = static_cast<float>(i % n);
      }
      SetTexts(axis, "Events", "Events", "FREQ", "FFT Events", "");
      break;
    case ABSCISSA_EVENT:
      // Events are numbered from 1, unlike the default case, which starts at 0.
      fill([](uint32_t i) { return static_cast<float>(i + 1); });
      SetTexts(axis, "", "", "EVT", "", "");
      break;
    case ABSCISSA_HISTOGRAM:
      // The knock-peak histogram has 20 bins per bar.
      for (uint32_t i = 0; i < n; ++i) data[i] = static_cast<float>(i) / 20.0f;
      SetTexts(axis, "Knock Peak [bar]", "Knock Peak", "HIST", "Histogram", "bar");
      break;
    default:
      fill([](uint32_t i) { return static_cast<float>(i); });
      SetTexts(axis, "Unknown", "Unknown", "UNK", "Unknown Abscissa Type", "");
      break;
  }
  *title = axis->title;
  return true;
}

void BuildParameter(PlotAxis* axis, std::string* title) {
  *title = axis->name;
  // For a parameter axis, analysis_type holds the parameter's id. An unknown id leaves the texts
  // unchanged, and no record is made in either case.
  const EngineParameterDefinition* row = Get_Engine_Parameter(axis->analysis_type);
  if (!row) return;
  axis->name = row->name;
  axis->description = row->description;
  axis->units = Cut(row->units, 10);
  Copy_Bounded_Text(axis->channel_name, sizeof axis->channel_name, "PAR");
  Copy_Bounded_Text(axis->analysis_name, sizeof axis->analysis_name, row->name);
}

}  // namespace

namespace kordal::realtime {
// Takes effect for builds that follow; axes already built are not touched. Passing null removes
// the hook.
void SetCalculationReset(CalculationReset reset) { g_calculation_reset = reset; }
}  // namespace kordal::realtime

void BuildChannel(PlotAxis* axis, PlotData* plot) {
  if (!axis || !plot) {
    logmessage(LOG_NOTICE, "BuildChannel: axis or plot_data are NULL");
    return;
  }
  // Done before the remaining checks, so an early return does not leave the axis with a record
  // from its former source. It must also precede the builders, which overwrite the record pointer
  // and set the ownership flags anew.
  ReleaseAxisData(axis);
  std::string title;
  if (!plot->data_source) {
    logmessage(LOG_NOTICE, "BuildChannel: plot_data->data_source is NULL");
    return;
  }
  if (plot->status != STATUS_OK) return;
  switch (axis->data_source_type) {
    case PLOT_DATA: BuildData(axis, plot, &title); break;
    case PLOT_ANALYSIS: BuildAnalysis(axis, plot, &title); break;
    case PLOT_ABSCISSA:
      // A crank-angle length mismatch ends the build here, before the title fallback; the plot's
      // status is already kPlotStatusNone, so later axes of this plot are only released.
      if (!BuildAbscissa(axis, plot, &title)) return;
      break;
    case PLOT_PARAMETER: BuildParameter(axis, &title); break;
    case PLOT_CALCULATION: title = "Calculation"; break;
    default: {
      logmessage(LOG_NOTICE, "Unknown Axis Data Source Type %u", axis->data_source_type);
      title = "Unknown";
      if (const ChannelData* channel = SourceChannel(plot->data_source, axis->channel)) {
        Copy_Bounded_Text(axis->channel_name, sizeof axis->channel_name, channel->name);
      }
      axis->name = "Unknown";
      Copy_Bounded_Text(axis->analysis_name, sizeof axis->analysis_name, "UNK");
      axis->description = "Unknown Plot Type";
      axis->units.clear();
      break;
    }
  }
  // A title still present on the axis takes precedence over the generated one.
  if (axis->title.empty()) axis->title = title;
}

void InitialisePlotData(PlotData* plot, uint32_t source_kind, uint32_t channel_index, uint32_t analysis_type,
                        uint8_t set_range) {
  if (!plot || !plot->data_source) return;
  DataSource* source = plot->data_source;
  const ChannelData* channel = SourceChannel(source, channel_index);
  switch (source_kind) {
    case PLOT_DATA: {
      if (!channel) return;
      // A cycle-based channel holds one value per cycle, so its samples_per_cycle is really a
      // number of cycles. With 300 values the plot gets 300 cycles and 300 points.
      const bool cycle_based = channel->abscissa.type == ABSCISSA_CYCLE;
      // Otherwise a plain plot covers the file's cycles, while a statistic condenses them into a
      // single curve, counted as one cycle.
      plot->cycle_count = WhileHeld(source, cycle_based           ? channel->samples_per_cycle
                                            : plot->statistic < 0 ? source->file->number_of_cycles
                                                                  : 1);
      plot->point_count = channel->samples_per_cycle;
      plot->cylinder = channel->cylinder;
      if (set_range == 1) {
        if (const ChannelTypeDefinition* definition = Get_Channel_Type_Definition(channel->type)) {
          plot->y_min = definition->min;
          // The range is a span, not an upper limit: a minimum of -20 and a maximum of 80 give
          // y_min -20 and y_range 100.
          plot->y_range = definition->max - definition->min;
        }
      }
      break;
    }
    case PLOT_ANALYSIS: {
      const AnalysisConfig* config = SourceConfig(source, channel_index);
      if (!channel || !HasResults(config, analysis_type)) return;
      const ChannelData& results = config->results[analysis_type];
      plot->cycle_count = WhileHeld(source, plot->statistic < 0 ? config->cycles : 1);
      plot->point_count =
          results.abscissa.type == ABSCISSA_CYCLE ? channel->samples_per_cycle : results.samples_per_cycle;
      plot->cylinder = results.cylinder;
      if (set_range == 1) {
        plot->y_min = Get_Analysis_Type_Plot_Min(analysis_type);
        // Uses the y_min set just above, so the two assignments must keep their order.
        plot->y_range = Get_Analysis_Type_Plot_Max(analysis_type) - plot->y_min;
      }
      break;
    }
    case PLOT_ABSCISSA: {
      if (!channel) return;
      plot->cycle_count = WhileHeld(source, channel->abscissa.type == ABSCISSA_CYCLE ? channel->samples_per_cycle
                                                                                     : source->file->number_of_cycles);
      const AnalysisConfig* config = SourceConfig(source, channel_index);
      // Results on a frequency abscissa have their own number of points, which differs from the
      // channel's samples; for other results the channel's count is used.
      const bool spectrum =
          HasResults(config, analysis_type) && config->results[analysis_type].abscissa.type == ABSCISSA_FREQUENCY;
      plot->point_count = spectrum ? config->results[analysis_type].samples_per_cycle : channel->samples_per_cycle;
      plot->cylinder = channel->cylinder;
      break;
    }
    case PLOT_PARAMETER:
      plot->cycle_count = 1;
      // A parameter is one value, but over crank angle it gets as many points as the channel has
      // samples. The channel may be missing here, which gives one point.
      plot->point_count = channel && channel->abscissa.type == ABSCISSA_CRANKANGLE ? channel->samples_per_cycle : 1;
      plot->cylinder = kNoCylinder;
      break;
    default:
      plot->cycle_count = 1;
      plot->point_count = 1;
      plot->cylinder = kNoCylinder;
      logmessage(LOG_NOTICE, "Don't know what to do with this data_source_type");
      break;
  }
}
