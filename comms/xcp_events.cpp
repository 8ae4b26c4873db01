// The XCP slave's event channels (see comms/xcp_events.h).
#include "comms/xcp_events.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

#include "comms/xcp_daq_lists.h"
#include "comms/xcp_daq_sender.h"
#include "comms/xcp_transport.h"
#include "diagram/data_source.h"
#include "util/utilities.h"

namespace kordal::comms {

namespace {

constexpr uint32_t kUnset = std::numeric_limits<uint32_t>::max();
constexpr uint64_t kAnyCycle = std::numeric_limits<uint64_t>::max();  // a slot sampled whatever the lists wait for
// No engine cycle the slave follows lasts longer (a four-stroke engine at 60 rpm).
constexpr int64_t kLongestCycleUs = 2000000;

const FileData* LiveFile(const DAQStructure& daq) { return daq.daq_source ? daq.daq_source->file : nullptr; }

uint32_t Stamp(const DAQStructure& daq, uint32_t channel, uint32_t slot) {
  if (!daq.slot_cycle_times || channel >= daq.slot_count || slot >= daq.ring_length) return 0;
  return daq.slot_cycle_times[channel][slot].load(std::memory_order_relaxed);
}

uint32_t PreviousSlot(uint32_t slot, uint32_t ring) { return slot == 0 ? ring - 1 : slot - 1; }

// Microseconds of cycle slot `slot` on the reference channel: its recorded cycle duration.
int64_t CycleMicroseconds(const DAQStructure& daq, uint32_t slot) {
  const FileData* file = LiveFile(daq);
  const uint32_t reference = daq.reference_slot.load();
  if (!file || reference >= file->number_of_channels) return 0;
  const ChannelData& channel = file->channels[reference];
  if (!channel.cycle_duration || slot >= file->number_of_cycles) return 0;
  return int64_t(double(channel.cycle_duration[slot]) * 1000.0);
}

// The stamps before and at the cycle of `slot` on `channel`, the clock's wrap undone: the
// start of a cycle without a stamp before it is one cycle duration earlier.
bool CycleSpan(const DAQStructure& daq, uint32_t channel, uint32_t slot, int64_t* start, int64_t* end) {
  *end = Stamp(daq, channel, slot);
  const uint32_t before = Stamp(daq, channel, PreviousSlot(slot, daq.ring_length));
  if (before == 0) {
    *start = *end - CycleMicroseconds(daq, slot);
  } else {
    *start = before;
    if (*start > *end) *start -= int64_t(kMicrosecondPeriod);
  }
  return *end > *start;
}

// Calls `send` for the ring slots from `from` up to `to` (exclusive), past the ring's end and
// on from slot 0 when `to` is not above `from`; `from` may be the ring's length (slot 0 next).
template <typename Send>
void ForEachSlot(uint32_t from, uint32_t to, uint32_t ring, Send send) {
  if (ring == 0 || from == to) return;
  const uint32_t count = to > from ? to - from : ring - from + to;
  for (uint32_t i = 0, m = from % ring; i < count && i < ring; ++i, m = m + 1 == ring ? 0 : m + 1) send(m);
}

bool AnyRunningList(const XCPConnection& xcp, uint16_t event) {
  for (const XCPDAQList& list : xcp.daqLists)
    if (list.eventChannel == event && list.running) return true;
  return false;
}

// Timed event 0 is "10ms"; the others follow the crank-angle event.
uint16_t TimedEventChannel(uint32_t timed, uint32_t cylinders) { return uint16_t(timed == 0 ? 0 : cylinders + 1 + timed); }

uint32_t Strokes(const DAQStructure& daq) { return daq.engine.number_of_strokes ? daq.engine.number_of_strokes : 4; }

uint32_t Wrapped(int64_t stamp) {
  int64_t value = stamp % int64_t(kMicrosecondPeriod);
  if (value < 0) value += int64_t(kMicrosecondPeriod);
  return uint32_t(value);
}

}  // namespace

uint32_t CylinderEventTime(const DAQStructure& daq, uint32_t channel, uint32_t slot) {
  const uint32_t stamp = Stamp(daq, channel, slot);
  if (daq.xcp_cycle_offset == 0.0f || daq.ring_length == 0) return stamp;
  int64_t start = 0, end = 0;
  if (!CycleSpan(daq, channel, slot, &start, &end)) return stamp;
  const double share = double(daq.xcp_cycle_offset) / 180.0 / double(Strokes(daq));
  return Wrapped(end - int64_t(double(end - start) * share));
}

XCPEvents::XCPEvents(Clock clock) : clock_(std::move(clock)) {}

uint64_t XCPEvents::Now() {
  const uint32_t now = clock_ ? clock_() : get_microseconds();
  if (now < last_clock_) ++wraps_;
  last_clock_ = now;
  return wraps_ * kMicrosecondPeriod + now;
}

void XCPEvents::StartClock() {
  wraps_ = 0;
  last_clock_ = 0;
  const uint64_t now = Now();
  for (uint64_t& due : due_) due = now;
}

void XCPEvents::SetUp(const DAQStructure& daq) {
  cylinders_ = daq.engine.number_of_cylinders;
  ring_ = daq.cycles + daq.buffer_cycles;
  const uint32_t events = cylinders_ + 5;
  sent_.assign(events, 0);
  first_channel_.assign(events, kUnset);
  counters_.assign(events, 0);
  const FileData* file = LiveFile(daq);
  const uint32_t channels = file ? file->number_of_channels : 0;
  channel_event_.assign(channels, 1);
  analysed_.assign(channels, 0);
  uint32_t l = 0;
  for (const DAQChannel* channel = daq.daq_channels; channel && l < channels; channel = channel->next, ++l) {
    if (channel->cylinder >= events) continue;
    channel_event_[l] = channel->cylinder;
    if (l < first_channel_[channel->cylinder]) first_channel_[channel->cylinder] = l;
  }
  const uint32_t daq_channels = daq.analogue_count + daq.digital_count;
  for (uint32_t& first : first_channel_) {
    if (first >= daq_channels) first = 0;
  }
  statistics_ = every_slot_ = 0;
  run_ = daq.run_number.load();
}

void XCPEvents::ClearCounters() { std::fill(counters_.begin(), counters_.end(), uint16_t{0}); }

uint16_t XCPEvents::CounterSum() const {
  uint16_t sum = 0;
  for (uint16_t counter : counters_) sum = uint16_t(sum + counter);
  return sum;
}

bool XCPEvents::TimedDue(DAQStructure& daq, uint32_t timed, uint64_t now) {
  bool listened = false;
  {
    std::lock_guard<std::mutex> lock(daq.xcp.mutex);
    listened = AnyRunningList(daq.xcp, TimedEventChannel(timed, cylinders_));
  }
  if (listened && !listened_[timed]) due_[timed] = now;
  listened_[timed] = listened;
  return now >= due_[timed];
}

// The next period of the event's grid after `now`.
void XCPEvents::AdvanceDue(uint32_t timed, uint64_t now) {
  const uint64_t period = kXCPTimedPeriodsUs[timed];
  due_[timed] += period;
  if (due_[timed] <= now) due_[timed] += ((now - due_[timed]) / period + 1) * period;
  ++firings_[timed];
}

uint16_t XCPEvents::Send(DAQStructure& daq, uint16_t event, uint32_t stamp, uint32_t slot) {
  return xcp_send_daq(&daq.xcp, event, stamp, slot);
}

void XCPEvents::TakeTotals(const DAQStructure& daq) {
  // A new run counts its cycles from 0 again: what was sent of the last one says nothing.
  if (const uint32_t run = daq.run_number.load(std::memory_order_acquire); run != run_) {
    run_ = run;
    std::fill(sent_.begin(), sent_.end(), uint64_t{0});
  }
  const uint32_t slots = daq.analysed_cycles ? daq.slot_count : 0;
  every_slot_ = UINT64_MAX;
  for (uint32_t c = 0; c < analysed_.size(); ++c) {
    // Acquire: the results a total publishes are complete before they are read.
    analysed_[c] = c < slots ? daq.analysed_cycles[c].load(std::memory_order_acquire) : 0;
    if (c < slots) every_slot_ = std::min(every_slot_, analysed_[c]);
  }
  if (every_slot_ == UINT64_MAX) every_slot_ = 0;
  statistics_ = daq.stats_done_total.load(std::memory_order_acquire);
}

uint64_t XCPEvents::ReadyCycles(const DAQStructure& daq, uint32_t event) const {
  const bool cylinder = event >= 1 && event <= cylinders_;
  // A cylinder without channels has no cycles of its own to fire on.
  if (cylinder && std::find(channel_event_.begin(), channel_event_.end(), event) == channel_event_.end())
    return sent_[event];
  // A cycle is whole once every slot of the run has analysed it, whichever cylinder or kind a
  // list's value is of: the end of the run keeps no other.
  uint64_t ready = every_slot_;
  for (const XCPDAQList& list : daq.xcp.daqLists) {
    if (list.eventChannel == event && list.running && list.needs.groupStatistics) ready = std::min(ready, statistics_);
  }
  return ready;
}

// A cycle a whole ring older than the newest ready one is no longer in the ring.
uint64_t XCPEvents::FirstUnsent(uint32_t event, uint64_t ready) const {
  return std::max(sent_[event], ready > ring_ ? ready - ring_ : 0);
}

void XCPEvents::FireTimed(DAQStructure& daq, uint32_t timed) {
  const uint16_t event = TimedEventChannel(timed, cylinders_);
  const uint32_t stamp = last_clock_;
  std::lock_guard<std::mutex> lock(daq.xcp.mutex);
  const uint64_t ready = ring_ > 0 ? ReadyCycles(daq, event) : 0;
  double latency = 0.0;
  if (ready > 0) {
    const uint32_t slot = RingSlot(ready - 1);
    counters_[event] = Send(daq, event, stamp, slot);
    latency = double(int64_t(stamp) - int64_t(Stamp(daq, first_channel_[1], slot))) / 1000.0;
  } else {
    // No cycle is ready yet: no ring slot holds one.
    counters_[event] = Send(daq, event, stamp, kXCPNoCycle);
  }
  if (timed == 0 && every_slot_ == 0) SendNoCycleToCycleEvents(daq, stamp);
  daq.xcp_delay_mean.store(latency);
  daq.xcp_delay_max.store(latency);
}

// Until every slot has analysed a cycle, the 10 ms event also sends each cylinder event
// and the crank-angle event that has no cycle to send yet, without a cycle, so that their lists
// are heard.
void XCPEvents::SendNoCycleToCycleEvents(DAQStructure& daq, uint32_t stamp) {
  for (uint32_t j = 1; j <= cylinders_ + 1; ++j)
    if (sent_[j] == 0 && ReadyCycles(daq, j) == 0) counters_[j] = Send(daq, uint16_t(j), stamp, kXCPNoCycle);
}

void XCPEvents::SendCylinderEvent(DAQStructure& daq, uint32_t event) {
  uint32_t count = 0;
  if (ring_ > 0) {
    std::lock_guard<std::mutex> lock(daq.xcp.mutex);
    const uint64_t ready = ReadyCycles(daq, event);
    for (uint64_t cycle = FirstUnsent(event, ready); cycle < ready; ++cycle) {
      const uint32_t m = RingSlot(cycle);
      count += Send(daq, uint16_t(event), CylinderEventTime(daq, first_channel_[event], m), m);
    }
    sent_[event] = std::max(sent_[event], ready);
  }
  counters_[event] = uint16_t(count);
}

void XCPEvents::SendCrankAngleCycles(DAQStructure& daq) {
  const uint32_t event = cylinders_ + 1;
  uint64_t ready = 0;
  if (ring_ > 0) {
    std::lock_guard<std::mutex> lock(daq.xcp.mutex);
    ready = ReadyCycles(daq, event);
  }
  uint32_t count = 0;
  for (uint64_t cycle = FirstUnsent(event, ready); cycle < ready; ++cycle)
    count += SampleCycle(daq, RingSlot(cycle), cycle);
  sent_[event] = std::max(sent_[event], ready);
  counters_[event] = uint16_t(count);
}

void XCPEvents::AcquisitionPass(DAQStructure& daq) {
  TakeTotals(daq);
  for (uint32_t timed = 0; timed < kXCPTimedEvents; ++timed) {
    const uint64_t now = Now();
    if (!TimedDue(daq, timed, now)) continue;
    FireTimed(daq, timed);
    AdvanceDue(timed, now);
  }
  for (uint32_t j = 1; j <= cylinders_; ++j) SendCylinderEvent(daq, j);
  SendCrankAngleCycles(daq);
  xcp_flush(&daq.xcp);
}

// The slot of the cycle the main window shows while offline. The live file holds its cycles in
// order from slot 0 (a finished run's, or those of a file loaded into it), and as many as it
// shows; an empty ring (before the first run, after a new buffer) holds none, and nor does a
// ring that a starting run is emptying.
uint32_t XCPEvents::ShownSlot(const DAQStructure& daq) const {
  const FileData* file = LiveFile(daq);
  const uint32_t held = file && daq.daq_status.load() == DAQ_OFFLINE ? file->number_of_cycles : 0;
  if (held == 0 || ring_ == 0) return kXCPNoCycle;
  const uint32_t number = daq.cycle_number.load();  // the shown cycle counted from 1; 0 before any
  const uint32_t shown = number > 0 ? number - 1 : 0;
  return shown < std::min(held, ring_) ? shown : kXCPUnheldCycle;
}

// The timed events send the cycle the main window shows, as the one a user sees.
void XCPEvents::OfflinePass(DAQStructure& daq) {
  for (uint32_t timed = 0; timed < kXCPTimedEvents; ++timed) {
    const uint64_t now = Now();
    if (!TimedDue(daq, timed, now)) continue;
    const uint16_t event = TimedEventChannel(timed, cylinders_);
    {
      std::lock_guard<std::mutex> lock(daq.xcp.mutex);
      counters_[event] = Send(daq, event, last_clock_, ShownSlot(daq));
    }
    for (uint32_t j = 1; j <= cylinders_ + 1; ++j) counters_[j] = 0;
    AdvanceDue(timed, now);
  }
  xcp_flush(&daq.xcp);
}

uint32_t XCPEvents::SampleCrankAngleEvent(DAQStructure& daq, uint32_t slot) {
  return SampleCycle(daq, slot, kAnyCycle);
}

uint32_t XCPEvents::SampleCycle(DAQStructure& daq, uint32_t slot, uint64_t cycle) {
  const uint16_t event = uint16_t(cylinders_ + 1);
  const FileData* file = LiveFile(daq);
  int64_t start = 0, end = 0;
  std::unique_lock<std::mutex> lock(daq.xcp.mutex);
  const uint32_t period = daq.xcp.crankAnglePeriod;
  // A cycle the lists wait for longer, once they are looked at anew (a tool's command between
  // two chunks may start a list on a slower channel): the rest of it is left.
  auto unready = [&] { return cycle != kAnyCycle && cycle >= ReadyCycles(daq, event); };
  // Without a list to sample for, the cycle's steps are not walked at all.
  if (!file || period == 0 || daq.ring_length == 0 || !AnyRunningList(daq.xcp, event) ||
      !CycleSpan(daq, first_channel_[1], slot, &start, &end))
    return 0;
  // A span longer than any cycle starts at a stamp of an earlier run (or one the clock's wrap
  // moved): the cycle's recorded duration stands in, and a cycle without one is not sampled,
  // so that the sampler's work stays that of one cycle.
  if (end - start > kLongestCycleUs) {
    start = end - CycleMicroseconds(daq, slot);
    if (end <= start || end - start > kLongestCycleUs) return 0;
  }
  const double degrees = 180.0 * Strokes(daq), first_angle = -90.0 * Strokes(daq);
  const double per_us = degrees / double(end - start);
  uint32_t sent = 0;
  for (int64_t at = 0; start + at < end; at += period) {
    const double angle = double(at) * per_us + first_angle;
    uint32_t samples = 1;
    for (XCPDAQList& list : daq.xcp.daqLists) {
      if (list.eventChannel != event || !list.running) continue;
      samples = list.sampleCount;
      for (XCPODT& odt : list.odts) {
        for (uint32_t e = 0; e < odt.entryCount; ++e) {
          XCPSampling& sampling = odt.entrySampling[e];
          if (packed_samples_ >= sampling.sampleIndices.size() || packed_samples_ >= list.sampleCount) continue;
          sampling.sampleIndices[packed_samples_] = xcp_sample_at_angle(file, sampling, angle, Strokes(daq));
          sampling.cycleSlots[packed_samples_] = int32_t(slot);
        }
      }
    }
    if (++packed_samples_ >= samples) {
      sent += xcp_send_daq(&daq.xcp, event, Wrapped(start + at), slot);
      packed_samples_ = 0;
    }
    // A long cycle's samples leave in chunks: the mutex is let go for each, and the lists are
    // looked at anew after it.
    if (daq.xcp.outbox.size() >= kXCPFlushChunkBytes) {
      lock.unlock();
      xcp_flush(&daq.xcp);
      lock.lock();
      if (unready()) break;
    }
  }
  return sent;
}

}  // namespace kordal::comms
