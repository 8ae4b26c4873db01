#pragma once
// The XCP slave's event channels: when each fires and what it sends. Event 0 "10ms", 1 to N one
// per cylinder, N + 1 the crank-angle event, N + 2 "50ms", N + 3 "100ms", N + 4 "200ms".
//
// The XCP thread (comms/xcp_slave.h) sets the tables up at each start of its transport and
// runs one of the two handlings per running pass. While a run holds its cycles (it acquires,
// and while it stops until its analysis has ended) an event sends a cycle only once it is whole:
// every slot of the run has analysed it, and the group statistics are done for it where a
// running list of the event carries one (ReadyCycles, by the lists' needs,
// comms/xcp_daq_lists.h). A value is then never read before its analysis has ended, whichever
// cylinder's or kind it is, and no cycle is sent that the end of the run does not keep. The timed
// events send the newest such cycle, each cylinder event every such cycle since it last fired,
// and the crank-angle event samples every such cycle at its time step. Offline the timed events
// send the cycle the main window shows, from the live file the run left (its cycles in order
// from slot 0); where the file holds no cycle (an empty ring) or not the one shown, the values
// of a cycle send the no-value pattern (comms/xcp_daq_sender.h), never 0. Cycles are
// counted from the run's start in 64 bits (the analysis threads' and the statistics thread's
// totals), so no lap of the ring is mistaken for another; a new run begins them again. Every
// packet is built and queued under the XCP record's mutex (xcp_send_daq), readiness taken in the
// same hold, and each pass hands what it queued to the socket at its end, without the mutex
// (xcp_flush); SampleCrankAngleEvent flushes besides whenever its samples have queued
// kXCPFlushChunkBytes. Times compute in 64 bits: microsecond stamps do not fit a 32-bit float's
// 24 bits, and the clock's due times are kept on a clock extended past its wrap, so a wrap
// neither stalls the timed events nor fires them in a burst.
//
// A timed event fires once per period on a grid of its own: a period that no pass came in is
// skipped, never made up by the passes after it (passes slower than the period while no master
// listened would otherwise leave a burst of firings for the first list). The grid starts again
// where a list starts on an event that no running list was bound to, so a list's packets come
// at once and then at the event's period from its start.
#include <cstdint>
#include <functional>
#include <vector>

#include "daq/daq_structure.h"

namespace kordal::comms {

inline constexpr uint32_t kXCPTimedEvents = 4;
inline constexpr uint32_t kXCPTimedPeriodsUs[kXCPTimedEvents] = {10000, 50000, 100000, 200000};

// The microsecond time a cylinder event reports for cycle slot `slot` of channel `channel`: the
// cycle's own stamp, moved back by the XCP cycle offset (degrees) as a share of the cycle's
// 180 x strokes degrees. 0 for a channel or slot the ring does not hold.
uint32_t CylinderEventTime(const DAQStructure& daq, uint32_t channel, uint32_t slot);

class XCPEvents {
 public:
  using Clock = std::function<uint32_t()>;
  // test seam: the microsecond clock (get_microseconds when empty).
  explicit XCPEvents(Clock clock = {});

  // Thread start: every due time and the previous pass time become now.
  void StartClock();
  // Start of a transport run: the per-event and per-channel tables from the set-up.
  void SetUp(const DAQStructure& daq);
  // One running pass while a run holds its cycles (DAQStatus 3, and 4 and 5 as it stops): a
  // cycle is sent only as the analysed totals say every value of it is analysed; and one while
  // it is offline, which sends the shown cycle, or starting, which has none to send.
  void AcquisitionPass(DAQStructure& daq);
  void OfflinePass(DAQStructure& daq);
  // Samples cycle slot `slot` for the crank-angle event at the crank-angle period; entries sent.
  uint32_t SampleCrankAngleEvent(DAQStructure& daq, uint32_t slot);

  // Entries sent by each event channel in its latest firing, and their 16-bit sum.
  const std::vector<uint16_t>& counters() const { return counters_; }
  uint16_t CounterSum() const;
  // Every counter 0 (a pause).
  void ClearCounters();
  // How often timed event `timed` (0 10 ms, 1 50 ms, 2 100 ms, 3 200 ms) has fired.
  uint64_t Firings(uint32_t timed) const { return firings_[timed]; }

 private:
  uint64_t Now();
  bool TimedDue(DAQStructure& daq, uint32_t timed, uint64_t now);
  void AdvanceDue(uint32_t timed, uint64_t now);
  // The analysed totals of the live channels and of the group statistics, once a pass.
  void TakeTotals(const DAQStructure& daq);
  // The run's cycles that event `event` may send, with the record's mutex held: the fewest any
  // slot has analysed, and no more than the group statistics have done where its lists need them.
  uint64_t ReadyCycles(const DAQStructure& daq, uint32_t event) const;
  uint64_t FirstUnsent(uint32_t event, uint64_t ready) const;
  uint32_t RingSlot(uint64_t cycle) const { return uint32_t(cycle % ring_); }
  void FireTimed(DAQStructure& daq, uint32_t timed);
  void SendNoCycleToCycleEvents(DAQStructure& daq, uint32_t stamp);
  void SendCylinderEvent(DAQStructure& daq, uint32_t event);
  void SendCrankAngleCycles(DAQStructure& daq);
  // SampleCrankAngleEvent for the run's cycle `cycle` at `slot` (any cycle: the lists' needs are
  // not looked at): nothing more once the lists, looked at anew after each chunk, no longer
  // have the cycle ready.
  uint32_t SampleCycle(DAQStructure& daq, uint32_t slot, uint64_t cycle);
  uint16_t Send(DAQStructure& daq, uint16_t event, uint32_t stamp, uint32_t slot);
  uint32_t ShownSlot(const DAQStructure& daq) const;

  Clock clock_;
  uint32_t last_clock_ = 0;
  uint64_t wraps_ = 0;  // whole clock periods passed since the thread started
  uint64_t due_[kXCPTimedEvents] = {};
  bool listened_[kXCPTimedEvents] = {};  // a list of the event ran at the last look
  uint64_t firings_[kXCPTimedEvents] = {};
  uint32_t cylinders_ = 0;
  uint32_t ring_ = 0;                 // R, the cycle ring's length
  std::vector<uint64_t> sent_;        // per event: the run's cycles it has sent
  std::vector<uint32_t> first_channel_, channel_event_;
  std::vector<uint64_t> analysed_;    // per live channel: its analysed total at the pass's look
  uint64_t statistics_ = 0;           // the group statistics' total at that look
  uint64_t every_slot_ = 0;           // the fewest cycles any slot of the run has analysed then
  uint32_t run_ = 0;                  // the run those totals belong to
  std::vector<uint16_t> counters_;
  uint32_t packed_samples_ = 0;  // crank-angle samples collected since the last packet
};

}  // namespace kordal::comms
