#pragma once
// Small data files for the channel-copy and CSV tests.
#include <gtest/gtest.h>

#include <cstdlib>

#include "analysis/abscissa.h"
#include "analysis/filedata.h"
#include "tests/support/test_support.h"

// A four-stroke file at 20 samples per degree whose crank-angle channels cover one engine
// cycle, -360 to 360 degrees (theta 7200 to 21600) every `step_degrees`. Sample j of
// cycle c holds 1000 c + j.
inline FilePtr CrankFile(uint32_t cycles, uint32_t channels = 1, uint32_t step_degrees = 1) {
  FilePtr file(Create_FileData());
  file->number_of_cycles = cycles;
  file->engine.bore = 86.0f;
  file->engine.stroke = 86.0f;
  file->engine.conrod_length = 143.5f;
  file->engine.compression_ratio = 10.0f;
  for (uint32_t i = 0; i < channels; ++i) {
    const char name[] = {'P', static_cast<char>('1' + i), '\0'};
    EXPECT_TRUE(Add_Channel(file.get(), nullptr, name, false));
    const uint32_t start = 7200, resolution = 20 * step_degrees, samples = 720 / step_degrees;
    Set_Channel_Measurement_Tables(file.get(), i, 1, &start, &resolution, &samples);
    file->channels[i].abscissa.type = ABSCISSA_CRANKANGLE;
    EXPECT_TRUE(Calculate_Abscissa_Lookups(file.get(), i));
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

// One time channel of `samples` values 0, 1, 2, ... at first-block resolution `resolution`.
inline FilePtr TimeFile(uint32_t samples, uint32_t resolution) {
  FilePtr file(Create_FileData());
  file->number_of_cycles = 1;
  EXPECT_TRUE(Add_Channel(file.get(), nullptr, "T1", false));
  const uint32_t start = 0;
  Set_Channel_Measurement_Tables(file.get(), 0, 1, &start, &resolution, &samples);
  ChannelData& c = file->channels[0];
  c.abscissa.type = ABSCISSA_TIME;
  c.loaded = 1;
  c.data = static_cast<float*>(malloc(sizeof(float) * samples));
  for (uint32_t j = 0; j < samples; ++j) c.data[j] = static_cast<float>(j);
  return file;
}
