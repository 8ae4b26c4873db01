// The main window's commands between its event table and the commands themselves: the
// ribbon's clicks, the diagram tools of an empty desktop, new dyno windows and the options
// dialog. The rules that need no window are app/commands/command_dispatch.h's; the menus of the menu
// bar are app/commands/main_frame_menus.cpp's.
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/ribbon/buttonbar.h>

#include "app/about_dialog.h"
#include "app/shared/app_options.h"
#include "app/mdi/child_frame.h"
#include "app/commands/command_dispatch.h"
#include "app/shared/crash_handler.h"
#include "app/mdi/dyno_panel.h"
#include "app/shared/program_state.h"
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

// ---- Ribbon -----------------------------------------------------------------------------------

void MainFrame::OnRibbonButton(wxRibbonButtonBarEvent& event) {
  if (!HandleRibbonCommand(event)) ForwardRibbonCommand(event);
}

bool MainFrame::HandleRibbonCommand(wxRibbonButtonBarEvent& event) {
  using kordal::app::RibbonMainCommand;
  const int id = event.GetId();
  switch (kordal::app::RibbonMainCommandOf(id)) {
    case RibbonMainCommand::kNone: return false;
    case RibbonMainCommand::kAddFiles: DoOpenAndProcess(false); return true;
    case RibbonMainCommand::kSaveAll: SaveSettings(); return true;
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
    case RibbonMainCommand::kOnline: Runs().ToggleOnline(); return true;
    case RibbonMainCommand::kRecord: Runs().ToggleRecording(); return true;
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
  if (!RoomForWindows(1)) return;
  auto* child = new ChildFrame(this, _("Dyno Interface"));
  child->Hide();
  child->SetSize(wxSize(kDynoWindowWidth, kDynoWindowHeight));
  child->SetName(wxString::FromUTF8(kordal::app::DynoWindowName(++frameCounter)));
  auto* panel = new wxDynoInterface;
  panel->Init(child, wxPoint(0, 0), wxSize(0, 0), daq);
  child->SetView(panel, kViewDyno);
  child->SetTabNumber(currentTab);
  child->ShowInFront();
  Runs().RefreshInterface();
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
  ApplyMinimumDisplayUpdate(Runs().Resident().displayThread.get());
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
