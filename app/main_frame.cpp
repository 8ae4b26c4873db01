#include "app/main_frame.h"

#include <wx/accel.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/log.h>
#include <wx/ribbon/bar.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>
#include <wx/timer.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "analysis/filedata.h"
#include "app/mdi/child_frame.h"
#include "app/housekeeping_services.h"
#include "app/run/device_notices.h"
#include "app/shared/program_state.h"
#include "app/shared/registry_settings.h"
#include "app/commands_link.h"
#include "app/projects_link.h"
#include "app/unit_links.h"
#include "app/windows_link.h"
#include "app/run/run_events.h"
#include "app/run/run_stop.h"
#include "diagram/data_source.h"
#include "app/shared/setup_environment.h"
#include "dialogs/configure_daq/configure_daq_dlg.h"
#include "project/data_sources.h"
#include "util/gui/device_watch.h"
#include "util/gui/messages.h"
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

}  // namespace

MainFrame::MainFrame(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
                     long style)
    : wxWin11ModernMDIParentFrame(parent, id, title, pos, size, style),
      windowsLink_(std::make_unique<kordal::app::WindowsLink>(*this)),
      windows_(std::make_unique<kordal::app::ChildWindows>(*this, daq, *windowsLink_)),
      projectsLink_(std::make_unique<kordal::app::ProjectsLink>(*this)),
      projects_(std::make_unique<kordal::app::ProjectController>(*this, daq, *projectsLink_)) {
  auto registry = kordal::app::OpenRegistry();

  // The units read the DAQStructure through `daq`, made below; the commands make the menus.
  statusLink_ = std::make_unique<kordal::app::StatusLink>(*this);
  status_ = std::make_unique<kordal::app::StatusPanel>(*this, daq, *statusLink_);
  runLink_ = std::make_unique<kordal::app::RunLink>(*this);
  runs_ = std::make_unique<kordal::app::RunController>(*this, daq, *runLink_);
  commandsLink_ = std::make_unique<kordal::app::CommandsLink>(*this);
  commands_ = std::make_unique<kordal::app::MainCommands>(*this, daq, *commandsLink_, *projects_, *runs_, *windows_, *status_);

  logSuppressor = std::make_unique<wxLogNull>();

  const long new_gui = ReadOrWrite(*registry, "NewGUI", 1);
  windows_->SetSmallBorders(new_gui == 2);

  long interface_kind = 0;
  wxString interface_text;
  if (registry->Read("Interface", &interface_text)) interface_text.ToLong(&interface_kind);
  commands_->CreateCommandSurface(interface_kind);

  auto* sizer = new wxBoxSizer(wxVERTICAL);
  if (wxRibbonBar* ribbon = commands_->GetRibbon()) sizer->Add(ribbon, 0, wxEXPAND);
  if (GetClientWindow()) sizer->Add(GetClientWindow(), 1, wxEXPAND);
  sizer->Add(projects_->CreateTabBar(), 0, wxEXPAND);
  SetSizer(sizer);
  Layout();
  normalRect_ = GetRect();

  commands_->CreatePrinting(*registry);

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

  commands_->BindEventTable({commands_.get(), projects_.get(), runs_.get(), windows_.get(), status_.get(), this});
}

MainFrame::~MainFrame() {
  auto registry = kordal::app::OpenRegistry();
  deviceWatch_.reset();  // it reads the subscription
  delete deviceNotification;
  deviceNotification = nullptr;
  commands_->ReleaseWindowParts();
  // A close that did not run (the window destroyed directly) leaves the acquisition here.
  ReleaseWorkersNow();
}

wxToolBar* MainFrame::GetToolBar() const { return commands_ ? commands_->GetToolBar() : nullptr; }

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

wxStatusBar* MainFrame::OnCreateStatusBar(int number, long style, wxWindowID id, const wxString& name) {
  return kordal::app::StatusPanel::MakeStatusBar(*this, number, style, id, name);
}

void MainFrame::SetViewsSuspended(bool suspend) { windows_->SetViewsSuspended(suspend); }
