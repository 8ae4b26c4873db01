#pragma once
// Statistics channels of the Select Channels dialog without its window: the statistic codes
// each statistics-menu command requests, when a request adds nothing, the texts a statistic
// of an available entry is named with, and its row's source text. The dialog appends the
// plot with AppendPlotFor (available_channels.h), carrying the code.
//
// A statistic code is statistic group x 20 + statistic number (numbers 1 sum, 2 mean,
// 3 maximum, 4 minimum, 5 std dev, 6 CoV, 7 LNV, 8 skewness, 9 kurtosis, 10 range; groups 0
// cylinder, 1 cycle, 2 engine over the engine mean, 3 engine over the cylinder mean, 4 crank
// angle, 5 cycle sum). Project files store it, so the values are part of their format.
//
// Reads the analysis-type registry as it is; plain functions, GUI thread, no failure paths.
#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "dialogs/select_channels/select_channels_model.h"

namespace kordal::dialogs {

// The statistic codes a statistics-menu command (239 to 289) requests, in the order it adds
// them: one for a single item, several for an "Add All Stats" item; none for another id.
std::span<const int32_t> StatisticCodesOfCommand(int id);

// Whether a statistic may be added at all: never with the no-statistics bit (16) of the mode
// word, nor in a single-channel dialog (bit 8) whose selected list already has a row.
bool StatisticsAllowed(int mode, size_t selected_rows);

// Whether a code fits an entry of that abscissa kind: the crank-angle codes (81 to 85) only
// an entry based on crank angle, every other code only an entry that is not. The realtime
// side cannot resolve any other pairing for its source, so such a request adds nothing.
bool StatisticFitsEntry(int32_t code, uint32_t abscissa);

// The texts of a statistic's row and Y axis.
struct StatisticTexts {
  wxString name;         // the short name, at most 63 characters
  wxString description;  // at most 255 characters
  wxString units;        // at most 9 characters
};

// Names statistic `code` of `entry`. `statistic_names` are the eleven short names (Sum, Mean,
// Minimum, Maximum, Std Dev, CoV, LNV, Kurtosis, Skewness, Range, Diff), each read to at most
// five characters whether or not it ends there; `statistics_units` 2 puts CoV and LNV in "%",
// anything else (0 without a main window) in "-". The entry's units enter reduced to ASCII.
// An entry the rules do not cover is named "UNKNOWN", "Invalid Channel". Nullopt when the
// code does not fit the entry (StatisticFitsEntry).
std::optional<StatisticTexts> StatisticTextsFor(const AvailableChannel& entry, int32_t code,
                                                const char* const* statistic_names, int32_t statistics_units);

// The "Source" column of a statistic's row: the source's display name reduced to ASCII and
// cut to 63 characters; empty without a source.
wxString StatisticSourceColumn(const DataSource* source);

// `text` with every character outside ASCII replaced by "_", cut to `length` characters.
wxString AsciiText(const wxString& text, size_t length);

}  // namespace kordal::dialogs
