#pragma once
// Crank-angle data files for tests, benchmarks and fuzz targets alike: nothing here needs the
// test framework, so a fuzz build (which has none) can build the same files.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "analysis/abscissa.h"
#include "analysis/filedata.h"

// A FileData that is released and freed with its owner.
struct FileDataDeleter {
  void operator()(FileData* file) const {
    Release_FileData(file);
    Free_Buffer(&file);
  }
};
using FilePtr = std::unique_ptr<FileData, FileDataDeleter>;

// A four-stroke file at 20 samples per degree whose crank-angle channels P1, P2, ... cover one
// engine cycle, -360 to 360 degrees (theta 7200 to 21600) every `step_degrees`; sample j of
// cycle c holds 1000 c + j, and cycle c lasted 60 + c ms. `ok` turns false when a channel
// could not be added or its crank-angle lookups built.
inline FilePtr MakeCrankFile(uint32_t cycles, uint32_t channels, uint32_t step_degrees, bool* ok) {
  FilePtr file(Create_FileData());
  file->number_of_cycles = cycles;
  file->engine.bore = 86.0f;
  file->engine.stroke = 86.0f;
  file->engine.conrod_length = 143.5f;
  file->engine.compression_ratio = 10.0f;
  for (uint32_t i = 0; i < channels; ++i) {
    const char name[] = {'P', static_cast<char>('1' + i), '\0'};
    if (!Add_Channel(file.get(), nullptr, name, false)) *ok = false;
    const uint32_t start = 7200, resolution = 20 * step_degrees, samples = 720 / step_degrees;
    Set_Channel_Measurement_Tables(file.get(), i, 1, &start, &resolution, &samples);
    file->channels[i].abscissa.type = ABSCISSA_CRANKANGLE;
    if (!Calculate_Abscissa_Lookups(file.get(), i)) *ok = false;
    ChannelData& c = file->channels[i];
    c.loaded = 1;
    c.data = static_cast<float*>(malloc(sizeof(float) * samples * cycles));
    c.cycle_duration = static_cast<float*>(malloc(sizeof(float) * cycles));
    for (uint32_t cycle = 0; cycle < cycles; ++cycle) {
      c.cycle_duration[cycle] = 60.0f + cycle;
      for (uint32_t j = 0; j < samples; ++j) c.data[cycle * samples + j] = 1000.0f * cycle + j * step_degrees;
    }
  }
  return file;
}
