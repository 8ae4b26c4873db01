#include "analysis/utils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "tests/support/log_capture.h"
#include "tests/support/time_zone.h"

namespace {

// A stream in memory whose bytes the test can inspect.
struct MemoryFile {
  MemoryFile() : file(std::tmpfile()) {}
  ~MemoryFile() { std::fclose(file); }
  std::vector<unsigned char> Bytes() {
    std::fflush(file);
    std::vector<unsigned char> bytes;
    const long position = std::ftell(file);
    std::rewind(file);
    for (int c; (c = std::fgetc(file)) != EOF;) bytes.push_back(static_cast<unsigned char>(c));
    std::fseek(file, position, SEEK_SET);
    return bytes;
  }
  void Put(const std::vector<unsigned char>& bytes) {
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::rewind(file);
  }
  FILE* file;
};

// Central European time: standard time is UTC+1, summer time UTC+2.
class TimeStamp : public LogCaptureTest {
 protected:
  ScopedTimeZone zone_{"CET-1CEST,M3.5.0,M10.5.0/3"};
};

}  // namespace

TEST_F(TimeStamp, DatesInEveryFormParseToLocalStandardMidnight) {
  constexpr int64_t kMay13Midnight = 1557702000;  // 2019-05-13 00:00 UTC+1, though summer time
  for (const char* text : {"2019/05/13", "13/05/2019", "13.05.2019", "2019-05-13", "13.05.2019 10:22:31"})
    EXPECT_EQ(Parse_Time_Stamp(text), kMay13Midnight) << text;
  EXPECT_EQ(Parse_Time_Stamp("99/12/31"), 946594800);   // 1999-12-31
  EXPECT_EQ(Parse_Time_Stamp("05/01/02"), 1104620400);  // 2005-01-02
}

TEST_F(TimeStamp, TimesOfDay) {
  EXPECT_EQ(Parse_Time_Stamp("20190513102231"), 1557739351);
  EXPECT_EQ(Parse_Time_Stamp("20190513 92231"), 1557735751);  // one-digit hour
}

TEST_F(TimeStamp, UnknownTextGivesTheDefaultTime) {
  EXPECT_EQ(Parse_Time_Stamp("letters"), 1230764400);  // 2009-01-01
  EXPECT_EQ(Parse_Time_Stamp(nullptr), 1230764400);
  ASSERT_FALSE(log_.Entries().empty());
  EXPECT_EQ(log_.Entries()[0], "Unknown time format\n");
}

// What the reading says of its own fallback, so that a reader can name it: every text that gives
// the default or the current time is no time read.
TEST_F(TimeStamp, AReadingSaysWhetherTheTextHeldATime) {
  constexpr int64_t kDefault = 1230764400, kNow = -1;  // 2009-01-01; the current time, not compared
  const struct {
    const char* text;
    bool read;
    int64_t time;
  } cases[] = {{"20190513102231", true, 1557739351}, {"2019-05-13", true, 1557702000},
               {"letters", false, kDefault},         {"", false, kDefault},
               {nullptr, false, kDefault},           {"2150-01-01", false, kNow},
               {"20190513256000", false, kNow}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "null");
    const TimeStampReading reading = Read_Time_Stamp(c.text);
    EXPECT_EQ(reading.read, c.read);
    if (c.time != kNow) {
      EXPECT_EQ(reading.time, c.time);
    }
  }
  EXPECT_EQ(Readable_Date(kDefault), "2009-01-01 00:00:00");
  EXPECT_EQ(Readable_Date(1557739351), "2019-05-13 11:22:31") << "local time, summer time included";
}

TEST_F(TimeStamp, DateOutOfRangeGivesTheCurrentTime) {
  const int64_t before = std::time(nullptr);
  const int64_t parsed = Parse_Time_Stamp("2150-01-01");
  EXPECT_GE(parsed, before);
  EXPECT_LE(parsed, int64_t(std::time(nullptr)));
  EXPECT_EQ(log_.Entries().back(), "Could not convert time stamp to valid time (2150-01-01)\n");
}

TEST_F(TimeStamp, TextWithFormatDirectivesIsEchoedVerbatim) {
  Parse_Time_Stamp("%s%n%x");
  ASSERT_EQ(log_.Entries().size(), 2u);
  EXPECT_EQ(log_.Entries()[1], "%s%n%x: 01.01.2009 00:00:00\n");
}

TEST_F(TimeStamp, FormatRoundTripsOutsideSummerTime) {
  const int64_t time = Parse_Time_Stamp("20200115083005");
  EXPECT_EQ(time, 1579073405);
  char out[kTimeStampBuffer] = "xxxxxxxxxxxxxx";
  Format_Time_Stamp(&time, out);
  EXPECT_STREQ(out, "20200115083005");
  Format_Time_Stamp(nullptr, out);  // nothing happens
  Format_Time_Stamp(&time, nullptr);
  EXPECT_STREQ(out, "20200115083005");
}

// A file without a date (0) is formatted as no text and named as such, never as 1970-01-01.
TEST_F(TimeStamp, NoDateIsNoText) {
  char out[kTimeStampBuffer] = "";
  Format_Time_Stamp(&kNoDate, out);
  EXPECT_STREQ(out, "");
  std::tm local{};
  EXPECT_FALSE(Local_Date(kNoDate, &local));
  EXPECT_TRUE(Local_Date(1, &local)) << "one second later is a time like any other";
  EXPECT_EQ(Readable_Date(kNoDate), "no date");
}

TEST(BinaryWriters, BytesAndItemCounts) {
  MemoryFile f;
  EXPECT_EQ(Write_Int16(0x12345, f.file), 1u);
  EXPECT_EQ(Write_Int32(-2, f.file), 1u);
  EXPECT_EQ(Write_UInt32(0x01020304u, f.file), 1u);
  EXPECT_EQ(Write_Float(1.0f, f.file), 1u);
  EXPECT_EQ(Write_Double(-2.0, f.file), 1u);
  EXPECT_EQ(Write_Padding(3, f.file), 3u);
  EXPECT_EQ(Write_Fixed_String("abcdef", 4, f.file), 1u);  // cut, no padding
  EXPECT_EQ(Write_Fixed_String("ab", 4, f.file), 3u);      // text and two padding bytes
  EXPECT_EQ(Write_Fixed_String("", 2, f.file), 2u);
  const std::vector<unsigned char> expected = {0x45, 0x23, 0xFE, 0xFF, 0xFF, 0xFF, 0x04, 0x03, 0x02, 0x01, 0x00, 0x00,
                                               0x80, 0x3F, 0,    0,    0,    0,    0,    0,    0x00, 0xC0, 0,    0,
                                               0,    'a',  'b',  'c',  'd',  'a',  'b',  0,    0,    0,    0};
  EXPECT_EQ(f.Bytes(), expected);
}

TEST(LengthPrefixedString, Write) {
  MemoryFile f;
  EXPECT_EQ(Write_Length_Prefixed_String("", f.file, 64), 4u);
  EXPECT_EQ(Write_Length_Prefixed_String("abcdef", f.file, 3), 7u);
  EXPECT_EQ(Write_Length_Prefixed_String(nullptr, f.file, 3), 0u);
  EXPECT_EQ(f.Bytes(), (std::vector<unsigned char>{0, 0, 0, 0, 3, 0, 0, 0, 'a', 'b', 'c'}));
}

TEST(LengthPrefixedString, LongRecordsAreCutAndSkipped) {
  struct Case {
    uint32_t count;
    const char* kept;
  };
  for (const Case& c : {Case{20, "abcdefg"}, Case{8, "abcdefg"}, Case{7, "abcdefg"}, Case{3, "abc"}, Case{0, ""}}) {
    MemoryFile f;
    std::vector<unsigned char> bytes = {uint8_t(c.count), 0, 0, 0};
    for (uint32_t i = 0; i < c.count; ++i) bytes.push_back(uint8_t('a' + i));
    bytes.push_back('!');
    f.Put(bytes);
    char buffer[8] = "-------";
    EXPECT_EQ(Read_Length_Prefixed_String(buffer, f.file, sizeof buffer), 1) << c.count;
    EXPECT_STREQ(buffer, c.kept);
    EXPECT_EQ(std::fgetc(f.file), '!') << "stands after the record of " << c.count;
  }
}

TEST(LengthPrefixedString, TruncatedAndInvalidCallsFail) {
  char buffer[8] = "keep";
  MemoryFile truncated;
  truncated.Put({20, 0, 0, 0, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i'});
  EXPECT_EQ(Read_Length_Prefixed_String(buffer, truncated.file, sizeof buffer), 0);
  MemoryFile short_count;
  short_count.Put({1, 0});
  EXPECT_EQ(Read_Length_Prefixed_String(buffer, short_count.file, sizeof buffer), 0);
  EXPECT_EQ(Read_Length_Prefixed_String(nullptr, short_count.file, 8), 0);
  EXPECT_EQ(Read_Length_Prefixed_String(buffer, nullptr, 8), 0);
  EXPECT_EQ(Read_Length_Prefixed_String(buffer, short_count.file, 0), 0);
}

TEST(FileLength, SixtyFourBitsAndPositionKept) {
  MemoryFile f;
  std::fwrite("0123456789", 1, 10, f.file);
  std::fseek(f.file, 3, SEEK_SET);
  EXPECT_EQ(File_Length(f.file), 10);
  EXPECT_EQ(std::ftell(f.file), 3);
  // A sparse file beyond 2 GiB needs no disk space.
  ASSERT_EQ(fseeko(f.file, off_t(5) << 30, SEEK_SET), 0);
  std::fputc('x', f.file);
  std::rewind(f.file);
  EXPECT_EQ(File_Length(f.file), (int64_t(5) << 30) + 1);
  EXPECT_EQ(File_Length(nullptr), -1);
}

namespace {
struct Split {
  explicit Split(const char* text, unsigned flags, int max_fields = 8, std::size_t size = 16, char extra = '\0')
      : storage(max_fields, std::string(size, 'z')) {
    for (auto& s : storage) pointers.push_back(s.data());
    Split_Delimited(text, pointers.data(), max_fields, size, &count, flags, extra);
    for (int i = 0; i < count; ++i) fields.emplace_back(pointers[i]);
  }
  std::vector<std::string> storage;
  std::vector<char*> pointers;
  std::vector<std::string> fields;
  int count = -1;
};
using Fields = std::vector<std::string>;
}  // namespace

TEST(SplitDelimited, Commas) {
  EXPECT_EQ(Split("a,,b", SPLIT_COMMA).fields, (Fields{"a", "", "b"}));
  EXPECT_EQ(Split("a,b,", SPLIT_COMMA).fields, (Fields{"a", "b"}));
  EXPECT_EQ(Split(",a", SPLIT_COMMA).fields, (Fields{"", "a"}));
  EXPECT_EQ(Split("1\t2,3\r\n", SPLIT_TAB | SPLIT_COMMA).fields, (Fields{"1", "2", "3"}));
}

TEST(SplitDelimited, BlanksQuotesAndComments) {
  EXPECT_EQ(Split("  x\t\"y z\" ;c", SPLIT_BLANK | SPLIT_TAB).fields, (Fields{"x", "y z"}));
  EXPECT_EQ(Split("a;b", SPLIT_EXTRA, 8, 16, ';').fields, (Fields{"a", "b"}));  // ';' as separator
  EXPECT_EQ(Split("\"open quote", SPLIT_BLANK).fields, (Fields{"open quote"}));
}

TEST(SplitDelimited, BoundsFieldsAndSizes) {
  const Split limited("a b c d", SPLIT_BLANK, 2);
  EXPECT_EQ(limited.fields, (Fields{"a", "b"}));
  EXPECT_EQ(Split(",,,,", SPLIT_COMMA, 2).count, 2);
  EXPECT_EQ(Split("abcdefgh xy", SPLIT_BLANK, 4, 4).fields, (Fields{"abc", "xy"}));
  const Split empty("", SPLIT_BLANK);
  EXPECT_EQ(empty.count, 0);
  EXPECT_EQ(empty.storage[0][0], '\0');  // every buffer emptied
  EXPECT_EQ(Split(nullptr, SPLIT_BLANK).count, 0);
}

TEST(CaseInsensitiveMatch, Cases) {
  EXPECT_EQ(Case_Insensitive_Match("Debug", "DEBUG", 65536), 1);
  EXPECT_EQ(Case_Insensitive_Match("abc", "abcd", 65536), 0);
  EXPECT_EQ(Case_Insensitive_Match("abcdef", "ABCxyz", 3), 1);
  EXPECT_EQ(Case_Insensitive_Match("", nullptr, 10), 1);
  EXPECT_EQ(Case_Insensitive_Match("abc", "xyz", 0), 0);  // a bound out of range never matches
  EXPECT_EQ(Case_Insensitive_Match("abc", "abc", 65537), 0);
  EXPECT_EQ(Case_Insensitive_Match("abc", "abc", -1), 0);
}

TEST(Bits, OnlyBitsZeroToSevenCount) {
  uint8_t byte = 0;
  Set_Bit(&byte, 0);
  Set_Bit(&byte, 7);
  Set_Bit(&byte, 9);
  Set_Bit(&byte, 32 + 1);  // modulo 32
  EXPECT_EQ(byte, 0x83);
  EXPECT_EQ(Test_Bit(&byte, 7), 1);
  EXPECT_EQ(Test_Bit(&byte, 9), 0);
  Clear_Bit(&byte, 7);
  Clear_Bit(&byte, 8);
  EXPECT_EQ(byte, 0x03);
}

TEST(Bytes, SwapsReverseInPlace) {
  unsigned char two[] = {1, 2}, four[] = {1, 2, 3, 4}, eight[] = {1, 2, 3, 4, 5, 6, 7, 8};
  Swap_Bytes_2(two);
  Swap_Bytes_4(four);
  Swap_Bytes_8(eight);
  EXPECT_EQ(std::vector<unsigned char>(two, two + 2), (std::vector<unsigned char>{2, 1}));
  EXPECT_EQ(std::vector<unsigned char>(four, four + 4), (std::vector<unsigned char>{4, 3, 2, 1}));
  EXPECT_EQ(std::vector<unsigned char>(eight, eight + 8), (std::vector<unsigned char>{8, 7, 6, 5, 4, 3, 2, 1}));
}
