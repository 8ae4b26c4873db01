#pragma once
// Whole text files for the tests of writers: read at once and split into CR LF lines.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace kordal::test {

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The lines of `text` that end CR LF, without their ends; a last line without one is left out.
inline std::vector<std::string> CrlfLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

}  // namespace kordal::test
