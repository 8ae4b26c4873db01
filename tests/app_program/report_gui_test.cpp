// The diagram report through the running program: command 1247 on the main window writes a
// .docx of its diagram and data-list windows into the user's documents folder under
// KordalRT/Reports, in natural title order with the diagram's picture, and hands it to the
// desktop's default program (here a recorder); a stored paper id that the paper table does not
// know gives A4 from the table, 595 x 841 points.
#include <gtest/gtest.h>
#include <wx/app.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/mdi/child_frame.h"
#include "app/commands/diagram_report.h"
#include "app/main_frame.h"
#include "app/shared/startup_settings.h"
#include "tests/app/gui/gui_support.h"
#include "tests/app_program/program_fixture.h"
#include "tests/plot/layout_fixtures.h"
#include "tests/support/build_paths.h"

namespace {

using namespace kordal::test;
using kordal::plot::testing::Diagram;

class ProgramReport : public StartupGuiTest {
 protected:
  void TearDown() override {
    kordal::app::SetReportOpener({});
    if (app_) Finish(app_);
    app_ = nullptr;
    StartupGuiTest::TearDown();
  }
  TestApp* app_ = nullptr;
};

TEST_F(ProgramReport, CommandWritesTheWindowsIntoADocxAndOpensIt) {
  std::vector<std::string> opened;
  kordal::app::SetReportOpener([&](const std::string& path) { opened.push_back(path); });
  app_ = new TestApp;
  ASSERT_TRUE(Start(app_));
  MainFrame* frame = app_->mainFrame;
  ASSERT_TRUE(frame);
  Diagram first, second, items;
  first.Add(Diagram::Axis(ABSCISSA_CRANKANGLE, 0, 100, 5, 1), Diagram::Axis(ABSCISSA_CRANKANGLE, -180, 180, 8, 2));
  second.Add(Diagram::Axis(ABSCISSA_CRANKANGLE, 0, 50, 5, 1), Diagram::Axis(ABSCISSA_CRANKANGLE, -180, 180, 8, 2));
  items.Add(Diagram::Axis(ABSCISSA_CYCLE, 0, 100, 5, 1), nullptr);
  auto* ten = dynamic_cast<ChildFrame*>(frame->Windows().NewDiagramFrame(first.head));
  auto* two = dynamic_cast<ChildFrame*>(frame->Windows().NewDiagramFrame(second.head));
  ChildFrame* list = frame->Windows().NewDataListFrame(items.head);
  ASSERT_TRUE(ten && two && list);
  ten->SetTitle("Diagram 10");
  two->SetTitle("Diagram 2");
  list->SetTitle("Data");
  RunEventLoopFor(200);

  // The printer set-up is read when the report runs: Letter (1) from the paper table, and a
  // paper id the table does not know (0, no particular paper) takes A4.
  const long papers[] = {1, 0};
  const char* pages[] = {"612x792", "595x841"};
  for (long paper : papers) {
    kordal::app::OpenRegistry()->Write("PrinterSetup/PaperId", paper);
    wxCommandEvent command(wxEVT_MENU, 1247);
    frame->GetEventHandler()->ProcessEvent(command);
  }
  ASSERT_EQ(opened.size(), 2u);
  for (size_t n = 0; n < opened.size(); ++n) {
    const std::filesystem::path report = opened[n];
    EXPECT_EQ(report.parent_path(), home_ / "docs" / "KordalRT" / "Reports");
    const std::string output = (home_ / "check.txt").string();
    const std::string check = "/usr/bin/python3 '" + std::string(KORDAL_SOURCE_DIR) +
                              "/tests/support/check_docx.py' '" + report.string() + "' 'Data|Diagram 2|Diagram 10' 2 " +
                              pages[n] + " > '" + output + "'";
    EXPECT_EQ(std::system(check.c_str()), 0);
    std::ifstream in(output);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line.rfind("ok ", 0), 0u) << line;
  }
  const std::filesystem::path report = opened.back();
  if (const char* folder = std::getenv("KORDAL_SCREENSHOT_DIR"))
    std::filesystem::copy_file(report, std::filesystem::path(folder) / "report.docx",
                               std::filesystem::copy_options::overwrite_existing);
}

}  // namespace
