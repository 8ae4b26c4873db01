#pragma once
// Calculated channels of the Select Channels dialog without its window: the formula prompt
// that fits an available entry's abscissa, and the entry a calculated channel over it is
// appended as (AppendPlotFor with the formula, available_channels.h). The formula language
// and its compilation are realtime/custom_function.h's; here the text is only collected.
//
// Plain functions; the texts go through the translation catalogue piece by piece. GUI
// thread, no failure paths.
#include <wx/string.h>

#include <cstdint>
#include <optional>

#include "dialogs/select_channels/select_channels_model.h"

namespace kordal::dialogs {

// The text-entry dialog for a formula: its caption, its message (the common help block and
// the lines of the abscissa) and the icon of the channel's row and axis.
struct FormulaPrompt {
  wxString caption;
  wxString message;
  uint32_t icon = 0;
};

// The prompt for an entry of abscissa kind `abscissa`: crank angle, cycle or time; none for
// any other kind, which takes no formula.
std::optional<FormulaPrompt> FormulaPromptFor(uint32_t abscissa);

// The text a formula dialog opens with.
inline constexpr const char* kInitialFormula = "value";

// The entry that stands for a calculated channel of `entry`: named after it with "_CALC",
// described "Custom Calculation: <formula>", in its units, shown with `icon`.
AvailableChannel CalculatedChannelEntry(const AvailableChannel& entry, const wxString& formula, uint32_t icon);

}  // namespace kordal::dialogs
