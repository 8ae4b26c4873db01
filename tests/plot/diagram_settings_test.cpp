#include "plot/diagram_settings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "analysis/abscissa.h"
#include "analysis/analysis_types.h"
#include "diagram/data_source.h"
#include "diagram/plot_list_file.h"
#include "tests/plot/crank_plot_fixture.h"
#include "tests/support/channel_fixtures.h"
#include "util/binary_records.h"

namespace {

using namespace kordal::plot;

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

DiagramSettings Unusual() {
  DiagramSettings s;
  s.matlab_style = 1;
  s.plot_type = kPlotWaterfallWireframe;
  s.waterfall_cycles = 30;
  s.waterfall_step = 7;
  s.cursor_mode = 2;
  s.cursor_1_value = -12.5f;
  s.cursor_2_value = 40.25f;
  s.cursorbox_x_offset = 33;
  s.cursorbox_y_offset = 44;
  s.legend_style = 0x7;
  s.show_title = 1;
  s.title_font_size = 14;
  s.border_size = 12;
  s.cursor_controls_cycle = 3;
  s.legend_label = 4;
  s.scheme.plot_background = kBlack;
  s.scheme.window_background = Colour{10, 20, 30};
  s.scheme.legend = Colour{1, 2, 3};
  s.scheme.cursor = Colour{4, 5, 6};
  s.scheme.legend_background = Colour{7, 8, 9};
  s.scheme.axis = Colour{11, 12, 13};
  s.scheme.grid = Colour{14, 15, 16};
  s.scheme.grid_style = 101;
  s.scheme.font_face = "DejaVu Sans";
  s.scheme.font_style = 93;
  s.scheme.font_weight = 700;
  s.scheme.font_size = 12;
  s.scheme.font_colour = Colour{17, 18, 19};
  s.scheme.highlighter = Colour{20, 21, 22};
  s.scheme.highlighter_width = 3;
  s.scheme.highlighter_size = 8;
  s.scheme.highlighter_style = 1;
  s.scheme.highlight_flags = 0;
  return s;
}

DiagramSettings RoundTrip(const DiagramSettings& in, int version, uint32_t* items = nullptr) {
  File file(std::tmpfile());
  EXPECT_TRUE(WriteDiagramSettings(file.get(), version, in));
  std::rewind(file.get());
  DiagramSettings out;
  const uint32_t n = ReadDiagramSettings(file.get(), version, &out);
  EXPECT_EQ(n, kDiagramSettingsItems) << "version " << version;
  EXPECT_EQ(std::fgetc(file.get()), EOF) << "version " << version;  // the whole block was read
  if (items) *items = n;
  return out;
}

TEST(DiagramSettingsBlock, NewestVersionReadsBackEqual) {
  const DiagramSettings in = Unusual();
  EXPECT_EQ(RoundTrip(in, 132), in);
}

TEST(DiagramSettingsBlock, EveryVersionReadsItsWholeBlock) {
  for (int version = 2; version <= 132; ++version) RoundTrip(Unusual(), version);
}

TEST(DiagramSettingsBlock, NewestBlockIsFieldByFieldInLoaderOrder) {
  // Hand-written bytes in the loader's order must read as the settings they spell.
  const DiagramSettings in = Unusual();
  File file(std::tmpfile());
  FILE* f = file.get();
  WriteByte(1, f);
  WriteUInt32(3, f);
  WriteUInt32(30, f);
  WriteUInt32(7, f);
  WriteUInt32(7, f);
  WriteUInt32(2, f);
  WriteFloat32(-12.5f, f);
  WriteFloat32(40.25f, f);
  WriteInt32(33, f);
  WriteInt32(44, f);
  WriteUInt32(7, f);
  WriteByte(1, f);
  WriteInt32(14, f);
  WriteInt32(12, f);
  WriteUInt32(3, f);
  WriteUInt32(4, f);
  for (const Colour& c : {in.scheme.plot_background, in.scheme.window_background, in.scheme.legend, in.scheme.cursor,
                          in.scheme.legend_background, in.scheme.axis, in.scheme.grid})
    WriteColourRGB(c, f);
  WriteUInt32(101, f);
  WriteFileString(std::string_view("DejaVu Sans"), f);
  WriteInt32(93, f);
  WriteInt32(700, f);
  WriteInt32(12, f);
  WriteColourRGB(in.scheme.font_colour, f);
  WriteColourRGB(in.scheme.highlighter, f);
  WriteInt32(3, f);
  WriteInt32(8, f);
  WriteInt32(1, f);
  WriteUInt32(0, f);
  std::rewind(f);
  DiagramSettings out;
  EXPECT_EQ(ReadDiagramSettings(f, 132, &out), kDiagramSettingsItems);
  EXPECT_EQ(out, in);
}

TEST(DiagramSettingsBlock, OldVersionsStoreOnlyWhatTheyKnew) {
  const struct {
    int version;
    uint32_t plot_type_in, plot_type_out;
  } cases[] = {{90, kPlotWaterfallWireframe, kPlotWaterfallFilled},
               {90, kPlotSpectrogram, kPlotSpectrogram},
               {90, 7, kPlotNormal},
               {91, kPlotWaterfallWireframe, kPlotWaterfallWireframe}};
  for (const auto& c : cases) {
    DiagramSettings in = Unusual();
    in.plot_type = c.plot_type_in;
    EXPECT_EQ(RoundTrip(in, c.version).plot_type, c.plot_type_out) << c.version << " " << c.plot_type_in;
  }
}

TEST(DiagramSettingsBlock, CursorsGoAsPixelsBeforeValues) {
  DiagramSettings in = Unusual();
  in.cursor_1_x = 120;
  in.cursor_2_x = 240;
  const DiagramSettings v84 = RoundTrip(in, 84);
  EXPECT_EQ(v84.cursor_1_x, 120);
  EXPECT_EQ(v84.cursor_2_x, 240);
  EXPECT_EQ(v84.cursor_1_value, kCursorValueNotGiven);
  EXPECT_EQ(v84.cursor_2_value, kCursorValueNotGiven);
  const DiagramSettings v85 = RoundTrip(in, 85);
  EXPECT_FLOAT_EQ(v85.cursor_1_value, -12.5f);
  EXPECT_EQ(v85.cursor_1_x, kCursorPixelMiddle);
  // Before cursors were stored they stood at 0.
  const DiagramSettings v11 = RoundTrip(in, 11);
  EXPECT_EQ(v11.cursor_1_value, 0.0f);
  EXPECT_EQ(v11.cursor_2_value, 0.0f);
  EXPECT_EQ(RoundTrip(in, 14).cursor_2_value, 0.0f);
  EXPECT_EQ(RoundTrip(in, 14).cursor_1_x, 120);
}

TEST(DiagramSettingsBlock, AbsentFieldsTakeTheLoadersDefaults) {
  const DiagramSettings v2 = RoundTrip(Unusual(), 2);
  EXPECT_EQ(v2.matlab_style, 0);
  EXPECT_EQ(v2.waterfall_cycles, 15u);
  EXPECT_EQ(v2.waterfall_step, 5u);
  EXPECT_EQ(v2.cursorbox_x_offset, 10);
  EXPECT_EQ(v2.border_size, 25);
  EXPECT_EQ(v2.legend_label, 1u);
  EXPECT_EQ(v2.legend_style, 0u);
  EXPECT_EQ(v2.scheme.window_background, kBlack);  // the plot background stored
  EXPECT_EQ(v2.scheme.legend_background, kBlack);
  EXPECT_EQ(v2.scheme.legend, kYellow);
  EXPECT_EQ(v2.scheme.highlighter, kBlue);
  EXPECT_EQ(v2.scheme.font_style, 90);
  EXPECT_EQ(v2.scheme.font_size, -1);
  EXPECT_EQ(v2.scheme.highlight_flags, 1);
  EXPECT_EQ(v2.scheme.font_face, "DejaVu Sans");
}

TEST(DiagramSettingsBlock, LegendStyleBytesAndCursorControlsCycleOfMiddleVersions) {
  DiagramSettings in = Unusual();
  in.legend_style = 0x3;
  EXPECT_EQ(RoundTrip(in, 100).legend_style, 0x3u);
  EXPECT_EQ(RoundTrip(in, 43).legend_style, 0x1u);
  EXPECT_EQ(RoundTrip(in, 100).cursor_controls_cycle, 1u);  // above 2 stored as 1 up to 112
  EXPECT_EQ(RoundTrip(in, 113).cursor_controls_cycle, 3u);
}

TEST(DiagramSettingsBlock, GridStyle103ReadsAs102) {
  DiagramSettings in = Unusual();
  in.scheme.grid_style = 103;
  EXPECT_EQ(RoundTrip(in, 132).scheme.grid_style, 102);
}

TEST(DiagramSettingsBlock, ShortBlockLeavesTheOutputUntouched) {
  File file(std::tmpfile());
  ASSERT_TRUE(WriteDiagramSettings(file.get(), 132, Unusual()));
  const long size = std::ftell(file.get());
  File cut(std::tmpfile());
  std::rewind(file.get());
  for (long i = 0; i < size - 5; ++i) std::fputc(std::fgetc(file.get()), cut.get());
  std::rewind(cut.get());
  DiagramSettings out;
  out.border_size = 77;
  EXPECT_LT(ReadDiagramSettings(cut.get(), 132, &out), kDiagramSettingsItems);
  EXPECT_EQ(out.border_size, 77);
}

TEST(DiagramSettingsBlock, WriteRefusesWhatThePlotListCannotFollow) {
  File file(std::tmpfile());
  EXPECT_FALSE(WriteDiagramSettings(nullptr, 132, Unusual()));
  EXPECT_FALSE(WriteDiagramSettings(file.get(), 1, Unusual()));
  EXPECT_FALSE(WriteDiagramSettings(file.get(), 133, Unusual()));
}

TEST(SaveDiagram, SettingsThenThePlotList) {
  PlotData* list = nullptr;
  PlotData* plot = AppendPlot(&list);
  plot->x_axis = NewPlotAxis();
  plot->x_axis->abscissa_kind = ABSCISSA_CRANKANGLE;
  plot->y_axis = NewPlotAxis();
  plot->y_axis->min = -3.0f;
  PlotState state(nullptr, nullptr, list);
  FreePlotList(&list);
  PlotLayout layout;
  layout.border_size = 9;
  File file(std::tmpfile());
  ASSERT_TRUE(SaveDiagram(file.get(), 132, state, layout, 2));
  std::rewind(file.get());
  DiagramSettings settings;
  ASSERT_EQ(ReadDiagramSettings(file.get(), 132, &settings), kDiagramSettingsItems);
  EXPECT_EQ(settings.border_size, 9);
  EXPECT_EQ(settings.cursor_controls_cycle, 2u);
  PlotData* read = nullptr;
  ASSERT_TRUE(LoadPlotList(&read, nullptr, file.get(), 132, kPlotListModeDiagram, 0));
  ASSERT_NE(read, nullptr);
  EXPECT_FLOAT_EQ(read->y_axis->min, -3.0f);
  EXPECT_EQ(read->next, nullptr);
  FreePlotList(&read);
}

TEST(SaveDiagram, OverlappingAndLogFlagsSurviveTheRoundTrip) {
  // Every combination of the two flags that share one stored byte.
  for (int bits = 0; bits < 4; ++bits) {
    PlotData* list = nullptr;
    PlotData* plot = AppendPlot(&list);
    plot->x_axis = NewPlotAxis();
    plot->y_axis = NewPlotAxis();
    PlotState state(nullptr, nullptr, list);
    FreePlotList(&list);
    SetXOverlapping(state, PlotLayout{}, {1000, 600}, (bits & 2) == 0);
    SetXAxisLog(state, PlotLayout{}, {1000, 600}, (bits & 1) != 0);
    File file(std::tmpfile());
    ASSERT_TRUE(SaveDiagram(file.get(), 132, state, PlotLayout{}, 0));
    std::rewind(file.get());
    DiagramSettings settings;
    ASSERT_EQ(ReadDiagramSettings(file.get(), 132, &settings), kDiagramSettingsItems);
    PlotData* read = nullptr;
    ASSERT_TRUE(LoadPlotList(&read, nullptr, file.get(), 132, kPlotListModeDiagram, 0));
    PlotState loaded(nullptr, nullptr, read);
    FreePlotList(&read);
    EXPECT_EQ(IsXOverlapping(loaded), (bits & 2) == 0) << bits;
    EXPECT_EQ(IsXAxisLog(loaded), (bits & 1) != 0) << bits;
    EXPECT_FALSE(IsYAxisLog(loaded)) << bits;
  }
}

PlotLayout LaidOut() {
  PlotLayout layout;
  layout.x0 = 100;
  layout.x1 = 400;
  layout.y0 = 20;
  layout.y1 = 220;
  return layout;
}

TEST(SetCursors, ByValueByPixelOrInTheMiddle) {
  PlotState state(nullptr, nullptr, nullptr);
  PlotLayout layout = LaidOut();
  state.geometry_calculated = true;
  SetCursors(state, layout, 2, 25.0f, kCursorValueNotGiven, 0, kCursorPixelMiddle, kBoxOffsetNotGiven,
             kBoxOffsetNotGiven);
  EXPECT_EQ(layout.cursor_mode, 2);
  EXPECT_FLOAT_EQ(layout.cursor_1_value, 25.0f);
  EXPECT_FALSE(layout.cursor_1_moved);
  EXPECT_EQ(layout.cursor_2_x, 250);
  EXPECT_TRUE(layout.cursor_2_moved);
  EXPECT_FALSE(state.geometry_calculated);

  SetCursors(state, layout, 9, kCursorValueNotGiven, kCursorValueNotGiven, 130, kCursorPixelNotGiven,
             kBoxOffsetNotGiven, kBoxOffsetNotGiven);
  EXPECT_EQ(layout.cursor_mode, 2);  // 9 ignored
  EXPECT_EQ(layout.cursor_1_x, 130);
  EXPECT_EQ(layout.cursor_2_x, 250);  // not given: stays
}

TEST(SetCursors, TheMiddleOnlyForACursorTheModeShows) {
  PlotState state(nullptr, nullptr, nullptr);
  PlotLayout layout = LaidOut();
  SetCursors(state, layout, 1, kCursorValueNotGiven, kCursorValueNotGiven, kCursorPixelMiddle, kCursorPixelMiddle,
             kBoxOffsetNotGiven, kBoxOffsetNotGiven);
  EXPECT_EQ(layout.cursor_1_x, 250);
  EXPECT_EQ(layout.cursor_2_x, kCursorNotPlaced);
}

TEST(SetCursors, BoxOffsetsWithinTwiceThePlotArea) {
  const struct {
    int x, y;
    int want_x, want_y;
  } cases[] = {{599, 399, 599, 399}, {600, 400, 10, 10}, {5000, -3, 10, -3}};
  for (const auto& c : cases) {
    PlotState state(nullptr, nullptr, nullptr);
    PlotLayout layout = LaidOut();
    SetCursors(state, layout, 0, kCursorValueNotGiven, kCursorValueNotGiven, kCursorPixelNotGiven, kCursorPixelNotGiven,
               c.x, c.y);
    EXPECT_EQ(layout.cursorbox_x_offset, c.want_x) << c.x;
    EXPECT_EQ(layout.cursorbox_y_offset, c.want_y) << c.y;
  }
  // Before the first layout the stored offsets are kept.
  PlotState state(nullptr, nullptr, nullptr);
  PlotLayout fresh;
  SetCursors(state, fresh, 0, kCursorValueNotGiven, kCursorValueNotGiven, kCursorPixelNotGiven, kCursorPixelNotGiven,
             250, 80);
  EXPECT_EQ(fresh.cursorbox_x_offset, 250);
  EXPECT_EQ(fresh.cursorbox_y_offset, 80);
}

TEST(SetCursorMode, NewCursorsAtTheMiddleOrTheThirds) {
  PlotState state(nullptr, nullptr, nullptr);
  PlotLayout single = LaidOut();
  SetCursorMode(state, single, 1);
  EXPECT_EQ(single.cursor_mode, 1);
  EXPECT_EQ(single.cursor_1_x, 250);
  EXPECT_TRUE(single.cursor_1_moved);

  PlotLayout twin = LaidOut();
  SetCursorMode(state, twin, 2);
  EXPECT_EQ(twin.cursor_1_x, 200);
  EXPECT_EQ(twin.cursor_2_x, 300);
  EXPECT_TRUE(twin.cursor_2_moved);

  SetCursorMode(state, twin, 3);
  EXPECT_EQ(twin.cursor_mode, 2);
  // Placed cursors stay where they are.
  twin.cursor_1_x = 111;
  SetCursorMode(state, twin, 1);
  EXPECT_EQ(twin.cursor_1_x, 111);
}

TEST(DiagramSetters, ModeAndSpectrogramMarkTheGeometryStale) {
  PlotState state(nullptr, nullptr, nullptr);
  PlotLayout layout;
  state.geometry_calculated = true;
  SetMode(state, layout, 0x5, 3);
  EXPECT_EQ(layout.legend_style, 0x5u);
  EXPECT_EQ(layout.legend_label, 3u);
  EXPECT_FALSE(state.geometry_calculated);
  SetSpectrogram(state, layout, true);
  EXPECT_EQ(layout.plot_type, kPlotSpectrogram);
  SetSpectrogram(state, layout, false);
  EXPECT_EQ(layout.plot_type, kPlotNormal);
}

TEST(DiagramSetters, LogFlagsOnEveryPlotAndTheirGetters) {
  PlotData* list = nullptr;
  for (int i = 0; i < 2; ++i) {
    PlotData* p = AppendPlot(&list);
    p->status = STATUS_OK;
    p->x_axis = NewPlotAxis();
    p->y_axis = NewPlotAxis();
  }
  PlotState state(nullptr, nullptr, list);
  FreePlotList(&list);
  EXPECT_FALSE(IsXAxisLog(state));
  SetXAxisLog(state, PlotLayout{}, {1000, 600}, true);
  SetYAxisLog(state, PlotLayout{}, {1000, 600}, true);
  for (const PlotData* p = state.GetPlotList(); p; p = p->next) {
    EXPECT_TRUE(p->x_axis->logarithmic);
    EXPECT_TRUE(p->y_axis->logarithmic);
  }
  EXPECT_TRUE(IsXAxisLog(state));
  EXPECT_TRUE(IsYAxisLog(state));
  PlotState empty(nullptr, nullptr, nullptr);
  EXPECT_FALSE(IsYAxisLog(empty));
}

TEST(DiagramSetters, OverlappingFlagOnEveryXAxisAndItsGetter) {
  PlotData* list = nullptr;
  for (int i = 0; i < 2; ++i) {
    PlotData* p = AppendPlot(&list);
    p->status = STATUS_OK;
    p->x_axis = NewPlotAxis();
    p->y_axis = NewPlotAxis();
  }
  PlotState state(nullptr, nullptr, list);
  FreePlotList(&list);
  // A new axis overlaps its cycles.
  EXPECT_TRUE(IsXOverlapping(state));
  state.geometry_calculated = true;
  SetXOverlapping(state, PlotLayout{}, {1000, 600}, false);
  EXPECT_FALSE(state.geometry_calculated.load());
  for (const PlotData* p = state.GetPlotList(); p; p = p->next) EXPECT_EQ(p->x_axis->non_overlapping, 1);
  EXPECT_FALSE(IsXOverlapping(state));
  SetXOverlapping(state, PlotLayout{}, {1000, 600}, true);
  EXPECT_TRUE(IsXOverlapping(state));
  PlotState empty(nullptr, nullptr, nullptr);
  EXPECT_FALSE(IsXOverlapping(empty));
}

TEST(DiagramSetters, OverlappingRebuildsTheCalculatedCrankAngles) {
  Initialise_Analysis_Types();
  FilePtr file = CrankFile(4, 2);
  DataSource source;
  source.file = file.get();
  PlotData* list = nullptr;
  PlotData* p = AppendPlot(&list);
  p->status = STATUS_OK;
  p->data_source = &source;
  p->x_axis = NewPlotAxis();
  p->x_axis->data_source_type = PLOT_ABSCISSA;
  p->x_axis->analysis_type = CALC_CRANKANGLE;
  p->x_axis->abscissa_kind = ABSCISSA_CRANKANGLE;
  p->x_axis->channel = 1;
  p->y_axis = NewPlotAxis();
  p->y_axis->data_source_type = PLOT_DATA;
  p->y_axis->abscissa_kind = ABSCISSA_CRANKANGLE;
  p->y_axis->channel = 1;
  PlotState state(nullptr, nullptr, list);
  FreePlotList(&list);
  state.RebuildAndRefresh();
  const PlotAxis* x = state.GetPlotList()->x_axis;
  ASSERT_NE(x->channel_data, nullptr);
  const uint32_t n = state.GetPlotList()->point_count;
  ASSERT_GT(n, 1u);
  const std::vector<float> before(x->channel_data->data, x->channel_data->data + n);
  SetXOverlapping(state, PlotLayout{}, {1000, 600}, false);
  ASSERT_NE(x->channel_data, nullptr);
  EXPECT_EQ(std::vector<float>(x->channel_data->data, x->channel_data->data + n), before);
  EXPECT_EQ(x->non_overlapping, 1);
  // Rescaled from the angles: the range holds the first and the last.
  EXPECT_LE(x->min, before.front());
  EXPECT_GE(x->max, before.back());
}

TEST(DiagramSetters, DefaultStepsGiveEveryAxisTenBeforeTheRescale) {
  PlotData* list = nullptr;
  PlotData* p = AppendPlot(&list);
  p->x_axis = NewPlotAxis();
  p->y_axis = NewPlotAxis();
  p->y_axis->abscissa_kind = ABSCISSA_CYCLE;
  PlotData* q = AppendPlot(&list);
  q->y_axis = NewPlotAxis();
  q->y_axis->abscissa_kind = ABSCISSA_CRANKANGLE;
  PlotState state(nullptr, nullptr, list);
  FreePlotList(&list);
  SetDefaultSteps(state, PlotLayout{}, {1000, 600}, true, false);
  EXPECT_EQ(state.GetPlotList()->x_axis->steps, 10u);
  EXPECT_EQ(state.GetPlotList()->y_axis->steps, 10u);
  EXPECT_TRUE(state.mixed_abscissa);
}

// A new 3D diagram: its plot was coloured (and its key ranged) while its axes still held
// -10..10; resetting the steps rescales the key with the axes, to span the values it colours
// (the file's three cycles hold 0 to 2719).
TEST(DiagramSetters, DefaultStepsRescaleTheColourKeyToTheData) {
  Initialise_Analysis_Types();
  FilePtr file = CrankFile(3);
  DataSource source;
  source.file = file.get();
  PlotData* list = nullptr;
  PlotData* p = kordal::plot::testing::AddCrankPlot(&list, &source);
  p->y_axis->min = -10.0f;
  p->y_axis->max = 10.0f;
  p->show_colour_key = 1;
  p->colour_map = 2;
  p->colour_map_min = -10.0f;
  p->colour_map_range = 20.0f;
  p->trace_style.line_colour = Colour{255, 0, 0};
  p->trace_style.marker_colour = Colour{255, 0, 0};
  PlotState state(nullptr, nullptr, list);
  FreePlotList(&list);
  state.SetFollowHostCycle(false);
  ASSERT_TRUE(state.plot_z_axis);
  SetDefaultSteps(state, PlotLayout{}, {1000, 600}, true, true);
  const PlotData* shown = state.GetPlotList();
  const float key_min = shown->colour_map_min, key_max = shown->colour_map_min + shown->colour_map_range;
  EXPECT_LE(key_min, 0.0f);
  EXPECT_GE(key_max, 2719.0f);
  EXPECT_LE(key_max - key_min, 2.0f * 2719.0f) << "about the data's span, not a default";
  EXPECT_GE(shown->y_axis->max, 2719.0f) << "the value axis went along";
  Free_Analysis_Types();
}

}  // namespace
