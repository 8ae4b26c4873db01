// config.app: fixtures built field by field by a Python script, and save/load round trips.
#include "app/startup/app_config.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/shared/app_options.h"
#include "analysis/filedata.h"
#include "daq/batch_templates.h"
#include "dialogs/engine/engine_database.h"
#include "util/binary_records.h"
#include "support/log_capture.h"
#include "tests/support/build_paths.h"

namespace fs = std::filesystem;
using namespace kordal::app;

namespace {

constexpr int32_t kFixtureGridStyle = 3;

class AppConfigTest : public ::testing::Test {
 protected:
  // The fixtures are built once: starting the interpreter is the slow part.
  static void SetUpTestSuite() {
    fixtures_ = fs::temp_directory_path() / ("kordal_appconfig_fixtures_" + std::to_string(::getpid()));
    fs::remove_all(fixtures_);
    fs::create_directories(fixtures_);
    WriteBody(6, fixtures_ / "body6");
    WriteBody(9, fixtures_ / "body9");
    const std::string command = "python3 '" + std::string(KORDAL_SOURCE_DIR) + "/tests/app/data/make_app_config.py' '" +
                                fixtures_.string() + "' '" + (fixtures_ / "body6").string() + "' '" +
                                (fixtures_ / "body9").string() + "'";
    built_ = std::system(command.c_str()) == 0;
  }
  static void TearDownTestSuite() { fs::remove_all(fixtures_); }
  void SetUp() override {
    ASSERT_TRUE(built_);
    folder_ = fs::temp_directory_path() / ("kordal_appconfig_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  static void WriteBody(int version, const fs::path& path) {
    DiagramDefaults defaults(nullptr);
    defaults.style.SetGridStyle(kFixtureGridStyle);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return;
    defaults.WriteBody(file, version);
    std::fclose(file);
  }
  std::string Path(const std::string& name) const { return (folder_ / name).string(); }
  std::string Fixture(const std::string& name) const { return (fixtures_ / name).string(); }
  // The configuration folder, where config.app and the separate files live.
  std::string Config() const { return folder_.string(); }
  bool Load(AppOptions* options, const std::string& path, uint32_t selector = 3) {
    return LoadAppConfigFile(options, path, selector, Config());
  }
  static std::vector<char> Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  fs::path folder_;
  static inline fs::path fixtures_;
  static inline bool built_ = false;
};

// Options a fixture does not hold, to see that a refused file leaves them alone.
void MarkOptions(AppOptions* options) {
  ApplyAppOptionDefaults(options);
  options->minimumDisplayUpdate = 77;
  options->batchTemplates.text = "Kept";
}

TEST_F(AppConfigTest, LegacyWordReadsAsVersion216) {
  AppOptions options;
  MarkOptions(&options);
  options.renderingEngine = 3;
  ASSERT_TRUE(Load(&options, Fixture("legacy.app")));
  EXPECT_TRUE(options.headless);
  EXPECT_FALSE(options.remoteDAQ);
  EXPECT_EQ(options.RemoteAddress(), "10.0.0.5");
  EXPECT_EQ(options.remotePort, 1234u);
  EXPECT_TRUE(options.showFrameRate);
  EXPECT_EQ(options.acquisitionInformation, 7);
  EXPECT_EQ(options.minimumDisplayUpdate, 25);
  EXPECT_TRUE(options.antiAliasing);
  EXPECT_EQ(options.renderingEngine, 0);  // no byte in this layout
  EXPECT_FALSE(options.analyseLoadedData);
  EXPECT_TRUE(options.reloadDataAtStart);
  // The second copy after the block wins, and format 1 becomes 2.
  EXPECT_EQ(options.batchTemplates.text, "Second");
  EXPECT_EQ(options.batchTemplates.option, 2u);
  EXPECT_EQ(options.diagramDefaults.style.GetGridStyle(), kFixtureGridStyle);
  // Selector 1 accepts the legacy word too.
  AppOptions legacy;
  EXPECT_TRUE(Load(&legacy, Fixture("legacy.app"), 1));
}

TEST_F(AppConfigTest, Version290KeepsRenderingEngine) {
  AppOptions options;
  ApplyAppOptionDefaults(&options);
  ASSERT_TRUE(Load(&options, Fixture("v290.app")));
  EXPECT_EQ(options.renderingEngine, 1);
  EXPECT_EQ(options.batchTemplates.text, "Current");
  EXPECT_EQ(options.batchTemplates.option, 3u);
  EXPECT_EQ(options.diagramDefaults.style.GetGridStyle(), kFixtureGridStyle);
  // A current file is not read with the legacy selector.
  AppOptions legacy;
  EXPECT_FALSE(Load(&legacy, Fixture("v290.app"), 1));
}

TEST_F(AppConfigTest, RefusedFilesLeaveOptionsAndStartUpAppliesDefaults) {
  for (const char* name :
       {"v296.app", "engines4.app", "defaults10.app", "bad_marker.app", "engine_count.app", "missing.app"}) {
    SCOPED_TRACE(name);
    AppOptions options;
    MarkOptions(&options);
    const DiagramStyle before = options.diagramDefaults.style;
    EXPECT_FALSE(Load(&options, Fixture(name)));
    EXPECT_EQ(options.minimumDisplayUpdate, 77);
    EXPECT_EQ(options.batchTemplates.text, "Kept");
    EXPECT_FALSE(options.headless);
    EXPECT_TRUE(options.diagramDefaults.style == before);

    // Start-up from a configuration folder holding that file as config.app.
    fs::copy_file(Fixture("v290.app"), Path("config.app"), fs::copy_options::overwrite_existing);
    if (fs::exists(Fixture(name)))
      fs::copy_file(Fixture(name), Path("config.app"), fs::copy_options::overwrite_existing);
    else
      fs::remove(Path("config.app"));
    LogCapture log;
    const std::string refusal = InitialiseAppConfigFile(&options, Config());
    EXPECT_EQ(options.minimumDisplayUpdate, 10);
    EXPECT_EQ(options.batchTemplates.text, "");
    EXPECT_EQ(options.batchTemplates.option, 2u);
    EXPECT_EQ(options.remotePort, 22221u);
    EXPECT_TRUE(log.Contains("KordalRT::InitialiseAppConfig: Failed to reload application defaults"));
    // A file that is there but could not be read is named for the user; no file, nothing.
    if (fs::exists(Fixture(name))) {
      EXPECT_EQ(refusal.rfind("The settings file '" + Path("config.app") + "' could not be read: ", 0), 0u) << refusal;
      EXPECT_NE(refusal.find("KordalRT starts with its default settings"), std::string::npos) << refusal;
    } else {
      EXPECT_EQ(refusal, "");
    }
  }
}

TEST_F(AppConfigTest, EngineCountIsRefusedWithAMessage) {
  AppOptions options;
  LogCapture log;
  EXPECT_FALSE(Load(&options, Fixture("engine_count.app")));
  EXPECT_TRUE(log.Contains("KordalRT::LoadAppConfig: Failed to load engine database"));
}

TEST_F(AppConfigTest, SaveThenLoadGivesEveryOptionBack) {
  AppOptions saved;
  ApplyAppOptionDefaults(&saved);
  saved.headless = true;
  saved.remoteDAQ = true;
  saved.SetRemoteAddress("192.168.7.9");
  saved.remotePort = 87757;
  saved.showFrameRate = true;
  saved.acquisitionInformation = 31;
  saved.minimumDisplayUpdate = 42;
  saved.antiAliasing = true;
  saved.renderingEngine = 3;
  saved.analyseLoadedData = false;
  saved.reloadDataAtStart = true;
  saved.batchTemplates.text = "Nightly";
  saved.batchTemplates.option = 5;
  saved.batchTemplates.templates = new BatchTemplate{"Nightly", nullptr, nullptr};
  saved.diagramDefaults.style.SetBorderSize(17);
  ASSERT_TRUE(SaveAppConfigFile(&saved, Path("config.app"), 3, Config()));

  AppOptions loaded;
  ApplyAppOptionDefaults(&loaded);
  ASSERT_TRUE(Load(&loaded, Path("config.app")));
  EXPECT_TRUE(loaded.headless);
  EXPECT_TRUE(loaded.remoteDAQ);
  EXPECT_EQ(loaded.RemoteAddress(), "192.168.7.9");
  EXPECT_EQ(loaded.remotePort, 87757u);
  EXPECT_TRUE(loaded.showFrameRate);
  EXPECT_EQ(loaded.acquisitionInformation, 31);
  EXPECT_EQ(loaded.minimumDisplayUpdate, 42);
  EXPECT_TRUE(loaded.antiAliasing);
  EXPECT_EQ(loaded.renderingEngine, 3);
  EXPECT_FALSE(loaded.analyseLoadedData);
  EXPECT_TRUE(loaded.reloadDataAtStart);
  EXPECT_EQ(loaded.batchTemplates.text, "Nightly");
  EXPECT_EQ(loaded.batchTemplates.option, 5u);
  ASSERT_NE(loaded.batchTemplates.templates, nullptr);
  EXPECT_EQ(loaded.batchTemplates.templates->name, "Nightly");
  EXPECT_TRUE(loaded.diagramDefaults.style == saved.diagramDefaults.style);
  FreePlotListSet(&saved.batchTemplates);
  FreePlotListSet(&loaded.batchTemplates);
}

TEST_F(AppConfigTest, SelectorOneWritesTheLegacyLayout) {
  AppOptions options;
  ApplyAppOptionDefaults(&options);
  options.renderingEngine = 2;
  options.batchTemplates.text = "Legacy";
  options.batchTemplates.option = 4;
  ASSERT_TRUE(SaveAppConfigFile(&options, Path("legacy.app"), 1, Config()));
  const std::vector<char> bytes = Bytes(Path("legacy.app"));
  ASSERT_GE(bytes.size(), 10u);
  EXPECT_EQ(std::string(bytes.data(), 4), "KDCF");
  uint32_t word = 0;
  std::memcpy(&word, bytes.data() + 4, 4);
  EXPECT_EQ(word, 1u);
  EXPECT_EQ(bytes[8], 0);  // headless follows the word at once: no block versions
  AppOptions loaded;
  ASSERT_TRUE(Load(&loaded, Path("legacy.app"), 1));
  EXPECT_EQ(loaded.renderingEngine, 0);
  EXPECT_EQ(loaded.batchTemplates.text, "Legacy");
  EXPECT_EQ(loaded.batchTemplates.option, 4u);
}

TEST_F(AppConfigTest, SeparateFilesAreReadFirstAndDeletedAfterASave) {
  fs::copy_file(Fixture("engines.db"), Path("engines.db"));
  fs::copy_file(Fixture("plot_defaults.db"), Path("plot_defaults.db"));
  AppOptions options;
  ApplyAppOptionDefaults(&options);
  options.minimumDisplayUpdate = 55;
  InitialiseAppConfigFile(&options, Config());  // no config.app
  EXPECT_EQ(options.minimumDisplayUpdate, 10);
  EXPECT_EQ(options.diagramDefaults.style.GetGridStyle(), kFixtureGridStyle);
  EXPECT_EQ(options.diagramDefaults.file_name, Path("plot_defaults.db"));
  EXPECT_EQ(options.engineDatabase.file_name, Path("engines.db"));

  ASSERT_TRUE(SaveAppConfigFile(&options, Path("config.app"), 3, Config()));
  EXPECT_FALSE(fs::exists(Path("engines.db")));
  EXPECT_FALSE(fs::exists(Path("plot_defaults.db")));
  options.diagramDefaults.file_name.clear();  // nothing to write back at the end of the test
}

// Start-up and exit with files this program cannot read (engine records, a later diagram
// body): the exit's save keeps each whole beside what it writes, however often it happens.
TEST_F(AppConfigTest, FilesThatCouldNotBeReadAreMovedAsideNotOverwrittenOrDeleted) {
  const fs::path inputs = KORDAL_TEST_DATA;
  fs::copy_file(inputs / "config-app-with-engine-records.app", Path("config.app"));
  fs::copy_file(inputs / "engines-db-with-records.db", Path("engines.db"));
  {
    std::ofstream later(Path("plot_defaults.db"), std::ios::binary);
    later.write("KDDF\x0A\x00\x00\x00", 8);
  }
  const std::vector<char> app = Bytes(Path("config.app")), engines = Bytes(Path("engines.db")),
                          defaults = Bytes(Path("plot_defaults.db"));
  AppOptions options;
  LogCapture log;
  InitialiseAppConfigFile(&options, Config());
  EXPECT_TRUE(log.Contains("KordalRT::InitialiseAppConfig: Failed to reload application defaults"));
  options.minimumDisplayUpdate = 33;
  ASSERT_TRUE(SaveAppConfigFile(&options, Path("config.app"), 3, Config()));
  EXPECT_EQ(Bytes(Path("config.app.unreadable")), app);
  EXPECT_EQ(Bytes(Path("engines.db.unreadable")), engines);
  EXPECT_EQ(Bytes(Path("plot_defaults.db.unreadable")), defaults);
  EXPECT_FALSE(fs::exists(Path("engines.db")));
  EXPECT_FALSE(fs::exists(Path("plot_defaults.db")));
  for (const char* name : {"config.app", "engines.db", "plot_defaults.db"})
    EXPECT_EQ(log.LevelOf("'" + Path(name) + "' could not be read by this version of KordalRT: it is kept as '" +
                          Path(name) + ".unreadable'"),
              LOG_WARNING)
        << name;
  AppOptions loaded;
  ASSERT_TRUE(Load(&loaded, Path("config.app")));
  EXPECT_EQ(loaded.minimumDisplayUpdate, 33);

  // Again: the first one set aside stays as it is.
  fs::copy_file(inputs / "config-app-with-engine-records.app", Path("config.app"),
                fs::copy_options::overwrite_existing);
  ASSERT_TRUE(SaveAppConfigFile(&options, Path("config.app"), 3, Config()));
  EXPECT_EQ(Bytes(Path("config.app.unreadable")), app);
  EXPECT_EQ(Bytes(Path("config.app.unreadable.001")), app);
  options.diagramDefaults.file_name.clear();  // nothing to write back at the end of the test
}

TEST_F(AppConfigTest, FailedSaveKeepsOldFileAndSeparateFiles) {
  AppOptions options;
  ApplyAppOptionDefaults(&options);
  fs::copy_file(Fixture("v290.app"), Path("config.app"));
  fs::copy_file(Fixture("engines.db"), Path("engines.db"));
  const std::vector<char> before = Bytes(Path("config.app"));
  LogCapture log;
  // No folder to create the temporary file in.
  EXPECT_FALSE(SaveAppConfigFile(&options, Path("missing/config.app"), 3, Config()));
  EXPECT_TRUE(log.Contains("KordalRT::SaveAppConfig: Failed to save application defaults"));
  EXPECT_FALSE(SaveAppConfigFile(nullptr, Path("config.app"), 3, Config()));
  EXPECT_FALSE(SaveAppConfigFile(&options, "", 3, Config()));
  EXPECT_EQ(Bytes(Path("config.app")), before);
  EXPECT_TRUE(fs::exists(Path("engines.db")));
}

TEST_F(AppConfigTest, TruncatedFileAtEveryLengthIsRefused) {
  const std::vector<char> whole = Bytes(Fixture("v290.app"));
  LogCapture log;
  for (std::size_t size = 0; size < whole.size(); ++size) {
    {
      std::ofstream out(Path("cut.app"), std::ios::binary | std::ios::trunc);
      out.write(whole.data(), static_cast<std::streamsize>(size));
    }
    AppOptions options;
    MarkOptions(&options);
    EXPECT_FALSE(Load(&options, Path("cut.app"))) << size;
    EXPECT_EQ(options.minimumDisplayUpdate, 77) << size;
  }
  // At start-up, cut in half: the defaults, and a box naming the file.
  std::ofstream(Path("config.app"), std::ios::binary | std::ios::trunc)
      .write(whole.data(), static_cast<std::streamsize>(whole.size() / 2));
  AppOptions options;
  const std::string refusal = InitialiseAppConfigFile(&options, Config());
  EXPECT_EQ(options.minimumDisplayUpdate, 10);
  EXPECT_EQ(refusal.rfind("The settings file '" + Path("config.app") + "' could not be read: ", 0), 0u) << refusal;
}

EngineData Engine(const char* name, float bore) {
  EngineData engine;
  Initialise_EngineData(&engine);
  std::snprintf(engine.name, sizeof engine.name, "%s", name);
  engine.bore = bore;
  return engine;
}

std::vector<std::string> EngineNames(const EngineDatabase& database) {
  std::vector<std::string> names;
  EngineRecord record;
  for (uint32_t i = 0; i < database.GetCount() && database.GetEngine(&record.data(), i); ++i)
    names.push_back(record.data().name);
  return names;
}

float Bore(const EngineDatabase& database, uint32_t position) {
  EngineRecord record;
  return database.GetEngine(&record.data(), position) ? record.data().bore : -1.0f;
}

void WriteEnginesFile(const std::string& path, std::initializer_list<EngineData> engines) {
  EngineDatabase database;
  for (const EngineData& engine : engines) database.AddEngine(&engine);
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fwrite("KDED", 1, 4, file);
  WriteUInt32(kEngineDatabaseVersion, file);
  EXPECT_TRUE(database.WriteEngines(file, kEngineDatabaseVersion));
  std::fclose(file);
}

TEST_F(AppConfigTest, EnginesRoundTripAndEnginesDbNamesComeFirst) {
  AppOptions options;
  ApplyAppOptionDefaults(&options);
  EngineData with_table = Engine("C", 3.0f);
  float angles[] = {-10.0f, 0.0f, 10.0f}, volumes[] = {500.0f, 50.0f, 500.0f};
  with_table.custom_volume = {3, angles, volumes};
  for (const EngineData& engine : {Engine("B", 2.0f), with_table}) options.engineDatabase.AddEngine(&engine);
  ASSERT_TRUE(SaveAppConfigFile(&options, Path("config.app"), 3, Config()));

  AppOptions loaded;
  InitialiseAppConfigFile(&loaded, Config());
  ASSERT_EQ(EngineNames(loaded.engineDatabase), (std::vector<std::string>{"B", "C"}));
  EngineRecord table;
  ASSERT_TRUE(loaded.engineDatabase.GetEngine(&table.data(), 1));
  ASSERT_EQ(table.data().custom_volume.number_of_points, 3u);
  EXPECT_EQ(table.data().custom_volume.volume[2], 500.0f);
  EXPECT_EQ(table.data().bore, 3.0f);

  // The older file holds A and its own B: config.app adds only C.
  WriteEnginesFile(Path("engines.db"), {Engine("A", 1.0f), Engine("B", 20.0f)});
  AppOptions both;
  InitialiseAppConfigFile(&both, Config());
  EXPECT_EQ(EngineNames(both.engineDatabase), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(Bore(both.engineDatabase, 1), 20.0f);

  // A config.app whose engine block is refused changes nothing of what engines.db gave.
  std::vector<char> bytes = Bytes(Path("config.app"));
  const std::string block_start(
      "\x02\x00\x00\x00\x01\x00\x00\x00"
      "B",
      9);
  const auto at = std::search(bytes.begin(), bytes.end(), block_start.begin(), block_start.end());
  ASSERT_NE(at, bytes.end());
  at[0] = '\x11', at[1] = '\x27';  // 10001 engines
  std::ofstream(Path("config.app"), std::ios::binary | std::ios::trunc)
      .write(bytes.data(), std::streamsize(bytes.size()));
  AppOptions refused;
  LogCapture log;
  InitialiseAppConfigFile(&refused, Config());
  EXPECT_TRUE(log.Contains("KordalRT::LoadAppConfig: Failed to load engine database"));
  EXPECT_EQ(EngineNames(refused.engineDatabase), (std::vector<std::string>{"A", "B"}));
  both.diagramDefaults.file_name.clear();
  refused.diagramDefaults.file_name.clear();
}

}  // namespace
