// The multiple-document client on a real display: overlapping child frames, their z-order
// and activation, routing of commands to the active frame, the standard window commands
// and moving frames with the mouse. Real input goes through the X server (InputLock).
#include <gtest/gtest.h>
#include <wx/dcclient.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <memory>

#include "app/mdi/display_services.h"
#include "app/mdi/mdi.h"
#include "app/gui/gui_support.h"
#include "util_gui/gui/input_lock.h"

namespace kordal::app {
namespace {

using test::RunEventLoopFor;
using test::RunEventLoopUntil;
using test::WindowPixel;

constexpr int kCommand = 7001;

// A frame painted in one colour that records what reaches it.
class SolidChild : public MdiChildFrame {
 public:
  SolidChild(MdiParentFrame* parent, const wxString& title, const wxColour& colour, const wxRect& rect)
      : MdiChildFrame(parent, wxID_ANY, title, rect.GetPosition(), rect.GetSize()), colour_(colour) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
      wxPaintDC dc(this);
      dc.SetBackground(wxBrush(colour_));
      dc.Clear();
    });
    Bind(wxEVT_ACTIVATE, [this](wxActivateEvent& e) {
      (e.GetActive() ? activated : deactivated)++;
      e.Skip();
    });
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
      ++left_downs;
      if (track_command) SystemCommand(track_command);
      e.Skip();
    });
    Bind(
        wxEVT_MENU,
        [this](wxCommandEvent& e) {
          ++commands;
          if (pass_commands_on) e.Skip();
        },
        kCommand);
    Bind(
        wxEVT_UPDATE_UI,
        [this](wxUpdateUIEvent& e) {
          ++update_ui;
          e.Enable(!disable_command);
        },
        kCommand);
  }

  wxColour colour_;
  int activated = 0, deactivated = 0, left_downs = 0, commands = 0, update_ui = 0;
  int track_command = 0;
  bool pass_commands_on = false;
  bool disable_command = false;
};

class Mdi : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new MdiParentFrame(nullptr, wxID_ANY, "MDI", wxPoint(1150, 80), wxSize(640, 480));
    frame->Show();
    RunEventLoopFor(100);
    client = frame->GetClientWindow();
    ASSERT_NE(client, nullptr);
  }
  void TearDown() override {
    frame->Destroy();
    RunEventLoopFor(50);
  }
  SolidChild* Child(const wxString& title, const wxColour& colour, const wxRect& rect) {
    return new SolidChild(frame, title, colour, rect);
  }
  std::vector<MdiChildFrame*> Order() const { return client->GetStackingOrder(); }
  bool Shows(const wxPoint& client_point, const wxColour& colour) const {
    return RunEventLoopUntil([&] { return WindowPixel(client, client_point) == colour; }, 1500);
  }

  MdiParentFrame* frame = nullptr;
  MdiClientWindow* client = nullptr;
};

// GTK draws overlapping children in the order they were added while the pointer follows
// the stacking of their windows; the client must keep both in its own z-order.
TEST_F(Mdi, RaisingAChildRedrawsTheOverlapInStackingOrder) {
  SolidChild* red = Child("red", *wxRED, {20, 20, 200, 150});
  SolidChild* blue = Child("blue", *wxBLUE, {100, 80, 200, 150});
  const wxPoint overlap(150, 120);
  EXPECT_TRUE(Shows(overlap, *wxBLUE));
  EXPECT_EQ(Order(), (std::vector<MdiChildFrame*>{red, blue}));
  red->Raise();
  EXPECT_EQ(Order(), (std::vector<MdiChildFrame*>{blue, red}));
  EXPECT_TRUE(Shows(overlap, *wxRED));
  EXPECT_TRUE(blue->IsActive()) << "raising alone does not activate";
  blue->Lower();
  red->Lower();
  EXPECT_TRUE(Shows(overlap, *wxBLUE));
  // Hiding and showing again keeps the frame where it was in the stack.
  red->Raise();
  blue->Hide();
  blue->Show();
  EXPECT_EQ(Order(), (std::vector<MdiChildFrame*>{blue, red}));
  EXPECT_TRUE(Shows(overlap, *wxRED));
}

TEST_F(Mdi, AClickOnTheLowerChildRaisesAndActivatesIt) {
  test::InputLock lock;
  SolidChild* red = Child("red", *wxRED, {20, 20, 200, 150});
  SolidChild* blue = Child("blue", *wxBLUE, {100, 80, 200, 150});
  ASSERT_TRUE(blue->IsActive());
  ASSERT_TRUE(Shows({150, 120}, *wxBLUE));
  wxUIActionSimulator user;
  bool clicked = false;
  for (int attempt = 0; attempt < 5 && !clicked; ++attempt) {
    frame->Raise();
    RunEventLoopFor(30);
    user.MouseMove(client->ClientToScreen(wxPoint(40, 40)));  // red, where blue does not cover it
    RunEventLoopFor(30);
    user.MouseClick();
    clicked = RunEventLoopUntil([&] { return red->IsActive(); }, 1000);
  }
  ASSERT_TRUE(clicked);
  EXPECT_EQ(frame->GetActiveChild(), red);
  EXPECT_EQ(Order().back(), red);
  EXPECT_GE(red->left_downs, 1) << "the click still reaches the frame";
  EXPECT_EQ(red->activated, 1);
  EXPECT_EQ(blue->deactivated, 1);
  EXPECT_TRUE(Shows({150, 120}, *wxRED));
}

TEST_F(Mdi, ClickingAControlInAnInactiveFrameActivatesTheFrameAndFocusesTheControl) {
  test::InputLock lock;
  SolidChild* left = Child("left", *wxRED, {10, 10, 250, 200});
  auto* text = new wxTextCtrl(left, wxID_ANY, "x", wxPoint(20, 20), wxSize(120, -1));
  SolidChild* right = Child("right", *wxBLUE, {300, 10, 250, 200});
  ASSERT_TRUE(right->IsActive());
  wxUIActionSimulator user;
  bool clicked = false;
  for (int attempt = 0; attempt < 5 && !clicked; ++attempt) {
    frame->Raise();
    RunEventLoopFor(30);
    user.MouseMove(text->ClientToScreen(wxPoint(10, 8)));
    RunEventLoopFor(30);
    user.MouseClick();
    clicked = RunEventLoopUntil([&] { return left->IsActive(); }, 1000);
  }
  ASSERT_TRUE(clicked);
  EXPECT_TRUE(RunEventLoopUntil([&] { return wxWindow::FindFocus() == text; }, 1000));
}

TEST_F(Mdi, FocusMovingIntoAnInactiveFrameActivatesIt) {
  SolidChild* left = Child("left", *wxRED, {10, 10, 250, 200});
  auto* text = new wxTextCtrl(left, wxID_ANY, "x", wxPoint(20, 20));
  SolidChild* right = Child("right", *wxBLUE, {300, 10, 250, 200});
  ASSERT_TRUE(right->IsActive());
  text->SetFocus();
  RunEventLoopFor(50);
  EXPECT_TRUE(left->IsActive());
  EXPECT_EQ(right->deactivated, 1);
}

// A tool of the frame's tool bar, clicked with the mouse: its command goes to the active
// frame before the parent frame's own handlers.
TEST_F(Mdi, AMenuCommandReachesTheActiveChildFirst) {
  test::InputLock lock;
  wxToolBar* tools = frame->CreateToolBar(wxTB_HORIZONTAL | wxTB_TEXT | wxTB_NOICONS);
  tools->AddTool(kCommand, "Run", wxNullBitmap);
  tools->Realize();
  frame->SendSizeEvent();
  RunEventLoopFor(100);
  int frame_commands = 0;
  frame->Bind(
      wxEVT_MENU, [&](wxCommandEvent&) { ++frame_commands; }, kCommand);
  SolidChild* back = Child("back", *wxRED, {10, 10, 200, 150});
  SolidChild* front = Child("front", *wxBLUE, {250, 10, 200, 150});
  ASSERT_TRUE(front->IsActive());

  wxUIActionSimulator user;
  auto click_tool = [&](int expected_total) {
    for (int attempt = 0; attempt < 5; ++attempt) {
      frame->Raise();
      RunEventLoopFor(30);
      user.MouseMove(tools->ClientToScreen(wxPoint(12, tools->GetClientSize().y / 2)));
      RunEventLoopFor(30);
      user.MouseClick();
      if (RunEventLoopUntil([&] { return front->commands + frame_commands >= expected_total; }, 1000)) return true;
    }
    return false;
  };
  ASSERT_TRUE(click_tool(1));
  EXPECT_EQ(front->commands, 1);
  EXPECT_EQ(back->commands, 0);
  EXPECT_EQ(frame_commands, 0);

  // A child that passes the command on lets the frame's handler see it too.
  front->pass_commands_on = true;
  ASSERT_TRUE(click_tool(3));
  EXPECT_EQ(front->commands, 2);
  EXPECT_EQ(frame_commands, 1);

  // Update-UI events take the same way: the active frame disables the tool.
  EXPECT_GE(front->update_ui, 1) << "the idle-time updates asked the active frame";
  EXPECT_EQ(back->update_ui, 0);
  front->disable_command = true;
  tools->UpdateWindowUI();
  EXPECT_FALSE(tools->GetToolEnabled(kCommand));
}

TEST_F(Mdi, ACommandFromInsideTheChildIsNotOfferedToItTwice) {
  SolidChild* child = Child("child", *wxRED, {10, 10, 200, 150});
  child->pass_commands_on = true;
  int frame_commands = 0;
  frame->Bind(
      wxEVT_MENU, [&](wxCommandEvent&) { ++frame_commands; }, kCommand);
  auto* inner = new wxPanel(child, wxID_ANY);
  wxCommandEvent event(wxEVT_MENU, kCommand);
  event.SetEventObject(inner);
  inner->ProcessWindowEvent(event);
  EXPECT_EQ(child->commands, 1);
  EXPECT_EQ(frame_commands, 1);
}

TEST_F(Mdi, NextAndPreviousCycleTheShownFrames) {
  SolidChild* a = Child("a", *wxRED, {0, 0, 100, 100});
  SolidChild* b = Child("b", *wxGREEN, {20, 20, 100, 100});
  SolidChild* hidden = Child("hidden", *wxBLACK, {30, 30, 100, 100});
  hidden->Hide();
  SolidChild* c = Child("c", *wxBLUE, {40, 40, 100, 100});
  ASSERT_TRUE(c->IsActive());
  auto command = [&](int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    frame->ProcessWindowEvent(event);
  };
  command(wxID_MDI_WINDOW_NEXT);
  EXPECT_TRUE(b->IsActive());
  EXPECT_EQ(Order().front(), c) << "next sends the active frame to the bottom";
  command(wxID_MDI_WINDOW_NEXT);
  EXPECT_TRUE(a->IsActive());
  command(wxID_MDI_WINDOW_PREV);
  EXPECT_TRUE(b->IsActive()) << "previous brings up the bottom frame";
  command(wxID_MDI_WINDOW_PREV);
  EXPECT_TRUE(c->IsActive());
  EXPECT_FALSE(hidden->IsActive());
}

TEST_F(Mdi, HidingTheActiveFrameHandsTheActivationOn) {
  SolidChild* a = Child("a", *wxRED, {0, 0, 100, 100});
  SolidChild* b = Child("b", *wxBLUE, {20, 20, 100, 100});
  b->Hide();
  EXPECT_TRUE(a->IsActive());
  EXPECT_EQ(b->deactivated, 1);
  a->Hide();
  EXPECT_EQ(frame->GetActiveChild(), nullptr);
  // With no frame active, the top shown frame takes over when one is shown.
  a->Show();
  EXPECT_TRUE(a->IsActive());
}

TEST_F(Mdi, MaximisedFramesFillTheClientAndFollowIt) {
  SolidChild* a = Child("a", *wxRED, {30, 40, 200, 150});
  SolidChild* b = Child("b", *wxBLUE, {60, 70, 200, 150});
  int maximize_events = 0;
  a->Bind(wxEVT_MAXIMIZE, [&](wxMaximizeEvent&) { ++maximize_events; });
  a->Maximize();
  EXPECT_TRUE(a->IsMaximized());
  EXPECT_TRUE(a->IsActive());
  EXPECT_EQ(maximize_events, 1);
  EXPECT_EQ(a->GetRect(), wxRect(wxPoint(0, 0), client->GetClientSize()));
  frame->SetSize(700, 520);
  RunEventLoopUntil([&] { return a->GetSize() == client->GetClientSize(); });
  EXPECT_EQ(a->GetRect(), wxRect(wxPoint(0, 0), client->GetClientSize()));
  // Activating another frame while a maximised one is active carries the maximised state over.
  b->Activate();
  EXPECT_FALSE(a->IsMaximized());
  EXPECT_EQ(a->GetRect(), wxRect(30, 40, 200, 150));
  EXPECT_TRUE(b->IsMaximized());
  b->Restore();
  EXPECT_EQ(b->GetRect(), wxRect(60, 70, 200, 150));
}

TEST_F(Mdi, CloseHidesAtOnceAndDeletesWhenIdle) {
  SolidChild* a = Child("a", *wxRED, {0, 0, 100, 100});
  SolidChild* b = Child("b", *wxBLUE, {20, 20, 100, 100});
  wxWeakRef<SolidChild> closing(b);
  ASSERT_TRUE(b->IsActive());
  EXPECT_TRUE(b->Close());
  EXPECT_FALSE(b->IsShown());
  EXPECT_TRUE(a->IsActive());
  EXPECT_EQ(frame->GetChildFrames(), (std::vector<MdiChildFrame*>{a}));
  EXPECT_TRUE(closing) << "still alive until the event loop is idle";
  RunEventLoopUntil([&] { return !closing; });
  EXPECT_FALSE(closing);
  // A close handler may refuse.
  a->Bind(wxEVT_CLOSE_WINDOW, [](wxCloseEvent& e) { e.Veto(); });
  EXPECT_FALSE(a->Close());
  EXPECT_TRUE(a->IsShown());
  EXPECT_TRUE(a->IsActive());
}

TEST_F(Mdi, IconizedFramesParkAlongTheBottomAndComeBack) {
  SolidChild* a = Child("a", *wxRED, {30, 40, 200, 150});
  SolidChild* b = Child("b", *wxBLUE, {60, 70, 200, 150});
  const wxSize area = client->GetClientSize();
  const wxSize slot(client->FromDIP(160), client->FromDIP(28));
  b->Iconize();
  EXPECT_TRUE(b->IsIconized());
  EXPECT_EQ(b->GetRect(), wxRect(0, area.y - slot.y, slot.x, slot.y));
  EXPECT_TRUE(a->IsActive()) << "the next frame takes over";
  a->Iconize();
  EXPECT_EQ(a->GetPosition(), wxPoint(slot.x, area.y - slot.y));
  a->Restore();
  EXPECT_FALSE(a->IsIconized());
  EXPECT_EQ(a->GetRect(), wxRect(30, 40, 200, 150));
  // A frame with a look of its own takes the frame back in its iconize handler.
  b->Restore();
  b->Bind(wxEVT_ICONIZE, [b](wxIconizeEvent& e) {
    if (e.IsIconized()) b->Iconize(false);
  });
  b->Iconize();
  EXPECT_FALSE(b->IsIconized());
  EXPECT_EQ(b->GetRect(), wxRect(60, 70, 200, 150));
}

TEST_F(Mdi, CascadeAndArrangeIconsAnswerTheStandardCommands) {
  SolidChild* a = Child("a", *wxRED, {300, 200, 100, 100});
  SolidChild* b = Child("b", *wxGREEN, {10, 250, 100, 100});
  SolidChild* c = Child("c", *wxBLUE, {200, 10, 100, 100});
  SolidChild* minimised = Child("m", *wxBLACK, {50, 50, 100, 100});
  minimised->Iconize();
  minimised->Move(400, 10);  // dragged away from its slot
  b->Activate();
  wxCommandEvent cascade(wxEVT_MENU, wxID_MDI_WINDOW_CASCADE);
  frame->ProcessWindowEvent(cascade);
  const wxSize area = client->GetClientSize();
  const wxSize slot = client->GetIconSlotSize();
  const int step = GetCaptionButtonSize(client).y + 2;
  const int height = (area.y - slot.y) * 3 / 4;
  EXPECT_EQ(a->GetRect(), wxRect(0, 0, area.x * 3 / 4, height));
  EXPECT_EQ(c->GetRect(), wxRect(step, step, area.x * 3 / 4, height));
  EXPECT_EQ(b->GetRect(), wxRect(2 * step, 2 * step, area.x * 3 / 4, height)) << "the active frame ends in front";
  EXPECT_EQ(Order().back(), b);
  EXPECT_EQ(minimised->GetPosition(), wxPoint(0, area.y - slot.y)) << "cascading arranges the minimised frames";

  minimised->Move(400, 10);
  wxCommandEvent arrange(wxEVT_MENU, wxID_MDI_WINDOW_ARRANGE_ICONS);
  frame->ProcessWindowEvent(arrange);
  EXPECT_EQ(minimised->GetPosition(), wxPoint(0, area.y - slot.y));
  EXPECT_EQ(a->GetRect().GetPosition(), wxPoint(0, 0)) << "frames that are not minimised stay";
}

// Window commands that move and size a frame follow the mouse until the button is released.
TEST_F(Mdi, MoveAndSizeCommandsTrackTheMouse) {
  test::InputLock lock;
  SolidChild* a = Child("a", *wxRED, {40, 40, 200, 150});
  a->SetMinSize(wxSize(120, 80));
  auto drag = [&](int command, const wxPoint& from, const wxPoint& by, const wxRect& expected) {
    a->track_command = command;
    return test::DragWithMouse(
        frame, a, a, from, by, [&] { return a->IsTracking(); }, [&] { return a->GetRect() == expected; });
  };
  EXPECT_TRUE(drag(SC_MOVE | HTCAPTION, {20, 20}, {40, 30}, wxRect(80, 70, 200, 150)));
  EXPECT_TRUE(drag(SC_SIZE + WMSZ_BOTTOMRIGHT, {190, 140}, {50, -100}, wxRect(80, 70, 250, 80)))
      << "the height stops at the minimum size";
  EXPECT_FALSE(a->IsTracking());
  EXPECT_FALSE(a->HasCapture());
}

// From the window menu the button is up: the pointer jumps onto the frame, the frame
// follows it, and the next click ends the move or size.
TEST_F(Mdi, MoveAndSizeWithTheButtonUpFollowThePointerUntilAClick) {
  test::InputLock lock;
  SolidChild* a = Child("a", *wxRED, {40, 40, 200, 150});
  wxUIActionSimulator user;
  auto follow = [&](int command, const wxPoint& grip, const wxPoint& by, const wxRect& expected) {
    for (int attempt = 0; attempt < 5; ++attempt) {
      const wxRect before = a->GetRect();
      frame->Raise();
      RunEventLoopFor(30);
      if (!a->SystemCommand(command)) return false;
      EXPECT_TRUE(a->IsTracking());
      const wxPoint start = a->ClientToScreen(grip);
      EXPECT_EQ(wxGetMousePosition(), start) << "the pointer holds the frame";
      for (int i = 1; i <= 4; ++i) {
        user.MouseMove(start + wxPoint(by.x * i / 4, by.y * i / 4));
        RunEventLoopFor(30);
      }
      RunEventLoopUntil([&] { return a->GetRect() == expected; }, 500);
      user.MouseClick();
      RunEventLoopUntil([&] { return !a->IsTracking(); }, 500);
      if (!a->IsTracking() && a->GetRect() == expected) return true;
      if (a->IsTracking()) a->ProcessWindowEvent(*std::make_unique<wxMouseCaptureLostEvent>(a->GetId()));
      a->SetSize(before);
    }
    return false;
  };
  EXPECT_TRUE(follow(SC_MOVE | HTCAPTION, {100, 12}, {30, 20}, wxRect(70, 60, 200, 150)));
  EXPECT_TRUE(follow(SC_SIZE, {199, 149}, {40, -30}, wxRect(70, 60, 240, 120))) << "Size takes the corner";
  EXPECT_FALSE(a->HasCapture());
}

TEST_F(Mdi, WindowCommandsMinimiseMaximiseRestoreAndClose) {
  SolidChild* a = Child("a", *wxRED, {40, 40, 200, 150});
  wxWeakRef<SolidChild> alive(a);
  EXPECT_TRUE(a->SystemCommand(SC_MAXIMIZE));
  EXPECT_TRUE(a->IsMaximized());
  EXPECT_FALSE(a->SystemCommand(SC_MOVE | HTCAPTION)) << "a maximised frame does not move";
  EXPECT_TRUE(a->SystemCommand(SC_RESTORE));
  EXPECT_EQ(a->GetRect(), wxRect(40, 40, 200, 150));
  EXPECT_TRUE(a->SystemCommand(SC_MINIMIZE));
  EXPECT_TRUE(a->IsIconized());
  EXPECT_TRUE(a->SystemCommand(SC_RESTORE));
  EXPECT_FALSE(a->SystemCommand(0xF180));
  EXPECT_TRUE(a->SystemCommand(SC_CLOSE));
  RunEventLoopUntil([&] { return !alive; });
  EXPECT_FALSE(alive);
}

TEST_F(Mdi, TitleAndIconBelongToTheFrame) {
  SolidChild* a = Child("first", *wxRED, {0, 0, 100, 100});
  EXPECT_EQ(a->GetTitle(), "first");
  a->SetTitle("second");
  EXPECT_EQ(a->GetLabel(), "second");
  EXPECT_FALSE(a->GetIcon().IsOk());
  EXPECT_EQ(a->GetMDIParent(), frame);
  EXPECT_EQ(a->GetParent(), client);
}

TEST_F(Mdi, FramesWithoutPositionCascadeFromTheTopLeft) {
  auto* a = new MdiChildFrame(frame, wxID_ANY, "a");
  auto* b = new MdiChildFrame(frame, wxID_ANY, "b");
  const wxSize area = client->GetClientSize();
  const int step = GetCaptionButtonSize(client).y + 2;
  EXPECT_EQ(a->GetRect(), wxRect(0, 0, area.x * 3 / 4, area.y * 3 / 4));
  EXPECT_EQ(b->GetPosition(), wxPoint(step, step));
  EXPECT_TRUE(b->IsActive());
}

// A new window that its creator hides while it builds the view hands the activation back
// to the older one meanwhile; shown, it comes over the older window and is the active one.
TEST_F(Mdi, ANewWindowShownInFrontCoversTheOlderOneAndIsActive) {
  SolidChild* old = Child("old", *wxRED, {20, 20, 300, 200});
  old->Activate();
  auto* fresh = Child("new", *wxBLUE, {60, 60, 300, 200});
  fresh->Hide();
  EXPECT_TRUE(old->IsActive());
  fresh->ShowInFront();
  EXPECT_TRUE(fresh->IsActive());
  EXPECT_EQ(Order().back(), fresh);
  EXPECT_TRUE(Shows({150, 120}, *wxBLUE));
}

// The window menu's Restore brings a frame below others to the front and activates it.
TEST_F(Mdi, RestoreBringsTheFrameToTheFrontAndActivatesIt) {
  SolidChild* a = Child("a", *wxRED, {20, 20, 300, 200});
  SolidChild* b = Child("b", *wxBLUE, {60, 60, 300, 200});
  a->Iconize();
  b->Activate();
  ASSERT_TRUE(a->IsIconized());
  EXPECT_TRUE(a->SystemCommand(SC_RESTORE));
  EXPECT_FALSE(a->IsIconized());
  EXPECT_TRUE(a->IsActive());
  EXPECT_EQ(Order().back(), a);
  EXPECT_TRUE(Shows({100, 100}, *wxRED));
}

// A minimised frame is drawn above every other frame, so a frame over the grid along the
// bottom edge never hides it; the grid follows the bottom edge when the area changes.
TEST_F(Mdi, MinimisedFramesStayInSightAboveTheOthersAndFollowTheBottomEdge) {
  SolidChild* strip = Child("strip", *wxGREEN, {20, 20, 200, 150});
  strip->Iconize();
  SolidChild* cover = Child("cover", *wxBLUE, {0, 0, 2000, 2000});
  cover->Activate();
  EXPECT_EQ(Order().back(), cover);
  EXPECT_EQ(client->GetDrawOrder().back(), strip);
  const wxRect parked = strip->GetRect();
  EXPECT_TRUE(Shows(parked.GetPosition() + wxPoint(parked.width / 2, parked.height / 2), *wxGREEN));
  const wxSize area = client->GetClientSize();
  frame->SetClientSize(frame->GetClientSize() - wxSize(0, 100));
  EXPECT_TRUE(RunEventLoopUntil([&] { return client->GetClientSize().y < area.y; }));
  EXPECT_EQ(strip->GetRect().GetBottom(), client->GetClientSize().y - 1) << "on the new bottom edge";
  EXPECT_EQ(strip->GetPosition().x, parked.x);
}

// A frame the shrinking area would leave outside keeps its caption inside.
TEST_F(Mdi, ShrinkingTheAreaKeepsEveryCaptionReachable) {
  SolidChild* a = Child("a", *wxRED, {400, 300, 200, 150});
  const wxSize before = client->GetClientSize();
  frame->SetClientSize(wxSize(300, 200));
  EXPECT_TRUE(RunEventLoopUntil([&] { return client->GetClientSize().x < before.x; }));
  const wxSize area = client->GetClientSize();
  const wxRect r = a->GetRect();
  EXPECT_GE(r.y, 0);
  EXPECT_LE(r.y, area.y - client->FromDIP(32));
  EXPECT_LE(r.x, area.x - client->FromDIP(32));
  EXPECT_EQ(r.GetSize(), wxSize(200, 150)) << "moved, not sized";
}

}  // namespace
}  // namespace kordal::app
