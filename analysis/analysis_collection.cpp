#include "analysis/analysis_collection.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <type_traits>
#include <vector>

#include "analysis/analysis_types.h"
#include "analysis/lookups.h"
#include "platform/memory/large_block.h"
#include "util/log.h"

static_assert(std::is_trivially_copyable_v<StatisticsGroup>, "groups are plain records");

namespace {

// Analysis types whose results belong to the whole engine rather than one cylinder.
constexpr uint32_t kFFTTorqueSum = 168;
constexpr uint32_t kFFTTorqueSumFrequency = 169;
constexpr uint32_t kFFTToothPeriodFrequency = 173;
constexpr uint32_t kAngularTorqueSum = 175;
// The built-in spectrum types and the two heat-release results whose units follow the model.
constexpr uint32_t kFirstSpectrumType = 164;
constexpr uint32_t kLastSpectrumType = 173;
constexpr uint32_t kTotalHeatRelease = 159;
constexpr uint32_t kNetHeatReleaseRate = 190;
constexpr int32_t kUnitsOfChannel = 26;    // units class: the analysed channel's units
constexpr int32_t kUnitsOfFrequency = 20;  // units class: spectrum frequency axes

// Kinds of results, as the registry's result_abscissa names them.
enum ResultKind : int32_t {
  RESULT_CRANK_ANGLE = 1,
  RESULT_CYCLE = 2,
  RESULT_TIME = 3,
  RESULT_SPECTRUM = 6,
  RESULT_HISTOGRAM = 9,
};

// A spectrum statistics grid finer than this is a settings mistake, not a request for gigabytes.
constexpr float kMaximumSpectrumStatisticsBins = 1u << 24;

bool is_engine_result(uint32_t type) {
  return type == kFFTTorqueSum || type == kFFTTorqueSumFrequency || type == kFFTToothPeriodFrequency ||
         type == kAngularTorqueSum;
}

struct ResultAxis {
  uint32_t type;
  const char* units;
};

ResultAxis result_axis(int32_t kind) {
  switch (kind) {
    case RESULT_CRANK_ANGLE: return {ABSCISSA_CRANKANGLE, "deg"};
    case RESULT_CYCLE: return {ABSCISSA_CYCLE, "cycle"};
    case RESULT_TIME: return {ABSCISSA_TIME, "ms"};
    case RESULT_SPECTRUM: return {ABSCISSA_FREQUENCY, "Hertz"};
    case RESULT_HISTOGRAM: return {ABSCISSA_HISTOGRAM, "%"};
    default: return {ABSCISSA_UNKNOWN, "Unknown"};
  }
}

// Large arrays (kept results of every ring cycle) keep their pages unwritten until the
// analysis fills them.
template <typename T>
T* allocate_zeroed(uint64_t count) {
  if (count > SIZE_MAX / sizeof(T)) return nullptr;
  return static_cast<T*>(kordal::memory::AllocateZeroedBlock(static_cast<size_t>(count) * sizeof(T)));
}

template <typename T>
void free_array(T*& pointer) {
  free(pointer);
  pointer = nullptr;
}

bool has_blocks(const Abscissa& a) {
  return a.number_of_blocks != 0 && a.number_of_blocks <= kMaxMeasurementBlocks && a.samples != nullptr &&
         a.start != nullptr && a.resolution != nullptr;
}

bool has_theta_lookups(const ChannelData& c) { return has_blocks(c.abscissa) && c.abscissa.theta_sample != nullptr; }

// Allocates `count` measurement blocks copied from the arrays given; false (none kept) on failure.
bool set_blocks(Abscissa* a, uint32_t count, const uint32_t* samples, const uint32_t* start,
                const uint32_t* resolution) {
  a->samples = allocate_zeroed<uint32_t>(count);
  a->start = allocate_zeroed<uint32_t>(count);
  a->resolution = allocate_zeroed<uint32_t>(count);
  if (a->samples == nullptr || a->start == nullptr || a->resolution == nullptr) {
    free_array(a->samples);
    free_array(a->start);
    free_array(a->resolution);
    return false;
  }
  memcpy(a->samples, samples, count * sizeof(uint32_t));
  memcpy(a->start, start, count * sizeof(uint32_t));
  memcpy(a->resolution, resolution, count * sizeof(uint32_t));
  a->number_of_blocks = count;
  return true;
}

bool set_single_block(Abscissa* a, uint32_t samples, uint32_t start, uint32_t resolution) {
  return set_blocks(a, 1, &samples, &start, &resolution);
}

// A crank-angle result owns copies of the channel's blocks and shares its lookups.
bool share_crank_angle_abscissa(const ChannelData& c, ChannelData* r) {
  const Abscissa& from = c.abscissa;
  Abscissa* to = &r->abscissa;
  if (has_blocks(from) && !set_blocks(to, from.number_of_blocks, from.samples, from.start, from.resolution)) {
    return false;
  }
  to->sample_theta_index = from.sample_theta_index;
  to->theta_sample = from.theta_sample;
  to->weight_this = from.weight_this;
  to->weight_next = from.weight_next;
  to->volume = from.volume;
  to->sample_theta = from.sample_theta;
  to->axis_data = from.axis_data;
  to->axis_data_type = from.axis_data_type;
  return true;
}

bool allocate_data(ChannelData* r, uint32_t cycles, uint32_t samples_per_cycle) {
  r->data = allocate_zeroed<float>(uint64_t{cycles} * samples_per_cycle);
  r->samples_per_cycle = samples_per_cycle;
  return r->data != nullptr;
}

// Every kept cycle of a frequency axis holds the bin frequencies.
void fill_bin_frequencies(ChannelData* r, uint32_t type, uint32_t cycles) {
  const float low = Get_Analysis_Type_Plot_Min(type);
  const float span = Get_Analysis_Type_Plot_Max(type) - low;
  const uint32_t bins = r->samples_per_cycle;
  for (uint32_t j = 0; j < bins; ++j) {
    const float frequency = low + static_cast<float>(j) / static_cast<float>(bins) * span;
    for (uint32_t cycle = 0; cycle < cycles; ++cycle) r->data[size_t{cycle} * bins + j] = frequency;
  }
}

void fill_result_fields(const FileData* file, const AnalysisConfig* config, uint32_t type, ChannelData* r) {
  const ChannelData& c = file->channels[config->channel];
  const char* short_name = Get_Analysis_Type_Short_Name(type);
  const char* description = Get_Analysis_Type_Description(type);
  if (short_name == nullptr) short_name = "";
  if (description == nullptr) description = "";
  char text[sizeof r->description + 16];
  if (is_engine_result(type)) {
    Copy_Bounded_Text(r->name, sizeof r->name, short_name);
    Copy_Bounded_Text(r->description, sizeof r->description, description);
  } else {
    snprintf(text, sizeof text, "%s%u", short_name, c.cylinder);
    Copy_Bounded_Text(r->name, sizeof r->name, text);
    snprintf(text, sizeof text, "%s for Cylinder %u", description, c.cylinder);
    Copy_Bounded_Text(r->description, sizeof r->description, text);
    r->tdc_offset = c.tdc_offset;
  }
  r->type = CHANNEL_RESULTS;

  const char* units = Get_Analysis_Type_Units(type);
  if (Get_Analysis_Type_Unit_Class(type) == kUnitsOfChannel) {
    units = c.units;
  } else if (config->settings.heat_release_model == HR_AVL_THERMO1 && type == kNetHeatReleaseRate) {
    units = "kJ/m3deg";
  } else if (config->settings.heat_release_model == HR_AVL_THERMO1 && type == kTotalHeatRelease) {
    units = "kJ/m3";
  }
  Copy_Bounded_Text(r->units, sizeof r->units, units);

  r->cylinder = c.cylinder;
  r->scale_factor = 1.0f;
  r->offset = 0.0;
  r->slope = 1.0;
  Copy_Offset_Config(&c.offset_config, &r->offset_config);
  Copy_SOC_Config(&c.soc_config, &r->soc_config);
  Copy_Filter_Config(&c.filter, &r->filter);
  Copy_Digital_Config(&c.digital, &r->digital);
  Copy_Cam_Config(&c.camshaft, &r->camshaft);
  r->loaded = 1;
  r->selected = 1;
  r->analysed = 0;

  const ResultAxis axis = result_axis(Get_Analysis_Type_Data_Type(type));
  r->abscissa.type = axis.type;
  Copy_Bounded_Text(r->abscissa.units, sizeof r->abscissa.units, axis.units);
}

// Buffers of a computed result on a loaded channel; false after reporting why.
bool allocate_result_buffers(const FileData* file, const AnalysisConfig* config, uint32_t type, ChannelData* r) {
  const ChannelData& c = file->channels[config->channel];
  const uint32_t kept = config->requested[type] > ANALYSIS_DEFAULT ? file->number_of_cycles : 1;
  const int32_t kind = Get_Analysis_Type_Data_Type(type);
  bool allocated = false;
  switch (kind) {
    case RESULT_CRANK_ANGLE:
      allocated = share_crank_angle_abscissa(c, r) && allocate_data(r, kept, c.samples_per_cycle);
      break;
    case RESULT_CYCLE:
      allocated =
          set_single_block(&r->abscissa, file->number_of_cycles, 1, 1) && allocate_data(r, 1, file->number_of_cycles);
      break;
    case RESULT_TIME:
      allocated =
          has_blocks(c.abscissa) &&
          set_single_block(&r->abscissa, c.abscissa.samples[0], c.abscissa.start[0], c.abscissa.resolution[0]) &&
          allocate_data(r, 1, c.samples_per_cycle);
      break;
    case RESULT_SPECTRUM: {
      // Only the built-in spectra have a known window; a plug-in spectrum cannot be sized.
      if (type < kFirstSpectrumType || type > kLastSpectrumType) {
        logmessage(LOG_WARNING, "configure_results_channel(): Unknown frequency analysis channel\n");
        Release_Result_Record(r);
        return false;
      }
      const uint32_t bins = Get_Spectrum_Bins(file, config, type);
      allocated = set_single_block(&r->abscissa, bins, 1, 1) && allocate_data(r, kept, bins);
      if (allocated && Get_Analysis_Type_Unit_Class(type) == kUnitsOfFrequency) fill_bin_frequencies(r, type, kept);
      break;
    }
    case RESULT_HISTOGRAM:
      allocated = set_single_block(&r->abscissa, kHistogramBins, 0, 1) && allocate_data(r, kept, kHistogramBins);
      break;
    default:
      logmessage(LOG_WARNING, "Don't know how to initialise unknown abscissa type (%u)\n", static_cast<unsigned>(kind));
      Release_Result_Record(r);
      return false;
  }
  if (!allocated) {
    Release_Result_Record(r);
    kordal::log::ReportAllocationFailure(LOG_WARNING);
  }
  return allocated;
}

// One state byte per registered type, new types not computed.
bool fit_state_bytes(AnalysisConfig* config, uint32_t types) {
  if (config->requested != nullptr && config->number_of_types == types) return true;
  const uint32_t kept = config->requested == nullptr ? 0 : std::min(config->number_of_types, types);
  auto* states = static_cast<uint8_t*>(realloc(config->requested, types == 0 ? 1 : types));
  if (states == nullptr) return false;
  if (types > kept) memset(states + kept, 0, types - kept);
  config->requested = states;
  config->number_of_types = types;
  return true;
}

// Statistics entries a result of this kind keeps per sample or bin; 0 for none.
uint32_t statistics_length(const ChannelData& channel, const AnalysisSettings& settings, int32_t kind) {
  if (kind == RESULT_CRANK_ANGLE) return channel.samples_per_cycle;
  if (kind == RESULT_SPECTRUM) return Get_Spectrum_Statistics_Bins(&settings);
  return 0;
}

// Allocates and records one statistics array; a partial allocation is dropped.
void allocate_statistics(StatisticsArray* array, uint32_t* length, uint32_t n) {
  *length = 0;
  if (n == 0) return;
  Allocate_StatisticsArray(array, n);
  if (array->values && array->mean && array->minimum && array->maximum && array->std_dev) {
    *length = n;
  } else {
    Free_StatisticsArray(array);
  }
}

// --- Groups ----------------------------------------------------------------------------------

bool is_group_member(const ChannelData& c, uint32_t type) {
  return c.loaded && c.abscissa.type == ABSCISSA_CRANKANGLE && c.type == type;
}

// The members' common name prefix; "GROUP<index>" when there is none or the names are equal.
void name_group(const FileData* file, StatisticsGroup* group, uint32_t index) {
  const char* first = file->channels[group->members[0]].name;
  if (group->number_of_members == 1) {
    Copy_Bounded_Text(group->name, sizeof group->name, first);
    return;
  }
  size_t prefix = 0;
  bool identical = false;
  for (; prefix < kChannelNameSize && !identical; ++prefix) {
    const char ch = first[prefix];
    bool shared = true;
    for (uint32_t m = 1; m < group->number_of_members && shared; ++m) {
      shared = file->channels[group->members[m]].name[prefix] == ch;
    }
    if (!shared) break;
    identical = ch == '\0';
  }
  if (prefix == 0 || identical || prefix == kChannelNameSize) {
    snprintf(group->name, sizeof group->name, "GROUP%u", index);
  } else {
    memcpy(group->name, first, prefix);
    group->name[prefix] = '\0';
  }
}

void release_group(StatisticsGroup* group) {
  free_array(group->members);
  free_array(group->member_statistics);
  free_array(group->mean_statistics);
  free_array(group->within_statistics);
  free_array(group->pooled_statistics);
  for (StatisticsArray** arrays : {&group->trace_statistics, &group->cycle_series}) {
    if (*arrays != nullptr) {
      for (uint32_t k = 0; k < group->number_of_types; ++k) Free_StatisticsArray(&(*arrays)[k]);
    }
    free_array(*arrays);
  }
  free_array(group->trace_lengths);
  free_array(group->moments);
  group->number_of_members = 0;
  group->number_of_types = 0;
}

bool allocate_group_tables(StatisticsGroup* group, uint32_t types) {
  group->number_of_types = types;
  group->member_statistics = allocate_zeroed<CycleStatistics>(types);
  group->mean_statistics = allocate_zeroed<CycleStatistics>(types);
  group->within_statistics = allocate_zeroed<CycleStatistics>(types);
  group->pooled_statistics = allocate_zeroed<CycleStatistics>(types);
  group->trace_statistics = allocate_zeroed<StatisticsArray>(types);
  group->cycle_series = allocate_zeroed<StatisticsArray>(types);
  group->trace_lengths = allocate_zeroed<uint32_t>(types);
  group->moments = allocate_zeroed<RunningMoments>(types);
  return group->member_statistics && group->mean_statistics && group->within_statistics && group->pooled_statistics &&
         group->trace_statistics && group->cycle_series && group->trace_lengths && group->moments;
}

// Builds the group of one channel type; false (nothing kept) when memory runs out.
bool build_group(FileData* file, AnalysisCollection* collection, uint32_t index, uint32_t channel_type,
                 StatisticsGroup* group) {
  *group = StatisticsGroup{};
  std::vector<uint32_t> members;
  for (uint32_t i = 0; i < file->number_of_channels; ++i) {
    if (is_group_member(file->channels[i], channel_type)) members.push_back(i);
  }
  group->members = allocate_zeroed<uint32_t>(members.size());
  const uint32_t types = Number_Of_Analysis_Types();
  if (group->members == nullptr || !allocate_group_tables(group, types)) {
    release_group(group);
    kordal::log::ReportAllocationFailure(LOG_FATAL);
    return false;
  }
  std::copy(members.begin(), members.end(), group->members);
  group->number_of_members = static_cast<uint32_t>(members.size());
  name_group(file, group, index);

  const ChannelData& first = file->channels[members[0]];
  const AnalysisConfig* first_config = Find_AnalysisConfig(collection, members[0]);
  AnalysisSettings settings{};
  if (first_config != nullptr) settings = first_config->settings;
  group->series_length = file->number_of_cycles;
  for (uint32_t k = 0; k < types; ++k) {
    const int32_t kind = Get_Analysis_Type_Data_Type(k);
    if (kind == RESULT_SPECTRUM && first_config == nullptr) {
      allocate_statistics(&group->trace_statistics[k], &group->trace_lengths[k], 1);
    } else if (kind == RESULT_CRANK_ANGLE || kind == RESULT_SPECTRUM) {
      allocate_statistics(&group->trace_statistics[k], &group->trace_lengths[k],
                          statistics_length(first, settings, kind));
    } else if (kind == RESULT_CYCLE && group->series_length != 0) {
      uint32_t length = 0;
      allocate_statistics(&group->cycle_series[k], &length, group->series_length);
    }
  }
  return true;
}

void clear_group(StatisticsGroup* group) {
  if (group->member_statistics == nullptr) return;  // never fully built
  for (uint32_t k = 0; k < group->number_of_types; ++k) {
    Clear_CycleStatistics(&group->member_statistics[k]);
    Clear_CycleStatistics(&group->mean_statistics[k]);
    Clear_CycleStatistics(&group->within_statistics[k]);
    Clear_CycleStatistics(&group->pooled_statistics[k]);
    Clear_StatisticsArray(&group->trace_statistics[k], group->trace_lengths[k]);
    Clear_StatisticsArray(&group->cycle_series[k], group->series_length);
    group->moments[k] = RunningMoments{};
  }
}

// Values of a result buffer as it was allocated: kept cycles of traces, spectra and
// histograms, one per cycle of cycle values, one run of time results.
uint64_t result_values(const AnalysisConfig& config, uint32_t k) {
  const ChannelData& r = config.results[k];
  switch (r.abscissa.type) {
    case ABSCISSA_CRANKANGLE:
    case ABSCISSA_FREQUENCY:
    case ABSCISSA_HISTOGRAM:
      return uint64_t{r.samples_per_cycle} * (config.requested[k] > ANALYSIS_DEFAULT ? config.cycles : 1);
    default: return r.samples_per_cycle;
  }
}

void clear_config(const FileData* file, AnalysisConfig* config) {
  Clear_CycleStatistics(&config->channel_statistics);
  if (config->channel < file->number_of_channels) {
    const ChannelData& c = file->channels[config->channel];
    uint32_t length = c.samples_per_cycle;
    // A frequency channel's sample statistics may be kept per spectrum statistics bin.
    if (c.abscissa.type == ABSCISSA_FREQUENCY)
      length = std::min(length, Get_Spectrum_Statistics_Bins(&config->settings));
    Clear_StatisticsArray(&config->channel_sample_statistics, length);
  }
  if (config->results == nullptr || config->requested == nullptr) return;
  for (uint32_t k = 0; k < config->number_of_types; ++k) {
    if (config->requested[k] == ANALYSIS_OFF) continue;
    ChannelData& r = config->results[k];
    if (r.data != nullptr) kordal::memory::ZeroArray(r.data, result_values(*config, k) * sizeof(float));
    if (config->cycle_statistics != nullptr) Clear_CycleStatistics(&config->cycle_statistics[k]);
    if (config->statistics_arrays != nullptr && config->statistics_lengths != nullptr) {
      Clear_StatisticsArray(&config->statistics_arrays[k], config->statistics_lengths[k]);
    }
  }
}

}  // namespace

// --- Results records ----------------------------------------------------------------------------

uint32_t Get_Spectrum_Statistics_Bins(const AnalysisSettings* settings) {
  if (settings == nullptr || !(settings->fft_stats_resolution > 0.0f)) return 1;
  const float steps = settings->fft_stats_maximum / settings->fft_stats_resolution;
  if (!(steps >= 0.0f)) return 1;
  return static_cast<uint32_t>(std::min(steps, kMaximumSpectrumStatisticsBins)) + 1;
}

uint32_t Get_Spectrum_Bins(const FileData* file, const AnalysisConfig* config, uint32_t type) {
  if (file == nullptr || file->channels == nullptr || config == nullptr ||
      config->channel >= file->number_of_channels) {
    return 0;
  }
  const ChannelData& c = file->channels[config->channel];
  const AnalysisSettings& s = config->settings;
  const uint32_t channel = config->channel;
  auto window = [&](float start, float finish) -> int64_t {
    if (!has_theta_lookups(c)) return 0;
    return int64_t{Theta_To_Channel_Sample(file, finish, channel)} - Theta_To_Channel_Sample(file, start, channel) + 1;
  };
  int64_t m = 0;
  switch (type) {
    case 164:
    case 165: m = window(s.fft_start_window, s.fft_finish_window); break;
    case 166:
    case 167: m = window(s.fft_reference_start, s.fft_reference_finish); break;
    case 168:
    case 169: m = c.samples_per_cycle; break;
    case 170:
    case 171: m = window(s.pkp_start_angle, s.pkp_finish_angle); break;
    case 172:
    case 173: m = int64_t{10} * c.samples_per_cycle; break;
    default: return 0;
  }
  const int64_t h = m % 2 != 0 ? (m - 1) / 2 : m / 2 - 1;
  return h < 2 ? 1 : static_cast<uint32_t>(h - 1);
}

bool configure_results_channel(FileData* file, AnalysisConfig* config, uint32_t type) {
  if (config == nullptr || type >= Number_Of_Analysis_Types() || config->results == nullptr ||
      type >= config->number_of_types) {
    return false;
  }
  if (config->cycle_statistics != nullptr) Clear_CycleStatistics(&config->cycle_statistics[type]);
  if (config->statistics_arrays != nullptr) Free_StatisticsArray(&config->statistics_arrays[type]);
  if (config->statistics_lengths != nullptr) config->statistics_lengths[type] = 0;
  ChannelData* r = &config->results[type];
  Release_Result_Record(r);
  Initialise_Channel(r);

  if (file == nullptr || file->channels == nullptr || config->channel >= file->number_of_channels) return false;
  fill_result_fields(file, config, type, r);
  const uint8_t state = config->requested == nullptr ? uint8_t{ANALYSIS_OFF} : config->requested[type];
  if (state == ANALYSIS_OFF || !file->channels[config->channel].loaded) return true;
  return allocate_result_buffers(file, config, type, r);
}

int Configure_Analysis_Channels(FileData* file, AnalysisConfig* config) {
  if (config == nullptr || file == nullptr || file->channels == nullptr ||
      config->channel >= file->number_of_channels) {
    return 0;
  }
  const ChannelData& c = file->channels[config->channel];
  const uint32_t types = Number_Of_Analysis_Types();
  Release_Results_Tables(config);
  logmessage(LOG_DEBUG, "Allocating analysis channel memory (%s)...\n", c.name);
  if (!fit_state_bytes(config, types)) {
    kordal::log::ReportAllocationFailure(LOG_ERROR);
    return 0;
  }
  config->results = allocate_zeroed<ChannelData>(types);
  config->cycle_statistics = allocate_zeroed<CycleStatistics>(types);
  config->statistics_arrays = allocate_zeroed<StatisticsArray>(types);
  config->statistics_lengths = allocate_zeroed<uint32_t>(types);
  if (!config->results || !config->cycle_statistics || !config->statistics_arrays || !config->statistics_lengths) {
    Release_Results_Tables(config);
    kordal::log::ReportAllocationFailure(LOG_ERROR);
    return 0;
  }
  config->cycles = file->number_of_cycles;

  logmessage(LOG_DEBUG, "Configuring analysis channels...\n");
  int configured = 1;
  for (uint32_t k = 0; k < types; ++k) {
    if (!configure_results_channel(file, config, k)) {
      const char* short_name = Get_Analysis_Type_Short_Name(k);
      logmessage(LOG_WARNING, "Cannot analyse channel %s.%s\n", c.name, short_name == nullptr ? "" : short_name);
      configured = 0;
    }
  }
  if (c.abscissa.type != ABSCISSA_CRANKANGLE) {
    logmessage(LOG_DEBUG, "Configuration complete\n");
    return configured;
  }

  logmessage(LOG_DEBUG, "Configuring cycle classifications...\n");
  config->cycle_classification = allocate_zeroed<uint8_t>(file->number_of_cycles);
  if (config->cycle_classification == nullptr) {
    kordal::log::ReportAllocationFailure(LOG_ERROR);
    return 0;
  }
  logmessage(LOG_DEBUG, "Configuring crank angle statistics...\n");
  for (uint32_t k = 0; k < types; ++k) {
    const uint32_t n = statistics_length(c, config->settings, Get_Analysis_Type_Data_Type(k));
    allocate_statistics(&config->statistics_arrays[k], &config->statistics_lengths[k], n);
  }
  logmessage(LOG_DEBUG, "Configuration complete\n");
  return configured;
}

bool Get_Result_Channel_Name(const FileData* file, const char* channel_name, const char* analysis_identifier,
                             char* name, char* units) {
  uint32_t index = 0;
  if (Find_Channel_By_Name(file, channel_name, 0, &index) != 1) return false;
  const uint32_t type = Find_Analysis_Type(analysis_identifier);
  if (type == kAnalysisTypeNotFound) return false;
  const ChannelData& c = file->channels[index];
  if (Get_Analysis_Type_Requirement(type, c.type) == 0 || Get_Analysis_Type_Data_Type(type) != RESULT_CYCLE) {
    return false;
  }
  if (name != nullptr) {
    char text[kChannelNameSize + 16];
    snprintf(text, sizeof text, "%s%u", Get_Analysis_Type_Short_Name(type), c.cylinder);
    Copy_Bounded_Text(name, kChannelNameSize, text);
  }
  if (units != nullptr) strncpy(units, Get_Analysis_Type_Units(type), sizeof c.units);
  return true;
}

// --- Statistics groups ------------------------------------------------------------------------

void Build_Channel_Groups(FileData* file, AnalysisCollection* collection) {
  if (file == nullptr || collection == nullptr || file->number_of_channels == 0 || file->channels == nullptr) return;
  Release_Group_Statistics(collection);
  std::vector<uint32_t> channel_types;
  for (uint32_t i = 0; i < file->number_of_channels; ++i) {
    const ChannelData& c = file->channels[i];
    if (is_group_member(c, c.type) &&
        std::find(channel_types.begin(), channel_types.end(), c.type) == channel_types.end()) {
      channel_types.push_back(c.type);
    }
  }
  if (channel_types.empty()) return;
  auto* groups = allocate_zeroed<StatisticsGroup>(channel_types.size());
  if (groups == nullptr) {
    kordal::log::ReportAllocationFailure(LOG_FATAL);
    return;
  }
  uint32_t built = 0;
  for (uint32_t type : channel_types) {
    if (build_group(file, collection, built, type, &groups[built])) ++built;
  }
  collection->groups = groups;
  collection->number_of_groups = built;
}

int32_t Get_Channel_Group(const AnalysisCollection* collection, uint32_t channel) {
  if (collection == nullptr) return -1;
  const uint32_t groups = collection->groups == nullptr ? 0 : collection->number_of_groups;
  for (uint32_t g = 0; g < groups; ++g) {
    const StatisticsGroup& group = collection->groups[g];
    for (uint32_t m = 0; m < group.number_of_members; ++m) {
      if (group.members[m] == channel) return static_cast<int32_t>(g);
    }
  }
  logmessage(LOG_DEBUG, "Number of groups: %u\n", groups);
  for (uint32_t g = 0; g < groups; ++g) {
    const StatisticsGroup& group = collection->groups[g];
    for (uint32_t m = 0; m < group.number_of_members; ++m) {
      logmessage(LOG_DEBUG, "Group %u channel %u: %u\n", g, m, group.members[m]);
    }
  }
  logmessage(LOG_NOTICE, "Failed to convert channel %u into valid group\n", channel);
  return -1;
}

void Reset_Statistics(FileData* file, AnalysisCollection* collection) {
  if (file == nullptr || collection == nullptr || file->number_of_channels == 0 || file->channels == nullptr) return;
  if (collection->groups != nullptr) {
    for (uint32_t g = 0; g < collection->number_of_groups; ++g) clear_group(&collection->groups[g]);
  }
  if (collection->configs != nullptr) {
    for (uint32_t i = 0; i < collection->number_of_configs; ++i) clear_config(file, &collection->configs[i]);
  }
}

void Release_AnalysisCollection(AnalysisCollection* collection) {
  if (collection == nullptr) return;
  if (collection->configs != nullptr) {
    for (uint32_t i = 0; i < collection->number_of_configs; ++i) Release_AnalysisConfig(&collection->configs[i]);
    free_array(collection->configs);
  }
  collection->number_of_configs = 0;
  // Groups are built from the channels, so they may exist without configurations.
  Release_Group_Statistics(collection);
}

void Release_Group_Statistics(AnalysisCollection* collection) {
  if (collection == nullptr) return;
  if (collection->groups != nullptr) {
    logmessage(LOG_DEBUG, "Releasing %u group stats\n", collection->number_of_groups);
    for (uint32_t g = 0; g < collection->number_of_groups; ++g) release_group(&collection->groups[g]);
    free_array(collection->groups);
  }
  collection->number_of_groups = 0;
}

// --- Statistics records ---------------------------------------------------------------------------

void Allocate_StatisticsArray(StatisticsArray* array, uint32_t n) {
  if (array == nullptr || n == 0) {
    logmessage(LOG_DEBUG, "Invalid call to Allocate_StatisticsArray()\n");
    return;
  }
  Free_StatisticsArray(array);
  bool allocated = true;
  for (float** field : {&array->values, &array->mean, &array->minimum, &array->maximum, &array->std_dev}) {
    *field = allocate_zeroed<float>(n);
    allocated = allocated && *field != nullptr;
  }
  if (!allocated) kordal::log::ReportAllocationFailure(LOG_FATAL);
}

void Initialise_StatisticsArray(StatisticsArray* array) {
  if (array != nullptr) *array = StatisticsArray{};
}

void Clear_StatisticsArray(StatisticsArray* array, uint32_t n) {
  if (array == nullptr) return;
  for (float* field : {array->values, array->mean, array->minimum, array->maximum, array->std_dev}) {
    if (field != nullptr) memset(field, 0, sizeof(float) * n);
  }
}

void Clear_CycleStatistics(CycleStatistics* statistics) {
  if (statistics != nullptr) *statistics = CycleStatistics{};
}
