#pragma once
// The main window's run controls without the window: how the Start/Stop and Record controls
// are dressed for a run state, switching recording on and off, saving what a recording
// captured, and the hand-overs with the XCP slave and the remote-unit thread.
//
// MainFrame's members (app/run/main_frame_run.cpp) call these with the window's parts passed in
// as hooks, so the tests run them on a bare DAQStructure. Everything runs on the GUI thread;
// the worker threads see only the record's atomic words.
//
// Waits sleep through an injected Sleeper (tests count the sleeps instead of sleeping) and
// keep their limits: the XCP pause 100 polls of 100 ms, each remote hand-over 10 s in 100 ms
// steps, the recording's hand-back by the analysis threads kRecordingReleaseTimeout.
//
// Reports: log entries at the message severity, prefixed with the MainFrame service that
// made them ("MainFrame::StopRecording: Recorded 118 cycles"). A recording that could not be
// written keeps its cycles in the capture data source and says so at LOG_ERROR.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "daq/daq_structure.h"

namespace kordal::app {

// Sleeps for the given time; tests pass one that counts.
using Sleeper = std::function<void(std::chrono::milliseconds)>;
void SleepFor(std::chrono::milliseconds duration);

// Command ids of the two run controls.
inline constexpr int kCommandOnline = 1248;
inline constexpr int kCommandRecord = 1249;

// How the run controls look in a run state.
struct RunButtonLook {
  bool onlineEnabled = false;
  bool recordEnabled = false;
  bool showsStop = false;  // the Start/Stop control shows STOP (else PLAY)
};
// 1 starting: both off, STOP; 2 online: both on, STOP; 3 stopping: both off, PLAY; 4 offline:
// only Start/Stop on, PLAY; any other state: both off, PLAY.
RunButtonLook RunButtonsFor(int32_t run_state);
// "STOP" or "PLAY".
const char* RunButtonImage(const RunButtonLook& look);
// Tool help (untranslated): "Go Offline" or "Go Online".
const char* RunButtonHelp(const RunButtonLook& look);
// Ribbon label (untranslated): "Stop" or "Start".
const char* RunButtonLabel(const RunButtonLook& look);
// "RECORDING" while recording, else "RECORD".
const char* RecordButtonImage(bool recording);

// The render pace: the interval (10 ms fast, 100 ms slow) to restart the render timer with
// when `fast` differs from *fast_render, which it then follows; 0 when the pace stays.
uint32_t RenderPaceChange(bool fast, bool* fast_render);

// Switching recording on: with auto increment on, overwrite off and the recording file
// present, the name moves to the first free numbered name first; then the recording file
// number is taken from the name, the start cycle is the analysed-cycle mark and the flag is
// set. Nothing for a null record.
void SwitchRecordingOn(DAQStructure* daq);
// Switching recording off: file number -1, the flag cleared, and a new recording epoch for
// the analysis threads to acknowledge (WaitForRecordingRelease). Nothing for a null record.
void SwitchRecordingOff(DAQStructure* daq);

// MainFrame::StartRecording without the run buttons: false while a recording runs (nothing
// changes); otherwise clears every slot's capture counter before the flag goes on.
bool BeginRecording(DAQStructure* daq);

// Waits until every analysis slot whose thread is still running has acknowledged the current
// recording epoch, waking the slots' conditions and polling every 5 ms, at most `timeout`.
// A slot whose thread is not running counts as done. False after the time-out.
inline constexpr std::chrono::milliseconds kRecordingReleaseTimeout{5000};
bool WaitForRecordingRelease(DAQStructure* daq, const Sleeper& sleep,
                             std::chrono::milliseconds timeout = kRecordingReleaseTimeout);

// What the recording-file dialog answered.
struct RecordingDialogAnswer {
  bool ok = false;
  uint32_t cycles = 0;   // the cycles to record the user left in the dialog
  std::string fileName;  // the file the user chose (it becomes the recording file)
};

// The window's parts of ending a recording.
struct RecordingHooks {
  bool headless = false;
  // The recording-file dialog, preset with the recorded cycles and the recording file; empty:
  // the recording is saved as if the dialog was confirmed unchanged.
  std::function<RecordingDialogAnswer(uint32_t recorded, const std::string& file)> ask;
  // Writes the capture data source as `format` (1 AVL I-File, 2 CSV, 4 MATLAB) to `path`;
  // true when written. Empty: nothing can be written (reported as a failure).
  std::function<bool(DataSource* capture, const std::string& path, uint32_t format)> write;
  std::function<void(int value)> progress;  // the task-bar progress indicator
  Sleeper sleep;                            // empty: SleepFor
  std::function<int64_t()> now;             // seconds since 1970; empty: the system clock
  // The recording's one warning about configured channels that acquired nothing (the user's
  // message window); empty: it is only logged.
  std::function<void(const std::string& text)> warn;
  // A recording ran and ended. False for a stop with no recording to finish (a host's stop
  // while none runs, the recording thread's report of one already finished), which holds no
  // cycle and is no refusal.
  bool recordingEnded = true;
};

// The live channels whose slots acquired no cycle in this run, by name, in slot order. The
// recording counts its cycles without them (FewestRecordedCycles), so they are named to the
// user rather than passed over in silence. Empty without counts or a live file.
std::vector<std::string> SilentChannels(const DAQStructure& daq);

struct RecordingOutcome {
  uint32_t recorded = 0;  // cycles the recording held
  bool saved = false;
  std::string path;  // the file written
};

// MainFrame::StopRecording after the flag went off (SwitchRecordingOff): waits for the
// analysis threads to let go of the capture data source, takes the recorded cycles (the
// least of the cycles to record and every slot's counter), clears the counters, and saves the
// capture data source when there is something to save and the user (or headless running, a
// host's or rearmed recording that the user did not end) agrees; the user's stop mark is
// cleared for the next recording. A file that exists and was not confirmed is never
// overwritten and never dropped: the recording goes to the next free numbered name (or a
// fresh unique name) and the log says where. Folders are made only inside the recordings
// folder unless the user chose the path. When the analysis threads did not let go in time
// nothing is read or written and the capture data stays as it is (LOG_ERROR).
// A recording that ended is saved, declined by the user (Cancel) or refused at LOG_ERROR
// with the reason: no cycle in it (why: stopped before its first cycle, or no channel
// acquired any), or no capture data source (or, confirmed in the dialog, one without
// analysis results) to make the file of.
RecordingOutcome FinishRecording(DAQStructure* daq, const RecordingHooks& hooks);

// The XCP pause: false without a record; false with "XCP thread can't pause as it is not
// running" while the XCP state is 0 (nothing set); otherwise sleeps 100 ms while a follow-up
// of an earlier pause is still to be served (it would end this pause as soon as it began),
// raises the pause request and sleeps 100 ms while the state is not XCP_STATE_PAUSED, at most
// 100 sleeps in all, and returns true whether or not the slave confirmed.
bool PauseXCP(DAQStructure* daq, const Sleeper& sleep);

// The remote hand-overs: only with the remote unit as vendor (9). Raises the request and
// sleeps in 100 ms steps while it is raised or being served (the remote-unit thread clears it
// after the transfer), until 10000 ms have been waited (at most 101 sleeps); a time-out logs "Timed out waiting for remote to update" ("Timed out waiting
// to download remote config") and leaves the request raised for the remote-unit thread.
void UpdateRemoteConfig(DAQStructure* daq, const Sleeper& sleep);
void DownloadRemoteConfig(DAQStructure* daq, const Sleeper& sleep);

}  // namespace kordal::app
