// The main window's side of the worker threads: the event types they post, the sink the run
// threads post through, the run-state, recording and message handlers, and the Online, Record
// and Clear commands.
#include <wx/notifmsg.h>

#include "app/run/acquisition_commands.h"
#include "app/shared/app_options.h"
#include "app/mdi/child_frame.h"
#include "app/shared/program_state.h"
#include "app/main_frame.h"
#include "app/commands/main_menus.h"
#include "app/commands/command_dispatch.h"
#include "app/run/run_events.h"
#include "app/projects/window_layout.h"
#include "dialogs/alarms/configure_alarm_dlg.h"
#include "plot/diagram_defaults_dlg.h"
#include "util/gui/message_window.h"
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
  explicit FrameEventSink(MainFrame* frame) : frame_(frame) {}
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
  MainFrame* frame_;
};

void LogMessage(const char* text) { kordal::log::Entry(text); }

}  // namespace

kordal::acquisition::EventSink* MainFrame::GetRunEventSink() {
  if (!runEventSink_) runEventSink_ = std::make_unique<FrameEventSink>(this);
  return runEventSink_.get();
}

void MainFrame::OnResetAlarms(wxCommandEvent&) {
  // The alarm thread acts on the request and clears it.
  if (daq) daq->alarm_reset_request.store(1);
}

void MainFrame::OnConfigureAlarms(wxCommandEvent&) {
  if (!daq) return;
  int result = wxID_CANCEL;
  if (alarmDialog_) {
    result = alarmDialog_(daq);
  } else {
    wxConfigureAlarm dialog(this, daq);
    result = dialog.ShowModal();
  }
  if (result != wxID_OK) return;
  kordal::app::RaiseAlarmsChanged(daq);
  UpdateRemote();
}

void MainFrame::OnDiagramDefaults(wxCommandEvent&) {
  int result = wxID_CANCEL;
  if (diagramDefaultsDialog_) {
    result = diagramDefaultsDialog_(daq);
  } else {
    wxDiagramDefaults dialog(this, daq);
    result = dialog.ShowModal();
  }
  if (result != wxID_OK) return;
  RefreshDiagrams(false);
  SetModified();
}

void MainFrame::OnSelectWindow(wxCommandEvent& event) {
  const std::vector<ChildFrame*> listed = ListedWindows();
  const std::optional<size_t> wanted =
      kordal::app::BlockIndex(event.GetId(), kordal::app::kWindowListFirstId, listed.size());
  if (!wanted) return;
  ChildFrame* frame = listed[*wanted];
  SetTab(frame->GetTabNumber());
  frame->Activate();
}

void MainFrame::ConnectWatchdog() {
  kordal::app::WatchdogThread* watchdog = residentThreads_.watchdogThread.get();
  if (!watchdog) return;
  watchdog->SetRequests(
      [] {
        const AppOptions* options = GetAppOptions();
        return options && options->headless.load();
      },
      [this] { GoOnline(this); }, &goOnlinePending_);
}

void MainFrame::OnGoOnline(wxCommandEvent&) {
  goOnlinePending_.store(false);
  if (closing || !daq) return;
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

void MainFrame::OnStartRecording(wxCommandEvent&) {
  LogMessage(StartRecording() ? "OnStartRecording: Started OK" : "OnStartRecording: Start failed");
}

void MainFrame::OnStopRecording(wxCommandEvent&) {
  StopRecording();
  LogMessage("OnStopRecording: Stopped OK");
}

void MainFrame::OnRecordingFinished(wxCommandEvent&) {
  if (closing || !daq || daq->daq_status.load() != DAQ_RUNNING) return;
  const bool was_recording = daq->recording_active.exchange(0) == 1;
  StopRecording();
  if (was_recording && daq->recording_auto_rearm) StartRecording();
}

void MainFrame::OnRecordingProgress(wxCommandEvent& event) {
  switch (kordal::app::RecordingProgressAction(event.GetExtraLong())) {
    case kordal::app::ProgressAction::kSetValue:
      Status().SetApplicationProgress(static_cast<int32_t>(event.GetExtraLong()));
      break;
    case kordal::app::ProgressAction::kPulse: Status().SetApplicationProgress(-1); break;
    case kordal::app::ProgressAction::kIgnore: break;
  }
}

void MainFrame::OnRemoteState(wxCommandEvent&) {
  if (!daq) return;
  int32_t state = guiRunState;
  if (daq->vendor == VENDOR_REMOTE) {
    // A remote unit's run is the unit's own: the window only mirrors what it reports.
    const kordal::app::RemoteRunState remote = kordal::app::RunStateOfRemote(daq->remote_state.load());
    state = remote.runState;
    daq->recording_active.store(remote.recording ? 1 : 0);
  }
  SetRunButtons(state);
}

void MainFrame::OnCrashReportsUploaded(wxCommandEvent&) {}

void MainFrame::OnUserMessage(wxCommandEvent& event) { HandleUserMessage(messageWindow, event); }

void MainFrame::OnUserPopup(wxCommandEvent& event) { HandleUserPopup(event); }

void MainFrame::OnUserClearMessage(wxCommandEvent& event) { HandleUserClearMessage(messageWindow, event); }

void MainFrame::ToggleOnline() {
  if (!daq) return;
  wxCommandEvent event;
  switch (kordal::app::OnlineToggleFor(*daq, guiRunState)) {
    case kordal::app::OnlineToggle::kGoOnline: OnGoOnline(event); break;
    case kordal::app::OnlineToggle::kGoOffline: OnGoOffline(event); break;
    case kordal::app::OnlineToggle::kShowOnline: SetRunButtons(kRunOnline); break;
    case kordal::app::OnlineToggle::kShowOffline: SetRunButtons(kRunOffline); break;
    case kordal::app::OnlineToggle::kNothing: break;
  }
}

void MainFrame::ToggleRecording() {
  switch (kordal::app::ToggleRecordingFlags(daq)) {
    case kordal::app::RecordToggle::kRemote: SetRunButtons(kRunOnline); break;
    case kordal::app::RecordToggle::kStart: StartRecording(); break;
    // The recording thread reports the end; the recording-ended handling saves it.
    case kordal::app::RecordToggle::kStopped:
    case kordal::app::RecordToggle::kNothing: break;
  }
}

void MainFrame::ClearAcquisitionData() {
  if (!kordal::app::ClearAcquisitionData(daq)) return;
  UpdateMaxCycles();
  RefreshDiagrams(false);
}
