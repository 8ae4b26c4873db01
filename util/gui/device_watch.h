#pragma once
// Device notifications delivered on the GUI thread: a DeviceEventWatch watches a subscription's
// descriptor in the widget library's event loops (the main loop and every modal loop alike)
// and, whenever it becomes readable, hands each pending notification to its handler. The
// handler runs on the GUI thread between events, never inside another handler.
//
// Without a descriptor (a failed or descriptor-less subscription) nothing is watched and the
// handler is never called. GUI thread only; the subscription must outlive the watch.
#include <wx/evtloopsrc.h>

#include <functional>
#include <memory>

#include "platform/devices/device_events.h"

namespace kordal::gui {

class DeviceEventWatch : private wxEventLoopSourceHandler {
 public:
  using Handler = std::function<void(const kordal::device::DeviceEvent&)>;

  DeviceEventWatch(kordal::device::Subscription* subscription, Handler handler);
  ~DeviceEventWatch() override;
  DeviceEventWatch(const DeviceEventWatch&) = delete;
  DeviceEventWatch& operator=(const DeviceEventWatch&) = delete;

  // Whether the descriptor is being watched.
  bool watching() const { return source_ != nullptr; }
  // Hands every pending notification to the handler now, as the event loop does when the
  // descriptor becomes readable.
  void TakePending();

 private:
  void OnReadWaiting() override { TakePending(); }
  void OnWriteWaiting() override {}
  void OnExceptionWaiting() override {}

  kordal::device::Subscription* subscription_;
  Handler handler_;
  std::unique_ptr<wxEventLoopSource> source_;
};

}  // namespace kordal::gui
