#pragma once
// Engine speed per cycle: fills a crank-angle channel's cycle durations (ms) from the best
// source a data file offers, or from a default speed, and turns durations into speeds.
// Speed in rpm = strokes x 30000 / duration in ms.
#include <cstdint>

#include "analysis/filedata.h"

// Fills the durations of `channel` by `method` (EngineSpeedType): CHANNEL_AVERAGE from the
// named channel's average over each cycle, AVL_RZT by a search of the file's timing
// tables and speed channels, anything else from `default_speed` (at least 10 rpm). False
// only for a bad file or channel, or a channel that is not crank-angle.
bool Find_Speed_Channel(FileData* file, uint32_t channel, int32_t method, const char* speed_channel,
                        float default_speed);

// Durations of `channel` from a loaded cycle-based speed channel; true when every cycle got
// a valid duration.
bool Speed_Channel_Durations(FileData* file, uint32_t channel, uint32_t speed_channel);

// The engine speed of every cycle into `results` (one value a cycle): 0 where the duration
// is missing.
void Fill_Engine_Speed_Results(const FileData* file, float* results, uint32_t channel);
