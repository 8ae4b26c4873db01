#pragma once
// How many cycles the main window's cycle slider spans: the most that any data source of the
// current page holds (every open source when the page shows none). While a run starts or
// runs, the acquisition's own source counts with the cycles the display has released: all of
// the configured ring once the display has wrapped or filled it in this run, else the display
// cycle (never more than the ring). Every other time each source counts with the cycles it
// holds (SourceCycles): the acquisition's with those its ring shows (a run that never
// released a cycle, and a ring emptied by a clear or a set-up change, hold none), a closed
// source none. At least 1, so that the slider always has cycle 0.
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

// Whether the source counts for the slider of a page whose views show the sources `page`
// (every source counts for a page that shows none).
bool CountsOnPage(const DataSource* source, const std::vector<const DataSource*>& page);

}  // namespace kordal::app
