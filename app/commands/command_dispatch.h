#pragma once
// The main window's command rules that need no window: where a ribbon click goes, which tools
// an empty desktop disables, how a block command's id becomes an index into its list, when the
// options dialog asks the remote unit to connect again, and which menu builder an opened menu
// of the menu bar calls. app/commands/main_commands.cpp and app/commands/main_frame_event_table.cpp apply
// them to the window. Plain functions of their arguments; any thread; none fails.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kordal::app {

// ---- Ribbon clicks --------------------------------------------------------------------------

// What a ribbon click runs in the main window itself (the first stage of the dispatch).
enum class RibbonMainCommand {
  kNone,               // not a main-window command: the click goes on to the active window
  kAddFiles,           // 102
  kOpenProject,        // 103
  kSaveProject,        // 107: Save As when the project has no file name
  kSaveAcquisitionAs,  // 108
  kSaveProjectAs,      // 109
  kSaveAll,            // 110
  kProperties,         // 115
  kNewDiagram,         // 1207
  kOnline,             // 1248
  kRecord,             // 1249
  // 112 Print Preview, 113 Print, 1220 Linked X-Axes and 1225 Configure Data: the same command
  // the menu item or tool sends, as a menu command event through the window's own routing.
  kAsMenuCommand,
};
RibbonMainCommand RibbonMainCommandOf(int id);

// What the second stage does with a click on the active diagram window.
enum class RibbonChildCommand {
  kNone,           // nothing
  kForward,        // the child window's command of that id (1209, 1218, 1305-1309, 1311, 1313,
                   // 1314, 1317)
  kToggleXAxisLog  // 1316: a diagram's x axis switches between linear and logarithmic
};
RibbonChildCommand RibbonChildCommandOf(int id);

// ---- Tool states ----------------------------------------------------------------------------

struct ToolStateChange {
  int id;
  bool clearCheck;  // a check tool: released right after it is disabled
};
// The diagram tools an empty desktop disables, in the order they are disabled.
const std::vector<ToolStateChange>& ToolsDisabledWithoutChild();

// ---- Properties -----------------------------------------------------------------------------

// The remote unit's address and port as the options hold them.
struct RemoteEndpoint {
  std::string address;
  uint32_t port = 0;
};
// Whether the remote unit must be connected again: the address text (compared as it stands,
// case included) or the port changed.
bool RemoteEndpointChanged(const RemoteEndpoint& before, const RemoteEndpoint& after);

// ---- Menus ----------------------------------------------------------------------------------

// The builders of the eight menus of the menu bar, in menu-bar order.
enum class MenuBuilder { kFile, kEdit, kView, kData, kAnalysis, kDAQ, kWindow, kHelp };
// The builder of the menu at `position` (0 to 7) of the menu bar; nothing for another menu
// (a pop-up or a submenu, position -1).
std::optional<MenuBuilder> MenuBuilderAt(int position);
// Whether opening that menu also lets the active child window check and enable its items
// (the Diagram menu, when a child window is active).
bool ChildUpdatesMenu(MenuBuilder builder, bool child_active);

}  // namespace kordal::app
