#pragma once
// The diagram report: the main window's diagram and data-list windows as a Word document,
// one table after a new-page section break per window (title, picture or placeholder, the
// plotted channels, the logo), built through the automation facade
// (platform/automation/automation.h) on the server "Word.Application". The program's server
// writes a .docx (project/word_automation.h); tests install a scriptable fake.
//
// GUI thread. Failures are logged at LOG_WARNING, as log entries without a box: "Could not
// start Word.", "Could not add a new Document.", "Could not obtain Range from a Document.",
// "Could not add a Table." end the report, "Could not add a Picture." leaves its cell empty.
// Every handle is released on every path; the temporary picture is removed on every path.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kordal::app {

// Word takes lengths in points: centimetres times 28.35 in single precision.
float CentimetresToPoints(float centimetres);

// One child window of the main window as the report sees it.
struct ReportWindow {
  std::string name;   // window name: "frame_%u" windows are reported
  std::string title;  // window label
  enum class View { kNone, kDiagram, kDataList } view = View::kNone;
  // A diagram's picture written as a PNG file into the given path; false when it could not be.
  std::function<bool(const std::string& path)> save_picture;
  std::string description;  // a diagram's plot description, one line per plotted axis
};

// Everything the report reads of the program.
struct ReportSource {
  long paper_id = 3;     // "PrinterSetup/PaperId"
  long orientation = 2;  // "PrinterSetup/Orientation": 1 portrait, 2 landscape
  // The paper's width and height in whole points from the widget library's paper table; 0 0
  // for a paper id the table does not know.
  int paper_width = 0;
  int paper_height = 0;
  uint32_t counted_windows = 0;        // the current tab's, collapsed ones not counted
  std::vector<ReportWindow> windows;   // the main window's children in its order
  std::string logo_path;               // documents folder + "/KordalRT/report_logo.png"
  // A new, empty, uniquely named file created exclusively (mode 0600) for the picture; empty
  // when none could be made.
  std::function<std::string()> new_picture_file;
};

// The report; see the header comment.
void BuildReport(const ReportSource& source);

// The report's windows in natural title order (the source list keeps its order).
std::vector<const ReportWindow*> ReportOrder(const std::vector<ReportWindow>& windows);

// A new, empty, uniquely named file in the temporary folder, created exclusively with mode
// 0600; empty when none could be made.
std::string NewPrivateTempFile();

// The program's "Word.Application": reports written into `documents` + "/KordalRT/Reports"
// and opened as SetReportOpener says. Remove takes it away again.
void InstallReportServer(const std::string& documents);
void RemoveReportServer();
// test seam: how a written report is opened; the default hands it to the desktop's default
// program. Empty restores the default.
void SetReportOpener(std::function<void(const std::string& path)> open);

}  // namespace kordal::app
