// The DAQ vendor switch without a window: a fake host answers the boxes and counts the XCP
// pause, the remote download and the virtual engine load; the local DAQ configuration is a
// real .daq file in a scratch folder, saved and reloaded by the configuration's own reader.
#include "app/commands/vendor_switch.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/run/acquisition_start.h"
#include "app/shared/box_codes.h"
#include "app/commands/config_commands.h"
#include "daq/daq_file.h"
#include "daq/daq_file_io.h"
#include "support/log_capture.h"
#include "support/simulated_daq_config.h"

namespace {

namespace fs = std::filesystem;
using namespace kordal::app;

class FakeVendorHost : public VendorSwitchHost {
 public:
  DAQStructure* daq = nullptr;
  bool xcpRunning = true;
  std::string path;
  std::vector<int> answers;  // the boxes' answers in turn; kAnswerYes once they run out
  std::vector<std::string> boxes;
  std::vector<int> styles;
  std::vector<std::vector<std::string>> asked;  // the labels of each labelled question
  int pauses = 0, downloads = 0, engineLoads = 0;
  int remoteOption = -1;  // -1 never set
  uint32_t vendorAtDownload = 0;

  DAQStructure* Daq() override { return daq; }
  bool PauseXCPThread() override {
    ++pauses;
    return xcpRunning;
  }
  void GetRemoteConfig() override {
    ++downloads;
    vendorAtDownload = daq->vendor;
  }
  void Load_Virtual_Engine() override { ++engineLoads; }
  int ShowMessage(const std::string& text, int style) override {
    boxes.push_back(text);
    styles.push_back(style);
    if (answers.empty()) return kAnswerYes;
    const int a = answers.front();
    answers.erase(answers.begin());
    return a;
  }
  int AskQuestion(const std::string& text, int style, const AnswerLabels& labels) override {
    asked.push_back({labels.yes, labels.no, labels.cancel});
    return ShowMessage(text, style);
  }
  std::string DAQConfigPath() override { return path; }
  void SetRemoteOption(bool remote) override { remoteOption = remote ? 1 : 0; }
};

class VendorSwitch : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kordal_vendor_XXXXXX").string();
    folder_ = mkdtemp(pattern.data());
    source_ = NewAcquisitionDataSource();
    daq_.daq_source = source_;
    ResetDAQConfig(&daq_, 0, "");
    daq_.nidaqmx_loaded = 1;
    daq_.vendor = VENDOR_SIMULATED;
    host_.daq = &daq_;
    host_.path = (fs::path(folder_) / "config.daq").string();
  }
  void TearDown() override {
    daq_.daq_source = nullptr;
    FreeDAQConfig(&daq_);
    FreeAcquisitionDataSource(source_);
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  void AddSimulatedChannel() {
    DAQChannel* c = kordal::testing::AddDAQChannel(daq_, "CYLPR1", 2, 1);
    c->device_serial = kSimulatedSerialNumber;
  }
  void AddHardwareChannel() {
    DAQChannel* c = kordal::testing::AddDAQChannel(daq_, "CYLPR1", 2, 1);
    c->device_serial = 0x01F2E3D4;
  }
  // Writes the local configuration file as it is now, with a recognisable cycle count.
  void SaveLocal(uint32_t vendor, uint32_t cycles) {
    const uint32_t v = daq_.vendor, n = daq_.cycles;
    daq_.vendor = vendor;
    daq_.cycles = cycles;
    ASSERT_TRUE(SaveDAQConfig(&daq_, host_.path, kordal::daq::kDAQFileVersion));
    daq_.vendor = v;
    daq_.cycles = n;
  }

  std::string folder_;
  DataSource* source_ = nullptr;
  DAQStructure daq_;
  FakeVendorHost host_;
};

// ---- The cases of the switch --------------------------------------------------------------

TEST_F(VendorSwitch, SimulatedChannelsPinNationalInstrumentsToSimulated) {
  AddSimulatedChannel();
  EXPECT_TRUE(RunHardwareTypeCommand(host_, 1192));
  EXPECT_EQ(daq_.vendor, static_cast<uint32_t>(VENDOR_SIMULATED));
  EXPECT_EQ(host_.boxes, (std::vector<std::string>{kSimulatedChannelsMessage}));
  EXPECT_EQ(host_.styles[0], kBoxInformation);
  EXPECT_EQ(host_.remoteOption, 0);
  EXPECT_EQ(daq_.ak_restart_request.load(), 1);
}

TEST_F(VendorSwitch, SimulatedChannelsPickingSimulatedSayNothing) {
  AddSimulatedChannel();
  RunHardwareTypeCommand(host_, 1193);
  EXPECT_EQ(daq_.vendor, static_cast<uint32_t>(VENDOR_SIMULATED));
  EXPECT_TRUE(host_.boxes.empty());
}

TEST_F(VendorSwitch, SimulatedChannelsFromRemoteKeepTheLoadedConfiguration) {
  AddSimulatedChannel();
  SaveLocal(VENDOR_NIDAQMX, 77);
  daq_.vendor = VENDOR_REMOTE;
  daq_.cycles = 12;
  RunHardwareTypeCommand(host_, 1192);
  EXPECT_EQ(daq_.vendor, static_cast<uint32_t>(VENDOR_SIMULATED));
  EXPECT_EQ(daq_.cycles, 12u);  // not reloaded in this branch
}

TEST_F(VendorSwitch, RemoteWithSimulatedChannelsAsksToSaveAndDownloads) {
  AddSimulatedChannel();
  daq_.cycles = 55;
  host_.answers = {kAnswerYes};
  RunHardwareTypeCommand(host_, 1194);
  EXPECT_EQ(host_.boxes, (std::vector<std::string>{kSaveBeforeDownloadQuestion}));
  EXPECT_EQ(host_.styles[0], kSaveBeforeDownloadStyle);
  // Both answers replace the configuration in use: the buttons say what each does.
  EXPECT_EQ(host_.asked, (std::vector<std::vector<std::string>>{
                             {"Save and Download", "Download Without Saving", "Cancel"}}));
  EXPECT_EQ(daq_.vendor, static_cast<uint32_t>(VENDOR_REMOTE));
  EXPECT_EQ(host_.vendorAtDownload, static_cast<uint32_t>(VENDOR_REMOTE));
  EXPECT_EQ(host_.downloads, 1);
  EXPECT_EQ(host_.remoteOption, 1);
  EXPECT_EQ(daq_.ak_restart_request.load(), 1);
  // The saved local configuration is the one that was in use.
  DAQStructure check;
  check.daq_source = source_;
  ASSERT_TRUE(LoadDAQConfig(&check, host_.path, kordal::daq::kDAQFileVersion));
  EXPECT_EQ(check.cycles, 55u);
  EXPECT_EQ(check.vendor, static_cast<uint32_t>(VENDOR_SIMULATED));
  check.daq_source = nullptr;
  FreeDAQConfig(&check);
}

TEST_F(VendorSwitch, RemoteAnsweredNoSavesNothing) {
  host_.answers = {kAnswerNo};
  RunHardwareTypeCommand(host_, 1194);
  EXPECT_FALSE(fs::exists(host_.path));
  EXPECT_EQ(daq_.vendor, static_cast<uint32_t>(VENDOR_REMOTE));
  EXPECT_EQ(host_.downloads, 1);
}

// Cancel (Escape and the close too) keeps the vendor and the configuration in use.
TEST_F(VendorSwitch, RemoteCancelledChangesNothing) {
  daq_.cycles = 55;
  host_.answers = {kAnswerCancel};
  RunHardwareTypeCommand(host_, 1194);
  EXPECT_EQ(host_.boxes, (std::vector<std::string>{kSaveBeforeDownloadQuestion}));
  EXPECT_FALSE(fs::exists(host_.path));
  EXPECT_EQ(daq_.vendor, static_cast<uint32_t>(VENDOR_SIMULATED));
  EXPECT_EQ(daq_.cycles, 55u);
  EXPECT_EQ(host_.downloads, 0);
  EXPECT_EQ(host_.remoteOption, -1);
  EXPECT_EQ(daq_.xcp_resume_request.load(), 1);
  EXPECT_EQ(daq_.ak_restart_request.load(), 0);
}

TEST_F(VendorSwitch, RemoteAgainDownloadsWithoutAsking) {
  daq_.vendor = VENDOR_REMOTE;
  RunHardwareTypeCommand(host_, 1194);
  EXPECT_TRUE(host_.boxes.empty());
  EXPECT_EQ(host_.downloads, 1);
  EXPECT_EQ(daq_.ak_restart_request.load(), 1);
}

TEST_F(VendorSwitch, FailedSaveIsReportedAndNoStopsTheSwitch) {
  std::ofstream(fs::path(folder_) / "file") << "x";
  host_.path = (fs::path(folder_) / "file" / "config.daq").string();  // under a file: cannot be written
  host_.answers = {kAnswerYes, kAnswerNo};
  LogCapture log;
  RunHardwareTypeCommand(host_, 1194);
  EXPECT_EQ(host_.boxes, (std::vector<std::string>{kSaveBeforeDownloadQuestion, kSaveFailedQuestion}));
  EXPECT_EQ(daq_.vendor, static_cast<uint32_t>(VENDOR_SIMULATED));
  EXPECT_EQ(host_.downloads, 0);
  EXPECT_EQ(host_.remoteOption, -1);
  EXPECT_EQ(daq_.xcp_resume_request.load(), 1);
  EXPECT_EQ(daq_.xcp_refresh_request.load(), 0);
  EXPECT_EQ(daq_.ak_restart_request.load(), 0);
}

TEST_F(VendorSwitch, FailedSaveAndYesGoesOn) {
  std::ofstream(fs::path(folder_) / "file") << "x";
  host_.path = (fs::path(folder_) / "file" / "config.daq").string();
  host_.answers = {kAnswerYes, kAnswerYes};
  LogCapture log;
  RunHardwareTypeCommand(host_, 1194);
  EXPECT_EQ(daq_.vendor, static_cast<uint32_t>(VENDOR_REMOTE));
  EXPECT_EQ(host_.downloads, 1);
}

TEST_F(VendorSwitch, LeavingRemoteReloadsTheFileAndOverwritesItsVendor) {
  AddHardwareChannel();
  SaveLocal(VENDOR_NIDAQMX, 77);
  daq_.vendor = VENDOR_REMOTE;
  daq_.cycles = 12;
  RunHardwareTypeCommand(host_, 1193);
  EXPECT_EQ(daq_.cycles, 77u);
  EXPECT_EQ(daq_.vendor, static_cast<uint32_t>(VENDOR_SIMULATED));
  EXPECT_EQ(host_.remoteOption, 0);
  EXPECT_EQ(host_.engineLoads, 1);
  EXPECT_TRUE(host_.boxes.empty());
}

TEST_F(VendorSwitch, FailedReloadShowsItsBoxAndSwitchesAllTheSame) {
  daq_.vendor = VENDOR_REMOTE;
  daq_.cycles = 12;
  LogCapture log;
  RunHardwareTypeCommand(host_, 1192);  // no file at the path
  EXPECT_EQ(host_.boxes, (std::vector<std::string>{kReloadFailedMessage}));
  EXPECT_EQ(host_.styles[0], kBoxError);
  EXPECT_EQ(daq_.vendor, static_cast<uint32_t>(VENDOR_NIDAQMX));
  EXPECT_EQ(daq_.cycles, 12u);
}

TEST_F(VendorSwitch, NationalInstrumentsWithoutItsLibraryQuietlyStaysSimulated) {
  daq_.nidaqmx_loaded = 0;
  RunHardwareTypeCommand(host_, 1192);
  EXPECT_EQ(daq_.vendor, static_cast<uint32_t>(VENDOR_SIMULATED));
  EXPECT_TRUE(host_.boxes.empty());
  EXPECT_EQ(daq_.ak_restart_request.load(), 1);
}

TEST_F(VendorSwitch, NationalInstrumentsWithItsLibrary) {
  RunHardwareTypeCommand(host_, 1192);
  EXPECT_EQ(daq_.vendor, static_cast<uint32_t>(VENDOR_NIDAQMX));
  EXPECT_EQ(host_.engineLoads, 0);
}

TEST_F(VendorSwitch, VirtualEngineLoadedOnlyWhenNeededAndMissing) {
  daq_.simulate_real_daq = 1;
  RunHardwareTypeCommand(host_, 1192);
  EXPECT_EQ(host_.engineLoads, 1);  // used during real acquisition
  FileData engine{};
  daq_.virtual_engine.file = &engine;
  RunHardwareTypeCommand(host_, 1193);
  EXPECT_EQ(host_.engineLoads, 1);  // one is loaded
  daq_.virtual_engine.file = nullptr;
}

TEST_F(VendorSwitch, WithoutXCPSlaveNoRefreshButTheSwitchHappens) {
  host_.xcpRunning = false;
  RunHardwareTypeCommand(host_, 1192);
  EXPECT_EQ(daq_.vendor, static_cast<uint32_t>(VENDOR_NIDAQMX));
  EXPECT_EQ(daq_.xcp_refresh_request.load(), 0);
  EXPECT_EQ(daq_.ak_restart_request.load(), 1);
}

TEST_F(VendorSwitch, PausedSlaveIsRefreshed) {
  RunHardwareTypeCommand(host_, 1193);
  EXPECT_EQ(host_.pauses, 1);
  EXPECT_EQ(daq_.xcp_refresh_request.load(), 1);
  EXPECT_EQ(daq_.xcp_resume_request.load(), 0);
}

struct IdleCase {
  const char* name;
  uint32_t status;
  int id;
  bool withDAQ;
};

class VendorSwitchRefused : public VendorSwitch, public ::testing::WithParamInterface<IdleCase> {};

TEST_P(VendorSwitchRefused, ChangesNothing) {
  const IdleCase& c = GetParam();
  daq_.daq_status.store(c.status);
  if (!c.withDAQ) host_.daq = nullptr;
  LogCapture log;
  RunHardwareTypeCommand(host_, c.id);
  EXPECT_EQ(daq_.vendor, static_cast<uint32_t>(VENDOR_SIMULATED));
  EXPECT_EQ(host_.pauses + host_.downloads + host_.engineLoads, 0);
  EXPECT_TRUE(host_.boxes.empty());
  EXPECT_EQ(daq_.ak_restart_request.load() + daq_.xcp_refresh_request.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(States, VendorSwitchRefused,
                         ::testing::Values(IdleCase{"Running", DAQ_RUNNING, 1192, true},
                                           IdleCase{"RunningRemote", DAQ_RUNNING, 1194, true},
                                           IdleCase{"Starting", DAQ_STARTING, 1194, true},
                                           IdleCase{"Finishing", DAQ_FINISHING, 1192, true},
                                           IdleCase{"NoDAQ", DAQ_OFFLINE, 1192, false},
                                           IdleCase{"CodeWithoutBackEnd", DAQ_OFFLINE, 1186, true},
                                           IdleCase{"LastOfBlock", DAQ_OFFLINE, 1195, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VendorSwitch, IdsOutsideTheBlockAreNotTheSwitch) {
  EXPECT_FALSE(RunHardwareTypeCommand(host_, 1185));
  EXPECT_FALSE(RunHardwareTypeCommand(host_, 1196));
  EXPECT_EQ(host_.pauses, 0);
}

}  // namespace
