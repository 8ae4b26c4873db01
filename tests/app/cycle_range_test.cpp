// The cycle slider's span: the acquisition's released or kept cycles beside the data files'
// cycles, over the sources of the current page.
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
  uint32_t status = DAQ_RUNNING;
  int64_t kept = -1;           // cycles of the acquisition's data file; -1: it has none
  std::vector<int> page = {};  // the page's sources: 0 the acquisition's, n the n-th file
};

TEST(SliderCycleCount, TheMostASourceOfThePageHolds) {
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
      {"running: the display cycle, not the ring the file spans", true, true, 500, 37, false, {}, 37, DAQ_RUNNING, 500},
      {"after a short run: the cycles its file kept", true, true, 1000, 376, false, {}, 378, DAQ_OFFLINE, 378},
      {"after a wrapped run: the ring's cycles", true, true, 1000, 12, true, {}, 1000, DAQ_OFFLINE, 1000},
      {"before any run: an empty ring", true, true, 1000, 0, false, {}, 1, DAQ_OFFLINE, 0},
      {"cleared after a run: the display cycle left", true, true, 1000, 376, false, {}, 1, DAQ_OFFLINE, 0},
      {"a file loaded into the acquisition, no run", true, true, 1000, 0, false, {}, 513, DAQ_OFFLINE, 513},
      {"a page of the file alone: the file's cycles", true, true, 1000, 12, true, {513}, 513, DAQ_OFFLINE, 1000, {1}},
      {"a page of the acquisition alone: its cycles",
       true,
       true,
       1000,
       378,
       false,
       {513, 900},
       378,
       DAQ_OFFLINE,
       378,
       {0}},
      {"a page of both: the longer", true, true, 1000, 378, false, {513, 900}, 513, DAQ_OFFLINE, 378, {0, 1}},
  };
  for (const Case& c : cases) {
    DAQStructure daq;
    daq.cycles = c.cycles;
    daq.display_cycle = c.display_cycle;
    daq.display_ring_wrapped = c.wrapped ? 1 : 0;
    daq.daq_status = c.status;
    std::vector<DataSource> sources(c.files.size() + 1);
    std::vector<FileData> files(c.files.size() + 1);
    DataSource& acquisition = sources[0];
    daq.daq_source = &acquisition;
    if (c.kept >= 0) {
      files[0].number_of_cycles = static_cast<uint32_t>(c.kept);
      acquisition.file = &files[0];
    }
    for (std::size_t i = 0; i < c.files.size(); ++i) {
      if (c.files[i] >= 0) {
        files[i + 1].number_of_cycles = static_cast<uint32_t>(c.files[i]);
        sources[i + 1].file = &files[i + 1];
      }
    }
    for (std::size_t i = 0; i + 1 < sources.size(); ++i) sources[i].next = &sources[i + 1];
    const DataSource* head = c.acquisition_listed ? &sources[0] : (sources.size() > 1 ? &sources[1] : nullptr);
    std::vector<const DataSource*> page;
    for (int n : c.page) page.push_back(&sources[static_cast<std::size_t>(n)]);
    EXPECT_EQ(kordal::app::SliderCycleCount(c.with_daq ? &daq : nullptr, head, page), c.expected) << c.name;
  }
}

}  // namespace
