// Texts of MDF 4 TX and MD blocks as the interface hands them out.
#pragma once

#include <string>

namespace tarvex {

class m4Block;

// The block's UTF-8 text as UTF-16; characters beyond 16 bits and broken sequences become one
// blank each, and every line feed is preceded by a carriage return. Empty for a null block.
std::u16string BlockText(m4Block* block);
std::u16string DecodeBlockText(const char* utf8);

// UTF-16 as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string EncodeUtf8(const char16_t* text);

}  // namespace tarvex
