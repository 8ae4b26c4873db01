#include "analysis/channel_analysis.h"

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "analysis/analysis_collection.h"
#include "analysis/analysis_type_ids.h"
#include "analysis/analysis_types.h"
#include "analysis/filters.h"
#include "analysis/offset_correction.h"
#include "analysis/statistics.h"
#include "analysis/work_results.h"
#include "util/log.h"
#include "util/utilities.h"
#include "util/thread_start.h"

namespace AT = AnalysisType;

namespace {

AnalysisConfig* find_config(AnalysisCollection* collection, uint32_t channel) {
  if (collection == nullptr || collection->configs == nullptr) return nullptr;
  for (uint32_t i = 0; i < collection->number_of_configs; ++i)
    if (collection->configs[i].channel == channel) return &collection->configs[i];
  return nullptr;
}

bool is_signal_type(uint32_t type) {
  return (type >= CHANNEL_INJPR && type <= CHANNEL_INJECTOR) || type == CHANNEL_TOOTH_PERIODS;
}

// True when the pressure loop also gathered the channel's sample statistics (see
// Update_Channel_Statistics), which need no pass of their own then.
bool run_crank_angle_loops(ChannelAnalysisTask* task, AnalysisConfig* config) {
  FileData* file = task->file;
  const uint32_t n = task->channel;
  ChannelData& ch = file->channels[n];
  if (ch.filter.type != FILTER_NONE && ch.filter.filtered == 0) {
    logmessage(LOG_NOTICE, "Filtering channel...");
    Filter_Channel(file, n, config->settings.engine_speed);
    logmessage(LOG_NOTICE, "done\n");
  }
  logmessage(LOG_NOTICE, "Performing offset correction...");
  Offset_Correction_Once(file, config, n);
  logmessage(LOG_NOTICE, "done\n");
  bool gathered = false;
  if (ch.type == CHANNEL_CYLPR) {
    logmessage(LOG_NOTICE, "Performing pressure analysis...");
    RunningSampleStatistics running;
    const bool gather = file->number_of_cycles != 0 && Start_Running_Statistics(&running, ch.samples_per_cycle);
    const bool ran = Analyse_Cycles_Gathering(file, config, task->analysis, &task->progress, gather ? &running : nullptr);
    if (ran && gather && running.cycles == file->number_of_cycles) {
      if (config->channel_sample_statistics.mean == nullptr)
        Allocate_StatisticsArray(&config->channel_sample_statistics, ch.samples_per_cycle);
      Finish_Running_Statistics(running, &config->channel_sample_statistics);
      gathered = config->channel_sample_statistics.mean != nullptr;
    }
    logmessage(LOG_NOTICE, "done\n");
  } else if (is_signal_type(ch.type)) {
    Analyse_Channel_Spectra(file, config, n, &task->progress);
    Analyse_Signal_Cycles(file, config, task->analysis, n, &task->progress);
  } else if (ch.type == CHANNEL_UNKNOWN || ch.type == CHANNEL_ENG_SPEED || ch.type == CHANNEL_GENERIC) {
    Analyse_Signal_Cycles(file, config, task->analysis, n, &task->progress);
  } else {
    logmessage(LOG_NOTICE, "Nothing to do with channel %s\n", ch.name);
  }
  logmessage(LOG_NOTICE, "done\n");
  return gathered;
}

void report_classification(const FileData* file, const AnalysisConfig* config, const ChannelData& ch) {
  if (config->cycle_classification == nullptr) return;
  struct Count {
    uint8_t flag;
    const char* format;
    uint32_t count;
  };
  Count counts[] = {{kCycleMisfire, "%s: Misfire detected in %g%% (%u) of cycles\n", 0},
                    {kCycleSlowBurn, "%s: Slow burns detected in %g%% (%u) of cycles\n", 0},
                    {kCycleKnock, "%s: Knock detected in %g%% (%u) of cycles\n", 0},
                    {kCycleMegaKnock, "%s: Mega Knock detected in %g%% (%u) of cycles\n", 0}};
  const uint32_t cycles = std::min(file->number_of_cycles, config->cycles);
  for (uint32_t c = 0; c < cycles; ++c)
    for (Count& k : counts)
      if (config->cycle_classification[c] & k.flag) ++k.count;
  for (const Count& k : counts) {
    if (k.count == 0) continue;
    const float percent = static_cast<float>(k.count) / static_cast<float>(file->number_of_cycles) * 100.0f;
    logmessage(LOG_NOTICE, k.format, ch.name, static_cast<double>(percent), k.count);
  }
}

// True when the channel's sample statistics were gathered on the way.
bool analyse_by_abscissa(ChannelAnalysisTask* task, AnalysisConfig* config) {
  const ChannelData& ch = task->file->channels[task->channel];
  bool gathered = false;
  switch (ch.abscissa.type) {
    case ABSCISSA_CRANKANGLE:
      gathered = run_crank_angle_loops(task, config);
      if (ch.type == CHANNEL_CYLPR || ch.type == CHANNEL_BLOCKACC) report_classification(task->file, config, ch);
      break;
    case ABSCISSA_TIME:
      if (ch.type != CHANNEL_LOWT && ch.type != CHANNEL_CPS && ch.type != CHANNEL_CID && ch.type != CHANNEL_INJECTOR &&
          ch.type != CHANNEL_TIME)
        logmessage(LOG_NOTICE, "Nothing to do with channel %s\n", ch.name);
      break;
    case ABSCISSA_CYCLE:
      logmessage(LOG_NOTICE, "Not performing analysis of cycle results channel %s\n", ch.name);
      break;
    case ABSCISSA_FREQUENCY:
      logmessage(LOG_NOTICE, "Not performing analysis of frequency channel %s\n", ch.name);
      break;
    default:
      logmessage(LOG_NOTICE, "Cannot analyse channel %s as the abscissa type (%u) is not supported\n", ch.name,
                 ch.abscissa.type);
  }
  return gathered;
}

// The magnitude types whose frequency axis is the type that follows them.
struct SpectrumPair {
  uint32_t magnitude;
  uint32_t frequency;
  uint32_t unit_class;
};
constexpr SpectrumPair kSpectrumPairs[] = {
    {AT::FFT, AT::FFT_FREQUENCY, 20},
    {AT::FFT_REFERENCE, AT::FFT_REFERENCE_FREQUENCY, 20},
    {AT::FFT_TORQUE_SUM, AT::FFT_TORQUE_SUM_FREQUENCY, 20},
    {AT::FFT_KNOCK_PRESSURE, AT::FFT_KNOCK_PRESSURE_FREQUENCY, 20},
    {AT::FFT_TOOTH_PERIOD, AT::FFT_TOOTH_PERIOD_FREQUENCY, 19},
};

void spectrum_statistics(AnalysisConfig* config, uint32_t type) {
  for (const SpectrumPair& pair : kSpectrumPairs) {
    if (pair.magnitude != type) continue;
    const ChannelData& y = config->results[pair.magnitude];
    const ChannelData& x = config->results[pair.frequency];
    const uint32_t points = y.samples_per_cycle;
    const bool blocks = y.abscissa.samples != nullptr && x.abscissa.samples != nullptr &&
                        y.abscissa.number_of_blocks != 0 && x.abscissa.number_of_blocks != 0;
    if (points == 0 || points != x.samples_per_cycle || !blocks || y.abscissa.samples[0] != points ||
        x.abscissa.samples[0] != points) {
      logmessage(LOG_ERROR, "samples_per_cycle do not match\n");
      return;
    }
    if (y.data == nullptr || x.data == nullptr) return;
    Calculate_Binned_Statistics(&config->statistics_arrays[type], y.data, x.data, pair.unit_class, points,
                                config->cycles, config->settings.fft_stats_maximum,
                                config->settings.fft_stats_resolution);
  }
}

void check_limit(const char* channel, const char* name, float value, float error, float warning, bool above,
                 const char* what, const char* limit_text) {
  const bool error_hit = above ? value > error : value < error;
  const bool warning_hit = above ? value > warning : value < warning;
  if (!error_hit && !warning_hit) return;
  char format[128];
  std::snprintf(format, sizeof format, "%s: %%s %%s calculated %s (%%f) %s (%%f)\n", error_hit ? "ERROR" : "WARNING",
                what, limit_text);
  logmessage(LOG_WARNING, format, channel, name, static_cast<double>(value),
             static_cast<double>(error_hit ? error : warning));
}

// Runs the indices from a shared counter until none is left.
void drain(std::size_t count, const std::function<void(std::size_t)>& run, std::atomic<std::size_t>& next) {
  for (std::size_t i = next++; i < count; i = next++) run(i);
}

void run_pool(std::size_t count, uint32_t threads, const std::function<void(std::size_t)>& run) {
  std::atomic<std::size_t> next{0};
  const uint32_t cores = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t workers = std::min<std::size_t>({threads, cores, count});
  // This thread answers no worker's question until the workers have ended.
  const WorkerWait waiting;
  std::vector<std::thread> pool;
  for (std::size_t w = 0; w < workers && threads >= 2; ++w) {
    try {
      pool.push_back(kordal::util::StartThread([count, &run, &next] { drain(count, run, next); }));
    } catch (const std::system_error&) {
      break;  // the workers already running take the rest
    }
  }
  if (pool.empty()) drain(count, run, next);
  for (std::thread& t : pool) t.join();
}

// The channel of `stage` that `channel` takes its start of combustion from, or -1.
std::ptrdiff_t soc_source_in(const FileData* file, uint32_t channel, const std::vector<uint32_t>& stage) {
  const SOCConfig& soc = file->channels[channel].soc_config;
  if (soc.type < SOC_CA_CHANNEL_RISE || soc.type > SOC_CYC_CHANNEL) return -1;
  uint32_t source = 0;
  if (Find_Channel_By_Name(file, soc.channel, 0, &source) != 1 || source == channel) return -1;
  const auto at = std::find(stage.begin(), stage.end(), source);
  return at == stage.end() ? -1 : at - stage.begin();
}

// The stage in waves: each channel after the wave of its start-of-combustion source. A
// circle of sources cannot be ordered; its channels run together in a last wave.
std::vector<std::vector<uint32_t>> soc_waves(const FileData* file, const std::vector<uint32_t>& stage) {
  std::vector<std::ptrdiff_t> source(stage.size());
  for (std::size_t i = 0; i < stage.size(); ++i) source[i] = soc_source_in(file, stage[i], stage);
  std::vector<bool> done(stage.size(), false);
  std::vector<std::vector<uint32_t>> waves;
  for (std::size_t left = stage.size(); left != 0;) {
    std::vector<std::size_t> wave;
    for (std::size_t i = 0; i < stage.size(); ++i)
      if (!done[i] && (source[i] < 0 || done[static_cast<std::size_t>(source[i])])) wave.push_back(i);
    if (wave.empty()) {
      logmessage(LOG_WARNING, "Channels take their start of combustion from each other in a circle\n");
      for (std::size_t i = 0; i < stage.size(); ++i)
        if (!done[i]) wave.push_back(i);
    }
    waves.emplace_back();
    for (std::size_t i : wave) {
      done[i] = true;
      waves.back().push_back(stage[i]);
    }
    left -= wave.size();
  }
  return waves;
}

}  // namespace

int Analyse_Channel(ChannelAnalysisTask* task) {
  if (task == nullptr) return 0;
  task->status = TASK_WAITING;
  FileData* file = task->file;
  AnalysisConfig* config = nullptr;
  if (file != nullptr && file->channels != nullptr && task->channel < file->number_of_channels)
    config = find_config(task->analysis, task->channel);
  if (config == nullptr) {
    task->status = TASK_FINISHED;
    return 0;
  }
  task->status = TASK_RUNNING;
  const ChannelData& ch = file->channels[task->channel];
  if (ch.selected != 1 || ch.loaded != 1) {
    logmessage(LOG_WARNING, "Cannot analyse channel %s as it is not loaded\n", ch.name);
    task->status = TASK_FINISHED;
    return 0;
  }
  logmessage(LOG_NOTICE, "Analysing channel %s\n", ch.name);
  const bool gathered = analyse_by_abscissa(task, config);
  if (file->number_of_cycles != 0) {
    logmessage(LOG_NOTICE, "Performing statistical analysis...");
    if (!gathered) Update_Channel_Statistics(file, config, task->channel);
    Update_Result_Statistics(config);
    logmessage(LOG_NOTICE, "done\n");
  }
  if (task->error_check == 1) {
    logmessage(LOG_NOTICE, "Performing error checking...");
    Check_Result_Limits(file, config);
    logmessage(LOG_NOTICE, "done\n");
  }
  logmessage(LOG_NOTICE, "channel %u done\n", task->channel);
  task->status = TASK_FINISHED;
  return 0;
}

void Update_Channel_Statistics(FileData* file, AnalysisConfig* config, uint32_t channel) {
  if (file == nullptr || config == nullptr || file->channels == nullptr || channel >= file->number_of_channels) return;
  const ChannelData& ch = file->channels[channel];
  if (ch.data == nullptr) return;
  const uint32_t kind = ch.abscissa.type;
  if (kind == ABSCISSA_CRANKANGLE || kind == ABSCISSA_FREQUENCY) {
    if (config->channel_sample_statistics.mean == nullptr)
      Allocate_StatisticsArray(&config->channel_sample_statistics, ch.samples_per_cycle);
    if (config->channel_sample_statistics.mean != nullptr)
      Calculate_Running_Statistics(&config->channel_sample_statistics, ch.data, ch.samples_per_cycle,
                                   file->number_of_cycles);
  } else if (kind == ABSCISSA_CYCLE) {
    Calculate_Statistics(&config->channel_statistics, ch.data, std::min(file->number_of_cycles, ch.samples_per_cycle),
                         config->settings.stats_type);
  }
}

void Update_Result_Statistics(AnalysisConfig* config) {
  if (config == nullptr || config->results == nullptr || config->requested == nullptr) return;
  for (uint32_t type = 0; type < config->number_of_types; ++type) {
    const uint8_t state = config->requested[type];
    const ChannelData& r = config->results[type];
    if (state == 0 || r.data == nullptr) continue;
    switch (r.abscissa.type) {
      case ABSCISSA_CYCLE:
        if (config->cycle_statistics != nullptr)
          Calculate_Statistics(&config->cycle_statistics[type], r.data, config->cycles, config->settings.stats_type);
        break;
      case ABSCISSA_CRANKANGLE:
        if (state >= ANALYSIS_REQUESTED && config->statistics_arrays != nullptr &&
            config->statistics_arrays[type].mean != nullptr)
          Calculate_Running_Statistics(&config->statistics_arrays[type], r.data, r.samples_per_cycle, config->cycles);
        break;
      case ABSCISSA_FREQUENCY:
        if (state >= ANALYSIS_REQUESTED && config->statistics_arrays != nullptr) spectrum_statistics(config, type);
        break;
      default: break;
    }
  }
}

void Check_Result_Limits(FileData* file, AnalysisConfig* config) {
  if (file == nullptr || config == nullptr || file->number_of_channels == 0 || file->channels == nullptr ||
      config->channel >= file->number_of_channels || config->cycle_statistics == nullptr ||
      config->results == nullptr || config->requested == nullptr)
    return;
  const char* channel = file->channels[config->channel].name;
  for (uint32_t type = 0; type < config->number_of_types; ++type) {
    if (config->requested[type] == 0 || config->results[type].abscissa.type != ABSCISSA_CYCLE) continue;
    const CycleStatistics& st = config->cycle_statistics[type];
    const char* name = Get_Analysis_Type_Short_Name(type);
    check_limit(channel, name, st.maximum, Get_Analysis_Type_Error_Max(type), Get_Analysis_Type_Warning_Max(type), true,
                "max", "exceeds maximum");
    check_limit(channel, name, st.minimum, Get_Analysis_Type_Error_Min(type), Get_Analysis_Type_Warning_Min(type),
                false, "min", "less than minimum");
    check_limit(channel, name, st.std_dev, Get_Analysis_Type_Error_StdDev(type), Get_Analysis_Type_Warning_StdDev(type),
                true, "std dev", "standard deviation excessive");
  }
}

void Run_Channel_Stage(const FileData* file, const std::vector<uint32_t>& channels, uint32_t threads,
                       const std::function<void(uint32_t channel)>& run) {
  for (const std::vector<uint32_t>& wave : soc_waves(file, channels))
    run_pool(wave.size(), threads, [&](std::size_t i) { run(wave[i]); });
}

void Analyse_File_Channels(FileData* file, AnalysisCollection* collection, uint32_t threads, bool error_check,
                           const AnalysisProgress* progress) {
  if (file == nullptr || collection == nullptr || file->channels == nullptr) return;
  AnalysisRunGuard guard;
  std::vector<ChannelAnalysisTask> tasks(file->number_of_channels);
  std::vector<uint32_t> stages[2];
  const float from = progress != nullptr ? progress->from : 0.0f;
  const float share =
      progress != nullptr ? (progress->to - progress->from) / std::max(1u, file->number_of_channels) : 0.0f;
  for (uint32_t n = 0; n < file->number_of_channels; ++n) {
    ChannelAnalysisTask& task = tasks[n];
    task.file = file;
    task.analysis = collection;
    task.channel = n;
    task.error_check = error_check ? 1 : 0;
    task.progress = {from + share * n, from + share * (n + 1), progress != nullptr ? progress->reporter : nullptr};
    task.status = TASK_WAITING;
    stages[file->channels[n].type == CHANNEL_CYLPR ? 1 : 0].push_back(n);
  }
  for (const std::vector<uint32_t>& stage : stages) {
    Run_Channel_Stage(file, stage, threads, [&tasks](uint32_t n) { Analyse_Channel(&tasks[n]); });
    for (uint32_t n : stage) tasks[n].status = TASK_COLLECTED;
  }
}
