#pragma once
// What the independent readers of tests/app/data/read_export.py (Python's csv module, scipy,
// the journeys' I-File reader) find in an export or a recording: one line a record.
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/build_paths.h"

namespace kordal::testing {

// The reader's lines for `path` read in `mode` (csv, mat, ifile, atimat); one line naming the
// failure when the reader failed.
inline std::vector<std::string> ReadExportBack(const std::string& mode, const std::string& path) {
  const std::string script = std::string(KORDAL_SOURCE_DIR) + "/tests/app/data/read_export.py";
  std::string output;
  std::FILE* pipe = popen(("/usr/bin/python3 " + script + " " + mode + " " + path + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return {"cannot run " + script};
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
  if (pclose(pipe) != 0) return {"read_export.py failed: " + output};
  std::vector<std::string> lines;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace kordal::testing
