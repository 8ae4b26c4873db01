#include "acquisition/tooth_tracker.h"

#include <algorithm>

#include "daq/log_entry.h"

using kordal::daq::LogEntry;

namespace kordal::acquisition {

void ToothTracker::Reset() {
  tracking_ = true;
  first_ = true;
  teeth_to_discard_ = setup_.wheel.teeth_to_tdc;
  tooth_index_ = setup_.wheel.reference_tooth;
  position_ = tooth_index_;
  teeth_since_gap_ = teeth_searched_ = teeth_since_cam_ = 0;
  measured_teeth_ = measured_gap_ = 0;
  cam_edges_ = 0;
  std::fill(std::begin(cam_counts_), std::end(cam_counts_), 0u);
  std::fill(std::begin(periods_), std::end(periods_), 0.0);
  period_count_ = 0;
  if (setup_.camshaft) {
    crank_found_ = true;
    cam_found_ = false;
  } else {
    cam_found_ = true;
    crank_found_ = setup_.gap.missing_teeth == 0;
  }
}

ToothEvent ToothTracker::Stop(uint32_t reason) {
  tracking_ = false;
  reason_ = reason;
  ToothEvent e;
  e.outcome = ToothOutcome::kResync;
  e.reason = reason;
  return e;
}

void ToothTracker::Resync(uint32_t reason) {
  tracking_ = false;
  reason_ = reason;
}

ToothEvent ToothTracker::Tooth(double period_ms) {
  if (!tracking_) return {};
  periods_[2] = periods_[1];
  periods_[1] = periods_[0];
  periods_[0] = period_count_ == 0 ? 0.0 : period_ms;
  ++period_count_;
  ++teeth_since_cam_;
  float r = 0.0f, rp = 0.0f, rq = 0.0f;
  if (teeth_searched_ >= 1 && periods_[0] > 0.0 && periods_[1] > 0.0) {
    r = static_cast<float>(periods_[0] / periods_[1]);
    rp = static_cast<float>(periods_[1] / periods_[0]);
  }
  if (teeth_searched_ >= 2 && periods_[2] > 0.0) rq = static_cast<float>(periods_[1] / periods_[2]);

  const GapWindow& g = setup_.gap;
  const float single = periods_[0] > 0.0 ? static_cast<float>(60000.0 / setup_.resolution / periods_[0]) : 0.0f;
  tooth_speed_ = g.missing_teeth > 0 && r > g.gap_low ? single * static_cast<float>(g.missing_teeth + 1) : single;

  ToothEvent e;
  if (first_) {
    first_ = false;
    e.outcome = ToothOutcome::kFirst;
    return e;
  }
  if (!crank_found_) {
    ++teeth_searched_;
    if (teeth_searched_ >= 3 && InGap(rp) && InGap(rq)) {
      crank_found_ = true;
      teeth_since_gap_ = 0;
      position_ = tooth_index_;
      LogEntry("Found missing tooth after %u teeth.  Discarding %u teeth to get to TDC", teeth_searched_,
               teeth_to_discard_);
      e.outcome = ToothOutcome::kGapFound;
      return e;
    }
    const uint32_t physical = setup_.resolution - g.missing_teeth;
    if (teeth_searched_ > 2 * physical) return Stop(kReasonNoGapWhileSearching);
    e.outcome = ToothOutcome::kSearching;
    return e;
  }
  if (!cam_found_) {
    ++teeth_searched_;
    if (teeth_searched_ > 4 * (setup_.resolution - g.missing_teeth)) {
      LogEntry("Failed to find camshaft pattern in four revs");
      return Stop(kReasonNoCamPattern);
    }
    e.outcome = ToothOutcome::kCamSearch;
    return e;
  }
  if (teeth_to_discard_ >= 1) {
    --teeth_to_discard_;
    ++teeth_since_gap_;
    if (g.missing_teeth > 0 && !(InGap(rp) && InGap(rq)) && r > g.gap_low && rq < g.gap_low)
      teeth_to_discard_ -= std::min(teeth_to_discard_, g.missing_teeth);
    tooth_index_ = (tooth_index_ + 1) % setup_.resolution;
    position_ = tooth_index_;
    e.outcome = ToothOutcome::kDiscarding;
    return e;
  }
  return InSync(r, rp, rq);
}

ToothEvent ToothTracker::InSync(float r, float rp, float rq) {
  (void)r;
  const GapWindow& g = setup_.gap;
  const uint32_t n = setup_.resolution;
  const uint32_t previous = position_;
  ToothEvent e;
  tooth_index_ = (tooth_index_ + 1) % n;
  if (g.missing_teeth > 0) {
    ++teeth_since_gap_;
    if (rp > g.gap_high || rq > g.gap_high) LogEntry("Very high tooth ratio!");
    if (InGap(rp) && InGap(rq)) {
      e.gap = true;
      tooth_index_ = (tooth_index_ + g.missing_teeth) % n;
      measured_gap_ = static_cast<uint32_t>(rp - 0.5f);
      measured_teeth_ = teeth_since_gap_ + measured_gap_;
      teeth_since_gap_ = 0;
      if (measured_teeth_ != n) {
        LogEntry("Resync: %u teeth since last missing tooth (expected %u)", measured_teeth_, n);
        return Stop(kReasonWrongToothCount);
      }
      if (tooth_index_ != setup_.wheel.reference_tooth) {
        LogEntry("Missing tooth in wrong location during sync (found at %u, should be at %u)", tooth_index_,
                 setup_.wheel.reference_tooth);
        return Stop(kReasonGapMisplaced);
      }
      const float m = static_cast<float>(g.missing_teeth);
      gaps_.Add(rp, rq, m + 0.75f, m + 1.25f);
    } else if (teeth_since_gap_ > 2 * n) {
      LogEntry("Failed to find a missing tooth during sync after %u teeth", teeth_since_gap_);
      return Stop(kReasonNoGapInSync);
    } else if (tooth_index_ == setup_.wheel.reference_tooth) {
      LogEntry("Failed to find a missing tooth during sync at tooth %u", tooth_index_);
      return Stop(kReasonGapMissingAtReference);
    } else {
      normal_.Add(rp, rq, 0.75f, 1.25f);
    }
  }
  // The tooth that ends the gap's long period still carries the index before the jump over
  // the missing teeth; it lies that many positions further on.
  position_ = g.missing_teeth > 0 && !e.gap && tooth_index_ == setup_.wheel.gap_end_tooth
                  ? (tooth_index_ + g.missing_teeth) % n
                  : tooth_index_;
  reason_ = 0;
  e.outcome = ToothOutcome::kInSync;
  e.from = previous;
  e.span = (position_ + n - previous) % n;
  if (e.span == 0) e.span = n;
  return e;
}

void ToothTracker::CamEdge(double ms) {
  (void)ms;
  if (!tracking_) return;
  ++cam_edges_;
  if (cam_edges_ == 1) {
    LogEntry("Found first CID edge");
    teeth_since_cam_ = 0;
    return;
  }
  std::copy_backward(std::begin(cam_counts_), std::end(cam_counts_) - 1, std::end(cam_counts_));
  cam_counts_[0] = teeth_since_cam_;
  teeth_since_cam_ = 0;
  if (cam_found_ || !crank_found_) return;
  uint32_t discard = 0;
  if (MatchCamPattern(setup_.trigger_type, cam_counts_, cam_edges_ - 1, setup_.wheel.teeth_to_tdc, setup_.resolution,
                      &discard)) {
    cam_found_ = true;
    teeth_to_discard_ = discard;
    LogEntry("Sync");
  }
}

}  // namespace kordal::acquisition
