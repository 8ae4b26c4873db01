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
#include <string_view>

#include "analysis/filedata.h"
#include "analysis/ifile_extensions.h"

// Output-data flags (shared by the data-file writers).
enum OutputDataFlags : uint32_t {
  OUTPUT_CA_RAW = 0x001,
  OUTPUT_CA = 0x002,
  OUTPUT_TIME = 0x008,
  OUTPUT_RTP_RESULTS = 0x010,
  OUTPUT_RESULTS = 0x020,
  OUTPUT_ASYNC_UTC = 0x040,
  OUTPUT_RESULTS_RAW = 0x080,
  OUTPUT_CA_MEAN = 0x100,
  OUTPUT_RESULTS_STATS = 0x200,
};

// Writes the file; true when it was written completely. `daq` is the live acquisition
// set-up whose channel parameter lines follow the system parameters when
// with_channel_parameters is set (none: no channel lines). A refusal leaves an existing
// file at `path` untouched. The time column of a raw time block is in seconds.
bool Output_CSV(const FileData* file, std::u16string_view path, const AnalysisCollection* collection, uint32_t flags,
                bool with_channel_parameters, const kordal::ifile::DAQStructure* daq = nullptr);

// The "SYS'Software" line and, with channel parameters, the acquisition channel lines.
// False when the stream reported a write error.
bool write_csv_system_parameters(std::FILE* stream, bool with_channel_parameters,
                                 const kordal::ifile::DAQStructure* daq = nullptr);
// The parameter lines of every analogue channel of the acquisition set-up; nothing for none.
bool write_csv_channel_parameters(std::FILE* stream, const kordal::ifile::DAQStructure* daq);
