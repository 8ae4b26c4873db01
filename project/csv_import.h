#pragma once
// The CSV import wizard without its window: the four layouts, the settings the steps fill,
// the step machine with its checks and messages, the preview table of the first chosen file
// and the crank-angle abscissa of the import. dialogs/csv_import_dlg.h is the window over it;
// the main window's CSV import reads the settings after the wizard ended with OK and builds
// the data files.
//
// Text files are read as the wizard's preview reads them: lines of at most 65535 bytes (a
// longer line is read in pieces, each a line of its own), split by the analysis library's
// splitter into at most 2000 fields, decoded as UTF-8 when the file is valid UTF-8 and as
// Windows-1252 otherwise. Cells become numbers with the wizard's decimal separator, as the
// CSV reader reads the data with the wizard's delimiter and separator (Format()). When a new
// first file is chosen, the delimiter and the decimal separator are taken from it where its
// lines show them, else from the locale. GUI thread only (no state shared with other threads).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "formats/csv_reader.h"
#include "util/number_fields.h"

struct Abscissa;

namespace kordal::project {

inline constexpr int kCsvPreviewRows = 1000;
inline constexpr int kCsvPreviewColumns = 2000;  // the splitter's limit and the reader's
inline constexpr int kCsvLineBuffer = 65536;

enum CsvLayout : int32_t {
  kCsvAllCycles = 1,
  kCsvCyclePerFile = 2,
  kCsvSingleCylinder = 3,  // folders of one-cycle files
  kCsvCyclePerColumn = 5,
};

// The stored delimiter types; kCsvNoStoredDelimiter is what no stored value reads as, so that
// the file or the locale chooses.
enum CsvDelimiter : int32_t {
  kCsvComma = 0,
  kCsvTab = 1,
  kCsvSpace = 2,
  kCsvOther = 3,
  kCsvNoStoredDelimiter = 4,
  kCsvSemicolon = 5
};
// The delimiter choice's entries, in the order it lists them, and their names.
inline constexpr int32_t kCsvDelimiterChoices[] = {kCsvComma, kCsvSemicolon, kCsvTab, kCsvSpace, kCsvOther};
inline constexpr const char* kCsvDelimiterNames[] = {"Comma", "Semicolon", "Tab", "Space", "Other"};
// The entry of a delimiter type and back; an unknown type shows as "Other".
int CsvDelimiterEntry(int32_t type);
int32_t CsvDelimiterOfEntry(int entry);
// The decimal separator choice's entries: 0 the point, 1 the comma.
inline constexpr const char* kCsvDecimalNames[] = {"Point (1.5)", "Comma (1,5)"};

// How a line is split: the splitter's flags and its extra separator.
struct CsvSplit {
  unsigned flags = 0;
  char extra = '\0';
};
// Comma, semicolon, tab and space by their type; any other type at the Other delimiter's first
// byte (Windows-1252 for a character beyond ASCII; no separator when it is empty).
CsvSplit CsvSplitFor(int32_t delimiter_type, const std::string& other_delimiter);
// The CSV reader's format that splits as CsvSplitFor does, with the decimal separator (a
// comma only where the comma does not separate).
CsvFormat CsvFormatFor(int32_t delimiter_type, const std::string& other_delimiter, bool decimal_comma);

// What a file's first lines show of its delimiter (one of kCsvDelimiterChoices but Other) and
// its decimal separator; nothing where they do not tell.
struct CsvFormatGuess {
  std::optional<int32_t> delimiter;
  std::optional<bool> decimal_comma;
};
CsvFormatGuess GuessCsvFormat(const std::string& path);

// A line's length in bytes without its line end. A line is read as far as kCsvLineBuffer - 1
// bytes, the rest only counted; not `whole` when the reading stopped inside it (it is then
// longer than `bytes`, and it is the last line read).
struct CsvLineLength {
  uint64_t bytes = 0;
  bool whole = true;
  // Longer than the CSV reader takes: its fields are those of its first part.
  bool Cut() const { return !whole || bytes > kMaxCsvLineLength; }
};
// Calls `line` with each line's fields, numbered from 0, in file order. The rest of lines
// longer than kCsvLineBuffer - 1 bytes is passed over unread, up to 64 MiB in a file, and the
// reading ends in the line that passes that. False, with nothing called, when the file cannot
// be opened or the field buffers cannot be allocated (reported at LOG_ERROR).
using CsvLineVisitor =
    std::function<void(int line, const std::vector<std::string_view>& fields, const CsvLineLength& length)>;
bool ReadCsvLines(const std::string& path, const CsvSplit& split, const CsvLineVisitor& line);

// A cell as a number in the "C" locale, with a decimal comma in place of the point when
// asked; blanks around it are allowed. Nothing when the cell is not a finite number as a whole.
std::optional<double> CsvCellValue(std::string_view cell, bool decimal_comma = false);
// The same, 0 for a cell that is not a number.
double CsvCellNumber(std::string_view cell, bool decimal_comma = false);

struct CsvPreview {
  std::vector<std::vector<std::string>> rows;  // the first 1000 lines, UTF-8 cells
  int column_count = 0;                        // the most fields of any line, at most 2000
  int line_count = 0;                          // every line of the file (read)
  std::string path;                            // the file shown; empty when none is
  bool loaded = false;
  // The rows whose line is longer than the CSV reader takes, shown as far as it was kept.
  std::vector<bool> cut;
  // The first such line of the file (0-based) and its length; -1 when none is.
  int first_long_line = -1;
  CsvLineLength first_long_length;
  const std::string& Cell(int row, int column) const;
  bool Cut(int row) const { return row >= 0 && row < int(cut.size()) && cut[row]; }
  // What the import will say of the first long line, naming the file; empty when none is.
  std::string LongLineRefusal() const;
};

enum class CsvPreviewLoad { kLoaded, kNothingToShow, kUnreadable };
// Reads `path` into `preview` (which is emptied first). kNothingToShow for an empty path or a
// file that does not exist, kUnreadable when it cannot be opened.
CsvPreviewLoad LoadCsvPreviewFile(const std::string& path, const CsvSplit& split, CsvPreview* preview);
// The files of a folder, hidden ones included, not descending, sorted by name (a folder's
// listing has no fixed order on Linux); empty for a folder that cannot be listed.
std::vector<std::string> FolderFiles(const std::string& folder);
// The file that stands for a list entry: the entry itself, or a folder's first file; none
// for a folder without files.
std::optional<std::string> PreviewFileOf(const std::string& entry);

// The five values the wizard keeps between runs.
struct CsvImportStored {
  int32_t delimiter_type = kCsvNoStoredDelimiter;
  std::string other_delimiter = ",";
  bool fixed_resolution = false;
  uint32_t resolution = 360;
  bool load_after = false;
};

enum class CsvSelection { kCells, kRows, kColumns };

// What one step shows.
struct CsvStepView {
  std::string instruction;
  bool file_list = false;  // the file list instead of the grid
  bool options = false;    // delimiter, Other, fixed resolution
  bool back_enabled = false;
  CsvSelection selection = CsvSelection::kCells;
  std::vector<int> preselected;  // rows or columns within the table
};

// What the user did on the step that Next leaves.
struct CsvStepInput {
  std::vector<int> selected;  // rows or columns of the grid
  int delimiter_choice = 0;   // a delimiter type (kCsvDelimiterChoices)
  std::string other_text;
  bool fixed_ticked = false;
  std::string resolution_text;
  bool load_after_ticked = false;
  bool decimal_comma = false;
};

enum class CsvNext { kStay, kMoved, kFinished };
struct CsvNextResult {
  CsvNext outcome = CsvNext::kStay;
  std::string message;  // a box to show, when the step stays
  bool hint = false;    // the fixed-resolution hint instead of a box
  bool resolution_refused = false;  // the box refuses the typed resolution: the step stays on it
};

class CsvImportModel {
 public:
  // `locale_decimal` is the user's decimal separator: with a comma, a first start (nothing
  // stored) and a file that does not tell split at semicolons and read decimal commas.
  CsvImportModel(int32_t layout, const CsvImportStored& stored, char locale_decimal = '.');

  // Step 1 shows the file list; the caller keeps this list as the user edits it.
  void SetFiles(std::vector<std::string> files) { files_ = std::move(files); }
  const std::vector<std::string>& Files() const { return files_; }

  CsvStepView View() const;
  CsvNextResult Next(const CsvStepInput& input);
  void Back();

  // Reloads the preview from the first entry: an empty list clears it, a folder without
  // files leaves it. The text is the box to show ("Unable to load CSV file"), or empty.
  std::string LoadPreview();
  // The delimiter choice changed (the Other box's text with it); reloads the preview. The
  // comma as delimiter makes the decimal separator the point.
  std::string ChangeDelimiter(int choice, const std::string& other_text);
  // The decimal separator choice changed (ignored while the comma is the delimiter).
  void ChangeDecimal(bool decimal_comma);
  // The Other box changed: while the choice is "Other" and the text is not empty.
  std::string ChangeOtherDelimiter(int choice, const std::string& other_text);

  // The crank-angle abscissa and the crank resolution (samples per revolution) of the
  // import, after the wizard ended with OK. False only for a null abscissa or strokes other
  // than 2 and 4; angles the layout cannot take leave the abscissa without blocks, and
  // `reason` (when given) then says what was expected and what was found, with its line and
  // column. In the All Cycles layout the abscissa is the first cycle's: the angles from the
  // data row until they stop rising or span a whole cycle; every later line must repeat them
  // (or run on by a cycle each time).
  bool Import(Abscissa* abscissa, uint32_t strokes, uint32_t* crank_resolution, std::string* reason = nullptr) const;

  // How the CSV reader splits the files and reads their numbers.
  CsvFormat Format() const;

  // The values to store when the wizard finishes.
  CsvImportStored Stored() const;

  int32_t layout() const { return layout_; }
  int step() const { return step_; }
  const CsvPreview& preview() const { return preview_; }
  int32_t delimiter_type() const { return delimiter_type_; }
  bool decimal_comma() const { return decimal_comma_; }
  const std::string& other_delimiter() const { return other_delimiter_; }
  bool fixed_resolution() const { return fixed_resolution_; }
  uint32_t resolution() const { return resolution_; }
  bool load_after() const { return load_after_; }
  int32_t names_row() const { return names_row_; }
  int32_t units_row() const { return units_row_; }
  int32_t abscissa_column() const { return abscissa_column_; }
  int32_t data_row() const { return data_row_; }
  const std::vector<int32_t>& columns() const { return columns_; }
  int32_t line_count() const { return preview_.line_count; }

 private:
  CsvNextResult NextFromFiles();
  CsvNextResult NextFromAbscissa(const CsvStepInput& input);
  CsvNextResult NextFromRow(const CsvStepInput& input, int32_t* row, bool required);
  CsvNextResult NextFromColumns(const CsvStepInput& input);
  std::vector<int> WithinTable(const std::vector<int>& items, bool rows) const;
  void CompleteDataRow();
  bool ImportFixed(Abscissa* abscissa, uint32_t strokes, uint32_t* crank_resolution) const;
  bool ImportFromColumn(Abscissa* abscissa, uint32_t strokes, uint32_t* crank_resolution, std::string* reason) const;
  void FollowFile(const std::string& path);

  int32_t layout_;
  int step_ = 1;
  int32_t delimiter_type_;
  std::string other_delimiter_;
  bool decimal_comma_ = false;
  std::string followed_;  // the file whose delimiter and separator were taken
  bool fixed_resolution_;
  uint32_t resolution_;
  bool load_after_;
  int32_t names_row_ = -1;
  int32_t units_row_ = -1;
  int32_t abscissa_column_ = -1;
  int32_t data_row_ = -1;
  std::vector<int32_t> columns_;
  std::vector<std::string> files_;
  CsvPreview preview_;
};

// The resolution a stored value gives: 0 (whose multiple search never ends) counts as 360.
uint32_t CsvResolution(uint32_t value);

// The "Fixed Resolution of [n] PPR" field read as typed: a whole number of 1 to 99999 (the five
// digits the field always took), or its refusal naming the field and the text.
inline constexpr uint32_t kMaxFixedResolution = 99999;
kordal::util::NumberReading ReadFixedResolution(const std::string& text);

}  // namespace kordal::project
