// The main window's menu bar: each menu is emptied and built again as it opens, for the
// active child window and the window's state at that moment, and whenever the window is
// idle and a menu's rows no longer match that state, so that every shortcut a menu shows
// works from the start. The rows are app/commands/main_menus.h's; this file reads the window
// for them and lets the project history and the active diagram add their part.
#include <wx/filehistory.h>
#include <wx/menu.h>
#include <wx/notebook.h>

#include "app/mdi/child_windows.h"
#include "app/projects/project_controller.h"
#include "app/mdi/child_frame.h"
#include "app/run/run_controller.h"
#include "app/commands/command_dispatch.h"
#include "app/shared/program_state.h"
#include "app/commands/main_commands.h"
#include "app/mdi/mdi.h"
#include "app/commands/main_menus.h"
#include "app/projects/data_menu_commands.h"
#include "comms/crash_dumps.h"
#include "diagram/data_source.h"
#include "platform/menus/keyboard_focus.h"
#include "platform/menus/shown_menu.h"
#include "util/gui/window_helpers.h"

namespace kordal::app {

namespace {

wxMenu* FirstSubmenu(wxMenu* menu) {
  for (wxMenuItem* item : menu->GetMenuItems())
    if (item->IsSubMenu()) return item->GetSubMenu();
  return nullptr;
}

}  // namespace

void MainCommands::OnMenuOpen(wxMenuEvent& event) {
  wxMenu* menu = event.GetMenu();
  wxMenuBar* bar = window_.GetMenuBar();
  if (!menu || !bar) {
    event.Skip();
    return;
  }
  const wxMenu* const menus[] = {fileMenu,     editMenu,        diagramMenu, dataMenu,
                                 analysisMenu, acquisitionMenu, windowMenu,  helpMenu};
  int position = -1;
  for (int i = 0; i < 8; ++i)
    if (menu == menus[i]) position = i;
  if (!kordal::app::MenuBuilderAt(position)) {
    // A pop-up (a diagram's context menu) or a submenu: its owner fills it.
    event.Skip();
    return;
  }
  bar->Freeze();
  BuildMenuAt(position);
  bar->Thaw();
  // The toolkit measured and placed the menu before telling of its opening.
  kordal::platform::RefitShownMenu(menu->m_menu);
}

void MainCommands::OnKeepKeyboardFocus(wxIdleEvent& event) {
  event.Skip();
  // Keys reach the shortcuts only through a focused window of ours; a click on the tool
  // bar gives the focus to the toolkit's own button, and a dialog closed over an empty
  // desktop leaves no widget focused at all.
  if (window_.IsBeingDeleted() || !window_.IsActive() || !window_.IsEnabled()) return;
  if (wxWindow::FindFocus() && kordal::platform::HasFocusWidget(window_.GetHandle())) return;
  if (wxWindow* active = window_.GetActiveChild())
    active->SetFocus();
  else if (wxWindow* client = window_.GetClientWindow())
    client->SetFocus();
}

void MainCommands::BuildMenusForShortcuts() {
  if (ribbon) return;
  for (int position = 0; position < 8; ++position) BuildMenuAt(position);
}

void MainCommands::OnRefreshMenus(wxIdleEvent& event) {
  event.Skip();
  if (ribbon || window_.IsBeingDeleted() || !window_.GetMenuBar()) return;
  RefreshChangedMenus();
}

void MainCommands::RefreshChangedMenus() {
  wxMenu* const menus[] = {fileMenu,     editMenu,        diagramMenu, dataMenu,
                           analysisMenu, acquisitionMenu, windowMenu,  helpMenu};
  // A shown menu changes only as it opens: rows that move under the pointer would be chosen by mistake.
  for (wxMenu* menu : menus)
    if (menu && kordal::platform::MenuIsShown(menu->m_menu)) return;
  auto* child = dynamic_cast<ChildFrame*>(window_.GetActiveChild());
  const int kind = child ? child->GetViewKind() : 0;
  const wxString title = child ? child->GetTitle() : wxString();
  for (int position = 0; position < 8; ++position) {
    const std::optional<kordal::app::MenuBuilder> builder = kordal::app::MenuBuilderAt(position);
    if (!builder) continue;
    if (MenuRows(*builder, kind, title, false) != builtMenuRows_[static_cast<size_t>(position)])
      BuildMenuAt(position);
    else if (kordal::app::ChildUpdatesMenu(*builder, child != nullptr))
      child->UpdateCommandStates(diagramMenu);
  }
}

void MainCommands::BuildMenuAt(int position) {
  const std::optional<kordal::app::MenuBuilder> builder = kordal::app::MenuBuilderAt(position);
  if (!builder) return;
  auto* child = dynamic_cast<ChildFrame*>(window_.GetActiveChild());
  const int kind = child ? child->GetViewKind() : 0;
  const wxString title = child ? child->GetTitle() : wxString();
  switch (*builder) {
    case kordal::app::MenuBuilder::kFile: CreateFileMenu(kind, title); break;
    case kordal::app::MenuBuilder::kEdit: CreateEditMenu(kind, title); break;
    case kordal::app::MenuBuilder::kView: CreateViewMenu(kind, title); break;
    case kordal::app::MenuBuilder::kData: CreateDataMenu(kind, title); break;
    case kordal::app::MenuBuilder::kAnalysis: CreateAnalysisMenu(kind, title); break;
    case kordal::app::MenuBuilder::kDAQ: CreateDAQMenu(kind, title); break;
    case kordal::app::MenuBuilder::kWindow: CreateWindowMenu(kind, title); break;
    case kordal::app::MenuBuilder::kHelp: CreateHelpMenu(kind, title); break;
  }
  if (kordal::app::ChildUpdatesMenu(*builder, child != nullptr)) {
    // The hosted view checks and enables its own items of the Diagram menu.
    NoteMenuBuilder("UpdateMenu", kind, title);
    child->UpdateCommandStates(diagramMenu);
  }
}

void MainCommands::NoteMenuBuilder(const char* name, int kind, const wxString& title) {
  if (menuBuilderHook_) menuBuilderHook_(name, kind, title);
}

std::vector<kordal::app::MenuItemSpec> MainCommands::MenuRows(kordal::app::MenuBuilder builder, int kind, const wxString& title,
                                              bool fresh) {
  using kordal::app::MenuBuilder;
  // The clipboard and the crash-report folder cost a round trip each: read as a menu opens,
  // remembered in between.
  if (fresh && builder == MenuBuilder::kEdit) menuClipboardHoldsDiagram_ = kordal::app::ClipboardHoldsDiagram();
  if (fresh && builder == MenuBuilder::kHelp) menuCrashDumps_ = CountCrashDumps(ProgramDataFolder());
  switch (builder) {
    case MenuBuilder::kFile: return kordal::app::FileMenuRows(runs_.GetGuiRunState(), kind);
    case MenuBuilder::kEdit: return kordal::app::EditMenuRows(kind, menuClipboardHoldsDiagram_);
    case MenuBuilder::kView: return kordal::app::DiagramMenuRows(kind, title);
    case MenuBuilder::kData: return kordal::app::DataMenuRows(runs_.GetGuiRunState(), ListedSources());
    case MenuBuilder::kAnalysis: return kordal::app::AnalysisMenuRows(runs_.GetGuiRunState(), SourceNames());
    case MenuBuilder::kDAQ:
      return kordal::app::AcquisitionMenuRows(kordal::app::ReadAcquisitionMenuState(daq, runs_.GetGuiRunState()));
    case MenuBuilder::kWindow: return kordal::app::WindowMenuRows(ReadWindowMenuState());
    case MenuBuilder::kHelp: return kordal::app::HelpMenuRows(menuCrashDumps_);
  }
  return {};
}

void MainCommands::FillMenu(wxMenu* menu, kordal::app::MenuBuilder builder, int kind, const wxString& title) {
  std::vector<kordal::app::MenuItemSpec> rows = MenuRows(builder, kind, title, true);
  ClearMenu(menu);
  kordal::app::AppendMenuRows(menu, rows);
  builtMenuRows_[static_cast<size_t>(builder)] = std::move(rows);
}

wxMenu* MainCommands::CreateFileMenu(int kind, const wxString& title) {
  NoteMenuBuilder("CreateFileMenu", kind, title);
  if (!fileMenu) return nullptr;
  FillMenu(fileMenu, kordal::app::MenuBuilder::kFile, kind, title);
  wxFileHistory* history = projects_.GetProjectHistory();
  wxMenu* recent = FirstSubmenu(fileMenu);
  if (history && recent) {
    // Given back at once, so that the history's later changes leave this menu alone.
    history->UseMenu(recent);
    history->AddFilesToMenu(recent);
    history->RemoveMenu(recent);
  }
  return fileMenu;
}

wxMenu* MainCommands::CreateEditMenu(int kind, const wxString& title) {
  NoteMenuBuilder("CreateEditMenu", kind, title);
  if (!editMenu) return nullptr;
  FillMenu(editMenu, kordal::app::MenuBuilder::kEdit, kind, title);
  return editMenu;
}

wxMenu* MainCommands::CreateViewMenu(int kind, const wxString& title) {
  NoteMenuBuilder("CreateViewMenu", kind, title);
  if (!diagramMenu) return nullptr;
  FillMenu(diagramMenu, kordal::app::MenuBuilder::kView, kind, title);
  return diagramMenu;
}

std::vector<kordal::app::ListedSourceState> MainCommands::ListedSources() const {
  const DataSource* own = daq ? daq->daq_source : nullptr;
  std::vector<kordal::app::ListedSourceState> listed;
  for (const DataSource* s = projects_.GetDataSources(); s; s = s->next)
    if (!kordal::app::IsAcquisitionSource(s, own))
      listed.push_back({wxString::FromUTF8(s->display_name), s->file == nullptr, s->saved != 0});
  return listed;
}

std::vector<wxString> MainCommands::SourceNames() const {
  std::vector<wxString> names;
  for (const DataSource* s = projects_.GetDataSources(); s; s = s->next) names.push_back(wxString::FromUTF8(s->display_name));
  return names;
}

wxMenu* MainCommands::CreateDataMenu(int kind, const wxString& title) {
  NoteMenuBuilder("CreateDataMenu", kind, title);
  if (!dataMenu) return nullptr;
  FillMenu(dataMenu, kordal::app::MenuBuilder::kData, kind, title);
  return dataMenu;
}

wxMenu* MainCommands::CreateAnalysisMenu(int kind, const wxString& title) {
  NoteMenuBuilder("CreateAnalysisMenu", kind, title);
  if (!analysisMenu) return nullptr;
  FillMenu(analysisMenu, kordal::app::MenuBuilder::kAnalysis, kind, title);
  return analysisMenu;
}

wxMenu* MainCommands::CreateDAQMenu(int kind, const wxString& title) {
  NoteMenuBuilder("CreateDAQMenu", kind, title);
  if (!acquisitionMenu) return nullptr;
  FillMenu(acquisitionMenu, kordal::app::MenuBuilder::kDAQ, kind, title);
  return acquisitionMenu;
}

std::vector<ChildFrame*> MainCommands::ListedWindows() const {
  std::vector<ChildFrame*> listed = windows_.TabWindows(-1);
  std::erase_if(listed, [](const ChildFrame* frame) { return frame->GetTabNumber() < 0; });
  return listed;
}

kordal::app::WindowMenuState MainCommands::ReadWindowMenuState() const {
  kordal::app::WindowMenuState state;
  const wxWindow* active = window_.GetActiveChild();
  const wxNotebook* tabBar = projects_.GetTabBar();
  state.childActive = active != nullptr;
  state.pageCount = tabBar ? tabBar->GetPageCount() : 0;
  for (const ChildFrame* frame : ListedWindows()) {
    const auto tab = static_cast<size_t>(frame->GetTabNumber());
    state.windows.push_back({frame->GetName(), frame->GetTitle(),
                             tab < state.pageCount ? tabBar->GetPageText(tab) : wxString(), frame == active});
  }
  state.shownWindows = windows_.CountPlotWindows(windows_.GetCurrentTab(), true);
  state.expandedWindows = windows_.CountPlotWindows(windows_.GetCurrentTab(), false);
  return state;
}

wxMenu* MainCommands::CreateWindowMenu(int kind, const wxString& title) {
  NoteMenuBuilder("CreateWindowMenu", kind, title);
  if (!windowMenu) return nullptr;
  FillMenu(windowMenu, kordal::app::MenuBuilder::kWindow, kind, title);
  return windowMenu;
}

wxMenu* MainCommands::CreateHelpMenu(int kind, const wxString& title) {
  NoteMenuBuilder("CreateHelpMenu", kind, title);
  if (!helpMenu) return nullptr;
  FillMenu(helpMenu, kordal::app::MenuBuilder::kHelp, kind, title);
  return helpMenu;
}

}  // namespace kordal::app
