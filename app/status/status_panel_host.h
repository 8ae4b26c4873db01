#pragma once
// What the status panel asks of the window it sits in: the count its information field shows,
// the cycle its controls start on and the reading of a cycle typed into its entry.
#include <cstdint>

namespace kordal::app {

class StatusPanelHost {
 public:
  virtual ~StatusPanelHost() = default;
  // The windows the last display refresh redrew.
  virtual uint32_t RefreshedWindowCount() const = 0;
  // Shows `cycle` in every view and in the cycle controls.
  virtual void SetCurrentCycle(uint32_t cycle) = 0;
  // Reads the cycle typed into the cycle entry, which the focus left without Return, as
  // Return reads it: the views go to it, or a box refuses it; the focus stays where it went.
  virtual void ReadLeftCycle() = 0;
};

}  // namespace kordal::app
