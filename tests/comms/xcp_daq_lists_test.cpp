// The XCP address model and the DAQ list tables over a small live data source.
#include "comms/xcp_daq_lists.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "comms/xcp_thread.h"
#include "realtime/source_data.h"
#include "tests/comms/xcp_fixture.h"
#include "tests/support/log_capture.h"

namespace {

// Packs and unpacks 32-bit XCP addresses, then prepares, clears and frees DAQ lists whose entries
// hold such addresses. Preparation turns an entry's address into a value pointer, a value form and
// sampling buffers, and sizes the ODT's packet buffer. The fixture tests share source_ and daq_,
// joined in SetUp: OneList fills a single unprepared list, xcp_prepare_daq_list resolves it, and
// the expectations read the ODT that OneList returned. The last test does without the fixture and
// has a running XCP thread do the freeing.
TEST(XCPAddress, EncodingMasksEachFieldAndDecodingGivesItBack) {
  const struct {
    uint32_t kind, channel, item;
    int32_t selector;
    uint32_t address;  // worked out by hand from the bit layout
    // What decoding returns, which differs from the inputs once a field overflows: kind keeps 3
    // bits, channel 10, item 9 and selector 8, so {9, 1025, 513, -1} comes back as {1, 1, 1, -1}.
    XCPAddress decoded;
  } cases[] = {
      {2, 3, 17, -1, 0x40000000u | (3u << 19) | (17u << 10) | 0x3FCu, {2, 3, 17, -1}},
      {4, 0, 12, -1, 0x80000000u | (12u << 10) | 0x3FCu, {4, 0, 12, -1}},
      {1, 1023, 511, 2, 0x20000000u | (1023u << 19) | (511u << 10) | (2u << 2), {1, 1023, 511, 2}},
      {2, 5, 7, 45, 0x40000000u | (5u << 19) | (7u << 10) | (45u << 2), {2, 5, 7, 45}},
      {8, 1024, 512, 256, 0, {0, 0, 0, 0}},  // every field one past its width
      {9, 1025, 513, -1, 0x20000000u | (1u << 19) | (1u << 10) | 0x3FCu, {1, 1, 1, -1}},
  };
  for (const auto& c : cases) {
    const uint32_t address = xcp_encode_address(c.kind, c.channel, c.item, c.selector);
    EXPECT_EQ(address, c.address) << c.kind << " " << c.channel;
    EXPECT_EQ(address & 3u, 0u);
    // The low two bits are a byte offset within the 4-byte value, so all four offsets must decode
    // to the same fields.
    for (uint32_t offset = 0; offset < 4; ++offset) {
      const XCPAddress decoded = xcp_decode_address(address | offset);
      EXPECT_EQ(decoded.kind, c.decoded.kind);
      EXPECT_EQ(decoded.channel, c.decoded.channel);
      EXPECT_EQ(decoded.item, c.decoded.item);
      EXPECT_EQ(decoded.selector, c.decoded.selector);
    }
  }
  // Selector -1 is stored as 0xFF in bits 2 to 9, and decoding must turn that code back into -1,
  // not 255.
  EXPECT_EQ((xcp_encode_address(2, 3, 17, -1) >> 2) & 0xFFu, 0xFFu);
}

class XCPDAQListTest : public LogCaptureTest {
 protected:
  void SetUp() override { source_.Attach(daq_); }
  // Drops the link to source_ before the members are destroyed; daq_, declared last, goes first.
  void TearDown() override { daq_.daq_source = nullptr; }

  // One list of one ODT holding `addresses` as 4-byte entries, `samples` per packet.
  XCPODT& OneList(std::initializer_list<uint32_t> addresses, uint16_t samples = 1) {
    // Replaces whatever list an earlier call left, so a test may call this in a loop; the
    // reference returned by the earlier call is then no longer valid.
    daq_.xcp.daqLists.assign(1, XCPDAQList{});
    daq_.xcp.daqLists[0].sampleCount = samples;
    daq_.xcp.daqLists[0].odts.resize(1);
    XCPODT& odt = daq_.xcp.daqLists[0].odts[0];
    for (uint32_t address : addresses) {
      // entryCount is the index for both arrays and is raised only by the size's line, so the
      // address has to be stored first.
      odt.entryAddress[odt.entryCount] = address;
      odt.entrySize[odt.entryCount++] = 4;
    }
    return odt;
  }

  XCPLiveSource source_;
  DAQStructure daq_;
};

// An address and what a test expects of it.
struct AddressCase {
  const char* what;
  uint32_t address;
  // Whether the address is valid in the validation test, but the entry's ofCycles flag in the
  // statistics test.
  bool expected;
};

TEST_F(XCPDAQListTest, ValidationResolvesLiveValuesWhateverTheByteOffset) {
  const AddressCase cases[] = {
      {"raw trace", P1TraceAddress(), true},
      {"cycle channel", SpeedAddress(), true},
      {"result", ImepAddress(), true},
      {"result statistic", ImepMeanAddress(), true},
      {"crank angles", P1AngleAddress(), true},
      {"no such channel", UnknownChannelAddress(), false},
      {"statistic code 11", xcp_encode_address(PLOT_ANALYSIS, 0, kXCPImep, 11), false},
      {"kind 0", xcp_encode_address(0, 0, 3, -1), false},
      {"kind 6", xcp_encode_address(6, 0, 3, -1), false},
  };
  for (const auto& c : cases) {
    for (uint32_t offset = 0; offset < 4; ++offset) {
      EXPECT_EQ(xcp_validate_address(&daq_, c.address | offset), c.expected) << c.what << " +" << offset;
    }
  }
  char line[64];
  // The logged address is compared in full, so this matches the pass with offset 0; the loop must
  // have run before the log is searched.
  std::snprintf(line, sizeof line, "xcp_validate_address: 0x%08X invalid", UnknownChannelAddress());
  EXPECT_TRUE(log_.Contains(line));
  EXPECT_FALSE(xcp_validate_address(nullptr, P1TraceAddress()));
}

TEST_F(XCPDAQListTest, PreparationResolvesEachEntryToItsValueAndLayout) {
  // Five entries of three samples each; the closing address 0 stands for an entry without a value.
  XCPODT& odt = OneList({P1TraceAddress(), ImepAddress(), P1AngleAddress(), SpeedAddress(), 0}, 3);
  ASSERT_TRUE(xcp_prepare_daq_list(&daq_, 0));
  FileData* file = source_.file();
  const uint32_t samples = file->channels[0].samples_per_cycle;
  ASSERT_EQ(samples, 720u);
  const struct {
    const void* value;
    // count is the samples in one cycle, 0 where a value has no samples; ring_stride is the length
    // of the whole ring in values. With 4 cycle slots that is 4 * 720 = 2880 for the trace and 4
    // for the result, while the crank angles, shared by all cycles, stay at 720.
    uint32_t kind, count, ring_stride;
    float tdc_offset;
  } expected[] = {
      {file->channels[0].data, kValueFormTrace, samples, kXCPCycles * samples, 12.5f},
      {source_.imep(), kValueFormPerCycle, 0, kXCPCycles, -3.0f},  // one value a cycle slot of the ring
      {file->channels[0].abscissa.sample_theta, kValueFormCrankAngle, samples, samples, 12.5f},
      {file->channels[1].data, kValueFormSingle, 0, 0, 0.0f},
      {nullptr, kValueFormNone, 0, 0, 0.0f},
  };
  for (uint32_t e = 0; e < 5; ++e) {
    EXPECT_EQ(odt.entryValue[e], expected[e].value) << e;
    EXPECT_EQ(odt.entryValueKind[e], expected[e].kind) << e;
    EXPECT_EQ(odt.entrySampling[e].count, expected[e].count) << e;
    EXPECT_EQ(odt.entrySampling[e].ringStride, expected[e].ring_stride) << e;
    EXPECT_FLOAT_EQ(odt.entrySampling[e].tdcOffset, expected[e].tdc_offset) << e;
  }
  // The result belongs to channel 0 yet is expected with its own offset of -3, not that channel's
  // 12.5.
  EXPECT_EQ(odt.entrySampling[1].channel, 0u);
  EXPECT_EQ(odt.entrySampling[3].channel, 1u);
  // Address 0 has no sampling buffers but still counts its bytes.
  EXPECT_TRUE(odt.entrySampling[4].sampleIndices.empty());
  EXPECT_TRUE(odt.entrySampling[4].cycleSlots.empty());
  // Five leading bytes (one for the PID, four for the time stamp), then 5 entries of 4 bytes by 3
  // samples: 65 in all.
  EXPECT_EQ(odt.dtoLength, 5u + 5u * 4u * 3u);
  EXPECT_EQ(odt.dtoBuffer.size(), odt.dtoLength);
}

// The single values that are statistics of the analysed cycles, which have none while no cycle
// is held: a channel's and a result's statistics, a group's (its codes from 20 on), and the
// engine parameters of the pressure group's results (GMEP, NMEP, indicated torque in Nm and
// lb ft). The set-up's values, the shown cycle's number and the counters are not.
TEST_F(XCPDAQListTest, PreparationMarksTheStatisticsOfTheCycles) {
  const AddressCase cases[] = {
      {"SPEED", SpeedAddress(), false},
      {"SPEED's mean", xcp_encode_address(PLOT_DATA, 1, 0, 2), true},
      {"IMEP", ImepAddress(), false},
      {"IMEP's mean", ImepMeanAddress(), true},
      {"IMEP's cycle mean across the group", xcp_encode_address(PLOT_ANALYSIS, 0, kXCPImep, 22), true},
      {"IMEP's engine mean", xcp_encode_address(PLOT_ANALYSIS, 0, kXCPImep, 42), true},
      {"P1's crank angles", P1AngleAddress(), false},
      {"NRCYL", CylindersParameterAddress(), false},
      {"CYCLE", xcp_encode_address(PLOT_PARAMETER, 0, 7, -1), false},
      {"KNOCKCYC", xcp_encode_address(PLOT_PARAMETER, 0, 8, -1), false},
      {"GMEP", xcp_encode_address(PLOT_PARAMETER, 0, 10, -1), true},
      {"NMEP", xcp_encode_address(PLOT_PARAMETER, 0, 11, -1), true},
      {"ITORQUE", xcp_encode_address(PLOT_PARAMETER, 0, 12, -1), true},
      {"the statistics window's cycles", xcp_encode_address(PLOT_PARAMETER, 0, 18, -1), false},
      {"ITORQUE in lb ft", xcp_encode_address(PLOT_PARAMETER, 0, 20, -1), true},
  };
  for (const auto& c : cases) {
    // The reference is taken anew in each pass because OneList has just replaced the list.
    XCPODT& odt = OneList({c.address});
    ASSERT_TRUE(xcp_prepare_daq_list(&daq_, 0));
    EXPECT_EQ(odt.entrySampling[0].ofCycles, c.expected) << c.what;
  }
}

TEST_F(XCPDAQListTest, PreparingTwiceReplacesTheBuffersAndAResultAddressEnablesItsType) {
  XCPODT& odt = OneList({ImepMeanAddress(), P1TraceAddress()}, 2);
  // Pins the state before preparation, so that the change seen below can only come from preparing
  // the list.
  ASSERT_EQ(source_.requested(kXCPImep), ANALYSIS_REQUESTED);
  ASSERT_TRUE(xcp_prepare_daq_list(&daq_, 0));
  EXPECT_EQ(source_.requested(kXCPImep), 4) << "the statistic needs its result kept with statistics";
  // Leaves a stale index behind: merely growing the buffer from 2 to 5 samples would keep the 77,
  // whereas preparation must return five zeros.
  odt.entrySampling[1].sampleIndices[0] = 77;
  daq_.xcp.daqLists[0].sampleCount = 5;
  ASSERT_TRUE(xcp_prepare_daq_list(&daq_, 0));
  for (uint32_t e = 0; e < 2; ++e) {
    EXPECT_EQ(odt.entrySampling[e].sampleIndices, std::vector<int32_t>(5, 0)) << e;
    EXPECT_EQ(odt.entrySampling[e].cycleSlots, std::vector<int32_t>(5, 0)) << e;
  }
  // 45 bytes, up from 21 for the first preparation with two samples.
  EXPECT_EQ(odt.dtoLength, 5u + 2u * 4u * 5u);
  EXPECT_EQ(odt.dtoBuffer.size(), odt.dtoLength);
}

TEST_F(XCPDAQListTest, PreparationNeedsTheDAQStructureAndTheList) {
  OneList({P1TraceAddress()});
  EXPECT_FALSE(xcp_prepare_daq_list(nullptr, 0));
  // Index 1 is one past the only list.
  EXPECT_FALSE(xcp_prepare_daq_list(&daq_, 1));
  // The refused calls must not have prepared the list that does exist.
  EXPECT_TRUE(daq_.xcp.daqLists[0].odts[0].dtoBuffer.empty());
}

TEST_F(XCPDAQListTest, ClearingAndFreeingReturnListsToTheirNewState) {
  OneList({P1TraceAddress()}, 4);
  XCPDAQList& list = daq_.xcp.daqLists[0];
  // This and the next four fields get values unlike those of a new list, so that each reset shows.
  list.eventChannel = 3;
  list.modeSet = 1;
  list.running = 1;
  list.pidOff = 1;
  list.packedMode = 1;
  ASSERT_TRUE(xcp_prepare_daq_list(&daq_, 0));
  xcp_clear_daq_list(&list);
  EXPECT_EQ(list.odtCount(), 0u);
  EXPECT_EQ(list.eventChannel, 0u);
  EXPECT_EQ(list.modeSet, 0u) << "a cleared list has no mode of its master's";
  EXPECT_EQ(list.running, 0u);
  EXPECT_EQ(list.pidOff, 0u);
  EXPECT_EQ(list.packedMode, 0u);
  // Back to 1, meaning not packed, rather than 0: the sample count multiplies the data length of a
  // packet.
  EXPECT_EQ(list.sampleCount, 1u);
  // Gives the freeing several lists to release; the resize may move them, so the reference `list`
  // must not be used from here on.
  daq_.xcp.daqLists.resize(3);
  xcp_free_daq(&daq_.xcp);
  EXPECT_EQ(daq_.xcp.daqListCount(), 0u);
  // Zero capacity shows the storage itself was given back, which emptying the vector would not do.
  EXPECT_EQ(daq_.xcp.daqLists.capacity(), 0u);
  // Null is accepted; returning without a crash is the whole check.
  xcp_free_daq(nullptr);
}

TEST(XCPSession, TheXCPThreadFreesTheListsAndTransmitBufferAsItEnds) {
  XCPLiveSource source;
  DAQStructure daq;
  source.Attach(daq);
  daq.xcp.daqLists.resize(2);
  daq.xcp.daqLists[1].odts.resize(3);
  daq.xcp.txBuffer.assign(1472, 0);
  // Sets up a session under way without any master, so the thread has flags to reset as well as
  // memory to free.
  daq.xcp.connected = 1;
  daq.xcp.daqRunning = 1;
  std::mutex mutex;
  std::condition_variable condition;
  // The thread is given pointers to daq, condition and mutex, which are declared before it and so
  // outlive it.
  kordal::comms::XCPThread thread(&daq, &condition, &mutex);
  ASSERT_TRUE(thread.Create());
  ASSERT_TRUE(thread.Run());
  thread.Delete();
  // The expectations below may read the lists and buffer only once the thread has ended, since it
  // is the thread that frees them.
  ASSERT_TRUE(thread.WaitForEnd(std::chrono::seconds(30)));
  EXPECT_EQ(daq.xcp.daqListCount(), 0u);
  EXPECT_EQ(daq.xcp.txBuffer.capacity(), 0u);
  EXPECT_EQ(daq.xcp.connected.load(), 0u);
  EXPECT_EQ(daq.xcp.daqRunning.load(), 0u);
  // Two separate states must both reach their end: the session's in xcp_state and the thread's in
  // state_xcp.
  EXPECT_EQ(daq.xcp_state.load(), uint32_t(kordal::comms::kXCPStateDone));
  EXPECT_EQ(daq.state_xcp.load(), uint32_t(THREAD_DONE));
  daq.daq_source = nullptr;
}

}  // namespace
