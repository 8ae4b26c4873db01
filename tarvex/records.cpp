// Records of the loaded MDF 4 group and the raw values cut out of them.
#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <new>

#include "mdf4/data_stream.h"
#include "mdf4_fields.h"
#include "tarvex_impl.h"

namespace tarvex {

using namespace mdf4_fields;

namespace {

// Stream reads take 32-bit counts.
constexpr uint64_t kLargestRead = 1u << 30;

// Widens an IEEE half-precision value; each one fits a double exactly. 0x3C00 has exponent 15 and
// mantissa 0, so it gives 1024 * 2^-10 = 1.
double HalfToDouble(uint16_t half) {
  const int exponent = (half >> 10) & 0x1F;
  const int mantissa = half & 0x3FF;
  const double sign = (half & 0x8000) ? -1.0 : 1.0;
  // Zeros and subnormals have no implicit leading bit, which the last line adds as 1024.
  if (exponent == 0) return sign * std::ldexp(mantissa, -24);
  if (exponent == 31) return mantissa ? std::numeric_limits<double>::quiet_NaN() : sign * HUGE_VAL;
  return sign * std::ldexp(mantissa + 1024, exponent - 25);
}

}  // namespace

// The buffer is assembled byte by byte, so the result does not depend on the host's order.
double ExtractRawValue(const uint8_t* p, unsigned shift, unsigned b, unsigned n, bool integer, bool is_signed,
                       bool big_endian, bool floating_point) {
  n = std::min(n, 8u);
  uint64_t w = 0;
  for (unsigned i = 0; i < n; ++i) {
    const uint8_t byte = big_endian ? p[n - 1 - i] : p[i];
    w |= uint64_t{byte} << (8 * i);
  }
  if (floating_point) {
    if (b == 16) return HalfToDouble(static_cast<uint16_t>(w));
    if (b == 32) return std::bit_cast<float>(static_cast<uint32_t>(w));
    return std::bit_cast<double>(w);
  }
  (void)integer;
  if (b == 0 || b > 64 || shift >= 64) return 0;
  const uint64_t mask = b == 64 ? ~uint64_t{0} : (uint64_t{1} << b) - 1;
  // The field's lowest bit moves to bit 0: bytes 34 12 (hex), little-endian, with shift 4 and b 8
  // give w = 0x1234 and v = 0x23.
  const uint64_t v = (w >> shift) & mask;
  if (!is_signed || !(v >> (b - 1) & 1)) return static_cast<double>(v);
  // Sign extension sets the bits above the field: with b 4, v = 0xF becomes -1.
  return static_cast<double>(static_cast<int64_t>(v | ~mask));
}

// Bytes from one record to the next in the stream, the record id included: id 1, data 8 and
// invalidation 1 make 10. A variable-length group does not count its invalidation_bytes here.
uint64_t GroupRecordReader::RecordSize(const M4CGBlock& cg) const {
  uint64_t size = uint64_t{data_group ? data_group->record_id_size : uint8_t{0}} + cg.data_bytes;
  if (!(cg.flags & kVariableLengthGroup)) size += cg.invalidation_bytes;
  return size;
}

// Counts whole records only: 105 bytes of 10-byte records give 10. Without a stream the answer is
// 0, so EnsureStream has to come first.
uint64_t GroupRecordReader::StoredRecords(const M4CGBlock& cg) const {
  const uint64_t size = RecordSize(cg);
  return data_stream && size ? data_stream->GetTotalLength() / size : 0;
}

// The result says whether a stream is there; made says whether this very call created it.
bool GroupRecordReader::EnsureStream(bool& made) {
  made = false;
  if (data_stream) return true;
  if (!data_group) return false;
  data_stream = data_group->CreateDataStream();
  made = data_stream != nullptr;
  return made;
}

// Returns how many whole records arrived, which may be fewer than count. The destination needs
// room for count records, and bytes of a cut-off last record may be written to it without being
// counted.
uint64_t GroupRecordReader::ReadRecordsUpTo(const M4CGBlock& cg, uint8_t* destination, uint64_t first, uint64_t count) {
  const uint64_t size = RecordSize(cg);
  if (size == 0 || count == 0 || !data_group) return 0;
  // This check and the next keep first * size and count * size from wrapping around.
  if (first > std::numeric_limits<uint64_t>::max() / size) return 0;
  count = std::min(count, std::numeric_limits<uint64_t>::max() / size);
  // Without the reader's stream a temporary one serves this call only.
  std::unique_ptr<m4DataStream> temporary;
  m4DataStream* stream = data_stream.get();
  if (!stream) {
    temporary = data_group->CreateDataStream();
    if (!temporary) return 0;
    stream = temporary.get();
  }
  const uint64_t start = first * size;
  if (stream->Seek(start) != start) return 0;
  const uint64_t wanted = count * size;
  uint64_t got = 0;
  while (got < wanted) {
    const auto part = static_cast<uint32_t>(std::min(wanted - got, kLargestRead));
    const uint32_t came = stream->Read(part, destination + got);
    got += came;
    // A short read ends the loop; 25 bytes of 10-byte records then count as 2.
    if (came != part) break;
  }
  return got / size;
}

// Pieces point into the arena without owning their bytes, so they are dropped together with it.
// Views handed out by RecordsAt end here too.
void GroupRecordReader::DropCache() {
  pieces_.clear();
  if (arena) arena->Reset();
  cached_bytes_ = 0;
  scratch_.reset();
  scratch_size_ = 0;
}

// The buffer only grows until DropCache, and growing it discards the contents. After a failed
// allocation the size is 0, so the next call tries again.
uint8_t* GroupRecordReader::Scratch(uint64_t bytes) {
  if (scratch_size_ < bytes) {
    scratch_.reset(new (std::nothrow) uint8_t[bytes]);
    scratch_size_ = scratch_ ? bytes : 0;
  }
  return scratch_.get();
}

// Pieces are keyed by their start and do not overlap, so only the last one starting at or before
// position can hold it. With pieces 0 to 99 and 200 to 249, position 120 finds the first, which is
// too short, and the result is end.
GroupRecordReader::Pieces::const_iterator GroupRecordReader::FindPiece(uint64_t position) const {
  auto after = pieces_.upper_bound(position);
  if (after == pieces_.begin()) return pieces_.end();
  const auto piece = std::prev(after);
  return position - piece->first < piece->second.length ? piece : pieces_.end();
}

// A DZ block is a piece of its own; plain blocks are cut at multiples of slab_bytes from
// their start, so pieces never overlap whatever order they are read in.
GroupRecordReader::Pieces::const_iterator GroupRecordReader::KeepPiece(uint64_t position, uint64_t record_size) {
  // Brings the block or slab around position into the cache. End means it was not kept, for lack
  // of room or because a read failed, and the caller has to do without it.
  m4BlockSpan span;
  if (!data_stream || !data_stream->BlockAt(position, span)) return pieces_.end();
  uint64_t start = span.start, length = span.length;
  if (!span.compressed) {
    // With slab_bytes 100 and a plain block of 250 bytes at 1000, position 1130 gives the piece
    // 1100 to 1199, and position 1230 the shorter one 1200 to 1249.
    start += (position - span.start) / slab_bytes * slab_bytes;
    length = std::min(slab_bytes, span.start + span.length - start);
  }
  // Taking the smaller value first keeps the unsigned subtraction from wrapping once the cache is
  // full. The calls below take 32-bit lengths.
  if (length > cache_limit - std::min(cache_limit, cached_bytes_) || length > UINT32_MAX) return pieces_.end();
  uint8_t* bytes = arena ? arena->Allocate(length) : nullptr;
  if (!bytes) return pieces_.end();
  auto fail = [&] {
    arena->Release(bytes, length);
    return pieces_.end();
  };
  Piece piece{bytes, length, 0};
  if (span.compressed) {
    uint32_t columns = 0;
    if (!data_stream->InflateBlockInto(span.data_offset, static_cast<uint32_t>(length), bytes, columns)) return fail();
    // Columns that match the records, in a block starting on a record boundary, stay transposed:
    // rows is then nonzero and readers pick bytes by plane. In the other cases rows stays 0 and
    // the bytes are in stream order.
    if (columns == record_size && start % record_size == 0) {
      piece.rows = length / record_size;
    } else if (columns != 0) {
      // Rows that are not the group's records are put in order, through a copy.
      std::unique_ptr<uint8_t[]> inflated(new (std::nothrow) uint8_t[length]);
      if (!inflated) return fail();
      std::memcpy(inflated.get(), bytes, length);
      Detranspose(inflated.get(), static_cast<uint32_t>(length), bytes, columns);
    }
  } else if (data_stream->Seek(start) != start || data_stream->Read(static_cast<uint32_t>(length), bytes) != length) {
    return fail();
  }
  stream_bytes += length;
  cached_bytes_ += length;
  return pieces_.emplace(start, std::move(piece)).first;
}

// Gathers one record into the scratch buffer from as many pieces as it spans, loading those not
// cached yet. A 10-byte record at 95 takes 5 bytes from a piece ending at 100 and 5 from the next.
bool GroupRecordReader::AssembleRecord(uint64_t position, uint64_t record_size) {
  uint8_t* out = Scratch(record_size);
  if (!out) return false;
  for (uint64_t done = 0; done < record_size;) {
    auto found = FindPiece(position + done);
    if (found == pieces_.end()) found = KeepPiece(position + done, record_size);
    if (found == pieces_.end()) return false;
    const Piece& piece = found->second;
    const uint64_t offset = position + done - found->first;
    const uint64_t n = std::min(piece.length - offset, record_size - done);
    if (piece.rows == 0) {
      std::memcpy(out + done, piece.bytes + offset, n);
    } else {
      // Byte o of a transposed block: row o / record_size of plane o % record_size; the
      // bytes after its last whole row are stored as they are.
      const uint64_t whole = piece.rows * record_size;
      // With 4-byte records and 3 rows, byte 6 is column 2 of row 1 and is found at 2 * 3 + 1 = 7.
      for (uint64_t o = offset; o < offset + n; ++o)
        out[done + o - offset] =
            o < whole ? piece.bytes[(o % record_size) * piece.rows + o / record_size] : piece.bytes[o];
    }
    done += n;
  }
  return true;
}

// Points view at records from first on and returns how many it covers, often fewer than wanted, so
// callers ask again for the rest; 0 means none could be had. A view into the scratch buffer lasts
// only until that buffer is used again.
uint64_t GroupRecordReader::RecordsAt(const M4CGBlock& cg, uint64_t first, uint64_t wanted, RecordView& view,
                                      bool& made) {
  const uint64_t size = RecordSize(cg);
  if (size == 0 || wanted == 0 || first > std::numeric_limits<uint64_t>::max() / size) return 0;
  const uint64_t position = first * size;
  uint64_t stored = 0;
  auto stream_ready = [&] {
    bool made_here = false;
    if (!EnsureStream(made_here)) return false;
    made = made || made_here;
    stored = StoredRecords(cg);
    return first < stored;
  };
  // A cache hit needs no stream; it is made only once something has to be read.
  auto found = FindPiece(position);
  if (found == pieces_.end()) {
    if (!stream_ready()) return 0;
    if (cached_bytes_ < cache_limit) found = KeepPiece(position, size);
  }
  if (found != pieces_.end()) {
    const Piece& piece = found->second;
    const uint64_t offset = position - found->first;
    // A nonzero rows implies the piece starts on a record boundary, so the division is exact. With
    // 10 rows of 10 bytes, offset 30 is row 3 and at most 7 records follow.
    if (piece.rows != 0 && offset / size < piece.rows) {
      view = {piece.bytes, piece.rows, offset / size};
      return std::min(wanted, piece.rows - offset / size);
    }
    if (piece.rows == 0 && (piece.length - offset) / size != 0) {
      view = {piece.bytes + offset, 0, 0};
      return std::min(wanted, (piece.length - offset) / size);
    }
    // A record that reaches into the next block or part.
    if (!stream_ready()) return 0;
    if (AssembleRecord(position, size)) {
      view = {scratch_.get(), 0, 0};
      return 1;
    }
  }
  // Not kept: the records asked for through the stream, at most a slab's worth.
  if (!stream_ready()) return 0;
  // stream_ready has just confirmed first < stored, so the difference cannot wrap. A record larger
  // than a slab still counts as one.
  const uint64_t count = std::min({wanted, stored - first, std::max<uint64_t>(1, slab_bytes / size)});
  uint8_t* out = Scratch(count * size);
  if (!out) return 0;
  const uint64_t got = ReadRecordsUpTo(cg, out, first, count);
  stream_bytes += got * size;
  view = {out, 0, 0};
  return got;
}

// Both ends are included, and it is all or nothing: 1 when each record arrived, else 0.
int GroupRecordReader::ReadRecords(const M4CGBlock& cg, uint8_t* destination, uint64_t first, uint64_t last) {
  if (first > last || !destination) return 0;
  const uint64_t count = last - first + 1;
  // The full 64-bit range wraps count to 0 and is refused.
  return count != 0 && ReadRecordsUpTo(cg, destination, first, count) == count ? 1 : 0;
}

// Returns 0 for a valid value and 1 for an invalid one. The early returns leave out untouched,
// while a set invalidation bit still delivers the decoded number. The record's bytes must be in
// stream order, not transposed.
int GroupRecordReader::DecodeValue(const M4CGBlock& cg, const M4CNBlock& cn, const uint8_t* record, double& out) const {
  const uint8_t type = cn.data_type;
  if (type > kLastDecodedType) return 1;
  const uint64_t id_size = data_group ? data_group->record_id_size : 0;
  const uint64_t size = RecordSize(cg);
  const unsigned bits = cn.bit_count & 0xFFFF;
  const unsigned shift = cn.bit_offset % 8;
  // A field that starts inside a byte may reach one byte further than its width.
  const unsigned bytes = std::min(8u, (shift + bits + 7) / 8);
  // With id_size 1, byte_offset 4 and bit_offset 12 the field starts at byte 6 with shift 4; 10
  // bits then take (4 + 10 + 7) / 8 = 2 bytes.
  const uint64_t start = id_size + cn.byte_offset + cn.bit_offset / 8;
  if (bits == 0 || start + bytes > size) return 1;

  int invalid = 0;
  if (cn.flags & kInvalidationBitValid) {
    uint64_t position = id_size + cg.data_bytes + cn.invalidation_bit_pos / 8;
    if (cg.flags & kVariableLengthGroup) position -= std::min<uint64_t>(position, cg.invalidation_bytes);
    // Bit position 10 is bit 2 of the second invalidation byte.
    if (position < size && (record[position] >> (cn.invalidation_bit_pos % 8) & 1)) invalid = 1;
  }
  // Types 0 to 3 are integers, 2 and 3 of them signed; from 4 on they are floating point. Odd
  // types are big-endian.
  out = ExtractRawValue(record + start, shift, bits, bytes, type <= 3, type == 2 || type == 3, type & 1, type >= 4);
  if (!invalid && type >= 4 && !std::isfinite(out)) {
    out = CTarvexImpl::kNoValue;
    invalid = 1;
  }
  return invalid;
}

int CTarvexImpl::GetRecordSize() {
  if (!IsMdf4() || !channel_group4_ || !data_group4_ || !record_reader_) return -1;
  const uint64_t size = record_reader_->RecordSize(*channel_group4_);
  return size <= INT_MAX ? static_cast<int>(size) : -1;
}

// The 0 for variable-length groups agrees with RecordSize, which leaves those bytes out.
int CTarvexImpl::GetInvalidBytes() {
  if (!IsMdf4() || !channel_group4_ || !data_group4_) return -1;
  if (channel_group4_->flags & kVariableLengthGroup) return 0;
  return channel_group4_->invalidation_bytes <= INT_MAX ? static_cast<int>(channel_group4_->invalidation_bytes) : -1;
}

// Record numbers start at 0 and last_record is included, so the buffer must hold (last_record -
// first_record + 1) * GetRecordSize() bytes.
int CTarvexImpl::GetRecord(int64_t first_record, int64_t last_record, uint8_t* buffer) {
  if (!IsMdf4() || !channel_group4_ || !record_reader_ || !buffer) return 0;
  if (first_record < 0 || last_record < first_record) return 0;
  bool made = false;
  // The stream stays with the reader, so later calls reuse it instead of making a temporary one
  // each time.
  if (!record_reader_->EnsureStream(made)) return 0;
  return record_reader_->ReadRecords(*channel_group4_, buffer, static_cast<uint64_t>(first_record),
                                     static_cast<uint64_t>(last_record));
}

}  // namespace tarvex
