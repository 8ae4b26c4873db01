#pragma once
// CAS recording files for the CAS import tests, written by make_cas.py from the format's
// layout: `files` is its JSON list of files (see the script).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/build_paths.h"

namespace kordal::test {

inline void MakeCasFiles(const std::filesystem::path& folder, const std::string& files) {
  const std::filesystem::path file = folder / "cas_files.json";
  std::ofstream(file) << files;
  const std::string command = "python3 '" + std::string(KORDAL_SOURCE_DIR) + "/tests/support/make_cas.py' '" +
                              folder.string() + "' < '" + file.string() + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::filesystem::remove(file);
}

}  // namespace kordal::test
