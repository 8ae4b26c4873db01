#pragma once
// The engine parameters that plots, data lists, CAN output signals and low-speed outputs
// can show by number: a constant table of 32 rows (0 BORE .. 31 N_CYC) with their names,
// descriptions, units, element types, default plot ranges and unit classes. Where each value lives, live and in a data
// file, is the source resolution's business (realtime/source_data.h). Any thread may read it.
#include <cstdint>

struct EngineParameterDefinition {
  char name[64];
  char description[256];
  char units[10];
  uint32_t element_type;  // 2 f32, 3 u32, 4 i32
  // The range a diagram rescales a parameter line to when its value gives no range.
  float plot_min;
  float plot_max;
  // 1 for values in crank-angle degrees (valve timings, polytropic windows), which a
  // crank-angle diagram can mark; 0 for any other.
  uint32_t unit_class;
};

inline constexpr uint32_t kEngineParameterCount = 32;

// The row of a parameter number; null for a number above 31.
const EngineParameterDefinition* Get_Engine_Parameter(uint32_t number);
