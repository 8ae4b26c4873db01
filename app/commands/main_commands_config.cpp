// The main window's configuration commands and the DAQ vendor switch: the window's parts handed to
// the rules of app/commands/config_commands.h and app/commands/vendor_switch.h, and the dialogs they open.
//
// "Configure DAQ" opens the acquisition set-up dialog; "Advanced Config", "Configure Analysis",
// "Configure Analysis Channels", "Configure Real-Time Analysis", "Configure Engine", "Configure
// File", "Correct TDC", "TDC Determination", "Configure Data", "Sync Check", "Configure
// Simulation", "Export Database" and the low-speed log's "Configure" open theirs.
#include <wx/config.h>
#include <wx/utils.h>

#include <memory>
#include <vector>

#include "acquisition/acquisition_events.h"
#include "app/mdi/child_windows.h"
#include "app/projects/project_controller.h"
#include "app/shared/app_options.h"
#include "app/shared/box_codes.h"
#include "app/commands/config_commands.h"
#include "app/commands/database_export.h"
#include "app/shared/display_update_guard.h"
#include "app/shared/program_state.h"
#include "app/commands/main_commands.h"
#include "app/projects/project_commands.h"
#include "app/shared/setup_environment.h"
#include "app/shared/startup_settings.h"
#include "app/commands/vendor_switch.h"
#include "app/mdi/live_dialogs.h"
#include "app/mdi/mdi.h"
#include "app/run/run_controller.h"
#include "can/can_drivers.h"
#include "daq/device_backup.h"
#include "daq/live_file.h"
#include "daq/nidaqmx/ni_discovery.h"
#include "daq/nidaqmx/ni_tasks.h"
#include "diagram/data_source.h"
#include "dialogs/advanced_daq_config_dlg.h"
#include "dialogs/configure_analysis_channels_dlg.h"
#include "dialogs/configure_analysis_dlg.h"
#include "dialogs/configure_can_dlg.h"
#include "dialogs/configure_data_dlg.h"
#include "dialogs/configure_daq/configure_daq_dlg.h"
#include "dialogs/configure_files_dlg.h"
#include "dialogs/configure_ls_log_dlg.h"
#include "dialogs/configure_realtime_analysis_dlg.h"
#include "dialogs/correct_tdc_dlg.h"
#include "dialogs/engine/edit_engine_dlg.h"
#include "dialogs/shared/buffer_change.h"
#include "dialogs/simulator_config_dlg.h"
#include "dialogs/sync_check_dlg.h"
#include "dialogs/tdc_determination_dlg.h"
#include "util/gui/messages.h"
#include "util/log.h"
#include "util/utilities.h"

namespace kordal::app {

// Ties the configuration menu commands to the free functions that hold their rules. Most handlers
// only pass on *configHost_, through which those functions read the DAQ and data sources, show
// messages, hold the views and reach the dialogs. The dialogs come from configDialogs_, so a
// replacement runner can take over without a change to the rules. BindConfigHandlers has to make
// both objects before the first command, since the handlers dereference configHost_ directly. The
// window's daq pointer is read at the time of each call and not copied here.
static_assert(kordal::app::kDialogOk == wxID_OK && kordal::app::kDialogCancel == wxID_CANCEL);
// Styles and answers cross between the rules and wx as plain ints with no conversion, in
// ShowMessage, AskQuestion and the ShowModal results. These checks stop the build if a code drifts
// from its wx value, which would otherwise show the wrong buttons or misread an answer.
static_assert(kordal::app::kBoxInformation == (wxOK | wxICON_INFORMATION));
static_assert(kordal::app::kBoxYesNoQuestion == (wxYES_NO | wxICON_QUESTION));
static_assert(kordal::app::kSaveBeforeDownloadStyle == (wxYES_NO | wxCANCEL | wxICON_QUESTION));
static_assert(kordal::app::kBoxYesNoQuestionNoDefault == (wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION));
static_assert(kordal::dialogs::kIFileFormat == kordal::app::kFormatIFile);

namespace {

using kordal::app::kDialogCancel;

// HeldLiveDialog calls RefreshDialog whatever its window type, and these overloads bridge the two
// method names, RefreshPlots and RefreshPlot. Another held dialog type needs its own overload, or
// the template will not compile.
void RefreshDialog(::CorrectTDC& dialog) { dialog.RefreshPlots(); }
void RefreshDialog(TDCDeterminationDlg& dialog) { dialog.RefreshPlot(); }

// What the Configure Data dialog needs of the window: its views, the save and the export.
class ConfigureDataViews : public kordal::dialogs::ConfigureDataHost {
 public:
  ConfigureDataViews(kordal::app::ChildWindows& windows, kordal::app::ProjectController& projects)
      : windows_(windows), projects_(projects) {}
  // Holds nest: two calls to HoldViews need two calls to ReleaseViews before the last guard goes.
  // Guards still held when this object is destroyed go with it.
  void HoldViews() override { guards_.push_back(std::make_unique<DisplayUpdateGuard>()); }
  void ReleaseViews() override {
    // A release without a hold does nothing; pop_back on an empty vector would be undefined.
    if (!guards_.empty()) guards_.pop_back();
  }
  void ClearAllDiagrams() override { windows_.ClearAllDiagrams(); }
  bool SaveDataSource(DataSource* source, const std::string& path, int32_t format) override {
    return projects_.SaveDataSource(source, wxString::FromUTF8(path), format);
  }
  void ExportDataSource(DataSource* source) override {
    projects_.ExportDataSource(source, kordal::app::kCommandConfigureData);
  }
  EngineDatabase* Engines() override {
    AppOptions* options = GetAppOptions();
    return options ? &options->engineDatabase : nullptr;
  }

 private:
  kordal::app::ChildWindows& windows_;
  kordal::app::ProjectController& projects_;
  std::vector<std::unique_ptr<DisplayUpdateGuard>> guards_;  // one per hold not yet released
};

// A live dialog as its command holds it; the window goes with its holder.
template <typename Window, typename Interface>
class HeldLiveDialog : public Interface {
 public:
  // Takes ownership, so the dialog must be a non-null heap object that nobody else destroys.
  explicit HeldLiveDialog(Window* dialog) : dialog_(dialog) {}
  // Destroy, not delete: wx puts off the deletion of a top-level window until idle time, so events
  // still queued for it find a live object.
  ~HeldLiveDialog() override { dialog_->Destroy(); }
  HeldLiveDialog(const HeldLiveDialog&) = delete;
  HeldLiveDialog& operator=(const HeldLiveDialog&) = delete;
  // With no user to end a modal loop, a headless run answers Cancel and does not enter one.
  int ShowModal() override { return kordal::gui::IsHeadless() ? kDialogCancel : dialog_->ShowModal(); }
  void Close() override { dialog_->Close(); }
  double GetMsSinceRefresh() const override { return dialog_->GetMsSinceRefresh(); }
  void RefreshPlots() override { RefreshDialog(*dialog_); }
  void PrepareForRun() override {
    // Resolved at compile time for each window type: one that has a PrepareForRun gets the call,
    // and for one without it this method is empty, so the windows need no common base class for
    // the difference.
    if constexpr (requires(Window & window) { window.PrepareForRun(); }) dialog_->PrepareForRun();
  }

 private:
  Window* dialog_;
};

// The dialogs as this build has them.
class ProgramConfigDialogs : public kordal::app::ConfigDialogRunner {
 public:
  ProgramConfigDialogs(wxWindow* frame, kordal::app::ChildWindows& windows, kordal::app::ProjectController& projects,
                       DAQStructure* const& daq)
      : frame_(frame), windows_(windows), projects_(projects), daq_(daq) {}
  int AdvancedConfig(DAQStructure* daq) override {
    AdvancedDAQConfigDlg dialog(frame_, daq);
    return dialog.ShowModal();
  }
  int ConfigureChannels(DAQStructure* daq) override {
    ::ConfigureAnalysisChannels dialog(frame_, daq);
    return dialog.ShowModal();
  }
  int ConfigureRealtime(DAQStructure* daq) override {
    ::ConfigureRealtimeAnalysis dialog(frame_, daq, GetDefaultCycleBufferSize());
    return dialog.ShowModal();
  }
  int ConfigureAnalysis(AnalysisSettings* settings, FileData* live_file) override {
    wxConfigureAnalysisDlg dialog(frame_, settings, live_file);
    // The settings are those the acquisition applies: the title says so, as the engine
    // dialog's names its source.
    const DAQStructure* daq = daq_;
    // The title changes only when live_file belongs to the acquisition's own source. With no DAQ,
    // no source or another file, the dialog keeps the title it was built with.
    if (const DataSource* source = daq ? daq->daq_source : nullptr; source && source->file == live_file)
      dialog.SetTitle(wxString::Format(_("Configure Analysis [%s]"), wxString::FromUTF8(source->display_name)));
    return dialog.ShowModal();
  }
  int ConfigureCAN(DAQStructure* daq) override {
    wxConfigureCANDlg dialog(frame_, daq);
    return dialog.ShowModal();
  }
  int ConfigureFiles(DAQStructure* daq) override {
    // The registry stays open for the dialog's life: its OK writes the format warning's setting.
    const std::shared_ptr<wxConfigBase> registry = kordal::app::OpenRegistry();
    wxConfigureFilesDlg dialog(frame_, daq, kordal::dialogs::kConfigureRecordingMode, registry.get());
    return dialog.ShowModal();
  }
  int EditEngine(DataSource* sources) override {
    AppOptions* options = GetAppOptions();
    EditEngineDlg dialog(frame_, sources, nullptr, options ? &options->engineDatabase : nullptr);
    return dialog.ShowModal();
  }
  std::unique_ptr<kordal::app::LiveModalDialog> TDCDetermination(DAQStructure* daq) override {
    using Held = HeldLiveDialog<TDCDeterminationDlg, kordal::app::LiveModalDialog>;
    // Returned without being shown: running it is left to the caller, and the window lasts until
    // the caller drops the holder.
    return std::make_unique<Held>(new TDCDeterminationDlg(frame_, daq));
  }
  int SyncCheck(DAQStructure* daq) override {
    ::SyncCheck dialog(frame_, daq);
    return dialog.ShowModal();
  }
  void ExportCANDatabase(DAQStructure* daq) override {
    const std::shared_ptr<wxConfigBase> registry = kordal::app::OpenRegistry();
    // The registry is dereferenced for the export below, so without one the command ends before a
    // file is asked for.
    if (!registry) return;
    const std::unique_ptr<kordal::app::ProjectUi> files = kordal::app::MakeProjectUi();
    kordal::app::CANDatabaseExportUi ui;
    // Headless, this answers as if the user had cancelled the file dialog. It captures files by
    // reference, so ui must not be used after this method returns.
    ui.choose = [&](const kordal::app::FileDialogRequest& request) {
      return kordal::gui::IsHeadless() ? std::nullopt : files->ChooseFile(frame_, request, nullptr);
    };
    ui.box = [](const wxString& text) { ShowMessageBox(text, "KordalRT", wxOK | wxICON_ERROR); };
    kordal::app::ExportCANDatabase(daq, *registry, ui);
  }
  bool ConfigureDAQ(DAQStructure* daq) override {
    wxConfigureDAQDlg dialog(frame_, daq, projects_.GetDataSources(), kordal::app::ProgramSetupEnvironment());
    dialog.ShowModal();
    // The answer is whether the set-up changed and not which button closed the dialog, so a change
    // followed by Cancel can still be reported.
    return dialog.SetupChanged();
  }
  std::unique_ptr<kordal::app::CorrectTDCDialog> CorrectTDC(DataSource* sources, DAQStructure* daq) override {
    using Held = HeldLiveDialog<::CorrectTDC, kordal::app::CorrectTDCDialog>;
    return std::make_unique<Held>(new ::CorrectTDC(frame_, sources, daq));
  }
  int ConfigureData(DataSource* sources, int32_t data_set) override {
    // The dialog is given the host's address, so the host is declared first and is destroyed after
    // it.
    ConfigureDataViews host(windows_, projects_);
    ConfigureDataDlg dialog(frame_, sources, &host);
    dialog.SetCurrent(data_set);
    return kordal::gui::IsHeadless() ? kDialogCancel : dialog.ShowModal();
  }
  int ConfigureSimulator(DAQStructure* daq) override {
    SimulatorConfig dialog(frame_, daq);
    return dialog.ShowModal();
  }
  int ConfigureLSLog(DAQStructure* daq) override {
    const std::shared_ptr<wxConfigBase> registry = kordal::app::OpenRegistry();
    wxConfigureLSLog dialog(frame_, daq, registry.get());
    return dialog.ShowModal();
  }

 private:
  wxWindow* frame_;
  kordal::app::ChildWindows& windows_;
  kordal::app::ProjectController& projects_;
  // A reference to the owner's pointer and not a copy of it, so ConfigureAnalysis sees the DAQ
  // that is current when it runs. The owner's pointer must outlive this object.
  DAQStructure* const& daq_;
};

}  // namespace

// What the rules need of the window.
class MainCommands::ConfigHost : public kordal::app::ConfigCommandHost, public kordal::app::VendorSwitchHost {
 public:
  explicit ConfigHost(MainCommands* commands) : frame_(commands), host_(commands->host_) {}

  DAQStructure* Daq() override { return frame_->daq; }
  DataSource* DataSources() override { return frame_->projects_.GetDataSources(); }
  kordal::app::ConfigDialogRunner& Dialogs() override { return *frame_->configDialogs_; }
  bool PauseXCPThread() override { return frame_->runs_.PauseXCPThread(); }
  void UpdateRemote() override { frame_->runs_.UpdateRemote(); }
  void GetRemoteConfig() override { frame_->runs_.GetRemoteConfig(); }
  void Load_Virtual_Engine() override { host_.Load_Virtual_Engine(); }

  // The views and the render tick that redraws them are held while the live file is rebuilt.
  void SuspendUpdates() override {
    // The guard comes first and is added even when there is no main window, so each SuspendUpdates
    // leaves one for ResumeUpdates to remove.
    guards_.push_back(std::make_unique<DisplayUpdateGuard>());
    if (GetMainWindow()) frame_->windows_.PauseRendering(true);
  }
  void ResumeUpdates() override {
    // Undoes SuspendUpdates in reverse: rendering is let go while the guard is still held, and the
    // guard goes last. A call with no matching suspend removes no guard.
    if (GetMainWindow()) frame_->windows_.PauseRendering(false);
    if (!guards_.empty()) guards_.pop_back();
  }
  bool RebuildLiveStructures() override { return kordal::dialogs::RebuildLiveFile(frame_->daq); }
  uint32_t CalculateMaxSampleRate() override { return ::CalculateMaxSampleRate(*frame_->daq); }
  void ClearAllDiagrams() override { frame_->windows_.ClearAllDiagrams(); }
  void UpdateMaxCycles() override { frame_->windows_.UpdateMaxCycles(); }
  void RefreshDiagrams(bool force) override { frame_->windows_.RefreshDiagrams(force); }
  void RefreshInterface() override { frame_->runs_.RefreshInterface(); }
  int ShowMessage(const std::string& text, int style) override {
    // The text is looked up here, so callers pass the untranslated message in UTF-8. One with no
    // entry in the catalogue is shown as it stands.
    const wxString message = wxGetTranslation(wxString::FromUTF8(text));
    // An installed configMessage_ replaces the box, and its return value goes back as the user's
    // answer, so it has to use the same codes as the box.
    if (frame_->configMessage_) return frame_->configMessage_(message, style);
    return ShowMessageBox(message, "KordalRT", style, &frame_->window_);
  }
  int AskQuestion(const std::string& text, int style, const kordal::app::AnswerLabels& labels) override {
    const wxString message = wxGetTranslation(wxString::FromUTF8(text));
    // The replacement is given the text and style but not the button labels, which matter only to
    // the real box below.
    if (frame_->configMessage_) return frame_->configMessage_(message, style);
    const BoxOptions buttons =
        BoxOptions::Labels(wxGetTranslation(labels.yes), wxGetTranslation(labels.no), wxGetTranslation(labels.cancel));
    return ShowMessageBox(message, "KordalRT", style, &frame_->window_, buttons);
  }
  void RescanNIDevices(bool force) override { NIDAQmx_GetInfo(frame_->daq, &frame_->daq->devices, force); }
  DataSource* NewDAQFileDataSource() override { return frame_->projects_.NewDAQFileDataSource(); }
  void BuildCANHardware() override {
    // The drivers may take a while to answer; the CAN layer shows no window of its own.
    wxBusyCursor busy;
    ::BuildCANHardware(frame_->daq);
  }
  void UpdateDeviceSerials() override { ::UpdateDeviceSerials(frame_->daq); }
  // Reads the flag without clearing it, so the answer stays true until other code sets it back to
  // 0.
  bool NIDevicesStale() override { return daq_rebuild_needed.load() != 0; }
  void SetCorrectTDCDialog(kordal::app::CorrectTDCDialog* dialog) override { frame_->windows_.SetCorrectTDCDialog(dialog); }
  void SetTDCDeterminationDialog(kordal::app::LiveModalDialog* dialog) override { frame_->windows_.SetTDCDeterminationDialog(dialog); }
  std::string DAQConfigPath() override {
    const ProgramState* app = GetProgramState();
    return app ? app->daqConfigPath.utf8_string() : std::string();
  }
  void SetRemoteOption(bool remote) override {
    if (AppOptions* options = GetAppOptions()) options->remoteDAQ = remote;
  }

 private:
  // Daq, Dialogs and the other methods go through this pointer at each call, so a daq or dialog
  // runner replaced later is picked up at once. The MainCommands must outlive any use of the host,
  // including through copies of the shared pointer.
  MainCommands* frame_;
  MainCommandsHost& host_;
  std::vector<std::unique_ptr<DisplayUpdateGuard>> guards_;  // one per SuspendUpdates not yet resumed
};

// The event table binds the commands; this makes what they run with.
void MainCommands::BindConfigHandlers() {
  // BindEventTable ends with this call. It overwrites configDialogs_, so a runner given to
  // SetConfigDialogs earlier is lost; set it afterwards.
  configDialogs_ = std::make_unique<ProgramConfigDialogs>(&window_, windows_, projects_, daq);
  configHost_ = std::make_shared<ConfigHost>(this);
}

void MainCommands::SetConfigDialogs(std::unique_ptr<kordal::app::ConfigDialogRunner> dialogs) {
  // Passing null restores the program's own dialogs. configDialogs_ is not left empty this way,
  // which matters because ConfigHost::Dialogs dereferences it.
  configDialogs_ = dialogs ? std::move(dialogs) : std::make_unique<ProgramConfigDialogs>(&window_, windows_, projects_, daq);
}

void MainCommands::OnAdvancedConfigureDAQ(wxCommandEvent&) { kordal::app::AdvancedConfigureDAQ(*configHost_); }
void MainCommands::OnConfigureAnalysisChannels(wxCommandEvent&) { kordal::app::ConfigureAnalysisChannels(*configHost_); }
void MainCommands::OnConfigureRealtimeAnalysis(wxCommandEvent&) { kordal::app::ConfigureRealtimeAnalysis(*configHost_); }
void MainCommands::OnConfigureAnalysis(wxCommandEvent&) { kordal::app::ConfigureAnalysis(*configHost_); }
void MainCommands::OnConfigureCANbus(wxCommandEvent&) { kordal::app::ConfigureCANbus(*configHost_); }
void MainCommands::OnConfigureFile(wxCommandEvent&) { kordal::app::ConfigureFile(*configHost_); }
void MainCommands::OnConfigureDAQCommand(wxCommandEvent&) {
  // Without a DAQ the command ends before the cursor changes. The busy cursor then lasts until the
  // handler returns, as wxBusyCursor restores it in its destructor.
  if (!daq) return;
  wxBusyCursor busy;
  kordal::app::ConfigureDAQCommand(*configHost_);
}
void MainCommands::OnEditEngine(wxCommandEvent&) { kordal::app::EditEngine(*configHost_); }
void MainCommands::OnTDCDetermination(wxCommandEvent&) { kordal::app::TDCDetermination(*configHost_); }
void MainCommands::OnSyncCheck(wxCommandEvent&) { kordal::app::SyncCheck(*configHost_); }
void MainCommands::OnExportCANDatabase(wxCommandEvent&) { kordal::app::ExportCANDatabase(*configHost_); }
void MainCommands::OnScanForHardware(wxCommandEvent&) { kordal::app::ScanForHardware(*configHost_); }
void MainCommands::OnUploadRemoteConfig(wxCommandEvent&) { kordal::app::UploadRemoteConfig(*configHost_); }
void MainCommands::OnCorrectTDC(wxCommandEvent&) { kordal::app::CorrectTDCCommand(*configHost_); }
void MainCommands::OnConfigureData(wxCommandEvent& event) {
  // The event table sends ids 221 to 320 and 1225 here, so the id goes along to tell the rules
  // which entry was chosen.
  kordal::app::ConfigureDataCommand(*configHost_, event.GetId());
}
void MainCommands::OnClearDiagrams(wxCommandEvent&) { kordal::app::ClearAndRefresh(*configHost_); }
void MainCommands::OnCloseAll(wxCommandEvent&) { windows_.CloseTabWindows(nullptr, windows_.GetCurrentTab()); }
void MainCommands::OnConfigureSimulator(wxCommandEvent&) { kordal::app::ConfigureSimulator(*configHost_); }
void MainCommands::OnConfigureLSLogging(wxCommandEvent&) { kordal::app::ConfigureLSLogging(*configHost_); }
void MainCommands::OnStartLSLogging(wxCommandEvent&) { kordal::app::SetLSLogging(*configHost_, LS_LOG_LOGGING); }
void MainCommands::OnStopLSLogging(wxCommandEvent&) { kordal::app::SetLSLogging(*configHost_, LS_LOG_STOPPED); }
void MainCommands::OnForceResync(wxCommandEvent&) { kordal::app::ForceResync(*configHost_); }
void MainCommands::OnHardwareType(wxCommandEvent& event) {
  // Ten ids, 1186 to 1195, share this handler, and the id is what tells the rules which entry was
  // picked.
  kordal::app::RunHardwareTypeCommand(*configHost_, event.GetId());
}

}  // namespace kordal::app
