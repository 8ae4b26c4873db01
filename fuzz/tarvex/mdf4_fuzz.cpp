// Fuzz entry: the input is an MDF 4 file; it is opened and every data group streamed.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "mdf4_exercise.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int descriptor = memfd_create("mdf4_fuzz", MFD_CLOEXEC);
  if (descriptor < 0) return 0;
  if (size == 0 || write(descriptor, data, size) == static_cast<ssize_t>(size))
    mdf4test::ExerciseFile("/proc/self/fd/" + std::to_string(descriptor), 4 << 20);
  close(descriptor);
  return 0;
}
