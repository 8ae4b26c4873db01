#pragma once
// The texts of the engine parameter STATUS (the DAQ sub-state as a number) that the exported
// descriptions list as its value table: the A2L file's COMPU_VTAB and the DBC file's VAL_.
// Any thread.
#include <cstddef>

namespace kordal::daq {

inline constexpr const char* kStatusValueTexts[] = {"Offline",
                                                    "Initialising",
                                                    "Configuring DAQ",
                                                    "Initialising",
                                                    "Searching for Missing Tooth",
                                                    "Waiting for Trigger",
                                                    "Determining 720 Degree Sync",
                                                    "Ready to acquire",
                                                    "Acquiring Data",
                                                    "Finishing DAQ",
                                                    "Error",
                                                    "Waiting for first tooth",
                                                    "Searching for Camshaft Pattern",
                                                    "Searching for First Edge",
                                                    "Discarding Teeth for Sync",
                                                    "Configuring Calculations",
                                                    "Configuring Crank Sensor",
                                                    "Configuring Abscissa",
                                                    "Configuring Tasks",
                                                    "Final Configuration",
                                                    "Starting Tasks"};
inline constexpr size_t kStatusValueCount = sizeof kStatusValueTexts / sizeof kStatusValueTexts[0];

}  // namespace kordal::daq
