// The custom volume file of the engine dialog: the exported lines, read back by the analysis
// library's reader, in the "C" locale whatever the process's; imports into a scratch engine that
// leave the engine's table alone when they fail.
#include "dialogs/engine/custom_volume_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "analysis/engine_geometry.h"
#include "analysis/filedata.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_path.h"

using namespace kordal::dialogs;

namespace {

namespace fs = std::filesystem;

class CustomVolumeFile : public ::testing::Test {
 protected:
  void SetUp() override { Initialise_EngineData(&engine_); }
  void TearDown() override {
    Release_EngineData(&engine_);
    for (const fs::path& path : paths_) fs::remove(path);
  }
  fs::path Path() {
    paths_.push_back(kordal::test::UniqueTempPath("custom_volume", ".csv"));
    return paths_.back();
  }
  fs::path WriteLines(const std::vector<std::string>& lines) {
    const fs::path path = Path();
    std::ofstream out(path, std::ios::binary);
    for (const std::string& line : lines) out << line << "\n";
    return path;
  }
  // Lines "a,v" from `first` in steps of `step` degrees, `count` of them.
  fs::path Ramp(double first, double step, uint32_t count) {
    std::vector<std::string> lines;
    for (uint32_t i = 0; i < count; ++i) {
      char line[64];
      std::snprintf(line, sizeof line, "%.4f,%.4f", first + step * i, 50.0 + 0.001 * i);
      lines.push_back(line);
    }
    return WriteLines(lines);
  }
  void SetTable(const std::vector<float>& angles, const std::vector<float>& volumes) {
    EngineData table;
    Initialise_EngineData(&table);
    table.custom_volume = {static_cast<uint32_t>(angles.size()), const_cast<float*>(angles.data()),
                           const_cast<float*>(volumes.data())};
    Copy_Custom_Volume(&table, &engine_);
    table.custom_volume = {0, nullptr, nullptr};
  }

  EngineData engine_;
  std::vector<fs::path> paths_;
};

TEST_F(CustomVolumeFile, LinesArePrintedInTheCLocaleWithCrLf) {
  SetTable({-360.0f, 0.125f, 359.5f}, {523000.0f, 55555.5f, 1.0f});
  // A locale with a decimal comma changes nothing.
  const char* had = std::setlocale(LC_NUMERIC, nullptr);
  const std::string before = had ? had : "C";
  const bool german = std::setlocale(LC_NUMERIC, "de_DE.utf8") != nullptr;
  const std::string text = CustomVolumeText(engine_.custom_volume);
  std::setlocale(LC_NUMERIC, before.c_str());
  if (!german) GTEST_LOG_(INFO) << "no German locale here: the C locale only";
  // The volumes divided in single precision, as the table is: 55555.5 / 1000 = 55.5555 (float).
  char expected[256];
  std::snprintf(expected, sizeof expected, "%f,%f\r\n%f,%f\r\n%f,%f\r\n", -360.0, 523.0, 0.125,
                static_cast<double>(55555.5f / 1000.0f), 359.5, static_cast<double>(1.0f / 1000.0f));
  EXPECT_EQ(text, expected);
  EXPECT_EQ(text.substr(0, 23), "-360.000000,523.000000\r");
}

TEST_F(CustomVolumeFile, AnExportReadsBackWithinThePrintedDecimals) {
  std::vector<float> angles, volumes;
  for (int i = 0; i <= 1440; ++i) {
    angles.push_back(-360.0f + 0.5f * static_cast<float>(i));
    volumes.push_back(50000.0f + 523.456789f * static_cast<float>(i % 97));
  }
  SetTable(angles, volumes);
  const fs::path path = Path();
  ASSERT_TRUE(WriteCustomVolumeFile(path.string(), engine_.custom_volume));
  EngineData back;
  Initialise_EngineData(&back);
  ASSERT_TRUE(Load_Custom_Volume(&back, path.string().c_str(), kMaximumCustomVolumePoints));
  ASSERT_EQ(back.custom_volume.number_of_points, angles.size());
  for (size_t i = 0; i < angles.size(); ++i) {
    EXPECT_NEAR(back.custom_volume.angle[i], angles[i], 1e-6) << i;
    // Six decimals of cm3 are 1e-3 mm3; float storage of ~1e5 mm3 adds its own rounding.
    EXPECT_NEAR(back.custom_volume.volume[i], volumes[i], 1e-3 + 1e-7 * volumes[i]) << i;
  }
  Release_EngineData(&back);
}

TEST_F(CustomVolumeFile, AnUnwritableTargetIsReportedAndNotCreated) {
  SetTable({-360, 360}, {1, 2});
  const fs::path target = fs::temp_directory_path() / "no_such_folder_for_volumes" / "v.csv";
  errno = 0;
  EXPECT_FALSE(WriteCustomVolumeFile(target.string(), engine_.custom_volume));
  EXPECT_NE(errno, 0);
  EXPECT_FALSE(fs::exists(target));
}

TEST_F(CustomVolumeFile, ImportsByStrokeCountAndKeepsTheTableWhenTheyFail) {
  SetTable({-400, 400}, {7, 8});  // the table an import must not lose
  struct Case {
    fs::path file;
    uint32_t strokes;
    bool imported;
    uint32_t points;
    const char* problem;
  };
  const fs::path four = Ramp(-360, 1, 721), two = Ramp(-180, 1, 361);
  const fs::path header = WriteLines({"angle,volume", "-360,1", "360,2"});
  for (const Case& c :
       {Case{header, 4, false, 2, "An error occured whilst importing volume data from file - no data points loaded\n"},
        Case{two, 4, false, 2,
             "An error occured whilst importing volume data from file - crank angle points do not cover cycle range "
             "(-360 to 360 deg)"},
        Case{Path(), 4, false, 2, "Could not open custom volume file\n"}, Case{four, 4, true, 721, ""},
        Case{four, 2, true, 721, ""}, Case{two, 2, true, 361, ""}}) {
    engine_.volume_calculation = VOLUME_KORDAL;
    if (!c.imported) SetTable({-400, 400}, {7, 8});
    LogCapture log;
    std::string problem = "stale";
    EXPECT_EQ(ImportCustomVolumeFile(c.file.string(), c.strokes, &engine_, &problem), c.imported) << c.file;
    EXPECT_EQ(problem, c.problem) << c.file;
    EXPECT_EQ(engine_.custom_volume.number_of_points, c.points) << c.file;
    EXPECT_EQ(engine_.volume_calculation, c.imported ? VOLUME_USER_DEFINED : VOLUME_KORDAL);
    if (!c.imported) {
      EXPECT_FLOAT_EQ(engine_.custom_volume.angle[0], -400) << "the old table stays";
    }
    EXPECT_EQ(engine_.number_of_strokes, 4u) << "the engine's stroke count is not the import's";
    EXPECT_TRUE(log.reports.empty()) << "the reason is the caller's to show";
  }
}

TEST_F(CustomVolumeFile, ThirtyThousandLinesGiveTheFirst28800Points) {
  const fs::path many = Ramp(-360, 0.0251, 30000);
  std::string problem;
  ASSERT_TRUE(ImportCustomVolumeFile(many.string(), 4, &engine_, &problem)) << problem;
  EXPECT_EQ(engine_.custom_volume.number_of_points, 28800u);
  EXPECT_NEAR(engine_.custom_volume.angle[28799], -360 + 0.0251 * 28799, 1e-3);
}

}  // namespace
