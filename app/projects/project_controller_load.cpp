// Opening a project: the main window's side of the project reader (project/project_reader.h).
// The reader reads and checks the file; this target applies it: the tab pages once the header
// passed, each data source as its record comes (kept when open, loaded, looked for elsewhere
// or left empty under the project's id), each diagram, data-list and dyno window as its record
// is complete, and at the end the ids, the pending analyses, the removal of the sources the
// project does not name, the page and the cycle. Boxes go through the ProjectUi.
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/notebook.h>

#include <string>
#include <utility>
#include <vector>

#include "app/shared/app_options.h"
#include "app/shared/program_state.h"
#include "app/projects/project_controller.h"
#include "app/shared/startup_settings.h"
#include "daq/daq_structure.h"
#include "diagram/data_source.h"
#include "diagram/plot_list.h"
#include "plot/data_list.h"
#include "plot/plot_window.h"
#include "project/data_sources.h"
#include "project/project_reader.h"
#include "project/unique_id.h"
#include "util/log.h"

namespace kordal::app {

namespace {

constexpr int32_t kUnnamedState = 10;

void Log(const wxString& line) { kordal::log::Entry(line.utf8_string()); }
wxString Utf8(const std::string& text) { return wxString::FromUTF8(text); }

}  // namespace

class ProjectController::ProjectLoad : public kordal::project::ProjectLoadTarget {
 public:
  explicit ProjectLoad(ProjectController& frame) : frame_(frame) {}

  void ApplyHeader(const kordal::project::ProjectHeader& header) override {
    frame_.projectLoadChanged_ = true;
    frame_.host_.SetLinkedXAxes(header.linkedXAxes);
    frame_.host_.StoreCurrentTab(static_cast<int32_t>(header.currentTab));
    frame_.host_.CloseTabWindows(nullptr, -1);
    std::vector<wxString> names;
    for (const std::string& name : header.pageNames) names.push_back(Utf8(name));
    frame_.RebuildPages(names);
    activePage_ = frame_.tabBar && header.activePage < names.size() ? header.activePage : 0;
  }

  void MarkSourcesUnnamed() override {
    const DataSource* own = frame_.daq ? frame_.daq->daq_source : nullptr;
    for (DataSource* s = frame_.dataSources; s; s = s->next) {
      earlier_.emplace_back(s, s->analysis_state);
      s->analysis_state = s == own ? 1 : kUnnamedState;
    }
  }

  void LoadSource(const kordal::project::ProjectSourceRecord& record) override;
  DataSource* Sources() override { return frame_.dataSources; }
  void CreateFrame(const kordal::project::ProjectFrameRecord& record, int version) override;

  bool HasPlotDefaults() override {
    const ProgramState* app = GetProgramState();
    const ProgramFolders folders = app ? app->folders : SystemFolders();
    return wxFileName::FileExists(Utf8(AppDataFolder(folders) + "/plot_defaults.db"));
  }

  void UseLightDefaultStyle() override {
    AppOptions* options = GetAppOptions();
    if (!options) return;
    DiagramStyle& style = options->diagramDefaults.style;
    style.SetWindowBackgroundColour(kWhite);
    style.SetAxisColour(kBlack);
    style.SetPlotBackgroundColour(kWhite);
    style.SetFontColour(kBlack);
    style.SetLegendColour(kBlack);
    TraceStyle trace = style.GetTraceStyle(14);
    trace.line_colour = kBlack;
    style.SetTraceStyle(14, trace);
  }

  void Finish(const kordal::project::ProjectHeader& header) override;

  void Abandon() override {
    // No source keeps the loading-only mark: those still unnamed get their state back.
    for (auto& [source, state] : earlier_)
      if (Contains(source) && source->analysis_state == kUnnamedState) source->analysis_state = state;
  }

 private:
  bool Contains(const DataSource* source) const {
    for (const DataSource* s = frame_.dataSources; s; s = s->next)
      if (s == source) return true;
    return false;
  }
  void AppendEmptySource(const kordal::project::ProjectSourceRecord& record);
  void NormaliseIds();
  void AnalysePending();
  void RemoveUnnamed();

  ProjectController& frame_;
  std::vector<std::pair<DataSource*, int32_t>> earlier_;
  uint32_t activePage_ = 0;
  bool idChanged_ = false;
};

// ---- Data sources ----------------------------------------------------------------------------

void ProjectController::ProjectLoad::LoadSource(const kordal::project::ProjectSourceRecord& record) {
  const wxString file = Utf8(record.fileName), name = Utf8(record.displayName);
  bool kept = false;
  for (DataSource* s = frame_.dataSources; s; s = s->next)
    if (s->unique_id == record.uniqueId) {
      s->analysis_state = 1;
      kept = true;
    }
  if (kept) {
    Log(wxString::Format("Skipping datasource '%s' from '%s' as it is already loaded (0x%08X)", name, file,
                         record.uniqueId));
    return;
  }
  Log(wxString::Format("Loading datasource '%s' from '%s' (0x%08X)", name, file, record.uniqueId));
  DataSource* loaded = frame_.LoadDataFile(file, name, record.format, false, true, true, true);
  if (loaded) {
    // The plots read next look for the id the project stored; the finish gives every source
    // the id of its names and moves the plots along.
    loaded->unique_id = record.uniqueId;
    return;
  }
  const int answer = frame_.projectUi_->Ask(
      &frame_.window_,
      wxString::Format(_("The file '%s' could not be loaded.  Do you want to browse for this elsewhere?"), name),
      "KordalRT", wxYES_NO | wxICON_WARNING);
  if (answer == wxYES && frame_.ReopenDataSource(file, record.uniqueId, record.format)) return;
  AppendEmptySource(record);
}

void ProjectController::ProjectLoad::AppendEmptySource(const kordal::project::ProjectSourceRecord& record) {
  auto* empty = new DataSource;
  empty->file_name = record.fileName;
  empty->display_name = record.displayName;
  empty->analysis_state = 0;
  empty->saved = 1;
  empty->format = record.format;
  empty->output_mask = record.outputMask;
  empty->acquisition = 0;
  empty->unique_id = record.uniqueId;
  kordal::project::AppendDataSource(&frame_.dataSources, empty);
  Log(wxString::Format("Created empty datasource for '%s'", Utf8(record.displayName)));
}

// ---- Windows ---------------------------------------------------------------------------------

void ProjectController::ProjectLoad::CreateFrame(const kordal::project::ProjectFrameRecord& record, int version) {
  frame_.host_.CreateProjectFrame(record, version, frame_.tabBar ? static_cast<int32_t>(record.tab) : 0);
}

// ---- Finish ----------------------------------------------------------------------------------

void ProjectController::ProjectLoad::NormaliseIds() {
  const DataSource* own = frame_.daq ? frame_.daq->daq_source : nullptr;
  for (DataSource* s = frame_.dataSources; s; s = s->next) {
    const uint32_t old_id = s->unique_id;
    // The acquisition's own source keeps its fixed id whatever a reload named it: the live
    // diagrams of every project store that id.
    if (s == own)
      s->unique_id = kAcquisitionSourceId;
    else
      CalcUniqueID(s);
    Log(wxString::Format("%s: Changing all unique ID from %08X to %08X", Utf8(s->display_name), old_id, s->unique_id));
    if (s->unique_id == old_id) continue;
    frame_.host_.ReplaceDataSources(old_id, s->unique_id, s, -1);
    idChanged_ = true;
  }
}

void ProjectController::ProjectLoad::AnalysePending() {
  for (DataSource* s = frame_.dataSources; s; s = s->next) {
    if (s->analysis_state != 2) continue;
    ProgressDialog progress(Utf8(s->display_name), wxEmptyString, 101, frame_.host_.ProgressSink());
    frame_.DoAnalysis(s, &progress);
  }
}

void ProjectController::ProjectLoad::RemoveUnnamed() {
  DataSource* s = frame_.dataSources;
  while (s) {
    DataSource* next = s->next;
    if (s->analysis_state == kUnnamedState) {
      Log(wxString::Format("Deleting datasource %s as it is not in project (0x%08X)", Utf8(s->display_name),
                           s->unique_id));
      kordal::project::DeleteDataSource(&frame_.dataSources, s);
    }
    s = next;
  }
}

void ProjectController::ProjectLoad::Finish(const kordal::project::ProjectHeader& header) {
  NormaliseIds();
  frame_.host_.SetDiagramCounter(header.diagramCounter);
  RenumberDataSources(frame_.dataSources);
  frame_.window_.Layout();
  AnalysePending();
  RemoveUnnamed();
  frame_.host_.UpdateMaxCycles();
  frame_.host_.SetTab(static_cast<int32_t>(activePage_));
  frame_.host_.SetCurrentCycle(header.currentCycle);
  if (idChanged_) frame_.SetModified();
}

// ---- The command's side ------------------------------------------------------------------------

bool ProjectController::LoadProjectFile(const wxString& path, bool show_open_error) {
  ProjectLoad target(*this);
  const kordal::project::ProjectLoadError error = kordal::project::LoadProjectFile(path.utf8_string(), target);
  if (!error) return true;
  using kordal::project::ProjectRefusal;
  if (error.what == ProjectRefusal::kCannotOpen) {
    if (show_open_error)
      projectUi_->Ask(&window_, wxString::Format(_("Could not open project file '%s' for input"), path), "KordalRT",
                      wxOK | wxICON_ERROR);
    host_.RefreshInterface();
    return false;
  }
  if (error.what != ProjectRefusal::kEmpty) {
    // What became of the file ends the box: set aside at start-up, else left as it is.
    const wxString outcome =
        refusedProjectOutcome_ ? refusedProjectOutcome_(error, path) : _("KordalRT left the file as it is.");
    projectUi_->Ask(&window_, ProjectLoadMessage(error, path) + "\n\n" + outcome, "KordalRT",
                    wxOK | ProjectLoadIcon(error));
  }
  return false;
}

}  // namespace kordal::app
