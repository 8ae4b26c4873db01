#pragma once
// HP Standard Data Format (SDF) export of the loaded time channels of a data file:
// big-endian records, every sample a 16-bit integer with a per-channel scale and offset.
// All exported channels share one sample interval and one number of points; the sample
// interval is written in seconds (time_resolution is milliseconds).
#include <cstdint>

#include "analysis/filedata.h"

// Writes the file through a temporary file beside `path`. False, with nothing written and
// nothing reported (the caller reports), for a null file or path or when no loaded time
// channel exists; false, with nothing written, when the channels differ in sample interval
// or number of points or lack data (each reported at level LOG_ERROR);
// false with a level LOG_ERROR report when the file cannot be opened or written. The collection
// and output-data flags are not consulted.
bool Write_SDF_File(FileData* file, const char* path, AnalysisCollection* collection = nullptr,
                    uint32_t output_data = 0);

// Record sizes of the layout, for readers and tests.
inline constexpr uint32_t kSdfFileHeaderSize = 80;
inline constexpr uint32_t kSdfMeasurementHeaderSize = 156;
inline constexpr uint32_t kSdfDataHeaderSize = 148;
inline constexpr uint32_t kSdfVectorHeaderSize = 18;
inline constexpr uint32_t kSdfChannelHeaderSize = 212;
inline constexpr uint32_t kSdfCommentHeaderSize = 24;
inline constexpr uint32_t kSdfYDataHeaderSize = 6;
