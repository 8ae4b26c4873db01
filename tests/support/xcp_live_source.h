#pragma once
// A small live data source for the XCP slave's tests, benchmarks and fuzz targets (no test
// framework needed): a crank-angle channel P1 (720 samples per cycle over a ring of
// kXCPCycles cycles, sample j of cycle c holding 1000 c + j, TDC offset 12.5 degrees) and a
// cycle channel SPEED; P1's analysis keeps GROSS_IMEP per cycle (cycle c holds 10 + c, in a
// block of exactly the ring's cycles) with its own statistics (mean 42).
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "analysis/analysis_type_ids.h"
#include "analysis/analysis_types.h"
#include "comms/xcp_daq_lists.h"
#include "daq/daq_structure.h"
#include "diagram/data_source.h"
#include "diagram/plot_list.h"
#include "daq/records.h"
#include "tests/support/crank_file.h"

inline constexpr uint32_t kXCPCycles = 4;
inline constexpr uint32_t kXCPImep = AnalysisType::GROSS_IMEP;

class XCPLiveSource {
 public:
  XCPLiveSource() {
    Initialise_Analysis_Types();
    file_ = MakeCrankFile(kXCPCycles, 1, 1, &ok_);
    file_->channels[0].tdc_offset = 12.5f;
    if (!Add_Channel(file_.get(), nullptr, "SPEED", false)) ok_ = false;
    ChannelData& speed = file_->channels[1];
    speed.abscissa.type = ABSCISSA_CYCLE;
    speed.samples_per_cycle = 1;
    speed.data = static_cast<float*>(calloc(kXCPCycles, sizeof(float)));  // the file frees it
    const uint32_t types = Number_Of_Analysis_Types();
    results_.assign(types, ChannelData{});
    requested_.assign(types, ANALYSIS_REQUESTED);
    statistics_.assign(types, CycleStatistics{});
    for (uint32_t c = 0; c < kXCPCycles; ++c) imep_[c] = 10.0f + float(c);
    results_[kXCPImep].abscissa.type = ABSCISSA_CYCLE;
    results_[kXCPImep].data = imep_.data();
    results_[kXCPImep].tdc_offset = -3.0f;
    statistics_[kXCPImep].mean = 42.0f;
    config_.channel = 0;
    config_.cycles = kXCPCycles;
    config_.results = results_.data();
    config_.requested = requested_.data();
    config_.cycle_statistics = statistics_.data();
    config_.number_of_types = types;
    analysis_.configs = &config_;
    analysis_.number_of_configs = 1;
    source_.file = file_.get();
    source_.analysis = &analysis_;
  }
  XCPLiveSource(const XCPLiveSource&) = delete;
  XCPLiveSource& operator=(const XCPLiveSource&) = delete;

  // Makes this the acquisition's source of `daq`, with a ring of kXCPCycles cycles.
  void Attach(DAQStructure& daq) {
    daq.daq_source = &source_;
    daq.cycles = kXCPCycles;
    daq.buffer_cycles = 0;
  }

  // False when the file could not be built.
  bool ok() const { return ok_; }
  FileData* file() { return file_.get(); }
  uint8_t requested(uint32_t type) const { return requested_[type]; }
  const float* imep() const { return imep_.data(); }

 private:
  bool ok_ = true;
  FilePtr file_;
  std::vector<float> imep_ = std::vector<float>(kXCPCycles);  // a heap block of its own, as the ring's
  std::vector<ChannelData> results_;
  std::vector<uint8_t> requested_;
  std::vector<CycleStatistics> statistics_;
  AnalysisConfig config_{};
  AnalysisCollection analysis_{};
  DataSource source_;
};

// Addresses of the source's values.
inline uint32_t P1TraceAddress() { return xcp_encode_address(PLOT_DATA, 0, 0, -1); }
inline uint32_t SpeedAddress() { return xcp_encode_address(PLOT_DATA, 1, 0, -1); }
inline uint32_t ImepAddress() { return xcp_encode_address(PLOT_ANALYSIS, 0, kXCPImep, -1); }
inline uint32_t ImepMeanAddress() { return xcp_encode_address(PLOT_ANALYSIS, 0, kXCPImep, 2); }
inline uint32_t P1AngleAddress() { return xcp_encode_address(PLOT_ABSCISSA, 0, 3, -1); }
inline uint32_t UnknownChannelAddress() { return xcp_encode_address(PLOT_DATA, 9, 0, -1); }

// The acquisition's side of a run for the event passes: DAQ channels of cylinders 1 and 2 of a
// four-cylinder engine (`strokes` strokes) with their per-slot cycle stamps and analysed-cycle
// counts; false when those could not be made. ReleaseRunChannels gives them back.
inline bool AddRunChannels(DAQStructure& daq, uint32_t strokes = 4) {
  daq.engine.number_of_cylinders = 4;
  daq.engine.number_of_strokes = strokes;
  for (uint32_t cylinder : {1u, 2u}) {
    auto* channel = kordal::daq::NewRecord<DAQChannel>();
    channel->cylinder = cylinder;
    kordal::daq::AppendRecord(&daq.daq_channels, channel);
  }
  daq.analogue_count = 2;
  return kordal::daq::CreateRunWaitObjects(&daq, 2);
}
inline void ReleaseRunChannels(DAQStructure& daq) {
  kordal::daq::ReleaseCycleCounts(&daq);
  FreeDAQConfig(&daq);
}
