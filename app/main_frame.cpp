#include "app/main_frame.h"

#include <wx/accel.h>
#include <wx/cmndata.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/log.h>
#include <wx/ribbon/bar.h>
#include <wx/ribbon/buttonbar.h>
#include <wx/ribbon/page.h>
#include <wx/ribbon/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>
#include <wx/timer.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "analysis/filedata.h"
#include "app/commands/channel_dialogs.h"
#include "app/mdi/child_frame.h"
#include "app/commands/command_surfaces.h"
#include "app/housekeeping_services.h"
#include "app/run/device_notices.h"
#include "app/shared/program_state.h"
#include "app/shared/registry_settings.h"
#include "app/ribbon_art.h"
#include "app/projects_link.h"
#include "app/unit_links.h"
#include "app/windows_link.h"
#include "app/run/run_events.h"
#include "app/run/run_stop.h"
#include "comms/crash_dumps.h"
#include "diagram/data_source.h"
#include "app/shared/setup_environment.h"
#include "dialogs/configure_daq/configure_daq_dlg.h"
#include "plot/plot_export.h"
#include "project/data_sources.h"
#include "util/gui/message_window.h"
#include "util/gui/messages.h"
#include "util/gui/resource_bundle.h"
#include "util/gui/window_helpers.h"
#include "util/log.h"
#include "util/utilities.h"

namespace {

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

MainFrame::MainFrame(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
                     long style)
    : wxWin11ModernMDIParentFrame(parent, id, title, pos, size, style),
      windowsLink_(std::make_unique<kordal::app::WindowsLink>(*this)),
      windows_(std::make_unique<kordal::app::ChildWindows>(*this, daq, *windowsLink_)),
      currentTab(windows_->currentTab),
      frameCounter(windows_->frameCounter),
      diagramCounter(windows_->diagramCounter),
      marqueeZoom(windows_->marqueeZoom),
      linkedXAxes(windows_->linkedXAxes),
      resettingWindows(windows_->resettingWindows),
      renderTimer(windows_->renderTimer),
      correctTDC_(windows_->correctTDC_),
      tdcDetermination_(windows_->tdcDetermination_),
      projectsLink_(std::make_unique<kordal::app::ProjectsLink>(*this)),
      projects_(std::make_unique<kordal::app::ProjectController>(*this, daq, *projectsLink_)),
      dataSources(projects_->DataSourceList()),
      tabBar(projects_->TabBarSlot()),
      tabPageCounter(projects_->TabPageCounterSlot()),
      projectUi_(projects_->ProjectUiSlot()) {
  auto registry = kordal::app::OpenRegistry();

  fileMenu = new wxMenu;
  editMenu = new wxMenu;
  diagramMenu = new wxMenu;
  dataMenu = new wxMenu;
  analysisMenu = new wxMenu;
  analysisMenu->Append(1246, _("Batch Process..."));
  acquisitionMenu = new wxMenu;
  windowMenu = new wxMenu;
  helpMenu = new wxMenu;

  logSuppressor = std::make_unique<wxLogNull>();

  const long new_gui = ReadOrWrite(*registry, "NewGUI", 1);
  windows_->SetSmallBorders(new_gui == 2);

  long interface_kind = 0;
  wxString interface_text;
  if (registry->Read("Interface", &interface_text)) interface_text.ToLong(&interface_kind);
  // The choice needs a restart: the window builds one surface and never the other.
  if (interface_kind == 2) {
    ribbon = CreateRibbon();
  } else {
    toolBar = CreateToolBar(wxTB_HORIZONTAL | wxTB_FLAT | wxBORDER_NONE, wxID_ANY);
    BuildToolBar(this, toolBar);
  }

  auto* sizer = new wxBoxSizer(wxVERTICAL);
  if (ribbon) sizer->Add(ribbon, 0, wxEXPAND);
  if (GetClientWindow()) sizer->Add(GetClientWindow(), 1, wxEXPAND);
  sizer->Add(projects_->CreateTabBar(), 0, wxEXPAND);
  SetSizer(sizer);
  Layout();
  normalRect_ = GetRect();

  messageWindow = new wxMessageBoxFrame(nullptr);

  const long paper = ReadOrWrite(*registry, "PrinterSetup/PaperId", 3);
  const long orientation = ReadOrWrite(*registry, "PrinterSetup/Orientation", 2);
  const wxPoint top_left = ReadMargins(*registry, "PrinterSetup/MarginTopLeft");
  const wxPoint bottom_right = ReadMargins(*registry, "PrinterSetup/MarginBottomRight");
  printData = new wxPrintData;
  printData->SetPaperId(static_cast<wxPaperSize>(paper));
  printData->SetOrientation(static_cast<wxPrintOrientation>(orientation));
  kordal::plot::SetExportPrintData(printData);  // diagrams print and preview with it
  // Edit Diagram and Add Items choose channels with this window's data sources.
  kordal::app::InstallChannelDialogs(this);
  pageSetupData = new wxPageSetupDialogData(*printData);
  pageSetupData->SetMarginTopLeft(top_left);
  pageSetupData->SetMarginBottomRight(bottom_right);

  // Ctrl+N New Diagram, Ctrl+X Exit, Ctrl+C Copy Figure (Vector), Ctrl+P Print. Ctrl+A is the
  // Edit menu's Select All: About has its Help menu item only.
  wxAcceleratorEntry keys[] = {
      {wxACCEL_CTRL, 'N', 1207}, {wxACCEL_CTRL, 'X', 118}, {wxACCEL_CTRL, 'C', 1198}, {wxACCEL_CTRL, 'P', 113}};
  SetAcceleratorTable(wxAcceleratorTable(std::size(keys), keys));

  RegisterForDeviceEvents(&deviceNotification, this);
  deviceWatch_ = std::make_unique<kordal::gui::DeviceEventWatch>(
      deviceNotification, [this](const kordal::device::DeviceEvent& event) { kordal::app::NoteDeviceNotice(event, daq); });

  daq = new DAQStructure;
  daq->daq_status.exchange(DAQ_OFFLINE);
  daq->startup_complete = 0;
  daq->config_busy = 0;
  ++daq->config_busy;

  statusLink_ = std::make_unique<kordal::app::StatusLink>(*this);
  status_ = std::make_unique<kordal::app::StatusPanel>(*this, daq, *statusLink_);
  runLink_ = std::make_unique<kordal::app::RunLink>(*this);
  runs_ = std::make_unique<kordal::app::RunController>(*this, daq, *runLink_);
  BindEventTable();
}

MainFrame::~MainFrame() {
  auto registry = kordal::app::OpenRegistry();
  deviceWatch_.reset();  // it reads the subscription
  delete deviceNotification;
  deviceNotification = nullptr;
  if (pageSetupData) {
    const wxPoint tl = pageSetupData->GetMarginTopLeft();
    const wxPoint br = pageSetupData->GetMarginBottomRight();
    registry->Write("PrinterSetup/PaperId", static_cast<long>(pageSetupData->GetPrintData().GetPaperId()));
    registry->Write("PrinterSetup/Orientation", static_cast<long>(pageSetupData->GetPrintData().GetOrientation()));
    registry->Write("PrinterSetup/MarginTopLeft", wxString::Format("%d %d", tl.x, tl.y));
    registry->Write("PrinterSetup/MarginBottomRight", wxString::Format("%d %d", br.x, br.y));
  }
  kordal::plot::SetExportPrintData(nullptr);
  kordal::app::UninstallChannelDialogs(this);
  delete printData;
  delete pageSetupData;
  if (messageWindow) messageWindow->Destroy();
  // A frame that never got its menu bar (the ribbon) still owns its empty menus.
  if (!GetMenuBar())
    for (wxMenu* menu :
         {fileMenu, editMenu, diagramMenu, dataMenu, analysisMenu, acquisitionMenu, windowMenu, helpMenu})
      delete menu;
  // A close that did not run (the window destroyed directly) leaves the acquisition here.
  ReleaseWorkersNow();
}

void MainFrame::BuildToolBar(MainFrame* frame, wxToolBar* bar) {
  if (!bar) return;
  const int size = kordal::app::ToolBarImageSize(frame ? frame->GetDPIScaleFactor() : 1.0);
  bar->SetToolBitmapSize(wxSize(size, size));
  for (const kordal::app::ToolSpec& tool : kordal::app::ToolBarTools()) {
    const wxString text = wxGetTranslation(tool.text);
    // A missing greyed picture comes back empty, and the tool bar then greys the normal one.
    const wxBitmapBundle disabled = kordal::gui::BundleFromResources(tool.disabledImage);
    const wxBitmapBundle normal = kordal::gui::BundleFromResources(tool.image);
    wxItemKind kind = wxITEM_NORMAL;
    if (tool.kind == kordal::app::ToolKind::kCheck) kind = wxITEM_CHECK;
    if (tool.kind == kordal::app::ToolKind::kRadio) kind = wxITEM_RADIO;
    bar->AddTool(tool.id, text, normal, disabled, kind, text, wxString());
    if (tool.separatorAfter) bar->AddSeparator();
  }
  // Both commands exist, but mean nothing until the run state is known.
  bar->EnableTool(1248, false);
  bar->EnableTool(1249, false);
  bar->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
  bar->Realize();
}

wxRibbonBar* MainFrame::CreateRibbon() {
  const int side = FromDIP(32);
  const wxSize size(side, side);
  auto* bar = new wxRibbonBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                              wxRIBBON_BAR_SHOW_PAGE_LABELS | wxRIBBON_BAR_SHOW_PANEL_EXT_BUTTONS |
                                  wxRIBBON_BAR_SHOW_TOGGLE_BUTTON | wxRIBBON_BAR_FLOW_HORIZONTAL);
  bar->SetArtProvider(new wxRibbonMetroArtProvider(true));
  std::vector<wxRibbonPage*> pages;
  for (const char* label : kordal::app::RibbonPageLabels())
    pages.push_back(new wxRibbonPage(bar, wxID_ANY, wxString::FromUTF8(label), wxNullBitmap, 0));
  wxRibbonButtonBar* buttons = nullptr;
  int page = -1, panel = -1;
  for (const kordal::app::RibbonButtonSpec& button : kordal::app::RibbonButtons()) {
    if (button.page != page || button.panel != panel) {
      page = button.page;
      panel = button.panel;
      auto* ribbon_panel =
          new wxRibbonPanel(pages[page], wxID_ANY, wxString(), wxNullBitmap, wxDefaultPosition, wxDefaultSize, 0);
      buttons = new wxRibbonButtonBar(ribbon_panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0);
      if (page == kordal::app::kRunButtonPage && panel == kordal::app::kRunButtonPanel) runButtonBar = buttons;
    }
    const wxBitmap image = kordal::gui::BundleFromResources(button.image).GetBitmap(size);
    buttons->AddButton(button.id, wxString(), image, wxString(),
                       button.dropDown ? wxRIBBON_BUTTON_DROPDOWN : wxRIBBON_BUTTON_NORMAL);
  }
  bar->SetActivePage(pages[kordal::app::kRibbonActivePage]);
  bar->Realize();
  return bar;
}

wxMenuBar* MainFrame::CreateMenuBar(int, const wxString&) {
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

void MainFrame::CheckCrashReports() {
  for (int field = 0; field < 4; ++field) status_->SetStatusField(field, wxString());
  const std::string folder = ProgramDataFolder();
  const auto ask = [this](const wxString& message, const wxString& caption, int style) {
    return ShowMessageBox(message, caption, style, this);
  };
  if (kordal::app::DecideCrashUpload(*kordal::app::OpenRegistry(), CountCrashDumps(folder), ask))
    crashUploadRequested.Raise();
}

bool MainFrame::TakeCrashUploadRequest() { return crashUploadRequested.Take(); }

void MainFrame::SetInterfaceHidden(bool hidden) {
  if (AppOptions* options = GetAppOptions()) options->headless = hidden;
  // The message boxes keep their own copy of the flag, read by any thread.
  kordal::gui::SetHeadless(hidden);
  Show(!hidden);
  Update();
}

void MainFrame::Load_Virtual_Engine() {
  status_->SetStatusField(0, _("Loading Virtual Engine..."));
  ProgramState* app = GetProgramState();
  kordal::app::LoadVirtualEngine(daq, app ? app->virtualEnginePath.utf8_string() : std::string());
}

bool MainFrame::InitialiseDAQ() {
  if (!daq) return false;
  ProgramState* app = GetProgramState();
  AppOptions* options = GetAppOptions();
  kordal::app::AcquisitionStartSettings settings;
  settings.remoteDAQ = options ? &options->remoteDAQ : nullptr;
  settings.reloadDataAtStart = options && options->reloadDataAtStart;
  long socketcan_vendor = 2;
  kordal::app::OpenRegistry()->Read("CAN/SocketCANVendor", &socketcan_vendor, 2);
  settings.socketCANVendor = static_cast<uint32_t>(socketcan_vendor);
  if (app) {
    settings.daqConfigPath = app->daqConfigPath.utf8_string();
    settings.remoteConfigPath = app->remoteConfigPath.utf8_string();
    settings.lastDataPath = kordal::app::AppDataFolder(app->folders) + "/last_data.dat";
  }
  kordal::app::AcquisitionStartHooks hooks;
  hooks.status = [this](const std::string& text) {
    status_->SetStatusField(0, wxGetTranslation(wxString::FromUTF8(text)));
  };
  hooks.createDAQDataSource = [this] { return projects_->CreateDAQDataSource(); };
  hooks.newDAQFileDataSource = [this] { return projects_->NewDAQFileDataSource(); };
  hooks.resetDialog = [this](DAQStructure* d) {
    return wxConfigureDAQDlg::ResetDAQConfig(this, d, kordal::app::ProgramSetupEnvironment());
  };
  hooks.loadVirtualEngine = [this] { Load_Virtual_Engine(); };
  hooks.reloadLastData = [this](const std::string& path) {
    return projects_->LoadDataFile(wxString::FromUTF8(path), "Data Acquisition", 0, true, true, true, false);
  };
  hooks.updateMaxCycles = [this] { windows_->UpdateMaxCycles(); };
  hooks.setRunButtons = [this](int32_t state) { runs_->SetRunButtons(state); };
  hooks.lsOutputEvents = runs_->GetRunEventSink();
  hooks.connectDisplay = [this](kordal::acquisition::DisplayThread* display) {
    // The chassis switch asks for a recording as the Record command does.
    display->SetRecordingRequest([this](bool start) {
      start ? kordal::app::RunController::GoStartRecording(this) : kordal::app::RunController::GoStopRecording(this);
    });
    ApplyMinimumDisplayUpdate(display);
  };
  hooks.connectHouseKeeping = [this](kordal::comms::HouseKeepingThread* thread) {
    thread->Connect(kordal::app::ProgramHouseKeepingServices(this, daq, thread));
  };
  hooks.connectRemote = [this, remotePath = settings.remoteConfigPath](kordal::comms::RemoteThread* thread) {
    ConnectRemoteThread(thread, remotePath);
  };
  kordal::comms::SetAKServerSettings(kordal::app::ReadAKServerSettings(
      *kordal::app::OpenRegistry(), settings.daqConfigPath, settings.remoteConfigPath));
  const bool ok = kordal::app::InitialiseAcquisition(daq, &runs_->Resident(), settings, hooks);
  runs_->ConnectWatchdog();
  return ok;
}

void MainFrame::ConnectRemoteThread(kordal::comms::RemoteThread* thread, const std::string& remotePath) {
  kordal::comms::RemoteThreadHooks hooks;
  hooks.post_state_event = [this] { wxQueueEvent(this, new wxCommandEvent(wxEVT_REMOTE_STATE)); };
  hooks.run_state = [this] { return runs_->GetGuiRunState(); };
  kordal::comms::RemoteLink link;
  link.remote_path = remotePath;
  link.endpoint = [] {
    const AppOptions* options = GetAppOptions();
    if (!options) return kordal::comms::RemoteEndpoint{};
    return kordal::comms::RemoteEndpoint{options->RemoteAddress(), static_cast<uint16_t>(options->remotePort.load())};
  };
  thread->Connect(std::move(hooks), std::move(link));
}

void MainFrame::ApplyMinimumDisplayUpdate(kordal::acquisition::DisplayThread* display) {
  const AppOptions* options = GetAppOptions();
  if (!display || !options) return;
  display->SetMinimumDisplayUpdate(static_cast<uint32_t>(std::max<int32_t>(0, options->minimumDisplayUpdate.load())));
}

void MainFrame::ShowProgress(int code, const wxString& title, const wxString& message) {
  Status().SetStatusInfo(code, message, title);
}

void MainFrame::BindLayoutHandlers() { projects_->BindTabBar(); }

wxStatusBar* MainFrame::OnCreateStatusBar(int number, long style, wxWindowID id, const wxString& name) {
  return kordal::app::StatusPanel::MakeStatusBar(*this, number, style, id, name);
}

void MainFrame::SetViewsSuspended(bool suspend) { windows_->SetViewsSuspended(suspend); }

void MainFrame::ShowRunButtons(const kordal::app::RunButtonLook& look, bool recording) {
  const wxBitmapBundle run = kordal::gui::BundleFromResources(kordal::app::RunButtonImage(look));
  const wxBitmapBundle record = kordal::gui::BundleFromResources(kordal::app::RecordButtonImage(recording));
  const wxString help = wxGetTranslation(kordal::app::RunButtonHelp(look));
  if (runButtonBar) {
    const wxSize size = FromDIP(wxSize(32, 32));
    runButtonBar->SetButtonIcon(kordal::app::kCommandOnline, run.GetBitmap(size));
    runButtonBar->SetButtonText(kordal::app::kCommandOnline, wxGetTranslation(kordal::app::RunButtonLabel(look)));
    runButtonBar->SetButtonIcon(kordal::app::kCommandRecord, record.GetBitmap(size));
  }
  if (toolBar) {
    toolBar->SetToolNormalBitmap(kordal::app::kCommandOnline, run);
    toolBar->SetToolShortHelp(kordal::app::kCommandOnline, help);
    toolBar->SetToolLongHelp(kordal::app::kCommandOnline, help);
    toolBar->SetToolNormalBitmap(kordal::app::kCommandRecord, record);
    toolBar->EnableTool(kordal::app::kCommandOnline, look.onlineEnabled);
    toolBar->EnableTool(kordal::app::kCommandRecord, look.recordEnabled);
    toolBar->Refresh();
    toolBar->Update();
  }
}
