#include "dialogs/daq_channel/vision_channel_page_model.h"

#include <iterator>

#include "analysis/utils.h"
#include "dialogs/shared/alarm_settings_model.h"
#include "platform/automation/automation.h"
#include "util/log.h"

namespace kordal::dialogs {
namespace {

using kordal::automation::AsInteger;
using kordal::automation::AsObject;
using kordal::automation::AsText;
using kordal::automation::IsNull;
using kordal::automation::ObjectPtr;
using kordal::automation::Variant;

constexpr std::size_t kRateCount = std::size(kordal::daq::kVisionRateNames);

void LogLine(const std::string& text) { kordal::log::Entry("wxEditDAQChannel::SelectVisionChannel: " + text); }

bool KnownVariableType(uint32_t type) { return type == 20 || type == 21 || type == 30; }

bool ValidDevice(const VisionChannelPageValues& values) {
  return values.device_selection >= 0 && static_cast<std::size_t>(values.device_selection) < values.devices.size() &&
         !values.devices[static_cast<std::size_t>(values.device_selection)].name.empty();
}

// The strategy-file object with the file open; null when it failed (logged or warned).
ObjectPtr OpenStrategy(const std::string& file, const std::function<void(const std::string&)>& warn,
                       const Translate& translate) {
  const ObjectPtr strategy = kordal::automation::CreateInstance("Vision.StrategyFileInterface");
  if (strategy == nullptr) LogLine(Translated(translate, "Could not create ATI VISION interface"));
  const kordal::automation::Result opened =
      strategy != nullptr ? strategy->CallMethod("Open", {Variant{file}}) : kordal::automation::Result{};
  if (IsNull(opened)) {
    warn(Translated(translate, "Could not load .vst file"));
    return nullptr;
  }
  const int64_t code = AsInteger(opened).value_or(-1);
  if (code != 0) {
    LogLine("VISION returned error code " + std::to_string(code) + " whilst loading .vst file");
    return nullptr;
  }
  return strategy;
}

}  // namespace

std::vector<std::string> VisionRateItems() {
  return std::vector<std::string>(std::begin(kordal::daq::kVisionRateNames), std::end(kordal::daq::kVisionRateNames));
}

int VisionRateSelection(uint32_t rate_code) {
  if (rate_code < kordal::daq::kFirstVisionRateCode || rate_code - kordal::daq::kFirstVisionRateCode >= kRateCount)
    return -1;
  return static_cast<int>(rate_code - kordal::daq::kFirstVisionRateCode);
}

std::vector<std::string> CheckVisionChannel(const VisionChannelPageValues& values, uint32_t segments,
                                            const Translate& translate) {
  std::vector<std::string> messages;
  if (values.rate_selection < 0 || static_cast<std::size_t>(values.rate_selection) >= kRateCount)
    messages.push_back(Translated(translate, "You must select a valid DAQ rate"));
  if (!KnownVariableType(values.variable_type))
    messages.push_back(Translated(translate, "VISION did not return a valid variable type"));
  if (!ValidDevice(values)) messages.push_back(Translated(translate, "You must select a valid device"));
  if (values.segment_selection < 0 || static_cast<uint32_t>(values.segment_selection) >= segments)
    messages.push_back(Translated(translate, "You must specify a valid segment"));
  return messages;
}

void WriteVisionChannel(const VisionChannelPageValues& values, VisionChannel* record) {
  if (record == nullptr || !ValidDevice(values)) return;
  record->rate_code = static_cast<uint32_t>(values.rate_selection) + kordal::daq::kFirstVisionRateCode;
  CopyAsciiField(record->name, values.channel_name);
  CopyAsciiField(record->data_item, values.parameter);
  CopyAsciiField(record->description, values.description);
  CopyAsciiField(record->units, values.units);
  record->variable_type = values.variable_type;
  CopyAsciiField(record->device, values.devices[static_cast<std::size_t>(values.device_selection)].name);
  record->segment = static_cast<uint32_t>(values.segment_selection);
}

std::optional<VisionItemPick> PickVisionDataItem(const std::string& strategy_file,
                                                 const std::function<void(const std::string&)>& warn,
                                                 const Translate& translate) {
  const ObjectPtr strategy = OpenStrategy(strategy_file, warn, translate);
  if (strategy == nullptr) return std::nullopt;
  const kordal::automation::Result answer =
      strategy->CallMethod("ShowSelectDataItemDialog", {Variant{std::string("StateVariable|Scalar")}});
  if (IsNull(answer)) {
    LogLine("Could not open ShowSelectDataItemDialog");
    return std::nullopt;
  }
  VisionItemPick pick;
  pick.parameter = AsText(answer);
  if (pick.parameter.empty()) {
    LogLine("Returned parameter is empty, assuming user cancelled");
    return std::nullopt;
  }
  const ObjectPtr item = AsObject(strategy->CallMethod("FindOrSearchDataItem", {Variant{pick.parameter}}));
  if (item == nullptr) {
    LogLine("Could not return data item structure");
    return pick;
  }
  pick.item_found = true;
  const int64_t type = AsInteger(item->GetProperty("Type")).value_or(0);
  pick.variable_type = kordal::daq::VisionVariableType(type < 0 || type > 0xFFFF ? 0 : static_cast<uint32_t>(type));
  pick.description = AsText(item->GetProperty("Comments"));
  pick.units = AsText(item->GetProperty("EngineeringUnits"));
  return pick;
}

}  // namespace kordal::dialogs
