/*
 * Reads a CCCBlock from a stream and computes physical values from raw ones. Read takes the fixed
 * part first, because its type and count fields decide how the following bytes are read, and it
 * records a loss when they can give no value. Range tables take their own path, which rewrites the
 * stored type, count or parameters according to the default text and the ranges. Convert works
 * from the rewritten type, computing the linear case itself and finding the function for types 1
 * to 12 in ConversionFunctions. Conversion is const, so whatever it needs must be prepared by Read
 * or the setters.
 */
#include "mdf3/conversion.h"

#include <cmath>
#include <cstring>
#include <string_view>

#include "block_text.h"
#include "mdf3/c_number.h"
#include "mdf3/code_page.h"
#include "mdf3/text_formula.h"
#include "mdf3/wide_text.h"

namespace tarvex::mdf3 {

namespace {

// Entry sizes in the file: 16 is two doubles, 40 a double and 32 text bytes, 20 two doubles and a
// 4-byte link. The range table header of 66 bytes is the fixed part of 46 plus the 20 bytes
// ReadRangeTable reads as its head.
constexpr std::size_t kTableEntrySize = 16;
constexpr std::size_t kTextTableEntrySize = 40;
constexpr std::size_t kRangeEntrySize = 20;
constexpr std::uint16_t kRangeTableHeaderSize = 66;
constexpr std::size_t kLinearConvFormulaStart = 14;  // behind "{LINEAR_CONV}" and a separator
constexpr double kNoValue = 1e308;                   // the reader's missing value

bool IsInvalidSignalText(std::u16string_view text) { return EqualsIgnoringAsciiCase(text, u"Signal ung\u00FCltig"); }

// "factor*{X}+offset" in the "C" locale; a number that cannot be read keeps the identity's value.
void ParseLinearConv(std::u16string_view text, double* factor, double* offset) {
  std::string narrow;
  // NUL and non-ASCII units become a byte that fits neither a number nor the separator, so parsing
  // stops there instead of joining the text on both sides.
  for (char16_t c : text) narrow.push_back(c > 0 && c < 0x80 ? static_cast<char>(c) : '\x01');
  *factor = 1;
  *offset = 0;
  const char* pos = narrow.c_str();
  const char* end = nullptr;
  const double f = ParseCNumber(pos, &end);
  if (end == pos) return;
  *factor = f;
  constexpr std::string_view kSeparator = "*{X}+";
  // The factor is already stored, so "2" alone gives factor 2 and offset 0, while "0.5*{X}+10"
  // gives 0.5 and 10. The comparison is exact, without spaces or a lower-case x.
  if (std::string_view(end).substr(0, kSeparator.size()) != kSeparator) return;
  pos = end + kSeparator.size();
  const double o = ParseCNumber(pos, &end);
  if (end != pos) *offset = o;
}

// Search of a raw-ascending table: the entry equal to x, or the pair around it.
struct Bracket {
  std::size_t lo, hi;
  bool exact;
};
Bracket FindBracket(const std::vector<CCCBlock::TableEntry>& t, double x) {
  std::size_t lo = 0, hi = t.size() - 1;
  while (hi - lo > 1) {
    const std::size_t mid = (lo + hi) / 2;
    if (x < t[mid].raw)
      hi = mid;
    else if (x > t[mid].raw)
      lo = mid;
    else
      return {mid, mid, true};
  }
  return {lo, hi, false};
}

}  // namespace

CCCBlock::CCCBlock() : CMdfBlock(u"CCCBlock") {
  fixed_[0] = 'C';
  fixed_[1] = 'C';
  // 102 bytes are the fixed part of 46 plus seven 8-byte parameters.
  PutLe16(&fixed_[2], 102);
}

// count may be at most 7, the capacity of both the buffer and params_. The buffer starts zeroed,
// so bytes the stream does not deliver count as zero.
bool CCCBlock::ReadDoubles(BlockStream& stream, std::size_t count) {
  std::array<std::uint8_t, 7 * 8> bytes{};
  const std::size_t got = stream.Read(bytes.data(), count * 8);
  for (std::size_t i = 0; i < count; ++i) params_[i] = LeDouble(&bytes[8 * i]);
  return got == count * 8;
}

template <typename Entry>
void CCCBlock::ReadTable(BlockStream& stream, std::vector<Entry>& table, std::size_t entry_size) {
  // The count is bounded by the bytes left, so a damaged count cannot allocate beyond the file.
  const std::size_t n = std::min<std::uint64_t>(GetParameterCount(), stream.Left() / entry_size);
  // A refused charge leaves the table empty, which WhyNotComputed reports for the two numeric
  // table types.
  if (!stream.Charge(n * sizeof(Entry))) return;
  std::vector<std::uint8_t> bytes(n * entry_size);
  // The division drops an entry that was only partly read: 40 of 48 bytes give two 16-byte
  // entries.
  const std::size_t got = stream.Read(bytes.data(), bytes.size()) / entry_size;
  table.resize(got);
  for (std::size_t i = 0; i < got; ++i) {
    const std::uint8_t* p = &bytes[i * entry_size];
    if constexpr (std::is_same_v<Entry, TableEntry>) {
      table[i] = {LeDouble(p), LeDouble(p + 8)};
    } else {
      table[i].value = LeDouble(p);
      std::memcpy(table[i].text, p + 8, sizeof table[i].text);
      // The text may fill all 32 bytes in the file, so the last one is given up for a terminator.
      table[i].text[sizeof table[i].text - 1] = 0;
    }
  }
}

int CCCBlock::Read(BlockStream& stream, const std::string& lost) {
  file_position_ = stream.Position();
  code_page_ = stream.CodePage();
  if (stream.Read(fixed_.data(), kFixedSize) != kFixedSize) {
    // A block that cannot be read converts nothing, rather than scaling every value to 0.
    fixed_.fill(0);
    SetType(kConvOneToOne);
    lost_ = true;
    stream.NoteLoss(lost + " could not be read: the block at " + std::to_string(file_position_) +
                    " runs past the end of the file");
    return 0;
  }
  block_length_ = kFixedSize;
  // Taken before the switch because ReadRangeTable overwrites the type field; GetTypeAsRead still
  // gives the type from the file.
  type_as_read_ = GetType();
  switch (type_as_read_) {
    case kConvLinear: ReadDoubles(stream, 2); break;
    case kConvTableInterpolated:
    case kConvTableStep: ReadTable(stream, table_, kTableEntrySize); break;
    case kConvPolynomial:
    case kConvRational: ReadDoubles(stream, 6); break;
    case kConvExponential:
    case kConvLogarithmic: ReadDoubles(stream, 7); break;
    case kConvTextFormula: {
      // The extra zeroed byte terminates a formula that fills all 256 bytes.
      char text[kFormulaSize + 1] = {};
      stream.Read(text, kFormulaSize);
      SetFormula(text);
      break;
    }
    case kConvTextTable: ReadTable(stream, text_table_, kTextTableEntrySize); break;
    // Returns at once, since the type and count may have been rewritten and the checks below are
    // meant for the values from the file.
    case kConvTextRangeTable: return ReadRangeTable(stream, lost);
    case kConvDate: stream.Read(date_time_.data(), 7); break;
    case kConvTime: stream.Read(date_time_.data(), 6); break;
    case kConvOneToOne:
      if (GetParameterCount() >= 2) {
        // Offset 0 and factor 1, so the parameters also describe an identity to code that reads
        // them as linear.
        params_[0] = 0;
        params_[1] = 1;
      }
      break;
    default: break;
  }
  // The count is checked first, because a wrong count makes the parameters themselves meaningless;
  // only one reason is reported.
  std::string why = WhyCountUnfit();
  if (why.empty()) why = WhyNotComputed();
  if (!why.empty()) {
    lost_ = true;
    stream.NoteLoss(lost + " could not be computed: the block at " + std::to_string(file_position_) + " " + why);
  }
  // Also reached when a reason was found, so callers must ask Lost() and not rely on the return
  // value alone.
  return 1;
}

// Types without a function, the date and time types, a table without entries, parameters
// that give neither exponential form and a formula that can't be parsed have no physical
// value to give: the channel must be left out rather than given raw values or 0.
std::string CCCBlock::WhyNotComputed() const {
  const int type = GetType();
  switch (type) {
    case kConvLinear:
    case kConvPolynomial:
    case kConvRational:
    case kConvTextTable:
    case kConvTextRangeTable:
    case kConvOneToOne: return "";
    case kConvTableInterpolated:
    case kConvTableStep: return table_.empty() ? "holds no table entries" : "";
    case kConvExponential:
    case kConvLogarithmic:
      // Each form in ExponentialForm needs P4 or P1 to be 0; with both set, its result would be a
      // meaningless 0.
      return P(4) != 0 && P(1) != 0 ? "has parameters that give neither of its two forms (P1 and P4 not 0)" : "";
    case kConvTextFormula: {
      if (formula_is_number_) return "";
      const std::string why = WhyFormulaGivesNoValue(CheckTextFormula(formula_.c_str(), FormulaAngles::kDegrees));
      return why.empty() ? "" : why + ": \"" + EncodeUtf8(DecodeCodePage(formula_, code_page_).c_str()) + "\"";
    }
    case kConvDate:
    case kConvTime: return "is a date or time conversion, which the reader does not compute";
    default:
      return "is of conversion type " + std::to_string(type) + ", which the reader " +
             (type >= 3 && type <= 5 ? "does not compute" : "does not know");
  }
}

// A count of parameters that is not the one the type has, or that the block is too short to
// hold, reads the parameters as a conversion they are not (a changed type byte, a damaged
// count): such a block gives no physical value. Types whose data is no parameters are free.
std::string CCCBlock::WhyCountUnfit() const {
  const int type = GetType();
  // The block size is the length field stored in the block, not the number of bytes actually read.
  const std::size_t count = GetParameterCount(), block_size = Le16(&fixed_[2]);
  std::size_t fixed = 0, entry_size = 8;
  switch (type) {
    case kConvLinear: fixed = 2; break;
    case kConvPolynomial:
    case kConvRational: fixed = 6; break;
    case kConvExponential:
    case kConvLogarithmic: fixed = 7; break;
    case kConvTableInterpolated:
    case kConvTableStep: entry_size = kTableEntrySize; break;
    case kConvTextTable: entry_size = kTextTableEntrySize; break;
    default: return "";
  }
  // Tables leave fixed at 0 because their count is free; they only have to pass the size test
  // below.
  if (fixed != 0 && count != fixed)
    return "states " + std::to_string(count) + " parameters, which a conversion of type " + std::to_string(type) +
           " does not have";
  // A linear block needs 46 + 2 * 8 = 62 bytes, and an interpolated table of 3 entries needs 46 +
  // 3 * 16 = 94.
  if (block_size < kFixedSize + count * entry_size)
    return "is " + std::to_string(block_size) + " bytes long, too short for its " + std::to_string(count) +
           " parameters";
  return "";
}

void CCCBlock::SetTable(std::vector<TableEntry> table) { table_ = std::move(table); }

void CCCBlock::SetFormula(const std::string& text) {
  // Prepared once here rather than on every evaluation, so converting never writes the block.
  formula_ = text.substr(0, std::min(text.size(), std::strlen(text.c_str())));
  // Only ASCII letters change, so bytes of the file's code page stay intact for the message in
  // WhyNotComputed.
  for (char& c : formula_)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  std::size_t start = 0;
  while (start < formula_.size() && formula_[start] == ' ') ++start;
  bool plain_number = true;
  for (std::size_t i = start; i < formula_.size(); ++i) {
    char& c = formula_[i];
    if (c == ',') c = '.';
    // A minus counts only in first place, and a plus, an exponent or a trailing space sends the
    // text to the formula evaluator. " -3,5" starts at index 1, becomes "-3.5" and is stored as
    // the number -3.5. Empty or blank text skips the loop and counts as the number 0.
    const bool number_char = (c >= '0' && c <= '9') || c == '.' || (c == '-' && i == start);
    plain_number = plain_number && number_char;
  }
  formula_is_number_ = plain_number;
  const char* end = nullptr;
  formula_number_ = plain_number ? ParseCNumber(formula_.c_str() + start, &end) : 0;
}

int CCCBlock::ReadRangeTable(BlockStream& stream, const std::string& lost) {
  // Text table is the starting assumption; the branches further down replace it when the default
  // text or a single range asks for another form.
  SetType(kConvTextTable);
  std::uint8_t head[20] = {};
  stream.Read(head, sizeof head);
  const std::uint32_t default_link = Le32(head + 16);
  const std::uint16_t block_size = Le16(&fixed_[2]);
  // Derived from the block length rather than the count field: 106 bytes give (106 - 66) / 20 = 2
  // ranges. The size test keeps the unsigned subtraction from wrapping, and the next line limits
  // the number to what the file still holds.
  std::size_t n = block_size >= kRangeTableHeaderSize ? (block_size - kRangeTableHeaderSize) / kRangeEntrySize : 0;
  n = std::min<std::uint64_t>(n, stream.Left() / kRangeEntrySize);
  if (!stream.Charge(n * sizeof(RangeEntry))) n = 0;
  std::vector<std::uint8_t> bytes(n * kRangeEntrySize);
  n = stream.Read(bytes.data(), bytes.size()) / kRangeEntrySize;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t* p = &bytes[i * kRangeEntrySize];
    ranges_.push_back({LeDouble(p), LeDouble(p + 8), Le32(p + 16)});
  }
  // Following the text links moves the stream, so the position is kept and restored at the end.
  const std::uint64_t behind_ranges = stream.Position();

  std::vector<std::string> raw_texts;
  // Both text lists get one element per range, empty when there is no link or it cannot be
  // followed, so index i means the same range in all three. The raw bytes are for the text table,
  // the wide texts for comparisons.
  for (const RangeEntry& range : ranges_) {
    CTextBlock text;
    if (range.text_link != 0 &&
        stream.EnterLink(file_position_, range.text_link, "TX", 0, [&] { return "a text of " + lost; }))
      text.Read(stream);
    raw_texts.emplace_back(text.GetText() ? text.GetText() : "");
    range_texts_.push_back(text.GetWideText());
  }

  int result = 1;
  // A default text takes precedence over the ranges. Without one, a single range covering exactly
  // one value is treated specially, and everything else becomes a text table.
  if (default_link != 0) {
    result = ApplyDefaultText(stream, default_link, lost);
  } else if (ranges_.size() == 1 && ranges_[0].text_link != 0 && ranges_[0].lower == ranges_[0].upper) {
    if (IsInvalidSignalText(range_texts_[0])) {
      // One value marked as invalid leaves the rest numeric: the conversion becomes an identity,
      // with the marker in P4 and the invalid raw value in P5.
      SetType(kConvLinear);
      params_[0] = 0;
      params_[1] = 1;
      params_[3] = kMarkerParameter;
      params_[4] = ranges_[0].lower;
    } else {
      // The type stays a text table but with no entries, so Convert returns the raw value.
      PutLe16(&fixed_[44], 0);
    }
  } else {
    RewriteRangesAsTextTable(raw_texts);
  }
  stream.Seek(behind_ranges);
  return result;
}

int CCCBlock::ApplyDefaultText(BlockStream& stream, std::uint32_t default_link, const std::string& lost) {
  CTextBlock text;
  // The default text may give the conversion itself ("{LINEAR_CONV ...").
  if (!stream.EnterLink(file_position_, default_link, "TX", 0, [&] { return lost; })) {
    lost_ = true;
    return 0;
  }
  text.Read(stream);
  if (!text.GetText()) return 0;
  default_text_ = text.GetWideText();
  const std::u16string_view dt = default_text_;
  if (StartsWithIgnoringAsciiCase(dt, u"{LINEAR_CONV")) {
    SetType(kConvLinear);
    // The factor goes to P2 and the offset to P1, the order in which Convert computes raw * P2 +
    // P1.
    ParseLinearConv(dt.size() > kLinearConvFormulaStart ? dt.substr(kLinearConvFormulaStart) : u"", &params_[1],
                    &params_[0]);
    // The marker can accompany any linear formula here, and only the first range is examined,
    // however many there are. Testing ranges_ for empty first protects both index accesses.
    if (!ranges_.empty() && ranges_[0].text_link != 0 && ranges_[0].lower == ranges_[0].upper &&
        IsInvalidSignalText(range_texts_[0])) {
      params_[3] = kMarkerParameter;
      params_[4] = ranges_[0].lower;
    }
    return 1;
  }
  if (dt.empty() || EqualsIgnoringAsciiCase(dt, u"Default")) {
    // Puts back the range table type that ReadRangeTable replaced on entry, so the ranges stay in
    // use as they were read.
    SetType(kConvTextRangeTable);
    return 1;
  }
  return 0;
}

void CCCBlock::RewriteRangesAsTextTable(const std::vector<std::string>& raw_texts) {
  // Zeroed entries mean each copied text is already terminated.
  text_table_.assign(ranges_.size(), TextTableEntry{0, {}});
  PutLe16(&fixed_[44], static_cast<std::uint16_t>(ranges_.size()));
  std::size_t next = 0;
  for (std::size_t i = 0; i < ranges_.size(); ++i) {
    if (ranges_[i].text_link == 0) continue;
    // next moves only for ranges with a text, so entries are packed at the front: of three ranges
    // whose second has no link, the first and third fill entries 0 and 1.
    TextTableEntry& entry = text_table_[next++];
    // Only the lower bound survives, cut to an integer: a range from 2.7 to 5 is stored under 2.
    entry.value = TruncateToInt32(ranges_[i].lower);
    // Keeps the final zero byte, so a text of 40 bytes is cut to 31.
    const std::size_t length = std::min(raw_texts[i].size(), sizeof entry.text - 1);
    std::memcpy(entry.text, raw_texts[i].data(), length);
  }
}

double CCCBlock::Convert(double raw) const {
  const int type = GetType();
  if (type == kConvLinear) return raw * params_[1] + params_[0];
  // The upper limit keeps the index inside the 13-element array. Date, time and one-to-one types
  // have larger numbers and return raw.
  if (type > kConvLinear && type <= kConvTextRangeTable) {
    const ConversionFunction f = ConversionFunctions[static_cast<std::size_t>(type)];
    return f ? f(*this, raw) : raw;
  }
  return raw;
}

double ConvertTableInterpolated(const CCCBlock& cc, double x) {
  const auto& t = cc.table_;
  // NaN must leave here, because FindBracket would take it for an exact match.
  if (t.empty() || std::isnan(x)) return x;
  // Values at or beyond either end take the end's physical value; nothing is extrapolated. This
  // also settles tables of one entry, which FindBracket could not search.
  if (x <= t.front().raw) return t.front().physical;
  if (x >= t.back().raw) return t.back().physical;
  const Bracket b = FindBracket(t, x);
  if (b.exact) return t[b.lo].physical;
  // The divisor cannot be 0, since the bracket lies strictly around x. Between (0, 0) and (10,
  // 100), x = 2.5 gives 0 + 100 / 10 * 2.5 = 25.
  return t[b.lo].physical + (t[b.hi].physical - t[b.lo].physical) / (t[b.hi].raw - t[b.lo].raw) * (x - t[b.lo].raw);
}

double ConvertTableStep(const CCCBlock& cc, double x) {
  const auto& t = cc.table_;
  if (t.empty() || std::isnan(x)) return x;
  if (x <= t.front().raw) return t.front().physical;
  if (x >= t.back().raw) return t.back().physical;
  // The lower entry holds until the next raw value is reached: with raws 0, 10 and 20, x = 19
  // takes the value at 10. An exact hit has lo on the entry itself.
  return t[FindBracket(t, x).lo].physical;
}

double ConvertPolynomial(const CCCBlock& cc, double x) {
  // With P1 = -1, P4 = -2, P5 = 1 and the others 0, x = 5 gives d = 4 and the result 8 / 1 = 8.
  const double d = x - cc.P(5) - cc.P(6);
  return (cc.P(2) - cc.P(4) * d) / (cc.P(3) * d - cc.P(1));
}

namespace {
// The two forms shared by the exponential and logarithmic types, with f = ln or exp.
template <typename F>
double ExponentialForm(const CCCBlock& cc, double x, F f) {
  // Tested first, so this form is used when P1 and P4 are both 0. With P1 = 1, P2 = 2, P6 = 1 and
  // P3 = P7 = 0 it reduces to f(x) / 2.
  if (cc.P(4) == 0) return f(((x - cc.P(7)) * cc.P(6) - cc.P(3)) / cc.P(1)) / cc.P(2);
  if (cc.P(1) == 0) return f((cc.P(3) / (x - cc.P(7)) - cc.P(6)) / cc.P(4)) / cc.P(5);
  return 0;
}
}  // namespace

double ConvertExponential(const CCCBlock& cc, double x) {
  // The exponential type applies the logarithm and the logarithmic type the exponential, because
  // each undoes the function it is named after.
  return ExponentialForm(cc, x, [](double v) { return std::log(v); });
}

double ConvertLogarithmic(const CCCBlock& cc, double x) {
  return ExponentialForm(cc, x, [](double v) { return std::exp(v); });
}

double ConvertRational(const CCCBlock& cc, double x) {
  // With P2 = 1, P6 = 2 and the others 0 this is x / 2, so 10 gives 5.
  return (cc.P(1) * x * x + cc.P(2) * x + cc.P(3)) / (cc.P(4) * x * x + cc.P(5) * x + cc.P(6));
}

// A division by zero gives no value, not 0.
double ConvertTextFormula(const CCCBlock& cc, double x) {
  // A constant formula ignores x and skips the evaluator, using the number SetFormula parsed.
  if (cc.formula_is_number_) return cc.formula_number_;
  double result = 0;
  return EvaluateTextFormula(cc.formula_.c_str(), &result, x) == kFormulaOk ? result : kNoValue;
}

double ConvertIdentity(const CCCBlock&, double x) { return x; }

// The position is the conversion type, so entries must keep the order of ConversionType, with
// nulls filling the unused numbers. Text types map to the identity because their result here is
// still the raw number.
const std::array<ConversionFunction, 13> ConversionFunctions = {nullptr,
                                                                ConvertTableInterpolated,
                                                                ConvertTableStep,
                                                                nullptr,
                                                                nullptr,
                                                                nullptr,
                                                                ConvertPolynomial,
                                                                ConvertExponential,
                                                                ConvertLogarithmic,
                                                                ConvertRational,
                                                                ConvertTextFormula,
                                                                ConvertIdentity,
                                                                ConvertIdentity};

}  // namespace tarvex::mdf3
