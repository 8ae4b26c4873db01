#pragma once
// AVL I-File reader. Load_IFile_Header reads the file's structure (header, data groups with
// their directories and tables, extension objects) and configures one channel per stored
// channel without reading any sample; Load_IFile_Channel then loads one channel's samples
// on demand. Neither keeps the file open between calls: each opens the file by the name
// kept in the FileData and closes it before returning.
//
// Every extent the file states (blocks, tables, channel data, extension objects) is
// checked in 64 bits against the file size before anything is allocated or read; a
// truncated or corrupt file fails with a message and never a crash.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/filedata.h"
#include "formats/ifile_format.h"

namespace kordal::ifile {

// Input-data flags: which group kinds Load_IFile_Header loads.
enum IFileInputFlags : uint32_t {
  kInputCrankAngle = 0x02,
  kInputTime = 0x08,
  kInputResults = 0x30,  // either bit loads both results kinds
  kInputAsyncUtc = 0x40,
  kInputAll = 0xFA,
};

// Group kinds, as abscissa kinds.
enum IFileGroupKind : uint32_t {
  kGroupUnknown = 0,
  kGroupCrankAngle = 1,
  kGroupResults = 2,
  kGroupTime = 3,
  kGroupAsyncUtc = 7,
};

// One data group as loaded: the DGB in the machine's byte order and, for a group that was
// loaded, its directory and tables (empty for a skipped group).
struct IFileGroup {
  IFileDGB dgb;
  uint32_t kind = kGroupUnknown;
  bool loaded = false;
  uint32_t first_channel = 0;  // FileData index of its first channel (loaded groups)
  std::vector<IFileDIEntry> di;
  std::vector<IFileMTEntry> mt;  // abscissa_tables entries per channel, channel after channel
  std::vector<int32_t> azt;      // cumulative time stamps, in units of dltzei
  std::vector<int16_t> rzt;      // one cycle duration per cycle, in units of dltzei
};

// What the reader found missing or unreadable in a file it did not refuse: the header load
// and every channel load after it add to it, and only report it in the log; the caller tells
// the user.
struct IFileDamage {
  uint64_t file_size = 0;              // as the header load found it
  uint64_t stated_end = 0;             // the furthest byte the extension block and the channels tried so far need
  bool extensions_incomplete = false;  // the extension block, or an object in it, could not be read
  // The header's date text when it is not empty and holds no date Parse_Time_Stamp reads: the
  // file is dated with its fallback instead. An empty field is a file without a date.
  std::optional<std::string> unread_date;  // UTF-8
};

// The groups of a FileData loaded from an I-File (null for any other file).
const std::vector<IFileGroup>* IFile_Groups(const FileData* file);
// The damage found in a FileData loaded from an I-File, or null for any other file.
const IFileDamage* IFile_Damage(const FileData* file);
// The header of a FileData loaded from an I-File, in the machine's byte order, or null.
const IFileAPB* IFile_Header(const FileData* file);

// True when the file holds at least 1024 bytes and its first word reads 1024 or 4.
bool Open_IFile(const char* filename);

// Reads the file's structure into `file` (created by the caller, file_type 1). `filename`
// is a UTF-8 path; `flags` picks the group kinds (IFileInputFlags).
bool Load_IFile_Header(FileData* file, const char* filename, uint32_t flags);

// Loads the samples of one channel; true when loaded, loaded already, or skipped with a
// notice.
bool Load_IFile_Channel(FileData* file, uint32_t channel);

// Cylinder number from a channel name's trailing digits (at least 1); `largest`, when
// given, is raised to a number from 1 to 16 taken from the name.
uint32_t channel_name_to_number(const char* name, uint32_t* largest = nullptr);

// Group kind from datart, or from absein and zyklng when datart is unknown.
uint32_t IFile_Group_Kind(int16_t datart, const char* absein, int32_t zyklng);

// Channel type of a DI kind code; `by_name` is used for a crank-angle channel whose code
// is not in the table. Results, asynchronous and unknown groups give their own types.
uint32_t IFile_Channel_Type(int16_t kind_code, uint32_t group_kind, const char* name);

}  // namespace kordal::ifile
