// The XCP slave thread against scripted masters on loopback: a stop request ends it within a
// second whatever its master does (trickles a command, stops reading its lists), and a port
// another program holds is taken once it is free, without a restart.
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
    // The thread's clock is the program's, which start-up sets going.
    ASSERT_TRUE(initialise_timer());
  }
  void TearDown() override {
    Stop();
    kordal::comms::SetXCPNetworkSettings({});
    XCPSlaveTest::TearDown();
  }
  void Start() {
    thread_ = std::make_unique<XCPThread>(&daq_, &condition_, &mutex_);
    ASSERT_TRUE(thread_->Create());
    ASSERT_TRUE(thread_->Run());
  }
  // Asks the thread to end; whether it ended within a second.
  bool StopWithinASecond() {
    thread_->Delete();
    return thread_->WaitForEnd(std::chrono::seconds(1));
  }
  void Stop() {
    if (!thread_) return;
    thread_->Delete();
    EXPECT_TRUE(thread_->WaitForEnd(std::chrono::seconds(20)));
    thread_.reset();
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
  std::unique_ptr<XCPThread> thread_;
};

// A master announces a command of 65535 bytes and sends a byte every 0.8 s.
TEST_F(XCPSlaveThread, AStopEndsTheThreadWithinASecondWhileAMasterTricklesACommand) {
  Start();
  auto master = ConnectedMaster();
  ASSERT_TRUE(master);
  std::atomic<bool> done{false};
  std::thread trickle([&] {
    const uint8_t bytes[] = {0xFF, 0xFF, 0x00, 0x00, 0xFD, 0x00, 0x00, 0x00, 0x00, 0x00};
    for (uint8_t byte : bytes) {
      if (done.load() || master->WriteFully(&byte, 1) != 1) return;
      for (int i = 0; i < 80 && !done.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(2000));
  EXPECT_TRUE(StopWithinASecond());
  done = true;
  trickle.join();
  EXPECT_EQ(daq_.state_xcp.load(), uint32_t(THREAD_DONE));
}

// A master starts a list of 251 large DTOs and never reads: the thread neither waits on it nor
// holds the record's mutex for it, and ends when asked.
TEST_F(XCPSlaveThread, AStopEndsTheThreadWithinASecondWhileAMasterDoesNotRead) {
  Start();
  auto master = ConnectedMaster(true);
  ASSERT_TRUE(master);
  StartLargeList(kCylinders + 2, 100);  // the 50 ms event
  EXPECT_TRUE(Eventually([&] {
    std::lock_guard<std::mutex> lock(daq_.xcp.mutex);
    return daq_.xcp.droppedDtos > 0;
  })) << "the stream and the outbox are full";
  EXPECT_TRUE(StopWithinASecond());
}

// The port is held by another socket until the thread has said so; then it is freed and the
// thread binds it by itself.
TEST_F(XCPSlaveThread, APortHeldElsewhereIsTakenOnceFree) {
  std::string error;
  auto taken = kordal::comms::TcpListener::Bind("127.0.0.1", uint16_t(daq_.xcp_port), &error);
  ASSERT_TRUE(taken) << error;
  Start();
  ASSERT_TRUE(Eventually([&] { return daq_.xcp.unboundPort.load() == int32_t(daq_.xcp_port); }));
  EXPECT_EQ(daq_.xcp.tcpServer.load(), nullptr);
  taken.reset();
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
  EXPECT_TRUE(StopWithinASecond());
}

}  // namespace
