#include "dialogs/analysis_channels_model.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>

#include "analysis/analysis_settings.h"
#include "analysis/analysis_types.h"
#include "analysis/filedata.h"
#include "daq/channel_records.h"
#include "daq/daq_structure.h"
#include "diagram/data_source.h"

namespace kordal::dialogs {
namespace {

constexpr uint32_t kChannelTypeCount = kAnalysisRequirementFlags;
constexpr int32_t kCylinderPressure = 2;
constexpr int32_t kInletPressure = 6;
constexpr int32_t kExhaustPressure = 7;
constexpr uint32_t kToothPeriodsIndex = 5;  // "dTa": one value per encoder tooth

using Ids = std::initializer_list<uint32_t>;

struct Category {
  const char* label;
  Ids ids;
};

// The cylinder-pressure calculations by category; "Burn Angles" hangs beneath "Burn Rates".
const Category kPressureCategories[] = {
    {"Pressure", {119, 120, 103, 104, 109, 110, 133, 195, 189, 188, 0}},
    {"Second Derivative", {105, 106, 176}},
    {"Thermodynamic Loss", {156, 191}},
    {"Knock", {136, 137, 87, 90, 88, 89, 85, 92, 86, 185, 170, 202, 203, 204, 205}},
    {"Polytropic Indices", {138, 139, 192}},
    {"Combustion", {145, 40}},
    {"Heat Release", {99, 100, 159, 190, 183, 184, 182}},
    {"Burn Rates", {96, 97, 91, 21, 187}},
    {"Burn Angles", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
    {"Work", {56, 130, 161, 94, 140, 178}},
    {"Misfire", {123, 124, 125}},
    {"Indicated Power & Torque", {59, 61, 60, 57, 58, 174, 175, 168}},
    {"Temperatures", {101, 102, 186}},
    {"Wiebe", {162, 163, 199}},
    {"Air Charge Estimation", {35, 160, 93}},
    {"Valve Timing", {42, 41, 181}},
    {"Pressure Ratio", {131, 134, 135, 38, 36, 37, 179, 193, 194}},
};

struct ChannelNode {
  const char* label;
  int32_t channel_type;
  Ids ids;
};

// The other channel types, after "Cylinder Pressure"; "Manifold Pressure" is built apart.
const ChannelNode kInjector = {
    "Injector", 16, {146, 147, 148, 149, 150, 151, 152, 153, 154, 155, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52,
                     132, 62,  63,  64,  65,  66,  67,  68,  69,  70,  71, 72, 73, 74, 75, 76, 77, 78, 79, 80}};
const ChannelNode kIgnition = {"Ignition", 10, {39, 98, 141, 142, 143, 144}};
const ChannelNode kAfterManifold[] = {
    {"Knock Boss", 12, {83, 84, 166}},
    {"Camshaft", 15, {24, 25, 26, 27, 28, 29, 30, 31, 22, 23}},
    {"Crank Position Sensor", 29, {126, 127, 129, 128, 158, 157, 196, 172}},
    {"Valve Lift", 5, {111, 112, 113, 114, 115, 116, 197, 198}},
    {"Generic", 31, {164, 180, 53, 95, 117, 118}},
};

struct StandardChannel {
  const char* name;
  const char* description;
};
const StandardChannel kStandardChannels[kStandardChannelCount] = {
    {"SPEED", "Engine Speed"},    {"CDMCOUNT", "CDM Count"},  {"CYCTIME", "Cumulative Cycle Time"},
    {"CYCDUR", "Cycle Duration"}, {"CYCERR", "Cycle Errors"}, {"dTa", "Encoder Tooth Periods"},
};

std::string Text(const char* text) { return text ? text : ""; }

uint64_t CyclesIn(CheckState state, uint64_t ring) {
  switch (state) {
    case CheckState::kChecked: return ring;
    case CheckState::kUndetermined: return 1;
    case CheckState::kUnchecked: break;
  }
  return 0;
}

// Bytes per cycle of one calculation on a channel of `samples` samples per cycle.
uint64_t BytesPerCycle(int32_t data_type, uint64_t samples) {
  switch (data_type) {
    case 1: return 4 * samples;        // a trace over the cycle
    case 6: return 4 * (samples / 2);  // a spectrum: half the samples
    case 2: return 4;                  // one value per cycle
    default: return 0;
  }
}

}  // namespace

CheckState CalculationStateOfByte(uint8_t value) {
  if (value == 3 || value == 4) return CheckState::kChecked;
  return value >= 5 ? CheckState::kUndetermined : CheckState::kUnchecked;
}

CheckState StandardStateOfByte(uint8_t value) {
  if (value == 0) return CheckState::kUnchecked;
  return value == 1 ? CheckState::kUndetermined : CheckState::kChecked;
}

int ImageOfDataType(int32_t data_type) {
  switch (data_type) {
    case 1: return 2;
    case 2: return 3;
    case 3: return 0;
    case 4:
    case 6: return 11;
    case 7: return 18;
    case 9: return 19;
    default: return 6;
  }
}

std::string FormatByteCount(uint64_t bytes) {
  char text[48];
  const float value = static_cast<float>(bytes);
  if (bytes < 1024)
    std::snprintf(text, sizeof text, "%llu Bytes", static_cast<unsigned long long>(bytes));
  else if (bytes < 1048576)
    std::snprintf(text, sizeof text, "%0.1f kB", static_cast<double>(value / 1024.0f));
  else if (bytes < 1073741824)
    std::snprintf(text, sizeof text, "%0.1f MB", static_cast<double>(value / 1024.0f / 1024.0f));
  else
    std::snprintf(text, sizeof text, "%0.1f GB", static_cast<double>(value / 1024.0f / 1024.0f / 1024.0f));
  return text;
}

AnalysisChannelsModel::AnalysisChannelsModel() {
  const int root = Add(CheckTree::kNone, {AnalysisItemKind::kRoot, "Analysis", "", false, -1, kNoAnalysisType, -1});
  auto node = [&](const char* label, int32_t channel_type) {
    return Add(root, {AnalysisItemKind::kChannelNode, label, "", true, channel_type, kNoAnalysisType, -1});
  };
  auto category = [&](int parent, const char* label) {
    return Add(parent, {AnalysisItemKind::kCategory, label, "", false, -1, kNoAnalysisType, -1});
  };
  auto calculations = [&](int parent, int32_t channel_type, Ids ids) {
    for (uint32_t id : ids) AddCalculation(parent, channel_type, id);
  };

  const int pressure = node("Cylinder Pressure", kCylinderPressure);
  int burn_rates = CheckTree::kNone;
  for (const Category& c : kPressureCategories) {
    const bool angles = std::string(c.label) == "Burn Angles";
    const int parent = category(angles ? burn_rates : pressure, c.label);
    if (std::string(c.label) == "Burn Rates") burn_rates = parent;
    calculations(parent, kCylinderPressure, c.ids);
  }
  calculations(node(kInjector.label, kInjector.channel_type), kInjector.channel_type, kInjector.ids);
  calculations(node(kIgnition.label, kIgnition.channel_type), kIgnition.channel_type, kIgnition.ids);
  const int manifold = node("Manifold Pressure", kInletPressure);
  calculations(manifold, kInletPressure, {107, 108});
  calculations(manifold, kExhaustPressure, {121, 122});
  for (const ChannelNode& n : kAfterManifold) calculations(node(n.label, n.channel_type), n.channel_type, n.ids);
  AddStandardChannels(node("Standard", kStandardChannelType));
  if (Get_Plugin_List() && Number_Of_Analysis_Types() > kNumberOfBuiltinAnalysisTypes) AddPluginTypes(root);
}

int AnalysisChannelsModel::Add(int parent, AnalysisItem item) {
  items_.push_back(std::move(item));
  return checks_.Append(parent);
}

void AnalysisChannelsModel::AddCalculation(int parent, int32_t channel_type, uint32_t analysis_type) {
  if (analysis_type >= Number_Of_Analysis_Types() || static_cast<uint32_t>(channel_type) >= kChannelTypeCount) return;
  if (Get_Analysis_Type_Requirement(analysis_type, static_cast<uint32_t>(channel_type)) == 0) return;
  Add(parent, {AnalysisItemKind::kCalculation, Text(Get_Analysis_Type_Short_Name(analysis_type)),
               Text(Get_Analysis_Type_Description(analysis_type)), true, channel_type,
               static_cast<int32_t>(analysis_type), ImageOfDataType(Get_Analysis_Type_Data_Type(analysis_type))});
}

void AnalysisChannelsModel::AddStandardChannels(int parent) {
  for (uint32_t index = 0; index < kStandardChannelCount; ++index) {
    const StandardChannel& s = kStandardChannels[index];
    standard_.push_back(Add(parent, {AnalysisItemKind::kStandard, s.name, s.description, true, kStandardChannelType,
                                     static_cast<int32_t>(index), index == kToothPeriodsIndex ? 2 : 3}));
  }
}

void AnalysisChannelsModel::AddPluginTypes(int parent) {
  plugin_node_ = Add(parent, {AnalysisItemKind::kPluginNode, "Plugin Analysis", "", false, -1, kNoAnalysisType, -1});
  for (uint32_t id = kNumberOfBuiltinAnalysisTypes; id < Number_Of_Analysis_Types(); ++id)
    Add(plugin_node_,
        {AnalysisItemKind::kPlugin, Text(Get_Analysis_Type_Short_Name(id)), Text(Get_Analysis_Type_Description(id)),
         false, -1, kNoAnalysisType, ImageOfDataType(Get_Analysis_Type_Data_Type(id))});
}

int AnalysisChannelsModel::StandardItem(uint32_t index) const {
  return index < standard_.size() ? standard_[index] : CheckTree::kNone;
}

int AnalysisChannelsModel::Find(int32_t channel_type, int32_t analysis_type) const {
  for (std::size_t n = 0; n < items_.size(); ++n)
    if (items_[n].has_data && items_[n].channel_type == channel_type && items_[n].analysis_type == analysis_type)
      return static_cast<int>(n);
  return CheckTree::kNone;
}

void AnalysisChannelsModel::Read(const DAQStructure& daq) {
  for (std::size_t n = 0; n < items_.size(); ++n) {
    const AnalysisItem& item = items_[n];
    if (item.kind != AnalysisItemKind::kCalculation) continue;
    const auto type = static_cast<uint32_t>(item.analysis_type);
    const uint8_t value =
        daq.analysis_selection && type < daq.analysis_selection_count ? daq.analysis_selection[type] : 0;
    checks_.Set(static_cast<int>(n), CalculationStateOfByte(value));
    checks_.RecomputeAncestors(static_cast<int>(n));
  }
  for (uint32_t index = 0; index < standard_.size(); ++index) {
    const uint8_t value = daq.standard_channels ? daq.standard_channels[index] : 0;
    checks_.Set(standard_[index], StandardStateOfByte(value));
    checks_.RecomputeAncestors(standard_[index]);
  }
  if (plugin_node_ != CheckTree::kNone) checks_.Toggle(plugin_node_, CheckState::kChecked);
}

void AnalysisChannelsModel::Write(DAQStructure* daq) const {
  if (!daq) return;
  // Only the built-in types that the table and the registry both hold are cleared: the bytes
  // beyond them belong to plug-in types, which this dialog shows but never switches.
  uint32_t builtin = std::min(kNumberOfBuiltinAnalysisTypes, Number_Of_Analysis_Types());
  if (!daq->analysis_selection) builtin = 0;
  builtin = std::min(builtin, daq->analysis_selection_count);
  for (uint32_t n = 0; n < builtin; ++n) daq->analysis_selection[n] = 0;
  if (daq->standard_channels)
    for (uint32_t n = 0; n < kStandardChannelCount; ++n) daq->standard_channels[n] = 0;
  for (std::size_t n = 0; n < items_.size(); ++n) {
    const AnalysisItem& item = items_[n];
    if (!item.has_data || item.analysis_type == kNoAnalysisType) continue;  // a node
    if (checks_.State(static_cast<int>(n)) != CheckState::kChecked) continue;
    const auto type = static_cast<uint32_t>(item.analysis_type);
    if (item.channel_type == kStandardChannelType) {
      if (type < kStandardChannelCount && daq->standard_channels) daq->standard_channels[type] = 3;
    } else if (type < builtin) {
      daq->analysis_selection[type] = 3;
    }
  }
}

uint64_t AnalysisChannelsModel::Estimate(const DAQStructure* daq, int32_t channel_type, int32_t analysis_type,
                                         CheckState state) {
  if (!daq || !daq->daq_source || !daq->daq_source->analysis || !daq->daq_source->analysis->configs) return 0;
  const auto type = static_cast<uint32_t>(analysis_type);
  if (analysis_type < 0 || type >= Number_Of_Analysis_Types()) return 0;
  const uint64_t ring = static_cast<uint64_t>(daq->cycles) + daq->buffer_cycles;
  if (channel_type == kStandardChannelType) {
    if (state != CheckState::kChecked) return 0;
    if (type == kToothPeriodsIndex) return 4ull * (daq->engine.number_of_strokes / 2) * daq->encoder_resolution * ring;
    return 4 * ring;
  }
  const FileData* live = daq->daq_source->file;
  const int32_t data_type = Get_Analysis_Type_Data_Type(type);
  uint64_t total = 0;
  uint32_t position = 0;
  for (const DAQChannel* channel = daq->daq_channels; channel; channel = channel->next, ++position) {
    if (Get_Analysis_Type_Requirement(type, channel->type) != 1) continue;
    // A DAQ channel without a live counterpart has no ring to take memory from.
    if (!live || !live->channels || position >= live->number_of_channels) continue;
    const uint64_t samples = live->channels[position].samples_per_cycle;
    total += CyclesIn(state, ring) * BytesPerCycle(data_type, samples);
  }
  return total;
}

uint64_t AnalysisChannelsModel::SubtreeEstimate(const DAQStructure* daq, int item) const {
  uint64_t total = 0;
  for (int child : checks_.Children(item)) {
    const AnalysisItem& c = items_[child];
    if (c.has_data && c.analysis_type != kNoAnalysisType)
      total += Estimate(daq, c.channel_type, c.analysis_type, checks_.State(child));
    total += SubtreeEstimate(daq, child);
  }
  return total;
}

std::vector<std::string> AnalysisChannelsModel::MemoryColumn(const DAQStructure* daq) const {
  std::vector<std::string> column(items_.size());
  for (std::size_t n = 0; n < items_.size(); ++n) {
    const AnalysisItem& item = items_[n];
    const int index = static_cast<int>(n);
    if (item.kind == AnalysisItemKind::kCalculation || item.kind == AnalysisItemKind::kStandard)
      column[n] = FormatByteCount(Estimate(daq, item.channel_type, item.analysis_type, checks_.State(index)));
    else if (item.kind == AnalysisItemKind::kChannelNode || item.kind == AnalysisItemKind::kRoot)
      column[n] = FormatByteCount(SubtreeEstimate(daq, index));
  }
  return column;
}

}  // namespace kordal::dialogs
