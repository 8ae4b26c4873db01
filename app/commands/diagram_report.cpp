#include "app/commands/diagram_report.h"

#include <wx/filename.h>
#include <wx/mimetype.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "app/mdi/window_arrangement.h"
#include "platform/automation/automation.h"
#include "project/word_automation.h"
#include "util/log.h"

namespace kordal::app {

namespace {

using kordal::automation::Arguments;
using kordal::automation::AsObject;
using kordal::automation::ObjectPtr;
using kordal::automation::Variant;

constexpr const char* kWordServer = "Word.Application";
constexpr int64_t kSectionBreakNextPage = 2;
constexpr int64_t kRuleExactly = 2;
constexpr int64_t kCentred = 1;
constexpr double kPictureScale = 92.5;
constexpr int64_t kLockAspect = -1;

std::function<void(const std::string&)> report_opener;

void OpenReport(const std::string& path) {
  if (report_opener) {
    report_opener(path);
    return;
  }
  if (!wxLaunchDefaultApplication(wxString::FromUTF8(path)))
    logmessage(LOG_WARNING, "The report %s could not be opened.", path.c_str());
}

double Points(float centimetres) { return static_cast<double>(CentimetresToPoints(centimetres)); }

void Warn(const char* text) { logmessage(LOG_WARNING, "%s", text); }

// The page set-up, in the order Word receives it.
void SendPageSetup(kordal::automation::Object& document, const ReportSource& source) {
  document.PutProperty("PageSetup.Orientation", Variant(int64_t{source.orientation == 2 ? 1 : 0}));
  document.PutProperty("PageSetup.PageWidth", Variant(int64_t{source.paper_width}));
  document.PutProperty("PageSetup.PageHeight", Variant(int64_t{source.paper_height}));
  for (const char* margin : {"PageSetup.TopMargin", "PageSetup.BottomMargin", "PageSetup.LeftMargin",
                             "PageSetup.RightMargin"})
    document.PutProperty(margin, Variant(Points(1.27f)));
  document.PutProperty("PageSetup.Gutter", Variant(Points(0.0f)));
  document.PutProperty("PageSetup.HeaderDistance", Variant(Points(1.25f)));
  document.PutProperty("PageSetup.FooterDistance", Variant(Points(1.25f)));
}

ObjectPtr Call(const ObjectPtr& object, const char* member, const Arguments& arguments) {
  return object ? AsObject(object->CallMethod(member, arguments)) : nullptr;
}

ObjectPtr Member(const ObjectPtr& object, const char* member) {
  return object ? AsObject(object->GetProperty(member)) : nullptr;
}

// The table's row heights and its first column's width.
void SizeTable(const ObjectPtr& table) {
  table->PutProperty("Style", Variant(std::string("Table Grid")));
  const ObjectPtr rows = Member(table, "Rows");
  const float heights[] = {1.5f, 14.0f, 2.0f};
  for (int64_t row = 1; row <= 3; ++row)
    if (ObjectPtr item = Call(rows, "Item", {Variant(row)}))
      item->CallMethod("SetHeight", {Variant(Points(heights[row - 1])), Variant(kRuleExactly)});
  if (ObjectPtr column = Call(Member(table, "Columns"), "Item", {Variant(int64_t{1})}))
    column->CallMethod("SetWidth", {Variant(Points(20.0f)), Variant(kRuleExactly)});
}

ObjectPtr Cell(const ObjectPtr& table, int64_t row, int64_t column) {
  return Call(table, "Cell", {Variant(row), Variant(column)});
}

void WriteHeader(const ObjectPtr& table, const std::string& title) {
  const ObjectPtr first = Cell(table, 1, 1);
  const ObjectPtr second = Cell(table, 1, 2);
  if (!first) return;
  first->CallMethod("Merge", {Variant(second)});
  first->PutProperty("VerticalAlignment", Variant(kCentred));
  const ObjectPtr range = Member(first, "Range");
  if (!range) return;
  range->PutProperty("Font.Size", Variant(int64_t{20}));
  range->PutProperty("Font.Italic", Variant(true));
  range->PutProperty("ParagraphFormat.Alignment", Variant(kCentred));
  range->CallMethod("InsertBefore", {Variant(title + "\n")});
}

// A picture in the range's cell; null, logged, when Word gives none.
ObjectPtr AddPicture(const ObjectPtr& range, const std::string& path) {
  const ObjectPtr picture =
      Call(range, "InlineShapes.AddPicture", {Variant(path), Variant(false), Variant(true), Variant(range)});
  if (!picture) Warn("Could not add a Picture.");
  return picture;
}

void InsertDiagramPicture(const ObjectPtr& range, const ReportWindow& window, const ReportSource& source) {
  const std::string path = source.new_picture_file ? source.new_picture_file() : std::string();
  if (path.empty()) return;
  if (window.save_picture && window.save_picture(path)) {
    if (const ObjectPtr picture = AddPicture(range, path)) {
      picture->PutProperty("ScaleHeight", Variant(kPictureScale));
      picture->PutProperty("ScaleWidth", Variant(kPictureScale));
      picture->PutProperty("LockAspectRatio", Variant(kLockAspect));
    }
  }
  std::remove(path.c_str());
}

void InsertAfter(const ObjectPtr& range, const std::string& text) {
  if (range) range->CallMethod("InsertAfter", {Variant(text)});
}

// One window's page; false when its table could not be added (the report ends).
bool ReportOneWindow(const ObjectPtr& document, const ReportWindow& window, const ReportSource& source) {
  ObjectPtr range = Member(document, "Characters.Last");
  if (range) range->CallMethod("InsertBreak", {Variant(kSectionBreakNextPage)});
  const ObjectPtr table = Call(range, "Tables.Add", {Variant(range), Variant(int64_t{3}), Variant(int64_t{2})});
  if (!table) {
    Warn("Could not add a Table.");
    return false;
  }
  SizeTable(table);
  WriteHeader(table, window.title);
  range = Member(Cell(table, 2, 1), "Range");
  if (window.view == ReportWindow::View::kDiagram)
    InsertDiagramPicture(range, window, source);
  else if (window.view == ReportWindow::View::kDataList)
    InsertAfter(range, "Placeholder: Datalist");
  range = Member(Cell(table, 3, 1), "Range");
  if (window.view == ReportWindow::View::kDiagram) InsertAfter(range, window.description);
  range = Member(Cell(table, 3, 2), "Range");
  if (range)
    if (const ObjectPtr logo = AddPicture(range, source.logo_path))
      logo->PutProperty("LockAspectRatio", Variant(kLockAspect));
  return true;
}

// The document with its page set-up; null, logged, when Word gives none.
ObjectPtr NewDocument(const ObjectPtr& word, const ReportSource& source) {
  word->PutProperty("Visible", Variant(true));
  word->PutProperty("DisplayAlerts", Variant(false));
  const ObjectPtr document = Call(word, "Documents.Add", {});
  if (!document) {
    Warn("Could not add a new Document.");
    return nullptr;
  }
  if (!Call(document, "Range", {Variant(int64_t{0}), Variant(int64_t{1})})) {
    Warn("Could not obtain Range from a Document.");
    return nullptr;
  }
  SendPageSetup(*document, source);
  return document;
}

}  // namespace

float CentimetresToPoints(float centimetres) { return centimetres * 28.35f; }

std::vector<const ReportWindow*> ReportOrder(const std::vector<ReportWindow>& windows) {
  std::vector<const ReportWindow*> order;
  for (const ReportWindow& window : windows) order.push_back(&window);
  std::stable_sort(order.begin(), order.end(), [](const ReportWindow* a, const ReportWindow* b) {
    return NaturalTitleLess(wxString::FromUTF8(a->title), wxString::FromUTF8(b->title));
  });
  return order;
}

void BuildReport(const ReportSource& source) {
  const ObjectPtr word = kordal::automation::GetInstance(kWordServer, true);
  if (!word) {
    Warn("Could not start Word.");
    return;
  }
  const ObjectPtr document = NewDocument(word, source);
  if (!document || source.counted_windows < 1 || source.windows.empty()) return;
  for (const ReportWindow* window : ReportOrder(source.windows)) {
    if (window->name.compare(0, 6, "frame_") != 0) continue;
    if (!ReportOneWindow(document, *window, source)) return;
  }
}

std::string NewPrivateTempFile() {
  std::string pattern = (wxFileName::GetTempDir() + wxFileName::GetPathSeparator()).utf8_string() + "kordal-report-XXXXXX";
  const int fd = mkstemp(pattern.data());
  if (fd < 0) return {};
  close(fd);
  return pattern;
}

void InstallReportServer(const std::string& documents) {
  kordal::project::WordServerEnvironment environment;
  environment.reports_folder = documents + "/KordalRT/Reports";
  environment.open = OpenReport;
  kordal::automation::SetHostServer(kWordServer,
                                    [environment] { return kordal::project::NewWordApplication(environment); });
}

void RemoveReportServer() { kordal::automation::SetHostServer(kWordServer, {}); }

void SetReportOpener(std::function<void(const std::string& path)> open) { report_opener = std::move(open); }

}  // namespace kordal::app
