#pragma once
// The rows of the main window's File, Edit, Diagram, Data, Analysis, Acquisition, Window and
// Help menus, as each is built again when it opens: what the items are, which are enabled and
// which are checked, from what the window reads at that moment (run state, the active child's
// view kind and title, the clipboard, the data sources, the acquisition set-up, the child
// windows and pages, the waiting crash reports). The labels of the data sources come
// translated and filled (verbatim rows).
//
// MainCommands' builders (app/commands/main_commands_menus.cpp) empty their menu, read the window, ask here
// and append the rows with AppendMenuRows; the project history then fills "Recent Projects".
// Labels are stored untranslated, with "&" before the mnemonic and a tab before the
// accelerator text; AppendMenuRows translates them. Plain functions of their arguments (the
// row tables on any thread, AppendMenuRows on the GUI thread); none fails.
#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/projects/window_layout.h"
#include "app/shared/menu_rows.h"

class wxMenu;
struct DAQStructure;

namespace kordal::app {

// The Window menu lists the windows under the ids 826 and up, at most 100 of them: the ids
// from 926 on are the "Change Sources" commands.
inline constexpr int kWindowListFirstId = 826;
inline constexpr std::size_t kWindowListLimit = 100;

// File: 22 rows for the run state (1 starting, 2 online, 3 stopping, 4 offline) and the
// active view kind (0 none, 1 diagram, 2 data list, 3 dyno panel). Reloading and saving the
// acquisition need the offline state, printing a diagram; "Recent Projects" comes empty.
std::vector<MenuItemSpec> FileMenuRows(int32_t run_state, int view_kind);

// Edit: the rows of the view kind; Paste is enabled exactly when `paste_possible` (the
// clipboard holds a copied window).
std::vector<MenuItemSpec> EditMenuRows(int view_kind, bool paste_possible);

// Diagram: new and close commands for every kind, the diagram's view commands for a diagram
// (its Edit item names `title`), settings and rename for a data list or a dyno panel, then
// full screen (never checked here) and the defaults. Hand Tool comes checked; the diagram's
// own update sets the check marks and the availability of its commands afterwards.
std::vector<MenuItemSpec> DiagramMenuRows(int view_kind, const wxString& title);

// One window of the Window menu's list: its window name, title, the name of its tab's page
// (empty without one) and whether it is the active child.
struct ListedWindow {
  wxString name;
  wxString title;
  wxString page;
  bool active = false;
};
struct WindowMenuState {
  std::vector<ListedWindow> windows;  // in the order the main window holds them
  std::size_t pageCount = 0;          // pages of the tab bar
  uint32_t shownWindows = 0;          // plot windows shown on the current tab, collapsed ones included
  uint32_t expandedWindows = 0;       // the same without the collapsed ones
  bool childActive = false;
};
// Window: the arrangement commands, Next and Previous, then one check item per listed
// window (ids from 826, at most 100), the active one checked. A window is labelled
// "page: title" when there are several pages and its page has a name, else by its title,
// else "<name>".
std::vector<MenuItemSpec> WindowMenuRows(const WindowMenuState& state);

// Help: Contents and Index (never enabled), About, Check For Updates and the "Upload to
// Support" submenu, whose Crash Reports item needs a waiting report (`crash_dumps` 1 or
// more; the count is -1 when the folder cannot be read).
std::vector<MenuItemSpec> HelpMenuRows(int32_t crash_dumps);

// What the Acquisition menu reads: the run state (1 starting, 2 online, 3 stopping, 4
// offline) and the acquisition set-up's vendor (7 NI, 8 simulated, 9 remote unit), whether
// the NI-DAQmx library was loaded, whether CAN output messages exist, the XCP transport (0
// none), the low-speed log's Auto Start flag, logging state (2 logging) and whether it has a
// channel.
struct AcquisitionMenuState {
  int32_t runState = 4;
  uint32_t vendor = 0;
  bool niLibraryLoaded = false;
  bool canOutputMessages = false;
  uint32_t xcpTransport = 0;
  bool lsAutoStart = false;
  uint32_t lsLogState = 1;
  bool lsChannels = false;
  bool recording = false;
};
// The state of `daq` under `run_state`; the defaults above without a DAQStructure.
AcquisitionMenuState ReadAcquisitionMenuState(const DAQStructure* daq, int32_t run_state);
// Acquisition: Online (checked while online), Record (checked while recording), the configuration dialogs (offline
// only), the "Hardware Type" radio group (entry id 1258; the vendor's item marked), the TDC
// commands (online only), CAN, the Alarms and Low Speed Logging submenus, the hardware log,
// the scan and Upload Remote Config (a remote unit only). While starting or stopping only the
// items that never depend on the run state stay enabled. Low-speed Start and Stop are enabled
// online only: neither under Auto Start, Stop while logging, else Start once a channel exists.
std::vector<MenuItemSpec> AcquisitionMenuRows(const AcquisitionMenuState& state);

// One data source of the Data menu: its display name, whether its file is closed and whether
// it holds unsaved changes.
struct ListedSourceState {
  wxString name;
  bool closed = false;
  bool saved = true;
};
// The Data and Analysis menus list at most this many sources: each per-source family holds
// 100 ids.
inline constexpr std::size_t kSourceMenuLimit = 100;
// Data: the "Data Acquisition" submenu (offline only), one submenu per listed source (the
// sources that are not the acquisition's own, at most 100) labelled "n: name", "n: name*"
// when unsaved or "n: <name>" when closed (Configure and Close File off), then Add Files and
// the all-files commands (off without a listed source; Reload All Closed Files without a
// closed one) and Correct TDC.
std::vector<MenuItemSpec> DataMenuRows(int32_t run_state, const std::vector<ListedSourceState>& listed);
// Analysis: Configure and Configure Channels (offline only), the "Recalculate" submenu with
// one item per source of the whole list (`names`, at most 100; "name\tAlt+n" for the first
// nine; the first off while not offline), Recalculate All (offline only) and Batch Process.
std::vector<MenuItemSpec> AnalysisMenuRows(int32_t run_state, const std::vector<wxString>& names);

}  // namespace kordal::app
