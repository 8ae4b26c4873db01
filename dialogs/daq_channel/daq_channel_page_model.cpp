/*
 * Converts between a stored input channel and the page that edits it: device capabilities and
 * stored floats become lists, labels and texts, and edited texts become record fields again. The
 * layout functions and the write functions are inverses of one another, so a formula or unit
 * changed in one direction must change in the other. On the way back, UnreadableNumber and
 * FirstFailure give the refusals, and WriteDAQChannel then stores the values in a fixed order,
 * because the record's old type and sensor kind decide which shown texts are read. Pressure
 * calibrations are stored in bar whatever unit the page shows. The functions keep no state between
 * calls and pass everything through their arguments.
 */
#include "dialogs/daq_channel/daq_channel_page_model.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "analysis/filedata.h"
#include "daq/setup_rules.h"
#include "dialogs/shared/alarm_settings_model.h"
#include "dialogs/shared/typed_fields.h"
#include "util/log.h"
#include "util/shown_text.h"
#include "util/utilities.h"

namespace kordal::dialogs {

namespace {

using kordal::util::Filled;

constexpr uint32_t kCrankAngleClass = 1;
constexpr uint32_t kAnalogueMask = 0x3;
constexpr uint32_t kDigitalMask = 0x5;
// Magnitudes below this count as zero wherever a gain is divided by or a slope is worked out.
constexpr float kSmallestGain = 1.1920929e-7f;
// The reciprocal of the psi factor in PressureFactor. The two must agree, or an Optrand
// sensitivity would be stored as another value than the one shown.
constexpr double kPsiPerBar = 14.503775;
constexpr double kSensitivityWarning = 100.0;
constexpr int32_t kDigitalRange = 6;  // "0-5V"

// The row order is the order shown, while the code is what a record stores and also the bit tested
// in a device's range mask: mask 0x42 has bits 1 and 6 set and offers "±10V" and "0-5V". Codes
// must stay below 32 for the shift in RangeItems.
constexpr RangeItem kRanges[] = {
    {"±60V", 9},     {"±10V", 1},     {"±5V", 2},      {"±2.5V", 18},   {"±2V", 3},      {"±1.25V", 22},
    {"±1V", 4},      {"±500mV", 11},  {"±250mV", 20},  {"±200mV", 12},  {"±100mV", 13},  {"0-60V", 10},
    {"0-10V", 5},    {"0-5V", 6},     {"0-2.5V", 17},  {"0-2V", 7},     {"0-1.25V", 21}, {"0-1V", 8},
    {"0-500mV", 14}, {"0-250mV", 19}, {"0-200mV", 15}, {"0-100mV", 16},
};

// The label is also a key: FillConfigurations lists it untranslated and StringToTerminalConfig
// compares the chosen text with it to get the code back. Translating it in one place would break
// that match.
struct Configuration {
  const char* label;
  int32_t code;
};
// The order the choice lists them in, and the order a replacement is picked in.
constexpr Configuration kShownConfigurations[] = {{"Differential", TERMINAL_DIFFERENTIAL},
                                                  {"RSE", TERMINAL_RSE},
                                                  {"NRSE", TERMINAL_NRSE},
                                                  {"Pseudodifferential", TERMINAL_PSEUDO_DIFFERENTIAL}};
constexpr int32_t kPreferredConfigurations[] = {TERMINAL_DIFFERENTIAL, TERMINAL_PSEUDO_DIFFERENTIAL, TERMINAL_RSE,
                                                TERMINAL_NRSE};

constexpr int32_t kLowestRangeCode = 1;
constexpr int32_t kHighestRangeCode = 22;

struct ThermocoupleType {
  const char* label;
  int32_t value;  // the NI-DAQmx thermocouple type
};
// Positions matter here: ThermocoupleTypeAt turns a list position into a value, and
// FillThermocoupleTypes falls back on position 1, which has to remain "K Type".
constexpr ThermocoupleType kThermocoupleTypes[] = {{"J Type", 10072}, {"K Type", 10073}, {"N Type", 10077},
                                                   {"R Type", 10082}, {"S Type", 10085}, {"T Type", 10086},
                                                   {"B Type", 10047}, {"E Type", 10055}};

// printf of one number; empty for a value that is no finite number.
std::string NumberText(const char* format, double value) {
  // Reached by ordinary records too: a stored slope of 0 makes LayoutOptrand divide by zero, and
  // its fields then show empty instead of "inf" or "nan".
  if (!std::isfinite(value)) return {};
  // With "%f" the largest float needs a sign, 39 digits, a point and six decimals, 47 characters
  // in all. snprintf cuts a longer text instead of overrunning the buffer.
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// LayoutCalibration and WriteSlopeOffset both branch on this test, so a type added here gets latch
// levels in place of slope and offset in both directions.
bool IsPositionSensor(uint32_t type) { return type == CHANNEL_CPS || type == CHANNEL_CID; }

bool Offered(uint32_t type, bool digital) {
  const ChannelTypeDefinition* definition = Get_Channel_Type_Definition(type);
  if (definition == nullptr || definition->abscissa_type != kCrankAngleClass) return false;
  const uint32_t wanted = digital ? kDigitalMask : kAnalogueMask;
  // Compared with the whole mask, since both bits are needed: inputs of 0x4 lack bit 0 and are
  // refused for digital as well as analogue, while 0x7 is offered for both.
  return (definition->inputs & wanted) == wanted;
}

// The number is a position in the linked list, 0 being its head. The result is null when the list
// is empty or shorter than that, so callers have to test it.
const DAQChannelInfo* InputAt(const DAQDeviceInfo& device, uint32_t number) {
  const DAQChannelInfo* input = device.ai_channels;
  for (uint32_t i = 0; input != nullptr && i < number; ++i) input = input->next;
  return input;
}

// The attribute is a bit mask of terminal codes. With RSE and NRSE set (0x3) and Differential (4)
// wanted, the search passes over 4 and 8 and returns RSE (1). When none of the four bits is set
// the result is still Differential, so a caller cannot tell from it that nothing is supported.
int32_t SupportedConfiguration(uint32_t attribute, int32_t wanted) {
  if ((attribute & static_cast<uint32_t>(wanted)) != 0) return wanted;
  for (int32_t code : kPreferredConfigurations)
    if ((attribute & static_cast<uint32_t>(code)) != 0) return code;
  return TERMINAL_DIFFERENTIAL;
}

void FillConfigurations(uint32_t attribute, int32_t wanted, const Translate& translate, AnalogueInputLists* lists) {
  const int32_t selected = SupportedConfiguration(attribute, wanted);
  for (const Configuration& configuration : kShownConfigurations) {
    if ((attribute & static_cast<uint32_t>(configuration.code)) == 0) continue;
    // The size before the push is the index this entry is about to get. It differs from the table
    // position once entries were skipped: for RSE and Pseudodifferential alone (0x9), the latter
    // is at 1 in the list but at 3 in the table.
    if (configuration.code == selected) lists->configuration_selection = static_cast<int>(lists->configurations.size());
    lists->configurations.emplace_back(configuration.label);
  }
  // One entry with a selection keeps the choice from being empty, which FirstFailure would refuse.
  // Its text is no known label, so StringToTerminalConfig turns it into Differential.
  if (lists->configurations.empty()) {
    lists->configurations.push_back(Translated(translate, "Default"));
    lists->configuration_selection = 0;
  }
}

void FillRanges(uint32_t mask, int32_t code, AnalogueInputLists* lists) {
  lists->ranges = RangeItems(mask);
  if (lists->ranges.empty()) return;
  // A code outside the table's codes, such as 0, takes the first range. A code inside them that
  // the device lacks leaves the selection at -1, so that the user has to choose: with mask 0x42,
  // code 0 selects "±10V" and code 9 selects nothing.
  if (code < kLowestRangeCode || code > kHighestRangeCode) {
    lists->range_selection = 0;
    return;
  }
  for (std::size_t i = 0; i < lists->ranges.size(); ++i)
    if (lists->ranges[i].code == code) lists->range_selection = static_cast<int>(i);
}

bool SingleEndedCapable(uint32_t attribute) { return (attribute & (TERMINAL_RSE | TERMINAL_NRSE)) != 0; }

bool TakesAPair(int32_t configuration) {
  return configuration == TERMINAL_DIFFERENTIAL || configuration == TERMINAL_PSEUDO_DIFFERENTIAL;
}

// The voltage input's lists: ranges, then the configuration the stored channel supports, the
// inputs that configuration leaves usable (a differential pair takes two single-ended
// inputs) and the configurations of the channel the number then points at.
uint32_t FillVoltageInput(const DAQDeviceInfo& device, const AnalogueInputRequest& request, const Translate& translate,
                          AnalogueInputLists* lists) {
  FillRanges(device.ai_range_mask, request.range_code, lists);
  int32_t configuration = request.configuration;
  bool single_ended_capable = false;
  // A stored number beyond the device's list finds no input. The requested configuration then
  // stands unchecked and the count below is not halved.
  if (const DAQChannelInfo* input = InputAt(device, request.channel_number)) {
    configuration = SupportedConfiguration(input->attribute, configuration);
    single_ended_capable = SingleEndedCapable(input->attribute);
  }
  uint32_t usable = device.ai_channel_count;
  // With 16 inputs that can also be single-ended, a differential channel leaves 8 usable, numbers
  // 0 to 7, and a stored number 9 becomes 7. Inputs that offer no single-ended wiring are not
  // halved.
  if (TakesAPair(configuration) && single_ended_capable) usable /= 2;
  lists->channel_number = request.channel_number;
  // The test for zero comes first because the count is unsigned, and usable - 1 would wrap to a
  // huge number on a device without inputs.
  if (usable > 0 && lists->channel_number >= usable) lists->channel_number = usable - 1;
  // Looked up again because the number may just have been lowered, and the configurations listed
  // must be those of the channel it now names.
  const DAQChannelInfo* current = lists->channel_number < usable ? InputAt(device, lists->channel_number) : nullptr;
  lists->configuration_enabled = current != nullptr;
  if (current != nullptr) FillConfigurations(current->attribute, configuration, translate, lists);
  return usable;
}

void FillThermocoupleTypes(int32_t stored, const Translate& translate, AnalogueInputLists* lists) {
  lists->configuration_selection = 1;  // "K Type" for a value that is no thermocouple type
  for (std::size_t i = 0; i < std::size(kThermocoupleTypes); ++i) {
    lists->configurations.push_back(Translated(translate, kThermocoupleTypes[i].label));
    if (kThermocoupleTypes[i].value == stored) lists->configuration_selection = static_cast<int>(i);
  }
  lists->configuration_enabled = true;
}

// ---- Calibration rows -----------------------------------------------------------------------

void LayoutPressureChoice(CalibrationLayout* layout, int selection) {
  layout->units = UnitsControl::kPressureChoice;
  layout->units_selection = selection;
}

// The unit choice starts at bar because the transducer gain is stored per bar. The slope itself is
// not shown; WriteChargeAmplifier works it out from the two gains.
void LayoutChargeAmplifier(const DAQChannel& record, const Translate& translate, CalibrationLayout* layout) {
  LayoutPressureChoice(layout, 0);
  layout->slope_label = Translated(translate, "Charge Amp Gain");
  layout->slope_units = Translated(translate, "pC/V");
  layout->slope_text = NumberText("%f", record.charge_amp_gain);
  layout->offset_label = Translated(translate, "Transducer Gain");
  layout->offset_units = Translated(translate, "pC/bar");
  layout->offset_text = NumberText("%f", record.transducer_gain);
}

void LayoutOptrand(const DAQChannel& record, const Translate& translate, CalibrationLayout* layout) {
  LayoutPressureChoice(layout, 2);
  const double slope = record.slope;
  layout->slope_label = Translated(translate, "Transducer Gain");
  layout->slope_units = Translated(translate, "mV/psi");
  // The stored slope is in bar per volt, so this goes through psi per volt and inverts it: 20
  // bar/V is 290.0755 psi/V, which shows as about 3.4474 mV/psi.
  layout->slope_text = NumberText("%f", 1000.0 / (slope * kPsiPerBar));
  layout->offset_label = Translated(translate, "Minimum Voltage");
  layout->offset_units = Translated(translate, "V");
  // The voltage at which slope times voltage plus offset is zero: slope 20 and offset -10 give 0.5
  // V.
  layout->offset_text = NumberText("%f", -static_cast<double>(record.offset) / slope);
  layout->select_range = 6;
}

void LayoutPositionSensor(const DAQChannel& record, bool digital, const Translate& translate,
                          CalibrationLayout* layout) {
  layout->units = UnitsControl::kFixedText;
  layout->units_text = "V";
  layout->position_rows = false;
  // No levels are shown for a digital channel, so the slope and offset texts stay empty.
  // WriteSlopeOffset returns early in the same case, and the two must stay in step.
  if (digital) {
    layout->scaling_rows = false;
    return;
  }
  layout->slope_label = Translated(translate, "Latch High");
  layout->offset_label = Translated(translate, "Latch Low");
  layout->slope_units = layout->offset_units = Translated(translate, "V");
  layout->slope_text = NumberText("%f", record.digital.set_high);
  layout->offset_text = NumberText("%f", record.digital.clear_low);
}

void LayoutSlopeOffset(const DAQChannel& record, uint32_t type, bool digital, const Translate& translate,
                       CalibrationLayout* layout) {
  std::string units;
  if (type == CHANNEL_CYLPR) {
    LayoutPressureChoice(layout, 0);
    units = kPressureUnits[0];
  } else {
    layout->units = UnitsControl::kFreeText;
    // The length is bounded by the array because a units text that fills the field may have no
    // terminator.
    layout->units_text = units = std::string(record.units, strnlen(record.units, sizeof record.units));
  }
  layout->slope_label = Translated(translate, "Slope");
  layout->offset_label = Translated(translate, "Offset");
  const UnitLabels labels = UnitLabelsFor(units, digital, translate);
  layout->slope_units = labels.slope_units;
  layout->offset_units = labels.offset_units;
  // Nine significant digits are enough to give back the same float when the text is read. The "%f"
  // of the other layouts keeps six decimals, so there a reread value can differ from the stored
  // one.
  layout->slope_text = NumberText("%.9g", record.slope);
  layout->offset_text = NumberText("%.9g", record.offset);
}

// ---- Write-back -----------------------------------------------------------------------------

double PressureFactor(int position) {
  // Gives the bar in one unit at that position of kPressureUnits, so the cases must follow that
  // array: 1 is kPa, 2 is psi, and bar or no selection gives 1.
  switch (position) {
    case 1: return 0.01;
    case 2: return 0.06894757;
    default: return 1.0;
  }
}

// Has to match the selection the layout functions pass to LayoutPressureChoice, psi for Optrand
// and bar otherwise. If they differed, ReadingFor would take an untouched unit for a changed one
// and rewrite the stored floats from rounded texts.
int FirstUnitsPosition(int32_t sensor_kind) { return sensor_kind == GAIN_VOLTAGE_OFFSET ? 2 : 0; }

// A typed value as UnreadableNumber checked it, exactly as typed before it is stored.
std::optional<double> TypedValue(const std::string& text) {
  return kordal::util::ReadNumberField(kordal::util::NumberField{}, text, nullptr).value;
}

// Which shown values OK reads: all after a change of type or sensor kind or of the unit, else
// those whose text was edited.
struct Reading {
  bool all = false;
  double factor = 1.0;
  // An empty result stands for both "not to be read" and "not a number", and the write functions
  // treat the two alike by keeping the stored field.
  std::optional<double> Take(const std::string& text, bool edited) const {
    return all || edited ? TypedValue(text) : std::nullopt;
  }
};

// Must run while the record still holds its old type and sensor kind, and needs a type in the page
// values, as it is dereferenced without a test. After such a change the shown texts mean other
// quantities, so unedited ones are read as well.
Reading ReadingFor(const DAQChannelPageValues& values, const DAQChannel& record) {
  Reading reading;
  const ChannelTypeItem& type = *values.type;
  const bool type_changed = type.type != record.type || type.sensor_kind != record.gain_type;
  const bool unit_changed = values.units_position >= 0 && values.units_position != FirstUnitsPosition(type.sensor_kind);
  reading.all = type_changed || unit_changed;
  // Needed even when the unit was not changed: Optrand starts at psi, so an edited sensitivity
  // still has to be converted.
  if (values.units_position >= 0) reading.factor = PressureFactor(values.units_position);
  return reading;
}

void SetUnits(DAQChannel* record, const std::string& units) { CopyAsciiField(record->units, units); }

void WriteChargeAmplifier(const DAQChannelPageValues& values, const Reading& reading, DAQChannel* record) {
  SetUnits(record, kPressureUnits[0]);
  const std::optional<double> amplifier = reading.Take(values.slope_text, values.slope_edited);
  const std::optional<double> transducer = reading.Take(values.offset_text, values.offset_edited);
  // Returning here keeps slope and offset bit for bit; recomputing them from the gains could alter
  // the last digits.
  if (!amplifier && !transducer) return;
  if (amplifier) record->charge_amp_gain = static_cast<float>(*amplifier);
  // The pressure unit is in the denominator, so the factor divides: 0.2 pC/kPa over 0.01 bar per
  // kPa is 20 pC/bar.
  if (transducer) record->transducer_gain = static_cast<float>(*transducer / reading.factor);
  // Guards the division below. ZeroDivisor refuses an edited gain this small, so this is for one
  // that was stored or merely shown.
  if (std::fabs(record->transducer_gain) < kSmallestGain) record->transducer_gain = 1.0f;
  // pC/V over pC/bar leaves bar/V: 100 pC/V with 20 pC/bar gives a slope of 5. Both gains are
  // taken from the record, so editing one of them combines it with the stored other.
  record->slope = static_cast<float>(static_cast<double>(record->charge_amp_gain) / record->transducer_gain);
  record->offset = 0.0f;
}

void WriteOptrand(const DAQChannelPageValues& values, const Reading& reading, DAQChannel* record) {
  SetUnits(record, kPressureUnits[0]);
  std::optional<double> sensitivity = reading.Take(values.slope_text, values.slope_edited);
  const std::optional<double> minimum = reading.Take(values.offset_text, values.offset_edited);
  if (sensitivity && *sensitivity == 0.0) sensitivity.reset();  // no slope to be had: as if unreadable
  if (!sensitivity && !minimum) return;
  // Kept aside because the stored offset can be turned back into a voltage only with the slope it
  // was stored with.
  const double old_slope = record->slope;
  double slope = old_slope;
  if (sensitivity) {
    // The inverse of LayoutOptrand: 20 mV/psi gives 1000 * 0.06894757 / 20, about 3.4474 bar/V.
    slope = 1000.0 * reading.factor / *sensitivity;
    if (std::fabs(slope) < kSmallestGain) slope = 1.0;
  }
  // When the sensitivity alone was typed, the minimum voltage is recovered from the old pair so
  // that it survives the new slope. Slope 20 with offset -10 means 0.5 V, and a new slope of 40
  // then stores offset -20. An old slope of 0 gives no voltage, so 0 V is used.
  const double minimum_voltage = minimum ? *minimum : (old_slope != 0.0 ? -record->offset / old_slope : 0.0);
  record->slope = static_cast<float>(slope);
  record->offset = static_cast<float>(-minimum_voltage * slope);
}

void WriteSlopeOffset(const DAQChannelPageValues& values, const Reading& reading, DAQChannel* record) {
  const bool digital = !kordal::daq::IsAnalogueChannel(*record);
  const uint32_t type = values.type->type;
  if (type == CHANNEL_CYLPR && !digital)
    SetUnits(record, kPressureUnits[0]);
  else if (values.units_edited)
    SetUnits(record, values.units_text);
  if (IsPositionSensor(type)) {
    if (digital) return;  // the latch levels are not shown
    if (auto high = reading.Take(values.slope_text, values.slope_edited)) record->digital.set_high = *high;
    if (auto low = reading.Take(values.offset_text, values.offset_edited)) record->digital.clear_low = *low;
    // A position sensor works with its latch levels, so the scaling is reset to neutral whether or
    // not a level was edited. This clears a slope left over from another channel type.
    record->slope = 1.0f;
    record->offset = 0.0f;
    return;
  }
  // Here the pressure unit is in the numerator, so the factor multiplies: 100 kPa/V is stored as 1
  // bar/V. With the pressure choice hidden the factor is 1.
  if (auto slope = reading.Take(values.slope_text, values.slope_edited))
    record->slope = static_cast<float>(*slope * reading.factor);
  if (auto offset = reading.Take(values.offset_text, values.offset_edited))
    record->offset = static_cast<float>(*offset * reading.factor);
}

void WriteCalibration(const DAQChannelPageValues& values, const Reading& reading, DAQChannel* record) {
  // The sensor kind is tested without the type because ChannelTypeItems gives the charge amplifier
  // and Optrand kinds to cylinder pressure alone.
  const bool analogue = kordal::daq::IsAnalogueChannel(*record);
  if (analogue && values.type->sensor_kind == GAIN_CHARGE_AMP)
    WriteChargeAmplifier(values, reading, record);
  else if (analogue && values.type->sensor_kind == GAIN_VOLTAGE_OFFSET)
    WriteOptrand(values, reading, record);
  else
    WriteSlopeOffset(values, reading, record);
}

// The typed TDC offset, only without a firing order and when its text was edited.
bool WriteTypedTDCOffset(const DAQChannelPageValues& values, const DAQStructure& daq, DAQChannel* record) {
  // With a firing order WriteCylinder works the offset out from the cylinder, so a typed one has
  // no say.
  if (HasFiringOrder(daq) || !values.tdc_edited) return false;
  const std::optional<double> typed = TypedValue(values.tdc_text);
  if (!typed) return false;
  const TDCOffset offset = NormaliseTDCOffset(*typed, daq.engine.number_of_strokes, daq.minimum_resolution);
  record->tdc_offset = offset.value;
  return offset.modified;
}

void WriteCylinder(const DAQChannelPageValues& values, const DAQStructure& daq, DAQChannel* record) {
  // The selection counts from 0 and the record from 1, so 0 to 15 are stored as 1 to 16. A
  // selection outside that leaves both the cylinder and its offset as they were.
  if (values.cylinder < 0 || values.cylinder >= 16) return;
  record->cylinder = static_cast<uint32_t>(values.cylinder) + 1;
  if (HasFiringOrder(daq))
    record->tdc_offset = firing_order_offset(static_cast<int32_t>(daq.engine.firing_order), record->cylinder,
                                             daq.engine.number_of_strokes);
}

void WriteInput(const DAQChannelPageValues& values, DAQChannel* record) {
  if (!kordal::daq::IsAnalogueChannel(*record)) {
    record->terminal_config = 0;
    record->range = kDigitalRange;
    return;
  }
  // Goes by text, not by list position, because the list leaves out configurations the channel
  // does not support.
  record->terminal_config = StringToTerminalConfig(values.configuration_text);
  // A code outside these bounds leaves the stored range in place.
  if (values.range_code >= kFirstInputRange && values.range_code <= kLastInputRange) record->range = values.range_code;
}

// A transducer's gain the slope is worked out by dividing by, when its text was edited and
// is too close to 0 for that: its refusal naming the field and the text. The slope was once
// set to 1 (or the typed gain dropped) without a word.
std::optional<std::string> ZeroDivisor(const DAQChannelPageValues& values, const Translate& translate) {
  if (values.type == nullptr) return std::nullopt;
  const int32_t kind = values.type->sensor_kind;
  // The divisor sits in different fields: the charge amplifier shows its transducer gain in the
  // offset field, Optrand in the slope field.
  const bool charge = kind == GAIN_CHARGE_AMP && values.offset_edited;
  const bool optrand = kind == GAIN_VOLTAGE_OFFSET && values.slope_edited;
  if (!charge && !optrand) return std::nullopt;
  const std::string& label = charge ? values.offset_label : values.slope_label;
  const std::string& text = charge ? values.offset_text : values.slope_text;
  const std::optional<double> gain = TypedValue(text);
  // UnreadableNumber has already refused an edited text that does not read, so there is nothing to
  // add here.
  if (!gain) return std::nullopt;
  const double factor = values.units_position >= 0 ? PressureFactor(values.units_position) : 1.0;
  const double slope = charge ? 0.0 : 1000.0 * factor / *gain;
  // For Optrand in bar, 1e10 mV/bar gives a slope of 1e-7, which is too small. A gain of 0 gives
  // an infinite slope, which passes this test and is caught by the next one. The negated
  // comparison also refuses a slope that is not a number.
  const bool too_small = charge ? std::fabs(*gain / factor) < kSmallestGain : !(std::fabs(slope) >= kSmallestGain);
  const bool too_large = !charge && !std::isfinite(static_cast<float>(slope));
  if (!too_small && !too_large) return std::nullopt;
  return label + ": \"" + text + "\" " + Translated(translate, "gives no slope the channel can hold.");
}

}  // namespace

std::vector<ChannelTypeItem> ChannelTypeItems(bool digital, const Translate& translate) {
  std::vector<ChannelTypeItem> items;
  for (uint32_t type = 1; type < kNumberOfChannelTypes; ++type) {
    if (!Offered(type, digital)) continue;
    // Offered returned true, which it does only for a type that has a definition, so the pointer
    // is not null here.
    const std::string description = Get_Channel_Type_Definition(type)->description;
    if (type == CHANNEL_CYLPR && !digital) {
      items.push_back({type, GAIN_CHARGE_AMP, Filled(Translated(translate, "%s - Charge Amplifier"), {description})});
      items.push_back({type, GAIN_VOLTAGE_OFFSET, Filled(Translated(translate, "%s - Optrand"), {description})});
      items.push_back({type, GAIN_SLOPE_OFFSET, Filled(Translated(translate, "%s - Other"), {description})});
    } else {
      items.push_back({type, GAIN_SLOPE_OFFSET, description});
    }
  }
  return items;
}

int FindChannelTypeItem(const std::vector<ChannelTypeItem>& items, uint32_t type, int32_t sensor_kind) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].type != type) continue;
    // Types other than cylinder pressure have a single item, so the sensor kind is ignored for
    // them. A digital list holds cylinder pressure under the slope and offset kind alone, and a
    // record of another kind reaches it through the second loop.
    if (type != CHANNEL_CYLPR || items[i].sensor_kind == sensor_kind) return static_cast<int>(i);
  }
  // A cylinder-pressure record of another sensor kind shows as "Other".
  if (type == CHANNEL_CYLPR)
    for (std::size_t i = 0; i < items.size(); ++i)
      if (items[i].type == type && items[i].sensor_kind == GAIN_SLOPE_OFFSET) return static_cast<int>(i);
  return -1;
}

std::vector<RangeItem> RangeItems(uint32_t range_mask) {
  std::vector<RangeItem> items;
  for (const RangeItem& range : kRanges)
    if ((range_mask & (1u << range.code)) != 0) items.push_back(range);
  return items;
}

int32_t StringToTerminalConfig(const std::string& text) {
  for (const Configuration& configuration : kShownConfigurations)
    if (text == configuration.label) return configuration.code;
  logmessage(LOG_NOTICE, "Terminal configuration invalid: %s\n", text.c_str());
  return TERMINAL_DIFFERENTIAL;
}

AnalogueInputLists AnalogueInputChoices(const DAQDeviceInfo* device, const AnalogueInputRequest& request,
                                        const Translate& translate) {
  AnalogueInputLists lists;
  if (device == nullptr) return lists;
  // Stays 0 for a kind that is neither voltage nor thermocouple: the result is then enabled, but
  // with empty lists and no selection.
  uint32_t usable = 0;
  lists.channel_number = request.channel_number;
  if (request.kind == kVoltageInput) {
    usable = FillVoltageInput(*device, request, translate, &lists);
  } else if (request.kind == kThermocoupleInput) {
    FillThermocoupleTypes(request.configuration, translate, &lists);
    usable = device->ai_channel_count;
  }
  lists.enabled = true;
  const DAQChannelInfo* input = device->ai_channels;
  // Stops at whichever ends first, the usable count or the linked list, so fewer names than the
  // device's count are possible. The checks below therefore go by the list built here.
  for (uint32_t i = 0; input != nullptr && i < usable; ++i, input = input->next)
    lists.channels.push_back(std::string("/") + input->name);
  if (lists.channel_number < lists.channels.size()) {
    lists.channel_selection = static_cast<int>(lists.channel_number);
    return lists;
  }
  // Reached when the number has no entry in the list. If numbers 0 to 7 are in use and 8 inputs
  // are listed, the free number 8 is not listed either, and the selection stays -1.
  const uint32_t free = FreeChannelNumber(request.used_numbers);
  if (free < lists.channels.size()) {
    lists.channel_number = free;
    lists.channel_selection = static_cast<int>(free);
  }
  return lists;
}

// Counts up from 0, so {0, 1, 3} gives 2 and an empty list gives 0. Order and duplicates in the
// list make no difference.
uint32_t FreeChannelNumber(const std::vector<uint32_t>& used_numbers) {
  uint32_t candidate = 0;
  while (std::find(used_numbers.begin(), used_numbers.end(), candidate) != used_numbers.end()) ++candidate;
  return candidate;
}

std::vector<uint32_t> UsedChannelNumbers(const DAQStructure& daq, const DAQChannel* edited) {
  std::vector<uint32_t> numbers;
  // Compares numbers, not addresses, so the edited record may be a copy of the one in the list.
  // Another channel that shares its number is left out as well.
  for (const DAQChannel* channel = daq.daq_channels; channel != nullptr; channel = channel->next)
    if (edited == nullptr || channel->channel_number != edited->channel_number)
      numbers.push_back(channel->channel_number);
  return numbers;
}

int32_t ThermocoupleTypeAt(int position) {
  // The negative test must come first, since -1 cast to size_t would be a huge position.
  // FillThermocoupleTypes shows the 0 returned here as "K Type".
  if (position < 0 || static_cast<std::size_t>(position) >= std::size(kThermocoupleTypes)) return 0;
  return kThermocoupleTypes[position].value;
}

// Type and sensor kind are arguments because the user may have chosen others than the record
// holds; the numbers still come from the record. A digital channel skips the first two branches,
// so its cylinder pressure is shown with plain slope and offset.
CalibrationLayout LayoutCalibration(const DAQChannel& record, uint32_t type, int32_t sensor_kind,
                                    const Translate& translate) {
  CalibrationLayout layout;
  const bool digital = !kordal::daq::IsAnalogueChannel(record);
  if (!digital && type == CHANNEL_CYLPR && sensor_kind == GAIN_CHARGE_AMP)
    LayoutChargeAmplifier(record, translate, &layout);
  else if (!digital && type == CHANNEL_CYLPR && sensor_kind == GAIN_VOLTAGE_OFFSET)
    LayoutOptrand(record, translate, &layout);
  else if (IsPositionSensor(type))
    LayoutPositionSensor(record, digital, translate, &layout);
  else
    LayoutSlopeOffset(record, type, digital, translate, &layout);
  return layout;
}

UnitLabels UnitLabelsFor(const std::string& units, bool digital, const Translate& translate) {
  return {units + Translated(translate, digital ? "/bit" : "/V"), units};
}

std::optional<UnitLabels> PressureUnitLabels(int32_t sensor_kind, int position, const CalibrationLayout& layout,
                                             const Translate& translate) {
  if (layout.units != UnitsControl::kPressureChoice) return std::nullopt;
  const bool known = position >= 0 && position < 3;
  const std::string unit = known ? kPressureUnits[position] : "units";
  // Changes just the labels that contain the pressure unit: the charge amplifier's pC/V and
  // Optrand's V are carried over from the layout.
  switch (sensor_kind) {
    case GAIN_CHARGE_AMP: return UnitLabels{layout.slope_units, Translated(translate, ("pC/" + unit).c_str())};
    case GAIN_VOLTAGE_OFFSET: return UnitLabels{Translated(translate, ("mV/" + unit).c_str()), layout.offset_units};
    default: return UnitLabels{Translated(translate, (unit + "/V").c_str()), Translated(translate, unit.c_str())};
  }
}

// The cast makes the test a signed one: a value with all 32 bits set reads as -1 and means no
// firing order, while 0 is a valid one.
bool HasFiringOrder(const DAQStructure& daq) { return static_cast<int32_t>(daq.engine.firing_order) >= 0; }

std::string TDCOffsetText(float degrees) {
  std::string text = NumberText("%f", degrees);
  FormatNumberString(text);
  return text;
}

std::vector<std::string> CylinderItems(uint32_t cylinders) {
  std::vector<std::string> items;
  for (uint32_t cylinder = 1; cylinder <= cylinders; ++cylinder) items.push_back(std::to_string(cylinder));
  return items;
}

// A cylinder beyond the count, such as 6 on a four-cylinder engine, gives -1 and not the nearest
// item, so that FirstFailure can ask for a choice.
int CylinderSelection(uint32_t cylinder, uint32_t cylinders) {
  if (cylinder == 0) return cylinders > 0 ? 0 : -1;
  return cylinder <= cylinders ? static_cast<int>(cylinder) - 1 : -1;
}

// The order puts causes before effects: without a device the lists are empty, so the device is
// named before the selections missing because of it. A digital channel skips configuration and
// range, as WriteInput stores fixed values for them.
std::optional<std::string> FirstFailure(const DAQChannelPageValues& values, bool digital, const Translate& translate) {
  const char* failure = nullptr;
  if (values.device == nullptr)
    failure = "You must select a valid device";
  else if (!digital && values.configuration < 0)
    failure = "You must select a valid input configuration";
  else if (!digital && values.range < 0)
    failure = "You must select a valid input voltage range";
  else if (values.channel < 0)
    failure = "You must select a valid channel";
  else if (values.type == nullptr)
    failure = "You must select a valid channel type";
  else if (values.cylinder < 0)
    failure = "You must select a valid cylinder number";
  if (failure == nullptr) return std::nullopt;
  return Translated(translate, failure);
}

TDCOffset NormaliseTDCOffset(double degrees, uint32_t strokes, uint32_t samples_per_revolution) {
  bool modified = false;
  const double cycle = 180.0 * (strokes == 0 ? 4 : strokes);
  if (!std::isfinite(degrees)) return {0.0f, true};
  // As often as "while above the cycle, less one cycle" and "while below 0, plus 360" would.
  if (degrees > cycle) {
    // With four strokes the cycle is 720: 1500 gives ceil(2.08) - 1 = 2 cycles to take off and
    // leaves 60. The cycle itself is kept, so 1440 becomes 720 and not 0.
    degrees -= (std::ceil(degrees / cycle) - 1.0) * cycle;
    modified = true;
  }
  if (degrees < 0) {
    // Whole revolutions are added here, not whole cycles: -30 becomes 330 and -400 becomes 320,
    // even on a four-stroke engine.
    degrees += std::ceil(-degrees / 360.0) * 360.0;
    modified = true;
  }
  double truncated = degrees;
  if (samples_per_revolution != 0) {
    // At 3600 samples per revolution there are 10 per degree, so 12.34 degrees is 123.4 samples,
    // cut to 123, which is 12.3 degrees.
    const double per_degree = samples_per_revolution / 360.0;
    double samples = degrees * per_degree;
    // A count within 1e-3 of a whole sample is that sample: decimal degrees are not exact.
    if (std::fabs(samples - std::round(samples)) < 1e-3) samples = std::round(samples);
    truncated = std::trunc(samples) / per_degree;
    // Snapping to a whole sample moves the angle by at most 0.36 / samples per revolution, below
    // this limit, so mere rounding of decimals is not reported.
    if (std::fabs(degrees - truncated) > 2.0 / samples_per_revolution) modified = true;
  }
  return {static_cast<float>(truncated), modified};
}

WriteNotices WriteDAQChannel(const DAQChannelPageValues& values, const DAQStructure& daq, DAQChannel* record) {
  WriteNotices notices;
  // Nothing is written when one of these is missing, and the empty notices do not tell the caller
  // so.
  if (record == nullptr || values.device == nullptr || values.type == nullptr) return notices;
  record->device_serial = values.device->serial_number;
  record->channel_number = static_cast<uint32_t>(std::max(values.channel, 0));
  CopyAsciiField(record->physical_channel, values.channel_text);
  CopyAsciiField(record->name, values.name);
  // Which shown values count depends on the stored type, so that is looked at first.
  const Reading reading = ReadingFor(values, *record);
  record->type = values.type->type;
  record->gain_type = values.type->sensor_kind;
  // Comes before WriteCylinder, which sets the offset itself when there is a firing order, so the
  // two do not compete for the field.
  notices.tdc_modified = WriteTypedTDCOffset(values, daq, record);
  WriteCylinder(values, daq, record);
  CopyAsciiField(record->description, values.description);
  WriteInput(values, record);
  WriteCalibration(values, reading, record);
  // Tested after WriteCalibration, when a typed pressure unit has already been converted to bar.
  notices.high_sensitivity = record->type == CHANNEL_CYLPR && record->slope > kSensitivityWarning;
  return notices;
}

kordal::util::NumberField ChannelTDCOffsetField(const std::string& label, uint32_t strokes,
                                                uint32_t samples_per_revolution) {
  // The upper limit is the same cycle NormaliseTDCOffset uses, so a number within it is not
  // wrapped when it is stored.
  kordal::util::NumberField field{label, kordal::util::NumberForm::kDecimal, 0.0, 180.0 * (strokes == 0 ? 4 : strokes),
                                  kordal::util::StorageOf<decltype(DAQChannel::tdc_offset)>()};
  if (samples_per_revolution != 0) {
    // At 3600 samples per revolution the step is 0.1 degree and the slack 0.0001 degree.
    field.step = 360.0 / samples_per_revolution;
    // As NormaliseTDCOffset takes a count within a thousandth of a whole sample for that sample.
    field.step_slack = 1e-3 * field.step;
  }
  return field;
}

std::optional<std::string> UnreadableNumber(const DAQChannelPageValues& values, uint32_t strokes,
                                            const Translate& translate, uint32_t samples_per_revolution) {
  // Each scaling value is stored as a float; beyond one it became infinity.
  const struct {
    bool edited;
    kordal::util::NumberField field;
    // Refers to the text in the page values, which outlive this local array, so nothing is copied.
    const std::string& text;
  } fields[] = {
      {values.slope_edited, FloatField(values.slope_label), values.slope_text},
      {values.offset_edited, FloatField(values.offset_label), values.offset_text},
      {values.tdc_edited, ChannelTDCOffsetField(Translated(translate, "TDC Offset"), strokes, samples_per_revolution),
       values.tdc_text}};
  for (const auto& field : fields) {
    // An unedited text is not judged, as it may rightly be empty: NumberText shows a stored value
    // that is not finite that way.
    if (!field.edited) continue;
    kordal::util::NumberReading reading = kordal::util::ReadNumberField(field.field, field.text, translate);
    if (!reading.value) return std::move(reading.refusal);
  }
  // Comes last because ZeroDivisor passes over a text that does not read and relies on the loop
  // having refused it.
  return ZeroDivisor(values, translate);
}

}  // namespace kordal::dialogs
