#pragma once
// Offline analysis tests: a synthetic engine whose cylinders run the ideal Otto cycle,
// an AnalysisCollection over its channels, the built-in registry and captured reports
// (from any thread).
#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "analysis/analysis_collection.h"
#include "analysis/analysis_type_ids.h"
#include "analysis/analysis_types.h"
#include "analysis/engine_geometry.h"
#include "tests/support/synthetic_traces.h"
#include "tests/support/log_capture.h"

class OfflineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Free_Analysis_Types();
    Initialise_Analysis_Types();
  }
  void TearDown() override {
    Release_AnalysisCollection(&collection_);
    file_.reset();
    while (Is_Analysis_Running()) End_Analysis_Run();
    Free_Analysis_Types();
  }

  // `cylinders` pressure channels CYL1.. firing 720 / cylinders apart; every cycle the
  // Otto cycle with pressure ratio rp(channel, cycle).
  template <typename Ratio>
  void MakeEngine(uint32_t cylinders, uint32_t cycles, uint32_t samples_per_revolution, Ratio rp) {
    synthetic::Engine layout;
    layout.cycles = cycles;
    layout.samples_per_revolution = samples_per_revolution;
    layout.tdc_offsets.clear();
    for (uint32_t k = 0; k < cylinders; ++k) layout.tdc_offsets.push_back(720.0f / cylinders * k);
    file_ = synthetic::Make_File(layout);
    Calculate_Engine_Geometry(&file_->engine);
    for (uint32_t n = 0; n < cylinders; ++n) {
      file_->channels[n].selected = 1;
      for (uint32_t c = 0; c < cycles; ++c) {
        synthetic::OttoCycle otto(file_->engine);
        otto.rp = rp(n, c);
        synthetic::Fill_Cycle(file_.get(), n, c, otto);
      }
    }
  }
  void MakeEngine(uint32_t cylinders, uint32_t cycles, uint32_t samples_per_revolution = 720) {
    MakeEngine(cylinders, cycles, samples_per_revolution, [](uint32_t, uint32_t) { return 3.0; });
  }

  // A configuration of the channel with the given types requested and the rest off.
  AnalysisConfig& AddConfig(uint32_t channel, const std::vector<uint32_t>& types, uint8_t state = ANALYSIS_REQUESTED) {
    const uint32_t n = collection_.number_of_configs;
    collection_.configs = static_cast<AnalysisConfig*>(realloc(collection_.configs, sizeof(AnalysisConfig) * (n + 1)));
    collection_.number_of_configs = n + 1;
    AnalysisConfig& config = collection_.configs[n];
    config = AnalysisConfig{};
    config.channel = channel;
    config.cycles = file_->number_of_cycles;
    Initialise_AnalysisConfig(&config.settings);
    config.settings.imep_method = IMEP_MEAN_PRESSURE;
    config.settings.misfire_imep = 0.2f;
    config.settings.slowburn_imep = 5.0f;
    config.number_of_types = Number_Of_Analysis_Types();
    config.requested = static_cast<uint8_t*>(calloc(config.number_of_types, 1));
    for (uint32_t t : types) config.requested[t] = state;
    EXPECT_EQ(Configure_Analysis_Channels(file_.get(), &config), 1);
    return config;
  }

  // Every cycle of the channel lasts as long as one at `rpm`.
  void SetSpeed(uint32_t channel, float rpm) {
    ChannelData& c = file_->channels[channel];
    free(c.cycle_duration);
    c.cycle_duration = static_cast<float*>(calloc(file_->number_of_cycles, sizeof(float)));
    for (uint32_t i = 0; i < file_->number_of_cycles; ++i)
      c.cycle_duration[i] = static_cast<float>(file_->engine.number_of_strokes) * 30000.0f / rpm;
  }

  float Result(const AnalysisConfig& config, uint32_t type, uint32_t cycle) const {
    return config.results[type].data[cycle];
  }
  bool Logged(const std::string& text) { return capture_.Contains(text); }
  int LevelOf(const std::string& text) { return capture_.Contains(text) ? capture_.LevelOf(text) : -1; }

  FilePtr file_;
  AnalysisCollection collection_{};

 private:
  LogCapture capture_;
};
