#include "formats/csv_reader.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "analysis/abscissa.h"
#include "analysis/lookups.h"
#include "platform/memory/large_block.h"
#include "util/log.h"
#include "util/text_encoding.h"

namespace {

constexpr float kSmallest = 1.0f / 8388608.0f;  // 2^-23

// Why the last load of this thread refused its file: the first refusal of a load, which the
// later ones only follow from.
thread_local std::string last_refusal;

// What the last load of this thread read but did not store as it stands: cycles that are not
// whole, cycles beyond the data file's.
thread_local std::string last_left_out;

// The fields each data line of the last load of this thread held.
thread_local uint32_t last_fields = 0;

// Reports what a load leaves out (a log entry) and keeps it for its caller.
void leave_out(const char* format, ...) __attribute__((format(printf, 1, 2)));
void leave_out(const char* format, ...) {
  char text[kLogMessageBuffer];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  logtext(LOG_WARNING, std::string(text) + "\n");
  last_left_out += (last_left_out.empty() ? "" : "\n") + std::string(text);
}

// Reports a refusal at `level` and keeps it as the load's reason (without the line end).
void refuse(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void refuse(int level, const char* format, ...) {
  char text[kLogMessageBuffer];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  logtext(level, text);
  if (last_refusal.empty()) {
    last_refusal = text;
    while (!last_refusal.empty() && last_refusal.back() == '\n') last_refusal.pop_back();
  }
}

// Records of a text file: lines ending in LF or CR LF (or CR alone, in a file whose first
// block holds CR but no LF), a line break inside double quotes belonging to its field. Reads in
// large blocks; a record longer than the limit is an error.
class RecordReader {
 public:
  enum Result { kRecord, kEnd, kTooLong, kReadError };

  explicit RecordReader(std::FILE* file) : file_(file), buffer_(std::make_unique_for_overwrite<char[]>(kBlock)) {}

  Result next(std::string_view& record) {
    size_t scan = begin_;
    bool quoted = false;
    has_quote_ = false;
    for (;;) {
      const char* base = buffer_.get();
      const char* newline = static_cast<const char*>(memchr(base + scan, line_end_, end_ - scan));
      const size_t stop = newline != nullptr ? static_cast<size_t>(newline - base) : end_;
      for (const char* q = base + scan; (q = static_cast<const char*>(memchr(q, '"', base + stop - q))); ++q) {
        quoted = !quoted;
        has_quote_ = true;
      }
      if (stop - begin_ > kMaxCsvLineLength + 1) return kTooLong;
      if (newline != nullptr && !quoted) return take(record, stop, stop + 1);
      if (newline != nullptr) {
        scan = stop + 1;
        continue;
      }
      if (eof_) {
        if (begin_ == end_) return kEnd;
        return take(record, end_, end_);
      }
      // Keep the unfinished record and read more behind it.
      memmove(buffer_.get(), base + begin_, end_ - begin_);
      scan = stop - begin_;
      end_ -= begin_;
      begin_ = 0;
      const size_t got = std::fread(buffer_.get() + end_, 1, kBlock - end_, file_);
      if (!line_end_known_ && got > 0) learn_line_end(end_ + got);
      end_ += got;
      if (got == 0) {
        if (std::ferror(file_)) return kReadError;
        eof_ = true;
      }
    }
  }

  // Whether the record last returned holds a double quote (else every comma and tab in it
  // separates fields).
  bool has_quote() const { return has_quote_; }

 private:
  static constexpr size_t kBlock = 1 << 20;  // many records a read, few pages to fault in
  // Files of old Macintosh programs end their lines with CR alone; a file with any LF in its
  // first block ends them with LF (a CR before it is dropped).
  void learn_line_end(size_t bytes) {
    line_end_known_ = true;
    const char* base = buffer_.get();
    if (memchr(base, '\n', bytes) == nullptr && memchr(base, '\r', bytes) != nullptr) line_end_ = '\r';
  }
  Result take(std::string_view& record, size_t stop, size_t next) {
    size_t length = stop - begin_;
    if (line_end_ == '\n' && length > 0 && buffer_[begin_ + length - 1] == '\r') --length;
    if (length > kMaxCsvLineLength) return kTooLong;
    record = std::string_view(buffer_.get() + begin_, length);
    begin_ = next;
    return kRecord;
  }
  std::FILE* file_;
  std::unique_ptr<char[]> buffer_;  // left uninitialised: only bytes read are looked at
  size_t begin_ = 0, end_ = 0;
  bool eof_ = false;
  bool has_quote_ = false;
  char line_end_ = '\n';
  bool line_end_known_ = false;
};

// A record without quotes: the separators are found sixteen bytes at a time.
bool split_plain_fields(std::string_view record, std::vector<std::string_view>& fields) {
  fields.clear();
  const char* base = record.data();
  const size_t n = record.size();
  size_t start = 0, i = 0;
  auto add = [&](size_t end) {
    if (fields.size() == kMaxCsvColumns) return false;
    fields.emplace_back(base + start, end - start);
    start = end + 1;
    return true;
  };
#if defined(__SSE2__)
  const __m128i comma = _mm_set1_epi8(','), tab = _mm_set1_epi8('\t');
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + i));
    const __m128i separators = _mm_or_si128(_mm_cmpeq_epi8(v, comma), _mm_cmpeq_epi8(v, tab));
    for (unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(separators)); mask != 0; mask &= mask - 1)
      if (!add(i + static_cast<size_t>(__builtin_ctz(mask)))) return false;
  }
#endif
  for (; i < n; ++i)
    if ((base[i] == ',' || base[i] == '\t') && !add(i)) return false;
  return add(n);
}

// Splits a record at the characters `separates` accepts (a run of them one separator, and
// leading ones none, when `merge_runs`); quoted fields lose their quotes and doubled quotes
// become one (written into `scratch`, which is sized so the views stay valid). False when the
// record has more than kMaxCsvColumns fields.
template <typename Separates>
bool split_quoted_fields(std::string_view record, Separates separates, bool merge_runs,
                         std::vector<std::string_view>& fields, std::string& scratch) {
  fields.clear();
  scratch.clear();
  scratch.reserve(record.size());
  size_t i = 0;
  const auto skip_run = [&] {
    while (merge_runs && i < record.size() && separates(record[i])) ++i;
  };
  skip_run();
  if (merge_runs && i >= record.size()) return true;  // nothing but separators: no field
  for (;;) {
    if (fields.size() == kMaxCsvColumns) return false;
    if (i < record.size() && record[i] == '"') {
      const size_t start = scratch.size();
      for (++i; i < record.size(); ++i) {
        if (record[i] == '"') {
          if (i + 1 < record.size() && record[i + 1] == '"') {
            ++i;
          } else {
            ++i;
            break;
          }
        }
        scratch += record[i];
      }
      fields.emplace_back(scratch.data() + start, scratch.size() - start);
      while (i < record.size() && !separates(record[i])) ++i;  // text after the closing quote
    } else {
      const size_t start = i;
      while (i < record.size() && !separates(record[i])) ++i;
      fields.push_back(record.substr(start, i - start));
    }
    if (i >= record.size()) return true;
    ++i;  // the separator
    skip_run();
    if (merge_runs && i >= record.size()) return true;
  }
}

bool comma_or_tab(char c) { return c == ',' || c == '\t'; }

// Splits a record at commas and tabs, each one a field (see split_quoted_fields).
bool split_fields(std::string_view record, std::vector<std::string_view>& fields, std::string& scratch) {
  if (std::memchr(record.data(), '"', record.size()) == nullptr) return split_plain_fields(record, fields);
  return split_quoted_fields(record, comma_or_tab, false, fields, scratch);
}

// Splits a record as the format says.
bool split_fields(std::string_view record, const CsvFormat& format, std::vector<std::string_view>& fields,
                  std::string& scratch) {
  if (format.separator == '\0' && !format.merge_runs) return split_fields(record, fields, scratch);
  if (format.separator == '\0') return split_quoted_fields(record, comma_or_tab, true, fields, scratch);
  const char separator = format.separator;
  return split_quoted_fields(
      record, [separator](char c) { return c == separator; }, format.merge_runs, fields, scratch);
}

// The separator as a message names it.
std::string separator_name(const CsvFormat& format) {
  switch (format.separator) {
    case '\0': return "commas and tabs";
    case '\t': return "tabs";
    case ' ': return "spaces";
    default: return std::string("'") + format.separator + "'";
  }
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\r')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// Blank lines are no data lines only at the end of the file, where they move nothing.
bool blank(std::string_view record) { return record.find_first_not_of(" \t\r") == std::string_view::npos; }

enum class NumberStatus { kOk, kEmpty, kTooLong, kNotANumber, kNotFinite, kOutOfRange };

// Up to eight digits at the start of the eight bytes at p, at once: how many there are
// (0-8) and their value.
inline unsigned leading_digits(const char* p, uint64_t& value) {
  uint64_t chunk;
  std::memcpy(&chunk, p, 8);
  constexpr uint64_t kHigh = 0xF0F0F0F0F0F0F0F0u, kZeros = 0x3030303030303030u;
  // A byte is a digit when its high half is 3 and adding 6 keeps it so. A carry out of a byte
  // of 0xFA or more only disturbs the bytes after it, which a non-digit already cuts off.
  const uint64_t other = ((chunk & kHigh) ^ kZeros) | (((chunk + 0x0606060606060606u) & kHigh) ^ kZeros);
  const unsigned count = other == 0 ? 8 : static_cast<unsigned>(__builtin_ctzll(other)) / 8;
  if (count == 0) return 0;
  // The digits, first one in the lowest byte, moved up so that zeros lead them.
  uint64_t v = (chunk - kZeros) << (8 * (8 - count));
  v = (v * 10 + (v >> 8)) & 0x00FF00FF00FF00FFu;
  v = (v * 100 + (v >> 16)) & 0x0000FFFF0000FFFFu;
  value = (v * 10000 + (v >> 32)) & 0xFFFFFFFFu;
  return count;
}

// Appends the digits from p on to d, eight at once where eight bytes are left, else two a
// step (which halves the chain of multiplications); returns where the digits end. The
// arithmetic is the same modulo 2^64 either way.
inline const char* append_digits(const char* p, const char* end, uint64_t& d) {
  if constexpr (std::endian::native == std::endian::little) {
    static constexpr uint64_t kScale[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
    while (end - p >= 8) {
      uint64_t value = 0;
      const unsigned count = leading_digits(p, value);
      if (count == 0) return p;
      d = d * kScale[count] + value;
      p += count;
      if (count < 8) return p;
    }
  }
  while (end - p >= 2) {
    const unsigned a = static_cast<unsigned char>(p[0] - '0'), b = static_cast<unsigned char>(p[1] - '0');
    if (a > 9 || b > 9) break;
    d = d * 100 + a * 10 + b;
    p += 2;
  }
  if (p < end && static_cast<unsigned char>(*p - '0') <= 9) d = d * 10 + static_cast<unsigned char>(*p++ - '0');
  return p;
}

// Plain decimals of at most 15 digits ("-12.345678", as the writer prints them): the
// digits as a whole number divided by a power of ten up to 10^22 are both exact in a
// double, so one division gives the correctly rounded value, as from_chars would.
// Reads from p on as far as the decimal goes and returns where it stopped, or nullptr (value
// untouched) when it holds no digit or more than 15.
[[gnu::always_inline]] inline const char* parse_plain_prefix(const char* p, const char* const end, double& value) {
  static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  const bool negative = p != end && *p == '-';
  p += negative ? 1 : 0;
  uint64_t digits = 0;
  const char* const first = p;
  p = append_digits(p, end, digits);
  const char* const point = p;
  long decimals = 0;
  if (p != end && *p == '.') {
    const char* const fraction = ++p;
    p = append_digits(p, end, digits);
    decimals = p - fraction;
  }
  const long count = (point - first) + decimals;
  if (count == 0 || count > 15) return nullptr;
  value = static_cast<double>(digits) / kPowers[decimals];
  if (negative) value = -value;
  return p;
}

// A field that is a plain decimal and nothing else; value untouched otherwise.
[[gnu::always_inline]] inline bool parse_plain_decimal(std::string_view text, double& value) {
  const char* const end = text.data() + text.size();
  double parsed = 0;
  if (parse_plain_prefix(text.data(), end, parsed) != end) return false;
  value = parsed;
  return true;
}

// A field as a number with the given decimal separator; with a decimal comma a point is no
// part of a number (it would be a thousands separator, which the file must not hold).
NumberStatus parse_number(std::string_view field, double& value, char decimal = '.') {
  if (decimal == '.' && parse_plain_decimal(field, value)) return NumberStatus::kOk;  // the usual field, untrimmed
  field = trim(field);
  if (field.empty()) return NumberStatus::kEmpty;
  if (field.size() > kMaxCsvNumberLength) return NumberStatus::kTooLong;
  char pointed[kMaxCsvNumberLength];
  if (decimal != '.') {
    if (field.find('.') != std::string_view::npos) return NumberStatus::kNotANumber;
    std::replace_copy(field.begin(), field.end(), pointed, decimal, '.');
    field = std::string_view(pointed, field.size());
  }
  if (field.front() == '+') {  // one sign only: "+" and "+-1" are not numbers
    field.remove_prefix(1);
    if (field.empty() || field.front() == '-') return NumberStatus::kNotANumber;
  }
  if (parse_plain_decimal(field, value)) return NumberStatus::kOk;
  double parsed = 0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), parsed);
  if (end != field.data() + field.size() || error != std::errc()) return NumberStatus::kNotANumber;
  // from_chars takes "nan" and "inf"; a sample must be a value the analysis can use, and one
  // the channels' floats can hold.
  if (!std::isfinite(parsed)) return NumberStatus::kNotFinite;
  if (!std::isfinite(static_cast<float>(parsed))) return NumberStatus::kOutOfRange;
  value = parsed;
  return NumberStatus::kOk;
}

// What a refused field is, for its refusal.
const char* number_problem(NumberStatus status) {
  switch (status) {
    case NumberStatus::kTooLong: return "is longer than 20 characters";
    case NumberStatus::kNotFinite: return "is not a finite number";
    case NumberStatus::kOutOfRange: return "lies beyond the range of a sample (3.4e38)";
    default: return "is not a number";
  }
}

std::FILE* open_for_reading(const char* path) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) {
    const int error = errno;
    logmessage(LOG_ERROR, "CSV File '%s' could not be opened\n", path);
    refuse(LOG_DEBUG, "'%s' could not be opened: %s", path, std::strerror(error));
  }
  return file;
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

void report_record_error(RecordReader::Result result, const char* path, uint64_t line) {
  if (result == RecordReader::kTooLong) {
    refuse(LOG_ERROR, "CSV file '%s' line %llu is longer than %u characters\n", path,
           static_cast<unsigned long long>(line), kMaxCsvLineLength);
  } else if (result == RecordReader::kReadError) {
    refuse(LOG_ERROR, "CSV file '%s' could not be read after line %llu\n", path, static_cast<unsigned long long>(line));
  }
}

// The first number of the file (the sample rate of a time file), truncated; 0 when none.
uint32_t read_sample_rate(std::FILE* file) {
  RecordReader reader(file);
  std::string_view record;
  std::vector<std::string_view> fields;
  std::string scratch;
  double value = 0;
  if (reader.next(record) != RecordReader::kRecord || !split_fields(record, fields, scratch) ||
      parse_number(fields[0], value) != NumberStatus::kOk || !(value >= 1.0 && value < 4294967296.0)) {
    return 0;
  }
  return static_cast<uint32_t>(value);
}

// Lines of the file up to its last one that is not blank; -1 when a line is too long or the
// file cannot be read.
int64_t count_lines(std::FILE* file, const char* path) {
  RecordReader reader(file);
  std::string_view record;
  int64_t lines = 0, last = 0;
  for (;;) {
    const RecordReader::Result result = reader.next(record);
    if (result == RecordReader::kEnd) return last;
    if (result != RecordReader::kRecord) {
      report_record_error(result, path, lines + 1);
      return -1;
    }
    ++lines;
    if (!blank(record)) last = lines;
  }
}

bool skipped(const uint8_t* skip, size_t column) { return skip != nullptr && column < kMaxCsvColumns && skip[column]; }

// Time data: sample rate, recording length and the samples of every channel.
bool configure_time_data(FileData* file, const char* path, uint32_t* resolution, float* recording_length,
                         uint32_t* header_lines, uint32_t& samples) {
  if (file->number_of_channels == 0) {
    logmessage(LOG_ERROR, "You must specify the number of channels with the 'number-of-channels' keyword\n");
    return false;
  }
  File stream(open_for_reading(path));
  if (!stream) return false;
  uint32_t rate = *resolution;
  if (rate == 0) {
    rate = read_sample_rate(stream.get());
    if (rate == 0) {
      logmessage(LOG_ERROR, "Could not determine data acquisition resolution from first line of CSV file\n");
      return false;
    }
    logmessage(LOG_NOTICE, "Recording resolution determined as %u Hz\n", rate);
    if (*header_lines == 0) *header_lines = 1;
    *resolution = rate;
    std::rewind(stream.get());
  }
  if (*recording_length < kSmallest) {
    const int64_t lines = count_lines(stream.get(), path);
    if (lines < 0) return false;
    const float length = static_cast<float>(lines - static_cast<int64_t>(*header_lines)) / static_cast<float>(rate);
    if (!(length >= kSmallest)) {
      logmessage(LOG_ERROR, "Could not determine recording length from number of lines of CSV file\n");
      return false;
    }
    logmessage(LOG_NOTICE, "Recording length determined as %f seconds\n", length);
    *recording_length = length;
  }
  const double count = std::trunc(static_cast<double>(rate) * *recording_length);
  if (!(count >= 1.0 && count <= 4294967295.0)) return false;
  samples = static_cast<uint32_t>(count);
  file->number_of_cycles = 1;
  // One sample every 1/R seconds: 1000/R milliseconds per time-base step, one step apart.
  file->time_resolution = 1000.0 / rate;
  return true;
}

// Crank-angle data without a channel count: one channel per column of the first line.
bool count_columns(FileData* file, const char* path, const uint8_t* skip) {
  File stream(open_for_reading(path));
  if (!stream) return false;
  RecordReader reader(stream.get());
  std::string_view record;
  std::vector<std::string_view> fields;
  std::string scratch;
  const RecordReader::Result result = reader.next(record);
  if (result != RecordReader::kRecord) {
    report_record_error(result, path, 1);
    return result == RecordReader::kEnd;
  }
  const bool complete = split_fields(record, fields, scratch);
  uint32_t channels = 0;
  for (size_t i = 0; i < fields.size(); ++i) {
    const std::string name(fields[i]);
    if (skipped(skip, i)) {
      logmessage(LOG_WARNING, "Skipping %s\n", name.c_str());
      continue;
    }
    if (channels == kMaxCsvColumns) break;
    logmessage(LOG_WARNING, "Adding %s\n", name.c_str());
    ++channels;
  }
  if (!complete) {
    logmessage(LOG_ERROR, "CSV file contains more than %u channels\n", kMaxCsvColumns);
    refuse(LOG_DEBUG, "CSV file '%s' line 1 has more than %u columns\n", path, kMaxCsvColumns);
    return false;
  }
  file->number_of_channels = channels;
  return true;
}

void initialise_csv_channel(ChannelData& c, uint32_t k) {
  Initialise_Channel(&c);
  snprintf(c.name, sizeof c.name, "CHNL%u", k + 1);
  Copy_Bounded_Text(c.description, sizeof c.description, "CSV Channel");
  c.slope = 1.0;
  c.offset = 0.0;
  c.offset_config.window_size = 5;
  c.offset_config.start_window = -100.0f;
  c.offset_config.finish_window = -65.0f;
  c.offset_config.polytropic_value = 1.32f;
  c.soc_config.type = SOC_FIXED;
  c.soc_config.start_window = -60.0f;
  c.soc_config.finish_window = 60.0f;
  c.soc_config.fixed_value = -20.0f;
  c.soc_config.aligned = 1;
}

}  // namespace

int load_csv_file_header(FileData* file, const char* file_path, const Abscissa* abscissa, uint32_t* resolution,
                         uint32_t abscissa_type, float* recording_length, uint32_t* header_lines, const uint8_t* skip) {
  last_refusal.clear();
  if (file == nullptr || file_path == nullptr || resolution == nullptr || recording_length == nullptr ||
      header_lines == nullptr) {
    return 0;
  }
  if (abscissa_type == ABSCISSA_CRANKANGLE) {
    if (file->number_of_cycles == 0) {
      logmessage(LOG_ERROR, "You must specify the number of cycles to be greater than zero\n");
      return 0;
    }
    if (abscissa == nullptr && *resolution == 0) {
      logmessage(LOG_ERROR, "You must specify a non-zero crank angle resolution\n");
      return 0;
    }
  } else if (abscissa_type != ABSCISSA_TIME) {
    logmessage(LOG_ERROR, "Abscissa type must be crank angle or time based\n");
    return 0;
  }
  // A record released for this file (a script opening a file again) kept its resolution but
  // not its theta table.
  if (!Ensure_Theta_Table(file)) return 0;
  const std::string path = file_path;
  Copy_Bounded_Text(file->filename, sizeof file->filename, path.c_str());

  uint32_t samples = 0, block_resolution = 1, block_start = 0;
  if (abscissa_type == ABSCISSA_TIME) {
    if (!configure_time_data(file, path.c_str(), resolution, recording_length, header_lines, samples)) return 0;
  } else {
    // The theta table must be fine enough for one sample every 1/resolution degrees.
    if (abscissa == nullptr && std::fmod(file->samples_per_degree, static_cast<float>(*resolution)) != 0.0f)
      Set_Crank_Resolution(file, *resolution * 360);
    samples =
        abscissa != nullptr ? Get_Abscissa_Sample_Count(abscissa) : file->engine.number_of_strokes * *resolution * 180;
    if (abscissa == nullptr) block_resolution = Degrees_To_Samples(file, 1.0f / static_cast<float>(*resolution));
    block_start = file->samples_per_cycle / 2;  // -90 x strokes degrees
    if (file->number_of_channels == 0 && !count_columns(file, path.c_str(), skip)) return 0;
    const float step = static_cast<float>(block_resolution);
    file->time_resolution = 1.0 / (10.0 * step);
  }
  Copy_Bounded_Text(file->comment, sizeof file->comment, "Loaded from CSV file");
  file->date = static_cast<int64_t>(std::time(nullptr));
  if (file->release_ifile_data != nullptr) file->release_ifile_data(file);
  file->ifile_header = nullptr;
  file->ifile_groups = nullptr;
  file->release_ifile_data = nullptr;
  file->read_cycle_timing = nullptr;
  file->timing_group = 0;
  file->swap_bytes = 0;
  Free_Buffer(&file->parameter_file);
  if (!(file->time_resolution >= kSmallest)) file->time_resolution = 1e-5;

  if (file->channels != nullptr) {
    for (uint32_t i = 0; i < file->number_of_channels; ++i) Free_ChannelData(&file->channels[i]);
    Free_Buffer(&file->channels);
  }
  file->channels = static_cast<ChannelData*>(calloc(std::max(file->number_of_channels, 1u), sizeof(ChannelData)));
  if (file->channels == nullptr) {
    kordal::log::ReportAllocationFailure(LOG_FATAL);
    return 0;
  }
  const bool crank_angle = abscissa_type == ABSCISSA_CRANKANGLE;
  const size_t values = crank_angle ? size_t{samples} * (file->number_of_cycles + 2) : samples;
  int result = 1;
  for (uint32_t k = 0; k < file->number_of_channels; ++k) {
    ChannelData& c = file->channels[k];
    initialise_csv_channel(c, k);
    c.data = static_cast<float*>(calloc(std::max<size_t>(values, 1), sizeof(float)));
    if (crank_angle) c.cycle_duration = static_cast<float*>(calloc(file->number_of_cycles, sizeof(float)));
    if (c.data == nullptr || (crank_angle && c.cycle_duration == nullptr)) {
      kordal::log::ReportAllocationFailure(LOG_FATAL);
      return 0;
    }
    if (abscissa != nullptr) {
      Copy_Abscissa(abscissa, &c.abscissa);
      Copy_Bounded_Text(c.abscissa.units, sizeof c.abscissa.units, crank_angle ? "deg" : "Time");
    } else if (!Set_Single_Abscissa_Block(&c.abscissa, block_start, block_resolution, samples,
                                          crank_angle ? "deg" : "Time")) {
      return 0;
    }
    c.abscissa.type = abscissa_type;
    c.samples_per_cycle = samples;
    if (crank_angle && !Calculate_Abscissa_Lookups(file, k)) {
      logmessage(LOG_ERROR, "load_csv_file_header: Could not calculate theta lookups\n");
      result = 0;
    }
  }
  file->header_loaded = 1;
  logmessage(LOG_NOTICE, "CSV file configured\n");
  return result;
}

namespace {

struct FreeFloats {
  void operator()(float* p) const { std::free(p); }
};

// One selected channel's readings during a load.
struct Target {
  uint32_t channel;
  std::vector<float> values;
  size_t count = 0;
  // Layout 2 of crank-angle data: the values in the shape of the channel's array, which this
  // array replaces once the load has succeeded, so they are neither zeroed first nor copied.
  std::unique_ptr<float[], FreeFloats> staged;
  float* data() { return staged ? staged.get() : values.data(); }
};

// Reads the lines of a prepared file into the targets' value buffers.
class CsvLoad {
 public:
  CsvLoad(FileData* file, const uint8_t* skip, uint32_t layout, size_t data_size, std::vector<Target>& targets,
          const CsvFormat& format)
      : file_(file),
        skip_(skip),
        layout_(layout),
        size_(data_size),
        targets_(targets),
        format_(format),
        point_(format.decimal == '.'),
        expected_fields_(format.fields) {
    // Up to a megabyte of lines: the more lines a copy takes, the fewer pages of the result
    // each line's values are spread over.
    pending_rows_ = std::clamp<size_t>((size_t{1} << 18) / std::max<size_t>(file->number_of_cycles, 1), 16, 256);
    // Left uninitialised: every line writes all its cycles before a flush reads them.
    if (layout == 2) {
      pending_ = std::make_unique_for_overwrite<float[]>(pending_rows_ * size_t{file->number_of_cycles});
      lacking_.assign(file->number_of_cycles, CycleLack{});
    }
  }

  bool read(uint32_t header_lines, uint32_t names_line, uint32_t units_line) {
    File stream(open_for_reading(file_->filename));
    if (!stream) return false;
    RecordReader reader(stream.get());
    std::string_view record;
    for (line_ = 1; !complete(); ++line_) {
      const RecordReader::Result result = reader.next(record);
      if (result == RecordReader::kEnd) break;
      if (result != RecordReader::kRecord) {
        report_record_error(result, file_->filename, line_);
        return false;
      }
      const bool header = line_ <= header_lines;
      if (header && line_ != names_line && line_ != units_line) continue;
      if (!header && blank(record)) {
        if (blank_line_ == 0) blank_line_ = line_;
        continue;
      }
      if (!header && blank_line_ != 0) {
        refuse(LOG_ERROR, "CSV file '%s' line %llu is blank, and data lines follow it (line %llu)\n", file_->filename,
               static_cast<unsigned long long>(blank_line_), static_cast<unsigned long long>(line_));
        return false;
      }
      if (!header && layout_ == 2 && format_.IsDefault() && !reader.has_quote() && read_plain_cycles(record)) continue;
      if (!split_fields(record, format_, fields_, scratch_)) {
        refuse(LOG_ERROR, "CSV file '%s' line %llu has more than %u columns\n", file_->filename,
               static_cast<unsigned long long>(line_), kMaxCsvColumns);
        return false;
      }
      if (header) {
        assign_header(line_ == names_line, line_ == units_line, kordal::text::IsValidUtf8(record));
      } else if (!fits_layout(fields_.size()) || !read_data_line()) {
        return false;
      }
    }
    if (layout_ == 2 && rows_ % pending_rows_ != 0 && rows_ < samples()) flush_pending(rows_);
    return true;
  }

  size_t rows() const { return rows_; }
  size_t fields() const { return expected_fields_; }

  // Refuses (reported) a file none of whose data lines reaches the first column to read: its
  // values would all be read as 0.
  bool reaches_columns() const {
    const size_t first = next_column(0);
    if (rows_ == 0 || most_fields_ > first) return true;
    refuse(LOG_ERROR,
           "CSV file '%s': none of its %zu data lines holds column %zu, the first column to import; split at %s, "
           "its lines hold at most %zu fields\n",
           file_->filename, rows_, first + 1, separator_name(format_).c_str(), most_fields_);
    return false;
  }

  // Layout 2 gathers lines before storing them, each cycle's samples of those lines side
  // by side: each cycle then receives a run of neighbouring samples in one copy instead of
  // one sample per line far from the last.
  void flush_pending(size_t rows) {
    const uint32_t n = samples(), cycles = file_->number_of_cycles;
    const size_t first_row = (rows - 1) / pending_rows_ * pending_rows_;
    float* values = targets_[0].data();
    for (uint32_t cycle = 0; cycle < cycles; ++cycle)
      std::copy_n(&pending_[size_t{cycle} * pending_rows_], rows - first_row, values + first_row + size_t{cycle} * n);
  }
  // Layout 2: the cycles from the first on that are whole, every line holding a number in their
  // column. Those after them are left out (named); 0 (reported) when none is whole or a whole
  // cycle follows one that is not, which would move the cycles after the gap.
  uint32_t whole_cycles() const {
    const uint32_t cycles = static_cast<uint32_t>(lacking_.size());
    uint32_t whole = 0;
    while (whole < cycles && lacking_[whole].samples == 0) ++whole;
    bool whole_after = false;
    for (uint32_t cycle = whole + 1; cycle < cycles && !whole_after; ++cycle) whole_after = lacking_[cycle].samples == 0;
    if (whole == 0 || whole_after) {
      const CycleLack& gap = lacking_[whole];
      refuse(LOG_ERROR, "CSV file '%s' line %llu column %zu %s, a sample of cycle %u was expected: %s\n",
             file_->filename, static_cast<unsigned long long>(gap.first_line), gap.column + 1,
             gap.empty ? "is empty" : "is missing", whole + 1,
             whole == 0 ? "no cycle is whole" : "the cycle lacks samples, and whole cycles follow it");
      return 0;
    }
    if (whole < cycles) name_left_out_columns(whole);
    return whole;
  }

 private:
  bool complete() const { return layout_ == 2 ? rows_ >= samples() : rows_ >= size_; }
  uint32_t samples() const { return file_->channels[0].samples_per_cycle; }

  // A names or units line that is not UTF-8 is Windows-1252, the legacy 8-bit text.
  void assign_header(bool names, bool units, bool utf8) {
    size_t target = 0;
    for (size_t i = 0; i < fields_.size() && target < targets_.size(); ++i) {
      if (skipped(skip_, i)) continue;
      ChannelData& c = file_->channels[targets_[target++].channel];
      const std::string field = utf8 ? std::string(fields_[i].substr(0, 99))
                                     : kordal::text::Windows1252ToUtf8(fields_[i].substr(0, 99));
      if (names && units) {
        split_name_and_units(field, c);
      } else if (names) {
        Copy_Bounded_Text(c.name, sizeof c.name, field.c_str());
        logmessage(LOG_DEBUG, "Found channel name '%s'\n", c.name);
      } else {
        Copy_Bounded_Text(c.units, sizeof c.units, field.c_str());
        logmessage(LOG_DEBUG, "Found channel units '%s'\n", c.units);
      }
    }
  }

  static void split_name_and_units(const std::string& field, ChannelData& c) {
    const size_t open = field.find_first_of("([");
    std::string name = field;
    if (open == std::string::npos) {
      logmessage(LOG_DEBUG, "Could not find units");
    } else {
      const size_t close = field.find(field[open] == '(' ? ')' : ']', open + 1);
      name = field.substr(0, open);
      if (close != std::string::npos) {
        const std::string units = field.substr(open + 1, close - open - 1);
        Copy_Bounded_Text(c.units, sizeof c.units, units.c_str());
        logmessage(LOG_DEBUG, "Found channel units '%s'\n", c.units);
      }
    }
    while (!name.empty() && name.back() == ' ') name.pop_back();
    Copy_Bounded_Text(c.name, sizeof c.name, name.c_str());
    logmessage(LOG_DEBUG, "Found channel name '%s'\n", c.name);
  }

  // The value of column i scaled for channel c; false (reported) when it is not a number.
  // The usual field, a plain decimal, is taken here, in line; the rest below.
  bool value(size_t i, const ChannelData& c, float& out) {
    double v = 0;
    if (point_ && i < fields_.size() && parse_plain_decimal(fields_[i], v)) {
      out = static_cast<float>(v * c.slope + c.offset);
      return true;
    }
    return other_value(i, c, out);
  }

  bool other_value(size_t i, const ChannelData& c, float& out) {
    double v = 0;
    const NumberStatus status =
        i < fields_.size() ? parse_number(fields_[i], v, format_.decimal) : NumberStatus::kEmpty;
    if (status != NumberStatus::kOk && status != NumberStatus::kEmpty) {
      const std::string field(fields_[i].substr(0, 40));
      refuse(LOG_ERROR, "CSV file '%s' line %llu column %zu: '%s' %s, %s was expected\n", file_->filename,
             static_cast<unsigned long long>(line_), i + 1, field.c_str(), number_problem(status), expected_number());
      return false;
    }
    if (status == NumberStatus::kEmpty) {
      refuse_missing(i);
      return false;
    }
    out = static_cast<float>(v * c.slope + c.offset);
    return true;
  }

  // A column to read without a number: an empty cell, or a column the data lines lack.
  void refuse_missing(size_t i) const {
    const auto line = static_cast<unsigned long long>(line_);
    if (i < fields_.size()) {
      refuse(LOG_ERROR, "CSV file '%s' line %llu column %zu is empty, %s was expected\n", file_->filename, line, i + 1,
             expected_number());
    } else {
      refuse(LOG_ERROR,
             "CSV file '%s' line %llu has no column %zu, a column to import: its data lines hold %zu fields, split "
             "at %s\n",
             file_->filename, line, i + 1, fields_.size(), separator_name(format_).c_str());
    }
  }


  // Columns are read by position: a data line holds the fields of the first (in layout 2 it may
  // end before the last ones, whose cycles it then lacks).
  bool fits_layout(size_t fields) {
    if (expected_fields_ == 0) {
      expected_fields_ = fields;
      expected_line_ = line_;
      return true;
    }
    if (fields == expected_fields_ || (layout_ == 2 && fields < expected_fields_)) return true;
    char where[64] = "the first file's data lines hold";
    if (expected_line_ != 0)
      std::snprintf(where, sizeof where, "its first data line (line %llu) holds",
                    static_cast<unsigned long long>(expected_line_));
    refuse(LOG_ERROR,
           "CSV file '%s' line %llu holds %zu field%s where %s %zu, split at %s: a field too many or too few "
           "would move the columns after it\n",
           file_->filename, static_cast<unsigned long long>(line_), fields, fields == 1 ? "" : "s", where,
           expected_fields_, separator_name(format_).c_str());
    return false;
  }

  // Layout 2: what a cycle's column lacks.
  struct CycleLack {
    uint64_t samples = 0;     // lines without a number in it
    uint64_t first_line = 0;  // the first of them
    size_t column = 0;        // its column (0-based)
    bool empty = false;       // the first one is an empty cell, not a line ending before it
  };
  void lack(uint32_t cycle, size_t column, bool empty) {
    CycleLack& l = lacking_[cycle];
    if (l.samples++ == 0) {
      l.first_line = line_;
      l.column = column;
      l.empty = empty;
    }
  }
  void name_left_out_columns(uint32_t whole) const {
    const uint32_t cycles = static_cast<uint32_t>(lacking_.size());
    const CycleLack& first = lacking_[whole];
    uint64_t samples = 0;
    for (uint32_t cycle = whole; cycle < cycles; ++cycle) samples += lacking_[cycle].samples;
    char which[64];
    if (whole + 1 < cycles)
      std::snprintf(which, sizeof which, "cycles %u to %u are not whole and are", whole + 1, cycles);
    else
      std::snprintf(which, sizeof which, "cycle %u is not whole and is", whole + 1);
    leave_out(
        "CSV file '%s' holds %u whole cycle%s: %s not imported; %llu samples are missing, the first at line %llu "
        "column %zu (%s)",
        file_->filename, whole, whole == 1 ? "" : "s", which, static_cast<unsigned long long>(samples),
        static_cast<unsigned long long>(first.first_line), first.column + 1,
        first.empty ? "an empty cell" : "the line ends before it");
  }

  const char* expected_number() const {
    if (format_.IsDefault()) return "a number";
    return point_ ? "a number with a decimal point" : "a number with a decimal comma";
  }

  // The next column from `column` on that is not skipped.
  size_t next_column(size_t column) const {
    while (skipped(skip_, column)) ++column;
    return column;
  }

  bool read_data_line() {
    most_fields_ = std::max(most_fields_, fields_.size());
    const ChannelData& first = file_->channels[0];
    if (layout_ == 1) {
      size_t column = 0;
      for (Target& t : targets_) {
        column = next_column(column);
        if (!value(column++, file_->channels[t.channel], t.values[rows_])) return false;
      }
    } else if (layout_ == 2) {
      const uint32_t cycles = file_->number_of_cycles;
      const size_t fields = fields_.size(), stride = pending_rows_;
      const double slope = first.slope, offset = first.offset;
      float* out = pending_.get() + rows_ % pending_rows_;
      size_t column = 0;
      // value() with its usual field in line: this loop carries every sample of the file.
      for (uint32_t cycle = 0; cycle < cycles; ++cycle, out += stride, ++column) {
        column = next_column(column);
        double v;
        const bool held = column < fields;
        if (held && point_ && parse_plain_decimal(fields_[column], v)) {
          *out = static_cast<float>(v * slope + offset);
          continue;
        }
        if (!held || trim(fields_[column]).empty()) {
          lack(cycle, column, held);
          *out = 0.0f;  // a cycle that lacks a sample is not imported
          continue;
        }
        if (!other_value(column, first, *out)) return false;
      }
      finish_cycles_line();
      return true;
    } else {
      if (!value(next_column(0), first, targets_[0].values[rows_])) return false;
    }
    ++rows_;
    return true;
  }

  // Layout 2: the line's cycles are in the gathered lines.
  void finish_cycles_line() {
    if (rows_ % pending_rows_ == pending_rows_ - 1 || rows_ + 1 == samples()) flush_pending(rows_ + 1);
    ++rows_;
  }

  // Layout 2, the usual line: no quotes, every cycle's field present and a plain decimal, no
  // more columns than allowed. Its numbers are read where they lie, without splitting the
  // line first, which halves the passes over it. False for any other line, with nothing
  // counted; read_data_line then takes it field by field and overwrites what was stored here.
  bool read_plain_cycles(std::string_view record) {
    const char* p = record.data();
    const char* const end = p + record.size();
    const uint32_t cycles = file_->number_of_cycles;
    const ChannelData& first = file_->channels[0];
    const double slope = first.slope, offset = first.offset;
    const size_t stride = pending_rows_;
    float* out = pending_.get() + rows_ % pending_rows_;
    auto separator = [](char c) { return c == ',' || c == '\t'; };
    size_t column = 0, separators = 0;  // the field at p and the separators before it
    bool more = true;                   // whether a field starts at p (an empty line holds one)
    for (uint32_t cycle = 0; cycle < cycles; ++cycle, out += stride) {
      for (; skipped(skip_, column); ++column) {
        if (!more) return false;
        while (p != end && !separator(*p)) ++p;
        if (p == end) {
          more = false;
        } else {
          ++p;
          ++separators;
        }
      }
      if (!more) return false;
      double v;
      const char* const stop = parse_plain_prefix(p, end, v);
      if (stop == nullptr || (stop != end && !separator(*stop))) return false;
      *out = static_cast<float>(v * slope + offset);
      ++column;
      if (stop == end) {
        more = false;
        p = end;
      } else {
        p = stop + 1;
        ++separators;
      }
    }
    for (; p != end; ++p) separators += separator(*p) ? 1 : 0;  // the rest counts toward the limit only
    if (separators >= kMaxCsvColumns) return false;
    if (expected_fields_ != 0 && separators + 1 > expected_fields_) return false;  // refused field by field
    if (expected_fields_ == 0) {
      expected_fields_ = separators + 1;
      expected_line_ = line_;
    }
    most_fields_ = std::max(most_fields_, separators + 1);
    finish_cycles_line();
    return true;
  }

  FileData* file_;
  const uint8_t* skip_;
  uint32_t layout_;
  size_t size_;
  std::vector<Target>& targets_;
  CsvFormat format_;
  bool point_;              // numbers have a decimal point: the plain decimals are read in line
  size_t most_fields_ = 0;  // the most fields a data line held
  size_t expected_fields_;     // the fields of a data line; 0 until the first is read
  uint64_t expected_line_ = 0;  // the line that gave that count; 0 when the format did
  uint64_t blank_line_ = 0;     // the first blank line since the last data line
  std::vector<CycleLack> lacking_;
  std::vector<std::string_view> fields_;
  std::string scratch_;
  uint64_t line_ = 0;
  size_t rows_ = 0;
  size_t pending_rows_ = 16;
  std::unique_ptr<float[]> pending_;
};

void drop_front(Target& t, size_t count, const char* name) {
  t.values.erase(t.values.begin(), t.values.begin() + static_cast<std::ptrdiff_t>(count));
  t.values.resize(t.values.size() + count, 0.0f);
  t.count -= count;
  logmessage(LOG_DEBUG, "Discarding %zu data points from channel %s\n", count, name);
}

// Aligns the channels to the engine cycle (TDC offset, half-cycle synchronisation) and
// returns the whole cycles every channel holds.
uint32_t align_crank_angle_channels(FileData* file, std::vector<Target>& targets, uint32_t resolution,
                                    int discard_tdc) {
  const uint32_t n = file->channels[0].samples_per_cycle;
  for (Target& t : targets) {
    ChannelData& c = file->channels[t.channel];
    const size_t o = c.tdc_offset > 0 ? static_cast<size_t>(resolution * c.tdc_offset) : 0;
    if (t.count < o) logmessage(LOG_WARNING, "TDC offset exceeds the data loaded for channel %s\n", c.name);
    logmessage(LOG_NOTICE, "Channel %s loaded %zu raw cycles\n", c.name, t.count < o ? size_t{0} : (t.count - o) / n);
    if (discard_tdc && o > 0 && t.count >= o) drop_front(t, o, c.name);
  }
  // A cylinder-pressure trace that is higher at the start than half a cycle later was
  // recorded from firing TDC: moving every channel by half a cycle puts TDC in the middle.
  const size_t half = size_t{resolution} * file->engine.number_of_strokes * 90;
  bool mis_synchronised = false;
  for (const Target& t : targets) {
    const ChannelData& c = file->channels[t.channel];
    if (c.type != CHANNEL_CYLPR) continue;
    if (t.count > half) {
      if (t.values[0] > t.values[half]) {
        logmessage(LOG_DEBUG, "Acquisition is mis-synchronised on channel %u\n", t.channel);
        mis_synchronised = true;
      }
    } else {
      logmessage(LOG_WARNING, "Not enough data to check synchronisation for channel %s\n", c.name);
    }
  }
  if (mis_synchronised) {
    for (Target& t : targets)
      if (t.count >= half) drop_front(t, half, file->channels[t.channel].name);
  }
  size_t cycles = SIZE_MAX;
  for (const Target& t : targets) {
    logmessage(LOG_NOTICE, "Channel %s loaded %zu in-sync cycles\n", file->channels[t.channel].name, t.count / n);
    cycles = std::min(cycles, t.count / n);
  }
  return static_cast<uint32_t>(std::min<size_t>(cycles, UINT32_MAX));
}

void store(ChannelData& c, const Target& t, size_t offset, size_t count) {
  std::copy_n(t.values.begin(), std::min(count, t.values.size()), c.data + offset);
  c.loaded = 1;
}

// The staged array becomes the channel's: the samples after the last row read are 0, and
// the two cycles of room after the last keep what the channel's array held there.
void adopt_staged(ChannelData& c, Target& t, size_t rows, uint32_t n, uint32_t cycles) {
  float* values = t.staged.get();
  for (size_t cycle = 0; cycle < cycles; ++cycle) std::fill(values + cycle * n + rows, values + (cycle + 1) * n, 0.0f);
  const size_t end = size_t{cycles} * n;
  if (c.data != nullptr)
    std::copy_n(c.data + end, size_t{2} * n, values + end);
  else
    std::fill_n(values + end, size_t{2} * n, 0.0f);
  std::free(c.data);
  c.data = t.staged.release();
  c.loaded = 1;
}

bool check_prepared(const FileData* file) {
  if (file == nullptr || !file->header_loaded || file->file_type != FILE_TYPE_CSV) {
    logmessage(LOG_ERROR, "CSV file has not been pre-loaded.  You cannot load channels before the file header!\n");
    return false;
  }
  if (file->channels == nullptr || file->number_of_channels == 0) {
    logmessage(LOG_ERROR, "CSV file has no configured channels\n");
    return false;
  }
  return true;
}

// The first channel's shape, which every channel of the file shares.
struct CsvShape {
  uint32_t n = 0;       // samples per cycle
  uint32_t cycles = 0;  // the file's cycles
  uint32_t kind = 0;    // abscissa type
  size_t size = 0;      // values a channel's buffer holds
};

// False (reported) for an abscissa this reader cannot load.
bool csv_shape(const FileData* file, uint32_t layout, CsvShape& shape) {
  const ChannelData& first = file->channels[0];
  shape.n = first.samples_per_cycle;
  shape.cycles = file->number_of_cycles;
  shape.kind = first.abscissa.type;
  if (shape.kind == ABSCISSA_CRANKANGLE) {
    shape.size = size_t{shape.n} * (layout == 2 ? shape.cycles : shape.cycles + 2);
  } else if (shape.kind == ABSCISSA_TIME) {
    shape.size = shape.n;
  } else if (shape.kind == ABSCISSA_CYCLE) {
    shape.size = shape.cycles;
  } else {
    logmessage(LOG_ERROR, "Unknown abscissa type\n");
    return false;
  }
  return true;
}

// Layout 1 reads every selected channel; the other layouts read the first channel only.
std::vector<Target> csv_targets(const FileData* file, uint32_t layout) {
  std::vector<Target> targets;
  for (uint32_t k = 0; k < file->number_of_channels; ++k) {
    if (layout == 1 ? file->channels[k].selected != 0 : k == 0) targets.push_back(Target{k, {}, 0, {}});
  }
  return targets;
}

// False (reported) when the staged array cannot be had.
bool prepare_target_buffers(std::vector<Target>& targets, bool staged, const CsvShape& shape) {
  if (staged) {
    // Faulted in by huge pages where the system has them: on a virtual machine the faults of
    // small pages can cost as much as reading the file.
    targets[0].staged.reset(static_cast<float*>(
        kordal::memory::AllocateLargeBlock(sizeof(float) * size_t{shape.n} * (size_t{shape.cycles} + 2))));
    if (!targets[0].staged) {
      kordal::log::ReportAllocationFailure(LOG_ERROR);
      return false;
    }
  } else {
    for (Target& t : targets) t.values.assign(shape.size, 0.0f);
  }
  return true;
}

void log_csv_shape(const FileData* file, const CsvShape& shape, uint32_t resolution) {
  logmessage(LOG_DEBUG, "Samples per cycle:  %u\n", shape.n);
  logmessage(LOG_DEBUG, "Number of cycles:   %u\n", shape.cycles);
  logmessage(LOG_DEBUG, "Number of channels: %u\n", file->number_of_channels);
  logmessage(LOG_DEBUG, "Abscissa type:      %u\n", shape.kind);
  logmessage(LOG_DEBUG, "Data size:          %zu\n", shape.size);
  logmessage(LOG_DEBUG, "Resolution:         %u\n", resolution);
}

void count_loaded_points(std::vector<Target>& targets, size_t rows, uint32_t layout, uint32_t n) {
  for (Target& t : targets) {
    t.count = layout == 2 ? rows * n : rows;
    logmessage(LOG_DEBUG, "Channel %u loaded %zu data points\n", t.channel, t.count);
  }
}

// Names what a load of layout 1 read beyond the whole cycles it keeps: whole cycles past the
// data file's (the reading stops two cycles past them), or the lines of a last cycle that is
// not whole.
void name_left_out_cycles(const FileData* file, const std::vector<Target>& targets, uint32_t n, uint32_t in_sync,
                          uint32_t kept) {
  if (targets.empty() || n == 0 || kept == 0) return;
  if (in_sync > kept) {
    leave_out("CSV file '%s' holds more than %u whole cycles; the first %u are imported", file->filename, kept, kept);
    return;
  }
  size_t least = SIZE_MAX;
  for (const Target& t : targets) least = std::min(least, t.count);
  const size_t rest = least - size_t{in_sync} * n;
  if (rest == 0) return;
  leave_out(
      "CSV file '%s' ends with %zu data lines of a cycle that is not whole (a cycle holds %u lines, %u degrees); "
      "its %u whole cycles are imported, those lines are not",
      file->filename, rest, n, file->engine.number_of_strokes * 180, in_sync);
}

// Layout 2: the file keeps the whole cycles before the first that is not; false (reported)
// when no cycle is whole or a whole one follows a gap.
bool keep_whole_cycles(FileData* file, CsvLoad& load, CsvShape& shape, uint32_t header_lines) {
  if (load.rows() < shape.n) {
    refuse(LOG_ERROR,
           "CSV file '%s' holds %zu of the %u data lines a cycle needs after line %u: no cycle is whole\n",
           file->filename, load.rows(), shape.n, header_lines);
    return false;
  }
  const uint32_t whole = load.whole_cycles();
  if (whole == 0) return false;
  if (whole < shape.cycles)
    logmessage(LOG_WARNING, "There are only %u cycles available in the data versus the expected %u\n", whole,
               shape.cycles);
  shape.cycles = whole;
  file->number_of_cycles = shape.cycles;
  return true;
}

// Layout 1 of crank-angle data: the channels, aligned to the engine cycle, are stored from
// `first_cycle` on and the file keeps the whole cycles they all hold. False (reported) when
// `first_cycle` lies beyond the channels' arrays.
bool save_crank_angle_cycles(FileData* file, std::vector<Target>& targets, const CsvShape& shape, size_t rows,
                             uint32_t resolution, uint32_t header_lines, uint32_t first_cycle, int discard_tdc) {
  const uint32_t n = shape.n, cycles = shape.cycles;
  if (first_cycle >= cycles + 2 && !targets.empty()) {
    logmessage(LOG_ERROR, "First cycle %u lies beyond the %u cycles of the channels\n", first_cycle, cycles);
    return false;
  }
  const uint32_t in_sync = align_crank_angle_channels(file, targets, resolution, discard_tdc);
  const uint32_t room = cycles + 2 - first_cycle;
  const uint32_t kept = std::min({in_sync, room, cycles});
  name_left_out_cycles(file, targets, n, in_sync, kept);
  if (!targets.empty() && kept < cycles) file->number_of_cycles = kept;
  logmessage(LOG_NOTICE, "Number of cycles cropped to %u\n", file->number_of_cycles);
  if (kept == 0) {
    logmessage(LOG_WARNING, "CSV file holds no whole cycle of data\n");
    refuse(LOG_DEBUG,
           "CSV file '%s' holds no whole cycle after line %u: %zu data lines were read, and a cycle needs %u "
           "(one a sample, %u degrees of crank angle)\n",
           file->filename, header_lines, rows, n, file->engine.number_of_strokes * 180);
    targets.clear();
  }
  for (const Target& t : targets) {
    ChannelData& c = file->channels[t.channel];
    logmessage(LOG_NOTICE, "Saving %u cycles of data to channel %s starting at cycle %u\n", file->number_of_cycles,
               c.name, first_cycle);
    store(c, t, size_t{first_cycle} * n, size_t{file->number_of_cycles} * n);
  }
  return true;
}

// Every other layout and abscissa: each selected channel takes what was read, as it lies.
void save_selected_channels(FileData* file, std::vector<Target>& targets, const CsvShape& shape, size_t rows,
                            bool staged, uint32_t layout) {
  auto selected = [&](const Target& t) { return file->channels[t.channel].selected != 0; };
  if (targets.empty() || !(layout == 1 || selected(targets[0]))) return;
  for (Target& t : targets) {
    if (!selected(t)) continue;
    ChannelData& c = file->channels[t.channel];
    if (staged) {
      logmessage(LOG_NOTICE, "Saving channel %s as crank angle data\n", c.name);
      adopt_staged(c, t, rows, shape.n, shape.cycles);
    } else if (shape.kind == ABSCISSA_CRANKANGLE) {
      logmessage(LOG_NOTICE, "Saving channel %s as crank angle data\n", c.name);
      store(c, t, 0, size_t{shape.cycles} * shape.n);
    } else if (shape.kind == ABSCISSA_TIME) {
      logmessage(LOG_NOTICE, "Saving channel %u as time based data with %zu data points\n", t.channel, shape.size);
      store(c, t, 0, shape.size);
    } else {
      logmessage(LOG_NOTICE, "Saving channel %u as cycle data\n", t.channel);
      store(c, t, 0, shape.cycles);
    }
  }
}

}  // namespace

std::string Csv_Refusal() { return last_refusal; }

std::string Csv_Left_Out() { return last_left_out; }

uint32_t Csv_Fields() { return last_fields; }

uint32_t Load_CSV_File(FileData* file, uint32_t resolution, uint32_t header_lines, uint32_t names_line,
                       uint32_t units_line, const uint8_t* skip, uint32_t first_cycle, uint32_t layout, int discard_tdc,
                       const CsvFormat& format) {
  last_refusal.clear();
  last_left_out.clear();
  last_fields = 0;
  logmessage(LOG_NOTICE, "Loading CSV file\n");
  if (!check_prepared(file)) return 0;
  if (skip == nullptr) logmessage(LOG_ERROR, "Columns to skip is NULL\n");
  CsvShape shape;
  if (!csv_shape(file, layout, shape)) return 0;
  std::vector<Target> targets = csv_targets(file, layout);
  const bool staged = layout == 2 && shape.kind == ABSCISSA_CRANKANGLE && !targets.empty();
  if (!prepare_target_buffers(targets, staged, shape)) return 0;
  log_csv_shape(file, shape, resolution);

  CsvLoad load(file, skip, layout, shape.size, targets, format);
  if (!load.read(header_lines, names_line, units_line)) return 0;
  const size_t rows = load.rows();
  if (rows == 0) {
    // Nothing was stored, whatever the layout: no cycle to report.
    refuse(LOG_WARNING, "CSV file '%s' holds no data line after line %u\n", file->filename, header_lines);
    return 0;
  }
  if (!load.reaches_columns()) return 0;
  last_fields = static_cast<uint32_t>(load.fields());
  count_loaded_points(targets, rows, layout, shape.n);
  if (layout == 2 && !keep_whole_cycles(file, load, shape, header_lines)) return 0;
  if (layout != 2 && shape.kind != ABSCISSA_CRANKANGLE && rows < shape.size) {
    refuse(LOG_ERROR, "CSV file '%s' holds %zu data lines after line %u, where %zu were expected\n", file->filename,
           rows, header_lines, shape.size);
    return 0;
  }
  if (shape.kind == ABSCISSA_CRANKANGLE && layout == 1) {
    if (!save_crank_angle_cycles(file, targets, shape, rows, resolution, header_lines, first_cycle, discard_tdc))
      return 0;
  } else {
    save_selected_channels(file, targets, shape, rows, staged, layout);
  }
  logmessage(LOG_NOTICE, "Loaded %u cycles of data\n", file->number_of_cycles);
  return file->number_of_cycles;
}
