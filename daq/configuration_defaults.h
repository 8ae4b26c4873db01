#pragma once
// The defaults that ResetDAQConfig gives a DAQStructure before it applies a hardware
// template: the default engine and the acquisition, statistics, analysis, recording,
// low-speed log, simulator, XCP, AK and thread-priority settings. Both routines run with
// `config_mutex` held by the reset; both do nothing without a DAQStructure.
#include <cstdint>

#include "daq/daq_structure.h"

// The four-cylinder default engine; a custom volume table the engine held is freed.
void SetEngineDefaults(DAQStructure* daq);

// The acquisition defaults, `cycles` from this machine's memory (at most 1000). Allocates
// `standard_channels` and one `analysis_selection` byte per analysis type registered now
// (freeing the earlier arrays) and empties `ls_log_channels`.
void SetAcquisitionDefaults(DAQStructure* daq);

namespace kordal::daq {

inline constexpr uint32_t kMaximumDefaultCycles = 1000;

// The statistic short names of a fresh configuration, in statistic order.
extern const char kDefaultStatisticNames[kStatisticNames][kStatisticNameSize];

// SetAcquisitionDefaults for a machine whose default cycle ring is `default_cycle_buffer`.
void SetAcquisitionDefaultsFor(DAQStructure* daq, uint32_t default_cycle_buffer);

// Parts of the acquisition defaults that configuration files older than the settings get too:
// the XCP-on-CAN identifiers, bit rate and channel, and the low-speed log's file and settings
// (not its list of channels).
void SetXCPCANDefaults(DAQStructure* daq);
void SetLowSpeedLogDefaults(DAQStructure* daq);

}  // namespace kordal::daq
