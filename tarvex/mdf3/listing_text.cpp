#include "mdf3/listing_text.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "mdf3/c_number.h"

namespace tarvex::mdf3 {

std::u16string Format(const char* format, ...) {
  const locale_t previous = uselocale(CLocale());
  char small[128];
  std::va_list args;
  va_start(args, format);
  std::va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  std::u16string text;
  if (length > 0 && static_cast<std::size_t>(length) < sizeof small) {
    text.assign(small, small + length);
  } else if (length > 0) {
    // Doubles printed with "%lf" can run to hundreds of digits.
    std::vector<char> big(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(big.data(), big.size(), format, again);
    text.assign(big.data(), big.data() + length);
  }
  va_end(again);
  uselocale(previous);
  return text;
}

std::u16string DecimalAndHex(std::uint64_t value) { return Format("%" PRIu64 ", 0x%" PRIX64, value, value); }

std::u16string HexBytes(const std::uint8_t* bytes, std::size_t count, bool upper, std::u16string_view separator,
                        bool between_only) {
  constexpr char kLower[] = "0123456789abcdef";
  constexpr char kUpper[] = "0123456789ABCDEF";
  const char* digits = upper ? kUpper : kLower;
  std::u16string text;
  text.reserve(count * (2 + separator.size()));
  for (std::size_t i = 0; i < count; ++i) {
    if (between_only && i > 0) text += separator;
    text.push_back(static_cast<char16_t>(digits[bytes[i] >> 4]));
    text.push_back(static_cast<char16_t>(digits[bytes[i] & 0xF]));
    if (!between_only) text += separator;
  }
  return text;
}

std::string_view FieldText(const std::uint8_t* field, std::size_t width) {
  const auto* nul = static_cast<const std::uint8_t*>(std::memchr(field, 0, width));
  return {reinterpret_cast<const char*>(field), nul ? static_cast<std::size_t>(nul - field) : width};
}

void ListingRows::Add(std::u16string_view property, std::u16string_view content) {
  const int row = list_.InsertItem(list_.GetItemCount(), property);
  list_.SetItemText(row, 1, content);
}

}  // namespace tarvex::mdf3
