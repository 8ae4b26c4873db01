/*
 * Checks the life of a plot list in memory: making plots and axes with their defaults, copying,
 * pruning and freeing them, and binding them to a data source. A list is a chain of plots owned
 * through its head pointer, and each plot owns its axes, while sources and the channel records of
 * a file belong to others. Many tests turn on that line between owned and shared data. Two
 * settings belong to the whole application, the diagram style and the system font name, so the
 * tests that change them set them back.
 */
#include "diagram/plot_list.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "analysis/filedata.h"
#include "diagram/diagram_style.h"
#include "diagram_fixtures.h"

namespace {

using diagram_test::FakeFormula;
using diagram_test::FormulaKindTest;
using diagram_test::MakeAxis;
using diagram_test::SourceFixture;

// Flattens the column chain into pairs of code and width, so that a whole layout can be compared
// at once. A plot without columns gives an empty vector.
std::vector<std::pair<uint8_t, int32_t>> Columns(const PlotData* plot) {
  std::vector<std::pair<uint8_t, int32_t>> columns;
  for (const DataListColumn* column = plot->columns; column; column = column->next)
    columns.emplace_back(column->code, column->width);
  return columns;
}

// The labels in list order show in one comparison which plots are left and how they are ordered.
std::vector<std::string> Labels(const PlotData* list) {
  std::vector<std::string> labels;
  for (; list; list = list->next) labels.push_back(list->label);
  return labels;
}

// A record of the kind a calculated axis builds: the axis owns it and its data.
ChannelData* OwnedRecord(uint32_t values) {
  // The record and its values are two separate blocks from the C heap. The axis has a flag for
  // each, owns_channel_data for the record and owns_data for the values, so that one can be
  // released without the other.
  auto* record = static_cast<ChannelData*>(std::calloc(1, sizeof(ChannelData)));
  record->data = static_cast<float*>(std::calloc(values, sizeof(float)));
  record->samples_per_cycle = values;
  return record;
}

TEST(NewPlotAxis, StartsAsAnEmptyLinearAxis) {
  PlotAxis* axis = NewPlotAxis();
  ASSERT_NE(axis, nullptr);
  EXPECT_EQ(axis->data_source_type, PLOT_NONE);
  EXPECT_EQ(axis->channel, 0u);
  EXPECT_EQ(axis->analysis_type, 0u);
  EXPECT_EQ(axis->abscissa_kind, 0u);
  EXPECT_EQ(axis->icon, 0u);
  EXPECT_STREQ(axis->channel_name, "");
  EXPECT_TRUE(axis->name.empty() && axis->title.empty() && axis->description.empty() && axis->units.empty());
  // A new axis already spans a range, -10 to 10 in 4 steps, so code that divides by the range
  // never meets zero before any data is bound.
  EXPECT_EQ(axis->min, -10.0f);
  EXPECT_EQ(axis->max, 10.0f);
  EXPECT_EQ(axis->steps, 4u);
  EXPECT_EQ(axis->magnitude, 1);
  EXPECT_EQ(axis->align_tdc, 1);
  EXPECT_EQ(axis->autoscale, 1);
  EXPECT_EQ(axis->show_channel_name, 0);
  EXPECT_EQ(axis->calculation, nullptr);
  EXPECT_EQ(axis->channel_data, nullptr);
  FreePlotAxis(axis);
}

TEST(AppendPlot, NewPlotDefaults) {
  PlotData* list = nullptr;
  PlotData* plot = AppendPlot(&list);
  ASSERT_NE(plot, nullptr);
  EXPECT_EQ(list, plot);
  // A new plot has status 0 and is not drawn until it is bound to a source.
  EXPECT_EQ(plot->status, 0);
  EXPECT_EQ(plot->statistic, -1);
  EXPECT_EQ(plot->cycle_selection, -1);
  // All bits set means that no cylinder is known, which keeps it apart from every real cylinder
  // number.
  EXPECT_EQ(plot->cylinder, 0xFFFFFFFFu);
  EXPECT_EQ(plot->y_min, 0.0f);
  // The range is 1 and not 0, so scaling by it is defined before any data has been seen.
  EXPECT_EQ(plot->y_range, 1.0f);
  EXPECT_EQ(plot->x_axis, nullptr);
  EXPECT_EQ(plot->y_axis, nullptr);
  EXPECT_EQ(plot->z_axis, nullptr);
  EXPECT_EQ(plot->data_source, nullptr);
  EXPECT_EQ(plot->cycle_classification, nullptr);
  EXPECT_EQ(plot->selected, 0);
  EXPECT_EQ(plot->prev, nullptr);
  // Colours are left for the diagram to pick by position; no markers.
  EXPECT_FALSE(plot->trace_style.line_colour.is_set);
  EXPECT_FALSE(plot->trace_style.marker_colour.is_set);
  EXPECT_EQ(plot->trace_style.marker_type, kMarkerNone);
  // The data-list cell format.
  const std::vector<std::pair<uint8_t, int32_t>> expected = {{1, 150}, {2, 75}, {5, 75}};
  // By the names checked further down, these columns are Channel, Value and Units.
  EXPECT_EQ(Columns(plot), expected);
  EXPECT_EQ(plot->readout.point_size, 9);
  EXPECT_EQ(plot->readout.applied_look, 0u);
  EXPECT_EQ(plot->readout.high.set_level, 100.0f);
  // The clear level differs from the set level on both limits: the high one is set at 100 and
  // cleared at 95, the low one set at 0 and cleared at 10. Exchanging the two would reverse the
  // gap.
  EXPECT_EQ(plot->readout.high.clear_level, 95.0f);
  EXPECT_EQ(plot->readout.high.look.text, kWhite);
  EXPECT_EQ(plot->readout.high.look.background, kRed);
  EXPECT_EQ(plot->readout.high.enabled, 0);
  EXPECT_EQ(plot->readout.low.set_level, 0.0f);
  EXPECT_EQ(plot->readout.low.clear_level, 10.0f);
  EXPECT_EQ(plot->readout.low.look.text, kWhite);
  EXPECT_EQ(plot->readout.low.look.background, kBlue);
  EXPECT_EQ(plot->readout.low.enabled, 0);
  EXPECT_EQ(plot->readout.high.active + plot->readout.low.active, 0);
  FreePlotList(&list);
  // Freeing also clears the head, so the caller is left with an empty list and no stale pointer.
  EXPECT_EQ(list, nullptr);
}

// Each plot goes after the last one, since the order of the list decides which pen a plot gets by
// position. Without a head pointer there is nowhere to append, and null comes back.
TEST(AppendPlot, AppendsAtTheEndAndRefusesANullHead) {
  EXPECT_EQ(AppendPlot(nullptr), nullptr);
  PlotData* list = nullptr;
  AppendPlot(&list)->label = "a";
  AppendPlot(&list)->label = "b";
  AppendPlot(&list)->label = "c";
  EXPECT_EQ(Labels(list), (std::vector<std::string>{"a", "b", "c"}));
  FreePlotList(&list);
  FreePlotList(nullptr);  // ignored
}

TEST(AppendPlot, TakesLineWidthsFromTheApplicationStyle) {
  DiagramStyle style;
  style.SetMeanLine(4, kPenDot);
  style.SetPolytropicLine(3, kPenLongDash);
  // The application keeps a pointer to this local style, so it must be taken back before the style
  // goes out of scope.
  kordal::diagram::SetApplicationDiagramStyle(&style);
  PlotData* list = nullptr;
  PlotData* plot = AppendPlot(&list);
  // The pointer is reset right after the plot is made. The checks below therefore also show that
  // the plot holds its own copy of the widths and styles.
  kordal::diagram::SetApplicationDiagramStyle(nullptr);
  EXPECT_EQ(plot->mean_style.line_width, 4);
  EXPECT_EQ(plot->mean_style.line_style, kPenDot);
  EXPECT_EQ(plot->polytropic_style.line_width, 3);
  EXPECT_EQ(plot->polytropic_style.line_style, kPenLongDash);
  FreePlotList(&list);
}

TEST(InitialisePlotCellFormat, NormalLookFollowsTheStyle) {
  // The font name is kept for the whole program, so it is set back at the end for the tests that
  // follow.
  kordal::diagram::SetSystemGuiFaceName("Cantarell");
  PlotData* list = nullptr;
  PlotData* plot = AppendPlot(&list);
  // A single odd column stands in for a layout chosen by the user; the three default columns must
  // replace it and not be added to it.
  kordal::diagram::SetDataListColumns(plot, {{7, 20}});
  DiagramStyle style;
  style.SetLegendColour(Colour{1, 2, 3});
  style.SetPlotBackgroundColour(Colour{4, 5, 6});
  InitialisePlotCellFormat(plot, &style);
  // The face comes from the system font name and not from the style, whose own default font is
  // Arial.
  EXPECT_EQ(plot->readout.normal.face, "Cantarell");
  EXPECT_EQ(plot->readout.high.look.face, "Cantarell");
  EXPECT_EQ(plot->readout.normal.text, (Colour{1, 2, 3}));
  EXPECT_EQ(plot->readout.normal.background, (Colour{4, 5, 6}));
  EXPECT_EQ(plot->readout.normal.font_style, 90);
  EXPECT_EQ(plot->readout.normal.font_weight, 400);
  EXPECT_EQ(Columns(plot).size(), 3u);  // the old columns were replaced
  // Without a style the cells become black on white. The colours of the call before must not
  // remain.
  InitialisePlotCellFormat(plot, nullptr);
  EXPECT_EQ(plot->readout.normal.text, kBlack);
  EXPECT_EQ(plot->readout.normal.background, kWhite);
  InitialisePlotCellFormat(nullptr, &style);  // ignored
  kordal::diagram::SetSystemGuiFaceName("Sans");
  FreePlotList(&list);
}

TEST(DataListColumnName, NamesEveryCode) {
  // The position in this array is the column code, so an entry put in the middle would shift all
  // the names after it. The first and last entries are the codes just outside the valid range of 1
  // to 17.
  const char* expected[] = {"Unknown",  "Channel", "Value", "Cursor 1", "Cursor 2", "Units", "Description",
                            "Mean",     "Max",     "Min",   "Std Dev",  "CoV",      "LNV",   "Skewness",
                            "Kurtosis", "Range",   "Sum",   "Filename", "Unknown"};
  for (uint32_t code = 0; code < std::size(expected); ++code)
    EXPECT_STREQ(kordal::diagram::DataListColumnName(code), expected[code]) << code;
  // 255 is the largest code a column can hold, as the code is a single byte.
  EXPECT_STREQ(kordal::diagram::DataListColumnName(255), "Unknown");
}

TEST(IsCycleShown, AppliesExcludeThenOnlyMasks) {
  // One byte per cycle: cycle 0 has no class, cycle 1 is a misfire, cycle 2 a knock and cycle 3
  // both.
  const uint8_t classes[] = {0, kClassMisfire, kClassKnock, kClassMisfire | kClassKnock};
  struct Case {
    uint8_t only, exclude;
    bool shown[4];
  };
  // A mask of 0 does not filter. The only mask needs all of its bits, so misfire and knock
  // together leave just cycle 3. The exclude mask wins over it: in the last row cycle 3 is a
  // misfire as asked, but is dropped for its knock.
  const Case cases[] = {
      {0, 0, {true, true, true, true}},
      {0, kClassKnock, {true, true, false, false}},
      {kClassMisfire, 0, {false, true, false, true}},
      {kClassMisfire | kClassKnock, 0, {false, false, false, true}},
      {kClassMisfire, kClassKnock, {false, true, false, false}},
  };
  PlotData* list = nullptr;
  PlotData* plot = AppendPlot(&list);
  for (const Case& c : cases) {
    plot->only_classes = c.only;
    plot->exclude_classes = c.exclude;
    // The pointer is cleared on each pass because the pass before left it set. Without
    // classification bytes every cycle is shown, whatever the masks say.
    plot->cycle_classification = nullptr;
    plot->classification_count = 0;
    for (uint32_t cycle = 0; cycle < 4; ++cycle) EXPECT_TRUE(plot->IsCycleShown(cycle));
    plot->cycle_classification = classes;
    plot->classification_count = 4;
    for (uint32_t cycle = 0; cycle < 4; ++cycle)
      EXPECT_EQ(plot->IsCycleShown(cycle), c.shown[cycle]) << int(c.only) << "/" << int(c.exclude) << " " << cycle;
    EXPECT_TRUE(plot->IsCycleShown(4));  // beyond the bytes: nothing known against it
  }
  FreePlotList(&list);
}

// ---- PrunePlotList ---------------------------------------------------------------------

struct PrunePlot {
  const char* label;
  // In the cases below, plots with status 2 are removed, while those with 1 or 0 stay.
  int32_t status;
  int y_abscissa;  // 0 no y axis
};

// Builds a list bound to one source, in the order given. A nonzero y_abscissa is also the abscissa
// kind of the y axis, and kind 1 is the crank angle.
PlotData* MakeList(const std::vector<PrunePlot>& plots, DataSource* source) {
  PlotData* list = nullptr;
  for (const PrunePlot& p : plots) {
    PlotData* plot = AppendPlot(&list);
    plot->label = p.label;
    plot->status = p.status;
    plot->data_source = source;
    if (p.y_abscissa) plot->y_axis = MakeAxis(PLOT_DATA, 0, "PCYL1", static_cast<uint32_t>(p.y_abscissa));
  }
  return list;
}

TEST(PrunePlotList, DropsPlotsToDeleteAndPutsCrankAnglePlotsFirstInOrder) {
  SourceFixture fixture;
  struct Case {
    std::vector<PrunePlot> plots;
    std::vector<std::string> expected;
  };
  // The plots fall into two groups, and within each the old order is kept. In the second row b and
  // d have kind 1 and move to the front, then a and c follow. With every plot removed, the head
  // must become null.
  const Case cases[] = {
      {{{"a", 1, 2}, {"b", 2, 1}, {"c", 1, 2}}, {"a", "c"}},
      {{{"a", 1, 2}, {"b", 1, 1}, {"c", 1, 3}, {"d", 1, 1}}, {"b", "d", "a", "c"}},
      {{{"a", 2, 1}, {"b", 2, 2}}, {}},
      {{{"a", 1, 0}, {"b", 1, 1}, {"c", 0, 0}}, {"b", "a", "c"}},  // no y axis: not crank angle
      {{{"a", 1, 1}, {"b", 2, 1}, {"c", 1, 1}}, {"a", "c"}},
  };
  for (const Case& c : cases) {
    PlotData* list = MakeList(c.plots, &fixture.source);
    PrunePlotList(&list, true);
    EXPECT_EQ(Labels(list), c.expected);
    FreePlotList(&list);
  }
  PrunePlotList(nullptr, false);  // ignored
}

TEST(PrunePlotList, WithoutKeepingStatusUnboundPlotsGetStatusZero) {
  SourceFixture fixture;
  DataSource closed;  // no data file
  // All four plots are of the crank-angle kind, so pruning does not move them and the later checks
  // can go by position.
  PlotData* list = MakeList({{"bound", 1, 1}, {"closed", 1, 1}, {"none", 1, 1}, {"gone", 2, 1}}, &fixture.source);
  list->next->data_source = &closed;
  list->next->next->data_source = nullptr;
  PlotData* keep = nullptr;
  // Pruning changes the list in place, so the second call needs a copy made before the first.
  CopyPlotList(list, &keep);

  PrunePlotList(&keep, true);
  EXPECT_EQ(keep->next->status, 1);  // kept as it was
  PrunePlotList(&list, false);
  ASSERT_EQ(Labels(list), (std::vector<std::string>{"bound", "closed", "none"}));
  EXPECT_EQ(list->status, 1);
  // A source without its data file counts as unbound, just like a null source, and the plot stays
  // in the list with status 0.
  EXPECT_EQ(list->next->status, 0);
  EXPECT_EQ(list->next->next->status, 0);
  FreePlotList(&list);
  FreePlotList(&keep);
}

// ---- Copying and freeing ------------------------------------------------------------

TEST_F(FormulaKindTest, CopyOutlivesItsFreedSource) {
  SourceFixture fixture;
  PlotData* source = nullptr;
  PlotData* plot = AppendPlot(&source);
  plot->label = "first";
  plot->data_source = &fixture.source;
  plot->x_axis = MakeAxis(PLOT_ABSCISSA, 0, "PCYL1", ABSCISSA_CRANKANGLE);
  plot->x_axis->channel_data = OwnedRecord(720);  // a calculated axis owns its record
  plot->x_axis->owns_data = plot->x_axis->owns_channel_data = 1;
  // The index map belongs to the built record. The copy starts without that record, so it must
  // start without the map as well.
  plot->x_axis->index_map = {3, 2, 1};
  plot->y_axis = MakeAxis(PLOT_DATA, 1, "PCYL2", ABSCISSA_CRANKANGLE);
  // No ownership flag is set for this record: it lies in the file's channel array, so a copy may
  // point at the same one.
  plot->y_axis->channel_data = &fixture.source.file->channels[1];  // shown in place
  plot->y_axis->name = "PCYL2";
  plot->y_axis->calculation = std::make_unique<FakeFormula>(plot, plot->y_axis, "y*2");
  plot->trace_style.line_colour = Colour{9, 8, 7};
  AppendPlot(&source)->label = "second";

  PlotData* copy = nullptr;
  CopyPlotList(source, &copy);
  // The original goes before the copy is looked at, so a pointer left into the freed plots would
  // be read below and caught by a sanitizer build.
  FreePlotList(&source);

  ASSERT_EQ(Labels(copy), (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(copy->data_source, &fixture.source);
  EXPECT_EQ(copy->x_axis->channel_data, nullptr);  // rebuilt for the copy, never shared
  EXPECT_EQ(copy->x_axis->owns_data + copy->x_axis->owns_channel_data, 0);
  EXPECT_TRUE(copy->x_axis->index_map.empty());
  EXPECT_EQ(copy->y_axis->channel_data, &fixture.source.file->channels[1]);
  EXPECT_EQ(copy->y_axis->name, "PCYL2");
  EXPECT_EQ(copy->trace_style.line_colour, (Colour{9, 8, 7}));
  ASSERT_NE(copy->y_axis->calculation, nullptr);
  const auto& formula = static_cast<const FakeFormula&>(*copy->y_axis->calculation);
  EXPECT_EQ(formula.formula, "y*2");
  // The calculation was created with pointers to the original plot and axis. The copied one has to
  // be bound to the copies, since the originals are gone.
  EXPECT_EQ(formula.plot, copy);
  EXPECT_EQ(formula.axis, copy->y_axis);
  EXPECT_EQ((std::vector<std::pair<uint8_t, int32_t>>{{1, 150}, {2, 75}, {5, 75}}), Columns(copy));
  // The original's formula went with its axis, which leaves the one the copy made for itself.
  EXPECT_EQ(FakeFormula::alive, 1);
  FreePlotList(&copy);
}

TEST(CopyPlotList, EmptySourceOrNullDestinationChangeNothing) {
  PlotData* destination = nullptr;
  PlotData* existing = AppendPlot(&destination);
  CopyPlotList(nullptr, &destination);
  // Copying an empty list must not empty the destination or free what it holds.
  EXPECT_EQ(destination, existing);
  CopyPlotList(destination, nullptr);
  FreePlotList(&destination);
}

TEST(CopyPlotList, UnregisteredCalculationIsNotCopied) {
  PlotData* source = nullptr;
  PlotData* plot = AppendPlot(&source);
  plot->y_axis = NewPlotAxis();
  // This is the base class itself, for which no kind has been registered. The copier has no way to
  // build another one, so the copied axis is left without a calculation while the rest is copied.
  plot->y_axis->calculation = std::make_unique<KordalRTCalculation>(plot, plot->y_axis, "", "", "");
  PlotData* copy = nullptr;
  CopyPlotList(source, &copy);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->y_axis->calculation, nullptr);
  FreePlotList(&source);
  FreePlotList(&copy);
}

TEST(FreePlot, ReleasesOwnedRecordsAndLeavesSharedOnesAlone) {
  SourceFixture fixture;
  PlotData* list = nullptr;
  PlotData* plot = AppendPlot(&list);
  // The three axes cover the three kinds of ownership: x owns both record and values, y owns only
  // the record, and z owns nothing.
  plot->x_axis = NewPlotAxis();
  plot->x_axis->channel_data = OwnedRecord(10);
  plot->x_axis->owns_data = plot->x_axis->owns_channel_data = 1;
  // A statistics trace: the record is the axis's, the data the analysis's.
  static float trace[4] = {1, 2, 3, 4};
  plot->y_axis = NewPlotAxis();
  plot->y_axis->channel_data = static_cast<ChannelData*>(std::calloc(1, sizeof(ChannelData)));
  // The values are in a static array that never came from the heap, so trying to free them would
  // be an error.
  plot->y_axis->channel_data->data = trace;
  plot->y_axis->owns_channel_data = 1;
  plot->z_axis = NewPlotAxis();
  plot->z_axis->channel_data = &fixture.source.file->channels[0];
  FreePlotList(&list);  // leak and double-free checks under the sanitizer build
  // Reading the shared memory after the list is gone shows that neither the trace nor the file's
  // channel was wiped along with the plots.
  EXPECT_EQ(trace[3], 4.0f);
  EXPECT_NE(fixture.source.file->channels[0].name[0], '\0');
}

TEST(ReleaseAxisData, ClearsWhatABuildGave) {
  PlotAxis* axis = NewPlotAxis();
  float minimum = 0;
  axis->channel_data = OwnedRecord(4);
  axis->owns_data = axis->owns_channel_data = 1;
  // This pointer refers to a value on the stack. Releasing the axis data must drop the pointer and
  // not free its target.
  axis->stat_min = &minimum;
  axis->screen_points.resize(8);
  axis->normalised_values.resize(4);
  ReleaseAxisData(axis);
  EXPECT_EQ(axis->channel_data, nullptr);
  EXPECT_EQ(axis->owns_data + axis->owns_channel_data, 0);
  EXPECT_EQ(axis->stat_min, nullptr);
  EXPECT_TRUE(axis->screen_points.empty() && axis->normalised_values.empty());
  // A rebuild may release an axis that holds nothing, so every pointer and flag has to be cleared
  // by the first call.
  ReleaseAxisData(axis);  // twice is harmless
  ReleaseAxisData(nullptr);
  FreePlotAxis(axis);
}

// ---- Sources ----------------------------------------------------------------------------

TEST(CheckMixedAbscissas, TakesTheSmallestCycleCountAndAlignsTheXChannel) {
  SourceFixture fixture;
  PlotData* list = nullptr;
  PlotData* plot = AppendPlot(&list);
  plot->data_source = &fixture.source;
  plot->status = STATUS_OK;
  plot->x_axis = MakeAxis(PLOT_DATA, 0, "PCYL1", ABSCISSA_CRANKANGLE);  // 20 file cycles
  plot->y_axis = MakeAxis(PLOT_DATA, 2, "SPEED", ABSCISSA_CYCLE);       // 12 cycles held
  CheckMixedAbscissas(plot);
  // The smaller of 20 and 12 is taken, so that no cycle is read that one of the axes lacks.
  EXPECT_EQ(plot->cycle_count, 12u);
  EXPECT_EQ(plot->x_axis->channel, 2u);  // moved to the y axis's channel
  EXPECT_EQ(plot->status, STATUS_OK);

  // The calculated crank angle keeps its own channel.
  plot->x_axis->data_source_type = PLOT_ABSCISSA;
  plot->x_axis->analysis_type = CALC_CRANKANGLE;
  plot->x_axis->channel = 0;
  // The x axis is still an abscissa computed from its own channel, so its channel must not be
  // moved to that of y as a measured one would be.
  CheckMixedAbscissas(plot);
  EXPECT_EQ(plot->x_axis->channel, 0u);

  // An analysis axis counts its configuration's cycles.
  plot->x_axis->data_source_type = PLOT_ANALYSIS;
  // A parameter axis brings no count of its own, as the next step shows. The 20 therefore comes
  // from the analysis axis alone, and the 12 cycles of the speed channel no longer limit it.
  plot->y_axis->data_source_type = PLOT_PARAMETER;
  CheckMixedAbscissas(plot);
  EXPECT_EQ(plot->cycle_count, 20u);

  // No axis with a count: not drawn. No y axis: nothing read through it.
  FreePlotAxis(plot->x_axis);
  // The axis was freed by hand, so the pointer must be cleared before the plot is used or freed
  // again.
  plot->x_axis = nullptr;
  CheckMixedAbscissas(plot);
  EXPECT_EQ(plot->status, 0);
  FreePlotAxis(plot->y_axis);
  plot->y_axis = nullptr;
  plot->x_axis = MakeAxis(PLOT_DATA, 1, "PCYL2", ABSCISSA_CRANKANGLE);
  CheckMixedAbscissas(plot);
  // With no y axis there is no channel to align with, so x stays on channel 1.
  EXPECT_EQ(plot->x_axis->channel, 1u);
  CheckMixedAbscissas(nullptr);
  FreePlotList(&list);
}

// A source that holds no cycle yet, as an emptied acquisition ring, keeps the plots made of
// its channels, counting no cycle; a closed source does not.
TEST(CheckMixedAbscissas, APlotOfASourceThatHoldsNoCycleStaysWithNone) {
  SourceFixture fixture;
  // The count is set to zero in each place it may be taken from: the file, the channel and the
  // analysis configuration.
  fixture.source.file->number_of_cycles = 0;
  fixture.source.file->channels[2].samples_per_cycle = 0;
  fixture.source.analysis->configs[0].cycles = 0;
  PlotData* list = nullptr;
  PlotData* plot = AppendPlot(&list);
  plot->data_source = &fixture.source;
  plot->status = STATUS_OK;
  // A count left from an earlier, fuller state has to be overwritten with 0 and not kept.
  plot->cycle_count = 20;
  plot->x_axis = MakeAxis(PLOT_DATA, 2, "SPEED", ABSCISSA_CYCLE);
  plot->y_axis = MakeAxis(PLOT_ANALYSIS, 0, "PCYL1", ABSCISSA_CYCLE);
  CheckMixedAbscissas(plot);
  EXPECT_EQ(plot->status, STATUS_OK);
  EXPECT_EQ(plot->cycle_count, 0u);

  FileData* file = fixture.source.file;
  // Taking the file away turns the empty source into a closed one, and only that may set the
  // status to 0.
  fixture.source.file = nullptr;
  CheckMixedAbscissas(plot);
  EXPECT_EQ(plot->status, 0);
  // The file goes back into the fixture, which made it, before the fixture is destroyed.
  fixture.source.file = file;
  FreePlotList(&list);
}

TEST(SetPlotDataSource, FindsEachAxisChannelByName) {
  SourceFixture old_source("old.dat", 1);
  SourceFixture new_source("new.dat", 2);
  // The new file holds the channels in another order.
  Rename_Channel(new_source.source.file, 0, "SPARE");
  // Channel 0 gives up the name first, so the file never has two channels called PCYL1.
  Rename_Channel(new_source.source.file, 1, "PCYL1");
  PlotData* list = nullptr;
  PlotData* plot = AppendPlot(&list);
  plot->data_source = &old_source.source;
  plot->x_axis = MakeAxis(PLOT_ABSCISSA, 0, "PCYL1", ABSCISSA_CRANKANGLE);
  plot->y_axis = MakeAxis(PLOT_DATA, 0, "PCYL1", ABSCISSA_CRANKANGLE);
  plot->z_axis = MakeAxis(PLOT_PARAMETER, 0, "PAR", ABSCISSA_CYCLE);
  SetPlotDataSource(plot, &new_source.source);
  EXPECT_EQ(plot->data_source, &new_source.source);
  // A new plot has status 0, so binding it successfully is what sets the status here.
  EXPECT_EQ(plot->status, STATUS_OK);
  // Channel 0 becomes 1 because the name is looked up in the new file. Keeping the old number
  // would show the channel now called SPARE.
  EXPECT_EQ(plot->x_axis->channel, 1u);
  EXPECT_EQ(plot->y_axis->channel, 1u);
  EXPECT_EQ(plot->cycle_classification, nullptr);  // channel 1 is not analysed there

  // A channel the source lacks: the plot is not drawn.
  Copy_Bounded_Text(plot->y_axis->channel_name, 64, "MISSING");
  SetPlotDataSource(plot, &old_source.source);
  // The x axis still finds its channel, but one missing name is enough to keep the whole plot from
  // being drawn.
  EXPECT_EQ(plot->status, 0);

  // The same source again changes nothing.
  plot->status = 7;
  SetPlotDataSource(plot, &old_source.source);
  EXPECT_EQ(plot->status, 7);
  SetPlotDataSource(plot, nullptr);
  // A null source is ignored and does not unbind the plot.
  EXPECT_EQ(plot->data_source, &old_source.source);
  FreePlotList(&list);
}

TEST(UpdateCycleClassification, PointsAtTheYChannelsBytes) {
  SourceFixture fixture;
  PlotData* list = nullptr;
  PlotData* plot = AppendPlot(&list);
  // Neither a source nor a y axis exists yet; each of them alone being absent must also leave the
  // pointer null.
  UpdateCycleClassification(plot);
  EXPECT_EQ(plot->cycle_classification, nullptr);
  plot->data_source = &fixture.source;
  UpdateCycleClassification(plot);  // no y axis
  EXPECT_EQ(plot->cycle_classification, nullptr);
  plot->y_axis = MakeAxis(PLOT_DATA, 0, "PCYL1", ABSCISSA_CRANKANGLE);
  UpdateCycleClassification(plot);
  EXPECT_EQ(plot->cycle_classification, fixture.classes());
  // There is one byte for each of the file's 20 cycles, and this count is what IsCycleShown uses
  // to stay within them.
  EXPECT_EQ(plot->classification_count, 20u);
  plot->y_axis->channel = 9;  // outside the file
  UpdateCycleClassification(plot);
  // The bytes found by the call before must be dropped, or the plot would go on hiding cycles by
  // another channel's classes.
  EXPECT_EQ(plot->cycle_classification, nullptr);
  FreePlotList(&list);
}

}  // namespace
