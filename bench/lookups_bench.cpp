#include <benchmark/benchmark.h>

#include <cstdlib>

#include "analysis/engine_geometry.h"
#include "analysis/filedata.h"
#include "analysis/lookups.h"
#include "util/log.h"

namespace {

// A four-stroke file at 7200 samples per revolution with one pressure channel over one
// cycle (-360 to 360 deg) at 0.05 deg: 14400 samples, two cycles of data.
FileData* PressureFile() {
  debug_level = LOG_SILENT;
  FileData* file = Create_FileData();
  file->number_of_cycles = 2;
  file->engine.bore = 86.0f;
  file->engine.stroke = 86.0f;
  file->engine.conrod_length = 143.0f;
  file->engine.compression_ratio = 10.5f;
  Add_Channel(file, nullptr, "CYL1", false);
  const uint32_t start = 7200, resolution = 1, samples = 14400;
  Set_Channel_Measurement_Tables(file, 0, 1, &start, &resolution, &samples);
  Calculate_Abscissa_Lookups(file, 0);
  ChannelData& c = file->channels[0];
  c.loaded = 1;
  c.data = static_cast<float*>(malloc(sizeof(float) * samples * 2));
  for (uint32_t i = 0; i < samples * 2; ++i) c.data[i] = static_cast<float>(i % 977);
  return file;
}

void Release(FileData* file) {
  Release_FileData(file);
  Free_Buffer(&file);
}

}  // namespace

// Interpolated reads over one cycle's theta indices, as the calculations read a trace.
static void BM_ChannelValueOverCycle(benchmark::State& state) {
  FileData* file = PressureFile();
  for (auto _ : state) {
    float sum = 0.0f;
    for (uint32_t t = 7200; t < 21600; ++t) sum += Get_Channel_Value(file, 1, t, 0);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * 14400);
  Release(file);
}
BENCHMARK(BM_ChannelValueOverCycle);

// Reads shifted to another channel's TDC, continuing into the neighbouring cycle.
static void BM_WrappedValueOverCycle(benchmark::State& state) {
  FileData* file = PressureFile();
  Add_Channel(file, nullptr, "CYL4", false);
  file->channels[1].tdc_offset = 180.0f;
  for (auto _ : state) {
    float sum = 0.0f;
    for (uint32_t s = 0; s < 14400; ++s) sum += Get_Channel_Value_Wrapped(file, 0, s, 0, 1, 2, 0);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * 14400);
  Release(file);
}
BENCHMARK(BM_WrappedValueOverCycle);

// The cylinder-volume table of a channel (built once per channel set-up).
static void BM_CylinderVolumeTable(benchmark::State& state) {
  FileData* file = PressureFile();
  file->engine.volume_calculation = static_cast<uint32_t>(state.range(0));
  for (auto _ : state) {
    Calculate_Cylinder_Volume(file, 0, &file->channels[0].abscissa.volume);
    benchmark::DoNotOptimize(file->channels[0].abscissa.volume[14400]);
  }
  state.SetItemsProcessed(state.iterations() * Get_Channel_Theta_End(file, 0));
  Release(file);
}
BENCHMARK(BM_CylinderVolumeTable)->Arg(VOLUME_KORDAL)->Arg(VOLUME_VOBIX1);
