#pragma once
// ProjectController: the main window's project and its data sources. It keeps the list of
// open data sources, the project's file, history and modified mark (the window's title), the
// tab bar with its page menu and tab drag, the project commands with their load and save, the
// Save All and settings upload, and the operations of the Data and Analysis menus on the
// sources. The rules without the window are app/projects/project_commands.h,
// data_source_commands.h, data_menu_commands.h, window_layout.h and settings_save.h.
//
// The window makes it in its constructor with the window (the dialogs' parent and the tab
// bar's), its DAQStructure pointer (read through: the close releases it) and a host. GUI thread.
#include <wx/event.h>
#include <wx/eventfilter.h>
#include <wx/frame.h>
#include <wx/notebook.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/projects/data_menu_commands.h"
#include "app/projects/data_source_commands.h"
#include "app/projects/project_commands.h"
#include "app/projects/project_controller_host.h"
#include "app/projects/settings_save.h"
#include "app/projects/window_layout.h"
#include "project/offline_analysis.h"
#include "util/gui/progress.h"

class wxFileHistory;
struct DAQStructure;
struct DataSource;

namespace kordal::app {

class ProjectController {
 public:
  ProjectController(wxFrame& window, DAQStructure* const& daq, ProjectControllerHost& host);
  ~ProjectController();

  // The hidden, pageless tab bar under the client area; the window lays it out.
  wxNotebook* CreateTabBar();
  // Binds the tab bar's mouse handlers.
  void BindTabBar();

  // Acquisition data sources.
  DataSource* CreateDAQDataSource();
  DataSource* NewDAQFileDataSource();
  DataSource* GetDataSources() const { return dataSources; }
  // The close lets go of the list: it frees every source (and the acquisition forgets its
  // own) with `free`, else only forgets them.
  void ReleaseDataSources(bool free);

  bool LoadProject(const wxString& path, bool report_errors);
  // Start-up's load of the default project: a file there that was refused is not this
  // workspace's, so the workspace loses the name (the first save would write over the file
  // what could not be read from it). A file refused as damaged is also set aside as
  // "<name>.unreadable" (kordal::app::SetAsideRefusedProject), so that the next start does not
  // meet it again, and its box says so. False when the load failed.
  bool LoadDefaultProject(const wxString& path);
  // Whether the last LoadProject changed the workspace before it ended (its header had
  // passed): a refusal from then on leaves the workspace neither as it was nor as the file.
  bool ProjectLoadChangedWorkspace() const { return projectLoadChanged_; }
  // The program's project reader behind LoadProject (app/projects/project_controller_load.cpp): reads
  // the project at `path` into the window; false, with the box of the refusal, when it was
  // refused (a file that cannot be opened has its box only with `show_open_error`; an empty
  // file is only logged).
  bool LoadProjectFile(const wxString& path, bool show_open_error);
  // Loads a data file of any kind (kordal::project::LoadDataFile) with its progress in the status
  // bar, then refreshes the cycle range, the diagrams and the tool bar, and moves the cycle slider
  // back onto the file when it stood beyond its last cycle. Format 0: by the extension. Returns
  // the new source (the list's when appended, else the caller's), the acquisition's own source
  // when the file went into it, or null (reported unless quiet; nothing changed). A load into
  // the acquisition's source while the acquisition runs is refused with a box.
  DataSource* LoadDataFile(const wxString& file_name, const wxString& display_name, int format, bool into_acquisition,
                           bool add_to_list, bool quiet, bool configure_only);

  // Forgets the project, closes every window and removes the tab pages.
  void ResetProjectWindows();
  wxNotebook* GetTabBar() const { return tabBar; }

  // Title and modified mark (app/projects/project_controller_title.cpp).
  void UpdateTitle();
  // Sets / clears the project-modified flag, updating the title when it changes; SetModified
  // returns the earlier flag.
  bool SetModified();
  void ClearModified();
  bool IsModified() const { return modified; }
  // The open data sources other than the acquisition's own.
  uint32_t CountDataSources() const;

  // Tab pages, the page menu and the save question.
  void OnPageChanged(wxBookCtrlEvent& event);
  // wxYES at once for an unmodified project; otherwise asks, and "Save" saves (Save As for
  // a project without a file): wxYES when that worked, wxCANCEL when it failed or was
  // cancelled; wxNO for "Don't Save"; wxCANCEL for anything else.
  int AskSaveProject();
  // Page commands 1400-1403 on the popup page: insert, delete (the last one: pageless),
  // rename, duplicate; each marks the project modified (also without a popup page) and
  // clears the popup page. Nothing at all without a page bar.
  void OnPageCommand(wxCommandEvent& event);
  uint32_t GetTabCount() const { return static_cast<uint32_t>(tabPageCounter); }
  // A page "Page <count>" behind page `after`, or appended for -1 (the first page shows the
  // page bar), selected; the windows of the pages behind move one page up. Returns its
  // index (-1 without a page bar, or, after a box, when the project has the most pages a
  // project file holds, kordal::project::kMaxProjectPages).
  int32_t InsertPage(int32_t after);
  // Whether `more` windows fit in a project file beside those open
  // (kordal::project::kMaxProjectFrames); false after a box that says so.
  bool RoomForWindows(size_t more);
  // Closes the page's windows and removes it; the windows behind move one page down. The
  // last page goes alone: its windows stay, shown, and the page bar is hidden. Nothing for
  // -1 or a page that does not exist.
  void DeletePage(int32_t page);
  // Asks for the page's new name ("Rename '<name>'", the name in the field); any text, the
  // empty one too, becomes the name; Cancel keeps it. Nothing for a page that does not exist.
  void RenamePage(int32_t page);
  // A page of the same name right behind `page` with copies of its windows at their places;
  // it becomes the current page. Nothing for -1 or a page that does not exist.
  void DuplicatePage(int32_t page);
  void OnTabBarMouse(wxMouseEvent& event);
  // A release outside the tab bar ends a tab gesture without moving windows.
  void TabGestureReleasedElsewhere();
  // The page menu of the tab bar, as it would pop up now; the caller owns it.
  wxMenu* BuildPageMenu();
  int32_t GetPopupPage() const { return contextMenuTab; }
  // Tests: the window goes on without its page bar (after the test has destroyed it).
  void ForgetTabBarForTesting() { tabBar = nullptr; }
  const TabDragState& GetTabDrag() const { return tabDrag_; }

  // Project commands and saving a data source under another format
  bool SaveProject(const wxString& path, bool show_errors, uint32_t version);
  // What a project file stores of the window now: its pages, data sources and the child
  // windows that hold a view (app/projects/project_controller_project.cpp).
  kordal::project::ProjectWorkspace CollectProjectWorkspace();
  // Each returns whether it saved.
  bool SaveProjectAs();
  bool SaveCurrentProject();
  void OpenProject();
  bool OpenRecentProject(const wxString& path);
  // False when the user cancelled the save question (or the save failed): nothing changed.
  bool CloseProject();
  void NewProject();
  void ExportDataSource(DataSource* source, int command_id);
  // Channel selection, then a diagram or data list on the current tab; no dialog without
  // data sources.
  void NewDiagram();
  void OnNewDiagram(wxCommandEvent& event);
  void OnNewProject(wxCommandEvent& event);
  void OnOpenProject(wxCommandEvent& event);
  void OnCloseProject(wxCommandEvent& event);
  void OnSaveProject(wxCommandEvent& event);
  void OnSaveAcquisitionAs(wxCommandEvent& event);
  void OnRecentProject(wxCommandEvent& event);
  // Save All (command 110) and the first step of the close: the project, the DAQ
  // configuration, the last acquisition, config.app, the project history and the window's
  // geometry, with their paths in the registry (app/projects/settings_save.h).
  void SaveSettings();
  void OnSaveAll(wxCommandEvent& event);
  // Zips the configurations, the project, the hardware report and the acquisition log into
  // one archive and uploads it (app/projects/settings_upload.h).
  void OnUploadAllSettings(wxCommandEvent& event);
  // The application's project path and history; without the application object (tests)
  // the window keeps its own.
  wxString GetProjectPath() const;
  void SetProjectPath(const wxString& path);
  wxFileHistory* GetProjectHistory() const;
  void SetProjectHistory(wxFileHistory* history) { projectHistory_ = history; }
  // Tests replace the dialogs and the project and data-file writers with fakes.
  void SetProjectUi(std::unique_ptr<ProjectUi> ui) { projectUi_ = std::move(ui); }
  ProjectUi& Ui() { return *projectUi_; }
  // test seam: the default is the program's project writer on this window's workspace.
  void SetProjectFiles(std::unique_ptr<ProjectFiles> files) { projectFiles_ = std::move(files); }
  // The close's project question was answered No: the tidy-up does not ask again.
  void SetProjectDeclinedForClose(bool declined) { projectDeclinedForClose_ = declined; }

  // Data sources: the list's lookup and deletion, and the offline analysis of a source
  // (app/projects/project_controller_sources.cpp; the operations without the window are
  // project/data_sources.h and project/offline_analysis.h).
  // The n-th data source other than the acquisition's own; null for n < 0 or past the end.
  DataSource* FindDataSource(int32_t n) const;
  // Unlinks and frees `source` (logging "Deleting datasource %s (0x%08X)") and renumbers the
  // list. Nothing for the acquisition's own source, which the acquisition keeps, or for one
  // not in the list.
  void DeleteDataSource(DataSource* source);

  // The operations on data source n (FindDataSource's n; none: nothing happens) and the
  // acquisition's reload (app/projects/project_controller_data_sources.cpp). File dialogs and boxes go through
  // the ProjectUi.
  // Writes `source` to `path` with the writer of `format` (kordal::app::WriteDataSource); true
  // when written, and the source is then marked saved. A failure shows the writer's box
  // (caption "KordalRT") and keeps the mark; format 5 writes nothing (false, no box). Nothing
  // (false) for a null source or an empty path.
  bool SaveDataSource(DataSource* source, const wxString& path, int32_t format);
  // Frees the data and analysis of source n after the save question; the node and the
  // diagrams' plots of it stay, showing nothing until it is reloaded.
  void CloseDataSource(int32_t n);
  // Loads source n's file again under its names, format and id; a failed load changes nothing.
  void ReloadDataSource(int32_t n);
  // Loads a file the user picks as a new source and moves every plot of source n onto it,
  // then deletes source n without a question.
  void ReplaceDataFile(int32_t n);
  // The save question, then (unless `without_confirmation`) "Are you sure ...?", then the
  // source's plots leave every diagram and the source is deleted; true when it went.
  bool RemoveDataSource(int32_t n, bool without_confirmation);
  // Removes every source but the acquisition's own, asking the save question of each unsaved
  // one; stops at the first Cancel (logged) and returns false, the sources not yet reached
  // staying open.
  bool RemoveAllDataSources();
  // For a project's file that did not load: lets the user pick the file (the dialog again
  // after each failed load) and appends the loaded source under `unique_id`, without
  // renumbering; false, with nothing added, when the user cancels.
  bool ReopenDataSource(const wxString& path, uint32_t unique_id, int32_t format);
  // Reload Acquisition (1262): a recording the user picks goes into the acquisition's own
  // source; a failure is only logged. Refused with a box while the acquisition runs.
  void OnReloadAcquisition(wxCommandEvent& event);
  // Whether a run is starting, online or stopping (the acquisition's threads own the live file).
  bool AcquisitionRuns() const;
  // While the acquisition runs: the box that says a reload must wait, and true.
  bool RefuseWhileAcquiring();
  // Linked X-Axes (1220): inverts the flag and shows it on the tool.
  void OnToggleLinkedXAxes(wxCommandEvent& event);
  // Configures the analysis of `source` from the acquisition's settings and, unless
  // `configure_only`, analyses it; DoAnalysis analyses a configured source. Progress goes to
  // `progress` (may be null) and the application's progress indicator (the status bar's).
  void AnalyseDataSource(DataSource* source, ProgressDialog* progress, bool configure_only);
  void DoAnalysis(DataSource* source, ProgressDialog* progress);
  // The Data and Analysis menus' commands on the sources (kordal::app::RunDataSourceCommand):
  // Close All Files (120), Close File (121 + n), Recalculate All (321) and Recalculate of list
  // position id - 322, Reload All Files (422), Reload All Closed Files (423), Reload File
  // (424 + n), Replace File (524 + n), Export Data (624 the acquisition's, 726 + n), Remove
  // All Files (625) and Remove File (626 + n). An id past the list does nothing.
  void OnCloseAllFiles(wxCommandEvent& event);
  void OnCloseFile(wxCommandEvent& event);
  void OnRecalculate(wxCommandEvent& event);
  void OnReloadAllFiles(wxCommandEvent& event);
  void OnReloadClosedFiles(wxCommandEvent& event);
  void OnReloadFile(wxCommandEvent& event);
  void OnReplaceFile(wxCommandEvent& event);
  void OnExportData(wxCommandEvent& event);
  void OnRemoveFile(wxCommandEvent& event);
  // 1156 .. 1185: bound, and nothing happens.
  void OnInertCommand(wxCommandEvent& event);
  // test seam: the default runs the commands on this window's own operations.
  void SetDataMenuOperations(std::unique_ptr<DataMenuOperations> operations) {
    sourceOperations_ = std::move(operations);
  }
  // test seam: 0 is the machine's processor count; 1 analyses every channel on this thread.
  void SetAnalysisProcessorsForTesting(uint32_t processors) { analysisProcessors_ = processors; }
  // The save question of close and remove (and of the window's close) for an unsaved source;
  // "Save" writes it to its own file, or first asks for a new I-File name where the source's
  // own file may not be replaced (SavesOverOwnFile).
  DataSaveAnswer AskSaveChangedSource(DataSource* source);
  // The folder a file dialog of these operations opens in: the registry value `key`, else
  // the documents folder followed by `fallback`.
  wxString DataFileFolder(const char* key, const char* fallback) const;
  // Writes the folder a file was chosen in to the registry value `key`.
  static void RememberDataFileFolder(const char* key, const wxString& folder);

 private:
  class SourceOperations;
  class SettingsHost;
  class SettingsUploadHost;
  // The project reader's target while a project opens (app/projects/project_controller_load.cpp).
  class ProjectLoad;
  void RunSourceCommand(const wxCommandEvent& event);
  RecalculationOutcome RecalculateDataSource(DataSource* source, const wxString& title);
  kordal::project::OfflineAnalysisContext AnalysisContext(kordal::project::AnalysisProgressSink* progress);
  // Replaces every tab page by one empty page per name, selecting none; the tab bar is shown
  // with at least one page. Nothing without a tab bar.
  void RebuildPages(const std::vector<wxString>& names);
  void ApplyTabBarAction(const TabBarAction& action);
  bool SaveProjectForQuestion();

  wxFrame& window_;
  DAQStructure* const& daq;  // the window's: null once the close released it
  ProjectControllerHost& host_;
  DataSource* dataSources = nullptr;
  bool modified = false;
  std::unique_ptr<ProjectUi> projectUi_ = MakeProjectUi();
  std::unique_ptr<ProjectFiles> projectFiles_;
  wxString projectPath_;
  bool projectLoadChanged_ = false;
  // While the start-up's default project loads: what a refusal does with the file, in the
  // words its box ends with; empty otherwise (the file is left as it is).
  std::function<wxString(const kordal::project::ProjectLoadError& error, const wxString& path)> refusedProjectOutcome_;
  wxFileHistory* projectHistory_ = nullptr;
  // Sources whose file was last written as an AVL I-File (by unique id): only these are
  // saved again without asking.
  std::vector<uint32_t> ifileWritten_;
  std::unique_ptr<DataMenuOperations> sourceOperations_;
  uint32_t analysisProcessors_ = 0;
  bool projectDeclinedForClose_ = false;
  wxNotebook* tabBar = nullptr;
  int32_t tabPageCounter = 0;
  int32_t contextMenuTab = -1;
  bool tabDragging = false;
  int32_t dragStartTab = -1;
  TabDragState tabDrag_;
  std::vector<wxString> dragLabels_;                 // the tab labels when the drag began
  std::unique_ptr<wxEventFilter> tabGestureFilter_;  // while a tab is pressed
};

}  // namespace kordal::app
