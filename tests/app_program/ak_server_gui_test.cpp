// The running program's AK server: the AK thread that start-up creates binds the registry's
// address once the AK protocol is switched on, and a test bed connected over loopback TCP takes
// remote control, starts the simulated engine through the main window's go-online request,
// reads the state and stops it again.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/main_frame.h"
#include "comms/ak_server.h"
#include "comms/ak_server_settings.h"
#include "comms/ak_thread.h"
#include "tests/app/gui/gui_support.h"
#include "tests/app_program/program_fixture.h"
#include "tests/support/ak_peer.h"

namespace {

using namespace kordal::test;

// Waits up to 30 s on the calling (worker) thread for a word the program's threads change.
template <typename Condition>
bool WaitOnWorker(Condition condition) {
  for (int i = 0; i < 3000 && !condition(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return condition();
}

TEST_F(StartupGuiTest, AnAKTestBedTakesControlAndRunsTheEngineThroughTheProgram) {
  fs::create_directories(fs::path(registry_).parent_path());
  StoreSetting(kordal::comms::kAKBindAddressSetting, "127.0.0.1");
  auto* app = new TestApp;
  ASSERT_TRUE(Start(app));
  MainFrame* frame = app->mainFrame;
  DAQStructure* daq = frame->GetDAQ();
  ASSERT_NE(daq, nullptr);
  const kordal::comms::AKServerSettings settings = kordal::comms::CurrentAKServerSettings();
  EXPECT_EQ(settings.bind_address, "127.0.0.1");
  EXPECT_EQ(settings.config_path, app->daqConfigPath.utf8_string());
  EXPECT_EQ(settings.remote_path, app->remoteConfigPath.utf8_string());
  kordal::comms::AKThread* thread = frame->Runs().GetResidentThreads().akThread.get();
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(daq->ak_server_state.load(), 1u) << "the default protocol is disabled";
  ASSERT_TRUE(PrepareSimulatedRun(daq));

  // What the advanced settings do when the protocol changes.
  const uint16_t port = FreeLoopbackPort();
  {
    std::lock_guard lock(daq->config_mutex);  // the AK thread reads them under it
    daq->ak_port = port;
    daq->ak_protocol = 2;
  }
  daq->ak_restart_request = 1;
  ASSERT_TRUE(RunEventLoopUntil([&] { return thread->ListeningPort() == port; }, 20000));

  std::vector<std::string> replies;
  std::atomic<bool> done{false};
  std::string peer;
  std::thread testbed([&] {
    std::string error;
    auto link = kordal::comms::TcpSocket::Connect("127.0.0.1", port, 5000, &error);
    if (link) {
      replies.push_back(AskOverAK(link.get(), "SREM"));
      replies.push_back(AskOverAK(link.get(), "SMON"));
      WaitOnWorker([&] { return daq->daq_sub_state.load() == ACQUIRING; });
      peer = kordal::comms::AKPeerAddress(daq);
      replies.push_back(AskOverAK(link.get(), "ASTZ"));
      replies.push_back(AskOverAK(link.get(), "STBY"));
      WaitOnWorker([&] { return daq->daq_status.load() == DAQ_OFFLINE; });
      replies.push_back(AskOverAK(link.get(), "ASTZ"));
    }
    done = true;
  });
  const bool finished = RunEventLoopUntil([&] { return done.load(); }, 90000);
  testbed.join();
  ASSERT_TRUE(finished);
  EXPECT_EQ(replies, (std::vector<std::string>{"SREM 0", "SMON 0", "ASTZ 0 SREM SMON", "STBY 0", "ASTZ 0 SREM STOP"}));
  EXPECT_EQ(peer, "127.0.0.1");
  EXPECT_GT(daq->run_cycle_count.load(), 0u);
  // The client has gone: remote control ends with it.
  EXPECT_TRUE(RunEventLoopUntil([&] { return daq->ak_control.load() == 0 && daq->ak_server_state == 2; }, 20000));
  Finish(app);
}

}  // namespace
