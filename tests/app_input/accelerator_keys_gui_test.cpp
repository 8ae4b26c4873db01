// The main window's four accelerator keys pressed on the X server's real keyboard: Ctrl+N runs
// New Diagram (1207), Ctrl+C Copy Figure (Vector) (1198), Ctrl+P Print (113) and Ctrl+X Exit
// (118), each reaching its row of the window's event table. Ctrl+A is Select All's key alone:
// it does not open the About box.
#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/main_frame.h"
#include "tests/app/gui/gui_support.h"
#include "tests/app_program/program_fixture.h"
#include "tests/support/log_capture.h"

namespace {

using namespace kordal::test;

// Modal windows the commands open are answered at once.
class AnswerDialogs : public wxModalDialogHook {
 public:
  AnswerDialogs() { Register(); }
  ~AnswerDialogs() override { Unregister(); }
  int Enter(wxDialog* dialog) override {
    titles.push_back(dialog->GetTitle().utf8_string());
    return wxID_CANCEL;
  }
  void Exit(wxDialog*) override {}
  std::vector<std::string> titles;
};

TEST_F(StartupGuiTest, EachAcceleratorKeyRunsItsCommand) {
  auto* app = new TestApp;
  std::unique_ptr<LogCapture> capture;
  app->afterLogHooks = [&] { capture = std::make_unique<LogCapture>(LOG_SILENT); };
  AnswerDialogs dialogs;
  ASSERT_TRUE(Start(app));
  MainFrame* frame = app->mainFrame;
  ASSERT_NE(frame, nullptr);
  std::vector<std::string> handled;
  frame->Commands().SetEventTableHookForTesting([&](const char* handler, wxEvent& event) {
    if (event.GetEventType() != wxEVT_MENU) return false;
    handled.push_back(handler);
    // The exit is carried out below, once every key has been seen.
    return std::string(handler) == "OnExit";
  });
  frame->SetSize(50, 50, 1200, 800);
  frame->Raise();
  RunEventLoopFor(500);
  // A click into the window's client area gives it the keyboard, as the user's would.
  wxUIActionSimulator user;
  wxWindow* client = frame->GetClientWindow();
  ASSERT_NE(client, nullptr);
  user.MouseMove(client->GetScreenRect().GetPosition() + client->GetSize() / 2);
  RunEventLoopFor(100);
  user.MouseClick();
  RunEventLoopFor(300);

  // Ctrl+A first: the window's own keys that follow show that the keyboard reaches it.
  handled.clear();
  ASSERT_TRUE(user.Char('A', wxMOD_CONTROL));
  RunEventLoopFor(500);
  EXPECT_EQ(std::count(handled.begin(), handled.end(), std::string("OnAbout")), 0);
  struct Key {
    char key;
    const char* handler;
  } keys[] = {{'N', "OnNewDiagram"}, {'C', "OnCopyFigureVector"}, {'P', "OnPrint"}, {'X', "OnExit"}};
  for (const Key& key : keys) {
    handled.clear();
    ASSERT_TRUE(user.Char(key.key, wxMOD_CONTROL));
    EXPECT_TRUE(RunEventLoopUntil([&] { return !handled.empty(); }, 3000)) << "Ctrl+" << key.key;
    EXPECT_EQ(handled, std::vector<std::string>{key.handler}) << "Ctrl+" << key.key;
  }
  EXPECT_EQ(std::find(dialogs.titles.begin(), dialogs.titles.end(), "About KordalRT"), dialogs.titles.end());

  frame->Commands().SetEventTableHookForTesting({});
  app->CallAfter([frame] { frame->Close(); });
  EXPECT_EQ(app->OnRun(), 0);
  app->OnExit();
  wxEntryCleanup();
}

}  // namespace
