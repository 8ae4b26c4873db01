#include "diagram/diagram_defaults.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "support/log_capture.h"
#include "util/binary_records.h"
#include "tests/support/unprivileged.h"

namespace {

namespace fs = std::filesystem;
using kordal::diagram::SettingsStore;

class FakeRegistry : public SettingsStore {
 public:
  bool ReadString(const std::string& key, std::string* value) const override {
    const auto found = strings.find(key);
    if (found == strings.end()) return false;
    *value = found->second;
    return true;
  }
  bool ReadInteger(const std::string& key, long* value) const override {
    const auto found = integers.find(key);
    if (found == integers.end()) return false;
    *value = found->second;
    return true;
  }
  bool DeleteEntry(const std::string& key) override {
    strings.erase(key);
    integers.erase(key);
    return true;
  }
  std::map<std::string, std::string> strings;
  std::map<std::string, long> integers;
};

class DiagramDefaultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kordal_defaults_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    path_ = (folder_ / "plot_defaults.db").string();
  }
  void TearDown() override {
    chmod(folder_.c_str(), 0700);
    fs::remove_all(folder_);
  }

  void WriteFile(const std::string& magic, uint32_t version, const DiagramStyle& style, int body_version) {
    FILE* file = std::fopen(path_.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(magic.data(), 1, magic.size(), file);
    WriteUInt32(version, file);
    WriteDiagramStyle(style, file, body_version);
    std::fclose(file);
  }

  std::string Contents() const {
    std::ifstream in(path_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  std::size_t FilesInFolder() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder_), {}));
  }

  fs::path folder_;
  std::string path_;
};

DiagramStyle Blue() {
  DiagramStyle style;
  style.SetPlotBackgroundColour(Colour{0, 0, 80});
  style.SetLineColour(14, Colour{0, 0, 0});
  return style;
}

TEST_F(DiagramDefaultsTest, ConstructorTakesTheRegistryFontOverSchemeTwo) {
  FakeRegistry registry;
  registry.strings["DefaultFont/Face"] = "DejaVu Sans";
  registry.integers["DefaultFont/Size"] = 11;
  DiagramDefaults defaults(&registry);
  EXPECT_EQ(defaults.style.GetFont(), (FontDescription{"DejaVu Sans", 400, 90, 11}));
  EXPECT_EQ(defaults.style.GetBorderSize(), 25);
  EXPECT_TRUE(defaults.file_name.empty());

  DiagramDefaults without_registry(nullptr);
  EXPECT_EQ(without_registry.style, DiagramStyle());
  // The default constructor reads the installed store.
  kordal::diagram::InstallSettingsStore(&registry);
  DiagramDefaults installed;
  kordal::diagram::InstallSettingsStore(nullptr);
  EXPECT_EQ(installed.style.GetFont().face, "DejaVu Sans");
}

TEST_F(DiagramDefaultsTest, LoadAcceptsKnownVersionsOnly) {
  DiagramDefaults defaults(nullptr);
  WriteFile("KDDF", 9, Blue(), 9);
  EXPECT_TRUE(defaults.Load(path_, 9));
  EXPECT_EQ(defaults.style, Blue());
  EXPECT_EQ(defaults.file_name, path_);

  struct Case {
    const char* magic;
    uint32_t version;
  };
  for (const Case& c : {Case{"KDDF", 10}, Case{"KDCF", 9}}) {
    WriteFile(c.magic, c.version, DiagramStyle(), 9);
    EXPECT_FALSE(defaults.Load(path_, 9)) << c.magic << c.version;
    EXPECT_EQ(defaults.style, Blue()) << "a refused file changes nothing";
  }
  WriteFile("KDDF", 6, DiagramStyle(), 6);  // an older body
  EXPECT_TRUE(defaults.Load(path_, 9));
  EXPECT_EQ(defaults.style.GetPlotBackgroundColour(), kWhite);

  std::ofstream(path_, std::ios::binary) << "KDDF\x09";  // short header
  EXPECT_FALSE(defaults.Load(path_, 9));
  EXPECT_FALSE(defaults.Load((folder_ / "missing.db").string(), 9));
  EXPECT_EQ(defaults.file_name, (folder_ / "missing.db").string()) << "the name is stored first";
  EXPECT_FALSE(defaults.Load("", 9));
}

TEST_F(DiagramDefaultsTest, BodyRoundTripAndVersionLimits) {
  DiagramDefaults defaults(nullptr);
  defaults.style = Blue();
  FILE* file = std::tmpfile();
  EXPECT_TRUE(defaults.WriteBody(file, 9));
  EXPECT_FALSE(defaults.WriteBody(nullptr, 9));
  std::rewind(file);
  DiagramDefaults read(nullptr);
  EXPECT_FALSE(read.ReadBody(file, 10));
  EXPECT_TRUE(read.ReadBody(file, 9));
  EXPECT_EQ(read.style, Blue());
  std::fclose(file);
}

TEST_F(DiagramDefaultsTest, DestructorSavesAndOnlyThenDropsTheRegistryFont) {
  FakeRegistry registry;
  registry.strings["DefaultFont/Face"] = "Cantarell";
  registry.integers["DefaultFont/Weight"] = 700;
  registry.integers["DefaultFont/Size"] = 9;
  registry.integers["DefaultFont/Style"] = 93;
  WriteFile("KDDF", 9, DiagramStyle(), 9);
  {
    DiagramDefaults defaults(&registry);
    ASSERT_TRUE(defaults.Load(path_, 9));
    defaults.style = Blue();
    defaults.save_on_exit = true;
  }
  EXPECT_TRUE(registry.strings.empty() && registry.integers.empty());
  DiagramDefaults reloaded(nullptr);
  ASSERT_TRUE(reloaded.Load(path_, 9));
  EXPECT_EQ(reloaded.style, Blue());
  EXPECT_EQ(FilesInFolder(), 1u) << "no temporary file is left";
}

TEST_F(DiagramDefaultsTest, FailedSaveKeepsTheRegistryFont) {
  FakeRegistry registry;
  registry.strings["DefaultFont/Face"] = "Cantarell";
  {
    DiagramDefaults defaults(&registry);
    defaults.file_name = (folder_ / "gone" / "plot_defaults.db").string();
    defaults.save_on_exit = true;
  }
  EXPECT_EQ(registry.strings.size(), 1u);
}

// A user who may read the folder but not write into it: the save fails and the file stays.
TEST_F(DiagramDefaultsTest, FailedSaveKeepsTheOldFile) {
  WriteFile("KDDF", 9, DiagramStyle(), 9);
  const std::string before = Contents();
  chmod(folder_.c_str(), 0555);
  const bool loaded_and_kept_the_registry = kordal::test::AsUnprivilegedUser([this] {
    FakeRegistry registry;
    registry.strings["DefaultFont/Face"] = "Cantarell";
    {
      DiagramDefaults defaults(&registry);
      if (!defaults.Load(path_, 9)) return false;
      defaults.style = Blue();
      defaults.save_on_exit = true;
    }
    return registry.strings.size() == 1u;
  });
  chmod(folder_.c_str(), 0700);
  EXPECT_TRUE(loaded_and_kept_the_registry);
  EXPECT_EQ(Contents(), before);
  EXPECT_EQ(FilesInFolder(), 1u);
}

TEST_F(DiagramDefaultsTest, NothingIsWrittenUnlessFlaggedWithAFile) {
  FakeRegistry registry;
  registry.strings["DefaultFont/Face"] = "Cantarell";
  {
    DiagramDefaults unflagged(&registry);
    unflagged.file_name = path_;
  }
  {
    DiagramDefaults unnamed(&registry);
    unnamed.save_on_exit = true;
  }
  EXPECT_FALSE(fs::exists(path_));
  EXPECT_EQ(registry.strings.size(), 1u);
}

// A file the load refused (a later body version here) holds what this program could not take:
// the save at exit moves it aside instead of writing over it.
TEST_F(DiagramDefaultsTest, AFileThatCouldNotBeReadIsMovedAsideNotOverwritten) {
  WriteFile("KDDF", 10, DiagramStyle(), 9);
  const std::string before = Contents();
  LogCapture log;
  {
    DiagramDefaults defaults(nullptr);
    EXPECT_FALSE(defaults.Load(path_, 9));
    defaults.style = Blue();
    defaults.save_on_exit = true;
  }
  std::ifstream aside(path_ + ".unreadable", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), {}), before);
  DiagramDefaults reloaded(nullptr);
  ASSERT_TRUE(reloaded.Load(path_, 9));
  EXPECT_EQ(reloaded.style, Blue());
  EXPECT_EQ(log.LevelOf("'" + path_ + "' could not be read by this version of KordalRT: it is kept as '" + path_ +
                        ".unreadable'"),
            LOG_WARNING);
}

TEST_F(DiagramDefaultsTest, SaveWritesAFileThatLoads) {
  DiagramDefaults defaults(nullptr);
  defaults.style = Blue();
  ASSERT_TRUE(defaults.Save(path_, 9));
  const std::string bytes = Contents();
  ASSERT_GE(bytes.size(), 8u);
  EXPECT_EQ(bytes.substr(0, 8), std::string("KDDF\x09\x00\x00\x00", 8));
  EXPECT_FALSE(defaults.Save(path_, 10));
  EXPECT_FALSE(defaults.Save("", 9));
  EXPECT_EQ(Contents(), bytes);
}

}  // namespace
