#pragma once
// CSV input: load_csv_file_header prepares a FileData for a comma-separated file (the
// abscissa, samples per cycle, channels with default settings and empty buffers), the
// caller marks the channels to load `selected`, and Load_CSV_File reads the lines into them.
//
// Fields are separated by commas or tabs unless a CsvFormat names the separator; a field in
// double quotes may hold separators, doubled quotes and line breaks (RFC 4180). Lines end with
// LF, CR LF or, in a file whose first block holds no LF, CR. Numbers are read in the "C" locale, with the CsvFormat's
// decimal separator. A line longer than 65535 characters, a number field longer than 20 characters, a field that is
// not a number and one that is not finite ("nan", "inf") or beyond a float's range are reported with their line and
// column and fail the load; the channels keep what they held. Skip flags apply to every layout. A names or units line
// that is not UTF-8 is read as Windows-1252.
//
// Columns are read by position, so every data line must hold the fields of the first one (or
// CsvFormat::fields): a line with another count fails the load, naming it and both counts. Blank
// lines at the end of the file are no data lines; one before a data line fails the load.
//
// Layouts of the data lines: 1 one column per selected channel, one line per sample: an empty
// cell in a column to read fails the load, naming its line and column; 2 the first channel, one
// column per cycle, one line per sample position: a line may end before the last columns, and a
// cycle whose column lacks a number on some line is not whole: those at the end are left out
// (Csv_Left_Out names them), one before a whole cycle fails the load, naming the line and column
// of its first missing number; any other the first channel, one value per line, as layout 1.
#include <cstdint>
#include <string>

#include "analysis/filedata.h"

inline constexpr uint32_t kMaxCsvColumns = 2000;  // channels and columns per line
inline constexpr uint32_t kMaxCsvLineLength = 65535;
inline constexpr uint32_t kMaxCsvNumberLength = 20;

// How the data lines are split and their numbers read. The default is the configuration
// script's: each comma and each tab separates a field, and numbers have a decimal point.
struct CsvFormat {
  char separator = '\0';    // the one separating character; '\0' for commas and tabs
  bool merge_runs = false;  // a run of separators counts as one and leading ones as none (spaces, tabs)
  char decimal = '.';       // '.' or ','; with ',' a number holding a point is refused
  uint32_t fields = 0;      // the fields each data line holds; 0: as many as the first data line
  bool IsDefault() const { return separator == '\0' && !merge_runs && decimal == '.'; }
};

// 1 when the FileData is configured, 0 on failure. `path` is UTF-8. `resolution` is samples per degree for
// crank-angle data (abscissa_type 1), samples per second for time data (3; 0 reads the
// rate from the file's first number); `recording_length` (seconds, time data) below 2^-23
// is counted from the file's lines; `skip` holds kMaxCsvColumns flags or is null.
int load_csv_file_header(FileData* file, const char* path, const Abscissa* abscissa, uint32_t* resolution,
                         uint32_t abscissa_type, float* recording_length, uint32_t* header_lines, const uint8_t* skip);

// The number of cycles stored (the FileData's number_of_cycles after cropping), 0 on failure
// and for a file without a data line after the header lines (nothing is stored then).
// names_line and units_line are 1-based header lines (0: none). A file none of whose data
// lines holds a column to read is refused, naming the first such column and the fields found.
uint32_t Load_CSV_File(FileData* file, uint32_t resolution, uint32_t header_lines, uint32_t names_line,
                       uint32_t units_line, const uint8_t* skip, uint32_t first_cycle, uint32_t layout, int discard_tdc,
                       const CsvFormat& format = CsvFormat{});

// Why the last load_csv_file_header or Load_CSV_File call of this thread refused its file or
// stored nothing: the file and the reason, e.g. "CSV file 'a.csv' line 3 column 2: 'x' is not
// a number, a number was expected", or what the layout needs when too few lines were read.
// Empty when the call stored data or refused its arguments rather than the file.
std::string Csv_Refusal();

// What the last Load_CSV_File call of this thread read but did not import, one line each (also
// logged at LOG_WARNING): the lines of a last cycle that is not whole, cycles beyond the data
// file's, the cycles of layout 2 at the end that are not whole. Empty when every line read went
// into whole cycles.
std::string Csv_Left_Out();

// The fields each data line of the last Load_CSV_File call of this thread held (0 when it read
// none): what the files after it must hold to be read with the same columns.
uint32_t Csv_Fields();
