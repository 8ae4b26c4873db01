#include "platform/loader/library_loader.h"
#include "tests/support/unprivileged.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using kordal::loader::FindEntryPoint;
using kordal::loader::LoadLibrary;

// A library every Debian system has in its system folders.
constexpr const char* kSystemLibrary = "libm.so.6";

std::string SystemLibraryPath() {
  for (const std::string& folder : kordal::loader::SystemLibraryFolders()) {
    const fs::path path = fs::path(folder) / kSystemLibrary;
    if (fs::exists(path)) return path.string();
  }
  return {};
}

class LibraryLoaderFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kordal_loader_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    saved_ = fs::current_path();
  }
  void TearDown() override {
    fs::current_path(saved_);
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  fs::path folder_, saved_;
};

TEST(LibraryLoader, ABareNameIsFoundInTheSystemFolders) {
  const auto loaded = LoadLibrary(kSystemLibrary);
  ASSERT_NE(loaded.handle, nullptr) << loaded.detail;
  EXPECT_EQ(loaded.error, 0u);
  EXPECT_EQ(loaded.path, SystemLibraryPath());
  using Cosine = double (*)(double);
  const auto cosine = reinterpret_cast<Cosine>(FindEntryPoint(loaded.handle, "cos"));
  ASSERT_NE(cosine, nullptr);
  EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
  EXPECT_EQ(FindEntryPoint(loaded.handle, "NoSuchEntryPoint"), nullptr);
  EXPECT_EQ(FindEntryPoint(nullptr, "cos"), nullptr);
}

TEST(LibraryLoader, AHandleGivenBackLeavesOtherHandlesWorking) {
  kordal::loader::UnloadLibrary(nullptr);  // nothing to give back
  const auto kept = LoadLibrary(SystemLibraryPath());
  const auto given_back = LoadLibrary(SystemLibraryPath());
  ASSERT_NE(kept.handle, nullptr) << kept.detail;
  ASSERT_NE(given_back.handle, nullptr) << given_back.detail;
  kordal::loader::UnloadLibrary(given_back.handle);
  using Cosine = double (*)(double);
  const auto cosine = reinterpret_cast<Cosine>(FindEntryPoint(kept.handle, "cos"));
  ASSERT_NE(cosine, nullptr);
  EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
  kordal::loader::UnloadLibrary(kept.handle);
}

TEST(LibraryLoader, AMissingLibraryIsModuleNotFound) {
  for (const char* name : {"libkordal_no_such_driver.so", "/nonexistent/libkordal_no_such_driver.so", ""}) {
    const auto loaded = LoadLibrary(name);
    EXPECT_EQ(loaded.handle, nullptr) << name;
    EXPECT_EQ(loaded.error, kordal::loader::kModuleNotFound) << name;
  }
}

TEST_F(LibraryLoaderFiles, TheWorkingDirectoryIsNeverSearched) {
  const std::string original = SystemLibraryPath();
  ASSERT_FALSE(original.empty());
  fs::copy_file(original, folder_ / "libkordal_here_only.so");
  fs::current_path(folder_);
  for (const char* name : {"libkordal_here_only.so", "./libkordal_here_only.so"}) {
    const auto loaded = LoadLibrary(name);
    EXPECT_EQ(loaded.handle, nullptr) << name;
    EXPECT_EQ(loaded.error, kordal::loader::kModuleNotFound) << name;
  }
  // Named by its absolute path, the same file loads.
  const auto loaded = LoadLibrary((folder_ / "libkordal_here_only.so").string());
  EXPECT_NE(loaded.handle, nullptr) << loaded.detail;
}

TEST_F(LibraryLoaderFiles, AFileThatIsNoLibraryIsBadFormat) {
  const fs::path path = folder_ / "libkordal_text.so";
  std::ofstream(path) << "not a shared object\n";
  const auto loaded = LoadLibrary(path.string());
  EXPECT_EQ(loaded.handle, nullptr);
  EXPECT_EQ(loaded.error, kordal::loader::kBadExeFormat);
  EXPECT_FALSE(loaded.detail.empty());
  // A folder is no library either.
  EXPECT_EQ(LoadLibrary(folder_.string()).error, kordal::loader::kBadExeFormat);
}

// A file the user may not read, in a folder the user may enter.
TEST_F(LibraryLoaderFiles, AnUnreadableFileIsAccessDenied) {
  const fs::path path = folder_ / "libkordal_locked.so";
  std::ofstream(path) << "x";
  fs::permissions(path, fs::perms::none);
  fs::permissions(folder_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  EXPECT_TRUE(kordal::test::AsUnprivilegedUser(
      [&] { return LoadLibrary(path.string()).error == kordal::loader::kAccessDenied; }));
}

}  // namespace
