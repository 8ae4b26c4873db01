#pragma once
// Adds up the items that the record writers and readers of the program's binary files
// report and compares them with the items expected, the way every block reader of those
// files checks itself: one comparison at the end instead of a test after each field.
#include <cstddef>

namespace kordal::diagram {

class ItemCount {
 public:
  void Add(std::size_t got, std::size_t expected) {
    got_ += got;
    expected_ += expected;
  }
  bool Complete() const { return got_ == expected_; }

 private:
  std::size_t got_ = 0;
  std::size_t expected_ = 0;
};

}  // namespace kordal::diagram
