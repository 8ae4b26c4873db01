#pragma once
// The offline per-cycle loops of one analysed channel: the cylinder-pressure loop, the
// loop for every other analysed signal, and the spectrum pass that precedes the latter.
// Each prepares its work memory once, runs the calculations of every cycle in a fixed
// order gated by the AnalysisConfig's states, lets plug-in types take part and releases
// everything. Results go straight into the ChannelResults buffers.
#include <cstdint>
#include <string>

#include "analysis/filedata.h"
#include "analysis/knock_results.h"  // the knock bits of a cycle's classification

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
void Analyse_Signal_Cycles(FileData* file, AnalysisConfig* config, AnalysisCollection* collection, uint32_t channel,
                           const AnalysisProgress* progress);
void Analyse_Channel_Spectra(FileData* file, AnalysisConfig* config, uint32_t channel,
                             const AnalysisProgress* progress);

// from + (to - from) x fraction, truncated, with "Analysing Channel <name>".
void Report_Analysis_Progress(const AnalysisProgress* progress, const char* channel_name, float fraction);

// The knock bits from a value and its two thresholds (mega knock wins).
void Classify_Knock(uint8_t* classification, float value, float knock, float mega_knock);
