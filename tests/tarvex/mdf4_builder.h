// Test-side MDF 4 writer: lays out blocks from data a test chooses, including damaged ones.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace mdf4test {

using Bytes = std::vector<uint8_t>;

// The same count and seed give the same bytes on each run, because the unsigned arithmetic wraps
// in a defined way.
inline Bytes Pattern(size_t count, uint32_t seed = 1) {
  Bytes out(count);
  uint32_t x = seed * 2654435761u + 1;
  for (size_t i = 0; i < count; ++i) {
    x = x * 1103515245u + 12345u;
    // The base value changes every seven bytes, and only its low four bits are disturbed.
    out[i] = static_cast<uint8_t>((i / 7) ^ (x >> 24 & 0x0F));  // compressible, not trivial
  }
  return out;
}

// Stores the bytes column by column: with 3 columns, a b c d e f becomes a d b e c f. The output
// starts as a copy, so bytes after the last full row keep their place, and 0 columns changes
// nothing.
inline Bytes Transpose(const Bytes& rows_in_order, uint32_t columns) {
  Bytes out(rows_in_order);
  size_t rows = columns ? rows_in_order.size() / columns : 0;
  for (size_t r = 0; r < rows; ++r)
    for (size_t k = 0; k < columns; ++k) out[k * rows + r] = rows_in_order[r * columns + k];
  return out;
}

inline Bytes Deflate(const Bytes& data) {
  // compress2 takes the buffer's capacity in size and replaces it with the packed length, which
  // the resize then cuts to.
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  Bytes out(size);
  compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), 6);
  out.resize(size);
  return out;
}

// Writes the value in the host's byte order. T fixes the width of the field, so callers passing a
// plain literal have to name the type.
template <class T>
void Put(Bytes& out, T value) {
  uint8_t raw[sizeof(T)];
  std::memcpy(raw, &value, sizeof(T));
  out.insert(out.end(), raw, raw + sizeof(T));
}

// Holds the file image in memory. An offset is both an index into the image and a file position,
// so a block can link only to blocks already added; links back to a later block are set
// afterwards.
class Builder {
 public:
  explicit Builder(uint16_t version = 410, const char* identifier = "MDF     ") {
    bytes.assign(64, 0);
    std::memcpy(bytes.data(), identifier, 8);
    std::memcpy(bytes.data() + 8, "4.10    ", 8);
    // Only this number follows the version argument; the text at byte 8 stays the same.
    std::memcpy(bytes.data() + 28, &version, 2);
    Bytes hd;
    Put<uint64_t>(hd, 0);
    Put<int16_t>(hd, 0);
    Put<int16_t>(hd, 0);
    hd.resize(32, 0);
    // The local byte buffer hides the member of the same name, hence this->.
    this->hd = Block("HD", {0, 0, 0, 0, 0, 0}, hd);
  }

  // A block at the next multiple of 8; length and link count can be overridden to damage it.
  uint64_t Block(const char* id, const std::vector<uint64_t>& links, const Bytes& data, int64_t length = -1,
                 int64_t link_count = -1) {
    while (bytes.size() % 8) bytes.push_back(0);
    uint64_t offset = bytes.size();
    bytes.push_back('#');
    bytes.push_back('#');
    bytes.push_back(static_cast<uint8_t>(id[0]));
    bytes.push_back(static_cast<uint8_t>(id[1]));
    Put<uint32_t>(bytes, 0);
    // A negative override means the true size: 2 links and 10 data bytes give 24 + 16 + 10 = 50.
    // Padding before the next block is not counted.
    Put<uint64_t>(bytes, length >= 0 ? uint64_t(length) : 24 + 8 * links.size() + data.size());
    Put<uint64_t>(bytes, link_count >= 0 ? uint64_t(link_count) : links.size());
    for (uint64_t link : links) Put(bytes, link);
    bytes.insert(bytes.end(), data.begin(), data.end());
    return offset;
  }

  uint64_t Dt(const Bytes& data, const char* id = "DT") { return Block(id, {}, data); }

  // A DZ block of data; stated_length overrides the uncompressed length in its record.
  uint64_t Dz(const Bytes& data, uint8_t zip_type, uint32_t columns = 0, int64_t stated_length = -1,
              int64_t stated_compressed = -1) {
    // Bytes are transposed only for zip type 1, but the column count is recorded for any type.
    Bytes packed = Deflate(zip_type == 1 ? Transpose(data, columns) : data);
    Bytes record{'D', 'T', zip_type, 0};
    Put<uint32_t>(record, columns);
    Put<uint64_t>(record, stated_length >= 0 ? uint64_t(stated_length) : data.size());
    Put<uint64_t>(record, stated_compressed >= 0 ? uint64_t(stated_compressed) : packed.size());
    record.insert(record.end(), packed.begin(), packed.end());
    return Block("DZ", {}, record);
  }

  uint64_t Dl(const std::vector<uint64_t>& blocks, uint64_t equal_length = 0, uint64_t next = 0, int64_t count = -1) {
    Bytes record{static_cast<uint8_t>(equal_length ? 1 : 0), 0, 0, 0};
    Put<uint32_t>(record, count >= 0 ? uint32_t(count) : uint32_t(blocks.size()));
    if (equal_length) {
      Put(record, equal_length);
    } else {
      // Without an equal length, each entry is the block's index, not its real start.
      for (size_t i = 0; i < blocks.size(); ++i) Put<uint64_t>(record, i);
    }
    // The next list comes first, so data links begin at index 1.
    std::vector<uint64_t> links{next};
    links.insert(links.end(), blocks.begin(), blocks.end());
    return Block("DL", links, record);
  }

  uint64_t Hl(uint64_t first_dl) { return Block("HL", {first_dl}, Bytes{1, 0, 0, 0, 0, 0, 0, 0}); }

  uint64_t Ld(const std::vector<uint64_t>& data, const std::vector<uint64_t>& invalidation, uint64_t next = 0) {
    Bytes record;
    // The top bit announces invalidation links, which follow all the data links. The count covers
    // the data links only.
    Put<uint32_t>(record, invalidation.empty() ? 0u : 1u << 31);
    Put<uint32_t>(record, static_cast<uint32_t>(data.size()));
    std::vector<uint64_t> links{next};
    links.insert(links.end(), data.begin(), data.end());
    links.insert(links.end(), invalidation.begin(), invalidation.end());
    return Block("LD", links, record);
  }

  // Puts the group in the HD's first link, so a second call replaces the group that the first one
  // linked.
  uint64_t Dg(uint64_t data_link) {
    uint64_t dg = Block("DG", {0, 0, data_link, 0}, Bytes(8, 0));
    SetLink(hd, 0, dg);
    return dg;
  }

  // The index must be below the block's link count; a larger one overwrites the data behind the
  // links.
  void SetLink(uint64_t block, uint32_t index, uint64_t value) {
    std::memcpy(bytes.data() + block + 24 + 8 * index, &value, 8);
  }

  template <class T>
  void Patch(uint64_t offset, T value) {
    std::memcpy(bytes.data() + offset, &value, sizeof(T));
  }

  // Writes the file under a per-process folder and returns its path.
  std::filesystem::path Save(const std::string& name) const {
    auto folder = std::filesystem::temp_directory_path() / ("tarvex_mdf4_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    auto path = folder / (name + ".mf4");
    // The temporary stream closes at the end of this statement, so the file is complete when the
    // path is returned. Saving under the same name overwrites it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path;
  }

  Bytes bytes;
  uint64_t hd = 0;
};

}  // namespace mdf4test
