// The MDF reader binding against the libtarvex.so of this build, loaded by its absolute path, and
// compared with the library called directly through its own header.
#include "project/tarvex_library.h"

#include <gtest/gtest.h>
#include <tarvex.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/build_paths.h"
#include "util/text_encoding.h"

namespace {

namespace fs = std::filesystem;
using kordal::text::Utf8ToUtf16;

std::u16string Wide(const std::string& text) { return Utf8ToUtf16(text); }
// Null becomes a marker text, because building a string from a null pointer is undefined and
// because a missing name must not compare equal to an empty one.
std::u16string Text(const char16_t* text) { return text != nullptr ? std::u16string(text) : u"<none>"; }

bool AllNull(const std::vector<void*>& entries) {
  for (void* entry : entries)
    if (entry != nullptr) return false;
  return true;
}

TEST(TarvexLibraryBinding, LoadsByAbsolutePathAndResolvesEveryEntryPoint) {
  TarvexLibrary library;
  library.Load(Wide(TARVEX_LIBRARY));
  ASSERT_NE(library.module, nullptr);
  // Names and entries are parallel lists: index i in one belongs to index i in the other. The
  // loops here and in the test of the lacking name rely on that order.
  const std::vector<const char*> names = TarvexLibrary::EntryPointNames();
  const std::vector<void*> entries = library.EntryPoints();
  // Pins the number of bound functions, so adding or dropping an entry point has to be matched
  // here.
  ASSERT_EQ(names.size(), 39u);
  ASSERT_EQ(entries.size(), names.size());
  for (size_t i = 0; i < names.size(); ++i) EXPECT_NE(entries[i], nullptr) << names[i];
  library.Unload();
}

TEST(TarvexLibraryBinding, RefusesWhatIsNotAnExistingAbsolutePath) {
  const fs::path library_path(TARVEX_LIBRARY);
  // A relative path that would name the library from its own folder must not load it.
  const fs::path here = fs::current_path();
  // The working directory belongs to the whole process. The checks in the loop are EXPECT and not
  // ASSERT, so a failure cannot leave the test before the directory is put back at the end.
  fs::current_path(library_path.parent_path());
  // The last two name an existing file from this directory, so a test for existence alone would
  // accept them; they are refused for being relative.
  const std::vector<std::string> refused = {"", "/no/such/folder/libtarvex.so", library_path.filename().string(),
                                            "./" + library_path.filename().string()};
  for (const std::string& path : refused) {
    TarvexLibrary library;
    library.Load(Wide(path));
    EXPECT_EQ(library.module, nullptr) << path;
    EXPECT_TRUE(AllNull(library.EntryPoints())) << path;
    EXPECT_EQ(library.InitDll(), nullptr) << path;
  }
  fs::current_path(here);
}

TEST(TarvexLibraryBinding, LibraryLackingOneNameLeavesOnlyThatEntryPointNone) {
  TarvexLibrary library;
  library.Load(Wide(TARVEX_LIBRARY_WITHOUT_GETDATAEX));
  ASSERT_NE(library.module, nullptr);
  const std::vector<const char*> names = TarvexLibrary::EntryPointNames();
  const std::vector<void*> entries = library.EntryPoints();
  // Compares two truth values, so it fails both when another entry point is null and when
  // TvxGetDataEx is found.
  for (size_t i = 0; i < names.size(); ++i)
    EXPECT_EQ(entries[i] == nullptr, std::string(names[i]) == "TvxGetDataEx") << names[i];
  // The missing entry point answers the library's failure value instead of being called.
  ASSERT_NE(library.InitDll(), nullptr);
  double value = 0;
  EXPECT_EQ(library.GetDataEx(0, 0, 0, &value), 0);
  library.ExitDll();
  library.Unload();
}

TEST(TarvexLibraryBinding, GivesTheValuesOfTheLibraryCalledDirectly) {
  TarvexLibrary library;
  library.Load(Wide(TARVEX_LIBRARY));
  ASSERT_NE(library.InitDll(), nullptr);
  // A second handle beside the one the binding holds. Loading a group or signal changes what later
  // calls on a handle refer to, so each side needs its own and both must be moved in step.
  TvxHandle direct = TvxInitDll();
  // signals.mf4: group "Engine" with master "t" (0, 0.01, 0.02, 0.03 s), "Speed" (1000 to 1003)
  // and "Torque"; an empty group; an unnamed group of 3 records.
  {
    const std::u16string path = Wide(std::string(TARVEX_TEST_DATA) + "/handle/signals.mf4");
    ASSERT_EQ(library.OpenMDF4(path.c_str()), 1);
    ASSERT_EQ(TvxOpenMDF4(direct, path.c_str()), 1);
    EXPECT_EQ(library.GetOpenWarning(), nullptr);
    const int groups = library.GetNGroups();
    ASSERT_GT(groups, 0);
    ASSERT_EQ(groups, TvxGetNGroups(direct));
    int compared = 0;
    bool speed_seen = false;
    for (int group = 0; group < groups; ++group) {
      // Comes before the counts below, which take no group argument and answer for the group
      // loaded last.
      ASSERT_EQ(library.LoadGroup(group), TvxLoadGroup(direct, group));
      const int signals = library.GetNSignals();
      ASSERT_EQ(signals, TvxGetNSignals(direct));
      const int64_t samples = library.GetNSamples();
      ASSERT_EQ(samples, TvxGetNSamples(direct));
      for (int signal = 0; signal < signals; ++signal) {
        // Loading the signal returns its name and also selects it for the GetData call that
        // follows.
        const std::u16string signal_name = Text(library.LoadSignal(signal));
        EXPECT_EQ(signal_name, Text(TvxLoadSignal(direct, signal)));
        // One element more than the samples, filled with -7: with 4 samples, indexes 0 to 3 are
        // written and index 4 must keep -7 on both sides. It also gives an empty group a valid
        // buffer.
        std::vector<double> bound(samples + 1, -7.0), own(samples + 1, -7.0);
        // The last index is exclusive, as the library counts it.
        const int last = static_cast<int>(samples);
        ASSERT_EQ(library.GetData(0, 0, last, bound.data()), TvxGetData(direct, 0, 0, last, own.data()));
        EXPECT_EQ(bound, own) << "group " << group << " signal " << signal;
        if (signal_name == u"Speed") {
          speed_seen = true;
          // Fixed numbers from the file, since comparing the two sides alone would also pass if
          // both read the same wrong data.
          EXPECT_EQ(std::vector<double>(bound.begin(), bound.begin() + 4),
                    std::vector<double>({1000, 1001, 1002, 1003}));
        }
        ++compared;
      }
    }
    EXPECT_GT(compared, 0);
    EXPECT_TRUE(speed_seen);
  }
  TvxExitDll(direct);
  // Has to come before Unload, after which the wrappers no longer call into the library and the
  // handle could not be closed.
  library.ExitDll();
  library.Unload();
}

// A file cut short opens with the groups it holds whole, and the binding reads what was lost.
TEST(TarvexLibraryBinding, ReadsWhatTheOpenOfADamagedFileLost) {
  const fs::path whole = fs::path(TARVEX_TEST_DATA) / "handle" / "signals.mf4";
  const fs::path cut = fs::temp_directory_path() / ("kordal_cut_" + std::to_string(::getpid()) + ".mf4");
  fs::copy_file(whole, cut, fs::copy_options::overwrite_existing);
  // One byte less is enough to make the end of the file incomplete; of the groups in the whole
  // file only the first is still offered.
  fs::resize_file(cut, fs::file_size(whole) - 1);
  TarvexLibrary library;
  library.Load(Wide(TARVEX_LIBRARY));
  ASSERT_NE(library.InitDll(), nullptr);
  // The temporary string lives until the end of this full expression, which covers the call that
  // reads its characters.
  ASSERT_EQ(library.OpenMDF4(Wide(cut.string()).c_str()), 1);
  EXPECT_EQ(library.GetNGroups(), 1);
  // A search from position 0 that must answer 0 is a prefix test, so the rest of the warning may
  // vary.
  EXPECT_EQ(Text(library.GetOpenWarning()).rfind(u"damaged file: the groups after group 1 could not be read", 0), 0u)
      << kordal::text::Utf16ToUtf8(Text(library.GetOpenWarning()));
  library.ExitDll();
  library.Unload();
  fs::remove(cut);
}

TEST(TarvexLibraryBinding, WrappersNeverCallWhatCannotBeReached) {
  // The two objects differ in what they hold: this one has no entry points at all, while the
  // unloaded one keeps old addresses that are no longer valid. A wrapper that tested only its
  // entry point for null would pass for the first and jump into unmapped code for the second.
  TarvexLibrary never_loaded;
  TarvexLibrary unloaded;
  unloaded.Load(Wide(TARVEX_LIBRARY));
  ASSERT_NE(unloaded.InitDll(), nullptr);
  unloaded.ExitDll();
  unloaded.Unload();
  unloaded.Unload();  // a second Unload does nothing
  EXPECT_EQ(unloaded.module, nullptr);
  EXPECT_FALSE(AllNull(unloaded.EntryPoints())) << "Unload keeps the entry points as they were";
  for (TarvexLibrary* library : {&never_loaded, &unloaded}) {
    double a = 0, b = 0, c = 0;
    int i = 0;
    char16_t text[256] = {};
    uint8_t bytes[8] = {};
    library->ExitDll();
    EXPECT_EQ(library->OpenMDF4(u"/x.mf4"), 0);
    EXPECT_EQ(library->GetFileTime(), 0);
    EXPECT_EQ(library->GetTimeFraction(), 0.0);
    EXPECT_EQ(library->GetNanoTimeUTC(), 0);
    EXPECT_EQ(library->GetNGroups(), 0);
    EXPECT_EQ(library->GetGroupName(0), nullptr);
    EXPECT_EQ(library->LoadGroup(0), 0);
    EXPECT_EQ(library->GetNSignals(), 0);
    EXPECT_EQ(library->GetNSamples(), 0);
    // The comparison by equality works only because kNoValue is an ordinary number; a NaN would
    // never equal itself.
    EXPECT_EQ(library->GetFirstTimestamp(), TarvexLibrary::kNoValue);
    EXPECT_EQ(library->GetLastTimestamp(), TarvexLibrary::kNoValue);
    // Index 0 would be a valid answer, so failure is -1 here, as it is for the other wrappers
    // where 0 could be a real result.
    EXPECT_EQ(library->TimeToIndex(0.5, 0), -1);
    EXPECT_EQ(library->LoadTimeSignal(), nullptr);
    EXPECT_EQ(library->LoadSignal(0), nullptr);
    EXPECT_EQ(library->GetTimeSignal(text, &i, &a, &b, &c, &i), 0);
    EXPECT_EQ(library->GetSignal(text, text, text, text, &i), 0);
    EXPECT_EQ(library->GetData(0, 0, 0, &a), 0);
    EXPECT_EQ(library->CacheData(0, 0, 0), -1);
    EXPECT_EQ(library->GetCachedValue(0, 0), TarvexLibrary::kNoValue);
    // Unlike the names, a comment is never null: the failure value is an empty string, so a caller
    // may read its first character without a check.
    ASSERT_NE(library->GetComment(0, 0), nullptr);
    EXPECT_EQ(library->GetComment(0, 0)[0], u'\0');
    EXPECT_EQ(library->GetNoOfSRBlocks(), 0);
    EXPECT_EQ(library->GetSRdt(0), TarvexLibrary::kNoValue);
    EXPECT_EQ(library->GetSRCycleCount(0), -1);
    EXPECT_EQ(library->CacheSRData(0, 0, 0, 0), 0);
    EXPECT_EQ(library->GetCachedSRValues(0, 0, &a, &b, &c), 0);
    EXPECT_EQ(library->GetMDF4File(), nullptr);
    EXPECT_EQ(library->GetSignalDetail(&i, &i, &i, &a, &a, &a, &a, &i, &i), 0);
    EXPECT_EQ(library->GetRecordSize(), -1);
    EXPECT_EQ(library->GetRecord(0, 0, bytes), 0);
    EXPECT_EQ(library->GetInvalidBytes(), -1);
    EXPECT_EQ(library->GetTimerQualityClass(), 0);
    EXPECT_EQ(library->GetVersion(), 0);
    EXPECT_EQ(library->get_tz_offset_min(), 0);
    EXPECT_EQ(library->get_dst_offset_min(), 0);
    EXPECT_EQ(library->get_time_flags(), 0);
    EXPECT_EQ(library->GetDataEx(0, 0, 0, &a), 0);
  }
  EXPECT_EQ(never_loaded.InitDll(), nullptr);
}

}  // namespace
