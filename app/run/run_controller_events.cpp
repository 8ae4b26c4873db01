// The run controller's side of the worker threads: the event types they post, the sink the
// run threads post through, the run-state and recording handlers, and the Online, Record and
// Clear commands.
#include <wx/window.h>

#include "app/run/acquisition_commands.h"
#include "app/run/run_controller.h"
#include "app/run/run_events.h"
#include "app/shared/app_options.h"
#include "app/shared/program_state.h"
#include "daq/daq_structure.h"
#include "util/gui/messages.h"
#include "util/log.h"

wxDEFINE_EVENT(wxEVT_CRASH_REPORTS_UPLOADED, wxCommandEvent);
wxDEFINE_EVENT(wxEVT_RECORDING_FINISHED, wxCommandEvent);
wxDEFINE_EVENT(wxEVT_REMOTE_STATE, wxCommandEvent);
wxDEFINE_EVENT(wxEVT_RECORDING_PROGRESS, wxCommandEvent);

namespace kordal::app {

ProgressAction RecordingProgressAction(long value) {
  if (value >= 0 && value <= 100) return ProgressAction::kSetValue;
  return value == -1 ? ProgressAction::kPulse : ProgressAction::kIgnore;
}

RemoteRunState RunStateOfRemote(uint32_t remote_state) {
  switch (remote_state) {
    case 2: return {kRunStarting, false};
    case 3: return {kRunOnline, false};
    case 4: return {kRunStopping, false};
    case 5: return {kRunOnline, true};
    default: return {kRunOffline, false};
  }
}

void RaiseAlarmsChanged(DAQStructure* daq) {
  if (!daq) return;
  daq->ls_output_reconfigure.store(1);
  daq->alarm_refresh_request.store(1);
}

}  // namespace kordal::app

namespace {

void Post(wxEvtHandler* target, wxEventType type) {
  if (!target) return;
  wxCommandEvent event(type, 0);
  target->AddPendingEvent(event);
}

// What the run threads hand to the window: boxes and lines through the message helpers,
// end-of-run and recording events as pending copies.
class FrameEventSink : public kordal::acquisition::EventSink {
 public:
  explicit FrameEventSink(wxWindow* frame) : frame_(frame) {}
  void PostMessageBox(const std::string& text, int style) override {
    wxUserMessageBox(wxString::FromUTF8(text), style);
  }
  void PostPopupMessage(const std::string& text, int style) override {
    wxUserPopupMessage(wxString::FromUTF8(text), style);
  }
  void PostEvent(kordal::acquisition::RunEvent event) override {
    switch (event) {
      case kordal::acquisition::RunEvent::kFinished: Post(frame_, wxEVT_DAQ_FINISHED); break;
      case kordal::acquisition::RunEvent::kFinishedThenClose: Post(frame_, wxEVT_DAQ_FINISHED_CLOSE); break;
      case kordal::acquisition::RunEvent::kSimulatorFinished: break;
      case kordal::acquisition::RunEvent::kRecordingFinished: Post(frame_, wxEVT_RECORDING_FINISHED); break;
    }
  }
  void PostRecordingProgress(int32_t percent) override {
    if (!frame_) return;
    wxCommandEvent event(wxEVT_RECORDING_PROGRESS, 0);
    event.SetExtraLong(percent);
    frame_->GetEventHandler()->AddPendingEvent(event);
  }

 private:
  wxWindow* frame_;
};

void LogMessage(const char* text) { kordal::log::Entry(text); }

}  // namespace

namespace kordal::app {

kordal::acquisition::EventSink* RunController::GetRunEventSink() {
  if (!runEventSink_) runEventSink_ = std::make_unique<FrameEventSink>(&window_);
  return runEventSink_.get();
}

void RunController::ConnectWatchdog() {
  WatchdogThread* watchdog = residentThreads_.watchdogThread.get();
  if (!watchdog) return;
  watchdog->SetRequests(
      [] {
        const AppOptions* options = GetAppOptions();
        return options && options->headless.load();
      },
      [this] { GoOnline(&window_); }, &goOnlinePending_);
}

void RunController::OnGoOnline(wxCommandEvent&) {
  goOnlinePending_.store(false);
  if (host_.IsClosing() || !daq) return;
  if (daq->vendor == VENDOR_REMOTE) {
    // The remote-unit thread starts the unit; its state reports move the run state on.
    daq->remote_go_online_request.store(1);
    SetRunButtons(kRunStarting);
    return;
  }
  if (daq->daq_status.load() != DAQ_OFFLINE || startRequested) return;
  startRequested = true;
  SetRunButtons(kRunStarting);
  const bool started = StartDAQ();
  SetRunButtons(started ? kRunOnline : kRunOffline);
}

void RunController::OnStartRecording(wxCommandEvent&) {
  LogMessage(StartRecording() ? "OnStartRecording: Started OK" : "OnStartRecording: Start failed");
}

void RunController::OnStopRecording(wxCommandEvent&) {
  StopRecording();
  LogMessage("OnStopRecording: Stopped OK");
}

void RunController::OnRecordingFinished(wxCommandEvent&) {
  if (host_.IsClosing() || !daq || daq->daq_status.load() != DAQ_RUNNING) return;
  const bool was_recording = daq->recording_active.exchange(0) == 1;
  StopRecording();
  if (was_recording && daq->recording_auto_rearm) StartRecording();
}

void RunController::OnRecordingProgress(wxCommandEvent& event) {
  switch (RecordingProgressAction(event.GetExtraLong())) {
    case ProgressAction::kSetValue: host_.SetApplicationProgress(static_cast<int32_t>(event.GetExtraLong())); break;
    case ProgressAction::kPulse: host_.SetApplicationProgress(-1); break;
    case ProgressAction::kIgnore: break;
  }
}

void RunController::OnRemoteState(wxCommandEvent&) {
  if (!daq) return;
  int32_t state = guiRunState;
  if (daq->vendor == VENDOR_REMOTE) {
    // A remote unit's run is the unit's own: the window only mirrors what it reports.
    const RemoteRunState remote = RunStateOfRemote(daq->remote_state.load());
    state = remote.runState;
    daq->recording_active.store(remote.recording ? 1 : 0);
  }
  SetRunButtons(state);
}

void RunController::ToggleOnline() {
  if (!daq) return;
  wxCommandEvent event;
  switch (OnlineToggleFor(*daq, guiRunState)) {
    case OnlineToggle::kGoOnline: OnGoOnline(event); break;
    case OnlineToggle::kGoOffline: OnGoOffline(event); break;
    case OnlineToggle::kShowOnline: SetRunButtons(kRunOnline); break;
    case OnlineToggle::kShowOffline: SetRunButtons(kRunOffline); break;
    case OnlineToggle::kNothing: break;
  }
}

void RunController::ToggleRecording() {
  switch (ToggleRecordingFlags(daq)) {
    case RecordToggle::kRemote: SetRunButtons(kRunOnline); break;
    case RecordToggle::kStart: StartRecording(); break;
    // The recording thread reports the end; the recording-ended handling saves it.
    case RecordToggle::kStopped:
    case RecordToggle::kNothing: break;
  }
}

void RunController::ClearAcquisitionData() {
  // The XCP slave sends the shown cycle of the ring offline: it waits until the ring is cleared.
  const bool paused = daq && daq->xcp_state.load() != 0 && PauseXCPThread();
  const bool cleared = kordal::app::ClearAcquisitionData(daq);
  if (paused) daq->xcp_resume_request.store(1);
  if (!cleared) return;
  host_.ClearAllDiagrams();
  host_.UpdateMaxCycles();
  host_.RefreshDiagrams(false);
}

void RunController::OnOnline(wxCommandEvent&) { ToggleOnline(); }
void RunController::OnRecord(wxCommandEvent&) { ToggleRecording(); }
void RunController::OnClearAcquisitionData(wxCommandEvent&) { ClearAcquisitionData(); }

}  // namespace kordal::app
