#include "dialogs/daq_channel/ls_channel_page_model.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "analysis/filedata.h"
#include "dialogs/shared/alarm_settings_model.h"
#include "dialogs/shared/device_choices.h"
#include "dialogs/shared/typed_fields.h"
#include "dialogs/daq_channel/device_dependent_choices.h"

namespace kordal::dialogs {

const LSKindLayout kLSKinds[4] = {
    {"Voltage", LS_ANALOGUE, LSChannelSource::kAnalogueInputs, "Input Configuration", "Range", false, true, "/V"},
    {"Digital", LS_DIGITAL, LSChannelSource::kDigitalLines, nullptr, nullptr, false, true, "/bit"},
    {"Thermocouple", LS_THERMOCOUPLE, LSChannelSource::kAnalogueInputs, "Thermocouple Type", nullptr, true, false,
     "/V"},
    {"Frequency", LS_FREQUENCY, LSChannelSource::kPFITerminals, "Clock", "Filter", false, true, "/Hz"},
};

const CodedEntry kTemperatureUnits[4] = {{"deg C", 10143}, {"deg F", 10144}, {"K", 10325}, {"deg R", 10145}};

namespace {

constexpr uint32_t kDegreesCelsius = 10143;

template <std::size_t N>
int PositionOf(const CodedEntry (&entries)[N], uint32_t value, int otherwise) {
  for (std::size_t i = 0; i < N; ++i)
    if (entries[i].value == value) return static_cast<int>(i);
  return otherwise;
}

std::string NumberText(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%f", value);
  return text;
}

// Through the analogue page's lists, with every DAQ channel's number taken (no DAQ channel is
// edited here).
void AnalogueLists(const DAQStructure& daq, const DAQDeviceInfo& device, uint32_t kind, uint32_t index,
                   int32_t configuration, int32_t range_code, const Translate& translate, LSDeviceLists* lists) {
  const AnalogueInputRequest request{index, configuration, range_code,
                                     kind == LS_THERMOCOUPLE ? kThermocoupleInput : kVoltageInput,
                                     UsedChannelNumbers(daq, nullptr)};
  const AnalogueInputLists analogue = AnalogueInputChoices(&device, request, translate);
  lists->channels = analogue.channels;
  lists->channel_selection = analogue.channel_selection;
  lists->configurations = analogue.configurations;
  lists->configuration_selection = analogue.configuration_selection;
  if (kind == LS_THERMOCOUPLE) return;
  lists->ranges = analogue.ranges;
  lists->range_selection = analogue.range_selection;
  if (lists->range_selection < 0 && !lists->ranges.empty()) lists->range_selection = 0;
}

void SetNames(const ChannelChoiceList& from, std::vector<std::string>* names, int* selection, bool first) {
  *names = from.names;
  *selection = from.selection;
  if (first) *selection = names->empty() ? -1 : 0;
}

void FrequencyFilters(const DAQDeviceInfo* device, uint32_t position, const Translate& translate,
                      LSDeviceLists* lists) {
  lists->filters = FrequencyFilterEntries(device);
  if (!lists->filters.empty()) lists->filters.front() = Translated(translate, lists->filters.front().c_str());
  lists->range_selection = FrequencyFilterSelection(position, lists->filters.size());
}

// An edited text replaces its coefficient (the check has read it); an untouched one keeps it,
// and one the record did not hold takes `otherwise` (1 for the slope, 0 for the offset).
void WriteCoefficient(bool edited, const std::string& text, bool held, float otherwise, float& coefficient) {
  const std::optional<double> typed =
      edited ? kordal::util::ReadNumberField(FloatField(""), text, nullptr).value : std::nullopt;
  if (typed)
    coefficient = static_cast<float>(*typed);
  else if (!held)
    coefficient = otherwise;
}

void WriteStraightLine(const LSChannelPageValues& values, LSChannel* record) {
  const uint32_t held = record->coefficient_count;
  WriteCoefficient(values.offset_edited, values.offset_text, held >= 1, 0.0f, record->coefficients[0]);
  WriteCoefficient(values.slope_edited, values.slope_text, held >= 2, 1.0f, record->coefficients[1]);
  record->coefficient_count = 2;
}

void WriteByKind(const LSChannelPageValues& values, const LSKindLayout& kind, LSChannel* record) {
  record->terminal_config = 0;
  record->range = 0;
  record->physical_channel2[0] = '\0';
  switch (kind.kind) {
    case LS_ANALOGUE:
      record->terminal_config = static_cast<uint32_t>(StringToTerminalConfig(values.configuration_text));
      record->range = static_cast<uint32_t>(values.range_code);
      break;
    case LS_THERMOCOUPLE:
      record->terminal_config = static_cast<uint32_t>(ThermocoupleTypeAt(values.configuration));
      record->range = TemperatureUnitValue(values.units_selection);
      break;
    case LS_FREQUENCY:
      record->terminal_config = static_cast<uint32_t>(values.range);
      CopyAsciiField(record->physical_channel2, values.configuration_text);
      break;
    default: break;
  }
}

}  // namespace

const LSKindLayout& LSKindOf(uint32_t kind) { return kind >= 1 && kind <= 4 ? kLSKinds[kind - 1] : kLSKinds[0]; }

int TemperatureUnitSelection(uint32_t value) { return PositionOf(kTemperatureUnits, value, 0); }
uint32_t TemperatureUnitValue(int selection) {
  return selection >= 0 && selection < 4 ? kTemperatureUnits[selection].value : kDegreesCelsius;
}

std::vector<std::string> SegmentItems(uint32_t segments, uint32_t strokes) {
  std::vector<std::string> items;
  for (uint32_t i = 0; i < segments; ++i) {
    const float angle = static_cast<float>(i) * static_cast<float>(strokes) * 180.0f / static_cast<float>(segments);
    char text[48];
    std::snprintf(text, sizeof text, "%u (%0.0f deg)", i, static_cast<double>(angle));
    items.emplace_back(text);
  }
  return items;
}

LSDeviceLists LSListsForRecord(const DAQStructure& daq, const DAQDeviceInfo* device, uint32_t kind,
                               const LSChannel& record, int32_t range_code, const Translate& translate) {
  LSDeviceLists lists;
  const LSKindLayout& layout = LSKindOf(kind);
  if (layout.kind == LS_FREQUENCY) FrequencyFilters(device, record.terminal_config, translate, &lists);
  if (device == nullptr) return lists;
  lists.enabled = true;
  switch (layout.channels) {
    case LSChannelSource::kAnalogueInputs:
      AnalogueLists(daq, *device, layout.kind, record.task_position, static_cast<int32_t>(record.terminal_config),
                    range_code, translate, &lists);
      break;
    case LSChannelSource::kDigitalLines:
      SetNames(ListDeviceChannels(device->trigger_sources, record.physical_channel), &lists.channels,
               &lists.channel_selection, false);
      break;
    case LSChannelSource::kPFITerminals:
      SetNames(ListDeviceChannels(device->pfi_lines, record.physical_channel), &lists.channels,
               &lists.channel_selection, false);
      SetNames(ListDeviceChannels(device->counters, record.physical_channel2), &lists.configurations,
               &lists.configuration_selection, false);
      break;
  }
  return lists;
}

LSDeviceLists LSListsForNewDevice(const DAQStructure& daq, const DAQDeviceInfo* device, uint32_t kind,
                                  const LSChannel& record, int32_t configuration, int32_t range_code,
                                  const Translate& translate) {
  LSDeviceLists lists;
  if (device == nullptr) return lists;
  lists.enabled = true;
  const LSKindLayout& layout = LSKindOf(kind);
  switch (layout.channels) {
    case LSChannelSource::kAnalogueInputs:
      AnalogueLists(daq, *device, layout.kind, record.task_position, configuration, range_code, translate, &lists);
      break;
    case LSChannelSource::kDigitalLines:
      SetNames(ListDeviceChannels(device->trigger_sources, nullptr), &lists.channels, &lists.channel_selection, true);
      break;
    case LSChannelSource::kPFITerminals:
      SetNames(ListDeviceChannels(device->pfi_lines, nullptr), &lists.channels, &lists.channel_selection, true);
      SetNames(ListDeviceChannels(device->counters, nullptr), &lists.configurations, &lists.configuration_selection,
               true);
      break;
  }
  return lists;
}

UnitLabels LSUnitLabels(const std::string& units, uint32_t kind, const Translate& translate) {
  return {units + Translated(translate, LSKindOf(kind).slope_suffix), units};
}

CalibrationTexts LSCalibrationTexts(const LSChannel& record) {
  CalibrationTexts texts;
  if (record.coefficient_count >= 1) texts.offset = NumberText(record.coefficients[0]);
  if (record.coefficient_count >= 2) texts.slope = NumberText(record.coefficients[1]);
  return texts;
}

std::optional<std::string> FirstLSFailure(const LSChannelPageValues& values, uint32_t segments,
                                          const Translate& translate) {
  const auto fail = [&translate](const char* text) { return std::optional<std::string>(Translated(translate, text)); };
  if (values.device == nullptr) return fail("You must select a valid device");
  if (values.kind_selection < 0 || values.kind_selection > 3) return fail("You must select a valid channel type");
  switch (kLSKinds[values.kind_selection].kind) {
    case LS_ANALOGUE:
      if (values.configuration < 0) return fail("You must select a valid input configuration");
      if (values.range < 0 || values.range_code < kFirstInputRange || values.range_code > kLastInputRange)
        return fail("You must select a valid input voltage range");
      break;
    case LS_THERMOCOUPLE:
      if (values.configuration < 0 || values.configuration > 7) return fail("You must select a valid thermocouple type");
      break;
    case LS_FREQUENCY:
      if (values.range < 0) return fail("You must select a valid filter selection");
      break;
    default: break;
  }
  if (values.channel < 0) return fail("You must select a valid channel");
  if (values.segment < 0 || static_cast<uint32_t>(values.segment) >= segments)
    return fail("You must select a valid segment");
  return std::nullopt;
}

std::optional<LSNumberRefusal> UnreadableLSNumber(const LSChannelPageValues& values, const Translate& translate) {
  if (values.kind_selection < 0 || values.kind_selection > 3 || !kLSKinds[values.kind_selection].scaling)
    return std::nullopt;
  const struct {
    LSNumberField field;
    bool edited;
    const char* label;
    const std::string& text;
  } fields[] = {{LSNumberField::kSlope, values.slope_edited, "Slope", values.slope_text},
                {LSNumberField::kOffset, values.offset_edited, "Offset", values.offset_text}};
  for (const auto& field : fields) {
    if (!field.edited) continue;
    const kordal::util::NumberReading reading =
        kordal::util::ReadNumberField(FloatField(Translated(translate, field.label)), field.text, translate);
    if (!reading.value) return LSNumberRefusal{field.field, reading.refusal};
  }
  return std::nullopt;
}

bool WriteLSChannel(const LSChannelPageValues& values, LSChannel* record) {
  if (record == nullptr || values.device == nullptr || values.kind_selection < 0 || values.kind_selection > 3) return false;
  const LSKindLayout& kind = kLSKinds[values.kind_selection];
  record->device_serial = values.device->serial_number;
  WriteByKind(values, kind, record);
  record->task_position = static_cast<uint32_t>(values.channel);
  CopyAsciiField(record->physical_channel, values.channel_text);
  record->input_kind = kind.kind;
  record->filter = FilterConfig{FILTER_NONE, 500.0f, 500.0f, 0};
  record->digital = DigitalConfig{DIGITAL_NONE, 2.0f, 1.0f, 0, 1.0f};
  record->segment = static_cast<uint32_t>(values.segment);
  CopyAsciiField(record->name, values.name);
  CopyAsciiField(record->description, values.description);
  if (kind.kind == LS_THERMOCOUPLE) {
    record->type = CHANNEL_TEMPERATURE;
    CopyAsciiField(record->units, values.units_choice_text);
    record->coefficient_count = 2;
    record->coefficients[0] = 0.0f;
    record->coefficients[1] = 1.0f;
    return false;
  }
  record->type = CHANNEL_LS_DAQ;
  CopyAsciiField(record->units, values.units_text);
  if (record->coefficient_count <= 2) {
    WriteStraightLine(values, record);
    return false;
  }
  return values.slope_edited || values.offset_edited;
}

}  // namespace kordal::dialogs
