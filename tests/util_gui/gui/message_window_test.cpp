// The message window: repeats, removal, icon, visibility, OK, and requests from workers.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>

#include <thread>

#include "util/gui/message_window.h"
#include "util/gui/messages.h"
#include "tests/support/log_capture.h"

namespace {

// Each test gets a fresh wxMessageBoxFrame and drives it directly, through AddMessage,
// RemoveMessage and made-up wx events, then compares its text, icon, visibility and message list.
// The sound hook counts into sounds, which lets a test tell an update from a call that changed
// nothing. The last test goes through the request functions on a worker thread instead; what they
// send waits until ProcessPendingEvents runs on the GUI thread.
class MessageWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    box = new wxMessageBoxFrame(nullptr);
    box->SetSoundHook([this] { ++sounds; });
  }
  void TearDown() override {
    box->Destroy();
    // Destroy only schedules a top-level window for deletion. Processing the pending events
    // deletes it here, while the fixture captured by its sound hook still exists.
    wxTheApp->ProcessPendingEvents();
  }
  void PressOK() {
    wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
    click.SetEventObject(box);
    box->ProcessWindowEvent(click);
  }

  wxMessageBoxFrame* box = nullptr;
  int sounds = 0;
};

TEST_F(MessageWindow, StartsHiddenAndStaysHiddenWhileEmpty) {
  EXPECT_FALSE(box->IsShown());
  box->Show(true);
  EXPECT_FALSE(box->IsShown());
  EXPECT_EQ(box->GetTitle(), "KordalRT");
  EXPECT_TRUE(box->HasFlag(wxSTAY_ON_TOP));
}

TEST_F(MessageWindow, RepeatsShowOneLineWithTheirCount) {
  // Equal texts are counted, not listed again: three adds give one line with the count 3.
  for (int i = 0; i < 3; ++i) box->AddMessage("Disk full", wxICON_WARNING);
  EXPECT_TRUE(box->IsShown());
  EXPECT_EQ(box->ShownText(), "Disk full (Repeated 3 times)\n");
  EXPECT_EQ(sounds, 3) << "the sound plays on every update, changed text or not";

  EXPECT_TRUE(box->RemoveMessage("Disk full", 1));
  EXPECT_EQ(box->ShownText(), "Disk full (Repeated 2 times)\n");
  // Removing 0 copies still returns true because the text is present, and it counts as an update:
  // the count stays 2, while the sounds go from 3 to 4 to 5.
  EXPECT_TRUE(box->RemoveMessage("Disk full", 0));
  EXPECT_EQ(box->ShownText(), "Disk full (Repeated 2 times)\n");
  EXPECT_EQ(sounds, 5);
  EXPECT_FALSE(box->RemoveMessage("Sensor open", -1));
  EXPECT_EQ(sounds, 5) << "an absent message changes nothing";
}

TEST_F(MessageWindow, RemovingTheLastMessageHidesAndAddingShowsAgain) {
  // Three copies are listed each time: -1 removes them all, 3 takes exactly what is there, and 4
  // asks for more than there are. Each round must end empty, or the next would start with leftover
  // repeats.
  for (int n : {-1, 3, 4}) {
    box->AddMessage("Disk full", wxICON_WARNING);
    box->AddMessage("Disk full", wxICON_WARNING);
    box->AddMessage("Disk full", wxICON_WARNING);
    const int before = sounds;
    EXPECT_TRUE(box->RemoveMessage("Disk full", n));
    EXPECT_FALSE(box->IsShown()) << "n = " << n;
    EXPECT_EQ(sounds, before) << "no sound once empty";
  }
  box->AddMessage("Back", wxICON_INFORMATION);
  EXPECT_TRUE(box->IsShown());
  EXPECT_EQ(box->ShownText(), "Back\n");
}

TEST_F(MessageWindow, LongAndAmpersandTextsAreShownAsGiven) {
  // wx labels treat an ampersand as a shortcut mark, and these 1011 characters are too wide for
  // one line. ShownText must give back neither an altered ampersand nor the breaks added by
  // wrapping.
  wxString long_text = "Oil & water";
  for (int i = 0; i < 200; ++i) long_text += " word";
  box->AddMessage(long_text, wxICON_WARNING);
  EXPECT_EQ(box->ShownText(), long_text + "\n");
  EXPECT_LE(box->GetSize().x, 700) << "wrapped";
  const int before = sounds;
  // Adding and removing another message updates the display twice, hence two sounds, and must
  // leave no trace in the long text.
  box->AddMessage("second", wxICON_WARNING);
  box->RemoveMessage("second", 1);
  EXPECT_EQ(box->ShownText(), long_text + "\n");
  EXPECT_EQ(sounds, before + 2);
}

TEST_F(MessageWindow, ErrorIconWinsWhicheverArrivedFirst) {
  box->AddMessage("Sensor open", wxICON_ERROR);
  box->AddMessage("Disk nearly full", wxICON_WARNING);
  EXPECT_EQ(box->ShownText(), "Sensor open\nDisk nearly full\n");
  EXPECT_EQ(box->ShownIcon(), wxICON_ERROR);
  // The icon follows the messages still listed, so it drops back to the warning once the error has
  // gone.
  box->RemoveMessage("Sensor open", -1);
  EXPECT_EQ(box->ShownIcon(), wxICON_WARNING);
}

TEST_F(MessageWindow, OKDiscardsEverythingAndRepeatsStartAgain) {
  box->AddMessage("Disk full", wxICON_INFORMATION);
  box->AddMessage("Disk full", wxICON_INFORMATION);
  PressOK();
  EXPECT_FALSE(box->IsShown());
  EXPECT_TRUE(box->Messages().Empty());
  // The count starts again at one, so the line has no repeat suffix, and the icon comes from this
  // call and not from the discarded information messages.
  box->AddMessage("Disk full", wxICON_ERROR);
  EXPECT_EQ(box->ShownText(), "Disk full\n");
  EXPECT_EQ(box->ShownIcon(), wxICON_ERROR) << "carries its new style";
}

TEST_F(MessageWindow, ClosingAndEscapeActAsOK) {
  box->AddMessage("Disk full", wxICON_INFORMATION);
  // The same window is used again below, so closing it must hide it and not destroy it.
  box->Close();
  EXPECT_FALSE(box->IsShown());
  EXPECT_TRUE(box->Messages().Empty());

  box->AddMessage("Disk full", wxICON_INFORMATION);
  wxKeyEvent escape(wxEVT_CHAR_HOOK);
  escape.m_keyCode = WXK_ESCAPE;
  escape.SetEventObject(box);
  box->ProcessWindowEvent(escape);
  EXPECT_FALSE(box->IsShown());
  EXPECT_TRUE(box->Messages().Empty());
}

// The main window's request handlers bound to a stand-in main window.
TEST_F(MessageWindow, WorkerRequestsReachTheWindowThroughTheMainWindow) {
  auto* main = new wxFrame(nullptr, wxID_ANY, "main");
  main->Bind(wxEVT_USER_MESSAGE_BOX, [this](wxCommandEvent& e) { HandleUserMessage(box, e); });
  main->Bind(wxEVT_USER_CLEAR_MESSAGE_BOX, [this](wxCommandEvent& e) { HandleUserClearMessage(box, e); });
  kordal::gui::SetMainWindow(main);
  LogCapture log;  // the log layer's entries, which reach the program's log

  std::thread worker([] {
    wxUserMessageBox("Alarm 1 tripped", wxICON_WARNING);
    wxUserMessageBox("Alarm 1 tripped", wxICON_WARNING);
    // Empty texts are refused with a log entry and never reach the window, which leaves the count
    // at the two alarms.
    wxUserMessageBox("", wxICON_WARNING);
    wxUserClearMessageBox("", 1);
  });
  worker.join();
  wxTheApp->ProcessPendingEvents();
  EXPECT_EQ(box->ShownText(), "Alarm 1 tripped (Repeated 2 times)\n");
  EXPECT_EQ(log.Entries(), (std::vector<std::string>{"wxUserMessageBox was empty", "wxUserClearMessageBox was empty"}));

  wxUserClearMessageBox("Alarm 1 tripped", -1);
  wxTheApp->ProcessPendingEvents();
  EXPECT_FALSE(box->IsShown());

  // The main window is unregistered before it is destroyed, so that no request can be sent to a
  // dead frame.
  kordal::gui::SetMainWindow(nullptr);
  main->Destroy();
  wxTheApp->ProcessPendingEvents();
}

}  // namespace
