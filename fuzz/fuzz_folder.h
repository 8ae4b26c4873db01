#pragma once
// The scratch folder of a fuzz target that saves files, and the writing of inputs into it.
// Saves go through fsync, so the folder lies in memory (/dev/shm) where there is one; it is
// made at the first call and removed when the process ends.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// "<memory or temporary folder>/<stem>_<process id>".
inline const std::filesystem::path& Fuzz_Folder(const char* stem) {
  namespace fs = std::filesystem;
  // Never destroyed: the removal at exit runs after the destructors of the statics.
  static const fs::path* const path = [stem] {
    const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    const auto* made = new fs::path(base / (std::string(stem) + "_" + std::to_string(getpid())));
    fs::create_directories(*made);
    return made;
  }();
  static const bool removed_at_exit = std::atexit([] {
                                        std::error_code ignored;
                                        fs::remove_all(*path, ignored);
                                      }) == 0;
  (void)removed_at_exit;
  return *path;
}

// Writes `size` bytes over the file `path`.
inline void Fuzz_Write(const std::string& path, const void* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// The bytes of the file `path` (none when it cannot be read).
inline std::vector<uint8_t> Fuzz_Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
