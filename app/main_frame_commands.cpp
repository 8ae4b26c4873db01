// The main window's commands between its event table and the commands themselves: menus of
// the menu bar rebuilt as they open, the ribbon's clicks, the diagram tools of an empty
// desktop, new dyno windows and the options dialog. The rules that need no window are
// app/command_dispatch.h's.
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/ribbon/buttonbar.h>

#include "app/about_dialog.h"
#include "app/app_options.h"
#include "app/child_frame.h"
#include "app/command_dispatch.h"
#include "app/crash_handler.h"
#include "app/dyno_panel.h"
#include "app/kordal_rt.h"
#include "app/main_frame.h"
#include "app/options_dialog.h"
#include "plot/plot_window.h"

namespace {

constexpr int kViewDyno = 3;
constexpr int kDynoWindowWidth = 960;
constexpr int kDynoWindowHeight = 620;

kordal::app::RemoteEndpoint RemoteEndpointOf(const AppOptions* options) {
  if (!options) return {};
  return {options->RemoteAddress(), options->remotePort};
}

}  // namespace

// ---- Menus opening ----------------------------------------------------------------------------

void MainFrame::OnMenuOpen(wxMenuEvent& event) {
  wxMenu* menu = event.GetMenu();
  wxMenuBar* bar = GetMenuBar();
  if (!menu || !bar) {
    event.Skip();
    return;
  }
  const wxMenu* const menus[] = {fileMenu,     editMenu,        diagramMenu, dataMenu,
                                 analysisMenu, acquisitionMenu, windowMenu,  helpMenu};
  int position = -1;
  for (int i = 0; i < 8; ++i)
    if (menu == menus[i]) position = i;
  const std::optional<kordal::app::MenuBuilder> builder = kordal::app::MenuBuilderAt(position);
  if (!builder) {
    // A pop-up (a diagram's context menu) or a submenu: its owner fills it.
    event.Skip();
    return;
  }
  bar->Freeze();
  auto* child = dynamic_cast<ChildFrame*>(GetActiveChild());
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
    if (menuBuilderHook_) menuBuilderHook_("UpdateMenu", kind, title);
    child->UpdateCommandStates(diagramMenu);
  }
  bar->Thaw();
}

void MainFrame::RunMenuBuilder(const char* name, wxMenu*, int kind, const wxString& title) {
  if (menuBuilderHook_) menuBuilderHook_(name, kind, title);
  // The menus' items arrive with their commands; until then the builders leave each menu as
  // it is, so that nothing another command put there is lost.
}

void MainFrame::CreateFileMenu(int kind, const wxString& title) {
  RunMenuBuilder("CreateFileMenu", fileMenu, kind, title);
}
void MainFrame::CreateEditMenu(int kind, const wxString& title) {
  RunMenuBuilder("CreateEditMenu", editMenu, kind, title);
}
void MainFrame::CreateViewMenu(int kind, const wxString& title) {
  RunMenuBuilder("CreateViewMenu", diagramMenu, kind, title);
}
void MainFrame::CreateDataMenu(int kind, const wxString& title) {
  RunMenuBuilder("CreateDataMenu", dataMenu, kind, title);
}
void MainFrame::CreateAnalysisMenu(int kind, const wxString& title) {
  RunMenuBuilder("CreateAnalysisMenu", analysisMenu, kind, title);
}
void MainFrame::CreateDAQMenu(int kind, const wxString& title) {
  RunMenuBuilder("CreateDAQMenu", acquisitionMenu, kind, title);
}
void MainFrame::CreateWindowMenu(int kind, const wxString& title) {
  RunMenuBuilder("CreateWindowMenu", windowMenu, kind, title);
}
void MainFrame::CreateHelpMenu(int kind, const wxString& title) {
  RunMenuBuilder("CreateHelpMenu", helpMenu, kind, title);
}

// ---- Ribbon -----------------------------------------------------------------------------------

void MainFrame::OnRibbonButton(wxRibbonButtonBarEvent& event) {
  if (!HandleRibbonCommand(event)) ForwardRibbonCommand(event);
}

bool MainFrame::HandleRibbonCommand(wxRibbonButtonBarEvent& event) {
  using kordal::app::RibbonMainCommand;
  const int id = event.GetId();
  switch (kordal::app::RibbonMainCommandOf(id)) {
    case RibbonMainCommand::kNone: return false;
    case RibbonMainCommand::kAddFiles:
    case RibbonMainCommand::kSaveAll:
      // Opening data files and the Save All step come with the data-file commands; the button
      // does nothing until then.
      return true;
    case RibbonMainCommand::kOpenProject: OpenProject(); return true;
    case RibbonMainCommand::kSaveProject:
      if (GetProjectPath().empty())
        SaveProjectAs();
      else
        SaveCurrentProject();
      return true;
    case RibbonMainCommand::kSaveAcquisitionAs: ExportDataSource(daq ? daq->daq_source : nullptr, id); return true;
    case RibbonMainCommand::kSaveProjectAs: SaveProjectAs(); return true;
    case RibbonMainCommand::kProperties: ShowProperties(); return true;
    case RibbonMainCommand::kNewDiagram: NewDiagram(); return true;
    case RibbonMainCommand::kOnline: ToggleOnline(); return true;
    case RibbonMainCommand::kRecord: ToggleRecording(); return true;
    case RibbonMainCommand::kAsMenuCommand: {
      // The menu command's own road: the active child window first, then this window's table.
      wxCommandEvent command(wxEVT_MENU, id);
      command.SetEventObject(this);
      ProcessWindowEvent(command);
      return true;
    }
  }
  return false;
}

void MainFrame::ForwardRibbonCommand(wxRibbonButtonBarEvent& event) {
  auto* child = dynamic_cast<ChildFrame*>(GetActiveChild());
  if (!child || !IsPlotWindow(child, currentTab)) return;
  switch (kordal::app::RibbonChildCommandOf(event.GetId())) {
    case kordal::app::RibbonChildCommand::kNone: return;
    case kordal::app::RibbonChildCommand::kForward: {
      // The child window's commands tell the diagram commands apart by id.
      wxCommandEvent command(wxEVT_MENU, event.GetId());
      command.SetEventObject(child);
      wxPropagationDisabler stay_in_child(command);
      child->ProcessWindowEventLocally(command);
      return;
    }
    case kordal::app::RibbonChildCommand::kToggleXAxisLog:
      // A data list or a dyno panel has no axes to switch.
      if (kordal::plot::wxCAPlot* plot = child->GetPlot()) plot->SetXAxisLog(!plot->IsXAxisLog());
      return;
  }
}

void MainFrame::OnCopyDropdown(wxRibbonButtonBarEvent& event) {
  wxMenu menu;
  menu.Append(1198, _("Copy Figure (Vector)"));
  menu.Append(1199, _("Copy Figure (Bitmap)"));
  menu.Append(1200, _("Copy Data"));
  menu.Append(1201, _("Copy Diagram"));
  event.PopupMenu(&menu);
}

// ---- Tool states ------------------------------------------------------------------------------

void MainFrame::UpdateToolStates() {
  if (!toolBar) return;
  for (const kordal::app::ToolStateChange& tool : kordal::app::ToolsDisabledWithoutChild()) {
    toolBar->EnableTool(tool.id, false);
    if (tool.clearCheck) toolBar->ToggleTool(tool.id, false);
  }
}

// ---- New dyno window --------------------------------------------------------------------------

void MainFrame::OnNewDynoInterface(wxCommandEvent&) {
  auto* child = new ChildFrame(this, _("Dyno Interface"));
  child->Hide();
  child->SetSize(wxSize(kDynoWindowWidth, kDynoWindowHeight));
  child->SetName(wxString::FromUTF8(kordal::app::DynoWindowName(++frameCounter)));
  auto* panel = new wxDynoInterface;
  panel->Init(child, wxPoint(0, 0), wxSize(0, 0), daq);
  child->SetView(panel, kViewDyno);
  child->SetTabNumber(currentTab);
  child->ShowInFront();
  RefreshInterface();
  SetModified();
}

// ---- Properties -------------------------------------------------------------------------------

void MainFrame::OnProperties(wxCommandEvent&) { ShowProperties(); }

void MainFrame::ShowProperties() {
  AppOptions* options = propertiesDialog_ ? propertiesOptions_ : GetAppOptions();
  const kordal::app::RemoteEndpoint before = RemoteEndpointOf(options);
  int answer = wxID_CANCEL;
  if (propertiesDialog_) {
    answer = propertiesDialog_(options);
  } else {
    // The dialog edits the application's options; without them there is nothing to show.
    if (!options) return;
    Properties dialog(this, options);
    answer = dialog.ShowModal();
  }
  if (answer != wxID_OK) return;
  // The dialog edits the remote unit's address and port in the options; the remote-unit
  // thread connects again with them when asked.
  if (daq && kordal::app::RemoteEndpointChanged(before, RemoteEndpointOf(options))) daq->update_remote_request.store(1);
  ApplyMinimumDisplayUpdate(residentThreads_.displayThread.get());
  if (tabBar) tabBar->Show(tabPageCounter > 0);
  Layout();
  RefreshDiagrams(false);
  // A changed crash-dump setting applies at once.
  InstallCrashHandler();
}

// ---- Commands the active child window answers first ------------------------------------------

void MainFrame::OnMouse(wxMouseEvent&) {}
void MainFrame::OnPrint(wxCommandEvent&) {}
void MainFrame::OnPrintPreview(wxCommandEvent&) {}
void MainFrame::OnCopyFigureVector(wxCommandEvent&) {}
void MainFrame::OnCopyFigureBitmap(wxCommandEvent&) {}
void MainFrame::OnCopyData(wxCommandEvent&) {}
void MainFrame::OnCopyDiagram(wxCommandEvent&) {}

void MainFrame::OnAbout(wxCommandEvent&) {
  about box(this, daq);
  box.ShowModal();
}

void MainFrame::OnOnline(wxCommandEvent&) { ToggleOnline(); }
void MainFrame::OnRecord(wxCommandEvent&) { ToggleRecording(); }
