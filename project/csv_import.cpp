#include "project/csv_import.h"

#include <algorithm>
#include <charconv>
#include <cmath>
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
#include "util/number_fields.h"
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

std::string AbscissaTakenAsData(int column, bool cycle_per_column);  // below, beside ColumnName

bool IsChoiceType(int32_t type) {
  return std::find(std::begin(kCsvDelimiterChoices), std::end(kCsvDelimiterChoices), type) !=
         std::end(kCsvDelimiterChoices);
}

// A type outside the choice's entries splits at the Other character: it shows as the entry
// that splits the same way (the first start's comma as "Comma"), else as "Other".
int32_t ShownDelimiterType(int32_t type, const std::string& other) {
  if (IsChoiceType(type)) return type;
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
             "Cycles will be added from the top down so start with cycle 1\nAll files must be in the same format.\n"
             "Layout: one cycle per file, one column per channel and one row per sample, beside a crank angle "
             "column or at a fixed resolution.";
    case kCsvSingleCylinder:
      return "Select the directories to process, each holding one cycle per file.  Directories can be dragged on "
             "to the window.\nAll files must be in the same format.\n"
             "Layout: one cycle per file, one row per sample at a fixed resolution, the pressure in the third "
             "column.";
    case kCsvCyclePerColumn:
      return "Select the files to process.  Each file should contain all cycles.  Files can be dragged on to the "
             "window.\nAll files must be in the same format.\n"
             "Layout: one channel per file, one column per cycle and one row per crank angle, beside a crank angle "
             "column or at a fixed resolution.";
    default:
      return "Select the files to process.  Each file should contain all cycles.  Files can be dragged on to the "
             "window.\nAll files must be in the same format.\n"
             "Layout: one column per channel and one row per sample, cycle after cycle down the rows; the crank "
             "angle column starts again each cycle (-360 to 359) or runs on (-360 to 1079 for two cycles).";
  }
}

const char kAbscissaInstruction[] =
    "Select the column indicating the crank angle abscissa\nIf this does not exist, select \"Fixed Resolution\" "
    "checkbox and specify the number of Pulses Per Rev\nClick on a row number to clear the selection\nThe table "
    "shows the file split as it will be read: check the delimiter and the decimal separator";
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

// Bytes of overlong lines passed over in one reading of a file, at most: a line of gigabytes
// is not read whole to show that it is too long.
constexpr uint64_t kLongLinePassBudget = uint64_t{64} << 20;

// A text file's own lines, read a block at a time: each line's first kCsvLineBuffer - 1 bytes
// are kept, the rest of a longer line is counted, not kept. Passing over the rest of such lines
// stops for good once kLongLinePassBudget bytes are passed over, inside the line that spent it.
// Lines end as the CSV reader ends them: at LF (a CR before it dropped), or at CR in a file
// whose first block holds CR but no LF.
class TextLines {
 public:
  explicit TextLines(FILE* file) : file_(file), block_(kBlock), text_(kCsvLineBuffer) {}

  // The next line into text(); false at the end of the file and after the budget is spent.
  bool Next() {
    if (stopped_) return false;
    std::size_t kept = 0;
    char last = '\0';  // the line's last byte before its line end
    bool any = false, ended = false;
    length_ = {};
    while (!ended && (at_ < end_ || Fill())) {
      any = true;
      const char* start = block_.data() + at_;
      const char* newline = static_cast<const char*>(std::memchr(start, line_end_, end_ - at_));
      const std::size_t piece = newline != nullptr ? std::size_t(newline - start) : end_ - at_;
      const std::size_t taken = std::min(piece, text_.size() - 1 - kept);
      std::memcpy(text_.data() + kept, start, taken);
      kept += taken;
      passed_ += piece - taken;
      if (piece > 0) last = start[piece - 1];
      length_.bytes += piece;
      at_ += piece + (newline != nullptr ? 1 : 0);
      ended = newline != nullptr;
      if (!ended && passed_ >= kLongLinePassBudget) {
        stopped_ = true;
        length_.whole = false;
        break;
      }
    }
    if (!any) return false;
    if (length_.whole && line_end_ == '\n' && last == '\r') --length_.bytes;
    text_[kept] = '\0';
    if (length_.Cut()) KeepWholeCharacters(kept);
    return true;
  }
  // The line's first part, NUL-terminated, without its line end.
  const char* text() const { return text_.data(); }
  const CsvLineLength& length() const { return length_; }

 private:
  static constexpr std::size_t kBlock = std::size_t{1} << 20;

  bool Fill() {
    at_ = 0;
    end_ = std::fread(block_.data(), 1, block_.size(), file_);
    if (!line_end_known_ && end_ > 0) {
      line_end_known_ = true;
      const char* block = block_.data();
      if (std::memchr(block, '\n', end_) == nullptr && std::memchr(block, '\r', end_) != nullptr) line_end_ = '\r';
    }
    return end_ > 0;
  }
  // The kept part of a cut line ends with whole UTF-8 characters: a cut one would make the
  // file read as Windows-1252.
  void KeepWholeCharacters(std::size_t kept) {
    for (int i = 0; i < 3 && kept > 0 && static_cast<unsigned char>(text_[kept - 1]) >= 0x80; ++i) --kept;
    text_[kept] = '\0';
  }

  FILE* file_;
  std::vector<char> block_, text_;
  std::size_t at_ = 0, end_ = 0;
  CsvLineLength length_;
  uint64_t passed_ = 0;
  bool stopped_ = false;
  char line_end_ = '\n';
  bool line_end_known_ = false;
};

}  // namespace

int CsvDelimiterEntry(int32_t type) {
  const auto* found = std::find(std::begin(kCsvDelimiterChoices), std::end(kCsvDelimiterChoices), type);
  return found == std::end(kCsvDelimiterChoices) ? CsvDelimiterEntry(kCsvOther)
                                                 : static_cast<int>(found - std::begin(kCsvDelimiterChoices));
}

int32_t CsvDelimiterOfEntry(int entry) {
  return entry >= 0 && entry < int(std::size(kCsvDelimiterChoices)) ? kCsvDelimiterChoices[entry] : kCsvOther;
}

CsvSplit CsvSplitFor(int32_t delimiter_type, const std::string& other_delimiter) {
  switch (delimiter_type) {
    case kCsvComma: return {SPLIT_COMMA, '\0'};
    case kCsvSemicolon: return {SPLIT_SEMICOLON, '\0'};
    case kCsvTab: return {SPLIT_TAB, '\0'};
    case kCsvSpace: return {SPLIT_BLANK, '\0'};
    default: {
      const std::string legacy = text::Utf8ToWindows1252(other_delimiter);
      return {legacy.empty() ? 0u : unsigned{SPLIT_EXTRA}, legacy.empty() ? '\0' : legacy[0]};
    }
  }
}

CsvFormat CsvFormatFor(int32_t delimiter_type, const std::string& other_delimiter, bool decimal_comma) {
  const CsvSplit split = CsvSplitFor(delimiter_type, other_delimiter);
  CsvFormat format;
  if (split.flags == SPLIT_COMMA) {
    format.separator = ',';
  } else if (split.flags == SPLIT_SEMICOLON) {
    format.separator = ';';
  } else {
    // The preview's runs of tabs, spaces or the Other character count as one separator; with
    // no separator at all a line is one field, as no line holds a line break.
    format.merge_runs = true;
    format.separator = split.flags == SPLIT_TAB     ? '\t'
                       : split.flags == SPLIT_BLANK ? ' '
                       : split.flags == SPLIT_EXTRA ? split.extra
                                                    : '\n';
  }
  format.decimal = decimal_comma && format.separator != ',' ? ',' : '.';
  return format;
}

namespace {

constexpr int kGuessLines = 200;
// A delimiter counts as the file's when it splits at least this share of its lines.
constexpr double kGuessShare = 0.8;

// Whether every field is a number with a decimal point, or (the comma not separating) with a
// decimal comma.
bool NumericFields(const std::vector<std::string_view>& fields, bool comma_separates) {
  for (std::string_view field : fields)
    if (!CsvCellValue(field, false) && (comma_separates || !CsvCellValue(field, true))) return false;
  return true;
}

struct DelimiterScore {
  int split = 0;    // lines split into more than one field
  int numeric = 0;  // of them, lines of numbers only
};

}  // namespace

CsvFormatGuess GuessCsvFormat(const std::string& path) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (file == nullptr) return {};
  std::vector<std::string> lines;
  TextLines text(file.get());
  while (int(lines.size()) < kGuessLines && text.Next()) {
    std::string line = text.text();
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (!line.empty()) lines.push_back(std::move(line));
  }
  if (lines.empty()) return {};
  // Characters that no number holds first: a semicolon file of decimal commas splits at commas too.
  const int32_t candidates[] = {kCsvSemicolon, kCsvTab, kCsvComma, kCsvSpace};
  FieldBuffers buffers;
  if (!buffers.ok()) return {};
  int32_t best = -1;
  DelimiterScore best_score;
  for (int32_t candidate : candidates) {
    const CsvSplit split = CsvSplitFor(candidate, {});
    DelimiterScore score;
    for (const std::string& line : lines) {
      int count = 0;
      Split_Delimited(line.c_str(), buffers.fields(), kCsvPreviewColumns, kCsvLineBuffer, &count, split.flags,
                      split.extra);
      if (count < 2) continue;
      ++score.split;
      const std::vector<std::string_view> fields(buffers.fields(), buffers.fields() + count);
      if (NumericFields(fields, candidate == kCsvComma)) ++score.numeric;
    }
    if (score.split < kGuessShare * double(lines.size())) continue;
    if (best < 0 || score.numeric > best_score.numeric) {
      best = candidate;
      best_score = score;
    }
  }
  CsvFormatGuess guess;
  if (best < 0) return guess;
  guess.delimiter = best;
  if (best == kCsvComma) {
    guess.decimal_comma = false;
    return guess;
  }
  // The separator the numbers hold, where any holds one.
  int points = 0, commas = 0;
  const CsvSplit split = CsvSplitFor(best, {});
  for (const std::string& line : lines) {
    int count = 0;
    Split_Delimited(line.c_str(), buffers.fields(), kCsvPreviewColumns, kCsvLineBuffer, &count, split.flags,
                    split.extra);
    for (int i = 0; i < count; ++i) {
      const std::string_view field = buffers.fields()[i];
      if (field.find('.') != std::string_view::npos && CsvCellValue(field, false)) ++points;
      if (field.find(',') != std::string_view::npos && CsvCellValue(field, true)) ++commas;
    }
  }
  if (points > 0 || commas > 0) guess.decimal_comma = commas > points;
  return guess;
}

bool ReadCsvLines(const std::string& path, const CsvSplit& split, const CsvLineVisitor& line) {
  std::unique_ptr<FILE, FileCloser> file(fopen(path.c_str(), "rb"));
  if (file == nullptr) return false;
  FieldBuffers buffers;
  if (!buffers.ok()) {
    log::ReportAllocationFailure(LOG_ERROR);
    return false;
  }
  TextLines text(file.get());
  std::vector<std::string_view> fields;
  for (int number = 0; text.Next(); ++number) {
    int count = 0;
    Split_Delimited(text.text(), buffers.fields(), kCsvPreviewColumns, kCsvLineBuffer, &count, split.flags,
                    split.extra);
    fields.assign(buffers.fields(), buffers.fields() + count);
    line(number, fields, text.length());
  }
  return true;
}

std::optional<double> CsvCellValue(std::string_view cell, bool decimal_comma) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!cell.empty() && blank(cell.front())) cell.remove_prefix(1);
  while (!cell.empty() && blank(cell.back())) cell.remove_suffix(1);
  if (!cell.empty() && cell.front() == '+') cell.remove_prefix(1);
  std::string pointed;
  if (decimal_comma) {
    if (cell.find('.') != std::string_view::npos) return std::nullopt;
    pointed.assign(cell);
    std::replace(pointed.begin(), pointed.end(), ',', '.');
    cell = pointed;
  }
  double value = 0.0;
  const auto [end, error] = std::from_chars(cell.data(), cell.data() + cell.size(), value);
  // from_chars takes "nan" and "inf", which no angle or sample is.
  if (cell.empty() || error != std::errc() || end != cell.data() + cell.size() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

double CsvCellNumber(std::string_view cell, bool decimal_comma) {
  return CsvCellValue(cell, decimal_comma).value_or(0.0);
}

std::string CsvPreview::LongLineRefusal() const {
  if (first_long_line < 0) return {};
  const std::string length = std::to_string(first_long_length.bytes);
  return "The import will refuse this file: a line is longer than " + std::to_string(kMaxCsvLineLength) +
         " characters\n\n" + path + " line " + std::to_string(first_long_line + 1) + " holds " +
         (first_long_length.whole ? length : "more than " + length) +
         " characters. The table shows the first part of each such line, marked \"cut\" at its number" +
         (first_long_length.whole ? "." : "; the file was read no further.");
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
  const bool read = ReadCsvLines(
      path, split, [&](int number, const std::vector<std::string_view>& fields, const CsvLineLength& length) {
        for (std::string_view field : fields) utf8 = utf8 && text::IsValidUtf8(field);
        if (number < kCsvPreviewRows) {
          raw.emplace_back(fields.begin(), fields.end());
          preview->cut.push_back(length.Cut());
        }
        if (length.Cut() && preview->first_long_line < 0) {
          preview->first_long_line = number;
          preview->first_long_length = length;
        }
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

kordal::util::NumberReading ReadFixedResolution(const std::string& text) {
  const kordal::util::NumberField field{"Fixed Resolution", kordal::util::NumberForm::kWhole, 1, kMaxFixedResolution};
  return kordal::util::ReadNumberField(field, text, nullptr);
}

CsvImportModel::CsvImportModel(int32_t layout, const CsvImportStored& stored, char locale_decimal)
    : layout_(layout),
      delimiter_type_(ShownDelimiterType(stored.delimiter_type, stored.other_delimiter)),
      other_delimiter_(stored.other_delimiter),
      fixed_resolution_(stored.fixed_resolution),
      resolution_(CsvResolution(stored.resolution)),
      load_after_(stored.load_after) {
  // Where the comma is the decimal separator, spreadsheets separate their fields by semicolons.
  if (locale_decimal == ',') {
    decimal_comma_ = true;
    if (stored.delimiter_type == kCsvNoStoredDelimiter) delimiter_type_ = kCsvSemicolon;
  }
  if (delimiter_type_ == kCsvComma) decimal_comma_ = false;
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
  if (const std::optional<std::string> first = PreviewFileOf(files_.front())) FollowFile(*first);
  const std::string failure = LoadPreview();
  // Rows and columns can be chosen only from a file that was read.
  if (!preview_.loaded) {
    const std::string shown =
        failure.empty() ? std::string(kUnableToLoad) + "\n\n" + UnreadableReason(files_.front()) : failure;
    return {CsvNext::kStay, shown, false};
  }
  step_ = layout_ == kCsvSingleCylinder ? 5 : 2;
  // The table is shown as the file holds it; a line the import refuses is named at once.
  return {CsvNext::kMoved, preview_.LongLineRefusal(), false};
}

// A new first file sets the delimiter and the decimal separator its lines show; the same file
// again keeps what the user chose for it.
void CsvImportModel::FollowFile(const std::string& path) {
  if (path == followed_) return;
  followed_ = path;
  const CsvFormatGuess guess = GuessCsvFormat(path);
  if (guess.delimiter) delimiter_type_ = *guess.delimiter;
  if (guess.decimal_comma) decimal_comma_ = *guess.decimal_comma;
  if (delimiter_type_ == kCsvComma) decimal_comma_ = false;
}

CsvNextResult CsvImportModel::NextFromAbscissa(const CsvStepInput& input) {
  const std::vector<int> selected = WithinTable(input.selected, false);
  if (!input.fixed_ticked && selected.empty()) return {CsvNext::kStay, {}, true};
  if (!input.fixed_ticked && selected.size() > 1) return {CsvNext::kStay, kOneColumnOnly, false};
  delimiter_type_ = input.delimiter_choice;
  if (delimiter_type_ == kCsvOther) other_delimiter_ = input.other_text.substr(0, input.other_text.empty() ? 0 : 1);
  decimal_comma_ = input.decimal_comma && delimiter_type_ != kCsvComma;
  if (input.fixed_ticked) {
    const kordal::util::NumberReading reading = ReadFixedResolution(input.resolution_text);
    if (!reading.value) return {CsvNext::kStay, reading.refusal, false, true};
    resolution_ = static_cast<uint32_t>(*reading.value);
  } else {
    abscissa_column_ = selected.front();
  }
  fixed_resolution_ = input.fixed_ticked;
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
  // The crank angle is the abscissa of every column: taken as data too it would be read as a
  // channel (or a cycle) of angles.
  const int abscissa = fixed_resolution_ ? -1 : abscissa_column_;
  if (abscissa >= 0 && std::find(selected.begin(), selected.end(), abscissa) != selected.end())
    return {CsvNext::kStay, AbscissaTakenAsData(abscissa, layout_ == kCsvCyclePerColumn), false};
  if (layout_ == kCsvCyclePerColumn && selected.size() == 1)
    for (int column = selected.front() + 1; column < preview_.column_count; ++column)
      if (column != abscissa) selected.push_back(column);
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
  if (choice == kCsvComma) decimal_comma_ = false;
  if (choice == kCsvOther) other_delimiter_ = other_text.substr(0, other_text.empty() ? 0 : 1);
  return LoadPreview();
}

std::string CsvImportModel::ChangeOtherDelimiter(int choice, const std::string& other_text) {
  if (choice != kCsvOther || other_text.empty()) return {};
  other_delimiter_ = other_text.substr(0, 1);
  return LoadPreview();
}

void CsvImportModel::ChangeDecimal(bool decimal_comma) {
  decimal_comma_ = decimal_comma && delimiter_type_ != kCsvComma;
}

CsvFormat CsvImportModel::Format() const { return CsvFormatFor(delimiter_type_, other_delimiter_, decimal_comma_); }

CsvImportStored CsvImportModel::Stored() const {
  return {delimiter_type_, other_delimiter_, fixed_resolution_, resolution_, load_after_};
}

bool CsvImportModel::Import(Abscissa* abscissa, uint32_t strokes, uint32_t* crank_resolution,
                            std::string* reason) const {
  if (abscissa == nullptr || (strokes != 2 && strokes != 4)) return false;
  std::string why;
  const bool built = fixed_resolution_ ? ImportFixed(abscissa, strokes, crank_resolution)
                                       : ImportFromColumn(abscissa, strokes, crank_resolution, &why);
  if (reason != nullptr) *reason = why;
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

namespace {

struct ColumnAngle {
  int line;  // 1-based line of the file
  double angle;
};

// A column as the user finds it: its number and the table's letters.
std::string ColumnName(int column) {
  std::string letters;
  for (int n = column + 1; n > 0; n = (n - 1) / 26) letters.insert(letters.begin(), char('A' + (n - 1) % 26));
  return "column " + std::to_string(column + 1) + " (" + letters + ")";
}

// The box of a data selection that holds the crank-angle column.
std::string AbscissaTakenAsData(int column, bool cycle_per_column) {
  return "The crank angle abscissa is " + ColumnName(column) + ", which cannot also be " +
         (cycle_per_column ? "the column of the first cycle" : "a column of channel data") +
         ".  Select the data columns beside it.";
}

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// The crank angles of `column` from line `first` (0-based) on. A cell that is not a number,
// or an empty one before more angles, ends the list with *problem set; empty lines at the
// end are no angles.
std::vector<ColumnAngle> ColumnAngles(const std::string& path, const CsvSplit& split, int column, int first,
                                      bool decimal_comma, std::string* problem) {
  std::vector<ColumnAngle> angles;
  int blank = -1;  // the first empty cell since the last angle
  ReadCsvLines(path, split, [&](int line, const std::vector<std::string_view>& fields, const CsvLineLength&) {
    if (line < first || !problem->empty()) return;
    const std::string_view cell = column < int(fields.size()) ? fields[column] : std::string_view();
    if (cell.find_first_not_of(" \t\r\n") == std::string_view::npos) {
      if (blank < 0) blank = line + 1;
      return;
    }
    const std::optional<double> angle = CsvCellValue(cell, decimal_comma);
    if (blank >= 0 || !angle) {
      const int at = blank >= 0 ? blank : line + 1;
      *problem = "line " + std::to_string(at) + " " + ColumnName(column) + ": " +
                 (blank >= 0 ? std::string("empty") : "'" + std::string(cell.substr(0, 40)) + "'") +
                 ", a crank angle (a number with a decimal " + (decimal_comma ? "comma" : "point") + ") was expected";
      return;
    }
    angles.push_back({line + 1, *angle});
  });
  return angles;
}

// The samples of the first cycle: the angles until they stop rising or reach a cycle past the
// first.
size_t FirstCycleLength(const std::vector<ColumnAngle>& angles, uint32_t strokes) {
  const double cycle = 180.0 * strokes;
  size_t k = 1;
  while (k < angles.size() && angles[k].angle > angles[k - 1].angle && angles[k].angle < angles[0].angle + cycle) ++k;
  return k;
}

// Every line past the first cycle repeats its angles, or runs on by a cycle each time; the
// line that does neither, with what it holds and what was expected.
std::string LaterCyclesProblem(const std::vector<ColumnAngle>& angles, size_t n, uint32_t strokes, int column) {
  if (angles.size() <= n || n < 2) return {};
  const bool runs_on = angles[n].angle > angles[n - 1].angle;
  double smallest = angles[1].angle - angles[0].angle;
  for (size_t i = 2; i < n; ++i) smallest = std::min(smallest, angles[i].angle - angles[i - 1].angle);
  const double tolerance = 0.25 * smallest;
  for (size_t i = n; i < angles.size(); ++i) {
    const size_t cycle = i / n;
    const double expected = angles[i % n].angle + (runs_on ? double(cycle) * 180.0 * strokes : 0.0);
    if (std::fabs(angles[i].angle - expected) <= tolerance) continue;
    return "line " + std::to_string(angles[i].line) + " " + ColumnName(column) + ": crank angle " +
           Number(angles[i].angle) + " found, " + Number(expected) + " expected: the first cycle holds " +
           std::to_string(n) + " samples (lines " + std::to_string(angles[0].line) + " to " +
           std::to_string(angles[n - 1].line) + "), and every cycle after it " +
           (runs_on ? "runs on from it by " + Number(180.0 * strokes) + " degrees" : "repeats its angles");
  }
  return {};
}

// Why abscissa_from_angles refused the angles.
std::string AnglesProblem(const std::vector<ColumnAngle>& angles, int column, int first_line) {
  if (angles.size() < 2)
    return ColumnName(column) + " holds " + std::to_string(angles.size()) + " crank angle(s) from line " +
           std::to_string(first_line) + " on; two or more rising angles were expected";
  for (size_t j = 1; j < angles.size(); ++j) {
    // As abscissa_from_angles compares them: in floats, by the float epsilon.
    if (static_cast<float>(angles[j].angle) - static_cast<float>(angles[j - 1].angle) >= kFloatEpsilon) continue;
    return "line " + std::to_string(angles[j].line) + " " + ColumnName(column) + ": crank angle " +
           Number(angles[j].angle) + " after " + Number(angles[j - 1].angle) +
           "; the angles of a cycle were expected to rise from line to line";
  }
  return ColumnName(column) +
         ": the crank angles change their step more than four times; at most five runs of "
         "equal steps were expected";
}

}  // namespace

bool CsvImportModel::ImportFromColumn(Abscissa* abscissa, uint32_t strokes, uint32_t* crank_resolution,
                                      std::string* reason) const {
  const OwnedFileData scratch = ScratchFile(strokes);
  if (!scratch) return false;
  Set_Crank_Resolution(scratch.get(), kColumnCrankResolution);
  if (crank_resolution != nullptr) *crank_resolution = Get_Crank_Resolution(scratch.get());
  if (abscissa_column_ < 0 || preview_.path.empty()) {
    *reason = "No crank angle column was chosen";
    return true;
  }
  // Every line from the data row on, read from the file itself: the table holds only the
  // first 1000 lines.
  const int first = std::max(data_row_, 0);
  std::vector<ColumnAngle> angles = ColumnAngles(preview_.path, CsvSplitFor(delimiter_type_, other_delimiter_),
                                                 abscissa_column_, first, decimal_comma_, reason);
  if (!reason->empty()) return true;
  if (layout_ == kCsvAllCycles) {
    const size_t n = FirstCycleLength(angles, strokes);
    *reason = LaterCyclesProblem(angles, n, strokes, abscissa_column_);
    if (!reason->empty()) return true;
    angles.resize(n);
  }
  std::vector<float> values;
  for (const ColumnAngle& a : angles) values.push_back(static_cast<float>(a.angle));
  if (!abscissa_from_angles(scratch.get(), abscissa, static_cast<uint32_t>(values.size()), values.data()))
    *reason = AnglesProblem(angles, abscissa_column_, first + 1);
  return true;
}

}  // namespace kordal::project
