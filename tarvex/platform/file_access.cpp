/*
 * Opens, reads, writes, sizes and maps files through POSIX calls, reporting failure as false or
 * -1. PlatformFile owns one descriptor and passes an explicit offset with each transfer, so no
 * file position is shared between calls. MappedView owns one mapping, which outlives the
 * descriptor it was made from.
 */
#include "platform/file_access.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvex::platform {

bool PlatformFile::Open(const std::filesystem::path& path, int flags) {
  int descriptor;
  do {
    descriptor = ::open(path.c_str(), flags | O_CLOEXEC);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) return false;
  struct stat status {};
  // Directories, pipes and devices are refused, since sizes and positioned transfers are meant for
  // regular files.
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(descriptor);
    return false;
  }
  // The earlier file is closed only now, so a failed open leaves it in place.
  Close();
  descriptor_ = descriptor;
  return true;
}

bool PlatformFile::OpenRead(const std::filesystem::path& path) { return Open(path, O_RDONLY); }

bool PlatformFile::OpenReadWrite(const std::filesystem::path& path) { return Open(path, O_RDWR); }

void PlatformFile::Close() {
  if (descriptor_ >= 0) ::close(descriptor_);
  descriptor_ = -1;
}

bool PlatformFile::ReadAt(uint64_t offset, size_t count, void* buffer) const {
  if (descriptor_ < 0 || offset > static_cast<uint64_t>(INT64_MAX)) return false;
  auto* out = static_cast<uint8_t*>(buffer);
  while (count > 0) {
    ssize_t got = ::pread(descriptor_, out, count, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    // Zero means the file ended before count bytes; the front of the buffer may already be filled
    // then.
    if (got <= 0) return false;
    out += got;
    offset += static_cast<uint64_t>(got);
    count -= static_cast<size_t>(got);
  }
  return true;
}

bool PlatformFile::WriteAt(uint64_t offset, size_t count, const void* buffer) {
  if (descriptor_ < 0 || offset > static_cast<uint64_t>(INT64_MAX)) return false;
  auto* in = static_cast<const uint8_t*>(buffer);
  // A short write goes on from where it stopped; on failure the bytes already written stay in the
  // file.
  while (count > 0) {
    ssize_t put = ::pwrite(descriptor_, in, count, static_cast<off_t>(offset));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    in += put;
    offset += static_cast<uint64_t>(put);
    count -= static_cast<size_t>(put);
  }
  return true;
}

int64_t PlatformFile::Size() const {
  struct stat status {};
  if (descriptor_ < 0 || ::fstat(descriptor_, &status) != 0) return -1;
  return status.st_size;
}

bool PlatformFile::Resize(uint64_t size) {
  return descriptor_ >= 0 && size <= static_cast<uint64_t>(INT64_MAX) &&
         ::ftruncate(descriptor_, static_cast<off_t>(size)) == 0;
}

bool MappedView::Map(const std::filesystem::path& path, uint64_t length) {
  // Unlike PlatformFile::Open, the old view goes first, so a failed Map leaves the view empty.
  Unmap();
  if (length == 0 || length > SIZE_MAX) return false;
  int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return false;
  void* data = ::mmap(nullptr, static_cast<size_t>(length), PROT_READ, MAP_PRIVATE, descriptor, 0);
  ::close(descriptor);  // the mapping keeps the file
  if (data == MAP_FAILED) return false;
  data_ = static_cast<uint8_t*>(data);
  length_ = length;
  return true;
}

void MappedView::Unmap() {
  if (data_) ::munmap(data_, static_cast<size_t>(length_));
  data_ = nullptr;
  length_ = 0;
}

int64_t FileSize(const std::filesystem::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return -1;
  return status.st_size;
}

}  // namespace tarvex::platform
