/*
 * Loads real shared libraries into the analysis type registry and checks what the host and the
 * plug-ins each end up holding. A library is opened, its optional entry points are looked up and
 * passed to its registration function in a table, and its types are then numbered after the 210
 * built-in ones. The tests compare the registry, the log and the plug-in's own record of what it
 * received. The first fixture covers loading by path or from a folder; the second covers the
 * startup folder with its rules on ownership and write permission. Registrations build on one
 * another, so load order decides the expected numbers.
 */
#include "analysis/plugin_loader.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "analysis/analysis_types.h"
#include "tests/support/registry_fixture.h"
#include "tests/support/build_paths.h"
#include "tests/support/unprivileged.h"

namespace {

namespace fs = std::filesystem;

// Reaches the test plug-in's inspection exports through the handle the loader opened.
class LoadedPlugin {
 public:
  // RTLD_NOLOAD yields a handle only if the library is already in the process, so looking at a
  // plug-in never loads it and loaded() shows whether the loader did.
  explicit LoadedPlugin(const std::string& path) : handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD)) {}
  ~LoadedPlugin() {
    if (handle_) dlclose(handle_);  // drops only this extra reference
  }
  bool loaded() const { return handle_ != nullptr; }
  PluginFunction Export(const char* name) const { return reinterpret_cast<PluginFunction>(dlsym(handle_, name)); }
  // Check loaded() first: the lookup needs a real handle, and the result is called without a null
  // test. Result has to match the export's return type, because the cast hides any mismatch.
  template <typename Result>
  Result Call(const char* name) const {
    return reinterpret_cast<Result (*)()>(dlsym(handle_, name))();
  }
  // Reads the plug-in's own array, where each id starts at -1, so real numbers here show that the
  // host wrote them back. n must not exceed the number of types the library was built with.
  std::vector<int32_t> Ids(int n) const {
    const auto* types = Call<const AnalysisTypeDefinition*>("TestPluginTypes");
    std::vector<int32_t> ids;
    for (int i = 0; i < n; ++i) ids.push_back(types[i].id);
    return ids;
  }

 private:
  void* handle_;
};

class PluginLoaderTest : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    // Puts the built-in types in place first, so the first plug-in type gets number 210.
    Initialise_Analysis_Types();
  }
};

}  // namespace

TEST_F(PluginLoaderTest, TwoPluginsRegisterTheirTypesInLoadOrder) {
  ASSERT_EQ(Load_Analysis_Plugin(KORDAL_TEST_PLUGIN_THREE), PluginLoadResult::Registered);
  ASSERT_EQ(Load_Analysis_Plugin(KORDAL_TEST_PLUGIN_TWO), PluginLoadResult::Registered);
  const LoadedPlugin three(KORDAL_TEST_PLUGIN_THREE), two(KORDAL_TEST_PLUGIN_TWO);
  ASSERT_TRUE(three.loaded());
  ASSERT_TRUE(two.loaded());

  // Three types take 210 to 212, so the next library starts at 213.
  EXPECT_EQ(three.Ids(3), (std::vector<int32_t>{210, 211, 212}));
  EXPECT_EQ(two.Ids(2), (std::vector<int32_t>{213, 214}));
  EXPECT_EQ(Number_Of_Plugin_Analysis_Types(), 5u);
  EXPECT_EQ(Find_Analysis_Type("THREE_TYPE_2"), 212u);
  EXPECT_EQ(Find_Analysis_Type("TWO_TYPE_0"), 213u);
  EXPECT_STREQ(Get_Analysis_Type_Short_Name(214), "TWO1_");
  // Both libraries export functions with the same names. Looking each one up through its own
  // handle shows that the registry kept the right library's function.
  EXPECT_EQ(Get_Analysis_Type_Calculate_Function(210), three.Export("TestCalculate"));
  EXPECT_EQ(Get_Analysis_Type_Initialise_Function(213), two.Export("TestInitialise"));
  EXPECT_EQ(Get_Analysis_Type_Complete_Function(214), two.Export("TestComplete"));

  const RegisteredPlugin* first = Get_Plugin_List();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(first->next, nullptr);
  EXPECT_STREQ(first->name, "THREE");
  // The registry and the plug-in get the bare file name, while the notice at the end carries the
  // full path.
  EXPECT_STREQ(first->file_name, "libkordal_test_plugin_three.so");
  EXPECT_STREQ(first->next->file_name, "libkordal_test_plugin_two.so");
  EXPECT_STREQ(three.Call<const char*>("TestPluginReceivedFileName"), "libkordal_test_plugin_three.so");
  EXPECT_TRUE(Reported(LOG_NOTICE, "Test plugin THREE registering 3 types\n"));  // through the table's logmessage
  EXPECT_TRUE(Reported(LOG_NOTICE, std::string("Registered ") + KORDAL_TEST_PLUGIN_TWO + " as plugin DLL\n"));
}

TEST_F(PluginLoaderTest, EntryPointTableHoldsTheExportsThenTheHostLog) {
  ASSERT_EQ(Load_Analysis_Plugin(KORDAL_TEST_PLUGIN_THREE), PluginLoadResult::Registered);
  ASSERT_EQ(Load_Analysis_Plugin(KORDAL_TEST_PLUGIN_TWO), PluginLoadResult::Registered);
  const LoadedPlugin three(KORDAL_TEST_PLUGIN_THREE), two(KORDAL_TEST_PLUGIN_TWO);
  // The order of these names is the order of the table's slots, with the host's log function after
  // the last of them.
  const char* exports[] = {"InitialisePluginChannels", "CompletePluginChannels", "ReturnPluginAnalysis",
                           "SavePluginConfig",         "LoadPluginConfig",       "CalculateVolume",
                           "ValidateAnalysisRequests"};
  const auto* received = three.Call<const PluginFunction*>("TestPluginReceivedTable");
  const RegisteredPlugin* kept = Get_Plugin_List();
  for (std::size_t slot = 0; slot < kPluginExports; ++slot) {
    SCOPED_TRACE(exports[slot]);
    // Without this check a missing export would be null on both sides and the comparisons below
    // would still pass.
    ASSERT_NE(three.Export(exports[slot]), nullptr);
    EXPECT_EQ(received[slot], three.Export(exports[slot]));
    EXPECT_EQ(kept->entry_points[slot], three.Export(exports[slot]));
  }
  EXPECT_EQ(received[kPluginLogSlot], reinterpret_cast<PluginFunction>(&logmessage));

  // The second plug-in exports only the volume and request hooks.
  const RegisteredPlugin* partial = kept->next;
  // An export the library lacks leaves its slot null without moving the others, so the last two
  // hooks keep their places.
  for (std::size_t slot = 0; slot < kPluginCalculateVolumeSlot; ++slot) EXPECT_EQ(partial->entry_points[slot], nullptr);
  EXPECT_EQ(partial->entry_points[kPluginCalculateVolumeSlot], two.Export("CalculateVolume"));
  EXPECT_EQ(partial->entry_points[kPluginValidateRequestsSlot], two.Export("ValidateAnalysisRequests"));
}

TEST_F(PluginLoaderTest, HostCallsReachTheLoadedPlugins) {
  ASSERT_EQ(Load_Analysis_Plugin(KORDAL_TEST_PLUGIN_THREE), PluginLoadResult::Registered);
  ASSERT_EQ(Load_Analysis_Plugin(KORDAL_TEST_PLUGIN_TWO), PluginLoadResult::Registered);
  const LoadedPlugin three(KORDAL_TEST_PLUGIN_THREE), two(KORDAL_TEST_PLUGIN_TWO);
  // The counters live in the libraries and no export resets them, so the test compares the change
  // and not the total.
  const int three_before = three.Call<int>("TestPluginValidateCalls");
  const int two_before = two.Call<int>("TestPluginValidateCalls");
  EXPECT_TRUE(Validate_Plugin_Analysis_Requests(nullptr, nullptr));
  EXPECT_EQ(three.Call<int>("TestPluginValidateCalls"), three_before + 1);
  EXPECT_EQ(two.Call<int>("TestPluginValidateCalls"), two_before + 1);

  float volume[1] = {0};
  float* table = volume;
  // The first plug-in declines every channel and the second fills only channel 7. For channel 7
  // the host therefore has to go on asking after a refusal, and the 42 shows that the second
  // plug-in wrote through the pointer.
  EXPECT_FALSE(Calculate_Plugin_Volume(nullptr, 3, &table));  // both decline
  EXPECT_TRUE(Calculate_Plugin_Volume(nullptr, 7, &table));   // the second fills channel 7
  EXPECT_EQ(volume[0], 42.0f);
}

TEST_F(PluginLoaderTest, RefusedOrBrokenPluginsRegisterNothing) {
  // After the host refuses its interface, this plug-in returns 0x100, which is nonzero but has a
  // low byte of 0. It counts as not registered only if the host looks at that byte alone.
  EXPECT_EQ(Load_Analysis_Plugin(KORDAL_TEST_PLUGIN_OLD), PluginLoadResult::NotRegistered);
  EXPECT_TRUE(Reported(LOG_WARNING, "Plugin incompatible with this version of Kordal\n"));
  EXPECT_TRUE(Reported(LOG_WARNING, std::string("Failed to register plugin DLL (") + KORDAL_TEST_PLUGIN_OLD + ")\n"));

  EXPECT_EQ(Load_Analysis_Plugin(KORDAL_TEST_PLUGIN_UNREGISTERED), PluginLoadResult::NotRegistered);
  EXPECT_TRUE(
      Reported(LOG_WARNING, std::string("Failed to register plugin DLL (") + KORDAL_TEST_PLUGIN_UNREGISTERED + ")\n"));

  // Built as a full path beside an existing library, so the result reflects the missing file and
  // not the rule against relative paths.
  const std::string missing = fs::path(KORDAL_TEST_PLUGIN_TWO).parent_path() / "libno_such_plugin.so";
  EXPECT_EQ(Load_Analysis_Plugin(missing), PluginLoadResult::NotLoaded);
  EXPECT_TRUE(Reported(LOG_WARNING, "Failed to load plugin DLL (" + missing + ")\n"));

  EXPECT_EQ(Number_Of_Analysis_Types(), 210u);
  EXPECT_EQ(Get_Plugin_List(), nullptr);
}

// Only regular files are opened: a FIFO would hold the loader until something writes to it.
TEST_F(PluginLoaderTest, OnlyRegularFilesAreOpened) {
  // The process id keeps test programs running at the same time apart, and the removal clears
  // anything left under a reused id.
  const fs::path folder = fs::temp_directory_path() / ("kordal_plugin_kinds_" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder / "folder.so");
  const std::string fifo = folder / "fifo.so";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, (folder / "folder.so").string()}) {
    SCOPED_TRACE(path);
    // Runs on another thread so that a loader stuck on opening the FIFO shows up as a timeout. The
    // waiting open has to be released even then, since the future's destructor waits for the task
    // to finish.
    auto load = std::async(std::launch::async, [&path] { return Load_Analysis_Plugin(path); });
    if (load.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
      ADD_FAILURE() << "the loader waits on the file";
      const int release = open(fifo.c_str(), O_WRONLY);  // lets the waiting open see an empty file
      if (release >= 0) close(release);
    }
    EXPECT_EQ(load.get(), PluginLoadResult::NotLoaded);
    EXPECT_TRUE(Reported(LOG_WARNING, "Failed to load plugin DLL (" + path + ")\n"));
  }
  EXPECT_EQ(Number_Of_Analysis_Types(), 210u);
  fs::remove_all(folder);
}

TEST_F(PluginLoaderTest, RelativePathsAreNeverOpened) {
  const fs::path folder = fs::path(KORDAL_TEST_PLUGIN_TWO).parent_path();
  const fs::path saved = fs::current_path();
  // The working directory belongs to the whole process. The checks up to the line that restores it
  // do not end the test on failure, so the old directory comes back either way.
  fs::current_path(folder);  // where a relative name would find the library
  const std::string name = fs::path(KORDAL_TEST_PLUGIN_TWO).filename().string();
  // The first three spellings all lead to a real library from here, so only the form of the path
  // can be the reason for refusing them. The empty path counts as relative too.
  for (const std::string& path : {name, "./" + name, "../" + folder.filename().string() + "/" + name, std::string()}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(Load_Analysis_Plugin(path), PluginLoadResult::PathNotAbsolute);
    EXPECT_TRUE(Reported(LOG_WARNING, "Plugin path is not absolute (" + path + ")\n"));
  }
  EXPECT_EQ(Load_Analysis_Plugins("."), 0u);
  fs::current_path(saved);
  EXPECT_EQ(Number_Of_Analysis_Types(), 210u);
  EXPECT_EQ(Get_Plugin_List(), nullptr);
}

TEST_F(PluginLoaderTest, PluginsAreNotRegisteredWhileAnAnalysisRuns) {
  {
    // The guard blocks registration until the end of this block. The same library then loads
    // normally, so the refused attempt leaves nothing behind that prevents a later one.
    AnalysisRunGuard running;
    EXPECT_EQ(Load_Analysis_Plugin(KORDAL_TEST_PLUGIN_TWO), PluginLoadResult::NotRegistered);
    EXPECT_TRUE(Reported(LOG_WARNING, "Cannot register analysis types while an analysis is running\n"));
    EXPECT_EQ(Number_Of_Analysis_Types(), 210u);
  }
  EXPECT_EQ(Load_Analysis_Plugin(KORDAL_TEST_PLUGIN_TWO), PluginLoadResult::Registered);
  EXPECT_EQ(Number_Of_Analysis_Types(), 212u);
}

TEST_F(PluginLoaderTest, FolderIsLoadedInNameOrder) {
  const fs::path folder = fs::temp_directory_path() / ("kordal_plugins_" + std::to_string(getpid()));
  fs::remove_all(folder);
  // Creates the plug-in folder along with a directory whose name ends like a library. That
  // directory and the .txt copy must both be passed over.
  fs::create_directories(folder / "c_folder.so");
  fs::copy_file(KORDAL_TEST_PLUGIN_TWO, folder / "a_two.so");
  fs::copy_file(KORDAL_TEST_PLUGIN_THREE, folder / "b_three.so");
  fs::copy_file(KORDAL_TEST_PLUGIN_THREE, folder / "d_three.so.txt");

  EXPECT_EQ(Load_Analysis_Plugins(folder.string()), 2u);
  // a_two.so comes first and takes 210 and 211, so b_three.so starts at 212.
  EXPECT_EQ(Find_Analysis_Type("TWO_TYPE_0"), 210u);
  EXPECT_EQ(Find_Analysis_Type("THREE_TYPE_0"), 212u);
  ASSERT_NE(Get_Plugin_List(), nullptr);
  EXPECT_STREQ(Get_Plugin_List()->file_name, "a_two.so");
  EXPECT_STREQ(Get_Plugin_List()->next->file_name, "b_three.so");
  EXPECT_EQ(Get_Plugin_List()->next->next, nullptr);

  EXPECT_EQ(Load_Analysis_Plugins((folder / "missing").string()), 0u);
  fs::remove_all(folder);
}

// Uses no fixture because the path comes from the running program's location and not from the
// registry.
TEST(PluginFolder, DefaultFolderIsBesideTheProgram) {
  const std::string folder = Default_Plugin_Folder();
  EXPECT_EQ(fs::path(folder).filename(), "Plugins");
  EXPECT_EQ(fs::path(folder).parent_path(), fs::read_symlink("/proc/self/exe").parent_path());
}

namespace {

// Gives each test its own plug-in folder with known permissions, because startup loading judges a
// file by who may write to it. Tests add libraries before loading and look at the log and registry
// afterwards.
class StartupPluginTest : public PluginLoaderTest {
 protected:
  void SetUp() override {
    PluginLoaderTest::SetUp();
    folder_ = fs::temp_directory_path() / ("kordal_startup_plugins_" + std::to_string(getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    // Set explicitly because the mode of a new folder depends on the umask: with 002 it would be
    // writable by its group, and the loader would refuse everything in it.
    fs::permissions(folder_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  }
  void TearDown() override {
    fs::remove_all(folder_);
    PluginLoaderTest::TearDown();
  }
  // A copied file takes over the mode of its source, so the permissions are set again to keep the
  // build tree's modes from deciding the outcome. The returned path is the one to give to
  // LoadedPlugin.
  std::string Add(const char* library, const std::string& name) {
    fs::copy_file(library, folder_ / name);
    fs::permissions(folder_ / name, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    return (folder_ / name).string();
  }
  // The texts reported from the first that begins with `first`, in order.
  std::vector<std::string> ReportsFrom(const std::string& first) const {
    std::vector<std::string> texts;
    for (const auto& [level, text] : entries_)
      if (!texts.empty() || text.rfind(first, 0) == 0) texts.push_back(text);
    return texts;
  }

  fs::path folder_;
};

}  // namespace

TEST_F(StartupPluginTest, NoFolderLoadsNothing) {
  // Names a subfolder that was never created; a missing folder counts as zero plug-ins.
  EXPECT_EQ(Load_Startup_Plugins((folder_ / "Plugins").string()), 0u);
  EXPECT_TRUE(ReportsFrom("Found DLL").empty());
  EXPECT_EQ(Number_Of_Analysis_Types(), 210u);
}

TEST_F(StartupPluginTest, OnlyRegisterGetsNullSlotsAndTheHostLog) {
  const std::string path = Add(KORDAL_TEST_PLUGIN_ONLY_REGISTER, "only.so");
  EXPECT_EQ(Load_Startup_Plugins(folder_.string()), 1u);
  const LoadedPlugin plugin(path);
  ASSERT_TRUE(plugin.loaded());
  const PluginFunction* table = plugin.Call<const PluginFunction*>("TestPluginReceivedTable");
  // The optional entry points really are optional: with every one of them absent the library still
  // registers and is counted.
  for (std::size_t slot = 0; slot < kPluginExports; ++slot) EXPECT_EQ(table[slot], nullptr) << slot;
  EXPECT_EQ(table[kPluginLogSlot], reinterpret_cast<PluginFunction>(&logmessage));
  EXPECT_STREQ(plugin.Call<const char*>("TestPluginReceivedFileName"), "only.so");
}

TEST_F(StartupPluginTest, LibraryWithoutRegistrationStaysLoadedAndAddsNothing) {
  const std::string path = Add(KORDAL_TEST_PLUGIN_UNREGISTERED, "none.so");
  EXPECT_EQ(Load_Startup_Plugins(folder_.string()), 0u);
  // The return value counts registrations, not opened libraries, so it is 0 here although the
  // library stays in the process.
  EXPECT_TRUE(LoadedPlugin(path).loaded());
  EXPECT_TRUE(Reported(LOG_WARNING, "RegisterAnalysisChannels: Failed\n"));
  EXPECT_EQ(Number_Of_Analysis_Types(), 210u);
  EXPECT_EQ(Get_Plugin_List(), nullptr);
}

TEST_F(StartupPluginTest, TypesAreNumberedInListingOrderAndCapitalsLoad) {
  Add(KORDAL_TEST_PLUGIN_TWO, "X.SO");
  Add(KORDAL_TEST_PLUGIN_THREE, "three.so");
  Add(KORDAL_TEST_PLUGIN_THREE, ".hidden.so");
  Add(KORDAL_TEST_PLUGIN_THREE, "three.so.txt");
  fs::create_directories(folder_ / "folder.so");
  std::vector<std::string> listed;
  // Directory order is unspecified, so the test lists the folder itself and expects the loader to
  // meet the files in the same order. Loading by folder name, tested further up, sorts by name
  // instead.
  for (const auto& entry : fs::directory_iterator(folder_)) {
    const std::string name = entry.path().filename().string();
    if (name == "X.SO" || name == "three.so") listed.push_back(name);
  }
  ASSERT_EQ(listed.size(), 2u);

  EXPECT_EQ(Load_Startup_Plugins(folder_.string()), 2u);
  EXPECT_EQ(Number_Of_Analysis_Types(), 215u);
  const bool two_first = listed[0] == "X.SO";
  // If X.SO is listed first, its two types take 210 and 211 and the other library starts at 212.
  // The other way round, three types take 210 to 212 and X.SO starts at 213.
  EXPECT_EQ(Find_Analysis_Type("TWO_TYPE_0"), two_first ? 210u : 213u);
  EXPECT_EQ(Find_Analysis_Type("THREE_TYPE_0"), two_first ? 212u : 210u);
  ASSERT_NE(Get_Plugin_List(), nullptr);
  EXPECT_EQ(Get_Plugin_List()->file_name, listed[0]);
  EXPECT_FALSE(Reported(LOG_NOTICE, "Found DLL in plugin directory: .hidden.so\n"));
  EXPECT_FALSE(Reported(LOG_NOTICE, "Found DLL in plugin directory: folder.so\n"));
}

TEST_F(StartupPluginTest, LogLinesInOrder) {
  Add(KORDAL_TEST_PLUGIN_TWO, "two.so");
  ASSERT_EQ(Load_Startup_Plugins(folder_.string()), 1u);
  // The five Failed lines are normal for a library that exports only two of the optional hooks,
  // and they do not stop registration. The plug-in's own line falls between the last lookup and
  // the final count because it logs while registering.
  const std::vector<std::string> expected = {
      "Found DLL in plugin directory: two.so\n",
      "InitialisePluginChannels: Failed\n",
      "CompletePluginChannels: Failed\n",
      "ReturnPluginAnalysis: Failed\n",
      "SavePluginConfig: Failed\n",
      "LoadPluginConfig: Failed\n",
      "CalculateVolume: OK\n",
      "ValidateAnalysisRequests: OK\n",
      "logmessage: OK\n",
      "RegisterAnalysisChannels: OK\n",
      "Test plugin TWO registering 2 types\n",
      "Registered plugin OK - there are now (212 vs 210 analysis channels)\n",
  };
  EXPECT_EQ(ReportsFrom("Found DLL"), expected);
}

TEST_F(StartupPluginTest, WritableByOthersIsRefused) {
  const std::string path = Add(KORDAL_TEST_PLUGIN_TWO, "two.so");
  fs::permissions(path, fs::perms::others_write, fs::perm_options::add);
  EXPECT_EQ(Load_Startup_Plugins(folder_.string()), 0u);
  EXPECT_TRUE(Reported(LOG_WARNING, "Plugin path " + path + " may be written by other users and is not loaded\n"));
  // The refusal comes before the library is opened, so none of its code has run in this process.
  EXPECT_FALSE(LoadedPlugin(path).loaded());

  // The file is put right before the folder is opened up, so the second refusal can only come from
  // the folder. Write access for the group is enough to cause it.
  fs::permissions(path, fs::perms::others_write, fs::perm_options::remove);
  fs::permissions(folder_, fs::perms::group_write, fs::perm_options::add);
  EXPECT_EQ(Load_Startup_Plugins(folder_.string()), 0u);
  EXPECT_TRUE(
      Reported(LOG_WARNING, "Plugin path " + folder_.string() + " may be written by other users and is not loaded\n"));
  EXPECT_EQ(Number_Of_Analysis_Types(), 210u);
}

// A plug-in written by another user (the unprivileged user, in a child: the tests run as
// root) is refused; that user's own program loads it. Run by a user who cannot act as
// another, the test fails: it has no other user's file to offer.
TEST_F(StartupPluginTest, AnotherUsersPluginIsRefusedAndItsOwnerLoadsIt) {
  const fs::path staging = folder_.string() + "_staging";
  fs::create_directories(staging);
  // Open to everyone so that the other user can create a file here. The plug-in folder itself
  // never gets such access, as that alone would have it refused.
  fs::permissions(staging, fs::perms::all);
  fs::copy_file(KORDAL_TEST_PLUGIN_TWO, staging / "original.so");
  fs::permissions(staging / "original.so", fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
  // The copy is made as the other user because a new file belongs to whoever creates it. The error
  // code overload turns a failed copy into a false result instead of an exception.
  const bool copied = kordal::test::AsUnprivilegedUser([&] {
    std::error_code error;
    return fs::copy_file(staging / "original.so", staging / "two.so", error);
  });
  ASSERT_TRUE(copied) << "the unprivileged user could not write the plug-in";
  const std::string path = (folder_ / "two.so").string();
  // A rename keeps the file's owner, whereas copying it here would make it belong to the user
  // running the test.
  fs::rename(staging / "two.so", path);
  fs::remove_all(staging);
  // Lets the other user list and enter the folder without being able to write to it. The folder
  // still belongs to the test's user, so the load below also shows that its owner need not be the
  // one loading.
  fs::permissions(folder_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  ASSERT_NE(info.st_uid, geteuid()) << "only root can give the plug-in to another user";

  // The child's registration and loaded library stay in the child, so the checks that follow start
  // from an untouched registry in this process.
  EXPECT_TRUE(kordal::test::AsUnprivilegedUser([&] { return Load_Startup_Plugins(folder_.string()) == 1u; }))
      << "its owner's program did not load it";
  EXPECT_EQ(Load_Startup_Plugins(folder_.string()), 0u);
  EXPECT_TRUE(Reported(LOG_WARNING, "Plugin path " + path + " is owned by another user and is not loaded\n"));
  EXPECT_FALSE(LoadedPlugin(path).loaded());
}
