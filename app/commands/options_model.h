#pragma once
// The options dialog's content without a window: the grid's rows (labels, names, kinds,
// choices, limits) in the order they are shown, the values the grid shows when it opens
// (from the stored configuration and the AppOptions record), what "Reset Settings" puts in,
// and what OK stores back.
//
// The stored configuration is handed over as StoredOptionValues, a plain record in which a
// missing or unreadable value is empty; reading and writing the registry itself belongs to
// the dialog (app/options_dialog.h). Nothing here fails: every value that is missing or out
// of range takes its default without a message. GUI thread (or a test's thread); no state.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

struct AppOptions;

namespace kordal::app {

// The widget library's language identifiers that start-up hands to its locale (the dialog
// checks that they still match the library in use).
inline constexpr int kLanguageDefault = 0;
inline constexpr int kLanguageEnglish = 175;
inline constexpr int kLanguageGerman = 373;
inline constexpr int kLanguageSpanish = 735;
inline constexpr int kLanguageItalian = 423;

// The defaults of the two clipboard sizes, in millimetres.
inline constexpr double kClipboardWidthDefault = 79.8;
inline constexpr double kClipboardHeightDefault = 56.24;

// ---- The grid's rows ------------------------------------------------------------------------

struct OptionChoice {
  const char* label;  // UTF-8
  int value;
};

enum class OptionKind { kCategory, kBool, kChoice, kInt, kFloat, kText };

struct OptionRow {
  const char* label;  // shown (translated), UTF-8
  const char* name;   // how OK and Reset find the property; a category's is its label
  OptionKind kind;
  std::span<const OptionChoice> choices;  // for kChoice
  bool translateChoices = true;           // false for the language names
  const char* units = nullptr;            // "ms" or "mm", translated when shown
  bool hasLimits = false;
  double minimum = 0;
  double maximum = 0;
};

// The twenty options and three categories in the order they are appended.
std::span<const OptionRow> OptionRows();
// The row of that name; null when there is none.
const OptionRow* FindOptionRow(const std::string& name);

std::span<const OptionChoice> InterfaceChoices();
std::span<const OptionChoice> LanguageChoices();
std::span<const OptionChoice> CrashDumpChoices();
std::span<const OptionChoice> UploadChoices();
std::span<const OptionChoice> DiagramStyleChoices();
std::span<const OptionChoice> RenderingChoices();
std::span<const OptionChoice> AcquisitionItemChoices();

// ---- Values -----------------------------------------------------------------------------------

// The registry values the dialog reads and writes; empty when missing or unreadable.
struct StoredOptionValues {
  std::optional<long> interfaceKind;       // "Interface"
  std::optional<std::string> language;     // "Language"
  std::optional<long> crashDumps;          // "CrashDumps"
  std::optional<long> checkForUpdates;     // "CheckForUpdates"
  std::optional<long> checkForNIUpdates;   // "CheckForNIUpdates"
  std::optional<long> cDAQ;                // "cDAQ"
  std::optional<long> newGUI;              // "NewGUI"
  std::optional<long> uploadCrashReports;  // "UploadCrashReports"
  std::optional<double> clipboardWidth;    // "ClipboardWidth", millimetres
  std::optional<double> clipboardHeight;   // "ClipboardHeight"
};

// What the grid shows, one field per option row.
struct OptionsGridValues {
  int interfaceKind = 1;
  int language = kLanguageEnglish;
  int crashDumps = 1;
  bool checkForUpdates = false;
  bool checkForNIUpdates = false;
  int uploadCrashReports = 1;
  bool headless = false;
  bool analyseLoadedData = true;
  bool reloadDataAtStart = false;
  bool cDAQSupport = false;
  std::string remoteAddress = "127.0.0.1";
  long remotePort = 22221;
  bool antiAliasing = false;
  bool showFrameRate = false;
  long minimumDisplayUpdate = 10;
  int acquisitionInformation = -1;
  int newGUI = 1;
  int renderingEngine = 0;
  double clipboardWidth = kClipboardWidthDefault;
  double clipboardHeight = kClipboardHeightDefault;

  bool operator==(const OptionsGridValues&) const = default;
};

// What the grid shows when the dialog opens. A null record gives the options' defaults.
OptionsGridValues GridValuesFromStored(const StoredOptionValues& stored, const AppOptions* options);

// "Reset Settings": every value to its default except "Check for NI Updates", "New GUI" and
// "Enable Parallel Rendering", which keep what they show.
void ResetGridValues(OptionsGridValues* values);

// The registry values OK writes (every one present): the language as its two-letter code,
// the booleans as 1 or 0.
StoredOptionValues StoredValuesFromGrid(const OptionsGridValues& values);

// OK's changes to the AppOptions record (every field the grid shows of it). Nothing for a
// null record.
void ApplyGridValuesToOptions(const OptionsGridValues& values, AppOptions* options);

// ---- Single rules -----------------------------------------------------------------------------

// "de", "es" or "it" (compared exactly) give their language, anything else English.
int LanguageFromCode(const std::optional<std::string>& code);
// "de", "es", "it" for those languages, "en" for any other identifier.
std::string LanguageCode(int language);
// Whether choosing `chosen` needs a restart while the program runs in `running`: English
// stands for the library's default language and for any language not offered.
bool LanguageNeedsRestart(int chosen, int running);
// A stored clipboard size when, taken in single precision, it lies above 0.0999 and below
// 10000.0001 mm, else `fallback`. The diagrams' clipboard copy reads the sizes under the same
// rule.
double ClipboardSizeOrDefault(const std::optional<double>& stored, double fallback);

}  // namespace kordal::app
