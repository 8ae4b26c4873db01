// Loads any input as a .daq configuration file into a configuration with channels, alarms and
// devices (a simulated hardware template). A malformed file must only be reported, never crash, read out of
// bounds or allocate without bound, and:
//  - a file the reader refuses leaves the configuration as it was: it saves the same bytes as
//    before the load;
//  - a file the reader accepts saves a file that loads back to the same configuration: the
//    second save gives the bytes of the first.
// A broken rule aborts the run (a finding), saying which.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "analysis/analysis_collection.h"
#include "analysis/analysis_types.h"
#include "analysis/filedata.h"
#include "daq/config_copy.h"
#include "daq/daq_file.h"
#include "daq/daq_file_io.h"
#include "daq/daq_structure.h"
#include "diagram/data_source.h"
#include "fuzz_folder.h"
#include "fuzz_reports.h"

namespace {

constexpr int32_t kTemplate = 11;

std::string Path(const char* name) { return (Fuzz_Folder("kordal_daq_fuzz") / name).string(); }

[[noreturn]] void Finding(const char* rule) {
  std::fprintf(stderr, "daq_fuzzer: %s\n", rule);
  std::abort();
}

// The configuration every input loads into: the simulated sixteen-cylinder template, with
// channels of every kind, alarms and devices. Built once; each input loads into a copy.
DAQStructure& Template() {
  static DAQStructure* daq = [] {
    static DataSource source;
    source.file = Create_FileData();
    source.analysis = static_cast<AnalysisCollection*>(std::calloc(1, sizeof(AnalysisCollection)));
    auto* made = new DAQStructure;
    made->daq_source = &source;
    ResetDAQConfig(made, kTemplate, "");
    return made;
  }();
  return *daq;
}

// A copy of the template, or a reset record.
struct Record {
  explicit Record(bool from_template) {
    daq->daq_source = Template().daq_source;
    if (from_template)
      kordal::daq::CopyDAQConfig(&Template(), daq.get());
    else
      ResetDAQConfig(daq.get(), 0, "");
  }
  ~Record() { FreeDAQConfig(daq.get()); }
  Record(const Record&) = delete;
  Record& operator=(const Record&) = delete;

  // The record's saved bytes (the current version).
  std::vector<uint8_t> Image(const char* name) {
    const std::string path = Path(name);
    if (!SaveDAQConfig(daq.get(), path, kordal::daq::kDAQFileVersion)) Finding("a record could not be saved");
    std::vector<uint8_t> bytes = Fuzz_Read(path);
    std::remove(path.c_str());
    std::remove((path + ".bak").c_str());
    return bytes;
  }

  std::unique_ptr<DAQStructure> daq = std::make_unique<DAQStructure>();
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Fuzz_Reports();
  Initialise_Analysis_Types();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input = Path("input.daq");
  Fuzz_Write(input, data, size);
  Record record(true);
  static const std::vector<uint8_t> before = record.Image("before.daq");
  if (!LoadDAQConfig(record.daq.get(), input, kordal::daq::kDAQFileVersion)) {
    if (record.Image("refused.daq") != before) Finding("a refused file changed the record");
    return 0;
  }
  const std::vector<uint8_t> first = record.Image("first.daq");
  const std::string saved = Path("saved.daq");
  Fuzz_Write(saved, first.data(), first.size());
  Record again(false);
  if (!LoadDAQConfig(again.daq.get(), saved, kordal::daq::kDAQFileVersion))
    Finding("the save of an accepted file does not load");
  if (again.Image("second.daq") != first) Finding("the save of an accepted file loads back otherwise");
  return 0;
}
