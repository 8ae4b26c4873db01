// A damaged file opens with what can be read, and says what it could not: a chain of blocks
// that ends early, loops or points outside the file is named by TvxGetOpenWarning.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "block_text.h"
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
// The warning's UTF-8 becomes UTF-16 character by character: a surrogate pair above U+FFFF,
// U+FFFD for each byte of a broken sequence; a text cut to fit keeps no half of a pair.
TEST(TarvexOpenWarning, Utf8BecomesUtf16CharacterByCharacter) {
  const std::vector<std::pair<std::string, std::u16string>> cases = {
      {"a\xC2\xB5s \xC2\xB0"
       "C",
       u"a\u00B5s \u00B0"
       "C"},
      {"\xE2\x82\xAC", u"\u20AC"},
      {"\xF0\x9D\x9C\x8B", u"\U0001D70B"},
      {"x\xC3", u"x\uFFFD"},
      {"\xC3(", u"\uFFFD("},
      {"\xC0\xAF", u"\uFFFD\uFFFD"},
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
  };
  for (const auto& [utf8, utf16] : cases) EXPECT_EQ(tarvex::DecodeUtf8(utf8), utf16) << utf8;
  const std::u16string pair_at_end = u"ab\U0001D70B";
  EXPECT_EQ(tarvex::WholeCharacters(pair_at_end, 3), 2u);
  EXPECT_EQ(tarvex::WholeCharacters(pair_at_end, 4), 4u);
  EXPECT_EQ(tarvex::WholeCharacters(pair_at_end, 2), 2u);
}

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

uint32_t Link32(const std::vector<uint8_t>& bytes, size_t at) {
  return uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 |
         uint32_t{bytes[at + 3]} << 24;
}
void SetLink32(std::vector<uint8_t>& bytes, size_t at, uint32_t link) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(link >> (8 * i));
}

// Two groups of a time channel and one signal: the first group's data group lies behind the
// HD block at 272, its channel group behind it, then its channels, each block's next link
// four bytes in (a channel group's first channel eight bytes in).
TEST(TarvexOpenWarning, ADamagedMdf3FileNamesWhatItCouldNotRead) {
  mdf3test::FileDesc desc;
  for (const char* name : {"speed", "torque"}) {
    mdf3test::GroupDesc g;
    mdf3test::ChannelDesc signal;
    signal.name = name;
    signal.byte_offset = 8;
    g.channels = {mdf3test::DoubleTimeChannel(), signal};
    g.record_size = 9;
    g.records.assign(3, std::vector<uint8_t>(9, 1));
    desc.groups.push_back(g);
  }
  const std::vector<uint8_t> whole = mdf3test::WriteMdf3(desc);
  constexpr size_t kFirstDG = 64 + 208;
  ASSERT_EQ(std::string(whole.begin() + kFirstDG, whole.begin() + kFirstDG + 2), "DG");
  const uint32_t second_dg = Link32(whole, kFirstDG + 4);
  const uint32_t first_cg = Link32(whole, kFirstDG + 8);
  const uint32_t first_cn = Link32(whole, first_cg + 8);
  ASSERT_EQ(std::string(whole.begin() + first_cn, whole.begin() + first_cn + 2), "CN");
  std::vector<uint8_t> groups_outside = whole;
  SetLink32(groups_outside, kFirstDG + 4, 0x00FFFF00);
  std::vector<uint8_t> channels_outside = whole;
  SetLink32(channels_outside, first_cn + 4, uint32_t(whole.size()) + 1000);
  std::vector<uint8_t> cut(whole.begin(), whole.begin() + second_dg + 10);
  const struct {
    const char* name;
    const std::vector<uint8_t>& bytes;
    std::vector<int> signals;
    const char* warning;
  } cases[] = {
      {"whole", whole, {1, 1}, "<null>"},
      {"the group chain outside the file",
       groups_outside,
       {1},
       "damaged file: the groups after data group 1 could not be read: the link of the block at 272 to 16776960 "
       "points past the end of the file"},
      {"a channel chain outside the file",
       channels_outside,
       {0, 1},
       "damaged file: the channels of data group 1 after its first 1 could not be read: the link of the block at "},
      {"cut inside the second data group",
       cut,
       {1},
       "damaged file: the groups after data group 1 could not be read: the link of the block at 272 to "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Opened opened = OpenCopy(c.bytes);
    EXPECT_EQ(opened.result, 1);
    EXPECT_EQ(opened.signals, c.signals);
    EXPECT_EQ(opened.warning.rfind(c.warning, 0), 0u) << opened.warning;
  }
}

}  // namespace
