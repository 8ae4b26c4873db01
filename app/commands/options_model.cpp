/*
 * Builds the fixed table of option rows and converts option values between three forms: the stored
 * configuration, the grid and the live AppOptions record. GridValuesFromStored merges the first
 * and the last into one OptionsGridValues when the dialog opens; StoredValuesFromGrid and
 * ApplyGridValuesToOptions split the edited values up again. Unusable stored numbers are replaced
 * on the way in, while the way out copies what the grid holds without checking it. The rows and
 * choice lists have static lifetime, so the spans and row pointers handed out stay valid.
 */
#include "app/commands/options_model.h"

#include <array>

#include "app/shared/app_options.h"
#include "util/number_fields.h"

namespace kordal::app {

namespace {

// The number beside a label is what gets stored, not its position, so entries may be reordered,
// but renumbering one changes the meaning of values already saved. GridValuesFromStored takes only
// 2 as the second choice and reads everything else as 1.
constexpr std::array<OptionChoice, 2> kInterfaceChoices{{{"Menus & Toolbar (Default)", 1}, {"Ribbon Bar", 2}}};

// These numbers are not stored: LanguageCode turns them into text first, and LanguageFromCode
// turns the text back.
constexpr std::array<OptionChoice, 4> kLanguageChoices{{{"English", kLanguageEnglish},
                                                        {"Deutsch", kLanguageGerman},
                                                        {"Espa\xC3\xB1ol", kLanguageSpanish},
                                                        {"Italiano", kLanguageItalian}}};

// GridValuesFromStored tests the stored number against 0 to 2, so a further choice here also needs
// the upper bound raised there. The same holds for the upload choices below.
constexpr std::array<OptionChoice, 3> kCrashDumpChoices{
    {{"Do not generate", 0}, {"Generate mini dump", 1}, {"Generate full dump", 2}}};

constexpr std::array<OptionChoice, 3> kUploadChoices{{{"Never ask, manual only", 0},
                                                      {"Ask before uploading", 1},
                                                      {"Upload when online without asking (Recommended)", 2}}};

constexpr std::array<OptionChoice, 2> kDiagramStyleChoices{{{"Standard (Default)", 1}, {"Small Borders", 2}}};

constexpr std::array<OptionChoice, 4> kRenderingChoices{
    {{"Original", 0}, {"Parallel Render", 1}, {"Direct2D", 2}, {"OpenGL", 3}}};

// The values run from -1 to 32 without a gap, so an entry's index is one more than its value:
// index 1, "Buffer Size", has value 0. The first entry's -1 is also the default in
// OptionsGridValues.
constexpr std::array<OptionChoice, 34> kAcquisitionItems{
    {{"Rotate", -1},           {"Buffer Size", 0},          {"Analysis Time", 1},      {"Statistics Time", 2},
     {"Total Cycles", 3},      {"Filter Rate", 4},          {"Total Draw Time", 5},    {"CANbus Delay", 6},
     {"Alarm Status", 7},      {"CANbus Input", 8},         {"XCP Status", 9},         {"Update Rate", 10},
     {"AK Status", 11},        {"XCP Delay", 12},           {"DAQ Errors", 13},        {"Analysis Delay", 14},
     {"CANbus TX Status", 15}, {"CANbus RX Status", 16},    {"CANbus XCP Status", 17}, {"Degrees Per Second", 18},
     {"Cycle Time", 19},       {"Segment Time", 20},        {"Firing Frequency", 21},  {"Frames Updated", 22},
     {"Display Delay", 23},    {"Cycles Per Analysis", 24}, {"DAQ Jitter", 25},        {"Analysis Jitter", 26},
     {"Upload Status", 27},    {"Housekeeping Status", 28}, {"Camshaft Status", 29},   {"Sync Debug", 30},
     {"Testing Status", 31},   {"Last Resync Reason", 32}}};

OptionRow Row(const char* label, const char* name, OptionKind kind) { return OptionRow{label, name, kind, {}}; }

// Leaves units and limits at their defaults. The row keeps only a span, so `choices` must refer to
// an array that outlives it, as the constants above do.
OptionRow Choice(const char* label, const char* name, std::span<const OptionChoice> choices, bool translate = true) {
  OptionRow row{label, name, OptionKind::kChoice, choices};
  row.translateChoices = translate;
  return row;
}

// The flag is needed beside the two bounds because a row without limits also holds 0 for both.
OptionRow Limited(const char* label, const char* name, OptionKind kind, const char* units, double minimum,
                  double maximum) {
  OptionRow row{label, name, kind, {}};
  row.units = units;
  row.hasLimits = true;
  row.minimum = minimum;
  row.maximum = maximum;
  return row;
}

// Built on the first call and shared from then on. The array size has to match the list: a larger
// size would leave trailing rows whose name is null, and FindOptionRow compares every name it
// passes with a std::string.
const std::array<OptionRow, 23>& Rows() {
  static const std::array<OptionRow, 23> rows{
      Choice("Interface", "Interface", kInterfaceChoices),
      Choice("Language", "Language", kLanguageChoices, false),
      Choice("Crash Reports", "Crash Dumps", kCrashDumpChoices),
      Row("Check for Updates", "Check for Updates", OptionKind::kBool),
      Row("Check for latest NI drivers", "Check for NI Updates", OptionKind::kBool),
      Choice("Upload Crash Reports", "Upload Crash Reports", kUploadChoices),
      Row("Headless", "Headless", OptionKind::kBool),
      Row("Analyse Loaded Data", "Analyse Loaded Data", OptionKind::kBool),
      Row("Reload Live Data At Start", "Reload Data At Start", OptionKind::kBool),
      Row("Enable cDAQ LED/Switch", "cDAQ Support", OptionKind::kBool),
      Row("Remote Server", "Remote Server", OptionKind::kCategory),
      Row("IP Address", "Remote IP Address", OptionKind::kText),
      Limited("Ethernet Port", "Remote Port", OptionKind::kInt, nullptr, 0, 65535),
      Row("Graphics", "Graphics", OptionKind::kCategory),
      Row("Anti-Aliasing", "Enable Anti-Aliasing", OptionKind::kBool),
      Row("Show Frame Rate", "Show Frame Rate", OptionKind::kBool),
      Limited("Minimum Display Update", "Minimum Display Update", OptionKind::kInt, "ms", 10, 10000),
      Choice("Acquisition Information", "Acquisition Information", kAcquisitionItems),
      Choice("Diagram Style", "New GUI", kDiagramStyleChoices),
      Choice("Rendering Engine", "Enable Parallel Rendering", kRenderingChoices),
      Row("Clipboard", "Clipboard", OptionKind::kCategory),
      Limited("Width", "Clipboard Width", OptionKind::kFloat, "mm", 1.0, 10000.0),
      Limited("Height", "Clipboard Height", OptionKind::kFloat, "mm", 1.0, 10000.0),
  };
  return rows;
}

// A stored choice value when it is one of `lowest`..`highest`, else `fallback`.
int InRangeOr(const std::optional<long>& stored, long lowest, long highest, int fallback) {
  // The range is tested on the long before it is narrowed to int, so a large stored number cannot
  // wrap into a valid choice. For 0 to 2 with fallback 1, a stored 2 stays 2, while 3, -1 or a
  // missing value gives 1.
  return stored && *stored >= lowest && *stored <= highest ? static_cast<int>(*stored) : fallback;
}

}  // namespace

std::span<const OptionRow> OptionRows() { return Rows(); }

// Compares the name, not the label, and exactly: "Clipboard Width" finds a row, but its label
// "Width" does not. The pointer refers to the shared table and must not be freed.
const OptionRow* FindOptionRow(const std::string& name) {
  for (const OptionRow& row : Rows())
    if (name == row.name) return &row;
  return nullptr;
}

std::span<const OptionChoice> InterfaceChoices() { return kInterfaceChoices; }
std::span<const OptionChoice> LanguageChoices() { return kLanguageChoices; }
std::span<const OptionChoice> CrashDumpChoices() { return kCrashDumpChoices; }
std::span<const OptionChoice> UploadChoices() { return kUploadChoices; }
std::span<const OptionChoice> DiagramStyleChoices() { return kDiagramStyleChoices; }
std::span<const OptionChoice> RenderingChoices() { return kRenderingChoices; }
std::span<const OptionChoice> AcquisitionItemChoices() { return kAcquisitionItems; }

int LanguageFromCode(const std::optional<std::string>& code) {
  if (!code) return kLanguageEnglish;
  if (*code == "de") return kLanguageGerman;
  if (*code == "es") return kLanguageSpanish;
  if (*code == "it") return kLanguageItalian;
  return kLanguageEnglish;
}

// The inverse of LanguageFromCode for the four offered languages. An identifier outside them is
// written as "en" and so comes back as kLanguageEnglish rather than as itself.
std::string LanguageCode(int language) {
  switch (language) {
    case kLanguageGerman: return "de";
    case kLanguageSpanish: return "es";
    case kLanguageItalian: return "it";
    default: return "en";
  }
}

// For example, 175 against a running 0 gives "en" on both sides and no restart, while 373 against
// 0 gives "de" and "en" and needs one.
bool LanguageNeedsRestart(int chosen, int running) {
  // Both sides through the stored code, so the default language and any language not
  // offered compare as English, as start-up treats them.
  return LanguageCode(chosen) != LanguageCode(running);
}

double ClipboardSizeOrDefault(const std::optional<double>& stored, double fallback) {
  if (!stored) return fallback;
  // The sizes were always kept in single precision; the bounds themselves are compared in
  // double, since as a float 10000.0001 is 10000 itself.
  const float single = static_cast<float>(*stored);
  // Written as a negated "inside" test so that a NaN, for which both comparisons are false, also
  // takes the fallback.
  if (!(single > 0.0999 && single < 10000.0001)) return fallback;
  // Shown as the shortest decimal that gives the same float, so 0.1 stays 0.1.
  return kordal::util::DecimalOfFloat(single);
}

OptionsGridValues GridValuesFromStored(const StoredOptionValues& stored, const AppOptions* options) {
  OptionsGridValues values;
  // An empty optional never equals a number, so a missing value takes the same branch as a wrong
  // one.
  values.interfaceKind = stored.interfaceKind == 2L ? 2 : 1;
  values.language = LanguageFromCode(stored.language);
  values.crashDumps = InRangeOr(stored.crashDumps, 0, 2, 1);
  // Any number but 0 counts as on here, whereas the cDAQ value below has to be exactly 1: a stored
  // 2 ticks this box but not that one.
  values.checkForUpdates = stored.checkForUpdates && *stored.checkForUpdates != 0;
  values.checkForNIUpdates = stored.checkForNIUpdates && *stored.checkForNIUpdates != 0;
  values.uploadCrashReports = InRangeOr(stored.uploadCrashReports, 0, 2, 1);
  values.cDAQSupport = stored.cDAQ == 1L;
  values.newGUI = stored.newGUI == 2L ? 2 : 1;
  values.clipboardWidth = ClipboardSizeOrDefault(stored.clipboardWidth, kClipboardWidthDefault);
  values.clipboardHeight = ClipboardSizeOrDefault(stored.clipboardHeight, kClipboardHeightDefault);
  // These fields come from the live record, not the stored values. Without a record they keep the
  // member defaults of OptionsGridValues.
  if (options) {
    values.headless = options->headless;
    values.analyseLoadedData = options->analyseLoadedData;
    values.reloadDataAtStart = options->reloadDataAtStart;
    values.remoteAddress = options->RemoteAddress();
    values.remotePort = options->remotePort;
    values.antiAliasing = options->antiAliasing;
    values.showFrameRate = options->showFrameRate;
    values.minimumDisplayUpdate = options->minimumDisplayUpdate;
    values.acquisitionInformation = options->acquisitionInformation;
    values.renderingEngine = options->renderingEngine;
  }
  return values;
}

void ResetGridValues(OptionsGridValues* values) {
  if (!values) return;
  OptionsGridValues reset;
  // The one default that differs from the member's own: a missing stored value opens as off, but a
  // reset turns the check on.
  reset.checkForUpdates = true;
  reset.checkForNIUpdates = values->checkForNIUpdates;
  reset.newGUI = values->newGUI;
  reset.renderingEngine = values->renderingEngine;
  *values = reset;
}

// Sets every member, so nothing is left empty. Fields that live only in AppOptions, such as the
// remote port, are not included and go through ApplyGridValuesToOptions.
StoredOptionValues StoredValuesFromGrid(const OptionsGridValues& values) {
  StoredOptionValues stored;
  stored.interfaceKind = values.interfaceKind;
  stored.language = LanguageCode(values.language);
  stored.crashDumps = values.crashDumps;
  stored.checkForUpdates = values.checkForUpdates ? 1 : 0;
  stored.checkForNIUpdates = values.checkForNIUpdates ? 1 : 0;
  stored.cDAQ = values.cDAQSupport ? 1 : 0;
  stored.newGUI = values.newGUI;
  stored.uploadCrashReports = values.uploadCrashReports;
  stored.clipboardWidth = values.clipboardWidth;
  stored.clipboardHeight = values.clipboardHeight;
  return stored;
}

void ApplyGridValuesToOptions(const OptionsGridValues& values, AppOptions* options) {
  if (!options) return;
  options->antiAliasing = values.antiAliasing;
  // The narrowing casts here and below do no checking of their own and rely on the grid's choices
  // and limits: 0 to 3 for the engine, 10 to 10000 for the display update, 0 to 65535 for the
  // port.
  options->renderingEngine = static_cast<uint8_t>(values.renderingEngine);
  options->showFrameRate = values.showFrameRate;
  options->minimumDisplayUpdate = static_cast<int32_t>(values.minimumDisplayUpdate);
  options->acquisitionInformation = values.acquisitionInformation;
  options->reloadDataAtStart = values.reloadDataAtStart;
  options->SetRemoteAddress(values.remoteAddress);
  options->remotePort = static_cast<uint32_t>(values.remotePort);
  options->analyseLoadedData = values.analyseLoadedData;
  options->headless = values.headless;
}

}  // namespace kordal::app
