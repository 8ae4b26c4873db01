// What an export and a data list of the acquisition hold after a run: the live file of the simulated
// four-cylinder template on a small ring, filled as a run of K cycles leaves it (cycle k in
// ring slot k mod R, every sample and per-cycle value of it k + 1), taken through the
// end-of-run processing and written as CSV and MATLAB files, which Python's csv module and
// scipy read back: exactly the cycles the run acquired (the newest N of them once the ring
// filled), oldest first, and no slot the run never reached; the data list has no value there.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/analysis_collection.h"
#include "analysis/analysis_type_ids.h"
#include "app/projects/project_commands.h"
#include "app/run/acquisition_commands.h"
#include "app/run/run_stop.h"
#include "formats/output_flags.h"
#include "plot/data_list_model.h"
#include "plot/default_plot.h"
#include "support/log_capture.h"
#include "tests/support/build_paths.h"
#include "tests/plot/plot_fixtures.h"
#include "tests/app/read_export.h"
#include "tests/support/live_structures.h"

namespace {

constexpr uint32_t kCycles = 6, kReserve = 2, kRing = kCycles + kReserve;
constexpr uint32_t kSimulatedFourCylinders = 5;

// The slot's values: crank-angle records hold `samples` values per cycle, per-cycle records one.
void FillSlot(ChannelData* record, uint32_t slot, float value) {
  if (record->data == nullptr) return;
  if (record->abscissa.type == ABSCISSA_CRANKANGLE)
    std::fill_n(record->data + size_t{slot} * record->samples_per_cycle, record->samples_per_cycle, value);
  else if (record->abscissa.type == ABSCISSA_CYCLE)
    record->data[slot] = value;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

class AcquisitionExport : public ::testing::TestWithParam<uint32_t> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(live_.Build());
    // The run's slots, as its start makes them: one per channel of the file.
    ASSERT_TRUE(kordal::daq::CreateRunWaitObjects(live_.daq.get(), live_.daq->file_channel_count));
    folder_ = std::filesystem::temp_directory_path() / ("acquisition_export_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // Cycles 0 .. acquired-1 into their slots of every raw record and kept result, then the
  // end of the run with the analysed-cycle mark and the ring-full flag such a run leaves.
  void Acquire(uint32_t acquired) {
    FileData* file = live_.source.file;
    AnalysisCollection* analysis = live_.source.analysis;
    for (uint32_t k = 0; k < acquired; ++k) {
      const auto value = static_cast<float>(k + 1);
      for (uint32_t i = 0; i < file->number_of_channels; ++i) FillSlot(&file->channels[i], k % kRing, value);
      for (uint32_t i = 0; i < analysis->number_of_configs; ++i) {
        AnalysisConfig& config = analysis->configs[i];
        for (uint32_t t = 0; t < config.number_of_types; ++t)
          if (config.requested[t] > ANALYSIS_DEFAULT) FillSlot(&config.results[t], k % kRing, value);
      }
    }
    kordal::app::EndOfRunInput input;
    input.mark = RingMark(acquired);
    input.ringFull = acquired >= kCycles;
    kordal::app::ProcessEndOfRun(live_.daq.get(), file, analysis, input);
  }
  // The display thread's mark after `acquired` cycles: the ring position of the newest.
  static uint32_t RingMark(uint32_t acquired) { return acquired == 0 ? 0 : (acquired - 1) % kRing + 1; }
  // The stop of a run whose analysis finished `acquired` cycles in every slot while the
  // display's last pass saw `shown` of them.
  void StopAfter(uint32_t acquired, uint32_t shown) {
    DAQStructure* daq = live_.daq.get();
    for (uint32_t s = 0; s < daq->slot_count; ++s) daq->analysed_counts[s].store(RingMark(acquired));
    FileData* file = live_.source.file;
    for (uint32_t k = 0; k < acquired; ++k)
      for (uint32_t i = 0; i < file->number_of_channels; ++i)
        FillSlot(&file->channels[i], k % kRing, static_cast<float>(k + 1));
    const kordal::app::EndOfRunInput input = [&] {
      kordal::app::EndOfRunInput in;
      const auto last = kordal::app::LastAnalysedMark(daq, {RingMark(shown), shown >= kCycles});
      in.mark = last.cycle;
      in.ringFull = last.ring_full;
      return in;
    }();
    kordal::app::ProcessEndOfRun(daq, file, live_.source.analysis, input);
  }
  std::string Export(int32_t format, const char* name) {
    const std::string path = (folder_ / name).string();
    live_.source.output_mask = OUTPUT_CA_RAW | OUTPUT_RESULTS_RAW | OUTPUT_TIME | OUTPUT_RESULTS;
    EXPECT_TRUE(kordal::app::WriteDataSource(&live_.source, path, format, nullptr));
    return path;
  }

  LogCapture log_{LOG_SILENT};
  kordal::testing::LiveStructures live_{kSimulatedFourCylinders, [](DAQStructure& d) {
                                          d.cycles = kCycles;
                                          d.buffer_cycles = kReserve;
                                          d.stats_cycles = kCycles;
                                        }};
  std::filesystem::path folder_;
};

TEST_P(AcquisitionExport, HoldsTheCyclesAcquiredOldestFirst) {
  const uint32_t acquired = GetParam();
  Acquire(acquired);
  const uint32_t held = std::min(acquired, kCycles);
  std::string expected;
  for (uint32_t k = acquired - held; k < acquired; ++k) expected += " " + std::to_string(k + 1);
  EXPECT_EQ(live_.source.file->number_of_cycles, held);
  const std::vector<std::pair<std::string, std::string>> files{{"csv", Export(kordal::app::kFormatCsv, "run.csv")},
                                                               {"mat", Export(kordal::app::kFormatMatlab, "run.mat")}};
  for (const auto& [mode, path] : files) {
    const std::vector<std::string> records = kordal::testing::ReadExportBack(mode, path);
    // Every raw channel and result of the template's: crank-angle CYLPR1-4, the standard
    // channels from SPEED on and the cylinders' cycle results.
    ASSERT_GE(records.size(), 6u) << mode << ": " << (records.empty() ? "" : records[0]);
    for (const std::string& line : records) EXPECT_EQ(line.find("cycles numbered"), std::string::npos) << mode << ": " << line;
    for (const char* name : {"CYLPR1", "CYLPR4", "SPEED", "CYCDUR", "PMAX1"})
      EXPECT_NE(std::find(records.begin(), records.end(), std::string(name) + ":" + expected), records.end())
          << mode << " " << name << " should hold cycles" << expected << "; it reads\n"
          << Joined(records);
  }
}

// A data list of the acquisition after the run: SPEED and CYLPR1's APMAX1 hold a number for
// the last cycle acquired and "-" for the cycle after it, which the run never reached.
TEST_P(AcquisitionExport, ADataListShowsNoValueForACycleNotAcquired) {
  const uint32_t acquired = GetParam();
  Acquire(acquired);
  const uint32_t held = std::min(acquired, kCycles);
  uint32_t speed = 0;
  ASSERT_EQ(Find_Channel_By_Name(live_.source.file, "SPEED", 0, &speed), 1);
  PlotData* items = CreateDefaultPlot(&live_.source, speed, false, true);
  PlotData* apmax = CreateDefaultPlot(&live_.source, 0, false, true);
  ASSERT_NE(items, nullptr);
  ASSERT_NE(apmax, nullptr);
  apmax->y_axis->data_source_type = PLOT_ANALYSIS;
  apmax->y_axis->analysis_type = AnalysisType::MAX_PRESSURE_CA;
  items->next = apmax;
  kordal::test::FakePlotHost host;
  kordal::plot::DataListDocument document(live_.daq.get(), items, &host);
  FreePlotList(&items);
  kordal::plot::DataListView view(document.Items());
  document.SetView(&view);
  document.UpdateItems();
  ASSERT_EQ(view.Rows().size(), 2u);
  host.cycle = held - 1;
  document.Refresh();
  for (const auto& row : view.Rows()) EXPECT_EQ(std::stod(row.cells.at(1)), acquired) << row.cells.at(0);
  host.cycle = held;
  document.Refresh();
  for (const auto& row : view.Rows()) EXPECT_EQ(row.cells.at(1), "-") << row.cells.at(0);
}

// A stop while the run's events report each cycle as its analysis ends: the cycles analysed
// after the display's last pass (which an XCP master has already received) are kept too,
// also where they fill the ring.
TEST_P(AcquisitionExport, TheCyclesAnalysedAfterTheDisplaysLastPassAreKept) {
  const uint32_t acquired = GetParam();
  StopAfter(acquired, acquired - 2);
  const uint32_t held = std::min(acquired, kCycles);
  ASSERT_EQ(live_.source.file->number_of_cycles, held);
  uint32_t speed = 0;
  ASSERT_EQ(Find_Channel_By_Name(live_.source.file, "SPEED", 0, &speed), 1);
  const ChannelData& record = live_.source.file->channels[speed];
  for (uint32_t c = 0; c < held; ++c) EXPECT_EQ(record.data[c], acquired - held + c + 1) << "cycle " << c;
}

// The ATIMAT export gives every signal the times of the cycles it holds: the crank-angle
// channels' durations (cycle k lasts 40 + k ms), per-cycle raw channels as well as results,
// each time after the one before by its cycle's duration, and the mean duration as period.
TEST_P(AcquisitionExport, EveryATIMATSignalCarriesTheTimesOfItsCycles) {
  const uint32_t acquired = GetParam();
  FileData* file = live_.source.file;
  for (uint32_t k = 0; k < acquired; ++k)
    for (uint32_t i = 0; i < file->number_of_channels; ++i)
      if (file->channels[i].abscissa.type == ABSCISSA_CRANKANGLE && file->channels[i].cycle_duration)
        file->channels[i].cycle_duration[k % kRing] = 40.0f + static_cast<float>(k);
  Acquire(acquired);
  const uint32_t held = std::min(acquired, kCycles);
  const std::vector<std::string> signals = kordal::testing::ReadExportBack("atimat", Export(kordal::app::kFormatAtimat, "run.mat"));
  ASSERT_GE(signals.size(), 6u) << Joined(signals);
  double mean = 0.0;
  for (uint32_t c = 0; c < held; ++c) mean += (40.0 + (acquired - held + c)) / 1000.0 / held;
  for (const std::string& line : signals) {
    std::istringstream in(line.substr(line.find(':') + 1));
    std::vector<double> values;
    for (double v; in >> v;) values.push_back(v);
    ASSERT_EQ(values.size(), held + 1) << line;
    EXPECT_NEAR(values[0], mean, 1e-9) << line;
    for (uint32_t c = 1; c < held; ++c)
      EXPECT_NEAR(values[c + 1] - values[c], (40.0 + (acquired - held + c - 1)) / 1000.0, 1e-6)
          << line << ": cycle " << c;
  }
}

// A ring the Clear command emptied after a run holds no cycle for an export to write: every
// record the readers find in the files is empty.
TEST_F(AcquisitionExport, AClearedRingExportsNoCycle) {
  Acquire(kRing + 1);
  ASSERT_TRUE(kordal::app::ClearAcquisitionData(live_.daq.get()));
  for (const auto& [mode, path] : {std::pair<std::string, std::string>{"csv", Export(kordal::app::kFormatCsv, "e.csv")},
                                   {"mat", Export(kordal::app::kFormatMatlab, "e.mat")}})
    for (const std::string& record : kordal::testing::ReadExportBack(mode, path))
      for (const char* name : {"CYLPR1", "CYLPR4", "SPEED", "CYCDUR", "PMAX1"})
        EXPECT_TRUE(record.rfind(std::string(name) + ":", 0) != 0 || record == std::string(name) + ":")
            << mode << " holds a cycle: " << record;
}

// Fewer cycles than the ring shows, exactly as many, more without wrapping, and a ring that
// wrapped (the oldest cycles kept lie behind the newest slots).
INSTANTIATE_TEST_SUITE_P(Runs, AcquisitionExport, ::testing::Values(4u, 6u, 7u, 13u, 19u));

}  // namespace
