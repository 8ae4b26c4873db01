/*
 * Reads a FILE while tracking the position, and decides which links of a block tree may be
 * followed. EnterLink first has WhyBroken check the target's head, then takes the object's size
 * from the budget, then seeks back to the block. A refusal goes to NoteLoss, which counts it.
 */
#include "mdf3/block_stream.h"

namespace tarvex::mdf3 {

namespace {
// A file of 1000 bytes gets 1048576 + 8000 = 1056576 bytes.
constexpr std::uint64_t kBudgetPerFileByte = 8;
constexpr std::uint64_t kBudgetBase = 1u << 20;
}  // namespace

BlockStream::BlockStream(std::FILE* file, std::uint16_t code_page) : file_(file), code_page_(code_page) {
  // If the size cannot be found it stays 0, so WhyBroken refuses every link.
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
  // Counting what arrived keeps position_ right after a short read.
  position_ += got;
  return got;
}

bool BlockStream::Charge(std::uint64_t bytes) {
  if (bytes > budget_) {
    // Emptying the budget makes later, smaller requests fail too, so reading does not go on in
    // patches.
    budget_ = 0;
    return false;
  }
  budget_ -= bytes;
  return true;
}

// Why a link cannot be entered, or null; reads the block's head when it lies in the file.
const char* BlockStream::WhyBroken(std::uint32_t link, const char* id) {
  if (link >= size_) return "points past the end of the file";
  std::uint8_t head[4] = {};
  if (!Seek(link) || Read(head, sizeof head) != sizeof head) return "names a block that runs past the end of the file";
  if (head[0] != static_cast<std::uint8_t>(id[0]) || head[1] != static_cast<std::uint8_t>(id[1]))
    return "names no block of its kind";
  const std::uint64_t length = head[2] | std::uint64_t{head[3]} << 8;
  if (length < sizeof head) return "names no block of its kind";
  // The sum is 64 bits wide and cannot wrap. A block at 300 of length 228 needs a file of at least
  // 528 bytes.
  if (link + length > size_) return "names a block that runs past the end of the file";
  return nullptr;
}

bool BlockStream::EnterLink(std::uint64_t from, std::uint32_t link, const char* id, std::uint64_t block_size,
                            const Lost& lost) {
  const char* why = WhyBroken(link, id);
  if (!why && !Charge(block_size)) why = "lies past what the reader takes from a file of this size";
  // WhyBroken leaves the stream four bytes into the block, and readers expect to start at its
  // head.
  if (!why && !Seek(link)) why = "cannot be reached";
  if (why == nullptr) return true;
  NoteLoss(lost() + " could not be read: the link of the block at " + std::to_string(from) + " to " +
           std::to_string(link) + " " + why);
  return false;
}

bool BlockStream::EnterChainLink(std::unordered_set<std::uint32_t>& seen, std::uint64_t from, std::uint32_t link,
                                 const char* id, std::uint64_t block_size, const Lost& lost) {
  // A link already in the set is refused before anything is read or charged, which ends a looping
  // chain.
  if (seen.insert(link).second) return EnterLink(from, link, id, block_size, lost);
  NoteLoss(lost() + " could not be read: the link of the block at " + std::to_string(from) + " to " +
           std::to_string(link) + " leads back into its own chain");
  return false;
}

void BlockStream::NoteLoss(const std::string& text) {
  if (broken_links_++ == 0) first_broken_link_ = text;
}

}  // namespace tarvex::mdf3
