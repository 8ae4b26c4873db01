#pragma once
// The channel tree of the Select Channels dialog as plain records: which items the tree shows
// for a list of data sources, their labels, the values each item's data carries, the order in
// which they are appended, which groups are sorted, which branches stay collapsed, and the
// slot of each source and group item in the dialog's item arrays. SelectChannelsDlg
// (select_channels_dlg.h) turns the records into tree items once, while it builds its
// controls.
//
// The tree offers each source's loaded channels grouped by their abscissa kind, a parameters
// group per source, and the ATI VISION signals (channel types 20, 21 and 30) of an acquisition
// source in a branch of their own beside it. Labels of groups are translated when they are
// made; source and channel labels are shown as stored. Reads the sources as they are, any
// thread while nobody changes them; nothing here fails.
#include <wx/string.h>

#include <cstdint>
#include <vector>

struct DataSource;

namespace kordal::dialogs {

// The groups of a data source, in the order they are appended; each has an item array of
// its own in the dialog.
enum class TreeGroup { kCrankAngle, kCycle, kTime, kUtc, kFrequency, kHistogram, kParameters };
inline constexpr int kTreeGroupCount = 7;

// What a tree item's data carries. `channel` is the channel index for channel items, -1 for
// the root and the sources, 0 for groups and -2 for the ATI VISION group. `kind` is negative
// for channel items (-1, or -2 to -4 for VISION signals by channel type) and for the root
// (-1, without a data source), 0 or more for sources and groups. `icon` indexes the channel
// list icons.
struct TreeItemValues {
  DataSource* data_source = nullptr;
  int32_t channel = -1;
  int32_t kind = -1;
  int32_t icon = 0;
  bool operator==(const TreeItemValues&) const = default;
};

// One item and what the dialog does with it after appending it.
struct ChannelTreeNode {
  wxString label;
  TreeItemValues values;
  std::vector<ChannelTreeNode> children;  // in the order they are appended
  // A source or ATI VISION item keeps its id in the source array at `slot`; a group in its
  // group's array (`group`, a TreeGroup) at the slot of its source. -1 where not kept.
  int slot = -1;
  int group = -1;
  bool sort_children = false;  // by label, in the tree control's own order, once filled
  // A top-level branch is expanded throughout, then collapses itself when this is set.
  bool collapsed = false;
};

struct ChannelTree {
  ChannelTreeNode root;  // "Data"; its children are the top-level branches
  // Slots of the item arrays: one per source shown and one per ATI VISION group.
  int slot_count = 0;
};

// The tree for the sources from `sources` on (only the first with `first_source_only`).
ChannelTree ChannelTreeFor(DataSource* sources, bool first_source_only);

// The icon of a group's item ("PAR - Parameters" 1, "CY - Cycle Based" 3).
int32_t GroupIcon(TreeGroup group);
// The icon of a source's item by its format code: I-File 21, TDMS 22, acquisition 10, Vobix
// and MDF 4 20, any other 5.
int32_t SourceIcon(int32_t format);
// True for the channel types of ATI VISION signals (scalar, state variable, virtual scalar).
bool IsVisionType(uint32_t type);
// The kind and icon of an ATI VISION signal by channel type: SCALAR -2 and 13, VIRTUAL -4
// and 15, STATEVAR and any other -3 and 14.
TreeItemValues VisionChannelValues(uint32_t channel_type);

// A text read from a file: UTF-8 where it is valid, else taken byte for byte as Latin-1, so
// that a name written by an 8-bit program still shows. At most `size` bytes are read; the
// text ends at its first zero byte.
wxString TextFromFile(const char* text, size_t size);

}  // namespace kordal::dialogs
