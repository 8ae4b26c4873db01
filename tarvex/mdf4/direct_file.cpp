/*
 * Moves bytes between memory and one file, open either through a descriptor or as a read-only
 * view. Descriptor reads go through the windows, which fetch from the file by way of
 * DescriptorReads; mapped reads copy from the view, and writes need the descriptor. New places are
 * handed out at end_, which can run ahead of the size on disk until something is written there.
 * Writing and resizing both drop the windows.
 */
#include "mdf4/direct_file.h"

#include <algorithm>
#include <limits>

namespace tarvex {

// Whatever was open before is released, whether or not the new file opens.
bool mDirectFile::OpenHandle(const std::filesystem::path& path, bool writable) {
  Close();
  if (!(writable ? file_.OpenReadWrite(path) : file_.OpenRead(path))) return false;
  end_ = static_cast<uint64_t>(std::max<int64_t>(file_.Size(), 0));
  return true;
}

bool mDirectFile::OpenRead(const std::filesystem::path& path, bool mapped) {
  return mapped ? OpenMapped(path) : OpenHandle(path, false);
}

bool mDirectFile::OpenReadWrite(const std::filesystem::path& path) { return OpenHandle(path, true); }

// A view is limited to what a 32-bit view size can name; larger files map their first 4 GiB - 1.
bool mDirectFile::OpenMapped(const std::filesystem::path& path) {
  if (view_.Data()) return false;
  int64_t size = platform::FileSize(path);
  if (size <= 0) return false;
  mapped_size_ = static_cast<uint64_t>(size);
  uint64_t length = view_size_ ? view_size_ : mapped_size_;
  // GetSize still gives the whole file's size, while Read refuses anything beyond this length.
  length = std::min<uint64_t>({length, mapped_size_, std::numeric_limits<uint32_t>::max()});
  if (!view_.Map(path, length)) {
    view_size_ = 0;
    mapped_size_ = 0;
    return false;
  }
  view_size_ = static_cast<uint32_t>(length);
  return true;
}

void mDirectFile::Close() {
  windows_.Release();
  descriptor_reads_.bytes = 0;
  view_.Unmap();
  mapped_size_ = 0;
  file_.Close();
  position_ = kNoPosition;
  end_ = 0;
}

bool mDirectFile::Read(uint64_t offset, uint32_t count, void* buffer) {
  if (view_.Data()) {
    // Subtracting avoids the overflow that offset + count could have: in a view of 100 bytes,
    // offset 90 leaves 10, so a count of 20 is refused.
    if (offset > view_.Length() || count > view_.Length() - offset) return false;
    std::copy_n(view_.Data() + offset, count, static_cast<uint8_t*>(buffer));
    return true;
  }
  if (!file_.IsOpen()) return false;
  position_ = offset;
  if (!windows_.Read(offset, count, buffer, descriptor_reads_)) return false;
  position_ = offset + count;
  return true;
}

bool mDirectFile::DescriptorReads::ReadAt(uint64_t offset, size_t count, void* buffer) {
  if (!file_.ReadAt(offset, count, buffer)) return false;
  bytes += count;
  return true;
}

bool mDirectFile::Write(uint64_t offset, uint32_t count, const void* buffer) {
  if (!file_.IsOpen()) return false;
  // Emptied before the write, so that even a failed one leaves no outdated bytes to serve.
  windows_.Forget();
  position_ = offset;
  if (!file_.WriteAt(offset, count, buffer)) return false;
  position_ = offset + count;
  end_ = std::max(end_, position_);
  return true;
}

bool mDirectFile::SetEndOnDisk(uint64_t new_end) {
  windows_.Forget();
  if (!file_.Resize(new_end)) return false;
  end_ = position_ = new_end;
  return true;
}

uint64_t mDirectFile::AppendAligned(uint64_t size, bool extend) {
  uint64_t start = (end_ + 7) & ~7ULL;
  // Only end_ moves, not the file: from 1001, 100 bytes start at 1008 and end at 1108.
  if (!extend) {
    end_ = start + size;
    return start;
  }
  int64_t on_disk = file_.Size();
  if (on_disk >= 0) SetEndOnDisk(static_cast<uint64_t>(on_disk) + size + (start - end_));
  return start;
}

// A failure leaves the end as it was and is not reported, so callers compare GetEnd.
void mDirectFile::MoveEnd(int64_t distance) {
  int64_t on_disk = file_.Size();
  if (on_disk < 0 || on_disk + distance < 0) return;
  SetEndOnDisk(static_cast<uint64_t>(on_disk + distance));
}

}  // namespace tarvex
