#pragma once
// Statistics across the members of each statistics group (the cylinders) for one cycle.
#include <cstdint>

struct AnalysisCollection;

// Fills every group's statistics of cycle `cycle` from the members' results whose state
// is at least `minimum_state`: cycle-value results combine the members' values (flags
// kGroupMemberStatistics, kGroupWithinStatistics, kGroupPooledStatistics over the first
// `window` cycles), crank-angle results the members' per-sample statistics at the same
// angle from their own firing TDC (flag kGroupMemberStatistics). The angular torque sum is
// already a whole-engine result and is skipped. Returns the samples per engine cycle; does
// nothing else for a null collection, window 0, resolution 0 or strokes other than 2 and 4.
uint32_t Calculate_Group_Statistics(AnalysisCollection* collection, uint32_t cycle, uint32_t window, uint32_t flags,
                                    uint8_t minimum_state, uint32_t crank_resolution, uint32_t number_of_strokes,
                                    int stats_type);
