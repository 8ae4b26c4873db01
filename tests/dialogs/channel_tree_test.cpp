// The channel tree's items without a window: which sources, groups and channels it shows,
// what each item's data carries, where the ATI VISION signals go, the slots of the item
// arrays and which branches stay closed.
#include "dialogs/shared/channel_tree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/dialogs/source_fixture.h"
#include "tests/support/log_capture.h"

namespace {

using namespace kordal::dialogs;
using select_channels_test::SourceList;

constexpr int kParameters = static_cast<int>(TreeGroup::kParameters);

// One line per item, indented by depth: label, then channel/kind/icon.
void Outline(const ChannelTreeNode& node, int depth, std::vector<std::string>& lines) {
  lines.push_back(std::string(static_cast<size_t>(depth) * 2, ' ') + node.label.utf8_string() + " " +
                  std::to_string(node.values.channel) + "/" + std::to_string(node.values.kind) + "/" +
                  std::to_string(node.values.icon));
  for (const ChannelTreeNode& child : node.children) Outline(child, depth + 1, lines);
}
std::vector<std::string> Outline(const ChannelTree& tree) {
  std::vector<std::string> lines;
  Outline(tree.root, 0, lines);
  return lines;
}

class ChannelTreeTest : public ::testing::Test {
 protected:
  LogCapture log_;  // Add_Channel reports each channel it adds
  SourceList sources_;
};

TEST_F(ChannelTreeTest, NoSourceIsTheRootAlone) {
  const ChannelTree tree = ChannelTreeFor(nullptr, false);
  EXPECT_EQ(Outline(tree), (std::vector<std::string>{"Data -1/-1/4"}));
  EXPECT_EQ(tree.root.values.data_source, nullptr);
  EXPECT_EQ(tree.slot_count, 0);
}

TEST_F(ChannelTreeTest, AClosedFileOffersItsParametersOnly) {
  DataSource* closed = sources_.Add("engine.ifl", kSourceFormatIFile, {{"CYL1", ABSCISSA_CRANKANGLE}}, false);
  const ChannelTree tree = ChannelTreeFor(sources_.head(), false);
  EXPECT_EQ(Outline(tree),
            (std::vector<std::string>{"Data -1/-1/4", "  engine.ifl -1/0/21", "    PAR - Parameters 0/4/1"}));
  const ChannelTreeNode& source = tree.root.children[0];
  EXPECT_EQ(source.values.data_source, closed);
  EXPECT_EQ(source.slot, 0);
  EXPECT_EQ(source.group, -1);
  EXPECT_EQ(source.children[0].values.data_source, closed);
  EXPECT_EQ(source.children[0].slot, 0);
  EXPECT_EQ(source.children[0].group, kParameters);
  EXPECT_EQ(tree.slot_count, 1);
}

TEST_F(ChannelTreeTest, GroupsByAbscissaInTheirOrderWithLoadedChannelsOnly) {
  // Channels given out of group order; unloaded ones and the abscissas 0, 4, 5 and 8 stay out.
  DataSource* file = sources_.Add("run.ifl", kSourceFormatIFile,
                                  {{"HIST1", ABSCISSA_HISTOGRAM},
                                   {"SPEED", ABSCISSA_TIME, CHANNEL_ENG_SPEED},
                                   {"IMEP", ABSCISSA_CYCLE, CHANNEL_RESULTS},
                                   {"CYL2", ABSCISSA_CRANKANGLE, CHANNEL_CYLPR},
                                   {"CYL1", ABSCISSA_CRANKANGLE, CHANNEL_CYLPR},
                                   {"OFF", ABSCISSA_CRANKANGLE, CHANNEL_CYLPR, 0},
                                   {"LOADED2", ABSCISSA_CYCLE, CHANNEL_RESULTS, 2},
                                   {"UNKNOWN", ABSCISSA_UNKNOWN},
                                   {"HERTZ", ABSCISSA_HERTZ},
                                   {"TOOTH", ABSCISSA_TOOTH},
                                   {"EVENT", ABSCISSA_EVENT},
                                   {"GPS", ABSCISSA_ASYNC_UTC},
                                   {"SPECTRUM", ABSCISSA_FREQUENCY},
                                   {"CANRPM", ABSCISSA_CYCLE, CHANNEL_CAN}});
  const ChannelTree tree = ChannelTreeFor(sources_.head(), false);
  EXPECT_EQ(Outline(tree),
            (std::vector<std::string>{
                "Data -1/-1/4", "  run.ifl -1/0/21", "    CA - Crank Angle Based 0/3/2", "      CYL2 3/-1/5",
                "      CYL1 4/-1/5", "    CY - Cycle Based 0/2/3", "      IMEP 2/-1/3", "      CANRPM 13/-1/17",
                "    TM - Time Based 0/1/0", "      SPEED 1/-1/0", "    UTC - Async Data 0/3/18", "      GPS 11/-1/18",
                "    FRQ - Frequency 0/5/11", "      SPECTRUM 12/-1/11", "    HIST - Histogram 0/6/19",
                "      HIST1 0/-1/19", "    PAR - Parameters 0/4/1"}));
  const ChannelTreeNode& source = tree.root.children[0];
  const TreeGroup order[] = {TreeGroup::kCrankAngle, TreeGroup::kCycle,     TreeGroup::kTime,      TreeGroup::kUtc,
                             TreeGroup::kFrequency,  TreeGroup::kHistogram, TreeGroup::kParameters};
  ASSERT_EQ(source.children.size(), std::size(order));
  for (size_t i = 0; i < std::size(order); ++i) {
    const ChannelTreeNode& group = source.children[i];
    EXPECT_EQ(group.group, static_cast<int>(order[i])) << i;
    EXPECT_EQ(group.slot, 0);
    EXPECT_EQ(group.values.data_source, file);
    // Channel groups are sorted once filled; the parameters group has nothing to sort.
    EXPECT_EQ(group.sort_children, order[i] != TreeGroup::kParameters) << i;
    for (const ChannelTreeNode& channel : group.children) {
      EXPECT_EQ(channel.values.data_source, file);
      EXPECT_EQ(channel.slot, -1);
      EXPECT_EQ(channel.group, -1);
      EXPECT_TRUE(channel.children.empty());
    }
  }
}

TEST_F(ChannelTreeTest, OnlyTheGroupsThatHoldChannels) {
  sources_.Add("hist.ifl", kSourceFormatIFile, {{"H", ABSCISSA_HISTOGRAM}});
  sources_.Add("freq.ifl", kSourceFormatIFile, {{"F", ABSCISSA_FREQUENCY}});
  const ChannelTree tree = ChannelTreeFor(sources_.head(), false);
  EXPECT_EQ(Outline(tree),
            (std::vector<std::string>{"Data -1/-1/4", "  hist.ifl -1/0/21", "    HIST - Histogram 0/6/19",
                                      "      H 0/-1/19", "    PAR - Parameters 0/4/1", "  freq.ifl -1/0/21",
                                      "    FRQ - Frequency 0/5/11", "      F 0/-1/11", "    PAR - Parameters 0/4/1"}));
}

TEST_F(ChannelTreeTest, FirstSourceOnly) {
  sources_.Add("Data Acquisition", kSourceFormatAcquisition, {{"CYL1", ABSCISSA_CRANKANGLE}});
  sources_.Add("a.ifl", kSourceFormatIFile, {{"CYL1", ABSCISSA_CRANKANGLE}});
  sources_.Add("b.ifl", kSourceFormatIFile, {{"CYL1", ABSCISSA_CRANKANGLE}});
  const ChannelTree tree = ChannelTreeFor(sources_.head(), true);
  ASSERT_EQ(tree.root.children.size(), 1u);
  EXPECT_EQ(tree.root.children[0].values.data_source, sources_.head());
  // One source shown: its branch stays open.
  EXPECT_FALSE(tree.root.children[0].collapsed);
  EXPECT_EQ(tree.slot_count, 1);
}

TEST_F(ChannelTreeTest, VisionSignalsOfTheAcquisitionGetABranchOfTheirOwn) {
  DataSource* acquisition = sources_.Add("Data Acquisition", kSourceFormatAcquisition,
                                         {{"CYL1", ABSCISSA_CRANKANGLE, CHANNEL_CYLPR},
                                          {"VIRT", ABSCISSA_CYCLE, CHANNEL_VIRTUAL},
                                          {"SCAL", ABSCISSA_CYCLE, CHANNEL_SCALAR},
                                          {"STATE", ABSCISSA_CYCLE, CHANNEL_STATEVAR},
                                          {"GONE", ABSCISSA_CYCLE, CHANNEL_SCALAR, 0},
                                          // VISION types on other abscissas are ordinary channels
                                          {"SCALTIME", ABSCISSA_TIME, CHANNEL_SCALAR}});
  // A file's VISION signals are not offered at all.
  sources_.Add("vision.ifl", kSourceFormatIFile,
               {{"SCAL", ABSCISSA_CYCLE, CHANNEL_SCALAR}, {"CYL1", ABSCISSA_CRANKANGLE, CHANNEL_CYLPR}});
  const ChannelTree tree = ChannelTreeFor(sources_.head(), false);
  EXPECT_EQ(Outline(tree), (std::vector<std::string>{
                               "Data -1/-1/4", "  Data Acquisition -1/0/10", "    CA - Crank Angle Based 0/3/2",
                               "      CYL1 0/-1/5", "    TM - Time Based 0/1/0", "      SCALTIME 5/-1/0",
                               "    PAR - Parameters 0/4/1", "  ATI VISION -2/0/12", "    VIRT 1/-4/15",
                               "    SCAL 2/-2/13", "    STATE 3/-3/14", "  vision.ifl -1/0/21",
                               "    CA - Crank Angle Based 0/3/2", "      CYL1 1/-1/5", "    PAR - Parameters 0/4/1"}));
  const ChannelTreeNode& vision = tree.root.children[1];
  EXPECT_EQ(vision.values.data_source, acquisition);
  EXPECT_EQ(vision.slot, 1);
  EXPECT_EQ(vision.group, -1);
  EXPECT_TRUE(vision.sort_children);
  for (const ChannelTreeNode& signal : vision.children) EXPECT_EQ(signal.values.data_source, acquisition);
  // The file after the acquisition takes the slot after the VISION group's.
  EXPECT_EQ(tree.root.children[2].slot, 2);
  EXPECT_EQ(tree.root.children[2].children[0].slot, 2);
  EXPECT_EQ(tree.slot_count, 3);
}

TEST_F(ChannelTreeTest, CycleGroupBesideVisionSignalsWhenOtherCycleChannelsAreLoaded) {
  sources_.Add("Data Acquisition", kSourceFormatAcquisition,
               {{"SCAL", ABSCISSA_CYCLE, CHANNEL_SCALAR}, {"IMEP", ABSCISSA_CYCLE, CHANNEL_RESULTS}});
  const ChannelTree tree = ChannelTreeFor(sources_.head(), false);
  EXPECT_EQ(Outline(tree),
            (std::vector<std::string>{"Data -1/-1/4", "  Data Acquisition -1/0/10", "    CY - Cycle Based 0/2/3",
                                      "      IMEP 1/-1/3", "    PAR - Parameters 0/4/1", "  ATI VISION -2/0/12",
                                      "    SCAL 0/-2/13"}));
}

// Two acquisition sources with VISION signals need a slot each for their VISION groups: every
// source and every VISION group has its own slot, in tree order.
TEST_F(ChannelTreeTest, EverySourceAndEveryVisionGroupHasASlot) {
  const std::vector<select_channels_test::ChannelShape> live = {{"CYL1", ABSCISSA_CRANKANGLE, CHANNEL_CYLPR},
                                                               {"SCAL", ABSCISSA_CYCLE, CHANNEL_SCALAR}};
  sources_.Add("Data Acquisition", kSourceFormatAcquisition, live);
  sources_.Add("Capture", kSourceFormatAcquisition, live);
  sources_.Add("closed.ifl", kSourceFormatIFile, {}, false);
  const ChannelTree tree = ChannelTreeFor(sources_.head(), false);
  ASSERT_EQ(tree.root.children.size(), 5u);
  EXPECT_EQ(tree.slot_count, 5);
  const char* labels[] = {"Data Acquisition", "ATI VISION", "Capture", "ATI VISION", "closed.ifl"};
  for (int slot = 0; slot < 5; ++slot) {
    const ChannelTreeNode& branch = tree.root.children[static_cast<size_t>(slot)];
    EXPECT_EQ(branch.label, labels[slot]);
    EXPECT_EQ(branch.slot, slot);
    for (const ChannelTreeNode& group : branch.children) {
      if (group.group >= 0) {
        EXPECT_EQ(group.slot, slot) << labels[slot];
      }
    }
  }
  EXPECT_EQ(tree.root.children[3].values.data_source, sources_.at(1));
}

TEST_F(ChannelTreeTest, ThreeSourcesOrMoreCollapseEveryBranch) {
  const std::vector<select_channels_test::ChannelShape> live = {{"SCAL", ABSCISSA_CYCLE, CHANNEL_SCALAR}};
  for (int count = 1; count <= 4; ++count) {
    SourceList sources;
    sources.Add("Data Acquisition", kSourceFormatAcquisition, live);
    for (int n = 1; n < count; ++n) sources.Add("file" + std::to_string(n), kSourceFormatIFile, {});
    const ChannelTree tree = ChannelTreeFor(sources.head(), false);
    ASSERT_EQ(tree.root.children.size(), static_cast<size_t>(count + 1));
    for (const ChannelTreeNode& branch : tree.root.children)
      EXPECT_EQ(branch.collapsed, count >= 3) << count << " sources, " << branch.label;
    // Only the first source is counted with first_source_only.
    for (const ChannelTreeNode& branch : ChannelTreeFor(sources.head(), true).root.children)
      EXPECT_FALSE(branch.collapsed);
  }
}

TEST(ChannelTreeIcons, SourceIconByFormat) {
  const std::pair<int32_t, int32_t> cases[] = {{1, 21}, {5, 22}, {11, 10}, {16, 20}, {17, 20},
                                               {0, 5},  {2, 5},  {12, 5},  {-1, 5}};
  for (const auto& [format, icon] : cases) EXPECT_EQ(SourceIcon(format), icon) << format;
}

TEST(ChannelTreeIcons, VisionSignalKindAndIconByChannelType) {
  struct Case {
    uint32_t type;
    int32_t kind, icon;
  };
  const Case cases[] = {{CHANNEL_SCALAR, -2, 13}, {CHANNEL_STATEVAR, -3, 14}, {CHANNEL_VIRTUAL, -4, 15},
                        {CHANNEL_CYLPR, -3, 14},  {CHANNEL_CAN, -3, 14},      {1000, -3, 14}};
  for (const Case& c : cases) {
    const TreeItemValues values = VisionChannelValues(c.type);
    EXPECT_EQ(values.kind, c.kind) << c.type;
    EXPECT_EQ(values.icon, c.icon) << c.type;
  }
}

TEST(ChannelTreeText, Utf8OrElseLatin1AndNeverPastTheField) {
  EXPECT_EQ(TextFromFile("Zyl\xc3\xa4", 64), wxString::FromUTF8("Zyl\xc3\xa4"));
  EXPECT_EQ(TextFromFile("Zyl\xe4", 64), wxString::FromUTF8("Zyl\xc3\xa4"));  // Latin-1 ä
  const char unterminated[4] = {'C', 'Y', 'L', '1'};
  EXPECT_EQ(TextFromFile(unterminated, sizeof unterminated), "CYL1");
  EXPECT_EQ(TextFromFile("", 64), "");
  EXPECT_EQ(TextFromFile(nullptr, 64), "");
}

}  // namespace
