// File access of the library: positioned transfers on a descriptor and read-only views.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace tarvex::platform {

class PlatformFile {
 public:
  PlatformFile() = default;
  ~PlatformFile() { Close(); }
  PlatformFile(const PlatformFile&) = delete;
  PlatformFile& operator=(const PlatformFile&) = delete;

  bool OpenRead(const std::filesystem::path& path);
  bool OpenReadWrite(const std::filesystem::path& path);
  void Close();
  bool IsOpen() const { return descriptor_ >= 0; }

  // True only when exactly count bytes were transferred.
  bool ReadAt(uint64_t offset, size_t count, void* buffer) const;
  bool WriteAt(uint64_t offset, size_t count, const void* buffer);
  // The size on disk, or -1 when it cannot be read.
  int64_t Size() const;
  bool Resize(uint64_t size);

 private:
  bool Open(const std::filesystem::path& path, int flags);
  int descriptor_ = -1;
};

// A read-only mapping of the first bytes of a file.
class MappedView {
 public:
  MappedView() = default;
  ~MappedView() { Unmap(); }
  MappedView(const MappedView&) = delete;
  MappedView& operator=(const MappedView&) = delete;

  // Maps length bytes of the file from its start; length 0 or an empty file fails.
  bool Map(const std::filesystem::path& path, uint64_t length);
  void Unmap();
  const uint8_t* Data() const { return data_; }
  uint64_t Length() const { return length_; }

 private:
  uint8_t* data_ = nullptr;
  uint64_t length_ = 0;
};

// The size of a file by name, or -1.
int64_t FileSize(const std::filesystem::path& path);

}  // namespace tarvex::platform
