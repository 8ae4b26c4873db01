#include "realtime/sliding_window.h"

#include <algorithm>
#include <cfloat>

namespace kordal::realtime {

bool SlidingWindow::Update(const float* values, uint32_t first, uint32_t last, uint32_t ring) {
  if (values == nullptr || ring == 0 || last < first || last - first >= ring || first >= 2 * ring) return false;
  const uint32_t count = last - first + 1;
  const uint32_t first_slot = first % ring;
  if (ring != ring_) {
    kept_.assign(ring, 0.0f);
    ring_ = ring;
    count_ = 0;
  }
  const uint32_t last_slot = (first_slot + count - 1) % ring;
  const uint32_t previous_last = count_ == 0 ? ring : (first_slot_ + count_ - 1) % ring;
  const bool grew = count == count_ + 1 && first_slot == first_slot_;
  const bool slid = count == count_ && first_slot == (first_slot_ + 1) % ring;
  if (count_ == 0 || moves_ >= count_ || last_slot != (previous_last + 1) % ring || !(grew || slid)) {
    Rebuild(values, first_slot, count);
    return true;
  }
  bool search = false;
  if (slid) {
    const float leaving = kept_[first_slot_];
    Remove(leaving);
    search = !(leaving > minimum_ && leaving < maximum_);
  }
  first_slot_ = first_slot;
  kept_[last_slot] = values[last_slot];
  Add(values[last_slot]);
  if (search) SearchExtremes();
  ++moves_;
  return true;
}

void SlidingWindow::CentralSums(double centre, double* s2, double* s3, double* s4) const {
  const double n = count_, d = centre - reference_;
  const double u1 = sums_[0], u2 = sums_[1], u3 = sums_[2], u4 = sums_[3];
  const double d2 = d * d;
  *s2 = std::max(0.0, u2 - 2 * d * u1 + n * d2);
  *s3 = u3 - 3 * d * u2 + 3 * d2 * u1 - n * d2 * d;
  *s4 = std::max(0.0, u4 - 4 * d * u3 + 6 * d2 * u2 - 4 * d2 * d * u1 + n * d2 * d2);
}

void SlidingWindow::Rebuild(const float* values, uint32_t first_slot, uint32_t count) {
  first_slot_ = first_slot;
  count_ = 0;
  moves_ = 0;
  reference_ = values[first_slot];
  std::fill(std::begin(sums_), std::end(sums_), 0.0);
  minimum_ = FLT_MAX;
  maximum_ = -FLT_MAX;
  for (uint32_t k = 0; k < count; ++k) {
    const uint32_t slot = (first_slot + k) % ring_;
    kept_[slot] = values[slot];
    Add(values[slot]);
  }
}

void SlidingWindow::Add(float value) {
  const double d = value - reference_, d2 = d * d;
  sums_[0] += d;
  sums_[1] += d2;
  sums_[2] += d2 * d;
  sums_[3] += d2 * d2;
  minimum_ = std::min(minimum_, value);
  maximum_ = std::max(maximum_, value);
  ++count_;
}

void SlidingWindow::Remove(float value) {
  const double d = value - reference_, d2 = d * d;
  sums_[0] -= d;
  sums_[1] -= d2;
  sums_[2] -= d2 * d;
  sums_[3] -= d2 * d2;
  --count_;
}

void SlidingWindow::SearchExtremes() {
  minimum_ = FLT_MAX;
  maximum_ = -FLT_MAX;
  for (uint32_t k = 0; k < count_; ++k) {
    const float v = kept_[(first_slot_ + k) % ring_];
    minimum_ = std::min(minimum_, v);
    maximum_ = std::max(maximum_, v);
  }
}

}  // namespace kordal::realtime
