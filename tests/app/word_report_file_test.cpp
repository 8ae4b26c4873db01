// The diagram report through the program's own Word: a .docx in the Reports folder that a
// reader opens (python-docx where installed, else the standard XML parser) with one 3 x 2
// table per window, the merged italic 20-point title and the pictures; the file is opened once
// written, an older report is never written over, and a report that cannot be written leaves
// neither a half-written file nor its temporary one.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/commands/diagram_report.h"
#include "project/word_automation.h"
#include "tests/support/build_paths.h"
#include "tests/support/log_capture.h"

namespace {

using kordal::app::ReportSource;
using kordal::app::ReportWindow;
namespace fs = std::filesystem;

// A 2 x 1 pixel PNG, written byte for byte.
const unsigned char kPng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00,
    0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00, 0x00, 0x7b, 0x40, 0xe8, 0xdd, 0x00,
    0x00, 0x00, 0x0f, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0xf0, 0x1f, 0x00, 0x05,
    0x00, 0x01, 0xff, 0x56, 0xc7, 0x2f, 0x0d, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42,
    0x60, 0x82};

bool WritePng(const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(kPng), sizeof kPng);
  return static_cast<bool>(out);
}

class WordReportFile : public ::testing::Test {
 protected:
  void SetUp() override {
    documents_ = fs::temp_directory_path() / ("kordal-report-" + std::to_string(getpid()));
    fs::remove_all(documents_);
    fs::create_directories(documents_);
    kordal::app::InstallReportServer(documents_.string());
    kordal::app::SetReportOpener([this](const std::string& path) { opened_.push_back(path); });
  }
  void TearDown() override {
    kordal::app::SetReportOpener({});
    kordal::app::RemoveReportServer();
    fs::remove_all(documents_);
  }
  fs::path Reports() const { return documents_ / "KordalRT" / "Reports"; }
  ReportSource Source() const {
    ReportSource source;
    source.paper_width = 595;
    source.paper_height = 841;
    source.orientation = 1;
    source.counted_windows = 3;
    source.logo_path = (documents_ / "KordalRT" / "report_logo.png").string();
    source.new_picture_file = kordal::app::NewPrivateTempFile;
    auto window = [](const char* name, const char* title, ReportWindow::View view) {
      ReportWindow w;
      w.name = name;
      w.title = title;
      w.view = view;
      w.save_picture = WritePng;
      w.description = "Diagram:PCYL1\nDiagram:CA\n";
      return w;
    };
    source.windows = {window("frame_1", "Diagram 10", ReportWindow::View::kDiagram),
                      window("frame_2", "Data", ReportWindow::View::kDataList),
                      window("frame_3", "Diagram 2", ReportWindow::View::kDiagram)};
    return source;
  }
  std::vector<fs::path> Files() const {
    std::vector<fs::path> files;
    if (fs::exists(Reports()))
      for (const auto& entry : fs::directory_iterator(Reports())) files.push_back(entry.path());
    return files;
  }
  // The checker's exit status and its line.
  // Debian's own interpreter finds python3-docx where it is installed; with -S (no site
  // packages) it reads the XML itself.
  int Check(const std::string& path, const std::string& titles, int pictures, std::string* line,
            const char* interpreter = "/usr/bin/python3") {
    const std::string output = (documents_ / "check.txt").string();
    const std::string command = std::string(interpreter) + " '" + std::string(KORDAL_SOURCE_DIR) +
                                "/tests/support/check_docx.py' '" + path + "' '" + titles + "' " +
                                std::to_string(pictures) + " 595x841 > '" + output + "'";
    const int status = std::system(command.c_str());
    std::ifstream in(output);
    std::getline(in, *line);
    return status;
  }

  fs::path documents_;
  std::vector<std::string> opened_;
};

TEST_F(WordReportFile, ThreeWindowsMakeADocumentThatAReaderOpens) {
  kordal::app::BuildReport(Source());
  ASSERT_EQ(opened_.size(), 1u);
  const fs::path report = opened_[0];
  EXPECT_EQ(report.parent_path(), Reports());
  EXPECT_EQ(report.filename().string().rfind("Report_", 0), 0u);
  EXPECT_EQ(report.extension(), ".docx");
  EXPECT_EQ(Files().size(), 1u) << "no temporary file beside it";
  std::string line;
  EXPECT_EQ(Check(report.string(), "Data|Diagram 2|Diagram 10", 2, &line), 0) << line;
  EXPECT_EQ(line.rfind("ok ", 0), 0u) << line;
  // Where python3-docx is installed it is the reader; else the XML parser stands in.
  if (std::system("/usr/bin/python3 -c 'import docx' 2>/dev/null") == 0) {
    EXPECT_EQ(line, "ok python-docx");
  }
  EXPECT_EQ(Check(report.string(), "Data|Diagram 2|Diagram 10", 2, &line, "/usr/bin/python3 -S"), 0) << line;
  EXPECT_EQ(line, "ok xml");
  // With the logo there, every window gets it as well.
  ASSERT_TRUE(WritePng((documents_ / "KordalRT" / "report_logo.png").string()));
  kordal::app::BuildReport(Source());
  ASSERT_EQ(opened_.size(), 2u);
  EXPECT_NE(opened_[1], opened_[0]) << "an older report is never written over";
  EXPECT_EQ(Check(opened_[1], "Data|Diagram 2|Diagram 10", 5, &line), 0) << line;
}

TEST_F(WordReportFile, ControlCharactersInTitlesAndChannelNamesLeaveADocumentThatOpens) {
  // XML has no place for control characters: a title or channel name holding one must not
  // make the whole report unreadable.
  ReportSource source = Source();
  source.windows[0].title = "Diagram\x01 10";
  source.windows[2].description = "Diagram:P\x02CYL1\tA\nDiagram:CA\x1f\n";
  kordal::app::BuildReport(source);
  ASSERT_EQ(opened_.size(), 1u);
  std::string line;
  EXPECT_EQ(Check(opened_[0], "Data|Diagram 2|Diagram 10", 2, &line, "/usr/bin/python3 -S"), 0) << line;
  EXPECT_EQ(line, "ok xml");
  if (std::system("/usr/bin/python3 -c 'import docx' 2>/dev/null") == 0) {
    EXPECT_EQ(Check(opened_[0], "Data|Diagram 2|Diagram 10", 2, &line), 0) << line;
  }
}

// Nor has it a place for malformed UTF-8, a surrogate or U+FFFE: each stands as U+FFFD.
TEST_F(WordReportFile, TextThatIsNotValidUtf8LeavesADocumentThatOpens) {
  const char* bad[] = {"\xff", "\xed\xa0\x80", "\xef\xbf\xbe", "\xe2\x82", "\xef\xbf\xbf"};
  for (const char* bytes : bad) {
    SCOPED_TRACE(bytes);
    opened_.clear();
    ReportSource source = Source();
    source.windows[2].description = std::string("Diagram:P") + bytes + "CYL1\nDiagram:CA\n";
    kordal::app::BuildReport(source);
    ASSERT_EQ(opened_.size(), 1u);
    std::string line;
    EXPECT_EQ(Check(opened_[0], "Data|Diagram 2|Diagram 10", 2, &line, "/usr/bin/python3 -S"), 0) << line;
    EXPECT_EQ(line, "ok xml");
    fs::remove(opened_[0]);
  }
}

TEST_F(WordReportFile, ReportNamesOfOneSecondCountOn) {
  EXPECT_EQ(kordal::project::ReportFileName(0, 1).size(), std::string("Report_19700101_000000.docx").size());
  const std::time_t when = 86400 * 365;
  const std::string first = kordal::project::ReportFileName(when, 1);
  const std::string second = kordal::project::ReportFileName(when, 2);
  EXPECT_EQ(second, first.substr(0, first.size() - 5) + "_2.docx");
}

TEST_F(WordReportFile, AReportThatCannotBeWrittenLeavesNoFileAndOlderReportsStand) {
  fs::create_directories(Reports());
  const fs::path older = Reports() / "Report_20000101_000000.docx";
  std::ofstream(older) << "an older report";
  LogCapture log;
  {
    kordal::project::WordServerEnvironment environment;
    environment.reports_folder = Reports().string();
    environment.now = [] { return std::time_t{946684800}; };  // the older report's second, in UTC
    environment.open = [this](const std::string& path) { opened_.push_back(path); };
    kordal::automation::ObjectPtr word = kordal::project::NewWordApplication(environment);
    ASSERT_TRUE(word);
    kordal::automation::ObjectPtr document =
        kordal::automation::AsObject(word->CallMethod("Documents.Add", {}));
    ASSERT_TRUE(document);
    // The reserved file gives way to a folder of the same name: the rename must fail.
    std::vector<fs::path> files = Files();
    for (const fs::path& file : files)
      if (file != older) {
        fs::remove(file);
        fs::create_directory(file);
      }
  }
  EXPECT_TRUE(opened_.empty());
  EXPECT_TRUE(log.StartsWith("The report could not be written to "));
  std::ifstream in(older);
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "an older report");
  EXPECT_EQ(Files(), std::vector<fs::path>{older});
}

TEST_F(WordReportFile, NoReportFolderMeansNoWord) {
  // The folder's place is taken by a file: no report can be created there.
  fs::create_directories(documents_ / "KordalRT");
  std::ofstream((documents_ / "KordalRT" / "Reports").string()) << "x";
  LogCapture log;
  kordal::app::BuildReport(Source());
  EXPECT_TRUE(log.Has(LOG_WARNING, "Could not start Word."));
  EXPECT_TRUE(opened_.empty());
}

}  // namespace
