#pragma once
// What the Configure Real-Time Analysis dialog holds without its windows: the five kinds of
// live statistics under "Realtime Statistics" with their bits of `realtime_stats`, the limits
// of its two spin controls, and what OK stores in `cycles`, `stats_cycles` and
// `realtime_stats`. OK writes the whole statistics word from the five items. Plain data;
// any thread; no failure paths (out-of-range values are limited, never refused).
#include <cstdint>

#include "dialogs/check_tree.h"

struct DAQStructure;

namespace kordal::dialogs {

inline constexpr uint32_t kRealtimeStatisticKinds = 5;
inline constexpr int kMinimumCycleBuffer = 10;
inline constexpr int kMaximumSpinValue = 100000;
inline constexpr int kMinimumStatisticCycles = 10;

struct RealtimeStatistic {
  const char* label;
  const char* description;
  uint32_t bit;
};
// In tree order: the "(Engine Mean)" kind owns bit 8 and stands before bit 4's.
extern const RealtimeStatistic kRealtimeStatistics[kRealtimeStatisticKinds];

class RealtimeStatisticsModel {
 public:
  RealtimeStatisticsModel();
  const CheckTree& Checks() const { return checks_; }
  int Root() const { return 0; }
  int Item(uint32_t kind) const { return kind < kRealtimeStatisticKinds ? static_cast<int>(kind) + 1 : -1; }

  void ReadMask(uint32_t mask);
  uint32_t Mask() const;
  void Toggle(int item, CheckState state) { checks_.Toggle(item, state); }

 private:
  CheckTree checks_;
};

// The "Statistic Cycles" control: its range and value.
struct StatisticSpin {
  int minimum = kMinimumStatisticCycles;
  int maximum = kMaximumSpinValue;
  int value = 0;
};

// The control as the stored configuration shows it: at most the cycle buffer.
StatisticSpin InitialStatisticSpin(const DAQStructure& daq);
// The control after "Cycle Buffer" became `buffer`; a value outside 1..`max_buffer`
// changes nothing (OK limits it).
StatisticSpin StatisticSpinAfterBuffer(StatisticSpin spin, int buffer, uint32_t max_buffer);
// OK: the buffer (limited to `max_buffer`; 0 or less keeps the stored one), the statistic
// cycles (at most the buffer, else the buffer) and the statistics mask.
void StoreRealtimeChoice(DAQStructure* daq, int buffer, int statistic_cycles, uint32_t mask, uint32_t max_buffer);

}  // namespace kordal::dialogs
