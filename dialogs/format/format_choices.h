#pragma once
// The choice lists of the "Format" dialog's pages without a window: for each list the labels
// in the order its drop-down shows them, the code each label stands for and whether the label
// is translated. A choice property shows the label of the entry whose code equals the stored
// field and gives back that entry's code; a stored code that no entry holds shows no label and
// is given back unchanged unless the user picks an entry.
//
// The lists are constant (they never depend on the plot or the data), so each is one table.
// Plain functions, any thread; none fails.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kordal::dialogs {

struct FormatChoice {
  std::string label;  // shown, UTF-8, untranslated here
  int32_t value;      // the code stored in the field
  bool translated = true;
};
using FormatChoices = std::vector<FormatChoice>;

const FormatChoices& LineStyles();
const FormatChoices& MarkerTypes();   // marker shapes; "Density" (6) last
const FormatChoices& MarkerStyles();  // marker fills
const FormatChoices& AbscissaKinds();
const FormatChoices& DataSourceKinds();
const FormatChoices& CalculationKinds();
const FormatChoices& SigmaBands();
const FormatChoices& MisfireFilters();
const FormatChoices& SlowBurnFilters();
const FormatChoices& KnockFilters();
const FormatChoices& MegaKnockFilters();
const FormatChoices& DeactivatedFilters();
const FormatChoices& AxisSides();
const FormatChoices& SortOrders();
const FormatChoices& ColourModes();
const FormatChoices& PlotStatuses();
const FormatChoices& Icons();
const FormatChoices& AutoscaleModes();
const FormatChoices& MeanLineModes();
const FormatChoices& SortStates();
const FormatChoices& LegendLabels();
const FormatChoices& ColourMaps();  // "None", then the colour-map menu's maps in its order
const FormatChoices& WaterfallTypes();
const FormatChoices& CursorCycleModes();

struct NamedChoices {
  const char* name;
  const FormatChoices* choices;
};
// The twenty lists a channel page makes, in the order it makes them.
std::span<const NamedChoices> ChannelPageChoices();
// The six lists the diagram page makes, in the order it makes them.
std::span<const NamedChoices> DiagramPageChoices();

// The label of the entry holding `value`; null when no entry holds it.
const FormatChoice* FindChoice(const FormatChoices& choices, int32_t value);

}  // namespace kordal::dialogs
