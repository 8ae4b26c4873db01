/*
 * Checks conversions between UTF-8, UTF-16 and Windows-1252 in memory, with expected bytes written
 * out as escapes. Malformed input still gives a result, and the last test covers the choice
 * between UTF-8 and Windows-1252 for the text of a file.
 */
#include "util/text_encoding.h"

#include <gtest/gtest.h>

using namespace kordal::text;

TEST(TextEncoding, Utf8AndUtf16RoundTrip) {
  const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // a é € 😀
  const std::u16string wide = Utf8ToUtf16(text);
  // The last character, U+1F600, needs a surrogate pair: less 0x10000 it is 0xF600, whose upper
  // ten bits 0x3D give 0xD83D and lower ten bits 0x200 give 0xDE00.
  EXPECT_EQ(wide, (std::u16string{u'a', 0xE9, 0x20AC, 0xD83D, 0xDE00}));
  EXPECT_EQ(Utf16ToUtf8(wide), text);
}

TEST(TextEncoding, MalformedInputBecomesReplacementCharacters) {
  EXPECT_EQ(Utf8ToUtf16("\xC3"), u"\uFFFD");                              // cut sequence
  EXPECT_EQ(Utf8ToUtf16("\xC0\xAF"), u"\uFFFD\uFFFD");                    // overlong
  // Each of the three bytes is replaced on its own, and reading goes on with the x.
  EXPECT_EQ(Utf8ToUtf16("\xED\xA0\x80x"), u"\uFFFD\uFFFD\uFFFDx");        // encoded surrogate
  EXPECT_EQ(Utf16ToUtf8(std::u16string{0xD800, u'x'}), "\xEF\xBF\xBDx");  // lone surrogate
}

TEST(TextEncoding, Windows1252IndependentOfLocale) {
  EXPECT_EQ(Windows1252ToUtf8("\x80\xE9\x9F"), "\xE2\x82\xAC\xC3\xA9\xC5\xB8");   // € é Ÿ
  EXPECT_EQ(Utf8ToWindows1252("\xE2\x82\xAC\xC3\xA9\xE4\xB8\x80"), "\x80\xE9?");  // 一 has no byte
  // Windows-1252 assigns no character to 0x81, so it becomes the control character of the same
  // number.
  EXPECT_EQ(Windows1252ToUtf16("\x81"), u"\u0081");
}

TEST(TextEncoding, FileTextIsUtf8WhenValidElseWindows1252) {
  struct Case {
    std::string text;
    bool valid;
    std::string utf8;
  };
  // The choice is made for the whole text. In the surrogate row ED, A0 and 80 are read singly as
  // í, a no-break space and €.
  const Case cases[] = {
      {"", true, ""},
      {"plain,ascii", true, "plain,ascii"},
      {"p\xC3\xA9", true, "p\xC3\xA9"},                 // é already UTF-8
      {"\xEF\xBF\xBD", true, "\xEF\xBF\xBD"},          // U+FFFD itself
      {"p\xE9", false, "p\xC3\xA9"},                    // é as one Windows-1252 byte
      {"\xC0\xAF", false, "\xC3\x80\xC2\xAF"},          // overlong: each byte is a letter
      {"\xED\xA0\x80", false, "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},  // surrogate
      {"\xC3", false, "\xC3\x83"},                      // cut sequence
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsValidUtf8(c.text), c.valid) << c.text;
    EXPECT_EQ(TextFileToUtf8(c.text), c.utf8) << c.text;
  }
}
