// The child frame's caption bar on a real display: title, tooltip and icon, its upkeep at
// idle time and after a DPI change, the content below it, and what the mouse does on
// caption, title and content under real input.
#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include "app/gui/child_frame_fixture.h"
#include "tests/support/build_paths.h"

namespace kordal::app {
namespace {

using namespace test_frames;

class Caption : public ModernChild {};

wxIcon SolidIcon(const wxColour& colour, int size = 32) {
  wxBitmap bitmap(size, size, 24);
  {
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(colour));
    dc.Clear();
  }
  wxIcon icon;
  icon.CopyFromBitmap(bitmap);
  return icon;
}

// A frame whose content child is there at the first layout, so that it carries the
// content mouse handlers: the frame is made empty and sized after the child exists.
// `clicks`, when given, counts the presses that reach the child past the frame's handlers.
Frame* FrameWithBoundContent(wxWin11ModernMDIParentFrame* parent, const wxRect& rect, wxWindow*& content,
                             int* clicks = nullptr) {
  auto* frame = new Frame(parent, wxID_ANY, "bound", rect.GetPosition(), wxSize(0, 0));
  content = new wxPanel(frame, wxID_ANY);
  content->SetBackgroundColour(wxColour(250, 250, 240));
  // Handlers bound later run first: this one, bound before the frame's, runs after them.
  if (clicks)
    content->Bind(wxEVT_LEFT_DOWN, [clicks](wxMouseEvent& e) {
      ++*clicks;
      e.Skip();
    });
  frame->SetSize(rect);
  RunEventLoopUntil([&] { return content->GetRect() == wxRect(1, 25, rect.width - 2, rect.height - 26); });
  return frame;
}

TEST_F(Caption, ALongTitleEndsInAnEllipsisWithTheFullTitleAsItsTooltip) {
  const wxString long_title = "A diagram title far too long to fit on the caption of a frame this narrow";
  Frame* a = Child(long_title, {20, 20, 260, 160});
  wxStaticText* title = a->GetTitleText();
  RunEventLoopFor(50);
  EXPECT_EQ(title->GetLabelText(), long_title);
  EXPECT_GT(title->GetTextExtent(long_title).x, title->GetSize().x);
  EXPECT_LE(title->GetRect().GetRight() + a->FromDIP(4), a->GetCaptionButton(kMinimizeButton)->GetPosition().x)
      << "the title stops before the buttons";
  EXPECT_EQ(title->GetToolTipText(), long_title);

  // SetTitle shows at the next idle event, the tooltip with it.
  a->SetTitle("Short");
  EXPECT_EQ(title->GetLabelText(), long_title);
  EXPECT_TRUE(RunEventLoopUntil([&] { return title->GetLabelText() == "Short"; }));
  EXPECT_EQ(title->GetToolTipText(), "");
  a->SetTitle("A & B");  // no mnemonic made of the ampersand
  EXPECT_TRUE(RunEventLoopUntil([&] { return title->GetLabelText() == "A & B"; }));
}

TEST_F(Caption, WithoutAnIconNoneIsDrawnAndTheTitleStartsAfterTheIconArea) {
  Frame* a = Child("No icon", {20, 20, 300, 160});
  RunEventLoopFor(100);
  EXPECT_EQ(a->GetTitleText()->GetPosition().x, a->FromDIP(22));
  EXPECT_FALSE(a->GetCaptionIcon().IsOk());
  parent->Raise();
  const wxColour caption = a->GetCaptionBar()->GetBackgroundColour();
  EXPECT_TRUE(RunEventLoopUntil([&] { return PixelAt(a->GetCaptionBar(), wxPoint(12, 12)) == Css(caption); }));
}

TEST_F(Caption, TheIconIsCachedDroppedWhenRemovedAndRedrawnWhenSet) {
  Frame* a = Child("Icon", {20, 20, 300, 160});
  wxPanel* bar = a->GetCaptionBar();
  a->SetIcon(SolidIcon(*wxRED));
  const int s = a->FromDIP(16);
  const wxPoint inside_icon(a->FromDIP(4) + s / 2, bar->GetClientSize().y / 2);
  parent->Raise();
  ASSERT_TRUE(RunEventLoopUntil([&] { return a->GetCaptionIcon().IsOk(); }));
  EXPECT_EQ(a->GetCaptionIcon().GetDIPSize(), wxSize(s, s)) << "scaled from the 32 pixel icon";
  EXPECT_TRUE(RunEventLoopUntil([&] { return PixelAt(bar, inside_icon) == Css(*wxRED); }));
  EXPECT_EQ(PixelAt(bar, wxPoint(a->FromDIP(4) - 1, inside_icon.y)), Css(bar->GetBackgroundColour()));

  a->SetIcons(wxIconBundle());
  EXPECT_TRUE(RunEventLoopUntil([&] { return !a->GetCaptionIcon().IsOk(); })) << "dropped at idle";
  EXPECT_TRUE(RunEventLoopUntil([&] { return PixelAt(bar, inside_icon) == Css(bar->GetBackgroundColour()); }));

  a->SetIcon(SolidIcon(*wxBLUE, 16));
  EXPECT_TRUE(RunEventLoopUntil([&] { return PixelAt(bar, inside_icon) == Css(*wxBLUE); }));
  // Another icon in place of a cached one is drawn too, from a new cache.
  const wxBitmap blue = a->GetCaptionIcon();
  a->SetIcon(SolidIcon(*wxGREEN, 48));
  EXPECT_TRUE(RunEventLoopUntil([&] { return PixelAt(bar, inside_icon) == Css(*wxGREEN); }));
  EXPECT_FALSE(a->GetCaptionIcon().IsSameAs(blue));
}

TEST_F(Caption, ADpiChangeAppliesTheMetricsAgainAndMakesANewIcon) {
  Frame* a = Child("Dpi", {20, 20, 300, 160});
  a->SetIcon(SolidIcon(*wxRED));
  ASSERT_TRUE(RunEventLoopUntil([&] { return a->GetCaptionIcon().IsOk(); }));
  const wxBitmap before = a->GetCaptionIcon();
  wxDPIChangedEvent changed(wxSize(96, 96), wxSize(144, 144));
  changed.SetEventObject(a);
  a->ProcessWindowEvent(changed);
  EXPECT_EQ(a->GetCaptionHeight(), a->FromDIP(24));
  for (int kind : {kMinimizeButton, kMaximizeButton, kCloseButton})
    EXPECT_EQ(a->GetCaptionButton(kind)->GetSize(), a->FromDIP(wxSize(36, 24)));
  EXPECT_EQ(a->GetCaptionBar()->GetSize().y, a->FromDIP(24));
  ASSERT_TRUE(RunEventLoopUntil([&] { return a->GetCaptionIcon().IsOk(); }));
  EXPECT_FALSE(a->GetCaptionIcon().IsSameAs(before)) << "a new cache";
  EXPECT_EQ(a->GetCaptionIcon().GetDIPSize(), a->FromDIP(wxSize(16, 16)));
}

TEST_F(Caption, CollapsingHidesTheContentAndTakesTheFocusToTheCaption) {
  Frame* a = Child("Focus", {20, 20, 300, 160});
  auto* text = new wxTextCtrl(a, wxID_ANY, "x");
  auto* other = new wxPanel(a, wxID_ANY);
  RunEventLoopUntil([&] { return text->GetPosition() == wxPoint(1, 25); });
  text->SetFocus();
  ASSERT_TRUE(RunEventLoopUntil([&] { return wxWindow::FindFocus() == text; }));
  a->CollapseToCaption();
  EXPECT_FALSE(text->IsShown());
  EXPECT_FALSE(other->IsShown());
  EXPECT_EQ(wxWindow::FindFocus(), a->GetCaptionBar());
  a->ExpandFromCaption();
  EXPECT_TRUE(text->IsShown());
  EXPECT_TRUE(other->IsShown());
  const int top = a->GetCaptionHeight() + 1;
  EXPECT_EQ(text->GetRect(), wxRect(1, top, 298, 160 - top - 1));
  EXPECT_EQ(other->GetPosition(), wxPoint(1, top));
}

TEST_F(Caption, OnlyChildrenAtTheFirstLayoutGetTheContentHandlers) {
  wxWindow* bound = nullptr;
  Frame* a = FrameWithBoundContent(parent, {20, 20, 300, 160}, bound);
  auto* later = new wxPanel(a, wxID_ANY);
  RunEventLoopUntil([&] { return later->GetPosition() == wxPoint(1, 25); });
  EXPECT_EQ(later->GetRect(), bound->GetRect()) << "placed like the others";
  auto* frame = static_cast<wxWin11ModernMDIChildFrame*>(a);
  EXPECT_FALSE(later->Unbind(wxEVT_LEFT_DOWN, &Frame::OnContentLeftDown, frame));
  EXPECT_TRUE(bound->Unbind(wxEVT_LEFT_DOWN, &Frame::OnContentLeftDown, frame));
  a->CollapseToCaption();
  EXPECT_FALSE(later->IsShown()) << "hidden like the others";
}

// Real presses near the edges size the frame, on the caption and on a content child that
// carries the content handlers; away from the edges the child gets the click.
TEST_F(Caption, APressNearAnEdgeSizesAndElsewhereTheContentGetsIt) {
  wxWindow* content = nullptr;
  int content_clicks = 0;
  Frame* a = FrameWithBoundContent(parent, {40, 40, 300, 200}, content, &content_clicks);
  auto tracking = [&] { return a->IsTracking(); };
  wxPanel* bar = a->GetCaptionBar();
  // The caption's top band: sizing from the top.
  EXPECT_TRUE(test::DragWithMouse(parent, a, bar, {150, 1}, {0, -20}, tracking,
                                  [&] { return a->GetRect() == wxRect(40, 20, 300, 220); }));
  // The content child's left and bottom-right bands.
  EXPECT_TRUE(test::DragWithMouse(parent, a, content, {1, 100}, {-20, 0}, tracking,
                                  [&] { return a->GetRect() == wxRect(20, 20, 320, 220); }));
  const wxSize c = content->GetClientSize();
  EXPECT_TRUE(test::DragWithMouse(parent, a, content, {c.x - 2, c.y - 2}, {30, 10}, tracking,
                                  [&] { return a->GetRect() == wxRect(20, 20, 350, 230); }));
  EXPECT_EQ(content_clicks, 0) << "an edge press is not the child's";
  // Away from the edges the click reaches the child and nothing moves.
  EXPECT_TRUE(Click(content, {100, 100}, [&] { return content_clicks > 0; }));
  EXPECT_FALSE(a->IsTracking());
  EXPECT_EQ(a->GetRect(), wxRect(20, 20, 350, 230));
  // A press on the caption away from the edges drags the frame.
  EXPECT_TRUE(test::DragWithMouse(parent, a, bar, {150, 12}, {25, 15}, tracking,
                                  [&] { return a->GetRect() == wxRect(45, 35, 350, 230); }));
  // So does one on the title.
  wxStaticText* title = a->GetTitleText();
  EXPECT_TRUE(test::DragWithMouse(parent, a, title, {5, title->GetSize().y / 2}, {-15, 10}, tracking,
                                  [&] { return a->GetRect() == wxRect(30, 45, 350, 230); }));
}

TEST_F(Caption, APressOnACollapsedCaptionActivatesAndDragsButNeverSizes) {
  Frame* a = Child("collapsed", {40, 40, 300, 200});
  Frame* b = Child("other", {200, 60, 300, 200});
  a->CollapseToCaption();
  b->Activate();
  ASSERT_FALSE(a->IsActive());
  const wxPoint strip = a->GetPosition();
  // At the top band, where a free frame would size.
  EXPECT_TRUE(test::DragWithMouse(
      parent, a, a->GetCaptionBar(), {10, 1}, {30, -40}, [&] { return a->IsTracking(); },
      [&] { return a->GetPosition() == strip + wxPoint(30, -40); }));
  EXPECT_TRUE(a->IsActive());
  EXPECT_TRUE(a->IsCollapsed());
  EXPECT_EQ(a->GetSize(), wxSize(a->FromDIP(160), a->FromDIP(28)));
}

TEST_F(Caption, ThePressInTheIconAreaOpensTheWindowMenuBelowTheIcon) {
  MenuSpy menu;
  menu.Install();
  Frame* a = Child("icon", {40, 40, 300, 200});
  a->SetIcon(SolidIcon(*wxRED));
  wxPanel* bar = a->GetCaptionBar();
  EXPECT_TRUE(Click(bar, {10, 12}, [&] { return menu.shown > 0; }));
  EXPECT_EQ(menu.at, bar->GetPosition() + wxPoint(0, a->GetCaptionHeight()));
  EXPECT_FALSE(a->IsTracking());
  // Without an icon the same press drags (once the double-click time has passed).
  a->SetIcons(wxIconBundle());
  RunEventLoopFor(600);
  const int shown = menu.shown;
  EXPECT_TRUE(test::DragWithMouse(
      parent, a, bar, {10, 12}, {20, 20}, [&] { return a->IsTracking(); },
      [&] { return a->GetPosition() == wxPoint(60, 60); }));
  EXPECT_EQ(menu.shown, shown);
}

TEST_F(Caption, ADoubleClickInTheIconAreaCloses) {
  MenuSpy menu;  // the first click of the two opens the menu; nothing is chosen
  menu.Install();
  for (bool collapse : {false, true}) {
    Frame* a = Child("icon", {40, 40, 300, 200});
    a->SetIcon(SolidIcon(*wxRED));
    if (collapse) a->CollapseToCaption();
    wxWeakRef<Frame> alive(a);
    EXPECT_TRUE(Click(
        a->GetCaptionBar(), {10, 12}, [&] { return !alive || !a->IsShown(); }, true))
        << collapse;
    RunEventLoopUntil([&] { return !alive; });
    EXPECT_FALSE(alive) << collapse;
  }
}

TEST_F(Caption, ADoubleClickElsewhereExpandsACollapsedFrameOrMaximisesANormalOne) {
  Frame* a = Child("clicks", {40, 40, 300, 200});
  wxPanel* bar = a->GetCaptionBar();
  EXPECT_TRUE(Click(
      bar, {150, 12}, [&] { return a->IsFrameMaximized(); }, true));
  EXPECT_TRUE(Click(
      bar, {150, 12}, [&] { return !a->IsFrameMaximized(); }, true));
  EXPECT_EQ(a->GetRect(), wxRect(40, 40, 300, 200));
  a->CollapseToCaption();
  EXPECT_TRUE(Click(
      a->GetTitleText(), {5, 5}, [&] { return !a->IsCollapsed(); }, true));
  EXPECT_FALSE(a->IsFrameMaximized());
  EXPECT_EQ(a->GetRect(), wxRect(40, 40, 300, 200));
}

TEST_F(Caption, TheCursorShowsTheSizingBandOverTheContent) {
  wxWindow* content = nullptr;
  Frame* a = FrameWithBoundContent(parent, {40, 40, 300, 200}, content);
  const wxSize c = content->GetClientSize();
  struct Case {
    wxPoint at;
    SizingCursor cursor;
  };
  // Content child coordinates; the frame's band is 5 pixels from its edges, the content
  // starts 1 pixel in.
  const Case cases[] = {
      {{1, 80}, SizingCursor::kWestEast},
      {{c.x - 2, 80}, SizingCursor::kWestEast},
      {{100, c.y - 2}, SizingCursor::kNorthSouth},
      {{c.x - 2, c.y - 2}, SizingCursor::kNorthWestSouthEast},
      {{1, c.y - 2}, SizingCursor::kNorthEastSouthWest},
      {{4, 80}, SizingCursor::kNone},  // 5 from the frame's edge: outside the band
      {{100, 80}, SizingCursor::kNone},
  };
  wxUIActionSimulator user;
  for (const Case& k : cases) {
    auto shows = [&] {
      return k.cursor == SizingCursor::kNone ? !content->GetCursor().IsOk()
                                             : content->GetCursor().IsSameAs(CursorForSizing(k.cursor));
    };
    bool ok = false;
    for (int attempt = 0; attempt < 5 && !ok; ++attempt) {
      parent->Raise();
      user.MouseMove(content->ClientToScreen(wxPoint(100, 60)));
      RunEventLoopFor(30);
      user.MouseMove(content->ClientToScreen(k.at));
      ok = RunEventLoopUntil(shows, 500);
    }
    EXPECT_TRUE(ok) << k.at.x << "," << k.at.y;
  }
  // A maximised frame shows no sizing cursor.
  a->Maximize();
  RunEventLoopFor(50);
  user.MouseMove(content->ClientToScreen(wxPoint(100, 60)));
  RunEventLoopFor(30);
  user.MouseMove(content->ClientToScreen(wxPoint(1, 80)));
  RunEventLoopFor(200);
  EXPECT_FALSE(content->GetCursor().IsOk());
}

TEST_F(Caption, ARightReleaseOnCaptionOrTitleOpensTheMenuAtThePointer) {
  MenuSpy menu;
  menu.Install();
  Frame* a = Child("right", {40, 40, 300, 200});
  wxUIActionSimulator user;
  for (wxWindow* where : {static_cast<wxWindow*>(a->GetCaptionBar()), static_cast<wxWindow*>(a->GetTitleText())}) {
    const int before = menu.shown;
    const wxPoint at = where == a->GetTitleText() ? wxPoint(4, 4) : wxPoint(150, 12);
    for (int attempt = 0; attempt < 5 && menu.shown == before; ++attempt) {
      parent->Raise();
      RunEventLoopFor(30);
      user.MouseMove(where->ClientToScreen(at));
      RunEventLoopFor(30);
      user.MouseClick(wxMOUSE_BTN_RIGHT);
      RunEventLoopUntil([&] { return menu.shown > before; }, 1000);
    }
    ASSERT_GT(menu.shown, before);
    EXPECT_EQ(menu.at, a->ScreenToClient(where->ClientToScreen(at)));
  }
}

// Pictures of an active and an inactive frame in the light and the dark theme, with the
// caption, title and outline colours read back from the screen.
TEST_F(Caption, ScreenshotsOfActiveAndInactiveFramesInBothThemes) {
  wxInitAllImageHandlers();
  for (bool dark : {false, true}) {
    SetAppThemeReader([dark]() -> std::optional<std::uint32_t> { return dark ? 0u : 1u; });
    Frame* inactive = Child("Inactive frame", {20, 30, 280, 200});
    Frame* active = Child("Active frame", {320, 30, 280, 200});
    for (Frame* f : {inactive, active}) {
      f->SetIcon(SolidIcon(wxColour(40, 120, 200)));
      auto* view = new wxPanel(f, wxID_ANY);
      view->SetBackgroundColour(wxColour(250, 250, 240));
    }
    active->Activate();
    parent->Raise();
    const wxColour caption_on = GetCaptionBackgroundColour(active, true);
    const wxColour caption_off = GetCaptionBackgroundColour(active, false);
    ASSERT_TRUE(RunEventLoopUntil([&] {
      return PixelAt(active, wxPoint(150, 3)) == Css(caption_on) &&
             PixelAt(inactive, wxPoint(150, 3)) == Css(caption_off);
    })) << dark;
    if (dark) {
      EXPECT_EQ(Css(caption_on), Css(wxColour(32, 32, 32)));
      EXPECT_EQ(Css(caption_off), Css(wxColour(43, 43, 43)));
    }
    EXPECT_EQ(PixelAt(active, wxPoint(0, 100)), Css(GetFrameOutlineColour(active, true))) << dark;
    EXPECT_EQ(PixelAt(inactive, wxPoint(0, 100)), Css(GetFrameOutlineColour(inactive, false))) << dark;
    EXPECT_EQ(PixelAt(active, wxPoint(1 + active->FromDIP(4) + 8, 13)), Css(wxColour(40, 120, 200))) << "the icon";
    // The title is drawn in the caption's text colour: its darkest (light) or lightest
    // (dark) pixel is that colour.
    for (Frame* f : {active, inactive}) {
      const wxColour text = GetCaptionTextColour(f, f == active);
      wxStaticText* title = f->GetTitleText();
      const wxImage shot = test::CaptureScreen(wxRect(title->GetScreenPosition(), title->GetSize()));
      int best = dark ? -1 : 1000;
      wxColour extreme;
      for (int y = 0; y < shot.GetHeight(); ++y)
        for (int x = 0; x < shot.GetWidth(); ++x) {
          const int sum = shot.GetRed(x, y) + shot.GetGreen(x, y) + shot.GetBlue(x, y);
          if (dark ? sum > best : sum < best) {
            best = sum;
            extreme = wxColour(shot.GetRed(x, y), shot.GetGreen(x, y), shot.GetBlue(x, y));
          }
        }
      EXPECT_TRUE(NearColour(extreme, text, 24)) << (f == active ? "active" : "inactive") << " dark " << dark;
    }
    const wxImage shot = test::CaptureScreen(wxRect(client->GetScreenPosition(), wxSize(620, 250)));
    ASSERT_TRUE(shot.IsOk());
    EXPECT_TRUE(shot.SaveFile(dark ? std::string(KORDAL_BINARY_DIR) + "/app_caption_dark.png"
                                   : std::string(KORDAL_BINARY_DIR) + "/app_caption_light.png",
                              wxBITMAP_TYPE_PNG));
    inactive->Close(true);
    active->Close(true);
    RunEventLoopFor(50);
  }
}

}  // namespace
}  // namespace kordal::app
