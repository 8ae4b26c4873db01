#include "dialogs/daq_channel/trigger_page_model.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "dialogs/daq_channel/daq_channel_page_model.h"
#include "util/utilities.h"

namespace kordal::dialogs {
namespace {

constexpr std::array<const char*, 12> kTriggerKindLabels = {
    "None",
    "Digital Edge",
    "Clock Signal with 1 Missing Tooth",
    "Clock Signal with 2 Missing Teeth",
    "Camshaft 4-1",
    "Camshaft 4+2",
    "Camshaft 1st Rev",
    "60-2 with Bosch Quick Start Cam",
    "Camshaft 2nd Rev",
    "Clock Signal with 3 Missing Teeth",
    "Clock Signal with 1 Tooth",
    "Analogue Edge",
};

// The first failing own-signal check's message; none when all pass.
std::optional<std::string> MissingSignalPart(const TriggerPageValues& values) {
  if (!values.has_device) return "You must select a valid device";
  if (values.channel < 0) return "You must select a valid trigger channel";
  if (values.edge < 0) return "You must select a valid trigger edge type";
  return std::nullopt;
}

uint32_t EdgeCode(int edge) { return edge == 0 ? EDGE_RISING : EDGE_FALLING; }

bool CheckOwnSignal(const TriggerPageValues& values, const DAQStructure& daq, const Prompts& prompts) {
  if (const auto failure = MissingSignalPart(values)) {
    prompts.warn(*failure);
    return false;
  }
  if (EdgeCode(values.edge) == daq.clock_edge) return true;
  return prompts.ask("Trigger wheel edge type does not match the clock.  Are you sure these should be different?");
}

void StoreSource(const TriggerPageValues& values, DAQStructure& daq) {
  switch (ClassOfTriggerKind(values.kind)) {
    case TriggerKindClass::kNone:
      daq.trigger_channel[0] = '\0';
      daq.trigger_device_serial = 0;
      break;
    case TriggerKindClass::kCrankWheel:
      daq.double_gap_sync = values.gap_index == 1 ? 1 : 0;
      daq.triple_gap_sync = values.gap_index == 2 ? 1 : 0;
      std::memcpy(daq.trigger_channel, daq.clock_channel, sizeof daq.trigger_channel);
      daq.trigger_channel[sizeof daq.trigger_channel - 1] = '\0';
      daq.trigger_device_serial = daq.clock_device_serial;
      break;
    case TriggerKindClass::kOwnSignal:
      StoreTerminal(values.channel_text, daq.trigger_channel);
      daq.trigger_device_serial = values.device_serial;
      daq.trigger_edge = EdgeCode(values.edge);
      break;
  }
}

}  // namespace

const char* TriggerKindLabel(uint32_t kind) {
  return kind >= 1 && kind <= kTriggerKindLabels.size() ? kTriggerKindLabels[kind - 1] : nullptr;
}

uint32_t TriggerKindOfLabel(const std::string& label) {
  for (uint32_t kind = 2; kind <= kTriggerKindLabels.size(); ++kind) {
    if (label == kTriggerKindLabels[kind - 1]) return kind;
  }
  return 1;
}

bool InterpolatedClock(const DAQStructure& daq) { return daq.clock_type == 1 && daq.clock_interpolate == 1; }

bool TriggerUsesDigitalLines(const DAQStructure& daq, uint32_t kind) { return InterpolatedClock(daq) && kind != 2; }

std::vector<uint32_t> TriggerKindEntries(bool interpolated_clock, uint32_t stored_kind) {
  std::vector<uint32_t> kinds = {1, 2};
  if (interpolated_clock) kinds.insert(kinds.end(), {3, 4, 10, 5, 6});
  kinds.insert(kinds.end(), {7, 9});
  if (interpolated_clock) kinds.push_back(8);
  const bool offered = std::find(kinds.begin(), kinds.end(), stored_kind) != kinds.end();
  if (!offered && TriggerKindLabel(stored_kind) != nullptr) kinds.push_back(stored_kind);
  return kinds;
}

TriggerKindClass ClassOfTriggerKind(uint32_t kind) {
  switch (kind) {
    case 3:
    case 4:
    case 10:
    case 11: return TriggerKindClass::kCrankWheel;
    case 2:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 12: return TriggerKindClass::kOwnSignal;
    default: return TriggerKindClass::kNone;
  }
}

TriggerControlStates TriggerStatesFor(uint32_t kind, uint32_t resolution) {
  switch (ClassOfTriggerKind(kind)) {
    case TriggerKindClass::kNone: return {.tdc_offset = resolution == 1};
    case TriggerKindClass::kCrankWheel: return {.tdc_offset = true, .gap = true};
    case TriggerKindClass::kOwnSignal: return {.tdc_offset = true, .device = true, .edge = true, .channel = true};
  }
  return {};
}

bool StoresTDCOffset(uint32_t kind, uint32_t resolution) { return kind != 1 || resolution == 1; }

int StoredGapIndex(const DAQStructure& daq) {
  if (daq.double_gap_sync == 1) return 1;
  return daq.triple_gap_sync == 1 ? 2 : 0;
}

uint32_t WheelWordOf(uint32_t kind, int gap_index) {
  if (gap_index == 1) return kind | kExtraDoubleGapBit;
  return gap_index == 2 ? kind | kExtraSingleGapBit : kind;
}

uint32_t WithStoredGap(uint32_t kind, const DAQStructure& daq) {
  if (daq.triple_gap_sync == 1) return kind | kExtraSingleGapBit;
  return daq.double_gap_sync == 1 ? kind | kExtraDoubleGapBit : kind;
}

uint32_t StoredTriggerWord(const DAQStructure& daq) { return WithStoredGap(daq.trigger_type, daq); }

kordal::util::NumberField TDCOffsetField(const std::string& label) {
  return {label, kordal::util::NumberForm::kDecimal, 0.0, 360.0,
          kordal::util::StorageOf<decltype(DAQStructure::trigger_tdc_offset)>()};
}

std::string TDCOffsetShown(float offset) { return kordal::util::NumberFieldText(offset, TDCOffsetField("")); }

std::optional<float> TypedTDCOffset(const std::string& text) {
  const std::optional<double> angle = kordal::util::ReadNumberField(TDCOffsetField(""), text, nullptr).value;
  if (!angle) return std::nullopt;
  return static_cast<float>(*angle);
}

void RefuseNumber(const Prompts& prompts, const std::string& refusal) {
  if (prompts.refuse)
    prompts.refuse(refusal);
  else
    prompts.warn(refusal);
}

void StoreTerminal(const std::string& text, char (&field)[256]) {
  const std::string terminal = text.substr(0, std::min(text.find(' '), sizeof field - 1));
  std::memcpy(field, terminal.data(), terminal.size());
  field[terminal.size()] = '\0';
}

bool ValidateTrigger(const TriggerPageValues& values, DAQStructure& daq, const Prompts& prompts) {
  if (ClassOfTriggerKind(values.kind) == TriggerKindClass::kOwnSignal && !CheckOwnSignal(values, daq, prompts)) {
    return false;
  }
  const bool stores_offset = StoresTDCOffset(values.kind, daq.encoder_resolution);
  const std::string label = prompts.translate ? prompts.translate("TDC Offset") : std::string("TDC Offset");
  const kordal::util::NumberReading offset =
      kordal::util::ReadNumberField(TDCOffsetField(label), values.tdc_text, prompts.translate);
  if (stores_offset && !offset.value) {
    RefuseNumber(prompts, offset.refusal);
    return false;
  }
  daq.trigger_type = values.kind;
  StoreSource(values, daq);
  if (stores_offset) daq.trigger_tdc_offset = static_cast<float>(*offset.value);
  return true;
}

}  // namespace kordal::dialogs
