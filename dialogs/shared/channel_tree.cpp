#include "dialogs/shared/channel_tree.h"

#include <wx/intl.h>

#include <cstring>
#include <optional>

#include "analysis/abscissa.h"
#include "analysis/filedata.h"
#include "diagram/data_source.h"

namespace kordal::dialogs {

namespace {

// Data-source format codes with icons of their own besides the I-File and the acquisition.
constexpr int32_t kFormatTdms = 5;
constexpr int32_t kFormatVobix = 16;
constexpr int32_t kFormatMdf4 = 17;

constexpr int32_t kRootIcon = 4;
constexpr int32_t kVisionGroupIcon = 12;
constexpr int32_t kVisionGroupChannel = -2;
constexpr int32_t kGroupChannel = 0;
constexpr int32_t kPlainChannelKind = -1;
constexpr int32_t kCanChannelIcon = 17;

// A group of channels: its label, the values of its own item, the abscissa kind of its
// channels and their icon. The parameters group holds no channels (abscissa 0).
struct GroupDefinition {
  TreeGroup group;
  const char* label;
  int32_t kind;
  int32_t icon;
  uint32_t abscissa;
  int32_t channel_icon;
};

const GroupDefinition kGroups[kTreeGroupCount] = {
    {TreeGroup::kCrankAngle, "CA - Crank Angle Based", 3, 2, ABSCISSA_CRANKANGLE, 5},
    {TreeGroup::kCycle, "CY - Cycle Based", 2, 3, ABSCISSA_CYCLE, 3},
    {TreeGroup::kTime, "TM - Time Based", 1, 0, ABSCISSA_TIME, 0},
    {TreeGroup::kUtc, "UTC - Async Data", 3, 18, ABSCISSA_ASYNC_UTC, 18},
    {TreeGroup::kFrequency, "FRQ - Frequency", 5, 11, ABSCISSA_FREQUENCY, 11},
    {TreeGroup::kHistogram, "HIST - Histogram", 6, 19, ABSCISSA_HISTOGRAM, 19},
    {TreeGroup::kParameters, "PAR - Parameters", 4, 1, ABSCISSA_UNKNOWN, 0},
};

// The loaded channels of a source; empty for a closed source.
std::vector<uint32_t> LoadedChannels(const DataSource* source) {
  std::vector<uint32_t> loaded;
  const FileData* file = source->file;
  if (!file || !file->channels) return loaded;
  for (uint32_t n = 0; n < file->number_of_channels; ++n)
    if (file->channels[n].loaded == 1) loaded.push_back(n);
  return loaded;
}

// ATI VISION signals are cycle channels of the VISION types; they never join the cycle group.
bool IsVisionSignal(const ChannelData& channel) {
  return channel.abscissa.type == ABSCISSA_CYCLE && IsVisionType(channel.type);
}

ChannelTreeNode ChannelNode(DataSource* source, uint32_t n, const TreeItemValues& kind_and_icon) {
  const ChannelData& channel = source->file->channels[n];
  ChannelTreeNode node;
  node.label = TextFromFile(channel.name, sizeof channel.name);
  node.values = {source, static_cast<int32_t>(n), kind_and_icon.kind, kind_and_icon.icon};
  return node;
}

ChannelTreeNode GroupNode(DataSource* source, const GroupDefinition& definition, int slot) {
  ChannelTreeNode node;
  node.label = wxGetTranslation(definition.label);
  node.values = {source, kGroupChannel, definition.kind, definition.icon};
  node.slot = slot;
  node.group = static_cast<int>(definition.group);
  return node;
}

// The channel groups of an open source that hold channels, in their order.
void AppendChannelGroups(ChannelTreeNode& source_node, DataSource* source, const std::vector<uint32_t>& loaded) {
  for (const GroupDefinition& definition : kGroups) {
    if (definition.group == TreeGroup::kParameters) continue;
    ChannelTreeNode group = GroupNode(source, definition, source_node.slot);
    for (uint32_t n : loaded) {
      const ChannelData& channel = source->file->channels[n];
      if (channel.abscissa.type != definition.abscissa || IsVisionSignal(channel)) continue;
      const int32_t icon = definition.group == TreeGroup::kCycle && channel.type == CHANNEL_CAN
                               ? kCanChannelIcon
                               : definition.channel_icon;
      group.children.push_back(ChannelNode(source, n, {nullptr, 0, kPlainChannelKind, icon}));
    }
    if (group.children.empty()) continue;
    group.sort_children = true;
    source_node.children.push_back(std::move(group));
  }
}

ChannelTreeNode SourceNode(DataSource* source, const std::vector<uint32_t>& loaded, int slot) {
  ChannelTreeNode node;
  node.label = wxString::FromUTF8(source->display_name);
  node.values = {source, -1, 0, SourceIcon(source->format)};
  node.slot = slot;
  if (source->file) AppendChannelGroups(node, source, loaded);
  node.children.push_back(GroupNode(source, kGroups[static_cast<int>(TreeGroup::kParameters)], slot));
  return node;
}

// The ATI VISION branch of an acquisition source; none when it has no VISION signal.
std::optional<ChannelTreeNode> VisionNode(DataSource* source, const std::vector<uint32_t>& loaded, int slot) {
  if (source->format != kSourceFormatAcquisition) return std::nullopt;
  ChannelTreeNode node;
  node.label = "ATI VISION";
  node.values = {source, kVisionGroupChannel, 0, kVisionGroupIcon};
  node.slot = slot;
  node.sort_children = true;
  for (uint32_t n : loaded) {
    const ChannelData& channel = source->file->channels[n];
    if (IsVisionSignal(channel)) node.children.push_back(ChannelNode(source, n, VisionChannelValues(channel.type)));
  }
  if (node.children.empty()) return std::nullopt;
  return node;
}

}  // namespace

ChannelTree ChannelTreeFor(DataSource* sources, bool first_source_only) {
  ChannelTree tree;
  tree.root.label = wxGetTranslation("Data");
  tree.root.values = {nullptr, -1, -1, kRootIcon};
  int source_count = 0;
  for (DataSource* source = sources; source; source = source->next) {
    ++source_count;
    if (first_source_only) break;
  }
  // With three sources or more each branch stays closed until the user opens it.
  const bool collapsed = source_count >= 3;
  int slot = 0;
  for (DataSource* source = sources; source; source = first_source_only ? nullptr : source->next) {
    const std::vector<uint32_t> loaded = LoadedChannels(source);
    tree.root.children.push_back(SourceNode(source, loaded, slot++));
    tree.root.children.back().collapsed = collapsed;
    if (std::optional<ChannelTreeNode> vision = VisionNode(source, loaded, slot)) {
      vision->collapsed = collapsed;
      tree.root.children.push_back(std::move(*vision));
      ++slot;
    }
  }
  tree.slot_count = slot;
  return tree;
}

int32_t GroupIcon(TreeGroup group) {
  for (const GroupDefinition& definition : kGroups)
    if (definition.group == group) return definition.icon;
  return 0;
}

int32_t SourceIcon(int32_t format) {
  switch (format) {
    case kSourceFormatIFile: return 21;
    case kFormatTdms: return 22;
    case kSourceFormatAcquisition: return 10;
    case kFormatVobix:
    case kFormatMdf4: return 20;
    default: return 5;
  }
}

bool IsVisionType(uint32_t type) {
  return type == CHANNEL_SCALAR || type == CHANNEL_STATEVAR || type == CHANNEL_VIRTUAL;
}

TreeItemValues VisionChannelValues(uint32_t channel_type) {
  switch (channel_type) {
    case CHANNEL_SCALAR: return {nullptr, 0, -2, 13};
    case CHANNEL_VIRTUAL: return {nullptr, 0, -4, 15};
    default: return {nullptr, 0, -3, 14};
  }
}

wxString TextFromFile(const char* text, size_t size) {
  if (!text) return wxString();
  const size_t length = strnlen(text, size);
  const wxString utf8 = wxString::FromUTF8(text, length);
  if (length == 0 || !utf8.empty()) return utf8;
  return wxString(text, wxConvISO8859_1, length);
}

}  // namespace kordal::dialogs
