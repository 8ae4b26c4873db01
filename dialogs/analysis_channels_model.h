#pragma once
// What the Configure Analysis Channels dialog holds without its windows: the tree of
// calculations by channel type and category, the six standard channels and the plug-in
// types, their check states read from and written to the acquisition's request bytes, and
// the estimate of the memory each checked calculation takes in the live cycle ring.
//
// Built from the analysis-type registry at construction: a type that the registry lacks, or
// does not allow on its node's channel type, gets no item. Reading and writing touch only
// `analysis_selection` (within its count) and `standard_channels`; writing clears the
// built-in types' bytes first, so a type without an item ends 0, and never touches the bytes
// of plug-in types. GUI thread (it reads the registry); no failure paths.
#include <cstdint>
#include <string>
#include <vector>

#include "dialogs/check_tree.h"

struct DAQStructure;

namespace kordal::dialogs {

// The standard channels' item data carry this channel type (RESULTS).
inline constexpr int32_t kStandardChannelType = 19;
inline constexpr int32_t kNoAnalysisType = -1;

enum class AnalysisItemKind { kRoot, kChannelNode, kCategory, kCalculation, kStandard, kPluginNode, kPlugin };

struct AnalysisItem {
  AnalysisItemKind kind = AnalysisItemKind::kCategory;
  std::string label;        // column 0
  std::string description;  // column 1
  bool has_data = false;    // the item data: channel and analysis type
  int32_t channel_type = -1;
  int32_t analysis_type = kNoAnalysisType;  // standard items: the channel index 0..5
  int image = -1;                           // index into the twenty icons; -1 none
};

class AnalysisChannelsModel {
 public:
  AnalysisChannelsModel();  // the tree, all unchecked

  const std::vector<AnalysisItem>& Items() const { return items_; }
  const CheckTree& Checks() const { return checks_; }
  int Root() const { return 0; }
  int PluginNode() const { return plugin_node_; }  // CheckTree::kNone without plug-in types
  int StandardItem(uint32_t index) const;

  // The first item, depth first, whose item data are (channel type, analysis type).
  int Find(int32_t channel_type, int32_t analysis_type) const;

  void Read(const DAQStructure& daq);
  void Write(DAQStructure* daq) const;
  // A click on an item's check box.
  void Toggle(int item, CheckState state) { checks_.Toggle(item, state); }

  // Bytes of the live ring that an item of that data takes in `state`; 0 without live data.
  static uint64_t Estimate(const DAQStructure* daq, int32_t channel_type, int32_t analysis_type, CheckState state);
  // Column 2 of every item after a change: empty where the column keeps what it shows.
  std::vector<std::string> MemoryColumn(const DAQStructure* daq) const;

 private:
  int Add(int parent, AnalysisItem item);
  void AddCalculation(int parent, int32_t channel_type, uint32_t analysis_type);
  void AddStandardChannels(int parent);
  void AddPluginTypes(int parent);
  uint64_t SubtreeEstimate(const DAQStructure* daq, int item) const;

  std::vector<AnalysisItem> items_;  // index = CheckTree index, depth-first order
  CheckTree checks_;
  std::vector<int> standard_;
  int plugin_node_ = CheckTree::kNone;
};

// The state a stored request byte shows on a calculation item and on a standard-channel item.
CheckState CalculationStateOfByte(uint8_t value);
CheckState StandardStateOfByte(uint8_t value);
// The icon of a calculation with that data type.
int ImageOfDataType(int32_t data_type);
// "0 Bytes", "1023 Bytes", "1.0 kB", "27.7 MB", "1.0 GB".
std::string FormatByteCount(uint64_t bytes);

}  // namespace kordal::dialogs
