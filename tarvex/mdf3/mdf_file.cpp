#include "mdf3/mdf_file.h"

#include <cstring>
#include <unordered_set>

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

void CMdf::ReportUnsorted() const {
  if (message_flag_ && message_hook_) message_hook_(kUnsortedText);
}

int CMdf::Open(const std::filesystem::path& path) {
  if (stream_) std::fclose(stream_);
  stream_ = nullptr;
  open_ = false;
  ReleaseTree();

  stream_ = std::fopen(path.c_str(), "rbe");
  if (!stream_) return 0;
  open_ = true;

  BlockStream stream(stream_, kCodePageWindows1252);
  id_ = std::make_unique<CIDBlock>();
  if (!id_->Read(stream) || !IdentifierIs(id_->Bytes().data(), kFileIdentifier)) return Fail();
  velbrant_ = IdentifierIs(id_->Bytes().data() + 16, kVelbrant);
  if (id_->GetFileCodePage() != 0) code_page_ = id_->GetFileCodePage();
  stream.SetCodePage(code_page_);

  header_ = std::make_unique<CHeaderBlock>();
  header_->Read(stream);
  if (header_->GetCommentLink() != 0 && stream.Seek(header_->GetCommentLink())) {
    header_comment_ = std::make_unique<CTextBlock>();
    header_comment_->Read(stream);
  }

  const std::uint32_t first_link = header_->GetFirstDataGroupLink();
  if (first_link == 0) return 1;
  first_data_group_ = std::make_unique<CDGBlock>(nullptr);
  if (!stream.Seek(first_link) || !first_data_group_->Read(stream, this)) return Fail();
  ReadDataGroupChain(stream);
  return 1;
}

void CMdf::ReadDataGroupChain(BlockStream& stream) {
  std::unordered_set<std::uint32_t> seen = {header_->GetFirstDataGroupLink()};
  CDGBlock* current = first_data_group_.get();
  while (current->GetNextLink() != 0) {
    const std::uint32_t link = current->GetNextLink();
    // A link that cannot be reached, or that loops back into the chain, ends it here.
    if (!seen.insert(link).second || !stream.Charge(CDGBlock::kSize) || !stream.Seek(link)) {
      current->ClearNextLink();
      break;
    }
    current = current->AppendNext();
    // A group that cannot be read stays in the chain without channel groups.
    current->Read(stream, this);
  }
}

}  // namespace tarvex::mdf3
