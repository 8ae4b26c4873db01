#pragma once
// The statistics records that the analysis results carry and the statistics routines fill.
#include <cstdint>

// Statistics of one result over cycles (or of one cycle's values across channels).
// lnv and cov are ratios, or percentages when the settings' stats_type is PERCENT.
struct CycleStatistics {
  float sum;
  float mean;
  float minimum;
  float maximum;
  float std_dev;  // sample standard deviation, divisor n - 1
  float lnv;      // lowest normalised value: minimum / mean
  float cov;      // coefficient of variation: std_dev / mean
  float skewness;
  float kurtosis;  // excess kurtosis
  float range;     // maximum - minimum
};

// Per-sample statistics: five arrays of one common length. What values holds is up to
// the user (a per-sample sum, or a group's per-cycle value).
struct StatisticsArray {
  float* values;
  float* mean;
  float* minimum;
  float* maximum;
  float* std_dev;
};

// Moments of a growing series, so that each new cycle costs one update.
struct RunningMoments {
  uint32_t count;
  double sum;
  double sum_squares;
  double sum_cubes;
  double sum_fourth;
  float minimum;
  float maximum;
};
