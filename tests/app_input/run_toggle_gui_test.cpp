// The Go Online tool driven by the X server's real pointer: a click starts a run of the
// simulated engine, a second click stops it. Screenshots of the running window go to
// /work/notes/screens when that folder exists.
#include <gtk/gtk.h>
#include <gtest/gtest.h>
#include <wx/toolbar.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <memory>

#include "app/main_frame.h"
#include "daq/live_file.h"
#include "diagram/data_source.h"
#include "tests/app/gui/gui_support.h"
#include "tests/support/log_capture.h"
#include "tests/app_program/program_fixture.h"

namespace {

using namespace kordal::test;

constexpr int kGoOnline = 1248;
// The GtkToolbar inside the widget library's tool bar (it may wrap it in other widgets).
GtkWidget* FindGtkToolbar(GtkWidget* widget) {
  if (!widget || GTK_IS_TOOLBAR(widget)) return widget;
  if (!GTK_IS_CONTAINER(widget)) return nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
  GtkWidget* found = nullptr;
  for (GList* child = children; child && !found; child = child->next) found = FindGtkToolbar(GTK_WIDGET(child->data));
  g_list_free(children);
  return found;
}

// The centre of a tool on the screen, from the GTK tool item that shows it.
wxPoint ToolCentre(wxToolBar* bar, int id) {
  const int position = bar->GetToolPos(id);
  GtkWidget* toolbar = FindGtkToolbar(bar->GetHandle());
  if (position < 0 || !toolbar) return wxDefaultPosition;
  GtkToolItem* item = gtk_toolbar_get_nth_item(GTK_TOOLBAR(toolbar), position);
  if (!item) return wxDefaultPosition;
  int x = 0, y = 0;
  GtkAllocation area;
  gtk_widget_get_allocation(GTK_WIDGET(item), &area);
  // A tool that does not fit is in the overflow menu and has no place on the screen.
  if (!gtk_widget_get_child_visible(GTK_WIDGET(item))) return wxDefaultPosition;
  GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(item));
  if (!window) return wxDefaultPosition;
  gdk_window_get_origin(window, &x, &y);
  return wxPoint(x + area.x + area.width / 2, y + area.y + area.height / 2);
}

void SaveScreenshot(wxWindow* window, const char* name) {
  const std::filesystem::path folder = "/work/notes/screens";
  if (!std::filesystem::is_directory(folder)) return;
  wxImage image = CaptureScreen(window->GetScreenRect());
  if (image.IsOk()) image.SaveFile((folder / name).string(), wxBITMAP_TYPE_PNG);
}

TEST_F(StartupGuiTest, AClickOnGoOnlineStartsASimulatedRunAndASecondClickStopsIt) {
  auto* app = new TestApp;
  // Reports are kept rather than shown: an error box would stop the pointer's clicks.
  std::unique_ptr<LogCapture> capture;
  app->afterLogHooks = [&] { capture = std::make_unique<LogCapture>(LOG_SILENT); };
  ASSERT_TRUE(Start(app));
  MainFrame* frame = app->mainFrame;
  ASSERT_NE(frame, nullptr);
  DAQStructure* daq = frame->GetDAQ();
  ASSERT_NE(daq, nullptr);
  ASSERT_TRUE(PrepareSimulatedRun(daq));
  wxToolBar* bar = frame->GetToolBar();
  ASSERT_NE(bar, nullptr);
  // The run buttons follow the run state elsewhere; here the tool is offered as offline does.
  bar->EnableTool(kGoOnline, true);
  frame->SetSize(50, 50, 1800, 1000);
  frame->Raise();
  RunEventLoopFor(500);

  const wxPoint centre = ToolCentre(bar, kGoOnline);
  ASSERT_NE(centre, wxDefaultPosition);
  wxUIActionSimulator user;
  user.MouseMove(centre);
  RunEventLoopFor(100);
  user.MouseClick();
  ASSERT_TRUE(RunEventLoopUntil([&] { return daq->daq_sub_state.load() == ACQUIRING; }, 30000))
      << "status " << daq->daq_status.load() << " run state " << frame->GetGuiRunState();
  EXPECT_EQ(frame->GetGuiRunState(), kRunOnline);
  EXPECT_EQ(kordal::daq::DAQSubStateText(*daq), "Acquiring Simulated Data");
  RunEventLoopUntil([&] { return daq->run_cycle_count.load() >= 20; }, 10000);
  RunEventLoopFor(500);
  SaveScreenshot(frame, "c7.png");

  user.MouseMove(centre);
  RunEventLoopFor(100);
  user.MouseClick();
  ASSERT_TRUE(RunEventLoopUntil([&] { return daq->daq_status.load() == DAQ_OFFLINE; }, 30000))
      << "status " << daq->daq_status.load();
  EXPECT_EQ(frame->GetGuiRunState(), kRunOffline);
  EXPECT_FALSE(frame->IsRunRequested());
  SaveScreenshot(frame, "c7-stopped.png");

  app->CallAfter([frame] { frame->Close(); });
  EXPECT_EQ(app->OnRun(), 0);
  app->OnExit();
  wxEntryCleanup();
}

}  // namespace
