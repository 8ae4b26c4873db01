#pragma once
// A device monitor for tests in place of the kernel's: each subscription's descriptor is the
// read end of a pipe that becomes readable while notifications are queued, as the kernel's
// socket does, so an event loop watching it wakes up. Install with
// kordal::device::SetDeviceMonitor; Push queues a notification for every live subscription.
// GUI thread (or one test thread).
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "platform/devices/device_events.h"

namespace kordal::testing {

class FakeDeviceMonitor : public kordal::device::DeviceMonitor {
 public:
  class FakeSubscription : public kordal::device::Subscription {
   public:
    FakeSubscription(FakeDeviceMonitor* owner, void* window) : window(window), owner_(owner) {
      if (pipe2(fds_, O_CLOEXEC | O_NONBLOCK) != 0) fds_[0] = fds_[1] = -1;
    }
    ~FakeSubscription() override {
      owner_->Forget(this);
      for (int fd : fds_)
        if (fd >= 0) close(fd);
    }
    int notification_fd() const override { return fds_[0]; }
    bool NextEvent(kordal::device::DeviceEvent* event) override {
      if (queue_.empty()) return false;
      *event = queue_.front();
      queue_.pop_front();
      char byte = 0;
      if (read(fds_[0], &byte, 1) != 1) return false;
      return true;
    }
    void Queue(const kordal::device::DeviceEvent& event) {
      queue_.push_back(event);
      const char byte = 1;
      if (write(fds_[1], &byte, 1) != 1) queue_.pop_back();
    }
    void* window;

   private:
    FakeDeviceMonitor* owner_;
    int fds_[2] = {-1, -1};
    std::deque<kordal::device::DeviceEvent> queue_;
  };

  kordal::device::Subscription* Subscribe(void* window) override {
    windows.push_back(window);
    if (fail) return nullptr;
    auto* subscription = new FakeSubscription(this, window);
    live_.push_back(subscription);
    return subscription;
  }

  // Queues the notification for every subscription that exists now.
  void Push(const kordal::device::DeviceEvent& event) {
    for (FakeSubscription* subscription : live_) subscription->Queue(event);
  }
  // An arrival or removal of a USB device with the vendor id, as the kernel reports it.
  static kordal::device::DeviceEvent UsbEvent(kordal::device::DeviceChange change, uint16_t vendor) {
    kordal::device::DeviceEvent event;
    event.change = change;
    event.subsystem = "usb";
    event.device_path = "/devices/pci0000:00/0000:00:14.0/usb1/1-2";
    event.product = kordal::device::UsbProduct{vendor, 0x7272, 0x100};
    return event;
  }

  std::size_t LiveSubscriptions() const { return live_.size(); }

  bool fail = false;
  std::vector<void*> windows;  // every window that asked, in order

 private:
  void Forget(FakeSubscription* subscription) {
    live_.erase(std::remove(live_.begin(), live_.end(), subscription), live_.end());
  }
  std::vector<FakeSubscription*> live_;
};

}  // namespace kordal::testing
