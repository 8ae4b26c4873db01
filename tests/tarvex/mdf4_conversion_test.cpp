// MDF 4 conversions the reader computes beyond the parameter types: algebraic formulas,
// partial conversions whose table entries link other conversions, conversions whose results
// are texts only, and the ones it can't compute, which leave their channel out.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <functional>
#include <string>
#include <vector>

#include "mdf4_group_builder.h"
#include "reader_seed_files.h"
#include "tarvex.h"
#include "tests/support/build_paths.h"

namespace {

using mdf4test::Builder;
using mdf4test::Bytes;
using mdf4test::Cc;
using mdf4test::Cn;
using mdf4test::Group;
using mdf4test::Handle;
using mdf4test::OpenWarning;
using tvxtest::Text;

// The value the reader gives where a conversion has no result, such as 1 / X at raw 0.
constexpr double kNoValue = 1e308;
// 0 to 4 lie on and around the limits and keys of the tables below, 0 also tests division, and 42
// and 200 reach the default entries. All of them fit one unsigned byte.
const std::vector<double> kRaws = {0, 1, 2, 3, 4, 42, 200};

using MakeConversion = std::function<uint64_t(Builder&)>;

// An algebraic conversion is type 3: no values and one reference, to the TX block that holds the
// formula.
uint64_t Formula(Builder& b, const std::string& text) { return Cc(b, 3, {}, {Text(b, "TX", text)}); }

// One uint8 channel holding kRaws under the conversion that make builds.
std::string SaveChannel(const MakeConversion& make, const std::string& name) {
  Builder b;
  Bytes records(kRaws.begin(), kRaws.end());
  // The conversion and the data block may be built in either order, because C++ does not fix the
  // order of arguments. Both are found by offset, so the file works either way.
  Group(b, 0, 1, 0, kRaws.size(), {Cn{0, 0, 0, 0, 8, 0, 0, make(b)}}, b.Dt(records));
  // Each call with the same name overwrites the same file, so a caller must open it before saving
  // the next one.
  return b.Save(name).string();
}

struct Computed {
  const char* what;
  MakeConversion make;
  std::function<double(double)> physical;  // the closed form of each raw value
};

// Each case must open without a warning, since a warning would mean that the channel was dropped.
// A raw value that meets a text entry comes back unchanged.
TEST(TarvexMdf4Conversion, FormulasAndLinkedConversionsGivePhysicalValues) {
  const std::vector<Computed> cases = {
      {"3*X*(X+42)", [](Builder& b) { return Formula(b, "3*X*(X+42)"); }, [](double x) { return 3 * x * (x + 42); }},
      {"1 / X", [](Builder& b) { return Formula(b, "1 / X"); }, [](double x) { return x == 0 ? kNoValue : 1 / x; }},
      {"sin(X) in radians", [](Builder& b) { return Formula(b, "sin(X)"); }, [](double x) { return std::sin(x); }},
      {"sqrt(x)+X^2-7%3", [](Builder& b) { return Formula(b, "sqrt(x)+X^2-7%3"); },
       [](double x) { return std::sqrt(x) + x * x - 1; }},
      // Ranges [0, 2] linear, (2, 3] a text, the default algebraic: an integer's range
      // includes both limits, the first range that holds a value is taken.
      {"range to text with linked linear and algebraic",
       [](Builder& b) {
         // Raw 2 is in the first two ranges and takes the linear one, 1 + 2*2 = 5. Raw 3 meets the
         // text and stays 3, and raw 4 falls to the default, 16. Linear parameters are the offset,
         // then the factor.
         return Cc(b, 8, {0, 2, 2, 3}, {Cc(b, 1, {1, 2}), Text(b, "TX", "error"), Formula(b, "X*X")});
       },
       [](double x) { return x <= 2   ? 2 * x + 1
                             : x <= 3 ? x
                                      : x * x; }},
      // Keys 1 and 3: a text and an identity; the default an algebraic one.
      {"value to text with a status text and an algebraic default",
       [](Builder& b) {
         // Texts and the identity both leave the raw value, so 1 and 3 stay as they are while 4
         // becomes 40.
         return Cc(b, 7, {1, 3}, {Text(b, "TX", "one"), Cc(b, 0, {}), Formula(b, "X*10")});
       },
       [](double x) { return x == 1 || x == 3 ? x : 10 * x; }},
      // A linked value-to-text conversion whose own default is linear.
      {"conversions linked two deep",
       [](Builder& b) {
         // The inner conversion is built first because the outer one needs its offset. Raw 4
         // reaches the inner text and stays 4; raw 42 passes through both defaults to 0.5*42 - 1 =
         // 20.
         const uint64_t inner = Cc(b, 7, {4}, {Text(b, "TX", "four"), Cc(b, 1, {-1, 0.5})});
         return Cc(b, 8, {0, 3}, {Text(b, "TX", "low"), inner});
       },
       [](double x) { return x <= 3 || x == 4 ? x : 0.5 * x - 1; }},
      {"value to text, texts only",
       [](Builder& b) {
         // The last reference is the default. A 0 there means none, and a raw value without an
         // entry then passes through unchanged.
         return Cc(b, 7, {1, 2}, {Text(b, "TX", "a"), Text(b, "TX", "b"), 0});
       },
       [](double x) { return x; }},
      {"range to text, texts only",
       [](Builder& b) {
         return Cc(b, 8, {0, 10}, {Text(b, "TX", "a"), 0});
       },
       [](double x) { return x; }},
      {"text to text",
       [](Builder& b) {
         return Cc(b, 10, {}, {Text(b, "TX", "a"), Text(b, "TX", "b"), 0});
       },
       [](double x) { return x; }},
      {"bitfield text",
       [](Builder& b) {
         // The field's own table gives texts only, so the bitfield conversion leaves the raw
         // number too.
         return Cc(b, 11, {1}, {Cc(b, 7, {1}, {Text(b, "TX", "on"), Text(b, "TX", "off")})});
       },
       [](double x) { return x; }},
  };
  for (const Computed& c : cases) {
    Handle t;
    ASSERT_EQ(t.Open(SaveChannel(c.make, "computed")), 1) << c.what;
    EXPECT_EQ(TvxGetOpenWarning(t.h), nullptr) << c.what << ": " << OpenWarning(t.h);
    ASSERT_EQ(TvxLoadGroup(t.h, 0), 1) << c.what;
    ASSERT_EQ(TvxGetNSignals(t.h), 1) << c.what;
    ASSERT_NE(TvxLoadSignal(t.h, 0), nullptr) << c.what;
    std::vector<double> got(kRaws.size());
    // The last index is inclusive, hence the size minus one. The call returns the number of values
    // written.
    ASSERT_EQ(TvxGetDataEx(t.h, 0, 0, static_cast<int>(kRaws.size()) - 1, got.data()), int64_t(kRaws.size()));
    for (size_t i = 0; i < kRaws.size(); ++i)
      EXPECT_DOUBLE_EQ(got[i], c.physical(kRaws[i])) << c.what << ", raw " << kRaws[i];
  }
}

// A range-to-text table's ranges hold an integer raw value up to and including their upper
// limit, so that the status range [k, k] names the code k; a floating-point raw value up to
// and excluding it.
TEST(TarvexMdf4Conversion, RangeToTextHoldsAnIntegersUpperLimitAndNotAFloats) {
  struct Case {
    const char* what;
    uint8_t data_type;
    uint32_t bits;
    std::vector<double> physical;  // of raws 3, 4, 5, 10, 20, 21
  };
  const std::vector<double> raws = {3, 4, 5, 10, 20, 21};
  // Raw 4 separates the two types: the range [4, 4] holds the integer, but is empty for a float,
  // which goes to the default and becomes 1004. Raw 20 does the same at the upper limit of the
  // second range. Raw 10, a lower limit, is inside for both.
  const std::vector<Case> cases = {
      {"uint8", 0, 8, {1003, 4, 1005, 10, 20, 1021}},
      {"float32", 4, 32, {1003, 1004, 1005, 10, 1020, 1021}},
  };
  for (const Case& c : cases) {
    Builder b;
    const uint64_t cc = Cc(b, 8, {4, 4, 10, 20}, {Text(b, "TX", "four"), Text(b, "TX", "ten"), Formula(b, "X+1000")});
    Bytes records;
    for (double raw : raws) {
      // These raws are whole numbers that a float holds exactly, so the results can be compared
      // without a tolerance.
      const float f = static_cast<float>(raw);
      const auto* bytes = reinterpret_cast<const uint8_t*>(&f);
      if (c.bits == 8)
        records.push_back(static_cast<uint8_t>(raw));
      else
        records.insert(records.end(), bytes, bytes + sizeof f);
    }
    Group(b, 0, c.bits / 8, 0, raws.size(), {Cn{0, c.data_type, 0, 0, c.bits, 0, 0, cc}}, b.Dt(records));
    Handle t;
    ASSERT_EQ(t.Open(b.Save("ranges").string()), 1) << c.what;
    EXPECT_EQ(TvxGetOpenWarning(t.h), nullptr) << c.what << ": " << OpenWarning(t.h);
    ASSERT_EQ(TvxLoadGroup(t.h, 0), 1) << c.what;
    ASSERT_NE(TvxLoadSignal(t.h, 0), nullptr) << c.what;
    std::vector<double> got(raws.size());
    ASSERT_EQ(TvxGetDataEx(t.h, 0, 0, static_cast<int>(raws.size()) - 1, got.data()), int64_t(raws.size()));
    EXPECT_EQ(got, c.physical) << c.what;
  }
}

// numpy's values of expression (of the array x of kRaws), one per line; inf and nan as Python
// prints them.
std::vector<double> NumpyValues(const std::string& expression) {
  std::string raws;
  // to_string writes six decimals, which is exact for these whole numbers.
  for (double raw : kRaws) raws += std::to_string(raw) + ",";
  // The script stands between single quotes in the shell command, so an expression must not
  // contain one.
  const std::string command = std::string("'") + KORDAL_PYTHON +
                              "' -c 'import numpy as np\nnp.seterr(all=\"ignore\")\nx = np.array([" + raws +
                              "])\nfor v in " + expression + ": print(repr(float(v)))'";
  // The unique_ptr closes the pipe on return and does nothing if popen gave null. A failed run
  // yields too few values, which the caller's size check catches.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  // strtod reads inf and nan as well as ordinary numbers.
  std::vector<double> values;
  char line[64];
  while (pipe && std::fgets(line, sizeof line, pipe.get())) values.push_back(std::strtod(line, nullptr));
  return values;
}

// The algebraic formulas against numpy over the same raw values; numpy's infinity of a
// division by zero is the reader's missing value.
TEST(TarvexMdf4Conversion, AlgebraicFormulasGiveNumpysValues) {
  const std::vector<std::pair<std::string, std::string>> formulas = {
      {"3*X*(X+42)", "3*x*(x+42)"},
      {"1 / X", "1 / x"},
      {"sin(X)", "np.sin(x)"},
      {"COS(X/7)-ATAN(X)", "np.cos(x/7)-np.arctan(x)"},
      {"exp(X/50)*log10(X+1)", "np.exp(x/50)*np.log10(x+1)"},
      {"X^3/1000 - sqr(X)", "x**3/1000 - x**2"},
  };
  // The functions take radians here, as numpy's do, and their names may be in small letters.
  for (const auto& [formula, numpy] : formulas) {
    const std::vector<double> expected = NumpyValues(numpy);
    ASSERT_EQ(expected.size(), kRaws.size()) << numpy;
    Handle t;
    ASSERT_EQ(t.Open(SaveChannel([&](Builder& b) { return Formula(b, formula); }, "numpy")), 1);
    ASSERT_EQ(TvxLoadGroup(t.h, 0), 1);
    ASSERT_NE(TvxLoadSignal(t.h, 0), nullptr);
    std::vector<double> got(kRaws.size());
    ASSERT_EQ(TvxGetDataEx(t.h, 0, 0, static_cast<int>(kRaws.size()) - 1, got.data()), int64_t(kRaws.size()));
    for (size_t i = 0; i < kRaws.size(); ++i) {
      // numpy gives inf for 1 / x at raw 0, where the reader gives 1e308.
      const double want = std::isfinite(expected[i]) ? expected[i] : kNoValue;
      EXPECT_NEAR(got[i], want, 1e-12 * std::max(1.0, std::fabs(want))) << formula << ", raw " << kRaws[i];
    }
  }
}

// The text in why is borrowed, not copied, so its storage must outlive the check that reads it.
struct Refused {
  const char* what;
  MakeConversion make;
  const char* why;  // what the warning must say
};

void ExpectLeftOutAndNamed(const std::vector<Refused>& cases);

// Each conversion must cost its channel and be explained in the warning, whether the fault is in
// the block itself or in one that it links.
std::vector<Refused> ConversionsNotComputed() {
  return {
      {"unparsable formula", [](Builder& b) { return Formula(b, "3*X*(X+"); },
       "has a formula the reader cannot compute"},
      {"unknown name", [](Builder& b) { return Formula(b, "speed*2"); }, "has a formula the reader cannot compute"},
      {"a syntax error behind a division by zero", [](Builder& b) { return Formula(b, "X/(X-X)*("); },
       "has a formula the reader cannot compute: \"X/(X-X)*(\""},
      {"a division by zero for every value", [](Builder& b) { return Formula(b, "X/(2-2)"); },
       "has a formula that divides by zero for every value: \"X/(2-2)\""},
      {"no formula text", [](Builder& b) { return Cc(b, 3, {}, {0}); }, "names no formula text"},
      {"text to value",
       [](Builder& b) {
         // Two texts with their values, and 0 as the default value. Text to text is accepted and
         // leaves the raw value standing, but this type is refused.
         return Cc(b, 9, {1, 2, 0}, {Text(b, "TX", "a"), Text(b, "TX", "b")});
       },
       "conversion type 9 (text to value)"},
      {"unknown type",
       [](Builder& b) {
         return Cc(b, 42, {1, 2});
       },
       "conversion type 42, which the reader does not know"},
      {"linked unparsable formula",
       [](Builder& b) {
         // The fault is in the default entry only. Raws 0 to 2 would still meet a text, yet the
         // whole channel is left out.
         return Cc(b, 8, {0, 2}, {Text(b, "TX", "low"), Formula(b, "X*")});
       },
       "has a formula the reader cannot compute"},
      {"linked unknown type",
       [](Builder& b) {
         return Cc(b, 7, {1}, {Text(b, "TX", "one"), Cc(b, 200, {})});
       },
       "conversion type 200"},
      {"linked conversion short of parameters",
       [](Builder& b) {
         // A linear conversion needs an offset and a factor, and this one has a single value.
         return Cc(b, 7, {1}, {Text(b, "TX", "one"), Cc(b, 1, {5})});
       },
       "holds fewer parameters than its conversion needs"},
      {"a conversion linking itself",
       [](Builder& b) {
         const uint64_t cc = Cc(b, 7, {1}, {Text(b, "TX", "one"), 0});
         // A block's own offset is known only once it is built, so the link is set afterwards.
         // Four fixed links come first, so index 5 is the second reference, the default.
         b.SetLink(cc, 5, cc);
         return cc;
       },
       "links conversions in a loop"},
      // Sixteen levels of 30 links each to the level below: far more paths than links.
      {"conversions linking one another many times over",
       [](Builder& b) {
         uint64_t level = Cc(b, 1, {0, 1});
         // 58 limits make 29 ranges, and the 30th reference is the default, so the counts
         // themselves are valid. There are 480 links in these levels but 30^16 paths, about 4 *
         // 10^23. A reader that followed each path would not finish, and there is no loop to
         // detect.
         for (int depth = 0; depth < 16; ++depth)
           level = Cc(b, 8, std::vector<double>(58, 0), std::vector<uint64_t>(30, level));
         return level;
       },
       "links more texts and conversions than the reader follows"},
  };
}

TEST(TarvexMdf4Conversion, AConversionNotComputedLeavesItsChannelOutAndNamesIt) {
  ExpectLeftOutAndNamed(ConversionsNotComputed());
}

// Counts of values and references that do not fit the conversion's type.
std::vector<Refused> CountsUnfitForTheirTypes() {
  return {
      {"linear with 3 values",
       [](Builder& b) {
         return Cc(b, 1, {1, 2, 3});
       },
       "states 3 values and 0 references"},
      {"algebraic with a value", [](Builder& b) { return Cc(b, 3, {1}, {Text(b, "TX", "X")}); },
       "states 1 values and 1 references"},
      {"table of 3 values",
       [](Builder& b) {
         return Cc(b, 4, {0, 1, 2});
       },
       "states 3 values and 0 references"},
      {"range table of 5 values",
       [](Builder& b) {
         return Cc(b, 6, {0, 1, 2, 3, 4});
       },
       "states 5 values and 0 references"},
      {"value to text without its default",
       [](Builder& b) {
         // Two keys need three references. A table without a default still has to carry the third
         // one, as 0.
         return Cc(b, 7, {1, 2}, {Text(b, "TX", "a"), Text(b, "TX", "b")});
       },
       "states 2 values and 2 references"},
      {"range to text without its default",
       [](Builder& b) {
         return Cc(b, 8, {0, 1}, {Text(b, "TX", "a")});
       },
       "states 2 values and 1 references"},
      {"range to text of 3 values",
       [](Builder& b) {
         return Cc(b, 8, {0, 1, 2}, {Text(b, "TX", "a"), Text(b, "TX", "b")});
       },
       "states 3 values and 2 references"},
      {"text to text without its default",
       [](Builder& b) {
         // Text pairs plus a default make an odd number of references, and two is even.
         return Cc(b, 10, {}, {Text(b, "TX", "a"), Text(b, "TX", "b")});
       },
       "states 0 values and 2 references"},
      {"bitfield text without fields", [](Builder& b) { return Cc(b, 11, {}); }, "states 0 values and 0 references"},
      {"fewer links than references",
       [](Builder& b) {
         const uint64_t cc = Cc(b, 7, {1}, {Text(b, "TX", "one")});
         // Skips the 24-byte header, the five links and the first four data bytes. One value and
         // two references suit this type, so the counts pass and only the missing sixth link can
         // give the refusal.
         b.Patch<uint16_t>(cc + 24 + 8 * 5 + 4, 2);  // its reference count
         return cc;
       },
       "holds fewer links than its references"},
  };
}

// A linear conversion's block (2 values, no references) with its type byte changed.
uint64_t Retyped(Builder& b, uint8_t type) { return Cc(b, type, {-3, 0.5}); }

// Counts of values and references that a conversion's type does not have would read its
// parameters as a conversion they are not, or drop a table's default.
TEST(TarvexMdf4Conversion, CountsThatDoNotFitTheTypeLeaveTheChannelOutAndNameIt) {
  const std::string changed = "states 2 values and 0 references, which a conversion of type ";
  std::vector<Refused> cases;
  std::vector<std::string> whys;
  // The cases keep pointers into these strings. Growth of the vector could move them, so room for
  // more than the six entries is reserved first.
  whys.reserve(16);
  // None of these types takes two values without any reference, so changing the type byte alone
  // must be noticed.
  for (uint8_t type : {0, 3, 7, 8, 10, 11}) {
    whys.push_back(changed + std::to_string(type) + " does not have");
    cases.push_back({"a linear block retyped", [type](Builder& b) { return Retyped(b, type); }, whys.back().c_str()});
  }
  const std::vector<Refused> counts = CountsUnfitForTheirTypes();
  cases.insert(cases.end(), counts.begin(), counts.end());
  ExpectLeftOutAndNamed(cases);
}

// A refused conversion does not fail the file: it opens with a warning that names channel and
// group, and the group still loads, without the channel.
void ExpectLeftOutAndNamed(const std::vector<Refused>& cases) {
  for (const Refused& c : cases) {
    Handle t;
    ASSERT_EQ(t.Open(SaveChannel(c.make, "refused")), 1) << c.what;
    const std::string warning = OpenWarning(t.h);
    EXPECT_NE(warning.find("the conversion of channel 1 of group 1, which is left out"), std::string::npos)
        << c.what << ": " << warning;
    EXPECT_NE(warning.find(c.why), std::string::npos) << c.what << ": " << warning;
    ASSERT_EQ(TvxLoadGroup(t.h, 0), 1) << c.what;
    EXPECT_EQ(TvxGetNSignals(t.h), 0) << c.what;
  }
}

// The warning quotes a channel's name and its formula in their own characters.
TEST(TarvexMdf4Conversion, TheWarningQuotesNamesAndFormulasInTheirOwnCharacters) {
  Builder b;
  Bytes records(kRaws.begin(), kRaws.end());
  // The degree sign makes the formula unreadable to the evaluator, which brings its text into the
  // warning.
  Cn channel{0, 0, 0, 0, 8, 0, 0, Formula(b, "speed°*X")};
  channel.name = Text(b, "TX", "Öltemperatur µs");
  Group(b, 0, 1, 0, kRaws.size(), {channel}, b.Dt(records));
  Handle t;
  ASSERT_EQ(t.Open(b.Save("named").string()), 1);
  const char16_t* text = TvxGetOpenWarning(t.h);
  ASSERT_NE(text, nullptr);
  const std::u16string warning(text);
  EXPECT_NE(warning.find(u"channel \"Öltemperatur µs\" of group 1"), std::u16string::npos) << OpenWarning(t.h);
  // The formula is quoted in capitals, with the degree sign intact; the channel's name keeps its
  // own case.
  EXPECT_NE(warning.find(u"\"SPEED°*X\""), std::u16string::npos) << OpenWarning(t.h);
}

// A name too long to quote whole is cut before a character, not inside it.
TEST(TarvexMdf4Conversion, TheWarningCutsALongNameBeforeACharacter) {
  Builder b;
  Bytes records(kRaws.begin(), kRaws.end());
  Cn channel{0, 0, 0, 0, 8, 0, 0, Cc(b, 42, {})};
  // In UTF-8 each µ takes two bytes. After 59 single-byte letters the first one covers bytes 60
  // and 61, so a cut after 60 bytes would split it.
  channel.name = Text(b, "TX", std::string(59, 'a') + "µµ");
  Group(b, 0, 1, 0, kRaws.size(), {channel}, b.Dt(records));
  Handle t;
  ASSERT_EQ(t.Open(b.Save("long name").string()), 1);
  ASSERT_NE(TvxGetOpenWarning(t.h), nullptr);
  const std::u16string warning(TvxGetOpenWarning(t.h));
  EXPECT_NE(warning.find(u"a...\" of group 1"), std::u16string::npos) << OpenWarning(t.h);
  // U+FFFD is what a decoder puts in place of a broken character, so its absence shows that the
  // cut fell between two characters.
  EXPECT_EQ(warning.find(u"\uFFFD"), std::u16string::npos) << OpenWarning(t.h);
}

// A virtual master's times are the record indices through its conversion of any type.
TEST(TarvexMdf4Conversion, AVirtualMasterTakesItsAlgebraicConversion) {
  Builder b;
  Bytes records(kRaws.begin(), kRaws.end());
  // The master has channel type 3 and 0 bits, as its values come from the record index and not
  // from the record.
  const Cn master{3, 0, 0, 0, 0, 0, 0, Formula(b, "X*X/4")};
  Group(b, 0, 1, 0, kRaws.size(), {master, Cn{0, 0, 0, 0, 8}}, b.Dt(records));
  Handle t;
  ASSERT_EQ(t.Open(b.Save("virtual").string()), 1);
  ASSERT_EQ(TvxLoadGroup(t.h, 0), 1);
  ASSERT_NE(TvxLoadTimeSignal(t.h), nullptr);
  std::vector<double> got(kRaws.size());
  ASSERT_EQ(TvxGetDataEx(t.h, 1, 0, static_cast<int>(kRaws.size()) - 1, got.data()), int64_t(kRaws.size()));
  // The times are 0, 0.25, 1, 2.25, 4, 6.25 and 9.
  for (size_t k = 0; k < kRaws.size(); ++k) EXPECT_DOUBLE_EQ(got[k], k * k / 4.0) << k;
  EXPECT_EQ(TvxGetFirstTimestamp(t.h), 0);
  EXPECT_EQ(TvxGetLastTimestamp(t.h), 9);  // record 6
  // The lookup takes the first time not before the one asked for: 4.1 gives 6.25 at index 5, an
  // exact 4.0 gives index 4, and 9.5 lies past the end and gives -1.
  EXPECT_EQ(TvxTimeToIndex(t.h, 4.1, 0), 5);
  EXPECT_EQ(TvxTimeToIndex(t.h, 4.0, 0), 4);
  EXPECT_EQ(TvxTimeToIndex(t.h, 9.5, 0), -1);
}

// Factor and offset describe the conversion only when it is linear: for any other computed
// conversion they are the missing value, for texts only and none they are 1 and 0.
TEST(TarvexMdf4Conversion, SignalDetailGivesFactorAndOffsetOnlyForALinearConversion) {
  struct Detail {
    const char* what;
    MakeConversion make;
    double factor, offset;
  };
  // The first case returns a link of 0, which leaves the channel without any conversion block.
  const std::vector<Detail> cases = {
      {"none", [](Builder&) { return uint64_t{0}; }, 1, 0},
      {"identity", [](Builder& b) { return Cc(b, 0, {}); }, 1, 0},
      {"linear",
       [](Builder& b) {
         // The block stores the offset first and the factor second, and the call returns them the
         // other way round.
         return Cc(b, 1, {-3, 0.5});
       },
       0.5, -3},
      {"texts only",
       [](Builder& b) {
         return Cc(b, 7, {1}, {Text(b, "TX", "one"), 0});
       },
       1, 0},
      {"algebraic", [](Builder& b) { return Formula(b, "3*X*(X+42)"); }, kNoValue, kNoValue},
      {"rational",
       [](Builder& b) {
         // This fraction is (0*x*x + 1*x + 0) / (0*x*x + 0*x + 1), which is x itself. The
         // conversion's type decides, not its effect, so no factor is given.
         return Cc(b, 2, {0, 1, 0, 0, 0, 1});
       },
       kNoValue, kNoValue},
      {"table",
       [](Builder& b) {
         return Cc(b, 4, {0, 0, 10, 20});
       },
       kNoValue, kNoValue},
      {"partial",
       [](Builder& b) {
         // The linked factor of 2 does not hold for raw 1, which has a text, so it must not be
         // given for the channel as a whole.
         return Cc(b, 7, {1}, {Text(b, "TX", "one"), Cc(b, 1, {0, 2})});
       },
       kNoValue, kNoValue},
  };
  for (const Detail& c : cases) {
    Handle t;
    ASSERT_EQ(t.Open(SaveChannel(c.make, "detail")), 1) << c.what;
    ASSERT_EQ(TvxLoadGroup(t.h, 0), 1) << c.what;
    ASSERT_NE(TvxLoadSignal(t.h, 0), nullptr) << c.what;
    int type, first, bits, no_values, invalidation;
    double factor = 0, offset = 0, low = 0, high = 0;
    ASSERT_EQ(TvxGetSignalDetail(t.h, &type, &first, &bits, &factor, &offset, &low, &high, &no_values, &invalidation),
              1);
    // The expected values are passed through or stored as they are, not calculated, so they are
    // compared exactly.
    EXPECT_EQ(factor, c.factor) << c.what;
    EXPECT_EQ(offset, c.offset) << c.what;
  }
}

}  // namespace
