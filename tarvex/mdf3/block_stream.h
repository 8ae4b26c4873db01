#pragma once
// The C runtime stream an MDF 3 tree is read from, with the limits that keep a damaged file
// from costing more memory than a small multiple of its size.

#include <cstdint>
#include <cstdio>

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

 private:
  std::FILE* file_;
  std::uint64_t size_ = 0;
  std::uint64_t position_ = 0;
  std::uint64_t budget_ = 0;
  std::uint16_t code_page_;
};

}  // namespace tarvex::mdf3
