/*
 * Checks the MDF 3 block classes directly, without a reader handle. Text fields and text blocks
 * are decoded from bytes in memory, and a start time is patched into a header block at fixed
 * offsets. The last two tests build block trees and compare the count of live objects before and
 * after, so a block that is not released shows up as a difference.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "mdf3/blocks.h"
#include "mdf3/conversion.h"
#include "mdf3_test_writer.h"

using namespace tarvex;
using namespace tarvex::mdf3;
using mdf3test::ByteWriter;
using mdf3test::MemoryFile;

TEST(Mdf3Blocks, FixedTextStopsAtNulAndDecodesWindows1252) {
  std::u16string out;
  const std::uint8_t abc[8] = {'A', 'B', 'C', 0, 'x', 'y', 'z', 0};
  CMdfBlock::GetFixedText(out, abc, 8);
  EXPECT_EQ(out, u"ABC");
  // A field filled to its last byte has no terminating zero, so the given length must stop the
  // reading.
  const std::uint8_t full[8] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'};
  CMdfBlock::GetFixedText(out, full, 8);
  EXPECT_EQ(out, u"ABCDEFGH");
  // Bytes from 0x80 to 0x9F differ between Windows-1252 and Latin-1: 0x80 has to become the euro
  // sign.
  const std::uint8_t units[] = {0xB0, 'C', ' ', 0xB5, 's', ' ', 0xE4, 0x80, 0};
  CMdfBlock::GetFixedText(out, units, sizeof units);
  EXPECT_EQ(out, u"\u00B0C \u00B5s \u00E4\u20AC");
  const std::uint8_t blanks[4] = {'a', ' ', ' ', 0};
  CMdfBlock::GetFixedText(out, blanks, 4);
  EXPECT_EQ(out, u"a  ");
}

TEST(Mdf3Blocks, FixedTextHonoursTheFileCodePage) {
  std::u16string out;
  // Two bytes for one degree sign. Read as Windows-1252 they would give two characters.
  const std::uint8_t utf8[] = {0xC2, 0xB0, 'C', 0};
  CMdfBlock::GetFixedText(out, utf8, sizeof utf8, kCodePageUtf8);
  EXPECT_EQ(out, u"\u00B0C");
  const std::uint8_t cp1251[] = {0xC0, 0};  // Cyrillic A
  CMdfBlock::GetFixedText(out, cp1251, sizeof cp1251, 1251);
  EXPECT_EQ(out, u"\u0410");
}

// The length is that of the field. With 3 the text is cut to HEL and the fourth byte keeps its
// 0xAA; with 8 the rest is filled with zeros.
TEST(Mdf3Blocks, SetFixedTextTerminatesOnlyWhenThereIsRoom) {
  std::uint8_t field[8];
  std::memset(field, 0xAA, sizeof field);
  CMdfBlock::SetFixedText(field, "HELLO", 3);
  EXPECT_EQ(0, std::memcmp(field, "HEL", 3));
  EXPECT_EQ(field[3], 0xAA);
  CMdfBlock::SetFixedText(field, "HELLO", 8);
  EXPECT_EQ(0, std::memcmp(field, "HELLO\0\0\0", 8));
}

TEST(Mdf3Blocks, TextBlockReading) {
  ByteWriter w;
  const std::uint32_t tiny = w.Tx("", 2);
  const std::uint32_t hello = w.Tx("Hello \xB5s");
  const std::uint32_t cut = w.Offset();
  // The length 10 includes the two-byte identifier and the two-byte length itself. The read
  // reports failure but keeps the four bytes it got.
  w.Raw("TX").U16(10).Raw("abcd");  // six text bytes announced, four present
  MemoryFile file(w.Data());
  BlockStream stream(file.file, kCodePageWindows1252);

  CTextBlock empty;
  ASSERT_TRUE(stream.Seek(tiny));
  EXPECT_EQ(empty.Read(stream), 1);
  EXPECT_EQ(empty.BlockLength(), 0u);
  ASSERT_NE(empty.GetText(), nullptr);
  EXPECT_STREQ(empty.GetText(), "");

  CTextBlock text;
  ASSERT_TRUE(stream.Seek(hello));
  EXPECT_EQ(text.Read(stream), 1);
  EXPECT_STREQ(text.GetText(), "Hello \xB5s");
  EXPECT_EQ(text.GetWideText(), u"Hello \u00B5s");

  CTextBlock truncated;
  ASSERT_TRUE(stream.Seek(cut));
  EXPECT_EQ(truncated.Read(stream), 0);
  EXPECT_STREQ(truncated.GetText(), "abcd");

  CTextBlock none;
  // Null means that no text was read, while the block without text above gives an empty string.
  EXPECT_EQ(none.GetText(), nullptr);
  EXPECT_EQ(std::u16string(none.GetName()), u"CTextBlock");
}

TEST(Mdf3Blocks, StartTimeIsSixtyFourBitLessTheUtcOffset) {
  struct Case {
    std::uint64_t ns;
    std::int16_t utc_offset;
    std::int64_t seconds;
    double fraction;
  };
  const std::uint64_t s = 1600000000;          // 2020-09-13
  // Beyond 2,147,483,647, the largest signed 32-bit value, so seconds kept in 32 bits would come
  // out wrong.
  const std::uint64_t past_2038 = 4102444800;  // 2100-01-01
  for (const Case& c : {Case{s * 1000000000 + 250000000, 2, static_cast<std::int64_t>(s) - 7200, 0.25},
                        Case{s * 1000000000, -5, static_cast<std::int64_t>(s) + 18000, 0.0},
                        Case{past_2038 * 1000000000 + 5, 0, static_cast<std::int64_t>(past_2038), 5e-9}}) {
    CHeaderBlock header;
    auto& b = header.Bytes();
    // The time stamp takes bytes 164 to 171, lowest byte first, and the offset in hours follows at
    // 172. An offset of 2 takes off 7,200 seconds, -5 adds 18,000.
    for (int i = 0; i < 8; ++i) b[164 + i] = static_cast<std::uint8_t>(c.ns >> (8 * i));
    PutLe16(&b[172], static_cast<std::uint16_t>(c.utc_offset));
    double fraction = -1;
    EXPECT_EQ(header.GetStartTime(&fraction), c.seconds);
    EXPECT_DOUBLE_EQ(fraction, c.fraction);
    EXPECT_EQ(header.GetStartTime(nullptr), c.seconds);
  }
}

TEST(Mdf3Blocks, DeletingTheFirstDataGroupReleasesTheWholeTree) {
  const long before = CMdfBase::LiveObjects();
  {
    auto first = std::make_unique<CDGBlock>();
    CDGBlock* dg = first.get();
    for (int g = 0; g < 3; ++g) {
      CCGBlock* cg = dg->AddChannelGroup();
      for (int c = 0; c < 2; ++c) cg->AddChannel()->SetConversion(std::make_unique<CCCBlock>());
      // The last round appends nothing, so dg ends on the third group, whose chain index counts
      // from one.
      if (g < 2) dg = dg->AppendNext();
    }
    EXPECT_EQ(dg->ChainIndex(), 3);
    EXPECT_EQ(first->FirstChannelGroup()->FirstChannel()->Next()->ChainIndex(), 2);
    // Three data groups, three channel groups, six channels and six conversions, 18 objects, all
    // owned through first.
    EXPECT_EQ(CMdfBase::LiveObjects() - before, 3 + 3 + 6 + 6);
  }
  EXPECT_EQ(CMdfBase::LiveObjects(), before);
}

TEST(Mdf3Blocks, LongChainsAreReleasedWithoutDeepRecursion) {
  const long before = CMdfBase::LiveObjects();
  {
    CCGBlock group;
    CCNBlock* last = group.AddChannel();
    // The constructor hooks each channel behind the previous one and the chain owns it, so nothing
    // is deleted here. Releasing 300,001 channels by one nested call each could exhaust the stack.
    for (int i = 0; i < 300000; ++i) last = new CCNBlock(last);
    EXPECT_EQ(last->ChainIndex(), 300001);
  }
  EXPECT_EQ(CMdfBase::LiveObjects(), before);
}
