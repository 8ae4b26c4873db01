#include "dialogs/engine/firing_order_choices.h"

#include <wx/propgrid/property.h>

#include "daq/setup_rules.h"

std::vector<uint32_t> firing_order_rows(uint32_t cylinders) {
  std::vector<uint32_t> rows;
  if (cylinders == 0 || cylinders > kFiringOrderSlots) return rows;
  for (uint32_t row = 0; row < kFiringOrders; ++row)
    if (FiringOrderTable[row].cylinders == cylinders) rows.push_back(row);
  return rows;
}

void fill_firing_order_choices(wxPGChoices* choices, uint32_t cylinders) {
  if (!choices) return;
  for (const uint32_t row : firing_order_rows(cylinders)) {
    const FiringOrder& order = FiringOrderTable[row];
    wxString label = wxString::Format("%u", order.order[0]);
    for (uint32_t slot = 1; slot < cylinders; ++slot) label += wxString::Format("-%u", order.order[slot]);
    choices->Add(label, static_cast<int>(row + 1));
  }
}
