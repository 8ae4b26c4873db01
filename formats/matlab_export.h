#pragma once
// Export of a whole data file as a MATLAB Level 5 MAT-file: the structures header, engine
// and parameters, the cylinder volume (V_ABS in cm3 and V relative to the swept volume),
// then one channel structure per raw channel and per stored result.
//
// Every writer here returns false when the stream or record is null or a write failed;
// a record with nothing to write is not a failure.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

#include "analysis/filedata.h"
#include "formats/output_flags.h"

// Writes the file through a temporary file in the same folder that replaces `path` only
// when every byte was written. Looks at CA_RAW, CA, TIME, RESULTS and RESULTS_RAW; fills
// the MATLAB names of the channels, results and parameters first.
bool Save_Matlab_File(FileData* file, const char* path, AnalysisCollection* collection, uint32_t output_data);

// Checks the file and path of a MAT or ATIMAT export (a channel count without channels is
// refused) and fills the MATLAB names of the channels, results and parameters.
bool Prepare_Matlab_Export(FileData* file, const char* path, AnalysisCollection* collection);

// Runs `write` on a temporary file beside `path` that replaces it only when every byte
// was written and synced. An output that cannot be opened or written, and a failed
// allocation (ending the write), are reported at level LOG_ERROR.
bool Save_Matlab_Output(const char* path, const std::function<bool(std::FILE*)>& write);

// A 1 x n character array of UTF-8 text (the analysis records' encoding), cut to
// `maximum_characters` UTF-16 code units; an empty text is written as "-", a null text
// as an empty array.
bool Matlab_Write_Text(std::FILE* stream, const char* text, std::size_t maximum_characters);

// A 1x1 structure: the framing around `write_fields`, which writes one element per field
// name; the byte count is patched at the end. False when any part failed.
bool Matlab_Write_Struct(std::FILE* stream, const char* name, uint32_t field_name_length,
                         const std::vector<const char*>& field_names, const std::function<bool()>& write_fields);

// Time between two samples of a time channel in the unit of time_resolution (ms): the
// first block's resolution (1 without blocks) times the file's time_resolution.
double Time_Step(const FileData* file, const ChannelData* record);

// One channel structure named by the record's matlab_name: data (n x cycles for crank-angle
// and frequency records, the first `cycles` values, at most its samples, x 1 for per-cycle
// records, n x 1 otherwise), axis (per-cycle records: the cycle numbers from 1), texts,
// tdc_offset, type, cylinder and the offset and start-of-combustion settings. `cycles` is
// bounded by what the buffers hold.
bool Matlab_Write_Channel(std::FILE* stream, const FileData* file, uint32_t cycles, const ChannelData* record);

bool Matlab_Write_Header_Struct(std::FILE* stream, const FileData* file, const char* name);
bool Matlab_Write_Engine(std::FILE* stream, const EngineData* engine, const char* name);
// Writes nothing when no parameter is a double with a MATLAB name.
bool Matlab_Write_Parameters(std::FILE* stream, const Parameter* parameters, const char* name);
bool Matlab_Write_Parameter(std::FILE* stream, const Parameter* parameter, const char* name);
bool Matlab_Write_Offset_Config(std::FILE* stream, const OffsetConfig* config, const char* name);
bool Matlab_Write_SOC_Config(std::FILE* stream, const SOCConfig* config, const char* name);

// Texts of the offset and start-of-combustion method codes ("UNKNOWN" for others).
const char* Offset_Type_Name(uint32_t type);
const char* SOC_Type_Name(uint32_t type);
