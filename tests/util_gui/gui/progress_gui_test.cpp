// The progress reporter writing into a real status bar, with the real keyboard.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/statusbr.h>
#include <wx/uiaction.h>

#include "util/gui/messages.h"
#include "util/gui/progress.h"
#include "util_gui/gui/input_lock.h"

namespace {

// Stands in for the main window's status bar: percentage and title, then the message.
class StatusFrame : public wxFrame, public kordal::gui::StatusSink {
 public:
  StatusFrame() : wxFrame(nullptr, wxID_ANY, "main") { CreateStatusBar(2); }
  void ShowProgress(int code, const wxString& title, const wxString& message) override {
    // A negative code ends the display and blanks both fields. The first test sees this when its
    // ProgressDialog goes out of scope.
    if (code < 0) {
      SetStatusText(wxEmptyString, 0);
      SetStatusText(wxEmptyString, 1);
      return;
    }
    SetStatusText(wxString::Format("%s %d%%", title, code), 0);
    SetStatusText(message, 1);
  }
};

class ProgressOnScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    frame->Show();
    kordal::gui::SetMainWindow(frame);
    wxTheApp->Yield(true);
  }
  void TearDown() override {
    kordal::gui::SetMainWindow(nullptr);
    frame->Destroy();
    wxTheApp->Yield(true);
  }
  // The frame is both the registered main window and the StatusSink, so ProgressDialog finds it
  // without being handed it.
  StatusFrame* frame = new StatusFrame;
};

TEST_F(ProgressOnScreen, ReportsToTheMainWindowsStatusBar) {
  {
    ProgressDialog progress("Analysing", "Cylinder 1", 100);
    EXPECT_TRUE(progress.Update(40));
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0), "Analysing 40%");
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(1), "Cylinder 1");
    EXPECT_TRUE(progress.Update(40, "Cylinder 2"));
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(1), "Cylinder 1") << "same value: no update";
  }
  EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0), "");
}

// Both key tests in one, under the input lock: the X server's key state is shared.
TEST_F(ProgressOnScreen, KeysHeldOnTheKeyboardSkipThenAbort) {
  // Taken before the first Update, because a key pressed by another test process would read here
  // as a request to skip. It is held until the test ends, after the last key is released.
  kordal::test::InputLock lock;
  wxUIActionSimulator keyboard;
  ProgressDialog progress("Analysing", "", 100);
  // Starts as true so that the check below proves Update writes false when no key is down.
  bool skip = true;
  EXPECT_TRUE(progress.Update(1, "", &skip));
  ASSERT_FALSE(skip) << "no key held at the start";

  keyboard.KeyDown(WXK_ESCAPE);
  wxTheApp->Yield(true);
  // Escape must still be down while Update runs, so the result is stored and checked only after
  // the key is released. Escape alone sets skip and lets the work go on.
  const bool after_escape = progress.Update(2, "", &skip);
  keyboard.KeyUp(WXK_ESCAPE);
  wxTheApp->Yield(true);
  EXPECT_TRUE(after_escape);
  EXPECT_TRUE(skip);

  // Alt goes down first so that Escape arrives with it held; together they make Update return
  // false.
  keyboard.KeyDown(WXK_ALT);
  keyboard.KeyDown(WXK_ESCAPE);
  wxTheApp->Yield(true);
  const bool after_alt_escape = progress.Update(3, "", &skip);
  keyboard.KeyUp(WXK_ESCAPE);
  keyboard.KeyUp(WXK_ALT);
  wxTheApp->Yield(true);
  EXPECT_FALSE(after_alt_escape);
  // No key is down any more, so this false comes from the abort that the dialog remembers.
  EXPECT_FALSE(progress.Update(4)) << "abort stays";
}

}  // namespace
