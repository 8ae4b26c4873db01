// The options dialog's content without a window: what the grid shows for a stored
// configuration, what Reset puts in, what OK stores, and the registry values as they are read
// and written.
#include "app/commands/options_model.h"

#include <gtest/gtest.h>
#include <wx/fileconf.h>

#include <functional>
#include <string>
#include <vector>

#include "app/shared/app_options.h"
#include "app/commands/options_dialog.h"

namespace {

using namespace kordal::app;

// An in-memory registry (no file behind it).
struct Registry {
  // Every Registry starts with no entries and belongs to the test that makes it, so no test sees
  // values that another one stored.
  wxFileConfig config{wxEmptyString, wxEmptyString, wxEmptyString, wxEmptyString, 0};
};

// Takes the entries through both steps, ReadStoredOptionValues and then GridValuesFromStored, so a
// wrong field can come from the reading or from the rules applied afterwards. With options left
// null the grid is built without a record.
OptionsGridValues Shown(const std::vector<std::pair<const char*, const char*>>& entries,
                        const AppOptions* options = nullptr) {
  Registry r;
  // Numbers are written as text too, because wxFileConfig keeps text and converts it on reading.
  // That lets a row store "wide" under a numeric key and check what becomes of it.
  for (const auto& [key, value] : entries) r.config.Write(key, wxString(value));
  return GridValuesFromStored(ReadStoredOptionValues(r.config), options);
}

// With no entry at all each stored field still needs a usable value: the numbered choices show 1,
// the language shows English, and both update checks stay off until something is stored for them.
TEST(OptionsModel, AnEmptyConfigurationShowsTheDefaults) {
  const OptionsGridValues v = Shown({});
  EXPECT_EQ(v.interfaceKind, 1);
  EXPECT_EQ(v.language, kLanguageEnglish);
  EXPECT_EQ(v.crashDumps, 1);
  EXPECT_FALSE(v.checkForUpdates);
  EXPECT_FALSE(v.checkForNIUpdates);
  EXPECT_EQ(v.uploadCrashReports, 1);
  EXPECT_FALSE(v.cDAQSupport);
  EXPECT_EQ(v.newGUI, 1);
  EXPECT_DOUBLE_EQ(v.clipboardWidth, 79.8);
  EXPECT_DOUBLE_EQ(v.clipboardHeight, 56.24);
}

// One stored value and the field it shows in.
struct StoredCase {
  const char* key;
  const char* stored;
  // Returning double lets one table serve int, bool and double fields: true arrives as 1, and the
  // small integers convert exactly.
  std::function<double(const OptionsGridValues&)> field;
  double shown;
};

// The fixture holds no state and just carries the parameter; each row gets a fresh Registry inside
// Shown.
class StoredValue : public ::testing::TestWithParam<StoredCase> {};

// One key is set for a row and the others are missing, so the result cannot depend on a
// neighbouring entry.
TEST_P(StoredValue, ShowsTheRuleOfItsRow) {
  const StoredCase& c = GetParam();
  EXPECT_DOUBLE_EQ(c.field(Shown({{c.key, c.stored}})), c.shown) << c.key << " = " << c.stored;
}

// These readers each pick one field for the table below. Key and reader are paired by hand in a
// row, so a new key needs its own reader here.
double Interface(const OptionsGridValues& v) { return v.interfaceKind; }
double Language(const OptionsGridValues& v) { return v.language; }
double CrashDumps(const OptionsGridValues& v) { return v.crashDumps; }
double Upload(const OptionsGridValues& v) { return v.uploadCrashReports; }
double NewGUI(const OptionsGridValues& v) { return v.newGUI; }
double CDAQ(const OptionsGridValues& v) { return v.cDAQSupport; }
double Updates(const OptionsGridValues& v) { return v.checkForUpdates; }
double NIUpdates(const OptionsGridValues& v) { return v.checkForNIUpdates; }
double Width(const OptionsGridValues& v) { return v.clipboardWidth; }
double Height(const OptionsGridValues& v) { return v.clipboardHeight; }

// Language codes match by exact case, so "DE" falls to English. CrashDumps and UploadCrashReports
// keep 0 and 2 but turn 3 and -1 into 1; Interface and NewGUI keep 2 but turn 0 and 5 into 1. For
// cDAQ a stored 2 is off, while for CheckForUpdates 2 and -1 are on. A clipboard size of 0.0999 is
// refused and 0.1 kept; 10000.0002 becomes 10000, while 10001 falls back to the default.
INSTANTIATE_TEST_SUITE_P(
    Rules, StoredValue,
    ::testing::Values(
        StoredCase{"Language", "de", Language, kLanguageGerman},
        StoredCase{"Language", "es", Language, kLanguageSpanish},
        StoredCase{"Language", "it", Language, kLanguageItalian},
        StoredCase{"Language", "fr", Language, kLanguageEnglish},
        StoredCase{"Language", "DE", Language, kLanguageEnglish},
        StoredCase{"Language", "", Language, kLanguageEnglish}, StoredCase{"CrashDumps", "0", CrashDumps, 0},
        StoredCase{"CrashDumps", "2", CrashDumps, 2}, StoredCase{"CrashDumps", "3", CrashDumps, 1},
        StoredCase{"CrashDumps", "-1", CrashDumps, 1}, StoredCase{"CrashDumps", "x", CrashDumps, 1},
        StoredCase{"UploadCrashReports", "0", Upload, 0}, StoredCase{"UploadCrashReports", "2", Upload, 2},
        StoredCase{"UploadCrashReports", "3", Upload, 1}, StoredCase{"UploadCrashReports", "-1", Upload, 1},
        StoredCase{"Interface", "2", Interface, 2}, StoredCase{"Interface", "0", Interface, 1},
        StoredCase{"Interface", "5", Interface, 1}, StoredCase{"NewGUI", "2", NewGUI, 2},
        StoredCase{"NewGUI", "0", NewGUI, 1}, StoredCase{"NewGUI", "5", NewGUI, 1}, StoredCase{"cDAQ", "1", CDAQ, 1},
        StoredCase{"cDAQ", "2", CDAQ, 0}, StoredCase{"cDAQ", "0", CDAQ, 0},
        StoredCase{"CheckForUpdates", "2", Updates, 1}, StoredCase{"CheckForUpdates", "0", Updates, 0},
        StoredCase{"CheckForUpdates", "-1", Updates, 1}, StoredCase{"CheckForNIUpdates", "1", NIUpdates, 1},
        StoredCase{"CheckForNIUpdates", "0", NIUpdates, 0}, StoredCase{"ClipboardWidth", "0.05", Width, 79.8},
        StoredCase{"ClipboardWidth", "0.0999", Width, 79.8}, StoredCase{"ClipboardWidth", "10001", Width, 79.8},
        StoredCase{"ClipboardWidth", "10000.0002", Width, 10000}, StoredCase{"ClipboardWidth", "0.1", Width, 0.1},
        StoredCase{"ClipboardWidth", "10000", Width, 10000}, StoredCase{"ClipboardWidth", "120.5", Width, 120.5},
        StoredCase{"ClipboardWidth", "wide", Width, 79.8}, StoredCase{"ClipboardHeight", "0.05", Height, 56.24},
        StoredCase{"ClipboardHeight", "10001", Height, 56.24}, StoredCase{"ClipboardHeight", "0.1", Height, 0.1},
        StoredCase{"ClipboardHeight", "10000", Height, 10000}));

// Neighbouring floats near 10000 lie about 0.001 apart, so an excess of 0.00005 vanishes in the
// conversion and the value passes as the limit itself.
TEST(OptionsModel, ClipboardSizesAreJudgedInSinglePrecision) {
  // 10000.00005 is the float 10000 and stays as that; 0.09991 lies above 0.0999 as a float.
  EXPECT_DOUBLE_EQ(ClipboardSizeOrDefault(10000.00005, 1), 10000);
  // An accepted size keeps its double precision: the float nearest to 0.09991 would differ from it
  // by far more than EXPECT_DOUBLE_EQ tolerates.
  EXPECT_DOUBLE_EQ(ClipboardSizeOrDefault(0.09991, 1), 0.09991);
  // A missing entry arrives as nullopt and yields the second argument, the fallback. 7 is a number
  // that clamping to either end of the range could not give, so it proves the fallback was taken.
  EXPECT_DOUBLE_EQ(ClipboardSizeOrDefault(std::nullopt, 7), 7);
  // A size beyond the range of a float is refused like 10001, not cut down to 10000.
  EXPECT_DOUBLE_EQ(ClipboardSizeOrDefault(1e300, 7), 7);
  EXPECT_DOUBLE_EQ(ClipboardSizeOrDefault(-5, 7), 7);
}

TEST(OptionsModel, TheRecordsOptionsAreShownAsTheyStand) {
  AppOptions options;
  options.headless = true;
  options.analyseLoadedData = false;
  options.reloadDataAtStart = true;
  // The address is set through a setter and read through RemoteAddress(), unlike the plain members
  // around it.
  options.SetRemoteAddress("10.1.2.3");
  options.remotePort = 4000;
  options.antiAliasing = true;
  options.showFrameRate = true;
  // The numbers differ from what Reset puts into the same rows, 250 against 10 here and 4000
  // against 22221 for the port, so a grid filled with those values would fail.
  options.minimumDisplayUpdate = 250;
  options.acquisitionInformation = 32;
  options.renderingEngine = 3;
  // Nothing is stored in this registry, so it cannot be the source of the values checked below.
  const OptionsGridValues v = Shown({}, &options);
  EXPECT_TRUE(v.headless);
  EXPECT_FALSE(v.analyseLoadedData);
  EXPECT_TRUE(v.reloadDataAtStart);
  EXPECT_EQ(v.remoteAddress, "10.1.2.3");
  EXPECT_EQ(v.remotePort, 4000);
  EXPECT_TRUE(v.antiAliasing);
  EXPECT_TRUE(v.showFrameRate);
  EXPECT_EQ(v.minimumDisplayUpdate, 250);
  EXPECT_EQ(v.acquisitionInformation, 32);
  EXPECT_EQ(v.renderingEngine, 3);
}

TEST(OptionsModel, ResetKeepsNIUpdatesDiagramStyleAndRendering) {
  // The seventeen fields that Reset changes all start at something other than their expected
  // value, so one that it skipped would show in the comparison. The three that it keeps start at
  // values that must survive.
  OptionsGridValues v;
  v.interfaceKind = 2;
  v.language = kLanguageItalian;
  v.crashDumps = 2;
  // An empty configuration shows this as false, yet Reset must turn it on: the values Reset puts
  // in and the fallbacks for missing entries are two separate sets.
  v.checkForUpdates = false;
  v.checkForNIUpdates = true;
  v.uploadCrashReports = 0;
  v.headless = true;
  v.analyseLoadedData = false;
  v.reloadDataAtStart = true;
  v.cDAQSupport = true;
  v.remoteAddress = "192.0.2.1";
  v.remotePort = 1;
  v.antiAliasing = true;
  v.showFrameRate = true;
  v.minimumDisplayUpdate = 500;
  v.acquisitionInformation = 7;
  v.newGUI = 2;
  v.renderingEngine = 2;
  v.clipboardWidth = 5;
  v.clipboardHeight = 6;
  ResetGridValues(&v);
  // The twenty values go by position, in the order of the assignments above, so a member inserted
  // or moved in OptionsGridValues has to be followed here. The fifth value, true, is the NI update
  // check that is kept, and the two 2s before the clipboard sizes are newGUI and renderingEngine.
  OptionsGridValues expected{1,           kLanguageEnglish,
                             1,           true,
                             true,        1,
                             false,       true,
                             false,       false,
                             "127.0.0.1", 22221,
                             false,       false,
                             10,          -1,
                             2,           2,
                             79.8,        56.24};
  EXPECT_EQ(v, expected);
}

TEST(OptionsModel, OKStoresCodesAndFlags) {
  // The default language and the unknown number 999 are both stored as "en", so reading the entry
  // back gives English and never the default.
  const std::vector<std::pair<int, const char*>> languages{{kLanguageEnglish, "en"}, {kLanguageGerman, "de"},
                                                           {kLanguageSpanish, "es"}, {kLanguageItalian, "it"},
                                                           {kLanguageDefault, "en"}, {999, "en"}};
  for (const auto& [language, code] : languages) {
    OptionsGridValues v;
    v.language = language;
    // The stored language is an optional and is dereferenced unchecked, so StoredValuesFromGrid
    // has to fill it for unknown numbers as well.
    EXPECT_EQ(*StoredValuesFromGrid(v).language, code) << language;
  }
  OptionsGridValues v;
  v.interfaceKind = 2;
  v.crashDumps = 0;
  v.checkForUpdates = true;
  v.checkForNIUpdates = false;
  v.cDAQSupport = true;
  v.newGUI = 2;
  v.uploadCrashReports = 2;
  v.clipboardWidth = 100.5;
  // 0.25 lies below the minimum of 1 that the Clipboard Height row carries and is still stored
  // unchanged: the limits belong to the row, not to the writing.
  v.clipboardHeight = 0.25;
  Registry r;
  std::vector<std::string> order;
  // The third argument is called in the middle of the writing, after Language and before
  // CrashDumps. The callback looks at which entries exist at that moment, so moving either write
  // across the call changes the recorded words.
  WriteStoredOptionValues(r.config, StoredValuesFromGrid(v), [&] {
    order.push_back(r.config.HasEntry("Language") ? "after language" : "too early");
    order.push_back(r.config.HasEntry("CrashDumps") ? "too late" : "before crash dumps");
  });
  // Exactly two words also mean that the callback ran once; a second call would add two more.
  EXPECT_EQ(order, (std::vector<std::string>{"after language", "before crash dumps"}));
  // -9 is the answer for a missing entry and equals none of the expected values, so an entry that
  // was not written fails its check.
  EXPECT_EQ(r.config.ReadLong("Interface", -9), 2);
  EXPECT_EQ(r.config.Read("Language", "?"), "en");
  EXPECT_EQ(r.config.ReadLong("CrashDumps", -9), 0);
  EXPECT_EQ(r.config.ReadLong("CheckForUpdates", -9), 1);
  EXPECT_EQ(r.config.ReadLong("CheckForNIUpdates", -9), 0);
  EXPECT_EQ(r.config.ReadLong("cDAQ", -9), 1);
  EXPECT_EQ(r.config.ReadLong("NewGUI", -9), 2);
  EXPECT_EQ(r.config.ReadLong("UploadCrashReports", -9), 2);
  EXPECT_DOUBLE_EQ(r.config.ReadDouble("ClipboardWidth", -9), 100.5);
  EXPECT_DOUBLE_EQ(r.config.ReadDouble("ClipboardHeight", -9), 0.25);
}

// The fields travel by two routes, some through the registry and the rest through AppOptions, and
// the whole struct must come back equal.
TEST(OptionsModel, ReadingBackWhatOKStoredShowsItAgain) {
  OptionsGridValues v;
  v.interfaceKind = 2;
  v.language = kLanguageSpanish;
  v.crashDumps = 2;
  v.checkForUpdates = true;
  v.checkForNIUpdates = true;
  v.uploadCrashReports = 0;
  v.cDAQSupport = true;
  v.newGUI = 2;
  v.clipboardWidth = 210;
  v.clipboardHeight = 297;
  AppOptions options;
  // Without this step the fields that are not stored would come back as the defaults of
  // AppOptions, not as the values in v.
  ApplyGridValuesToOptions(v, &options);
  Registry r;
  // The callback is left out here, so writing has to work without one.
  WriteStoredOptionValues(r.config, StoredValuesFromGrid(v));
  EXPECT_EQ(GridValuesFromStored(ReadStoredOptionValues(r.config), &options), v);
}

TEST(OptionsModel, OKChangesTheRecord) {
  OptionsGridValues v;
  v.headless = true;
  v.analyseLoadedData = false;
  v.reloadDataAtStart = true;
  v.remoteAddress = "192.0.2.7";
  // 65535 and the 10000 further down are the largest values their rows allow, so neither may be
  // cut on the way into the record.
  v.remotePort = 65535;
  v.antiAliasing = true;
  v.showFrameRate = true;
  v.minimumDisplayUpdate = 10000;
  v.renderingEngine = 3;
  // These are the first, second and last values of AcquisitionItemChoices. -1 is a real choice,
  // "Rotate", and must not be taken for a missing value.
  for (const int item : {-1, 0, 32}) {
    v.acquisitionInformation = item;
    // A fresh record for each item keeps a value left by the previous round from passing the
    // checks.
    AppOptions options;
    ApplyGridValuesToOptions(v, &options);
    EXPECT_EQ(options.acquisitionInformation, item);
    EXPECT_TRUE(options.headless);
    EXPECT_FALSE(options.analyseLoadedData);
    EXPECT_TRUE(options.reloadDataAtStart);
    EXPECT_EQ(options.RemoteAddress(), "192.0.2.7");
    EXPECT_EQ(options.remotePort, 65535u);
    EXPECT_TRUE(options.antiAliasing);
    EXPECT_TRUE(options.showFrameRate);
    EXPECT_EQ(options.minimumDisplayUpdate, 10000);
    EXPECT_EQ(options.renderingEngine, 3);
  }
  ApplyGridValuesToOptions(v, nullptr);  // nothing to change, nothing happens
}

// A running language that is the default or unknown is treated as English before the comparison.
// English chosen under kLanguageDefault or 999 therefore needs no restart, while German chosen
// under kLanguageDefault does.
TEST(OptionsModel, TheDefaultLanguageCountsAsEnglish) {
  struct Case {
    int chosen, running;
    bool restart;
  };
  for (const Case& c : {Case{kLanguageEnglish, kLanguageDefault, false},
                        Case{kLanguageEnglish, kLanguageEnglish, false}, Case{kLanguageGerman, kLanguageGerman, false},
                        Case{kLanguageGerman, kLanguageDefault, true}, Case{kLanguageEnglish, kLanguageItalian, true},
                        Case{kLanguageSpanish, kLanguageItalian, true}, Case{kLanguageEnglish, 999, false}})
    EXPECT_EQ(LanguageNeedsRestart(c.chosen, c.running), c.restart) << c.chosen << " in " << c.running;
}

TEST(OptionsModel, RowsInOrderWithTheirNamesKindsAndLimits) {
  std::vector<std::string> names;
  for (const OptionRow& row : OptionRows()) names.push_back(row.name);
  // Comparing whole vectors fixes the number of rows, their order and their spelling at once.
  // FindOptionRow looks rows up by these names, so a renamed row also has to be changed in its
  // callers.
  EXPECT_EQ(names, (std::vector<std::string>{"Interface",
                                             "Language",
                                             "Crash Dumps",
                                             "Check for Updates",
                                             "Check for NI Updates",
                                             "Upload Crash Reports",
                                             "Headless",
                                             "Analyse Loaded Data",
                                             "Reload Data At Start",
                                             "cDAQ Support",
                                             "Remote Server",
                                             "Remote IP Address",
                                             "Remote Port",
                                             "Graphics",
                                             "Enable Anti-Aliasing",
                                             "Show Frame Rate",
                                             "Minimum Display Update",
                                             "Acquisition Information",
                                             "New GUI",
                                             "Enable Parallel Rendering",
                                             "Clipboard",
                                             "Clipboard Width",
                                             "Clipboard Height"}));
  struct Limits {
    const char* name;
    double minimum, maximum;
    const char* units;
  };
  // The clipboard rows start at 1 mm, while a stored size is accepted from 0.1 on, so the grid can
  // show a size smaller than its row's minimum.
  for (const Limits& l : {Limits{"Remote Port", 0, 65535, nullptr}, Limits{"Minimum Display Update", 10, 10000, "ms"},
                          Limits{"Clipboard Width", 1, 10000, "mm"}, Limits{"Clipboard Height", 1, 10000, "mm"}}) {
    const OptionRow* row = FindOptionRow(l.name);
    // The row is dereferenced next, so a name that is not found has to end the test here.
    ASSERT_NE(row, nullptr) << l.name;
    EXPECT_TRUE(row->hasLimits);
    EXPECT_EQ(row->minimum, l.minimum);
    EXPECT_EQ(row->maximum, l.maximum);
    EXPECT_STREQ(row->units ? row->units : "", l.units ? l.units : "");
  }
  EXPECT_EQ(FindOptionRow("Properties"), nullptr);
  // The label is UTF-8, with the two escaped bytes forming one letter. The second escape ends by
  // itself, because the o after it is not a hexadecimal digit.
  EXPECT_STREQ(FindOptionRow("Language")->choices[2].label, "Espa\xC3\xB1ol");
  // Each language is listed under its own name, as "Español" shows, so these labels must not pass
  // through translation.
  EXPECT_FALSE(FindOptionRow("Language")->translateChoices);
  const auto items = AcquisitionItemChoices();
  // front() and back() need a list that is not empty, so a wrong size stops the test before they
  // are used.
  ASSERT_EQ(items.size(), 34u);
  EXPECT_STREQ(items.front().label, "Rotate");
  EXPECT_EQ(items.front().value, -1);
  EXPECT_STREQ(items.back().label, "Last Resync Reason");
  EXPECT_EQ(items.back().value, 32);
  // Values run one behind the index, from items[1] with 0 up to items[33] with 32, so a choice's
  // position is its value plus one.
  for (size_t i = 1; i < items.size(); ++i) EXPECT_EQ(items[i].value, static_cast<int>(i) - 1);
}

}  // namespace
