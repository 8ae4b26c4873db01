#pragma once
// MainFrame: the program's one top-level window and the owner of the acquisition.
//
// An MDI parent frame whose client area holds the diagram, data-list and dyno child windows,
// with a tab bar under it, a tool bar (or a ribbon), and a status bar that carries the cycle
// controls. It owns the DAQStructure (created by the constructor, offline, with one
// configuration hold), the list of open data sources, and the resident worker threads, which
// InitialiseDAQ starts and the close handling ends.
//
// Start-up (KordalRT::OnInit) creates it hidden and then calls CreateMenuBar, creates the
// status bar, the status panel's CreateCycleControls, SetInterfaceHidden, CheckCrashReports,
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
class RunLink;
class StatusLink;
class WindowsLink;
}  // namespace kordal::app
class wxDPIChangedEvent;
class wxFileHistory;
class wxLogNull;
class wxMessageBoxFrame;
class wxPageSetupDialogData;
class wxPrintData;
class wxRibbonBar;
class wxRibbonButtonBar;
class wxRibbonButtonBarEvent;
class wxStatusBar;
class wxTimer;
class wxTimerEvent;
struct AppOptions;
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

  // Fills `bar` with the 28 tools of the classic tool bar, sized for `frame`'s display, with
  // Go Online and Record disabled until the run state is known. Nothing for a null bar.
  static void BuildToolBar(MainFrame* frame, wxToolBar* bar);
  // Builds the ribbon (nine pages, the File and Home panels, Home active) and returns it;
  // remembers the button bar of the run buttons. Called once, by the constructor.
  wxRibbonBar* CreateRibbon();

  // The menu bar to install, or null when the ribbon is used. Both arguments are ignored.
  wxMenuBar* CreateMenuBar(int view_kind = 0, const wxString& title = wxString());
  // Decides whether waiting crash reports are uploaded, asking when the settings say so.
  void CheckCrashReports();
  // Brings the acquisition to the offline, ready state and starts the resident threads;
  // false without a DAQStructure or when a resident thread failed (see acquisition_start.h).
  bool InitialiseDAQ();

  // Acquisition data sources and the virtual engine.
  DataSource* CreateDAQDataSource();
  DataSource* NewDAQFileDataSource();
  void Load_Virtual_Engine();
  // Starting and stopping runs (app/run/run_controller.h).
  kordal::app::RunController& Runs() { return *runs_; }
  // The look of the Start/Stop and Record controls of the tool bar or the ribbon.
  void ShowRunButtons(const kordal::app::RunButtonLook& look, bool recording);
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
  // The tool bar's Paste, Configure Data, Linked X-Axes and mouse-tool states; nothing with the ribbon.
  void UpdateToolbarState();
  // The open data sources other than the acquisition's own.
  uint32_t CountDataSources() const;

  // Clears and answers the crash-report upload request (the housekeeping thread's side).
  bool TakeCrashUploadRequest();

  // Support commands (app/commands/support_commands.h); the event table binds them to their ids.
  void OnExportHardwareLog(wxCommandEvent& event);
  void OnUploadHardwareLog(wxCommandEvent& event);
  void OnUploadDAQDebug(wxCommandEvent& event);
  // Data-file tools no menu reaches yet (app/commands/data_file_tools.h): a CAN log decoded with a DBC
  // database into the log, and the I-File version survey of a folder tree.
  void OpenCANLog();
  std::size_t AnalyseIFiles();
  // test seam: the default is the program's file and folder dialogs on this window.
  void SetDataToolsUi(std::unique_ptr<kordal::app::DataToolsUi> ui) { dataToolsUi_ = std::move(ui); }
  // Zips the configurations, the project, the hardware report and the acquisition log into
  // one archive and uploads it (app/projects/settings_upload.h).
  void OnUploadAllSettings(wxCommandEvent& event);
  void OnUploadCrashReports(wxCommandEvent& event);
  void OnCheckForUpdates(wxCommandEvent& event);
  // The DAQ hardware report of this window's DAQStructure (app/commands/daq_hardware_report.h).
  bool SaveDAQHardwareLog(wxString path);
  // Uploads a support file under its time-stamped name; true when it was uploaded (see
  // app/commands/support_commands.h).
  bool UploadFile(const wxString& path);
  // The transfer the support upload goes through (the maker's server by default).
  void SetUploadTransportForTesting(kordal::app::UploadTransport transport) { uploadTransport_ = std::move(transport); }

  DAQStructure* GetDAQ() const { return daq; }
  DataSource* GetDataSources() const { return dataSources; }
  bool IsClosing() const { return closing; }
  wxToolBar* GetToolBar() const override { return toolBar; }
  wxRibbonBar* GetRibbon() const { return ribbon; }
  // The ribbon's button bar of Online and Record; null without a ribbon.
  wxRibbonButtonBar* GetRunButtonBar() const { return runButtonBar; }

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
  wxMessageBoxFrame* GetMessageWindow() const { return messageWindow; }
  // The alarm configuration and diagram-defaults dialogs run through these; each answers the
  // dialog's modal result (wxID_OK when accepted, after it has written its values). Tests
  // install fakes; null restores the program's dialog.
  using ModalDialogRunner = std::function<int(DAQStructure*)>;
  void SetAlarmDialog(ModalDialogRunner run) { alarmDialog_ = std::move(run); }
  void SetDiagramDefaultsDialog(ModalDialogRunner run) { diagramDefaultsDialog_ = std::move(run); }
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
  kordal::app::OneShotRequest crashUploadRequested;  // the housekeeping thread takes it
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
  std::unique_ptr<kordal::app::DataToolsUi> dataToolsUi_;
  std::unique_ptr<wxLogNull> logSuppressor;
  wxMessageBoxFrame* messageWindow = nullptr;
  wxToolBar* toolBar = nullptr;
  wxPrintData* printData = nullptr;
  wxPageSetupDialogData* pageSetupData = nullptr;
  wxMenu* fileMenu = nullptr;
  wxMenu* editMenu = nullptr;
  wxMenu* diagramMenu = nullptr;
  wxMenu* dataMenu = nullptr;
  wxMenu* analysisMenu = nullptr;
  wxMenu* acquisitionMenu = nullptr;
  wxMenu* windowMenu = nullptr;
  wxMenu* helpMenu = nullptr;
  wxNotebook* tabBar = nullptr;
  wxRibbonBar* ribbon = nullptr;
  wxRibbonButtonBar* runButtonBar = nullptr;
  wxStatusBar* OnCreateStatusBar(int number, long style, wxWindowID id, const wxString& name) override;
  kordal::app::UploadTransport uploadTransport_ = kordal::app::SendToProgramSupportService;

  // The units and the links through which each reaches the others (app/unit_links.h).
  std::unique_ptr<kordal::app::StatusLink> statusLink_;
  std::unique_ptr<kordal::app::StatusPanel> status_;
  std::unique_ptr<kordal::app::RunLink> runLink_;
  std::unique_ptr<kordal::app::RunController> runs_;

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

  // The worker threads' messages and alarms (app/commands/main_frame_events.cpp).
  void OnCrashReportsUploaded(wxCommandEvent& event);
  void OnResetAlarms(wxCommandEvent& event);
  void OnUserMessage(wxCommandEvent& event);
  void OnUserPopup(wxCommandEvent& event);
  void OnUserClearMessage(wxCommandEvent& event);
  void OnConfigureAlarms(wxCommandEvent& event);
  void OnDiagramDefaults(wxCommandEvent& event);
  void OnSelectWindow(wxCommandEvent& event);
  ModalDialogRunner alarmDialog_;
  ModalDialogRunner diagramDefaultsDialog_;

  // Main-window event table, menus rebuilt as they open, ribbon dispatch, tool states, new
  // dyno windows and Properties (app/commands/main_frame_event_table.cpp, app/commands/main_frame_commands.cpp);
  // the paste, the copy of the active window's name and page set-up (app/commands/main_frame_clipboard.cpp)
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
  // Tests: called with the row's handler name before it runs; true keeps the handler from
  // running (the event then ends there). An empty function restores normal dispatch.
  void SetEventTableHookForTesting(std::function<bool(const char* handler, wxEvent& event)> hook) {
    eventTableHook_ = std::move(hook);
  }
  // Tests: called with the builder's name whenever OnMenuOpen runs a menu builder.
  void SetMenuBuilderHookForTesting(std::function<void(const char* builder, int kind, const wxString& title)> hook) {
    menuBuilderHook_ = std::move(hook);
  }
  // Rebuilds a menu of the menu bar as it opens, for the active child window's kind and
  // title; any other menu (a pop-up, a submenu, no menu bar) is passed on untouched.
  void OnMenuOpen(wxMenuEvent& event);
  // Runs the builder of the menu at `position` of the menu bar (0 to 7) and lets the active
  // child window check and enable its items where that menu is the Diagram menu; nothing
  // for another position.
  void BuildMenuAt(int position);
  // Builds every menu of the menu bar for the window's state now, so that the menus'
  // shortcuts reach their items before any menu was opened; nothing with the ribbon.
  void BuildMenusForShortcuts();
  // Bound to the window's idle events: RefreshChangedMenus.
  void OnRefreshMenus(wxIdleEvent& event);
  // Builds again each menu whose rows differ from the window's state now, and lets the active
  // diagram check and enable its items of the Diagram menu; nothing while a menu is shown,
  // which changes only as it opens. The clipboard and the crash reports are taken as last read.
  void RefreshChangedMenus();
  // Bound to the window's idle events: while this window is the active one and none of its
  // widgets holds the keyboard focus (platform/menus/keyboard_focus.h), gives it to the
  // active child window, else to the client area, so that the keys reach the shortcuts.
  void OnKeepKeyboardFocus(wxIdleEvent& event);
  // The menu builders (app/commands/main_frame_menus.cpp): each empties its menu, appends what suits
  // the view kind (0 none, 1 diagram, 2 data list, 3 dyno panel), the title and the window's
  // state now (app/commands/main_menus.h), and returns the menu; null when the menu does not exist.
  // The Data and Analysis menus' items come with their own commands; until then those two
  // leave their menus as they are.
  wxMenu* CreateFileMenu(int kind, const wxString& title);
  wxMenu* CreateEditMenu(int kind, const wxString& title);
  wxMenu* CreateViewMenu(int kind, const wxString& title);
  wxMenu* CreateDataMenu(int kind, const wxString& title);
  wxMenu* CreateAnalysisMenu(int kind, const wxString& title);
  wxMenu* CreateDAQMenu(int kind, const wxString& title);
  wxMenu* CreateWindowMenu(int kind, const wxString& title);
  wxMenu* CreateHelpMenu(int kind, const wxString& title);
  // The rows a menu's builder appends, for the view kind and title; `fresh` reads the
  // clipboard and the crash-report folder again, otherwise their last reading stands.
  std::vector<kordal::app::MenuItemSpec> MenuRows(kordal::app::MenuBuilder builder, int kind, const wxString& title, bool fresh);
  // Empties the menu and appends its rows read fresh, remembering them for RefreshChangedMenus.
  void FillMenu(wxMenu* menu, kordal::app::MenuBuilder builder, int kind, const wxString& title);
  std::vector<kordal::app::ListedSourceState> ListedSources() const;
  std::vector<wxString> SourceNames() const;
  kordal::app::WindowMenuState ReadWindowMenuState() const;
  // The windows the Window menu lists and its commands 826 and up select, in this order: the
  // plot windows on a tab that are not closing.
  std::vector<ChildFrame*> ListedWindows() const;
  // Any ribbon click: the main window's own command, else the active plot window's; the
  // click is always consumed.
  void OnRibbonButton(wxRibbonButtonBarEvent& event);
  // True when the id is one of the main window's own ribbon commands (and it ran).
  bool HandleRibbonCommand(wxRibbonButtonBarEvent& event);
  // Hands a diagram command to the active plot window of the current tab; nothing without one.
  void ForwardRibbonCommand(wxRibbonButtonBarEvent& event);
  // The copy button's drop-down: Copy Figure (Vector), Copy Figure (Bitmap), Copy Data and
  // Copy Diagram under the button.
  void OnCopyDropdown(wxRibbonButtonBarEvent& event);
  // New Dyno Interface (1208): a dyno window "dyno_<n>" on the current tab.
  void OnNewDynoInterface(wxCommandEvent& event);
  // Properties (115): the options dialog; on OK a changed remote address or port asks the
  // remote unit to connect again, and the tab bar, diagrams and crash handler follow.
  void OnProperties(wxCommandEvent& event);
  void ShowProperties();
  // Disables the diagram tools (and releases the four check tools) while no child window is
  // active; nothing with the ribbon.
  void UpdateToolStates();
  // Tests: `dialog` edits `options` in place of the modal dialog over the application's
  // options and answers for it; null restores the dialog.
  void SetPropertiesDialogForTesting(AppOptions* options, std::function<int(AppOptions* options)> dialog) {
    propertiesOptions_ = options;
    propertiesDialog_ = std::move(dialog);
  }
  // Mouse events over the main window itself are consumed.
  void OnMouse(wxMouseEvent& event);
  // Print, Print Preview and the copy commands reach the active child window's own rows
  // first; these run only without one (or for an event from inside it) and do nothing.
  void OnPrint(wxCommandEvent& event);
  void OnPrintPreview(wxCommandEvent& event);
  void OnCopyFigureVector(wxCommandEvent& event);
  void OnCopyFigureBitmap(wxCommandEvent& event);
  void OnCopyData(wxCommandEvent& event);
  void OnCopyDiagram(wxCommandEvent& event);
  // Copy the active window's name (1196): the active child window's name goes on the clipboard
  // as Copy Diagram puts it there; nothing without an active child or a clipboard.
  void OnCopyActiveDiagram(wxCommandEvent& event);
  // Paste Diagram (1203): every window named by the clipboard's diagram reference is
  // duplicated onto the current tab, when this process copied it; the project is marked
  // modified when a copy was made. Anything else on the clipboard pastes nothing.
  void OnPasteDiagram(wxCommandEvent& event);
  // Page Setup (111): the page set-up dialog on the page-setup data, which first takes the
  // print data's paper and orientation; OK sets the print data (which every printout and
  // preview uses) and the page-setup data to the dialog's, Cancel keeps both.
  void OnPageSetup(wxCommandEvent& event);
  // Shows the page set-up dialog over `data`, which it sets to the dialog's result on OK;
  // true for OK.
  using PageSetupDialog = std::function<bool(wxWindow* parent, wxPageSetupDialogData& data)>;
  // test seam: an empty function restores the program's dialog, GTK's page set-up dialog.
  void SetPageSetupDialog(PageSetupDialog dialog) { pageSetupDialog_ = std::move(dialog); }
  const wxPageSetupDialogData* GetPageSetupData() const { return pageSetupData; }
  // About (1296, Ctrl+A): the about box, modal.
  void OnAbout(wxCommandEvent& event);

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
  void NoteMenuBuilder(const char* name, int kind, const wxString& title);
  std::function<bool(const char*, wxEvent&)> eventTableHook_;
  std::function<void(const char*, int, const wxString&)> menuBuilderHook_;
  std::array<std::vector<kordal::app::MenuItemSpec>, 8> builtMenuRows_;
  bool menuClipboardHoldsDiagram_ = false;
  int32_t menuCrashDumps_ = 0;
  std::function<int(AppOptions*)> propertiesDialog_;
  AppOptions* propertiesOptions_ = nullptr;
  PageSetupDialog pageSetupDialog_;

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
  // Batch Process (1246): the Batch Process dialog over the application's batch settings;
  // its OK hands the files, template and output format to the batch runner.
  void OnBatchProcess(wxCommandEvent& event);
  // The diagram report (1247, on no menu): every diagram and data-list window as a page of a
  // Word document (app/commands/diagram_report.h), with the stored printer set-up.
  void BuildReport();
  void OnBuildReport(wxCommandEvent& event);
  // What the Batch Process dialog's OK hands over.
  struct BatchRequest {
    wxArrayString files;      // full paths, in the dialog's order
    wxArrayString fileNames;  // the same files' names without their folders
    wxString templateText;
    int outputFormat = -1;
  };
  using BatchRunner = std::function<void(const BatchRequest&)>;
  // test seam: the default is the batch run of app/commands/open_and_process.h over this window.
  void SetBatchRunner(BatchRunner runner) { batchRunner_ = std::move(runner); }
  // Open and batch modes (app/commands/open_and_process.h): open mode asks for data files and loads
  // each into the list (Add Files, 102); batch mode is Batch Process's (1246).
  void DoOpenAndProcess(bool batch);
  void OnOpenDataFiles(wxCommandEvent& event);
  // The batch run of a confirmed Batch Process dialog.
  void RunBatch(const BatchRequest& request);
  // What the open dialog hands back: the chosen paths, the folder and the filter.
  struct OpenChoice {
    std::vector<std::string> paths;
    wxString folder;
    int filter = 0;
  };
  using OpenFilesChooser = std::function<std::optional<OpenChoice>(const wxString& folder)>;
  // test seam: the default is the file dialog (several files, the data-file filters).
  void SetOpenFilesChooser(OpenFilesChooser chooser) { openFilesChooser_ = std::move(chooser); }
  // test seam: the default is the system clipboard.
  void SetClipboardTextSink(std::function<bool(const std::string&)> sink) { clipboardText_ = std::move(sink); }
  // test seam: the batch template manager the dialog's "..." button opens; without one it is
  // the program's Batch Template Manager on the acquisition's DAQStructure and data sources.
  void SetBatchTemplateManager(BatchProcess::TemplateManager manager) { batchTemplateManager_ = std::move(manager); }

 private:
  BatchRunner batchRunner_;
  BatchProcess::TemplateManager batchTemplateManager_;
  OpenFilesChooser openFilesChooser_;
  std::function<bool(const std::string&)> clipboardText_;
  class BatchHost;

  // Configuration commands and the DAQ vendor switch (app/commands/main_frame_config.cpp; the rules
  // without the window are app/commands/config_commands.h and app/commands/vendor_switch.h).
 public:
  void OnAdvancedConfigureDAQ(wxCommandEvent& event);
  void OnConfigureAnalysisChannels(wxCommandEvent& event);
  void OnConfigureRealtimeAnalysis(wxCommandEvent& event);
  void OnConfigureAnalysis(wxCommandEvent& event);
  void OnConfigureCANbus(wxCommandEvent& event);
  void OnConfigureFile(wxCommandEvent& event);
  void OnConfigureDAQCommand(wxCommandEvent& event);
  void OnEditEngine(wxCommandEvent& event);
  void OnTDCDetermination(wxCommandEvent& event);
  void OnSyncCheck(wxCommandEvent& event);
  void OnExportCANDatabase(wxCommandEvent& event);
  void OnScanForHardware(wxCommandEvent& event);
  void OnUploadRemoteConfig(wxCommandEvent& event);
  // Configure Simulation (1231), Low Speed Logging's Configure, Start and Stop (1264 to
  // 1266) and Force TDC Re-sync (1255).
  void OnConfigureSimulator(wxCommandEvent& event);
  void OnConfigureLSLogging(wxCommandEvent& event);
  void OnStartLSLogging(wxCommandEvent& event);
  void OnStopLSLogging(wxCommandEvent& event);
  void OnForceResync(wxCommandEvent& event);
  // Hardware Type, ids 1186 to 1195: switches to vendor code id - 1185.
  void OnHardwareType(wxCommandEvent& event);
  // Correct TDC (1224), Configure Data (1225, and 221 to 320 for each data source) and the
  // clear of every diagram (1215): CorrectTDCCommand, ConfigureDataCommand and ClearAndRefresh
  // of app/commands/config_commands.h.
  void OnCorrectTDC(wxCommandEvent& event);
  void OnConfigureData(wxCommandEvent& event);
  void OnClearDiagrams(wxCommandEvent& event);
  // Close All (1210): every plot window of the current tab is asked to close.
  void OnCloseAll(wxCommandEvent& event);
  // Tests install fake dialogs (null: the program's) and answer the commands' boxes (an
  // empty hook: ShowMessageBox).
  void SetConfigDialogs(std::unique_ptr<kordal::app::ConfigDialogRunner> dialogs);
  // test seam: an empty hook is the program's ShowMessageBox.
  void SetConfigMessageHook(std::function<int(const wxString&, int)> hook) { configMessage_ = std::move(hook); }

 private:
  class ConfigHost;
  // The project reader's target while a project opens (app/projects/main_frame_project_load.cpp).
  class ProjectLoad;
  // Replaces every tab page by one empty page per name, selecting none; the tab bar is shown
  // with at least one page. Nothing without a tab bar.
  void RebuildPages(const std::vector<wxString>& names);
  void BindConfigHandlers();
  std::unique_ptr<kordal::app::ConfigDialogRunner> configDialogs_;
  std::shared_ptr<ConfigHost> configHost_;  // shared: its deleter is made where the type is complete
  std::function<int(const wxString&, int)> configMessage_;

 public:
  // The imports (app/commands/main_frame_imports.cpp). Import and Export (114) shows the chooser of
  // app/commands/import_export.h, preselecting "ImportExport", and on OK stores the index and runs its
  // job. ImportCAS shows the CAS Import dialog, which converts directories of CAS recordings
  // into I-Files beside them. ImportTDMS and ImportOpenData load a chosen TDMS or Vobix file
  // ("Pathnames/ImportData") as a new source; ProcessScript runs a chosen configuration script
  // ("Pathnames/Script") on an empty data file with the debug level locked.
  void OnImportExport(wxCommandEvent& event);
  void ImportCAS();
  void ImportTDMS();
  void ImportOpenData();
  void ProcessScript();
  // The CSV imports. ImportCSVWizard runs the CSV import
  // wizard in layout `mode` (1, 2, 3 or 5), then the engine dialog and, for the one-channel
  // layouts, the channel dialog, and writes the I-Files (project/csv_conversion.h), opening
  // each as a new source when the wizard's "Load after import" was ticked. ImportRawCSVFiles
  // asks for raw-data CSV files ("Pathnames/Open") and converts each to "<file>.avl".
  void ImportCSVWizard(int mode);
  void ImportRawCSVFiles();
  // The raw import's open dialog: the chosen files and their folder; none when cancelled.
  using CsvFilesChooser = std::function<std::optional<std::pair<wxArrayString, wxString>>(
      wxWindow* parent, const wxString& folder, const wxString& wildcard)>;
  // test seam: the default is the widget library's open-file dialog (several files).
  void SetCsvFilesChooser(CsvFilesChooser chooser) { csvFilesChooser_ = std::move(chooser); }

 private:
  class CsvHost;
  class ImportExportHost;
  // The TDMS and .open imports: the file dialog, the folder, the load and the renumbering.
  void ImportDataFile(const wxString& title, const wxString& wildcard, bool open_data);
  CsvFilesChooser csvFilesChooser_;
};
