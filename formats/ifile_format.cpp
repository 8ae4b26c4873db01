/*
 * Works at the byte level of an I-File: it pins the packed layouts at compile time, reverses the
 * numbers of files in the other byte order, and moves texts in and out of fields. Decode_IFile_APB
 * comes first for a file: it detects the order, copies the header and reports whether reversal is
 * needed. That flag then goes to an IFileReader, whose typed reads reverse single values, while
 * whole blocks go through the Swap functions. The reader's position_ mirrors the stream's own
 * position, so the stream must not be moved by other code between its calls.
 */
#include "formats/ifile_format.h"

#include <algorithm>
#include <cstddef>
#include <initializer_list>

#include "util/log.h"

namespace kordal::ifile {

// Append_IFile_Text stores its length word straight from memory, and the ZIP test below compares
// words as a little-endian machine reads them.
static_assert(std::endian::native == std::endian::little, "I-Files are written little-endian");

// The layouts are fixed by the format: sizes and every offset the tables give.
static_assert(sizeof(IFileParameterSlot) == 28);
// 240 bytes of fixed fields and 28 slots of 28 bytes: 240 + 784 = 1024, which is also kHeaderSize.
static_assert(sizeof(IFileAPB) == 1024);
// The offsets are checked as well as the size, since two fields exchanged with each other would
// leave the total unchanged.
static_assert(offsetof(IFileAPB, number_of_groups) == 2 && offsetof(IFileAPB, comment) == 4);
static_assert(offsetof(IFileAPB, date) == 84 && offsetof(IFileAPB, measurement_file) == 108);
static_assert(offsetof(IFileAPB, further_text_1) == 126 && offsetof(IFileAPB, further_text_2) == 144);
static_assert(offsetof(IFileAPB, engine_name) == 154 && offsetof(IFileAPB, engine_type) == 172);
static_assert(offsetof(IFileAPB, number_of_strokes) == 174 && offsetof(IFileAPB, geometric_unit) == 176);
// 178 is not a multiple of 8, so these doubles lie unaligned and the layout holds only under
// pack(1).
static_assert(offsetof(IFileAPB, stroke) == 178 && offsetof(IFileAPB, conrod_length) == 186);
static_assert(offsetof(IFileAPB, bore) == 194 && offsetof(IFileAPB, compression_ratio) == 202);
static_assert(offsetof(IFileAPB, desaxi_1) == 210 && offsetof(IFileAPB, data_group_description) == 218);
static_assert(offsetof(IFileAPB, reserved_1) == 222 && offsetof(IFileAPB, software_version) == 226);
static_assert(offsetof(IFileAPB, desaxi_2) == 228 && offsetof(IFileAPB, pExtensions) == 236);
static_assert(offsetof(IFileAPB, slots) == 240 && offsetof(IFileParameterSlot, value) == 20);

// Group blocks follow the header back to back, so the reader steps from one to the next by exactly
// this size.
static_assert(sizeof(IFileDGB) == 256);
static_assert(offsetof(IFileDGB, abscissa_type) == 2 && offsetof(IFileDGB, absein) == 4);
static_assert(offsetof(IFileDGB, dltphi) == 14 && offsetof(IFileDGB, dltzei) == 22);
static_assert(offsetof(IFileDGB, number_of_channels) == 30 && offsetof(IFileDGB, reserved_1) == 32);
static_assert(offsetof(IFileDGB, reserved_2) == 36 && offsetof(IFileDGB, fortyp) == 40);
static_assert(offsetof(IFileDGB, abscissa_tables) == 42 && offsetof(IFileDGB, reserved_3) == 44);
static_assert(offsetof(IFileDGB, number_of_cycles) == 46 && offsetof(IFileDGB, reserved_4) == 50);
static_assert(offsetof(IFileDGB, reserved_5) == 54 && offsetof(IFileDGB, zyklng) == 58);
static_assert(offsetof(IFileDGB, reserved_6) == 62 && offsetof(IFileDGB, reserved_7) == 66);
static_assert(offsetof(IFileDGB, datfor) == 70 && offsetof(IFileDGB, reserved_8) == 72);
static_assert(offsetof(IFileDGB, diradr) == 78 && offsetof(IFileDGB, absolute_time_address) == 82);
static_assert(offsetof(IFileDGB, mpladr) == 86 && offsetof(IFileDGB, aztadr) == 90);
static_assert(offsetof(IFileDGB, rztadr) == 94 && offsetof(IFileDGB, reserved_9) == 98);
static_assert(offsetof(IFileDGB, CDMRNGST) == 102 && offsetof(IFileDGB, angle_1) == 106);
static_assert(offsetof(IFileDGB, angle_2) == 114 && offsetof(IFileDGB, polytropic_exponent) == 122);
static_assert(offsetof(IFileDGB, reserved_10) == 130 && offsetof(IFileDGB, zero_level_channel) == 138);
static_assert(offsetof(IFileDGB, intake_channel) == 148 && offsetof(IFileDGB, exhaust_channel) == 158);
static_assert(offsetof(IFileDGB, azt_length) == 168 && offsetof(IFileDGB, reserved_11) == 172);
static_assert(offsetof(IFileDGB, abscissa_length) == 176 && offsetof(IFileDGB, zero_level_window) == 180);
static_assert(offsetof(IFileDGB, intake_window) == 182 && offsetof(IFileDGB, exhaust_window) == 184);
static_assert(offsetof(IFileDGB, reserved_12) == 186 && offsetof(IFileDGB, reserved_13) == 188);
static_assert(offsetof(IFileDGB, abscissa_offset_low) == 196 && offsetof(IFileDGB, abscissa_offset_high) == 200);
static_assert(offsetof(IFileDGB, cdm_address) == 204 && offsetof(IFileDGB, cdm_length) == 208);
static_assert(offsetof(IFileDGB, reserved_14) == 212 && offsetof(IFileDGB, second_reference_channel) == 238);
static_assert(offsetof(IFileDGB, second_reference_window) == 248 && offsetof(IFileDGB, reserved_15) == 250);

static_assert(sizeof(IFileDIEntry) == 128);
static_assert(offsetof(IFileDIEntry, units) == 10 && offsetof(IFileDIEntry, reserved_1) == 20);
static_assert(offsetof(IFileDIEntry, minimum) == 26 && offsetof(IFileDIEntry, maximum) == 30);
static_assert(offsetof(IFileDIEntry, reserved_2) == 34 && offsetof(IFileDIEntry, reserved_3) == 42);
static_assert(offsetof(IFileDIEntry, tdc_offset) == 50 && offsetof(IFileDIEntry, desori) == 54);
static_assert(offsetof(IFileDIEntry, samples) == 56 && offsetof(IFileDIEntry, reserved_4) == 60);
static_assert(offsetof(IFileDIEntry, offset_code) == 62 && offsetof(IFileDIEntry, kind_code) == 64);
static_assert(offsetof(IFileDIEntry, reserved_5) == 66 && offsetof(IFileDIEntry, mitofs) == 68);
static_assert(offsetof(IFileDIEntry, nulwrt) == 72 && offsetof(IFileDIEntry, offset) == 80);
static_assert(offsetof(IFileDIEntry, slope) == 88 && offsetof(IFileDIEntry, intern) == 96);
static_assert(offsetof(IFileDIEntry, refwrt) == 120);

// Five 4-byte numbers and nothing else; Swap_MT treats the entry as a plain run of words and
// depends on that.
static_assert(sizeof(IFileMTEntry) == 20 && offsetof(IFileMTEntry, samples) == 4);
static_assert(offsetof(IFileMTEntry, resolution) == 8 && offsetof(IFileMTEntry, data_start) == 12);
static_assert(offsetof(IFileMTEntry, in_use) == 16);

// The same holds here: 3 words in one header and 6 in the other, with no text among them.
static_assert(sizeof(IFileExtensionHeader) == 12 && offsetof(IFileExtensionHeader, first_position) == 4);
static_assert(offsetof(IFileExtensionHeader, end_position) == 8);
static_assert(sizeof(IFileObjectHeader) == 24 && offsetof(IFileObjectHeader, key_length) == 4);
static_assert(offsetof(IFileObjectHeader, key_position) == 8 && offsetof(IFileObjectHeader, data_size) == 12);
static_assert(offsetof(IFileObjectHeader, data_position) == 16 && offsetof(IFileObjectHeader, next_position) == 20);

namespace {

// One numeric field (or array of fields) of a packed block: where, how wide, how many.
struct NumericField {
  // Bytes from the start of the block.
  std::size_t offset;
  // The unit of reversal: bytes change places within one element, not across the whole array.
  std::size_t width;
  std::size_t count;
};

// Takes width and count from the member's declared type, so they follow a change in the struct.
// For int16_t reserved_8[3] at offset 72 it gives {72, 2, 3}; for a single double the width is 8
// and the count 1.
template <typename Block, typename Member>
constexpr NumericField field(std::size_t offset) {
  using Element = std::remove_all_extents_t<Member>;
  return {offset, sizeof(Element), sizeof(Member) / sizeof(Element)};
}
// A macro because offsetof and decltype need the member's name itself, which a function cannot
// receive.
#define KORDAL_IFILE_FIELD(Block, member) field<Block, decltype(Block::member)>(offsetof(Block, member))

void reverse_width(unsigned char* p, std::size_t width) { std::reverse(p, p + width); }

// Works on bytes, so unaligned fields need no care. Reversing twice restores the block, hence each
// block must be swapped exactly once. With {72, 2, 3} it turns bytes 72-73, 74-75 and 76-77 each
// around.
void swap_fields(void* block, std::initializer_list<NumericField> fields) {
  auto* bytes = static_cast<unsigned char*>(block);
  for (const NumericField& f : fields)
    for (std::size_t i = 0; i < f.count; ++i) reverse_width(bytes + f.offset + i * f.width, f.width);
}

}  // namespace

// Lists every number of the header; the character arrays are left out because their order does not
// depend on the machine. A numeric field added to the struct must be added here too, or it stays
// reversed in swapped files.
void Swap_APB(IFileAPB& b) {
  using B = IFileAPB;
  swap_fields(
      &b,
      {KORDAL_IFILE_FIELD(B, header_size), KORDAL_IFILE_FIELD(B, number_of_groups), KORDAL_IFILE_FIELD(B, engine_type),
       KORDAL_IFILE_FIELD(B, number_of_strokes), KORDAL_IFILE_FIELD(B, geometric_unit), KORDAL_IFILE_FIELD(B, stroke),
       KORDAL_IFILE_FIELD(B, conrod_length), KORDAL_IFILE_FIELD(B, bore), KORDAL_IFILE_FIELD(B, compression_ratio),
       KORDAL_IFILE_FIELD(B, desaxi_1), KORDAL_IFILE_FIELD(B, data_group_description),
       KORDAL_IFILE_FIELD(B, reserved_1), KORDAL_IFILE_FIELD(B, software_version), KORDAL_IFILE_FIELD(B, desaxi_2),
       KORDAL_IFILE_FIELD(B, pExtensions)});
  // Of a slot's 28 bytes just the last 8 are a number; name and units before them stay as they
  // are.
  for (IFileParameterSlot& slot : b.slots) swap_fields(&slot, {KORDAL_IFILE_FIELD(IFileParameterSlot, value)});
}

// Reserved numbers are reversed like the rest, since the reader does use one of them: reserved_12
// is its stamp type. The two halves of the abscissa offset are reversed separately and keep their
// places, as the reader joins them by name.
void Swap_DGB(IFileDGB& b) {
  using B = IFileDGB;
  swap_fields(&b, {KORDAL_IFILE_FIELD(B, datart),
                   KORDAL_IFILE_FIELD(B, abscissa_type),
                   KORDAL_IFILE_FIELD(B, dltphi),
                   KORDAL_IFILE_FIELD(B, dltzei),
                   KORDAL_IFILE_FIELD(B, number_of_channels),
                   KORDAL_IFILE_FIELD(B, reserved_1),
                   KORDAL_IFILE_FIELD(B, reserved_2),
                   KORDAL_IFILE_FIELD(B, fortyp),
                   KORDAL_IFILE_FIELD(B, abscissa_tables),
                   KORDAL_IFILE_FIELD(B, reserved_3),
                   KORDAL_IFILE_FIELD(B, number_of_cycles),
                   KORDAL_IFILE_FIELD(B, reserved_4),
                   KORDAL_IFILE_FIELD(B, reserved_5),
                   KORDAL_IFILE_FIELD(B, zyklng),
                   KORDAL_IFILE_FIELD(B, reserved_6),
                   KORDAL_IFILE_FIELD(B, reserved_7),
                   KORDAL_IFILE_FIELD(B, datfor),
                   KORDAL_IFILE_FIELD(B, reserved_8),
                   KORDAL_IFILE_FIELD(B, diradr),
                   KORDAL_IFILE_FIELD(B, absolute_time_address),
                   KORDAL_IFILE_FIELD(B, mpladr),
                   KORDAL_IFILE_FIELD(B, aztadr),
                   KORDAL_IFILE_FIELD(B, rztadr),
                   KORDAL_IFILE_FIELD(B, reserved_9),
                   KORDAL_IFILE_FIELD(B, CDMRNGST),
                   KORDAL_IFILE_FIELD(B, angle_1),
                   KORDAL_IFILE_FIELD(B, angle_2),
                   KORDAL_IFILE_FIELD(B, polytropic_exponent),
                   KORDAL_IFILE_FIELD(B, reserved_10),
                   KORDAL_IFILE_FIELD(B, azt_length),
                   KORDAL_IFILE_FIELD(B, reserved_11),
                   KORDAL_IFILE_FIELD(B, abscissa_length),
                   KORDAL_IFILE_FIELD(B, zero_level_window),
                   KORDAL_IFILE_FIELD(B, intake_window),
                   KORDAL_IFILE_FIELD(B, exhaust_window),
                   KORDAL_IFILE_FIELD(B, reserved_12),
                   KORDAL_IFILE_FIELD(B, reserved_13),
                   KORDAL_IFILE_FIELD(B, abscissa_offset_low),
                   KORDAL_IFILE_FIELD(B, abscissa_offset_high),
                   KORDAL_IFILE_FIELD(B, cdm_address),
                   KORDAL_IFILE_FIELD(B, cdm_length),
                   KORDAL_IFILE_FIELD(B, second_reference_window)});
}

// reserved_1 is missing from the list because it is a character array; the other reserved fields
// are numbers.
void Swap_DI(IFileDIEntry& e) {
  using E = IFileDIEntry;
  swap_fields(&e,
              {KORDAL_IFILE_FIELD(E, minimum), KORDAL_IFILE_FIELD(E, maximum), KORDAL_IFILE_FIELD(E, reserved_2),
               KORDAL_IFILE_FIELD(E, reserved_3), KORDAL_IFILE_FIELD(E, tdc_offset), KORDAL_IFILE_FIELD(E, desori),
               KORDAL_IFILE_FIELD(E, samples), KORDAL_IFILE_FIELD(E, reserved_4), KORDAL_IFILE_FIELD(E, offset_code),
               KORDAL_IFILE_FIELD(E, kind_code), KORDAL_IFILE_FIELD(E, reserved_5), KORDAL_IFILE_FIELD(E, mitofs),
               KORDAL_IFILE_FIELD(E, nulwrt), KORDAL_IFILE_FIELD(E, offset), KORDAL_IFILE_FIELD(E, slope),
               KORDAL_IFILE_FIELD(E, intern), KORDAL_IFILE_FIELD(E, refwrt)});
}

// The remaining blocks hold numbers only, all of one width.
void Swap_MT(IFileMTEntry& e) { swap_fields(&e, {{0, 4, sizeof e / 4}}); }
void Swap_Extension_Header(IFileExtensionHeader& h) { swap_fields(&h, {{0, 4, sizeof h / 4}}); }
void Swap_Object_Header(IFileObjectHeader& h) { swap_fields(&h, {{0, 4, sizeof h / 4}}); }

#undef KORDAL_IFILE_FIELD

// Looks at four bytes only. 1024 is 0x0400, so the other byte order reads as 0x0004. A ZIP archive
// starts with the bytes 50 4B 03 04, which read as the words 0x4B50 and 0x0403. The copy into
// words allows an unaligned start.
IFileByteOrder Detect_IFile_Byte_Order(const void* start, std::size_t size) {
  if (!start || size < 4) return IFileByteOrder::Unknown;
  int16_t words[2];
  std::memcpy(words, start, sizeof words);
  if (words[0] == kHeaderSize) return IFileByteOrder::Native;
  if (words[0] == Byte_Reversed(kHeaderSize)) return IFileByteOrder::Swapped;
  if (words[0] == 0x4B50 && words[1] == 0x0403) return IFileByteOrder::Zip;
  return IFileByteOrder::Unknown;
}

// On refusal neither apb nor swapped is written, so the caller must look at the result before
// using them.
bool Decode_IFile_APB(const void* bytes, std::size_t size, IFileAPB& apb, bool& swapped) {
  if (!bytes || size < sizeof(IFileAPB)) {
    logmessage(LOG_WARNING, "AVL I-File is too small to be valid\n");
    return false;
  }
  switch (Detect_IFile_Byte_Order(bytes, size)) {
    case IFileByteOrder::Zip:
      logmessage(LOG_ERROR, "Input file is a ZIP file.  Please uncompress before processing!\n");
      return false;
    case IFileByteOrder::Unknown: logmessage(LOG_WARNING, "Unknown File Format!\n"); return false;
    case IFileByteOrder::Native:
    case IFileByteOrder::Swapped: break;
  }
  std::memcpy(&apb, bytes, sizeof apb);
  // Only the native and the swapped order get this far, so a first word other than 1024 means
  // swapped.
  swapped = apb.header_size != kHeaderSize;
  if (swapped) Swap_APB(apb);
  return true;
}

// The width bounds the scan, so a field filled to its last byte, without a terminator, is read in
// full. The bytes keep the encoding of the file.
std::string IFile_Field_Text(const char* field, std::size_t width) {
  return field ? std::string(field, strnlen(field, width)) : std::string();
}

// A text as long as the field or longer leaves no terminator in it, which IFile_Field_Text allows
// for. A null text gives a field of zeros.
void Set_IFile_Field_Text(char* field, std::size_t width, const char* text) {
  std::memset(field, 0, width);
  if (text) std::memcpy(field, text, strnlen(text, width));
}

// Checks against the file size and not the limit: a position past the limit is accepted, but
// remaining() is then 0 and reads fail. The end of the file itself is a valid position. A refused
// seek leaves position_ alone.
bool IFileReader::seek(uint64_t position) {
  if (!file_ || position > size_ || std::fseek(file_, static_cast<long>(position), SEEK_SET) != 0) return false;
  position_ = position;
  return true;
}

// A request beyond the limit is refused whole, before anything is read. A count of 0 succeeds
// without touching the stream.
bool IFileReader::read_bytes(void* data, std::size_t count) {
  if (count > remaining()) return false;
  const std::size_t got = count ? std::fread(data, 1, count, file_) : 0;
  // Counts what really arrived, so position() still matches the stream after a short read.
  position_ += got;
  return got == count;
}

// On success the reader stands just after the text, whatever part of it was kept, so the next item
// can be read at once.
bool Read_IFile_Text(IFileReader& reader, std::string& text, std::size_t capacity, uint32_t& stored_length) {
  text.clear();
  stored_length = 0;
  if (!reader.read(stored_length) || stored_length > reader.remaining()) return false;
  // With a stored length of 13 and a capacity of 10, 9 bytes are kept and 4 skipped. A capacity of
  // 0 keeps nothing and skips all 13.
  const std::size_t kept = capacity ? std::min<std::size_t>(stored_length, capacity - 1) : 0;
  text.resize(kept);
  if (!reader.read_bytes(text.data(), kept) || !reader.skip(stored_length - kept)) return false;
  text.resize(strnlen(text.c_str(), kept));  // the stored terminator is not part of the text
  return true;
}

// Goes through the string overload, which holds the text to capacity - 1 characters, so the
// terminator fits. The buffer is terminated on failure too, and with a null buffer the text is
// simply passed over.
bool Read_IFile_Text(IFileReader& reader, char* buffer, std::size_t capacity, uint32_t& stored_length) {
  std::string text;
  const bool ok = Read_IFile_Text(reader, text, capacity, stored_length);
  if (buffer && capacity) {
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
  }
  return ok;
}

// "bar" becomes the length 4 and the bytes b, a, r, 0, eight bytes in all. A null or empty text is
// the zero length alone.
void Append_IFile_Text(std::string& data, const char* text) {
  const std::size_t length = text ? std::strlen(text) : 0;
  const uint32_t stored = length ? static_cast<uint32_t>(length + 1) : 0;
  data.append(reinterpret_cast<const char*>(&stored), sizeof stored);
  if (length) data.append(text, length + 1);
}

}  // namespace kordal::ifile
