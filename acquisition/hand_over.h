#pragma once
// The hand-over of acquired cycles from the acquisition threads to every consumer.
//
// A channel slot's `acquired_counts` entry is the 1-based ring position of its newest
// complete cycle; the producer stores it (and the slot's `published_cycles`, the count of
// cycles the slot has published in the run) under the slot's mutex and broadcasts the slot's
// condition while it holds the mutex. Cycle data in the live data file are written before
// the slot is published, so a consumer reads a cycle only up to the published count.
//
// The ring is never cleared: the producer overwrites the oldest cycle as it goes. A consumer
// numbers cycles from 0 in the run (cycle c lies at ring index c mod `ring_length`) and
// takes its new cycles with TakeNewCycles, which tells it which of them can still be read and
// how many were overwritten before it came to them (those are added to the slot's
// `lost_cycles` and logged, never handed out as data). A consumer that reads a cycle while
// the producer may be a ring ahead checks CycleIntact afterwards.
//
// Only the acquisition threads (and the low-speed input thread for its own slots) publish.
// Functions here accept a null record or a slot beyond `slot_count` and then do nothing
// (answering 0 or false). No function holds two mutexes at once.
#include <cstdint>
#include <vector>

#include "daq/daq_structure.h"

namespace kordal::acquisition {

// Publishes ring position `value` (1-based) for `slot`: under the slot's mutex when it has
// one (then broadcasting its condition when `broadcast` is set), else stored without a lock
// and without a broadcast. The slot's published count advances by the ring positions moved.
void SetChannelSegment(DAQStructure* daq, uint32_t slot, uint32_t value, bool broadcast);

// Broadcasts, without their mutexes, the alarm, watchdog, CAN output, statistics, low-speed
// input, VISION, recording, low-speed output and display conditions, in this order (those
// that exist). A consumer not waiting at that moment relies on its wait time-out.
void BroadcastConsumers(DAQStructure* daq);

// Wakes every waiter: each slot's condition under its mutex, then BroadcastConsumers.
void WakeAllConsumers(DAQStructure* daq);

// The ring index of cycle `cycle` (numbered from 0 in the run).
uint32_t RingIndex(const DAQStructure& daq, uint64_t cycle);

// Cycles `slot` has published in the run.
uint64_t PublishedCycles(const DAQStructure& daq, uint32_t slot);

struct CycleBatch {
  uint64_t first = 0;  // the first cycle to read
  uint64_t count = 0;  // cycles first .. first + count - 1 are complete and not overwritten
  uint64_t lost = 0;   // cycles from `consumed` up to `first` that were overwritten
};

// The cycles of `slot` that a consumer that has dealt with cycles 0 .. consumed - 1 may now
// read: at most ring_length - 1 of them (the producer may be writing the oldest ring slot).
// Cycles older than that were overwritten: they are counted as lost (CountLostCycles) and
// skipped.
CycleBatch TakeNewCycles(DAQStructure& daq, uint32_t slot, uint64_t consumed);

// True while cycle `cycle` of `slot` has not been overwritten (the producer has not come
// within one cycle of its ring slot again). The producer writes a cycle only while the
// count it has published equals that cycle's number, so a consumer that holds a cycle's
// write claim and finds it intact keeps it intact until it lets go.
bool CycleIntact(const DAQStructure& daq, uint32_t slot, uint64_t cycle);

// Adds `lost` to the slot's `lost_cycles` and logs "Channel slot %u lost %llu cycles (...)".
void CountLostCycles(DAQStructure& daq, uint32_t slot, uint64_t lost);

// ---- Claims on ring indices ----------------------------------------------------------------
// The published counts order a cycle's writing before its readers, but the ring is reused:
// the acquisition writes cycle k + R into the index of cycle k, and an analysis thread
// rewrites the results (and pegs the samples) of an index that a statistics window or
// another channel may still be reading. Each slot's ring index therefore has a claim word
// (`ring_claims`) over its samples, cycle values and analysis results:
// - a writer (the acquisition completing a cycle; the slot's analysis thread pegging and
//   analysing it) holds the index alone. It waits for another writer of the index, and for
//   the readers inside their read, to finish: both are short, as no claim holder ever waits
//   for anything (an analysis thread waits for other channels before it claims its cycle).
//   The producer itself never waits for a consumer's analysis (TryClaimProducerWrite): it
//   meets a consumer's write claim only when that consumer is being lapped, and then leaves
//   its new cycle out for that slot, counted and logged as lost;
// - readers share the index and never wait: a claim that meets a writer fails, and the
//   reader skips what it wanted to read (it is being replaced, or not yet complete). A
//   reader holds its claims only while it reads and never waits while holding one, so no
//   wait can close a circle.
// A record without claim words (hand-overs built by hand in tests) grants every claim.

// Shares `index` of `slot` for reading; false (nothing held) while it is being written or
// holds a cycle the producer left out.
bool TryClaimRead(DAQStructure& daq, uint32_t slot, uint32_t index);
void EndRead(DAQStructure& daq, uint32_t slot, uint32_t index);
// Holds `index` of `slot` alone, waiting for its current writer and readers to finish (a
// consumer's claim; the producer's is TryClaimProducerWrite).
void ClaimWrite(DAQStructure& daq, uint32_t slot, uint32_t index);
void EndWrite(DAQStructure& daq, uint32_t slot, uint32_t index);

// Microseconds the producer waits for an index's readers before it leaves a cycle out.
inline constexpr uint32_t kProducerClaimWait = 200;

// The producer's write claim (the acquisition completing a cycle): holds `index` of `slot`
// alone, waiting at most kProducerClaimWait for the readers inside their read, and then
// answers true; the producer writes the cycle and calls EndWrite. When another writer (a
// consumer a ring behind, still analysing the cycle there) holds the index, or the readers
// take longer, it holds nothing, marks the index as left out (RingIndexDropped: TryClaimRead fails on it until
// the producer's next write there), counts the cycle in the slot's `lost_cycles`, logs
// "Channel slot %u lost a cycle ..." and answers false: the producer does not write the
// cycle's samples but publishes it as usual. A record without claim words answers true.
bool TryClaimProducerWrite(DAQStructure& daq, uint32_t slot, uint32_t index);

// True while `index` of `slot` holds a cycle the producer left out (TryClaimProducerWrite).
// An analysis thread that claimed the index checks it and skips the cycle (counted already).
bool RingIndexDropped(DAQStructure& daq, uint32_t slot, uint32_t index);

// The producer's write claim for the length of a scope (TryClaimProducerWrite): held() tells
// whether the cycle may be written.
class ProducerWriteClaim {
 public:
  ProducerWriteClaim(DAQStructure& daq, uint32_t slot, uint32_t index)
      : daq_(daq), slot_(slot), index_(index), held_(TryClaimProducerWrite(daq, slot, index)) {}
  ~ProducerWriteClaim() {
    if (held_) EndWrite(daq_, slot_, index_);
  }
  ProducerWriteClaim(const ProducerWriteClaim&) = delete;
  ProducerWriteClaim& operator=(const ProducerWriteClaim&) = delete;
  bool held() const { return held_; }

 private:
  DAQStructure& daq_;
  uint32_t slot_;
  uint32_t index_;
  bool held_;
};

// One write claim for the length of a scope.
class RingWriteClaim {
 public:
  RingWriteClaim(DAQStructure& daq, uint32_t slot, uint32_t index) : daq_(daq), slot_(slot), index_(index) {
    ClaimWrite(daq_, slot_, index_);
  }
  ~RingWriteClaim() { EndWrite(daq_, slot_, index_); }
  RingWriteClaim(const RingWriteClaim&) = delete;
  RingWriteClaim& operator=(const RingWriteClaim&) = delete;

 private:
  DAQStructure& daq_;
  uint32_t slot_;
  uint32_t index_;
};

// Read claims gathered for one read (a statistics window, another channel's cycles), all
// given back when the set ends or is cleared. Add answers false when the index is being
// written, and the caller then skips the read. A set kept by its thread allocates only while
// it grows to the largest read. Without a record every claim is granted.
class RingReadClaims {
 public:
  explicit RingReadClaims(DAQStructure* daq = nullptr) : daq_(daq) {}
  ~RingReadClaims() { Clear(); }
  // Gives back what is held and claims in `daq` from now on.
  void Reset(DAQStructure* daq) {
    Clear();
    daq_ = daq;
  }
  RingReadClaims(const RingReadClaims&) = delete;
  RingReadClaims& operator=(const RingReadClaims&) = delete;
  bool Add(uint32_t slot, uint32_t index);
  // Claims `count` ring indices of `slot` from `first` on, wrapping at the ring's end.
  bool AddRange(uint32_t slot, uint32_t first, uint32_t count);
  void Clear();

 private:
  struct Held {
    uint32_t slot;
    uint32_t index;
  };
  DAQStructure* daq_;
  std::vector<Held> held_;
};

}  // namespace kordal::acquisition
