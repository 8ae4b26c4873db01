#pragma once
// The "Configure Simulation" grid without a window: the engine simulator's settings of the
// DAQStructure (the `sim_*` block and the two test switches) as the grid shows them, the
// choice lists, the rows with their internal names, labels, units and limits, what choosing a
// crank pattern fills in, the output headings for a device, and the store of OK.
//
// The dialog (dialogs/simulator_config_dlg.h) builds its grid from SimulatorRows and
// SimulatorSettings and reads it back into SimulatorSettings; only StoreSimulatorSettings
// writes the DAQStructure. GUI thread; OK takes no lock: the acquisition reads only
// `force_tdc_out_of_sync`, which is atomic.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "daq/daq_structure.h"

namespace kordal::dialogs {

struct SimulatorChoice {
  const char* text;  // UTF-8
  int32_t code;
};

// The choice lists, in the grid's order. Only the trigger and edge texts are translated.
std::span<const SimulatorChoice> SimulatorTriggerChoices();
std::span<const SimulatorChoice> SimulatorPatternChoices();
std::span<const SimulatorChoice> SimulatorStrokeChoices();
std::span<const SimulatorChoice> SimulatorEdgeChoices();
std::span<const SimulatorChoice> SimulatorAnalogueSignalChoices();  // ao0 to ao3
std::span<const SimulatorChoice> SimulatorDigitalSignalChoices();   // port0/line0 to line7

// What choosing a crank pattern puts into "Encoder Resolution", "Missing Teeth" and (36-2-2-2
// and 24-2-1 only) "Trigger Offset"; none for a code the list does not offer.
struct PatternFill {
  long resolution;
  long missing_teeth;
  std::optional<double> trigger_offset;
};
std::optional<PatternFill> PatternFillOf(int32_t pattern);

// The turn a trigger offset is typed within, and the cycle of a four-stroke engine an output's
// TDC offset is typed within (degrees).
inline constexpr double kSimulatorTurn = 360.0;
inline constexpr double kSimulatorCycle = 720.0;

// The trigger offset as OK stores it (one stored before the grid took only the turn): above 360 less 360 until it is not, then below 0 plus
// 360 until it is not (370 -> 10, -10 -> 350, 360 -> 360, 720 -> 360, -360 -> 0).
double WrapTriggerOffset(double degrees);

// The device as the field holds it: at most kSimulatorDeviceCharacters characters, each without
// a Windows-1252 form (which the .daq file stores) replaced by "_", then cut to the field's 19
// bytes without splitting a character.
inline constexpr std::size_t kSimulatorDeviceCharacters = 19;
std::string SimulatorDeviceText(const std::string& utf8);

// Output n (1 to 12): ao0 to ao3 for 1 to 4, port0/line0 to line7 for 5 to 12.
inline constexpr int kSimulatorOutputs = static_cast<int>(kSimulatedChannels);
inline constexpr int kSimulatorAnalogueOutputs = static_cast<int>(kSimulatedGainChannels);
// "Analogue: /Dev1/ao0" ... "Digital: /Dev1/port0/line7"; the words are translated.
std::string SimulatorOutputHeading(int output, const std::string& device, const std::string& analogue_word,
                                   const std::string& digital_word);
// The fixed internal names of an output's rows: "Channel %u Channel Type", "... TDC Offset",
// "... Gain", "... Offset".
std::string SimulatorOutputRowName(int output, const char* what);

enum class SimulatorRowKind { kText, kChoice, kInt, kFloat, kFlag };

// The rows of the "Engine Simulator" heading, in order, by internal name.
struct SimulatorRow {
  const char* name;
  const char* label;  // translated
  SimulatorRowKind kind;
  std::span<const SimulatorChoice> choices = {};
  const char* units = nullptr;  // translated, except "µs"
  bool limited = false;
  double minimum = 0;
  double maximum = 0;
};
std::span<const SimulatorRow> SimulatorRows();

// The settings as the grid holds them (doubles, longs and the UTF-8 device).
struct SimulatorOutput {
  int32_t type = 0;
  double tdc_offset = 0;
  double gain = 0;    // outputs 1 to 4 only
  double offset = 0;  // outputs 1 to 4 only
};
struct SimulatorSettings {
  std::string device;
  int32_t trigger = 0;
  double speed = 0;
  int32_t pattern = 0;
  long resolution = 0;
  long missing_teeth = 0;
  double trigger_offset = 0;
  int32_t strokes = 0;
  bool force_all_stats = false;
  bool force_tdc_out_of_sync = false;
  double tooth_ratio = 0;
  int32_t tooth_edge = 0;
  long tooth_noise = 0;
  SimulatorOutput outputs[kSimulatedChannels];
};

// The settings of the DAQStructure, single-precision fields widened.
SimulatorSettings ReadSimulatorSettings(const DAQStructure& daq);
// OK's store: the device through SimulatorDeviceText, the trigger offset wrapped, single
// precision fields narrowed, counts clamped to their fields. Nothing for a null DAQStructure.
void StoreSimulatorSettings(const SimulatorSettings& settings, DAQStructure* daq);

}  // namespace kordal::dialogs
