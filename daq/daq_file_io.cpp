#include "daq/daq_file_io.h"

#include <algorithm>
#include <bit>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/filedata.h"
#include "util/log.h"
#include "util/text_encoding.h"

namespace kordal::daq {

namespace {

constexpr uint32_t kUtf16Flag = 0x80000000u;

// The legacy text up to its first NUL, as UTF-8 in a field of `size` bytes.
void StoreLegacyText(const uint8_t* bytes, std::size_t length, char* field, std::size_t size) {
  const auto* text = reinterpret_cast<const char*>(bytes);
  const std::string utf8 = kordal::text::Windows1252ToUtf8(std::string_view(text, strnlen(text, length)));
  Copy_Bounded_Text(field, size, utf8.c_str());
}

// The field's text (up to its NUL within `size` bytes) as Windows-1252.
std::string LegacyText(const char* field, std::size_t size) {
  if (field == nullptr || size == 0) return {};
  return kordal::text::Utf8ToWindows1252(std::string_view(field, strnlen(field, size)));
}

thread_local bool quiet_log = false;

__attribute__((format(printf, 2, 0))) void LogFormatted(const char* function, const char* format, va_list args) {
  if (quiet_log) return;
  char text[kLogMessageBuffer];
  std::vsnprintf(text, sizeof text, format, args);
  kordal::log::Entry(std::string(function) + ": " + text + "\n");
}

}  // namespace

// ---- Reader ---------------------------------------------------------------------------

DAQFileReader::DAQFileReader(const uint8_t* data, std::size_t size, uint32_t version)
    : data_(data), size_(data == nullptr ? 0 : size), version_(version) {}

bool DAQFileReader::Fail(bool truncated) {
  failed_ = true;
  truncated_ = truncated_ || truncated;
  return false;
}

bool DAQFileReader::Take(void* out, std::size_t bytes) {
  if (failed_) return false;
  if (bytes > left()) return Fail(true);
  std::memcpy(out, data_ + position_, bytes);
  position_ += bytes;
  return true;
}

bool DAQFileReader::U32(uint32_t* value) {
  uint8_t b[4];
  if (!Take(b, sizeof b)) return false;
  *value = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
  return true;
}

bool DAQFileReader::U16(uint16_t* value) {
  uint8_t b[2];
  if (!Take(b, sizeof b)) return false;
  *value = static_cast<uint16_t>(b[0] | b[1] << 8);
  return true;
}

bool DAQFileReader::U64(uint64_t* value) {
  uint32_t low, high;
  if (left() < 8 && !failed_) return Fail(true);
  if (!U32(&low) || !U32(&high)) return false;
  *value = uint64_t{high} << 32 | low;
  return true;
}

bool DAQFileReader::I32(int32_t* value) {
  uint32_t raw;
  if (!U32(&raw)) return false;
  *value = static_cast<int32_t>(raw);
  return true;
}

bool DAQFileReader::F32(float* value) {
  uint32_t raw;
  if (!U32(&raw)) return false;
  *value = std::bit_cast<float>(raw);
  return true;
}

bool DAQFileReader::F64(double* value) {
  uint32_t low, high;
  if (left() < 8 && !failed_) return Fail(true);
  if (!U32(&low) || !U32(&high)) return false;
  *value = std::bit_cast<double>(uint64_t{high} << 32 | low);
  return true;
}

bool DAQFileReader::Byte(uint8_t* value) { return Take(value, 1); }

bool DAQFileReader::Bool32(uint8_t* value) {
  uint32_t raw;
  if (!U32(&raw)) return false;
  *value = (raw & 0xFF) != 0 ? 1 : 0;
  return true;
}

bool DAQFileReader::Skip(std::size_t bytes) {
  if (failed_) return false;
  if (bytes > left()) return Fail(true);
  position_ += bytes;
  return true;
}

bool DAQFileReader::Raw(void* out, std::size_t bytes) { return Take(out, bytes); }

bool DAQFileReader::Expect(uint64_t count, std::size_t bytes_each) {
  if (failed_) return false;
  if (bytes_each != 0 && count > left() / bytes_each) return Fail(true);
  return true;
}

bool DAQFileReader::FixedText(char* field, std::size_t size) {
  if (failed_) return false;
  if (size > left()) return Fail(true);
  if (size != 0) StoreLegacyText(data_ + position_, size - 1, field, size);
  position_ += size;
  return true;
}

bool DAQFileReader::CountedText(char* field, std::size_t size) {
  uint32_t length;
  if (failed_) return false;
  if (left() < 4) return Fail(true);
  const std::size_t start = position_;
  U32(&length);
  if (length > left()) {
    position_ = start;
    return Fail(true);
  }
  if (size != 0) StoreLegacyText(data_ + position_, std::min<std::size_t>(length, size - 1), field, size);
  position_ += length;
  return true;
}

bool DAQFileReader::Text(char* field, std::size_t size) {
  return version_ < kFirstCountedTextVersion ? FixedText(field, size) : CountedText(field, size);
}

bool DAQFileReader::String(std::string* utf8) {
  uint32_t length;
  if (failed_) return false;
  if (left() < 4) return Fail(true);
  const std::size_t start = position_;
  U32(&length);
  const bool wide = (length & kUtf16Flag) != 0;
  const std::size_t bytes = wide ? std::size_t{length & ~kUtf16Flag} * 2 : length;
  if (bytes > left()) {
    position_ = start;
    return Fail(true);
  }
  const uint8_t* text = data_ + position_;
  if (wide) {
    std::u16string units;
    for (std::size_t i = 0; i + 1 < bytes; i += 2) {
      const char16_t unit = char16_t(text[i] | text[i + 1] << 8);
      if (unit == 0) break;
      units += unit;
    }
    *utf8 = kordal::text::Utf16ToUtf8(units);
  } else {
    const auto* legacy = reinterpret_cast<const char*>(text);
    *utf8 = kordal::text::Windows1252ToUtf8(std::string_view(legacy, strnlen(legacy, bytes)));
  }
  position_ += bytes;
  return true;
}

bool DAQFileReader::FixedString(std::string* utf8, std::size_t size) {
  std::vector<char> field(size + 1, '\0');
  if (!FixedText(field.data(), size)) return false;
  *utf8 = field.data();
  return true;
}

bool DAQFileReader::CountedString(std::string* utf8, std::size_t size) {
  std::vector<char> field(size + 1, '\0');
  if (!CountedText(field.data(), size)) return false;
  *utf8 = field.data();
  return true;
}

bool DAQFileReader::Count(uint32_t* count, const DAQCountRule& rule, std::size_t record_bytes, const char* function) {
  uint32_t value;
  if (!U32(&value)) return false;
  *count = value;
  if (version_ >= rule.complement_from) {
    uint32_t complement;
    if (!U32(&complement)) return false;
    if (complement != ~value) return Refuse(function, "%s", rule.mismatch);
  }
  if (rule.excessive != nullptr && value > rule.limit) return Refuse(function, "%s", rule.excessive);
  // Every record takes some bytes: a count the rest of the file cannot hold is a short file,
  // found before anything is allocated for it.
  return Expect(value, record_bytes);
}

bool DAQFileReader::Refuse(const char* function, const char* format, ...) {
  va_list args;
  va_start(args, format);
  LogFormatted(function, format, args);
  va_end(args);
  return Fail(false);
}

// ---- Writer ---------------------------------------------------------------------------

void DAQFileWriter::U32(uint32_t value) {
  const uint8_t b[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
  bytes_.insert(bytes_.end(), b, b + 4);
}

void DAQFileWriter::U16(uint16_t value) {
  bytes_.push_back(static_cast<uint8_t>(value));
  bytes_.push_back(static_cast<uint8_t>(value >> 8));
}

void DAQFileWriter::U64(uint64_t value) {
  U32(static_cast<uint32_t>(value));
  U32(static_cast<uint32_t>(value >> 32));
}

void DAQFileWriter::I32(int32_t value) { U32(static_cast<uint32_t>(value)); }

void DAQFileWriter::F32(float value) { U32(std::bit_cast<uint32_t>(value)); }

void DAQFileWriter::F64(double value) {
  const uint64_t raw = std::bit_cast<uint64_t>(value);
  U32(static_cast<uint32_t>(raw));
  U32(static_cast<uint32_t>(raw >> 32));
}

void DAQFileWriter::Byte(uint8_t value) { bytes_.push_back(value); }

void DAQFileWriter::Bool32(bool value) { U32(value ? 1 : 0); }

void DAQFileWriter::Zeros(std::size_t bytes) { bytes_.insert(bytes_.end(), bytes, 0); }

void DAQFileWriter::Raw(const void* bytes, std::size_t size) {
  const auto* b = static_cast<const uint8_t*>(bytes);
  bytes_.insert(bytes_.end(), b, b + size);
}

void DAQFileWriter::FixedText(const char* field, std::size_t size) {
  if (size == 0) return;
  std::string text = LegacyText(field, size);
  if (text.size() > size - 1) text.resize(size - 1);
  bytes_.insert(bytes_.end(), text.begin(), text.end());
  Zeros(size - text.size());
}

void DAQFileWriter::CountedText(const char* field, std::size_t size) {
  const std::string text = LegacyText(field, size);
  U32(static_cast<uint32_t>(text.size()));
  bytes_.insert(bytes_.end(), text.begin(), text.end());
}

void DAQFileWriter::Text(const char* field, std::size_t size) {
  if (version_ < kFirstCountedTextVersion)
    FixedText(field, size);
  else
    CountedText(field, size);
}

void DAQFileWriter::String(const std::string& utf8) {
  const std::u16string units = kordal::text::Utf8ToUtf16(utf8);
  if (units.empty()) {
    U32(0);
    return;
  }
  U32(static_cast<uint32_t>(units.size()) | kUtf16Flag);
  for (char16_t unit : units) {
    bytes_.push_back(static_cast<uint8_t>(unit & 0xFF));
    bytes_.push_back(static_cast<uint8_t>(unit >> 8));
  }
}

void DAQFileWriter::FixedString(const std::string& utf8, std::size_t size) {
  if (size == 0) return;
  std::string text = kordal::text::Utf8ToWindows1252(utf8);
  text.resize(strnlen(text.c_str(), text.size()));
  if (text.size() > size - 1) text.resize(size - 1);
  bytes_.insert(bytes_.end(), text.begin(), text.end());
  Zeros(size - text.size());
}

void DAQFileWriter::CountedString(const std::string& utf8, std::size_t max_characters) {
  std::string text = kordal::text::Utf8ToWindows1252(utf8);
  text.resize(std::min(strnlen(text.c_str(), text.size()), max_characters));
  U32(static_cast<uint32_t>(text.size()));
  bytes_.insert(bytes_.end(), text.begin(), text.end());
}

void DAQFileWriter::Count(uint32_t count, const DAQCountRule& rule) {
  U32(count);
  if (version_ >= rule.complement_from) U32(~count);
}

QuietDAQFileLog::QuietDAQFileLog() : was_quiet_(std::exchange(quiet_log, true)) {}
QuietDAQFileLog::~QuietDAQFileLog() { quiet_log = was_quiet_; }

void LogDAQFile(const char* function, const char* format, ...) {
  va_list args;
  va_start(args, format);
  LogFormatted(function, format, args);
  va_end(args);
}

}  // namespace kordal::daq
