// AK over CAN: request and reply bytes as the test bed sees them, the run requests posted to
// the main window's hooks, and command 8's wait for the run on an injected sleep.
#include "can/ak_over_can.h"

#include <gtest/gtest.h>

#include <vector>

#include "daq/run_requests.h"
#include "util/version.h"

namespace {

using Bytes = std::vector<uint8_t>;
using kordal::can::AKOverCANState;
using kordal::can::AKOverCANWait;
using kordal::can::ProcessAKOverCAN;
using kordal::daq::RunRequest;

class AKOverCANTest : public ::testing::Test {
 protected:
  void SetUp() override {
    daq_.cycles = 100;
    daq_.config_busy = 0;
    kordal::daq::RunRequestHooks hooks;
    hooks.post = [this](RunRequest request) {
      posted_.push_back(request);
      return true;
    };
    kordal::daq::SetRunRequestHooks(hooks);
  }
  void TearDown() override { kordal::daq::SetRunRequestHooks({}); }

  Bytes Ask(Bytes request) {
    request.resize(64, 0);
    uint8_t reply[64];
    uint32_t length = 99;
    EXPECT_TRUE(ProcessAKOverCAN(&daq_, request.data(), reply, &length, state_, wait_));
    for (uint32_t i = length; i < 64; ++i) EXPECT_EQ(reply[i], 0) << "byte " << i;
    return Bytes(reply, reply + length);
  }
  void Remote() { ASSERT_EQ(Ask({5}), (Bytes{5, 0})); }

  DAQStructure daq_;
  AKOverCANState state_;
  AKOverCANWait wait_;
  std::vector<RunRequest> posted_;
};

TEST_F(AKOverCANTest, TheErrorCounterRunsFromOneToTenThenFromTwo) {
  EXPECT_EQ(Ask({4}), (Bytes{4, 0, 0}));
  for (uint8_t n = 1; n <= 10; ++n) EXPECT_EQ(Ask({13}), (Bytes{13, n, 4})) << int(n);
  EXPECT_EQ(Ask({0}), (Bytes{0, 2, 4}));
  EXPECT_EQ(Ask({7}), (Bytes{7, 3, 2}));
  EXPECT_EQ(Ask({4}), (Bytes{4, 3, 2}));
  EXPECT_EQ(Ask({4}), (Bytes{4, 0, 0}));
  EXPECT_EQ(Ask({0x80}), (Bytes{0x80, 1, 4}));
}

TEST_F(AKOverCANTest, Commands) {
  const struct {
    const char* state;  // "" manual offline, "remote", "running", "recording"
    Bytes request, reply;
    std::vector<RunRequest> posted;
    int recording_after = -1;  // the recording flag after the command; -1: as before
  } cases[] = {
      {"", {2}, {2, 0, 0, 1}, {}},
      {"", {3}, {3, 0, 26, 9, 0, 0, 133, 0}, {}},
      {"", {12, 9, 9}, {12, 0}, {}},
      {"", {1}, {1, 1, 2}, {}},
      {"", {7}, {7, 1, 2}, {}},
      {"", {9}, {9, 1, 2}, {}},
      {"", {10}, {10, 1, 2}, {}},
      {"", {11, 10, 0, 0, 0}, {11, 1, 2}, {}},
      {"remote", {2}, {2, 0, 1, 1}, {}},
      {"remote", {7}, {7, 0}, {RunRequest::kGoOnline}},
      {"remote", {9}, {9, 1, 4}, {}},
      {"remote", {10}, {10, 1, 4}, {}},
      {"remote", {11, 0, 0, 0, 0}, {11, 1, 4}, {}},
      {"remote", {11, 101, 0, 0, 0}, {11, 1, 4}, {}},
      {"remote", {11, 100, 0, 0, 0}, {11, 0}, {}},
      {"running", {1}, {1, 1, 1}, {}},
      {"running", {2}, {2, 0, 1, 4}, {}},
      {"running", {7}, {7, 1, 3}, {}},
      {"running", {9}, {9, 0}, {RunRequest::kGoOffline}},
      {"recording", {1}, {1, 0, 0x39, 0x30, 0, 0}, {}},
      {"recording", {2}, {2, 0, 1, 3}, {}},
      {"recording", {8}, {8, 1, 3}, {}},
      {"recording", {9}, {9, 1, 3}, {}},
      // The recording ends as after the record button: its flag drops, nothing is posted.
      {"recording", {10}, {10, 0}, {}, 0},
      {"recording", {11, 5, 0, 0, 0}, {11, 1, 3}, {}},
  };
  for (const auto& c : cases) {
    const std::string state = c.state;
    daq_.ak_control = state.empty() ? 0 : 1;
    daq_.daq_status = state == "running" || state == "recording" ? DAQ_RUNNING : DAQ_OFFLINE;
    daq_.recording_active = state == "recording" ? 1 : 0;
    daq_.recorded_cycles = 12345;
    state_ = {};
    posted_.clear();
    EXPECT_EQ(Ask(c.request), c.reply) << state << " command " << int(c.request[0]);
    EXPECT_EQ(posted_, c.posted) << state << " command " << int(c.request[0]);
    const int recording_before = state == "recording" ? 1 : 0;
    EXPECT_EQ(daq_.recording_active.load(), c.recording_after >= 0 ? c.recording_after : recording_before)
        << state << " command " << int(c.request[0]);
  }
  daq_.ak_control = 1;
  daq_.recording_active = 0;
  ASSERT_EQ(Ask({11, 0x10, 0, 0, 0}), (Bytes{11, 0}));
  EXPECT_EQ(daq_.stats_cycles, 0x10u);
}

TEST_F(AKOverCANTest, RemoteAndManualModeSetTheRemoteWords) {
  Remote();
  EXPECT_EQ(daq_.ak_control.load(), 1u);
  EXPECT_EQ(daq_.ak_remote_mode.load(), 1u);
  EXPECT_EQ(Ask({6}), (Bytes{6, 0}));
  EXPECT_EQ(Ask({6}), (Bytes{6, 0}));
  EXPECT_EQ(daq_.ak_control.load(), 0u);
  EXPECT_EQ(daq_.ak_remote_mode.load(), 0u);
}

TEST_F(AKOverCANTest, ABusyConfigurationRefusesTheRunCommands) {
  Remote();
  daq_.config_busy = 1;
  EXPECT_EQ(Ask({7}), (Bytes{7, 1, 3}));
  EXPECT_EQ(Ask({8}), (Bytes{8, 2, 3}));
  EXPECT_TRUE(posted_.empty());
}

TEST_F(AKOverCANTest, StartRecordingGoesOnlineAndWaitsForTheRun) {
  Remote();
  uint32_t slept = 0;
  wait_.sleep = [&](uint32_t ms) {
    slept += ms;
    if (slept == 300) daq_.daq_status = DAQ_RUNNING;
  };
  EXPECT_EQ(Ask({8}), (Bytes{8, 0}));
  EXPECT_EQ(slept, 300u);
  EXPECT_EQ(posted_, (std::vector<RunRequest>{RunRequest::kGoOnline, RunRequest::kStartRecording}));
  EXPECT_EQ(daq_.recording_started_by_host.load(), 1u);
}

TEST_F(AKOverCANTest, StartRecordingGivesUpAfterFiveSecondsWithoutARun) {
  Remote();
  uint32_t slept = 0;
  wait_.sleep = [&](uint32_t ms) { slept += ms; };
  EXPECT_EQ(Ask({8}), (Bytes{8, 1, 2}));
  EXPECT_EQ(slept, 5000u);
  EXPECT_EQ(posted_, (std::vector<RunRequest>{RunRequest::kGoOnline}));
  EXPECT_EQ(daq_.recording_started_by_host.load(), 0u);
  EXPECT_EQ(Ask({4}), (Bytes{4, 1, 2}));
}

TEST_F(AKOverCANTest, ARequestThatCannotReachTheMainWindowIsRefused) {
  kordal::daq::SetRunRequestHooks({});
  Remote();
  EXPECT_EQ(Ask({7}), (Bytes{7, 1, 2}));
}

}  // namespace
