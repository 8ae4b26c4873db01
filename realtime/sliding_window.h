#pragma once
// Sums of one series of the cycle ring (one value per ring slot) over a window that moves on
// a cycle at a time, as the statistics thread's windows do: a window one cycle on from the
// last costs the cycle that enters and the one that leaves, anything else the whole window.
//
// The values are kept as they entered, so a slot an analysis thread rewrites a lap on leaves
// with the value it entered with. The power sums are of the values less a reference (the
// window's oldest value when they were last rebuilt), in double precision, and they are
// rebuilt once per window length of moves, which bounds the rounding they gather. The
// minimum and maximum are searched again only when the one leaving was the extreme.
#include <cstdint>
#include <vector>

namespace kordal::realtime {

class SlidingWindow {
 public:
  // Brings the window to the slots `first` (a position of R or more names slot position - R)
  // to `last` of `values`, whose ring has `ring` slots. False, changing nothing, for a window
  // the ring cannot hold.
  bool Update(const float* values, uint32_t first, uint32_t last, uint32_t ring);

  uint32_t count() const { return count_; }
  double Sum() const { return reference_ * count_ + sums_[0]; }
  float Minimum() const { return minimum_; }
  float Maximum() const { return maximum_; }

  // Sums of the second, third and fourth powers of the values' deviations from `centre`.
  void CentralSums(double centre, double* s2, double* s3, double* s4) const;

 private:
  void Rebuild(const float* values, uint32_t first_slot, uint32_t count);
  void Add(float value);
  void Remove(float value);
  void SearchExtremes();

  std::vector<float> kept_;  // by ring slot, the values as they entered
  uint32_t ring_ = 0;
  uint32_t first_slot_ = 0;
  uint32_t count_ = 0;
  uint32_t moves_ = 0;  // since the last rebuild
  double reference_ = 0.0;
  double sums_[4] = {};  // of (value - reference)^1..4
  float minimum_ = 0.0f;
  float maximum_ = 0.0f;
};

}  // namespace kordal::realtime
