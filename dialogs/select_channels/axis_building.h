#pragma once
// The X and Z axes of the Select Channels dialog without its windows: the frequency entry of
// the X-axis choice, an available row taken as the custom X axis or as the Z axis, and, when
// the dialog is confirmed, the X and Z axes of every plot written from the choices and built.
//
// The choices name a source type, abscissa kind, analysis type and channel; the axes always
// read the plot's own data source, so a chosen channel index applies to the source of each
// plot. A channel of -1 lets each plot take it from its Y axis: for a per-cycle result the
// first channel on the Y channel's cylinder that the result applies to.
//
// Failures are log entries ("message" severity), never boxes: a plot whose axis cannot be
// built keeps it without data, and the next plot follows. GUI thread (BuildChannel's).
#include <cstdint>

#include "dialogs/select_channels/select_channels_model.h"

namespace kordal::dialogs {

// The frequency scale that belongs to a Fourier result (164 to 165, 166 to 167, 168 to 169,
// 170 to 171, 172 to 173); 0 for any other analysis type.
uint32_t FrequencyScaleOf(uint32_t spectrum_type);

// The frequency entry of the X-axis choice: the frequency scale of the pressure spectrum,
// one per plot (channel -1), from `source`, with the registry's texts.
void SetFrequencyAxis(AxisSelection& x, DataSource* source);

// Copies what the custom X axis keeps of an X choice: source, source type, analysis type,
// icon, abscissa, channel and texts, and with `with_logarithmic` the logarithmic flag.
void CopyToCustomXAxis(AxisSelection& custom, const AxisSelection& x, bool with_logarithmic);

// Takes an available row as the X choice, by analysis type (each plot's cylinder) or by
// channel (`variant`, kByAnalysisType or kByChannel). Returns how the custom X axis picks
// its channel: 3 for a raw channel, else the variant. An unexpected source type or
// calculated abscissa is logged and named as the row is ("Unknown" for an abscissa).
int32_t SetXAxisFromRow(AxisSelection& x, const AvailableChannel& row, int variant);

// Takes an available row of a raw channel, result or calculated abscissa as the Z choice,
// keeping the row's channel with either variant; the variant names the axis (a result's
// short name by analysis type). False, and `z` unchanged, for a row of another source type.
bool SetZAxisFromRow(AxisSelection& z, const AvailableChannel& row, int variant);

// Gives every plot of the list an X axis of the choice `x` and builds it. Titles stay the
// first plot's X title while `x` is what the dialog opened with (`opening`, null for none);
// otherwise they are cleared and a per-plot result's axis is titled with its name and units.
// A plot without a Y axis is skipped with a log entry, as is one whose Y channel record is
// missing where the X channel must be found on the Y channel's cylinder.
void BuildXAxes(PlotData* head, const AxisSelection& x, const AxisSelection* opening);

// Replaces every plot's Z axis by one of the choice `z` (none when `z` is null or empty:
// abscissa 0), built and scaled, with the plot's value colouring spanning the Z scale; a plot
// that had no Z axis is switched to value colouring (map 2) unless it had a colour map. The
// old Z axes are freed. Plots without a Y axis get no Z axis (logged).
void BuildZAxes(PlotData* head, const AxisSelection* z);

}  // namespace kordal::dialogs
