#include "dialogs/simulator_settings.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "analysis/filedata.h"
#include "util/text_encoding.h"

namespace kordal::dialogs {

namespace {

constexpr SimulatorChoice kTriggers[] = {
    {"None", 0}, {"Both Revs", 1}, {"Always Sync (1st Rev)", 2}, {"Never Sync (2nd Rev)", 3}};

struct PatternEntry {
  SimulatorChoice choice;
  PatternFill fill;
};
constexpr PatternEntry kPatterns[] = {
    {{"Encoder", 1}, {1800, 0, std::nullopt}},
    {{"60-2", 2}, {60, 2, std::nullopt}},
    {{"60-3", 21}, {60, 3, std::nullopt}},
    {{"36-1", 3}, {36, 1, std::nullopt}},
    {{"32-2", 4}, {32, 2, std::nullopt}},
    {{"36-2-2-2", 5}, {36, 2, 20.0}},
    {{"48-3", 10}, {48, 3, std::nullopt}},
    {{"153-1", 12}, {153, 1, std::nullopt}},
    {{"139-1", 13}, {139, 1, std::nullopt}},
    {{"36+1", 14}, {36, 0, std::nullopt}},
    {{"16-3", 15}, {16, 3, std::nullopt}},
    {{"16-2", 17}, {16, 2, std::nullopt}},
    {{"60 PPR + Current CID", 19}, {60, 2, std::nullopt}},
    {{"12+1", 20}, {12, 0, std::nullopt}},
    {{"Time-based Playback", 22}, {1800, 0, std::nullopt}},
    {{"Frequency Generator", 23}, {1800, 0, std::nullopt}},
    {{"24-2-1", 24}, {24, 2, 345.0}},
};

constexpr SimulatorChoice kPatternChoices[] = {
    kPatterns[0].choice,  kPatterns[1].choice,  kPatterns[2].choice,  kPatterns[3].choice,  kPatterns[4].choice,
    kPatterns[5].choice,  kPatterns[6].choice,  kPatterns[7].choice,  kPatterns[8].choice,  kPatterns[9].choice,
    kPatterns[10].choice, kPatterns[11].choice, kPatterns[12].choice, kPatterns[13].choice, kPatterns[14].choice,
    kPatterns[15].choice, kPatterns[16].choice,
};
static_assert(std::size(kPatternChoices) == std::size(kPatterns));

constexpr SimulatorChoice kStrokes[] = {{"2 Stroke", 2}, {"4 Stroke", 4}};
constexpr SimulatorChoice kEdges[] = {{"Falling", EDGE_FALLING}, {"Rising", EDGE_RISING}};

constexpr SimulatorChoice kAnalogueSignals[] = {
    {"Cylinder Pressure", 2},
    {"Spark Current", 10},
    {"Crank Position Sensor", 14},
    {"Encoder", 1001},
    {"Camshaft", 15},
    {"Knock Sensor", 12},
    {"Fixed Frequency (2.5kHz)", 1000},
    {"Fixed Frequency (2.5kHz & 8.0kHz)", 1007},
    {"Crank Angle", 1003},
    {"Simplified Cylinder Pressure", 1004},
    {"Valve Lift", 5},
    {"None", 0},
};

constexpr SimulatorChoice kDigitalSignals[] = {
    {"Injector", 16},
    {"Spark Current", 10},
    {"Crank Position Sensor", 14},
    {"Crank Position Sensor (Open Collector)", 1006},
    {"Encoder", 1001},
    {"Encoder (Open Collector)", 1005},
    {"Trigger", 1002},
    {"Camshaft", 15},
    {"Tacho", 1008},
    {"None", 0},
};

using K = SimulatorRowKind;
const SimulatorRow kRows[] = {
    {"Simulator Device", "Device", K::kText},
    {"Simulator Trigger", "Trigger", K::kChoice, kTriggers},
    {"Simulator Speed", "Engine Speed", K::kFloat, {}, "RPM", true, 0.1, 100000},
    {"Simulator Encoder Type", "Type", K::kChoice, kPatternChoices},
    {"Encoder Resolution", "Encoder Resolution", K::kInt, {}, "PPR", true, 1, 36000},
    {"Missing Teeth", "Missing Teeth", K::kInt, {}, nullptr, true, 0, 3},
    // An offset typed beyond the turn was once wrapped into it without a word.
    {"Trigger Offset", "Trigger Offset", K::kFloat, {}, "deg BTDC", true, 0, kSimulatorTurn},
    {"Simulator Number Of Strokes", "Number Of Strokes", K::kChoice, kStrokes},
    {"Force All Stats Calculations", "Force All Stats Calculations", K::kFlag},
    {"Force TDC Out-of-sync", "Force TDC Out-of-sync", K::kFlag},
    {"Simulator Tooth Ratio", "Tooth Ratio (Low Time)", K::kFloat, {}, nullptr, true, 0, 1},
    {"Simulator Tooth Edge", "Tooth Edge", K::kChoice, kEdges},
    {"Simulator Tooth Noise", "Tooth Noise", K::kInt, {}, "\xC2\xB5s", true, 0, 100},
};

uint32_t Unsigned(long value) { return static_cast<uint32_t>(std::clamp<long>(value, 0, UINT32_MAX)); }
int32_t Signed(long value) { return static_cast<int32_t>(std::clamp<long>(value, INT32_MIN, INT32_MAX)); }

}  // namespace

std::span<const SimulatorChoice> SimulatorTriggerChoices() { return kTriggers; }
std::span<const SimulatorChoice> SimulatorPatternChoices() { return kPatternChoices; }
std::span<const SimulatorChoice> SimulatorStrokeChoices() { return kStrokes; }
std::span<const SimulatorChoice> SimulatorEdgeChoices() { return kEdges; }
std::span<const SimulatorChoice> SimulatorAnalogueSignalChoices() { return kAnalogueSignals; }
std::span<const SimulatorChoice> SimulatorDigitalSignalChoices() { return kDigitalSignals; }
std::span<const SimulatorRow> SimulatorRows() { return kRows; }

std::optional<PatternFill> PatternFillOf(int32_t pattern) {
  for (const PatternEntry& entry : kPatterns)
    if (entry.choice.code == pattern) return entry.fill;
  return std::nullopt;
}

double WrapTriggerOffset(double degrees) {
  if (!std::isfinite(degrees)) return degrees;
  // In one step what turn by turn would take as long as the number is large.
  if (degrees > kSimulatorTurn) degrees -= (std::ceil(degrees / kSimulatorTurn) - 1.0) * kSimulatorTurn;
  if (degrees < 0.0) degrees += std::ceil(-degrees / kSimulatorTurn) * kSimulatorTurn;
  return degrees;
}

std::string SimulatorDeviceText(const std::string& utf8) {
  std::string legacy = kordal::text::Utf8ToWindows1252(utf8, '_');
  if (legacy.size() > kSimulatorDeviceCharacters) legacy.resize(kSimulatorDeviceCharacters);
  char field[sizeof DAQStructure::sim_device] = {};
  Copy_Bounded_Text(field, sizeof field, kordal::text::Windows1252ToUtf8(legacy).c_str());
  return field;
}

std::string SimulatorOutputHeading(int output, const std::string& device, const std::string& analogue_word,
                                   const std::string& digital_word) {
  if (output <= kSimulatorAnalogueOutputs) return analogue_word + ": /" + device + "/ao" + std::to_string(output - 1);
  return digital_word + ": /" + device + "/port0/line" + std::to_string(output - kSimulatorAnalogueOutputs - 1);
}

std::string SimulatorOutputRowName(int output, const char* what) {
  return "Channel " + std::to_string(output) + " " + what;
}

SimulatorSettings ReadSimulatorSettings(const DAQStructure& daq) {
  SimulatorSettings s;
  s.device = std::string(daq.sim_device, strnlen(daq.sim_device, sizeof daq.sim_device));
  s.trigger = daq.sim_trigger;
  s.speed = daq.sim_speed;
  s.pattern = daq.sim_encoder_type;
  s.resolution = static_cast<long>(daq.sim_encoder_resolution);
  s.missing_teeth = static_cast<long>(daq.sim_missing_teeth);
  s.trigger_offset = daq.sim_trigger_offset;
  s.strokes = daq.sim_strokes;
  s.force_all_stats = daq.force_all_stats != 0;
  s.force_tdc_out_of_sync = daq.force_tdc_out_of_sync != 0;
  s.tooth_ratio = daq.sim_tooth_ratio;
  s.tooth_edge = daq.sim_tooth_edge;
  s.tooth_noise = daq.sim_tooth_noise;
  for (uint32_t i = 0; i < kSimulatedChannels; ++i) {
    s.outputs[i].type = static_cast<int32_t>(daq.sim_channel_type[i]);
    s.outputs[i].tdc_offset = daq.sim_channel_tdc_offset[i];
    if (i < kSimulatedGainChannels) {
      s.outputs[i].gain = daq.sim_channel_gain[i];
      s.outputs[i].offset = daq.sim_channel_offset[i];
    }
  }
  return s;
}

void StoreSimulatorSettings(const SimulatorSettings& s, DAQStructure* daq) {
  if (daq == nullptr) return;
  DAQStructure& d = *daq;
  std::memset(d.sim_device, 0, sizeof d.sim_device);
  Copy_Bounded_Text(d.sim_device, sizeof d.sim_device, SimulatorDeviceText(s.device).c_str());
  d.sim_encoder_type = s.pattern;
  d.sim_strokes = s.strokes;
  for (uint32_t i = 0; i < kSimulatedChannels; ++i) {
    d.sim_channel_type[i] = static_cast<uint32_t>(s.outputs[i].type);
    d.sim_channel_tdc_offset[i] = static_cast<float>(s.outputs[i].tdc_offset);
    if (i < kSimulatedGainChannels) {
      d.sim_channel_gain[i] = s.outputs[i].gain;
      d.sim_channel_offset[i] = s.outputs[i].offset;
    }
  }
  d.sim_speed = static_cast<float>(s.speed);
  d.sim_trigger = s.trigger;
  d.sim_encoder_resolution = Unsigned(s.resolution);
  d.sim_missing_teeth = Unsigned(s.missing_teeth);
  d.sim_trigger_offset = static_cast<float>(WrapTriggerOffset(s.trigger_offset));
  d.force_all_stats = s.force_all_stats ? 1 : 0;
  d.force_tdc_out_of_sync = s.force_tdc_out_of_sync ? 1 : 0;
  d.sim_tooth_ratio = static_cast<float>(s.tooth_ratio);
  d.sim_tooth_edge = s.tooth_edge;
  d.sim_tooth_noise = Signed(s.tooth_noise);
}

}  // namespace kordal::dialogs
