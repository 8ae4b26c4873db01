/*
 * Converts time stamp text to seconds since 1970 and back, moves numbers and strings to and from
 * open binary files, splits delimited lines and edits bits and byte order. A stamp is read in a
 * fixed sequence: one StampFields passes from form matching through normalising and the range
 * check to mktime. The opposite conversions take their fields from Local_Date. No state is kept
 * here between calls; the file functions work at the current position of the caller's FILE, so the
 * order of calls is the order of the bytes.
 */
#include "analysis/utils.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>

// ---- Time stamps -------------------------------------------------------------------
namespace {

enum class StampForm { kNone, kDate, kShortTime, kFullTime };

// Broken-down time as the forms fill it: year since 1900 and 0-based month once a form
// matched, raw values as the last failed form left them otherwise.
struct StampFields {
  int year = 109;  // 2009
  int month = 0;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// Each form fills what it converts before it stops, as sscanf does; later forms start
// from what the failed ones left.
StampForm MatchForm(const char* text, StampFields* f) {
  // The last field is four wide so that a year fits there too: "13.05.2019" fills year 13, month 5
  // and day 2019, which NormaliseMatchedFields swaps.
  for (const char* date : {"%04d/%02d/%04d", "%04d.%02d.%04d", "%04d-%02d-%04d"})
    if (std::sscanf(text, date, &f->year, &f->month, &f->day) == 3) return StampForm::kDate;
  // Has to be tried before the 14-digit form: %d skips blanks, so that form would accept "20190513
  // 91530" with hour 91, where this one gives 9, 15 and 30. The length test keeps text[8] inside
  // the string.
  if (std::strlen(text) > 8 && text[8] == ' ' &&
      std::sscanf(text, "%04d%02d%02d %1d%02d%02d", &f->year, &f->month, &f->day, &f->hour, &f->minute, &f->second) ==
          6 &&
      f->hour <= 9)
    return StampForm::kShortTime;
  if (std::sscanf(text, "%04d%02d%02d%02d%02d%02d", &f->year, &f->month, &f->day, &f->hour, &f->minute, &f->second) ==
      6)
    return StampForm::kFullTime;
  return StampForm::kNone;
}

void NormaliseMatchedFields(StampForm form, StampFields* f) {
  if (f->day > 31 && f->year <= 31) std::swap(f->day, f->year);  // day-first dates
  // Years end up counted from 1900. In the other forms a year below 80 belongs to the 2000s, so 19
  // becomes 119 (2019), while 95 stays 95 (1995) and 2019 becomes 119.
  if (form == StampForm::kFullTime)
    f->year = f->year > 1900 ? f->year - 1900 : f->year;
  else
    f->year = f->year < 80 ? f->year + 100 : f->year <= 1900 ? f->year : f->year - 1900;
  f->month -= 1;
}

// Also sees the leftovers of unmatched text. "x" leaves the defaults, which pass as 2009-01-01;
// "2019 x" leaves a raw 2019 in year, which counts as 3919 here and fails, so the caller gets the
// current time.
bool IsValidStamp(const StampFields& f) {
  const int calendar_year = f.year + 1900;
  return f.hour >= 0 && f.hour <= 23 && f.minute >= 0 && f.minute <= 59 && f.second >= 0 && f.second <= 59 &&
         f.day >= 1 && f.day <= 31 && calendar_year >= 1980 && calendar_year <= 2100;
}

int64_t LocalStandardTime(const StampFields& f) {
  std::tm fields{};
  fields.tm_year = f.year;
  fields.tm_mon = f.month;
  fields.tm_mday = f.day;
  fields.tm_hour = f.hour;
  fields.tm_min = f.minute;
  fields.tm_sec = f.second;
  // 0 rather than -1 keeps mktime from deciding by itself whether summer time applies, so the hour
  // a clock change repeats has one meaning.
  fields.tm_isdst = 0;
  return int64_t(std::mktime(&fields));
}

}  // namespace

TimeStampReading Read_Time_Stamp(const char* text) {
  StampFields fields;
  if (!text) return {LocalStandardTime(fields), false};
  const StampForm form = MatchForm(text, &fields);
  if (form == StampForm::kNone)
    logmessage(LOG_WARNING, "Unknown time format\n");
  else
    NormaliseMatchedFields(form, &fields);
  // Logged before the range check, so that rejected values can be seen too.
  logmessage(LOG_DEBUG, "%s: %02d.%02d.%04d %02d:%02d:%02d\n", text, fields.day, fields.month + 1, fields.year + 1900,
             fields.hour, fields.minute, fields.second);
  if (!IsValidStamp(fields)) {
    logmessage(LOG_WARNING, "Could not convert time stamp to valid time (%s)\n", text);
    return {int64_t(std::time(nullptr)), false};
  }
  return {LocalStandardTime(fields), form != StampForm::kNone};
}

int64_t Parse_Time_Stamp(const char* text) { return Read_Time_Stamp(text).time; }

bool Local_Date(int64_t date, std::tm* local) {
  const std::time_t seconds = std::time_t(date);
  return date != kNoDate && localtime_r(&seconds, local) != nullptr;
}

std::string Readable_Date(int64_t time) {
  if (time == kNoDate) return "no date";
  std::tm local{};
  char text[64] = "";
  // strftime returns 0 when the text does not fit and leaves the buffer unspecified, hence the
  // fixed phrase.
  if (!Local_Date(time, &local) || std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local) == 0)
    return "an unknown date";
  return text;
}

void Format_Time_Stamp(const int64_t* time, char* out) {
  std::tm local{};
  if (!time || !out || !Local_Date(*time, &local)) return;
  const int year = local.tm_year + 1900;
  // Four year digits and five pairs make exactly the 14 characters copied below; a longer year
  // would push the seconds out. On each early return `out` keeps its old content, so a caller who
  // wants an empty field must clear it first.
  if (year < 0 || year > 9999) return;
  char digits[64];
  std::snprintf(digits, sizeof digits, "%04d%02d%02d%02d%02d%02d", year, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                local.tm_min, local.tm_sec);
  std::memcpy(out, digits, kTimeStampBuffer - 1);
  out[kTimeStampBuffer - 1] = '\0';
}

// ---- Binary writers ----------------------------------------------------------------
namespace {
template <typename T>
std::size_t WriteValue(T value, FILE* file) {
  // The value is one item, so the result is 1 or 0, not a byte count.
  return file ? std::fwrite(&value, sizeof value, 1, file) : 0;
}
}  // namespace

std::size_t Write_Bytes(const void* data, std::size_t length, FILE* file) {
  return file && data && length ? std::fwrite(data, length, 1, file) : 0;
}
std::size_t Write_Double(double value, FILE* file) { return WriteValue(value, file); }
std::size_t Write_Float(float value, FILE* file) { return WriteValue(value, file); }
std::size_t Write_Int32(int32_t value, FILE* file) { return WriteValue(value, file); }
std::size_t Write_UInt32(uint32_t value, FILE* file) { return WriteValue(value, file); }
// The cast fixes the width written to two bytes: 65535 and -1 store the same pattern.
std::size_t Write_Int16(int value, FILE* file) { return WriteValue(static_cast<int16_t>(value), file); }

std::size_t Write_Padding(std::size_t count, FILE* file) {
  std::size_t written = 0;
  for (std::size_t i = 0; file && i < count; ++i) written += std::fputc(0, file) == 0 ? 1 : 0;
  return written;
}

// For "abc" and a width of 8 the result is 1 + 5 = 6. A text that fills the width gets no
// terminator, so a reader must know the width.
std::size_t Write_Fixed_String(const char* text, std::size_t width, FILE* file) {
  if (!file) return 0;
  const std::size_t length = text ? strnlen(text, width) : 0;
  const std::size_t items = length ? std::fwrite(text, length, 1, file) : 0;
  return items + Write_Padding(width - length, file);
}

std::size_t Write_Length_Prefixed_String(const char* text, FILE* file, std::size_t maximum) {
  if (!text || !file) return 0;
  // The cap keeps the count within its 32-bit prefix, and strnlen reads no further than `maximum`,
  // so the text needs no terminator if it is that long.
  const std::size_t count = strnlen(text, std::min<std::size_t>(maximum, UINT32_MAX));
  if (Write_UInt32(uint32_t(count), file) != 1) return 0;
  return 4 + (count ? std::fwrite(text, 1, count, file) : 0);
}

// ---- Readers -----------------------------------------------------------------------
namespace {
// Skips `count` bytes by reading them, so a record running past the end is noticed.
bool SkipBytes(FILE* file, uint64_t count) {
  char scratch[4096];
  while (count > 0) {
    const std::size_t chunk = std::size_t(std::min<uint64_t>(count, sizeof scratch));
    if (std::fread(scratch, 1, chunk, file) != chunk) return false;
    count -= chunk;
  }
  return true;
}
}  // namespace

int Read_Length_Prefixed_String(char* buffer, FILE* file, std::size_t size) {
  if (!buffer || !file || size == 0) return 0;
  uint32_t count = 0;
  if (std::fread(&count, sizeof count, 1, file) != 1) return 0;
  // With a count of 10 and a size of 4, four bytes are read, the terminator replaces the fourth
  // and SkipBytes consumes the other six, leaving the file at the next record.
  const std::size_t wanted = std::min<std::size_t>(count, size);
  const std::size_t got = std::fread(buffer, 1, wanted, file);
  buffer[std::min(got, size - 1)] = '\0';
  if (got != wanted) return 0;
  return SkipBytes(file, count - wanted) ? 1 : 0;
}

int64_t File_Length(FILE* file) {
  if (!file) return -1;
  const off_t position = ftello(file);
  if (position < 0 || fseeko(file, 0, SEEK_END) != 0) return -1;
  const off_t length = ftello(file);
  // The position is restored before `length` is judged, so a failed ftello does not leave the file
  // at its end.
  if (fseeko(file, position, SEEK_SET) != 0) return -1;
  return length < 0 ? -1 : int64_t(length);
}

// ---- Text helpers ------------------------------------------------------------------
namespace {

constexpr std::size_t kMaxLineLength = 65536;

struct Separators {
  unsigned flags;
  char extra;
  // Skippable characters collapse in runs, commas count one by one. A character that is both, such
  // as an `extra` of ',', is treated as skippable between fields.
  bool Skippable(char c) const {
    return (flags & SPLIT_BLANK && c == ' ') || (flags & SPLIT_TAB && c == '\t') || (flags & SPLIT_EXTRA && c == extra);
  }
  bool Comma(char c) const { return (flags & SPLIT_COMMA && c == ',') || (flags & SPLIT_SEMICOLON && c == ';'); }
  bool EndsField(char c) const { return Skippable(c) || Comma(c) || c == '\n' || c == '\r'; }
};

// Asked only where a field would begin, after separators are consumed. So "a;b" split at blanks is
// one field, while "a ;b" ends after "a".
bool EndsLine(char c) { return c == '\0' || c == '\n' || c == '\r' || c == ';'; }

void CopyField(const char* start, std::size_t length, char* field, std::size_t field_size) {
  // Needs a field_size of at least 1, which Split_Delimited checks; 0 would wrap to a huge length.
  const std::size_t kept = std::min(length, field_size - 1);
  std::memcpy(field, start, kept);
  field[kept] = '\0';
}

}  // namespace

void Split_Delimited(const char* text, char** fields, int max_fields, std::size_t field_size, int* count,
                     unsigned flags, char extra) {
  int produced = 0;
  for (int i = 0; fields && field_size > 0 && i < max_fields; ++i)
    if (fields[i]) fields[i][0] = '\0';
  if (text && fields && field_size > 0) {
    const Separators separators{flags, extra};
    const std::size_t length = strnlen(text, kMaxLineLength);
    std::size_t pos = 0;
    while (produced < max_fields && pos < length) {
      for (; pos < length && produced < max_fields; ++pos) {
        // Commas met here give empty fields: "a,,b" yields "a", "" and "b", because the first
        // comma was already consumed with "a". A trailing comma adds no field.
        if (separators.Comma(text[pos]) && !separators.Skippable(text[pos]))
          ++produced;  // an empty field between commas
        else if (!separators.Skippable(text[pos]))
          break;
      }
      if (produced >= max_fields || pos >= length || EndsLine(text[pos])) break;
      std::size_t start = pos, end = pos;
      if (text[pos] == '"') {
        // Separators and ';' lose their meaning inside quotes, and the quotes are not copied.
        // Without a closing quote the field stops at the line end.
        start = end = pos + 1;
        while (end < length && text[end] != '"' && text[end] != '\n' && text[end] != '\r') ++end;
        pos = end < length && text[end] == '"' ? end + 1 : end;
      } else {
        while (end < length && !separators.EndsField(text[end])) ++end;
        pos = end;
      }
      // Takes the one comma that closes this field, which would otherwise count as an empty field
      // in the next round.
      if (pos < length && separators.Comma(text[pos])) ++pos;
      // A null buffer drops its field's text, but the field still counts, so later fields keep
      // their index.
      if (fields[produced]) CopyField(text + start, end - start, fields[produced], field_size);
      ++produced;
    }
  }
  if (count) *count = produced;
}

int Case_Insensitive_Match(const char* a, const char* b, int bound) {
  constexpr int kMaxBound = 65536;
  constexpr std::size_t kMaxCompared = 4095;
  if (bound < 1 || bound > kMaxBound) return 0;
  // Null counts as an empty text, so null and "" match. With a bound of 3, "abcdef" and "abcxyz"
  // match as well.
  const std::size_t length_a = a ? strnlen(a, std::size_t(bound)) : 0;
  const std::size_t length_b = b ? strnlen(b, std::size_t(bound)) : 0;
  if (length_a != length_b) return 0;
  const std::size_t compared = std::min(length_a, kMaxCompared);
  for (std::size_t i = 0; i < compared; ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return 0;
  return 1;
}

// ---- Bits and bytes ----------------------------------------------------------------
namespace {
uint8_t BitMask(unsigned n) {
  n %= 32;
  // A mask of 0 is what makes bits 8 to 31 harmless: setting ORs nothing in, clearing ANDs with
  // 255. Bit 33 wraps to bit 1, mask 2.
  return n < 8 ? uint8_t(1u << n) : 0;
}
void ReverseBytes(void* p, std::size_t count) {
  // Works on single bytes, so the value needs no alignment; a second call restores the original
  // order.
  if (p) std::reverse(static_cast<unsigned char*>(p), static_cast<unsigned char*>(p) + count);
}
}  // namespace

void Set_Bit(uint8_t* byte, unsigned n) {
  if (byte) *byte |= BitMask(n);
}
void Clear_Bit(uint8_t* byte, unsigned n) {
  if (byte) *byte &= uint8_t(~BitMask(n));
}
int Test_Bit(const uint8_t* byte, unsigned n) { return byte && (*byte & BitMask(n)) ? 1 : 0; }

void Swap_Bytes_2(void* p) { ReverseBytes(p, 2); }
void Swap_Bytes_4(void* p) { ReverseBytes(p, 4); }
void Swap_Bytes_8(void* p) { ReverseBytes(p, 8); }
