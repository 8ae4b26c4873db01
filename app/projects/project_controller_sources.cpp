// The main window's data sources: loading a data file, the lookup of the n-th source the
// commands name, deletion, the offline analysis of a source with its progress in the status
// bar, and the Recalculate commands.
#include <wx/intl.h>

#include "app/shared/app_options.h"
#include "app/shared/display_update_guard.h"
#include "app/shared/gui_run_state.h"
#include "app/shared/program_state.h"
#include "app/projects/project_controller.h"
#include "daq/daq_structure.h"
#include "diagram/data_source.h"
#include "project/data_file_loader.h"
#include "project/data_sources.h"
#include "project/offline_analysis.h"
#include "util/gui/messages.h"
#include "util/log.h"

namespace kordal::app {

namespace {

// The status-bar reporter of a long operation, as the analysis sees it.
class ProgressAdapter : public kordal::project::AnalysisProgressSink {
 public:
  explicit ProgressAdapter(ProgressDialog* progress) : progress_(progress) {}
  bool Update(int percent, const std::string& message) override {
    return progress_->Update(percent, wxString::FromUTF8(message));
  }

 private:
  ProgressDialog* progress_;
};

std::string Translate(const char* text) { return wxGetTranslation(wxString::FromUTF8(text)).utf8_string(); }

}  // namespace

DataSource* ProjectController::CreateDAQDataSource() {
  DataSource* source = host_.NewAcquisitionSource();
  if (!source) return nullptr;
  kordal::project::AppendDataSource(&dataSources, source);
  return source;
}

DataSource* ProjectController::NewDAQFileDataSource() { return host_.NewAcquisitionSource(); }

DataSource* ProjectController::FindDataSource(int32_t n) const {
  return kordal::project::FindDataSource(dataSources, daq ? daq->daq_source : nullptr, n);
}

void ProjectController::DeleteDataSource(DataSource* source) {
  if (!source || (daq && source == daq->daq_source)) return;
  const wxString line =
      wxString::Format("Deleting datasource %s (0x%08X)", wxString::FromUTF8(source->display_name), source->unique_id);
  if (kordal::project::DeleteDataSource(&dataSources, source)) kordal::log::Entry(line.utf8_string());
}

void ProjectController::AnalyseDataSource(DataSource* source, ProgressDialog* progress, bool configure_only) {
  ProgressAdapter adapter(progress);
  kordal::project::AnalyseDataSource(source, AnalysisContext(progress ? &adapter : nullptr), configure_only);
}

void ProjectController::DoAnalysis(DataSource* source, ProgressDialog* progress) {
  ProgressAdapter adapter(progress);
  kordal::project::DoAnalysis(source, AnalysisContext(progress ? &adapter : nullptr));
}

DataSource* ProjectController::LoadDataFile(const wxString& file_name, const wxString& display_name, int format,
                                            bool into_acquisition, bool add_to_list, bool quiet, bool configure_only) {
  if (into_acquisition && RefuseWhileAcquiring()) return nullptr;
  ProgressDialog progress(display_name, wxEmptyString, 101, host_.ProgressSink());
  ProgressAdapter adapter(&progress);
  kordal::project::DataFileLoadContext context;
  context.analysis = AnalysisContext(&adapter);
  context.list = &dataSources;
  const AppOptions* options = GetAppOptions();
  context.analyseLoadedData = !options || options->analyseLoadedData;
  context.warn = [this](const std::string& message, const std::string& caption) {
    projectUi_->Ask(&window_, wxString::FromUTF8(message), wxString::FromUTF8(caption), wxOK | wxICON_WARNING);
  };
  context.pauseXCP = [this] { return host_.PauseXCPThread(); };
  context.withDisplayHeld = [](const std::function<void()>& work) {
    DisplayUpdateGuard held;
    work();
  };
  context.refreshViews = [this] { host_.ClearAllDiagrams(); };
  context.setModified = [this] { SetModified(); };

  kordal::project::DataFileLoadRequest request;
  request.path = file_name.utf8_string();
  request.displayName = display_name.utf8_string();
  request.format = format;
  request.intoAcquisition = into_acquisition;
  request.append = add_to_list;
  request.quiet = quiet;
  request.configureOnly = configure_only;
  const kordal::project::DataFileLoadResult loaded = kordal::project::LoadDataFile(request, context);
  if (!loaded.source) return nullptr;

  host_.UpdateMaxCycles();
  host_.RefreshDiagrams(false);
  host_.UpdateToolbarState();
  // Only a page that shows the file follows it to its last cycle: another page keeps the cycle
  // of the sources it shows, within their cycles.
  if (loaded.placed && loaded.crankAngle && loaded.cycles > 0 && host_.PageCounts(loaded.source) &&
      host_.CurrentCycle() >= loaded.cycles)
    host_.SetCurrentCycle(loaded.cycles - 1);
  return loaded.source;
}

kordal::project::OfflineAnalysisContext ProjectController::AnalysisContext(
    kordal::project::AnalysisProgressSink* progress) {
  kordal::project::OfflineAnalysisContext context;
  context.daq = daq;
  context.progress = progress;
  context.applicationProgress = [this](int percent) { host_.SetApplicationProgress(percent); };
  context.translate = Translate;
  context.processors = analysisProcessors_;
  return context;
}

bool ProjectController::AcquisitionRuns() const {
  const int32_t state = host_.RunState();
  return state == kRunStarting || state == kRunOnline || state == kRunStopping;
}

bool ProjectController::RefuseWhileAcquiring() {
  if (!AcquisitionRuns()) return false;
  projectUi_->Ask(&window_, _("The acquisition is online: go offline before reloading an acquisition"), "KordalRT",
                  wxOK | wxICON_WARNING);
  return true;
}

RecalculationOutcome ProjectController::RecalculateDataSource(DataSource* source, const wxString& title) {
  // The live file belongs to the acquisition's threads while a run goes on.
  if (AcquisitionRuns() && daq && source == daq->daq_source) return RecalculationOutcome::kAcquisitionRuns;
  if (!source->file) return RecalculationOutcome::kNotLoaded;
  ProgressDialog progress(title, wxEmptyString, 101, host_.ProgressSink());
  AnalyseDataSource(source, &progress, false);
  return source->analysis_state == 3 ? RecalculationOutcome::kRecalculated : RecalculationOutcome::kNotFinished;
}

// ---- The Data and Analysis menus' commands ----------------------------------------------------

// The window's own operations behind the commands.
class ProjectController::SourceOperations : public DataMenuOperations {
 public:
  explicit SourceOperations(ProjectController* frame) : frame_(frame) {}
  std::vector<DataSource*> Sources() override {
    std::vector<DataSource*> sources;
    for (DataSource* s = frame_->dataSources; s; s = s->next) sources.push_back(s);
    return sources;
  }
  DataSource* OwnSource() override { return frame_->daq ? frame_->daq->daq_source : nullptr; }
  void Close(int32_t n) override { frame_->CloseDataSource(n); }
  void Reload(int32_t n) override { frame_->ReloadDataSource(n); }
  void Replace(int32_t n) override { frame_->ReplaceDataFile(n); }
  bool Remove(int32_t n, bool ask) override { return frame_->RemoveDataSource(n, !ask); }
  bool RemoveAll() override { return frame_->RemoveAllDataSources(); }
  void Export(DataSource* source, int command_id) override { frame_->ExportDataSource(source, command_id); }
  DataSaveAnswer AskSave(DataSource* source) override { return frame_->AskSaveChangedSource(source); }
  void ReleaseData(DataSource* source) override { kordal::project::ReleaseDataSourceData(source); }
  RecalculationOutcome Analyse(DataSource* source, const wxString& title) override {
    return frame_->RecalculateDataSource(source, title);
  }
  int Ask(const wxString& message, const wxString& caption, int style) override {
    return frame_->projectUi_->Ask(nullptr, message, caption, style);
  }
  void Tell(const wxString& message, int icon) override { wxUserMessageBox(message, icon); }
  void HoldViews(bool hold) override {
    if (hold)
      guards_.push_back(std::make_unique<DisplayUpdateGuard>());
    else if (!guards_.empty())
      guards_.pop_back();
  }
  void ClearAllDiagrams() override { frame_->host_.ClearAllDiagrams(); }
  void RefreshDiagrams() override {
    frame_->host_.UpdateMaxCycles();
    frame_->host_.RefreshDiagrams(false);
  }
  void SetModified() override { frame_->SetModified(); }

 private:
  ProjectController* frame_;
  std::vector<std::unique_ptr<DisplayUpdateGuard>> guards_;
};

void ProjectController::RunSourceCommand(const wxCommandEvent& event) {
  if (!sourceOperations_) sourceOperations_ = std::make_unique<SourceOperations>(this);
  RunDataSourceCommand(*sourceOperations_, event.GetId());
}

void ProjectController::OnCloseAllFiles(wxCommandEvent& event) { RunSourceCommand(event); }
void ProjectController::OnCloseFile(wxCommandEvent& event) { RunSourceCommand(event); }
void ProjectController::OnRecalculate(wxCommandEvent& event) { RunSourceCommand(event); }
void ProjectController::OnReloadAllFiles(wxCommandEvent& event) { RunSourceCommand(event); }
void ProjectController::OnReloadClosedFiles(wxCommandEvent& event) { RunSourceCommand(event); }
void ProjectController::OnReloadFile(wxCommandEvent& event) { RunSourceCommand(event); }
void ProjectController::OnReplaceFile(wxCommandEvent& event) { RunSourceCommand(event); }
void ProjectController::OnExportData(wxCommandEvent& event) { RunSourceCommand(event); }
void ProjectController::OnRemoveFile(wxCommandEvent& event) { RunSourceCommand(event); }
void ProjectController::OnInertCommand(wxCommandEvent&) {}

void ProjectController::ReleaseDataSources(bool free) {
  if (!free) {
    dataSources = nullptr;
    return;
  }
  if (daq) daq->daq_source = nullptr;
  while (DataSource* source = dataSources) {
    dataSources = source->next;
    kordal::project::FreeDataSource(source);
  }
}

}  // namespace kordal::app
