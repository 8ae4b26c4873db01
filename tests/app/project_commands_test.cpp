// The project and export commands' tables without a window: project file versions of the
// Save Project As list, the export file-type lists, the check boxes and their bits.
#include "app/projects/project_commands.h"

#include <gtest/gtest.h>
#include <wx/tokenzr.h>

#include <cerrno>
#include <cstdio>
#include <tuple>

#include "app/projects/channel_selection.h"
#include "app/projects/export_dialog_hook.h"
#include "daq/daq_structure.h"
#include "diagram/data_source.h"

namespace {

using namespace kordal::app;

// The argument is the position in the Save Project As list. Position 0 gives the current version,
// 132, which is why the check for falling versions starts at 2: from 0 to 1 the version drops to
// 3. Positions outside the list, such as -1, 59 and 1000, also give 132.
TEST(ProjectVersions, TableByFilter) {
  struct Case {
    int filter;
    uint32_t version;
  } cases[] = {
      {0, 132},  {1, 3},    {2, 4},      {4, 6},    {5, 8},    {7, 15},   {12, 17},  {24, 62}, {26, 66},  // 18.6
      {27, 74},  {28, 77},  {41, 96},    {47, 104}, {48, 105}, {56, 131}, {57, 132},                      // 26.3
      {58, 132},                                                                                          // 26.6
      {59, 132}, {-1, 132}, {1000, 132},
  };
  for (const Case& c : cases) EXPECT_EQ(ProjectVersionForFilter(c.filter), c.version) << c.filter;
  // Versions never fall from one release to the next.
  for (int i = 2; i < kProjectFileTypes; ++i) EXPECT_GE(ProjectVersionForFilter(i), ProjectVersionForFilter(i - 1));
}

TEST(ProjectVersions, WildcardOfFiftyNinePairs) {
  // Empty parts are kept, so a doubled or trailing separator changes the count and cannot slip
  // through.
  const wxArrayString parts = wxStringTokenize(ProjectSaveWildcard(), "|", wxTOKEN_RET_EMPTY_ALL);
  ASSERT_EQ(parts.size(), 118u);
  EXPECT_EQ(parts[0], "KordalRT Project (*.kpj)");
  EXPECT_EQ(parts[2], "KordalRT Project 12.3 (*.kpj)");
  // Labels sit at even places and patterns at odd ones, so filter f has its label at 2 * f. Filter
  // 26 is thus parts[52], release 18.6, and ProjectVersionForFilter(26) gives 66 for it; the two
  // tables must stay in step.
  EXPECT_EQ(parts[2 * 12], "KordalRT Project 14.12 (*.kpj)");
  EXPECT_EQ(parts[2 * 26], "KordalRT Project 18.6 (*.kpj)");
  EXPECT_EQ(parts[2 * 57], "KordalRT Project 26.3 (*.kpj)");
  EXPECT_EQ(parts[2 * 58], "KordalRT Project 26.6 (*.kpj)");
  for (size_t i = 1; i < parts.size(); i += 2) EXPECT_EQ(parts[i], "*.kpj");
}

TEST(ExportLists, ByCommandId) {
  struct Case {
    int id;
    // The codes stand in the order of the wildcard's entries, because the position chosen in the
    // dialog is used as an index into them.
    std::vector<int32_t> codes;
    uint32_t preset;
    bool options;
    size_t filters;
  } cases[] = {
      {106, {1}, 0x89, false, 1},          {108, {1}, 0x89, false, 1},          {114, {2, 4}, 0x89, false, 2},
      {624, {1, 2, 4, 12}, 0x22, true, 4}, {726, {1, 2, 4, 12}, 0x22, true, 4}, {825, {1, 2, 4, 12}, 0x22, true, 4},
      {1225, {1, 2, 4}, 0x89, false, 3},
  };
  for (const Case& c : cases) {
    const auto list = ExportListFor(c.id);
    // The list is dereferenced below, so an id without one has to stop the test.
    ASSERT_TRUE(list) << c.id;
    EXPECT_EQ(list->codes, c.codes) << c.id;
    EXPECT_EQ(list->preset, c.preset) << c.id;
    EXPECT_EQ(list->options, c.options) << c.id;
    // Each file type takes a label and a pattern, so the two codes of command 114 need four parts.
    // A code added without its wildcard entry fails here.
    EXPECT_EQ(wxStringTokenize(list->wildcard, "|").size(), 2 * c.filters) << c.id;
  }
  EXPECT_EQ(ExportListFor(106)->wildcard, "AVL I-File (*.*)|*.*");
  EXPECT_EQ(ExportListFor(114)->wildcard, "ASCII CSV (*.csv;*.txt)|*.csv;*.txt|MATLAB 6.0 (*.mat)|*.mat");
  EXPECT_EQ(ExportListFor(726)->wildcard,
            "AVL I-File (*.*)|*.*|ASCII CSV (*.csv;*.txt)|*.csv;*.txt|MATLAB 6.0 (*.mat)|*.mat|ATIMAT (*.mat)|*.mat");
  // Most of these ids lie right beside a known one, so a lookup by range would be caught; an
  // unknown id gives an empty optional, not a default list.
  for (int id : {0, 105, 107, 623, 625, 725, 826, 1224, 1226}) EXPECT_FALSE(ExportListFor(id)) << id;
}

TEST(ExportOptions, PresetsAndBits) {
  // CSV as preset writes results and statistics.
  EXPECT_EQ(ExportOptionBits(ExportOptionsForType(1)), 0x220u);
  // The argument is a position in the four-entry list, not a format code. The result 0xA9 shares
  // just the bit 0x20 with the 0x220 of type 1.
  for (int type : {0, 2, 3}) {
    const ExportOptions options = ExportOptionsForType(type);
    EXPECT_FALSE(options.statisticsEnabled);
    EXPECT_EQ(ExportOptionBits(options), 0xA9u) << type;
  }
  EXPECT_EQ(ExportOptionBits({}), 0u);
  // The statistics box is enabled but not ticked here, and the result holds the third flag's 0x02
  // alone: enabling adds no bit by itself.
  EXPECT_EQ(ExportOptionBits({false, false, true, false, true}), 0x02u);
  // A disabled statistics box asks for nothing even when ticked.
  EXPECT_EQ(ExportOptionBits({false, false, false, true, false}), 0u);
}

// A known extension is replaced, a name without one gets the type's own, and an unknown extension
// such as .001 is left alone. The match is by exact case, so run.MAT stays as it is for type 0. A
// type outside the list, 7 here, leaves the name unchanged.
TEST(ExportOptions, FileNameFollowsTheType) {
  EXPECT_EQ(ExportFileNameForType("/d/run.mat", 0), "/d/run.dat");
  EXPECT_EQ(ExportFileNameForType("/d/run.csv", 0), "/d/run.dat");
  EXPECT_EQ(ExportFileNameForType("/d/run.001", 0), "/d/run.001");
  EXPECT_EQ(ExportFileNameForType("/d/run.MAT", 0), "/d/run.MAT");
  EXPECT_EQ(ExportFileNameForType("run", 1), "run.csv");
  EXPECT_EQ(ExportFileNameForType("run.mat", 3), "run.mat");
  EXPECT_EQ(ExportFileNameForType("/d/run.dat", 1), "/d/run.csv");
  EXPECT_EQ(ExportFileNameForType("DAQ", 2), "DAQ.mat");
  EXPECT_EQ(ExportFileNameForType("/d/run.csv", 3), "/d/run.mat");
  EXPECT_EQ(ExportFileNameForType("/d/run.csv", 7), "/d/run.csv");
}

TEST(StatisticNames, ElevenShortNames) {
  const auto& names = StatisticShortNames();
  EXPECT_STREQ(names[0], "SUM");
  EXPECT_STREQ(names[10], "DIFF");
  for (const char* name : names) EXPECT_LE(std::string(name).size(), 5u);
}

// The dialog takes the set-up's table once it is set, the built-in one before.
TEST(StatisticNames, TheSetUpsTableOnceSet) {
  EXPECT_STREQ(StatisticNamesOf(nullptr)[1], "AVG");
  // A set-up exists now but its table has not been filled, so the built-in names still apply.
  DAQStructure daq;
  EXPECT_STREQ(StatisticNamesOf(&daq)[1], "AVG");
  // All eleven entries are filled, and passing each entry's own size keeps the name terminated
  // within its array.
  for (unsigned n = 0; n < 11; ++n) std::snprintf(daq.stats_names[n], sizeof daq.stats_names[n], "N%u", n % 100);
  const auto names = StatisticNamesOf(&daq);
  // This compares addresses, not text: the returned names point into the set-up's table, so they
  // are valid only as long as daq lives.
  EXPECT_EQ(names[0], daq.stats_names[0]);
  EXPECT_STREQ(names[10], "N10");
}

}  // namespace

namespace kordal::app {
namespace {

// The box of a failed save says what failed, names the file and, when a system call failed,
// the system's own words for it.
TEST(SaveFailure, NamesTheFileAndTheSystemsReason) {
  // An unknown format, 99, gets the I-File wording. An error of 0 leaves out the colon and the
  // reason, and of these formats SDF alone shows a warning icon.
  const struct {
    int32_t format;
    int error;
    const char* expected;
    int icon;
  } cases[] = {
      {kFormatIFile, ENOSPC, "Error saving AVL I-File\n\n/data/run 1.avl: No space left on device", wxICON_ERROR},
      {99, ENOENT, "Error saving AVL I-File\n\n/data/run 1.avl: No such file or directory", wxICON_ERROR},
      {kFormatCsv, EACCES,
       "Error saving CSV file.  Is it open in another application, such as Microsoft Excel?\n\n/data/run 1.avl: "
       "Permission denied",
       wxICON_ERROR},
      {kFormatMatlab, 0, "Error saving MATLAB file\n\n/data/run 1.avl", wxICON_ERROR},
      {kFormatAtimat, EFBIG, "Error saving ATIMAT file\n\n/data/run 1.avl: File too large", wxICON_ERROR},
      {kFormatSdf, 0, "Error saving SDF file\n\n/data/run 1.avl", wxICON_WARNING},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SaveFailureMessage(c.format, "/data/run 1.avl", c.error), wxString::FromUTF8(c.expected));
    EXPECT_EQ(SaveFailureIcon(c.format), c.icon) << c.format;
  }
}

// A failed project save names what failed; the file and the system's reason where a write failed.
TEST(SaveFailure, ProjectBoxesByWhatFailed) {
  using kordal::project::ProjectSaveResult;
  // Here the file stands in parentheses, and just the results that concern opening, writing or a
  // limit name it. kCannotOpen appears with and without an error to show that the reason is added
  // when there is one.
  const struct {
    ProjectSaveResult result;
    int error;
    const char* expected;
  } cases[] = {
      {ProjectSaveResult::kEmptyPath, 0, "Cannot save project with empty filename"},
      {ProjectSaveResult::kCannotOpen, 0, "Could not open project file for output (/p/a b.kpj)"},
      {ProjectSaveResult::kCannotOpen, ENOTDIR, "Could not open project file for output (/p/a b.kpj): Not a directory"},
      {ProjectSaveResult::kNoMemory, 0, "Could not allocate memory whilst saving project file"},
      {ProjectSaveResult::kFrameCount, 0, "Did not save the right number of frames in project"},
      {ProjectSaveResult::kCheckFailed, 0, "Could not re-read project file to generate checksum"},
      {ProjectSaveResult::kWriteFailed, ENOSPC, "Could not write project file (/p/a b.kpj): No space left on device"},
      {ProjectSaveResult::kTooManyPages, 0, "Could not save project (/p/a b.kpj): a project holds at most 100 pages"},
      {ProjectSaveResult::kTooManyWindows, 0,
       "Could not save project (/p/a b.kpj): a project holds at most 1000 windows"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ProjectSaveMessage(c.result, "/p/a b.kpj", c.error), wxString::FromUTF8(c.expected)) << c.expected;
}

TEST(SaveFailure, NothingToWriteIsNoSystemFailure) {
  DataSource empty;
  // errno is set to a stale value first, so the 0 found afterwards proves that WriteDataSource
  // clears it. Otherwise the failure box would give the reason of some earlier call for a save
  // that had nothing to write.
  errno = EBADF;
  EXPECT_FALSE(WriteDataSource(&empty, "/tmp/never-written.avl", kFormatIFile));
  EXPECT_EQ(errno, 0);
  errno = EBADF;
  EXPECT_FALSE(WriteDataSource(&empty, "/tmp/never-written.avl", kFormatNone));
  EXPECT_EQ(errno, 0);
}

}  // namespace
}  // namespace kordal::app

// The export dialog's type changes: the first update always applies, the same type never.
TEST(ExportDialogHook, ATypeChangeSetsTheBoxesAndTheName) {
  struct Case {
    int last, now;
    const char* name;
    bool changes;
    const char* changed;
    ExportOptions options;
  };
  // The flags go by position: raw data, cycle analysis, crank-angle analysis, statistics, and
  // whether the statistics box is enabled.
  const ExportOptions results = {false, true, false, true, true};
  const ExportOptions raw = {true, true, false, false, false};
  // What counts is the type, not the name: going from 2 to 3 leaves run.mat as it is but still
  // reports a change, so the boxes are set again. With an equal type even other.txt is left alone.
  // kNoFilter as the last type makes the first update differ from every real position.
  const Case cases[] = {
      {ExportDialogHook::kNoFilter, 0, "run.mat", true, "run.dat", raw},
      {0, 1, "run.dat", true, "run.csv", results},
      {1, 0, "run.csv", true, "run.dat", raw},
      {2, 3, "run.mat", true, "run.mat", raw},
      {ExportDialogHook::kNoFilter, 0, "run.MAT", true, "run.MAT", raw},
      {1, 1, "other.txt", false, "", {}},
      {3, 3, "run.mat", false, "", {}},
  };
  for (const Case& c : cases) {
    const std::optional<ExportTypeChange> change = ExportTypeChangeFor(c.last, c.now, c.name);
    ASSERT_EQ(change.has_value(), c.changes) << c.last << "->" << c.now;
    // Rows that expect no change end here, as there is no name or set of options to look at.
    if (!change) continue;
    EXPECT_EQ(change->name, c.changed) << c.now;
    const ExportOptions& o = change->options;
    EXPECT_EQ(std::tuple(o.rawData, o.cycleAnalysis, o.crankAngleAnalysis, o.statistics, o.statisticsEnabled),
              std::tuple(c.options.rawData, c.options.cycleAnalysis, c.options.crankAngleAnalysis,
                         c.options.statistics, c.options.statisticsEnabled))
        << c.last << "->" << c.now;
  }
}

// Every export list names its files by the format of the type chosen, wherever the list puts
// that type: the CSV / MATLAB list of Import and Export and the list of Configure Data's Save As.
TEST(ExportDialogHook, TheNameFollowsTheFormatOfEachList) {
  // The position is turned into a format code through the list. Command 114 has the codes 2 and 4,
  // so its position 1 is MATLAB and gives DAQ.mat, whereas the built-in order would make position
  // 1 CSV. Position 5 lies past both codes, so the name stays.
  const struct {
    int command, filter;
    const char* name;
    const char* renamed;
  } cases[] = {
      {114, 1, "DAQ.csv", "DAQ.mat"},     {114, 0, "DAQ.mat", "DAQ.csv"},     {114, 1, "DAQ", "DAQ.mat"},
      {1225, 2, "run.csv", "run.mat"},    {1225, 1, "run.mat", "run.csv"},    {1225, 0, "run.mat", "run.dat"},
      {726, 2, "run.csv", "run.mat"},     {726, 3, "run.dat", "run.mat"},     {114, 5, "DAQ.csv", "DAQ.csv"},
  };
  for (const auto& c : cases) {
    const std::optional<ExportList> list = ExportListFor(c.command);
    ASSERT_TRUE(list) << c.command;
    // Starting from kNoFilter makes every row count as a change, even the one whose name does not
    // alter.
    const std::optional<ExportTypeChange> change =
        ExportTypeChangeFor(ExportDialogHook::kNoFilter, c.filter, c.name, list->codes);
    ASSERT_TRUE(change);
    EXPECT_EQ(change->name, c.renamed) << c.command << " type " << c.filter << " " << c.name;
    // The same name must come from the format code directly, with kFormatNone standing in for a
    // position past the end of the list.
    EXPECT_EQ(ExportFileNameForFormat(c.name, c.filter < static_cast<int>(list->codes.size())
                                                   ? list->codes[static_cast<std::size_t>(c.filter)]
                                                   : kFormatNone),
              c.renamed);
  }
}
