#pragma once
// An in-process analysis plug-in that records every callback the analysis loops make.
#include <cstdint>
#include <mutex>
#include <vector>

#include "analysis/analysis_types.h"
#include "analysis/channel_analysis.h"
#include "analysis/cycle_loops.h"

namespace recording_plugin {

enum Kind { INITIALISE, CALCULATE, COMPLETE };

struct Call {
  Kind kind;
  uint32_t type;
  uint32_t channel;
  uint32_t cycle;
  uint32_t cycle_number;
  uint32_t reserved;
  float speed;
  uint32_t cycles;
  uint32_t reserved2;
  bool geometry;          // the volume array was handed over
  bool analysis_running;  // the registry's run guard was held
  int task_status;        // status of the watched task, -1 without one
};

// The loops call the plug-in from one thread per channel: what the calls share is guarded
// by `mutex`.
inline std::mutex mutex;
inline std::vector<Call> calls;
inline const ChannelAnalysisTask* watched_task = nullptr;
inline float initial_volume = 0.0f;  // the first volume value handed to initialise

inline void record(Call call) {
  call.analysis_running = Is_Analysis_Running();
  call.task_status = watched_task != nullptr ? watched_task->status.load() : -1;
  std::lock_guard<std::mutex> lock(mutex);
  calls.push_back(call);
}

inline void Initialise(FileData*, AnalysisConfig*, uint32_t channel, uint32_t type, PluginGeometry* g, void** slot) {
  *slot = g->volume;  // the slot survives from call to call
  if (g->volume != nullptr) {
    std::lock_guard<std::mutex> lock(mutex);
    initial_volume = g->volume[0];
  }
  record({INITIALISE, type, channel, 0, 0, 0, 0.0f, 0, 0, g->volume != nullptr, false, -1});
}
inline void Calculate(FileData*, AnalysisConfig*, uint32_t cycle, uint32_t channel, uint32_t type, PluginGeometry* g,
                      void** slot, uint32_t cycle_number, uint32_t reserved, float speed, uint32_t cycles,
                      uint32_t reserved2) {
  record({CALCULATE, type, channel, cycle, cycle_number, reserved, speed, cycles, reserved2,
          *slot == g->volume && g->volume != nullptr, false, -1});
  g->volume = nullptr;  // must not reach the next call
}
inline void Complete(FileData*, AnalysisConfig*, uint32_t channel, uint32_t type, PluginGeometry* g, void**) {
  // The geometry must still be alive when the run completes.
  float initial = 0.0f;
  {
    std::lock_guard<std::mutex> lock(mutex);
    initial = initial_volume;
  }
  record({COMPLETE, type, channel, 0, 0, 0, 0.0f, 0, 0, g->volume != nullptr && g->volume[0] == initial, false, -1});
}

// Registers `count` cycle-value types for cylinder pressure channels; returns the first id.
inline uint32_t Register(uint32_t count) {
  calls.clear();
  watched_task = nullptr;
  std::vector<AnalysisTypeDefinition> types(count);
  for (uint32_t i = 0; i < count; ++i) {
    AnalysisTypeDefinition& t = types[i];
    t = AnalysisTypeDefinition{};
    t.id = -1;
    std::snprintf(t.name, sizeof t.name, "RECORD_%u", i);
    std::snprintf(t.short_name, sizeof t.short_name, "REC%u_", i);
    std::snprintf(t.units, sizeof t.units, "bar");
    t.category = uint64_t{1} << 61;
    t.required_abscissa = 1;
    t.result_abscissa = 2;
    t.units_class = 8;
    t.requirements[CHANNEL_CYLPR] = 1;
    t.warning_min = t.error_min = -3.0e38f;
    t.warning_max = t.error_max = t.warning_std_dev = t.error_std_dev = 3.0e38f;
    t.initialise = reinterpret_cast<PluginFunction>(&Initialise);
    t.calculate = reinterpret_cast<PluginFunction>(&Calculate);
    t.complete = reinterpret_cast<PluginFunction>(&Complete);
  }
  const uint32_t first = Number_Of_Analysis_Types();
  PluginFunction entry_points[kPluginExports] = {};
  Register_Plugin_Analysis_Types("RECORD", "record.so", "Recording plug-in", 1, types.data(), count, entry_points,
                                 kPluginInterfaceNumber);
  return first;
}

inline std::vector<Call> Of(Kind kind, uint32_t type) {
  std::vector<Call> found;
  for (const Call& c : calls)
    if (c.kind == kind && c.type == type) found.push_back(c);
  return found;
}

}  // namespace recording_plugin
