#pragma once
// What a channel-editor GUI test sets up around the dialog: a fake device monitor in place of
// the kernel's device events and a shown parent frame; both go at TearDown, after the event
// loop has had a moment to destroy the frame.
#include <wx/frame.h>

#include "tests/dialogs/gui/modal_helpers.h"
#include "tests/support/fake_device_monitor.h"

namespace dialogs_test {

class EditorWindow {
 public:
  void Open() {
    kordal::device::SetDeviceMonitor(&monitor_);
    parent_ = new wxFrame(nullptr, wxID_ANY, "KordalRT", wxDefaultPosition, wxSize(800, 600));
    parent_->Show();
  }
  void Close() {
    parent_->Destroy();
    RunLoopUntil([] { return false; }, 40);
    kordal::device::SetDeviceMonitor(nullptr);
  }
  wxFrame* parent() const { return parent_; }
  kordal::testing::FakeDeviceMonitor& monitor() { return monitor_; }

 private:
  kordal::testing::FakeDeviceMonitor monitor_;
  wxFrame* parent_ = nullptr;
};

}  // namespace dialogs_test
