#pragma once
// What an edit on a page of the "Format" dialog does at once, before OK or Apply: the X axis
// settings shown on both axis pages, the colour-map limits mirrored with the Z axis limits,
// one point size for the cell fonts of every channel page, the default label of a Y axis that
// receives its first channel with the axis free flags, and what the tree must do. It writes only
// into the pages (never the diagram, the data list or their records). Plain functions on the
// GUI thread; none fails.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "dialogs/format/format_pages.h"

struct PlotAxis;
struct PlotData;

namespace kordal::dialogs {

struct ChangeEffects {
  bool rebuild_tree = false;
  std::optional<bool> grey_selection;  // the selected node's text: light grey, or black
};

// The effects of a new value of property `name` on page `page`; `axis_free` holds one flag per
// axis number, set while no channel page names it.
ChangeEffects ApplyPropertyChange(FormatPages& pages, uint32_t page, const std::string& name, const PlotData* plots,
                                  std::array<uint8_t, 2>& axis_free);

}  // namespace kordal::dialogs
