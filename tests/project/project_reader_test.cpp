// The project reader over files written from the format's tables by an independent writer
// (tests/support/make_project.py): every refusal with its numbers, the versions whose layout
// differs (0 unversioned, 1, 10, 11, 13 with the dark scheme, 25, 52, 73, 132), and the
// legacy colour conversions. A recording target stands in for the main window.
#include "project/project_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "analysis/analysis_types.h"
#include "diagram/data_source.h"
#include "diagram/plot_list.h"
#include "analysis/analysis_collection.h"
#include "tests/support/build_paths.h"
#include "tests/support/channel_fixtures.h"
#include "tests/support/log_capture.h"

namespace {

namespace fs = std::filesystem;
using namespace kordal::project;

// Records what the reader hands over.
struct RecordingTarget : ProjectLoadTarget {
  // The loads of sources and frames are not entered here, only the calls that mark a stage of the
  // load. That is why a file with three frames can still be compared with the exact list header,
  // mark, finish.
  std::vector<std::string> calls;
  ProjectHeader header;
  std::vector<ProjectSourceRecord> sources;
  std::vector<ProjectFrameRecord> frames;  // without their plot lists
  // While this is true the reader has no reason to call UseLightDefaultStyle. Tests of that step
  // must clear it before they load.
  bool plotDefaults = true;
  void ApplyHeader(const ProjectHeader& h) override {
    calls.push_back("header");
    header = h;
  }
  void MarkSourcesUnnamed() override { calls.push_back("mark"); }
  void LoadSource(const ProjectSourceRecord& r) override { sources.push_back(r); }
  DataSource* Sources() override { return nullptr; }
  void CreateFrame(const ProjectFrameRecord& f, int) override {
    frames.push_back(f);
    // The stored copy lets go of the plot list, so checks made after the load can use kind, title,
    // rect and settings but must not look for plots.
    frames.back().plots = nullptr;
  }
  bool HasPlotDefaults() override { return plotDefaults; }
  void UseLightDefaultStyle() override { calls.push_back("light"); }
  void Finish(const ProjectHeader&) override { calls.push_back("finish"); }
  void Abandon() override { calls.push_back("abandon"); }
};

class ProjectReaderTest : public ::testing::Test {
 protected:
  // Runs once for all tests of the fixture. The process id in the folder name keeps parallel runs
  // apart, and the single quotes let the shell take paths with spaces. The analysis types are set
  // up here and freed in TearDownTestSuite, so the two must stay paired.
  static void SetUpTestSuite() {
    Initialise_Analysis_Types();
    folder_ = fs::temp_directory_path() / ("kordal_kpj_" + std::to_string(::getpid()));
    fs::create_directories(folder_);
    const std::string command =
        "python3 '" + std::string(KORDAL_SOURCE_DIR) + "/tests/support/make_project.py' '" + folder_.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  static void TearDownTestSuite() {
    fs::remove_all(folder_);
    Free_Analysis_Types();
  }
  // The result converts to true when the file was refused, so a successful load is checked with
  // EXPECT_FALSE. The target keeps adding to its lists, so a test that loads several files assigns
  // a fresh RecordingTarget before each one.
  ProjectLoadError Load(const std::string& name) { return LoadProjectFile((folder_ / name).string(), target_); }

  static fs::path folder_;
  RecordingTarget target_;
  LogCapture log_;
};
fs::path ProjectReaderTest::folder_;

TEST_F(ProjectReaderTest, EachRefusalWithItsNumbers) {
  struct Case {
    const char* file;
    ProjectRefusal what;
    // The meaning depends on the refusal. For a count stored with its complement, a is the count
    // and b the inverted complement: 101 and 101 agree and are over the limit, while 2 and ~7u do
    // not agree. For a later version they are the version found and the highest one accepted, 133
    // and 132.
    uint32_t a, b;
    bool applied;  // the header had passed: the workspace was changed, then abandoned
  };
  // Refusals up to the header items leave the target untouched. The source and frame refusals come
  // after ApplyHeader, so these rows expect applied to be true and the load to be abandoned.
  const Case cases[] = {
      {"missing.kpj", ProjectRefusal::kCannotOpen, 0, 0, false},
      {"empty.kpj", ProjectRefusal::kEmpty, 0, 0, false},
      {"short.kpj", ProjectRefusal::kTooShort, 12, 0, false},
      {"v133.kpj", ProjectRefusal::kLaterVersion, 133, 132, false},
      {"v11_bad_trailer.kpj", ProjectRefusal::kChecksum, 0, 0, false},
      {"complement.kpj", ProjectRefusal::kFormatVersion, 132, ~12345u, false},
      {"magic.kpj", ProjectRefusal::kBadMagic, 0, 0, false},
      {"pages_101.kpj", ProjectRefusal::kPages, 101, 101, false},
      {"page_complement.kpj", ProjectRefusal::kPages, 2, ~7u, false},
      {"frames_1001.kpj", ProjectRefusal::kFrames, 1001, 1001, false},
      {"frame_complement_count.kpj", ProjectRefusal::kFrames, 0, ~3u, false},
      {"header_items.kpj", ProjectRefusal::kHeaderItems, 0, 21, false},
      {"source_index.kpj", ProjectRefusal::kSourceIndex, 3, 1, true},
      {"source_items.kpj", ProjectRefusal::kSourceItems, 6, 8, true},  // the trailer read as the mask
      {"frame_index.kpj", ProjectRefusal::kFrameIndex, 4, 0, true},
      {"frame_numbering.kpj", ProjectRefusal::kFrameComplement, 0, 0, true},
  };
  for (const Case& c : cases) {
    // Without a fresh target the "header" entry of an earlier file would still be at the front of
    // the calls and make a later refusal look applied.
    target_ = RecordingTarget();
    const ProjectLoadError error = Load(c.file);
    EXPECT_EQ(error.what, c.what) << c.file;
    // The table's numbers for these two refusals are not compared. Those of the header items are
    // checked after the loop, where the first one is only held to a bound.
    if (c.what != ProjectRefusal::kChecksum && c.what != ProjectRefusal::kHeaderItems) {
      EXPECT_EQ(error.a, c.a) << c.file;
      EXPECT_EQ(error.b, c.b) << c.file;
    }
    // ApplyHeader is expected as the very first call, so the front entry is enough to tell. The
    // empty test has to come first because front() on an empty vector is undefined.
    const bool applied = !target_.calls.empty() && target_.calls.front() == "header";
    EXPECT_EQ(applied, c.applied) << c.file;
    if (c.applied) {
      // Abandon must be the last call: a Finish or any other recorded step after it would show
      // here.
      EXPECT_EQ(target_.calls.back(), "abandon") << c.file;
    }
  }
  // The header-count case: the file ends after the frame count, so the fields after it are
  // missing from the count of one page + 20.
  target_ = RecordingTarget();
  const ProjectLoadError items = Load("header_items.kpj");
  EXPECT_EQ(items.b, 21u);
  EXPECT_LT(items.a, 21u);
}

TEST_F(ProjectReaderTest, TheLimitsAndTheTrailerRulesLetTheseLoad) {
  // These sit on the accepted side of each limit: 100 pages and 1000 frames load, while 101 and
  // 1001 are refused in the test above. A wrong trailer is tolerated in version 10 but refused as
  // a checksum error in version 11.
  for (const char* file : {"pages_100.kpj", "frames_1000.kpj", "v10_bad_trailer.kpj", "v132.kpj"}) {
    target_ = RecordingTarget();
    EXPECT_FALSE(Load(file)) << file;
    EXPECT_EQ(target_.calls.back(), "finish") << file;
  }
  target_ = RecordingTarget();
  ASSERT_FALSE(Load("pages_100.kpj"));
  EXPECT_EQ(target_.header.pageNames.size(), 100u);
  EXPECT_EQ(target_.header.pageNames[99], "P99");
  target_ = RecordingTarget();
  ASSERT_FALSE(Load("frames_1000.kpj"));
  EXPECT_EQ(target_.frames.size(), 1000u);
  EXPECT_EQ(target_.frames[999].kind, 9u) << "an unknown kind is handed on, its window left empty";
  // Complement and trailer both wrong: read as the unversioned layout, which this file is not.
  target_ = RecordingTarget();
  EXPECT_TRUE(Load("complement_and_trailer.kpj"));
}

TEST_F(ProjectReaderTest, ACurrentFileGivesPagesWindowsAndTheActivePageInRange) {
  ASSERT_FALSE(Load("v132.kpj"));
  const ProjectHeader& h = target_.header;
  EXPECT_EQ(h.version, 132);
  EXPECT_EQ(h.pageNames, (std::vector<std::string>{"Engine", "Cylinders"}));
  // The file stores page 5, but valid indexes for two pages are 0 and 1, so the reader falls back
  // to the first page.
  EXPECT_EQ(h.activePage, 0u) << "5 is past the two pages";
  EXPECT_EQ(h.currentCycle, 3u);
  EXPECT_EQ(h.currentTab, 1u);
  EXPECT_EQ(h.diagramCounter, 7u);
  ASSERT_EQ(target_.frames.size(), 3u);
  EXPECT_EQ(target_.frames[0].kind, kProjectViewDataList);
  EXPECT_EQ(target_.frames[0].title, "List");
  EXPECT_EQ(target_.frames[0].tab, 1u);
  EXPECT_EQ(target_.frames[0].rect.width, 300);
  EXPECT_EQ(target_.frames[0].rect.x, 10);
  EXPECT_EQ(target_.frames[0].minWidth, 120);
  EXPECT_EQ(target_.frames[1].kind, kProjectViewDyno);
  // No "light" entry appears because the target reports plot defaults, and no "abandon" because
  // nothing was refused.
  EXPECT_EQ(target_.calls, (std::vector<std::string>{"header", "mark", "finish"}));
  EXPECT_TRUE(log_.Contains("Loading 3 frames"));
}

TEST_F(ProjectReaderTest, EveryOldLayoutReadsItsFieldsAndDefaults) {
  struct Case {
    const char* file;
    int version;
    size_t sources;
    bool dark;
    bool linked;
    const char* title;
    int32_t min_width;
  };
  // Versions 0 and 1 expect no sources and a minimum width of 100; from version 10 on there are
  // two sources and 120. Dark is set in 13 and 73 but not in 25 or 52, so it follows the file and
  // not merely its version.
  const Case cases[] = {
      {"v0.kpj", 0, 0, false, false, "Old one", 100},  {"v1.kpj", 1, 0, false, false, "First", 100},
      {"v10.kpj", 10, 2, false, false, "Pressure", 120}, {"v11.kpj", 11, 2, false, false, "Pressure", 120},
      {"v13.kpj", 13, 2, true, false, "Pressure", 120},  {"v25.kpj", 25, 2, false, false, "Pressure", 120},
      {"v52.kpj", 52, 2, false, true, "Pressure", 120},  {"v73.kpj", 73, 2, true, true, "Pressure", 120},
  };
  for (const Case& c : cases) {
    target_ = RecordingTarget();
    // Set after the target is replaced, since a new RecordingTarget starts with true again and the
    // reader would then skip the light default style.
    target_.plotDefaults = false;
    ASSERT_FALSE(Load(c.file)) << c.file;
    EXPECT_EQ(target_.header.version, c.version) << c.file;
    EXPECT_EQ(target_.header.darkScheme, c.dark) << c.file;
    EXPECT_EQ(target_.header.linkedXAxes, c.linked) << c.file;
    EXPECT_TRUE(target_.header.pageNames.empty()) << c.file;
    ASSERT_EQ(target_.sources.size(), c.sources) << c.file;
    // Guards the indexing below, as the rows for versions 0 and 1 have no sources.
    if (c.sources) {
      EXPECT_EQ(target_.sources[0].fileName, "/data/missing one.dat") << c.file;
      // The display name is the last part of the path: "/data/missing one.dat" gives "missing
      // one.dat".
      EXPECT_EQ(target_.sources[0].displayName, "missing one.dat") << "the stored name is not used";
      // Checking the second source as well shows that the first was read with its full length; a
      // field too many or too few would shift these values.
      EXPECT_EQ(target_.sources[1].uniqueId, 0x22222222u);
      EXPECT_EQ(target_.sources[1].outputMask, 0x89u);
    }
    ASSERT_FALSE(target_.frames.empty()) << c.file;
    const ProjectFrameRecord& f = target_.frames[0];
    EXPECT_EQ(f.kind, kProjectViewDiagram) << c.file;
    EXPECT_EQ(f.title, c.title) << c.file;
    EXPECT_EQ(f.minWidth, c.min_width) << c.file;
    // A: a light file without plot defaults lightens the default style, once.
    const bool light = std::find(target_.calls.begin(), target_.calls.end(), "light") != target_.calls.end();
    // The two are opposites: only a file whose header is not dark asks for the light default
    // style.
    EXPECT_EQ(light, !c.dark) << c.file;
  }
}

TEST_F(ProjectReaderTest, TheDarkSchemeConvertsTheColoursOfEveryFrame) {
  ASSERT_FALSE(Load("v13.kpj"));
  ASSERT_EQ(target_.frames.size(), 2u);
  // The second window was stored light: the flag of the file darkens it.
  const PlotColourScheme& c = target_.frames[1].settings.scheme;
  EXPECT_EQ(c.plot_background.red, 0);
  EXPECT_EQ(c.window_background.red, 0);
  EXPECT_EQ(c.font_colour.red, 255);
  EXPECT_EQ(c.axis.red, 255);
  EXPECT_EQ(c.legend_background.red, 0);
}

// Depends on the order of the windows: the first one is dark and turns the conversion on while
// frames are being read, so the second, stored light, comes out dark too. The header's own flag is
// not changed by this.
TEST_F(ProjectReaderTest, BeforeVersion13ADarkDiagramSetsTheFlagForTheWindowsAfterIt) {
  target_.plotDefaults = false;
  ASSERT_FALSE(Load("v10_dark.kpj"));
  ASSERT_EQ(target_.frames.size(), 2u);
  const PlotColourScheme& light = target_.frames[1].settings.scheme;
  EXPECT_EQ(light.plot_background.red, 0);
  EXPECT_EQ(light.window_background.red, 0);
  EXPECT_EQ(light.font_colour.red, 255);
  // Conversion A looks at the header's flag only, which is clear here.
  EXPECT_NE(std::find(target_.calls.begin(), target_.calls.end(), "light"), target_.calls.end());
}

TEST_F(ProjectReaderTest, GridStyle103ReadsAs102) {
  ASSERT_FALSE(Load("grid_103.kpj"));
  ASSERT_EQ(target_.frames.size(), 1u);
  EXPECT_EQ(target_.frames[0].settings.scheme.grid_style, 102);
}

TEST(ProjectLegacyAxes, OldAxesTakeTheNamesOfTheirChannelsAndResults) {
  // This test is outside the fixture, so it sets up the analysis types itself; the short name
  // compared below comes from them.
  Initialise_Analysis_Types();
  FilePtr file = CrankFile(1, 2);
  AnalysisCollection analysis{};
  DataSource source;
  source.file = file.get();
  source.analysis = &analysis;
  PlotData* plots = nullptr;
  PlotData* p = AppendPlot(&plots);
  p->data_source = &source;
  p->x_axis = NewPlotAxis();
  p->x_axis->channel = 7;  // past the file's channels: left alone
  std::snprintf(p->x_axis->channel_name, sizeof(p->x_axis->channel_name), "%s", "old x");
  p->y_axis = NewPlotAxis();
  // Channel indexes start at 0, so 1 is the second channel, named "P2".
  p->y_axis->channel = 1;
  p->y_axis->data_source_type = PLOT_ANALYSIS;
  p->y_axis->analysis_type = 1;
  RefreshAxisNames(plots);
  EXPECT_STREQ(p->x_axis->channel_name, "old x");
  EXPECT_STREQ(p->y_axis->channel_name, "P2");
  EXPECT_STREQ(p->y_axis->analysis_name, Get_Analysis_Type_Short_Name(1));
  // The source only borrows these: the FilePtr owns the file and the collection lives on this
  // stack. Both pointers are taken out before the plots that refer to the source are freed.
  source.file = nullptr;
  source.analysis = nullptr;
  FreePlotList(&plots);
  Free_Analysis_Types();
}

TEST(ProjectLegacyColours, DarkDetectionAndConversionByTheTable) {
  kordal::plot::DiagramSettings s;
  s.scheme.axis = kWhite;
  s.scheme.window_background = kBlack;
  s.scheme.plot_background = kBlack;
  s.scheme.font_colour = kWhite;
  EXPECT_TRUE(LooksDark(s));
  // Only this field changes between the two checks, so the different answer can come from nothing
  // else.
  s.matlab_style = 1;
  EXPECT_FALSE(LooksDark(s)) << "MATLAB style off is part of the test";

  PlotData* plots = nullptr;
  PlotData* p = AppendPlot(&plots);
  p->trace_style.line_colour = kBlack;
  p->trace_style.marker_colour = kBlack;
  p->mean_style.line_colour = kBlack;
  // A dark colour that is not exactly black, to show that the conversion compares for equality and
  // not for brightness.
  p->polytropic_style.line_colour = Colour{10, 20, 30};
  kordal::plot::DiagramSettings light;
  light.matlab_style = 1;
  light.scheme.legend = kBlack;
  ConvertToDarkScheme(&light, plots, true);
  EXPECT_EQ(light.scheme.plot_background.red, 0);
  EXPECT_EQ(light.scheme.legend.red, 255);
  EXPECT_EQ(light.scheme.window_background.red, 0);
  EXPECT_EQ(light.scheme.axis.red, 255);
  EXPECT_EQ(p->trace_style.line_colour.red, 255);
  EXPECT_EQ(p->trace_style.marker_colour.red, 255);
  EXPECT_EQ(p->mean_style.line_colour.red, 255);
  EXPECT_EQ(p->polytropic_style.line_colour.red, 10) << "only black becomes white";
  FreePlotList(&plots);
}

TEST(ProjectLegacyColours, WaterfallColourMapsOfVersion52AndOlder) {
  struct Case {
    int version;
    uint32_t plot_type;
    int32_t map_after;
    float min, range;
    uint8_t key;
  };
  // Conversion needs both version 52 or older and plot type 1. Row 52 takes minimum -5 and range
  // 20 - (-5) = 25 from the y axis, keeps map 3 and hides the key; row 49 takes the same range but
  // resets the map to 0 and keeps the key. The last two rows each miss one condition and keep 0
  // and 1.
  const Case cases[] = {
      {52, 1, 3, -5.0f, 25.0f, 0}, {49, 1, 0, -5.0f, 25.0f, 1}, {53, 1, 3, 0.0f, 1.0f, 1}, {52, 0, 3, 0.0f, 1.0f, 1}};
  for (const Case& c : cases) {
    PlotData* plots = nullptr;
    PlotData* p = AppendPlot(&plots);
    p->y_axis = NewPlotAxis();
    p->y_axis->min = -5.0f;
    p->y_axis->max = 20.0f;
    // Map and key start at values that a conversion would change, so a row left alone differs from
    // a converted one.
    p->colour_map = 3;
    p->show_colour_key = 1;
    ConvertColourMaps(plots, c.version, c.plot_type);
    EXPECT_EQ(p->colour_map, c.map_after) << c.version;
    EXPECT_FLOAT_EQ(p->colour_map_min, c.min) << c.version;
    EXPECT_FLOAT_EQ(p->colour_map_range, c.range) << c.version;
    EXPECT_EQ(p->show_colour_key, c.key) << c.version;
    FreePlotList(&plots);
  }
}

}  // namespace
