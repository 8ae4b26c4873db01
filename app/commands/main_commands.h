#pragma once
// MainCommands: the main window's commands. It owns the menu bar's menus with their
// builders, the tool bar or the ribbon, the printer set-up, the message window, and the
// handlers of the menu, tool-bar and ribbon commands that are not another unit's: support,
// configuration, imports, batch, report, clipboard, alarms and Properties. The rules without
// the window are app/commands/main_menus.h, command_dispatch.h, config_commands.h and the
// other headers of this folder.
//
// The window makes it first in its constructor, with the window (the dialogs' parent, the
// target of the commands it posts), its DAQStructure pointer (read through: the close
// releases it), the host and the run and status units. GUI thread.
#include <wx/event.h>
#include <wx/string.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/commands/command_dispatch.h"
#include "app/commands/config_commands.h"
#include "app/commands/data_file_tools.h"
#include "app/commands/main_commands_host.h"
#include "app/commands/main_menus.h"
#include "app/commands/support_commands.h"
#include "app/run/run_control.h"
#include "dialogs/batch_process_dlg.h"
#include "app/commands/event_table.h"

class ChildFrame;
class wxConfigBase;
class wxMenu;
class wxMenuBar;
class wxMenuEvent;
class wxMessageBoxFrame;
class wxPageSetupDialogData;
class wxPrintData;
class wxRibbonBar;
class wxRibbonButtonBar;
class wxRibbonButtonBarEvent;
class wxToolBar;
class wxWindow;
struct AppOptions;
struct DAQStructure;

namespace kordal::app {

class MdiParentFrame;
class ChildWindows;
class ProjectController;
class RunController;
class StatusPanel;

class MainCommands {
 public:
  // Makes the eight menus of the menu bar (empty but Analysis's Batch Process).
  MainCommands(MdiParentFrame& window, DAQStructure* const& daq, MainCommandsHost& host, ProjectController& projects,
               RunController& runs, ChildWindows& windows, StatusPanel& status);
  // ReleaseWindowParts, when the window has not called it.
  ~MainCommands();
  MainCommands(const MainCommands&) = delete;
  MainCommands& operator=(const MainCommands&) = delete;

  // The window's construction and destruction, at their places in it.
  // The tool bar (`interface_kind` other than 2) or the ribbon (2); the choice needs a
  // restart: the window builds one surface and never the other.
  void CreateCommandSurface(long interface_kind);
  // The message window, the print data and page set-up from the registry (which the
  // diagrams print with), and the channel dialogs on this window's data sources.
  void CreatePrinting(wxConfigBase& registry);
  // Writes the page set-up to the registry, frees the print data and the message window,
  // and the menus that no menu bar took. Once; later calls do nothing.
  void ReleaseWindowParts();

  // Fills `bar` with the 28 tools of the classic tool bar, sized for `window`'s display, with
  // Go Online and Record disabled until the run state is known. Nothing for a null bar.
  static void BuildToolBar(const wxWindow* window, wxToolBar* bar);
  // Builds the ribbon (nine pages, the File and Home panels, Home active) and returns it;
  // remembers the button bar of the run buttons. Called once, by CreateCommandSurface.
  wxRibbonBar* CreateRibbon();
  // The menu bar to install, or null when the ribbon is used. Both arguments are ignored.
  wxMenuBar* CreateMenuBar(int view_kind = 0, const wxString& title = wxString());
  // Decides whether waiting crash reports are uploaded, asking when the settings say so.
  void CheckCrashReports();
  // Clears and answers the crash-report upload request (the housekeeping thread's side).
  bool TakeCrashUploadRequest();
  // The look of the Start/Stop and Record controls of the tool bar or the ribbon.
  void ShowRunButtons(const RunButtonLook& look, bool recording);
  // The tool bar's Paste, Configure Data, Linked X-Axes and mouse-tool states; nothing with the ribbon.
  void UpdateToolbarState();
  wxToolBar* GetToolBar() const { return toolBar; }
  wxRibbonBar* GetRibbon() const { return ribbon; }
  // The ribbon's button bar of Online and Record; null without a ribbon.
  wxRibbonButtonBar* GetRunButtonBar() const { return runButtonBar; }
  wxMessageBoxFrame* GetMessageWindow() const { return messageWindow; }
  // What Properties changes of the window beside the options.
  PropertiesTarget* GetPropertiesTarget() { return &host_; }

  // Support commands (app/commands/support_commands.h); the event table binds them to their ids.
  void OnExportHardwareLog(wxCommandEvent& event);
  void OnUploadHardwareLog(wxCommandEvent& event);
  void OnUploadDAQDebug(wxCommandEvent& event);
  // Data-file tools no menu reaches yet (app/commands/data_file_tools.h): a CAN log decoded with a DBC
  // database into the log, and the I-File version survey of a folder tree.
  void OpenCANLog();
  std::size_t AnalyseIFiles();
  // test seam: the default is the program's file and folder dialogs on this window.
  void SetDataToolsUi(std::unique_ptr<DataToolsUi> ui) { dataToolsUi_ = std::move(ui); }
  void OnUploadCrashReports(wxCommandEvent& event);
  void OnCheckForUpdates(wxCommandEvent& event);
  // The DAQ hardware report of this window's DAQStructure (app/commands/daq_hardware_report.h).
  bool SaveDAQHardwareLog(wxString path);
  // Uploads a support file under its time-stamped name; true when it was uploaded (see
  // app/commands/support_commands.h).
  bool UploadFile(const wxString& path);
  // The transfer the support upload goes through (the maker's server by default).
  void SetUploadTransportForTesting(UploadTransport transport) { uploadTransport_ = std::move(transport); }

  // The worker threads' messages and alarms, and the Window menu's selection
  // (app/commands/main_commands_events.cpp).
  void OnCrashReportsUploaded(wxCommandEvent& event);
  void OnResetAlarms(wxCommandEvent& event);
  void OnUserMessage(wxCommandEvent& event);
  void OnUserPopup(wxCommandEvent& event);
  void OnUserClearMessage(wxCommandEvent& event);
  void OnConfigureAlarms(wxCommandEvent& event);
  void OnDiagramDefaults(wxCommandEvent& event);
  void OnSelectWindow(wxCommandEvent& event);
  // The alarm configuration and diagram-defaults dialogs run through these; each answers the
  // dialog's modal result (wxID_OK when accepted, after it has written its values). Tests
  // install fakes; null restores the program's dialog.
  using ModalDialogRunner = std::function<int(DAQStructure*)>;
  void SetAlarmDialog(ModalDialogRunner run) { alarmDialog_ = std::move(run); }
  void SetDiagramDefaultsDialog(ModalDialogRunner run) { diagramDefaultsDialog_ = std::move(run); }

  // The event table's hooks. Tests: called with the row's handler name before it runs; true
  // keeps the handler from running (the event then ends there). An empty function restores
  // normal dispatch.
  void SetEventTableHookForTesting(std::function<bool(const char* handler, wxEvent& event)> hook) {
    eventTableHook_ = std::move(hook);
  }
  // The window's event table (app/commands/event_table.h), and its binding on the window with
  // the handlers of other windows; the window calls it once, when its units exist.
  static const std::vector<EventRow>& EventTable();
  void BindEventTable(const EventUnits& units);
  // True when the test hook took the event of the row `handler` names.
  bool EventTableHookTakes(const char* handler, wxEvent& event) {
    return eventTableHook_ && eventTableHook_(handler, event);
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
  // The menu builders (app/commands/main_commands_menus.cpp): each empties its menu, appends what suits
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
  std::vector<MenuItemSpec> MenuRows(MenuBuilder builder, int kind, const wxString& title, bool fresh);
  // Empties the menu and appends its rows read fresh, remembering them for RefreshChangedMenus.
  void FillMenu(wxMenu* menu, MenuBuilder builder, int kind, const wxString& title);
  std::vector<ListedSourceState> ListedSources() const;
  std::vector<wxString> SourceNames() const;
  WindowMenuState ReadWindowMenuState() const;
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

  // Configuration commands and the DAQ vendor switch (app/commands/main_commands_config.cpp; the rules
  // without the window are app/commands/config_commands.h and app/commands/vendor_switch.h).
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
  void SetConfigDialogs(std::unique_ptr<ConfigDialogRunner> dialogs);
  // test seam: an empty hook is the program's ShowMessageBox.
  void SetConfigMessageHook(std::function<int(const wxString&, int)> hook) { configMessage_ = std::move(hook); }
  // Makes what the configuration commands run with; the window's event table calls it.
  void BindConfigHandlers();

  // The imports (app/commands/main_commands_imports.cpp). Import and Export (114) shows the chooser of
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
  class ConfigHost;
  class CsvHost;
  class ImportExportHost;
  class BatchHost;
  void NoteMenuBuilder(const char* name, int kind, const wxString& title);
  // The TDMS and .open imports: the file dialog, the folder, the load and the renumbering.
  void ImportDataFile(const wxString& title, const wxString& wildcard, bool open_data);

  MdiParentFrame& window_;
  DAQStructure* const& daq;
  MainCommandsHost& host_;
  ProjectController& projects_;
  RunController& runs_;
  ChildWindows& windows_;
  StatusPanel& status_;
  bool released_ = false;

  wxMenu* fileMenu = nullptr;
  wxMenu* editMenu = nullptr;
  wxMenu* diagramMenu = nullptr;
  wxMenu* dataMenu = nullptr;
  wxMenu* analysisMenu = nullptr;
  wxMenu* acquisitionMenu = nullptr;
  wxMenu* windowMenu = nullptr;
  wxMenu* helpMenu = nullptr;
  std::array<std::vector<MenuItemSpec>, 8> builtMenuRows_;
  bool menuClipboardHoldsDiagram_ = false;
  int32_t menuCrashDumps_ = 0;
  std::function<bool(const char*, wxEvent&)> eventTableHook_;
  EventUnits units_;  // whom the rows run on
  void DispatchRow(const EventRow& row, wxEvent& event);
  std::function<void(const char*, int, const wxString&)> menuBuilderHook_;
  wxToolBar* toolBar = nullptr;
  wxRibbonBar* ribbon = nullptr;
  wxRibbonButtonBar* runButtonBar = nullptr;
  wxPrintData* printData = nullptr;
  wxPageSetupDialogData* pageSetupData = nullptr;
  PageSetupDialog pageSetupDialog_;
  std::function<int(AppOptions*)> propertiesDialog_;
  AppOptions* propertiesOptions_ = nullptr;
  std::unique_ptr<ConfigDialogRunner> configDialogs_;
  std::shared_ptr<ConfigHost> configHost_;  // shared: its deleter is made where the type is complete
  std::function<int(const wxString&, int)> configMessage_;
  ModalDialogRunner alarmDialog_;
  ModalDialogRunner diagramDefaultsDialog_;
  BatchRunner batchRunner_;
  BatchProcess::TemplateManager batchTemplateManager_;
  OpenFilesChooser openFilesChooser_;
  std::function<bool(const std::string&)> clipboardText_;
  CsvFilesChooser csvFilesChooser_;
  std::unique_ptr<DataToolsUi> dataToolsUi_;
  UploadTransport uploadTransport_ = SendToProgramSupportService;
  OneShotRequest crashUploadRequested;  // the housekeeping thread takes it
  wxMessageBoxFrame* messageWindow = nullptr;
};

}  // namespace kordal::app
