// The build's writer of the simulated engine's recording: `kordalrt-make-virtual-engine
// <file>` writes the recording the program plays without hardware, beside the program.
#include <cstdio>

#include "formats/virtual_engine_generator.h"
#include "util/log.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <virtual_engine.dat>\n", argc > 0 ? argv[0] : "kordalrt-make-virtual-engine");
    return 2;
  }
  debug_level = LOG_WARNING;  // the writer's progress notes would only fill the build's output
  return kordal::ifile::Write_Virtual_Engine_Recording(argv[1], kordal::ifile::VirtualEngineRecipe{}) ? 0 : 1;
}
