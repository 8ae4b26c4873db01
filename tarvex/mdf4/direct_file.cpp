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
  window_.clear();
  view_.Unmap();
  mapped_size_ = 0;
  file_.Close();
  position_ = kNoPosition;
  end_ = 0;
}

bool mDirectFile::Read(uint64_t offset, uint32_t count, void* buffer) {
  if (view_.Data()) {
    if (offset > view_.Length() || count > view_.Length() - offset) return false;
    std::copy_n(view_.Data() + offset, count, static_cast<uint8_t*>(buffer));
    return true;
  }
  if (!file_.IsOpen()) return false;
  position_ = offset;
  const bool read = count <= kLargestWindowedRead ? ReadThroughWindow(offset, count, buffer)
                                                  : file_.ReadAt(offset, count, buffer);
  if (!read) return false;
  position_ = offset + count;
  return true;
}

bool mDirectFile::ReadThroughWindow(uint64_t offset, uint32_t count, void* buffer) {
  const bool inside = offset >= window_start_ && offset - window_start_ <= window_.size() &&
                      count <= window_.size() - (offset - window_start_);
  if (!inside) {
    // The window reaches as far back as forward: a list of blocks may be laid out from the
    // end of the file towards its start as well as the other way.
    const uint64_t start = (offset > kWindowBytes / 2 ? offset - kWindowBytes / 2 : 0) & ~uint64_t{4095};
    const int64_t size = file_.Size();
    if (size < 0 || offset > static_cast<uint64_t>(size) || count > static_cast<uint64_t>(size) - offset) return false;
    const uint64_t length = std::min<uint64_t>(kWindowBytes, static_cast<uint64_t>(size) - start);
    window_.resize(static_cast<size_t>(length));
    window_start_ = start;
    if (!file_.ReadAt(start, window_.size(), window_.data())) {
      window_.clear();
      return false;
    }
  }
  std::copy_n(window_.data() + (offset - window_start_), count, static_cast<uint8_t*>(buffer));
  return true;
}

bool mDirectFile::Write(uint64_t offset, uint32_t count, const void* buffer) {
  if (!file_.IsOpen()) return false;
  window_.clear();
  position_ = offset;
  if (!file_.WriteAt(offset, count, buffer)) return false;
  position_ = offset + count;
  end_ = std::max(end_, position_);
  return true;
}

bool mDirectFile::SetEndOnDisk(uint64_t new_end) {
  window_.clear();
  if (!file_.Resize(new_end)) return false;
  end_ = position_ = new_end;
  return true;
}

uint64_t mDirectFile::AppendAligned(uint64_t size, bool extend) {
  uint64_t start = (end_ + 7) & ~7ULL;
  if (!extend) {
    end_ = start + size;
    return start;
  }
  int64_t on_disk = file_.Size();
  if (on_disk >= 0) SetEndOnDisk(static_cast<uint64_t>(on_disk) + size + (start - end_));
  return start;
}

void mDirectFile::MoveEnd(int64_t distance) {
  int64_t on_disk = file_.Size();
  if (on_disk < 0 || on_disk + distance < 0) return;
  SetEndOnDisk(static_cast<uint64_t>(on_disk + distance));
}

}  // namespace tarvex
