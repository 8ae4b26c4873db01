// The XCP slave on loopback UDP against a master made of scapy's XCP layer
// (tests/support/xcp_scapy_master.py): CONNECT, GET_STATUS, GET_DAQ_PROCESSOR_INFO, a DAQ list of
// one value started with START_STOP_SYNCH, its DAQ packets, DISCONNECT. Skipped only when the
// Debian interpreter has no scapy module.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "comms/xcp_slave.h"
#include "tests/comms/xcp_fixture.h"
#include "tests/support/build_paths.h"

extern char** environ;

namespace {

constexpr int kScapyMissing = 77;

// Runs the master with `arguments` and returns what it printed; `status` its exit status.
std::string RunMaster(const std::vector<std::string>& arguments, int* status) {
  std::vector<std::string> words = {"/usr/bin/python3",
                                    std::string(KORDAL_SOURCE_DIR) + "/tests/support/xcp_scapy_master.py"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return "no pipe";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
  pid_t pid = -1;
  const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_ends[1]);
  std::string output;
  char buffer[1024];
  ssize_t got;
  while (failed == 0 && (got = read(pipe_ends[0], buffer, sizeof buffer)) > 0) output.append(buffer, std::size_t(got));
  close(pipe_ends[0]);
  int wait_status = 0;
  if (failed == 0) waitpid(pid, &wait_status, 0);
  *status = failed != 0 ? -1 : WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  return output;
}

class XCPScapyMaster : public XCPSlaveTest {
 protected:
  void SetUp() override {
    XCPSlaveTest::SetUp();
    UseLoopbackUdpSlave(daq_);
  }
  void TearDown() override {
    kordal::comms::SetXCPBindAddress("");
    XCPSlaveTest::TearDown();
  }
};

TEST_F(XCPScapyMaster, ConnectsReadsTheSlaveRunsADaqListAndDisconnects) {
  int probe = -1;
  RunMaster({"probe"}, &probe);
  ASSERT_NE(probe, kScapyMissing) << "python3-scapy is not installed for /usr/bin/python3: scripts/setup installs it";

  kordal::comms::XCPSlave slave(&daq_, LoopbackSlaveSeams());
  slave.Start();
  slave.Pass(false);
  ASSERT_EQ(daq_.xcp_state.load(), uint32_t(kordal::comms::kXCPStateRunning));
  const uint16_t port = slave.Port();
  std::atomic<bool> stop{false};
  // The slave's passes run beside the master, as on the XCP thread (offline: the 10 ms event
  // sends the cycle the main window shows).
  std::thread passes([&] {
    while (!stop.load()) slave.Pass(false);
  });
  char address[16];
  std::snprintf(address, sizeof address, "%x", SpeedAddress());
  int status = -1;
  const std::string output = RunMaster({std::to_string(port), address}, &status);
  stop = true;
  passes.join();
  EXPECT_EQ(status, 0) << output;
  EXPECT_EQ(output,
            "connect max_cto=32 max_dto=1468 byte_order=0\n"
            "status session=0\n"
            "processor max_event_channel=" + std::to_string(kCylinders + 5) + "\n"
            "daq list started\n"
            "daq packets pid=[0] length=[9]\n"  // PID, the 4-byte time stamp, the value
            "disconnected\n");
  EXPECT_EQ(daq_.xcp.connected.load(), 0u);
}

}  // namespace
