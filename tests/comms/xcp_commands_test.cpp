// The XCP command processor: command and reply bytes as a master sees them, over the live
// data source of tests/comms/xcp_fixture.h.
#include "comms/xcp_commands.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/comms/fake_microseconds.h"
#include "tests/comms/xcp_command_bytes.h"
#include "comms/xcp_daq_budget.h"
#include "tests/comms/xcp_fixture.h"

namespace {

using namespace xcp_bytes;

// One exchange, compared byte for byte. An empty reply means that the slave stays silent, which
// differs from an error packet starting with 0xFE.
struct Step {
  Bytes command;
  Bytes reply;
};

// The head is taken by value, so the caller's bytes stay as they were. No terminating zero is
// added, and the length field inside the head is the caller's to get right.
Bytes WithText(Bytes head, const std::string& text) {
  head.insert(head.end(), text.begin(), text.end());
  return head;
}

// Runs tables of exchanges against one slave, so a test reads as the conversation a master would
// have.
class XCPProcessorTest : public XCPSlaveTest {
 protected:
  // The steps share one connection state, so each depends on those before it and reordering a
  // table changes its meaning. A mismatch is reported and the run goes on, so later failures may
  // only follow from the first. The message reads the first command byte, so a command must not be
  // empty.
  void Expect(const std::vector<Step>& steps) {
    for (size_t i = 0; i < steps.size(); ++i) {
      EXPECT_EQ(Send(steps[i].command), steps[i].reply)
          << "step " << i << " command 0x" << std::hex << int(steps[i].command[0]);
    }
  }
};

TEST_F(XCPProcessorTest, ConnectionCommands) {
  const Bytes id_head{0xFF, 0x01, 0x00, 0x00};
  // Before CONNECT the slave is silent, except that a CONNECT too short to read gets an error. The
  // CONNECT reply carries the fixture's limits: 0x20 is a MAX_CTO of 32, and BC 05 is a MAX_DTO of
  // 0x05BC, 1468. In the GET_ID replies bytes 4 to 7 are the text's length, such as 15 for the A2L
  // path, and the text follows.
  Expect({
      {{XCP_GET_STATUS}, {}},         // not connected: not answered
      {{XCP_GET_ID, 0}, {}},          // likewise
      {{XCP_CONNECT}, {0xFE, 0x22}},  // too short
      {Connect(), {0xFF, 0x04, 0x80, 0x20, 0xBC, 0x05, 0x01, 0x01}},
      {{XCP_GET_STATUS}, {0xFF, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {{XCP_GET_ID, 0}, WithText({0xFF, 0x01, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00}, "KordalRT")},
      {{XCP_GET_ID, 1}, WithText({0xFF, 0x01, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00}, "KordalRT")},
      {{XCP_GET_ID, 2}, WithText({0xFF, 0x01, 0x00, 0x00, 15, 0x00, 0x00, 0x00}, "c:\\KordalRT.a2l")},
      {{XCP_GET_ID, 9}, WithText({0xFF, 0x01, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00}, "Unknown")},
      {{XCP_GET_ID, 255}, WithText({0xFF, 0x01, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00}, "Unknown")},
      {{XCP_GET_ID}, {0xFE, 0x22}},
      {{0x10}, {0xFE, 0x20}},
      {{0xBF, 1, 2}, {0xFE, 0x20}},
      {{XCP_SYNCH}, {0xFE, 0x00}},
      {{XCP_GET_COMM_MODE_INFO}, {0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10}},
      {{XCP_SET_REQUEST, 1, 0, 0}, {0xFE, 0x22}},
      {{XCP_GET_SECTOR_INFO, 0, 0}, {0xFE, 0x22}},
      {{XCP_LEVEL_1_COMMAND, 0x00}, {0xFF, 0x00, 0x01, 0x04, 0x01, 0x04}},
      {{XCP_LEVEL_1_COMMAND, 0x07}, {0xFE, 0x22}},
      {{XCP_TRANSPORT_LAYER_CMD, 0xFF, 0x58, 0x43, 0x50, 0x01}, {0xFE, 0x22}},  // not on TCP
  });
  EXPECT_TRUE(log_.Contains("Unknown XCP command: 0x10 (length 1)"));
  EXPECT_TRUE(log_.Contains("XCP_GET_ID: 0: 'KordalRT'"));
}

// Every reply is one packet of at most MAX_CTO bytes: an identification that does not fit
// after the 8 bytes of the GET_ID reply is read with UPLOAD from where GET_ID left the memory
// transfer address, at most MAX_CTO - 1 bytes a reply.
TEST_F(XCPProcessorTest, AnIdentificationLongerThanOneReplyIsUploadedInPiecesOfAtMostMaxCtoLessOne) {
  const std::string kUrl = "https:\\\\download.meridel.example\\download\\KordalRT.a2l";
  const std::string kA2L = "ASAP2_VERSION  1 41\n/begin PROJECT Virtual_XCP \"Virtual XCP\"\n/end PROJECT\n";
  // With a MAX_CTO of 32 there are 24 bytes left after the reply's head, so the 8 and 15 byte
  // texts fit and the two long ones do not. With 8 nothing is left, so even the 8-byte name has to
  // be uploaded.
  const struct {
    uint8_t max_cto;
    uint8_t type;
    std::string text;
  } cases[] = {{32, 0, "KordalRT"}, {32, 2, "c:\\KordalRT.a2l"}, {32, 3, kUrl}, {32, 4, kA2L},
               {8, 0, "KordalRT"},  {8, 3, kUrl},                    {8, 4, kA2L}};
  ASSERT_EQ(Send(Connect()).size(), 8u);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.max_cto) + " " + std::to_string(c.type));
    // The limit is changed on the live connection, so one CONNECT serves all the cases and the
    // slave must read the limit at every command.
    daq_.xcp.maxCto = c.max_cto;
    const Bytes reply = Send({XCP_GET_ID, c.type});
    ASSERT_GE(reply.size(), 8u);
    ASSERT_LE(reply.size(), c.max_cto);
    EXPECT_EQ(reply[0], 0xFF);
    EXPECT_EQ(reply[4] | (reply[5] << 8) | (reply[6] << 16) | (reply[7] << 24), int(c.text.size()));
    std::string text(reply.begin() + 8, reply.end());
    if (8 + c.text.size() <= c.max_cto) {
      EXPECT_EQ(reply[1], 0x01) << "the identification is in the reply";
    } else {
      EXPECT_EQ(reply[1], 0x00) << "the identification is to be uploaded";
      EXPECT_EQ(reply.size(), 8u);
      // A reply of max_cto data bytes would be one too long with its leading 0xFF. The refusal
      // names the largest count allowed, 7 for a MAX_CTO of 8, and must not move the transfer
      // address: the loop below expects the text from its first byte.
      EXPECT_EQ(Send({XCP_UPLOAD, c.max_cto}), (Bytes{0xFE, 0x22, uint8_t(c.max_cto - 1), 0, 0, 0}));
      while (text.size() < c.text.size()) {
        // The last piece is cut to what remains. The 8-byte name at MAX_CTO 8 comes as 7 bytes and
        // then 1; the 74-byte A2L text at MAX_CTO 32 comes as 31, 31 and 12.
        const uint8_t piece = uint8_t(std::min<size_t>(c.max_cto - 1u, c.text.size() - text.size()));
        const Bytes data = Send({XCP_UPLOAD, piece});
        ASSERT_EQ(data.size(), piece + 1u);
        ASSERT_EQ(data[0], 0xFF);
        text.append(data.begin() + 1, data.end());
      }
    }
    EXPECT_EQ(text, c.text);
    // Checked on both paths: a text given whole in the GET_ID reply leaves nothing to upload
    // either.
    EXPECT_EQ(Send({XCP_UPLOAD, 1}), (Bytes{0xFE, 0x24})) << "nothing beyond the identification";
  }
  // A missing count is a malformed command, 0x22, and is told apart from the 0x24 for having
  // nothing to read.
  EXPECT_EQ(Send({XCP_UPLOAD}), (Bytes{0xFE, 0x22}));
}

// The older version does not show in the CONNECT reply, which stays the same. The level 1 commands
// are refused with 0x22, not with the 0x20 that an unknown command gets.
TEST_F(XCPProcessorTest, LevelOneCommandsNeedXCP14) {
  daq_.xcp.protocolVersion = kXCPVersion10;
  Expect({{Connect(), {0xFF, 0x04, 0x80, 0x20, 0xBC, 0x05, 0x01, 0x01}},
          {{XCP_LEVEL_1_COMMAND, 0x00}, {0xFE, 0x22}},
          {{XCP_LEVEL_1_COMMAND, 0x02, 0, 0}, {0xFE, 0x22}},
          {SetPacked(0, 1, 3), {0xFE, 0x22}}});
}

// The last byte of the request picks the form of the echo: 0 returns 58 43 50 as sent, 1 returns
// each byte inverted, A7 BC AF. The last four reply bytes are the identifier 0x200, lowest byte
// first. Any other mode, pattern or subcommand is refused with 0x22 once connected, as is a
// request without the mode byte.
TEST_F(XCPProcessorTest, OnCANTheSlaveAnswersGetSlaveIdAlsoBeforeConnect) {
  XCPConnection& xcp = daq_.xcp;
  xcp.transport = XCP_TRANSPORT_CAN;
  xcp.maxCto = 8;
  xcp.maxDto = 8;
  Expect({
      {{XCP_TRANSPORT_LAYER_CMD, 0xFF, 0x58, 0x43, 0x50, 0x01}, {0xFF, 0xA7, 0xBC, 0xAF, 0x00, 0x02, 0x00, 0x00}},
      {{XCP_TRANSPORT_LAYER_CMD, 0xFF, 0x58, 0x43, 0x50, 0x00}, {0xFF, 0x58, 0x43, 0x50, 0x00, 0x02, 0x00, 0x00}},
      {{XCP_TRANSPORT_LAYER_CMD, 0xFE, 0x58, 0x43, 0x50, 0x00}, {}},  // GET_DAQ_ID waits for CONNECT
      {Connect(), {0xFF, 0x04, 0x80, 0x08, 0x08, 0x00, 0x01, 0x01}},
      {{XCP_TRANSPORT_LAYER_CMD, 0xFF, 0x58, 0x43, 0x50, 0x02}, {0xFE, 0x22}},
      {{XCP_TRANSPORT_LAYER_CMD, 0xFF, 0x58, 0x43, 0x51, 0x01}, {0xFE, 0x22}},
      {{XCP_TRANSPORT_LAYER_CMD, 0xFF, 0x58, 0x43, 0x50}, {0xFE, 0x22}},
      {{XCP_TRANSPORT_LAYER_CMD, 0xFD, 0x58, 0x43, 0x50, 0x00}, {0xFE, 0x22}},
  });
}

// Bytes 4 and 5 of the GET_STATUS reply hold the identifier. It ends at 2 because the DISCONNECT
// sent while unconnected is ignored and does not count, and because a new CONNECT does not reset
// it.
TEST_F(XCPProcessorTest, EachDisconnectRaisesTheConfigurationIdentifier) {
  Expect({{Connect(), {0xFF, 0x04, 0x80, 0x20, 0xBC, 0x05, 0x01, 0x01}},
          {{XCP_DISCONNECT}, kOk},
          {{XCP_DISCONNECT}, {}},  // no longer connected
          {Connect(), {0xFF, 0x04, 0x80, 0x20, 0xBC, 0x05, 0x01, 0x01}},
          {{XCP_DISCONNECT}, kOk},
          {Connect(), {0xFF, 0x04, 0x80, 0x20, 0xBC, 0x05, 0x01, 0x01}},
          {{XCP_GET_STATUS}, {0xFF, 0x00, 0x00, 0x00, 0x02, 0x00}}});
}

// CONNECT is the command to try here, since an unconnected slave would answer it and it would
// leave its mark in the connected flag.
TEST_F(XCPProcessorTest, NothingForAMissingDAQStructureOrCommand) {
  const uint8_t connect[] = {XCP_CONNECT, 0};
  EXPECT_TRUE(xcp_process(nullptr, 2, connect).empty());
  EXPECT_TRUE(xcp_process(&daq_, 0, connect).empty());
  EXPECT_TRUE(xcp_process(&daq_, 2, nullptr).empty());
  EXPECT_EQ(daq_.xcp.connected.load(), 0u);
}

// Lists come first, then their ODTs, then the entries, and each level can be allocated once until
// FREE_DAQ; a repeat gets 0x29. A bad index gets 0x22 with the number of lists or ODTs there are.
// One list may have 251 ODTs, and all lists together 252, so 251 + 2 is refused with 0x30 while
// 251 + 1 is taken. A request for 0 entries succeeds and leaves the ODT open for the 3 that
// follow.
TEST_F(XCPProcessorTest, AllocationKeepsItsOrderAndLimits) {
  Expect({
      {Connect(), {0xFF, 0x04, 0x80, 0x20, 0xBC, 0x05, 0x01, 0x01}},
      {AllocOdt(0, 1), {0xFE, 0x29}},
      {AllocDaq(0), {0xFE, 0x22}},
      {AllocDaq(2), kOk},
      {AllocDaq(2), {0xFE, 0x29}},
      // On the 200 ms event the protocol's limits come before the work budget's.
      {ListMode(0x10, 0, kCrankAngleEvent + 3), kOk},
      {ListMode(0x10, 1, kCrankAngleEvent + 3), kOk},
      {AllocOdt(2, 1), {0xFE, 0x22, 0x02, 0x00, 0x00, 0x00}},
      {AllocOdt(0, 0), {0xFE, 0x22, 0xFF, 0x00, 0x00, 0x00}},
      {AllocOdt(0, 252), {0xFE, 0x22, 0xFF, 0x00, 0x00, 0x00}},
      {AllocOdt(0, 251), kOk},
      {AllocOdt(0, 1), {0xFE, 0x29}},
      {AllocOdt(1, 2), {0xFE, 0x30}},  // 253 ODTs in all would reach the PIDs of other packets
      {AllocOdt(1, 1), kOk},
      {AllocEntries(1, 1, 3), {0xFE, 0x22, 0x01, 0x00, 0x00, 0x00}},
      {AllocEntries(1, 0, 0), kOk},
      {AllocEntries(1, 0, 3), kOk},
      {AllocEntries(1, 0, 3), {0xFE, 0x29}},
      {AllocEntries(5, 0, 3), {0xFE, 0x22, 0x02, 0x00, 0x00, 0x00}},
  });
  EXPECT_EQ(daq_.xcp.daqListCount(), 2u);
  EXPECT_EQ(daq_.xcp.daqLists[0].odtCount(), 251u);
  EXPECT_EQ(Odt(1, 0).entryCount, 3u);
  // FREE_DAQ lets the allocation start over, and the refusal now reports the new count of 2 ODTs.
  Expect({{{XCP_FREE_DAQ}, kOk},
          {AllocDaq(1), kOk},
          {AllocOdt(0, 2), kOk},
          {AllocEntries(0, 3, 1), {0xFE, 0x22, 0x02, 0x00, 0x00, 0x00}}});
}

TEST_F(XCPProcessorTest, WritesFollowTheDAQPointerAndRefuseWhatCannotBeSent) {
  // One list with two ODTs of three entries each, hence the limits 1, 2 and 3 in the pointer
  // refusals below.
  Configure(1, 2, 3);
  const uint32_t trace = P1TraceAddress(), imep = ImepAddress();
  // Only an accepted write moves the pointer. The low two address bits are the byte offset within
  // a 4-byte value: two bytes from offset 3 would run past its end, while two from offset 2 are
  // its last two. Three accepted writes fill ODT 0, so READ_DAQ then shows an empty entry of ODT
  // 1.
  Expect({
      {Write(4, trace), {0xFE, 0x29}},  // no pointer yet
      {SetPtr(0, 2, 0), {0xFE, 0x22, 0x02, 0x00, 0x00, 0x00}},
      {SetPtr(0, 0, 3), {0xFE, 0x22, 0x03, 0x00, 0x00, 0x00}},
      {SetPtr(1, 0, 0), {0xFE, 0x22, 0x01, 0x00, 0x00, 0x00}},
      {SetPtr(0, 0, 0), kOk},
      {Write(4, trace), kOk},
      {Write(5, imep), {0xFE, 0x22}},
      {Write(4, imep, 0), {0xFE, 0x22}},
      {Write(4, imep, 0xFF, 1), {0xFE, 0x22}},
      // Addresses the A2L does not publish: no such channel, a result only computed, not kept.
      {Write(4, UnknownChannelAddress()), {0xFE, 0x24}},
      {Write(4, HeatRateAddress()), {0xFE, 0x24}},
      {Write(2, imep | 3), {0xFE, 0x22}},  // bytes 3 and 4 of a 4-byte value
      {Write(2, imep | 2), kOk},
      {Write(4, SpeedAddress()), kOk},
      {{XCP_READ_DAQ}, {0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},  // ODT 1 entry 0, not written
      {Write(1, SpeedAddress() | 1), kOk},
  });
  // The pointer stands at entry 1 after a single write to ODT 1, so the READ_DAQ before that write
  // did not move it.
  EXPECT_EQ(daq_.xcp.daqPointerOdt, 1u);
  EXPECT_EQ(daq_.xcp.daqPointerEntry, 1u);
  const XCPODT& odt = Odt(0, 0);
  EXPECT_EQ(odt.entryAddress[0], trace);
  EXPECT_EQ(odt.entryAddress[1], imep | 2);
  EXPECT_EQ(odt.entrySize[1], 2u);
  EXPECT_EQ(odt.entryAddress[2], SpeedAddress());
  // The entry reads back with the size and the offset bits it was written with, not with the
  // address of the whole value.
  Expect({{SetPtr(0, 0, 1), kOk},
          {{XCP_READ_DAQ},
           {0xFF, 0xFF, 0x02, 0x00, uint8_t(imep | 2), uint8_t(imep >> 8), uint8_t(imep >> 16), uint8_t(imep >> 24)}}});
}

TEST_F(XCPProcessorTest, ThreeWritesOnAThreeEntryOdtMoveThePointerToTheNextOdt) {
  Configure(1, 2, 3);
  Expect({{SetPtr(0, 0, 0), kOk},
          {Write(4, SpeedAddress()), kOk},
          {Write(4, SpeedAddress()), kOk},
          {Write(4, SpeedAddress()), kOk}});
  EXPECT_EQ(daq_.xcp.daqPointerList, 0u);
  EXPECT_EQ(daq_.xcp.daqPointerOdt, 1u);
  EXPECT_EQ(daq_.xcp.daqPointerEntry, 0u);
  // The write to the last entry of the last ODT is accepted, but leaves no next entry. The
  // following one gets 0x22, unlike a write before any pointer was set, which gets 0x29.
  Expect({{SetPtr(0, 1, 2), kOk}, {Write(4, SpeedAddress()), kOk}, {Write(4, SpeedAddress()), {0xFE, 0x22}}});
}

TEST_F(XCPProcessorTest, TheDAQPointerNamesListsPast255) {
  ASSERT_EQ(Send(Connect()).size(), 8u);
  ASSERT_EQ(Send(AllocDaq(300)), kOk);
  // 299 is 0x012B and its low byte is 43. Both lists get an entry, so a pointer cut to 8 bits
  // would be accepted and would write quietly into list 43; the two address checks below would
  // catch it.
  for (uint16_t list : {43, 299}) {
    ASSERT_EQ(Send(AllocOdt(list, 1)), kOk);
    ASSERT_EQ(Send(AllocEntries(list, 0, 1)), kOk);
  }
  Expect({{SetPtr(299, 0, 0), kOk}, {Write(4, SpeedAddress()), kOk}});
  EXPECT_EQ(Odt(299, 0).entryAddress[0], SpeedAddress());
  EXPECT_EQ(Odt(43, 0).entryAddress[0], 0u);
}

// The work budget in closed form, from the stated costs: every firing looks at each list, and
// a list's ODTs and values cost by the rate of its event (fixture: four cylinders, crank-angle
// period 1000 us, so 1000 samples a second, and the 10 ms event before the first cycle). A DTO
// costs what its transport takes: a datagram on UDP, a share of a firing's write on TCP.
class XCPBudgetTest : public XCPProcessorTest {
 protected:
  // A transport with the cost of one DTO on it, in nanoseconds. The tests repeat their cases for
  // each, as the cost changes how many ODTs fit.
  struct Transport {
    uint8_t transport;
    double dto_ns;
  };
  static constexpr Transport kTransports[] = {{XCP_TRANSPORT_UDP, kXCPDtoCostNs},
                                              {XCP_TRANSPORT_TCP, kXCPTcpDtoCostNs}};
  // The nanoseconds of work that the DAQ lists may take in each second.
  static constexpr double kBudgetNs = kXCPWorkShare * 1e9;
  // The highest rate charged for one cylinder's event, about 433.3 firings a second.
  static constexpr double kCylinderRate = 20000.0 / 60.0 + 100.0;
  static constexpr double kSamples = 1000.0;
  // All events' firings in a second: the crank-angle event has 1100 of them, the 10, 50, 100 and
  // 200 ms events 100, 20, 10 and 5, and the four cylinders 433.3 each. With the leading 1000 that
  // makes about 3968. The sum must follow the processor's own, or every bound computed here
  // shifts.
  static constexpr double kFirings = kSamples + (kSamples + 100) + 100 + 20 + 10 + 5 + 4 * kCylinderRate;
  // A list is charged for all firings and not just for those of its own event, so the cost depends
  // only on the number of lists.
  static double ListNs(double lists) { return lists * kFirings * kXCPListCostNs; }
  // ODTs without entries a list of one ODT can have, at `dto_rate` DTOs a second per ODT.
  static uint32_t MostOdts(double dto_rate, double dto_ns) {
    // The cast rounds down, so the result is the last count that fits and one more is over the
    // budget.
    return uint32_t((kBudgetNs - ListNs(1)) / (dto_rate * dto_ns));
  }
  // Frees what the case before left and needs a connected slave. The event is set before any ODT
  // is allocated, so that the allocations which follow are charged at that event's rate.
  void ListOn(uint16_t event) {
    Send({XCP_FREE_DAQ});
    ASSERT_EQ(Send(AllocDaq(1)), kOk);
    ASSERT_EQ(Send(ListMode(0x10, 0, event)), kOk);
  }
};

// Where the budget allows more ODTs than a list can have (cheap DTOs on a slow event), the
// entries are what it bounds.
TEST_F(XCPBudgetTest, AllocationsBeyondTheWorkBudgetAreRefusedWithMemoryOverflow) {
  ASSERT_EQ(Send(Connect()).size(), 8u);
  // On the crank-angle event each ODT costs 1100 DTOs a second, and its entries pay the index cost
  // for the 1000 samples but not for the other 100 firings. Event 2 is one of the cylinder events.
  const struct {
    uint16_t event;
    double dto_rate, value_ns;  // DTOs a second per ODT; ns a second per entry
  } cases[] = {
      {0, 100, 100 * kXCPValueCostNs},
      {kCrankAngleEvent, kSamples + 100, kSamples * (kXCPIndexCostNs + kXCPValueCostNs) + 100 * kXCPValueCostNs},
      {2, kCylinderRate, kCylinderRate * kXCPValueCostNs},
  };
  for (const Transport& t : kTransports) {
    daq_.xcp.transport = t.transport;
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "transport " << int(t.transport) << ", event " << c.event);
      ListOn(c.event);
      const uint32_t most = MostOdts(c.dto_rate, t.dto_ns);
      // Only a bound below 251 can show the budget's 0x30. From there on, one ODT more would meet
      // the list's own limit, which answers with 0x22.
      if (most < 251) {
        EXPECT_EQ(Send(AllocOdt(0, uint8_t(most + 1))), (Bytes{0xFE, 0x30}));
        EXPECT_EQ(daq_.xcp.daqLists[0].odtCount(), 0u) << "the refused ODTs are not kept";
      }
      const uint32_t odts = std::min<uint32_t>(most, 251);
      ASSERT_EQ(Send(AllocOdt(0, uint8_t(odts))), kOk);
      // The entries get what the list itself and its ODTs leave over, so this must use the number
      // of ODTs really allocated.
      const double left = kBudgetNs - ListNs(1) - odts * c.dto_rate * t.dto_ns;
      const uint32_t entries = std::min<uint32_t>(255, uint32_t(left / c.value_ns));
      // The count is one byte. At 255 one more would wrap to 0, which is a valid request and would
      // not be refused.
      if (entries < 255) {
        EXPECT_EQ(Send(AllocEntries(0, 0, uint8_t(entries + 1))), (Bytes{0xFE, 0x30}));
        EXPECT_EQ(Odt(0, 0).entryCount, 0u) << "the ODT stays free for a smaller count";
      }
      EXPECT_EQ(Send(AllocEntries(0, 0, uint8_t(entries))), kOk);
    }
  }
  EXPECT_TRUE(log_.Contains("XCP_ALLOC_ODT_ENTRY: the DAQ lists would take more than 25% of a core"));
}

// The budget is checked again whenever an event or a sample count changes. A refused change must
// leave the list wholly as it was, or it would run with settings whose cost nobody accepted.
TEST_F(XCPBudgetTest, AListCannotMoveBeyondTheBudgetByItsEventOrItsSamples) {
  ASSERT_EQ(Send(Connect()).size(), 8u);
  for (const Transport& t : kTransports) {
    SCOPED_TRACE(testing::Message() << "transport " << int(t.transport));
    daq_.xcp.transport = t.transport;
    ListOn(0);
    // Within the budget at 100 firings a second, beyond it at the crank-angle event's 1100.
    ASSERT_EQ(Send(AllocOdt(0, uint8_t(std::min<uint32_t>(251, MostOdts(100, t.dto_ns))))), kOk);
    // The refused command also asks for the PID to be left out, so the unchanged 0x10 in the next
    // reply shows that neither half of it was applied.
    EXPECT_EQ(Send(ListMode(0x30, 0, kCrankAngleEvent)), (Bytes{0xFE, 0x30}));
    EXPECT_EQ(Send(GetListMode(0)), (Bytes{0xFF, 0x10, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00})) << "event and PID kept";
    ListOn(0);
    ASSERT_EQ(Send(AllocOdt(0, 1)), kOk);
    ASSERT_EQ(Send(AllocEntries(0, 0, 255)), kOk);
    // Even at 100 firings a second, 255 entries with 60000 samples each are far beyond the budget.
    // The sample count stays 1, which GET reports as unpacked.
    EXPECT_EQ(Send(SetPacked(0, 1, 60000)), (Bytes{0xFE, 0x30}));
    EXPECT_EQ(daq_.xcp.daqLists[0].sampleCount, 1u);
    EXPECT_EQ(Send(GetPacked(0)), (Bytes{0xFF, 0x00, 0x00}));
    // Packed samples lower the crank-angle event's DTOs; unpacking again must fit too.
    ListOn(kCrankAngleEvent);
    ASSERT_EQ(Send(SetPacked(0, 1, 10)), kOk);
    // With 10 samples to a packet, an ODT costs 1000 / 10 + 100 = 200 DTOs a second instead of
    // 1100. The list is filled to that lower rate, so going back to single samples would multiply
    // its DTOs by 5.5.
    ASSERT_EQ(Send(AllocOdt(0, uint8_t(std::min<uint32_t>(251, MostOdts((kSamples / 10) + 100, t.dto_ns))))), kOk);
    EXPECT_EQ(Send(SetPacked(0, 0, 0)), (Bytes{0xFE, 0x30}));
    EXPECT_EQ(daq_.xcp.daqLists[0].sampleCount, 10u);
  }
}

TEST_F(XCPBudgetTest, ListsThatEveryFiringLooksAtAreBoundedToo) {
  ASSERT_EQ(Send(Connect()).size(), 8u);
  // Rounded down, this is the largest number of empty lists that fits. The request for one more is
  // refused as a whole, with no list allocated.
  const uint32_t lists = uint32_t(kBudgetNs / ListNs(1));
  EXPECT_EQ(Send(AllocDaq(uint16_t(lists + 1))), (Bytes{0xFE, 0x30}));
  EXPECT_EQ(daq_.xcp.daqListCount(), 0u);
  EXPECT_EQ(Send(AllocDaq(uint16_t(lists))), kOk);
}

// Mode bit 0x10 is required and bit 0x20 leaves the PID out. The events run from 0 to kCylinders +
// 4, so kCylinders + 5 is the first one refused. Selecting a list sets bit 0x01, which turns 0x10
// into 0x11, and the reply to it gives the list's first PID: 1 for list 1, as the one ODT of list
// 0 has PID 0.
TEST_F(XCPProcessorTest, ListModes) {
  Configure(2, 1, 1);
  Expect({
      {ListMode(0x00, 0, 0), {0xFE, 0x21}},
      {ListMode(0x12, 0, 0), {0xFE, 0x27}},
      {ListMode(0x10, 2, 0), {0xFE, 0x22, 0x02, 0x00, 0x00, 0x00}},
      {ListMode(0x10, 0, kCylinders + 5), {0xFE, 0x22, kCylinders + 5, 0x00, 0x00, 0x00}},
      {ListMode(0x30, 0, 3), kOk},
      {GetListMode(0), {0xFF, 0x30, 0x00, 0x00, 0x03, 0x00, 0x01, 0x00}},
      // No prescaler but 1: the list keeps the mode it had.
      {ListMode(0x10, 0, 0, 0), {0xFE, 0x22}},
      {ListMode(0x10, 0, 0, 2), {0xFE, 0x22}},
      {ListMode(0x10, 0, 0, 3), {0xFE, 0x22}},
      {ListMode(0x10, 0, 0, 255), {0xFE, 0x22}},
      {GetListMode(0), {0xFF, 0x30, 0x00, 0x00, 0x03, 0x00, 0x01, 0x00}},
      // A list without a mode its master set is neither selected nor started.
      {StartStop(2, 1), {0xFE, 0x29}},
      {StartStop(1, 1), {0xFE, 0x29}},
      {ListMode(0x10, 1, 0), kOk},
      {StartStop(2, 1), {0xFF, 0x01}},
      {GetListMode(1), {0xFF, 0x11, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00}},
      {GetListMode(2), {0xFE, 0x22, 0x02, 0x00, 0x00, 0x00}},
  });
  EXPECT_EQ(daq_.xcp.daqLists[0].pidOff, 1u);
  const Bytes processor = Send({XCP_GET_DAQ_PROCESSOR_INFO});
  ASSERT_EQ(processor.size(), 8u);
  EXPECT_EQ(processor[1] & 0x02, 0) << "DAQ_PROPERTIES says PRESCALER_SUPPORTED is 0, as the refusals do";
}

TEST_F(XCPProcessorTest, SelectedListsStartTogetherWithAbsolutePids) {
  ASSERT_EQ(Send(Connect()).size(), 8u);
  ASSERT_EQ(Send(AllocDaq(2)), kOk);
  ASSERT_EQ(Send(AllocOdt(0, 2)), kOk);
  ASSERT_EQ(Send(AllocOdt(1, 3)), kOk);
  // Synch modes 3 and 7 are answered positively but start nothing, as the GET_STATUS after them
  // shows. Mode 1 starts the selected lists: the select bit goes and 0x40 comes, so 0x10 becomes
  // 0x50, and GET_STATUS reports 0x40 as well.
  Expect({
      {ListMode(0x10, 0, 0), kOk},
      {ListMode(0x10, 1, kCrankAngleEvent + 1), kOk},  // 50 ms
      {StartStop(2, 0), {0xFF, 0x00}},
      {StartStop(2, 1), {0xFF, 0x02}},
      {Synch(3), kOk},
      {Synch(7), kOk},
      {{XCP_GET_STATUS}, {0xFF, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {Synch(1), kOk},
      {GetListMode(0), {0xFF, 0x50, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00}},
      {GetListMode(1), {0xFF, 0x50, 0x00, 0x00, kCrankAngleEvent + 1, 0x00, 0x01, 0x00}},
      {{XCP_GET_STATUS}, {0xFF, 0x40, 0x00, 0x00, 0x00, 0x00}},
  });
  // PIDs count on across the lists: list 0 has 0 and 1, list 1 begins at 2, and so its third ODT
  // has 4.
  EXPECT_EQ(Odt(1, 2).pid, 4u);
  EXPECT_EQ(daq_.xcp_daq_count.load(), 2u);
  // The period published is the shortest among the running lists. When the 10 ms list stops, the
  // 50 ms one is left to set it.
  EXPECT_FLOAT_EQ(daq_.xcp_daq_period.load(), 10.0f);
  Expect({{StartStop(0, 0), {0xFF, 0x00}}});
  EXPECT_EQ(daq_.xcp_daq_count.load(), 1u);
  EXPECT_FLOAT_EQ(daq_.xcp_daq_period.load(), 50.0f);
  Expect({{Synch(0), kOk}, {{XCP_GET_STATUS}, {0xFF, 0x00, 0x00, 0x00, 0x00, 0x00}}});
  EXPECT_EQ(daq_.xcp_daq_count.load(), 0u);
}

TEST_F(XCPProcessorTest, ARunningListRefusesReconfigurationAndAStartPastMaxDto) {
  Configure(2, 1, 2);
  // The pointer may still be set on a running list, but a write through it gets 0x11, as do
  // allocation, packing and clearing. List 1 is not running, so it can be cleared while list 0
  // runs.
  Expect({{SetPtr(0, 0, 0), kOk},
          {Write(4, SpeedAddress()), kOk},
          {ListMode(0x10, 0, 0), kOk},
          {ListMode(0x10, 1, 0), kOk},
          {StartStop(1, 0), {0xFF, 0x00}},
          {SetPtr(0, 0, 0), kOk},
          {Write(4, SpeedAddress()), {0xFE, 0x11}},
          {AllocEntries(0, 0, 1), {0xFE, 0x11}},
          {SetPacked(0, 1, 2), {0xFE, 0x11}},
          {{XCP_CLEAR_DAQ_LIST, 0, 0, 0}, {0xFE, 0x11}},
          {{XCP_CLEAR_DAQ_LIST, 0, 1, 0}, kOk},
          {{XCP_CLEAR_DAQ_LIST, 0, 2, 0}, {0xFE, 0x22, 0x02, 0x00, 0x00, 0x00}}});
  EXPECT_EQ(daq_.xcp.daqLists[0].running, 1u);
  EXPECT_EQ(daq_.xcp.daqLists[1].odtCount(), 0u);
  // On CAN (MAX_DTO 8) the first ODT of two 4-byte entries needs 1 + 4 + 8 bytes.
  daq_.xcp.maxDto = 8;
  // Clearing took the ODTs of list 1, so it can be allocated anew even though list 0 is still
  // running.
  ASSERT_EQ(Send(AllocOdt(1, 1)), kOk);
  ASSERT_EQ(Send(AllocEntries(1, 0, 2)), kOk);
  // The packet size is checked at the start, not at the writes or the selection: 13 bytes against
  // a MAX_DTO of 8 get 0x2A both from a single start and from the synchronous one.
  Expect({{ListMode(0x10, 1, 0), kOk},
          {SetPtr(1, 0, 0), kOk},
          {Write(4, SpeedAddress()), kOk},
          {Write(4, SpeedAddress()), kOk},
          {StartStop(1, 1), {0xFE, 0x2A}},
          {StartStop(2, 1), {0xFF, 0x01}},
          {Synch(1), {0xFE, 0x2A}}});
  EXPECT_EQ(daq_.xcp.daqLists[1].running, 0u);
}

// A master that connects again without a DISCONNECT gets a clean slate, and the lists of its
// earlier session stop with it. The running flag and the count of running lists must be cleared
// together with the lists.
TEST_F(XCPProcessorTest, ConnectWhileRunningFreesTheLists) {
  Configure(1, 1, 1);
  ASSERT_EQ(Send(ListMode(0x10, 0, 0)), kOk);
  ASSERT_EQ(Send(StartStop(1, 0)), (Bytes{0xFF, 0x00}));
  ASSERT_EQ(daq_.xcp.daqRunning.load(), 1u);
  ASSERT_EQ(Send(Connect()).size(), 8u);
  EXPECT_EQ(daq_.xcp.daqListCount(), 0u);
  EXPECT_EQ(daq_.xcp.daqRunning.load(), 0u);
  EXPECT_EQ(daq_.xcp_daq_count.load(), 0u);
}

// FREE_DAQ takes the running lists with it: GET_STATUS and the status bar see none running.
TEST_F(XCPProcessorTest, FreeDaqWhileListsRunLeavesNoneRunning) {
  Configure(1, 1, 1);
  ASSERT_EQ(Send(ListMode(0x10, 0, 0)), kOk);
  ASSERT_EQ(Send(StartStop(1, 0)), (Bytes{0xFF, 0x00}));
  // Shows that the list does run, so that the zeros after FREE_DAQ prove a change.
  ASSERT_EQ(Send({XCP_GET_STATUS})[1], 0x40);
  EXPECT_EQ(Send({XCP_FREE_DAQ}), kOk);
  EXPECT_EQ(Send({XCP_GET_STATUS}), (Bytes{0xFF, 0x00, 0x00, 0x00, 0x00, 0x00}));
  EXPECT_EQ(daq_.xcp.daqRunning.load(), 0u);
  EXPECT_EQ(daq_.xcp_daq_count.load(), 0u);
}

// Bytes 4 and 5 are the cycle and its unit: 10 in unit 6 is 10 ms, and 100 in unit 4, tens of
// microseconds, is the fixture's crank-angle period of 1000 us. The cylinder events have no fixed
// cycle and report 0 and 0. Moving the list to the crank-angle event turns its property byte from
// 0x04 into 0x14.
TEST_F(XCPProcessorTest, EventAndProcessorInformation) {
  Configure(1, 3, 1);
  Expect({
      {EventInfo(0), {0xFF, 0x04, 0xFF, 0x00, 10, 6, 0xFF}},
      {EventInfo(1), {0xFF, 0x04, 0xFF, 0x00, 0, 0, 0xFF}},
      {EventInfo(kCrankAngleEvent), {0xFF, 0xD4, 0xFF, 0x00, 100, 4, 0xFF}},
      {EventInfo(kCrankAngleEvent + 1), {0xFF, 0x04, 0xFF, 0x00, 50, 6, 0xFF}},
      {EventInfo(kCrankAngleEvent + 2), {0xFF, 0x04, 0xFF, 0x00, 100, 6, 0xFF}},
      {EventInfo(kCrankAngleEvent + 3), {0xFF, 0x04, 0xFF, 0x00, 200, 6, 0xFF}},
      {EventInfo(kCylinders + 5), {0xFE, 0x22, kCylinders + 5, 0x00, 0x00, 0x00}},
      {{XCP_GET_DAQ_PROCESSOR_INFO}, {0xFF, 0xB1, 0x00, 0x00, kCylinders + 5, 0x00, 0x00, 0x20}},
      {{XCP_GET_DAQ_RESOLUTION_INFO}, {0xFF, 0x01, 0x08, 0x01, 0x08, 0x3C, 0x01, 0x00}},
      {{XCP_GET_DAQ_LIST_INFO, 0, 0, 0}, {0xFF, 0x04, 0x03, 0xFF, 0x00, 0x00}},
      {ListMode(0x10, 0, kCrankAngleEvent), kOk},
      {{XCP_GET_DAQ_LIST_INFO, 0, 0, 0}, {0xFF, 0x14, 0x03, 0xFF, 0x00, 0x00}},
      {{XCP_GET_DAQ_LIST_INFO, 0, 1, 0}, {0xFE, 0x22, 0x01, 0x00, 0x00, 0x00}},
  });
  // Under 1.0 the extra property bits of the event and the list disappear and the crank-angle
  // cycle reads 0, although the list stays on that event.
  daq_.xcp.protocolVersion = kXCPVersion10;
  Expect({{EventInfo(kCrankAngleEvent), {0xFF, 0x04, 0xFF, 0x00, 0, 0, 0xFF}},
          {{XCP_GET_DAQ_LIST_INFO, 0, 0, 0}, {0xFF, 0x04, 0x03, 0xFF, 0x00, 0x00}}});
}

TEST_F(XCPProcessorTest, TheCrankAnglePeriodIsGivenInTheLargestUnitThatFitsAByte) {
  ASSERT_EQ(Send(Connect()).size(), 8u);
  // Units 3 to 8 run from 1 us to 100 ms in steps of ten. The slave takes the finest one in which
  // the cycle is at most 255 and drops the remainder: 2559 us is 255 in unit 4, while 2560 would
  // be 256 there and so becomes 25 in unit 5. A period of 0, or one from 25600000 us up, has no
  // such form and gives 0 and 0.
  const struct {
    uint32_t period;
    uint8_t cycle, unit;
  } cases[] = {{0, 0, 0},         {1, 1, 3},        {255, 255, 3},      {256, 25, 4},     {2559, 255, 4},
               {2560, 25, 5},     {25599, 255, 5},  {25600, 25, 6},     {255999, 255, 6}, {256000, 25, 7},
               {2559999, 255, 7}, {2560000, 25, 8}, {25599999, 255, 8}, {25600000, 0, 0}, {0xFFFFFFFFu, 0, 0}};
  for (const auto& c : cases) {
    daq_.xcp.crankAnglePeriod = c.period;
    EXPECT_EQ(Send(EventInfo(kCrankAngleEvent)), (Bytes{0xFF, 0xD4, 0xFF, 0x00, c.cycle, c.unit, 0xFF})) << c.period;
  }
}

// Packing with 1 sample or with mode 3 is refused with 0x27, and a mode 1 command that ends before
// the sample count with 0x22. Mode 0 needs no sample count, so five bytes are enough to turn
// packing off.
TEST_F(XCPProcessorTest, PackedMode) {
  Expect({{Connect(), {0xFF, 0x04, 0x80, 0x20, 0xBC, 0x05, 0x01, 0x01}},
          {GetPacked(0), {0xFE, 0x29}},
          {AllocDaq(1), kOk},
          {GetPacked(0), {0xFF, 0x00, 0x00}},
          {GetPacked(1), {0xFE, 0x22, 0x01, 0x00, 0x00, 0x00}},
          {{XCP_LEVEL_1_COMMAND, 0x02, 0}, {0xFE, 0x22}},
          {SetPacked(0, 1, 1), {0xFE, 0x27}},
          {SetPacked(0, 3, 2), {0xFE, 0x27}},
          {{XCP_LEVEL_1_COMMAND, 0x01, 0, 0, 1, 1}, {0xFE, 0x22}},
          {SetPacked(0, 2, 3), kOk},
          {GetPacked(0), {0xFF, 0x00, 0x02, 0x01, 0x03, 0x00}},
          {{XCP_LEVEL_1_COMMAND, 0x01, 0, 0, 0}, kOk},
          {GetPacked(0), {0xFF, 0x00, 0x00}}});
  // Unpacked is kept as one sample, not as 0, even though the reply to GET then leaves the count
  // out.
  EXPECT_EQ(daq_.xcp.daqLists[0].sampleCount, 1u);
}

TEST_F(XCPProcessorTest, DaqClockReadsTheMicrosecondClock) {
  FakeMicroseconds clock;
  // Four different bytes, so that any wrong order in the reply would show; the clock goes out
  // lowest byte first, in bytes 4 to 7.
  clock.Set(0x0A0B0C0Du);
  ASSERT_EQ(Send(Connect()).size(), 8u);
  EXPECT_EQ(Send({XCP_GET_DAQ_CLOCK}), (Bytes{0xFF, 0x00, 0x00, 0x00, 0x0D, 0x0C, 0x0B, 0x0A}));
}

}  // namespace
