/*
 * Turns 8-bit text into UTF-16, choosing the decoder by code page number. Windows-1252 and ISO
 * 8859-1 are mapped here byte by byte, UTF-8 goes to DecodeUtf8, and any other number goes to
 * iconv. A text that iconv rejects is decoded again from its first byte as Windows-1252, so the
 * caller is not told of the fallback.
 */
#include "mdf3/code_page.h"

#include <cerrno>
#include <iconv.h>

#include <array>
#include <string>

#include "block_text.h"

namespace tarvex {

namespace {

constexpr std::array<char16_t, 32> kWindows1252High = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                                       0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

std::u16string DecodeWindows1252Text(std::string_view bytes) {
  std::u16string text;
  text.reserve(bytes.size());
  for (char c : bytes) text.push_back(DecodeWindows1252(static_cast<unsigned char>(c)));
  return text;
}

// Any other code page through iconv; false when it cannot convert this text.
bool DecodeWithIconv(std::string_view bytes, std::uint16_t code_page, std::u16string& out) {
  const std::string name = "CP" + std::to_string(code_page);
  // Naming the byte order keeps iconv from putting a byte order mark in front of the text.
  iconv_t cd = iconv_open("UTF-16LE", name.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  std::string input(bytes);
  // Two units per byte leave room for a surrogate pair from each byte.
  std::u16string buffer(bytes.size() * 2 + 4, u'\0');
  char* in = input.data();
  std::size_t in_left = input.size();
  char* outp = reinterpret_cast<char*>(buffer.data());
  std::size_t out_left = buffer.size() * sizeof(char16_t);
  const std::size_t rc = iconv(cd, &in, &in_left, &outp, &out_left);
  iconv_close(cd);
  if (rc == static_cast<std::size_t>(-1)) return false;
  // out_left counts bytes, not units: 3 input bytes give a buffer of 10 units or 20 bytes, and 3
  // units written leave 14 bytes, so 10 - 7 = 3 units remain.
  buffer.resize(buffer.size() - out_left / sizeof(char16_t));
  out = std::move(buffer);
  return true;
}

}  // namespace

char16_t DecodeWindows1252(unsigned char byte) {
  // Only 0x80 to 0x9F need the table; byte 0x80 gives U+20AC, while 0xE9 is already its own code
  // point.
  if (byte >= 0x80 && byte < 0xA0) return kWindows1252High[byte - 0x80];
  return byte;
}

std::u16string DecodeCodePage(std::string_view bytes, std::uint16_t code_page) {
  switch (code_page) {
    case 0:
    case kCodePageWindows1252: return DecodeWindows1252Text(bytes);
    case kCodePageUtf8: return DecodeUtf8(bytes);
    case 28591: {  // ISO 8859-1
      std::u16string text;
      // The cast keeps byte 0xE9 as U+00E9; a signed char would widen to 0xFFE9.
      for (char c : bytes) text.push_back(static_cast<unsigned char>(c));
      return text;
    }
    default: {
      std::u16string text;
      if (DecodeWithIconv(bytes, code_page, text)) return text;
      return DecodeWindows1252Text(bytes);
    }
  }
}

}  // namespace tarvex
