// The program's exit never writes over a configuration file its start could not read: a
// config.app and an engines.db holding engine records stay whole beside what the exit writes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/startup/app_config.h"
#include "app/shared/app_options.h"
#include "daq/daq_file.h"
#include "program_fixture.h"
#include "tests/support/build_paths.h"

namespace {

namespace fs = std::filesystem;
using kordal::test::StartupGuiTest;
using kordal::test::TestApp;

std::vector<char> Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(StartupGuiTest, FilesTheStartCouldNotReadAreKeptBesideWhatTheExitWrites) {
  const fs::path config = home_ / "data/Meridel/KordalRT";
  const fs::path inputs = fs::path(KORDAL_SOURCE_DIR) / "tests/app/data";
  fs::create_directories(config);
  fs::copy_file(inputs / "config-app-with-engine-records.app", config / "config.app");
  fs::copy_file(inputs / "engines-db-with-records.db", config / "engines.db");
  const std::vector<char> app_file = Bytes(config / "config.app"), engines = Bytes(config / "engines.db");

  auto* app = new TestApp;
  app->headless = true;  // the box naming config.app answers itself
  std::unique_ptr<LogCapture> log;
  app->afterLogHooks = [&] { log = std::make_unique<LogCapture>(LOG_WARNING); };
  ASSERT_TRUE(Start(app));
  ASSERT_NE(log, nullptr);
  EXPECT_EQ(log->LevelOf("The settings file '" + (config / "config.app").string() + "' could not be read: "),
            LOG_WARNING);
  log.reset();
  Finish(app);

  EXPECT_EQ(Bytes(config / "config.app.unreadable"), app_file);
  EXPECT_EQ(Bytes(config / "engines.db.unreadable"), engines);
  AppOptions written;
  EXPECT_TRUE(kordal::app::LoadAppConfigFile(&written, (config / "config.app").string(), 3, config.string()));
}

// A default project of a later release and a damaged DAQ configuration: the start refuses both
// and falls back to an empty project and a template; the exit writes neither over its file.
TEST_F(StartupGuiTest, ADefaultProjectAndADAQConfigurationTheStartRefusedAreKept) {
  const fs::path config = home_ / "data/Meridel/KordalRT";
  const fs::path projects = home_ / "docs/KordalRT/Projects";
  fs::create_directories(config);
  const std::string command = "python3 '" + std::string(KORDAL_SOURCE_DIR) + "/tests/support/make_project.py' '" +
                              (home_ / "kpj").string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  fs::create_directories(projects);
  fs::copy_file(home_ / "kpj/v133.kpj", projects / "Default.kpj");
  // Version 295 and its complement, then what no section can take.
  std::vector<char> daq_file = {0x27, 0x01, 0, 0, char(0xD8), char(0xFE), char(0xFF), char(0xFF)};
  daq_file.insert(daq_file.end(), 64, char(0xAB));
  std::ofstream(config / "config.daq", std::ios::binary).write(daq_file.data(), std::streamsize(daq_file.size()));
  const std::vector<char> project = Bytes(projects / "Default.kpj");
  ASSERT_EQ(Bytes(config / "config.daq"), daq_file);

  auto* app = new TestApp;
  app->headless = true;  // the refusals' boxes answer themselves
  ASSERT_TRUE(Start(app));
  ASSERT_NE(app->mainFrame, nullptr);
  EXPECT_EQ(app->mainFrame->Projects().GetProjectPath(), "");
  Finish(app);

  EXPECT_EQ(Bytes(projects / "Default.kpj"), project);
  EXPECT_EQ(Bytes(config / "config.daq.unreadable"), daq_file);
  EXPECT_TRUE(kordal::daq::DAQFilePassesCheck((config / "config.daq").string()));
}

}  // namespace
