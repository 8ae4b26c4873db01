#pragma once
// A data list's channel page of the "Format" dialog without a window: the item's cell format
// ("Format": decimals, channel-name label, the normal font and colours) and its two warnings
// ("High Warning", "Low Warning": enabled, font, colours and the set and clear levels). The
// labels repeat from category to category ("Font", "Foreground", "Enabled"); the internal
// names tell the rows apart ("High Font", "Low Fg Colour", "High Enabled").
//
// Plain functions on the GUI thread; they read the item and change nothing. None fails.
#include "dialogs/format/format_page.h"

struct PlotData;
struct ReadoutLook;

namespace kordal::dialogs {

// "Decimal Places" spins within these.
inline constexpr long kDecimalsMinimum = 1;
inline constexpr long kDecimalsMaximum = 10;

// A font row of a look: the shared point size, the modern family, the look's face, style
// and weight.
FormatProperty& AddLookFont(FormatPage& page, std::string name, int32_t point_size, const ReadoutLook& look);

// The three categories of a data list's item, in order.
void AddCellFormatRows(FormatPage& page, const PlotData& item);

}  // namespace kordal::dialogs
