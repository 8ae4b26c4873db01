// CAS recordings: the header's keywords, one file read into a channel, and a directory of
// recordings converted to I-Files, over files that tests/support/make_cas.py writes from the
// format's layout; outputs are read back with the I-File reader.
#include "project/cas_import.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "analysis/filedata.h"
#include "analysis/utils.h"
#include "formats/ifile_reader.h"
#include "tests/support/cas_fixtures.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_path.h"

namespace {

namespace fs = std::filesystem;
using namespace kordal::project;

// One file for make_cas.py: a recording (header lines, samples, where 0x1A stands, how many
// header bytes are written) or, with `text`, a file written as it stands.
struct CasFile {
  // The defaults describe a whole recording: a header of 1024 bytes with the mark in its last
  // byte, offset 1023. Nothing here compares `samples_` with the RECLEN in `lines_`, so a test can
  // make the two disagree on purpose.
  CasFile(std::string name_, std::vector<std::string> lines_, std::vector<float> samples_ = {},
          std::optional<int> end_ = 1023, int header_bytes_ = 1024, std::optional<std::string> text_ = std::nullopt)
      : name(std::move(name_)),
        lines(std::move(lines_)),
        samples(std::move(samples_)),
        end(end_),
        header_bytes(header_bytes_),
        text(std::move(text_)) {}
  std::string name;
  std::vector<std::string> lines;
  std::vector<float> samples;
  // Without a value Json writes null and the header has no end mark, as open.001 in
  // ShortOrUnendedHeadersFail needs.
  std::optional<int> end;
  int header_bytes;
  // Tested for having a value, not for its length; once set, Json passes on only the name and this
  // text, and the other fields count for nothing.
  std::optional<std::string> text;
};

// Makes a JSON string: `D:\Rec` goes out as `D:\\Rec`. Only newline, quote and backslash are
// escaped, so names, header lines and texts given to it must hold no other control characters.
std::string Quoted(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    // JSON allows no raw line break inside a string, so the two characters backslash and n are
    // written instead, and the `continue` keeps the raw one from being appended as well. The
    // engine XML below depends on this.
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Builds the array that MakeCasFiles takes, one object per file. The key names are the contract
// with make_cas.py, so a change here needs the same change there.
std::string Json(const std::vector<CasFile>& files) {
  std::string json = "[";
  for (const CasFile& f : files) {
    // A length above 1 means that something follows the opening bracket, so the comma goes before
    // each file but the first, whichever of the two branches wrote the one before it.
    json += (json.size() > 1 ? "," : "") + std::string("{\"name\":") + Quoted(f.name);
    if (f.text) {
      json += ",\"text\":" + Quoted(*f.text) + "}";
      continue;
    }
    json += ",\"lines\":[";
    for (size_t i = 0; i < f.lines.size(); ++i) json += (i ? "," : "") + Quoted(f.lines[i]);
    json += "],\"samples\":[";
    // std::to_string writes a float with six decimals, 0.12 as 0.120000. Sample values finer than
    // that would reach the file rounded.
    for (size_t i = 0; i < f.samples.size(); ++i) json += (i ? "," : "") + std::to_string(f.samples[i]);
    json += "],\"end\":" + (f.end ? std::to_string(*f.end) : "null");
    json += ",\"header_bytes\":" + std::to_string(f.header_bytes) + "}";
  }
  return json + "]";
}

// The value at index i is (i % 1000) * step, so index 2159 gives 159 for a step of 1. With the
// steps used here (1, 0.5 and 0.25) each value is exact both as a float and in the six decimals of
// the JSON, so tests can work out what to expect from the index alone.
std::vector<float> Ramp(size_t count, float step = 1.0f) {
  std::vector<float> values(count);
  for (size_t i = 0; i < count; ++i) values[i] = float(i % 1000) * step;
  return values;
}

// The lines of a float recording of `signal`.
std::vector<std::string> Lines(const std::string& signal, uint32_t reclen, int blocksize,
                               std::vector<std::string> more = {}) {
  // RECLEN counts the samples of the whole file and BLOCKSIZE those of one cycle, so 2160 and 720
  // describe three cycles. `blocksize` is signed so that a test can write -1. All four keywords
  // are always written; a case that lacks one spells out its own list.
  std::vector<std::string> lines = {"SIGNAL=" + signal, "RECLEN=" + std::to_string(reclen), "DATATYPE=FLOAT",
                                    "BLOCKSIZE=" + std::to_string(blocksize)};
  lines.insert(lines.end(), more.begin(), more.end());
  return lines;
}

// Each test gets its own folder and one empty FileData. Successive loads add to that same
// FileData, so cycle count, date and taken channel names carry over from one Load to the next
// within a test.
class CasImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(folder_);
    file_ = Create_FileData();
  }
  void TearDown() override {
    // What the FileData holds goes first and the block itself second, since Release_FileData needs
    // the structure to reach its contents.
    Release_FileData(file_);
    Free_Buffer(&file_);
    fs::remove_all(folder_);
  }
  // Names are relative to the test's folder and may contain a directory, as in Run7/P1.001. The
  // tests never create Run7 themselves, so the file maker has to.
  void Make(const std::vector<CasFile>& files) { kordal::test::MakeCasFiles(folder_, Json(files)); }
  // The channel takes the name passed here, not the file's name or its SIGNAL. A second load under
  // a name already taken is refused.
  bool Load(const std::string& name, const std::string& channel) {
    return LoadCASFile(file_, (folder_ / name).string(), channel, &references_);
  }
  // Gives null unless the lookup reports 1, so tests that expect the channel assert on it before
  // reading its data.
  const ChannelData* Channel(const char* name) const {
    uint32_t n = 0;
    return Find_Channel_By_Name(file_, name, 0, &n) == 1 ? &file_->channels[n] : nullptr;
  }

  fs::path folder_ = kordal::test::UniqueTempPath("cas_import");
  FileData* file_ = nullptr;
  CasReferenceTable references_;
  LogCapture log_;
};

// The keyword is the text up to the equals sign, taken as it stands: `DATATYPE = FLOAT` is
// reported as `DATATYPE ` with its blank, and the datatype stays 0. A known keyword such as
// TESTLABEL must pass without a report even though it leaves the datatype alone.
TEST(CasHeader, KeywordsIgnoreCaseButNotBlanks) {
  struct Case {
    std::string line;
    int32_t datatype;
    const char* unknown;  // the keyword reported, or null
  };
  const Case cases[] = {
      {"datatype=float", 1, nullptr},
      {"DataType=Float", 1, nullptr},
      {"DATATYPE=USHORT", 3, nullptr},
      {"DATATYPE = FLOAT", 0, "DATATYPE "},
      {"ABCDEFGHIJKLMNOPQRST=1", 0, "ABCDEFGHIJKLMNOPQRST"},  // 20 characters: too long
      {"TESTLABEL=x", 0, nullptr},
  };
  for (const Case& c : cases) {
    // A new capture for each case, because the cases without an unknown keyword demand that
    // nothing at all was reported; a warning left from an earlier line would fail them.
    LogCapture log;
    // The zero fill leaves nothing but null bytes between the line and the end mark, which is then
    // put into the last byte of the block.
    char block[1024] = {};
    std::snprintf(block, sizeof block, "%s\r\n", c.line.c_str());
    block[1023] = 0x1A;
    EXPECT_EQ(ParseCasHeader(block, sizeof block).datatype, c.datatype) << c.line;
    if (c.unknown != nullptr)
      EXPECT_TRUE(log.Has(LOG_WARNING, std::string("Unknown CAS keyword ") + c.unknown + "\n")) << c.line;
    else
      EXPECT_TRUE(log.reports.empty()) << c.line;
  }
  char block[1024] = {};
  // The value is 200 characters long so that it is cut, and INDEXFILE1 comes after it on purpose:
  // the rest of the long line has to be skipped for the next keyword to be found.
  const std::string comment = "TESTCOMMENT=" + std::string(200, 'c');
  std::snprintf(block, sizeof block, "%s\nINDEXFILE1=D:\\Rec\\trtime.001\n", comment.c_str());
  block[1023] = 0x1A;
  const CasHeader h = ParseCasHeader(block, sizeof block);
  EXPECT_EQ(h.test_comment.size(), 126u) << "values are cut at 126 characters";
  EXPECT_EQ(CasReferenceName(h.references.index_file), "trtime");
}

// Both kinds of slash end a directory part, and only the last extension is dropped, so
// BLOCK.Cyl1.001 keeps its .Cyl1. The result is cut at 64 characters.
TEST(CasHeader, ReferencesNameChannelsNeverFiles) {
  EXPECT_EQ(CasReferenceName("D:\\Rec\\trtime.001"), "trtime");
  EXPECT_EQ(CasReferenceName("../../etc/passwd"), "passwd");
  EXPECT_EQ(CasReferenceName("/abs/dir/BLOCK.Cyl1.001"), "BLOCK.Cyl1");
  EXPECT_EQ(CasReferenceName(std::string(100, 'x')).size(), 64u);
}

// A header that lacks a value, holds one that is no number (the whole value, never the number
// a C conversion would take from its start or wrap it to), or one the file or the reader cannot
// follow, adds nothing and is refused, naming the file and why: a file of the recording left
// out is not a success.
TEST_F(CasImportTest, HeadersThatAreRefused) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    // How many samples the file really holds, whatever its RECLEN says.
    std::size_t samples;
    // The reason as the log gives it, or only its start: the DOUBLE case stops at "none of".
    std::string why;
  };
  const std::string float_ = "DATATYPE=FLOAT";
  // Two rows are chosen by their numbers. 4294967306 is 2^32 + 10, so a 32-bit conversion that
  // wrapped would read 10, just what the file holds, and accept it. In the last row 2160 floats
  // take 8640 bytes where a RECLEN of 720 states 2880.
  const Case cases[] = {
      {"no SIGNAL", {"RECLEN=10", float_, "BLOCKSIZE=10"}, 10, "its header lacks SIGNAL"},
      {"no RECLEN", {"SIGNAL=P", float_, "BLOCKSIZE=10"}, 10, "its header lacks RECLEN, or states 0 samples"},
      {"no DATATYPE",
       {"SIGNAL=P", "RECLEN=10", "BLOCKSIZE=10"},
       10,
       "its header's DATATYPE is none of FLOAT, SHORT and USHORT"},
      {"no BLOCKSIZE", {"SIGNAL=P", "RECLEN=10", float_}, 10, "its header lacks BLOCKSIZE"},
      {"RECLEN 0", Lines("P", 0, 10), 0, "its header lacks RECLEN, or states 0 samples"},
      {"BLOCKSIZE 0", Lines("P", 10, 0), 10, "its header lacks BLOCKSIZE"},
      {"BLOCKSIZE -1", Lines("P", 10, -1), 10, "its header lacks BLOCKSIZE"},
      {"BLOCKSIZE past the theta table", Lines("P", 20000, 20000), 20000,
       "its BLOCKSIZE of 20000 samples per cycle is finer than the crank-angle table"},
      {"DOUBLE", {"SIGNAL=P", "RECLEN=10", "DATATYPE=DOUBLE", "BLOCKSIZE=10"}, 10, "its header's DATATYPE is none of"},
      {"a damaged DATATYPE",
       {"SIGNAL=P", "RECLEN=10", "DATATYPE=FLOAX", "BLOCKSIZE=10"},
       10,
       "its header's DATATYPE is none of"},
      {"SHORT", {"SIGNAL=P", "RECLEN=10", "DATATYPE=SHORT", "BLOCKSIZE=10"}, 10, "its samples are SHORT or USHORT"},
      {"USHORT", {"SIGNAL=P", "RECLEN=10", "DATATYPE=USHORT", "BLOCKSIZE=10"}, 10, "its samples are SHORT or USHORT"},
      {"RECLEN wrapped",
       {"SIGNAL=P", "RECLEN=4294967306", float_, "BLOCKSIZE=10"},
       10,
       "its header line RECLEN=4294967306 holds no number"},
      {"RECLEN with letters",
       {"SIGNAL=P", "RECLEN=10x", float_, "BLOCKSIZE=10"},
       10,
       "its header line RECLEN=10x holds no number"},
      {"BLOCKSIZE with a fraction",
       {"SIGNAL=P", "RECLEN=10", float_, "BLOCKSIZE=5.5"},
       10,
       "its header line BLOCKSIZE=5.5 holds no number"},
      {"VERTSCALE no number", Lines("P", 10, 10, {"VERTSCALE=x"}), 10, "its header line VERTSCALE=x holds no number"},
      {"VERTSCALE two signs", Lines("P", 10, 10, {"VERTSCALE=+-2"}), 10,
       "its header line VERTSCALE=+-2 holds no number"},
      {"RECLEN a sign alone",
       {"SIGNAL=P", "RECLEN=+", float_, "BLOCKSIZE=10"},
       10,
       "its header line RECLEN=+ holds no number"},
      {"USEROFFSET cut", Lines("P", 10, 10, {"USEROFFSET=1.5e"}), 10,
       "its header line USEROFFSET=1.5e holds no number"},
      {"USERSCALE infinite", Lines("P", 10, 10, {"USERSCALE=inf"}), 10,
       "its header line USERSCALE=inf holds no number"},
      {"BLOCKSIZE larger than the cycle", Lines("P", 2160, 800), 2160,
       "its RECLEN of 2160 samples is no whole number of cycles of BLOCKSIZE 800"},
      {"RECLEN below the file's samples", Lines("P", 720, 720), 2160,
       "it holds 8640 bytes of samples where its RECLEN of 720 samples states 2880"},
  };
  // The log is not cleared between cases. A file name of its own for each makes sure that the
  // warning looked for, which contains the path, comes from this case and not from an earlier one.
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = "h" + std::to_string(n++) + ".001";
    Make({{name, c.lines, Ramp(c.samples)}});
    // The same channel name serves all cases. That works only because a refused file adds no
    // channel, which the next check confirms each time.
    EXPECT_FALSE(Load(name, "a"));
    EXPECT_EQ(file_->number_of_channels, 0u);
    EXPECT_EQ(log_.LevelOf("CAS file " + (folder_ / name).string() + " is not converted: " + c.why), LOG_WARNING);
  }
  // The unsupported type gets this warning with its value, in addition to the refusal checked in
  // the loop.
  EXPECT_TRUE(log_.Has(LOG_WARNING, "Unsupported CAS datatype DOUBLE\n"));
  // Blanks around a number are no part of it, and a plus sign before it is its sign.
  Make({{"blanks.001", {"SIGNAL=P", "RECLEN= 10 ", float_, "BLOCKSIZE=  10", "VERTSCALE= 2"}, Ramp(10)}});
  // Asserted rather than expected because the next line dereferences the channel. Sample 3 of the
  // ramp is 3, and VERTSCALE 2 makes it 6, which shows that the padded scale was read too.
  ASSERT_TRUE(Load("blanks.001", "b"));
  EXPECT_FLOAT_EQ(Channel("b")->data[3], 6.0f);
  Make({{"plus.001", {"SIGNAL=P", "RECLEN=+10", float_, "BLOCKSIZE= +10", "VERTSCALE=+2"}, Ramp(10)}});
  ASSERT_TRUE(Load("plus.001", "c"));
  EXPECT_FLOAT_EQ(Channel("c")->data[3], 6.0f);
}

TEST_F(CasImportTest, ShortOrUnendedHeadersFail) {
  // short.001 stops one byte before the full 1024, so the read itself fails. open.001 has the full
  // header but no mark. missing.001 is never made, and a file that does not open must fail in the
  // same quiet way.
  Make({{"short.001", Lines("P", 1, 1), {}, 1023, 1023}, {"open.001", Lines("P", 1, 1), {1.0f}, std::nullopt}});
  EXPECT_FALSE(Load("short.001", "s"));
  EXPECT_TRUE(log_.Has(LOG_WARNING, "Could not read CAS file header\n"));
  EXPECT_FALSE(Load("open.001", "o"));
  EXPECT_TRUE(log_.Has(LOG_WARNING, "Could not find end of CAS file header\n"));
  EXPECT_FALSE(Load("missing.001", "m"));
  EXPECT_EQ(file_->number_of_channels, 0u);
}

// The crank-angle table has 20 steps per degree, 14400 for the 720 degrees of a cycle, and the
// step of a channel is 14400 / BLOCKSIZE rounded down: 720 samples give 20 (one degree), 1440 give
// 10, and 7 give 2057. A BLOCKSIZE of 1 means one value per cycle, so the axis counts cycles: step
// 1 and as many samples as cycles.
TEST_F(CasImportTest, ChannelShapes) {
  struct Case {
    int blocksize;
    uint32_t reclen;
    uint32_t cycles, step, samples;
    uint32_t kind;
    const char* units;
  };
  const Case cases[] = {
      {720, 72000, 100, 20, 720, ABSCISSA_CRANKANGLE, "Deg"},
      {1440, 14400, 10, 10, 1440, ABSCISSA_CRANKANGLE, "Deg"},
      {7, 14399, 2057, 2057, 7, ABSCISSA_CRANKANGLE, "Deg"},
      {1, 100, 100, 1, 100, ABSCISSA_CYCLE, "Cycles"},
  };
  for (const Case& c : cases) {
    // A new FileData for each case, since the first file loaded sets the number of cycles and the
    // channel is expected at index 0.
    FileData* file = Create_FileData();
    Make({{"c.001", Lines("P", c.reclen, c.blocksize), Ramp(c.reclen)}});
    // The reference table may be null when nobody wants the index and block files named in the
    // header.
    ASSERT_TRUE(LoadCASFile(file, (folder_ / "c.001").string(), "c", nullptr)) << c.blocksize;
    ASSERT_EQ(file->number_of_channels, 1u);
    const ChannelData& ch = file->channels[0];
    EXPECT_EQ(file->number_of_cycles, c.cycles) << c.blocksize;
    EXPECT_EQ(ch.abscissa.resolution[0], c.step) << c.blocksize;
    EXPECT_EQ(ch.abscissa.samples[0], c.samples) << c.blocksize;
    EXPECT_EQ(ch.abscissa.start[0], 0u);
    EXPECT_EQ(ch.abscissa.type, c.kind);
    // Samples of a cycle; a per-cycle channel holds one value per cycle, as data files keep them.
    EXPECT_EQ(ch.samples_per_cycle, c.kind == ABSCISSA_CYCLE ? c.reclen : uint32_t(c.blocksize));
    EXPECT_TRUE(ch.loaded);
    // The last sample shows that the file was read to its end: for RECLEN 72000 it is 71999 % 1000
    // = 999.
    EXPECT_FLOAT_EQ(ch.data[c.reclen - 1], float((c.reclen - 1) % 1000));
    Release_FileData(file);
    Free_Buffer(&file);
  }
}

// The cylinder comes from a `.Cyl` ending of the channel name, matched with its case, and only if
// the engine has that many cylinders. With four cylinders Cyl9 gives 0, which stands for no
// cylinder and leaves the offset at 0.
TEST_F(CasImportTest, CylindersFromTheName) {
  const std::vector<std::pair<std::string, uint32_t>> cases = {
      {"PCYL.Cyl3", 3}, {"PCYL.Cyl9", 0}, {"PCYL.cyl3", 0}, {"PCYL", 0}};
  for (const auto& [name, cylinder] : cases) {
    FileData* file = Create_FileData();
    // The engine has to be filled in before the load, which checks the cylinder against it and
    // copies the offset. Cylinder 3 is index 2.
    file->engine.number_of_cylinders = 4;
    file->engine.cylinder_tdc_offset[2] = 1.5f;
    Make({{"cyl.001", Lines("P", 720, 720), Ramp(720)}});
    ASSERT_TRUE(LoadCASFile(file, (folder_ / "cyl.001").string(), name, nullptr));
    ASSERT_EQ(file->number_of_channels, 1u) << name;
    EXPECT_EQ(file->channels[0].cylinder, cylinder) << name;
    EXPECT_FLOAT_EQ(file->channels[0].tdc_offset, cylinder == 3 ? 1.5f : 0.0f) << name;
    Release_FileData(file);
    Free_Buffer(&file);
  }
}

// The vertical scale and offset apply first, then the user scale together with the factor to bar,
// and the user offset last, unscaled. In the last row 10 becomes 21, times 0.00003 is 0.00063,
// plus 4 is 4.00063 bar. USERUNITS in a pressure unit convert to bar, whereas VERTUNITS alone only
// label the values.
TEST_F(CasImportTest, UnitsAndScaling) {
  struct Case {
    std::vector<std::string> more;
    float sample, value;
    const char* units;
  };
  const Case cases[] = {
      {{"USERUNITS=kPa"}, 250.0f, 2.5f, "bar"},
      {{"USERUNITS=psi"}, 100.0f, 6.894757f, "bar"},
      {{"VERTUNITS=kPa"}, 250.0f, 250.0f, "kPa"},
      {{"VERTSCALE=2", "VERTOFFSET=1", "USERSCALE=3", "USERUNITS=Pa", "USEROFFSET=4"},
       10.0f,
       (10.0f * 2 + 1) * (3 * 0.00001f) + 4,
       "bar"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = "u" + std::to_string(n++);
    Make({{name + ".001", Lines("P", 2, 2, c.more), {c.sample, c.sample}}});
    ASSERT_TRUE(Load(name + ".001", name));
    const ChannelData* ch = Channel(name.c_str());
    ASSERT_NE(ch, nullptr);
    EXPECT_FLOAT_EQ(ch->data[0], c.value) << name;
    EXPECT_STREQ(ch->units, c.units) << name;
  }
}

// The first file fixes the recording's 100 cycles: one of 120 does not raise the count and one of
// a single cycle does not lower it.
TEST_F(CasImportTest, CycleCountsStampsAndIncompleteCycles) {
  Make({{"a.001", Lines("A", 100 * 72, 72, {"TIMESTAMP=20100203 104500", "TESTCOMMENT=first"}), Ramp(7200)},
        {"b.001", Lines("B", 120 * 72, 72, {"TIMESTAMP=20200101 000000", "TESTCOMMENT=second"}), Ramp(8640)},
        {"c.001", Lines("C", 72, 72), Ramp(72)},
        {"e.001", Lines("E", 1000, 10), Ramp(999)}});
  ASSERT_TRUE(Load("a.001", "a"));
  EXPECT_EQ(file_->number_of_cycles, 100u);
  // Kept before b.001 is loaded, whose own TIMESTAMP would otherwise replace it unnoticed.
  const int64_t date = file_->date;
  ASSERT_TRUE(Load("b.001", "b"));
  EXPECT_EQ(file_->number_of_cycles, 100u);
  ASSERT_TRUE(Load("c.001", "c"));
  EXPECT_EQ(file_->number_of_cycles, 100u);
  EXPECT_EQ(file_->date, date) << "the first time stamp stays";
  EXPECT_STREQ(file_->comment, "first");
  EXPECT_FALSE(Load("e.001", "e")) << "RECLEN past the file's samples";
  EXPECT_TRUE(log_.Has(LOG_WARNING, "Could not read all CAS channel data: " + (folder_ / "e.001").string() +
                                        " holds 999 of the 1000 samples its header states (RECLEN)\n"));
  EXPECT_EQ(Channel("e"), nullptr) << "nothing allocated for a file that cannot hold its samples";
  // The warning that follows names the SIGNAL of the header, A, while the clash is over the
  // channel name, a.
  EXPECT_FALSE(Load("a.001", "a")) << "a name taken leaves the file out";
  EXPECT_TRUE(log_.Has(LOG_WARNING, "Can't add CAS channel A as a channel with that name already exists\n"));
}

// ---- Directories ---------------------------------------------------------------------------

class CasDirectoryTest : public CasImportTest {
 protected:
  // Reads a written I-File back whole and owns it until the end of its scope. Pointers from
  // Channel point into `file`, so they must not outlive the object.
  struct ReadBack {
    explicit ReadBack(const std::string& path) : file(Create_FileData()) {
      file->file_type = FILE_TYPE_IFILE;
      ok = kordal::ifile::Load_IFile_Header(file, path.c_str(), kordal::ifile::kInputAll);
      // `ok` is part of the loop condition, so the first channel that cannot be read ends the loop
      // and leaves it false.
      for (uint32_t n = 0; ok && n < file->number_of_channels; ++n) ok = kordal::ifile::Load_IFile_Channel(file, n);
    }
    ~ReadBack() {
      Release_FileData(file);
      Free_Buffer(&file);
    }
    const ChannelData* Channel(const char* name) const {
      for (uint32_t n = 0; n < file->number_of_channels; ++n)
        if (std::string(file->channels[n].name) == name) return &file->channels[n];
      return nullptr;
    }
    FileData* file;
    bool ok = false;
  };
  std::string Run() const { return (folder_ / "Run7").string(); }
};

TEST_F(CasDirectoryTest, RecordingsBecomeIFilesBesideTheDirectory) {
  const std::vector<std::string> index = {"INDEXFILE1=D:\\Rec\\trtime.001"};
  // Recording 1 names trtime as its index in both pressure files; recording 2 has a trtime file
  // but no header that refers to it. notes.txt has no number for an extension and must be passed
  // over without a problem being listed.
  Make({{"Run7/PCYL.Cyl1.001", Lines("P1", 3 * 720, 720, index), Ramp(3 * 720, 0.5f)},
        {"Run7/PCYL.Cyl2.001", Lines("P2", 3 * 720, 720, index), Ramp(3 * 720, 0.25f)},
        {"Run7/trtime.001", Lines("T", 3, 1), {0.00f, 0.12f, 0.24f}},
        {"Run7/PCYL.Cyl1.002", Lines("P1", 2 * 720, 720), Ramp(2 * 720)},
        {"Run7/trtime.002", Lines("T", 2, 1), {0.0f, 0.1f}},
        {"Run7/notes.txt", {}, {}, 1023, 1024, "not a recording"}});
  EXPECT_EQ(ConvertCasDirectory(Run()).problems, CasProblems{});
  ReadBack first(Run() + ".001");
  ASSERT_TRUE(first.ok);
  EXPECT_EQ(first.file->number_of_cycles, 3u);
  EXPECT_EQ(first.Channel("trtime"), nullptr);
  ASSERT_NE(first.Channel("PCYL.Cyl1"), nullptr);
  ASSERT_NE(first.Channel("PCYL.Cyl2"), nullptr);
  const ChannelData* speed = first.Channel("SPEED");
  ASSERT_NE(speed, nullptr);
  // Three times give only two differences, yet the third cycle must have a speed as well. Two
  // revolutions in 0.12 s are 16.67 per second, or 1000 rpm.
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(speed->data[c], 1000.0f, 0.01f) << "cycle " << c;  // 2 rev / 0.12 s
  EXPECT_TRUE(log_.Has(LOG_NOTICE, "Removing time channel trtime\n"));
  ReadBack second(Run() + ".002");
  ASSERT_TRUE(second.ok);
  EXPECT_EQ(second.Channel("trtime"), nullptr) << "removed by its name";
  ASSERT_NE(second.Channel("SPEED"), nullptr);
  EXPECT_EQ(second.Channel("SPEED")->data[0], 0.0f) << "0 rpm without a time index";
}

TEST_F(CasDirectoryTest, CrankAngleReferencesSetTheBlock) {
  // One angle per sample from -360 in steps of 0.5 degrees, which become a start of 7200 and a
  // resolution of 10 table steps. The second channel refers to the same block but has 360 samples
  // against its 720, so it is left as it is with a notice, and that does not count as a problem of
  // the conversion.
  std::vector<float> angles(720);
  for (int i = 0; i < 720; ++i) angles[i] = -360.0f + 0.5f * float(i);
  Make({{"Run7/PCYL.Cyl1.001", Lines("P1", 720, 720, {"BLOCKFILE2=BLK.001"}), Ramp(720)},
        {"Run7/PCYL.Cyl2.001", Lines("P2", 360, 360, {"BLOCKFILE2=BLK.001"}), Ramp(360)},
        {"Run7/BLK.001", Lines("B", 720, 720), angles}});
  EXPECT_EQ(ConvertCasDirectory(Run()).problems, CasProblems{});
  EXPECT_TRUE(log_.Has(LOG_NOTICE, "Adjusted channel PCYL.Cyl1 start to -360.000000\n"));
  EXPECT_TRUE(log_.Has(LOG_NOTICE, "Adjusted channel PCYL.Cyl1 resolution to 0.500000\n"));
  EXPECT_TRUE(log_.Has(LOG_NOTICE, "Samples per cycle for PCYL.Cyl2 and BLK do not match\n"));
  ReadBack back(Run() + ".001");
  ASSERT_TRUE(back.ok);
  EXPECT_EQ(back.Channel("BLK"), nullptr) << "the reference channel is removed";
  const ChannelData* p = back.Channel("PCYL.Cyl1");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->abscissa.start[0], 7200u);  // (-360 + 720) x 20
  EXPECT_EQ(p->abscissa.resolution[0], 10u);
}

// A damaged block file's angles (beyond the table, before it, not increasing) adjust nothing.
TEST_F(CasDirectoryTest, BlockAnglesOutsideTheTableLeaveTheChannelsAxis) {
  for (const float bad : {1e9f, -1e9f, -360.0f}) {
    SCOPED_TRACE(bad);
    std::vector<float> angles(720, bad);
    // -360 is itself an angle of the table, so this case rests on the order alone: the step from
    // -360 to -400 is -40. The comparison is exact because `bad` holds that very literal.
    if (bad == -360.0f) angles[1] = -400.0f;  // a first step back
    Make({{"Run7/PCYL.Cyl1.001", Lines("P1", 720, 720, {"BLOCKFILE2=BLK.001"}), Ramp(720)},
          {"Run7/BLK.001", Lines("B", 720, 720), angles}});
    EXPECT_EQ(ConvertCasDirectory(Run()).problems, CasProblems{});
    EXPECT_TRUE(
        log_.Has(LOG_NOTICE, "Crank angles of BLK lie outside the crank-angle table: PCYL.Cyl1 keeps its axis\n"));
    ReadBack back(Run() + ".001");
    ASSERT_TRUE(back.ok);
    const ChannelData* p = back.Channel("PCYL.Cyl1");
    ASSERT_NE(p, nullptr);
    // 14400 is the size of the table, 720 degrees of 20 steps, so a start taken over from one of
    // the damaged angles would fall outside it.
    EXPECT_LT(p->abscissa.start[0], 14400u);
  }
}

TEST_F(CasDirectoryTest, ASpeedRecordingKeepsItsPlace) {
  // P.001 names an index from which a speed could be computed, but the recording already brings a
  // SPEED channel. The computed one is then not added, and idx, which is not called trtime, stays
  // as an ordinary channel.
  Make({{"Run7/SPEED.001", Lines("S", 2, 1), {1500.0f, 1600.0f}},
        {"Run7/P.001", Lines("P", 1440, 720, {"INDEXFILE1=idx.001"}), Ramp(1440)},
        {"Run7/idx.001", Lines("I", 2, 1), {0.0f, 0.1f}}});
  EXPECT_EQ(ConvertCasDirectory(Run()).problems, CasProblems{});
  EXPECT_TRUE(log_.Has(LOG_NOTICE, "Unable to add SPEED channel\n"));
  ReadBack back(Run() + ".001");
  ASSERT_TRUE(back.ok);
  ASSERT_NE(back.Channel("SPEED"), nullptr);
  EXPECT_FLOAT_EQ(back.Channel("SPEED")->data[1], 1600.0f) << "the recording's own";
  EXPECT_NE(back.Channel("idx"), nullptr) << "an index left unresolved stays";
}

TEST_F(CasDirectoryTest, EngineDescription) {
  const std::string xml =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE r SYSTEM \"bad.dtd\" [<!ENTITY ext SYSTEM "
      "\"bad.dtd\">]>\n<r><x>&ext;</x><EngineConfiguration EngineName=\"Bench\" Strokes=\"3\" "
      "Ignition=\"Diesel\"><Cylinders>"
      "<Cylinder Name=\"Cylinder1\" Bore=\"0.086\" CrankRadius=\"0.043\" ConnectingRodLength=\"0.145\" "
      "CompressionRatio=\"17.5\" BDCOffset=\"2.5\" WristPinOffset=\"0.001\" CrankOffset=\"0.0005\" "
      "IntakeValveOpen=\"400\"/>"
      "<Cylinder Name=\"Cyl2\" Bore=\"0.09\" IntakeValveClose=\"-400\"/>"
      "<Cylinder Name=\"Cylinder20\"/></Cylinders></EngineConfiguration></r>";
  // Read as a DTD or as the entity's text, bad.dtd would fail the parse: the engine is read
  // only because neither is fetched.
  Make({{"Run7/cas.CASConfiguration.xml", {}, {}, 1023, 1024, xml},
        {"Run7/bad.dtd", {}, {}, 1023, 1024, "<<<!not a DTD &undefined; <!ELEMENT"}});
  // Starts zeroed, so the 4 strokes checked below must come from LoadCasEngine itself once the 3
  // in the XML is turned down.
  EngineData engine{};
  LoadCasEngine(Run(), &engine);
  EXPECT_STREQ(engine.name, "Bench");
  EXPECT_EQ(engine.number_of_strokes, 4u) << "3 strokes are ignored";
  EXPECT_EQ(engine.type, uint32_t(ENGINE_DIRECT_INJECTION_DIESEL));
  EXPECT_EQ(engine.number_of_cylinders, 16u) << "Cylinder20 counts as 16";
  // Lengths are given in metres and kept in millimetres, 0.09 as 90. Cyl2 is not of the form
  // Cylinder with a number, so it sets no value of a particular cylinder, yet its bore still
  // counts for the engine.
  EXPECT_FLOAT_EQ(engine.bore, 90.0f) << "the last cylinder that gives a bore";
  // The stroke is twice the crank radius: 2 x 0.043 m = 86 mm.
  EXPECT_FLOAT_EQ(engine.stroke, 86.0f);
  EXPECT_FLOAT_EQ(engine.conrod_length, 145.0f);
  EXPECT_FLOAT_EQ(engine.compression_ratio, 17.5f);
  EXPECT_FLOAT_EQ(engine.cylinder_tdc_offset[0], 2.5f);
  // Wrist pin and crank offsets are added: 0.001 + 0.0005 m = 1.5 mm.
  EXPECT_FLOAT_EQ(engine.pin_offset[0], 1.5f);
  EXPECT_FLOAT_EQ(engine.pin_offset[1], 0.0f) << "Cyl2 names no cylinder";
  // Valve angles are brought into -360 to 360 by one cycle of 720 degrees: 400 becomes -320, and
  // the -400 of the closing becomes 320.
  EXPECT_FLOAT_EQ(engine.ivo_ca, -320.0f);
  EXPECT_FLOAT_EQ(engine.ivc_ca, 320.0f);
  Release_EngineData(&engine);

  EngineData defaults{};
  // A directory that does not exist is no failure: the engine comes back with usable defaults, one
  // cylinder rather than none.
  LoadCasEngine((folder_ / "none").string(), &defaults);
  EXPECT_EQ(defaults.number_of_cylinders, 1u);
  Release_EngineData(&defaults);
}

// An empty or corrupt recording writes nothing and the directory's result says so; the others
// are written all the same.
TEST_F(CasDirectoryTest, ARecordingWithoutChannelDataIsNotWritten) {
  struct Case {
    const char* what;
    CasFile bad;
    std::string why;
  };
  const Case cases[] = {
      {"empty", {"Run7/P.002", {}, {}, 0, 0, ""}, "its header is cut short"},
      {"a header cut short", {"Run7/P.002", Lines("P", 720, 720), {}, 1023, 1023}, "its header is cut short"},
      {"no samples", {"Run7/P.002", Lines("P", 0, 720), {}}, "its header lacks RECLEN, or states 0 samples"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from an empty folder; otherwise the Run7.001 of the case before could stand
    // in for one that this conversion did not write.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    Make({{"Run7/P.001", Lines("P", 720, 720), Ramp(720)}, c.bad});
    // The lists are compared in order: first the file with its reason, then the recording that is
    // left with no channel.
    EXPECT_EQ(
        ConvertCasDirectory(Run()).problems,
        (CasProblems{"Run7/P.002: " + c.why, "Run7.002: none of its files gave channel data, so it is not written"}));
    EXPECT_TRUE(ReadBack(Run() + ".001").ok);
    EXPECT_FALSE(fs::exists(Run() + ".002"));
  }
}

// A recording one of whose files is cut short is written with the other channels, and the
// directory's result says that it was not converted whole, the file named in the log.
TEST_F(CasDirectoryTest, ARecordingWithAFileCutShortIsNotReportedConverted) {
  // P2 holds 2 x 720 + 100 = 1540 samples. Its two complete cycles are not used; the whole channel
  // is left out.
  Make({{"Run7/P1.001", Lines("P1", 3 * 720, 720), Ramp(3 * 720)},
        {"Run7/P2.001", Lines("P2", 3 * 720, 720), Ramp(2 * 720 + 100)}});
  EXPECT_EQ(ConvertCasDirectory(Run()).problems,
            CasProblems{"Run7/P2.001: it holds 1540 of the 2160 samples its header states (RECLEN)"});
  EXPECT_EQ(log_.LevelOf((folder_ / "Run7/P2.001").string() + " holds 1540 of the 2160 samples"), LOG_WARNING);
  ReadBack back(Run() + ".001");
  ASSERT_TRUE(back.ok);
  EXPECT_NE(back.Channel("P1"), nullptr);
  EXPECT_EQ(back.Channel("P2"), nullptr);
}

// One damaged header value in a recording of three channels of three cycles: the directory is
// not reported converted, the warning names the file or channel, and no channel is written with
// cycles its file does not hold (as 0) or with its last cycles dropped unnamed.
TEST_F(CasDirectoryTest, AHeaderThatDisagreesWithTheFileOrTheRecordingIsNamed) {
  struct Case {
    const char* what;
    CasFile damaged;
    // Part of the warning in the log, which has the full path where `problems` has the path from
    // the directory's name on.
    std::string named;
    uint32_t cycles;                   // of the I-File written
    std::vector<std::string> written;  // its channels beside SPEED
    CasProblems problems;              // as the box lists them
  };
  const std::string p2 = (folder_ / "Run7/P2.001").string();
  // Only P2 is damaged, but the effect can fall on the others. With a BLOCKSIZE of 1080 its 2160
  // samples read as two cycles, the recording is taken to have two, and P1 and P3 lose their
  // third. A P2 of a single cycle is itself left out instead, and the recording keeps its three.
  const Case cases[] = {
      {"RECLEN below the file's samples",
       {"Run7/P2.001", Lines("P2", 720, 720), Ramp(3 * 720)},
       "CAS file " + p2 + " is not converted: it holds 8640 bytes of samples where its RECLEN of 720",
       3,
       {"P1", "P3"},
       {"Run7/P2.001: it holds 8640 bytes of samples where its RECLEN of 720 samples states 2880"}},
      {"RECLEN of one cycle of three, the file cut to it",
       {"Run7/P2.001", Lines("P2", 720, 720), Ramp(720)},
       "CAS channel P2 holds 1 of the recording's 3 cycles: it is left out",
       3,
       {"P1", "P3"},
       {"Run7.001: channel P2 holds 1 of the recording's 3 cycles and is left out"}},
      {"a damaged DATATYPE",
       {"Run7/P2.001", {"SIGNAL=P2", "RECLEN=2160", "DATATYPE=FLOAU", "BLOCKSIZE=720"}, Ramp(3 * 720)},
       "CAS file " + p2 + " is not converted: its header's DATATYPE",
       3,
       {"P1", "P3"},
       {"Run7/P2.001: its header's DATATYPE is none of FLOAT, SHORT and USHORT"}},
      {"a BLOCKSIZE larger than the cycle",
       {"Run7/P2.001", Lines("P2", 3 * 720, 800), Ramp(3 * 720)},
       "CAS file " + p2 + " is not converted: its RECLEN of 2160 samples is no whole number of cycles",
       3,
       {"P1", "P3"},
       {"Run7/P2.001: its RECLEN of 2160 samples is no whole number of cycles of BLOCKSIZE 800"}},
      {"a BLOCKSIZE of two of the three cycles",
       {"Run7/P2.001", Lines("P2", 3 * 720, 1080), Ramp(3 * 720)},
       "CAS channel P1 holds 3 cycles where the recording holds 2: its last 1 are cut",
       2,
       {"P1", "P2", "P3"},
       {"Run7.001: channel P1 holds 3 cycles where the recording holds 2: its last 1 are cut",
        "Run7.001: channel P3 holds 3 cycles where the recording holds 2: its last 1 are cut"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    Make({{"Run7/P1.001", Lines("P1", 3 * 720, 720), Ramp(3 * 720)},
          c.damaged,
          {"Run7/P3.001", Lines("P3", 3 * 720, 720), Ramp(3 * 720)}});
    // The list for the user and the warning in the log are checked apart, since each has its own
    // wording.
    EXPECT_EQ(ConvertCasDirectory(Run()).problems, c.problems);
    EXPECT_EQ(log_.LevelOf(c.named), LOG_WARNING);
    ReadBack back(Run() + ".001");
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.file->number_of_cycles, c.cycles);
    // The names are gathered in file order. SPEED is skipped because the conversion adds it to
    // each of these recordings.
    std::vector<std::string> written;
    for (uint32_t n = 0; n < back.file->number_of_channels; ++n)
      if (std::string(back.file->channels[n].name) != "SPEED") written.push_back(back.file->channels[n].name);
    EXPECT_EQ(written, c.written);
  }
}

// A TIMESTAMP that gives the recording's date but holds none that can be read still converts
// the recording, dated as the time-stamp reading falls back, and the result names the file, the
// text and the date written; one that can be read, or a later file's, says nothing, and a
// recording without TIMESTAMP is written without a date.
TEST_F(CasDirectoryTest, ATimeStampThatCannotBeReadIsNamedWithTheDateWritten) {
  struct Case {
    std::string first, second;  // the two files' TIMESTAMP values
    std::string named;          // the problem's start, or empty for none
  };
  // The first file's stamp decides the date, so letters in the second go unmentioned. The 2150 row
  // stops after "dated " because the date it falls back to is not fixed here; it is checked
  // against the written file further down.
  const Case cases[] = {
      {"20100203 104500", "letters", ""},
      {"letters", "20100203 104500",
       "Run7/P1.001: its TIMESTAMP \"letters\" could not be read: the recording is dated 2009-01-01 00:00:00 instead"},
      {"2150-01-01", "", "Run7/P1.001: its TIMESTAMP \"2150-01-01\" could not be read: the recording is dated "},
      {"", "", ""},  // no date: written as none, and read back as none without a word
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    // No text gives no TIMESTAMP line at all, which is the case of a recording without a date, not
    // that of a stamp that cannot be read.
    const auto stamp = [](const std::string& text) {
      return text.empty() ? std::vector<std::string>{} : std::vector<std::string>{"TIMESTAMP=" + text};
    };
    Make({{"Run7/P1.001", Lines("P1", 720, 720, stamp(c.first)), Ramp(720)},
          {"Run7/P2.001", Lines("P2", 720, 720, stamp(c.second)), Ramp(720)}});
    const CasProblems problems = ConvertCasDirectory(Run()).problems;
    ReadBack back(Run() + ".001");
    ASSERT_TRUE(back.ok) << "the recording is converted all the same";
    // P1, P2 and the SPEED that the conversion adds.
    EXPECT_EQ(back.file->number_of_channels, 3u);
    if (c.named.empty()) {
      EXPECT_EQ(problems, CasProblems{});
      EXPECT_EQ(back.file->date, c.first.empty() ? kNoDate : Parse_Time_Stamp(c.first.c_str()));
      EXPECT_FALSE(kordal::ifile::IFile_Damage(back.file)->unread_date);
      continue;
    }
    ASSERT_EQ(problems.size(), 1u);
    // rfind from position 0 gives 0 only if the problem begins with the expected text.
    EXPECT_EQ(problems[0].rfind(c.named, 0), 0u) << problems[0];
    // Rebuilds the message from the file that was written: the expected text is cut after its last
    // "dated " (6 characters), then the date read back and " instead" are added. This holds for
    // both the full and the shortened row and shows that the date reported is the date in the
    // I-File.
    EXPECT_EQ(problems[0],
              c.named.substr(0, c.named.rfind("dated ") + 6) + Readable_Date(back.file->date) + " instead");
  }
}

TEST_F(CasDirectoryTest, NoRecordingsWriteNothing) {
  // Neither 000 nor a number of four digits marks a recording.
  Make({{"Run7/a.000", Lines("P", 720, 720), Ramp(720)}, {"Run7/b.1000", Lines("P", 720, 720), Ramp(720)}});
  EXPECT_EQ(ConvertCasDirectory(Run()).problems, CasProblems{});
  // Output would appear as a file beside Run7, so finding only directories here shows that nothing
  // was written.
  for (const auto& entry : fs::directory_iterator(folder_)) EXPECT_TRUE(entry.is_directory()) << entry.path();
}

}  // namespace
