// The shared library exports the reader's C functions and nothing else.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include "tests/support/build_paths.h"

namespace {

// Names are matched as exact, case-sensitive strings, so an entry must be spelled as the library's
// symbol table has it.
const std::set<std::string> kReaderFunctions = {
    "TvxInitDll",          "TvxExitDll",           "TvxOpenMDF4",
    "TvxGetFileTime",      "TvxGetTimeFraction",   "TvxGetNanoTimeUTC",
    "TvxGetNGroups",       "TvxGetGroupName",      "TvxLoadGroup",
    "TvxGetNSignals",      "TvxGetNSamples",       "TvxGetFirstTimestamp",
    "TvxGetLastTimestamp", "TvxTimeToIndex",       "TvxLoadTimeSignal",
    "TvxLoadSignal",       "TvxGetTimeSignal",     "TvxGetSignal",
    "TvxGetData",          "TvxCacheData",         "TvxGetCachedValue",
    "TvxGetComment",       "TvxGetNoOfSRBlocks",   "TvxGetSRdt",
    "TvxGetSRCycleCount",  "TvxCacheSRData",       "TvxGetCachedSRValues",
    "TvxGetMDF4File",      "TvxGetSignalDetail",   "TvxGetRecordSize",
    "TvxGetRecord",        "TvxGetInvalidBytes",   "TvxGetTimerQualityClass",
    "TvxGetVersion",       "Tvxget_tz_offset_min", "Tvxget_dst_offset_min",
    "Tvxget_time_flags",   "TvxGetDataEx",         "TvxGetOpenWarning",
};

// The COM server's entry points join these when the library becomes a COM server.
const std::set<std::string> kComServerFunctions = {"DllGetClassObject", "DllCanUnloadNow", "DllRegisterServer",
                                                   "DllUnregisterServer"};

// The defined dynamic symbols of the library, by name.
std::set<std::string> DefinedDynamicSymbols(const std::string& library) {
  std::set<std::string> names;
  // The -D option reads the dynamic symbol table, which is what a loading program sees, and
  // --defined-only drops symbols the library merely imports. The quotes keep a path with spaces as
  // one shell word.
  const std::string command = "nm -D --defined-only '" + library + "'";
  FILE* pipe = popen(command.c_str(), "r");
  // An empty set can't equal the expected names, so a failed start still fails the test.
  if (!pipe) return names;
  char line[1024];
  while (std::fgets(line, sizeof line, pipe)) {
    std::istringstream fields(line);
    std::string address, kind, name;
    // A line such as "0000000000001139 T TvxInitDll" yields its third field; lines with fewer than
    // three fields are skipped.
    if (fields >> address >> kind >> name) names.insert(name);
  }
  pclose(pipe);
  return names;
}

}  // namespace

TEST(TarvexExports, ExactlyTheReaderFunctions) {
  // A set drops duplicates, so a name listed twice would leave 38 here.
  ASSERT_EQ(kReaderFunctions.size(), 39u);
  std::set<std::string> expected = kReaderFunctions;
  expected.insert(kComServerFunctions.begin(), kComServerFunctions.end());
  // Equality works both ways: a missing export fails, and so does any symbol beyond the 39 + 4 =
  // 43 expected.
  EXPECT_EQ(DefinedDynamicSymbols(TARVEX_LIBRARY), expected);
}
