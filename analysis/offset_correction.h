#pragma once
// Pressure offset correction of a crank-angle channel: for every cycle an offset by the
// channel's OffsetConfig is added to each sample in place.
#include "analysis/filedata.h"

// Corrects every cycle of channel `channel`, records the offsets as PRESSURE_OFFSET of
// `config` (may be null) when that result is computed, clips negative samples to 0 when
// the config asks for it, and sets the channel's `analysed` flag. Not idempotent: each
// call adds the offsets again, except RESULT_CHANNEL, which switches itself to NONE.
//
// Settings that cannot give a finite offset (windows outside the cycle or the measured
// samples, an index outside 0..10 or one that makes both windows' volume terms equal, a
// missing or unloaded reference channel) leave the channel uncorrected for this call, with
// a report. A single cycle whose 3-point index cannot be solved gets offset 0.
//
// True once the channel was processed; false, with nothing changed, for a null file, a
// channel index outside the file or a channel that is not crank-angle based.
bool Offset_Correction(FileData* file, AnalysisConfig* config, uint32_t channel);

// Offset_Correction for callers that may correct a channel again (the offline analysis, the
// script's "run-offset-correction"): with the settings of its last correction nothing is
// added, and PRESSURE_OFFSET of `config` reports the offsets the samples already carry; with
// new settings the earlier offsets are taken off before the new ones are added,
// so the result is that of one correction of the measured data (samples clipped to 0 by an
// earlier correction stay clipped). A channel loaded again is corrected afresh.
bool Offset_Correction_Once(FileData* file, AnalysisConfig* config, uint32_t channel);

// Drops what Offset_Correction_Once remembers of a sample buffer; called when it is freed.
void Forget_Offset_Correction(const float* data);
