#pragma once
// The tooth tracker of the time-to-crank-angle acquisition: fed with the period of every
// crank tooth (and every active camshaft edge), it finds the wheel's gap or the camshaft
// pattern, counts down to TDC, checks each later revolution against the wheel and says, for
// every tooth in sync, which tooth positions the period that just ended covers. Every
// inconsistency is a resync with a numbered reason: tracking stops until Reset.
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

struct TrackerSetup {
  uint32_t resolution = 0;  // tooth positions per revolution, missing teeth included
  uint32_t trigger_type = 0;
  bool camshaft = false;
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
  kInSync,      // `from` and `span` name the tooth positions the period covered
  kResync,      // `reason` says why; tracking stopped
};

struct ToothEvent {
  ToothOutcome outcome = ToothOutcome::kIgnored;
  uint32_t reason = 0;
  uint32_t from = 0;  // tooth position (0 = first at or after TDC) where the period began
  uint32_t span = 1;  // tooth positions it covered (missing teeth + 1 over the gap)
  bool gap = false;   // in sync: the main gap was checked at this tooth
};

class ToothTracker {
 public:
  explicit ToothTracker(const TrackerSetup& setup) : setup_(setup) { Reset(); }

  // The resync reset: searching again from the next tooth.
  void Reset();
  ToothEvent Tooth(double period_ms);
  // An active camshaft edge `ms` after the previous one.
  void CamEdge(double ms);
  // Stops tracking for a reason found outside the tracker (a segment with too many teeth).
  void Resync(uint32_t reason);

  bool tracking() const { return tracking_; }
  bool in_sync() const { return tracking_ && crank_found_ && cam_found_ && teeth_to_discard_ == 0 && !first_; }
  uint32_t tooth_index() const { return tooth_index_; }
  uint32_t teeth_searched() const { return teeth_searched_; }
  uint32_t teeth_since_gap() const { return teeth_since_gap_; }
  uint32_t teeth_to_discard() const { return teeth_to_discard_; }
  uint32_t measured_teeth_per_rev() const { return measured_teeth_; }
  uint32_t measured_gap_teeth() const { return measured_gap_; }
  uint32_t cam_edges() const { return cam_edges_; }
  uint32_t cam_teeth() const { return cam_counts_[0]; }
  uint32_t last_reason() const { return reason_; }
  float tooth_speed() const { return tooth_speed_; }
  const RatioStatistics& gap_statistics() const { return gaps_; }
  const RatioStatistics& normal_statistics() const { return normal_; }

 private:
  ToothEvent Stop(uint32_t reason);
  ToothEvent InSync(float r, float rp, float rq);
  bool InGap(float ratio) const { return setup_.gap.gap_low < ratio && ratio < setup_.gap.gap_high; }

  TrackerSetup setup_;
  bool tracking_ = false;
  bool first_ = true;
  bool crank_found_ = false;
  bool cam_found_ = false;
  uint32_t teeth_to_discard_ = 0;
  uint32_t tooth_index_ = 0;
  uint32_t position_ = 0;  // the true position of the last tooth
  uint32_t teeth_since_gap_ = 0;
  uint32_t teeth_searched_ = 0;
  uint32_t teeth_since_cam_ = 0;
  uint32_t measured_teeth_ = 0;
  uint32_t measured_gap_ = 0;
  uint32_t cam_edges_ = 0;
  uint32_t cam_counts_[20] = {};
  uint32_t reason_ = 0;
  double periods_[3] = {};  // newest first
  uint32_t period_count_ = 0;
  float tooth_speed_ = 0.0f;
  RatioStatistics gaps_, normal_;
};

}  // namespace kordal::acquisition
