/*
 * Looks up one descriptive text of the open measurement file, chosen by a block kind and an
 * element number. The file format picks one of two lookups: for MDF 4, links are followed from the
 * file header or from the data group, channel group and signal blocks the object holds; for MDF 3,
 * header fields are read directly. Both lookups answer with an empty string when a block, link or
 * kind has nothing to offer, so a caller can't tell an absent text from an empty one.
 */
#include <string>
#include <unordered_set>

#include "block_text.h"
#include "mdf4_fields.h"
#include "tarvex_impl.h"

namespace tarvex {

using namespace mdf4_fields;

namespace {

enum BlockKind {
  kFileHeader = 1,
  kFileHistory = 2,
  kDataGroup = 3,
  kChannelGroup = 4,
  kSignal = 5,
  kGroupSource = 6,
  kSignalSource = 7,
  kFileComment = 8,
};

}  // namespace

// Text of a TX or MD block at the link; any other block gives the empty text.
std::u16string CTarvexImpl::LinkedText(const m4Block& block, uint32_t link) {
  if (link >= block.GetLinkCount() || !block.HasLink(link)) return {};
  return BlockText(file4_.LoadLinkedBlock(block, link, 0).get());
}

const char16_t* CTarvexImpl::GetComment(int block_kind, int element) {
  SetText(u"");
  std::u16string text;
  // An MDF 4 file that isn't open takes neither branch: its text stays empty and the MDF 3 lookup
  // is not tried.
  if (IsMdf4() && file4_.IsOpen())
    text = Comment4(block_kind, element);
  else if (!IsMdf4())
    text = Comment3(block_kind, element);
  return SetText(text);
}

std::u16string CTarvexImpl::Comment4(int block_kind, int element) {
  const auto link = static_cast<uint32_t>(element);
  switch (block_kind) {
    case kFileHeader: return LinkedText(file4_.GetHDBlock(), kHDComment);
    case kFileHistory: {
      // Offsets of the entries already passed. For a chain A, B, A the third insert fails and the
      // text is empty; without this set the loop would never end.
      std::unordered_set<uint64_t> visited;
      auto fh = file4_.LoadLinkedBlock(file4_.GetHDBlock(), kHDFirstFH, m4id::FH);
      // A damaged or looping chain has no last entry.
      while (fh && fh->HasLink(kNextLink)) {
        if (!visited.insert(fh->GetOffset()).second) return {};
        // If no FH block comes back, fh turns null, the loop ends and the result is empty rather
        // than the previous entry's comment.
        fh = file4_.LoadLinkedBlock(*fh, kNextLink, m4id::FH);
      }
      return fh ? BlockText(file4_.LoadLinkedBlock(*fh, kFHComment, m4id::MD).get()) : std::u16string();
    }
    case kDataGroup: return data_group4_ ? LinkedText(*data_group4_, kDGComment) : std::u16string();
    case kChannelGroup:
      if (!channel_group4_ || (link != kCGAcquisitionName && link != kCGComment)) return {};
      return LinkedText(*channel_group4_, link);
    case kSignal: return signal4_ && element >= 0 ? LinkedText(*signal4_, link) : std::u16string();
    case kGroupSource:
    case kSignalSource: {
      const m4Block* owner = block_kind == kGroupSource ? static_cast<const m4Block*>(channel_group4_.get())
                                                        : static_cast<const m4Block*>(signal4_.get());
      const uint32_t source_link = block_kind == kGroupSource ? kCGSource : kCNSource;
      // The element serves directly as the link index within the source block, so 0 to 2 are
      // accepted and -1 or 3 gives the empty text.
      if (!owner || element < 0 || element > 2) return {};
      auto source = owner->HasLink(source_link) ? file4_.LoadLinkedBlock(*owner, source_link, m4id::SI) : nullptr;
      return source ? LinkedText(*source, link) : std::u16string();
    }
    default: return {};
  }
}

std::u16string CTarvexImpl::Comment3(int block_kind, int element) {
  const mdf3::CHeaderBlock* header = mdf3_.Header();
  if (!header) return {};
  // The element is ignored here; it matters only for the header fields below.
  if (block_kind == kFileComment) {
    const mdf3::CTextBlock* comment = mdf3_.HeaderComment();
    return comment ? comment->GetWideText() : std::u16string();
  }
  if (block_kind != kFileHeader) return {};
  switch (element) {
    case 0: return header->GetAuthor();
    case 1: return header->GetOrganisation();
    case 2: return header->GetProject();
    case 3: return header->GetSubject();
    case 4: return header->GetDate();
    case 5: return header->GetTime();
    default: return {};
  }
}

}  // namespace tarvex
