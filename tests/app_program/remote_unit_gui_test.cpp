// The running program controlling a remote unit: the program's own AK server over a second
// DAQStructure on loopback. Switched to the remote unit, the program's remote-unit thread
// connects to the options' address, the unit's running state reaches the run buttons, and
// UpdateRemote on the GUI thread leaves the unit's configuration file equal to remote.daq.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "app/shared/app_options.h"
#include "app/startup/kordal_rt.h"
#include "app/main_frame.h"
#include "app/run/run_control.h"
#include "daq/daq_file.h"
#include "tests/app/gui/gui_support.h"
#include "tests/app_program/program_fixture.h"
#include "tests/support/remote_unit.h"

namespace {

using namespace kordal::test;

std::vector<char> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

class RemoteUnitProgramTest : public SimulatedProgramTest {
 protected:
  void SetUp() override {
    SimulatedProgramTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(StartSimulatedRun());
  }
  void TearDown() override {
    if (daq_) daq_->vendor = VENDOR_SIMULATED;
    SimulatedProgramTest::TearDown();
    FreeDAQConfig(&unit_);
  }
  std::string Path(const char* name) const { return (home_ / name).string(); }

  DAQStructure unit_;
};

TEST_F(RemoteUnitProgramTest, TheUnitsRunReachesTheButtonsAndAnUpdateReachesTheUnit) {
  // The unit starts as a copy of the program's set-up and is running.
  const std::string copy = Path("unit_start.daq");
  ASSERT_TRUE(SaveDAQConfig(daq_, copy, kordal::daq::kDAQFileVersion));
  ASSERT_TRUE(LoadDAQConfig(&unit_, copy, kordal::daq::kDAQFileVersion));
  unit_.vendor = VENDOR_SIMULATED;
  unit_.ak_protocol = 2;
  unit_.daq_status = DAQ_RUNNING;
  kordal::comms::AKServerContext context;
  context.settings.config_path = Path("unit_config.daq");
  context.settings.remote_path = Path("unit_remote.daq");
  ServedUnit unit(&unit_, context);
  AppOptions* options = GetAppOptions();
  ASSERT_NE(options, nullptr);
  options->SetRemoteAddress("127.0.0.1");
  options->remotePort = unit.port();
  frame_->Runs().SetRunButtons(kRunOffline);
  daq_->vendor = VENDOR_REMOTE;

  ASSERT_TRUE(RunEventLoopUntil([&] { return frame_->Runs().GetGuiRunState() == kRunOnline; }, 30000));
  EXPECT_EQ(daq_->remote_state.load(), 3u);
  // The configuration download that followed the connection has been served.
  ASSERT_TRUE(RunEventLoopUntil([&] { return daq_->remote_download_config.load() == 0; }, 20000));

  const auto before = std::chrono::steady_clock::now();
  kordal::app::UpdateRemoteConfig(daq_, kordal::app::SleepFor);
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10));
  EXPECT_EQ(daq_->remote_upload_config.load(), 0);
  const std::vector<char> sent = ReadAll(app_->remoteConfigPath.utf8_string());
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(ReadAll(context.settings.config_path), sent);
}

}  // namespace
