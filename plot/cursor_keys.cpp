#include "plot/cursor_keys.h"

#include <wx/defs.h>

#include "plot/plot_host.h"
#include "plot/plot_state.h"

namespace kordal::plot {

namespace {

bool ControlsCycle(const CursorKeyState& keys, int cursor) {
  return keys.cursor_controls_cycle == 3 || keys.cursor_controls_cycle == cursor;
}

void MoveCycle(PlotState& state, PlotHost* host, int64_t cycle) {
  const uint32_t to = static_cast<uint32_t>(cycle);
  if (host)
    host->SetCurrentCycle(to);
  else
    state.SetCycle(to);
}

// Requests a step of `cursor` and, when it controls the cycle, moves the cycle with it. Going
// left stops at cycle 0, and the cursor steps only as far as the cycle could.
void Step(PlotLayout& layout, CursorKeyState& keys, PlotState& state, PlotHost* host, int cursor, int step) {
  if (ControlsCycle(keys, cursor)) {
    const int64_t current = state.GetCurrentCycle();
    int64_t cycle = current + step;
    if (step < 0) {
      if (cycle < 0) {
        step -= static_cast<int>(cycle);
        cycle = 0;
      }
      if (step != 0) MoveCycle(state, host, cycle);
    } else {
      MoveCycle(state, host, cycle);
    }
  }
  if (cursor == 1) {
    layout.cursor_1_step = step;
    layout.cursor_1_moved = true;
  } else {
    layout.cursor_2_step = step;
    layout.cursor_2_moved = true;
  }
  state.MarkDirty();
}

// Makes `cursor` the active twin cursor and the one a double click places.
CursorKeyResult Choose(PlotLayout& layout, CursorKeyState& keys, PlotState& state, int cursor) {
  if (layout.cursor_mode != 2 || layout.active_cursor == cursor) return CursorKeyResult::kIgnored;
  layout.active_cursor = cursor;
  keys.double_click_action = cursor;
  state.MarkDirty();
  return CursorKeyResult::kRefresh;
}

}  // namespace

CursorKeyResult OnCursorKey(const CursorKey& key, PlotLayout& layout, CursorKeyState& keys, PlotState& state,
                            PlotHost* host) {
  const bool twin = layout.cursor_mode == 2;
  switch (key.key_code) {
    case '1':
    case WXK_NUMPAD1: return Choose(layout, keys, state, 1);
    case '2':
    case WXK_NUMPAD2: return Choose(layout, keys, state, 2);
    case WXK_LEFT:
    case WXK_RIGHT: {
      const bool left = key.key_code == WXK_LEFT;
      // Left moves cursor 1 whenever it is active; right also moves it in single mode.
      const bool first = left ? layout.cursor_mode != 0 && layout.active_cursor == 1
                              : layout.cursor_mode == 1 || (twin && layout.active_cursor == 1);
      const int cursor = first ? 1 : twin && layout.active_cursor == 2 ? 2 : 0;
      if (cursor == 0) return CursorKeyResult::kIgnored;
      Step(layout, keys, state, host, cursor, (left ? -1 : 1) * (key.ctrl ? 10 : 1));
      return CursorKeyResult::kRefresh;
    }
    default: return CursorKeyResult::kSkip;
  }
}

void OnCursorKeyUp(CursorKeyState& keys) { keys.double_click_action = 0; }

}  // namespace kordal::plot
