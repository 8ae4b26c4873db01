#pragma once
// RunController: starting and stopping runs on the main window's side. It keeps the run
// state the buttons show, the render pace, the recording on and off with its save, the go
// and record requests of other threads, the XCP pause and the remote hand-overs, the run and
// resident threads, and the stop sequence with its retry timer. The rules without the window
// are app/run/run_control.h, run_start.h and run_stop.h.
//
// The window makes it in its constructor with the window (the events' target and the
// dialogs' parent), its DAQStructure pointer (read through: the close releases it) and a
// host. GUI thread, but for the Go... requests, which any thread may send.
#include <wx/event.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/run/acquisition_start.h"
#include "app/run/run_control.h"
#include "app/run/run_controller_host.h"
#include "app/run/run_start.h"
#include "app/shared/gui_run_state.h"

struct DAQStructure;
struct DataSource;

namespace kordal::app {

class RunController {
 public:
  RunController(wxFrame& window, DAQStructure* const& daq, RunControllerHost& host);
  ~RunController();

  // Stores the run state and dresses the Start/Stop and Record controls of the tool bar or
  // the ribbon; nothing without a DAQStructure.
  void SetRunButtons(int32_t state);
  int32_t GetGuiRunState() const { return guiRunState; }
  // The render timer's pace: 10 ms while a run goes on (fast), 100 ms otherwise; restarts the
  // timer only when the pace changes. Logs "TimedRender() called before StartTimer()" without
  // a render timer.
  void TimedRender(bool fast);
  bool IsFastRender() const { return fastRender; }
  // A new render timer runs at the slow pace.
  void ForgetRenderPace() { fastRender = false; }
  // Switches the recording flag and its companions, then re-applies the run buttons.
  void UpdateRecordingState(bool recording);
  // False while a recording runs; otherwise clears the capture counters and starts one.
  bool StartRecording();
  // Ends the recording and saves what it captured, or says why not (see
  // kordal::app::FinishRecording); a stop with no recording started since the last one says
  // nothing. True.
  bool StopRecording();
  // Any thread: queue the go-online, go-offline, start- or stop-recording event to `target`
  // (nothing but the log line for a null target); true.
  static bool GoOnline(wxEvtHandler* target);
  static bool GoOffline(wxEvtHandler* target);
  static bool GoStartRecording(wxEvtHandler* target);
  static bool GoStopRecording(wxEvtHandler* target);
  // The XCP pause and the remote hand-overs (kordal::app::PauseXCP, UpdateRemoteConfig,
  // DownloadRemoteConfig); they sleep without dispatching events.
  bool PauseXCPThread();
  void UpdateRemote();
  void GetRemoteConfig();
  // Re-applies the run buttons of the current run state and the tool-bar state.
  void RefreshInterface();
  // Tests replace the waits' sleep and the recording-file dialog.
  void SetRunSleeper(Sleeper sleep) { runSleeper_ = std::move(sleep); }
  void SetRecordingDialog(std::function<RecordingDialogAnswer(uint32_t, const std::string&)> ask) {
    recordingDialog_ = std::move(ask);
  }

  // Starts a run (app/run/run_start.h) with the window's progress field, boxes and views;
  // true when every run thread runs. GUI thread; the caller has checked the DAQStatus.
  bool StartDAQ();
  // Tests replace the run threads (null: the program's).
  void SetRunThreadFactory(std::unique_ptr<RunThreadFactory> factory);
  const RunThreads& GetRunThreads() const { return runThreads_; }
  RunThreads& Threads() { return runThreads_; }
  const ResidentThreads& GetResidentThreads() const { return residentThreads_; }
  ResidentThreads& Resident() { return residentThreads_; }
  bool IsRunRequested() const { return startRequested; }
  // What the run threads post through: boxes, lines and the window's run events.
  kordal::acquisition::EventSink* GetRunEventSink();
  // Gives the watchdog the options' headless flag and the window's go-online request.
  void ConnectWatchdog();

  // The Online and Record toggles of the menu, the tool bar and the ribbon, locally and for a
  // remote unit (app/run/acquisition_commands.h).
  void ToggleOnline();
  void ToggleRecording();
  // Empties the acquisition's gathered data (kordal::app::ClearAcquisitionData), then rebuilds
  // the views on the empty ring, the cycle range and the current tab's redraw; nothing unless
  // the acquisition is offline.
  void ClearAcquisitionData();
  // The Online (1248), Record (1249) and Clear Acquisition Data (1250) commands.
  void OnOnline(wxCommandEvent& event);
  void OnRecord(wxCommandEvent& event);
  void OnClearAcquisitionData(wxCommandEvent& event);

  // The worker threads' run events.
  void OnGoOnline(wxCommandEvent& event);
  void OnGoOffline(wxCommandEvent& event);
  void OnStartRecording(wxCommandEvent& event);
  void OnStopRecording(wxCommandEvent& event);
  void OnRecordingFinished(wxCommandEvent& event);
  void OnRecordingProgress(wxCommandEvent& event);
  void OnRemoteState(wxCommandEvent& event);
  void OnDAQFinished(wxCommandEvent& event);
  void OnDAQFinishedClose(wxCommandEvent& event);

  // The stop sequence. `wait`: wait for the run threads (the finished events); false when the
  // start failed before the acquisition thread ran. Whatever `wait` says, nothing is released
  // or processed while a run thread is alive: the window stays stopping and tries again every
  // second (kStopRetryInterval) until the last run thread has ended. A start that failed
  // calls it with false after setting a running status to finishing; the threads it never
  // created must not be left initialising (the stop would wait for them). A recording not
  // finished yet is finished first (StopRecording).
  void DAQFinished(bool wait);
  // Waits for the run threads (kordal::app::WaitForRunThreads); true when it timed out.
  bool WaitForDAQToFinish(uint32_t timeout_ms, int wanted_state);
  // True while a stop waits for run threads that outlived its wait.
  bool IsStopPending() const { return stopPending_; }
  static constexpr int kStopRetryInterval = 1000;  // ms
  // Binds the stop's retry timer on the window (the event table calls it).
  void BindRunEvents();

 private:
  bool SaveRecordingFile(DataSource* capture, const std::string& path, uint32_t format);
  RecordingDialogAnswer AskRecordingFile(uint32_t recorded, const std::string& file);
  void CompleteStop();
  void OnStopRetry(wxTimerEvent& event);
  void FinishAndCloseIfPending();

  wxFrame& window_;
  DAQStructure* const& daq;  // the window's: null once the close released it
  RunControllerHost& host_;
  std::atomic<int32_t> guiRunState{0};  // the remote-unit thread reads it
  bool startRequested = false;
  bool fastRender = false;
  Sleeper runSleeper_;
  bool recordingToFinish_ = false;  // a recording was switched on and has not been finished since
  std::function<RecordingDialogAnswer(uint32_t, const std::string&)> recordingDialog_;
  ResidentThreads residentThreads_;
  RunThreads runThreads_;
  std::unique_ptr<RunThreadFactory> runThreadFactory_;
  std::unique_ptr<kordal::acquisition::EventSink> runEventSink_;
  std::atomic<bool> goOnlinePending_{false};  // the watchdog's one outstanding request
  std::unique_ptr<wxTimer> stopRetry_;        // a timer is no child window: the window does not delete it
  bool stopPending_ = false;
  bool stopXCPPaused_ = false;
  bool stopWaitedForThreads_ = false;
};

}  // namespace kordal::app
