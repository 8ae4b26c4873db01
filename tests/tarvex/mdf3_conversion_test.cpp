/*
 * Tests how a conversion block is read from a file and how it turns raw values into physical ones.
 * ReadConversion lets a callback write a block with ByteWriter, reads it back through a
 * BlockStream and keeps the block, the stream and the read result for the checks. A block can be
 * read with result 1 and still be lost, which Lost() tells and the stream records as a broken
 * link. Range tables change their type while they are read, depending on the texts they link to.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "mdf3/conversion.h"
#include "mdf3_test_writer.h"

using namespace tarvex;
using namespace tarvex::mdf3;
using mdf3test::ByteWriter;
using mdf3test::MemoryFile;

namespace {

// Reads the CC block that build() writes at the start of the file.
struct ReadConversion {
  // The callback returns the offset of its block, so it may write other blocks too, such as the
  // texts of a range table. The file is built from the finished bytes, so a callback can cut a
  // block short by writing less than its size states.
  explicit ReadConversion(const std::function<std::uint32_t(ByteWriter&)>& build) {
    ByteWriter w;
    const std::uint32_t at = build(w);
    file = std::make_unique<MemoryFile>(w.Data());
    stream = std::make_unique<BlockStream>(file->file, kCodePageWindows1252);
    stream->Seek(at);
    result = cc.Read(*stream);
  }
  // Declared before the stream that reads from it, so that it is destroyed after the stream.
  std::unique_ptr<MemoryFile> file;
  std::unique_ptr<BlockStream> stream;
  CCCBlock cc;
  // Neither 0 nor 1, the results the tests expect from a read.
  int result = -1;
};

struct ValueCase {
  double raw;
  double physical;
};

void ExpectValues(const CCCBlock& cc, const std::vector<ValueCase>& cases, const char* what) {
  for (const ValueCase& c : cases) EXPECT_DOUBLE_EQ(cc.Convert(c.raw), c.physical) << what << " raw " << c.raw;
}

// The slope changes at raw 10, from 10 to 5 per step, so a value in each half shows that the right
// pair of entries is used.
const std::vector<std::pair<double, double>> kTable = {{0, 0}, {10, 100}, {20, 150}};

}  // namespace

TEST(Mdf3Conversion, NumericTypes) {
  // P1 is the offset and P2 the factor: 10 + 0.5 * 4 = 12. The unit is written as two literals
  // because a C directly behind \xB0 would be read as another hex digit.
  ReadConversion linear([](ByteWriter& w) {
    return w.CcLinear(10, 0.5,
                      "\xB0"
                      "C");
  });
  EXPECT_EQ(linear.result, 1);
  EXPECT_EQ(linear.cc.GetUnit(), u"\u00B0C");
  ExpectValues(linear.cc, {{4, 12}}, "linear");

  ReadConversion interpolated([](ByteWriter& w) { return w.CcTable(1, kTable); });
  // Raw 15 lies halfway between 10 and 20 and gives 100 + 0.5 * 50 = 125. Outside the table the
  // nearest end value holds: -1 gives 0 and 30 gives 150.
  ExpectValues(interpolated.cc, {{5, 50}, {15, 125}, {10, 100}, {-1, 0}, {30, 150}, {0, 0}, {20, 150}}, "interpolated");

  ReadConversion step([](ByteWriter& w) { return w.CcTable(2, kTable); });
  // A step table takes the value of the last entry not above the raw value, so 15 gives 100; below
  // the first entry the first value is used.
  ExpectValues(step.cc, {{5, 0}, {15, 100}, {10, 100}, {-1, 0}, {30, 150}}, "step");

  ReadConversion rational([](ByteWriter& w) { return w.CcParams(9, {0, 2, 1, 0, 0, 1}); });
  // The quotient of two quadratics: (0 * 9 + 2 * 3 + 1) / (0 * 9 + 0 * 3 + 1) = 7.
  ExpectValues(rational.cc, {{3, 7}}, "rational");

  // (P2 - P4 (x - P5 - P6)) / (P3 (x - P5 - P6) - P1) with P = 1, 20, 2, 4, 1, 1: x = 4 gives (20 - 8) / (4 - 1) = 4.
  ReadConversion polynomial([](ByteWriter& w) { return w.CcParams(6, {1, 20, 2, 4, 1, 1}); });
  ExpectValues(polynomial.cc, {{4, 4}}, "polynomial");

  // P4 = 0: ln(((x - P7) P6 - P3) / P1) / P2; P1 = 0: ln((P3 / (x - P7) - P6) / P4) / P5.
  ReadConversion exp_first([](ByteWriter& w) { return w.CcParams(7, {2, 0.5, 1, 0, 0, 3, 1}); });
  // With raw 3 the argument is ((3 - 1) * 3 - 1) / 2 = 2.5, and with raw 2 it is 1, whose
  // logarithm is 0.
  ExpectValues(exp_first.cc, {{2, std::log(1.0) / 0.5}, {3, std::log(2.5) / 0.5}}, "exponential P4=0");
  ReadConversion exp_second([](ByteWriter& w) { return w.CcParams(7, {0, 0, 8, 2, 4, 1, 0}); });
  // The argument is (8 / 2 - 1) / 2 = 1.5.
  ExpectValues(exp_second.cc, {{2, std::log(1.5) / 4}}, "exponential P1=0");
  ReadConversion log_first([](ByteWriter& w) { return w.CcParams(8, {2, 0.5, 1, 0, 0, 3, 1}); });
  // The logarithmic type takes the same argument as the exponential one, 2.5 here, but applies exp
  // where that one applies ln.
  ExpectValues(log_first.cc, {{3, std::exp(2.5) / 0.5}}, "logarithmic P4=0");
  ReadConversion neither([](ByteWriter& w) { return w.CcParams(8, {1, 1, 1, 1, 1, 1, 1}); });
  // Neither form applies unless P1 or P4 is 0, and Convert then gives 0.
  ExpectValues(neither.cc, {{3, 0}}, "logarithmic P1, P4 not 0");
  ReadConversion neither_exp([](ByteWriter& w) { return w.CcParams(7, {1, 1, 1, 1, 1, 1, 1}); });
  ExpectValues(neither_exp.cc, {{3, 0}}, "exponential P1, P4 not 0");
}

// A text table and one to one leave the raw value; the types without a function are lost.
TEST(Mdf3Conversion, TypesWithoutFunctionAreLostATextTableKeepsTheRawValue) {
  for (std::uint16_t type : {3, 4, 5, 11, 12, 13, 131, 132, 133, 200, 65535}) {
    ReadConversion c([type](ByteWriter& w) {
      // The size has to fit the type: two text entries take 2 * 40 bytes behind the 46 of the
      // head, while two plain parameters take 16, which gives 62.
      const std::uint32_t at = w.CcHead(type, 2, type == 11 ? 46 + 80 : 62);  // a text table holds 2 entries
      w.F64(7).F64(9).Zeros(80);
      return at;
    });
    if (type == 12) continue;  // a range table needs its own layout, below
    // Losing the block does not make the read fail; the result stays 1 and Lost() alone makes the
    // difference.
    EXPECT_EQ(c.result, 1) << type;
    EXPECT_EQ(c.cc.Lost(), type != 11 && type != 65535) << type;
    if (!c.cc.Lost()) ExpectValues(c.cc, {{4.5, 4.5}, {-3, -3}}, "unchanged");
  }
  // A channel without a conversion block keeps its raw value.
  EXPECT_DOUBLE_EQ(Convert(nullptr, 4.5), 4.5);
}

// A linear block (2 parameters, 62 bytes) with its type changed, or a count its type does not
// have, gives no physical value: the block is lost.
TEST(Mdf3Conversion, ACountThatDoesNotFitTheTypeLosesTheBlock) {
  struct Case {
    std::uint16_t type, count, size;
    const char* why;
  };
  // Two text entries need 80 bytes and two table pairs 32, but a size of 62 leaves 16 behind the
  // head. A size of 50 leaves 4, too few for the two numbers of a linear block. The case with 3
  // parameters is long enough, 46 + 24 = 70, and fails on the count alone.
  for (const Case& c : {Case{11, 2, 62, "is 62 bytes long, too short for its 2 parameters"},
                        Case{1, 2, 62, "is 62 bytes long, too short for its 2 parameters"},
                        Case{2, 2, 62, "is 62 bytes long, too short for its 2 parameters"},
                        Case{6, 2, 62, "states 2 parameters, which a conversion of type 6 does not have"},
                        Case{7, 2, 62, "states 2 parameters, which a conversion of type 7 does not have"},
                        Case{0, 3, 70, "states 3 parameters, which a conversion of type 0 does not have"},
                        Case{0, 2, 50, "is 50 bytes long, too short for its 2 parameters"}}) {
    ReadConversion r([&c](ByteWriter& w) {
      const std::uint32_t at = w.CcHead(c.type, c.count, c.size);
      // The zeros make the file long enough for the stated counts, so it is the size in the block
      // and not the end of the file that loses it.
      w.F64(-3).F64(0.5).Zeros(120);
      return at;
    });
    EXPECT_TRUE(r.cc.Lost()) << c.type << " " << c.count;
    EXPECT_NE(r.stream->FirstBrokenLink().find(c.why), std::string::npos) << r.stream->FirstBrokenLink();
  }
}

TEST(Mdf3Conversion, TextFormulas) {
  ReadConversion formula([](ByteWriter& w) { return w.CcFormula("x*2+1"); });
  EXPECT_EQ(formula.result, 1);
  EXPECT_DOUBLE_EQ(formula.cc.Convert(3), 7);
  // The formula is kept in capitals, and x and X name the same variable.
  EXPECT_EQ(formula.cc.GetFormula(), "X*2+1");
  EXPECT_DOUBLE_EQ(formula.cc.Convert(3), 7);  // the prepared text stays the same

  ReadConversion functions([](ByteWriter& w) { return w.CcFormula("  sin(x)*2,5"); });
  // Leading blanks are skipped, angles are in degrees and a comma is a decimal sign: sin(90) * 2.5
  // = 2.5.
  EXPECT_DOUBLE_EQ(functions.cc.Convert(90), 2.5);

  // A division by zero gives no value (1e308); a formula that can't be parsed, or that divides
  // by zero for every value, loses the block.
  struct Case {
    const char* text;
    double expected;
    bool lost;
  };
  // The divisor X-3 is zero just for the raw value tested. X-X is zero for every raw value, but it
  // depends on X and the block is kept; a divisor without X, such as 0 or 2-2, loses it. An empty
  // formula is valid and gives 0.
  for (const Case& c :
       {Case{"1,5", 1.5, false}, Case{"-2", -2, false}, Case{"  7", 7, false}, Case{"", 0, false},
        Case{"1/(X-3)", 1e308, false}, Case{"X/(X-X)", 1e308, false}, Case{"2*(X", 0, true}, Case{"X1*2", 0, true},
        Case{"1/0+", 0, true}, Case{"X/(X-X)*(", 0, true}, Case{"X/0", 0, true}, Case{"1/(2-2)+X", 0, true}}) {
    ReadConversion r([&](ByteWriter& w) { return w.CcFormula(c.text); });
    EXPECT_EQ(r.cc.Lost(), c.lost) << c.text;
    if (!c.lost) {
      EXPECT_DOUBLE_EQ(r.cc.Convert(3), c.expected) << c.text;
    }
  }
}

// The loss names a formula in the characters of the file's code page.
TEST(Mdf3Conversion, ALostFormulaIsNamedInItsOwnCharacters) {
  ReadConversion r([](ByteWriter& w) { return w.CcFormula("X*speed\xB0"); });
  EXPECT_TRUE(r.cc.Lost());
  // Letters appear in capitals as in the prepared formula, and the byte 0xB0 appears as the degree
  // sign it stands for in Windows-1252.
  EXPECT_NE(r.stream->FirstBrokenLink().find("\"X*SPEED\u00B0\""), std::string::npos) << r.stream->FirstBrokenLink();
}

TEST(Mdf3Conversion, RangeTableWithLinearConversionAndMarker) {
  ReadConversion r([](ByteWriter& w) {
    // The table is written with empty links first, as the offsets of the texts are known only once
    // they are written behind it. An entry has 20 bytes with its link at byte 16; the default
    // entry stands at 46 and the ranges follow at 66 and 86.
    const std::uint32_t at = w.CcRangeTable({{-1, -1, 0}, {0, 100, 0}}, 0);
    const std::uint32_t invalid = w.Tx("Signal ung\xFCltig");
    const std::uint32_t normal = w.Tx("normal");
    const std::uint32_t def = w.Tx("{LINEAR_CONV} 2*{X}+5");
    w.Patch32(at + 46 + 16, def);
    w.Patch32(at + 66 + 16, invalid);
    w.Patch32(at + 86 + 16, normal);
    return at;
  });
  EXPECT_EQ(r.result, 1);
  EXPECT_EQ(r.cc.GetTypeAsRead(), 12);
  // The default text "2*{X}+5" turns the block into a linear one with factor 2 in P2 and offset 5
  // in P1, while the type as read stays available.
  EXPECT_EQ(r.cc.GetType(), 0);
  EXPECT_EQ(r.cc.P(2), 2);
  EXPECT_EQ(r.cc.P(1), 5);
  EXPECT_EQ(r.cc.P(4), 1e308);
  // The bounds of the range with the invalid text become the marker value, -1. Convert does not
  // treat it specially: 2 * -1 + 5 = 3.
  EXPECT_EQ(r.cc.P(5), -1);
  EXPECT_DOUBLE_EQ(r.cc.Convert(r.cc.P(5)), 3);
  // The default text is not counted here, just the texts of the two ranges.
  ASSERT_EQ(r.cc.RangeTexts().size(), 2u);
  EXPECT_EQ(r.cc.RangeTexts()[0], u"Signal ung\u00FCltig");
  // The stream stands behind the range entries again.
  EXPECT_EQ(r.stream->Position(), 66u + 2 * 20);
}

TEST(Mdf3Conversion, RangeTableOutcomes) {
  struct Case {
    const char* what;
    std::vector<std::pair<double, double>> ranges;
    std::vector<std::string> texts;  // "" means no text link
    const char* default_text;        // null means no default link
    int result, type;
  };
  // Without a default text the ranges become a text table, type 11, unless the single text is the
  // invalid marker, which gives type 0. The marker is matched with A to Z in either case, but the
  // umlaut has to be the small one. The default texts "default" and "" leave a range table, and an
  // unusable one gives result 0 although the type is already 11.
  const std::vector<Case> cases = {
      {"two ranges, no default", {{0, 0.5}, {0.5, 1}}, {"off", "on"}, nullptr, 1, 11},
      {"single invalid marker", {{255, 255}}, {"SIGNAL UNG\xFCLTIG"}, nullptr, 1, 0},
      {"only A to Z ignore case", {{255, 255}}, {"Signal UNG\xDCLTIG"}, nullptr, 1, 11},
      {"single other text", {{255, 255}}, {"open"}, nullptr, 1, 11},
      {"default text Default", {{0, 1}}, {"x"}, "default", 1, 12},
      {"empty default text", {{0, 1}}, {"x"}, "", 1, 12},
      {"unusable default text", {{0, 1}}, {"x"}, "anything", 0, 11},
      {"linear without numbers", {{0, 1}}, {"x"}, "{linear_conv} ?", 1, 0},
  };
  for (const Case& c : cases) {
    ReadConversion r([&](ByteWriter& w) {
      std::vector<ByteWriter::Range> ranges;
      for (auto [lo, hi] : c.ranges) ranges.push_back({lo, hi, 0});
      const std::uint32_t at = w.CcRangeTable(ranges, 0);
      for (std::size_t i = 0; i < c.texts.size(); ++i)
        if (!c.texts[i].empty()) w.Patch32(at + 66 + 20 * static_cast<std::uint32_t>(i) + 16, w.Tx(c.texts[i]));
      // Null writes no text and leaves the link 0, while an empty string writes an empty text and
      // links to it; the two cases end in different types.
      if (c.default_text) w.Patch32(at + 46 + 16, w.Tx(c.default_text));
      return at;
    });
    EXPECT_EQ(r.result, c.result) << c.what;
    EXPECT_EQ(r.cc.GetType(), c.type) << c.what;
    // Whatever the type becomes, the raw value comes through. For the linear form without numbers
    // this means factor 1 and offset 0.
    ExpectValues(r.cc, {{0.75, 0.75}}, c.what);
  }
}

TEST(Mdf3Conversion, RangeTableBecomesTextTable) {
  ReadConversion r([](ByteWriter& w) {
    const std::uint32_t at = w.CcRangeTable({{0, 0.5, 0}, {0.5, 1, 0}, {7.9, 9, 0}, {-3.7, 1, 0}}, 0);
    w.Patch32(at + 66 + 16, w.Tx("off"));
    w.Patch32(at + 86 + 16, w.Tx("on"));
    // The fourth range, at 66 + 3 * 20. The third, at 106, keeps its link of 0 and has no text.
    w.Patch32(at + 126 + 16, w.Tx(std::string(40, 'L')));
    return at;
  });
  ASSERT_EQ(r.cc.TextTable().size(), 4u);
  // The number of ranges is kept: three entries come from ranges with text, and an empty entry
  // fills the place of the skipped one.
  EXPECT_EQ(r.cc.GetParameterCount(), 4);
  EXPECT_EQ(r.cc.TextTable()[0].value, 0);
  EXPECT_STREQ(r.cc.TextTable()[0].text, "off");
  EXPECT_EQ(r.cc.TextTable()[1].value, 0);
  EXPECT_STREQ(r.cc.TextTable()[1].text, "on");
  // Lower bounds are cut toward zero, so -3.7 becomes -3 and not -4, and 0.5 becomes 0. Texts keep
  // at most 31 characters, as the text field of 32 bytes ends with a zero.
  EXPECT_EQ(r.cc.TextTable()[2].value, -3);  // the range without text is skipped
  EXPECT_EQ(std::string(r.cc.TextTable()[2].text), std::string(31, 'L'));
  EXPECT_EQ(r.cc.TextTable()[3].value, 0);
  EXPECT_STREQ(r.cc.TextTable()[3].text, "");
}

TEST(Mdf3Conversion, DamagedBlocksAreBounded) {
  ReadConversion short_fixed([](ByteWriter& w) {
    // The file ends after 24 bytes, inside the fixed part of the block. The read fails, and
    // Convert hands the raw value back.
    w.Raw("CC").U16(62).Zeros(20);
    return 0u;
  });
  EXPECT_EQ(short_fixed.result, 0);
  EXPECT_DOUBLE_EQ(short_fixed.cc.Convert(5), 5);

  // A table that announces 65535 entries in a file holding two keeps only what is there.
  ReadConversion huge_table([](ByteWriter& w) {
    const std::uint32_t at = w.CcHead(1, 65535, 46 + 32);
    w.F64(0).F64(0).F64(10).F64(100);
    return at;
  });
  EXPECT_EQ(huge_table.result, 1);
  EXPECT_EQ(huge_table.cc.Table().size(), 2u);
  // The two entries kept are still used: 5 lies halfway between 0 and 10 and gives 50.
  EXPECT_DOUBLE_EQ(huge_table.cc.Convert(5), 50);

  ReadConversion empty_table([](ByteWriter& w) { return w.CcHead(2, 0, 46); });
  EXPECT_DOUBLE_EQ(empty_table.cc.Convert(5), 5);

  // A range table whose size announces more ranges than the file holds.
  ReadConversion ranges([](ByteWriter& w) {
    const std::uint32_t at = w.CcHead(12, 3, 65000);
    // One default entry and one range. The default is not part of Ranges(), which is why one is
    // expected and not two.
    w.F64(0).F64(0).U32(0).F64(1).F64(1).U32(0);
    return at;
  });
  EXPECT_EQ(ranges.cc.Ranges().size(), 1u);

  // A formula cut by the end of the file.
  ReadConversion cut_formula([](ByteWriter& w) {
    const std::uint32_t at = w.CcHead(10, 1, 302);
    // Three characters of a field of 302 - 46 = 256 bytes; the formula is what stands before the
    // end of the file.
    w.Raw("X*3");
    return at;
  });
  EXPECT_DOUBLE_EQ(cut_formula.cc.Convert(2), 6);
}

TEST(Mdf3Conversion, OneToOneSetsIdentityParameters) {
  // The block ends with its head and stores no parameters, so the 0 and 1 checked below are set by
  // the read.
  ReadConversion r([](ByteWriter& w) { return w.CcHead(65535, 2, 46); });
  EXPECT_EQ(r.cc.P(1), 0);
  EXPECT_EQ(r.cc.P(2), 1);
  ExpectValues(r.cc, {{3, 3}}, "one to one");
}

// A block that gives no physical value is lost, so that its channel is left out and named
// rather than given raw values or 0; the types computed, and the text tables whose raw codes
// the texts name, are kept.
TEST(Mdf3Conversion, ABlockWithoutAPhysicalValueIsLost) {
  using Build = std::function<std::uint32_t(ByteWriter&)>;
  // Captures by copy, since the returned callback runs later, when the arguments of this call are
  // gone.
  auto params = [](std::uint16_t type, std::vector<double> p) -> Build {
    return [type, p](ByteWriter& w) { return w.CcParams(type, p); };
  };
  struct Case {
    const char* what;
    Build build;
    bool lost;
  };
  const std::vector<Case> cases = {
      {"linear", [](ByteWriter& w) { return w.CcLinear(1, 2); }, false},
      {"polynomial", params(6, {1, 2, 3, 4, 5, 6}), false},
      {"exponential, P4 = 0", params(7, {1, 2, 3, 0, 5, 6, 7}), false},
      {"logarithmic, P1 = 0", params(8, {0, 2, 3, 4, 5, 6, 7}), false},
      {"rational", params(9, {1, 2, 3, 4, 5, 6}), false},
      {"text table", params(11, {}), false},
      {"one to one", params(65535, {}), false},
      {"formula", [](ByteWriter& w) { return w.CcFormula("sqrt(X)"); }, false},
      {"table without entries", [](ByteWriter& w) { return w.CcTable(1, {}); }, true},
      {"step table without entries", [](ByteWriter& w) { return w.CcTable(2, {}); }, true},
      {"exponential, P1 and P4 not 0", params(7, {1, 2, 3, 4, 5, 6, 7}), true},
      {"logarithmic, P1 and P4 not 0", params(8, {1, 2, 3, 4, 5, 6, 7}), true},
      {"type 3", params(3, {1, 2}), true},
      {"type 5", params(5, {1, 2}), true},
      {"date", params(132, {0}), true},
      {"time", params(133, {0}), true},
      {"unknown type", params(200, {1, 2}), true},
      {"formula with an unknown name", [](ByteWriter& w) { return w.CcFormula("X*speed"); }, true},
  };
  for (const Case& c : cases) {
    ReadConversion r(c.build);
    EXPECT_EQ(r.cc.Lost(), c.lost) << c.what;
    // A loss is recorded once per block, and a block that is kept leaves the stream without an
    // entry.
    EXPECT_EQ(r.stream->BrokenLinks(), c.lost ? 1u : 0u) << c.what << ": " << r.stream->FirstBrokenLink();
  }
}
