#include "dialogs/format/format_page.h"

#include "analysis/abscissa.h"
#include "diagram/calculation.h"
#include "diagram/plot_list.h"
#include "realtime/custom_function.h"

namespace kordal::dialogs {

namespace {

constexpr FormatLimits kStepsLimits{1, 1, 100};
constexpr FormatLimits kMagnitudeLimits{1, -100, 100};
constexpr size_t kFormulaNameLength = 63;
constexpr size_t kFormulaUnitsLength = 10;
constexpr size_t kFormulaDescriptionLength = 255;

// The scale rows every axis category holds, named with the axis letter; the Z axis's
// "Magnitude" keeps its label untranslated.
void AddScale(FormatPage& page, const std::string& letter, const PlotAxis& axis) {
  page.AddFloat(letter + "_Minimum", "Minimum", axis.min, kLargestScaleEnd);
  page.AddFloat(letter + "_Maximum", "Maximum", axis.max, kLargestScaleEnd);
  page.Add(letter + "_Steps", "Steps", FormatKind::kInt, axis.steps).limits = kStepsLimits;
  page.Add(letter + "_Label", "Label", FormatKind::kString, 0).text = axis.title;
  FormatProperty& magnitude = page.Add(letter + "_Magnitude", "Magnitude", FormatKind::kInt, axis.magnitude);
  magnitude.limits = kMagnitudeLimits;
  magnitude.translated_label = letter != "Z";
  page.Add(letter + "_Logarithmic", "Logarithmic", FormatKind::kBool, axis.logarithmic ? 1 : 0);
}

void StartPage(FormatPage& page) {
  page.properties.clear();
  page.emptied = true;
  page.yes_no_texts = true;
}

FormatProperty& AddText(FormatPage& page, std::string name, const char* label, FormatKind kind, const std::string& text,
                        size_t max_length) {
  FormatProperty& property = page.Add(std::move(name), label, kind, 0);
  property.text = text;
  property.max_length = max_length;
  return property;
}

}  // namespace

const FormatProperty* FormatPage::Find(const std::string& name) const {
  for (const FormatProperty& property : properties)
    if (property.name == name && !IsComposite(property)) return &property;
  return nullptr;
}

const FormatProperty* FormatPage::FindChild(const std::string& parent, const std::string& name) const {
  for (const FormatProperty& property : properties)
    if (property.parent == parent && property.name == name) return &property;
  return nullptr;
}

bool FormatPage::IsComposite(const FormatProperty& property) const {
  if (property.parent.empty()) return false;
  for (const FormatProperty& other : properties)
    if (&other != &property && other.name == property.parent) return other.kind != FormatKind::kCategory;
  return false;
}

std::vector<std::string> FormatPage::Categories() const {
  std::vector<std::string> names;
  for (const FormatProperty& property : properties)
    if (property.kind == FormatKind::kCategory && property.parent.empty()) names.push_back(property.name);
  return names;
}

void FormatPage::AddCategory(const char* label) {
  FormatProperty category;
  category.name = label;
  category.label = label;
  properties.push_back(std::move(category));
}

FormatProperty& FormatPage::Add(std::string name, const char* label, FormatKind kind, double number) {
  FormatProperty property;
  property.name = std::move(name);
  property.label = label;
  property.kind = kind;
  property.number = number;
  properties.push_back(std::move(property));
  return properties.back();
}

FormatProperty& FormatPage::AddBool(std::string name, const char* label, bool value) {
  return Add(std::move(name), label, FormatKind::kBool, value ? 1 : 0);
}

FormatProperty& FormatPage::AddText(std::string name, const char* label, std::string text) {
  FormatProperty& property = Add(std::move(name), label, FormatKind::kString, 0);
  property.text = std::move(text);
  return property;
}

FormatProperty& FormatPage::AddColour(std::string name, const char* label, const Colour& colour) {
  FormatProperty& property = Add(std::move(name), label, FormatKind::kColour, 0);
  property.colour = colour;
  return property;
}

FormatProperty& FormatPage::AddChoice(std::string name, const char* label, int32_t value,
                                      const FormatChoices& choices) {
  FormatProperty& property = Add(std::move(name), label, FormatKind::kEnum, value);
  property.choices = choices;
  return property;
}

FormatProperty& FormatPage::AddSpin(std::string name, const char* label, int32_t value, long minimum, long maximum) {
  FormatProperty& property = Add(std::move(name), label, FormatKind::kInt, value);
  property.limits = FormatLimits{1, static_cast<double>(minimum), static_cast<double>(maximum)};
  property.spin_editor = true;
  return property;
}

FormatProperty& FormatPage::AddFloat(std::string name, const char* label, double value, double largest) {
  FormatProperty& property = Add(std::move(name), label, FormatKind::kFloat, value);
  property.limits = FormatLimits{0, -largest, largest};
  return property;
}

std::vector<std::string> FormatPage::PropertiesOf(const std::string& parent) const {
  std::vector<std::string> names;
  bool inside = false;  // within the top-level section of `parent`
  for (const FormatProperty& property : properties) {
    if (property.kind == FormatKind::kCategory) {
      if (property.parent.empty()) inside = property.name == parent;
    } else if (property.parent.empty() ? inside : property.parent == parent) {
      names.push_back(property.name);
    }
  }
  return names;
}

const CustomFunction* UserFormula(const PlotData* plot) {
  if (!plot || !plot->y_axis) return nullptr;
  const KordalRTCalculation* calculation = plot->y_axis->calculation.get();
  if (!calculation || calculation->GetTypeName() != CustomFunction::kTypeName) return nullptr;
  return static_cast<const CustomFunction*>(calculation);
}

CustomFunction* UserFormula(PlotData* plot) {
  return const_cast<CustomFunction*>(UserFormula(static_cast<const PlotData*>(plot)));
}

bool OffersAlignTDC(const PlotAxis& x) {
  return x.abscissa_kind == ABSCISSA_CRANKANGLE && x.analysis_type == CALC_CRANKANGLE;
}

void BuildAxisPage(FormatPage* page, const PlotData* plot) {
  if (!page || !plot) return;
  if (const PlotAxis* x = plot->x_axis) {
    page->AddCategory("X Axis");
    AddScale(*page, "X", *x);
    if (OffersAlignTDC(*x)) page->Add("X_AlignTDC", "Align TDC", FormatKind::kBool, x->align_tdc ? 1 : 0);
  }
  if (const PlotAxis* y = plot->y_axis) {
    page->AddCategory("Y Axis");
    AddScale(*page, "Y", *y);
    page->Add("Y_Autoscale", "Autoscale", FormatKind::kEnum, y->autoscale).choices = AutoscaleModes();
  }
  if (const PlotAxis* z = plot->z_axis) {
    page->AddCategory("Z Axis");
    AddScale(*page, "Z", *z);
  }
}

void StartChannelPage(FormatPage* page, const PlotData* plot) {
  if (page && plot) StartPage(*page);
}

void StartDiagramPage(FormatPage* page) {
  if (page) StartPage(*page);
}

void AddCustomFunctionProperties(FormatPage* page, const PlotData* plot) {
  const CustomFunction* formula = UserFormula(plot);
  if (!page || !formula || !formula->settings) return;
  const CustomFunctionSettings& settings = formula->Settings();
  page->AddCategory("Channel Formula");
  AddText(*page, "Custom Channel Name", "Name", FormatKind::kString, settings.name, kFormulaNameLength).identifier =
      true;
  AddText(*page, "Custom Units", "Units", FormatKind::kString, settings.units, kFormulaUnitsLength);
  AddText(*page, "Custom Description", "Description", FormatKind::kString, settings.description,
          kFormulaDescriptionLength);
  AddText(*page, "Custom Formula", "Formula", FormatKind::kLongString, settings.formula, 0);
}

}  // namespace kordal::dialogs
