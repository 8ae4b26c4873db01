// A small analysis plug-in for the loader tests. Built in several variants:
//   TEST_PLUGIN_LABEL         prefix of its type identifiers and its plug-in name
//   TEST_PLUGIN_TYPES         how many analysis types it registers
//   TEST_PLUGIN_INTERFACE     the interface number it claims
//   TEST_PLUGIN_ALL_EXPORTS   exports every optional entry point, not only the volume and
//                             request hooks
//   TEST_PLUGIN_NO_REGISTER   exports no RegisterAnalysisChannels at all
//   TEST_PLUGIN_ONLY_REGISTER exports RegisterAnalysisChannels and no entry point
#include <cstdio>
#include <cstring>

#include "analysis/analysis_types.h"
#include "util/log.h"

namespace {
AnalysisTypeDefinition types[TEST_PLUGIN_TYPES];
PluginFunction received_table[kPluginEntryPoints];
char received_file_name[256];
int validate_calls = 0;

using LogFunction = void (*)(int level, const char* format, ...);
}  // namespace

extern "C" {

void TestCalculate(void) {}
void TestInitialise(void) {}
void TestComplete(void) {}

const AnalysisTypeDefinition* TestPluginTypes(void) { return types; }
const PluginFunction* TestPluginReceivedTable(void) { return received_table; }
const char* TestPluginReceivedFileName(void) { return received_file_name; }
int TestPluginValidateCalls(void) { return validate_calls; }

#ifdef TEST_PLUGIN_ONLY_REGISTER
#elif defined(TEST_PLUGIN_ALL_EXPORTS)
void InitialisePluginChannels(void) {}
void CompletePluginChannels(void) {}
void ReturnPluginAnalysis(void) {}
void SavePluginConfig(void) {}
void LoadPluginConfig(void) {}

// This variant declines every volume table.
int CalculateVolume(FileData*, uint32_t, float**) { return 0; }
#else
// This variant fills the table of channel 7 only.
int CalculateVolume(FileData*, uint32_t channel, float** volume) {
  if (channel != 7 || !volume || !*volume) return 0;
  (*volume)[0] = 42.0f;
  return 1;
}
#endif

#ifndef TEST_PLUGIN_ONLY_REGISTER
void ValidateAnalysisRequests(FileData*, AnalysisConfig*) { ++validate_calls; }
#endif

#ifndef TEST_PLUGIN_NO_REGISTER
int RegisterAnalysisChannels(RegisterPluginCallback callback, const char* file_name, PluginFunction* table,
                             uint32_t /*host_interface*/) {
  std::memcpy(received_table, table, sizeof received_table);
  std::snprintf(received_file_name, sizeof received_file_name, "%s", file_name);
  for (int i = 0; i < TEST_PLUGIN_TYPES; ++i) {
    AnalysisTypeDefinition& type = types[i];
    type = AnalysisTypeDefinition{};
    type.id = -1;
    std::snprintf(type.name, sizeof type.name, "%s_TYPE_%d", TEST_PLUGIN_LABEL, i);
    std::snprintf(type.short_name, sizeof type.short_name, "%s%d_", TEST_PLUGIN_LABEL, i);
    std::snprintf(type.units, sizeof type.units, "bar");
    std::snprintf(type.description, sizeof type.description, "%s result %d", TEST_PLUGIN_LABEL, i);
    type.category = uint64_t{1} << 60;
    type.required_abscissa = 1;
    type.result_abscissa = 2;
    type.units_class = 8;
    type.plot_min = static_cast<float>(-i);
    type.plot_max = static_cast<float>(i + 100);
    type.requirements[2] = 1;
    type.warning_min = type.error_min = -1.0f;
    type.warning_max = type.error_max = 1.0f;
    type.warning_std_dev = type.error_std_dev = 2.0f;
    type.calculate = &TestCalculate;
    type.initialise = &TestInitialise;
    type.complete = &TestComplete;
  }
  const auto log = reinterpret_cast<LogFunction>(table[kPluginLogSlot]);
  log(LOG_NOTICE, "Test plugin %s registering %d types\n", TEST_PLUGIN_LABEL, TEST_PLUGIN_TYPES);
  // A plug-in states the interface it was built for, whatever the host offers.
  const bool registered = callback(TEST_PLUGIN_LABEL, file_name, "Test plug-in", 0x1234, types, TEST_PLUGIN_TYPES,
                                   table, TEST_PLUGIN_INTERFACE);
  // Only the low byte counts, so failure keeps a high bit set to prove the host masks it.
  return registered ? 0x101 : 0x100;
}
#endif
}
