/*
 * Tests the data list from the bottom up: number formatting, reading one value from an item,
 * warnings and looks per row, then the document that ties list, view, host and dialogs together. A
 * view is built on the address of a list head and reads the list through it; RebuildRows makes the
 * rows and UpdateValues fills them for one cycle. Warning states live in the items and carry over
 * from one update to the next, so the order of cycles matters. Document tests work on a fake host
 * that supplies the cursor's cycle and records whether the document was marked modified.
 */
#include "plot/data_list_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <clocale>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>

#include "analysis/analysis_types.h"
#include "daq/daq_structure.h"
#include "diagram/diagram_defaults.h"
#include "diagram/plot_list_file.h"
#include "plot/diagram_defaults_model.h"
#include "plot/default_plot.h"
#include "tests/plot/plot_fixtures.h"
#include "tests/support/channel_fixtures.h"

namespace {

using kordal::plot::CellValue;
using kordal::plot::DataListDocument;
using kordal::plot::DataListView;
using kordal::plot::FormatNumber;
using kordal::plot::kLookHigh;
using kordal::plot::kLookLow;
using kordal::plot::kLookNormal;
using kordal::test::AppendValueItem;
using kordal::test::FakeDataListDialogs;
using kordal::test::FakePlotHost;

// `decimals` below zero asks for the general format, and `whole` writes an integer whatever
// `decimals` says. A number that is not finite becomes a dash.
struct FormatCase {
  double value;
  int32_t decimals;
  bool whole;
  const char* text;
};

TEST(DataListFormat, DecimalsGeneralWholeAndNonFinite) {
  const FormatCase cases[] = {
      {12.3456, 2, false, "12.35"},
      {12.3456, 0, false, "12"},
      {-3.5, 1, false, "-3.5"},
      {12.3456, -1, false, "12.3456"},
      {1.5e-7, -2, false, "1.5e-07"},
      {42.0, 3, true, "42"},
      {-7.0, 2, true, "-7"},
      {std::nan(""), 2, false, "-"},
      {std::numeric_limits<double>::infinity(), 2, false, "-"},
  };
  for (const FormatCase& c : cases) EXPECT_EQ(FormatNumber(c.value, c.decimals, c.whole), c.text) << c.value;
}

// A cell is written as every other number on the screen is: as the user's locale writes it.
TEST(DataListFormat, FollowsTheUsersDecimalSeparator) {
  // The returned text belongs to the C library and a later setlocale call may overwrite it, hence
  // the copy.
  const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr) << "no de_DE.UTF-8 locale: scripts/setup builds it";
  const std::string fixed = FormatNumber(34.4, 1, false), general = FormatNumber(0.125, -1, false);
  // The locale holds for the whole process, so it goes back before anything is checked and cannot
  // reach the tests that follow.
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_EQ(fixed, "34,4");
  EXPECT_EQ(general, "0,125");
}

// Each row gives the same two-cycle item another element type: 2 float, 3 unsigned, 4 signed, 5
// double. The integer types are reported as whole numbers.
TEST(DataListValues, ElementTypesAndBounds) {
  const float f32[] = {1.25f, 2.5f};
  // 4000000000 does not fit a signed 32-bit integer, so reading the element as the wrong integer
  // type would give a negative value.
  const uint32_t u32[] = {7, 4000000000u};
  const int32_t i32[] = {-3, 9};
  const double f64[] = {0.125, 1e10};
  struct Case {
    const void* data;
    uint32_t type;
    double second;
    bool whole;
  } cases[] = {{f32, 2, 2.5, false}, {u32, 3, 4000000000.0, true}, {i32, 4, 9.0, true}, {f64, 5, 1e10, false}};
  for (const Case& c : cases) {
    PlotData item;
    item.value = c.data;
    item.element_type = c.type;
    item.value_form = 3;
    item.cycle_count = 2;
    const CellValue second = kordal::plot::ReadItemValue(item, 1);
    EXPECT_TRUE(second.present);
    EXPECT_EQ(second.value, c.second);
    EXPECT_EQ(second.whole, c.whole);
    // Past the cycles the item holds nothing is read.
    EXPECT_FALSE(kordal::plot::ReadItemValue(item, 2).present) << c.type;
    item.value_form = 2;  // one value for every cycle
    // Cycle 500 is far past the item's two cycles, yet a single value holds for each of them, so
    // no bound applies. Form 1 has no value even at cycle 0.
    EXPECT_TRUE(kordal::plot::ReadItemValue(item, 500).present);
    item.value_form = 1;
    EXPECT_FALSE(kordal::plot::ReadItemValue(item, 0).present);
  }
}

TEST(DataListValues, CursorsReadTheirSampleWithinTheItem) {
  const float trace[] = {0, 1, 2, 10, 11, 12};  // two cycles of three samples
  PlotData item;
  item.value = trace;
  item.element_type = 2;
  item.value_form = 4;
  item.cycle_count = 2;
  item.point_count = 3;
  EXPECT_FALSE(kordal::plot::ReadItemValue(item, 1).present);  // a trace has no single value
  // Cycle 1, sample 2 is element 1 x 3 + 2 = 5, which holds 12.
  EXPECT_EQ(kordal::plot::ReadCursorValue(item, 1, 2).value, 12.0);
  // The cycle and the sample are each held to their own range: sample 3 of three, cycle 2 of two
  // and a negative sample all give no value.
  EXPECT_FALSE(kordal::plot::ReadCursorValue(item, 1, 3).present);
  EXPECT_FALSE(kordal::plot::ReadCursorValue(item, 2, 0).present);
  EXPECT_FALSE(kordal::plot::ReadCursorValue(item, 0, -1).present);
}

// One item whose value per cycle is the table below, with both warnings enabled at their
// defaults (high on at 100, off at 95; low on at 0, off at 10).
class WarningTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The item points at values_, so the cycle number is the index into that table.
    item_ = AppendValueItem(&head_, values_, 2, std::size(values_), "P1");
    item_->readout.high.enabled = 1;
    item_->readout.low.enabled = 1;
    view_.RebuildRows();
  }
  void TearDown() override { FreePlotList(&head_); }

  float values_[10] = {50, 100, 97, 95, 5, 0, 8, 10, 20, 99};
  PlotData* head_ = nullptr;
  PlotData* item_ = nullptr;
  // Holds the address of head_, not the list itself, so items appended or replaced later are seen.
  DataListView view_{&head_};
};

// Walks the table in order, since each look depends on the one before. 100 turns high on, 97 keeps
// it and 95 ends it. 5 is not low enough to start the low warning, 0 is, 8 keeps it and 10 ends
// it. The last 99 stays normal because it is below 100.
TEST_F(WarningTest, DefaultsHoldUntilTheClearLevel) {
  EXPECT_EQ(item_->readout.high.set_level, 100.0f);
  EXPECT_EQ(item_->readout.high.clear_level, 95.0f);
  EXPECT_EQ(item_->readout.low.set_level, 0.0f);
  EXPECT_EQ(item_->readout.low.clear_level, 10.0f);
  const uint32_t expected[] = {kLookNormal, kLookHigh, kLookHigh,   kLookNormal, kLookNormal,
                               kLookLow,    kLookLow,  kLookNormal, kLookNormal, kLookNormal};
  for (uint32_t cycle = 0; cycle < std::size(values_); ++cycle) {
    ASSERT_TRUE(view_.UpdateValues(cycle));
    EXPECT_EQ(item_->readout.applied_look, expected[cycle]) << "value " << values_[cycle];
  }
}

// With the set level at or below the clear level a warning has no hysteresis: it is on exactly
// while the value reaches the set level.
TEST_F(WarningTest, ASetLevelAtOrBeyondTheClearLevelGivesNoHysteresis) {
  struct Case {
    const char* what;
    bool high;  // else the low warning
    float set_level, clear_level;
  };
  const Case cases[] = {
      {"high set below clear", true, 95.0f, 97.0f},
      {"high set at clear", true, 97.0f, 97.0f},
      {"low set above clear", false, 10.0f, 5.0f},
      {"low set at clear", false, 8.0f, 8.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReadoutWarning& tested = c.high ? item_->readout.high : item_->readout.low;
    ReadoutWarning& other = c.high ? item_->readout.low : item_->readout.high;
    // The other warning is off so that the look depends on the tested one alone.
    other.enabled = 0;
    tested.enabled = 1;
    tested.set_level = c.set_level;
    tested.clear_level = c.clear_level;
    // Clears what the row before left on in a warning that is now disabled: the second row ends at
    // 99 with the high warning active, and the third row tests the low one.
    view_.RebuildRows();
    for (uint32_t cycle = 0; cycle < std::size(values_); ++cycle) {
      ASSERT_TRUE(view_.UpdateValues(cycle));
      const float v = values_[cycle];
      // The expected state is a plain comparison with no memory of earlier values. With high set
      // at 95 and clear at 97, the value 95 is on although it is below the clear level.
      const bool on = c.high ? v >= c.set_level : v <= c.set_level;
      EXPECT_EQ(tested.active != 0, on) << "value " << v;
      EXPECT_EQ(item_->readout.applied_look, on ? (c.high ? kLookHigh : kLookLow) : kLookNormal) << "value " << v;
    }
    other.enabled = 1;
  }
}

// 100 turns the high look on and 97 keeps it through hysteresis, so only the first of these two
// updates reports a change.
TEST_F(WarningTest, LookChangesAreMarkedOnce) {
  view_.UpdateValues(0);
  view_.UpdateValues(1);
  EXPECT_TRUE(view_.Rows()[0].look_changed);
  view_.UpdateValues(2);
  EXPECT_FALSE(view_.Rows()[0].look_changed);
  EXPECT_EQ(view_.Rows()[0].cells[1], "97.0");
}

TEST_F(WarningTest, NoValueClearsBothStates) {
  view_.UpdateValues(1);
  // Set by hand, because a value of 100 cannot turn the low warning on. Both states then have
  // something to clear.
  item_->readout.low.active = 1;
  view_.UpdateValues(std::size(values_));  // beyond the item's cycles
  EXPECT_EQ(view_.Rows()[0].cells[1], "-");
  EXPECT_FALSE(item_->readout.high.active);
  EXPECT_FALSE(item_->readout.low.active);
  EXPECT_EQ(item_->readout.applied_look, kLookNormal);
}

TEST_F(WarningTest, BothOnShowsHigh) {
  item_->readout.low.set_level = 60.0f;
  item_->readout.low.clear_level = 70.0f;
  view_.UpdateValues(1);  // 100
  view_.UpdateValues(0);  // 50 clears the high warning and sets the low one
  EXPECT_EQ(item_->readout.applied_look, kLookLow);
  // At 50 the high warning is now reached (40), and the low one stays on because 50 is still below
  // its clear level of 70. With both active the high look wins.
  item_->readout.high.set_level = 40.0f;
  item_->readout.high.clear_level = 30.0f;
  view_.UpdateValues(0);
  EXPECT_TRUE(item_->readout.high.active);
  EXPECT_TRUE(item_->readout.low.active);
  EXPECT_EQ(item_->readout.applied_look, kLookHigh);
}

// With the display off an update returns false and leaves cell, warning and look as they were. The
// 100 of cycle 1 takes effect only once the display is on again.
TEST_F(WarningTest, DisplayOffChangesNothing) {
  view_.UpdateValues(0);
  view_.SetDisplayState(false);
  EXPECT_FALSE(view_.UpdateValues(1));
  EXPECT_EQ(view_.Rows()[0].cells[1], "50.0");
  EXPECT_EQ(item_->readout.applied_look, kLookNormal);
  view_.SetDisplayState(true);
  EXPECT_TRUE(view_.UpdateValues(1));
  EXPECT_EQ(item_->readout.applied_look, kLookHigh);
}

TEST_F(WarningTest, RowsFollowAListReplacedBehindTheView) {
  view_.UpdateValues(0);
  // item_ dangles from here on, so the rest of the test looks at the rows only.
  FreePlotList(&head_);
  const float other[] = {7.0f};
  AppendValueItem(&head_, other, 2, 1, "Q");
  AppendValueItem(&head_, other, 2, 1, "R");
  // No RebuildRows call: the update itself has to notice that its rows belong to items that are
  // gone.
  ASSERT_TRUE(view_.UpdateValues(0));
  ASSERT_EQ(view_.Rows().size(), 2u);
  EXPECT_EQ(view_.Rows()[1].cells[0], "R");
  EXPECT_EQ(view_.Rows()[1].cells[1], "7.0");
}

// Cycle 1 holds 100, which would turn the high warning on if the value were shown. Warnings are
// judged only for an item with a value column.
TEST_F(WarningTest, WithoutAValueColumnNoWarningTurnsOn) {
  ASSERT_TRUE(kordal::diagram::SetDataListColumns(item_, {{kColumnChannel, 150}, {kColumnUnits, 75}}));
  view_.RebuildRows();
  view_.UpdateValues(1);
  EXPECT_FALSE(item_->readout.high.active);
  EXPECT_EQ(item_->readout.applied_look, kLookNormal);
}

// A rebuild switches an active warning off in two cases: when it has been disabled, and when its
// item has no valid status. Only the second also makes the row italic.
TEST_F(WarningTest, RebuildTurnsOffDisabledWarningsAndItalicisesUndrawnItems) {
  view_.UpdateValues(1);
  item_->readout.high.enabled = 0;
  view_.RebuildRows();
  EXPECT_FALSE(item_->readout.high.active);
  EXPECT_FALSE(view_.Rows()[0].italic);
  item_->readout.high.enabled = 1;
  view_.UpdateValues(1);
  item_->status = kPlotStatusNone;
  view_.RebuildRows();
  EXPECT_FALSE(item_->readout.high.active);
  EXPECT_TRUE(view_.Rows()[0].italic);
  EXPECT_EQ(item_->readout.applied_look, kLookNormal);
}

TEST(DataListCells, DecimalsStatisticsAndChannelNames) {
  PlotData* head = nullptr;
  const float values[] = {12.3456f};
  PlotData* item = AppendValueItem(&head, values, 2, 1, "IMEP");
  // Two decimals for the value and the mean. The standard deviation and the coefficient of
  // variation come out with three all the same.
  item->y_axis->magnitude = 2;
  item->y_axis->data_source_type = PLOT_ANALYSIS;
  std::snprintf(item->y_axis->channel_name, sizeof item->y_axis->channel_name, "CYL1");
  // The item keeps pointers to these locals; the sum has none, and its cell shows a dash.
  const float mean = 1.5f, std_dev = 0.123456f, cov = 2.0f;
  item->statistics.mean = &mean;
  item->statistics.std_dev = &std_dev;
  item->statistics.cov = &cov;
  ASSERT_TRUE(kordal::diagram::SetDataListColumns(item, {{kColumnChannel, 150},
                                                         {kColumnValue, 75},
                                                         {kColumnMean, 75},
                                                         {kColumnStdDev, 75},
                                                         {kColumnCoV, 75},
                                                         {kColumnSum, 75},
                                                         {kColumnUnits, 75}}));
  DataListView view(&head);
  view.RebuildRows();
  view.UpdateValues(0);
  const std::vector<std::string> expected = {"IMEP", "12.35", "1.50", "0.123", "2.000", "-", "bar"};
  EXPECT_EQ(view.Rows()[0].cells, expected);
  // The prefix appears at the next update, without a rebuild.
  item->y_axis->show_channel_name = 1;
  view.UpdateValues(0);
  EXPECT_EQ(view.Rows()[0].cells[0], "CYL1.IMEP");
  FreePlotList(&head);
}

// The view's columns are the union over the items in order of first appearance. The first item
// brings channel, value and units; the second item's value column is there already, so only its
// maximum is added, as the fourth.
TEST(DataListCells, ColumnsFollowTheItemsInOrder) {
  PlotData* head = nullptr;
  const float values[] = {1.0f};
  AppendValueItem(&head, values, 2, 1, "A");
  PlotData* second = AppendValueItem(&head, values, 2, 1, "B");
  ASSERT_TRUE(kordal::diagram::SetDataListColumns(second, {{kColumnValue, 60}, {kColumnMax, 80}}));
  DataListView view(&head);
  view.RebuildRows();
  ASSERT_EQ(view.Columns().size(), 4u);
  EXPECT_EQ(view.Columns()[0].code, kColumnChannel);
  EXPECT_EQ(view.Columns()[0].width, 150);
  EXPECT_EQ(view.Columns()[3].code, kColumnMax);
  EXPECT_EQ(view.Columns()[3].width, 80);
  FreePlotList(&head);
}

// SetColours outside an OK of the defaults colours the item at once, whatever colours it had. The
// row count shows that it also brings the rows up to date, since the test never calls RebuildRows.
TEST(DataListColours, LegendOnPlotBackgroundAndNullStyleChangesNothing) {
  PlotData* head = nullptr;
  const float values[] = {1.0f};
  PlotData* item = AppendValueItem(&head, values, 2, 1, "A");
  const ReadoutLook before = item->readout.normal;
  DataListView view(&head);
  view.SetColours(nullptr);
  EXPECT_EQ(item->readout.normal, before);
  DiagramStyle style;
  style.SetLegendColour({10, 20, 30});
  style.SetPlotBackgroundColour({40, 50, 60});
  view.SetColours(&style);
  EXPECT_EQ(item->readout.normal.text, (Colour{10, 20, 30}));
  EXPECT_EQ(item->readout.normal.background, (Colour{40, 50, 60}));
  EXPECT_EQ(view.Rows().size(), 1u);
  FreePlotList(&head);
}

// An OK of Diagram Defaults redraws every window; a data list takes only a colour that OK
// changed, and only on an item that showed the colour the defaults gave it before. Any OK once
// turned the text of every open list the legend's yellow.
TEST(DataListColours, AnOKOfTheDefaultsChangesOnlyTheColoursItChangedAndKeepsThoseSetForTheList) {
  PlotData* head = nullptr;
  const float values[] = {1.0f};
  PlotData* own = AppendValueItem(&head, values, 2, 1, "A");  // black on white, set for the list
  own->readout.normal.text = kBlack;
  own->readout.normal.background = kWhite;
  PlotData* following = AppendValueItem(&head, values, 2, 1, "B");  // as the defaults gave it
  DiagramDefaults defaults(nullptr);
  following->readout.normal.text = defaults.style.GetLegendColour();
  following->readout.normal.background = defaults.style.GetPlotBackgroundColour();
  DataListView view(&head);
  // Follows the path of a real OK: Accept stores the new style in the defaults and runs the redraw
  // callback. Only during that callback is the earlier style there to compare with.
  const auto accept = [&](const DiagramStyle& style) {
    kordal::plot::DiagramDefaultsModel(style).Accept(&defaults, [&] { view.SetColours(&defaults.style); });
  };
  DiagramStyle unchanged = defaults.style;
  // A change that touches no colour, so neither item may be recoloured.
  unchanged.SetBorderSize(30);
  accept(unchanged);
  EXPECT_EQ(own->readout.normal.text, kBlack) << "an OK that changed no colour turned the list's text";
  EXPECT_EQ(own->readout.normal.background, kWhite);
  EXPECT_EQ(following->readout.normal.text, unchanged.GetLegendColour());
  // Now the legend colour differs from the one before. The item that showed the old one takes the
  // new one, and the item set to black keeps its own.
  DiagramStyle recoloured = unchanged;
  recoloured.SetLegendColour({10, 20, 30});
  accept(recoloured);
  EXPECT_EQ(own->readout.normal.text, kBlack) << "a colour set for the list stays";
  EXPECT_EQ(following->readout.normal.text, (Colour{10, 20, 30}));
  EXPECT_EQ(following->readout.normal.background, recoloured.GetPlotBackgroundColour());
  EXPECT_EQ(kordal::plot::DiagramStyleBeforeChange(), nullptr) << "only while the OK redraws";
  FreePlotList(&head);
}

TEST(DataListCopy, SelectedRowsAsTabsAndEscapedHtml) {
  PlotData* head = nullptr;
  // 1.25 is exact in binary, so rounding it to one decimal is a tie and gives the even 1.2.
  const float values[] = {1.25f};
  AppendValueItem(&head, values, 2, 1, "<P&1>");
  AppendValueItem(&head, values, 2, 1, "skipped");
  PlotData* third = AppendValueItem(&head, values, 2, 1, "T\"3'");
  third->y_axis->units = "<b>";
  DataListView view(&head);
  view.RebuildRows();
  view.UpdateValues(0);
  // One flag for each row in list order; the middle row must be missing from both copies.
  const std::vector<bool> selected = {true, false, true};
  // Plain text takes names and units as they are. The HTML form has to escape &, <, > and both
  // kinds of quote, or a name like "<P&1>" would be read as markup.
  EXPECT_EQ(view.CopyText(selected), "Channel\tValue\tUnits\n<P&1>\t1.2\tbar\nT\"3'\t1.2\t<b>\n");
  EXPECT_EQ(view.CopyHtml(selected),
            "<table>\n<tr><th>Channel</th><th>Value</th><th>Units</th></tr>\n"
            "<tr><td>&lt;P&amp;1&gt;</td><td>1.2</td><td>bar</td></tr>\n"
            "<tr><td>T&quot;3&#39;</td><td>1.2</td><td>&lt;b&gt;</td></tr>\n</table>\n");
  FreePlotList(&head);
}

// A calculated channel that counts its evaluations.
class CountingCalculation : public KordalRTCalculation {
 public:
  CountingCalculation(PlotData* plot, PlotAxis* axis) : KordalRTCalculation(plot, axis, "", "", "") {}
  bool Calculate(uint32_t cycle) override {
    ++calls;
    last_cycle = cycle;
    return true;
  }
  int calls = 0;
  uint32_t last_cycle = 0;
};

class DocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Fills the analysis type tables before any item that may look into them is made.
    Initialise_Analysis_Types();
    file_ = CrankFile(3, 2);
    source_.file = file_.get();
    // The id by which ReplaceSource finds the items of this source.
    source_.unique_id = 77;
    source_.file_name = "run.ifile";
  }

  FilePtr file_;
  DataSource source_;
  FakePlotHost host_;
};

// While starting or running, the newest cycle is display_cycle - 1, so 3 gives 2. When offline or
// finishing, the host's cursor cycle 5 is shown.
TEST_F(DocumentTest, RefreshShowsTheNewestCycleWhileRunningElseTheCursorCycle) {
  auto daq = std::make_unique<DAQStructure>();
  DataListDocument document(daq.get(), nullptr, &host_);
  DataListView view(document.Items());
  document.SetView(&view);
  host_.cycle = 5;
  daq->display_cycle = 3;
  const uint32_t statuses[] = {DAQ_OFFLINE, DAQ_STARTING, DAQ_RUNNING, DAQ_FINISHING};
  const uint32_t expected[] = {5, 2, 2, 5};
  for (std::size_t i = 0; i < std::size(statuses); ++i) {
    daq->daq_status = statuses[i];
    document.Refresh();
    EXPECT_EQ(view.ShownCycle(), expected[i]);
    EXPECT_GE(document.GetLastRedrawTime(), 0.0);
  }
}

TEST_F(DocumentTest, UpdateCustomFunctionsEvaluatesEachCalculatedItemOnce) {
  DataListDocument document(nullptr, nullptr, &host_);
  DataListView view(document.Items());
  document.SetView(&view);
  PlotData* list = nullptr;
  std::vector<CountingCalculation*> calculations;
  for (int i = 0; i < 3; ++i) {
    PlotData* item = AppendPlot(&list);
    item->status = STATUS_OK;
    item->data_source = &source_;
    item->y_axis = NewPlotAxis();
    // The middle item is a plain channel without a calculation. It checks that the evaluation
    // passes over such an item and still reaches the one behind it.
    item->y_axis->data_source_type = i == 1 ? PLOT_DATA : PLOT_CALCULATION;
    if (i != 1) {
      auto calculation = std::make_unique<CountingCalculation>(item, item->y_axis);
      // The axis owns the calculation; these raw pointers stay good for as long as the item lives.
      calculations.push_back(calculation.get());
      item->y_axis->calculation = std::move(calculation);
    }
  }
  // The document takes this list over, so the test does not free it. The pointers collected above
  // therefore still point at live calculations.
  document.AppendItems(list);
  host_.cycle = 2;
  document.UpdateCustomFunctions();
  for (const CountingCalculation* calculation : calculations) {
    // Exactly one evaluation per item, at the host's cycle. The appending above must not have
    // caused another.
    EXPECT_EQ(calculation->calls, 1);
    EXPECT_EQ(calculation->last_cycle, 2u);
  }
  EXPECT_EQ(view.Rows().size(), 3u);
}

// A calculated channel over cycles that writes 100 + cycle into its own record of four
// cycles when it evaluates a cycle.
class CycleCalculation : public KordalRTCalculation {
 public:
  CycleCalculation(PlotData* plot, PlotAxis* axis) : KordalRTCalculation(plot, axis, "", "", "") {
    kind = 2;  // over cycles
    record_.data = values_;
    record_.samples_per_cycle = 4;
  }
  bool Calculate(uint32_t cycle) override {
    // The axis gets its record only here, so before the first evaluation there is nothing to read.
    axis->channel_data = &record_;
    // A cycle past the record is not written, yet the call still succeeds. The reader's own bound
    // on the record then turns the cell into a dash.
    if (cycle < 4) values_[cycle] = 100.0f + cycle;
    return true;
  }

 private:
  float values_[4] = {};
  ChannelData record_{};
};

// The record starts as zeros and only the evaluated cycle is filled, so a refresh that read before
// evaluating would show 0.0 instead of 103.0.
TEST_F(DocumentTest, RefreshEvaluatesCalculatedItemsBeforeReadingThem) {
  DataListDocument document(nullptr, nullptr, &host_);
  DataListView view(document.Items());
  document.SetView(&view);
  PlotData* list = nullptr;
  PlotData* item = AppendPlot(&list);
  item->status = STATUS_OK;
  item->data_source = &source_;
  item->y_axis = NewPlotAxis();
  item->y_axis->data_source_type = PLOT_CALCULATION;
  item->y_axis->calculation = std::make_unique<CycleCalculation>(item, item->y_axis);
  document.AppendItems(list);
  document.UpdateCustomFunctions();
  host_.cycle = 3;
  document.Refresh();
  ASSERT_EQ(view.Rows().size(), 1u);
  EXPECT_EQ(view.Rows()[0].cells[1], "103.0");
  host_.cycle = 9;  // beyond the record
  document.Refresh();
  EXPECT_EQ(view.Rows()[0].cells[1], "-");
}

TEST_F(DocumentTest, ItemsReadTheirSourceAfterAnUpdate) {
  PlotData* item = CreateDefaultPlot(&source_, 1, false, true);
  DataListDocument document(nullptr, item, &host_);
  // A document built from a list keeps its own items, so the caller frees the list it passed in. A
  // list given to AppendItems is not freed by the caller.
  FreePlotList(&item);
  DataListView view(document.Items());
  document.SetView(&view);
  document.UpdateItems();
  host_.cycle = 1;
  document.Refresh();
  // A crank-angle channel has no single value per cycle; its file name shows.
  ASSERT_EQ(view.Rows().size(), 1u);
  EXPECT_EQ(view.Rows()[0].cells[0], "P2");
  EXPECT_EQ(view.Rows()[0].cells[1], "-");
  // Nothing is copied from the file: the item reads the channel's own data in place, so the file
  // must outlive the document.
  EXPECT_EQ(document.GetItems()->value, file_->channels[1].data);
}

TEST_F(DocumentTest, ShowSettingsMarksSelectionAndAfterOkRebuildsAndMarksModified) {
  FakeDataListDialogs dialogs;
  PlotData* items = nullptr;
  for (int i = 0; i < 3; ++i) {
    PlotData* item = AppendPlot(&items);
    item->status = STATUS_OK;
    item->data_source = &source_;
    item->y_axis = NewPlotAxis();
    item->y_axis->data_source_type = PLOT_DATA;
  }
  DataListDocument document(nullptr, items, &host_);
  FreePlotList(&items);
  DataListView view(document.Items());
  document.SetView(&view);

  // Cancelling still passes the selection to the dialog, but the document is not marked modified
  // and no rows are built.
  dialogs.format_ok = false;
  EXPECT_FALSE(document.ShowSettings({false, true, false}, &dialogs, nullptr));
  EXPECT_EQ(dialogs.seen_selected, (std::vector<uint8_t>{0, 1, 0}));
  EXPECT_FALSE(host_.modified);
  EXPECT_TRUE(view.Rows().empty());

  dialogs.format_ok = true;
  // Changes the first item of the list the dialog is given; the checks below look for the change
  // in the view's rows.
  dialogs.on_format = [](PlotData* list) { list->y_axis->magnitude = 3; };
  EXPECT_TRUE(document.ShowSettings({true, false, true}, &dialogs, nullptr));
  EXPECT_EQ(dialogs.seen_selected, (std::vector<uint8_t>{1, 0, 1}));
  EXPECT_TRUE(host_.modified);
  ASSERT_EQ(view.Rows().size(), 3u);
  EXPECT_EQ(view.Rows()[0].item->y_axis->magnitude, 3);
  // The test never bound the items to their data. After the OK they are updated from their source,
  // which sets this pointer.
  EXPECT_EQ(document.GetItems()->y_axis->channel_data, &file_->channels[0]);

  // Without dialogs there is nobody to ask, and that counts as a refusal.
  EXPECT_FALSE(document.ShowSettings({}, nullptr, nullptr));
}

// Goes through an item's life in one document: a cancelled add, an add of two, a change of source
// and a deletion.
TEST_F(DocumentTest, AddDeleteAndReplace) {
  FakeDataListDialogs dialogs;
  DataListDocument document(nullptr, nullptr, &host_);
  DataListView view(document.Items());
  document.SetView(&view);
  EXPECT_FALSE(document.AddItems(&dialogs, nullptr));  // cancelled
  EXPECT_FALSE(host_.modified);
  // The chosen items become the document's, so the test does not free them.
  dialogs.chosen = CreateDefaultPlot(&source_, 0, false, true);
  dialogs.chosen->next = CreateDefaultPlot(&source_, 1, false, true);
  EXPECT_TRUE(document.AddItems(&dialogs, nullptr));
  ASSERT_EQ(view.Rows().size(), 2u);
  EXPECT_TRUE(host_.modified);

  FilePtr other_file = CrankFile(2, 2);
  // In the new file the first channel bears the name that the second item is bound to. That item
  // must move from channel 1 to channel 0, which an update by number would miss.
  std::snprintf(other_file->channels[0].name, sizeof other_file->channels[0].name, "P2");
  DataSource other;
  other.file = other_file.get();
  other.unique_id = 78;
  document.ReplaceSource(77, 78, &other);
  // Items find their channel by name in the new source.
  EXPECT_EQ(document.GetItems()->data_source, &other);
  EXPECT_EQ(document.GetItems()->next->y_axis->channel, 0u);

  EXPECT_TRUE(document.DeleteSelected({true, false}));
  ASSERT_EQ(view.Rows().size(), 1u);
  // Nothing is selected, so nothing is deleted and the call says so.
  EXPECT_FALSE(document.DeleteSelected({false}));
}

TEST_F(DocumentTest, SaveThenLoadGivesTheSameItems) {
  PlotData* items = CreateDefaultPlot(&source_, 0, false, true);
  // The second item gets a warning and columns that differ from the defaults, so a loader that
  // only filled in defaults would fail.
  items->next = CreateDefaultPlot(&source_, 1, false, true);
  items->next->readout.high.enabled = 1;
  items->next->readout.high.set_level = 123.0f;
  ASSERT_TRUE(kordal::diagram::SetDataListColumns(items->next, {{kColumnValue, 90}, {kColumnMean, 70}}));
  DataListDocument document(nullptr, items, &host_);
  FreePlotList(&items);

  std::unique_ptr<FILE, int (*)(FILE*)> file(std::tmpfile(), &std::fclose);
  ASSERT_TRUE(file);
  EXPECT_FALSE(document.Save(nullptr, kNewestPlotListVersion));
  ASSERT_TRUE(document.Save(file.get(), kNewestPlotListVersion));
  // C requires a repositioning call between writing to a stream and reading from it, and loading
  // has to start at the beginning.
  std::rewind(file.get());
  PlotData* loaded = nullptr;
  ASSERT_TRUE(LoadPlotList(&loaded, &source_, file.get(), kNewestPlotListVersion, kPlotListModeDataList, 1, nullptr));
  const PlotData* a = document.GetItems();
  const PlotData* b = loaded;
  for (; a && b; a = a->next, b = b->next) {
    EXPECT_STREQ(a->y_axis->channel_name, b->y_axis->channel_name);
    EXPECT_EQ(a->y_axis->magnitude, b->y_axis->magnitude);
    EXPECT_EQ(a->readout.high.enabled, b->readout.high.enabled);
    EXPECT_EQ(a->readout.high.set_level, b->readout.high.set_level);
    EXPECT_EQ(a->data_source, b->data_source);
    const DataListColumn* ca = a->columns;
    const DataListColumn* cb = b->columns;
    for (; ca && cb; ca = ca->next, cb = cb->next) {
      EXPECT_EQ(ca->code, cb->code);
      EXPECT_EQ(ca->width, cb->width);
    }
    // The two lists share no nodes, so these pointers are equal only when both are null, which
    // means that neither list has columns left over. The same holds for the items after the loop.
    EXPECT_EQ(ca, cb);
  }
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(b, nullptr);
  FreePlotList(&loaded);
}

// No view is attached, so the colours have to reach the items through the document itself. Null
// defaults leave the last colours in place.
TEST_F(DocumentTest, DefaultsColourTheItemsWithOrWithoutAList) {
  PlotData* items = CreateDefaultPlot(&source_, 0, false, true);
  DataListDocument document(nullptr, items, &host_);
  FreePlotList(&items);
  DiagramDefaults defaults(nullptr);
  defaults.style.SetLegendColour({1, 2, 3});
  document.SetColours(&defaults);
  EXPECT_EQ(document.GetItems()->readout.normal.text, (Colour{1, 2, 3}));
  document.SetColours(nullptr);
  EXPECT_EQ(document.GetItems()->readout.normal.text, (Colour{1, 2, 3}));
}

TEST(DataListCommands, ListCommandsOnDiagramCommandsOff) {
  const auto states = kordal::plot::DataListCommandStates();
  // Returns -1 for a command that is not in the table, so an expected 0 means listed and switched
  // off, not merely absent.
  auto state_of = [&](int id) {
    for (const auto& [command, on] : states)
      if (command == id) return on ? 1 : 0;
    return -1;
  };
  EXPECT_EQ(state_of(1209), 1);
  EXPECT_EQ(state_of(1205), 1);
  EXPECT_EQ(state_of(1218), 1);
  EXPECT_EQ(state_of(1316), 0);
  EXPECT_EQ(state_of(1305), 0);
  EXPECT_EQ(state_of(1198), 0);
}

}  // namespace
