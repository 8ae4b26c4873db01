// Opening projects in the main window under Xvfb: a workspace saved by the program's writer at
// the current and at older versions comes back with the same pages, sources, windows,
// placements, titles, tabs and view settings; files of old versions written from the format's
// tables (tests/support/make_project.py) open with their sources and windows; open sources
// named by the project are kept and the others go; a missing file gives an empty source.
#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/notebook.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "app/mdi/dyno_panel.h"
#include "data_source_fixture.h"
#include "plot/data_list.h"
#include "plot/diagram_settings.h"
#include "project/unique_id.h"
#include "tests/support/build_paths.h"
#include "tests/support/log_capture.h"

namespace {

namespace fs = std::filesystem;
using kordal::test::RunEventLoopFor;
using namespace kordal::app;

// What a window looks like to the user: kind (1, 2, 3, 0 none), title, rectangle, tab.
using WindowLook = std::tuple<int, std::string, int, int, int, int, int>;

class ProjectLoadGui : public kordal::test::DataSourceFixture {
 protected:
  ProjectLoadGui() : DataSourceFixture("kordal_project_load") {}

  void SetUp() override {
    DataSourceFixture::SetUp();
    // The program's project reader and writer; the data-file writers stay the recording fake's.
    MainFrame* frame = frame_;
    files_->projects = MakeProjectFiles([frame] { return frame->Projects().CollectProjectWorkspace(); },
                                        [frame](const wxString& path, bool show) {
                                          return frame->Projects().LoadProjectFile(path, show);
                                        });
  }

  std::vector<WindowLook> Windows() const {
    std::vector<WindowLook> looks;
    for (MdiChildFrame* child : frame_->GetChildFrames()) {
      auto* c = dynamic_cast<ChildFrame*>(child);
      if (!c || c->IsBeingDeleted()) continue;
      const wxRect r = c->GetNormalRect();
      looks.emplace_back(c->GetViewKind(), c->GetTitle().utf8_string(), r.x, r.y, r.width, r.height,
                         c->GetTabNumber());
    }
    std::sort(looks.begin(), looks.end());
    return looks;
  }
  std::vector<std::string> Pages() const {
    std::vector<std::string> pages;
    wxNotebook* bar = frame_->Projects().GetTabBar();
    for (size_t i = 0; bar && i < bar->GetPageCount(); ++i) pages.push_back(bar->GetPageText(i).utf8_string());
    return pages;
  }
  ChildFrame* Find(int kind) const {
    for (MdiChildFrame* child : frame_->GetChildFrames())
      if (auto* c = dynamic_cast<ChildFrame*>(child); c && !c->IsBeingDeleted() && c->GetViewKind() == kind) return c;
    return nullptr;
  }
  // Two pages; a diagram of `a` on page 1, a data list of `a` on page 0, a dyno panel on page 1.
  void BuildWorkspace(DataSource* a) {
    frame_->Projects().InsertPage(-1);
    frame_->Projects().InsertPage(-1);
    frame_->Projects().GetTabBar()->SetPageText(1, "Cylinders");
    frame_->Windows().SetTab(1);
    ChildFrame* diagram = Diagram({a});
    ASSERT_NE(diagram, nullptr);
    diagram->SetTitle("Cylinder pressure");
    diagram->SetSize(30, 40, 520, 310);
    kordal::plot::wxCAPlot* plot = diagram->GetPlot();
    kordal::plot::SetMode(plot->State(), plot->GetLayout(), 3, 2);
    plot->GetLayout().border_size = 40;
    plot->State().colour_scheme.plot_background = Colour{10, 20, 30};
    frame_->Windows().SetTab(0);
    PlotData* items = nullptr;
    kordal::test::AppendCyclePlot(&items, a, PLOT_DATA, 0);
    ChildFrame* list = frame_->Windows().NewDataListFrame(items);
    FreePlotList(&items);
    list->SetSize(200, 60, 330, 400);
    frame_->Windows().SetTab(1);
    wxCommandEvent dyno(wxEVT_MENU, 1208);
    frame_->ProcessWindowEvent(dyno);
    frame_->Windows().SetTab(0);
    RunEventLoopFor(100);
  }
  // The files of tests/support/make_project.py in `folder`.
  static bool WriteProjectFiles(const fs::path& folder) {
    const std::string command = "python3 '" + std::string(KORDAL_SOURCE_DIR) + "/tests/support/make_project.py' '" +
                                folder.string() + "'";
    return std::system(command.c_str()) == 0;
  }
  kordal::plot::DiagramSettings SettingsOf(ChildFrame* c) const {
    return kordal::plot::CollectSettings(c->GetPlot()->State(), c->GetPlot()->GetLayout(), 0);
  }
};

TEST_F(ProjectLoadGui, AWorkspaceComesBackFromTheCurrentAndOlderVersions) {
  const fs::path data = WriteFile("a.dat", 10);
  for (uint32_t version : {132u, 120u, 110u, 100u, 99u, 47u, 32u, 31u, 21u, 20u, 10u, 6u}) {
    DataSource* a = frame_->Projects().LoadDataFile(wxString::FromUTF8(data.string()), "a.dat", 0, false, true, true, false);
    ASSERT_NE(a, nullptr);
    a->saved = 1;
    BuildWorkspace(a);
    frame_->Windows().SetCurrentCycle(1);
    if (!frame_->Windows().IsZoomLocked()) {
      wxCommandEvent linked(wxEVT_MENU, 1220);
      frame_->ProcessWindowEvent(linked);
    }
    const std::vector<WindowLook> windows = Windows();
    const std::vector<std::string> pages = Pages();
    const kordal::plot::DiagramSettings settings = SettingsOf(Find(1));
    const uint32_t id = a->unique_id;
    const fs::path file = home_ / ("saved_" + std::to_string(version) + ".kpj");
    ASSERT_TRUE(frame_->Projects().SaveProject(wxString::FromUTF8(file.string()), true, version)) << version;
    frame_->Projects().ClearModified();
    ASSERT_TRUE(frame_->Projects().CloseProject()) << version;
    RunEventLoopFor(100);
    ASSERT_TRUE(Windows().empty());
    ASSERT_TRUE(Sources().empty());

    ASSERT_TRUE(frame_->Projects().LoadProject(wxString::FromUTF8(file.string()), true)) << version;
    RunEventLoopFor(100);
    EXPECT_TRUE(ui_->boxes.empty()) << version;
    std::vector<WindowLook> expected;
    for (WindowLook look : windows) {
      if (version < 32 && std::get<0>(look) != 1) continue;  // diagrams only
      if (version < 100) std::get<6>(look) = 0;              // no tab numbers
      expected.push_back(look);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Windows(), expected) << version;
    EXPECT_EQ(Pages(), version >= 110 ? pages : std::vector<std::string>{}) << version;
    ASSERT_EQ(Sources().size(), 1u) << version;
    const DataSource* loaded = Sources()[0];
    EXPECT_EQ(loaded->file_name, data.string()) << version;
    EXPECT_EQ(loaded->unique_id, id) << version;
    EXPECT_NE(loaded->file, nullptr) << version;
    EXPECT_EQ(loaded->analysis_state, 3) << version << ": analysed after the load";
    ChildFrame* diagram = Find(1);
    ASSERT_NE(diagram, nullptr);
    const PlotData* plots = diagram->GetPlot()->State().GetPlotList();
    ASSERT_NE(plots, nullptr) << version;
    EXPECT_EQ(plots->data_source, loaded) << version;
    const kordal::plot::DiagramSettings back = SettingsOf(diagram);
    EXPECT_EQ(back.scheme.plot_background.blue, 30) << version;
    if (version >= 69) {
      EXPECT_EQ(back.border_size, settings.border_size) << version;
    }
    if (version >= 119) {
      EXPECT_EQ(back.legend_style, settings.legend_style) << version;
    }
    if (version >= 45) {
      EXPECT_EQ(back.legend_label, settings.legend_label) << version;
    }
    EXPECT_EQ(frame_->Windows().IsZoomLocked(), version >= 47) << version;
    if (version >= 120) {
      EXPECT_EQ(frame_->Windows().GetCurrentCycle(), 1u) << version;
      EXPECT_EQ(Find(2)->GetDataList()->Document().ChooseCycle(), 1u) << version << ": the list shows that cycle";
    }
    frame_->Projects().ClearModified();
    ASSERT_TRUE(frame_->Projects().CloseProject());
    RunEventLoopFor(100);
  }
}

TEST_F(ProjectLoadGui, OpenSourcesTheProjectNamesStayAndTheOthersGo) {
  DataSource* a = Load("a.dat", 10);
  DataSource* b = Load("b.dat", 20);
  ASSERT_TRUE(a && b);
  a->saved = b->saved = 1;
  ChildFrame* diagram = Diagram({a});
  ASSERT_NE(diagram, nullptr);
  const fs::path only_a = home_ / "only_a.kpj";
  // A project naming a twice (two records of one id) and not b.
  DataSource twin = *a;
  twin.next = nullptr;
  a->next = &twin;
  const bool saved = frame_->Projects().SaveProject(wxString::FromUTF8(only_a.string()), true, 132);
  a->next = b;
  ASSERT_TRUE(saved);
  LogCapture log;
  ASSERT_TRUE(frame_->Projects().LoadProject(wxString::FromUTF8(only_a.string()), true));
  RunEventLoopFor(100);
  EXPECT_EQ(Sources(), std::vector<const DataSource*>{a}) << "kept without reloading; b removed";
  EXPECT_EQ(a->analysis_state, 1);
  EXPECT_TRUE(log.Contains("Skipping datasource 'a.dat'"));
  EXPECT_TRUE(log.Contains("Deleting datasource b.dat as it is not in project"));
  // Version 5 has no data sources: the open ones stay.
  DataSource* c = Load("c.dat", 30);
  ASSERT_NE(c, nullptr);
  const fs::path old = home_ / "old.kpj";
  ASSERT_TRUE(frame_->Projects().SaveProject(wxString::FromUTF8(old.string()), true, 5));
  ASSERT_TRUE(frame_->Projects().LoadProject(wxString::FromUTF8(old.string()), true));
  EXPECT_EQ(Sources().size(), 2u);
}

TEST_F(ProjectLoadGui, AMissingFileGivesAnEmptySourceUnderTheProjectsId) {
  const fs::path folder = home_ / "kpj";
  ASSERT_TRUE(WriteProjectFiles(folder));
  struct Case {
    const char* name;
    std::deque<int> answers;
  };
  const Case cases[] = {{"No", {wxNO, wxNO}}, {"Yes, then Cancel", {wxYES, wxYES}}};
  for (const Case& c : cases) {
    ui_->boxes.clear();
    ui_->answers = c.answers;
    frame_->Projects().ClearModified();
    ASSERT_TRUE(frame_->Projects().LoadProject(wxString::FromUTF8((folder / "v10.kpj").string()), true)) << c.name;
    ASSERT_EQ(ui_->boxes.size(), 2u) << c.name;
    EXPECT_EQ(ui_->boxes[0].message,
              "The file 'missing one.dat' could not be loaded.  Do you want to browse for this elsewhere?");
    EXPECT_EQ(ui_->boxes[0].style, wxYES_NO | wxICON_WARNING);
    const std::vector<const DataSource*> sources = Sources();
    ASSERT_EQ(sources.size(), 2u) << c.name;
    EXPECT_EQ(sources[0]->file, nullptr);
    EXPECT_EQ(sources[0]->analysis_state, 0);
    EXPECT_EQ(sources[0]->display_name, "missing one.dat");
    // Every id is what the names give: the stored display name differed, so the id changed.
    for (const DataSource* s : sources) {
      DataSource copy;
      copy.file_name = s->file_name;
      copy.display_name = s->display_name;
      CalcUniqueID(&copy);
      EXPECT_EQ(s->unique_id, copy.unique_id) << c.name;
    }
    EXPECT_TRUE(frame_->Projects().IsModified()) << c.name;
    EXPECT_EQ(Windows().size(), 2u) << c.name;
  }
}

TEST_F(ProjectLoadGui, RefusalsShowTheirBoxAndChangeNothing) {
  const fs::path folder = home_ / "kpj";
  ASSERT_TRUE(WriteProjectFiles(folder));
  DataSource* a = Load("a.dat", 10);
  ASSERT_NE(a, nullptr);
  struct Case {
    const char* file;
    const char* start;  // what the box says first; empty: no box
    int icon;
  };
  const Case cases[] = {
      {"empty.kpj", "", 0},
      {"v133.kpj", "The project file cannot be loaded as it is for a later version of KordalRT\nFile: ", wxICON_ERROR},
      {"complement.kpj", "Project file format version not recognised\nFile: ", wxICON_ERROR},
      {"v11_bad_trailer.kpj", "Project file checksum error\nFile: ", wxICON_WARNING},
      {"pages_101.kpj", "Project file contains invalid number of pages or checksum\nFile: ", wxICON_ERROR},
      {"frames_1001.kpj", "Project file contains invalid number of frames or checksum\nFile: ", wxICON_ERROR},
      {"short.kpj", "Project file is too short to be a project file\nFile: ", wxICON_ERROR},
  };
  for (const Case& c : cases) {
    ui_->boxes.clear();
    EXPECT_FALSE(frame_->Projects().LoadProject(wxString::FromUTF8((folder / c.file).string()), true)) << c.file;
    if (*c.start == 0) {
      EXPECT_TRUE(ui_->boxes.empty()) << c.file;
    } else {
      ASSERT_EQ(ui_->boxes.size(), 1u) << c.file;
      EXPECT_TRUE(ui_->boxes[0].message.StartsWith(c.start)) << ui_->boxes[0].message;
      EXPECT_EQ(ui_->boxes[0].caption, "KordalRT");
      EXPECT_EQ(ui_->boxes[0].style, wxOK | c.icon) << c.file;
    }
    EXPECT_EQ(Sources(), std::vector<const DataSource*>{a}) << c.file;
  }
  // The later-version box names 132, and each box ends with what became of the file.
  ui_->boxes.clear();
  frame_->Projects().LoadProject(wxString::FromUTF8((folder / "v133.kpj").string()), true);
  ASSERT_EQ(ui_->boxes.size(), 1u);
  EXPECT_TRUE(ui_->boxes[0].message.Contains("Version: 133 (only supported to 132)\n\nIt was saved by a later "
                                             "release of KordalRT, which opens it.\n\nKordalRT left the file as it "
                                             "is."))
      << ui_->boxes[0].message;
  // A file that is not there: the box only when asked for.
  ui_->boxes.clear();
  EXPECT_FALSE(frame_->Projects().LoadProject(wxString::FromUTF8((folder / "none.kpj").string()), false));
  EXPECT_TRUE(ui_->boxes.empty());
  EXPECT_FALSE(frame_->Projects().LoadProject(wxString::FromUTF8((folder / "none.kpj").string()), true));
  ASSERT_EQ(ui_->boxes.size(), 1u);
  EXPECT_TRUE(ui_->boxes[0].message.StartsWith("Could not open project file '"));
}

// At start-up a damaged default project is set aside, byte for byte, so that the next start
// does not meet it again; its box keeps its text and says why in words and where the file went.
// One of a later release stays where it is, for that release.
TEST_F(ProjectLoadGui, StartUpSetsADamagedDefaultProjectAsideAndSaysWhere) {
  const fs::path folder = home_ / "kpj";
  ASSERT_TRUE(WriteProjectFiles(folder));
  const fs::path damaged = folder / "v11_bad_trailer.kpj", later = folder / "v133.kpj";
  std::ifstream in(damaged, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ui_->boxes.clear();
  EXPECT_FALSE(frame_->Projects().LoadDefaultProject(wxString::FromUTF8(damaged.string())));
  ASSERT_EQ(ui_->boxes.size(), 1u);
  const wxString& box = ui_->boxes[0].message;
  EXPECT_TRUE(box.StartsWith("Project file checksum error\nFile: " + damaged.string() + "\nChecksum: 0x")) << box;
  EXPECT_TRUE(box.EndsWith("\n\nIts contents do not match the checksum it was saved with: the file was changed or "
                           "damaged since it was saved.\n\nKordalRT kept it as '" + damaged.string() +
                           ".unreadable'. KordalRT starts with an empty project."))
      << box;
  EXPECT_FALSE(fs::exists(damaged));
  std::ifstream kept(damaged.string() + ".unreadable", std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>()), bytes);
  EXPECT_EQ(frame_->Projects().GetProjectPath(), "") << "the workspace does not take the refused file's name";

  ui_->boxes.clear();
  EXPECT_FALSE(frame_->Projects().LoadDefaultProject(wxString::FromUTF8(later.string())));
  ASSERT_EQ(ui_->boxes.size(), 1u);
  EXPECT_TRUE(ui_->boxes[0].message.EndsWith("KordalRT left it where it is and starts with an empty project; open "
                                             "another project to start with that one instead."))
      << ui_->boxes[0].message;
  EXPECT_TRUE(fs::exists(later));
  // Opened from the menu, a damaged file is only refused: it stays where the user keeps it.
  ui_->boxes.clear();
  const fs::path chosen = folder / "pages_101.kpj";
  EXPECT_FALSE(frame_->Projects().LoadProject(wxString::FromUTF8(chosen.string()), true));
  EXPECT_TRUE(fs::exists(chosen));
}

TEST_F(ProjectLoadGui, AFailureAfterTheHeaderLeavesNoSourceMarkedAsLoading) {
  const fs::path folder = home_ / "kpj";
  ASSERT_TRUE(WriteProjectFiles(folder));
  DataSource* a = Load("a.dat", 10);
  ASSERT_NE(a, nullptr);
  const int32_t state = a->analysis_state;
  for (const char* file : {"frame_numbering.kpj", "frame_index.kpj", "source_index.kpj"}) {
    ui_->boxes.clear();
    EXPECT_FALSE(frame_->Projects().LoadProject(wxString::FromUTF8((folder / file).string()), true)) << file;
    // The records read before the failure are applied (the browse question for
    // the file of record 0 included); the refusal's box comes last.
    ASSERT_FALSE(ui_->boxes.empty()) << file;
    EXPECT_EQ(ui_->boxes.back().style, wxOK | wxICON_WARNING) << file;
    ASSERT_FALSE(Sources().empty()) << file;
    EXPECT_EQ(Sources()[0], a) << file;
    EXPECT_EQ(a->analysis_state, state) << file;
  }
  EXPECT_TRUE(ui_->boxes.back().message.StartsWith("Data source number 3 and 1 do not match\n\nIt is damaged: "))
      << ui_->boxes.back().message;
}

// A refused project never leaves its name, or the previous project's, on a workspace that is
// not that file's: the next save would write the workspace over it.
TEST_F(ProjectLoadGui, ARefusedProjectLeavesNoWorkspaceUnderAFileItDoesNotHold) {
  const fs::path folder = home_ / "kpj";
  ASSERT_TRUE(WriteProjectFiles(folder));
  ASSERT_NE(Load("a.dat", 10), nullptr);
  const wxString previous = wxString::FromUTF8((home_ / "previous.kpj").string());
  frame_->Projects().SetProjectPath(previous);
  ASSERT_TRUE(frame_->Projects().SaveCurrentProject());
  const auto path = [&folder](const char* file) { return wxString::FromUTF8((folder / file).string()); };
  // Refused before anything was applied: the workspace is the previous project's still.
  EXPECT_FALSE(frame_->Projects().OpenRecentProject(path("v133.kpj")));
  EXPECT_FALSE(frame_->Projects().ProjectLoadChangedWorkspace());
  EXPECT_EQ(frame_->Projects().GetProjectPath(), previous);
  // Refused after its header had closed the windows and loaded a source.
  for (const char* file : {"frame_index.kpj", "source_index.kpj"}) {
    frame_->Projects().SetProjectPath(previous);
    EXPECT_FALSE(frame_->Projects().OpenRecentProject(path(file))) << file;
    EXPECT_TRUE(frame_->Projects().ProjectLoadChangedWorkspace()) << file;
    EXPECT_EQ(frame_->Projects().GetProjectPath(), "") << file;
  }
  // Start-up's default project: a file there that was refused loses its hold on the workspace;
  // a missing one keeps it, for the exit to make the project there.
  struct Case {
    const char* file;
    bool named;
  };
  for (const Case& c : {Case{"v133.kpj", false}, Case{"short.kpj", false}, Case{"frames_1001.kpj", false},
                        Case{"none.kpj", true}}) {
    frame_->Projects().SetProjectPath(path(c.file));
    EXPECT_FALSE(frame_->Projects().LoadDefaultProject(path(c.file))) << c.file;
    EXPECT_EQ(frame_->Projects().GetProjectPath(), c.named ? path(c.file) : wxString()) << c.file;
  }
  frame_->Projects().SetProjectPath(path("v132.kpj"));
  EXPECT_TRUE(frame_->Projects().LoadDefaultProject(path("v132.kpj")));
  EXPECT_EQ(frame_->Projects().GetProjectPath(), path("v132.kpj"));
}

// A project at the most pages a project file holds saves and opens again; the page and the
// window past the limits are refused with a box, by every command that makes one.
TEST_F(ProjectLoadGui, WhatSaveProjectWritesAtTheLimitsOpenProjectReads) {
  DataSource* a = Load("a.dat", 10);
  ASSERT_NE(a, nullptr);
  for (uint32_t page = 0; page < kordal::project::kMaxProjectPages; ++page) ASSERT_GE(frame_->Projects().InsertPage(-1), 0);
  ui_->boxes.clear();
  EXPECT_EQ(frame_->Projects().InsertPage(-1), -1);
  ASSERT_EQ(ui_->boxes.size(), 1u);
  EXPECT_EQ(ui_->boxes[0].message, "A project holds at most 100 pages");
  EXPECT_EQ(frame_->Projects().GetTabBar()->GetPageCount(), kordal::project::kMaxProjectPages);

  frame_->Windows().SetTab(1);
  ChildFrame* diagram = Diagram({a});
  ASSERT_NE(diagram, nullptr);
  const auto save_and_open = [this](const char* name) {
    const wxString path = wxString::FromUTF8((home_ / name).string());
    frame_->Projects().SetProjectPath(path);
    if (!frame_->Projects().SaveCurrentProject()) return false;
    ui_->boxes.clear();
    const bool opened = frame_->Projects().LoadProject(path, true) && ui_->boxes.empty();
    RunEventLoopFor(50);
    return opened;
  };
  ASSERT_TRUE(save_and_open("pages.kpj"));
  EXPECT_EQ(frame_->Projects().GetTabBar()->GetPageCount(), kordal::project::kMaxProjectPages);
  ASSERT_EQ(frame_->GetChildFrames().size(), 1u);
  diagram = dynamic_cast<ChildFrame*>(frame_->GetChildFrames()[0]);
  ASSERT_NE(diagram, nullptr);

  // Windows without a view are the quickest to make; each counts as any window does.
  while (frame_->GetChildFrames().size() < kordal::project::kMaxProjectFrames) new ChildFrame(frame_, "empty");
  ui_->boxes.clear();
  wxCommandEvent dyno(wxEVT_MENU, 1208);
  frame_->ProcessWindowEvent(dyno);
  EXPECT_EQ(diagram->Duplicate(1, true), nullptr);
  PlotData* items = nullptr;
  kordal::test::AppendCyclePlot(&items, a, PLOT_DATA, 0);
  EXPECT_EQ(frame_->Windows().NewDataListFrame(items), nullptr);
  EXPECT_EQ(frame_->Windows().NewDiagramFrame(items), nullptr);
  FreePlotList(&items);
  frame_->Projects().DuplicatePage(1);
  EXPECT_EQ(frame_->GetChildFrames().size(), kordal::project::kMaxProjectFrames);
  EXPECT_EQ(frame_->Projects().GetTabBar()->GetPageCount(), kordal::project::kMaxProjectPages);
  ASSERT_EQ(ui_->boxes.size(), 5u);
  for (const auto& box : ui_->boxes) EXPECT_EQ(box.message, "A project holds at most 1000 windows");
}

TEST_F(ProjectLoadGui, WindowsOfTheOldestFilesComeDownByTheClientAreasOrigin) {
  const fs::path folder = home_ / "kpj";
  ASSERT_TRUE(WriteProjectFiles(folder));
  for (const char* file : {"v0.kpj", "v1.kpj"}) {
    ASSERT_TRUE(frame_->Projects().LoadProject(wxString::FromUTF8((folder / file).string()), true)) << file;
    RunEventLoopFor(50);
    const std::vector<WindowLook> windows = Windows();
    ASSERT_EQ(windows.size(), 1u) << file;
    EXPECT_EQ(std::get<3>(windows[0]), 40 - frame_->GetClientAreaOrigin().y) << file;
    EXPECT_EQ(std::get<0>(windows[0]), 1) << file << ": a diagram";
  }
}

// A two-page project with its windows in place (KORDAL_SCREENSHOT_DIR keeps the picture); the
// window of an unknown kind is an empty child.
TEST_F(ProjectLoadGui, ATwoPageProjectOpensWithItsWindowsInPlace) {
  const fs::path folder = home_ / "kpj";
  ASSERT_TRUE(WriteProjectFiles(folder));
  ASSERT_TRUE(frame_->Projects().LoadProject(wxString::FromUTF8((folder / "v132.kpj").string()), true));
  RunEventLoopFor(200);
  EXPECT_EQ(Pages(), (std::vector<std::string>{"Engine", "Cylinders"}));
  EXPECT_EQ(frame_->Windows().GetCurrentTab(), 0) << "the active page 5 is past the pages";
  const std::vector<WindowLook> windows = Windows();
  ASSERT_EQ(windows.size(), 3u);
  EXPECT_EQ(std::get<0>(windows[0]), 0) << "the unknown kind: no view";
  EXPECT_EQ(std::get<1>(windows[0]), "Unknown");
  ChildFrame* list = Find(2);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetTabNumber(), 1);
  EXPECT_EQ(list->GetTitle(), "List");
  EXPECT_EQ(list->GetName().Left(6), "frame_");
  ChildFrame* dyno = Find(3);
  ASSERT_NE(dyno, nullptr);
  EXPECT_EQ(dyno->GetName().Left(5), "dyno_");
  EXPECT_EQ(dyno->GetNormalRect(), wxRect(50, 60, 300, 200));
  EXPECT_TRUE(dyno->IsShown()) << "page 0's window";
  EXPECT_FALSE(list->IsShown()) << "page 1's window";
  kordal::test::SaveScreenshot("project_two_pages.png", frame_);
}

}  // namespace
