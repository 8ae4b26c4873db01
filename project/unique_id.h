#pragma once
// The unique id of a data source: a 32-bit value that depends on its file name and display
// name only, so a source reloaded under the same names keeps the id that projects and plot
// lists store for it. The acquisition's own sources ("DAQ", "Data Acquisition") get
// kAcquisitionSourceId (diagram/data_source.h).
#include <cstdint>
#include <string>

struct DataSource;

// The id of the two names: each made 7-bit ("_" for every other character, per UTF-8
// character) and zero-padded or cut to 4098 bytes, the MD5 digest of both buffers, file
// name first, and digest bytes 0, 2, 4 and 6 from the lowest byte up.
uint32_t UniqueIdOf(const std::string& file_name, const std::string& display_name);

// Stores the id of the source's names in `unique_id` and logs "UniqueID: %08X (%s/%s)".
// Nothing for a null source.
void CalcUniqueID(DataSource* source);
