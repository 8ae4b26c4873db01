#include "project/offline_analysis.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <vector>

#include "analysis/abscissa.h"
#include "analysis/analysis_collection.h"
#include "analysis/analysis_type_ids.h"
#include "analysis/analysis_types.h"
#include "analysis/channel_analysis.h"
#include "analysis/config_checks.h"
#include "analysis/engine_geometry.h"
#include "analysis/filters.h"
#include "analysis/group_statistics.h"
#include "daq/daq_structure.h"
#include "daq/live_file.h"
#include "diagram/data_source.h"
#include "util/log.h"
#include "util/thread_start.h"
#include "util/utilities.h"

namespace kordal::project {

std::string TranslatedText(const OfflineAnalysisContext& context, const char* text) {
  return context.translate ? context.translate(text) : std::string(text);
}

std::string WithName(std::string format, const char* name) {
  const std::size_t at = format.find("%s");
  if (at != std::string::npos) format.replace(at, 2, name);
  return format;
}

bool ReportProgress(const OfflineAnalysisContext& context, int percent, const std::string& message) {
  return context.progress == nullptr || context.progress->Update(percent, message);
}

namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(10);
// Every statistic of a group: members, mean, within and pooled.
constexpr uint32_t kAllGroupStatistics = 15;

void ApplicationProgress(const OfflineAnalysisContext& context, int percent) {
  if (context.applicationProgress) context.applicationProgress(percent);
}

int Percent(uint32_t part, uint32_t whole) {
  return whole == 0 ? 0 : static_cast<int>(static_cast<double>(part) / whole * 100.0);
}

bool IsAcquisitionSource(const DataSource* source, const DAQStructure* daq) {
  return daq != nullptr && daq->daq_source == source;
}

AnalysisSettings DefaultSettings() {
  AnalysisSettings settings{};
  Initialise_AnalysisConfig(&settings);
  return settings;
}

void ReleaseAnalysisSet(DataSource* source) {
  if (source->analysis == nullptr) return;
  Release_AnalysisCollection(source->analysis);
  std::free(source->analysis);
  source->analysis = nullptr;
}

// The settings every channel starts from, and what the file takes over from the acquisition.
AnalysisSettings TakeTemplate(DataSource* source, const DAQStructure* daq) {
  AnalysisSettings settings = DefaultSettings();
  if (daq != nullptr) {
    Copy_AnalysisConfig(&daq->analysis_config, &settings);
    source->file->engine.volume_calculation = daq->engine.volume_calculation;
    // The live file's ring is configured whole, reserve cycles included.
    if (IsAcquisitionSource(source, daq)) source->file->number_of_cycles = daq->cycles + daq->buffer_cycles;
  }
  ReleaseAnalysisSet(source);
  return settings;
}

// An empty analysis set with room for a configuration of every channel; false after the
// fatal report of a failed allocation.
bool NewAnalysisSet(DataSource* source) {
  const uint32_t channels = source->file->number_of_channels;
  auto* set = static_cast<AnalysisCollection*>(std::calloc(1, sizeof(AnalysisCollection)));
  auto* configs = static_cast<AnalysisConfig*>(std::calloc(std::max(channels, 1u), sizeof(AnalysisConfig)));
  if (set == nullptr || configs == nullptr) {
    std::free(set);
    std::free(configs);
    kordal::log::ReportAllocationFailure(LOG_FATAL);
    return false;
  }
  set->configs = configs;
  source->analysis = set;
  return true;
}

void BuildLookups(FileData* file) {
  for (uint32_t n = 0; n < file->number_of_channels; ++n) {
    if (file->channels[n].loaded == 0 || Calculate_Abscissa_Lookups(file, n)) continue;
    kordal::log::Entry("Could not calculate theta lookup tables for channel " + std::to_string(n));
  }
}

// The channel's own per-sample statistics. The channel statistics later fill one entry per
// sample of a frequency channel too, so such a channel never gets fewer than that.
void AllocateSampleStatistics(const ChannelData& channel, const AnalysisSettings& settings, AnalysisConfig* config) {
  uint32_t entries = 0;
  if (channel.abscissa.type == ABSCISSA_CRANKANGLE) {
    entries = channel.samples_per_cycle;
  } else if (channel.abscissa.type == ABSCISSA_FREQUENCY && settings.fft_stats_resolution > 0.0f &&
             settings.fft_stats_maximum >= 0.0f) {
    const float bins = settings.fft_stats_maximum / settings.fft_stats_resolution + 1.0f;
    entries = bins < 4294967295.0f ? static_cast<uint32_t>(bins) : 0;
    entries = std::max(entries, channel.samples_per_cycle);
  }
  if (entries != 0) Allocate_StatisticsArray(&config->channel_sample_statistics, entries);
}

void SelectAnalyses(const ChannelData& channel, const DAQStructure* daq, AnalysisConfig* config) {
  SelectDefaultAnalyses(channel.type, daq != nullptr ? daq->analysis_selection : nullptr,
                        daq != nullptr ? daq->analysis_selection_count : 0, config->requested);
  if (channel.abscissa.type == ABSCISSA_TIME && AnalysisType::CPS_CRANK_ANGLE < config->number_of_types)
    config->requested[AnalysisType::CPS_CRANK_ANGLE] = ANALYSIS_REQUESTED;
}

// Fills one zeroed configuration for loaded channel n; false after a fatal report.
bool ConfigureChannel(FileData* file, uint32_t n, const AnalysisSettings& settings, const DAQStructure* daq,
                      AnalysisConfig* config) {
  const uint32_t types = Number_Of_Analysis_Types();
  config->requested = static_cast<uint8_t*>(std::calloc(std::max(types, 1u), 1));
  if (config->requested == nullptr) {
    kordal::log::ReportAllocationFailure(LOG_FATAL);
    return false;
  }
  config->number_of_types = types;
  config->channel = n;
  config->cycles = file->number_of_cycles;
  Clear_CycleStatistics(&config->channel_statistics);
  Initialise_StatisticsArray(&config->channel_sample_statistics);
  const ChannelData& channel = file->channels[n];
  AllocateSampleStatistics(channel, settings, config);
  SelectAnalyses(channel, daq, config);
  Copy_AnalysisConfig(&settings, &config->settings);
  Validate_Analysis_Types(file, config);
  if (Configure_Analysis_Channels(file, config) == 0) std::memset(config->requested, ANALYSIS_OFF, types);
  return true;
}

// One configuration per loaded channel, in channel order, then the statistics groups; false
// after a fatal report.
bool ConfigureChannels(DataSource* source, const AnalysisSettings& settings, const DAQStructure* daq) {
  FileData* file = source->file;
  AnalysisCollection* set = source->analysis;
  for (uint32_t n = 0; n < file->number_of_channels; ++n) {
    if (file->channels[n].loaded == 0) continue;
    // Counted before it is filled, so that a release frees what a failure left in it.
    AnalysisConfig* config = &set->configs[set->number_of_configs++];
    if (!ConfigureChannel(file, n, settings, daq, config)) return false;
  }
  Build_Channel_Groups(file, set);
  return true;
}

// The live file shows the cycles it held before, at most the cycle buffer's: a short run's
// file keeps its count; the reserve cycles are only buffered.
void ShowCycleBuffer(DataSource* source, const DAQStructure& daq, uint32_t held) {
  kordal::daq::ShowRingCycles(source->file, source->analysis, daq.cycles + daq.buffer_cycles,
                              std::min(held, daq.cycles));
}

void FilterChannels(FileData* file, float default_speed, const OfflineAnalysisContext& context) {
  const std::string format = TranslatedText(context, "Filtering Channel %s");
  const uint32_t channels = file->number_of_channels;
  for (uint32_t n = 0; n < channels; ++n) {
    ChannelData& channel = file->channels[n];
    // A channel the load could not read holds nothing to filter, and the status names it not.
    if (channel.loaded == 0) continue;
    const int percent = Percent(n, channels);
    if (!ReportProgress(context, percent, WithName(format, channel.name))) break;
    ApplicationProgress(context, percent);
    // Filtered data are never filtered twice, also when an analysed source is recalculated.
    if (channel.filter.type != FILTER_NONE && channel.filter.filtered == 0) Filter_Channel(file, n, default_speed);
  }
}

// The work items and worker threads of one DoAnalysis: one item per channel when threaded
// (each worker owns its item; the GUI thread reads only the status word while it runs), a
// single item reused channel after channel otherwise.
class ChannelRun {
 public:
  ChannelRun(FileData* file, AnalysisCollection* set, const OfflineAnalysisContext& context)
      : file_(file),
        set_(set),
        context_(context),
        channels_(file->number_of_channels),
        threaded_(Processors() > 1),
        tasks_(threaded_ ? channels_ : 1),
        threads_(threaded_ ? channels_ : 0) {}
  ~ChannelRun() {
    for (std::thread& t : threads_)
      if (t.joinable()) t.join();
  }
  ChannelRun(const ChannelRun&) = delete;
  ChannelRun& operator=(const ChannelRun&) = delete;

  // Analyses the cylinder-pressure channels or all the others, in index order, and waits for
  // the workers it started (also after an abort). False when an abort was asked.
  bool Pass(bool pressure) {
    std::vector<uint32_t> started;
    bool cancelled = false;
    for (uint32_t n = 0; n < channels_; ++n) {
      const ChannelData& channel = file_->channels[n];
      // A channel the load could not read has no configuration: nothing is worked on there.
      if (channel.loaded == 0 || (channel.type == CHANNEL_CYLPR) != pressure) continue;
      message_ = WithName(TranslatedText(context_, "Analysing Channel %s"), channel.name);
      if (!ReportProgress(context_, Percent(done_, channels_), message_)) {
        cancelled = true;
        break;
      }
      ChannelAnalysisTask* task = &tasks_[threaded_ ? n : 0];
      Fill(task, n);
      if (pressure || channel.abscissa.type == ABSCISSA_CRANKANGLE || channel.abscissa.type == ABSCISSA_TIME) ++done_;
      if (threaded_ && Start(task, n))
        started.push_back(n);
      else
        Analyse(task);
    }
    if (!started.empty()) Collect(started);
    return !cancelled;
  }

 private:
  uint32_t Processors() const {
    if (context_.processors != 0) return context_.processors;
    return std::max(1u, std::thread::hardware_concurrency());
  }

  void Fill(ChannelAnalysisTask* task, uint32_t n) const {
    task->file = file_;
    task->analysis = set_;
    task->channel = n;
    task->error_check = 0;
    task->progress = {static_cast<float>(done_) / static_cast<float>(channels_) * 100.0f,
                      static_cast<float>(done_ + 1) / static_cast<float>(channels_) * 100.0f, nullptr};
    task->status = TASK_WAITING;
  }

  void Analyse(ChannelAnalysisTask* task) const {
    if (context_.analyseChannel)
      context_.analyseChannel(task);
    else
      Analyse_Channel(task);
    task->status = TASK_FINISHED;
  }

  // False when the system refused the thread; the caller then analyses the channel itself.
  bool Start(ChannelAnalysisTask* task, uint32_t n) {
    std::function<void()> body = [this, task] { Analyse(task); };
    try {
      threads_[n] = context_.startWorker ? context_.startWorker(std::move(body)) : kordal::util::StartThread(body);
    } catch (const std::system_error&) {
      logmessage(LOG_WARNING, "Could not start the analysis thread of channel %u\n", n);
      return false;
    }
    return threads_[n].joinable();
  }

  // Joins each started worker once its item says it has finished, keeping the progress
  // current; an abort asked meanwhile is left for the caller's next step.
  void Collect(const std::vector<uint32_t>& started) {
    const WorkerWait waiting;
    std::size_t left = started.size();
    while (left != 0) {
      for (uint32_t n : started) {
        if (tasks_[n].status.load() != TASK_FINISHED) continue;
        threads_[n].join();
        tasks_[n].status = TASK_COLLECTED;
        --left;
      }
      ReportProgress(context_, Percent(collected_ + static_cast<uint32_t>(started.size() - left), channels_), message_);
      if (left != 0) Pause();
    }
    collected_ += static_cast<uint32_t>(started.size());
  }

  void Pause() const {
    if (context_.pollPause)
      context_.pollPause();
    else
      std::this_thread::sleep_for(kPollInterval);
  }

  FileData* file_;
  AnalysisCollection* set_;
  const OfflineAnalysisContext& context_;
  uint32_t channels_;
  bool threaded_;
  std::vector<ChannelAnalysisTask> tasks_;
  std::vector<std::thread> threads_;
  uint32_t done_ = 0;       // channels that count towards the progress
  uint32_t collected_ = 0;  // workers of earlier passes, all collected
  std::string message_;
};

int64_t Milliseconds(const OfflineAnalysisContext& context) {
  if (context.milliseconds) return context.milliseconds();
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
}

void CrossCylinderStatistics(DataSource* source, const DAQStructure* daq) {
  FileData* file = source->file;
  const uint32_t cycles = file->number_of_cycles;
  if (cycles == 0) return;
  const int units = daq != nullptr ? daq->analysis_config.stats_type : DefaultSettings().stats_type;
  Calculate_Group_Statistics(source->analysis, cycles - 1, cycles, kAllGroupStatistics, ANALYSIS_REQUESTED,
                             file->crank_resolution, file->engine.number_of_strokes, units);
}

}  // namespace

void AnalyseDataSource(DataSource* source, const OfflineAnalysisContext& context, bool configure_only) {
  if (source == nullptr || source->file == nullptr) return;
  if (!ReportProgress(context, 0, TranslatedText(context, "Configuring Analysis"))) return;
  if (source->analysis_state != 1 && source->analysis_state != 3) return;
  const bool acquisition = IsAcquisitionSource(source, context.daq);
  const uint32_t held = source->file->number_of_cycles;
  const AnalysisSettings settings = TakeTemplate(source, context.daq);
  source->analysis_state = 1;
  if (!NewAnalysisSet(source)) return;
  BuildLookups(source->file);
  if (!ConfigureChannels(source, settings, context.daq)) return;
  if (acquisition) ShowCycleBuffer(source, *context.daq, held);
  Calculate_Engine_Geometry(&source->file->engine);
  Validate_Channel_References(source->file, source->analysis);
  if (!ReportProgress(context, 0, TranslatedText(context, "Filtering Channels"))) return;
  if (!acquisition) FilterChannels(source->file, settings.engine_speed, context);
  ApplicationProgress(context, 0);
  source->analysis_state = 2;
  if (!configure_only) DoAnalysis(source, context);
}

void DoAnalysis(DataSource* source, const OfflineAnalysisContext& context) {
  if (source == nullptr || source->file == nullptr || source->file->channels == nullptr || source->analysis_state != 2)
    return;
  source->analysis_state = 1;
  const int64_t start = Milliseconds(context);
  {
    // The registry stays as it is while any channel may read it.
    const AnalysisRunGuard registry_held;
    ChannelRun run(source->file, source->analysis, context);
    if (!run.Pass(false) || !run.Pass(true)) return;
  }
  kordal::log::Entry("Timer," + source->display_name + "," + std::to_string(Milliseconds(context) - start));
  CrossCylinderStatistics(source, context.daq);
  ApplicationProgress(context, 0);
  source->analysis_state = 3;
}

}  // namespace kordal::project
