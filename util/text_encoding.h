#pragma once
// Conversions between the program's text forms: UTF-8 in memory, UTF-16 (char16_t) in
// binary files, and Windows-1252 for legacy 8-bit text, whatever the process locale.
// Invalid input never fails: it becomes U+FFFD (or the replacement byte for 8-bit text).
#include <string>
#include <string_view>

namespace kordal::text {

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

std::u16string Windows1252ToUtf16(std::string_view legacy);
std::string Windows1252ToUtf8(std::string_view legacy);
// Characters Windows-1252 lacks become `replacement`.
std::string Utf8ToWindows1252(std::string_view utf8, char replacement = '?');

// True when every byte sequence is well-formed UTF-8 (no overlong forms, surrogates or
// code points past U+10FFFF).
bool IsValidUtf8(std::string_view text);
// Text of a file that names no encoding: kept as UTF-8 when it is valid UTF-8, else read as
// legacy Windows-1252.
std::string TextFileToUtf8(std::string_view text);

}  // namespace kordal::text
