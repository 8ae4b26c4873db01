#include "mdf4/blocks.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

#include "block_text.h"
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

void m4Block::SetLink(uint32_t index, uint64_t value) {
  if (index < links_.size()) links_[index] = value;
}

// Transfers are at most 4 GiB - 1 bytes each, so larger sections go in pieces.
bool m4Block::WriteBytes(uint64_t position, uint64_t count, const void* source) {
  constexpr uint64_t kPiece = 1u << 30;
  auto* in = static_cast<const uint8_t*>(source);
  for (uint64_t done = 0; done < count;) {
    uint64_t piece = std::min(count - done, kPiece);
    if (!file_ || !file_->Write(position + done, static_cast<uint32_t>(piece), in + done)) return false;
    done += piece;
  }
  return true;
}

uint64_t m4Block::WriteHeader() {
  if (!file_ || offset_ == 0) return 0;
  uint64_t links_size = 8 * uint64_t{links_.size()};
  header_.length = sizeof(m4BlockHeader) + links_size + GetRecordSize() + GetVarSize();
  header_.link_count = links_.size();
  uint64_t position = offset_;
  if (!WriteBytes(position, sizeof header_, &header_)) return 0;
  position += sizeof header_;
  if (!WriteBytes(position, links_size, links_.data())) return 0;
  position += links_size;
  if (!WriteBytes(position, GetRecordSize(), GetRecord())) return 0;
  return position + GetRecordSize();
}

// The header goes last: at a fresh place a write that fails part way leaves no header
// that claims the bytes behind it.
bool m4Block::Write(bool variable_part, bool header) {
  if (!file_ || offset_ == 0) return false;
  if (variable_part && !WriteVariablePart()) return false;
  return !header || WriteHeader() != 0;
}

bool m4Block::WriteVariablePart() {
  uint64_t position = offset_ + sizeof(m4BlockHeader) + 8 * uint64_t{links_.size()} + GetRecordSize();
  uint64_t left = GetVarSize();
  for (uint32_t chunk = 0; left != 0; ++chunk) {
    uint64_t size = left;
    const void* data = GetVarData(chunk, size);
    if (!data || size == 0) return true;
    size = std::min(size, left);
    if (!WriteBytes(position, size, data)) return false;
    position += size;
    left -= size;
  }
  return true;
}

namespace {

// Reserves size bytes on a multiple of 8 at the end of file; 0 when the file did not grow
// to hold them (the place would overlap whatever comes next).
uint64_t ReserveAtEnd(MDF4File& file, uint64_t size) {
  uint64_t start = file.AppendAligned(size, true);
  return start != 0 && file.GetEnd() == start + size ? start : 0;
}

}  // namespace

uint64_t m4Block::MoveToNewPlace(MDF4File* file, uint64_t size, bool chained) {
  MDF4File* target = file ? file : file_;
  if (!target) return 0;
  uint64_t start = ReserveAtEnd(*target, size);
  if (start == 0) return 0;
  if (chained) {
    SetLink(0, start);
    if (!Write(true, true)) return 0;
  }
  file_ = target;
  offset_ = start;
  return start;
}

void M4DLBlock::AddLink(uint64_t data_link, uint64_t stream_offset) {
  ++count;
  SetLinkGrowing(count, data_link);
  if (flags & 1) return;
  elements_.resize(count, 0);
  elements_[count - 1] = stream_offset;
}

// Room for the offsets of a full list (or the one equal length) is reserved with the links.
uint64_t M4DLBlock::Continue(MDF4File* file) {
  uint64_t elements = (flags & 1) ? 1 : link_capacity_;
  uint64_t size = sizeof(m4BlockHeader) + 8 * (1 + uint64_t{link_capacity_}) + sizeof(m4DLRecord) + 8 * elements;
  uint64_t start = MoveToNewPlace(file, size, file == nullptr);
  if (start == 0) return 0;
  links_.assign(1, 0);
  count = 0;
  if (!(flags & 1)) elements_.clear();
  return start;
}

void M4LDBlock::AddLinks(uint64_t data_link, uint64_t invalidation_link) {
  ++count;
  SetLinkGrowing(count, data_link);
  if (flags & kInvalidationPresent) SetLinkGrowing(link_capacity_ + count, invalidation_link);
}

void M4LDBlock::PackLinks() {
  if (count >= link_capacity_) return;
  links_.resize(1 + uint64_t{link_capacity_} + count, 0);
  if (flags & kInvalidationPresent)
    std::copy(links_.begin() + 1 + link_capacity_, links_.end(), links_.begin() + 1 + count);
  links_.resize(1 + uint64_t{count} * ((flags & kInvalidationPresent) ? 2 : 1));
}

uint64_t M4LDBlock::Continue(MDF4File* file) {
  uint64_t size = sizeof(m4BlockHeader) + 8 + 16 * uint64_t{link_capacity_} + sizeof(m4LDRecord) + GetVarSize();
  if (file == nullptr) PackLinks();
  uint64_t start = MoveToNewPlace(file, size, file == nullptr);
  if (start == 0) return 0;
  links_.assign(1, 0);
  count = 0;
  return start;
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

bool M4HDBlock::Flush() {
  if (!modified_) return true;
  if (!Write(true, true)) return false;
  modified_ = false;
  return true;
}

void M4ATBlock::StoreChecksum() {
  md5_context_.Finish(md5);
  flags |= kMd5Valid;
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

namespace tarvex {

bool M4TXBlock::AppendText(const char* text, size_t length) {
  uint64_t needed = uint64_t{length_} + length + 1;
  if (needed > std::numeric_limits<uint32_t>::max()) return false;
  try {
    if (text_.size() < needed) text_.resize(std::max<uint64_t>(2 * text_.size(), needed));
  } catch (const std::bad_alloc&) {
    return false;
  }
  std::memcpy(text_.data() + length_, text, length);
  length_ += static_cast<uint32_t>(length);
  return true;
}

bool M4MDBlock::StoreXml() {
  if (xml_.empty()) return true;
  bool stored = AppendUtf8(xml_.c_str());
  xml_.clear();
  xml_.shrink_to_fit();
  return stored;
}

bool M4MDBlock::AppendUtf8(const char16_t* text) try {
  const std::string utf8 = EncodeUtf8(text);
  return AppendText(utf8.data(), utf8.size());
} catch (const std::bad_alloc&) {
  return false;
}

bool M4DataBlock::SetSize(uint64_t size) {
  if (size > data_.size()) return false;
  used_ = size;
  return true;
}

bool M4DataBlock::ResizeBuffer(uint64_t bytes) {
  try {
    data_.resize(bytes, 0);
    used_ = std::min(used_, bytes);
    return true;
  } catch (const std::exception&) {
    std::vector<uint8_t>().swap(data_);
    used_ = 0;
    return false;
  }
}

uint32_t M4DataBlock::GetFree() const {
  return static_cast<uint32_t>(std::min<uint64_t>(data_.size() - used_, std::numeric_limits<uint32_t>::max()));
}

bool M4DataBlock::Append(uint64_t count, const void* source) {
  if (count > data_.size() - used_) return false;
  if (source) std::memcpy(data_.data() + used_, source, count);
  used_ += count;
  return true;
}

// The place always has room for the full capacity and starts on a multiple of 8.
uint64_t M4DataBlock::StartNew(MDF4File* file) {
  if (file_ && !Write(true, true)) return 0;
  used_ = 0;
  return MoveToNewPlace(file, sizeof(m4BlockHeader) + data_.size(), false);
}

}  // namespace tarvex
