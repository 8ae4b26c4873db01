// The "Format" dialog's tree without a display, drawn on a recording view: which axis nodes a
// diagram gets, channel labels, colours and icons, what a build selects, and relabelling.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "diagram/data_source.h"
#include "diagram/plot_list.h"
#include "dialogs/format/format_tree.h"
#include "tests/plot/layout_fixtures.h"

namespace {

using namespace kordal::dialogs;
using kordal::plot::testing::Diagram;

struct Node {
  TreeNode parent;
  std::string label;
  int image;
  TreeItemInfo item;
  std::optional<bool> grey;
};

class RecordingTree : public FormatTreeView {
 public:
  void DeleteAll() override {
    nodes.clear();
    selected = kNoNode;
    columns_shown = false;
    ++deletes;
  }
  TreeNode AddRoot(const std::string& label, int image, TreeItemInfo item) override {
    return Add(kNoNode, label, image, item);
  }
  TreeNode Append(TreeNode parent, const std::string& label, int image, TreeItemInfo item) override {
    return Add(parent, label, image, item);
  }
  void SetGrey(TreeNode node, bool grey) override { nodes.at(node).grey = grey; }
  void Select(TreeNode node) override { selected = node; }
  void ShowColumns() override { columns_shown = true; }
  void ExpandAll() override { expanded = true; }

  std::vector<std::string> Labels() const {
    std::vector<std::string> labels;
    for (const Node& node : nodes) labels.push_back(node.label);
    return labels;
  }

  std::vector<Node> nodes;
  TreeNode selected = kNoNode;
  bool columns_shown = false;
  bool expanded = false;
  int deletes = 0;

 private:
  TreeNode Add(TreeNode parent, const std::string& label, int image, TreeItemInfo item) {
    nodes.push_back({parent, label, image, item, std::nullopt});
    return static_cast<TreeNode>(nodes.size() - 1);
  }
};

PlotAxis* Channel(const char* name, int32_t axis_index = 0, uint32_t icon = 6) {
  PlotAxis* axis = Diagram::Axis(ABSCISSA_CRANKANGLE, 0, 10, 4, 1);
  axis->name = name;
  axis->axis_index = axis_index;
  axis->icon = icon;
  return axis;
}

FormatProperty Number(const char* name, FormatKind kind, double value) {
  FormatProperty property;
  property.name = name;
  property.kind = kind;
  property.number = value;
  return property;
}

FormatProperty Text(const char* name, const char* text) {
  FormatProperty property;
  property.name = name;
  property.kind = FormatKind::kString;
  property.text = text;
  return property;
}

// Pages 0 to 2 and one channel page per (axis, hidden) pair; axis pages labelled "Left", "Right".
std::vector<FormatPage> Pages(const std::vector<std::pair<int, bool>>& channels) {
  std::vector<FormatPage> pages(3 + channels.size());
  pages[1].properties = {Text("Y_Label", "Left")};
  pages[2].properties = {Text("Y_Label", "Right")};
  for (size_t k = 0; k < channels.size(); ++k)
    pages[3 + k].properties = {Number("Y_Axis", FormatKind::kEnum, channels[k].first),
                               Number("Hidden", FormatKind::kBool, channels[k].second ? 1 : 0)};
  return pages;
}

TEST(FormatTree, ADiagramHasANodeForEachAxisItsChannelsUse) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, bool>> channels;
    std::vector<std::string> labels;
    std::vector<TreeNode> parents;
  };
  const Case cases[] = {
      {"all left", {{0, false}, {0, false}}, {"Diagram 1", "Left", "A*", "B*"}, {kNoNode, 0, 1, 1}},
      {"one right", {{0, false}, {1, false}}, {"Diagram 1", "Left", "Right", "A*", "B*"}, {kNoNode, 0, 0, 1, 2}},
      {"all right", {{1, false}, {1, false}}, {"Diagram 1", "Right", "A*", "B*"}, {kNoNode, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Diagram d;
    d.Add(Channel("A"), nullptr)->status = kPlotStatusNone;
    d.Add(Channel("B"), nullptr)->status = kPlotStatusNone;
    std::vector<FormatPage> models = Pages(c.channels);
    ModelPages pages(models);
    RecordingTree tree;
    const FormatTreeNodes nodes = BuildFormatTree(tree, pages, d.head, true, "Diagram 1");
    EXPECT_EQ(tree.Labels(), c.labels);
    std::vector<TreeNode> parents;
    for (const Node& node : tree.nodes) parents.push_back(node.parent);
    EXPECT_EQ(parents, c.parents);
    EXPECT_EQ(tree.selected, nodes.root);
    EXPECT_TRUE(tree.expanded);
    // Axis nodes: container image, their axis page, kind 1.
    for (TreeNode axis : nodes.axes) {
      if (axis == kNoNode) continue;
      EXPECT_EQ(tree.nodes[axis].image, kContainerImage);
      EXPECT_EQ(tree.nodes[axis].item.kind, kTreeAxis);
      EXPECT_EQ(tree.nodes[axis].item.page, tree.nodes[axis].label == "Left" ? 1u : 2u);
    }
  }
}

TEST(FormatTree, ADiagramWithoutChannelsShowsTheRootAloneSelected) {
  std::vector<FormatPage> models = Pages({});
  ModelPages pages(models);
  RecordingTree tree;
  const FormatTreeNodes nodes = BuildFormatTree(tree, pages, nullptr, true, "Empty");
  ASSERT_EQ(tree.nodes.size(), 1u);
  EXPECT_EQ(tree.nodes[0].label, "Empty");
  EXPECT_EQ(tree.nodes[0].image, kFolderImage);
  EXPECT_EQ(tree.nodes[0].item.page, 0u);
  EXPECT_EQ(tree.nodes[0].item.kind, kTreeRoot);
  EXPECT_EQ(tree.selected, nodes.root);
  EXPECT_EQ(nodes.axes[0], kNoNode);
  EXPECT_EQ(nodes.axes[1], kNoNode);
}

TEST(FormatTree, AChannelLabelNamesItsSourceAndMarksAChannelNotFound) {
  DataSource acquisition;
  acquisition.display_name = "Data Acquisition";
  struct Case {
    bool source;
    int32_t status;
    const char* label;
  };
  const Case cases[] = {
      {true, STATUS_OK, "PRESS1 (Data Acquisition)"},
      {true, kPlotStatusNone, "PRESS1 (Data Acquisition)*"},
      {false, kPlotStatusDelete, "PRESS1"},
      {false, kPlotStatusNone, "PRESS1*"},
  };
  for (const Case& c : cases) {
    Diagram d;
    PlotData* plot = d.Add(Channel("PRESS1"), nullptr);
    plot->status = c.status;
    plot->data_source = c.source ? &acquisition : nullptr;
    EXPECT_EQ(ChannelNodeLabel(*plot), c.label);
    plot->data_source = nullptr;
  }
}

TEST(FormatTree, HiddenChannelsAreGreyInADiagramAndADataListSetsNoColour) {
  Diagram d;
  d.Add(Channel("A", 0, 11), nullptr);
  d.Add(Channel("B", 0, 17), nullptr);
  std::vector<FormatPage> models = Pages({{0, true}, {0, false}});
  ModelPages pages(models);
  RecordingTree tree;
  BuildFormatTree(tree, pages, d.head, true, "D");
  ASSERT_EQ(tree.nodes.size(), 4u);
  EXPECT_EQ(tree.nodes[2].grey, true);
  EXPECT_EQ(tree.nodes[3].grey, false);
  EXPECT_EQ(tree.nodes[2].image, 11);
  EXPECT_EQ(tree.nodes[3].image, 17);
  EXPECT_EQ(tree.nodes[3].item.page, 4u);
  EXPECT_EQ(tree.nodes[3].item.kind, kTreeChannel);
  BuildFormatTree(tree, pages, d.head, false, "List");
  EXPECT_EQ(tree.deletes, 2);
  ASSERT_EQ(tree.nodes.size(), 3u);
  EXPECT_EQ(tree.nodes[1].parent, 0);
  EXPECT_EQ(tree.nodes[2].parent, 0);
  EXPECT_FALSE(tree.nodes[1].grey.has_value());
  EXPECT_FALSE(tree.nodes[2].grey.has_value());
}

TEST(FormatTree, TheFirstMarkedChannelIsSelectedAndADataListWithoutOneShowsTheColumns) {
  struct Case {
    const char* what;
    bool diagram;
    std::vector<uint8_t> marks;
    TreeNode selected;
    bool columns;
  };
  const Case cases[] = {
      {"data list, none marked", false, {0, 0}, kNoNode, true},
      {"data list, second marked", false, {0, 1}, 2, false},
      {"data list, both marked", false, {1, 1}, 1, false},
      {"diagram, second marked", true, {0, 1}, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Diagram d;
    d.Add(Channel("A"), nullptr)->selected = c.marks[0];
    d.Add(Channel("B"), nullptr)->selected = c.marks[1];
    std::vector<FormatPage> models = Pages({{0, false}, {0, false}});
    ModelPages pages(models);
    RecordingTree tree;
    BuildFormatTree(tree, pages, d.head, c.diagram, "X");
    EXPECT_EQ(tree.selected, c.selected);
    EXPECT_EQ(tree.columns_shown, c.columns);
  }
}

TEST(FormatTree, APlotWithoutAYAxisGetsNoNodeAndAPageWithoutYAxisReadsThePlots) {
  Diagram d;
  d.Add(nullptr, Channel("X"));
  d.Add(Channel("R", 1), nullptr);
  std::vector<FormatPage> models(5);
  models[2].properties = {Text("Y_Label", "Right")};
  ModelPages pages(models);
  RecordingTree tree;
  BuildFormatTree(tree, pages, d.head, true, "D");
  EXPECT_EQ(tree.Labels(), (std::vector<std::string>{"D", "Right", "R"}));
}

TEST(FormatTree, OnlyRootAndAxisNodesMayBeRelabelled) {
  EXPECT_TRUE(MayRelabel(std::nullopt));
  EXPECT_TRUE(MayRelabel(TreeItemInfo{0, kTreeRoot}));
  EXPECT_TRUE(MayRelabel(TreeItemInfo{1, kTreeAxis}));
  EXPECT_FALSE(MayRelabel(TreeItemInfo{3, kTreeChannel}));
}

TEST(FormatTree, ARelabelChangesTheDiagramNameOrItsAxisPagesLabelOnly) {
  struct Case {
    const char* what;
    std::optional<TreeItemInfo> item;
    bool cancelled;
    std::string name, left, right;
  };
  const Case cases[] = {
      {"root", TreeItemInfo{0, kTreeRoot}, false, "New", "Left", "Right"},
      {"left axis", TreeItemInfo{1, kTreeAxis}, false, "Old", "New", "Right"},
      {"right axis", TreeItemInfo{2, kTreeAxis}, false, "Old", "Left", "New"},
      {"axis of another page", TreeItemInfo{3, kTreeAxis}, false, "Old", "Left", "Right"},
      {"channel", TreeItemInfo{3, kTreeChannel}, false, "Old", "Left", "Right"},
      {"nothing selected", std::nullopt, false, "Old", "Left", "Right"},
      {"root, cancelled", TreeItemInfo{0, kTreeRoot}, true, "Old", "Left", "Right"},
      {"left axis, cancelled", TreeItemInfo{1, kTreeAxis}, true, "Old", "Left", "Right"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<FormatPage> models = Pages({{0, false}});
    ModelPages pages(models);
    std::string name = "Old";
    EndRelabel(c.item, "New", c.cancelled, pages, name);
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(pages.Text(1, "Y_Label"), c.left);
    EXPECT_EQ(pages.Text(2, "Y_Label"), c.right);
  }
}

}  // namespace
