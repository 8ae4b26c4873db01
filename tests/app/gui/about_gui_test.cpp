// The about box on a real display: its size from the display, its controls, the read-only
// text shown from its first line, and how each way out of its modal run ends, with the
// crash test's keyboard state, box answer and crash replaced.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/button.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <functional>

#include "app/commands/about_dialog.h"
#include "app/gui/gui_support.h"
#include "daq/daq_structure.h"
#include "util/gui/window_helpers.h"
#include "tests/support/build_paths.h"

namespace {

using kordal::test::RunEventLoopFor;
using kordal::test::RunEventLoopUntil;

// What the crash test saw during one test.
struct CrashTestProbe {
  bool keys = false;
  int answer = wxCANCEL;
  int asked = 0;
  int crashed = 0;
};

class AboutBox : public ::testing::Test {
 protected:
  void SetUp() override {
    kordal::gui::SetDisplaySizeSource([] { return wxSize(1600, 1200); });
    kordal::app::CrashTestActions actions;
    actions.modifiers_down = [this] { return probe.keys; };
    actions.ask = [this](const wxString&) {
      ++probe.asked;
      return probe.answer;
    };
    actions.crash = [this] { ++probe.crashed; };
    kordal::app::SetCrashTestActions(actions);
  }
  void TearDown() override {
    kordal::app::SetCrashTestActions({});
    kordal::gui::SetDisplaySizeSource(nullptr);
    FreeDAQConfig(&daq);
  }

  // Runs the box modally as its openers do and does `inside` once the modal run has begun;
  // the box's answer.
  int RunModal(const std::function<void(about&)>& inside) {
    about box(nullptr, &daq);
    box.CallAfter([&box, inside] {
      RunEventLoopUntil([&box] { return box.IsShownOnScreen(); }, 2000);
      inside(box);
    });
    return box.ShowModal();
  }

  static void ClickOK(about& box) {
    wxWindow* button = box.FindWindow(wxID_CANCEL);
    ASSERT_NE(button, nullptr);
    wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
  }

  static void PressEscape(about& box) {
    wxKeyEvent key(wxEVT_CHAR_HOOK);
    key.m_keyCode = WXK_ESCAPE;
    key.SetEventObject(&box);
    box.GetEventHandler()->ProcessEvent(key);
  }

  DAQStructure daq;
  CrashTestProbe probe;
};

TEST_F(AboutBox, HalfTheDisplayAtLeast600By290) {
  struct Case {
    wxSize display, box;
  };
  for (const Case& c : {Case{{1600, 1200}, {800, 600}}, Case{{1024, 400}, {600, 290}}}) {
    kordal::gui::SetDisplaySizeSource([c] { return c.display; });
    about box(nullptr, &daq);
    EXPECT_EQ(box.GetSize(), c.box);
  }
}

TEST_F(AboutBox, ControlsAndTheirTexts) {
  about box(nullptr, &daq);
  EXPECT_EQ(box.GetTitle(), "About KordalRT");
  EXPECT_TRUE(box.HasFlag(wxCAPTION));
  EXPECT_TRUE(box.HasFlag(wxRESIZE_BORDER));
  EXPECT_TRUE(box.HasFlag(wxDIALOG_NO_PARENT));
  EXPECT_FALSE(box.HasFlag(wxSYSTEM_MENU));
  EXPECT_FALSE(box.HasFlag(wxCLOSE_BOX));

  auto* heading = wxDynamicCast(box.FindWindow(kAboutHeadingId), wxStaticText);
  auto* tag_line = wxDynamicCast(box.FindWindow(kAboutTagLineId), wxStaticText);
  auto* notice = wxDynamicCast(box.FindWindow(kAboutNoticeId), wxStaticText);
  auto* icon = wxDynamicCast(box.FindWindow(kAboutIconId), wxStaticBitmap);
  auto* ok = wxDynamicCast(box.FindWindow(wxID_CANCEL), wxButton);
  ASSERT_TRUE(heading && tag_line && notice && icon && ok);
  EXPECT_EQ(heading->GetLabel(), "KordalRT 26.9 64-bit");
  EXPECT_EQ(heading->GetFont().GetPointSize(), 24);
  EXPECT_EQ(heading->GetFont().GetWeight(), wxFONTWEIGHT_NORMAL);
  EXPECT_EQ(tag_line->GetLabel(), "realtime combustion data acquisition and analysis");
  EXPECT_TRUE(notice->GetLabel().EndsWith("2026"));
  EXPECT_EQ(icon->GetBitmap().GetSize(), wxSize(48, 48));
  EXPECT_EQ(ok->GetLabel(), "OK");
  EXPECT_EQ(box.GetDefaultItem(), ok);
  EXPECT_TRUE(box.GetIcons().GetIcon(wxSize(32, 32)).IsOk());
}

TEST_F(AboutBox, TextIsReadOnlyAndShowsItsFirstLine) {
  ASSERT_TRUE(kordal::daq::CreateRunWaitObjects(&daq, 60));  // a text longer than the view
  about box(nullptr, &daq);
  box.Show();
  wxTextCtrl* text = box.InformationText();
  ASSERT_TRUE(RunEventLoopUntil([&] { return text->IsShownOnScreen(); }));
  RunEventLoopFor(200);
  EXPECT_FALSE(text->IsEditable());
  EXPECT_EQ(text->GetInsertionPoint(), 0);
  EXPECT_TRUE(text->GetLineText(0).StartsWith("KordalRT Version 26.9.0.133 (Linux)"));
  EXPECT_TRUE(text->GetValue().EndsWith("HouseKeeping Thread: Unknown (0)"));
  EXPECT_GT(text->GetNumberOfLines(), text->GetClientSize().y / text->GetCharHeight())
      << "the text must need scrolling";
  GtkAdjustment* vertical = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(text->GetHandle()));
  EXPECT_EQ(gtk_adjustment_get_value(vertical), 0.0);
  box.Hide();
}

TEST_F(AboutBox, OKOrEscapeWithoutAllThreeKeysEndWithOKAndNoBox) {
  for (auto way : {&AboutBox::ClickOK, &AboutBox::PressEscape}) {
    probe = CrashTestProbe();
    EXPECT_EQ(RunModal(way), wxID_OK);
    EXPECT_EQ(probe.asked, 0);
    EXPECT_EQ(probe.crashed, 0);
  }
}

TEST_F(AboutBox, AllThreeKeysAskAndOnlyOKCrashes) {
  probe.keys = true;
  probe.answer = wxCANCEL;
  EXPECT_EQ(RunModal(&AboutBox::ClickOK), wxID_OK);
  EXPECT_EQ(probe.asked, 1);
  EXPECT_EQ(probe.crashed, 0);

  probe = CrashTestProbe{true, wxOK};
  EXPECT_EQ(RunModal(&AboutBox::PressEscape), wxID_OK);  // the replaced crash returns
  EXPECT_EQ(probe.asked, 1);
  EXPECT_EQ(probe.crashed, 1);
}

TEST_F(AboutBox, ClosingTheWindowEndsWithZero) {
  EXPECT_EQ(RunModal([](about& box) { box.Close(); }), 0);
  EXPECT_EQ(probe.asked, 0);
}

TEST_F(AboutBox, Screenshot) {
  ASSERT_TRUE(kordal::daq::CreateRunWaitObjects(&daq, 4));
  daq.daq_status = DAQ_RUNNING;
  daq.time_daq = 0.0f;
  for (uint32_t i = 0; i < 4; ++i) {
    daq.slot_states[i] = THREAD_RUNNING;
    daq.slot_times[i] = 0.180f + 0.01f * i;
    daq.thread_ids[255 - i] = 48211 + i;
  }
  daq.state_display = daq.state_stats = daq.state_ls_output = daq.state_watchdog = THREAD_RUNNING;
  daq.state_alarm = daq.state_housekeeping = THREAD_RUNNING;
  daq.time_display = 0.412f;
  daq.time_stats = 0.097f;
  daq.thread_ids[4] = 48201;
  daq.thread_ids[5] = 48190;
  daq.thread_ids[9] = 48215;
  about box(nullptr, &daq);
  box.Show();
  ASSERT_TRUE(RunEventLoopUntil([&] { return box.IsShownOnScreen(); }));
  RunEventLoopFor(400);
  const wxImage shot = kordal::test::CaptureScreen(box.GetScreenRect());
  ASSERT_TRUE(shot.IsOk());
  wxInitAllImageHandlers();
  EXPECT_TRUE(shot.SaveFile(std::string(KORDAL_BINARY_DIR) + "/app_about.png", wxBITMAP_TYPE_PNG));
  box.Hide();
}

}  // namespace
