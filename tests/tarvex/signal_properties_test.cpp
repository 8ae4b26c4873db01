// Signal properties, XML channel comments and block comments through the exports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "channel_comment.h"
#include "mdf3_test_writer.h"
#include "mdf4/blocks.h"
#include "mdf4_builder.h"
#include "tarvex.h"

namespace {

using mdf4test::Builder;
using mdf4test::Bytes;

// The text is stored with a terminating zero byte, and the returned value is the new block's
// position, which callers pass on as a link.
uint64_t TextBlock(Builder& b, const char* id, const std::string& text) {
  Bytes data(text.begin(), text.end());
  data.push_back(0);
  return b.Block(id, {}, data);
}

// Builds the raw bytes of a channel record by copying the struct's memory, so the result follows
// the struct's layout. The tests pass channel type 0 for a plain signal, 2 for a master and 3 for
// a virtual master.
Bytes CnRecord(uint8_t type, uint32_t flags = 0, double min = 0, double max = 0) {
  tarvex::m4CNRecord r{};
  r.channel_type = type;
  r.flags = flags;
  r.value_range_min = min;
  r.value_range_max = max;
  r.bit_count = 16;
  const auto* p = reinterpret_cast<const uint8_t*>(&r);
  return Bytes(p, p + sizeof r);
}

// The two parameters follow the fixed record as offset, then factor, so a raw value x becomes
// offset + factor * x. The unit's text block goes into link 1.
uint64_t LinearConversion(Builder& b, double offset, double factor, uint64_t unit = 0) {
  tarvex::m4CCRecord cc{};
  cc.type = 1;
  cc.value_count = 2;
  const auto* p = reinterpret_cast<const uint8_t*>(&cc);
  Bytes data(p, p + sizeof cc);
  mdf4test::Put(data, offset);
  mdf4test::Put(data, factor);
  return b.Block("CC", {0, unit, 0, 0}, data);
}

// One data group with a master (links given) and one signal (links given); 10 cycles.
struct TwoChannelFile {
  Builder b;
  uint64_t master = 0, signal = 0, cg = 0, dg = 0;
  TwoChannelFile(const std::vector<uint64_t>& master_links, const Bytes& master_record,
                 const std::vector<uint64_t>& signal_links, const Bytes& signal_record) {
    // The signal must be written before the master, because the master's link 0 (the next channel)
    // needs the signal's position. Whatever the caller put in link 0 of the master is overwritten,
    // so master_links may not be empty.
    signal = b.Block("CN", signal_links, signal_record);
    std::vector<uint64_t> links = master_links;
    links[0] = signal;
    master = b.Block("CN", links, master_record);
    tarvex::m4CGRecord r{};
    r.cycle_count = 10;
    r.data_bytes = 4;
    const auto* p = reinterpret_cast<const uint8_t*>(&r);
    cg = b.Block("CG", {0, master, 0, 0, 0, 0}, Bytes(p, p + sizeof r));
    // The 40 zero bytes are the 10 cycles of 4 data bytes stated in the channel group. Link 2
    // holds the data, link 3 is left for a comment.
    dg = b.Block("DG", {0, cg, b.Dt(Bytes(40, 0)), 0}, Bytes(8, 0));
    b.SetLink(b.hd, 0, dg);
  }
};

// The slots of a channel's links are 0 next channel, 2 name, 3 source, 4 conversion, 6 unit and 7
// comment. The parameters come in a different order. The tests mostly start from empty links and
// fill slots later by number with SetLink.
std::vector<uint64_t> Links(uint64_t conversion = 0, uint64_t unit = 0, uint64_t comment = 0, uint64_t source = 0,
                            uint64_t name = 0) {
  return {0, 0, name, source, conversion, 0, unit, comment};
}

struct Reader {
  Reader() : h(TvxInitDll()) {}
  // Releasing the handle in the destructor also covers an ASSERT that returns from the test early.
  ~Reader() { TvxExitDll(h); }
  int Open(const std::string& path) {
    // Each byte becomes one UTF-16 unit, which gives the right path as long as it is plain ASCII.
    const std::u16string wide(path.begin(), path.end());
    return TvxOpenMDF4(h, wide.c_str());
  }
  TvxHandle h;
};

// The starting values -9 and "keep" cannot come from the test files, so a test can tell an output
// that was written from one left alone.
struct TimeSignal {
  char16_t unit[256] = u"keep";
  int monotony = -9, is_virtual = -9;
  double minimum = -9, maximum = -9, raster = -9;
  int Read(TvxHandle h) { return TvxGetTimeSignal(h, unit, &monotony, &minimum, &maximum, &raster, &is_virtual); }
};

struct Signal {
  char16_t display[256], alias[256], unit[256], comment[256];
  int discrete = -9;
  Signal() {
    // Filling with '#' shows how far a call writes. The arrays hold no terminator until Read has
    // succeeded, so they must not be turned into strings before that.
    for (char16_t* b : {display, alias, unit, comment}) std::fill(b, b + 256, u'#');
  }
  int Read(TvxHandle h) { return TvxGetSignal(h, display, alias, unit, comment, &discrete); }
};

// The %s is a plain marker that TimeComment replaces, not a printf format.
const char* kTimeComment =
    "<CNcomment xmlns=\"http://www.asam.net/mdf/v4\"><TX>time axis</TX><axis_monotony>%s</axis_monotony>"
    "<raster min=\"0.009\" max=\"0.011\">0.01</raster></CNcomment>";

std::string TimeComment(const std::string& monotony, const std::string& element = "axis_monotony") {
  std::string xml = kTimeComment;
  xml.replace(xml.find("%s"), 2, monotony);
  // Renames both the opening and the closing tag, 13 being the length of "axis_monotony". Each
  // pass searches from the start, so a new name that contained the old one would never end the
  // loop; "Axis_Monotony" differs in case and does not match.
  for (size_t at; (at = xml.find("axis_monotony")) != std::string::npos && element != "axis_monotony";)
    xml.replace(at, 13, element);
  return xml;
}

// The monotony value is matched whatever its case, while the element name must match exactly:
// "strict_increase" gives 4, but an Axis_Monotony element gives 0, as does an unknown word.
// Raster, minimum and maximum come from the raster element in every case.
TEST(TarvexSignalProperties, TimeChannelFromItsXmlComment) {
  struct Case {
    std::string monotony, element;
    int code;
  } cases[] = {{"STRICT_INCREASE", "axis_monotony", 4},
               {"strict_increase", "axis_monotony", 4},
               {"NOT_MON", "axis_monotony", 7},
               {"STRICT_INCREASE", "Axis_Monotony", 0},
               {"SOMETIMES", "axis_monotony", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.monotony + " " + c.element);
    TwoChannelFile f(Links(), CnRecord(3), Links(), CnRecord(0));
    f.b.SetLink(f.master, 7, TextBlock(f.b, "MD", TimeComment(c.monotony, c.element)));
    Reader r;
    ASSERT_EQ(r.Open(f.b.Save("xml_time").string()), 1);
    ASSERT_EQ(TvxLoadGroup(r.h, 0), 1);
    TimeSignal t;
    EXPECT_EQ(t.Read(r.h), 0);  // no time signal loaded yet
    ASSERT_NE(TvxLoadTimeSignal(r.h), nullptr);
    ASSERT_EQ(t.Read(r.h), 1);
    EXPECT_EQ(t.monotony, c.code);
    EXPECT_DOUBLE_EQ(t.raster, 0.01);
    EXPECT_DOUBLE_EQ(t.minimum, 0.009);
    EXPECT_DOUBLE_EQ(t.maximum, 0.011);
    EXPECT_EQ(t.is_virtual, 0);  // a virtual channel with a comment takes the comment only
    // Neither the channel nor a conversion supplies a unit here, so the caller's buffer keeps its
    // old text.
    EXPECT_EQ(std::u16string(t.unit), u"keep");
  }
}

TEST(TarvexSignalProperties, VirtualTimeChannelFromItsConversion) {
  TwoChannelFile f(Links(), CnRecord(3), Links(), CnRecord(0));
  f.b.SetLink(f.master, 4, LinearConversion(f.b, 2, 0.5, TextBlock(f.b, "TX", "s")));
  Reader r;
  ASSERT_EQ(r.Open(f.b.Save("virtual_time").string()), 1);
  ASSERT_EQ(TvxLoadGroup(r.h, 0), 1);
  ASSERT_NE(TvxLoadTimeSignal(r.h), nullptr);
  TimeSignal t;
  ASSERT_EQ(t.Read(r.h), 1);
  EXPECT_EQ(t.is_virtual, 1);
  EXPECT_EQ(t.monotony, 4);
  EXPECT_DOUBLE_EQ(t.raster, 0.5);
  EXPECT_DOUBLE_EQ(t.minimum, 2);
  // With offset 2, factor 0.5 and 10 cycles the maximum is 2 + 10 * 0.5 = 7: the cycle count is
  // used, not the last index 9, which would give 6.5.
  EXPECT_DOUBLE_EQ(t.maximum, 7);
  EXPECT_EQ(std::u16string(t.unit), u"s");
  // A null unit buffer is accepted and the call still reports success.
  EXPECT_EQ(TvxGetTimeSignal(r.h, nullptr, &t.monotony, &t.minimum, &t.maximum, &t.raster, &t.is_virtual), 1);
}

TEST(TarvexSignalProperties, MalformedCommentsFailCleanly) {
  const std::vector<std::string> texts = {
      "<CNcomment><TX>open",  // not closed
      "", "not xml at all",
      "<!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><CNcomment><TX>&e;</TX></CNcomment>",
      "<CNcomment><axis_monotony>STRICT_MON</axis_monotony><raster>x</raster></CNcomment>"};
  // Matched to texts by index. Just the last text is well-formed and names a known monotony, so it
  // alone gives a code other than 0.
  const int codes[] = {0, 0, 0, 0, 6};
  for (size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(texts[i]);
    double raster = -1, minimum = -1, maximum = -1;
    std::u16string comment = u"before";
    const std::u16string xml(texts[i].begin(), texts[i].end());
    EXPECT_EQ(tarvex::ParseChannelCommentXml(xml, raster, minimum, maximum, comment), codes[i]);
    // No text may reach the caller from a document that fails to parse, even where TX content came
    // before the error. The last text parses but has no TX, so it leaves the comment alone too.
    EXPECT_EQ(comment, u"before");
    EXPECT_EQ(raster, i == 4 ? 0 : -1);  // a raster without a number reads 0
    EXPECT_EQ(minimum, -1);
  }
}

// Element names match with any namespace prefix, and text inside nested elements joins the TX
// text. Attribute names ignore case, leading blanks are skipped and a number ends at the first
// character that does not fit, so "2junk" reads 2. The result is 0 because there is no
// axis_monotony element.
TEST(TarvexSignalProperties, CommentTextAndNamespacedElements) {
  double raster = 0, minimum = 0, maximum = 0;
  std::u16string comment;
  const std::u16string xml =
      u"<?xml version=\"1.0\"?><a:CNcomment xmlns:a=\"x\"><a:TX>two\r\nlines <b>bold</b></a:TX>"
      u"<a:raster MIN=\" 1.5e-3\" max=\"2junk\"> 7.25 </a:raster></a:CNcomment>";
  EXPECT_EQ(tarvex::ParseChannelCommentXml(xml, raster, minimum, maximum, comment), 0);
  EXPECT_EQ(comment, u"two\r\nlines bold");
  EXPECT_DOUBLE_EQ(raster, 7.25);
  EXPECT_DOUBLE_EQ(minimum, 1.5e-3);
  EXPECT_DOUBLE_EQ(maximum, 2);
}

TEST(TarvexSignalProperties, Mdf4SignalNamesUnitAndComment) {
  // Flag bit 6 on the signal's record is what makes discrete read 1 below; the next test leaves it
  // out and gets 0.
  TwoChannelFile f(Links(), CnRecord(2), Links(), CnRecord(0, 1u << 6));
  f.b.SetLink(f.signal, 7, TextBlock(f.b, "MD", "<CNcomment><TX>hello</TX></CNcomment>"));
  f.b.SetLink(f.signal, 6, TextBlock(f.b, "TX", "bar"));
  Reader r;
  ASSERT_EQ(r.Open(f.b.Save("signal_unit").string()), 1);
  ASSERT_EQ(TvxLoadGroup(r.h, 0), 1);
  Signal s;
  EXPECT_EQ(s.Read(r.h), 0);
  ASSERT_NE(TvxLoadSignal(r.h, 0), nullptr);
  ASSERT_EQ(s.Read(r.h), 1);
  EXPECT_EQ(std::u16string(s.comment), u"hello");
  EXPECT_EQ(std::u16string(s.unit), u"bar");
  EXPECT_EQ(std::u16string(s.display), u"");
  EXPECT_EQ(std::u16string(s.alias), u"");
  // Missing names are written as empty text, unlike the time signal's missing unit. The zero at
  // 254 shows that the rest of the buffer is cleared as well.
  EXPECT_EQ(s.display[254], 0);
  EXPECT_EQ(s.display[255], u'#');  // the last character is never written
  EXPECT_EQ(s.discrete, 1);
}

TEST(TarvexSignalProperties, UnitFromTheConversionAndCutTo255) {
  const std::string long_unit(300, 'u');
  TwoChannelFile f(Links(), CnRecord(2), Links(), CnRecord(0));
  // The signal has no unit of its own, so the conversion's unit is reported.
  f.b.SetLink(f.signal, 4, LinearConversion(f.b, 0, 1, TextBlock(f.b, "TX", "bar")));
  f.b.SetLink(f.signal, 7, TextBlock(f.b, "TX", "plain"));  // a plain TX comment is not read
  f.b.SetLink(f.master, 6, TextBlock(f.b, "TX", long_unit));
  Reader r;
  ASSERT_EQ(r.Open(f.b.Save("conversion_unit").string()), 1);
  ASSERT_EQ(TvxLoadGroup(r.h, 0), 1);
  ASSERT_NE(TvxLoadSignal(r.h, 0), nullptr);
  Signal s;
  ASSERT_EQ(s.Read(r.h), 1);
  EXPECT_EQ(std::u16string(s.unit), u"bar");
  EXPECT_EQ(std::u16string(s.comment), u"");
  EXPECT_EQ(s.discrete, 0);
  ASSERT_NE(TvxLoadTimeSignal(r.h), nullptr);
  TimeSignal t;
  t.unit[255] = u'#';
  ASSERT_EQ(t.Read(r.h), 1);
  // A text of 255 or more characters fills indexes 0 to 254 with no terminator, so the string is
  // built with an explicit length. Callers have to end the buffer themselves.
  EXPECT_EQ(std::u16string(t.unit, 255), std::u16string(255, u'u'));
  EXPECT_EQ(t.unit[255], u'#');
  EXPECT_EQ(t.monotony, 0);
  EXPECT_EQ(t.is_virtual, 0);
}

TEST(TarvexSignalProperties, Mdf3SignalAndTimeChannel) {
  mdf3test::FileDesc desc;
  mdf3test::GroupDesc g;
  g.channels = {mdf3test::DoubleTimeChannel(), {}};
  g.channels[0].sampling_rate = 0.001;
  g.channels[0].conversion = [](mdf3test::ByteWriter& w) { return w.CcLinear(0, 1, "s"); };
  g.channels[1].name = "p";
  // The signal starts after the 8-byte time value, and the record size of 9 leaves it one byte.
  g.channels[1].first_bit = 64;
  g.channels[1].long_name = "pressure long";
  g.channels[1].display_name = "Pressure";
  g.channels[1].conversion = [](mdf3test::ByteWriter& w) { return w.CcLinear(0, 1, "bar"); };
  g.record_size = 9;
  g.records.assign(3, std::vector<uint8_t>(9, 0));
  desc.groups = {g};
  mdf3test::TempMdf3File file(mdf3test::WriteMdf3(desc));
  Reader r;
  ASSERT_EQ(r.Open(file.path), 1);
  ASSERT_EQ(TvxLoadGroup(r.h, 0), 1);
  ASSERT_NE(TvxLoadTimeSignal(r.h), nullptr);
  TimeSignal t;
  ASSERT_EQ(t.Read(r.h), 1);
  EXPECT_EQ(t.monotony, 4);
  EXPECT_DOUBLE_EQ(t.raster, 0.001);
  // All records are zero, so raster, minimum and maximum come from the sampling rate and not from
  // the samples.
  EXPECT_DOUBLE_EQ(t.minimum, 0.001);
  EXPECT_DOUBLE_EQ(t.maximum, 0.001);
  EXPECT_EQ(std::u16string(t.unit), u"s");
  ASSERT_NE(TvxLoadSignal(r.h, 0), nullptr);
  Signal s;
  ASSERT_EQ(s.Read(r.h), 1);
  EXPECT_EQ(std::u16string(s.unit), u"bar");
  EXPECT_EQ(std::u16string(s.display), u"Pressure");
  // The long name is returned as the alias, and the display name as the display text. The short
  // name "p" appears in neither.
  EXPECT_EQ(std::u16string(s.alias), u"pressure long");
  EXPECT_EQ(std::u16string(s.comment), u"description");
}

// ---- Block comments.

TEST(TarvexBlockComments, Mdf4Kinds) {
  TwoChannelFile f(Links(), CnRecord(2), Links(), CnRecord(0));
  const std::string header_xml = "<HDcomment>\n<TX>run 7</TX>\n</HDcomment>";
  f.b.SetLink(f.b.hd, 5, TextBlock(f.b, "MD", header_xml));
  uint64_t next = 0;
  // The history is built from its tail: each new block links to the one made before it. "first"
  // becomes the head, and "third", whose next link is 0, ends the chain.
  for (const char* text :
       {"<FHcomment>third</FHcomment>", "<FHcomment>second</FHcomment>", "<FHcomment>first</FHcomment>"})
    next = f.b.Block("FH", {next, TextBlock(f.b, "MD", text)}, Bytes(16, 0));
  f.b.SetLink(f.b.hd, 1, next);
  f.b.SetLink(f.dg, 3, TextBlock(f.b, "TX", "dg comment"));
  f.b.SetLink(f.cg, 2, TextBlock(f.b, "TX", "acquisition"));
  f.b.SetLink(f.cg, 5, TextBlock(f.b, "TX", "cg comment"));
  f.b.SetLink(f.cg, 3, f.b.Block("SI", {TextBlock(f.b, "TX", "bus"), TextBlock(f.b, "TX", "path"), 0}, Bytes(8, 0)));
  f.b.SetLink(f.signal, 2, TextBlock(f.b, "TX", "speed"));
  f.b.SetLink(f.signal, 6, TextBlock(f.b, "TX", "rpm"));
  // A link that leads to another kind of block must read as empty text, not as that block's bytes.
  f.b.SetLink(f.signal, 5, f.b.Block("CG", {0, 0, 0, 0, 0, 0}, Bytes(32, 0)));  // not a text block
  f.b.SetLink(f.signal, 3, f.b.Block("SI", {TextBlock(f.b, "TX", "ecu"), 0, 0}, Bytes(8, 0)));
  Reader r;
  ASSERT_EQ(r.Open(f.b.Save("comments").string()), 1);
  auto comment = [&](int kind, int element) { return std::u16string(TvxGetComment(r.h, kind, element)); };
  // The header's XML is returned whole, with each line feed turned into a carriage return and line
  // feed.
  EXPECT_EQ(comment(1, 0), u"<HDcomment>\r\n<TX>run 7</TX>\r\n</HDcomment>");
  // Kind 2 follows the chain to its end and returns the last entry.
  EXPECT_EQ(comment(2, 0), u"<FHcomment>third</FHcomment>");
  EXPECT_EQ(comment(3, 0), u"");  // no group loaded yet
  EXPECT_EQ(comment(5, 6), u"");
  ASSERT_EQ(TvxLoadGroup(r.h, 0), 1);
  ASSERT_NE(TvxLoadSignal(r.h, 0), nullptr);
  // For kinds 4 and 5 the element is the link's number in the channel group or the loaded signal.
  // Kinds 6 and 7 read the source block of the channel group and of the signal. Links that are
  // zero, out of range or not text give an empty string, as do unknown kinds.
  const struct {
    int kind, element;
    std::u16string text;
  } cases[] = {{3, 0, u"dg comment"}, {4, 2, u"acquisition"}, {4, 5, u"cg comment"}, {4, 3, u""},
               {5, 2, u"speed"},      {5, 6, u"rpm"},         {5, 5, u""},           {5, 99, u""},
               {5, -1, u""},          {6, 0, u"bus"},         {6, 1, u"path"},       {6, 2, u""},
               {6, 3, u""},           {7, 0, u"ecu"},         {8, 0, u""},           {0, 0, u""}};
  for (const auto& c : cases) EXPECT_EQ(comment(c.kind, c.element), c.text) << c.kind << " " << c.element;
}

TEST(TarvexBlockComments, DamagedHistoryAndLongTexts) {
  TwoChannelFile f(Links(), CnRecord(2), Links(), CnRecord(0));
  const uint64_t fh = f.b.Block("FH", {0, TextBlock(f.b, "MD", "<x/>")}, Bytes(16, 0));
  // Following the next links would never reach an end, so the lookup has to notice the loop and
  // give an empty text.
  f.b.SetLink(fh, 0, fh);  // the history loops
  f.b.SetLink(f.b.hd, 1, fh);
  f.b.SetLink(f.b.hd, 5, TextBlock(f.b, "TX", std::string(400, 'c')));
  Reader r;
  ASSERT_EQ(r.Open(f.b.Save("comments_damaged").string()), 1);
  EXPECT_EQ(std::u16string(TvxGetComment(r.h, 2, 0)), u"");
  EXPECT_EQ(std::u16string(TvxGetComment(r.h, 1, 0)), std::u16string(255, u'c'));
}

TEST(TarvexBlockComments, Mdf3HeaderFields) {
  mdf3test::FileDesc desc;
  desc.author = "ABC";
  // The single byte 0xE9 must come back as the character U+00E9, so header text is converted from
  // its 8-bit code page and not read as UTF-8.
  desc.header_comment = "caf\xe9";
  mdf3test::GroupDesc g;
  g.channels = {mdf3test::DoubleTimeChannel()};
  g.record_size = 8;
  g.records.assign(2, std::vector<uint8_t>(8, 0));
  desc.groups = {g};
  mdf3test::TempMdf3File file(mdf3test::WriteMdf3(desc));
  Reader r;
  ASSERT_EQ(r.Open(file.path), 1);
  auto comment = [&](int kind, int element) { return std::u16string(TvxGetComment(r.h, kind, element)); };
  // For MDF3, kind 1 picks a header field by element: 0 is the author, 4 the date and 5 the time.
  // The header comment is kind 8, which is empty for the MDF4 file above.
  EXPECT_EQ(comment(1, 0), u"ABC");
  EXPECT_EQ(comment(1, 1), u"org");
  EXPECT_EQ(comment(1, 4), u"24.12.2020");
  EXPECT_EQ(comment(1, 5), u"13:05:09");
  EXPECT_EQ(comment(1, 6), u"");
  EXPECT_EQ(comment(3, 0), u"");
  EXPECT_EQ(comment(8, 0), u"caf\u00e9");
  EXPECT_EQ(TvxGetNoOfSRBlocks(r.h), 0);
  ASSERT_EQ(TvxLoadGroup(r.h, 0), 1);
  ASSERT_NE(TvxLoadTimeSignal(r.h), nullptr);
  EXPECT_EQ(TvxGetNoOfSRBlocks(r.h), 0);
  // The group has no SR blocks, so index 0 is out of range: caching reports 0, while the cycle
  // count reports -1.
  EXPECT_EQ(TvxCacheSRData(r.h, 0, 1, 0, 1), 0);
  EXPECT_EQ(TvxGetSRCycleCount(r.h, 0), -1);
}

}  // namespace
