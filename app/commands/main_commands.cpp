// The main window's commands between its event table and the commands themselves: the
// ribbon's clicks, the diagram tools of an empty desktop, new dyno windows and the options
// dialog. The rules that need no window are app/commands/command_dispatch.h's; the menus of the menu
// bar are app/commands/main_commands_menus.cpp's.
#include <wx/cmndata.h>
#include <wx/config.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/ribbon/bar.h>
#include <wx/ribbon/buttonbar.h>
#include <wx/ribbon/page.h>
#include <wx/ribbon/panel.h>
#include <wx/settings.h>
#include <wx/toolbar.h>

#include <cstdio>

#include "app/mdi/child_windows.h"
#include "app/projects/project_controller.h"
#include "app/commands/about_dialog.h"
#include "app/shared/app_options.h"
#include "app/commands/channel_dialogs.h"
#include "app/commands/command_surfaces.h"
#include "app/commands/ribbon_art.h"
#include "app/mdi/child_frame.h"
#include "app/commands/command_dispatch.h"
#include "app/shared/crash_handler.h"
#include "app/mdi/dyno_panel.h"
#include "app/run/run_controller.h"
#include "app/shared/program_state.h"
#include "app/shared/startup_settings.h"
#include "app/status/status_panel.h"
#include "comms/crash_dumps.h"
#include "app/commands/main_commands.h"
#include "app/mdi/mdi.h"
#include "app/commands/options_dialog.h"
#include "plot/plot_export.h"
#include "plot/plot_window.h"
#include "util/gui/message_window.h"
#include "util/gui/messages.h"
#include "util/gui/resource_bundle.h"

namespace kordal::app {

namespace {

constexpr int kDynoWindowWidth = 960;
constexpr int kDynoWindowHeight = 620;

kordal::app::RemoteEndpoint RemoteEndpointOf(const AppOptions* options) {
  if (!options) return {};
  return {options->RemoteAddress(), options->remotePort};
}

long ReadOrWrite(wxConfigBase& registry, const wxString& key, long fallback) {
  long value = 0;
  wxString text;
  if (registry.Read(key, &text) && text.ToLong(&value)) return value;
  registry.Write(key, fallback);
  return fallback;
}

// "%5d %5d" of a margin pair; fewer than two numbers keep 10, 10 and write nothing.
wxPoint ReadMargins(wxConfigBase& registry, const wxString& key) {
  wxString text;
  if (!registry.Read(key, &text)) {
    registry.Write(key, wxString("10 10"));
    return wxPoint(10, 10);
  }
  int a = 0, b = 0;
  if (std::sscanf(text.utf8_str(), "%5d %5d", &a, &b) < 2) return wxPoint(10, 10);
  return wxPoint(a, b);
}

}  // namespace

// ---- The window's surfaces --------------------------------------------------------------------

MainCommands::MainCommands(MdiParentFrame& window, DAQStructure* const& daq, MainCommandsHost& host,
                           ProjectController& projects, RunController& runs, ChildWindows& windows,
                           StatusPanel& status)
    : window_(window), daq(daq), host_(host), projects_(projects), runs_(runs), windows_(windows), status_(status) {
  fileMenu = new wxMenu;
  editMenu = new wxMenu;
  diagramMenu = new wxMenu;
  dataMenu = new wxMenu;
  analysisMenu = new wxMenu;
  analysisMenu->Append(1246, _("Batch Process..."));
  acquisitionMenu = new wxMenu;
  windowMenu = new wxMenu;
  helpMenu = new wxMenu;
}

MainCommands::~MainCommands() { ReleaseWindowParts(); }

void MainCommands::CreateCommandSurface(long interface_kind) {
  if (interface_kind == 2) {
    ribbon = CreateRibbon();
  } else {
    toolBar = window_.CreateToolBar(wxTB_HORIZONTAL | wxTB_FLAT | wxBORDER_NONE, wxID_ANY);
    BuildToolBar(&window_, toolBar);
  }
}

void MainCommands::CreatePrinting(wxConfigBase& registry) {
  messageWindow = new wxMessageBoxFrame(nullptr);

  const long paper = ReadOrWrite(registry, "PrinterSetup/PaperId", 3);
  const long orientation = ReadOrWrite(registry, "PrinterSetup/Orientation", 2);
  const wxPoint top_left = ReadMargins(registry, "PrinterSetup/MarginTopLeft");
  const wxPoint bottom_right = ReadMargins(registry, "PrinterSetup/MarginBottomRight");
  printData = new wxPrintData;
  printData->SetPaperId(static_cast<wxPaperSize>(paper));
  printData->SetOrientation(static_cast<wxPrintOrientation>(orientation));
  kordal::plot::SetExportPrintData(printData);  // diagrams print and preview with it
  // Edit Diagram and Add Items choose channels with this window's data sources.
  InstallChannelDialogs(&host_, daq);
  pageSetupData = new wxPageSetupDialogData(*printData);
  pageSetupData->SetMarginTopLeft(top_left);
  pageSetupData->SetMarginBottomRight(bottom_right);
}

void MainCommands::ReleaseWindowParts() {
  if (released_) return;
  released_ = true;
  auto registry = OpenRegistry();
  if (pageSetupData) {
    const wxPoint tl = pageSetupData->GetMarginTopLeft();
    const wxPoint br = pageSetupData->GetMarginBottomRight();
    registry->Write("PrinterSetup/PaperId", static_cast<long>(pageSetupData->GetPrintData().GetPaperId()));
    registry->Write("PrinterSetup/Orientation", static_cast<long>(pageSetupData->GetPrintData().GetOrientation()));
    registry->Write("PrinterSetup/MarginTopLeft", wxString::Format("%d %d", tl.x, tl.y));
    registry->Write("PrinterSetup/MarginBottomRight", wxString::Format("%d %d", br.x, br.y));
  }
  kordal::plot::SetExportPrintData(nullptr);
  UninstallChannelDialogs(&host_);
  delete printData;
  printData = nullptr;
  delete pageSetupData;
  pageSetupData = nullptr;
  if (messageWindow) messageWindow->Destroy();
  messageWindow = nullptr;
  // A frame that never got its menu bar (the ribbon) still owns its empty menus.
  if (!window_.GetMenuBar())
    for (wxMenu* menu :
         {fileMenu, editMenu, diagramMenu, dataMenu, analysisMenu, acquisitionMenu, windowMenu, helpMenu})
      delete menu;
  fileMenu = editMenu = diagramMenu = dataMenu = analysisMenu = acquisitionMenu = windowMenu = helpMenu = nullptr;
}

void MainCommands::BuildToolBar(const wxWindow* window, wxToolBar* bar) {
  if (!bar) return;
  const int size = ToolBarImageSize(window ? window->GetDPIScaleFactor() : 1.0);
  bar->SetToolBitmapSize(wxSize(size, size));
  for (const ToolSpec& tool : ToolBarTools()) {
    const wxString text = wxGetTranslation(tool.text);
    // A missing greyed picture comes back empty, and the tool bar then greys the normal one.
    const wxBitmapBundle disabled = kordal::gui::BundleFromResources(tool.disabledImage);
    const wxBitmapBundle normal = kordal::gui::BundleFromResources(tool.image);
    wxItemKind kind = wxITEM_NORMAL;
    if (tool.kind == ToolKind::kCheck) kind = wxITEM_CHECK;
    if (tool.kind == ToolKind::kRadio) kind = wxITEM_RADIO;
    bar->AddTool(tool.id, text, normal, disabled, kind, text, wxString());
    if (tool.separatorAfter) bar->AddSeparator();
  }
  // Both commands exist, but mean nothing until the run state is known.
  bar->EnableTool(1248, false);
  bar->EnableTool(1249, false);
  bar->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
  bar->Realize();
}

wxRibbonBar* MainCommands::CreateRibbon() {
  const int side = window_.FromDIP(32);
  const wxSize size(side, side);
  auto* bar = new wxRibbonBar(&window_, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                              wxRIBBON_BAR_SHOW_PAGE_LABELS | wxRIBBON_BAR_SHOW_PANEL_EXT_BUTTONS |
                                  wxRIBBON_BAR_SHOW_TOGGLE_BUTTON | wxRIBBON_BAR_FLOW_HORIZONTAL);
  bar->SetArtProvider(new wxRibbonMetroArtProvider(true));
  std::vector<wxRibbonPage*> pages;
  for (const char* label : RibbonPageLabels())
    pages.push_back(new wxRibbonPage(bar, wxID_ANY, wxString::FromUTF8(label), wxNullBitmap, 0));
  wxRibbonButtonBar* buttons = nullptr;
  int page = -1, panel = -1;
  for (const RibbonButtonSpec& button : RibbonButtons()) {
    if (button.page != page || button.panel != panel) {
      page = button.page;
      panel = button.panel;
      auto* ribbon_panel =
          new wxRibbonPanel(pages[page], wxID_ANY, wxString(), wxNullBitmap, wxDefaultPosition, wxDefaultSize, 0);
      buttons = new wxRibbonButtonBar(ribbon_panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0);
      if (page == kRunButtonPage && panel == kRunButtonPanel) runButtonBar = buttons;
    }
    const wxBitmap image = kordal::gui::BundleFromResources(button.image).GetBitmap(size);
    buttons->AddButton(button.id, wxString(), image, wxString(),
                       button.dropDown ? wxRIBBON_BUTTON_DROPDOWN : wxRIBBON_BUTTON_NORMAL);
  }
  bar->SetActivePage(pages[kRibbonActivePage]);
  bar->Realize();
  return bar;
}

wxMenuBar* MainCommands::CreateMenuBar(int, const wxString&) {
  if (ribbon) return nullptr;
  auto* bar = new wxMenuBar;
  bar->Append(fileMenu, _("&File"));
  bar->Append(editMenu, _("&Edit"));
  bar->Append(diagramMenu, _("&Diagram"));
  bar->Append(dataMenu, _("Da&ta"));
  bar->Append(analysisMenu, _("A&nalysis"));
  bar->Append(acquisitionMenu, _("&Acquisition"));
  bar->Append(windowMenu, _("&Window"));
  bar->Append(helpMenu, _("&Help"));
  // The shortcuts reach only the items a menu holds: filled now, they work before any menu
  // was opened.
  BuildMenusForShortcuts();
  return bar;
}

void MainCommands::CheckCrashReports() {
  for (int field = 0; field < 4; ++field) status_.SetStatusField(field, wxString());
  const std::string folder = ProgramDataFolder();
  const auto ask = [this](const wxString& message, const wxString& caption, int style) {
    return ShowMessageBox(message, caption, style, &window_);
  };
  if (DecideCrashUpload(*OpenRegistry(), CountCrashDumps(folder), ask)) crashUploadRequested.Raise();
}

bool MainCommands::TakeCrashUploadRequest() { return crashUploadRequested.Take(); }

void MainCommands::ShowRunButtons(const RunButtonLook& look, bool recording) {
  const wxBitmapBundle run = kordal::gui::BundleFromResources(RunButtonImage(look));
  const wxBitmapBundle record = kordal::gui::BundleFromResources(RecordButtonImage(recording));
  const wxString help = wxGetTranslation(RunButtonHelp(look));
  if (runButtonBar) {
    const wxSize size = window_.FromDIP(wxSize(32, 32));
    runButtonBar->SetButtonIcon(kCommandOnline, run.GetBitmap(size));
    runButtonBar->SetButtonText(kCommandOnline, wxGetTranslation(RunButtonLabel(look)));
    runButtonBar->SetButtonIcon(kCommandRecord, record.GetBitmap(size));
  }
  if (toolBar) {
    toolBar->SetToolNormalBitmap(kCommandOnline, run);
    toolBar->SetToolShortHelp(kCommandOnline, help);
    toolBar->SetToolLongHelp(kCommandOnline, help);
    toolBar->SetToolNormalBitmap(kCommandRecord, record);
    toolBar->EnableTool(kCommandOnline, look.onlineEnabled);
    toolBar->EnableTool(kCommandRecord, look.recordEnabled);
    toolBar->Refresh();
    toolBar->Update();
  }
}

// ---- Ribbon -----------------------------------------------------------------------------------

void MainCommands::OnRibbonButton(wxRibbonButtonBarEvent& event) {
  if (!HandleRibbonCommand(event)) ForwardRibbonCommand(event);
}

bool MainCommands::HandleRibbonCommand(wxRibbonButtonBarEvent& event) {
  using kordal::app::RibbonMainCommand;
  const int id = event.GetId();
  switch (kordal::app::RibbonMainCommandOf(id)) {
    case RibbonMainCommand::kNone: return false;
    case RibbonMainCommand::kAddFiles: DoOpenAndProcess(false); return true;
    case RibbonMainCommand::kSaveAll: projects_.SaveSettings(); return true;
    case RibbonMainCommand::kOpenProject: projects_.OpenProject(); return true;
    case RibbonMainCommand::kSaveProject:
      if (projects_.GetProjectPath().empty())
        projects_.SaveProjectAs();
      else
        projects_.SaveCurrentProject();
      return true;
    case RibbonMainCommand::kSaveAcquisitionAs: projects_.ExportDataSource(daq ? daq->daq_source : nullptr, id); return true;
    case RibbonMainCommand::kSaveProjectAs: projects_.SaveProjectAs(); return true;
    case RibbonMainCommand::kProperties: ShowProperties(); return true;
    case RibbonMainCommand::kNewDiagram: projects_.NewDiagram(); return true;
    case RibbonMainCommand::kOnline: runs_.ToggleOnline(); return true;
    case RibbonMainCommand::kRecord: runs_.ToggleRecording(); return true;
    case RibbonMainCommand::kAsMenuCommand: {
      // The menu command's own road: the active child window first, then this window's table.
      wxCommandEvent command(wxEVT_MENU, id);
      command.SetEventObject(&window_);
      window_.ProcessWindowEvent(command);
      return true;
    }
  }
  return false;
}

void MainCommands::ForwardRibbonCommand(wxRibbonButtonBarEvent& event) {
  auto* child = dynamic_cast<ChildFrame*>(window_.GetActiveChild());
  if (!child || !windows_.IsPlotWindow(child, windows_.GetCurrentTab())) return;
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

void MainCommands::OnCopyDropdown(wxRibbonButtonBarEvent& event) {
  wxMenu menu;
  menu.Append(1198, _("Copy Figure (Vector)"));
  menu.Append(1199, _("Copy Figure (Bitmap)"));
  menu.Append(1200, _("Copy Data"));
  menu.Append(1201, _("Copy Diagram"));
  event.PopupMenu(&menu);
}

// ---- Tool states ------------------------------------------------------------------------------

void MainCommands::UpdateToolStates() {
  if (!toolBar) return;
  for (const kordal::app::ToolStateChange& tool : kordal::app::ToolsDisabledWithoutChild()) {
    toolBar->EnableTool(tool.id, false);
    if (tool.clearCheck) toolBar->ToggleTool(tool.id, false);
  }
}

// ---- New dyno window --------------------------------------------------------------------------

void MainCommands::OnNewDynoInterface(wxCommandEvent&) {
  if (!projects_.RoomForWindows(1)) return;
  auto* child = new ChildFrame(&window_, _("Dyno Interface"));
  child->Hide();
  child->SetSize(wxSize(kDynoWindowWidth, kDynoWindowHeight));
  child->SetName(wxString::FromUTF8(kordal::app::DynoWindowName(windows_.NextWindowNumber())));
  auto* panel = new wxDynoInterface;
  panel->Init(child, wxPoint(0, 0), wxSize(0, 0), daq);
  child->SetView(panel, kViewDyno);
  child->SetTabNumber(windows_.GetCurrentTab());
  child->ShowInFront();
  runs_.RefreshInterface();
  projects_.SetModified();
}

// ---- Properties -------------------------------------------------------------------------------

void MainCommands::OnProperties(wxCommandEvent&) { ShowProperties(); }

void MainCommands::ShowProperties() {
  AppOptions* options = propertiesDialog_ ? propertiesOptions_ : GetAppOptions();
  const kordal::app::RemoteEndpoint before = RemoteEndpointOf(options);
  int answer = wxID_CANCEL;
  if (propertiesDialog_) {
    answer = propertiesDialog_(options);
  } else {
    // The dialog edits the application's options; without them there is nothing to show.
    if (!options) return;
    Properties dialog(&window_, options, &host_);
    answer = dialog.ShowModal();
  }
  if (answer != wxID_OK) return;
  // The dialog edits the remote unit's address and port in the options; the remote-unit
  // thread connects again with them when asked.
  if (daq && kordal::app::RemoteEndpointChanged(before, RemoteEndpointOf(options))) daq->update_remote_request.store(1);
  host_.ApplyMinimumDisplayUpdate(runs_.Resident().displayThread.get());
  if (wxNotebook* tab_bar = projects_.GetTabBar()) tab_bar->Show(projects_.GetTabCount() > 0);
  window_.Layout();
  windows_.RefreshDiagrams(false);
  // A changed crash-dump setting applies at once.
  InstallCrashHandler();
}

// ---- Commands the active child window answers first ------------------------------------------

void MainCommands::OnMouse(wxMouseEvent&) {}
void MainCommands::OnPrint(wxCommandEvent&) {}
void MainCommands::OnPrintPreview(wxCommandEvent&) {}
void MainCommands::OnCopyFigureVector(wxCommandEvent&) {}
void MainCommands::OnCopyFigureBitmap(wxCommandEvent&) {}
void MainCommands::OnCopyData(wxCommandEvent&) {}
void MainCommands::OnCopyDiagram(wxCommandEvent&) {}

void MainCommands::OnAbout(wxCommandEvent&) {
  about box(&window_, daq);
  box.ShowModal();
}

}  // namespace kordal::app
