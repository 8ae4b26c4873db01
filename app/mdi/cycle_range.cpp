#include "app/mdi/cycle_range.h"

#include <algorithm>

#include "analysis/filedata.h"
#include "daq/daq_structure.h"
#include "diagram/data_source.h"

namespace kordal::app {

uint32_t SliderCycleCount(const DAQStructure* daq, const DataSource* sources) {
  const uint32_t acquired = daq ? AcquiredCycles(*daq) : 0;
  uint32_t count = 1;
  for (const DataSource* source = sources; source; source = source->next) {
    if (daq && source == daq->daq_source) {
      count = std::max(count, acquired);
    } else if (source->file) {
      count = std::max(count, source->file->number_of_cycles);
    }
  }
  return count;
}

}  // namespace kordal::app
