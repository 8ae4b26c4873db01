#include "app/projects/window_layout.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "util/utilities.h"

namespace kordal::app {

bool IsPlotWindowName(const wxString& name) { return name.StartsWith("frame_") || name.StartsWith("dyno_"); }

bool NaturalTitleLess(const wxString& a, const wxString& b) { return wxCmpNaturalGeneric(a, b) < 0; }

std::vector<std::optional<wxRect>> TileRects(const std::vector<TileWindow>& windows, int32_t current_tab,
                                             const wxSize& client, int orientation) {
  std::vector<std::optional<wxRect>> rects(windows.size());
  auto tiled = [current_tab](const TileWindow& w) { return w.plotWindow && w.tab == current_tab && !w.collapsed; };
  const int n = static_cast<int>(std::count_if(windows.begin(), windows.end(), tiled));
  if (n < 1) return rects;

  std::vector<std::size_t> order(windows.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return NaturalTitleLess(windows[a].title, windows[b].title); });

  const int width = client.GetWidth() - 4;
  const int height = client.GetHeight() - 4;
  const double root = std::sqrt(static_cast<double>(n));
  const int columns =
      std::max(1, static_cast<int>(orientation == kTileVertically ? std::ceil(root) : std::floor(root)));
  const int rows = static_cast<int>(std::ceil(static_cast<double>(n) / columns));
  const int cell_w = width / columns;
  const int cell_h = height / rows;

  int row = 0, column = 0;
  for (std::size_t index : order) {
    if (!tiled(windows[index])) continue;
    const int x = column * cell_w;
    const int y = row * cell_h;
    const int extra_h = row == rows - 1 ? height % rows : 0;
    int extra_w = 0;
    if (++column >= columns) {
      column = 0;
      ++row;
      extra_w = width % columns;
    }
    rects[index] = wxRect(x, y, cell_w + extra_w, cell_h + extra_h);
  }
  return rects;
}

bool PageChangeSwitchesTab(int page, uint32_t tab_count) { return static_cast<uint32_t>(page) < tab_count; }

TabBarAction TabDragState::RightDown(int tab) {
  TabBarAction action;
  popupPage_ = tab;
  action.tab = tab;
  // Beside the tabs there is nothing to select; the menu still comes.
  action.selectWithEvent = tab != -1;
  action.showPageMenu = true;
  return action;
}

TabBarAction TabDragState::Drag(int tab) {
  TabBarAction action;
  if (dragging_) {
    if (tab != -1 && tab != dragHover_) {
      action.swapLabels = true;
      action.selectQuietly = true;
      action.tab = tab;
      action.otherTab = dragHover_;
      dragHover_ = tab;
    }
  } else if (dragStart_ != -1 && pressed_) {
    dragging_ = true;
  }
  return action;
}

TabBarAction TabDragState::LeftDown(int tab) {
  TabBarAction action;
  dragStart_ = tab;
  dragHover_ = tab;
  action.tab = tab;
  action.selectWithEvent = tab != -1;
  if (tab != -1) {
    pressed_ = true;
    action.captureMouse = true;
  }
  return action;
}

TabBarAction TabDragState::LeftUp(int tab, bool over_tab_bar) {
  TabBarAction action;
  if (dragging_) {
    dragging_ = false;
    const int target = tab != -1 ? tab : dragHover_;
    if (over_tab_bar && target != -1 && target != dragStart_) {
      action.moveWindows = true;
      action.otherTab = dragStart_;
      action.tab = target;
    } else if (!over_tab_bar && dragHover_ != dragStart_) {
      action.restoreLabels = true;
    }
  }
  action.releaseMouse = pressed_;
  pressed_ = false;
  dragStart_ = -1;
  return action;
}

TabBarAction TabDragState::DoubleClick(int tab) {
  TabBarAction action;
  action.tab = tab;
  action.rename = tab != -1;
  return action;
}

TabBarAction TabDragState::CaptureLost() {
  TabBarAction action;
  action.restoreLabels = dragging_ && dragHover_ != dragStart_;
  dragging_ = false;
  pressed_ = false;
  dragStart_ = -1;
  return action;
}

std::vector<MenuItemSpec> PageMenuItems(uint32_t tab_count) {
  std::vector<MenuItemSpec> items;
  items.push_back({1400, "Insert Page", true});
  if (tab_count == 1)
    items.push_back({1401, "Make Pageless", true});
  else
    items.push_back({1401, "Delete Page", tab_count != 0});
  items.push_back({1402, "Rename Page", true});
  items.push_back(MenuSeparator());
  items.push_back({1403, "Duplicate Page", true});
  return items;
}

std::vector<MenuItemSpec> DiagramMenuItems(bool windows_present, bool paste_possible) {
  return {
      {1207, "New Diagram", true},
      {1208, "New Dyno Interface", true},
      MenuSeparator(),
      {1203, "&Paste Diagram\tCtrl+V", paste_possible},
      MenuSeparator(),
      {1210, "Close All Diagrams", windows_present},
      MenuSeparator(),
      {5230, "Cascade", windows_present},
      {5231, "Tile Horizontally", windows_present},
      {5232, "Tile Vertically", windows_present},
      {5233, "Arrange Icons", windows_present},
      MenuSeparator(),
      {1400, "Add Page", true},
  };
}

std::vector<ChangeSourcesGroup> ChangeSourcesGroups(std::size_t source_count) {
  std::vector<ChangeSourcesGroup> groups;
  std::size_t pair = 0;
  for (std::size_t a = 0; a < source_count; ++a) {
    ChangeSourcesGroup group;
    group.source = a;
    for (std::size_t b = 0; b < source_count; ++b) {
      if (b == a) continue;
      if (pair < static_cast<std::size_t>(kChangeSourcesItems))
        group.targets.push_back({kChangeSourcesFirstId + static_cast<int>(pair), b});
      ++pair;
    }
    if (!group.targets.empty()) groups.push_back(std::move(group));
  }
  return groups;
}

std::optional<std::pair<std::size_t, std::size_t>> ChangeSourcesPair(std::size_t source_count, long pair_index) {
  if (source_count < 2 || pair_index < 0) return std::nullopt;
  const std::size_t index = static_cast<std::size_t>(pair_index);
  const std::size_t per_source = source_count - 1;
  const std::size_t a = index / per_source;
  if (a >= source_count) return std::nullopt;
  const std::size_t j = index % per_source;
  return std::make_pair(a, j < a ? j : j + 1);
}

const char* ScrambledWatermark() {
  // "KordalRT", scrambled so that the text is not found as such in the program.
  return "\xEC\xBC\xEE\x85\xD9\x9E\xD9\x90";
}

std::string WatermarkText() {
  std::string text = ScrambledWatermark();
  UnscrambleString(text.data());
  return text;
}

wxPoint WatermarkOrigin(const wxSize& area, const wxSize& text) {
  return wxPoint((area.GetWidth() - text.GetWidth()) / 2, area.GetHeight() / 4 - text.GetHeight() / 2);
}

bool ExitWithoutSavingAfter(bool flag, CloseOutcome outcome) {
  return outcome == CloseOutcome::kDeclinedByUser ? false : flag;
}

}  // namespace kordal::app
