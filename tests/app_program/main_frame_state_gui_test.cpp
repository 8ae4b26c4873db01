// The main window's title, headless tick and status icon in the started program, where the
// application options and the project path exist.
#include <gtest/gtest.h>
#include <wx/menu.h>
#include <wx/slider.h>
#include <wx/statbmp.h>
#include <wx/statusbr.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "app/startup/kordal_rt.h"
#include "app/main_frame.h"
#include "program_fixture.h"
#include "tests/app/gui/gui_support.h"

namespace {

namespace fs = std::filesystem;
using kordal::test::StartupGuiTest;
using kordal::test::TestApp;

using MainFrameStateGuiTest = StartupGuiTest;

// The title is the project file's name, an asterisk while modified, and the program name with its
// version. Each step changes one of these inputs and reads the title again.
TEST_F(MainFrameStateGuiTest, TitleFollowsTheProjectFileAndTheModifiedMark) {
  auto* app = new TestApp;
  ASSERT_TRUE(Start(app));
  MainFrame* frame = app->mainFrame;
  // The default project is named but not on disk yet; the user has changed nothing.
  EXPECT_EQ(frame->GetTitle(), "Default.kpj - KordalRT 26.9");
  const fs::path project = home_ / "docs" / "Engine.kpj";
  fs::create_directories(project.parent_path());
  std::ofstream(project) << "x";
  // Assigning the path does not touch the title by itself, hence the explicit UpdateTitle.
  // SetModified and ClearModified below are expected to refresh it on their own.
  app->projectPath = wxString::FromUTF8(project.string());
  frame->Projects().UpdateTitle();
  EXPECT_EQ(frame->GetTitle(), "Engine.kpj - KordalRT 26.9");
  frame->Projects().SetModified();
  EXPECT_EQ(frame->GetTitle(), "Engine.kpj* - KordalRT 26.9");
  frame->Projects().ClearModified();
  EXPECT_EQ(frame->GetTitle(), "Engine.kpj - KordalRT 26.9");
  // With the file gone from disk, an asterisk derived from the file's existence would come back
  // here.
  fs::remove(project);
  frame->Projects().UpdateTitle();
  EXPECT_EQ(frame->GetTitle(), "Engine.kpj - KordalRT 26.9") << "the mark is the user's changes alone";
  frame->Projects().ResetProjectWindows();
  EXPECT_EQ(frame->GetTitle(), "KordalRT 26.9");
  Finish(app);
}

TEST_F(MainFrameStateGuiTest, AHeadlessTickRefreshesTheSummaryAndNothingElse) {
  auto* app = new TestApp;
  // Must be set before Start: InitialiseAppConfig copies it into the options during start-up, and
  // a later change would not reach them.
  app->headless = true;
  ASSERT_TRUE(Start(app));
  MainFrame* frame = app->mainFrame;
  DAQStructure* daq = frame->GetDAQ();
  ASSERT_TRUE(app->options->headless);
  wxStatusBar* bar = frame->GetStatusBar();
  ASSERT_NE(bar, nullptr);
  // A marker text: if the tick wrote to the first status field, the comparison below would no
  // longer find it.
  bar->SetStatusText("before", 0);
  // The program's housekeeping thread compresses the crash reports as it starts; once it is
  // idle it leaves the activity word alone.
  ASSERT_TRUE(kordal::test::RunEventLoopUntil([&] { return daq->housekeeping_activity.load() == 0; }, 10000));
  // Gives the tick a cycle it could show. Had it moved the slider or refreshed the display, the
  // two checks for 0 below would see 12 or another value instead.
  daq->cycles = 100;
  frame->Windows().UpdateMaxCycles();
  daq->display_cycle = 12;
  wxMilliSleep(110);
  // The index counts from zero, so index 0 of a total of 3 reads "1 of 3" in the summary.
  daq->upload_index = 0;
  daq->upload_total = 3;
  daq->housekeeping_activity = 4;
  frame->Windows().OnRenderTimer();
  EXPECT_EQ(daq->summary_text, "Uploading Crash Report 1 of 3\n");
  EXPECT_EQ(bar->GetStatusText(0), "before");
  EXPECT_EQ(frame->Windows().GetCurrentCycle(), 0u) << "the slider stays";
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
  frame->Status().UpdateStatusBar();
  wxStaticBitmap* icon = nullptr;
  // The icon is not reachable by name, so it is found by type among the bar's children; with
  // several bitmaps the last one would win.
  for (wxWindow* child : frame->GetStatusBar()->GetChildren())
    if (auto* b = dynamic_cast<wxStaticBitmap*>(child)) icon = b;
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->GetToolTipText(), "Failed to connect to 127.0.0.1:22221");
  daq->vendor = VENDOR_SIMULATED;
  Finish(app);
}

// A mouse event on the status bar at `x`, the middle of its height.
void Mouse(wxStatusBar* bar, wxEventType type, int x) {
  wxMouseEvent event(type);
  event.SetEventObject(bar);
  event.SetPosition(wxPoint(x, bar->GetSize().GetHeight() / 2));
  if (type == wxEVT_LEFT_DCLICK) event.SetLeftDown(true);
  if (type == wxEVT_RIGHT_DOWN) event.SetRightDown(true);
  // ProcessEvent runs the handlers before it returns, so callers can check the result at once
  // without running the event loop.
  bar->GetEventHandler()->ProcessEvent(event);
}

TEST_F(MainFrameStateGuiTest, InformationMenuOnTheFourthField) {
  auto* app = new TestApp;
  ASSERT_TRUE(Start(app));
  MainFrame* frame = app->mainFrame;
  wxStatusBar* bar = frame->GetStatusBar();
  wxRect field;
  // Fields count from zero, so index 3 is the fourth.
  ASSERT_TRUE(bar->GetFieldRect(3, field));
  int shown = 0;
  wxMenu* last = nullptr;
  int checked_id = -1;
  // The hook writes to this test's local variables by reference, so it has to be removed before
  // they go out of scope. Setting checked_id to 0 for each menu separates "opened with nothing
  // checked" (0) from "never opened" (-1).
  frame->Status().SetStatusMenuHookForTesting([&](wxMenu* menu) {
    ++shown;
    last = menu;
    checked_id = 0;
    for (int id = 1327; id <= 1360; ++id)
      if (wxMenuItem* item = menu->FindItem(id); item && item->IsChecked()) checked_id = id;
  });
  // A reference, so that assignments change the live option rather than a copy.
  auto& quantity = app->options->acquisitionInformation;

  // An item's id is 1328 plus its quantity: 4 gives 1332, and -1 gives 1327, the first id
  // searched.
  quantity = 4;
  Mouse(bar, wxEVT_RIGHT_DOWN, field.GetLeft() - 2);
  EXPECT_EQ(shown, 0) << "outside the field nothing opens";
  Mouse(bar, wxEVT_RIGHT_DOWN, field.GetLeft() + 3);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(checked_id, 1332);
  quantity = 31;
  // GetRight is the last pixel inside the field and GetLeft the first, so these clicks test both
  // inclusive edges.
  Mouse(bar, wxEVT_RIGHT_DOWN, field.GetRight());
  EXPECT_EQ(checked_id, 0) << "31 has no item";
  quantity = -1;
  Mouse(bar, wxEVT_RIGHT_DOWN, field.GetLeft());
  EXPECT_EQ(checked_id, 1327);

  // "Reset Alarms" only with a warning word.
  std::unique_ptr<wxMenu> plain(frame->Status().BuildStatusMenu());
  EXPECT_EQ(plain->FindItem(1267), nullptr);
  EXPECT_EQ(plain->GetMenuItemCount(), 8u);
  // A non-zero word adds two entries to the menu, taking it from 8 to 10, one of them the reset
  // command.
  frame->GetDAQ()->monitor_flags = 1;
  std::unique_ptr<wxMenu> alarms(frame->Status().BuildStatusMenu());
  EXPECT_NE(alarms->FindItem(1267), nullptr);
  EXPECT_EQ(alarms->GetMenuItemCount(), 10u);
  frame->GetDAQ()->monitor_flags = 0;

  // Double clicks step a fixed quantity and leave rotation alone.
  Mouse(bar, wxEVT_LEFT_DCLICK, field.GetLeft() + 3);
  EXPECT_EQ(quantity.load(), -1);
  // 30 is the last fixed quantity, so a step wraps to 0. 32, beyond the range, also lands on 0.
  quantity = 30;
  Mouse(bar, wxEVT_LEFT_DCLICK, field.GetLeft() + 3);
  EXPECT_EQ(quantity.load(), 0);
  quantity = 32;
  Mouse(bar, wxEVT_LEFT_DCLICK, field.GetLeft() + 3);
  EXPECT_EQ(quantity.load(), 0);
  // Five pixels past the right edge is outside the field, so the quantity must not step on from 0.
  Mouse(bar, wxEVT_LEFT_DCLICK, field.GetRight() + 5);
  EXPECT_EQ(quantity.load(), 0);

  // A menu command chooses the quantity.
  wxCommandEvent choose(wxEVT_MENU, 1346);
  // The same id rule in reverse: 1346 less 1328 is 18.
  frame->GetEventHandler()->ProcessEvent(choose);
  EXPECT_EQ(quantity.load(), 18);
  frame->Status().SetStatusMenuHookForTesting(nullptr);
  Finish(app);
}

}  // namespace
