#pragma once
// MainFrame: the program's one top-level window and the owner of the acquisition.
//
// An MDI parent frame whose client area holds the diagram, data-list and dyno child windows,
// with a tab bar under it, a tool bar (or a ribbon), and a status bar that carries the cycle
// controls. It owns the DAQStructure (created by the constructor, offline, with one
// configuration hold), the list of open data sources, and the resident worker threads, which
// InitialiseDAQ starts and the close handling ends.
//
// Start-up (KordalRT::OnInit) creates it hidden and then calls the commands' CreateMenuBar, creates the
// status bar, the status panel's CreateCycleControls, SetInterfaceHidden, the commands' CheckCrashReports,
// InitialiseDAQ, StartTimer, ClearModified and UpdateTitle. Closing the window (OnClose) asks
// what it must, ends every worker thread in a fixed order (the resident ones within a
// time-out), releases the DAQStructure and the data sources, destroys the child windows and
// the window, and ends the main loop.
//
// Members are used by the GUI thread only; worker threads read `daq` (fixed after
// construction) and use the message helpers of util/gui/messages.h.
#include <wx/eventfilter.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/slider.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/run/acquisition_start.h"
#include "app/mdi/child_frame_host.h"
#include "app/commands/config_commands.h"
#include "app/mdi/child_windows.h"
#include "app/mdi/modern_mdi_parent_frame.h"
#include "app/shared/display_update_guard.h"
#include "app/commands/command_dispatch.h"
#include "app/commands/data_file_tools.h"
#include "app/commands/main_commands.h"
#include "app/commands/main_menus.h"
#include "app/projects/data_menu_commands.h"
#include "app/projects/data_source_commands.h"
#include "app/projects/project_commands.h"
#include "app/run/run_controller.h"
#include "app/projects/settings_save.h"
#include "app/status/status_panel.h"
#include "app/run/run_start.h"
#include "app/commands/support_commands.h"
#include "app/projects/window_layout.h"
#include "daq/daq_structure.h"
#include "dialogs/batch_process_dlg.h"
#include "platform/devices/device_events.h"
#include "plot/plot_host.h"
#include "project/offline_analysis.h"
#include "util/gui/device_watch.h"
#include "util/gui/progress.h"

class ChildFrame;
class DiagramStyle;
namespace kordal::app {
class CommandsLink;
class RunLink;
class StatusLink;
class WindowsLink;
}  // namespace kordal::app
class wxDPIChangedEvent;
class wxFileHistory;
class wxLogNull;
class wxStatusBar;
class wxTimer;
class wxTimerEvent;
struct DataSource;
struct PlotData;

namespace kordal::plot {
class PlotState;
}

class MainFrame : public wxWin11ModernMDIParentFrame,
                  public kordal::gui::StatusSink,
                  public ViewsHold,
                  public kordal::app::ChildFrameHostProvider {
 public:
  MainFrame(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size, long style);
  ~MainFrame() override;

  // The menus, tool bar or ribbon, printer set-up and most commands (app/commands/main_commands.h).
  kordal::app::MainCommands& Commands() { return *commands_; }
  // Brings the acquisition to the offline, ready state and starts the resident threads;
  // false without a DAQStructure or when a resident thread failed (see acquisition_start.h).
  bool InitialiseDAQ();

  // Acquisition data sources and the virtual engine.
  DataSource* CreateDAQDataSource();
  DataSource* NewDAQFileDataSource();
  void Load_Virtual_Engine();
  // Starting and stopping runs (app/run/run_controller.h).
  kordal::app::RunController& Runs() { return *runs_; }
  // Stores `hidden` as the options' headless flag (and the message boxes' copy of it), hides
  // the window when it is set and shows it otherwise, and paints what is pending at once.
  void SetInterfaceHidden(bool hidden);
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
  // The program's project reader behind LoadProject (app/projects/main_frame_project_load.cpp): reads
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

  // The status bar, its readouts, progress and cycle controls (app/status/status_panel.h).
  kordal::app::StatusPanel& Status() { return *status_; }
  // The child windows, their render tick, tabs and arrangement (app/mdi/child_windows.h).
  kordal::app::ChildWindows& Windows() { return *windows_; }
  // What the child windows ask of this window (app/mdi/child_frame_host.h).
  kordal::app::ChildFrameHost* GetChildFrameHost() override { return windows_->GetChildFrameHost(); }

  // The child windows' members that the project and command code still reaches through the
  // window; each forwards to Windows().
  void ClearAllDiagrams() { windows_->ClearAllDiagrams(); }
  void UpdateMaxCycles() { windows_->UpdateMaxCycles(); }
  void RefreshDiagrams(bool force) { windows_->RefreshDiagrams(force); }
  uint32_t GetCurrentCycle() const { return windows_->GetCurrentCycle(); }
  void SetCurrentCycle(uint32_t cycle) { windows_->SetCurrentCycle(cycle); }
  std::vector<kordal::project::ProjectFrame> CollectProjectFrames() { return windows_->CollectProjectFrames(); }
  void CreateProjectFrame(const kordal::project::ProjectFrameRecord& record, int version, int32_t tab) {
    windows_->CreateProjectFrame(record, version, tab);
  }
  void UpdateTab() { windows_->UpdateTab(); }
  void SetTab(int32_t tab) { windows_->SetTab(tab); }
  std::vector<ChildFrame*> TabWindows(int32_t tab) const { return windows_->TabWindows(tab); }
  ChildFrame* NewDataListFrame(PlotData* plots) { return windows_->NewDataListFrame(plots); }
  wxWindow* NewDiagramFrame(const PlotData* plots) { return windows_->NewDiagramFrame(plots); }
  void CloseTabWindows(wxWindow* except, int32_t tab) { windows_->CloseTabWindows(except, tab); }
  void MoveTabWindows(int32_t from, int32_t to) { windows_->MoveTabWindows(from, to); }
  void CopyTabWindows(int32_t from, int32_t to) { windows_->CopyTabWindows(from, to); }
  void MoveTab(int32_t from, int32_t to) { windows_->MoveTab(from, to); }
  void AppendChangeSourcesMenu(wxMenu* menu) { windows_->AppendChangeSourcesMenu(menu); }
  void ReplaceDataSources(uint32_t old_id, uint32_t new_id, DataSource* source, int32_t tab) {
    windows_->ReplaceDataSources(old_id, new_id, source, tab);
  }
  bool IsPlotWindow(wxWindow* window, int32_t tab) const { return windows_->IsPlotWindow(window, tab); }
  uint32_t CountPlotWindows(int32_t tab, bool count_collapsed) const {
    return windows_->CountPlotWindows(tab, count_collapsed);
  }

  // Title and tool-bar states (app/status/main_frame_status.cpp).
  void UpdateTitle();
  // Sets / clears the project-modified flag, updating the title when it changes; SetModified
  // returns the earlier flag.
  bool SetModified();
  void ClearModified();
  bool IsModified() const { return modified; }
  // The commands' tool-bar states, for the child windows and the project.
  void UpdateToolbarState();
  // The open data sources other than the acquisition's own.
  uint32_t CountDataSources() const;

  // Zips the configurations, the project, the hardware report and the acquisition log into
  // one archive and uploads it (app/projects/settings_upload.h).
  void OnUploadAllSettings(wxCommandEvent& event);
  // The commands' hardware report and support upload, for the settings upload.
  bool SaveDAQHardwareLog(wxString path);
  bool UploadFile(const wxString& path);

  DAQStructure* GetDAQ() const { return daq; }
  DataSource* GetDataSources() const { return dataSources; }
  bool IsClosing() const { return closing; }
  // The commands' tool bar; null with the ribbon (and once the commands are gone).
  wxToolBar* GetToolBar() const override;

  // The display guard's hold on the views (app/shared/display_update_guard.h): the child
  // windows suspend and resume them.
  void SetViewsSuspended(bool suspend) override;
  // The display guards alive: the last one to close resumes the views.
  void OpenDisplayGuard() override { ++displayGuards_; }
  // True when the guard closed was the last one alive.
  bool CloseDisplayGuard() override { return displayGuards_ > 0 && --displayGuards_ == 0; }
  // Window layout, tab pages, full screen and exit; page, diagram and source menus
  void OnSize(wxSizeEvent& event);
  void OnPageChanged(wxBookCtrlEvent& event);
  void OnDPIChanged(wxDPIChangedEvent& event);
  void OnFullScreen(wxCommandEvent& event);
  void OnKeyDown(wxKeyEvent& event);
  // wxYES at once for an unmodified project; otherwise asks, and "Save" saves (Save As for
  // a project without a file): wxYES when that worked, wxCANCEL when it failed or was
  // cancelled; wxNO for "Don't Save"; wxCANCEL for anything else.
  int AskSaveProject();
  void OnExit(wxCommandEvent& event);
  void OnExitWithoutSaving(wxCommandEvent& event);
  bool IsExitWithoutSaving() const { return exitWithoutSaving_; }
  // The close handling reports how a close ended: a close the user declined clears the
  // exit-without-saving flag, one deferred until the acquisition has finished keeps it.
  void NoteCloseOutcome(kordal::app::CloseOutcome outcome);
  void OnRelayout(wxCommandEvent& event);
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
  const kordal::app::TabDragState& GetTabDrag() const { return tabDrag_; }
  // The picture the "Fullscreen" tool shows now.
  const char* GetFullScreenImage() const { return fullScreenImage_; }

  // Project commands and saving a data source under another format
  bool SaveProject(const wxString& path, bool show_errors, uint32_t version);
  // What a project file stores of the window now: its pages, data sources and the child
  // windows that hold a view (app/projects/main_frame_project.cpp).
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
  // The window's normal rectangle and state, as "GUI" stores them.
  kordal::app::WindowPlacement GetPlacement() const;
  // The application's project path and history; without the application object (tests)
  // the window keeps its own.
  wxString GetProjectPath() const;
  void SetProjectPath(const wxString& path);
  wxFileHistory* GetProjectHistory() const;
  void SetProjectHistory(wxFileHistory* history) { projectHistory_ = history; }
  // Tests replace the dialogs and the project and data-file writers with fakes.
  void SetProjectUi(std::unique_ptr<kordal::app::ProjectUi> ui) { projectUi_ = std::move(ui); }
  // test seam: the default is the program's project writer on this window's workspace.
  void SetProjectFiles(std::unique_ptr<kordal::app::ProjectFiles> files) { projectFiles_ = std::move(files); }
  // Gives the remote-unit thread this window's remote-state event and run state, and the
  // options' remote address and port, read at each connection.
  void ConnectRemoteThread(kordal::comms::RemoteThread* thread, const std::string& remotePath);
  // Hands the options' "Minimum Display Update" to the display thread; nothing without either.
  void ApplyMinimumDisplayUpdate(kordal::acquisition::DisplayThread* display);
  // Sets the closing flag as the close does, so that tests can post events into a closing
  // window that still has its acquisition.
  void SetClosingForTesting(bool value) { closing = value; }

  // How long the close waits for the resident threads to end.
  static constexpr std::chrono::milliseconds kThreadEndTimeout{5000};

 private:
  // Closing the window (app/startup/main_frame_close.cpp): every way of ending the program passes
  // through OnClose. A close waits while a stop waits for the run threads or the acquisition
  // is finishing (the finished event completes it); a close that may be refused asks before
  // leaving a running acquisition and offers every changed data file for saving, and Cancel
  // or a failed save refuses it with the run untouched; then the acquisition is told to
  // finish and the tidy-up (app/startup/tidy_up.h) ends every thread and frees everything.
  void OnClose(wxCloseEvent& event);
  class CloseTarget;
  // True while a stop waits for the run threads or the acquisition is finishing.
  bool CloseMustWait() const;
  void DeferClose(wxCloseEvent& event);
  // The save questions; false when the close is to be refused (`can_refuse` only). A file
  // answered "Don't Save" by a close that was then deferred is not asked about again when
  // that close goes ahead.
  bool OfferChangedDataFiles(bool can_refuse);
  // Asks before a close whether a changed project that has no file yet is to be saved: Yes,
  // No and, where the close may be refused, Cancel; Yes runs Save Project As at once. False
  // when the close is to be refused (Cancel, or a Save As that was cancelled or failed).
  bool OfferProjectSave(bool can_refuse);
  // The tidy-up's thread part for a window destroyed without its close.
  void ReleaseWorkersNow();
  bool closeInProgress_ = false;  // the close runs its questions or waits
  // Answered "Don't Save" by a deferred close: the source and its id, which a source opened
  // in its place meanwhile would not share.
  std::vector<std::pair<const DataSource*, uint32_t>> notSavedForClose_;
  // The close's project question was answered No: the tidy-up does not ask again.
  bool projectDeclinedForClose_ = false;

  DataSource* dataSources = nullptr;
  DAQStructure* daq = nullptr;
  // The child windows and their link (app/windows_link.h), made before the aliases below.
  std::unique_ptr<kordal::app::WindowsLink> windowsLink_;
  std::unique_ptr<kordal::app::ChildWindows> windows_;
  // The child windows' state as the project and command code still reads it.
  int32_t& currentTab;
  uint32_t& frameCounter;
  uint32_t& diagramCounter;
  bool& marqueeZoom;
  bool& linkedXAxes;
  bool& resettingWindows;
  std::unique_ptr<kordal::app::RenderTimer>& renderTimer;
  kordal::app::CorrectTDCDialog*& correctTDC_;
  kordal::app::LiveModalDialog*& tdcDetermination_;
  bool exitRequested = false;
  bool modified = false;
  uint32_t displayGuards_ = 0;
  bool closing = false;
  int32_t tabPageCounter = 0;
  int32_t contextMenuTab = -1;
  bool tabDragging = false;
  int32_t dragStartTab = -1;
  kordal::device::Subscription* deviceNotification = nullptr;
  // Hands the kernel's device notices to kordal::app::NoteDeviceNotice on the GUI thread.
  std::unique_ptr<kordal::gui::DeviceEventWatch> deviceWatch_;
  std::unique_ptr<wxLogNull> logSuppressor;
  wxNotebook* tabBar = nullptr;
  wxStatusBar* OnCreateStatusBar(int number, long style, wxWindowID id, const wxString& name) override;

  // The units and the links through which each reaches the others (app/unit_links.h).
  std::unique_ptr<kordal::app::StatusLink> statusLink_;
  std::unique_ptr<kordal::app::StatusPanel> status_;
  std::unique_ptr<kordal::app::RunLink> runLink_;
  std::unique_ptr<kordal::app::RunController> runs_;
  friend class kordal::app::CommandsLink;
  std::unique_ptr<kordal::app::CommandsLink> commandsLink_;
  std::unique_ptr<kordal::app::MainCommands> commands_;

  // Window layout, tab pages, full screen and exit; page, diagram and source menus
  // Binds the tab bar's and the client area's handlers (the event table calls it).
  void BindLayoutHandlers();
  void BindClientHandlers() { windows_->BindClientHandlers(); }
  void OnDisplayIdle(wxIdleEvent& event) { windows_->OnDisplayIdle(event); }
  void ApplyTabBarAction(const kordal::app::TabBarAction& action);
  kordal::app::TabDragState tabDrag_;
  std::vector<wxString> dragLabels_;                 // the tab labels when the drag began
  std::unique_ptr<wxEventFilter> tabGestureFilter_;  // while a tab is pressed
  bool exitWithoutSaving_ = false;
  const char* fullScreenImage_ = "FULLSCREEN";

  // Project commands and saving a data source under another format
  bool SaveProjectForQuestion();
  std::unique_ptr<kordal::app::ProjectUi> projectUi_ = kordal::app::MakeProjectUi();
  std::unique_ptr<kordal::app::ProjectFiles> projectFiles_ =
      kordal::app::MakeProjectFiles([this] { return CollectProjectWorkspace(); },
                                    [this](const wxString& path, bool show) { return LoadProjectFile(path, show); });
  wxString projectPath_;
  bool projectLoadChanged_ = false;
  // While the start-up's default project loads: what a refusal does with the file, in the
  // words its box ends with; empty otherwise (the file is left as it is).
  std::function<wxString(const kordal::project::ProjectLoadError& error, const wxString& path)> refusedProjectOutcome_;
  wxFileHistory* projectHistory_ = nullptr;
  // The window system here tells no restored rectangle of a maximised or minimised window:
  // the last one seen while the window was neither is kept (OnMove, OnSize).
  wxRect normalRect_;
  void RememberNormalRect();
  void OnMove(wxMoveEvent& event);
  class SettingsHost;
  class SettingsUploadHost;
  // Sources whose file was last written as an AVL I-File (by unique id): only these are
  // saved again without asking.
  std::vector<uint32_t> ifileWritten_;

  // Main-window event table (app/commands/main_frame_event_table.cpp)
 public:
  // One row of the window's event table: events of `type` with an id from `first` to `last`
  // (wxID_ANY both: any id) run the member `handler` names.
  struct EventRow {
    const char* handler;
    wxEventType (*type)();  // read when the window binds, after the program's types exist
    int first;
    int last;
    void (*run)(MainFrame* frame, wxEvent& event);
  };
  static const std::vector<EventRow>& EventTable();
  // The commands' menus built for their shortcuts, for the child windows.
  void BuildMenusForShortcuts();

 private:
  // Binds every row of EventTable() and the handlers of other windows; the constructor calls it.
  void BindEventTable();
  // EventTable()'s rows, group by group in the table's order.
  static std::vector<EventRow> ControlRows();
  static std::vector<EventRow> WorkerRows();
  static std::vector<EventRow> FileRows();
  static std::vector<EventRow> WindowAndSourceRows();
  static std::vector<EventRow> EditRows();
  static std::vector<EventRow> DiagramRows();
  static std::vector<EventRow> AnalysisRows();
  static std::vector<EventRow> AcquisitionRows();
  static std::vector<EventRow> SupportRows();
  static std::vector<EventRow> StatusRows();
  void DispatchRow(const EventRow& row, wxEvent& event);

  // Data sources: the list's lookup and deletion, and the offline analysis of a source
  // (app/projects/main_frame_sources.cpp; the operations without the window are project/data_sources.h
  // and project/offline_analysis.h).
 public:
  // The n-th data source other than the acquisition's own; null for n < 0 or past the end.
  DataSource* FindDataSource(int32_t n) const;
  // Unlinks and frees `source` (logging "Deleting datasource %s (0x%08X)") and renumbers the
  // list. Nothing for the acquisition's own source, which the acquisition keeps, or for one
  // not in the list.
  void DeleteDataSource(DataSource* source);

  // The operations on data source n (FindDataSource's n; none: nothing happens) and the
  // acquisition's reload (app/projects/main_frame_data_sources.cpp). File dialogs and boxes go through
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
  void SetDataMenuOperations(std::unique_ptr<kordal::app::DataMenuOperations> operations) {
    sourceOperations_ = std::move(operations);
  }
  // test seam: 0 is the machine's processor count; 1 analyses every channel on this thread.
  void SetAnalysisProcessorsForTesting(uint32_t processors) { analysisProcessors_ = processors; }
  // Progress of a ProgressDialog (kordal::gui::StatusSink): SetStatusInfo.
  void ShowProgress(int code, const wxString& title, const wxString& message) override;

 private:
  class SourceOperations;
  void RunSourceCommand(const wxCommandEvent& event);
  kordal::app::RecalculationOutcome RecalculateDataSource(DataSource* source, const wxString& title);
  std::unique_ptr<kordal::app::DataMenuOperations> sourceOperations_;
  // The save question of close and remove (and of the window's close) for an unsaved source;
  // "Save" writes it to its own file, or first asks for a new I-File name where the source's
  // own file may not be replaced (SavesOverOwnFile).
  kordal::app::DataSaveAnswer AskSaveChangedSource(DataSource* source);
  // The folder a file dialog of these operations opens in: the registry value `key`, else
  // the documents folder followed by `fallback`.
  wxString DataFileFolder(const char* key, const char* fallback) const;
  // Writes the folder a file was chosen in to the registry value `key`.
  static void RememberDataFileFolder(const char* key, const wxString& folder);
  kordal::project::OfflineAnalysisContext AnalysisContext(kordal::project::AnalysisProgressSink* progress);
  uint32_t analysisProcessors_ = 0;

 public:

 private:
  // The project reader's target while a project opens (app/projects/main_frame_project_load.cpp).
  class ProjectLoad;
  // Replaces every tab page by one empty page per name, selecting none; the tab bar is shown
  // with at least one page. Nothing without a tab bar.
  void RebuildPages(const std::vector<wxString>& names);

};
