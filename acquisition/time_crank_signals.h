#pragma once
// Signal conditioning of the time-to-crank-angle acquisition, sample by sample: the Schmitt
// trigger that turns an analogue crank or camshaft sensor into levels (0 low, 5 high), with
// thresholds that may follow the signal's swing, and the crank edge filter that refuses edges
// that come sooner than the wheel's recent half periods allow. Both keep their state across
// read blocks. Plain state machines of the acquisition thread; no allocation.
#include <cstdint>

namespace kordal::acquisition {

inline constexpr uint8_t kLevelLow = 0;
inline constexpr uint8_t kLevelHigh = 5;
inline constexpr uint8_t kLevelRejectedRising = 1;
inline constexpr uint8_t kLevelRejectedFalling = 4;

struct SchmittTrigger {
  double upper = 0.1, lower = -0.1;                  // the thresholds now
  double default_upper = 0.1, default_lower = -0.1;  // where a flat block sends them back
  bool adaptive = false;
  uint8_t level = kLevelLow;
  double maximum = 0.1, minimum = -0.1;  // the swing seen since the last edge (adaptive)

  void SetDefaults(double up, double low) {
    upper = default_upper = up;
    lower = default_lower = low;
  }
  // The running extremes restart from the thresholds at each block.
  void BeginBlock() {
    maximum = upper;
    minimum = lower;
  }
  uint8_t Feed(double value);
  // Re-centres adaptive thresholds on a block's swing (40 % and 60 % of it); a swing of 0.1 or
  // less sends them back to the defaults. True when they were re-centred on the swing.
  bool Recentre(double block_minimum, double block_maximum);
};

enum class EdgeResult { kNone, kRising, kFalling, kRejectedRising, kRejectedFalling };

class CrankEdgeFilter {
 public:
  // `glitch_samples` is the shortest half period ever accepted; `plausibility` the factor on
  // the shortest of the last three half periods of a kind below which the next one is refused.
  void Configure(bool enabled, uint32_t glitch_samples, float plausibility);
  void Reset(bool high);
  // The first edge of each block is accepted whatever the previous block left.
  void BeginBlock() { accepted_in_block_ = false; }
  // The level (0 .. 5) of the sample at absolute sample number `at`.
  EdgeResult Feed(uint8_t level, uint64_t at);
  bool high() const { return high_; }
  uint32_t rejected_rising() const { return rejected_[1]; }
  uint32_t rejected_falling() const { return rejected_[0]; }
  void ClearRejected() { rejected_[0] = rejected_[1] = 0; }
  uint32_t window(bool high_half) const { return window_[high_half ? 1 : 0]; }

 private:
  bool enabled_ = false;
  uint32_t glitch_ = 0;
  float plausibility_ = 0.0f;
  bool high_ = false;
  bool accepted_in_block_ = false;
  bool seen_[2] = {false, false};  // an edge into the low / high state seen
  uint64_t last_[2] = {0, 0};      // sample of the last edge into the low / high state
  uint32_t lengths_[2][3] = {};    // the last three low / high half periods, newest first
  uint32_t window_[2] = {};        // shortest next low / high half period
  uint64_t earliest_ = 0;          // earliest sample of the next edge
  uint32_t rejected_[2] = {};      // refused falling / rising edges
};

}  // namespace kordal::acquisition
