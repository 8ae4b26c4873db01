// Script analysis runs: request states, offset correction, building the analysis
// structures, the two-stage run on one or many threads, and plug-in loading.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "analysis/analysis_collection.h"
#include "analysis/analysis_type_ids.h"
#include "analysis/analysis_types.h"
#include "analysis/channel_analysis.h"
#include "analysis/config_checks.h"
#include "formats/matlab_names.h"
#include "analysis/offset_correction.h"
#include "analysis/plugin_loader.h"
#include "script/script_state.h"
#include "util/log.h"

namespace {

// Types "analyse all" leaves off: the Wiebe fits and the spectra are costly and rarely wanted.
constexpr uint32_t kLeftOffByAll[] = {
    AnalysisType::WIEBE_A,
    AnalysisType::WIEBE_M,
    AnalysisType::FFT,
    AnalysisType::FFT_FREQUENCY,
    AnalysisType::FFT_REFERENCE,
    AnalysisType::FFT_REFERENCE_FREQUENCY,
    AnalysisType::FFT_TORQUE_SUM,
    AnalysisType::FFT_TORQUE_SUM_FREQUENCY,
    AnalysisType::FFT_KNOCK_PRESSURE,
    AnalysisType::FFT_KNOCK_PRESSURE_FREQUENCY,
    AnalysisType::WIEBE_MFB,
};
// Limits the name as typed in the script, before plugin_path joins it to the script's folder.
constexpr std::size_t kMaximumPluginName = 259;

// Held once for the whole process, not per ScriptState, so the installed query applies to every
// script that is run.
bool (*g_acquisition_running)() = nullptr;

// The one test of which channels take part. build_collection counts with it to size the entry
// array and then fills the array with it, so both passes must agree or entries would be written
// past the end; run_stage must pick the same channels too.
bool channel_analysed(const ChannelData& channel) { return channel.selected && channel.loaded; }

// Compares the word with each registered name and with that name behind a '-'. The match is
// case-sensitive, unlike "all" and "none" in Script_Analyse, and a word that matches nothing
// leaves the states unchanged.
void set_request_by_name(ScriptState& state, const char* word) {
  for (uint32_t type = 0; type < state.number_of_requests; ++type) {
    const char* name = Get_Analysis_Type_Name(type);
    // A type may have no name; it cannot be addressed by word and must be skipped before strcmp
    // sees the null pointer.
    if (name == nullptr) continue;
    if (strcmp(word, name) == 0) {
      state.analysis_requests[type] = ANALYSIS_REQUESTED;
      return;
    }
    char negated[64];
    snprintf(negated, sizeof(negated), "-%s", name);
    if (strcmp(word, negated) == 0) {
      state.analysis_requests[type] = ANALYSIS_OFF;
      return;
    }
  }
}

// The checks both analysis commands start with; false when there is nothing to analyse.
bool analysis_file_ready(ScriptState& state) {
  if (state.file->number_of_channels == 0) {
    Script_Report(state, LOG_ERROR, "There are no channels loaded to perform any analysis\n");
    return false;
  }
  if (!state.file->header_loaded) {
    Script_Report(state, LOG_NOTICE, "Specify the file to load with 'input-file' before running analysis\n");
    return false;
  }
  // build_collection and run_stage index the channel table without testing it, so they depend on
  // this check.
  if (state.file->channels == nullptr) {
    Script_Report(state, LOG_NOTICE, "No channels have been loaded to analyse\n");
    return false;
  }
  return true;
}

// The record was calloc'd in build_collection and is freed after its contents are released.
// Clearing the pointer and the count makes a second call return at once.
void release_collection(ScriptState& state) {
  if (state.collection == nullptr) return;
  Script_Report(state, LOG_NOTICE, "Deleting %u old analysis structures\n", state.analysed_channels);
  Release_AnalysisCollection(state.collection);
  free(state.collection);
  state.collection = nullptr;
  state.analysed_channels = 0;
  Script_Report(state, LOG_DEBUG, "Analysis structures deleted\n");
}

// Number of slots for the per-sample statistics: one per crank-angle sample, or one per frequency
// step with both ends included. A maximum of 1000 at a resolution of 10 gives 100 + 1 = 101. Other
// abscissa types give 0, and configure_entry then allocates no array.
uint32_t running_statistics_length(const FileData* file, const AnalysisConfig& entry) {
  const ChannelData& channel = file->channels[entry.channel];
  if (channel.abscissa.type == ABSCISSA_CRANKANGLE) return channel.samples_per_cycle;
  if (channel.abscissa.type == ABSCISSA_FREQUENCY)
    return static_cast<uint32_t>(entry.settings.fft_stats_maximum / entry.settings.fft_stats_resolution) + 1;
  return 0;
}

// Fills one entry of the collection for `channel`; false when its results could not be
// allocated, and then every state of the entry is off.
bool configure_entry(ScriptState& state, AnalysisConfig& entry, uint32_t channel) {
  Script_Report(state, LOG_DEBUG, "Configuring analysis structure %u\n", channel);
  const uint32_t types = state.number_of_requests;
  // Asking for at least one byte keeps a null result meaning failure when there are no types.
  // After a failure the entry keeps the zeros of its calloc'd array: no request bytes and a type
  // count of 0.
  entry.requested = static_cast<uint8_t*>(calloc(types == 0 ? 1 : types, 1));
  if (entry.requested == nullptr) {
    Script_Report(state, LOG_ERROR, "%s", kordal::log::kAllocationFailureText);
    return false;
  }
  entry.number_of_types = types;
  entry.cycles = state.file->number_of_cycles;
  entry.channel = channel;
  Clear_CycleStatistics(&entry.channel_statistics);
  Initialise_StatisticsArray(&entry.channel_sample_statistics);
  // The entry gets its own copy of the states, so turning types off for this channel leaves the
  // script's requests alone for the other channels and for later runs.
  memcpy(entry.requested, state.analysis_requests, types);
  Copy_AnalysisConfig(&state.settings.settings, &entry.settings);
  // Must follow the assignment of entry.channel and the copy of the settings: the length is worked
  // out from both.
  const uint32_t length = running_statistics_length(state.file, entry);
  if (length != 0) Allocate_StatisticsArray(&entry.channel_sample_statistics, length);
  Validate_Analysis_Types(state.file, &entry);
  Script_Report(state, LOG_DEBUG, "Configuring analysis structure channels\n");
  if (Configure_Analysis_Channels(state.file, &entry) != 0) return true;
  // The entry stays in the collection with its types switched off, so the positions of the other
  // entries do not shift and the run can go on without this channel's results.
  memset(entry.requested, ANALYSIS_OFF, entry.number_of_types);
  return false;
}

// Builds the collection of every selected, loaded channel; false when none was built.
bool build_collection(ScriptState& state) {
  if (!analysis_file_ready(state)) return false;
  // Comes after the readiness checks, so a refused command leaves the old collection usable. From
  // here on the old results are gone, even if no channel turns out to need analysis.
  release_collection(state);
  FileData* file = state.file;
  Validate_Channel_References(file, nullptr);
  uint32_t count = 0;
  for (uint32_t c = 0; c < file->number_of_channels; ++c) count += channel_analysed(file->channels[c]) ? 1 : 0;
  if (count == 0) {
    Script_Report(state, LOG_ERROR, "No channels are loaded requiring analysis\n");
    return false;
  }
  Script_Report(state, LOG_NOTICE, "Analysing %u channels\n", count);
  auto* collection = static_cast<AnalysisCollection*>(calloc(1, sizeof(AnalysisCollection)));
  auto* configs = static_cast<AnalysisConfig*>(calloc(count, sizeof(AnalysisConfig)));
  // Either allocation may have failed; freeing the null one does nothing, so a single branch
  // covers both cases.
  if (collection == nullptr || configs == nullptr) {
    free(collection);
    free(configs);
    Script_Report(state, LOG_ERROR, "%s", kordal::log::kAllocationFailureText);
    return false;
  }
  collection->configs = configs;
  collection->number_of_configs = count;
  // The state takes ownership before the entries are filled, so release_collection can find and
  // free a collection that was only partly configured.
  state.collection = collection;
  state.analysed_channels = count;
  Script_Report(state, LOG_DEBUG, "Configuring analysis structures\n");
  bool all_configured = true;
  uint32_t next = 0;
  for (uint32_t c = 0; c < file->number_of_channels; ++c) {
    if (!channel_analysed(file->channels[c])) continue;
    // Entries are packed, so an entry's position is not its channel index: if channels 1 and 3 of
    // four are analysed, configs[0].channel is 1 and configs[1].channel is 3.
    if (!configure_entry(state, configs[next++], c)) all_configured = false;
  }
  // Partial failure is a warning, and the function still returns true: the channels that could be
  // configured are analysed.
  if (!all_configured)
    Script_Report(state, LOG_WARNING,
                  "It was not possible to allocate memory for all the analysis calculations.  Some or all will be "
                  "ommited.\n");
  Script_Report(state, LOG_DEBUG, "Configuring channel groups...\n");
  // Works on the collection as a whole, so it waits until the loop above has filled the entries.
  Build_Channel_Groups(file, collection);
  Script_Report(state, LOG_DEBUG, "done\n");
  Script_Report(state, LOG_DEBUG, "Generating MATLAB compatible channels names\n");
  Make_Matlab_Names(nullptr, collection);
  return true;
}

// One stage of the run: the channels whose CYLPR-ness equals `pressure`, reported in index
// order and run as a stage of the offline analysis, all joined before the next stage starts.
void run_stage(ScriptState& state, AnalysisCollection* collection, bool error_check, bool pressure) {
  FileData* file = state.file;
  const int stage = pressure ? 2 : 1;
  std::vector<uint32_t> channels;
  for (uint32_t c = 0; c < file->number_of_channels; ++c) {
    const ChannelData& channel = file->channels[c];
    // Skips a channel whose kind differs from the stage's: with `pressure` false, a CHANNEL_CYLPR
    // channel compares true != false and is left for the second stage.
    if (!channel_analysed(channel) || (channel.type == CHANNEL_CYLPR) != pressure) continue;
    Script_Report(state, LOG_NOTICE, "Running analysis for channel %s (Stage %d)\n", channel.name, stage);
    channels.push_back(c);
  }
  // The callback captures locals by reference, which holds because the stage is joined before this
  // function returns. It may run on several threads at once, so a replacement for analyse_channel
  // must cope with that.
  Run_Channel_Stage(file, channels, file->number_of_threads,
                    [&](uint32_t channel) { state.analyse_channel(file, collection, channel, error_check); });
}

// Does nothing without a file or a collection. The guard lives until the function returns and so
// spans both stages.
void Run_Analysis(ScriptState& state, AnalysisCollection* collection, bool error_check) {
  if (state.file == nullptr || collection == nullptr) return;
  AnalysisRunGuard guard;
  Script_Report(state, LOG_DEBUG, "Configuring analysis configuration\n");
  Script_Report(state, LOG_DEBUG, "Running analysis...\n");
  // The CYLPR channels go second, so when their analysis starts, that of the other channels has
  // finished.
  run_stage(state, collection, error_check, false);
  run_stage(state, collection, error_check, true);
}

// The library path "plugin" may load: absolute, or relative to the script's folder.
bool plugin_path(const ScriptState& state, const char* name, std::string& path) {
  // An empty name, as from a command without an argument, is refused here; joined to the folder it
  // would name the folder itself.
  if (name[0] == '\0' || strlen(name) > kMaximumPluginName) return false;
  const std::filesystem::path given(name);
  if (given.is_absolute()) {
    path = given.string();
    return true;
  }
  // A script without a known folder, such as one read from standard input, can load plug-ins by
  // absolute path only; relative names are not looked up in the working directory.
  if (state.script_folder.empty()) return false;
  // Normalising is done on the text alone, without touching the disk: "../lib/x" in folder /a/b
  // becomes /a/lib/x.
  path = (std::filesystem::path(state.script_folder) / given).lexically_normal().string();
  return true;
}

// Keeps a report the loader has already logged, so the caller sees it among the script's.
void keep_report(ScriptState& state, int level, const char* format, const char* name) {
  // Without a report list nobody collects the text, and the loader's log entry is enough.
  if (state.reports == nullptr) return;
  char text[kLogMessageBuffer];
  snprintf(text, sizeof(text), format, name);
  state.reports->push_back({level, text});
}

// Plug-in types start as prerequisites; the built-in states are kept.
bool grow_requests(ScriptState& state) {
  const uint32_t types = Number_Of_Analysis_Types();
  // The extra byte keeps the size above zero, so a null result can only mean that memory ran out.
  auto* requests = static_cast<uint8_t*>(calloc(types + 1, 1));
  if (requests == nullptr) {
    Script_Report(state, LOG_ERROR, "Out of memory\n");
    return false;
  }
  // Copies built-in states alone. Types from a plug-in loaded earlier therefore return to
  // prerequisite when another is registered, whatever the script had set for them.
  const uint32_t kept = std::min(kNumberOfBuiltinAnalysisTypes, state.number_of_requests);
  if (state.analysis_requests != nullptr) memcpy(requests, state.analysis_requests, kept);
  for (uint32_t type = kNumberOfBuiltinAnalysisTypes; type < types; ++type) requests[type] = ANALYSIS_PREREQUISITE;
  // The old array is freed once the new one is complete, so a failed allocation leaves the state
  // as it was. Array and count change together because other code uses the count as the array's
  // length.
  free(state.analysis_requests);
  state.analysis_requests = requests;
  state.number_of_requests = types;
  return true;
}

}  // namespace

// The task lives on this call's stack, so threads analysing different channels do not share one.
// This is the default of ScriptState::analyse_channel.
void Script_Analyse_Channel(FileData* file, AnalysisCollection* collection, uint32_t channel, bool error_check) {
  ChannelAnalysisTask task{
      file, collection, channel, static_cast<uint8_t>(error_check ? 1 : 0), {0.0f, 100.0f, nullptr}, TASK_WAITING};
  Analyse_Channel(&task);
}

void Script_Set_Acquisition_Query(bool (*acquisition_running)()) { g_acquisition_running = acquisition_running; }

std::string Script_Folder_Of(const char* script_path) {
  if (script_path == nullptr || script_path[0] == '-') return {};
  std::error_code error;
  // The overload with an error code reports failure instead of throwing. A relative script path is
  // resolved against the working directory at the time of the call, and an empty result makes
  // plugin_path refuse relative names.
  const std::filesystem::path absolute = std::filesystem::absolute(script_path, error);
  return error ? std::string() : absolute.parent_path().string();
}

// Words act from left to right on states that persist between commands: "none" followed by a type
// name leaves just that type requested, while the same name before "none" is lost. "all" also
// covers registered plug-in types, since the count includes them.
void Script_Analyse(ScriptState& state) {
  for (int i = 1; i < state.token_count; ++i) {
    const char* word = state.Token(i);
    if (Script_Word_Is(word, "all")) {
      memset(state.analysis_requests, ANALYSIS_REQUESTED, state.number_of_requests);
      for (uint32_t type : kLeftOffByAll)
        if (type < state.number_of_requests) state.analysis_requests[type] = ANALYSIS_OFF;
    } else if (Script_Word_Is(word, "none")) {
      memset(state.analysis_requests, ANALYSIS_OFF, state.number_of_requests);
    } else {
      set_request_by_name(state, word);
    }
  }
}

// Needs no collection and passes none. The checks come first because the loop indexes the channel
// table directly; of the selected, loaded channels, those on a crank-angle abscissa are corrected.
void Script_Run_Offset_Correction(ScriptState& state) {
  FileData* file = state.file;
  if (file->number_of_channels == 0) {
    Script_Report(state, LOG_ERROR, "There are no channels loaded to perform any offset correction\n");
    return;
  }
  if (!file->header_loaded) {
    Script_Report(state, LOG_NOTICE, "Specify the file to load with 'load-file' before running offset correction\n");
    return;
  }
  if (file->channels == nullptr) {
    Script_Report(state, LOG_NOTICE, "No channels have been loaded to perform offset correction\n");
    return;
  }
  for (uint32_t c = 0; c < file->number_of_channels; ++c) {
    const ChannelData& channel = file->channels[c];
    if (channel_analysed(channel) && channel.abscissa.type == ABSCISSA_CRANKANGLE)
      Offset_Correction_Once(file, nullptr, c);
  }
}

// Builds the collection without running it. Script_Run_Analysis builds its own afresh, so what is
// prepared here is not carried into that run.
void Script_Configure_Analysis(ScriptState& state) { build_collection(state); }

// Rebuilding on every run picks up requests, settings and channel selections changed since the
// last one, and discards the earlier results.
void Script_Run_Analysis(ScriptState& state) {
  if (build_collection(state)) Run_Analysis(state, state.collection, state.error_check);
}

void Script_Threads(ScriptState& state) {
  uint32_t threads = 0;
  if (!Script_Read_Unsigned(state.Token(1), &threads)) {
    Script_Report(state, LOG_NOTICE, "Syntax: threads <n>\n");
    return;
  }
  // Takes effect at the next run, when run_stage reads it. A token that does not read as a number
  // leaves the old count in place.
  state.file->number_of_threads = threads;
  Script_Report(state, LOG_NOTICE, "Set number of threads to use to %u\n", threads);
}

void Script_Plugin(ScriptState& state) {
  const char* name = state.Token(1);
  // Asked before anything is loaded, so a refused command leaves the registry and the request
  // array untouched.
  if (g_acquisition_running != nullptr && g_acquisition_running()) {
    Script_Report(state, LOG_WARNING, "Plugins cannot be loaded while acquisition is running (%s)\n", name);
    return;
  }
  std::string path;
  if (!plugin_path(state, name, path)) {
    Script_Report(state, LOG_WARNING, "Failed to load plugin DLL (%s)\n", name);
    return;
  }
  switch (Load_Analysis_Plugin(path, kInitialisePluginChannelsExport)) {
    case PluginLoadResult::Registered:
      // The registry has grown, so the request array must follow before the next "analyse" or run;
      // success is reported only if that worked.
      if (grow_requests(state)) Script_Report(state, LOG_NOTICE, "Registered %s as plugin DLL\n", name);
      return;
    case PluginLoadResult::NotRegistered:
      // The loader has logged this failure itself, so it is added to the caller's reports without
      // a second log entry. The request array keeps its size, as it does when loading fails.
      keep_report(state, 40, "Failed to register plugin DLL (%s)\n", path.c_str());
      return;
    default: keep_report(state, 40, "Failed to load plugin DLL (%s)\n", path.c_str());
  }
}
