// The XCP slave thread against scripted masters on loopback, on a clock the test moves: a stop
// request ends it whatever its master does (trickles a command, stops reading its lists) and
// before any of the slave's own limits could have dropped that master, and a port another
// program holds is taken once it is free, without a restart. How soon a pass sees the stop is
// the pass tests' matter (comms/xcp_slave.h: no pass waits on a master).
#include "comms/xcp_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "comms/socket.h"
#include "tests/comms/xcp_fixture.h"
#include "tests/support/ak_peer.h"
#include "tests/support/eventually.h"
#include "tests/support/trickling_peer.h"
#include "util/utilities.h"

namespace {

using namespace xcp_bytes;
using kordal::comms::TcpSocket;
using kordal::comms::XCPThread;

Bytes Framed(const Bytes& command) {
  Bytes framed{uint8_t(command.size()), uint8_t(command.size() >> 8), 0, 0};
  framed.insert(framed.end(), command.begin(), command.end());
  return framed;
}

class XCPSlaveThread : public XCPSlaveTest {
 protected:
  void SetUp() override {
    XCPSlaveTest::SetUp();
    UseLoopbackUdpSlave(daq_);
    daq_.xcp_transport = XCP_TRANSPORT_TCP;
    daq_.xcp_port = FreeLoopbackPort();
    // The program's clock, which start-up sets going, stamps the time-sync event only.
    ASSERT_TRUE(initialise_timer());
  }
  void TearDown() override {
    Stop();
    kordal::comms::SetXCPNetworkSettings({});
    XCPSlaveTest::TearDown();
  }
  void Start() {
    thread_ = std::make_unique<XCPThread>(&daq_, &condition_, &mutex_, [this] { return now_.load(); });
    ASSERT_TRUE(thread_->Create());
    ASSERT_TRUE(thread_->Run());
  }
  // Asks the thread to end; whether it ended (the bound only catches a thread that never does).
  bool Stop() {
    if (!thread_) return true;
    thread_->Delete();
    const bool ended = thread_->WaitForEnd(std::chrono::seconds(20));
    EXPECT_TRUE(ended);
    if (ended) thread_.reset();
    return ended;
  }
  bool ClientAccepted() {
    std::lock_guard<std::mutex> lock(daq_.xcp.mutex);
    return daq_.xcp.tcpClient != nullptr;
  }
  // A master the thread has accepted; `narrow` gives it the smallest receive window.
  std::unique_ptr<TcpSocket> ConnectedMaster(bool narrow = false) {
    std::string error;
    std::unique_ptr<TcpSocket> master;
    EXPECT_TRUE(Eventually([&] {
      master = narrow ? NarrowMaster(uint16_t(daq_.xcp_port))
                      : TcpSocket::Connect("127.0.0.1", uint16_t(daq_.xcp_port), 1000, &error);
      return master != nullptr;
    })) << error;
    EXPECT_TRUE(Eventually([&] { return ClientAccepted(); }));
    return master;
  }

  std::mutex mutex_;
  std::condition_variable condition_;
  // The slave's clock; it outlives the thread, which ends in TearDown.
  std::atomic<uint32_t> now_{1000000};
  std::unique_ptr<XCPThread> thread_;
};

// A master announces a command of 65535 bytes and sends a byte every 0.8 s for as long as the
// slave keeps it. The slave's clock stands still, so the command's deadline never comes: only
// the stop can end the thread, and it does while the master still trickles.
TEST_F(XCPSlaveThread, AStopEndsTheThreadWhileAMasterTricklesACommand) {
  Start();
  auto master = ConnectedMaster();
  ASSERT_TRUE(master);
  TricklingPeer trickle(
      master.get(), [](int i) { return i < 2 ? uint8_t(0xFF) : uint8_t(0x00); }, 65535 + 4,
      std::chrono::milliseconds(800));
  ASSERT_TRUE(Eventually([&] { return trickle.Sent() >= 3; }));
  EXPECT_TRUE(Stop());
  EXPECT_FALSE(trickle.Dropped()) << "the master was still held when the stop came";
  trickle.Finish();
  EXPECT_EQ(daq_.state_xcp.load(), uint32_t(THREAD_DONE));
}

// A master starts a list of 251 large DTOs and never reads: the thread neither waits on it nor
// holds the record's mutex for it, its packets are dropped once its stream and the outbox are
// full, and it ends when asked, before the stalled stream's time (on the clock that stopped)
// could have dropped the master.
TEST_F(XCPSlaveThread, AStopEndsTheThreadWhileAMasterDoesNotRead) {
  Start();
  auto master = ConnectedMaster(true);
  ASSERT_TRUE(master);
  StartLargeList(kCylinders + 2, 100);  // the 50 ms event
  EXPECT_TRUE(Eventually([&] {
    now_ += 10000;  // a firing each five steps
    std::lock_guard<std::mutex> lock(daq_.xcp.mutex);
    return daq_.xcp.droppedDtos > 0;
  })) << "the stream and the outbox are full";
  EXPECT_TRUE(Stop());
  EXPECT_FALSE(log_.Contains("connection dropped"));
}

// The port is held by another socket until the thread has said so; then it is freed and the
// thread binds it by itself at its next try, on its clock.
TEST_F(XCPSlaveThread, APortHeldElsewhereIsTakenOnceFree) {
  std::string error;
  auto taken = kordal::comms::TcpListener::Bind("127.0.0.1", uint16_t(daq_.xcp_port), &error);
  ASSERT_TRUE(taken) << error;
  Start();
  ASSERT_TRUE(Eventually([&] { return daq_.xcp.unboundPort.load() == int32_t(daq_.xcp_port); }));
  EXPECT_EQ(daq_.xcp.tcpServer.load(), nullptr);
  taken.reset();
  now_ += kordal::comms::kXCPBindRetryMs * 1000u;
  EXPECT_TRUE(Eventually([&] { return daq_.xcp.tcpServer.load() != nullptr; }));
  EXPECT_EQ(daq_.xcp.unboundPort.load(), -1);
  auto master = ConnectedMaster();
  ASSERT_TRUE(master);
  const Bytes connect = Framed(Connect());
  ASSERT_EQ(master->WriteFully(connect.data(), connect.size()), connect.size());
  Bytes reply(12);
  master->SetTimeout(5000);
  ASSERT_EQ(master->ReadFully(reply.data(), reply.size()), reply.size());
  EXPECT_EQ(reply[4], 0xFF);
}

}  // namespace
