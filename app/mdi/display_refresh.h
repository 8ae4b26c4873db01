#pragma once
// The main window's child windows as its display tick and its tab pages see them, free of
// the widget library: how a child window is recognised by its name, the tab operations
// that renumber windows, the choice of the cycle a render tick shows, and the paced,
// rotating redraw of the current tab's windows.
//
// A child window is reached through the DisplayChild interface; the main window wraps its
// MDI child frames in it, tests fake it. The main window recognises its own windows by
// name alone: "frame_" (a diagram or data-list window) and "dyno_" (a dyno window); every
// other child (a dialog, the client's own windows) is left alone by every operation here.
//
// GUI thread only. Nothing here fails or reports: windows of other kinds are skipped.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/number_fields.h"

namespace kordal::app {

// What a child window's name makes of it.
enum class ChildKind { kOther, kView, kDyno };
ChildKind ChildKindOfName(std::string_view name);
inline bool IsTabWindowName(std::string_view name) { return ChildKindOfName(name) != ChildKind::kOther; }

// What the tab operations and the display refresh need of one child window.
class DisplayChild {
 public:
  virtual ~DisplayChild() = default;
  virtual std::string GetName() const = 0;
  virtual int32_t GetTabNumber() const = 0;
  virtual void SetTabNumber(int32_t tab) = 0;
  virtual bool IsShownOnScreen() const = 0;
  virtual bool IsFrozen() const = 0;
  virtual bool IsMinimised() const = 0;
  virtual bool IsMaximised() const = 0;
  // 1 diagram, 2 data list, 3 dyno panel, 0 none.
  virtual int GetViewKind() const = 0;
  virtual double MsSinceRefresh() const = 0;
  virtual void RestartRefreshTimer() = 0;
  virtual double MsSinceRescale() const = 0;
  virtual void RestartRescaleTimer() = 0;
  // The diagram applies the y rescales its display ticks asked for.
  virtual void ApplyPendingRescale() = 0;
  // Redraws the hosted view: a diagram is laid out again and repainted, a data list
  // refreshed, a dyno panel's values updated.
  virtual void RedrawView() = 0;
  // How long the view's last redraw took, in milliseconds.
  virtual double LastDrawMs() const = 0;
};

using ChildList = std::vector<DisplayChild*>;

// Tab numbers. `from` or `a` of -1 stands for every tab. Only "frame_" and "dyno_" windows
// are touched; nothing is shown, hidden or marked modified.
void MoveTabWindows(const ChildList& children, int32_t from, int32_t to);
// Exchanges tab numbers a and b, each window decided on the number it had before the call.
void SwapTabWindows(const ChildList& children, int32_t a, int32_t b);
// Moves the windows of tab `from` to position `to`; the tabs between shift one towards `from`.
void MoveTab(const ChildList& children, int32_t from, int32_t to);

// The cycle a render tick shows: the ring's last cycle once the display cycle has wrapped
// around it, else the cycle before the display cycle (0 for 0).
uint32_t TargetCycle(uint32_t display_cycle, bool ring_wrapped, uint32_t ring_cycles);

// The cycle the slider shows for a request: the last cycle for one at or past `cycle_count`.
// A count of 0 shows cycle 0 (the last cycle of no cycles would index past every buffer).
uint32_t ClampCycle(uint32_t cycle, uint32_t cycle_count);

// The cycle the slider and the cycle box choose. While the acquisition is not offline they
// follow the display cycle, whatever the user moved or typed. The box's text, read through the
// shared reading of typed numbers in the user's locale, is a 1-based cycle number from 1 to the
// cycle count; any other text chooses nothing and is refused naming the field "Cycle" and the
// text (`translate` gives the user's language; none: as written). Without cycles the box
// chooses cycle 0, whatever it holds.
uint32_t SliderCycle(bool acquiring, uint32_t display_cycle, uint32_t slider_position, uint32_t cycle_count);
struct EntryCycleReading {
  std::optional<uint32_t> cycle;
  std::string refusal;  // when no cycle is chosen
};
EntryCycleReading EntryCycle(bool acquiring, uint32_t display_cycle, const std::string& text, uint32_t cycle_count,
                             const kordal::util::TranslateText& translate = nullptr);

// What a render tick reads of the acquisition, and what it does.
struct TickInput {
  uint32_t display_cycle = 0;
  uint32_t refreshed_display_cycle = 0;
  bool ring_wrapped = false;
  uint32_t ring_cycles = 0;
  uint32_t samples_acquired = 0;
  uint32_t refreshed_samples = 0;
  uint32_t sample_rate = 0;  // samples per second
  // The toolkit has been idle since the last redraw a tick asked for (see DecideTick).
  bool idle_since_redraw = true;
};
struct TickDecision {
  bool show = false;           // show `cycle` (a forced redraw)
  uint32_t cycle = 0;          // the target cycle
  bool store_display = false;  // the display cycle becomes the one last shown
  bool store_samples = false;  // the samples acquired become the count last shown
};
// A new display cycle is shown at once; a time-based acquisition, whose display cycle does
// not move, is shown once more than a hundredth of a second of samples came in. Neither is
// shown before the toolkit has been idle since the last redraw: the toolkit paints a redraw
// after the tick, and windows that take longer to paint than the tick period (a waterfall,
// many diagrams) would have the next tick due as each paint ends. The toolkit serves its idle
// work only when nothing else is due, and that is where the events the worker threads post
// are handled (the recording's progress and end, their message boxes): without the pause they
// would wait for as long as the acquisition runs. Nothing is stored then, so the next tick
// after the pause shows the newest cycle.
TickDecision DecideTick(const TickInput& in);

// The outcome of one refresh of the current tab.
struct RefreshResult {
  uint32_t redrawn = 0;  // windows redrawn
  double drawMs = 0.0;   // the last drawing times of the windows looked at
};

// The paced refresh of the current tab's windows. It keeps the rotating start position so
// that successive refreshes begin with different windows and the cost of redrawing is
// spread over them rather than always falling on the windows late in the list.
class DisplayRefresher {
 public:
  // Redraws the due windows of `current_tab`: a window is due once its last redraw is older
  // than `min_interval_ms`, or always with `force` (except a dyno window, which keeps its own
  // pace). Only a maximised window of the tab is looked at when there is one. Hidden, frozen
  // and minimised windows are never redrawn and add nothing to the time.
  RefreshResult Refresh(const ChildList& children, int32_t current_tab, double min_interval_ms, bool force);

  uint32_t RotatingStart() const { return rotating_start_; }

  // Diagrams are rescaled at most this often by the display tick.
  static constexpr double kRescaleIntervalMs = 500.0;

 private:
  uint32_t rotating_start_ = 0;
};

}  // namespace kordal::app
