// Runs the canmatrix reader (tests/can/data/canmatrix_check.py) on a DBC file the test wrote,
// so that the CAN tests compare with a DBC reader and decoder that is not ours.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/build_paths.h"

namespace kordal::test {

// The lines the checker prints for `arguments` ("list DBC" or "decode DBC FRAMES"); a test
// failure when it does not end with status 0.
inline std::vector<std::string> RunCanmatrix(const std::string& arguments) {
  const std::string command =
      "/usr/bin/python3 " + std::string(KORDAL_SOURCE_DIR) + "/tests/can/data/canmatrix_check.py " + arguments;
  std::vector<std::string> lines;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "cannot run " << command;
    return lines;
  }
  std::string output;
  char buffer[4096];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, got);
  EXPECT_EQ(pclose(pipe), 0) << command;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

inline void WriteTextFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

}  // namespace kordal::test
