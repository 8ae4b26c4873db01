// The main window's menu bar under the X server's real pointer: a click on the title of the
// File menu, and of the Diagram menu with a diagram active, opens that menu built at that
// moment, and the menu the toolkit draws is as tall as the rows it was given. The pointer is
// shared by every test on the display, so these run alone.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/menu.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "app/mdi/child_frame.h"
#include "app/main_frame.h"
#include "app/commands/main_menus.h"
#include "diagram/plot_list.h"
#include "plot/default_plot.h"
#include "tests/app/gui/child_window_fixture.h"
#include "tests/app/gui/gui_support.h"
#include "tests/app/gui/main_frame_fixture.h"
#include "util_gui/gui/input_lock.h"

namespace {

using kordal::test::RunEventLoopFor;
using kordal::test::RunEventLoopUntil;
using namespace kordal::app;

// With KORDAL_SCREENSHOT_DIR set, keeps the whole screen there as `name`: an open menu
// reaches past the main window.
void SaveScreen(const char* name) {
  const char* folder = std::getenv("KORDAL_SCREENSHOT_DIR");
  if (!folder) return;
  kordal::test::CaptureScreen(wxRect(wxPoint(0, 0), wxGetDisplaySize()))
      .SaveFile(wxString::FromUTF8(folder) + "/" + name, wxBITMAP_TYPE_PNG);
}

class MenuBarClicks : public kordal::test::MainFrameTest {
 protected:
  MenuBarClicks() : MainFrameTest("kordal_menu_clicks", 200) {}

  void SetUp() override {
    MainFrameTest::SetUp();
    Initialise_Analysis_Types();
    MakeFrameWithMenus(std::nullopt, wxSize(1000, 700), 300);
    frame_->Raise();
    frame_->SetMenuBuilderHookForTesting(
        [this](const char* builder, int, const wxString&) { built_.push_back(builder); });
    RunEventLoopFor(200);
  }
  void TearDown() override {
    CloseMenus();
    MainFrameTest::TearDown();
  }

  wxPoint TitleCentre(int position) const { return kordal::test::MenuTitleCentre(frame_->GetMenuBar(), position); }

  // Clicks the title and waits until the menu was built and has been drawn.
  bool ClickTitle(int position, const char* builder) {
    built_.clear();
    wxUIActionSimulator user;
    user.MouseMove(TitleCentre(position));
    RunEventLoopFor(50);
    user.MouseClick();
    const bool opened =
        RunEventLoopUntil([&] { return std::find(built_.begin(), built_.end(), builder) != built_.end(); }, 3000);
    RunEventLoopFor(400);
    return opened;
  }
  void CloseMenus() {
    wxUIActionSimulator user;
    user.Char(WXK_ESCAPE);
    RunEventLoopFor(100);
    user.Char(WXK_ESCAPE);
    RunEventLoopFor(200);
  }

  // How far down the screen shows something else in `after` than in `before` (two captures
  // of the same place below a title).
  static int DrawnDepth(const wxImage& before, const wxImage& after) {
    int depth = 0;
    for (int y = 0; y < before.GetHeight(); ++y)
      for (int x = 0; x < before.GetWidth(); x += 3)
        if (before.GetRed(x, y) != after.GetRed(x, y) || before.GetGreen(x, y) != after.GetGreen(x, y) ||
            before.GetBlue(x, y) != after.GetBlue(x, y)) {
          depth = y + 1;
          break;
        }
    return depth;
  }
  wxRect BelowTitle(int position) const {
    const wxRect bar = frame_->GetMenuBar()->GetScreenRect();
    return wxRect(TitleCentre(position).x - 10, bar.GetBottom() + 1, 160, 900);
  }

  std::vector<std::string> built_;
  kordal::test::InputLock lock_;
  test_windows::LiveSource live_;  // outlives the window, which TearDown destroys
};

namespace {

guint Bindings(wxMenuItem* item) {
  GList* closures = gtk_widget_list_accel_closures(item->GetMenuItem());
  const guint n = g_list_length(closures);
  g_list_free(closures);
  return n;
}

}  // namespace

// A key shown by a menu item runs that item: no two items of the Diagram menu show one key
// (Ctrl+Alt+X is "Rescale X-Axis inc Zero"'s, "Zoom X-Axis (-20 to 60)" shows none).
TEST(MenuShortcuts, EachShortcutOfTheDiagramMenuIsShownByOneItemAndBoundToIt) {
  wxMenu menu;
  AppendMenuRows(&menu, DiagramMenuRows(1, "Diagram 1"));
  std::map<wxString, wxString> shown;
  for (wxMenuItem* item : menu.GetMenuItems()) {
    const wxString key = item->GetItemLabel().AfterFirst('\t');
    if (key.empty()) continue;
    EXPECT_TRUE(shown.emplace(key, item->GetItemLabelText()).second)
        << key << " is shown by " << shown[key] << " and " << item->GetItemLabelText();
    EXPECT_EQ(Bindings(item), 1u) << item->GetItemLabelText();
  }
  EXPECT_EQ(menu.FindItem(1308)->GetItemLabel(), "Rescale X-Axis inc Zero\tCtrl+Alt+X");
  EXPECT_EQ(menu.FindItem(1310)->GetItemLabel(), "Zoom X-Axis (-20 to 60)");
}

// Two rows of one menu that carry one key: it reaches the first only, so that a disabled
// first row does not hand it to the second, and both still show it.
TEST(MenuShortcuts, ASharedShortcutIsBoundToTheFirstItemAndShownByBoth) {
  wxMenu menu;
  AppendMenuRows(&menu, {MenuItemSpec{1308, "Rescale X-Axis inc Zero\tCtrl+Alt+X"}, MenuItemSpec{1310, "Zoom\tCtrl+Alt+X"}});
  wxMenuItem* inc_zero = menu.FindItem(1308);
  wxMenuItem* zoom = menu.FindItem(1310);
  ASSERT_TRUE(inc_zero && zoom);
  EXPECT_EQ(Bindings(inc_zero), 1u);
  EXPECT_EQ(Bindings(zoom), 0u);
  GtkWidget* label = gtk_bin_get_child(GTK_BIN(zoom->GetMenuItem()));
  ASSERT_TRUE(GTK_IS_ACCEL_LABEL(label));
  guint key = 0;
  GdkModifierType mods{};
  gtk_accel_label_get_accel(GTK_ACCEL_LABEL(label), &key, &mods);
  EXPECT_EQ(gdk_keyval_to_lower(key), static_cast<guint>(GDK_KEY_x));
  EXPECT_EQ(mods & (GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_SHIFT_MASK), GDK_CONTROL_MASK | GDK_MOD1_MASK);
}

TEST_F(MenuBarClicks, FileAndDiagramOpenBuiltByAClick) {
  const wxImage plain = kordal::test::CaptureScreen(BelowTitle(0));
  ASSERT_TRUE(ClickTitle(0, "CreateFileMenu"));
  SaveScreen("menu_bar_file.png");
  wxMenu* file = frame_->GetMenuBar()->GetMenu(0);
  ASSERT_EQ(file->GetMenuItemCount(), 22u);
  // Fifteen commands and a submenu under the title, each a row of the drawn menu: not the
  // size of the menu the toolkit measured before it was built.
  const int file_depth = DrawnDepth(plain, kordal::test::CaptureScreen(BelowTitle(0)));
  // A row of a menu is about as tall as the bar.
  const int row = frame_->GetMenuBar()->GetSize().y * 7 / 10;
  EXPECT_GT(file_depth, 16 * row) << file_depth;
  CloseMenus();

  // With a diagram active the Diagram menu carries its view commands.
  PlotData* plots = CreateDefaultPlot(&live_.source, 0, false, false);
  auto* window = static_cast<ChildFrame*>(frame_->Windows().NewDiagramFrame(plots));
  FreePlotList(&plots);
  ASSERT_NE(window, nullptr);
  window->SetTitle("Cylinder 1");
  window->Activate();
  frame_->Raise();
  RunEventLoopFor(300);
  const wxImage before = kordal::test::CaptureScreen(BelowTitle(2));
  ASSERT_TRUE(ClickTitle(2, "CreateViewMenu"));
  SaveScreen("menu_bar_diagram.png");
  // Built and updated by the diagram; built again, the same, when the toolkit opens it anew
  // at the size of its rows.
  ASSERT_GE(built_.size(), 2u);
  EXPECT_EQ(built_[0], "CreateViewMenu");
  EXPECT_EQ(built_[1], "UpdateMenu");
  wxMenu* diagram = frame_->GetMenuBar()->GetMenu(2);
  ASSERT_EQ(diagram->GetMenuItemCount(), 32u);
  EXPECT_EQ(diagram->FindItem(1209)->GetItemLabel(), "Edit Diagram 'Cylinder 1'\tF6");
  const int diagram_depth = DrawnDepth(before, kordal::test::CaptureScreen(BelowTitle(2)));
  EXPECT_GT(diagram_depth, 25 * row) << diagram_depth;
}

TEST_F(MenuBarClicks, AWindowMenuTallerThanTheScreenOpensOnce) {
  for (int i = 1; i <= 60; ++i) {
    auto* child = new ChildFrame(frame_, wxString::Format("Window %d", i));
    child->SetName(wxString::Format("frame_%d", i));
    child->Show();
  }
  frame_->Raise();
  RunEventLoopFor(300);
  ASSERT_TRUE(ClickTitle(6, "CreateWindowMenu"));
  RunEventLoopFor(1000);
  SaveScreen("menu_bar_window.png");
  // Opened again at most once for its new rows, though they never fit the screen.
  EXPECT_LE(std::count(built_.begin(), built_.end(), "CreateWindowMenu"), 2) << built_.size();
  EXPECT_EQ(frame_->GetMenuBar()->GetMenu(6)->GetMenuItemCount(), 8u + 1u + 60u);
}

}  // namespace
