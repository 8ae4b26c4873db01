// The DAQ packets of running lists, built by commands and received by a loopback UDP master.
#include "comms/xcp_daq_sender.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>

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

// Every kind of value, read at a slot that holds a cycle, at one of another file the main window
// shows (no cycle held for it), without a held cycle at all, and one past the ring: a value of
// a cycle (per-cycle channel and result, traces) has its cycle's value or the no-value pattern,
// a statistic of the cycles its value wherever cycles are held; one value (SPEED, an engine
// parameter of the set-up) and a channel's crank angles, the same in every cycle, are sent
// whatever the slot. Never 0 in their place, and no state of the run is looked at: the sub-state
// is offline's (the slave copies 0 then).
TEST_F(XCPDaqSenderTest, AValueOfTheCyclesIsItsCyclesOrTheNoValuePatternNever0) {
  const float* theta = source_.file()->channels[0].abscissa.sample_theta;
  const auto f = [](float value) { return std::bit_cast<uint32_t>(value); };
  const uint32_t no = kXCPNoValue;
  struct Value {
    const char* what;
    uint32_t address;
    uint32_t held, unheld, none, past;  // at slot 2, kXCPUnheldCycle, kXCPNoCycle, kXCPCycles
  };
  const Value values[] = {
      {"SPEED, one value", SpeedAddress(), speed_bits_, speed_bits_, speed_bits_, speed_bits_},
      {"CYCTIME, per-cycle raw channel", CycleTimeAddress(), f(62.0f), no, no, no},
      {"IMEP, per-cycle result", ImepAddress(), f(12.0f), no, no, no},
      {"IMEP mean, statistic of the cycles", ImepMeanAddress(), f(42.0f), f(42.0f), no, f(42.0f)},
      {"P1, trace at its first sample", P1TraceAddress(), f(2000.0f), no, no, no},
      {"MFB, kept crank-angle result", MfbAddress(), f(102000.0f), no, no, no},
      {"P1_CA, crank angles", P1AngleAddress(), f(theta[0]), f(theta[0]), f(theta[0]), f(theta[0])},
      {"NRCYL, engine parameter of the set-up", CylindersParameterAddress(), 4, 4, 4, 4},
  };
  daq_.engine.number_of_cylinders = 4;
  std::vector<Entry> entries;
  for (const Value& value : values) entries.push_back({4, value.address});
  StartList({entries});
  const uint32_t slots[] = {2, kXCPUnheldCycle, kXCPNoCycle, kXCPCycles};
  for (const uint32_t slot : slots) EXPECT_EQ(xcp_send_daq(&daq_.xcp, 0, kStamp, slot), std::size(values));
  const std::vector<Bytes> packets = Packets();
  ASSERT_EQ(packets.size(), std::size(slots));
  for (size_t p = 0; p < packets.size(); ++p) {
    SCOPED_TRACE("slot " + std::to_string(slots[p]));
    ASSERT_EQ(packets[p].size(), 5 + 4 * std::size(values));
    for (size_t v = 0; v < std::size(values); ++v) {
      uint32_t got = 0;
      std::memcpy(&got, &packets[p][5 + 4 * v], 4);
      const uint32_t expected[] = {values[v].held, values[v].unheld, values[v].none, values[v].past};
      EXPECT_EQ(got, expected[p]) << values[v].what;
    }
  }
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

// A list has an event only by a SET_DAQ_LIST_MODE its master's slave took. One whose mode was
// refused (a prescaler but 1, STIM, no time stamps, an event past the last) or never set is
// refused ERR_SEQUENCE when it is started or selected, START_STOP_SYNCH starts nothing, and no
// firing of any event sends it. A list whose later mode was refused keeps the event it had,
// and sends on that one alone.
TEST_F(XCPDaqSenderTest, AListWithoutATakenModeIsNotStartedAndSendsOnNoEvent) {
  const uint16_t events = kCylinders + 5;
  const Bytes sequence{0xFE, 0x29};
  ASSERT_EQ(Send(Connect()).size(), 8u);
  const auto new_list = [&] {
    for (const Bytes& command :
         {FreeDaq(), AllocDaq(1), AllocOdt(0, 1), AllocEntries(0, 0, 1), SetPtr(0, 0, 0), Write(4, SpeedAddress())})
      ASSERT_EQ(Send(command), kOk);
  };
  const auto sends_on = [&] {
    std::vector<uint16_t> sent;
    for (uint16_t e = 0; e < events; ++e)
      if (xcp_send_daq(&daq_.xcp, e, kStamp, 0) > 0) sent.push_back(e);
    EXPECT_EQ(Packets().size(), sent.size());
    return sent;
  };
  for (uint16_t event = 0; event < events; ++event) {
    const Bytes refused_modes[] = {ListMode(0x10, 0, event, 0),   ListMode(0x10, 0, event, 2),
                                   ListMode(0x10, 0, event, 255), ListMode(0x12, 0, event),
                                   ListMode(0x00, 0, event),      ListMode(0x10, 0, events)};
    for (size_t m = 0; m <= std::size(refused_modes); ++m) {
      SCOPED_TRACE("event " + std::to_string(event) +
                   (m < std::size(refused_modes) ? ", refused mode " + std::to_string(m) : ", no mode"));
      new_list();
      if (m < std::size(refused_modes)) {
        ASSERT_NE(Send(refused_modes[m]), kOk);
      }
      EXPECT_EQ(Send(StartStop(1, 0)), sequence);
      EXPECT_EQ(Send(StartStop(2, 0)), sequence);
      EXPECT_EQ(Send(Synch(1)), kOk);
      EXPECT_EQ(daq_.xcp.daqLists[0].running, 0u);
      EXPECT_EQ(daq_.xcp.daqRunning.load(), 0u);
      EXPECT_TRUE(sends_on().empty());
    }
    const uint16_t other = uint16_t((event + 1) % events);
    new_list();
    ASSERT_EQ(Send(ListMode(0x10, 0, event)), kOk);
    ASSERT_NE(Send(ListMode(0x10, 0, other, 2)), kOk);
    ASSERT_EQ(Send(StartStop(2, 0)), (Bytes{0xFF, 0x00}));
    ASSERT_EQ(Send(Synch(1)), kOk);
    EXPECT_EQ(sends_on(), std::vector<uint16_t>{event}) << "the event its master set, not " << other;
  }
}

}  // namespace
