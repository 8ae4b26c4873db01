#pragma once
// How many cycles the main window's cycle slider spans: the most that any open data source
// holds. The acquisition's own source counts with the cycles the display has released: all
// of the configured ring once the display has wrapped or filled it in this run, else the
// display cycle (never more than the ring). Every other source counts with its data file's
// cycles; a closed source (no data file) does not count. At least 1, so that the slider
// always has cycle 0.
//
// Reads the DAQStructure's display cycle and wrap flag, which the display thread writes, as
// plain values (a slightly old count only shifts the slider's end for one tick).
#include <cstdint>

struct DAQStructure;
struct DataSource;

namespace kordal::app {

// `daq` may be null (the acquisition then counts 0); `sources` is the list's head.
uint32_t SliderCycleCount(const DAQStructure* daq, const DataSource* sources);

}  // namespace kordal::app
