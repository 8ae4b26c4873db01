#pragma once
// A small live data source for the XCP slave's tests, benchmarks and fuzz targets (no test
// framework needed), with the kinds of value a template's live data file has: a crank-angle
// channel P1 (720 samples per cycle over a ring of kXCPCycles cycles, sample j of cycle c
// holding 1000 c + j, TDC offset 12.5 degrees), a cycle channel SPEED of one value, and a
// per-cycle raw channel CYCTIME laid out as the live file lays out its standard channels (one
// value a ring slot, cycle c holding 60 + c); P1's analysis keeps GROSS_IMEP per cycle (cycle
// c holds 10 + c, in a block of exactly the ring's cycles) with its own statistics (mean 42),
// keeps the crank-angle result MFB on P1's angles (sample j of cycle c holding
// 100000 + 1000 c + j) and only computes NET_HEAT_RELEASE_RATE, a trace of its newest cycle
// alone (sample j holding 500000 + j). Engine parameters come from the DAQStructure.
#include <cstdint>
#include <cstdlib>
#include <utility>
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
inline constexpr uint32_t kXCPMfb = AnalysisType::MFB;
inline constexpr uint32_t kXCPHeatRate = AnalysisType::NET_HEAT_RELEASE_RATE;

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
    AddCycleTimes();
    const uint32_t types = Number_Of_Analysis_Types();
    results_.assign(types, ChannelData{});
    requested_.assign(types, ANALYSIS_REQUESTED);
    statistics_.assign(types, CycleStatistics{});
    for (uint32_t c = 0; c < kXCPCycles; ++c) imep_[c] = 10.0f + float(c);
    results_[kXCPImep].abscissa.type = ABSCISSA_CYCLE;
    results_[kXCPImep].data = imep_.data();
    results_[kXCPImep].tdc_offset = -3.0f;
    statistics_[kXCPImep].mean = 42.0f;
    AddTraces();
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

  // The per-cycle standard channel of the live file: a single block of one sample a ring slot.
  void AddCycleTimes() {
    if (!Add_Channel(file_.get(), nullptr, "CYCTIME", false)) {
      ok_ = false;
      return;
    }
    const uint32_t channel = file_->number_of_channels - 1, start = 0, resolution = 1, samples = kXCPCycles;
    Set_Channel_Measurement_Tables(file_.get(), channel, 1, &start, &resolution, &samples);
    ChannelData& times = file_->channels[channel];
    times.abscissa.type = ABSCISSA_CYCLE;
    times.samples_per_cycle = kXCPCycles;
    times.data = static_cast<float*>(calloc(kXCPCycles, sizeof(float)));  // the file frees it
    if (!times.data) ok_ = false;
    for (uint32_t c = 0; times.data && c < kXCPCycles; ++c) times.data[c] = 60.0f + float(c);
  }
  // Crank-angle results on P1's angles, sharing its lookups as the analysis shares them.
  void AddTraces() {
    const ChannelData& p1 = file_->channels[0];
    const uint32_t samples = p1.samples_per_cycle;
    mfb_.resize(size_t{kXCPCycles} * samples);
    heat_.resize(samples);
    for (uint32_t c = 0; c < kXCPCycles; ++c)
      for (uint32_t j = 0; j < samples; ++j) mfb_[size_t{c} * samples + j] = 100000.0f + 1000.0f * float(c) + float(j);
    for (uint32_t j = 0; j < samples; ++j) heat_[j] = 500000.0f + float(j);
    for (auto [type, data] : {std::pair{kXCPMfb, mfb_.data()}, std::pair{kXCPHeatRate, heat_.data()}}) {
      ChannelData& result = results_[type];
      result.abscissa = p1.abscissa;
      result.samples_per_cycle = samples;
      result.tdc_offset = p1.tdc_offset;
      result.data = data;
    }
    requested_[kXCPHeatRate] = ANALYSIS_DEFAULT;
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
  std::vector<float> mfb_, heat_;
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
inline uint32_t CycleTimeAddress() { return xcp_encode_address(PLOT_DATA, 2, 0, -1); }
inline uint32_t MfbAddress() { return xcp_encode_address(PLOT_ANALYSIS, 0, kXCPMfb, -1); }
inline uint32_t HeatRateAddress() { return xcp_encode_address(PLOT_ANALYSIS, 0, kXCPHeatRate, -1); }
inline uint32_t CylindersParameterAddress() { return xcp_encode_address(PLOT_PARAMETER, 0, 5, -1); }  // NRCYL
inline uint32_t UnknownChannelAddress() { return xcp_encode_address(PLOT_DATA, 9, 0, -1); }

// The acquisition's side of a run for the event passes: DAQ channels of cylinders 1 and 2 of a
// four-cylinder engine (`strokes` strokes) with their per-slot cycle stamps and analysed-cycle
// counts, and a slot for each further channel of the attached live file (as the acquisition
// has one for each of its standard channels); false when those could not be made.
// ReleaseRunChannels gives them back.
inline bool AddRunChannels(DAQStructure& daq, uint32_t strokes = 4) {
  daq.engine.number_of_cylinders = 4;
  daq.engine.number_of_strokes = strokes;
  for (uint32_t cylinder : {1u, 2u}) {
    auto* channel = kordal::daq::NewRecord<DAQChannel>();
    channel->cylinder = cylinder;
    kordal::daq::AppendRecord(&daq.daq_channels, channel);
  }
  daq.analogue_count = 2;
  const FileData* file = daq.daq_source ? daq.daq_source->file : nullptr;
  return kordal::daq::CreateRunWaitObjects(&daq, file && file->number_of_channels > 2 ? file->number_of_channels : 2);
}
inline void ReleaseRunChannels(DAQStructure& daq) {
  kordal::daq::ReleaseCycleCounts(&daq);
  FreeDAQConfig(&daq);
}
