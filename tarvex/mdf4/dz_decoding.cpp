// Decoding of DZ blocks: inflation and undoing the transposition.
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "mdf4/adler32.h"
#include "mdf4/data_stream.h"
#include "mdf4/mdf4_file.h"
#include "platform/parallel_for.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarvex {

namespace {

enum ZipType : uint8_t { kDeflate = 0, kTransposeDeflate = 1 };

// Output is first given room for a few times the input; a damaged block that states a
// huge length therefore allocates only as much as it really inflates to.
constexpr uint64_t kFirstOutputRoom = 64 * 1024;

// Transposes 8 x 8 bytes held as 8 words (byte i of word j is element j, i) in three
// rounds of swapping 1-, 2- and 4-byte blocks.
inline void Transpose8x8(uint64_t (&v)[8]) {
  auto swap = [](uint64_t& a, uint64_t& b, unsigned shift, uint64_t mask) {
    uint64_t t = ((a >> shift) ^ b) & mask;
    b ^= t;
    a ^= t << shift;
  };
  for (int j = 0; j < 8; j += 2) swap(v[j], v[j + 1], 8, 0x00FF00FF00FF00FFULL);
  for (int j : {0, 1, 4, 5}) swap(v[j], v[j + 2], 16, 0x0000FFFF0000FFFFULL);
  for (int j = 0; j < 4; ++j) swap(v[j], v[j + 4], 32, 0x00000000FFFFFFFFULL);
}

// The low n bytes of w, in memory order.
inline void StoreLow(uint8_t* out, uint64_t w, uint32_t n) {
  if (n & 4) {
    const auto part = static_cast<uint32_t>(w);
    std::memcpy(out, &part, 4);
    out += 4;
    w >>= 32;
  }
  if (n & 2) {
    const auto part = static_cast<uint16_t>(w);
    std::memcpy(out, &part, 2);
    out += 2;
    w >>= 16;
  }
  if (n & 1) *out = static_cast<uint8_t>(w);
}

#if defined(__SSE2__)
// 16 rows of n <= 8 columns from column k on: each column's 16 bytes are loaded as one vector
// and three rounds of interleaving give two rows of 8 bytes per vector.
inline void Transpose16Rows(const uint8_t* source, uint32_t rows, uint32_t k, uint32_t n, uint32_t r, uint8_t* out,
                            uint32_t columns) {
  __m128i c[8];
  for (uint32_t j = 0; j < 8; ++j)
    c[j] = j < n ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + uint64_t{k + j} * rows + r))
                 : _mm_setzero_si128();
  __m128i a[8], b[8];
  for (uint32_t j = 0; j < 4; ++j) {
    a[2 * j] = _mm_unpacklo_epi8(c[2 * j], c[2 * j + 1]);      // rows 0-7, columns 2j, 2j + 1
    a[2 * j + 1] = _mm_unpackhi_epi8(c[2 * j], c[2 * j + 1]);  // rows 8-15
  }
  for (uint32_t h = 0; h < 2; ++h) {                                // columns 0-3, then 4-7
    b[4 * h + 0] = _mm_unpacklo_epi16(a[4 * h], a[4 * h + 2]);      // rows 0-3
    b[4 * h + 1] = _mm_unpackhi_epi16(a[4 * h], a[4 * h + 2]);      // rows 4-7
    b[4 * h + 2] = _mm_unpacklo_epi16(a[4 * h + 1], a[4 * h + 3]);  // rows 8-11
    b[4 * h + 3] = _mm_unpackhi_epi16(a[4 * h + 1], a[4 * h + 3]);  // rows 12-15
  }
  for (uint32_t q = 0; q < 4; ++q) {
    const __m128i pairs[2] = {_mm_unpacklo_epi32(b[q], b[4 + q]), _mm_unpackhi_epi32(b[q], b[4 + q])};
    for (uint32_t p = 0; p < 2; ++p) {
      const uint32_t row = 4 * q + 2 * p;
      uint8_t* first = out + uint64_t{row} * columns + k;
      if (n == 8) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(first), pairs[p]);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(first + columns), _mm_unpackhi_epi64(pairs[p], pairs[p]));
      } else {
        StoreLow(first, static_cast<uint64_t>(_mm_cvtsi128_si64(pairs[p])), n);
        StoreLow(first + columns, static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(pairs[p], pairs[p]))), n);
      }
    }
  }
}
#endif

// Rows first_row .. last_row - 1, row r written at out + (r - first_row) * columns. Rows are
// done sixteen (with SSE2) or eight at a time: the bytes of 8 columns become 8 bytes of each
// row; the columns beyond the last multiple of 8 go through the same transposition with
// empty columns after them.
void DetransposeRows(const uint8_t* source, uint8_t* out, uint32_t rows, uint32_t columns, uint32_t first_row,
                     uint32_t last_row) {
  const uint32_t block_columns = columns & ~7u, rest = columns - block_columns;
  uint32_t r = first_row;
#if defined(__SSE2__)
  for (; r + 16 <= last_row; r += 16, out += uint64_t{16} * columns)
    for (uint32_t k = 0; k < columns; k += 8)
      Transpose16Rows(source, rows, k, std::min(8u, columns - k), r, out, columns);
#endif
  for (; r + 8 <= last_row; r += 8, out += uint64_t{8} * columns) {
    for (uint32_t k = 0; k < block_columns; k += 8) {
      uint64_t v[8];
      for (uint32_t j = 0; j < 8; ++j) std::memcpy(&v[j], source + uint64_t{k + j} * rows + r, 8);
      Transpose8x8(v);
      for (uint32_t i = 0; i < 8; ++i) std::memcpy(out + uint64_t{i} * columns + k, &v[i], 8);
    }
    if (rest != 0) {
      uint64_t v[8] = {};
      for (uint32_t j = 0; j < rest; ++j) std::memcpy(&v[j], source + uint64_t{block_columns + j} * rows + r, 8);
      Transpose8x8(v);
      for (uint32_t i = 0; i < 8; ++i) StoreLow(out + uint64_t{i} * columns + block_columns, v[i], rest);
    }
  }
  for (; r < last_row; ++r, out += columns)
    for (uint32_t k = 0; k < columns; ++k) out[k] = source[uint64_t{k} * rows + r];
}

}  // namespace

void DetransposeRange(const uint8_t* source, uint32_t length, uint32_t columns, uint64_t offset, uint64_t count,
                      uint8_t* destination, unsigned workers) {
  const uint32_t rows = columns ? length / columns : 0;
  if (rows == 0) {
    std::memcpy(destination, source + offset, count);
    return;
  }
  const uint64_t whole = uint64_t{rows} * columns, end = offset + count;
  uint64_t g = offset;
  uint8_t* out = destination;
  // Byte g of the result: row g / columns, column g % columns.
  auto single = [&] {
    *out++ = source[(g % columns) * rows + g / columns];
    ++g;
  };
  while (g < end && g < whole && g % columns != 0) single();
  const uint32_t first_row = static_cast<uint32_t>(g / columns);
  const uint32_t last_row = static_cast<uint32_t>(std::min(end, whole) / columns);
  if (g < whole && last_row > first_row) {
    // Chunks of about 64 KiB: enough to share out a block, large enough to cost little to claim.
    const uint32_t min_rows = std::max<uint32_t>(1, (64 * 1024) / columns);
    platform::ParallelFor(
        first_row, last_row, min_rows,
        [&](uint32_t first, uint32_t last) {
          DetransposeRows(source, out + uint64_t{first - first_row} * columns, rows, columns, first, last);
        },
        workers);
    out += uint64_t{last_row - first_row} * columns;
    g = uint64_t{last_row} * columns;
  }
  while (g < end && g < whole) single();
  if (g < end) std::memcpy(out, source + g, end - g);
}

// Fields of 2 and 4 bytes take one or two rounds of interleaving, not the three of 8 columns.
void GatherRows(const uint8_t* source, uint32_t stride, uint32_t columns, uint32_t count, uint8_t* destination) {
  uint32_t r = 0;
#if defined(__SSE2__)
  auto load = [&](uint32_t k) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + uint64_t{k} * stride + r));
  };
  auto store = [&](uint32_t at, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + uint64_t{r} * columns + at), v);
  };
  if (columns == 2) {
    for (; r + 16 <= count; r += 16) {
      const __m128i p0 = load(0), p1 = load(1);
      store(0, _mm_unpacklo_epi8(p0, p1));
      store(16, _mm_unpackhi_epi8(p0, p1));
    }
  } else if (columns == 4) {
    for (; r + 16 <= count; r += 16) {
      const __m128i p0 = load(0), p1 = load(1), p2 = load(2), p3 = load(3);
      const __m128i a0 = _mm_unpacklo_epi8(p0, p1), a1 = _mm_unpackhi_epi8(p0, p1);
      const __m128i a2 = _mm_unpacklo_epi8(p2, p3), a3 = _mm_unpackhi_epi8(p2, p3);
      store(0, _mm_unpacklo_epi16(a0, a2));
      store(16, _mm_unpackhi_epi16(a0, a2));
      store(32, _mm_unpacklo_epi16(a1, a3));
      store(48, _mm_unpackhi_epi16(a1, a3));
    }
  }
#endif
  if (columns == 1)
    std::memcpy(destination, source, count);
  else
    DetransposeRows(source, destination + uint64_t{r} * columns, stride, columns, r, count);
}

void Detranspose(const uint8_t* source, uint32_t length, uint8_t* destination, uint32_t columns, unsigned workers) {
  DetransposeRange(source, length, columns, 0, length, destination, workers);
}

int m4DataStream::Uncompress(std::vector<uint8_t>& destination, uint32_t length, const uint8_t* source,
                             uint64_t source_length) {
  if (source_length > std::numeric_limits<uInt>::max()) return Z_BUF_ERROR;
  z_stream stream{};
  int result = inflateInit(&stream);
  if (result != Z_OK) return result;
  stream.next_in = const_cast<Bytef*>(source);
  stream.avail_in = static_cast<uInt>(source_length);
  uint64_t room =
      std::min<uint64_t>(length, std::max<uint64_t>({destination.size(), kFirstOutputRoom, 4 * source_length}));
  for (;;) {
    if (destination.size() < std::max<uint64_t>(room, 1)) destination.resize(std::max<uint64_t>(room, 1));
    stream.next_out = destination.data() + stream.total_out;
    stream.avail_out = static_cast<uInt>(room - stream.total_out);
    result = inflate(&stream, Z_FINISH);
    if (result == Z_STREAM_END || (result != Z_OK && result != Z_BUF_ERROR)) break;
    if (stream.total_out < room || room == length) {  // input ran out, or more output than stated
      result = Z_DATA_ERROR;
      break;
    }
    room = std::min<uint64_t>(length, room * 2);
  }
  if (result == Z_STREAM_END && stream.total_out != length) result = Z_DATA_ERROR;
  inflateEnd(&stream);
  return result;
}

// The zlib stream's header read here and its deflate data inflated raw, so that the closing
// Adler-32 is checked by the faster loop of mdf4/adler32 instead of zlib's own.
int m4DataStream::UncompressInto(uint8_t* destination, uint32_t length, const uint8_t* source, uint64_t source_length) {
  if (source_length > std::numeric_limits<uInt>::max()) return Z_BUF_ERROR;
  // CMF: deflate with a window of at most 32 KiB; FLG: the check bits, no preset dictionary.
  if (source_length < 6 || (source[0] & 0x0f) != 8 || (source[0] >> 4) > 7 ||
      ((source[0] << 8) | source[1]) % 31 != 0 || (source[1] & 0x20) != 0)
    return Z_DATA_ERROR;
  z_stream stream{};
  int result = inflateInit2(&stream, -15);
  if (result != Z_OK) return result;
  stream.next_in = const_cast<Bytef*>(source + 2);
  stream.avail_in = static_cast<uInt>(source_length - 2);
  stream.next_out = destination;
  stream.avail_out = length;
  result = inflate(&stream, Z_FINISH);
  if (result == Z_STREAM_END && stream.total_out != length) result = Z_DATA_ERROR;
  if (result == Z_OK || result == Z_BUF_ERROR) result = Z_DATA_ERROR;  // more output than length, or input ran out
  if (result == Z_STREAM_END) {
    const uint8_t* trailer = stream.next_in;
    const uint32_t stored = stream.avail_in < 4 ? 0
                                                : (uint32_t{trailer[0]} << 24) | (uint32_t{trailer[1]} << 16) |
                                                      (uint32_t{trailer[2]} << 8) | trailer[3];
    if (stream.avail_in < 4 || stored != Adler32(1, destination, length)) result = Z_DATA_ERROR;
  }
  inflateEnd(&stream);
  return result;
}

// The block must inflate to exactly the listed length, so no byte of an earlier block
// can show through; a transposed block needs at least one column. The compressed bytes
// are read into a buffer the stream keeps, not into a block object of their own.
bool m4DataStream::ReadCompressed(uint64_t data_offset, m4DZRecord& record) {
  constexpr uint64_t kHeaderSize = sizeof(m4BlockHeader);
  m4BlockHeader header;
  const uint64_t offset = data_offset - kHeaderSize;
  if (data_offset < kHeaderSize || !file_->ReadBlockHeader(offset, header) || header.id != m4id::DZ ||
      header.link_count != 0 || !BlockFitsFile(header, offset, file_->GetSize()))
    return false;
  const uint64_t variable = header.length - kHeaderSize;
  if (variable < sizeof record || !file_->Read(data_offset, sizeof record, &record)) return false;
  if (variable - sizeof record < record.compressed_length || record.compressed_length > UINT32_MAX) return false;
  if (record.zip_type != kDeflate && !(record.zip_type == kTransposeDeflate && record.zip_parameter != 0)) return false;
  if (compressed_buffer_.size() < record.compressed_length) compressed_buffer_.resize(record.compressed_length);
  return file_->Read(data_offset + sizeof record, static_cast<uint32_t>(record.compressed_length),
                     compressed_buffer_.data());
}

bool m4DataStream::Inflate(uint64_t data_offset, uint32_t length, uint32_t& columns) {
  m4DZRecord record;
  if (!ReadCompressed(data_offset, record) ||
      Uncompress(inflation_buffer_, length, compressed_buffer_.data(), record.compressed_length) != Z_STREAM_END)
    return false;
  columns = record.zip_type == kTransposeDeflate ? record.zip_parameter : 0;
  return true;
}

// Straight into the destination: memory the caller reserved for a stated length that the
// block does not really inflate to (only a damaged block states one) is never touched.
bool m4DataStream::InflateBlockInto(uint64_t data_offset, uint32_t length, uint8_t* destination, uint32_t& columns) {
  m4DZRecord record;
  if (!ReadCompressed(data_offset, record)) return false;
  columns = record.zip_type == kTransposeDeflate ? record.zip_parameter : 0;
  return UncompressInto(destination, length, compressed_buffer_.data(), record.compressed_length) == Z_STREAM_END;
}

uint64_t m4DataStream::InflatedLength(uint64_t checked, m4ChainDamage& damage) {
  constexpr uint64_t kHeaderSize = sizeof(m4BlockHeader);
  uint64_t length = 0;
  for (size_t i = 0; i + 1 < entries_.size() && length < checked; ++i) {
    const m4BlkListEntry& entry = entries_[i];
    if (entry.block_id == m4id::DZ && entry.data_length != 0) {
      m4DZRecord record;
      const char* why = nullptr;
      try {
        if (!ReadCompressed(entry.data_offset, record))
          why = "names a compressed data block whose stated lengths or zip type do not fit it";
        else if (Uncompress(inflation_buffer_, static_cast<uint32_t>(entry.data_length), compressed_buffer_.data(),
                            record.compressed_length) != Z_STREAM_END)
          why = "names a compressed data block that does not inflate to its stated length (a damaged zlib stream)";
      } catch (const std::bad_alloc&) {
        why = "names a compressed data block larger than the memory left to inflate it";
      }
      inflated_entry_ = SIZE_MAX;
      if (why) {
        damage = {entry.list_offset, entry.data_offset - kHeaderSize, why};
        return length;
      }
    }
    length += entry.data_length;
  }
  return std::min(length, checked);
}

}  // namespace tarvex
