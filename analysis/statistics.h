#pragma once
// Statistics, fits, scans and sorts shared by the analysis library. Single precision at
// the interfaces; sums of powers are accumulated in double so that the spread of large,
// nearly constant values (pressures, angles) survives.
#include <cstdint>
#include <vector>

#include "analysis/cycle_statistics.h"

// stats_type (StatsType): STATS_PERCENT gives lnv and cov in percent, any other value ratios.

// Sort order that gives a descending permutation; any other value gives ascending.
inline constexpr int kSortDescending = 2;

// Parts of the group statistics (flags of Calculate_Group_Cycle_Statistics).
inline constexpr uint32_t kGroupMemberStatistics = 2;  // across members, and over the cycle series
inline constexpr uint32_t kGroupWithinStatistics = 4;  // spread of each member about its own mean
inline constexpr uint32_t kGroupPooledStatistics = 8;  // spread of all members about the common mean

// All ten values; nothing for a null pointer or n = 0.
void Calculate_Statistics(CycleStatistics* statistics, const float* values, uint32_t n, int stats_type);
// Sum, mean, minimum, maximum, std_dev and range; lnv = scale, cov, skewness, kurtosis 0.
void Calculate_Simple_Statistics(CycleStatistics* statistics, const float* values, uint32_t n, int stats_type);
// Per-sample statistics of cycles x samples values stored cycle after cycle; values
// receives the per-sample sums.
void Calculate_Running_Statistics(StatisticsArray* statistics, const float* data, uint32_t samples, uint32_t cycles);
// The same statistics gathered a cycle at a time, while each cycle is still in the cache from
// its analysis: Add the cycles in order, then Finish gives exactly what
// Calculate_Running_Statistics gives over them. Start is false when the accumulators cannot
// be allocated (nothing is reported; the caller falls back to Calculate_Running_Statistics).
struct RunningSampleStatistics {
  std::vector<double> sum, squares;
  std::vector<float> low, high;
  uint32_t cycles = 0;
};
bool Start_Running_Statistics(RunningSampleStatistics* running, uint32_t samples);
void Add_Running_Statistics(RunningSampleStatistics* running, const float* cycle);
void Finish_Running_Statistics(const RunningSampleStatistics& running, StatisticsArray* statistics);
// Per-bin mean, minimum, maximum and std_dev of traces (y against increasing x, typically
// spectra) resampled on the grid 0, resolution, ... maximum. Units class 19 (Hz) scales
// the maximum and the resolution by 50. values is not written.
void Calculate_Binned_Statistics(StatisticsArray* statistics, const float* y, const float* x, uint32_t units_class,
                                 uint32_t points_per_trace, uint32_t traces, float maximum, float resolution);
// Bins that Calculate_Binned_Statistics fills for a maximum and resolution (0 when it fills none).
uint32_t Binned_Statistics_Bins(uint32_t units_class, float maximum, float resolution);

// One member channel of a statistics group, for one analysis type.
struct GroupMember {
  const float* results;                     // one result per cycle
  const CycleStatistics* cycle_statistics;  // the member's statistics of that result over cycles
};

// One analysis type's records of a statistics group; a record may be null when its
// part is not asked for.
struct GroupTypeStatistics {
  CycleStatistics* member_statistics;  // across members at the current cycle
  CycleStatistics* mean_statistics;    // of the cycle series (sum across members) so far
  CycleStatistics* within_statistics;
  CycleStatistics* pooled_statistics;
  StatisticsArray* cycle_series;  // per cycle: values = sum across members, the rest from mean_statistics
  RunningMoments* moments;        // moments of cycle_series->values before the current cycle
};

// The cycle-value statistics of one group and one analysis type at cycle c; window is the
// number of leading results of each member that the within and pooled statistics use.
void Calculate_Group_Cycle_Statistics(const GroupTypeStatistics& group, const GroupMember* members, uint32_t count,
                                      uint32_t cycle, uint32_t window, uint32_t flags, int stats_type);
// One member channel of a statistics group, for one crank-angle analysis type.
struct GroupTraceMember {
  const StatisticsArray* statistics;  // the member's per-sample statistics over cycles, or null
  const uint32_t* theta_sample;       // the member's sample at or before each theta index
  uint32_t theta_length;              // entries of theta_sample
  float tdc_offset;                   // degrees, of the member's result
};

// Per-sample statistics across the members of a group at the first member's samples: each
// member contributes the sample at the same angle relative to its own firing TDC. values
// and mean receive the sum and the mean of the members' means, minimum and maximum their
// extremes, std_dev 0.
void Calculate_Group_Trace_Statistics(StatisticsArray* trace, const uint32_t* sample_theta_index, uint32_t samples,
                                      const GroupTraceMember* members, uint32_t count, uint32_t crank_resolution,
                                      uint32_t number_of_strokes);
// Samples per engine cycle at a crank resolution (samples per revolution).
uint32_t Group_Samples_Per_Cycle(uint32_t crank_resolution, uint32_t number_of_strokes);

// Least squares y = intercept + slope x; 1 on success, 0 for degenerate x (outputs 0) or
// bad arguments (outputs untouched).
int Linear_Fit(uint32_t n, const float* x, const float* y, float* intercept, float* slope);
// Least squares y = a0 + a1 x + a2 x^2; 1 on success, 0 as for Linear_Fit.
int Quadratic_Fit(uint32_t n, const float* x, const float* y, float* a0, float* a1, float* a2);
// y at x by linear interpolation in an increasing x table, clamped to the end values;
// 0 for a null table or n = 0.
float Interpolate_Table(const float* x_table, const float* y_table, uint32_t n, float x);

float Max_Value(const float* values, uint32_t n);  // 0 for a null pointer or n = 0
float Min_Value(const float* values, uint32_t n);  // 0 for a null pointer or n = 0
// Either output may be null; both 0 for a null pointer or n = 0. Returns n.
uint32_t Min_Max(const float* values, uint32_t n, float* minimum, float* maximum);
// Minimum and maximum of values[first + i x stride], i < n.
void Min_Max_Strided(const double* values, uint32_t n, double* minimum, double* maximum, uint32_t first,
                     uint32_t stride);
float Sum_Values(const float* values, uint32_t n);  // added in order; 0 for null or n = 0

// The median; sorts the values in place. 0 for a null pointer or n = 0.
float Median(float* values, uint32_t n);
// The same without allocating: `scratch` holds n floats (null: allocated as above).
float Median(float* values, uint32_t n, float* scratch);
// Stable ascending sort in place (-0 before +0); unchanged when scratch memory is short.
void Sort_Floats(float* values, uint32_t n);
// The permutation that sorts the values ascending (stable); reversed for kSortDescending.
void Sort_Index(const float* values, uint32_t* indices, uint32_t n, int order);
// The permutation of the n ring entries before position (oldest first) that sorts them.
void Sort_Ring_Window_Index(const float* values, uint32_t* indices, uint32_t ring_size, uint32_t position, uint32_t n,
                            int order);
// The ring positions of the n cycles before the display count, sorted by their values (2
// descending, else ascending). Nothing when n or the ring size is 0 or the ring is smaller
// than n.
void Sort_Values(const float* values, uint32_t* permutation, uint32_t ring_size, uint32_t display_count, uint32_t n,
                 int order);
