#pragma once
// ATIMAT export: the time- and cycle-based channels of a data file, and the cycle-based
// stored results of its analysis, as the MAT-file structures of the ATI VISION
// calibration tool ("Vision Matlab Structure 1.0"). Crank-angle data is never exported.
// Times are in seconds, computed in double precision: time_resolution is milliseconds
// and cycle durations are milliseconds.
#include <cstdint>
#include <cstdio>

#include "analysis/filedata.h"

// Writes the file through a temporary file beside `path`; the output-data flags are not
// consulted. A cycle channel takes its own cycle durations, else those of the first
// loaded crank-angle channel that has them; without any it is left out (reported).
bool Export_Matlab_File(FileData* file, const char* path, AnalysisCollection* collection, uint32_t output_data);

// The structures of the file; each frames itself and patches its byte count, and returns
// false when the stream is null or a write failed.
bool ATIMAT_Write_Header(std::FILE* stream, const char* name, const char* output_path, uint32_t signal_count);
bool ATIMAT_Write_Device(std::FILE* stream, const char* name);
bool ATIMAT_Write_Signal(std::FILE* stream, const char* matlab_name, const char* units, double period,
                         uint32_t value_count, const double* values, uint32_t time_count, const double* times);
bool ATIMAT_Write_Signals(std::FILE* stream, const char* name, uint32_t dimensions, uint32_t value_count,
                          const double* values);
