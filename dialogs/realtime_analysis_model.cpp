#include "dialogs/realtime_analysis_model.h"

#include <algorithm>

#include "daq/daq_structure.h"

namespace kordal::dialogs {

const RealtimeStatistic kRealtimeStatistics[kRealtimeStatisticKinds] = {
    {"Cylinder Stats", "Mean, Min, Max, Range, Std Dev, CoV, LNV, Kurtosis, Skewness", STATS_CYLINDER},
    {"Cycle Stats", "Sum, Mean, Min, Max, Range, Std Dev, CoV, LNV, Kurtosis, Skewness", STATS_CYCLE},
    // The two engine kinds by their labels too: a tree too narrow for the descriptions shows
    // two rows of one name otherwise.
    {"Engine Stats (Engine Mean)", "Mean, Min, Max, Range, Std Dev, CoV, LNV, Kurtosis, Skewness (Engine Mean)",
     STATS_ENGINE_MEAN},
    {"Engine Stats (Cylinder Mean)", "Std Dev, CoV, LNV, Kurtosis, Skewness (Cylinder Mean)",
     STATS_ENGINE_CYLINDER_MEANS},
    {"Crank Angle Stats", "Mean, Min, Max, Std Dev", STATS_CRANK_ANGLE},
};

RealtimeStatisticsModel::RealtimeStatisticsModel() {
  const int root = checks_.Append(CheckTree::kNone);
  for (uint32_t kind = 0; kind < kRealtimeStatisticKinds; ++kind) checks_.Append(root);
}

void RealtimeStatisticsModel::ReadMask(uint32_t mask) {
  for (uint32_t kind = 0; kind < kRealtimeStatisticKinds; ++kind)
    checks_.Set(Item(kind), (mask & kRealtimeStatistics[kind].bit) ? CheckState::kChecked : CheckState::kUnchecked);
  checks_.RecomputeAncestors(Item(0));
}

uint32_t RealtimeStatisticsModel::Mask() const {
  uint32_t mask = 0;
  for (uint32_t kind = 0; kind < kRealtimeStatisticKinds; ++kind)
    if (checks_.State(Item(kind)) == CheckState::kChecked) mask |= kRealtimeStatistics[kind].bit;
  return mask;
}

StatisticSpin InitialStatisticSpin(const DAQStructure& daq) {
  const int buffer = static_cast<int>(std::min<uint32_t>(daq.cycles, kMaximumSpinValue));
  StatisticSpin spin;
  spin.maximum = buffer;
  spin.value = static_cast<int>(std::min<uint32_t>(daq.stats_cycles, static_cast<uint32_t>(buffer)));
  return spin;
}

StatisticSpin StatisticSpinAfterBuffer(StatisticSpin spin, int buffer, uint32_t max_buffer) {
  if (buffer <= 0 || static_cast<uint32_t>(buffer) > max_buffer) return spin;
  spin.maximum = buffer;
  spin.value = std::min(spin.value, buffer);
  return spin;
}

void StoreRealtimeChoice(DAQStructure* daq, int buffer, int statistic_cycles, uint32_t mask, uint32_t max_buffer) {
  if (!daq) return;
  if (buffer > 0) daq->cycles = std::min(static_cast<uint32_t>(buffer), max_buffer);
  daq->stats_cycles = statistic_cycles > 0 && static_cast<uint32_t>(statistic_cycles) <= daq->cycles
                          ? static_cast<uint32_t>(statistic_cycles)
                          : daq->cycles;
  daq->realtime_stats = mask;
}

}  // namespace kordal::dialogs
