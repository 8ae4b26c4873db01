#pragma once
// Building the data of plot axes. BuildChannel points an axis at what it draws: a channel
// or results record of the plot's data source (shown in place, so the axis follows new
// cycles without another build), a statistics trace kept by the channel's analysis, or,
// for calculated axes, values computed once here from the channel's abscissa and the
// engine geometry. It also fills the axis's names, texts and statistics pointers.
// InitialisePlotData sizes a plot for a source without building any axis.
//
// Failures are never reported to the user: every problem is one LOG_NOTICE entry and
// leaves the axis without a record or without data. Only the calculated crank-angle axis
// changes the plot, setting its status to 0 when its length does not fit. A record or
// buffer that cannot be allocated is reported through ReportAllocationFailure(LOG_ERROR)
// and leaves the axis without it.
//
// Threads: GUI thread, no locks taken; whoever rebuilds the axes of a diagram whose
// renderer may be drawing holds the diagram's mutex.
#include <cstdint>

#include "diagram/plot_list.h"

class KordalRTCalculation;

// Releases what the axis owns, then builds it for the plot (which owns it). Nothing but a
// log entry for a null axis or plot; a plot whose status is not 1 leaves the axis released.
void BuildChannel(PlotAxis* axis, PlotData* plot);

// Sets the plot's cycle count, point count and cylinder for a source, and with
// `set_range` 1 its default value range. Nothing without a plot or data source, or when
// the source's file, channel or analysis records are missing.
void InitialisePlotData(PlotData* plot, uint32_t source_kind, uint32_t channel, uint32_t analysis_type,
                        uint8_t set_range);

namespace kordal::realtime {

// Formula channels ("CustomFunction") bind to their axis through their reset, which gives
// the axis a record of its own. The formula layer installs it; without it such an axis
// gets no record.
using CalculationReset = void (*)(KordalRTCalculation* calculation);
void SetCalculationReset(CalculationReset reset);

}  // namespace kordal::realtime
