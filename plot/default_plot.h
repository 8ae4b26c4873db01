#pragma once
// The plot that a new diagram, a preview or a data list starts from when the user (or a
// panel) picks one channel: the channel's raw data over its own abscissa in blue, or, for
// a data list, the channel's value alone.
//
// The plot is built against the data source at once (its axes point into the source's
// channel records), so the source must outlive the plot or the plot must be rebuilt when
// the source changes. GUI thread.
#include <cstdint>

#include "diagram/plot_list.h"

// A new one-plot list for `channel` of `source`, owned by the caller (FreePlotList), or null
// (logged at LOG_NOTICE) when the source, its data file or its channel array is missing or
// the index is not below the channel count, and when memory runs out.
//
// `value_only`: a data-list item with only a value axis on the raw channel, range 0 to 100
// in 5 steps with 1 decimal. Otherwise a plot of the raw channel over its abscissa: over
// crank angle from -60 to 60 in 6 steps, or with `volume` over the cylinder volume with both
// axes logarithmic; a channel of another abscissa over that abscissa, `volume` then only
// making both axes logarithmic. The trace is blue; the statistic selector is -1 and the
// data-list columns are Channel, Value and Units.
PlotData* CreateDefaultPlot(DataSource* source, uint32_t channel, bool volume, bool value_only);
