// The main window's File, Edit, Diagram, Window and Help menus under Xvfb, opened as the menu
// bar opens them (the menu-open event) and compared row by row with their tables: ids,
// labels as stored ("&" and the tab before the accelerator included), kinds, enabled and
// check states, for each kind of active window, run state, clipboard, history, page and
// crash-report case.
#include <gtest/gtest.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/filehistory.h>
#include <wx/menu.h>
#include <wx/notebook.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/mdi/child_frame.h"
#include "app/main_frame.h"
#include "app/projects/project_commands.h"
#include "child_window_fixture.h"
#include "diagram/plot_list.h"
#include "gui_support.h"
#include "main_frame_fixture.h"
#include "menu_rows.h"
#include "plot/default_plot.h"
#include "plot/plot_window.h"

namespace {

using kordal::test::RunEventLoopFor;
using namespace kordal::test::menu_rows;
using namespace kordal::app;

// The File menu's table for an enabled acquisition (offline) and an enabled print.
std::vector<Row> FileTable(bool offline, bool print) {
  // offline gates only the two acquisition rows and print only the preview and print rows; the
  // remaining rows are expected enabled in every state. With offline false and print true, Reload
  // Acquisition and Save Acquisition As are the only disabled rows.
  return {N(103, "Open Project..."),
          N(105, "Close Project"),
          kSeparator,
          N(1262, "&Reload Acquisition...\tCtrl+O", offline),
          N(108, "Save Acquisition &As...\tCtrl+Shift+S", offline),
          kSeparator,
          N(107, "Save Project"),
          N(109, "Save Project As..."),
          kSeparator,
          N(110, "Save A&ll\tCtrl+Alt+S"),
          kSeparator,
          N(111, "Page Set&up..."),
          N(112, "Print Pre&view", print),
          N(113, "P&rint\tCtrl+P", print),
          kSeparator,
          N(114, "&Import and Export...\tCtrl+Q"),
          N(115, "Properties"),
          kSeparator,
          {0, "Recent Projects", 'S'},
          kSeparator,
          N(119, "Exit Without Saving\tCtrl+Shift+F4"),
          N(118, "E&xit\tAlt+F4")};
}

// Each test starts with a frame that has menus but no child window, and adds the windows it needs
// through the helpers. They activate what they make, except Plain, because the Edit and Diagram
// menus depend on the active child. gtest runs TearDown before it destroys the members, so
// history_ and live_ are still there while the base class tears down.
class MainMenus : public kordal::test::MainFrameTest {
 protected:
  MainMenus() : MainFrameTest("kordal_menus", 100) {}

  void SetUp() override {
    MainFrameTest::SetUp();
    Initialise_Analysis_Types();
    MakeFrameWithMenus(std::nullopt, wxSize(1200, 700), 100);
    ASSERT_NE(frame_->GetMenuBar(), nullptr);
    // The first id, 1126, is the base that the Recent Projects test counts from. The frame gets
    // only a raw pointer; the fixture keeps ownership.
    history_ = std::make_unique<wxFileHistory>(kProjectHistorySize, 1126);
    frame_->Projects().SetProjectHistory(history_.get());
  }
  void TearDown() override {
    // wxTheClipboard is one object for the whole process, so if a test left it open it would still
    // be open for the next one.
    if (wxTheClipboard->IsOpened()) wxTheClipboard->Close();
    MainFrameTest::TearDown();
  }

  // The argument is the menu's position in the menu bar. Each call opens the menu again, so a test
  // calls the helper anew after changing state instead of relying on a pointer from an earlier
  // opening.
  wxMenu* File() { return OpenMenu(0); }
  wxMenu* Edit() { return OpenMenu(1); }
  wxMenu* Diagram() { return OpenMenu(2); }
  wxMenu* Window() { return OpenMenu(6); }
  wxMenu* Help() { return OpenMenu(7); }

  void Command(int id) {
    // The qualified name reaches the base class's Command, which this one hides; unqualified, the
    // call would recurse without end. The short event loop lets the command's follow-up events run
    // before the test looks at the result.
    MainFrameTest::Command(id);
    RunEventLoopFor(30);
  }

  DataSource* Source() {
    // Made on first use and then shared, so all windows of one test plot the same source and tests
    // without plots never create it.
    if (!live_) live_ = std::make_unique<test_windows::LiveSource>();
    return &live_->source;
  }
  ChildFrame* Activated(ChildFrame* window) {
    // A null window is passed through, so that the ASSERT_NE in the calling test reports the
    // failed creation instead of this helper crashing.
    if (!window) return nullptr;
    window->Activate();
    RunEventLoopFor(30);
    return window;
  }
  ChildFrame* NewDiagram(const wxString& title = "Cylinder 1") {
    PlotData* plots = CreateDefaultPlot(Source(), 0, false, false);
    auto* window = static_cast<ChildFrame*>(frame_->Windows().NewDiagramFrame(plots));
    // The list made here stays this helper's own and is freed as soon as the window exists. The
    // title is set before Activated runs the event loop, so the menus can show it from then on.
    FreePlotList(&plots);
    if (window) window->SetTitle(title);
    return Activated(window);
  }
  // A diagram window whose diagram holds no plot.
  ChildFrame* EmptyDiagram() {
    // Assembled by hand instead of through NewDiagramFrame, which the other helper gives a list of
    // default plots. The view and its kind are attached before the window is shown and activated,
    // so it already counts as a diagram when a menu asks. The frame is the parent and destroys the
    // window.
    auto* window = new ChildFrame(frame_, "Empty");
    window->SetName("frame_99");
    auto* plot = new kordal::plot::wxCAPlot(window, window, wxPoint(0, 0), window->GetClientSize(), frame_->GetDAQ(),
                                            nullptr, frame_->Windows().GetPlotHost());
    window->SetView(plot, kViewDiagram);
    window->Show();
    return Activated(window);
  }
  ChildFrame* NewDataList() {
    PlotData* plots = CreateDefaultPlot(Source(), 1, false, true);
    ChildFrame* window = frame_->Windows().NewDataListFrame(plots);
    FreePlotList(&plots);
    return Activated(window);
  }
  ChildFrame* NewDyno() {
    // Made by the menu command, which returns nothing, so the new window is picked up as the
    // active child afterwards. The cast gives null when there is no active child or it is of
    // another type.
    Command(1208);
    return Activated(dynamic_cast<ChildFrame*>(frame_->GetActiveChild()));
  }
  // A plain window named "<prefix><number>" on `tab`.
  ChildFrame* Plain(const wxString& name, const wxString& title, int32_t tab) {
    auto* child = new ChildFrame(frame_, title);
    child->SetName(name);
    child->SetTabNumber(tab);
    // Only a window on the current page is shown, so with page 0 current those on pages 1, 2, 7 or
    // -1 stay hidden. The window is not activated; a test that needs it active does that itself.
    child->Show(tab == frame_->Windows().GetCurrentTab());
    return child;
  }

  std::unique_ptr<wxFileHistory> history_;
  std::unique_ptr<test_windows::LiveSource> live_;
};

// ---- File -------------------------------------------------------------------------------------

// The shortcuts reach only the items a menu holds: the menus are filled when the menu bar is
// made, before any is opened.
TEST_F(MainMenus, ShortcutsFindTheirItemsBeforeAnyMenuOpens) {
  // No menu helper may be called before these lookups, or the items could come from that opening
  // instead of from the making of the bar.
  wxMenuBar* bar = frame_->GetMenuBar();
  wxMenuItem* new_diagram = bar->FindItem(1207);
  ASSERT_NE(new_diagram, nullptr);
  EXPECT_EQ(new_diagram->GetItemLabel(), "New Diagram\tF5");
  ASSERT_NE(bar->FindItem(1252), nullptr);  // Configure DAQ, F7
  EXPECT_EQ(bar->FindItem(1307), nullptr) << "no diagram's commands without a diagram";
}

// The menu bar is made while the program starts; the keys its menus show must work once the
// state they need comes, with no menu opened in between.
TEST_F(MainMenus, ShortcutsFollowTheStateWithoutAMenuOpening) {
  wxMenuBar* bar = frame_->GetMenuBar();
  // Filling the menus in the starting state leaves Configure DAQ present but disabled. The change
  // to offline below then has to enable it with no menu opened, so the File() to Help() helpers
  // must stay out of this test.
  frame_->Runs().SetRunButtons(kRunStarting);
  frame_->Commands().BuildMenusForShortcuts();
  ASSERT_NE(bar->FindItem(1252), nullptr);
  ASSERT_FALSE(bar->FindItem(1252)->IsEnabled()) << "Configure DAQ waits for the offline state";
  frame_->Runs().SetRunButtons(kRunOffline);
  RunEventLoopFor(50);
  EXPECT_TRUE(bar->FindItem(1252)->IsEnabled()) << "F7";
  EXPECT_TRUE(bar->FindItem(1248)->IsEnabled()) << "F4";
  EXPECT_TRUE(bar->FindItem(1254)->IsEnabled()) << "F8";
  EXPECT_EQ(bar->FindItem(1209), nullptr) << "no Edit Diagram without a diagram";
  // A window's own keys come with it, even when it was not made active by a click.
  ASSERT_NE(NewDiagram(), nullptr);
  RunEventLoopFor(50);
  ASSERT_NE(bar->FindItem(1209), nullptr) << "F6";
  EXPECT_EQ(bar->FindItem(1209)->GetItemLabel(), "Edit Diagram 'Cylinder 1'\tF6");
}

TEST_F(MainMenus, FileFollowsRunStateAndViewKind) {
  // The position in this array is the view kind: it is compared with kViewDiagram below to decide
  // whether printing is expected, so the makers must keep the order of the kind constants.
  // Position 0 stands for no window and returns null on purpose, which is why the loop skips its
  // check.
  const std::function<ChildFrame*()> windows[] = {[] { return nullptr; }, [&] { return NewDiagram(); },
                                                  [&] { return NewDataList(); }, [&] { return NewDyno(); }};
  for (int kind = 0; kind < 4; ++kind) {
    if (kind > 0) {
      ASSERT_NE(windows[kind](), nullptr) << kind;
    }
    for (int32_t state : {kRunStarting, kRunOnline, kRunStopping, kRunOffline}) {
      // Windows of earlier rounds stay open, so the newest, active one must decide. For a data
      // list while online, all four conditional rows are disabled; for a diagram while offline,
      // all four are enabled.
      frame_->Runs().SetRunButtons(state);
      ExpectRows(File(), FileTable(state == kRunOffline, kind == kViewDiagram),
                 "kind " + std::to_string(kind) + " state " + std::to_string(state));
    }
  }
}

TEST_F(MainMenus, RecentProjectsListTheHistoryAndLeaveItAfterwards) {
  EXPECT_TRUE(Rows(Submenu(File(), "Recent Projects")).empty());
  for (int i = 1; i <= 30; ++i) history_->AddFileToHistory(wxString::Format("/p/%d.kpj", i));
  wxMenu* recent = Submenu(File(), "Recent Projects");
  ASSERT_NE(recent, nullptr);
  const std::vector<Row> rows = Rows(recent);
  ASSERT_EQ(rows.size(), 30u);
  // The last file added comes first: k = 0 has id 1126, a label starting with "&1 " and 30.kpj,
  // while k = 29 has id 1155, "&30 " and 1.kpj.
  for (int k = 0; k < 30; ++k) {
    EXPECT_EQ(rows[k].id, 1126 + k);
    EXPECT_EQ(rows[k].kind, 'N');
    // Numbered from 1, most recent first.
    const std::string label = rows[k].label;
    // rfind from position 0 matches only at the start of the label. The space after the number
    // keeps "&1" from also accepting "&10".
    EXPECT_EQ(label.rfind("&" + std::to_string(k + 1) + " ", 0), 0u) << label;
    EXPECT_NE(label.find(wxString::Format("%d.kpj", 30 - k).utf8_string()), std::string::npos) << label;
  }
  // A project opened later does not reach the menu built before.
  history_->AddFileToHistory("/p/new.kpj");
  EXPECT_EQ(Rows(recent), rows);
}

// ---- Edit -------------------------------------------------------------------------------------

void ClearClipboard() {
  // The clipboard must be open to be cleared. A failed ASSERT returns from this helper only; the
  // calling test is marked failed but goes on.
  ASSERT_TRUE(wxTheClipboard->Open());
  wxTheClipboard->Clear();
  wxTheClipboard->Close();
}

TEST_F(MainMenus, EditWithoutAChildAndWithADiagram) {
  // Emptied first, because Paste depends on what the clipboard holds and other tests put a window
  // there.
  ClearClipboard();
  ExpectRows(Edit(), {N(1200, "&Copy\tCtrl+C", false), N(1205, "&Delete\tDel", false),
                      N(1206, "Select Al&l\tCtrl+A", false), kSeparator, N(1203, "&Paste Diagram\tCtrl+V", false)});
  ASSERT_NE(NewDiagram(), nullptr);
  // With a diagram active, Ctrl+C belongs to the vector figure, id 1198. Id 1200, which carries
  // the shortcut when there is no child, becomes Copy Data without one, so the key is never on two
  // items.
  const std::vector<Row> diagram = {N(1198, "&Copy Figure (Vector)\tCtrl+C"),
                                    N(1199, "Copy Figure (Bitmap)"),
                                    N(1200, "Copy Data"),
                                    kSeparator,
                                    N(1201, "Copy Diagram"),
                                    N(1205, "&Delete\tDel", false),
                                    N(1206, "Select Al&l\tCtrl+A", false),
                                    N(1203, "&Paste Diagram\tCtrl+V", false)};
  ExpectRows(Edit(), diagram);
  // Opened again with nothing changed: the same menu.
  ExpectRows(Edit(), diagram, "again");
}

TEST_F(MainMenus, EditPasteFollowsTheCopiedWindow) {
  ChildFrame* diagram = NewDiagram();
  ASSERT_NE(diagram, nullptr);
  ClearClipboard();
  // This must come before NewDataList, which makes the list the active window; the copy would then
  // take the list instead of the diagram.
  Command(1201);  // Copy Diagram, answered by the active diagram window
  ChildFrame* list = NewDataList();
  ASSERT_NE(list, nullptr);
  // The Paste label names the kind of the active window, while its enabled state follows the
  // clipboard: a copied diagram enables "Paste Datalist" here and "Paste Diagram" for the dyno
  // panel below.
  ExpectRows(Edit(), {N(1200, "&Copy Data\tCtrl+C"), N(1205, "&Delete\tDel"), N(1206, "Select Al&l\tCtrl+A"),
                      kSeparator, N(1201, "Copy Datalist"), N(1203, "&Paste Datalist\tCtrl+V", true)});
  // While the clipboard is held open, nothing can be pasted.
  ASSERT_TRUE(wxTheClipboard->Open());
  EXPECT_FALSE(Edit()->IsEnabled(1203));
  wxTheClipboard->Close();
  EXPECT_TRUE(Edit()->IsEnabled(1203));

  ASSERT_NE(NewDyno(), nullptr);
  ExpectRows(Edit(),
             {N(1200, "&Copy Data", false), N(1205, "&Delete\tDel", false), N(1206, "Select Al&l\tCtrl+A", false),
              kSeparator, N(1201, "Copy Dyno Interface"), N(1203, "&Paste Diagram\tCtrl+V", true)});
  ClearClipboard();
  EXPECT_FALSE(Edit()->IsEnabled(1203));
}

// ---- Diagram ----------------------------------------------------------------------------------

const Row kFullScreen = C(1219, "Show &Full Screen\tF11");
// This row and kFullScreen end every Diagram table here, whatever window is active.
const Row kDefaults = N(1221, "Diagram Defaults...");

// The Diagram menu of a diagram as the builder makes it, before the diagram's own update.
std::vector<Row> DiagramTable(const char* edit_label) {
  // Only the label of row 1209 varies, since it holds the window's title. Of the two radio rows
  // Hand Tool starts checked, and every check row starts unchecked.
  return {N(1207, "New Diagram\tF5"),
          N(1208, "New Dyno Interface"),
          N(1209, edit_label),
          N(1211, "Close\tCtrl+Del"),
          N(1210, "Close All"),
          N(1212, "Close All But This"),
          N(1214, "Save Diagram As..."),
          kSeparator,
          N(1307, "Reset Axes"),
          N(1305, "Rescale X-Axis\tCtrl+Shift+X"),
          N(1306, "Rescale Y-Axis\tCtrl+Shift+Y"),
          N(1308, "Rescale X-Axis inc Zero\tCtrl+Alt+X"),
          N(1309, "Rescale Y-Axis inc Zero\tCtrl+Alt+Y"),
          N(1310, "Zoom X-Axis (-20 to 60)"),
          N(1311, "Zoom Between Cursors"),
          kSeparator,
          C(1316, "X-Axis Log"),
          C(1318, "X-Axis Overlapping"),
          C(1317, "Y-Axis Log"),
          kSeparator,
          C(1312, "Waterfall"),
          C(1315, "Spectrogram"),
          kSeparator,
          {1320, "Hand Tool", 'R', true, true},
          {1319, "Marquee Zoom", 'R', true, false},
          C(1313, "Single Cursor"),
          C(1314, "Twin Cursor"),
          kSeparator,
          N(1218, "Diagram Settings...\tCtrl+F"),
          N(1216, "Rename Diagram...\tCtrl+R"),
          kFullScreen,
          kDefaults};
}

TEST_F(MainMenus, DiagramForEachKindOfWindow) {
  const std::vector<Row> common = {N(1207, "New Diagram\tF5"), N(1208, "New Dyno Interface")};
  // Puts the rows that depend on the window between the two common first rows and the two common
  // last ones. With no window that gives 2 + 3 + 2 = 7 rows, all three Close rows disabled.
  auto with = [&](std::vector<Row> middle) {
    std::vector<Row> rows = common;
    rows.insert(rows.end(), middle.begin(), middle.end());
    rows.push_back(kFullScreen);
    rows.push_back(kDefaults);
    return rows;
  };
  ExpectRows(
      Diagram(),
      with({N(1211, "Close\tCtrl+Del", false), N(1210, "Close All", false), N(1212, "Close All But This", false)}),
      "none");
  const std::vector<Row> closes = {N(1211, "Close\tCtrl+Del"), N(1210, "Close All"), N(1212, "Close All But This")};
  ASSERT_NE(NewDyno(), nullptr);
  std::vector<Row> dyno = closes;
  dyno.push_back(N(1216, "Rename Dyno Interface...\tCtrl+R"));
  ExpectRows(Diagram(), with(dyno), "dyno");
  ASSERT_NE(NewDataList(), nullptr);
  std::vector<Row> list = closes;
  // The list is opened while the dyno panel still exists, so the menu must follow the active
  // window. Unlike the panel, a data list also has a settings row, set off by a separator.
  list.insert(list.end(), {kSeparator, N(1218, "Datalist Settings...\tCtrl+F"), N(1216, "Rename Datalist...\tCtrl+R")});
  ExpectRows(Diagram(), with(list), "data list");
}

TEST_F(MainMenus, DiagramBuilderTableAndTitles) {
  // The builder is called directly with a title, so no window is needed. An empty title keeps its
  // quotes in the label.
  ExpectRows(frame_->Commands().CreateViewMenu(kViewDiagram, "Cylinder 1"), DiagramTable("Edit Diagram 'Cylinder 1'\tF6"));
  ExpectRows(frame_->Commands().CreateViewMenu(kViewDiagram, ""), DiagramTable("Edit Diagram ''\tF6"), "untitled");
  // Through the menu bar, the active diagram's title.
  ASSERT_NE(NewDiagram("Cylinder 1"), nullptr);
  wxMenuItem* edit = Diagram()->FindItem(1209);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->GetItemLabel(), "Edit Diagram 'Cylinder 1'\tF6");
}

TEST_F(MainMenus, ADiagramWithoutPlotsOffersNoneOfItsPlotCommands) {
  ASSERT_NE(EmptyDiagram(), nullptr);
  const std::vector<Row> want = DiagramTable("Edit Diagram 'Empty'\tF6");
  const std::vector<Row> got = Rows(Diagram());
  // An ASSERT, because the loop indexes both vectors with the same i.
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].id, want[i].id) << i;
    EXPECT_EQ(got[i].label, want[i].label) << i;
    EXPECT_EQ(got[i].kind, want[i].kind) << i;
    const int id = got[i].id;
    // Only ids in one of these two groups have their enabled state checked. Others, such as Reset
    // Axes (1307) or the mouse tools (1319 and 1320), are compared by id, label and kind alone.
    const bool plot_command = id == 1308 || id == 1310 || id == 1311 || (id >= 1312 && id <= 1318);
    const bool window_command =
        id == 1207 || id == 1208 || id == 1209 || (id >= 1210 && id <= 1212) || id == 1219 || id == 1221;
    if (plot_command || window_command) {
      // The groups share no id, so window_command is the expected state for both: true for a
      // window command, false for a plot command.
      EXPECT_EQ(got[i].enabled, window_command) << id;
    }
  }
}

TEST_F(MainMenus, TheDiagramSetsTheMouseToolAndFullScreenStaysUnchecked) {
  ASSERT_NE(NewDiagram(), nullptr);
  // The builder's table has Hand Tool checked, so a checked Marquee Zoom shows that the frame's
  // current tool was applied when the menu opened. Switching back checks the other direction.
  frame_->Windows().SetMarqueeZoomTool(true);
  wxMenu* menu = Diagram();
  EXPECT_TRUE(menu->IsChecked(1319));
  EXPECT_FALSE(menu->IsChecked(1320));
  frame_->Windows().SetMarqueeZoomTool(false);
  menu = Diagram();
  EXPECT_FALSE(menu->IsChecked(1319));
  EXPECT_TRUE(menu->IsChecked(1320));

  Command(1219);
  // Going full screen takes the window system some time, hence the longer wait. The second 1219
  // command toggles back, so the frame is in its normal state again before it is torn down.
  RunEventLoopFor(300);
  ASSERT_TRUE(frame_->IsFullScreen());
  EXPECT_FALSE(Diagram()->IsChecked(1219));
  Command(1219);
  RunEventLoopFor(300);
}

// ---- Window -----------------------------------------------------------------------------------

const std::vector<Row> kArrangement = {kSeparator,
                                       N(5230, "Cascade"),
                                       N(5231, "Tile Horizontally"),
                                       N(5232, "Tile Vertically"),
                                       N(5233, "Arrange Icons", false),
                                       kSeparator,
                                       N(5235, "Next"),
                                       N(5234, "Previous")};

TEST_F(MainMenus, WindowWithoutChildren) {
  // The rows of kArrangement, all disabled, and no window list or separator after them.
  ExpectRows(Window(), {kSeparator, N(5230, "Cascade", false), N(5231, "Tile Horizontally", false),
                        N(5232, "Tile Vertically", false), N(5233, "Arrange Icons", false), kSeparator,
                        N(5235, "Next", false), N(5234, "Previous", false)});
}

TEST_F(MainMenus, WindowListsTheWindowsOfEveryPage) {
  for (const char* page : {"Intake", "Cylinders", "Exhaust"})
    frame_->Projects().GetTabBar()->AddPage(new wxWindow(frame_->Projects().GetTabBar(), wxID_ANY), page);
  ChildFrame* a = Plain("frame_1", "Speed", 0);
  ChildFrame* b = Plain("dyno_2", "Cylinder 1", 1);
  Plain("frame_3", "", 2);
  Plain("frame_5", "Pageless", -1);  // on no page: not listed
  Plain("messages", "Messages", 0);  // not a plot window
  Plain("frame_6", "Far", 7);        // past the pages: no page name
  RunEventLoopFor(50);
  Activated(a);
  std::vector<Row> want = kArrangement;
  // Ids count the listed windows from 826 and do not follow the number in the name: the pageless
  // window and the messages window use up none, so frame_6 gets 829. A label is the page name, a
  // colon and the title; an empty title leaves "Exhaust: ", and a window past the last page shows
  // its title alone.
  want.insert(want.end(), {kSeparator, C(826, "Intake: Speed", true, true), C(827, "Cylinders: Cylinder 1"),
                           C(828, "Exhaust: "), C(829, "Far")});
  ExpectRows(Window(), want);
  // Each entry reaches its own window and page.
  const std::pair<int, ChildFrame*> entries[] = {{827, b}, {826, a}};
  for (const auto& [id, window] : entries) {
    Command(id);
    EXPECT_EQ(frame_->GetActiveChild(), window) << id;
    EXPECT_EQ(frame_->Windows().GetCurrentTab(), window->GetTabNumber()) << id;
    wxMenu* menu = Window();
    // Exactly one entry may be checked, the one just chosen.
    for (int other = 826; other <= 829; ++other) EXPECT_EQ(menu->IsChecked(other), other == id) << id << " " << other;
  }
}

TEST_F(MainMenus, WindowLabelsWithoutPagesAndCollapsedWindows) {
  ChildFrame* named = Plain("frame_1", "Speed", 0);
  Plain("frame_4", "", 0);
  RunEventLoopFor(50);
  Activated(named);
  std::vector<Row> want = kArrangement;
  // With no pages in the tab bar there is no prefix, and a window without a title is listed by its
  // name in angle brackets.
  want.insert(want.end(), {kSeparator, C(826, "Speed", true, true), C(827, "<frame_4>")});
  ExpectRows(Window(), want);
  named->Iconize(true);
  RunEventLoopFor(100);
  ASSERT_TRUE(named->IsCollapsed());
  // Arrange Icons is disabled in the other tables because no window there is collapsed; one
  // collapsed window is enough to enable it.
  EXPECT_TRUE(Window()->IsEnabled(5233));
}

TEST_F(MainMenus, WindowListStopsAtAHundredWindows) {
  // One window more than the list takes. The entries run from 826 to 826 + 99 = 925, so W101 is
  // left out, and the menu has 8 arrangement rows, one separator and 100 windows.
  for (int i = 1; i <= 101; ++i) Plain(wxString::Format("frame_%d", i), wxString::Format("W%d", i), 0);
  RunEventLoopFor(50);
  const std::vector<Row> rows = Rows(Window());
  ASSERT_EQ(rows.size(), kArrangement.size() + 1 + 100);
  EXPECT_EQ(rows.back().id, 925);
  EXPECT_EQ(rows.back().label, "W100");
}

// ---- Help -------------------------------------------------------------------------------------

TEST_F(MainMenus, HelpAndTheWaitingCrashReports) {
  const char* saved = std::getenv("XDG_DATA_HOME");
  // Copied into a string because the pointer from getenv may become invalid once setenv changes
  // the variable. The optional keeps an unset variable apart from one set to an empty value, so
  // the end of the test can restore either.
  const std::optional<std::string> before = saved ? std::optional<std::string>(saved) : std::nullopt;
  ::setenv("XDG_DATA_HOME", home_.c_str(), 1);
  const std::filesystem::path dumps = home_ / "Meridel" / "KordalRT";
  std::filesystem::create_directories(dumps);
  const std::vector<Row> upload = {N(1300, "Crash Reports", false), N(1302, "Hardware Log"), N(1301, "DAQ Debug"),
                                   N(1303, "All Settings")};
  wxMenu* help = Help();
  ExpectRows(help, {N(1294, "Contents", false),
                    N(1295, "Index", false),
                    kSeparator,
                    N(1296, "About"),
                    N(1299, "Check For Updates..."),
                    {0, "Upload to Support", 'S'}});
  ExpectRows(Submenu(help, "Upload to Support"), upload, "no dump");
  // The temporary stream is destroyed at the end of this statement, so the file is written and
  // closed before the menu opens again.
  std::ofstream(dumps / "KordalRT64_MiniDump_1.dmp.gz") << "dump";
  std::vector<Row> waiting = upload;
  waiting[0].enabled = true;
  // Help is opened anew, since the menu from before the dump was written cannot show it. Only the
  // Crash Reports row changes.
  ExpectRows(Submenu(Help(), "Upload to Support"), waiting, "one dump");
  if (before)
    ::setenv("XDG_DATA_HOME", before->c_str(), 1);
  else
    ::unsetenv("XDG_DATA_HOME");
}

}  // namespace
