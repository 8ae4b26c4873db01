/*
 * Turns sensor samples into levels, and levels into accepted crank edges, with state carried from
 * sample to sample. In adaptive mode the trigger derives each threshold from the extremes of
 * recent swings, and Recentre can replace both from a block's extremes. The filter learns how
 * short the low and high halves run and refuses an edge that comes before the current window has
 * passed. Reset fills the windows from the glitch length, so Configure has to come first.
 */
#include "acquisition/time_crank_signals.h"

#include <algorithm>

namespace kordal::acquisition {

uint8_t SchmittTrigger::Feed(double value) {
  if (!adaptive) {
    if (value > upper)
      level = kLevelHigh;
    else if (value < lower)
      level = kLevelLow;
    return level;
  }
  if (level == kLevelLow) {
    if (value > upper) {
      level = kLevelHigh;
      // With a minimum of 0 and an earlier maximum of 10 the falling threshold becomes 4; maximum
      // may restart only after that.
      lower = 0.6 * minimum + 0.4 * maximum;
      maximum = value;
    } else if (value < lower) {
      minimum = std::min(minimum, value);
    }
  } else {
    if (value < lower) {
      level = kLevelLow;
      upper = 0.4 * minimum + 0.6 * maximum;
      minimum = value;
    } else if (value > upper) {
      maximum = std::max(maximum, value);
    }
  }
  return level;
}

bool SchmittTrigger::Recentre(double block_minimum, double block_maximum) {
  if (!adaptive) return false;
  const double swing = block_maximum - block_minimum;
  if (swing > 0.1) {
    upper = block_minimum + 0.6 * swing;
    lower = block_minimum + 0.4 * swing;
    return true;
  }
  upper = default_upper;
  lower = default_lower;
  return false;
}

void CrankEdgeFilter::Configure(bool enabled, uint32_t glitch_samples, float plausibility) {
  enabled_ = enabled;
  glitch_ = glitch_samples;
  plausibility_ = plausibility;
}

void CrankEdgeFilter::Reset(bool high) {
  high_ = high;
  accepted_in_block_ = false;
  seen_[0] = seen_[1] = false;
  std::fill(&lengths_[0][0], &lengths_[0][0] + 6, 0u);
  window_[0] = window_[1] = glitch_;
  earliest_ = 0;
}

EdgeResult CrankEdgeFilter::Feed(uint8_t level, uint64_t at) {
  const bool rising = !high_ && level >= 4;
  const bool falling = high_ && level < 2;
  if (!rising && !falling) return EdgeResult::kNone;
  if (enabled_ && accepted_in_block_ && at < earliest_) {
    // high_ stays unchanged, so a level that holds is tried again with the next sample.
    ++rejected_[rising ? 1 : 0];
    return rising ? EdgeResult::kRejectedRising : EdgeResult::kRejectedFalling;
  }
  // The half period that ends here is of the state being left.
  const int ended = rising ? 0 : 1;
  const int begun = 1 - ended;
  if (enabled_ && seen_[ended]) {
    const uint64_t length = at - last_[ended];
    uint32_t* l = lengths_[ended];
    l[2] = l[1];
    l[1] = l[0];
    l[0] = static_cast<uint32_t>(std::min<uint64_t>(length, UINT32_MAX));
    // Unfilled lengths are 0, so glitch_ rules until three are known; then 100, 90 and 110 at 0.5
    // give 45, unless glitch_ is larger.
    const uint32_t shortest = std::min({l[0], l[1], l[2]});
    window_[ended] = std::max(glitch_, static_cast<uint32_t>(static_cast<float>(shortest) * plausibility_));
  }
  earliest_ = at + window_[begun];
  seen_[begun] = true;
  last_[begun] = at;
  high_ = rising;
  accepted_in_block_ = true;
  return rising ? EdgeResult::kRising : EdgeResult::kFalling;
}

}  // namespace kordal::acquisition
