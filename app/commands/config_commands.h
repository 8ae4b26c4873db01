#pragma once
// The main window's configuration commands without the window: which dialog opens when, and
// what the running system must do after it (rebuild the live data file, restart or resume the
// XCP slave, restart the AK server, reinitialise the CAN input, push the configuration to the
// remote unit, redraw the views, warn the user).
//
// MainCommands (app/commands/main_commands_config.cpp) implements ConfigCommandHost with its own parts and
// installs a ConfigDialogRunner that opens the set-up, channel, analysis, CAN and file dialogs;
// tests install fakes of both and run the commands on a bare DAQStructure. Everything here
// runs on the GUI thread; the worker threads see only the record's request words, each raised
// here and cleared by the thread that serves it.
//
// A change that needs a new acquisition buffer (Advanced Config's buffer, rate and cold-start
// settings, Configure Channels' calculations, the Real-Time Analysis "Cycle Buffer", the FFT
// windows and restrike of Configure Analysis) passes dialogs/shared/buffer_change.h first: while
// the ring holds acquired cycles the host's box asks, naming how many (No the default), and No
// gives back the set-up as it was before the dialog, rebuilds nothing and keeps the cycles.
//
// A command whose conditions are not met (no DAQStructure, acquisition not offline, recording,
// no data source) does nothing and shows nothing. The dialogs write their settings into the
// DAQStructure themselves (Configure Analysis into a working copy) when the user confirms; a
// dialog that is cancelled changes nothing, so nothing is rebuilt and nothing is pushed.
//
// Reports: log entries at the message severity prefixed with the MainFrame handler's name
// ("MainFrame::OnAdvancedConfigureDAQ: XCP should be paused, but wasn't"); the boxes go
// through the host, captioned "KordalRT".
#include <cstdint>
#include <memory>
#include <string>

#include "analysis/analysis_settings.h"
#include "daq/daq_structure.h"
#include "app/mdi/live_dialogs.h"

struct DataSource;
struct FileData;

namespace kordal::app {

// The modal results of the widget library's OK and Cancel.
inline constexpr int kDialogOk = 5100;
inline constexpr int kDialogCancel = 5101;

// Command ids of the configuration commands.
inline constexpr int kCommandEditEngine = 1227;
inline constexpr int kCommandConfigureSimulator = 1231;
inline constexpr int kCommandConfigureAnalysis = 1242;
inline constexpr int kCommandConfigureChannels = 1243;
inline constexpr int kCommandAdvancedConfig = 1251;
inline constexpr int kCommandConfigureDAQ = 1252;
inline constexpr int kCommandConfigureFile = 1253;
inline constexpr int kCommandRealtimeAnalysis = 1254;
inline constexpr int kCommandForceResync = 1255;
inline constexpr int kCommandConfigureCAN = 1256;
inline constexpr int kCommandExportCANDatabase = 1257;
inline constexpr int kCommandScanForHardware = 1259;
inline constexpr int kCommandUploadRemoteConfig = 1260;
inline constexpr int kCommandConfigureLSLog = 1264;
inline constexpr int kCommandStartLSLog = 1265;
inline constexpr int kCommandStopLSLog = 1266;
inline constexpr int kCommandTDCDetermination = 1271;
inline constexpr int kCommandSyncCheck = 1272;
inline constexpr int kCommandCorrectTDC = 1224;
// Configure Data: the ribbon's and tool bar's on the first data set, the Data menu's per data
// source on data set id - kCommandConfigureSourceFirst.
inline constexpr int kCommandConfigureData = 1225;
inline constexpr int kCommandConfigureSourceFirst = 221;
inline constexpr int kCommandConfigureSourceLast = 320;

// Box styles beyond app/shared/box_codes.h (the widget library's values).
inline constexpr int kBoxInformation = 0x4 | 0x800;                          // wxOK | wxICON_INFORMATION
inline constexpr int kBoxYesNoQuestion = 0xA | 0x400;                        // wxYES_NO | wxICON_QUESTION
inline constexpr int kBoxYesNoQuestionNoDefault = kBoxYesNoQuestion | 0x80;  // ... | wxNO_DEFAULT

// The Wiebe fitting effort above which realtime results may not keep up.
inline constexpr uint32_t kWiebeEffortLimit = 100000;

// The dialogs the commands open. Each returns its modal result (kDialogOk after it has written
// its settings); the program's runner opens the real dialogs where they exist and answers
// kDialogCancel otherwise.
class ConfigDialogRunner {
 public:
  virtual ~ConfigDialogRunner() = default;
  // "Advanced Config": the advanced acquisition, AK, XCP and simulator settings.
  virtual int AdvancedConfig(DAQStructure* daq) = 0;
  // The calculations: the per-analysis-type request table and the six standard channels.
  virtual int ConfigureChannels(DAQStructure* daq) = 0;
  // "Cycle Buffer", "Statistic Cycles" and the realtime statistics kinds.
  virtual int ConfigureRealtime(DAQStructure* daq) = 0;
  // "Configure Analysis" over a working copy of the settings and the live data file (whose
  // engine's volume calculation type it writes directly).
  virtual int ConfigureAnalysis(AnalysisSettings* settings, FileData* live_file) = 0;
  // "Configure CANbus Output": the CAN and XCP-on-CAN settings.
  virtual int ConfigureCAN(DAQStructure* daq) = 0;
  // The recording file settings.
  virtual int ConfigureFiles(DAQStructure* daq) = 0;
  // "Configure Engine" over the data sources, starting at the first that is not an
  // acquisition source.
  virtual int EditEngine(DataSource* sources) = 0;
  // The TDC determination dialog, not yet shown (null: none); the caller shows and destroys
  // it. Its OK writes the set-up's loss angle and trigger TDC offset; nothing follows it.
  virtual std::unique_ptr<LiveModalDialog> TDCDetermination(DAQStructure* daq) = 0;
  // The sync-check read-out.
  virtual int SyncCheck(DAQStructure* daq) = 0;
  // The CAN database export (with the A2L and VISION strategy formats), shown without the
  // CAN dialog itself.
  virtual void ExportCANDatabase(DAQStructure* daq) = 0;
  // "Configure DAQ": shows the acquisition set-up dialog, which edits the configuration in
  // place and rebuilds the live structures for each change; true when it changed the set-up
  // (whether OK kept the change or Cancel gave the old set-up back: both rebuilt the live file).
  virtual bool ConfigureDAQ(DAQStructure* daq) = 0;
  // The Correct TDC dialog over the data sources, not yet shown; the caller shows and destroys it.
  virtual std::unique_ptr<CorrectTDCDialog> CorrectTDC(DataSource* sources, DAQStructure* daq) = 0;
  // "Configure Data" over the data sources, opened on the `data_set`-th source that is not the
  // acquisition's own.
  virtual int ConfigureData(DataSource* sources, int32_t data_set) = 0;
  // "Configure Simulation": the simulator's settings; nothing follows it.
  virtual int ConfigureSimulator(DAQStructure* daq) = 0;
  // "Configure LS Logging": the low-speed log's set-up.
  virtual int ConfigureLSLog(DAQStructure* daq) = 0;
};

// What the commands need of the main window.
class ConfigCommandHost {
 public:
  virtual ~ConfigCommandHost() = default;
  virtual DAQStructure* Daq() = 0;
  // The head of the data-source list (the acquisition's own source among them).
  virtual DataSource* DataSources() = 0;
  virtual ConfigDialogRunner& Dialogs() = 0;
  // The XCP pause and the remote push (app/run/run_control.h).
  virtual bool PauseXCPThread() = 0;
  virtual void UpdateRemote() = 0;
  // View updates are held while the live structures are rebuilt; each suspend is followed by
  // exactly one resume.
  virtual void SuspendUpdates() = 0;
  virtual void ResumeUpdates() = 0;
  // Rebuilds the live data file and its analysis from the configuration (the DAQ data
  // source's FileData and AnalysisCollection, the ring of "Cycle Buffer" + "Buffer Cycles";
  // kordal::dialogs::RebuildLiveFile), called only inside the buffer gate's agreement.
  // The result is not used by the commands: the views are cleared and redrawn in any case.
  virtual bool RebuildLiveStructures() = 0;
  // The highest sample rate the configured hardware allows (CalculateMaxSampleRate).
  virtual uint32_t CalculateMaxSampleRate() = 0;
  virtual void ClearAllDiagrams() = 0;
  virtual void UpdateMaxCycles() = 0;
  virtual void RefreshDiagrams(bool force) = 0;
  // Re-applies the run buttons and the tool states.
  virtual void RefreshInterface() = 0;
  // A modal box captioned "KordalRT" in a style of app/shared/box_codes.h or above; the answer.
  virtual int ShowMessage(const std::string& text, int style) = 0;
  // The NI device list (forced: even when the device names are unchanged), the CAN hardware
  // list and the channels' device serial numbers.
  virtual void RescanNIDevices(bool force) = 0;
  // A new acquisition data source in no list, for the configuration's capture source.
  virtual DataSource* NewDAQFileDataSource() = 0;
  virtual void BuildCANHardware() = 0;
  virtual void UpdateDeviceSerials() = 0;
  // Whether the NI device list is marked stale by a device arrival.
  virtual bool NIDevicesStale() = 0;
  // The Correct TDC dialog the display tick refreshes; null while none is shown.
  virtual void SetCorrectTDCDialog(CorrectTDCDialog* dialog) = 0;
  // The TDC Determination dialog the display tick refreshes; null while none is shown.
  virtual void SetTDCDeterminationDialog(LiveModalDialog* dialog) = 0;
};

// The settings of "Advanced Config" that decide what follows the dialog.
struct AdvancedSettings {
  uint32_t bufferCycles = 0;       // "Buffer Cycles"
  uint8_t createDAQLogFile = 0;    // "Create DAQ Logging File"
  uint32_t coldStartCycles = 0;    // "Cold Start Cycles"
  uint32_t maxSampleRate = 0;      // "Maximum Sample Rate"
  uint32_t aiConversionDelay = 0;  // "AI Conversion Delay"
  int32_t akProtocol = 0;          // "AK Protocol": 1 disabled, 2-4 over TCP, 5 over CAN
  uint32_t akPort = 0;             // "AK Port"
  uint32_t xcpTransport = 0;       // "XCP Transport": 0 disabled, 1 UDP, 2 TCP, 3 CAN
  uint32_t xcpPort = 0;            // "XCP Port"
  uint32_t xcpCrankAngleRate = 0;  // "XCP Crank Angle Rate"
  uint16_t xcpVersion = 0;         // "XCP Version"
};
AdvancedSettings ReadAdvancedSettings(const DAQStructure& daq);

// What a change of the advanced settings asks for.
struct AdvancedFollowUp {
  bool rebuild = false;        // a setting that shapes the live structures changed
  bool maxSampleRate = false;  // ... among them the maximum sample rate: recompute it first
  bool akRestart = false;      // the protocol, or the port of a TCP protocol, changed
  bool xcpRestart = false;     // restart the XCP slave, reinitialise CAN, refresh the tools
};
// The port of a protocol that opens no socket (disabled, over CAN) and the port of a transport
// that uses none (disabled, CANbus) do not matter.
AdvancedFollowUp CompareAdvancedSettings(const AdvancedSettings& before, const AdvancedSettings& after);

// The calculation choices that Configure Channels compares.
struct CalculationChoice {
  uint32_t checksum = 0;                         // AnalysisSelectionChecksum of the request table
  uint8_t standard[kStandardChannelCount] = {};  // the standard channels' request bytes
};
CalculationChoice ReadCalculationChoice(const DAQStructure& daq);
bool CalculationChoiceChanged(const CalculationChoice& before, const CalculationChoice& after);

// The five analysis settings whose change rebuilds the live structures: "FFT Start Angle",
// "FFT Finish Angle", "Reference FFT Start Angle", "Reference FFT Finish Angle" and "Analyse
// Restrike", compared in single precision; a NaN on either side counts as changed.
struct AnalysisShape {
  float fftStart = 0;
  float fftFinish = 0;
  float referenceStart = 0;
  float referenceFinish = 0;
  float restrike = 0;
};
AnalysisShape ReadAnalysisShape(const AnalysisSettings& settings);
bool AnalysisShapeChanged(const AnalysisShape& before, const AnalysisShape& after);
// Puts the five settings of `shape` back into `settings`.
void RestoreAnalysisShape(const AnalysisShape& shape, AnalysisSettings* settings);

// Whether the Wiebe fit ("a Finish" - "a Start") / "a Step Size" x ("m Finish" - "m Start") /
// "m Step Size" (single precision, truncated toward zero) may not keep up with realtime: an
// effort above kWiebeEffortLimit, a negative one (a range that runs backwards, which as an
// unsigned count is huge), and one that cannot be computed (a step of 0, a value that is not
// finite) all warn.
bool WiebeEffortTooLarge(const AnalysisSettings& settings);

// The commands. Each does nothing without its conditions (see above); `host` gives the window.
void AdvancedConfigureDAQ(ConfigCommandHost& host);
void ConfigureAnalysisChannels(ConfigCommandHost& host);
void ConfigureRealtimeAnalysis(ConfigCommandHost& host);
// Runs in any acquisition state. While acquisition is not offline the settings that need no
// rebuild are applied, and changes to the five of AnalysisShape are refused with a box
// (kAnalysisRunningRefusal): the live structures cannot be rebuilt under running threads.
void ConfigureAnalysis(ConfigCommandHost& host);
void ConfigureCANbus(ConfigCommandHost& host);
void ConfigureFile(ConfigCommandHost& host);
// Re-reads a stale NI device list and the channels' device serial numbers, then ConfigureDAQ.
void ConfigureDAQCommand(ConfigCommandHost& host);
// Only offline and with data sources: the set-up dialog with the busy count raised, the views
// held and XCP paused; then, however it ended, a capture source when there is none, the device
// backup list rebuilt, the XCP resume when it was paused and the remote push; only when the
// dialog changed the set-up (and so rebuilt the live file) the diagrams cleared, the slider's
// range and the views redrawn: a dialog left unchanged leaves every view as it was.
void ConfigureDAQ(ConfigCommandHost& host);
void EditEngine(ConfigCommandHost& host);
void TDCDetermination(ConfigCommandHost& host);
void SyncCheck(ConfigCommandHost& host);
void ExportCANDatabase(ConfigCommandHost& host);
void ScanForHardware(ConfigCommandHost& host);
void UploadRemoteConfig(ConfigCommandHost& host);
// The simulator dialog, whatever its answer nothing follows; nothing without a DAQStructure.
void ConfigureSimulator(ConfigCommandHost& host);
// The low-speed log dialog; on OK the run buttons and tool states are re-applied and the
// configuration is pushed to a remote unit.
void ConfigureLSLogging(ConfigCommandHost& host);
// Start (LS_LOG_LOGGING) or Stop (LS_LOG_STOPPED) low-speed logging, then the run buttons
// and tool states for the unchanged run state; the recording thread writes the log while it
// is logging.
void SetLSLogging(ConfigCommandHost& host, uint32_t state);
// Raises the re-sync request unless one is pending; the acquisition thread clears it when it
// synchronises to the engine again.
void ForceResync(ConfigCommandHost& host);

// The ending of the commands that change the data behind the views: every view's data cleared
// with the views held (resumed also when the clearing throws), then the current page redrawn
// without forcing.
void ClearAndRefresh(ConfigCommandHost& host);
// The Correct TDC dialog, the window's reference to it set while it exists; clear-and-refresh
// on OK. The reference is null again before the dialog is destroyed, however it ended.
void CorrectTDCCommand(ConfigCommandHost& host);
// The data set Configure Data of `command_id` opens on: 0 for kCommandConfigureData, id - 221
// for 221 to 320; -1 for any other id.
int32_t ConfigureDataSet(int command_id);
// Configure Data on the command's data set; clear-and-refresh on OK. Nothing without data
// sources or when that data set does not exist.
void ConfigureDataCommand(ConfigCommandHost& host, int command_id);

// Runs the command of `id` (one of the kCommand... above); false for another id.
bool RunConfigCommand(ConfigCommandHost& host, int id);

// The texts of the boxes.
inline constexpr const char* kAnalysisRangeWarning = "Some channels do not cover the necessary analysis range";
inline constexpr const char* kWiebeWarning =
    "Large number of iterations to calculate Wiebe parameters may not allow realtime online calculation of results";
inline constexpr const char* kAnalysisRunningRefusal =
    "The FFT windows and the restrike analysis cannot be changed while acquisition is running.\n"
    "The other analysis settings have been applied; go offline to change these.";

}  // namespace kordal::app
