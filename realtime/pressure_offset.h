#pragma once
// Pegging of a live crank-angle channel: before a cycle of the cycle ring is analysed, its
// analysis thread adds one offset to every sample of the cycle, in place, so that the trace
// sits on an absolute level. The offset comes from the channel's OffsetConfig: a fixed value
// (FIXED), a polytropic fit through two or three crank-angle windows (POLYTROPIC_2PT,
// POLYTROPIC_3PT), a fixed value against the channel's window mean (MEAN), or a reference
// channel's window mean against the channel's own (WINDOW read relative to the channel's
// TDC, WINDOW_ABSOLUTE at the same samples). NONE and RESULT_CHANNEL add nothing.
//
// One object per analysis thread: Setup once before the thread's loop, Correct for each
// cycle. Setup prepares everything (index lists, volume terms, window bounds), so Correct
// allocates nothing; it writes only the thread's own channel and its PRESSURE_OFFSET result.
//
// Settings that cannot give a finite offset are refused at set-up with a LOG_WARNING report
// ("Offset correction: Reference or polytropic windows out of range", "Offset correction:
// Cannot find reference channel %s", "Offset correction: Reference channel %s is not
// loaded"; reversed windows are refused silently): the channel is then analysed without an
// offset, but `truncate` still applies. A failed allocation is reported at LOG_FATAL.
#include <cstdint>
#include <optional>
#include <vector>

#include "analysis/filedata.h"

namespace kordal::realtime {

// Cycle classification bit of a cycle whose analysis went on without a value of another
// channel that never arrived (the other bits belong to the per-cycle analysis).
inline constexpr uint8_t kClassificationMissingValue = 0x40;

// Another channel's cycles as the analysis thread hands them out. The waits return once
// `channel` has analysed `cycle` (a position that may be one past the ring's end), or give
// up; they do not wait at all while the calling thread holds its own cycle's claim, so a
// thread waits for everything a cycle needs before it claims it.
class OtherChannelWait {
 public:
  virtual ~OtherChannelWait() = default;
  virtual float ReturnOtherChannelResult(uint32_t cycle, uint32_t channel, uint32_t type) = 0;
  // True once `channel` has analysed `cycle`; false when the wait gave up.
  virtual bool WaitForChannelAnalysed(uint32_t cycle, uint32_t channel) = 0;
  // Holds `count` ring cycles of `channel` from `first` on (wrapping at the ring's end)
  // against rewriting, until ReleaseOtherCycles; false, holding none, when one of them is
  // being rewritten.
  virtual bool HoldOtherCycles(uint32_t channel, uint32_t first, uint32_t count) = 0;
  virtual void ReleaseOtherCycles() = 0;
};

class PressureOffset {
 public:
  // Prepares the channel's correction for a ring of `ring` cycles and sets the channel's
  // `analysed` flag (offset applied), whatever the outcome. Nothing for a null file or a
  // channel outside it (the type stays NONE).
  void Setup(FileData* file, uint32_t channel, uint32_t ring);

  // Waits (through `wait`, may be null) until the reference channel of a window correction
  // has corrected what the correction of ring slot `cycle` reads; nothing for other types.
  // The analysis thread calls it before it claims the cycle.
  void AwaitReference(uint32_t cycle, OtherChannelWait* wait) const;

  // Adds the offset of ring slot `cycle` to its samples, clips negative samples to 0 when
  // `truncate` is 1, and stores the offset as PRESSURE_OFFSET of `config` (may be null) when
  // that result is computed. With `wait` (may be null) a window correction reads the
  // reference only once the reference has corrected it, and holds the reference's cycles
  // while it reads them; a reference that never did, or whose cycle is being rewritten,
  // gives no offset (0) and marks the cycle with kClassificationMissingValue. Without
  // `wait` the reference is read as it stands. Nothing before Setup or for a slot outside
  // the ring.
  void Correct(FileData* file, AnalysisConfig* config, uint32_t cycle, OtherChannelWait* wait);

  // The offset the last Correct added (0 before the first).
  float last_offset() const { return last_offset_; }
  // The type in effect: the configured one, or OFFSET_NONE after a refused set-up.
  uint32_t type() const { return type_; }

 private:
  // The offset, or none when a window correction's reference could not be read.
  std::optional<float> Offset(const FileData* file, uint32_t cycle, OtherChannelWait* wait) const;
  float ReferenceMean(const FileData* file, uint32_t cycle) const;
  bool ReadsOtherChannel() const;
  bool SetupPolytropic(const FileData* file);
  bool SetupWindows(const FileData* file);
  void FindReferenceCycles(const FileData* file);

  bool ready_ = false;
  uint32_t channel_ = 0;
  uint32_t ring_ = 0;
  uint32_t type_ = 0;
  float last_offset_ = 0.0f;
  // Polytropic fit: theta indices of the start, middle and finish windows and the constants
  // of the volume ratios.
  std::vector<uint32_t> start_list_, middle_list_, finish_list_;
  float v1_ = 0.0f, v2_ = 0.0f, g_ = 0.0f, e_ = 0.0f, d_ = 0.0f, k_ = 0.0f;
  // Window means: the channel's samples s1..s2, the reference's r1..r2, and the next-cycle
  // flag of the wait.
  uint32_t s1_ = 0, s2_ = 0, r1_ = 0, r2_ = 0;
  uint32_t reference_ = 0;
  uint32_t next_cycle_ = 0;  // the reference cycle waited for, relative to the corrected one
  // The reference's ring cycles the window reads, relative to the corrected one.
  int32_t reference_first_ = 0;
  uint32_t reference_cycles_ = 1;
};

}  // namespace kordal::realtime
