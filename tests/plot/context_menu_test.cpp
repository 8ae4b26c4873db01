// The diagram's context menus: applicability of each command to what the diagram shows,
// item order and states, and the main tool bar's diagram tools.
#include "plot/context_menu.h"

#include <gtest/gtest.h>

#include <string>

#include "analysis/abscissa.h"
#include "plot/plot_layout.h"

namespace kordal::plot {
namespace {

struct PlotList {
  PlotData* head = nullptr;
  ~PlotList() { FreePlotList(&head); }
};

// A first plot whose x axis has the abscissa type, source type and calculated kind given.
PlotData* AddPlot(PlotList& list, uint32_t abscissa, uint32_t source_type, uint32_t calculated, bool y = true) {
  PlotData* p = AppendPlot(&list.head);
  p->x_axis = NewPlotAxis();
  p->x_axis->abscissa_kind = abscissa;
  p->x_axis->data_source_type = source_type;
  p->x_axis->analysis_type = calculated;
  if (y) {
    p->y_axis = NewPlotAxis();
    p->y_axis->data_source_type = PLOT_DATA;
  }
  return p;
}

struct ApplicabilityCase {
  const char* name;
  uint32_t abscissa, source_type, calculated;
  int plot_type;
  // Codes 0, 1, 2, 3, 5, 6, 7, 8.
  bool expected[8];
};

class ApplicabilityTable : public ::testing::TestWithParam<ApplicabilityCase> {};

TEST_P(ApplicabilityTable, EachCodeAsTheDiagramShows) {
  const ApplicabilityCase& c = GetParam();
  PlotList list;
  AddPlot(list, c.abscissa, c.source_type, c.calculated);
  const int codes[] = {0, 1, 2, 3, 5, 6, 7, 8};
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(IsApplicable(list.head, c.plot_type, codes[i]), c.expected[i]) << c.name << " code " << codes[i];
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Diagrams, ApplicabilityTable,
    ::testing::Values(
        //                          xlog   ylog  cursor incZero overl  -20..60 waterf spectro
        ApplicabilityCase{"p_theta", ABSCISSA_CRANKANGLE, PLOT_ABSCISSA, CALC_CRANKANGLE, kPlotNormal,
                          {false, true, true, false, true, true, true, false}},
        ApplicabilityCase{"p_V", ABSCISSA_CRANKANGLE, PLOT_ABSCISSA, CALC_VOLUME, kPlotNormal,
                          {true, true, false, true, false, false, true, false}},
        ApplicabilityCase{"spectrum", ABSCISSA_FREQUENCY, PLOT_ABSCISSA, CALC_FREQUENCY, kPlotNormal,
                          {false, true, true, true, false, false, true, true}},
        ApplicabilityCase{"spectrogram", ABSCISSA_FREQUENCY, PLOT_ABSCISSA, CALC_FREQUENCY, kPlotSpectrogram,
                          {false, true, false, true, false, false, true, true}},
        ApplicabilityCase{"cycle_over_cycle_number", ABSCISSA_CYCLE, PLOT_ABSCISSA, CALC_NONE, kPlotNormal,
                          {false, true, true, true, false, false, false, false}},
        ApplicabilityCase{"result_against_result", ABSCISSA_CYCLE, PLOT_ANALYSIS, 0, kPlotNormal,
                          {false, true, false, true, false, false, false, false}},
        ApplicabilityCase{"time", ABSCISSA_TIME, PLOT_ABSCISSA, 0, kPlotNormal,
                          {false, true, true, true, false, false, false, false}}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(Applicability, FalseWithoutPlotOrAxes) {
  for (int code : {0, 1, 2, 3, 5, 6, 7, 8}) EXPECT_FALSE(IsApplicable(nullptr, 0, code));
  PlotList no_x;
  AppendPlot(&no_x.head)->y_axis = NewPlotAxis();
  for (int code : {0, 1, 2, 3, 5, 6, 7, 8}) EXPECT_FALSE(IsApplicable(no_x.head, 0, code));
  PlotList no_y;
  AddPlot(no_y, ABSCISSA_CRANKANGLE, PLOT_ABSCISSA, CALC_CRANKANGLE, false);
  EXPECT_FALSE(IsApplicable(no_y.head, 0, kApplyYLog));
  EXPECT_TRUE(IsApplicable(no_y.head, 0, kApplyCursors));
  EXPECT_FALSE(IsApplicable(no_y.head, 0, 4));
}

TEST(ContextMenu, ItemsInOrderWithSeparators) {
  std::string ids;
  for (const ContextMenuItem& item : ContextMenuItems()) ids += std::to_string(item.id) + " ";
  EXPECT_EQ(ids,
            "1209 1214 113 0 1198 1199 1200 0 1201 0 1307 1305 1306 1308 1309 1310 1311 0 1316 1318 1317 0 1312 "
            "1315 0 1320 1319 1313 1314 0 1218 1216 ");
  EXPECT_STREQ(ContextMenuItems()[0].label, "Edit Diagram\tF6");
  EXPECT_EQ(ContextMenuItems()[25].kind, MenuItemKind::kRadio);
  EXPECT_EQ(ContextMenuItems()[26].kind, MenuItemKind::kRadio);
}

TEST(ContextMenu, ColourMapsSelectTheirKind) {
  ASSERT_EQ(ColourMapItems().size(), 16u);
  EXPECT_STREQ(ColourMapItems()[0].label, "Bone");
  EXPECT_EQ(ColourMapItems()[0].id - kCmdColourMapBase, 14);
  EXPECT_EQ(ColourMapItems()[5].id - kCmdColourMapBase, 2);  // Jet
  EXPECT_STREQ(ColourMapItems()[15].label, "Abyss");
  EXPECT_EQ(ColourMapItems()[15].id - kCmdColourMapBase, 16);
}

MenuContext LaidOut(const PlotData* first) {
  MenuContext c;
  c.first_plot = first;
  c.has_frame = true;
  c.laid_out = true;
  return c;
}

TEST(ContextMenu, CrankAngleDiagramStates) {
  PlotList list;
  AddPlot(list, ABSCISSA_CRANKANGLE, PLOT_ABSCISSA, CALC_CRANKANGLE);
  MenuContext c = LaidOut(list.head);
  c.cursor_mode = 1;
  c.x_overlapping = true;
  const auto s = ContextMenuStates(c);
  EXPECT_FALSE(FindState(s, kCmdXAxisLog).enabled);
  EXPECT_FALSE(FindState(s, kCmdRescaleXIncZero).enabled);
  EXPECT_TRUE(FindState(s, kCmdXOverlapping).enabled);
  EXPECT_TRUE(FindState(s, kCmdXOverlapping).checked);
  EXPECT_TRUE(FindState(s, kCmdZoomXStandard).enabled);
  EXPECT_TRUE(FindState(s, kCmdSingleCursor).checked);
  EXPECT_FALSE(FindState(s, kCmdTwinCursor).checked);
  EXPECT_FALSE(FindState(s, kCmdZoomBetweenCursors).enabled);
  EXPECT_TRUE(FindState(s, kCmdWaterfall).enabled);
  EXPECT_FALSE(FindState(s, kCmdSpectrogram).enabled);
  EXPECT_TRUE(FindState(s, kCmdHandTool).checked);
  EXPECT_FALSE(FindState(s, kCmdMarqueeZoom).checked);
}

TEST(ContextMenu, ChecksFollowModeAndFlags) {
  PlotList list;
  PlotData* p = AddPlot(list, ABSCISSA_FREQUENCY, PLOT_ABSCISSA, CALC_FREQUENCY);
  p->x_axis->logarithmic = 1;
  p->y_axis->logarithmic = 1;
  MenuContext c = LaidOut(list.head);
  c.marquee_tool = true;
  c.cursor_mode = 2;
  for (int type : {kPlotWaterfallFilled, kPlotWaterfallWireframe}) {
    c.plot_type = type;
    EXPECT_TRUE(FindState(ContextMenuStates(c), kCmdWaterfall).checked);
    EXPECT_FALSE(FindState(ContextMenuStates(c), kCmdSpectrogram).checked);
  }
  c.plot_type = kPlotSpectrogram;
  const auto s = ContextMenuStates(c);
  EXPECT_TRUE(FindState(s, kCmdSpectrogram).checked);
  EXPECT_TRUE(FindState(s, kCmdXAxisLog).checked);
  EXPECT_TRUE(FindState(s, kCmdYAxisLog).checked);
  EXPECT_TRUE(FindState(s, kCmdMarqueeZoom).checked);
  EXPECT_TRUE(FindState(s, kCmdTwinCursor).checked);
  EXPECT_TRUE(FindState(s, kCmdZoomBetweenCursors).enabled);
  EXPECT_FALSE(FindState(s, kCmdSingleCursor).enabled);  // no cursors on a spectrogram
}

TEST(ContextMenu, FrameAndEmbeddedGateTheirItems) {
  PlotList list;
  AddPlot(list, ABSCISSA_CRANKANGLE, PLOT_ABSCISSA, CALC_CRANKANGLE);
  MenuContext c = LaidOut(list.head);
  c.has_frame = false;
  c.embedded = true;
  const auto s = ContextMenuStates(c);
  for (int id : {kCmdCopyDiagram, kCmdEditDiagram, kCmdDiagramSettings, kCmdRenameDiagram})
    EXPECT_FALSE(FindState(s, id).enabled) << id;
  EXPECT_TRUE(FindState(s, kCmdCopyFigureBitmap).enabled);
}

TEST(ContextMenu, BeforeTheFirstLayoutOnlyThreeItemsAreEnabled) {
  PlotList list;
  AddPlot(list, ABSCISSA_CRANKANGLE, PLOT_ABSCISSA, CALC_CRANKANGLE);
  MenuContext c = LaidOut(list.head);
  c.laid_out = false;
  std::string enabled;
  for (const ItemState& s : ContextMenuStates(c))
    if (s.enabled) enabled += std::to_string(s.id) + " ";
  EXPECT_EQ(enabled, "1209 1201 1216 ");
}

TEST(ToolBar, DiagramToolsFollowApplicability) {
  PlotList list;
  PlotData* p = AddPlot(list, ABSCISSA_CRANKANGLE, PLOT_ABSCISSA, CALC_VOLUME);
  p->y_axis->logarithmic = 1;
  MenuContext c = LaidOut(list.head);
  c.cursor_mode = 2;
  const auto tools = ToolBarStates(c);
  auto find = [&](int id) {
    for (const ToolState& t : tools)
      if (t.id == id) return t;
    ADD_FAILURE() << "no tool " << id;
    return ToolState{};
  };
  for (int id : {112, 113, 1198, 1209, 1218, 1305, 1306, 1307, 1309}) EXPECT_TRUE(find(id).enabled) << id;
  EXPECT_TRUE(find(kCmdXAxisLog).enabled);
  EXPECT_FALSE(find(kCmdXAxisLog).checked);
  EXPECT_TRUE(find(kCmdYAxisLog).checked);
  // p-V: no cursors, so no zoom between them even with twin cursors set.
  EXPECT_FALSE(find(kCmdSingleCursor).enabled);
  EXPECT_TRUE(find(kCmdTwinCursor).checked);
  EXPECT_FALSE(find(kCmdZoomBetweenCursors).enabled);
  EXPECT_TRUE(find(kCmdRescaleXIncZero).enabled);
}

}  // namespace
}  // namespace kordal::plot
