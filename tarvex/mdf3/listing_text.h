#pragma once
// Texts of the property listings: printf formats in the "C" locale, and rows appended in order.

#include <cstdint>
#include <string>
#include <string_view>

#include "mdf3/property_list.h"

namespace tarvex::mdf3 {

// printf into a wide text, numbers in the "C" locale; the format and its %s arguments are ASCII.
std::u16string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// "74, 0x4A": a position or link in decimal, then in upper-case hexadecimal.
std::u16string DecimalAndHex(std::uint64_t value);

// The bytes as two hexadecimal digits each, each followed by separator (none behind the last
// when between_only is set).
std::u16string HexBytes(const std::uint8_t* bytes, std::size_t count, bool upper, std::u16string_view separator,
                        bool between_only);

// The 8-bit text of a field up to its first NUL, at most width bytes.
std::string_view FieldText(const std::uint8_t* field, std::size_t width);

// Rows appended behind the last row of the list: property in column 0, content in column 1.
class ListingRows {
 public:
  explicit ListingRows(PropertyList& list) : list_(list) {}
  void Add(std::u16string_view property, std::u16string_view content);
  PropertyList& List() { return list_; }

 private:
  PropertyList& list_;
};

}  // namespace tarvex::mdf3
