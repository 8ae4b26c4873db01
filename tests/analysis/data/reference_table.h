#pragma once
// Reads a reference file of tests/analysis/data: one case a line, its name and then its values.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>
#include "tests/support/build_paths.h"

inline std::map<std::string, std::vector<double>> LoadReferenceTable(const std::string& file_name) {
  std::ifstream in((std::string(KORDAL_SOURCE_DIR) + "/tests/analysis/data/") + file_name);
  std::map<std::string, std::vector<double>> table;
  for (std::string text; std::getline(in, text);) {
    std::istringstream line(text);
    std::string name;
    if (line >> name) table[name].assign(std::istream_iterator<double>(line), std::istream_iterator<double>());
  }
  return table;
}

inline std::vector<float> AsFloats(const std::vector<double>& values) {
  return std::vector<float>(values.begin(), values.end());
}
