#pragma once
// Reads a file of the big-file benchmark's writer (mdf4_big_writer.py) through tarvex.h alone
// and checks every value of every channel against the writer's FILE.sums: shared by the
// benchmark, which checks before it times, and by the test that the writer's files read.
#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tarvex.h"

namespace tarvex_big_file {

class Reader {
 public:
  Reader() : h_(TvxInitDll()) {}
  ~Reader() { TvxExitDll(h_); }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;
  bool Open(const std::string& path) {
    const std::u16string wide(path.begin(), path.end());
    return TvxOpenMDF4(h_, wide.c_str()) == 1;
  }
  TvxHandle get() const { return h_; }

 private:
  TvxHandle h_;
};

// Signal -1 is the time signal. Called with every signal's values, in order.
using ValueSink = void (*)(int group, int signal, const std::vector<double>& values, void* context);

// Every value of the time signal and of each signal of the group; false when one is missing.
inline bool ReadGroupValues(TvxHandle h, int g, std::vector<double>& values, ValueSink sink, void* context) {
  if (TvxLoadGroup(h, g) != 1) return false;
  const int64_t n = TvxGetNSamples(h);
  if (n <= 0 || n > INT32_MAX) return false;
  values.resize(static_cast<size_t>(n));
  const int last = static_cast<int>(n - 1);
  for (int s = -1; s < TvxGetNSignals(h); ++s) {
    const char16_t* name = s < 0 ? TvxLoadTimeSignal(h) : TvxLoadSignal(h, s);
    if (!name || TvxGetDataEx(h, s < 0 ? 1 : 0, 0, last, values.data()) != n) return false;
    if (sink) sink(g, s, values, context);
  }
  return true;
}

inline bool ReadValues(TvxHandle h, const std::vector<int>& groups, std::vector<double>& values,
                       ValueSink sink = nullptr, void* context = nullptr) {
  for (int g : groups)
    if (!ReadGroupValues(h, g, values, sink, context)) return false;
  return true;
}

inline std::vector<int> AllGroups(TvxHandle h) {
  std::vector<int> groups;
  for (int g = 0; g < TvxGetNGroups(h); ++g) groups.push_back(g);
  return groups;
}

struct ChannelSum {
  double sum = 0;
  double magnitude = 0;  // the sum of the values' magnitudes, for the rounding allowed
  int64_t count = 0;
};
using Sums = std::map<std::pair<int, int>, ChannelSum>;

inline void AddToSums(int group, int signal, const std::vector<double>& values, void* context) {
  ChannelSum& s = (*static_cast<Sums*>(context))[{group, signal}];
  for (double v : values) {
    s.sum += v;
    s.magnitude += std::fabs(v);
  }
  s.count += static_cast<int64_t>(values.size());
}

// The first channel whose values do not add up to the writer's sum, or an empty text.
inline std::string CompareWithWriterSums(const Sums& read, const std::string& sums_path) {
  std::ifstream in(sums_path);
  std::string line;
  size_t channels = 0;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    int group = 0, signal = 0;
    double sum = 0;
    int64_t count = 0;
    if (!(fields >> group >> signal >> sum >> count)) continue;
    ++channels;
    const auto found = read.find({group, signal});
    if (found == read.end()) return "channel " + line + " was not read";
    const ChannelSum& ours = found->second;
    if (ours.count != count || std::fabs(ours.sum - sum) > 1e-9 * ours.magnitude + 1e-9)
      return "channel " + std::to_string(group) + "/" + std::to_string(signal) + ": sum " + std::to_string(ours.sum) +
             " of " + std::to_string(ours.count) + " values, the writer's " + line;
  }
  return channels == read.size() ? std::string() : "the file has channels the writer did not list";
}

inline std::string CheckValues(const std::string& path) {
  Reader reader;
  if (!reader.Open(path)) return "cannot open " + path;
  Sums sums;
  std::vector<double> values;
  if (!ReadValues(reader.get(), AllGroups(reader.get()), values, AddToSums, &sums)) return "a signal could not be read";
  return CompareWithWriterSums(sums, path + ".sums");
}

}  // namespace tarvex_big_file
