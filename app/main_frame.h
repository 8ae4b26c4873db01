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
// InitialiseDAQ, StartTimer and the project controller's ClearModified and UpdateTitle.
// Closing the window (OnClose) asks what it must, ends every worker thread in a fixed order
// (the resident ones within a time-out), releases the DAQStructure and the data sources,
// destroys the child windows and the window, and ends the main loop.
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
#include "app/projects/project_controller.h"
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
class ProjectsLink;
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

  // The virtual engine.
  void Load_Virtual_Engine();
  // Starting and stopping runs (app/run/run_controller.h).
  kordal::app::RunController& Runs() { return *runs_; }
  // The look of the Start/Stop and Record controls of the tool bar or the ribbon.
  void ShowRunButtons(const kordal::app::RunButtonLook& look, bool recording);
  // Stores `hidden` as the options' headless flag (and the message boxes' copy of it), hides
  // the window when it is set and shows it otherwise, and paints what is pending at once.
  void SetInterfaceHidden(bool hidden);
  // The project, its tab bar and the data sources (app/projects/project_controller.h).
  kordal::app::ProjectController& Projects() { return *projects_; }
  // The project's members that the window's commands and child windows call.
  DataSource* GetDataSources() const { return projects_->GetDataSources(); }
  DataSource* NewDAQFileDataSource() { return projects_->NewDAQFileDataSource(); }
  DataSource* LoadDataFile(const wxString& file_name, const wxString& display_name, int format, bool into_acquisition,
                           bool add_to_list, bool quiet, bool configure_only) {
    return projects_->LoadDataFile(file_name, display_name, format, into_acquisition, add_to_list, quiet,
                                   configure_only);
  }
  bool SaveDataSource(DataSource* source, const wxString& path, int32_t format) {
    return projects_->SaveDataSource(source, path, format);
  }
  void ExportDataSource(DataSource* source, int command_id) { projects_->ExportDataSource(source, command_id); }
  wxString DataFileFolder(const char* key, const char* fallback) const {
    return projects_->DataFileFolder(key, fallback);
  }
  static void RememberDataFileFolder(const char* key, const wxString& folder) {
    kordal::app::ProjectController::RememberDataFileFolder(key, folder);
  }
  bool SetModified() { return projects_->SetModified(); }
  uint32_t CountDataSources() const { return projects_->CountDataSources(); }
  bool RoomForWindows(size_t more) { return projects_->RoomForWindows(more); }
  void NewDiagram() { projects_->NewDiagram(); }
  void OpenProject() { projects_->OpenProject(); }
  bool SaveProjectAs() { return projects_->SaveProjectAs(); }
  bool SaveCurrentProject() { return projects_->SaveCurrentProject(); }
  void SaveSettings() { projects_->SaveSettings(); }
  wxString GetProjectPath() const { return projects_->GetProjectPath(); }
  wxFileHistory* GetProjectHistory() const { return projects_->GetProjectHistory(); }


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

  // The tool bar's Paste, Configure Data, Linked X-Axes and mouse-tool states; nothing with the ribbon.
  void UpdateToolbarState();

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
  void OnDPIChanged(wxDPIChangedEvent& event);
  void OnFullScreen(wxCommandEvent& event);
  void OnKeyDown(wxKeyEvent& event);
  void OnExit(wxCommandEvent& event);
  void OnExitWithoutSaving(wxCommandEvent& event);
  bool IsExitWithoutSaving() const { return exitWithoutSaving_; }
  // The close handling reports how a close ended: a close the user declined clears the
  // exit-without-saving flag, one deferred until the acquisition has finished keeps it.
  void NoteCloseOutcome(kordal::app::CloseOutcome outcome);
  void OnRelayout(wxCommandEvent& event);
  // The picture the "Fullscreen" tool shows now.
  const char* GetFullScreenImage() const { return fullScreenImage_; }
  // The window's normal rectangle and state, as "GUI" stores them.
  kordal::app::WindowPlacement GetPlacement() const;
  // Stores the current tab without showing its windows (a project's header).
  void StoreCurrentTab(int32_t tab) { currentTab = tab; }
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
  uint32_t displayGuards_ = 0;
  bool closing = false;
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
  wxRibbonBar* ribbon = nullptr;
  wxRibbonButtonBar* runButtonBar = nullptr;
  wxStatusBar* OnCreateStatusBar(int number, long style, wxWindowID id, const wxString& name) override;
  kordal::app::UploadTransport uploadTransport_ = kordal::app::SendToProgramSupportService;

  // The units and the links through which each reaches the others (app/unit_links.h).
  std::unique_ptr<kordal::app::StatusLink> statusLink_;
  std::unique_ptr<kordal::app::StatusPanel> status_;
  std::unique_ptr<kordal::app::RunLink> runLink_;
  std::unique_ptr<kordal::app::RunController> runs_;
  std::unique_ptr<kordal::app::ProjectsLink> projectsLink_;
  std::unique_ptr<kordal::app::ProjectController> projects_;
  // The project controller's state that the window's own code reads and writes.
  DataSource*& dataSources;
  wxNotebook*& tabBar;
  int32_t& tabPageCounter;
  std::unique_ptr<kordal::app::ProjectUi>& projectUi_;

  // Window layout, tab pages, full screen and exit; page, diagram and source menus
  // Binds the tab bar's and the client area's handlers (the event table calls it).
  void BindLayoutHandlers();
  void BindClientHandlers() { windows_->BindClientHandlers(); }
  void OnDisplayIdle(wxIdleEvent& event) { windows_->OnDisplayIdle(event); }
  bool exitWithoutSaving_ = false;
  const char* fullScreenImage_ = "FULLSCREEN";

  // The window system here tells no restored rectangle of a maximised or minimised window:
  // the last one seen while the window was neither is kept (OnMove, OnSize).
  wxRect normalRect_;
  void RememberNormalRect();
  void OnMove(wxMoveEvent& event);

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

 public:
  // Progress of a ProgressDialog (kordal::gui::StatusSink): SetStatusInfo.
  void ShowProgress(int code, const wxString& title, const wxString& message) override;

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
