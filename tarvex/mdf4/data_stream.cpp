#include "mdf4/data_stream.h"

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

#include "mdf4/mdf4_file.h"
#include "platform/debug_output.h"

namespace tarvex {

namespace {

constexpr uint64_t kHeaderSize = sizeof(m4BlockHeader);
constexpr size_t kReservedEntries = 1000;
// Deflate cannot expand data by more than this factor, which bounds any stated length of
// a DZ block by the bytes it stores.
constexpr uint64_t kMaxDeflateRatio = 1032;

}  // namespace

std::unique_ptr<m4DataStream> M4DGBlock::CreateDataStream() {
  try {
    auto stream = std::make_unique<m4DataStream>(file_, GetLink(2), data_size_hint_);
    if (stream->IsOk()) return stream;
  } catch (const std::bad_alloc&) {
  }
  return nullptr;
}

m4DataStream::m4DataStream(MDF4File* file, uint64_t data_link, uint64_t size_hint) : file_(file) {
  try {
    ok_ = file_ && BuildBlockList(data_link, size_hint);
  } catch (const std::bad_alloc&) {
    ok_ = false;
  }
}

void m4DataStream::Close() {
  if (write_mode_) Finish(false);
  write_block_.reset();
  invalidation_block_.reset();
  dl_.reset();
  ld_.reset();
  inflated_entry_ = SIZE_MAX;
  inflation_buffer_ = {};
  compressed_buffer_ = {};
}

bool m4DataStream::BuildBlockList(uint64_t data_link, uint64_t) {
  platform::DebugOutput("initSize - ");
  auto start = std::chrono::steady_clock::now();
  std::unordered_set<uint64_t> visited;
  // A damaged chain ends the stream at the damage: the blocks before it are the stream.
  ListBlocks(data_link, visited);
  m4BlkListEntry closing;
  closing.index = static_cast<uint32_t>(entries_.size());
  entries_.push_back(std::move(closing));
  if (!invalidation_.empty()) {
    m4BlkListEntry closing_invalidation;
    closing_invalidation.index = static_cast<uint32_t>(invalidation_.size());
    invalidation_.push_back(std::move(closing_invalidation));
  }
  Seek(0);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  char line[80];
  if (ms <= 10000)
    std::snprintf(line, sizeof line, " finished (%zu, %" PRIu64 " ms)\n", entries_.size(), uint64_t(ms));
  else
    std::snprintf(line, sizeof line, " finished (%zu, %" PRIu64 " s)\n", entries_.size(), uint64_t(ms / 1000));
  platform::DebugOutput(line);
  return true;
}

bool m4DataStream::Damaged(uint64_t from, uint64_t target, const char* why) {
  if (!damage_) damage_ = {from, target, why};
  return false;
}

// Only headers are read for a single data block, however large it is. False where the chain
// is damaged.
bool m4DataStream::ListBlocks(uint64_t data_link, std::unordered_set<uint64_t>& visited) {
  if (data_link == 0) return true;
  m4BlockHeader header;
  if (!file_->ReadBlockHeader(data_link, header)) return Damaged(0, data_link, file_->WhyUnreadable(data_link));
  uint64_t from = 0;
  if (header.id == m4id::HL) {
    std::unique_ptr<m4Block> block;
    if (!LoadListBlock(from, data_link, m4id::HL, visited, block)) return false;
    hl_.reset(static_cast<M4HLBlock*>(block.release()));
    from = data_link;
    data_link = hl_->GetLink(0);
    if (data_link == 0) return true;
    if (!file_->ReadBlockHeader(data_link, header)) return Damaged(from, data_link, file_->WhyUnreadable(data_link));
  }
  switch (header.id) {
    case m4id::DL: return WalkDLChain(from, data_link, visited);
    case m4id::LD: return WalkLDChain(from, data_link, visited);
    case m4id::DT:
    case m4id::SD:
    case m4id::RD:
    case m4id::DV:
    case m4id::DZ: {
      m4BlkListEntry entry;
      return ReadEntry(from, data_link, entry) && Add(from, std::move(entry));
    }
    default: return Damaged(from, data_link, "names no block of its kind");
  }
}

// A list block met twice (a loop), one of another kind, one that does not fit the file and a
// link to no block are damage.
bool m4DataStream::LoadListBlock(uint64_t from, uint64_t link, uint16_t id, std::unordered_set<uint64_t>& visited,
                                 std::unique_ptr<m4Block>& block) {
  m4BlockHeader header;
  if (!file_->ReadBlockHeader(link, header)) return Damaged(from, link, file_->WhyUnreadable(link));
  if (!visited.insert(link).second) return Damaged(from, link, "leads back into its own chain");
  if (header.id != id) return Damaged(from, link, "names no block of its kind");
  block = file_->LoadBlock(link);
  return block ? true : Damaged(from, link, file_->WhyUnreadable(link));
}

uint64_t m4DataStream::MaxDecodedLength(uint64_t stored_bytes) const {
  uint64_t limit = std::numeric_limits<uint32_t>::max();
  return stored_bytes >= limit / kMaxDeflateRatio ? limit : stored_bytes * kMaxDeflateRatio + 64;
}

// The header of a listed data block; a DZ block also gives its uncompressed length. A plain
// data block that the end of the file cuts gives the bytes it holds, noted as damage.
bool m4DataStream::ReadEntry(uint64_t from, uint64_t link, m4BlkListEntry& entry) {
  m4BlockHeader header;
  const uint64_t size = file_->GetSize();
  if (!file_->ReadBlockHeader(link, header)) return Damaged(from, link, file_->WhyUnreadable(link));
  if (!IsDataBlockId(header.id) || header.link_count != 0) return Damaged(from, link, "names no block of its kind");
  entry.list_offset = from;
  entry.data_offset = link + kHeaderSize;
  entry.block_id = header.id;
  if (!BlockFitsFile(header, link, size)) {
    if (header.id == m4id::DZ || header.length < kHeaderSize || link > size - kHeaderSize)
      return Damaged(from, link, file_->WhyUnreadable(link));
    entry.data_length = size - entry.data_offset;
    Damaged(from, link, "names a block that runs past the end of the file");
    return true;
  }
  entry.data_length = header.length - kHeaderSize;
  if (header.id != m4id::DZ) return true;
  m4DZRecord record;
  if (entry.data_length < sizeof record || !file_->Read(entry.data_offset, sizeof record, &record))
    return Damaged(from, link, "names a DZ block too short for its record");
  entry.data_length = record.original_length;
  if (entry.data_length > MaxDecodedLength(header.length - kHeaderSize - sizeof record))
    return Damaged(from, link, "names a DZ block that states more data than it can hold");
  return true;
}

bool m4DataStream::AddEntry(m4BlkListEntry entry) {
  // Every listed block takes at least a header's room in the file.
  if (entries_.empty()) entries_.reserve(std::min<uint64_t>(kReservedEntries, file_->GetSize() / kHeaderSize));
  if (entry.data_length > std::numeric_limits<uint64_t>::max() - total_length_) return false;
  total_length_ += entry.data_length;
  entry.index = static_cast<uint32_t>(entries_.size());
  entries_.push_back(std::move(entry));
  return true;
}

// Adds the entry; false (the chain ends) when it can't be added or the entry itself was
// noted as damaged.
bool m4DataStream::Add(uint64_t from, m4BlkListEntry entry) {
  if (!AddEntry(std::move(entry))) return Damaged(from, 0, "lists more data than a stream can hold");
  return !damage_;
}

bool m4DataStream::WalkDLChain(uint64_t from, uint64_t link, std::unordered_set<uint64_t>& visited) {
  // Blocks of the equal length are listed unread, so their length is bounded by the file
  // or by what the largest DZ block of this file could hold.
  uint64_t max_equal_length = std::max(file_->GetSize(), MaxDecodedLength(file_->GetSize()));
  while (link != 0) {
    std::unique_ptr<m4Block> block;
    if (!LoadListBlock(from, link, m4id::DL, visited, block)) return false;
    auto& dl = static_cast<M4DLBlock&>(*block);
    uint64_t next = dl.GetLink(0);
    uint32_t count = dl.Record().count;
    if (count > dl.GetLinkCount() - 1) return Damaged(link, 0, "lists more blocks than it has links");
    uint64_t equal_length = (dl.Record().flags & 1) && !dl.Elements().empty() ? dl.Elements()[0] : 0;
    if (equal_length > max_equal_length) return Damaged(link, 0, "states a block length larger than the file");
    for (uint32_t i = 0; i < count; ++i) {
      uint64_t data_link = dl.GetLink(1 + i);
      m4BlkListEntry entry;
      if (equal_length != 0 && (next != 0 || i + 1 < count)) {
        entry.list_offset = link;
        entry.data_offset = data_link + kHeaderSize;
        entry.data_length = equal_length;
      } else if (!ReadEntry(link, data_link, entry)) {
        return false;
      }
      if (!Add(link, std::move(entry))) return false;
    }
    from = link;
    link = next;
  }
  return true;
}

// The LD's own rule: a data block must be DV, RV or DZ and an invalidation block DI, RI or
// DZ; after a first DI every block must be DI.
bool m4DataStream::CheckLDEntryId(uint16_t id, bool invalidation) {
  using namespace m4id;
  bool allowed = invalidation ? (id == DI || id == RI || id == DZ) : (id == DV || id == RV || id == DZ);
  if (!allowed) return false;
  if (first_ld_id_ == 0) first_ld_id_ = id;
  return id == first_ld_id_ || first_ld_id_ == DZ || first_ld_id_ == DV || first_ld_id_ == RV || first_ld_id_ == RI;
}

bool m4DataStream::WalkLDChain(uint64_t from, uint64_t link, std::unordered_set<uint64_t>& visited) {
  while (link != 0) {
    std::unique_ptr<m4Block> block;
    if (!LoadListBlock(from, link, m4id::LD, visited, block)) return false;
    uint64_t next = block->GetLink(0);
    uint32_t count = static_cast<M4LDBlock&>(*block).Record().count;
    if (count > block->GetLinkCount() - 1) return Damaged(link, 0, "lists more blocks than it has links");
    for (uint32_t j = 0; j < count; ++j) {
      m4BlkListEntry data, invalid;
      for (auto [entry_link, entry, invalidation] : {std::tuple{block->GetLink(1 + j), &data, false},
                                                     std::tuple{block->GetLink(1 + count + j), &invalid, true}}) {
        if (entry_link == 0) continue;
        if (!ReadEntry(link, entry_link, *entry)) return false;
        if (!CheckLDEntryId(static_cast<uint16_t>(entry->block_id), invalidation))
          return Damaged(link, entry_link, "names a block of a kind its list does not take");
      }
      const bool cut = static_cast<bool>(damage_);
      if (!AddEntry(std::move(data))) return Damaged(link, 0, "lists more data than a stream can hold");
      invalid.index = static_cast<uint32_t>(invalidation_.size());
      invalidation_.push_back(std::move(invalid));
      if (cut) return false;
    }
    from = link;
    link = next;
  }
  return true;
}

uint64_t m4DataStream::CheckedLength() {
  uint64_t length = 0;
  for (size_t i = 0; i + 1 < entries_.size(); ++i) {
    m4BlkListEntry& entry = entries_[i];
    if (entry.block_id == 0) {
      // A block met here lies before any damage the listing found: it is the first loss.
      const m4ChainDamage listed = damage_;
      damage_ = {};
      if (IdentifyEntry(entry)) {
        damage_ = listed;
      } else {
        Damaged(entry.list_offset, entry.data_offset - kHeaderSize, "names a data block shorter than its list states");
        return length;
      }
    }
    length += entry.data_length;
  }
  return length;
}

// Binary search over the blocks' cumulative start offsets, made once the list is complete:
// the entry that holds position, or SIZE_MAX.
size_t m4DataStream::EntryAt(uint64_t position) {
  const size_t blocks = entries_.empty() ? 0 : entries_.size() - 1;
  if (block_starts_.size() != blocks + 1) {
    block_starts_.assign(1, 0);
    for (size_t i = 0; i < blocks; ++i) block_starts_.push_back(block_starts_.back() + entries_[i].data_length);
  }
  // The last block starting at or before position; empty blocks before it are skipped.
  const auto after = std::upper_bound(block_starts_.begin(), block_starts_.end() - 1, position);
  const size_t i = static_cast<size_t>(after - block_starts_.begin());
  if (i > 0 && i - 1 < blocks && position - block_starts_[i - 1] < entries_[i - 1].data_length) return i - 1;
  return SIZE_MAX;
}

uint64_t m4DataStream::Seek(uint64_t position) {
  position = std::min(position, total_length_);
  const size_t i = EntryAt(position);
  if (i != SIZE_MAX) {
    current_ = i;
    offset_within_ = position - block_starts_[i];
    position_ = position;
    return position;
  }
  current_ = 0;
  offset_within_ = 0;
  position_ = 0;
  return 0;
}

bool m4DataStream::BlockAt(uint64_t position, m4BlockSpan& span) {
  if (position >= total_length_) return false;
  const size_t i = EntryAt(position);
  if (i == SIZE_MAX) return false;
  m4BlkListEntry& entry = entries_[i];
  try {
    if (entry.block_id == 0 && !IdentifyEntry(entry)) return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  span.start = block_starts_[i];
  span.length = entry.data_length;
  span.data_offset = entry.data_offset;
  span.compressed = entry.block_id == m4id::DZ;
  return true;
}

// An entry listed without reading its header (equal-length DL) is checked when a read
// first reaches it: it must be a data block holding at least the listed length.
bool m4DataStream::IdentifyEntry(m4BlkListEntry& entry) {
  m4BlkListEntry found;
  if (!ReadEntry(entry.list_offset, entry.data_offset - kHeaderSize, found)) return false;
  bool fits = found.block_id == m4id::DZ ? entry.data_length <= std::numeric_limits<uint32_t>::max()
                                         : found.data_length >= entry.data_length;
  if (fits) entry.block_id = found.block_id;
  return fits;
}

void m4DataStream::LeaveEntry() {
  offset_within_ = 0;
  ++current_;
}

// Empty blocks are passed over; only the closing entry ends the stream.
uint32_t m4DataStream::Read(uint32_t count, void* buffer) {
  auto* out = static_cast<uint8_t*>(buffer);
  uint32_t copied = 0;
  try {
    while (count != 0 && current_ + 1 < entries_.size()) {
      m4BlkListEntry& entry = entries_[current_];
      if (offset_within_ < entry.data_length) {
        if (entry.block_id == 0 && !IdentifyEntry(entry)) break;
        uint32_t chunk = static_cast<uint32_t>(std::min<uint64_t>(entry.data_length - offset_within_, count));
        if (entry.block_id == m4id::DZ) {
          if (inflated_entry_ != current_) {
            inflated_entry_ = SIZE_MAX;
            if (!Inflate(entry.data_offset, static_cast<uint32_t>(entry.data_length), inflated_columns_)) break;
            inflated_entry_ = current_;
          }
          if (inflated_columns_ != 0)
            DetransposeRange(inflation_buffer_.data(), static_cast<uint32_t>(entry.data_length), inflated_columns_,
                             offset_within_, chunk, out);
          else
            std::memcpy(out, inflation_buffer_.data() + offset_within_, chunk);
        } else if (!file_->Read(entry.data_offset + offset_within_, chunk, out)) {
          break;
        }
        out += chunk;
        offset_within_ += chunk;
        position_ += chunk;
        count -= chunk;
        copied += chunk;
      }
      if (offset_within_ >= entry.data_length) LeaveEntry();
    }
  } catch (const std::bad_alloc&) {
  }
  return copied;
}

}  // namespace tarvex
