// The main window's tab bar: page changes, the page menu with tab dragging, and the save
// question. The decisions are app/projects/window_layout.h's; this file applies them.
#include <wx/log.h>

#include <algorithm>
#include <vector>

#include "app/main_frame.h"
#include "app/projects/project_commands.h"
#include "app/projects/window_layout.h"
#include "diagram/data_source.h"
#include "util/gui/window_helpers.h"
#include "util/utilities.h"

namespace {

// Watches every release in the program while a tab is pressed.
class TabGestureFilter : public wxEventFilter {
 public:
  explicit TabGestureFilter(MainFrame* frame) : frame_(frame) {}
  int FilterEvent(wxEvent& event) override {
    if (event.GetEventType() == wxEVT_LEFT_UP && event.GetEventObject() != frame_->GetTabBar()) {
      // Not from inside the filter: ending the gesture removes this filter.
      MainFrame* frame = frame_;
      frame->CallAfter([frame] { frame->TabGestureReleasedElsewhere(); });
    }
    return Event_Skip;
  }

 private:
  MainFrame* frame_;
};

}  // namespace

void MainFrame::BindLayoutHandlers() {
  if (tabBar) {
    for (const auto& type :
         {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_RIGHT_DOWN, wxEVT_MOTION, wxEVT_LEAVE_WINDOW})
      tabBar->Bind(type, &MainFrame::OnTabBarMouse, this);
    tabBar->Bind(wxEVT_MOUSEWHEEL, &MainFrame::OnTabBarMouse, this);
  }
}

// ---- Status bar ------------------------------------------------------------------------------

// ---- Plot windows and tiling -------------------------------------------------------------

// ---- Tab pages, DPI, full screen, keys -----------------------------------------------------

void MainFrame::OnPageChanged(wxBookCtrlEvent& event) {
  const int page = event.GetSelection();
  if (kordal::app::PageChangeSwitchesTab(page, static_cast<uint32_t>(tabPageCounter))) SetTab(page);
}

// ---- Save question and exit ------------------------------------------------------------------

int MainFrame::AskSaveProject() {
  if (!modified) return kordal::app::kAnswerYes;
  const int box =
      projectUi_->Ask(this, _("Do you want to save the current project?  Any changes made will otherwise be lost"),
                      _("KordalRT"), wxYES_NO | wxCANCEL | wxICON_QUESTION | wxCANCEL_DEFAULT, true);
  return kordal::app::SaveQuestionAnswer(box, [this] { return SaveProjectForQuestion(); });
}

// ---- Tab bar: page menu and tab drag ---------------------------------------------------------

void MainFrame::ApplyTabBarAction(const kordal::app::TabBarAction& action) {
  if (!tabBar) return;
  const int pages = static_cast<int>(tabBar->GetPageCount());
  auto valid = [pages](int tab) { return tab >= 0 && tab < pages; };
  if (action.swapLabels && valid(action.tab) && valid(action.otherTab)) {
    const wxString a = tabBar->GetPageText(action.tab);
    const wxString b = tabBar->GetPageText(action.otherTab);
    SetNotebookPageText(tabBar, action.tab, b);
    SetNotebookPageText(tabBar, action.otherTab, a);
  }
  if (action.selectQuietly && valid(action.tab)) tabBar->ChangeSelection(action.tab);
  if (action.selectWithEvent && valid(action.tab)) tabBar->SetSelection(action.tab);
  if (action.restoreLabels && static_cast<int>(dragLabels_.size()) == pages) {
    for (int i = 0; i < pages; ++i) SetNotebookPageText(tabBar, i, dragLabels_[i]);
    // The shown page follows its label back.
    if (valid(currentTab)) tabBar->ChangeSelection(currentTab);
  }
  if (action.moveWindows && valid(action.tab) && valid(action.otherTab)) MoveTab(action.otherTab, action.tab);
  // The gesture owns the mouse until the release, wherever that happens. GTK's notebook
  // breaks a grab of the pointer, so every release in the program is watched instead.
  if (action.captureMouse) {
    dragLabels_.clear();
    for (int i = 0; i < pages; ++i) dragLabels_.push_back(tabBar->GetPageText(i));
    if (!tabGestureFilter_) {
      tabGestureFilter_ = std::make_unique<TabGestureFilter>(this);
      wxEvtHandler::AddFilter(tabGestureFilter_.get());
    }
  }
  if (action.releaseMouse && tabGestureFilter_) {
    wxEvtHandler::RemoveFilter(tabGestureFilter_.get());
    tabGestureFilter_.reset();
  }
  if (action.rename) RenamePage(action.tab);
  contextMenuTab = tabDrag_.PopupPage();
  tabDragging = tabDrag_.Dragging();
  dragStartTab = tabDrag_.DragStart();
}

void MainFrame::OnTabBarMouse(wxMouseEvent& event) {
  if (tabBar) {
    const wxPoint position = event.GetPosition();
    const int tab = tabBar->HitTest(position);
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_RIGHT_DOWN) {
      ApplyTabBarAction(tabDrag_.RightDown(tab));
      std::unique_ptr<wxMenu> menu(BuildPageMenu());
      PopupMenu(menu.get(), ScreenToClient(tabBar->ClientToScreen(position)));
    } else if (type == wxEVT_MOTION && event.Dragging()) {
      ApplyTabBarAction(tabDrag_.Drag(tab));
    } else if (type == wxEVT_LEFT_DOWN) {
      ApplyTabBarAction(tabDrag_.LeftDown(tab));
    } else if (type == wxEVT_LEFT_UP) {
      const bool over = wxRect(tabBar->GetClientSize()).Contains(position);
      ApplyTabBarAction(tabDrag_.LeftUp(over ? tab : -1, over));
    }
    if (type == wxEVT_LEFT_DCLICK) ApplyTabBarAction(tabDrag_.DoubleClick(tab));
  }
  if (tabBar) tabBar->SetCursor(tabDrag_.Dragging() ? wxCursor(wxCURSOR_HAND) : wxNullCursor);
}

void MainFrame::TabGestureReleasedElsewhere() {
  if (!tabDrag_.Pressed()) return;
  ApplyTabBarAction(tabDrag_.LeftUp(-1, false));
  if (tabBar) tabBar->SetCursor(wxNullCursor);
}

wxMenu* MainFrame::BuildPageMenu() {
  auto* menu = new wxMenu;
  kordal::app::AppendMenuRows(menu, kordal::app::PageMenuItems(static_cast<uint32_t>(tabPageCounter)));
  AppendChangeSourcesMenu(menu);
  return menu;
}

// ---- Client area: diagram menu and watermark --------------------------------------------------

// ---- Page commands -----------------------------------------------------------------------
