// One open MDF 4 file: byte transfers at absolute 64-bit offsets, through a descriptor
// or a read-only view of the file.
//
// Through a descriptor, small reads (a block's header, its links and record, a text) are
// served from a window of the file read ahead in one call: the metadata of a file is many
// small blocks near one another, and reading each piece on its own costs a system call per
// piece. Large reads (data blocks) go to the file directly; a write empties the window.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/file_access.h"

namespace tarvex {

class mDirectFile {
 public:
  static constexpr uint64_t kNoPosition = ~0ULL;

  mDirectFile() = default;
  virtual ~mDirectFile() { mDirectFile::Close(); }
  mDirectFile(const mDirectFile&) = delete;
  mDirectFile& operator=(const mDirectFile&) = delete;

  bool OpenRead(const std::filesystem::path& path, bool mapped);
  bool OpenReadWrite(const std::filesystem::path& path);
  virtual void Close();

  bool Read(uint64_t offset, uint32_t count, void* buffer);
  bool Write(uint64_t offset, uint32_t count, const void* buffer);
  uint64_t AppendAligned(uint64_t size, bool extend);
  void MoveEnd(int64_t distance);

  uint64_t GetEnd() const { return end_; }
  uint64_t GetSize() const { return view_.Data() ? mapped_size_ : end_; }
  uint64_t GetPosition() const { return position_; }
  // Bytes to map; 0 maps the whole file. Set before a mapped open.
  void SetViewSize(uint32_t size) { view_size_ = size; }
  uint32_t GetViewSize() const { return view_size_; }
  bool IsOpen() const { return file_.IsOpen() || view_.Data(); }

 private:
  static constexpr uint32_t kWindowBytes = 64 * 1024;
  static constexpr uint32_t kLargestWindowedRead = 16 * 1024;

  bool OpenHandle(const std::filesystem::path& path, bool writable);
  bool ReadThroughWindow(uint64_t offset, uint32_t count, void* buffer);
  bool OpenMapped(const std::filesystem::path& path);
  bool SetEndOnDisk(uint64_t new_end);

  uint64_t mapped_size_ = 0;
  uint32_t view_size_ = 0;
  platform::MappedView view_;
  platform::PlatformFile file_;
  uint64_t position_ = kNoPosition;
  uint64_t end_ = 0;
  std::vector<uint8_t> window_;  // bytes of the file from window_start_
  uint64_t window_start_ = 0;
};

}  // namespace tarvex
