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
  bool ok = true;
  FilePtr file = MakeCrankFile(cycles, channels, step_degrees, &ok);
  EXPECT_TRUE(ok);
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
