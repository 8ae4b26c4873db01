// The diagram's mouse tools under the real pointer: drag zoom, wheel, context menu, the
// twin-cursor pair drag and the frame border.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/uiaction.h>

#include <vector>

#include "analysis/abscissa.h"
#include "plot/context_menu.h"
#include "plot/plot_window.h"
#include "tests/app/gui/gui_support.h"
#include "tests/plot/layout_fixtures.h"
#include "tests/plot/plot_fixtures.h"
#include "tests/plot/plot_window_support.h"

namespace kordal::test {
void FakeWheelNotch(bool forward);
}

namespace kordal::plot {
namespace {

using kordal::test::RunEventLoopFor;
using kordal::test::RunEventLoopUntil;
using testing::Diagram;
using testing::RecordingFrame;

void Wheel(bool forward) { kordal::test::FakeWheelNotch(forward); }

class PlotMouseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_ = new RecordingFrame(wxSize(440, 380));
    testing::AddCrankLine(diagram_, &source_, 0, 100, 100, 101);
    plot_ = new wxCAPlot(frame_, frame_, wxPoint(0, 0), wxSize(400, 300), nullptr, diagram_.head, &host_);
    plot_->SetClientSize(400, 300);
    frame_->Show();
    frame_->Raise();
    RunEventLoopUntil([&] { return plot_->IsShownOnScreen(); });
    RunEventLoopUntil([&] { return plot_->State().geometry_calculated.load(); });
    if (!plot_->State().geometry_calculated.load()) {
      wxBitmap bitmap(400, 300, 24);
      wxMemoryDC dc(bitmap);
      plot_->OnDraw(dc);
    }
  }
  void TearDown() override {
    wxUIActionSimulator user;
    user.MouseMove(0, 0);
    frame_->Destroy();
    RunEventLoopFor(50);
  }
  const PlotAxis& X() { return *plot_->State().GetPlotList()->x_axis; }
  wxPoint Screen(int x, int y) { return plot_->ClientToScreen(wxPoint(x, y)); }
  void MoveTo(int x, int y) {
    wxUIActionSimulator user;
    user.MouseMove(Screen(x, y));
    RunEventLoopFor(60);
  }
  // Keeps the plot laid out between gestures (the paint would do it on screen).
  void LayOut() {
    RunEventLoopUntil([&] { return plot_->State().geometry_calculated.load(); }, 500);
    if (!plot_->State().geometry_calculated.load()) {
      wxBitmap bitmap(400, 300, 24);
      wxMemoryDC dc(bitmap);
      plot_->OnDraw(dc);
    }
  }

  Diagram diagram_;
  DataSource source_;
  test::FakePlotHost host_;
  RecordingFrame* frame_ = nullptr;
  wxCAPlot* plot_ = nullptr;
};

TEST_F(PlotMouseTest, DragOnTheXLabelsZoomsX) {
  const PlotLayout& l = plot_->GetLayout();
  const int y = l.y1 + 4;
  const int a = l.x0 + (l.x1 - l.x0) / 4, b = l.x0 + (l.x1 - l.x0) / 2;
  MoveTo(a, y);
  ASSERT_EQ(plot_->Mouse().Gesture().hover_zone, kZoneXLabels);
  wxUIActionSimulator user;
  user.MouseDown();
  RunEventLoopFor(50);
  EXPECT_TRUE(plot_->Band().zooming_x);
  MoveTo(b, y);
  EXPECT_EQ(plot_->Band().point.x, b);
  user.MouseUp();
  RunEventLoopFor(100);
  EXPECT_FALSE(plot_->Band().zooming_x);
  // About 25 to 50 (whole steps inside it).
  EXPECT_GE(X().min, 24.0f);
  EXPECT_LE(X().max, 51.0f);
  EXPECT_LT(X().max - X().min, 30.0f);
}

TEST_F(PlotMouseTest, WheelForwardHalvesTheXRangeAroundThePointer) {
  const PlotLayout& l = plot_->GetLayout();
  const float scaler = l.x_axis[0].scaler;
  const int px = l.x0 + (l.x1 - l.x0) / 4;
  const float under = (px - l.x0) / scaler + X().min;
  MoveTo(px, (l.y0 + l.y1) / 2);
  ASSERT_EQ(plot_->Mouse().Gesture().hover_zone, kZonePlot);
  Wheel(true);
  ASSERT_TRUE(RunEventLoopUntil([&] { return X().max - X().min < 60.0f; }, 1000));
  EXPECT_FLOAT_EQ(X().max - X().min, 50.0f);
  EXPECT_NEAR((under - X().min) / (X().max - X().min), (under - 0.0f) / 100.0f, 1e-5);
}

TEST_F(PlotMouseTest, RightClickOpensThePlotMenu) {
  const PlotLayout& l = plot_->GetLayout();
  std::vector<wxMenu*> shown;
  plot_->SetPopupHookForTesting([&](wxMenu* menu) { shown.push_back(menu); });
  MoveTo((l.x0 + l.x1) / 2, (l.y0 + l.y1) / 2);
  wxUIActionSimulator user;
  user.MouseClick(wxMOUSE_BTN_RIGHT);
  ASSERT_TRUE(RunEventLoopUntil([&] { return !shown.empty(); }, 1000));
  EXPECT_EQ(shown[0], plot_->ContextMenu(MenuKind::kPlot));
}

TEST_F(PlotMouseTest, RightDragBetweenTwinCursorsMovesBothAndOpensNoMenu) {
  plot_->SetCursorMode(2);
  LayOut();
  PlotLayout& l = plot_->GetLayout();
  const int c1 = l.cursor_1_x, c2 = l.cursor_2_x;
  std::vector<wxMenu*> shown;
  plot_->SetPopupHookForTesting([&](wxMenu* menu) { shown.push_back(menu); });
  const int y = (l.y0 + l.y1) / 2;
  MoveTo((c1 + c2) / 2, y);
  ASSERT_EQ(plot_->Mouse().Gesture().hover_zone, kZoneBetweenCursors);
  wxUIActionSimulator user;
  user.MouseDown(wxMOUSE_BTN_RIGHT);
  RunEventLoopFor(50);
  MoveTo((c1 + c2) / 2 + 20, y);
  user.MouseUp(wxMOUSE_BTN_RIGHT);
  RunEventLoopFor(150);
  // A repaint meanwhile snaps the cursors to the nearest samples (one per x unit).
  const float sample = l.x_axis[0].scaler;
  EXPECT_NEAR(l.cursor_1_x - c1, 20, sample);
  EXPECT_NEAR(l.cursor_2_x - c2, 20, sample);
  EXPECT_TRUE(shown.empty());
}

TEST_F(PlotMouseTest, BorderClickOfAFreeFrameStartsItsResize) {
  frame_->free = true;
  MoveTo(2, 150);
  wxUIActionSimulator user;
  user.MouseClick();
  RunEventLoopFor(100);
  ASSERT_EQ(frame_->sized.size(), 1u);
  EXPECT_EQ(frame_->sized[0], 1);  // the left edge
  EXPECT_GE(frame_->activations, 1);
  // Maximised (not free): the same click is the zone's own.
  frame_->free = false;
  user.MouseClick();
  RunEventLoopFor(100);
  EXPECT_EQ(frame_->sized.size(), 1u);
}

}  // namespace
}  // namespace kordal::plot
