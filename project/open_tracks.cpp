/*
 * Decodes one channel's binary track into its float buffer. read_open_data_track clears the loaded
 * flag, checks the track's tag and hands a TrackCursor to the reader of the channel's kind, which
 * goes on until the announced amount is reached or a read fails. A successful read moves the
 * cursor on, so fields have to be taken in stored order. The readers give the channel a zeroed
 * buffer before they store values, so slots the track leaves out stay 0. The returned pair of
 * counts tells how much of the announced data arrived.
 */
#include "project/open_tracks.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "analysis/lookups.h"

namespace {

constexpr uint32_t kSyncWord = 0x55AA55AAu;
constexpr uint32_t kNoCycle = 0xFFFFFFFFu;
constexpr double kTenthsOfDegreePerRadian = 572.9577951308232;

// Little-endian fields of a track, each read only when the bytes are there.
class TrackCursor {
 public:
  TrackCursor(const unsigned char* bytes, uint64_t size) : data_(bytes), left_(size) {}

  bool Skip(uint64_t count) { return Take(count) != nullptr; }
  // The next `count` bytes, or none when the track ends before them.
  const unsigned char* Take(uint64_t count) {
    if (count > left_) return nullptr;
    const unsigned char* bytes = data_;
    data_ += count;
    left_ -= count;
    return bytes;
  }
  // Copies in the host's byte order, so the fields come out right on a little-endian host only.
  // memcpy is used because a field can lie at an unaligned address. On failure neither the value
  // nor the cursor changes.
  template <typename T>
  bool Read(T* value) {
    if (sizeof(T) > left_) return false;
    std::memcpy(value, Take(sizeof(T)), sizeof(T));
    return true;
  }
  bool Text(const char* expected, uint64_t length) {
    if (length > left_ || std::memcmp(data_, expected, length) != 0) return false;
    return Skip(length);
  }
  uint64_t left() const { return left_; }

 private:
  const unsigned char* data_;
  uint64_t left_;
};

// The size field counts itself, the version and the tag without a terminator: "TIME SAMPLE DATA"
// has 16 characters, so size must be 24. A failed check may already have moved the cursor.
bool Header(TrackCursor& in, const char* tag) {
  const uint32_t length = static_cast<uint32_t>(std::strlen(tag));
  uint32_t size = 0, version = 0;
  return in.Read(&size) && size == 8 + length && in.Read(&version) && version == 1 && in.Text(tag, length);
}

// Raw doubles are scaled by the unit factor alone, 16-bit values by the ADC offset and factor
// first. Any other sample type makes both flags false; Agrees then refuses every block, and
// Convert must not be called.
class Converter {
 public:
  explicit Converter(const OpenTrackValues& v)
      : doubles_(v.sample_type == "Double"),
        words_(v.sample_type == "UInt16"),
        unit_(v.unit_factor),
        adc_factor_(v.adc_factor),
        adc_offset_(v.adc_offset) {}
  bool doubles() const { return doubles_; }
  bool words() const { return words_; }
  uint32_t size() const { return doubles_ ? 8 : 2; }
  // Whether a block of `size`-byte values matches the channel's sample type.
  bool Agrees(uint8_t size) const { return (size == 8 && doubles_) || (size == 2 && words_); }
  // `n` stored values of the channel's sample type, converted.
  void Convert(const unsigned char* bytes, uint64_t n, float* out) const {
    if (doubles_) {
      for (uint64_t i = 0; i < n; ++i) {
        double raw;
        std::memcpy(&raw, bytes + 8 * i, 8);
        out[i] = static_cast<float>(raw * unit_);
      }
      return;
    }
    for (uint64_t i = 0; i < n; ++i) {
      uint16_t raw;
      std::memcpy(&raw, bytes + 2 * i, 2);
      // Raw 1000 with offset 200, ADC factor 0.5 and unit factor 2 gives (1000 - 200) * 0.5 * 2 =
      // 800.
      out[i] = static_cast<float>((raw - adc_offset_) * adc_factor_ * unit_);
    }
  }

 private:
  bool doubles_, words_;
  double unit_, adc_factor_, adc_offset_;
};

// A zero-filled buffer of `length` floats; none when the track could not fill it.
float* Buffer(uint64_t length, uint64_t limit) {
  // The limit ties the allocation to the track's size, so a tiny track that announces billions of
  // values gets no buffer.
  if (length == 0 || length > limit) return nullptr;
  return static_cast<float*>(std::calloc(length, sizeof(float)));
}

void Give(ChannelData* c, float* data) {
  std::free(c->data);
  c->data = data;
}

// Stores `n` values at [at, at + n) of a buffer of `length`; those beyond it are read and dropped.
bool StoreValues(TrackCursor& in, const Converter& convert, uint64_t n, float* data, uint64_t at, uint64_t length) {
  const unsigned char* bytes = in.Take(n * convert.size());
  if (!bytes) return false;
  if (at < length) convert.Convert(bytes, std::min(n, length - at), data + at);
  return true;
}

struct BlockHeader {
  uint32_t length = 0;  // bytes after the length field
  uint32_t cycle = 0;
  uint8_t value_size = 0;
};

// Sync word, length, cycle, two unused words and the size byte; false at a wrong sync word.
bool ReadBlockHeader(TrackCursor& in, BlockHeader* block) {
  uint32_t sync = 0;
  return in.Read(&sync) && sync == kSyncWord && in.Read(&block->length) && in.Read(&block->cycle) && in.Skip(8) &&
         in.Read(&block->value_size);
}

// Half the announced count passes too: with 7200 announced, 3600 also sets the flag.
bool Loaded(uint64_t count, uint64_t announced) { return count == announced || 2 * count == announced; }

// ---- Angle samples --------------------------------------------------------------------------

struct AngleRead {
  uint64_t values;  // announced, raised for a partial first cycle
  uint64_t written = 0;
  uint64_t per_cycle = 0;
  uint64_t length = 0;
  float* data = nullptr;
};

// The first sub-block fixes the samples per cycle and places a partial first cycle at the end
// of its slot; false when no layout can be made.
bool LayOut(FileData* file, ChannelData* c, const OpenTrackValues& v, double block_angle, uint64_t n,
            uint64_t track_bytes, AngleRead* read) {
  const auto degrees = [](double radians) { return static_cast<float>(radians * kOpenRadiansToDegrees); };
  // A block that starts after the start angle holds only the tail of its cycle. Comparing sample
  // positions instead of radians ignores a difference that falls within the same sample.
  if (Theta_To_Sample(file, degrees(block_angle)) > Theta_To_Sample(file, degrees(v.start_angle))) {
    // Both tests protect the unsigned arithmetic below: a single cycle would divide by 0, and
    // values below n would wrap around.
    if (v.cycles <= 1 || read->values < n) return false;
    // With 3 cycles, 2500 values and a first sub-block of 500, this gives (2500 - 500) / 2 = 1000
    // samples per cycle. Writing then starts at 500, and values rises to 3000 so that the empty
    // lead counts as written.
    read->per_cycle = (read->values - n) / (v.cycles - 1);
    if (read->per_cycle < n) return false;
    read->written = read->per_cycle - n;
    read->values += read->per_cycle - n;
  } else {
    read->per_cycle = n;
  }
  read->length = read->per_cycle * v.cycles;
  if (read->per_cycle == 0 || read->per_cycle > UINT32_MAX) return false;
  read->data = Buffer(read->length, track_bytes);
  if (!read->data) return false;
  Give(c, read->data);
  c->samples_per_cycle = static_cast<uint32_t>(read->per_cycle);
  if (c->abscissa.samples) c->abscissa.samples[0] = c->samples_per_cycle;
  return true;
}

bool ReadAngleBlock(TrackCursor& in, FileData* file, ChannelData* c, const OpenTrackValues& v, uint64_t track_bytes,
                    AngleRead* read) {
  BlockHeader block;
  double angle = 0;
  // Of the length, 21 bytes are the cycle, the unused words, the size byte and the angle (4 + 8 +
  // 1 + 8). A smaller length would wrap in the subtraction below, and a value size of 0 would
  // divide by 0.
  if (!ReadBlockHeader(in, &block) || !in.Read(&angle) || block.length < 21 || block.value_size == 0) return false;
  const Converter convert(v);
  for (uint64_t rest = block.length - 21; rest > 0;) {
    uint32_t m = 0;
    // m counts one skipped byte and the values, but not its own 4 bytes. It is widened before 4 is
    // added because a value near the 32-bit maximum would wrap and pass the test.
    if (rest < 4 || !in.Read(&m) || m == 0 || uint64_t{m} + 4 > rest || !in.Skip(1)) return false;
    const uint64_t n = (m - 1) / block.value_size;
    if (!read->data && !LayOut(file, c, v, angle, n, track_bytes, read)) return false;
    if (convert.Agrees(block.value_size)) {
      if (!StoreValues(in, convert, n, read->data, read->written, read->length) ||
          !in.Skip(m - 1 - n * block.value_size))
        return false;
    } else if (!in.Skip(m - 1)) {
      return false;
    }
    // Cycles before the first one do not advance the position, so what follows is stored over
    // them.
    if (static_cast<int32_t>(block.cycle) >= v.first_cycle) read->written += n;
    rest -= uint64_t{m} + 4;
  }
  return true;
}

OpenTrackRead ReadAngleData(TrackCursor& in, FileData* file, ChannelData* c, const OpenTrackValues& v,
                            uint64_t track_bytes) {
  AngleRead read{v.values};
  while (read.written < read.values && ReadAngleBlock(in, file, c, v, track_bytes, &read)) {
  }
  c->loaded = read.data && Loaded(read.written, read.values) ? 1 : 0;
  return {read.values, read.data ? std::min(read.written, read.values) : 0};
}

// ---- Digital level changes ------------------------------------------------------------------

bool ReadMixedBlock(TrackCursor& in, ChannelData* c, const OpenTrackValues& v, uint32_t strokes, uint64_t* count) {
  BlockHeader block;
  if (!ReadBlockHeader(in, &block) || block.length < 13) return false;
  // Here the size byte holds flags for the columns of an entry: 1 for a one-byte level, 2 for an
  // 8-byte angle, 4 for 8 bytes that are skipped. With all three an entry takes 17 bytes, so a
  // payload of 170 gives 10 entries.
  const uint8_t flags = block.value_size;
  const uint64_t entry = (flags & 1 ? 1 : 0) + (flags & 2 ? 8 : 0) + (flags & 4 ? 8 : 0);
  const uint64_t payload = block.length - 13;
  if (entry == 0 || payload > in.left()) return false;
  const uint64_t n = payload / entry;
  std::vector<double> angles;
  std::vector<uint8_t> levels;
  // The columns lie one after another, not interleaved, and have to be taken in this order:
  // skipped bytes, angles, levels.
  if ((flags & 4) && !in.Skip(8 * n)) return false;
  if (flags & 2) {
    angles.resize(n);
    for (double& angle : angles)
      if (!in.Read(&angle)) return false;
  }
  if (flags & 1) {
    levels.resize(n);
    for (uint8_t& level : levels)
      if (!in.Read(&level)) return false;
  }
  if (!in.Skip(payload - n * entry)) return false;
  const int64_t cycle = int64_t{static_cast<int32_t>(block.cycle)} - v.first_cycle;
  const uint64_t per_cycle = c->samples_per_cycle;
  if ((flags & 3) == 3 && cycle >= 0 && cycle < v.cycles) {
    int64_t previous = 0;
    for (uint64_t i = 0; i < n; ++i) {
      // Shifts by 90 degrees per stroke, in tenths: with 4 strokes, 1 rad becomes 572.96 + 3600 =
      // 4172.96 and so index 4172.
      const double tenths = angles[i] * kTenthsOfDegreePerRadian + strokes * 900.0;
      // The negated comparison also rejects NaN, and the bound keeps the cast to a 64-bit integer
      // defined.
      if (!(std::fabs(tenths) < 9e18)) continue;
      const auto index = static_cast<int64_t>(tenths);
      // An entry at the same index as the one before it is not stored, so the first level of a run
      // stays. previous starts at 0, so entries at index 0 that open a block leave their slot as
      // it is.
      if (index != previous && index >= 0 && static_cast<uint64_t>(index) < per_cycle)
        c->data[static_cast<uint64_t>(cycle) * per_cycle + static_cast<uint64_t>(index)] = levels[i];
      previous = index;
    }
  }
  *count += n;
  return true;
}

OpenTrackRead ReadMixedData(TrackCursor& in, FileData* file, ChannelData* c, const OpenTrackValues& v,
                            uint64_t track_bytes) {
  // Level changes are sparse: every cycle needs a block of at least its 21 header bytes.
  if (v.cycles > track_bytes / 21 + 1) return {v.values, 0};
  // The track's size cannot bound this buffer directly, so the cycle test above does.
  // samples_per_cycle has to be set before the call.
  float* data = Buffer(uint64_t{c->samples_per_cycle} * v.cycles, UINT64_MAX);
  if (!data) return {v.values, 0};
  Give(c, data);
  uint64_t count = 0;
  while (count < v.values && ReadMixedBlock(in, c, v, file->engine.number_of_strokes, &count)) {
  }
  c->loaded = Loaded(count, v.values) ? 1 : 0;
  return {v.values, std::min<uint64_t>(count, v.values)};
}

// ---- Results per cycle ----------------------------------------------------------------------

// The cycles the track gave a value count as read.
OpenTrackRead ReadResultData(TrackCursor& in, ChannelData* c, const OpenTrackValues& v, uint64_t track_bytes) {
  if (v.sample_type != "Double") return {v.cycles, 0};
  float* data = Buffer(v.cycles, track_bytes / 12 + 1);
  if (!data) return {v.cycles, 0};
  Give(c, data);
  std::vector<bool> given(v.cycles, false);
  for (uint32_t i = 0; i < v.cycles; ++i) {
    uint32_t cycle = 0;
    double value = 0;
    if (!in.Read(&cycle) || !in.Read(&value)) break;
    // With first_cycle 5, a record for cycle 7 goes to slot 2. A repeated cycle overwrites its
    // slot and is counted once.
    const int64_t at = int64_t{static_cast<int32_t>(cycle)} - v.first_cycle;
    if (at < 0 || at >= v.cycles) continue;
    data[at] = static_cast<float>(value * v.unit_factor);
    given[static_cast<std::size_t>(at)] = true;
  }
  // A track with gaps still counts as loaded; the shortfall shows only in the returned count.
  c->loaded = v.cycles > 0 ? 1 : 0;
  return {v.cycles, static_cast<uint64_t>(std::count(given.begin(), given.end(), true))};
}

// ---- Time samples ---------------------------------------------------------------------------

void Truncate(ChannelData* c, uint64_t written) {
  c->samples_per_cycle = static_cast<uint32_t>(written);
  if (c->abscissa.samples) c->abscissa.samples[0] = c->samples_per_cycle;
}

OpenTrackRead ReadTimeData(TrackCursor& in, ChannelData* c, const OpenTrackValues& v, uint64_t track_bytes) {
  const Converter convert(v);
  if (!convert.doubles() && !convert.words()) return {v.values, 0};
  float* data = Buffer(v.values, track_bytes / 2);
  if (!data) return {v.values, 0};
  Give(c, data);
  uint64_t values = v.values, written = 0;
  while (written < values) {
    BlockHeader block;
    if (!ReadBlockHeader(in, &block)) {
      values = written;  // blocks stop early: the channel is as long as what was read
      Truncate(c, written);
      break;
    }
    if (block.length < 15 || !in.Skip(2)) break;
    const uint64_t payload = block.length - 15;
    if (!convert.Agrees(block.value_size)) {
      if (!in.Skip(payload)) break;
      continue;
    }
    const uint64_t n = std::min(payload, in.left()) / block.value_size;
    const bool kept = block.cycle != kNoCycle;
    // A length of 0 makes StoreValues pass over the values of a block without a cycle.
    if (!StoreValues(in, convert, n, data, written, kept ? values : 0) || !in.Skip(payload - n * block.value_size))
      break;
    if (kept) written = std::min(written + n, values);
  }
  c->loaded = written == values ? 1 : 0;
  // The announced count is returned unshortened, so a channel cut by Truncate still shows up as
  // short.
  return {v.values, written};
}

}  // namespace

OpenTrackRead read_open_data_track(const unsigned char* track, std::size_t size, FileData* file, uint32_t index,
                                   OpenTrackValues values) {
  const OpenTrackRead nothing{values.kind == OpenDataKind::kIndicationResult ? values.cycles : values.values, 0};
  if (!file || index >= file->number_of_channels) return nothing;
  ChannelData* c = &file->channels[index];
  c->loaded = 0;
  TrackCursor in(track, track ? size : 0);
  switch (values.kind) {
    case OpenDataKind::kAngle:
      return Header(in, "ANGLE SAMPLE DATA") ? ReadAngleData(in, file, c, values, size) : nothing;
    case OpenDataKind::kAngleTimeMixed:
      return Header(in, "DIGITAL DATA") ? ReadMixedData(in, file, c, values, size) : nothing;
    case OpenDataKind::kIndicationResult: {
      // Header moves the cursor even when it fails, so the second tag is tried on a copy taken
      // before.
      TrackCursor any = in;
      if (Header(in, "INDICATION RESULT DATA")) return ReadResultData(in, c, values, size);
      if (Header(any, "ANYSIGNAL DATA")) return ReadResultData(any, c, values, size);
      return nothing;
    }
    case OpenDataKind::kTime: return Header(in, "TIME SAMPLE DATA") ? ReadTimeData(in, c, values, size) : nothing;
    case OpenDataKind::kAny: break;
  }
  return nothing;
}
