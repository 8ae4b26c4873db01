// The main window's layout and its gestures outside the child windows: the status bar's
// cycle controls, tiling, tab-page changes, full screen, keys, the save question, the exit
// commands, the page and diagram menus with tab dragging, and the watermark. The geometry
// and decisions are app/projects/window_layout.h's; this file reads the windows and applies them.
#include <wx/dcbuffer.h>
#include <wx/log.h>
#include <wx/settings.h>
#include <wx/statusbr.h>

#include <algorithm>
#include <vector>

#include "app/mdi/child_frame.h"
#include "app/shared/display_update_guard.h"
#include "app/main_frame.h"
#include "app/commands/main_menus.h"
#include "app/projects/project_commands.h"
#include "app/projects/window_layout.h"
#include "diagram/data_source.h"
#include "util/gui/resource_bundle.h"
#include "util/gui/window_helpers.h"
#include "util/utilities.h"

namespace {

constexpr int kFullScreenId = 1219;

// A child frame in the middle of closing no longer takes part in anything.
bool BeingDeleted(const wxWindow* window) {
  return window->IsBeingDeleted() || (window->GetParent() && window->GetParent()->IsBeingDeleted());
}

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
  if (wxWindow* client = GetClientWindow()) {
    client->Bind(wxEVT_RIGHT_DOWN, &MainFrame::OnClientRightDown, this);
    client->Bind(wxEVT_PAINT, &MainFrame::OnClientPaint, this);
    client->Bind(wxEVT_ERASE_BACKGROUND, &MainFrame::OnClientEraseBackground, this);
    client->SetBackgroundStyle(wxBG_STYLE_PAINT);
  }
}

// ---- Status bar ------------------------------------------------------------------------------

void MainFrame::OnSize(wxSizeEvent& event) {
  RememberNormalRect();
  wxStatusBar* bar = GetStatusBar();
  if (!bar) {
    // Nothing of ours to place; the frame's own handling still lays the window out.
    event.Skip();
    return;
  }
  Layout();
  // The bar spans the frame's client width; the bar itself may be placed only after this
  // event, so its own width can still be the old one.
  const wxSize size(GetClientSize().GetWidth(), bar->GetSize().GetHeight());
  Status().PlaceCycleControls(size);
  bar->Refresh(true);
  if (wxWindow* client = GetClientWindow()) client->Refresh(true);
}

// ---- Plot windows and tiling -------------------------------------------------------------

bool MainFrame::IsPlotWindow(wxWindow* window, int32_t tab) const {
  if (!window || !window->IsShownOnScreen() || BeingDeleted(window)) return false;
  if (!kordal::app::IsPlotWindowName(window->GetName())) return false;
  if (tab == -1) return true;
  auto* frame = dynamic_cast<ChildFrame*>(window);
  return frame && frame->GetTabNumber() == tab;
}

uint32_t MainFrame::CountPlotWindows(int32_t tab, bool count_collapsed) const {
  uint32_t count = 0;
  for (kordal::app::MdiChildFrame* child : GetChildFrames()) {
    if (!IsPlotWindow(child, tab)) continue;
    auto* modern = dynamic_cast<wxWin11ModernMDIChildFrame*>(child);
    if (!count_collapsed && modern && modern->IsCollapsed()) continue;
    ++count;
  }
  return count;
}

void MainFrame::TileWindows(int orientation) {
  if (CountPlotWindows(currentTab, false) < 1) return;
  const std::vector<kordal::app::MdiChildFrame*> children = GetChildFrames();
  if (children.empty()) return;
  std::vector<kordal::app::TileWindow> windows;
  for (kordal::app::MdiChildFrame* child : children) {
    auto* modern = dynamic_cast<wxWin11ModernMDIChildFrame*>(child);
    // The tab is checked here already, so the record carries the current one or another.
    const bool on_tab = IsPlotWindow(child, currentTab);
    windows.push_back(
        {child->GetTitle(), on_tab, on_tab ? currentTab : currentTab + 1, modern && modern->IsCollapsed()});
  }
  wxWindow* client = GetClientWindow();
  const std::vector<std::optional<wxRect>> rects =
      kordal::app::TileRects(windows, currentTab, client->GetClientSize(), orientation);
  bool placed = false;
  for (std::size_t i = 0; i < children.size(); ++i) {
    if (!rects[i]) continue;
    // A maximised frame would ignore its new rectangle.
    if (children[i]->IsMaximized()) children[i]->Restore();
    children[i]->SetSize(*rects[i]);
    placed = true;
  }
  if (placed) SetModified();
}

void MainFrame::OnTileHorizontally(wxCommandEvent&) { TileWindows(kordal::app::kTileHorizontally); }
void MainFrame::OnTileVertically(wxCommandEvent&) { TileWindows(kordal::app::kTileVertically); }

// ---- Tab pages, DPI, full screen, keys -----------------------------------------------------

void MainFrame::OnPageChanged(wxBookCtrlEvent& event) {
  const int page = event.GetSelection();
  if (kordal::app::PageChangeSwitchesTab(page, static_cast<uint32_t>(tabPageCounter))) SetTab(page);
}

void MainFrame::OnDPIChanged(wxDPIChangedEvent& event) {
  if (tabBar && tabBar->GetPageCount() > 0) SetNotebookPageText(tabBar, 0, tabBar->GetPageText(0));
  Status().SizeStatusFields();
  event.Skip();
}

void MainFrame::OnFullScreen(wxCommandEvent&) {
  const bool was_full_screen = IsFullScreen();
  ShowFullScreen(!was_full_screen, wxFULLSCREEN_NOBORDER);
  if (toolBar) {
    toolBar->SetToolNormalBitmap(kFullScreenId,
                                 kordal::gui::BundleFromResources(was_full_screen ? "FULLSCREEN" : "EXIT_FULLSCREEN"));
    fullScreenImage_ = was_full_screen ? "FULLSCREEN" : "EXIT_FULLSCREEN";
  }
}

void MainFrame::OnKeyDown(wxKeyEvent& event) {
  wxLogMessage("MainFrame::OnKeyDown: MainFrame: %u", static_cast<unsigned>(event.GetKeyCode()));
}

// ---- Save question and exit ------------------------------------------------------------------

int MainFrame::AskSaveProject() {
  if (!modified) return kordal::app::kAnswerYes;
  const int box =
      projectUi_->Ask(this, _("Do you want to save the current project?  Any changes made will otherwise be lost"),
                      _("KordalRT"), wxYES_NO | wxCANCEL | wxICON_QUESTION | wxCANCEL_DEFAULT, true);
  return kordal::app::SaveQuestionAnswer(box, [this] { return SaveProjectForQuestion(); });
}

void MainFrame::OnExit(wxCommandEvent&) { Close(false); }

void MainFrame::OnExitWithoutSaving(wxCommandEvent&) {
  exitWithoutSaving_ = true;
  Close(false);
}

void MainFrame::NoteCloseOutcome(kordal::app::CloseOutcome outcome) {
  exitWithoutSaving_ = kordal::app::ExitWithoutSavingAfter(exitWithoutSaving_, outcome);
}

void MainFrame::OnRelayout(wxCommandEvent&) {
  Layout();
  Refresh(true);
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

wxMenu* MainFrame::BuildDiagramMenu() {
  auto* menu = new wxMenu;
  const bool windows_present = CountPlotWindows(currentTab, true) != 0;
  kordal::app::AppendMenuRows(menu,
                              kordal::app::DiagramMenuItems(windows_present, kordal::app::ClipboardHoldsDiagram()));
  AppendChangeSourcesMenu(menu);
  return menu;
}

void MainFrame::OnClientRightDown(wxMouseEvent& event) {
  std::unique_ptr<wxMenu> menu(BuildDiagramMenu());
  wxWindow* client = GetClientWindow();
  const wxPoint at = client ? ScreenToClient(client->ClientToScreen(event.GetPosition())) : event.GetPosition();
  PopupMenu(menu.get(), at);
}

void MainFrame::AppendChangeSourcesMenu(wxMenu* menu) {
  if (!menu) return;
  std::vector<const DataSource*> sources;
  for (const DataSource* s = dataSources; s; s = s->next) sources.push_back(s);
  wxMenu* change = nullptr;
  for (const kordal::app::ChangeSourcesGroup& group : kordal::app::ChangeSourcesGroups(sources.size())) {
    auto* from = new wxMenu;
    for (const kordal::app::ChangeSourcesTarget& target : group.targets)
      from->Append(target.id, wxString::Format("To: %s", wxString::FromUTF8(sources[target.target]->file_name)));
    if (!change) change = new wxMenu;
    change->AppendSubMenu(from, wxString::Format("From: %s", wxString::FromUTF8(sources[group.source]->file_name)));
  }
  menu->AppendSeparator();
  const bool empty = change == nullptr;
  // A submenu item needs a menu behind it even when it is disabled.
  wxMenuItem* item = menu->AppendSubMenu(empty ? new wxMenu : change, _("Change Sources"));
  if (empty) item->Enable(false);
}

void MainFrame::OnClientPaint(wxPaintEvent& event) {
  auto* client = dynamic_cast<wxWindow*>(event.GetEventObject());
  if (!client) return;
  wxAutoBufferedPaintDC dc(client);
  const wxColour workspace = wxSystemSettings::GetColour(wxSYS_COLOUR_APPWORKSPACE);
  dc.SetBackground(wxBrush(workspace, wxBRUSHSTYLE_SOLID));
  dc.Clear();
  const wxString text = wxString::Format("%s", wxString::FromUTF8(kordal::app::WatermarkText()));
  dc.SetFont(wxFont(72, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, "Arial"));
  const wxPoint at = kordal::app::WatermarkOrigin(client->GetClientSize(), dc.GetTextExtent(text));
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
  dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_3DDKSHADOW));
  dc.DrawText(text, at.x - 1, at.y - 1);
  dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_3DLIGHT));
  dc.DrawText(text, at.x + 1, at.y + 1);
  dc.SetTextForeground(workspace);
  dc.DrawText(text, at.x, at.y);
}

void MainFrame::OnClientEraseBackground(wxEraseEvent&) {}

// ---- Page commands -----------------------------------------------------------------------

std::vector<ChildFrame*> MainFrame::TabWindows(int32_t tab) const {
  std::vector<ChildFrame*> windows;
  for (kordal::app::MdiChildFrame* child : GetChildFrames()) {
    auto* frame = dynamic_cast<ChildFrame*>(child);
    if (frame && !BeingDeleted(frame) && kordal::app::IsPlotWindowName(frame->GetName()) &&
        (tab == -1 || frame->GetTabNumber() == tab))
      windows.push_back(frame);
  }
  return windows;
}

void MainFrame::OnChangeSources(wxCommandEvent& event) {
  std::vector<DataSource*> sources;
  for (DataSource* s = dataSources; s; s = s->next) sources.push_back(s);
  const auto pair = kordal::app::ChangeSourcesPair(sources.size(), event.GetId() - kordal::app::kChangeSourcesFirstId);
  if (!pair) return;
  DataSource* from = sources[pair->first];
  DataSource* to = sources[pair->second];
  // Every diagram, data list and dyno panel of the current tab that uses the one uses the
  // other instead; the views wait until all of them have moved.
  {
    DisplayUpdateGuard guard;
    ReplaceDataSources(from->unique_id, to->unique_id, to, currentTab);
  }
  SetModified();
}
