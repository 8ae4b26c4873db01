// One open MDF 4 file: byte transfers at absolute 64-bit offsets, through a descriptor
// or a read-only view of the file.
//
// Through a descriptor, small reads (a block's header, its links and record, a text) are
// served from windows of the file kept by recent use (FileWindows): the metadata of a file
// is many small blocks, and reading each piece on its own costs a system call per piece.
// Large reads (data blocks) go to the file, taking from the windows only the bytes they
// already hold; a write empties the windows.
#pragma once

#include <cstdint>
#include <filesystem>

#include "mdf4/file_windows.h"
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
  // Bytes read from the file through the descriptor since it was opened.
  uint64_t GetBytesRead() const { return descriptor_reads_.bytes; }
  // Memory the read windows take now (at most FileWindows::kMostHeldBytes).
  uint64_t GetWindowBytes() const { return windows_.HeldBytes(); }

 private:
  // The descriptor as the windows' source, counting what it reads.
  class DescriptorReads : public FileWindows::Source {
   public:
    explicit DescriptorReads(const platform::PlatformFile& file) : file_(file) {}
    bool ReadAt(uint64_t offset, size_t count, void* buffer) override;
    int64_t Size() override { return file_.Size(); }
    uint64_t bytes = 0;

   private:
    const platform::PlatformFile& file_;
  };

  bool OpenHandle(const std::filesystem::path& path, bool writable);
  bool OpenMapped(const std::filesystem::path& path);
  bool SetEndOnDisk(uint64_t new_end);

  uint64_t mapped_size_ = 0;
  uint32_t view_size_ = 0;
  platform::MappedView view_;
  platform::PlatformFile file_;
  uint64_t position_ = kNoPosition;
  uint64_t end_ = 0;
  DescriptorReads descriptor_reads_{file_};
  FileWindows windows_;
};

}  // namespace tarvex
