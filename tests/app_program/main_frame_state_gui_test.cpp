// The main window's title, headless tick and status icon in the started program, where the
// application options and the project path exist.
#include <gtest/gtest.h>
#include <wx/slider.h>
#include <wx/statbmp.h>
#include <wx/statusbr.h>

#include <filesystem>
#include <fstream>

#include "app/kordal_rt.h"
#include "app/main_frame.h"
#include "program_fixture.h"

namespace {

namespace fs = std::filesystem;
using kordal::test::StartupGuiTest;
using kordal::test::TestApp;

class MainFrameStateGuiTest : public StartupGuiTest {
 protected:
  void Finish(TestApp* app) {
    if (MainFrame* frame = app->mainFrame; frame && !frame->IsClosing()) app->CallAfter([frame] { frame->Close(); });
    app->OnRun();
    app->OnExit();
    wxEntryCleanup();
  }
};

TEST_F(MainFrameStateGuiTest, TitleFollowsTheProjectFileAndTheModifiedMark) {
  auto* app = new TestApp;
  ASSERT_TRUE(Start(app));
  MainFrame* frame = app->mainFrame;
  // The default project is named but not on disk yet: it shows as unsaved.
  EXPECT_EQ(frame->GetTitle(), "Default.kpj* - KordalRT 26.9");
  const fs::path project = home_ / "docs" / "Engine.kpj";
  fs::create_directories(project.parent_path());
  std::ofstream(project) << "x";
  app->projectPath = wxString::FromUTF8(project.string());
  frame->UpdateTitle();
  EXPECT_EQ(frame->GetTitle(), "Engine.kpj - KordalRT 26.9");
  frame->SetModified();
  EXPECT_EQ(frame->GetTitle(), "Engine.kpj* - KordalRT 26.9");
  frame->ClearModified();
  EXPECT_EQ(frame->GetTitle(), "Engine.kpj - KordalRT 26.9");
  fs::remove(project);
  frame->UpdateTitle();
  EXPECT_EQ(frame->GetTitle(), "Engine.kpj* - KordalRT 26.9") << "a deleted file is not saved";
  frame->ResetProjectWindows();
  EXPECT_EQ(frame->GetTitle(), "KordalRT 26.9");
  Finish(app);
}

TEST_F(MainFrameStateGuiTest, AHeadlessTickRefreshesTheSummaryAndNothingElse) {
  auto* app = new TestApp;
  app->headless = true;
  ASSERT_TRUE(Start(app));
  MainFrame* frame = app->mainFrame;
  DAQStructure* daq = frame->GetDAQ();
  ASSERT_TRUE(app->options->headless);
  wxStatusBar* bar = frame->GetStatusBar();
  ASSERT_NE(bar, nullptr);
  bar->SetStatusText("before", 0);
  daq->housekeeping_activity = 4;
  daq->upload_index = 0;
  daq->upload_total = 3;
  daq->cycles = 100;
  frame->UpdateMaxCycles();
  daq->display_cycle = 12;
  wxMilliSleep(110);
  frame->OnRenderTimer();
  EXPECT_EQ(daq->summary_text, "Uploading Crash Report 1 of 3\n");
  EXPECT_EQ(bar->GetStatusText(0), "before");
  EXPECT_EQ(frame->GetCurrentCycle(), 0u) << "the slider stays";
  EXPECT_EQ(daq->refreshed_display_cycle.load(), 0u);
  daq->housekeeping_activity = 0;
  Finish(app);
}

TEST_F(MainFrameStateGuiTest, RemoteUnitToolTipNamesTheConfiguredHost) {
  auto* app = new TestApp;
  ASSERT_TRUE(Start(app));
  MainFrame* frame = app->mainFrame;
  DAQStructure* daq = frame->GetDAQ();
  daq->vendor = VENDOR_REMOTE;
  daq->remote_state = 0;
  wxMilliSleep(110);
  frame->UpdateStatusBar();
  wxStaticBitmap* icon = nullptr;
  for (wxWindow* child : frame->GetStatusBar()->GetChildren())
    if (auto* b = dynamic_cast<wxStaticBitmap*>(child)) icon = b;
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->GetToolTipText(), "Failed to connect to 127.0.0.1:22221");
  daq->vendor = VENDOR_SIMULATED;
  Finish(app);
}

}  // namespace
