#pragma once
// What the status panel asks of the window it sits in: the count its information field shows
// and the cycle its controls start on.
#include <cstdint>

namespace kordal::app {

class StatusPanelHost {
 public:
  virtual ~StatusPanelHost() = default;
  // The windows the last display refresh redrew.
  virtual uint32_t RefreshedWindowCount() const = 0;
  // Shows `cycle` in every view and in the cycle controls.
  virtual void SetCurrentCycle(uint32_t cycle) = 0;
};

}  // namespace kordal::app
