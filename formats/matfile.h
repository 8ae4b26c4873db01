#pragma once
// MATLAB Level 5 MAT-file primitives: header, data elements, numeric matrices, character
// arrays, 1x1 structure framing, and the rules that make channel, parameter and result
// names valid and unique MATLAB variable names. Always little-endian; the caller opens
// the stream in binary mode.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Data type codes ("mi" codes) of the format.
enum MatlabDataType : int32_t {
  miINT8 = 1,
  miUINT8 = 2,
  miINT16 = 3,
  miUINT16 = 4,
  miINT32 = 5,
  miUINT32 = 6,
  miSINGLE = 7,
  miDOUBLE = 9,
  miINT64 = 12,
  miUINT64 = 13,
  miMATRIX = 14,
  miUTF8 = 16,
  miUTF16 = 17,
  miUTF32 = 18,
};

// Array classes.
enum MatlabArrayClass : uint32_t {
  mxSTRUCT = 2,
  mxCHAR = 4,
  mxDOUBLE = 6,
  mxSINGLE = 7,
  mxINT8 = 8,
  mxUINT8 = 9,
  mxINT16 = 10,
  mxUINT16 = 11,
  mxINT32 = 12,
  mxUINT32 = 13,
  mxINT64 = 14,
  mxUINT64 = 15,
};

inline constexpr std::size_t kMatlabHeaderSize = 128;
inline constexpr std::size_t kMatlabHeaderTextSize = 116;
// Longest MATLAB variable or field name; name fields hold it and a terminator.
inline constexpr std::size_t kMatlabNameLength = 63;

// Array class and element data type that a value data type is written with; the class
// is 0 and the width 0 for a type the writer does not know.
struct MatlabTypeInfo {
  uint32_t array_class;
  int32_t element_type;
  uint32_t bytes_per_value;
};
MatlabTypeInfo Matlab_Type_Info(int32_t data_type);

// Bytes of zero padding after a data element of n data bytes.
constexpr uint32_t Matlab_Padding(uint64_t n) { return n <= 4 || n % 8 == 0 ? 0 : static_cast<uint32_t>(8 - n % 8); }

// The platform a MAT 5 header names, as MATLAB names the one it runs on: "GLNXA64" on Linux,
// "PCWIN64" on 64-bit Windows, "MACI64" or "MACA64" on macOS.
const char* Matlab_Platform();

// The 116-byte header text for a given asctime() text (blank padded, not terminated), naming
// the platform the program was built for.
std::string Matlab_Header_Text(const char* asctime_text);

// Every writer returns true when all its bytes were written; a null stream reports
// "MATLAB file is null\n" at level LOG_WARNING and writes nothing.
bool Matlab_Write_Header(std::FILE* file);
bool Matlab_Close(std::FILE* file);
bool Matlab_Write_Element(std::FILE* file, int32_t data_type, const void* data, uint32_t byte_count);
// Refuses (level LOG_ERROR) a matrix whose byte count does not fit the format's 32-bit counts.
bool Matlab_Write_Matrix(std::FILE* file, int32_t data_type, uint32_t number_of_dimensions, const uint32_t* dimensions,
                         const void* data);
bool Matlab_Write_Double(std::FILE* file, double value);
bool Matlab_Write_UInt8(std::FILE* file, uint32_t value);
// 8-bit text is Windows-1252. An empty text is written as "-"; a null text as an empty
// 1x0 array, so that a structure field is never left out.
bool Matlab_Write_String(std::FILE* file, const char* text, std::size_t maximum_characters);
// Exactly `count` code units of `text` (callers pass zero-filled buffers).
bool Matlab_Write_Wide_String(std::FILE* file, const char16_t* text, uint32_t count);

// The Unicode code unit of one Windows-1252 byte.
char16_t Windows1252_To_UTF16(unsigned char byte);

// 1x1 structure framing. Begin writes the tag with a placeholder byte count, flags,
// dimensions, the name (made a MATLAB name) and the field names, each cut to
// field_name_length - 1 characters; it returns the position of the byte count, or -1.
// The caller then writes exactly one element per field and calls End, which patches
// the count ("Unable to determine end of MATLAB file\n" at level LOG_ERROR when it cannot;
// false without a report on a stream that a failed write has left in error).
long Matlab_Begin_Struct(std::FILE* file, const char* name, uint32_t field_name_length, const char* const* field_names,
                         uint32_t number_of_fields);
bool Matlab_End_Struct(std::FILE* file, long count_position);

// Makes `name` a valid MATLAB name in place: other than letters, digits and "_", "%"
// becomes "X" and anything else "_"; a first character that is not a letter becomes
// "z" (so "" gives "z"); a keyword gets its first letter upper-cased. Null is ignored.
void Make_Matlab_Name(char* name);
std::string Make_Matlab_Name(const std::string& name);

// MATLAB names for one set of variables or fields: each name made a MATLAB name of at
// most 63 characters, then made unique in order against every earlier result and every
// reserved name by "%s_%u" with the lowest free counter from 1 (the stem is cut so the
// result fits). `what` names the kind in the level LOG_NOTICE rename report ("channel",
// "parameter", "analysis channel"). Channels and stored results are all top-level
// variables: pass them in one list with Matlab_Reserved_Variable_Names(), so that no
// variable overwrites another when the file is loaded.
std::vector<std::string> Make_Unique_Matlab_Names(const std::vector<std::string>& names,
                                                  const std::vector<std::string>& reserved, const char* what);

// A channel's variable stem: its name, "TM_" in front for a time channel.
std::string Matlab_Channel_Stem(const std::string& name, bool time_channel);

// Top-level variables that the data-file export writes besides its channels.
inline const std::vector<std::string>& Matlab_Reserved_Variable_Names() {
  static const std::vector<std::string> names{"header", "engine", "parameters", "V_ABS", "V"};
  return names;
}
