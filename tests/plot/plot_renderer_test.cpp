// The renderer's sleep rule and its loop against a fake diagram: frames only while live,
// none without an acquisition, and a stop request that does not wait out the sleep.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "plot/plot_renderer.h"

namespace kordal::plot {
namespace {

struct SleepCase {
  bool has_acquisition;
  double interval;
  double draw;
  int expected;
};

TEST(RendererSleep, FollowsTheDisplayIntervalWithinBounds) {
  const SleepCase cases[] = {
      {true, 125, 20, 104},     // interval less draw time and 1 ms
      {true, 125, 200, 10},     // drawing longer than the interval
      {true, 5000, 0, 1000},    // capped at one second
      {false, 5000, 20, 104},   // no acquisition: 125 ms stands in
      {true, 30, 18.7, 10},     // 10.3 truncates to 10
      {true, 40, 18.7, 20},     // 20.3 truncates toward zero
      {true, 10, 1e300, 10},    // absurd draw times do not overflow
      {true, 1001.5, 0, 1000},  // 1000.5 is above the cap
  };
  for (const SleepCase& c : cases) {
    EXPECT_EQ(RendererSleepMs(c.has_acquisition, c.interval, c.draw), c.expected)
        << c.interval << " ms interval, " << c.draw << " ms draw";
  }
}

class FakeDiagram : public RendererClient {
 public:
  bool HasAcquisition() const override { return has_acquisition; }
  bool IsLive() const override { return live.load(); }
  double DisplayIntervalMs() const override { return interval.load(); }
  bool RenderFrame() override {
    ++frames;
    return true;
  }
  double DrawTimeMs() const override { return 0.0; }

  bool has_acquisition = true;
  std::atomic<bool> live{false};
  std::atomic<double> interval{10.0};
  std::atomic<int> frames{0};
};

void WaitFor(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

TEST(Renderer, DrawsOnlyWhileTheAcquisitionIsLive) {
  FakeDiagram diagram;
  wxCAPlotRenderer renderer(&diagram);
  ASSERT_TRUE(renderer.Start());
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_EQ(diagram.frames.load(), 0);
  diagram.live = true;
  WaitFor([&] { return diagram.frames.load() >= 3; });
  EXPECT_GE(diagram.frames.load(), 3);
  renderer.Stop();
  const int after_stop = diagram.frames.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  EXPECT_EQ(diagram.frames.load(), after_stop);
  EXPECT_FALSE(renderer.IsRunning());
}

TEST(Renderer, NeverDrawsWithoutAnAcquisition) {
  FakeDiagram diagram;
  diagram.has_acquisition = false;
  diagram.live = true;
  wxCAPlotRenderer renderer(&diagram);
  ASSERT_TRUE(renderer.Start());
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  renderer.Stop();
  EXPECT_EQ(diagram.frames.load(), 0);
}

// The sleep here never times out: the renderer ends only because the stop woke it.
TEST(Renderer, StopWakesALongSleep) {
  FakeDiagram diagram;
  diagram.interval = 5000.0;  // sleeps 1000 ms between checks
  wxCAPlotRenderer renderer(&diagram);
  std::atomic<long> asked{0};
  renderer.SetWait([&](std::condition_variable& condition, std::unique_lock<std::mutex>& lock,
                       std::chrono::milliseconds limit, const std::function<bool()>& wake) {
    asked = static_cast<long>(limit.count());
    condition.wait(lock, wake);
  });
  ASSERT_TRUE(renderer.Start());
  WaitFor([&] { return asked.load() != 0; });
  EXPECT_EQ(asked.load(), 1000);
  renderer.Stop();
  EXPECT_FALSE(renderer.IsRunning());
}

TEST(Renderer, StopWithoutStartAndTwiceIsHarmless) {
  FakeDiagram diagram;
  wxCAPlotRenderer renderer(&diagram);
  renderer.Stop();
  ASSERT_TRUE(renderer.Start());
  EXPECT_FALSE(renderer.Start());
  renderer.Stop();
  renderer.Stop();
}

}  // namespace
}  // namespace kordal::plot
