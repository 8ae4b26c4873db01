// Texts of MDF 4 TX and MD blocks as the interface hands them out.
#pragma once

#include <string>
#include <string_view>

namespace tarvex {

class m4Block;

// The block's UTF-8 text as UTF-16; characters beyond 16 bits and broken sequences become one
// blank each, and every line feed is preceded by a carriage return. Empty for a null block.
std::u16string BlockText(m4Block* block);
std::u16string DecodeBlockText(const char* utf8);

// UTF-8 as UTF-16: a code point above U+FFFF as a surrogate pair, each byte of a broken or
// overlong sequence, an encoded surrogate or a value above U+10FFFF as U+FFFD.
std::u16string DecodeUtf8(std::string_view utf8);

// How many of text's first limit units to keep so that no surrogate pair is cut in two.
size_t WholeCharacters(const std::u16string& text, size_t limit);

// UTF-16 as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string EncodeUtf8(const char16_t* text);

}  // namespace tarvex
