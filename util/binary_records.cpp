#include "util/binary_records.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

#include "util/text_encoding.h"

namespace {

constexpr uint32_t kUtf16Flag = 0x80000000u;

// Reads exactly `count` bytes, growing the buffer only as data arrives, so a corrupt
// length word cannot allocate more than the stream holds.
bool ReadExactly(FILE* file, std::size_t count, std::string* bytes) {
  constexpr std::size_t kChunk = 64 * 1024;
  bytes->clear();
  while (bytes->size() < count) {
    const std::size_t old = bytes->size();
    const std::size_t want = std::min(kChunk, count - old);
    bytes->resize(old + want);
    const std::size_t got = std::fread(bytes->data() + old, 1, want, file);
    bytes->resize(old + got);
    if (got < want) return false;
  }
  return true;
}

std::u16string DecodeUtf16Le(const std::string& bytes) {
  std::u16string text;
  text.reserve(bytes.size() / 2);
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const char16_t unit =
        char16_t(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8);
    if (unit == 0) break;  // the stored text ends at a zero unit
    text += unit;
  }
  return text;
}

std::size_t WriteColour(const Colour& colour, std::size_t size, FILE* file) {
  if (!file) return 0;
  const std::array<uint8_t, 4> bytes = {colour.red, colour.green, colour.blue, colour.alpha};
  return std::fwrite(bytes.data(), 1, size, file);
}

std::size_t ReadColour(Colour* colour, std::size_t size, FILE* file) {
  if (!file || !colour) return 0;
  std::array<uint8_t, 4> bytes = {0, 0, 0, 255};
  if (std::fread(bytes.data(), 1, size, file) != size) return 0;
  *colour = Colour{bytes[0], bytes[1], bytes[2], bytes[3]};
  return 1;
}

// Older versions know no custom dash patterns nor the marker shapes 7 to 9.
constexpr int kFirstVersionWithCustomStyles = 70;
constexpr int kFirstVersionWithWidth = 2;
constexpr int kFirstVersionWithStepped = 68;
constexpr int kFirstVersionWithMarkerRate = 77;
constexpr int32_t kLongDash = 102;
constexpr int32_t kShortDash = 103;
constexpr int32_t kSolid = 100;

int32_t StoredLineStyle(int32_t style, int version) {
  return version < kFirstVersionWithCustomStyles && style >= 120 ? kLongDash : style;
}

int32_t StoredMarkerStyle(int32_t shape, int version) {
  if (version >= kFirstVersionWithCustomStyles) return shape;
  switch (shape) {
    case 7: return 2;
    case 8: return 5;
    case 9: return 4;
    default: return shape;
  }
}

int32_t LoadedLineStyle(int32_t style) {
  if (style == kShortDash) return kLongDash;
  const bool known = (style >= 100 && style <= 106) || (style >= 111 && style <= 116) || (style >= 120 && style <= 134);
  return known ? style : kSolid;
}

int32_t LoadedMarkerType(int32_t type) { return type == kMarkerFilled || type == kMarkerHollow ? type : kMarkerNone; }

}  // namespace

std::size_t WriteUInt32(uint32_t value, FILE* file) {
  if (!file) return 0;
  const std::array<unsigned char, 4> bytes = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                              static_cast<unsigned char>(value >> 16),
                                              static_cast<unsigned char>(value >> 24)};
  return std::fwrite(bytes.data(), 4, 1, file);
}

std::size_t ReadUInt32(uint32_t* value, FILE* file) {
  if (!file || !value) return 0;
  std::array<unsigned char, 4> b;
  if (std::fread(b.data(), 4, 1, file) != 1) return 0;
  *value = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
  return 1;
}

std::size_t WriteInt32(int32_t value, FILE* file) { return WriteUInt32(static_cast<uint32_t>(value), file); }

std::size_t ReadInt32(int32_t* value, FILE* file) {
  if (!value) return 0;
  uint32_t raw = static_cast<uint32_t>(*value);
  const std::size_t items = ReadUInt32(&raw, file);
  *value = static_cast<int32_t>(raw);
  return items;
}

std::size_t WriteFloat32(float value, FILE* file) { return WriteUInt32(std::bit_cast<uint32_t>(value), file); }

std::size_t ReadFloat32(float* value, FILE* file) {
  if (!value) return 0;
  uint32_t raw = 0;
  if (ReadUInt32(&raw, file) != 1) return 0;
  *value = std::bit_cast<float>(raw);
  return 1;
}

std::size_t WriteByte(uint8_t value, FILE* file) { return file ? std::fwrite(&value, 1, 1, file) : 0; }

std::size_t ReadByte(uint8_t* value, FILE* file) { return file && value ? std::fread(value, 1, 1, file) : 0; }

std::size_t WriteFileString(std::u16string_view text, FILE* file) {
  if (!file) return 0;
  if (text.empty()) return WriteUInt32(0, file);
  if (text.size() >= kUtf16Flag) return 0;  // cannot be stored
  std::string bytes(text.size() * 2, '\0');
  for (std::size_t i = 0; i < text.size(); ++i) {
    bytes[2 * i] = static_cast<char>(text[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<char>(text[i] >> 8);
  }
  const std::size_t items = WriteUInt32(static_cast<uint32_t>(text.size()) | kUtf16Flag, file);
  return items * 4 + std::fwrite(bytes.data(), 1, bytes.size(), file);
}

std::size_t WriteFileString(std::string_view utf8, FILE* file) {
  return WriteFileString(kordal::text::Utf8ToUtf16(utf8), file);
}

std::size_t ReadFileString(std::u16string* text, FILE* file) {
  if (!file || !text) return 0;
  uint32_t word = 0;
  if (ReadUInt32(&word, file) != 1) return 0;
  if (word == 0) {
    text->clear();
    return 1;
  }
  const bool wide = word > kUtf16Flag;
  const std::size_t bytes_to_read = wide ? std::size_t{word - kUtf16Flag} * 2 : std::size_t{word};
  std::string bytes;
  if (!ReadExactly(file, bytes_to_read, &bytes)) return 0;
  if (wide) {
    *text = DecodeUtf16Le(bytes);
  } else {
    bytes.resize(std::min(bytes.size(), bytes.find('\0')));
    *text = kordal::text::Windows1252ToUtf16(bytes);
  }
  return 1;
}

std::size_t ReadFileString(std::string* utf8, FILE* file) {
  if (!utf8) return 0;
  std::u16string text;
  const std::size_t items = ReadFileString(&text, file);
  if (items == 1) *utf8 = kordal::text::Utf16ToUtf8(text);
  return items;
}

std::size_t WriteColourRGB(const Colour& colour, FILE* file) { return WriteColour(colour, 3, file); }
std::size_t WriteColourRGBA(const Colour& colour, FILE* file) { return WriteColour(colour, 4, file); }
std::size_t ReadColourRGB(Colour* colour, FILE* file) { return ReadColour(colour, 3, file); }
std::size_t ReadColourRGBA(Colour* colour, FILE* file) { return ReadColour(colour, 4, file); }

std::size_t WritePenStyle(const TraceStyle* style, int version, FILE* file) {
  if (!style || !file) return 0;
  std::size_t items = WriteInt32(style->line_width, file);
  items += WriteInt32(StoredLineStyle(style->line_style, version), file);
  items += WriteColourRGB(style->line_colour, file);
  items += WriteInt32(StoredMarkerStyle(style->marker_style, version), file);
  items += WriteInt32(style->marker_type, file);
  items += WriteColourRGB(style->marker_colour, file);
  items += WriteInt32(style->marker_size, file);
  items += version >= kFirstVersionWithStepped ? std::fwrite(&style->stepped, 1, 1, file) : 1;
  items += version >= kFirstVersionWithMarkerRate ? WriteInt32(style->marker_rate, file) : 1;
  return items;
}

std::size_t ReadPenStyle(TraceStyle* style, int version, FILE* file) {
  if (!style || !file) return 0;
  std::size_t items = 1;
  if (version >= kFirstVersionWithWidth)
    items = ReadInt32(&style->line_width, file);
  else
    style->line_width = 1;
  const std::size_t line_style_items = ReadInt32(&style->line_style, file);
  if (line_style_items) style->line_style = LoadedLineStyle(style->line_style);
  items += line_style_items;
  items += ReadColourRGB(&style->line_colour, file);
  if (version >= kFirstVersionWithWidth) {
    items += ReadInt32(&style->marker_style, file);
    items += ReadInt32(&style->marker_type, file);
  } else {
    items += ReadInt32(&style->marker_type, file);
    items += ReadInt32(&style->marker_style, file);
  }
  style->marker_type = LoadedMarkerType(style->marker_type);
  items += ReadColourRGB(&style->marker_colour, file);
  items += ReadInt32(&style->marker_size, file);
  style->stepped = 0;
  items += version >= kFirstVersionWithStepped ? std::fread(&style->stepped, 1, 1, file) : 1;
  style->marker_rate = 1;
  items += version >= kFirstVersionWithMarkerRate ? ReadInt32(&style->marker_rate, file) : 1;
  return items;
}
