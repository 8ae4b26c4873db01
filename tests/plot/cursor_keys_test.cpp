/*
 * Feeds key codes to OnCursorKey and checks three things: the returned result, the layout's cursor
 * steps and the shown cycle. The Press helper joins the fixture's layout, key state, plot state
 * and fake host, so what one key leaves behind is there for the next. The fake host stands in for
 * the window that owns the cycle. The last test passes no host and finds the cycle in the plot
 * state itself.
 */
#include "plot/cursor_keys.h"

#include <gtest/gtest.h>

#include <wx/defs.h>

#include "diagram/diagram_style.h"
#include "plot/plot_host.h"
#include "plot/plot_state.h"

namespace kordal::plot {
namespace {

// Counts the calls that set the cycle, so a test can tell "not moved" from "set to the same value
// again".
class FakeHost : public PlotHost {
 public:
  uint32_t GetCurrentCycle() const override { return cycle; }
  void SetCurrentCycle(uint32_t c) override {
    cycle = c;
    ++moves;
  }
  bool SetModified() override { return false; }
  bool IsZoomLocked() const override { return false; }
  bool IsMarqueeZoomTool() const override { return true; }
  void SyncDiagramAxes(const PlotState*, bool, bool, bool) override {}
  const DiagramStyle& GetDefaultDiagramStyle() const override { return style; }

  uint32_t cycle = 4;
  int moves = 0;
  DiagramStyle style;
};

class CursorKeysTest : public ::testing::Test {
 protected:
  // Marks the geometry as calculated before each key, so a false flag afterwards can only come
  // from that key.
  CursorKeyResult Press(int code, bool ctrl = false) {
    state_.geometry_calculated = true;
    return OnCursorKey(CursorKey{code, ctrl}, layout_, keys_, state_, &host_);
  }

  FakeHost host_;
  PlotState state_{&host_, nullptr, nullptr};
  PlotLayout layout_;
  CursorKeyState keys_;
};

TEST_F(CursorKeysTest, KeyTwoInSingleModeDoesNothing) {
  layout_.cursor_mode = 1;
  EXPECT_EQ(Press('2'), CursorKeyResult::kIgnored);
  EXPECT_EQ(Press(WXK_NUMPAD2), CursorKeyResult::kIgnored);
  EXPECT_EQ(layout_.active_cursor, 1);
  EXPECT_EQ(keys_.double_click_action, 0);
  EXPECT_TRUE(state_.geometry_calculated);
}

TEST_F(CursorKeysTest, DigitKeysSwitchTheActiveTwinCursor) {
  layout_.cursor_mode = 2;
  EXPECT_EQ(Press('2'), CursorKeyResult::kRefresh);
  EXPECT_EQ(layout_.active_cursor, 2);
  EXPECT_EQ(keys_.double_click_action, 2);
  EXPECT_FALSE(state_.geometry_calculated);
  EXPECT_EQ(Press(WXK_NUMPAD2), CursorKeyResult::kIgnored);  // already active
  EXPECT_EQ(Press(WXK_NUMPAD1), CursorKeyResult::kRefresh);
  EXPECT_EQ(layout_.active_cursor, 1);
  EXPECT_EQ(keys_.double_click_action, 1);
  OnCursorKeyUp(keys_);
  EXPECT_EQ(keys_.double_click_action, 0);
}

// Ctrl asks for ten cycles back, but the host stands at 4, so the step is cut to -4 and the cursor
// moves by the same amount as the cycle.
TEST_F(CursorKeysTest, CtrlLeftControllingTheCycleStopsAtCycleZero) {
  layout_.cursor_mode = 1;
  keys_.cursor_controls_cycle = 1;
  EXPECT_EQ(Press(WXK_LEFT, true), CursorKeyResult::kRefresh);
  EXPECT_EQ(host_.cycle, 0u);
  EXPECT_EQ(layout_.cursor_1_step, -4);
  EXPECT_TRUE(layout_.cursor_1_moved);
  EXPECT_FALSE(state_.geometry_calculated);
  // At cycle 0 the step is used up: neither the cycle nor the cursor moves.
  host_.moves = 0;
  Press(WXK_LEFT);
  EXPECT_EQ(host_.moves, 0);
  EXPECT_EQ(layout_.cursor_1_step, 0);
}

// The cycle follows only when `controls` covers the active cursor: 2 with cursor 2 goes from 4 to
// 5, 1 with cursor 2 stays at 4, and 3 works with either.
TEST_F(CursorKeysTest, ArrowsStepTheActiveCursor) {
  struct Case {
    int mode, active, controls, code;
    bool ctrl;
    int step1, step2;
    uint32_t cycle;
  } cases[] = {
      {1, 1, 0, WXK_LEFT, false, -1, 0, 4}, {1, 1, 0, WXK_RIGHT, true, 10, 0, 4},  {2, 2, 0, WXK_LEFT, true, 0, -10, 4},
      {2, 2, 2, WXK_RIGHT, false, 0, 1, 5}, {2, 1, 3, WXK_RIGHT, true, 10, 0, 14}, {2, 2, 1, WXK_LEFT, false, 0, -1, 4},
      {2, 2, 3, WXK_LEFT, false, 0, -1, 3},
  };
  for (const Case& c : cases) {
    // A fresh layout for each row: the 10 that the second row leaves in cursor 1 would otherwise
    // meet the third row's expected 0.
    layout_ = PlotLayout{};
    layout_.cursor_mode = c.mode;
    layout_.active_cursor = c.active;
    keys_.cursor_controls_cycle = c.controls;
    host_.cycle = 4;
    EXPECT_EQ(Press(c.code, c.ctrl), CursorKeyResult::kRefresh);
    EXPECT_EQ(layout_.cursor_1_step, c.step1);
    EXPECT_EQ(layout_.cursor_2_step, c.step2);
    EXPECT_EQ(host_.cycle, c.cycle);
  }
}

// The layout keeps its default mode here. An arrow is swallowed without effect, while a key with
// no cursor meaning is handed on as kSkip.
TEST_F(CursorKeysTest, WithoutCursorsArrowsDoNothingAndOtherKeysPassOn) {
  EXPECT_EQ(Press(WXK_LEFT), CursorKeyResult::kIgnored);
  EXPECT_EQ(Press(WXK_RIGHT), CursorKeyResult::kIgnored);
  EXPECT_EQ(layout_.cursor_1_step, 0);
  EXPECT_EQ(Press('a'), CursorKeyResult::kSkip);
  EXPECT_EQ(Press(WXK_UP), CursorKeyResult::kSkip);
  EXPECT_TRUE(state_.geometry_calculated);
}

TEST(CursorKeysWithoutHost, StepTheDiagramsOwnCycle) {
  PlotState state(nullptr, nullptr, nullptr);
  state.SetCycle(2);
  PlotLayout layout;
  layout.cursor_mode = 1;
  CursorKeyState keys;
  keys.cursor_controls_cycle = 1;
  OnCursorKey(CursorKey{WXK_RIGHT, false}, layout, keys, state, nullptr);
  EXPECT_EQ(state.GetCurrentCycle(), 3u);
}

}  // namespace
}  // namespace kordal::plot
