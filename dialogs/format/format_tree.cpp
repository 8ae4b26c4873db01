#include "dialogs/format/format_tree.h"

#include "diagram/data_source.h"
#include "diagram/plot_list.h"

namespace kordal::dialogs {

namespace {

// The axis number a channel page names; without the property, the plot's own. A plot without
// a y axis has no channel on either axis.
int ChannelAxis(const FormatPages& pages, uint32_t page, const PlotData& plot) {
  const double fallback = plot.y_axis ? plot.y_axis->axis_index : 0;
  return pages.Number(page, "Y_Axis", fallback) != 0 ? 1 : 0;
}

std::array<bool, 2> AxesInUse(const FormatPages& pages, const PlotData* plots) {
  std::array<bool, 2> used{false, false};
  uint32_t page = kFirstChannelPage;
  for (const PlotData* plot = plots; plot; plot = plot->next, ++page)
    if (plot->y_axis && page < pages.PageCount()) used[ChannelAxis(pages, page, *plot)] = true;
  return used;
}

void AddAxisNodes(FormatTreeView& view, const FormatPages& pages, const PlotData* plots, FormatTreeNodes& nodes) {
  const std::array<bool, 2> used = AxesInUse(pages, plots);
  for (uint32_t axis = 0; axis < 2; ++axis) {
    if (!used[axis]) continue;
    const uint32_t page = axis + 1;
    nodes.axes[axis] = view.Append(nodes.root, pages.Text(page, "Y_Label"), kContainerImage, {page, kTreeAxis});
  }
}

// Appends the channel nodes; the node of the first marked plot, or none.
TreeNode AddChannelNodes(FormatTreeView& view, const FormatPages& pages, const PlotData* plots, bool diagram_mode,
                         const FormatTreeNodes& nodes) {
  TreeNode selected = kNoNode;
  uint32_t page = kFirstChannelPage;
  for (const PlotData* plot = plots; plot; plot = plot->next, ++page) {
    if (!plot->y_axis) continue;
    const TreeNode parent = diagram_mode ? nodes.axes[ChannelAxis(pages, page, *plot)] : nodes.root;
    const TreeNode node =
        view.Append(parent, ChannelNodeLabel(*plot), static_cast<int>(plot->y_axis->icon), {page, kTreeChannel});
    if (diagram_mode) view.SetGrey(node, pages.Number(page, "Hidden", 0) != 0);
    if (selected == kNoNode && plot->selected) {
      view.Select(node);
      selected = node;
    }
  }
  return selected;
}

}  // namespace

std::string ChannelNodeLabel(const PlotData& plot) {
  std::string label = plot.y_axis ? plot.y_axis->name : std::string();
  if (plot.data_source) label += " (" + plot.data_source->display_name + ")";
  if (plot.status == kPlotStatusNone) label += "*";
  return label;
}

FormatTreeNodes BuildFormatTree(FormatTreeView& view, const FormatPages& pages, const PlotData* plots,
                                bool diagram_mode, const std::string& diagram_name) {
  view.DeleteAll();
  FormatTreeNodes nodes;
  nodes.root = view.AddRoot(diagram_name, kFolderImage, {0, kTreeRoot});
  if (diagram_mode) AddAxisNodes(view, pages, plots, nodes);
  if (AddChannelNodes(view, pages, plots, diagram_mode, nodes) == kNoNode) {
    if (diagram_mode)
      view.Select(nodes.root);
    else
      view.ShowColumns();
  }
  view.ExpandAll();
  return nodes;
}

bool MayRelabel(std::optional<TreeItemInfo> selected) { return !selected || selected->kind != kTreeChannel; }

void EndRelabel(std::optional<TreeItemInfo> selected, const std::string& label, bool cancelled, FormatPages& pages,
                std::string& diagram_name) {
  if (!selected || cancelled) return;
  if (selected->kind == kTreeRoot)
    diagram_name = label;
  else if (selected->kind == kTreeAxis && (selected->page == 1 || selected->page == 2))
    pages.SetText(selected->page, "Y_Label", label);
}

}  // namespace kordal::dialogs
