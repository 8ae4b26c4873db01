// MainFrame's run controls: the Start/Stop and Record controls, the render pace, recording
// on and off with its save, the go and record requests of other threads, the XCP pause and
// the remote hand-overs. The rules live in app/run/run_control.h; this file gives them the
// window's parts.
#include <wx/config.h>
#include <wx/ribbon/buttonbar.h>
#include <wx/timer.h>

#include <mutex>

#include "app/shared/app_options.h"
#include "app/shared/program_state.h"
#include "app/main_frame.h"
#include "app/run/run_events.h"
#include "app/shared/startup_settings.h"
#include "diagram/data_source.h"
#include "dialogs/configure_files_dlg.h"
#include "daq/log_entry.h"
#include "util/gui/messages.h"
#include "util/gui/resource_bundle.h"

wxDEFINE_EVENT(wxEVT_GO_OFFLINE, wxCommandEvent);
wxDEFINE_EVENT(wxEVT_GO_ONLINE, wxCommandEvent);
wxDEFINE_EVENT(wxEVT_STOP_RECORDING, wxCommandEvent);
wxDEFINE_EVENT(wxEVT_START_RECORDING, wxCommandEvent);
wxDEFINE_EVENT(wxEVT_DAQ_FINISHED, wxCommandEvent);
wxDEFINE_EVENT(wxEVT_DAQ_FINISHED_CLOSE, wxCommandEvent);

namespace {

using kordal::app::kCommandOnline;
using kordal::app::kCommandRecord;

// Queues a copy of the event: wxQueueEvent takes its own copy and is safe from any thread.
bool Post(MainFrame* frame, wxEventType type, const char* text) {
  if (frame) wxQueueEvent(frame, new wxCommandEvent(type, 0));
  kordal::daq::LogEntry("%s", text);
  return true;
}

}  // namespace

void MainFrame::SetRunButtons(int32_t state) {
  if (!daq) return;
  guiRunState = state;
  const kordal::app::RunButtonLook look = kordal::app::RunButtonsFor(state);
  const wxBitmapBundle run = kordal::gui::BundleFromResources(kordal::app::RunButtonImage(look));
  const wxBitmapBundle record =
      kordal::gui::BundleFromResources(kordal::app::RecordButtonImage(daq->recording_active.load() == 1));
  const wxString help = wxGetTranslation(kordal::app::RunButtonHelp(look));
  if (runButtonBar) {
    const wxSize size = FromDIP(wxSize(32, 32));
    runButtonBar->SetButtonIcon(kCommandOnline, run.GetBitmap(size));
    runButtonBar->SetButtonText(kCommandOnline, wxGetTranslation(kordal::app::RunButtonLabel(look)));
    runButtonBar->SetButtonIcon(kCommandRecord, record.GetBitmap(size));
  }
  if (toolBar) {
    toolBar->SetToolNormalBitmap(kCommandOnline, run);
    toolBar->SetToolShortHelp(kCommandOnline, help);
    toolBar->SetToolLongHelp(kCommandOnline, help);
    toolBar->SetToolNormalBitmap(kCommandRecord, record);
    toolBar->EnableTool(kCommandOnline, look.onlineEnabled);
    toolBar->EnableTool(kCommandRecord, look.recordEnabled);
    toolBar->Refresh();
    toolBar->Update();
  }
}

void MainFrame::TimedRender(bool fast) {
  if (!renderTimer) {
    kordal::daq::LogEntry("MainFrame::TimedRender: TimedRender() called before StartTimer()");
    return;
  }
  if (const uint32_t interval = kordal::app::RenderPaceChange(fast, &fastRender)) {
    renderTimer->period = interval;
    renderTimer->Start(static_cast<int>(interval), wxTIMER_CONTINUOUS);
  }
}

void MainFrame::UpdateRecordingState(bool recording) {
  if (recording)
    kordal::app::SwitchRecordingOn(daq);
  else
    kordal::app::SwitchRecordingOff(daq);
  SetRunButtons(guiRunState);
}

bool MainFrame::StartRecording() {
  if (!daq || daq->recording_active.load() != 0) return false;
  const bool started = kordal::app::BeginRecording(daq);
  SetRunButtons(guiRunState);
  return started;
}

bool MainFrame::StopRecording() {
  UpdateRecordingState(false);
  kordal::app::RecordingHooks hooks;
  const AppOptions* options = GetAppOptions();
  hooks.headless = options && options->headless;
  hooks.ask = [this](uint32_t recorded, const std::string& file) {
    return recordingDialog_ ? recordingDialog_(recorded, file) : AskRecordingFile(recorded, file);
  };
  hooks.write = [this](DataSource* capture, const std::string& path, uint32_t format) {
    return SaveRecordingFile(capture, path, format);
  };
  hooks.progress = [this](int value) { Status().SetApplicationProgress(value); };
  hooks.sleep = runSleeper_;
  hooks.warn = [](const std::string& text) { wxUserMessageBox(wxString::FromUTF8(text), wxICON_WARNING); };
  kordal::app::FinishRecording(daq, hooks);
  return true;
}

// The recording-file dialog in its save mode: it stores the file settings it confirms; the
// answer carries the cycles kept and the file chosen.
kordal::app::RecordingDialogAnswer MainFrame::AskRecordingFile(uint32_t recorded, const std::string&) {
  kordal::app::RecordingDialogAnswer answer;
  const std::shared_ptr<wxConfigBase> registry = kordal::app::OpenRegistry();
  wxConfigureFilesDlg dialog(this, daq, kordal::dialogs::kSaveRecordingMode, registry.get());
  dialog.SetCyclesToRecord(recorded);
  if (dialog.ShowModal() != wxID_OK) return answer;
  answer.ok = true;
  answer.cycles = static_cast<uint32_t>(dialog.chosen_cycles());
  std::lock_guard lock(daq->config_mutex);
  answer.fileName = daq->recording_file;
  return answer;
}

bool MainFrame::SaveRecordingFile(DataSource* capture, const std::string& path, uint32_t format) {
  if (!capture || !capture->file) return false;
  return SaveDataSource(capture, wxString::FromUTF8(path), static_cast<int32_t>(format));
}

bool MainFrame::GoOnline(MainFrame* frame) { return Post(frame, wxEVT_GO_ONLINE, "Sent go online event"); }
bool MainFrame::GoOffline(MainFrame* frame) { return Post(frame, wxEVT_GO_OFFLINE, "Sent go offline event"); }
bool MainFrame::GoStartRecording(MainFrame* frame) {
  return Post(frame, wxEVT_START_RECORDING, "Sent start recording event");
}
bool MainFrame::GoStopRecording(MainFrame* frame) {
  return Post(frame, wxEVT_STOP_RECORDING, "Sent stop recording event");
}

bool MainFrame::PauseXCPThread() { return kordal::app::PauseXCP(daq, runSleeper_); }
void MainFrame::UpdateRemote() { kordal::app::UpdateRemoteConfig(daq, runSleeper_); }
void MainFrame::GetRemoteConfig() { kordal::app::DownloadRemoteConfig(daq, runSleeper_); }

void MainFrame::RefreshInterface() {
  SetRunButtons(guiRunState);
  UpdateToolbarState();
}
