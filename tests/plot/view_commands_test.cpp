// The diagram's view commands without a window: waterfall and spectrogram toggles, the
// cursor toggles, "Edit Diagram" through a faked channel selection and the diagram
// settings through a faked formatting dialog.
#include "plot/view_commands.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include "analysis/abscissa.h"
#include "crank_plot_fixture.h"
#include "plot/context_menu.h"
#include "plot/diagram_settings.h"
#include "plot_fixtures.h"
#include "tests/support/channel_fixtures.h"

namespace kordal::plot {
namespace {

using testing::AddCrankPlot;

class FakeDiagramDialogs : public DiagramDialogs {
 public:
  bool SelectChannels(wxWindow*, DAQStructure*, PlotData** plots, int kind) override {
    ++selections;
    seen_kind = kind;
    if (edit) edit(plots);
    return select_ok;
  }
  FormatResult FormatDiagram(wxWindow*, DAQStructure*, PlotState&, PlotLayout&) override {
    ++formats;
    return format;
  }

  std::function<void(PlotData**)> edit;
  bool select_ok = true;
  FormatResult format;
  int selections = 0, formats = 0, seen_kind = 0;
};

class ViewCommandsTest : public ::testing::Test {
 protected:
  ViewCommandsTest() : file_(CrankFile(2)) {
    source_.file = file_.get();
    source_.unique_id = 1;
  }
  ~ViewCommandsTest() override { FreePlotList(&list_); }

  std::unique_ptr<PlotState> MakeState(PlotData* list) { return std::make_unique<PlotState>(&host_, nullptr, list); }

  FilePtr file_;
  DataSource source_;
  PlotData* list_ = nullptr;
  test::FakePlotHost host_;
  PlotLayout layout_;
  FakeDiagramDialogs dialogs_;
  const ClientSize client_{600, 400};
};

// A spectrum: frequency on x.
PlotData* Spectrum(PlotData** list, DataSource* source) {
  PlotData* p = AddCrankPlot(list, source);
  p->x_axis->abscissa_kind = ABSCISSA_FREQUENCY;
  p->x_axis->analysis_type = CALC_FREQUENCY;
  p->y_axis->min = -40.0f;
  p->y_axis->max = 20.0f;
  return p;
}

TEST_F(ViewCommandsTest, SpectrogramOnGivesJetTheYRangeAndNoCursors) {
  Spectrum(&list_, &source_);
  auto state = MakeState(list_);
  layout_.x1 = 300;
  SetCursorMode(*state, layout_, 2);
  ASSERT_TRUE(IsApplicable(state->GetPlotList(), layout_.plot_type, kApplyCursors));
  state->geometry_calculated = true;
  ASSERT_TRUE(ToggleSpectrogram(*state, layout_, client_));
  const PlotData* first = state->GetPlotList();
  EXPECT_EQ(layout_.plot_type, kPlotSpectrogram);
  EXPECT_EQ(first->colour_map, 2);
  EXPECT_FLOAT_EQ(first->colour_map_min, -40.0f);
  EXPECT_FLOAT_EQ(first->colour_map_range, 60.0f);
  EXPECT_EQ(first->show_colour_key, 1);
  EXPECT_EQ(layout_.cursor_mode, 0);
  EXPECT_FALSE(IsApplicable(first, layout_.plot_type, kApplyCursors));
  EXPECT_FALSE(state->geometry_calculated.load());
  EXPECT_TRUE(host_.modified);

  ASSERT_TRUE(ToggleSpectrogram(*state, layout_, client_));
  EXPECT_EQ(layout_.plot_type, kPlotNormal);
  EXPECT_EQ(first->show_colour_key, 0);
  EXPECT_EQ(first->colour_map, 2);
}

TEST_F(ViewCommandsTest, SpectrogramKeepsAChosenColourMap) {
  Spectrum(&list_, &source_)->colour_map = 9;
  auto state = MakeState(list_);
  ToggleSpectrogram(*state, layout_, client_);
  EXPECT_EQ(state->GetPlotList()->colour_map, 9);
}

TEST_F(ViewCommandsTest, SpectrogramWithoutFirstPlotOrYAxisDoesNothing) {
  auto empty = MakeState(nullptr);
  EXPECT_FALSE(ToggleSpectrogram(*empty, layout_, client_));
  EXPECT_EQ(layout_.plot_type, kPlotNormal);
  PlotData* p = Spectrum(&list_, &source_);
  FreePlotAxis(p->y_axis);
  p->y_axis = nullptr;
  auto no_y = MakeState(list_);
  EXPECT_FALSE(ToggleSpectrogram(*no_y, layout_, client_));
  EXPECT_EQ(layout_.plot_type, kPlotNormal);
  EXPECT_EQ(no_y->GetPlotList()->show_colour_key, 0);
  EXPECT_FALSE(host_.modified);
}

TEST_F(ViewCommandsTest, WaterfallToggle) {
  auto state = MakeState(nullptr);
  struct {
    int from, to;
  } cases[] = {{kPlotNormal, kPlotWaterfallFilled},
               {kPlotWaterfallFilled, kPlotNormal},
               {kPlotWaterfallWireframe, kPlotNormal},
               {kPlotSpectrogram, kPlotWaterfallFilled}};
  for (const auto& c : cases) {
    layout_.plot_type = c.from;
    ToggleWaterfall(*state, layout_);
    EXPECT_EQ(layout_.plot_type, c.to) << c.from;
  }
}

TEST_F(ViewCommandsTest, CursorToggles) {
  auto state = MakeState(nullptr);
  layout_.x0 = 0;
  layout_.x1 = 300;
  ToggleSingleCursor(*state, layout_);
  EXPECT_EQ(layout_.cursor_mode, 1);
  EXPECT_EQ(layout_.cursor_1_x, 150);
  ToggleTwinCursor(*state, layout_);
  EXPECT_EQ(layout_.cursor_mode, 2);
  ToggleTwinCursor(*state, layout_);
  EXPECT_EQ(layout_.cursor_mode, 0);
  ToggleSingleCursor(*state, layout_);
  ToggleSingleCursor(*state, layout_);
  EXPECT_EQ(layout_.cursor_mode, 0);
  EXPECT_EQ(host_.modified_calls, 5);
}

TEST_F(ViewCommandsTest, EditDiagramAddingAChannelKeepsTheZooms) {
  // A diagram with only a right y axis, zoomed on x and y.
  PlotData* right = AddCrankPlot(&list_, &source_);
  right->y_axis->axis_index = 1;
  right->x_axis->min = -20.0f;
  right->x_axis->max = 60.0f;
  right->x_axis->steps = 8;
  right->y_axis->min = 5.0f;
  right->y_axis->max = 7.0f;
  right->y_axis->steps = 2;
  auto state = MakeState(list_);
  state->geometry_calculated = true;
  // The selection adds a plot on the left axis with a range of its own.
  dialogs_.edit = [&](PlotData** plots) {
    PlotData* left = AddCrankPlot(plots, &source_);
    left->y_axis->min = 0.0f;
    left->y_axis->max = 3000.0f;
  };
  const EditResult result = EditDiagram(*state, layout_, client_, &dialogs_, nullptr);
  EXPECT_TRUE(result.ok);
  EXPECT_FALSE(result.empty);
  EXPECT_EQ(dialogs_.seen_kind, kDiagramXY);
  const PlotData* first = state->GetPlotList();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(first->next, nullptr);
  for (const PlotData* p = first; p; p = p->next) {
    EXPECT_FLOAT_EQ(p->x_axis->min, -20.0f);
    EXPECT_FLOAT_EQ(p->x_axis->max, 60.0f);
    EXPECT_EQ(p->x_axis->steps, 8u);
  }
  EXPECT_FLOAT_EQ(first->y_axis->min, 5.0f);
  EXPECT_FLOAT_EQ(first->y_axis->max, 7.0f);
  EXPECT_FLOAT_EQ(first->next->y_axis->min, 0.0f);
  EXPECT_FLOAT_EQ(first->next->y_axis->max, 3000.0f);
  EXPECT_TRUE(state->ready.load());
  EXPECT_TRUE(host_.modified);
}

TEST_F(ViewCommandsTest, EditDiagramSwitchesOffCursorsThatNoLongerApply) {
  AddCrankPlot(&list_, &source_);
  auto state = MakeState(list_);
  layout_.x1 = 300;
  SetCursorMode(*state, layout_, 1);
  dialogs_.edit = [&](PlotData** plots) {
    (*plots)->x_axis->analysis_type = CALC_VOLUME;  // p-V: no cursors
  };
  EditDiagram(*state, layout_, client_, &dialogs_, nullptr);
  EXPECT_EQ(layout_.cursor_mode, 0);
}

TEST_F(ViewCommandsTest, CancelOnANewEmptyDiagramAsksToClose) {
  auto state = MakeState(nullptr);
  dialogs_.select_ok = false;
  EditResult result = EditDiagram(*state, layout_, client_, &dialogs_, nullptr);
  EXPECT_FALSE(result.ok);
  EXPECT_TRUE(result.empty);
  EXPECT_EQ(dialogs_.seen_kind, kDiagramNoXAxis);
  EXPECT_FALSE(host_.modified);
  // Cancel on a diagram with plots changes nothing and keeps it open.
  AddCrankPlot(&list_, &source_);
  auto full = MakeState(list_);
  const PlotData* before = full->GetPlotList();
  dialogs_.edit = [](PlotData** plots) { FreePlotList(plots); };
  result = EditDiagram(*full, layout_, client_, &dialogs_, nullptr);
  EXPECT_FALSE(result.empty);
  EXPECT_EQ(full->GetPlotList(), before);
}

TEST_F(ViewCommandsTest, OkWithAnEmptyChoiceEmptiesTheDiagram) {
  AddCrankPlot(&list_, &source_);
  auto state = MakeState(list_);
  dialogs_.edit = [](PlotData** plots) { FreePlotList(plots); };
  const EditResult result = EditDiagram(*state, layout_, client_, &dialogs_, nullptr);
  EXPECT_TRUE(result.ok);
  EXPECT_TRUE(result.empty);
  EXPECT_EQ(state->GetPlotList(), nullptr);
}

TEST_F(ViewCommandsTest, EditDiagramSwapsTheListUnderThePlotMutex) {
  AddCrankPlot(&list_, &source_);
  auto state = MakeState(list_);
  // A renderer holds the mutex while the dialog is open; the swap has to wait for it.
  std::atomic<bool> renderer_done{false};
  std::thread renderer;
  dialogs_.edit = [&](PlotData**) {
    std::promise<void> locked;
    renderer = std::thread([&] {
      std::lock_guard lock(state->Mutex());
      locked.set_value();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      // The list the renderer draws is still the old one, and alive.
      EXPECT_NE(state->GetPlotList(), nullptr);
      EXPECT_EQ(state->GetPlotList()->x_axis->abscissa_kind, static_cast<uint32_t>(ABSCISSA_CRANKANGLE));
      renderer_done = true;
    });
    locked.get_future().wait();
  };
  EditDiagram(*state, layout_, client_, &dialogs_, nullptr);
  EXPECT_TRUE(renderer_done.load());
  renderer.join();
}

TEST_F(ViewCommandsTest, DiagramSettingsNeedPlotsAndALayout) {
  AddCrankPlot(&list_, &source_);
  auto state = MakeState(list_);
  dialogs_.format.ok = true;
  EXPECT_FALSE(OpenDiagramSettings(*state, layout_, client_, &dialogs_, nullptr));
  EXPECT_EQ(dialogs_.formats, 0);
  auto empty = MakeState(nullptr);
  empty->laid_out = true;
  EXPECT_FALSE(OpenDiagramSettings(*empty, layout_, client_, &dialogs_, nullptr));
  EXPECT_EQ(dialogs_.formats, 0);
}

TEST_F(ViewCommandsTest, DiagramSettingsRescaleTheAxesWhoseLogFlagChanged) {
  PlotData* p = AddCrankPlot(&list_, &source_);
  p->x_axis->min = 100.0f;
  p->x_axis->max = 200.0f;
  p->y_axis->min = 100.0f;
  p->y_axis->max = 200.0f;
  auto state = MakeState(list_);
  state->RebuildAndRefresh();
  state->laid_out = true;
  dialogs_.format = {true, false, true, false};
  EXPECT_TRUE(OpenDiagramSettings(*state, layout_, client_, &dialogs_, nullptr));
  const PlotData* first = state->GetPlotList();
  EXPECT_FLOAT_EQ(first->x_axis->min, 100.0f);  // x log unchanged: x kept
  EXPECT_NE(first->y_axis->max, 200.0f);        // rescaled from the data, up to 1719
  EXPECT_FALSE(state->geometry_calculated.load());
  // Cancel leaves the diagram as it was.
  state->geometry_calculated = true;
  dialogs_.format = {};
  EXPECT_FALSE(OpenDiagramSettings(*state, layout_, client_, &dialogs_, nullptr));
  EXPECT_TRUE(state->geometry_calculated.load());
}

}  // namespace
}  // namespace kordal::plot
