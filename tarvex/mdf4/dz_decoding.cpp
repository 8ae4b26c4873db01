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

void DetransposeRows(const uint8_t* source, uint8_t* destination, uint32_t rows, uint32_t columns,
                     uint32_t first_row, uint32_t last_row) {
  // Tiles of rows keep the destination rows in cache while each column is gathered.
  constexpr uint32_t kTileRows = 64;
  for (uint32_t tile = first_row; tile < last_row; tile += kTileRows) {
    uint32_t tile_end = std::min(last_row, tile + kTileRows);
    for (uint32_t k = 0; k < columns; ++k) {
      const uint8_t* column = source + uint64_t{k} * rows;
      uint8_t* out = destination + uint64_t{tile} * columns + k;
      for (uint32_t r = tile; r < tile_end; ++r, out += columns) *out = column[r];
    }
  }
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
  uint64_t room = std::min<uint64_t>(length, std::max<uint64_t>({destination.size(), kFirstOutputRoom, 4 * source_length}));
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
