/*
 * Checks that a list of plots survives SavePlotList and LoadPlotList, at the versions where the
 * stored layout changes and in both modes. The fixture builds two plots bound to two linked
 * sources; Bytes() turns a list into a byte string and Load() turns such a string back into a
 * list, so a test can compare, cut or alter the bytes in between. A loaded list belongs to the
 * test, which frees it with FreePlotList. Further tests cover binding sources by id, input that is
 * short or claims too much, and calculations that cannot be rebuilt or evaluated.
 */
#include "diagram/plot_list_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "diagram_fixtures.h"

namespace {

using diagram_test::FakeFormula;
using diagram_test::FormulaKindTest;
using diagram_test::MakeAxis;
using diagram_test::SourceFixture;

// A file from std::tmpfile is removed when it is closed, so the tests leave nothing behind on
// disk.
struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// The versions at which the block or a pen record gains fields, with the ones before them.
const int kGateVersions[] = {2,  5,  6,  22, 23, 29,  30,  47,  48,  59,  60,  67, 68,
                             69, 70, 76, 77, 99, 100, 120, 121, 122, 123, 131, 132};

// Takes the size from the stream position after saving, which works because a new temporary file
// is written from its start. The checks are EXPECT and not ASSERT since ASSERT can only be used in
// functions returning void.
std::string Bytes(const PlotData* list, int version, int mode) {
  File file(std::tmpfile());
  EXPECT_TRUE(SavePlotList(list, file.get(), version, mode));
  std::string bytes(static_cast<std::size_t>(std::ftell(file.get())), '\0');
  std::rewind(file.get());
  EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), file.get()), bytes.size());
  return bytes;
}

// Hands back the stream at its start, ready for reading, and passes ownership to the caller. An
// empty string gives a file that ends at once.
File FileOf(const std::string& bytes) {
  File file(std::tmpfile());
  std::fwrite(bytes.data(), 1, bytes.size(), file.get());
  std::rewind(file.get());
  return file;
}

// Builds a pen that can be told from every other. Pen(10, 3) has line colour {10, 0, 0} and marker
// colour {0, 10, 0}, so mixed-up pens, or line and marker colours exchanged within one pen, show
// in the comparison.
TraceStyle Pen(uint8_t shade, int32_t shape) {
  TraceStyle style;
  style.line_width = 2;
  style.line_style = 104;
  style.line_colour = Colour{shade, 0, 0};
  style.marker_style = shape;
  style.marker_type = kMarkerHollow;
  style.marker_colour = Colour{0, shade, 0};
  style.marker_size = 4;
  style.marker_rate = 3;
  style.stepped = 1;
  return style;
}

// Two plots on different sources, every stored field away from its default.
class PlotListFileTest : public FormulaKindTest {
 protected:
  void SetUp() override {
    FormulaKindTest::SetUp();
    acquisition_.source.acquisition = 1;
    acquisition_.source.unique_id = kAcquisitionSourceId;
    // The sources form a chain that starts at the acquisition. Load() passes only the
    // acquisition's source, so the file's source can be found only through this link.
    acquisition_.source.next = &file_.source;
    PlotData* plot = AppendPlot(&list_);
    plot->data_source = &file_.source;
    plot->statistic = 42;
    plot->cycle_selection = 3;
    plot->hidden = 1;
    plot->cylinder = 2;
    plot->trace_style = Pen(10, 3);
    plot->colour_map = 9;
    // This and the other fractions in the fixture are exact in binary floating point, so they can
    // be compared with EXPECT_EQ after the round trip.
    plot->colour_map_min = -1.5f;
    plot->colour_map_range = 7.25f;
    plot->show_colour_key = 1;
    plot->mean_style = Pen(20, 4);
    plot->std_dev_style = Pen(30, 5);
    plot->sum_style = Pen(40, 6);
    plot->polytropic_style = Pen(50, 7);
    plot->envelope_colour = Colour{1, 2, 3};
    plot->envelope = 1;
    plot->all_cycles = 2;
    plot->compression_line = 1;
    plot->expansion_line = 1;
    plot->only_classes = kClassKnock;
    plot->exclude_classes = kClassMisfire;
    plot->warn_classes = kClassMegaKnock;
    // The label holds a two-byte UTF-8 character, so its byte length exceeds its character count.
    plot->label = "Zylinder 1 \xc3\xa4";
    plot->x_axis = MakeAxis(PLOT_ABSCISSA, 0, "PCYL1", ABSCISSA_CRANKANGLE);
    plot->x_axis->analysis_type = CALC_VOLUME;
    Copy_Bounded_Text(plot->x_axis->analysis_name, 64, "VOL");
    plot->x_axis->logarithmic = 1;
    plot->y_axis = MakeAxis(PLOT_DATA, 0, "PCYL1", ABSCISSA_CRANKANGLE);
    PlotAxis* y = plot->y_axis;
    y->axis_index = 1;
    y->min = -2.5f;
    y->max = 125.0f;
    y->steps = 6;
    y->magnitude = -2;
    y->sort_order = 2;
    y->mean_mode = 2;
    y->std_dev_mode = 241;
    y->plot_sum = 1;
    y->autoscale = 3;
    y->align_tdc = 0;
    y->show_channel_name = 1;
    y->name = "PCYL1";
    y->title = "Pressure [bar]";
    y->description = "Cylinder Pressure";
    y->units = "bar";
    y->icon = 7;
    // The calculation is given plain pointers to its plot and axis. A loaded calculation must
    // point at the loaded axis instead, which the round trip checks.
    y->calculation = std::make_unique<FakeFormula>(plot, y, "y+1");
    // These columns replace the ones a new plot gets, and column 1 is 100 wide here against 150 by
    // default, so a stored column can be told from a default one.
    kordal::diagram::SetDataListColumns(plot, {{1, 100}, {7, 60}, {17, 200}});
    plot->columns->next->flag = 1;
    plot->readout.point_size = 12;
    plot->readout.normal.face = "Arial";
    plot->readout.high.enabled = 1;
    plot->readout.high.set_level = 55.5f;
    plot->readout.low.look.font_weight = 700;

    PlotData* live = AppendPlot(&list_);
    live->data_source = &acquisition_.source;
    live->label = "live";
    live->trace_style = Pen(60, 1);
    // This plot has only a z axis while the first has only x and y, so the reader must know for
    // each plot which axes follow.
    live->z_axis = MakeAxis(PLOT_ANALYSIS, 1, "PCYL2", ABSCISSA_CYCLE);
  }
  void TearDown() override {
    // The list goes first because its plots point at the fixture's sources and one of its axes
    // owns a calculation; both are still in place at this point.
    FreePlotList(&list_);
    FormulaKindTest::TearDown();
  }

  // Reads a list from a byte string and returns it, with the loader's own return value in *result.
  // The pointer starts as null, so a load that fails without touching it returns null. The stream
  // is closed on return; the caller owns the list.
  PlotData* Load(const std::string& bytes, int version, int mode, uint32_t project_sources, bool* result,
                 PlotListLoadStatus* status = nullptr) {
    File file = FileOf(bytes);
    PlotData* loaded = nullptr;
    *result = LoadPlotList(&loaded, &acquisition_.source, file.get(), version, mode, project_sources, status);
    return loaded;
  }

  SourceFixture acquisition_{"DAQ", kAcquisitionSourceId};
  // The acquisition and the file have different ids, so a plot bound to the wrong one of them is
  // noticed.
  SourceFixture file_{"run.dat", 0x1234u};
  PlotData* list_ = nullptr;
};

// Compares two pens as far as the version stores them. Line width is stored from 2, the stepped
// flag from 68 and the marker rate from 77; below that the reader must fill in 1, 0 and 1.
void ExpectSamePen(const TraceStyle& read, const TraceStyle& written, int version) {
  EXPECT_EQ(read.line_width, version >= 2 ? written.line_width : 1);
  EXPECT_EQ(read.line_colour, written.line_colour);
  EXPECT_EQ(read.marker_colour, written.marker_colour);
  EXPECT_EQ(read.marker_type, written.marker_type);
  EXPECT_EQ(read.stepped, version >= 68 ? written.stepped : 0);
  EXPECT_EQ(read.marker_rate, version >= 77 ? written.marker_rate : 1);
}

TEST_F(PlotListFileTest, RoundTripAtEveryGate) {
  for (int mode : {kPlotListModeDiagram, kPlotListModeDataList}) {
    for (int version : kGateVersions) {
      SCOPED_TRACE("version " + std::to_string(version) + " mode " + std::to_string(mode));
      const std::string bytes = Bytes(list_, version, mode);
      bool result = false;
      PlotListLoadStatus status{};
      PlotData* loaded = Load(bytes, version, mode, 1, &result, &status);
      // ASSERT and not EXPECT, since everything below reads through this pointer.
      ASSERT_NE(loaded, nullptr);
      EXPECT_TRUE(result);
      EXPECT_EQ(status, PlotListLoadStatus::kLoaded);
      const PlotData* w = list_;
      const PlotData* r = loaded;
      // Before version 6 no id is stored and every plot means the acquisition.
      EXPECT_EQ(r->data_source, version >= 6 ? &file_.source : &acquisition_.source);
      EXPECT_EQ(r->next->data_source, &acquisition_.source);
      EXPECT_EQ(r->status, STATUS_OK);
      EXPECT_EQ(r->statistic, 42);
      EXPECT_EQ(r->cycle_selection, 3);
      EXPECT_EQ(r->hidden, 1);
      EXPECT_EQ(r->cylinder, 2u);
      ExpectSamePen(r->trace_style, w->trace_style, version);
      EXPECT_EQ(r->colour_map, 9);
      EXPECT_EQ(r->colour_map_min, -1.5f);
      EXPECT_EQ(r->colour_map_range, 7.25f);
      EXPECT_EQ(r->show_colour_key, 1);
      // The mean, standard deviation and sum pens appear at 30 and the polytropic pen only at 100.
      // At version 59 the mean line therefore has its own red of 20, while the polytropic line
      // still takes the trace's red of 10.
      if (version >= 30) {
        ExpectSamePen(r->mean_style, w->mean_style, version);
        ExpectSamePen(r->sum_style, w->sum_style, version);
      } else {
        EXPECT_EQ(r->mean_style.line_colour, r->trace_style.line_colour);  // drawn in the trace's colour
      }
      EXPECT_EQ(r->polytropic_style.line_colour,
                version >= 100 ? w->polytropic_style.line_colour : r->trace_style.line_colour);
      EXPECT_EQ(r->compression_line, version >= 100 ? 1 : 0);
      EXPECT_EQ(r->envelope_colour, (Colour{1, 2, 3}));
      EXPECT_EQ(r->envelope, 1);
      EXPECT_EQ(r->all_cycles, 2);
      // The two masks that choose cycles are stored from 23, the warning mask only from 48. Older
      // blocks read as 0, which hides no cycle.
      EXPECT_EQ(r->only_classes, version >= 23 ? kClassKnock : 0);
      EXPECT_EQ(r->exclude_classes, version >= 23 ? kClassMisfire : 0);
      EXPECT_EQ(r->warn_classes, version >= 48 ? kClassMegaKnock : 0);
      EXPECT_EQ(r->label, w->label);
      EXPECT_EQ(r->z_axis, nullptr);
      ASSERT_NE(r->x_axis, nullptr);
      EXPECT_EQ(r->x_axis->analysis_type, CALC_VOLUME);
      EXPECT_STREQ(r->x_axis->analysis_name, "VOL");
      EXPECT_EQ(r->x_axis->logarithmic, 1);
      ASSERT_NE(r->y_axis, nullptr);
      const PlotAxis& y = *r->y_axis;
      EXPECT_EQ(y.data_source_type, PLOT_DATA);
      EXPECT_STREQ(y.channel_name, "PCYL1");
      EXPECT_EQ(y.abscissa_kind, ABSCISSA_CRANKANGLE);
      EXPECT_EQ(y.axis_index, 1);
      EXPECT_EQ(y.min, -2.5f);
      EXPECT_EQ(y.max, 125.0f);
      EXPECT_EQ(y.steps, 6u);
      EXPECT_EQ(y.magnitude, -2);
      EXPECT_EQ(y.sort_order, 2);
      EXPECT_EQ(y.mean_mode, 2);
      // 241 does not fit a signed byte, so a read that extended the sign would give another value
      // here.
      EXPECT_EQ(y.std_dev_mode, 241u);
      EXPECT_EQ(y.plot_sum, 1);
      EXPECT_EQ(y.autoscale, 3);
      EXPECT_EQ(y.align_tdc, 0);
      EXPECT_EQ(y.show_channel_name, version >= 60 ? 1 : 0);
      EXPECT_EQ(y.title, "Pressure [bar]");
      EXPECT_EQ(y.description, "Cylinder Pressure");
      EXPECT_EQ(y.units, "bar");
      EXPECT_EQ(y.icon, 7u);
      // The calculation record from 121, its body (here the formula) from 123.
      if (version >= 121) {
        ASSERT_NE(y.calculation, nullptr);
        // Versions 121 and 122 store that there is a calculation but not its formula, so the
        // rebuilt one has the formula "y".
        EXPECT_EQ(static_cast<const FakeFormula&>(*y.calculation).formula, version >= 123 ? "y+1" : "y");
        EXPECT_EQ(y.calculation->axis, r->y_axis);
      } else {
        EXPECT_EQ(y.calculation, nullptr);
      }
      // The classification bytes are not part of the block. They come from the source the plot was
      // bound to, so they change at version 6 together with the source.
      EXPECT_EQ(r->cycle_classification, version >= 6 ? file_.classes() : acquisition_.classes());
      EXPECT_EQ(r->next->label, "live");
      ASSERT_NE(r->next->z_axis, nullptr);
      EXPECT_STREQ(r->next->z_axis->channel_name, "PCYL2");
      // The cell format travels with data lists only.
      if (mode == kPlotListModeDataList) {
        EXPECT_EQ(r->readout.point_size, 12);
        EXPECT_EQ(r->readout.normal.face, "Arial");
        EXPECT_EQ(r->readout.high.enabled, 1);
        EXPECT_EQ(r->readout.high.set_level, 55.5f);
        EXPECT_EQ(r->readout.low.look.font_weight, 700);
        ASSERT_NE(r->columns, nullptr);
        EXPECT_EQ(r->columns->code, 1);
        EXPECT_EQ(r->columns->width, 100);
        EXPECT_EQ(r->columns->next->flag, 1);
        EXPECT_EQ(r->columns->next->next->code, 17);
      } else {
        // In diagram mode the loaded plot keeps the cell format of a new plot: point size 9 and a
        // first column 150 wide, not the 12 and 100 of the written list.
        EXPECT_EQ(r->readout.point_size, 9);
        EXPECT_EQ(r->columns->width, 150);
      }
      // Writing what was read gives the same bytes (the calculation is valid again).
      EXPECT_EQ(Bytes(loaded, version, mode), bytes);
      FreePlotList(&loaded);
    }
  }
}

TEST_F(PlotListFileTest, BindsSourcesByIdAndReportsMissingOnes) {
  struct Case {
    // The id written to the block, the number of sources the project names, and the source the
    // loader must find for them.
    uint32_t stored_id;
    uint32_t project_sources;
    const DataSource* expected;  // null: no source
    bool result;
  };
  const Case cases[] = {
      {0x1234u, 1, &file_.source, true},
      {0, 1, &acquisition_.source, true},  // 0: the acquisition's own source
      {kAcquisitionSourceId, 1, &acquisition_.source, true},
      {0xBEEFu, 1, nullptr, false},              // the project names sources: unbound
      {0xBEEFu, 0, &acquisition_.source, true},  // it names none: the acquisition
      {kNoSourceId, 2, nullptr, false},
  };
  for (const Case& c : cases) {
    // The file's source carries 0x1234 only for the row that looks for it. For the others it gets
    // 0x1111, so that no stored id matches it by accident.
    file_.source.unique_id = c.stored_id == 0x1234u ? 0x1234u : 0x1111u;
    // This source only supplies an id to the writer. It is not in the chain given to the loader,
    // so no loaded plot can be bound to it.
    DataSource stored;
    stored.unique_id = c.stored_id;
    list_->data_source = &stored;
    const std::string bytes = Bytes(list_, 132, kPlotListModeDiagram);
    bool result = true;
    PlotListLoadStatus status{};
    PlotData* loaded = Load(bytes, 132, kPlotListModeDiagram, c.project_sources, &result, &status);
    ASSERT_NE(loaded, nullptr) << "the plots are returned either way";
    EXPECT_EQ(loaded->data_source, c.expected) << std::hex << c.stored_id;
    EXPECT_EQ(result, c.result);
    // A missing source is a lesser failure than an unreadable block: the result is false, but the
    // list is complete and the caller still has to free it.
    EXPECT_EQ(status, c.result ? PlotListLoadStatus::kLoaded : PlotListLoadStatus::kSourceMissing);
    // One plot without its source must not disturb the binding of the next.
    EXPECT_EQ(loaded->next->data_source, &acquisition_.source);
    FreePlotList(&loaded);
  }
  // Puts the binding back, since the source it pointed at lived only inside the loop.
  list_->data_source = &file_.source;
}

TEST_F(PlotListFileTest, ShortBlockFailsAndLeavesTheCallersListAlone) {
  for (int mode : {kPlotListModeDiagram, kPlotListModeDataList}) {
    const std::string bytes = Bytes(list_, 132, mode);
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
      File file = FileOf(bytes.substr(0, cut));
      // The caller's pointer refers to a plot on the stack. The loader must neither replace nor
      // free it until the whole block has been read.
      PlotData sentinel;
      PlotData* out = &sentinel;
      PlotListLoadStatus status{};
      EXPECT_FALSE(LoadPlotList(&out, &acquisition_.source, file.get(), 132, mode, 1, &status)) << cut;
      EXPECT_EQ(out, &sentinel) << cut;
      EXPECT_EQ(status, PlotListLoadStatus::kUnreadable) << cut;
    }
  }
  // The one formula left is that of list_. A higher count would mean that a failed load kept a
  // calculation it had already built.
  EXPECT_EQ(FakeFormula::alive, 1);  // every calculation made while reading went again
}

TEST_F(PlotListFileTest, CountsLargerThanTheFileAreRefused) {
  std::string bytes = Bytes(list_, 132, kPlotListModeDataList);
  bytes[0] = bytes[1] = bytes[2] = '\xff';  // about 16 million plots in a few hundred bytes
  bool result = true;
  PlotListLoadStatus status{};
  // Everything after the count is intact, so the count alone must cause the refusal.
  EXPECT_EQ(Load(bytes, 132, kPlotListModeDataList, 1, &result, &status), nullptr);
  EXPECT_FALSE(result);
  EXPECT_EQ(status, PlotListLoadStatus::kUnreadable);
}

TEST_F(PlotListFileTest, AFormulaWithoutItsKindCannotBeRead) {
  const std::string bytes = Bytes(list_, 132, kPlotListModeDiagram);
  // The kind has to go after saving and before loading: the bytes then hold a formula that nothing
  // can rebuild. The whole block is refused, rather than returning plots without their
  // calculation.
  kordal::diagram::UnregisterCalculationKind("CustomFunction");
  bool result = true;
  PlotListLoadStatus status{};
  EXPECT_EQ(Load(bytes, 132, kPlotListModeDiagram, 1, &result, &status), nullptr);
  EXPECT_EQ(status, PlotListLoadStatus::kUnreadable);
}

TEST_F(PlotListFileTest, AnInvalidCalculationKeepsItsFormula) {
  auto& formula = static_cast<FakeFormula&>(*list_->y_axis->calculation);
  // The formula is incomplete and marked invalid, yet its text must be stored, so that the user
  // finds it again after loading.
  formula.valid = 0;
  formula.formula = "2*(y";
  bool result = false;
  PlotData* loaded = Load(Bytes(list_, 132, kPlotListModeDiagram), 132, kPlotListModeDiagram, 1, &result);
  ASSERT_NE(loaded, nullptr);
  ASSERT_NE(loaded->y_axis->calculation, nullptr);
  EXPECT_EQ(static_cast<FakeFormula&>(*loaded->y_axis->calculation).formula, "2*(y");
  FreePlotList(&loaded);
}

TEST(PlotListFile, RefusesNullFilesUnknownVersionsAndModes) {
  PlotData* list = nullptr;
  AppendPlot(&list);
  File file(std::tmpfile());
  EXPECT_FALSE(SavePlotList(list, nullptr, 132, 0));
  // 133 is one above the highest version accepted here and 1 is one below the lowest stored one,
  // 2.
  EXPECT_FALSE(SavePlotList(list, file.get(), 133, 0));
  EXPECT_FALSE(SavePlotList(list, file.get(), -1, 0));
  EXPECT_FALSE(SavePlotList(list, file.get(), 1, 0));
  EXPECT_FALSE(SavePlotList(list, file.get(), 132, 2));
  // The arguments must be checked before the first byte goes out, or a refused save would leave
  // part of a block in the stream.
  EXPECT_EQ(std::ftell(file.get()), 0) << "nothing written";
  EXPECT_TRUE(SavePlotList(nullptr, file.get(), 132, 0));  // an empty list is a count of 0
  std::rewind(file.get());
  // Starting with a non-null pointer makes it visible whether a refused load changes it.
  PlotData* out = list;
  EXPECT_FALSE(LoadPlotList(&out, nullptr, file.get(), 133, 0, 0));
  EXPECT_FALSE(LoadPlotList(nullptr, nullptr, file.get(), 132, 0, 0));
  EXPECT_EQ(out, list);
  // An empty block is a success that sets the pointer to null, and with no plot to bind a null
  // source is accepted. The old list is not freed by this; it is still released through its own
  // pointer below.
  EXPECT_TRUE(LoadPlotList(&out, nullptr, file.get(), 132, 0, 0));
  EXPECT_EQ(out, nullptr);
  FreePlotList(&list);
}

}  // namespace
