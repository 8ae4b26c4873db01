// Paths of the build that tests, benchmarks and fuzz replays read at run time. Each target
// defines those it uses in a source that cmake/KordalTargets.cmake (kordal_build_paths)
// generates; declaring one that the target does not define costs nothing until it is used.
#pragma once

// Test sources, their data and the build folder.
extern const char KORDAL_SOURCE_DIR[];
extern const char KORDAL_BINARY_DIR[];
extern const char KORDAL_TEST_DATA[];
extern const char KORDAL_ANALYSIS_TEST_DATA[];

// The simulated NI-DAQmx and NI System Configuration libraries and the engine scenarios.
extern const char NISIM_CORE_PATH[];
extern const char NISIM_DAQMX_PATH[];
extern const char NISIM_DAQMX_NOSELFTEST_PATH[];
extern const char NISIM_DAQMX_PARTIAL_PATH[];
extern const char NISIM_SYSCFG_PATH[];
extern const char NISIM_SYSCFG_PARTIAL_PATH[];
extern const char NISIM_SCENARIO_DIR[];

// The simulated CAN vendor libraries.
extern const char CANSIM_KVASER_PATH[];
extern const char CANSIM_KVASER_REQUIRED_PATH[];
extern const char CANSIM_KVASER_PARTIAL_PATH[];
extern const char CANSIM_VECTOR_PATH[];
extern const char CANSIM_VECTOR_NOMASK_PATH[];
extern const char CANSIM_PEAK_PATH[];
extern const char CANSIM_PEAK_PARTIAL_PATH[];
extern const char CANSIM_OCD_PATH[];
extern const char CANSIM_CSI_PATH[];

// The analysis plug-ins of the loader tests.
extern const char KORDAL_TEST_PLUGIN_THREE[];
extern const char KORDAL_TEST_PLUGIN_TWO[];
extern const char KORDAL_TEST_PLUGIN_OLD[];
extern const char KORDAL_TEST_PLUGIN_UNREGISTERED[];
extern const char KORDAL_TEST_PLUGIN_ONLY_REGISTER[];

// The Python interpreter of the Debian packages (numpy), for writers that benchmarks run.
extern const char KORDAL_PYTHON[];

// Tarvex's test data and the library under test.
extern const char TARVEX_TEST_DATA[];
extern const char TARVEX_LIBRARY[];
// The same library without the export TvxGetDataEx, for the binding's test of a missing name.
extern const char TARVEX_LIBRARY_WITHOUT_GETDATAEX[];
// The writer of the large MDF 4 benchmark files and the build folder they are written into.
extern const char TARVEX_BIG_FILE_WRITER[];
extern const char TARVEX_BIG_FILE_FOLDER[];
