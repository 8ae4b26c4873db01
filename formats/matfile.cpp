/*
 * Writes the pieces of a MAT-file to an open stdio stream and turns free text into usable MATLAB
 * names. The public writers reject a null stream and then rely on small helpers that keep going
 * after a failed write and return one combined result. An array's byte count is worked out before
 * its first byte goes out. A structure's is not known then, so Matlab_Begin_Struct leaves a zero
 * that Matlab_End_Struct overwrites, which needs a seekable stream. The calls share no state but
 * the stream, so their order is the order of the data in the file.
 */
#include "formats/matfile.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <ctime>
#include <string_view>
#include <unordered_set>

#include "util/log.h"

namespace {

// The public writers come through here before they touch the stream, so the helpers below use it
// unchecked.
bool stream_present(std::FILE* file) {
  if (file) return true;
  logmessage(LOG_WARNING, "MATLAB file is null\n");
  return false;
}

// The format's words are little-endian, as is every machine this builds for.
static_assert(std::endian::native == std::endian::little, "MAT-files are written little-endian");

// With an item size of 1, fwrite returns a byte count, so a short write shows up as a mismatch.
// Zero bytes succeed without a call, and data may then be null.
bool write_bytes(std::FILE* file, const void* data, std::size_t n) {
  return n == 0 || std::fwrite(data, 1, n, file) == n;
}

bool write_word(std::FILE* file, uint32_t word) { return write_bytes(file, &word, sizeof word); }

bool write_words(std::FILE* file, std::initializer_list<uint32_t> words) {
  bool ok = true;
  // The write stands left of && so that it still runs after an earlier failure; the other way
  // round, the remaining words would be skipped. The writers below keep the same order.
  for (uint32_t w : words) ok = write_word(file, w) && ok;
  return ok;
}

bool write_zeros(std::FILE* file, std::size_t n) {
  static constexpr std::array<char, 8> zeros{};
  bool ok = true;
  while (n > 0) {
    std::size_t chunk = std::min(n, zeros.size());
    ok = write_bytes(file, zeros.data(), chunk) && ok;
    n -= chunk;
  }
  return ok;
}

// Bytes an element of n data bytes takes, tag included.
uint64_t element_size(uint64_t n) { return n <= 4 ? 8 : 8 + n + Matlab_Padding(n); }

// Null data writes zeros in place of the values, so the element still has the size its tag
// announces.
bool write_element(std::FILE* file, int32_t data_type, const void* data, uint32_t n) {
  if (n <= 4) {
    // Up to 4 bytes travel inside an 8-byte element: the count sits in the upper half of the first
    // word, the type in the lower half, and the data in the second word. Three miINT8 bytes give
    // the word 0x00030001, three data bytes and one zero.
    bool ok = write_word(file, (n << 16) | static_cast<uint32_t>(data_type));
    if (data) ok = write_bytes(file, data, n) && ok;
    return write_zeros(file, data ? 4 - n : 4) && ok;
  }
  // The long form has an 8-byte tag, the data and padding to a multiple of 8. Ten bytes take 8 +
  // 10 + 6 = 24, which must agree with element_size, because array sizes are computed from it.
  bool ok = write_words(file, {static_cast<uint32_t>(data_type), n});
  ok = (data ? write_bytes(file, data, n) : write_zeros(file, n)) && ok;
  return write_zeros(file, Matlab_Padding(n)) && ok;
}

constexpr uint32_t kArrayFlagsTag = 6, kArrayFlagsBytes = 8;
// Tag of a name element without bytes. A field of a structure takes its name from the structure's
// field list, so its own array can stay unnamed.
constexpr uint32_t kEmptyName[] = {miINT8, 0};

// A 1 x count character array of UTF-16 code units. An empty array still carries an
// empty data element: readers (scipy among them) crash on a character array without one.
bool write_char_array(std::FILE* file, const char16_t* units, uint32_t count) {
  const uint64_t bytes = uint64_t{count} * 2;
  // The count leaves out the array's own 8-byte tag: 16 bytes of flags, 16 of dimensions and 8 of
  // empty name make 40. Three characters are 6 bytes in a 16-byte element, so the size is 56. The
  // sum is done in 64 bits so that the check below sees the true value.
  const uint64_t size = 40 + element_size(bytes);
  if (size > UINT32_MAX) {
    logmessage(LOG_ERROR, "MATLAB text of %u characters is too long\n", count);
    return false;
  }
  bool ok = write_words(file, {miMATRIX, static_cast<uint32_t>(size), kArrayFlagsTag, kArrayFlagsBytes, mxCHAR, 0,
                               miINT32, 8, 1, count, kEmptyName[0], kEmptyName[1]});
  return write_element(file, miUINT16, count > 0 ? units : nullptr, static_cast<uint32_t>(bytes)) && ok;
}

// All lower case and compared exactly, so upper-casing the first letter is enough to turn a
// keyword into an ordinary name.
constexpr std::array<std::string_view, 19> kKeywords{
    "break",  "case", "catch",     "classdef", "continue",   "else",   "elseif", "end", "for",  "function",
    "global", "if",   "otherwise", "parfor",   "persistent", "return", "switch", "try", "while"};

// Plain range tests do not depend on the locale, and bytes from 0x80 up never count as letters.
bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

MatlabTypeInfo Matlab_Type_Info(int32_t data_type) {
  switch (data_type) {
    case miINT8: return {mxINT8, miINT8, 1};
    case miUINT8: return {mxUINT8, miUINT8, 1};
    case miINT16: return {mxINT16, miINT16, 2};
    case miUINT16: return {mxUINT16, miUINT16, 2};
    case miINT32: return {mxINT32, miINT32, 4};
    case miUINT32: return {mxUINT32, miUINT32, 4};
    case miSINGLE: return {mxSINGLE, miSINGLE, 4};
    case miDOUBLE: return {mxDOUBLE, miDOUBLE, 8};
    case miINT64: return {mxINT64, miINT64, 8};
    case miUINT64: return {mxUINT64, miUINT64, 8};
    // Text types keep the character class, but their elements are tagged with the unsigned integer
    // type of the same width.
    case miUTF8: return {mxCHAR, miUINT8, 1};
    case miUTF16: return {mxCHAR, miUINT16, 2};
    case miUTF32: return {mxCHAR, miUINT32, 4};
    default: return {0, data_type, 0};
  }
}

const char* Matlab_Platform() {
#if defined(_WIN64)
  return "PCWIN64";
#elif defined(__APPLE__) && defined(__aarch64__)
  return "MACA64";
#elif defined(__APPLE__)
  return "MACI64";
#else
  return "GLNXA64";
#endif
}

std::string Matlab_Header_Text(const char* asctime_text) {
  char text[kMatlabHeaderTextSize + 1];
  std::snprintf(text, sizeof text, "MATLAB 5.0 MAT-file, Platform: %s, Created on: %s", Matlab_Platform(),
                asctime_text ? asctime_text : "");
  // At most 115 characters are kept, so the 116-byte text ends in at least one blank. The newline
  // that asctime puts at the end of its text is kept too.
  std::string header(text, std::min(std::strlen(text), kMatlabHeaderTextSize - 1));
  header.resize(kMatlabHeaderTextSize, ' ');
  return header;
}

bool Matlab_Write_Header(std::FILE* file) {
  if (!stream_present(file)) return false;
  std::time_t now = std::time(nullptr);
  std::tm local{};
  char when[64] = "";
  // If the local time cannot be found, the text stays empty and the header is written without a
  // date.
  if (localtime_r(&now, &local)) asctime_r(&local, when);
  const std::string text = Matlab_Header_Text(when);
  const uint16_t version = 0x0100, endian = 0x4D49;
  bool ok = write_bytes(file, text.data(), text.size());
  // Text of 116 bytes, 8 zeros and two 16-bit words add up to the 128 bytes of kMatlabHeaderSize.
  ok = write_zeros(file, 8) && ok;
  ok = write_bytes(file, &version, 2) && ok;
  ok = write_bytes(file, &endian, 2) && ok;
  if (!ok) logmessage(LOG_ERROR, "Did not successfully write MATLAB header\n");
  return ok;
}

bool Matlab_Close(std::FILE* file) {
  if (!stream_present(file)) return false;
  // Closing flushes what stdio still buffers, so a full disk may first show here. The stream must
  // not be used afterwards, whatever the result.
  return std::fclose(file) == 0;
}

bool Matlab_Write_Element(std::FILE* file, int32_t data_type, const void* data, uint32_t byte_count) {
  if (!stream_present(file)) return false;
  return write_element(file, data_type, data, byte_count);
}

bool Matlab_Write_Matrix(std::FILE* file, int32_t data_type, uint32_t number_of_dimensions, const uint32_t* dimensions,
                         const void* data) {
  if (!stream_present(file)) return false;
  const MatlabTypeInfo info = Matlab_Type_Info(data_type);
  uint64_t values = 1;
  for (uint32_t i = 0; i < number_of_dimensions; ++i)
    values = std::min<uint64_t>(values * dimensions[i], UINT64_MAX / 8);
  const uint64_t bytes = values * info.bytes_per_value;
  const uint64_t dimension_bytes = uint64_t{number_of_dimensions} * 4;
  // Counts the bytes after the array's own tag: flags 16, dimension tag 8, padded dimensions,
  // empty name 8, then the data element. A 1x1 miUINT8 matrix gives 16 + 8 + 8 + 8 + 8 = 48.
  const uint64_t size =
      16 + 8 + dimension_bytes + (dimension_bytes % 8 ? 8 - dimension_bytes % 8 : 0) + 8 + element_size(bytes);
  if (size > UINT32_MAX) {
    logmessage(LOG_ERROR, "MATLAB matrix of %llu values is too large\n", static_cast<unsigned long long>(values));
    return false;
  }
  bool ok = write_words(file, {miMATRIX, static_cast<uint32_t>(size), kArrayFlagsTag, kArrayFlagsBytes,
                               info.array_class, 0, miINT32, static_cast<uint32_t>(dimension_bytes)});
  ok = write_bytes(file, dimensions, dimension_bytes) && ok;
  // Matlab_Padding does not fit here: it returns 0 for up to 4 bytes, as in the short form, while
  // the dimensions always have a full tag. A single dimension of 4 bytes needs 4 zeros.
  ok = write_zeros(file, dimension_bytes % 8 ? 8 - dimension_bytes % 8 : 0) && ok;
  ok = write_words(file, {kEmptyName[0], kEmptyName[1]}) && ok;
  return write_element(file, info.element_type, data, static_cast<uint32_t>(bytes)) && ok;
}

bool Matlab_Write_Double(std::FILE* file, double value) {
  if (!stream_present(file)) return false;
  // The size is fixed, so it is written out: 14 words are 56 bytes, and the 8 of the value make
  // 64, which is the 8-byte tag plus the count of 56.
  bool ok = write_words(file, {miMATRIX, 56, kArrayFlagsTag, kArrayFlagsBytes, mxDOUBLE, 0, miINT32, 8, 1, 1,
                               kEmptyName[0], kEmptyName[1], miDOUBLE, 8});
  return write_bytes(file, &value, sizeof value) && ok;
}

bool Matlab_Write_UInt8(std::FILE* file, uint32_t value) {
  // Only the low 8 bits are kept, so 300 is written as 44.
  const uint8_t byte = static_cast<uint8_t>(value);
  const uint32_t dimensions[2] = {1, 1};
  return Matlab_Write_Matrix(file, miUINT8, 2, dimensions, &byte);
}

char16_t Windows1252_To_UTF16(unsigned char byte) {
  // 0x80..0x9F hold typographic characters; the five unassigned bytes map to the C1
  // controls of the same value, as Windows converts them.
  static constexpr char16_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                         0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                         0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                         0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  // Outside the table's range a byte already equals its Unicode code point.
  return byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : char16_t{byte};
}

bool Matlab_Write_String(std::FILE* file, const char* text, std::size_t maximum_characters) {
  if (!stream_present(file)) return false;
  std::u16string units;
  if (text) {
    // The length is bounded, so a full buffer without a terminator can be passed with its size as
    // the maximum.
    const std::size_t length = strnlen(text, maximum_characters);
    if (length == 0) {
      units.assign(1, u'-');
    } else {
      units.resize(length);
      for (std::size_t i = 0; i < length; ++i) units[i] = Windows1252_To_UTF16(static_cast<unsigned char>(text[i]));
    }
  }
  if (units.size() > UINT32_MAX / 2) return false;
  return write_char_array(file, units.data(), static_cast<uint32_t>(units.size()));
}

bool Matlab_Write_Wide_String(std::FILE* file, const char16_t* text, uint32_t count) {
  if (!stream_present(file)) return false;
  // Without this, a null text with a count would come out as that many zero characters instead of
  // an empty array.
  if (!text) count = 0;
  return write_char_array(file, text, count);
}

// A result of -1 can come after part of the frame has been written, so the caller has to give up
// the file. Field names are copied as given; making them valid is the caller's task.
long Matlab_Begin_Struct(std::FILE* file, const char* name, uint32_t field_name_length, const char* const* field_names,
                         uint32_t number_of_fields) {
  // A field name slot needs room for at least one character and its terminator.
  if (!stream_present(file) || field_name_length < 2) return -1;
  bool ok = write_word(file, miMATRIX);
  // Taken between the type word and the count, so it points at the word that Matlab_End_Struct
  // fills in.
  const long count_position = std::ftell(file);
  ok = write_word(file, 0) && ok;
  ok = write_words(file, {kArrayFlagsTag, kArrayFlagsBytes, mxSTRUCT, 0, miINT32, 8, 1, 1}) && ok;
  const std::string variable = Make_Matlab_Name(std::string(name ? name : "").substr(0, kMatlabNameLength));
  ok = write_element(file, miINT8, variable.data(), static_cast<uint32_t>(variable.size())) && ok;
  // A short-form element in one word: 4 bytes of miINT32, followed by the length of each name
  // slot.
  ok = write_words(file, {0x00040005u, field_name_length}) && ok;
  const uint64_t names_bytes = uint64_t{number_of_fields} * field_name_length;
  if (names_bytes > UINT32_MAX) return -1;
  ok = write_words(file, {miINT8, static_cast<uint32_t>(names_bytes)}) && ok;
  std::string field(field_name_length, '\0');
  for (uint32_t i = 0; i < number_of_fields; ++i) {
    const char* source = field_names[i] ? field_names[i] : "";
    // Clears what a longer previous name left behind; the copy below then leaves at least the last
    // byte as terminator.
    std::fill(field.begin(), field.end(), '\0');
    std::memcpy(field.data(), source, strnlen(source, field_name_length - 1));
    ok = write_bytes(file, field.data(), field.size()) && ok;
  }
  ok = write_zeros(file, Matlab_Padding(names_bytes)) && ok;
  return ok ? count_position : -1;
}

bool Matlab_End_Struct(std::FILE* file, long count_position) {
  if (!stream_present(file)) return false;
  // After a failed write (a full disk) every structure would fail here: the save has
  // failed once, and its caller says so once.
  if (std::ferror(file)) return false;
  const long end = std::ftell(file);
  if (count_position < 0 || count_position >= end || end - count_position - 4 > long{UINT32_MAX}) {
    logmessage(LOG_ERROR, "Unable to determine end of MATLAB file\n");
    return false;
  }
  // The count starts after its own 4 bytes. With the count at 132 and the end at 300 it is 164.
  const uint32_t size = static_cast<uint32_t>(end - count_position - 4);
  bool ok = std::fseek(file, count_position, SEEK_SET) == 0 && write_word(file, size);
  // Goes back to the end even when the patch failed, so that later writes do not land inside the
  // structure.
  return std::fseek(file, end, SEEK_SET) == 0 && ok;
}

// The buffer must hold at least two bytes, because an empty name grows to "z". Other names keep
// their length: "1st" becomes "zst", "a b" becomes "a_b" and "end" becomes "End".
void Make_Matlab_Name(char* name) {
  if (!name) return;
  for (char* c = name; *c; ++c) {
    if (is_ascii_letter(*c) || (*c >= '0' && *c <= '9') || *c == '_') continue;
    *c = *c == '%' ? 'X' : '_';
  }
  if (!is_ascii_letter(name[0])) {
    if (name[0] == '\0') name[1] = '\0';
    name[0] = 'z';
  }
  // Runs last, since the replacements above can themselves produce a keyword.
  if (std::find(kKeywords.begin(), kKeywords.end(), std::string_view(name)) != kKeywords.end())
    name[0] = static_cast<char>(name[0] - 'a' + 'A');
}

std::string Make_Matlab_Name(const std::string& name) {
  std::string result(name.c_str());  // up to the first terminator, as the fixed fields hold it
  result.push_back('\0');            // room for "z" when empty
  Make_Matlab_Name(result.data());
  result.resize(std::strlen(result.c_str()));
  return result;
}

std::vector<std::string> Make_Unique_Matlab_Names(const std::vector<std::string>& names,
                                                  const std::vector<std::string>& reserved, const char* what) {
  // Reserved names are compared as they stand, so they must already be valid MATLAB names.
  std::unordered_set<std::string> taken(reserved.begin(), reserved.end());
  std::vector<std::string> result;
  result.reserve(names.size());
  for (const std::string& original : names) {
    std::string name = Make_Matlab_Name(original.substr(0, kMatlabNameLength));
    if (taken.count(name)) {
      std::string candidate;
      for (unsigned counter = 1;; ++counter) {
        const std::string suffix = "_" + std::to_string(counter);
        // Built from the uncut name each time, so a longer counter only shortens the stem: a
        // 63-character name keeps 61 characters before "_1" and 60 before "_10".
        candidate = name.substr(0, kMatlabNameLength - suffix.size()) + suffix;
        if (!taken.count(candidate)) break;
      }
      logmessage(LOG_NOTICE, "%s: Renamed %s to %s to ensure unique MATLAB variable name\n", name.c_str(),
                 what ? what : "variable", candidate.c_str());
      name = candidate;
    }
    // Renamed results count as taken as well: "p 1" and then "p_1" give "p_1" and "p_1_1".
    taken.insert(name);
    result.push_back(std::move(name));
  }
  return result;
}

std::string Matlab_Channel_Stem(const std::string& name, bool time_channel) {
  // The stem is neither checked nor cut here; a long or invalid name still has to go through the
  // naming functions above.
  return time_channel ? "TM_" + name : name;
}
