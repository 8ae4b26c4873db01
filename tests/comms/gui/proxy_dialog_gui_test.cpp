// The "Proxy Authentication" dialog: its controls, and a worker's question shown on the GUI
// thread while the worker waits for the answer.
#include "comms/proxy_dialog.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/toplevel.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "util/gui/messages.h"

namespace {

using kordal::comms::ProxyAuthentication;
using kordal::comms::ProxyDialogAnswer;

template <class T>
T* Control(wxWindow* dialog, int id) {
  return dynamic_cast<T*>(dialog->FindWindow(id));
}

ProxyAuthentication* OpenProxyDialog() {
  for (wxWindow* window : wxTopLevelWindows)
    if (auto* dialog = dynamic_cast<ProxyAuthentication*>(window); dialog && dialog->IsModal()) return dialog;
  return nullptr;
}

TEST(ProxyDialog, ControlsShowTheCredentialsInUseWithTheBoxUnticked) {
  ProxyAuthentication dialog(nullptr, "proxy user", "secret", false);
  EXPECT_EQ(dialog.GetTitle(), "Proxy Authentication");
  EXPECT_FALSE(dialog.HasFlag(wxCLOSE_BOX));
  EXPECT_FALSE(dialog.HasFlag(wxSYSTEM_MENU));
  EXPECT_EQ(Control<wxStaticText>(&dialog, 1003)->GetLabel(),
            "The proxy server is asking for your user name and password");
  EXPECT_EQ(Control<wxStaticText>(&dialog, 1005)->GetLabel(), "Username");
  EXPECT_EQ(Control<wxStaticText>(&dialog, 1004)->GetLabel(), "Password");
  EXPECT_EQ(Control<wxTextCtrl>(&dialog, 1007)->GetValue(), "proxy user");
  auto* password = Control<wxTextCtrl>(&dialog, 1006);
  EXPECT_EQ(password->GetValue(), "secret");
  EXPECT_TRUE(password->HasFlag(wxTE_PASSWORD));
  EXPECT_FALSE(Control<wxCheckBox>(&dialog, 1000)->GetValue());
  EXPECT_EQ(Control<wxCheckBox>(&dialog, 1000)->GetLabel(), "Remember my credentials");
  auto* ok = Control<wxButton>(&dialog, 5100);
  auto* cancel = Control<wxButton>(&dialog, 5101);
  ASSERT_TRUE(ok && cancel);
  EXPECT_EQ(dialog.GetDefaultItem(), ok);
  EXPECT_EQ(cancel->GetPosition().x - (ok->GetPosition().x + ok->GetSize().x), 10);
  EXPECT_GE(Control<wxTextCtrl>(&dialog, 1007)->GetSize().x, 200);
  EXPECT_TRUE(dialog.answer().userName.empty());
  dialog.Show();
  for (int i = 0; i < 20; ++i) wxTheApp->Yield(true);
  if (const char* shot = std::getenv("KORDAL_SCREENSHOT")) {
    EXPECT_EQ(std::system((std::string("import -window root ") + shot).c_str()), 0);
  }
}

// A worker's request: the GUI thread shows the dialog, the user answers, the worker gets it.
TEST(ProxyDialog, WorkersQuestionIsShownOnTheGuiThreadAndWaitsForTheAnswer) {
  kordal::gui::SetHeadless(false);
  std::atomic<bool> done{false};
  bool answered = false;
  ProxyDialogAnswer entered;
  std::thread worker([&] {
    answered = kordal::comms::ShowProxyDialog({"old user", "old", false}, &entered);
    done = true;
  });
  bool seen_on_gui_thread = false;
  auto press_ok = [&](wxIdleEvent& event) {
    event.Skip();
    ProxyAuthentication* dialog = OpenProxyDialog();
    if (!dialog || seen_on_gui_thread) return;
    seen_on_gui_thread = wxIsMainThread();
    EXPECT_EQ(Control<wxTextCtrl>(dialog, 1007)->GetValue(), "old user");
    Control<wxTextCtrl>(dialog, 1007)->ChangeValue("new user");
    Control<wxTextCtrl>(dialog, 1006)->ChangeValue("new password");
    Control<wxCheckBox>(dialog, 1000)->SetValue(true);
    wxCommandEvent click(wxEVT_BUTTON, 5100);
    click.SetEventObject(Control<wxButton>(dialog, 5100));
    dialog->GetEventHandler()->AddPendingEvent(click);
  };
  wxTheApp->Bind(wxEVT_IDLE, press_ok);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done && std::chrono::steady_clock::now() < end) {
    wxTheApp->ProcessPendingEvents();
    wxTheApp->Yield(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  worker.join();
  wxTheApp->Unbind(wxEVT_IDLE, press_ok);
  EXPECT_TRUE(seen_on_gui_thread);
  EXPECT_TRUE(answered);
  EXPECT_EQ(entered.userName, "new user");
  EXPECT_EQ(entered.password, "new password");
  EXPECT_TRUE(entered.remember);
}

TEST(ProxyDialog, HeadlessAnswersFalseAtOnce) {
  kordal::gui::SetHeadless(true);
  ProxyDialogAnswer entered{"kept", "kept", true};
  bool answered = true;
  std::thread worker([&] { answered = kordal::comms::ShowProxyDialog({"u", "p", false}, &entered); });
  worker.join();
  kordal::gui::SetHeadless(false);
  EXPECT_FALSE(answered);
  EXPECT_EQ(entered.userName, "kept");
  EXPECT_EQ(OpenProxyDialog(), nullptr);
}

}  // namespace
