/*
 * Combines the results of each group's members one analysis type at a time. For each type, the
 * members that have computed it are gathered, and the abscissa kind of the first one's result
 * sends them to the cycle-value path or to the crank-angle path. Both paths check bounds, collect
 * pointers and lengths into a member list and hand it to a statistics routine, with the group's
 * own arrays as the destination.
 */
#include "analysis/group_statistics.h"

#include <vector>

#include "analysis/abscissa.h"
#include "analysis/analysis_collection.h"
#include "analysis/analysis_settings.h"
#include "analysis/analysis_type_ids.h"
#include "analysis/statistics.h"

namespace {

// The members' configurations whose state for `type` reaches `minimum_state`, in member
// order; empty unless the first member's does.
std::vector<AnalysisConfig*> contributing_members(AnalysisCollection* collection, const StatisticsGroup& group,
                                                  uint32_t type, uint8_t minimum_state) {
  std::vector<AnalysisConfig*> members;
  for (uint32_t m = 0; m < group.number_of_members; ++m) {
    // The tests run from the outside in: type is compared with number_of_types before
    // requested[type] is read, so a member with fewer types than the group is passed over.
    AnalysisConfig* config = Find_AnalysisConfig(collection, group.members[m]);
    const bool computed = config && config->requested && config->results && type < config->number_of_types &&
                          config->requested[type] >= minimum_state;
    // The first member's abscissa steers everything that follows, so without it the type is
    // dropped. With a minimum of 1, states 1, 0, 1 give the first and third members, while 0, 1, 1
    // give none.
    if (m == 0 && !computed) return {};
    if (computed) members.push_back(config);
  }
  return members;
}

void cycle_value_statistics(StatisticsGroup& group, uint32_t type, const std::vector<AnalysisConfig*>& configs,
                            uint32_t cycle, uint32_t window, uint32_t flags, int stats_type) {
  if (cycle >= group.series_length) return;
  std::vector<GroupMember> members;
  members.reserve(configs.size());
  // One unfit member ends the calculation for this type, so the group's records stay as they were
  // and are not combined from fewer members.
  for (AnalysisConfig* config : configs) {
    // A member must hold the cycle and the whole window, or it would be read past its end.
    if (!config->results[type].data || !config->cycle_statistics || cycle >= config->cycles || window > config->cycles)
      return;
    members.push_back({config->results[type].data, &config->cycle_statistics[type]});
  }
  // Each array is tested before it is indexed: a null array offset by a type above 0 would give a
  // pointer that no longer compares equal to null.
  const GroupTypeStatistics records{group.member_statistics ? &group.member_statistics[type] : nullptr,
                                    group.mean_statistics ? &group.mean_statistics[type] : nullptr,
                                    group.within_statistics ? &group.within_statistics[type] : nullptr,
                                    group.pooled_statistics ? &group.pooled_statistics[type] : nullptr,
                                    group.cycle_series ? &group.cycle_series[type] : nullptr,
                                    group.moments ? &group.moments[type] : nullptr};
  Calculate_Group_Cycle_Statistics(records, members.data(), static_cast<uint32_t>(members.size()), cycle, window, flags,
                                   stats_type);
}

void crank_angle_statistics(StatisticsGroup& group, uint32_t type, const std::vector<AnalysisConfig*>& configs,
                            uint32_t crank_resolution, uint32_t number_of_strokes) {
  if (!group.trace_statistics || !group.trace_lengths) return;
  const Abscissa& first = configs.front()->results[type].abscissa;
  if (!first.sample_theta_index) return;
  // The smaller length wins, which keeps the first member's sample list and the group's trace both
  // within their bounds.
  const uint32_t samples = std::min(Get_Abscissa_Sample_Count(&first), group.trace_lengths[type]);
  // Every crank-angle lookup covers at least two engine cycles.
  const uint32_t theta_length = 2 * Group_Samples_Per_Cycle(crank_resolution, number_of_strokes);
  std::vector<GroupTraceMember> members;
  members.reserve(configs.size());
  for (AnalysisConfig* config : configs) {
    // A member without per-sample statistics stays in the list with a null pointer, so the count
    // still equals that of the contributing members.
    const bool has_statistics =
        config->statistics_arrays && config->statistics_lengths && config->statistics_lengths[type] > 0;
    const ChannelData& result = config->results[type];
    members.push_back({has_statistics ? &config->statistics_arrays[type] : nullptr, result.abscissa.theta_sample,
                       theta_length, result.tdc_offset});
  }
  Calculate_Group_Trace_Statistics(&group.trace_statistics[type], first.sample_theta_index, samples, members.data(),
                                   static_cast<uint32_t>(members.size()), crank_resolution, number_of_strokes);
}

}  // namespace

uint32_t Calculate_Group_Statistics(AnalysisCollection* collection, uint32_t cycle, uint32_t window, uint32_t flags,
                                    uint8_t minimum_state, uint32_t crank_resolution, uint32_t number_of_strokes,
                                    int stats_type) {
  // Worked out ahead of the argument checks because the early return delivers it too.
  const uint32_t samples_per_cycle = Group_Samples_Per_Cycle(crank_resolution, number_of_strokes);
  if (!collection || window == 0 || crank_resolution == 0 || (number_of_strokes != 2 && number_of_strokes != 4))
    return samples_per_cycle;
  for (uint32_t g = 0; g < collection->number_of_groups && collection->groups; ++g) {
    StatisticsGroup& group = collection->groups[g];
    if (group.number_of_members == 0 || !group.members) continue;
    for (uint32_t type = 0; type < group.number_of_types; ++type) {
      if (type == AnalysisType::ANGULAR_TORQUE_SUM) continue;
      const std::vector<AnalysisConfig*> members = contributing_members(collection, group, type, minimum_state);
      if (members.empty()) continue;
      switch (members.front()->results[type].abscissa.type) {
        case ABSCISSA_CYCLE: cycle_value_statistics(group, type, members, cycle, window, flags, stats_type); break;
        case ABSCISSA_CRANKANGLE:
          if (flags & kGroupMemberStatistics)
            crank_angle_statistics(group, type, members, crank_resolution, number_of_strokes);
          break;
        default: break;  // other kinds are not combined
      }
    }
  }
  return samples_per_cycle;
}
