// The program's exit never writes over a configuration file its start could not read: a
// config.app and an engines.db holding engine records stay whole beside what the exit writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/app_config.h"
#include "app/app_options.h"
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
  ASSERT_TRUE(Start(app));
  Finish(app);

  EXPECT_EQ(Bytes(config / "config.app.unreadable"), app_file);
  EXPECT_EQ(Bytes(config / "engines.db.unreadable"), engines);
  AppOptions written;
  EXPECT_TRUE(kordal::app::LoadAppConfigFile(&written, (config / "config.app").string(), 3, config.string()));
}

}  // namespace
