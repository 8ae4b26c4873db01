#pragma once
// The XCP engine's tests over the small live data source of tests/support/xcp_live_source.h:
// a slave's record set as TCP sets it, UDP masters on loopback and the command bytes.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "analysis/analysis_type_ids.h"
#include "analysis/analysis_types.h"
#include "comms/xcp_daq_lists.h"
#include "daq/daq_structure.h"
#include "diagram/data_source.h"
#include "diagram/plot_list.h"
#include "comms/socket.h"
#include "comms/xcp_commands.h"
#include "comms/xcp_slave.h"
#include "tests/comms/xcp_command_bytes.h"
#include "tests/support/xcp_live_source.h"
#include "tests/support/channel_fixtures.h"
#include "tests/support/log_capture.h"

inline constexpr uint16_t kCylinders = 4;
inline constexpr uint16_t kCrankAngleEvent = kCylinders + 1;

// The set-up of a slave on loopback UDP (a port the system chooses) for four cylinders of a
// four-stroke engine, XCP 1.4, crank-angle period 100 us.
inline void UseLoopbackUdpSlave(DAQStructure& daq) {
  kordal::comms::SetXCPNetworkSettings({"127.0.0.1", "", kordal::comms::kXCPIdleTimeoutMs});
  daq.engine.number_of_cylinders = kCylinders;
  daq.engine.number_of_strokes = 4;
  daq.xcp_transport = XCP_TRANSPORT_UDP;
  daq.xcp_port = 0;
  daq.xcp_version = kXCPVersion14;
  daq.xcp_crank_angle_rate = 100;
}

// A TCP master on loopback whose receive window is as small as the system allows, so that its
// stream stops the slave's writes soon after it stops reading.
inline std::unique_ptr<kordal::comms::TcpSocket> NarrowMaster(uint16_t port) {
  const int descriptor = socket(AF_INET, SOCK_STREAM, 0);
  const int small = 1;
  setsockopt(descriptor, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  sockaddr_in where{};
  where.sin_family = AF_INET;
  where.sin_port = htons(port);
  where.sin_addr.s_addr = htonl(0x7F000001u);
  if (connect(descriptor, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0) {
    close(descriptor);
    return nullptr;
  }
  return std::make_unique<kordal::comms::TcpSocket>(descriptor);
}

// The seams of a slave that runs beside a master in another process: the events run on a
// real microsecond clock (the program's own is the tests' to fake).
inline kordal::comms::XCPSlaveSeams LoopbackSlaveSeams() {
  kordal::comms::XCPSlaveSeams seams;
  seams.clock = [] {
    return uint32_t(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
  };
  return seams;
}

// A slave on TCP settings (MAX_CTO 32, MAX_DTO 1468, XCP 1.4, four cylinders, crank-angle
// period 1000 us) over the live source, answering commands without a transport.
class XCPSlaveTest : public LogCaptureTest {
 protected:
  void SetUp() override {
    source_.Attach(daq_);
    XCPConnection& xcp = daq_.xcp;
    xcp.transport = XCP_TRANSPORT_TCP;
    xcp.maxCto = 32;
    xcp.maxDto = 1468;
    xcp.maxEventChannel = kCylinders + 5;
    xcp.crankAngleEvent = kCrankAngleEvent;
    xcp.crankAnglePeriod = 1000;
    xcp.masterCanId = 0x200;
    xcp.protocolVersion = kXCPVersion14;
  }
  void TearDown() override { daq_.daq_source = nullptr; }

  xcp_bytes::Bytes Send(const xcp_bytes::Bytes& command) {
    return xcp_process(&daq_, uint16_t(command.size()), command.data());
  }
  // Connected, with `lists` lists of `odts` ODTs of `entries` entries each.
  void Configure(uint16_t lists, uint8_t odts, uint8_t entries) {
    using namespace xcp_bytes;
    ASSERT_EQ(Send(Connect()).size(), 8u);
    ASSERT_EQ(Send(AllocDaq(lists)), kOk);
    for (uint16_t l = 0; l < lists; ++l) {
      ASSERT_EQ(Send(AllocOdt(l, odts)), kOk);
      for (uint8_t o = 0; o < odts; ++o) ASSERT_EQ(Send(AllocEntries(l, o, entries)), kOk);
    }
  }
  XCPODT& Odt(uint16_t list, uint8_t odt) { return daq_.xcp.daqLists[list].odts[odt]; }
  // Connected, with one running list of `odts` ODTs (251 unless told) of `entries` SPEED values
  // on `event`: with 251 about as much as the work budget lets a master send on a timed event
  // of 50 ms or more.
  void StartLargeList(uint16_t event, uint8_t entries, uint8_t odts = 251) {
    using namespace xcp_bytes;
    ASSERT_EQ(Send(Connect()).size(), 8u);
    for (const Bytes& command : {AllocDaq(1), ListMode(0x10, 0, event), AllocOdt(0, odts)})
      ASSERT_EQ(Send(command), kOk);
    for (uint8_t odt = 0; odt < odts; ++odt) {
      ASSERT_EQ(Send(AllocEntries(0, odt, entries)), kOk);
      ASSERT_EQ(Send(SetPtr(0, odt, 0)), kOk);
      for (uint32_t e = 0; e < entries; ++e) ASSERT_EQ(Send(Write(4, SpeedAddress())), kOk);
    }
    ASSERT_EQ(Send(StartStop(1, 0)), (Bytes{0xFF, 0x00}));
  }

  XCPLiveSource source_;
  DAQStructure daq_;
};

// A loopback UDP master that `xcp` sends to, through a slave socket of its own.
class UdpMaster {
 public:
  bool Attach(XCPConnection& xcp) {
    std::string error;
    slave_ = kordal::comms::UdpSocket::Bind("127.0.0.1", 0, &error);
    master_ = kordal::comms::UdpSocket::Bind("127.0.0.1", 0, &error);
    if (!slave_ || !master_) return false;
    xcp.transport = XCP_TRANSPORT_UDP;
    xcp.udp = slave_.get();
    xcp.txBuffer.assign(xcp.maxDto + 4u, 0);
    xcp.peerAddress = 0x7F000001u;
    xcp.peerPort = master_->Port();
    xcp_ = &xcp;
    return true;
  }
  // The packets the slave queued, handed on as its pass would, and waiting at the master,
  // without their XCP-on-Ethernet headers.
  std::vector<xcp_bytes::Bytes> Packets() {
    if (xcp_) xcp_flush(xcp_);
    std::vector<xcp_bytes::Bytes> packets;
    uint8_t buffer[2048];
    long got;
    while ((got = master_->ReceiveFrom(buffer, sizeof buffer, 1, nullptr, nullptr)) >= 4) {
      packets.emplace_back(buffer + 4, buffer + got);
    }
    return packets;
  }

 private:
  std::unique_ptr<kordal::comms::UdpSocket> slave_, master_;
  XCPConnection* xcp_ = nullptr;
};
