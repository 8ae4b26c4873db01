#pragma once
// The tooth tracker of the time-to-crank-angle acquisition: fed with the period of every
// crank tooth (and every active camshaft edge), it finds the wheel's gap or the camshaft
// pattern, counts down to TDC, checks each later revolution against the wheel (its main gap
// and, where the wheel has them, one extra one-tooth gap or two extra gaps) and says, for
// every tooth in sync, where on the wheel the tooth lies and how many tooth positions of
// output samples the period that just ended carries. Every inconsistency is a resync with a
// numbered reason: tracking stops until Reset.
//
// WheelProfile reads the wheel's shape (teeth and missing teeth from gap to gap) from every
// tooth, whether the tracker follows the wheel or not, for the status read-outs.
//
// Runs on the acquisition thread only; no allocation after construction.
#include <cstdint>

#include "acquisition/time_crank_rules.h"

namespace kordal::acquisition {

// Resync reasons of the tracker.
inline constexpr uint32_t kReasonNoGapWhileSearching = 7;
inline constexpr uint32_t kReasonNoCamPattern = 8;
inline constexpr uint32_t kReasonWrongToothCount = 10;
inline constexpr uint32_t kReasonGapMisplaced = 11;
inline constexpr uint32_t kReasonGapMissingAtReference = 12;
inline constexpr uint32_t kReasonTooManyTeethInSegment = 16;
inline constexpr uint32_t kReasonNoGapInSync = 18;
inline constexpr uint32_t kReasonFirstExtraGapMisplaced = 19;
inline constexpr uint32_t kReasonSecondExtraGapWithoutFirst = 20;
inline constexpr uint32_t kReasonSecondExtraGapMisplaced = 21;
inline constexpr uint32_t kReasonExtraGapMisplaced = 22;

struct TrackerSetup {
  uint32_t resolution = 0;  // tooth positions per revolution, missing teeth included
  uint32_t trigger_type = 0;
  bool camshaft = false;
  bool extra_single_gap = false;   // one extra one-tooth gap per revolution
  bool extra_double_gaps = false;  // two extra gaps of the main gap's size, three positions apart
  GapWindow gap;
  WheelGeometry wheel;
};

enum class ToothOutcome {
  kIgnored,     // not tracking
  kFirst,       // the first tooth after a reset
  kSearching,   // looking for the gap
  kGapFound,    // the gap found while searching
  kCamSearch,   // looking for the camshaft pattern
  kDiscarding,  // on the way to TDC
  kInSync,      // `index`, `positions` and `advance` describe the tooth
  kResync,      // `reason` says why; tracking stopped
};

// Marks written into the crank level trace at a tooth (negative: what the tracker did).
enum ToothMarker : int32_t {
  kMarkInSync = -1,
  kMarkGap = -2,
  kMarkFirst = -3,
  kMarkSearching = -4,
  kMarkGapFound = -5,
  kMarkCamSearch = -6,
  kMarkDiscarded = -7,
  kMarkExtraGap = -8,
  kMarkExtraGapLearnt = -9,
  kMarkDiscardGap = -10,
  kMarkDiscardSpan = -11,
  kMarkDiscardExtraGap = -12,
  kMarkDiscardExtraSpan = -13,
};

struct ToothEvent {
  ToothOutcome outcome = ToothOutcome::kIgnored;
  uint32_t reason = 0;
  int32_t marker = 0;      // ToothMarker, or the resync reason
  uint32_t index = 0;      // in sync: the tooth's index once it has advanced
  uint32_t positions = 1;  // in sync: tooth positions, ending at `index`, whose samples the period carries
  uint32_t advance = 1;    // in sync: tooth positions the index moved on (the segment's teeth)
  bool gap = false;        // in sync: the main gap was checked at this tooth
};

class ToothTracker {
 public:
  explicit ToothTracker(const TrackerSetup& setup) : setup_(setup) { Reset(); }

  // The resync reset: searching again from the next tooth.
  void Reset();
  // One crank tooth `period_ms` after the previous one. The messages of reasons 21 and 22,
  // which name the cycle, are the caller's.
  ToothEvent Tooth(double period_ms);
  // An active camshaft edge; once the pattern is found, `teeth_to_discard` holds the teeth to TDC.
  void CamEdge();
  // Stops tracking for a reason found outside the tracker (a segment with too many teeth).
  void Resync(uint32_t reason);

  bool tracking() const { return tracking_; }
  bool in_sync() const { return tracking_ && crank_found_ && cam_found_ && teeth_to_discard_ == 0 && !first_; }
  bool references_found() const { return crank_found_ && cam_found_; }
  bool cam_found() const { return cam_found_; }
  uint32_t tooth_index() const { return tooth_index_; }
  uint32_t teeth_searched() const { return teeth_searched_; }
  uint32_t teeth_since_gap() const { return teeth_since_gap_; }
  uint32_t teeth_to_discard() const { return teeth_to_discard_; }
  uint32_t measured_teeth_per_rev() const { return measured_teeth_; }
  uint32_t measured_gap_teeth() const { return measured_gap_; }
  uint32_t cam_edges() const { return cam_edges_; }
  uint32_t cam_teeth() const { return cam_counts_[0]; }
  uint32_t teeth_since_cam() const { return teeth_since_cam_; }
  uint32_t last_reason() const { return reason_; }
  float tooth_speed() const { return tooth_speed_; }
  float rp() const { return rp_; }
  float rq() const { return rq_; }
  bool single_extra_gap_found() const { return first_extra_ >= 0 && setup_.extra_single_gap; }
  bool double_extra_gap_found() const { return first_extra_ >= 0 && setup_.extra_double_gaps; }
  const RatioStatistics& gap_statistics() const { return gaps_; }
  const RatioStatistics& normal_statistics() const { return normal_; }

 private:
  ToothEvent Stop(uint32_t reason);
  ToothEvent Discard(float r);
  ToothEvent InSync(float r);
  bool InGap(float ratio) const { return setup_.gap.gap_low < ratio && ratio < setup_.gap.gap_high; }

  TrackerSetup setup_;
  bool tracking_ = false;
  bool first_ = true;
  bool crank_found_ = false;
  bool cam_found_ = false;
  uint32_t teeth_to_discard_ = 0;
  uint32_t tooth_index_ = 0;
  uint32_t teeth_since_gap_ = 0;
  uint32_t teeth_searched_ = 0;
  uint32_t teeth_since_cam_ = 0;
  uint32_t measured_teeth_ = 0;
  uint32_t measured_gap_ = 0;
  uint32_t cam_edges_ = 0;
  uint32_t cam_counts_[20] = {};
  int32_t first_extra_ = -1, second_extra_ = -1;  // learnt indices of the extra gaps
  uint32_t reason_ = 0;
  double periods_[3] = {};  // newest first
  uint32_t period_count_ = 0;
  float tooth_speed_ = 0.0f;
  float rp_ = 0.0f, rq_ = 0.0f;
  RatioStatistics gaps_, normal_;
};

// The wheel's shape as the teeth show it: a period more than 1.5 times the one after it,
// and not shorter than the one before it, ends a gap.
class WheelProfile {
 public:
  void Tooth(double period_ms);
  uint32_t teeth() const { return teeth_; }  // tooth positions from gap to gap
  uint32_t gap() const { return gap_; }      // missing teeth of the last gap; 100 for an implausible profile
  float speed() const { return speed_; }     // rpm from the gap and the tooth after it

 private:
  double periods_[3] = {};  // newest first
  uint32_t seen_ = 0;
  uint32_t gaps_ = 0;
  uint32_t since_gap_ = 0;
  uint32_t teeth_ = 0, gap_ = 0;
  float speed_ = 0.0f;
};

}  // namespace kordal::acquisition
