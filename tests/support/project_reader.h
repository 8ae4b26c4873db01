#pragma once
// Project files read back by the independent struct reader tests/project/data/read_project.py
// (one Python process for any number of files): each file's fields as "key" -> "value".
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/build_paths.h"

namespace kordal::test {

struct ProjectReadBack {
  std::map<std::string, std::string> fields;
  // The value, or "<absent>" for a field the file does not hold.
  std::string operator[](const std::string& key) const {
    const auto it = fields.find(key);
    return it == fields.end() ? "<absent>" : it->second;
  }
  bool Has(const std::string& key) const { return fields.count(key) != 0; }
  // Read to the trailer without a fault.
  bool Read() const { return (*this)["status"] == "0"; }
};

// With `opaque` every view block is stepped over as bytes. Files the reader never reached
// (the interpreter failed) come back empty.
inline std::vector<ProjectReadBack> ReadProjects(const std::vector<std::filesystem::path>& files, bool opaque) {
  std::string command = "python3 '" + std::string(KORDAL_SOURCE_DIR) + "/tests/project/data/read_project.py'";
  if (opaque) command += " --opaque";
  for (const auto& file : files) command += " '" + file.string() + "'";
  std::vector<ProjectReadBack> read(files.size());
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return read;
  std::size_t current = 0;
  bool started = false;
  char line[16384];
  while (std::fgets(line, sizeof line, pipe)) {
    std::string text(line);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    const std::size_t space = text.find(' ');
    const std::string key = text.substr(0, space);
    const std::string value = space == std::string::npos ? "" : text.substr(space + 1);
    if (key == "file") {
      if (started) ++current;
      started = true;
      continue;
    }
    if (current < read.size()) read[current].fields[key] = value;
  }
  pclose(pipe);
  return read;
}

inline ProjectReadBack ReadProject(const std::filesystem::path& file, bool opaque) {
  return ReadProjects({file}, opaque).front();
}

}  // namespace kordal::test
