#include "platform/nidaqmx/names.h"

#include <cctype>

namespace kordal::nisim {

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string Trim(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
  return std::string(text.substr(b, e - b));
}

std::string NameKey(std::string_view name) {
  std::string t = Trim(name);
  std::string_view v = t;
  if (!v.empty() && v.front() == '/') v.remove_prefix(1);
  return Lower(v);
}

std::vector<std::string> SplitList(std::string_view list) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    if (comma == std::string_view::npos) comma = list.size();
    std::string item = Trim(list.substr(start, comma - start));
    if (!item.empty()) out.push_back(item);
    start = comma + 1;
  }
  return out;
}

namespace {

// Splits "prefix123" into the prefix and the trailing number; false without digits.
bool TrailingNumber(std::string_view text, std::string* prefix, long* number) {
  size_t e = text.size(), b = e;
  while (b > 0 && std::isdigit(static_cast<unsigned char>(text[b - 1]))) --b;
  if (b == e || e - b > 6) return false;
  *prefix = std::string(text.substr(0, b));
  *number = std::stol(std::string(text.substr(b)));
  return true;
}

}  // namespace

bool ExpandList(std::string_view list, std::vector<std::string>* out) {
  std::vector<std::string> result;
  for (const std::string& item : SplitList(list)) {
    size_t colon = item.rfind(':');
    if (colon == std::string::npos) {
      result.push_back(item);
      continue;
    }
    std::string first_prefix, last_prefix;
    long first = 0, last = 0;
    if (!TrailingNumber(std::string_view(item).substr(0, colon), &first_prefix, &first)) return false;
    std::string_view tail = std::string_view(item).substr(colon + 1);
    if (!TrailingNumber(tail, &last_prefix, &last)) return false;
    // The end may repeat the prefix's last component ("line0:line3") or be a bare number.
    if (!last_prefix.empty()) {
      size_t slash = first_prefix.rfind('/');
      std::string last_part = slash == std::string::npos ? first_prefix : first_prefix.substr(slash + 1);
      if (Lower(last_prefix) != Lower(last_part) && Lower(last_prefix) != Lower(first_prefix)) return false;
    }
    long step = last >= first ? 1 : -1;
    if ((last - first) * step > 4096) return false;
    for (long n = first;; n += step) {
      result.push_back(first_prefix + std::to_string(n));
      if (n == last) break;
    }
  }
  *out = std::move(result);
  return true;
}

std::string JoinList(const std::vector<std::string>& items) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += ", ";
    out += items[i];
  }
  return out;
}

bool SplitDevice(std::string_view name, std::string* device, std::string* rest) {
  std::string t = Trim(name);
  std::string_view v = t;
  if (!v.empty() && v.front() == '/') v.remove_prefix(1);
  size_t slash = v.find('/');
  if (slash == std::string_view::npos || slash == 0) return false;
  *device = std::string(v.substr(0, slash));
  *rest = std::string(v.substr(slash + 1));
  return true;
}

}  // namespace kordal::nisim
