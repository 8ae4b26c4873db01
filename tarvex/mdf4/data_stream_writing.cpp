// Writing side of m4DataStream: data blocks appended at the end of the file, listed by a
// chain of DL or LD blocks that grows as they fill.
#include <algorithm>
#include <cstring>
#include <new>

#include "mdf4/data_stream.h"
#include "mdf4/mdf4_file.h"

namespace tarvex {

namespace {

constexpr uint64_t kHeaderSize = sizeof(m4BlockHeader);

// DZ, DI and RI are refused as the data itself. Zero capacities are refused because WriteRecords
// could make no progress in a block without room. Invalidation bytes need an LD list, so they are
// accepted only beside DV or RV; with invalidation_id 0 their capacity is not looked at.
bool ValidLayout(const m4WriteLayout& layout) {
  using namespace m4id;
  bool listed_by_ld = layout.data_id == DV || layout.data_id == RV;
  if (!IsDataBlockId(layout.data_id) || layout.data_id == DZ || layout.data_id == DI || layout.data_id == RI)
    return false;
  if (layout.data_capacity == 0 || layout.list_capacity == 0) return false;
  if (layout.invalidation_id == 0) return true;
  return listed_by_ld && (layout.invalidation_id == DI || layout.invalidation_id == RI) &&
         layout.invalidation_capacity != 0;
}

}  // namespace

std::unique_ptr<m4DataStream> m4DataStream::CreateWriter(MDF4File* file, uint64_t link_position,
                                                         const m4WriteLayout& layout) {
  if (!file || !file->IsOpen() || link_position == 0 || !ValidLayout(layout)) return nullptr;
  try {
    // The constructor is private, so make_unique cannot be used here.
    std::unique_ptr<m4DataStream> stream(new m4DataStream(file));
    if (stream->StartWriting(link_position, layout)) return stream;
  } catch (const std::bad_alloc&) {
  }
  return nullptr;
}

// The list takes the first place, so a reader meets it before the blocks it names.
bool m4DataStream::StartWriting(uint64_t link_position, const m4WriteLayout& layout) {
  if (layout.data_id == m4id::DV || layout.data_id == m4id::RV) {
    ld_ = std::make_unique<M4LDBlock>();
    ld_->SetLinkCapacity(layout.list_capacity);
    if (layout.invalidation_id != 0) ld_->flags = M4LDBlock::kInvalidationPresent;
    first_list_ = ld_->Continue(file_);
  } else {
    dl_ = std::make_unique<M4DLBlock>();
    dl_->SetLinkCapacity(layout.list_capacity);
    first_list_ = dl_->Continue(file_);
  }
  // first_list_ keeps the head of the chain while dl_ or ld_ moves on to later lists, because
  // Finish must link to the first one.
  if (first_list_ == 0) return false;
  write_block_ = std::make_unique<M4DataBlock>(layout.data_id, layout.data_capacity);
  uint64_t data_link = write_block_->StartNew(file_);
  uint64_t invalidation_link = 0;
  if (layout.invalidation_id != 0) {
    invalidation_block_ = std::make_unique<M4DataBlock>(layout.invalidation_id, layout.invalidation_capacity);
    // Placed after the data block; WriteAndTrim relies on this order when it takes the
    // invalidation block as the last of the pair.
    invalidation_link = invalidation_block_->StartNew(file_);
    if (invalidation_link == 0) return false;
  }
  if (data_link == 0) return false;
  AddToList(data_link, invalidation_link);
  link_position_ = link_position;
  write_mode_ = ok_ = true;
  return true;
}

void m4DataStream::AddToList(uint64_t data_link, uint64_t invalidation_link) {
  // total_length_ is the stream position where the new block starts, so earlier bytes must be
  // counted before this call: after a first block of 1000 bytes the second is added with 1000.
  if (dl_)
    dl_->AddLink(data_link, total_length_);
  else
    ld_->AddLinks(data_link, invalidation_link);
}

bool m4DataStream::WriteRecords(uint64_t data_count, const void* data, uint64_t invalidation_count,
                                const void* invalidation) {
  if (!write_mode_ || failed_ || (invalidation_count != 0 && !invalidation_block_)) return false;
  auto* data_in = static_cast<const uint8_t*>(data);
  auto* invalidation_in = static_cast<const uint8_t*>(invalidation);
  // Each round fills both blocks as far as they have room, and a new pair starts only when neither
  // can take more. With room for 100 data and 10 invalidation bytes per pair, 150 and 15 are split
  // into 100 and 10, then 50 and 5.
  while (data_count != 0 || invalidation_count != 0) {
    uint64_t c = std::min<uint64_t>(write_block_->GetFree(), data_count);
    uint64_t d = invalidation_block_ ? std::min<uint64_t>(invalidation_block_->GetFree(), invalidation_count) : 0;
    if (c == 0 && d == 0) {
      if (!NextBlock()) return false;
      continue;
    }
    write_block_->Append(c, data_in);
    data_in += c;
    data_count -= c;
    total_length_ += c;
    if (d != 0) {
      invalidation_block_->Append(d, invalidation_in);
      invalidation_in += d;
      invalidation_count -= d;
    }
  }
  return true;
}

// The current block is closed even when it is not full. If Append refuses the count, nothing is
// counted and failed_ stays clear.
bool m4DataStream::WriteBytes(uint64_t count) {
  if (!write_mode_ || failed_ || (!dl_ && !ld_) || !write_block_->Append(count, nullptr)) return false;
  total_length_ += count;
  return NextBlock();
}

// A data block and its invalidation block always start together, so the pair that an LD
// names covers the same records.
bool m4DataStream::NextBlock() {
  if (!dl_ && !ld_) return false;
  if (dl_ ? dl_->IsFull() : ld_->IsFull()) {
    // A block whose buffer grew beyond its place must not be overwritten by the next list.
    uint64_t used_end = write_block_->GetOffset() + kHeaderSize + write_block_->GetVarSize();
    // AppendAligned adds from the next multiple of 8, so only the part beyond that is requested:
    // with the end at 1001 and used_end 1050, start is 1008 and 42 bytes are added.
    uint64_t start = (file_->GetEnd() + 7) & ~7ULL;
    if (used_end > file_->GetEnd()) file_->AppendAligned(used_end > start ? used_end - start : 0, true);
    // AppendAligned returns a position even when the file could not grow, so the end itself is
    // checked.
    if (file_->GetEnd() < used_end) return Fail();
    if ((dl_ ? dl_->Continue(nullptr) : ld_->Continue(nullptr)) == 0) return Fail();
  }
  uint64_t data_link = write_block_->StartNew(file_);
  if (data_link == 0) return Fail();
  uint64_t invalidation_link = 0;
  if (invalidation_block_ && (invalidation_link = invalidation_block_->StartNew(file_)) == 0) return Fail();
  AddToList(data_link, invalidation_link);
  return true;
}

bool m4DataStream::Finish(bool keep_reserve) {
  if (!write_mode_) return !failed_;
  // Cleared first, so a second call writes nothing and only repeats the outcome.
  write_mode_ = false;
  if (failed_) return false;
  if (!(keep_reserve ? WriteKeepingReserve() : WriteAndTrim())) return Fail();
  if (ld_) ld_->PackLinks();
  bool listed = dl_ ? dl_->Write(true, true) : ld_->Write(true, true);
  if (!listed) return Fail();
  file_->AddLinkPatch(link_position_, first_list_);
  return file_->WriteLinkPatches() || Fail();
}

// The whole place is written (the unused part as zeros) while the header gives the used
// length.
bool m4DataStream::WriteKeepingReserve() {
  M4DataBlock& block = *write_block_;
  uint64_t used = block.GetVarSize();
  std::memset(block.FreeSpace(), 0, block.GetCapacity() - used);
  // The size is raised so that the write covers the zeros too, and set back afterwards: with 300
  // of 1000 bytes used, 700 zeros go out before the length returns to 300.
  block.SetSize(block.GetCapacity());
  bool written = block.Write(true, true) && (!invalidation_block_ || invalidation_block_->Write(true, true));
  block.SetSize(used);
  written = written && block.Write(false, true);
  write_block_.reset();
  return written;
}

// The unused end of the last place is cut off only while nothing lies behind it.
bool m4DataStream::WriteAndTrim() {
  if (!write_block_->Write(true, true) || (invalidation_block_ && !invalidation_block_->Write(true, true)))
    return false;
  // With invalidation blocks only their last place is trimmed; the data block before it keeps its
  // unused end.
  const M4DataBlock& last = invalidation_block_ ? *invalidation_block_ : *write_block_;
  uint64_t used_end = last.GetOffset() + kHeaderSize + last.GetVarSize();
  uint64_t place_end = last.GetOffset() + kHeaderSize + last.GetCapacity();
  if (place_end != file_->GetEnd() || used_end == place_end) return true;
  file_->MoveEnd(-static_cast<int64_t>(place_end - used_end));
  // MoveEnd reports nothing, so a cut that did not happen shows only in the end; Finish then fails
  // before the link is patched.
  return file_->GetEnd() == used_end;
}

}  // namespace tarvex
