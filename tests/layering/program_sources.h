#pragma once
// The source files the tests that read the program's sources walk. Paths relative to the
// source root, in the order the walk finds them.
#include <cctype>
#include <filesystem>
#include <istream>
#include <set>
#include <string>
#include <vector>

namespace layering_test {

// Every file in the root's folders and below, outside the top-level folders `skipped` and the
// build trees ("build..."); none of the files at the root itself.
inline std::vector<std::string> FilesInFolders(const std::filesystem::path& root,
                                               const std::set<std::string>& skipped) {
  namespace fs = std::filesystem;
  std::vector<std::string> paths;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const std::string relative = fs::relative(it->path(), root).string();
    const bool top = relative.find('/') == std::string::npos;
    if (it->is_directory()) {
      if (top && (skipped.count(relative) || relative.compare(0, 5, "build") == 0)) it.disable_recursion_pending();
      continue;
    }
    if (!top) paths.push_back(relative);
  }
  return paths;
}

// The program's own .h and .cpp files: not the tests, tools and build trees, nor Tarvex (a
// library of its own that the program does not use).
inline std::vector<std::string> ProgramSourcePaths(const std::filesystem::path& root) {
  static const std::set<std::string> kNotProgram = {"tests", "bench", "fuzz",   "docs", "scripts", "cmake",
                                                    "build", ".git",  ".cache", ".ci",  "tarvex"};
  std::vector<std::string> paths;
  for (const std::string& relative : FilesInFolders(root, kNotProgram)) {
    const std::string extension = std::filesystem::path(relative).extension().string();
    if (extension == ".h" || extension == ".cpp") paths.push_back(relative);
  }
  return paths;
}

// The code of a source's lines: comments, string and character literals blanked, lines kept.
inline std::vector<std::string> CodeLines(std::istream& in) {
  std::vector<std::string> lines;
  bool in_comment = false;
  for (std::string line; std::getline(in, line);) {
    std::string code;
    char quote = 0;
    for (size_t i = 0; i < line.size(); ++i) {
      const char c = line[i];
      const char next = i + 1 < line.size() ? line[i + 1] : '\0';
      if (in_comment) {
        if (c == '*' && next == '/') in_comment = false, ++i;
        continue;
      }
      if (quote) {
        if (c == '\\')
          ++i;
        else if (c == quote)
          quote = 0, code += c;
        continue;
      }
      if (c == '/' && next == '/') break;
      if (c == '/' && next == '*') {
        in_comment = true, ++i;
        continue;
      }
      if (c == '"' || (c == '\'' && !(i > 0 && std::isxdigit(static_cast<unsigned char>(line[i - 1]))))) quote = c;
      code += c;
    }
    lines.push_back(code);
  }
  return lines;
}

}  // namespace layering_test
