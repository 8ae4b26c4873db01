#include "mdf3/mdf_file.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "mdf3/c_number.h"
#include "mdf3/conversion.h"
#include "mdf3/data_composition.h"
#include "mdf3/listing_text.h"
#include "mdf3/program_block.h"

namespace tarvex::mdf3 {

namespace {

constexpr char kFileIdentifier[] = "MDF     ";
constexpr char kVelbrant[] = "VELBRANT";

// An 8-byte identifier field read as text up to its first NUL equals expected exactly.
bool IdentifierIs(const std::uint8_t* field, const char* expected) {
  const auto* nul = static_cast<const std::uint8_t*>(std::memchr(field, 0, 8));
  const std::size_t length = nul ? static_cast<std::size_t>(nul - field) : 8;
  return length == std::strlen(expected) && std::memcmp(field, expected, length) == 0;
}

}  // namespace

CMdf::CMdf() : CMdfBase(u"CMdf") {}

CMdf::~CMdf() {
  ReleaseTree();
  if (stream_) std::fclose(stream_);
}

void CMdf::ReleaseTree() {
  // The composition points into the tree, so it goes first.
  composition_.reset();
  program_.reset();
  // Positions of an earlier file would show another file's bytes.
  special_job_position_ = 0;
  special_job_length_ = 0;
  first_data_group_.reset();
  header_comment_.reset();
  header_.reset();
  id_.reset();
  velbrant_ = false;
  code_page_ = kCodePageWindows1252;
}

void CMdf::CloseFile() {
  if (!open_) return;
  std::fclose(stream_);
  stream_ = nullptr;
  open_ = false;
}

int CMdf::Fail() {
  if (stream_) std::fclose(stream_);
  stream_ = nullptr;
  open_ = false;
  ReleaseTree();
  return 0;
}

void CMdf::ReportUnsorted() const { ShowMessage(kUnsortedText); }

void CMdf::ShowMessage(std::u16string_view text) const {
  if (message_flag_ && message_hook_) message_hook_(text);
}

int CMdf::Open(const std::filesystem::path& path) {
  if (stream_) std::fclose(stream_);
  stream_ = nullptr;
  open_ = false;
  ReleaseTree();

  damage_.clear();
  damage_count_ = 0;
  blocks_.clear();
  record_starts_.clear();
  file_size_ = 0;
  stream_ = std::fopen(path.c_str(), "rbe");
  if (!stream_) return 0;
  open_ = true;
  path_ = path;

  BlockStream stream(stream_, kCodePageWindows1252);
  id_ = std::make_unique<CIDBlock>();
  if (!id_->Read(stream) || !IdentifierIs(id_->Bytes().data(), kFileIdentifier)) return Fail();
  velbrant_ = IdentifierIs(id_->Bytes().data() + 16, kVelbrant);
  if (id_->GetFileCodePage() != 0) code_page_ = id_->GetFileCodePage();
  stream.SetCodePage(code_page_);

  header_ = std::make_unique<CHeaderBlock>();
  header_->Read(stream);
  const std::uint64_t hd = header_->FilePosition();
  if (header_->GetCommentLink() != 0 &&
      stream.EnterLink(hd, header_->GetCommentLink(), "TX", 0, [] { return std::string("the file's comment"); })) {
    header_comment_ = std::make_unique<CTextBlock>();
    header_comment_->Read(stream);
  }
  ReadProgramBlock(stream);
  FindSpecialJobData(stream);

  const std::uint32_t first_link = header_->GetFirstDataGroupLink();
  if (first_link != 0) {
    first_data_group_ = std::make_unique<CDGBlock>(nullptr);
    const bool entered =
        stream.EnterLink(hd, first_link, "DG", CDGBlock::kSize, [] { return std::string("the file's groups"); });
    if (!entered || !first_data_group_->Read(stream, this)) {
      TakeDamage(stream);
      return Fail();
    }
    ReadDataGroupChain(stream);
  }
  TakeDamage(stream);
  CollectBlockStarts(stream.Size());
  return Compose() ? 1 : Fail();
}

void CMdf::TakeDamage(const BlockStream& stream) {
  damage_count_ = stream.BrokenLinks();
  damage_ = damage_count_ != 0 ? "damaged file: " + stream.FirstBrokenLink() : std::string();
}

namespace {

using Span = std::pair<std::uint64_t, std::uint64_t>;

void AddBlock(std::vector<Span>& blocks, const CMdfBlock* block) {
  if (block)
    blocks.emplace_back(block->FilePosition(),
                        block->FilePosition() + std::max<std::uint64_t>(block->BlockLength(), 4));
}

}  // namespace

// The blocks of the tree and the starts of the groups' records, by where they lie.
void CMdf::CollectBlockStarts(std::uint64_t file_size) {
  blocks_.assign(1, {0, CIDBlock::kSize});
  file_size_ = file_size;
  AddBlock(blocks_, header_.get());
  AddBlock(blocks_, header_comment_.get());
  for (const CDGBlock* dg = first_data_group_.get(); dg; dg = dg->Next()) {
    AddBlock(blocks_, dg);
    for (const CCGBlock* cg = dg->FirstChannelGroup(); cg; cg = cg->Next()) {
      AddBlock(blocks_, cg);
      AddBlock(blocks_, cg->Comment());
      for (const CCNBlock* cn = cg->FirstChannel(); cn; cn = cn->Next()) {
        AddBlock(blocks_, cn);
        AddBlock(blocks_, cn->Comment());
        AddBlock(blocks_, cn->Conversion());
        AddBlock(blocks_, cn->Extension());
      }
    }
  }
  record_starts_.clear();
  for (const CDGBlock* dg = first_data_group_.get(); dg; dg = dg->Next())
    if (dg->GetDataLink() != 0) record_starts_.push_back(dg->GetDataLink());
  std::sort(blocks_.begin(), blocks_.end());
  std::sort(record_starts_.begin(), record_starts_.end());
}

// A data link into a block names no records: they end where they start.
std::uint64_t CMdf::DataEnd(std::uint64_t data_link) const {
  std::uint64_t end = file_size_;
  for (const Span& block : blocks_) {
    if (block.first <= data_link && data_link < block.second) return data_link;
    if (block.first > data_link) {
      end = std::min(end, block.first);
      break;
    }
  }
  const auto next = std::upper_bound(record_starts_.begin(), record_starts_.end(), data_link);
  if (next != record_starts_.end()) end = std::min(end, *next);
  return std::max(end, std::min(data_link, file_size_));
}

bool CMdf::Compose() {
  composition_ = std::make_unique<CDataComposition>(this);
  if (!velbrant_ || !composition_enabled_) return true;
  if (!composition_->Fill()) return false;
  composition_->MergeAll();
  return true;
}

void CMdf::ReadProgramBlock(BlockStream& stream) {
  program_ = std::make_unique<CPrgBlock>(this);
  const std::uint32_t link = header_->GetProgramLink();
  if (link == 0) {
    program_->SetAbsent(stream.Size());
  } else if (!stream.Seek(link)) {
    stream.NoteLoss("the file's program block could not be read: the link of the block at " +
                    std::to_string(header_->FilePosition()) + " to " + std::to_string(link) +
                    " points past the end of the file");
    program_->SetAbsent(link);
  } else {
    program_->Read(stream);
  }
}

void CMdf::FindSpecialJobData(BlockStream& stream) {
  const CPrgBlock& program = *program_;
  if (program.DataIsText(CPrgBlock::kSpecialJobData)) {
    special_job_position_ = static_cast<std::uint32_t>(program.FilePosition() + 4);
    return;
  }
  // Only the first version of the time-stamp descriptors names a special-job record.
  constexpr std::size_t kVersionAt = 32;
  constexpr std::size_t kVersionNumberAt = 40;
  const auto* data = reinterpret_cast<const char*>(program.Data());
  if (!program.DataIsText(CPrgBlock::kTimeStampDescriptors) || program.DataSize() < kVersionNumberAt ||
      std::memcmp(data + kVersionAt, "Version ", 8) != 0)
    return;
  const char* end = nullptr;
  if (TruncateToInt32(ParseCNumber(data + kVersionNumberAt, &end)) > 0) return;
  if (!stream.Seek(program.FilePosition() + 4 + CPrgBlock::kDescriptorsStart)) return;
  std::uint8_t descriptor[CPrgBlock::kDescriptorSize];
  while (stream.Read(descriptor, sizeof descriptor) == sizeof descriptor) {
    if (static_cast<std::int32_t>(Le32(descriptor)) != -1) continue;
    special_job_position_ = Le32(descriptor + 56);
    special_job_length_ = Le32(descriptor + 8);
    return;
  }
}

namespace {

// The given open stream, or else a stream of its own on the path for as long as it lives.
class FileAccess {
 public:
  FileAccess(std::FILE* open_stream, const std::filesystem::path& path) : file_(open_stream) {
    if (!file_ && !path.empty()) file_ = own_ = std::fopen(path.c_str(), "rbe");
  }
  ~FileAccess() {
    if (own_) std::fclose(own_);
  }
  FileAccess(const FileAccess&) = delete;
  FileAccess& operator=(const FileAccess&) = delete;
  std::FILE* Get() const { return file_; }

 private:
  std::FILE* file_;
  std::FILE* own_ = nullptr;
};

// A path as the user sees it; a name that is no UTF-8 is shown byte by byte.
std::u16string PathText(const std::filesystem::path& path) {
  try {
    return path.u16string();
  } catch (const std::exception&) {
    return DecodeCodePage(path.native(), kCodePageWindows1252);
  }
}

// "1.234.567": a byte count with a point between each group of three digits.
std::u16string GroupedDigits(std::uint64_t value) {
  const std::u16string digits = Format("%llu", static_cast<unsigned long long>(value));
  std::u16string text;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) text.push_back(u'.');
    text.push_back(digits[i]);
  }
  return text;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> CMdf::ReadRange(std::uint64_t position, std::size_t length,
                                                         bool prefer_open_stream) const {
  const FileAccess file(prefer_open_stream ? stream_ : nullptr, path_);
  if (!file.Get()) return std::nullopt;
  BlockStream stream(file.Get(), code_page_);
  std::vector<std::uint8_t> bytes;
  if (stream.Seek(position)) {
    bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(length, stream.Left())));
    bytes.resize(stream.Read(bytes.data(), bytes.size()));
  }
  return bytes;
}

void CMdf::ShowProperties(PropertyList& list) {
  list.DeleteAllItems();
  ListingRows rows(list);
  rows.Add(u"Pathname", PathText(path_));
  // A stream the file holds open belongs to the reader; the listing closes only its own.
  const FileAccess file(stream_, path_);
  if (!file.Get()) return;
  const BlockStream stream(file.Get(), code_page_);
  rows.Add(u"File size", GroupedDigits(stream.Size()) + u" Bytes");
}

void CMdf::ReadDataGroupChain(BlockStream& stream) {
  std::unordered_set<std::uint32_t> seen = {header_->GetFirstDataGroupLink()};
  CDGBlock* current = first_data_group_.get();
  while (current->GetNextLink() != 0) {
    const std::uint32_t link = current->GetNextLink();
    // A link that cannot be reached, or that loops back into the chain, ends it here.
    const int read = current->ChainIndex();
    if (!stream.EnterChainLink(seen, current->FilePosition(), link, "DG", CDGBlock::kSize,
                               [read] { return "the groups after data group " + std::to_string(read); })) {
      current->ClearNextLink();
      break;
    }
    current = current->AppendNext();
    // A group that cannot be read stays in the chain without channel groups.
    current->Read(stream, this);
  }
}

}  // namespace tarvex::mdf3
