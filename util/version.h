#pragma once
// The program's version numbers: one constant, shown as "26.9.0.133".
#include <cstdint>
#include <string>

namespace kordal::version {
inline constexpr uint32_t kMajor = 26;
inline constexpr uint32_t kMinor = 9;
inline constexpr uint32_t kHotfix = 0;
inline constexpr uint32_t kBuild = 133;
}  // namespace kordal::version

constexpr uint32_t GetVersionMajor() { return kordal::version::kMajor; }
constexpr uint32_t GetVersionMinor() { return kordal::version::kMinor; }
constexpr uint32_t GetVersionHotfix() { return kordal::version::kHotfix; }
constexpr uint32_t GetVersionBuild() { return kordal::version::kBuild; }

// "26.9.0.133"
std::string GetVersionString();
// "KordalRT 26.9 64-bit", or "KordalRT 26.9 hotfix 1 64-bit" for a hotfix release.
std::string GetVersionTitle();
