#include "dialogs/select_channels/statistics_channels.h"

#include <cstring>
#include <utility>
#include <vector>

#include "analysis/abscissa.h"
#include "analysis/analysis_types.h"

namespace kordal::dialogs {

namespace {

constexpr int32_t kFirstCrankAngleCode = 81;
constexpr int32_t kLastCrankAngleCode = 85;
constexpr int32_t kLastRawCycleCode = 70;  // a raw channel's codes above are named like the mean
constexpr int32_t kCycleSumAsCycle = 101;  // the cycle sum's "Add Sum", named as the cycle sum
constexpr size_t kNameLength = 63;
constexpr size_t kDescriptionLength = 255;
constexpr size_t kUnitsLength = 9;
constexpr size_t kStatisticNameLength = 5;
constexpr int32_t kPercentUnits = 2;

constexpr int kSum = 1, kMean = 2, kStdDev = 5, kCoV = 6, kLNV = 7, kSkewness = 8, kKurtosis = 9, kRange = 10;

// The statistic names table's entry of each statistic number: the table lists minimum before
// maximum and kurtosis before skewness, the numbers the other way round.
constexpr int kNameOfNumber[] = {-1, 0, 1, 3, 2, 4, 5, 6, 8, 7, 9};
constexpr const char* kWordOfNumber[] = {"",    "Sum", "Mean",     "Maximum",  "Minimum", "Std Dev",
                                         "CoV", "LNV", "Skewness", "Kurtosis", "Range"};

// The single items of the cylinder, cycle and cycle-sum menus, in id order: Mean, Minimum,
// Maximum, Std Dev, CoV, LNV, Kurtosis, Skewness, Range.
constexpr int32_t kSingleItemNumbers[] = {2, 4, 3, 5, 6, 7, 9, 8, 10};
// The engine menu's single items, in id order, with the cylinder-mean variants in group 3.
constexpr int32_t kEngineItemCodes[] = {42, 44, 43, 45, 65, 46, 66, 47, 49, 69, 48, 68, 50};
// The crank-angle menu's single items: Sum, Mean, Minimum, Maximum, Std Dev.
constexpr int32_t kCrankAngleItemNumbers[] = {1, 2, 4, 3, 5};

constexpr int32_t kAllCylinderStats[] = {2, 4, 3, 10, 5, 6, 7, 9, 8};
constexpr int32_t kAllEngineStats[] = {42, 44, 43, 50, 45, 65, 46, 66, 47, 49, 69, 48, 68};
constexpr int32_t kAllCycleStats[] = {21, 22, 24, 23, 30, 25, 26, 27, 29, 28};
constexpr int32_t kAllCycleSumStats[] = {102, 104, 103, 105, 106, 107, 109, 108, 110};
constexpr int32_t kAllCrankAngleStats[] = {81, 82, 84, 83, 85};
constexpr int32_t kCycleSumAddSum[] = {21};

// One menu's single items: ids from `first_id` on, each adding `base` + its number.
struct SingleItems {
  int first_id;
  int32_t base;
  std::span<const int32_t> numbers;
};
constexpr SingleItems kSingleItems[] = {
    {240, 0, kSingleItemNumbers},   {250, 0, kEngineItemCodes},        {264, 20, kSingleItemNumbers},
    {275, 100, kSingleItemNumbers}, {285, 80, kCrankAngleItemNumbers},
};

wxString Text(const char* text) { return wxString::FromUTF8(text ? text : ""); }

// The names and descriptions a statistic is composed from, and the units it may take.
struct Composition {
  wxString entry_name;
  wxString entry_description;
  wxString type_name;  // the analysis type's, or the entry's own for a raw channel
  wxString type_description;
  wxString units;           // the entry's
  wxString relative_units;  // of CoV and LNV
  const char* const* statistic_names;
};

// At most five bytes of a name, never ending inside a character.
wxString StatisticName(const char* const* names, int number) {
  if (!names || number < 1 || number > kRange || !names[kNameOfNumber[number]]) return wxString();
  const char* name = names[kNameOfNumber[number]];
  for (size_t length = strnlen(name, kStatisticNameLength); length > 0; --length) {
    const wxString text = wxString::FromUTF8(name, length);
    if (!text.empty()) return text;
  }
  return wxString();
}

StatisticTexts Texts(const wxString& name, const wxString& description, const wxString& units) {
  return {name.Left(kNameLength), description.Left(kDescriptionLength), units.Left(kUnitsLength)};
}

wxString Described(const wxString& description, const wxString& label) {
  return wxString::Format("%s (%s)", description, label);
}

StatisticTexts LikeTheMean(const Composition& c) {
  return Texts(c.entry_name + StatisticName(c.statistic_names, kMean), Described(c.entry_description, "Mean"), c.units);
}

wxString UnitsOfNumber(const Composition& c, int number) {
  if (number == kCoV || number == kLNV) return c.relative_units;
  if (number == kSkewness || number == kKurtosis) return "-";
  return c.units;
}

// The engine statistics over a mean: the standard deviation, CoV, skewness and kurtosis.
bool IsOverAMean(int number) {
  return number == kStdDev || number == kCoV || number == kSkewness || number == kKurtosis;
}

// Codes of the cylinder, cycle, engine and cycle-sum groups on a per-cycle entry.
StatisticTexts CycleTexts(const Composition& c, int32_t code) {
  const int32_t group = code / 20;
  const int number = code % 20;
  if (number < kSum || number > kRange || group > 5 || group == 4) return LikeTheMean(c);
  const wxString word = kWordOfNumber[number];
  const wxString suffix = StatisticName(c.statistic_names, number);
  const wxString units = UnitsOfNumber(c, number);
  switch (group) {
    case 0: return Texts(c.entry_name + suffix, Described(c.entry_description, word), units);
    case 1: return Texts(c.type_name + "C" + suffix, Described(c.type_description, "Cycle " + word), units);
    case 2:
    case 3: {
      if (!IsOverAMean(number))
        return Texts(c.type_name + suffix, Described(c.type_description, "Engine " + word), units);
      const bool engine_mean = group == 2;
      const wxString label = "Engine " + word + (engine_mean ? ", Engine Mean" : ", Cylinder Mean");
      return Texts(c.type_name + (engine_mean ? "EM" : "CM") + suffix, Described(c.type_description, label), units);
    }
    default: break;
  }
  if (code == kCycleSumAsCycle)
    return Texts(c.type_name + "C" + suffix, Described(c.type_description, "Cycle Sum"), units);
  const wxString sum = StatisticName(c.statistic_names, kSum);
  return Texts(c.type_name + "C" + sum + suffix, Described(c.type_description, "Cycle Sum " + word), units);
}

// Codes 81 to 85 on a crank-angle entry; StatisticFitsEntry let no other code through.
StatisticTexts CrankAngleTexts(const Composition& c, int32_t code) {
  const int number = code - kFirstCrankAngleCode + 1;
  return Texts(c.type_name + StatisticName(c.statistic_names, number),
               Described(c.type_description, kWordOfNumber[number]), c.units);
}

// The registry's texts for an analysis result, the entry's own for the other kinds; false
// for a result of a type the registry does not hold.
bool TakeTypeTexts(const AvailableChannel& entry, Composition& c) {
  if (entry.data_source_type != PLOT_ANALYSIS) {
    c.type_name = c.entry_name;
    c.type_description = c.entry_description;
    return true;
  }
  if (entry.index >= Number_Of_Analysis_Types()) return false;
  c.type_name = Text(Get_Analysis_Type_Short_Name(entry.index));
  c.type_description = Text(Get_Analysis_Type_Description(entry.index));
  return true;
}

std::optional<StatisticTexts> Compose(const AvailableChannel& entry, int32_t code, const Composition& c) {
  const uint32_t type = entry.data_source_type;
  if (entry.abscissa == ABSCISSA_CRANKANGLE && (type == PLOT_ANALYSIS || type == PLOT_DATA || type == PLOT_ABSCISSA))
    return CrankAngleTexts(c, code);
  if (entry.abscissa == ABSCISSA_CYCLE && type == PLOT_ANALYSIS) return CycleTexts(c, code);
  if (entry.abscissa == ABSCISSA_CYCLE && type == PLOT_DATA)
    return code <= kLastRawCycleCode ? CycleTexts(c, code) : LikeTheMean(c);
  return std::nullopt;
}

}  // namespace

std::span<const int32_t> StatisticCodesOfCommand(int id) {
  switch (id) {
    case 239: return kAllCylinderStats;
    case 249: return kAllEngineStats;
    case 263: return kAllCycleStats;
    case 273: return kCycleSumAddSum;
    case 274: return kAllCycleSumStats;
    case 284: return kAllCrankAngleStats;
    default: break;
  }
  // A single item's code lives in a static table so that a span of one can point at it.
  static const auto single_codes = [] {
    std::vector<std::pair<int, int32_t>> codes;
    for (const SingleItems& menu : kSingleItems)
      for (size_t n = 0; n < menu.numbers.size(); ++n)
        codes.emplace_back(menu.first_id + static_cast<int>(n), menu.base + menu.numbers[n]);
    return codes;
  }();
  for (const auto& [item, code] : single_codes)
    if (item == id) return {&code, 1};
  return {};
}

bool StatisticsAllowed(int mode, size_t selected_rows) {
  if ((mode & kModeSingleChannel) && selected_rows > 0) return false;
  return (mode & kModeNoStatistics) == 0;
}

bool StatisticFitsEntry(int32_t code, uint32_t abscissa) {
  const bool crank_angle_code = code >= kFirstCrankAngleCode && code <= kLastCrankAngleCode;
  return crank_angle_code == (abscissa == ABSCISSA_CRANKANGLE);
}

std::optional<StatisticTexts> StatisticTextsFor(const AvailableChannel& entry, int32_t code,
                                                const char* const* statistic_names, int32_t statistics_units) {
  if (!StatisticFitsEntry(code, entry.abscissa)) return std::nullopt;
  Composition c;
  c.entry_name = entry.name;
  c.entry_description = entry.description;
  c.units = AsciiText(entry.units, kUnitsLength);
  c.relative_units = statistics_units == kPercentUnits ? "%" : "-";
  c.statistic_names = statistic_names;
  if (TakeTypeTexts(entry, c))
    if (std::optional<StatisticTexts> texts = Compose(entry, code, c)) return texts;
  return Texts("UNKNOWN", "Invalid Channel", c.units);
}

wxString StatisticSourceColumn(const DataSource* source) {
  return source ? AsciiText(wxString::FromUTF8(source->display_name), kNameLength) : wxString();
}

wxString AsciiText(const wxString& text, size_t length) {
  wxString ascii;
  for (wxUniChar character : text.Left(length)) ascii += character.IsAscii() ? character : wxUniChar('_');
  return ascii;
}

}  // namespace kordal::dialogs
