#pragma once
// Reads a zip archive with python3's zipfile, an independent reader: one row per entry in the
// archive's order, made by `row`, a python expression over the entry `i` and the archive `z`
// (for example "i.filename"). The archive must pass zipfile's own check (testzip).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace kordal::test {

inline std::vector<std::string> PythonZipRows(const std::filesystem::path& archive, const std::string& row) {
  const std::string command =
      "/usr/bin/python3 -c 'import sys,zipfile\n"
      "z = zipfile.ZipFile(sys.argv[1])\n"
      "assert z.testzip() is None\n"
      "for i in z.infolist(): print(" +
      row + ")' '" + archive.string() + "'";
  std::vector<std::string> rows;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return rows;
  std::string text;
  char chunk[4096];
  while (std::fgets(chunk, sizeof chunk, pipe) != nullptr) {
    text += chunk;
    if (text.back() != '\n') continue;
    text.pop_back();
    rows.push_back(text);
    text.clear();
  }
  EXPECT_EQ(::pclose(pipe), 0) << "python3 refused " << archive;
  return rows;
}

}  // namespace kordal::test
