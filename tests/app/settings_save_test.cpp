// Save All and the save at exit over a recording host: which registry values each case
// writes, what is asked, the last acquisition's mask around its write, the history's slots and
// the "GUI" text of each window state.
#include <gtest/gtest.h>
#include <wx/fileconf.h>
#include <wx/filehistory.h>
#include <wx/mstream.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "analysis/filedata.h"
#include "app/projects/settings_save.h"
#include "diagram/data_source.h"

namespace {

namespace fs = std::filesystem;
using kordal::app::WindowPlacement;

constexpr const char* kOld = "<old>";
constexpr const char* kMissing = "<missing>";

struct RecordingHost : kordal::app::SettingsSaveHost {
  wxString project;
  bool modified = false;
  bool answerYes = false;
  std::optional<wxString> saveAsPath;  // none: the dialog is cancelled
  bool projectSaves = true;
  bool remote = false;
  bool daqSaves = true;
  bool appSaves = true;
  bool reload = false;
  DataSource* source = nullptr;
  bool lastDataSaves = true;
  wxString daqPath, remotePath, appPath, lastPath;
  wxFileHistory* history = nullptr;
  WindowPlacement placement{wxRect(10, 20, 300, 200), false, false};

  int asked = 0, savesAs = 0, projectWrites = 0, cleared = 0;
  std::vector<wxString> daqWrites, appWrites, lastWrites;
  std::vector<uint32_t> masksWritten;

  wxString ProjectPath() const override { return project; }
  bool ProjectModified() const override { return modified; }
  bool AskSaveProject() override {
    ++asked;
    return answerYes;
  }
  void RequestSaveProjectAs() override {
    ++savesAs;
    if (saveAsPath) project = *saveAsPath;
  }
  bool SaveProject(const wxString&) override {
    ++projectWrites;
    return projectSaves;
  }
  void ClearModified() override { ++cleared; }
  bool RemoteUnit() const override { return remote; }
  wxString DAQConfigPath() const override { return daqPath; }
  wxString RemoteConfigPath() const override { return remotePath; }
  bool SaveDAQConfig(const wxString& path) override {
    daqWrites.push_back(path);
    return daqSaves;
  }
  wxString AppConfigPath() const override { return appPath; }
  bool SaveAppConfig(const wxString& path) override {
    appWrites.push_back(path);
    return appSaves;
  }
  bool ReloadDataAtStart() const override { return reload; }
  DataSource* AcquisitionSource() const override { return source; }
  wxString LastDataPath() const override { return lastPath; }
  bool WriteLastAcquisition(DataSource* s, const wxString& path) override {
    lastWrites.push_back(path);
    masksWritten.push_back(s->output_mask);
    return lastDataSaves;
  }
  wxFileHistory* ProjectHistory() const override { return history; }
  WindowPlacement Placement() const override { return placement; }
};

class SettingsSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("kordal_settings_" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    for (const char* key : {"Project", "Config", "RemoteConfig", "AppConfig", "GUI"}) config_.Write(key, kOld);
    host_.daqPath = Path("config.daq");
    host_.remotePath = Path("remote.daq");
    host_.appPath = Path("config.app");
    host_.lastPath = Path("last_data.dat");
  }
  void TearDown() override { fs::remove_all(folder_); }
  wxString Path(const char* name) const { return wxString::FromUTF8((folder_ / name).string()); }
  void Touch(const wxString& path) const { std::ofstream(path.utf8_string()) << "x"; }
  wxString Value(const wxString& key) const {
    wxString value = kMissing;
    config_.Read(key, &value);
    return value;
  }

  fs::path folder_;
  wxMemoryInputStream empty_{"", 0};
  wxFileConfig config_{empty_};
  RecordingHost host_;
};

// ---- Project --------------------------------------------------------------------------------

struct ProjectCase {
  const char* what;
  const char* name;  // "" unnamed; otherwise a file of the temporary folder
  bool modified, answerYes, saveAsNames, saves, filePresent;
  const char* project;  // expected "Project": kOld, "" or "<name>" (the path)
  int asked, projectWrites, cleared;
};

class SettingsSaveProjectTest : public SettingsSaveTest, public ::testing::WithParamInterface<ProjectCase> {};

TEST_P(SettingsSaveProjectTest, WritesProjectAsTheCaseSays) {
  const ProjectCase& c = GetParam();
  const wxString named = Path("named.kpj");
  host_.project = *c.name ? named : wxString();
  host_.modified = c.modified;
  host_.answerYes = c.answerYes;
  if (c.saveAsNames) host_.saveAsPath = named;
  host_.projectSaves = c.saves;
  if (c.filePresent) Touch(named);
  kordal::app::SaveProjectStep(host_, config_);
  const wxString expected = std::string(c.project) == "<name>" ? named : wxString(c.project);
  EXPECT_EQ(Value("Project"), expected);
  EXPECT_EQ(host_.asked, c.asked);
  EXPECT_EQ(host_.savesAs, c.asked && c.answerYes ? 1 : 0);
  EXPECT_EQ(host_.projectWrites, c.projectWrites);
  EXPECT_EQ(host_.cleared, c.cleared) << "the flag is cleared only by a save that worked";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsSaveProjectTest,
    ::testing::Values(
        ProjectCase{"named, unchanged: saved without a question", "n", false, false, false, true, false, "<name>", 0, 1,
                    1},
        ProjectCase{"named, changed", "n", true, false, false, true, true, "<name>", 0, 1, 1},
        ProjectCase{"named, save fails, older file there", "n", false, false, false, false, true, "<name>", 0, 1, 0},
        ProjectCase{"named, save fails, no file", "n", false, false, false, false, false, kOld, 0, 1, 0},
        ProjectCase{"unnamed, unchanged: nothing asked", "", false, true, true, true, false, "", 0, 0, 0},
        ProjectCase{"unnamed, changed, No", "", true, false, true, true, false, "", 1, 0, 0},
        ProjectCase{"unnamed, changed, Yes, named in the dialog", "", true, true, true, true, false, "<name>", 1, 0, 0},
        ProjectCase{"unnamed, changed, Yes, dialog cancelled", "", true, true, false, true, false, "", 1, 0, 0}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// ---- Configurations -------------------------------------------------------------------------

struct ConfigCase {
  bool remote, saves, filePresent;
  const char* config;        // kOld or "<path>"
  const char* remoteConfig;  // kOld or "<path>"
  const char* appConfig;     // kOld or "<path>"
};

class SettingsSaveConfigTest : public SettingsSaveTest, public ::testing::WithParamInterface<ConfigCase> {};

TEST_P(SettingsSaveConfigTest, RecordsAFileOnlyWhenWrittenOrPresent) {
  const ConfigCase& c = GetParam();
  host_.remote = c.remote;
  host_.daqSaves = host_.appSaves = c.saves;
  if (c.filePresent)
    for (const wxString& path : {host_.daqPath, host_.remotePath, host_.appPath}) Touch(path);
  kordal::app::SaveDAQConfigStep(host_, config_);
  kordal::app::SaveAppConfigStep(host_, config_);
  const auto expect = [](const char* v, const wxString& path) {
    return std::string(v) == kOld ? wxString(kOld) : path;
  };
  EXPECT_EQ(Value("Config"), expect(c.config, host_.daqPath));
  EXPECT_EQ(Value("RemoteConfig"), expect(c.remoteConfig, host_.remotePath));
  EXPECT_EQ(Value("AppConfig"), expect(c.appConfig, host_.appPath));
  ASSERT_EQ(host_.daqWrites.size(), 1u);
  EXPECT_EQ(host_.daqWrites[0], c.remote ? host_.remotePath : host_.daqPath);
  EXPECT_EQ(host_.appWrites, std::vector<wxString>{host_.appPath});
}

INSTANTIATE_TEST_SUITE_P(Cases, SettingsSaveConfigTest,
                         ::testing::Values(ConfigCase{false, true, false, "<path>", kOld, "<path>"},
                                           ConfigCase{true, true, false, kOld, "<path>", "<path>"},
                                           ConfigCase{false, false, true, "<path>", kOld, "<path>"},
                                           ConfigCase{true, false, true, kOld, "<path>", "<path>"},
                                           ConfigCase{false, false, false, kOld, kOld, kOld},
                                           ConfigCase{true, false, false, kOld, kOld, kOld}));

// ---- Last acquisition -----------------------------------------------------------------------

struct LastDataCase {
  bool source, file, reload, saves;
  bool written;
};

class SettingsSaveLastDataTest : public SettingsSaveTest, public ::testing::WithParamInterface<LastDataCase> {};

TEST_P(SettingsSaveLastDataTest, WritesWithTheRawMaskAndRestoresIt) {
  const LastDataCase& c = GetParam();
  FileData data{};
  DataSource own;
  own.acquisition = 1;
  own.file = c.file ? &data : nullptr;
  own.output_mask = 0x22;
  host_.source = c.source ? &own : nullptr;
  host_.reload = c.reload;
  host_.lastDataSaves = c.saves;
  kordal::app::SaveLastAcquisitionStep(host_);
  own.file = nullptr;
  if (c.written) {
    EXPECT_EQ(host_.lastWrites, std::vector<wxString>{host_.lastPath});
    EXPECT_EQ(host_.masksWritten, std::vector<uint32_t>{0x1u | 0x8u | 0x80u});
  } else {
    EXPECT_TRUE(host_.lastWrites.empty());
  }
  EXPECT_EQ(own.output_mask, 0x22u) << "restored, also after a failed write";
}

INSTANTIATE_TEST_SUITE_P(Cases, SettingsSaveLastDataTest,
                         ::testing::Values(LastDataCase{true, true, true, true, true},
                                           LastDataCase{true, true, true, false, true},
                                           LastDataCase{true, true, false, true, false},
                                           LastDataCase{true, false, true, true, false},
                                           LastDataCase{false, false, true, true, false}));

// ---- History and the whole save -------------------------------------------------------------

TEST_F(SettingsSaveTest, TheProjectJoinsTheHistoryAndAllThirtySlotsAreWritten) {
  wxFileHistory history(30, 1126);
  history.AddFileToHistory("/p/older.kpj");
  host_.history = &history;
  host_.project = Path("named.kpj");
  kordal::app::SaveSettings(host_, config_);
  EXPECT_EQ(Value("/Project History/File1"), host_.project);
  EXPECT_EQ(Value("/Project History/File2"), "/p/older.kpj");
  for (int n = 3; n <= 30; ++n) EXPECT_EQ(Value(wxString::Format("/Project History/File%d", n)), "") << n;
  EXPECT_EQ(Value("/Project History/File31"), kMissing);
  EXPECT_EQ(Value("GUI"), "10 20 300 200 0");
}

TEST_F(SettingsSaveTest, WithoutAProjectNameNoHistoryIsWritten) {
  wxFileHistory history(30, 1126);
  history.AddFileToHistory("/p/older.kpj");
  host_.history = &history;
  kordal::app::SaveSettings(host_, config_);
  EXPECT_EQ(history.GetCount(), 1u);
  EXPECT_EQ(Value("/Project History/File1"), kMissing);
  EXPECT_EQ(Value("Project"), "");
}

struct GeometryCase {
  wxRect rect;
  bool maximised, minimised;
  const char* text;
};

TEST(WindowGeometryText, StateFollowsMaximisedFirst) {
  const GeometryCase cases[] = {
      {{100, 50, 800, 600}, true, false, "100 50 800 600 1"},
      {{100, 50, 800, 600}, false, true, "100 50 800 600 -1"},
      {{100, 50, 800, 600}, true, true, "100 50 800 600 1"},
      {{-8, -30, 1936, 1056}, false, false, "-8 -30 1936 1056 0"},
  };
  for (const GeometryCase& c : cases)
    EXPECT_EQ(kordal::app::FormatWindowGeometry({c.rect, c.maximised, c.minimised}), c.text) << c.text;
}

}  // namespace
