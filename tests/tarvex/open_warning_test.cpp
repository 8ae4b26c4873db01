// A damaged file opens with what can be read, and says what it could not: a chain of blocks
// that ends early, loops or points outside the file is named by TvxGetOpenWarning.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "mdf3_test_writer.h"
#include "tarvex.h"
#include "tests/support/build_paths.h"

namespace {

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Narrow(const char16_t* text) {
  std::string out;
  for (; text && *text; ++text) out += static_cast<char>(*text);
  return out;
}

struct Opened {
  int result = 0;
  int groups = 0;
  std::vector<int> signals;  // of each group
  std::string warning;       // "<null>" when there is none
};

Opened OpenCopy(const std::vector<uint8_t>& bytes) {
  mdf3test::TempMdf3File file(bytes);
  Opened opened;
  TvxHandle h = TvxInitDll();
  opened.result = TvxOpenMDF4(h, std::filesystem::path(file.path).u16string().c_str());
  opened.groups = TvxGetNGroups(h);
  for (int g = 0; g < opened.groups; ++g) opened.signals.push_back(TvxLoadGroup(h, g) == 1 ? TvxGetNSignals(h) : -1);
  const char16_t* warning = TvxGetOpenWarning(h);
  opened.warning = warning ? Narrow(warning) : "<null>";
  TvxExitDll(h);
  return opened;
}

// signals.mf4: group 1 "Engine" (master and two signals, its channels at 200, 392 and 584), an
// empty data group at 1352 and group 2 in the data group at 1712, which ends the file at 1776.
TEST(TarvexOpenWarning, ADamagedMdf4FileNamesWhatItCouldNotRead) {
  const std::vector<uint8_t> whole = ReadAll(std::string(TARVEX_TEST_DATA) + "/handle/signals.mf4");
  ASSERT_EQ(whole.size(), 1776u);
  ASSERT_EQ(std::string(whole.begin() + 200, whole.begin() + 204), "##CN");
  std::vector<uint8_t> cut(whole.begin(), whole.end() - 1);
  std::vector<uint8_t> changed = whole;
  changed[200] = 'X';
  std::vector<uint8_t> outside = whole;  // the first channel's next link to 392 now points far beyond the end
  outside[200 + 24 + 2] = 0x10;
  const struct {
    const char* name;
    const std::vector<uint8_t>& bytes;
    std::vector<int> signals;
    std::string warning;
  } cases[] = {
      {"whole", whole, {2, 1}, "<null>"},
      {"cut by one byte",
       cut,
       {2},
       "damaged file: the groups after group 1 could not be read: the link of the block at 1352 to 1712 names a "
       "block that runs past the end of the file"},
      {"byte 200 changed",
       changed,
       {0, 1},
       "damaged file: the channels of group 1 could not be read: the link of the block at 776 to 200 names no "
       "block of its kind"},
      {"a link outside the file",
       outside,
       {0, 1},
       "damaged file: the channels of group 1 after its first 1 could not be read: the link of the block at 200 to "
       "1048968 points past the end of the file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Opened opened = OpenCopy(c.bytes);
    EXPECT_EQ(opened.result, 1);
    EXPECT_EQ(opened.signals, c.signals);
    EXPECT_EQ(opened.warning, c.warning);
  }
}

}  // namespace
