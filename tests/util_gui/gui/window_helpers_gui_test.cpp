// Window and control helpers on real controls under Xvfb.
#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/propgrid/advprops.h>
#include <wx/propgrid/propgrid.h>
#include <wx/utils.h>

#include <functional>

#include "util/gui/window_helpers.h"

namespace {

// A failed widget-library assertion fails the test instead of opening a dialog.
void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg) {
  ADD_FAILURE_AT(file.utf8_str(), line) << func << ": " << cond << " " << msg;
}
struct AssertGuard : ::testing::Environment {
  void SetUp() override { wxSetAssertHandler(FailOnAssert); }
};
const auto* const assert_guard = ::testing::AddGlobalTestEnvironment(new AssertGuard);

class Controls : public ::testing::Test {
 protected:
  void TearDown() override {
    kordal::gui::SetDisplaySizeSource(nullptr);
    frame->Destroy();
  }
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "controls", wxDefaultPosition, wxSize(600, 400));
};

TEST_F(Controls, WindowSizeFollowsTheDisplay) {
  auto* dialog = new wxDialog(frame, wxID_ANY, "d");
  struct Case {
    wxSize display, size;
  } cases[] = {{{1920, 1080}, {960, 648}}, {{1280, 720}, {800, 600}}};
  for (const auto& c : cases) {
    kordal::gui::SetDisplaySizeSource([&] { return c.display; });
    SetWindowSizeFromDisplay(dialog, 0.5, 0.6, 800, 600);
    EXPECT_EQ(dialog->GetSize(), c.size);
    EXPECT_EQ(dialog->GetMinSize(), wxSize(800, 600));
  }
  kordal::gui::SetDisplaySizeSource(nullptr);  // the real display: scripts/test's Xvfb screen
  if (wxGetDisplaySize() == wxSize(1920, 1080)) {
    SetWindowSizeFromDisplay(dialog, 0.5, 0.6, 800, 600);
    EXPECT_EQ(dialog->GetSize(), wxSize(960, 648));
  }
  SetWindowSizeFromDisplay(nullptr, 0.5, 0.5, 1, 1);
  dialog->Destroy();
}

TEST_F(Controls, WindowState) {
  EXPECT_FALSE(IsWindowMinimised(nullptr));
  EXPECT_FALSE(IsWindowMaximised(nullptr));
  EXPECT_FALSE(IsWindowMinimised(frame));
  auto* panel = new wxPanel(frame);
  EXPECT_FALSE(IsWindowMaximised(panel));
  frame->Show();
  BringToTop(frame);
  BringToTop(nullptr);
}

TEST_F(Controls, ChoiceClientData) {
  auto* choice = new wxChoice(frame, wxID_ANY);
  EXPECT_EQ(GetSelectedClientData(choice), INT32_MIN);
  EXPECT_EQ(AppendWithClientData(choice, "minus", -7), 0);
  EXPECT_EQ(AppendWithClientData(choice, "big", 0x7FFFFFFF), 1);
  EXPECT_EQ(GetSelectedClientData(choice), INT32_MIN) << "no selection";
  EXPECT_TRUE(SelectByClientData(choice, 0x7FFFFFFF));
  EXPECT_EQ(choice->GetSelection(), 1);
  EXPECT_EQ(GetSelectedClientData(choice), 0x7FFFFFFF);
  EXPECT_FALSE(SelectByClientData(choice, 3));
  EXPECT_EQ(choice->GetSelection(), 1) << "unchanged";
  EXPECT_TRUE(SelectByClientData(choice, -7));
  EXPECT_EQ(GetSelectedClientData(choice), -7);
  EXPECT_EQ(GetSelectedClientData(nullptr), INT32_MIN);
  EXPECT_EQ(AppendWithClientData(nullptr, "x", 1), -1);
}

TEST_F(Controls, Validators) {
  auto valid = [](wxTextValidator v, const char* text) { return v.IsValid(text).empty(); };
  EXPECT_TRUE(valid(IdentifierValidator(), "Cyl_1-Pressure"));
  EXPECT_FALSE(valid(IdentifierValidator(), "Cyl 1"));
  EXPECT_FALSE(valid(IdentifierValidator(), "p.max"));
}

TEST_F(Controls, MenuLookups) {
  auto* bar = new wxMenuBar;
  auto* file = new wxMenu;
  file->Append(wxID_OPEN, "&Open");
  file->Append(wxID_SAVE, "Save");
  file->AppendSeparator();
  auto* recent = new wxMenu;
  recent->Append(wxID_FILE1, "Project &1");
  file->AppendSubMenu(recent, "Recent");
  bar->Append(file, "&File");
  bar->Append(new wxMenu, "View");
  frame->SetMenuBar(bar);
  EXPECT_EQ(FindMenuByTitle(bar, "File"), file);
  EXPECT_EQ(FindMenuByTitle(bar, "Help"), nullptr);
  EXPECT_EQ(FindMenuByTitle(nullptr, "File"), nullptr);
  EXPECT_EQ(FindMenuItemByLabel(file, "Save")->GetId(), wxID_SAVE);
  EXPECT_EQ(FindMenuItemByLabel(file, "Open")->GetId(), wxID_OPEN);
  EXPECT_EQ(FindMenuItemByLabel(file, "Close"), nullptr);
  EXPECT_EQ(FindMenuItemByLabel(file, "Recent")->GetSubMenu(), recent);
  EXPECT_EQ(FindMenuItemByLabel(file, "Project 1")->GetId(), wxID_FILE1);
  ClearMenu(file);
  EXPECT_EQ(file->GetMenuItemCount(), 0u);
  ClearMenu(nullptr);
}

TEST_F(Controls, PropertyGridColoursAndFonts) {
  auto* grid = new wxPropertyGrid(frame, wxID_ANY);
  grid->Append(new wxColourProperty("Trace colour", "trace_colour", *wxRED));
  grid->Append(new wxFontProperty("Axis font", "axis_font", *wxNORMAL_FONT));
  EXPECT_EQ(GetPropertyColour(grid, "trace_colour"), *wxRED);
  EXPECT_EQ(GetPropertyColour(grid, "missing"), *wxWHITE);
  EXPECT_EQ(GetPropertyColour(nullptr, "trace_colour"), *wxWHITE);
  wxFont bold = *wxNORMAL_FONT;
  bold.SetWeight(wxFONTWEIGHT_BOLD);
  SetPropertyFont(grid, "axis_font", bold);
  EXPECT_EQ(GetPropertyFont(grid, "axis_font").GetWeight(), wxFONTWEIGHT_BOLD);
  SetPropertyFont(grid, "missing", bold);
  EXPECT_EQ(GetPropertyFont(grid, "missing"), wxFont());
}

// Runs the event loop until `done` holds, for about two seconds at most.
void WaitUntil(const std::function<bool()>& done) {
  for (int tick = 0; tick < 100 && !done(); ++tick) {
    wxMilliSleep(20);
    wxYield();
  }
}

TEST_F(Controls, ListScrollsToThePageStartingAtFirst) {
  auto* list = new wxListCtrl(frame, wxID_ANY, wxDefaultPosition, wxSize(200, 200), wxLC_REPORT);
  list->InsertColumn(0, "item");
  for (int i = 0; i < 100; ++i) list->InsertItem(i, wxString::Format("item %d", i));
  frame->Show();
  // The list has its page only once the window manager has framed and sized the window.
  int per_page = 0;
  WaitUntil([&] {
    const int before = per_page;
    per_page = list->GetCountPerPage();
    return list->IsShownOnScreen() && per_page > 0 && per_page == before;
  });
  ASSERT_GT(per_page, 0);
  ASSERT_LT(per_page, 100);
  EnsureListItemVisible(list, 60);
  WaitUntil([&] { return list->GetTopItem() > 0; });
  const long top = list->GetTopItem();
  EXPECT_LE(top, 60 + per_page - 1);
  EXPECT_GE(top + list->GetCountPerPage(), 60 + per_page - 1);
  EnsureListItemVisible(nullptr, 3);
}

TEST_F(Controls, NotebookTabsTakeTheWidestTitle) {
  auto* notebook = new wxNotebook(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxNB_FIXEDWIDTH);
  notebook->AddPage(new wxPanel(notebook), "A");
  notebook->AddPage(new wxPanel(notebook), "B");
  EXPECT_EQ(SetNotebookPageText(notebook, 1, "B2"), wxSize(100, 20)) << "short titles: minimum";
  const wxString title(300, 'W');
  const wxSize extent = notebook->GetTextExtent(title);
  EXPECT_EQ(SetNotebookPageText(notebook, 1, title),
            wxSize(static_cast<int>(extent.x * 1.1), std::max(static_cast<int>(extent.y * 1.1), 20)));
  EXPECT_EQ(notebook->GetPageText(1), title);
  EXPECT_EQ(SetNotebookPageText(notebook, 7, "out of range"), wxDefaultSize);
  EXPECT_EQ(SetNotebookPageText(nullptr, 0, "x"), wxDefaultSize);
}

}  // namespace
