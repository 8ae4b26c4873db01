#pragma once
// The text of Copy Data: what a diagram plots, as tab-separated rows for a spreadsheet.
// Two header lines (names, units) come first, then one row per point or cycle: the x value
// of the first usable plot, then each usable plot's value, its further cycles and the
// statistics it shows. A usable plot has x and y axes of one abscissa kind; others take no
// part. Line ends are "\n"; white space at the end of the whole text is removed; at most
// kCopiedRowLimit data rows are written.
//
// Threads: the GUI thread; the plot list is read as it stands, without the plot mutex, so
// the values of a live diagram may change while the text is built. Every read is bounded
// by the values the axis holds: cells past them are empty.
//
// Failures: an empty plot list gives no text (the clipboard is left alone). When no plot
// is usable or the first usable plot's x axis holds no values, the report "Couldn't find
// an x axis or any y data to copy" goes out at LOG_NOTICE and the text keeps its header
// lines (empty without a usable plot).
#include <cstdint>
#include <optional>
#include <string>

#include "plot/plot_state.h"

namespace kordal::plot {

inline constexpr uint32_t kCopiedRowLimit = 0xFFFFE;

// The separators of the numbers in the text: the user's locale's in the program.
struct NumberSeparators {
  std::string decimal = ".";
  std::string thousands;  // empty: no grouping
};

// The separators of the current locale, as the widget library's number formatter has them.
NumberSeparators LocaleSeparators();

// A number with `precision` decimals and its integer digits grouped by three. Values that
// are not finite are written as the C library writes them.
std::string FormatGrouped(double value, int precision, const NumberSeparators& separators);

// The cycle whose values crank-angle and frequency plots copy: the newest analysed cycle
// while an acquisition runs (0 before the first), else the diagram's cycle.
uint32_t CopiedCycle(const PlotState& state);

// The statistic column suffixes: the acquisition's names when the diagram has one, else
// the fixed words "AVG", "MIN", "MAX", "SUM" and "SD".
struct StatisticSuffixes {
  std::string mean = "AVG";
  std::string minimum = "MIN";
  std::string maximum = "MAX";
  std::string sum = "SUM";
  std::string std_dev = "SD";
};
StatisticSuffixes DiagramSuffixes(const PlotState& state);

// The whole text for the diagram's plots at cycle `cycle`; nothing for an empty list.
std::optional<std::string> BuildCopiedData(const PlotState& state, uint32_t cycle, const StatisticSuffixes& suffixes,
                                           const NumberSeparators& separators);

}  // namespace kordal::plot
