#include "project/csv_import.h"

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>

#include "analysis/abscissa.h"
#include "analysis/filedata.h"
#include "analysis/lookups.h"
#include "analysis/utils.h"
#include "project/data_file_loader.h"
#include "util/log.h"
#include "util/text_encoding.h"

namespace kordal::project {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kDefaultResolution = 360;
constexpr uint32_t kLargestFixedMultiple = 14400;
constexpr uint32_t kSmallestFixedMultiple = 3600;  // 360 / a not above 0.1
constexpr uint32_t kColumnCrankResolution = 7200;

const char kAddFiles[] = "Add at least one file before continuing";
const char kOneColumnOnly[] = "Only one column should be selected";
const char kOneRowOnly[] = "Only one row should be selected";
const char kOneRowNeeded[] = "One row needs to be selected";
const char kOneColumnNeeded[] = "One column needs to be selected";
const char kUnableToLoad[] = "Unable to load CSV file";

// A type outside the choice's entries splits at the Other character: it shows as the entry
// that splits the same way (the first start's comma as "Comma"), else as "Other".
int32_t ShownDelimiterType(int32_t type, const std::string& other) {
  if (type >= kCsvComma && type <= kCsvOther) return type;
  if (other == ",") return kCsvComma;
  if (other == "\t") return kCsvTab;
  if (other == " ") return kCsvSpace;
  return kCsvOther;
}

// Why a file the preview could not read was refused, naming it.
std::string UnreadableReason(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return path + " could not be opened: " + std::strerror(errno);
  std::fclose(file);
  return path + " could not be read";
}

// Bytes of a file's start looked at for the zero byte that no text file holds.
constexpr std::size_t kTextProbe = 4096;

// What makes one file of the list unusable before any setting is chosen: it cannot be opened,
// it is empty, or it is no text file; nothing when it can be read.
std::optional<std::string> FileProblem(const std::string& path) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (file == nullptr) return UnreadableReason(path);
  char start[kTextProbe];
  const std::size_t read = std::fread(start, 1, sizeof start, file.get());
  if (read == 0) return std::ferror(file.get()) ? UnreadableReason(path) : path + " is empty";
  if (std::memchr(start, '\0', read) != nullptr) return path + " is not a text file: it holds zero bytes";
  return std::nullopt;
}

// The same for an entry of the list: a file, or a folder, each of whose files must do.
std::optional<std::string> EntryProblem(const std::string& entry) {
  std::error_code error;
  if (!fs::is_directory(entry, error)) return FileProblem(entry);
  const std::vector<std::string> files = FolderFiles(entry);
  if (files.empty()) return "The folder " + entry + " holds no files";
  for (const std::string& file : files)
    if (std::optional<std::string> problem = FileProblem(file)) return problem;
  return std::nullopt;
}

std::string FirstFilesInstruction(int32_t layout) {
  switch (layout) {
    case kCsvCyclePerFile:
      return "Select the files to process, one cycle per file.  Directories can be dragged on to the window.\n"
             "Cycles will be added from the top down so start with cycle 1\nAll files must be in the same format.";
    case kCsvSingleCylinder:
      return "Select the directories to process, each holding one cycle per file.  Directories can be dragged on "
             "to the window.\nAll files must be in the same format.";
    default:
      return "Select the files to process.  Each file should contain all cycles.  Files can be dragged on to the "
             "window.\nAll files must be in the same format.";
  }
}

const char kAbscissaInstruction[] =
    "Select the column indicating the crank angle abscissa\nIf this does not exist, select \"Fixed Resolution\" "
    "checkbox and specify the number of Pulses Per Rev\nClick on a row number to clear the selection";
const char kNamesInstruction[] =
    "Select the row indicating the channel names\nYou do not need to select a row if none exists\nClick on a "
    "column letter to clear the selection";
const char kUnitsInstruction[] =
    "Select the row indicating the channel units or channel names followed by units in () or [] brackets\nYou do "
    "not need to select a row if none exists\nClick on a column letter to clear the selection";
const char kDataInstruction[] = "Select the row where the data starts";
const char kFirstCycleInstruction[] = "Select the column of the first cycle";
const char kColumnsInstruction[] =
    "Select the columns of channel data to import.  Use the SHIFT key to select multiple columns";

// The field buffers the splitter fills: one block, each field kCsvLineBuffer bytes.
class FieldBuffers {
 public:
  FieldBuffers()
      : block_(static_cast<char*>(malloc(std::size_t{kCsvPreviewColumns} * kCsvLineBuffer))),
        fields_(kCsvPreviewColumns) {
    for (int i = 0; block_ != nullptr && i < kCsvPreviewColumns; ++i)
      fields_[i] = block_.get() + std::size_t(i) * kCsvLineBuffer;
  }
  bool ok() const { return block_ != nullptr; }
  char** fields() { return fields_.data(); }

 private:
  struct Free {
    void operator()(char* p) const { free(p); }
  };
  std::unique_ptr<char, Free> block_;
  std::vector<char*> fields_;
};

struct FileCloser {
  void operator()(FILE* file) const { fclose(file); }
};

}  // namespace

CsvSplit CsvSplitFor(int32_t delimiter_type, const std::string& other_delimiter) {
  switch (delimiter_type) {
    case kCsvComma: return {SPLIT_COMMA, '\0'};
    case kCsvTab: return {SPLIT_TAB, '\0'};
    case kCsvSpace: return {SPLIT_BLANK, '\0'};
    default: {
      const std::string legacy = text::Utf8ToWindows1252(other_delimiter);
      return {legacy.empty() ? 0u : unsigned{SPLIT_EXTRA}, legacy.empty() ? '\0' : legacy[0]};
    }
  }
}

bool ReadCsvLines(const std::string& path, const CsvSplit& split, const CsvLineVisitor& line) {
  std::unique_ptr<FILE, FileCloser> file(fopen(path.c_str(), "rb"));
  if (file == nullptr) return false;
  FieldBuffers buffers;
  if (!buffers.ok()) {
    log::ReportAllocationFailure(LOG_ERROR);
    return false;
  }
  std::vector<char> text(kCsvLineBuffer);
  std::vector<std::string_view> fields;
  for (int number = 0; fgets(text.data(), kCsvLineBuffer, file.get()) != nullptr; ++number) {
    int count = 0;
    Split_Delimited(text.data(), buffers.fields(), kCsvPreviewColumns, kCsvLineBuffer, &count, split.flags,
                    split.extra);
    fields.assign(buffers.fields(), buffers.fields() + count);
    line(number, fields);
  }
  return true;
}

double CsvCellNumber(std::string_view cell) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!cell.empty() && blank(cell.front())) cell.remove_prefix(1);
  while (!cell.empty() && blank(cell.back())) cell.remove_suffix(1);
  if (!cell.empty() && cell.front() == '+') cell.remove_prefix(1);
  double value = 0.0;
  const auto [end, error] = std::from_chars(cell.data(), cell.data() + cell.size(), value);
  return error == std::errc() && end == cell.data() + cell.size() ? value : 0.0;
}

const std::string& CsvPreview::Cell(int row, int column) const {
  static const std::string kEmpty;
  if (row < 0 || row >= int(rows.size()) || column < 0 || column >= int(rows[row].size())) return kEmpty;
  return rows[row][column];
}

CsvPreviewLoad LoadCsvPreviewFile(const std::string& path, const CsvSplit& split, CsvPreview* preview) {
  *preview = CsvPreview{};
  std::error_code error;
  if (path.empty() || !fs::exists(path, error)) return CsvPreviewLoad::kNothingToShow;
  bool utf8 = true;
  std::vector<std::vector<std::string>> raw;
  const bool read = ReadCsvLines(path, split, [&](int number, const std::vector<std::string_view>& fields) {
    for (std::string_view field : fields) utf8 = utf8 && text::IsValidUtf8(field);
    if (number < kCsvPreviewRows) raw.emplace_back(fields.begin(), fields.end());
    preview->column_count = std::max(preview->column_count, int(fields.size()));
    preview->line_count = number + 1;
  });
  if (!read) {
    *preview = CsvPreview{};
    return CsvPreviewLoad::kUnreadable;
  }
  for (auto& row : raw)
    for (auto& cell : row)
      if (!utf8) cell = text::Windows1252ToUtf8(cell);
  preview->rows = std::move(raw);
  preview->path = path;
  preview->loaded = true;
  return CsvPreviewLoad::kLoaded;
}

std::vector<std::string> FolderFiles(const std::string& folder) {
  std::vector<std::string> files;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::error_code kind;
    if (it->is_regular_file(kind)) files.push_back(it->path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::optional<std::string> PreviewFileOf(const std::string& entry) {
  std::error_code error;
  if (!fs::is_directory(entry, error)) return entry;
  const std::vector<std::string> files = FolderFiles(entry);
  if (files.empty()) return std::nullopt;
  return files.front();
}

uint32_t CsvResolution(uint32_t value) { return value == 0 ? kDefaultResolution : value; }

uint32_t CsvResolutionFromText(const std::string& text) {
  uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return kDefaultResolution;
  return CsvResolution(value);
}

CsvImportModel::CsvImportModel(int32_t layout, const CsvImportStored& stored)
    : layout_(layout),
      delimiter_type_(ShownDelimiterType(stored.delimiter_type, stored.other_delimiter)),
      other_delimiter_(stored.other_delimiter),
      fixed_resolution_(stored.fixed_resolution),
      resolution_(CsvResolution(stored.resolution)),
      load_after_(stored.load_after) {
  if (layout_ == kCsvSingleCylinder) {
    fixed_resolution_ = true;
    data_row_ = 0;
    columns_ = {2};
  }
}

std::vector<int> CsvImportModel::WithinTable(const std::vector<int>& items, bool rows) const {
  const int limit = rows ? int(preview_.rows.size()) : preview_.column_count;
  std::vector<int> within;
  for (int item : items)
    if (item >= 0 && item < limit) within.push_back(item);
  return within;
}

CsvStepView CsvImportModel::View() const {
  CsvStepView view;
  view.back_enabled = step_ != 1;
  const auto one = [this](int32_t item, bool rows) { return WithinTable({item}, rows); };
  switch (step_) {
    case 1:
      view.instruction = FirstFilesInstruction(layout_);
      view.file_list = true;
      break;
    case 2:
      view = {kAbscissaInstruction, false, true, true, CsvSelection::kColumns, one(abscissa_column_, false)};
      break;
    case 3: view = {kNamesInstruction, false, false, true, CsvSelection::kRows, one(names_row_, true)}; break;
    case 4: view = {kUnitsInstruction, false, false, true, CsvSelection::kRows, one(units_row_, true)}; break;
    case 5: view = {kDataInstruction, false, false, true, CsvSelection::kRows, one(data_row_, true)}; break;
    default:
      view = {layout_ == kCsvCyclePerColumn ? kFirstCycleInstruction : kColumnsInstruction,
              false,
              false,
              true,
              CsvSelection::kColumns,
              WithinTable({columns_.begin(), columns_.end()}, false)};
      break;
  }
  return view;
}

CsvNextResult CsvImportModel::Next(const CsvStepInput& input) {
  switch (step_) {
    case 1: return NextFromFiles();
    case 2: return NextFromAbscissa(input);
    case 3: return NextFromRow(input, &names_row_, false);
    case 4: {
      CsvNextResult result = NextFromRow(input, &units_row_, false);
      if (result.outcome == CsvNext::kMoved) CompleteDataRow();
      return result;
    }
    case 5: return NextFromRow(input, &data_row_, true);
    default: return NextFromColumns(input);
  }
}

CsvNextResult CsvImportModel::NextFromFiles() {
  if (files_.empty()) return {CsvNext::kStay, kAddFiles, false};
  // Every entry is looked at before the user goes on: a file that cannot be read is named now,
  // not after the wizard's last step.
  for (const std::string& entry : files_)
    if (std::optional<std::string> problem = EntryProblem(entry))
      return {CsvNext::kStay, std::string(kUnableToLoad) + "\n\n" + *problem, false};
  const std::string failure = LoadPreview();
  // Rows and columns can be chosen only from a file that was read.
  if (!preview_.loaded) {
    const std::string shown =
        failure.empty() ? std::string(kUnableToLoad) + "\n\n" + UnreadableReason(files_.front()) : failure;
    return {CsvNext::kStay, shown, false};
  }
  step_ = layout_ == kCsvSingleCylinder ? 5 : 2;
  return {CsvNext::kMoved, {}, false};
}

CsvNextResult CsvImportModel::NextFromAbscissa(const CsvStepInput& input) {
  const std::vector<int> selected = WithinTable(input.selected, false);
  if (!input.fixed_ticked && selected.empty()) return {CsvNext::kStay, {}, true};
  if (!input.fixed_ticked && selected.size() > 1) return {CsvNext::kStay, kOneColumnOnly, false};
  delimiter_type_ = input.delimiter_choice;
  if (delimiter_type_ == kCsvOther) other_delimiter_ = input.other_text.substr(0, input.other_text.empty() ? 0 : 1);
  fixed_resolution_ = input.fixed_ticked;
  if (fixed_resolution_)
    resolution_ = CsvResolutionFromText(input.resolution_text);
  else
    abscissa_column_ = selected.front();
  step_ = layout_ == kCsvCyclePerColumn ? 5 : 3;
  return {CsvNext::kMoved, {}, false};
}

CsvNextResult CsvImportModel::NextFromRow(const CsvStepInput& input, int32_t* row, bool required) {
  const std::vector<int> selected = WithinTable(input.selected, true);
  if (required && selected.empty()) return {CsvNext::kStay, kOneRowNeeded, false};
  if (selected.size() > 1) return {CsvNext::kStay, kOneRowOnly, false};
  *row = selected.empty() ? -1 : selected.front();
  ++step_;
  return {CsvNext::kMoved, {}, false};
}

void CsvImportModel::CompleteDataRow() {
  if (data_row_ != -1) return;
  data_row_ = names_row_ >= 0 ? names_row_ + 1 : 0;
  if (units_row_ >= 0 && units_row_ >= data_row_) ++data_row_;
}

CsvNextResult CsvImportModel::NextFromColumns(const CsvStepInput& input) {
  std::vector<int> selected = WithinTable(input.selected, false);
  if (selected.empty()) return {CsvNext::kStay, kOneColumnNeeded, false};
  if (layout_ == kCsvCyclePerColumn && selected.size() == 1)
    for (int column = selected.front() + 1; column < preview_.column_count; ++column) selected.push_back(column);
  std::sort(selected.begin(), selected.end());
  columns_.assign(selected.begin(), selected.end());
  load_after_ = input.load_after_ticked;
  return {CsvNext::kFinished, {}, false};
}

void CsvImportModel::Back() {
  if (step_ == 1) return;
  const bool to_files = step_ == 5 && (layout_ == kCsvSingleCylinder || layout_ == kCsvCyclePerColumn);
  step_ = to_files ? 1 : step_ - 1;
}

std::string CsvImportModel::LoadPreview() {
  if (files_.empty()) {
    preview_ = CsvPreview{};
    return {};
  }
  const std::optional<std::string> file = PreviewFileOf(files_.front());
  if (!file) return {};  // a folder without files leaves the table as it was
  if (LoadCsvPreviewFile(*file, CsvSplitFor(delimiter_type_, other_delimiter_), &preview_) ==
      CsvPreviewLoad::kUnreadable)
    return std::string(kUnableToLoad) + "\n\n" + UnreadableReason(*file);
  return {};
}

std::string CsvImportModel::ChangeDelimiter(int choice, const std::string& other_text) {
  delimiter_type_ = choice;
  if (choice == kCsvOther) other_delimiter_ = other_text.substr(0, other_text.empty() ? 0 : 1);
  return LoadPreview();
}

std::string CsvImportModel::ChangeOtherDelimiter(int choice, const std::string& other_text) {
  if (choice != kCsvOther || other_text.empty()) return {};
  other_delimiter_ = other_text.substr(0, 1);
  return LoadPreview();
}

CsvImportStored CsvImportModel::Stored() const {
  return {delimiter_type_, other_delimiter_, fixed_resolution_, resolution_, load_after_};
}

bool CsvImportModel::Import(Abscissa* abscissa, uint32_t strokes, uint32_t* crank_resolution) const {
  if (abscissa == nullptr || (strokes != 2 && strokes != 4)) return false;
  const bool built = fixed_resolution_ ? ImportFixed(abscissa, strokes, crank_resolution)
                                       : ImportFromColumn(abscissa, strokes, crank_resolution);
  if (!built) return false;
  abscissa->type = ABSCISSA_CRANKANGLE;
  snprintf(abscissa->units, sizeof abscissa->units, "%s", "deg");
  return true;
}

namespace {

// The data file whose resolution the abscissa is measured in.
OwnedFileData ScratchFile(uint32_t strokes) {
  OwnedFileData file(Create_FileData());
  if (file) file->engine.number_of_strokes = strokes;
  return file;
}

// The first multiple of the resolution that gives at least 0.1 degree over whole degrees,
// or the first one past 14400 when none up to it does.
uint32_t FixedMultiple(uint32_t resolution) {
  uint64_t a = resolution;
  while (a <= kLargestFixedMultiple && !(a % 360 == 0 && a >= kSmallestFixedMultiple)) a += resolution;
  return static_cast<uint32_t>(std::min<uint64_t>(a, UINT32_MAX));
}

}  // namespace

bool CsvImportModel::ImportFixed(Abscissa* abscissa, uint32_t strokes, uint32_t* crank_resolution) const {
  const OwnedFileData scratch = ScratchFile(strokes);
  if (!scratch) return false;
  const uint32_t resolution = CsvResolution(resolution_);
  Set_Crank_Resolution(scratch.get(),
                       static_cast<uint32_t>(std::min<uint64_t>(2ull * FixedMultiple(resolution), UINT32_MAX)));
  const int64_t start = Theta_To_Sample(scratch.get(), -90.0f * static_cast<float>(strokes));
  const uint32_t step = Degrees_To_Samples(scratch.get(), 360.0f / static_cast<float>(resolution));
  // A resolution past the theta table's limit is not applied and gives no step.
  if (step != 0)
    Set_Single_Abscissa_Block(abscissa, static_cast<uint32_t>(start), step, Get_Samples_Per_Cycle(scratch.get()) / step,
                              "deg");
  if (crank_resolution != nullptr) *crank_resolution = Get_Crank_Resolution(scratch.get());
  return true;
}

bool CsvImportModel::ImportFromColumn(Abscissa* abscissa, uint32_t strokes, uint32_t* crank_resolution) const {
  const OwnedFileData scratch = ScratchFile(strokes);
  if (!scratch) return false;
  Set_Crank_Resolution(scratch.get(), kColumnCrankResolution);
  // Every line from the data row on, read from the file itself: the table holds only the
  // first 1000 lines.
  std::vector<float> angles;
  const int first = std::max(data_row_, 0);
  if (abscissa_column_ >= 0 && !preview_.path.empty()) {
    ReadCsvLines(preview_.path, CsvSplitFor(delimiter_type_, other_delimiter_),
                 [&](int line, const std::vector<std::string_view>& fields) {
                   if (line < first) return;
                   const bool has = abscissa_column_ < int(fields.size());
                   angles.push_back(static_cast<float>(has ? CsvCellNumber(fields[abscissa_column_]) : 0.0));
                 });
  }
  abscissa_from_angles(scratch.get(), abscissa, static_cast<uint32_t>(angles.size()), angles.data());
  if (crank_resolution != nullptr) *crank_resolution = Get_Crank_Resolution(scratch.get());
  return true;
}

}  // namespace kordal::project
