// One Correct TDC preview as typing a correction runs it: the channel copied out of its file,
// shifted, offset-corrected again, and the two diagrams' plot lists built. A 7200-sample
// cylinder-pressure channel (0.1 degree on a four-stroke engine) over 1000 cycles; the
// preview should stay under 20 ms, so that typing stays fluid. Shift is the move in place
// (Apply's), which the preview avoids by writing the moved samples into its copy.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

#include "analysis/abscissa.h"
#include "analysis/channel_copy.h"
#include "analysis/filedata.h"
#include "analysis/offset_correction.h"
#include "diagram/plot_list.h"
#include "diagram/data_source.h"
#include "dialogs/correct_tdc_model.h"
#include "plot/default_plot.h"
#include "tests/support/test_support.h"

namespace {

constexpr uint32_t kSamples = 7200;
constexpr uint32_t kCycles = 1000;

FilePtr PressureFile() {
  FilePtr file(Create_FileData());
  file->number_of_cycles = kCycles;
  file->engine.bore = 86.0f;
  file->engine.stroke = 86.0f;
  file->engine.conrod_length = 143.5f;
  file->engine.compression_ratio = 10.0f;
  Add_Channel(file.get(), nullptr, "CYLPR1", false);
  const uint32_t start = 7200, resolution = 2, samples = kSamples;
  Set_Channel_Measurement_Tables(file.get(), 0, 1, &start, &resolution, &samples);
  ChannelData& c = file->channels[0];
  c.abscissa.type = ABSCISSA_CRANKANGLE;
  Calculate_Abscissa_Lookups(file.get(), 0);
  c.type = CHANNEL_CYLPR;
  c.cylinder = 1;
  c.loaded = 1;
  c.offset_config.type = 4;  // mean over a window: a pass over every cycle
  c.offset_config.start_window = -180;
  c.offset_config.finish_window = -170;
  c.data = static_cast<float*>(malloc(sizeof(float) * kSamples * kCycles));
  for (uint32_t cycle = 0; cycle < kCycles; ++cycle)
    for (uint32_t j = 0; j < kSamples; ++j) {
      const float theta = -360.0f + 0.1f * static_cast<float>(j);
      c.data[cycle * kSamples + j] = 1.0f + 40.0f / (1.0f + theta * theta / 900.0f) + 0.001f * cycle;
    }
  return file;
}

void Preview(benchmark::State& state) {
  FilePtr file = PressureFile();
  DataSource source;
  source.file = file.get();
  source.display_name = "Run";
  kordal::dialogs::CorrectTDCModel model(&source, nullptr);
  float correction = 1.5f;
  for (auto _ : state) {
    model.SetCorrection(correction);
    correction = -correction;
    kordal::dialogs::TDCPreviewPlots plots = model.BuildPreview();
    benchmark::DoNotOptimize(plots.crankAngle.get());
    benchmark::DoNotOptimize(plots.volume.get());
  }
  state.SetItemsProcessed(state.iterations() * kSamples * kCycles);
}
BENCHMARK(Preview)->Unit(benchmark::kMillisecond);

// The preview's parts one by one, to see where its time goes.
void CopyOut(benchmark::State& state) {
  FilePtr file = PressureFile();
  for (auto _ : state) {
    FilePtr copy(Extract_Channel(file.get(), 0, 0, 0));
    benchmark::DoNotOptimize(copy.get());
  }
}
BENCHMARK(CopyOut)->Unit(benchmark::kMillisecond);

void Shift(benchmark::State& state) {
  FilePtr file = PressureFile();
  float correction = 1.5f;
  for (auto _ : state) {
    Offset_ChannelData(file.get(), 0, correction, nullptr);
    correction = -correction;
  }
}
BENCHMARK(Shift)->Unit(benchmark::kMillisecond);

void CorrectOffset(benchmark::State& state) {
  FilePtr file = PressureFile();
  for (auto _ : state) Offset_Correction(file.get(), nullptr, 0);
}
BENCHMARK(CorrectOffset)->Unit(benchmark::kMillisecond);

void PlotLists(benchmark::State& state) {
  FilePtr file = PressureFile();
  DataSource source;
  source.file = file.get();
  for (auto _ : state) {
    for (bool volume : {false, true}) {
      PlotData* plots = CreateDefaultPlot(&source, 0, volume, false);
      benchmark::DoNotOptimize(plots);
      FreePlotList(&plots);
    }
  }
}
BENCHMARK(PlotLists)->Unit(benchmark::kMillisecond);

}  // namespace
