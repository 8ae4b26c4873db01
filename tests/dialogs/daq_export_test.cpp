// The Configure DAQ dialog's export with a scripted save dialog: the 59 file types and their
// tabs, each type's release and version, the folder it opens in and stores, Cancel, and the
// file of a type read back.
#include "dialogs/configure_daq/daq_export.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "daq/daq_file.h"
#include "daq/daq_file_io.h"
#include "tests/daq/template_fixture.h"

namespace {

using kordal::dialogs::DAQExportChoice;
using kordal::dialogs::DAQExportRelease;
using kordal::dialogs::DAQExportVersion;

class ScriptedExportUi : public kordal::dialogs::DAQExportUi {
 public:
  std::optional<DAQExportChoice> choice;
  std::vector<std::string> folders;
  std::string wildcard;
  std::vector<std::string> failures;
  std::optional<DAQExportChoice> ChooseExportFile(const std::string& folder, const std::string& filter) override {
    folders.push_back(folder);
    wildcard = filter;
    return choice;
  }
  void ReportFailedExport(const std::string& path) override { failures.push_back(path); }
};

uint32_t VersionWord(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  unsigned char bytes[4] = {};
  in.read(reinterpret_cast<char*>(bytes), 4);
  return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

class DAQExport : public daq_test::TemplateTest {
 protected:
  void SetUp() override {
    TemplateTest::SetUp();
    environment_.app_data_folder = documents_ + "/data/Meridel/KordalRT";
    environment_.read_setting = [this](const std::string& key) -> std::optional<std::string> {
      const auto found = settings_.find(key);
      if (found == settings_.end()) return std::nullopt;
      return found->second;
    };
    environment_.write_setting = [this](const std::string& key, const std::string& value) { settings_[key] = value; };
  }

  kordal::dialogs::DAQSetupEnvironment environment_;
  std::map<std::string, std::string> settings_;
  ScriptedExportUi ui_;
};

TEST(DAQExportTypes, FiftyNineLabelsTheFirstReleaseWithElevenTabsTheOthersTen) {
  const std::vector<std::string> labels = kordal::dialogs::DAQExportTypeLabels();
  ASSERT_EQ(labels.size(), 59u);
  EXPECT_EQ(labels[0], "KordalRT DAQ Configuration (*.daq)");
  EXPECT_EQ(labels[1], std::string(11, '\t') + "KordalRT DAQ Configuration 12.3 (*.daq)");
  EXPECT_EQ(labels[2], std::string(10, '\t') + "KordalRT DAQ Configuration 12.6 (*.daq)");
  EXPECT_EQ(labels[4], std::string(10, '\t') + "KordalRT DAQ Configuration 12.12 (*.daq)");
  EXPECT_EQ(labels[58], std::string(10, '\t') + "KordalRT DAQ Configuration 26.6 (*.daq)");
  for (std::size_t i = 2; i < labels.size(); ++i) {
    EXPECT_EQ(labels[i].find_first_not_of('\t'), 10u) << i;
    EXPECT_EQ(labels[i].substr(10), "KordalRT DAQ Configuration " + DAQExportRelease(static_cast<int>(i)) + " (*.daq)");
  }
  // The wildcard: each label with its pattern, in order.
  std::string expected;
  for (const std::string& label : labels) expected += (expected.empty() ? "" : "|") + label + "|*.daq";
  EXPECT_EQ(kordal::dialogs::DAQExportWildcard(), expected);
}

TEST(DAQExportTypes, EachIndexMapsToItsReleaseAndTheVersionThatReleaseReads) {
  // The release table, year by year (.3, .6, .9, .12).
  const std::map<int, std::vector<uint32_t>> table = {
      {12, {29, 33, 34, 36}},     {13, {36, 36, 46, 46}},     {14, {57, 57, 65, 71}},
      {15, {75, 81, 87, 93}},     {16, {96, 101, 117, 126}},  {17, {136, 146, 149, 167}},
      {18, {175, 179, 190, 193}}, {19, {193, 193, 202, 216}}, {20, {221, 229, 231, 236}},
      {21, {240, 254, 256, 258}}, {22, {259, 260, 261, 262}}, {23, {263, 264, 265, 266}},
      {24, {267, 269, 274, 283}}, {25, {289, 291, 292, 293}}, {26, {294, 295}}};
  int index = 1;
  for (const auto& [year, versions] : table)
    for (std::size_t quarter = 0; quarter < versions.size(); ++quarter, ++index) {
      EXPECT_EQ(DAQExportRelease(index), std::to_string(year) + "." + std::to_string(3 * (quarter + 1))) << index;
      EXPECT_EQ(DAQExportVersion(index), versions[quarter]) << index;
    }
  EXPECT_EQ(index, 59);
  struct Case {
    int index;
    uint32_t version;
  };
  // 12.12, 13.3 and 13.6 share 36; 26.6, the current type and any index beyond write 295.
  for (const Case& c :
       {Case{4, 36}, Case{5, 36}, Case{6, 36}, Case{58, 295}, Case{0, 295}, Case{59, 295}, Case{-1, 295}})
    EXPECT_EQ(DAQExportVersion(c.index), c.version) << c.index;
  EXPECT_EQ(DAQExportRelease(0), "");
  EXPECT_EQ(kordal::daq::kDAQFileVersion, 295u);
}

TEST_F(DAQExport, TheFolderFallsBackToTheConfigFileAndTheDataFolderAndFollowsTheLastExport) {
  Apply(5);
  EXPECT_FALSE(kordal::dialogs::ExportDAQConfiguration(&daq(), environment_, ui_)) << "cancelled";
  EXPECT_EQ(ui_.folders.back(), documents_ + "/data/Meridel/KordalRT");
  EXPECT_TRUE(settings_.empty()) << "Cancel stores nothing";
  settings_["Config"] = "/srv/rig/config.daq";
  kordal::dialogs::ExportDAQConfiguration(&daq(), environment_, ui_);
  EXPECT_EQ(ui_.folders.back(), "/srv/rig");
  EXPECT_EQ(settings_.count("Pathnames/DAQConfig"), 0u);

  ui_.choice = DAQExportChoice{documents_ + "/exports/rig.daq", 0};
  EXPECT_TRUE(kordal::dialogs::ExportDAQConfiguration(&daq(), environment_, ui_));
  EXPECT_EQ(settings_["Pathnames/DAQConfig"], documents_ + "/exports");
  ui_.choice.reset();
  kordal::dialogs::ExportDAQConfiguration(&daq(), environment_, ui_);
  EXPECT_EQ(ui_.folders.back(), documents_ + "/exports") << "the folder of the last export";
  EXPECT_EQ(ui_.wildcard, kordal::dialogs::DAQExportWildcard());
  EXPECT_FALSE(kordal::dialogs::ExportDAQConfiguration(nullptr, environment_, ui_));
}

TEST_F(DAQExport, TheFileOfEachTypeHasItsVersionAndReadsBack) {
  Apply(5);  // the simulated four-cylinder engine
  for (const int index : {0, 1, 6, 32, 33, 57, 58}) {
    SCOPED_TRACE(index);
    const std::string path = documents_ + "/type" + std::to_string(index) + ".daq";
    ui_.choice = DAQExportChoice{path, index};
    ASSERT_TRUE(kordal::dialogs::ExportDAQConfiguration(&daq(), environment_, ui_));
    EXPECT_EQ(VersionWord(path), DAQExportVersion(index));
    auto loaded = std::make_unique<DAQStructure>();
    ASSERT_TRUE(LoadDAQConfig(loaded.get(), path, kordal::daq::kDAQFileVersion));
    EXPECT_EQ(daq_test::ChannelNames(*loaded), daq_test::ChannelNames(daq()));
    EXPECT_EQ(loaded->engine.number_of_cylinders, 4u);
    FreeDAQConfig(loaded.get());
  }
  EXPECT_TRUE(ui_.failures.empty());
}

TEST_F(DAQExport, AFailedWriteIsReportedAndKeepsTheStoredFolder) {
  Apply(5);
  const std::string blocker = documents_ + "/not_a_folder";
  std::ofstream(blocker) << "x";
  ui_.choice = DAQExportChoice{blocker + "/config.daq", 0};
  EXPECT_FALSE(kordal::dialogs::ExportDAQConfiguration(&daq(), environment_, ui_));
  EXPECT_EQ(ui_.failures, std::vector<std::string>{blocker + "/config.daq"});
  EXPECT_EQ(settings_["Pathnames/DAQConfig"], blocker);
}

}  // namespace
