#include "app/mdi/cycle_range.h"

#include <algorithm>

#include "daq/daq_structure.h"
#include "diagram/data_source.h"

namespace kordal::app {

namespace {

// The cycles a source holds for the slider: while a run starts or runs, the acquisition's
// are those released for display (its file shows the whole ring the run fills); every other
// time each source's are what its file shows.
uint32_t HeldCycles(const DAQStructure* daq, const DataSource& source) {
  if (daq && &source == daq->daq_source) {
    const uint32_t status = daq->daq_status.load();
    if (status == DAQ_STARTING || status == DAQ_RUNNING) return AcquiredCycles(*daq);
  }
  return SourceCycles(&source);
}

}  // namespace

bool CountsOnPage(const DataSource* source, const std::vector<const DataSource*>& page) {
  return page.empty() || std::find(page.begin(), page.end(), source) != page.end();
}

uint32_t SliderCycleCount(const DAQStructure* daq, const DataSource* sources,
                          const std::vector<const DataSource*>& page) {
  uint32_t count = 1;
  for (const DataSource* source = sources; source; source = source->next)
    if (CountsOnPage(source, page)) count = std::max(count, HeldCycles(daq, *source));
  return count;
}

}  // namespace kordal::app
