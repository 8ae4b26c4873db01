#pragma once
// The main window's render timer (its pace is the main window's): every tick runs the main window's display tick on the
// GUI thread, unless the timer is paused. Long operations (a project reset, a tab rebuild) pause it by counting the
// pause counter up and down again; ticks that fall into a pause are skipped, not queued. GUI thread only; nothing here
// fails.
//
// The ticks yield to the toolkit's idle work. The toolkit runs that work (events posted by worker threads and by
// CallAfter, the deferred layout and redraw of its controls, the lists' rows among them) only when nothing else waits on
// the GUI thread; a tick's redraws can keep it busy until the next tick, and then the idle work would never run. A tick
// therefore renders only when the idle work has run since the last one that did; otherwise it asks for that work and
// renders nothing.
#include <wx/timer.h>

#include <cstdint>
#include <functional>

class wxIdleEvent;

namespace kordal::app {

class RenderTimer : public wxTimer {
 public:
  // `tick` runs on every tick outside a pause; an empty one makes the timer idle.
  explicit RenderTimer(std::function<void()> tick);
  ~RenderTimer() override;

  void Notify() override;

  uint32_t period = 10;       // ms: 100 once started, 10 while rendering fast
  uint32_t pauseCounter = 0;  // ticks do nothing while above 0

 private:
  void OnIdle(wxIdleEvent& event);

  std::function<void()> tick_;
  bool idle_since_render_ = true;
};

}  // namespace kordal::app
