#pragma once
// The links between the main window's units: each implements one unit's host interface by
// forwarding to the window and its other units, so that no unit includes another's header.
#include "app/status/status_panel_host.h"

class MainFrame;

namespace kordal::app {

class StatusLink : public StatusPanelHost {
 public:
  explicit StatusLink(MainFrame& frame) : frame_(frame) {}
  uint32_t RefreshedWindowCount() const override;
  void SetCurrentCycle(uint32_t cycle) override;

 private:
  MainFrame& frame_;
};

}  // namespace kordal::app
