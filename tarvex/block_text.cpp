/*
 * Converts text between UTF-8 and UTF-16 and extracts the text of TX and MD blocks. There are two
 * decoders with different rules: DecodeBlockText reads up to a terminating zero and puts blanks
 * for what it can't represent, while DecodeUtf8 takes a sized view, keeps characters beyond 16
 * bits as surrogate pairs and marks bad bytes with U+FFFD. Swapping one for the other changes line
 * ends, replacement characters and text length.
 */
#include "block_text.h"

#include "mdf4/blocks.h"

namespace tarvex {

namespace {

constexpr char16_t kBlank = u' ';

void Append(std::u16string& out, uint32_t value) {
  if (value > 0xFFFF) {
    out.push_back(kBlank);
    return;
  }
  if (value == u'\n') out.push_back(u'\r');
  out.push_back(static_cast<char16_t>(value));
}

// Continuation bytes a lead byte announces, and its value bits.
int Continuations(uint8_t lead, uint32_t& value) {
  if (lead >= 0xF0) {
    value = lead & 0x07;
    return 3;
  }
  if (lead >= 0xE0) {
    value = lead & 0x0F;
    return 2;
  }
  value = lead & 0x1F;
  return 1;
}

// Expects a checked code point of at most 0x10FFFF. For 0x1F600 the remainder is 0xF600; its upper
// ten bits, 0x3D, give 0xD83D and its lower ten, 0x200, give 0xDE00.
void AppendCodePoint(std::u16string& text, char32_t cp) {
  if (cp < 0x10000) {
    text.push_back(static_cast<char16_t>(cp));
  } else {
    cp -= 0x10000;
    text.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    text.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

}  // namespace

std::u16string DecodeUtf8(std::string_view bytes) {
  std::u16string text;
  text.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    // 0xC0 and 0xC1 could only start overlong forms and 0xF5 upwards only values above 0x10FFFF,
    // so they get -1, as a stray continuation byte does.
    int extra = lead < 0x80                    ? 0
                : lead >= 0xC2 && lead <= 0xDF ? 1
                : lead >= 0xE0 && lead <= 0xEF ? 2
                : lead >= 0xF0 && lead <= 0xF4 ? 3
                                               : -1;
    char32_t cp = extra == 0 ? lead : extra == 1 ? lead & 0x1F : extra == 2 ? lead & 0x0F : lead & 0x07;
    bool ok = extra >= 0 && i + static_cast<std::size_t>(extra) < bytes.size();
    for (int k = 1; ok && k <= extra; ++k) {
      const auto cont = static_cast<unsigned char>(bytes[i + static_cast<std::size_t>(k)]);
      ok = (cont & 0xC0) == 0x80;
      cp = (cp << 6) | (cont & 0x3F);
    }
    const char32_t minimum[] = {0, 0x80, 0x800, 0x10000};
    // The test of ok must come first: with extra at -1 it keeps minimum from being indexed out of
    // range.
    if (!ok || cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      text.push_back(u'\uFFFD');
      // Only one byte is skipped, so decoding resumes right after the bad lead. E2 82 41 gives
      // U+FFFD twice and then A.
      ++i;
      continue;
    }
    AppendCodePoint(text, cp);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return text;
}

size_t WholeCharacters(const std::u16string& text, size_t limit) {
  if (text.size() <= limit) return text.size();
  // A high surrogate as the last kept unit is dropped. With D83D DE00 and a limit of 1 the result
  // is 0; a limit of 0 must not index text[-1].
  const bool pair_cut = limit > 0 && text[limit - 1] >= 0xD800 && text[limit - 1] < 0xDC00;
  return pair_cut ? limit - 1 : limit;
}

std::string EncodeUtf8(const char16_t* text) {
  std::string utf8;
  if (!text) return utf8;
  for (; *text; ++text) {
    uint32_t c = *text;
    const bool high = c >= 0xD800 && c < 0xDC00, low = c >= 0xDC00 && c < 0xE000;
    // Reading text[1] stays within the string because the current unit is not the terminator. D83D
    // DE00 joins to 0x1F600, and the extra increment skips the second half.
    if (high && text[1] >= 0xDC00 && text[1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[1] - 0xDC00);
      ++text;
    } else if (high || low) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      utf8 += static_cast<char>(c);
    } else if (c < 0x800) {
      utf8 += static_cast<char>(0xC0 | c >> 6);
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      utf8 += static_cast<char>(0xE0 | c >> 12);
      utf8 += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      utf8 += static_cast<char>(0xF0 | c >> 18);
      utf8 += static_cast<char>(0x80 | (c >> 12 & 0x3F));
      utf8 += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return utf8;
}

std::u16string DecodeBlockText(const char* utf8) {
  std::u16string out;
  if (!utf8) return out;
  uint32_t value = 0;
  int pending = 0;
  for (const char* p = utf8; *p; ++p) {
    const auto byte = static_cast<uint8_t>(*p);
    const bool continuation = (byte & 0xC0) == 0x80;
    // While pending is above zero, value gathers six bits per byte and is appended only when the
    // count reaches zero. E2 41 42 gives a blank and B, since 41 is used up by the broken
    // sequence.
    if (pending > 0) {
      if (!continuation) {  // the breaking byte goes with the broken sequence
        out.push_back(kBlank);
        pending = 0;
        continue;
      }
      value = value << 6 | (byte & 0x3F);
      if (--pending == 0) Append(out, value);
    } else if (byte < 0x80) {
      Append(out, byte);
    } else if (continuation) {
      out.push_back(kBlank);
    } else {
      pending = Continuations(byte, value);
    }
  }
  if (pending > 0) out.push_back(kBlank);
  return out;
}

std::u16string BlockText(m4Block* block) {
  // The id must be checked before the cast, because static_cast does not verify the block's real
  // type. MD blocks are read through the TX class as well.
  if (!block || (block->GetId() != m4id::TX && block->GetId() != m4id::MD)) return {};
  return DecodeBlockText(static_cast<M4TXBlock*>(block)->GetText());
}

}  // namespace tarvex
