#pragma once
// NI TDMS files as data files: the import of indicating data in the cycle-based layout that
// Alma Automotive's indicating software writes, and a writer of any data file's channels as
// raw data.
//
// The import accepts only files whose properties "title", "author" and "SWsource" read
// "Indicating Cycle Based", "Ruda-Redurizev" and "Indicating Data"; any other file loads
// nothing and is no error. Channel groups are told apart by "name" and "GroupType": the
// crank-angle group (engine geometry, crank resolution, per-channel offset-correction and TDC
// properties), per-cycle results and time-based data; other groups are skipped. Every
// failure ends the reading where it happened and is reported only as a debug line
// "TDMS Error: %d" (codes below, or the TDMS layer's); what was loaded before stays.
// Values are read as doubles and kept as floats. GUI thread; the FileData is the caller's.
#include <cstdint>

#include "analysis/filedata.h"
#include "platform/tdms/tdms.h"

inline constexpr int kTdmsNoBuffer = -6201;
inline constexpr int kTdmsNoDataFile = -6202;
inline constexpr int kTdmsChannelNotAdded = -6204;
inline constexpr int kTdmsNoFileHandle = -6206;
inline constexpr int kTdmsNoGroupHandle = -6207;

// Fills `file` from the TDMS file at `path`; the file's header_loaded flag, set when at
// least one cycle and one channel were read by a complete walk over the groups. `progress`
// is not used. The FileData is never released here. A file cut short (its segments need more
// bytes than it holds) is read as far as it goes and, when it loads, named at LOG_WARNING with
// the bytes it holds and the cycles read, which the loader shows.
bool LoadTDMSFile(FileData* file, const char* path, void* progress);

// The walk over every group, and over one group's channels for its kind (0 skipped, 1 crank
// angle, 2 per-cycle results, 3 time): 0, or the first negative code.
int ReadTDMSChannelGroups(DDCFileHandle tdms, FileData* file);
int ReadTDMSGroupChannels(DDCChannelGroupHandle group, FileData* file, int kind);

// Writes every channel of `file` as 32-bit floats in one group "Raw Data" of a new TDMS file
// (crank-angle channels samples per cycle x cycles values, others samples per cycle). False
// when the file exists already or cannot be created, filled or saved; no partial file stays.
bool SaveTDMSFile(const FileData* file, const char* path);
