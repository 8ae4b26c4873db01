// The diagram report on a scriptable Word: the page set-up, tables, heights, widths and
// pictures it sends in order, the natural title order, which windows get a page, what each
// failure logs and that every handle and every temporary picture is gone afterwards.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/commands/diagram_report.h"
#include "platform/automation/fake_automation.h"
#include "tests/support/log_capture.h"

namespace {

using kordal::app::BuildReport;
using kordal::app::ReportSource;
using kordal::app::ReportWindow;
using namespace kordal::automation;

// A Word whose every object is made afresh for each call, so a test can tell that the report
// kept none of them.
class FakeWord {
 public:
  FakeWord() {
    SetServerRegistry(&automation);
    word = automation.AddServer("Word.Application");
    word->SetMethodAnswer("Documents.Add", Maker("document", [this](FakeObject& d) { DocumentMembers(d); }));
  }
  ~FakeWord() { SetServerRegistry(nullptr); }

  // Every object the report was given, and whether any is still held.
  bool AllReleased() const {
    return std::all_of(made.begin(), made.end(), [](const std::weak_ptr<FakeObject>& o) { return o.expired(); });
  }
  std::vector<std::string> Calls(const std::string& prefix) const { return automation.CallsStartingWith(prefix); }
  size_t Count(const std::string& call) const {
    return std::count(automation.Calls().begin(), automation.Calls().end(), call);
  }

  FakeAutomation automation;
  std::shared_ptr<FakeObject> word;
  std::vector<std::weak_ptr<FakeObject>> made;
  std::vector<double> put_doubles;  // document page set-up lengths in order

 private:
  FakeObject::Answer Maker(const std::string& label, std::function<void(FakeObject&)> members) {
    return [this, label, members](const Arguments&) -> Result {
      std::shared_ptr<FakeObject> object = automation.NewObject(label);
      members(*object);
      made.push_back(object);
      return Variant(ObjectPtr(object));
    };
  }
  void DocumentMembers(FakeObject& document) {
    document.SetMethodAnswer("Range", Maker("docrange", [](FakeObject&) {}));
    document.SetPropertyAnswer("Characters.Last", Maker("range", [this](FakeObject& r) { RangeMembers(r); }));
  }
  void RangeMembers(FakeObject& range) {
    range.SetMethod("InsertBreak", Variant());
    range.SetMethod("InsertBefore", Variant());
    range.SetMethod("InsertAfter", Variant());
    range.SetMethodAnswer("Tables.Add", Maker("table", [this](FakeObject& t) { TableMembers(t); }));
    range.SetMethodAnswer("InlineShapes.AddPicture", [this](const Arguments& arguments) -> Result {
      // Like Word: a file that is not there gives no picture.
      if (access(AsText(Result(arguments[0])).c_str(), R_OK) != 0) return Variant();
      return Maker("picture", [](FakeObject&) {})(arguments);
    });
  }
  void TableMembers(FakeObject& table) {
    table.SetPropertyAnswer("Rows", Maker("rows", [this](FakeObject& rows) {
                              rows.SetMethodAnswer("Item", Maker("row", [](FakeObject& row) {
                                                     row.SetMethod("SetHeight", Variant());
                                                   }));
                            }));
    table.SetPropertyAnswer("Columns", Maker("columns", [this](FakeObject& columns) {
                              columns.SetMethodAnswer("Item", Maker("column", [](FakeObject& column) {
                                                        column.SetMethod("SetWidth", Variant());
                                                      }));
                            }));
    table.SetMethodAnswer("Cell", Maker("cell", [this](FakeObject& cell) {
                            cell.SetMethod("Merge", Variant());
                            cell.SetPropertyAnswer("Range", Maker("range", [this](FakeObject& r) { RangeMembers(r); }));
                          }));
  }
};

// A picture file the test writes and the report must remove.
class Pictures {
 public:
  std::string Make() {
    const std::string path = kordal::app::NewPrivateTempFile();
    made.push_back(path);
    return path;
  }
  bool AllRemoved() const {
    return std::all_of(made.begin(), made.end(), [](const std::string& p) { return access(p.c_str(), F_OK) != 0; });
  }
  std::vector<std::string> made;
};

ReportWindow Window(const std::string& name, const std::string& title, ReportWindow::View view) {
  ReportWindow window;
  window.name = name;
  window.title = title;
  window.view = view;
  window.save_picture = [](const std::string& path) {
    std::ofstream(path) << "picture";
    return true;
  };
  window.description = "p:PCYL1\n";
  return window;
}

ReportSource Source(Pictures& pictures) {
  ReportSource source;
  source.paper_width = 595;
  source.paper_height = 841;
  source.counted_windows = 1;
  source.logo_path = "/nonexistent/KordalRT/report_logo.png";
  source.new_picture_file = [&pictures] { return pictures.Make(); };
  return source;
}

double Points(float centimetres) { return static_cast<double>(centimetres * 28.35f); }

TEST(DiagramReport, PageSetupWithoutAStoredPrinterSetUp) {
  struct Case {
    long orientation;
    const char* sent;
  };
  for (const Case& c : {Case{2, "document.PageSetup.Orientation = 1"}, Case{1, "document.PageSetup.Orientation = 0"}}) {
    FakeWord word;
    Pictures pictures;
    ReportSource source = Source(pictures);
    source.orientation = c.orientation;
    source.counted_windows = 0;
    BuildReport(source);
    const std::vector<std::string> setup = word.Calls("document.PageSetup.");
    EXPECT_EQ(setup, (std::vector<std::string>{c.sent, "document.PageSetup.PageWidth = 595",
                                               "document.PageSetup.PageHeight = 841",
                                               "document.PageSetup.TopMargin = 36.0045",
                                               "document.PageSetup.BottomMargin = 36.0045",
                                               "document.PageSetup.LeftMargin = 36.0045",
                                               "document.PageSetup.RightMargin = 36.0045",
                                               "document.PageSetup.Gutter = 0",
                                               "document.PageSetup.HeaderDistance = 35.4375",
                                               "document.PageSetup.FooterDistance = 35.4375"}));
    // No counted window: only the page set-up, nothing logged.
    EXPECT_TRUE(word.Calls("range.").empty());
    EXPECT_TRUE(word.AllReleased());
  }
  // The lengths against the centimetres: 1.27 cm and 1.25 cm at 72 / 2.54 points per centimetre.
  EXPECT_NEAR(Points(1.27f), 1.27 * 72 / 2.54, 0.01);
  EXPECT_NEAR(Points(1.25f), 1.25 * 72 / 2.54, 0.01);
}

TEST(DiagramReport, OneDiagramsPageInWordsOrder) {
  FakeWord word;
  Pictures pictures;
  LogCapture log;
  ReportSource source = Source(pictures);
  source.windows = {Window("frame_1", "Diagram 1", ReportWindow::View::kDiagram)};
  BuildReport(source);
  std::vector<std::string> calls = word.automation.Calls();
  const auto begin = std::find(calls.begin(), calls.end(), "document.Characters.Last()");
  ASSERT_NE(begin, calls.end());
  const std::vector<std::string> page(begin, calls.end());
  const std::string picture = pictures.made.at(0);
  EXPECT_EQ(page, (std::vector<std::string>{
                      "document.Characters.Last()",
                      "range.InsertBreak(2)",
                      "range.Tables.Add(<object>, 3, 2)",
                      "table.Style = \"Table Grid\"",
                      "table.Rows()",
                      "rows.Item(1)",
                      "row.SetHeight(42.525, 2)",
                      "rows.Item(2)",
                      "row.SetHeight(396.9, 2)",
                      "rows.Item(3)",
                      "row.SetHeight(56.7, 2)",
                      "table.Columns()",
                      "columns.Item(1)",
                      "column.SetWidth(567, 2)",
                      "table.Cell(1, 1)",
                      "table.Cell(1, 2)",
                      "cell.Merge(<object>)",
                      "cell.VerticalAlignment = 1",
                      "cell.Range()",
                      "range.Font.Size = 20",
                      "range.Font.Italic = true",
                      "range.ParagraphFormat.Alignment = 1",
                      "range.InsertBefore(\"Diagram 1\n\")",
                      "table.Cell(2, 1)",
                      "cell.Range()",
                      "range.InlineShapes.AddPicture(\"" + picture + "\", false, true, <object>)",
                      "picture.ScaleHeight = 92.5",
                      "picture.ScaleWidth = 92.5",
                      "picture.LockAspectRatio = -1",
                      "table.Cell(3, 1)",
                      "cell.Range()",
                      "range.InsertAfter(\"p:PCYL1\n\")",
                      "table.Cell(3, 2)",
                      "cell.Range()",
                      "range.InlineShapes.AddPicture(\"/nonexistent/KordalRT/report_logo.png\", false, true, <object>)",
                  }));
  // "LockAspectRatio" takes the integer -1, not a boolean.
  EXPECT_EQ(word.Count("picture.LockAspectRatio = -1"), 1u);
  EXPECT_TRUE(log.Has(LOG_WARNING, "Could not add a Picture."));
  EXPECT_TRUE(word.AllReleased());
  EXPECT_TRUE(pictures.AllRemoved());
}

TEST(DiagramReport, WindowsInNaturalTitleOrderFrameWindowsOnly) {
  FakeWord word;
  Pictures pictures;
  LogCapture log;
  ReportSource source = Source(pictures);
  source.windows = {Window("frame_1", "Diagram 10", ReportWindow::View::kDiagram),
                    Window("dyno_1", "Dyno", ReportWindow::View::kNone),
                    Window("frame_2", "Diagram 2", ReportWindow::View::kDiagram),
                    Window("frame_3", "Data", ReportWindow::View::kDataList),
                    Window("status", "Another", ReportWindow::View::kNone)};
  BuildReport(source);
  EXPECT_EQ(word.Calls("range.InsertBefore"),
            (std::vector<std::string>{"range.InsertBefore(\"Data\n\")", "range.InsertBefore(\"Diagram 2\n\")",
                                      "range.InsertBefore(\"Diagram 10\n\")"}));
  // A data list: its placeholder, no description; every window its logo attempt.
  EXPECT_EQ(word.Calls("range.InsertAfter"),
            (std::vector<std::string>{"range.InsertAfter(\"Placeholder: Datalist\")",
                                      "range.InsertAfter(\"p:PCYL1\n\")", "range.InsertAfter(\"p:PCYL1\n\")"}));
  size_t missing_logo = 0;
  for (const auto& [level, text] : log.reports) missing_logo += text == "Could not add a Picture." ? 1 : 0;
  EXPECT_EQ(missing_logo, 3u);
  EXPECT_EQ(word.Count("range.InsertBreak(2)"), 3u);
  EXPECT_TRUE(word.AllReleased());
  EXPECT_TRUE(pictures.AllRemoved());
}

TEST(DiagramReport, EachFailureLogsItsTextAndReleasesEveryHandle) {
  struct Case {
    const char* failing;  // "<label>.<member>" or the server
    const char* logged;
    bool page_added;
  };
  const Case cases[] = {
      {"Word.Application", "Could not start Word.", false},
      {"Word.Application.Documents.Add", "Could not add a new Document.", false},
      {"document.Range", "Could not obtain Range from a Document.", false},
      {"range.Tables.Add", "Could not add a Table.", false},
      {"range.InlineShapes.AddPicture", "Could not add a Picture.", true},
  };
  for (const Case& c : cases) {
    FakeWord word;
    Pictures pictures;
    LogCapture log;
    if (std::string(c.failing) == "Word.Application")
      word.automation.FailServer(c.failing);
    else
      word.automation.FailMember(c.failing);
    ReportSource source = Source(pictures);
    source.logo_path = pictures.Make();  // a logo that is there
    source.windows = {Window("frame_1", "Diagram 1", ReportWindow::View::kDiagram)};
    BuildReport(source);
    EXPECT_TRUE(log.Has(LOG_WARNING, c.logged)) << c.failing;
    EXPECT_EQ(!word.Calls("range.InsertAfter").empty(), c.page_added) << c.failing;
    EXPECT_TRUE(word.AllReleased()) << c.failing;
    // The logo is the test's; every picture the report made is gone.
    EXPECT_TRUE(std::all_of(pictures.made.begin() + 1, pictures.made.end(),
                            [](const std::string& p) { return access(p.c_str(), F_OK) != 0; }))
        << c.failing;
    std::remove(source.logo_path.c_str());
  }
}

TEST(DiagramReport, APictureThatCouldNotBeSavedLeavesTheCellEmptyAndNoFile) {
  FakeWord word;
  Pictures pictures;
  ReportSource source = Source(pictures);
  ReportWindow window = Window("frame_1", "Diagram 1", ReportWindow::View::kDiagram);
  window.save_picture = [](const std::string&) { return false; };
  source.windows = {window};
  BuildReport(source);
  EXPECT_EQ(word.Calls("range.InlineShapes.AddPicture").size(), 1u);  // the logo only
  EXPECT_TRUE(pictures.AllRemoved());
}

TEST(DiagramReport, PrivateTemporaryFilesAreNewAndOwnerOnly) {
  const std::string first = kordal::app::NewPrivateTempFile(), second = kordal::app::NewPrivateTempFile();
  ASSERT_FALSE(first.empty());
  EXPECT_NE(first, second);
  struct stat info {};
  ASSERT_EQ(stat(first.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(info.st_size, 0);
  std::remove(first.c_str());
  std::remove(second.c_str());
}

}  // namespace
