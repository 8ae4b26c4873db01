#include "dialogs/select_channels/calculated_channels.h"

#include <wx/intl.h>

#include "analysis/abscissa.h"

namespace kordal::dialogs {

namespace {

constexpr uint32_t kIconTime = 0;
constexpr uint32_t kIconCrankAngle = 2;
constexpr uint32_t kIconCycle = 3;

wxString CommonHelp() {
  return _("Enter the formula for the channel\n") +
         _("\nMathematical functions: abs, cos, deg2rad, ln, log10, max, min, power, rad2deg, round, sin, sqrt, sum, "
           "tan\n") +
         _("Mathematical operators: +, -, *, /, % (modulus), ^ (exponent)\n") +
         _("Channel values: <channel> <channel>#min, <channel>#max, <channel>#avg, <channel>#sum\n");
}

}  // namespace

std::optional<FormulaPrompt> FormulaPromptFor(uint32_t abscissa) {
  switch (abscissa) {
    case ABSCISSA_CRANKANGLE:
      return FormulaPrompt{_("Channel Formula (Crank Angle Based)"),
                           CommonHelp() + _("Channel functions: Integrate(), Derivate(), ThetaValue()\n") +
                               _("Values: value, dValue, theta, dTheta, cycle"),
                           kIconCrankAngle};
    case ABSCISSA_CYCLE:
      return FormulaPrompt{_("Channel Formula (Cycle Based)"), CommonHelp() + _("Values: value, dValue, cycle"),
                           kIconCycle};
    case ABSCISSA_TIME:
      return FormulaPrompt{_("Channel Formula (Time Based)"), CommonHelp() + _("Values: value, dValue, t, dt"),
                           kIconTime};
    default: return std::nullopt;
  }
}

AvailableChannel CalculatedChannelEntry(const AvailableChannel& entry, const wxString& formula, uint32_t icon) {
  AvailableChannel calculated = entry;
  calculated.name = entry.name + _("_CALC");
  calculated.description = wxString::Format("Custom Calculation: %s", formula);
  calculated.icon = icon;
  return calculated;
}

}  // namespace kordal::dialogs
