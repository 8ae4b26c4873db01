#pragma once
// The "Advanced Config" grid without a window: one table of rows (nine categories and their
// 45 properties in the order the grid shows them, each with its internal name, shown label,
// kind, DAQStructure field, units, limits and choice list), the values a property shows and
// stores back, and the two lists the dialog computes for itself: the acquisition rates (every
// divisor of the pulses per cycle from 1 to twice the cylinder count) and the "Engine Speed"
// entries (the source data, the maximum speed, one speed per millisecond a segment lasts, and
// the live data file's per-cycle channels).
//
// The dialog (dialogs/advanced_daq_config_dlg.h) builds its grid from these rows and reads it
// back through the same rows. Internal names are never translated. Nothing is written to the
// DAQStructure but by the Store functions, which the dialog calls on OK only. GUI thread
// (the opener keeps the acquisition offline); none of the functions fails.
#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "dialogs/analysis_settings_table.h"
#include "util/number_fields.h"

struct DAQPersistent;
struct DAQStructure;

namespace kordal::dialogs {

// kRate and kSpeed are the two choices whose entries are computed.
enum class AdvancedKind { kCategory, kFlag, kUInt, kInt, kFloat, kChoice, kRate, kSpeed };

using AdvancedField = std::variant<std::monostate, uint8_t DAQPersistent::*, uint16_t DAQPersistent::*,
                                   uint32_t DAQPersistent::*, int32_t DAQPersistent::*, float DAQPersistent::*>;

struct AdvancedRow {
  const char* name;   // internal name; a category's is its (untranslated) title
  const char* label;  // shown label, UTF-8
  AdvancedKind kind;
  AdvancedField field;
  const char* units = nullptr;  // the grid's third column
  bool limited = false;
  double minimum = 0;
  double maximum = 0;
  std::span<const SettingChoice> choices = {};
  bool translatedUnits = true;
  double scale = 1;  // grid value = field x scale
};

// The rows in the order appended: 9 categories, 45 properties.
std::span<const AdvancedRow> AdvancedSettingRows();
const AdvancedRow* FindAdvancedRow(const std::string& name);

// The grid's ranges of two rows (internal names), the minimum first: OK refuses one the user
// typed upside down (util/gui/grid_ranges.h).
std::span<const kordal::util::RangePair> AdvancedSettingPairs();

// The type a number row's grid value is stored in, as the reading of a typed value checks it: the
// field's type, a signed row over an unsigned word an int32, an int row over a float an int32.
kordal::util::NumberStorage AdvancedRowStorage(const AdvancedRow& row);

// The value the grid shows: floats widened (times the scale; an int row over a float field
// truncated), the timeout truncated to whole seconds, an int row over a 32-bit word read as
// signed, flags as 0 or 1. 0 for a category and the two computed choices.
double AdvancedShownValue(const AdvancedRow& row, const DAQStructure& daq);
// Stores a grid value into the row's field, with the rules of OK: "Timeout" only when above 0
// and changed from the value shown (the grid shows whole seconds, so a plain OK keeps 2.7 s),
// "AI Sleep Time" only when not negative, a missing-data policy as 1 for "Set Value to Zero" and
// 0 otherwise, floats narrowed after division by the scale, integers saturated. Nothing for a
// category or the computed choices (see StoreRate and StoreSpeed).
void StoreAdvancedValue(const AdvancedRow& row, double value, DAQStructure* daq);

// ---- Acquisition rates ----------------------------------------------------------------------

// Every i from 1 to 2 x cylinders, ascending, that divides resolution x strokes / 2. Every
// qualifying rate is kept, whatever their number.
std::vector<uint32_t> AcquisitionRates(const DAQStructure& daq);
// The degrees of one cycle per segment at `rate`, in single precision: 180 x strokes / rate.
float RateAngle(uint32_t rate, uint32_t strokes);
// The position of the daq's segments per cycle among `rates`; -1 when it is not listed.
int RateSelection(std::span<const uint32_t> rates, uint32_t segments);
// Stores the rate at `position` as the segments per cycle; nothing when it lies outside.
void StoreRate(std::span<const uint32_t> rates, long position, DAQStructure* daq);

// ---- Engine Speed ---------------------------------------------------------------------------

struct SpeedEntry {
  std::string label;  // UTF-8
  int32_t value;
  bool translated = false;
};

// The entries of "Engine Speed" for `segments` segments per cycle, and the speeds behind its
// speed entries (entry value v shows speeds[v - 1]).
struct EngineSpeedList {
  std::vector<SpeedEntry> entries;
  std::vector<uint32_t> speeds;
};

// Speeds: for i = 1, 2, ... the rpm at which one of the segments lasts i ms,
// 1000 / i / segments x (strokes / 2) x 60 + 0.5 in single precision, truncated; while the
// preceding step's speed is above 599, i is at most 100 and fewer than 100 speeds exist.
std::vector<uint32_t> EngineSpeeds(uint32_t segments, uint32_t strokes);
// "From Original Data" (-1), "Max RPM (0 ms)" (0), "%u RPM (%u ms)" per speed, then one entry
// per per-cycle channel of the live data file among the non-standard channels.
EngineSpeedList BuildEngineSpeedList(const DAQStructure& daq, uint32_t segments);
// The position of the speed entry nearest to `rpm` (the first of equally near ones); 0 ("From
// Original Data") when the list has no speeds.
int NearestSpeedPosition(const EngineSpeedList& list, uint32_t rpm);
// The position the stored speed source selects: the source data 0; a channel the last entry
// whose name, in ASCII ("_" for other characters), equals the stored name without regard to
// case, else 0; a fixed speed of 0 the maximum speed (1); else the nearest speed.
int InitialSpeedPosition(const EngineSpeedList& list, const DAQStructure& daq);
// Stores the chosen entry's value: -1 the source data, 0 the maximum speed, a speed entry its
// speed, a channel entry its name when the live data file still has that channel, else the
// source data. A value no entry carries stores nothing.
void StoreSpeed(const EngineSpeedList& list, long value, DAQStructure* daq);

// A UTF-8 text in ASCII: every other character as "_".
std::string AsciiName(const std::string& utf8);

}  // namespace kordal::dialogs
