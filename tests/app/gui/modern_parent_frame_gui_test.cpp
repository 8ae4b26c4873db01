// The program's parent frame on a real display: the client area in the workspace colour,
// its handlers bound once, theme changes, and a derived frame's event table chaining to it.
#include <gtest/gtest.h>
#include <wx/dcclient.h>
#include <wx/settings.h>

#include "app/mdi/display_services.h"
#include "app/mdi/modern_mdi_parent_frame.h"
#include "app/gui/gui_support.h"
#include "tests/support/build_paths.h"

namespace {

using kordal::test::RunEventLoopFor;
using kordal::test::RunEventLoopUntil;

// Lets the test see the bindings the frame makes on its client window.
class ExposedFrame : public wxWin11ModernMDIParentFrame {
 public:
  using wxWin11ModernMDIParentFrame::OnClientEraseBackground;
  using wxWin11ModernMDIParentFrame::OnClientPaint;
  using wxWin11ModernMDIParentFrame::wxWin11ModernMDIParentFrame;
};

// Restores the system appearance as the theme source when a test ends.
struct ThemeReaderReset {
  ~ThemeReaderReset() { kordal::app::SetAppThemeReader(nullptr); }
};

class ModernParent : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new ExposedFrame(nullptr, wxID_ANY, "KordalRT", wxPoint(1150, 80), wxSize(640, 480));
    frame->Show();
    RunEventLoopFor(100);
  }
  void TearDown() override {
    frame->Destroy();
    RunEventLoopFor(50);
  }
  ExposedFrame* frame = nullptr;
};

class Solid : public kordal::app::MdiChildFrame {
 public:
  Solid(kordal::app::MdiParentFrame* parent, const wxColour& colour, const wxRect& rect)
      : MdiChildFrame(parent, wxID_ANY, "solid", rect.GetPosition(), rect.GetSize()) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, [this, colour](wxPaintEvent&) {
      wxPaintDC dc(this);
      dc.SetBackground(wxBrush(colour));
      dc.Clear();
    });
  }
};

TEST_F(ModernParent, PaintsTheClientAreaFlatInTheWorkspaceColour) {
  wxWindow* client = frame->GetClientWindow();
  const wxColour workspace = wxSystemSettings::GetColour(wxSYS_COLOUR_APPWORKSPACE);
  EXPECT_EQ(client->GetBackgroundStyle(), wxBG_STYLE_PAINT);
  EXPECT_EQ(client->GetBackgroundColour(), workspace);
  new Solid(frame, wxColour(200, 60, 40), {30, 30, 260, 180});
  new Solid(frame, wxColour(40, 90, 200), {160, 120, 260, 180});
  const wxPoint empty(client->GetClientSize().x - 20, client->GetClientSize().y - 20);
  EXPECT_TRUE(RunEventLoopUntil([&] {
    return kordal::test::WindowPixel(client, {200, 150}) == wxColour(40, 90, 200);
  }));
  EXPECT_EQ(kordal::test::WindowPixel(client, {100, 100}), wxColour(200, 60, 40));
  EXPECT_EQ(kordal::test::WindowPixel(client, empty), workspace);
  EXPECT_EQ(kordal::test::WindowPixel(client, {10, 10}), workspace);
  // A picture of the window for people to look at.
  const wxImage shot = kordal::test::CaptureScreen(wxRect(frame->GetScreenPosition(), frame->GetSize()));
  ASSERT_TRUE(shot.IsOk());
  wxInitAllImageHandlers();
  EXPECT_TRUE(shot.SaveFile(std::string(KORDAL_BINARY_DIR) + "/app_mdi_workspace.png", wxBITMAP_TYPE_PNG));
}

TEST_F(ModernParent, ClientHandlersAreBoundOnceOverTwoActivations) {
  for (int i = 0; i < 2; ++i) {
    wxActivateEvent activate(wxEVT_ACTIVATE, true, frame->GetId());
    activate.SetEventObject(frame);
    frame->ProcessWindowEvent(activate);
  }
  wxWindow* client = frame->GetClientWindow();
  EXPECT_TRUE(
      client->Unbind(wxEVT_PAINT, &ExposedFrame::OnClientPaint, static_cast<wxWin11ModernMDIParentFrame*>(frame)));
  EXPECT_FALSE(
      client->Unbind(wxEVT_PAINT, &ExposedFrame::OnClientPaint, static_cast<wxWin11ModernMDIParentFrame*>(frame)));
  EXPECT_TRUE(client->Unbind(wxEVT_ERASE_BACKGROUND, &ExposedFrame::OnClientEraseBackground,
                             static_cast<wxWin11ModernMDIParentFrame*>(frame)));
  EXPECT_FALSE(client->Unbind(wxEVT_ERASE_BACKGROUND, &ExposedFrame::OnClientEraseBackground,
                              static_cast<wxWin11ModernMDIParentFrame*>(frame)));
}

TEST_F(ModernParent, ActivationAndResizingApplyTheWorkspaceColourAgain) {
  wxWindow* client = frame->GetClientWindow();
  const wxColour workspace = wxSystemSettings::GetColour(wxSYS_COLOUR_APPWORKSPACE);
  client->SetBackgroundColour(*wxRED);
  wxActivateEvent activate(wxEVT_ACTIVATE, true, frame->GetId());
  frame->ProcessWindowEvent(activate);
  EXPECT_EQ(client->GetBackgroundColour(), workspace);
  client->SetBackgroundColour(*wxRED);
  frame->SetSize(600, 420);
  RunEventLoopFor(50);
  EXPECT_EQ(client->GetBackgroundColour(), workspace);
}

TEST_F(ModernParent, AThemeChangeMakesTheNextQueryReadTheThemeAgain) {
  ThemeReaderReset reset;
  int reads = 0;
  std::uint32_t apps_use_light_theme = 1;
  kordal::app::SetAppThemeReader([&]() -> std::optional<std::uint32_t> {
    ++reads;
    return apps_use_light_theme;
  });
  EXPECT_FALSE(IsDarkAppTheme());
  apps_use_light_theme = 0;  // the user picks the dark theme
  EXPECT_FALSE(IsDarkAppTheme()) << "cached until the system says something changed";
  EXPECT_EQ(reads, 1);
  // The child frames hear of the change too: theirs is the same event.
  auto* child = new kordal::app::MdiChildFrame(frame, wxID_ANY, "child", wxPoint(10, 10), wxSize(200, 100));
  int child_heard = 0;
  child->Bind(wxEVT_SYS_COLOUR_CHANGED, [&](wxSysColourChangedEvent& e) {
    ++child_heard;
    e.Skip();
  });
  wxSysColourChangedEvent changed;
  changed.SetEventObject(frame);
  frame->ProcessWindowEvent(changed);
  EXPECT_EQ(kordal::app::AppThemeCacheState(), -1);
  EXPECT_EQ(child_heard, 1);
  EXPECT_EQ(GetCaptionBackgroundColour(frame, true), wxColour(32, 32, 32));
  EXPECT_EQ(GetCaptionBackgroundColour(frame, false), wxColour(43, 43, 43));
  EXPECT_EQ(GetCaptionTextColour(frame, true), *wxWHITE);
  EXPECT_EQ(GetCaptionTextColour(frame, false), wxColour(128, 128, 128));
  EXPECT_EQ(reads, 2);
}

// The main window's event table chains to the parent frame's: its own rows and the
// standard window commands both work.
class TableFrame : public wxWin11ModernMDIParentFrame {
 public:
  using wxWin11ModernMDIParentFrame::wxWin11ModernMDIParentFrame;
  int own = 0;
  void OnOwn(wxCommandEvent&) { ++own; }
  wxDECLARE_EVENT_TABLE();
};
wxBEGIN_EVENT_TABLE(TableFrame, wxWin11ModernMDIParentFrame) EVT_MENU(7002, TableFrame::OnOwn) wxEND_EVENT_TABLE()

    TEST(ModernParentTable, DerivedTableChainsToTheStandardWindowCommands) {
  auto* derived = new TableFrame(nullptr, wxID_ANY, "table", wxPoint(1150, 80), wxSize(500, 400));
  derived->Show();
  RunEventLoopFor(50);
  auto* minimised = new kordal::app::MdiChildFrame(derived, wxID_ANY, "m", wxPoint(100, 10), wxSize(200, 100));
  minimised->Iconize();
  minimised->Move(300, 10);
  wxCommandEvent own(wxEVT_MENU, 7002);
  derived->ProcessWindowEvent(own);
  EXPECT_EQ(derived->own, 1);
  wxCommandEvent arrange(wxEVT_MENU, wxID_MDI_WINDOW_ARRANGE_ICONS);
  derived->ProcessWindowEvent(arrange);
  const wxSize area = derived->GetClientWindow()->GetClientSize();
  EXPECT_EQ(minimised->GetPosition(), wxPoint(0, area.y - minimised->GetSize().y));
  derived->Destroy();
  RunEventLoopFor(50);
}

TEST(ModernParentLifetime, AFrameNeverCreatedIsDestroyedHarmlessly) {
  auto* frame = new wxWin11ModernMDIParentFrame();
  EXPECT_EQ(frame->GetClientWindow(), nullptr);
  frame->ApplyModernStyle();  // nothing to style
  delete frame;
}

}  // namespace
