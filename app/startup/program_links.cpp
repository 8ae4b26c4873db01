#include "app/startup/program_links.h"

#include <wx/app.h>
#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>
#include <mutex>

#include "acquisition/ls_output_thread.h"
#include "acquisition/time_crank_run.h"
#include "app/about_information.h"
#include "app/shared/app_options.h"
#include "app/commands/diagram_report.h"
#include "app/colour_maps.h"
#include "app/main_frame.h"
#include "can/can_input_routing.h"
#include "can/dbc.h"
#include "comms/xcp_can.h"
#include "comms/xcp_slave.h"
#include "daq/acquisition_view.h"
#include "daq/app_options_link.h"
#include "daq/device_backup.h"
#include "daq/hardware_templates.h"
#include "daq/nidaqmx/ni_naming.h"
#include "daq/run_requests.h"
#include "formats/ifile_extensions.h"
#include "platform/crash/crash_signals.h"
#include "plot/diagram_defaults_model.h"
#include "realtime/source_data.h"
#include "util/gui/messages.h"
#include "util/thread_start.h"

namespace kordal::app {

namespace {

// The DAQ debug log's path, read on the GUI thread at start-up: the acquisition thread that
// opens the log does not touch the registry.
std::mutex daq_log_mutex;
std::string daq_log_path;

std::string DAQLogPath() {
  std::lock_guard lock(daq_log_mutex);
  return daq_log_path;
}

// The templates' boxes, captioned "KordalRT"; from a worker they are asked on the GUI thread.
kordal::daq::TemplatePrompts TemplateBoxes() {
  kordal::daq::TemplatePrompts prompts;
  prompts.warning = [](const std::string& text) {
    ShowMessageBox(wxString::FromUTF8(text), "KordalRT", wxOK | wxICON_WARNING);
  };
  prompts.question = [](const std::string& text) {
    return ShowMessageBox(wxString::FromUTF8(text), "KordalRT", wxYES_NO | wxICON_QUESTION) == wxYES;
  };
  return prompts;
}

// The options an old configuration file carries, over the application's options record.
kordal::daq::DAQAppOptionsHooks OptionsInFiles(MainFrame* frame, AppOptions* options) {
  kordal::daq::DAQAppOptionsHooks hooks;
  hooks.get = [options] {
    kordal::daq::DAQFileAppOptions in_force;
    in_force.analyse_loaded_data = options->analyseLoadedData;
    in_force.reload_data_at_start = options->reloadDataAtStart;
    in_force.show_frame_rate = options->showFrameRate;
    in_force.acquisition_information = options->acquisitionInformation;
    in_force.minimum_display_update = static_cast<uint32_t>(std::max<int32_t>(0, options->minimumDisplayUpdate));
    in_force.anti_aliasing = options->antiAliasing;
    in_force.headless = options->headless;
    in_force.remote_daq = options->remoteDAQ;
    in_force.remote_host = options->RemoteAddress();
    in_force.remote_port = options->remotePort;
    return in_force;
  };
  hooks.set = [frame, options](const kordal::daq::DAQFileAppOptions& taken) {
    options->analyseLoadedData = taken.analyse_loaded_data != 0;
    options->reloadDataAtStart = taken.reload_data_at_start != 0;
    options->showFrameRate = taken.show_frame_rate != 0;
    options->acquisitionInformation = taken.acquisition_information;
    options->minimumDisplayUpdate = static_cast<int32_t>(taken.minimum_display_update);
    options->antiAliasing = taken.anti_aliasing != 0;
    options->remoteDAQ = taken.remote_daq != 0;
    options->SetRemoteAddress(taken.remote_host);
    options->remotePort = taken.remote_port;
    // The window follows on the GUI thread (a remote command may load the file on a worker).
    const bool headless = taken.headless != 0;
    if (headless != options->headless.load())
      wxTheApp->CallAfter([frame, headless] { frame->SetInterfaceHidden(headless); });
  };
  hooks.confirm = [](const kordal::daq::DAQFileAppOptions& pending, const std::string& file) {
    const wxString question = wxString::Format(
        _("The configuration file %s asks for headless operation %s, the remote unit's configuration %s and the "
          "remote unit at %s:%u.  Do you want to use these settings?"),
        wxString::FromUTF8(file), pending.headless ? _("on") : _("off"), pending.remote_daq ? _("on") : _("off"),
        wxString::FromUTF8(pending.remote_host), pending.remote_port);
    // No is the default: a headless program keeps its settings.
    return ShowMessageBox(question, "KordalRT", wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION) == wxYES;
  };
  hooks.batch_templates = [options] { return &options->batchTemplates; };
  return hooks;
}

// The run requests of the AK command server (and AK over CAN): posted to the window's handlers.
kordal::daq::RunRequestHooks RunRequestsTo(MainFrame* frame) {
  kordal::daq::RunRequestHooks hooks;
  hooks.post = [frame](kordal::daq::RunRequest request) {
    switch (request) {
      case kordal::daq::RunRequest::kGoOnline: return kordal::app::RunController::GoOnline(frame);
      case kordal::daq::RunRequest::kGoOffline: return kordal::app::RunController::GoOffline(frame);
      case kordal::daq::RunRequest::kStartRecording: return kordal::app::RunController::GoStartRecording(frame);
      case kordal::daq::RunRequest::kStopRecording: return kordal::app::RunController::GoStopRecording(frame);
    }
    return false;
  };
  hooks.current_cycle = [frame] { return frame->Windows().GetCurrentCycle(); };
  return hooks;
}

bool ProductType(const char* physical_channel, char* text, std::size_t size) {
  return ni_channel_product_type(physical_channel, text, static_cast<uint32_t>(size));
}

}  // namespace

void PrepareWorkerThread() {
  kordal::crash::PrepareThread();
  // A worker's diagnostic line would otherwise reach the main thread's log window as a box.
  wxLog::EnableLogging(false);
}

void InstallProgramLinks(const ProgramFolders& folders) {
  kordal::util::SetThreadStartHook(PrepareWorkerThread);
  InstallColourMaps();
  kordal::daq::SetCANSourceResolver(kordal::realtime::CANSourceLookups());
  kordal::acquisition::SetOutputSourceResolver(kordal::realtime::ResolveLSOutputSource);
  kordal::daq::SetTemplatePrompts(TemplateBoxes());
  {
    const std::string path = ReadDAQLogPath(*OpenRegistry(), folders);
    std::lock_guard lock(daq_log_mutex);
    daq_log_path = path;
  }
  kordal::acquisition::SetDAQLogPathSource(DAQLogPath);
  kordal::ifile::Set_Product_Type_Provider(ProductType);
  InstallDBCVersionCall(kordal::can::DBCReaderVersion);
  kordal::can::SetXCPFrameHandler(xcp_process_can_frame);
  kordal::comms::SetXCPNetworkSettings(ReadXCPNetworkSettings(*OpenRegistry()));
  InstallReportServer(folders.documents);
}

void InstallWindowLinks(MainFrame* frame, AppOptions* options) {
  if (!frame) return;
  kordal::daq::InstallAcquisitionSetupProvider(frame->GetDAQ());
  kordal::plot::DiagramDefaultsLink link;
  link.defaults = options ? &options->diagramDefaults : nullptr;
  link.redraw_all_diagrams = [frame] { frame->Windows().RedrawAllDiagrams(); };
  kordal::plot::InstallDiagramDefaultsLink(std::move(link));
  if (options) kordal::daq::SetDAQAppOptionsHooks(OptionsInFiles(frame, options));
  kordal::daq::SetRunRequestHooks(RunRequestsTo(frame));
}

void RemoveWindowLinks() {
  kordal::daq::SetRunRequestHooks({});
  kordal::daq::SetDAQAppOptionsHooks({});
  kordal::plot::InstallDiagramDefaultsLink({});
  kordal::daq::InstallAcquisitionSetupProvider(nullptr);
}

void RemoveProgramLinks() {
  RemoveWindowLinks();
  RemoveReportServer();
  kordal::can::SetXCPFrameHandler({});
  InstallDBCVersionCall(nullptr);
  kordal::ifile::Set_Product_Type_Provider(nullptr);
  kordal::acquisition::SetDAQLogPathSource(nullptr);
  kordal::daq::SetTemplatePrompts({});
  kordal::daq::SetCANSourceResolver({});
  kordal::acquisition::SetOutputSourceResolver(nullptr);
  kordal::util::SetThreadStartHook(nullptr);
}

}  // namespace kordal::app
