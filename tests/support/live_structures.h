#pragma once
// The live data source of an acquisition configuration, built as a run's start builds it and
// released at the end, for the tests and benchmarks of the realtime statistics and memory.
#include <cstdlib>
#include <functional>
#include <memory>

#include "analysis/analysis_collection.h"
#include "analysis/analysis_types.h"
#include "daq/daq_structure.h"
#include "daq/hardware_templates.h"
#include "daq/live_file.h"
#include "diagram/data_source.h"

namespace kordal::testing {

class LiveStructures {
 public:
  // The configuration of hardware template `number`, then `adjust` (channels, ring size).
  explicit LiveStructures(int32_t number, const std::function<void(DAQStructure&)>& adjust = {}) {
    Initialise_Analysis_Types();
    daq->daq_source = &source;
    ResetDAQConfig(daq.get(), number, "");
    if (adjust) adjust(*daq);
  }
  ~LiveStructures() {
    Release();
    daq->daq_source = nullptr;
    FreeDAQConfig(daq.get());
    Free_Analysis_Types();
  }
  LiveStructures(const LiveStructures&) = delete;
  LiveStructures& operator=(const LiveStructures&) = delete;

  // The live file and its analysis for the configuration's ring; false when they cannot be.
  bool Build() {
    Release();
    source.file = Create_FileData();
    source.analysis = static_cast<AnalysisCollection*>(std::calloc(1, sizeof(AnalysisCollection)));
    return InitialiseDAQStructures(source.file, source.analysis, daq.get(), daq->clock_type,
                                   daq->cycles + daq->buffer_cycles, daq->cycles);
  }
  void Release() {
    if (source.analysis != nullptr) Release_AnalysisCollection(source.analysis);
    std::free(source.analysis);
    if (source.file != nullptr) Release_FileData(source.file);
    std::free(source.file);
    source.file = nullptr;
    source.analysis = nullptr;
  }

  std::unique_ptr<DAQStructure> daq = std::make_unique<DAQStructure>();
  DataSource source;
};

// Switches `types` on in the configuration's analysis selection (state 3, computed live), as
// Configure Channels does; types beyond the selection are left out.
template <class Types>
void RequestLiveAnalyses(DAQStructure& daq, const Types& types) {
  for (uint32_t type : types)
    if (type < daq.analysis_selection_count) daq.analysis_selection[type] = 3;
}

// Calls `visit` with every kept result of `analysis` and the values it holds, as the analysis
// threads fill them: a trace or spectrum at state 3 or more for every cycle, anything else
// once.
template <class Visit>
void ForEachKeptResult(const AnalysisCollection& analysis, Visit visit) {
  for (uint32_t i = 0; i < analysis.number_of_configs; ++i) {
    const AnalysisConfig& config = analysis.configs[i];
    for (uint32_t t = 0; config.results != nullptr && t < config.number_of_types; ++t) {
      const ChannelData& r = config.results[t];
      if (r.data == nullptr) continue;
      const bool per_cycle = r.abscissa.type == ABSCISSA_CYCLE || r.abscissa.type == ABSCISSA_TIME;
      const uint32_t cycles = !per_cycle && config.requested[t] >= ANALYSIS_REQUESTED ? config.cycles : 1;
      visit(r.data, std::size_t{r.samples_per_cycle} * cycles);
    }
  }
}

}  // namespace kordal::testing
