#pragma once
// AVL I-File byte layout shared by the reader and the writer: the packed blocks, byte
// order detection and reversal, fixed-width and counted texts, and a bounded reader.
//
// Numbers are stored in the writing machine's byte order; this system writes
// little-endian. A file of the other order is recognised by its first word (4 in place of
// 1024) and every numeric field is then reversed by its own width; texts never are.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>

namespace kordal::ifile {

inline constexpr int16_t kHeaderSize = 1024;
inline constexpr int16_t kSoftwareVersion = 2308;
inline constexpr int16_t kOldSoftwareVersion = 333;  // this and below: old DGB layout
inline constexpr int kParameterSlots = 28;

#pragma pack(push, 1)

struct IFileParameterSlot {
  char name[10];
  char units[10];
  double value;
};

// APB: general parameter block, the file header.
struct IFileAPB {
  int16_t header_size;
  int16_t number_of_groups;
  char comment[80];
  char date[24];
  char measurement_file[18];
  char further_text_1[18];
  char further_text_2[10];
  char engine_name[18];
  int16_t engine_type;
  int16_t number_of_strokes;
  int16_t geometric_unit;
  double stroke;
  double conrod_length;
  double bore;
  double compression_ratio;
  double desaxi_1;
  int32_t data_group_description;
  int32_t reserved_1;
  int16_t software_version;
  double desaxi_2;
  uint32_t pExtensions;
  IFileParameterSlot slots[kParameterSlots];
};

// DGB: one data group block.
struct IFileDGB {
  int16_t datart;
  int16_t abscissa_type;
  char absein[10];
  double dltphi;
  double dltzei;
  int16_t number_of_channels;
  int32_t reserved_1;
  int32_t reserved_2;
  int16_t fortyp;
  int16_t abscissa_tables;
  int16_t reserved_3;
  uint32_t number_of_cycles;
  int32_t reserved_4;
  int32_t reserved_5;
  int32_t zyklng;
  int32_t reserved_6;
  int32_t reserved_7;
  int16_t datfor;
  int16_t reserved_8[3];
  uint32_t diradr;
  uint32_t absolute_time_address;
  uint32_t mpladr;
  uint32_t aztadr;
  uint32_t rztadr;
  int32_t reserved_9;
  int32_t CDMRNGST;
  double angle_1;
  double angle_2;
  double polytropic_exponent;
  double reserved_10;
  char zero_level_channel[10];
  char intake_channel[10];
  char exhaust_channel[10];
  int32_t azt_length;
  int32_t reserved_11;
  int32_t abscissa_length;
  int16_t zero_level_window;
  int16_t intake_window;
  int16_t exhaust_window;
  int16_t reserved_12;
  int32_t reserved_13[2];
  int32_t abscissa_offset_low;
  int32_t abscissa_offset_high;
  uint32_t cdm_address;
  int32_t cdm_length;
  char reserved_14[26];
  char second_reference_channel[10];
  int16_t second_reference_window;
  char reserved_15[6];
};

// DI: one channel's directory entry.
struct IFileDIEntry {
  char name[10];
  char units[10];
  char reserved_1[6];
  float minimum;
  float maximum;
  double reserved_2;
  double reserved_3;
  int32_t tdc_offset;
  int16_t desori;
  int32_t samples;
  int16_t reserved_4;
  int16_t offset_code;
  int16_t kind_code;
  int16_t reserved_5;
  int32_t mitofs;
  double nulwrt;
  double offset;
  double slope;
  int32_t intern[6];
  double refwrt;
};

// MT: one measurement table.
struct IFileMTEntry {
  int32_t start;
  int32_t samples;
  int32_t resolution;
  uint32_t data_start;
  int32_t in_use;
};

struct IFileExtensionHeader {
  uint32_t number_of_objects;
  uint32_t first_position;  // relative to the block
  uint32_t end_position;    // relative to the block
};

struct IFileObjectHeader {
  int32_t type;
  uint32_t key_length;  // terminator included
  int32_t key_position;
  uint32_t data_size;
  int32_t data_position;
  int32_t next_position;
};

#pragma pack(pop)

// Reverses the bytes of every numeric field in place.
void Swap_APB(IFileAPB& block);
void Swap_DGB(IFileDGB& block);
void Swap_DI(IFileDIEntry& entry);
void Swap_MT(IFileMTEntry& entry);
void Swap_Extension_Header(IFileExtensionHeader& header);
void Swap_Object_Header(IFileObjectHeader& header);

template <typename T>
T Byte_Reversed(T value) {
  static_assert(std::is_trivially_copyable_v<T> && (sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8));
  unsigned char bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  for (std::size_t i = 0; i < sizeof(T) / 2; ++i) std::swap(bytes[i], bytes[sizeof(T) - 1 - i]);
  std::memcpy(&value, bytes, sizeof(T));
  return value;
}

enum class IFileByteOrder { Native, Swapped, Zip, Unknown };

// From the first four bytes of a file (fewer than four: Unknown).
IFileByteOrder Detect_IFile_Byte_Order(const void* start, std::size_t size);

// Takes the APB from the first bytes of a file, in the machine's byte order. Refuses, with
// the reader's messages, fewer than 1024 bytes, a ZIP archive and an unknown first word.
bool Decode_IFile_APB(const void* bytes, std::size_t size, IFileAPB& apb, bool& swapped);

// A fixed-width text field: at most `width` bytes, terminated in the copy.
std::string IFile_Field_Text(const char* field, std::size_t width);
template <std::size_t N>
std::string IFile_Field_Text(const char (&field)[N]) {
  return IFile_Field_Text(field, N);
}
// Fills a fixed-width field with the text, cut at the width, and zero bytes after it.
void Set_IFile_Field_Text(char* field, std::size_t width, const char* text);
template <std::size_t N>
void Set_IFile_Field_Text(char (&field)[N], const char* text) {
  Set_IFile_Field_Text(field, N, text);
}

// Reads an open I-File in its byte order and never beyond its end or a narrower limit.
class IFileReader {
 public:
  IFileReader(std::FILE* file, uint64_t file_size, bool swap)
      : file_(file), size_(file_size), limit_(file_size), swap_(swap) {}

  uint64_t file_size() const { return size_; }
  bool swapped() const { return swap_; }
  uint64_t position() const { return position_; }
  uint64_t remaining() const { return position_ < limit_ ? limit_ - position_ : 0; }
  // Reads stop at `limit` (at most the file size) until it is widened again.
  void set_limit(uint64_t limit) { limit_ = limit < size_ ? limit : size_; }
  void clear_limit() { limit_ = size_; }

  bool seek(uint64_t position);
  bool skip(uint64_t count) { return count <= remaining() && seek(position_ + count); }
  bool read_bytes(void* data, std::size_t count);

  template <typename T>
  bool read(T& value) {
    if (!read_bytes(&value, sizeof value)) return false;
    if (swap_) value = Byte_Reversed(value);
    return true;
  }

 private:
  std::FILE* file_;
  uint64_t size_;
  uint64_t limit_;
  uint64_t position_ = 0;
  bool swap_;
};

// Counted text: a uint32 length n and n bytes (n = characters + 1 with the terminator
// stored, or 0 for an empty text). The buffer receives at most capacity - 1 characters
// and a terminator; the rest is skipped. False when the length or the bytes run past the
// reader's end; `stored_length` receives n.
bool Read_IFile_Text(IFileReader& reader, char* buffer, std::size_t capacity, uint32_t& stored_length);
// As above into a string of at most `capacity - 1` characters.
bool Read_IFile_Text(IFileReader& reader, std::string& text, std::size_t capacity, uint32_t& stored_length);
// Appends a counted text in the machine's byte order.
void Append_IFile_Text(std::string& data, const char* text);

}  // namespace kordal::ifile
