// The main window's data-source operations under Xvfb with real data files and real diagrams:
// the save of a source by format code with the program's writers, the save question of close
// and remove (and its mended answers), close and reload, replace, remove by id, remove-all
// stopping at a Cancel, and re-open under the project's id. Only the dialogs are fakes; the
// data files are written by the test's own I-File generator.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/generic/msgdlgg.h>
#include <wx/timer.h>

#include <cerrno>
#include <algorithm>
#include <deque>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "data_source_fixture.h"
#include "plot/data_list.h"
#include "project/data_sources.h"
#include "tests/support/log_capture.h"

namespace {

namespace fs = std::filesystem;
using kordal::test::Box;
using kordal::test::ReadAll;
using kordal::test::RecordingFiles;
using kordal::test::RunEventLoopFor;
using kordal::test::ScriptedUi;
using namespace kordal::app;

constexpr const char* kChangedQuestion = "Changes have been made to this data file.  Do you want to save these?";
constexpr const char* kRemoveQuestion =
    "Are you sure you want to close this file and remove channels from all pages and diagrams?";

class DataSourceOperations : public kordal::test::DataSourceFixture {
 protected:
  DataSourceOperations() : DataSourceFixture("kordal_sources") {}
};

// ---- SaveDataSource ---------------------------------------------------------------------------

TEST_F(DataSourceOperations, SaveWritesWithTheWriterOfItsFormatCode) {
  DataSource* source = Load("run.dat", 10);
  ASSERT_NE(source, nullptr);
  source->output_mask = kOutputRawData;
  struct Case {
    int32_t format;
    const char* file;
    std::string head;  // what the written file starts with
  };
  const Case cases[] = {
      {2, "out.csv", ""},  // text, checked below
      {4, "out.mat", "MATLAB 5.0 MAT-file"},
      {12, "out_atimat.mat", "MATLAB 5.0 MAT-file"},
      {1, "out1.dat", ""},
      {11, "out11.dat", ""},
      {99, "out99.dat", ""},
  };
  for (const Case& c : cases) {
    source->saved = 0;
    const fs::path path = home_ / c.file;
    EXPECT_TRUE(frame_->Projects().SaveDataSource(source, wxString::FromUTF8(path.string()), c.format)) << c.format;
    EXPECT_EQ(source->saved, 1) << c.format;
    ASSERT_TRUE(fs::exists(path)) << c.format;
    const std::string bytes = ReadAll(path);
    if (!c.head.empty()) {
      EXPECT_EQ(bytes.substr(0, c.head.size()), c.head) << c.format;
    }
    if (c.format == 2) {
      EXPECT_NE(bytes.find("CYLPR1"), std::string::npos) << "a CSV table of the channels";
    }
    if (c.format == 1 || c.format == 11 || c.format == 99) {
      // An AVL I-File that the loader reads back with the same values.
      DataSource* again =
          frame_->Projects().LoadDataFile(wxString::FromUTF8(path.string()), c.file, 0, false, false, true, false);
      ASSERT_NE(again, nullptr) << c.format;
      EXPECT_FLOAT_EQ(FirstValue(again), 10.0f);
      kordal::project::FreeDataSource(again);
    }
  }
  EXPECT_TRUE(ui_->boxes.empty());
  // Format 5 writes nothing: no file, no box, the mark as it was.
  source->saved = 0;
  const fs::path none = home_ / "none.tdms";
  EXPECT_FALSE(frame_->Projects().SaveDataSource(source, wxString::FromUTF8(none.string()), 5));
  EXPECT_FALSE(fs::exists(none));
  EXPECT_EQ(source->saved, 0);
  EXPECT_TRUE(ui_->boxes.empty());
  // Nothing for no source or no path.
  EXPECT_FALSE(frame_->Projects().SaveDataSource(nullptr, "/tmp/x.dat", 1));
  EXPECT_FALSE(frame_->Projects().SaveDataSource(source, wxString(), 1));
}

TEST_F(DataSourceOperations, AFailedSaveShowsItsTextUnderKordalRTAndKeepsTheMark) {
  DataSource* source = Load("run.dat", 10);
  ASSERT_NE(source, nullptr);
  struct Case {
    int32_t format;
    const char* text;
    int icon;
  };
  const Case cases[] = {
      {2, "Error saving CSV file.  Is it open in another application, such as Microsoft Excel?", wxICON_ERROR},
      {4, "Error saving MATLAB file", wxICON_ERROR},
      {12, "Error saving ATIMAT file", wxICON_ERROR},
      {13, "Error saving SDF file", wxICON_WARNING},
      {1, "Error saving AVL I-File", wxICON_ERROR},
  };
  // A folder that does not exist: every writer fails, and nothing is left at the path.
  for (const Case& c : cases) {
    ui_->boxes.clear();
    source->saved = 0;
    const fs::path path = home_ / "missing" / "out";
    EXPECT_FALSE(frame_->Projects().SaveDataSource(source, wxString::FromUTF8(path.string()), c.format)) << c.format;
    ASSERT_EQ(ui_->boxes.size(), 1u) << c.format;
    EXPECT_TRUE(ui_->boxes[0].message.StartsWith(c.text)) << ui_->boxes[0].message;
    EXPECT_EQ(ui_->boxes[0].caption, "KordalRT");
    EXPECT_EQ(ui_->boxes[0].style, wxOK | c.icon) << c.format;
    EXPECT_EQ(source->saved, 0) << c.format;
    EXPECT_FALSE(fs::exists(path.parent_path())) << c.format;
  }
  // SDF takes time-based data only: the crank-angle file is refused, with the warning icon.
  ui_->boxes.clear();
  const fs::path sdf = home_ / "out.sdf";
  EXPECT_FALSE(frame_->Projects().SaveDataSource(source, wxString::FromUTF8(sdf.string()), 13));
  ASSERT_EQ(ui_->boxes.size(), 1u);
  EXPECT_EQ(ui_->boxes[0].style, wxOK | wxICON_WARNING);
  EXPECT_FALSE(fs::exists(sdf)) << "no empty file is made for a short path";
  // A write that fails over an existing file leaves that file whole.
  const fs::path old_file = home_ / "kept.dat";
  { std::ofstream(old_file, std::ios::binary) << "old contents"; }
  DataSource empty;
  EXPECT_FALSE(frame_->Projects().SaveDataSource(&empty, wxString::FromUTF8(old_file.string()), 1));
  EXPECT_EQ(ReadAll(old_file), "old contents");
  EXPECT_EQ(empty.saved, 0);
}

TEST_F(DataSourceOperations, OnlyTheAcquisitionsSourcesHandTheSetUpToTheWriter) {
  files_->real = false;
  DataSource source;
  for (uint8_t acquisition : {0, 1}) {
    files_->writes.clear();
    source.acquisition = acquisition;
    ASSERT_TRUE(frame_->Projects().SaveDataSource(&source, "/tmp/a.csv", 2));
    ASSERT_EQ(files_->writes.size(), 1u);
    EXPECT_EQ(files_->writes[0].format, 2);
    EXPECT_EQ(files_->writes[0].withSetup, acquisition == 1);
  }
}

// ---- The save question, close and reload --------------------------------------------------------

TEST_F(DataSourceOperations, CloseAsksOnlyForChangesAndCancelOrAFailedSaveKeepsTheSource) {
  files_->real = false;
  struct Case {
    const char* name;
    uint8_t saved;
    std::deque<int> answers;
    bool writeFails;
    bool closed;
    size_t writes;
  };
  const Case cases[] = {
      {"no changes: nothing asked", 1, {}, false, true, 0},
      {"Cancel", 0, {wxCANCEL}, false, false, 0},
      {"Don't Save", 0, {wxNO}, false, true, 0},
      {"Save", 0, {wxYES}, false, true, 1},
      {"Save whose write fails", 0, {wxYES, wxOK}, true, false, 1},
  };
  for (const Case& c : cases) {
    DataSource* source = Load("run.dat", 10);
    ASSERT_NE(source, nullptr) << c.name;
    ChildFrame* diagram = Diagram({source});
    ASSERT_NE(diagram, nullptr);
    source->saved = c.saved;
    ui_->boxes.clear();
    ui_->answers = c.answers;
    files_->writes.clear();
    files_->fails = c.writeFails;
    frame_->Projects().ClearModified();
    frame_->Projects().CloseDataSource(0);
    RunEventLoopFor(30);
    EXPECT_EQ(frame_->Projects().FindDataSource(0), source) << c.name << ": the node stays";
    EXPECT_EQ(source->file == nullptr, c.closed) << c.name;
    EXPECT_EQ(frame_->Projects().IsModified(), c.closed) << c.name;
    EXPECT_EQ(source->saved, c.closed ? 1 : 0) << c.name;
    ASSERT_EQ(files_->writes.size(), c.writes) << c.name;
    if (c.writes) {
      EXPECT_EQ(files_->writes[0].path, wxString::FromUTF8(source->file_name)) << c.name;
      EXPECT_EQ(files_->writes[0].format, source->format) << c.name;
    }
    if (c.saved == 0) {
      ASSERT_FALSE(ui_->boxes.empty()) << c.name;
      EXPECT_EQ(ui_->boxes[0].message, kChangedQuestion);
      EXPECT_EQ(ui_->boxes[0].caption, "run.dat");
      EXPECT_EQ(ui_->boxes[0].style, wxYES_NO | wxCANCEL | wxICON_QUESTION | wxCANCEL_DEFAULT);
      EXPECT_TRUE(ui_->boxes[0].saveLabels);
    } else {
      EXPECT_TRUE(ui_->boxes.empty()) << c.name;
    }
    // The diagram keeps its plot of the source, closed or not.
    EXPECT_EQ(PlotSources(diagram), std::vector<const DataSource*>{source}) << c.name;
    diagram->Close(true);
    RunEventLoopFor(30);
    source->saved = 1;
    ASSERT_TRUE(frame_->Projects().RemoveDataSource(0, true)) << c.name;
  }
}

TEST_F(DataSourceOperations, ReloadBringsAClosedSourceBackUnderItsNamesAndId) {
  DataSource* source = Load("run.dat", 10);
  ASSERT_NE(source, nullptr);
  source->saved = 1;
  ChildFrame* diagram = Diagram({source});
  const uint32_t id = source->unique_id;
  frame_->Projects().CloseDataSource(0);
  ASSERT_EQ(source->file, nullptr);
  // The file changed on disk meanwhile: the reload shows the new data without a question.
  WriteFile("run.dat", 30);
  source->saved = 0;
  frame_->Projects().ReloadDataSource(0);
  RunEventLoopFor(30);
  EXPECT_TRUE(ui_->boxes.empty());
  EXPECT_EQ(FirstValue(source), 30.0f);
  EXPECT_EQ(source->unique_id, id);
  EXPECT_EQ(source->display_name, "run.dat");
  EXPECT_EQ(source->file_name, (home_ / "run.dat").string());
  EXPECT_EQ(source->saved, 0) << "the flags stay";
  EXPECT_EQ(Sources().size(), 1u);
  EXPECT_EQ(PlotSources(diagram), std::vector<const DataSource*>{source});
  // A file that no longer loads leaves the source as it was.
  fs::remove(home_ / "run.dat");
  frame_->Projects().ReloadDataSource(0);
  EXPECT_EQ(FirstValue(source), 30.0f);
  frame_->Projects().ReloadDataSource(5);  // no such source: nothing
}

// An archive, a TDMS file, and a CSV or MAT file (loaded as an empty source): the I-File
// writer never replaces the user's file with what the source holds.
TEST_F(DataSourceOperations, SaveOfAnArchiveAsksForANewIFileNameFirst) {
  files_->real = false;
  for (int32_t format : {16, 17, 5, 2, 4}) {
    DataSource* source = Load("run.dat", 10);
    ASSERT_NE(source, nullptr);
    source->file_name = (home_ / "engine.open").string();
    source->format = format;
    source->saved = 0;
    // "Save", then no name: Cancel, the source stays open.
    files_->writes.clear();
    ui_->requests.clear();
    ui_->answers = {wxYES};
    frame_->Projects().CloseDataSource(0);
    EXPECT_NE(source->file, nullptr) << format;
    EXPECT_TRUE(files_->writes.empty()) << format;
    ASSERT_EQ(ui_->requests.size(), 1u) << format;
    EXPECT_TRUE(ui_->requests[0].save);
    EXPECT_EQ(ui_->requests[0].name, "engine.dat");
    EXPECT_EQ(ui_->requests[0].folder, wxString::FromUTF8(home_.string()));
    // "Save" with a name: an I-File there, then the close goes on.
    ui_->answers = {wxYES};
    ui_->choices = {Choice(home_ / "copy.dat")};
    frame_->Projects().CloseDataSource(0);
    ASSERT_EQ(files_->writes.size(), 1u) << format;
    EXPECT_EQ(files_->writes[0].path, wxString::FromUTF8((home_ / "copy.dat").string()));
    EXPECT_EQ(files_->writes[0].format, kFormatIFile);
    EXPECT_EQ(source->file, nullptr) << format;
    ASSERT_TRUE(frame_->Projects().RemoveDataSource(0, true));
  }
}

// The program's own save question on the screen: its three buttons, Cancel the default, and a
// Cancel that leaves the source open (KORDAL_SCREENSHOT_DIR keeps the picture).
TEST_F(DataSourceOperations, TheSaveQuestionOnTheScreen) {
  DataSource* source = Load("run 4.dat", 10);
  ASSERT_NE(source, nullptr);
  source->saved = 0;
  frame_->Projects().SetProjectUi(MakeProjectUi());
  kordal::gui::SetHeadless(false);
  std::vector<wxString> labels;
  wxString default_label, caption, message;
  wxTimer timer;
  timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    for (wxWindow* top : wxTopLevelWindows) {
      auto* dialog = dynamic_cast<wxGenericMessageDialog*>(top);
      if (!dialog || !dialog->IsShown()) continue;
      timer.Stop();
      caption = dialog->GetTitle();
      message = dialog->GetMessage();
      std::function<void(wxWindow*)> walk = [&](wxWindow* parent) {
        for (wxWindow* child : parent->GetChildren()) {
          if (auto* button = dynamic_cast<wxButton*>(child)) labels.push_back(button->GetLabel());
          walk(child);
        }
      };
      walk(dialog);
      if (auto* button = dynamic_cast<wxButton*>(dialog->GetDefaultItem())) default_label = button->GetLabel();
      kordal::test::RunEventLoopFor(200);
      kordal::test::SaveScreenshot("save_question.png", dialog);
      dialog->EndModal(wxID_CANCEL);
      return;
    }
  });
  timer.Start(50);
  frame_->Projects().CloseDataSource(0);
  timer.Stop();
  EXPECT_EQ(caption, "run 4.dat");
  EXPECT_EQ(message, kChangedQuestion);
  std::sort(labels.begin(), labels.end());
  EXPECT_EQ(labels, (std::vector<wxString>{"Cancel", "Don't Save", "Save"}));
  EXPECT_EQ(default_label, "Cancel");
  EXPECT_NE(source->file, nullptr) << "Cancel leaves the source open";
  EXPECT_EQ(source->saved, 0);
}

// ---- Remove and replace ---------------------------------------------------------------------------

TEST_F(DataSourceOperations, RemoveAsksTheSaveQuestionEvenWithoutConfirmation) {
  DataSource* source = Load("run.dat", 10);
  ASSERT_NE(source, nullptr);
  source->saved = 0;
  ui_->answers = {wxCANCEL};
  EXPECT_FALSE(frame_->Projects().RemoveDataSource(0, true));
  ASSERT_EQ(ui_->boxes.size(), 1u);
  EXPECT_EQ(ui_->boxes[0].message, kChangedQuestion);
  EXPECT_EQ(frame_->Projects().FindDataSource(0), source);

  // Saved: the confirmation alone; No keeps the source, Yes removes it with its diagram.
  source->saved = 1;
  ChildFrame* diagram = Diagram({source});
  wxWeakRef<ChildFrame> alive(diagram);
  ui_->boxes.clear();
  ui_->answers = {wxNO};
  EXPECT_FALSE(frame_->Projects().RemoveDataSource(0, false));
  ASSERT_EQ(ui_->boxes.size(), 1u);
  EXPECT_EQ(ui_->boxes[0].message, kRemoveQuestion);
  EXPECT_EQ(ui_->boxes[0].caption, "run.dat");
  EXPECT_EQ(ui_->boxes[0].style, wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION);
  EXPECT_EQ(frame_->Projects().FindDataSource(0), source);
  LogCapture log;
  const uint32_t id = source->unique_id;
  ui_->answers = {wxYES};
  frame_->Projects().ClearModified();
  EXPECT_TRUE(frame_->Projects().RemoveDataSource(0, false));
  RunEventLoopFor(100);
  EXPECT_TRUE(Sources().empty());
  EXPECT_TRUE(frame_->Projects().IsModified());
  EXPECT_FALSE(alive) << "a diagram left without plots closes";
  EXPECT_TRUE(log.Contains(wxString::Format("Deleting datasource run.dat (0x%08X)", id).utf8_string()));
}

TEST_F(DataSourceOperations, RemoveTakesThePlotsOfEverySourceOfTheSameId) {
  DataSource* a = Load("a.dat", 10);
  DataSource* b = Load("b.dat", 20);
  DataSource* c = Load("c.dat", 30);
  ASSERT_TRUE(a && b && c);
  for (DataSource* s : {a, b, c}) s->saved = 1;
  b->unique_id = a->unique_id;
  ChildFrame* diagram = Diagram({a, b, c});
  ASSERT_EQ(PlotSources(diagram).size(), 3u);
  EXPECT_TRUE(frame_->Projects().RemoveDataSource(0, true));
  RunEventLoopFor(50);
  EXPECT_EQ(Sources(), (std::vector<const DataSource*>{b, c})) << "only the source named goes";
  EXPECT_EQ(PlotSources(diagram), std::vector<const DataSource*>{c});
}

// Offline a data list shows the cycle the main window's cycle field and slider show, as its
// diagrams do (a restored list: the project load's test).
TEST_F(DataSourceOperations, AnOfflineDataListShowsTheMainWindowsCycle) {
  DataSource* source = Load("run.dat", 10);
  ASSERT_NE(source, nullptr);
  PlotData* items = nullptr;
  kordal::test::AppendCyclePlot(&items, source, PLOT_DATA, 0);
  ChildFrame* list = frame_->Windows().NewDataListFrame(items);
  FreePlotList(&items);
  ASSERT_TRUE(list && list->GetDataList());
  frame_->Windows().SetCurrentCycle(1);
  ASSERT_EQ(frame_->Windows().GetCurrentCycle(), 1u);
  EXPECT_EQ(list->GetDataList()->Document().ChooseCycle(), 1u);
}

// A file loaded beside a longer one moves the cycle field to its last cycle only where the
// page spans the file's cycles (a page that shows no view): a page of the longer file's
// diagram keeps its cycle, which the new file does not hold.
TEST_F(DataSourceOperations, ALoadMovesTheCycleFieldOnlyOnAPageThatShowsTheFile) {
  auto load = [this](const fs::path& path) {
    const wxString name = wxString::FromUTF8(path.filename().string());
    return frame_->Projects().LoadDataFile(wxString::FromUTF8(path.string()), name, 0, false, true, true, false);
  };
  DataSource* longer = load(WriteFile("long.dat", 10, 50));
  ASSERT_NE(longer, nullptr);
  ChildFrame* diagram = Diagram({longer});
  ASSERT_NE(diagram, nullptr);
  frame_->Windows().SetCurrentCycle(41);
  ASSERT_EQ(frame_->Windows().GetCurrentCycle(), 41u);
  const fs::path three = WriteFile("three.dat", 20, 3);
  ASSERT_NE(load(three), nullptr);
  EXPECT_EQ(frame_->Windows().GetCurrentCycle(), 41u) << "a page of the longer file's diagram alone";

  diagram->Close(true);
  ASSERT_TRUE(kordal::test::RunEventLoopUntil([&] { return frame_->GetChildFrames().empty(); }, 10000));
  frame_->Windows().SetCurrentCycle(41);
  ASSERT_NE(load(three), nullptr);
  EXPECT_EQ(frame_->Windows().GetCurrentCycle(), 2u) << "a page of no view spans the new file's three cycles too";
}

TEST_F(DataSourceOperations, ReplaceMovesEveryPlotToTheNewFileAndDeletesTheOldUnasked) {
  DataSource* old_source = Load("old.dat", 10);
  DataSource* other = Load("other.dat", 20);
  ASSERT_TRUE(old_source && other);
  old_source->saved = 0;  // changes: deleted all the same, without the question
  other->saved = 1;
  ChildFrame* diagram = Diagram({old_source, other});
  PlotData* items = nullptr;
  AppendPlot(&items)->data_source = old_source;
  ChildFrame* list = frame_->Windows().NewDataListFrame(items);
  FreePlotList(&items);
  const fs::path fresh = WriteFile("new.dat", 50);
  ui_->choices = {Choice(fresh, 1)};
  frame_->Projects().ClearModified();
  frame_->Projects().ReplaceDataFile(0);
  RunEventLoopFor(50);
  ASSERT_EQ(ui_->requests.size(), 1u);
  EXPECT_EQ(ui_->requests[0].title, "Replace");
  EXPECT_EQ(ui_->requests[0].folder, Documents() + "/KordalRT");
  EXPECT_EQ(ui_->requests[0].wildcard, kDataFileWildcard);
  EXPECT_FALSE(ui_->requests[0].save);
  EXPECT_TRUE(ui_->boxes.empty());
  const std::vector<const DataSource*> sources = Sources();
  ASSERT_EQ(sources.size(), 2u);
  EXPECT_EQ(sources[0], other);
  const DataSource* added = sources[1];
  EXPECT_EQ(added->display_name, "new.dat");
  EXPECT_EQ(added->format, 1) << "filter 1: AVL I-File";
  EXPECT_EQ(PlotSources(diagram), (std::vector<const DataSource*>{added, other}));
  ASSERT_NE(list->GetDataList()->GetItems(), nullptr);
  EXPECT_EQ(list->GetDataList()->GetItems()->data_source, added);
  EXPECT_TRUE(frame_->Projects().IsModified());
  EXPECT_EQ(Setting(kOpenFolderKey), wxString::FromUTF8(home_.string()));
  // The folder chosen is where the next dialog opens; a cancel changes nothing.
  frame_->Projects().ReplaceDataFile(0);
  ASSERT_EQ(ui_->requests.size(), 2u);
  EXPECT_EQ(ui_->requests[1].folder, wxString::FromUTF8(home_.string()));
  EXPECT_EQ(Sources(), sources);
}

TEST_F(DataSourceOperations, RemoveAllStopsAtTheFirstCancelAndSoDoesCloseProject) {
  DataSource* a = Load("a.dat", 10);
  DataSource* b = Load("b.dat", 20);
  DataSource* c = Load("c.dat", 30);
  ASSERT_TRUE(a && b && c);
  a->saved = 1;
  b->saved = 0;
  c->saved = 0;
  frame_->Projects().SetProjectPath("/p/project.kpj");
  frame_->Projects().ClearModified();
  LogCapture log;
  ui_->answers = {wxCANCEL};
  EXPECT_FALSE(frame_->Projects().CloseProject());
  EXPECT_EQ(Sources(), (std::vector<const DataSource*>{b, c}));
  EXPECT_EQ(ui_->boxes.size(), 1u) << "asked once, not again and again";
  EXPECT_EQ(frame_->Projects().GetProjectPath(), "/p/project.kpj");
  EXPECT_TRUE(log.Contains("Removing the data sources stopped at 'b.dat'"));
  // Don't Save for both: everything goes, the project closes.
  ui_->answers = {wxNO, wxNO};
  EXPECT_TRUE(frame_->Projects().RemoveAllDataSources());
  EXPECT_TRUE(Sources().empty());
}

// ---- Re-open ----------------------------------------------------------------------------------------

TEST_F(DataSourceOperations, ReopenAsksUntilAFileLoadsAndKeepsTheProjectsId) {
  DataSource* first = Load("first.dat", 10);
  ASSERT_NE(first, nullptr);
  const fs::path moved = WriteFile("moved.dat", 40);
  const std::string missing = (home_ / "lost" / "run 3.dat").string();
  ui_->choices = {Choice(home_ / "nothing.dat"), Choice(moved)};
  ui_->answers = {wxOK};  // the loader's box for the file that is not there
  EXPECT_TRUE(frame_->Projects().ReopenDataSource(wxString::FromUTF8(missing), 0x12345678u, 16));
  ASSERT_EQ(ui_->requests.size(), 2u) << "the dialog again after the failed load";
  EXPECT_EQ(ui_->requests[0].title, "Re-open run 3.dat");
  EXPECT_EQ(ui_->requests[0].folder, wxString::FromUTF8((home_ / "lost").string()));
  EXPECT_EQ(ui_->requests[0].name, "run 3.dat");
  EXPECT_EQ(ui_->requests[0].filter, 2);
  EXPECT_FALSE(ui_->requests[0].save);
  const std::vector<const DataSource*> sources = Sources();
  ASSERT_EQ(sources.size(), 2u);
  EXPECT_EQ(sources[0], first);
  EXPECT_EQ(sources[1]->unique_id, 0x12345678u) << "not the id of its new names";
  EXPECT_EQ(sources[1]->display_name, "moved.dat");
  EXPECT_EQ(FirstValue(sources[1]), 40.0f);
  EXPECT_EQ(Setting(kOpenFolderKey), wxString::FromUTF8(home_.string()));
  // Cancel: false, nothing added.
  EXPECT_FALSE(frame_->Projects().ReopenDataSource(wxString::FromUTF8(missing), 1u, 1));
  EXPECT_EQ(Sources(), sources);
}

}  // namespace
