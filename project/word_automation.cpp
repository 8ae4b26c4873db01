/*
 * Builds a .docx report from calls and property puts that arrive by name. NewWordApplication
 * reserves an empty file, and Documents.Add creates the one Report that the document, range,
 * table, cell and picture handles share through ReportPtr. Handles keep indexes into the Report's
 * blocks, not pointers, and change the document only in memory. Releasing the last handle destroys
 * the Report, which writes the file and then calls the open callback. A method answers
 * std::nullopt when it refuses and an empty Variant when it succeeds with nothing to return.
 */
#include "project/word_automation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <vector>

#include <wx/filename.h>

#include "project/word_document.h"
#include "util/log.h"

namespace kordal::project {

namespace {

using kordal::automation::Arguments;
using kordal::automation::Object;
using kordal::automation::ObjectPtr;
using kordal::automation::Result;
using kordal::automation::Variant;

constexpr int kReportAttempts = 100;

// A missing argument gives nullopt, not 0, so a caller can refuse it (AddTable) or choose a
// default (the height rule in SetHeight).
std::optional<int64_t> Integer(const Arguments& arguments, size_t at) {
  if (at >= arguments.size()) return std::nullopt;
  return kordal::automation::AsInteger(Result(arguments[at]));
}

// Anything but a double or an integer counts as 0.0. A page width sent as text is therefore
// refused, while a margin sent as text becomes 0.
double Real(const Variant& value) {
  if (const double* real = std::get_if<double>(&value)) return *real;
  if (const int64_t* integer = std::get_if<int64_t>(&value)) return static_cast<double>(*integer);
  return 0.0;
}

// Any non-zero integer is true, so -1 counts as set; a double is false whatever its value.
bool Flag(const Variant& value) {
  if (const bool* flag = std::get_if<bool>(&value)) return *flag;
  if (const int64_t* integer = std::get_if<int64_t>(&value)) return *integer != 0;
  return false;
}

std::string Text(const Arguments& arguments, size_t at) {
  return at < arguments.size() ? kordal::automation::AsText(Result(arguments[at])) : std::string();
}

// Members without an object of their own take the value and change nothing.
class Inert : public Object {
 public:
  // Reads and calls of unknown names yield nullopt, but an unknown put reports success, so a
  // caller can send settings that have no counterpart here and carry on.
  Result GetProperty(const std::string&, const Arguments&) override { return std::nullopt; }
  bool PutProperty(const std::string&, const Variant&) override { return true; }
  Result CallMethod(const std::string&, const Arguments&) override { return std::nullopt; }
  using Object::GetProperty;
};

// The document being built and the file it goes to once no handle holds it.
struct Report {
  WordDocument document;
  // Names a file that already exists, empty, from ReserveReportFile until the destructor fills or
  // removes it.
  std::string path;
  std::function<void(const std::string&)> open;

  // Runs when the last handle is released, so one handle kept alive delays the file. If writing
  // fails, the reserved file is removed, a warning is logged and `open` is not called.
  ~Report() {
    if (WriteDocx(document, path)) {
      if (open) open(path);
      return;
    }
    std::remove(path.c_str());
    logmessage(LOG_WARNING, "The report could not be written to %s.", path.c_str());
  }
  // Gives nullptr for a section break or an index past the end. Blocks are only ever appended, so
  // a block index stays valid for the Report's life, but the returned pointer holds only until the
  // next block is added.
  WordTable* Table(size_t block) {
    return block < document.blocks.size() && !document.blocks[block].section_break ? &document.blocks[block].table
                                                                                  : nullptr;
  }
};
using ReportPtr = std::shared_ptr<Report>;

// Where a range points: the document's end, or one cell of one table.
struct Place {
  // Counts from 0, and means something only when `row` is set; the default Place stands for the
  // document's end.
  size_t block = 0;
  int row = -1;
  int column = -1;
  bool InCell() const { return row >= 0; }
};

// Answers nullptr for the document's end too, which is how cell-only operations refuse such a
// range. Only upper bounds are tested here; TableObject's Cell has already ruled out a negative
// column.
WordCell* CellAt(Report& report, const Place& place) {
  WordTable* table = place.InCell() ? report.Table(place.block) : nullptr;
  if (!table || place.row >= table->rows || place.column >= table->columns) return nullptr;
  return &table->At(place.row, place.column);
}

// Refers to its picture by position, because adding another picture to the cell may move the
// vector's elements. Pictures are only appended, so the position keeps naming the same one.
class PictureObject : public Inert {
 public:
  PictureObject(ReportPtr report, Place place, size_t index) : report_(std::move(report)), place_(place), index_(index) {}
  bool PutProperty(const std::string& name, const Variant& value) override {
    WordCell* cell = CellAt(*report_, place_);
    if (!cell || index_ >= cell->pictures.size()) return false;
    WordPicture& picture = cell->pictures[index_];
    if (name == "ScaleHeight") picture.scale_height = Real(value);
    if (name == "ScaleWidth") picture.scale_width = Real(value);
    if (name == "LockAspectRatio") picture.lock_aspect = Flag(value);
    return true;
  }

 private:
  ReportPtr report_;
  Place place_;
  size_t index_;
};

// Each '\n' and each '\r' starts a new entry, and the result is never empty, which InsertText
// needs for front() and back().
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines(1);
  for (char c : text) {
    if (c == '\n' || c == '\r')
      lines.emplace_back();
    else
      lines.back() += c;
  }
  return lines;
}

// `text` into the cell's paragraphs, before or after what they hold.
void InsertText(WordCell& cell, const std::string& text, bool before) {
  // The cell must hold at least one paragraph, as the new text joins an existing one. With
  // paragraphs "x", "y" and the text "a\nb", inserting before gives "a", "bx", "y"; inserting
  // after gives "x", "ya", "b".
  std::vector<std::string> lines = Lines(text);
  std::vector<std::string>& paragraphs = cell.paragraphs;
  if (before) {
    lines.back() += paragraphs.front();
    paragraphs.erase(paragraphs.begin());
    paragraphs.insert(paragraphs.begin(), lines.begin(), lines.end());
  } else {
    paragraphs.back() += lines.front();
    paragraphs.insert(paragraphs.end(), lines.begin() + 1, lines.end());
  }
}

// Takes the whole file into memory, so the image on disk is not needed again when the report is
// written. A file that cannot be opened, or whose pixel size PngSize cannot tell, gives nullopt.
std::optional<WordPicture> ReadPicture(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  WordPicture picture;
  picture.png.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  if (!PngSize(picture.png, &picture.width_px, &picture.height_px)) return std::nullopt;
  return picture;
}

class TableObject;

// Serves two kinds of place: at the document's end it accepts new tables, in a cell it accepts
// text, pictures and formatting.
class RangeObject : public Inert {
 public:
  RangeObject(ReportPtr report, Place place) : report_(std::move(report)), place_(place) {}
  bool PutProperty(const std::string& name, const Variant& value) override {
    WordCell* cell = CellAt(*report_, place_);
    if (!cell) return false;
    // Formatting belongs to the whole cell, not to a stretch of text, and the size is cut to a
    // whole number: 9.5 becomes 9.
    if (name == "Font.Size") cell->font_size = static_cast<int>(Real(value));
    if (name == "Font.Italic") cell->italic = Flag(value);
    if (name == "ParagraphFormat.Alignment") cell->alignment = static_cast<int>(Real(value));
    return true;
  }
  Result CallMethod(const std::string& name, const Arguments& arguments) override;

 private:
  Result AddTable(const Arguments& arguments);
  Result AddPicture(const Arguments& arguments);
  ReportPtr report_;
  Place place_;
};

class CellObject : public Inert {
 public:
  CellObject(ReportPtr report, Place place) : report_(std::move(report)), place_(place) {}
  const Place& place() const { return place_; }
  bool PutProperty(const std::string& name, const Variant& value) override {
    WordCell* cell = CellAt(*report_, place_);
    if (cell && name == "VerticalAlignment") cell->vertical_alignment = static_cast<int>(Real(value));
    return cell != nullptr;
  }
  Result GetProperty(const std::string& name, const Arguments&) override {
    if (name != "Range") return std::nullopt;
    return Variant(ObjectPtr(std::make_shared<RangeObject>(report_, place_)));
  }
  // Merges rightwards within one row only: the argument must be a cell handle in a later column of
  // the same row, otherwise nothing changes.
  Result CallMethod(const std::string& name, const Arguments& arguments) override {
    if (name != "Merge" || arguments.empty()) return std::nullopt;
    // The raw pointer stays valid after the temporary is gone because `arguments` still holds the
    // handle.
    const auto* other = dynamic_cast<const CellObject*>(kordal::automation::AsObject(Result(arguments[0])).get());
    WordCell* cell = CellAt(*report_, place_);
    if (!other || !cell || other->place_.row != place_.row || other->place_.column <= place_.column) return std::nullopt;
    // CellAt has found the cell, so Table cannot return nullptr here.
    WordTable& table = *report_->Table(place_.block);
    // Merging column 0 with column 2 marks columns 1 and 2 as merged away and gives column 0 a
    // span of 3.
    for (int column = place_.column + 1; column <= other->place_.column; ++column)
      table.At(place_.row, column).merged_away = true;
    cell->span = other->place_.column - place_.column + 1;
    return Variant();
  }
  using Object::GetProperty;

 private:
  ReportPtr report_;
  Place place_;
};

// A row or a column of a table, sized by SetHeight or SetWidth with its rule.
class LineObject : public Inert {
 public:
  LineObject(ReportPtr report, size_t block, int index, bool row)
      : report_(std::move(report)), block_(block), index_(index), row_(row) {}
  // The index is not checked again: LinesObject's Item has checked it, and a table keeps its size
  // once AddTable has made it.
  Result CallMethod(const std::string& name, const Arguments& arguments) override {
    WordTable* table = report_->Table(block_);
    if (!table || arguments.empty()) return std::nullopt;
    const double points = Real(arguments[0]);
    if (row_ && name == "SetHeight") {
      table->row_heights[static_cast<size_t>(index_)] = points;
      // Without a second argument the rule is 0, the value AddTable also starts with.
      table->height_rules[static_cast<size_t>(index_)] = static_cast<int>(Integer(arguments, 1).value_or(0));
      return Variant();
    }
    if (!row_ && name == "SetWidth") {
      table->column_widths[static_cast<size_t>(index_)] = points;
      return Variant();
    }
    return std::nullopt;
  }

 private:
  ReportPtr report_;
  size_t block_;
  int index_;
  bool row_;
};

class LinesObject : public Inert {
 public:
  LinesObject(ReportPtr report, size_t block, bool rows) : report_(std::move(report)), block_(block), rows_(rows) {}
  Result CallMethod(const std::string& name, const Arguments& arguments) override {
    const WordTable* table = report_->Table(block_);
    const std::optional<int64_t> index = Integer(arguments, 0);
    // Callers count from 1 and the vectors from 0: Item(1) becomes index 0, and Item(0) is
    // refused.
    if (name != "Item" || !table || !index || *index < 1 || *index > (rows_ ? table->rows : table->columns))
      return std::nullopt;
    return Variant(ObjectPtr(std::make_shared<LineObject>(report_, block_, static_cast<int>(*index - 1), rows_)));
  }

 private:
  ReportPtr report_;
  size_t block_;
  bool rows_;
};

class TableObject : public Inert {
 public:
  TableObject(ReportPtr report, size_t block) : report_(std::move(report)), block_(block) {}
  bool PutProperty(const std::string& name, const Variant& value) override {
    WordTable* table = report_->Table(block_);
    if (table && name == "Style") table->style = kordal::automation::AsText(Result(value));
    return table != nullptr;
  }
  Result GetProperty(const std::string& name, const Arguments&) override {
    if (name != "Rows" && name != "Columns") return std::nullopt;
    return Variant(ObjectPtr(std::make_shared<LinesObject>(report_, block_, name == "Rows")));
  }
  Result CallMethod(const std::string& name, const Arguments& arguments) override {
    const WordTable* table = report_->Table(block_);
    // Both numbers are checked against the table before they are narrowed to int; Cell(2, 3) then
    // becomes row 1, column 2.
    const std::optional<int64_t> row = Integer(arguments, 0), column = Integer(arguments, 1);
    if (name != "Cell" || !table || !row || !column || *row < 1 || *row > table->rows || *column < 1 ||
        *column > table->columns)
      return std::nullopt;
    const Place place{block_, static_cast<int>(*row - 1), static_cast<int>(*column - 1)};
    return Variant(ObjectPtr(std::make_shared<CellObject>(report_, place)));
  }
  using Object::GetProperty;

 private:
  ReportPtr report_;
  size_t block_;
};

// Defined down here because AddTable and AddPicture create handles whose classes must be complete.
// Text sent to a range outside a cell is refused.
Result RangeObject::CallMethod(const std::string& name, const Arguments& arguments) {
  WordCell* cell = CellAt(*report_, place_);
  if (name == "InsertBreak") {
    // The break goes to the document's end wherever the range points. In an empty document it adds
    // nothing yet still succeeds, so a report never starts with a break.
    if (!report_->document.blocks.empty()) report_->document.blocks.push_back(WordBlock{true, {}});
    return Variant();
  }
  if (name == "Tables.Add") return AddTable(arguments);
  if (name == "InlineShapes.AddPicture") return AddPicture(arguments);
  if ((name == "InsertBefore" || name == "InsertAfter") && cell) {
    InsertText(*cell, Text(arguments, 0), name == "InsertBefore");
    return Variant();
  }
  return std::nullopt;
}

// Rows and columns are the second and third arguments; the first is not looked at. Tables cannot
// be nested, so a range in a cell is refused.
Result RangeObject::AddTable(const Arguments& arguments) {
  const std::optional<int64_t> rows = Integer(arguments, 1), columns = Integer(arguments, 2);
  // The limit is on the number of cells: 100 x 100 is accepted, 101 x 100 is not.
  if (place_.InCell() || !rows || !columns || *rows < 1 || *columns < 1 || *rows * *columns > 10000)
    return std::nullopt;
  WordBlock block;
  WordTable& table = block.table;
  table.rows = static_cast<int>(*rows);
  table.columns = static_cast<int>(*columns);
  // These vectors and the cell array must match the row and column counts, as later handles check
  // their indexes against the counts alone.
  table.row_heights.assign(static_cast<size_t>(table.rows), 0.0);
  table.height_rules.assign(static_cast<size_t>(table.rows), 0);
  table.column_widths.assign(static_cast<size_t>(table.columns), 0.0);
  table.cells.assign(static_cast<size_t>(table.rows * table.columns), WordCell());
  // The block is moved away here, so `table` must not be used after this line; the new block's
  // index is the last one.
  report_->document.blocks.push_back(std::move(block));
  return Variant(ObjectPtr(std::make_shared<TableObject>(report_, report_->document.blocks.size() - 1)));
}

Result RangeObject::AddPicture(const Arguments& arguments) {
  WordCell* cell = CellAt(*report_, place_);
  std::optional<WordPicture> picture = ReadPicture(Text(arguments, 0));
  // Tested before anything is stored, so a missing cell or unreadable image leaves the document
  // unchanged.
  if (!cell || !picture) return std::nullopt;
  cell->pictures.push_back(std::move(*picture));
  return Variant(ObjectPtr(std::make_shared<PictureObject>(report_, place_, cell->pictures.size() - 1)));
}

// "Characters.Last" and "Range" both lead to the document's end, where tables are appended in the
// order of the calls.
class DocumentObject : public Inert {
 public:
  explicit DocumentObject(ReportPtr report) : report_(std::move(report)) {}
  bool PutProperty(const std::string& name, const Variant& value) override;
  Result GetProperty(const std::string& name, const Arguments&) override {
    if (name != "Characters.Last") return std::nullopt;
    return Variant(ObjectPtr(std::make_shared<RangeObject>(report_, Place{})));
  }
  Result CallMethod(const std::string& name, const Arguments&) override {
    if (name != "Range") return std::nullopt;
    return Variant(ObjectPtr(std::make_shared<RangeObject>(report_, Place{})));
  }
  using Object::GetProperty;

 private:
  ReportPtr report_;
};

// Unlike the other handles, an unknown property is refused here. The orientation is accepted, but
// its value is not used.
bool DocumentObject::PutProperty(const std::string& name, const Variant& value) {
  WordPageSetup& page = report_->document.page;
  const double number = Real(value);
  // A page without a size cannot be laid out: such a width or height is refused.
  if ((name == "PageSetup.PageWidth" || name == "PageSetup.PageHeight") && number <= 0) return false;
  if (name == "PageSetup.PageWidth") page.width = number;
  else if (name == "PageSetup.PageHeight") page.height = number;
  else if (name == "PageSetup.TopMargin") page.top = number;
  else if (name == "PageSetup.BottomMargin") page.bottom = number;
  else if (name == "PageSetup.LeftMargin") page.left = number;
  else if (name == "PageSetup.RightMargin") page.right = number;
  else if (name == "PageSetup.Gutter") page.gutter = number;
  else if (name == "PageSetup.HeaderDistance") page.header = number;
  else if (name == "PageSetup.FooterDistance") page.footer = number;
  else if (name != "PageSetup.Orientation") return false;
  // As Word, the page is landscape when it is wider than high, whatever was sent first.
  page.landscape = page.width > page.height;
  return true;
}

class ApplicationObject : public Inert {
 public:
  ApplicationObject(std::string path, std::function<void(const std::string&)> open)
      : path_(std::move(path)), open_(std::move(open)) {}
  ~ApplicationObject() override {
    // No document added: the reserved file goes again.
    if (!added_) std::remove(path_.c_str());
  }
  Result CallMethod(const std::string& name, const Arguments&) override {
    // An application makes one document; a second request gets nullopt, as there is only one
    // reserved file.
    if (name != "Documents.Add" || added_) return std::nullopt;
    // From here the Report answers for the reserved file, and the application's destructor leaves
    // it alone.
    added_ = true;
    auto report = std::make_shared<Report>();
    // The Report has its own copies of path and callback, so the application handle may be
    // released before the document.
    report->path = path_;
    report->open = open_;
    return Variant(ObjectPtr(std::make_shared<DocumentObject>(report)));
  }

 private:
  std::string path_;
  std::function<void(const std::string&)> open_;
  bool added_ = false;
};

// A new report file in the folder, created exclusively; empty when none could be.
std::string ReserveReportFile(const WordServerEnvironment& environment) {
  // Creates missing parent folders as well; a folder that already exists is no failure.
  if (!wxFileName::Mkdir(wxString::FromUTF8(environment.reports_folder), 0755, wxPATH_MKDIR_FULL)) return {};
  // Read once, so every attempt shares one time stamp and differs only in its number.
  const std::time_t when = environment.now ? environment.now() : std::time(nullptr);
  for (int n = 1; n <= kReportAttempts; ++n) {
    const std::string path = environment.reports_folder + "/" + ReportFileName(when, n);
    // O_EXCL makes the test and the creation one step, so two processes starting in the same
    // second cannot get the same file.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      close(fd);
      return path;
    }
    // Only a name already taken is worth another number; other errors, such as a missing
    // permission, would meet the next name as well.
    if (errno != EEXIST) return {};
  }
  return {};
}

}  // namespace

// Uses local time. The number appears only from 2 on: n = 1 adds nothing, n = 3 adds "_3" before
// ".docx".
std::string ReportFileName(std::time_t when, int n) {
  std::tm local{};
  localtime_r(&when, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d_%H%M%S", &local);
  return "Report_" + std::string(stamp) + (n > 1 ? "_" + std::to_string(n) : std::string()) + ".docx";
}

// Returns nullptr when no file could be reserved. Otherwise the empty file exists from now on, and
// it is removed if the object goes without a document having been added.
ObjectPtr NewWordApplication(const WordServerEnvironment& environment) {
  const std::string path = ReserveReportFile(environment);
  if (path.empty()) return nullptr;
  return std::make_shared<ApplicationObject>(path, environment.open);
}

}  // namespace kordal::project
