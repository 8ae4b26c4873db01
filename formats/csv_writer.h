#pragma once
// CSV output of a data file and its stored analysis results, for spreadsheets: blocks
// chosen by the output-data flags, then the file's comment and the system parameter lines.
//
// Cells are separated by commas; a cell holding a comma, tab, double quote or line break is
// quoted (RFC 4180), so a name never shifts the columns. Values are printed as "%f" in
// the "C" locale whatever the process locale; lines end with CR LF. The file is written
// to a temporary file that replaces the target only when every byte was written.
#include <cstdint>
#include <cstdio>

#include "analysis/filedata.h"
#include "formats/ifile_extensions.h"
#include "formats/output_flags.h"

// Writes the file at `path` (UTF-8); true when it was written completely. `daq` is the live acquisition
// set-up whose channel parameter lines follow the system parameters when
// with_channel_parameters is set (none: no channel lines). A refusal leaves an existing
// file at `path` untouched. The time column of a raw time block is in seconds.
bool Output_CSV(const FileData* file, const char* path, const AnalysisCollection* collection, uint32_t flags,
                bool with_channel_parameters, const kordal::ifile::AcquisitionSetupView* daq = nullptr);

// The "SYS'Software" line and, with channel parameters, the acquisition channel lines.
// False when the stream reported a write error.
bool write_csv_system_parameters(std::FILE* stream, bool with_channel_parameters,
                                 const kordal::ifile::AcquisitionSetupView* daq = nullptr);
// The parameter lines of every analogue channel of the acquisition set-up; nothing for none.
bool write_csv_channel_parameters(std::FILE* stream, const kordal::ifile::AcquisitionSetupView* daq);
