// Decoding of DZ blocks: inflation and undoing the transposition.
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "mdf4/data_stream.h"
#include "mdf4/mdf4_file.h"
#include "platform/parallel_for.h"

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

// Rows are done eight at a time: 8 bytes of 8 columns become 8 bytes of 8 rows.
void DetransposeRows(const uint8_t* source, uint8_t* destination, uint32_t rows, uint32_t columns, uint32_t first_row,
                     uint32_t last_row) {
  const uint32_t block_columns = columns & ~7u;
  uint32_t r = first_row;
  for (; r + 8 <= last_row; r += 8) {
    uint8_t* out = destination + uint64_t{r} * columns;
    for (uint32_t k = 0; k < block_columns; k += 8) {
      uint64_t v[8];
      for (uint32_t j = 0; j < 8; ++j) std::memcpy(&v[j], source + uint64_t{k + j} * rows + r, 8);
      Transpose8x8(v);
      for (uint32_t i = 0; i < 8; ++i) std::memcpy(out + uint64_t{i} * columns + k, &v[i], 8);
    }
    for (uint32_t k = block_columns; k < columns; ++k)
      for (uint32_t i = 0; i < 8; ++i) out[uint64_t{i} * columns + k] = source[uint64_t{k} * rows + r + i];
  }
  for (; r < last_row; ++r)
    for (uint32_t k = 0; k < columns; ++k) destination[uint64_t{r} * columns + k] = source[uint64_t{k} * rows + r];
}

}  // namespace

void Detranspose(const uint8_t* source, uint32_t length, uint8_t* destination, uint32_t columns, unsigned workers) {
  uint32_t rows = columns ? length / columns : 0;
  uint32_t whole = rows * columns;
  // Chunks of about 64 KiB: enough to share out a block, large enough to cost little to claim.
  uint32_t min_rows = std::max<uint32_t>(1, (64 * 1024) / std::max<uint32_t>(columns, 1));
  platform::ParallelFor(
      0, rows, min_rows,
      [&](uint32_t first, uint32_t last) { DetransposeRows(source, destination, rows, columns, first, last); },
      workers);
  std::memcpy(destination + whole, source + whole, length - whole);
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

// The block must inflate to exactly the listed length, so no byte of an earlier block
// can show through; a transposed block needs at least one column.
std::unique_ptr<uint8_t[]> m4DataStream::InflateBlock(uint64_t data_offset, uint32_t length) {
  std::unique_ptr<m4Block> block = file_->LoadBlock(data_offset - sizeof(m4BlockHeader));
  if (!block || block->GetId() != m4id::DZ) return nullptr;
  const auto& dz = static_cast<const M4DZBlock&>(*block);
  const m4DZRecord& record = dz.Record();
  if (dz.Elements().size() < record.compressed_length) return nullptr;
  if (record.zip_type != kDeflate && !(record.zip_type == kTransposeDeflate && record.zip_parameter != 0))
    return nullptr;
  if (Uncompress(inflation_buffer_, length, dz.Elements().data(), record.compressed_length) != Z_STREAM_END)
    return nullptr;
  // Fresh memory costs a page fault per page; the buffer of the block left last is reused.
  std::unique_ptr<uint8_t[]> result;
  if (spare_length_ >= length) {
    result = std::move(spare_decoded_);
    spare_length_ = 0;
  } else {
    result = std::make_unique_for_overwrite<uint8_t[]>(length);
  }
  if (record.zip_type == kTransposeDeflate)
    Detranspose(inflation_buffer_.data(), length, result.get(), record.zip_parameter);
  else
    std::memcpy(result.get(), inflation_buffer_.data(), length);
  return result;
}

}  // namespace tarvex
