#include "app/commands/command_dispatch.h"

namespace kordal::app {

RibbonMainCommand RibbonMainCommandOf(int id) {
  switch (id) {
    case 102: return RibbonMainCommand::kAddFiles;
    case 103: return RibbonMainCommand::kOpenProject;
    case 107: return RibbonMainCommand::kSaveProject;
    case 108: return RibbonMainCommand::kSaveAcquisitionAs;
    case 109: return RibbonMainCommand::kSaveProjectAs;
    case 110: return RibbonMainCommand::kSaveAll;
    case 115: return RibbonMainCommand::kProperties;
    case 1207: return RibbonMainCommand::kNewDiagram;
    case 1248: return RibbonMainCommand::kOnline;
    case 1249: return RibbonMainCommand::kRecord;
    // These buttons stand for the same commands as their menu item and tool; a click that
    // did nothing would leave the user with a dead button.
    case 112:
    case 113:
    case 1220:
    case 1225: return RibbonMainCommand::kAsMenuCommand;
    default: return RibbonMainCommand::kNone;
  }
}

RibbonChildCommand RibbonChildCommandOf(int id) {
  switch (id) {
    case 1209:
    case 1218:
    case 1305:
    case 1306:
    case 1311:
    case 1313:
    case 1314:
    // Reset Axes, the two rescales including zero and Y-Axis Log are the diagram's own
    // commands, as they are from the menu and the tool bar.
    case 1307:
    case 1308:
    case 1309:
    case 1317: return RibbonChildCommand::kForward;
    case 1316: return RibbonChildCommand::kToggleXAxisLog;
    default: return RibbonChildCommand::kNone;
  }
}

const std::vector<ToolStateChange>& ToolsDisabledWithoutChild() {
  static const std::vector<ToolStateChange> tools = {
      {1198, false}, {113, false},  {112, false},  {1316, true},  {1317, true},
      {1313, true},  {1314, true},  {1311, false}, {1218, false}, {1209, false},
      {1305, false}, {1308, false}, {1306, false}, {1309, false}, {1307, false},
  };
  return tools;
}

bool RemoteEndpointChanged(const RemoteEndpoint& before, const RemoteEndpoint& after) {
  return before.address != after.address || before.port != after.port;
}

std::optional<MenuBuilder> MenuBuilderAt(int position) {
  if (position < 0 || position > static_cast<int>(MenuBuilder::kHelp)) return std::nullopt;
  return static_cast<MenuBuilder>(position);
}

bool ChildUpdatesMenu(MenuBuilder builder, bool child_active) { return builder == MenuBuilder::kView && child_active; }

}  // namespace kordal::app
