// The Configure Data dialog's rules: the sources offered, the rows and cells of the channel
// list, the button states, deleting channels, the change of a time channel's resolution
// (resampled values against scipy's interp1d of kind "previous", the sample-and-hold of the
// old samples at the new times) and the embedded parameter file written byte for byte.
#include "dialogs/configure_data_model.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "analysis/abscissa.h"
#include "analysis/filedata.h"
#include "diagram/data_source.h"
#include "tests/support/channel_fixtures.h"
#include "tests/support/log_capture.h"

namespace {

using namespace kordal::dialogs;
namespace fs = std::filesystem;

TEST(ConfigureDataSources, OnlyTheFilesAreListed) {
  DataSource daq, a, b;
  daq.acquisition = 1;
  daq.next = &a;
  a.next = &b;
  EXPECT_EQ(ListedDataSources(&daq), (std::vector<DataSource*>{&a, &b}));
  EXPECT_EQ(ListedDataSource(&daq, 0), &a);
  EXPECT_EQ(ListedDataSource(&daq, 1), &b);
  EXPECT_EQ(ListedDataSource(&daq, 2), nullptr);
  EXPECT_EQ(ListedDataSource(&daq, -1), nullptr);
  daq.next = nullptr;
  EXPECT_TRUE(ListedDataSources(&daq).empty());
}

// A file at 7200 samples per revolution (20 per degree) with a time base of 0.01 ms.
class ConfigureDataRows : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = CrankFile(2, 3);
    file_->samples_per_degree = 20.0f;
    file_->time_resolution = 0.01;
  }
  void Blocks(uint32_t channel, uint32_t type, std::vector<uint32_t> resolutions, uint32_t samples = 10) {
    std::vector<uint32_t> starts(resolutions.size(), 0), counts(resolutions.size(), samples);
    Set_Channel_Measurement_Tables(file_.get(), channel, static_cast<uint32_t>(resolutions.size()), starts.data(),
                                   resolutions.data(), counts.data());
    file_->channels[channel].abscissa.type = type;
  }
  FilePtr file_;
};

TEST_F(ConfigureDataRows, CellsOfEveryAbscissa) {
  struct Case {
    const char* name;
    uint32_t type;
    std::vector<uint32_t> resolutions;
    uint32_t samples;
    std::string abscissa;
    std::string cylinder;
    int icon;
  };
  const Case cases[] = {
      {"one crank-angle block", ABSCISSA_CRANKANGLE, {10}, 10, "0.5 deg", "Cyl 1", kCrankAngleIcon},
      {"two crank-angle blocks", ABSCISSA_CRANKANGLE, {10, 20}, 10, "[ 0.5, 1 ] deg", "Cyl 1", kCrankAngleIcon},
      {"time", ABSCISSA_TIME, {100}, 10, "1 ms (100 x 0.01 ms)", "Cyl 1", kTimeIcon},
      {"one-sample cycle", ABSCISSA_CYCLE, {1}, 1, "1 cycle", "0", kCycleIcon},
      {"250 cycles", ABSCISSA_CYCLE, {1}, 250, "250 cycles", "Cyl 1", kCycleIcon},
      {"histogram", ABSCISSA_HISTOGRAM, {1}, 10, "", "Cyl 1", kHistogramIcon},
      {"tooth", ABSCISSA_TOOTH, {1}, 10, "", "Cyl 1", kOtherAbscissaIcon},
  };
  for (const Case& c : cases) {
    Blocks(0, c.type, c.resolutions, c.samples);
    file_->channels[0].cylinder = 1;
    const std::vector<ConfigureDataRow> rows = ChannelListRows(file_.get(), EnglishThousands);
    ASSERT_EQ(rows.size(), 3u) << c.name;
    EXPECT_EQ(rows[0].cells[7], c.abscissa) << c.name;
    EXPECT_EQ(rows[0].cells[5], c.cylinder) << c.name;
    EXPECT_EQ(rows[0].icon, c.icon) << c.name;
  }
  // A VISION scalar shows its own icon whatever its abscissa; explicit axis values by kind.
  file_->channels[1].type = 20;
  Blocks(1, ABSCISSA_TIME, {1});
  file_->channels[2].abscissa.axis_data_type = VALUE_DOUBLE;
  const std::vector<ConfigureDataRow> rows = ChannelListRows(file_.get(), EnglishThousands);
  EXPECT_EQ(rows[1].icon, kVisionScalarIcon);
  EXPECT_EQ(rows[2].cells[7], "Double [720]");
}

TEST_F(ConfigureDataRows, NumbersNamesTypesAndParameters) {
  file_->channels[1].loaded = 0;  // no row, but its number stays taken
  std::strcpy(file_->channels[2].name, "~hidden");
  file_->channels[0].type = CHANNEL_CYLPR;
  file_->channels[2].type = 99;
  free(file_->channels[2].data);
  file_->channels[2].data = nullptr;
  const double value = 12345.678;
  Add_File_Parameter(file_.get(), "Speed", "rpm", "Engine speed", VALUE_DOUBLE, &value);
  const int32_t count = 3;
  Add_File_Parameter(file_.get(), "~Count", "", "", VALUE_INT32, &count);
  const std::vector<ConfigureDataRow> rows = ChannelListRows(file_.get(), EnglishThousands);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].cells[0], "1");
  EXPECT_EQ(rows[0].cells[3], "Cylinder Pressure");
  EXPECT_EQ(rows[0].cells[6], "Float");
  EXPECT_EQ(rows[0].channel, &file_->channels[0]);
  EXPECT_EQ(rows[1].cells[0], "3");
  EXPECT_EQ(rows[1].cells[3], "Unknown");
  EXPECT_EQ(rows[1].cells[6], "Empty");
  EXPECT_TRUE(rows[1].grey);
  EXPECT_EQ(rows[2].cells, (std::array<std::string, 8>{"4", "Speed", "Engine speed", "Parameter", "rpm",
                                                        "12,345.68", "Double", ""}));
  EXPECT_EQ(rows[2].channel, nullptr);
  EXPECT_EQ(rows[2].icon, kParameterIcon);
  EXPECT_EQ(rows[3].cells[0], "5");
  EXPECT_EQ(rows[3].cells[5], "");
  EXPECT_EQ(rows[3].cells[6], "");
  EXPECT_TRUE(rows[3].grey);
  for (double v : {0.0, 999.994, -1234567.891})
    EXPECT_EQ(EnglishThousands(v), v == 0.0 ? "0.00" : v > 0 ? "999.99" : "-1,234,567.89") << v;
}

TEST_F(ConfigureDataRows, ButtonsFollowTheSourceAndTheSelection) {
  DataSource source;
  EXPECT_FALSE(FilledButtons(&source).saveAs) << "a closed file";
  source.file = file_.get();
  source.saved = 1;
  ConfigureDataButtons b = FilledButtons(&source);
  EXPECT_TRUE(b.edit && b.remove && b.engine && b.saveAs);
  EXPECT_FALSE(b.abscissa || b.save || b.saveXPA);
  source.saved = 0;
  EXPECT_TRUE(FilledButtons(&source).save);
  struct Case {
    uint32_t type;
    bool channel;
    bool abscissa;
  };
  for (const Case& c : {Case{ABSCISSA_CRANKANGLE, true, true}, Case{ABSCISSA_TIME, true, true},
                        Case{ABSCISSA_CYCLE, true, false}, Case{0, false, false}}) {
    file_->channels[0].abscissa.type = c.type;
    ConfigureDataRow row;
    row.channel = c.channel ? &file_->channels[0] : nullptr;
    SelectRow(&b, row);
    EXPECT_EQ(b.abscissa, c.abscissa) << c.type;
    EXPECT_EQ(b.edit, c.channel) << c.type;
    EXPECT_EQ(b.remove, c.channel) << c.type;
  }
}

TEST_F(ConfigureDataRows, DeletingRemovesTheSelectedAndTheUnusedChannels) {
  LogCapture log(LOG_SILENT);
  file_ = CrankFile(2, 4);
  file_->channels[3].loaded = 0;  // never in use
  EXPECT_EQ(DeleteChannels(file_.get(), nullptr, {}), 1u) << "a parameter row selected alone";
  ASSERT_EQ(file_->number_of_channels, 3u);
  EXPECT_EQ(DeleteChannels(file_.get(), nullptr, {&file_->channels[0], &file_->channels[1]}), 2u);
  ASSERT_EQ(file_->number_of_channels, 1u);
  EXPECT_STREQ(file_->channels[0].name, "P3");
  EXPECT_EQ(ChannelListRows(file_.get(), EnglishThousands)[0].cells[0], "1") << "numbered from 1 again";
}

// The time-resolution table at base 0.01 ms, the channel at 10 steps (0.1 ms) holding
// 10 sin(0.37 k) + k, k < 50.
struct ResolutionCase {
  const char* name;
  double entered;
  RebaseAnswer answer;
  bool asked;
  double base;       // after the change
  uint32_t steps;    // the channel's first-block resolution after it
  uint32_t samples;  // its first-block sample count after it
  std::vector<std::pair<uint32_t, float>> values;  // scipy interp1d(kind="previous") at the new times
};

TEST(ConfigureDataTimeResolution, ResamplesAsTheOldSamplesHeldAtTheNewTimes) {
  const ResolutionCase cases[] = {
      {"0.2: every second sample", 0.2, RebaseAnswer::kNo, false, 0.01, 20, 25,
       {{0, 0.0f}, {1, 8.742878913879395f}, {2, 13.958808898925781f}, {12, 29.182281494140625f},
        {24, 39.13578414916992f}}},
      {"0.005, Yes: re-based, each sample 20 times", 0.005, RebaseAnswer::kYes, true, 0.001, 5, 1000,
       {{0, 0.0f}, {19, 0.0f}, {20, 4.616154193878174f}, {21, 4.616154193878174f}, {500, 26.738895416259766f},
        {999, 42.40949249267578f}}},
      {"0.015, No: the closest base step", 0.015, RebaseAnswer::kNo, true, 0.01, 1, 500,
       {{0, 0.0f}, {9, 0.0f}, {10, 4.616154193878174f}, {250, 26.738895416259766f}, {499, 42.40949249267578f}}},
      {"0.3: 30 steps", 0.3, RebaseAnswer::kNo, false, 0.01, 30, 16,
       {{0, 0.0f}, {1, 11.956986427307129f}, {5, 8.307600975036621f}, {15, 36.91242218017578f}}},
      {"the same resolution: 1:1", 0.1, RebaseAnswer::kNo, false, 0.01, 10, 50,
       {{0, 0.0f}, {1, 4.616154193878174f}, {25, 26.738895416259766f}, {49, 42.40949249267578f}}},
  };
  for (const ResolutionCase& c : cases) {
    FilePtr file = TimeFile(50, 10);
    file->time_resolution = 0.01;
    ChannelData& channel = file->channels[0];
    for (uint32_t k = 0; k < 50; ++k)
      channel.data[k] = static_cast<float>(std::sin(0.37 * k) * 10.0 + k);
    DataSource source;
    source.file = file.get();
    source.saved = 1;
    bool asked = false;
    const TimeChange change =
        ChangeTimeResolution(&source, &channel, c.entered + kEnteredResolutionEpsilon, [&] {
          asked = true;
          return c.answer;
        });
    EXPECT_EQ(change, TimeChange::kChanged) << c.name;
    EXPECT_EQ(asked, c.asked) << c.name;
    EXPECT_DOUBLE_EQ(file->time_resolution, c.base) << c.name;
    EXPECT_EQ(channel.abscissa.resolution[0], c.steps) << c.name;
    ASSERT_EQ(channel.abscissa.samples[0], c.samples) << c.name;
    for (const auto& [j, v] : c.values) EXPECT_FLOAT_EQ(channel.data[j], v) << c.name << " sample " << j;
    EXPECT_EQ(source.saved, 0) << c.name;
  }
}

// A channel the resampling refuses (its data not loaded) is reported as refused and leaves the
// data file saved.
TEST(ConfigureDataTimeResolution, AResampleThatFailsIsRefusedAndMarksNothing) {
  FilePtr file = TimeFile(50, 10);
  file->time_resolution = 0.01;
  file->channels[0].loaded = 0;
  DataSource source;
  source.file = file.get();
  source.saved = 1;
  EXPECT_EQ(ChangeTimeResolution(&source, &file->channels[0], 0.2 + kEnteredResolutionEpsilon,
                                 [] { return RebaseAnswer::kNo; }),
            TimeChange::kRefused);
  EXPECT_EQ(file->channels[0].abscissa.resolution[0], 10u);
  EXPECT_EQ(source.saved, 1);
}

TEST(ConfigureDataTimeResolution, CancelAndValuesBelowOneStepChangeNothing) {
  for (double entered : {0.005, 0.0, -1.0}) {
    FilePtr file = TimeFile(50, 10);
    file->time_resolution = 0.01;
    DataSource source;
    source.file = file.get();
    source.saved = 1;
    const RebaseAnswer answer = entered > 0 ? RebaseAnswer::kCancel : RebaseAnswer::kNo;
    const TimeChange change =
        ChangeTimeResolution(&source, &file->channels[0], entered + kEnteredResolutionEpsilon, [&] { return answer; });
    EXPECT_EQ(change, entered > 0 ? TimeChange::kCancelled : TimeChange::kRefused) << entered;
    EXPECT_EQ(file->channels[0].abscissa.resolution[0], 10u) << entered;
    EXPECT_EQ(file->channels[0].abscissa.samples[0], 50u) << entered;
    EXPECT_EQ(source.saved, 1) << entered;
  }
  // 0.005 with No: half a base step is refused, the channel kept.
  FilePtr file = TimeFile(50, 10);
  file->time_resolution = 0.01;
  DataSource source;
  source.file = file.get();
  EXPECT_EQ(ChangeTimeResolution(&source, &file->channels[0], 0.005, [] { return RebaseAnswer::kNo; }),
            TimeChange::kRefused);
  EXPECT_EQ(ChangeTimeResolution(&source, nullptr, 0.2, [] { return RebaseAnswer::kNo; }), TimeChange::kRefused);
  const TimeResolutionPlan plan = PlanTimeResolution(0.01, 0.1, 0.005 + kEnteredResolutionEpsilon);
  EXPECT_FALSE(plan.whole);
  EXPECT_DOUBLE_EQ(plan.candidate, 0.001);
  EXPECT_TRUE(plan.ask);
}

class ParameterFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("kordal_xpa_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    file_.reset(Create_FileData());
  }
  void TearDown() override { fs::remove_all(dir_); }
  void Embed(const std::string& bytes, const char* name) {
    file_->parameter_file = static_cast<char*>(malloc(bytes.size()));
    std::memcpy(file_->parameter_file, bytes.data(), bytes.size());
    file_->parameter_file_size = bytes.size();
    std::strcpy(file_->parameter_file_name, name);
  }
  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  fs::path dir_;
  FilePtr file_;
};

TEST_F(ParameterFile, WrittenByteForByteAndNeverOverAFileOnFailure) {
  EXPECT_FALSE(HasParameterFile(file_.get()));
  EXPECT_FALSE(WriteParameterFile(*file_, (dir_ / "none.xpa").string()));
  EXPECT_FALSE(fs::exists(dir_ / "none.xpa"));
  const std::string bytes("[Engine]\r\nBore=86\0\x01\xff\n", 20);
  Embed(bytes, "C:\\Data\\Tests\\engine.xpa");
  EXPECT_EQ(ParameterFileOfferedName(*file_), "engine.xpa");
  const fs::path target = dir_ / "engine.xpa";
  std::ofstream(target) << "an older file, longer than the block that replaces it";
  ASSERT_TRUE(WriteParameterFile(*file_, target.string()));
  EXPECT_EQ(Read(target), bytes);
  // A target that cannot take the file (a folder) stays as it was, and nothing is left over.
  fs::create_directories(dir_ / "folder");
  EXPECT_FALSE(WriteParameterFile(*file_, (dir_ / "folder").string()));
  EXPECT_TRUE(fs::is_directory(dir_ / "folder"));
  EXPECT_FALSE(WriteParameterFile(*file_, (dir_ / "missing" / "x.xpa").string()));
  size_t entries = 0;
  for (const auto& entry : fs::directory_iterator(dir_)) entries += entry.path().filename() != "folder";
  EXPECT_EQ(entries, 1u);
}

}  // namespace
