// Names for the tests' temporary files. ctest runs every test in a process of its own and
// many at a time, and a sanitizer's allocator hands out the same addresses in each process,
// so neither an object's address nor a test's name alone keeps two runs apart: the name holds
// the process id and a count within the process. Nothing is created.
#pragma once
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>

namespace kordal::test {

// A path in the system's temporary folder that no other test process uses and no earlier
// call of this process returned: <temp>/<stem>_<pid>_<n><extension>.
inline std::filesystem::path UniqueTempPath(const std::string& stem, const std::string& extension = "") {
  static std::atomic<unsigned> count{0};
  return std::filesystem::temp_directory_path() /
         (stem + "_" + std::to_string(::getpid()) + "_" + std::to_string(count++) + extension);
}

}  // namespace kordal::test
