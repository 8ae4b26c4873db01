/*
 * Gives tests a temporary stream and a scratch folder that clean up after themselves in their
 * destructors, and two helpers that write and read a whole file as raw bytes.
 */
#pragma once
// Small fixtures for the util tests: a stream in memory and a scratch folder.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kordal::testing {

struct MemoryFile {
  MemoryFile() : file(std::tmpfile()) {}
  // Rewinds after writing, so the code under test starts reading at the first byte.
  explicit MemoryFile(const std::vector<unsigned char>& bytes) : MemoryFile() {
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::rewind(file);
  }
  ~MemoryFile() { std::fclose(file); }
  // The destructor closes the stream, so a copy would close it a second time.
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  // Reads the whole stream from its start, then puts the position back, so a test can look at the
  // bytes between two operations.
  std::vector<unsigned char> Bytes() {
    std::fflush(file);
    const long position = std::ftell(file);
    std::rewind(file);
    std::vector<unsigned char> bytes;
    // An int holds EOF apart from the byte 0xFF.
    for (int c; (c = std::fgetc(file)) != EOF;) bytes.push_back(static_cast<unsigned char>(c));
    std::fseek(file, position, SEEK_SET);
    return bytes;
  }
  long Position() const { return std::ftell(file); }
  FILE* file;
};

// A fresh folder under the system's temporary folder, removed afterwards.
struct ScratchFolder {
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kordal_util_XXXXXX").string();
    // mkdtemp writes the chosen name over the X's, so the pattern must be a writable string.
    path = mkdtemp(pattern.data());
  }
  ~ScratchFolder() {
    // With an error code remove_all reports a failure instead of throwing it out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::string operator/(const std::string& name) const { return (path / name).string(); }
  std::filesystem::path path;
};

inline void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace kordal::testing
