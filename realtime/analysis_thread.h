#pragma once
// The analysis thread of one channel slot of the live data file (`wxAnalysisThread`).
//
// While acquisition runs, the acquisition thread completes cycles into the live cycle ring
// and, per slot, publishes the ring position after the newest complete cycle and wakes the
// slot's condition (acquisition/hand_over.h). This thread wakes, analyses every cycle that
// its slot published since its last batch, refreshes the channel's statistics for the
// window of the batch's last cycle, publishes its own ring position (`analysed_counts`)
// under the slot's mutex while it wakes the statistics thread, and, while the main window
// records, copies the new cycles with their results into the recording buffer
// (`capture_source`); after each pass of its loop it stores in `record_acks` the
// `recording_epoch` it read before the pass, which tells the main window that a recording it
// ended is no longer being copied. A thread that fell a whole ring behind skips the cycles that were
// overwritten (counted as lost by the hand-over), never reading them as data.
//
// The acquisition start creates one thread per slot, after the run's wait objects and
// before the statistics and acquisition threads, with the slot's condition; the end of the
// run waits for `slot_states`[slot] to become THREAD_DONE. The loop ends when `daq_status`
// is finishing, ended or offline, or when the thread is asked to stop; a starting status
// keeps it waiting. Each wait is bounded by `wait_timeout`; a time-out is logged ("Analysis
// thread %s (%u) timed out waiting for segment signal (DAQ Status %u)") once per silence: a
// slot whose source never delivers logs it once a run, and a stalled one again only after
// cycles came in between.
//
// Per-cycle work by branch: a crank-angle channel's cycle is first pegged by its pressure
// offset (realtime/pressure_offset.h), then analysed by the channel's sequence of the analysis
// library's routines (realtime/cycle_sequence.h); a per-cycle channel gets its engine speed
// and plug-in results; per-cycle and time channels are never corrected. A time channel is
// not analysed: its thread moves the cold-start time buffer into the recording when the
// recording fills.
//
// Cross-channel waits (Return_Other_Channel_Data, ReturnOtherChannelResult,
// WaitForCylinderGroup, WaitForChannelAnalysed, WaitForChannelAcquired) poll in 1 ms steps on
// the thread's own condition; they end early when the run stops. A value that never arrived
// is NaN, and the waiting cycle is marked with kClassificationMissingValue.
//
// Claims: each cycle is pegged and analysed under its ring index's write claim
// (acquisition/hand_over.h), which also covers the slot's `written_cycles`, stored before the
// cycle's results are written. The thread first waits for what the cycle reads of other
// channels (PressureOffset::AwaitReference, CycleSequence::AwaitInputs) and only then
// claims it; while it holds the claim the waits only look, so the acquisition thread, which
// may need the index next, never waits for more than one cycle's analysis. A cycle that the
// acquisition has come round to by then is counted as lost instead (CycleIntact).
//
// Locks: the thread takes its own slot's mutex to read its counts, to publish and around
// each condition wait, and another slot's mutex only to read that slot's counts; it never
// holds two at once and never takes `stats_mutex`. It keeps its batch statistics under its
// slot's statistics mutex, taken before the window's read claims. The analysis itself runs
// without locks.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "acquisition/acquisition_events.h"
#include "acquisition/hand_over.h"
#include "analysis/analysis_settings.h"
#include "analysis/filedata.h"
#include "daq/daq_structure.h"
#include "realtime/cycle_sequence.h"
#include "realtime/pressure_offset.h"
#include "realtime/worker_thread.h"

namespace kordal::realtime {

using CycleAnalysisHook = std::function<void(uint32_t channel, uint64_t cycle)>;
// test seam: called on a slot's analysis thread before each cycle it analyses, with the slot
// and the cycle's number in the run, while the thread holds no claim nor lock; it may block,
// holding that slot's analysis back (the threads that wait for the slot's results wait with
// it). Nothing by default; an empty hook removes one. Any thread.
void SetCycleAnalysisHook(CycleAnalysisHook hook);

// Results of WaitForSegment.
inline constexpr int kWaitSignalled = 0;
inline constexpr int kWaitTimedOut = 2;

// Tries of the cross-channel waits, 1 ms each.
inline constexpr uint32_t kOtherDataTries = 5000;
inline constexpr uint32_t kOtherResultTries = 1000;

// True when a slot whose count (the ring position after its newest cycle) is `count` holds
// ring position `cycle` (reduced once by the ring size): the count lies above it by less
// than half a ring, or below it by more than half a ring (the cycle is from the last lap).
bool SlotHoldsCycle(uint32_t count, uint32_t cycle, uint32_t ring);

// What one batch did.
struct AnalysisBatch {
  uint32_t first_slot = 0;  // ring slot of the first cycle analysed
  uint32_t cycles = 0;      // cycles analysed (0: the batch did nothing)
  uint32_t window_start = 0;
  uint32_t last_slot = 0;
  uint32_t published = 0;  // ring position published as analysed
  uint32_t recorded = 0;   // cycles copied into the recording buffer
};

class AnalysisThread : public WorkerThread, public CycleWaits {
 public:
  // Takes the live file and the channel's AnalysisConfig from the record's data source (none
  // when either is missing, or when the channel is not in the file).
  AnalysisThread(kordal::acquisition::EventSink* main_frame, DAQStructure* daq, uint32_t channel,
                 std::condition_variable* condition);
  ~AnalysisThread() override;

  int32_t Entry() override;
  // Marks the slot's thread done.
  void OnExit() override;

  // Waits on the slot's condition for `milliseconds`; kWaitSignalled or kWaitTimedOut. A
  // slot without a mutex or condition sleeps out the time and answers kWaitTimedOut.
  int WaitForSegment(uint32_t milliseconds);
  // The time-outs of every wait and sleep this thread has entered so far, in milliseconds: how
  // long it waited at the most, whatever the machine's load (test seam).
  uint64_t MillisecondsWaitedAtMost() const { return waited_ms_.load(std::memory_order_relaxed); }
  // Publishes `count` as the slot's analysed position and `total` as the cycles it has gone
  // past in the run: under the slot's mutex, broadcasting the statistics condition while
  // holding it when `broadcast` is set; without a mutex both are stored and nothing is
  // broadcast.
  void PublishProgress(uint32_t count, bool broadcast, uint64_t total);

  // The raw value of per-cycle channel `other` for ring position `cycle`, once `other` has
  // acquired it (up to kOtherDataTries; then "Return_Other_Channel_Data: Timeout waiting for
  // channel %u (cycle %u, acquired %u)" at LOG_ERROR). NaN when it never arrived or `other`
  // is not a slot of the file.
  float Return_Other_Channel_Data(uint32_t cycle, uint32_t other) override;
  // Result `type` of channel `other` for ring position `cycle`, once `other` has analysed it
  // (up to kOtherResultTries, silently). NaN when it never arrived or does not exist.
  float ReturnOtherChannelResult(uint32_t cycle, uint32_t other, uint32_t type) override;
  // Waits until every other member of statistics group `group` has analysed `cycle` (up to
  // kOtherResultTries each); nothing for a negative group.
  void WaitForCylinderGroup(int32_t group, uint32_t own, uint32_t cycle) override;
  // True once channel `other` has analysed `cycle` (up to kOtherResultTries); false when it
  // is not a slot of the file or never did.
  bool WaitForChannelAnalysed(uint32_t cycle, uint32_t other) override;
  // True once channel `other` has acquired `cycle` (up to kOtherDataTries, silently); false
  // when it is not a slot of the file or never did.
  bool WaitForChannelAcquired(uint32_t cycle, uint32_t other) override;
  // Read claims on `count` ring cycles of `other` from `first`, held until
  // ReleaseOtherCycles; false, holding none, when one is being written.
  bool HoldOtherCycles(uint32_t other, uint32_t first, uint32_t count) override;
  void ReleaseOtherCycles() override;

  // One batch of the running loop, as Entry runs it (tests call it directly after Setup).
  AnalysisBatch RunBatch();
  // The last batch, once the run stops: every cycle acquired for the slot, once the
  // acquisition has ended (up to `wait_timeout`), so that every slot ends on the same cycle.
  // No other slot's data is waited for; another slot's result only while that slot's thread
  // still runs (it drains too).
  AnalysisBatch DrainAtStop();
  // The set-up of Entry before its loop: false when the thread has nothing to work on.
  bool Setup();
  // The clean-up of Entry after its loop.
  void Cleanup();

  uint32_t channel() const { return channel_; }
  const PressureOffset& offset() const { return offset_; }
  const CycleSequence& sequence() const { return sequence_; }
  // The per-sample geometry of a crank-angle channel (Calculate_Volume_Arrays), six arrays of
  // samples_per_cycle floats: angle step, volume, volume change, heat-transfer area, log
  // volume, torque lever; null for other channels or before Setup.
  const float* geometry(uint32_t array) const;

 private:
  enum class Branch { kCycle, kPressure, kOtherCrankAngle, kTime };

  void AnalyseCycle(uint32_t slot, uint32_t window);
  // Waits for what the cycle in ring slot `slot` reads of other channels.
  void AwaitOtherChannels(uint32_t slot);
  AnalysisBatch RunTimeBatch();
  // Tells, under the write claim of `cycle`'s ring index and before its results change, that
  // the ring now holds that cycle (`written_cycles`): the batch publishes its analysed total
  // only after its statistics, and a reader of a window must not take the index for the
  // cycle of a lap before meanwhile.
  void AnnounceWrite(uint64_t cycle);
  uint32_t CopyToRecording(uint32_t position);
  void CopyCycle(FileData* recording, AnalysisCollection* recording_analysis, uint32_t slot, uint32_t cycle);
  // The count of `slot` under its mutex (acquired or analysed), 0 without a mutex.
  uint32_t ReadCount(uint32_t slot, bool acquired) const;
  // The slot's acquired and analysed positions, read together under its mutex (0 and 0
  // without one).
  std::pair<uint32_t, uint32_t> ReadOwnCounts() const;
  // Polls `other` until it holds `cycle` or `tries` are used; true when it holds it.
  bool WaitForOther(uint32_t cycle, uint32_t other, bool acquired, uint32_t tries);
  void MarkMissingValue();
  // WaitForSegment; with `for_work`, no wait while cycles the thread has not taken are
  // published (the running loop's wait).
  int WaitStep(uint32_t milliseconds, bool for_work);
  bool NewCyclesPublished() const;
  bool StopRequested() const;
  // A wait on `other` is pointless: the thread is asked to end, or the run has stopped and
  // `other` will provide nothing more (the acquisition has ended, not only been asked to
  // stop; a slot no longer running analyses nothing more).
  bool GiveUpWaiting(uint32_t other, bool acquired) const;
  std::mutex* SlotMutex(uint32_t slot) const;

  DAQStructure* daq_;
  FileData* file_ = nullptr;
  AnalysisCollection* collection_ = nullptr;
  AnalysisConfig* config_ = nullptr;
  uint32_t channel_ = 0;
  std::condition_variable* condition_;
  Branch branch_ = Branch::kTime;
  uint32_t ring_ = 0;
  uint64_t consumed_ = 0;                      // cycles of the run this thread has dealt with
  uint64_t time_cycles_ = 0;                   // a time channel's cycles moved on in the run
  bool counting_ = false;                      // consumed_ has been aligned with the slot's analysed position
  bool wrapped_ = false;                       // a cycle at ring position R or above has been analysed
  std::optional<uint64_t> silence_logged_at_;  // consumed_ when the last time-out was logged
  uint32_t current_slot_ = 0;
  PressureOffset offset_;
  CycleSequence sequence_;
  kordal::acquisition::RingReadClaims window_claims_;  // the batch statistics' window
  kordal::acquisition::RingReadClaims other_claims_;   // another channel's cycles (HoldOtherCycles)
  bool claim_held_ = false;                            // the cycle's write claim is held: the waits only look
  std::atomic<uint64_t> waited_ms_{0};
};

}  // namespace kordal::realtime
