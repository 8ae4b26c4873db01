// The data reached from one data link (DT, DZ, DL, HL or LD chain) as one byte sequence.
#pragma once

#include <cstdint>
#include <cstddef>
#include <memory>
#include <unordered_set>
#include <vector>

#include "mdf4/blocks.h"

namespace tarvex {

class MDF4File;

struct m4BlkListEntry {
  uint64_t list_offset = 0;  // the list block that names it; 0 for the stream's own link
  uint64_t data_offset = 0;  // block offset + 24
  uint64_t data_length = 0;  // for a DZ block its uncompressed length
  uint32_t block_id = 0;     // 0 until the header has been read
  uint32_t index = 0;
};

// Where one listed data block lies in the stream.
struct m4BlockSpan {
  uint64_t start = 0;  // stream position of its first byte
  uint64_t length = 0;
  uint64_t data_offset = 0;  // file offset of its data section
  bool compressed = false;   // a DZ block
};

// Where the chain of a stream's blocks is damaged: the link of the block at from (0: the
// stream's own link) to target (0: the block at from itself is at fault), and why it cannot
// be followed. The blocks before it make the stream.
struct m4ChainDamage {
  uint64_t from = 0;
  uint64_t target = 0;
  const char* why = nullptr;
  explicit operator bool() const { return why != nullptr; }
};

// How a stream being written lays out its blocks. DV or RV data blocks are listed by LD
// blocks, which may pair each with a DI or RI block of the records' invalidation bytes;
// any other data blocks are listed by DL blocks. Capacities are in bytes and links.
struct m4WriteLayout {
  uint16_t data_id = m4id::DT;
  uint64_t data_capacity = 0;
  uint16_t invalidation_id = 0;
  uint64_t invalidation_capacity = 0;
  uint32_t list_capacity = 0;
};

class m4DataStream {
 public:
  m4DataStream(MDF4File* file, uint64_t data_link, uint64_t size_hint);
  virtual ~m4DataStream() { m4DataStream::Close(); }
  m4DataStream(const m4DataStream&) = delete;
  m4DataStream& operator=(const m4DataStream&) = delete;

  // A stream that appends its blocks at the end of file (open for writing). The link at
  // file position link_position (a DG's data link, say) is set to the first list block by
  // Finish, once everything it names is written. Null when the first places cannot be had.
  static std::unique_ptr<m4DataStream> CreateWriter(MDF4File* file, uint64_t link_position,
                                                    const m4WriteLayout& layout);
  // Appends data bytes and the invalidation bytes of the same records; a caller keeps the
  // two in step by giving whole records and capacities that hold the same records.
  virtual bool WriteRecords(uint64_t data_count, const void* data, uint64_t invalidation_count,
                            const void* invalidation);
  // Counts count bytes that the caller put at the free space of GetWriteBlock as written,
  // and goes on in a new data block.
  virtual bool WriteBytes(uint64_t count);
  // Writes what is left, then the list block and the link patches. With keep_reserve the
  // file keeps the last data block's whole place; without, the unused end is cut off.
  // After a failed write nothing more is written: the link stays as it was, so the file
  // never names data it does not hold.
  virtual bool Finish(bool keep_reserve);

  // A stream that could be made: also one over a damaged chain, which holds the blocks before
  // the damage (Damage says where it is).
  bool IsOk() const { return ok_; }
  // The first damage of the chain met so far (while listing, or by CheckedLength); none for a
  // whole chain.
  const m4ChainDamage& Damage() const { return damage_; }
  // The data length up to the first listed block that can't be read, checking the header of
  // each block listed unread (an equal-length list's); that block is noted as damage.
  uint64_t CheckedLength();
  // The data length up to the first DZ block that does not inflate to its listed length,
  // inflating every one of the first checked bytes (CheckedLength); that block is named in
  // damage. Reads stop there too, but only a pass like this one finds where.
  uint64_t InflatedLength(uint64_t checked, m4ChainDamage& damage);
  // The position reached; a position at or beyond the end gives 0 and rewinds.
  uint64_t Seek(uint64_t position);
  // The number of bytes copied: fewer than count at the end or at a damaged block.
  uint32_t Read(uint32_t count, void* buffer);
  virtual void Close();

  bool IsWriting() const { return write_mode_; }
  M4DataBlock* GetWriteBlock() { return write_block_.get(); }

  // Of a stream being written: the bytes written so far.
  uint64_t GetTotalLength() const { return total_length_; }
  uint64_t GetPosition() const { return position_; }
  // The data list, closing entry included.
  const std::vector<m4BlkListEntry>& GetEntries() const { return entries_; }
  const std::vector<m4BlkListEntry>& GetInvalidationEntries() const { return invalidation_; }

  // The block that holds stream position position; false at or beyond the end, or for an
  // unread entry of an equal-length list whose header can't be read or does not fit.
  bool BlockAt(uint64_t position, m4BlockSpan& span);

  // Inflates the DZ block whose data section starts at data_offset into destination, which
  // must hold length bytes, a transposed block as it was inflated, with columns its zip
  // parameter (0 for a block that is not transposed). False when the block can't be read
  // or does not inflate to exactly length bytes; destination is then undefined. Reads do
  // not use it: they keep one block inflated (below).
  bool InflateBlockInto(uint64_t data_offset, uint32_t length, uint8_t* destination, uint32_t& columns);
  // Inflates a zlib stream into destination (grown as output arrives, never shrunk);
  // Z_STREAM_END only when it gives exactly length bytes.
  static int Uncompress(std::vector<uint8_t>& destination, uint32_t length, const uint8_t* source,
                        uint64_t source_length);
  // One inflate call into exactly length bytes at destination; Z_STREAM_END only when the
  // stream ends there.
  static int UncompressInto(uint8_t* destination, uint32_t length, const uint8_t* source, uint64_t source_length);

 private:
  explicit m4DataStream(MDF4File* file) : file_(file) {}
  bool StartWriting(uint64_t link_position, const m4WriteLayout& layout);
  void AddToList(uint64_t data_link, uint64_t invalidation_link);
  bool NextBlock();
  bool WriteKeepingReserve();
  bool WriteAndTrim();
  bool Fail() {
    failed_ = true;
    return false;
  }

  bool BuildBlockList(uint64_t data_link, uint64_t size_hint);
  // Notes the first damage; always false, so that a walk returns it to end the chain.
  bool Damaged(uint64_t from, uint64_t target, const char* why);
  // The walks list blocks linked from the block at from; false where the chain is damaged.
  bool ListBlocks(uint64_t data_link, std::unordered_set<uint64_t>& visited);
  bool LoadListBlock(uint64_t from, uint64_t link, uint16_t id, std::unordered_set<uint64_t>& visited,
                     std::unique_ptr<m4Block>& block);
  bool WalkDLChain(uint64_t from, uint64_t link, std::unordered_set<uint64_t>& visited);
  bool WalkLDChain(uint64_t from, uint64_t link, std::unordered_set<uint64_t>& visited);
  bool ReadEntry(uint64_t from, uint64_t link, m4BlkListEntry& entry);
  bool CheckLDEntryId(uint16_t id, bool invalidation);
  bool AddEntry(m4BlkListEntry entry);
  bool Add(uint64_t from, m4BlkListEntry entry);
  bool IdentifyEntry(m4BlkListEntry& entry);
  void LeaveEntry();
  uint64_t MaxDecodedLength(uint64_t stored_bytes) const;
  // Inflates the DZ block into the inflation buffer (still transposed for zip type 1, with
  // columns then set to the zip parameter, else 0). False for a block that can't be read,
  // is not a DZ block, names more compressed bytes than it holds, has a zip type other than
  // 0 or 1 (or 1 with no columns) or does not inflate to exactly length bytes.
  bool Inflate(uint64_t data_offset, uint32_t length, uint32_t& columns);
  // The DZ record and the compressed bytes (into the compressed buffer) of the block whose
  // data section starts at data_offset, with the checks Inflate names.
  bool ReadCompressed(uint64_t data_offset, m4DZRecord& record);
  size_t EntryAt(uint64_t position);

  MDF4File* file_;
  std::unique_ptr<M4HLBlock> hl_;
  bool write_mode_ = false;
  bool ok_ = false;
  bool failed_ = false;
  m4ChainDamage damage_;
  std::unique_ptr<M4DataBlock> write_block_;
  std::unique_ptr<M4DataBlock> invalidation_block_;
  std::unique_ptr<M4DLBlock> dl_;
  std::unique_ptr<M4LDBlock> ld_;
  uint64_t link_position_ = 0;
  uint64_t first_list_ = 0;
  uint16_t first_ld_id_ = 0;
  uint64_t total_length_ = 0;
  uint64_t position_ = 0;
  uint64_t offset_within_ = 0;
  // Reads take a DZ block's bytes from the inflation buffer, which holds one block at a
  // time (the entry inflated_entry_) as it was compressed: a transposed block is put back
  // in row order only for the bytes a read copies, straight into the reader's buffer. A
  // block is inflated again only when a read returns to it after another DZ block.
  std::vector<uint8_t> inflation_buffer_;
  std::vector<uint8_t> compressed_buffer_;
  size_t inflated_entry_ = SIZE_MAX;
  uint32_t inflated_columns_ = 0;
  std::vector<m4BlkListEntry> entries_;
  std::vector<m4BlkListEntry> invalidation_;
  std::vector<uint64_t> block_starts_;  // cumulative data offsets, one more than blocks
  size_t current_ = 0;
};

// Puts transposed bytes back in row order: source holds byte 0 of every row, then byte 1 of
// every row, ...; the last length % columns bytes stay as they are. Rows are shared among
// worker threads; workers 0 means one per hardware thread.
void Detranspose(const uint8_t* source, uint32_t length, uint8_t* destination, uint32_t columns, unsigned workers = 0);
// Rows 0 .. count - 1 of columns transposed columns, column k starting at source + k * stride,
// in row order into destination (count * columns bytes).
void GatherRows(const uint8_t* source, uint32_t stride, uint32_t columns, uint32_t count, uint8_t* destination);
// The same as Detranspose for count bytes of the result from offset on (offset + count <= length), written
// to destination[0 .. count).
void DetransposeRange(const uint8_t* source, uint32_t length, uint32_t columns, uint64_t offset, uint64_t count,
                      uint8_t* destination, unsigned workers = 0);

}  // namespace tarvex
