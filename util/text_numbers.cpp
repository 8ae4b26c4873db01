#include "util/text_numbers.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace kordal::util {

template <typename T>
std::optional<T> WholeTokenNumber(std::string_view token, int base) {
  T value{};
  const char* end = token.data() + token.size();
  const auto [stop, error] = std::from_chars(token.data(), end, value, base);
  if (token.empty() || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

template <typename T>
std::optional<T> DecimalTokenNumber(std::string_view token) {
  // from_chars takes "inf" and "nan", which no field of a file means as a number.
  if (token.find_first_of("iInN") != std::string_view::npos) return std::nullopt;
  T value{};
  const char* end = token.data() + token.size();
  const auto [stop, error] = std::from_chars(token.data(), end, value);
  if (token.empty() || error != std::errc() || stop != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::string_view TrimmedToken(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

template std::optional<uint8_t> WholeTokenNumber<uint8_t>(std::string_view, int);
template std::optional<uint32_t> WholeTokenNumber<uint32_t>(std::string_view, int);
template std::optional<int32_t> WholeTokenNumber<int32_t>(std::string_view, int);
template std::optional<uint64_t> WholeTokenNumber<uint64_t>(std::string_view, int);
template std::optional<float> DecimalTokenNumber<float>(std::string_view);
template std::optional<double> DecimalTokenNumber<double>(std::string_view);

}  // namespace kordal::util
