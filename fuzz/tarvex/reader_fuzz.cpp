// Fuzz entry: the input is an MDF 3 or MDF 4 file, read through the exported functions as a
// reading program would: groups, signals, values at both ends, sample reduction, comments.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "api_exercise.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int descriptor = memfd_create("reader_fuzz", MFD_CLOEXEC);
  if (descriptor < 0) return 0;
  if (size == 0 || write(descriptor, data, size) == static_cast<ssize_t>(size))
    tvxtest::ExerciseApi("/proc/self/fd/" + std::to_string(descriptor));
  close(descriptor);
  return 0;
}
