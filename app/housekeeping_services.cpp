#include "app/housekeeping_services.h"

#include <wx/app.h>
#include <wx/msgdlg.h>

#include <memory>
#include <set>

#include "app/shared/crash_handler.h"
#include "app/shared/program_state.h"
#include "app/main_frame.h"
#include "app/shared/startup_settings.h"
#include "app/commands/web_access.h"
#include "comms/crash_dumps.h"
#include "comms/crash_upload.h"
#include "daq/nidaqmx/driver_binding.h"
#include "util/gui/messages.h"

namespace kordal::app {
namespace {

std::optional<kordal::comms::DriverVersion> InstalledNIVersion(DAQStructure* daq) {
  if (!daq || !daq->nidaqmx_loaded) return std::nullopt;
  uInt32 major = 0, minor = 0, update = 0;
  if (DAQmxGetSysNIDAQMajorVersion(&major) != 0 || DAQmxGetSysNIDAQMinorVersion(&minor) != 0 ||
      DAQmxGetSysNIDAQUpdateVersion(&update) != 0)
    return std::nullopt;
  return kordal::comms::DriverVersion{major, minor, update};
}

void PopUp(const wxString& text) { wxUserPopupMessage(text, wxICON_INFORMATION); }

}  // namespace

bool RunWithProgramRegistry(const std::function<void(wxConfigBase& registry)>& work) {
  return kordal::gui::ShowModalOnGuiThread(
             [&work] {
               work(*OpenRegistry());
               return wxOK;
             },
             wxCANCEL, "the settings") == wxOK;
}

kordal::comms::UpdateCheckContext ProgramUpdateCheckContext(DAQStructure* daq) {
  kordal::comms::UpdateCheckContext context;
  context.access = ProgramWebAccess();
  context.withRegistry = RunWithProgramRegistry;
  context.dumpFolder = ProgramDataFolder();
  context.installedNIVersion = [daq] { return InstalledNIVersion(daq); };
  context.popup = PopUp;
  // The crash handler caches its level, which it reads from the settings on the GUI thread.
  context.crashSettingsChanged = [] {
    if (wxTheApp) wxTheApp->CallAfter([] { InstallCrashHandler(); });
  };
  context.crashDumpLevel = [](wxConfigBase& registry) { return long(ReadCrashDumpLevel(registry)); };
  return context;
}

kordal::comms::HouseKeepingServices ProgramHouseKeepingServices(MainFrame* frame, DAQStructure* daq,
                                                                kordal::comms::HouseKeepingThread* thread) {
  const std::string folder = ProgramDataFolder();
  const kordal::comms::UpdateCheckContext context = ProgramUpdateCheckContext(daq);
  auto failed = std::make_shared<std::set<std::string>>();
  kordal::comms::HouseKeepingServices services;
  services.checksOn = [] {
    long value = 0;
    bool on = false;
    RunWithProgramRegistry([&](wxConfigBase& registry) { on = registry.Read("CheckForUpdates", &value) && value != 0; });
    return on;
  };
  services.checkForUpdate = [context] { return kordal::comms::CheckForUpdate(false, context); };
  services.compressCrashDumps = [folder, failed] { return kordal::comms::CompressCrashDumps(folder, failed.get()); };
  services.countCrashDumps = [folder] { return CountCrashDumps(folder); };
  services.uploadCrashDumps = [folder, access = context.access, thread](uint32_t* uploaded) {
    return kordal::comms::UploadCrashDumps(folder, uploaded, false, [thread] { return thread->TestDestroy(); },
                                           access);
  };
  services.takeCrashUploadRequest = [frame] { return frame && frame->TakeCrashUploadRequest(); };
  services.popup = PopUp;
  return services;
}

}  // namespace kordal::app
