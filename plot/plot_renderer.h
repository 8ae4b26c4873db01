#pragma once
// The renderer thread of one diagram. While the acquisition starts or runs it draws the
// newest data into the diagram's back picture and asks the GUI thread to repaint; outside
// acquisition it only wakes up now and then. Its period follows the engine-cycle display
// interval less the time the last frame took to draw, so frames keep pace with the engine
// without drift and a slow diagram still leaves the other threads at least 10 ms.
//
// The renderer knows its diagram only through RendererClient, so the loop is tested
// without a window. The stop request wakes the sleep at once: closing a tab of many
// diagrams does not wait one period per diagram.
//
// Threads: Start, Stop and the destructor are called on the owning (GUI) thread; the
// client's calls run on the renderer thread. Failures: Start returns false when the thread
// cannot be created, and the diagram goes on without live frames.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include "util/timed_wait.h"

namespace kordal::plot {

inline constexpr double kRendererDefaultPeriodMs = 125.0;
inline constexpr int kRendererMinimumSleepMs = 10;
inline constexpr int kRendererMaximumSleepMs = 1000;

// The sleep after a frame: the display interval (125 ms without an acquisition) less the
// draw time and 1 ms, truncated toward zero and kept within 10 to 1000 ms.
int RendererSleepMs(bool has_acquisition, double display_interval_ms, double draw_ms);

class RendererClient {
 public:
  virtual ~RendererClient() = default;
  // False without an acquisition: the renderer then never draws.
  virtual bool HasAcquisition() const = 0;
  // The acquisition is starting or running.
  virtual bool IsLive() const = 0;
  virtual double DisplayIntervalMs() const = 0;
  // Draws one frame into the back picture under the plot mutex and asks for a repaint;
  // returns false when nothing could be drawn (dirty diagram, no back picture).
  virtual bool RenderFrame() = 0;
  // Duration of the last frame's drawing in milliseconds.
  virtual double DrawTimeMs() const = 0;
};

class wxCAPlotRenderer {
 public:
  explicit wxCAPlotRenderer(RendererClient* client) : client_(client) {}
  ~wxCAPlotRenderer() { Stop(); }
  wxCAPlotRenderer(const wxCAPlotRenderer&) = delete;
  wxCAPlotRenderer& operator=(const wxCAPlotRenderer&) = delete;

  // Creates and runs the thread; false when it cannot be created.
  bool Start();
  // Asks the thread to stop and waits for it; a frame in progress is finished first.
  // Nothing when the thread is not running.
  void Stop();
  bool IsRunning() const { return thread_.joinable(); }
  // Frames drawn so far (tests and the thread read-out).
  unsigned Frames() const { return frames_.load(); }
  // How the thread sleeps between frames (util/timed_wait.h). Set before Start. Test seam: the
  // default sleeps on the system clock.
  void SetWait(kordal::util::TimedWait wait) { wait_ = std::move(wait); }

 private:
  void Entry();

  RendererClient* client_;
  std::thread thread_;
  std::mutex stop_mutex_;
  std::condition_variable stop_signal_;
  bool stop_requested_ = false;  // guarded by stop_mutex_
  std::atomic<unsigned> frames_{0};
  kordal::util::TimedWait wait_ = kordal::util::SystemTimedWait;
};

}  // namespace kordal::plot
