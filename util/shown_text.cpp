#include "util/shown_text.h"

namespace kordal::util {

std::string Translated(const TranslateText& translate, const char* text) { return translate ? translate(text) : text; }

std::string Filled(std::string text, std::initializer_list<std::string> parts) {
  std::size_t at = 0;
  for (const std::string& part : parts) {
    at = text.find("%s", at);
    if (at == std::string::npos) break;
    text.replace(at, 2, part);
    at += part.size();
  }
  return text;
}

bool IsEmptyName(std::string_view name) { return name.find_first_not_of(" \t\r\n") == std::string_view::npos; }

}  // namespace kordal::util
