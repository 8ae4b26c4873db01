#pragma once
// The MDF 3 block tree: one object per block read, each keeping its block bytes as stored
// (little-endian) and owning the blocks it links to. Back pointers never own.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mdf3/block_stream.h"
#include "mdf3/bytes.h"
#include "mdf3/code_page.h"

namespace tarvex::mdf3 {

class CCCBlock;
class CMdf;
class ListingRows;
class PropertyList;

class CMdfBase {
 public:
  explicit CMdfBase(const char16_t* name = u"");
  CMdfBase(const CMdfBase&) = delete;
  CMdfBase& operator=(const CMdfBase&) = delete;
  virtual ~CMdfBase();

  // Describes the object in a two-column property list, one row per field.
  virtual void ShowProperties(PropertyList& list) = 0;

  const char16_t* GetName() const { return name_; }
  // Objects of the tree alive in the process, so tests can see that every block is released.
  static long LiveObjects() { return live_objects_.load(); }

 protected:
  const char16_t* name_;

 private:
  static std::atomic<long> live_objects_;
};

class CMdfBlock : public CMdfBase {
 public:
  explicit CMdfBlock(const char16_t* name = u"") : CMdfBase(name) {}

  std::uint64_t FilePosition() const { return file_position_; }
  std::uint64_t BlockLength() const { return block_length_; }
  std::uint16_t CodePage() const { return code_page_; }

  // The text of a fixed-width field up to its first NUL, decoded from the file's code page.
  static void GetFixedText(std::u16string& out, const std::uint8_t* field, std::size_t width,
                           std::uint16_t code_page = kCodePageWindows1252);
  // Zero-fills the field and copies the text into it; a text of width bytes or more keeps no NUL.
  static void SetFixedText(std::uint8_t* field, const char* text, std::size_t width);

 protected:
  std::u16string FixedText(const std::uint8_t* field, std::size_t width) const;
  // Starts a block's listing: an emptied list with its two columns, then the rows "File Pos."
  // and, with_length set, "Block length".
  ListingRows BeginListing(PropertyList& list, bool with_length) const;
  // The pattern of the DG, CN and CE readers: the head, then up to `expected` bytes of the
  // block; false when the head or the bytes behind it do not arrive completely.
  bool ReadFixedBlock(BlockStream& stream, std::uint8_t* bytes, std::size_t expected);

  std::uint64_t file_position_ = 0;
  std::uint64_t block_length_ = 0;
  std::uint16_t code_page_ = kCodePageWindows1252;
};

// The link of a block in its chain (data groups, channel groups, channels): a non-owning
// previous pointer, the owned successor and the 1-based chain index. A chain is released one
// link at a time, so a long chain cannot exhaust the stack through nested destructors.
template <typename Block>
class Chained {
 public:
  Block* Previous() const { return previous_; }
  Block* Next() const { return next_.get(); }
  int ChainIndex() const { return chain_index_; }

 protected:
  // Links self behind previous (may be null), which owns it from then on.
  Chained(Block* self, Block* previous)
      : previous_(previous), chain_index_(previous ? AsChained(previous)->chain_index_ + 1 : 1) {
    if (previous_) AsChained(previous_)->next_.reset(self);
  }
  ~Chained() {
    while (next_) {
      std::unique_ptr<Block> after = std::move(AsChained(next_.get())->next_);
      next_ = std::move(after);
    }
    previous_ = nullptr;
  }

 private:
  static Chained* AsChained(Block* block) { return block; }

  Block* previous_ = nullptr;
  std::unique_ptr<Block> next_;
  int chain_index_ = 1;
};

class CIDBlock : public CMdfBlock {
 public:
  static constexpr std::size_t kSize = 64;
  CIDBlock() : CMdfBlock(u"CIDBlock") {}

  // False when fewer than 64 bytes arrive.
  bool Read(BlockStream& stream);
  std::u16string GetFileIdentifier() const { return FixedText(bytes_.data(), 8); }
  std::u16string GetFormatIdentifier() const { return FixedText(bytes_.data() + 8, 8); }
  std::u16string GetProgramIdentifier() const { return FixedText(bytes_.data() + 16, 8); }
  std::uint16_t GetByteOrder() const { return Le16(&bytes_[24]); }
  std::uint16_t GetFloatFormat() const { return Le16(&bytes_[26]); }
  std::uint16_t GetVersion() const { return Le16(&bytes_[28]); }
  // The code page of the file's texts, stored from version 3.30 on; 0 when unknown.
  std::uint16_t GetFileCodePage() const { return GetVersion() >= 330 ? Le16(&bytes_[30]) : 0; }
  std::array<std::uint8_t, kSize>& Bytes() { return bytes_; }
  void ShowProperties(PropertyList& list) override;

 private:
  std::array<std::uint8_t, kSize> bytes_{};
};

class CTextBlock : public CMdfBlock {
 public:
  CTextBlock();

  // Reads the TX block at the stream position; 1 when every text byte arrived, else 0. The text
  // keeps the bytes that arrived, always terminated.
  int Read(BlockStream& stream);
  // The 8-bit text, null while none was read.
  const char* GetText() const { return has_text_ ? text_.c_str() : nullptr; }
  std::u16string GetWideText() const;
  std::uint16_t GetBlockSize() const { return Le16(&head_[2]); }
  void ShowProperties(PropertyList& list) override;

 private:
  std::array<std::uint8_t, 4> head_{};
  std::string text_;
  bool has_text_ = false;
};

class CHeaderBlock : public CMdfBlock {
 public:
  static constexpr std::size_t kSize = 208;
  CHeaderBlock() : CMdfBlock(u"CHeaderBlock") {}

  // Reads the head and up to 208 bytes of the block; a shorter read leaves the rest zero.
  void Read(BlockStream& stream);

  std::uint32_t GetFirstDataGroupLink() const { return Le32(&bytes_[4]); }
  std::uint32_t GetCommentLink() const { return Le32(&bytes_[8]); }
  std::uint32_t GetProgramLink() const { return Le32(&bytes_[12]); }
  std::uint16_t GetDataGroupCount() const { return Le16(&bytes_[16]); }
  std::u16string GetDate() const { return FixedText(&bytes_[18], 10); }
  std::u16string GetTime() const { return FixedText(&bytes_[28], 8); }
  std::u16string GetAuthor() const { return FixedText(&bytes_[36], 32); }
  std::u16string GetOrganisation() const { return FixedText(&bytes_[68], 32); }
  std::u16string GetProject() const { return FixedText(&bytes_[100], 32); }
  std::u16string GetSubject() const { return FixedText(&bytes_[132], 32); }
  // Nanoseconds since 1970 (MDF 3.20 and later), 0 when absent.
  std::uint64_t GetTimeStamp() const { return Le64(&bytes_[164]); }
  std::int16_t GetUtcOffsetHours() const { return static_cast<std::int16_t>(Le16(&bytes_[172])); }
  std::uint16_t GetTimeQualityClass() const { return Le16(&bytes_[174]); }
  std::u16string GetTimerIdentification() const { return FixedText(&bytes_[176], 32); }
  // Whole seconds of the time stamp less the UTC offset, in 64 bits; fraction (may be null)
  // receives the part below one second.
  std::int64_t GetStartTime(double* fraction) const;
  std::array<std::uint8_t, kSize>& Bytes() { return bytes_; }
  void ShowProperties(PropertyList& list) override;

 private:
  std::array<std::uint8_t, kSize> bytes_{};
};

class CCEBlock : public CMdfBlock {
 public:
  static constexpr std::size_t kSize = 128;
  CCEBlock() = default;
  void Read(BlockStream& stream) { ReadFixedBlock(stream, bytes_.data(), kSize); }
  std::uint16_t GetExtensionType() const { return Le16(&bytes_[4]); }
  const std::array<std::uint8_t, kSize>& Bytes() const { return bytes_; }
  std::array<std::uint8_t, kSize>& Bytes() { return bytes_; }
  void ShowProperties(PropertyList& list) override;

 private:
  std::array<std::uint8_t, kSize> bytes_{};
};

class CCNBlock : public CMdfBlock, public Chained<CCNBlock> {
 public:
  static constexpr std::size_t kSize = 228;
  // Links itself behind previous (may be null) and takes the next chain index.
  explicit CCNBlock(CCNBlock* previous);
  ~CCNBlock() override;

  // Reads the CN block, its texts, conversion and extension; 0 when the block itself is short.
  int Read(BlockStream& stream);

  std::uint32_t GetNextLink() const { return Le32(&bytes_[4]); }
  std::uint32_t GetConversionLink() const { return Le32(&bytes_[8]); }
  std::uint32_t GetExtensionLink() const { return Le32(&bytes_[12]); }
  std::uint32_t GetCommentLink() const { return Le32(&bytes_[20]); }
  std::uint16_t GetChannelType() const { return Le16(&bytes_[24]); }
  std::u16string GetShortName() const { return FixedText(&bytes_[26], 32); }
  std::u16string GetDescription() const { return FixedText(&bytes_[58], 128); }
  std::uint16_t GetFirstBit() const { return Le16(&bytes_[186]); }
  std::uint16_t GetBitCount() const { return Le16(&bytes_[188]); }
  std::uint16_t GetDataType() const { return Le16(&bytes_[190]); }
  std::uint16_t GetRangeValid() const { return Le16(&bytes_[192]); }
  double GetRangeMin() const { return LeDouble(&bytes_[194]); }
  double GetRangeMax() const { return LeDouble(&bytes_[202]); }
  double GetSamplingRate() const { return LeDouble(&bytes_[210]); }
  std::uint32_t GetLongNameLink() const { return Le32(&bytes_[218]); }
  std::uint32_t GetDisplayNameLink() const { return Le32(&bytes_[222]); }
  std::uint16_t GetAdditionalByteOffset() const { return Le16(&bytes_[226]); }
  // Texts of the long-name and display-name blocks, empty when there is none.
  std::u16string GetLongName() const;
  std::u16string GetDisplayName() const;
  // The name that comment lines refer to: display name, long name or short name, cut before a
  // trailing " (...)" suffix.
  std::u16string GetMatchName() const;

  const CTextBlock* Comment() const { return comment_.get(); }
  const CCCBlock* Conversion() const { return conversion_.get(); }
  const CCEBlock* Extension() const { return extension_.get(); }
  bool ConversionValid() const { return conversion_valid_; }
  // The channel links a conversion that could not be read: it has none.
  bool ConversionLost() const { return conversion_lost_; }
  // The channel's bits lie past its group's record: the reader leaves it out.
  void SetOutsideRecord() { outside_record_ = true; }
  bool OutsideRecord() const { return outside_record_; }

  bool HasMarker() const { return marker_flag_; }
  double MarkerPhysical() const { return marker_physical_; }
  double MarkerRaw() const { return marker_raw_; }
  // Sets the physical marker and works the raw marker back through the conversion.
  void SetMarker(double physical);
  double RawMin() const { return raw_min_; }
  double RawMax() const { return raw_max_; }
  double PhysicalMin() const { return physical_min_; }
  double PhysicalMax() const { return physical_max_; }
  // Physical minimum of the data type's raw range; the maximum goes to *maximum.
  double GetDataTypeRange(double* maximum) const;

  const std::vector<std::uint32_t>& RepairList() const { return repair_list_; }
  std::vector<std::uint32_t>& MutableRepairList() { return repair_list_; }

  std::array<std::uint8_t, kSize>& Bytes() { return bytes_; }
  void SetConversion(std::unique_ptr<CCCBlock> conversion);
  void ShowProperties(PropertyList& list) override;

 private:
  // what: the text's role, followed by the channel's label in a report ("the comment of ").
  std::unique_ptr<CTextBlock> ReadLinkedText(BlockStream& stream, std::uint32_t link, const char* what);
  void ReadConversion(BlockStream& stream);
  // "channel "speed" of data group 2", for reports.
  std::string Label(const BlockStream& stream) const;
  std::u16string LinkedText(const std::unique_ptr<CTextBlock>& text) const;

  std::unique_ptr<CTextBlock> comment_, long_name_, display_name_;
  std::unique_ptr<CCCBlock> conversion_;
  std::unique_ptr<CCEBlock> extension_;
  double marker_physical_ = 0, marker_raw_ = 0;
  double raw_min_ = 0, physical_min_ = 0, raw_max_ = 0, physical_max_ = 0;
  bool marker_flag_ = false;
  std::vector<std::uint32_t> repair_list_;
  bool conversion_valid_ = true;
  bool conversion_lost_ = false;
  bool outside_record_ = false;
  std::array<std::uint8_t, kSize> bytes_{};
};

class CCGBlock : public CMdfBlock, public Chained<CCGBlock> {
 public:
  static constexpr std::size_t kSize = 26;
  explicit CCGBlock(CCGBlock* previous = nullptr);
  ~CCGBlock() override;

  // Reads the CG block, its comment and its channels; 0 when the block itself is short.
  int Read(BlockStream& stream);

  std::uint32_t GetNextLink() const { return Le32(&bytes_[4]); }
  std::uint32_t GetFirstChannelLink() const { return Le32(&bytes_[8]); }
  std::uint32_t GetCommentLink() const { return Le32(&bytes_[12]); }
  std::uint16_t GetRecordId() const { return Le16(&bytes_[16]); }
  std::uint16_t GetChannelCount() const { return Le16(&bytes_[18]); }
  std::uint16_t GetRecordSize() const { return Le16(&bytes_[20]); }
  std::uint32_t GetRecordCount() const { return Le32(&bytes_[22]); }
  const CTextBlock* Comment() const { return comment_.get(); }
  CCNBlock* FirstChannel() const { return first_channel_.get(); }
  std::array<std::uint8_t, kSize>& Bytes() { return bytes_; }
  CCNBlock* AddChannel();
  void ShowProperties(PropertyList& list) override;

 private:
  std::unique_ptr<CTextBlock> comment_;
  std::unique_ptr<CCNBlock> first_channel_;
  std::array<std::uint8_t, kSize> bytes_{};
};

class CDGBlock;

class CDataBlock : public CMdfBlock {
 public:
  CDataBlock(CDGBlock* data_group, CMdf* file) : CMdfBlock(u"CDataBlock"), data_group_(data_group), file_(file) {}

  // Whether the channel's bytes lie inside a record of its channel group and its width can be
  // decoded; a channel that fails is refused when it is loaded.
  bool ChannelFitsRecord(const CCNBlock& channel) const;
  // Decodes records first .. first + count - 1 (cut at the channel group's end and at the last
  // whole record in the buffer) into values[0 ..]; returns how many were written, 0 for a
  // channel that does not fit its record. Repairs marked time stamps of VELBRANT files once.
  std::uint32_t ReadChannelValues(CCNBlock& channel, const std::uint8_t* records, std::size_t buffer_size,
                                  double* values, std::uint32_t first, std::uint32_t count, bool convert) const;

  CDGBlock* DataGroup() const { return data_group_; }
  CMdf* File() const { return file_; }

  // Turns the list into a table with one column per channel and loads the group's first record
  // into the record buffer.
  void ShowProperties(PropertyList& list) override;
  const std::vector<std::uint8_t>& RecordBuffer() const { return record_buffer_; }
  // -1 while there is no record buffer.
  int RecordBufferSize() const { return record_buffer_size_; }
  int CurrentRecordIndex() const { return current_record_; }

 private:
  void LoadFirstRecord();

  // The integer and float types without a byte order of their own (0 to 3) follow the file's
  // byte order field.
  bool BigEndianDefault() const;

  CDGBlock* data_group_;
  CMdf* file_;
  std::vector<std::uint8_t> record_buffer_;
  int record_buffer_size_ = -1;
  int current_record_ = -1;
};

class CDGBlock : public CMdfBlock, public Chained<CDGBlock> {
 public:
  static constexpr std::size_t kSize = 28;
  explicit CDGBlock(CDGBlock* previous = nullptr);
  ~CDGBlock() override;

  // Reads the DG block and everything below it; 0 when the block is short or the group holds
  // more than one channel group (an unsorted file, reported through the file's message hook).
  int Read(BlockStream& stream, CMdf* file);
  // Sets the invalid-value markers named by the "NoValue" lines of the channel-group comments
  // and gives the time channels their default marker.
  void ReadNoValueMarkers();

  std::uint32_t GetNextLink() const { return Le32(&bytes_[4]); }
  void ClearNextLink() { PutLe32(&bytes_[4], 0); }
  std::uint32_t GetFirstChannelGroupLink() const { return Le32(&bytes_[8]); }
  std::uint32_t GetDataLink() const { return Le32(&bytes_[16]); }
  std::uint16_t GetChannelGroupCount() const { return Le16(&bytes_[20]); }
  std::uint16_t GetRecordIdCount() const { return Le16(&bytes_[22]); }
  CCGBlock* FirstChannelGroup() const { return first_channel_group_.get(); }
  CDataBlock* GetDataBlock() const { return data_block_.get(); }
  std::array<std::uint8_t, kSize>& Bytes() { return bytes_; }
  CCGBlock* AddChannelGroup();
  // Creates the successor in the chain.
  CDGBlock* AppendNext() { return new CDGBlock(this); }
  void ShowProperties(PropertyList& list) override;

 private:
  std::unique_ptr<CCGBlock> first_channel_group_;
  std::unique_ptr<CDataBlock> data_block_;
  std::array<std::uint8_t, kSize> bytes_{};
};

}  // namespace tarvex::mdf3
