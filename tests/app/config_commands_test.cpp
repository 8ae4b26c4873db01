// The configuration commands without a window: a fake host records what the commands ask of
// the main window and a fake dialog runner answers OK or Cancel after writing values, so each
// command's follow-up (rebuild, XCP restart / resume / refresh, AK restart, CAN reinitialise,
// remote push, redraw, boxes) is checked on a bare DAQStructure.
#include "app/commands/config_commands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/run/acquisition_start.h"
#include "app/shared/box_codes.h"
#include "daq/device_info.h"
#include "daq/live_file.h"
#include "diagram/data_source.h"
#include "project/analysis_selection.h"
#include "support/log_capture.h"

namespace {

using namespace kordal::app;

// Answers every dialog with `result` after running `edit` on what the dialog edits.
class FakeDialogs : public ConfigDialogRunner {
 public:
  int result = kDialogOk;
  std::function<void(DAQStructure*)> edit;
  std::function<void(AnalysisSettings*, FileData*)> editAnalysis;
  std::vector<std::string> opened;

  int Open(const char* name, DAQStructure* daq) {
    opened.push_back(name);
    if (edit) edit(daq);
    return result;
  }
  int AdvancedConfig(DAQStructure* daq) override { return Open("advanced", daq); }
  int ConfigureChannels(DAQStructure* daq) override { return Open("channels", daq); }
  int ConfigureRealtime(DAQStructure* daq) override { return Open("realtime", daq); }
  int ConfigureAnalysis(AnalysisSettings* settings, FileData* file) override {
    opened.push_back("analysis");
    if (editAnalysis) editAnalysis(settings, file);
    return result;
  }
  int ConfigureCAN(DAQStructure* daq) override { return Open("can", daq); }
  int ConfigureFiles(DAQStructure* daq) override { return Open("files", daq); }
  int EditEngine(DataSource*) override { return Open("engine", nullptr); }
  std::unique_ptr<LiveModalDialog> TDCDetermination(DAQStructure* daq) override;
  int SyncCheck(DAQStructure* daq) override { return Open("sync", daq); }
  void ExportCANDatabase(DAQStructure* daq) override { Open("export", daq); }
  bool ConfigureDAQ(DAQStructure* daq) override {
    Open("configure-daq", daq);
    return setupChanged;
  }
  bool setupChanged = true;  // what the Configure DAQ dialog answers
  std::unique_ptr<CorrectTDCDialog> CorrectTDC(DataSource* sources, DAQStructure* daq) override;
  int ConfigureData(DataSource* sources, int32_t data_set) override {
    dataSet = data_set;
    openedOn = sources;
    return Open("configure-data", nullptr);
  }

  std::vector<std::string>* views = nullptr;  // the Correct TDC dialog's calls go here too
  std::function<void()> whileShown;           // runs inside the Correct TDC dialog's modal run
  int32_t dataSet = -1;
  DataSource* openedOn = nullptr;
  int ConfigureSimulator(DAQStructure* daq) override { return Open("simulator", daq); }
  int ConfigureLSLog(DAQStructure* daq) override { return Open("ls-log", daq); }
};

// Records its calls in the host's view log; destroyed with "destroyed".
class FakeCorrectTDC : public CorrectTDCDialog {
 public:
  FakeCorrectTDC(FakeDialogs& dialogs) : dialogs_(dialogs) {}
  ~FakeCorrectTDC() override { dialogs_.views->push_back("destroyed"); }
  int ShowModal() override {
    dialogs_.opened.push_back("correct-tdc");
    dialogs_.views->push_back("show");
    if (dialogs_.whileShown) dialogs_.whileShown();
    return dialogs_.result;
  }
  void Close() override { dialogs_.views->push_back("close"); }
  double GetMsSinceRefresh() const override { return 0.0; }
  void RefreshPlots() override {}

 private:
  FakeDialogs& dialogs_;
};

std::unique_ptr<CorrectTDCDialog> FakeDialogs::CorrectTDC(DataSource*, DAQStructure*) {
  return std::make_unique<FakeCorrectTDC>(*this);
}

// Records its show and close in the host's view log, and how old its last refresh is.
class FakeLiveDialog : public LiveModalDialog {
 public:
  explicit FakeLiveDialog(FakeDialogs* dialogs, double ms = 0.0) : dialogs_(dialogs), ms_(ms) {}
  int ShowModal() override {
    dialogs_->views->push_back("show");
    if (dialogs_->whileShown) dialogs_->whileShown();
    return dialogs_->result;
  }
  void Close() override { dialogs_->views->push_back("close"); }
  double GetMsSinceRefresh() const override { return ms_; }
  void RefreshPlots() override { ++refreshes; }
  int refreshes = 0;

 private:
  FakeDialogs* dialogs_;
  double ms_;
};

std::unique_ptr<LiveModalDialog> FakeDialogs::TDCDetermination(DAQStructure* daq) {
  Open("tdc", daq);
  return std::make_unique<FakeLiveDialog>(this);
}

class FakeHost : public ConfigCommandHost {
 public:
  DAQStructure* daq = nullptr;
  DataSource* sources = nullptr;
  FakeDialogs dialogs;
  bool xcpRunning = true;
  bool stale = false;
  int pauses = 0, remotePushes = 0, rebuilds = 0, clears = 0, maxCycles = 0, refreshes = 0, interfaces = 0;
  int unagreedRebuilds = 0;
  int suspended = 0, maxRateCalls = 0, rescans = 0, forcedRescans = 0, canBuilds = 0, serials = 0;
  bool rebuiltWhileSuspended = true;
  std::vector<std::string> boxes;
  std::vector<std::string> order;  // the calls in order, for the few tests that need it

  DAQStructure* Daq() override { return daq; }
  DataSource* DataSources() override { return sources; }
  FakeHost() { dialogs.views = &views; }
  ConfigDialogRunner& Dialogs() override { return dialogs; }
  bool PauseXCPThread() override {
    ++pauses;
    order.push_back("pause");
    return xcpRunning;
  }
  void UpdateRemote() override {
    ++remotePushes;
    order.push_back("remote");
  }
  void SuspendUpdates() override {
    ++suspended;
    views.push_back("suspend");
  }
  void ResumeUpdates() override {
    --suspended;
    views.push_back("resume");
  }
  bool RebuildLiveStructures() override {
    ++rebuilds;
    // The program's rebuild refuses a ring with acquired cycles outside the buffer gate.
    if (daq != nullptr && AcquiredCycles(*daq) > 0 && !kordal::daq::NewBufferAgreement::Held()) ++unagreedRebuilds;
    order.push_back("rebuild");
    if (suspended != 1) rebuiltWhileSuspended = false;
    return true;
  }
  uint32_t CalculateMaxSampleRate() override {
    ++maxRateCalls;
    return 123456;
  }
  void ClearAllDiagrams() override {
    ++clears;
    views.push_back("clear");
    if (clearThrows) throw std::runtime_error("clear");
  }
  void UpdateMaxCycles() override { ++maxCycles; }
  void RefreshDiagrams(bool force) override {
    EXPECT_FALSE(force);
    ++refreshes;
    order.push_back("refresh");
    views.push_back("refresh");
  }
  void RefreshInterface() override { ++interfaces; }
  int ShowMessage(const std::string& text, int style) override {
    boxes.push_back(text);
    lastStyle = style;
    return answer;
  }
  void RescanNIDevices(bool force) override { force ? ++forcedRescans : ++rescans; }
  DataSource* NewDAQFileDataSource() override {
    ++captureSources;
    return NewAcquisitionDataSource();  // the record owns it
  }
  int captureSources = 0;
  void BuildCANHardware() override { ++canBuilds; }
  void UpdateDeviceSerials() override { ++serials; }
  bool NIDevicesStale() override { return stale; }
  void SetCorrectTDCDialog(CorrectTDCDialog* dialog) override {
    correctTDC = dialog;
    views.push_back(dialog ? "reference set" : "reference none");
  }
  void SetTDCDeterminationDialog(LiveModalDialog* dialog) override {
    tdcDetermination = dialog;
    views.push_back(dialog ? "tdc reference set" : "tdc reference none");
  }
  CorrectTDCDialog* correctTDC = nullptr;
  LiveModalDialog* tdcDetermination = nullptr;
  std::vector<std::string> views;  // the views' and the Correct TDC dialog's calls in order
  bool clearThrows = false;
  int lastStyle = 0;
  int answer = kAnswerYes;
};

class ConfigCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    daq_.config_busy.store(0);
    daq_.ak_protocol = 2;
    daq_.ak_port = 2000;
    daq_.xcp_transport = 1;
    daq_.xcp_port = 5555;
    daq_.cycles = 100;
    daq_.buffer_cycles = 10;
    daq_.standard_channels = static_cast<uint8_t*>(calloc(kStandardChannelCount, 1));
    daq_.analysis_selection_count = 8;
    daq_.analysis_selection = static_cast<uint8_t*>(calloc(8, 1));
    Initialise_AnalysisConfig(&daq_.analysis_config);
    source_ = NewAcquisitionDataSource();
    daq_.daq_source = source_;
    host_.daq = &daq_;
    host_.sources = source_;
  }
  void TearDown() override {
    daq_.daq_source = nullptr;
    FreeAcquisitionDataSource(source_);
    FreeDAQConfig(&daq_);
  }
  // The busy count seen while the dialog is open.
  void WatchBusy() {
    auto previous = host_.dialogs.edit;
    host_.dialogs.edit = [this, previous](DAQStructure* daq) {
      busyInDialog_ = daq_.config_busy.load();
      if (previous) previous(daq);
    };
  }

  DAQStructure daq_;
  DataSource* source_ = nullptr;
  FakeHost host_;
  int32_t busyInDialog_ = -2;
};

// ---- Advanced Config: what each changed setting asks for ----------------------------------

struct AdvancedCase {
  const char* name;
  std::function<void(DAQStructure*)> before;  // the state before the dialog
  std::function<void(DAQStructure*)> edit;    // what the dialog writes
  bool rebuild, akRestart, xcpRestart;
};

class AdvancedTable : public ConfigCommands, public ::testing::WithParamInterface<AdvancedCase> {};

TEST_P(AdvancedTable, FollowsTheChangedSettings) {
  const AdvancedCase& c = GetParam();
  if (c.before) c.before(&daq_);
  host_.dialogs.edit = c.edit;
  AdvancedConfigureDAQ(host_);
  EXPECT_EQ(host_.rebuilds, c.rebuild ? 1 : 0);
  EXPECT_EQ(host_.refreshes, c.rebuild ? 1 : 0);
  EXPECT_EQ(daq_.ak_restart_request.load(), c.akRestart ? 1 : 0);
  EXPECT_EQ(daq_.xcp_restart_request.load(), (c.rebuild || c.xcpRestart) ? 1 : 0);
  EXPECT_EQ(daq_.can_reinitialise_request.load(), c.xcpRestart ? 1 : 0);
  EXPECT_EQ(host_.interfaces, c.xcpRestart ? 1 : 0);
  EXPECT_EQ(daq_.xcp_resume_request.load(), (c.rebuild || c.xcpRestart) ? 0 : 1);
  EXPECT_EQ(host_.remotePushes, 1);
  EXPECT_EQ(host_.suspended, 0);
  EXPECT_TRUE(host_.rebuiltWhileSuspended);
}

auto Protocol(int32_t p) {
  return [p](DAQStructure* d) { d->ak_protocol = p; };
}
auto Transport(uint32_t t) {
  return [t](DAQStructure* d) { d->xcp_transport = t; };
}
void NewAKPort(DAQStructure* d) { d->ak_port = 2001; }
void NewXCPPort(DAQStructure* d) { d->xcp_port = 5556; }

INSTANTIATE_TEST_SUITE_P(
    Settings, AdvancedTable,
    ::testing::Values(
        AdvancedCase{"Nothing", nullptr, nullptr, false, false, false},
        AdvancedCase{"BufferCycles", nullptr, [](DAQStructure* d) { d->buffer_cycles = 20; }, true, false, false},
        AdvancedCase{"LogFile", nullptr, [](DAQStructure* d) { d->create_daq_log_file = 1; }, true, false, false},
        AdvancedCase{"ColdStart", nullptr, [](DAQStructure* d) { d->cold_start_cycles = 5; }, true, false, false},
        AdvancedCase{"MaxRate", nullptr, [](DAQStructure* d) { d->max_sample_rate = 50000; }, true, false, false},
        AdvancedCase{"ConversionDelay", nullptr, [](DAQStructure* d) { d->ai_convert_rate = 2; }, true, false, false},
        AdvancedCase{"AKPortDisabled", Protocol(1), NewAKPort, false, false, false},
        AdvancedCase{"AKPortOverCAN", Protocol(5), NewAKPort, false, false, false},
        AdvancedCase{"AKPortPuma", Protocol(2), NewAKPort, false, true, false},
        AdvancedCase{"AKPortD2T", Protocol(3), NewAKPort, false, true, false},
        AdvancedCase{"AKPortTornado", Protocol(4), NewAKPort, false, true, false},
        AdvancedCase{"AKProtocol", Protocol(1), [](DAQStructure* d) { d->ak_protocol = 5; }, false, true, false},
        AdvancedCase{"XCPPortDisabled", Transport(0), NewXCPPort, false, false, false},
        AdvancedCase{"XCPPortCAN", Transport(3), NewXCPPort, false, false, false},
        AdvancedCase{"XCPPortUDP", Transport(1), NewXCPPort, false, false, true},
        AdvancedCase{"XCPPortTCP", Transport(2), NewXCPPort, false, false, true},
        AdvancedCase{"XCPTransport", Transport(0), [](DAQStructure* d) { d->xcp_transport = 3; }, false, false, true},
        AdvancedCase{"XCPRate", nullptr, [](DAQStructure* d) { d->xcp_crank_angle_rate = 100; }, false, false, true},
        AdvancedCase{"XCPVersion", nullptr, [](DAQStructure* d) { d->xcp_version = 260; }, false, false, true},
        AdvancedCase{"RebuildAndXCP", nullptr,
                     [](DAQStructure* d) {
                       d->buffer_cycles = 3;
                       d->xcp_version = 256;
                     },
                     true, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConfigCommands, AdvancedConfigCancelledRebuildsAndPushesNothingAndResumes) {
  host_.dialogs.result = kDialogCancel;
  host_.dialogs.edit = [](DAQStructure* d) { d->buffer_cycles = 99; };  // a dialog that wrote anyway
  WatchBusy();
  AdvancedConfigureDAQ(host_);
  EXPECT_EQ(busyInDialog_, 1);
  EXPECT_EQ(daq_.config_busy.load(), 0);
  EXPECT_EQ(host_.rebuilds, 0);
  EXPECT_EQ(host_.remotePushes, 0);
  EXPECT_EQ(host_.refreshes, 0);
  EXPECT_EQ(daq_.xcp_resume_request.load(), 1);
  EXPECT_EQ(daq_.xcp_restart_request.load(), 0);
}

TEST_F(ConfigCommands, AdvancedConfigCancelledWithoutSlaveLogsTheWarning) {
  LogCapture log;
  host_.xcpRunning = false;
  host_.dialogs.result = kDialogCancel;
  AdvancedConfigureDAQ(host_);
  EXPECT_EQ(daq_.xcp_resume_request.load(), 0);
  EXPECT_TRUE(log.Contains("MainFrame::OnAdvancedConfigureDAQ: XCP should be paused, but wasn't"));
}

TEST_F(ConfigCommands, AdvancedConfigSetsTheRestartEvenWithoutSlave) {
  LogCapture log;
  host_.xcpRunning = false;
  host_.dialogs.edit = [](DAQStructure* d) { d->cold_start_cycles = 7; };
  AdvancedConfigureDAQ(host_);
  EXPECT_EQ(daq_.xcp_restart_request.load(), 1);
  EXPECT_FALSE(log.Contains("should be paused"));
}

TEST_F(ConfigCommands, ChangedMaximumSampleRateIsRecomputedBeforeTheRebuild) {
  host_.dialogs.edit = [](DAQStructure* d) { d->max_sample_rate = 70000; };
  AdvancedConfigureDAQ(host_);
  EXPECT_EQ(host_.maxRateCalls, 1);
  EXPECT_EQ(daq_.time_sample_rate, 123456u);
  EXPECT_EQ(host_.maxCycles, 1);
  EXPECT_EQ(host_.clears, 1);
  // The push follows the rebuild, and the redraw comes last.
  EXPECT_EQ(host_.order, (std::vector<std::string>{"pause", "rebuild", "remote", "refresh"}));
}

TEST_F(ConfigCommands, OtherRebuildsLeaveTheSampleRate) {
  daq_.time_sample_rate = 5;
  host_.dialogs.edit = [](DAQStructure* d) { d->buffer_cycles = 1; };
  AdvancedConfigureDAQ(host_);
  EXPECT_EQ(host_.maxRateCalls, 0);
  EXPECT_EQ(daq_.time_sample_rate, 5u);
}

// ---- The states in which each command does nothing ----------------------------------------

struct RefusalCase {
  const char* name;
  int command;
  std::function<void(DAQStructure*, FakeHost*)> state;
};

class RefusalTable : public ConfigCommands, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusalTable, OpensNothingAndAsksNothing) {
  const RefusalCase& c = GetParam();
  c.state(&daq_, &host_);
  LogCapture log;
  EXPECT_TRUE(RunConfigCommand(host_, c.command));
  EXPECT_TRUE(host_.dialogs.opened.empty());
  EXPECT_EQ(host_.pauses, 0);
  EXPECT_EQ(host_.remotePushes, 0);
  EXPECT_EQ(host_.rescans + host_.forcedRescans + host_.canBuilds + host_.serials, 0);
  EXPECT_TRUE(host_.boxes.empty());
  EXPECT_EQ(daq_.xcp_resume_request.load() + daq_.xcp_restart_request.load(), 0);
  EXPECT_TRUE(log.reports.empty());
}

void Running(DAQStructure* d, FakeHost*) { d->daq_status.store(DAQ_RUNNING); }
void Starting(DAQStructure* d, FakeHost*) { d->daq_status.store(DAQ_STARTING); }
void NoDAQ(DAQStructure*, FakeHost* h) { h->daq = nullptr; }
void NoSources(DAQStructure*, FakeHost* h) { h->sources = nullptr; }
void Recording(DAQStructure* d, FakeHost*) { d->recording_active.store(1); }
void NoLiveFile(DAQStructure* d, FakeHost*) { d->daq_source = nullptr; }
void NotRemote(DAQStructure* d, FakeHost*) { d->vendor = VENDOR_SIMULATED; }

INSTANTIATE_TEST_SUITE_P(States, RefusalTable,
                         ::testing::Values(RefusalCase{"AdvancedRunning", kCommandAdvancedConfig, Running},
                                           RefusalCase{"AdvancedStarting", kCommandAdvancedConfig, Starting},
                                           RefusalCase{"AdvancedNoSources", kCommandAdvancedConfig, NoSources},
                                           RefusalCase{"AdvancedNoDAQ", kCommandAdvancedConfig, NoDAQ},
                                           RefusalCase{"ChannelsRunning", kCommandConfigureChannels, Running},
                                           RefusalCase{"ChannelsNoDAQ", kCommandConfigureChannels, NoDAQ},
                                           RefusalCase{"RealtimeRunning", kCommandRealtimeAnalysis, Running},
                                           RefusalCase{"CANRunning", kCommandConfigureCAN, Running},
                                           RefusalCase{"FileRecording", kCommandConfigureFile, Recording},
                                           RefusalCase{"FileNoSources", kCommandConfigureFile, NoSources},
                                           RefusalCase{"TDCOffline", kCommandTDCDetermination,
                                                       [](DAQStructure*, FakeHost*) {}},
                                           RefusalCase{"TDCNoSources", kCommandTDCDetermination,
                                                       [](DAQStructure* d, FakeHost* h) {
                                                         d->daq_status.store(DAQ_RUNNING);
                                                         h->sources = nullptr;
                                                       }},
                                           RefusalCase{"AnalysisNoLiveFile", kCommandConfigureAnalysis, NoLiveFile},
                                           RefusalCase{"AnalysisNoDAQ", kCommandConfigureAnalysis, NoDAQ},
                                           RefusalCase{"EngineNoSources", kCommandEditEngine, NoSources},
                                           RefusalCase{"ExportNoDAQ", kCommandExportCANDatabase, NoDAQ},
                                           RefusalCase{"ScanNoDAQ", kCommandScanForHardware, NoDAQ},
                                           RefusalCase{"ConfigureDAQNoDAQ", kCommandConfigureDAQ, NoDAQ},
                                           RefusalCase{"UploadNotRemote", kCommandUploadRemoteConfig, NotRemote}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConfigCommands, CommandsThatRunInAnyStateRun) {
  daq_.daq_status.store(DAQ_RUNNING);
  daq_.recording_active.store(1);
  RunConfigCommand(host_, kCommandEditEngine);
  RunConfigCommand(host_, kCommandTDCDetermination);
  RunConfigCommand(host_, kCommandScanForHardware);
  RunConfigCommand(host_, kCommandExportCANDatabase);
  host_.daq = nullptr;
  RunConfigCommand(host_, kCommandSyncCheck);  // the read-out shows even without a record
  EXPECT_EQ(host_.dialogs.opened, (std::vector<std::string>{"engine", "tdc", "export", "sync"}));
  EXPECT_EQ(host_.forcedRescans, 1);
  EXPECT_EQ(host_.canBuilds, 1);
  EXPECT_FALSE(RunConfigCommand(host_, 1250));
}

// ---- Configure Channels and Real-Time Analysis --------------------------------------------

struct PatternCase {
  const char* name;
  int command;
  std::function<void(DAQStructure*)> edit;
  bool rebuild;
};

class PatternTable : public ConfigCommands, public ::testing::WithParamInterface<PatternCase> {};

TEST_P(PatternTable, RebuildsOnlyWhenTheShapeChanged) {
  const PatternCase& c = GetParam();
  host_.dialogs.edit = c.edit;
  WatchBusy();
  RunConfigCommand(host_, c.command);
  EXPECT_EQ(busyInDialog_, 1);
  EXPECT_EQ(daq_.config_busy.load(), 0);
  EXPECT_EQ(host_.rebuilds, c.rebuild ? 1 : 0);
  EXPECT_EQ(host_.refreshes, c.rebuild ? 1 : 0);
  EXPECT_EQ(daq_.xcp_restart_request.load(), c.rebuild ? 1 : 0);
  EXPECT_EQ(daq_.xcp_resume_request.load(), c.rebuild ? 0 : 1);
  EXPECT_EQ(host_.remotePushes, 1);
  EXPECT_EQ(daq_.ak_restart_request.load() + daq_.can_reinitialise_request.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Commands, PatternTable,
                         ::testing::Values(PatternCase{"ChannelsNothing", kCommandConfigureChannels, nullptr, false},
                                           PatternCase{"ChannelsTable", kCommandConfigureChannels,
                                                       [](DAQStructure* d) { d->analysis_selection[5] = 3; }, true},
                                           PatternCase{"ChannelsStandardByte", kCommandConfigureChannels,
                                                       [](DAQStructure* d) { d->standard_channels[2] = 3; }, true},
                                           // Type 0 weighs nothing in the checksum, so only the standard bytes would
                                           // show it: the same stays unnoticed here, as the checksum defines.
                                           PatternCase{"ChannelsTypeZero", kCommandConfigureChannels,
                                                       [](DAQStructure* d) { d->analysis_selection[0] = 3; }, false},
                                           PatternCase{"RealtimeStatistics", kCommandRealtimeAnalysis,
                                                       [](DAQStructure* d) {
                                                         d->stats_cycles = 50;
                                                         d->realtime_stats = STATS_CYLINDER | STATS_ENGINE_MEAN;
                                                       },
                                                       false},
                                           PatternCase{"RealtimeCycleBuffer", kCommandRealtimeAnalysis,
                                                       [](DAQStructure* d) { d->cycles = 200; }, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The acquired cycles: a change that needs a new acquisition buffer asks first ---------

struct BufferCase {
  const char* name;
  int command;
  std::function<void(DAQStructure*)> edit;                     // what the dialog writes
  std::function<void(AnalysisSettings*, FileData*)> analysis;  // what Configure Analysis writes
  std::function<bool(const DAQStructure&)> changed;            // whether the set-up holds the change
};

class BufferQuestionTable : public ConfigCommands,
                            public ::testing::WithParamInterface<std::tuple<BufferCase, bool>> {};

// While the ring holds 40 acquired cycles, every command whose change needs a new buffer asks
// first with the count, No being the default; No rebuilds nothing and gives back the set-up as
// it was before the dialog (every setting it wrote), Yes rebuilds inside the gate's agreement.
TEST_P(BufferQuestionTable, AsksWithTheCountAndNoKeepsTheSetUpAndTheCycles) {
  const auto& [c, yes] = GetParam();
  daq_.display_cycle.store(40);
  host_.dialogs.edit = c.edit;
  host_.dialogs.editAnalysis = c.analysis;
  host_.answer = yes ? kAnswerYes : kAnswerNo;
  ASSERT_TRUE(RunConfigCommand(host_, c.command));
  // The question first; after Yes the command's own warnings may follow.
  ASSERT_EQ(host_.boxes.empty() ? 0u : (yes ? 1u : host_.boxes.size()), 1u);
  EXPECT_EQ(host_.boxes[0],
            "A change of the set-up needs a new acquisition buffer, which clears the 40 acquired cycles.\n\n"
            "Change the set-up?");
  EXPECT_EQ(host_.lastStyle, kBoxYesNoQuestionNoDefault);
  EXPECT_EQ(host_.rebuilds, yes ? 1 : 0);
  EXPECT_EQ(host_.unagreedRebuilds, 0);
  EXPECT_EQ(c.changed(daq_), yes) << (yes ? "the change applied" : "the set-up as it was");
  EXPECT_EQ(host_.clears, yes ? 1 : 0);
  EXPECT_EQ(host_.refreshes, yes ? 1 : 0);
  EXPECT_EQ(host_.suspended, 0);
  EXPECT_EQ(daq_.config_busy.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, BufferQuestionTable,
    ::testing::Combine(
        ::testing::Values(
            BufferCase{"AdvancedBufferCycles", kCommandAdvancedConfig,
                       [](DAQStructure* d) {
                         d->buffer_cycles = 20;
                         d->ak_port = 2001;
                       },
                       nullptr, [](const DAQStructure& d) { return d.buffer_cycles == 20 && d.ak_port == 2001; }},
            BufferCase{"AdvancedMaxRate", kCommandAdvancedConfig, [](DAQStructure* d) { d->max_sample_rate = 50000; },
                       nullptr, [](const DAQStructure& d) { return d.max_sample_rate == 50000; }},
            BufferCase{"RealtimeCycleBuffer", kCommandRealtimeAnalysis,
                       [](DAQStructure* d) {
                         d->cycles = 15;
                         d->stats_cycles = 15;
                       },
                       nullptr, [](const DAQStructure& d) { return d.cycles == 15 && d.stats_cycles == 15; }},
            BufferCase{"ChannelsTable", kCommandConfigureChannels,
                       [](DAQStructure* d) { d->analysis_selection[5] = 3; }, nullptr,
                       [](const DAQStructure& d) { return d.analysis_selection[5] == 3; }},
            BufferCase{"AnalysisFFTWindow", kCommandConfigureAnalysis, nullptr,
                       [](AnalysisSettings* s, FileData*) { s->fft_start_window = 12.0f; },
                       [](const DAQStructure& d) { return d.analysis_config.fft_start_window == 12.0f; }}),
        ::testing::Bool()),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "Yes" : "No");
    });

TEST_F(ConfigCommands, PatternWithoutSlaveLogsItsOwnWarning) {
  LogCapture log;
  host_.xcpRunning = false;
  ConfigureRealtimeAnalysis(host_);
  ConfigureAnalysisChannels(host_);
  EXPECT_TRUE(log.Contains("MainFrame::OnConfigureRealtimeAnalysis: XCP thread should be paused, but wasn't"));
  EXPECT_TRUE(log.Contains("MainFrame::OnConfigureAnalysisChannels: XCP thread should be paused, but wasn't"));
}

TEST_F(ConfigCommands, BusyCountKeepsTheCloseMarker) {
  daq_.config_busy.store(-1);
  WatchBusy();
  ConfigureRealtimeAnalysis(host_);
  EXPECT_EQ(busyInDialog_, -1);
  EXPECT_EQ(daq_.config_busy.load(), -1);
}

TEST(AnalysisSelection, ChecksumIsTheWeightedByteSum) {
  const uint8_t table[] = {3, 0, 3, 1, 2};  // 0*3 + 1*0 + 2*3 + 3*1 + 4*2 = 17
  EXPECT_EQ(AnalysisSelectionChecksum(table, 5), 17u);
  EXPECT_EQ(AnalysisSelectionChecksum(nullptr, 5), 0u);
}

// ---- Configure Analysis -------------------------------------------------------------------

TEST_F(ConfigCommands, ChangedFFTWindowRebuildsUnderAPauseWithRefresh) {
  host_.dialogs.editAnalysis = [](AnalysisSettings* s, FileData*) { s->fft_start_window = -33.0f; };
  WatchBusy();
  ConfigureAnalysis(host_);
  EXPECT_EQ(daq_.analysis_config.fft_start_window, -33.0f);
  EXPECT_EQ(host_.rebuilds, 1);
  EXPECT_TRUE(host_.rebuiltWhileSuspended);
  EXPECT_EQ(daq_.xcp_refresh_request.load(), 1);
  EXPECT_EQ(daq_.xcp_resume_request.load() + daq_.xcp_restart_request.load(), 0);
  EXPECT_EQ(host_.clears, 1);
  EXPECT_EQ(host_.order, (std::vector<std::string>{"pause", "rebuild", "remote", "refresh"}));
  EXPECT_EQ(daq_.config_busy.load(), 0);
}

TEST_F(ConfigCommands, UnchangedShapeNeitherPausesNorRebuilds) {
  LogCapture log;
  host_.dialogs.editAnalysis = [](AnalysisSettings* s, FileData*) { s->annand_a = 0.5f; };
  ConfigureAnalysis(host_);
  EXPECT_EQ(daq_.analysis_config.annand_a, 0.5f);
  EXPECT_EQ(host_.pauses, 0);
  EXPECT_EQ(host_.rebuilds, 0);
  EXPECT_EQ(host_.refreshes, 0);
  EXPECT_EQ(host_.remotePushes, 1);
  // No resume and no warning: the slave is paused only for a rebuild.
  EXPECT_EQ(daq_.xcp_resume_request.load() + daq_.xcp_refresh_request.load(), 0);
  EXPECT_FALSE(log.Contains("should be paused"));
}

TEST_F(ConfigCommands, NaNOnEitherSideCountsAsChanged) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  daq_.analysis_config.fft_reference_finish = nan;
  ConfigureAnalysis(host_);  // NaN before, NaN after
  EXPECT_EQ(host_.rebuilds, 1);

  AnalysisShape a{1, 2, 3, 4, 0};
  AnalysisShape b = a;
  EXPECT_FALSE(AnalysisShapeChanged(a, b));
  b.referenceStart = nan;
  EXPECT_TRUE(AnalysisShapeChanged(a, b));
  EXPECT_TRUE(AnalysisShapeChanged(b, a));
  b = a;
  b.restrike = 1;
  EXPECT_TRUE(AnalysisShapeChanged(a, b));
}

TEST_F(ConfigCommands, CancelRestoresTheVolumeCalculationType) {
  daq_.engine.volume_calculation = 1;
  source_->file->engine.volume_calculation = 1;
  host_.dialogs.result = kDialogCancel;
  host_.dialogs.editAnalysis = [](AnalysisSettings* s, FileData* f) {
    s->fft_start_window = 10;
    f->engine.volume_calculation = 2;
  };
  const float before = daq_.analysis_config.fft_start_window;
  ConfigureAnalysis(host_);
  EXPECT_EQ(source_->file->engine.volume_calculation, 1u);
  EXPECT_EQ(daq_.analysis_config.fft_start_window, before);
  EXPECT_EQ(host_.rebuilds + host_.remotePushes + host_.pauses, 0);
}

TEST_F(ConfigCommands, OKTakesTheVolumeCalculationTypeFromTheLiveFile) {
  host_.dialogs.editAnalysis = [](AnalysisSettings*, FileData* f) { f->engine.volume_calculation = 2; };
  ConfigureAnalysis(host_);
  EXPECT_EQ(daq_.engine.volume_calculation, 2u);
}

TEST_F(ConfigCommands, WhileRunningAppliesTheRestAndRefusesTheFive) {
  daq_.daq_status.store(DAQ_RUNNING);
  const float before = daq_.analysis_config.fft_finish_window;
  host_.dialogs.editAnalysis = [](AnalysisSettings* s, FileData*) {
    s->fft_finish_window += 10;
    s->restrike_analysis = 1;
    s->annand_a = 0.25f;
  };
  ConfigureAnalysis(host_);
  EXPECT_EQ(daq_.analysis_config.annand_a, 0.25f);
  EXPECT_EQ(daq_.analysis_config.fft_finish_window, before);
  EXPECT_EQ(daq_.analysis_config.restrike_analysis, 0);
  EXPECT_EQ(host_.rebuilds, 0);
  EXPECT_EQ(host_.pauses, 0);
  EXPECT_EQ(host_.boxes, (std::vector<std::string>{kAnalysisRunningRefusal}));
  EXPECT_EQ(host_.lastStyle, kBoxWarning);
  EXPECT_EQ(host_.remotePushes, 1);
}

TEST_F(ConfigCommands, WhileRunningOtherSettingsNeedNoMessage) {
  daq_.daq_status.store(DAQ_RUNNING);
  host_.dialogs.editAnalysis = [](AnalysisSettings* s, FileData*) { s->t_wall = 450; };
  ConfigureAnalysis(host_);
  EXPECT_EQ(daq_.analysis_config.t_wall, 450.0f);
  EXPECT_TRUE(host_.boxes.empty());
}

struct WiebeCase {
  const char* name;
  float aStart, aFinish, aStep, mStart, mFinish, mStep;
  bool warns;
};

class WiebeTable : public ConfigCommands, public ::testing::WithParamInterface<WiebeCase> {};

TEST_P(WiebeTable, WarnsAfterApplying) {
  const WiebeCase& c = GetParam();
  host_.dialogs.editAnalysis = [&c](AnalysisSettings* s, FileData*) {
    s->wiebe_a_start = c.aStart;
    s->wiebe_a_finish = c.aFinish;
    s->wiebe_a_step = c.aStep;
    s->wiebe_m_start = c.mStart;
    s->wiebe_m_finish = c.mFinish;
    s->wiebe_m_step = c.mStep;
  };
  ConfigureAnalysis(host_);
  EXPECT_EQ(daq_.analysis_config.wiebe_a_step, c.aStep);  // applied first in any case
  const bool warned = !host_.boxes.empty() && host_.boxes.back() == kWiebeWarning;
  EXPECT_EQ(warned, c.warns);
  if (warned) {
    EXPECT_EQ(host_.lastStyle, kBoxWarning);
  }
}

INSTANTIATE_TEST_SUITE_P(Efforts, WiebeTable,
                         ::testing::Values(WiebeCase{"Small", 1, 11, 1, 0, 10, 1, false},                  // 100
                                           WiebeCase{"AtLimit", 0, 100, 1, 0, 1000, 1, false},             // 100000
                                           WiebeCase{"AboveLimit", 0, 100001, 1, 0, 1, 1, true},           // 100001
                                           WiebeCase{"Fraction", 0, 1, 4, 0, 1, 4, false},                 // 0.0625
                                           WiebeCase{"NegativeTruncatesToZero", 1, 0, 4, 0, 1, 1, false},  // -0.25 -> 0
                                           WiebeCase{"Negative", 10, 0, 1, 0, 10, 1, true},                // -100
                                           WiebeCase{"ZeroStepA", 0, 10, 0, 0, 10, 1, true},               // undefined
                                           WiebeCase{"ZeroStepM", 0, 10, 1, 0, 10, 0, true},               // undefined
                                           WiebeCase{"BeyondUnsigned", 0, 1e6f, 1e-3f, 0, 1e6f, 1e-3f, true},  // 1e18
                                           WiebeCase{"EmptyRange", 5, 5, 0.1f, 5, 5, 0.1f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Configure CANbus, File, DAQ and Upload -----------------------------------------------

enum class CANChange { kNone, kTransport, kInputChannel, kInputBitRate, kXCPChannel };

struct CANCase {
  const char* name;
  int result;
  CANChange change;
  bool slave;
  bool restart, reinitialise, resume;
};

class CANTable : public ConfigCommands, public ::testing::WithParamInterface<CANCase> {};

TEST_P(CANTable, FollowsTheTransportAndTheCANInputChannel) {
  const CANCase& c = GetParam();
  LogCapture log;
  host_.xcpRunning = c.slave;
  host_.dialogs.result = c.result;
  daq_.can_input = {2, 0, "Kvaser Leaf #0 (Channel 1)"};
  daq_.can_input_bit_rate = 500000;
  daq_.xcp_can = daq_.can_input;
  host_.dialogs.edit = [change = c.change](DAQStructure* d) {
    switch (change) {
      case CANChange::kTransport: d->xcp_transport = 3; break;
      case CANChange::kInputChannel: d->can_input = {5, 0x51, "PEAK can0"}; break;
      case CANChange::kInputBitRate: d->can_input_bit_rate = 250000; break;
      case CANChange::kXCPChannel: d->xcp_can = {1, 0, "Simulated CAN"}; break;
      case CANChange::kNone: break;
    }
  };
  WatchBusy();
  ConfigureCANbus(host_);
  EXPECT_EQ(busyInDialog_, 0);  // no busy count here
  EXPECT_EQ(daq_.xcp_restart_request.load(), c.restart ? 1 : 0);
  EXPECT_EQ(daq_.can_reinitialise_request.load(), c.reinitialise ? 1 : 0);
  EXPECT_EQ(daq_.xcp_resume_request.load(), c.resume ? 1 : 0);
  EXPECT_EQ(host_.remotePushes, c.result == kDialogOk ? 1 : 0);
  EXPECT_EQ(host_.interfaces, c.result == kDialogOk ? 1 : 0);
  EXPECT_FALSE(log.Contains("should be paused"));
}

INSTANTIATE_TEST_SUITE_P(
    Results, CANTable,
    ::testing::Values(CANCase{"OkSame", kDialogOk, CANChange::kNone, true, false, false, true},
                      CANCase{"OkTransport", kDialogOk, CANChange::kTransport, true, true, true, false},
                      CANCase{"CancelTransport", kDialogCancel, CANChange::kTransport, true, true, true, false},
                      CANCase{"CancelSame", kDialogCancel, CANChange::kNone, true, false, false, true},
                      CANCase{"NoSlave", kDialogOk, CANChange::kNone, false, false, false, false},
                      CANCase{"OkInputChannel", kDialogOk, CANChange::kInputChannel, true, false, true, true},
                      CANCase{"OkInputBitRate", kDialogOk, CANChange::kInputBitRate, false, false, true, false},
                      CANCase{"OkXCPChannel", kDialogOk, CANChange::kXCPChannel, true, false, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConfigCommands, ConfigureFilePushesOnlyOnOK) {
  ConfigureFile(host_);
  EXPECT_EQ(host_.remotePushes, 1);
  host_.dialogs.result = kDialogCancel;
  ConfigureFile(host_);
  EXPECT_EQ(host_.remotePushes, 1);
  EXPECT_EQ(host_.pauses, 0);
}

TEST_F(ConfigCommands, ConfigureDAQReReadsAStaleDeviceList) {
  ConfigureDAQCommand(host_);
  EXPECT_EQ(host_.rescans, 0);
  host_.stale = true;
  ConfigureDAQCommand(host_);
  EXPECT_EQ(host_.rescans, 1);
  EXPECT_EQ(host_.forcedRescans, 0);
  EXPECT_EQ(host_.serials, 2);
  EXPECT_EQ(host_.dialogs.opened, (std::vector<std::string>{"configure-daq", "configure-daq"}));
}

TEST_F(ConfigCommands, ConfigureDAQHoldsTheViewsAndXCPWhileTheDialogIsOpenAndCatchesUpAfterIt) {
  int busyInDialog = -1, suspendedInDialog = -1;
  host_.dialogs.edit = [&](DAQStructure* d) {
    busyInDialog = d->config_busy.load();
    suspendedInDialog = host_.suspended;
    host_.order.push_back("dialog");
  };
  ASSERT_EQ(daq_.capture_source, nullptr);
  ConfigureDAQ(host_);
  EXPECT_EQ(busyInDialog, 1);
  EXPECT_EQ(suspendedInDialog, 1);
  EXPECT_EQ(daq_.config_busy.load(), 0);
  EXPECT_EQ(host_.suspended, 0);
  EXPECT_EQ(host_.order, (std::vector<std::string>{"pause", "dialog", "remote", "refresh"}));
  EXPECT_EQ(host_.captureSources, 1);
  EXPECT_NE(daq_.capture_source, nullptr);
  EXPECT_EQ(host_.clears, 1);
  EXPECT_EQ(host_.maxCycles, 1);
  EXPECT_EQ(daq_.xcp_resume_request.load(), 1);

  // A capture source that exists is kept; an XCP slave that was not paused is not resumed.
  // The device backup list is rebuilt all the same: a device nothing names leaves it. A dialog
  // that changed nothing leaves the views, their data and the slider alone.
  daq_.xcp_resume_request.store(0);
  host_.xcpRunning = false;
  host_.dialogs.result = kDialogCancel;
  host_.dialogs.setupChanged = false;
  daq_.backup_devices = new DAQDeviceInfo{};
  std::strcpy(daq_.backup_devices->name, "Dev9");
  ConfigureDAQ(host_);
  EXPECT_EQ(daq_.backup_devices, nullptr);
  EXPECT_EQ(host_.captureSources, 1);
  EXPECT_EQ(daq_.xcp_resume_request.load(), 0);
  EXPECT_EQ(host_.remotePushes, 2) << "the dialog's answer does not matter";
  EXPECT_EQ(host_.clears, 1) << "unchanged: no view cleared";
  EXPECT_EQ(host_.maxCycles, 1);
  EXPECT_EQ(host_.refreshes, 1);

  // A change (kept by OK or given back by Cancel) rebuilt the live file: the views follow it.
  host_.dialogs.setupChanged = true;
  ConfigureDAQ(host_);
  EXPECT_EQ(host_.clears, 2);
  EXPECT_EQ(host_.maxCycles, 2);
  EXPECT_EQ(host_.refreshes, 2);
}

TEST_F(ConfigCommands, ConfigureDAQNeedsDataSourcesAndAnOfflineAcquisition) {
  for (uint32_t status : {DAQ_STARTING, DAQ_RUNNING, DAQ_FINISHING, DAQ_ENDED}) {
    daq_.daq_status.store(status);
    ConfigureDAQ(host_);
  }
  daq_.daq_status.store(DAQ_OFFLINE);
  host_.sources = nullptr;
  ConfigureDAQ(host_);
  EXPECT_TRUE(host_.dialogs.opened.empty());
  EXPECT_EQ(host_.pauses, 0);
  EXPECT_EQ(host_.refreshes, 0);
  EXPECT_EQ(daq_.config_busy.load(), 0);
}

TEST_F(ConfigCommands, EngineDialogClearsAndRedrawsOnOK) {
  daq_.daq_status.store(DAQ_RUNNING);
  EditEngine(host_);
  EXPECT_EQ(host_.clears, 1);
  EXPECT_EQ(host_.refreshes, 1);
  EXPECT_EQ(host_.suspended, 0);
  host_.dialogs.result = kDialogCancel;
  EditEngine(host_);
  EXPECT_EQ(host_.clears, 1);
}

TEST_F(ConfigCommands, UploadRemoteConfigPushesForTheRemoteUnit) {
  daq_.vendor = VENDOR_REMOTE;
  UploadRemoteConfig(host_);
  EXPECT_EQ(host_.remotePushes, 1);
}

// ---- Correct TDC, Configure Data and the clear of every view ------------------------------

struct CorrectTDCCase {
  const char* name;
  int answer;
  std::vector<std::string> calls;
};

class CorrectTDCTable : public ConfigCommands, public ::testing::WithParamInterface<CorrectTDCCase> {};

TEST_P(CorrectTDCTable, ClearsAndRefreshesOnlyOnOKAndDropsTheReference) {
  const CorrectTDCCase& c = GetParam();
  host_.dialogs.result = c.answer;
  CorrectTDCDialog* shown = nullptr;
  host_.dialogs.whileShown = [&] { shown = host_.correctTDC; };
  EXPECT_TRUE(RunConfigCommand(host_, kCommandCorrectTDC));
  EXPECT_EQ(host_.views, c.calls);
  EXPECT_NE(shown, nullptr);  // the display tick reaches the dialog while it is shown
  EXPECT_EQ(host_.correctTDC, nullptr);
  EXPECT_EQ(host_.suspended, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, CorrectTDCTable,
    ::testing::Values(CorrectTDCCase{"Cancel", kDialogCancel, {"reference set", "show", "close", "reference none", "destroyed"}},
                      CorrectTDCCase{"Closed", 0, {"reference set", "show", "close", "reference none", "destroyed"}},
                      CorrectTDCCase{"OK",
                                     kDialogOk,
                                     {"reference set", "show", "suspend", "clear", "resume", "refresh", "close",
                                      "reference none", "destroyed"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConfigCommands, TDCDeterminationIsHeldWhileShownAndChangesNothingAfter) {
  daq_.daq_status.store(DAQ_RUNNING);
  LiveModalDialog* shown = nullptr;
  host_.dialogs.whileShown = [&] { shown = host_.tdcDetermination; };
  for (int answer : {kDialogOk, kDialogCancel}) {
    host_.views.clear();
    host_.dialogs.result = answer;
    EXPECT_TRUE(RunConfigCommand(host_, kCommandTDCDetermination));
    // The dialog writes the set-up itself: nothing is cleared, rebuilt or pushed.
    EXPECT_EQ(host_.views, (std::vector<std::string>{"tdc reference set", "show", "close", "tdc reference none"}));
    EXPECT_NE(shown, nullptr);
    EXPECT_EQ(host_.tdcDetermination, nullptr);
  }
  EXPECT_EQ(host_.rebuilds + host_.clears + host_.remotePushes, 0);
}

TEST(RefreshWhenDue, OnlyOnceTheIntervalHasPassed) {
  FakeDialogs dialogs;
  const struct {
    double ms;
    int refreshes;
  } cases[] = {{40.0, 0}, {100.0, 0}, {100.5, 1}, {250.0, 1}};
  for (const auto& c : cases) {
    FakeLiveDialog dialog(&dialogs, c.ms);
    RefreshWhenDue(&dialog, 100.0);
    EXPECT_EQ(dialog.refreshes, c.refreshes) << c.ms;
  }
  RefreshWhenDue(nullptr, 100.0);
}

TEST(ConfigureDataSet, FollowsTheCommandId) {
  const struct {
    int id;
    int32_t data_set;
  } cases[] = {{1225, 0}, {221, 0}, {222, 1}, {223, 2}, {320, 99}, {220, -1}, {321, -1}, {1224, -1}};
  for (const auto& c : cases) EXPECT_EQ(ConfigureDataSet(c.id), c.data_set) << c.id;
}

// The acquisition's own source first, then three data files.
class ConfigureDataCommands : public ConfigCommands {
 protected:
  void SetUp() override {
    ConfigCommands::SetUp();
    DataSource* last = source_;
    for (DataSource*& file : files_) {
      file = NewAcquisitionDataSource();
      file->acquisition = false;  // a data file, not the acquisition's
      last->next = file;
      last = file;
    }
  }
  void TearDown() override {
    source_->next = nullptr;
    for (DataSource* file : files_) {
      file->next = nullptr;
      FreeAcquisitionDataSource(file);
    }
    ConfigCommands::TearDown();
  }
  DataSource* files_[3] = {};
};

struct ConfigureDataCase {
  const char* name;
  int id;
  int answer;
  int32_t opened;  // the data set the dialog opened on; -1 none
  bool refreshed;
};

class ConfigureDataTable : public ConfigureDataCommands, public ::testing::WithParamInterface<ConfigureDataCase> {};

TEST_P(ConfigureDataTable, OpensOnTheDataSetAndRefreshesOnOK) {
  const ConfigureDataCase& c = GetParam();
  host_.dialogs.result = c.answer;
  EXPECT_TRUE(RunConfigCommand(host_, c.id));
  EXPECT_EQ(host_.dialogs.dataSet, c.opened);
  EXPECT_EQ(host_.dialogs.openedOn, c.opened >= 0 ? source_ : nullptr);
  const std::vector<std::string> refreshed = {"suspend", "clear", "resume", "refresh"};
  EXPECT_EQ(host_.views, c.refreshed ? refreshed : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Ids, ConfigureDataTable,
    ::testing::Values(ConfigureDataCase{"RibbonOK", kCommandConfigureData, kDialogOk, 0, true},
                      ConfigureDataCase{"RibbonCancel", kCommandConfigureData, kDialogCancel, 0, false},
                      ConfigureDataCase{"FirstSource", 221, kDialogOk, 0, true},
                      ConfigureDataCase{"ThirdSource", 223, kDialogOk, 2, true},
                      ConfigureDataCase{"ThirdSourceCancel", 223, kDialogCancel, 2, false},
                      ConfigureDataCase{"FourthSourceMissing", 224, kDialogOk, -1, false},
                      ConfigureDataCase{"LastIdMissing", 320, kDialogOk, -1, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConfigureDataCommands, NothingWithoutADataFileOrASourceList) {
  // Only the acquisition's own source: there is no data set 0.
  source_->next = nullptr;
  ConfigureDataCommand(host_, kCommandConfigureData);
  host_.sources = nullptr;
  ConfigureDataCommand(host_, kCommandConfigureData);
  EXPECT_TRUE(host_.dialogs.opened.empty());
  EXPECT_TRUE(host_.views.empty());
  source_->next = files_[0];
}

TEST_F(ConfigCommands, ClearAndRefreshResumesTheViewsWhenTheClearThrows) {
  ClearAndRefresh(host_);
  EXPECT_EQ(host_.views, (std::vector<std::string>{"suspend", "clear", "resume", "refresh"}));
  host_.views.clear();
  host_.clearThrows = true;
  EXPECT_THROW(ClearAndRefresh(host_), std::runtime_error);
  EXPECT_EQ(host_.views, (std::vector<std::string>{"suspend", "clear", "resume"}));
  EXPECT_EQ(host_.suspended, 0);
}

// ---- Low-speed logging, the simulator and the re-sync request -------------------------------

TEST_F(ConfigCommands, LowSpeedLogDialogRefreshesAndPushesOnlyOnOK) {
  ConfigureLSLogging(host_);
  EXPECT_EQ(host_.dialogs.opened, std::vector<std::string>{"ls-log"});
  EXPECT_EQ(host_.interfaces, 1);
  EXPECT_EQ(host_.remotePushes, 1);
  host_.dialogs.result = kDialogCancel;
  ConfigureLSLogging(host_);
  EXPECT_EQ(host_.dialogs.opened.size(), 2u);
  EXPECT_EQ(host_.interfaces, 1);
  EXPECT_EQ(host_.remotePushes, 1);
}

TEST_F(ConfigCommands, LowSpeedStartAndStopSetTheStateAndTheRunButtons) {
  SetLSLogging(host_, LS_LOG_LOGGING);
  EXPECT_EQ(daq_.ls_log_state.load(), static_cast<uint32_t>(LS_LOG_LOGGING));
  EXPECT_EQ(host_.interfaces, 1);
  EXPECT_TRUE(RunConfigCommand(host_, kCommandStopLSLog));
  EXPECT_EQ(daq_.ls_log_state.load(), static_cast<uint32_t>(LS_LOG_STOPPED));
  EXPECT_TRUE(RunConfigCommand(host_, kCommandStartLSLog));
  EXPECT_EQ(daq_.ls_log_state.load(), static_cast<uint32_t>(LS_LOG_LOGGING));
  EXPECT_EQ(host_.interfaces, 3);
  EXPECT_EQ(host_.remotePushes, 0);
}

TEST_F(ConfigCommands, SimulatorDialogIsFollowedByNothing) {
  for (int result : {kDialogOk, kDialogCancel}) {
    host_.dialogs.result = result;
    EXPECT_TRUE(RunConfigCommand(host_, kCommandConfigureSimulator));
  }
  EXPECT_EQ(host_.dialogs.opened, (std::vector<std::string>{"simulator", "simulator"}));
  EXPECT_EQ(host_.interfaces + host_.remotePushes + host_.rebuilds + host_.clears + host_.refreshes, 0);
}

TEST_F(ConfigCommands, WithoutADAQStructureTheseCommandsDoNothing) {
  host_.daq = nullptr;
  for (int id :
       {kCommandConfigureSimulator, kCommandConfigureLSLog, kCommandStartLSLog, kCommandStopLSLog, kCommandForceResync})
    EXPECT_TRUE(RunConfigCommand(host_, id));
  EXPECT_TRUE(host_.dialogs.opened.empty());
  EXPECT_EQ(host_.interfaces, 0);
  EXPECT_EQ(daq_.ls_log_state.load(), static_cast<uint32_t>(LS_LOG_STOPPED));
  EXPECT_EQ(daq_.resync_request.load(), 0);
}

TEST_F(ConfigCommands, ResyncPressedTwiceLeavesOneRequest) {
  ForceResync(host_);
  ForceResync(host_);
  EXPECT_EQ(daq_.resync_request.load(), 1);
  // The acquisition thread acted on it: the next press asks again.
  daq_.resync_request.store(0);
  EXPECT_TRUE(RunConfigCommand(host_, kCommandForceResync));
  EXPECT_EQ(daq_.resync_request.load(), 1);
}

TEST_F(ConfigCommands, ConfigureDAQKeepsTheCloseMarker) {
  daq_.config_busy.store(-1);
  WatchBusy();
  ConfigureDAQ(host_);
  EXPECT_EQ(busyInDialog_, -1);
  EXPECT_EQ(daq_.config_busy.load(), -1);
  daq_.config_busy.store(2);
  ConfigureDAQ(host_);
  EXPECT_EQ(busyInDialog_, 3);
  EXPECT_EQ(daq_.config_busy.load(), 2);
}

}  // namespace
