/*
 * Builds the objects of the block tree and fills them from the stream. The readers note the stream
 * position first, then take no more bytes than their buffer or the stored length allows. Chained
 * blocks attach themselves to their predecessor while being constructed, so the Add methods return
 * plain pointers to blocks the tree already owns.
 */
#include "mdf3/blocks.h"

#include <algorithm>
#include <cstring>

#include "mdf3/conversion.h"

namespace tarvex::mdf3 {

std::atomic<long> CMdfBase::live_objects_{0};

// Only the pointer to the name is kept, so the characters must outlive the object.
CMdfBase::CMdfBase(const char16_t* name) : name_(name) { ++live_objects_; }
CMdfBase::~CMdfBase() { --live_objects_; }

void CMdfBlock::GetFixedText(std::u16string& out, const std::uint8_t* field, std::size_t width,
                             std::uint16_t code_page) {
  const auto* end = static_cast<const std::uint8_t*>(std::memchr(field, 0, width));
  // A field filled to its last byte has no NUL, and then the whole width is text.
  const std::size_t length = end ? static_cast<std::size_t>(end - field) : width;
  out = DecodeCodePage({reinterpret_cast<const char*>(field), length}, code_page);
}

void CMdfBlock::SetFixedText(std::uint8_t* field, const char* text, std::size_t width) {
  std::memset(field, 0, width);
  for (std::size_t i = 0; i < width && text[i] != 0; ++i) field[i] = static_cast<std::uint8_t>(text[i]);
}

std::u16string CMdfBlock::FixedText(const std::uint8_t* field, std::size_t width) const {
  std::u16string text;
  GetFixedText(text, field, width, code_page_);
  return text;
}

bool CMdfBlock::ReadFixedBlock(BlockStream& stream, std::uint8_t* bytes, std::size_t expected) {
  file_position_ = stream.Position();
  code_page_ = stream.CodePage();
  block_length_ = expected;
  if (stream.Read(bytes, 4) != 4) return false;
  const std::uint16_t size = Le16(bytes + 2);
  // With 228 expected, a stored size of 300 still reads 228 bytes; a stored 200 reads 200 and
  // leaves the last 28 bytes of the buffer as they were.
  if (size < expected) block_length_ = size;
  // A smaller length would wrap the subtraction below to a huge count.
  if (block_length_ < 4) return false;
  const std::size_t rest = static_cast<std::size_t>(block_length_) - 4;
  return stream.Read(bytes + 4, rest) == rest;
}

bool CIDBlock::Read(BlockStream& stream) {
  file_position_ = stream.Position();
  block_length_ = kSize;
  return stream.Read(bytes_.data(), kSize) == kSize;
}

CTextBlock::CTextBlock() : CMdfBlock(u"CTextBlock") {
  head_[0] = 'T';
  head_[1] = 'X';
  // The stored size includes the head, so 4 means a block without text.
  PutLe16(&head_[2], 4);
}

int CTextBlock::Read(BlockStream& stream) {
  file_position_ = stream.Position();
  code_page_ = stream.CodePage();
  if (stream.Read(head_.data(), 4) != 4) return 0;
  // Raising the size to 4 keeps the unsigned subtraction from wrapping.
  if (GetBlockSize() < 4) PutLe16(&head_[2], 4);
  block_length_ = GetBlockSize() - 4u;
  // A size beyond the end of the file gets only the bytes that are there.
  const std::size_t wanted = static_cast<std::size_t>(block_length_);
  // With a stored text length of 1000 and 100 bytes left, only 100 are allocated and read, and the
  // result is 0 although the text is kept.
  const std::size_t room = static_cast<std::size_t>(std::min<std::uint64_t>(wanted, stream.Left()));
  // The extra byte covers the terminator, so even an empty text costs budget. On refusal has_text_
  // is not set.
  if (!stream.Charge(room + 1)) return 0;
  text_.assign(room, '\0');
  const std::size_t got = stream.Read(text_.data(), room);
  text_.resize(got);
  // The text ends at its first NUL, as a C string would.
  text_.resize(std::strlen(text_.c_str()));
  has_text_ = true;
  // got was taken before the cut at the NUL, so padding behind the text does not count as a short
  // read.
  return got == wanted ? 1 : 0;
}

std::u16string CTextBlock::GetWideText() const {
  return has_text_ ? DecodeCodePage(text_, code_page_) : std::u16string();
}

void CHeaderBlock::Read(BlockStream& stream) {
  file_position_ = stream.Position();
  code_page_ = stream.CodePage();
  block_length_ = kSize;
  if (stream.Read(bytes_.data(), 4) != 4) return;
  const std::uint16_t size = Le16(&bytes_[2]);
  // In a new object a stored length of 164 leaves the time stamp at offset 164 zero, which
  // GetTimeStamp reports as absent.
  block_length_ = std::min<std::uint64_t>(kSize, size);
  if (block_length_ > 4) stream.Read(bytes_.data() + 4, static_cast<std::size_t>(block_length_) - 4);
}

std::int64_t CHeaderBlock::GetStartTime(double* fraction) const {
  const std::uint64_t ns = GetTimeStamp();
  if (fraction) *fraction = static_cast<double>(ns % 1000000000u) / 1e9;
  // 7200500000000 ns with an offset of 1 hour gives 7200 - 3600 = 3600 and a fraction of 0.5. The
  // subtraction is signed, as the result can be negative.
  return static_cast<std::int64_t>(ns / 1000000000u) - std::int64_t{GetUtcOffsetHours()} * 3600;
}

// A non-null previous owns the new block from here on, so it must come from new and have no other
// owner.
CCNBlock::CCNBlock(CCNBlock* previous) : CMdfBlock(u"CCNBlock"), Chained(this, previous) {
  bytes_[0] = 'C';
  bytes_[1] = 'N';
  PutLe16(&bytes_[2], kSize);
}

// Defined here because the header only declares CCCBlock, whose full type is needed to delete the
// conversion.
CCNBlock::~CCNBlock() = default;

void CCNBlock::SetConversion(std::unique_ptr<CCCBlock> conversion) { conversion_ = std::move(conversion); }

std::u16string CCNBlock::LinkedText(const std::unique_ptr<CTextBlock>& text) const {
  return text ? text->GetWideText() : std::u16string();
}
std::u16string CCNBlock::GetLongName() const { return LinkedText(long_name_); }
std::u16string CCNBlock::GetDisplayName() const { return LinkedText(display_name_); }

CCGBlock::CCGBlock(CCGBlock* previous) : CMdfBlock(u"CCGBlock"), Chained(this, previous) {
  bytes_[0] = 'C';
  bytes_[1] = 'G';
  PutLe16(&bytes_[2], kSize);
}

CCGBlock::~CCGBlock() = default;

namespace {
// Appends a block to the chain that first heads; the chain owns it.
template <typename Block>
Block* AppendToChain(std::unique_ptr<Block>& first) {
  if (!first) {
    first = std::make_unique<Block>(nullptr);
    return first.get();
  }
  // The walk must reach the last block: linking behind an earlier one would replace its successor
  // and delete the rest of the chain.
  Block* last = first.get();
  while (last->Next()) last = last->Next();
  // The constructor hands the new block to last, so the bare new does not leak.
  return new Block(last);
}
}  // namespace

CCNBlock* CCGBlock::AddChannel() { return AppendToChain(first_channel_); }

CDGBlock::CDGBlock(CDGBlock* previous) : CMdfBlock(u"CDGBlock"), Chained(this, previous) {
  bytes_[0] = 'D';
  bytes_[1] = 'G';
  PutLe16(&bytes_[2], kSize);
}

CDGBlock::~CDGBlock() = default;

// The returned group lives as long as this data group, and the caller must not delete it.
CCGBlock* CDGBlock::AddChannelGroup() { return AppendToChain(first_channel_group_); }

}  // namespace tarvex::mdf3
