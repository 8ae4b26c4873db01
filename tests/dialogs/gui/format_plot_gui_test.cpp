// The "Format" dialog on a real display: diagram and data-list mode with their titles, the
// pages built for a list (three for an empty one), the size it takes from the display, the
// "Columns" list, what a tree selection shows, how OK, Cancel, Escape and a close request end
// the run, the limits the axis pages' grids hold, choice codes that no entry holds, and the
// boolean texts the page builders leave.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/propgrid/propgrid.h>
#include <wx/timer.h>
#include <wx/treectrl.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/abscissa.h"
#include "diagram/plot_list.h"
#include "dialogs/format/format_choices.h"
#include "dialogs/format/format_grid.h"
#include "dialogs/format/format_plot_dlg.h"
#include "plot/plot_state.h"
#include "tests/dialogs/gui/format_fixture.h"
#include "tests/dialogs/gui/modal_helpers.h"
#include "tests/dialogs/gui/modal_run.h"
#include "tests/dialogs/gui/typed_rows.h"
#include "tests/plot/layout_fixtures.h"
#include "util/gui/window_helpers.h"

namespace {

using kordal::plot::PlotState;
using kordal::plot::testing::Diagram;

using dialogs_test::Press;
using dialogs_test::RunLoopFor;
using dialogs_test::RunModal;

void PressEscape(wxDialog& dialog) {
  wxKeyEvent key(wxEVT_CHAR_HOOK);
  key.m_keyCode = WXK_ESCAPE;
  key.SetEventObject(&dialog);
  dialog.GetEventHandler()->ProcessEvent(key);
}

PlotAxis* Axis(uint32_t abscissa, const char* title = "") {
  PlotAxis* axis = Diagram::Axis(abscissa, -10, 10, 4, 1);
  axis->title = title;
  return axis;
}

std::vector<wxString> ColumnTexts(wxListCtrl* list, bool ticked) {
  std::vector<wxString> texts;
  for (long row = 0; row < list->GetItemCount(); ++row)
    if (list->IsItemChecked(row) == ticked) texts.push_back(list->GetItemText(row));
  return texts;
}

bool PageIsEmpty(wxPropertyGrid* page) { return page && page->GetRoot()->GetChildCount() == 0; }

class FormatPlotDialog : public dialogs_test::FormatDialogTest {};

TEST_F(FormatPlotDialog, TheModeAndTitleFollowTheHostAndItsDiagram) {
  Diagram d;
  d.Add(Axis(ABSCISSA_CRANKANGLE), Axis(ABSCISSA_CRANKANGLE));
  PlotState state(nullptr, nullptr, d.head);
  struct Case {
    bool host;
    bool diagram;
    const char* title;
  };
  const Case cases[] = {
      {true, true, "Diagram Settings [Diagram 3]"},
      {true, false, "Datalist Settings [Diagram 3]"},
      {false, false, "Settings"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    FormatPlot dialog(c.host ? host_ : nullptr, nullptr, state.GetPlotList(), c.diagram ? &state : nullptr);
    EXPECT_EQ(dialog.GetTitle(), c.title);
    EXPECT_EQ(dialog.IsDiagramMode(), c.diagram);
    EXPECT_EQ(dialog.GetHostLabel(), c.host ? "Diagram 3" : "");
    EXPECT_EQ(dialog.GetPageCount(), 4u);
    // The diagram page shows in diagram mode, the Columns list with its arrows otherwise.
    EXPECT_EQ(dialog.GetPage(0)->IsShown(), c.diagram);
    EXPECT_EQ(dialog.GetColumnsList()->IsShown(), !c.diagram);
    EXPECT_EQ(dialog.GetUpButton()->IsShown(), !c.diagram);
    EXPECT_EQ(dialog.GetDownButton()->IsShown(), !c.diagram);
    EXPECT_EQ(dialog.GetUpButton()->GetLabel(), wxString::FromUTF8("\u2191"));
    EXPECT_EQ(dialog.GetDownButton()->GetLabel(), wxString::FromUTF8("\u2193"));
    EXPECT_EQ(dialog.GetPage(1)->GetId(), 1001);
  }
}

TEST_F(FormatPlotDialog, AnEmptyListGivesThreeEmptyPagesAndTheFourteenOfferedColumnsUnticked) {
  FormatPlot dialog(host_, nullptr, nullptr, nullptr);
  ASSERT_EQ(dialog.GetPageCount(), 3u);
  for (uint32_t page = 0; page < 3; ++page) EXPECT_TRUE(PageIsEmpty(dialog.GetPage(page))) << page;
  EXPECT_EQ(dialog.AxisFree(0), 1);
  EXPECT_EQ(dialog.AxisFree(1), 1);
  wxListCtrl* list = dialog.GetColumnsList();
  EXPECT_EQ(list->GetItemCount(), 14);
  EXPECT_TRUE(ColumnTexts(list, true).empty());
  const std::vector<wxString> offered = {"Channel", "Value", "Units", "Description", "Mean",     "Max",   "Min",
                                         "Std Dev", "CoV",   "LNV",   "Skewness",    "Kurtosis", "Range", "Filename"};
  EXPECT_EQ(ColumnTexts(list, false), offered);
  EXPECT_EQ(list->GetItemData(13), 17u);
}

TEST_F(FormatPlotDialog, TheSizeIsHalfTheDisplaysWidthAndThreeQuartersOfItsHeightAtLeast650By475) {
  struct Case {
    wxSize display;
    wxSize size;
  };
  const Case cases[] = {{{1920, 1080}, {960, 810}}, {{1000, 600}, {650, 475}}, {{1400, 600}, {700, 475}}};
  for (const Case& c : cases) {
    kordal::gui::SetDisplaySizeSource([c] { return c.display; });
    FormatPlot before(host_, nullptr, nullptr, nullptr);
    before.SetSize(300, 200);
    // A new dialog takes its size afresh, whatever the last one had.
    FormatPlot dialog(host_, nullptr, nullptr, nullptr);
    EXPECT_EQ(dialog.GetSize(), c.size) << c.display.x << " x " << c.display.y;
    EXPECT_EQ(dialog.GetMinSize(), wxSize(650, 475));
  }
}

TEST_F(FormatPlotDialog, AFirstItemShowingChannelValueAndSumTicksThemAndOffersNoCursors) {
  Diagram d;
  PlotData* item = d.Add(Axis(ABSCISSA_CYCLE), nullptr);
  while (DataListColumn* column = item->columns) {
    item->columns = column->next;
    delete column;
  }
  DataListColumn** link = &item->columns;
  for (uint8_t code : {1, 2, 16}) {
    *link = new DataListColumn;
    (*link)->code = code;
    link = &(*link)->next;
  }
  FormatPlot dialog(host_, nullptr, d.head, nullptr);
  wxListCtrl* list = dialog.GetColumnsList();
  EXPECT_EQ(ColumnTexts(list, true), (std::vector<wxString>{"Channel", "Value", "Sum"}));
  EXPECT_EQ(ColumnTexts(list, false),
            (std::vector<wxString>{"Units", "Description", "Mean", "Max", "Min", "Std Dev", "CoV", "LNV", "Skewness",
                                   "Kurtosis", "Range", "Filename"}));
  for (long row = 0; row < list->GetItemCount(); ++row) {
    EXPECT_NE(list->GetItemText(row), "Cursor 1");
    EXPECT_NE(list->GetItemText(row), "Cursor 2");
  }
  EXPECT_EQ(list->GetItemData(2), 16u);
}

TEST_F(FormatPlotDialog, InDataListModeTheRootShowsTheColumnsAndAChannelItsPage) {
  Diagram d;
  d.Add(Axis(ABSCISSA_CYCLE), nullptr);
  d.Add(Axis(ABSCISSA_CYCLE), nullptr);
  FormatPlot dialog(host_, nullptr, d.head, nullptr);
  dialog.Show();
  wxTreeCtrl* tree = dialog.GetTree();
  tree->DeleteAllItems();
  const wxTreeItemId root = tree->AddRoot("Datalist", 4, 4, new FormatTreeItemData(0, 0, "Datalist"));
  const wxTreeItemId channel = tree->AppendItem(root, "second", 6, 6, new FormatTreeItemData(4, 2, "second"));
  tree->SelectItem(channel);
  EXPECT_TRUE(dialog.GetPage(4)->IsShown());
  EXPECT_FALSE(dialog.GetColumnsList()->IsShown());
  EXPECT_FALSE(dialog.GetUpButton()->IsShown());
  EXPECT_FALSE(dialog.GetDownButton()->IsShown());
  tree->SelectItem(root);
  EXPECT_TRUE(dialog.GetColumnsList()->IsShown());
  EXPECT_TRUE(dialog.GetUpButton()->IsShown());
  EXPECT_TRUE(dialog.GetDownButton()->IsShown());
  for (uint32_t page = 0; page < dialog.GetPageCount(); ++page) EXPECT_FALSE(dialog.GetPage(page)->IsShown()) << page;
  dialog.Hide();
}

TEST_F(FormatPlotDialog, InDiagramModeTheRootShowsTheDiagramPageAndAnAxisItemItsAxisPage) {
  Diagram d;
  d.Add(Axis(ABSCISSA_CRANKANGLE), Axis(ABSCISSA_CRANKANGLE));
  PlotState state(nullptr, nullptr, d.head);
  FormatPlot dialog(host_, nullptr, state.GetPlotList(), &state);
  dialog.Show();
  wxTreeCtrl* tree = dialog.GetTree();
  tree->DeleteAllItems();
  const wxTreeItemId root = tree->AddRoot("Diagram 3", 4, 4, new FormatTreeItemData(0, 0, "Diagram 3"));
  const wxTreeItemId axis = tree->AppendItem(root, "left", 8, 8, new FormatTreeItemData(1, 1, "left"));
  tree->SelectItem(axis);
  EXPECT_TRUE(dialog.GetPage(1)->IsShown());
  EXPECT_FALSE(dialog.GetPage(0)->IsShown());
  tree->SelectItem(root);
  EXPECT_TRUE(dialog.GetPage(0)->IsShown());
  EXPECT_FALSE(dialog.GetPage(1)->IsShown());
  EXPECT_FALSE(dialog.GetColumnsList()->IsShown());
  dialog.Hide();
}

TEST_F(FormatPlotDialog, WithAllPlotsOnTheLeftAxisTheRightAxisPageShowsTheFirstPlot) {
  Diagram d;
  d.Add(Axis(ABSCISSA_CRANKANGLE, "first"), Axis(ABSCISSA_CRANKANGLE));
  d.Add(Axis(ABSCISSA_CRANKANGLE, "second"), Axis(ABSCISSA_CRANKANGLE));
  PlotState state(nullptr, nullptr, d.head);
  FormatPlot dialog(host_, nullptr, state.GetPlotList(), &state);
  EXPECT_EQ(dialog.GetPage(1)->GetPropertyValueAsString("Y_Label"), "first");
  EXPECT_EQ(dialog.GetPage(2)->GetPropertyValueAsString("Y_Label"), "first");
  EXPECT_EQ(dialog.AxisFree(0), 0);
  EXPECT_EQ(dialog.AxisFree(1), 1);
  // Each plot has its channel page.
  ASSERT_EQ(dialog.GetPageCount(), 5u);
  EXPECT_NE(dialog.GetPage(3)->GetPropertyByName("Channel"), nullptr);
  EXPECT_NE(dialog.GetPage(4)->GetPropertyByName("Channel"), nullptr);
}

TEST_F(FormatPlotDialog, OkCancelEscapeAndACloseRequestEndTheRunWithTheirCodes) {
  Diagram d;
  d.Add(Axis(ABSCISSA_CRANKANGLE), Axis(ABSCISSA_CRANKANGLE));
  PlotState state(nullptr, nullptr, d.head);
  enum Ending { kOk, kCancel, kApplyThenCancel, kEscape, kClose };
  struct Case {
    Ending ending;
    int code;
  };
  const Case cases[] = {
      {kOk, wxID_OK}, {kCancel, wxID_CANCEL}, {kApplyThenCancel, wxID_CANCEL}, {kEscape, wxID_CANCEL}, {kClose, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ending);
    FormatPlot dialog(host_, nullptr, state.GetPlotList(), &state);
    const int code = RunModal(&dialog, [&] {
      switch (c.ending) {
        case kOk: Press(dialog, wxID_OK); break;
        case kCancel: Press(dialog, wxID_CANCEL); break;
        case kApplyThenCancel:
          Press(dialog, FormatPlot::kApplyButtonId);
          EXPECT_TRUE(dialog.IsModal());
          Press(dialog, wxID_CANCEL);
          break;
        case kEscape: PressEscape(dialog); break;
        case kClose: dialog.Close(); break;
      }
    });
    EXPECT_EQ(code, c.code);
    EXPECT_FALSE(dialog.IsBeingDeleted());
  }
}

TEST_F(FormatPlotDialog, TheAxisPagesRefuseStepsAndMagnitudesOutsideTheirLimits) {
  Diagram d;
  PlotData* plot = d.Add(Axis(ABSCISSA_CRANKANGLE), Axis(ABSCISSA_CRANKANGLE));
  plot->z_axis = Axis(ABSCISSA_CRANKANGLE);
  PlotState state(nullptr, nullptr, d.head);
  FormatPlot dialog(host_, nullptr, state.GetPlotList(), &state);
  struct Case {
    const char* suffix;
    long value;
    bool accepted;
  };
  const Case cases[] = {{"_Steps", 0, false},       {"_Steps", 101, false},      {"_Steps", 1, true},
                        {"_Steps", 100, true},      {"_Magnitude", -101, false}, {"_Magnitude", 101, false},
                        {"_Magnitude", -100, true}, {"_Magnitude", 100, true},   {"_Magnitude", 1, true}};
  for (const char* letter : {"X", "Y", "Z"}) {
    for (const Case& c : cases) {
      const std::string name = std::string(letter) + c.suffix;
      SCOPED_TRACE(name + " " + std::to_string(c.value));
      wxPGProperty* property = dialog.GetPage(1)->GetPropertyByName(name);
      ASSERT_NE(property, nullptr);
      wxVariant value(c.value);
      wxPGValidationInfo info;
      EXPECT_EQ(property->ValidateValue(value, info), c.accepted);
      EXPECT_EQ(property->GetAttributeAsLong("Step", 0), 1);
      EXPECT_EQ(property->GetEditorClass(), wxPGEditor_TextCtrl);
    }
  }
  // The Z axis's "Magnitude" label is the same untranslated text as the others here.
  EXPECT_EQ(dialog.GetPage(1)->GetPropertyByName("Z_Magnitude")->GetLabel(), "Magnitude");
  EXPECT_NE(dialog.GetPage(1)->GetPropertyByName("Z Axis"), nullptr);
}

TEST_F(FormatPlotDialog, AChoiceCodeNoEntryHoldsShowsNoLabelAndComesBackUnchanged) {
  using namespace kordal::dialogs;
  wxPropertyGrid grid(host_, wxID_ANY);
  struct Case {
    const char* name;
    const FormatChoices& list;
    int32_t value;
    const char* shown;
  };
  const Case cases[] = {
      {"Waterfall Type", WaterfallTypes(), 2, ""}, {"Y_Autoscale", AutoscaleModes(), 0, ""},
      {"Line Style", LineStyles(), 105, ""},       {"Legend Label", LegendLabels(), 0, ""},
      {"Autoscale On", AutoscaleModes(), 2, "On"}, {"Pen None", LineStyles(), 106, "None"},
      {"Colour Map", ColourMaps(), 14, "Bone"},    {"Marker", MarkerTypes(), 6, "Density"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FormatProperty property;
    property.name = c.name;
    property.label = c.name;
    property.kind = FormatKind::kEnum;
    property.number = c.value;
    property.choices = c.list;
    wxPGProperty* appended = AppendFormatProperty(&grid, property);
    ASSERT_NE(appended, nullptr);
    EXPECT_EQ(appended->GetValueAsString(), c.shown);
    EXPECT_EQ(grid.GetPropertyValueAsLong(c.name), c.value);
  }
}

TEST_F(FormatPlotDialog, AfterThePagesAreBuiltBooleansReadYesAndNoAndAutoscaleTwoReadsOn) {
  Diagram d;
  PlotAxis* y = Axis(ABSCISSA_CRANKANGLE);
  y->logarithmic = 1;
  y->autoscale = 2;
  d.Add(y, Axis(ABSCISSA_CRANKANGLE));
  PlotState state(nullptr, nullptr, d.head);
  FormatPlot dialog(host_, nullptr, state.GetPlotList(), &state);
  wxPropertyGrid* page = dialog.GetPage(1);
  EXPECT_EQ(page->GetPropertyByName("X_Logarithmic")->GetValueAsString(), "No");
  EXPECT_EQ(page->GetPropertyByName("Y_Logarithmic")->GetValueAsString(), "Yes");
  EXPECT_EQ(page->GetPropertyByName("Y_Autoscale")->GetValueAsString(), "On");
  EXPECT_EQ(page->GetPropertyValueAsLong("Y_Autoscale"), 2);
  EXPECT_EQ(page->GetPropertyByName("Z Axis"), nullptr);
  EXPECT_EQ(page->GetPropertyByName("Z_Minimum"), nullptr);
}

// With KORDAL_FORMAT_SHOW_MS set, a diagram's and then a data list's dialog stay on the screen
// that long each, for a screenshot taken from outside.
// A tool, not part of the suite: shows both dialogs for KORDAL_FORMAT_SHOW_MS milliseconds (3000
// each by default) to look at or photograph; run it with --gtest_also_run_disabled_tests.
// No number typed into a row of any page can close the dialog or crash it (a data list's
// channel page held a Decimal Places of 15 through OK until it crashed): each is refused naming
// the row, in both modes.
TEST_F(FormatPlotDialog, EveryNumberRowOfEveryPageRefusesAValueOutsideItsLimitsNamingItAndStaysOpen) {
  for (const bool diagram : {false, true}) {
    SCOPED_TRACE(diagram ? "diagram" : "data list");
    Diagram d;
    d.Add(Axis(diagram ? ABSCISSA_CRANKANGLE : ABSCISSA_CYCLE), diagram ? Axis(ABSCISSA_CRANKANGLE) : nullptr);
    PlotState state(nullptr, nullptr, d.head);
    dialogs_test::ExpectEveryRowRefused(dialogs_test::TypeOutOfRangeIntoEveryNumberRow(
        [&] { return std::make_unique<FormatPlot>(host_, nullptr, state.GetPlotList(), diagram ? &state : nullptr); }));
  }
}

// A number typed into any row of any page and OK pressed without Return is the row's value (a
// Y axis Maximum of 50 once left the axis at 40).
TEST_F(FormatPlotDialog, ANumberTypedWithoutReturnIntoAnyPageIsKeptByOK) {
  Diagram d;
  d.Add(Axis(ABSCISSA_CRANKANGLE), Axis(ABSCISSA_CRANKANGLE));
  PlotState state(nullptr, nullptr, d.head);
  dialogs_test::ExpectEveryRowKept(dialogs_test::TypeWithoutReturnIntoEveryNumberRow(
      [&] { return std::make_unique<FormatPlot>(host_, nullptr, state.GetPlotList(), &state); }));
}

// After a refusal the grid of a page follows the selection to another row, which takes the next number.
TEST_F(FormatPlotDialog, AfterARefusalTheGridFollowsTheSelectionToAnotherRow) {
  Diagram d;
  d.Add(Axis(ABSCISSA_CRANKANGLE), Axis(ABSCISSA_CRANKANGLE));
  PlotState state(nullptr, nullptr, d.head);
  dialogs_test::ExpectTheGridToFollowAfterARefusal(
      [&] { return std::make_unique<FormatPlot>(host_, nullptr, state.GetPlotList(), &state); });
}

// A colour map's range the diagram was given upside down (a project may hold it so) is kept as
// it was: OK with no edit of its rows, or after an edit of another row, closes without a box,
// where the range blocked every change of the dialog.
TEST_F(FormatPlotDialog, AnUneditedRangeGivenUpsideDownBlocksNoOtherChange) {
  Diagram d;
  PlotData* plot = d.Add(Axis(ABSCISSA_CRANKANGLE), Axis(ABSCISSA_CRANKANGLE));
  plot->colour_map_min = 99.0f;
  plot->colour_map_range = -86.5f;
  PlotState state(nullptr, nullptr, d.head);
  for (const bool edit_another_row : {false, true}) {
    SCOPED_TRACE(edit_another_row);
    FormatPlot dialog(host_, nullptr, state.GetPlotList(), &state);
    dialogs_test::MessageBoxAnswerer boxes;
    const int code = RunModal(&dialog, [&] {
      if (edit_another_row) {
        wxPropertyGrid* page = dialog.GetPage(0);
        wxPGProperty* key = page->GetPropertyByName("Show Colour Map Key");
        ASSERT_NE(key, nullptr);
        page->ChangePropertyValue(key, !key->GetValue().GetBool());
      }
      Press(dialog, wxID_OK);
      dialogs_test::RunLoopFor(60);
      if (dialog.IsModal()) dialog.EndModal(wxID_CANCEL);
    });
    EXPECT_TRUE(boxes.texts().empty()) << boxes.texts().front();
    EXPECT_EQ(code, wxID_OK);
  }
}

// The ends of a scale hold what the axis can draw: 1e308 as Y Maximum was once taken, and every
// y label read "-nan" with the trace gone. Each end of each axis and of the colour map refuses a
// number beyond 1e38 either way, naming the row and the text; 1e38 itself is kept.
TEST_F(FormatPlotDialog, AScaleEndTheAxisCannotDrawIsRefusedNamingTheRowAndTheText) {
  Diagram d;
  d.Add(Axis(ABSCISSA_CRANKANGLE), Axis(ABSCISSA_CRANKANGLE));
  PlotState state(nullptr, nullptr, d.head);
  const auto open = [&] { return std::make_unique<FormatPlot>(host_, nullptr, state.GetPlotList(), &state); };
  std::vector<dialogs_test::RowPlace> ends;
  {
    auto dialog = open();
    for (const dialogs_test::RowPlace& place : dialogs_test::NumberRows(*dialog))
      if (place.name.EndsWith("_Maximum") || place.name.EndsWith("_Minimum") || place.name.StartsWith("Colour Map M"))
        ends.push_back(place);
  }
  EXPECT_GE(ends.size(), 4u) << "the x and y axes' two ends";
  std::vector<dialogs_test::TypedRow> refused;
  for (const dialogs_test::RowPlace& place : ends)
    for (const char* text : {"1e308", "-1e308", "1e39"}) {
      auto dialog = open();
      if (auto row = dialogs_test::TypeIntoRow(*dialog, place, [&](const kordal::util::NumberField&) { return text; }))
        refused.push_back(*row);
    }
  dialogs_test::ExpectEveryRowRefused(refused);
  for (const dialogs_test::TypedRow& row : refused) {
    if (!row.boxes.empty()) {
      EXPECT_NE(row.boxes.front().find("is not between -1e+38 and 1e+38."), std::string::npos) << row.boxes.front();
    }
  }
  auto dialog = open();
  // The lower end of its range: a minimum above the maximum would be refused.
  const char* largest = ends.front().name.Contains("Min") ? "-1e38" : "1e38";
  const auto kept =
      dialogs_test::TypeIntoRow(*dialog, ends.front(), [&](const kordal::util::NumberField&) { return largest; });
  ASSERT_TRUE(kept);
  EXPECT_FALSE(kept->dialog_open) << (kept->boxes.empty() ? "" : kept->boxes.front());
}

TEST_F(FormatPlotDialog, DISABLED_ShowsADiagramsAndADataListsDialogForAScreenshot) {
  const char* hold = std::getenv("KORDAL_FORMAT_SHOW_MS");
  if (!hold) hold = "3000";
  Diagram d;
  d.Add(Axis(ABSCISSA_CRANKANGLE, "Cylinder Pressure"), Axis(ABSCISSA_CRANKANGLE, "Crank Angle"));
  PlotState state(nullptr, nullptr, d.head);
  for (PlotState* diagram : {&state, static_cast<PlotState*>(nullptr)}) {
    FormatPlot dialog(host_, nullptr, state.GetPlotList(), diagram);
    if (diagram) {
      wxTreeCtrl* tree = dialog.GetTree();
      tree->DeleteAllItems();
      const wxTreeItemId root = tree->AddRoot("Diagram 3", 4, 4, new FormatTreeItemData(0, 0, "Diagram 3"));
      tree->SelectItem(tree->AppendItem(root, "Cylinder Pressure", 8, 8, new FormatTreeItemData(1, 1, "")));
    }
    dialog.Show();
    RunLoopFor(std::atoi(hold));
    dialog.Hide();
  }
}

}  // namespace
