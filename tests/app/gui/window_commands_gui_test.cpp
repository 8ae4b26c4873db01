// The main window's Window-menu list and the diagram-defaults command under Xvfb: the list
// counts the plot windows that are on a tab, in the order the window made them, and the
// defaults command marks the project modified only when its dialog is accepted.
#include <gtest/gtest.h>
#include <wx/notebook.h>

#include <filesystem>
#include <string>

#include "app/mdi/child_frame.h"
#include "app/main_frame.h"
#include "app/shared/startup_settings.h"
#include "crank_angle_diagram.h"
#include "gui_support.h"
#include "util/utilities.h"

namespace {

namespace fs = std::filesystem;

class WindowCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = fs::temp_directory_path() / ("kordal_window_commands_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(home_);
    fs::create_directories(home_);
    kordal::app::SetRegistryFile((home_ / "KordalRT.conf").string());
    ASSERT_TRUE(initialise_timer());
    frame_ = new MainFrame(nullptr, wxID_ANY, "KordalRT", wxPoint(0, 0), wxSize(1400, 800), wxDEFAULT_FRAME_STYLE);
    frame_->Show();
    kordal::test::RunEventLoopFor(200);
    for (int i = 0; i < 3; ++i) frame_->Projects().GetTabBar()->AddPage(new wxWindow(frame_->Projects().GetTabBar(), wxID_ANY), "Page");
  }
  void TearDown() override {
    if (frame_) frame_->Destroy();
    kordal::test::RunEventLoopFor(100);
    kordal::app::SetRegistryFile("");
    fs::remove_all(home_);
  }

  // A diagram window of one crank-angle plot on `tab`.
  ChildFrame* Diagram(int32_t tab) {
    frame_->Windows().SetTab(tab);
    ChildFrame* child = kordal::test::NewCrankAngleDiagram(frame_);
    EXPECT_NE(child, nullptr);
    return child;
  }
  void Command(int id) {
    wxCommandEvent command(wxEVT_MENU, id);
    frame_->GetEventHandler()->ProcessEvent(command);
    kordal::test::RunEventLoopFor(50);
  }

  fs::path home_;
  MainFrame* frame_ = nullptr;
};

TEST_F(WindowCommands, TheWindowListCountsOnlyPlotWindowsOnATab) {
  ChildFrame* first = Diagram(0);
  ChildFrame* off_tab = Diagram(2);
  ChildFrame* second = Diagram(1);
  ASSERT_TRUE(first && off_tab && second);
  off_tab->SetTabNumber(-1);
  frame_->Windows().SetTab(2);

  Command(826);
  EXPECT_EQ(frame_->Windows().GetCurrentTab(), 0);
  EXPECT_TRUE(first->IsActive());
  Command(827);
  EXPECT_EQ(frame_->Windows().GetCurrentTab(), 1) << "the window on no tab is not counted";
  EXPECT_TRUE(second->IsActive());
  // Past the qualifying windows: nothing happens.
  Command(828);
  Command(925);
  EXPECT_EQ(frame_->Windows().GetCurrentTab(), 1);
  EXPECT_TRUE(second->IsActive());
}

// Choosing a window moves nothing the project keeps: it stays unmodified.
TEST_F(WindowCommands, ChoosingAWindowLeavesTheProjectUnmodified) {
  ChildFrame* first = Diagram(0);
  ChildFrame* second = Diagram(1);
  ASSERT_TRUE(first && second);
  kordal::test::RunEventLoopFor(200);
  frame_->Projects().ClearModified();
  for (int id : {826, 827, 826}) {
    Command(id);
    kordal::test::RunEventLoopFor(100);
    EXPECT_FALSE(frame_->Projects().IsModified()) << id;
  }
  // A real move of a window is a change to the project.
  first->Move(first->GetPosition() + wxPoint(30, 20));
  kordal::test::RunEventLoopFor(100);
  EXPECT_TRUE(frame_->Projects().IsModified());
}

TEST_F(WindowCommands, DiagramDefaultsMarkTheProjectModifiedOnlyWhenAccepted) {
  int opened = 0;
  for (int answer : {wxID_CANCEL, wxID_OK}) {
    frame_->Projects().ClearModified();
    frame_->Commands().SetDiagramDefaultsDialog([&](DAQStructure* daq) {
      EXPECT_EQ(daq, frame_->GetDAQ());
      ++opened;
      return answer;
    });
    Command(1221);
    EXPECT_EQ(frame_->Projects().IsModified(), answer == wxID_OK) << answer;
  }
  EXPECT_EQ(opened, 2);
}

}  // namespace
