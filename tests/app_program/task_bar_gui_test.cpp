// The notification-area icon in the started program: start-up without a tray logs it and goes
// on; the menu; the headless switch both ways with the double click; the tool tip while the
// window closes; Exit through the window's close handling, and without a window the end of
// the main loop; and the icon's window pointer cleared when the window is destroyed.
#include <gtest/gtest.h>
#include <wx/menu.h>
#include <wx/taskbar.h>

#include <memory>

#include "app/startup/kordal_rt.h"
#include "app/main_frame.h"
#include "app/startup/task_bar_icon.h"
#include "program_fixture.h"
#include "tests/support/log_capture.h"

namespace {

using kordal::test::StartupGuiTest;
using kordal::test::TestApp;

void Command(TheTaskBarIcon* icon, int id) {
  wxCommandEvent event(wxEVT_MENU, id);
  icon->ProcessEvent(event);
}

void DoubleClick(TheTaskBarIcon* icon) {
  wxTaskBarIconEvent event(wxEVT_TASKBAR_LEFT_DCLICK, icon);
  icon->ProcessEvent(event);
}

// Whether the icon's menu would show "&Headless" checked.
bool HeadlessChecked(TheTaskBarIcon* icon) {
  wxUpdateUIEvent event(kTaskBarHeadlessId);
  icon->ProcessEvent(event);
  return event.GetSetChecked() && event.GetChecked();
}

using TaskBarGuiTest = StartupGuiTest;

TEST_F(TaskBarGuiTest, StartupWithoutATrayLogsItAndGoesOn) {
  std::unique_ptr<LogCapture> capture;
  auto* app = new TestApp;
  app->afterLogHooks = [&capture] { capture = std::make_unique<LogCapture>(); };
  ASSERT_TRUE(Start(app));
  ASSERT_NE(capture, nullptr);
  ASSERT_NE(app->taskBarIcon, nullptr);
  EXPECT_EQ(app->taskBarIcon->GetMainFrame(), app->mainFrame);
  EXPECT_EQ(capture->Contains("Task bar icon not OK!"), !wxTaskBarIcon::IsAvailable());
  EXPECT_FALSE(capture->Contains("Could not set task bar icon!"));
  EXPECT_EQ(app->taskBarIcon->ShownToolTip(), "KordalRT");
  EXPECT_EQ(app->mainFrame->GetDAQ()->startup_complete.load(), 1);
  Exit(app);
  EXPECT_EQ(app->taskBarIcon, nullptr);
  wxEntryCleanup();
}

TEST_F(TaskBarGuiTest, MenuOffersAboutHeadlessAndExit) {
  auto* app = new TestApp;
  ASSERT_TRUE(Start(app));
  wxMenu* menu = app->taskBarIcon->CreatePopupMenu();
  ASSERT_EQ(menu->GetMenuItemCount(), 4u);
  const struct {
    int id;
    const char* label;
    wxItemKind kind;
  } items[] = {{kTaskBarAboutId, "&About", wxITEM_NORMAL},
               {kTaskBarHeadlessId, "&Headless", wxITEM_CHECK},
               {wxID_SEPARATOR, "", wxITEM_SEPARATOR},
               {kTaskBarExitId, "E&xit", wxITEM_NORMAL}};
  for (size_t i = 0; i < 4; ++i) {
    const wxMenuItem* item = menu->FindItemByPosition(i);
    EXPECT_EQ(item->GetKind(), items[i].kind) << i;
    if (items[i].kind == wxITEM_SEPARATOR) continue;
    EXPECT_EQ(item->GetId(), items[i].id) << i;
    EXPECT_EQ(item->GetItemLabel(), items[i].label) << i;
  }
  EXPECT_EQ(kTaskBarAboutId, 1296);
  EXPECT_EQ(kTaskBarHeadlessId, 1326);
  EXPECT_EQ(kTaskBarExitId, 118);
  delete menu;
  Finish(app);
}

TEST_F(TaskBarGuiTest, HeadlessOnIgnoresTheDoubleClickAndTheSwitchShowsTheWindow) {
  auto* app = new TestApp;
  app->headless = true;
  ASSERT_TRUE(Start(app));
  MainFrame* frame = app->mainFrame;
  TheTaskBarIcon* icon = app->taskBarIcon;
  EXPECT_TRUE(HeadlessChecked(icon));
  DoubleClick(icon);
  EXPECT_FALSE(frame->IsShown());
  Command(icon, kTaskBarHeadlessId);
  EXPECT_TRUE(frame->IsShown());
  EXPECT_FALSE(app->options->headless);
  EXPECT_FALSE(HeadlessChecked(icon));
  Finish(app);
}

TEST_F(TaskBarGuiTest, HeadlessOffTheSwitchHidesTheWindowAndAcquisitionGoesOn) {
  auto* app = new TestApp;
  ASSERT_TRUE(Start(app));
  MainFrame* frame = app->mainFrame;
  TheTaskBarIcon* icon = app->taskBarIcon;
  ASSERT_TRUE(frame->IsShown());
  const int status_before = frame->GetDAQ()->daq_status.load();
  EXPECT_FALSE(HeadlessChecked(icon));
  Command(icon, kTaskBarHeadlessId);
  EXPECT_FALSE(frame->IsShown());
  EXPECT_TRUE(app->options->headless);
  EXPECT_TRUE(HeadlessChecked(icon));
  // Hiding touches nothing of the acquisition.
  EXPECT_EQ(frame->GetDAQ()->daq_status.load(), status_before);
  EXPECT_TRUE(frame->Runs().GetResidentThreads().displayThread->IsRunning());
  // The double click shows the window only while headless is off.
  DoubleClick(icon);
  EXPECT_FALSE(frame->IsShown());
  Command(icon, kTaskBarHeadlessId);
  frame->Hide();
  DoubleClick(icon);
  EXPECT_TRUE(frame->IsShown());
  Finish(app);
}

TEST_F(TaskBarGuiTest, ExitClosesThroughTheCloseHandlingAndTheWindowPointerIsCleared) {
  auto* app = new TestApp;
  ASSERT_TRUE(Start(app));
  MainFrame* frame = app->mainFrame;
  TheTaskBarIcon* icon = app->taskBarIcon;
  frame->GetDAQ()->summary_text = "DAQ Stopped";
  icon->RefreshToolTip();
  EXPECT_EQ(icon->ShownToolTip(), "KordalRT\nDAQ Stopped");
  Command(icon, kTaskBarExitId);
  // The close handling released the acquisition and asked for the window's destruction.
  EXPECT_TRUE(frame->IsClosing());
  EXPECT_EQ(frame->GetDAQ(), nullptr);
  EXPECT_EQ(icon->GetMainFrame(), frame);
  // Hovering now, before the window is gone.
  icon->RefreshToolTip();
  EXPECT_EQ(icon->ShownToolTip(), "KordalRT\nClosing Down");
  // The main loop deletes the window and then ends.
  EXPECT_EQ(app->OnRun(), 0);
  EXPECT_EQ(icon->GetMainFrame(), nullptr);
  // Every command is harmless without the window.
  Command(icon, kTaskBarHeadlessId);
  Command(icon, kTaskBarAboutId);
  DoubleClick(icon);
  icon->RefreshToolTip();
  EXPECT_EQ(icon->ShownToolTip(), "KordalRT");
  app->OnExit();
  wxEntryCleanup();
}

TEST_F(TaskBarGuiTest, ExitWithoutAWindowEndsTheMainLoop) {
  auto* app = new TestApp;
  ASSERT_TRUE(Start(app));
  MainFrame* frame = app->mainFrame;
  app->CallAfter([] {
    TheTaskBarIcon lone(nullptr);
    Command(&lone, kTaskBarExitId);
  });
  // The loop ended with the window still open.
  EXPECT_EQ(app->OnRun(), 0);
  EXPECT_FALSE(frame->IsClosing());
  frame->Close(true);
  app->OnExit();
  wxEntryCleanup();
}

}  // namespace
