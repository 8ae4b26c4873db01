#pragma once
// The keys that select and move a diagram's cursors, as plain events on its layout: "1" and
// "2" choose the active twin cursor, the arrow keys request cursor steps (ten samples with
// Ctrl) and, while a cursor controls the cycle, step the main window's cycle as well. The
// steps are applied by the next layout pass, which snaps the cursors to data points; the
// handlers only write plain members and mark the diagram dirty.
//
// GUI thread, without the plot mutex. Nothing here fails: a key that does not apply in the
// current cursor mode is handled without effect, and any other key is passed on.
#include <cstdint>

#include "plot/plot_layout.h"

namespace kordal::plot {

class PlotHost;
class PlotState;

// Members of the diagram that the keys use beside its layout.
struct CursorKeyState {
  int cursor_controls_cycle = 0;  // 0 off, 1 cursor 1, 2 cursor 2, 3 either
  int double_click_action = 0;    // 0 reset axes, 1 or 2 place that cursor (while its key is down)
};

// A key of the widget library's key events: its key code (WXK_LEFT, '1', WXK_NUMPAD1, ...)
// and whether Ctrl was held.
struct CursorKey {
  int key_code = 0;
  bool ctrl = false;
};

enum class CursorKeyResult {
  kSkip,     // not a cursor key: pass the event on
  kIgnored,  // a cursor key that does nothing in this mode
  kRefresh,  // the diagram changed: it is marked dirty and wants a repaint
};

// Key-down and character events. `host` may be null: a diagram without a main window then
// steps its own cycle.
CursorKeyResult OnCursorKey(const CursorKey& key, PlotLayout& layout, CursorKeyState& keys, PlotState& state,
                            PlotHost* host);
// Key-up: ends the cursor choice of the double click.
void OnCursorKeyUp(CursorKeyState& keys);

}  // namespace kordal::plot
