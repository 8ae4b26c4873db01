#pragma once
// The main window's render timer (its pace is the main window's): every tick runs the main window's display tick on the
// GUI thread, unless the timer is paused. Long operations (a project reset, a tab rebuild) pause it by counting the
// pause counter up and down again; ticks that fall into a pause are skipped, not queued. GUI thread only; nothing here
// fails.
#include <wx/timer.h>

#include <cstdint>
#include <functional>

namespace kordal::app {

class RenderTimer : public wxTimer {
 public:
  // `tick` runs on every tick outside a pause; an empty one makes the timer idle.
  explicit RenderTimer(std::function<void()> tick) : tick_(std::move(tick)) {}

  void Notify() override {
    if (pauseCounter == 0 && tick_) tick_();
  }

  uint32_t period = 10;       // ms: 100 once started, 10 while rendering fast
  uint32_t pauseCounter = 0;  // ticks do nothing while above 0

 private:
  std::function<void()> tick_;
};

}  // namespace kordal::app
