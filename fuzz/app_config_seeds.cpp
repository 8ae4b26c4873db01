// Writes config.app files into a folder as the app config fuzzer's seed corpus: the default
// options and options with a batch template, each in the current and the legacy layout.
#include <cstdio>
#include <string>

#include "app/startup/app_config.h"
#include "app/shared/app_options.h"
#include "util/log.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: app_config_seeds <folder>\n");
    return 2;
  }
  debug_level = LOG_SILENT;
  const std::string folder = argv[1];
  int failures = 0;
  for (const bool marked : {false, true}) {
    AppOptions options;
    ApplyAppOptionDefaults(&options);
    if (marked) {
      options.headless = true;
      options.SetRemoteAddress("192.168.0.20");
      options.minimumDisplayUpdate = 40;
      options.renderingEngine = 1;
      options.batchTemplates.text = "Nightly";
      options.batchTemplates.option = 3;
      options.batchTemplates.templates = new BatchTemplate{"Nightly", nullptr, nullptr};
    }
    for (const uint32_t selector : {3u, 1u}) {
      const std::string path =
          folder + "/" + (marked ? "marked" : "defaults") + "_" + std::to_string(selector) + ".app";
      if (!kordal::app::SaveAppConfigFile(&options, path, selector, folder)) ++failures;
    }
    FreePlotListSet(&options.batchTemplates);
  }
  return failures == 0 ? 0 : 1;
}
