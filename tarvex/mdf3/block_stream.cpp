#include "mdf3/block_stream.h"

namespace tarvex::mdf3 {

namespace {
constexpr std::uint64_t kBudgetPerFileByte = 8;
constexpr std::uint64_t kBudgetBase = 1u << 20;
}  // namespace

BlockStream::BlockStream(std::FILE* file, std::uint16_t code_page) : file_(file), code_page_(code_page) {
  if (file_ && fseeko(file_, 0, SEEK_END) == 0) {
    const off_t end = ftello(file_);
    size_ = end > 0 ? static_cast<std::uint64_t>(end) : 0;
  }
  if (file_) fseeko(file_, 0, SEEK_SET);
  budget_ = kBudgetBase + kBudgetPerFileByte * size_;
}

bool BlockStream::Seek(std::uint64_t position) {
  if (!file_ || position > size_) return false;
  if (fseeko(file_, static_cast<off_t>(position), SEEK_SET) != 0) return false;
  position_ = position;
  return true;
}

std::size_t BlockStream::Read(void* buffer, std::size_t bytes) {
  if (!file_ || bytes == 0) return 0;
  const std::size_t got = std::fread(buffer, 1, bytes, file_);
  position_ += got;
  return got;
}

bool BlockStream::Charge(std::uint64_t bytes) {
  if (bytes > budget_) {
    budget_ = 0;
    return false;
  }
  budget_ -= bytes;
  return true;
}

bool BlockStream::EnterChainLink(std::unordered_set<std::uint32_t>& seen, std::uint32_t link,
                                 std::uint64_t block_size) {
  const char* why = !seen.insert(link).second   ? "leads back into its own chain"
                    : link >= size_             ? "points past the end of the file"
                    : link + block_size > size_ ? "names a block that runs past the end of the file"
                    : !Charge(block_size)       ? "lies past what the reader takes from a file of this size"
                    : !Seek(link)               ? "cannot be reached"
                                                : nullptr;
  if (why == nullptr) return true;
  if (broken_links_++ == 0) first_broken_link_ = "the first to " + std::to_string(link) + " (" + why + ")";
  return false;
}

}  // namespace tarvex::mdf3
