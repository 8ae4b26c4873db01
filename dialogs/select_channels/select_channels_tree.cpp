// The channel tree of the Select Channels dialog: the items that channel_tree.h lays out for
// the dialog's data sources, appended once while the dialog builds its controls, with the
// item arrays that the dialog's other operations look items up in.
#include <wx/treectrl.h>

#include "dialogs/select_channels/select_channels_dlg.h"

using namespace kordal::dialogs;

void SelectChannelsDlg::PopulateChannelTree() {
  const ChannelTree tree = ChannelTreeFor(data_sources, first_source_only);
  const auto slots = static_cast<size_t>(tree.slot_count);
  source_items.assign(slots, wxTreeItemId());
  for (int group = 0; group < kTreeGroupCount; ++group) GroupItems(group).assign(slots, wxTreeItemId());
  tree_root = channel_tree->AddRoot(tree.root.label, tree.root.values.icon, -1, new TreeItemData(tree.root.values));
  for (const ChannelTreeNode& branch : tree.root.children) {
    AppendTreeBranch(tree_root, branch);
    const wxTreeItemId& item = channel_tree->GetLastChild(tree_root);
    channel_tree->ExpandAllChildren(item);
    if (branch.collapsed) channel_tree->Collapse(item);
  }
  channel_tree->Expand(tree_root);
  channel_tree->ScrollTo(tree_root);
  ShowModeButtons();
}

void SelectChannelsDlg::AppendTreeBranch(const wxTreeItemId& parent, const ChannelTreeNode& node) {
  const wxTreeItemId item =
      channel_tree->AppendItem(parent, node.label, node.values.icon, -1, new TreeItemData(node.values));
  if (node.group >= 0)
    GroupItems(node.group)[static_cast<size_t>(node.slot)] = item;
  else if (node.slot >= 0)
    source_items[static_cast<size_t>(node.slot)] = item;
  for (const ChannelTreeNode& child : node.children) AppendTreeBranch(item, child);
  if (node.sort_children) channel_tree->SortChildren(item);
}

std::vector<wxTreeItemId>& SelectChannelsDlg::GroupItems(int group) {
  switch (static_cast<TreeGroup>(group)) {
    case TreeGroup::kCrankAngle: return crank_angle_groups;
    case TreeGroup::kCycle: return cycle_groups;
    case TreeGroup::kTime: return time_groups;
    case TreeGroup::kUtc: return utc_groups;
    case TreeGroup::kFrequency: return frequency_groups;
    case TreeGroup::kHistogram: return histogram_groups;
    case TreeGroup::kParameters: break;
  }
  return parameter_groups;
}
