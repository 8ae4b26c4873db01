// The main window's project commands (new, open, close, save, save as, the project history)
// and the saving of a data source under another format. Which file, which version and what
// happens to the window around a load, a save and a close is decided here, and what a project
// file stores of the window (CollectProjectWorkspace); reading and writing the files is the
// ProjectFiles service's (app/projects/project_commands.h).
#include <wx/filehistory.h>
#include <wx/filename.h>
#include <wx/utils.h>

#include <algorithm>
#include <functional>
#include <optional>

#include "app/shared/window_rect.h"
#include "app/shared/program_state.h"
#include "app/projects/project_controller.h"
#include "app/shared/startup_settings.h"
#include "daq/daq_structure.h"
#include "diagram/data_source.h"
#include "diagram/plot_list.h"
#include "plot/data_list.h"
#include "plot/plot_window.h"
#include "project/data_sources.h"
#include "project/unique_id.h"

namespace kordal::app {

namespace {

constexpr int kSaveProjectAsId = 109;
constexpr int kFirstHistoryId = 1126;
constexpr const char* kProjectFolderKey = "Pathnames/Project";
constexpr const char* kSaveAsFolderKey = "Pathnames/SaveAs";
constexpr const char* kHistoryGroup = "Project History";

wxString DocumentsFolder() {
  const ProgramState* app = GetProgramState();
  return wxString::FromUTF8(app ? app->folders.documents : SystemFolders().documents);
}

// "Pathnames/Project", or the documents folder's projects folder, written back when missing.
wxString StoredProjectFolder() {
  auto registry = OpenRegistry();
  wxString folder;
  if (registry->Read(kProjectFolderKey, &folder)) return folder;
  folder = DocumentsFolder() + "/KordalRT/Projects";
  registry->Write(kProjectFolderKey, folder);
  return folder;
}

void RememberFolder(const char* key, const wxString& folder) {
  auto registry = OpenRegistry();
  registry->Write(key, folder);
}

}  // namespace

wxString ProjectController::DataFileFolder(const char* key, const char* fallback) const {
  wxString folder;
  if (OpenRegistry()->Read(key, &folder)) return folder;
  return DocumentsFolder() + fallback;
}

void ProjectController::RememberDataFileFolder(const char* key, const wxString& folder) { RememberFolder(key, folder); }

// ---- Project path and history ----------------------------------------------------------------

wxString ProjectController::GetProjectPath() const {
  const ProgramState* app = GetProgramState();
  return app ? app->projectPath : projectPath_;
}

void ProjectController::SetProjectPath(const wxString& path) {
  if (ProgramState* app = GetProgramState())
    app->projectPath = path;
  else
    projectPath_ = path;
  UpdateTitle();
}

wxFileHistory* ProjectController::GetProjectHistory() const {
  const ProgramState* app = GetProgramState();
  return app ? app->projectHistory : projectHistory_;
}

// ---- Loading and saving ---------------------------------------------------------------------

bool ProjectController::LoadProject(const wxString& path, bool report_errors) {
  projectLoadChanged_ = false;
  return projectFiles_->LoadProject(path, report_errors);
}

bool ProjectController::LoadDefaultProject(const wxString& path) {
  const wxString file = path;
  // A missing or empty file holds nothing to lose: the exit may make the default project there.
  const bool held = wxFileName::FileExists(file) && wxFileName::GetSize(file) != 0;
  refusedProjectOutcome_ = SetAsideRefusedProject;
  const bool loaded = LoadProject(file, false);
  refusedProjectOutcome_ = nullptr;
  if (loaded) return true;
  if (held) SetProjectPath(wxString());
  return false;
}

bool ProjectController::SaveProject(const wxString& path, bool show_errors, uint32_t version) {
  if (!projectFiles_->SaveProject(path, show_errors, version)) return false;
  // The title marks a project whose file does not exist yet.
  UpdateTitle();
  return true;
}

kordal::project::ProjectWorkspace ProjectController::CollectProjectWorkspace() {
  kordal::project::ProjectWorkspace ws;
  const uint32_t pages = GetTabCount();
  const size_t tab_pages = tabBar ? tabBar->GetPageCount() : 0;
  for (uint32_t i = 0; i < pages; ++i)
    ws.page_names.push_back((i < tab_pages ? tabBar->GetPageText(i) : wxString::Format(_("Page %u"), i)).utf8_string());
  const int selection = tabBar ? tabBar->GetSelection() : 0;
  ws.active_page = selection == wxNOT_FOUND ? UINT32_MAX : static_cast<uint32_t>(selection);
  ws.diagram_counter = host_.DiagramCounter();
  ws.main_rect = kordal::app::ToWindowRect(window_.GetRect());
  ws.main_min_width = window_.GetMinSize().x;
  ws.main_min_height = window_.GetMinSize().y;
  ws.main_state = window_.IsMaximized()  ? kordal::project::kWindowMaximised
                  : window_.IsIconized() ? kordal::project::kWindowMinimised
                                         : kordal::project::kWindowNormal;
  ws.linked_x_axes = host_.LinkedXAxes();
  ws.current_cycle = host_.CurrentCycle();
  ws.current_tab = static_cast<uint32_t>(host_.CurrentTab());
  ws.sources = dataSources;
  ws.own_source = daq ? daq->daq_source : nullptr;
  ws.frames = host_.CollectProjectFrames();
  return ws;
}

bool ProjectController::SaveProjectAs() {
  const wxString current = GetProjectPath();
  const wxFileName current_file(current);
  wxString folder = current.empty() ? wxString() : current_file.GetPath();
  if (folder.empty() || !wxDirExists(folder)) folder = StoredProjectFolder();
  FileDialogRequest request{_("Save Project"), folder, current.empty() ? wxString() : current_file.GetFullName(),
                            ProjectSaveWildcard(), true};
  const std::optional<FileChoice> choice = projectUi_->ChooseFile(&window_, request, nullptr);
  if (!choice) return false;
  const uint32_t version = ProjectVersionForFilter(choice->filter);
  RememberFolder(kProjectFolderKey, choice->folder);
  if (!SaveProject(choice->path, true, version)) return false;
  // A file in an older release's format is a copy for that release: the open project stays
  // tied to its own file and keeps its unsaved mark.
  if (version == kCurrentProjectVersion) {
    SetProjectPath(choice->path);
    ClearModified();
  }
  return true;
}

bool ProjectController::SaveCurrentProject() {
  if (!SaveProject(GetProjectPath(), true, kCurrentProjectVersion)) return false;
  ClearModified();
  return true;
}

bool ProjectController::SaveProjectForQuestion() {
  // A project without a file is named first, as the Save Project command does.
  return GetProjectPath().empty() ? SaveProjectAs() : SaveCurrentProject();
}

// ---- Open, close, new ---------------------------------------------------------------------------

void ProjectController::OpenProject() {
  FileDialogRequest request{_("Open Project"), StoredProjectFolder(), wxString(), _("KordalRT Project (*.kpj)|*.kpj"),
                            false};
  const std::optional<FileChoice> choice = projectUi_->ChooseFile(&window_, request, nullptr);
  if (!choice) return;
  // The close answers for itself, so a cancelled question also stops the open of a project
  // that has no file.
  if (!CloseProject() || !GetProjectPath().empty()) return;
  RememberFolder(kProjectFolderKey, choice->folder);
  OpenRecentProject(choice->path);
}

bool ProjectController::OpenRecentProject(const wxString& path) {
  const bool was_bulk = host_.SetResettingWindows(true);
  const bool loaded = LoadProject(path, true);
  if (loaded) {
    SetProjectPath(path);
    if (wxFileHistory* history = GetProjectHistory()) {
      history->AddFileToHistory(path);
      auto registry = OpenRegistry();
      SaveFileHistory(history, registry.get(), kHistoryGroup);
    }
    host_.UpdateTab();
    host_.UpdateToolbarState();
    // The display tick must not run inside the load: it would draw windows half made.
    host_.PauseRendering(true);
    wxSafeYield(&window_, true);
    host_.PauseRendering(false);
    ClearModified();
  } else if (ProjectLoadChangedWorkspace()) {
    // Part of the refused file is in the workspace now: under the old project's name the
    // next save would write that mix over it.
    SetProjectPath(wxString());
  }
  host_.SetResettingWindows(was_bulk);
  if (!was_bulk) host_.ClearAllDiagrams();
  return loaded;
}

bool ProjectController::CloseProject() {
  if (AskSaveProject() == kAnswerCancel) return false;
  const bool was_bulk = host_.SetResettingWindows(true);
  // The sources go first: a Cancel in their save questions leaves the project open.
  if (!RemoveAllDataSources()) {
    host_.SetResettingWindows(was_bulk);
    if (!was_bulk) host_.ClearAllDiagrams();
    return false;
  }
  ResetProjectWindows();
  SetProjectPath(wxString());
  host_.SetDiagramCounter(0);
  ClearModified();
  host_.SetResettingWindows(was_bulk);
  if (!was_bulk) host_.ClearAllDiagrams();
  return true;
}

void ProjectController::NewProject() {
  if (!CloseProject()) return;
  if (GetProjectPath().empty()) SaveProjectAs();
}

// ---- Command handlers -------------------------------------------------------------------------

void ProjectController::OnNewProject(wxCommandEvent&) { NewProject(); }
void ProjectController::OnOpenProject(wxCommandEvent&) { OpenProject(); }
void ProjectController::OnCloseProject(wxCommandEvent&) { CloseProject(); }

void ProjectController::OnSaveProject(wxCommandEvent& event) {
  if (event.GetId() != kSaveProjectAsId && !GetProjectPath().empty())
    SaveCurrentProject();
  else
    SaveProjectAs();
}

void ProjectController::OnSaveAcquisitionAs(wxCommandEvent& event) {
  ExportDataSource(daq ? daq->daq_source : nullptr, event.GetId());
}

void ProjectController::OnRecentProject(wxCommandEvent& event) {
  wxFileHistory* history = GetProjectHistory();
  const int entry = event.GetId() - kFirstHistoryId;
  if (!history || entry < 0 || static_cast<size_t>(entry) >= history->GetCount()) return;
  const wxString path = history->GetHistoryFile(entry);
  // Windows of every page count, shown or not: the changes of a hidden page are lost too.
  if (host_.CountTabWindows(-1) > 0 && modified) {
    const int answer = projectUi_->Ask(
        &window_, _("Do you want to save the current project?  Any changes made will otherwise be lost"), _("KordalRT"),
        wxYES_NO | wxCANCEL | wxICON_QUESTION);
    if (answer == wxCANCEL) return;
    if (answer == wxYES) {
      if (!SaveProjectForQuestion()) return;
      if (!GetProjectPath().empty()) {
        history->AddFileToHistory(GetProjectPath());
        auto registry = OpenRegistry();
        SaveFileHistory(history, registry.get(), kHistoryGroup);
      }
    }
  }
  OpenRecentProject(path);
}

// ---- Saving a data source under another format ----------------------------------------------

void ProjectController::ExportDataSource(DataSource* source, int command_id) {
  if (!source || !source->file || !source->analysis) return;
  auto written_as_ifile = [this](uint32_t id) {
    return std::find(ifileWritten_.begin(), ifileWritten_.end(), id) != ifileWritten_.end();
  };
  // Saved straight away only to a file that was written as an I-File: a file exported as
  // CSV or MATLAB is not overwritten with another format without asking.
  if (command_id == 106 && source->saved && written_as_ifile(source->unique_id)) {
    SaveDataSource(source, wxString::FromUTF8(source->file_name), kFormatIFile);
    return;
  }
  const std::optional<ExportList> list = ExportListFor(command_id);
  if (!list) {
    projectUi_->Ask(&window_, _("Unexpected Save Id"), "KordalRT", wxOK | wxICON_WARNING);
    return;
  }

  const wxFileName current(wxString::FromUTF8(source->file_name));
  wxString folder = current.GetPath();
  if (folder.empty() || !wxDirExists(folder)) {
    auto registry = OpenRegistry();
    if (!registry->Read(kSaveAsFolderKey, &folder)) folder = DocumentsFolder() + "/KordalRT";
  }
  source->output_mask = list->preset;
  // The first type shown applies its preset.
  ExportOptions options = ExportOptionsForType(0);
  FileDialogRequest request{_("Save As"), folder, current.GetFullName(), list->wildcard, true};
  request.formats = list->codes;
  const std::optional<FileChoice> choice =
      projectUi_->ChooseFile(&window_, request, list->options ? &options : nullptr);
  if (!choice) return;

  RememberFolder(kSaveAsFolderKey, choice->folder);
  const uint32_t preset = source->output_mask;
  const int filter = choice->filter < 0 || choice->filter >= static_cast<int>(list->codes.size()) ? 0 : choice->filter;
  const int32_t format = list->codes[static_cast<size_t>(filter)];
  if (list->options) source->output_mask = ExportOptionBits(options);
  if (source->output_mask != 0 && SaveDataSource(source, choice->path, format)) {
    // The source takes its new name and id only once the file holds it, so a failed write
    // leaves projects and diagrams referring to what is really on disk.
    source->file_name = choice->path.utf8_string();
    // The acquisition's own source keeps its fixed id, which its live diagrams store.
    if (!daq || source != daq->daq_source) CalcUniqueID(source);
    ifileWritten_.erase(std::remove(ifileWritten_.begin(), ifileWritten_.end(), source->unique_id),
                        ifileWritten_.end());
    if (format == kFormatIFile) ifileWritten_.push_back(source->unique_id);
  }
  source->output_mask = preset;
}

// ---- New Diagram ------------------------------------------------------------------------------

void ProjectController::NewDiagram() {
  bool created = false;
  if (dataSources) {
    ChannelSelectionRequest request;
    request.sources = dataSources;
    request.clockType = daq ? static_cast<int>(daq->clock_type) : 1;
    request.daq = daq;
    std::optional<ChannelSelection> selection = projectUi_->SelectChannels(&window_, request);
    if (selection && selection->plots) {
      if (selection->dataList)
        created = host_.NewDataListFrame(selection->plots) != nullptr;
      else
        created = host_.NewDiagramFrame(selection->plots) != nullptr;
    }
    if (selection) FreePlotList(&selection->plots);
  }
  host_.RefreshRunButtons();
  host_.UpdateToolbarState();
  if (created) SetModified();
}

void ProjectController::OnNewDiagram(wxCommandEvent&) { NewDiagram(); }

void ProjectController::ResetProjectWindows() {
  const bool was_resetting = host_.SetResettingWindows(true);
  if (ProgramState* app = GetProgramState()) app->projectPath.clear();
  UpdateTitle();
  host_.CloseTabWindows(nullptr, -1);
  host_.PauseRendering(true);
  wxSafeYield(nullptr, false);
  host_.PauseRendering(false);
  if (tabBar) {
    tabBar->DeleteAllPages();
    tabPageCounter = 0;
    tabBar->Hide();
  }
  window_.Layout();
  host_.SetResettingWindows(was_resetting);
}

}  // namespace kordal::app
