#pragma once
// One page of the "Format" dialog without a window: the properties its builder appends, in
// order, each with its internal name (the contract with the read-back and the change
// handling, never translated), its label, kind, value, limits and choice list; and whether
// the builder emptied the page and set the boolean texts to "Yes" and "No". The dialog
// (dialogs/format_plot_dlg.h) maps a page onto its property grid; tests read the page
// without a display.
//
// The page builders here read the plot records and change nothing. Plain functions on the GUI
// thread (they read the live plot list without the diagram's mutex, as building only reads);
// none fails: a missing page or plot leaves the page untouched.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/format_choices.h"

struct PlotData;

namespace kordal::dialogs {

// A font's value is its face name (text) and point size (number); a long string is edited in
// a multi-line editor and shown on one line in the grid.
enum class FormatKind { kCategory, kFloat, kInt, kString, kBool, kEnum, kFont, kLongString };

// The grid's "Step", minimum and maximum attributes of an integer property.
struct FormatLimits {
  long step = 1;
  long minimum = 0;
  long maximum = 0;
};

struct FormatProperty {
  // Internal name; a category's is its label, which the grid takes translated as its name.
  std::string name;
  std::string label;  // untranslated
  bool translated_label = true;
  FormatKind kind = FormatKind::kCategory;
  double number = 0;      // float, integer, boolean (0 or 1) and enumeration values
  std::string text;       // string values
  FormatChoices choices;  // an enumeration's own copy of its list
  std::optional<FormatLimits> limits;
  bool spin_editor = false;
  size_t max_length = 0;    // a string editor refuses characters beyond it; 0 none
  bool identifier = false;  // a string editor takes only letters, digits, "_" and "-"
};

struct FormatPage {
  std::vector<FormatProperty> properties;  // in the order appended
  bool emptied = false;                    // the builder emptied the grid first
  bool yes_no_texts = false;               // the builder set the boolean texts to "Yes" and "No"

  // The property of that internal name; null when there is none.
  const FormatProperty* Find(const std::string& name) const;
  // The categories' internal names in order.
  std::vector<std::string> Categories() const;
  // The internal names of the properties under the category `category`, in order.
  std::vector<std::string> PropertiesOf(const std::string& category) const;
};

// The axis page of axis number n from its representative plot: the categories "X Axis",
// "Y Axis" and "Z Axis" for the axes the plot has. Nothing for a null page or plot.
void BuildAxisPage(FormatPage* page, const PlotData* plot);

// The start of the channel page builder: empties the page and sets the boolean texts.
// Nothing for a null page or plot.
void StartChannelPage(FormatPage* page, const PlotData* plot);
// The start of the diagram page builder: the same for the diagram page. Nothing for null.
void StartDiagramPage(FormatPage* page);

// The "Channel Formula" category of a channel page whose y axis carries a user formula: its
// name, units, description and formula. Nothing for a null page or plot, a plot without a y
// axis, or a y axis whose calculation is missing or of another type.
void AddCustomFunctionProperties(FormatPage* page, const PlotData* plot);

}  // namespace kordal::dialogs
