#pragma once
// The offline per-cycle loops of one analysed channel: the cylinder-pressure loop, the
// loop for every other analysed signal, and the spectrum pass that precedes the latter.
// Each prepares its work memory once, runs the calculations of every cycle in a fixed
// order gated by the AnalysisConfig's states, lets plug-in types take part and releases
// everything. Results go straight into the ChannelResults buffers.
#include <cstdint>
#include <string>

#include "analysis/statistics.h"
#include "analysis/analysis_type_ids.h"
#include "analysis/combustion_results.h"
#include "analysis/filedata.h"
#include "analysis/knock_results.h"  // the knock bits of a cycle's classification

// Per-sample traces that the cylinder-pressure calculations may need only as inputs of
// others: a type among them in state 1 or 2 gets one work array of a cycle's samples,
// overwritten every cycle, in the offline loop and in the live analysis alike.
inline constexpr uint32_t kPressureWorkTraces[] = {AnalysisType::NET_HEAT_RELEASE_RATE,
                                                   AnalysisType::GROSS_HEAT_RELEASE_RATE,
                                                   AnalysisType::H_COEFF,
                                                   AnalysisType::ANGULAR_TORQUE,
                                                   AnalysisType::KNOCKING_PRESSURE,
                                                   AnalysisType::MEAN_GAS_TEMP,
                                                   AnalysisType::GAMMA,
                                                   AnalysisType::MFB,
                                                   AnalysisType::MOTORED_PRESSURE,
                                                   AnalysisType::MOVING_PRESSURE_AVERAGE,
                                                   AnalysisType::POLYFIT,
                                                   AnalysisType::POLYTROPIC_INDICES,
                                                   AnalysisType::PRESSURE_RISE_RATE,
                                                   AnalysisType::WIEBE_MFB,
                                                   AnalysisType::DIFFERENCE_PRESSURE,
                                                   AnalysisType::PRESSURE_RATIO,
                                                   AnalysisType::PRESSURE_RATIO_FRACTION,
                                                   AnalysisType::EXTRAPOLATED_CYL_PRESSURE,
                                                   AnalysisType::D2P,
                                                   AnalysisType::CRANK_ANGLE_IMEP};

// The same for every other analysed crank-angle signal.
inline constexpr uint32_t kSignalWorkTraces[] = {AnalysisType::DIGITAL_SIGNAL, AnalysisType::MOVING_PRESSURE_AVERAGE,
                                                 AnalysisType::TOOTH_SPEED,    AnalysisType::PRESSURE_RISE_RATE,
                                                 AnalysisType::VALVE_VELOCITY, AnalysisType::VALVE_ACCEL};

// The outputs of Calculate_Burn_Angles of one cycle, `value_of(type)` giving each place.
template <class ValueOf>
BurnAngleResults Burn_Angle_Outputs(ValueOf value_of) {
  namespace AT = AnalysisType;
  return BurnAngleResults{
      value_of(AT::BURN_ANGLE_1),       value_of(AT::BURN_ANGLE_2),        value_of(AT::BURN_ANGLE_5),
      value_of(AT::BURN_ANGLE_10),      value_of(AT::BURN_ANGLE_20),       value_of(AT::BURN_ANGLE_25),
      value_of(AT::BURN_ANGLE_50),      value_of(AT::BURN_ANGLE_75),       value_of(AT::BURN_ANGLE_80),
      value_of(AT::BURN_ANGLE_90),      value_of(AT::BURN_ANGLE_95),       value_of(AT::BURN_ANGLE_98),
      value_of(AT::BURN_ANGLE_99),      value_of(AT::BURN_DURATION_0_2),   value_of(AT::BURN_DURATION_0_5),
      value_of(AT::BURN_DURATION_0_10), value_of(AT::BURN_DURATION_0_90),  value_of(AT::BURN_DURATION_2_90),
      value_of(AT::BURN_DURATION_5_90), value_of(AT::BURN_DURATION_10_90), value_of(AT::KNOCK_ONSET_UMFB)};
}

// Receives progress; the GUI adapts its progress dialog to this. Must be callable from
// several analysis threads at once.
class AnalysisProgressReporter {
 public:
  virtual ~AnalysisProgressReporter() = default;
  // value: whole percent; the answer (a cancel request) is not consulted.
  virtual bool Update(int value, const std::string& message) = 0;
};

struct AnalysisProgress {
  float from;                          // percent at the first cycle
  float to;                            // percent after the last cycle
  AnalysisProgressReporter* reporter;  // null: no reporting
};

// The six per-sample geometry arrays handed to plug-in callbacks, each call a fresh copy.
struct PluginGeometry {
  float* angle_step;
  float* volume;
  float* volume_step;
  float* heat_transfer_area;
  float* log_volume;
  float* torque_lever;
};

// Prototypes of the plug-in type callbacks (stored untyped in the registry).
using PluginTypeInitialise = void (*)(FileData* file, AnalysisConfig* config, uint32_t channel, uint32_t type,
                                      PluginGeometry* geometry, void** slot);
using PluginTypeCalculate = void (*)(FileData* file, AnalysisConfig* config, uint32_t cycle, uint32_t channel,
                                     uint32_t type, PluginGeometry* geometry, void** slot, uint32_t cycle_number,
                                     uint32_t reserved, float engine_speed, uint32_t number_of_cycles,
                                     uint32_t reserved2);
using PluginTypeComplete = PluginTypeInitialise;

void Analyse_Cycles(FileData* file, AnalysisConfig* config, AnalysisCollection* collection,
                    const AnalysisProgress* progress);
// Analyse_Cycles that also adds every cycle's samples to `running` (when not null) as the
// cycle is analysed; true when the cycle loop ran over the file's cycles.
bool Analyse_Cycles_Gathering(FileData* file, AnalysisConfig* config, AnalysisCollection* collection,
                              const AnalysisProgress* progress, RunningSampleStatistics* running);
void Analyse_Signal_Cycles(FileData* file, AnalysisConfig* config, AnalysisCollection* collection, uint32_t channel,
                           const AnalysisProgress* progress);
void Analyse_Channel_Spectra(FileData* file, AnalysisConfig* config, uint32_t channel,
                             const AnalysisProgress* progress);

// from + (to - from) x fraction, truncated, with "Analysing Channel <name>".
void Report_Analysis_Progress(const AnalysisProgress* progress, const char* channel_name, float fraction);

// The knock bits from a value and its two thresholds (mega knock wins).
void Classify_Knock(uint8_t* classification, float value, float knock, float mega_knock);
