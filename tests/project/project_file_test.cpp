// The project file writer, read back by an independent struct reader
// (tests/project/data/read_project.py) for every version of the Save As list, and its
// failures, which must leave the old project whole.
#include "project/project_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "diagram/data_source.h"
#include "tests/support/project_reader.h"
#include "util/binary_records.h"

namespace {

namespace fs = std::filesystem;
using namespace kordal::project;

// The versions Save Project As offers: the current one, then one per earlier release.
constexpr int kSaveListVersions[] = {132, 3,   4,   5,   6,   8,   8,   15,  15,  16,  16,  17,  17,  21,  21,
                                     21,  23,  26,  30,  38,  46,  55,  58,  61,  62,  66,  66,  74,  77,  77,
                                     77,  78,  81,  83,  86,  88,  91,  92,  93,  94,  95,  96,  97,  100, 101,
                                     102, 103, 104, 105, 106, 107, 115, 124, 126, 127, 130, 131, 132, 132};

using kordal::test::ProjectReadBack;
using kordal::test::ReadProject;

// Reads the file unchanged into a string, so two calls can be compared to show whether a save
// touched it. A file that cannot be opened gives an empty string.
std::string Bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A view block of marker bytes: "V", the kind, the version's low byte.
ProjectFrame Frame(uint32_t kind, const std::string& title, uint32_t tab) {
  ProjectFrame frame;
  frame.kind = kind;
  // The rectangle depends on the kind, so a mixed-up record shows: kind 1 gives 301 200 10 -5, the
  // values ExpectFrames looks for. The negative last value must come back with its sign.
  frame.rect = {300 + static_cast<int32_t>(kind), 200, 10 * static_cast<int32_t>(kind), -5};
  frame.min_width = 100;
  frame.min_height = 120;
  frame.state = kind - 1;
  frame.title = title;
  frame.tab = tab;
  // The kind is captured by value because the callback runs during the save, long after this
  // function has returned. Its result reports a short write.
  frame.write_view = [kind](FILE* file, int version) {
    const unsigned char marker[3] = {'V', static_cast<unsigned char>(kind), static_cast<unsigned char>(version)};
    return std::fwrite(marker, 1, 3, file) == 3;
  };
  return frame;
}

// The hex text of the three bytes that Frame's callback writes. 0x56 is 'V', so kind 1 in version
// 132 gives "560184". The buffer has room for these six digits and the terminator, which holds for
// the one-digit kinds used here.
std::string MarkerHex(uint32_t kind, int version) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "56%02x%02x", kind, version & 0xFF);
  return hex;
}

// Gives each test a folder of its own and a filled workspace. ExpectHeader, ExpectSources and
// ExpectFrames repeat these values as literals, so a value changed in SetUp must be changed there
// too.
class ProjectFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep tests that run side by side apart. FolderContent is compared
    // with an exact set of names, so a foreign file in the folder would fail a test.
    folder_ = fs::temp_directory_path() / ("kordal_kpj_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A folder left by an earlier run under the same process id would otherwise bring its files
    // into this test.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    // The list: a loaded file, the acquisition's own source between, and a reloaded
    // acquisition (flagged, but not the own source) under names of its own.
    loaded_.file_name =
        "/data/Pr\xC3\xBC"
        "fstand \xCE\xA9.dat";  // "Prüfstand Ω.dat"
    // The literal is split after \xBC because a hex escape takes in every hex digit that follows,
    // and the 'f' of "fstand" is one.
    loaded_.display_name =
        "Pr\xC3\xBC"
        "fstand \xCE\xA9";
    loaded_.format = 1;
    loaded_.output_mask = 0x89;
    loaded_.unique_id = 0x12345678;
    own_.file_name = "DAQ";
    own_.acquisition = 1;
    own_.format = 11;
    reloaded_.file_name = "/data/last_data.dat";
    reloaded_.display_name = "last";
    reloaded_.acquisition = 1;
    reloaded_.format = 11;
    reloaded_.unique_id = 0xDEADBEEF;
    // The list runs loaded_, own_, reloaded_, linked through the fixture's own members, so it
    // lives as long as the fixture. Copies of ws_ made in the tests point at the same nodes.
    loaded_.next = &own_;
    own_.next = &reloaded_;

    ws_.page_names = {"Combustion", "Page 1"};
    ws_.active_page = 1;
    ws_.diagram_counter = 7;
    ws_.main_rect = {1200, 800, 20, 30};
    ws_.main_min_width = 640;
    ws_.main_min_height = 480;
    ws_.linked_x_axes = true;
    ws_.current_cycle = 42;
    ws_.current_tab = 1;
    ws_.sources = &loaded_;
    ws_.own_source = &own_;
    // The diagram stands second on purpose of the index check: it is record 1 where all three
    // kinds are stored, and moves up to record 0 where the data list before it is left out.
    ws_.frames = {Frame(kProjectViewDataList, "Datalist 2", 1), Frame(kProjectViewDiagram, "Druck \xCE\xA9", 1),
                  Frame(kProjectViewDyno, "Dyno", 0)};
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Only the project itself: no temporary file is left behind.
  std::set<std::string> FolderContent() const {
    // Directory iteration has no fixed order; the set makes the comparison independent of it.
    // Subfolders are listed by name but not entered.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) names.insert(entry.path().filename().string());
    return names;
  }

  fs::path folder_;
  DataSource loaded_, own_, reloaded_;
  ProjectWorkspace ws_;
};

// Checks the header against the range of versions that stores each field; a field outside its
// range must read as "<absent>". Version 17, for example, has the main rectangle and the dark flag
// but no linked flag, while version 77 has the linked flag and neither of the other two.
void ExpectHeader(const ProjectReadBack& r, int v) {
  EXPECT_EQ(r["version"], std::to_string(v));
  if (v >= 110) {
    EXPECT_EQ(r["pages"], "2");
    EXPECT_EQ(r["page.0"], "'Combustion'");
    EXPECT_EQ(r["page.1"], "'Page 1'");
    EXPECT_EQ(r["active_page"], "1");
  } else {
    EXPECT_FALSE(r.Has("pages"));
  }
  EXPECT_EQ(r["diagram_counter"], v >= 114 ? "7" : "<absent>");
  EXPECT_EQ(r["main.rect"], v <= 17 ? "1200 800 20 30" : "<absent>");
  EXPECT_EQ(r["main.min"], "640 480");
  EXPECT_EQ(r["dark"], v >= 13 && v <= 73 ? "0" : "<absent>");
  EXPECT_EQ(r["linked"], v >= 47 ? "1" : "<absent>");
  EXPECT_EQ(r["current_cycle"], v >= 120 ? "42" : "<absent>");
  EXPECT_EQ(r["current_tab"], v >= 99 ? "1" : "<absent>");
}

// Three sources are linked in the workspace, but two records are expected. The second reads 'DAQ'
// and 'Data Acquisition' with a fixed id, not the names and id set on reloaded_.
void ExpectSources(const ProjectReadBack& r, int v) {
  if (v < 6) {
    EXPECT_FALSE(r.Has("sources"));
    return;
  }
  EXPECT_EQ(r["sources"], "2");
  EXPECT_EQ(r["source.0.index"], "0");
  // Before version 20 the ü survives but the Ω, two bytes in UTF-8, comes back as a single
  // underscore.
  EXPECT_EQ(r["source.0.file"], v >= 20 ? "'/data/Prüfstand Ω.dat'" : "'/data/Prüfstand _.dat'");
  EXPECT_EQ(r["source.0.display"], v >= 20 ? "'Prüfstand Ω'" : "'Prüfstand _'");
  EXPECT_EQ(r["source.0.format"], "1");
  EXPECT_EQ(r["source.0.reserved"], "1");
  EXPECT_EQ(r["source.0.mask"], "00000089");
  EXPECT_EQ(r["source.0.id"], "12345678");
  EXPECT_EQ(r["source.0.acquisition"], "0");
  EXPECT_EQ(r["source.1.index"], "1");
  EXPECT_EQ(r["source.1.file"], "'DAQ'");
  EXPECT_EQ(r["source.1.display"], "'Data Acquisition'");
  EXPECT_EQ(r["source.1.format"], "11");
  EXPECT_EQ(r["source.1.id"], "94665393");
  EXPECT_EQ(r["source.1.acquisition"], "1");
}

void ExpectFrames(const ProjectReadBack& r, int v) {
  // Below 32 only the diagram is kept, and it is record 0.
  const std::string diagram = v >= 32 ? "frame.1" : "frame.0";
  EXPECT_EQ(r["frames"], v >= 32 ? "3" : "1");
  EXPECT_EQ(r[diagram + ".index"], v >= 32 ? "1" : "0");
  EXPECT_EQ(r[diagram + ".kind"], v >= 32 ? "1" : "<absent>");
  EXPECT_EQ(r[diagram + ".rect"], "301 200 10 -5");
  EXPECT_EQ(r[diagram + ".min"], "100 120");
  EXPECT_EQ(r[diagram + ".state"], "0");
  // Window titles keep the Ω from version 21 on, one version later than the source names.
  EXPECT_EQ(r[diagram + ".title"], v >= 21 ? "'Druck Ω'" : "'Druck _'");
  EXPECT_EQ(r[diagram + ".tab"], v >= 100 ? "1" : "<absent>");
  // The marker holds the version handed to the callback, so this also shows that the view was
  // written for the version of the file around it.
  EXPECT_EQ(r[diagram + ".view"], MarkerHex(1, v));
  if (v < 32) {
    EXPECT_FALSE(r.Has("frame.1.index"));
    return;
  }
  EXPECT_EQ(r["frame.0.kind"], "2");
  EXPECT_EQ(r["frame.0.state"], "1");
  EXPECT_EQ(r["frame.0.view"], MarkerHex(2, v));
  EXPECT_EQ(r["frame.2.kind"], "3");
  EXPECT_EQ(r["frame.2.state"], "2");
  EXPECT_EQ(r["frame.2.tab"], v >= 100 ? "0" : "<absent>");
  EXPECT_EQ(r["frame.2.view"], MarkerHex(3, v));
}

TEST_F(ProjectFileTest, EveryVersionOfTheSaveListReadsBackByTheFormatsTables) {
  // The set drops the repeated versions, such as the three 77s, so each file is saved and read
  // once. It also fixes the order that both loops below share.
  const std::set<int> versions(std::begin(kSaveListVersions), std::end(kSaveListVersions));
  std::vector<fs::path> files;
  for (int v : versions) {
    files.push_back(folder_ / ("v" + std::to_string(v) + ".kpj"));
    ASSERT_EQ(SaveProjectFile(files.back().string(), v, ws_), ProjectSaveResult::kSaved) << v;
    EXPECT_TRUE(HasValidProjectTrailer(files.back().string())) << v;
  }
  const std::vector<ProjectReadBack> read = kordal::test::ReadProjects(files, true);
  std::size_t i = 0;
  for (int v : versions) {
    SCOPED_TRACE("version " + std::to_string(v));
    // The results are matched to versions by position alone: files were added in the set's order,
    // and this loop walks the same set.
    const ProjectReadBack& r = read[i++];
    ASSERT_TRUE(r.Read()) << r["error"];
    EXPECT_EQ(r["trailer"], "ok");
    EXPECT_EQ(r["rest"], "0");
    ExpectHeader(r, v);
    ExpectSources(r, v);
    ExpectFrames(r, v);
  }
}

TEST_F(ProjectFileTest, NamesFillTheFixedAndCountedFieldsAtMost) {
  loaded_.file_name = std::string(5000, 'n');
  // A diagram as the sole window is record 0 in every version, also below 32 where other kinds are
  // dropped.
  ws_.frames = {Frame(kProjectViewDiagram, std::string(1500, 't'), 0)};
  const int versions[] = {6, 10, 20};
  std::vector<fs::path> files;
  for (int v : versions) {
    files.push_back(folder_ / ("long" + std::to_string(v) + ".kpj"));
    ASSERT_EQ(SaveProjectFile(files.back().string(), v, ws_), ProjectSaveResult::kSaved);
  }
  const std::vector<ProjectReadBack> read = kordal::test::ReadProjects(files, true);
  for (std::size_t i = 0; i < files.size(); ++i) {
    const int v = versions[i];
    SCOPED_TRACE("version " + std::to_string(v));
    const ProjectReadBack& r = read[i];
    ASSERT_TRUE(r.Read()) << r["error"];
    // Below version 20 the 5000-character name is cut to 4098 characters; version 20 gives it back
    // whole.
    EXPECT_EQ(r["source.0.file"], "'" + std::string(v >= 20 ? 5000 : 4098, 'n') + "'");
    // Versions 6, 10 and 20 all lie below 21, so the title is expected cut to 1023 characters in
    // each, even where the file name is already whole.
    EXPECT_EQ(r["frame.0.title"], "'" + std::string(v >= 21 ? 1500 : 1023, 't') + "'");
  }
}

TEST_F(ProjectFileTest, AWorkspaceWithoutWindowsOrSourcesIsAValidFile) {
  ws_ = ProjectWorkspace{};
  const fs::path file = folder_ / "empty.kpj";
  ASSERT_EQ(SaveProjectFile(file.string(), kProjectVersion, ws_), ProjectSaveResult::kSaved);
  const ProjectReadBack r = ReadProject(file, false);
  ASSERT_TRUE(r.Read()) << r["error"];
  // Empty lists must still be stored as counts of zero: a field left out would read as "<absent>",
  // not "0".
  EXPECT_EQ(r["frames"], "0");
  EXPECT_EQ(r["pages"], "0");
  EXPECT_EQ(r["sources"], "0");
  EXPECT_EQ(r["trailer"], "ok");
  EXPECT_EQ(r["rest"], "0");
}

TEST_F(ProjectFileTest, EveryFailureLeavesTheOldProjectWhole) {
  const fs::path file = folder_ / "kept.kpj";
  ASSERT_EQ(SaveProjectFile(file.string(), kProjectVersion, ws_), ProjectSaveResult::kSaved);
  const std::string before = Bytes(file);
  // The workspace now differs from the saved one. Without this extra window, a save that wrongly
  // replaced the file could leave the same bytes and go unnoticed.
  ws_.frames.push_back(Frame(kProjectViewDiagram, "new", 0));

  ProjectWorkspace failing_view = ws_;
  // The other windows' callbacks still succeed, so the save fails on a view block and not on the
  // workspace as a whole.
  failing_view.frames.back().write_view = [](FILE*, int) { return false; };
  ProjectWorkspace gone_view = ws_;
  gone_view.frames.back().write_view = nullptr;
  // Versions 2 and 133 lie just outside the smallest and largest of the Save As list, 3 and 132.
  // The cases share one file on disk, so damage done by one would show in those after it too.
  const struct {
    const char* name;
    const ProjectWorkspace* ws;
    int version;
    ProjectSaveResult result;
  } cases[] = {
      {"a view block fails", &failing_view, kProjectVersion, ProjectSaveResult::kWriteFailed},
      {"a view went away after counting", &gone_view, kProjectVersion, ProjectSaveResult::kFrameCount},
      {"version 2", &ws_, 2, ProjectSaveResult::kBadVersion},
      {"version 133", &ws_, 133, ProjectSaveResult::kBadVersion},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SaveProjectFile(file.string(), c.version, *c.ws), c.result);
    EXPECT_EQ(Bytes(file), before);
    // The bytes show that the old project was not touched, the folder listing that the failed save
    // left nothing beside it.
    EXPECT_EQ(FolderContent(), std::set<std::string>{"kept.kpj"});
  }
}

// The reader refuses a file of more than 100 pages or 1000 windows: the writer writes none,
// and keeps the project on disk.
TEST_F(ProjectFileTest, MorePagesOrWindowsThanAProjectHoldsAreRefusedAndTheOldProjectKept) {
  const fs::path file = folder_ / "kept.kpj";
  ASSERT_EQ(SaveProjectFile(file.string(), kProjectVersion, ws_), ProjectSaveResult::kSaved);
  const std::string before = Bytes(file);
  ProjectWorkspace pages = ws_;
  pages.page_names.resize(kMaxProjectPages + 1, "More");
  ProjectWorkspace windows = ws_;
  // All windows are replaced by diagrams, the kind that version 31 stores too, so the count stays
  // one above the limit in both versions tried.
  windows.frames.assign(kMaxProjectFrames + 1, Frame(kProjectViewDiagram, "More", 0));
  const struct {
    const char* name;
    const ProjectWorkspace* ws;
    int version;
  } cases[] = {{"101 pages", &pages, kProjectVersion},
               {"1001 windows", &windows, kProjectVersion},
               {"1001 windows in a version without pages", &windows, 31}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The address of the workspace tells the cases apart: the first breaks the page limit, the
    // other two the window limit.
    const ProjectSaveResult expected =
        c.ws == &pages ? ProjectSaveResult::kTooManyPages : ProjectSaveResult::kTooManyWindows;
    EXPECT_EQ(SaveProjectFile(file.string(), c.version, *c.ws), expected);
    // Compared as a bool, so a mismatch does not print both binary files into the test output.
    EXPECT_TRUE(Bytes(file) == before);
    EXPECT_EQ(FolderContent(), std::set<std::string>{"kept.kpj"});
  }
}

// As many as a project holds are written; so are more pages than that in a version that stores
// no pages, and more windows than that when some of them are of a kind the version leaves out.
TEST_F(ProjectFileTest, AsManyPagesAndWindowsAsAProjectHoldsAreSaved) {
  ProjectWorkspace most = ws_;
  most.page_names.resize(kMaxProjectPages, "More");
  // The fixture's three windows stay and 997 diagrams are added, so the limit is reached with
  // mixed kinds.
  most.frames.resize(kMaxProjectFrames, Frame(kProjectViewDiagram, "More", 0));
  ProjectWorkspace old = ws_;
  old.page_names.resize(kMaxProjectPages + 1, "More");
  // With the two windows added below, the workspace holds 1002, of which version 31 stores the
  // 1000 diagrams. The limit therefore applies to the windows written, not to the length of the
  // list.
  old.frames.assign(kMaxProjectFrames, Frame(kProjectViewDiagram, "More", 0));
  old.frames.push_back(Frame(kProjectViewDataList, "Not stored before 32", 0));
  old.frames.push_back(Frame(kProjectViewDyno, "Not stored before 32", 0));
  const std::vector<fs::path> files = {folder_ / "most.kpj", folder_ / "old.kpj"};
  ASSERT_EQ(SaveProjectFile(files[0].string(), kProjectVersion, most), ProjectSaveResult::kSaved);
  ASSERT_EQ(SaveProjectFile(files[1].string(), 31, old), ProjectSaveResult::kSaved);
  const std::vector<ProjectReadBack> read = kordal::test::ReadProjects(files, true);
  ASSERT_TRUE(read[0].Read()) << read[0]["error"];
  EXPECT_EQ(read[0]["pages"], "100");
  EXPECT_EQ(read[0]["frames"], "1000");
  ASSERT_TRUE(read[1].Read()) << read[1]["error"];
  EXPECT_FALSE(read[1].Has("pages"));
  EXPECT_EQ(read[1]["frames"], "1000");
}

TEST_F(ProjectFileTest, PathsThatCannotBeWrittenAreRefused) {
  EXPECT_EQ(SaveProjectFile("", kProjectVersion, ws_), ProjectSaveResult::kEmptyPath);
  const fs::path plain = folder_ / "plain";
  // A regular file takes the place of the parent folder, so no folder can be made there and the
  // project cannot be opened. The temporary stream closes at the end of the statement.
  std::ofstream(plain) << "x";
  EXPECT_EQ(SaveProjectFile((plain / "p.kpj").string(), kProjectVersion, ws_), ProjectSaveResult::kCannotOpen);
  EXPECT_EQ(FolderContent(), std::set<std::string>{"plain"});
}

TEST_F(ProjectFileTest, AMissingFolderIsMade) {
  const fs::path file = folder_ / "Projects" / "new.kpj";
  ASSERT_EQ(SaveProjectFile(file.string(), kProjectVersion, ws_), ProjectSaveResult::kSaved);
  EXPECT_TRUE(HasValidProjectTrailer(file.string()));
}

TEST_F(ProjectFileTest, TheTrailerCheckRefusesAChangedByte) {
  const fs::path file = folder_ / "p.kpj";
  ASSERT_EQ(SaveProjectFile(file.string(), kProjectVersion, ws_), ProjectSaveResult::kSaved);
  std::string bytes = Bytes(file);
  // Flipping one bit keeps the file's length, so the check has to notice the changed content
  // itself.
  bytes[20] ^= 0x01;
  // Opening for output empties the file first, and the temporary stream is closed, and so flushed,
  // before the check below reads it.
  std::ofstream(file, std::ios::binary) << bytes;
  EXPECT_FALSE(HasValidProjectTrailer(file.string()));
  EXPECT_NE(ReadProject(file, true)["trailer"], "ok");
}

}  // namespace
