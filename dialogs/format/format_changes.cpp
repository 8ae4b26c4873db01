#include "dialogs/format/format_changes.h"

#include <algorithm>

#include "diagram/plot_list.h"
#include "dialogs/format/format_setup.h"

namespace kordal::dialogs {

namespace {

constexpr uint32_t kDiagramPage = 0;
constexpr std::array<uint32_t, 2> kAxisPages{1, 2};
constexpr std::array<const char*, 3> kCellFonts{"Font", "High Font", "Low Font"};

bool OneOf(const std::string& name, std::initializer_list<const char*> names) {
  return std::any_of(names.begin(), names.end(), [&](const char* candidate) { return name == candidate; });
}

// The X axis rows of both axis pages show the same value, whichever page was edited.
void MirrorXProperty(FormatPages& pages, uint32_t page, const std::string& name) {
  if (name == "X_Label") {
    const std::string text = pages.Text(page, name);
    for (uint32_t axis_page : kAxisPages) pages.SetText(axis_page, name, text);
    return;
  }
  const double value = pages.Number(page, name, 0);
  for (uint32_t axis_page : kAxisPages) pages.SetNumber(axis_page, name, value);
}

void ColourMapToZ(FormatPages& pages, uint32_t page, const std::string& name, const char* z_name) {
  const double value = pages.Number(page, name, 0);
  for (uint32_t axis_page : kAxisPages) pages.SetNumber(axis_page, z_name, value);
}

void ZToColourMap(FormatPages& pages, uint32_t page, const std::string& name, const char* map_name) {
  pages.SetNumber(kDiagramPage, map_name, pages.Number(page, name, 0));
}

void SpreadFontSize(FormatPages& pages, uint32_t page, const std::string& name) {
  const std::optional<int> size = pages.FontSize(page, name);
  if (!size) return;
  for (uint32_t channel = kFirstChannelPage; channel < pages.PageCount(); ++channel)
    for (const char* font : kCellFonts)
      if (pages.FontSize(channel, font)) pages.SetFontSize(channel, font, *size);
}

int PageAxis(const FormatPages& pages, uint32_t page, const PlotData& plot) {
  return pages.Number(page, "Y_Axis", plot.y_axis->axis_index) != 0 ? 1 : 0;
}

// The first channel (in plot order) that lands on an axis without channels labels it; then the
// flags say again which axis has no channel.
void AxisChanged(FormatPages& pages, const PlotData* plots, std::array<uint8_t, 2>& axis_free) {
  uint32_t page = kFirstChannelPage;
  for (const PlotData* plot = plots; plot && page < pages.PageCount(); plot = plot->next, ++page) {
    if (!plot->y_axis) continue;
    const int axis = PageAxis(pages, page, *plot);
    if (!axis_free[axis]) continue;
    pages.SetText(kAxisPages[axis], "Y_Label", kordal::diagram::DefaultAxisLabel(*plot->y_axis));
    axis_free[axis] = 0;
  }
  axis_free = {1, 1};
  page = kFirstChannelPage;
  for (const PlotData* plot = plots; plot && page < pages.PageCount(); plot = plot->next, ++page)
    if (plot->y_axis) axis_free[PageAxis(pages, page, *plot)] = 0;
}

}  // namespace

ChangeEffects ApplyPropertyChange(FormatPages& pages, uint32_t page, const std::string& name, const PlotData* plots,
                                  std::array<uint8_t, 2>& axis_free) {
  ChangeEffects effects;
  if (OneOf(name, {"X_Minimum", "X_Maximum", "X_Magnitude", "X_Steps", "X_Logarithmic", "X_Label", "X_AlignTDC"}))
    MirrorXProperty(pages, page, name);
  else if (name == "Colour Map Min")
    ColourMapToZ(pages, page, name, "Z_Minimum");
  else if (name == "Colour Map Max")
    ColourMapToZ(pages, page, name, "Z_Maximum");
  else if (name == "Z_Minimum")
    ZToColourMap(pages, page, name, "Colour Map Min");
  else if (name == "Z_Maximum")
    ZToColourMap(pages, page, name, "Colour Map Max");
  else if (OneOf(name, {"Font", "High Font", "Low Font"}))
    SpreadFontSize(pages, page, name);
  else if (name == "Hidden")
    effects.grey_selection = pages.Number(page, name, 0) != 0;
  else if (name == "Y_Axis") {
    AxisChanged(pages, plots, axis_free);
    effects.rebuild_tree = true;
  }
  return effects;
}

}  // namespace kordal::dialogs
