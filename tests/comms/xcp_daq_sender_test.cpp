// The DAQ packets of running lists, built by commands and received by a loopback UDP master.
#include "comms/xcp_daq_sender.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <memory>

#include "comms/socket.h"
#include "tests/comms/xcp_fixture.h"

namespace {

using namespace xcp_bytes;
using kordal::comms::UdpSocket;

constexpr uint32_t kStamp = 0x11223344u;

class XCPDaqSenderTest : public XCPSlaveTest {
 protected:
  void SetUp() override {
    XCPSlaveTest::SetUp();
    ASSERT_TRUE(master_.Attach(daq_.xcp));
    daq_.xcp.acquisitionSubState = 8;
    speed_bits_ = 0xA1B2C3D4u;
    std::memcpy(source_.file()->channels[1].data, &speed_bits_, 4);
  }
  std::vector<Bytes> Packets() { return master_.Packets(); }
  struct Entry {
    uint8_t size;
    uint32_t address;
  };
  // Connected, list 0 with one ODT per row of `odts`, its entries written, `mode` on `event`,
  // `samples` packed samples (1: not packed); started.
  void StartList(std::vector<std::vector<Entry>> odts, uint8_t mode = 0x10, uint16_t event = 0, uint16_t samples = 1) {
    ASSERT_EQ(Send(Connect()).size(), 8u);
    ASSERT_EQ(Send(AllocDaq(1)), kOk);
    ASSERT_EQ(Send(AllocOdt(0, uint8_t(odts.size()))), kOk);
    for (uint8_t o = 0; o < odts.size(); ++o) ASSERT_EQ(Send(AllocEntries(0, o, uint8_t(odts[o].size()))), kOk);
    ASSERT_EQ(Send(SetPtr(0, 0, 0)), kOk);
    for (const auto& entries : odts) {
      for (const Entry& entry : entries) ASSERT_EQ(Send(Write(entry.size, entry.address)), kOk);
    }
    ASSERT_EQ(Send(ListMode(mode, 0, event)), kOk);
    if (samples > 1) {
      ASSERT_EQ(Send(SetPacked(0, 1, samples)), kOk);
    }
    ASSERT_EQ(Send(StartStop(1, 0)), (Bytes{0xFF, 0x00}));
  }
  // Entries of SPEED of the given sizes.
  static std::vector<Entry> Speed(std::initializer_list<uint8_t> sizes) {
    std::vector<Entry> entries;
    for (uint8_t size : sizes) entries.push_back({size, SpeedAddress()});
    return entries;
  }

  UdpMaster master_;
  uint32_t speed_bits_ = 0;
};

Bytes Le(uint32_t value, uint32_t size = 4) {
  Bytes bytes;
  for (uint32_t b = 0; b < size; ++b) bytes.push_back(uint8_t(value >> (8 * b)));
  return bytes;
}
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST_F(XCPDaqSenderTest, EachOdtIsOnePacketWithItsPidAndTheFirstCarriesTheTimeStamp) {
  StartList({Speed({4, 4}), Speed({2})});
  EXPECT_EQ(xcp_send_daq(&daq_.xcp, 0, kStamp, 0), 3u);
  const std::vector<Bytes> packets = Packets();
  ASSERT_EQ(packets.size(), 2u);
  EXPECT_EQ(packets[0], Cat({{0x00}, Le(kStamp), Le(speed_bits_), Le(speed_bits_)}));
  EXPECT_EQ(packets[0].size(), 13u);
  EXPECT_EQ(packets[1], Cat({{0x01}, Le(speed_bits_, 2)}));
  EXPECT_EQ(xcp_send_daq(&daq_.xcp, 1, kStamp, 0), 0u) << "another event";
  EXPECT_TRUE(Packets().empty());
}

TEST_F(XCPDaqSenderTest, WithThePidOffPacketsBeginWithTheirData) {
  StartList({Speed({4, 4}), Speed({2})}, 0x30);
  EXPECT_EQ(xcp_send_daq(&daq_.xcp, 0, kStamp, 0), 3u);
  const std::vector<Bytes> packets = Packets();
  ASSERT_EQ(packets.size(), 2u);
  EXPECT_EQ(packets[0].size(), 12u);
  EXPECT_EQ(packets[1], Le(speed_bits_, 2));
}

TEST_F(XCPDaqSenderTest, ShortEntriesTakeTheBytesTheirAddressSelects) {
  StartList({{{2, SpeedAddress() | 2}, {1, SpeedAddress() | 1}, {3, SpeedAddress()}, {1, SpeedAddress() | 3}}});
  xcp_send_daq(&daq_.xcp, 0, kStamp, 0);
  const std::vector<Bytes> packets = Packets();
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(packets[0], Cat({{0x00}, Le(kStamp), {0xB2, 0xA1}, {0xC3}, {0xD4, 0xC3, 0xB2}, {0xA1}}));
}

TEST_F(XCPDaqSenderTest, PackedSamplesGoEntryByEntryFromTheirCycleSlotsAndSamples) {
  StartList({{{4, P1TraceAddress()}, {4, P1AngleAddress()}}}, 0x10, kCrankAngleEvent, 3);
  XCPODT& odt = Odt(0, 0);
  // Trace samples (cycle, sample): (0, 5), (3, 719) and (0, -1), which wraps to the ring's end.
  odt.entrySampling[0].cycleSlots = {0, 3, 0};
  odt.entrySampling[0].sampleIndices = {5, 719, -1};
  odt.entrySampling[1].sampleIndices = {0, 1, 2};
  EXPECT_EQ(xcp_send_daq(&daq_.xcp, kCrankAngleEvent, kStamp, 0), 2u);
  const std::vector<Bytes> packets = Packets();
  ASSERT_EQ(packets.size(), 1u);
  ASSERT_EQ(packets[0].size(), 29u);
  const float* theta = source_.file()->channels[0].abscissa.sample_theta;
  auto bits = [](float value) { return Le(std::bit_cast<uint32_t>(value)); };
  // Sample j of cycle c holds 1000 c + j; the ring's last value is cycle 3's sample 719.
  EXPECT_EQ(packets[0], Cat({{0x00},
                             Le(kStamp),
                             bits(5.0f),
                             bits(3719.0f),
                             bits(3719.0f),
                             bits(theta[0]),
                             bits(theta[1]),
                             bits(theta[2])}));
}

TEST_F(XCPDaqSenderTest, WithoutAcquisitionOnlySingleValuesAreRead) {
  StartList({{{4, SpeedAddress()}, {4, ImepAddress()}, {4, P1TraceAddress()}}});
  daq_.xcp.acquisitionSubState = 8;
  xcp_send_daq(&daq_.xcp, 0, kStamp, 2);
  daq_.xcp.acquisitionSubState = 3;
  xcp_send_daq(&daq_.xcp, 0, kStamp, 2);
  const std::vector<Bytes> packets = Packets();
  ASSERT_EQ(packets.size(), 2u);
  const Bytes imep = Le(std::bit_cast<uint32_t>(12.0f));            // cycle slot 2 holds 10 + 2
  const Bytes first_sample = Le(std::bit_cast<uint32_t>(2000.0f));  // off the crank-angle event: (2, 0)
  EXPECT_EQ(packets[0], Cat({{0x00}, Le(kStamp), Le(speed_bits_), imep, first_sample}));
  EXPECT_EQ(packets[1], Cat({{0x00}, Le(kStamp), Le(speed_bits_), Le(0), Le(0)}));
}

// Per-cycle values and traces are read only from slots of the ring the list was prepared for;
// a firing without a filled slot sends 0 for them, as while nothing is acquired.
TEST_F(XCPDaqSenderTest, ASlotOutsideTheRingOrNoSlotReadsNothingOfTheRing) {
  StartList({{{4, SpeedAddress()}, {4, ImepAddress()}, {4, P1TraceAddress()}}});
  xcp_send_daq(&daq_.xcp, 0, kStamp, kXCPCycles);  // one past the ring's last slot
  xcp_send_daq(&daq_.xcp, 0, kStamp, kXCPNoCycle);
  const std::vector<Bytes> packets = Packets();
  ASSERT_EQ(packets.size(), 2u);
  EXPECT_EQ(packets[0], Cat({{0x00}, Le(kStamp), Le(speed_bits_), Le(kXCPNoValue), Le(kXCPNoValue)}));
  EXPECT_EQ(packets[1], Cat({{0x00}, Le(kStamp), Le(speed_bits_), Le(0), Le(0)}));
}

TEST_F(XCPDaqSenderTest, AnEntryWithoutAValueSendsTheNoValuePattern) {
  StartList({Speed({4, 4})});
  XCPODT& odt = Odt(0, 0);
  odt.entryAddress[1] = 0;  // the value's channel went away before the list was prepared again
  ASSERT_TRUE(xcp_prepare_daq_list(&daq_, 0));
  xcp_send_daq(&daq_.xcp, 0, kStamp, 0);
  const std::vector<Bytes> packets = Packets();
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(packets[0], Cat({{0x00}, Le(kStamp), Le(speed_bits_), {0x00, 0x00, 0xC0, 0xFF}}));
}

TEST_F(XCPDaqSenderTest, AFailedSendLeavesItsEntriesOutOfTheCount) {
  StartList({Speed({4}), Speed({4, 4, 4})});
  daq_.xcp.maxDto = 12;  // the second ODT's 13 bytes are refused by the transport
  EXPECT_EQ(xcp_send_daq(&daq_.xcp, 0, kStamp, 0), 1u);
  EXPECT_EQ(Packets().size(), 1u);
}

TEST_F(XCPDaqSenderTest, StoppedListsAndUnpreparedOdtsSendNothing) {
  StartList({Speed({4})});
  ASSERT_EQ(Send(StartStop(0, 0)), (Bytes{0xFF, 0x00}));
  EXPECT_EQ(xcp_send_daq(&daq_.xcp, 0, kStamp, 0), 0u);
  ASSERT_EQ(Send(StartStop(1, 0)), (Bytes{0xFF, 0x00}));
  Odt(0, 0).entryCount = 2;  // more entries than its buffer was prepared for
  Odt(0, 0).entrySize[1] = 4;
  EXPECT_EQ(xcp_send_daq(&daq_.xcp, 0, kStamp, 0), 0u);
  EXPECT_TRUE(Packets().empty());
  EXPECT_EQ(xcp_send_daq(nullptr, 0, kStamp, 0), 0u);
}

}  // namespace
