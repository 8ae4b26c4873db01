#pragma once
// The statistics records. CycleStatistics and StatisticsArray live with the analysis
// records that hold them; the running moments of a statistics group's cycle series are here.
#include <cstdint>

#include "analysis/analysis_settings.h"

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
