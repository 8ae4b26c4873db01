#include "app/mdi/cycle_range.h"

#include <algorithm>

#include "analysis/filedata.h"
#include "daq/daq_structure.h"
#include "diagram/data_source.h"

namespace kordal::app {

namespace {

// The acquisition's cycles for the slider: those released for display while a run starts or
// runs, the cycles its file kept once the run has ended.
uint32_t ShownAcquiredCycles(const DAQStructure& daq, const DataSource& source) {
  const uint32_t released = AcquiredCycles(daq);
  const uint32_t status = daq.daq_status.load();
  if (status == DAQ_STARTING || status == DAQ_RUNNING || released == 0 || source.file == nullptr) return released;
  // The end of the run made the ring a file of the cycles acquired.
  return std::min(source.file->number_of_cycles, daq.cycles);
}

bool OnPage(const DataSource* source, const std::vector<const DataSource*>& page) {
  return page.empty() || std::find(page.begin(), page.end(), source) != page.end();
}

}  // namespace

uint32_t SliderCycleCount(const DAQStructure* daq, const DataSource* sources,
                          const std::vector<const DataSource*>& page) {
  uint32_t count = 1;
  for (const DataSource* source = sources; source; source = source->next) {
    if (!OnPage(source, page)) continue;
    if (daq && source == daq->daq_source) {
      count = std::max(count, ShownAcquiredCycles(*daq, *source));
    } else if (source->file) {
      count = std::max(count, source->file->number_of_cycles);
    }
  }
  return count;
}

}  // namespace kordal::app
