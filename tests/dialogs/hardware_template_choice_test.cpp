// A new set-up from a hardware template or a .daq file, with scripted answers in place of the
// chooser and the file dialog: the list and its ids, the entry the chooser opens on, the
// import folder and its fallbacks, cancelling, and the replacement of the configuration (a
// file the reader refuses leaves it as it was).
#include "dialogs/configure_daq/hardware_template_choice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "daq/daq_file.h"
#include "daq/daq_file_io.h"
#include "daq/hardware_templates.h"
#include "diagram/data_source.h"
#include "dialogs/configure_daq/configure_daq_model.h"
#include "tests/daq/template_fixture.h"

namespace {

using kordal::dialogs::ApplyTemplateChoice;
using kordal::dialogs::ChooseHardwareTemplate;
using kordal::dialogs::DAQSetupEnvironment;
using kordal::dialogs::HardwareTemplateUi;
using kordal::dialogs::TemplateChoice;

class ScriptedUi : public HardwareTemplateUi {
 public:
  std::optional<std::size_t> position;
  std::optional<std::string> file;
  std::vector<std::string> shown_labels;
  std::size_t initial = 99;
  int choosers = 0;
  std::vector<std::string> file_folders;
  std::vector<std::string> refused;

  std::optional<std::size_t> ChooseTemplate(const std::vector<std::string>& labels, std::size_t start) override {
    ++choosers;
    shown_labels = labels;
    initial = start;
    return position;
  }
  std::optional<std::string> ChooseImportFile(const std::string& folder) override {
    file_folders.push_back(folder);
    return file;
  }
  void ReportRefusedImport(const std::string& path) override { refused.push_back(path); }
};

std::vector<char> Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class TemplateChoiceTest : public daq_test::TemplateTest {
 protected:
  void SetUp() override {
    TemplateTest::SetUp();
    source_.file = Create_FileData();
    daq().daq_source = &source_;
    environment_.app_data_folder = documents_ + "/data/Meridel/KordalRT";
    environment_.virtual_engine_path = documents_ + "/no_engine.ifl";
    environment_.read_setting = [this](const std::string& key) -> std::optional<std::string> {
      const auto found = settings_.find(key);
      if (found == settings_.end()) return std::nullopt;
      return found->second;
    };
    environment_.write_setting = [this](const std::string& key, const std::string& value) { settings_[key] = value; };
  }
  void TearDown() override {
    daq().daq_source = nullptr;
    Release_FileData(source_.file);
    std::free(source_.file);
    TemplateTest::TearDown();
  }

  std::optional<TemplateChoice> Choose() { return ChooseHardwareTemplate(daq(), ui_, environment_); }
  // Saves the configuration and returns the file's bytes: two equal images are two equal
  // configurations, as far as a file can tell.
  std::vector<char> Image(const std::string& name) {
    const std::string path = documents_ + "/" + name;
    EXPECT_TRUE(SaveDAQConfig(&daq(), path, kordal::daq::kDAQFileVersion));
    return Bytes(path);
  }

  DataSource source_;
  DAQSetupEnvironment environment_;
  std::map<std::string, std::string> settings_;
  ScriptedUi ui_;
};

TEST_F(TemplateChoiceTest, TheListMapsPositionsToTemplateIdsAndTranslatesAllButTheDevelopmentPresets) {
  const auto entries = kordal::dialogs::HardwareTemplateList([](const char* text) { return "*" + std::string(text); });
  ASSERT_EQ(entries.size(), 18u);
  const int32_t ids[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 14, 16, 17};
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].id, ids[i]) << i;
    EXPECT_EQ(entries[i].label[0] == '*', i < 12) << entries[i].label;
  }
  EXPECT_EQ(entries[1].label, "*Import DAQ Configuration");
  EXPECT_EQ(entries[14].label, "Development: 60-2 Analogue CPS");
  EXPECT_EQ(entries[15].label, "Development: 36-1 Digital CPS");
  EXPECT_EQ(entries[17].label, "Development: 60-2 Digital CPS - 2-Stroke");
}

TEST_F(TemplateChoiceTest, TheChooserOpensOnImportWithNIDAQmxAndOnTheEntryAfterItWithout) {
  for (const auto& [loaded, initial] : {std::pair<uint8_t, std::size_t>{1, 1}, {0, 2}}) {
    daq().nidaqmx_loaded = loaded;
    EXPECT_FALSE(Choose().has_value());
    EXPECT_EQ(ui_.initial, initial);
  }
  EXPECT_EQ(ui_.shown_labels.size(), 18u);
  EXPECT_EQ(ui_.shown_labels[0], "Blank Configuration");
}

TEST_F(TemplateChoiceTest, PositionsFourteenAndFifteenChooseTemplatesFifteenAndFourteen) {
  for (const auto& [position, id] : {std::pair<std::size_t, int32_t>{14, 15}, {15, 14}, {5, 5}, {0, 0}}) {
    ui_.position = position;
    const std::optional<TemplateChoice> choice = Choose();
    ASSERT_TRUE(choice.has_value());
    EXPECT_EQ(choice->id, id);
    EXPECT_TRUE(choice->path.empty());
  }
  EXPECT_TRUE(ui_.file_folders.empty());
  ui_.position = 18;  // not an entry
  EXPECT_FALSE(Choose().has_value());
}

TEST_F(TemplateChoiceTest, CancellingTheFileDialogCancelsWithoutAskingAgainOrStoringAFolder) {
  ui_.position = 1;
  EXPECT_FALSE(Choose().has_value());
  EXPECT_EQ(ui_.choosers, 1);
  EXPECT_EQ(ui_.file_folders.size(), 1u);
  EXPECT_TRUE(settings_.empty());
}

TEST_F(TemplateChoiceTest, TheImportFolderFallsBackFromTheDAQFolderToTheConfigFileToTheDataFolder) {
  using kordal::dialogs::ImportFolder;
  EXPECT_EQ(ImportFolder(environment_), documents_ + "/data/Meridel/KordalRT");
  settings_["Config"] = "";
  EXPECT_EQ(ImportFolder(environment_), documents_ + "/data/Meridel/KordalRT") << "an empty setting names nothing";
  settings_["Config"] = "/srv/rig/config.daq";
  EXPECT_EQ(ImportFolder(environment_), "/srv/rig") << "the folder of the configuration file";
  settings_["Config"] = documents_;
  EXPECT_EQ(ImportFolder(environment_), documents_) << "a folder stands as it is";
  settings_["Pathnames/DAQConfig"] = "/srv/imports";
  EXPECT_EQ(ImportFolder(environment_), "/srv/imports");
  EXPECT_EQ(ImportFolder(DAQSetupEnvironment{}), "") << "no settings and no data folder";
}

TEST_F(TemplateChoiceTest, AConfirmedImportStoresItsFolderForTheNextOne) {
  ui_.position = 1;
  ui_.file = "/srv/rig/engine 7.daq";
  const std::optional<TemplateChoice> choice = Choose();
  ASSERT_TRUE(choice.has_value());
  EXPECT_EQ(choice->id, kImportTemplate);
  EXPECT_EQ(choice->path, "/srv/rig/engine 7.daq");
  EXPECT_EQ(settings_["Pathnames/DAQConfig"], "/srv/rig");
  Choose();
  EXPECT_EQ(ui_.file_folders.back(), "/srv/rig");
}

TEST_F(TemplateChoiceTest, ATemplateReplacesTheSetUpAndLeavesAnEmptyVirtualEngineWhenItsFileIsMissing) {
  Apply(11);  // sixteen cylinders, to be replaced
  daq().virtual_engine.file = Create_FileData();
  Set_Crank_Resolution(source_.file, 3600);
  ASSERT_TRUE(ApplyTemplateChoice(&daq(), {5, ""}, environment_, ui_));
  EXPECT_EQ(daq().engine.number_of_cylinders, 4u);
  EXPECT_EQ(daq_test::ListLength(daq().daq_channels), 8u);
  EXPECT_EQ(daq().segments_per_cycle, 4u);
  const FileData* engine = daq().virtual_engine.file;
  ASSERT_NE(engine, nullptr);
  EXPECT_EQ(engine->number_of_channels, 0u);
  EXPECT_EQ(engine->engine.number_of_strokes, daq().engine.number_of_strokes);
  EXPECT_FLOAT_EQ(engine->samples_per_degree, 10.0f) << "the live file's crank resolution";
  EXPECT_EQ(engine->number_of_threads, 0u);
  EXPECT_TRUE(capture_.Contains("wxConfigureDAQDlg::ResetDAQConfig: Loading virtual engine"));
  EXPECT_TRUE(capture_.Contains("wxConfigureDAQDlg::ResetDAQConfig: Failed to load virtual engine"));
  EXPECT_TRUE(ui_.refused.empty());
}

TEST_F(TemplateChoiceTest, AnImportedFileBecomesTheSetUp) {
  Apply(7);  // six cylinders
  const std::string path = documents_ + "/six.daq";
  ASSERT_TRUE(SaveDAQConfig(&daq(), path, kordal::daq::kDAQFileVersion));
  const std::vector<std::string> names = daq_test::ChannelNames(daq());
  Apply(kBlankTemplate);
  ASSERT_TRUE(ApplyTemplateChoice(&daq(), {kImportTemplate, path}, environment_, ui_));
  EXPECT_EQ(daq_test::ChannelNames(daq()), names);
  EXPECT_EQ(daq().engine.number_of_cylinders, 6u);
  EXPECT_TRUE(ui_.refused.empty());
}

TEST_F(TemplateChoiceTest, AnImportedSetUpsAbsentHardwareStandsInFromItsBackupList) {
  Apply(7);
  DAQDeviceInfo* backup = daq_test::AddDevice(&daq().backup_devices, "Dev9", 0x00C0FFEE);
  std::snprintf(backup->product_type, sizeof backup->product_type, "PCIe-6376");
  const std::string path = documents_ + "/with_backup.daq";
  ASSERT_TRUE(SaveDAQConfig(&daq(), path, kordal::daq::kDAQFileVersion));
  Apply(kBlankTemplate);
  ASSERT_TRUE(ApplyTemplateChoice(&daq(), {kImportTemplate, path}, environment_, ui_));
  const DAQDeviceInfo* stand_in = daq().devices;
  while (stand_in != nullptr && std::string(stand_in->name) != "Dev9") stand_in = stand_in->next;
  ASSERT_NE(stand_in, nullptr);
  EXPECT_EQ(stand_in->from_backup, 1);
  EXPECT_EQ(kordal::dialogs::DeviceLabel(daq().devices, 0x00C0FFEE, true, nullptr), "PCIe-6376 [D]");
}

TEST_F(TemplateChoiceTest, AFileTheReaderRefusesIsReportedAndLeavesTheSetUpAsItWas) {
  Apply(7);
  DAQDeviceInfo* devices = daq().devices;
  FileData* engine = daq().virtual_engine.file = Create_FileData();
  const std::vector<char> before = Image("before.daq");
  // A file cut short, one that is not a configuration at all, and one that is not there.
  const std::string truncated = documents_ + "/truncated.daq";
  {
    std::ofstream out(truncated, std::ios::binary);
    out.write(before.data(), static_cast<std::streamsize>(before.size() / 2));
  }
  const std::string garbage = documents_ + "/garbage.daq";
  std::ofstream(garbage) << "not a DAQ configuration";
  for (const std::string& path : {truncated, garbage, documents_ + "/missing.daq"}) {
    EXPECT_FALSE(ApplyTemplateChoice(&daq(), {kImportTemplate, path}, environment_, ui_)) << path;
    EXPECT_EQ(ui_.refused.back(), path);
    EXPECT_EQ(Image("after.daq"), before) << path;
    EXPECT_EQ(daq().devices, devices);
    EXPECT_EQ(daq().virtual_engine.file, engine);
  }
}

TEST_F(TemplateChoiceTest, NothingIsBuiltWithoutAnAcquisitionSource) {
  Apply(7);
  const std::vector<char> before = Image("before.daq");
  daq().daq_source = nullptr;
  EXPECT_FALSE(ApplyTemplateChoice(&daq(), {5, ""}, environment_, ui_));
  EXPECT_FALSE(ApplyTemplateChoice(nullptr, {5, ""}, environment_, ui_));
  daq().daq_source = &source_;
  EXPECT_EQ(Image("after.daq"), before);
}

}  // namespace
