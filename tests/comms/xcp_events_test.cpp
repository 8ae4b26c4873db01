// The XCP event channels on an injected microsecond clock, over the live source of
// tests/comms/xcp_fixture.h with a ring of four cycles: two DAQ channels (cylinders 1 and 2 of
// a four-cylinder engine), every event with a running list of one 4-byte entry.
#include "comms/xcp_events.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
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
  // The cycles of the run the DAQ channels (cylinders 1 and 2) have analysed; the further
  // channels of the file (the acquisition's standard channels, analysed as they come) `others`,
  // by default the more of the two.
  void Analysed(uint64_t cycles0, uint64_t cycles1, std::optional<uint64_t> others = std::nullopt) {
    daq_.analysed_cycles[0].store(cycles0);
    daq_.analysed_cycles[1].store(cycles1);
    for (uint32_t slot = 2; slot < daq_.slot_count; ++slot)
      daq_.analysed_cycles[slot].store(others.value_or(std::max(cycles0, cycles1)));
  }
  // One running list on `event` of `addresses` (list 0, PID 0), set up for the events anew.
  void ListOf(uint16_t event, const std::vector<uint32_t>& addresses, XCPEvents& events) {
    ASSERT_EQ(Send(Connect()).size(), 8u);
    ASSERT_EQ(Send(FreeDaq()), kOk);
    for (const Bytes& command : {AllocDaq(1), AllocOdt(0, 1), AllocEntries(0, 0, uint8_t(addresses.size())),
                                 SetPtr(0, 0, 0)})
      ASSERT_EQ(Send(command), kOk);
    for (uint32_t address : addresses) ASSERT_EQ(Send(Write(4, address)), kOk);
    ASSERT_EQ(Send(ListMode(0x10, 0, event)), kOk);
    ASSERT_EQ(Send(StartStop(1, 0)), (Bytes{0xFF, 0x00}));
    events.StartClock();
    events.SetUp(daq_);
  }
  // The first value of each packet the master received, read as a float, a value the packet
  // before carried left out (the crank-angle event's samples of one cycle).
  std::vector<float> FirstValues() {
    std::vector<float> values;
    for (const Bytes& packet : master_.Packets()) {
      float value = 0;
      if (packet.size() >= 9) std::memcpy(&value, &packet[5], 4);
      if (values.empty() || values.back() != value) values.push_back(value);
    }
    return values;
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

TEST_F(XCPEventsTest, BeforeEverySlotHasACycleTheTenMillisecondEventSendsEveryCylinderAndTheCrankAngle) {
  ListOnEveryEvent();
  XCPEvents events(Now);
  events.StartClock();
  events.SetUp(daq_);
  daq_.xcp_delay_mean = 5.0;
  daq_.xcp.crankAnglePeriod = 0;  // no crank-angle sampling in this pass
  events.AcquisitionPass(daq_);
  // Every timed event is due at start: 10 ms with cylinders 1-4 and the crank angle, then 50,
  // 100 and 200 ms; no cylinder has a cycle of its own to send.
  EXPECT_EQ(Pids(), (std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(daq_.xcp_delay_mean.load(), 0.0);
  g_now += 10000;
  Analysed(0, 1);
  events.AcquisitionPass(daq_);
  EXPECT_EQ(Pids(), (std::vector<uint8_t>{0, 1, 2, 3, 4, 5}))
      << "the next 10 ms, before cylinder 1's first cycle: cylinder 2's waits for it";
  g_now += 10000;
  Analysed(1, 1);
  events.AcquisitionPass(daq_);
  EXPECT_EQ(Pids(), (std::vector<uint8_t>{0, 1, 2})) << "every slot's first cycle, on the 10 ms event and each cylinder's";
}

// Cycles are counted from the run's start: a cylinder event sends each one its channels have
// analysed since it last fired, in order across the ring's end (a ring of four), and a new run
// begins at its first cycle again. The list carries CYCTIME, which names each cycle's slot.
TEST_F(XCPEventsTest, CylinderEventsSendTheCyclesTheirChannelsAnalysedInOrderAcrossTheRingsEnd) {
  XCPEvents events(Now);
  ListOf(2, {CycleTimeAddress()}, events);
  daq_.xcp.crankAnglePeriod = 0;
  const struct {
    uint64_t analysed;
    std::vector<float> slots;  // CYCTIME, 60 + the slot
  } passes[] = {
      {3, {60, 61, 62}},
      {3, {}},
      {6, {63, 60, 61}},  // cycles 3 to 5: slot 3, then 0 and 1 of the next lap
      {7, {62}},
      {13, {61, 62, 63, 60}},  // cycles 7 to 12, of which the ring holds the last four
  };
  for (const auto& pass : passes) {
    Analysed(pass.analysed, pass.analysed);
    events.AcquisitionPass(daq_);
    EXPECT_EQ(FirstValues(), pass.slots) << pass.analysed;
  }
  ASSERT_TRUE(kordal::daq::CreateRunWaitObjects(&daq_, daq_.slot_count)) << "a new run";
  Analysed(2, 2);
  events.AcquisitionPass(daq_);
  EXPECT_EQ(FirstValues(), (std::vector<float>{60, 61})) << "the new run's first cycles";
}

// An event sends a cycle only once it is whole, whichever channel, cylinder or statistics thread
// writes the values its lists carry: every slot has analysed it, and the group statistics are
// done where a list carries one of them. Cylinder 1 (channel 0, P1 and its IMEP) has analysed
// one cycle, cylinder 2 (channel 1, SPEED) and the standard channel CYCTIME three, unless a case
// says otherwise. The lists carry CYCTIME, which names the cycle's slot (60 + the
// slot), and the value.
TEST_F(XCPEventsTest, AnEventSendsACycleOnlyOnceEveryValueItsListsCarryIsAnalysed) {
  const uint16_t k10ms = 0, k50ms = kCylinders + 2;
  // The cycles of the statistics thread's window, written with the group statistics.
  const uint32_t kStatisticsCycles = xcp_encode_address(PLOT_PARAMETER, 0, 18, -1);
  const uint32_t kKnocking = xcp_encode_address(PLOT_PARAMETER, 0, 8, -1);
  struct Analysis {
    uint64_t cylinder1 = 1, cylinder2 = 3, standard = 3, statistics = 3;  // statistics: cycles whose group statistics are done
  };
  const struct Case {
    const char* what;
    uint16_t event;
    uint32_t address;  // 0: CYCTIME alone
    Analysis analysed;
    std::vector<float> slots;
  } cases[] = {
      {"cylinder 2's event, cylinder 1's IMEP", 2, ImepAddress(), {}, {60}},
      {"cylinder 1's event, its own IMEP", 1, ImepAddress(), {}, {60}},
      {"cylinder 1's event, cylinder 2's SPEED", 1, SpeedAddress(), {3, 2, 3}, {60, 61}},
      {"the 10 ms event, cylinder 1's IMEP: the newest cycle it has", k10ms, ImepAddress(), {}, {60}},
      {"the 50 ms event, cylinder 1's trace", k50ms, P1TraceAddress(), {}, {60}},
      {"the crank-angle event, cylinder 1's trace", kCrankAngleEvent, P1TraceAddress(), {}, {60}},
      {"the crank-angle event, cylinder 2's SPEED", kCrankAngleEvent, SpeedAddress(), {}, {60}},
      {"the crank-angle event, cylinder 2's SPEED, every slot at three", kCrankAngleEvent, SpeedAddress(), {3, 3},
       {60, 61, 62}},
      {"cylinder 2's event, its SPEED, the standard channel behind", 2, SpeedAddress(), {3, 3, 2}, {60, 61}},
      {"cylinder 2's event, the statistics thread's cycles", 2, kStatisticsCycles, {3, 3, 3, 2}, {60, 61}},
      {"the 10 ms event, the knocking cycles of every channel", k10ms, kKnocking, {}, {60}},
      {"the 10 ms event, CYCTIME alone", k10ms, 0, {}, {60}},
  };
  source_.file()->channels[0].cycle_duration[0] = 20.0f;  // the first cycle has no stamp before it
  for (uint32_t slot = 0; slot + 1 < kXCPCycles; ++slot) Stamp(0, slot, 2000000 + 20000 * slot);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    XCPEvents events(Now);
    std::vector<uint32_t> addresses{CycleTimeAddress()};
    if (c.address) addresses.push_back(c.address);
    ListOf(c.event, addresses, events);
    daq_.xcp.crankAnglePeriod = 1000;  // twenty samples of a 20 ms cycle
    Analysed(c.analysed.cylinder1, c.analysed.cylinder2, c.analysed.standard);
    daq_.stats_done_total = c.analysed.statistics;
    events.AcquisitionPass(daq_);
    EXPECT_EQ(FirstValues(), c.slots);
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

// What each event sends where the live file holds the cycle the main window shows, where it
// holds another (a short run, a shown cycle of a longer file or past the ring) and where it holds
// none: offline (an empty ring), while a run starts, and while it runs before its first whole
// cycle. A value of a cycle is the shown cycle's (CYCTIME 60 + c, IMEP 10 + c, P1's first sample
// 1000 c, MFB's 100000 + 1000 c) or the no-value pattern, never 0; the statistic is the held
// cycles', and nothing without them; SPEED, P1's crank angles (but on the crank-angle event,
// whose samples only a cycle places) and NRCYL are what they are. The timed events fire
// offline, and while the run has no cycle the 10 ms event fires every cylinder event and the
// crank-angle event too. The sub-state the slave copies plays no part.
TEST_F(XCPEventsTest, TheTimedEventsSendTheShownCycleOfflineAndTheNoValuePatternWithoutOne) {
  const float theta0 = source_.file()->channels[0].abscissa.sample_theta[0];
  const auto f = [](float value) { return std::bit_cast<uint32_t>(value); };
  const std::vector<uint32_t> addresses{
      CycleTimeAddress(), ImepAddress(),  P1TraceAddress(), MfbAddress(),
      ImepMeanAddress(),  SpeedAddress(), P1AngleAddress(), CylindersParameterAddress()};
  const auto of_cycle = [&](uint32_t c) {
    return std::vector<uint32_t>{f(60.0f + c), f(10.0f + c), f(1000.0f * c), f(100000.0f + 1000.0f * c)};
  };
  const std::vector<uint32_t> none(4, kXCPNoValue);
  struct Case {
    const char* what;
    uint32_t status, held, cycle_number;
    std::vector<uint32_t> cycle_values;
    bool statistic;  // sent with its value
  };
  const Case cases[] = {
      {"offline, cycle 4 of 4 shown", DAQ_OFFLINE, 4, 4, of_cycle(3), true},
      {"offline, cycle 1 shown", DAQ_OFFLINE, 4, 1, of_cycle(0), true},
      {"offline, none shown yet: the slider's first", DAQ_OFFLINE, 4, 0, of_cycle(0), true},
      {"offline, a short run of 2 cycles, cycle 3 shown", DAQ_OFFLINE, 2, 3, none, true},
      {"offline, a cycle past the ring shown", DAQ_OFFLINE, 4, 100, none, true},
      {"offline, an empty ring", DAQ_OFFLINE, 0, 1, none, false},
      {"a run starting", DAQ_STARTING, 4, 2, none, false},
      {"a run before its first whole cycle", DAQ_RUNNING, 4, 2, none, false},
  };
  source_.file()->channels[1].data[0] = 1500.0f;  // SPEED
  ASSERT_EQ(Send(Connect()).size(), 8u);
  for (const Case& c : cases) {
    for (uint16_t event = 0; event < kCylinders + 5; ++event) {
      const bool timed = event == 0 || event > kCrankAngleEvent;
      if (!timed && c.status != DAQ_RUNNING) continue;  // the cylinder and crank-angle events fire with a run
      SCOPED_TRACE(std::string(c.what) + ", event " + std::to_string(event));
      XCPEvents events(Now);
      ListOf(event, addresses, events);
      daq_.daq_status = c.status;
      source_.file()->number_of_cycles = c.held;
      daq_.cycle_number = c.cycle_number;
      Analysed(0, 0);
      c.status == DAQ_RUNNING ? events.AcquisitionPass(daq_) : events.OfflinePass(daq_);
      const std::vector<Bytes> packets = master_.Packets();
      ASSERT_EQ(packets.size(), 1u);
      ASSERT_EQ(packets[0].size(), 5 + 4 * addresses.size());
      std::vector<uint32_t> got(addresses.size());
      std::memcpy(got.data(), &packets[0][5], 4 * got.size());
      std::vector<uint32_t> expected = c.cycle_values;
      // The crank-angle event places its samples only in a cycle: without one, no angle either.
      const uint32_t angle = event == kCrankAngleEvent ? kXCPNoValue : f(theta0);
      for (uint32_t value : {c.statistic ? f(42.0f) : kXCPNoValue, f(1500.0f), angle, 4u}) expected.push_back(value);
      EXPECT_EQ(got, expected);
      daq_.daq_status = DAQ_OFFLINE;
      source_.file()->number_of_cycles = kXCPCycles;
    }
  }
}

}  // namespace
