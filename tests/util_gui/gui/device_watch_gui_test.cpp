// Device notifications reach their handler through the widget library's event loop: a queued
// notification wakes the loop, every pending one is handed over once, and a watch without a
// descriptor or that has ended hands over nothing.
#include "util/gui/device_watch.h"

#include <gtest/gtest.h>
#include <wx/evtloop.h>
#include <wx/timer.h>

#include <functional>
#include <memory>
#include <vector>

#include "tests/support/fake_device_monitor.h"

namespace {

using kordal::device::DeviceChange;
using kordal::testing::FakeDeviceMonitor;

// Runs the event loop until `done` holds, at most about `ms` milliseconds.
bool RunLoopUntil(const std::function<bool()>& done, int ms = 5000) {
  for (int waited = 0; waited < ms && !done(); waited += 20) {
    wxGUIEventLoop loop;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&loop](wxTimerEvent&) { loop.Exit(); });
    timer.StartOnce(20);
    loop.Run();
  }
  return done();
}

class DeviceWatchTest : public ::testing::Test {
 protected:
  void SetUp() override { kordal::device::SetDeviceMonitor(&monitor_); }
  void TearDown() override { kordal::device::SetDeviceMonitor(nullptr); }
  FakeDeviceMonitor monitor_;
};

TEST_F(DeviceWatchTest, QueuedNotificationsReachTheHandlerFromTheEventLoop) {
  std::unique_ptr<kordal::device::Subscription> subscription(monitor_.Subscribe(nullptr));
  std::vector<uint16_t> vendors;
  kordal::gui::DeviceEventWatch watch(subscription.get(), [&](const kordal::device::DeviceEvent& event) {
    vendors.push_back(event.product ? event.product->vendor : 0);
  });
  ASSERT_TRUE(watch.watching());
  monitor_.Push(FakeDeviceMonitor::UsbEvent(DeviceChange::kArrival, 0x3923));
  monitor_.Push(FakeDeviceMonitor::UsbEvent(DeviceChange::kRemoval, 0x1234));
  ASSERT_TRUE(RunLoopUntil([&] { return vendors.size() == 2; }));
  EXPECT_EQ(vendors, (std::vector<uint16_t>{0x3923, 0x1234}));
  watch.TakePending();  // nothing is left
  EXPECT_EQ(vendors.size(), 2u);
}

TEST_F(DeviceWatchTest, NoDescriptorNoWatchAndAnEndedWatchHearsNothing) {
  kordal::gui::DeviceEventWatch none(nullptr, [](const kordal::device::DeviceEvent&) { FAIL(); });
  EXPECT_FALSE(none.watching());
  none.TakePending();

  std::unique_ptr<kordal::device::Subscription> subscription(monitor_.Subscribe(nullptr));
  int calls = 0;
  {
    kordal::gui::DeviceEventWatch watch(subscription.get(), [&](const kordal::device::DeviceEvent&) { ++calls; });
  }
  monitor_.Push(FakeDeviceMonitor::UsbEvent(DeviceChange::kArrival, 0x3923));
  RunLoopUntil([] { return false; }, 100);
  EXPECT_EQ(calls, 0);
}

}  // namespace
