#include "dialogs/firing_order_choices.h"

#include <wx/propgrid/property.h>

#include "daq/setup_rules.h"

void fill_firing_order_choices(wxPGChoices* choices, uint32_t cylinders) {
  if (!choices || cylinders == 0 || cylinders > kFiringOrderSlots) return;
  for (uint32_t row = 0; row < kFiringOrders; ++row) {
    const FiringOrder& order = FiringOrderTable[row];
    if (order.cylinders != cylinders) continue;
    wxString label = wxString::Format("%u", order.order[0]);
    for (uint32_t slot = 1; slot < cylinders; ++slot) label += wxString::Format("-%u", order.order[slot]);
    choices->Add(label, static_cast<int>(row + 1));
  }
}
