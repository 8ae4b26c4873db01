// The modern MDI child frame on a real display: collapsing to a caption strip and the
// collapse grid, maximising, size hints and limits, the frame's hit test and window menu,
// and the caption buttons under real mouse input.
#include <gtest/gtest.h>
#include <wx/dcclient.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <map>

#include "app/mdi/display_services.h"
#include "app/mdi/frame_metrics.h"
#include "app/gui/gui_support.h"
#include "app/mdi/modern_mdi_child_frame.h"
#include "app/mdi/modern_mdi_parent_frame.h"
#include "app/gui/child_frame_fixture.h"
#include "tests/support/build_paths.h"

namespace kordal::app {
namespace {

using namespace test_frames;

TEST_F(ModernChild, CreatesItsCaptionBarButtonsAndLayout) {
  Frame* a = Child("Diagram 1", {20, 20, 300, 200});
  auto* view = new wxPanel(a, wxID_ANY);
  RunEventLoopUntil([&] { return view->GetPosition() == wxPoint(1, 25); });
  EXPECT_EQ(a->GetCaptionHeight(), a->FromDIP(24));
  ASSERT_NE(a->GetCaptionBar(), nullptr);
  EXPECT_EQ(a->GetCaptionBar()->GetRect(), wxRect(1, 1, 298, 24));
  EXPECT_EQ(a->GetCaptionInset(), 25);
  EXPECT_EQ(view->GetRect(), wxRect(1, 25, 298, 174)) << "a view made after the frame is placed at idle";
  for (int kind : {kMinimizeButton, kMaximizeButton, kCloseButton}) {
    ASSERT_NE(a->GetCaptionButton(kind), nullptr);
    EXPECT_EQ(a->GetCaptionButton(kind)->GetSize(), wxSize(36, 24));
  }
  EXPECT_EQ(a->GetCaptionButton(kCloseButton)->GetPosition(), wxPoint(298 - 36, 0));
  EXPECT_EQ(GlyphOfLabel(a->GetCaptionButton(kMinimizeButton)->GetLabel()), kMinimizeGlyph);
  EXPECT_EQ(GlyphOfLabel(a->GetCaptionButton(kMaximizeButton)->GetLabel()), kMaximizeGlyph);
  EXPECT_EQ(GlyphOfLabel(a->GetCaptionButton(kCloseButton)->GetLabel()), kCloseGlyph);
  EXPECT_EQ(a->GetTitleText()->GetLabelText(), "Diagram 1");
  EXPECT_FALSE(a->IsCollapsed());
  EXPECT_FALSE(a->IsFrameMaximized());
}

TEST_F(ModernChild, MinimisingByMenuButtonOrIconizeEndsCollapsedInTheBottomLeftSlot) {
  MenuSpy menu;
  menu.Install();
  menu.choose = SC_MINIMIZE;
  auto check = [&](Frame* f, const char* how) {
    EXPECT_TRUE(f->IsCollapsed()) << how;
    EXPECT_FALSE(f->IsIconized()) << how;
    EXPECT_EQ(f->GetRect(), wxRect(SlotPosition(0, f), Slot(f))) << how;
    EXPECT_EQ(GlyphOfLabel(f->GetCaptionButton(kMinimizeButton)->GetLabel()), kRestoreGlyph) << how;
  };
  // Each way on its own frame, the frame before closed so that slot 0 is free.
  Frame* by_menu = Child("menu", {30, 30, 300, 200});
  EXPECT_TRUE(ShowFrameSystemMenu(by_menu, by_menu->ClientToScreen(wxPoint(10, 10))));
  EXPECT_FALSE(by_menu->IsCollapsed()) << "carried out once the menu has gone";
  EXPECT_TRUE(RunEventLoopUntil([&] { return by_menu->IsCollapsed(); }));
  check(by_menu, "window menu");
  by_menu->Close(true);

  Frame* by_button = Child("button", {30, 30, 300, 200});
  wxWindow* button = by_button->GetCaptionButton(kMinimizeButton);
  EXPECT_TRUE(Click(button, Centre(button), [&] { return by_button->IsCollapsed(); }));
  check(by_button, "button");
  by_button->Close(true);

  Frame* by_iconize = Child("iconize", {30, 30, 300, 200});
  int iconize_events = 0;
  by_iconize->Bind(wxEVT_ICONIZE, [&](wxIconizeEvent& e) {
    ++iconize_events;
    e.Skip();
  });
  by_iconize->Iconize(true);
  check(by_iconize, "Iconize(true)");
  EXPECT_GE(iconize_events, 1);

  // The restore glyph expands it again, back where it was.
  wxWindow* restore = by_iconize->GetCaptionButton(kMinimizeButton);
  EXPECT_TRUE(Click(restore, Centre(restore), [&] { return !by_iconize->IsCollapsed(); }));
  EXPECT_EQ(by_iconize->GetRect(), wxRect(30, 30, 300, 200));
  EXPECT_TRUE(by_iconize->IsActive());
}

TEST_F(ModernChild, ThreeCollapsedFramesIn400DipSitTwoPerRow) {
  parent->SetClientSize(parent->FromDIP(400), 360);
  ASSERT_TRUE(RunEventLoopUntil([&] { return client->GetClientSize().x == parent->FromDIP(400); }));
  const int ch = client->GetClientSize().y;
  Frame* a = Child("a", {10, 10, 200, 150});
  Frame* b = Child("b", {20, 20, 200, 150});
  Frame* c = Child("c", {30, 30, 200, 150});
  for (Frame* f : {a, b, c}) f->SystemCommand(SC_MINIMIZE);
  const wxSize slot = Slot(a);
  EXPECT_EQ(a->GetPosition(), wxPoint(0, ch - slot.y));
  EXPECT_EQ(b->GetPosition(), wxPoint(slot.x, ch - slot.y));
  EXPECT_EQ(c->GetPosition(), wxPoint(0, ch - 2 * slot.y));
}

TEST_F(ModernChild, ADraggedCollapsedFrameHoldsTheSlotItsPositionMapsTo) {
  Frame* a = Child("a", {10, 10, 200, 150});
  Frame* b = Child("b", {20, 20, 200, 150});
  Frame* c = Child("c", {30, 30, 200, 150});
  a->CollapseToCaption();
  ASSERT_EQ(a->GetPosition(), SlotPosition(0, a));
  a->Move(SlotPosition(1, a) + wxPoint(7, 3));  // dragged into slot 1
  b->CollapseToCaption();
  EXPECT_EQ(b->GetPosition(), SlotPosition(0, b));
  c->CollapseToCaption();
  EXPECT_EQ(c->GetPosition(), SlotPosition(2, c)) << "0 and 1 are taken";
  // Below the bottom row a frame takes no slot, so its natural one is free again.
  c->ExpandFromCaption();
  a->Move(0, client->GetClientSize().y + 40);
  c->CollapseToCaption();
  EXPECT_EQ(c->GetPosition(), SlotPosition(1, c));
  // Far away it does not make the grid grow: the lowest free slot is found all the same.
  a->Move(0, -1000000);
  a->ExpandFromCaption();
  a->CollapseToCaption();
  EXPECT_EQ(a->GetPosition(), SlotPosition(2, a));
}

TEST_F(ModernChild, AMaximisedFrameCollapsedAndExpandedIsNormalAtTheMaximisedRectangle) {
  Frame* a = Child("a", {30, 40, 250, 180});
  a->Maximize();
  ASSERT_TRUE(a->IsFrameMaximized());
  const wxRect maximised(wxPoint(0, 0), client->GetClientSize());
  EXPECT_EQ(a->GetRect(), maximised);
  EXPECT_TRUE(a->GetCaptionBar()->IsShown()) << "the caption stays on a maximised frame";
  EXPECT_EQ(a->GetCaptionBar()->GetRect(), wxRect(0, 0, maximised.width, a->GetCaptionHeight()));
  EXPECT_EQ(a->GetCaptionInset(), a->GetCaptionHeight()) << "no outline above the content";
  EXPECT_EQ(GlyphOfLabel(a->GetCaptionButton(kMaximizeButton)->GetLabel()), kRestoreGlyph);
  EXPECT_TRUE(a->SystemCommand(SC_MINIMIZE));
  EXPECT_TRUE(a->IsCollapsed());
  EXPECT_FALSE(a->IsFrameMaximized());
  EXPECT_FALSE(a->IsMaximized());
  EXPECT_TRUE(a->SystemCommand(SC_RESTORE));
  EXPECT_FALSE(a->IsCollapsed());
  EXPECT_FALSE(a->IsMaximized());
  EXPECT_EQ(a->GetRect(), maximised);
  EXPECT_EQ(GlyphOfLabel(a->GetCaptionButton(kMaximizeButton)->GetLabel()), kMaximizeGlyph);
  // SC_RESTORE on a frame that is not collapsed is the base's: nothing to restore here.
  EXPECT_TRUE(a->SystemCommand(SC_RESTORE));
  EXPECT_EQ(a->GetRect(), maximised);
}

TEST_F(ModernChild, SizeHintsComeBackExactly) {
  struct Case {
    wxSize min, max;
  };
  const Case cases[] = {
      {wxDefaultSize, wxDefaultSize},
      {wxSize(150, 100), wxSize(500, 400)},
      {wxSize(150, -1), wxSize(-1, 400)},
  };
  for (const Case& c : cases) {
    Frame* f = Child("hints", {30, 30, 300, 200});
    f->SetSizeHints(c.min, c.max);
    f->CollapseToCaption();
    EXPECT_EQ(f->GetMinSize(), wxSize(1, 1));
    EXPECT_EQ(f->GetMaxSize(), c.max) << "an owner's maximum stays while collapsed";
    f->ExpandFromCaption();
    EXPECT_EQ(f->GetMinSize(), c.min);
    EXPECT_EQ(f->GetMaxSize(), c.max);
    f->Close(true);
  }
}

TEST_F(ModernChild, ACollapsedFrameKeepsItsHeightUnlessSizedTaller) {
  Frame* a = Child("a", {30, 40, 250, 180});
  a->SetMinSize(wxSize(200, 120));
  a->CollapseToCaption();
  const wxRect strip = a->GetRect();
  const int limit = Slot(a).y;
  a->SetSize(strip.x, strip.y, 180, 10);
  EXPECT_TRUE(a->IsCollapsed());
  EXPECT_EQ(a->GetSize(), wxSize(180, limit));
  a->SetSize(strip.x, strip.y, 180, limit);
  EXPECT_TRUE(a->IsCollapsed());
  a->SetSize(strip.x + 5, strip.y - 100, 260, 150);
  EXPECT_FALSE(a->IsCollapsed());
  EXPECT_EQ(a->GetRect(), wxRect(strip.x + 5, strip.y - 100, 260, 150)) << "not moved back";
  EXPECT_EQ(a->GetMinSize(), wxSize(200, 120));
  EXPECT_TRUE(RunEventLoopUntil(
      [&] { return GlyphOfLabel(a->GetCaptionButton(kMinimizeButton)->GetLabel()) == kMinimizeGlyph; }));
}

TEST_F(ModernChild, DragLimitsFollowTheState) {
  Frame* a = Child("a", {30, 40, 250, 180});
  EXPECT_EQ(a->GetMinSize(), wxDefaultSize) << "the creation size is no minimum";
  wxSize min, max;
  a->GetTrackSizeLimits(min, max);
  EXPECT_EQ(min, wxSize(a->FromDIP(120) + 2, a->FromDIP(40) + a->GetCaptionHeight() + 2));
  EXPECT_EQ(max, client->GetClientSize());
  a->SetMinSize(wxSize(300, 50));
  a->GetTrackSizeLimits(min, max);
  EXPECT_EQ(min.x, 300);
  a->CollapseToCaption();
  a->GetTrackSizeLimits(min, max);
  EXPECT_EQ(min, wxSize(1, Slot(a).y));
}

TEST_F(ModernChild, HitTestPerState) {
  Frame* a = Child("a", {30, 40, 300, 200});
  const wxPoint bar = a->GetCaptionBar()->GetPosition();
  auto centre_of = [&](int kind) {
    const wxWindow* b = a->GetCaptionButton(kind);
    return bar + b->GetPosition() + wxPoint(b->GetSize().x / 2, b->GetSize().y / 2);
  };
  const int band = a->FromDIP(5);
  EXPECT_EQ(a->NonClientHitTest(wxPoint(100, band - 1)), HTTOP) << "the band before the caption";
  EXPECT_EQ(a->NonClientHitTest(wxPoint(100, band)), HTCAPTION);
  EXPECT_EQ(a->NonClientHitTest(wxPoint(299, 199)), HTBOTTOMRIGHT);
  EXPECT_EQ(a->NonClientHitTest(centre_of(kMaximizeButton)), HTMAXBUTTON);
  EXPECT_EQ(a->NonClientHitTest(centre_of(kMinimizeButton)), HTCLIENT);
  EXPECT_EQ(a->NonClientHitTest(centre_of(kCloseButton)), HTCLIENT);
  EXPECT_TRUE(a->IsOverCaptionButton(centre_of(kCloseButton)));
  EXPECT_FALSE(a->IsOverCaptionButton(wxPoint(100, 10)));
  EXPECT_EQ(a->NonClientHitTest(wxPoint(150, 100)), HTCLIENT);

  a->Maximize();
  const wxSize full = a->GetClientSize();
  EXPECT_EQ(a->NonClientHitTest(wxPoint(100, 1)), HTCAPTION) << "no edges while maximised";
  EXPECT_EQ(a->NonClientHitTest(wxPoint(full.x - 1, full.y - 1)), HTCLIENT);
  a->Restore();
  a->CollapseToCaption();
  EXPECT_EQ(a->NonClientHitTest(wxPoint(0, 10)), HTCAPTION) << "no edges while collapsed";
  EXPECT_EQ(a->NonClientHitTest(wxPoint(80, a->GetClientSize().y - 1)), HTCLIENT);
}

TEST_F(ModernChild, WindowMenuEnablesWhatTheStateAllowsAndCarriesOutTheChoice) {
  MenuSpy menu;
  menu.Install();
  Frame* a = Child("a", {30, 40, 300, 200});
  EXPECT_FALSE(ShowFrameSystemMenu(a, wxPoint(100, 100))) << "nothing chosen";
  EXPECT_TRUE(menu.OnlyEnabled({SC_MOVE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE}));
  EXPECT_TRUE(menu.enabled.at(SC_CLOSE));
  EXPECT_EQ(menu.at, a->ScreenToClient(wxPoint(100, 100)));

  menu.choose = SC_MAXIMIZE;
  EXPECT_TRUE(ShowFrameSystemMenu(a, wxPoint(100, 100)));
  EXPECT_TRUE(RunEventLoopUntil([&] { return a->IsFrameMaximized(); }));
  menu.choose = wxID_NONE;
  ShowFrameSystemMenu(a, wxPoint(100, 100));
  EXPECT_TRUE(menu.OnlyEnabled({SC_RESTORE, SC_MINIMIZE}));

  a->CollapseToCaption();
  ShowFrameSystemMenu(a, wxPoint(100, 100));
  EXPECT_TRUE(menu.OnlyEnabled({SC_RESTORE, SC_MOVE}));
  // A disabled item cannot be chosen.
  menu.choose = SC_SIZE;
  EXPECT_FALSE(ShowFrameSystemMenu(a, wxPoint(100, 100)));

  menu.choose = SC_CLOSE;
  wxWeakRef<Frame> alive(a);
  EXPECT_TRUE(ShowFrameSystemMenu(a, wxPoint(100, 100)));
  EXPECT_TRUE(RunEventLoopUntil([&] { return !alive; }));
  EXPECT_FALSE(ShowFrameSystemMenu(nullptr, wxPoint(0, 0)));
}

TEST_F(ModernChild, AltSpaceOpensTheWindowMenuBelowTheCaption) {
  MenuSpy menu;
  menu.Install();
  Frame* a = Child("a", {30, 40, 300, 200});
  auto* text = new wxTextCtrl(a, wxID_ANY, "x");
  RunEventLoopFor(50);
  text->SetFocus();
  wxUIActionSimulator user;
  for (int attempt = 0; attempt < 5 && menu.shown == 0; ++attempt) {
    parent->Raise();
    text->SetFocus();
    RunEventLoopFor(50);
    user.Char(' ', wxMOD_ALT);
    RunEventLoopUntil([&] { return menu.shown > 0; }, 1000);
  }
  ASSERT_GT(menu.shown, 0);
  EXPECT_EQ(menu.at, wxPoint(a->FromDIP(8), a->GetCaptionHeight() - a->FromDIP(2)));
}

// Press on a button, drag off and let go: nothing. Drag back on before letting go: one click.
TEST_F(ModernChild, AButtonClicksOnlyWhenReleasedOverIt) {
  Frame* a = Child("a", {30, 40, 300, 200});
  wxModernCaptionButton* button = a->GetCaptionButton(kMaximizeButton);
  int clicks = 0;
  button->Bind(wxEVT_BUTTON, [&](wxCommandEvent& e) {
    ++clicks;
    e.Skip();
  });
  wxUIActionSimulator user;
  auto press_drag_release = [&](bool come_back) {
    for (int attempt = 0; attempt < 5; ++attempt) {
      parent->Raise();
      RunEventLoopFor(30);
      const wxPoint on = button->ClientToScreen(Centre(button));
      user.MouseMove(on);
      RunEventLoopFor(30);
      user.MouseDown();
      if (!RunEventLoopUntil([&] { return button->IsPressed(); }, 500)) {
        user.MouseUp();
        continue;
      }
      user.MouseMove(on + wxPoint(0, 80));
      if (!RunEventLoopUntil([&] { return !button->IsPressed(); }, 500)) return false;
      EXPECT_TRUE(button->HasCapture()) << "leaving keeps the capture";
      if (come_back) {
        user.MouseMove(on + wxPoint(3, 0));
        if (!RunEventLoopUntil([&] { return button->IsPressed(); }, 500)) return false;
      }
      user.MouseUp();
      RunEventLoopFor(100);
      return true;
    }
    return false;
  };
  ASSERT_TRUE(press_drag_release(false));
  EXPECT_EQ(clicks, 0);
  EXPECT_FALSE(a->IsFrameMaximized());
  EXPECT_FALSE(button->HasCapture());
  ASSERT_TRUE(press_drag_release(true));
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(a->IsFrameMaximized());
}

TEST_F(ModernChild, ADisabledButtonTakesNoPressAndShowsTheCaptionColour) {
  SetAppThemeReader([]() -> std::optional<std::uint32_t> { return 0u; });  // dark
  Frame* a = Child("a", {30, 40, 300, 200});
  wxModernCaptionButton* close = a->GetCaptionButton(kCloseButton);
  close->Disable();
  wxWeakRef<Frame> alive(a);
  wxUIActionSimulator user;
  parent->Raise();
  RunEventLoopFor(30);
  user.MouseMove(close->ClientToScreen(Centre(close)));
  RunEventLoopFor(30);
  user.MouseDown();
  RunEventLoopFor(200);
  EXPECT_FALSE(close->IsPressed());
  EXPECT_FALSE(close->HasCapture());
  user.MouseUp();
  RunEventLoopFor(200);
  EXPECT_TRUE(alive);
  user.MouseMove(parent->ClientToScreen(wxPoint(600, 400)));
  // Both levels at 0: the fill is the caption colour itself, the glyph the disabled grey.
  const wxColour caption(32, 32, 32);
  const wxColour grey(118, 118, 118);
  EXPECT_TRUE(RunEventLoopUntil([&] {
    parent->Raise();  // in case another test program's window came up in between
    return PixelAt(close, wxPoint(2, 2)) == Css(caption) && PixelAt(close, GlyphCentre(close)) == Css(grey);
  })) << PixelAt(close, wxPoint(2, 2))
      << " " << PixelAt(close, GlyphCentre(close));
}

// Real hover and press on the close button of a dark caption: red fills, white glyph, and
// the fades end with the timer stopped.
TEST_F(ModernChild, CloseButtonOnADarkCaptionFadesToRed) {
  SetAppThemeReader([]() -> std::optional<std::uint32_t> { return 0u; });
  Frame* a = Child("a", {30, 40, 300, 200});
  wxModernCaptionButton* close = a->GetCaptionButton(kCloseButton);
  int ticks = 0;
  close->Bind(wxEVT_TIMER, [&](wxTimerEvent& e) {
    ++ticks;
    e.Skip();
  });
  wxWeakRef<Frame> alive(a);
  wxUIActionSimulator user;
  bool hovered = false;
  for (int attempt = 0; attempt < 5 && !hovered; ++attempt) {
    parent->Raise();
    user.MouseMove(parent->ClientToScreen(wxPoint(600, 400)));
    RunEventLoopUntil([&] { return close->GetHoverLevel() == 0 && !close->IsAnimating(); }, 1000);
    ticks = 0;
    user.MouseMove(close->ClientToScreen(Centre(close)));
    hovered = RunEventLoopUntil([&] { return close->GetHoverLevel() == 255 && !close->IsAnimating(); }, 1500);
  }
  ASSERT_TRUE(hovered);
  EXPECT_EQ(ticks, 8);
  EXPECT_TRUE(RunEventLoopUntil([&] { return PixelAt(close, wxPoint(2, 2)) == Css(wxColour(196, 43, 28)); }));
  EXPECT_TRUE(NearColour(test::WindowPixel(close, GlyphCentre(close)), *wxWHITE));

  ticks = 0;
  user.MouseDown();
  ASSERT_TRUE(RunEventLoopUntil([&] { return close->GetPressLevel() == 255 && !close->IsAnimating(); }, 1500));
  EXPECT_EQ(ticks, 5);
  EXPECT_TRUE(RunEventLoopUntil([&] { return PixelAt(close, wxPoint(2, 2)) == Css(wxColour(172, 37, 25)); }));
  // Let go elsewhere: no close.
  user.MouseMove(parent->ClientToScreen(wxPoint(600, 400)));
  RunEventLoopUntil([&] { return !close->IsPressed(); }, 500);
  user.MouseUp();
  EXPECT_TRUE(RunEventLoopUntil([&] { return close->GetHoverLevel() == 0 && !close->IsAnimating(); }, 1500));
  EXPECT_TRUE(alive);
}

TEST_F(ModernChild, TheCloseButtonClosesTheFrame) {
  Frame* a = Child("a", {30, 40, 300, 200});
  wxWeakRef<Frame> alive(a);
  wxWindow* close = a->GetCaptionButton(kCloseButton);
  EXPECT_TRUE(Click(close, Centre(close), [&] { return !alive || !a->IsShown(); }));
  EXPECT_TRUE(RunEventLoopUntil([&] { return !alive; }));
}

// The frame's own border answers the mouse like the other platform's non-client area: a
// press on the bottom edge sizes the frame, within the limits of a free frame.
TEST_F(ModernChild, ThePressOnTheBorderSizesWithinTheLimits) {
  Frame* a = Child("a", {30, 40, 300, 200});
  RunEventLoopFor(50);
  auto drag = [&](const wxPoint& from, const wxPoint& by, const std::function<bool()>& done) {
    return test::DragWithMouse(
        parent, a, a, from, by, [&] { return a->IsTracking(); }, done);
  };
  EXPECT_EQ(a->NonClientHitTest(wxPoint(150, 199)), HTBOTTOM);
  EXPECT_TRUE(drag({150, 199}, {0, 40}, [&] { return a->GetRect() == wxRect(30, 40, 300, 240); }));
  const wxSize min(a->FromDIP(120) + 2, a->FromDIP(40) + a->GetCaptionHeight() + 2);
  EXPECT_TRUE(drag({299, 239}, {-290, -230}, [&] { return a->GetRect() == wxRect(wxPoint(30, 40), min); }))
      << "stops at the smallest free frame";
  // A collapsed frame's border has no edges: a press on it beside the caption drags the strip.
  a->CollapseToCaption();
  const wxRect strip = a->GetRect();
  EXPECT_TRUE(drag({0, 10}, {60, -50}, [&] { return a->GetPosition() == strip.GetPosition() + wxPoint(60, -50); }));
  EXPECT_EQ(a->GetSize(), strip.GetSize());
  EXPECT_TRUE(a->IsCollapsed());
}

// Pictures of a normal, a collapsed and a maximised frame for people to look at, with the
// caption, outline and strip colours read back from the screen.
TEST_F(ModernChild, ScreenshotOfNormalCollapsedAndMaximisedFrames) {
  SetAppThemeReader([]() -> std::optional<std::uint32_t> { return 1u; });  // light
  wxInitAllImageHandlers();
  Frame* collapsed = Child("Collapsed frame", {300, 60, 280, 200});
  Frame* normal = Child("Normal frame", {40, 30, 320, 220});
  auto* view = new wxPanel(normal, wxID_ANY);
  view->SetBackgroundColour(wxColour(250, 250, 240));
  collapsed->CollapseToCaption();
  normal->Activate();
  const wxColour active_caption = GetCaptionBackgroundColour(normal, true);
  const wxColour inactive_caption = GetCaptionBackgroundColour(normal, false);
  const wxColour active_outline = GetFrameOutlineColour(normal, true);
  const wxColour inactive_outline = GetFrameOutlineColour(normal, false);
  parent->Raise();
  ASSERT_TRUE(RunEventLoopUntil([&] { return PixelAt(normal, wxPoint(0, 100)) == Css(active_outline); }));
  EXPECT_EQ(PixelAt(normal, wxPoint(10, 12)), Css(active_caption)) << "caption, in the empty icon area";
  EXPECT_EQ(PixelAt(normal, wxPoint(319, 100)), Css(active_outline));
  EXPECT_EQ(PixelAt(normal, wxPoint(160, 219)), Css(active_outline));
  EXPECT_EQ(PixelAt(normal, wxPoint(160, 120)), Css(wxColour(250, 250, 240))) << "the view";
  const wxSize strip = collapsed->GetSize();
  EXPECT_EQ(PixelAt(collapsed, wxPoint(10, 12)), Css(inactive_caption));
  EXPECT_EQ(PixelAt(collapsed, wxPoint(10, strip.y - 2)), Css(inactive_caption)) << "the strip under the bar";
  EXPECT_EQ(PixelAt(collapsed, wxPoint(0, strip.y / 2)), Css(inactive_outline));
  EXPECT_EQ(PixelAt(collapsed, wxPoint(strip.x / 2, strip.y - 1)), Css(inactive_outline));
  const wxImage first = test::CaptureScreen(wxRect(client->GetScreenPosition(), client->GetSize()));
  ASSERT_TRUE(first.IsOk());
  EXPECT_TRUE(
      first.SaveFile(std::string(KORDAL_BINARY_DIR) + "/app_child_frame_normal_collapsed.png", wxBITMAP_TYPE_PNG));

  normal->Maximize();
  const wxSize full = client->GetClientSize();
  ASSERT_TRUE(RunEventLoopUntil([&] {
    return PixelAt(normal, wxPoint(0, full.y / 2)) == Css(wxColour(250, 250, 240));
  })) << "no outline on a maximised frame";
  EXPECT_EQ(PixelAt(normal, wxPoint(10, 12)), Css(active_caption));
  EXPECT_EQ(PixelAt(normal, wxPoint(10, 0)), Css(active_caption)) << "the bar starts at the top";
  EXPECT_EQ(view->GetRect(), wxRect(0, normal->GetCaptionHeight(), full.x, full.y - normal->GetCaptionHeight()));
  const wxImage second = test::CaptureScreen(wxRect(client->GetScreenPosition(), client->GetSize()));
  ASSERT_TRUE(second.IsOk());
  EXPECT_TRUE(second.SaveFile(std::string(KORDAL_BINARY_DIR) + "/app_child_frame_maximised.png", wxBITMAP_TYPE_PNG));
}

}  // namespace
}  // namespace kordal::app
