// File > Save Project and Save Project As in the running main window write a real project:
// its windows, pages and data sources, read back by the independent struct reader
// (tests/project/data/read_project.py). Only the file dialog is a fake; the writer is the
// program's own.
#include <gtest/gtest.h>
#include <wx/notebook.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "app/mdi/child_frame.h"
#include "app/mdi/frame_metrics.h"
#include "app/main_frame.h"
#include "app/projects/project_commands.h"
#include "diagram/data_source.h"
#include "diagram/plot_list.h"
#include "gui_support.h"
#include "main_frame_fixture.h"
#include "project/unique_id.h"
#include "tests/support/project_reader.h"
#include "util/gui/messages.h"

namespace {

namespace fs = std::filesystem;
using kordal::test::ReadProject;
using kordal::test::RunEventLoopFor;
using namespace kordal::app;

// The file dialog answers with the queued choices; nothing else is asked here.
struct ChoosingUi : ProjectUi {
  std::deque<FileChoice> choices;
  std::optional<FileChoice> ChooseFile(wxWindow*, const FileDialogRequest&, ExportOptions*) override {
    if (choices.empty()) return std::nullopt;
    FileChoice choice = choices.front();
    choices.pop_front();
    return choice;
  }
  int Ask(wxWindow*, const wxString&, const wxString&, int, bool) override { return wxCANCEL; }
  std::optional<ChannelSelection> SelectChannels(wxWindow*, const ChannelSelectionRequest&) override {
    return std::nullopt;
  }
  std::optional<wxString> AskText(wxWindow*, const wxString&, const wxString&, const wxString&) override {
    return std::nullopt;
  }
};

std::string Rect(const wxRect& r) { return wxString::Format("%d %d %d %d", r.width, r.height, r.x, r.y).utf8_string(); }

// The first filter of the Save Project As list that writes `version`.
int FilterFor(uint32_t version) {
  for (int i = 1; i < kProjectFileTypes; ++i)
    if (ProjectVersionForFilter(i) == version) return i;
  return 0;
}

class ProjectSave : public kordal::test::MainFrameTest {
 protected:
  ProjectSave() : MainFrameTest("kordal_project_save") {}

  void SetUp() override {
    MainFrameTest::SetUp();
    // A failed save's box answers by itself.
    kordal::gui::SetHeadless(true);
    kordal::gui::SetHeadlessAnswerDelay(std::chrono::milliseconds(1));
    MakeFrame(wxSize(1200, 700));
    auto ui = std::make_unique<ChoosingUi>();
    ui_ = ui.get();
    frame_->Projects().SetProjectUi(std::move(ui));
    frame_->Show();
    RunEventLoopFor(100);
  }

  void TearDown() override {
    MainFrameTest::TearDown();
    kordal::gui::SetHeadless(false);
  }

  // Save Project As, answered with `file` and the filter of `version`.
  void SaveAs(const fs::path& file, uint32_t version) {
    ui_->choices.push_back(
        {wxString::FromUTF8(file.string()), wxString::FromUTF8(file.parent_path().string()), FilterFor(version)});
    Command(109);
  }

  // A diagram and a data list of one plot each, a dyno panel, and a "frame_" window that
  // holds no view, in that order; a loaded data file in the list.
  void BuildWorkspace() {
    PlotData* plots = nullptr;
    AppendPlot(&plots);
    diagram_ = dynamic_cast<ChildFrame*>(frame_->Windows().NewDiagramFrame(plots));
    list_ = frame_->Windows().NewDataListFrame(plots);
    FreePlotList(&plots);
    Command(1208);
    auto* empty = new ChildFrame(frame_, "Empty");
    empty->SetName("frame_99");
    empty->Show();
    DataSource* source = frame_->Projects().CreateDAQDataSource();
    source->file_name = "/data/run 7.dat";
    source->display_name = "run 7";
    source->acquisition = 0;
    CalcUniqueID(source);
    RunEventLoopFor(50);
    ASSERT_TRUE(diagram_ && list_);
  }

  ChoosingUi* ui_ = nullptr;
  ChildFrame* diagram_ = nullptr;
  ChildFrame* list_ = nullptr;
};

TEST_F(ProjectSave, SaveAsWritesTheWindowsPagesAndSources) {
  frame_->Projects().InsertPage(-1);
  frame_->Projects().InsertPage(-1);
  frame_->Windows().SetTab(1);
  BuildWorkspace();
  const wxRect list_rect = list_->GetRect();
  list_->SystemCommand(SC_MINIMIZE);
  diagram_->Maximize();
  RunEventLoopFor(50);

  const fs::path file = home_ / "Projects" / "cell 3.kpj";
  SaveAs(file, kCurrentProjectVersion);
  EXPECT_EQ(frame_->Projects().GetProjectPath(), wxString::FromUTF8(file.string()));
  EXPECT_FALSE(frame_->Projects().IsModified());

  auto r = ReadProject(file, false);
  ASSERT_TRUE(r.Read()) << r["error"];
  EXPECT_EQ(r["trailer"], "ok");
  EXPECT_EQ(r["rest"], "0");
  EXPECT_EQ(r["version"], "132");
  EXPECT_EQ(r["pages"], "2");
  EXPECT_EQ(r["page.0"], "'Page 1'");
  EXPECT_EQ(r["page.1"], "'Page 2'");
  EXPECT_EQ(r["active_page"], "1");
  EXPECT_EQ(r["current_tab"], "1");
  EXPECT_EQ(r["diagram_counter"], "2");
  EXPECT_EQ(r["linked"], "0");
  // The window without a view is neither counted nor written.
  EXPECT_EQ(r["frames"], "3");
  EXPECT_EQ(r["frame.0.kind"], "1");
  EXPECT_EQ(r["frame.0.title"], "'Diagram 1'");
  EXPECT_EQ(r["frame.0.state"], "1");
  EXPECT_EQ(r["frame.0.tab"], "1");
  // Every field of the settings block but the two legend bytes of versions 43 to 118.
  EXPECT_EQ(r["frame.0.diagram.fields"], "34");
  EXPECT_EQ(r["frame.0.plots"], "1");
  EXPECT_EQ(r["frame.1.kind"], "2");
  EXPECT_EQ(r["frame.1.title"], "'Datalist 2'");
  EXPECT_EQ(r["frame.1.state"], "2");
  EXPECT_EQ(r["frame.1.rect"], Rect(list_rect));
  EXPECT_EQ(r["frame.1.min"], "100 100");
  EXPECT_EQ(r["frame.2.kind"], "3");
  EXPECT_EQ(r["frame.2.title"], "'Dyno Interface'");
  EXPECT_EQ(r["frame.2.state"], "0");
  EXPECT_EQ(r["sources"], "1");
  EXPECT_EQ(r["source.0.file"], "'/data/run 7.dat'");
  EXPECT_EQ(r["source.0.display"], "'run 7'");
  EXPECT_EQ(r["source.0.acquisition"], "0");

  // On another tab the two windows are restored and hidden; they keep their states.
  frame_->Windows().SetTab(0);
  RunEventLoopFor(50);
  const fs::path hidden = home_ / "hidden.kpj";
  ASSERT_TRUE(frame_->Projects().SaveProject(wxString::FromUTF8(hidden.string()), false, kCurrentProjectVersion));
  r = ReadProject(hidden, false);
  ASSERT_TRUE(r.Read()) << r["error"];
  EXPECT_EQ(r["current_tab"], "0");
  EXPECT_EQ(r["frame.0.state"], "1");
  EXPECT_EQ(r["frame.1.state"], "2");
  EXPECT_EQ(r["frame.1.rect"], Rect(list_rect));
}

TEST_F(ProjectSave, AnOlderReleaseKeepsTheDiagramsAndTheProjectItsFile) {
  BuildWorkspace();
  const fs::path current = home_ / "current.kpj";
  SaveAs(current, kCurrentProjectVersion);
  const fs::path old = home_ / "for 16.6.kpj";
  SaveAs(old, 30);
  EXPECT_EQ(frame_->Projects().GetProjectPath(), wxString::FromUTF8(current.string()));

  auto r = ReadProject(old, false);
  ASSERT_TRUE(r.Read()) << r["error"];
  EXPECT_EQ(r["version"], "30");
  EXPECT_EQ(r["trailer"], "ok");
  EXPECT_EQ(r["rest"], "0");
  EXPECT_EQ(r["frames"], "1");
  EXPECT_EQ(r["frame.0.title"], "'Diagram 1'");
  EXPECT_FALSE(r.Has("frame.0.kind"));
  EXPECT_FALSE(r.Has("pages"));
  EXPECT_EQ(r["sources"], "1");
}

TEST_F(ProjectSave, PagesWithoutATabBarOrSelection) {
  // A page bar without pages has no selection.
  const fs::path none = home_ / "none.kpj";
  ASSERT_TRUE(frame_->Projects().SaveProject(wxString::FromUTF8(none.string()), false, kCurrentProjectVersion));
  auto r = ReadProject(none, false);
  ASSERT_TRUE(r.Read()) << r["error"];
  EXPECT_EQ(r["pages"], "0");
  EXPECT_EQ(r["active_page"], "4294967295");
  EXPECT_EQ(r["frames"], "0");
  EXPECT_EQ(r["trailer"], "ok");

  frame_->Projects().InsertPage(-1);
  frame_->Projects().InsertPage(-1);
  frame_->Projects().GetTabBar()->Destroy();
  frame_->Projects().ForgetTabBarForTesting();
  const fs::path bare = home_ / "bare.kpj";
  ASSERT_TRUE(frame_->Projects().SaveProject(wxString::FromUTF8(bare.string()), false, kCurrentProjectVersion));
  r = ReadProject(bare, false);
  ASSERT_TRUE(r.Read()) << r["error"];
  EXPECT_EQ(r["pages"], "2");
  EXPECT_EQ(r["page.0"], "'Page 0'");
  EXPECT_EQ(r["page.1"], "'Page 1'");
  EXPECT_EQ(r["active_page"], "0");
}

TEST_F(ProjectSave, AFailedSaveKeepsTheOldFileAndTheUnsavedMark) {
  BuildWorkspace();
  const fs::path file = home_ / "kept.kpj";
  SaveAs(file, kCurrentProjectVersion);
  std::ifstream in(file, std::ios::binary);
  const std::string before((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(before.empty());

  // The folder becomes a plain file: nothing can be written under it.
  const fs::path blocked = home_ / "blocked";
  std::ofstream(blocked) << "x";
  frame_->Projects().SetProjectPath(wxString::FromUTF8((blocked / "p.kpj").string()));
  frame_->Projects().SetModified();
  Command(107);
  EXPECT_TRUE(frame_->Projects().IsModified());
  EXPECT_FALSE(frame_->Projects().SaveProject(wxString(), false, kCurrentProjectVersion));

  frame_->Projects().SetProjectPath(wxString::FromUTF8(file.string()));
  Command(107);
  EXPECT_FALSE(frame_->Projects().IsModified());
  auto r = ReadProject(file, false);
  ASSERT_TRUE(r.Read()) << r["error"];
  EXPECT_EQ(r["trailer"], "ok");
}

}  // namespace
