#pragma once
// Reading CSV files back in the CSV tests: the bytes as they stand, and the rows as
// Python's csv module (an independent RFC 4180 reader) sees them.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Rows of the file as /usr/bin/python3's csv.reader returns them (an empty line is an
// empty row); cells come back separated by 0x1F and rows by 0x1E.
inline std::vector<std::vector<std::string>> ParseWithPython(const std::string& path) {
  const std::string command =
      "/usr/bin/python3 -c 'import csv,sys\n"
      "with open(sys.argv[1], newline=\"\", encoding=\"utf-8\") as f:\n"
      "    sys.stdout.write(\"\\x1e\".join(\"\\x1f\".join(row) for row in csv.reader(f, strict=True)))' '" +
      path + "'";
  std::FILE* pipe = popen(command.c_str(), "r");
  std::vector<std::vector<std::string>> rows;
  if (pipe == nullptr) {
    ADD_FAILURE() << "python3 could not be started";
    return rows;
  }
  std::string output;
  char buffer[65536];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, got);
  EXPECT_EQ(pclose(pipe), 0) << "python3's csv module refused " << path;
  std::vector<std::string> row;
  std::string cell;
  bool row_has_cells = false;
  auto end_row = [&] {
    if (row_has_cells) row.push_back(cell);
    rows.push_back(row);
    row.clear();
    cell.clear();
    row_has_cells = false;
  };
  for (char c : output) {
    if (c == '\x1e') {
      end_row();
    } else if (c == '\x1f') {
      row.push_back(cell);
      cell.clear();
      row_has_cells = true;
    } else {
      cell += c;
      row_has_cells = true;
    }
  }
  if (!output.empty()) end_row();
  return rows;
}
