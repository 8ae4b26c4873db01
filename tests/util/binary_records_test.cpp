/*
 * Checks the stored forms of strings, colours and trace styles byte by byte, and reads them back
 * through the matching readers. A writer and a reader share one file position, so each round trip
 * rewinds the file in between. The version passed with a trace style decides which fields are
 * stored and how old values are mapped, so both sides of a round trip must pass the same one.
 * Input that is cut short must show in the returned count. The last test feeds the readers
 * pseudo-random bytes.
 */
#include "util/binary_records.h"

#include <gtest/gtest.h>

#include "test_files.h"

using kordal::testing::MemoryFile;
using Bytes = std::vector<unsigned char>;

TEST(FileString, WrittenForms) {
  MemoryFile f;
  EXPECT_EQ(WriteFileString(std::u16string_view(), f.file), 1u);
  EXPECT_EQ(WriteFileString(u"AB", f.file), 8u);
  // The length word counts UTF-16 units and its top bit marks the 16-bit form: 2 | 0x80000000 is
  // stored as 02 00 00 80. The empty text is a plain zero without the mark. The 8 returned for
  // "AB" is 4 + 2 * 2.
  EXPECT_EQ(f.Bytes(), (Bytes{0, 0, 0, 0, 0x02, 0x00, 0x00, 0x80, 0x41, 0x00, 0x42, 0x00}));
  EXPECT_EQ(WriteFileString(u"AB", nullptr), 0u);
}

TEST(FileString, RoundTripOfUtf8Text) {
  MemoryFile f;
  const std::string text = "Zylinder \xC3\xBC \xE2\x82\xAC \xF0\x9D\x84\x9E";  // ü, €, a surrogate pair
  // The 15 units are 9 for "Zylinder ", one each for ü, €, and the two spaces after them, and 2
  // for the surrogate pair; the UTF-8 text has more bytes than that.
  EXPECT_EQ(WriteFileString(text, f.file), 4u + 2u * 15u);
  std::rewind(f.file);
  std::string back = "old";
  EXPECT_EQ(ReadFileString(&back, f.file), 1u);
  EXPECT_EQ(back, text);
}

TEST(FileString, OlderEightBitFormIsWindows1252) {
  MemoryFile plain({3, 0, 0, 0, 'a', 'b', 'c'});
  std::u16string text = u"old";
  EXPECT_EQ(ReadFileString(&text, plain.file), 1u);
  EXPECT_EQ(text, u"abc");
  // Byte 0x80 tells the code pages apart: it is the euro sign in Windows-1252 but a control
  // character in Latin-1.
  MemoryFile legacy({2, 0, 0, 0, 0x80, 0xE9});
  EXPECT_EQ(ReadFileString(&text, legacy.file), 1u);
  EXPECT_EQ(text, u"\u20AC\u00E9");
}

TEST(FileString, EmptyAndZeroUnit) {
  MemoryFile empty({0, 0, 0, 0});
  std::u16string text = u"old";
  EXPECT_EQ(ReadFileString(&text, empty.file), 1u);
  EXPECT_EQ(text, u"");
  // Three units are announced and the second is zero. The text ends there, yet all 4 + 6 = 10
  // bytes are consumed, so a following record would be read from its right place.
  MemoryFile zero({3, 0, 0, 0x80, 'x', 0, 0, 0, 'y', 0});
  EXPECT_EQ(ReadFileString(&text, zero.file), 1u);
  EXPECT_EQ(text, u"x");
  EXPECT_EQ(zero.Position(), 10);
}

TEST(FileString, CorruptLengthsFailWithoutTouchingTheText) {
  const std::vector<Bytes> corrupt = {
      {0xFF, 0xFF, 0xFF, 0xFF, 'a', 0},  // 2n + 2 would wrap to 0 in 32 bits
      {0x00, 0x00, 0x00, 0x80, 'a'},     // 2 GiB of 8-bit text announced
      {0x05, 0x00, 0x00, 0x80, 'a', 0},  // shorter than announced
      {0x01, 0x00},                      // short length word
  };
  for (const Bytes& bytes : corrupt) {
    MemoryFile f(bytes);
    // The old text must survive a failed read, so it may be replaced only once the whole string is
    // there.
    std::u16string text = u"kept";
    EXPECT_EQ(ReadFileString(&text, f.file), 0u);
    EXPECT_EQ(text, u"kept");
  }
  std::u16string text;
  EXPECT_EQ(ReadFileString(&text, nullptr), 0u);
}

TEST(Colours, RecordsAndShortReads) {
  MemoryFile f;
  const Colour colour{10, 20, 30, 40};
  EXPECT_EQ(WriteColourRGB(colour, f.file), 3u);
  EXPECT_EQ(WriteColourRGBA(colour, f.file), 4u);
  EXPECT_EQ(f.Bytes(), (Bytes{10, 20, 30, 10, 20, 30, 40}));
  std::rewind(f.file);
  Colour rgb, rgba;
  EXPECT_EQ(ReadColourRGB(&rgb, f.file), 1u);
  EXPECT_EQ(ReadColourRGBA(&rgba, f.file), 1u);
  // The RGB form stores no alpha: the 40 is lost and reading gives an opaque 255.
  EXPECT_EQ(rgb, (Colour{10, 20, 30, 255}));
  EXPECT_EQ(rgba, colour);
  MemoryFile short_file({1, 2});
  Colour kept{7, 7, 7, 7};
  EXPECT_EQ(ReadColourRGB(&kept, short_file.file), 0u);
  EXPECT_EQ(kept, (Colour{7, 7, 7, 7}));
  EXPECT_EQ(WriteColourRGB(colour, nullptr), 0u);
}

namespace {
// The numbers all differ between neighbouring fields, so two fields swapped in the file would
// show. Line style 125 and marker style 8 are among those that version 69 stores differently.
TraceStyle SampleStyle() {
  TraceStyle style;
  style.line_width = 3;
  style.line_style = 125;
  style.line_colour = {1, 2, 3, 255};
  style.marker_style = 8;
  style.marker_type = 106;
  style.marker_colour = {4, 5, 6, 255};
  style.marker_size = 7;
  style.marker_rate = 5;
  style.stepped = 1;
  return style;
}

// Shifts give little-endian bytes whatever the byte order of the host.
Bytes Int32(int32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

// A stored record of the current layout, with `line_style`, `marker_type` and the tail
// fields chosen by the test.
Bytes StoredPen(int32_t line_style, int32_t marker_type, std::size_t extra_bytes) {
  // The fixed part is 26 bytes: width 4, line style 4, colour 3, marker style 4, marker type 4,
  // colour 3 and marker size 4. The extra bytes, all 1, supply the stepped flag and the marker
  // rate.
  Bytes bytes = Int32(2);
  for (const Bytes& part : {Int32(line_style), Bytes{9, 9, 9}, Int32(4), Int32(marker_type), Bytes{8, 8, 8}, Int32(6)})
    bytes.insert(bytes.end(), part.begin(), part.end());
  bytes.insert(bytes.end(), extra_bytes, 1);
  return bytes;
}
}  // namespace

TEST(PenStyle, RoundTripAtCurrentVersion) {
  MemoryFile f;
  const TraceStyle style = SampleStyle();
  EXPECT_EQ(WritePenStyle(&style, 132, f.file), kPenStyleWriteItems);
  // 26 fixed bytes, 1 for the stepped flag and 4 for the marker rate.
  EXPECT_EQ(f.Bytes().size(), 31u);
  std::rewind(f.file);
  TraceStyle back;
  EXPECT_EQ(ReadPenStyle(&back, 132, f.file), kPenStyleReadItems);
  EXPECT_EQ(back, style);
}

TEST(PenStyle, OlderVersionsGetOlderStyles) {
  const TraceStyle style = SampleStyle();
  MemoryFile v69;
  EXPECT_EQ(WritePenStyle(&style, 69, v69.file), kPenStyleWriteItems);
  const Bytes old = v69.Bytes();
  ASSERT_EQ(old.size(), 27u);                                      // no marker rate
  EXPECT_EQ(Bytes(old.begin() + 4, old.begin() + 8), Int32(102));  // custom dash -> long dash
  EXPECT_EQ(Bytes(old.begin() + 11, old.begin() + 15), Int32(5));  // marker shape 8 -> 5
  MemoryFile v70;
  WritePenStyle(&style, 70, v70.file);
  const Bytes newer = v70.Bytes();
  EXPECT_EQ(Bytes(newer.begin() + 4, newer.begin() + 8), Int32(125));
  EXPECT_EQ(Bytes(newer.begin() + 11, newer.begin() + 15), Int32(8));
}

TEST(PenStyle, StoredStylesAreMappedOnReading) {
  struct Case {
    int32_t stored_line, stored_marker_type, line, marker_type;
  };
  // Some stored line styles stay (116, 125), 103 becomes 102, and 99, 108 and 135 become 100.
  // Marker types 100 and 106 stay, while -1, 0 and 5 give -1.
  for (const Case& c : {Case{103, 100, 102, 100}, Case{108, 0, 100, -1}, Case{125, 106, 125, 106},
                        Case{135, 5, 100, -1}, Case{99, -1, 100, -1}, Case{116, 100, 116, 100}}) {
    MemoryFile f(StoredPen(c.stored_line, c.stored_marker_type, 5));
    TraceStyle style;
    EXPECT_EQ(ReadPenStyle(&style, 132, f.file), kPenStyleReadItems);
    EXPECT_EQ(style.line_style, c.line) << c.stored_line;
    EXPECT_EQ(style.marker_type, c.marker_type) << c.stored_marker_type;
  }
}

TEST(PenStyle, BytesConsumedPerVersion) {
  struct Case {
    int version;
    long consumed;
    uint8_t stepped;
    int32_t marker_rate;
  };
  // Version 67 ends after the 26 fixed bytes, 76 adds the stepped byte and 77 the four bytes of
  // the rate, 0x01010101 from the ones. The style starts with stepped 1 and rate 5, so the
  // expected 0 and 1 show that absent fields are reset.
  for (const Case& c : {Case{67, 26, 0, 1}, Case{76, 27, 1, 1}, Case{77, 31, 1, 0x01010101}}) {
    MemoryFile f(StoredPen(100, 100, 10));
    TraceStyle style = SampleStyle();
    EXPECT_EQ(ReadPenStyle(&style, c.version, f.file), kPenStyleReadItems);
    EXPECT_EQ(f.Position(), c.consumed) << c.version;
    EXPECT_EQ(style.stepped, c.stepped) << c.version;
    EXPECT_EQ(style.marker_rate, c.marker_rate) << c.version;
  }
}

TEST(PenStyle, VersionOneHasNoWidthAndSwappedMarkerFields) {
  Bytes bytes = Int32(101);  // line style
  // With the line style this makes 4 + 3 + 4 + 4 + 3 + 4 = 22 bytes. The closing 0xEE must stay
  // unread.
  for (const Bytes& part : {Bytes{1, 2, 3}, Int32(106), Int32(4), Bytes{5, 6, 7}, Int32(9), Bytes{0xEE}})
    bytes.insert(bytes.end(), part.begin(), part.end());
  MemoryFile f(bytes);
  TraceStyle style = SampleStyle();
  EXPECT_EQ(ReadPenStyle(&style, 1, f.file), kPenStyleReadItems);
  EXPECT_EQ(f.Position(), 22);
  EXPECT_EQ(style.line_width, 1);
  EXPECT_EQ(style.line_style, 101);
  EXPECT_EQ(style.marker_type, 106);
  EXPECT_EQ(style.marker_style, 4);
  EXPECT_EQ(style.marker_colour, (Colour{5, 6, 7, 255}));
  EXPECT_EQ(style.marker_size, 9);
}

TEST(PenStyle, TruncatedRecordReadsOnAndReportsFewerItems) {
  Bytes bytes = StoredPen(100, 100, 0);
  // Twelve bytes hold the width, line style and colour (11 bytes) and only one byte of the marker
  // style.
  bytes.resize(12);
  MemoryFile f(bytes);
  TraceStyle style;
  EXPECT_LT(ReadPenStyle(&style, 132, f.file), kPenStyleReadItems);
  EXPECT_EQ(ReadPenStyle(nullptr, 132, f.file), 0u);
  EXPECT_EQ(WritePenStyle(&style, 132, nullptr), 0u);
}

TEST(BinaryRecords, RandomBytesNeverCrashTheReaders) {
  // A fixed seed repeats the same inputs in each run, and the unsigned arithmetic wraps by
  // definition.
  uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  for (int round = 0; round < 500; ++round) {
    Bytes bytes(next() % 40);
    // Takes the top byte because the low bits of such a generator repeat after short periods.
    for (auto& b : bytes) b = uint8_t(next() >> 24);
    if (bytes.size() >= 4 && round % 2) bytes[3] |= 0x80;  // often a UTF-16 length
    MemoryFile f(bytes);
    std::string text;
    TraceStyle style;
    const std::size_t items = ReadFileString(&text, f.file) + ReadPenStyle(&style, int(next() % 140), f.file);
    EXPECT_LE(items, 1u + kPenStyleReadItems);
  }
}
