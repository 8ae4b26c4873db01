// The tool bar's and the ribbon's tables: order, ids, kinds, groups and the picture size per
// display scale.
#include "app/commands/command_surfaces.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/resources/resources.h"

namespace {

using kordal::app::ToolKind;

TEST(ToolBarImageSize, FollowsTheDisplayScale) {
  const struct {
    double scale;
    int size;
  } cases[] = {{1.0, 32}, {1.25, 48}, {1.5, 48}, {1.75, 64}, {2.0, 64},  {2.5, 64}, {0.5, 16},
               {0.7, 24}, {0.6, 20},  {0.0, 16}, {-1.0, 16}, {1e30, 64}, {1.49, 48}};
  for (const auto& c : cases) EXPECT_EQ(kordal::app::ToolBarImageSize(c.scale), c.size) << c.scale;
}

TEST(ToolBarTools, TwentyEightToolsInEightGroups) {
  const auto tools = kordal::app::ToolBarTools();
  ASSERT_EQ(tools.size(), 28u);
  const std::vector<int> ids = {103,  108,  110,  1198, 1203, 113,  112,  1225, 102,  1207, 1218, 1209, 1248, 1249,
                                1220, 1305, 1308, 1306, 1309, 1307, 1316, 1317, 1313, 1314, 1311, 1320, 1319, 1219};
  std::vector<int> separated_after;
  for (size_t i = 0; i < tools.size(); ++i) {
    EXPECT_EQ(tools[i].id, ids[i]) << i;
    EXPECT_EQ(std::string(tools[i].disabledImage), std::string(tools[i].image) + "_D") << i;
    if (tools[i].separatorAfter) separated_after.push_back(static_cast<int>(i) + 1);
  }
  EXPECT_EQ(separated_after, (std::vector<int>{3, 5, 7, 9, 12, 14, 25, 27}));
  EXPECT_FALSE(tools.back().separatorAfter);
}

TEST(ToolBarTools, KindsAndTexts) {
  std::map<int, std::pair<ToolKind, std::string>> by_id;
  for (const auto& tool : kordal::app::ToolBarTools()) by_id[tool.id] = {tool.kind, tool.text};
  for (int id : {1316, 1317, 1313, 1314}) EXPECT_EQ(by_id[id].first, ToolKind::kCheck) << id;
  EXPECT_EQ(by_id[1320], std::make_pair(ToolKind::kRadio, std::string("Hand Tool")));
  EXPECT_EQ(by_id[1319], std::make_pair(ToolKind::kRadio, std::string("Marquee Zoom")));
  // The tool texts are their own, not the menu labels.
  EXPECT_EQ(by_id[102].second, "Add File");
  EXPECT_EQ(by_id[1248].second, "Go Online");
  EXPECT_EQ(by_id[1219], std::make_pair(ToolKind::kNormal, std::string("Fullscreen")));
  int normal = 0;
  for (const auto& [id, entry] : by_id) normal += entry.first == ToolKind::kNormal;
  EXPECT_EQ(normal, 22);
}

TEST(ToolBarTools, EveryPictureExistsExceptThreeGreyedOnes) {
  for (const auto& tool : kordal::app::ToolBarTools()) {
    EXPECT_NE(kordal::resources::FindResource(tool.image), nullptr) << tool.image;
    const std::string disabled = tool.disabledImage;
    const bool missing = disabled == "SAVE_ALL_D" || disabled == "DIAGRAM_SETTINGS_D" || disabled == "FULLSCREEN_D";
    EXPECT_EQ(kordal::resources::FindResource(disabled) == nullptr, missing) << disabled;
  }
}

TEST(RibbonButtons, PagesPanelsAndPictures) {
  const auto pages = kordal::app::RibbonPageLabels();
  ASSERT_EQ(pages.size(), 9u);
  const std::vector<std::string> labels(pages.begin(), pages.end());
  EXPECT_EQ(labels, (std::vector<std::string>{"File", "Home", "Diagram", "Data", "Analysis", "Acquisition",
                                              "Simulation", "Window", "Help"}));
  std::map<int, std::vector<int>> panels;  // page -> distinct panel numbers in order
  std::map<int, int> count_by_id;
  for (const auto& b : kordal::app::RibbonButtons()) {
    auto& list = panels[b.page];
    if (list.empty() || list.back() != b.panel) list.push_back(b.panel);
    ++count_by_id[b.id];
    EXPECT_NE(kordal::resources::FindResource(b.image), nullptr) << b.image;
    EXPECT_EQ(b.dropDown, b.id == 1198) << b.id;
  }
  EXPECT_EQ(panels.size(), 2u);
  EXPECT_EQ(panels[0], (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(panels[1], (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
  for (int id : {103, 107, 109, 102}) EXPECT_EQ(count_by_id[id], 2) << id;
  EXPECT_EQ(kordal::app::RibbonButtons().size(), 31u);
}

TEST(RibbonButtons, CrossedDiagramPicturesAndRunPanel) {
  std::map<int, std::string> home;
  std::vector<int> run_panel;
  for (const auto& b : kordal::app::RibbonButtons()) {
    if (b.page != 1) continue;
    home[b.id] = b.image;
    if (b.panel == kordal::app::kRunButtonPanel) run_panel.push_back(b.id);
  }
  EXPECT_EQ(home[1209], "DIAGRAM_SETTINGS");
  EXPECT_EQ(home[1218], "EDIT_DIAGRAM");
  EXPECT_EQ(run_panel, (std::vector<int>{1248, 1249}));
  // No paste, hand, marquee or fullscreen on the ribbon.
  for (int id : {1203, 1320, 1319, 1219}) EXPECT_EQ(home.count(id), 0u) << id;
}

}  // namespace
