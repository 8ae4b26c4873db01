// A resident thread sleeps on its owner's condition, works on each wake-up and ends when asked.
#include "util/resident_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {

using namespace std::chrono_literals;
using kordal::util::ResidentThread;

// Both members are atomic because the test reads or sets them while the resident thread is inside
// OnWake.
class CountingThread : public ResidentThread {
 public:
  using ResidentThread::ResidentThread;
  std::atomic<int> wakes{0};
  std::atomic<bool> block{false};

 protected:
  // The count goes up before the hold, so a test that sees wakes above 0 knows the thread is
  // already in the body and stays there while block is set.
  void OnWake() override {
    ++wakes;
    while (block) std::this_thread::sleep_for(1ms);
  }
};

// Polls about once a millisecond, up to 2000 times, and asks once more at the end. The condition
// may therefore run many times, which the first test uses to repeat its broadcast.
bool WaitUntil(const std::function<bool()>& done) {
  for (int i = 0; i < 2000 && !done(); ++i) std::this_thread::sleep_for(1ms);
  return done();
}

TEST(ResidentThread, WakesOnItsConditionAndEndsWhenAsked) {
  std::mutex m;
  std::condition_variable c;
  std::atomic<uint32_t> timeout{10000};
  CountingThread t("test", &m, &c, &timeout);
  ASSERT_TRUE(t.Create());
  t.SetPriority(55);
  EXPECT_EQ(t.GetPriority(), 55u);
  ASSERT_TRUE(t.Run());
  EXPECT_FALSE(t.Run()) << "a second start is refused";
  EXPECT_TRUE(t.IsRunning());
  // A broadcast before the thread waits is lost (its wait then times out), so keep waking it.
  EXPECT_TRUE(WaitUntil([&] {
    c.notify_all();
    return t.wakes > 0;
  }));
  t.Delete();
  EXPECT_TRUE(t.WaitForEnd(2s));
  EXPECT_FALSE(t.IsRunning());
}

TEST(ResidentThread, RefusedWithoutItsWaitObjects) {
  std::mutex m;
  std::condition_variable c;
  CountingThread no_condition("a", &m, nullptr, nullptr);
  CountingThread no_mutex("b", nullptr, &c, nullptr);
  EXPECT_FALSE(no_condition.Create());
  EXPECT_FALSE(no_mutex.Create());
  EXPECT_FALSE(no_condition.Run());
  EXPECT_TRUE(no_condition.WaitForEnd(0ms)) << "a thread that never ran has ended";
}

TEST(ResidentThread, WaitTimesOutWhileTheBodyIsBusy) {
  std::atomic<uint32_t> timeout{1};
  CountingThread t("busy", ResidentThread::kOwnWaitObjects, &timeout);
  // Set before Run, so the first wake-up is already held.
  t.block = true;
  ASSERT_TRUE(t.Create());
  ASSERT_TRUE(t.Run());
  ASSERT_TRUE(WaitUntil([&] { return t.wakes > 0; }));
  // Delete only asks. The body does not return while block is set, so the 20 ms wait must fail,
  // and clearing block lets the thread end.
  t.Delete();
  EXPECT_FALSE(t.WaitForEnd(20ms));
  t.block = false;
  EXPECT_TRUE(t.WaitForEnd(2s));
}

}  // namespace
