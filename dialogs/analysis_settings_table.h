#pragma once
// The "Configure Analysis" grid without a window: one table of rows (categories and
// properties in the order the grid shows them, each property with its internal name, shown
// label, kind, field, units, limits and choice list), the values a property shows and stores
// back, and the four built-in default sets of "Reset Settings".
//
// The dialog (dialogs/configure_analysis_dlg.h) builds its grid from these rows and reads the
// grid back through the same rows, so both sides take one name and one code per property.
// Internal names are a contract with the read-back and are never translated. Every property
// shows a field of the AnalysisSettings, except the volume-calculation method, which lives in
// the engine record; the three motored-pressure properties share one word of bits. A scaled
// value is scaled in double precision, so that a value read back unedited is the field's own.
// Plain functions of their arguments, on any thread; none fails.
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "util/number_fields.h"

struct AnalysisSettings;
struct EngineData;

namespace kordal::dialogs {

struct SettingChoice {
  const char* label;  // shown, UTF-8
  int32_t value;      // the code stored in the field
  bool translated = true;
  bool needsCustomVolume = false;  // offered only when the engine holds a custom volume table
};

enum class SettingKind { kCategory, kFloat, kChoice, kInt, kUInt, kFlag };
enum class SettingLimits { kNone, kFixed, kCrankAngle };

// The engine record's volume-calculation method, the one field outside AnalysisSettings.
struct EngineVolumeField {};

// One bit of a word of bits that several properties show between them: a choice shows the
// word masked with the bit (its codes are 0 and the bit), a flag whether the bit is set.
// Storing one clears the word's bits outside `shown`, which the grid does not show.
struct SettingBit {
  uint32_t AnalysisSettings::*word;
  uint32_t bit;
  uint32_t shown;  // every bit the word's properties show
};

// Where a property's value lives; empty for a category.
using SettingField =
    std::variant<std::monostate, float AnalysisSettings::*, int32_t AnalysisSettings::*, uint32_t AnalysisSettings::*,
                 uint8_t AnalysisSettings::*, EngineVolumeField, SettingBit>;

struct SettingRow {
  const char* name;   // internal name; a category's is its (untranslated) label
  const char* label;  // shown label, UTF-8
  SettingKind kind;
  SettingField field;
  const char* units = nullptr;  // the grid's third column, translated when shown
  SettingLimits limits = SettingLimits::kNone;
  double minimum = 0;  // for kFixed
  double maximum = 0;
  std::span<const SettingChoice> choices = {};
  bool translatedLabel = true;
  double scale = 1;   // grid value = field x scale
  bool spin = false;  // edited in a spin control in steps of 1
};

// A grid value into an integer field: in range, and 0 for a value that is no number.
template <class T>
T Saturated(double value) {
  if (std::isnan(value)) return 0;
  if (value <= static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
  if (value >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
  return static_cast<T>(value);
}

// The rows in the order appended: 22 categories with their properties, "Norvik Extras" last.
std::span<const SettingRow> AnalysisSettingRows();
// The row of that internal name; null when there is none.
const SettingRow* FindSettingRow(const std::string& name);

// The crank-angle limits for an engine of `strokes` strokes: -90 x strokes and +90 x strokes,
// taken in single precision as the grid has always had them.
struct SettingRange {
  double minimum;
  double maximum;
};
SettingRange CrankAngleLimits(uint32_t strokes);
// A property's minimum and maximum; {0, 0} for a row without limits.
SettingRange RowLimits(const SettingRow& row, uint32_t strokes);

// The grid's ranges, each a start and a finish property (internal names): the angle windows
// and the Wiebe fit's search ranges. The analysis refuses a window whose start lies after its
// finish on every cycle, and fits no Wiebe function over an upside-down search range, so OK
// refuses it first (util/gui/grid_ranges.h).
std::span<const kordal::util::RangePair> AnalysisSettingPairs();

// The value the grid shows for a property: a float field widened (times the row's scale), a
// code or count as it is, a flag as 0 or 1; 0 for a category.
double ShownValue(const SettingRow& row, const AnalysisSettings& settings, const EngineData& engine);
// Stores a grid value into the row's field: a float narrowed after division by the scale, a
// code or count as a 32-bit integer, a flag as 1 when not 0. Nothing for a category.
void StoreValue(const SettingRow& row, double value, AnalysisSettings* settings, EngineData* engine);
// Whether the engine holds a custom volume table: a length above 0 and both of its arrays.
bool HasCustomVolume(const EngineData& engine);
// The row's choices the grid lists for this engine, in the order shown.
std::vector<SettingChoice> OfferedChoices(const SettingRow& row, const EngineData& engine);
// Whether `offered` carries the shown value `code`: a code from elsewhere (a configuration
// script may set codes the dialog does not offer) is shown without a label and kept unless
// chosen.
bool ChoiceHasCode(std::span<const SettingChoice> offered, double code);

// ---- Reset Settings --------------------------------------------------------------------------

// The default sets in the order offered, each with its code: "Kordal" 1, "AVL" 2,
// "Tamsen Vobix1" 3, "Tamsen Vobix2" 4.
std::span<const SettingChoice> DefaultSets();
// The library's defaults for the settings (Initialise_AnalysisConfig), then the set's own
// changes and its volume-calculation method. A code other than 2, 3 or 4 is the set "Kordal".
void ApplyDefaultSet(int32_t code, AnalysisSettings* settings, EngineData* engine);

}  // namespace kordal::dialogs
