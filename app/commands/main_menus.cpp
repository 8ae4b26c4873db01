#include "app/commands/main_menus.h"

#include <wx/intl.h>
#include <wx/menu.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "app/mdi/child_frame.h"
#include "daq/daq_structure.h"

namespace kordal::app {

namespace {

constexpr int32_t kOnline = 2;
constexpr int32_t kOffline = 4;

MenuItemSpec Item(int id, const char* label, bool enabled = true) { return {id, label, enabled}; }
MenuItemSpec Check(int id, const char* label) { return {id, label, true, MenuRowKind::kCheck}; }
MenuItemSpec Radio(int id, const char* label, bool enabled) { return {id, label, enabled, MenuRowKind::kRadio}; }
MenuItemSpec Submenu(const char* label, std::vector<MenuItemSpec> items) {
  MenuItemSpec row{0, label, true, MenuRowKind::kSubmenu};
  row.submenu = std::move(items);
  return row;
}

// The diagram's own rows of the Diagram menu, from Save Diagram As to Rename Diagram.
void AppendDiagramViewRows(std::vector<MenuItemSpec>& rows) {
  MenuItemSpec hand{1320, "Hand Tool", true, MenuRowKind::kRadio};
  // The first item of a radio group shows as chosen until the diagram says otherwise.
  hand.checked = true;
  const MenuItemSpec view_rows[] = {
      Item(1214, "Save Diagram As..."),
      MenuSeparator(),
      Item(1307, "Reset Axes"),
      Item(1305, "Rescale X-Axis\tCtrl+Shift+X"),
      Item(1306, "Rescale Y-Axis\tCtrl+Shift+Y"),
      Item(1308, "Rescale X-Axis inc Zero\tCtrl+Alt+X"),
      Item(1309, "Rescale Y-Axis inc Zero\tCtrl+Alt+Y"),
      Item(1310, "Zoom X-Axis (-20 to 60)"),
      Item(1311, "Zoom Between Cursors"),
      MenuSeparator(),
      Check(1316, "X-Axis Log"),
      Check(1318, "X-Axis Overlapping"),
      Check(1317, "Y-Axis Log"),
      MenuSeparator(),
      Check(1312, "Waterfall"),
      Check(1315, "Spectrogram"),
      MenuSeparator(),
      hand,
      {1319, "Marquee Zoom", true, MenuRowKind::kRadio},
      Check(1313, "Single Cursor"),
      Check(1314, "Twin Cursor"),
      MenuSeparator(),
      Item(1218, "Diagram Settings...\tCtrl+F"),
      Item(1216, "Rename Diagram...\tCtrl+R"),
  };
  rows.insert(rows.end(), std::begin(view_rows), std::end(view_rows));
}

wxString WindowListLabel(const ListedWindow& window, std::size_t page_count, MenuItemSpec& row) {
  row.verbatim = true;
  if (page_count > 1 && !window.page.empty()) return window.page + ": " + window.title;
  if (!window.title.empty()) return window.title;
  row.verbatim = false;
  row.fill = window.name;
  return "<%s>";
}

}  // namespace

std::vector<MenuItemSpec> FileMenuRows(int32_t run_state, int view_kind) {
  const bool offline = run_state == kOffline;
  const bool diagram = view_kind == kViewDiagram;
  return {
      Item(103, "Open Project..."),
      Item(105, "Close Project"),
      MenuSeparator(),
      Item(1262, "&Reload Acquisition...\tCtrl+O", offline),
      Item(108, "Save Acquisition &As...\tCtrl+Shift+S", offline),
      MenuSeparator(),
      Item(107, "Save Project"),
      Item(109, "Save Project As..."),
      MenuSeparator(),
      Item(110, "Save A&ll\tCtrl+Alt+S"),
      MenuSeparator(),
      Item(111, "Page Set&up..."),
      Item(112, "Print Pre&view", diagram),
      Item(113, "P&rint\tCtrl+P", diagram),
      MenuSeparator(),
      Item(114, "&Import and Export...\tCtrl+Q"),
      Item(115, "Properties"),
      MenuSeparator(),
      Submenu("Recent Projects", {}),
      MenuSeparator(),
      // Not Ctrl+Alt+F4: a Linux desktop takes Ctrl+Alt+F1..F12 for a switch to a text console,
      // and the key never reaches the program.
      Item(119, "Exit Without Saving\tCtrl+Shift+F4"),
      Item(118, "E&xit\tAlt+F4"),
  };
}

std::vector<MenuItemSpec> EditMenuRows(int view_kind, bool paste_possible) {
  switch (view_kind) {
    case kViewDiagram:
      return {
          Item(1198, "&Copy Figure (Vector)\tCtrl+C"),
          Item(1199, "Copy Figure (Bitmap)"),
          Item(1200, "Copy Data"),
          MenuSeparator(),
          Item(1201, "Copy Diagram"),
          Item(1205, "&Delete\tDel", false),
          Item(1206, "Select Al&l\tCtrl+A", false),
          Item(1203, "&Paste Diagram\tCtrl+V", paste_possible),
      };
    case kViewDataList:
      return {
          Item(1200, "&Copy Data\tCtrl+C"),  Item(1205, "&Delete\tDel"),
          Item(1206, "Select Al&l\tCtrl+A"), MenuSeparator(),
          Item(1201, "Copy Datalist"),       Item(1203, "&Paste Datalist\tCtrl+V", paste_possible),
      };
    case kViewDyno:
      return {
          Item(1200, "&Copy Data", false),          Item(1205, "&Delete\tDel", false),
          Item(1206, "Select Al&l\tCtrl+A", false), MenuSeparator(),
          Item(1201, "Copy Dyno Interface"),        Item(1203, "&Paste Diagram\tCtrl+V", paste_possible),
      };
    default:
      return {
          Item(1200, "&Copy\tCtrl+C", false),
          Item(1205, "&Delete\tDel", false),
          Item(1206, "Select Al&l\tCtrl+A", false),
          MenuSeparator(),
          Item(1203, "&Paste Diagram\tCtrl+V", paste_possible),
      };
  }
}

std::vector<MenuItemSpec> DiagramMenuRows(int view_kind, const wxString& title) {
  const bool child = view_kind != kViewNone;
  std::vector<MenuItemSpec> rows = {Item(1207, "New Diagram\tF5"), Item(1208, "New Dyno Interface")};
  if (view_kind == kViewDiagram) {
    MenuItemSpec edit = Item(1209, "Edit Diagram '%s'\tF6");
    edit.fill = title;
    rows.push_back(edit);
  }
  rows.push_back(Item(1211, "Close\tCtrl+Del", child));
  rows.push_back(Item(1210, "Close All", child));
  rows.push_back(Item(1212, "Close All But This", child));
  switch (view_kind) {
    case kViewDiagram: AppendDiagramViewRows(rows); break;
    case kViewDataList:
      rows.push_back(MenuSeparator());
      rows.push_back(Item(1218, "Datalist Settings...\tCtrl+F"));
      rows.push_back(Item(1216, "Rename Datalist...\tCtrl+R"));
      break;
    case kViewDyno: rows.push_back(Item(1216, "Rename Dyno Interface...\tCtrl+R")); break;
    default: break;
  }
  // Full screen is left unchecked even in full-screen mode: its tool shows the state.
  rows.push_back(Check(1219, "Show &Full Screen\tF11"));
  rows.push_back(Item(1221, "Diagram Defaults..."));
  return rows;
}

std::vector<MenuItemSpec> WindowMenuRows(const WindowMenuState& state) {
  const bool shown = state.shownWindows > 0;
  const bool collapsed = shown && state.shownWindows != state.expandedWindows;
  std::vector<MenuItemSpec> rows = {
      MenuSeparator(),
      Item(5230, "Cascade", shown),
      Item(5231, "Tile Horizontally", shown),
      Item(5232, "Tile Vertically", shown),
      Item(5233, "Arrange Icons", collapsed),
      MenuSeparator(),
      Item(5235, "Next", state.childActive),
      Item(5234, "Previous", state.childActive),
  };
  for (std::size_t n = 0; n < state.windows.size() && n < kWindowListLimit; ++n) {
    if (n == 0) rows.push_back(MenuSeparator());
    const ListedWindow& window = state.windows[n];
    MenuItemSpec row{kWindowListFirstId + static_cast<int>(n), wxString(), true, MenuRowKind::kCheck};
    row.label = WindowListLabel(window, state.pageCount, row);
    row.checked = window.active;
    rows.push_back(row);
  }
  return rows;
}

std::vector<MenuItemSpec> HelpMenuRows(int32_t crash_dumps) {
  return {
      Item(1294, "Contents", false),
      Item(1295, "Index", false),
      MenuSeparator(),
      Item(1296, "About"),
      Item(1299, "Check For Updates..."),
      Submenu("Upload to Support",
              {
                  Item(1300, "Crash Reports", crash_dumps >= 1),
                  Item(1302, "Hardware Log"),
                  Item(1301, "DAQ Debug"),
                  Item(1303, "All Settings"),
              }),
  };
}

std::vector<MenuItemSpec> DataMenuRows(int32_t run_state, const std::vector<ListedSourceState>& listed) {
  const bool offline = run_state == kOffline;
  std::vector<MenuItemSpec> rows = {Submenu("Data Acquisition", {Item(1262, "Reload Acquisition", offline),
                                                                 Item(624, "Export Data", offline),
                                                                 Item(1250, "Clear", offline)})};
  const std::size_t count = std::min(listed.size(), kSourceMenuLimit);
  bool any_closed = false;
  for (std::size_t n = 0; n < count; ++n) {
    const ListedSourceState& source = listed[n];
    const int i = static_cast<int>(n);
    any_closed = any_closed || source.closed;
    const char* format = source.closed ? "%u: <%s>" : source.saved ? "%u: %s" : "%u: %s*";
    MenuItemSpec row = Submenu("", {Item(524 + i, "Replace File"), Item(424 + i, "Reload File"),
                                    Item(726 + i, "Export Data"), Item(221 + i, "Configure", !source.closed),
                                    MenuSeparator(), Item(121 + i, "Close File", !source.closed),
                                    Item(626 + i, "Remove File")});
    row.label = wxString::Format(wxGetTranslation(format), static_cast<unsigned>(n + 1), source.name);
    row.verbatim = true;
    rows.push_back(row);
  }
  const bool any = count > 0;
  const MenuItemSpec tail[] = {
      MenuSeparator(),
      Item(102, "Add Files..."),
      Item(422, "&Reload All Files", any),
      Item(423, "Reload All Closed Files", any_closed),
      Item(120, "Close &All Files", any),
      Item(625, "Remove All Files", any),
      MenuSeparator(),
      Item(1224, "Correct TDC...", any),
  };
  rows.insert(rows.end(), std::begin(tail), std::end(tail));
  return rows;
}

std::vector<MenuItemSpec> AnalysisMenuRows(int32_t run_state, const std::vector<wxString>& names) {
  const bool offline = run_state == kOffline;
  constexpr std::size_t kWithAccelerator = 9;
  std::vector<MenuItemSpec> recalculate;
  for (std::size_t i = 0; i < names.size() && i < kSourceMenuLimit; ++i) {
    MenuItemSpec item = Item(322 + static_cast<int>(i), "", i != 0 || offline);
    item.label = i < kWithAccelerator
                     ? wxString::Format(wxGetTranslation("%s\tAlt+%u"), names[i], static_cast<unsigned>(i + 1))
                     : names[i];
    item.verbatim = true;
    recalculate.push_back(item);
  }
  return {
      Item(1242, "Configure", offline),
      Item(1243, "Configure Channels", offline),
      MenuSeparator(),
      Submenu("Recalculate", std::move(recalculate)),
      Item(321, "Recalculate All", offline),
      MenuSeparator(),
      Item(1246, "Batch Process..."),
  };
}

AcquisitionMenuState ReadAcquisitionMenuState(const DAQStructure* daq, int32_t run_state) {
  AcquisitionMenuState state;
  state.runState = run_state;
  if (!daq) return state;
  state.vendor = daq->vendor;
  state.niLibraryLoaded = daq->nidaqmx_loaded != 0;
  state.canOutputMessages = daq->can_output_messages != nullptr;
  state.xcpTransport = daq->xcp_transport;
  state.lsAutoStart = daq->ls_log_auto_start != 0;
  state.lsLogState = daq->ls_log_state.load();
  state.lsChannels = daq->ls_log_channels != nullptr;
  state.recording = daq->recording_active.load() != 0;
  return state;
}

std::vector<MenuItemSpec> AcquisitionMenuRows(const AcquisitionMenuState& state) {
  const bool offline = state.runState == kOffline;
  const bool online = state.runState == kOnline;
  const bool logging_by_hand = online && !state.lsAutoStart;
  const bool logging = state.lsLogState == LS_LOG_LOGGING;
  MenuItemSpec run = Check(1248, "Online\tF4");
  run.enabled = offline || online;
  run.checked = online;
  // A toggle like Online, so it shows its state as Online does.
  MenuItemSpec record = Check(1249, "Record");
  record.enabled = online;
  record.checked = state.recording;
  MenuItemSpec hardware =
      Submenu("Hardware Type", {Radio(1192, "National Instruments", offline && state.niLibraryLoaded),
                                Radio(1193, "Simulated", offline), Radio(1194, "Remote", false)});
  hardware.id = 1258;
  hardware.submenu[0].verbatim = true;
  for (MenuItemSpec& type : hardware.submenu) type.checked = static_cast<uint32_t>(type.id - 1185) == state.vendor;
  return {
      run,
      record,
      MenuSeparator(),
      Item(1252, "Configure DAQ\tF7", offline),
      Item(1253, "Configure File", offline),
      Item(1254, "Configure Real-Time Analysis\tF8", offline),
      Item(1251, "Advanced Config", offline),
      hardware,
      MenuSeparator(),
      Item(1255, "Force TDC Re-sync\tCtrl+Shift+R", online),
      Item(1271, "TDC Determination\tF9", online),
      MenuSeparator(),
      Item(1256, "Configure CANbus", offline),
      Item(1257, "Export Database", state.canOutputMessages || state.xcpTransport != 0),
      MenuSeparator(),
      Submenu("Alarms", {Item(1267, "Reset"), MenuSeparator(), Item(1268, "Configure")}),
      Submenu("Low Speed Logging",
              {Item(1265, "Start", logging_by_hand && !logging && state.lsChannels),
               Item(1266, "Stop", logging_by_hand && logging), MenuSeparator(), Item(1264, "Configure", offline)}),
      MenuSeparator(),
      Item(1261, "Export Hardware Log"),
      Item(1259, "Scan for Hardware"),
      Item(1260, "Upload Remote Config", state.vendor == VENDOR_REMOTE),
  };
}

}  // namespace kordal::app
