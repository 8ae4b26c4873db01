#pragma once
// The "Format" dialog's tree without a window: a diagram's root, one node per Y axis that
// carries channels and the channels under their axis, or a data list's root with its channels;
// node labels, icons and colours; which node a build selects; and what relabelling a node does.
// The dialog draws the tree through FormatTreeView on its tree control; tests record it. Plain
// functions on the GUI thread; none fails.
#include <array>
#include <optional>
#include <string>

#include "dialogs/format/format_pages.h"
#include "dialogs/format/format_setup.h"

struct PlotData;

namespace kordal::dialogs {

using TreeNode = int;
inline constexpr TreeNode kNoNode = -1;
inline constexpr int kFolderImage = 4;     // "ICON_DIRECTORY_XPM"
inline constexpr int kContainerImage = 8;  // "ICON_CONTAINER_XPM"

class FormatTreeView {
 public:
  virtual ~FormatTreeView() = default;
  virtual void DeleteAll() = 0;
  // A node with that label, image and item data (under `parent`, or the root).
  virtual TreeNode AddRoot(const std::string& label, int image, TreeItemInfo item) = 0;
  virtual TreeNode Append(TreeNode parent, const std::string& label, int image, TreeItemInfo item) = 0;
  // Light grey text, or black.
  virtual void SetGrey(TreeNode node, bool grey) = 0;
  // Selects the node (the dialog then shows its page).
  virtual void Select(TreeNode node) = 0;
  // Shows the data list's "Columns" list with its arrow buttons.
  virtual void ShowColumns() = 0;
  virtual void ExpandAll() = 0;
};

struct FormatTreeNodes {
  TreeNode root = kNoNode;
  std::array<TreeNode, 2> axes{kNoNode, kNoNode};  // axis numbers 0 and 1
};

// A channel node's label: the y axis's channel name, " (" the data source's display name ")"
// when the plot has a source, "*" when its status is none (0).
std::string ChannelNodeLabel(const PlotData& plot);

// Rebuilds the whole tree from the pages and the plot list. A channel page without "Y_Axis"
// reads the plot's own y axis number.
FormatTreeNodes BuildFormatTree(FormatTreeView& view, const FormatPages& pages, const PlotData* plots,
                                bool diagram_mode, const std::string& diagram_name);

// Whether a relabel of the selected node may begin: not on a channel node.
bool MayRelabel(std::optional<TreeItemInfo> selected);
// The end of a relabel of the selected node: the root's label becomes the diagram name, an
// axis node's goes into "Y_Label" of its page (1 or 2). A cancelled edit changes nothing.
void EndRelabel(std::optional<TreeItemInfo> selected, const std::string& label, bool cancelled, FormatPages& pages,
                std::string& diagram_name);

}  // namespace kordal::dialogs
