#pragma once
// The texts of a diagram's read-out box: the number formats of each axis, the labels of the
// read-out lines, the statistic suffixes and the value texts with their dashes. The layout
// pass makes the formats into each axis layout and sizes the box by measuring the texts made
// here; the drawing prints the very same texts, so that the box always fits what it shows.
//
// Plain functions without a window or a lock: callable from the GUI thread and from the
// renderer thread alike. Nothing here fails: a missing value prints "-", a missing data
// source "Unknown", and an unknown label choice falls back to the axis name.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

struct PlotAxis;

namespace kordal::plot {

// The number conversion of one axis' read-out: a fixed number of decimals, or the "%-0.1f"
// form that axes of very small magnitude use.
struct ReadoutDigits {
  int decimals = 0;
  bool left_flag = false;
  friend bool operator==(const ReadoutDigits&, const ReadoutDigits&) = default;
};

// Decimals for a magnitude m: "%-0.1f" below -6, -m below 0, 4 - m up to 4, 0 above.
ReadoutDigits ReadoutDigitsForMagnitude(int32_t magnitude);
// The x axis of the first plot: 0 decimals on the cycle abscissa, 3 on the calculated
// crank-angle abscissa, else by its magnitude. Null gives 0 decimals.
ReadoutDigits XReadoutDigits(const PlotAxis* x);
// A y axis: by its magnitude on a logarithmic axis, otherwise by m - 1 (m < 0) or m + 1
// (m >= 0), one decimal more than its tick labels. Null gives 0 decimals.
ReadoutDigits YReadoutDigits(const PlotAxis* y);

// The number conversion alone, for example "%0.2f" or "%-0.1f".
std::string NumberConversion(ReadoutDigits digits);

// The three read-out formats of an axis layout: [0] the full line, [1] twin cursors when
// cursor 1 has no value, [2] twin cursors when cursor 2 has no value. They take the label,
// one to three numbers and the units. Without cursors all three are "%s".
struct ReadoutFormats {
  std::array<std::string, 3> format;
};
ReadoutFormats MakeReadoutFormats(ReadoutDigits digits, int cursor_mode, bool difference_column);

// The lines of the box: a plot's own line and its statistic lines.
enum class ReadoutLine { kOwn, kSum, kStdDev, kMaximum, kMinimum, kMean, kDifference };

// The eleven statistic suffixes of the acquisition set-up, in its order.
enum StatisticSuffixIndex : int {
  kSuffixSum = 0,
  kSuffixMean,
  kSuffixMinimum,
  kSuffixMaximum,
  kSuffixStdDev,
  kSuffixCoV,
  kSuffixLNV,
  kSuffixKurtosis,
  kSuffixSkewness,
  kSuffixRange,
  kSuffixDifference,
  kSuffixCount
};
using StatisticSuffixTable = char[kSuffixCount][6];

// The fixed word of a suffix ("SUM", "AVG", ..., "DIFF"); "" out of range.
const char* DefaultStatisticSuffix(int index);
// The suffix of a read-out line: "" for the own line, else the table's text (up to five
// characters, read no further than its six bytes), or the fixed word without a table.
std::string ReadoutSuffix(const StatisticSuffixTable* table, ReadoutLine line);

// Translation of the few fixed words of the labels ("Unknown", "Cycle -", "Cycle %u",
// "Unknown:%s"). The program installs the widget library's catalogue lookup once at start,
// before any diagram draws; until then (and in tests) the words stay as they are.
using ReadoutTranslator = std::string (*)(const char* text);
void SetReadoutTranslator(ReadoutTranslator translator);

// What the label of one read-out line is made of.
struct ReadoutLabelInputs {
  std::string_view axis_name;         // the y axis' name
  std::string_view suffix;            // "" for the own line
  std::string_view plot_label;        // the plot's label string
  const char* source_name = nullptr;  // the data source's display name; null without a source
  std::string_view channel_name;      // the y axis' 64-character channel name
  bool analysis_result = false;       // the y axis is an analysis result
  bool crank_angle = false;           // the plot's x axis has the crank-angle abscissa
  bool no_data = false;               // the shown cycle lies beyond the plot's data
  uint32_t cycle_number = 0;          // the number label 4 shows (the shown cycle + 1, ...)
};
// The label by the diagram's label choice: 1 (and any unknown choice) name and suffix, 2 the
// plot's label, 3 the source's name, 4 the cycle number on crank-angle plots, 5 source and
// name, 6 channel and name for analysis results.
std::string ReadoutLabel(int legend_label, const ReadoutLabelInputs& in);

// The values at the cursors of one read-out line. An index of -1 means that cursor has no
// sample; `has_data` false means the line has no data at all.
struct ReadoutValues {
  bool has_data = false;
  int32_t index1 = -1;
  int32_t index2 = -1;
  double value1 = 0.0;
  double value2 = 0.0;
};
// The text of one line: the label alone without cursors; otherwise the label, the values at
// the cursors (and their difference with the difference column) and the units, a "-" for
// each value that is missing. `formats` are those of the plot's y-axis layout.
std::string ReadoutValueText(const ReadoutFormats& formats, int cursor_mode, bool difference_column,
                             const std::string& label, const ReadoutValues& values, const std::string& units);
// The header line of the x axis; empty without cursors.
std::string ReadoutHeaderText(const ReadoutFormats& x_formats, int cursor_mode, bool difference_column,
                              const std::string& name, double cursor1, double cursor2, const std::string& units);

}  // namespace kordal::plot
