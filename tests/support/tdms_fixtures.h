#pragma once
// The TDMS files make_tdms.py writes from the format's published description, in a fresh
// folder of the test program's own; removed with the returned object.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/build_paths.h"

class TdmsFixtures {
 public:
  explicit TdmsFixtures(const std::string& name)
      : folder_(std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(folder_);
    const std::string command =
        "python3 '" + std::string(KORDAL_SOURCE_DIR) + "/tests/support/make_tdms.py' '" + folder_.string() + "'";
    made_ = std::system(command.c_str()) == 0;
  }
  ~TdmsFixtures() { std::filesystem::remove_all(folder_); }
  TdmsFixtures(const TdmsFixtures&) = delete;
  TdmsFixtures& operator=(const TdmsFixtures&) = delete;

  bool made() const { return made_; }
  std::string Path(const std::string& file) const { return (folder_ / file).string(); }

 private:
  std::filesystem::path folder_;
  bool made_ = false;
};
