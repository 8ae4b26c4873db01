#include "realtime/source_data.h"

#include <cctype>
#include <cstring>
#include <strings.h>

#include "analysis/abscissa.h"
#include "analysis/analysis_type_ids.h"
#include "analysis/analysis_types.h"
#include "daq/can_records.h"
#include "diagram/plot_list.h"
#include "realtime/engine_parameters.h"
#include "realtime/source_records.h"
#include "util/log.h"

using kordal::realtime::ChannelGroup;
using kordal::realtime::HasResults;
using kordal::realtime::SourceChannel;
using kordal::realtime::SourceConfig;

namespace {

constexpr size_t kNameSize = 64;

// Lock-free atomics hold their value as the plain word, which the pointer readers take.
template <typename T>
const T* Word(const std::atomic<T>& value) {
  static_assert(sizeof(std::atomic<T>) == sizeof(T) && std::atomic<T>::is_always_lock_free);
  return reinterpret_cast<const T*>(&value);
}

// The value codes follow another order than the record's fields.
const float* StatisticField(const CycleStatistics* statistics, int32_t statistic) {
  if (!statistics) return nullptr;
  switch (statistic % 20) {
    case 1: return &statistics->sum;
    case 2: return &statistics->mean;
    case 3: return &statistics->maximum;
    case 4: return &statistics->minimum;
    case 5: return &statistics->std_dev;
    case 6: return &statistics->cov;
    case 7: return &statistics->lnv;
    case 8: return &statistics->skewness;
    case 9: return &statistics->kurtosis;
    case 10: return &statistics->range;
    default: return nullptr;
  }
}

// The statistics record a group code picks for one analysis type of a channel.
const CycleStatistics* GroupRecord(const DataSource* source, const AnalysisConfig* config, uint32_t channel,
                                   uint32_t type, int32_t statistic) {
  const CycleStatistics* own = config->cycle_statistics ? &config->cycle_statistics[type] : nullptr;
  const StatisticsGroup* group = ChannelGroup(source->analysis, channel);
  if (!group || type >= group->number_of_types) return own;
  const CycleStatistics* records = nullptr;
  switch (statistic / 20) {
    case 1: records = group->member_statistics; break;  // across the members at this cycle
    case 2: records = group->pooled_statistics; break;  // about the engine mean
    case 3: records = group->within_statistics; break;  // about each cylinder's mean
    case 5: records = group->mean_statistics; break;    // of the cycle sums
    default: return own;
  }
  return records ? &records[type] : nullptr;
}

bool HasBlockStartZero(const Abscissa& abscissa) {
  return abscissa.number_of_blocks == 0 || !abscissa.start || abscissa.start[0] == 0;
}

const float* PressureGroupStatistic(const DAQStructure* daq, uint32_t type, bool sum) {
  if (daq->pressure_group_found != 1 || !daq->daq_source || !daq->daq_source->analysis) return nullptr;
  const AnalysisCollection* analysis = daq->daq_source->analysis;
  if (!analysis->groups || daq->pressure_group >= analysis->number_of_groups) return nullptr;
  const StatisticsGroup& group = analysis->groups[daq->pressure_group];
  if (!group.member_statistics || type >= group.number_of_types) return nullptr;
  return sum ? &group.member_statistics[type].sum : &group.member_statistics[type].mean;
}

// The rows kept in the engine record, live and in a file alike.
const void* EngineRecordValue(uint32_t number, const EngineData& engine) {
  switch (number) {
    case 0: return &engine.bore;
    case 1: return &engine.stroke;
    case 2: return &engine.conrod_length;
    case 3: return &engine.pin_offset[0];
    case 4: return &engine.compression_ratio;
    case 5: return &engine.number_of_cylinders;
    case 6: return &engine.number_of_strokes;
    case 23: return &engine.ivo_ca;
    case 24: return &engine.ivc_ca;
    case 25: return &engine.evo_ca;
    case 26: return &engine.evc_ca;
    default: return nullptr;
  }
}

}  // namespace

void Initialise_Statistics(StatisticsPointers* pointers) {
  if (pointers) *pointers = StatisticsPointers{};
}

const void* GetSourceData(uint32_t source_kind, const DataSource* source, uint32_t channel, int32_t statistic,
                          uint32_t type, const DAQStructure* daq, uint32_t* element_type_out, uint32_t* value_form_out,
                          uint32_t* samples_out) {
  uint32_t element_type = kElementF32, value_form = kValueFormSingle, samples = 0;
  if (!source || !source->file) return nullptr;
  const ChannelData* record = SourceChannel(source, channel);
  if (!record && source_kind != PLOT_PARAMETER) return nullptr;
  const void* pointer = nullptr;
  const AnalysisConfig* config = SourceConfig(source, channel);
  switch (source_kind) {
    case PLOT_DATA:
      if (record->abscissa.type == ABSCISSA_CYCLE && statistic < 0) {
        pointer = record->data;
        value_form = record->samples_per_cycle == 1 && HasBlockStartZero(record->abscissa) ? kValueFormSingle
                                                                                           : kValueFormPerCycle;
      } else if (record->abscissa.type == ABSCISSA_CYCLE) {
        // Only the raw channel's own statistics exist: the group code plays no part.
        pointer = config ? StatisticField(&config->channel_statistics, statistic) : nullptr;
      } else if (record->abscissa.type == ABSCISSA_CRANKANGLE) {
        pointer = record->data;
        value_form = kValueFormTrace;
        samples = record->samples_per_cycle;
      } else {
        value_form = kValueFormNone;
      }
      break;
    case PLOT_ANALYSIS: {
      if (!HasResults(config, type) || !config->requested || !config->requested[type]) break;
      const ChannelData& results = config->results[type];
      if (statistic >= 0) {
        pointer = StatisticField(GroupRecord(source, config, channel, type, statistic), statistic);
      } else if (results.abscissa.type == ABSCISSA_CYCLE) {
        pointer = results.data;
        value_form = kValueFormPerCycle;
      } else if (results.abscissa.type == ABSCISSA_CRANKANGLE) {
        pointer = results.data;
        value_form = kValueFormTrace;
        samples = results.samples_per_cycle;
      } else {
        value_form = kValueFormNone;
      }
      break;
    }
    case PLOT_PARAMETER:
      if (daq && daq->daq_source == source) {
        pointer = GetLiveEngineParameter(type, daq, &element_type);
      } else {
        pointer = GetFileEngineParameter(type, source->file, config, &element_type);
      }
      break;
    default:
      if (record->abscissa.type == ABSCISSA_CRANKANGLE) {
        pointer = record->abscissa.sample_theta;
        value_form = kValueFormCrankAngle;
        samples = record->samples_per_cycle;
      } else {
        value_form = kValueFormNone;
      }
      break;
  }
  if (element_type_out) *element_type_out = element_type;
  if (value_form_out) *value_form_out = value_form;
  if (samples_out) *samples_out = samples;
  return pointer;
}

void GetStatisticsPointers(uint32_t source_kind, const DataSource* source, uint32_t channel, uint32_t type,
                           StatisticsPointers* out) {
  if (!out) return;
  Initialise_Statistics(out);
  const AnalysisConfig* config = SourceConfig(source, channel);
  if (!config) return;
  const CycleStatistics* statistics = nullptr;
  if (source_kind == PLOT_ANALYSIS && type < Number_Of_Analysis_Types() && type < config->number_of_types &&
      config->cycle_statistics) {
    statistics = &config->cycle_statistics[type];
  } else if (source_kind == PLOT_DATA) {
    statistics = &config->channel_statistics;
  }
  if (!statistics) return;
  *out = {&statistics->sum, &statistics->mean, &statistics->minimum,  &statistics->maximum,  &statistics->std_dev,
          &statistics->lnv, &statistics->cov,  &statistics->skewness, &statistics->kurtosis, &statistics->range};
}

const void* GetLiveEngineParameter(uint32_t number, const DAQStructure* daq, uint32_t* element_type_out) {
  if (!daq) return nullptr;
  const EngineParameterDefinition* row = Get_Engine_Parameter(number);
  if (element_type_out) *element_type_out = row ? row->element_type : kElementF32;
  if (!row) return nullptr;
  if (const void* value = EngineRecordValue(number, daq->engine)) return value;
  const AnalysisSettings& settings = daq->analysis_config;
  switch (number) {
    case 10: return PressureGroupStatistic(daq, AnalysisType::GROSS_IMEP, false);
    case 11: return PressureGroupStatistic(daq, AnalysisType::NET_IMEP, false);
    case 12: return PressureGroupStatistic(daq, AnalysisType::INDICATED_TORQUE, true);
    case 7: return Word(daq->cycle_number);
    case 8: return Word(daq->knock_count);
    case 9: return Word(daq->misfire_count);
    case 13: return Word(daq->recording_file_number);
    case 14: return Word(daq->segment_speed);
    case 15: return Word(daq->resync_count);
    case 16: return Word(daq->tooth_speed);
    case 17: return Word(daq->run_cycle_count);
    case 18: return Word(daq->statistics_cycles);
    case 19: return Word(daq->daq_sub_state);
    case 20: return PressureGroupStatistic(daq, AnalysisType::INDICATED_TORQUE_LBFT, true);
    case 21: return Word(daq->stop_count);
    case 22: return Word(daq->daq_errors);
    case 27: return &settings.poly_comp_start_angle;
    case 28: return &settings.poly_comp_finish_angle;
    case 29: return &settings.poly_exp_start_angle;
    case 30: return &settings.poly_exp_finish_angle;
    case 31: return Word(daq->engine_speed);
    default: return nullptr;
  }
}

LiveParameterOrigin LiveEngineParameterOrigin(uint32_t number) {
  switch (number) {
    case 8:
    case 9: return LiveParameterOrigin::kEveryChannel;
    case 10:
    case 11:
    case 12:
    case 18:
    case 20: return LiveParameterOrigin::kGroupStatistics;
    default: return LiveParameterOrigin::kNotAnalysed;
  }
}

bool LiveEngineParameterIsGroupResult(uint32_t number) {
  // Row 18 is the statistics' window count, not one of their results.
  return LiveEngineParameterOrigin(number) == LiveParameterOrigin::kGroupStatistics && number != 18;
}

const void* GetFileEngineParameter(uint32_t number, const FileData* file, const AnalysisConfig* config,
                                   uint32_t* element_type_out) {
  if (!file) return nullptr;
  const EngineParameterDefinition* row = Get_Engine_Parameter(number);
  if (element_type_out) *element_type_out = row ? row->element_type : kElementF32;
  if (!row) return nullptr;
  if (const void* value = EngineRecordValue(number, file->engine)) return value;
  switch (number) {
    case 27: return config ? &config->settings.poly_comp_start_angle : nullptr;
    case 28: return config ? &config->settings.poly_comp_finish_angle : nullptr;
    case 29: return config ? &config->settings.poly_exp_start_angle : nullptr;
    case 30: return config ? &config->settings.poly_exp_finish_angle : nullptr;
    default: return nullptr;
  }
}

bool DetermineFileChannel(const FileData* file, char* channel_name, uint32_t abscissa_type, const char* signal_name,
                          uint32_t* channel_out, bool any_abscissa) {
  if (!file || !channel_name || !signal_name || !channel_out) return false;
  uint32_t index = 0;
  if (Find_Channel_By_Name(file, channel_name, abscissa_type, &index) == 1) {
    *channel_out = index;
    logmessage(LOG_NOTICE, "DetermineFileChannel: +++ Signal %s determined as channel %s = %s/%u", signal_name,
               channel_name, file->channels[index].name, index);
    return true;
  }
  if (!any_abscissa) return false;
  if (Find_Channel_By_Name(file, channel_name, 0, &index) == 1) {
    *channel_out = index;
    logmessage(LOG_NOTICE, "DetermineFileChannel: +++ Signal %s determined as channel %s (Any abscissa)", signal_name,
               file->channels[index].name);
    return true;
  }
  if (Find_Channel_By_Name(file, signal_name, abscissa_type, &index) == 1) {
    *channel_out = index;
    Copy_Bounded_Text(channel_name, kNameSize, file->channels[index].name);
    logmessage(LOG_NOTICE, "DetermineFileChannel: +++ Signal %s determined as channel %s (No channel_name data)",
               signal_name, file->channels[index].name);
    return true;
  }
  return false;
}

bool DetermineAnalysisType(char* analysis_name, const char* signal_name, const ChannelData* results, uint32_t* type_out,
                           bool loose) {
  if (!analysis_name || !type_out) return false;
  const uint32_t types = Number_Of_Analysis_Types();
  auto same = [](const char* a, const char* b) { return a && b && std::strncmp(a, b, kNameSize) == 0; };
  for (uint32_t t = 0; t < types; ++t) {
    if (same(Get_Analysis_Type_Name(t), analysis_name)) {
      *type_out = t;
      logmessage(LOG_NOTICE, "DetermineAnalysisType: +++ Signal %s determined analysis type as %s", analysis_name,
                 Get_Analysis_Type_Name(t));
      return true;
    }
  }
  if (!loose) return false;
  for (uint32_t t = 0; t < types; ++t) {
    if (same(Get_Analysis_Type_Short_Name(t), analysis_name)) {
      const char* short_name = Get_Analysis_Type_Short_Name(t);
      *type_out = t;
      Copy_Bounded_Text(analysis_name, kNameSize, Get_Analysis_Type_Name(t));
      logmessage(LOG_NOTICE, "DetermineAnalysisType: +++ Signal %s determined analysis type as %s using name %s",
                 short_name, analysis_name, short_name);
      return true;
    }
  }
  if (results && signal_name) {
    for (uint32_t t = 0; t < types; ++t) {
      if (same(results[t].name, signal_name)) {
        *type_out = t;
        Copy_Bounded_Text(analysis_name, kNameSize, Get_Analysis_Type_Name(t));
        logmessage(LOG_NOTICE,
                   "DetermineAnalysisType: +++ Signal %s determined analysis type as %s using results channel %s",
                   signal_name, analysis_name, results[t].name);
        return true;
      }
    }
  }
  if (signal_name) {
    // A results channel is named by short name and cylinder number.
    char stripped[kNameSize];
    Copy_Bounded_Text(stripped, sizeof stripped, signal_name);
    size_t length = std::strlen(stripped);
    while (length > 0 && std::isdigit(static_cast<unsigned char>(stripped[length - 1]))) stripped[--length] = '\0';
    for (uint32_t t = 0; t < types; ++t) {
      if (same(Get_Analysis_Type_Short_Name(t), stripped)) {
        const char* short_name = Get_Analysis_Type_Short_Name(t);
        *type_out = t;
        Copy_Bounded_Text(analysis_name, kNameSize, Get_Analysis_Type_Name(t));
        logmessage(LOG_NOTICE,
                   "DetermineAnalysisType: +++ Signal %s determined analysis type as %s using stripped channel name %s",
                   short_name, analysis_name, stripped);
        return true;
      }
    }
  }
  return false;
}

bool DetermineParameterType(const char* signal_name, char* channel_name, char* parameter_name, uint32_t* number_out,
                            bool loose) {
  if (!signal_name || !channel_name || !parameter_name || !number_out) return false;
  if (std::strncmp(channel_name, "PAR", kNameSize) == 0) {
    for (uint32_t n = 0; n < kEngineParameterCount; ++n) {
      const EngineParameterDefinition* row = Get_Engine_Parameter(n);
      if (std::strncmp(row->name, parameter_name, kNameSize) == 0) {
        *number_out = n;
        logmessage(LOG_NOTICE, "DetermineParameterType: +++ Signal %s determined as parameter channel %s", signal_name,
                   row->name);
        return true;
      }
    }
  }
  if (!loose) return false;
  for (uint32_t n = 0; n < kEngineParameterCount; ++n) {
    const EngineParameterDefinition* row = Get_Engine_Parameter(n);
    if (std::strncmp(row->name, signal_name, kNameSize) == 0) {
      *number_out = n;
      Copy_Bounded_Text(channel_name, kNameSize, "PAR");
      Copy_Bounded_Text(parameter_name, kNameSize, row->name);
      logmessage(LOG_NOTICE,
                 "DetermineParameterType: +++ Signal %s determined as parameter channel %s (No analysis_name data)",
                 signal_name, row->name);
      return true;
    }
  }
  return false;
}

bool DetermineAbscissaType(const char* name, uint32_t abscissa_type, uint32_t* code_out, bool /*flag*/) {
  uint32_t code = CALC_NONE;
  if (name && abscissa_type == ABSCISSA_CRANKANGLE) {
    if (std::strncmp(name, "CA", 2) == 0) {
      code = CALC_CRANKANGLE;
    } else if (std::strncmp(name, "VOL", 3) == 0) {
      code = CALC_VOLUME;
    } else if (std::strncmp(name, "DISP", 4) == 0) {
      code = CALC_DISPLACEMENT;
    }
  }
  if (code_out) *code_out = code;
  return true;
}

namespace {

constexpr uint32_t kUnresolved = 0xFFFFFFFFu;

void ResolveCANSignal(CANSignal& signal, DAQStructure* daq) {
  const DataSource* source = daq->daq_source;
  FileData* file = source ? source->file : nullptr;
  signal.source_file = file;
  uint32_t channel = kUnresolved;
  if (!DetermineFileChannel(file, signal.source_channel_name, 0, signal.name, &channel, false)) channel = kUnresolved;
  signal.source_channel_index = channel;
  uint32_t type = kUnresolved;
  switch (signal.source_kind) {
    case PLOT_ANALYSIS: {
      // The strict match reads no results records; they are passed only where every type has one.
      const AnalysisConfig* config = channel == kUnresolved ? nullptr : SourceConfig(source, channel);
      const ChannelData* results =
          config && config->number_of_types >= Number_Of_Analysis_Types() ? config->results : nullptr;
      if (!DetermineAnalysisType(signal.type_name, signal.name, results, &type, false)) type = kUnresolved;
      signal.type_index = type;
      break;
    }
    case PLOT_ABSCISSA:
      DetermineAbscissaType(signal.type_name, ABSCISSA_CYCLE, &type, false);
      signal.type_index = type;
      break;
    case PLOT_PARAMETER:
      if (!DetermineParameterType(signal.name, signal.source_channel_name, signal.type_name, &type, false)) {
        type = kUnresolved;
      }
      signal.type_index = type;
      break;
    default: break;
  }
  signal.source_data = GetSourceData(signal.source_kind, source, channel, signal.statistic, signal.type_index, daq,
                                     &signal.source_data_type, &signal.value_form, nullptr);
  if (signal.source_kind == PLOT_PARAMETER) {
    if (const EngineParameterDefinition* row = Get_Engine_Parameter(signal.type_index)) {
      Copy_Bounded_Text(signal.name, sizeof signal.name, row->name);
      Copy_Bounded_Text(signal.comment, sizeof signal.comment, row->description);
      Copy_Bounded_Text(signal.unit, sizeof signal.unit, row->units);
    }
  }
}

}  // namespace

namespace kordal::realtime {

kordal::daq::CANSourceResolver CANSourceLookups() {
  kordal::daq::CANSourceResolver lookups;
  lookups.file_channel = [](CANSignal* signal) {
    uint32_t channel = 0;
    if (!DetermineFileChannel(signal->source_file, signal->source_channel_name, 0, signal->name, &channel, false))
      return false;
    signal->source_channel_index = channel;
    return true;
  };
  lookups.analysis_type = [](CANSignal* signal) {
    uint32_t type = 0;
    if (!DetermineAnalysisType(signal->type_name, signal->name, nullptr, &type, true)) return false;
    signal->type_index = type;
    return true;
  };
  lookups.parameter_type = [](CANSignal* signal) {
    uint32_t number = 0;
    if (!DetermineParameterType(signal->name, signal->source_channel_name, signal->type_name, &number, true))
      return false;
    signal->type_index = number;
    return true;
  };
  return lookups;
}

kordal::acquisition::OutputSource ResolveLSOutputSource(DAQStructure& daq, LSChannel& output, uint32_t channel) {
  const DataSource* live = daq.daq_source;
  uint32_t type = 0;
  switch (output.source_kind) {
    case PLOT_ANALYSIS: {
      const AnalysisConfig* config = SourceConfig(live, channel);
      const ChannelData* results =
          config && config->number_of_types >= Number_Of_Analysis_Types() ? config->results : nullptr;
      if (!DetermineAnalysisType(output.type_name, output.name, results, &type, false)) type = 0;
      break;
    }
    case PLOT_ABSCISSA: DetermineAbscissaType(output.type_name, ABSCISSA_CYCLE, &type, false); break;
    case PLOT_PARAMETER:
      if (!DetermineParameterType(output.name, output.source_channel_name, output.type_name, &type, false)) type = 0;
      break;
    default: break;
  }
  output.type_index = type;
  kordal::acquisition::OutputSource source;
  source.data =
      static_cast<const float*>(GetSourceData(output.source_kind, live, channel, output.statistic, type, &daq,
                                              &source.element_type, &source.value_form, &source.samples_per_cycle));
  return source;
}

}  // namespace kordal::realtime

void ResolveCANOutputSignals(DAQStructure* daq) {
  if (!daq) return;
  for (CANOutputMessage* message = daq->can_output_messages; message; message = message->next) {
    for (CANSignal* signal = message->signals; signal; signal = signal->next) ResolveCANSignal(*signal, daq);
  }
}
