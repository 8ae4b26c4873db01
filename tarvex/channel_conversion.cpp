#include "channel_conversion.h"

#include <algorithm>

#include "block_text.h"
#include "mdf3/text_formula.h"
#include "mdf4/mdf4_file.h"
#include "mdf4_fields.h"

namespace tarvex {

using namespace mdf4_fields;

namespace {

enum ConversionType : uint8_t {
  kIdentity = 0,
  kLinear = 1,
  kRational = 2,
  kAlgebraic = 3,
  kTableInterpolated = 4,
  kTable = 5,
  kRangeTable = 6,
  kValueToText = 7,
  kRangeToText = 8,
  kTextToValue = 9,
  kTextToText = 10,
  kBitfieldText = 11,
};

// The first of a CC block's links to its formula, texts or linked conversions.
constexpr uint32_t kFirstReference = 4;
// Conversions linked from one another deeper than this are taken for a loop of a damaged file.
constexpr int kMaxLinkedDepth = 16;
// Links a channel's conversion may make the reader follow, texts and conversions together, so
// that conversions that link one another many times over can't make the open endless.
constexpr uint32_t kMaxLinksFollowed = 1u << 17;
constexpr double kNoValue = 1e308;

bool IsFloatType(uint8_t data_type) { return data_type == 4 || data_type == 5; }

// A block shorter than its stated count offers only the parameters it holds.
size_t ParameterCount(const M4CCBlock& cc) { return std::min<size_t>(cc.value_count, cc.Elements().size()); }

uint32_t ReferencesHeld(const M4CCBlock& cc) {
  return cc.GetLinkCount() > kFirstReference ? cc.GetLinkCount() - kFirstReference : 0;
}

// Whether a block's counts of values and references are the ones its type has: a changed
// type byte or a damaged count would read the parameters as a conversion they are not.
bool CountsFitType(const M4CCBlock& cc) {
  const uint32_t values = cc.value_count, references = cc.reference_count;
  switch (cc.type) {
    case kIdentity: return values == 0 && references == 0;
    case kLinear: return values == 2 && references == 0;
    case kRational: return values == 6 && references == 0;
    case kAlgebraic: return values == 0 && references == 1;
    case kTableInterpolated:
    case kTable: return values >= 2 && values % 2 == 0 && references == 0;
    case kRangeTable: return values >= 4 && values % 3 == 1 && references == 0;
    case kValueToText: return references == values + 1;  // a text or conversion per key, the default
    case kRangeToText: return values % 2 == 0 && references == values / 2 + 1;  // per range, the default
    case kTextToValue: return values == references + 1;                         // a value per text, the default
    case kTextToText: return values == 0 && references % 2 == 1;                // pairs of texts, the default
    case kBitfieldText: return values >= 1 && references == values;             // a mask and a table per bit field
    default: return true;                                                       // named by its type
  }
}

// Parameters a conversion of the types the reader computes from parameters needs before it
// gives a value (0 for the other types).
size_t ConversionParametersNeeded(uint8_t type) {
  switch (type) {
    case kLinear: return 2;
    case kRational: return 6;
    case kTableInterpolated:
    case kTable: return 2;
    case kRangeTable: return 4;
    default: return 0;
  }
}

}  // namespace

struct ChannelConversion::Node {
  std::unique_ptr<M4CCBlock> block;
  std::string formula;  // of an algebraic conversion, upper case
  // Per table entry and the default, of a value-to-text or range-to-text conversion: the
  // conversion it links, or null for a text.
  std::vector<std::unique_ptr<Node>> links;
  bool texts_only = false;
};

namespace {

using Node = ChannelConversion::Node;

// A block MDF4File loaded as a CC block.
std::unique_ptr<M4CCBlock> AsConversion(std::unique_ptr<m4Block> block) {
  return std::unique_ptr<M4CCBlock>(static_cast<M4CCBlock*>(block.release()));
}

// Reads a conversion with everything it needs to be computed, noting the first reason it
// can't be.
class ConversionLoader {
 public:
  ConversionLoader(MDF4File& file, std::string& why) : file_(file), why_(why) {}

  std::unique_ptr<Node> Load(std::unique_ptr<M4CCBlock> block, int depth) {
    auto node = std::make_unique<Node>();
    node->block = std::move(block);
    path_.push_back(node->block->GetOffset());
    Classify(*node, depth);
    path_.pop_back();
    return node;
  }

 private:
  void Classify(Node& node, int depth) {
    const M4CCBlock& cc = *node.block;
    if (ParameterCount(cc) < std::max<size_t>(cc.value_count, ConversionParametersNeeded(cc.type)))
      return Fail(cc, "holds fewer parameters than its conversion needs");
    if (!CountsFitType(cc))
      return Fail(cc, "states " + std::to_string(cc.value_count) + " values and " + std::to_string(cc.reference_count) +
                          " references, which a conversion of type " + std::to_string(cc.type) + " does not have");
    if (ReferencesHeld(cc) < cc.reference_count) return Fail(cc, "holds fewer links than its references");
    switch (cc.type) {
      case kIdentity:
      case kLinear:
      case kRational:
      case kTableInterpolated:
      case kTable:
      case kRangeTable: return;
      case kAlgebraic: return LoadFormula(node);
      case kValueToText:
      case kRangeToText: return LoadLinks(node, depth);
      case kTextToText:
      case kBitfieldText: node.texts_only = true; return;
      case kTextToValue: return Fail(cc, "is of conversion type 9 (text to value), which the reader does not compute");
      default: return Fail(cc, "is of conversion type " + std::to_string(cc.type) + ", which the reader does not know");
    }
  }

  void LoadFormula(Node& node) {
    const M4CCBlock& cc = *node.block;
    auto text = file_.LoadLinkedBlock(cc, kFirstReference, m4id::TX);
    if (!text) return Fail(cc, "names no formula text");
    node.formula = EncodeUtf8(BlockText(text.get()).c_str());
    for (char& c : node.formula)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    const std::string why = WhyFormulaGivesNoValue(CheckTextFormula(node.formula.c_str(), FormulaAngles::kRadians));
    if (!why.empty()) Fail(cc, why + ": \"" + node.formula + "\"");
  }

  void LoadLinks(Node& node, int depth) {
    const M4CCBlock& cc = *node.block;
    for (uint32_t i = 0; i < cc.reference_count && why_.empty(); ++i) node.links.push_back(LoadLink(cc, i, depth));
    node.texts_only =
        std::none_of(node.links.begin(), node.links.end(), [](const auto& link) { return link != nullptr; });
  }

  std::unique_ptr<Node> LoadLink(const M4CCBlock& cc, uint32_t index, int depth) {
    const uint64_t target = cc.GetLink(kFirstReference + index);
    if (target == 0) return nullptr;
    if (++links_followed_ > kMaxLinksFollowed)
      return Fail(cc, "links more texts and conversions than the reader follows"), nullptr;
    m4BlockHeader header;
    if (!file_.ReadBlockHeader(target, header)) return Fail(cc, "links a table entry to no block"), nullptr;
    if (header.id == m4id::TX || header.id == m4id::MD) return nullptr;
    if (header.id != m4id::CC)
      return Fail(cc, "links a table entry to a block that is neither a text nor a conversion"), nullptr;
    if (depth + 1 > kMaxLinkedDepth || std::count(path_.begin(), path_.end(), target) != 0)
      return Fail(cc, "links conversions in a loop"), nullptr;
    auto linked = AsConversion(file_.LoadLinkedBlock(cc, kFirstReference + index, m4id::CC));
    if (!linked) return Fail(cc, "links a table entry to a conversion that can't be read"), nullptr;
    return Load(std::move(linked), depth + 1);
  }

  void Fail(const M4CCBlock& cc, const std::string& why) {
    if (why_.empty()) why_ = "the block at " + std::to_string(cc.GetOffset()) + " " + why;
  }

  MDF4File& file_;
  std::string& why_;
  std::vector<uint64_t> path_;  // the conversions from the channel's own down to the one read
  uint32_t links_followed_ = 0;
};

// Keys ascend; a raw value midway between two keys takes the upper key's value.
double TableLookup(const M4CCBlock& cc, double x, bool interpolate) {
  const auto& p = cc.Elements();
  const size_t pairs = ParameterCount(cc) / 2;
  auto key = [&p](size_t i) { return p[2 * i]; };
  auto value = [&p](size_t i) { return p[2 * i + 1]; };
  const size_t last = pairs - 1;
  if (x <= key(0)) return value(0);
  if (x >= key(last)) return value(last);
  size_t lo = 0, hi = last;
  while (hi - lo > 1) {
    const size_t mid = (lo + hi) / 2;
    if (key(mid) > x)
      hi = mid;
    else if (key(mid) < x)
      lo = mid;
    else
      return value(mid);
  }
  if (interpolate) return value(lo) + (value(hi) - value(lo)) * (x - key(lo)) / (key(hi) - key(lo));
  return key(hi) - x > x - key(lo) ? value(lo) : value(hi);
}

// A range of a range-to-value table: integer raw values exclude its upper limit,
// floating-point ones include it.
bool InValueRange(double x, double min, double max, uint8_t raw_data_type) {
  return min <= x && (IsFloatType(raw_data_type) ? x <= max : x < max);
}

// A range of a range-to-text table: integer raw values include its upper limit, so that
// [k, k] names the code k; floating-point ones exclude it.
bool InTextRange(double x, double min, double max, uint8_t raw_data_type) {
  return min <= x && (IsFloatType(raw_data_type) ? x < max : x <= max);
}

double RangeLookup(const M4CCBlock& cc, double x, uint8_t raw_data_type) {
  const auto& p = cc.Elements();
  const size_t count = ParameterCount(cc);
  const size_t ranges = count / 3;
  for (size_t i = 0; i < ranges; ++i)
    if (InValueRange(x, p[3 * i], p[3 * i + 1], raw_data_type)) return p[3 * i + 2];
  return p[count - 1];
}

// The entry of a value-to-text or range-to-text table that x selects; the count of its
// entries for the default.
size_t TextEntry(const M4CCBlock& cc, double x, uint8_t raw_data_type) {
  const auto& p = cc.Elements();
  const size_t count = ParameterCount(cc);
  if (cc.type == kValueToText) return static_cast<size_t>(std::find(p.begin(), p.begin() + count, x) - p.begin());
  const size_t ranges = count / 2;
  for (size_t i = 0; i < ranges; ++i)
    if (InTextRange(x, p[2 * i], p[2 * i + 1], raw_data_type)) return i;
  return ranges;
}

double Algebraic(const std::string& formula, double x) {
  double value = 0;
  return EvaluateTextFormula(formula.c_str(), &value, x, FormulaAngles::kRadians) == kFormulaOk ? value : kNoValue;
}

double Evaluate(const Node& node, double x, uint8_t raw_data_type) {
  const M4CCBlock& cc = *node.block;
  const auto& p = cc.Elements();
  switch (cc.type) {
    case kLinear: return p[1] * x + p[0];
    case kRational: return (p[0] * x * x + p[1] * x + p[2]) / (p[3] * x * x + p[4] * x + p[5]);
    case kAlgebraic: return Algebraic(node.formula, x);
    case kTableInterpolated: return TableLookup(cc, x, true);
    case kTable: return TableLookup(cc, x, false);
    case kRangeTable: return RangeLookup(cc, x, raw_data_type);
    case kValueToText:
    case kRangeToText: {
      // An entry that names a text keeps the raw value, the code that the text names.
      const size_t entry = TextEntry(cc, x, raw_data_type);
      const Node* linked = entry < node.links.size() ? node.links[entry].get() : nullptr;
      return linked ? Evaluate(*linked, x, raw_data_type) : x;
    }
    default: return x;
  }
}

}  // namespace

ChannelConversion::ChannelConversion(MDF4File& file, const M4CNBlock& channel) : raw_data_type_(channel.data_type) {
  auto block = file.LoadLinkedBlock(channel, kCNConversion, m4id::CC);
  if (block) root_ = ConversionLoader(file, why_).Load(AsConversion(std::move(block)), 0);
}

ChannelConversion::~ChannelConversion() = default;

// The open leaves out a channel whose conversion can't be computed; should one be read
// still, it gives no value rather than a raw one.
double ChannelConversion::Apply(double x) const {
  if (!root_) return x;
  return why_.empty() ? Evaluate(*root_, x, raw_data_type_) : kNoValue;
}

bool ChannelConversion::Identity() const {
  if (!root_) return true;
  return why_.empty() && (root_->block->type == kIdentity || root_->texts_only);
}

bool ChannelConversion::Linear(double& factor, double& offset) const {
  if (!root_ || !why_.empty() || root_->block->type != kLinear) return false;
  factor = root_->block->Elements()[1];
  offset = root_->block->Elements()[0];
  return true;
}

}  // namespace tarvex
