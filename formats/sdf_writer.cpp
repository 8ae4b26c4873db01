/*
 * Turns the loaded time channels of a data file into one big-endian SDF stream. The channels are
 * first checked and the layout planned, then their value ranges are computed, and only after that
 * is the temporary file opened and filled. The layout carries the chosen channels, point count,
 * sample interval and encoded comments from the plan to the record writers. Offsets are calculated
 * in advance, not measured, so each record must be exactly as long as its size constant and the
 * records must follow in the order the file header announces.
 */
#include "formats/sdf_writer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "analysis/utils.h"
#include "util/file_helpers.h"
#include "util/log.h"
#include "util/text_encoding.h"

namespace {

// Offsets count from the start of the file, where two bytes precede the first record: 2 + 80 + 156
// = 238, and 148 more give 386.
constexpr uint32_t kFirstDataHeader = 2 + kSdfFileHeaderSize + kSdfMeasurementHeaderSize;  // 238
constexpr uint32_t kFirstVectorHeader = kFirstDataHeader + kSdfDataHeaderSize;             // 386

// Big-endian fields onto a stream; remembers whether every write succeeded.
class BigEndianWriter {
 public:
  explicit BigEndianWriter(std::FILE* stream) : stream_(stream) {}

  void i16(int value) {
    int16_t v = static_cast<int16_t>(value);
    Swap_Bytes_2(&v);
    bytes(&v, sizeof v);
  }
  void i32(int64_t value) {
    int32_t v = static_cast<int32_t>(value);
    Swap_Bytes_4(&v);
    bytes(&v, sizeof v);
  }
  void f32(float value) {
    Swap_Bytes_4(&value);
    bytes(&value, sizeof value);
  }
  void f64(double value) {
    Swap_Bytes_8(&value);
    bytes(&value, sizeof value);
  }
  // The write stands before the && so that it is attempted even after a failure, while a later
  // success cannot clear the flag. A length of 0 counts as success, which lets empty texts
  // through.
  void bytes(const void* data, std::size_t n) { ok_ = (n == 0 || std::fwrite(data, 1, n, stream_) == n) && ok_; }
  void zeros(std::size_t n) {
    static constexpr char kZeros[64] = {};
    // The subtraction runs after the write, so both see the same n: 70 zeros go out as 64 and then
    // 6.
    for (; n > 0; n -= std::min(n, sizeof kZeros)) bytes(kZeros, std::min(n, sizeof kZeros));
  }
  // A fixed-size text field: the text cut to `width` bytes, then zero bytes.
  void text(const std::string& value, std::size_t width) {
    const std::size_t n = std::min(value.size(), width);
    bytes(value.data(), n);
    zeros(width - n);
  }
  // Label, factor 1.0 and the exponents of a unit block (22 bytes).
  void unit_block(const std::string& label) {
    text(label, 10);
    f32(1.0f);
    const int8_t exponents[8] = {0, 0, 2, 0, 0, 0, 0, 0};
    bytes(exponents, sizeof exponents);
  }
  bool ok() const { return ok_ && std::ferror(stream_) == 0; }

 private:
  std::FILE* stream_;
  bool ok_ = true;
};

// Legacy 8-bit text of a record's UTF-8 field, at most `maximum` bytes.
std::string legacy_text(const char* field, std::size_t field_size, std::size_t maximum) {
  // strnlen stops at the field's end, so a completely filled field needs no terminator. The cut
  // comes after the conversion, when each character is one byte, so it cannot split one.
  std::string text = kordal::text::Utf8ToWindows1252(std::string_view(field, strnlen(field, field_size)));
  if (text.size() > maximum) text.resize(maximum);
  return text;
}

// The text is already encoded and cut, because its length enters the file offsets. For a channel's
// comment, scope is the position among the exported channels, not the index in the file.
struct Comment {
  std::string text;
  int kind;
  int scope;
};

// Filled by plan_layout and only read afterwards. comment_bytes must equal what write_comment puts
// out, or the samples would not start where the file header says.
struct Layout {
  std::vector<uint32_t> channels;  // exported channel indices
  uint32_t points;                 // per channel
  double interval;                 // seconds between samples
  std::vector<Comment> comments;
  uint32_t comment_bytes;
};

bool has_values(const ChannelData& c) { return c.data || c.double_data; }
bool has_time_base(const ChannelData& c) { return c.abscissa.number_of_blocks > 0 && c.abscissa.resolution; }

// The exported channels, checked against the first; false (reported) when they cannot
// make one valid file. Nothing is opened before this.
bool plan_layout(const FileData* file, Layout* layout) {
  for (uint32_t i = 0; i < file->number_of_channels; ++i) {
    const ChannelData& c = file->channels[i];
    if (c.loaded && c.abscissa.type == ABSCISSA_TIME) layout->channels.push_back(i);
  }
  if (layout->channels.empty()) return false;
  const ChannelData& first = file->channels[layout->channels[0]];
  // A bad channel does not end the loop, so one run reports each failing channel, with the first
  // reason found for it.
  bool valid = true;
  for (uint32_t index : layout->channels) {
    const ChannelData& c = file->channels[index];
    if (!has_values(c) || !has_time_base(c) || c.samples_per_cycle == 0) {
      logmessage(LOG_ERROR, "%s: No time base or no data - SDF file not written\n", c.name);
      valid = false;
    } else if (has_time_base(first) && c.abscissa.resolution[0] != first.abscissa.resolution[0]) {
      // The first channel serves as reference only if it has a time base; otherwise there is no
      // resolution to read, and it was itself reported in its own pass.
      logmessage(LOG_ERROR, "%s: Resolution different to other channels (%u vs %u) - SDF file not written\n", c.name,
                 c.abscissa.resolution[0], first.abscissa.resolution[0]);
      valid = false;
    } else if (c.samples_per_cycle != first.samples_per_cycle) {
      logmessage(LOG_ERROR, "%s: Number of data points different to other channels (%u vs %d) - SDF file not written\n",
                 c.name, c.samples_per_cycle, static_cast<int>(first.samples_per_cycle));
      valid = false;
    }
  }
  // Counts are 16-bit and record sizes 32-bit fields.
  if (valid && (layout->channels.size() > INT16_MAX || first.samples_per_cycle > (INT32_MAX - 6) / 2)) {
    // The limit on points comes from the length field of the sample record: 2 bytes per point plus
    // a 6-byte header must fit a signed 32-bit number.
    logmessage(LOG_ERROR, "Too many channels or data points for an SDF file\n");
    valid = false;
  }
  if (!valid) return false;
  layout->points = first.samples_per_cycle;
  // The resolution counts steps of time_resolution milliseconds: 10 steps of 0.01 ms give 0.0001
  // s.
  layout->interval = first.abscissa.resolution[0] * file->time_resolution / 1000.0;
  logmessage(LOG_NOTICE, "%s: Set number of data points to %d\n", first.name, static_cast<int>(layout->points));

  layout->comments.push_back({legacy_text(file->engine.name, sizeof file->engine.name, 18), 0, -1});
  layout->comments.push_back({legacy_text(file->comment, sizeof file->comment, 256), 1, 0});
  for (std::size_t k = 0; k < layout->channels.size(); ++k) {
    const ChannelData& c = file->channels[layout->channels[k]];
    layout->comments.push_back({legacy_text(c.description, sizeof c.description, 256), 3, static_cast<int>(k)});
  }
  layout->comment_bytes = 0;
  // Counts the encoded text, not the UTF-8 field: a description of 12 encoded bytes adds 24 + 12 =
  // 36.
  for (const Comment& comment : layout->comments)
    layout->comment_bytes += kSdfCommentHeaderSize + static_cast<uint32_t>(comment.text.size());
  return true;
}

void write_file_header(BigEndianWriter& out, const FileData* file, const Layout& layout) {
  const auto b = static_cast<uint32_t>(layout.channels.size());
  std::tm local{};
  const bool dated = Local_Date(file->date, &local);  // undated: zero stamps
  out.i16(10);
  out.i32(kSdfFileHeaderSize);
  out.i16(3);
  out.i16(-99);
  out.i16(dated ? local.tm_year + 1900 : 0);
  // Month and day, like hour and minute below, share one decimal number: month 3, day 5 gives 305
  // and 14:07 gives 1407.
  out.i16(dated ? (local.tm_mon + 1) * 100 + local.tm_mday : 0);
  out.i16(dated ? local.tm_hour * 100 + local.tm_min : 0);
  out.zeros(8);
  out.i16(1);
  out.i16(static_cast<int>(b));
  out.i16(static_cast<int>(b));
  for (int i = 0; i < 3; ++i) out.i16(0);
  out.i32(kFirstDataHeader);
  out.i32(kFirstVectorHeader);
  // Vector headers, channel headers, comments and samples lie one after the other, as write_sdf
  // emits them. With two channels they start at 386, 422, 846 and 846 + comment_bytes.
  out.i32(kFirstVectorHeader + kSdfVectorHeaderSize * b);
  for (int i = 0; i < 3; ++i) out.i32(-1);
  out.i32(int64_t{kFirstVectorHeader} + (kSdfVectorHeaderSize + kSdfChannelHeaderSize) * b + layout.comment_bytes);
  out.i16(0);
  out.i16(static_cast<int>(layout.comments.size()));
  out.i32(-1);
  out.i32(kFirstVectorHeader + (kSdfVectorHeaderSize + kSdfChannelHeaderSize) * b);
  out.i32(-1);
}

// Takes nothing from the data file. Its fields must still add up to 156 bytes, because the records
// behind it are found by offset.
void write_measurement_header(BigEndianWriter& out) {
  out.i16(11);
  out.i32(kSdfMeasurementHeaderSize);
  out.i32(-1);
  out.f32(0);
  out.f32(0);
  out.i32(0);
  for (int i = 0; i < 4; ++i) out.i16(0);
  out.i32(0);
  out.f32(0);
  out.zeros(60);
  out.f32(0);
  for (int i = 0; i < 3; ++i) out.f64(0);
  out.i16(-99);
  out.i16(1);
  out.i16(-99);
  out.f64(0);
  out.i32(0);
  out.i32(0);
  out.f64(0);
}

void write_data_header(BigEndianWriter& out, const Layout& layout) {
  const int n = static_cast<int>(layout.points);
  out.i16(12);
  out.i32(kSdfDataHeaderSize);
  out.i32(-1);
  out.zeros(16);
  out.i16(1);
  out.i16(0);
  out.i16(n);
  out.i16(n - 1);
  out.f32(0);
  // The interval is written here as a 32-bit float and again below as a 64-bit one; a change has
  // to reach both.
  out.f32(static_cast<float>(layout.interval));
  for (int value : {0, 3, 0, 1, 1, 0, 0, 0, 1}) out.i16(value);
  out.i32(0);
  out.i16(static_cast<int>(layout.channels.size()));
  out.i16(1);
  out.unit_block("s");
  out.i16(0);
  out.unit_block("");
  out.f64(0);
  out.f64(layout.interval);
  out.i16(1);
  out.i16(1);
  out.i32(n);
  out.i32(n - 1);
  out.i16(1);
  out.i16(0);
  out.i16(0);
}

// k counts the exported channels from 0 and is the same number that ends the matching channel
// header.
void write_vector_header(BigEndianWriter& out, int k) {
  out.i16(13);
  out.i32(kSdfVectorHeaderSize);
  out.i32(-1);
  out.i16(k);
  out.i16(-1);
  out.i16(48);
  out.i16(0);
}

void write_channel_header(BigEndianWriter& out, const ChannelData& c, int k) {
  const double low = c.min, high = c.max;
  out.i16(14);
  out.i32(kSdfChannelHeaderSize);
  out.i32(-1);
  // Cutting at 29 leaves at least one zero byte in the 30-byte field.
  out.text(legacy_text(c.name, sizeof c.name, 29), 30);
  out.zeros(24);
  out.i16(0);
  out.i16(0);
  for (float value : {0.0f, 0.0f, 0.0f, 1.0f, 1.0f}) out.f32(value);
  out.i16(0);
  out.f32(0);
  out.f32(2.0f);
  for (int value : {3, 1, 1, 0}) out.i16(value);
  out.text("V", 10);
  out.unit_block(legacy_text(c.units, sizeof c.units, 10));
  out.f32(1.0f);
  out.f32(1000000.0f);
  for (int i = 0; i < 3; ++i) out.i16(0);
  // Scale and offset must mirror sample_of, since a value is recovered as sample * scale + offset.
  // For a range of 0 to 10 the offset is 5, and sample 32767 gives 10 again. A flat channel has
  // scale 0 and samples 0, which give back its constant value.
  out.f64((high - low) / 65534.0);
  out.f64((high + low) / 2.0);
  for (int i = 0; i < 5; ++i) out.f64(0);
  out.i16(k);
  out.i16(0);
}

void write_comment(BigEndianWriter& out, const Comment& comment) {
  const auto length = static_cast<uint32_t>(comment.text.size());
  out.i16(20);
  // This length covers header and text together; the two fields after the -1 tell where the text
  // begins within the record and how long it is.
  out.i32(kSdfCommentHeaderSize + length);
  out.i32(-1);
  out.i32(kSdfCommentHeaderSize);
  out.i32(length);
  out.i16(0);
  out.i16(comment.kind);
  out.i16(comment.scope);
  out.bytes(comment.text.data(), length);
}

// The 16-bit sample of a value: (value - offset) / scale truncated toward zero, with the
// scale taken as the span over 65534 so that the range ends map to exactly +-32767.
int16_t sample_of(double value, double low, double high) {
  // The negated test also catches a NaN limit, besides the flat range that would divide by zero.
  if (!(high > low)) return 0;
  const double sample = (value - (high + low) / 2.0) * 65534.0 / (high - low);
  // Only NaN differs from itself, and it has no integer form. An infinite value passes on and is
  // clamped to an end of the range.
  if (!(sample == sample)) return 0;
  return static_cast<int16_t>(std::clamp(std::trunc(sample), -32767.0, 32767.0));
}

void write_y_data(BigEndianWriter& out, const ChannelData& c, uint32_t n) {
  out.i16(17);
  out.i32(int64_t{2} * n + kSdfYDataHeaderSize);
  std::vector<int16_t> samples(n);
  for (uint32_t i = 0; i < n; ++i) {
    // Double values take precedence when a channel has both buffers. The limits must be those used
    // for the channel header, or its scale would not fit these samples.
    int16_t s = sample_of(c.double_data ? c.double_data[i] : c.data[i], c.min, c.max);
    Swap_Bytes_2(&s);
    samples[i] = s;
  }
  out.bytes(samples.data(), samples.size() * sizeof(int16_t));
  logmessage(LOG_DEBUG, "%s: Wrote %u bytes\n", c.name, 2 * n);
}

bool write_sdf(std::FILE* stream, const FileData* file, const Layout& layout) {
  BigEndianWriter out(stream);
  out.bytes("B", 2);  // "B" and a zero byte
  write_file_header(out, file, layout);
  write_measurement_header(out);
  write_data_header(out, layout);
  const auto b = static_cast<int>(layout.channels.size());
  for (int k = 0; k < b; ++k) write_vector_header(out, k);
  // The loops stay separate because the file header gives one offset for each kind of record, so
  // records of a kind must lie together.
  for (int k = 0; k < b; ++k) write_channel_header(out, file->channels[layout.channels[k]], k);
  for (const Comment& comment : layout.comments) write_comment(out, comment);
  for (uint32_t index : layout.channels) write_y_data(out, file->channels[index], layout.points);
  return out.ok();
}

}  // namespace

bool Write_SDF_File(FileData* file, const char* path, AnalysisCollection*, uint32_t) {
  if (!file || !file->channels || !path || path[0] == '\0') return false;
  Layout layout;
  if (!plan_layout(file, &layout)) return false;
  // Has to come before the writing, where min and max set both the header's scale and the samples.
  // It waits for the plan, so a refused export computes no ranges.
  for (uint32_t index : layout.channels) Calculate_Channel_Range(file, index);
  if (SaveThroughTemporaryFile(path, DefaultFileMode(), true,
                               [&](std::FILE* stream) { return write_sdf(stream, file, layout); }))
    return true;
  logmessage(LOG_ERROR, "SDF output file %s could not be written\n", path);
  return false;
}
