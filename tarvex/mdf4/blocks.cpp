#include "mdf4/blocks.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "mdf4/mdf4_file.h"

namespace tarvex {

bool IsDataBlockId(uint16_t id) {
  using namespace m4id;
  return id == DT || id == DV || id == DI || id == RD || id == RV || id == RI || id == SD || id == DZ;
}

bool m4Block::ReadBytes(uint64_t position, uint64_t count, void* destination) {
  if (count == 0) return true;
  return file_ && count <= std::numeric_limits<uint32_t>::max() &&
         file_->Read(position, static_cast<uint32_t>(count), destination);
}

// The header is checked against the file before anything is allocated: a block must hold
// its links and lie wholly inside the file.
bool m4Block::Read(MDF4File* file, uint64_t offset, const m4BlockHeader& header) {
  if (!file || !BlockFitsFile(header, offset, file->GetSize())) return false;
  file_ = file;
  offset_ = offset;
  header_ = header;
  uint64_t remaining = header.length - sizeof(m4BlockHeader);
  uint64_t position = offset + sizeof(m4BlockHeader);
  if (header.link_count != 0) {
    links_.assign(header.link_count, 0);
    if (!ReadBytes(position, header.link_count * 8, links_.data())) return false;
    position += header.link_count * 8;
    remaining -= header.link_count * 8;
  }
  return ReadData(position, remaining);
}

bool BlockFitsFile(const m4BlockHeader& header, uint64_t offset, uint64_t file_size) {
  if (header.length < sizeof(m4BlockHeader)) return false;
  if (header.link_count > (header.length - sizeof(m4BlockHeader)) / 8) return false;
  return offset <= file_size && header.length <= file_size - offset;
}

uint64_t M4CGBlock::GetDataRecordSize(uint8_t id_size) const {
  if (flags & 1) return (uint64_t{invalidation_bytes} << 32 | data_bytes) + id_size;
  return uint64_t{data_bytes} + invalidation_bytes + id_size;
}

bool M4HDBlock::Load(MDF4File* file) {
  modified_ = false;
  m4BlockHeader header;
  constexpr uint64_t kOffset = 64;
  return file->ReadBlockHeader(kOffset, header) && header.id == m4id::HD && Read(file, kOffset, header);
}

const void* M4TXBlock::GetVarData(uint32_t chunk, uint64_t& size) {
  if (chunk != 0) return nullptr;
  size = GetVarSize();
  return GetText();
}

bool M4TXBlock::ReadData(uint64_t position, uint64_t remaining) {
  if (remaining == 0) {
    length_ = 0;
    return true;
  }
  if (remaining > std::numeric_limits<uint32_t>::max()) return false;
  if (text_.size() < remaining) text_.assign(remaining, 0);
  length_ = static_cast<uint32_t>(remaining - 1);
  return ReadBytes(position, remaining, text_.data());
}

// The last byte of the section becomes the terminator: sections end in a 0 byte.
const char* M4TXBlock::GetText() {
  if (text_.size() <= length_) text_.resize(uint64_t{length_} + 1);
  text_[length_] = 0;
  return text_.data();
}

const void* M4DataBlock::GetVarData(uint32_t chunk, uint64_t& size) {
  if (chunk != 0) return nullptr;
  size = used_;
  return data_.data();
}

bool M4DataBlock::ReadData(uint64_t position, uint64_t remaining) {
  data_.assign(remaining, 0);
  used_ = remaining;
  return ReadBytes(position, remaining, data_.data());
}

}  // namespace tarvex
