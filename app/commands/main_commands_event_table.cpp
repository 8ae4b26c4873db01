// The window's one event table (app/commands/event_table.h). Menu and update-UI events are
// offered to the active child window first (MdiParentFrame::TryBefore); what it does not
// handle arrives here, and what has no row here goes on to the parent frame's own table
// (cascade, arrange icons, next, previous).
#include <wx/bookctrl.h>
#include <wx/ribbon/buttonbar.h>

#include "app/commands/main_commands.h"
#include "app/mdi/child_windows.h"
#include "app/mdi/mdi.h"
#include "app/projects/project_controller.h"
#include "app/run/run_controller.h"
#include "app/run/run_events.h"
#include "app/status/status_panel.h"
#include "util/gui/messages.h"

namespace kordal::app {

namespace {

// Builds the main window's list of event rows and binds each one to the window. A row holds the
// handler's name, a function that gives the event type, an id range and a pointer to an instance
// of Run, which picks the unit out of EventUnits and calls the handler on it. The macros fill in
// these parts, the group functions list the rows, and Joined puts them into one static vector.
// BindEventTable stores the units and binds a lambda for each row, so an event passes through
// DispatchRow, where a hook may take it, before it reaches Run.
template <typename Unit, Unit* EventUnits::*Field, typename Event, void (Unit::*Handler)(Event&)>
void Run(const EventUnits& units, wxEvent& event) {
  ((units.*Field)->*Handler)(static_cast<Event&>(event));
}

}  // namespace

// The type is read through a function: the program's own event types get their values during
// static initialisation, which may run after this table's.
#define KORDAL_UNIT_ROW(type, first, last, Event, Unit, field, handler)                                  \
  EventRow {                                                                                             \
#handler, [] { return static_cast<wxEventType>(type); }, first, last, &Run < Unit, &EventUnits::field, \
                                                          Event, &Unit::handler>                         \
  }
#define KORDAL_WINDOW_ANY(type, Event, handler) \
  KORDAL_UNIT_ROW(type, wxID_ANY, wxID_ANY, Event, WindowEvents, window, handler)
#define KORDAL_WINDOW_MENU(first, last, handler) \
  KORDAL_UNIT_ROW(wxEVT_MENU, first, last, wxCommandEvent, WindowEvents, window, handler)
#define KORDAL_RUN_ANY(type, handler) \
  KORDAL_UNIT_ROW(type, wxID_ANY, wxID_ANY, wxCommandEvent, RunController, runs, handler)
#define KORDAL_RUN_MENU(first, last, handler) \
  KORDAL_UNIT_ROW(wxEVT_MENU, first, last, wxCommandEvent, RunController, runs, handler)
// Event has to match the handler's parameter exactly, or &Unit::handler will not convert and the
// row will not compile. The pairing of type with Event is not checked that way: a row that names
// the wrong class compiles, and Run then casts to a class the object does not have.
#define KORDAL_COMMANDS_ANY(type, Event, handler) \
  KORDAL_UNIT_ROW(type, wxID_ANY, wxID_ANY, Event, MainCommands, commands, handler)
#define KORDAL_COMMANDS_MENU(first, last, handler) \
  KORDAL_UNIT_ROW(wxEVT_MENU, first, last, wxCommandEvent, MainCommands, commands, handler)
#define KORDAL_PROJECT_MENU(first, last, handler) \
  KORDAL_UNIT_ROW(wxEVT_MENU, first, last, wxCommandEvent, ProjectController, projects, handler)

namespace {

// One row a line, so that each group reads as a table.
// clang-format off
// Window, key, mouse and control rows.
std::vector<EventRow> ControlRows() {
  // wx has no one type for all mouse actions, so each has its own row to OnMouse. Both key types
  // go to OnKeyDown: wx makes the character event only when the key-down event is skipped, so one
  // press can arrive twice. The slider, cycle field, notebook and drop-down rows name their ids
  // because such events travel up from child controls, and wxID_ANY would take those of other
  // controls too.
  return {
      KORDAL_WINDOW_ANY(wxEVT_CLOSE_WINDOW, wxCloseEvent, OnClose),
      KORDAL_WINDOW_ANY(wxEVT_SIZE, wxSizeEvent, OnSize),
      KORDAL_WINDOW_ANY(wxEVT_MOVE, wxMoveEvent, OnMove),
      KORDAL_WINDOW_ANY(wxEVT_CHAR, wxKeyEvent, OnKeyDown),
      KORDAL_WINDOW_ANY(wxEVT_KEY_DOWN, wxKeyEvent, OnKeyDown),
      KORDAL_COMMANDS_ANY(wxEVT_LEFT_DOWN, wxMouseEvent, OnMouse),
      KORDAL_COMMANDS_ANY(wxEVT_LEFT_UP, wxMouseEvent, OnMouse),
      KORDAL_COMMANDS_ANY(wxEVT_LEFT_DCLICK, wxMouseEvent, OnMouse),
      KORDAL_COMMANDS_ANY(wxEVT_MIDDLE_DOWN, wxMouseEvent, OnMouse),
      KORDAL_COMMANDS_ANY(wxEVT_MIDDLE_UP, wxMouseEvent, OnMouse),
      KORDAL_COMMANDS_ANY(wxEVT_MIDDLE_DCLICK, wxMouseEvent, OnMouse),
      KORDAL_COMMANDS_ANY(wxEVT_RIGHT_DOWN, wxMouseEvent, OnMouse),
      KORDAL_COMMANDS_ANY(wxEVT_RIGHT_UP, wxMouseEvent, OnMouse),
      KORDAL_COMMANDS_ANY(wxEVT_RIGHT_DCLICK, wxMouseEvent, OnMouse),
      KORDAL_COMMANDS_ANY(wxEVT_AUX1_DOWN, wxMouseEvent, OnMouse),
      KORDAL_COMMANDS_ANY(wxEVT_AUX1_UP, wxMouseEvent, OnMouse),
      KORDAL_COMMANDS_ANY(wxEVT_AUX1_DCLICK, wxMouseEvent, OnMouse),
      KORDAL_COMMANDS_ANY(wxEVT_AUX2_DOWN, wxMouseEvent, OnMouse),
      KORDAL_COMMANDS_ANY(wxEVT_AUX2_UP, wxMouseEvent, OnMouse),
      KORDAL_COMMANDS_ANY(wxEVT_AUX2_DCLICK, wxMouseEvent, OnMouse),
      KORDAL_COMMANDS_ANY(wxEVT_MOTION, wxMouseEvent, OnMouse),
      KORDAL_COMMANDS_ANY(wxEVT_LEAVE_WINDOW, wxMouseEvent, OnMouse),
      KORDAL_COMMANDS_ANY(wxEVT_ENTER_WINDOW, wxMouseEvent, OnMouse),
      KORDAL_COMMANDS_ANY(wxEVT_MOUSEWHEEL, wxMouseEvent, OnMouse),
      KORDAL_COMMANDS_ANY(wxEVT_MAGNIFY, wxMouseEvent, OnMouse),
      KORDAL_WINDOW_ANY(wxEVT_DPI_CHANGED, wxDPIChangedEvent, OnDPIChanged),
      KORDAL_COMMANDS_ANY(wxEVT_MENU_OPEN, wxMenuEvent, OnMenuOpen),
      KORDAL_UNIT_ROW(wxEVT_NOTEBOOK_PAGE_CHANGED, 1399, 1399, wxBookCtrlEvent, ProjectController, projects,
                      OnPageChanged),
      KORDAL_UNIT_ROW(wxEVT_SLIDER, 1397, 1397, wxCommandEvent, ChildWindows, windows, OnCycleSlider),
      KORDAL_UNIT_ROW(wxEVT_TEXT_ENTER, 1398, 1398, wxCommandEvent, ChildWindows, windows, OnCycleEntered),
      KORDAL_COMMANDS_ANY(wxEVT_RIBBONBUTTONBAR_CLICKED, wxRibbonButtonBarEvent, OnRibbonButton),
      KORDAL_UNIT_ROW(wxEVT_RIBBONBUTTONBAR_DROPDOWN_CLICKED, 1198, 1198, wxRibbonButtonBarEvent, MainCommands, commands, OnCopyDropdown),
  };
}

// The worker threads' events.
std::vector<EventRow> WorkerRows() {
  // KORDAL_RUN_ANY fixes the class as wxCommandEvent, so code that posts one of these types must
  // post an object of that class.
  return {
      KORDAL_COMMANDS_ANY(wxEVT_CRASH_REPORTS_UPLOADED, wxCommandEvent, OnCrashReportsUploaded),
      KORDAL_RUN_ANY(wxEVT_DAQ_FINISHED, OnDAQFinished),
      KORDAL_RUN_ANY(wxEVT_DAQ_FINISHED_CLOSE, OnDAQFinishedClose),
      KORDAL_RUN_ANY(wxEVT_GO_OFFLINE, OnGoOffline),
      KORDAL_RUN_ANY(wxEVT_GO_ONLINE, OnGoOnline),
      KORDAL_RUN_ANY(wxEVT_RECORDING_FINISHED, OnRecordingFinished),
      KORDAL_RUN_ANY(wxEVT_START_RECORDING, OnStartRecording),
      KORDAL_RUN_ANY(wxEVT_STOP_RECORDING, OnStopRecording),
      KORDAL_RUN_ANY(wxEVT_REMOTE_STATE, OnRemoteState),
      KORDAL_RUN_ANY(wxEVT_RECORDING_PROGRESS, OnRecordingProgress),
      KORDAL_COMMANDS_ANY(wxEVT_USER_CLEAR_MESSAGE_BOX, wxCommandEvent, OnUserClearMessage),
      KORDAL_COMMANDS_ANY(wxEVT_USER_MESSAGE_BOX, wxCommandEvent, OnUserMessage),
      KORDAL_COMMANDS_ANY(wxEVT_USER_POPUP_MESSAGE, wxCommandEvent, OnUserPopup),
  };
}

// File and project.
std::vector<EventRow> FileRows() {
  // Ids 106 and 108 share OnSaveAcquisitionAs, and 107 and 109 share OnSaveProject, so a handler
  // that must tell them apart has to look at the event's id.
  return {
      KORDAL_PROJECT_MENU(101, 101, OnNewProject),
      KORDAL_COMMANDS_MENU(102, 102, OnOpenDataFiles),
      KORDAL_PROJECT_MENU(103, 103, OnOpenProject),
      KORDAL_PROJECT_MENU(105, 105, OnCloseProject),
      KORDAL_PROJECT_MENU(106, 106, OnSaveAcquisitionAs),
      KORDAL_PROJECT_MENU(108, 108, OnSaveAcquisitionAs),
      KORDAL_PROJECT_MENU(107, 107, OnSaveProject),
      KORDAL_PROJECT_MENU(109, 109, OnSaveProject),
      KORDAL_PROJECT_MENU(110, 110, OnSaveAll),
      KORDAL_COMMANDS_MENU(111, 111, OnPageSetup),
      KORDAL_COMMANDS_MENU(112, 112, OnPrintPreview),
      KORDAL_COMMANDS_MENU(113, 113, OnPrint),
      KORDAL_COMMANDS_MENU(114, 114, OnImportExport),
      KORDAL_COMMANDS_MENU(115, 115, OnProperties),
      KORDAL_WINDOW_MENU(118, 118, OnExit),
      KORDAL_WINDOW_MENU(119, 119, OnExitWithoutSaving),
  };
}

// Windows, tabs and sources.
std::vector<EventRow> WindowAndSourceRows() {
  // The ids from 120 to 1185 are split into adjoining blocks without a gap, so no block can grow
  // without taking ids from a neighbour. Ending OnCloseFile at 221 instead of 220, for example,
  // would put 221 in two rows, and OnConfigureData, bound later, would get it first. The sizes
  // differ: 121 to 220 is 100 ids, 321 to 421 is 101 and 926 to 1125 is 200.
  return {
      KORDAL_PROJECT_MENU(120, 120, OnCloseAllFiles),
      KORDAL_PROJECT_MENU(121, 220, OnCloseFile),
      KORDAL_COMMANDS_MENU(221, 320, OnConfigureData),
      KORDAL_PROJECT_MENU(321, 421, OnRecalculate),
      KORDAL_PROJECT_MENU(422, 422, OnReloadAllFiles),
      KORDAL_PROJECT_MENU(423, 423, OnReloadClosedFiles),
      KORDAL_PROJECT_MENU(424, 523, OnReloadFile),
      KORDAL_PROJECT_MENU(524, 623, OnReplaceFile),
      KORDAL_PROJECT_MENU(624, 624, OnExportData),
      KORDAL_PROJECT_MENU(625, 725, OnRemoveFile),
      KORDAL_PROJECT_MENU(726, 825, OnExportData),
      KORDAL_COMMANDS_MENU(826, 925, OnSelectWindow),
      KORDAL_UNIT_ROW(wxEVT_MENU, 926, 1125, wxCommandEvent, ChildWindows, windows, OnChangeSources),
      KORDAL_PROJECT_MENU(1126, 1155, OnRecentProject),
      KORDAL_PROJECT_MENU(1156, 1185, OnInertCommand),
      KORDAL_PROJECT_MENU(1400, 1403, OnPageCommand),
      KORDAL_UNIT_ROW(wxEVT_MENU, wxID_MDI_WINDOW_TILE_HORZ, wxID_MDI_WINDOW_TILE_HORZ, wxCommandEvent, ChildWindows, windows, OnTileHorizontally),
      KORDAL_UNIT_ROW(wxEVT_MENU, wxID_MDI_WINDOW_TILE_VERT, wxID_MDI_WINDOW_TILE_VERT, wxCommandEvent, ChildWindows, windows, OnTileVertically),
      KORDAL_COMMANDS_MENU(1210, 1210, OnCloseAll),
  };
}

// Edit.
std::vector<EventRow> EditRows() {
  // Id 1198 is also in ControlRows under the ribbon's drop-down type. The two rows do not clash,
  // since wx matches the event type as well as the id.
  return {
      KORDAL_COMMANDS_MENU(1196, 1196, OnCopyActiveDiagram),
      KORDAL_COMMANDS_MENU(1198, 1198, OnCopyFigureVector),
      KORDAL_COMMANDS_MENU(1199, 1199, OnCopyFigureBitmap),
      KORDAL_COMMANDS_MENU(1200, 1200, OnCopyData),
      KORDAL_COMMANDS_MENU(1201, 1201, OnCopyDiagram),
      KORDAL_COMMANDS_MENU(1203, 1203, OnPasteDiagram),
  };
}

// Diagrams and view.
std::vector<EventRow> DiagramRows() {
  return {
      KORDAL_PROJECT_MENU(1207, 1207, OnNewDiagram),
      KORDAL_COMMANDS_MENU(1208, 1208, OnNewDynoInterface),
      KORDAL_COMMANDS_MENU(1215, 1215, OnClearDiagrams),
      KORDAL_WINDOW_MENU(1219, 1219, OnFullScreen),
      KORDAL_PROJECT_MENU(1220, 1220, OnToggleLinkedXAxes),
      KORDAL_COMMANDS_MENU(1221, 1221, OnDiagramDefaults),
  };
}

// Data and analysis.
std::vector<EventRow> AnalysisRows() {
  // DoOpenAndProcess builds its own event with id 1246, so a change of that id here has to be made
  // there too. OnConfigureData also serves 221 to 320.
  return {
      KORDAL_COMMANDS_MENU(1224, 1224, OnCorrectTDC),
      KORDAL_COMMANDS_MENU(1225, 1225, OnConfigureData),
      KORDAL_COMMANDS_MENU(1227, 1227, OnEditEngine),
      KORDAL_COMMANDS_MENU(1231, 1231, OnConfigureSimulator),
      KORDAL_COMMANDS_MENU(1242, 1242, OnConfigureAnalysis),
      KORDAL_COMMANDS_MENU(1243, 1243, OnConfigureAnalysisChannels),
      KORDAL_COMMANDS_MENU(1246, 1246, OnBatchProcess),
      KORDAL_COMMANDS_MENU(1247, 1247, OnBuildReport),
  };
}

// Acquisition.
std::vector<EventRow> AcquisitionRows() {
  return {
      KORDAL_COMMANDS_MENU(1186, 1195, OnHardwareType),
      KORDAL_RUN_MENU(1248, 1248, OnOnline),
      KORDAL_RUN_MENU(1249, 1249, OnRecord),
      KORDAL_RUN_MENU(1250, 1250, OnClearAcquisitionData),
      KORDAL_COMMANDS_MENU(1251, 1251, OnAdvancedConfigureDAQ),
      KORDAL_COMMANDS_MENU(1252, 1252, OnConfigureDAQCommand),
      KORDAL_COMMANDS_MENU(1253, 1253, OnConfigureFile),
      KORDAL_COMMANDS_MENU(1254, 1254, OnConfigureRealtimeAnalysis),
      KORDAL_COMMANDS_MENU(1255, 1255, OnForceResync),
      KORDAL_COMMANDS_MENU(1256, 1256, OnConfigureCANbus),
      KORDAL_COMMANDS_MENU(1257, 1257, OnExportCANDatabase),
      KORDAL_COMMANDS_MENU(1259, 1259, OnScanForHardware),
      KORDAL_COMMANDS_MENU(1260, 1260, OnUploadRemoteConfig),
      KORDAL_COMMANDS_MENU(1261, 1261, OnExportHardwareLog),
      KORDAL_PROJECT_MENU(1262, 1262, OnReloadAcquisition),
      KORDAL_COMMANDS_MENU(1264, 1264, OnConfigureLSLogging),
      KORDAL_COMMANDS_MENU(1265, 1265, OnStartLSLogging),
      KORDAL_COMMANDS_MENU(1266, 1266, OnStopLSLogging),
      KORDAL_COMMANDS_MENU(1267, 1267, OnResetAlarms),
      KORDAL_COMMANDS_MENU(1268, 1268, OnConfigureAlarms),
      KORDAL_COMMANDS_MENU(1271, 1271, OnTDCDetermination),
      KORDAL_COMMANDS_MENU(1272, 1272, OnSyncCheck),
  };
}

// Help and support.
std::vector<EventRow> SupportRows() {
  return {
      KORDAL_COMMANDS_MENU(1296, 1296, OnAbout),
      KORDAL_COMMANDS_MENU(1299, 1299, OnCheckForUpdates),
      KORDAL_COMMANDS_MENU(1300, 1300, OnUploadCrashReports),
      KORDAL_COMMANDS_MENU(1301, 1301, OnUploadDAQDebug),
      KORDAL_COMMANDS_MENU(1302, 1302, OnUploadHardwareLog),
      KORDAL_PROJECT_MENU(1303, 1303, OnUploadAllSettings),
      KORDAL_WINDOW_MENU(1304, 1304, OnRelayout),
  };
}

// Status-bar quantities (1327: rotate).
std::vector<EventRow> StatusRows() {
  // The range holds 51 ids: 1327 for the rotation and 50 more, 1328 to 1377.
  return {
      KORDAL_UNIT_ROW(wxEVT_MENU, 1327, 1377, wxCommandEvent, StatusPanel, status, OnStatusQuantity),
  };
}
// clang-format on


std::vector<EventRow> Joined(std::initializer_list<std::vector<EventRow>> groups) {
  std::vector<EventRow> rows;
  // The order of the groups becomes the binding order, and wx offers an event to the newest
  // binding first, so where rows overlap the later one wins unless it skips the event.
  for (const auto& group : groups) rows.insert(rows.end(), group.begin(), group.end());
  return rows;
}

}  // namespace

#undef KORDAL_PROJECT_MENU
#undef KORDAL_COMMANDS_MENU
#undef KORDAL_COMMANDS_ANY
#undef KORDAL_RUN_MENU
#undef KORDAL_RUN_ANY
#undef KORDAL_WINDOW_MENU
#undef KORDAL_WINDOW_ANY
#undef KORDAL_UNIT_ROW

const std::vector<EventRow>& MainCommands::EventTable() {
  // Built on the first call and then shared by all MainCommands objects, so a row holds no window
  // or unit. BindEventTable keeps references to the rows, so the vector must not be changed once
  // it is built.
  static const std::vector<EventRow> rows =
      Joined({ControlRows(), WorkerRows(), FileRows(), WindowAndSourceRows(), EditRows(), DiagramRows(), AnalysisRows(),
              AcquisitionRows(), SupportRows(), StatusRows()});
  return rows;
}

void MainCommands::DispatchRow(const EventRow& row, wxEvent& event) {
  // A hook that returns true ends the dispatch. Unless the event is marked as skipped, wx then
  // treats it as handled and looks no further.
  if (EventTableHookTakes(row.handler, event)) return;
  row.run(units_, event);
}

void MainCommands::BindEventTable(const EventUnits& units) {
  // Set before the first Bind, because DispatchRow reads units_ when an event arrives. The copy
  // holds pointers to the units, so the units must outlive the bindings.
  units_ = units;
  // row must stay a reference: the lambda captures it by reference, which then means the element
  // of the static table and not a loop variable that dies at once. The type is asked for here, at
  // run time, when the program's own event types have their values. A second call would bind each
  // row again, so this should run once per window.
  for (const EventRow& row : EventTable())
    window_.Bind(
        wxEventTypeTag<wxEvent>(row.type()), [this, &row](wxEvent& event) { DispatchRow(row, event); }, row.first,
        row.last);
  // Handlers of the tab bar, the client area and the stop's retry timer: events of other
  // windows and objects, bound where those are made; and the set-up the areas' commands need.
  units.projects->BindTabBar();
  units.windows->BindClientHandlers();
  // Three handlers are bound here to the idle event. wx calls the newest first, so OnRefreshMenus
  // comes before OnDisplayIdle and OnKeepKeyboardFocus, and the next is reached only if the one
  // before skips the event.
  window_.Bind(wxEVT_IDLE, &MainCommands::OnKeepKeyboardFocus, this);
  window_.Bind(wxEVT_IDLE, &ChildWindows::OnDisplayIdle, units.windows);
  window_.Bind(wxEVT_IDLE, &MainCommands::OnRefreshMenus, this);
  units.runs->BindRunEvents();
  // Makes configHost_, which rows bound above already rely on, so it has to finish before the
  // window receives its first configuration command.
  BindConfigHandlers();
}

}  // namespace kordal::app
