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

// A number of a row's text (the whole text read); nullopt for an empty or unreadable text.
using ParseAngle = std::optional<double> (*)(const std::string& text);

// The first From or To that holds a text the user's locale cannot read as a number, row by row:
// its row, whether it is the To, and the refusal naming the field and the text
// (kordal::util::NumberFieldRefusal); none when every text is empty or reads.
struct UnreadableAngle {
  int row = 0;
  bool to = false;
  std::string refusal;
};
std::optional<UnreadableAngle> FirstUnreadableAngle(const AbscissaRows& rows,
                                                    const kordal::util::TranslateText& translate);

// Reads the rows (a row counts only with a From, a To and a resolution) and rewrites the
// abscissa's blocks with round_abscissa_blocks on the cycle that ends at +90 x strokes
// degrees; the minimum step is crank resolution / pulses per revolution. On kNotConverted the
// abscissa holds the blocks it had before.
AbscissaResult ApplyRows(const FileData& file, const AbscissaRows& rows, const std::vector<uint32_t>& list,
                         uint32_t minimum_step, ParseAngle parse, Abscissa* abscissa);

}  // namespace kordal::dialogs
