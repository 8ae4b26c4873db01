// The Acquisition menu's Online item driven by the X server's real pointer and keyboard in the
// running program: a click on the menu's title and then on Online starts a run of the
// simulated engine, F4 stops it, F4 starts it again and Online clicked in the menu, now
// checked, stops it. With KORDAL_SCREENSHOT_DIR set the screen is kept there at each step.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/menu.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/main_frame.h"
#include "tests/app/gui/gui_support.h"
#include "tests/app_program/program_fixture.h"

namespace {

using namespace kordal::test;

constexpr int kAcquisitionMenu = 5;
constexpr int kOnline = 1248;

void SaveScreen(const char* name) {
  const char* folder = std::getenv("KORDAL_SCREENSHOT_DIR");
  if (!folder) return;
  CaptureScreen(wxRect(wxPoint(0, 0), wxGetDisplaySize()))
      .SaveFile(wxString::FromUTF8(folder) + "/" + name, wxBITMAP_TYPE_PNG);
}

// The screen centre of a shown menu item, from the toolkit's own widget.
wxPoint ItemCentre(wxMenuItem* item) {
  GtkWidget* widget = item ? item->GetMenuItem() : nullptr;
  if (!widget || !gtk_widget_get_mapped(widget)) return wxDefaultPosition;
  GtkAllocation area;
  gtk_widget_get_allocation(widget, &area);
  int x = 0, y = 0;
  gdk_window_get_origin(gtk_widget_get_window(widget), &x, &y);
  return wxPoint(x + area.x + area.width / 2, y + area.y + area.height / 2);
}

class OnlineMenuTest : public SimulatedProgramTest {
 protected:
  void Launch() {
    ASSERT_NO_FATAL_FAILURE(StartSimulatedRun());
    ASSERT_NE(frame_->GetMenuBar(), nullptr);
    frame_->Runs().SetRunButtons(kRunOffline);
    frame_->Commands().SetMenuBuilderHookForTesting(
        [this](const char* builder, int, const wxString&) { built_.push_back(builder); });
    frame_->Commands().SetEventTableHookForTesting([this](const char* handler, wxEvent& event) {
      if (event.GetEventType() == wxEVT_MENU) handled_.push_back(handler);
      return false;
    });
    frame_->SetSize(50, 50, 1400, 900);
    frame_->Raise();
    RunEventLoopFor(500);
    // A click into the client area gives the window the keyboard, as the user's would.
    wxWindow* client = frame_->GetClientWindow();
    user_.MouseMove(client->GetScreenRect().GetPosition() + client->GetSize() / 2);
    RunEventLoopFor(100);
    user_.MouseClick();
    RunEventLoopFor(300);
  }
  void TearDown() override {
    if (frame_) {
      frame_->Commands().SetEventTableHookForTesting({});
      frame_->Commands().SetMenuBuilderHookForTesting({});
    }
    SimulatedProgramTest::TearDown();
  }

  // Opens the Acquisition menu by a click on its title and clicks Online in it.
  void ClickOnlineInTheMenu(const char* screen) {
    built_.clear();
    handled_.clear();
    user_.MouseMove(MenuTitleCentre(frame_->GetMenuBar(), kAcquisitionMenu));
    RunEventLoopFor(50);
    user_.MouseClick();
    ASSERT_TRUE(RunEventLoopUntil(
        [&] { return std::find(built_.begin(), built_.end(), "CreateDAQMenu") != built_.end(); }, 3000));
    // The menu is built again when the toolkit opens it anew at the size of its rows: the
    // item is looked up once it has settled.
    RunEventLoopFor(400);
    wxMenuItem* online = frame_->GetMenuBar()->GetMenu(kAcquisitionMenu)->FindItem(kOnline);
    ASSERT_NE(online, nullptr);
    const wxPoint centre = ItemCentre(online);
    ASSERT_NE(centre, wxDefaultPosition);
    SaveScreen(screen);
    // The state the menu was built for: checked exactly while online.
    EXPECT_EQ(online->IsChecked(), frame_->Runs().GetGuiRunState() == kRunOnline);
    user_.MouseMove(centre);
    RunEventLoopFor(100);
    user_.MouseClick();
    ASSERT_TRUE(RunEventLoopUntil([&] { return !handled_.empty(); }, 3000));
    EXPECT_EQ(handled_, std::vector<std::string>{"OnOnline"});
  }
  void PressF4() {
    handled_.clear();
    ASSERT_TRUE(user_.Char(WXK_F4));
    ASSERT_TRUE(RunEventLoopUntil([&] { return !handled_.empty(); }, 3000)) << "F4";
    EXPECT_EQ(handled_, std::vector<std::string>{"OnOnline"});
  }
  void ExpectAcquiring(const char* screen) {
    ASSERT_TRUE(RunEventLoopUntil(
        [&] { return daq_->daq_sub_state.load() == ACQUIRING && daq_->run_cycle_count.load() >= 10; }, 30000))
        << "status " << daq_->daq_status.load() << " run state " << frame_->Runs().GetGuiRunState();
    EXPECT_EQ(frame_->Runs().GetGuiRunState(), kRunOnline);
    RunEventLoopFor(300);
    SaveScreen(screen);
  }
  void ExpectOffline() {
    ASSERT_TRUE(RunEventLoopUntil([&] { return frame_->Runs().GetGuiRunState() == kRunOffline; }, 30000))
        << "status " << daq_->daq_status.load();
    EXPECT_EQ(daq_->daq_status.load(), uint32_t{DAQ_OFFLINE});
  }

  std::vector<std::string> built_;
  std::vector<std::string> handled_;
  wxUIActionSimulator user_;
};

TEST_F(OnlineMenuTest, OnlineByAClickInTheMenuAndByF4StartsAndStopsASimulatedRun) {
  Launch();
  ClickOnlineInTheMenu("online_menu_offline.png");
  ExpectAcquiring("online_menu_running.png");
  PressF4();
  ExpectOffline();
  PressF4();
  ExpectAcquiring("online_f4_running.png");
  ClickOnlineInTheMenu("online_menu_online.png");
  ExpectOffline();
  RunEventLoopFor(300);
  SaveScreen("online_menu_stopped.png");
}

}  // namespace
