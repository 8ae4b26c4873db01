// The main window's tab bar: page changes, the page menu with tab dragging, and the save
// question. The decisions are app/projects/window_layout.h's; this file applies them.
#include <wx/log.h>
#include <wx/menu.h>

#include <algorithm>
#include <vector>

#include "app/projects/project_controller.h"
#include "app/projects/project_commands.h"
#include "app/projects/window_layout.h"
#include "diagram/data_source.h"
#include "util/gui/window_helpers.h"
#include "util/utilities.h"

namespace kordal::app {

namespace {

// Watches every release in the program while a tab is pressed.
class TabGestureFilter : public wxEventFilter {
 public:
  TabGestureFilter(ProjectController* projects, wxFrame* window) : projects_(projects), window_(window) {}
  int FilterEvent(wxEvent& event) override {
    if (event.GetEventType() == wxEVT_LEFT_UP && event.GetEventObject() != projects_->GetTabBar()) {
      // Not from inside the filter: ending the gesture removes this filter.
      ProjectController* projects = projects_;
      window_->CallAfter([projects] { projects->TabGestureReleasedElsewhere(); });
    }
    return Event_Skip;
  }

 private:
  ProjectController* projects_;
  wxFrame* window_;
};

constexpr int kTabBarId = 1399;

}  // namespace

ProjectController::ProjectController(wxFrame& window, DAQStructure* const& daq, ProjectControllerHost& host)
    : window_(window),
      daq(daq),
      host_(host),
      projectFiles_(MakeProjectFiles([this] { return CollectProjectWorkspace(); },
                                     [this](const wxString& path, bool show) { return LoadProjectFile(path, show); })) {
}

ProjectController::~ProjectController() {
  // A tab gesture still pressed watches the program's mouse through the window.
  if (tabGestureFilter_) wxEvtHandler::RemoveFilter(tabGestureFilter_.get());
}

wxNotebook* ProjectController::CreateTabBar() {
  tabBar = new wxNotebook(&window_, kTabBarId, wxDefaultPosition, wxDefaultSize, wxNB_FIXEDWIDTH);
  tabBar->SetSize(window_.FromDIP(wxSize(100, 20)));
  tabBar->Hide();
  return tabBar;
}

void ProjectController::BindTabBar() {
  if (tabBar) {
    for (const auto& type :
         {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_RIGHT_DOWN, wxEVT_MOTION, wxEVT_LEAVE_WINDOW})
      tabBar->Bind(type, &ProjectController::OnTabBarMouse, this);
    tabBar->Bind(wxEVT_MOUSEWHEEL, &ProjectController::OnTabBarMouse, this);
  }
}

// ---- Tab pages -------------------------------------------------------------------------------

void ProjectController::OnPageChanged(wxBookCtrlEvent& event) {
  const int page = event.GetSelection();
  if (PageChangeSwitchesTab(page, static_cast<uint32_t>(tabPageCounter))) host_.SetTab(page);
}

// ---- Save question and exit ------------------------------------------------------------------

int ProjectController::AskSaveProject() {
  if (!modified) return kAnswerYes;
  const int box =
      projectUi_->Ask(&window_, _("Do you want to save the current project?  Any changes made will otherwise be lost"),
                      _("KordalRT"), wxYES_NO | wxCANCEL | wxICON_QUESTION | wxCANCEL_DEFAULT, true);
  return SaveQuestionAnswer(box, [this] { return SaveProjectForQuestion(); });
}

// ---- Tab bar: page menu and tab drag ---------------------------------------------------------

void ProjectController::ApplyTabBarAction(const TabBarAction& action) {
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
    if (valid(host_.CurrentTab())) tabBar->ChangeSelection(host_.CurrentTab());
  }
  if (action.moveWindows && valid(action.tab) && valid(action.otherTab)) host_.MoveTab(action.otherTab, action.tab);
  // The gesture owns the mouse until the release, wherever that happens. GTK's notebook
  // breaks a grab of the pointer, so every release in the program is watched instead.
  if (action.captureMouse) {
    dragLabels_.clear();
    for (int i = 0; i < pages; ++i) dragLabels_.push_back(tabBar->GetPageText(i));
    if (!tabGestureFilter_) {
      tabGestureFilter_ = std::make_unique<TabGestureFilter>(this, &window_);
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

void ProjectController::OnTabBarMouse(wxMouseEvent& event) {
  if (tabBar) {
    const wxPoint position = event.GetPosition();
    const int tab = tabBar->HitTest(position);
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_RIGHT_DOWN) {
      ApplyTabBarAction(tabDrag_.RightDown(tab));
      std::unique_ptr<wxMenu> menu(BuildPageMenu());
      window_.PopupMenu(menu.get(), window_.ScreenToClient(tabBar->ClientToScreen(position)));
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

void ProjectController::TabGestureReleasedElsewhere() {
  if (!tabDrag_.Pressed()) return;
  ApplyTabBarAction(tabDrag_.LeftUp(-1, false));
  if (tabBar) tabBar->SetCursor(wxNullCursor);
}

wxMenu* ProjectController::BuildPageMenu() {
  auto* menu = new wxMenu;
  AppendMenuRows(menu, PageMenuItems(static_cast<uint32_t>(tabPageCounter)));
  host_.AppendChangeSourcesMenu(menu);
  return menu;
}

// ---- Page commands -----------------------------------------------------------------------

}  // namespace kordal::app
