#include "app/projects/window_layout.h"

namespace kordal::app {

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

bool ExitWithoutSavingAfter(bool flag, CloseOutcome outcome) {
  return outcome == CloseOutcome::kDeclinedByUser ? false : flag;
}

}  // namespace kordal::app
