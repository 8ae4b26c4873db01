#pragma once
// The C runtime stream an MDF 3 tree is read from, with the limits that keep a damaged file
// from costing more memory than a small multiple of its size.

#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_set>

namespace tarvex::mdf3 {

class BlockStream {
 public:
  // The stream stays owned by the caller.
  BlockStream(std::FILE* file, std::uint16_t code_page);

  std::uint64_t Size() const { return size_; }
  std::uint64_t Position() const { return position_; }
  std::uint64_t Left() const { return position_ < size_ ? size_ - position_ : 0; }
  std::uint16_t CodePage() const { return code_page_; }
  void SetCodePage(std::uint16_t code_page) { code_page_ = code_page; }

  // False for a position beyond the end of the file.
  bool Seek(std::uint64_t position);
  // The number of bytes that arrived.
  std::size_t Read(void* buffer, std::size_t bytes);

  // Takes bytes from the budget of block objects; false once it is spent, after which readers
  // stop creating objects (a damaged file with overlapping chains cannot grow the tree further).
  bool Charge(std::uint64_t bytes);

  // Whether a chain goes on to the block of at least `block_size` bytes at `link` (not 0): one
  // inside the file, not in the chain before (`seen`), within the budget and reached. A link
  // that does not is counted as broken: what lies behind it is missing.
  bool EnterChainLink(std::unordered_set<std::uint32_t>& seen, std::uint32_t link, std::uint64_t block_size);
  // The broken links counted, and what the first was ("the first to 1234 (points past the end
  // of the file)").
  std::uint32_t BrokenLinks() const { return broken_links_; }
  const std::string& FirstBrokenLink() const { return first_broken_link_; }

 private:
  std::FILE* file_;
  std::uint64_t size_ = 0;
  std::uint64_t position_ = 0;
  std::uint64_t budget_ = 0;
  std::uint16_t code_page_;
  std::uint32_t broken_links_ = 0;
  std::string first_broken_link_;
};

}  // namespace tarvex::mdf3
