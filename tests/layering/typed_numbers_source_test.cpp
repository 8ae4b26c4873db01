// Every number typed into a control is read by the one reading of typed numbers
// (util/number_fields.h, through util/gui/typed_numbers.h and the property grid), which names the
// field and the text of what it refuses and knows the limits and the storage of what it sets.
// This test reads the code that can reach a control (the folders with windows, and the platform
// code that calls the widget toolkit) and fails, with the file and the line, on any other
// conversion of a text to a number. The readers of what no user types into a control (the
// settings store, files, a remote peer) are named below with their reason.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/layering/folder_layers.h"
#include "tests/layering/program_sources.h"
#include "tests/support/build_paths.h"

namespace fs = std::filesystem;

namespace {

using namespace layering_test;

// A conversion the test lets pass: in `file`, on a line holding `fragment` (every line of the
// file when empty).
struct Exception {
  const char* file;
  const char* fragment;
  const char* reason;
};

constexpr const char* kSettingsStore = "a value the program wrote to its settings store, not typed into a control";
constexpr const char* kFileReader = "a reader of files the user opens or imports, not of a control";

const std::vector<Exception> kExceptions = {
    {"app/shared/startup_settings.cpp", "text.Trim().Trim(false).ToLong(value)", kSettingsStore},
    {"app/shared/startup_settings.cpp", "std::sscanf(seven_bit.c_str(),", kSettingsStore},
    {"app/startup/kordal_rt.cpp", "->Read(wxString::FromUTF8(key), &text) || !text.ToLong(&number)", kSettingsStore},
    {"app/main_frame.cpp", "registry.Read(key, &text) && text.ToLong(&value)", kSettingsStore},
    {"app/main_frame.cpp", "interface_text.ToLong(&interface_kind)", kSettingsStore},
    {"app/commands/main_commands.cpp", "registry.Read(key, &text) && text.ToLong(&value)", kSettingsStore},
    {"app/commands/main_commands.cpp", "std::sscanf(text.utf8_str(),", kSettingsStore},
    {"app/commands/main_commands_report.cpp", "registry->Read(key, &text) && text.ToLong(&value)", kSettingsStore},
    {"comms/update_check.cpp", "text.ToULong(&key, 16)", kSettingsStore},
    {"comms/remote_client.cpp", "", "the replies of the remote peer's protocol"},
    {"project/cas_import.cpp", "", kFileReader},
    {"project/cas_conversion.cpp", "", kFileReader},
    {"project/csv_import.cpp", "", kFileReader},
    {"project/can_log_import.cpp", "", kFileReader},
    {"project/open_archive.cpp", "", kFileReader},
};

// The one reading itself.
constexpr const char* kSharedReading = "util/number_fields.";

// Calls and types that make a number of a text; ParseNumber is the shared reading's own step,
// without the field's limits and storage.
const std::regex& Conversion() {
  static const std::regex kConversion(
      R"(\b(ToC?U?Long(Long)?|ToC?Double|ToU?Int|ToFloat|ToSizeT)\s*\()"
      R"(|\b(strto\w+|wcsto\w+|g_ascii_strto\w+|g_strtod|ato[fil]|atoll|sto(d|f|ld|i|l|ll|ul|ull))\s*\()"
      R"(|\b(v?sscanf|v?swscanf|wxSscanf|wxAto[fil]|wxStrto\w+|from_chars|ParseNumber)\s*\()"
      R"(|\bwxNumberFormatter\s*::\s*FromString\b)"
      R"(|\b(w?istringstream|w?stringstream|wxStringInputStream|wxTextInputStream)\b)"
      R"(|\b(wxFloatingPointValidator|wxIntegerValidator|wxMakeFloatingPointValidator|wxMakeIntegerValidator)\b)"
      R"(|\b(wxGridCellFloatEditor|wxGridCellNumberEditor|wxSpinCtrlDouble)\b)");
  return kConversion;
}

// Whether a source can reach a control: it lies in a folder with windows, or in the platform
// code and calls the widget toolkit.
bool ReadsControls(const fs::path& file, const std::string& relative) {
  const std::optional<size_t> layer = LayerOf(relative);
  if (layer && kLayers[*layer].gui) return true;
  if (TopFolder(relative) != "platform") return false;
  static const std::regex kToolkit(R"(^\s*#\s*include\s*<(gtk|gdk|X11|wx)/)");
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);)
    if (std::regex_search(line, kToolkit)) return true;
  return false;
}

struct Finding {
  std::string file;
  int line;
  std::string code;
};

// The code lines of one source, `relative` naming it, that `pattern` finds.
std::vector<Finding> FoundIn(std::istream& in, const std::string& relative, const std::regex& pattern) {
  std::vector<Finding> found;
  const std::vector<std::string> lines = CodeLines(in);
  for (size_t i = 0; i < lines.size(); ++i)
    if (std::regex_search(lines[i], pattern)) found.push_back({relative, static_cast<int>(i + 1), lines[i]});
  return found;
}

// A line of code a scanner is tried on, and whether it must find it.
struct ScanCase {
  const char* code;
  bool found;
};

// The conversions of one source's lines.
std::vector<Finding> ConversionsIn(std::istream& in, const std::string& relative) {
  return FoundIn(in, relative, Conversion());
}

const Exception* ExceptionFor(const Finding& finding) {
  for (const Exception& exception : kExceptions)
    if (finding.file == exception.file && finding.code.find(exception.fragment) != std::string::npos)
      return &exception;
  return nullptr;
}

std::vector<Finding> ConversionsInControlCode(const fs::path& root) {
  std::vector<Finding> found;
  for (const std::string& relative : ProgramSourcePaths(root)) {
    if (relative.rfind(kSharedReading, 0) == 0 || !ReadsControls(root / relative, relative)) continue;
    std::ifstream in(root / relative);
    for (Finding& finding : ConversionsIn(in, relative)) found.push_back(std::move(finding));
  }
  return found;
}

}  // namespace

TEST(TypedNumbers, OnlyTheSharedReadingMakesANumberOfATextInTheCodeThatReadsControls) {
  const std::vector<Finding> found = ConversionsInControlCode(fs::path(KORDAL_SOURCE_DIR));
  std::string report;
  std::vector<bool> used(kExceptions.size(), false);
  size_t excused = 0;
  for (const Finding& finding : found) {
    if (const Exception* exception = ExceptionFor(finding)) {
      used[static_cast<size_t>(exception - kExceptions.data())] = true;
      ++excused;
      continue;
    }
    report += finding.file + ":" + std::to_string(finding.line) + ": " + finding.code +
              "\n  reads a number of a text outside util/number_fields: read it with ReadNumberField "
              "(util/gui/typed_numbers.h for a control), or name the exception here with its reason\n";
  }
  EXPECT_TRUE(report.empty()) << report;
  for (size_t i = 0; i < kExceptions.size(); ++i)
    EXPECT_TRUE(used[i]) << kExceptions[i].file << ": the exception \"" << kExceptions[i].fragment
                         << "\" matches no conversion any more: remove it";
  EXPECT_GT(excused, 0u) << "the sources were not found under " << KORDAL_SOURCE_DIR;
}

// The scanner itself: what it must find, and what is no conversion of a text.
TEST(TypedNumbers, TheScannerFindsEachConversionOutsideCommentsAndTexts) {
  const ScanCase cases[] = {
      {"if (!text.ToDouble(&value)) return;", true},
      {"value.ToCDouble(&number);", true},
      {"text.ToLong(&n); ", true},
      {"text.ToULongLong(&n, 16);", true},
      {"const double d = std::strtod(p, &end);", true},
      {"x = strtoul(p, nullptr, 0);", true},
      {"const float f = ::strtof(p, nullptr);", true},
      {"int n = atoi(text);", true},
      {"double d = atof(text);", true},
      {"int n = std::stoi(s);", true},
      {"unsigned long n = std::stoul(s);", true},
      {"if (sscanf(s, \"%d\", &n) == 1) {}", true},
      {"n = wxAtoi(text);", true},
      {"std::from_chars(b, e, value);", true},
      {"std::istringstream in(text); in >> value;", true},
      {"const auto v = kordal::util::ParseNumber(slope);", true},
      {"wxNumberFormatter::FromString(text, &value);", true},
      {"new wxFloatingPointValidator<double>(2, &value);", true},
      {"grid->SetCellEditor(0, 0, new wxGridCellFloatEditor());", true},
      {"// text.ToDouble(&value) would read the other separator", false},
      {"/* strtod */ int a = 1;", false},
      {"Refuse(\"atoi(\", text);", false},
      {"std::ostringstream out; out << value;", false},
      {"const char c = 'x'; kordal::util::ReadNumberField(field, text, translate);", false},
      {"text.ToStdString();", false},
      {"const int restore = 1; // stoi(", false},
  };
  for (const auto& c : cases) {
    std::istringstream in(c.code);
    EXPECT_EQ(!ConversionsIn(in, "dialogs/x.cpp").empty(), c.found) << c.code;
  }
  std::istringstream block("int a;\n/* ToDouble(\n strtod( */ int b = atoi(s);\n");
  const std::vector<Finding> found = ConversionsIn(block, "app/x.cpp");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].line, 3) << "a comment over lines keeps the line of what follows it";
}

// Which sources are read: the folders with windows, and only the platform code that calls the
// widget toolkit.
TEST(TypedNumbers, TheFoldersWithWindowsAndThePlatformsToolkitCodeAreRead) {
  const fs::path root(KORDAL_SOURCE_DIR);
  EXPECT_TRUE(ReadsControls(root / "dialogs/format/format_dlg.cpp", "dialogs/format/format_dlg.cpp"));
  EXPECT_TRUE(ReadsControls(root / "app/mdi/display_refresh.cpp", "app/mdi/display_refresh.cpp"));
  EXPECT_TRUE(ReadsControls(root / "util/gui/typed_numbers.cpp", "util/gui/typed_numbers.cpp"));
  EXPECT_TRUE(ReadsControls(root / "platform/dialogs/typed_spin_text.cpp", "platform/dialogs/typed_spin_text.cpp"));
  EXPECT_FALSE(ReadsControls(root / "platform/nidaqmx/scenario.cpp", "platform/nidaqmx/scenario.cpp"));
  EXPECT_FALSE(ReadsControls(root / "formats/csv_reader.cpp", "formats/csv_reader.cpp"));
}

namespace {

// The program's property grid, which reads the numbers typed into its rows and frees the grid
// after a refusal; any other grid would read them with the toolkit's own reading.
constexpr const char* kProgramGrid = "util/gui/program_property_grid.";

// A property grid made of the toolkit's own class, on the heap or as an object.
const std::regex& ToolkitGrid() {
  static const std::regex kGrid(R"(\bnew\s+wxPropertyGrid(Manager)?\b|\bwxPropertyGrid(Manager)?\s+\w+\s*[({;])");
  return kGrid;
}

std::vector<Finding> ToolkitGridsIn(std::istream& in, const std::string& relative) {
  return FoundIn(in, relative, ToolkitGrid());
}

}  // namespace

TEST(TypedNumbers, EveryPropertyGridOfTheProgramIsTheProgramsGrid) {
  const fs::path root(KORDAL_SOURCE_DIR);
  std::string report;
  size_t read = 0;
  for (const std::string& relative : ProgramSourcePaths(root)) {
    if (relative.rfind(kProgramGrid, 0) == 0) continue;
    std::ifstream in(root / relative);
    ++read;
    for (const Finding& finding : ToolkitGridsIn(in, relative))
      report += finding.file + ":" + std::to_string(finding.line) + ": " + finding.code +
                "\n  makes a grid of the toolkit's class: make a kordal::gui::ProgramPropertyGrid (or "
                "CreateSettingsGrid)\n";
  }
  EXPECT_TRUE(report.empty()) << report;
  EXPECT_GT(read, 0u) << "the sources were not found under " << KORDAL_SOURCE_DIR;
}

TEST(TypedNumbers, TheGridScannerFindsEachGridOfTheToolkitsClass) {
  const ScanCase cases[] = {
      {"grid_ = new wxPropertyGrid(this, wxID_ANY);", true},
      {"auto* grid = new wxPropertyGridManager(parent);", true},
      {"wxPropertyGrid grid(parent, wxID_ANY);", true},
      {"grid_ = new kordal::gui::ProgramPropertyGrid(this, kId, wxDefaultPosition, size, style);", false},
      {"grid_ = kordal::gui::CreateSettingsGrid(this, kId, wxSize(530, 350));", false},
      {"void LayOutSettingsDialog(wxDialog* dialog, wxPropertyGrid* grid);", false},
      {"wxPropertyGrid* grid = GridOf(page);", false},
      {"// new wxPropertyGrid(this) would read typed numbers its own way", false},
  };
  for (const auto& c : cases) {
    std::istringstream in(c.code);
    EXPECT_EQ(!ToolkitGridsIn(in, "dialogs/x.cpp").empty(), c.found) << c.code;
  }
}
