// Reading of data groups, channel groups and channels with their invalid-value markers.

#include <cmath>
#include <optional>
#include <unordered_set>

#include "mdf3/blocks.h"
#include "mdf3/c_number.h"
#include "mdf3/conversion.h"
#include "mdf3/mdf_file.h"
#include "mdf3/wide_text.h"
#include "block_text.h"

namespace tarvex::mdf3 {

namespace {

constexpr double kTimeChannelMarker = 1e308;
constexpr std::size_t kHexMarkerDigits = 16;

// Reads the chain of blocks that starts at the link of the block at from: each block is
// created behind the last one read (which owns it), read, and its next link followed. A link
// seen before in the chain (a damaged file whose chain loops back), one to no block of the
// chain's kind and the end of the tree's budget end it, counted as the loss of what follows.
template <typename Block>
void ReadChain(BlockStream& stream, std::unique_ptr<Block>& first, std::uint32_t link, std::uint64_t from,
               const char* id, const std::string& chain) {
  std::unordered_set<std::uint32_t> seen;
  Block* last = nullptr;
  int read = 0;
  const BlockStream::Lost lost = [&] { return read == 0 ? chain : chain + " after its first " + std::to_string(read); };
  for (; link != 0 && stream.EnterChainLink(seen, last ? last->FilePosition() : from, link, id, Block::kSize, lost);
       link = last->GetNextLink()) {
    last = last ? new Block(last) : (first = std::make_unique<Block>(nullptr)).get();
    last->Read(stream);
    ++read;
  }
}

// Tokens as the C runtime's wide tokenizer gives them: each call skips leading delimiters of
// its own set and consumes the one delimiter that ends the token.
class Tokenizer {
 public:
  explicit Tokenizer(std::u16string_view text) : text_(text) {}

  std::optional<std::u16string_view> Next(std::u16string_view delimiters) {
    auto is_delimiter = [&](char16_t c) { return delimiters.find(c) != std::u16string_view::npos; };
    while (pos_ < text_.size() && is_delimiter(text_[pos_])) ++pos_;
    if (pos_ >= text_.size()) return std::nullopt;
    const std::size_t start = pos_;
    while (pos_ < text_.size() && !is_delimiter(text_[pos_])) ++pos_;
    const std::u16string_view token = text_.substr(start, pos_ - start);
    if (pos_ < text_.size()) ++pos_;
    return token;
  }

 private:
  std::u16string_view text_;
  std::size_t pos_ = 0;
};

bool StartsWith(std::u16string_view text, std::u16string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// "0x" and 16 upper-case hex digits: the marker's IEEE double, lowest-addressed byte first. A
// digit that is no upper-case hex digit gives 0xF as high nibble, 0xFF as whole byte when low.
std::optional<double> ParseHexMarker(std::u16string_view token) {
  if (token.size() < 2 + kHexMarkerDigits) return std::nullopt;
  constexpr std::u16string_view kDigits = u"0123456789ABCDEF";
  std::uint8_t bytes[8];
  for (std::size_t i = 0; i < 8; ++i) {
    const std::size_t high = kDigits.find(token[2 + 2 * i]);
    const std::size_t low = kDigits.find(token[3 + 2 * i]);
    bytes[i] = low == std::u16string_view::npos
                   ? 0xFF
                   : static_cast<std::uint8_t>(((high == std::u16string_view::npos ? 0xF : high) << 4) | low);
  }
  return LeDouble(bytes);
}

CCNBlock* FindChannel(CCGBlock& group, std::u16string_view name) {
  for (CCNBlock* cn = group.FirstChannel(); cn; cn = cn->Next())
    if (EqualsIgnoringAsciiCase(cn->GetMatchName(), name)) return cn;
  return nullptr;
}

// Applies the "NoValue <TAB> Ja <TAB> name <TAB> value [<TAB> 0x...]" lines of a comment.
void ApplyNoValueLines(CCGBlock& group, std::u16string_view comment) {
  constexpr std::u16string_view kLineOrField = u"\n\t";
  constexpr std::u16string_view kField = u"\t";
  Tokenizer tokens(comment);
  std::optional<std::u16string_view> token = tokens.Next(u"\t\n");
  while (token) {
    std::optional<std::u16string_view> name;
    if (StartsWith(*token, u"NoValue")) {
      const auto ja = tokens.Next(kField);
      if (ja && StartsWith(*ja, u"Ja")) name = tokens.Next(kField);
    }
    if (!name) {
      token = tokens.Next(kLineOrField);
      continue;
    }
    CCNBlock* channel = FindChannel(group, *name);
    const auto value = tokens.Next(u"\t\n");
    if (value && channel) channel->SetMarker(ParseCNumber(*value));
    const auto hex = tokens.Next(u"\t\n");
    if (!hex) break;
    if (!StartsWith(*hex, u"0x")) {
      // The optional fifth field is absent: this token already starts the next line, whether or
      // not this line named a channel of the group.
      token = hex;
      continue;
    }
    if (channel) {
      if (const auto marker = ParseHexMarker(*hex)) channel->SetMarker(*marker);
    }
    token = tokens.Next(kLineOrField);
  }
}

}  // namespace

std::unique_ptr<CTextBlock> CCNBlock::ReadLinkedText(BlockStream& stream, std::uint32_t link, const char* what) {
  if (link == 0 || !stream.EnterLink(FilePosition(), link, "TX", 0, [&] { return what + Label(stream); }))
    return nullptr;
  auto text = std::make_unique<CTextBlock>();
  text->Read(stream);
  return text;
}

std::string CCNBlock::Label(const BlockStream& stream) const {
  return "channel \"" + EncodeUtf8(GetShortName().c_str()) + "\" of " + stream.Place();
}

int CCNBlock::Read(BlockStream& stream) {
  if (!ReadFixedBlock(stream, bytes_.data(), kSize)) return 0;
  if (GetDataType() == 2 && GetBitCount() > 32) PutLe16(&bytes_[190], 3);
  comment_ = ReadLinkedText(stream, GetCommentLink(), "the comment of ");
  long_name_ = ReadLinkedText(stream, GetLongNameLink(), "the long name of ");
  display_name_ = ReadLinkedText(stream, GetDisplayNameLink(), "the display name of ");
  ReadConversion(stream);
  if (GetRangeValid() == 1) {
    raw_min_ = GetRangeMin();
    raw_max_ = GetRangeMax();
    if (conversion_) {
      physical_min_ = conversion_->Convert(raw_min_);
      physical_max_ = conversion_->Convert(raw_max_);
    }
  }
  if (GetExtensionLink() != 0 && stream.EnterLink(FilePosition(), GetExtensionLink(), "CE", CCEBlock::kSize,
                                                  [&] { return "the extension of " + Label(stream); })) {
    extension_ = std::make_unique<CCEBlock>();
    extension_->Read(stream);
  }
  return 1;
}

// A conversion that cannot be read leaves the channel without one: it is lost, and the reader
// refuses the channel rather than give its raw values as physical ones.
void CCNBlock::ReadConversion(BlockStream& stream) {
  if (GetConversionLink() == 0) return;
  const std::string label = Label(stream);
  const BlockStream::Lost lost = [&] { return "the conversion of " + label + ", which is left out,"; };
  if (!stream.EnterLink(FilePosition(), GetConversionLink(), "CC", CCCBlock::kFixedSize, lost)) {
    conversion_valid_ = false;
    conversion_lost_ = true;
    return;
  }
  conversion_ = std::make_unique<CCCBlock>();
  conversion_valid_ = conversion_->Read(stream, lost()) != 0;
  conversion_lost_ = conversion_->Lost();
  const CCCBlock& cc = *conversion_;
  if (cc.GetTypeAsRead() == kConvTextRangeTable && cc.GetType() == kConvLinear && cc.P(4) == kMarkerParameter)
    SetMarker(cc.P(5) * cc.P(2) + cc.P(1));
}

void CCNBlock::SetMarker(double physical) {
  marker_physical_ = physical;
  marker_flag_ = true;
  if (!conversion_) return;
  if (conversion_->GetType() == kConvLinear)
    marker_raw_ = conversion_->P(2) == 0 ? kMarkerParameter : (physical - conversion_->P(1)) / conversion_->P(2);
  else
    marker_raw_ = physical;
  if (GetDataType() == 0 || GetDataType() == 1) marker_raw_ = std::floor(marker_raw_ + 0.5);
}

double CCNBlock::GetDataTypeRange(double* maximum) const {
  const int bits = std::min<int>(GetBitCount(), 64);
  const std::uint16_t type = GetDataType();
  double lo = 0, hi = 0;
  if (type == 0 || type == 9 || type == 13) {
    hi = std::ldexp(1.0, bits) - 1;
  } else if (bits > 0) {
    lo = -std::ldexp(1.0, bits - 1);
    hi = std::ldexp(1.0, bits - 1) - 1;
  }
  *maximum = Convert(conversion_.get(), hi);
  return Convert(conversion_.get(), lo);
}

std::u16string CCNBlock::GetMatchName() const {
  std::u16string name = GetDisplayName();
  if (name.empty()) name = GetLongName();
  if (name.empty()) name = GetShortName();
  const std::size_t from = name.size() > 6 ? name.size() - 6 : 0;
  const std::size_t p = name.find(u" (", from);
  if (p != std::u16string::npos && p > 0) name.resize(p);
  return name;
}

int CCGBlock::Read(BlockStream& stream) {
  file_position_ = stream.Position();
  code_page_ = stream.CodePage();
  block_length_ = kSize;
  if (stream.Read(bytes_.data(), 4) != 4) return 0;
  const std::uint16_t size = Le16(&bytes_[2]);
  if (size < 4) return 0;
  const std::size_t rest = std::min<std::size_t>(size, kSize) - 4;
  if (stream.Read(&bytes_[4], rest) != rest) return 0;
  block_length_ = size;
  if (GetCommentLink() != 0 && stream.EnterLink(file_position_, GetCommentLink(), "TX", 0, [&] {
        return "the comment of channel group " + std::to_string(ChainIndex()) + " of " + stream.Place();
      })) {
    comment_ = std::make_unique<CTextBlock>();
    comment_->Read(stream);
  }
  ReadChain(stream, first_channel_, GetFirstChannelLink(), file_position_, "CN", "the channels of " + stream.Place());
  return 1;
}

int CDGBlock::Read(BlockStream& stream, CMdf* file) {
  if (!ReadFixedBlock(stream, bytes_.data(), kSize)) return 0;
  const std::string place = "data group " + std::to_string(ChainIndex());
  stream.SetPlace(place);
  if (GetChannelGroupCount() >= 2) {
    if (file) file->ReportUnsorted();
    stream.NoteLoss("the channel groups of " + place + " could not be read: it holds " +
                    std::to_string(GetChannelGroupCount()) + " (an unsorted file)");
    return 0;
  }
  ReadChain(stream, first_channel_group_, GetFirstChannelGroupLink(), file_position_, "CG",
            "the channel groups of " + place);
  // The markers of every group are set once all groups are read; each pass would give the same.
  ReadNoValueMarkers();
  if (GetDataLink() != 0) data_block_ = std::make_unique<CDataBlock>(this, file);
  return 1;
}

void CDGBlock::ReadNoValueMarkers() {
  for (CCGBlock* group = first_channel_group_.get(); group; group = group->Next()) {
    if (group->GetRecordCount() == 0) continue;
    if (const CTextBlock* comment = group->Comment(); comment && comment->GetText() && *comment->GetText())
      ApplyNoValueLines(*group, comment->GetWideText());
    for (CCNBlock* cn = group->FirstChannel(); cn; cn = cn->Next())
      if (cn->GetChannelType() == 1 && !cn->HasMarker()) cn->SetMarker(kTimeChannelMarker);
  }
}

}  // namespace tarvex::mdf3
