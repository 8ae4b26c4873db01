// Data files of every kind loaded as new sources or into the acquisition's own source: I-Files
// written from the format's byte layout, zip archives made by Python's zipfile, TDMS files and
// .open archives the fixture scripts write from the formats' descriptions.
#include "project/data_file_loader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "analysis/analysis_settings.h"
#include "analysis/utils.h"
#include "daq/daq_structure.h"
#include "diagram/data_source.h"
#include "formats/ifile_writer.h"
#include "formats/output_flags.h"
#include "project/data_sources.h"
#include "project/open_archive.h"
#include "tests/support/build_paths.h"
#include "tests/support/ifile_generator.h"
#include "tests/support/ifile_parser.h"
#include "tests/support/log_capture.h"
#include "tests/support/tdms_fixtures.h"

namespace fs = std::filesystem;
using kordal::project::DataFileLoadContext;
using kordal::project::DataFileLoadRequest;
using kordal::project::DataFileLoadResult;

namespace {

// With one sample a degree starting at -360, the sample index is the angle plus 360: 0 degrees is
// sample 360, which the offset checks below rely on.
constexpr uint32_t kSamples = 720;  // one degree over the cycle
// Kept small so that expected values can be written by hand. Buffers are compared over kCycles *
// kSamples, here 2160 values a channel.
constexpr uint32_t kCycles = 3;

// Stored value of sample i (0 at -360 degrees) of cycle c of the channel numbered k.
double Value(uint32_t k, uint32_t c, uint32_t i) { return 2.0 + k + c + 0.01 * i; }

// The engine dimensions a test file states. The defaults are a complete geometry; a 0 leaves a
// dimension unstated, which MissingGeometryIsCompleted uses.
struct Geometry {
  double bore = 86, stroke = 90, conrod = 150;
};

// One crank-angle group at one degree, 20 ms a cycle, of channels named `names`: sample i of
// cycle c of the k-th is value(k, c, i).
ifile_test::File CrankAngleFile(const std::vector<std::string>& names, uint32_t cycles,
                                const std::function<double(uint32_t, uint32_t, uint32_t)>& value) {
  ifile_test::Group g;
  g.datart = 1;
  g.absein = "deg";
  g.dltphi = 1.0;
  g.dltzei = 0.001;
  g.fortyp = 1;
  g.datfor = 4;
  g.tables = 1;
  g.cycles = cycles;
  g.zyklng = kSamples;
  // One cycle time per cycle, in microseconds: 20000 is 20 ms, the duration that the
  // ENGINE_SPEED_AVL_RZT case expects back. The vector has to be as long as the cycle count.
  g.rzt = std::vector<int16_t>(cycles, 20000);
  for (uint32_t k = 0; k < names.size(); ++k) {
    ifile_test::Channel c;
    c.name = names[k];
    c.kind_code = 1;
    // The table starts at -360 degrees and holds kSamples values a cycle; it must agree with
    // zyklng above and with the number of values pushed below.
    c.tables = {{-360, static_cast<int32_t>(kSamples), 1, 1}};
    for (uint32_t cycle = 0; cycle < cycles; ++cycle)
      for (uint32_t i = 0; i < kSamples; ++i) c.values.push_back(value(k, cycle, i));
    g.channels.push_back(c);
  }
  ifile_test::File f;
  f.groups = {g};
  return f;
}

// Channels of Value, offset-corrected by their mean at 0 degrees (plus or minus 4) onto
// `reference`.
std::string IFileBytes(const std::vector<std::string>& names, uint32_t cycles = kCycles, Geometry geometry = {},
                       double reference = 1.0) {
  // The raw values come from Value; the offset settings below are what the loader applies to them.
  // For channel 0, cycle 0, the mean around 0 degrees is 2.0 + 3.6 = 5.6, so with reference 1.0
  // each sample moves by -4.6 and the first one, 2.0, becomes -2.6.
  ifile_test::File f = CrankAngleFile(names, cycles, Value);
  f.bore = geometry.bore;
  f.stroke = geometry.stroke;
  f.conrod = geometry.conrod;
  for (ifile_test::Channel& c : f.groups[0].channels) {
    c.offset_code = 1;
    c.nulwrt = 0;
    c.refwrt = reference;
  }
  return ifile_test::Build(f);
}

// Reports every step and answers cancel from step `cancelAt` (counted from 0) on.
class RecordingProgress : public kordal::project::AnalysisProgressSink {
 public:
  // At -1 no step matches, because the number of recorded steps is never negative, so the load
  // runs to its end.
  int cancelAt = -1;
  std::vector<std::pair<int, std::string>> steps;
  bool Update(int percent, const std::string& message) override {
    // The size is compared before the step is added, so it is the index of the step being
    // reported: cancelAt 0 cancels at the first call. The flag is sticky, so a loader that asks
    // again after a cancel gets the same answer.
    cancelled_ = cancelled_ || static_cast<int>(steps.size()) == cancelAt;
    steps.emplace_back(percent, message);
    return !cancelled_;
  }

 private:
  bool cancelled_ = false;
};

// Deleter for a source that joined no list. A source loaded with append belongs to list_ and is
// freed in TearDown, so wrapping it in a SourcePtr as well would free it twice.
struct SourceFree {
  void operator()(DataSource* source) const { kordal::project::FreeDataSource(source); }
};
using SourcePtr = std::unique_ptr<DataSource, SourceFree>;

// Base of the loader tests. The suite makes the costly fixtures once through Python; each test
// gets its own temporary folder, a list that already holds one source, and recorders for progress,
// warnings and modification marks, which Context hands to the loader.
class DataFileLoaderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The process id keeps test processes that run side by side out of each other's folder.
    folder_ = fs::temp_directory_path() / ("kordal_loader_" + std::to_string(::getpid()));
    fs::create_directories(folder_);
    tdms_ = std::make_unique<TdmsFixtures>("kordal_loader_tdms");
    const std::string command =
        "python3 '" + std::string(KORDAL_SOURCE_DIR) + "/tests/support/make_open.py' '" + folder_.string() + "'";
    // Only remembered here; SetUp asserts it, so that each test fails with a plain cause when the
    // script could not run, instead of on a missing file later.
    open_made_ = std::system(command.c_str()) == 0;
  }
  static void TearDownTestSuite() {
    tdms_.reset();
    fs::remove_all(folder_);
  }
  void SetUp() override {
    ASSERT_TRUE(tdms_->made());
    ASSERT_TRUE(open_made_);
    // A folder per test name, emptied first, so that TemporaryFolderEmpty sees nothing but what
    // this test's loads left behind.
    temporary_ = folder_ / ("tmp_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(temporary_);
    fs::create_directories(temporary_);
    Initialise_AnalysisConfig(&daq_.analysis_config);
    daq_.engine.volume_calculation = VOLUME_KORDAL;
    // The list starts with one source, so a length of 1 after a load means that nothing was
    // appended, and the first appended source becomes the second entry.
    existing_ = new DataSource;
    existing_->file_name = "existing";
    list_ = existing_;
  }
  void TearDown() override {
    while (list_) {
      // The successor is read before the source is freed, since the link lies in the freed object.
      // This also frees the sources that tests appended or hung into the list themselves.
      DataSource* next = list_->next;
      kordal::project::FreeDataSource(list_);
      list_ = next;
    }
    fs::remove_all(temporary_);
  }

  static std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = (folder_ / name).string();
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // on disk before its path is returned to a loader or a Python command. Binary mode keeps the
    // bytes as given.
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  static std::string CopyFixture(const std::string& from, const std::string& name) {
    const std::string path = (folder_ / name).string();
    // Overwriting lets several tests or cases copy to the same name; without the option copy_file
    // fails when the target exists.
    fs::copy_file(from, path, fs::copy_options::overwrite_existing);
    return path;
  }
  // A zip archive of `member` (Python's zipfile, stored or deflated).
  static std::string Zip(const std::string& name, const std::string& member, bool deflated = true) {
    const std::string path = (folder_ / name).string();
    // The member is stored as run.ifl whatever the source file is called. The length of that name,
    // 7, enters the byte offsets that the damage tests compute.
    const std::string command = "python3 -c 'import sys, zipfile; z = zipfile.ZipFile(sys.argv[1], \"w\", " +
                                std::string(deflated ? "zipfile.ZIP_DEFLATED" : "zipfile.ZIP_STORED") +
                                "); z.write(sys.argv[2], \"run.ifl\"); z.close()' '" + path + "' '" + member + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return path;
  }

  // The context points into the fixture: the list, the progress recorder and the DAQ structure are
  // the test's own, so their state can be checked after the load. It is returned by value, and a
  // test may change its copy before loading. Analysis is off unless a test turns it on.
  DataFileLoadContext Context() {
    DataFileLoadContext context;
    // A null DAQ stands for a program without an acquisition; MissingGeometryIsCompleted clears
    // with_daq_ to check the defaults used then.
    context.analysis.daq = with_daq_ ? &daq_ : nullptr;
    context.analysis.progress = &progress_;
    context.analysis.processors = 1;
    context.list = &list_;
    context.analyseLoadedData = false;
    context.warn = [this](const std::string& message, const std::string& caption) {
      warnings_.emplace_back(message, caption);
    };
    context.setModified = [this] { ++modified_; };
    context.temporaryFolder = temporary_.string();
    return context;
  }
  // Loading `path` is refused or not as `loaded` says, with one box captioned with the path,
  // its text beginning with `start` and naming `named`.
  void ExpectOneDamageBox(const std::string& path, bool loaded, const std::string& start, const char* named) {
    SCOPED_TRACE(path);
    // Cleared because callers run several files in one test and the count below is of this file's
    // boxes alone.
    warnings_.clear();
    LogCapture capture(LOG_SILENT);
    // Loaded without append, so this pointer is the sole owner and the source is freed on return.
    SourcePtr source(Load(path).source);
    EXPECT_EQ(source != nullptr, loaded);
    ASSERT_EQ(warnings_.size(), 1u);
    // rfind with position 0 can match only at the beginning, so a result of 0 means that the text
    // starts with `start`.
    EXPECT_EQ(warnings_[0].first.rfind(start, 0), 0u) << warnings_[0].first;
    EXPECT_NE(warnings_[0].first.find(named), std::string::npos) << warnings_[0].first;
    EXPECT_EQ(warnings_[0].second, path);
  }
  // Loads through the fixture's context. Format 0 leaves the choice of reader to the file; a code
  // given by the caller takes precedence over the extension. With append the list owns the
  // resulting source, without it the caller must free it.
  DataFileLoadResult Load(const std::string& path, int32_t format = 0, bool append = false, bool quiet = false) {
    DataFileLoadRequest request;
    request.path = path;
    request.displayName = fs::path(path).filename().string();
    request.format = format;
    request.append = append;
    request.quiet = quiet;
    return kordal::project::LoadDataFile(request, Context());
  }
  // The check for leftovers of unpacking: the temporary folder is the one the context names, and
  // the test files themselves are written to folder_ above it.
  bool TemporaryFolderEmpty() const { return fs::is_empty(temporary_); }
  int ListLength() const {
    int n = 0;
    for (const DataSource* s = list_; s; s = s->next) ++n;
    return n;
  }

  static inline fs::path folder_;
  static inline std::unique_ptr<TdmsFixtures> tdms_;
  // Shared by the suite like the two members above it: set once in SetUpTestSuite and read by
  // every SetUp.
  static inline bool open_made_ = false;
  fs::path temporary_;
  DataSource* existing_ = nullptr;
  DataSource* list_ = nullptr;
  DAQStructure daq_;
  // Read when Context is called, so a test has to change it before the load.
  bool with_daq_ = true;
  RecordingProgress progress_;
  std::vector<std::pair<std::string, std::string>> warnings_;
  int modified_ = 0;
};

TEST(DataFileFormat, TheExtensionChoosesTheReaderWhateverItsCase) {
  const struct {
    const char* path;
    int32_t format;
  } cases[] = {{"RUN.TDMS", 5},    {"/d/x.OPEN", 16},        {"x.mf4", 17},      {"a.csv", 2},
               {"a.MAT", 4},       {"run.dat", 1},           {"noextension", 1}, {"folder.tdms/run", 1},
               {"archive.zip", 1}, {"/data/run.open.bak", 1}};
  // The match ignores case and looks at the last extension of the last path component:
  // folder.tdms/run has none and run.open.bak ends in .bak, so both fall back to 1, the I-File
  // reader, as does .zip.
  for (const auto& c : cases) EXPECT_EQ(kordal::project::FormatOfExtension(c.path), c.format) << c.path;
}

TEST_F(DataFileLoaderTest, EachKindGoesToItsReader) {
  const std::string ifile = Write("run.dat", IFileBytes({"PCYL1", "PCYL2"}));
  const struct {
    std::string path;
    int32_t format;  // what the caller passes
    int32_t kind;    // the source's format code, or 0: no source
    uint32_t channels;
  } cases[] = {
      {ifile, 0, 1, 2},
      {CopyFixture(tdms_->Path("indicating.tdms"), "RUN.TDMS"), 0, 5, 6},
      {CopyFixture((folder_ / "main.open").string(), "x.OPEN"), 0, 16, 6},
      {CopyFixture((folder_ / "main.open").string(), "x.mf4"), 0, 0, 0},  // the family's MF4 never loads
      {Write("a.csv", "1,2,3\n"), 0, 2, 0},
      {Write("a.mat", "MATLAB 5.0"), 0, 4, 0},
      {CopyFixture(tdms_->Path("indicating.tdms"), "tdms.bin"), 5, 5, 6},  // the caller's code wins
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Loaded without append, which the list length after the loop confirms.
    const DataFileLoadResult result = Load(c.path, c.format);
    SourcePtr source(result.source);
    // Kind 0 marks the file that must give no source. The CSV and MAT cases do give one, with the
    // right format code but no channels.
    ASSERT_EQ(source != nullptr, c.kind != 0);
    if (!source) continue;
    EXPECT_EQ(source->format, c.kind);
    EXPECT_EQ(source->file->file_type, c.kind);
    EXPECT_EQ(source->file->number_of_channels, c.channels);
    EXPECT_EQ(source->file_name, c.path);
    EXPECT_EQ(source->analysis_state, 1);
    EXPECT_EQ(source->saved, 1);
    EXPECT_EQ(source->acquisition, 0);
    EXPECT_EQ(source->analysis, nullptr);
    // A source must come out with an id already assigned; 0 would mean that it has none.
    EXPECT_NE(source->unique_id, 0u);
  }
  // The warnings are not cleared between the cases, so this one count covers the whole table,
  // including the CSV and MAT files that load without channels and without a box.
  ASSERT_EQ(warnings_.size(), 1u) << "only the MF4 file is refused, with its reason";
  EXPECT_EQ(warnings_[0].second, (folder_ / "x.mf4").string());
  EXPECT_EQ(ListLength(), 1) << "nothing appended unless asked";
}

// Every Vobix or MF4 file that gives no data says so in its box: the file and why, in words.
TEST_F(DataFileLoaderTest, AFamilysFileThatDoesNotLoadSaysWhichAndWhy) {
  const std::string main_archive = (folder_ / "main.open").string();
  // The string is sized to the whole file before the read, which fills it in place; cutting
  // happens afterwards on this copy, so the shared fixture stays whole for other tests.
  std::string cut(fs::file_size(main_archive), '\0');
  std::ifstream(main_archive, std::ios::binary).read(cut.data(), static_cast<std::streamsize>(cut.size()));
  cut.resize(700);  // the description's entry ends early
  const struct {
    std::string path;
    int32_t format;
    const char* why;
  } cases[] = {
      {CopyFixture(main_archive, "measured.mf4"), 0,
       "KordalRT does not read the .mf4 files of the Tamsen family, only their Vobix .open archives"},
      {CopyFixture(main_archive, "chosen.mf4"), 17, "KordalRT does not read the .mf4 files"},
      {(folder_ / "not_tar.open").string(), 0, "it is no TAR archive holding the description ArchiveContent1.xml"},
      {Write("cut.open", cut), 0, "its TAR stream is damaged or cut short"},
      {(folder_ / "bad_description.open").string(), 16, "its description ArchiveContent1.xml is not well-formed XML"},
      {(folder_ / "only_any.open").string(), 0, "none of the channels it describes holds a cycle of data"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    warnings_.clear();
    LogCapture capture(LOG_SILENT);
    // Asked to append, so that the list length checked below proves that a refused file is not
    // joined to the list.
    EXPECT_EQ(Load(c.path, c.format, true).source, nullptr);
    ASSERT_EQ(warnings_.size(), 1u);
    // The box names the kind of file by its extension here: both MF4 cases expect the MF4 wording,
    // whether the format was found from the name or passed as 17.
    const std::string kind = c.path.ends_with(".mf4") ? "Tamsen MF4 file '" : "Vobix archive '";
    EXPECT_EQ(warnings_[0].first.rfind(kind + c.path + "' could not be read: ", 0), 0u) << warnings_[0].first;
    EXPECT_NE(warnings_[0].first.find(c.why), std::string::npos) << warnings_[0].first;
    EXPECT_EQ(warnings_[0].second, c.path);
    EXPECT_EQ(ListLength(), 1);
  }
}

// An archive cut inside its tracks: cut in the first track it is refused, none of its
// channels holding data; cut in the last it is loaded, with a box naming the channel lost.
TEST_F(DataFileLoaderTest, AVobixArchiveCutInsideItsTracksIsRefusedOrNamesTheChannelsLost) {
  const std::string main_archive = (folder_ / "main.open").string();
  std::string bytes(fs::file_size(main_archive), '\0');
  std::ifstream(main_archive, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A TAR header (512 bytes) begins with its entry's name, its first byte after the name 0.
  const auto inside = [&](const char* track) {
    // The cut falls 522 bytes after the start of the track's header: its 512 bytes and 10 bytes of
    // content. The zero byte after the name makes the search hit the header's name field and not a
    // mention of the track inside other text.
    return bytes.substr(0, bytes.find(std::string(track) + '\0') + 512 + 10);
  };
  const struct {
    std::string path;
    bool loaded;
    const char* named;
  } cases[] = {
      {Write("cut_first.open", inside("p1.bin")), false, "6 of its 6 channels could not be read: PCYL_1, PCYL_2"},
      {Write("cut_last.open", inside("ign.bin")), true, "1 of its 6 channels could not be read: IGN_1."},
  };
  for (const auto& c : cases)
    ExpectOneDamageBox(c.path, c.loaded, "Vobix archive '" + c.path + "' is cut short or damaged: ", c.named);
}

// A TDMS file cut inside a segment's values: a second segment of the same channels, cut inside
// its chunk, loads with the first segment's cycles and a box saying that it is cut short and
// how many bytes it holds; cut inside its only segment's chunk it is refused with that box.
// Whole, it loads without one.
TEST_F(DataFileLoaderTest, ATdmsFileCutShortIsNamedInItsBox) {
  const std::string whole = tdms_->Path("indicating.tdms");
  std::string bytes(fs::file_size(whole), '\0');
  std::ifstream(whole, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  uint64_t length = 0, metadata = 0;  // the lead-in's next-segment offset and raw-data offset
  // The lead-in is 28 bytes: a 4-byte tag, 4 bytes of contents flags, 4 of version, then these two
  // 8-byte offsets at 12 and 20. Both count from the end of the lead-in, hence the 28 added
  // wherever they are used. The direct copy takes the stored byte order as the machine's own.
  std::memcpy(&length, bytes.data() + 12, 8);
  std::memcpy(&metadata, bytes.data() + 20, 8);
  // If the fixture had more segments, the appended one would not directly follow the first and the
  // cycle counts expected below would not hold.
  ASSERT_EQ(28 + length, bytes.size()) << "one segment";
  // A lead-in of raw data alone (the objects of the segment before): "TDSm", the table of
  // contents (raw data), version 4713, the chunk's length twice less the metadata.
  std::string second = "TDSm";
  // Appends a number's bytes as they lie in memory. The width comes from the argument's type, so
  // each call names it: a plain int would write 4 bytes where the offsets need 8.
  const auto append = [&](auto value) { second.append(reinterpret_cast<const char*>(&value), sizeof value); };
  append(uint32_t{1u << 3});
  append(uint32_t{4713});
  // The next-segment offset promises a complete chunk of raw data, and the metadata length that
  // follows is 0. Since only 10 bytes of values come after it, the segment ends beyond the end of
  // the file, which is the cut under test.
  append(uint64_t{length - metadata});
  append(uint64_t{0});
  second += bytes.substr(28 + metadata, 10);
  const struct {
    std::string path;
    std::size_t size;
    bool loaded;
    const char* read;
  } cases[] = {
      {Write("cut_second.tdms", bytes + second), bytes.size() + second.size(), true,
       "its channels hold only the 3 cycles that lie within it"},
      {Write("cut_first.tdms", bytes.substr(0, bytes.size() - 7)), bytes.size() - 7, false,
       "no channel group holds a cycle of data within it"},
  };
  {
    // The control case: the uncut copy must load its 3 cycles silently, otherwise the boxes below
    // could come from the fixture and not from the cut.
    LogCapture capture(LOG_SILENT);
    SourcePtr source(Load(CopyFixture(whole, "whole.tdms")).source);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->file->number_of_cycles, 3u);
    EXPECT_TRUE(warnings_.empty());
  }
  for (const auto& c : cases)
    ExpectOneDamageBox(c.path, c.loaded,
                       "TDMS file '" + c.path + "' is cut short: it holds " + std::to_string(c.size) +
                           " bytes where its segments need ",
                       c.read);
}

// A whole TDMS file followed by stray bytes loads its 3 cycles, and its box names the bytes
// passed over: neither refused as no TDMS file nor called cut short.
TEST_F(DataFileLoaderTest, AWholeTdmsFileWithStrayBytesAfterItNamesThem) {
  const std::string whole = tdms_->Path("indicating.tdms");
  std::string bytes(fs::file_size(whole), '\0');
  std::ifstream(whole, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // The lengths lie on both sides of the 28-byte lead-in: 1 byte is too short even for the tag,
  // 100 and 4096 could hold a lead-in but do not begin with the tag.
  for (const std::size_t stray : {1u, 100u, 4096u}) {
    const std::string path = Write("stray" + std::to_string(stray) + ".tdms", bytes + std::string(stray, '\x5a'));
    ExpectOneDamageBox(path, true,
                       "TDMS file '" + path + "' ends in " + std::to_string(stray) +
                           " bytes after its last whole segment that begin no TDMS segment: they are passed over; ",
                       "its channels hold the 3 cycles of its whole segments");
    // Loaded a second time because ExpectOneDamageBox frees its source before the cycles could be
    // counted here.
    LogCapture capture(LOG_SILENT);
    SourcePtr source(Load(path).source);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->file->number_of_cycles, 3u);
  }
}

TEST_F(DataFileLoaderTest, AZippedIFileIsUnpackedPrivatelyAndKeepsTheArchivesName) {
  const std::string plain = Write("zipped.dat", IFileBytes({"PCYL1"}));
  for (const bool deflated : {true, false}) {
    // Both storage methods are tried, since a stored member is copied and a deflated one has to be
    // inflated.
    const std::string zip = Zip(deflated ? "deflated.zip" : "stored.zip", plain, deflated);
    // The unpacked file is private to the user while it is read.
    mode_t mode = 0;
    progress_.steps.clear();
    std::string seen;
    DataFileLoadResult result;
    {
      DataFileLoadContext context = Context();
      // A progress sink that looks into the temporary folder during the load. The unpacked file
      // exists only while the loader runs, so its permissions cannot be read afterwards.
      struct Peek : kordal::project::AnalysisProgressSink {
        fs::path folder;
        mode_t* mode;
        bool Update(int, const std::string& message) override {
          // By this step the archive has been unpacked, as Decompressing File is the step before
          // it, and the file is still there to be read.
          if (message == "Loading Header")
            for (const auto& entry : fs::directory_iterator(folder)) {
              struct stat status {};
              if (stat(entry.path().c_str(), &status) == 0) *mode = status.st_mode & 0777;
            }
          return true;
        }
      } peek;
      peek.folder = temporary_;
      peek.mode = &mode;
      context.analysis.progress = &peek;
      // The request is made by hand because the Load helper builds its own context and would put
      // the recording sink in place of this one.
      DataFileLoadRequest request;
      request.path = zip;
      request.displayName = "zipped";
      result = kordal::project::LoadDataFile(request, context);
    }
    SourcePtr source(result.source);
    ASSERT_NE(source, nullptr);
    // Read and write for the owner alone. The mode starts at 0, so this also fails when no
    // unpacked file was seen at all.
    EXPECT_EQ(mode, 0600u);
    EXPECT_EQ(source->format, 1);
    EXPECT_EQ(source->file_name, zip);
    // Both names must be the archive's: the path of the unpacked file would point to something
    // already deleted.
    EXPECT_STREQ(source->file->filename, zip.c_str());
    ASSERT_EQ(source->file->number_of_channels, 1u);
    ASSERT_TRUE(source->file->channels[0].loaded);
    EXPECT_EQ(source->file->number_of_cycles, kCycles);
    EXPECT_TRUE(TemporaryFolderEmpty());
  }
}

TEST_F(DataFileLoaderTest, AZipNamedAsAnotherKindGoesUnopenedToThatReader) {
  const std::string zip = Zip("packed.tdms", Write("inner.dat", IFileBytes({"PCYL1"})));
  EXPECT_EQ(Load(zip).source, nullptr);
  // The step would appear if the archive had been opened before the reader was chosen. Here the
  // .tdms extension decides first.
  for (const auto& step : progress_.steps) EXPECT_NE(step.second, "Decompressing File");
  EXPECT_TRUE(TemporaryFolderEmpty());
  // The TDMS reader's refusal, with the file, is the warning.
  ASSERT_EQ(warnings_.size(), 1u);
  EXPECT_EQ(warnings_[0].first.rfind("TDMS file '" + zip + "' could not be read: ", 0), 0u) << warnings_[0].first;
  EXPECT_EQ(warnings_[0].second, zip);
}

TEST_F(DataFileLoaderTest, RefusalsAreReportedAndLeaveNothingBehind) {
  const std::string garbage = Write("garbage.dat", std::string(2048, 'x'));
  // Stored, not deflated, so that the member's bytes lie unchanged in the archive and the one to
  // damage can be found by counting.
  const std::string good_zip = Zip("damaged.zip", Write("for_damage.dat", IFileBytes({"PCYL1"})), false);
  {
    // A byte of the stored member changed: its CRC no longer holds.
    std::fstream damage(good_zip, std::ios::in | std::ios::out | std::ios::binary);
    // The local header takes 30 bytes and the name run.ifl 7, so this is byte 1500 of the member,
    // past the I-File's 1024-byte header. Only the CRC can notice the change.
    damage.seekp(30 + 7 + 1500);
    damage.put('\x5a');
  }
  const struct {
    std::string path;
    bool quiet;
    const char* warning;  // null: no box
    const char* logged;   // null: nothing of the loader's own
  } cases[] = {
      {(folder_ / "missing.dat").string(), false, "File cannot be found!", nullptr},
      {(folder_ / "missing.dat").string(), true, nullptr, nullptr},
      {folder_.string(), false, "File cannot be found!", nullptr},  // a folder is no data file
      {garbage, false, "IFile is not valid!", nullptr},
      {garbage, true, nullptr, nullptr},
      {Zip("garbage.zip", garbage), false, "IFile is not valid!", nullptr},
      {Write("short.dat", std::string(100, 'x')), false, "IFile is not valid!", nullptr},
      {good_zip, false, "Failed to decompress Zipped IFile!", "Failed to decompress Zipped IFile!"},
      {good_zip, true, nullptr, "Failed to decompress Zipped IFile!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + (c.quiet ? " quiet" : ""));
    warnings_.clear();
    LogCapture capture(LOG_SILENT);
    // Append is requested so that the list and the modification mark checked at the end of the
    // loop show that a refusal touches neither.
    EXPECT_EQ(Load(c.path, 0, true, c.quiet).source, nullptr);
    if (c.warning) {
      ASSERT_EQ(warnings_.size(), 1u);
      // The message as the loader has it, and below it why the file was refused.
      EXPECT_EQ(warnings_[0].first.substr(0, warnings_[0].first.find('\n')), c.warning);
      EXPECT_EQ(warnings_[0].second, c.path);
      if (c.path.ends_with("garbage.dat") || c.path.ends_with("garbage.zip")) {
        // The garbage is made of the letter x, whose code is 120. The zipped garbage must give the
        // same reason under the archive's path, not under that of the unpacked file.
        EXPECT_NE(warnings_[0].first.find("\n\n" + c.path + " begins with the bytes 120, 120: an AVL I-File begins"),
                  std::string::npos)
            << warnings_[0].first;
      }
      if (c.path == good_zip) {
        EXPECT_NE(warnings_[0].first.find("\n\n'" + good_zip + "' could not be unpacked: CRC error"), std::string::npos)
            << warnings_[0].first;
      }
      if (c.path.ends_with("short.dat")) {
        EXPECT_NE(warnings_[0].first.find(c.path + " holds 100 bytes: an AVL I-File begins with a 1024-byte header"),
                  std::string::npos)
            << warnings_[0].first;
      }
    } else {
      EXPECT_TRUE(warnings_.empty());
    }
    // Quiet suppresses the box but not the log: the damaged archive is logged in both of its
    // cases.
    if (c.logged) {
      EXPECT_TRUE(capture.Contains(c.logged));
    }
    EXPECT_TRUE(TemporaryFolderEmpty());
    EXPECT_EQ(ListLength(), 1);
    EXPECT_EQ(modified_, 0);
  }
}

// The file: eight channels, of which the cut leaves two.
TEST_F(DataFileLoaderTest, ACutIFileLoadsWhatItHoldsAndSaysPerFileWhatWasLost) {
  const std::vector<std::string> names = {"P1", "P2", "P3", "P4", "P5", "P6", "P7", "P8"};
  const std::string whole = IFileBytes(names);
  const ifile_test::ParsedFile layout = ifile_test::Parse(whole);
  ASSERT_EQ(layout.extensions, 0u) << "no extension block: the channels' data end the file";
  // The channels' data lie one after the other, so a cut 100 bytes past the start of P3 leaves P1
  // and P2 complete and loses P3 and all that follow. A cut 100 bytes past the start of P1 leaves
  // no channel complete.
  const uint32_t third = layout.group[0].channels[2].tables[0].data_start;
  const uint32_t first = layout.group[0].channels[0].tables[0].data_start;
  const struct {
    uint64_t cut;
    bool quiet;
    bool loads;
    std::string message;
  } cases[] = {
      {third + 100, false, true,
       "data001.ifl is cut short: 2 of 8 channels could be read.\nNot read: P3, P4, P5, P6, P7, P8.\nThe file holds " +
           std::to_string(third + 100) + " bytes; its header places data up to byte " + std::to_string(whole.size()) +
           "."},
      // What was lost is told whatever the caller's quiet, which spares missing and invalid files.
      {third + 100, true, true, ""},
      {first + 100, false, false,
       "data001.ifl is cut short: none of its 8 channels could be read.\nNot read: P1, P2, P3, P4, P5, P6, P7, P8.\n"
       "The file holds " +
           std::to_string(first + 100) + " bytes; its header places data up to byte " + std::to_string(whole.size()) +
           "."},
      {first + 100, true, false, ""},
  };
  // The whole file says nothing.
  SourcePtr reference(Load(Write("data001.ifl", whole)).source);
  // The reference is loaded before the loop, because each case writes its cut bytes over the same
  // data001.ifl. Using one name keeps the file name in the messages the same.
  ASSERT_NE(reference, nullptr);
  EXPECT_TRUE(warnings_.empty());
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.cut) + (c.quiet ? " quiet" : ""));
    warnings_.clear();
    // Taken anew for each case, since the sources that loaded stay in the list until TearDown.
    const int listed = ListLength();
    const std::string path = Write("data001.ifl", whole.substr(0, c.cut));
    const DataFileLoadResult result = Load(path, 0, true, c.quiet);
    ASSERT_EQ(result.source != nullptr, c.loads);
    // A stated message is expected as it stands. The two quiet cases state none: the one that
    // loads (cut in P3) must still give the text of the first case, which has the same cut, and
    // the one that is refused (cut in P1) must give no box.
    const std::string expected = !c.message.empty() ? c.message : c.quiet && !c.loads ? "" : cases[0].message;
    if (expected.empty()) {
      EXPECT_TRUE(warnings_.empty());
    } else {
      ASSERT_EQ(warnings_.size(), 1u);
      EXPECT_EQ(warnings_[0].first, expected);
      EXPECT_EQ(warnings_[0].second, path);
    }
    if (!c.loads) {
      EXPECT_EQ(ListLength(), listed) << "a refused file joins no list";
      continue;
    }
    EXPECT_EQ(ListLength(), listed + 1);
    const FileData& file = *result.source->file;
    ASSERT_EQ(file.number_of_channels, 8u);
    // The channels lost keep their place in the file, so the count stays 8 and the numbering does
    // not shift; only their loaded flag tells that they hold no data.
    for (uint32_t n = 0; n < 8; ++n) EXPECT_EQ(file.channels[n].loaded != 0, n < 2) << n;
    for (uint32_t n = 0; n < 2; ++n)
      EXPECT_EQ(std::vector<float>(file.channels[n].data, file.channels[n].data + kCycles * kSamples),
                std::vector<float>(reference->file->channels[n].data,
                                   reference->file->channels[n].data + kCycles * kSamples));
  }
}

// An I-File whose header date cannot be read loads whole, dated as the time-stamp reading falls
// back, and its warning names the text and the date shown instead; a date that reads says
// nothing, nor does an empty field, which holds no date (0).
TEST_F(DataFileLoaderTest, AnIFileDateThatCannotBeReadIsNamed) {
  const struct {
    std::string date, message;
    int64_t dated;
  } cases[] = {
      {"20190513101530", "", Parse_Time_Stamp("20190513101530")},
      {"letters", "data001.ifl: its date \"letters\" could not be read: it is dated 2009-01-01 00:00:00 instead.",
       Parse_Time_Stamp(nullptr)},  // the fallback
      {"", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.date);
    warnings_.clear();
    // The files differ in the date alone, so any box can only come from it.
    ifile_test::File f = CrankAngleFile({"P1"}, kCycles, Value);
    f.date = c.date;
    const std::string path = Write("data001.ifl", ifile_test::Build(f));
    const DataFileLoadResult result = Load(path, 0, true);
    ASSERT_NE(result.source, nullptr);
    EXPECT_TRUE(result.source->file->channels[0].loaded);
    // For the unreadable text the expected value is what Parse_Time_Stamp gives for null, so the
    // test follows the fallback instead of repeating it as a number.
    EXPECT_EQ(result.source->file->date, c.dated);
    if (c.message.empty()) {
      EXPECT_TRUE(warnings_.empty()) << warnings_[0].first;
      continue;
    }
    ASSERT_EQ(warnings_.size(), 1u);
    EXPECT_EQ(warnings_[0].first, c.message);
  }
}

// A file without a date (a TDMS or .open import) saved as an I-File opens again without a
// word and still without a date: its header's date field is left empty, not dated 1970.
TEST_F(DataFileLoaderTest, AFileWithoutADateSavedAsAnIFileOpensWithoutADate) {
  for (const std::string& from : {tdms_->Path("indicating.tdms"), (folder_ / "main.open").string()}) {
    SCOPED_TRACE(from);
    LogCapture capture(LOG_SILENT);
    SourcePtr imported(Load(from).source);
    ASSERT_NE(imported, nullptr);
    // Holds the premise: if the import carried a date, the empty field checked below would prove
    // nothing.
    ASSERT_EQ(imported->file->date, 0);
    const std::string saved = (folder_ / "saved.ifl").string();
    ASSERT_TRUE(kordal::ifile::Save_IFile(imported->file, saved.c_str(), nullptr, OUTPUT_CA_RAW | OUTPUT_TIME,
                                          0, false));
    // The stored field is read by the test's own parser. Checking only the reopened source would
    // not tell an empty field from a text that the reader turns into 0.
    EXPECT_EQ(ifile_test::Parse(ifile_test::ReadBytes(saved)).date, "");
    warnings_.clear();
    SourcePtr reopened(Load(saved).source);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->file->date, 0);
    EXPECT_TRUE(warnings_.empty()) << warnings_[0].first;
  }
}

// The zipped I-File whose archive is damaged: each refusal says why.
TEST_F(DataFileLoaderTest, ADamagedArchiveIsRefusedWithItsReason) {
  const std::string member = Write("member.dat", IFileBytes({"PCYL1"}));
  const std::string whole = ifile_test::ReadBytes(Zip("whole.zip", member));
  // The search runs from the end because the compressed data before the directory could hold the
  // same four bytes by chance. The archive has one member, so the last match is its directory
  // entry.
  const std::size_t directory = whole.rfind(std::string("PK\x01\x02", 4));
  ASSERT_NE(directory, std::string::npos);
  // The member's size as both the local header and the central directory state it.
  const auto declaring = [&](uint32_t size) {
    std::string bytes = whole;
    // The uncompressed size lies 22 bytes into the local header, which starts the archive, and 24
    // bytes into the directory entry. It is written lowest byte first: 0x7FFFFFFF becomes FF FF FF
    // 7F. Both places are changed alike, so the two headers do not contradict each other.
    for (const std::size_t at : {std::size_t{22}, directory + 24})
      for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(size >> (8 * i));
    return bytes;
  };
  // Half of this is declared in the more.zip case, so unpacking yields more bytes than announced
  // and has to stop there. The ratio.zip case is the opposite: far more is declared than the
  // archive could hold.
  const uint32_t size = static_cast<uint32_t>(fs::file_size(member));
  const std::string empty_member = Write("empty.dat", "");
  const struct {
    std::string name, bytes, headline, reason;
  } cases[] = {
      {"truncated.zip", whole.substr(0, whole.size() / 2), "Failed to decompress Zipped IFile!", "Not a zip archive"},
      {"header_only.zip", whole.substr(0, 30 + 7), "Failed to decompress Zipped IFile!", "Not a zip archive"},
      {"empty_member.zip", ifile_test::ReadBytes(Zip("empty_member_source.zip", empty_member)), "IFile is not valid!",
       "holds 0 bytes: an AVL I-File begins with a 1024-byte header"},
      {"ratio.zip", declaring(0x7FFFFFFF), "Failed to decompress Zipped IFile!",
       "its first entry declares 2147483647 bytes"},
      {"more.zip", declaring(size / 2), "Failed to decompress Zipped IFile!",
       "its first entry holds more than the " + std::to_string(size / 2) + " bytes it declares"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    warnings_.clear();
    const std::string path = Write(c.name, c.bytes);
    EXPECT_EQ(Load(path, 0, true).source, nullptr);
    ASSERT_EQ(warnings_.size(), 1u);
    const std::string& text = warnings_[0].first;
    // The headline tells the stage that refused the file: the empty member unpacks well and is
    // then refused as an I-File, while the other cases fail in the archive itself.
    EXPECT_EQ(text.substr(0, text.find('\n')), c.headline);
    EXPECT_NE(text.find(c.reason), std::string::npos) << text;
    EXPECT_EQ(warnings_[0].second, path);
    EXPECT_TRUE(TemporaryFolderEmpty());
    EXPECT_EQ(ListLength(), 1);
  }
}

TEST_F(DataFileLoaderTest, ACancelAtAnyStepLeavesNothing) {
  const std::string zip = Zip("cancel.zip", Write("cancel.dat", IFileBytes({"PCYL1", "PCYL2"})));
  // The steps of a zipped file with two channels, in order. The loop cancels at each index in
  // turn, so a step added to the loader has to be added here too.
  const std::vector<std::string> expected = {"Decompressing File",    "Loading Header",        "Preparing Channels",
                                             "Loading Channel PCYL1", "Loading Channel PCYL2", "Processing Channels"};
  for (int step = 0; step < static_cast<int>(expected.size()); ++step) {
    SCOPED_TRACE(expected[static_cast<size_t>(step)]);
    // A fresh recorder clears both the steps and the sticky cancel flag; otherwise the next load
    // would be cancelled at its first step.
    progress_ = RecordingProgress();
    progress_.cancelAt = step;
    EXPECT_EQ(Load(zip, 0, true).source, nullptr);
    EXPECT_TRUE(TemporaryFolderEmpty());
    EXPECT_EQ(ListLength(), 1);
    EXPECT_EQ(modified_, 0);
    // Checked before indexing: a load that failed earlier would leave fewer steps than the one
    // asked for.
    ASSERT_GT(progress_.steps.size(), static_cast<size_t>(step));
    EXPECT_EQ(progress_.steps[static_cast<size_t>(step)].second, expected[static_cast<size_t>(step)]);
  }
  // The run without a cancel compares the complete list, which shows that the loop above left out
  // no step.
  progress_ = RecordingProgress();
  SourcePtr whole(Load(zip).source);
  ASSERT_NE(whole, nullptr);
  std::vector<std::string> messages;
  for (const auto& s : progress_.steps) messages.push_back(s.second);
  EXPECT_EQ(messages, expected);
}

TEST_F(DataFileLoaderTest, ProgressCountsTheSamplesLoaded) {
  // Seven equal channels: after k of them (int)(k / 7 x 90 + 10), truncated.
  std::vector<std::string> names;
  for (int k = 1; k <= 7; ++k) names.push_back("P" + std::to_string(k));
  SourcePtr source(Load(Write("seven.dat", IFileBytes(names))).source);
  ASSERT_NE(source, nullptr);
  // A channel's step is reported before its samples are counted: P1 shows 10 with none done, P2
  // shows 22 (1 / 7 x 90 + 10 = 22.86) and P7 shows 87 (6 / 7 x 90 + 10 = 87.14). Processing
  // Channels repeats the last value.
  const std::vector<std::pair<int, std::string>> expected = {
      {5, "Loading Header"},      {10, "Preparing Channels"}, {10, "Loading Channel P1"}, {22, "Loading Channel P2"},
      {35, "Loading Channel P3"}, {48, "Loading Channel P4"}, {61, "Loading Channel P5"}, {74, "Loading Channel P6"},
      {87, "Loading Channel P7"}, {87, "Processing Channels"}};
  EXPECT_EQ(progress_.steps, expected);

  // A file whose channels hold nothing shows every channel step at 0.
  ifile_test::File f = CrankAngleFile({"P1", "P2"}, 2, Value);
  // The group's cycle length is set to 0 below together with the tables, so that the file stays
  // consistent. The total number of samples, the divisor in the share of progress, is then 0.
  for (ifile_test::Channel& c : f.groups[0].channels) {
    c.tables = {{-360, 0, 1, 1}};
    c.values.clear();
  }
  f.groups[0].zyklng = 0;
  progress_ = RecordingProgress();
  SourcePtr empty(Load(Write("no_samples.dat", ifile_test::Build(f))).source);
  ASSERT_NE(empty, nullptr);
  ASSERT_EQ(empty->file->number_of_channels, 2u);
  ASSERT_EQ(empty->file->channels[0].samples_per_cycle, 0u);
  int channel_steps = 0;
  for (const auto& [percent, message] : progress_.steps) {
    // The header and preparation steps come before any channel and do not depend on the samples,
    // so they are left out of the check.
    if (message.rfind("Loading Channel", 0) != 0 && message != "Processing Channels") continue;
    ++channel_steps;
    EXPECT_EQ(percent, 0) << message;
  }
  // One step for each channel and one for Processing Channels; without this count the loop would
  // also pass if no such step had been reported.
  EXPECT_EQ(channel_steps, static_cast<int>(empty->file->number_of_channels) + 1);
}

TEST_F(DataFileLoaderTest, MissingGeometryIsCompleted) {
  const struct {
    Geometry stated;
    float bore, stroke, conrod;
  } cases[] = {
      {{0, 0, 0}, 80, 80, 128},        {{86, 0, 0}, 86, 86, 137.6f}, {{86, 90, 45}, 86, 90, 144},
      {{86, 90, 45.5}, 86, 90, 45.5f}, {{86, 90, 150}, 86, 90, 150},
  };
  // Set to something other than SetUp's VOLUME_KORDAL, so that the check below shows the method
  // being taken from the DAQ structure and not from a default.
  daq_.engine.volume_calculation = VOLUME_ZMPEAK;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.conrod);
    SourcePtr source(Load(Write("geometry.dat", IFileBytes({"PCYL1"}, kCycles, c.stated))).source);
    ASSERT_NE(source, nullptr);
    const EngineData& engine = source->file->engine;
    // A missing bore becomes 80, a missing stroke the bore, and a missing conrod 1.6 times the
    // stroke: 1.6 x 86 = 137.6. A conrod no longer than half the stroke is replaced as well: 45
    // with a stroke of 90 becomes 144, while 45.5 is kept.
    EXPECT_FLOAT_EQ(engine.bore, c.bore);
    EXPECT_FLOAT_EQ(engine.stroke, c.stroke);
    EXPECT_FLOAT_EQ(engine.conrod_length, c.conrod);
    EXPECT_EQ(engine.volume_calculation, static_cast<uint32_t>(VOLUME_ZMPEAK));
    EXPECT_NEAR(engine.piston_area, M_PI / 4 * c.bore * c.bore, 1e-3 * c.bore * c.bore);
  }
  // Without a DAQ structure there is no configured method to take over, and the source must fall
  // back to VOLUME_KORDAL although the structure still says VOLUME_ZMPEAK.
  with_daq_ = false;
  SourcePtr source(Load(Write("geometry.dat", IFileBytes({"PCYL1"}))).source);
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->file->engine.volume_calculation, static_cast<uint32_t>(VOLUME_KORDAL));
}

TEST_F(DataFileLoaderTest, CycleSpeedsFollowTheKindsSearch) {
  // I-Files: the configured mode with "SPEED"; a crank-angle "SPEED" channel of 1500 rpm in
  // cycle 0 and 2000 in cycle 1 gives 80 and 60 ms a cycle on every crank-angle channel.
  const struct {
    int32_t mode;
    float fallback;
    std::vector<float> durations;
  } ifile_cases[] = {
      {ENGINE_SPEED_CHANNEL_AVERAGE, 1000, {80, 60}},
      {ENGINE_SPEED_SPECIFY, 1200, {100, 100}},
      {ENGINE_SPEED_AVL_RZT, 1200, {20, 20}},  // the file's own cycle times
  };
  // The function ignores the channel number, so PCYL1 holds the speed values too; only the name
  // SPEED marks the channel to be used.
  const ifile_test::File speed_file =
      CrankAngleFile({"PCYL1", "SPEED"}, 2, [](uint32_t, uint32_t c, uint32_t) { return c == 0 ? 1500.0 : 2000.0; });
  const std::string ifile = Write("speed.dat", ifile_test::Build(speed_file));
  for (const auto& c : ifile_cases) {
    SCOPED_TRACE(c.mode);
    daq_.analysis_config.engine_speed_type = c.mode;
    daq_.analysis_config.engine_speed = c.fallback;
    SourcePtr source(Load(ifile).source);
    ASSERT_NE(source, nullptr);
    // The durations are read on PCYL1, not on the speed channel itself. A cycle is two
    // revolutions, so it lasts 120000 / rpm milliseconds: 80 at 1500 rpm, 60 at 2000 and 100 at
    // the specified 1200.
    const ChannelData& p = source->file->channels[0];
    ASSERT_NE(p.cycle_duration, nullptr);
    EXPECT_EQ(std::vector<float>(p.cycle_duration, p.cycle_duration + 2), c.durations);
  }

  // TDMS: "RPM" by the search, whatever the configured mode; its "SPEED" says 1000 rpm.
  daq_.analysis_config.engine_speed_type = ENGINE_SPEED_SPECIFY;
  // A decoy: 3000 rpm would give 40 ms a cycle and the file's SPEED of 1000 rpm would give 120.
  // The expected 80, 60 and 48 ms belong to 1500, 2000 and 2500 rpm and can come from neither.
  daq_.analysis_config.engine_speed = 3000;
  SourcePtr tdms(Load(tdms_->Path("speeds.tdms")).source);
  ASSERT_NE(tdms, nullptr);
  const ChannelData& p1 = tdms->file->channels[0];
  ASSERT_EQ(p1.abscissa.type, static_cast<uint32_t>(ABSCISSA_CRANKANGLE));
  ASSERT_NE(p1.cycle_duration, nullptr);
  EXPECT_EQ(std::vector<float>(p1.cycle_duration, p1.cycle_duration + 3), (std::vector<float>{80, 60, 48}));
}

TEST_F(DataFileLoaderTest, WithoutAnalysisTheChannelsAreOffsetCorrectedOnly) {
  SourcePtr source(Load(Write("offset.dat", IFileBytes({"PCYL1"}, kCycles, {}, 1.0))).source);
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->analysis_state, 1);
  EXPECT_EQ(source->analysis, nullptr);
  const ChannelData& p = source->file->channels[0];
  // The mean around 0 degrees is moved onto the stated level, 1 bar, in every cycle.
  for (uint32_t c = 0; c < kCycles; ++c) {
    // Sample 360 is 0 degrees. The values rise linearly, so the mean over the symmetric window
    // equals this sample. The raw level grows by 1 with each cycle, so a single shift for the
    // whole channel would miss in cycles 1 and 2.
    EXPECT_NEAR(p.data[c * kSamples + 360], 1.0, 1e-4) << c;
    // The first sample lies 360 steps of 0.01 below the one at 0 degrees; that the distance is
    // kept shows a shift without scaling.
    EXPECT_NEAR(p.data[c * kSamples + 0], 1.0 - 3.6, 1e-4) << c;
  }
}

TEST_F(DataFileLoaderTest, WithAnalysisTheSourceIsAnalysedOrConfiguredOnly) {
  const std::string path = Write("analysed.dat", IFileBytes({"PCYL1"}));
  for (const bool configure_only : {false, true}) {
    DataFileLoadContext context = Context();
    context.analyseLoadedData = true;
    DataFileLoadRequest request;
    request.path = path;
    request.displayName = "analysed.dat";
    request.configureOnly = configure_only;
    SourcePtr source(kordal::project::LoadDataFile(request, context).source);
    ASSERT_NE(source, nullptr);
    // The state tells how far the source got: 1 is loaded only, as in the test before, 2 is
    // configured and 3 is analysed.
    EXPECT_EQ(source->analysis_state, configure_only ? 2 : 3);
    EXPECT_NE(source->analysis, nullptr);
  }
}

TEST_F(DataFileLoaderTest, AppendingJoinsTheListRenumbersItAndMarksTheProject) {
  const std::string path = Write("append.dat", IFileBytes({"PCYL1"}));
  // Held as plain results and not in a SourcePtr: the list owns both sources and TearDown frees
  // them.
  const DataFileLoadResult first = Load(path, 0, true);
  const DataFileLoadResult second = Load(path, 0, true);
  ASSERT_NE(first.source, nullptr);
  ASSERT_NE(second.source, nullptr);
  EXPECT_TRUE(first.placed);
  EXPECT_TRUE(first.crankAngle);
  EXPECT_EQ(first.cycles, kCycles);
  ASSERT_EQ(ListLength(), 3);
  EXPECT_EQ(list_->next, first.source);
  EXPECT_EQ(first.source->next, second.source);
  // Indices count from 0 along the list, so the second appended source comes after the existing
  // one and the first.
  EXPECT_EQ(second.source->index, 2);
  EXPECT_EQ(modified_, 2);
}

// The acquisition's own source: channels P1 and P2 of the live file, P3 only there.
class AcquisitionLoadTest : public DataFileLoaderTest {
 protected:
  void SetUp() override {
    // The base has to run first: it makes the list, the folders and the DAQ structure that the
    // live source is built with and hung into.
    DataFileLoaderTest::SetUp();
    // The live file: three crank-angle channels over 3 shown cycles and 1 in reserve.
    const DataFileLoadResult live = Load(Write("live.dat", IFileBytes({"P1", "P2", "P3"}, kCycles + 1, {}, 50.0)));
    ASSERT_NE(live.source, nullptr);
    own_ = live.source;
    // Four cycles were loaded, so the buffers have room for the 3 shown and the 1 in reserve. Only
    // the counts change here, and their sum must stay at 4.
    own_->file->number_of_cycles = kCycles;
    own_->file->buffer_cycles = 1;
    own_->file_name = "DAQ";
    own_->display_name = "Data Acquisition";
    own_->acquisition = 1;
    own_->unique_id = kAcquisitionSourceId;
    // A marker on P2: a load into the acquisition works on the offset settings for a while, and
    // the test below checks that this one is back afterwards.
    own_->file->channels[1].offset_config.type = OFFSET_FIXED;
    // The live file was loaded without append, so linking it here gives it its owner; the base
    // TearDown then frees it with the list.
    list_->next = own_;
    daq_.daq_source = own_;
    daq_.cycles = kCycles;
    daq_.buffer_cycles = 1;
    // Drops the steps of loading the live file, so that a cancelAt set by a test counts from the
    // start of its own load.
    progress_ = RecordingProgress();
  }
  void TearDown() override {
    // Cleared before the list is freed, so that the DAQ structure does not keep a pointer to a
    // source that is gone.
    daq_.daq_source = nullptr;
    DataFileLoaderTest::TearDown();
  }
  DataFileLoadResult LoadInto(const std::string& path, DataFileLoadContext context) {
    DataFileLoadRequest request;
    request.path = path;
    request.displayName = "Data Acquisition (recorded.dat)";
    request.intoAcquisition = true;
    // Asked for on purpose: while the acquisition has its own source the load fills that one and
    // must append nothing, and when it has none the flag decides as for any other file.
    request.append = true;
    return kordal::project::LoadDataFile(request, context);
  }
  DataSource* own_ = nullptr;
};

TEST_F(AcquisitionLoadTest, OnlyChannelsOfTheSameNameAndAbscissaAreCopied) {
  // The recording: P1 as the live one, P2 as a time channel, and X unknown to the acquisition.
  const std::string path = Write("recorded.dat", IFileBytes({"P1", "X"}, 2));
  // P2 of the live file is turned into another abscissa kind than the recording's.
  own_->file->channels[1].abscissa.type = ABSCISSA_TIME;
  // Each callback notes its name, so the order as well as the calls can be checked: pausing has to
  // come before the data are touched, and the refresh has to happen while the display is still
  // held.
  std::vector<std::string> events;
  DataFileLoadContext context = Context();
  context.pauseXCP = [&] {
    events.push_back("pause");
    return true;
  };
  context.withDisplayHeld = [&](const std::function<void()>& work) {
    events.push_back("held");
    EXPECT_EQ(daq_.xcp_resume_request.load(), 0) << "no resume while the live data change";
    // The work must run before this callback returns; the load needs the data in place when the
    // display is released.
    work();
    events.push_back("released");
  };
  context.refreshViews = [&] { events.push_back("refresh"); };
  const DataFileLoadResult result = LoadInto(path, context);
  ASSERT_EQ(result.source, own_);
  EXPECT_TRUE(result.placed);
  EXPECT_EQ(result.cycles, 2u);
  EXPECT_EQ(events, (std::vector<std::string>{"pause", "held", "refresh", "released"}));
  // The resume request is raised only after the held section, whose callback saw it still at 0.
  EXPECT_EQ(daq_.xcp_resume_request.load(), 1);

  const FileData* live = own_->file;
  // The acquisition shows the recording's two cycles, not the empty slot after them; the
  // ring keeps its size.
  EXPECT_EQ(live->number_of_cycles, 2u);
  // The ring holds 3 + 1 = 4 cycles. With 2 of them shown the other 2 become the reserve, so shown
  // and reserve together still match the allocated buffers.
  EXPECT_EQ(live->buffer_cycles, kCycles + 1 - 2);
  for (uint32_t i = 0; i < own_->analysis->number_of_configs; ++i) EXPECT_EQ(own_->analysis->configs[i].cycles, 2u);
  // Sample 100 of cycle 0 must be Value's 2.0 + 1.0 = 3.0. Had the file's own offset correction
  // been applied, it would be 1.0 - 2.6 = -1.6.
  const ChannelData& p1 = live->channels[0];
  // The recording's two cycles as recorded (the acquisition corrected them); the rest cleared.
  for (uint32_t c = 0; c < 2; ++c) EXPECT_NEAR(p1.data[c * kSamples + 100], Value(0, c, 100), 1e-4) << c;
  for (uint32_t i = 2 * kSamples; i < (kCycles + 1) * kSamples; ++i) ASSERT_EQ(p1.data[i], 0.0f) << i;
  // P2 and P3 have no counterpart to copy from and must not keep showing the old live data beside
  // the recording. Those values lay around 50, so a zero here can only come from clearing.
  for (uint32_t n = 1; n < 3; ++n)
    for (uint32_t i = 0; i < kSamples; ++i) ASSERT_EQ(live->channels[n].data[i], 0.0f) << n << " " << i;
  for (uint32_t n = 0; n < 3; ++n) EXPECT_EQ(live->channels[n].filter.filtered, 1) << n;
  EXPECT_EQ(live->channels[1].offset_config.type, static_cast<uint32_t>(OFFSET_FIXED)) << "methods restored";

  // The source stays the acquisition's own: its id and file name are kept, and only the display
  // name tells which recording it shows.
  EXPECT_EQ(own_->unique_id, kAcquisitionSourceId);
  EXPECT_EQ(own_->file_name, "DAQ");
  EXPECT_EQ(own_->display_name, "Data Acquisition (recorded.dat)");
  EXPECT_EQ(own_->format, 1);
  EXPECT_EQ(own_->saved, 1);
  EXPECT_EQ(own_->output_mask, 0u);
  // Analysed, although this context leaves analyseLoadedData off: that switch does not hold back
  // the analysis of the acquisition's source.
  EXPECT_EQ(own_->analysis_state, 3);
  EXPECT_EQ(ListLength(), 2) << "nothing appended";
  EXPECT_EQ(modified_, 0);
}

TEST_F(AcquisitionLoadTest, AFailedLoadLeavesTheAcquisitionAsItWas) {
  // A copy of the first cycle, not a pointer, since the live buffer itself is what the load could
  // change.
  const std::vector<float> before(own_->file->channels[0].data, own_->file->channels[0].data + kSamples);
  bool paused = false;
  DataFileLoadContext context = Context();
  context.pauseXCP = [&] { return paused = true; };
  progress_.cancelAt = 3;  // the first channel
  EXPECT_EQ(LoadInto(Write("recorded.dat", IFileBytes({"P1"})), context).source, nullptr);
  // The acquisition is paused only once the recording has been read, so a cancel during reading
  // must not interrupt the running measurement.
  EXPECT_FALSE(paused);
  EXPECT_EQ(std::vector<float>(own_->file->channels[0].data, own_->file->channels[0].data + kSamples), before);
  EXPECT_EQ(own_->display_name, "Data Acquisition");
  EXPECT_EQ(own_->analysis_state, 1);
}

TEST_F(AcquisitionLoadTest, ACutRecordingFillsWhatItHoldsAndSaysWhatWasLost) {
  const std::string whole = IFileBytes({"P1", "P2"}, 2);
  // The cut 10 bytes past this position leaves P1 complete and P2 without a full set of data.
  const uint32_t second = ifile_test::Parse(whole).group[0].channels[1].tables[0].data_start;
  const DataFileLoadResult result = LoadInto(Write("recorded.dat", whole.substr(0, second + 10)), Context());
  ASSERT_EQ(result.source, own_);
  ASSERT_EQ(warnings_.size(), 1u);
  EXPECT_EQ(warnings_[0].first.substr(0, warnings_[0].first.find('\n')),
            "recorded.dat is cut short: 1 of 2 channels could be read.");
  const FileData* live = own_->file;
  for (uint32_t c = 0; c < 2; ++c) EXPECT_NEAR(live->channels[0].data[c * kSamples + 100], Value(0, c, 100), 1e-4);
  // P2 exists on both sides, but its recorded data are lost, so the live channel is cleared like
  // one without a counterpart.
  for (uint32_t i = 0; i < kSamples; ++i) ASSERT_EQ(live->channels[1].data[i], 0.0f) << i;
}

TEST_F(AcquisitionLoadTest, WithoutTheAcquisitionsSourceANewSourceIsBuilt) {
  // Only the DAQ structure forgets the source; own_ stays in the list, so the list has 2 entries
  // before the loads.
  daq_.daq_source = nullptr;
  for (const bool append : {false, true}) {
    DataFileLoadContext context = Context();
    DataFileLoadRequest request;
    request.path = Write("recorded.dat", IFileBytes({"P1"}));
    request.displayName = "Data Acquisition";
    request.intoAcquisition = true;
    request.append = append;
    const DataFileLoadResult result = kordal::project::LoadDataFile(request, context);
    ASSERT_NE(result.source, nullptr);
    EXPECT_NE(result.source, own_);
    EXPECT_EQ(result.source->acquisition, 0);
    // Without append the new source is handed back unplaced and the list stays at 2; with it the
    // source becomes the third entry.
    EXPECT_EQ(result.placed, append);
    EXPECT_EQ(ListLength(), append ? 3 : 2);
    // The unplaced source belongs to the caller and is freed here; the placed one is left to
    // TearDown.
    if (!append) kordal::project::FreeDataSource(result.source);
  }
}

}  // namespace
