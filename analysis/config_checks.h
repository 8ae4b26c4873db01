#pragma once
// Checks that bring an analysis configuration into a state the calculations can run on.
// They never fail hard: they switch analyses off or fall back to safe settings, and
// report every change through logmessage.
#include "analysis/filedata.h"

// Trims the requested types to what the channel's type and abscissa allow, lets the
// plug-ins adjust them and completes their prerequisites. False for null arguments, a
// file without channels, a configuration of a channel the file does not have, or one
// holding fewer state bytes than the built-in types.
bool Validate_Analysis_Types(FileData* file, AnalysisConfig* config);

// Tests the crank-angle windows of the requested calculations against the channel's
// measured samples and switches off those whose windows do not fit. True at once for a
// channel that is not crank-angle based; false for bad arguments or when any analysis
// was switched off.
bool Validate_FFT_Windows(FileData* file, AnalysisConfig* config);

// Tests the reference channels named by each channel's offset-correction and
// start-of-combustion settings; an unusable offset reference falls back to no
// correction, an unusable start-of-combustion source to a fixed 0 degrees. The
// collection (may be null) tells which channels compute their start of combustion.
// False only for a null file or one without channels.
bool Validate_Channel_References(FileData* file, AnalysisCollection* collection);

// Wraps the four valve-event angles into one engine cycle (-90 x strokes .. 90 x strokes
// degrees). True when any angle changed; non-finite angles are left alone.
bool Normalise_Valve_Events(EngineData* engine);
