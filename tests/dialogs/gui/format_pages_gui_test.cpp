// The "Format" dialog's diagram and channel pages on a real display: the grids hold the
// pages' rows with their kinds (colours, spin editors, the font of the diagram's scheme), a
// mixed-axes plot's "Y_Axis" is built but hidden, choice codes show their labels, and the
// layout handed to the dialog is what the diagram page shows. With KORDAL_SCREENSHOT_DIR set,
// a pressure-volume plot's page and the diagram page are saved there as the screen shows them.
#include <gtest/gtest.h>
#include <wx/colour.h>
#include <wx/font.h>
#include <wx/propgrid/advprops.h>
#include <wx/propgrid/propgrid.h>
#include <wx/treectrl.h>
#include <wx/utils.h>

#include <cstdlib>
#include <string>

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

using dialogs_test::RunLoopFor;
using kordal::plot::PlotLayout;
using kordal::plot::PlotState;
using kordal::plot::testing::Diagram;

PlotAxis* Axis(uint32_t abscissa, uint32_t source_type, uint32_t analysis_type = 0, const char* name = "") {
  PlotAxis* axis = Diagram::Axis(abscissa, -10, 10, 4, 1);
  axis->data_source_type = source_type;
  axis->analysis_type = analysis_type;
  axis->name = name;
  return axis;
}

// The tree item that shows page `page`, searched from `item` down.
wxTreeItemId ItemOfPage(wxTreeCtrl* tree, const wxTreeItemId& item, uint32_t page) {
  if (auto* data = dynamic_cast<FormatTreeItemData*>(tree->GetItemData(item)); data && data->page == page) return item;
  wxTreeItemIdValue cookie;
  for (wxTreeItemId child = tree->GetFirstChild(item, cookie); child.IsOk(); child = tree->GetNextChild(item, cookie))
    if (wxTreeItemId found = ItemOfPage(tree, child, page); found.IsOk()) return found;
  return wxTreeItemId();
}

void Screenshot(FormatPlot& dialog, uint32_t page, const char* name) {
  const char* folder = std::getenv("KORDAL_SCREENSHOT_DIR");
  if (!folder) return;
  dialog.Show();
  dialog.GetTree()->SelectItem(ItemOfPage(dialog.GetTree(), dialog.GetRootItem(), page));
  RunLoopFor(400);
  wxExecute(wxString::Format("import -window root %s/%s.png", folder, name), wxEXEC_SYNC);
  dialog.Hide();
}

class FormatPagesDialog : public dialogs_test::FormatDialogTest {};

TEST_F(FormatPagesDialog, APressureVolumePlotsPageHoldsItsStyleAndPolytropicRows) {
  Diagram d;
  PlotData* plot = d.Add(Axis(ABSCISSA_CRANKANGLE, PLOT_DATA, 0, "Cyl 1 Pressure"),
                         Axis(ABSCISSA_CRANKANGLE, PLOT_ABSCISSA, CALC_VOLUME, "Volume"));
  plot->label = "Cylinder 1";
  plot->trace_style.line_colour = Colour{200, 10, 20};
  plot->trace_style.line_width = 2;
  plot->trace_style.marker_type = kMarkerNone;
  plot->trace_style.line_style = 106;
  PlotState state(nullptr, nullptr, d.head);
  FormatPlot dialog(host_, nullptr, state.GetPlotList(), &state);
  wxPropertyGrid* page = dialog.GetPage(3);
  ASSERT_NE(page, nullptr);
  for (const char* category : {"Channel", "Style", "Mathematics"})
    EXPECT_NE(page->GetPropertyByName(category), nullptr);
  wxPGProperty* width = page->GetPropertyByName("Line Width");
  ASSERT_NE(width, nullptr);
  EXPECT_EQ(width->GetEditorClass(), wxPGEditor_SpinCtrl);
  EXPECT_EQ(width->GetAttributeAsLong("Step", 0), 1);
  EXPECT_EQ(width->GetAttributeAsLong(wxPG_ATTR_MIN, 0), 1);
  EXPECT_EQ(width->GetAttributeAsLong(wxPG_ATTR_MAX, 0), 100);
  wxColour colour;
  colour << page->GetPropertyValue("Line Colour");
  EXPECT_EQ(colour, wxColour(200, 10, 20));
  EXPECT_EQ(page->GetPropertyByName("Marker Type")->GetValueAsString(), "None");
  EXPECT_EQ(page->GetPropertyByName("Line Style")->GetValueAsString(), "None");
  EXPECT_EQ(page->GetPropertyByName("Hidden")->GetValueAsString(), "No");
  EXPECT_TRUE(page->GetPropertyByName("Y_Axis")->IsVisible());
  for (const char* name : {"Plot All Cycles", "Plot Compression Line", "Polytropic Line Style"})
    EXPECT_NE(page->GetPropertyByName(name), nullptr) << name;
  Screenshot(dialog, 3, "format_pressure_volume_page");
}

TEST_F(FormatPagesDialog, AMixedAxesPlotsYAxisIsBuiltButHidden) {
  Diagram d;
  d.Add(Axis(ABSCISSA_CYCLE, PLOT_ANALYSIS), Axis(ABSCISSA_CRANKANGLE, PLOT_ABSCISSA, CALC_CRANKANGLE));
  PlotState state(nullptr, nullptr, d.head);
  FormatPlot dialog(host_, nullptr, state.GetPlotList(), &state);
  wxPGProperty* side = dialog.GetPage(3)->GetPropertyByName("Y_Axis");
  ASSERT_NE(side, nullptr);
  EXPECT_FALSE(side->IsVisible());
  EXPECT_EQ(dialog.GetPage(3)->GetPropertyByName("Line Width"), nullptr);
}

TEST_F(FormatPagesDialog, TheDiagramPageShowsTheDiagramsSchemeAndTheLayoutHandedToTheDialog) {
  Diagram d;
  PlotData* first = d.Add(Axis(ABSCISSA_CRANKANGLE, PLOT_DATA, 0, "Pressure"),
                          Axis(ABSCISSA_CRANKANGLE, PLOT_ABSCISSA, CALC_CRANKANGLE, "Crank Angle"));
  first->colour_map = 9;
  first->colour_map_min = -5;
  first->colour_map_range = 10;
  PlotState state(nullptr, nullptr, d.head);
  state.colour_scheme.plot_background = Colour{250, 240, 230};
  state.colour_scheme.font_face = "DejaVu Sans Mono";
  state.colour_scheme.font_size = 12;
  state.colour_scheme.font_style = 93;
  state.colour_scheme.font_weight = 700;
  PlotLayout layout;
  layout.waterfall_cycles = 23;
  layout.border_size = 31;
  kordal::plot::CursorKeyState keys;
  FormatPlot dialog(host_, nullptr, state.GetPlotList(), &state, FormatDiagramParts{&layout, &keys, true, {}, {}});
  wxPropertyGrid* page = dialog.GetPage(0);
  wxColour background;
  background << page->GetPropertyValue("Plot Background Colour");
  EXPECT_EQ(background, wxColour(250, 240, 230));
  const wxFont font = GetPropertyFont(page, "Font");
  ASSERT_TRUE(font.IsOk());
  EXPECT_EQ(font.GetPointSize(), 12);
  EXPECT_EQ(font.GetStyle(), wxFONTSTYLE_ITALIC);
  EXPECT_EQ(font.GetNumericWeight(), 700);
  EXPECT_EQ(font.GetFaceName(), "DejaVu Sans Mono");
  EXPECT_EQ(page->GetPropertyValueAsLong("Waterfall Cycles"), 23);
  EXPECT_EQ(page->GetPropertyValueAsLong("Border Size"), 31);
  EXPECT_EQ(page->GetPropertyByName("Border Size")->GetEditorClass(), wxPGEditor_SpinCtrl);
  EXPECT_DOUBLE_EQ(page->GetPropertyValueAsDouble("Colour Map Min"), -5);
  EXPECT_DOUBLE_EQ(page->GetPropertyValueAsDouble("Colour Map Max"), 5);
  EXPECT_EQ(page->GetPropertyByName("Colour Map Type")->GetValueAsString(), "Viridis");
  EXPECT_EQ(page->GetPropertyByName("Highlighter"), nullptr);
  Screenshot(dialog, 0, "format_diagram_page");
}

TEST_F(FormatPagesDialog, ADataListsItemPageHoldsItsCellFormatAndNoClassification) {
  Diagram d;
  PlotData* item = d.Add(Axis(ABSCISSA_CYCLE, PLOT_ANALYSIS, 0, "IMEP"), nullptr);
  item->y_axis->magnitude = 2;
  item->readout.point_size = 10;
  item->readout.high.look.face = "DejaVu Serif";
  item->readout.high.look.font_weight = 700;
  item->readout.low.look.font_style = 93;
  item->readout.high.enabled = 1;
  FormatPlot dialog(host_, nullptr, d.head, nullptr);
  wxPropertyGrid* page = dialog.GetPage(3);
  EXPECT_EQ(page->GetPropertyByName("Classification"), nullptr);
  for (const char* category : {"Format", "High Warning", "Low Warning"})
    EXPECT_NE(page->GetPropertyByName(category), nullptr) << category;
  wxPGProperty* decimals = page->GetPropertyByName("Decimal Places");
  ASSERT_NE(decimals, nullptr);
  EXPECT_EQ(decimals->GetEditorClass(), wxPGEditor_SpinCtrl);
  EXPECT_EQ(decimals->GetAttributeAsLong(wxPG_ATTR_MAX, 0), 10);
  EXPECT_EQ(page->GetPropertyValueAsLong("Decimal Places"), 2);
  const wxFont high = GetPropertyFont(page, "High Font");
  EXPECT_EQ(high.GetPointSize(), 10);
  EXPECT_EQ(high.GetFaceName(), "DejaVu Serif");
  EXPECT_EQ(high.GetNumericWeight(), 700);
  EXPECT_EQ(GetPropertyFont(page, "Low Font").GetStyle(), wxFONTSTYLE_ITALIC);
  EXPECT_EQ(page->GetPropertyByName("High Font")->GetLabel(), page->GetPropertyByName("Font")->GetLabel());
  EXPECT_EQ(page->GetPropertyByName("High Enabled")->GetValueAsString(), "Yes");
  wxColour background;
  background << page->GetPropertyValue("High Bg Colour");
  EXPECT_EQ(background, wxColour(255, 0, 0));
  EXPECT_DOUBLE_EQ(page->GetPropertyValueAsDouble("Set High"), 100.0);
  EXPECT_DOUBLE_EQ(page->GetPropertyValueAsDouble("Clear Low"), 95.0);
  Screenshot(dialog, 3, "format_cell_format_page");
}

TEST_F(FormatPagesDialog, ACycleYAxisShowsTheClassFiltersWithTheirLabels) {
  Diagram d;
  PlotData* plot = d.Add(Axis(ABSCISSA_CYCLE, PLOT_ANALYSIS), Axis(ABSCISSA_CYCLE, PLOT_ABSCISSA));
  plot->only_classes = kClassKnock;
  plot->exclude_classes = kClassMisfire;
  plot->warn_classes = kClassSlowBurn;
  PlotState state(nullptr, nullptr, d.head);
  FormatPlot dialog(host_, nullptr, state.GetPlotList(), &state);
  wxPropertyGrid* page = dialog.GetPage(3);
  EXPECT_NE(page->GetPropertyByName("Classification"), nullptr);
  EXPECT_EQ(page->GetPropertyByName("Plot Knock")->GetValueAsString(), "Only Knock");
  EXPECT_EQ(page->GetPropertyByName("Plot Misfire")->GetValueAsString(), "Exclude Misfires");
  EXPECT_EQ(page->GetPropertyByName("Plot Slow Burn")->GetValueAsString(), "All");
  EXPECT_EQ(page->GetPropertyByName("Warn Slow Burn")->GetValueAsString(), "Yes");
  EXPECT_EQ(page->GetPropertyByName("Warn Knock")->GetValueAsString(), "No");
}

TEST_F(FormatPagesDialog, DebugInfoStartsCollapsedAndItsAxisRowsHaveOnlyCompositeNames) {
  Diagram d;
  PlotData* plot = d.Add(Axis(ABSCISSA_CRANKANGLE, PLOT_DATA, 0, "Pressure"),
                         Axis(ABSCISSA_CRANKANGLE, PLOT_ABSCISSA, CALC_CRANKANGLE, "Crank Angle"));
  plot->hidden = 1;
  PlotState state(nullptr, nullptr, d.head);
  FormatPlot dialog(host_, nullptr, state.GetPlotList(), &state);
  wxPropertyGrid* page = dialog.GetPage(3);
  wxPGProperty* debug = page->GetPropertyByName("Debug Info");
  ASSERT_NE(debug, nullptr);
  EXPECT_TRUE(debug->IsCategory());
  EXPECT_FALSE(debug->IsExpanded());
  EXPECT_FALSE(page->GetPropertyByName("X Axis")->IsExpanded());
  EXPECT_FALSE(page->GetPropertyByName("Data Source")->IsExpanded());
  EXPECT_EQ(page->GetPropertyValueAsString("Data Source"), "NULL");
  for (const char* name : {"Plot Std Dev", "Plot Mean", "Plot Sum"}) {
    SCOPED_TRACE(name);
    wxPGProperty* own = page->GetPropertyByName(name);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->GetParent(), page->GetPropertyByName("Mathematics"));
    wxPGProperty* copy = page->GetPropertyByName(wxString("X Axis.") + name);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetParent(), page->GetPropertyByName("X Axis"));
  }
  EXPECT_EQ(page->GetPropertyByName("Hidden")->GetParent(), page->GetPropertyByName("Channel"));
  EXPECT_EQ(page->GetPropertyByName("Debug Hidden")->GetValueAsString(), "Yes");
  EXPECT_EQ(page->GetPropertyByName("Debug Hidden")->GetLabel(), "Hidden");
  EXPECT_EQ(page->GetPropertyValueAsString("X Axis.Analysis Type"), "CALC_CRANKANGLE");
  EXPECT_EQ(page->GetPropertyValueAsString("Y Axis.Analysis Type"), "None");
  EXPECT_EQ(page->GetPropertyByName("Minimum"), nullptr);
  // The diagram page's own "Debug Info", with groups but no blocks before the first layout.
  wxPropertyGrid* diagram = dialog.GetPage(0);
  ASSERT_NE(diagram->GetPropertyByName("Debug Info"), nullptr);
  EXPECT_FALSE(diagram->GetPropertyByName("Debug Info")->IsExpanded());
  EXPECT_EQ(diagram->GetPropertyValueAsLong("cursor_1_x"), 2147483647);
  wxPGProperty* y_group = diagram->GetPropertyByName("Y Axis");
  ASSERT_NE(y_group, nullptr);
  EXPECT_EQ(y_group->GetParent(), diagram->GetPropertyByName("Debug Info"));
  EXPECT_EQ(y_group->GetChildCount(), 0u);
}

TEST_F(FormatPagesDialog, ADataListsDiagramPageIsEmpty) {
  Diagram d;
  d.Add(Axis(ABSCISSA_CYCLE, PLOT_ANALYSIS), nullptr);
  FormatPlot dialog(host_, nullptr, d.head, nullptr);
  EXPECT_EQ(dialog.GetPage(0)->GetRoot()->GetChildCount(), 0u);
  EXPECT_EQ(dialog.GetPage(3)->GetPropertyByName("Style"), nullptr);
}

}  // namespace
