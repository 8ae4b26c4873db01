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
// Windows-1252 otherwise. Cells become numbers in the "C" locale, as the CSV reader reads
// the data. GUI thread only (no state shared with other threads).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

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

enum CsvDelimiter : int32_t { kCsvComma = 0, kCsvTab = 1, kCsvSpace = 2, kCsvOther = 3 };

// How a line is split: the splitter's flags and its extra separator.
struct CsvSplit {
  unsigned flags = 0;
  char extra = '\0';
};
// Comma, tab and space by their type; any other type at the Other delimiter's first byte
// (Windows-1252 for a character beyond ASCII; no separator when it is empty).
CsvSplit CsvSplitFor(int32_t delimiter_type, const std::string& other_delimiter);

// Calls `line` with each line's fields, numbered from 0, in file order. False, with nothing
// called, when the file cannot be opened or the field buffers cannot be allocated (reported
// at LOG_ERROR).
using CsvLineVisitor = std::function<void(int line, const std::vector<std::string_view>& fields)>;
bool ReadCsvLines(const std::string& path, const CsvSplit& split, const CsvLineVisitor& line);

// A cell as a number in the "C" locale; blanks around it are allowed; 0 when the cell is
// not a number as a whole.
double CsvCellNumber(std::string_view cell);

struct CsvPreview {
  std::vector<std::vector<std::string>> rows;  // the first 1000 lines, UTF-8 cells
  int column_count = 0;                        // the most fields of any line, at most 2000
  int line_count = 0;                          // every line of the file
  std::string path;                            // the file shown; empty when none is
  bool loaded = false;
  const std::string& Cell(int row, int column) const;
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
  int32_t delimiter_type = 4;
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
  int delimiter_choice = 0;
  std::string other_text;
  bool fixed_ticked = false;
  std::string resolution_text;
  bool load_after_ticked = false;
};

enum class CsvNext { kStay, kMoved, kFinished };
struct CsvNextResult {
  CsvNext outcome = CsvNext::kStay;
  std::string message;  // a box to show, when the step stays
  bool hint = false;    // the fixed-resolution hint instead of a box
};

class CsvImportModel {
 public:
  CsvImportModel(int32_t layout, const CsvImportStored& stored);

  // Step 1 shows the file list; the caller keeps this list as the user edits it.
  void SetFiles(std::vector<std::string> files) { files_ = std::move(files); }
  const std::vector<std::string>& Files() const { return files_; }

  CsvStepView View() const;
  CsvNextResult Next(const CsvStepInput& input);
  void Back();

  // Reloads the preview from the first entry: an empty list clears it, a folder without
  // files leaves it. The text is the box to show ("Unable to load CSV file"), or empty.
  std::string LoadPreview();
  // The delimiter choice changed (the Other box's text with it); reloads the preview.
  std::string ChangeDelimiter(int choice, const std::string& other_text);
  // The Other box changed: while the choice is "Other" and the text is not empty.
  std::string ChangeOtherDelimiter(int choice, const std::string& other_text);

  // The crank-angle abscissa and the crank resolution (samples per revolution) of the
  // import, after the wizard ended with OK. False only for a null abscissa or strokes other
  // than 2 and 4; angles that do not rise leave the abscissa without blocks.
  bool Import(Abscissa* abscissa, uint32_t strokes, uint32_t* crank_resolution) const;

  // The values to store when the wizard finishes.
  CsvImportStored Stored() const;

  int32_t layout() const { return layout_; }
  int step() const { return step_; }
  const CsvPreview& preview() const { return preview_; }
  int32_t delimiter_type() const { return delimiter_type_; }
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
  bool ImportFromColumn(Abscissa* abscissa, uint32_t strokes, uint32_t* crank_resolution) const;

  int32_t layout_;
  int step_ = 1;
  int32_t delimiter_type_;
  std::string other_delimiter_;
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

// The resolution a box or a stored value gives: 0 (whose multiple search never ends) and a
// text that is not an unsigned decimal number count as 360.
uint32_t CsvResolution(uint32_t value);
uint32_t CsvResolutionFromText(const std::string& text);

}  // namespace kordal::project
