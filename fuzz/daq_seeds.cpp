// Writes .daq files into a folder as the daq fuzzer's seed corpus: the blank configuration and
// the simulated sixteen-cylinder template, each in the layouts of several file versions (the
// layout changes most often between them).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "analysis/analysis_collection.h"
#include "analysis/analysis_types.h"
#include "analysis/filedata.h"
#include "daq/daq_file.h"
#include "daq/daq_file_io.h"
#include "daq/daq_structure.h"
#include "diagram/data_source.h"
#include "util/log.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: daq_seeds <folder>\n");
    return 2;
  }
  debug_level = LOG_SILENT;
  Initialise_Analysis_Types();
  DataSource source;
  source.file = Create_FileData();
  source.analysis = static_cast<AnalysisCollection*>(std::calloc(1, sizeof(AnalysisCollection)));
  int failures = 0;
  for (const int32_t template_id : {0, 11}) {
    DAQStructure daq;
    daq.daq_source = &source;
    ResetDAQConfig(&daq, template_id, "");
    for (const uint32_t version :
         {kordal::daq::kDAQFileVersion, 273u, 216u, 207u, 191u, 186u, 153u, 117u, 58u, 39u, 38u, 31u, 1u}) {
      const std::string path =
          std::string(argv[1]) + "/template" + std::to_string(template_id) + "_v" + std::to_string(version) + ".daq";
      if (!SaveDAQConfig(&daq, path, version)) ++failures;
      std::remove((path + ".bak").c_str());
    }
    FreeDAQConfig(&daq);
  }
  Release_FileData(source.file);
  Free_Buffer(&source.file);
  Release_AnalysisCollection(source.analysis);
  std::free(source.analysis);
  return failures == 0 ? 0 : 1;
}
