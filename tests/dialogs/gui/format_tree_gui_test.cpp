// The "Format" dialog's tree, live edits, "Columns" list and formula category on a real
// display: the tree a two-axis diagram gets, a channel moved to the other axis, relabelling,
// edits mirrored with one handler run per user edit, moving and unticking columns, the keys the
// list takes, and the formula rows' editors.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/propgrid/propgrid.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>
#include <wx/valtext.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "analysis/abscissa.h"
#include "diagram/plot_list.h"
#include "dialogs/format/format_grid.h"
#include "dialogs/format/format_plot_dlg.h"
#include "plot/plot_state.h"
#include "realtime/custom_function.h"
#include "tests/dialogs/gui/format_fixture.h"
#include "tests/dialogs/gui/modal_run.h"
#include "tests/plot/layout_fixtures.h"
#include "util/gui/window_helpers.h"
#include "tests/support/user_input.h"

namespace {

using dialogs_test::RunLoopFor;
using kordal::plot::PlotState;
using kordal::plot::testing::Diagram;

PlotAxis* Channel(const char* name, int32_t axis_index, const char* title = "", const char* units = "") {
  PlotAxis* axis = Diagram::Axis(ABSCISSA_CRANKANGLE, -10, 10, 4, 1);
  axis->name = name;
  axis->axis_index = axis_index;
  axis->title = title;
  axis->units = units;
  axis->icon = 11;
  return axis;
}

std::vector<wxString> Children(wxTreeCtrl* tree, const wxTreeItemId& parent) {
  std::vector<wxString> labels;
  wxTreeItemIdValue cookie;
  for (wxTreeItemId child = tree->GetFirstChild(parent, cookie); child.IsOk();
       child = tree->GetNextChild(parent, cookie))
    labels.push_back(tree->GetItemText(child));
  return labels;
}

class FormatTreeDialog : public dialogs_test::FormatDialogTest {
 protected:
  // The user's edit of a property: the grid raises its changed event.
  static void Edit(wxPropertyGrid* page, const char* name, const wxVariant& value) {
    ASSERT_TRUE(page->GetPropertyByName(name)) << name;
    page->ChangePropertyValue(name, value);
  }
};

TEST_F(FormatTreeDialog, ATwoAxisDiagramShowsBothAxesWithTheirChannelsAndSelectsTheRoot) {
  Diagram d;
  d.Add(Channel("PRESS1", 0, "Pressure"), Channel("CA", 0));
  d.Add(Channel("PRESS2", 0), Channel("CA", 0))->status = kPlotStatusNone;
  d.Add(Channel("RPM", 1, "Speed"), Channel("CA", 0));
  PlotState state(nullptr, nullptr, d.head);
  FormatPlot dialog(host_, nullptr, state.GetPlotList(), &state);
  dialog.Show();
  wxTreeCtrl* tree = dialog.GetTree();
  const wxTreeItemId root = dialog.GetRootItem();
  ASSERT_TRUE(root.IsOk());
  EXPECT_EQ(tree->GetItemText(root), "Diagram 3");
  EXPECT_EQ(tree->GetItemImage(root), 4);
  EXPECT_EQ(Children(tree, root), (std::vector<wxString>{"Pressure", "Speed"}));
  EXPECT_EQ(Children(tree, dialog.GetAxisItem(0)), (std::vector<wxString>{"PRESS1", "PRESS2*"}));
  EXPECT_EQ(Children(tree, dialog.GetAxisItem(1)), (std::vector<wxString>{"RPM"}));
  EXPECT_EQ(tree->GetItemImage(dialog.GetAxisItem(1)), 8);
  EXPECT_EQ(tree->GetSelection(), root);
  EXPECT_TRUE(dialog.GetPage(0)->IsShown());
  EXPECT_TRUE(tree->IsExpanded(dialog.GetAxisItem(0)));
  if (const char* shot = std::getenv("KORDAL_FORMAT_TREE_SHOT_MS")) RunLoopFor(std::atoi(shot));
  dialog.Hide();
}

TEST_F(FormatTreeDialog, MovingAChannelRightAddsTheAxisNodeLabelledFromTheChannel) {
  Diagram d;
  d.Add(Channel("PRESS1", 0, "Left"), Channel("CA", 0));
  d.Add(Channel("PRESS2", 0, "", "bar"), Channel("CA", 0));
  PlotState state(nullptr, nullptr, d.head);
  FormatPlot dialog(host_, nullptr, state.GetPlotList(), &state);
  wxTreeCtrl* tree = dialog.GetTree();
  EXPECT_EQ(Children(tree, dialog.GetRootItem()), (std::vector<wxString>{"Left"}));
  EXPECT_FALSE(dialog.GetAxisItem(1).IsOk());
  int runs = 0;
  dialog.Bind(wxEVT_PG_CHANGED, [&runs](wxPropertyGridEvent& event) {
    ++runs;
    event.Skip();
  });
  Edit(dialog.GetPage(4), "Y_Axis", wxVariant(1L));
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(Children(tree, dialog.GetRootItem()), (std::vector<wxString>{"Left", "PRESS2 [bar]"}));
  EXPECT_EQ(Children(tree, dialog.GetAxisItem(1)), (std::vector<wxString>{"PRESS2"}));
  EXPECT_EQ(dialog.GetPage(2)->GetPropertyValueAsString("Y_Label"), "PRESS2 [bar]");
  EXPECT_EQ(dialog.AxisFree(1), 0);
  // The diagram is untouched until Apply.
  EXPECT_EQ(d.head->next->y_axis->axis_index, 0);
}

TEST_F(FormatTreeDialog, AnXMinimumShowsOnBothAxisPagesAfterOneHandlerRun) {
  Diagram d;
  d.Add(Channel("PRESS1", 0), Channel("CA", 0));
  d.Add(Channel("RPM", 1), Channel("CA", 0));
  PlotState state(nullptr, nullptr, d.head);
  FormatPlot dialog(host_, nullptr, state.GetPlotList(), &state);
  int runs = 0;
  dialog.Bind(wxEVT_PG_CHANGED, [&runs](wxPropertyGridEvent& event) {
    ++runs;
    event.Skip();
  });
  Edit(dialog.GetPage(1), "X_Minimum", wxVariant(5.0));
  EXPECT_EQ(runs, 1);
  EXPECT_DOUBLE_EQ(dialog.GetPage(2)->GetPropertyValueAsDouble("X_Minimum"), 5.0);
  EXPECT_FLOAT_EQ(d.head->x_axis->min, -10.0f);
  Edit(dialog.GetPage(2), "X_Label", wxVariant(wxString("Crank")));
  EXPECT_EQ(dialog.GetPage(1)->GetPropertyValueAsString("X_Label"), "Crank");
  EXPECT_EQ(runs, 2);
}

TEST_F(FormatTreeDialog, RelabellingTheLeftAxisWritesItsPageAndACancelledEditNothing) {
  Diagram d;
  d.Add(Channel("PRESS1", 0, "Left"), Channel("CA", 0));
  d.Add(Channel("RPM", 1, "Right"), Channel("CA", 0));
  PlotState state(nullptr, nullptr, d.head);
  FormatPlot dialog(host_, nullptr, state.GetPlotList(), &state);
  wxTreeCtrl* tree = dialog.GetTree();
  auto end_edit = [&](const wxTreeItemId& item, const char* label, bool cancelled) {
    tree->SelectItem(item);
    wxTreeEvent event(wxEVT_TREE_END_LABEL_EDIT, tree, item);
    event.SetLabel(label);
    event.SetEditCanceled(cancelled);
    tree->GetEventHandler()->ProcessEvent(event);
  };
  end_edit(dialog.GetAxisItem(0), "Cylinder pressure", false);
  EXPECT_EQ(dialog.GetPage(1)->GetPropertyValueAsString("Y_Label"), "Cylinder pressure");
  EXPECT_EQ(dialog.GetPage(2)->GetPropertyValueAsString("Y_Label"), "Right");
  end_edit(dialog.GetAxisItem(0), "", true);
  EXPECT_EQ(dialog.GetPage(1)->GetPropertyValueAsString("Y_Label"), "Cylinder pressure");
  end_edit(dialog.GetRootItem(), "Engine", false);
  EXPECT_EQ(dialog.GetHostLabel(), "Engine");
  EXPECT_EQ(host_->GetLabel(), "Diagram 3");
  end_edit(dialog.GetRootItem(), "", true);
  EXPECT_EQ(dialog.GetHostLabel(), "Engine");
  // A channel's relabel is vetoed before it begins.
  wxTreeItemIdValue cookie;
  const wxTreeItemId channel = tree->GetFirstChild(dialog.GetAxisItem(0), cookie);
  tree->SelectItem(channel);
  wxTreeEvent begin(wxEVT_TREE_BEGIN_LABEL_EDIT, tree, channel);
  tree->GetEventHandler()->ProcessEvent(begin);
  EXPECT_FALSE(begin.IsAllowed());
  tree->SelectItem(dialog.GetAxisItem(1));
  wxTreeEvent axis_begin(wxEVT_TREE_BEGIN_LABEL_EDIT, tree, dialog.GetAxisItem(1));
  tree->GetEventHandler()->ProcessEvent(axis_begin);
  EXPECT_TRUE(axis_begin.IsAllowed());
}

struct Row {
  wxString text;
  wxUIntPtr code;
  bool ticked;
  friend bool operator==(const Row&, const Row&) = default;
};

std::vector<Row> Rows(wxListCtrl* list) {
  std::vector<Row> rows;
  for (long row = 0; row < list->GetItemCount(); ++row)
    rows.push_back({list->GetItemText(row), list->GetItemData(row), list->IsItemChecked(row)});
  return rows;
}

void SelectRows(wxListCtrl* list, const std::vector<long>& rows) {
  for (long row = 0; row < list->GetItemCount(); ++row) list->SetItemState(row, 0, wxLIST_STATE_SELECTED);
  for (long row : rows) list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
}

void Key(wxDialog& dialog, int code, int modifiers) {
  wxKeyEvent key(wxEVT_CHAR_HOOK);
  key.m_keyCode = code;
  key.m_controlDown = (modifiers & wxMOD_CONTROL) != 0;
  key.m_altDown = (modifiers & wxMOD_ALT) != 0;
  key.SetEventObject(&dialog);
  dialog.GetEventHandler()->ProcessEvent(key);
}

TEST_F(FormatTreeDialog, TheColumnsMoveWithTheirTicksAndTheLastTickStays) {
  Diagram d;
  d.Add(Channel("PRESS1", 0), nullptr);
  FormatPlot dialog(host_, nullptr, d.head, nullptr);
  dialog.Show();
  wxListCtrl* list = dialog.GetColumnsList();
  EXPECT_TRUE(list->IsShown());
  // Row 1 ticked and row 2 not, so the ticks are seen to travel.
  list->CheckItem(1, true);
  list->CheckItem(2, false);
  const std::vector<Row> start = Rows(list);
  SelectRows(list, {2, 3});
  dialogs_test::Press(dialog, FormatPlot::kUpButtonId);
  std::vector<Row> moved = start;
  std::rotate(moved.begin() + 1, moved.begin() + 2, moved.begin() + 4);
  EXPECT_EQ(Rows(list), moved);
  EXPECT_EQ(list->GetItemState(1, wxLIST_STATE_SELECTED), wxLIST_STATE_SELECTED);
  EXPECT_EQ(list->GetItemState(2, wxLIST_STATE_SELECTED), wxLIST_STATE_SELECTED);
  EXPECT_EQ(list->GetItemState(3, wxLIST_STATE_SELECTED), 0);
  // Down again with Alt+Down while the list has the focus; Down alone does nothing.
  ASSERT_TRUE(kordal::user_input::Focus(list));
  Key(dialog, WXK_DOWN, 0);
  EXPECT_EQ(Rows(list), moved);
  Key(dialog, WXK_DOWN, wxMOD_ALT);
  EXPECT_EQ(Rows(list), start);
  Key(dialog, 'A', 0);
  EXPECT_EQ(list->GetSelectedItemCount(), 2);
  Key(dialog, 'A', wxMOD_CONTROL);
  EXPECT_EQ(list->GetSelectedItemCount(), list->GetItemCount());
  // Unticking every row leaves the last one unticked ticked again.
  const long last = list->GetItemCount() - 1;
  list->CheckItem(last, true);
  for (long row = 0; row < last; ++row) list->CheckItem(row, false);
  EXPECT_FALSE(list->IsItemChecked(0));
  list->CheckItem(last, false);
  EXPECT_TRUE(list->IsItemChecked(last));
  dialog.Hide();
}

TEST_F(FormatTreeDialog, CtrlAInAPageReachesThePage) {
  Diagram d;
  d.Add(Channel("PRESS1", 0), nullptr);
  FormatPlot dialog(host_, nullptr, d.head, nullptr);
  dialog.Show();
  wxTreeCtrl* tree = dialog.GetTree();
  wxTreeItemIdValue cookie;
  tree->SelectItem(tree->GetFirstChild(dialog.GetRootItem(), cookie));
  wxPropertyGrid* page = dialog.GetPage(3);
  ASSERT_TRUE(page->IsShown());
  int keys = 0;
  page->Bind(wxEVT_KEY_DOWN, [&keys](wxKeyEvent& event) {
    if (event.GetKeyCode() == 'A' && event.ControlDown()) ++keys;
    event.Skip();
  });
  const int selected_before = dialog.GetColumnsList()->GetSelectedItemCount();
  ASSERT_TRUE(kordal::user_input::Focus(page));
  wxUIActionSimulator user;
  user.Char('a', wxMOD_CONTROL);
  kordal::user_input::LoopUntil([&keys] { return keys > 0; }, 3000);
  EXPECT_EQ(keys, 1);
  EXPECT_EQ(dialog.GetColumnsList()->GetSelectedItemCount(), selected_before);
  dialog.Hide();
}

TEST_F(FormatTreeDialog, TheFormulaRowsLimitTheirEditorsAndShowTheFormulaOnOneLine) {
  Diagram d;
  PlotAxis* y = Channel("P_CALC", 0);
  PlotData* plot = d.Add(y, nullptr);
  y->calculation = std::make_unique<CustomFunction>(plot, y, "a=y;\nb=a*2", "P_CALC", "bar", "Doubled");
  d.Add(Channel("PRESS1", 0), nullptr);
  FormatPlot dialog(host_, nullptr, d.head, nullptr);
  wxPropertyGrid* page = dialog.GetPage(3);
  ASSERT_TRUE(page->GetPropertyByName("Channel Formula"));
  EXPECT_FALSE(dialog.GetPage(4)->GetPropertyByName("Channel Formula"));
  struct Limit {
    const char* name;
    int length;
  };
  for (const Limit& l : {Limit{"Custom Channel Name", 63}, Limit{"Custom Units", 10}, Limit{"Custom Description", 255}})
    EXPECT_EQ(page->GetPropertyByName(l.name)->GetMaxLength(), l.length) << l.name;
  auto* validator = dynamic_cast<wxTextValidator*>(page->GetPropertyByName("Custom Channel Name")->GetValidator());
  ASSERT_NE(validator, nullptr);
  for (const char* refused : {"P CALC", "P.CALC", "P(1)", "P[1]"})
    EXPECT_FALSE(validator->IsValid(refused).empty()) << refused;
  EXPECT_TRUE(validator->IsValid("P_calc-2").empty());
  EXPECT_EQ(page->GetPropertyByName("Custom Units")->GetValidator(), nullptr);
  const wxString shown = page->GetPropertyByName("Custom Formula")->GetDisplayedString();
  EXPECT_EQ(shown.Find('\n'), wxNOT_FOUND) << shown;
  EXPECT_EQ(shown, "a=y;\\nb=a*2");
  // The multi-line editor gets the lines back.
  wxString lines;
  wxPropertyGrid::ExpandEscapeSequences(lines, shown);
  EXPECT_EQ(lines, "a=y;\nb=a*2");
}

TEST_F(FormatTreeDialog, AHighFontSizeReachesEveryCellFontAndHiddenGreysTheSelectedChannel) {
  Diagram d;
  d.Add(Channel("PRESS1", 0), nullptr);
  d.Add(Channel("PRESS2", 0), nullptr);
  for (PlotData* item = d.head; item; item = item->next)
    for (ReadoutLook* look : {&item->readout.normal, &item->readout.high.look, &item->readout.low.look})
      look->face = "DejaVu Serif";
  FormatPlot items(host_, nullptr, d.head, nullptr);
  wxFont big = GetPropertyFont(items.GetPage(3), "High Font");
  big.SetPointSize(12);
  wxVariant value;
  value << big;
  Edit(items.GetPage(3), "High Font", value);
  for (uint32_t page = 3; page < 5; ++page)
    for (const char* font : {"Font", "High Font", "Low Font"}) {
      const wxFont shown = GetPropertyFont(items.GetPage(page), font);
      EXPECT_EQ(shown.GetPointSize(), 12) << page << font;
      EXPECT_EQ(shown.GetFaceName(), "DejaVu Serif") << page << font;
    }

  PlotState state(nullptr, nullptr, d.head);
  FormatPlot diagram(host_, nullptr, state.GetPlotList(), &state);
  wxTreeCtrl* tree = diagram.GetTree();
  wxTreeItemIdValue cookie;
  tree->GetFirstChild(diagram.GetAxisItem(0), cookie);
  const wxTreeItemId second = tree->GetNextChild(diagram.GetAxisItem(0), cookie);
  tree->SelectItem(second);
  Edit(diagram.GetPage(4), "Hidden", wxVariant(true));
  EXPECT_EQ(tree->GetItemTextColour(second), *wxLIGHT_GREY);
  Edit(diagram.GetPage(4), "Hidden", wxVariant(false));
  EXPECT_EQ(tree->GetItemTextColour(second), *wxBLACK);
}

}  // namespace
