// The configuration commands' rules (see app/commands/config_commands.h).
#include "app/commands/config_commands.h"

#include <cmath>
#include <cstring>
#include <mutex>
#include <string>

#include "analysis/analysis_types.h"
#include "analysis/config_checks.h"
#include "app/shared/box_codes.h"
#include "daq/device_backup.h"
#include "daq/log_entry.h"
#include "diagram/data_source.h"
#include "dialogs/shared/buffer_change.h"
#include "project/analysis_selection.h"
#include "project/data_sources.h"

namespace kordal::app {

namespace {

bool Offline(const DAQStructure& daq) { return daq.daq_status.load() == DAQ_OFFLINE; }

// The configuration busy count for the time a dialog is open. The close marks the count -1
// for good, which a dialog must not undo; the count is lowered only while above 0.
class BusyCount {
 public:
  explicit BusyCount(DAQStructure* daq) : daq_(daq) {
    int32_t value = daq_->config_busy.load();
    while (value >= 0 && !daq_->config_busy.compare_exchange_weak(value, value + 1)) {
    }
  }
  ~BusyCount() { Lower(); }
  void Lower() {
    if (!daq_) return;
    int32_t value = daq_->config_busy.load();
    while (value > 0 && !daq_->config_busy.compare_exchange_weak(value, value - 1)) {
    }
    daq_ = nullptr;
  }
  BusyCount(const BusyCount&) = delete;
  BusyCount& operator=(const BusyCount&) = delete;

 private:
  DAQStructure* daq_;
};

// The views held for the scope's length, one suspend and one resume.
class HeldViews {
 public:
  explicit HeldViews(ConfigCommandHost& host) : host_(host) { host_.SuspendUpdates(); }
  ~HeldViews() { host_.ResumeUpdates(); }
  HeldViews(const HeldViews&) = delete;
  HeldViews& operator=(const HeldViews&) = delete;

 private:
  ConfigCommandHost& host_;
};

// The window's reference to a shown live dialog, taken back after the dialog's close.
template <typename Dialog>
class ShownLiveDialog {
 public:
  using Setter = void (ConfigCommandHost::*)(Dialog*);
  ShownLiveDialog(ConfigCommandHost& host, Dialog* dialog, Setter set) : host_(host), dialog_(dialog), set_(set) {
    (host_.*set_)(dialog_);
  }
  ~ShownLiveDialog() {
    dialog_->Close();
    (host_.*set_)(nullptr);
  }
  ShownLiveDialog(const ShownLiveDialog&) = delete;
  ShownLiveDialog& operator=(const ShownLiveDialog&) = delete;

 private:
  ConfigCommandHost& host_;
  Dialog* dialog_;
  Setter set_;
};

// The passage of a change that needs a new acquisition buffer, asking with the window's box.
kordal::dialogs::BufferGate Gate(ConfigCommandHost& host, DAQStructure* daq) {
  return kordal::dialogs::BufferGate(daq, [&host](const std::string& question) {
    return host.ShowMessage(question, kBoxYesNoQuestionNoDefault) == kAnswerYes;
  });
}

// Rebuilds the live structures through the gate with the views held: recomputes the maximum
// sample rate first when it is asked for, then clears every view and fits the cycle slider to
// the new ring. False, rebuilding nothing, when the user keeps the acquired cycles: the set-up
// taken before the dialog is given back then.
bool Rebuild(ConfigCommandHost& host, DAQStructure* daq, bool max_sample_rate, kordal::dialogs::BufferGate& gate,
             kordal::dialogs::SetupSnapshot& before) {
  const bool rebuilt = gate.Replace([&] {
    host.SuspendUpdates();
    if (max_sample_rate) daq->time_sample_rate = host.CalculateMaxSampleRate();
    host.RebuildLiveStructures();
    host.ClearAllDiagrams();
    host.UpdateMaxCycles();
    host.ResumeUpdates();
  });
  if (!rebuilt) before.Restore(false);
  return rebuilt;
}

// The one follow-up a paused XCP slave gets after a dialog: restart after a rebuild or an XCP
// change, else resume; a slave that was not paused gets nothing but the command's warning.
void FollowUp(DAQStructure* daq, bool restart, bool paused, const char* handler, const char* warning) {
  if (restart)
    daq->xcp_restart_request.store(1);
  else if (paused)
    daq->xcp_resume_request.store(1);
  else
    kordal::daq::LogEntry("MainFrame::%s: %s", handler, warning);
}

constexpr const char* kPatternWarning = "XCP thread should be paused, but wasn't";

// The steps Configure Channels and Configure Real-Time Analysis share: `show` opens the dialog
// and `changed` tells, after OK, whether the live structures must be rebuilt.
template <typename Show, typename Changed>
void RunPattern(ConfigCommandHost& host, const char* handler, Show show, Changed changed) {
  DAQStructure* daq = host.Daq();
  if (!daq || !Offline(*daq)) return;
  BusyCount busy(daq);
  const bool paused = host.PauseXCPThread();
  bool rebuilt = false;
  kordal::dialogs::SetupSnapshot before(daq);
  kordal::dialogs::BufferGate gate = Gate(host, daq);
  if (show(daq) == kDialogOk) {
    if (changed(*daq)) rebuilt = Rebuild(host, daq, false, gate, before);
    host.UpdateRemote();
  }
  FollowUp(daq, rebuilt, paused, handler, kPatternWarning);
  busy.Lower();
  if (rebuilt) host.RefreshDiagrams(false);
}

bool SameFloat(float a, float b) { return !std::isnan(a) && !std::isnan(b) && a == b; }

}  // namespace

AdvancedSettings ReadAdvancedSettings(const DAQStructure& daq) {
  AdvancedSettings s;
  s.bufferCycles = daq.buffer_cycles;
  s.createDAQLogFile = daq.create_daq_log_file;
  s.coldStartCycles = daq.cold_start_cycles;
  s.maxSampleRate = daq.max_sample_rate;
  s.aiConversionDelay = daq.ai_convert_rate;
  s.akProtocol = daq.ak_protocol;
  s.akPort = daq.ak_port;
  s.xcpTransport = daq.xcp_transport;
  s.xcpPort = daq.xcp_port;
  s.xcpCrankAngleRate = daq.xcp_crank_angle_rate;
  s.xcpVersion = daq.xcp_version;
  return s;
}

AdvancedFollowUp CompareAdvancedSettings(const AdvancedSettings& before, const AdvancedSettings& after) {
  AdvancedFollowUp f;
  f.maxSampleRate = before.maxSampleRate != after.maxSampleRate;
  f.rebuild = f.maxSampleRate || before.bufferCycles != after.bufferCycles ||
              before.createDAQLogFile != after.createDAQLogFile || before.coldStartCycles != after.coldStartCycles ||
              before.aiConversionDelay != after.aiConversionDelay;
  const bool ak_socket = after.akProtocol != 1 && after.akProtocol != 5;
  f.akRestart = before.akProtocol != after.akProtocol || (ak_socket && before.akPort != after.akPort);
  const bool xcp_socket = after.xcpTransport == 1 || after.xcpTransport == 2;
  f.xcpRestart = before.xcpTransport != after.xcpTransport || (xcp_socket && before.xcpPort != after.xcpPort) ||
                 before.xcpCrankAngleRate != after.xcpCrankAngleRate || before.xcpVersion != after.xcpVersion;
  return f;
}

CalculationChoice ReadCalculationChoice(const DAQStructure& daq) {
  CalculationChoice s;
  s.checksum = AnalysisSelectionChecksum(daq.analysis_selection, daq.analysis_selection_count);
  if (daq.standard_channels) std::memcpy(s.standard, daq.standard_channels, kStandardChannelCount);
  return s;
}

bool CalculationChoiceChanged(const CalculationChoice& before, const CalculationChoice& after) {
  return before.checksum != after.checksum || std::memcmp(before.standard, after.standard, kStandardChannelCount) != 0;
}

AnalysisShape ReadAnalysisShape(const AnalysisSettings& settings) {
  AnalysisShape s;
  s.fftStart = settings.fft_start_window;
  s.fftFinish = settings.fft_finish_window;
  s.referenceStart = settings.fft_reference_start;
  s.referenceFinish = settings.fft_reference_finish;
  s.restrike = settings.restrike_analysis;
  return s;
}

bool AnalysisShapeChanged(const AnalysisShape& before, const AnalysisShape& after) {
  return !SameFloat(before.fftStart, after.fftStart) || !SameFloat(before.fftFinish, after.fftFinish) ||
         !SameFloat(before.referenceStart, after.referenceStart) ||
         !SameFloat(before.referenceFinish, after.referenceFinish) || !SameFloat(before.restrike, after.restrike);
}

void RestoreAnalysisShape(const AnalysisShape& shape, AnalysisSettings* settings) {
  if (!settings) return;
  settings->fft_start_window = shape.fftStart;
  settings->fft_finish_window = shape.fftFinish;
  settings->fft_reference_start = shape.referenceStart;
  settings->fft_reference_finish = shape.referenceFinish;
  settings->restrike_analysis = static_cast<uint8_t>(shape.restrike);
}

bool WiebeEffortTooLarge(const AnalysisSettings& s) {
  // A step of 0 would divide by zero and a non-finite effort has no integer value: neither
  // can be trusted to run in realtime, so both warn rather than convert undefined values.
  if (s.wiebe_a_step == 0.0f || s.wiebe_m_step == 0.0f) return true;
  const float effort =
      (s.wiebe_a_finish - s.wiebe_a_start) / s.wiebe_a_step * (s.wiebe_m_finish - s.wiebe_m_start) / s.wiebe_m_step;
  if (!std::isfinite(effort)) return true;
  const float whole = std::trunc(effort);
  // A negative effort taken as an unsigned count is far above the limit.
  return whole < 0.0f || whole > static_cast<float>(kWiebeEffortLimit);
}

void AdvancedConfigureDAQ(ConfigCommandHost& host) {
  DAQStructure* daq = host.Daq();
  if (!daq || !Offline(*daq) || !host.DataSources()) return;
  BusyCount busy(daq);
  const AdvancedSettings before = ReadAdvancedSettings(*daq);
  kordal::dialogs::SetupSnapshot setup(daq);
  kordal::dialogs::BufferGate gate = Gate(host, daq);
  const bool paused = host.PauseXCPThread();
  bool restart = false;
  bool redraw = false;
  if (host.Dialogs().AdvancedConfig(daq) == kDialogOk) {
    AdvancedFollowUp f = CompareAdvancedSettings(before, ReadAdvancedSettings(*daq));
    if (f.rebuild) {
      // No keeps the cycles and every setting of the dialog as it was.
      if (Rebuild(host, daq, f.maxSampleRate, gate, setup))
        restart = redraw = true;
      else
        f = AdvancedFollowUp{};
    }
    if (f.akRestart) daq->ak_restart_request.store(1);
    if (f.xcpRestart) {
      restart = true;
      daq->can_reinitialise_request.store(1);
      host.RefreshInterface();
    }
    host.UpdateRemote();
  }
  FollowUp(daq, restart, paused, "OnAdvancedConfigureDAQ", "XCP should be paused, but wasn't");
  busy.Lower();
  if (redraw) host.RefreshDiagrams(false);
}

void ConfigureAnalysisChannels(ConfigCommandHost& host) {
  CalculationChoice before;
  RunPattern(
      host, "OnConfigureAnalysisChannels",
      [&](DAQStructure* daq) {
        before = ReadCalculationChoice(*daq);
        return host.Dialogs().ConfigureChannels(daq);
      },
      [&](const DAQStructure& daq) { return CalculationChoiceChanged(before, ReadCalculationChoice(daq)); });
}

void ConfigureRealtimeAnalysis(ConfigCommandHost& host) {
  uint32_t cycles = 0;
  RunPattern(
      host, "OnConfigureRealtimeAnalysis",
      [&](DAQStructure* daq) {
        cycles = daq->cycles;
        return host.Dialogs().ConfigureRealtime(daq);
      },
      [&](const DAQStructure& daq) { return daq.cycles != cycles; });
}

void ConfigureAnalysis(ConfigCommandHost& host) {
  DAQStructure* daq = host.Daq();
  if (!daq || !daq->daq_source || !daq->daq_source->file) return;
  FileData* live = daq->daq_source->file;
  BusyCount busy(daq);
  AnalysisSettings work;
  Copy_AnalysisConfig(&daq->analysis_config, &work);
  const AnalysisShape before = ReadAnalysisShape(work);
  kordal::dialogs::BufferGate gate = Gate(host, daq);
  bool redraw = false;
  if (host.Dialogs().ConfigureAnalysis(&work, live) == kDialogOk) {
    bool rebuild = AnalysisShapeChanged(before, ReadAnalysisShape(work));
    // The live structures belong to the acquisition and analysis threads while a run goes on:
    // rebuilding them there would free buffers under running threads.
    const bool refused = rebuild && !Offline(*daq);
    if (refused) {
      RestoreAnalysisShape(before, &work);
      rebuild = false;
    }
    if (rebuild && !gate.MayReplace()) {
      // No: nothing of the dialog is applied, and the cycles stay.
      live->engine.volume_calculation = daq->engine.volume_calculation;
      return;
    }
    Copy_AnalysisConfig(&work, &daq->analysis_config);
    daq->engine.volume_calculation = live->engine.volume_calculation;
    bool range_warning = false;
    if (AnalysisCollection* collection = daq->daq_source->analysis) {
      for (uint32_t i = 0; i < collection->number_of_configs; ++i) {
        AnalysisConfig* config = &collection->configs[i];
        Copy_AnalysisConfig(&daq->analysis_config, &config->settings);
        Validate_Plugin_Analysis_Requests(live, config);
        if (!Validate_FFT_Windows(live, config)) range_warning = true;
      }
    }
    if (rebuild) {
      gate.Replace([&] {
        host.SuspendUpdates();
        const bool paused = host.PauseXCPThread();
        host.RebuildLiveStructures();
        if (paused) daq->xcp_refresh_request.store(1);
        host.ClearAllDiagrams();
        host.ResumeUpdates();
      });
      redraw = true;
    }
    if (refused) host.ShowMessage(kAnalysisRunningRefusal, kBoxWarning);
    if (range_warning) host.ShowMessage(kAnalysisRangeWarning, kBoxWarning);
    if (WiebeEffortTooLarge(work)) host.ShowMessage(kWiebeWarning, kBoxWarning);
    host.UpdateRemote();
  } else {
    live->engine.volume_calculation = daq->engine.volume_calculation;
  }
  busy.Lower();
  if (redraw) host.RefreshDiagrams(false);
}

namespace {

// What the CAN input thread reads when it opens its channel: a change needs a reopen.
struct CANInputSetup {
  CANChannelSelection input;
  uint32_t bitRate = 0;
  std::string xcpChannel;  // whether XCP shares the input channel is decided at the open
};

CANInputSetup ReadCANInputSetup(DAQStructure& daq) {
  std::lock_guard<std::recursive_mutex> lock(daq.config_mutex);
  return {daq.can_input, daq.can_input_bit_rate, daq.xcp_can.name};
}

bool SameCANInputSetup(const CANInputSetup& a, const CANInputSetup& b) {
  return a.input.vendor == b.input.vendor && a.input.channel == b.input.channel && a.input.name == b.input.name &&
         a.bitRate == b.bitRate && a.xcpChannel == b.xcpChannel;
}

}  // namespace

void ConfigureCANbus(ConfigCommandHost& host) {
  DAQStructure* daq = host.Daq();
  if (!daq || !Offline(*daq)) return;
  const bool paused = host.PauseXCPThread();
  const uint32_t transport = daq->xcp_transport;
  const CANInputSetup input = ReadCANInputSetup(*daq);
  if (host.Dialogs().ConfigureCAN(daq) == kDialogOk) {
    host.RefreshInterface();
    host.UpdateRemote();
  }
  if (daq->xcp_transport != transport) {
    daq->can_reinitialise_request.store(1);
    daq->xcp_restart_request.store(1);
  } else {
    if (!SameCANInputSetup(input, ReadCANInputSetup(*daq))) daq->can_reinitialise_request.store(1);
    if (paused) daq->xcp_resume_request.store(1);
  }
}

void ConfigureFile(ConfigCommandHost& host) {
  DAQStructure* daq = host.Daq();
  if (!host.DataSources() || !daq || daq->recording_active.load() != 0) return;
  if (host.Dialogs().ConfigureFiles(daq) == kDialogOk) host.UpdateRemote();
}

void ConfigureDAQCommand(ConfigCommandHost& host) {
  DAQStructure* daq = host.Daq();
  if (!daq) return;
  if (host.NIDevicesStale()) host.RescanNIDevices(false);
  host.UpdateDeviceSerials();
  ConfigureDAQ(host);
}

void ConfigureDAQ(ConfigCommandHost& host) {
  DAQStructure* daq = host.Daq();
  if (!host.DataSources() || !daq || daq->daq_status.load() != DAQ_OFFLINE) return;
  BusyCount busy(daq);
  host.SuspendUpdates();
  const bool paused = host.PauseXCPThread();
  const bool changed = host.Dialogs().ConfigureDAQ(daq);
  if (!daq->capture_source) daq->capture_source = host.NewDAQFileDataSource();
  RebuildDeviceBackup(daq);
  // Only a rebuilt live file moves the views' data; unchanged, they keep the cycles they show.
  if (changed) {
    host.ClearAllDiagrams();
    host.UpdateMaxCycles();
  }
  if (paused) daq->xcp_resume_request.store(1);
  host.UpdateRemote();
  busy.Lower();
  host.ResumeUpdates();
  if (changed) host.RefreshDiagrams(false);
}

void EditEngine(ConfigCommandHost& host) {
  if (!host.Daq() || !host.DataSources()) return;
  if (host.Dialogs().EditEngine(host.DataSources()) == kDialogOk) ClearAndRefresh(host);
}

void ClearAndRefresh(ConfigCommandHost& host) {
  {
    HeldViews held(host);
    host.ClearAllDiagrams();
  }
  host.RefreshDiagrams(false);
}

void CorrectTDCCommand(ConfigCommandHost& host) {
  const std::unique_ptr<CorrectTDCDialog> dialog = host.Dialogs().CorrectTDC(host.DataSources(), host.Daq());
  if (!dialog) return;
  ShownLiveDialog<CorrectTDCDialog> shown(host, dialog.get(), &ConfigCommandHost::SetCorrectTDCDialog);
  if (dialog->ShowModal() == kDialogOk) ClearAndRefresh(host);
}

int32_t ConfigureDataSet(int command_id) {
  if (command_id == kCommandConfigureData) return 0;
  if (command_id >= kCommandConfigureSourceFirst && command_id <= kCommandConfigureSourceLast)
    return command_id - kCommandConfigureSourceFirst;
  return -1;
}

void ConfigureDataCommand(ConfigCommandHost& host, int command_id) {
  const int32_t data_set = ConfigureDataSet(command_id);
  DataSource* sources = host.DataSources();
  if (data_set < 0 || !sources) return;
  // The acquisition's own source is always in the list, so an emptiness test alone would let
  // the dialog open on a data set that is not there.
  const DAQStructure* daq = host.Daq();
  if (!kordal::project::FindDataSource(sources, daq ? daq->daq_source : nullptr, data_set)) return;
  if (host.Dialogs().ConfigureData(sources, data_set) == kDialogOk) ClearAndRefresh(host);
}

void TDCDetermination(ConfigCommandHost& host) {
  DAQStructure* daq = host.Daq();
  if (!host.DataSources() || !daq || daq->daq_status.load() != DAQ_RUNNING) return;
  const std::unique_ptr<LiveModalDialog> dialog = host.Dialogs().TDCDetermination(daq);
  if (!dialog) return;
  ShownLiveDialog<LiveModalDialog> shown(host, dialog.get(), &ConfigCommandHost::SetTDCDeterminationDialog);
  dialog->ShowModal();
}

void SyncCheck(ConfigCommandHost& host) { host.Dialogs().SyncCheck(host.Daq()); }

void ExportCANDatabase(ConfigCommandHost& host) {
  if (DAQStructure* daq = host.Daq()) host.Dialogs().ExportCANDatabase(daq);
}

void ScanForHardware(ConfigCommandHost& host) {
  if (!host.Daq()) return;
  host.RescanNIDevices(true);
  host.BuildCANHardware();
}

void UploadRemoteConfig(ConfigCommandHost& host) {
  DAQStructure* daq = host.Daq();
  if (daq && daq->vendor == VENDOR_REMOTE) host.UpdateRemote();
}

void ConfigureSimulator(ConfigCommandHost& host) {
  if (DAQStructure* daq = host.Daq()) host.Dialogs().ConfigureSimulator(daq);
}

void ConfigureLSLogging(ConfigCommandHost& host) {
  DAQStructure* daq = host.Daq();
  if (!daq || host.Dialogs().ConfigureLSLog(daq) != kDialogOk) return;
  host.RefreshInterface();
  host.UpdateRemote();
}

void SetLSLogging(ConfigCommandHost& host, uint32_t state) {
  DAQStructure* daq = host.Daq();
  if (!daq) return;
  daq->ls_log_state.store(state);
  host.RefreshInterface();
}

void ForceResync(ConfigCommandHost& host) {
  DAQStructure* daq = host.Daq();
  if (!daq) return;
  // A request already pending stays the one request.
  uint8_t clear = 0;
  daq->resync_request.compare_exchange_strong(clear, 1);
}

bool RunConfigCommand(ConfigCommandHost& host, int id) {
  switch (id) {
    case kCommandEditEngine: EditEngine(host); return true;
    case kCommandConfigureAnalysis: ConfigureAnalysis(host); return true;
    case kCommandConfigureChannels: ConfigureAnalysisChannels(host); return true;
    case kCommandAdvancedConfig: AdvancedConfigureDAQ(host); return true;
    case kCommandConfigureDAQ: ConfigureDAQCommand(host); return true;
    case kCommandConfigureFile: ConfigureFile(host); return true;
    case kCommandRealtimeAnalysis: ConfigureRealtimeAnalysis(host); return true;
    case kCommandConfigureCAN: ConfigureCANbus(host); return true;
    case kCommandExportCANDatabase: ExportCANDatabase(host); return true;
    case kCommandScanForHardware: ScanForHardware(host); return true;
    case kCommandUploadRemoteConfig: UploadRemoteConfig(host); return true;
    case kCommandTDCDetermination: TDCDetermination(host); return true;
    case kCommandSyncCheck: SyncCheck(host); return true;
    case kCommandCorrectTDC: CorrectTDCCommand(host); return true;
    case kCommandConfigureSimulator: ConfigureSimulator(host); return true;
    case kCommandForceResync: ForceResync(host); return true;
    case kCommandConfigureLSLog: ConfigureLSLogging(host); return true;
    case kCommandStartLSLog: SetLSLogging(host, LS_LOG_LOGGING); return true;
    case kCommandStopLSLog: SetLSLogging(host, LS_LOG_STOPPED); return true;
    default: break;
  }
  if (ConfigureDataSet(id) < 0) return false;
  ConfigureDataCommand(host, id);
  return true;
}

}  // namespace kordal::app
