#pragma once
// Device arrival and removal notifications. On this system a subscription is a socket on the
// kernel's device-event broadcast (the source udev itself listens to); tests install a
// monitor of their own. The program subscribes a window through RegisterForDeviceEvents
// (util/utilities.h), watches the descriptor and takes the pending notifications with
// NextEvent (util/gui/device_watch.h does both on the GUI thread's event loop).
//
// A kernel notification is a block of NUL-separated "KEY=value" texts after an
// "action@devpath" header. Only the kernel's own messages are taken: a message from any other
// sender on the broadcast is dropped. ParseUevent and ParseUsbProduct read what the program
// needs of one; they allocate nothing beyond the strings of the event and never read past the
// block they are given.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kordal::device {

// The USB identity a USB device's or interface's notification carries as
// PRODUCT=vvvv/pppp/rrrr (vendor id, product id, release number; hexadecimal).
struct UsbProduct {
  uint16_t vendor = 0;
  uint16_t product = 0;
  uint16_t release = 0;
};

enum class DeviceChange { kArrival, kRemoval, kOther };

// One notification: what happened ("add" is an arrival, "remove" a removal, anything else
// other), to which device, and the USB identity when it carries one.
struct DeviceEvent {
  DeviceChange change = DeviceChange::kOther;
  std::string device_path;  // DEVPATH
  std::string subsystem;    // SUBSYSTEM
  std::optional<UsbProduct> product;
};

// The value of a PRODUCT field ("3923/7272/100"): three hexadecimal numbers of one to four
// digits (either case) separated by "/". Nothing for any other text.
std::optional<UsbProduct> ParseUsbProduct(std::string_view value);

// Reads a kernel notification of `size` bytes. False for a block without an "action@devpath"
// header or without an ACTION field (udev's re-broadcasts and anything else); the event is
// then unchanged. A PRODUCT field that ParseUsbProduct refuses leaves `product` empty.
bool ParseUevent(const char* data, std::size_t size, DeviceEvent* event);

// Arrival and removal notifications of every device interface for one window.
class Subscription {
 public:
  virtual ~Subscription() = default;
  // A descriptor that becomes readable when a notification is pending (-1 for none).
  virtual int notification_fd() const = 0;
  // Takes the next pending notification; false when none is pending (never waits).
  // Notifications that cannot be read are skipped.
  virtual bool NextEvent(DeviceEvent* event) = 0;
};

// Subscribes windows to device notifications.
class DeviceMonitor {
 public:
  virtual ~DeviceMonitor() = default;
  // Null when the subscription could not be made.
  virtual Subscription* Subscribe(void* window) = 0;
};

// test seam: a subscription that reads kernel notifications from `fd`, a datagram socket it
// takes over (and closes), exactly as the system monitor's subscriptions read the kernel's
// socket. The system monitor makes its subscriptions with it.
Subscription* SubscribeToSocket(int fd);

// Replaces the monitor (null restores the system one). Not thread-safe: start-up only.
void SetDeviceMonitor(DeviceMonitor* monitor);

// The monitor in use: the kernel's unless a test installed another.
DeviceMonitor* CurrentDeviceMonitor();

}  // namespace kordal::device
