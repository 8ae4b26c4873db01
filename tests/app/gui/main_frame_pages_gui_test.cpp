// The main window's tab pages under Xvfb: the page commands on the page the menu was opened
// on (or on none), and the operations behind them with real child windows on the pages.
#include <gtest/gtest.h>
#include <wx/notebook.h>

#include <optional>
#include <vector>

#include "app/mdi/child_frame.h"
#include "app/main_frame.h"
#include "app/projects/project_commands.h"
#include "diagram/plot_list.h"
#include "util/gui/window_helpers.h"
#include "gui_support.h"
#include "main_frame_fixture.h"
#include "text_answering_ui.h"

namespace {

using kordal::test::RunEventLoopFor;
using namespace kordal::app;

// Drives the page operations two ways, as menu events sent to the main window and as direct calls
// on Projects(), then compares the tab labels with the tab numbers held by the child windows.
// Pages are addressed by zero-based index while generated labels count from one, so "Page 1"
// starts out at index 0. An index of -1 means no page. Closing and showing windows partly happens
// in the event loop, so tests that depend on it run the loop before they look.
constexpr int kInsert = 1400, kDelete = 1401, kRename = 1402, kDuplicate = 1403;

class TabPages : public kordal::test::MainFrameTest {
 protected:
  TabPages() : MainFrameTest("kordal_pages") {}

  void SetUp() override {
    MainFrameTest::SetUp();
    MakeFrame(wxSize(1200, 700));
    // The project part takes ownership of the prompt object, so the plain pointer has to be taken
    // before the move. Tests use it to set the next answer and to read what was asked.
    auto ui = std::make_unique<kordal::test::TextAnsweringUi>();
    ui_ = ui.get();
    frame_->Projects().SetProjectUi(std::move(ui));
    frame_->Show();
    RunEventLoopFor(100);
  }

  // A page command from the page bar's menu opened beside the tabs (no page).
  void Command(int id) {
    // Hides the base fixture's Command and, unlike it, sets no event object.
    wxCommandEvent event(wxEVT_MENU, id);
    frame_->ProcessWindowEvent(event);
  }
  // Shows the window only if `tab` is the current page at that moment, so a test calls SetTab
  // before adding windows. The counter gives each one its own name and offset: the first is
  // frame_1 at (40, 30), the second frame_2 at (80, 60).
  ChildFrame* AddWindow(int32_t tab, const wxString& title) {
    auto* child = new ChildFrame(frame_, title);
    child->SetName(wxString::Format("frame_%d", ++named_));
    child->SetTabNumber(tab);
    child->SetSize(wxRect(40 * named_, 30 * named_, 300, 200));
    child->Show(tab == frame_->Windows().GetCurrentTab());
    return child;
  }
  std::vector<wxString> Labels() const {
    std::vector<wxString> labels;
    for (size_t i = 0; i < frame_->Projects().GetTabBar()->GetPageCount(); ++i)
      labels.push_back(frame_->Projects().GetTabBar()->GetPageText(i));
    return labels;
  }
  // The live windows of a page (closed ones have gone by then).
  std::vector<ChildFrame*> OnTab(int32_t tab) const {
    std::vector<ChildFrame*> found;
    // Keeps the order of GetChildFrames, which the tests rely on when they compare whole vectors.
    // A window already being deleted can still be in that list, hence the check.
    for (MdiChildFrame* child : frame_->GetChildFrames())
      if (auto* c = dynamic_cast<ChildFrame*>(child); c && !c->IsBeingDeleted() && c->GetTabNumber() == tab)
        found.push_back(c);
    return found;
  }

  kordal::test::TextAnsweringUi* ui_ = nullptr;
  int named_ = 0;
};

TEST_F(TabPages, InsertOnNoPageAppendsOnePageAndMakesItCurrent) {
  ASSERT_FALSE(frame_->Projects().GetTabBar()->IsShown());
  Command(kInsert);
  EXPECT_EQ(Labels(), std::vector<wxString>{"Page 1"});
  EXPECT_TRUE(frame_->Projects().GetTabBar()->IsShown());
  EXPECT_EQ(frame_->Windows().GetCurrentTab(), 0);
  Command(kInsert);
  EXPECT_EQ(Labels(), (std::vector<wxString>{"Page 1", "Page 2"}));
  EXPECT_EQ(frame_->Windows().GetCurrentTab(), 1);
  EXPECT_EQ(frame_->Projects().GetTabBar()->GetSelection(), 1);
  EXPECT_TRUE(frame_->Projects().IsModified());
  EXPECT_EQ(frame_->Projects().GetPopupPage(), -1);
}

TEST_F(TabPages, InsertBehindAPageMovesTheLaterPagesWindowsUp) {
  for (int i = 0; i < 3; ++i) frame_->Projects().InsertPage(-1);
  frame_->Windows().SetTab(0);
  ChildFrame* first = AddWindow(0, "A");
  ChildFrame* second = AddWindow(1, "B");
  ChildFrame* third = AddWindow(2, "C");
  // Index 1 is "Page 2", so the new page lands at index 2. Its label comes from the new count, 4,
  // which puts "Page 4" before "Page 3", and window C moves from tab 2 to tab 3.
  const int32_t page = frame_->Projects().InsertPage(1);
  frame_->Windows().SetTab(page);
  EXPECT_EQ(page, 2);
  EXPECT_EQ(Labels(), (std::vector<wxString>{"Page 1", "Page 2", "Page 4", "Page 3"}));
  EXPECT_EQ(first->GetTabNumber(), 0);
  EXPECT_EQ(second->GetTabNumber(), 1);
  EXPECT_EQ(third->GetTabNumber(), 3);
  EXPECT_EQ(frame_->Windows().GetCurrentTab(), 2);
  EXPECT_TRUE(OnTab(2).empty());
  EXPECT_EQ(frame_->Projects().GetTabCount(), 4u);
}

TEST_F(TabPages, DeletingTheFirstOfTwoClosesItsWindowsAndMovesTheOthersDown) {
  for (int i = 0; i < 2; ++i) frame_->Projects().InsertPage(-1);
  frame_->Windows().SetTab(0);
  AddWindow(0, "A");
  AddWindow(0, "B");
  ChildFrame* kept = AddWindow(1, "C");
  frame_->Projects().DeletePage(0);
  // Closed windows are deleted from the event loop; counted at once, they could still be in the
  // list checked below.
  RunEventLoopFor(100);
  EXPECT_EQ(OnTab(0), std::vector<ChildFrame*>{kept});
  EXPECT_EQ(frame_->GetChildFrames().size(), 1u) << "the first page's windows are closed";
  EXPECT_EQ(frame_->Projects().GetTabCount(), 1u);
  // The remaining page moves to index 0 but keeps its label; pages are not renumbered.
  EXPECT_EQ(Labels(), std::vector<wxString>{"Page 2"});
  EXPECT_EQ(frame_->Windows().GetCurrentTab(), 0);
  // This window was created hidden, because page 0 was current and it belonged to page 1.
  EXPECT_TRUE(kept->IsShown());
}

TEST_F(TabPages, MakePagelessKeepsTheWindowsAndAddPageBringsTheBarBack) {
  frame_->Projects().InsertPage(-1);
  ChildFrame* a = AddWindow(0, "A");
  ChildFrame* b = AddWindow(0, "B");
  // Deleting the only page takes the page away but not its windows, unlike deleting one of
  // several.
  frame_->Projects().DeletePage(0);
  RunEventLoopFor(100);
  EXPECT_EQ(frame_->Projects().GetTabCount(), 0u);
  EXPECT_FALSE(frame_->Projects().GetTabBar()->IsShown());
  EXPECT_EQ(OnTab(0), (std::vector<ChildFrame*>{a, b}));
  EXPECT_TRUE(a->IsShown() && b->IsShown());
  Command(kInsert);  // "Add Page" of the window area's menu
  EXPECT_TRUE(frame_->Projects().GetTabBar()->IsShown());
  EXPECT_EQ(Labels(), std::vector<wxString>{"Page 1"});
  EXPECT_TRUE(a->IsShown() && b->IsShown());
}

TEST_F(TabPages, NamesFollowTheCountAndMayRepeat) {
  for (int i = 0; i < 3; ++i) frame_->Projects().InsertPage(-1);
  // Leaves "Page 1" and "Page 3". The next insert makes three pages and so is named "Page 3"
  // again.
  frame_->Projects().DeletePage(1);
  frame_->Projects().InsertPage(-1);
  EXPECT_EQ(Labels(), (std::vector<wxString>{"Page 1", "Page 3", "Page 3"}));
}

TEST_F(TabPages, DuplicateCopiesTheWindowsRightBehindThePage) {
  for (int i = 0; i < 3; ++i) frame_->Projects().InsertPage(-1);
  // A name that no count could generate shows that the duplicate takes over the label of its
  // source.
  SetNotebookPageText(frame_->Projects().GetTabBar(), 1, "Cylinder 3");
  frame_->Windows().SetTab(1);
  std::vector<ChildFrame*> originals;
  for (int i = 0; i < 2; ++i) {
    PlotData* plots = nullptr;
    PlotData* plot = AppendPlot(&plots);
    plot->x_axis = NewPlotAxis();
    plot->y_axis = NewPlotAxis();
    originals.push_back(dynamic_cast<ChildFrame*>(frame_->Windows().NewDiagramFrame(plots)));
    // The list stays the test's to free, and it goes before the assertion, which would leave the
    // test on failure.
    FreePlotList(&plots);
    ASSERT_NE(originals.back(), nullptr);
    // The rectangles differ, (60, 40, 320, 240) and (260, 90, 330, 240), so a copy placed like the
    // wrong original is noticed.
    originals.back()->SetSize(wxRect(60 + 200 * i, 40 + 50 * i, 320 + 10 * i, 240));
  }
  ChildFrame* later = AddWindow(2, "Knock");
  RunEventLoopFor(100);
  frame_->Projects().DuplicatePage(1);
  RunEventLoopFor(100);
  EXPECT_EQ(Labels(), (std::vector<wxString>{"Page 1", "Cylinder 3", "Cylinder 3", "Page 3"}));
  EXPECT_EQ(frame_->Windows().GetCurrentTab(), 2);
  EXPECT_EQ(frame_->Projects().GetTabBar()->GetSelection(), 2);
  EXPECT_EQ(later->GetTabNumber(), 3);
  EXPECT_EQ(OnTab(1), originals);
  const std::vector<ChildFrame*> copies = OnTab(2);
  ASSERT_EQ(copies.size(), 2u);
  for (ChildFrame* copy : copies) {
    // Copies may come in either order, so each is paired by title. One that matches neither
    // original is paired with the second and fails the next check.
    ChildFrame* original = copy->GetTitle() == originals[0]->GetTitle() + " - Copy" ? originals[0] : originals[1];
    EXPECT_EQ(copy->GetTitle(), original->GetTitle() + " - Copy");
    EXPECT_EQ(copy->GetRect(), original->GetRect());
    EXPECT_TRUE(copy->IsShown());
    // The duplicate is now the current page, so the windows of the source page are hidden.
    EXPECT_FALSE(original->IsShown());
  }
}

// The prompt refuses an empty name; one that comes back empty all the same (or of blanks only)
// leaves the tab as it was, never blank.
TEST_F(TabPages, RenameAsksWithTheNameAndTakesANameButNoEmptyOne) {
  for (int i = 0; i < 2; ++i) frame_->Projects().InsertPage(-1);
  ui_->answer = wxString("Intake");
  // Clears what the inserts may have marked, so the check below sees the rename alone.
  frame_->Projects().ClearModified();
  frame_->Projects().RenamePage(1);
  EXPECT_EQ(ui_->caption, "Rename 'Page 2'");
  EXPECT_EQ(ui_->value, "Page 2");
  EXPECT_EQ(ui_->message, "");
  EXPECT_EQ(Labels(), (std::vector<wxString>{"Page 1", "Intake"}));
  EXPECT_FALSE(frame_->Projects().IsModified()) << "the double click renames without marking";
  for (const char* empty : {"", "  "}) {
    ui_->answer = wxString(empty);
    frame_->Projects().RenamePage(0);
    EXPECT_EQ(Labels(), (std::vector<wxString>{"Page 1", "Intake"})) << '"' << empty << '"';
  }
  ui_->answer.reset();  // Cancel
  frame_->Projects().RenamePage(0);
  EXPECT_EQ(Labels(), (std::vector<wxString>{"Page 1", "Intake"}));
}

TEST_F(TabPages, CommandsOnNoPageMarkTheProjectButChangeNothing) {
  for (int i = 0; i < 2; ++i) frame_->Projects().InsertPage(-1);
  for (int id : {kDelete, kRename, kDuplicate}) {
    // Cleared on every pass, so each command has to set the mark itself.
    frame_->Projects().ClearModified();
    Command(id);
    EXPECT_TRUE(frame_->Projects().IsModified()) << id;
    EXPECT_EQ(Labels(), (std::vector<wxString>{"Page 1", "Page 2"})) << id;
  }
  // Rename without a page must not even open its prompt.
  EXPECT_EQ(ui_->questions, 0);
}

TEST_F(TabPages, WithoutAPageBarTheCommandsDoNothing) {
  // A window made without its page bar, as a ribbon-less embedding would have it.
  frame_->Projects().GetTabBar()->Destroy();
  // From here on Labels() must not be called, since it reads through the tab bar.
  frame_->Projects().ForgetTabBarForTesting();
  frame_->Projects().ClearModified();
  for (int id : {kInsert, kDelete, kRename, kDuplicate}) Command(id);
  EXPECT_FALSE(frame_->Projects().IsModified());
  // Without a bar the insert reports -1 instead of the index of a new page.
  EXPECT_EQ(frame_->Projects().InsertPage(-1), -1);
}

}  // namespace
