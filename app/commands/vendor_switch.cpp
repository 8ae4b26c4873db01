// The DAQ vendor switch's rules (see app/commands/vendor_switch.h).
#include "app/commands/vendor_switch.h"

#include "app/shared/box_codes.h"
#include "app/commands/config_commands.h"
#include "daq/daq_file.h"
#include "daq/log_entry.h"

namespace kordal::app {

bool HasSimulatedChannels(const DAQStructure& daq) {
  for (const DAQChannel* c = daq.daq_channels; c; c = c->next)
    if (c->device_serial == kSimulatedSerialNumber) return true;
  return false;
}

namespace {

// Before the download replaces the local configuration: saved first, or not, as the user
// answers; false when the user keeps it as it is (Cancel), or the save failed and the user
// does not go on without it.
bool MayDownload(VendorSwitchHost& host, DAQStructure& daq) {
  const int answer =
      host.AskQuestion(kSaveBeforeDownloadQuestion, kSaveBeforeDownloadStyle, kSaveBeforeDownloadAnswers);
  if (answer == kAnswerNo) return true;
  if (answer != kAnswerYes) return false;
  if (SaveDAQConfig(&daq, host.DAQConfigPath(), kordal::daq::kDAQFileVersion)) return true;
  // Going on without the saved copy would lose the local one, so the user decides.
  return host.ShowMessage(kSaveFailedQuestion, kBoxQuestion) == kAnswerYes;
}

}  // namespace

void SwitchVendor(VendorSwitchHost& host, uint32_t requested) {
  DAQStructure* daq = host.Daq();
  if (!daq || daq->daq_status.load() != DAQ_OFFLINE) return;
  if (requested != VENDOR_NIDAQMX && requested != VENDOR_SIMULATED && requested != VENDOR_REMOTE) {
    kordal::daq::LogEntry("MainFrame::OnHardwareType: No back-end for DAQ vendor %u", requested);
    return;
  }
  const bool paused = host.PauseXCPThread();
  const bool simulated_channels = HasSimulatedChannels(*daq);

  if (requested == VENDOR_REMOTE) {
    if (daq->vendor != VENDOR_REMOTE && !MayDownload(host, *daq)) {
      if (paused) daq->xcp_resume_request.store(1);
      return;
    }
    daq->vendor = VENDOR_REMOTE;
    host.SetRemoteOption(true);
    host.GetRemoteConfig();
  } else if (simulated_channels) {
    daq->vendor = VENDOR_SIMULATED;
    host.SetRemoteOption(false);
    if (requested != VENDOR_SIMULATED) host.ShowMessage(kSimulatedChannelsMessage, kBoxInformation);
  } else {
    if (daq->vendor == VENDOR_REMOTE && !LoadDAQConfig(daq, host.DAQConfigPath(), kordal::daq::kDAQFileVersion))
      host.ShowMessage(kReloadFailedMessage, kBoxError);
    daq->vendor = requested;
    host.SetRemoteOption(false);
    if (daq->vendor == VENDOR_NIDAQMX && !daq->nidaqmx_loaded) daq->vendor = VENDOR_SIMULATED;
  }

  if ((daq->simulate_real_daq || daq->vendor == VENDOR_SIMULATED) && !daq->virtual_engine.file)
    host.Load_Virtual_Engine();
  if (paused) daq->xcp_refresh_request.store(1);
  daq->ak_restart_request.store(1);
}

bool RunHardwareTypeCommand(VendorSwitchHost& host, int id) {
  if (id < kCommandHardwareTypeFirst || id > kCommandHardwareTypeLast) return false;
  SwitchVendor(host, static_cast<uint32_t>(id - kHardwareTypeBase));
  return true;
}

}  // namespace kordal::app
