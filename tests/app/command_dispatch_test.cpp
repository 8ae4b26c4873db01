// The main window's command rules without a window: the ribbon's two dispatch stages, the tools
// an empty desktop disables, block ids turned into list indices, the remote endpoint compared
// by the options dialog, the menu builders and the dyno windows' names.
#include "app/commands/command_dispatch.h"
#include "app/mdi/dyno_panel.h"
#include "app/shared/command_blocks.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace kordal::app;

TEST(RibbonDispatch, MainCommandsOfTheWindowItself) {
  const struct {
    int id;
    RibbonMainCommand command;
  } cases[] = {
      {102, RibbonMainCommand::kAddFiles},
      {103, RibbonMainCommand::kOpenProject},
      {107, RibbonMainCommand::kSaveProject},
      {108, RibbonMainCommand::kSaveAcquisitionAs},
      {109, RibbonMainCommand::kSaveProjectAs},
      {110, RibbonMainCommand::kSaveAll},
      {115, RibbonMainCommand::kProperties},
      {1207, RibbonMainCommand::kNewDiagram},
      {1248, RibbonMainCommand::kOnline},
      {1249, RibbonMainCommand::kRecord},
      // The buttons left without a command run their menu item's.
      {112, RibbonMainCommand::kAsMenuCommand},
      {113, RibbonMainCommand::kAsMenuCommand},
      {1220, RibbonMainCommand::kAsMenuCommand},
      {1225, RibbonMainCommand::kAsMenuCommand},
      // Diagram commands and unknown ids go on to the second stage.
      {1209, RibbonMainCommand::kNone},
      {1316, RibbonMainCommand::kNone},
      {1198, RibbonMainCommand::kNone},
      {0, RibbonMainCommand::kNone},
  };
  for (const auto& c : cases) EXPECT_EQ(RibbonMainCommandOf(c.id), c.command) << c.id;
}

TEST(RibbonDispatch, EveryRibbonButtonReachesACommand) {
  // The ribbon's buttons: only the copy button (whose click opens its drop-down) runs nothing.
  const int buttons[] = {103,  107,  109,  102,  108,  110,  115,  1198, 113,  112,  1225, 1207, 1209, 1218,
                         1248, 1249, 1220, 1305, 1308, 1306, 1309, 1307, 1316, 1317, 1313, 1314, 1311};
  for (int id : buttons) {
    const bool main = RibbonMainCommandOf(id) != RibbonMainCommand::kNone;
    const bool child = RibbonChildCommandOf(id) != RibbonChildCommand::kNone;
    EXPECT_FALSE(main && child) << id;
    EXPECT_EQ(main || child, id != 1198) << id;
  }
}

TEST(RibbonDispatch, ChildCommands) {
  for (int id : {1209, 1218, 1305, 1306, 1307, 1308, 1309, 1311, 1313, 1314, 1317})
    EXPECT_EQ(RibbonChildCommandOf(id), RibbonChildCommand::kForward) << id;
  EXPECT_EQ(RibbonChildCommandOf(1316), RibbonChildCommand::kToggleXAxisLog);
  for (int id : {1310, 1312, 1315, 1318, 1319, 1320, 1248, 112, -1})
    EXPECT_EQ(RibbonChildCommandOf(id), RibbonChildCommand::kNone) << id;
}

TEST(ToolStates, FifteenToolsInOrderFourReleased) {
  const std::vector<ToolStateChange>& tools = ToolsDisabledWithoutChild();
  const int order[] = {1198, 113, 112, 1316, 1317, 1313, 1314, 1311, 1218, 1209, 1305, 1308, 1306, 1309, 1307};
  ASSERT_EQ(tools.size(), 15u);
  std::set<int> released;
  for (size_t i = 0; i < tools.size(); ++i) {
    EXPECT_EQ(tools[i].id, order[i]) << i;
    if (tools[i].clearCheck) released.insert(tools[i].id);
  }
  EXPECT_EQ(released, (std::set<int>{1313, 1314, 1316, 1317}));
}

TEST(BlockIndex, EdgesAndBeyondTheList) {
  const struct {
    int id, first;
    size_t count;
    std::optional<size_t> index;
  } cases[] = {
      {121, 121, 100, 0},
      {220, 121, 100, 99},  // Close File
      {1126, 1126, 30, 0},
      {1155, 1126, 30, 29},  // project history
      {123, 121, 3, 2},
      {124, 121, 3, std::nullopt},  // past a shorter list
      {121, 121, 0, std::nullopt},
      {120, 121, 100, std::nullopt},  // empty list, below the block
      {1192, 1185, 10, 7},
      {1194, 1185, 10, 9},  // Hardware Type codes
  };
  for (const auto& c : cases) EXPECT_EQ(BlockIndex(c.id, c.first, c.count), c.index) << c.id << " of " << c.count;
}

TEST(RemoteEndpoint, AddressComparedAsTextPortAsNumber) {
  const RemoteEndpoint base{"Remote-Unit", 22221};
  EXPECT_FALSE(RemoteEndpointChanged(base, base));
  EXPECT_TRUE(RemoteEndpointChanged(base, {"remote-unit", 22221}));
  EXPECT_TRUE(RemoteEndpointChanged(base, {"Remote-Unit ", 22221}));
  EXPECT_TRUE(RemoteEndpointChanged(base, {"Remote-Unit", 22222}));
  EXPECT_TRUE(RemoteEndpointChanged({"", 0}, {"127.0.0.1", 0}));
}

TEST(MenuBuilders, EightMenusInBarOrder) {
  const MenuBuilder order[] = {MenuBuilder::kFile,     MenuBuilder::kEdit, MenuBuilder::kView,   MenuBuilder::kData,
                               MenuBuilder::kAnalysis, MenuBuilder::kDAQ,  MenuBuilder::kWindow, MenuBuilder::kHelp};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(MenuBuilderAt(i), order[i]) << i;
  EXPECT_EQ(MenuBuilderAt(-1), std::nullopt);
  EXPECT_EQ(MenuBuilderAt(8), std::nullopt);
  EXPECT_TRUE(ChildUpdatesMenu(MenuBuilder::kView, true));
  EXPECT_FALSE(ChildUpdatesMenu(MenuBuilder::kView, false));
  EXPECT_FALSE(ChildUpdatesMenu(MenuBuilder::kEdit, true));
}

TEST(DynoWindows, NamedByTheSharedCounter) {
  EXPECT_EQ(DynoWindowName(1), "dyno_1");
  EXPECT_EQ(DynoWindowName(4294967295u), "dyno_4294967295");
}

}  // namespace
