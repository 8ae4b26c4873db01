// The run controller's controls: the run state of the Start/Stop and Record controls, the
// render pace, recording on and off with its save, the go and record requests of other
// threads, the XCP pause and the remote hand-overs. The rules live in app/run/run_control.h;
// this file gives them the window's parts.
#include <wx/config.h>
#include <wx/timer.h>

#include <mutex>
#include <utility>

#include "app/run/run_controller.h"
#include "app/run/run_events.h"
#include "app/shared/app_options.h"
#include "app/shared/program_state.h"
#include "app/shared/startup_settings.h"
#include "daq/daq_structure.h"
#include "daq/log_entry.h"
#include "diagram/data_source.h"
#include "dialogs/configure_files_dlg.h"
#include "util/gui/messages.h"

wxDEFINE_EVENT(wxEVT_GO_OFFLINE, wxCommandEvent);
wxDEFINE_EVENT(wxEVT_GO_ONLINE, wxCommandEvent);
wxDEFINE_EVENT(wxEVT_STOP_RECORDING, wxCommandEvent);
wxDEFINE_EVENT(wxEVT_START_RECORDING, wxCommandEvent);
wxDEFINE_EVENT(wxEVT_DAQ_FINISHED, wxCommandEvent);
wxDEFINE_EVENT(wxEVT_DAQ_FINISHED_CLOSE, wxCommandEvent);

namespace kordal::app {
namespace {

// Queues a copy of the event: wxQueueEvent takes its own copy and is safe from any thread.
bool Post(wxEvtHandler* target, wxEventType type, const char* text) {
  if (target) wxQueueEvent(target, new wxCommandEvent(type, 0));
  kordal::daq::LogEntry("%s", text);
  return true;
}

}  // namespace

RunController::RunController(wxFrame& window, DAQStructure* const& daq, RunControllerHost& host)
    : window_(window), daq(daq), host_(host) {}

RunController::~RunController() = default;

void RunController::SetRunButtons(int32_t state) {
  if (!daq) return;
  guiRunState = state;
  host_.ShowRunButtons(RunButtonsFor(state), daq->recording_active.load() == 1);
}

void RunController::TimedRender(bool fast) {
  if (!host_.HasRenderTimer()) {
    kordal::daq::LogEntry("MainFrame::TimedRender: TimedRender() called before StartTimer()");
    return;
  }
  if (const uint32_t interval = RenderPaceChange(fast, &fastRender)) host_.RestartRenderTimer(interval);
}

void RunController::UpdateRecordingState(bool recording) {
  if (recording) {
    SwitchRecordingOn(daq);
    recordingToFinish_ = true;
  } else {
    SwitchRecordingOff(daq);
  }
  SetRunButtons(guiRunState);
}

bool RunController::StartRecording() {
  if (!daq || daq->recording_active.load() != 0) return false;
  const bool started = BeginRecording(daq);
  recordingToFinish_ = recordingToFinish_ || started;
  SetRunButtons(guiRunState);
  return started;
}

bool RunController::StopRecording() {
  UpdateRecordingState(false);
  RecordingHooks hooks;
  hooks.recordingEnded = std::exchange(recordingToFinish_, false);
  const AppOptions* options = GetAppOptions();
  hooks.headless = options && options->headless;
  hooks.ask = [this](uint32_t recorded, const std::string& file) {
    return recordingDialog_ ? recordingDialog_(recorded, file) : AskRecordingFile(recorded, file);
  };
  hooks.write = [this](DataSource* capture, const std::string& path, uint32_t format) {
    return SaveRecordingFile(capture, path, format);
  };
  hooks.progress = [this](int value) { host_.SetApplicationProgress(value); };
  hooks.sleep = runSleeper_;
  hooks.warn = [](const std::string& text) { wxUserMessageBox(wxString::FromUTF8(text), wxICON_WARNING); };
  FinishRecording(daq, hooks);
  return true;
}

// The recording-file dialog in its save mode: it stores the file settings it confirms; the
// answer carries the cycles kept and the file chosen.
RecordingDialogAnswer RunController::AskRecordingFile(uint32_t recorded, const std::string&) {
  RecordingDialogAnswer answer;
  const std::shared_ptr<wxConfigBase> registry = OpenRegistry();
  wxConfigureFilesDlg dialog(&window_, daq, kordal::dialogs::kSaveRecordingMode, registry.get());
  dialog.SetCyclesToRecord(recorded);
  if (dialog.ShowModal() != wxID_OK) return answer;
  answer.ok = true;
  answer.cycles = static_cast<uint32_t>(dialog.chosen_cycles());
  std::lock_guard lock(daq->config_mutex);
  answer.fileName = daq->recording_file;
  return answer;
}

bool RunController::SaveRecordingFile(DataSource* capture, const std::string& path, uint32_t format) {
  if (!capture || !capture->file) return false;
  return host_.SaveDataSource(capture, wxString::FromUTF8(path), static_cast<int32_t>(format));
}

bool RunController::GoOnline(wxEvtHandler* target) { return Post(target, wxEVT_GO_ONLINE, "Sent go online event"); }
bool RunController::GoOffline(wxEvtHandler* target) { return Post(target, wxEVT_GO_OFFLINE, "Sent go offline event"); }
bool RunController::GoStartRecording(wxEvtHandler* target) {
  return Post(target, wxEVT_START_RECORDING, "Sent start recording event");
}
bool RunController::GoStopRecording(wxEvtHandler* target) {
  return Post(target, wxEVT_STOP_RECORDING, "Sent stop recording event");
}

bool RunController::PauseXCPThread() { return PauseXCP(daq, runSleeper_); }
void RunController::UpdateRemote() { UpdateRemoteConfig(daq, runSleeper_); }
void RunController::GetRemoteConfig() { DownloadRemoteConfig(daq, runSleeper_); }

void RunController::RefreshInterface() {
  SetRunButtons(guiRunState);
  host_.UpdateToolbarState();
}

}  // namespace kordal::app
