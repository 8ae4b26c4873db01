#include "dialogs/daq_channel/vision_selection.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "daq/records.h"
#include "dialogs/shared/alarm_settings_model.h"
#include "util/log.h"

namespace kordal::dialogs {
namespace {

using kordal::automation::AsInteger;
using kordal::automation::AsObject;
using kordal::automation::AsText;
using kordal::automation::IsNull;
using kordal::automation::ObjectPtr;
using kordal::automation::Variant;

constexpr const char* kProjectServer = "Vision.ProjectInterface";
constexpr const char* kStrategyFileServer = "Vision.StrategyFileInterface";

void LogLine(const char* function, const char* text) {
  kordal::log::Entry(std::string("wxConfigureDAQDlg::") + function + ": " + text);
}

// The chosen device's position: the only one, or the user's choice; nullopt for Cancel or a
// choice outside the lists.
std::optional<std::size_t> ChosenDevice(const DAQStructure& daq, VisionSelectionUi& ui) {
  if (daq.vision_devices.size() == 1) return 0;
  const std::optional<std::size_t> position = ui.ChooseDevice(daq.vision_devices);
  if (!position) return std::nullopt;
  if (*position >= daq.vision_devices.size() || *position >= daq.vision_strategy_files.size()) {
    LogLine("SelectVisionChannels", "Selected device out-of-step with list of devices");
    return std::nullopt;
  }
  return position;
}

// The strategy-file interface with the device's file open; null after its message.
ObjectPtr OpenStrategyFile(const std::string& file, VisionSelectionUi& ui, const Translate& translate) {
  ObjectPtr strategy = kordal::automation::CreateInstance(kStrategyFileServer);
  if (strategy == nullptr) {
    ui.Warn(Translated(translate, "Could not create ATI VISION interface"));
    return nullptr;
  }
  const kordal::automation::Result opened = strategy->CallMethod("Open", {Variant{file}});
  if (IsNull(opened)) {
    ui.Warn(Translated(translate, "Could not load .vst file"));
    return nullptr;
  }
  const std::optional<int64_t> code = AsInteger(opened);
  if (code.value_or(-1) != 0) {
    char text[256];
    std::snprintf(text, sizeof text, Translated(translate, "VISION returned error code %d whilst loading .vst file").c_str(),
                  static_cast<int>(code.value_or(-1)));
    ui.Warn(text);
    return nullptr;
  }
  return strategy;
}

VisionChannel* NewVisionChannel(const std::string& item_name, const std::string& device, const ObjectPtr& item) {
  auto* channel = kordal::daq::NewRecord<VisionChannel>();
  if (channel == nullptr) return nullptr;
  CopyAsciiField(channel->name, VisionChannelName(item_name));
  CopyAsciiField(channel->description, AsText(item->GetProperty("Comments")));
  CopyAsciiField(channel->units, AsText(item->GetProperty("EngineeringUnits")));
  // Both up to their fields' width, so that a long name still names what VISION returned.
  CopyAsciiField(channel->device, device);
  CopyAsciiField(channel->data_item, item_name);
  const int64_t type = AsInteger(item->GetProperty("Type")).value_or(0);
  channel->variable_type = kordal::daq::VisionVariableType(type < 0 || type > 0xFFFF ? 0 : static_cast<uint32_t>(type));
  channel->rate_code = 5;  // "10 ms"
  channel->segment = 0;
  return channel;
}

VisionChannel* ChannelsOfItems(const ObjectPtr& strategy, const std::string& answer, const std::string& device) {
  VisionChannel* head = nullptr;
  for (const std::string& name : SplitDataItemNames(answer)) {
    const ObjectPtr item = AsObject(strategy->CallMethod("FindOrSearchDataItem", {Variant{name}}));
    if (item == nullptr) {
      LogLine("SelectVisionChannels", "Could not return data item structure");
      continue;
    }
    if (VisionChannel* channel = NewVisionChannel(name, device, item)) kordal::daq::AppendRecord(&head, channel);
  }
  return head;
}

}  // namespace

bool DetermineAvailableVisionDevices(DAQStructure& daq, VisionSelectionUi& ui, const Translate& translate) {
  daq.vision_devices.clear();
  daq.vision_strategy_files.clear();
  const ObjectPtr project = kordal::automation::GetInstance(kProjectServer, true);
  if (project == nullptr) {
    ui.Warn(Translated(translate, "ATI VISION API is not installed"));
    return false;
  }
  const ObjectPtr root = AsObject(project->GetProperty("RootDevice"));
  if (root == nullptr)
    LogLine("DetermineAvailableVisionDevices", "Could not find RootDevice");
  else
    WalkVisionDeviceTree(daq, root);
  return true;
}

void WalkVisionDeviceTree(DAQStructure& daq, const ObjectPtr& device) {
  std::vector<VisionDeviceEntry> devices;
  CollectVisionDevices(device, &devices);
  for (VisionDeviceEntry& entry : devices) {
    daq.vision_devices.push_back(std::move(entry.name));
    daq.vision_strategy_files.push_back(std::move(entry.strategy_file));
  }
}

void CollectVisionDevices(const ObjectPtr& device, std::vector<VisionDeviceEntry>* devices, const char* owner) {
  if (device == nullptr || devices == nullptr) return;
  auto log = [owner](const char* text) {
    if (owner != nullptr) kordal::log::Entry(std::string(owner) + ": " + text);
  };
  if (const ObjectPtr strategy = AsObject(device->GetProperty("ActiveStrategy"))) {
    const std::string file = AsText(strategy->GetProperty("Filename"));
    if (!file.empty()) {
      const std::string name = AsText(device->GetProperty("Name"));
      devices->push_back({name + " [" + AsText(strategy->GetProperty("Name")) + "]", name, file});
      return;
    }
    log("Could not get Filename");
  } else {
    log("Could not get ActiveStrategy");
  }
  const ObjectPtr children = AsObject(device->GetProperty("Devices"));
  if (children == nullptr) {
    log("Could not get Devices");
    return;
  }
  const int64_t count = AsInteger(children->GetProperty("Count")).value_or(0);
  for (int64_t i = 1; i <= count; ++i)
    CollectVisionDevices(AsObject(children->GetProperty("Item", {Variant{i}})), devices, owner);
}

std::optional<std::vector<VisionDeviceEntry>> ListVisionDevices(const char* owner) {
  const ObjectPtr project = kordal::automation::GetInstance(kProjectServer, true);
  if (project == nullptr) return std::nullopt;
  std::vector<VisionDeviceEntry> devices;
  const ObjectPtr root = AsObject(project->GetProperty("RootDevice"));
  if (root == nullptr)
    kordal::log::Entry(std::string(owner) + ": Could not find RootDevice");
  else
    CollectVisionDevices(root, &devices, owner);
  return devices;
}

VisionChannel* SelectVisionChannels(DAQStructure& daq, VisionSelectionUi& ui, const Translate& translate) {
  if (!DetermineAvailableVisionDevices(daq, ui, translate)) return nullptr;
  if (daq.vision_strategy_files.empty()) {
    ui.Warn(Translated(translate,
                       "There are no suitable devices in the current ATI VISION project.  Ensure at least one "
                       "strategy is added."));
    return nullptr;
  }
  const std::optional<std::size_t> device = ChosenDevice(daq, ui);
  if (!device) return nullptr;
  const ObjectPtr strategy = OpenStrategyFile(daq.vision_strategy_files[*device], ui, translate);
  if (strategy == nullptr) return nullptr;
  kordal::automation::RaiseApplicationWindow("VISION", "VISION.exe");
  const kordal::automation::Result answer = strategy->CallMethod("ShowSelectDataItemDialog", {Variant{std::string("StateVariable|Scalar")}});
  if (IsNull(answer)) {
    ui.Warn(Translated(translate, "Could not open ShowSelectDataItemDialog"));
    return nullptr;
  }
  return ChannelsOfItems(strategy, AsText(answer), daq.vision_devices[*device]);
}

std::string VisionChannelName(const std::string& data_item) {
  const std::size_t dot = data_item.rfind('.');
  std::string name = dot == std::string::npos ? data_item : data_item.substr(dot + 1);
  for (char& c : name)
    if (c == '[' || c == ']' || c == '#') c = '_';
  return AsciiName(name, 64);
}

std::vector<std::string> SplitDataItemNames(const std::string& answer) {
  std::vector<std::string> names;
  std::size_t begin = 0;
  while (begin <= answer.size()) {
    const std::size_t end = std::min(answer.find(' ', begin), answer.size());
    if (end > begin) names.push_back(answer.substr(begin, end - begin));
    begin = end + 1;
  }
  return names;
}

}  // namespace kordal::dialogs
