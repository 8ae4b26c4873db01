#pragma once
// How many cycles the main window's cycle slider spans: the most that any data source of the
// current page holds (every open source when the page shows none). While a run starts or
// runs, the acquisition's own source counts with the cycles the display has released: all of
// the configured ring once the display has wrapped or filled it in this run, else the display
// cycle (never more than the ring). Once the run has ended it counts with the cycles its data
// file kept (a run that never released a cycle, or data that were cleared, count 0). Every
// other source counts with its data file's cycles; a closed source (no data file) does not
// count. At least 1, so that the slider always has cycle 0.
//
// Reads the DAQStructure's display cycle, wrap flag and status, which the acquisition's
// threads write, as plain values (a slightly old count only shifts the slider's end for one
// tick).
#include <cstdint>
#include <vector>

struct DAQStructure;
struct DataSource;

namespace kordal::app {

// `daq` may be null (the acquisition then counts 0); `sources` is the list's head; `page` the
// sources the current page's views show (empty: every source counts).
uint32_t SliderCycleCount(const DAQStructure* daq, const DataSource* sources,
                          const std::vector<const DataSource*>& page = {});

}  // namespace kordal::app
