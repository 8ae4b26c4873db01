// A recording that ends before its cycles to record: the capture data source of the simulated
// four-cylinder template, sized for 12 cycles and still holding a longer recording before it
// in every slot (slot s: 100 + s), records 5 cycles (cycle k: k + 1) and is stopped. Saved as
// MATLAB, CSV and AVL I-File and read back by scipy, Python's csv module and a reader of the
// I-File layout apart from the program's (tests/journeys/ifile.py), every record holds
// exactly those 5 cycles, numbered 1 to 5: no value of the recording before, no zero.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/analysis_collection.h"
#include "app/projects/project_commands.h"
#include "app/run/run_control.h"
#include "daq/daq_structure.h"
#include "formats/output_flags.h"
#include "support/log_capture.h"
#include "tests/support/build_paths.h"
#include "tests/app/read_export.h"
#include "tests/support/live_structures.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kCyclesToRecord = 12, kRecorded = 5;
constexpr uint32_t kSimulatedFourCylinders = 5;

// Slot `slot` of a raw record or result: every sample of a crank-angle record's cycle, a
// per-cycle record's one value.
void FillSlot(ChannelData* record, uint32_t slot, float value) {
  if (record->data == nullptr) return;
  if (record->abscissa.type == ABSCISSA_CRANKANGLE)
    std::fill_n(record->data + size_t{slot} * record->samples_per_cycle, record->samples_per_cycle, value);
  else if (record->abscissa.type == ABSCISSA_CYCLE && slot < record->samples_per_cycle)
    record->data[slot] = value;
}

void FillSlots(DataSource* capture, uint32_t first, uint32_t count, float (*value)(uint32_t slot)) {
  for (uint32_t s = first; s < first + count; ++s) {
    for (uint32_t i = 0; i < capture->file->number_of_channels; ++i)
      FillSlot(&capture->file->channels[i], s, value(s));
    for (uint32_t i = 0; i < capture->analysis->number_of_configs; ++i) {
      AnalysisConfig& config = capture->analysis->configs[i];
      for (uint32_t t = 0; t < config.number_of_types; ++t)
        if (config.requested[t] > ANALYSIS_DEFAULT) FillSlot(&config.results[t], s, value(s));
    }
  }
}

class RecordingExport : public ::testing::TestWithParam<int32_t> {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("recording_export_" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    saved_documents_ = kordal::daq::DocumentsFolder();
    kordal::daq::SetDocumentsFolder(folder_.string());
    ASSERT_TRUE(capture_.Build());
    DAQStructure* daq = capture_.daq.get();
    ASSERT_TRUE(kordal::daq::CreateRunWaitObjects(daq, 3));
    for (uint32_t i = 0; i < 3; ++i) daq->slot_states[i].store(THREAD_DONE);
    daq->capture_source = &capture_.source;
    daq->recording_cycles = kCyclesToRecord;
    daq->recording_file = kordal::daq::RecordingsPath("data_003");
    daq->recording_file_type = static_cast<uint32_t>(GetParam());
    daq->recording_content = OUTPUT_CA_RAW | OUTPUT_RESULTS_RAW | OUTPUT_RESULTS;
    hooks_.headless = true;
    hooks_.now = [] { return int64_t{1700000000}; };
    hooks_.sleep = [](std::chrono::milliseconds) {};
    hooks_.write = [](DataSource* capture, const std::string& path, uint32_t format) {
      return kordal::app::WriteDataSource(capture, path, static_cast<int32_t>(format));
    };
  }
  void TearDown() override {
    capture_.daq->capture_source = nullptr;
    kordal::daq::SetDocumentsFolder(saved_documents_);
    fs::remove_all(folder_);
  }

  // Records `cycles` cycles in every slot and ends the recording; the file written.
  std::string RecordAndStop(uint32_t cycles) {
    DAQStructure* daq = capture_.daq.get();
    EXPECT_TRUE(kordal::app::BeginRecording(daq));
    for (uint32_t i = 0; i < 3; ++i) {
      daq->record_counts[i].store(cycles);
      daq->acquired_counts[i].store(cycles);
    }
    kordal::app::SwitchRecordingOff(daq);
    const kordal::app::RecordingOutcome outcome = kordal::app::FinishRecording(daq, hooks_);
    EXPECT_TRUE(outcome.saved);
    EXPECT_EQ(outcome.recorded, cycles);
    return outcome.path;
  }

  LogCapture log_{LOG_SILENT};
  kordal::testing::LiveStructures capture_{kSimulatedFourCylinders, [](DAQStructure& d) {
                                             // The capture data source: one slot a cycle to record.
                                             d.cycles = kCyclesToRecord;
                                             d.buffer_cycles = 0;
                                             d.stats_cycles = kCyclesToRecord;
                                           }};
  kordal::app::RecordingHooks hooks_;
  fs::path folder_;
  std::string saved_documents_;
};

TEST_P(RecordingExport, ARecordingStoppedEarlyHoldsExactlyItsCyclesInEveryRecord) {
  FillSlots(&capture_.source, 0, kCyclesToRecord, [](uint32_t slot) { return 100.0f + static_cast<float>(slot); });
  FillSlots(&capture_.source, 0, kRecorded, [](uint32_t slot) { return static_cast<float>(slot + 1); });
  const std::string path = RecordAndStop(kRecorded);
  ASSERT_FALSE(path.empty());
  const int32_t format = GetParam();
  const std::string mode = format == kordal::app::kFormatCsv ? "csv" : format == kordal::app::kFormatIFile ? "ifile" : "mat";
  const std::vector<std::string> records = kordal::testing::ReadExportBack(mode, path);
  std::vector<std::string> names;
  for (const std::string& line : records) {
    const std::string name = line.substr(0, line.find(':'));
    names.push_back(name);
    if (name == "V_ABS" || name == "V") continue;  // the cylinder volume over one cycle: the engine's geometry
    std::istringstream in(line.substr(std::min(line.size(), name.size() + 1)));
    std::vector<double> values;
    for (double v; in >> v;) values.push_back(v);
    ASSERT_EQ(values.size(), kRecorded) << mode << ": " << line;
    // The I-File keeps results as 16-bit numbers over their range.
    for (uint32_t c = 0; c < kRecorded; ++c) EXPECT_NEAR(values[c], c + 1, 0.01) << mode << ": " << line;
  }
  for (const char* name : {"CYLPR1", "CYLPR4", "SPEED", "CYCTIME", "CDMCOUNT", "CYCDUR", "SPK1", "CYCERR", "PMAX1"})
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << mode << " holds no " << name;
}

INSTANTIATE_TEST_SUITE_P(Formats, RecordingExport,
                         ::testing::Values(kordal::app::kFormatMatlab, kordal::app::kFormatCsv,
                                           kordal::app::kFormatIFile),
                         [](const ::testing::TestParamInfo<int32_t>& info) {
                           switch (info.param) {
                             case kordal::app::kFormatMatlab: return std::string("Matlab");
                             case kordal::app::kFormatCsv: return std::string("Csv");
                             default: return std::string("IFile");
                           }
                         });

}  // namespace
