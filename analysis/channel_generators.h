#pragma once
// Synthetic channel signals, sampling one crank-angle channel onto another's abscissa, and
// reducing a data file to a chosen set of cycles. Angles are degrees of the file's theta
// range; none of these report, they return false (or do nothing) on bad arguments.
#include <cstddef>
#include <cstdint>

#include "analysis/filedata.h"

// Adds offset + slope to every sample from `start` to `finish` of every cycle; false when an
// angle lies outside the channel's abscissa.
bool Generate_Block_Channel(FileData* file, uint32_t channel, float start, float finish);
// A square wave of `pulses` per revolution, low (offset) for the `duty` fraction at the start
// of each period and high (offset + slope) for the rest; a duty outside 0..1 becomes 0.5.
bool Generate_CPS_Channel(FileData* file, uint32_t channel, uint32_t pulses, float duty);
// 10 x sin(2 pi frequency t), t the time of each angle from 0 degrees at the cycle's mean speed.
bool Generate_Sin_Channel(FileData* file, uint32_t channel, float frequency);

// Fills `destination` on its own abscissa from `source` (both crank angle), read at the
// destination's angles shifted by the TDC offsets' difference unless aligned to TDC. Angles
// past the end of the cycle read the next cycle, 0 after the last.
bool Sample_Channel(FileData* file, AnalysisCollection* collection, uint32_t destination, uint32_t source,
                    bool align_tdc);

// Keeps the cycles whose flag is exactly 1, in order, in every selected and loaded channel
// (with its cycle durations) and, with a collection, in the channel's kept results.
void Keep_Selected_Cycles(FileData* file, AnalysisCollection* collection, const uint32_t* flags);

// Sets the flags (one per cycle, cleared first) of a list such as "1-5,7,-3": cycles are
// numbered from 1; ranges are ordered and limited to the cycles; "-N" means 1 to N.
bool Parse_Range_List(const char* text, std::size_t length, uint32_t* flags, uint32_t number_of_cycles);
