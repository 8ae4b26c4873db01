#include "app/mdi/render_timer.h"

#include <wx/app.h>

namespace kordal::app {

// The toolkit sends its idle event to the application object each time it does its idle work.
RenderTimer::RenderTimer(std::function<void()> tick) : tick_(std::move(tick)) {
  if (wxTheApp) wxTheApp->Bind(wxEVT_IDLE, &RenderTimer::OnIdle, this);
}

RenderTimer::~RenderTimer() {
  if (wxTheApp) wxTheApp->Unbind(wxEVT_IDLE, &RenderTimer::OnIdle, this);
}

void RenderTimer::Notify() {
  if (pauseCounter != 0 || !tick_) return;
  // Asked for on every tick: the toolkit runs its idle work only when woken, and a timer does not wake it.
  wxWakeUpIdle();
  if (!idle_since_render_) return;
  idle_since_render_ = false;
  tick_();
}

void RenderTimer::OnIdle(wxIdleEvent& event) {
  event.Skip();
  idle_since_render_ = true;
}

}  // namespace kordal::app
