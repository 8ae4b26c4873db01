// OK and Apply of the "Format" dialog through its real property grids: colours and fonts come
// back from the grid's own values, the diagram
// widget's hooks run around the run, the tree root's new name reaches the host and the title,
// and a data list's "Columns" ticks become every item's columns.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/propgrid/propgrid.h>
#include <wx/treectrl.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "analysis/abscissa.h"
#include "diagram/plot_list.h"
#include "dialogs/format/format_plot_dlg.h"
#include "plot/cursor_keys.h"
#include "plot/plot_layout.h"
#include "plot/plot_state.h"
#include "tests/dialogs/gui/format_fixture.h"
#include "tests/dialogs/gui/modal_run.h"
#include "tests/plot/layout_fixtures.h"
#include "util/gui/window_helpers.h"

namespace {

using kordal::plot::PlotState;
using kordal::plot::testing::Diagram;

using dialogs_test::Press;

class FormatApplyDialog : public dialogs_test::FormatDialogTest {};

TEST_F(FormatApplyDialog, ApplyWritesTheGridsValuesIntoTheDiagramAroundTheWidgetsHooks) {
  Diagram d;
  d.Add(Diagram::Axis(ABSCISSA_CRANKANGLE, 0, 10, 4, 1), Diagram::Axis(ABSCISSA_CRANKANGLE, -180, 180, 4, 1));
  PlotState state(nullptr, nullptr, d.head);
  kordal::plot::PlotLayout layout;
  kordal::plot::CursorKeyState keys;
  std::vector<bool> suspends;
  FormatDiagramParts parts{&layout, &keys, true, {}, {}};
  parts.suspend_updates = [&](bool on) { suspends.push_back(on); };
  FormatPlot dialog(host_, nullptr, state.GetPlotList(), &state, parts);

  wxPropertyGrid* diagram_page = dialog.GetPage(0);
  diagram_page->SetPropertyValue("Show Legend", false);
  diagram_page->SetPropertyValue("Show Legend Lines", true);
  diagram_page->SetPropertyValue("Show Legend Deltas", true);
  wxVariant colour;
  colour << wxColour(12, 34, 56);
  diagram_page->SetPropertyValue("Plot Background Colour", colour);
  SetPropertyFont(diagram_page, "Font", wxFont(wxFontInfo(13).FaceName("Monospace").Bold()));
  dialog.GetPage(1)->SetPropertyValue("Y_Maximum", 42.5);
  dialog.GetPage(3)->SetPropertyValue("Label", "renamed");

  // The diagram's name from the tree's root.
  wxTreeCtrl* tree = dialog.GetTree();
  tree->SelectItem(dialog.GetRootItem());
  wxTreeEvent relabel(wxEVT_TREE_END_LABEL_EDIT, tree, dialog.GetRootItem());
  relabel.SetLabel("Cylinder pressure");
  tree->GetEventHandler()->ProcessEvent(relabel);

  Press(dialog, FormatPlot::kApplyButtonId);
  EXPECT_EQ(layout.legend_style, 6u);
  EXPECT_EQ(state.colour_scheme.plot_background, (Colour{12, 34, 56}));
  EXPECT_EQ(state.colour_scheme.font_face, "Monospace");
  EXPECT_EQ(state.colour_scheme.font_size, 13);
  EXPECT_EQ(state.colour_scheme.font_weight, 700);
  EXPECT_FLOAT_EQ(state.GetPlotList()->y_axis->max, 42.5f);
  EXPECT_EQ(state.GetPlotList()->label, "renamed");
  EXPECT_EQ(suspends, (std::vector<bool>{false, true}));
  EXPECT_EQ(dialog.GetTitle(), "Diagram Settings [Cylinder pressure]");
  EXPECT_EQ(host_->GetLabel(), "Cylinder pressure");
  EXPECT_TRUE(state.plot_left_y_axis);
}

// The grid shows a font of the diagram's own size (below 1: the diagram picks one) as a size of the toolkit's; a
// row the user leaves alone must not bring that size, or any other part of the font the grid shows its own way.
TEST_F(FormatApplyDialog, ApplyLeavesTheFontAsItWasWhereTheFontRowWasNotEdited) {
  struct Case {
    const char* what;
    std::function<void(wxPropertyGrid*)> edit;
    int want_size;
    const char* want_face;
  };
  const Case cases[] = {
      {"Show Legend only", [](wxPropertyGrid* page) { page->SetPropertyValue("Show Legend", false); }, -1, "Arial"},
      {"the font's size only",
       [](wxPropertyGrid* page) {
         wxFont font = GetPropertyFont(page, "Font");
         font.SetPointSize(15);
         SetPropertyFont(page, "Font", font);
       },
       15, "Arial"},
  };
  for (const Case& c : cases) {
    Diagram d;
    d.Add(Diagram::Axis(ABSCISSA_CRANKANGLE, 0, 10, 4, 1), Diagram::Axis(ABSCISSA_CRANKANGLE, -180, 180, 4, 1));
    PlotState state(nullptr, nullptr, d.head);
    const PlotColourScheme before = state.colour_scheme;
    ASSERT_LT(before.font_size, 1) << "a diagram that picks its own font size";
    kordal::plot::PlotLayout layout;
    kordal::plot::CursorKeyState keys;
    FormatDiagramParts parts{&layout, &keys, true, {}, {}};
    FormatPlot dialog(host_, nullptr, state.GetPlotList(), &state, parts);
    c.edit(dialog.GetPage(0));
    Press(dialog, FormatPlot::kApplyButtonId);
    EXPECT_EQ(state.colour_scheme.font_size, c.want_size) << c.what;
    EXPECT_EQ(state.colour_scheme.font_face, c.want_face) << c.what;
    EXPECT_EQ(state.colour_scheme.font_weight, before.font_weight) << c.what;
    EXPECT_EQ(state.colour_scheme.font_style, before.font_style) << c.what;
  }
}

TEST_F(FormatApplyDialog, OkOnADataListWritesTheTickedColumnsAndTheCellFormat) {
  Diagram d;
  for (int n = 0; n < 2; ++n) d.Add(Diagram::SourceAxis(ABSCISSA_CYCLE, PLOT_ANALYSIS), nullptr);
  int formula_updates = 0;
  FormatDiagramParts parts;
  parts.update_list_functions = [&] { ++formula_updates; };
  FormatPlot dialog(host_, nullptr, d.head, nullptr, parts);
  wxListCtrl* columns = dialog.GetColumnsList();
  const std::vector<uint8_t> wanted = {kColumnChannel, kColumnValue, kColumnUnits};
  for (long row = 0; row < columns->GetItemCount(); ++row) {
    const auto code = static_cast<uint8_t>(columns->GetItemData(row));
    columns->CheckItem(row, std::find(wanted.begin(), wanted.end(), code) != wanted.end());
  }
  dialog.GetPage(3)->SetPropertyValue("Decimal Places", 4L);
  const int code = dialogs_test::RunModal(&dialog, [&] { Press(dialog, wxID_OK); });
  EXPECT_EQ(code, wxID_OK);
  for (const PlotData* item = d.head; item; item = item->next) {
    std::vector<std::pair<int, int>> seen;
    for (const DataListColumn* c = item->columns; c; c = c->next) seen.emplace_back(c->code, c->width);
    // The list keeps its rows in order: Channel, Value, then Units further down.
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1, 150}, {2, 75}, {5, 75}}));
  }
  EXPECT_EQ(d.head->y_axis->magnitude, 4);
  EXPECT_EQ(d.head->next->y_axis->magnitude, 1);
  EXPECT_EQ(formula_updates, 1);
  EXPECT_TRUE(dialog.GetTitle().StartsWith("Datalist Settings ["));
}

}  // namespace
