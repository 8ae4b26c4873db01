// The main window's geometry and gestures without a display: the status bar's cycle
// controls, tiling, page changes, the tab drag, the page and diagram menus, the pairs of the
// "Change Sources" menu, the watermark and the save and close decisions.
#include "app/mdi/window_arrangement.h"
#include "app/projects/window_layout.h"
#include "app/status/cycle_controls.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace kordal::app;

TEST(CycleControls, SliderWidthFollowsTheBarWidth) {
  struct Case {
    int bar, cw, chars;
  } cases[] = {
      {1200, 10, 27},  // 120 chars: min(30, 47) = 30, limited to 27
      {500, 10, 9},    // 50 chars: min(12, -23) raised to 9
      {1000, 10, 25},  // 100 chars: min(25, 27)
      {800, 10, 9},    // 80 chars: min(20, 7) raised to 9
      {960, 10, 23},   // 96 chars: min(24, 23)
  };
  for (const Case& c : cases) EXPECT_EQ(SliderCharacters(c.bar, c.cw), c.chars) << c.bar;
  EXPECT_EQ(PlaceCycleControls(wxSize(1200, 24), 10, 13, {}).slider->GetWidth(), 270);
  EXPECT_EQ(PlaceCycleControls(wxSize(500, 24), 10, 13, {}).slider->GetWidth(), 90);
}

TEST(CycleControls, PlacedFromTheRightEndLeftwards) {
  const CycleControlPlaces p = PlaceCycleControls(wxSize(1200, 25), 10, 13, {});
  ASSERT_TRUE(p.icon && p.entry && p.slider && p.label);
  EXPECT_EQ(*p.icon, wxPoint(1180, 4));  // 25 / 2 - 8, truncated
  EXPECT_EQ(*p.entry, wxRect(1126, 1, 50, 23));
  EXPECT_EQ(*p.slider, wxRect(852, 1, 270, 23));
  EXPECT_EQ(*p.label, wxPoint(812, 9));
  // A missing control takes no room.
  const CycleControlPlaces q = PlaceCycleControls(wxSize(1200, 25), 10, 13, {false, true, true, false});
  EXPECT_FALSE(q.icon);
  EXPECT_FALSE(q.label);
  EXPECT_EQ(q.entry->GetX(), 1146);
  EXPECT_EQ(q.slider->GetX(), 872);
}

std::vector<TileWindow> PlotWindows(int n) {
  std::vector<TileWindow> windows;
  for (int i = 1; i <= n; ++i) windows.push_back({wxString::Format("Diagram %d", i), true, 0, false});
  return windows;
}

int Columns(const std::vector<std::optional<wxRect>>& rects) {
  std::vector<int> xs;
  for (const auto& r : rects)
    if (r && std::find(xs.begin(), xs.end(), r->GetX()) == xs.end()) xs.push_back(r->GetX());
  return static_cast<int>(xs.size());
}
int Rows(const std::vector<std::optional<wxRect>>& rects) {
  std::vector<int> ys;
  for (const auto& r : rects)
    if (r && std::find(ys.begin(), ys.end(), r->GetY()) == ys.end()) ys.push_back(r->GetY());
  return static_cast<int>(ys.size());
}

TEST(Tiling, ColumnsAndRowsForBothOrientations) {
  struct Case {
    int n, orientation, columns, rows;
  } cases[] = {
      {1, kTileHorizontally, 1, 1}, {1, kTileVertically, 1, 1},   {2, kTileHorizontally, 1, 2},
      {2, kTileVertically, 2, 1},   {3, kTileHorizontally, 1, 3}, {3, kTileVertically, 2, 2},
      {5, kTileHorizontally, 2, 3}, {5, kTileVertically, 3, 2},
  };
  for (const Case& c : cases) {
    const auto rects = TileRects(PlotWindows(c.n), 0, wxSize(1004, 604), c.orientation);
    EXPECT_EQ(Columns(rects), c.columns) << c.n << " " << c.orientation;
    EXPECT_EQ(Rows(rects), c.rows) << c.n << " " << c.orientation;
  }
  // One window fills the whole area less the margin in both orientations.
  for (int orientation : {kTileHorizontally, kTileVertically})
    EXPECT_EQ(*TileRects(PlotWindows(1), 0, wxSize(1004, 604), orientation)[0], wxRect(0, 0, 1000, 600));
}

TEST(Tiling, LeftoverPixelsGoToTheEndOfFullRowsAndTheLastRow) {
  const auto rects = TileRects(PlotWindows(3), 0, wxSize(1005, 605), kTileVertically);
  EXPECT_EQ(*rects[0], wxRect(0, 0, 500, 300));
  EXPECT_EQ(*rects[1], wxRect(500, 0, 501, 300));
  EXPECT_EQ(*rects[2], wxRect(0, 300, 500, 301));
}

TEST(Tiling, NaturalTitleOrder) {
  std::vector<TileWindow> windows = {{"Diagram 10", true, 0, false}, {"diagram 2", true, 0, false}};
  const auto rects = TileRects(windows, 0, wxSize(604, 404), kTileHorizontally);
  EXPECT_EQ(rects[1]->GetY(), 0);  // Diagram 2 first, whatever the case
  EXPECT_EQ(rects[0]->GetY(), 200);
  EXPECT_TRUE(NaturalTitleLess("Diagram 2", "Diagram 10"));
  EXPECT_FALSE(NaturalTitleLess("Diagram 10", "Diagram 2"));
}

TEST(Tiling, CollapsedOtherTabAndOtherWindowsKeepTheirPlaces) {
  std::vector<TileWindow> windows = {
      {"Diagram 1", true, 0, false}, {"Diagram 2", true, 0, true},  {"Diagram 3", true, 1, false},
      {"Messages", false, 0, false}, {"Diagram 4", true, 0, false},
  };
  const auto rects = TileRects(windows, 0, wxSize(404, 404), kTileHorizontally);
  EXPECT_FALSE(rects[1]);
  EXPECT_FALSE(rects[2]);
  EXPECT_FALSE(rects[3]);
  EXPECT_EQ(*rects[0], wxRect(0, 0, 400, 200));
  EXPECT_EQ(*rects[4], wxRect(0, 200, 400, 200));
  // Nothing to tile: nothing placed.
  for (const auto& r : TileRects(windows, 2, wxSize(404, 404), kTileVertically)) EXPECT_FALSE(r);
  EXPECT_TRUE(TileRects({}, 0, wxSize(404, 404), kTileVertically).empty());
}

TEST(Tiling, PlotWindowNames) {
  EXPECT_TRUE(IsPlotWindowName("frame_1"));
  EXPECT_TRUE(IsPlotWindowName("dyno_12"));
  EXPECT_FALSE(IsPlotWindowName("Frame_1"));
  EXPECT_FALSE(IsPlotWindowName("frame"));
  EXPECT_FALSE(IsPlotWindowName("dyno"));
  EXPECT_FALSE(IsPlotWindowName(""));
}

TEST(TabPages, PageChangesAtOrPastTheCountAreIgnored) {
  EXPECT_TRUE(PageChangeSwitchesTab(0, 3));
  EXPECT_TRUE(PageChangeSwitchesTab(2, 3));
  EXPECT_FALSE(PageChangeSwitchesTab(3, 3));
  EXPECT_FALSE(PageChangeSwitchesTab(7, 3));
  EXPECT_FALSE(PageChangeSwitchesTab(-1, 3));
  EXPECT_FALSE(PageChangeSwitchesTab(0, 0));
}

TEST(TabDrag, ThirdTabOverTheSecondOntoTheFirst) {
  TabDragState drag;
  TabBarAction a = drag.LeftDown(2);
  EXPECT_TRUE(a.selectWithEvent && a.captureMouse);
  EXPECT_FALSE(drag.Dragging());
  a = drag.Drag(2);  // the first move starts the drag
  EXPECT_TRUE(drag.Dragging());
  EXPECT_FALSE(a.swapLabels);
  a = drag.Drag(1);
  EXPECT_TRUE(a.swapLabels && a.selectQuietly);
  EXPECT_EQ(a.tab, 1);
  EXPECT_EQ(a.otherTab, 2);
  EXPECT_FALSE(drag.Drag(1).swapLabels);  // still over the same tab
  a = drag.Drag(0);
  EXPECT_EQ(a.tab, 0);
  EXPECT_EQ(a.otherTab, 1);
  a = drag.LeftUp(0, true);
  EXPECT_TRUE(a.moveWindows && a.releaseMouse);
  EXPECT_EQ(a.otherTab, 2);
  EXPECT_EQ(a.tab, 0);
  EXPECT_FALSE(drag.Dragging());
  EXPECT_EQ(drag.DragStart(), -1);
}

TEST(TabDrag, ReleaseOutsideTheTabBarMovesNoWindows) {
  TabDragState drag;
  drag.LeftDown(2);
  drag.Drag(2);
  drag.Drag(1);
  const TabBarAction a = drag.LeftUp(-1, false);
  EXPECT_FALSE(a.moveWindows);
  EXPECT_TRUE(a.restoreLabels);
  EXPECT_TRUE(a.releaseMouse);
  EXPECT_FALSE(drag.Dragging());
  // A lost capture ends the drag the same way.
  drag.LeftDown(0);
  drag.Drag(0);
  drag.Drag(1);
  EXPECT_TRUE(drag.CaptureLost().restoreLabels);
  EXPECT_FALSE(drag.Dragging());
  EXPECT_FALSE(drag.LeftUp(1, true).moveWindows);
}

TEST(TabDrag, ClicksWithoutADrag) {
  TabDragState drag;
  // Press beside the tabs: no capture, and moving starts nothing.
  EXPECT_FALSE(drag.LeftDown(-1).captureMouse);
  drag.Drag(1);
  EXPECT_FALSE(drag.Dragging());
  // A click on a tab selects it and moves nothing.
  drag.LeftDown(1);
  EXPECT_FALSE(drag.LeftUp(1, true).moveWindows);
  // Right click beside the tabs: popup page -1, no selection, menu still shown.
  TabBarAction a = drag.RightDown(-1);
  EXPECT_EQ(drag.PopupPage(), -1);
  EXPECT_FALSE(a.selectWithEvent);
  EXPECT_TRUE(a.showPageMenu);
  a = drag.RightDown(2);
  EXPECT_EQ(drag.PopupPage(), 2);
  EXPECT_TRUE(a.selectWithEvent && a.showPageMenu);
  EXPECT_TRUE(drag.DoubleClick(1).rename);
  EXPECT_FALSE(drag.DoubleClick(-1).rename);
}

TEST(Menus, PageMenuSecondItem) {
  struct Case {
    uint32_t tabs;
    const char* label;
    bool enabled;
  } cases[] = {{0, "Delete Page", false}, {1, "Make Pageless", true}, {2, "Delete Page", true}};
  for (const Case& c : cases) {
    const auto items = PageMenuItems(c.tabs);
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0].id, 1400);
    EXPECT_EQ(items[1].id, 1401);
    EXPECT_EQ(items[1].label, c.label);
    EXPECT_EQ(items[1].enabled, c.enabled);
    EXPECT_EQ(items[2].id, 1402);
    EXPECT_EQ(items[3].id, 0);
    EXPECT_EQ(items[4].id, 1403);
  }
}

TEST(Menus, DiagramMenuEnabling) {
  for (bool windows : {false, true})
    for (bool paste : {false, true})
      for (const MenuItemSpec& item : DiagramMenuItems(windows, paste)) {
        if (item.id == 1203)
          EXPECT_EQ(item.enabled, paste);
        else if (item.id == 1210 || (item.id >= 5230 && item.id <= 5233))
          EXPECT_EQ(item.enabled, windows) << item.id;
        else
          EXPECT_TRUE(item.enabled) << item.id;
      }
}

TEST(ChangeSources, OneSourceHasNoPairs) {
  EXPECT_TRUE(ChangeSourcesGroups(0).empty());
  EXPECT_TRUE(ChangeSourcesGroups(1).empty());
  EXPECT_FALSE(ChangeSourcesPair(1, 0));
}

TEST(ChangeSources, ThreeSourcesInListOrder) {
  const auto groups = ChangeSourcesGroups(3);
  ASSERT_EQ(groups.size(), 3u);
  const std::size_t expected_targets[3][2] = {{1, 2}, {0, 2}, {0, 1}};
  int id = 926;
  for (std::size_t a = 0; a < 3; ++a) {
    EXPECT_EQ(groups[a].source, a);
    ASSERT_EQ(groups[a].targets.size(), 2u);
    for (std::size_t t = 0; t < 2; ++t) {
      EXPECT_EQ(groups[a].targets[t].id, id);
      EXPECT_EQ(groups[a].targets[t].target, expected_targets[a][t]);
      // The handler finds the same pair from the id.
      EXPECT_EQ(ChangeSourcesPair(3, id - 926), std::make_pair(a, expected_targets[a][t]));
      ++id;
    }
  }
  EXPECT_EQ(id, 932);
  EXPECT_FALSE(ChangeSourcesPair(3, 6));
  EXPECT_FALSE(ChangeSourcesPair(3, -1));
}

TEST(ChangeSources, OnlyTheFirstTwoHundredPairs) {
  auto groups = ChangeSourcesGroups(15);  // 210 pairs
  ASSERT_EQ(groups.size(), 15u);
  EXPECT_EQ(groups.back().targets.size(), 4u);
  EXPECT_EQ(groups.back().targets.back().id, 1125);
  groups = ChangeSourcesGroups(16);  // 240 pairs
  ASSERT_EQ(groups.size(), 14u);
  EXPECT_EQ(groups[13].source, 13u);
  EXPECT_EQ(groups[13].targets.size(), 5u);
  EXPECT_EQ(groups[13].targets.back().id, 1125);
  std::size_t items = 0;
  for (const auto& g : groups) items += g.targets.size();
  EXPECT_EQ(items, 200u);
}

TEST(Watermark, TextAndPlace) {
  EXPECT_EQ(WatermarkText(), "KordalRT");
  EXPECT_EQ(std::string(ScrambledWatermark()).find("Kordal"), std::string::npos);
  EXPECT_EQ(WatermarkOrigin(wxSize(1000, 800), wxSize(400, 100)), wxPoint(300, 150));
  EXPECT_EQ(WatermarkOrigin(wxSize(301, 7), wxSize(100, 3)), wxPoint(100, 0));
}

TEST(SaveQuestion, AnswersAfterTheSave) {
  int saves = 0;
  auto ok = [&] { return ++saves, true; };
  auto fails = [&] { return ++saves, false; };
  EXPECT_EQ(SaveQuestionAnswer(kAnswerYes, ok), kAnswerYes);
  EXPECT_EQ(SaveQuestionAnswer(kAnswerYes, fails), kAnswerCancel);
  EXPECT_EQ(saves, 2);
  EXPECT_EQ(SaveQuestionAnswer(kAnswerNo, ok), kAnswerNo);
  EXPECT_EQ(SaveQuestionAnswer(kAnswerCancel, ok), kAnswerCancel);
  EXPECT_EQ(SaveQuestionAnswer(0, ok), kAnswerCancel);  // the box closed another way
  EXPECT_EQ(saves, 2);
}

TEST(Close, ExitWithoutSavingFlag) {
  EXPECT_TRUE(ExitWithoutSavingAfter(true, CloseOutcome::kClosed));
  EXPECT_FALSE(ExitWithoutSavingAfter(true, CloseOutcome::kDeclinedByUser));
  EXPECT_TRUE(ExitWithoutSavingAfter(true, CloseOutcome::kDeferredUntilAcquisitionEnds));
  EXPECT_FALSE(ExitWithoutSavingAfter(false, CloseOutcome::kDeferredUntilAcquisitionEnds));
}

}  // namespace
