#pragma once
// One page of the "Format" dialog without a window: the properties its builder appends, in
// order, each with its internal name (the contract with the read-back and the change
// handling, never translated), its label, kind, value, limits and choice list; and whether
// the builder emptied the page and set the boolean texts to "Yes" and "No". The dialog
// (dialogs/format/format_plot_dlg.h) maps a page onto its property grid; tests read the page
// without a display.
//
// The page builders here read the plot records and change nothing. Plain functions on the GUI
// thread (they read the live plot list without the diagram's mutex, as building only reads);
// none fails: a missing page or plot leaves the page untouched.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/format/format_choices.h"
#include "dialogs/shared/typed_fields.h"
#include "util/trace_style.h"

class CustomFunction;
struct PlotAxis;
struct PlotData;

namespace kordal::dialogs {

// A font's value is its face name (text), point size (number), family, style and weight; a
// long string is edited in a multi-line editor and shown on one line in the grid.
enum class FormatKind { kCategory, kFloat, kInt, kString, kBool, kEnum, kFont, kLongString, kColour };

// The widget library's font families, styles and weights as plain numbers.
inline constexpr int32_t kFontFamilyDefault = 70;
inline constexpr int32_t kFontFamilyModern = 75;
inline constexpr int32_t kFontStyleUpright = 90;
inline constexpr int32_t kFontWeightRegular = 400;

// The grid's "Step", minimum and maximum attributes of an integer property; a float property
// takes only the minimum and maximum.
struct FormatLimits {
  double step = 1;
  double minimum = 0;
  double maximum = 0;
};

// The largest end of a scale (an axis's or a colour map's) either way: a span between two ends
// is then a float too, which the axis divides into its steps (an end of 1e308 was once taken
// and every label read "-nan").
inline constexpr double kLargestScaleEnd = 1e38;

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
  Colour colour;            // colour values
  int32_t font_family = kFontFamilyDefault;
  int32_t font_style = kFontStyleUpright;
  int32_t font_weight = kFontWeightRegular;
  bool hidden = false;  // appended, then hidden with its children
  // Appended into this property (by internal name) rather than the category appended last.
  // A child of a property that is not a category is known only by its composite name
  // ("X Axis.Minimum"), so Find does not see it.
  std::string parent;
  bool collapsed = false;  // collapsed once the whole page is appended
  bool edited = false;     // the user edited it in this run of the dialog
};

struct FormatPage {
  std::vector<FormatProperty> properties;  // in the order appended
  bool emptied = false;                    // the builder emptied the grid first
  bool yes_no_texts = false;               // the builder set the boolean texts to "Yes" and "No"

  // The property of that internal name; null when there is none (children of properties
  // that are not categories are found only by FindChild).
  const FormatProperty* Find(const std::string& name) const;
  const FormatProperty* FindChild(const std::string& parent, const std::string& name) const;
  // Whether a property is known only by its composite name.
  bool IsComposite(const FormatProperty& property) const;
  // The top-level categories' internal names in order.
  std::vector<std::string> Categories() const;
  // The internal names of the properties under the category (or property) `parent`, in
  // order, without the nested categories.
  std::vector<std::string> PropertiesOf(const std::string& parent) const;

  // Appends a category (its name is its label) or a property; the property is returned for
  // its further fields.
  void AddCategory(const char* label);
  FormatProperty& Add(std::string name, const char* label, FormatKind kind, double number);
  FormatProperty& AddBool(std::string name, const char* label, bool value);
  FormatProperty& AddText(std::string name, const char* label, std::string text);
  FormatProperty& AddColour(std::string name, const char* label, const Colour& colour);
  FormatProperty& AddChoice(std::string name, const char* label, int32_t value, const FormatChoices& choices);
  // An integer in the spin-control editor with "Step" 1 and the limits given.
  FormatProperty& AddSpin(std::string name, const char* label, int32_t value, long minimum, long maximum);
  // A float from -`largest` to `largest`.
  FormatProperty& AddFloat(std::string name, const char* label, double value, double largest = kLargestFloat);
};

// The user formula of the plot's y axis; null without a plot, a y axis or a formula there.
const CustomFunction* UserFormula(const PlotData* plot);
CustomFunction* UserFormula(PlotData* plot);

// "X_AlignTDC": a crank-angle x axis calculated as the crank angle itself.
bool OffersAlignTDC(const PlotAxis& x);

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
