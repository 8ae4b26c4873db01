#pragma once
// The C runtime stream an MDF 3 tree is read from, with the limits that keep a damaged file
// from costing more memory than a small multiple of its size.

#include <cstdint>
#include <cstdio>
#include <functional>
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

  // What a broken link loses, said when the first is counted ("the channels of data group 2").
  using Lost = std::function<std::string()>;

  // Whether the link (not 0) of the block at `from` leads to a block with the two-letter `id`
  // that lies inside the file as its head states, within the budget of `block_size` bytes,
  // and is reached (the stream then stands at it). A link that does not is counted as broken,
  // the loss of lost().
  bool EnterLink(std::uint64_t from, std::uint32_t link, const char* id, std::uint64_t block_size, const Lost& lost);
  // The same for the next block of a chain, which must not be in the chain before (`seen`).
  bool EnterChainLink(std::unordered_set<std::uint32_t>& seen, std::uint64_t from, std::uint32_t link, const char* id,
                      std::uint64_t block_size, const Lost& lost);
  // Counts a loss that no link names (a block that is there but cannot be used).
  void NoteLoss(const std::string& text);
  // The broken links and losses counted, and the first ("the channels of data group 2 could
  // not be read: the link of the block at 300 to 9999 points past the end of the file").
  std::uint32_t BrokenLinks() const { return broken_links_; }
  const std::string& FirstBrokenLink() const { return first_broken_link_; }
  // Where the blocks being read belong ("data group 2"), for the reports of their links.
  const std::string& Place() const { return place_; }
  void SetPlace(std::string place) { place_ = std::move(place); }

 private:
  std::FILE* file_;
  std::uint64_t size_ = 0;
  std::uint64_t position_ = 0;
  std::uint64_t budget_ = 0;
  std::uint16_t code_page_;
  std::uint32_t broken_links_ = 0;
  std::string first_broken_link_;
  std::string place_;

  const char* WhyBroken(std::uint32_t link, const char* id);
};

}  // namespace tarvex::mdf3
