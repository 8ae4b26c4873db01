// The first dialog of a session opens centred on the main window, as every later one does.
// The window system frames the first window of a kind before it knows the frame's size and
// maps it at the display's top-left corner; each case starts the program afresh (ctest runs
// each in its own process) and opens one dialog first, from its menu command.
#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/timer.h>

#include <cctype>
#include <cstdlib>
#include <ostream>
#include <string>

#include "app/main_frame.h"
#include "program_fixture.h"
#include "tests/app/gui/gui_support.h"
#include "util/gui/window_helpers.h"

namespace {

using kordal::test::RunEventLoopUntil;
using kordal::test::StartupGuiTest;
using kordal::test::TestApp;

struct FirstDialog {
  const char* title;
  int command;
};

// Dialogs a new user may open first, each from its menu command: Select Channels (New
// Diagram), Configure File, the Import and Export chooser, Configure DAQ, Configure Real-Time
// Analysis, the low-speed logging's Configure and Advanced Config (centred on the display,
// which the maximised main window fills).
const FirstDialog kFirstDialogs[] = {{"Select Channels", 1207},
                                     {"Configure File", 1253},
                                     {"Import and Export", 114},
                                     {"Configure DAQ", 1252},
                                     {"Configure Real-Time Analysis", 1254},
                                     {"Configure LS Logging", 1264},
                                     {"Advanced Config", 1251}};

void PrintTo(const FirstDialog& dialog, std::ostream* out) { *out << dialog.title; }

std::string CaseName(const ::testing::TestParamInfo<FirstDialog>& info) {
  std::string name;
  for (const char* c = info.param.title; *c; ++c)
    if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
  return name;
}

// The modal dialog that is up, or null.
wxDialog* ModalDialog() {
  for (wxWindow* window : wxTopLevelWindows)
    if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog && dialog->IsModal() && dialog->IsShown()) return dialog;
  return nullptr;
}

// Where the window manager has the dialog once it has stood still for a while (the window
// system's late moves come within a second of the first activation).
wxRect SettledRect(wxDialog* dialog) {
  wxRect last = dialog->GetScreenRect();
  int still = 0;
  RunEventLoopUntil(
      [&] {
        const wxRect now = dialog->GetScreenRect();
        still = now == last ? still + 1 : 0;
        last = now;
        return still >= 75;
      },
      8000);
  return last;
}

class FirstDialogPlacement : public StartupGuiTest, public ::testing::WithParamInterface<FirstDialog> {};

TEST_P(FirstDialogPlacement, OpensCentredOnTheMainWindow) {
  templates_.position = 5;  // "Simulated: 4-Cylinder Engine", chosen without a window
  auto* app = new TestApp;
  ASSERT_TRUE(Start(app));
  MainFrame* frame = app->mainFrame;
  ASSERT_NE(frame, nullptr);
  RunEventLoopUntil([frame] { return frame->IsShownOnScreen(); }, 5000);
  RunEventLoopUntil([] { return false; }, 1000);

  wxString title;
  wxRect settled;
  wxRect area;
  wxTimer timer;
  timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    wxDialog* dialog = ModalDialog();
    if (!dialog) return;
    timer.Stop();
    title = dialog->GetTitle();
    settled = SettledRect(dialog);
    area = CentringArea(frame);
    dialog->EndModal(wxID_CANCEL);
  });
  timer.Start(20);
  wxCommandEvent command(wxEVT_MENU, GetParam().command);
  command.SetEventObject(frame);
  frame->GetEventHandler()->ProcessEvent(command);
  timer.Stop();

  ASSERT_EQ(title, GetParam().title);
  const wxPoint centre = settled.GetPosition() + settled.GetSize() / 2;
  const wxPoint expected = area.GetPosition() + area.GetSize() / 2;
  // The window manager's frame shifts the client area by its title bar at most.
  EXPECT_LE(std::abs(centre.x - expected.x), 30)
      << "dialog at " << settled.x << "," << settled.y << " " << settled.width << "x" << settled.height;
  EXPECT_LE(std::abs(centre.y - expected.y), 30)
      << "dialog at " << settled.x << "," << settled.y << " " << settled.width << "x" << settled.height
      << ", main window area " << area.x << "," << area.y << " " << area.width << "x" << area.height;
  Finish(app);
}

INSTANTIATE_TEST_SUITE_P(Session, FirstDialogPlacement, ::testing::ValuesIn(kFirstDialogs), CaseName);

}  // namespace
