// The remote-unit thread's passes against a scripted unit on loopback, on a clock the test
// moves: what each pass sends, which requests it takes, and when it tells the main window.
#include "comms/remote_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "comms/remote_blocks.h"
#include "comms/socket.h"
#include "analysis/filedata.h"
#include "diagram/data_source.h"
#include "tests/support/ak_peer.h"
#include "tests/support/eventually.h"
#include "tests/support/remote_unit.h"

namespace {

using namespace kordal::comms;
using kordal::test::FrameBytes;
using kordal::test::Joined;
using kordal::test::ScriptedUnit;
using kordal::test::U32Bytes;
using kordal::test::WriteAKReply;
using kordal::test::WriteBytes;
using Commands = std::vector<std::string>;

// The table's verdicts: the run state each unit state calls for, and the poll period.
TEST(RemotePollVerdict, EachUnitStateCallsForItsRunState) {
  const struct {
    uint32_t remote;
    int32_t run;
    bool recording, disagrees;
    uint32_t period;
  } cases[] = {
      {0, 4, false, false, 1000}, {0, 2, false, true, 1000}, {1, 4, true, false, 1000},  {7, 1, false, true, 1000},
      {2, 1, false, false, 100},  {2, 4, false, true, 100},  {3, 2, false, false, 100},  {3, 2, true, true, 100},
      {3, 4, false, true, 100},   {4, 3, false, false, 100}, {4, 2, false, true, 100},   {5, 2, true, false, 100},
      {5, 2, false, true, 100},   {5, 4, true, true, 100},
  };
  for (const auto& c : cases) {
    const RemotePollVerdict verdict = JudgeRemoteState(c.remote, c.run, c.recording);
    EXPECT_EQ(verdict.disagrees, c.disagrees) << c.remote << " " << c.run << " " << c.recording;
    EXPECT_EQ(verdict.period_ms, c.period) << c.remote;
  }
}

class RemoteThreadPasses : public ::testing::Test {
 protected:
  void SetUp() override {
    daq_.vendor = VENDOR_REMOTE;
    unit_.SetAnswer("AXST", [this](TcpSocket* c) {
      // After the status field the reply writes: twelve fields, then the unit's state.
      WriteAKReply(c, "AXST", 0, "0 0 0 0 0 0 0 0 0 0 0 0 " + std::to_string(unit_state_.load()));
    });
    // An empty hardware block and an empty configuration: nothing changes on the controller.
    unit_.SetAnswer("XHDW", [](TcpSocket* c) {
      WriteAKReply(c, "XHDW", 0);
      WriteBytes(c, U32Bytes({kBlockMarker, 0, 0}));
    });
    unit_.SetAnswer("XGET", [](TcpSocket* c) {
      WriteAKReply(c, "XGET", 0);
      WriteBytes(c, U32Bytes({kDownloadMarker, 0}));
    });
    control_ = std::make_unique<RemoteControl>(&daq_, Hooks(), Link(unit_.port()));
    control_->Start();
  }
  void TearDown() override {
    control_.reset();
    FreeDAQConfig(&daq_);
  }
  RemoteThreadHooks Hooks() {
    RemoteThreadHooks hooks;
    hooks.post_state_event = [this] { posts_.push_back(now_); };
    hooks.run_state = [this] { return run_state_; };
    return hooks;
  }
  // The clock: the steady clock moved on by the test's own passes and the client's pauses.
  RemoteLink Link(uint16_t port) {
    RemoteLink link;
    link.endpoint = [port] { return RemoteEndpoint{"127.0.0.1", port}; };
    link.clock = [this] { return now_; };
    link.sleep = [this](uint32_t ms) { now_ += ms; };
    link.reply_timeout_ms = 5000;
    link.block_timeout_ms = 5000;
    return link;
  }
  // One pass and the thread's 10 ms sleep; the commands the unit then had.
  Commands Pass() {
    control_->Pass();
    now_ += kRemotePassMs;
    return unit_.TakeCommands();
  }

  DAQStructure daq_;
  ScriptedUnit unit_;
  std::unique_ptr<RemoteControl> control_;
  std::atomic<uint32_t> unit_state_{1};
  uint64_t now_ = 5000;
  int32_t run_state_ = 4;
  std::vector<uint64_t> posts_;
};

TEST_F(RemoteThreadPasses, TheFirstPassConnectsFetchesTheHardwareAndPollsTheConfigurationFollows) {
  EXPECT_EQ(Pass(), (Commands{"AVER", "XHDW", "AXST"}));
  EXPECT_TRUE(control_->Connected());
  EXPECT_EQ(daq_.remote_hardware_request.load(), 0);
  EXPECT_EQ(daq_.remote_download_config.load(), 1);
  EXPECT_EQ(Pass(), (Commands{"AVER", "XGET"}));
  EXPECT_EQ(daq_.remote_download_config.load(), 0);
  EXPECT_EQ(unit_.connections(), 1);
  EXPECT_TRUE(posts_.empty());  // the unit is offline, as the window shows
}

TEST_F(RemoteThreadPasses, AnUpdateWithoutAConnectionStaysRaisedAndClosesTheNextOne) {
  daq_.update_remote_request = 1;
  Pass();
  EXPECT_EQ(daq_.update_remote_request.load(), 1);
  Pass();
  EXPECT_EQ(daq_.update_remote_request.load(), 0);
  // The connection was made again and both downloads asked for once more.
  EXPECT_EQ(unit_.connections(), 2);
  EXPECT_EQ(daq_.remote_download_config.load(), 1);
}

TEST_F(RemoteThreadPasses, StartAndStopRaisedTogetherGoOnTwoPasses) {
  Pass();
  Pass();
  daq_.remote_go_online_request = 1;
  daq_.remote_go_offline_request = 1;
  EXPECT_EQ(Pass(), (Commands{"SREM", "SMON"}));
  EXPECT_EQ(daq_.remote_go_offline_request.load(), 1);
  EXPECT_EQ(Pass(), (Commands{"SREM", "STBY"}));
  // The commands moved the next poll a second on.
  for (int i = 0; i < 90; ++i) EXPECT_EQ(Pass(), Commands{});
  now_ += 100;
  EXPECT_EQ(Pass(), Commands{"AXST"});
}

TEST_F(RemoteThreadPasses, AUnitRunningWhileTheWindowShowsOfflinePostsEveryPollUntilHandled) {
  unit_state_ = 3;
  Pass();
  Pass();
  const uint64_t start = now_;
  while (now_ < start + 1000) Pass();
  ASSERT_GE(posts_.size(), 9u);
  for (std::size_t i = 1; i < posts_.size(); ++i) EXPECT_LE(posts_[i] - posts_[i - 1], 110u);
  run_state_ = 2;  // the handler mirrored the unit
  const std::size_t handled = posts_.size();
  while (now_ < start + 2000) Pass();
  EXPECT_EQ(posts_.size(), handled);
  EXPECT_EQ(daq_.remote_state.load(), 3u);
}

TEST_F(RemoteThreadPasses, ATransferRaisedAgainWhileItRunsIsKept) {
  Pass();
  Pass();
  unit_.SetAnswer("XGET", [this](TcpSocket* c) {
    daq_.remote_download_config.store(1);  // raised again while the download runs
    WriteAKReply(c, "XGET", 0);
    WriteBytes(c, U32Bytes({kDownloadMarker, 0}));
  });
  daq_.remote_download_config = 1;
  EXPECT_EQ(Pass(), (Commands{"AVER", "XGET"}));
  EXPECT_EQ(daq_.remote_download_config.load(), 1);
  unit_.SetAnswer("XGET", [](TcpSocket* c) {
    WriteAKReply(c, "XGET", 0);
    WriteBytes(c, U32Bytes({kDownloadMarker, 0}));
  });
  EXPECT_EQ(Pass(), (Commands{"AVER", "XGET"}));
  EXPECT_EQ(daq_.remote_download_config.load(), 0);
}

TEST_F(RemoteThreadPasses, AnotherVendorClosesTheConnectionAndPostsNothing) {
  unit_state_ = 3;
  Pass();
  ASSERT_TRUE(control_->Connected());
  daq_.vendor = VENDOR_SIMULATED;
  const std::size_t posted = posts_.size();
  for (int i = 0; i < 50; ++i) EXPECT_EQ(Pass(), Commands{});
  EXPECT_FALSE(control_->Connected());
  EXPECT_EQ(posts_.size(), posted);
}

// No unit: the start is tried once with a connection of its own, and the next poll brings the
// run buttons back to offline.
TEST_F(RemoteThreadPasses, AnUnreachableUnitsStartIsTriedOnceAndTheButtonsGoBackToOffline) {
  control_ = std::make_unique<RemoteControl>(&daq_, Hooks(), Link(FreeLoopbackPort()));
  control_->Start();
  daq_.remote_state = 3;
  run_state_ = 1;  // the window shows starting
  daq_.remote_go_online_request = 1;
  const uint64_t start = now_;
  control_->Pass();
  EXPECT_EQ(daq_.remote_go_online_request.load(), 0);
  // The pass's connection, then the start's own: 10 s each.
  EXPECT_EQ(now_ - start, 2 * kRemoteTimeoutMs);
  EXPECT_TRUE(posts_.empty());
  now_ += kRemoteSlowPollMs + kRemotePassMs;
  control_->Pass();
  EXPECT_EQ(daq_.remote_state.load(), 0u);
  EXPECT_EQ(posts_.size(), 1u);
  EXPECT_EQ(daq_.remote_go_online_request.load(), 0);
}

// The thread against a unit that trickles its answer to a command, the thread's clock
// standing still: no deadline, floor or time-out comes, so only the stop can end the thread,
// and it does while the unit still trickles (for minutes more). How soon each wait sees the
// stop, within a second, is tested on the stream's clock (RemoteClientHeld); the bound here
// only tells a thread that heeds the stop from one that waits for the unit.
TEST(RemoteThreadStop, AStopEndsTheThreadWhileTheUnitTrickles) {
  const struct {
    const char* what;
    const char* command;
    std::vector<uint8_t> at_once, trickled;
    std::chrono::milliseconds gap;
  } cases[] = {
      {"AVER a byte every 9 s", "AVER", {}, FrameBytes("AVER 0 26.9.0.133"), std::chrono::seconds(9)},
      {"the hardware block", "XHDW", Joined({FrameBytes("XHDW 0"), U32Bytes({kBlockMarker, 1})}),
       std::vector<uint8_t>(kCANHardwareImageSize, 0), std::chrono::milliseconds(900)},
      {"the configuration block", "XGET", Joined({FrameBytes("XGET 0"), U32Bytes({kDownloadMarker, 4096})}),
       std::vector<uint8_t>(4096, 0), std::chrono::milliseconds(900)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::atomic<bool> released{false};
    std::atomic<int> trickled{0};
    ScriptedUnit unit;
    unit.SetAnswer("XHDW", [](TcpSocket* client) {
      WriteAKReply(client, "XHDW", 0);
      WriteBytes(client, U32Bytes({kBlockMarker, 0, 0}));
    });
    unit.SetAnswer(c.command, [&](TcpSocket* client) {
      WriteBytes(client, c.at_once);
      for (const uint8_t byte : c.trickled) {
        if (client->WriteFully(&byte, 1) != 1) return;
        ++trickled;
        for (auto waited = std::chrono::milliseconds(0); waited < c.gap && !released;
             waited += std::chrono::milliseconds(10))
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (released) break;
      }
      client->Close();
    });
    DAQStructure daq;
    daq.vendor = VENDOR_REMOTE;
    FileData file;
    DataSource source;
    source.file = &file;
    daq.daq_source = &source;
    std::mutex mutex;
    std::condition_variable condition;
    RemoteThread thread(&daq, &condition, &mutex);
    RemoteLink link;
    const uint16_t port = unit.port();
    link.endpoint = [port] { return RemoteEndpoint{"127.0.0.1", port}; };
    link.clock = [] { return uint64_t(5000); };
    thread.Connect({}, link);
    ASSERT_TRUE(thread.Create());
    ASSERT_TRUE(thread.Run());
    ASSERT_TRUE(Eventually([&] { return trickled.load() >= 1; }));
    thread.Delete();
    EXPECT_TRUE(thread.WaitForEnd(std::chrono::seconds(10)));
    EXPECT_LT(std::size_t(trickled.load()), c.trickled.size()) << "the unit was still trickling";
    // A thread that missed the stop ends once the unit lets go and closes, before the record goes.
    released = true;
    EXPECT_TRUE(thread.WaitForEnd(std::chrono::seconds(30)));
    daq.daq_source = nullptr;
    FreeDAQConfig(&daq);
  }
}

}  // namespace
