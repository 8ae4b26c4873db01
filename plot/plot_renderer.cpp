#include "plot/plot_renderer.h"

#include <chrono>
#include <system_error>

#include "platform/threads/thread_name.h"
#include "util/thread_start.h"

namespace kordal::plot {

int RendererSleepMs(bool has_acquisition, double display_interval_ms, double draw_ms) {
  const double period = has_acquisition ? display_interval_ms : kRendererDefaultPeriodMs;
  const double sleep = period - draw_ms - 1.0;
  // Compare in doubles first: a huge draw time must not overflow the conversion.
  if (!(sleep >= kRendererMinimumSleepMs)) return kRendererMinimumSleepMs;
  if (sleep > kRendererMaximumSleepMs) return kRendererMaximumSleepMs;
  const int ms = static_cast<int>(sleep);
  return ms < kRendererMinimumSleepMs ? kRendererMinimumSleepMs : ms;
}

bool wxCAPlotRenderer::Start() {
  if (thread_.joinable() || !client_) return false;
  {
    std::lock_guard lock(stop_mutex_);
    stop_requested_ = false;
  }
  try {
    thread_ = kordal::util::StartThread([this] { Entry(); });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void wxCAPlotRenderer::Stop() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(stop_mutex_);
    stop_requested_ = true;
  }
  stop_signal_.notify_all();
  thread_.join();
}

void wxCAPlotRenderer::Entry() {
  kordal::threads::NameCurrentThread("Plot Renderer");
  const bool has_acquisition = client_->HasAcquisition();
  for (;;) {
    if (has_acquisition && client_->IsLive() && client_->RenderFrame()) ++frames_;
    const double interval = has_acquisition ? client_->DisplayIntervalMs() : kRendererDefaultPeriodMs;
    const int sleep = RendererSleepMs(has_acquisition, interval, client_->DrawTimeMs());
    std::unique_lock lock(stop_mutex_);
    wait_(stop_signal_, lock, std::chrono::milliseconds(sleep), [this] { return stop_requested_; });
    if (stop_requested_) break;
  }
}

}  // namespace kordal::plot
