// Loads any input as config.app (selector 3, as every caller of the program passes) into
// options that differ from every default. A malformed file must only be reported, never crash,
// read out of bounds or allocate without bound, and:
//  - a file the load refuses leaves the options as they were: they save the same bytes as
//    before the load;
//  - a file the load accepts gives options whose save loads back to the same options: the
//    second save gives the bytes of the first.
// A broken rule aborts the run (a finding), saying which. The configuration folder is a fresh
// one of the fuzzer's own, which never holds engines.db or plot_defaults.db.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/startup/app_config.h"
#include "app/shared/app_options.h"
#include "fuzz_folder.h"
#include "fuzz_reports.h"

namespace {

// The configuration folder of every load and save.
std::string Folder() { return Fuzz_Folder("kordal_app_config_fuzz").string(); }

std::string Path(const char* name) { return (Fuzz_Folder("kordal_app_config_fuzz") / name).string(); }

[[noreturn]] void Finding(const char* rule) {
  std::fprintf(stderr, "app_config_fuzzer: %s\n", rule);
  std::abort();
}

// The options' saved bytes.
std::vector<char> Image(const AppOptions& options, const char* name) {
  const std::string path = Path(name);
  if (!kordal::app::SaveAppConfigFile(&options, path, 3, Folder())) Finding("options could not be saved");
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::remove(path.c_str());
  return bytes;
}

// Every option away from its default, and a batch template.
void Mark(AppOptions* options) {
  ApplyAppOptionDefaults(options);
  options->headless = true;
  options->remoteDAQ = true;
  options->SetRemoteAddress("10.1.2.3");
  options->remotePort = 4321;
  options->showFrameRate = true;
  options->acquisitionInformation = 7;
  options->minimumDisplayUpdate = 77;
  options->antiAliasing = true;
  options->renderingEngine = 2;
  options->analyseLoadedData = false;
  options->reloadDataAtStart = true;
  options->batchTemplates.text = "Kept";
  options->batchTemplates.option = 4;
  options->batchTemplates.templates = new BatchTemplate{"Kept", nullptr, nullptr};
  options->diagramDefaults.style.SetBorderSize(13);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Fuzz_Reports();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input = Path("config.app");
  Fuzz_Write(input, data, size);
  AppOptions options;
  Mark(&options);
  const std::vector<char> before = Image(options, "before.app");
  const bool loaded = kordal::app::LoadAppConfigFile(&options, input, 3, Folder());
  std::remove(input.c_str());
  if (!loaded) {
    if (Image(options, "refused.app") != before) Finding("a refused file changed the options");
  } else {
    const std::vector<char> first = Image(options, "first.app");
    Fuzz_Write(input, first.data(), first.size());
    AppOptions again;
    ApplyAppOptionDefaults(&again);
    if (!kordal::app::LoadAppConfigFile(&again, input, 3, Folder()))
      Finding("the save of an accepted file does not load");
    std::remove(input.c_str());
    if (Image(again, "second.app") != first) Finding("the save of an accepted file loads back otherwise");
    FreePlotListSet(&again.batchTemplates);
  }
  FreePlotListSet(&options.batchTemplates);
  return 0;
}
