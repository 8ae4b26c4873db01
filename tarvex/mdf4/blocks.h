// In-memory MDF 4 blocks: a 24-byte header, 64-bit links and a data section, one class
// per block kind. Objects are filled once by m4Block::Read from an MDF4File.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mdf4/md5.h"

namespace tarvex {

class MDF4File;
class m4DataStream;

// A block id is its two letters read as one little-endian 16-bit number ("HD" = 0x4448).
constexpr uint16_t BlockId(const char (&letters)[3]) {
  return static_cast<uint16_t>(static_cast<uint8_t>(letters[0]) | static_cast<uint8_t>(letters[1]) << 8);
}

namespace m4id {
inline constexpr uint16_t HD = BlockId("HD"), DG = BlockId("DG"), CG = BlockId("CG"), CN = BlockId("CN"),
                          CC = BlockId("CC"), TX = BlockId("TX"), MD = BlockId("MD"), DT = BlockId("DT"),
                          DV = BlockId("DV"), DI = BlockId("DI"), RD = BlockId("RD"), RV = BlockId("RV"),
                          RI = BlockId("RI"), SD = BlockId("SD"), DZ = BlockId("DZ"), DL = BlockId("DL"),
                          LD = BlockId("LD"), HL = BlockId("HL"), SR = BlockId("SR"), SI = BlockId("SI"),
                          CH = BlockId("CH"), FH = BlockId("FH"), CA = BlockId("CA"), AT = BlockId("AT"),
                          EV = BlockId("EV");
}  // namespace m4id

// Blocks whose data section is record data (or its compressed form).
bool IsDataBlockId(uint16_t id);

struct m4BlockHeader;
// The block holds its links and lies wholly inside a file of file_size bytes.
bool BlockFitsFile(const m4BlockHeader& header, uint64_t offset, uint64_t file_size);

#pragma pack(push, 1)
struct m4BlockHeader {
  char marker[2] = {'#', '#'};
  uint16_t id = 0;
  uint32_t reserved = 0;
  uint64_t length = 0;
  uint64_t link_count = 0;

  bool HasMarker() const { return marker[0] == '#' && marker[1] == '#'; }
};

struct m4HDRecord {
  uint64_t start_time_ns;
  int16_t tz_offset_min;
  int16_t dst_offset_min;
  uint8_t time_flags;
  uint8_t time_class;
  uint8_t flags;
  uint8_t reserved;
  double start_angle_rad;
  double start_distance_m;
};

struct m4DGRecord {
  uint8_t record_id_size;
  uint8_t reserved[7];
};

struct m4CGRecord {
  uint64_t record_id;
  uint64_t cycle_count;
  uint16_t flags;
  uint16_t path_separator;
  uint8_t reserved[4];
  uint32_t data_bytes;
  uint32_t invalidation_bytes;
};

struct m4CNRecord {
  uint8_t channel_type;
  uint8_t sync_type;
  uint8_t data_type;
  uint8_t bit_offset;
  uint32_t byte_offset;
  uint32_t bit_count;
  uint32_t flags;
  uint32_t invalidation_bit_pos;
  uint8_t precision;
  uint8_t reserved;
  uint16_t attachment_count;
  double value_range_min;
  double value_range_max;
  double limit_min;
  double limit_max;
  double limit_ext_min;
  double limit_ext_max;
};

struct m4CCRecord {
  uint8_t type;
  uint8_t precision;
  uint16_t flags;
  uint16_t reference_count;
  uint16_t value_count;
  double physical_range_min;
  double physical_range_max;
};

struct m4SIRecord {
  uint8_t type;
  uint8_t bus_type;
  uint8_t flags;
  uint8_t reserved[5];
};

struct m4ATRecord {
  uint16_t flags;
  uint16_t creator_index;
  uint8_t reserved[4];
  uint8_t md5[16];
  uint64_t original_size;
  uint64_t embedded_size;
};

struct m4EVRecord {
  uint8_t type;
  uint8_t sync_type;
  uint8_t range_type;
  uint8_t cause;
  uint8_t flags;
  uint8_t reserved[3];
  uint32_t scope_count;
  uint16_t attachment_count;
  uint16_t creator_index;
  int64_t sync_base_value;
  double sync_factor;
};

struct m4CARecord {
  uint8_t type;
  uint8_t storage;
  uint16_t dimension_count;
  uint32_t flags;
  int32_t byte_offset_base;
  uint32_t invalidation_bit_pos_base;
};

struct m4CHRecord {
  uint32_t element_count;
  uint8_t type;
  uint8_t reserved[3];
};

struct m4FHRecord {
  uint64_t time_ns;
  int16_t tz_offset_min;
  int16_t dst_offset_min;
  uint8_t time_flags;
  uint8_t reserved[3];
};

struct m4SRRecord {
  uint64_t cycle_count;
  double interval;
  uint8_t sync_type;
  uint8_t flags;
  uint8_t reserved[6];
};

struct m4DZRecord {
  char original_type[2];
  uint8_t zip_type;
  uint8_t reserved;
  uint32_t zip_parameter;
  uint64_t original_length;
  uint64_t compressed_length;
};

// Flags bit 0: all data blocks have the equal length held in the first element.
struct m4DLRecord {
  uint8_t flags;
  uint8_t reserved[3];
  uint32_t count;
};

struct m4HLRecord {
  uint16_t flags;
  uint8_t zip_type;
  uint8_t reserved[5];
};

struct m4LDRecord {
  uint32_t flags;
  uint32_t count;
};
#pragma pack(pop)

static_assert(sizeof(m4BlockHeader) == 24 && sizeof(m4HDRecord) == 32 && sizeof(m4DGRecord) == 8 &&
              sizeof(m4CGRecord) == 32 && sizeof(m4CNRecord) == 72 && sizeof(m4CCRecord) == 24 &&
              sizeof(m4SIRecord) == 8 && sizeof(m4ATRecord) == 40 && sizeof(m4EVRecord) == 32 &&
              sizeof(m4CARecord) == 16 && sizeof(m4CHRecord) == 8 && sizeof(m4FHRecord) == 16 &&
              sizeof(m4SRRecord) == 24 && sizeof(m4DZRecord) == 24 && sizeof(m4DLRecord) == 8 &&
              sizeof(m4HLRecord) == 8 && sizeof(m4LDRecord) == 8);

class m4Block {
 public:
  explicit m4Block(uint32_t link_count = 0) : links_(link_count, 0) {}
  virtual ~m4Block() = default;
  m4Block(const m4Block&) = delete;
  m4Block& operator=(const m4Block&) = delete;

  virtual uint64_t GetRecordSize() const { return 0; }
  virtual void* GetRecord() { return nullptr; }
  virtual uint64_t GetVarSize() const = 0;
  // The variable part for chunk 0, else null.
  virtual const void* GetVarData(uint32_t chunk, uint64_t& size) = 0;
  // Fills the block from the file; header was read at offset by the caller.
  virtual bool Read(MDF4File* file, uint64_t offset, const m4BlockHeader& header);
  virtual bool ReadData(uint64_t position, uint64_t remaining) = 0;
  virtual uint16_t GetId() const { return header_.id; }

  uint64_t GetLink(uint32_t index) const { return index < links_.size() ? links_[index] : 0; }
  bool HasLink(uint32_t index) const { return GetLink(index) != 0; }
  uint32_t GetLinkCount() const { return static_cast<uint32_t>(links_.size()); }
  uint64_t GetOffset() const { return offset_; }
  const m4BlockHeader& GetHeader() const { return header_; }
  MDF4File* GetFile() const { return file_; }

  // Writing. A block is written only at its place: a file and an offset other than 0.
  void SetPlace(MDF4File* file, uint64_t offset) {
    file_ = file;
    offset_ = offset;
  }
  void SetLink(uint32_t index, uint64_t value);
  // Writes header, links and record; the offset behind them, or 0 when a write failed.
  uint64_t WriteHeader();
  bool Write(bool variable_part, bool header);

 protected:
  // Reads count bytes of the block's file at position; false beyond the file or 4 GiB.
  bool ReadBytes(uint64_t position, uint64_t count, void* destination);
  bool WriteBytes(uint64_t position, uint64_t count, const void* source);
  bool WriteVariablePart();
  // Moves the block to a new place of size bytes at the end of file (its own file when
  // null), writing it whole at its old place first when it has one and chained is set:
  // link 0 then names the new place. The new place, or 0.
  uint64_t MoveToNewPlace(MDF4File* file, uint64_t size, bool chained);

  MDF4File* file_ = nullptr;
  uint64_t offset_ = 0;
  m4BlockHeader header_;
  std::vector<uint64_t> links_;
};

// A block with a fixed record R (part of the object) and a variable part of elements E.
template <class R, class E, uint16_t ID>
class m4BlockImpl : public m4Block, public R {
 public:
  explicit m4BlockImpl(uint32_t link_count) : m4Block(link_count), R{} { header_.id = ID; }

  uint64_t GetRecordSize() const override { return sizeof(R); }
  void* GetRecord() override { return static_cast<R*>(this); }
  const R& Record() const { return *this; }
  uint64_t GetVarSize() const override { return elements_.size() * sizeof(E); }
  const void* GetVarData(uint32_t chunk, uint64_t& size) override {
    if (chunk != 0 || size == 0) return nullptr;
    if (elements_.empty()) elements_.resize(1);
    return elements_.data();
  }
  bool ReadData(uint64_t position, uint64_t remaining) override {
    uint64_t n = remaining < sizeof(R) ? remaining : sizeof(R);
    if (!ReadBytes(position, n, GetRecord())) return false;
    if (remaining == n) return true;
    uint64_t bytes = remaining - n;
    elements_.assign((bytes + sizeof(E) - 1) / sizeof(E), E{});
    return ReadBytes(position + n, bytes, elements_.data());
  }
  const std::vector<E>& Elements() const { return elements_; }

 protected:
  std::vector<E> elements_;
};

class M4HDBlock : public m4BlockImpl<m4HDRecord, uint8_t, m4id::HD> {
 public:
  M4HDBlock() : m4BlockImpl(6) {}
  // Reads the HD block at offset 64 of file.
  bool Load(MDF4File* file);
  bool IsModified() const { return modified_; }
  void SetModified(bool modified = true) { modified_ = modified; }
  // Writes the block back when it was modified; false when that write failed.
  bool Flush();

 private:
  bool modified_ = false;
};

class M4DGBlock : public m4BlockImpl<m4DGRecord, uint8_t, m4id::DG> {
 public:
  explicit M4DGBlock(uint8_t record_id_size = 0) : m4BlockImpl(4) { this->record_id_size = record_id_size; }
  // A stream over the group's records (link 2), or null when its chain is damaged.
  std::unique_ptr<m4DataStream> CreateDataStream();

 private:
  uint64_t data_size_hint_ = 0;
};

class M4CGBlock : public m4BlockImpl<m4CGRecord, uint8_t, m4id::CG> {
 public:
  explicit M4CGBlock(uint64_t record_id = 0, bool vlsd = false, uint16_t version = 410)
      : m4BlockImpl(version <= 410 ? 6 : 7) {
    this->record_id = record_id;
    if (vlsd) flags = 1;
  }
  // Bytes of one record; a VLSD group keeps a 64-bit length in its two size fields.
  uint64_t GetDataRecordSize(uint8_t id_size) const;
};

// The embedded bytes of an attachment are written by its owner; the block sums them up.
class M4ATBlock : public m4BlockImpl<m4ATRecord, uint8_t, m4id::AT> {
 public:
  static constexpr uint16_t kMd5Valid = 0x04;

  M4ATBlock() : m4BlockImpl(4) {}
  uint64_t GetVarSize() const override { return embedded_size; }
  const void* GetVarData(uint32_t, uint64_t&) override { return nullptr; }
  // Adds bytes of the attached file to its checksum.
  void AddToChecksum(const void* data, size_t size) { md5_context_.Update(data, size); }
  // Stores the checksum of the bytes added so far in the record and marks it valid.
  void StoreChecksum();

 private:
  m4Md5 md5_context_;
};

class M4EVBlock : public m4BlockImpl<m4EVRecord, uint8_t, m4id::EV> {
 public:
  explicit M4EVBlock(uint8_t event_type = 0) : m4BlockImpl(5) { type = event_type; }
};

template <class R, class E, uint16_t ID, uint32_t Links>
class m4PlainBlock : public m4BlockImpl<R, E, ID> {
 public:
  m4PlainBlock() : m4BlockImpl<R, E, ID>(Links) {}
};

using M4DZBlock = m4PlainBlock<m4DZRecord, uint8_t, m4id::DZ, 0>;
using M4HLBlock = m4PlainBlock<m4HLRecord, uint64_t, m4id::HL, 1>;
using M4SRBlock = m4PlainBlock<m4SRRecord, uint8_t, m4id::SR, 2>;
using M4CNBlock = m4PlainBlock<m4CNRecord, uint8_t, m4id::CN, 8>;
using M4CCBlock = m4PlainBlock<m4CCRecord, double, m4id::CC, 4>;
using M4SIBlock = m4PlainBlock<m4SIRecord, uint8_t, m4id::SI, 3>;
using M4CABlock = m4PlainBlock<m4CARecord, uint64_t, m4id::CA, 1>;
using M4CHBlock = m4PlainBlock<m4CHRecord, uint8_t, m4id::CH, 4>;
using M4FHBlock = m4PlainBlock<m4FHRecord, uint8_t, m4id::FH, 2>;

// A DL or LD block; while written it lists up to its link capacity of data blocks.
template <class R, uint16_t ID>
class m4ListBlock : public m4BlockImpl<R, uint64_t, ID> {
 public:
  m4ListBlock() : m4BlockImpl<R, uint64_t, ID>(1) {}
  void SetLinkCapacity(uint32_t capacity) { link_capacity_ = capacity; }
  uint32_t GetLinkCapacity() const { return link_capacity_; }
  bool IsFull() const { return this->count >= link_capacity_; }

 protected:
  void SetLinkGrowing(uint32_t index, uint64_t value) {
    if (this->links_.size() <= index) this->links_.resize(uint64_t{index} + 1, 0);
    this->links_[index] = value;
  }

  uint32_t link_capacity_ = 0;
};

// Record flags bit 0: all data blocks have the equal length held in the first element;
// without it the elements are the stream offsets of the data blocks.
class M4DLBlock : public m4ListBlock<m4DLRecord, m4id::DL> {
 public:
  // Lists one more data block, which begins at stream_offset of the data.
  void AddLink(uint64_t data_link, uint64_t stream_offset = 0);
  // With a file: takes a first place at its end. Without: writes this full list, chained
  // to a new place where the block goes on empty. The new place, or 0.
  uint64_t Continue(MDF4File* file);
};

// Record flags bit 31: the list carries an invalidation link for each data link.
class M4LDBlock : public m4ListBlock<m4LDRecord, m4id::LD> {
 public:
  static constexpr uint32_t kInvalidationPresent = 1u << 31;

  // Lists one more data block and, when the list carries them, its invalidation block.
  void AddLinks(uint64_t data_link, uint64_t invalidation_link);
  uint64_t Continue(MDF4File* file);
  // Invalidation links are filled in behind the full capacity of data links; a list that
  // is written must have them right behind its data links, as readers look for them.
  void PackLinks();
};

// A TX block's text; MD blocks hold XML text the same way.
class M4TXBlock : public m4Block {
 public:
  M4TXBlock() : text_(256, 0) { header_.id = m4id::TX; }
  uint64_t GetVarSize() const override { return uint64_t{length_} + 1; }
  const void* GetVarData(uint32_t chunk, uint64_t& size) override;
  bool ReadData(uint64_t position, uint64_t remaining) override;
  // The bytes before the first 0 byte.
  const char* GetText();
  // False when the text would reach 4 GiB.
  bool AppendText(const char* text, size_t length);

 private:
  std::vector<char> text_;
  uint32_t length_ = 0;
};

// XML text. A document to be written is attached as its XML text and stored by StoreXml.
class M4MDBlock : public M4TXBlock {
 public:
  M4MDBlock() { header_.id = m4id::MD; }
  void AttachXml(std::u16string xml) { xml_ = std::move(xml); }
  bool HasXml() const { return !xml_.empty(); }
  // Appends the attached document's text and releases it.
  virtual bool StoreXml();
  // Appends text up to its terminating 0 as UTF-8; a lone surrogate becomes U+FFFD.
  bool AppendUtf8(const char16_t* text);

 private:
  std::u16string xml_;
};

// A block whose data section is kept whole in a buffer of its capacity; the used size is
// the length of its data section.
class M4DataBlock : public m4Block {
 public:
  M4DataBlock(uint16_t id, uint64_t capacity) : data_(capacity, 0) { header_.id = id; }
  uint64_t GetVarSize() const override { return used_; }
  const void* GetVarData(uint32_t chunk, uint64_t& size) override;
  bool ReadData(uint64_t position, uint64_t remaining) override;
  const uint8_t* Data() const { return data_.data(); }

  // False when size exceeds the capacity.
  virtual bool SetSize(uint64_t size);
  virtual uint64_t GetCapacity() const { return data_.size(); }
  virtual bool SetCapacity(uint64_t capacity) { return ResizeBuffer(capacity); }
  // Capacity becomes bytes, keeping the content that fits; on failure the buffer is freed.
  virtual bool ResizeBuffer(uint64_t bytes);
  // Writes the block whole at its place when it has one, then places it empty at the end
  // of file. The new place, or 0 when a write or the reservation failed.
  virtual uint64_t StartNew(MDF4File* file);
  uint32_t GetFree() const;
  // The free part of the buffer, for a caller that fills it before Append (count, null).
  uint8_t* FreeSpace() { return data_.data() + used_; }
  // Adds count bytes from source, or counts the next count bytes as filled when source is
  // null; false when they do not fit.
  bool Append(uint64_t count, const void* source);

 private:
  std::vector<uint8_t> data_;
  uint64_t used_ = 0;
};

template <uint16_t ID>
class m4DataBlockOf : public M4DataBlock {
 public:
  explicit m4DataBlockOf(uint64_t capacity = 0) : M4DataBlock(ID, capacity) {}
};

using M4DTBlock = m4DataBlockOf<m4id::DT>;
using M4DVBlock = m4DataBlockOf<m4id::DV>;
using M4DIBlock = m4DataBlockOf<m4id::DI>;
using M4RDBlock = m4DataBlockOf<m4id::RD>;
using M4RVBlock = m4DataBlockOf<m4id::RV>;
using M4RIBlock = m4DataBlockOf<m4id::RI>;
using M4SDBlock = m4DataBlockOf<m4id::SD>;

}  // namespace tarvex
