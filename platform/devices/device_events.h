#pragma once
// Device arrival and removal notifications. On this system a subscription is a socket on the
// kernel's device-event broadcast (the source udev itself listens to); tests install a
// monitor of their own. The program subscribes a window through RegisterForDeviceEvents
// (util/utilities.h) and polls the descriptor.
namespace kordal::device {

// Arrival and removal notifications of every device interface for one window.
class Subscription {
 public:
  virtual ~Subscription() = default;
  // A descriptor that becomes readable when a notification is pending (-1 for none).
  virtual int notification_fd() const = 0;
};

// Subscribes windows to device notifications.
class DeviceMonitor {
 public:
  virtual ~DeviceMonitor() = default;
  // Null when the subscription could not be made.
  virtual Subscription* Subscribe(void* window) = 0;
};

// Replaces the monitor (null restores the system one). Not thread-safe: start-up only.
void SetDeviceMonitor(DeviceMonitor* monitor);

// The monitor in use: the kernel's unless a test installed another.
DeviceMonitor* CurrentDeviceMonitor();

}  // namespace kordal::device
