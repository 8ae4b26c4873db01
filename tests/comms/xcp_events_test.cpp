// The XCP event channels on an injected microsecond clock, over the live source of
// tests/comms/xcp_fixture.h with a ring of four cycles: two DAQ channels (cylinders 1 and 2 of
// a four-cylinder engine), every event with a running list of one 4-byte entry.
#include "comms/xcp_events.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <vector>

#include "comms/socket.h"
#include "comms/xcp_daq_sender.h"
#include "daq/records.h"
#include "tests/comms/xcp_fixture.h"

namespace {

using namespace xcp_bytes;
using kordal::comms::CylinderEventTime;
using kordal::comms::XCPEvents;

uint32_t g_now = 0;
uint32_t Now() { return g_now; }

class XCPEventsTest : public XCPSlaveTest {
 protected:
  void SetUp() override {
    XCPSlaveTest::SetUp();
    ASSERT_TRUE(AddRunChannels(daq_));
    ASSERT_TRUE(master_.Attach(daq_.xcp));
    g_now = 1000000;
  }
  void TearDown() override {
    ReleaseRunChannels(daq_);
    XCPSlaveTest::TearDown();
  }
  // A running list of one entry on every event 0 .. N + 4; `crank_samples` packed on the crank event.
  void ListOnEveryEvent(uint16_t crank_samples = 1) {
    const uint16_t events = kCylinders + 5;
    ASSERT_EQ(Send(Connect()).size(), 8u);
    ASSERT_EQ(Send(AllocDaq(events)), kOk);
    for (uint16_t e = 0; e < events; ++e) {
      ASSERT_EQ(Send(AllocOdt(e, 1)), kOk);
      ASSERT_EQ(Send(AllocEntries(e, 0, 1)), kOk);
      ASSERT_EQ(Send(SetPtr(e, 0, 0)), kOk);
      ASSERT_EQ(Send(Write(4, e == kCrankAngleEvent ? P1TraceAddress() : SpeedAddress())), kOk);
      ASSERT_EQ(Send(ListMode(0x10, e, e)), kOk);
      if (e == kCrankAngleEvent && crank_samples > 1) {
        ASSERT_EQ(Send(SetPacked(e, 1, crank_samples)), kOk);
      }
      ASSERT_EQ(Send(StartStop(1, e)), (Bytes{0xFF, uint8_t(e)}));
    }
  }
  void Stamp(uint32_t channel, uint32_t slot, uint32_t us) { daq_.slot_cycle_times[channel][slot].store(us); }
  void Analysed(uint32_t cycles0, uint32_t cycles1) {
    daq_.analysed_counts[0].store(cycles0);
    daq_.analysed_counts[1].store(cycles1);
    // The acquisition publishes its standard channels before any DAQ channel is analysed.
    for (uint32_t slot = 2; slot < daq_.slot_count; ++slot)
      daq_.analysed_counts[slot].store(std::max(cycles0, cycles1));
  }
  // The lists of ListOnEveryEvent with 10 packed crank-angle samples, sampled every 100 us.
  XCPEvents CrankAngleSampling() {
    ListOnEveryEvent(10);
    XCPEvents events(Now);
    events.StartClock();
    events.SetUp(daq_);
    daq_.xcp.crankAnglePeriod = 100;
    return events;
  }
  std::vector<uint16_t> Counters(const XCPEvents& events) { return events.counters(); }
  // The PIDs of the DAQ packets the master received (list e's ODT has PID e).
  std::vector<uint8_t> Pids() {
    std::vector<uint8_t> pids;
    for (const Bytes& packet : master_.Packets()) pids.push_back(packet.empty() ? 0xFF : packet[0]);
    return pids;
  }

  UdpMaster master_;
};

TEST_F(XCPEventsTest, BeforeTheDisplayCountMovesTheTenMillisecondEventSendsEveryCylinderAndTheCrankAngle) {
  ListOnEveryEvent();
  XCPEvents events(Now);
  events.StartClock();
  events.SetUp(daq_);
  daq_.xcp_delay_mean = 5.0;
  daq_.xcp.crankAnglePeriod = 0;  // no crank-angle sampling in this pass
  events.AcquisitionPass(daq_);
  // Every timed event is due at start: 10 ms with cylinders 1-4 and the crank angle, then 50,
  // 100 and 200 ms; then the cylinders without channels (3 and 4) send slot 0 once.
  EXPECT_EQ(Pids(), (std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 3, 4}));
  EXPECT_EQ(daq_.xcp_delay_mean.load(), 0.0);
  g_now += 10000;
  events.AcquisitionPass(daq_);
  EXPECT_EQ(Pids(), (std::vector<uint8_t>{0, 1, 2, 3, 4, 5})) << "the next 10 ms, still before the first cycle";
}

TEST_F(XCPEventsTest, CylinderEventsSendTheCyclesTheirChannelsAnalysedInRingOrder) {
  ListOnEveryEvent();
  XCPEvents events(Now);
  events.StartClock();
  events.SetUp(daq_);
  daq_.xcp.crankAnglePeriod = 0;
  daq_.display_cycle = 1;
  struct Pass {
    uint32_t analysed0, analysed1;
    std::vector<uint16_t> cylinder_counts;  // events 1 to 4
  } passes[] = {
      {2, 3, {2, 3, 1, 1}},  // cylinders 3 and 4 have no channel: slot 0 once
      {2, 3, {0, 0, 0, 0}},
      {4, 1, {2, 2, 0, 0}},  // cylinder 2 wrapped: slots 3, then 0
      {1, 1, {1, 0, 0, 0}},  // cylinder 1 wrapped to slot 0
  };
  for (const Pass& pass : passes) {
    Analysed(pass.analysed0, pass.analysed1);
    events.AcquisitionPass(daq_);
    const std::vector<uint16_t> counters = Counters(events);
    EXPECT_EQ(std::vector<uint16_t>(counters.begin() + 1, counters.begin() + 5), pass.cylinder_counts)
        << pass.analysed0 << " " << pass.analysed1;
  }
}

TEST_F(XCPEventsTest, ACylinderEventCarriesItsCycleStampMovedBackByTheCycleOffset) {
  Stamp(0, 0, 1000000);
  Stamp(0, 1, 1020000);  // a 20 ms cycle
  const struct {
    float offset;
    uint32_t slot, expected;
  } cases[] = {
      {0.0f, 1, 1020000},
      {180.0f, 1, 1015000},  // a quarter of the 720-degree cycle earlier
      {720.0f, 1, 1000000},
      {-180.0f, 1, 1025000},
  };
  for (const auto& c : cases) {
    daq_.xcp_cycle_offset = c.offset;
    EXPECT_EQ(CylinderEventTime(daq_, 0, c.slot), c.expected) << c.offset;
  }
  // Without the stamp before it, the cycle's length comes from the reference channel's duration.
  source_.file()->channels[0].cycle_duration[0] = 40.0f;
  daq_.xcp_cycle_offset = 180.0f;
  EXPECT_EQ(CylinderEventTime(daq_, 0, 0), 1000000u - 10000u);
  // Microsecond stamps beyond a 32-bit float's 24 bits keep their last microsecond.
  Stamp(0, 2, 4000000001u);
  Stamp(0, 3, 4000020001u);
  EXPECT_EQ(CylinderEventTime(daq_, 0, 3), 4000015001u);
}

TEST_F(XCPEventsTest, TheCrankAngleEventSamplesACycleAtItsPeriod) {
  XCPEvents events = CrankAngleSampling();
  Stamp(0, 0, 2000000);
  Stamp(0, 1, 2020000);  // 6000 rpm on a four-stroke engine: 20 ms
  daq_.xcp.acquisitionSubState = 8;
  EXPECT_EQ(events.SampleCrankAngleEvent(daq_, 1), 20u) << "200 samples, one packet per 10";
  const XCPSampling& sampling = daq_.xcp.daqLists[kCrankAngleEvent].odts[0].entrySampling[0];
  // The last packet held samples 190 to 199: 684 to 700 degrees after the cycle's start at -360,
  // P1's TDC offset 12.5 degrees behind, at 1 degree per sample from -360.
  for (int s = 0; s < 10; ++s) {
    const double angle = (190 + s) * 100.0 * 720.0 / 20000.0 - 360.0 - 12.5;
    EXPECT_NEAR(sampling.sampleIndices[s], std::floor(angle + 360.0), 1.0) << s;
    EXPECT_EQ(sampling.cycleSlots[s], 1);
  }
}

// Every kind of value a master may put into a list, on every event, read by what it is: a
// per-cycle value (a raw channel laid out as the live file's standard channels, a result) gives
// its cycle's value, a trace its cycle's sample at the event's crank angle (the first sample off
// the crank-angle event), a channel's crank angles that sample's angle, and statistics and
// engine parameters their one value. Slot 1 is a 20 ms cycle; on the crank-angle event the
// 101st of its 200 samples (100 us apart) lies at 0 degrees, 347.5 degrees into P1's cycle
// behind its TDC offset of 12.5.
TEST_F(XCPEventsTest, EveryKindOfValueIsReadByWhatItIsOnEveryEvent) {
  struct Value {
    const char* what;
    uint32_t address;
    float off_crank_angle, on_crank_angle;
  };
  const Value values[] = {
      {"CYCTIME, per-cycle raw channel", CycleTimeAddress(), 61.0f, 61.0f},
      {"SPEED, one value", SpeedAddress(), 0.0f, 0.0f},
      {"P1, crank-angle channel", P1TraceAddress(), 1000.0f, 1347.0f},
      {"P1_CA, its crank angles", P1AngleAddress(), -360.0f, -13.0f},
      {"IMEP, per-cycle result", ImepAddress(), 11.0f, 11.0f},
      {"IMEP mean, statistic", ImepMeanAddress(), 42.0f, 42.0f},
      {"MFB, kept crank-angle result", MfbAddress(), 101000.0f, 101347.0f},
  };
  constexpr uint32_t kValues = std::size(values) + 1;  // and NRCYL, a u32
  daq_.xcp.acquisitionSubState = 8;
  Stamp(0, 0, 2000000);
  Stamp(0, 1, 2020000);
  ASSERT_EQ(Send(Connect()).size(), 8u);
  for (uint16_t event = 0; event < kCylinders + 5; ++event) {
    SCOPED_TRACE(event);
    ASSERT_EQ(Send(FreeDaq()), kOk);
    for (const Bytes& command : {AllocDaq(1), AllocOdt(0, 1), AllocEntries(0, 0, kValues), SetPtr(0, 0, 0)})
      ASSERT_EQ(Send(command), kOk);
    for (const Value& value : values) ASSERT_EQ(Send(Write(4, value.address)), kOk) << value.what;
    ASSERT_EQ(Send(Write(4, CylindersParameterAddress())), kOk);
    ASSERT_EQ(Send(ListMode(0x10, 0, event)), kOk);
    ASSERT_EQ(Send(StartStop(1, 0)), (Bytes{0xFF, 0x00}));
    XCPEvents events(Now);
    events.StartClock();
    events.SetUp(daq_);
    daq_.xcp.crankAnglePeriod = 100;
    const bool crank_angle = event == kCrankAngleEvent;
    if (crank_angle) {
      EXPECT_EQ(events.SampleCrankAngleEvent(daq_, 1), 200u * kValues);
    } else {
      std::lock_guard<std::mutex> lock(daq_.xcp.mutex);
      EXPECT_EQ(xcp_send_daq(&daq_.xcp, event, 0, 1), kValues);
    }
    const std::vector<Bytes> packets = master_.Packets();
    ASSERT_EQ(packets.size(), crank_angle ? 200u : 1u);
    const Bytes& packet = packets[crank_angle ? 100 : 0];
    ASSERT_EQ(packet.size(), 1u + 4 + 4 * kValues);
    for (uint32_t v = 0; v < std::size(values); ++v) {
      float got = 0;
      std::memcpy(&got, &packet[5 + 4 * v], 4);
      EXPECT_EQ(got, crank_angle ? values[v].on_crank_angle : values[v].off_crank_angle) << values[v].what;
    }
    uint32_t cylinders = 0;
    std::memcpy(&cylinders, &packet[5 + 4 * std::size(values)], 4);
    EXPECT_EQ(cylinders, 4u);
  }
}

// The stamp before a cycle may be one of an earlier run, 100 s before: the cycle's recorded
// duration (61 ms for slot 1) is sampled in its place, not 100 s of crank angles.
TEST_F(XCPEventsTest, TheCrankAngleEventSamplesNoMoreThanOneCycleAfterAStaleStamp) {
  XCPEvents events = CrankAngleSampling();
  Stamp(0, 0, 2000000);
  Stamp(0, 1, 102000000);
  daq_.xcp.acquisitionSubState = 8;
  EXPECT_EQ(events.SampleCrankAngleEvent(daq_, 1), 61u) << "610 samples, one packet per 10";
  Stamp(0, 0, 0);
  source_.file()->channels[0].cycle_duration[1] = 5000.0f;  // 5 s: no cycle is that long
  EXPECT_EQ(events.SampleCrankAngleEvent(daq_, 1), 0u);
}

// A slow cycle's crank-angle samples are far more than the outbox holds: they leave in chunks
// as they are built, so a master that keeps up loses none of them.
TEST_F(XCPEventsTest, ASlowCyclesCrankAngleSamplesLeaveInChunks) {
  constexpr uint8_t kEntries = 100;
  ASSERT_EQ(Send(Connect()).size(), 8u);
  for (const Bytes& command : {AllocDaq(1), ListMode(0x10, 0, kCrankAngleEvent), AllocOdt(0, 1),
                               AllocEntries(0, 0, kEntries), SetPtr(0, 0, 0)})
    ASSERT_EQ(Send(command), kOk);
  for (uint8_t e = 0; e < kEntries; ++e) ASSERT_EQ(Send(Write(4, P1TraceAddress())), kOk);
  ASSERT_EQ(Send(StartStop(1, 0)), (Bytes{0xFF, 0x00}));
  XCPEvents events(Now);
  events.StartClock();
  events.SetUp(daq_);
  daq_.xcp.crankAnglePeriod = 100;
  daq_.xcp.acquisitionSubState = 8;
  Stamp(0, 0, 2000000);
  Stamp(0, 1, 3000000);  // 120 rpm on a four-stroke engine: 1 s, 10000 samples
  EXPECT_EQ(events.SampleCrankAngleEvent(daq_, 1), 10000u * kEntries);
  EXPECT_EQ(daq_.xcp.droppedDtos, 0u);
  EXPECT_LT(daq_.xcp.outbox.size(), kXCPFlushChunkBytes + 4u + 6u + 4u * kEntries) << "at most a chunk waits";
}

TEST_F(XCPEventsTest, TimedEventsKeepTheirRateOverTenMinutesAndThroughAClockWrap) {
  XCPEvents events(Now);
  const uint64_t start = 0xFFFFFFFEu - 300000000u;  // the clock wraps five minutes in
  g_now = uint32_t(start);
  events.StartClock();
  events.SetUp(daq_);
  for (uint64_t elapsed = 0; elapsed < 600000000u; elapsed += 3000) {  // a pass every 3 ms
    g_now = uint32_t((start + elapsed) % 0xFFFFFFFFu);
    events.OfflinePass(daq_);
  }
  EXPECT_EQ(events.Firings(0), 60000u);
  EXPECT_EQ(events.Firings(1), 12000u);
  EXPECT_EQ(events.Firings(2), 6000u);
  EXPECT_EQ(events.Firings(3), 3000u);
}

// A minute of passes a second apart while no list listens (a loaded machine), then a list on
// each timed event, online and offline: the periods the slow passes missed are skipped, and the
// list's packets come from its start at the event's period by their time stamps, on passes
// 2 ms apart.
TEST_F(XCPEventsTest, ATimedEventFiresAtItsPeriodFromItsListsStartAfterAnIdleMinute) {
  const uint16_t timed_events[kordal::comms::kXCPTimedEvents] = {0, kCylinders + 2, kCylinders + 3, kCylinders + 4};
  ASSERT_EQ(Send(Connect()).size(), 8u);
  for (const bool online : {true, false}) {
    for (uint32_t timed = 0; timed < kordal::comms::kXCPTimedEvents; ++timed) {
      const uint16_t event = timed_events[timed];
      SCOPED_TRACE(std::string(online ? "online" : "offline") + ", event " + std::to_string(event));
      for (const Bytes& command : {FreeDaq(), AllocDaq(1), AllocOdt(0, 1), AllocEntries(0, 0, 1), SetPtr(0, 0, 0),
                                   Write(4, SpeedAddress()), ListMode(0x10, 0, event)})
        ASSERT_EQ(Send(command), kOk);
      XCPEvents events(Now);
      events.StartClock();
      events.SetUp(daq_);
      const auto pass = [&] { online ? events.AcquisitionPass(daq_) : events.OfflinePass(daq_); };
      for (int second = 0; second < 60; ++second, g_now += 1000000) pass();
      master_.Packets();
      ASSERT_EQ(Send(StartStop(1, 0)), (Bytes{0xFF, 0x00}));
      const uint32_t start = g_now;
      for (; g_now - start < 1000000; g_now += 2000) pass();
      std::vector<uint32_t> stamps;
      for (const Bytes& packet : master_.Packets()) {
        if (packet.size() < 5 || packet[0] != 0) continue;
        uint32_t stamp = 0;
        std::memcpy(&stamp, &packet[1], 4);
        stamps.push_back(stamp);
      }
      const uint32_t period = kordal::comms::kXCPTimedPeriodsUs[timed];
      ASSERT_EQ(stamps.size(), 1000000u / period);
      for (size_t i = 0; i < stamps.size(); ++i) EXPECT_EQ(stamps[i] - start, i * period) << i;
      ASSERT_EQ(Send(StartStop(0, 0)), (Bytes{0xFF, 0x00}));
    }
  }
}

TEST_F(XCPEventsTest, OfflineTheTimedEventsSendTheCycleTheMainWindowShows) {
  ListOnEveryEvent();
  XCPEvents events(Now);
  events.StartClock();
  events.SetUp(daq_);
  events.OfflinePass(daq_);
  EXPECT_EQ(Pids(), (std::vector<uint8_t>{0, 6, 7, 8}));
  g_now += 9999;
  events.OfflinePass(daq_);
  EXPECT_TRUE(Pids().empty());
  g_now += 1;
  events.OfflinePass(daq_);
  EXPECT_EQ(Pids(), (std::vector<uint8_t>{0}));
}

// Offline no ring slot is read, whatever sub-state the slave copied beside the status: the
// cycle the main window shows may lie past the ring (the ASan build read past the block).
TEST_F(XCPEventsTest, OfflineTheTimedEventsReadNoRingSlot) {
  ASSERT_EQ(Send(Connect()).size(), 8u);
  for (const Bytes& command : {AllocDaq(1), AllocOdt(0, 1), AllocEntries(0, 0, 2), SetPtr(0, 0, 0),
                               Write(4, SpeedAddress()), Write(4, ImepAddress()), ListMode(0x10, 0, 0)}) {
    ASSERT_EQ(Send(command), kOk);
  }
  ASSERT_EQ(Send(StartStop(1, 0)), (Bytes{0xFF, 0x00}));
  XCPEvents events(Now);
  events.StartClock();
  events.SetUp(daq_);
  daq_.xcp.acquisitionSubState = 8;  // copied after a status that still read starting
  events.OfflinePass(daq_);
  const std::vector<Bytes> packets = master_.Packets();
  ASSERT_EQ(packets.size(), 1u);
  ASSERT_EQ(packets[0].size(), 13u);
  EXPECT_EQ(Bytes(packets[0].begin() + 9, packets[0].end()), (Bytes{0, 0, 0, 0})) << "no per-cycle value";
}

}  // namespace
