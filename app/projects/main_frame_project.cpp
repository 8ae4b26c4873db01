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

#include "app/shared/program_state.h"
#include "app/main_frame.h"
#include "app/shared/startup_settings.h"
#include "diagram/data_source.h"
#include "diagram/plot_list.h"
#include "plot/data_list.h"
#include "plot/plot_window.h"
#include "project/data_sources.h"
#include "project/unique_id.h"

namespace {

constexpr int kSaveProjectAsId = 109;
constexpr int kFirstHistoryId = 1126;
constexpr const char* kProjectFolderKey = "Pathnames/Project";
constexpr const char* kSaveAsFolderKey = "Pathnames/SaveAs";
constexpr const char* kHistoryGroup = "Project History";

wxString DocumentsFolder() {
  const ProgramState* app = GetProgramState();
  return wxString::FromUTF8(app ? app->folders.documents : kordal::app::SystemFolders().documents);
}

// "Pathnames/Project", or the documents folder's projects folder, written back when missing.
wxString StoredProjectFolder() {
  auto registry = kordal::app::OpenRegistry();
  wxString folder;
  if (registry->Read(kProjectFolderKey, &folder)) return folder;
  folder = DocumentsFolder() + "/KordalRT/Projects";
  registry->Write(kProjectFolderKey, folder);
  return folder;
}

void RememberFolder(const char* key, const wxString& folder) {
  auto registry = kordal::app::OpenRegistry();
  registry->Write(key, folder);
}

kordal::project::WindowRect ToWindowRect(const wxRect& r) { return {r.width, r.height, r.x, r.y}; }

}  // namespace

wxString MainFrame::DataFileFolder(const char* key, const char* fallback) const {
  wxString folder;
  if (kordal::app::OpenRegistry()->Read(key, &folder)) return folder;
  return DocumentsFolder() + fallback;
}

void MainFrame::RememberDataFileFolder(const char* key, const wxString& folder) { RememberFolder(key, folder); }

// ---- Project path and history ----------------------------------------------------------------

wxString MainFrame::GetProjectPath() const {
  const ProgramState* app = GetProgramState();
  return app ? app->projectPath : projectPath_;
}

void MainFrame::SetProjectPath(const wxString& path) {
  if (ProgramState* app = GetProgramState())
    app->projectPath = path;
  else
    projectPath_ = path;
  UpdateTitle();
}

wxFileHistory* MainFrame::GetProjectHistory() const {
  const ProgramState* app = GetProgramState();
  return app ? app->projectHistory : projectHistory_;
}

// ---- Loading and saving ---------------------------------------------------------------------

bool MainFrame::LoadProject(const wxString& path, bool report_errors) {
  projectLoadChanged_ = false;
  return projectFiles_->LoadProject(path, report_errors);
}

bool MainFrame::LoadDefaultProject(const wxString& path) {
  const wxString file = path;
  // A missing or empty file holds nothing to lose: the exit may make the default project there.
  const bool held = wxFileName::FileExists(file) && wxFileName::GetSize(file) != 0;
  refusedProjectOutcome_ = kordal::app::SetAsideRefusedProject;
  const bool loaded = LoadProject(file, false);
  refusedProjectOutcome_ = nullptr;
  if (loaded) return true;
  if (held) SetProjectPath(wxString());
  return false;
}

bool MainFrame::SaveProject(const wxString& path, bool show_errors, uint32_t version) {
  if (!projectFiles_->SaveProject(path, show_errors, version)) return false;
  // The title marks a project whose file does not exist yet.
  UpdateTitle();
  return true;
}

kordal::project::ProjectWorkspace MainFrame::CollectProjectWorkspace() {
  kordal::project::ProjectWorkspace ws;
  const uint32_t pages = GetTabCount();
  const size_t tab_pages = tabBar ? tabBar->GetPageCount() : 0;
  for (uint32_t i = 0; i < pages; ++i)
    ws.page_names.push_back((i < tab_pages ? tabBar->GetPageText(i) : wxString::Format(_("Page %u"), i)).utf8_string());
  const int selection = tabBar ? tabBar->GetSelection() : 0;
  ws.active_page = selection == wxNOT_FOUND ? UINT32_MAX : static_cast<uint32_t>(selection);
  ws.diagram_counter = diagramCounter;
  ws.main_rect = ToWindowRect(GetRect());
  ws.main_min_width = GetMinSize().x;
  ws.main_min_height = GetMinSize().y;
  ws.main_state = IsMaximized()  ? kordal::project::kWindowMaximised
                  : IsIconized() ? kordal::project::kWindowMinimised
                                 : kordal::project::kWindowNormal;
  ws.linked_x_axes = linkedXAxes;
  ws.current_cycle = GetCurrentCycle();
  ws.current_tab = static_cast<uint32_t>(currentTab);
  ws.sources = dataSources;
  ws.own_source = daq ? daq->daq_source : nullptr;
  ws.frames = CollectProjectFrames();
  return ws;
}

bool MainFrame::SaveProjectAs() {
  const wxString current = GetProjectPath();
  const wxFileName current_file(current);
  wxString folder = current.empty() ? wxString() : current_file.GetPath();
  if (folder.empty() || !wxDirExists(folder)) folder = StoredProjectFolder();
  kordal::app::FileDialogRequest request{_("Save Project"), folder,
                                         current.empty() ? wxString() : current_file.GetFullName(),
                                         kordal::app::ProjectSaveWildcard(), true};
  const std::optional<kordal::app::FileChoice> choice = projectUi_->ChooseFile(this, request, nullptr);
  if (!choice) return false;
  const uint32_t version = kordal::app::ProjectVersionForFilter(choice->filter);
  RememberFolder(kProjectFolderKey, choice->folder);
  if (!SaveProject(choice->path, true, version)) return false;
  // A file in an older release's format is a copy for that release: the open project stays
  // tied to its own file and keeps its unsaved mark.
  if (version == kordal::app::kCurrentProjectVersion) {
    SetProjectPath(choice->path);
    ClearModified();
  }
  return true;
}

bool MainFrame::SaveCurrentProject() {
  if (!SaveProject(GetProjectPath(), true, kordal::app::kCurrentProjectVersion)) return false;
  ClearModified();
  return true;
}

bool MainFrame::SaveProjectForQuestion() {
  // A project without a file is named first, as the Save Project command does.
  return GetProjectPath().empty() ? SaveProjectAs() : SaveCurrentProject();
}

// ---- Open, close, new ---------------------------------------------------------------------------

void MainFrame::OpenProject() {
  kordal::app::FileDialogRequest request{_("Open Project"), StoredProjectFolder(), wxString(),
                                         _("KordalRT Project (*.kpj)|*.kpj"), false};
  const std::optional<kordal::app::FileChoice> choice = projectUi_->ChooseFile(this, request, nullptr);
  if (!choice) return;
  // The close answers for itself, so a cancelled question also stops the open of a project
  // that has no file.
  if (!CloseProject() || !GetProjectPath().empty()) return;
  RememberFolder(kProjectFolderKey, choice->folder);
  OpenRecentProject(choice->path);
}

bool MainFrame::OpenRecentProject(const wxString& path) {
  const bool was_bulk = resettingWindows;
  resettingWindows = true;
  const bool loaded = LoadProject(path, true);
  if (loaded) {
    SetProjectPath(path);
    if (wxFileHistory* history = GetProjectHistory()) {
      history->AddFileToHistory(path);
      auto registry = kordal::app::OpenRegistry();
      SaveFileHistory(history, registry.get(), kHistoryGroup);
    }
    UpdateTab();
    UpdateToolbarState();
    // The display tick must not run inside the load: it would draw windows half made.
    if (renderTimer) ++renderTimer->pauseCounter;
    wxSafeYield(this, true);
    if (renderTimer && renderTimer->pauseCounter > 0) --renderTimer->pauseCounter;
    ClearModified();
  } else if (ProjectLoadChangedWorkspace()) {
    // Part of the refused file is in the workspace now: under the old project's name the
    // next save would write that mix over it.
    SetProjectPath(wxString());
  }
  resettingWindows = was_bulk;
  if (!was_bulk) ClearAllDiagrams();
  return loaded;
}

bool MainFrame::CloseProject() {
  if (AskSaveProject() == kordal::app::kAnswerCancel) return false;
  const bool was_bulk = resettingWindows;
  resettingWindows = true;
  // The sources go first: a Cancel in their save questions leaves the project open.
  if (!RemoveAllDataSources()) {
    resettingWindows = was_bulk;
    if (!was_bulk) ClearAllDiagrams();
    return false;
  }
  ResetProjectWindows();
  SetProjectPath(wxString());
  diagramCounter = 0;
  ClearModified();
  resettingWindows = was_bulk;
  if (!was_bulk) ClearAllDiagrams();
  return true;
}

void MainFrame::NewProject() {
  if (!CloseProject()) return;
  if (GetProjectPath().empty()) SaveProjectAs();
}

// ---- Command handlers -------------------------------------------------------------------------

void MainFrame::OnNewProject(wxCommandEvent&) { NewProject(); }
void MainFrame::OnOpenProject(wxCommandEvent&) { OpenProject(); }
void MainFrame::OnCloseProject(wxCommandEvent&) { CloseProject(); }

void MainFrame::OnSaveProject(wxCommandEvent& event) {
  if (event.GetId() != kSaveProjectAsId && !GetProjectPath().empty())
    SaveCurrentProject();
  else
    SaveProjectAs();
}

void MainFrame::OnSaveAcquisitionAs(wxCommandEvent& event) {
  ExportDataSource(daq ? daq->daq_source : nullptr, event.GetId());
}

void MainFrame::OnRecentProject(wxCommandEvent& event) {
  wxFileHistory* history = GetProjectHistory();
  const int entry = event.GetId() - kFirstHistoryId;
  if (!history || entry < 0 || static_cast<size_t>(entry) >= history->GetCount()) return;
  const wxString path = history->GetHistoryFile(entry);
  // Windows of every page count, shown or not: the changes of a hidden page are lost too.
  if (!TabWindows(-1).empty() && modified) {
    const int answer =
        projectUi_->Ask(this, _("Do you want to save the current project?  Any changes made will otherwise be lost"),
                        _("KordalRT"), wxYES_NO | wxCANCEL | wxICON_QUESTION);
    if (answer == wxCANCEL) return;
    if (answer == wxYES) {
      if (!SaveProjectForQuestion()) return;
      if (!GetProjectPath().empty()) {
        history->AddFileToHistory(GetProjectPath());
        auto registry = kordal::app::OpenRegistry();
        SaveFileHistory(history, registry.get(), kHistoryGroup);
      }
    }
  }
  OpenRecentProject(path);
}

// ---- Saving a data source under another format ----------------------------------------------

void MainFrame::ExportDataSource(DataSource* source, int command_id) {
  if (!source || !source->file || !source->analysis) return;
  auto written_as_ifile = [this](uint32_t id) {
    return std::find(ifileWritten_.begin(), ifileWritten_.end(), id) != ifileWritten_.end();
  };
  // Saved straight away only to a file that was written as an I-File: a file exported as
  // CSV or MATLAB is not overwritten with another format without asking.
  if (command_id == 106 && source->saved && written_as_ifile(source->unique_id)) {
    SaveDataSource(source, wxString::FromUTF8(source->file_name), kordal::app::kFormatIFile);
    return;
  }
  const std::optional<kordal::app::ExportList> list = kordal::app::ExportListFor(command_id);
  if (!list) {
    projectUi_->Ask(this, _("Unexpected Save Id"), "KordalRT", wxOK | wxICON_WARNING);
    return;
  }

  const wxFileName current(wxString::FromUTF8(source->file_name));
  wxString folder = current.GetPath();
  if (folder.empty() || !wxDirExists(folder)) {
    auto registry = kordal::app::OpenRegistry();
    if (!registry->Read(kSaveAsFolderKey, &folder)) folder = DocumentsFolder() + "/KordalRT";
  }
  source->output_mask = list->preset;
  // The first type shown applies its preset.
  kordal::app::ExportOptions options = kordal::app::ExportOptionsForType(0);
  kordal::app::FileDialogRequest request{_("Save As"), folder, current.GetFullName(), list->wildcard, true};
  request.formats = list->codes;
  const std::optional<kordal::app::FileChoice> choice =
      projectUi_->ChooseFile(this, request, list->options ? &options : nullptr);
  if (!choice) return;

  RememberFolder(kSaveAsFolderKey, choice->folder);
  const uint32_t preset = source->output_mask;
  const int filter = choice->filter < 0 || choice->filter >= static_cast<int>(list->codes.size()) ? 0 : choice->filter;
  const int32_t format = list->codes[static_cast<size_t>(filter)];
  if (list->options) source->output_mask = kordal::app::ExportOptionBits(options);
  if (source->output_mask != 0 && SaveDataSource(source, choice->path, format)) {
    // The source takes its new name and id only once the file holds it, so a failed write
    // leaves projects and diagrams referring to what is really on disk.
    source->file_name = choice->path.utf8_string();
    // The acquisition's own source keeps its fixed id, which its live diagrams store.
    if (!daq || source != daq->daq_source) CalcUniqueID(source);
    ifileWritten_.erase(std::remove(ifileWritten_.begin(), ifileWritten_.end(), source->unique_id),
                        ifileWritten_.end());
    if (format == kordal::app::kFormatIFile) ifileWritten_.push_back(source->unique_id);
  }
  source->output_mask = preset;
}

// ---- New Diagram ------------------------------------------------------------------------------

void MainFrame::NewDiagram() {
  bool created = false;
  if (dataSources) {
    kordal::app::ChannelSelectionRequest request;
    request.sources = dataSources;
    request.clockType = daq ? static_cast<int>(daq->clock_type) : 1;
    request.daq = daq;
    std::optional<kordal::app::ChannelSelection> selection = projectUi_->SelectChannels(this, request);
    if (selection && selection->plots) {
      if (selection->dataList)
        created = NewDataListFrame(selection->plots) != nullptr;
      else
        created = NewDiagramFrame(selection->plots) != nullptr;
    }
    if (selection) FreePlotList(&selection->plots);
  }
  Runs().SetRunButtons(Runs().GetGuiRunState());
  UpdateToolbarState();
  if (created) SetModified();
}

void MainFrame::OnNewDiagram(wxCommandEvent&) { NewDiagram(); }

void MainFrame::ResetProjectWindows() {
  const bool was_resetting = resettingWindows;
  resettingWindows = true;
  if (ProgramState* app = GetProgramState()) app->projectPath.clear();
  UpdateTitle();
  CloseTabWindows(nullptr, -1);
  if (renderTimer) ++renderTimer->pauseCounter;
  wxSafeYield(nullptr, false);
  if (renderTimer && renderTimer->pauseCounter > 0) --renderTimer->pauseCounter;
  if (tabBar) {
    tabBar->DeleteAllPages();
    tabPageCounter = 0;
    tabBar->Hide();
  }
  Layout();
  resettingWindows = was_resetting;
}
