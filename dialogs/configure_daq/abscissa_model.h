#pragma once
// The Edit Abscissa dialog without its window: a crank-angle abscissa shown as up to three
// measurement ranges (From, To and a resolution the clock can deliver) and the ranges read
// back into the abscissa's blocks. dialogs/configure_daq/abscissa_dlg.h is the window.
//
// Angles are degrees of the data file's two-cycle theta table; starts and finishes are theta
// indices and resolutions theta steps. The resolution choice's item 0 is empty; item k names
// the k-th entry of the resolution list ("0.1 deg (3600 PPR)").
//
// Plain data and functions on the GUI thread; the abscissa and the data file are the caller's.
// The conversions log at LOG_DEBUG (analysis/abscissa.h); nothing here shows a window.
#include <cstdint>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "analysis/abscissa.h"
#include "analysis/filedata.h"
#include "util/number_fields.h"

namespace kordal::dialogs {

inline constexpr int kAbscissaRows = 3;

// The resolutions a clock of `pulses_per_revolution` delivers on the file's grid, largest
// first: every divisor of the pulses per revolution (not above the crank resolution).
std::vector<uint32_t> PulsesPerRevolutionList(uint32_t crank_resolution, uint32_t pulses_per_revolution);

// "360 / PPR" ("%0.6f", trailing zeros dropped) followed by " deg (%u PPR)", one per entry.
std::vector<std::string> ResolutionItems(const std::vector<uint32_t>& list);

// The choice index of a block resolution: the last list entry equal to crank resolution / r
// (integer division), counted from 1; -1 when none is, or without a list.
int ResolutionToChoice(const std::vector<uint32_t>& list, uint32_t crank_resolution, uint32_t resolution);
// The block resolution of a choice index: crank resolution / entry n; 0 for n below 1 or past
// the list.
uint32_t ChoiceToResolution(const std::vector<uint32_t>& list, uint32_t crank_resolution, int choice);

// An angle as the rows show it: "%0.4f" with trailing zeros dropped, never "-0.0".
std::string AngleText(float degrees);

struct AbscissaRow {
  std::string from, to;
  int choice = 0;  // -1: no selection (a resolution the list lacks)
};
using AbscissaRows = std::array<AbscissaRow, kAbscissaRows>;

// The rows of an abscissa: its measurement ranges (build_measurement_table), a range ending
// one step before the next one's start shown ending there, the last shown range ending at the
// table's end when it lies within one step of it; rows without a range empty. Ranges beyond
// the third are not shown.
AbscissaRows RowsOfAbscissa(const FileData& file, const Abscissa& abscissa, const std::vector<uint32_t>& list);

// What OK made of the rows.
enum class AbscissaResult {
  kConverted,    // the abscissa holds the new blocks
  kNoRange,      // "There must be at least one measurement range specified"; abscissa unchanged
  kNotConverted  // "Did not convert measurement blocks into valid measurement table"; abscissa restored
};

// The field of a From or To named `label`: an angle of the theta table from its start
// (-180 x strokes degrees) to the end of the cycle OK writes (+90 x strokes), as a float; with a
// block `resolution` (theta steps) only the angles on its steps from the table's start up to
// the cycle's last sample at that step (+90 x strokes less one step), an angle between two
// steps refused naming them and one past the last refused naming it: the blocks would move
// either onto a step.
kordal::util::NumberField AngleField(const FileData& file, const std::string& label, uint32_t resolution = 0);

// Which control of a row a refusal goes back to.
enum class AbscissaControl { kFrom, kTo, kResolution };

// A row's range as OK reads it: its angles and its block resolution (theta steps).
struct AbscissaRange {
  float from = 0;
  float to = 0;
  uint32_t resolution = 0;
};

struct AbscissaReading {
  std::array<std::optional<AbscissaRange>, kAbscissaRows> ranges;  // none: an empty row
  // The first refusal, row by row: its row and control, and the text to show.
  struct Refusal {
    int row = 0;
    AbscissaControl control = AbscissaControl::kFrom;
    std::string text;
  };
  std::optional<Refusal> refused;  // when set, `ranges` is not to be used
};

// Reads the rows as OK does. A row with neither a From nor a To is empty: it holds no range.
// Any other row needs both angles, each read as AngleField holds it in the user's locale, and
// a resolution; the first that is not so is refused, naming the field and the text ("To:
// \"abc\" is not a number.", "To: \"\" is not a number." beside a From, "To: \"720\" is not
// between -720 and 359." and "To: \"358.5\" lies between the steps 358 and 359." at a
// resolution of 1 deg, "From: \"100\" is above To: \"-100\".", "Resolution (deg): no resolution
// is chosen for the range from \"-100\" to \"100\"."). At the clock's finest step a From one
// step after the cycle's first sample and a To one step before its last are refused naming the
// angles a range may start or end at there: the blocks would move either onto that sample.
AbscissaReading ReadAbscissaRows(const FileData& file, const AbscissaRows& rows, const std::vector<uint32_t>& list,
                                 const kordal::util::TranslateText& translate);

// Rewrites the abscissa's blocks from the ranges read (none refused) with round_abscissa_blocks
// on the cycle that ends at +90 x strokes degrees; the minimum step is crank resolution / pulses
// per revolution. kNoRange (abscissa untouched) without a range; on kNotConverted the abscissa
// holds the blocks it had before.
AbscissaResult ApplyRanges(const FileData& file, const AbscissaReading& reading, uint32_t minimum_step,
                           Abscissa* abscissa);

}  // namespace kordal::dialogs
