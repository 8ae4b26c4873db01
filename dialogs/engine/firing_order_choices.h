#pragma once
// The firing orders offered for an engine of a given cylinder count, as property-grid
// choices: label "1-3-4-2", value the table row + 1 (value 0 stays free for a custom order).
// Plain functions, GUI thread.
#include <cstdint>
#include <vector>

class wxPGChoices;

// The firing-order table rows of `cylinders` cylinders, in row order; none for 0 or above 16.
std::vector<uint32_t> firing_order_rows(uint32_t cylinders);

// Appends one choice per firing-order row of `cylinders` cylinders, in row order; nothing
// for a null list or a count of 0 or above 16. Choices already in the list stay.
void fill_firing_order_choices(wxPGChoices* choices, uint32_t cylinders);
