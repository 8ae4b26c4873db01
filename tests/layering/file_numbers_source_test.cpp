// The readers of the files a user opens or imports (formats/, project/ and the TDMS layer) make a
// time of a time stamp only through Read_Time_Stamp, which says when it fell back, and a
// whole number of a text only through util/text_numbers.h, which takes the whole token within
// its type: the C conversions wrap ("%u" reads 4294967298 as 2, strtoul takes "-1" as its
// largest value), clip to a width ("%2u" reads 123 as 12) or take a number's start and drop the
// rest. This test reads those folders and fails, with the file and the line, on any of them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/layering/program_sources.h"
#include "tests/support/build_paths.h"

namespace fs = std::filesystem;

namespace {

const std::regex& WrappingConversion() {
  static const std::regex kConversion(
      R"(\b(v?sscanf|v?fscanf|scanf|strto(u?l|u?ll|imax|umax)|ato[il]|atoll|sto(i|l|ul|ll|ull)|ToU?Long(Long)?)\s*\()");
  return kConversion;
}

bool IsFileReader(const std::string& relative) {
  for (const char* folder : {"formats/", "project/", "platform/tdms/"})
    if (relative.rfind(folder, 0) == 0) return true;
  return false;
}

// Each line of the readers' code that `pattern` finds, with its file, line and `advice`.
std::string ReaderLinesMatching(const std::regex& pattern, const std::string& advice) {
  const fs::path root(KORDAL_SOURCE_DIR);
  std::string report;
  int read = 0;
  for (const std::string& relative : layering_test::ProgramSourcePaths(root)) {
    if (!IsFileReader(relative)) continue;
    ++read;
    std::ifstream in(root / relative);
    const std::vector<std::string> lines = layering_test::CodeLines(in);
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (std::regex_search(lines[i], pattern))
        report += relative + ":" + std::to_string(i + 1) + ": " + lines[i] + "\n  " + advice + "\n";
  }
  EXPECT_GT(read, 20) << "the readers were not found under " << KORDAL_SOURCE_DIR;
  return report;
}

}  // namespace

TEST(FileNumbers, TheReadersOfFilesReadWholeNumbersOnlyAsWholeTokens) {
  const std::string report = ReaderLinesMatching(
      WrappingConversion(),
      "reads a whole number with a C conversion that wraps or clips it: read the whole token with util/text_numbers.h");
  EXPECT_TRUE(report.empty()) << report;
}

// A time stamp a reader cannot read falls back to a default or the current time; the readers
// take it through Read_Time_Stamp, which says so, and name it.
TEST(FileNumbers, TheReadersOfFilesReadTimeStampsSoThatAFallbackIsNamed) {
  static const std::regex kSilentStamp(R"(\bParse_Time_Stamp\s*\()");
  const std::string report = ReaderLinesMatching(
      kSilentStamp, "takes a time stamp's fallback in silence: read it with Read_Time_Stamp and name one not read");
  EXPECT_TRUE(report.empty()) << report;
}

TEST(FileNumbers, TheScannerFindsEachWrappingConversion) {
  const struct {
    const char* code;
    bool found;
  } cases[] = {
      {"std::sscanf(line, \"%u\", &n);", true},
      {"n = strtoul(p, nullptr, 10);", true},
      {"n = std::stoul(s);", true},
      {"n = atoi(s);", true},
      {"text.ToULong(&n);", true},
      {"auto n = util::WholeTokenNumber<uint32_t>(t);", false},
      {"double d = std::strtod(p, &end);", false},
  };
  for (const auto& c : cases) {
    std::istringstream in(c.code);
    const std::vector<std::string> lines = layering_test::CodeLines(in);
    EXPECT_EQ(std::regex_search(lines.at(0), WrappingConversion()), c.found) << c.code;
  }
}
