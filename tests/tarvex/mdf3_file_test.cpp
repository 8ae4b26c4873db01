#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "mdf3/conversion.h"
#include "mdf3/mdf_file.h"
#include "mdf3_test_writer.h"

using namespace tarvex;
using namespace tarvex::mdf3;
using namespace mdf3test;

namespace {

// A written file opened by the reader, counting the unsorted-file questions.
struct Opened {
  explicit Opened(const FileDesc& desc) : Opened(WriteMdf3(desc)) {}
  explicit Opened(const std::vector<std::uint8_t>& bytes) : file(bytes) {
    mdf.SetMessageHook([this](std::u16string_view text) {
      ++questions;
      last_question = text;
    });
    result = mdf.Open(file.path);
  }
  TempMdf3File file;
  CMdf mdf;
  int result = -1;
  int questions = 0;
  std::u16string last_question;
};

ChannelDesc Time() {
  ChannelDesc c;
  c.name = "time";
  c.channel_type = 1;
  c.data_type = 3;
  c.bits = 64;
  return c;
}

ChannelDesc Channel(const std::string& name, std::uint16_t type = 0, std::uint16_t bits = 8,
                    std::uint16_t first_bit = 64) {
  ChannelDesc c;
  c.name = name;
  c.data_type = type;
  c.bits = bits;
  c.first_bit = first_bit;
  return c;
}

GroupDesc Group(std::vector<ChannelDesc> channels, std::size_t records = 2, std::uint16_t record_size = 12) {
  GroupDesc g;
  g.channels = std::move(channels);
  g.record_size = record_size;
  g.records.assign(records, std::vector<std::uint8_t>(record_size, 0));
  return g;
}

std::function<std::uint32_t(ByteWriter&)> Linear(double p1, double p2, std::string unit = "") {
  return [=](ByteWriter& w) { return w.CcLinear(p1, p2, unit); };
}

int CountDataGroups(const CMdf& mdf) {
  int n = 0;
  for (CDGBlock* dg = mdf.FirstDataGroup(); dg; dg = dg->Next()) ++n;
  return n;
}

CCNBlock* ChannelNamed(CCGBlock* cg, const std::u16string& name) {
  for (CCNBlock* cn = cg->FirstChannel(); cn; cn = cn->Next())
    if (cn->GetShortName() == name) return cn;
  return nullptr;
}

}  // namespace

TEST(Mdf3File, OpensAndReadsTheTree) {
  FileDesc desc;
  desc.author =
      "Gr\xFC\xDF"
      "e";
  desc.header_comment = "file comment";
  desc.time_stamp = 1600000000ull * 1000000000 + 500000000;
  desc.utc_offset = 1;
  ChannelDesc temp = Channel("T_oil");
  temp.conversion = Linear(-40, 0.5,
                           "\xB0"
                           "C");
  temp.long_name = "oil temperature";
  temp.display_name = "T oil";
  temp.sampling_rate = 0.001;
  temp.extension_type = 2;
  desc.groups = {Group({Time(), temp}), Group({Time()}, 3, 8)};
  Opened o(desc);
  ASSERT_EQ(o.result, 1);
  EXPECT_TRUE(o.mdf.IsOpen());
  EXPECT_FALSE(o.mdf.IsVelbrant());
  EXPECT_EQ(o.questions, 0);
  EXPECT_EQ(o.mdf.Header()->GetAuthor(),
            u"Gr\u00FC\u00DF"
            "e");
  EXPECT_EQ(o.mdf.Header()->GetDate(), u"24.12.2020");
  EXPECT_EQ(o.mdf.Header()->GetTime(), u"13:05:09");
  EXPECT_STREQ(o.mdf.HeaderComment()->GetText(), "file comment");
  double fraction = 0;
  EXPECT_EQ(o.mdf.Header()->GetStartTime(&fraction), 1600000000 - 3600);
  EXPECT_EQ(fraction, 0.5);
  ASSERT_EQ(CountDataGroups(o.mdf), 2);
  CDGBlock* dg = o.mdf.FirstDataGroup();
  EXPECT_NE(dg->GetDataBlock(), nullptr);
  EXPECT_EQ(dg->Next()->ChainIndex(), 2);
  CCGBlock* cg = dg->FirstChannelGroup();
  EXPECT_EQ(cg->GetRecordCount(), 2u);
  EXPECT_EQ(cg->GetRecordSize(), 12);
  CCNBlock* cn = ChannelNamed(cg, u"T_oil");
  ASSERT_NE(cn, nullptr);
  EXPECT_EQ(cn->ChainIndex(), 2);
  EXPECT_EQ(cn->Conversion()->GetUnit(), u"\u00B0C");
  EXPECT_EQ(cn->GetLongName(), u"oil temperature");
  EXPECT_EQ(cn->GetDisplayName(), u"T oil");
  EXPECT_EQ(cn->GetSamplingRate(), 0.001);
  ASSERT_NE(cn->Extension(), nullptr);
  EXPECT_EQ(cn->Extension()->GetExtensionType(), 2);
  EXPECT_TRUE(cn->ConversionValid());
}

TEST(Mdf3File, IdentificationDecidesWhetherTheFileOpens) {
  struct Case {
    std::string file_id;
    std::size_t cut;  // bytes kept, 0 for all
    int result;
  };
  for (const Case& c : {Case{"MDF     ", 0, 1}, Case{"MDF     ", 63, 0}, Case{std::string("MDF\0\0\0\0\0", 8), 0, 0},
                        Case{"MDF    ", 0, 0}, Case{"MDF4    ", 0, 0}}) {
    FileDesc desc;
    desc.file_id = c.file_id;
    std::vector<std::uint8_t> bytes = WriteMdf3(desc);
    if (c.cut) bytes.resize(c.cut);
    const long before = CMdfBase::LiveObjects();
    {
      Opened o(bytes);
      EXPECT_EQ(o.result, c.result) << c.file_id << " " << c.cut;
      EXPECT_EQ(o.mdf.IsOpen(), c.result == 1);
      if (c.result == 0) {
        EXPECT_EQ(o.mdf.IdBlock(), nullptr);
      }
    }
    EXPECT_EQ(CMdfBase::LiveObjects(), before);
  }
  CMdf missing;
  EXPECT_EQ(missing.Open("/nonexistent/file.mdf"), 0);
  EXPECT_FALSE(missing.IsOpen());
}

TEST(Mdf3File, VelbrantProgramIdentifier) {
  for (auto [program, velbrant] : std::vector<std::pair<std::string, bool>>{
           {"VELBRANT", true}, {"velbrant", false}, {"VELBRAN ", false}, {"VELBRAN", false}}) {
    FileDesc desc;
    desc.program = program;
    Opened o(desc);
    ASSERT_EQ(o.result, 1);
    EXPECT_EQ(o.mdf.IsVelbrant(), velbrant) << program;
  }
}

TEST(Mdf3File, HeaderSizes) {
  for (auto [size, length, stamped] : std::vector<std::tuple<std::uint16_t, std::uint64_t, bool>>{
           {164, 164, false}, {208, 208, true}, {300, 208, true}}) {
    FileDesc desc;
    desc.header_size = size;
    desc.time_stamp = 123456789000000000ull;
    desc.groups = {Group({Time()})};
    Opened o(desc);
    ASSERT_EQ(o.result, 1) << size;
    EXPECT_EQ(o.mdf.Header()->BlockLength(), length) << size;
    EXPECT_EQ(o.mdf.Header()->GetTimeStamp(), stamped ? desc.time_stamp : 0) << size;
    EXPECT_EQ(CountDataGroups(o.mdf), 1) << size;
  }
}

TEST(Mdf3File, FilesWithoutDataGroupsOrChannelGroups) {
  Opened empty{FileDesc{}};
  EXPECT_EQ(empty.result, 1);
  EXPECT_EQ(empty.mdf.FirstDataGroup(), nullptr);

  FileDesc desc;
  GroupDesc g = Group({});
  desc.groups = {g};
  Opened no_channels(desc);
  EXPECT_EQ(no_channels.result, 1);
  EXPECT_EQ(no_channels.mdf.FirstDataGroup()->FirstChannelGroup()->FirstChannel(), nullptr);
}

TEST(Mdf3File, UnsortedDataGroupsAreRefused) {
  FileDesc desc;
  desc.groups = {Group({Time()}), Group({Time()}), Group({Time()})};
  desc.groups[1].channel_group_count = 2;
  Opened o(desc);
  ASSERT_EQ(o.result, 1);
  EXPECT_EQ(o.questions, 1);
  EXPECT_EQ(o.last_question, u"Die Datei ist unsortiert.\nBitte sortieren Sie zun\u00E4chst.");
  ASSERT_EQ(CountDataGroups(o.mdf), 3);
  EXPECT_EQ(o.mdf.FirstDataGroup()->Next()->FirstChannelGroup(), nullptr);
  EXPECT_NE(o.mdf.FirstDataGroup()->Next()->Next()->FirstChannelGroup(), nullptr);

  // Refusing the first group fails the open and leaves no block behind.
  desc.groups[0].channel_group_count = 3;
  const long before = CMdfBase::LiveObjects();
  {
    Opened first(desc);
    EXPECT_EQ(first.result, 0);
    EXPECT_EQ(first.questions, 1);
    EXPECT_FALSE(first.mdf.IsOpen());
    EXPECT_EQ(first.mdf.Stream(), nullptr);
    EXPECT_EQ(first.mdf.Header(), nullptr);
    EXPECT_EQ(CMdfBase::LiveObjects(), before + 1);  // the CMdf itself
  }

  // Without a hook nothing is shown and the group is still refused.
  TempMdf3File file(WriteMdf3(desc));
  CMdf quiet;
  EXPECT_EQ(quiet.Open(file.path), 0);
}

TEST(Mdf3File, ChainedChannelGroupsAreBothRead) {
  FileDesc desc;
  desc.groups = {Group({Time()})};
  desc.groups[0].second_channel_group = true;
  Opened o(desc);
  ASSERT_EQ(o.result, 1);
  EXPECT_EQ(o.questions, 0);
  CCGBlock* cg = o.mdf.FirstDataGroup()->FirstChannelGroup();
  ASSERT_NE(cg->Next(), nullptr);
  EXPECT_EQ(cg->Next()->ChainIndex(), 2);
  EXPECT_EQ(cg->Next()->GetRecordId(), 2);
}

TEST(Mdf3File, ShortAndLongBlocks) {
  FileDesc desc;
  desc.groups = {Group({Time()})};
  desc.groups[0].dg_block_size = 20;
  desc.groups[0].record_ids = 1;
  desc.groups[0].cg_block_size = 30;
  ChannelDesc old = Channel("old");
  old.block_size = 218;
  old.long_name = "never written";
  ChannelDesc wide = Channel("wide", 2, 64, 0);
  ChannelDesc single = Channel("single", 2, 32, 0);
  desc.groups[0].channels = {Time(), old, wide, single};
  Opened o(desc);
  ASSERT_EQ(o.result, 1);
  CDGBlock* dg = o.mdf.FirstDataGroup();
  EXPECT_EQ(dg->BlockLength(), 20u);
  EXPECT_EQ(dg->GetChannelGroupCount(), 0);
  EXPECT_EQ(dg->GetRecordIdCount(), 0);
  CCGBlock* cg = dg->FirstChannelGroup();
  EXPECT_EQ(cg->BlockLength(), 30u);
  EXPECT_EQ(cg->GetRecordCount(), 2u);
  CCNBlock* cn = ChannelNamed(cg, u"old");
  EXPECT_EQ(cn->BlockLength(), 218u);
  EXPECT_EQ(cn->GetLongNameLink(), 0u);
  EXPECT_EQ(cn->GetDisplayNameLink(), 0u);
  EXPECT_EQ(cn->GetAdditionalByteOffset(), 0);
  EXPECT_EQ(ChannelNamed(cg, u"wide")->GetDataType(), 3);
  EXPECT_EQ(ChannelNamed(cg, u"single")->GetDataType(), 2);
}

TEST(Mdf3File, NoValueMarkers) {
  struct Case {
    const char* what;
    std::string comment;
    std::string channel;
    bool has_marker;
    double physical, raw;
  };
  const std::vector<Case> cases = {
      {"decimal", "NoValue\tJa\tSpeed\t-1\n", "Speed", true, -1, -2},
      {"suffix cut from the channel", "NoValue\tJa\tSpeed\t-1\n", "Speed (1)", true, -1, -2},
      {"suffix in the line", "NoValue\tJa\tSpeed (1)\t-1\n", "Speed (1)", false, 0, 0},
      {"case of A to Z ignored", "NoValue\tJa\tSPEED\t4\n", "speed", true, 4, 8},
      {"hex", "NoValue\tJa\tSpeed\t-1\t0x000000000000F03F\n", "Speed", true, 1.0, 2},
      {"not Ja", "NoValue\tNein\tSpeed\t-1\n", "Speed", false, 0, 0},
      {"other text first", "Header line\nNoValue\tJa\tSpeed\t7\n", "Speed", true, 7, 14},
      {"unknown channel before", "NoValue\tJa\tOther\t1\nNoValue\tJa\tSpeed\t3\n", "Speed", true, 3, 6},
      {"no number", "NoValue\tJa\tSpeed\tabc\n", "Speed", true, 0, 0},
      {"short hex ignored", "NoValue\tJa\tSpeed\t-1\t0x00F03F\n", "Speed", true, -1, -2},
      {"CRLF lines", "NoValue\tJa\tSpeed\t5\r\nNoValue\tJa\tOther\t1\r\n", "Speed", true, 5, 10},
  };
  for (const Case& c : cases) {
    FileDesc desc;
    ChannelDesc speed = Channel(c.channel, 1, 16, 64);
    speed.conversion = Linear(0, 0.5);
    desc.groups = {Group({Time(), speed})};
    desc.groups[0].comment = c.comment;
    Opened o(desc);
    ASSERT_EQ(o.result, 1);
    CCNBlock* cn = o.mdf.FirstDataGroup()->FirstChannelGroup()->FirstChannel()->Next();
    EXPECT_EQ(cn->HasMarker(), c.has_marker) << c.what;
    if (!c.has_marker) continue;
    EXPECT_EQ(cn->MarkerPhysical(), c.physical) << c.what;
    EXPECT_EQ(cn->MarkerRaw(), c.raw) << c.what;
  }
}

TEST(Mdf3File, LowerCaseHexDigitsFillWithOnes) {
  FileDesc desc;
  desc.groups = {Group({Time(), Channel("Speed", 3, 64, 0)})};
  desc.groups[0].comment = "NoValue\tJa\tSpeed\t-1\t0x000000000000f03f";
  Opened o(desc);
  const std::uint8_t bytes[8] = {0, 0, 0, 0, 0, 0, 0xF0, 0xFF};
  EXPECT_EQ(o.mdf.FirstDataGroup()->FirstChannelGroup()->FirstChannel()->Next()->MarkerPhysical(), LeDouble(bytes));
}

TEST(Mdf3File, TimeChannelMarkers) {
  FileDesc desc;
  ChannelDesc time = Time();
  time.conversion = Linear(0, 0);
  desc.groups = {Group({time}), Group({Time()}, 0)};
  Opened o(desc);
  CCNBlock* t = o.mdf.FirstDataGroup()->FirstChannelGroup()->FirstChannel();
  EXPECT_TRUE(t->HasMarker());
  EXPECT_EQ(t->MarkerPhysical(), 1e308);
  EXPECT_EQ(t->MarkerRaw(), 1e308);
  EXPECT_FALSE(o.mdf.FirstDataGroup()->Next()->FirstChannelGroup()->FirstChannel()->HasMarker());
}

TEST(Mdf3File, RangeTableConversionGivesTheChannelItsMarker) {
  FileDesc desc;
  ChannelDesc c = Channel("state", 1, 16, 64);
  c.conversion = [](ByteWriter& w) {
    const std::uint32_t at = w.CcRangeTable({{-1, -1, 0}}, 0);
    w.Patch32(at + 66 + 16, w.Tx("Signal ung\xFCltig"));
    w.Patch32(at + 46 + 16, w.Tx("{LINEAR_CONV} 2*{X}+5"));
    return at;
  };
  desc.groups = {Group({Time(), c})};
  Opened o(desc);
  CCNBlock* cn = o.mdf.FirstDataGroup()->FirstChannelGroup()->FirstChannel()->Next();
  EXPECT_TRUE(cn->HasMarker());
  EXPECT_EQ(cn->MarkerPhysical(), 3);
  EXPECT_EQ(cn->MarkerRaw(), -1);
}

TEST(Mdf3File, ValueRangesAndDataTypeRanges) {
  struct Case {
    std::uint16_t type, bits;
    std::function<std::uint32_t(ByteWriter&)> conversion;
    double min, max;
  };
  const std::vector<Case> cases = {
      {0, 8, nullptr, 0, 255},   {1, 16, nullptr, -32768, 32767},    {1, 16, Linear(1, 2), -65535, 65535},
      {9, 12, nullptr, 0, 4095}, {13, 32, nullptr, 0, 4294967295.0}, {2, 32, nullptr, -2147483648.0, 2147483647.0},
      {1, 0, nullptr, 0, 0},
  };
  for (const Case& c : cases) {
    FileDesc desc;
    ChannelDesc ch = Channel("x", c.type, c.bits, 0);
    ch.conversion = c.conversion;
    ch.range_valid = true;
    ch.range_min = 10;
    ch.range_max = 20;
    desc.groups = {Group({ch}, 1, 8)};
    Opened o(desc);
    const CCNBlock* cn = o.mdf.FirstDataGroup()->FirstChannelGroup()->FirstChannel();
    double max = 0;
    EXPECT_EQ(cn->GetDataTypeRange(&max), c.min) << c.type << "/" << c.bits;
    EXPECT_EQ(max, c.max) << c.type << "/" << c.bits;
    EXPECT_EQ(cn->RawMin(), 10);
    EXPECT_EQ(cn->PhysicalMax(), c.conversion ? 41 : 0);
  }
}

TEST(Mdf3File, CloseAndReopen) {
  FileDesc desc;
  desc.groups = {Group({Time(), Channel("a")})};
  Opened o(desc);
  ASSERT_EQ(o.result, 1);
  o.mdf.CloseFile();
  o.mdf.CloseFile();
  EXPECT_FALSE(o.mdf.IsOpen());
  EXPECT_EQ(o.mdf.Stream(), nullptr);
  EXPECT_EQ(o.mdf.FirstDataGroup()->FirstChannelGroup()->FirstChannel()->GetShortName(), u"time");

  const long live = CMdfBase::LiveObjects();
  EXPECT_EQ(o.mdf.Open(o.file.path), 1);
  EXPECT_EQ(CMdfBase::LiveObjects(), live);  // the first tree was released
}

TEST(Mdf3File, CodePageOfVersion330Files) {
  for (auto [version, code_page, expected] :
       std::vector<std::tuple<std::uint16_t, std::uint16_t, std::u16string>>{{330, 65001, u"\u00B5s"},
                                                                             {330, 0, u"\u00C2\u00B5s"},
                                                                             {320, 65001, u"\u00C2\u00B5s"},
                                                                             {330, 1252, u"\u00C2\u00B5s"}}) {
    FileDesc desc;
    desc.version = version;
    desc.code_page = code_page;
    ChannelDesc c = Channel("x");
    c.long_name = "\xC2\xB5s";
    desc.groups = {Group({c})};
    Opened o(desc);
    EXPECT_EQ(o.mdf.FirstDataGroup()->FirstChannelGroup()->FirstChannel()->GetLongName(), expected)
        << version << " " << code_page;
  }
}

TEST(Mdf3File, LoopingChainsEnd) {
  FileDesc desc;
  desc.groups = {Group({Time(), Channel("a")})};
  std::vector<std::uint8_t> bytes = WriteMdf3(desc);
  // Point the DG's next link and the last CN's next link back at themselves.
  Opened probe(bytes);
  CDGBlock* dg = probe.mdf.FirstDataGroup();
  const auto dg_at = static_cast<std::uint32_t>(dg->FilePosition());
  const auto cn_at = static_cast<std::uint32_t>(dg->FirstChannelGroup()->FirstChannel()->Next()->FilePosition());
  for (int i = 0; i < 4; ++i) {
    bytes[dg_at + 4 + i] = static_cast<std::uint8_t>(dg_at >> (8 * i));
    bytes[cn_at + 4 + i] = static_cast<std::uint8_t>(cn_at >> (8 * i));
  }
  Opened o(bytes);
  ASSERT_EQ(o.result, 1);
  EXPECT_EQ(CountDataGroups(o.mdf), 1);
  EXPECT_EQ(o.mdf.FirstDataGroup()->FirstChannelGroup()->FirstChannel()->Next()->Next(), nullptr);
}

TEST(Mdf3File, TruncatedAndCorruptFilesFailCleanly) {
  FileDesc desc;
  ChannelDesc formula = Channel("f", 1, 16, 64);
  formula.conversion = [](ByteWriter& w) { return w.CcFormula("X*2"); };
  ChannelDesc table = Channel("t", 0, 8, 80);
  table.conversion = [](ByteWriter& w) { return w.CcTable(1, {{0, 0}, {10, 100}}); };
  desc.header_comment = "comment";
  desc.groups = {Group({Time(), formula, table}, 4), Group({Time()}, 2, 8)};
  desc.groups[0].comment = "NoValue\tJa\tf\t3\n";
  const std::vector<std::uint8_t> good = WriteMdf3(desc);
  const long before = CMdfBase::LiveObjects();
  auto walk = [](CMdf& mdf) {
    std::vector<double> values(8);
    std::vector<std::uint8_t> records(64, 0x5A);
    for (CDGBlock* dg = mdf.FirstDataGroup(); dg; dg = dg->Next())
      for (CCGBlock* cg = dg->FirstChannelGroup(); cg; cg = cg->Next())
        for (CCNBlock* cn = cg->FirstChannel(); cn; cn = cn->Next()) {
          (void)cn->GetMatchName();
          if (dg->GetDataBlock())
            dg->GetDataBlock()->ReadChannelValues(*cn, records.data(), records.size(), values.data(), 0, 8, true);
        }
  };
  for (std::size_t cut = 0; cut < good.size(); ++cut) {
    Opened o(std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut)));
    walk(o.mdf);
  }
  std::mt19937 random(12345);
  for (int round = 0; round < 400; ++round) {
    std::vector<std::uint8_t> bad = good;
    for (int k = 0; k < 6; ++k) bad[64 + random() % (bad.size() - 64)] = static_cast<std::uint8_t>(random());
    Opened o(bad);
    walk(o.mdf);
  }
  EXPECT_EQ(CMdfBase::LiveObjects(), before);
}
