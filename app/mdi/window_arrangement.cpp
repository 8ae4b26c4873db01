#include "app/mdi/window_arrangement.h"

#include <wx/arrstr.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "util/utilities.h"

namespace kordal::app {

bool IsPlotWindowName(const wxString& name) { return name.StartsWith("frame_") || name.StartsWith("dyno_"); }

bool NaturalTitleLess(const wxString& a, const wxString& b) { return wxCmpNaturalGeneric(a, b) < 0; }

std::vector<std::optional<wxRect>> TileRects(const std::vector<TileWindow>& windows, int32_t current_tab,
                                             const wxSize& client, int orientation) {
  std::vector<std::optional<wxRect>> rects(windows.size());
  auto tiled = [current_tab](const TileWindow& w) { return w.plotWindow && w.tab == current_tab && !w.collapsed; };
  const int n = static_cast<int>(std::count_if(windows.begin(), windows.end(), tiled));
  if (n < 1) return rects;

  std::vector<std::size_t> order(windows.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return NaturalTitleLess(windows[a].title, windows[b].title); });

  const int width = client.GetWidth() - 4;
  const int height = client.GetHeight() - 4;
  const double root = std::sqrt(static_cast<double>(n));
  const int columns =
      std::max(1, static_cast<int>(orientation == kTileVertically ? std::ceil(root) : std::floor(root)));
  const int rows = static_cast<int>(std::ceil(static_cast<double>(n) / columns));
  const int cell_w = width / columns;
  const int cell_h = height / rows;

  int row = 0, column = 0;
  for (std::size_t index : order) {
    if (!tiled(windows[index])) continue;
    const int x = column * cell_w;
    const int y = row * cell_h;
    const int extra_h = row == rows - 1 ? height % rows : 0;
    int extra_w = 0;
    if (++column >= columns) {
      column = 0;
      ++row;
      extra_w = width % columns;
    }
    rects[index] = wxRect(x, y, cell_w + extra_w, cell_h + extra_h);
  }
  return rects;
}

std::vector<MenuItemSpec> DiagramMenuItems(bool windows_present, bool paste_possible) {
  return {
      {1207, "New Diagram", true},
      {1208, "New Dyno Interface", true},
      MenuSeparator(),
      {1203, "&Paste Diagram\tCtrl+V", paste_possible},
      MenuSeparator(),
      {1210, "Close All Diagrams", windows_present},
      MenuSeparator(),
      {5230, "Cascade", windows_present},
      {5231, "Tile Horizontally", windows_present},
      {5232, "Tile Vertically", windows_present},
      {5233, "Arrange Icons", windows_present},
      MenuSeparator(),
      {1400, "Add Page", true},
  };
}

std::vector<ChangeSourcesGroup> ChangeSourcesGroups(std::size_t source_count) {
  std::vector<ChangeSourcesGroup> groups;
  std::size_t pair = 0;
  for (std::size_t a = 0; a < source_count; ++a) {
    ChangeSourcesGroup group;
    group.source = a;
    for (std::size_t b = 0; b < source_count; ++b) {
      if (b == a) continue;
      if (pair < static_cast<std::size_t>(kChangeSourcesItems))
        group.targets.push_back({kChangeSourcesFirstId + static_cast<int>(pair), b});
      ++pair;
    }
    if (!group.targets.empty()) groups.push_back(std::move(group));
  }
  return groups;
}

std::optional<std::pair<std::size_t, std::size_t>> ChangeSourcesPair(std::size_t source_count, long pair_index) {
  if (source_count < 2 || pair_index < 0) return std::nullopt;
  const std::size_t index = static_cast<std::size_t>(pair_index);
  const std::size_t per_source = source_count - 1;
  const std::size_t a = index / per_source;
  if (a >= source_count) return std::nullopt;
  const std::size_t j = index % per_source;
  return std::make_pair(a, j < a ? j : j + 1);
}

const char* ScrambledWatermark() {
  // "KordalRT", scrambled so that the text is not found as such in the program.
  return "\xEC\xBC\xEE\x85\xD9\x9E\xD9\x90";
}

std::string WatermarkText() {
  std::string text = ScrambledWatermark();
  UnscrambleString(text.data());
  return text;
}

wxPoint WatermarkOrigin(const wxSize& area, const wxSize& text) {
  return wxPoint((area.GetWidth() - text.GetWidth()) / 2, area.GetHeight() / 4 - text.GetHeight() / 2);
}

}  // namespace kordal::app
