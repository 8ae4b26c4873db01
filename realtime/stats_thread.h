#pragma once
// The statistics thread of a run (`StatsThread`): it follows the analysis threads and,
// for every cycle that every DAQ channel slot has analysed, computes the statistics across
// the members of each statistics group (CalculateChannelStatistics) over the window of the
// last `stats_cycles` cycles. Its windows are carried from one cycle to the next
// (GroupStatisticsState), so a cycle costs the one that enters and the one that leaves.
//
// It goes by the slots' analysed totals (`analysed_cycles`), which tell a lap of the ring
// apart: a cycle is taken once every DAQ slot has analysed it, and only while every group
// member's ring still holds its whole window. Which cycle a member's ring index holds is read
// from the member's written total (`written_cycles`) while the window's read claims are held:
// an analysis thread writes a cycle's results under its write claim after storing that total,
// but publishes its analysed total only after its batch. A member that has written a ring
// past the window's first cycle, or is writing into the window, has put a later cycle over
// it; that cycle's group result is then marked missing (MarkGroupCycleMissing) rather than
// computed from mixed cycles. A thread a whole ring behind goes on from the oldest cycle the
// rings still hold.
//
// The acquisition start creates it after the analysis threads and before the acquisition
// thread, with `stats_condition`, which every analysis thread broadcasts after publishing a
// batch and the acquisition thread after every segment. It keeps `stats_done_cycles` (the
// ring position up to which it has worked), `statistics_cycles` (the cycles in its last
// window) and `state_stats` under `stats_mutex`, and `time_stats` (ms per cycle of its last
// batch); `stats_done_total`, the cycles of the run it has worked through, it stores after
// their results, for readers without the lock (the XCP slave's events). The loop ends when `daq_status` is finishing, ended or offline or when the thread
// is asked to stop; a starting status keeps it waiting; a wait that times out is logged
// ("Stats thread timed out waiting for cycle completion (DAQ Status %u)").
//
// Locks: `stats_mutex` around its own counts and its wait, a slot's mutex to read that
// slot's `analysed_cycles`; never two of those at once. The statistics of a cycle run under
// the `statistics_mutexes` of every group member, taken in slot order (an analysis thread
// holds only its own), and on read claims (acquisition/hand_over.h) of the window's ring
// indices of every group member: a cycle whose window an analysis thread is already
// rewriting (it runs more than the ring's buffer cycles ahead) keeps the statistics of the
// cycle before, its entry of the cycle series marked missing. `analogue_count` and
// `digital_count` are read under `device_mutex`, under which the acquisition's set-up counts
// them again.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "acquisition/acquisition_events.h"
#include "acquisition/hand_over.h"
#include "analysis/analysis_settings.h"
#include "analysis/filedata.h"
#include "daq/daq_structure.h"
#include "realtime/ring_statistics.h"
#include "realtime/worker_thread.h"

namespace kordal::realtime {

class StatsThread : public WorkerThread {
 public:
  // Takes the live file and its analysis from the record's data source (none when missing).
  StatsThread(kordal::acquisition::EventSink* main_frame, DAQStructure* daq, std::condition_variable* condition);
  ~StatsThread() override;

  int32_t Entry() override;
  // Marks the thread done under `stats_mutex`.
  void OnExit() override;

  // The set-up of Entry: false when the record, its `stats_mutex` or the condition is missing.
  bool Setup();
  // One pass of the running loop: statistics of every cycle now analysed by all slots
  // (RunCycles up to AnalysedByEverySlot); answers the number of cycles processed.
  uint32_t RunPass();
  // The pass at the end of the run: once no analysis slot is running (up to twice
  // `wait_timeout`), the statistics of the cycles they analysed before ending.
  uint32_t FinalPass();
  // The cycles of the run that every DAQ slot has analysed (0 before Setup).
  uint64_t AnalysedByEverySlot() const;
  // The group statistics of the cycles from the last one done up to `target` (a total of
  // AnalysedByEverySlot); answers the number of cycles processed. Tests call the two apart,
  // an analysis batch between them, as the analysis threads run between them in a run.
  uint32_t RunCycles(uint64_t target);

 private:
  static constexpr uint32_t kFinalStepMs = 5;  // how often the final pass looks at the slots' threads
  // Whether an analysis thread of a DAQ slot is still running.
  bool AnySlotAnalysing() const;
  // The slot's analysed total (`analysed_cycles`), read under its mutex; 0 without one.
  uint64_t ReadTotal(uint32_t slot) const;
  // Whether every member's ring still holds the window from cycle `start`: none has written a
  // ring past it. Only meaningful while the window's read claims are held.
  bool MembersHoldWindow(uint64_t start) const;
  // The group statistics of `cycle` over the window of `length` cycles up to it, or its mark
  // as missing; answers the cycles in the window.
  uint32_t RunGroupCycle(uint64_t cycle, uint64_t length);

  DAQStructure* daq_;
  FileData* file_ = nullptr;
  AnalysisCollection* collection_ = nullptr;
  std::condition_variable* condition_;
  uint32_t ring_ = 0;
  uint64_t done_ = 0;              // cycles of the run whose group statistics are done
  std::vector<uint32_t> counts_;   // one per DAQ slot, all of which the statistics follow
  std::vector<uint32_t> members_;  // the slots of every group member, once each
  kordal::acquisition::RingReadClaims claims_;
  std::vector<std::unique_lock<std::mutex>> statistics_locks_;  // the members', in slot order
  GroupStatisticsState windows_;                                // carried from cycle to cycle within the run
};

}  // namespace kordal::realtime
