#pragma once
// A raw-data CSV file in the fixed single-cylinder layout, small enough for a unit test: three
// crank-angle blocks of 7200 lines (a title line, an empty line, the line of cycle numbers,
// then the angle and one column per cycle, then an empty line), the cycle-data table of 1000
// lines and the cycle-based analysis, whose 25th column (zero-based 24) holds the speed. The
// blocks hold kCycles cycles; the line numbers are those of a file of 1000 cycles.
#include <string>

namespace raw_csv {

inline constexpr int kCycles = 3;
inline float Raw(int channel, int cycle, int s) { return float(channel * 10 + cycle) + float(s % 100) * 0.25f; }
inline float Speed(int cycle) { return 1500.0f + float(cycle); }

// `analysis_lines`: how many lines follow the analysis table's units line (line 22617).
inline std::string RawFileText(int analysis_lines) {
  std::string text;
  for (int channel = 0; channel < 3; ++channel) {
    text += "Channel C" + std::to_string(channel) + "\n\n";
    for (int c = 0; c < kCycles; ++c) text += "," + std::to_string(c + 1);
    text += "\n";
    for (int s = 0; s < 7200; ++s) {
      text += std::to_string(-360.0 + 0.1 * s);
      for (int c = 0; c < kCycles; ++c) text += "," + std::to_string(Raw(channel, c, s));
      text += "\n";
    }
    text += "\n";
  }
  text += "Cycle,SPEED\n-,rpm\n";
  for (int c = 0; c < 1000; ++c) text += std::to_string(c + 1) + ",0\n";
  text += "Cycle based analysis for channel C0\n";
  for (int k = 0; k < 26; ++k) text += k ? ",R" + std::to_string(k) : std::string("Cycle");
  text += "\n";
  for (int k = 0; k < 26; ++k) text += k ? ",-" : "-";
  text += "\n";
  for (int c = 0; c < analysis_lines; ++c) {
    text += std::to_string(c + 1);
    for (int k = 1; k < 26; ++k) text += "," + std::to_string(k == 24 ? Speed(c) : float(k));
    text += "\n";
  }
  return text;
}

}  // namespace raw_csv
