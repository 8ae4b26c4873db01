// The main window's tab bar driven with the X server's real pointer: the page menu from a
// right click beside the tabs, dragging a tab over its neighbours (labels travel, windows
// follow on the release), a drag released outside the tab bar, and renaming by a double
// click. The mouse is shared by every test on the display, so these run alone.
#include <gtest/gtest.h>
#include <wx/notebook.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/mdi/child_frame.h"
#include "app/main_frame.h"
#include "app/projects/project_commands.h"
#include "diagram/plot_list.h"
#include "tests/app/gui/gui_support.h"
#include "tests/app/gui/main_frame_fixture.h"
#include "tests/app/gui/text_answering_ui.h"
#include "util_gui/gui/input_lock.h"

namespace {

using kordal::test::RunEventLoopFor;
using kordal::test::RunEventLoopUntil;
using namespace kordal::app;

class TabBar : public kordal::test::MainFrameTest {
 protected:
  TabBar() : MainFrameTest("kordal_tabs") {}

  void SetUp() override {
    MainFrameTest::SetUp();
    MakeFrame(wxSize(1000, 700));
    auto ui = std::make_unique<kordal::test::TextAnsweringUi>();
    ui_ = ui.get();
    frame_->Projects().SetProjectUi(std::move(ui));
    frame_->Show();
    frame_->Raise();
    RunEventLoopFor(200);
    // Pageless, each "Insert Page" on no page appends one page.
    for (int i = 0; i < 3; ++i) Command(1400);
    RunEventLoopFor(200);
    ASSERT_EQ(frame_->Projects().GetTabCount(), 3u);
    for (int tab = 0; tab < 3; ++tab) windows_.push_back(AddWindow(tab));
    RunEventLoopFor(200);
  }

  void Command(int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    frame_->ProcessWindowEvent(event);
  }

  ChildFrame* AddWindow(int32_t tab) {
    auto* child = new ChildFrame(frame_, wxString::Format("Diagram %d", tab + 1));
    child->SetName(wxString::Format("frame_%d", tab + 1));
    child->SetTabNumber(tab);
    child->Show(tab == frame_->Windows().GetCurrentTab());
    return child;
  }

  std::vector<wxString> Labels() const {
    std::vector<wxString> labels;
    for (size_t i = 0; i < frame_->Projects().GetTabBar()->GetPageCount(); ++i)
      labels.push_back(frame_->Projects().GetTabBar()->GetPageText(i));
    return labels;
  }
  std::vector<int32_t> Tabs() const {
    std::vector<int32_t> tabs;
    for (ChildFrame* w : windows_) tabs.push_back(w->GetTabNumber());
    return tabs;
  }

  // The screen centre of tab `page`, found by hit-testing across the tab strip.
  wxPoint TabCentre(int page) const {
    wxNotebook* bar = frame_->Projects().GetTabBar();
    const int y = TabStripY();
    int first = -1, last = -1;
    for (int x = 0; x < bar->GetClientSize().x; ++x)
      if (bar->HitTest(wxPoint(x, y)) == page) {
        if (first < 0) first = x;
        last = x;
      }
    EXPECT_GE(first, 0) << page;
    return bar->ClientToScreen(wxPoint((first + last) / 2, y));
  }
  int TabStripY() const {
    wxNotebook* bar = frame_->Projects().GetTabBar();
    for (int y = 0; y < bar->GetClientSize().y; ++y)
      if (bar->HitTest(wxPoint(bar->GetClientSize().x / 100 + 8, y)) == 0) return y + 4;
    return bar->GetClientSize().y / 2;
  }

  void MoveTo(wxUIActionSimulator& sim, const wxPoint& to) {
    // Several small steps: the tab bar sees motion with the button held at each.
    const wxPoint from = wxGetMousePosition();
    for (int i = 1; i <= 5; ++i) {
      sim.MouseMove(from + (to - from) * i / 5);
      RunEventLoopFor(30);
    }
  }

  kordal::test::TextAnsweringUi* ui_ = nullptr;
  std::vector<ChildFrame*> windows_;
  kordal::test::InputLock lock_;
};

TEST_F(TabBar, ThirdTabDraggedOverTheSecondOntoTheFirst) {
  ASSERT_EQ(Labels(), (std::vector<wxString>{"Page 1", "Page 2", "Page 3"}));
  wxUIActionSimulator sim;
  sim.MouseMove(TabCentre(2));
  RunEventLoopFor(50);
  sim.MouseDown();
  RunEventLoopFor(50);
  MoveTo(sim, TabCentre(1));
  EXPECT_TRUE(frame_->Projects().GetTabDrag().Dragging());
  EXPECT_EQ(Labels(), (std::vector<wxString>{"Page 1", "Page 3", "Page 2"}));
  MoveTo(sim, TabCentre(0));
  EXPECT_EQ(Labels(), (std::vector<wxString>{"Page 3", "Page 1", "Page 2"}));
  EXPECT_EQ(Tabs(), (std::vector<int32_t>{0, 1, 2}));  // the windows wait for the release
  sim.MouseUp();
  RunEventLoopFor(100);
  EXPECT_FALSE(frame_->Projects().GetTabDrag().Dragging());
  // The first page now shows what the third showed; the others moved one place right.
  EXPECT_EQ(Tabs(), (std::vector<int32_t>{1, 2, 0}));
}

TEST_F(TabBar, ReleaseOutsideTheTabBarMovesNoWindows) {
  wxUIActionSimulator sim;
  sim.MouseMove(TabCentre(2));
  RunEventLoopFor(50);
  sim.MouseDown();
  RunEventLoopFor(50);
  MoveTo(sim, TabCentre(1));
  ASSERT_TRUE(frame_->Projects().GetTabDrag().Dragging());
  MoveTo(sim, frame_->GetClientWindow()->ClientToScreen(wxPoint(300, 300)));
  sim.MouseUp();
  RunEventLoopFor(100);
  EXPECT_FALSE(frame_->Projects().GetTabDrag().Dragging());
  EXPECT_FALSE(frame_->Projects().GetTabBar()->HasCapture());
  EXPECT_EQ(Tabs(), (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(Labels(), (std::vector<wxString>{"Page 1", "Page 2", "Page 3"}));
}

TEST_F(TabBar, RightClickBesideTheTabsShowsThePageMenu) {
  wxUIActionSimulator sim;
  const int selected = frame_->Projects().GetTabBar()->GetSelection();
  std::vector<wxString> shown;
  int popup_page = 99;
  frame_->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& event) {
    if (wxMenu* menu = event.GetMenu())
      for (wxMenuItem* item : menu->GetMenuItems()) shown.push_back(item->GetItemLabelText());
    popup_page = frame_->Projects().GetPopupPage();
    // Close the menu again, as a user pressing Escape would.
    frame_->CallAfter([] {
      wxUIActionSimulator escape;
      escape.Char(WXK_ESCAPE);
    });
  });
  wxNotebook* bar = frame_->Projects().GetTabBar();
  sim.MouseMove(bar->ClientToScreen(wxPoint(bar->GetClientSize().x - 30, TabStripY())));
  RunEventLoopFor(50);
  sim.MouseClick(wxMOUSE_BTN_RIGHT);
  RunEventLoopUntil([&] { return !shown.empty(); }, 2000);
  RunEventLoopFor(200);
  EXPECT_EQ(popup_page, -1);
  EXPECT_EQ(bar->GetSelection(), selected);
  ASSERT_GE(shown.size(), 5u);
  EXPECT_EQ(shown[0], "Insert Page");
  EXPECT_EQ(shown[1], "Delete Page");
}

TEST_F(TabBar, DoubleClickRenames) {
  ui_->answer = "Renamed";
  wxUIActionSimulator sim;
  wxNotebook* bar = frame_->Projects().GetTabBar();
  sim.MouseMove(bar->ClientToScreen(wxPoint(bar->GetClientSize().x - 30, TabStripY())));
  RunEventLoopFor(50);
  sim.MouseDblClick();
  RunEventLoopFor(200);
  EXPECT_EQ(ui_->questions, 0);  // beside the tabs nothing happens
  sim.MouseMove(TabCentre(1));
  RunEventLoopFor(50);
  sim.MouseDblClick();
  RunEventLoopUntil([&] { return ui_->questions > 0; }, 1000);
  EXPECT_EQ(ui_->questions, 1);
  EXPECT_EQ(bar->GetPageText(1), "Renamed");
}

// The page menu of a right click on a tab, its items chosen with the keyboard as a user may:
// Insert Page behind the clicked page, then Duplicate Page of a page with a diagram. With
// KORDAL_SCREENSHOT_DIR set, the open menu and the pages after each command are saved there.
TEST_F(TabBar, PagesInsertedAndDuplicatedThroughThePageMenu) {
  // The next page menu that shows is pictured, then the item `downs` places down is chosen.
  int downs = 0;
  wxString picture;
  wxTimer keys_timer;
  keys_timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    // The menu opens below the page bar, outside the window: the picture reaches down to it.
    if (const char* folder = std::getenv("KORDAL_SCREENSHOT_DIR")) {
      wxRect area = frame_->GetScreenRect();
      area.height += 160;
      kordal::test::CaptureScreen(area).SaveFile(wxString::FromUTF8(folder) + "/" + picture, wxBITMAP_TYPE_PNG);
    }
    wxUIActionSimulator keys;
    for (int i = 0; i < downs; ++i) {
      keys.Char(WXK_DOWN);
      wxMilliSleep(30);
    }
    keys.Char(WXK_RETURN);
  });
  frame_->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& event) {
    event.Skip();
    if (event.IsPopup() && !keys_timer.IsRunning()) keys_timer.StartOnce(400);
  });
  auto right_click = [&](int page) {
    wxUIActionSimulator sim;
    sim.MouseMove(TabCentre(page));
    RunEventLoopFor(50);
    sim.MouseClick(wxMOUSE_BTN_RIGHT);
  };

  // Insert Page on the second tab: the new page comes right behind it.
  downs = 1;
  picture = "pages-menu.png";
  right_click(1);
  ASSERT_TRUE(RunEventLoopUntil([&] { return frame_->Projects().GetTabCount() == 4; }, 4000));
  RunEventLoopFor(200);
  EXPECT_EQ(Labels(), (std::vector<wxString>{"Page 1", "Page 2", "Page 4", "Page 3"}));
  EXPECT_EQ(frame_->Windows().GetCurrentTab(), 2);
  EXPECT_EQ(Tabs(), (std::vector<int32_t>{0, 1, 3}));
  EXPECT_TRUE(frame_->Projects().IsModified());
  kordal::test::SaveScreenshot("pages-inserted.png", frame_);

  // Duplicate Page (below Insert, Delete, Rename and the separator) of the first page, which
  // holds a diagram besides the fixture's window.
  frame_->Windows().SetTab(0);
  PlotData* plots = nullptr;
  PlotData* plot = AppendPlot(&plots);
  plot->x_axis = NewPlotAxis();
  plot->y_axis = NewPlotAxis();
  auto* diagram = dynamic_cast<ChildFrame*>(frame_->Windows().NewDiagramFrame(plots));
  FreePlotList(&plots);
  ASSERT_NE(diagram, nullptr);
  diagram->SetSize(wxRect(200, 120, 420, 280));
  RunEventLoopFor(200);
  downs = 4;
  picture = "pages-menu-duplicate.png";
  right_click(0);
  ASSERT_TRUE(RunEventLoopUntil([&] { return frame_->Projects().GetTabCount() == 5; }, 4000));
  RunEventLoopFor(300);
  EXPECT_EQ(Labels(), (std::vector<wxString>{"Page 1", "Page 1", "Page 2", "Page 4", "Page 3"}));
  EXPECT_EQ(frame_->Windows().GetCurrentTab(), 1);
  EXPECT_EQ(Tabs(), (std::vector<int32_t>{0, 2, 4}));
  bool copied = false;
  for (MdiChildFrame* child : frame_->GetChildFrames())
    if (auto* c = dynamic_cast<ChildFrame*>(child); c && c->GetTabNumber() == 1) {
      EXPECT_EQ(c->GetTitle(), diagram->GetTitle() + " - Copy");
      EXPECT_EQ(c->GetRect(), diagram->GetRect());
      EXPECT_TRUE(c->IsShown());
      copied = true;
    }
  EXPECT_TRUE(copied);
  kordal::test::SaveScreenshot("pages-duplicated.png", frame_);
}

}  // namespace
