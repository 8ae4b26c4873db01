// The running program's XCP slave: paused, set to UDP on a free port and restarted as the
// configuration commands do, it answers a master on loopback; what it logs is in the
// program's log.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/main_frame.h"
#include "comms/socket.h"
#include "comms/xcp_slave.h"
#include "tests/app/gui/gui_support.h"
#include "tests/app_program/program_fixture.h"
#include "util/program_log.h"

namespace {

using namespace kordal::test;
using Bytes = std::vector<uint8_t>;
using kordal::comms::TcpListener;
using kordal::comms::TcpSocket;
using kordal::comms::UdpSocket;

class XCPSlaveProgramTest : public SimulatedProgramTest {
 protected:
  void SetUp() override {
    StartupGuiTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(StartSimulatedRun());
  }
  bool WaitForState(uint32_t state) {
    return RunEventLoopUntil([&] { return daq_->xcp_state.load() == state; }, 20000);
  }
};

TEST_F(XCPSlaveProgramTest, AMasterOnUDPConnectsAfterTheTransportWasChanged) {
  std::string error;
  uint16_t port = 0;
  {
    auto probe = UdpSocket::Bind("127.0.0.1", 0, &error);
    ASSERT_TRUE(probe) << error;
    port = probe->Port();
  }
  ASSERT_TRUE(WaitForState(kordal::comms::kXCPStateRunning));
  daq_->xcp_pause_request = 1;
  ASSERT_TRUE(WaitForState(kordal::comms::kXCPStatePaused));
  daq_->xcp_transport = XCP_TRANSPORT_UDP;
  daq_->xcp_port = port;
  daq_->xcp_restart_request = 1;
  ASSERT_TRUE(RunEventLoopUntil([&] { return daq_->xcp.udpSocket.load() != nullptr; }, 20000));
  auto master = UdpSocket::Bind("127.0.0.1", 0, &error);
  ASSERT_TRUE(master) << error;
  const Bytes connect{0x02, 0x00, 0x00, 0x00, 0xFF, 0x00};
  Bytes reply;
  ASSERT_TRUE(RunEventLoopUntil(
      [&] {
        master->SendTo(0x7F000001u, port, connect.data(), connect.size());
        uint8_t buffer[64];
        const long got = master->ReceiveFrom(buffer, sizeof buffer, 50, nullptr, nullptr);
        if (got > 4) reply.assign(buffer + 4, buffer + got);
        return got > 4;
      },
      20000));
  EXPECT_EQ(reply, (Bytes{0xFF, 0x04, 0x80, 0x20, 0xBC, 0x05, 0x01, 0x01}));
  EXPECT_EQ(daq_->xcp.connected.load(), 1u);
}

// The program's standard error, where its log goes, in a file while it lives.
class StandardErrorInFile {
 public:
  explicit StandardErrorInFile(const fs::path& path) : path_(path), saved_(dup(STDERR_FILENO)) {
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    dup2(file, STDERR_FILENO);
    close(file);
  }
  ~StandardErrorInFile() {
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  std::string Text() const {
    std::ifstream in(path_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  fs::path path_;
  int saved_;
};

// A master the allow list does not name is refused on the XCP thread: the line it logs is in
// the program's log (its standard error), not only in a test's capture of the reports.
TEST_F(StartupGuiTest, AnXCPMasterTheAllowListRefusesIsNamedInTheProgramsLog) {
  fs::create_directories(fs::path(registry_).parent_path());
  std::ofstream(registry_) << "[Network]\nXCPAllowList=127.0.0.2\n";
  StandardErrorInFile program_log(home_ / "stderr.txt");
  auto* app = new TestApp;
  app->headless = true;
  ASSERT_TRUE(Start(app));
  DAQStructure* daq = app->mainFrame->GetDAQ();
  ASSERT_NE(daq, nullptr);
  std::string error;
  uint16_t port = 0;
  {
    auto probe = TcpListener::Bind("127.0.0.1", 0, &error);
    ASSERT_TRUE(probe) << error;
    port = probe->Port();
  }
  ASSERT_TRUE(RunEventLoopUntil([&] { return daq->xcp_state.load() == kordal::comms::kXCPStateRunning; }, 20000));
  ASSERT_TRUE(app->mainFrame->Runs().PauseXCPThread());
  daq->xcp_transport = XCP_TRANSPORT_TCP;
  daq->xcp_port = port;
  daq->xcp_restart_request = 1;
  const std::string refused = "XCP: master at 127.0.0.1:";
  const std::string reason = "refused: the address is not in Network/XCPAllowList";
  std::string text;
  bool found = false;
  // A refused client is closed at once; until the slave listens again a connect fails at once.
  for (int attempt = 0; attempt < 100 && !found; ++attempt) {
    RunEventLoopFor(50);
    if (auto master = TcpSocket::Connect("127.0.0.1", port, 500, &error)) {
      uint8_t byte = 0;
      master->ReadSome(&byte, 1, 500);
    }
    kordal::log::ProcessLog().Flush();
    text = program_log.Text();
    found = text.find(refused) != std::string::npos && text.find(reason) != std::string::npos;
  }
  MainFrame* frame = app->mainFrame;
  app->CallAfter([frame] { frame->Close(); });
  app->OnRun();
  app->OnExit();
  wxEntryCleanup();
  EXPECT_TRUE(found) << "the program's standard error:\n" << text;
}

}  // namespace
