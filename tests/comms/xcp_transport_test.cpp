// XCP packets framed for TCP and UDP on loopback sockets and for CAN on the simulated Kvaser
// library's hub, and the slave's error, event and service-request packets.
#include "comms/xcp_transport.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <vector>

#include "can/can_drivers.h"
#include "can/can_handle.h"
#include "comms/socket.h"
#include "daq/can_binding.h"
#include "daq/daq_structure.h"
#include "platform/can/sim/cansim_control.h"
#include "tests/comms/fake_microseconds.h"
#include "tests/comms/xcp_fixture.h"
#include "tests/support/build_paths.h"
#include "tests/support/driver_bindings.h"
#include "tests/support/kvaser_hub.h"
#include "tests/support/log_capture.h"

namespace {

using Bytes = std::vector<uint8_t>;
using kordal::comms::TcpListener;
using kordal::comms::TcpSocket;
using kordal::comms::UdpSocket;

constexpr uint32_t kLoopback = 0x7F000001u;
constexpr uint32_t kSlaveId = 0x300;

// A slave record on UDP whose peer is a loopback receiver.
class XCPUdpTest : public LogCaptureTest {
 protected:
  void SetUp() override {
    std::string error;
    slave_ = UdpSocket::Bind("127.0.0.1", 0, &error);
    master_ = UdpSocket::Bind("127.0.0.1", 0, &error);
    ASSERT_TRUE(slave_ && master_) << error;
    xcp_.transport = XCP_TRANSPORT_UDP;
    xcp_.udp = slave_.get();
    xcp_.maxDto = 1468;
    xcp_.txBuffer.assign(xcp_.maxDto + 4u, 0);
    xcp_.peerAddress = kLoopback;
    xcp_.peerPort = master_->Port();
  }
  // The datagrams waiting at the master (loopback delivers within the send).
  std::vector<Bytes> Datagrams() {
    std::vector<Bytes> datagrams;
    uint8_t buffer[2048];
    long got;
    while ((got = master_->ReceiveFrom(buffer, sizeof buffer, 1, nullptr, nullptr)) >= 0) {
      datagrams.emplace_back(buffer, buffer + got);
    }
    return datagrams;
  }

  std::unique_ptr<UdpSocket> slave_, master_;
  XCPConnection xcp_;
};

TEST_F(XCPUdpTest, EachPacketIsOneDatagramWithLengthAndCounter) {
  const uint8_t response = kXCPResponse;
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(xcp_transmit(&xcp_, &response, 1));
  const std::vector<Bytes> datagrams = Datagrams();
  ASSERT_EQ(datagrams.size(), 10u);
  for (uint8_t i = 0; i < 10; ++i) EXPECT_EQ(datagrams[i], (Bytes{0x01, 0x00, i, 0x00, 0xFF})) << int(i);
  EXPECT_EQ(xcp_.packetCounter, 10u);
}

TEST_F(XCPUdpTest, APacketLongerThanMaxDtoIsRefused) {
  const Bytes largest(xcp_.maxDto, 0xAB), longer(xcp_.maxDto + 1u, 0xAB);
  EXPECT_TRUE(xcp_transmit(&xcp_, largest));
  EXPECT_FALSE(xcp_transmit(&xcp_, longer));
  const std::vector<Bytes> datagrams = Datagrams();
  ASSERT_EQ(datagrams.size(), 1u);
  EXPECT_EQ(datagrams[0].size(), xcp_.maxDto + 4u);
  EXPECT_EQ(xcp_.packetCounter, 1u);
  xcp_.txBuffer.resize(10);  // a buffer that does not hold the packet refuses it too
  EXPECT_FALSE(xcp_transmit(&xcp_, largest));
  xcp_.udp = nullptr;
  EXPECT_FALSE(xcp_transmit(&xcp_, Bytes{0xFF}));
  EXPECT_TRUE(Datagrams().empty());
}

// A datagram the socket refuses (here: to port 0) ends the flush; the packets left of it are
// counted as dropped by the slave, so that its log says so and a master's tool can tell the
// slave's loss from the network's.
TEST_F(XCPUdpTest, PacketsAFlushCouldNotSendAreCountedAsDropped) {
  const Bytes dto{0x00, 1, 2, 3, 4};
  {
    std::lock_guard<std::mutex> lock(xcp_.mutex);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(xcp_queue_dto(&xcp_, dto.data(), uint16_t(dto.size())));
  }
  xcp_.peerPort = 0;
  const XCPFlushed flushed = xcp_flush(&xcp_);
  EXPECT_TRUE(flushed.failed);
  EXPECT_EQ(flushed.dropped, 3u);
  EXPECT_EQ(xcp_.droppedDtos, 3u);
  EXPECT_EQ(xcp_.packetCounter, 3u) << "their counters are taken";
}

TEST_F(XCPUdpTest, OnlyTheEventsAndServiceRequestsXCPDefinesAreSent) {
  for (uint32_t code = 0; code < 256; ++code) xcp_send_event(&xcp_, uint8_t(code));
  std::vector<Bytes> datagrams = Datagrams();
  ASSERT_EQ(datagrams.size(), 14u);  // 0x00-0x0B, 0xFE, 0xFF
  EXPECT_EQ(datagrams[7], (Bytes{0x02, 0x00, 0x07, 0x00, 0xFD, 0x07}));
  EXPECT_EQ(datagrams[13], (Bytes{0x02, 0x00, 13, 0x00, 0xFD, 0xFF}));
  for (uint32_t code = 0; code < 256; ++code) xcp_send_service_request(&xcp_, uint8_t(code));
  datagrams = Datagrams();
  ASSERT_EQ(datagrams.size(), 2u);
  EXPECT_EQ(datagrams[0], (Bytes{0x02, 0x00, 14, 0x00, 0xFC, 0x00}));
  EXPECT_EQ(datagrams[1], (Bytes{0x02, 0x00, 15, 0x00, 0xFC, 0x01}));
}

TEST_F(XCPUdpTest, TimeSyncCarriesTheMicrosecondClock) {
  {
    FakeMicroseconds clock;
    clock.Set(0x01020304u);
    xcp_send_event(&xcp_, kXCPEventTimeSync);
  }
  const std::vector<Bytes> datagrams = Datagrams();
  ASSERT_EQ(datagrams.size(), 1u);
  EXPECT_EQ(datagrams[0], (Bytes{0x08, 0x00, 0x00, 0x00, 0xFD, 0x08, 0x00, 0x00, 0x04, 0x03, 0x02, 0x01}));
}

TEST(XCPTcp, EachPacketFollowsItsHeaderAndTheCounterWrapsAt16Bits) {
  std::string error;
  auto listener = TcpListener::Bind("127.0.0.1", 0, &error);
  ASSERT_TRUE(listener) << error;
  auto master = TcpSocket::Connect("127.0.0.1", listener->Port(), 5000, &error);
  ASSERT_TRUE(master) << error;
  auto client = listener->Accept(5000);
  ASSERT_TRUE(client);
  XCPConnection xcp;
  xcp.transport = XCP_TRANSPORT_TCP;
  const uint8_t response = kXCPResponse;
  EXPECT_FALSE(xcp_transmit(&xcp, &response, 1)) << "no server";
  xcp.tcpServer = listener.get();
  EXPECT_FALSE(xcp_transmit(&xcp, &response, 1)) << "no client";
  EXPECT_EQ(xcp.packetCounter, 0u);
  xcp.tcpClient = client.get();
  const struct {
    uint16_t counter;
    Bytes bytes;
  } cases[] = {{0, {0x01, 0x00, 0x00, 0x00, 0xFF}},
               {1, {0x01, 0x00, 0x01, 0x00, 0xFF}},
               {0xFFFF, {0x01, 0x00, 0xFF, 0xFF, 0xFF}},
               {0, {0x01, 0x00, 0x00, 0x00, 0xFF}}};
  xcp.packetCounter = 0;
  for (const auto& c : cases) {
    if (c.counter == 0xFFFF) xcp.packetCounter = 0xFFFF;
    ASSERT_TRUE(xcp_transmit(&xcp, &response, 1));
    Bytes got(5);
    ASSERT_EQ(master->ReadFully(got.data(), got.size()), 5u);
    EXPECT_EQ(got, c.bytes) << c.counter;
  }
  client->Close();
  EXPECT_FALSE(xcp_transmit(&xcp, &response, 1)) << "a closed client";
}

// A TCP slave record with a loopback master whose stream takes little: what the master reads
// is up to the test.
class XCPTcpOutbox : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    listener_ = TcpListener::Bind("127.0.0.1", 0, &error);
    ASSERT_TRUE(listener_) << error;
    master_ = NarrowMaster(listener_->Port());
    ASSERT_TRUE(master_);
    client_ = listener_->Accept(5000);
    ASSERT_TRUE(client_);
    xcp_.transport = XCP_TRANSPORT_TCP;
    xcp_.tcpServer = listener_.get();
    xcp_.tcpClient = client_.get();
  }
  // Queues `count` DAQ packets of 1000 bytes as one pass does; how many were taken.
  uint32_t Queue(uint32_t count) {
    const Bytes dto(1000, 0x5A);
    uint32_t queued = 0;
    std::lock_guard<std::mutex> lock(xcp_.mutex);
    for (uint32_t i = 0; i < count; ++i) queued += xcp_queue_dto(&xcp_, dto.data(), uint16_t(dto.size())) ? 1 : 0;
    return queued;
  }
  // The counters of the packets the master reads while the slave flushes, until `count` came;
  // the master never waits on a packet's rest, which only a later flush sends.
  std::vector<uint16_t> Read(size_t count) {
    std::vector<uint16_t> counters;
    Bytes stream, chunk(1 << 16);
    for (int flushes = 0; flushes < 10000 && counters.size() < count; ++flushes) {
      EXPECT_FALSE(xcp_flush(&xcp_).failed);
      const long got = master_->ReadSome(chunk.data(), chunk.size(), 1);
      if (got > 0) stream.insert(stream.end(), chunk.begin(), chunk.begin() + got);
      size_t at = 0;
      for (; stream.size() - at >= 1004 && counters.size() < count; at += 1004)
        counters.push_back(uint16_t(stream[at + 2] | (stream[at + 3] << 8)));
      stream.erase(stream.begin(), stream.begin() + long(at));
    }
    return counters;
  }

  std::unique_ptr<TcpListener> listener_;
  std::unique_ptr<TcpSocket> master_, client_;
  XCPConnection xcp_;
};

// DAQ packets are queued with the record's mutex held and leave only at the flush, in order. A
// master that keeps up loses none, however much a pass queues.
TEST_F(XCPTcpOutbox, DAQPacketsWaitForTheFlushAndAMasterThatKeepsUpLosesNone) {
  const uint32_t offered = 2 * kXCPOutboxBytes / 1004;
  EXPECT_EQ(Queue(offered), offered);
  EXPECT_EQ(xcp_.droppedDtos, 0u);
  uint8_t byte = 0;
  EXPECT_EQ(master_->ReadSome(&byte, 1, 20), 0) << "nothing leaves before the flush";
  const std::vector<uint16_t> counters = Read(offered);
  ASSERT_EQ(counters.size(), offered);
  for (uint32_t i = 0; i < offered; ++i) EXPECT_EQ(counters[i], i) << "in order, as queued";
}

// Once the stream has not taken what a flush handed it, DAQ packets beyond the outbox are
// dropped with their counter taken, so that the master sees the gap; what waited leaves in
// order when it reads again.
TEST_F(XCPTcpOutbox, WhileTheStreamIsBehindPacketsBeyondTheOutboxAreDropped) {
  uint32_t queued = 0;
  for (int pass = 0; pass < 10000 && !xcp_.streamBehind; ++pass) {
    queued += Queue(10);
    xcp_flush(&xcp_);
  }
  ASSERT_TRUE(xcp_.streamBehind) << "the master's stream is full";
  EXPECT_EQ(xcp_.droppedDtos, 0u);
  const uint32_t before = xcp_.packetCounter, offered = 400;
  const uint32_t taken = Queue(offered);
  EXPECT_EQ(taken, kXCPOutboxBytes / 1004);
  EXPECT_EQ(xcp_.droppedDtos, offered - taken);
  EXPECT_EQ(xcp_.packetCounter, before + offered) << "a dropped packet takes its counter";
  const std::vector<uint16_t> counters = Read(queued + taken);
  ASSERT_EQ(counters.size(), queued + taken);
  for (uint32_t i = 0; i < counters.size(); ++i) EXPECT_EQ(counters[i], i) << "in order, the gap at the end";
  EXPECT_FALSE(xcp_.streamBehind);
  EXPECT_EQ(Queue(offered), offered) << "a stream that caught up loses nothing again";
}

TEST(XCPNoTransport, EveryPacketSucceedsWithoutBeingSent) {
  for (uint8_t transport : {0, 4, 9}) {
    XCPConnection xcp;
    xcp.transport = transport;
    EXPECT_TRUE(xcp_transmit(&xcp, Bytes{0xFF, 0x00}));
    EXPECT_EQ(xcp.packetCounter, 0u);
  }
  EXPECT_FALSE(xcp_transmit(nullptr, Bytes{0xFF}));
}

struct Frame {
  int32_t id;
  Bytes data;
  bool operator==(const Frame&) const = default;
};

class XCPCanTest : public LogCaptureTest {
 protected:
  void SetUp() override {
    kvaser_ = hub_.control();
    ASSERT_NE(kvaser_, nullptr);
    kordal::daq::BindCANDrivers(&daq_);
    ASSERT_TRUE(daq_.kvaser_loaded);
  }
  void TearDown() override {
    can_close(&slave_);
    can_close(&master_);
    FreeDAQConfig(&daq_);
  }
  void Open(uint32_t bus_speed) {
    CANHardwareChannel hardware;
    hardware.vendor = 2;
    hardware.channel = 0;
    can_initialise(&hardware, &slave_, bus_speed, false, nullptr, nullptr);
    can_initialise(&hardware, &master_, bus_speed, true, nullptr, nullptr);
    ASSERT_TRUE(slave_.isOpen && master_.isOpen);
    xcp_.transport = XCP_TRANSPORT_CAN;
    xcp_.canHandle = &slave_;
    xcp_.slaveCanId = kSlaveId;
  }
  std::vector<Frame> Received(bool fd) {
    std::vector<Frame> frames;
    bool pending = true;
    for (int i = 0; i < 16; ++i) {
      uint8_t data[kCANFrameBufferSize] = {};
      int32_t id = 0, status = 0;
      uint32_t length = 0;
      if (!can_receive(&master_, 0, fd, &id, data, &length, &pending, &status)) break;
      frames.push_back({id, Bytes(data, data + length)});
    }
    return frames;
  }

  DriverBindingScope bindings_;
  KvaserHub hub_;
  DAQStructure daq_;
  kordal::cansim::Control* kvaser_ = nullptr;
  CANHandle slave_, master_;
  XCPConnection xcp_;
};

TEST_F(XCPCanTest, PacketsGoOnTheSlaveIdentifierInFramesOfTheChannelsSize) {
  Bytes reply(12);
  for (uint8_t i = 0; i < 12; ++i) reply[i] = uint8_t(0xA0 + i);
  const Bytes first8(reply.begin(), reply.begin() + 8), last4(reply.begin() + 8, reply.end());
  Open(500000);
  EXPECT_TRUE(xcp_transmit(&xcp_, first8));
  EXPECT_EQ(Received(false), (std::vector<Frame>{{0x300, first8}}));
  EXPECT_TRUE(xcp_transmit(&xcp_, reply));
  EXPECT_EQ(Received(false), (std::vector<Frame>{{0x300, first8}, {0x300, last4}}));
  EXPECT_EQ(xcp_.packetCounter, 0u);
  xcp_.canHandle = nullptr;
  EXPECT_FALSE(xcp_transmit(&xcp_, reply));
}

TEST_F(XCPCanTest, CANFDFramesOnlyWithTheFDFlag) {
  Bytes reply(12, 0x5A);
  Open(1);  // a CAN FD bus-speed code
  EXPECT_TRUE(xcp_transmit(&xcp_, reply));
  EXPECT_EQ(Received(true).size(), 2u) << "without canFd: classic frames of 8 and 4";
  xcp_.canFd = 1;
  EXPECT_TRUE(xcp_transmit(&xcp_, reply));
  EXPECT_EQ(Received(true), (std::vector<Frame>{{0x300, reply}}));
}

class XCPErrorPackets : public LogCaptureTest {};

TEST_F(XCPErrorPackets, OnlyDefinedCodesBuildAnErrorPacket) {
  const struct {
    uint32_t code;
    Bytes packet;
  } cases[] = {{0x29, {0xFE, 0x29}},
               {0x10, {0xFE, 0x10}},
               {0x12, {0xFE, 0x12}},
               {0x13, {}},
               {0x00, {}},
               {0x1F, {}},
               {0x20, {0xFE, 0x20}},
               {0x2A, {0xFE, 0x2A}},
               {0x2B, {}},
               {0x30, {0xFE, 0x30}},
               {0x32, {0xFE, 0x32}},
               {0x33, {}},
               {0xFF, {}}};
  for (const auto& c : cases) EXPECT_EQ(xcp_error(uint8_t(c.code)), c.packet) << c.code;
  EXPECT_EQ(xcp_err_out_of_range(5), (Bytes{0xFE, 0x22, 0x05, 0x00, 0x00, 0x00}));
  EXPECT_EQ(xcp_err_out_of_range(0x01020304u), (Bytes{0xFE, 0x22, 0x04, 0x03, 0x02, 0x01}));
  EXPECT_TRUE(log_.Contains("XCP: ERROR 0x29"));
  EXPECT_FALSE(log_.Contains("XCP: ERROR 0x13"));
  EXPECT_TRUE(log_.Contains("XCP: ERR_OUT_OF_RANGE"));
}

}  // namespace
