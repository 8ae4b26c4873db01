#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdlib>
#include <ctime>
#include <utility>

#include "mdf3/conversion.h"
#include "mdf3/mdf_file.h"
#include "mdf3/program_block.h"
#include "mdf3/property_list.h"
#include "mdf3_test_writer.h"

using namespace tarvex;
using namespace tarvex::mdf3;
using namespace mdf3test;

namespace {

using Row = std::pair<std::u16string, std::u16string>;

std::vector<Row> Rows(const PropertyTable& table, int from = 0) {
  std::vector<Row> rows;
  for (int r = from; r < table.GetItemCount(); ++r) rows.emplace_back(table.Text(r, 0), table.Text(r, 1));
  return rows;
}

// The row whose property is name, or an empty row.
Row Find(const PropertyTable& table, const std::u16string& name) {
  for (const Row& row : Rows(table))
    if (row.first == name) return row;
  return {};
}

int RowOf(const PropertyTable& table, const std::u16string& name) {
  for (int r = 0; r < table.GetItemCount(); ++r)
    if (table.Text(r, 0) == name) return r;
  return -1;
}

// A block of the given class read from bytes at offset at.
template <typename Block, typename... Args>
void ReadAt(Block& block, const std::vector<std::uint8_t>& bytes, std::uint32_t at, Args... args) {
  MemoryFile file(bytes);
  BlockStream stream(file.file, kCodePageWindows1252);
  ASSERT_TRUE(stream.Seek(at));
  block.Read(stream, args...);
}

template <typename Block>
PropertyTable Listed(Block& block) {
  PropertyTable table(2);
  block.ShowProperties(table);
  return table;
}

std::u16string Ascii(const std::string& text) { return std::u16string(text.begin(), text.end()); }

std::u16string DecimalAndHexText(std::uint64_t value) {
  char text[48];
  std::snprintf(text, sizeof text, "%llu, 0x%llX", static_cast<unsigned long long>(value),
                static_cast<unsigned long long>(value));
  return Ascii(text);
}

int OpenDescriptors() {
  int n = 0;
  if (DIR* dir = opendir("/proc/self/fd")) {
    while (readdir(dir)) ++n;
    closedir(dir);
  }
  return n;
}

// The records of a special-job-data block, laid out field by field.
struct JobData {
  ByteWriter w;
  JobData() { w.Text("SpecialJobData", 18); }
  JobData& Count(std::uint16_t n) {
    w.U16(n);
    return *this;
  }
  JobData& Scalar(const std::string& name, const std::string& unit, double value) {
    w.Zeros(16).Text(name, 200).Text(unit, 152).F64(value);
    return *this;
  }
  JobData& Curve(const std::string& name, const std::string& unit, const std::vector<double>& x,
                 const std::vector<double>& y) {
    w.Zeros(16).Text(name, 200).Text(unit, 152).U16(static_cast<std::uint16_t>(8 * x.size())).Zeros(6);
    for (double v : x) w.F64(v);
    for (double v : y) w.F64(v);
    return *this;
  }
  JobData& Map(const std::string& name, const std::string& unit, std::uint16_t nx, std::uint16_t ny,
               const std::vector<double>& values) {
    w.Zeros(16).Text(name, 200).Text(unit, 152).U16(nx).U16(ny);
    for (double v : values) w.F64(v);
    return *this;
  }
  JobData& Fault(std::uint16_t a, std::uint16_t b, const std::string& name, const std::string& text,
                 const std::vector<std::uint8_t>& bytes) {
    w.U16(a).Zeros(2).U16(b).Zeros(10).Text(name, 250).Text(text, 102).U16(static_cast<std::uint16_t>(bytes.size()));
    w.Zeros(2).Raw(bytes);
    return *this;
  }
  JobData& Job(std::uint16_t number, std::uint16_t type, const std::string& name, const std::string& text,
               const std::vector<std::uint8_t>& bytes) {
    w.U16(number).Zeros(2).U16(type).Zeros(10).Text(name, 250).Text(text, 126);
    w.U16(static_cast<std::uint16_t>(bytes.size())).Zeros(2).Raw(bytes);
    return *this;
  }
  std::vector<std::uint8_t>& Bytes() { return w.Data(); }
};

std::vector<std::uint8_t> Sequence(std::size_t n) {
  std::vector<std::uint8_t> bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i);
  return bytes;
}

std::u16string HexRun(std::size_t from, std::size_t to) {
  std::u16string text;
  char digits[4];
  for (std::size_t i = from; i <= to; ++i) {
    std::snprintf(digits, sizeof digits, "%02zX", i);
    if (i > from) text += u",";
    text += Ascii(digits);
  }
  return text;
}

JobData EveryKindOfJobData() {
  JobData d;
  d.Count(1).Scalar("Boost", "bar", 1.25);
  d.Count(1).Curve("Torque", "Nm", {1, 3}, {2, 4});
  d.Count(1).Map("Ignition", "deg", 2, 1, {10, 20, 1, 7.5, 8.25});
  d.Count(1).Fault(7, 9, "Fault", "P0101", Sequence(85));
  d.Count(1).Job(3, 4, "Job", "read", {0xAB, 0x01});
  return d;
}

const std::vector<Row> kEveryKindOfJobDataRows = {
    {u"Skalare", u"N = 1"},
    {u"Boost", u"1.250000000000000 [bar]"},
    {u"Kennlinien", u"N = 1"},
    {u"Torque", u"{1.00,2.00|3.00,4.00} [Nm]"},
    {u"Kennfelder", u"N = 1"},
    {u"Ignition", u"{10.00|20.00} [deg]"},
    {u"Fehlerspeicher", u"N = 1"},
    {u"Fault", u"[7,9,P0101] = {" + HexRun(0, 40)},
    {u"    ", u"    " + HexRun(41, 80)},
    {u"    ", u"    " + HexRun(81, 84) + u"}"},
    {u"Allgemeine Jobs", u"N = 1"},
    {u"Job", u"(Job 3: Typ = 4, read) = {AB,01}"},
};

ChannelDesc Time() { return DoubleTimeChannel(); }

ChannelDesc Channel(const std::string& name) {
  ChannelDesc c;
  c.name = name;
  c.first_bit = 64;
  c.bits = 16;
  return c;
}

GroupDesc Group(std::vector<ChannelDesc> channels, std::uint16_t record_size,
                std::vector<std::vector<std::uint8_t>> records = {}) {
  GroupDesc g;
  g.channels = std::move(channels);
  g.record_size = record_size;
  g.records = std::move(records);
  return g;
}

// A PR block around data; size overrides the stored block size.
std::vector<std::uint8_t> ProgramBlock(const std::vector<std::uint8_t>& data, int size = -1) {
  ByteWriter w;
  w.Raw("PR").U16(static_cast<std::uint16_t>(size >= 0 ? size : static_cast<int>(data.size()) + 4)).Raw(data);
  return w.Data();
}

// Lumeno time-stamp descriptors: the head text, a version and the descriptors (group, six
// doubles, flag), as many as the block size announces.
std::vector<std::uint8_t> TimeStampDescriptors(const std::string& version,
                                               const std::vector<std::pair<int, int>>& group_flags) {
  ByteWriter w;
  w.Text("Lumeno time-stamp descriptors", 32).Text(version, 14);
  for (auto [group, flag] : group_flags) {
    w.U32(static_cast<std::uint32_t>(group)).Zeros(4);
    for (double v : {-1.0, 2.5, 0.001, 0.0, 0.0, 100.0}) w.F64(v);
    w.U32(static_cast<std::uint32_t>(flag)).Zeros(28);
  }
  return ProgramBlock(w.Data(), static_cast<int>(50 + 88 * group_flags.size()));
}

// A written file opened by the reader.
struct Opened {
  explicit Opened(const std::vector<std::uint8_t>& bytes) : file(bytes) { result = mdf.Open(file.path); }
  explicit Opened(const FileDesc& desc) : Opened(WriteMdf3(desc)) {}
  TempMdf3File file;
  CMdf mdf;
  int result = 0;
};

class Mdf3Listing : public ::testing::Test {
 protected:
  void SetUp() override { ClearListColumnsPrepared(); }
};

}  // namespace

TEST_F(Mdf3Listing, PositionAndLengthInDecimalAndHexadecimal) {
  ByteWriter w;
  w.Zeros(74).Raw("DG").U16(28).U32(0x1234).U32(200).U32(0).U32(0xFFFFFFF0).U16(1).U16(2).U32(0);
  CDGBlock dg;
  ReadAt(dg, w.Data(), 74, static_cast<CMdf*>(nullptr));
  PropertyTable table;  // a control without columns gets the two it needs
  dg.ShowProperties(table);
  EXPECT_EQ(Rows(table), (std::vector<Row>{{u"File Pos.", u"74, 0x4A"},
                                           {u"Block length", u"28, 0x1C"},
                                           {u"No. of channel grps", u"1"},
                                           {u"Offset DGBlock", u"4660, 0x1234"},
                                           {u"Offset CGBlock", u"200, 0xC8"},
                                           {u"Offset Data", u"4294967280, 0xFFFFFFF0"},
                                           {u"Record IDs", u"record ID (UINT8) before and after each data record"}}));
  ASSERT_EQ(table.Columns().size(), 2u);
  EXPECT_EQ(table.Columns()[0].title, u"Property");
  EXPECT_EQ(table.Columns()[0].width, 100);
  EXPECT_EQ(table.Columns()[1].title, u"Contents");
  EXPECT_EQ(table.Columns()[1].width, 300);
  EXPECT_TRUE(ListColumnsPrepared());

  // A listing empties the list first, and the record-id texts follow the field.
  for (auto [ids, text] : std::vector<std::pair<std::uint16_t, std::u16string>>{
           {0, u"data records without record ID"}, {1, u"record ID (UINT8) before each data record"}, {3, u""}}) {
    PutLe16(&dg.Bytes()[22], ids);
    dg.ShowProperties(table);
    EXPECT_EQ(table.GetItemCount(), 7);
    EXPECT_EQ(table.Text(6, 1), text);
  }
}

TEST_F(Mdf3Listing, ColumnsArePreparedOncePerProcess) {
  PropertyTable wide(5);
  CIDBlock id;
  id.ShowProperties(wide);
  // Columns beyond two are removed from the front, and the two left are titled.
  ASSERT_EQ(wide.Columns().size(), 2u);
  EXPECT_EQ(wide.Columns()[0].title, u"Property");

  PropertyTable later(2);
  id.ShowProperties(later);
  EXPECT_EQ(later.Columns()[0].title, u"");  // already prepared: the flag is the process's
  EXPECT_EQ(later.GetItemCount(), 8);
}

TEST_F(Mdf3Listing, IdentificationBlock) {
  FileDesc desc;
  desc.program = "VELBRANT";
  desc.byte_order = 1;
  CIDBlock id;
  ReadAt(id, WriteMdf3(desc), 0);
  EXPECT_EQ(Rows(Listed(id)), (std::vector<Row>{{u"File Pos.", u"0, 0x0"},
                                                {u"Block length", u"64, 0x40"},
                                                {u"File ID", u"MDF     "},
                                                {u"Format ID", u"3.30"},
                                                {u"Program ID", u"VELBRANT"},
                                                {u"Byte order", u"Motorola"},
                                                {u"FP format", u"IEEE 754"},
                                                {u"Version", u"330"}}));
}

TEST_F(Mdf3Listing, HeaderBlockWithAndWithoutTimeStamp) {
  setenv("TZ", "UTC", 1);
  tzset();
  FileDesc desc;
  desc.groups = {};
  CHeaderBlock plain;
  ReadAt(plain, WriteMdf3(desc), 64);
  const PropertyTable without = Listed(plain);
  EXPECT_EQ(RowOf(without, u"No. of data grps"), 9);
  EXPECT_EQ(RowOf(without, u"Local Time Start"), -1);
  EXPECT_EQ(without.Text(2, 1), u"HD");
  EXPECT_EQ(without.Text(5, 1), u"author");
  EXPECT_EQ(without.Text(12, 0), u"Offset PRBlock");

  desc.time_stamp = 1600000000ull * 1000000000 + 123456789;
  desc.utc_offset = -5;
  CHeaderBlock stamped;
  ReadAt(stamped, WriteMdf3(desc), 64);
  const PropertyTable with = Listed(stamped);
  EXPECT_EQ(RowOf(with, u"No. of data grps"), 13);
  EXPECT_EQ(Rows(with, 9).front(), Row(u"Local Time Start", u"13. 09. 2020  17:26:40,123456789"));
  EXPECT_EQ(Find(with, u"Time Offset (h)").second, u"-5");
  EXPECT_EQ(Find(with, u"Timer Quality Class").second, u"0");
  EXPECT_EQ(Find(with, u"Timer ID").second, u"timer");
  EXPECT_EQ(Find(with, u"Offset DGBlock").second, u"0, 0x0");

  // The largest time stamp with the most negative offset still gives a start text.
  PutLe16(&stamped.Bytes()[172], 0x8000);
  for (int i = 0; i < 8; ++i) stamped.Bytes()[164 + i] = 0xFF;
  const PropertyTable odd = Listed(stamped);
  EXPECT_FALSE(Find(odd, u"Local Time Start").second.empty());
  unsetenv("TZ");
  tzset();
}

TEST_F(Mdf3Listing, TextBlockLines) {
  struct Case {
    std::string text;
    std::vector<Row> lines;
  };
  const std::string long_line(300, 'x');
  for (const Case& c : std::vector<Case>{
           {"first\r\n\r\nsecond", {{u"Text", u"first"}, {u" ", u"second"}}},
           {"\r\nname\tvalue\n", {{u"Text", u"name:value"}}},
           {long_line + "\rend",
            {{u"Text", Ascii(long_line.substr(0, 255))}, {u" ", Ascii(long_line.substr(255))}, {u" ", u"end"}}},
           {"", {}}}) {
    ByteWriter w;
    w.Tx(c.text);
    CTextBlock text;
    ReadAt(text, w.Data(), 0);
    const PropertyTable table = Listed(text);
    EXPECT_EQ(table.Text(1, 1), DecimalAndHexText(c.text.size() + 1));
    EXPECT_EQ(Find(table, u"Text length").second, Ascii(std::to_string(c.text.size())));
    EXPECT_EQ(Rows(table, 3), c.lines) << c.text;
  }
}

TEST_F(Mdf3Listing, ChannelBlock) {
  FileDesc desc;
  ChannelDesc t = Time();
  t.data_type = 15;
  t.range_valid = true;
  t.range_min = -1.5;
  t.range_max = 2;
  t.sampling_rate = 0.01;
  t.byte_offset = 3;
  desc.groups = {Group({t, Channel("speed")}, 12)};
  Opened o(desc);
  ASSERT_EQ(o.result, 1);
  CCNBlock* cn = o.mdf.FirstDataGroup()->FirstChannelGroup()->FirstChannel();
  const PropertyTable table = Listed(*cn);
  EXPECT_EQ(Rows(table, 2), (std::vector<Row>{{u"Offset CNBlock", DecimalAndHexText(cn->GetNextLink())},
                                              {u"Offset CCBlock", u"0, 0x0"},
                                              {u"Offset TXBlock", u"0, 0x0"},
                                              {u"Offset CEBlock", u"0, 0x0"},
                                              {u"Name", u"time"},
                                              {u"Label", u"description"},
                                              {u"Type", u"Time channel"},
                                              {u"First bit", u"0"},
                                              {u"No. of bits", u"64"},
                                              {u"Byte offset", u"3"},
                                              {u"Data type", u"unknown (15)"},
                                              {u"Implementation range", u"yes (0x1)"},
                                              {u"Range: Minimum", u"-1.500000000000000"},
                                              {u"Range: Maximum", u"2.000000000000000"},
                                              {u"Sampling rate", u"0.010000000000000 [s]"}}));
  const PropertyTable data = Listed(*cn->Next());
  EXPECT_EQ(Find(data, u"Type").second, u"Data channel");
  EXPECT_EQ(Find(data, u"Data type").second, u"unsigned integer");
  EXPECT_EQ(Find(data, u"Implementation range").second, u"no (0x0)");

  for (auto [type, name] :
       std::vector<std::pair<std::uint16_t, std::u16string>>{{1, u"signed integer (two\u2019s complement)"},
                                                             {3, u"IEEE 754 floating-point format"},
                                                             {7, u"String (NULL terminated)"},
                                                             {8, u"Byte Array"},
                                                             {10, u"signed integer (two\u2019s complement, Motorola)"},
                                                             {12, u"IEEE 754 floating-point format (Motorola)"},
                                                             {13, u"unsigned integer"},
                                                             {4, u"unknown (4)"}}) {
    PutLe16(&cn->Bytes()[190], type);
    EXPECT_EQ(Find(Listed(*cn), u"Data type").second, name);
  }
}

TEST_F(Mdf3Listing, ConversionBlocksByType) {
  struct Case {
    std::function<std::uint32_t(ByteWriter&)> write;
    std::u16string type;
    std::vector<Row> rows;  // the rows behind "No. of parameters"
  };
  const std::vector<Case> cases = {
      {[](ByteWriter& w) { return w.CcLinear(10, 0.5, "rpm"); },
       u"0: parametric, linear",
       {{u"Faktor", u"0.5"}, {u"Offset", u"10"}}},
      {[](ByteWriter& w) {
         return w.CcTable(1, {{0, 0}, {10, 100.5}});
       },
       u"1: tabular with interpolation",
       {{u"Input -> Output 1", u"0.000000000000000 -> 0.000000000000000"},
        {u"Input -> Output 2", u"10.000000000000000 -> 100.500000000000000"}}},
      {[](ByteWriter& w) {
         return w.CcTable(2, {{0, 0}});
       },
       u"2: tabular",
       {}},
      {[](ByteWriter& w) {
         return w.CcParams(9, {0, 2, 1, 0, 0, 1});
       },
       u"9: ASAP2 Rational conversion formula",
       {{u"Parameter 1", u"0.000000000000000"},
        {u"Parameter 2", u"2.000000000000000"},
        {u"Parameter 3", u"1.000000000000000"},
        {u"Parameter 4", u"0.000000000000000"},
        {u"Parameter 5", u"0.000000000000000"},
        {u"Parameter 6", u"1.000000000000000"},
        {u"Parameter 7", u"0.000000000000000"}}},
      {[](ByteWriter& w) { return w.CcFormula("x*2+1"); }, u"10: ASAM-MCD2 Text formula", {{u"Formula", u"X*2+1"}}},
      {[](ByteWriter& w) {
         const std::uint32_t at = w.CcHead(11, 2, 46 + 80);
         w.F64(0).Text("off", 32).F64(1).Text("on", 32);
         return at;
       },
       u"11: ASAM-MCD2 Text Table, (COMPU_VTAB)",
       {{u"Input -> Output 1", u"0.000000000000000 -> off"}, {u"Input -> Output 2", u"1.000000000000000 -> on"}}},
      {[](ByteWriter& w) {
         const std::uint32_t invalid = w.Tx("Signal ung\xFCltig");
         const std::uint32_t linear = w.Tx("{LINEAR_CONV} 2*{X}+5");
         return w.CcRangeTable({{-1, -1, invalid}}, linear);
       },
       u"0: parametric, linear",
       {{u"ermitt. Faktor", u"2"},
        {u"ermitt. Offset", u"5"},
        {u"Default", u"{LINEAR_CONV} 2*{X}+5"},
        {u"Min / Max 1", u"-1.000000000000000 / -1.000000000000000  -> Signal ung\u00FCltig"}}},
      {[](ByteWriter& w) {
         const std::uint32_t low = w.Tx("low");
         return w.CcRangeTable({{0, 0.5, low}, {0.5, 1, 0}}, 0);
       },
       u"11: ASAM-MCD2 Text Table, (COMPU_VTAB)",
       {{u"Min / Max 1", u"0.000000000000000 / 0.500000000000000  -> low"},
        {u"Min / Max 2", u"0.500000000000000 / 1.000000000000000  -> "}}},
      {[](ByteWriter& w) {
         const std::uint32_t at = w.CcHead(132, 1, 53);
         // 9.123 s, 5 min, 13 h, 24th, December, year 20; the spare high bits are not shown.
         w.U16(9123).U8(5 | 0x40).U8(13 | 0xE0).U8(24 | 0x80).U8(12).U8(20 | 0x80);
         return at;
       },
       u"132: Date (Based on 7 Byte Date data structure)",
       {{u"Date", u"24. 12. 20  13:05:09,123"}}},
      {[](ByteWriter& w) { return w.CcHead(133, 0, 52); }, u"133: Time (Based on 6 Byte Time data structure)", {}},
      {[](ByteWriter& w) { return w.CcHead(65535, 2, 46); }, u"65535: unknown", {}},
  };
  for (const Case& c : cases) {
    ByteWriter w;
    w.Zeros(8);
    const std::uint32_t at = c.write(w);
    CCCBlock cc;
    ReadAt(cc, w.Data(), at);
    const PropertyTable table = Listed(cc);
    EXPECT_EQ(table.Text(0, 0), u"File Pos.");
    EXPECT_EQ(table.Text(1, 0), u"Unit");
    EXPECT_EQ(table.Text(5, 1), c.type);
    EXPECT_EQ(table.Text(6, 0), u"No. of parameters");
    EXPECT_EQ(Rows(table, 7), c.rows) << std::string(c.type.begin(), c.type.end());
  }
  ByteWriter w;
  w.CcLinear(10, 0.5, "rpm");
  CCCBlock linear;
  ReadAt(linear, w.Data(), 0);
  const PropertyTable table = Listed(linear);
  EXPECT_EQ(Rows(table, 1).front(), Row(u"Unit", u"rpm"));
  EXPECT_EQ(Find(table, u"Implementation range").second, u"no");
  EXPECT_EQ(table.Text(7, 0), u"Faktor");
  EXPECT_EQ(table.Text(8, 0), u"Offset");
}

TEST_F(Mdf3Listing, ExtensionBlocks) {
  struct Case {
    std::uint16_t type;
    std::vector<Row> rows;
  };
  for (const Case& c : std::vector<Case>{{2,
                                          {{u"Type", u"DIM"},
                                           {u"Modul no.", u"513"},
                                           {u"Addr.", u"0xDEADBEEF"},
                                           {u"Beschreibung", u"ECU Motor"},
                                           {u"Kennung", u"ID-7"}}},
                                         {19,
                                          {{u"Type", u"VECTOR CAN"},
                                           {u"ID", u"0x201"},
                                           {u"Channel", u"-1"},
                                           {u"Message", u"EngineData"},
                                           {u"Sender", u"ECU"}}},
                                         {20, {{u"Type", u"Unbekannt: 20"}}},
                                         {5, {{u"Type", u"Module type 5"}, {u"Data", u"01 02 03 04"}}}}) {
    ByteWriter w;
    if (c.type == 2) {
      w.Raw("CE").U16(124).U16(2).U16(513).U32(0xDEADBEEF).Text("ECU Motor", 80).Text("ID-7", 32);
    } else if (c.type == 19) {
      w.Raw("CE").U16(86).U16(19).U32(0x201).U32(0xFFFFFFFF).Text("EngineData", 36).Text("ECU", 36);
    } else {
      w.Raw("CE").U16(10).U16(c.type).U8(1).U8(2).U8(3).U8(4);
    }
    CCEBlock ce;
    ReadAt(ce, w.Data(), 0);
    const PropertyTable table = Listed(ce);
    EXPECT_EQ(table.Text(0, 0), u"File Pos.");
    EXPECT_EQ(Rows(table, 1), c.rows) << c.type;
  }
}

TEST_F(Mdf3Listing, SpecialJobDataOfEveryKind) {
  JobData d = EveryKindOfJobData();
  PropertyTable table(2);
  table.InsertItem(0, u"kept");
  ShowSpecialJobData(table, d.Bytes().data(), d.Bytes().size());
  EXPECT_EQ(table.Text(0, 0), u"kept");  // rows are appended
  EXPECT_EQ(Rows(table, 1), kEveryKindOfJobDataRows);

  // An entry of exactly 41 bytes breaks its row behind byte 40 and closes on the next.
  JobData exact;
  exact.Count(0).Count(0).Count(0).Count(1).Fault(1, 2, "F", "T", Sequence(41));
  PropertyTable rows41(2);
  ShowSpecialJobData(rows41, exact.Bytes().data(), exact.Bytes().size());
  EXPECT_EQ(Rows(rows41, 4), (std::vector<Row>{{u"F", u"[1,2,T] = {" + HexRun(0, 40)}, {u"    ", u"    }"}}));
}

TEST_F(Mdf3Listing, SpecialJobDataStopsWhereTheRecordEnds) {
  JobData d = EveryKindOfJobData();
  const std::vector<std::uint8_t>& bytes = d.Bytes();
  PropertyTable short_record(2);
  ShowSpecialJobData(short_record, bytes.data(), 19);
  EXPECT_EQ(short_record.GetItemCount(), 0);

  // Every cut lists a prefix of the whole listing: a record that does not fit is not shown.
  for (std::size_t cut = 20; cut <= bytes.size(); ++cut) {
    const std::vector<std::uint8_t> part(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
    PropertyTable table(2);
    ShowSpecialJobData(table, part.data(), part.size());
    const std::vector<Row> rows = Rows(table);
    ASSERT_LE(rows.size(), kEveryKindOfJobDataRows.size());
    EXPECT_TRUE(std::equal(rows.begin(), rows.end(), kEveryKindOfJobDataRows.begin())) << cut;
    if (cut == bytes.size()) {
      EXPECT_EQ(rows.size(), kEveryKindOfJobDataRows.size());
    }
  }

  // Counts and sizes far beyond the data list nothing they would have to read past its end.
  JobData huge;
  huge.Count(0xFFFF).Scalar("only", "", 1);
  huge.Bytes().resize(huge.Bytes().size() + 2, 0xFF);
  PropertyTable table(2);
  ShowSpecialJobData(table, huge.Bytes().data(), huge.Bytes().size());
  EXPECT_EQ(Rows(table), (std::vector<Row>{{u"Skalare", u"N = 65535"}, {u"only", u"1.000000000000000 []"}}));
  JobData map;
  map.Count(0).Count(0).Count(1).Map("M", "", 0xFFFF, 0xFFFF, {1, 2});
  PropertyTable maps(2);
  ShowSpecialJobData(maps, map.Bytes().data(), map.Bytes().size());
  EXPECT_EQ(maps.GetItemCount(), 3);
}

TEST_F(Mdf3Listing, ProgramBlockAsHexDump) {
  FileDesc desc;
  desc.program_block = ProgramBlock({0x00, 0xAB, 0x10, 0xFF});
  Opened o(desc);
  ASSERT_EQ(o.result, 1);
  CPrgBlock* pr = o.mdf.ProgramBlock();
  ASSERT_NE(pr, nullptr);
  EXPECT_EQ(pr->FilePosition(), 64u + 208u);
  EXPECT_EQ(pr->GetHexDump(), u"00 ab 10 ff ");
  const PropertyTable table = Listed(*pr);
  EXPECT_EQ(Rows(table), (std::vector<Row>{
                             {u"File Pos.", u"272, 0x110"}, {u"Block length", u"8, 0x8"}, {u"Data", u"00 ab 10 ff "}}));
  EXPECT_EQ(table.Columns()[1].width, kAutoColumnWidth);

  // Without a program block the block has no data and stands at the end of the file.
  Opened none{FileDesc{}};
  ASSERT_NE(none.mdf.ProgramBlock(), nullptr);
  EXPECT_EQ(none.mdf.ProgramBlock()->FilePosition(), WriteMdf3(FileDesc{}).size());
  EXPECT_EQ(Listed(*none.mdf.ProgramBlock()).GetItemCount(), 2);
}

TEST_F(Mdf3Listing, ProgramBlockWithSpecialJobData) {
  JobData d = EveryKindOfJobData();
  FileDesc desc;
  desc.program_block = ProgramBlock(d.Bytes());
  Opened o(desc);
  ASSERT_EQ(o.result, 1);
  EXPECT_EQ(o.mdf.SpecialJobDataPosition(), 64u + 208u + 4u);
  EXPECT_EQ(o.mdf.SpecialJobDataLength(), 0u);
  EXPECT_EQ(Rows(Listed(*o.mdf.ProgramBlock()), 2), kEveryKindOfJobDataRows);

  // A long record names its length behind the head of a block of size 65535.
  ByteWriter w;
  w.U32(static_cast<std::uint32_t>(d.Bytes().size() + 4)).Raw(d.Bytes());
  desc.program_block = ProgramBlock(w.Data(), 65535);
  Opened extended(desc);
  ASSERT_EQ(extended.result, 1);
  EXPECT_EQ(extended.mdf.ProgramBlock()->BlockLength(), d.Bytes().size() + 4);
  EXPECT_EQ(extended.mdf.ProgramBlock()->DataSize(), d.Bytes().size() + 4);

  // A length far beyond the file is bounded by the bytes the file holds.
  ByteWriter lie;
  lie.U32(0xFFFFFFF0u).Raw(d.Bytes());
  desc.program_block = ProgramBlock(lie.Data(), 65535);
  Opened bounded(desc);
  ASSERT_EQ(bounded.result, 1);
  EXPECT_EQ(bounded.mdf.ProgramBlock()->BlockLength(), 0xFFFFFFF0u);
  EXPECT_EQ(bounded.mdf.ProgramBlock()->DataSize(), lie.Data().size());
  EXPECT_FALSE(Listed(*bounded.mdf.ProgramBlock()).Text(2, 1).empty());
}

TEST_F(Mdf3Listing, TimeStampDescriptorsAndTheirSpecialJobRecord) {
  FileDesc desc;
  desc.program_block = TimeStampDescriptors("Version 0", {{1, 0}, {2, 1}, {-1, 0}});
  std::vector<std::uint8_t> bytes = WriteMdf3(desc);
  // The last descriptor points at a special-job record at the end of the file.
  JobData d = EveryKindOfJobData();
  const auto record_at = static_cast<std::uint32_t>(bytes.size());
  const std::uint32_t last = 64 + 208 + 50 + 2 * 88;
  ByteWriter patch;
  patch.Raw(bytes).Raw(d.Bytes());
  patch.Patch32(last + 56, record_at);
  patch.Patch32(last + 8, static_cast<std::uint32_t>(d.Bytes().size()));
  bytes = patch.Data();

  Opened o(bytes);
  ASSERT_EQ(o.result, 1);
  EXPECT_EQ(o.mdf.SpecialJobDataPosition(), record_at);
  EXPECT_EQ(o.mdf.SpecialJobDataLength(), d.Bytes().size());
  const PropertyTable table = Listed(*o.mdf.ProgramBlock());
  std::vector<Row> head = Rows(table, 2);
  ASSERT_EQ(head.size(), 6 + kEveryKindOfJobDataRows.size());
  EXPECT_EQ(std::vector<Row>(head.begin(), head.begin() + 4),
            (std::vector<Row>{{u"Data", u"Lumeno time-stamp descriptors"},
                              {u"Version", u"Version 0"},
                              {u"time grp 1", u"Min=-1  Max=2.5 Fac=0.001 Ofs=0 MinD=0 MaxD=100 flag=0"},
                              {u"time grp 2", u"Min=-1  Max=2.5 Fac=0.001 Ofs=0 MinD=0 MaxD=100 flag=1"}}));
  // The closing descriptor carries the record's place in its flag and its length in its minimum.
  EXPECT_EQ(head[4].first, u"time grp -1");
  const std::u16string flag = u"flag=" + Ascii(std::to_string(record_at));
  EXPECT_EQ(head[4].second.substr(head[4].second.size() - flag.size()), flag);
  EXPECT_EQ(head[5], Row(u"Data", u"SpecialJobData"));
  EXPECT_TRUE(std::equal(kEveryKindOfJobDataRows.begin(), kEveryKindOfJobDataRows.end(), head.begin() + 6));

  // A later version keeps its record elsewhere: no position is taken, and none is kept from the
  // file opened before.
  desc.program_block = TimeStampDescriptors("Version 2.1", {{1, 0}, {-1, 0}});
  TempMdf3File later(WriteMdf3(desc));
  ASSERT_EQ(o.mdf.Open(later.path), 1);
  EXPECT_EQ(o.mdf.SpecialJobDataPosition(), 0u);
  EXPECT_EQ(o.mdf.SpecialJobDataLength(), 0u);
  EXPECT_EQ(Listed(*o.mdf.ProgramBlock()).GetItemCount(), 2 + 2 + 2);
}

TEST_F(Mdf3Listing, AListingWhoseFileIsGoneShowsWhatItHas) {
  FileDesc desc;
  desc.program_block = TimeStampDescriptors("Version 0", {{-1, 0}});
  std::vector<std::uint8_t> bytes = WriteMdf3(desc);
  ByteWriter patch;
  patch.Raw(bytes).Raw(EveryKindOfJobData().Bytes());
  patch.Patch32(64 + 208 + 50 + 56, static_cast<std::uint32_t>(bytes.size()));
  patch.Patch32(64 + 208 + 50 + 8, 1000);
  auto o = std::make_unique<Opened>(patch.Data());
  ASSERT_EQ(o->result, 1);
  o->mdf.CloseFile();
  std::remove(o->file.path.c_str());
  const PropertyTable table = Listed(*o->mdf.ProgramBlock());
  EXPECT_EQ(table.GetItemCount(), 2 + 3);
  EXPECT_EQ(RowOf(table, u"Skalare"), -1);

  PropertyTable file(2);
  o->mdf.ShowProperties(file);
  EXPECT_EQ(Rows(file), (std::vector<Row>{{u"Pathname", Ascii(o->file.path)}}));
}

TEST_F(Mdf3Listing, DataBlockMakesOneColumnPerChannel) {
  FileDesc desc;
  GroupDesc g = Group({Time(), Channel("speed"), Channel("torque")}, 12);
  g.record_ids = 1;
  g.records = {Sequence(12), std::vector<std::uint8_t>(12, 0xEE)};
  desc.groups = {g};
  Opened o(desc);
  ASSERT_EQ(o.result, 1);
  CDataBlock* data = o.mdf.FirstDataGroup()->GetDataBlock();
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->RecordBufferSize(), -1);
  EXPECT_EQ(data->CurrentRecordIndex(), -1);

  PropertyTable table(2);
  CIDBlock id;
  id.ShowProperties(table);
  ASSERT_TRUE(ListColumnsPrepared());
  data->ShowProperties(table);
  EXPECT_FALSE(ListColumnsPrepared());
  ASSERT_EQ(table.Columns().size(), 4u);
  EXPECT_EQ(table.Columns()[0].title, u"Index");
  EXPECT_EQ(table.Columns()[0].width, 50);
  EXPECT_EQ(table.Columns()[0].align, ColumnAlign::Left);
  for (int c = 1; c < 4; ++c) {
    EXPECT_EQ(table.Columns()[static_cast<std::size_t>(c)].align, ColumnAlign::Right);
    EXPECT_EQ(table.Columns()[static_cast<std::size_t>(c)].width, 80);
  }
  EXPECT_EQ(table.Columns()[1].title, u"time");
  EXPECT_EQ(table.Columns()[3].title, u"torque");
  EXPECT_EQ(table.GetItemCount(), 1);
  EXPECT_EQ(table.LockDepth(), 0);
  // The first record with its id, through the open stream.
  std::vector<std::uint8_t> first = {1};
  const std::vector<std::uint8_t> seq = Sequence(12);
  first.insert(first.end(), seq.begin(), seq.end());
  EXPECT_EQ(data->RecordBuffer(), first);
  EXPECT_EQ(data->RecordBufferSize(), 13);
  EXPECT_EQ(data->CurrentRecordIndex(), 0);
  EXPECT_TRUE(o.mdf.IsOpen());

  // The next block listing sets up its two columns again.
  CCNBlock* cn = o.mdf.FirstDataGroup()->FirstChannelGroup()->FirstChannel();
  cn->ShowProperties(table);
  ASSERT_EQ(table.Columns().size(), 2u);
  EXPECT_EQ(table.Columns()[0].title, u"Property");
  EXPECT_EQ(table.Columns()[1].title, u"Contents");
  EXPECT_EQ(table.Text(0, 1), DecimalAndHexText(cn->FilePosition()));

  // With the file closed the record is read through a stream of the listing's own.
  o.mdf.CloseFile();
  const int descriptors = OpenDescriptors();
  data->ShowProperties(table);
  EXPECT_EQ(data->RecordBuffer(), first);
  EXPECT_EQ(OpenDescriptors(), descriptors);
}

TEST_F(Mdf3Listing, FileListingLeavesTheReadersStreamOpen) {
  FileDesc desc;
  desc.groups = {Group({Time()}, 8, std::vector<std::vector<std::uint8_t>>(130, std::vector<std::uint8_t>(8)))};
  const std::vector<std::uint8_t> bytes = WriteMdf3(desc);
  ASSERT_GT(bytes.size(), 999u);
  Opened o(bytes);
  ASSERT_EQ(o.result, 1);
  std::FILE* stream = o.mdf.Stream();
  PropertyTable table(2);
  o.mdf.ShowProperties(table);
  const std::string size = std::to_string(bytes.size());
  const std::string dotted = size.substr(0, size.size() - 3) + "." + size.substr(size.size() - 3);
  EXPECT_EQ(Rows(table),
            (std::vector<Row>{{u"Pathname", Ascii(o.file.path)}, {u"File size", Ascii(dotted) + u" Bytes"}}));
  // The reader's stream is still its own and still reads.
  EXPECT_TRUE(o.mdf.IsOpen());
  EXPECT_EQ(o.mdf.Stream(), stream);
  ASSERT_EQ(std::fseek(stream, 0, SEEK_SET), 0);
  char magic[3] = {};
  EXPECT_EQ(std::fread(magic, 1, 3, stream), 3u);
  EXPECT_EQ(std::string(magic, 3), "MDF");

  // A closed file is opened for the listing and closed again.
  o.mdf.CloseFile();
  const int descriptors = OpenDescriptors();
  o.mdf.ShowProperties(table);
  EXPECT_EQ(table.Text(1, 1), Ascii(dotted) + u" Bytes");
  EXPECT_EQ(OpenDescriptors(), descriptors);
  EXPECT_FALSE(o.mdf.IsOpen());
}

TEST_F(Mdf3Listing, FileSizeGroupsItsDigits) {
  for (auto [size, text] : std::vector<std::pair<std::size_t, std::u16string>>{
           {999, u"999 Bytes"}, {1000, u"1.000 Bytes"}, {1234567, u"1.234.567 Bytes"}}) {
    std::vector<std::uint8_t> bytes = WriteMdf3(FileDesc{});
    bytes.resize(size, 0);
    Opened o(bytes);
    ASSERT_EQ(o.result, 1);
    PropertyTable table(2);
    o.mdf.ShowProperties(table);
    EXPECT_EQ(table.Text(1, 1), text);
  }
}

TEST_F(Mdf3Listing, DamagedFilesListWithoutHarm) {
  FileDesc desc;
  desc.header_comment = "line one\r\nline two";
  ChannelDesc speed = Channel("speed");
  speed.conversion = [](ByteWriter& w) { return w.CcTable(1, {{0, 0}, {10, 100}}); };
  speed.extension_type = 2;
  desc.groups = {Group({Time(), speed}, 12, std::vector<std::vector<std::uint8_t>>(3, Sequence(12)))};
  desc.program_block = ProgramBlock(EveryKindOfJobData().Bytes());
  const std::vector<std::uint8_t> good = WriteMdf3(desc);
  auto list_everything = [](CMdf& mdf) {
    PropertyTable table(2);
    mdf.ShowProperties(table);
    if (mdf.ProgramBlock()) mdf.ProgramBlock()->ShowProperties(table);
    for (CDGBlock* dg = mdf.FirstDataGroup(); dg; dg = dg->Next()) {
      dg->ShowProperties(table);
      if (dg->GetDataBlock()) dg->GetDataBlock()->ShowProperties(table);
      for (CCGBlock* cg = dg->FirstChannelGroup(); cg; cg = cg->Next()) {
        cg->ShowProperties(table);
        for (CCNBlock* cn = cg->FirstChannel(); cn; cn = cn->Next()) cn->ShowProperties(table);
      }
    }
  };
  const long before = CMdfBase::LiveObjects();
  ForEachDamagedFile(good, 7, 300, 4711, [&](const std::vector<std::uint8_t>& bytes) {
    Opened o(bytes);
    list_everything(o.mdf);
    if (o.mdf.ProgramBlock()) {
      EXPECT_LE(o.mdf.ProgramBlock()->DataSize(), bytes.size());
    }
  });
  EXPECT_EQ(CMdfBase::LiveObjects(), before);
}
