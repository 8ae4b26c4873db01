#include "app/unit_links.h"

#include "app/main_frame.h"

namespace kordal::app {

uint32_t StatusLink::RefreshedWindowCount() const { return frame_.GetRefreshedWindowCount(); }

void StatusLink::SetCurrentCycle(uint32_t cycle) { frame_.SetCurrentCycle(cycle); }

}  // namespace kordal::app
