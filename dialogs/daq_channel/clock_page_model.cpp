#include "dialogs/daq_channel/clock_page_model.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "dialogs/daq_channel/edit_daq_channel_model.h"
#include "util/shown_text.h"
#include "util/utilities.h"

namespace kordal::dialogs {
namespace {

constexpr uint32_t kFilterCategory = PRODUCT_X_SERIES;

// The categories whose clock filter occupies one of the device's counters.
bool FilterTakesACounter(uint32_t category) {
  return category == PRODUCT_C_SERIES_MODULE || category == PRODUCT_COMPACTDAQ_CHASSIS ||
         category == PRODUCT_COMPACTDAQ_OTHER || category == PRODUCT_M_SERIES;
}

bool OffersResolution(uint32_t entry, uint32_t value, int clock_index) {
  if (entry == value) return true;
  return clock_index == kEncoderClock ? entry >= 360 : entry <= 360;
}

ResolutionList RateEntries(uint32_t rate, uint32_t maximum_rate) {
  ResolutionList list;
  for (uint32_t entry : kRateTable) {
    if (entry > maximum_rate) break;
    if (entry == rate) list.selection = static_cast<int>(list.labels.size());
    list.labels.push_back(std::to_string(entry) + " Hz");
  }
  return list;
}

int FindLabel(const std::vector<std::string>& labels, const std::string& label) {
  const auto found = std::find(labels.begin(), labels.end(), label);
  return found == labels.end() ? -1 : static_cast<int>(found - labels.begin());
}

void CopyText(const std::string& text, char (&field)[256]) {
  const std::size_t length = std::min(text.size(), sizeof field - 1);
  std::memcpy(field, text.data(), length);
  field[length] = '\0';
}

uint32_t MaximumRate(const DAQDeviceInfo* device) {
  return device != nullptr && device->max_ai_rate >= 1 ? static_cast<uint32_t>(device->max_ai_rate)
                                                       : kDefaultMaximumRate;
}

uint32_t Resolution(const ClockPageValues& values) {
  return ResolutionValue(values.resolution_text, values.resolution_selected);
}

std::string Label(const Prompts& prompts, const char* text) {
  return prompts.translate ? prompts.translate(text) : std::string(text);
}

// Whether the Resolution reads as `field` holds it; a refusal goes to the page.
bool ResolutionTaken(const ClockPageValues& values, const kordal::util::NumberField& field, const Prompts& prompts) {
  const kordal::util::NumberReading reading =
      ReadResolution(values.resolution_text, values.resolution_selected, field, prompts.translate);
  if (!reading.value) RefuseNumber(prompts, reading.refusal);
  return reading.value.has_value();
}

// Whether the page holds the clock kind and edge the set-up already has: an unusual edge that
// the set-up (a template, a loaded configuration) brought was chosen before and is not asked
// about at every OK.
bool KeepsStoredEdge(const ClockPageValues& values, const DAQStructure& stored) {
  const int stored_edge = stored.clock_edge == EDGE_FALLING ? 1 : 0;
  return stored.clock_type == 1 && StoredClockIndex(stored) == values.clock_index && stored_edge == values.edge;
}

// The checks of a crank-angle clock's terminal, edge, resolution and filter.
bool CheckCrankAngleClock(const ClockPageValues& values, const DAQStructure& stored, const Prompts& prompts) {
  if (values.channel < 0) return prompts.warn("You must select a valid clock source"), false;
  if (values.edge < 0) return prompts.warn("You must select a valid clock edge type"), false;
  const bool changed = !KeepsStoredEdge(values, stored);
  if (changed && values.clock_index == kTriggerWheelClock && values.edge == 0 &&
      !prompts.ask(
          "Trigger wheels normally use a falling edge.  Are you sure you sure you want to use a rising edge?")) {
    return false;
  }
  if (changed && values.clock_index == kEncoderClock && values.edge == 1 &&
      !prompts.ask("Encoders normally use a rising edge.  Are you sure you sure you want to use a falling edge?")) {
    return false;
  }
  if (!ResolutionTaken(values, ResolutionField(values.clock_index, 0, Label(prompts, "Resolution")), prompts))
    return false;
  if (values.clock_filter < 0) return prompts.warn("You must select or enter a valid clock filter selection"), false;
  return true;
}

// The counters the RPM, CDM and filter choices take (empty: none); the filter takes one only
// where its entries are the device's counters, not "Enabled".
bool UniqueCounters(const ClockPageValues& values) {
  const bool filter_counter = values.device != nullptr && FilterTakesACounter(values.device->product_category);
  const std::string picks[] = {values.rpm_counter > 0 ? values.rpm_counter_text : std::string(),

                               values.cdm_counter > 0 ? values.cdm_counter_text : std::string(),
                               values.clock_filter > 0 && filter_counter ? values.clock_filter_text : std::string()};
  for (int a = 0; a < 3; ++a) {
    for (int b = a + 1; b < 3; ++b) {
      if (!picks[a].empty() && picks[a] == picks[b]) return false;
    }
  }
  return true;
}

// The encoder's counter checks and its low-resolution question.
bool CheckEncoderCounters(const ClockPageValues& values, const Prompts& prompts) {
  if (values.rpm_counter < 1 &&
      !prompts.ask(
          "You should select a valid RPM Counter.  Are you sure you want to continue without specifying one?")) {
    return false;
  }
  if (values.cdm_counter < 0) return prompts.warn("You must select a valid CDM counter"), false;
  if (!UniqueCounters(values)) {
    prompts.warn("Selections should be unique between RPM Counter, CDM Counter and Clock Filter");
    return false;
  }
  return Resolution(values) >= 360 ||
         prompts.ask(
             "The encoder resolution is low.  You may want to change the clock type to \"Trigger Wheel "
             "(Interpolate External Clock)\".  Are you sure you want to continue?");
}

bool CheckClock(const ClockPageValues& values, const DAQStructure& stored, const Prompts& prompts) {
  if (values.clock_index < 0) return prompts.warn("You must select a valid clock type"), false;
  if (values.device == nullptr) return prompts.warn("You must select a valid device"), false;
  if (values.clock_index == kInternalClock)
    return ResolutionTaken(
        values, ResolutionField(kInternalClock, MaximumRate(values.device), Label(prompts, "Resolution")), prompts);
  if (!CheckCrankAngleClock(values, stored, prompts)) return false;
  return values.clock_index != kEncoderClock || CheckEncoderCounters(values, prompts);
}

void StoreSource(const ClockPageValues& values, DAQStructure& daq) {
  const DAQDeviceInfo& device = *values.device;
  daq.counter_size = static_cast<int32_t>(device.counter_size);
  daq.clock_device_serial = device.serial_number;
  if (values.clock_index == kInternalClock) {
    CopyText(std::string("/") + device.name, daq.clock_channel);
    daq.clock_type = 3;
    daq.time_sample_rate = Resolution(values);
    daq.clock_interpolate = 0;
    return;
  }
  StoreTerminal(values.channel_text, daq.clock_channel);
  daq.clock_type = 1;
  daq.time_sample_rate = 0;
  daq.clock_interpolate = values.clock_index == kTriggerWheelClock ? 1 : 0;
  const std::string clock_device = values.sample_clock_device.empty() ? device.name : values.sample_clock_device;
  CopyText("/" + clock_device + "/%s/SampleClock", daq.sample_clock_pattern);
  daq.clock_edge = values.edge == 0 ? EDGE_RISING : EDGE_FALLING;
  daq.encoder_resolution = Resolution(values);
}

void StoreCounters(const ClockPageValues& values, DAQStructure& daq) {
  daq.cdm_counter_enabled = values.cdm_counter > 0 ? 1 : 0;
  CopyText(values.cdm_counter > 0 ? values.cdm_counter_text : std::string(), daq.cdm_counter);
  if (values.rpm_counter > 0 && values.clock_index == kEncoderClock) {
    daq.rpm_counter_number = values.rpm_counter - 1;
    CopyText(values.rpm_counter_text, daq.rpm_counter);
    daq.speed_calculation = values.speed_calculation == 1 ? 2 : 1;
    return;
  }
  daq.rpm_counter_number = 0;
  daq.rpm_counter[0] = '\0';
  const bool per_tooth =
      values.device->serial_number == kSimulatedDeviceSerial || values.clock_index == kTriggerWheelClock;
  daq.speed_calculation = per_tooth ? 1 : 0;
  if (per_tooth) daq.cdm_counter_enabled = 1;
}

void StoreFilter(const ClockPageValues& values, DAQStructure& daq) {
  daq.clock_filter_enabled = 0;
  daq.clock_filter[0] = '\0';
  if (values.clock_filter <= 0) return;
  const uint32_t category = values.device->product_category;
  if (values.clock_index == kTriggerWheelClock || category == kFilterCategory) {
    daq.clock_filter_enabled = values.clock_filter == 1 ? 1 : 0;
  } else if (FilterTakesACounter(category)) {
    CopyText(values.clock_filter_text, daq.clock_filter);
    daq.clock_filter_enabled = 1;
  }
}

}  // namespace

std::vector<std::string> ClockTypeLabels() {
  return {"Encoder (External Clock)", "Trigger Wheel (Interpolate External Clock)", "Internal Clock"};
}

int StoredClockIndex(const DAQStructure& daq) {
  if (daq.clock_interpolate == 1) return kTriggerWheelClock;
  return daq.clock_type == 1 ? kEncoderClock : kInternalClock;
}

std::string ResolutionLabel(uint32_t value) {
  char degrees[64];
  // The step in single precision, as the stored resolution's users compute it.
  std::snprintf(degrees, sizeof degrees, "%0.6f", value == 0 ? 0.0 : static_cast<double>(360.0f / value));
  std::string text = degrees;
  FormatNumberString(text);
  return std::to_string(value) + " PPR (" + text + " deg)";
}

ResolutionList ResolutionEntries(uint32_t value, int clock_index, uint32_t maximum_rate) {
  if (clock_index == kInternalClock) return RateEntries(value, maximum_rate);
  ResolutionList list;
  for (uint32_t entry : kResolutionTable) {
    if (!OffersResolution(entry, value, clock_index)) continue;
    if (entry == value) list.selection = static_cast<int>(list.labels.size());
    list.labels.push_back(ResolutionLabel(entry));
  }
  if (list.selection < 0) {
    list.selection = static_cast<int>(list.labels.size());
    list.labels.push_back(ResolutionLabel(value));
  }
  return list;
}

kordal::util::NumberField ResolutionField(int clock_index, uint32_t maximum_rate, const std::string& label) {
  const double maximum = clock_index == kInternalClock ? maximum_rate : kMaximumResolution;
  return {label, kordal::util::NumberForm::kWhole, 1.0, maximum,
          kordal::util::StorageOf<decltype(DAQStructure::encoder_resolution)>()};
}

kordal::util::NumberReading ReadResolution(const std::string& text, bool entry_selected,
                                           const kordal::util::NumberField& field,
                                           const kordal::util::TranslateText& translate) {
  return kordal::util::ReadNumberField(field, entry_selected ? text.substr(0, text.find(' ')) : text, translate);
}

uint32_t ResolutionOf(const std::string& text) { return ResolutionValue(text, true); }

uint32_t ResolutionValue(const std::string& text, bool entry_selected) {
  kordal::util::NumberField field;
  field.form = kordal::util::NumberForm::kWhole;
  field.storage = kordal::util::StorageOf<decltype(DAQStructure::encoder_resolution)>();
  const std::optional<double> value = ReadResolution(text, entry_selected, field, nullptr).value;
  return value ? static_cast<uint32_t>(*value) : 0;
}

std::string SampleClockDevice(const DAQDeviceInfo& device, const std::function<std::string(const char*)>& chassis_of) {
  const uint32_t category = device.product_category;
  const bool compact_daq = category == PRODUCT_COMPACTDAQ_OTHER || category == PRODUCT_COMPACTDAQ_CHASSIS ||
                           category == PRODUCT_C_SERIES_MODULE;
  if (!compact_daq || !chassis_of) return device.name;
  const std::string chassis = chassis_of(device.name);
  return chassis.empty() ? std::string(device.name) : chassis;
}

bool EnterResolution(const std::string& text, bool entry_selected, ResolutionList& list) {
  const uint32_t value = ResolutionValue(text, entry_selected);
  if (value < 1 || value > kMaximumResolution) return false;
  const std::string label = ResolutionLabel(value);
  list.selection = FindLabel(list.labels, label);
  if (list.selection < 0) {
    list.selection = static_cast<int>(list.labels.size());
    list.labels.push_back(label);
  }
  return true;
}

CounterSelections CountersForNewDevice(uint32_t counter_count) {
  return {counter_count >= 1 ? 1 : 0, counter_count >= 2 ? 2 : 0};
}

ClockControlStates ClockStatesFor(int clock_index) {
  switch (clock_index) {
    case kEncoderClock: return {true, true, true, true, true, true, true};
    case kTriggerWheelClock: return {true, true, false, false, true, false, true};
    default: return {};
  }
}

std::vector<std::string> ClockFilterEntries(const DAQDeviceInfo* device, int clock_index) {
  std::vector<std::string> entries = {"Disabled"};
  const uint32_t category = device != nullptr ? device->product_category : 0;
  if (category == kFilterCategory || clock_index == kTriggerWheelClock) {
    entries.emplace_back("Enabled");
  } else if (clock_index == kEncoderClock && FilterTakesACounter(category)) {
    for (const DAQChannelInfo* counter = device->counters; counter != nullptr; counter = counter->next) {
      entries.emplace_back(counter->name);
    }
  }
  return entries;
}

int StoredClockFilterSelection(const DAQStructure& daq, const std::vector<std::string>& entries) {
  if (entries.size() == 2 && entries[1] == "Enabled") return daq.clock_filter_enabled == 1 ? 1 : 0;
  if (daq.clock_filter[0] == '\0') return 0;
  return std::max(FindLabel(entries, daq.clock_filter), 0);
}

uint32_t ClockPreviewWord(const DAQStructure& daq) {
  uint32_t kind = 1;
  if (ClassOfTriggerKind(daq.trigger_type) == TriggerKindClass::kCrankWheel) kind = daq.trigger_type;
  if (daq.trigger_type == 8) kind = 4;
  return WithStoredGap(kind, daq);
}

bool ValidateClock(const ClockPageValues& values, DAQStructure& daq, const Prompts& prompts) {
  if (!CheckClock(values, daq, prompts)) return false;
  StoreSource(values, daq);
  // A time base writes its source only: the counters, the speed calculation and the clock
  // filter belong to the crank-angle clocks and keep what those stored.
  if (values.clock_index == kInternalClock) return true;
  StoreCounters(values, daq);
  StoreFilter(values, daq);
  if (daq.clock_type != 1) return true;
  // An offset from a file or an older set-up may lie outside what the trigger page takes.
  const float offset = std::clamp(daq.trigger_tdc_offset, 0.0f, 360.0f);
  if (offset == daq.trigger_tdc_offset) return true;
  const std::string notice =
      kordal::util::Filled(Label(prompts, "Trigger TDC offset %s has been brought into 0 to 360: it is now %s."),
                           {TDCOffsetShown(daq.trigger_tdc_offset), TDCOffsetShown(offset)});
  daq.trigger_tdc_offset = offset;
  prompts.inform(notice);
  return true;
}

}  // namespace kordal::dialogs
