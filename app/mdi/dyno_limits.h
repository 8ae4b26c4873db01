#pragma once
// Limit highlighting of the dyno panel's temperature rows. A row's warning is set when its value
// reaches the set level and cleared only once the value has passed back over the clear level,
// so a reading hovering at a limit does not make the row flicker between looks.
//
// Nothing here fails: a row without a valid value (no value yet, or one that is not finite)
// clears both warnings and shows its normal look.
#include <cstdint>
#include <optional>

#include "diagram/plot_list.h"

namespace kordal::app {

// Which of a row's looks applies, numbered as ReadoutStyle::applied_look counts them.
enum class ReadoutLookKind : uint32_t { kHigh = 1, kLow = 2, kNormal = 3 };

// Dyno-bed levels of the "T_DYNO_L_" rows: high set at 300 and cleared at 295 keeping the row's
// own high look; low set at 265 and cleared at 270, black text on a white background.
void ApplyDynoLimitHighlighting(ReadoutStyle& style);

// Moves the enabled warnings of `style` by `value` and returns the look that now applies; the
// high warning wins when both are set.
ReadoutLookKind UpdateReadoutWarnings(ReadoutStyle& style, std::optional<float> value);

}  // namespace kordal::app
