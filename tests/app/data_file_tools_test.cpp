// The main window's data-file tools over scripted dialogs: each confirmed dialog's folder is
// remembered, a cancel ends the operation there, the CAN log is decoded once all three were
// confirmed, and the survey writes the user's documents/KordalRT/ifile_versions.csv.
#include "app/commands/data_file_tools.h"

#include <gtest/gtest.h>
#include <wx/fileconf.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/log_capture.h"
#include "tests/support/temp_path.h"

namespace {

namespace fs = std::filesystem;

class ScriptedUi : public kordal::app::DataToolsUi {
 public:
  std::optional<std::string> ChooseDatabase(const std::string& folder) override { return Answer("database", folder); }
  std::optional<std::string> ChooseLog(const std::string& folder, int* filter) override {
    *filter = 1;
    return Answer("log", folder);
  }
  std::optional<std::string> ChooseMatFile(const std::string& folder, const std::string& name) override {
    return Answer("mat " + name, folder);
  }
  std::optional<std::string> ChooseSurveyFolder(const std::string& folder) override { return Answer("survey", folder); }

  std::vector<std::string> asked;  // "<dialog> <folder it opened in>"
  std::vector<std::optional<std::string>> answers;

 private:
  std::optional<std::string> Answer(const std::string& dialog, const std::string& folder) {
    asked.push_back(dialog + " " + folder);
    if (asked.size() > answers.size()) return std::nullopt;
    return answers[asked.size() - 1];
  }
};

class DataFileTools : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(home_ / "dbc");
    fs::create_directories(home_ / "logs");
    std::ofstream(home_ / "dbc" / "cell.dbc") << "VERSION \"\"\n\nBU_: ECU\n\nBO_ 416 Speed: 2 ECU\n"
                                                 " SG_ Low : 0|8@1+ (1,0) [0|0] \"\" ECU\n";
    std::ofstream(home_ / "logs" / "run.asc") << "1 0.5 Rx 1A0 2 41 42\n";
  }
  void TearDown() override { fs::remove_all(home_); }
  wxString Stored(const char* key) {
    wxString value;
    return registry_.Read(key, &value) ? value : wxString("<missing>");
  }
  std::string Home(const std::string& part) const { return (home_ / part).string(); }

  fs::path home_ = kordal::test::UniqueTempPath("kordal_data_tools");
  wxFileConfig registry_{"KordalRT", "Meridel", wxString::FromUTF8((home_ / "registry.conf").string()), wxEmptyString,
                         wxCONFIG_USE_LOCAL_FILE};
  LogCapture log_{LOG_SILENT};
};

TEST_F(DataFileTools, EachConfirmedFolderIsKeptAndACancelStopsThere) {
  struct Case {
    int confirmed;  // dialogs answered before the cancel (3: none cancelled)
    const char* database_folder;
    const char* log_folder;
    bool decoded;
  };
  const Case cases[] = {{0, "<missing>", "<missing>", false},
                        {1, "dbc", "<missing>", false},
                        {2, "dbc", "logs", false},
                        {3, "dbc", "logs", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.confirmed);
    registry_.DeleteAll();
    log_.Clear();
    ScriptedUi ui;
    const std::vector<std::optional<std::string>> all = {Home("dbc/cell.dbc"), Home("logs/run.asc"),
                                                         Home("logs/run.mat")};
    ui.answers.assign(all.begin(), all.begin() + c.confirmed);
    kordal::app::OpenCANLog(ui, registry_, home_.string());
    const auto folder = [&](const char* part) {
      return std::string(part) == "<missing>" ? std::string(part) : Home(part);
    };
    EXPECT_EQ(Stored("Pathnames/CANdb").utf8_string(), folder(c.database_folder));
    EXPECT_EQ(Stored("Pathnames/Open").utf8_string(), folder(c.log_folder));
    EXPECT_EQ(ui.asked.size(), static_cast<std::size_t>(std::min(c.confirmed + 1, 3)));
    EXPECT_EQ(log_.Contains("000001A0: 02 41 42 00 00 00 00 00 00"), c.decoded);
  }
}

TEST_F(DataFileTools, DialogsOpenInTheStoredFoldersAndTheMatNameFollowsTheLog) {
  ScriptedUi ui;
  ui.answers = {Home("dbc/cell.dbc"), Home("logs/run.asc"), std::nullopt};
  kordal::app::OpenCANLog(ui, registry_, home_.string());
  EXPECT_EQ(ui.asked, (std::vector<std::string>{"database " + Home("KordalRT"), "log " + Home("KordalRT"),
                                                "mat run.mat " + Home("logs")}));
  ScriptedUi again;
  kordal::app::OpenCANLog(again, registry_, home_.string());
  EXPECT_EQ(again.asked, std::vector<std::string>{"database " + Home("dbc")});
}

TEST_F(DataFileTools, TheSurveyStoresItsFolderAndWritesIntoTheUsersDocuments) {
  ScriptedUi cancel;
  EXPECT_EQ(kordal::app::AnalyseIFiles(cancel, registry_, home_.string()), 0u);
  EXPECT_EQ(Stored("Pathnames/ImportDataDir"), "<missing>");
  ScriptedUi ui;
  ui.answers = {Home("logs")};
  EXPECT_EQ(kordal::app::AnalyseIFiles(ui, registry_, home_.string()), 0u) << "no I-File there";
  EXPECT_EQ(Stored("Pathnames/ImportDataDir").utf8_string(), Home("logs"));
  EXPECT_FALSE(fs::exists(home_ / "KordalRT" / "ifile_versions.csv")) << "no line, no file";
}

}  // namespace
