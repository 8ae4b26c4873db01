#include "dialogs/format_page.h"

#include "analysis/abscissa.h"
#include "diagram/plot_list.h"

namespace kordal::dialogs {

namespace {

constexpr FormatLimits kStepsLimits{1, 1, 100};
constexpr FormatLimits kMagnitudeLimits{1, -100, 100};

void AddCategory(FormatPage& page, const char* label) {
  FormatProperty category;
  category.name = label;
  category.label = label;
  page.properties.push_back(std::move(category));
}

FormatProperty& Add(FormatPage& page, std::string name, const char* label, FormatKind kind, double number) {
  FormatProperty property;
  property.name = std::move(name);
  property.label = label;
  property.kind = kind;
  property.number = number;
  page.properties.push_back(std::move(property));
  return page.properties.back();
}

// The scale rows every axis category holds, named with the axis letter; the Z axis's
// "Magnitude" keeps its label untranslated.
void AddScale(FormatPage& page, const std::string& letter, const PlotAxis& axis) {
  Add(page, letter + "_Minimum", "Minimum", FormatKind::kFloat, axis.min);
  Add(page, letter + "_Maximum", "Maximum", FormatKind::kFloat, axis.max);
  Add(page, letter + "_Steps", "Steps", FormatKind::kInt, axis.steps).limits = kStepsLimits;
  Add(page, letter + "_Label", "Label", FormatKind::kString, 0).text = axis.title;
  FormatProperty& magnitude = Add(page, letter + "_Magnitude", "Magnitude", FormatKind::kInt, axis.magnitude);
  magnitude.limits = kMagnitudeLimits;
  magnitude.translated_label = letter != "Z";
  Add(page, letter + "_Logarithmic", "Logarithmic", FormatKind::kBool, axis.logarithmic ? 1 : 0);
}

// "Align TDC" belongs to a crank-angle x axis calculated as the crank angle itself.
bool OffersAlignTDC(const PlotAxis& x) {
  return x.abscissa_kind == ABSCISSA_CRANKANGLE && x.analysis_type == CALC_CRANKANGLE;
}

void StartPage(FormatPage& page) {
  page.properties.clear();
  page.emptied = true;
  page.yes_no_texts = true;
}

}  // namespace

const FormatProperty* FormatPage::Find(const std::string& name) const {
  for (const FormatProperty& property : properties)
    if (property.name == name) return &property;
  return nullptr;
}

std::vector<std::string> FormatPage::Categories() const {
  std::vector<std::string> names;
  for (const FormatProperty& property : properties)
    if (property.kind == FormatKind::kCategory) names.push_back(property.name);
  return names;
}

std::vector<std::string> FormatPage::PropertiesOf(const std::string& category) const {
  std::vector<std::string> names;
  bool inside = false;
  for (const FormatProperty& property : properties) {
    if (property.kind == FormatKind::kCategory)
      inside = property.name == category;
    else if (inside)
      names.push_back(property.name);
  }
  return names;
}

void BuildAxisPage(FormatPage* page, const PlotData* plot) {
  if (!page || !plot) return;
  if (const PlotAxis* x = plot->x_axis) {
    AddCategory(*page, "X Axis");
    AddScale(*page, "X", *x);
    if (OffersAlignTDC(*x)) Add(*page, "X_AlignTDC", "Align TDC", FormatKind::kBool, x->align_tdc ? 1 : 0);
  }
  if (const PlotAxis* y = plot->y_axis) {
    AddCategory(*page, "Y Axis");
    AddScale(*page, "Y", *y);
    Add(*page, "Y_Autoscale", "Autoscale", FormatKind::kEnum, y->autoscale).choices = AutoscaleModes();
  }
  if (const PlotAxis* z = plot->z_axis) {
    AddCategory(*page, "Z Axis");
    AddScale(*page, "Z", *z);
  }
}

void StartChannelPage(FormatPage* page, const PlotData* plot) {
  if (page && plot) StartPage(*page);
}

void StartDiagramPage(FormatPage* page) {
  if (page) StartPage(*page);
}

}  // namespace kordal::dialogs
