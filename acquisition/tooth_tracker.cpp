/*
 * Follows a toothed crank wheel period by period and keeps the index of the current tooth. After
 * Reset, Tooth passes through the first tooth, a search for the gap or the camshaft pattern where
 * the setup needs one, a discard of teeth up to TDC, and then InSync, which checks gaps against
 * their expected places. CamEdge ends the camshaft search by setting the flag and the discard
 * count that Tooth reads. A failed check stops tracking until Reset. WheelProfile works apart from
 * this and estimates teeth, gap and speed from the periods alone.
 */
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
  teeth_since_gap_ = teeth_searched_ = teeth_since_cam_ = 0;
  measured_teeth_ = measured_gap_ = 0;
  cam_edges_ = 0;
  first_extra_ = second_extra_ = -1;
  std::fill(std::begin(cam_counts_), std::end(cam_counts_), 0u);
  std::fill(std::begin(periods_), std::end(periods_), 0.0);
  period_count_ = 0;
  tooth_speed_ = rp_ = rq_ = 0.0f;
  // With a camshaft the gap search is skipped, because the matched pattern supplies the discard
  // count later. Without one, only a wheel with missing teeth has anything to search for.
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
  e.marker = static_cast<int32_t>(reason);
  return e;
}

// Ends tracking for a reason of the caller's own. Unlike Stop it yields no event, and later teeth
// return a default ToothEvent.
void ToothTracker::Resync(uint32_t reason) {
  tracking_ = false;
  reason_ = reason;
}

ToothEvent ToothTracker::Tooth(double period_ms) {
  if (!tracking_) return {};
  periods_[2] = periods_[1];
  periods_[1] = periods_[0];
  // The first tooth has no predecessor, so its period is stored as 0 and the ratio guards below
  // skip it.
  periods_[0] = period_count_ == 0 ? 0.0 : period_ms;
  ++period_count_;
  ++teeth_since_cam_;
  // Ratios only once the search has seen the periods they need; a wheel that needs no search
  // never forms them.
  float r = 0.0f, rp = 0.0f, rq = 0.0f;
  if (teeth_searched_ >= 1 && periods_[0] > 0.0 && periods_[1] > 0.0) {
    r = static_cast<float>(periods_[0] / periods_[1]);
    rp = static_cast<float>(periods_[1] / periods_[0]);
  }
  if (teeth_searched_ >= 2 && periods_[2] > 0.0) rq = static_cast<float>(periods_[1] / periods_[2]);
  rp_ = rp;
  rq_ = rq;

  const GapWindow& g = setup_.gap;
  // With 60 positions and 1 ms per tooth this is 60000 / 60 / 1 = 1000 rpm. A 3 ms period across
  // two missing teeth gives 333, which the factor 3 brings back to 1000.
  const float single = periods_[0] > 0.0 ? static_cast<float>(60000.0 / setup_.resolution / periods_[0]) : 0.0f;
  if (g.missing_teeth > 0 && r > g.gap_low)
    tooth_speed_ = single * static_cast<float>(g.missing_teeth + 1);
  else if (first_extra_ >= 0 && r > g.extra_low)
    tooth_speed_ = single * (setup_.extra_double_gaps ? 3.0f : 2.0f);
  else
    tooth_speed_ = single;

  ToothEvent e;
  if (first_) {
    first_ = false;
    e.outcome = ToothOutcome::kFirst;
    e.marker = kMarkFirst;
    return e;
  }
  if (!crank_found_) {
    ++teeth_searched_;
    // The long period is the middle one of three, so the gap is recognised one tooth after it
    // ended, at the fourth tooth at the earliest.
    if (teeth_searched_ >= 3 && InGap(rp) && InGap(rq)) {
      crank_found_ = true;
      teeth_since_gap_ = 0;
      LogEntry("Found missing tooth after %u teeth.  Discarding %u teeth to get to TDC", teeth_searched_,
               teeth_to_discard_);
      e.outcome = ToothOutcome::kGapFound;
      e.marker = kMarkGapFound;
      return e;
    }
    // Two revolutions of the teeth actually present: for 60 positions with 2 missing, the 117th
    // searched tooth gives up.
    if (teeth_searched_ > 2 * (setup_.resolution - g.missing_teeth)) return Stop(kReasonNoGapWhileSearching);
    e.outcome = ToothOutcome::kSearching;
    e.marker = kMarkSearching;
    return e;
  }
  if (!cam_found_) {
    ++teeth_searched_;
    if (teeth_searched_ > 4 * (setup_.resolution - g.missing_teeth)) {
      LogEntry("Failed to find camshaft pattern in four revs");
      return Stop(kReasonNoCamPattern);
    }
    e.outcome = ToothOutcome::kCamSearch;
    e.marker = kMarkCamSearch;
    return e;
  }
  if (teeth_to_discard_ >= 1) return Discard(r);
  return InSync(r);
}

// Needs at least one tooth left to discard, since the unsigned count is decremented at once.
ToothEvent ToothTracker::Discard(float r) {
  const GapWindow& g = setup_.gap;
  ToothEvent e;
  e.outcome = ToothOutcome::kDiscarding;
  e.marker = kMarkDiscarded;
  --teeth_to_discard_;
  ++teeth_since_gap_;
  if (g.missing_teeth > 0) {
    const bool extra_wheel = setup_.extra_single_gap || setup_.extra_double_gaps;
    if (InGap(rp_) && InGap(rq_)) {
      e.marker = kMarkDiscardGap;
    } else if (r > g.gap_low && rq_ < g.gap_low) {
      // The period spans the gap: its missing teeth need not be waited for.
      teeth_to_discard_ -= std::min(teeth_to_discard_, g.missing_teeth);
      e.marker = kMarkDiscardSpan;
    } else if (extra_wheel) {
      if (rp_ > g.extra_low && rq_ > g.extra_low) e.marker = kMarkDiscardExtraGap;
      if (r > g.extra_low && rq_ < g.extra_low) {
        // std::min keeps the unsigned count from wrapping below zero. The index moves two
        // positions in all, here and at the end of the method.
        teeth_to_discard_ -= std::min(teeth_to_discard_, 1u);
        ++teeth_since_gap_;
        tooth_index_ = (tooth_index_ + 1) % setup_.resolution;
        e.marker = kMarkDiscardExtraSpan;
      }
    }
  }
  tooth_index_ = (tooth_index_ + 1) % setup_.resolution;
  return e;
}

ToothEvent ToothTracker::InSync(float r) {
  const GapWindow& g = setup_.gap;
  const uint32_t n = setup_.resolution;
  const float rp = rp_, rq = rq_;
  ToothEvent e;
  e.marker = kMarkInSync;
  uint32_t advance = 1;
  uint32_t positions = 1;
  uint32_t since_gap_extra = 0;
  const auto index = static_cast<int32_t>(tooth_index_);
  if (setup_.extra_single_gap && g.extra_low < r && r < g.extra_high && rq < g.extra_low) {
    // The period spans the extra one-tooth gap.
    if (first_extra_ < 0) {
      first_extra_ = index;
      e.marker = kMarkExtraGapLearnt;
    } else if (index == first_extra_) {
      e.marker = kMarkExtraGap;
    } else {
      return Stop(kReasonExtraGapMisplaced);
    }
    advance = 2;
    positions = g.missing_teeth > 0 ? g.missing_teeth : 1;
    since_gap_extra = 1;
  } else if (setup_.extra_double_gaps && InGap(r) && rq < g.gap_low &&
             (tooth_index_ + 1) % n != setup_.wheel.gap_end_tooth) {
    // The main gap shows the same ratios, so the position test above keeps it out of this branch.
    // The second gap follows directly: from index 20 the first one ends at 23, and the next tooth
    // must show the second from there.
    if (first_extra_ < 0) {
      first_extra_ = index;
      second_extra_ = static_cast<int32_t>((tooth_index_ + 3) % n);
      LogEntry("Found first extra missing tooth at %u, setting second to %u", tooth_index_,
               static_cast<uint32_t>(second_extra_));
    } else if (index != first_extra_) {
      LogEntry("Found first missing tooth in wrong location");
      return Stop(kReasonFirstExtraGapMisplaced);
    }
    advance = 3;
    positions = g.missing_teeth + 1;
    since_gap_extra = 1;
  } else if (setup_.extra_double_gaps && rp < g.gap_low && g.gap_low < rq) {
    // The previous period was long and this one is about as long, so no short period separates the
    // two gaps.
    if (second_extra_ < 0) {
      LogEntry("Found second missing tooth without finding first");
      return Stop(kReasonSecondExtraGapWithoutFirst);
    }
    if (index != second_extra_) {
      return Stop(kReasonSecondExtraGapMisplaced);
    }
    advance = 3;
    positions = g.missing_teeth + 1;
    since_gap_extra = 1;
  }
  tooth_index_ = (tooth_index_ + advance) % n;
  teeth_since_gap_ += since_gap_extra;
  if (g.missing_teeth > 0) {
    ++teeth_since_gap_;
    if (rp > g.gap_high || rq > g.gap_high) LogEntry("Very high tooth ratio!");
    if (InGap(rp) && InGap(rq)) {
      // The previous period was the main gap: this tooth follows the one that ended it.
      e.gap = true;
      // The index has lagged by the missing teeth since the gap ended; it catches up only now that
      // a shorter period has confirmed the gap.
      tooth_index_ = (tooth_index_ + g.missing_teeth) % n;
      advance += g.missing_teeth;
      // Taking off 0.5 before truncation rounds rp - 1 to the nearest whole number: 2.9 gives 2.
      // With 58 teeth counted since the last gap the sum is 60.
      measured_gap_ = static_cast<uint32_t>(rp - 0.5f);
      measured_teeth_ = teeth_since_gap_ + measured_gap_;
      if (measured_teeth_ != n) {
        LogEntry("Resync: %u teeth since last missing tooth (expected %u)", measured_teeth_, n);
        return Stop(kReasonWrongToothCount);
      }
      e.marker = kMarkGap;
      teeth_since_gap_ = 0;
      if (tooth_index_ != setup_.wheel.reference_tooth) {
        LogEntry("Missing tooth in wrong location during sync (found at %u, should be at %u)", tooth_index_,
                 setup_.wheel.reference_tooth);
        return Stop(kReasonGapMisplaced);
      }
      const float m = static_cast<float>(g.missing_teeth);
      gaps_.Add(rp, rq, m + 0.75f, m + 1.25f);
    } else if (teeth_since_gap_ > 2 * n) {
      // On a plain wheel the index comes round to the reference tooth after one revolution,
      // so the check below fires first; only extra gaps that carry the index past the
      // reference tooth leave this one to notice a lost gap.
      LogEntry("Failed to find a missing tooth during sync after %u teeth", teeth_since_gap_);
      return Stop(kReasonNoGapInSync);
    } else if (tooth_index_ == setup_.wheel.reference_tooth) {
      // In sync the index reaches the reference tooth through the gap branch above; arriving here
      // means the ratios showed no gap.
      LogEntry("Failed to find a missing tooth during sync at tooth %u", tooth_index_);
      return Stop(kReasonGapMissingAtReference);
    } else {
      normal_.Add(rp, rq, 0.75f, 1.25f);
    }
    // The period that ends the gap's long period covers its missing positions too.
    if (!e.gap && tooth_index_ == setup_.wheel.gap_end_tooth && positions == 1) positions = g.missing_teeth + 1;
  }
  // Reached only when no check has stopped tracking. At the tooth that ends a two-tooth gap
  // positions is 3 and advance 1; at the next tooth positions is 1 and advance 3.
  reason_ = 0;
  e.outcome = ToothOutcome::kInSync;
  e.index = tooth_index_;
  e.positions = positions;
  e.advance = advance;
  return e;
}

// Teeth are counted between edges, so edges and teeth must be fed in the order they occur. The
// first edge only starts the count.
void ToothTracker::CamEdge() {
  if (!tracking_) return;
  ++cam_edges_;
  if (cam_edges_ == 1) {
    LogEntry("Found first CID edge");
    teeth_since_cam_ = 0;
    return;
  }
  // The ranges overlap, so the shift runs from the end; the newest count goes first.
  std::copy_backward(std::begin(cam_counts_), std::end(cam_counts_) - 1, std::end(cam_counts_));
  cam_counts_[0] = teeth_since_cam_;
  teeth_since_cam_ = 0;
  if (cam_found_ || !crank_found_) return;
  uint32_t discard = 0;
  // The number of complete counts is one less than the number of edges. Without a match the search
  // goes on until Tooth reaches its limit.
  if (MatchCamPattern(setup_.trigger_type, cam_counts_, cam_edges_ - 1, setup_.wheel.teeth_to_tdc, setup_.resolution,
                      &discard)) {
    cam_found_ = true;
    teeth_to_discard_ = discard;
    LogEntry("Sync");
  }
}

void WheelProfile::Tooth(double period_ms) {
  periods_[2] = periods_[1];
  periods_[1] = periods_[0];
  periods_[0] = period_ms;
  ++since_gap_;
  if (++seen_ < 3 || periods_[0] <= 0.0 || periods_[2] <= 0.0) return;
  const double rp = periods_[1] / periods_[0], rq = periods_[1] / periods_[2];
  if (rp > 1.5 && rq >= 1.0 && rp < 5.0) {
    // Results appear from the fourth gap on, so the first, partial stretch never enters them.
    if (++gaps_ >= 4) {
      // With 1 ms periods around a 3 ms gap, gap_ is 2; a since_gap_ of 59 then gives 58 + 2 = 60
      // teeth and a speed of 1000 rpm.
      gap_ = static_cast<uint32_t>(rp - 0.5);
      // The tooth after the gap is counted in the next stretch.
      teeth_ = since_gap_ - 1 + gap_;
      speed_ = teeth_ > 0 ? static_cast<float>(2.0 / (periods_[0] + periods_[2]) / teeth_ * 1000.0 * 60.0) : 0.0f;
    }
    since_gap_ = 1;
  } else if (rp > 1.5 && rq < 1.0) {
    // Periods such as 4, 2 and 1 ms end up here: the middle one is long against the next but not
    // against the one before, so it is no lone gap and earlier results are withdrawn.
    teeth_ = 0;
    gap_ = 100;
    speed_ = 0.0f;
  }
}

}  // namespace kordal::acquisition
