// The cycle slider's span: the acquisition's released cycles beside the data files' cycles.
#include "app/mdi/cycle_range.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "analysis/filedata.h"
#include "daq/daq_structure.h"
#include "diagram/data_source.h"

namespace {

struct Case {
  const char* name;
  bool with_daq;
  bool acquisition_listed;  // the acquisition's own source is in the list
  uint32_t cycles;          // the ring's configured cycles
  uint32_t display_cycle;
  bool wrapped;
  std::vector<int64_t> files;  // cycles of each other source; -1 for a closed one
  uint32_t expected;
};

TEST(SliderCycleCount, TheMostAnySourceHolds) {
  const Case cases[] = {
      {"full ring beside a longer file", true, true, 500, 12, true, {1200}, 1200},
      {"full ring beside a shorter file", true, true, 500, 12, true, {300}, 500},
      {"ring not full: the display cycle", true, true, 500, 37, false, {}, 37},
      {"display cycle past the ring counts the ring", true, true, 500, 900, false, {}, 500},
      {"no data at all", true, true, 500, 0, false, {}, 1},
      {"the acquisition counts only through its listed source", true, false, 500, 37, true, {}, 1},
      {"closed files do not count", true, true, 20, 5, false, {-1, 40}, 40},
      {"without an acquisition only the files", false, false, 0, 0, false, {7}, 7},
      {"nothing open", false, false, 0, 0, false, {}, 1},
  };
  for (const Case& c : cases) {
    DAQStructure daq;
    daq.cycles = c.cycles;
    daq.display_cycle = c.display_cycle;
    daq.display_ring_wrapped = c.wrapped ? 1 : 0;
    std::vector<DataSource> sources(c.files.size() + 1);
    std::vector<FileData> files(c.files.size());
    DataSource& acquisition = sources[0];
    daq.daq_source = &acquisition;
    for (std::size_t i = 0; i < c.files.size(); ++i) {
      if (c.files[i] >= 0) {
        files[i].number_of_cycles = static_cast<uint32_t>(c.files[i]);
        sources[i + 1].file = &files[i];
      }
    }
    for (std::size_t i = 0; i + 1 < sources.size(); ++i) sources[i].next = &sources[i + 1];
    const DataSource* head = c.acquisition_listed ? &sources[0] : (sources.size() > 1 ? &sources[1] : nullptr);
    EXPECT_EQ(kordal::app::SliderCycleCount(c.with_daq ? &daq : nullptr, head), c.expected) << c.name;
  }
}

}  // namespace
