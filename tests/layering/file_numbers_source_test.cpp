// The readers of the files a user opens or imports (formats/, project/ and the TDMS layer) make a
// time of a time stamp only through Read_Time_Stamp, which says when it fell back, and a
// whole number of a text only through util/text_numbers.h, which takes the whole token within
// its type: the C conversions wrap ("%u" reads 4294967298 as 2, strtoul takes "-1" as its
// largest value), clip to a width ("%2u" reads 123 as 12) or take a number's start and drop the
// rest. Anywhere in the program a data file's date reaches local time only through Local_Date,
// which gives none for a file without a date (0), where a conversion of its own would write or
// show such a file as 1970-01-01. This test reads those folders and fails, with the file and the
// line, on any of them.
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

bool OutsideTheDateConversion(const std::string& relative) { return relative != "analysis/utils.cpp"; }

// Each line of the sources in `scope` that `pattern` finds, with its file, line and `advice`.
std::string LinesMatching(const std::regex& pattern, const std::string& advice,
                          bool (*scope)(const std::string& relative)) {
  const fs::path root(KORDAL_SOURCE_DIR);
  std::string report;
  int read = 0;
  for (const std::string& relative : layering_test::ProgramSourcePaths(root)) {
    if (!scope(relative)) continue;
    ++read;
    std::ifstream in(root / relative);
    const std::vector<std::string> lines = layering_test::CodeLines(in);
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (std::regex_search(lines[i], pattern))
        report += relative + ":" + std::to_string(i + 1) + ": " + lines[i] + "\n  " + advice + "\n";
  }
  EXPECT_GT(read, 20) << "the sources were not found under " << KORDAL_SOURCE_DIR;
  return report;
}

std::string ReaderLinesMatching(const std::regex& pattern, const std::string& advice) {
  return LinesMatching(pattern, advice, IsFileReader);
}

// A line that takes a `date` member into a C time conversion, either way round.
const std::regex& DateConversion() {
  static const std::regex kConversion(
      R"((->|\.)date\b.*\b(time_t|localtime\w*|gmtime\w*|strftime|ctime\w*|put_time)\b|)"
      R"(\b(time_t|localtime\w*|gmtime\w*|strftime|ctime\w*|put_time)\b.*(->|\.)date\b)");
  return kConversion;
}

struct ScannerCase {
  const char* code;
  bool found;
};

// Each case's code is found by `pattern` or not, as it says.
void ExpectScannerFinds(const std::regex& pattern, const std::vector<ScannerCase>& cases) {
  for (const ScannerCase& c : cases) {
    std::istringstream in(c.code);
    const std::vector<std::string> lines = layering_test::CodeLines(in);
    EXPECT_EQ(std::regex_search(lines.at(0), pattern), c.found) << c.code;
  }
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
  ExpectScannerFinds(WrappingConversion(), {
                                               {"std::sscanf(line, \"%u\", &n);", true},
                                               {"n = strtoul(p, nullptr, 10);", true},
                                               {"n = std::stoul(s);", true},
                                               {"n = atoi(s);", true},
                                               {"text.ToULong(&n);", true},
                                               {"auto n = util::WholeTokenNumber<uint32_t>(t);", false},
                                               {"double d = std::strtod(p, &end);", false},
                                           });
}

TEST(FileNumbers, AFilesDateReachesLocalTimeOnlyThroughLocalDate) {
  const std::string report = LinesMatching(
      DateConversion(), "converts a file's date by itself: take it through Local_Date, which gives none for no date",
      OutsideTheDateConversion);
  EXPECT_TRUE(report.empty()) << report;
}

TEST(FileNumbers, TheScannerFindsEachConversionOfADate) {
  ExpectScannerFinds(DateConversion(), {
                                           {"const std::time_t date = static_cast<std::time_t>(file->date);", true},
                                           {"localtime_r(reinterpret_cast<const time_t*>(&file.date), &local);", true},
                                           {"const bool dated = Local_Date(file->date, &local);", false},
                                           {"file->date = static_cast<int64_t>(std::time(nullptr));", false},
                                           {"Format_Time_Stamp(&file->date, date);", false},
                                       });
}
