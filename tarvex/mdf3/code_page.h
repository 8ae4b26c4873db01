#pragma once
// 8-bit texts of MDF 3 files: Windows-1252 unless the file names another code page.

#include <cstdint>
#include <string>
#include <string_view>

namespace tarvex {

constexpr std::uint16_t kCodePageWindows1252 = 1252;
constexpr std::uint16_t kCodePageUtf8 = 65001;

// Decodes bytes of the given Windows code page number; 0 (unknown) means Windows-1252, and a
// code page this system cannot convert falls back to Windows-1252.
std::u16string DecodeCodePage(std::string_view bytes, std::uint16_t code_page);

// Windows-1252 alone; its five unassigned bytes map to the C1 controls of the same value.
char16_t DecodeWindows1252(unsigned char byte);

}  // namespace tarvex
