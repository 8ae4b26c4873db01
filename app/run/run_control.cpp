#include "app/run/run_control.h"

#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <thread>

#include "analysis/analysis_collection.h"
#include "analysis/filedata.h"
#include "daq/log_entry.h"
#include "daq/recording_paths.h"
#include "diagram/data_source.h"
#include "util/file_helpers.h"
#include "util/log.h"

namespace kordal::app {

namespace {

using std::chrono::milliseconds;

constexpr milliseconds kPoll{100};
constexpr uint32_t kXCPPolls = 100;
constexpr uint32_t kRemoteLimitMs = 10000;
constexpr milliseconds kReleasePoll{5};

void Sleep(const Sleeper& sleep, milliseconds duration) {
  if (sleep)
    sleep(duration);
  else
    SleepFor(duration);
}

bool FileExists(const std::string& path) {
  std::error_code error;
  return !path.empty() && std::filesystem::exists(std::filesystem::u8path(path), error);
}

// The recording file path and comment, which the AK server also sets, change hands under the
// configuration lock.
std::string RecordingText(DAQStructure* daq, const std::string& text) {
  std::lock_guard lock(daq->config_mutex);
  return text;
}
void SetRecordingText(DAQStructure* daq, std::string* text, const std::string& value) {
  std::lock_guard lock(daq->config_mutex);
  *text = value;
}

// The recording file the next recording may use: the next free numbered name when the file
// exists and may be neither overwritten nor kept.
void AdvanceIfTaken(DAQStructure* daq) {
  std::lock_guard lock(daq->config_mutex);
  if (daq->recording_auto_increment && !daq->recording_overwrite && FileExists(daq->recording_file))
    NextFreeNumberedFileName(&daq->recording_file, false);
}

// A name beside `path` that does not exist: the next free numbered name, else one made
// unique by the process and the time.
std::string FreeNameBeside(const std::string& path) {
  std::string name = path;
  if (NextFreeNumberedFileName(&name, false) && !FileExists(name)) return name;
  for (uint32_t attempt = 0;; ++attempt) {
    name = path + "." + std::to_string(::getpid()) + "_" + std::to_string(std::time(nullptr)) + "_" +
           std::to_string(attempt);
    if (!FileExists(name)) return name;
  }
}

void SetHeldCycles(FileData* file, AnalysisCollection* collection, uint32_t cycles) {
  file->number_of_cycles = cycles;
  if (collection == nullptr || collection->configs == nullptr) return;
  for (uint32_t i = 0; i < collection->number_of_configs; ++i) collection->configs[i].cycles = cycles;
}

bool RunningSlot(const DAQStructure& daq, uint32_t slot) {
  if (daq.slot_states == nullptr) return false;
  const uint32_t state = daq.slot_states[slot].load();
  return state == THREAD_INITIALISING || state == THREAD_RUNNING;
}

// The time-based samples the run acquired: the whole time buffer once it wrapped.
uint32_t TimeSamplesAcquired(const DAQStructure& daq) {
  if (daq.time_data_wrapped.load() == 1) return daq.cold_start_time_buffer * daq.time_sample_rate;
  return daq.time_data_position.load();
}

// The time-based part of the content flags (bit 8), and the samples to remember as saved.
uint32_t DecideTimeData(DAQStructure* daq, DataSource* capture) {
  constexpr uint32_t kTimeBit = 8;
  uint32_t remembered = 0;
  if (daq->cold_start_recording) {
    const uint32_t saved = daq->time_samples_saved.load();
    if (saved != 0) {
      capture->output_mask &= ~kTimeBit;
      kordal::daq::LogEntry(
          "MainFrame::StopRecording: Ignoring %u samples of time based data as it has already been saved", saved);
    } else {
      remembered = TimeSamplesAcquired(*daq);
      capture->output_mask |= kTimeBit;
      kordal::daq::LogEntry("MainFrame::StopRecording: Saving %u samples of time based data", remembered);
    }
  } else if (capture->output_mask & kTimeBit) {
    capture->output_mask &= ~kTimeBit;
    kordal::daq::LogEntry("MainFrame::StopRecording: Not saving unexpected time based data");
  } else {
    kordal::daq::LogEntry("MainFrame::StopRecording: No time based data to save");
  }
  return remembered;
}

// Where the recording goes, by the overwrite and auto-increment settings; the recording file
// name moves on as the settings say. Never empty: a taken file that nobody confirmed moves
// the recording to a free name instead of dropping it.
std::string ChooseTarget(DAQStructure* daq, bool confirmed) {
  std::lock_guard lock(daq->config_mutex);
  std::string& file = daq->recording_file;
  if (daq->recording_overwrite) return file;
  if (!FileExists(file)) return file;
  if (daq->recording_auto_increment) NextFreeNumberedFileName(&file, false);
  if (!FileExists(file) || confirmed) return file;
  const std::string free_name = FreeNameBeside(file);
  kordal::daq::LogEntry("MainFrame::StopRecording: %s exists, so the recording is saved as %s", file.c_str(),
                        free_name.c_str());
  return free_name;
}

bool WaitForRequest(std::atomic<uint8_t>& request, const Sleeper& sleep) {
  request.store(1);
  uint32_t waited = 0;
  while (request.load() != 0 && waited <= kRemoteLimitMs) {
    Sleep(sleep, kPoll);
    waited += static_cast<uint32_t>(kPoll.count());
  }
  return waited <= kRemoteLimitMs;
}

}  // namespace

void SleepFor(milliseconds duration) { std::this_thread::sleep_for(duration); }

RunButtonLook RunButtonsFor(int32_t run_state) {
  switch (run_state) {
    case 1: return {false, false, true};
    case 2: return {true, true, true};
    case 4: return {true, false, false};
    default: return {false, false, false};
  }
}

const char* RunButtonImage(const RunButtonLook& look) { return look.showsStop ? "STOP" : "PLAY"; }
const char* RunButtonHelp(const RunButtonLook& look) { return look.showsStop ? "Go Offline" : "Go Online"; }
const char* RunButtonLabel(const RunButtonLook& look) { return look.showsStop ? "Stop" : "Start"; }
const char* RecordButtonImage(bool recording) { return recording ? "RECORDING" : "RECORD"; }

uint32_t RenderPaceChange(bool fast, bool* fast_render) {
  if (fast_render == nullptr || fast == *fast_render) return 0;
  *fast_render = fast;
  return fast ? 10 : 100;
}

void SwitchRecordingOn(DAQStructure* daq) {
  if (daq == nullptr) return;
  AdvanceIfTaken(daq);
  {
    std::lock_guard lock(daq->config_mutex);
    daq->recording_file_number.store(SplitNumberedFileName(daq->recording_file, nullptr, nullptr, nullptr, nullptr));
  }
  daq->recording_start_cycle.store(daq->display_cycle.load());
  daq->recording_active.store(1);
}

void SwitchRecordingOff(DAQStructure* daq) {
  if (daq == nullptr) return;
  daq->recording_file_number.store(-1);
  daq->recording_active.store(0);
  // After the flag: a thread that reads the new epoch reads the cleared flag too.
  daq->recording_epoch.fetch_add(1);
}

bool BeginRecording(DAQStructure* daq) {
  if (daq == nullptr || daq->recording_active.load() != 0) return false;
  if (daq->record_counts != nullptr)
    for (uint32_t i = 0; i < daq->slot_count; ++i) daq->record_counts[i].store(0);
  SwitchRecordingOn(daq);
  return true;
}

bool WaitForRecordingRelease(DAQStructure* daq, const Sleeper& sleep, milliseconds timeout) {
  if (daq == nullptr || daq->record_acks == nullptr) return true;
  const uint32_t epoch = daq->recording_epoch.load();
  for (milliseconds waited{0};; waited += kReleasePoll) {
    bool released = true;
    for (uint32_t i = 0; i < daq->slot_count; ++i) {
      if (!RunningSlot(*daq, i) || daq->record_acks[i].load() == epoch) continue;
      released = false;
      if (daq->slot_conditions != nullptr && daq->slot_conditions[i] != nullptr) daq->slot_conditions[i]->notify_all();
    }
    if (released) return true;
    if (waited >= timeout) return false;
    Sleep(sleep, kReleasePoll);
  }
}

std::vector<std::string> SilentChannels(const DAQStructure& daq) {
  std::vector<std::string> names;
  const FileData* live = daq.daq_source != nullptr ? daq.daq_source->file : nullptr;
  if (daq.acquired_counts == nullptr || live == nullptr || live->channels == nullptr) return names;
  for (uint32_t i = 0; i < daq.slot_count && i < live->number_of_channels; ++i)
    if (daq.acquired_counts[i].load() == 0) names.emplace_back(live->channels[i].name);
  return names;
}

namespace {

void WarnOfSilentChannels(const DAQStructure& daq, const RecordingHooks& hooks) {
  const std::vector<std::string> silent = SilentChannels(daq);
  if (silent.empty()) return;
  std::string names;
  for (const std::string& name : silent) names += (names.empty() ? "" : ", ") + name;
  const std::string text = "These channels acquired nothing and are missing from the recording: " + names;
  kordal::daq::LogEntry("MainFrame::StopRecording: %s", text.c_str());
  if (hooks.warn) hooks.warn(text);
}

}  // namespace

namespace {

// Why a recording that ended holds no cycle.
const char* NothingRecordedReason(const DAQStructure& daq) {
  bool acquired = false;
  for (uint32_t i = 0; daq.acquired_counts != nullptr && i < daq.slot_count; ++i)
    acquired = acquired || daq.acquired_counts[i].load() != 0;
  return acquired ? "it ended before its first cycle was recorded"
                  : "no channel has acquired a cycle since the acquisition started";
}

// Whether to save, and what: without asking while headless and for a host's or rearmed
// recording the user did not end, else as the recording-file dialog answers.
struct SaveDecision {
  bool agreed = false;          // false: cancelled in the dialog
  bool confirmed = false;       // the user confirmed the file in the dialog
  bool needs_analysis = false;  // saved from the dialog only with the analysis results
  uint32_t recorded = 0;
};

SaveDecision DecideSave(DAQStructure* daq, const RecordingHooks& hooks, bool stopped_by_user, uint32_t recorded) {
  SaveDecision decision;
  decision.recorded = recorded;
  if (hooks.headless || ((daq->recording_started_by_host.load() || daq->recording_auto_rearm) && !stopped_by_user)) {
    decision.agreed = true;
    return decision;
  }
  AdvanceIfTaken(daq);
  RecordingDialogAnswer answer;
  if (hooks.ask) {
    answer = hooks.ask(recorded, RecordingText(daq, daq->recording_file));
  } else {
    answer.ok = true;
    answer.cycles = recorded;
  }
  if (!answer.ok) return decision;
  decision.agreed = true;
  decision.needs_analysis = true;
  decision.confirmed = true;
  if (!answer.fileName.empty() && answer.fileName != RecordingText(daq, daq->recording_file)) {
    SetRecordingText(daq, &daq->recording_file, answer.fileName);
    kordal::daq::RememberChosenRecordingPath(answer.fileName);
  }
  if (answer.cycles != 0 && answer.cycles < recorded) decision.recorded = answer.cycles;
  return decision;
}

// The capture data file made ready to be written as the recording of `recorded` cycles;
// returns the time-based samples to remember as saved (DecideTimeData).
uint32_t PrepareCapture(DAQStructure* daq, DataSource* capture, uint32_t recorded, int64_t now) {
  FileData* file = capture->file;
  const FileData* live = daq->daq_source != nullptr ? daq->daq_source->file : nullptr;
  if (live != nullptr && live->channels != nullptr && file->channels != nullptr)
    for (uint32_t i = 0; i < daq->slot_count && i < live->number_of_channels && i < file->number_of_channels; ++i) {
      file->channels[i].analysed = live->channels[i].analysed;
      file->channels[i].loaded = live->channels[i].loaded;
    }
  if (recorded < file->number_of_cycles) SetHeldCycles(file, capture->analysis, recorded);
  Copy_Bounded_Text(file->comment, sizeof(file->comment), RecordingText(daq, daq->recording_comment).c_str());
  file->date = now;
  capture->output_mask = daq->recording_content;
  return DecideTimeData(daq, capture);
}

// Writes the prepared capture data source where the settings say; the outcome's saved and
// path. A failure is reported at LOG_ERROR and leaves the cycles in the capture data source.
void WriteRecording(DAQStructure* daq, const RecordingHooks& hooks, bool confirmed, uint32_t remembered,
                    RecordingOutcome* outcome) {
  std::string target = ChooseTarget(daq, confirmed);
  // A path that came with a configuration file stays inside the recordings folder.
  if (!kordal::daq::IsChosenRecordingPath(target)) target = kordal::daq::ConfineToRecordings(target);
  CreatePathOfFile(target);
  outcome->saved = hooks.write && hooks.write(daq->capture_source, target, daq->recording_file_type);
  if (!outcome->saved) {
    logmessage(LOG_ERROR, "The recording could not be saved to %s. Its data stays in the recording buffer.",
               target.c_str());
    return;
  }
  outcome->path = target;
  std::lock_guard lock(daq->config_mutex);
  if (daq->recording_auto_increment && target == daq->recording_file)
    NextFreeNumberedFileName(&daq->recording_file, false);
  if (remembered != 0 && daq->time_samples_saved.load() == 0) daq->time_samples_saved.store(remembered);
}

}  // namespace

RecordingOutcome FinishRecording(DAQStructure* daq, const RecordingHooks& hooks) {
  RecordingOutcome outcome;
  if (daq == nullptr) return outcome;
  // The user's stop counts for this recording only: the next one starts without the mark.
  const bool stopped_by_user = daq->recording_stopped_by_user.exchange(0) != 0;
  const int64_t now = hooks.now ? hooks.now() : static_cast<int64_t>(std::time(nullptr));
  if (!WaitForRecordingRelease(daq, hooks.sleep)) {
    logmessage(LOG_ERROR,
               "The recording was not saved: an analysis thread is still copying cycles into it. Its data stays in "
               "the recording buffer.");
    return outcome;
  }
  const uint32_t recorded = FewestRecordedCycles(*daq, daq->recording_cycles);
  WarnOfSilentChannels(*daq, hooks);
  if (daq->record_counts != nullptr)
    for (uint32_t i = 0; i < daq->slot_count; ++i) daq->record_counts[i].store(0);
  daq->recorded_cycles.store(0);
  // The recording is over: its gauge goes before the question whether to save it is asked.
  if (hooks.progress) hooks.progress(0);
  outcome.recorded = recorded;
  kordal::daq::LogEntry("MainFrame::StopRecording: Recorded %u cycles", recorded);
  if (recorded == 0) {
    if (hooks.recordingEnded) logmessage(LOG_ERROR, "The recording was not saved: %s.", NothingRecordedReason(*daq));
    return outcome;
  }

  const SaveDecision decision = DecideSave(daq, hooks, stopped_by_user, recorded);
  outcome.recorded = decision.recorded;
  // Cancelled in the dialog: the cycles stay in the capture data source.
  if (!decision.agreed) return outcome;
  DataSource* capture = daq->capture_source;
  if (capture == nullptr || capture->file == nullptr) {
    logmessage(LOG_ERROR, "The recording of %u cycles was not saved: its recording buffer is missing.",
               decision.recorded);
    return outcome;
  }
  if (decision.needs_analysis && capture->analysis == nullptr) {
    logmessage(LOG_ERROR, "The recording of %u cycles was not saved: its recording buffer holds no analysis results.",
               decision.recorded);
    return outcome;
  }

  const uint32_t remembered = PrepareCapture(daq, capture, decision.recorded, now);
  WriteRecording(daq, hooks, decision.confirmed, remembered, &outcome);
  FileData* file = capture->file;
  if (file->number_of_cycles != daq->recording_cycles) SetHeldCycles(file, capture->analysis, daq->recording_cycles);
  return outcome;
}

namespace {

// A follow-up of an earlier pause that the slave has still to serve. The slave takes a new
// pause request first and the follow-up next, which would end the new pause as soon as it
// began while its caller goes on as if it held. A running slave serves only a refresh; resume
// and restart wait for a paused one.
bool XCPFollowUpPending(const DAQStructure& daq) {
  if (daq.xcp_refresh_request.load() != 0) return true;
  return daq.xcp_state.load() == XCP_STATE_PAUSED &&
         (daq.xcp_resume_request.load() != 0 || daq.xcp_restart_request.load() != 0);
}

}  // namespace

bool PauseXCP(DAQStructure* daq, const Sleeper& sleep) {
  if (daq == nullptr) return false;
  if (daq->xcp_state.load() == 0) {
    kordal::daq::LogEntry("MainFrame::PauseXCPThread: XCP thread can't pause as it is not running");
    return false;
  }
  uint32_t polls = 0;
  for (; XCPFollowUpPending(*daq) && polls < kXCPPolls; ++polls) Sleep(sleep, kPoll);
  daq->xcp_pause_request.store(1);
  for (; daq->xcp_state.load() != XCP_STATE_PAUSED && polls < kXCPPolls; ++polls) Sleep(sleep, kPoll);
  return true;
}

void UpdateRemoteConfig(DAQStructure* daq, const Sleeper& sleep) {
  if (daq == nullptr || daq->vendor != VENDOR_REMOTE) return;
  if (!WaitForRequest(daq->remote_upload_config, sleep))
    kordal::daq::LogEntry("MainFrame::UpdateRemote: Timed out waiting for remote to update");
}

void DownloadRemoteConfig(DAQStructure* daq, const Sleeper& sleep) {
  if (daq == nullptr || daq->vendor != VENDOR_REMOTE) return;
  if (!WaitForRequest(daq->remote_download_config, sleep))
    kordal::daq::LogEntry("MainFrame::GetRemoteConfig: Timed out waiting to download remote config");
}

}  // namespace kordal::app
