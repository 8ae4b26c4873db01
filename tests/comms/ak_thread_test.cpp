// The AK server thread on loopback TCP: no server while disabled or controlling a remote
// unit, the restart request, one client at a time, the end of remote control with the
// client's connection, and the allow list.
#include "comms/ak_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "comms/ak_server_settings.h"
#include "comms/socket.h"
#include "daq/daq_structure.h"
#include "support/log_capture.h"
#include "tests/support/ak_peer.h"
#include "tests/support/eventually.h"
#include "tests/support/trickling_peer.h"

namespace {

using kordal::comms::AKThread;
using kordal::comms::TcpSocket;

class AKServerThread : public ::testing::Test {
 protected:
  void SetUp() override {
    kordal::comms::SetAKServerSettings({"127.0.0.1", "", "", ""});
    daq_.ak_protocol = 2;
    daq_.ak_port = FreeLoopbackPort();
    daq_.vendor = VENDOR_SIMULATED;
  }
  void TearDown() override {
    if (thread_) {
      thread_->Delete();
      EXPECT_TRUE(thread_->WaitForEnd(std::chrono::seconds(20)));
      thread_.reset();
    }
    kordal::comms::SetAKServerSettings({});
    FreeDAQConfig(&daq_);
  }
  void StartThread(AKThread::Clock clock = {}) {
    thread_ = std::make_unique<AKThread>(&daq_, &condition_, &mutex_, std::move(clock));
    ASSERT_TRUE(thread_->Create());
    ASSERT_TRUE(thread_->Run());
  }
  std::unique_ptr<TcpSocket> Connect() {
    std::string error;
    auto socket = TcpSocket::Connect("127.0.0.1", thread_->ListeningPort(), 5000, &error);
    EXPECT_NE(socket, nullptr) << error;
    return socket;
  }

  DAQStructure daq_;
  std::mutex mutex_;
  std::condition_variable condition_;
  // An injected clock outlives the thread that reads it, which ends in TearDown.
  std::atomic<uint64_t> now_{1000000};
  std::unique_ptr<AKThread> thread_;
};

TEST_F(AKServerThread, NoServerWhileDisabledOrControllingARemoteUnit) {
  struct Case {
    int32_t protocol;
    uint32_t vendor;
  };
  for (const Case& c : std::vector<Case>{{1, VENDOR_SIMULATED}, {2, VENDOR_REMOTE}, {4, VENDOR_REMOTE}}) {
    SCOPED_TRACE(c.protocol);
    daq_.ak_protocol = c.protocol;
    daq_.vendor = c.vendor;
    daq_.ak_server_state = 0;
    StartThread();
    ASSERT_TRUE(Eventually([&] { return daq_.state_ak.load() == THREAD_RUNNING && daq_.ak_server_state == 1; }));
    EXPECT_EQ(thread_->ListeningPort(), 0);
    std::string error;
    EXPECT_EQ(TcpSocket::Connect("127.0.0.1", uint16_t(daq_.ak_port), 2000, &error), nullptr);
    // Taken and cleared while the server is off too.
    daq_.ak_restart_request = 1;
    EXPECT_TRUE(Eventually([&] { return daq_.ak_restart_request.load() == 0; }));
    thread_->Delete();
    ASSERT_TRUE(thread_->WaitForEnd(std::chrono::seconds(20)));
    EXPECT_EQ(daq_.state_ak.load(), uint32_t(THREAD_DONE));
    thread_.reset();
  }
}

TEST_F(AKServerThread, ANewPortIsListenedOnAfterTheRestartAndTheClientStays) {
  StartThread();
  ASSERT_TRUE(Eventually([&] { return daq_.ak_server_state == 2; }));
  EXPECT_EQ(thread_->ListeningPort(), daq_.ak_port);
  auto client = Connect();
  ASSERT_NE(client, nullptr);
  EXPECT_EQ(AskOverAK(client.get(), "SREM"), "SREM 0");
  EXPECT_EQ(daq_.ak_server_state.load(), 3u);
  EXPECT_EQ(kordal::comms::AKPeerAddress(&daq_), "127.0.0.1");
  EXPECT_NE(daq_.ak_peer_port.load(), 0u);

  const uint16_t old_port = uint16_t(daq_.ak_port);
  daq_.ak_port = FreeLoopbackPort();
  daq_.ak_restart_request = 1;
  ASSERT_TRUE(Eventually([&] { return thread_->ListeningPort() == daq_.ak_port; }));
  EXPECT_EQ(daq_.ak_restart_request.load(), 0);
  std::string error;
  EXPECT_EQ(TcpSocket::Connect("127.0.0.1", old_port, 2000, &error), nullptr) << "the old port is closed";
  EXPECT_EQ(AskOverAK(client.get(), "AIDN"), "AIDN 0 KORDALRT") << "the client is still served";
  EXPECT_EQ(daq_.ak_server_state.load(), 3u);
  EXPECT_EQ(daq_.ak_control.load(), 1u);
}

TEST_F(AKServerThread, ADisconnectEndsRemoteControlAndTheNextClientWaitsForIt) {
  StartThread();
  ASSERT_TRUE(Eventually([&] { return daq_.ak_server_state == 2; }));
  auto first = Connect();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(AskOverAK(first.get(), "SREM"), "SREM 0");
  const uint32_t first_port = daq_.ak_peer_port.load();

  // The second client (the Python one) is not served while the first is connected.
  AkPeer second;
  ASSERT_TRUE(second.Connect(thread_->ListeningPort(), {"ask:ASTZ"}));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(AskOverAK(first.get(), "AIDN"), "AIDN 0 KORDALRT");
  EXPECT_EQ(daq_.ak_peer_port.load(), first_port);

  LogCapture log;
  first.reset();
  int status = -1;
  // Remote control ended with the first connection: the second one sees SMAN.
  EXPECT_EQ(second.Finish(&status), "reply ASTZ 0 SMAN STOP\n");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(daq_.ak_control.load(), 0u);
  EXPECT_EQ(daq_.ak_remote_mode.load(), 0u);
  EXPECT_TRUE(log.Contains("Connection from 127.0.0.1:" + std::to_string(first_port) + " disconnected"));
  EXPECT_TRUE(Eventually([&] { return daq_.ak_server_state == 2 && daq_.ak_peer_port.load() == 0; }));
  EXPECT_EQ(kordal::comms::AKPeerAddress(&daq_), "");
}

TEST_F(AKServerThread, APeerOutsideTheAllowListIsClosedAndLogged) {
  kordal::comms::SetAKServerSettings({"127.0.0.1", "192.0.2.7", "", ""});
  LogCapture log;
  StartThread();
  ASSERT_TRUE(Eventually([&] { return daq_.ak_server_state == 2; }));
  auto client = Connect();
  ASSERT_NE(client, nullptr);
  EXPECT_EQ(AskOverAK(client.get(), "AIDN"), "<none>");
  EXPECT_TRUE(Eventually([&] { return log.Contains("the address is not in Network/AKAllowList"); }));
  EXPECT_EQ(daq_.ak_server_state.load(), 2u);
  EXPECT_EQ(daq_.ak_peer_port.load(), 0u);
}

// A port another program holds is said once and shown; the thread tries it again slowly on
// its clock and listens on it once it is free, with no restart asked for.
TEST_F(AKServerThread, APortInUseIsSaidOnceAndTakenOnceFree) {
  std::string error;
  auto taken = kordal::comms::TcpListener::Bind("127.0.0.1", uint16_t(daq_.ak_port), &error);
  ASSERT_NE(taken, nullptr) << error;
  LogCapture log;
  StartThread([this] { return now_.load(); });
  ASSERT_TRUE(Eventually([&] { return daq_.ak_unbound_port.load() == int32_t(daq_.ak_port); }));
  EXPECT_EQ(daq_.ak_server_state.load(), 1u);
  EXPECT_EQ(thread_->ListeningPort(), 0);
  now_ += kordal::comms::kAKBindRetryMs;  // a try that fails again, and is not said again
  ASSERT_TRUE(Eventually([&] { return daq_.ak_unbound_port.load() == int32_t(daq_.ak_port); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  taken.reset();
  now_ += kordal::comms::kAKBindRetryMs;
  EXPECT_TRUE(Eventually([&] { return daq_.ak_server_state == 2 && thread_->ListeningPort() == daq_.ak_port; }));
  EXPECT_EQ(daq_.ak_unbound_port.load(), -1);
  EXPECT_EQ(daq_.ak_restart_request.load(), 0);
  size_t said = 0;
  for (const std::string& entry : log.Entries()) said += entry.rfind("AK server not created: ", 0) == 0 ? 1 : 0;
  EXPECT_EQ(said, 1u);
  EXPECT_TRUE(log.Contains("AK server created at 127.0.0.1:" + std::to_string(daq_.ak_port)));
}

// A client that trickles a request, a byte every 0.9 s, is dropped once the frame has taken
// longer than its deadline on the thread's clock, though no gap reaches the silence time-out.
TEST_F(AKServerThread, AClientThatTricklesARequestIsDroppedAtTheFrameDeadline) {
  StartThread([this] { return now_.load(); });
  ASSERT_TRUE(Eventually([&] { return daq_.ak_server_state == 2; }));
  auto client = Connect();
  ASSERT_NE(client, nullptr);
  ASSERT_TRUE(Eventually([&] { return daq_.ak_server_state == 3; }));
  LogCapture log;
  const std::string frame = "\x02_AIDN\x03";
  for (size_t i = 0; i + 1 < frame.size() && daq_.ak_server_state == 3; ++i) {
    ASSERT_EQ(client->WriteFully(&frame[i], 1), 1u);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));  // the server takes the byte
    now_ += 900;
  }
  uint8_t byte = 0;
  EXPECT_EQ(client->ReadByte(&byte, 20000), kordal::comms::ByteWait::kClosed);
  EXPECT_TRUE(log.Contains("ak_read: frame not complete within 3000 ms having received "));
  EXPECT_TRUE(Eventually([&] { return daq_.ak_server_state == 2; })) << "free for the next client";
}

// Whatever the client does, a stop request ends the thread: a request or a configuration
// block trickled a byte every 0.9 s for as long as the server keeps the client. The thread's
// clock stands still, so neither the frame's deadline nor the block's floor rate comes: only the
// stop can end it, and it does while the client still trickles. How soon a read or a block
// sees the stop is tested on the stream's clock (AKRead, AKServer).
TEST_F(AKServerThread, AStopEndsTheThreadWhileAClientTrickles) {
  struct Case {
    const char* what;
    std::string before;  // sent at once
  };
  const std::string block_header = std::string("\x02_SREM\x03\x02_XCFG\x03XDK1") + std::string("\x00\x00\x00\x04", 4);
  for (const Case& c : {Case{"a request", "\x02_AI"}, Case{"a block of 64 MiB", block_header}}) {
    SCOPED_TRACE(c.what);
    StartThread([this] { return now_.load(); });
    ASSERT_TRUE(Eventually([&] { return daq_.ak_server_state == 2; }));
    auto client = Connect();
    ASSERT_NE(client, nullptr);
    ASSERT_EQ(client->WriteFully(c.before.data(), c.before.size()), c.before.size());
    TricklingPeer trickle(client.get(), [](int) { return uint8_t('x'); }, 1000, std::chrono::milliseconds(900));
    ASSERT_TRUE(Eventually([&] { return trickle.Sent() >= 3; }));
    thread_->Delete();
    EXPECT_TRUE(thread_->WaitForEnd(std::chrono::seconds(20)));
    EXPECT_FALSE(trickle.Dropped()) << "the client was still held when the stop came";
    trickle.Finish();
    thread_.reset();
  }
}

// A client that sends no request for the idle time-out (on the injected clock) is closed, and
// the server is free for the next one; each request keeps its connection.
TEST_F(AKServerThread, AClientSilentForTheIdleTimeOutIsClosed) {
  kordal::comms::AKServerSettings settings{"127.0.0.1", "", "", ""};
  settings.idle_timeout_ms = 3000;
  kordal::comms::SetAKServerSettings(settings);
  StartThread([this] { return now_.load(); });
  ASSERT_TRUE(Eventually([&] { return daq_.ak_server_state == 2; }));
  auto client = Connect();
  ASSERT_NE(client, nullptr);
  EXPECT_EQ(AskOverAK(client.get(), "SREM"), "SREM 0");
  for (int i = 0; i < 3; ++i) {
    now_ += 2000;
    EXPECT_EQ(AskOverAK(client.get(), "AIDN"), "AIDN 0 KORDALRT") << "a request in time keeps the client";
  }
  LogCapture log;
  now_ += 3000;
  uint8_t byte = 0;
  EXPECT_EQ(client->ReadByte(&byte, 20000), kordal::comms::ByteWait::kClosed);
  EXPECT_TRUE(Eventually([&] { return daq_.ak_server_state == 2 && daq_.ak_peer_port.load() == 0; }));
  EXPECT_EQ(daq_.ak_control.load(), 0u) << "remote control ends with the client";
  EXPECT_TRUE(log.Contains("closed: no request for 3000 ms"));
  auto next = Connect();
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(AskOverAK(next.get(), "AIDN"), "AIDN 0 KORDALRT");
}

}  // namespace
