#include "util/gui/device_watch.h"

#include <utility>

namespace kordal::gui {

DeviceEventWatch::DeviceEventWatch(kordal::device::Subscription* subscription, Handler handler)
    : subscription_(subscription), handler_(std::move(handler)) {
  if (subscription_ == nullptr || subscription_->notification_fd() < 0) return;
  source_.reset(wxEventLoopBase::AddSourceForFD(subscription_->notification_fd(), this, wxEVENT_SOURCE_INPUT));
}

DeviceEventWatch::~DeviceEventWatch() = default;

void DeviceEventWatch::TakePending() {
  if (subscription_ == nullptr) return;
  kordal::device::DeviceEvent event;
  while (subscription_->NextEvent(&event))
    if (handler_) handler_(event);
}

}  // namespace kordal::gui
