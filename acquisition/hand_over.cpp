/*
 * Moves a slot's position in the ring into a running cycle count, works out from that count what a
 * consumer can still read, and guards ring indices with atomic claim words. The producer writes a
 * cycle under its claim before SetChannelSegment publishes it; a consumer then takes a batch and
 * brackets its reads with claims. Counts and claims are separate: the count tells which cycle an
 * index should hold, the claim word whether the index may be touched now. Mutexes serve only
 * publishing and waking, while claims work by atomic operations and yielding.
 */
#include "acquisition/hand_over.h"

#include <chrono>
#include <mutex>
#include <thread>

#include "daq/log_entry.h"

namespace kordal::acquisition {

namespace {

// Falls back to the sum of cycles and buffer cycles when no ring length is set. The result can
// still be 0, so callers test for it before dividing.
uint32_t RingLength(const DAQStructure& daq) {
  return daq.ring_length != 0 ? daq.ring_length : daq.cycles + daq.buffer_cycles;
}

// The published count after ring position `value` follows the count `published`.
uint64_t AdvancedCount(uint64_t published, uint32_t value, uint32_t ring) {
  // Before the first publication there is no earlier position to measure from, so the 1-based
  // position itself is the count.
  if (ring == 0 || published == 0) return value;
  // With ring 8 and 15 published, the position is 7; a new value of 2 moves (2 + 8 - 7) % 8 = 3
  // places and gives 18. Publishing the same position again adds 0, so a move of a whole ring
  // cannot be told from no move.
  const uint64_t position = (published - 1) % ring + 1;
  return published + (value + ring - position % ring) % ring;
}

// The top two bits are flags and the low 30 bits count readers, so one atomic operation can test
// the flags and change the count together.
constexpr uint32_t kWriting = 0x80000000u;
constexpr uint32_t kDropped = 0x40000000u;  // the producer left the index's newest cycle out
constexpr uint32_t kReaders = ~(kWriting | kDropped);

std::atomic<uint32_t>* ClaimWord(DAQStructure& daq, uint32_t slot, uint32_t index) {
  // Null means that there is nothing to claim; the claim functions treat it as granted and the
  // release functions do nothing.
  if (daq.ring_claims == nullptr || slot >= daq.slot_count || daq.ring_claims[slot] == nullptr ||
      index >= RingLength(daq))
    return nullptr;
  return &daq.ring_claims[slot][index];
}

void Notify(std::condition_variable* condition) {
  if (condition != nullptr) condition->notify_all();
}

}  // namespace

void SetChannelSegment(DAQStructure* daq, uint32_t slot, uint32_t value, bool broadcast) {
  if (daq == nullptr || daq->acquired_counts == nullptr || slot >= daq->slot_count) return;
  auto publish = [daq, slot, value] {
    if (daq->published_cycles != nullptr) {
      std::atomic<uint64_t>& count = daq->published_cycles[slot];
      // The load and the store are separate steps, so a slot without a mutex needs a single
      // publisher at a time.
      count.store(AdvancedCount(count.load(std::memory_order_relaxed), value, RingLength(*daq)),
                  std::memory_order_release);
    }
    // Stored after the count, so a consumer that sees the new position with an acquire load also
    // sees the advanced count.
    daq->acquired_counts[slot].store(value, std::memory_order_release);
  };
  std::mutex* mutex = daq->slot_mutexes != nullptr ? daq->slot_mutexes[slot] : nullptr;
  if (mutex == nullptr) {
    publish();
    return;
  }
  std::lock_guard lock(*mutex);
  publish();
  if (broadcast && daq->slot_conditions != nullptr) Notify(daq->slot_conditions[slot]);
}

void BroadcastConsumers(DAQStructure* daq) {
  if (daq == nullptr) return;
  for (std::condition_variable* condition :
       {daq->alarm_condition, daq->watchdog_condition, daq->can_condition, daq->stats_condition, daq->ls_condition,
        daq->vision_condition, daq->recording_condition, daq->ls_output_condition, daq->display_condition})
    Notify(condition);
}

void WakeAllConsumers(DAQStructure* daq) {
  if (daq == nullptr) return;
  if (daq->slot_conditions != nullptr && daq->slot_mutexes != nullptr) {
    for (uint32_t slot = 0; slot < daq->slot_count; ++slot) {
      if (daq->slot_conditions[slot] == nullptr || daq->slot_mutexes[slot] == nullptr) continue;
      // Taking the mutex keeps the wake-up from falling between a waiter's test of its condition
      // and its wait. The lock ends with each pass, before the next slot's mutex is taken.
      std::lock_guard lock(*daq->slot_mutexes[slot]);
      daq->slot_conditions[slot]->notify_all();
    }
  }
  BroadcastConsumers(daq);
}

uint32_t RingIndex(const DAQStructure& daq, uint64_t cycle) {
  const uint32_t ring = RingLength(daq);
  return ring == 0 ? 0 : static_cast<uint32_t>(cycle % ring);
}

uint64_t PublishedCycles(const DAQStructure& daq, uint32_t slot) {
  if (daq.published_cycles == nullptr || slot >= daq.slot_count) return 0;
  // The acquire load pairs with the release store in SetChannelSegment, making the cycle data
  // written before publication visible to the caller.
  return daq.published_cycles[slot].load(std::memory_order_acquire);
}

CycleBatch TakeNewCycles(DAQStructure& daq, uint32_t slot, uint64_t consumed) {
  CycleBatch batch;
  batch.first = consumed;
  const uint64_t published = PublishedCycles(daq, slot);
  if (published <= consumed) return batch;
  // With ring 8, 20 published and 5 consumed, safe is 7 and oldest is 13: cycles 5 to 12 are lost
  // and the batch holds 13 to 19.
  const uint64_t safe = RingLength(daq) > 0 ? RingLength(daq) - 1 : 0;
  const uint64_t oldest = published > safe ? published - safe : 0;
  if (consumed < oldest) {
    batch.lost = oldest - consumed;
    batch.first = oldest;
    CountLostCycles(daq, slot, batch.lost);
  }
  batch.count = published - batch.first;
  return batch;
}

bool CycleIntact(const DAQStructure& daq, uint32_t slot, uint64_t cycle) {
  const uint64_t published = PublishedCycles(daq, slot);
  // With ring 8 and 20 published, cycle 13 passes (7 < 8) but cycle 12 does not, because cycle 20
  // goes into the same index 4.
  return cycle < published && published - cycle < RingLength(daq);
}

void CountLostCycles(DAQStructure& daq, uint32_t slot, uint64_t lost) {
  if (lost == 0 || daq.lost_cycles == nullptr || slot >= daq.slot_count) return;
  const uint64_t total = daq.lost_cycles[slot].fetch_add(lost) + lost;
  kordal::daq::LogEntry(
      "Channel slot %u lost %llu cycles (%llu in this run): they were overwritten before they were read", slot,
      static_cast<unsigned long long>(lost), static_cast<unsigned long long>(total));
}

bool TryClaimRead(DAQStructure& daq, uint32_t slot, uint32_t index) {
  std::atomic<uint32_t>* word = ClaimWord(daq, slot, index);
  if (word == nullptr) return true;
  // The reader counts itself first and looks at the flags afterwards. A writer that sets its flag
  // later therefore sees this reader and waits; one that came earlier makes the claim fail, and
  // the count is taken back.
  if ((word->fetch_add(1, std::memory_order_acquire) & (kWriting | kDropped)) == 0) return true;
  word->fetch_sub(1, std::memory_order_release);
  return false;
}

void EndRead(DAQStructure& daq, uint32_t slot, uint32_t index) {
  std::atomic<uint32_t>* word = ClaimWord(daq, slot, index);
  if (word != nullptr) word->fetch_sub(1, std::memory_order_release);
}

// A thread that still holds a read claim on this index would wait here for itself without end.
void ClaimWrite(DAQStructure& daq, uint32_t slot, uint32_t index) {
  std::atomic<uint32_t>* word = ClaimWord(daq, slot, index);
  if (word == nullptr) return;
  // First shut readers out (waiting for another writer of the index), then let the readers
  // already inside finish.
  uint32_t state = word->load(std::memory_order_relaxed);
  for (;;) {
    if ((state & kWriting) != 0) {
      std::this_thread::yield();
      state = word->load(std::memory_order_relaxed);
      continue;
    }
    // Keeps the dropped flag, so that the new holder can still ask RingIndexDropped. A failed
    // exchange reloads the state, and the loop tests it again.
    if (word->compare_exchange_weak(state, state | kWriting, std::memory_order_acquire, std::memory_order_relaxed))
      break;
  }
  while ((word->load(std::memory_order_acquire) & kReaders) != 0) std::this_thread::yield();
}

// Ends in one of three ways: claimed, shut but readers outlasted the wait, or held by another
// writer. In the second case the exclusive-or clears the writing flag and sets the dropped flag in
// one step, which works because the exchange left them set and clear; the reader count is
// untouched.
bool TryClaimProducerWrite(DAQStructure& daq, uint32_t slot, uint32_t index) {
  std::atomic<uint32_t>* word = ClaimWord(daq, slot, index);
  if (word == nullptr) return true;
  // A consumer's write claim lasts a whole cycle's analysis, which meets the producer only
  // when that consumer is being lapped: the cycle is left out at once. Readers hold an index
  // for one read: they are waited for, a little.
  uint32_t state = word->load(std::memory_order_relaxed);
  bool shut = false;
  while (!shut && (state & kWriting) == 0)
    shut = word->compare_exchange_weak(state, (state | kWriting) & ~kDropped, std::memory_order_acquire,
                                       std::memory_order_relaxed);
  if (shut) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(kProducerClaimWait);
    while ((word->load(std::memory_order_acquire) & kReaders) != 0) {
      if (std::chrono::steady_clock::now() >= until) break;
      std::this_thread::yield();
    }
    // Looks once more, since the last reader may have left just as the time ran out.
    if ((word->load(std::memory_order_acquire) & kReaders) == 0) return true;
  }
  // Let the index go with its cycle marked as left out: readers and its analysis skip it.
  if (shut)
    word->fetch_xor(kWriting | kDropped, std::memory_order_release);
  else
    word->fetch_or(kDropped, std::memory_order_relaxed);
  if (daq.lost_cycles != nullptr && slot < daq.slot_count) {
    const uint64_t total = daq.lost_cycles[slot].fetch_add(1) + 1;
    kordal::daq::LogEntry(
        "Channel slot %u lost a cycle (%llu in this run): its ring index %u was still being analysed or read", slot,
        static_cast<unsigned long long>(total), index);
  }
  return false;
}

bool RingIndexDropped(DAQStructure& daq, uint32_t slot, uint32_t index) {
  std::atomic<uint32_t>* word = ClaimWord(daq, slot, index);
  return word != nullptr && (word->load(std::memory_order_acquire) & kDropped) != 0;
}

void EndWrite(DAQStructure& daq, uint32_t slot, uint32_t index) {
  std::atomic<uint32_t>* word = ClaimWord(daq, slot, index);
  // Clears only the writing flag, so a dropped mark that the producer set during a consumer's
  // claim survives it.
  if (word != nullptr) word->fetch_and(~kWriting, std::memory_order_release);
}

bool RingReadClaims::Add(uint32_t slot, uint32_t index) {
  if (daq_ == nullptr) return true;
  if (!TryClaimRead(*daq_, slot, index)) return false;
  // Recorded only once granted, so Clear gives back exactly what was taken; an index added twice
  // is counted and released twice.
  held_.push_back(Held{slot, index});
  return true;
}

bool RingReadClaims::AddRange(uint32_t slot, uint32_t first, uint32_t count) {
  if (daq_ == nullptr || daq_->ring_claims == nullptr) return true;
  const uint32_t ring = RingLength(*daq_);
  if (ring == 0) return true;
  // With ring 8, first 6 and count 4 this claims 6, 7, 0 and 1; the 64-bit sum cannot overflow.
  // After a failure the claims already taken stay held until Clear.
  for (uint32_t k = 0; k < count; ++k)
    if (!Add(slot, static_cast<uint32_t>((uint64_t{first} + k) % ring))) return false;
  return true;
}

void RingReadClaims::Clear() {
  // The record is not null here, because Add stores nothing without one and Reset clears before it
  // changes the record.
  for (const Held& h : held_) EndRead(*daq_, h.slot, h.index);
  held_.clear();
}

}  // namespace kordal::acquisition
