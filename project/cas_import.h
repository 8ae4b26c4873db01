#pragma once
// MTS / A&D CAS recordings turned into AVL I-Files. A CAS file holds one signal: a 1024-byte
// text header of keyword lines ended by the byte 0x1A, then little-endian 32-bit float
// samples, cycle after cycle. A directory holds recordings whose files share a three-digit
// extension (".001" to ".999"), and optionally the engine description
// "cas.CASConfiguration.xml". ConvertCasDirectory writes each recording beside the directory as
// "<directory>.<nnn>".
//
// References in a header (the time index INDEXFILE1, the crank-angle positions BLOCKFILE2 and
// BLOCKFILE3) name other channels of the same recording by their base name only; they never
// open a file. The engine description is read without fetching any external entity or DTD.
// Every count is bounded by the bytes of the file before anything is allocated. Reports go
// through logmessage; what the user must hear of (a file or recording not converted whole, a
// date substituted) also comes back in the conversion's result for the dialog's box. GUI thread
// (the CAS Import dialog), nothing shared.
#include <cstdint>
#include <string>
#include <vector>

struct EngineData;
struct FileData;

namespace kordal::project {

// The references a file's header makes, kept per channel of the data file being built.
struct CasReferences {
  std::string index_file;   // INDEXFILE1: the time index of the channel's cycles
  std::string block_file2;  // BLOCKFILE2: the crank angle of each sample
  std::string block_file3;  // BLOCKFILE3: a further auxiliary recording, dropped
  uint32_t cycles = 0;      // the whole cycles the channel's file holds (RECLEN div BLOCKSIZE)
};
using CasReferenceTable = std::vector<CasReferences>;  // by channel index

// The keyword values of a header (defaults where a keyword is missing or does not convert).
struct CasHeader {
  std::string signal;
  uint32_t reclen = 0;
  int32_t datatype = 0;  // 1 FLOAT, 2 SHORT, 3 USHORT, 0 other
  int32_t blocksize = 0;
  std::string vert_units, user_units;
  float vert_scale = 1.0f, vert_offset = 0.0f, user_scale = 1.0f, user_offset = 0.0f;
  std::string test_comment, time_stamp;
  CasReferences references;
  std::vector<std::string> unreadable;  // "KEYWORD=value" lines whose value holds no number
};

// Parses the header block (`size` bytes, at most 1024): lines end at 0x00, CR or LF, and the
// first 0x1A byte ends the header. Unknown keywords (and keywords of 20 characters or more)
// draw "Unknown CAS keyword %s\n"; values are cut at 126 characters. A numeric value is its
// whole text (blanks around it allowed, read through util/text_numbers.h); one that holds no
// number keeps the default and is noted in `unreadable`.
CasHeader ParseCasHeader(const char* block, std::size_t size);

// A reference path reduced to the base name of a channel: the folders (after the last "\" or
// "/") and the last extension dropped, at most 64 characters.
std::string CasReferenceName(const std::string& path);

// What a conversion names to the user, one line each: the recording or file (its folder and
// name) and why it was not converted whole. The log holds the same warnings and more.
using CasProblems = std::vector<std::string>;

// A file or recording as the problems name it: its folder's name and its own ("Run7/P.001").
std::string CasShownName(const std::string& path);

// Reads one CAS file into a new channel named `channel_name` of `file`. True when the channel
// was added; false, with a warning naming the file and why, when the file cannot be read, is
// short or corrupt, or its header lacks a value, holds one that is no number, a DATATYPE other
// than FLOAT (SHORT and USHORT are not converted), a RECLEN that is no whole number of cycles
// or that disagrees with the samples the file holds, or a name already taken (nothing added).
// A TIMESTAMP that sets the file's date but cannot be read gives the date Parse_Time_Stamp
// falls back to, named in a warning. Each such warning is also added to `problems`, when given.
bool LoadCASFile(FileData* file, const std::string& path, const std::string& channel_name,
                 CasReferenceTable* references, CasProblems* problems = nullptr);

// The engine of a directory: the defaults, then "cas.CASConfiguration.xml" when it loads.
void LoadCasEngine(const std::string& folder, EngineData* engine);

// The outcome of converting a directory: what was not converted whole, one line per file or
// recording; none when every recording was written whole.
struct CasConversion {
  CasProblems problems;
  bool Whole() const { return problems.empty(); }
};

// Converts every recording of `folder`. A recording that gave no channel data (its files empty
// or corrupt) is not written; one of whose files could not be read (cut short, corrupt, a
// header refused) is written without that channel; one whose channels hold different cycle
// counts has a channel short of the recording's cycles left out and one with more its last
// ones cut; one whose date was read from no TIMESTAMP is written with the fallback date. Each
// is named in a warning and in the result's problems.
CasConversion ConvertCasDirectory(const std::string& folder);

}  // namespace kordal::project
