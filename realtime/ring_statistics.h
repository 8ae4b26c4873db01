#pragma once
// Running statistics over a window of the live cycle ring.
//
// A window is named by the ring slots of its first and last cycle. When the last slot lies
// before the first the window wraps past the ring's end; a first position of R or more (R =
// the ring size) names slot position - R, so the statistics thread may pass its running
// cycle number minus the window length. Values are taken oldest first, in single precision.
//
// The analysis threads call the per-channel routines for their own channel after each batch,
// holding their slot's statistics mutex (LockSlotStatistics); the statistics thread alone
// calls CalculateChannelStatistics and writes the statistics groups, holding the statistics
// mutexes of every group member, whose records it reads. Nothing here takes a lock itself.
// Other readers of the records (diagrams) read them without locks and may see one half
// updated. Only CalculateBinnedStatistics allocates (its bin counts, for the
// length of one call); everything else works in the records the live analysis allocated.
//
// Bad arguments (null records or arrays, a ring of 0 cycles) make a routine return without
// writing anything.
#include <cstdint>
#include <mutex>
#include <vector>

#include "analysis/analysis_collection.h"
#include "analysis/filedata.h"
#include "daq/daq_structure.h"
#include "realtime/sliding_window.h"

namespace kordal::realtime {

// Units classes of a spectrum's x values for CalculateBinnedStatistics.
inline constexpr int32_t kUnitsHertz = 19;      // the tooth-period spectrum: the grid is 50 x wider
inline constexpr int32_t kUnitsFrequency = 20;  // every other spectrum

// The slot's entry of `statistics_mutexes`, locked; an empty lock without the array or for
// a slot beyond `slot_count`.
std::unique_lock<std::mutex> LockSlotStatistics(DAQStructure& daq, uint32_t slot);

// Cycles of the run's ring: `ring_length` once the run's wait objects exist, else `cycles` +
// `buffer_cycles`.
uint32_t RingSize(const DAQStructure& daq);

// The statistics window L in cycles: `stats_cycles`, at least 1 and at most `cycles` (the
// ring less its buffer cycles). The buffer cycles stay out of every window, so that the
// producers, which run ahead of a window's last cycle, are not yet rewriting its oldest ones.
uint32_t StatisticsWindow(const DAQStructure& daq);

// First slot of the window of the cycle in ring slot `cycle`: the last `window` cycles up to
// and including it, clipped at slot 0 until the ring has wrapped once in the run. A window
// longer than the ring is taken as the whole ring, and 0 as 1.
uint32_t WindowStart(uint32_t cycle, uint32_t window, uint32_t ring, bool wrapped);

// All ten statistics of `values` (one value per ring slot) over the window; CoV and LNV in
// percent when `units` is STATS_PERCENT, else as ratios. A window of one value has no
// spread and an LNV of 1 (100 %); a mean of 0 gives LNV 1 (100 %) and CoV 0.
void CalculateValueStatistics(const DAQStructure& daq, CycleStatistics* out, const float* values, uint32_t start,
                              uint32_t end, int32_t units);

// Mean, minimum, maximum and standard deviation of each of the `points` points of `traces`
// (`points` values per ring slot) over the window. The other arrays are left alone.
void CalculateCrankAngleStatistics(const DAQStructure& daq, StatisticsArray* out, const float* traces, uint32_t points,
                                   uint32_t start, uint32_t end);

// Mean, minimum, maximum and standard deviation of spectra (y against x, `points` of each
// per ring slot) at the frequencies 0, W, 2W ... M (the record's `fft_stats_resolution` W
// and `fft_stats_maximum` M, both 50 times larger for kUnitsHertz): each segment between
// neighbouring points adds its linear interpolation at the grid frequencies in [x0, x1).
// Bins without a value get 0 in all four. Only the first `capacity` bins are written (the
// entries the array holds); nothing without a positive finite grid.
void CalculateBinnedStatistics(const DAQStructure& daq, StatisticsArray* out, uint32_t capacity, const float* y,
                               const float* x, int32_t units_class, uint32_t points, uint32_t start, uint32_t end);

// What the statistics thread carries from one cycle of a run to the next: the windows of
// each group's member results and cycle sums, and which group traces are still current
// (a trace whose members' statistics no analysis thread maintains does not change).
class GroupStatisticsState {
 public:
  // The window of member `member` of group `group` for `type`; member `members` (one past
  // the last) is the group's cycle-sum series. A group of another shape starts afresh.
  SlidingWindow& Window(uint32_t group, uint32_t types, uint32_t members, uint32_t type, uint32_t member);
  // Whether the group trace of `type` was computed from members' statistics that have not
  // changed since.
  uint8_t& TraceCurrent(uint32_t group, uint32_t types, uint32_t members, uint32_t type);

 private:
  struct Group {
    uint32_t types = 0, members = 0;
    std::vector<SlidingWindow> windows;  // types x (members + 1)
    std::vector<uint8_t> traces_current;
  };
  Group& Shape(uint32_t group, uint32_t types, uint32_t members);
  std::vector<Group> groups_;
};

// The statistics across the members of every statistics group for the cycle in slot `end`
// (window from `start`), by the record's `realtime_stats`: cycle and cycle-sum statistics
// and the group crank-angle traces (STATS_CYCLE), the spread about each cylinder's mean
// (STATS_ENGINE_CYLINDER_MEANS) and about the engine mean (STATS_ENGINE_MEAN). A result
// counts for a group when its first member stores it (state 3 or more); another member
// contributes when it stores it too, and means divide by the members that contributed.
// Spreads that are not defined (one value, no deviation) are 0. With `state` the windows and
// traces of the cycle before are carried on; without, everything is computed afresh.
void CalculateChannelStatistics(const DAQStructure& daq, FileData* file, AnalysisCollection* collection, uint32_t start,
                                uint32_t end, int32_t units, GroupStatisticsState* state = nullptr);

// Marks the cycle in ring index `slot` missing in every group's cycle series (NaN): the
// statistics thread could not compute it from one cycle of every member.
void MarkGroupCycleMissing(const DAQStructure& daq, AnalysisCollection* collection, uint32_t slot);

// The statistics an analysis thread keeps for its channel after a batch, for the window of
// the batch's last cycle: the raw value's statistics of a per-cycle channel; with
// STATS_CRANK_ANGLE the raw trace's statistics of a crank-angle channel; with STATS_CYLINDER
// those of every result whose state is 4 or more (values, traces and binned spectra).
void CalculateBatchStatistics(const DAQStructure& daq, const FileData* file, AnalysisConfig* config, uint32_t channel,
                              uint32_t start, uint32_t end);

}  // namespace kordal::realtime
